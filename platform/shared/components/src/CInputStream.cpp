/*
 * Reads bytes through a window of m_length bytes over a parent stream, keeping its own position
 * and passing each Read and Skip on to the parent. The window starts wherever the parent stands
 * when Open is called, and Close resets every field. The fail flag is sticky: once set, Available
 * reports 0, so every later Read or Skip fails and reads come back zero-filled. Fixed-size
 * integers go through ReadValue, which byte-swaps them when m_bigEndian is set.
 */
#include "CInputStream.h"

#include <bit>
#include <cstring>

#include "Debug.h"

// Values are assembled in memory order and reversed for big-endian data.
static_assert(std::endian::native == std::endian::little);

// Reverses n bytes in place. An odd n is refused and the bytes are left untouched.
void StreamByteSwap(void* data, u32 n) {
  ASSERT_TEXT((n & 1) == 0, "( n & 1 ) == 0");
  if ((n & 1) != 0 || data == nullptr) return;
  u8* p = static_cast<u8*>(data);
  for (u32 i = 0, j = n - 1; i < j; ++i, --j) {
    const u8 t = p[i];
    p[i] = p[j];
    p[j] = t;
  }
}

CInputStream::CInputStream() : m_pParent(nullptr), m_bigEndian(false), m_fail(false), m_length(0), m_position(0) {}

CInputStream::~CInputStream() {}

bool CInputStream::Open(CInputStream* parent, u32 size) {
  Close();
  if (parent == nullptr || size == 0) return false;
  m_pParent = parent;
  m_length = size;
  m_position = 0;
  return true;
}

void CInputStream::Close() {
  m_pParent = nullptr;
  m_bigEndian = false;
  m_fail = false;
  m_length = 0;
  m_position = 0;
}

bool CInputStream::IsOpen() { return m_pParent != nullptr && m_pParent->IsOpen(); }

u32 CInputStream::Available() {
  if (m_pParent == nullptr || m_fail) return 0;
  // The smaller of the window's remainder and the parent's. For example, length 10, position 4 and
  // a parent with 3 left give 3.
  const u32 left = m_length > m_position ? m_length - m_position : 0;
  const u32 parentLeft = m_pParent->Available();
  return left < parentLeft ? left : parentLeft;
}

void CInputStream::Skip(u32 n) {
  if (n == 0) return;
  if (m_pParent == nullptr || Available() < n) {
    m_fail = true;
    return;
  }
  m_pParent->Skip(n);
  // A failure in the parent also fails this window.
  m_fail = m_pParent->GetFail();
  m_position += n;
}

void CInputStream::Read(void* buf, u32 n) {
  if (buf == nullptr || n == 0) return;
  if (m_pParent == nullptr) {
    std::memset(buf, 0, n);
    m_fail = true;
    return;
  }
  if (!m_fail && Available() >= n) {
    m_pParent->Read(buf, n);
    m_fail = m_pParent->GetFail();
    m_position += n;
  } else {
    m_fail = true;
  }
  // Whether the failure was refused up front or reported by the parent, the caller gets zeros
  // rather than stale bytes.
  if (m_fail) {
    std::memset(buf, 0, n);
    ASSERT_TEXT(!m_fail, "!m_fail");
  }
}

void CInputStream::ReadValue(void* value, u32 n) {
  std::memset(value, 0, n);
  Read(value, n);
  // With bytes 12 34, the little-endian load gives 0x3412, and the swap turns it into 0x1234.
  if (m_bigEndian && n > 1) StreamByteSwap(value, n);
}

u8 CInputStream::ReadUInt8() {
  u8 v;
  ReadValue(&v, 1);
  return v;
}

i8 CInputStream::ReadInt8() { return static_cast<i8>(ReadUInt8()); }

u16 CInputStream::ReadUInt16() {
  u16 v;
  ReadValue(&v, 2);
  return v;
}

i16 CInputStream::ReadInt16() { return static_cast<i16>(ReadUInt16()); }

u32 CInputStream::ReadUInt32() {
  u32 v;
  ReadValue(&v, 4);
  return v;
}

i32 CInputStream::ReadInt32() { return static_cast<i32>(ReadUInt32()); }

u64 CInputStream::ReadUInt64() {
  u64 v;
  ReadValue(&v, 8);
  return v;
}

i64 CInputStream::ReadInt64() { return static_cast<i64>(ReadUInt64()); }
