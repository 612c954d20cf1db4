/*
 * An output stream into a caller-owned block of fixed capacity, or a window onto another stream. A
 * write that does not fit in the room left sets the fail flag and writes nothing. After that every
 * later write fails and asserts. WriteUTF emits what CArrayInputStream::ReadUTF reads: a u16 byte
 * count written with byte swap on, then UTF-8.
 */
#include "CArrayOutputStream.h"

#include <cstring>
#include <new>

#include "Debug.h"
#include "ICStdUtil.h"
#include "Utf8.h"

CArrayOutputStream::CArrayOutputStream() : m_pBuf(nullptr) {}

CArrayOutputStream::~CArrayOutputStream() { m_pBuf = nullptr; }

bool CArrayOutputStream::Open(u8* buf, u32 capacity) {
  // Opening on a block drops any window parent, so later calls go straight to the block.
  m_pInner = nullptr;
  if (buf == nullptr || capacity == 0) {
    m_fail = true;
    return false;
  }
  m_pBuf = buf;
  m_limit = capacity;
  m_fail = false;
  return true;
}

void CArrayOutputStream::Close() {
  COutputStream::Close();
  m_pBuf = nullptr;
}

bool CArrayOutputStream::IsOpen() {
  if (IsWindow()) return COutputStream::IsOpen();
  return m_pBuf != nullptr;
}

void CArrayOutputStream::Write(const void* buf, u32 n) {
  if (IsWindow()) {
    COutputStream::Write(buf, n);
    return;
  }
  if (n == 0) return;
  // room is 0 once the position reaches the limit, so the subtraction cannot wrap.
  const u32 room = m_position < m_limit ? m_limit - m_position : 0;
  if (m_fail || m_pBuf == nullptr || buf == nullptr || n > room) {
    m_fail = true;
  } else {
    std::memcpy(m_pBuf + m_position, buf, n);
    m_position += n;
  }
  // This asserts after any failure, including one left from an earlier write.
  ASSERT_TEXT(!m_fail, "!m_fail");
}

void CArrayOutputStream::WriteUTF(const char16_t* text) {
  if (text == nullptr) return;
  const u32 chars = static_cast<u32>(ICStdUtil::WcsLen(text));
  const u32 n = Utf8SizeOfWide(text, chars);
  // The length field is 16 bits, so more than 65535 UTF-8 bytes cannot be described and nothing is
  // written.
  if (n > 0xFFFF) {
    m_fail = true;
    ASSERT_TEXT(!m_fail, "!m_fail");
    return;
  }
  u8* bytes = new (std::nothrow) u8[n + 1];
  if (bytes == nullptr) {
    m_fail = true;
    return;
  }
  const bool order = GetByteSwap();
  SetByteSwap(true);
  WriteUInt16(static_cast<u16>(n));
  SetByteSwap(order);
  // The encoder gets n + 1 bytes of room, and only the count it reports is written.
  const u32 written = Utf8FromWide(text, chars, bytes, n + 1);
  Write(bytes, written);
  delete[] bytes;
}
