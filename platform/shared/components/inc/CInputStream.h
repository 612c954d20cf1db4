#pragma once
// The input byte stream. Every reader derives from it; the base itself is
// also a window: opened on a parent stream with a length, it reads that many
// bytes from the parent's current position.
//
// Failure is sticky: a read or skip that cannot be satisfied sets the fail
// flag, a failed read zero-fills its destination, and from then on Available
// is 0 and every read fails (typed reads yield 0), until Close or a new Open.
// Readers check GetFail once after a series of reads.
//
// Byte order: multi-byte values are assembled in memory order and
// byte-reversed when the big-endian flag is set (the data is big-endian, the
// processor little-endian). New and closed streams are little-endian.
#include "SvTypes.h"

class CInputStream {
 public:
  CInputStream();
  virtual ~CInputStream();

  CInputStream(const CInputStream&) = delete;
  CInputStream& operator=(const CInputStream&) = delete;

  // Closes, then makes this stream a window of size bytes on the parent's
  // current position. False for a NULL parent or size 0.
  bool Open(CInputStream* parent, u32 size);

  // Forgets the parent, clears both flags, length and position.
  virtual void Close();
  // A window is open while its parent is; a bare base stream never is.
  virtual bool IsOpen();
  // Bytes that can still be read: 0 after a failure. For a window the
  // smaller of what is left of its length and what its parent has.
  virtual u32 Available();
  // n > Available sets the fail flag and skips nothing.
  virtual void Skip(u32 n);
  // Reads exactly n bytes or fails (fail flag set, buf zero-filled). A NULL
  // buf or n = 0 does nothing.
  virtual void Read(void* buf, u32 n);

  bool GetFail() const { return m_fail; }
  void SetByteSwap(bool bigEndian) { m_bigEndian = bigEndian; }
  bool GetByteSwap() const { return m_bigEndian; }
  // Total bytes of the stream (a file's size, an array's or a window's length).
  u32 GetSize() const { return m_length; }
  // Bytes consumed so far (kept by windows and memory streams).
  u32 GetPosition() const { return m_position; }

  // Typed reads in the stream's byte order; 0 after a failure.
  u8 ReadUInt8();
  i8 ReadInt8();
  u16 ReadUInt16();
  i16 ReadInt16();
  u32 ReadUInt32();
  i32 ReadInt32();
  u64 ReadUInt64();
  i64 ReadInt64();

 protected:
  bool IsWindow() const { return m_pParent != nullptr; }
  // Reads n (1, 2, 4 or 8) bytes into a zeroed value and reverses them when
  // the stream is big-endian.
  void ReadValue(void* value, u32 n);

  CInputStream* m_pParent;
  bool m_bigEndian;
  bool m_fail;
  u32 m_length;
  u32 m_position;
};

// Reverses n bytes in place; n must be even (assertion "( n & 1 ) == 0").
void StreamByteSwap(void* data, u32 n);
