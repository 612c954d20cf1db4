/*
 * Holds its own copy of a byte buffer plus a read cursor: Seek moves the cursor from the start,
 * the cursor or the end, and Read copies bytes from the cursor and moves it forward.
 */
#include "CMemoryFile.h"

#include <cstring>
#include <utility>

// Null data gives an empty buffer, whatever size says.
CMemoryFile::CMemoryFile(const u8* data, u32 size) : m_bytes(data, data + (data != nullptr ? size : 0)), m_position(0) {}

CMemoryFile::CMemoryFile(std::vector<u8> bytes) : m_bytes(std::move(bytes)), m_position(0) {}

CMemoryFile::~CMemoryFile() {}

bool CMemoryFile::Seek(i32 offset, i32 origin) {
  i64 base = 0;
  if (origin == SEEK_FROM_CURRENT) {
    base = m_position;
  } else if (origin == SEEK_FROM_END) {
    base = static_cast<i64>(m_bytes.size());
  } else if (origin != SEEK_FROM_BEGIN) {
    return false;
  }
  const i64 target = base + offset;
  // The cursor may land past the end; Read then returns 0 until a later Seek brings it back.
  if (target < 0 || target > 0xFFFFFFFFll) return false;
  m_position = static_cast<u32>(target);
  return true;
}

u32 CMemoryFile::Read(void* buf, u32 n) {
  if (buf == nullptr || m_position >= m_bytes.size()) return 0;
  const u64 left = m_bytes.size() - m_position;
  // With 10 bytes, cursor 8 and n 5, left is 2, so count is 2 and the cursor ends at 10.
  const u32 count = n < left ? n : static_cast<u32>(left);
  std::memcpy(buf, m_bytes.data() + m_position, count);
  m_position += count;
  return count;
}
