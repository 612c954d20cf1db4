#include "CCrc32.h"

#include "CApp.h"
#include "Debug.h"

namespace {
constexpr u32 kPolynomial = 0x04C11DB7u;
}

CCrc32::CCrc32() : CSingleton(ClassId_CCrc32), m_table{} {}

CCrc32::~CCrc32() {}

CCrc32* CCrc32::GetInstance() {
  if (CApp::GetSingletonTable() == nullptr) return nullptr;
  CCrc32* crc = GetOrCreateSingleton<CCrc32>(ClassId_CCrc32);
  // An object that could not enter the table would be made again on every
  // call; give it up instead.
  if (crc != nullptr && CSingleton::Find(ClassId_CCrc32) != crc) {
    delete crc;
    return nullptr;
  }
  return crc;
}

void CCrc32::BuildTable() {
  for (u32 i = 0; i < 256; ++i) {
    u32 c = i << 24;
    for (int bit = 0; bit < 8; ++bit) c = (c & 0x80000000u) ? (c << 1) ^ kPolynomial : c << 1;
    m_table[i] = c;
  }
}

u32 CCrc32::Compute(const u8* data, u32 n, u32 previous) {
  ASSERT(data != nullptr || n == 0);
  if (data == nullptr) return previous;
  // Entry 1 is the polynomial once the table is built.
  if (m_table[1] == 0) BuildTable();
  u32 crc = ~previous;
  for (u32 i = 0; i < n; ++i) crc = (crc << 8) ^ m_table[(crc >> 24) ^ data[i]];
  return ~crc;
}
