/*
 * Writes bytes through to an inner stream and caps the total at the size given to Open. A write
 * that would pass the cap, a missing inner stream or a failure in the inner stream sets a sticky
 * fail flag. Typed writers copy the value into a local buffer and byte-swap it there for
 * big-endian output.
 */
#include "COutputStream.h"

#include <cstring>

#include "CInputStream.h"
#include "Debug.h"

COutputStream::COutputStream() : m_pInner(nullptr), m_bigEndian(false), m_fail(false), m_limit(0), m_position(0) {}

COutputStream::~COutputStream() {}

bool COutputStream::Open(COutputStream* inner, u32 size) {
  Close();
  if (inner == nullptr || size == 0) return false;
  m_pInner = inner;
  m_limit = size;
  m_position = 0;
  return true;
}

void COutputStream::Close() {
  m_pInner = nullptr;
  m_bigEndian = false;
  m_fail = false;
  m_limit = 0;
  m_position = 0;
}

bool COutputStream::IsOpen() { return m_pInner != nullptr && m_pInner->IsOpen(); }

void COutputStream::Write(const void* buf, u32 n) {
  if (n == 0) return;
  if (m_pInner == nullptr) {
    m_fail = true;
  } else if (!m_fail && m_position <= m_limit && n <= m_limit - m_position) {
    m_pInner->Write(buf, n);
    if (m_pInner->GetFail()) m_fail = true;
    m_position += n;
  } else {
    m_fail = true;
  }
  ASSERT_TEXT(!m_fail, "!m_fail");
}

void COutputStream::WriteValue(const void* value, u32 n) {
  // Eight bytes is the widest typed write.
  u8 bytes[8];
  std::memcpy(bytes, value, n);
  if (m_bigEndian && n > 1) StreamByteSwap(bytes, n);
  Write(bytes, n);
}

void COutputStream::WriteInt8(i8 v) { WriteValue(&v, 1); }
void COutputStream::WriteUInt8(u8 v) { WriteValue(&v, 1); }
void COutputStream::WriteInt16(i16 v) { WriteValue(&v, 2); }
void COutputStream::WriteUInt16(u16 v) { WriteValue(&v, 2); }
void COutputStream::WriteInt32(i32 v) { WriteValue(&v, 4); }
void COutputStream::WriteUInt32(u32 v) { WriteValue(&v, 4); }
void COutputStream::WriteInt64(i64 v) { WriteValue(&v, 8); }
void COutputStream::WriteUInt64(u64 v) { WriteValue(&v, 8); }
