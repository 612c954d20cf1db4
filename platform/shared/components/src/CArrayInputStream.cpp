/*
 * An input stream over a caller-owned byte block, or, when opened as a window, over a parent
 * stream; for a window every operation defers to CInputStream. A read or skip past the end sets
 * the fail flag; a failed read zero-fills its destination and copies nothing. A UTF string is a
 * u16 byte count, read with byte swap forced on, followed by that many UTF-8 bytes widened into a
 * char16_t buffer.
 */
#include "CArrayInputStream.h"

#include <cstring>
#include <new>

#include "Debug.h"
#include "Utf8.h"

CArrayInputStream::CArrayInputStream() : m_pBuf(nullptr) {}

// The block is not owned, so the destructor only forgets it.
CArrayInputStream::~CArrayInputStream() { m_pBuf = nullptr; }

bool CArrayInputStream::Open(const u8* buf, u32 size) {
  Close();
  // Close has reset the stream, so a NULL or empty block leaves it closed and failed.
  if (buf == nullptr || size == 0) {
    m_fail = true;
    return false;
  }
  m_pBuf = buf;
  m_length = size;
  m_position = 0;
  return true;
}

void CArrayInputStream::Close() {
  CInputStream::Close();
  m_pBuf = nullptr;
}

bool CArrayInputStream::IsOpen() {
  if (IsWindow()) return CInputStream::IsOpen();
  return m_pBuf != nullptr && m_length > 0;
}

u32 CArrayInputStream::Available() {
  if (IsWindow()) return CInputStream::Available();
  // Once failed, the stream reports nothing available, so every later read or skip also fails.
  if (m_pBuf == nullptr || m_fail || m_position >= m_length) return 0;
  return m_length - m_position;
}

void CArrayInputStream::Skip(u32 n) {
  if (IsWindow()) {
    CInputStream::Skip(n);
    return;
  }
  if (n == 0) return;
  ASSERT_TEXT(m_pBuf != nullptr, "m_pBuf");
  if (n > Available()) {
    m_fail = true;
    return;
  }
  m_position += n;
}

void CArrayInputStream::Read(void* buf, u32 n) {
  if (IsWindow()) {
    CInputStream::Read(buf, n);
    return;
  }
  if (buf == nullptr || n == 0) return;
  ASSERT_TEXT(m_pBuf != nullptr, "m_pBuf");
  // All or nothing: a request longer than what remains copies no partial data.
  if (n > Available()) {
    m_fail = true;
    std::memset(buf, 0, n);
    return;
  }
  std::memcpy(buf, m_pBuf + m_position, n);
  m_position += n;
}

i32 CArrayInputStream::ReadUTFBytes(u32 nBytes, char16_t* dst, i32 dstLen) {
  if (dst == nullptr || dstLen <= 0) return 0;
  // dst is terminated first, so every early return leaves the caller an empty string.
  dst[0] = 0;
  if (Available() < nBytes) {
    m_fail = true;
    return 0;
  }
  if (nBytes == 0) return 0;
  const u8* src = nullptr;
  u8* copy = nullptr;
  if (IsWindow()) {
    // A window has no block of its own: the bytes come through the parent.
    copy = new (std::nothrow) u8[nBytes];
    if (copy == nullptr) {
      m_fail = true;
      return 0;
    }
    Read(copy, nBytes);
    src = copy;
  } else {
    src = m_pBuf + m_position;
    m_position += nBytes;
  }
  u32 chars = 0;
  // The nBytes are taken from the stream whether or not the conversion fits them into dstLen
  // characters.
  if (!m_fail) chars = WideFromUtf8(src, nBytes, dst, static_cast<u32>(dstLen));
  delete[] copy;
  return static_cast<i32>(chars);
}

i32 CArrayInputStream::ReadUTF(char16_t* dst, i32 dstLen) {
  // The count is read with byte swap on, and the caller's setting is restored afterwards. With a
  // NULL dst the count is consumed but the text bytes stay in the stream.
  const bool order = GetByteSwap();
  SetByteSwap(true);
  const u16 count = ReadUInt16();
  SetByteSwap(order);
  if (dst == nullptr) return 0;
  return ReadUTFBytes(count, dst, dstLen);
}
