#pragma once
// Input stream over a memory block that the caller owns; the block is not
// copied and must outlive the stream (or its next Close/Open).
#include "CInputStream.h"

class CArrayInputStream : public CInputStream {
 public:
  CArrayInputStream();
  ~CArrayInputStream() override;

  using CInputStream::Open;
  // Closes, then reads the block from position 0. False (fail flag set) for
  // a NULL block or size 0.
  bool Open(const u8* buf, u32 size);

  void Close() override;
  bool IsOpen() override;
  u32 Available() override;
  void Skip(u32 n) override;
  void Read(void* buf, u32 n) override;

  // Decodes the next nBytes of UTF-8 into dst (at most dstLen - 1
  // characters, then a NUL) and returns the characters written. With dst and
  // dstLen > 0, dst[0] is 0 first; fewer than nBytes left sets the fail flag
  // and consumes nothing. A NULL dst or dstLen <= 0 consumes nothing and
  // gives 0. Malformed UTF-8 gives the empty text (the bytes are consumed).
  i32 ReadUTFBytes(u32 nBytes, char16_t* dst, i32 dstLen);
  // A u16 byte count, big-endian whatever the stream's order, then
  // ReadUTFBytes of that many bytes. With a NULL dst only the count is
  // consumed.
  i32 ReadUTF(char16_t* dst, i32 dstLen);

 private:
  const u8* m_pBuf;
};
