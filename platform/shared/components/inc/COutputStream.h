#pragma once
// The output byte stream. Like the input side, the base is also a window:
// opened on an inner stream with a limit, it passes at most that many bytes
// on to it.
//
// Failure is sticky: a write that does not fit (or that the inner stream
// refuses) sets the fail flag and raises the assertion "!m_fail"; the flag
// stays set until Close or a new Open. Writers check GetFail once at the end.
// Multi-byte values are byte-reversed first when the big-endian flag is set.
#include "SvTypes.h"

class COutputStream {
 public:
  COutputStream();
  virtual ~COutputStream();

  COutputStream(const COutputStream&) = delete;
  COutputStream& operator=(const COutputStream&) = delete;

  // Closes, then makes this stream a window of size bytes on the inner
  // stream. False for a NULL inner stream or size 0.
  bool Open(COutputStream* inner, u32 size);

  // Forgets the inner stream, clears both flags, limit and position.
  virtual void Close();
  // A window is open while its inner stream is; a bare base stream never is.
  virtual bool IsOpen();
  // Writes all n bytes or fails; n = 0 does nothing.
  virtual void Write(const void* buf, u32 n);

  bool GetFail() const { return m_fail; }
  void SetByteSwap(bool bigEndian) { m_bigEndian = bigEndian; }
  bool GetByteSwap() const { return m_bigEndian; }
  // Bytes written so far, and the most that may be written.
  u32 GetPosition() const { return m_position; }
  u32 GetSize() const { return m_limit; }

  void WriteInt8(i8 v);
  void WriteUInt8(u8 v);
  void WriteInt16(i16 v);
  void WriteUInt16(u16 v);
  void WriteInt32(i32 v);
  void WriteUInt32(u32 v);
  void WriteInt64(i64 v);
  void WriteUInt64(u64 v);

 protected:
  bool IsWindow() const { return m_pInner != nullptr; }
  void WriteValue(const void* value, u32 n);

  COutputStream* m_pInner;
  bool m_bigEndian;
  bool m_fail;
  u32 m_limit;
  u32 m_position;
};
