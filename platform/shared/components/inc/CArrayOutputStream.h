#pragma once
// Output stream into a memory block that the caller owns.
#include "COutputStream.h"

class CArrayOutputStream : public COutputStream {
 public:
  CArrayOutputStream();
  ~CArrayOutputStream() override;

  using COutputStream::Open;
  // Writes into buf, at most capacity bytes in all. False (fail flag set)
  // for a NULL block or capacity 0. Open does not reset the position: a new
  // or closed stream writes from 0, a reopened one goes on where it was.
  bool Open(u8* buf, u32 capacity);

  // Forgets the block (not freed); position 0.
  void Close() override;
  bool IsOpen() override;
  // Copies all n bytes, or nothing: a write that does not fit, a NULL
  // source or a stream without a block sets the fail flag (assertion
  // "!m_fail"). Nothing is written once the stream has failed.
  void Write(const void* buf, u32 n) override;

  // A u16 byte count, big-endian whatever the stream's order, then the
  // text's UTF-8 bytes. NULL writes nothing. A text of 65,536 UTF-8 bytes or
  // more does not fit the count: it sets the fail flag and writes nothing.
  void WriteUTF(const char16_t* text);

 private:
  u8* m_pBuf;
};
