#pragma once
// Input stream that inflates a zlib stream (with its header) read from
// another stream. The source is read as the caller reads: at most 512
// compressed bytes at a time into the input buffer, inflated into a
// 1024-byte output buffer. The source is not owned.
#include <zlib.h>

#include "CInputStream.h"

class CZipInputStream : public CInputStream {
 public:
  static constexpr u32 kInputBufferBytes = 512;
  static constexpr u32 kOutputBufferBytes = 1024;

  CZipInputStream();
  ~CZipInputStream() override;

  using CInputStream::Open;
  // Closes, then inflates compressedSize bytes of the source into
  // uncompressedSize bytes. False (fail flag set) for a NULL source or when
  // the inflater cannot be set up.
  bool Open(CInputStream* source, u32 compressedSize, u32 uncompressedSize);

  // Ends the inflater and zeroes every counter.
  void Close() override;
  bool IsOpen() override;
  // uncompressedSize - delivered; 0 after a failure.
  u32 Available() override;
  // Damaged or truncated data, a failing source, or data that ends before
  // uncompressedSize bytes came out set the fail flag; a failed Read
  // zero-fills its whole destination.
  void Skip(u32 n) override;
  void Read(void* buf, u32 n) override;

 private:
  // Inflates the next run into the output buffer. Fails (fail flag) on an
  // inflater error, a failing source, or a refill that makes no progress at
  // all (no input taken, no output made), so damaged data never spins.
  void Refill();
  // Moves n bytes on (copied into dst when not NULL); false on failure.
  bool Pull(u8* dst, u32 n);
  void EndInflater();

  bool m_open;
  z_stream m_z;
  u8 m_in[kInputBufferBytes];
  u32 m_inFilled;
  u32 m_inConsumed;
  u8 m_out[kOutputBufferBytes];
  u32 m_outCount;
  u32 m_outPos;
  CInputStream* m_pSource;
  u32 m_compressedSize;
  u32 m_compressedRead;
  u32 m_uncompressedSize;
  u32 m_delivered;
};
