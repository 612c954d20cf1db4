/*
 * Reads the stream in chunks of up to 512 bytes and builds each line in a heap buffer that grows
 * as needed; SplitConfigLine then cuts a line at its first '='.
 */
#include "ConfigLineReader.h"

#include <new>

#include "CInputStream.h"

CConfigLineReader::CConfigLineReader(CInputStream* stream) : m_stream(stream) {}

CConfigLineReader::~CConfigLineReader() { delete[] m_line; }

bool CConfigLineReader::Fill() {
  if (m_stream == nullptr) return false;
  const u32 available = m_stream->Available();
  if (available == 0) return false;
  // Never more than the stream reports available, so one Read fills the chunk.
  const u32 n = available < sizeof m_chunk ? available : static_cast<u32>(sizeof m_chunk);
  m_stream->Read(m_chunk, n);
  if (m_stream->GetFail()) return false;
  m_chunkPos = 0;
  m_chunkEnd = n;
  return true;
}

bool CConfigLineReader::Append(char c) {
  // Past the limit characters are dropped, but ReadLine keeps consuming up to the line feed.
  if (m_length >= kMaxLineChars) return false;
  // Room is needed for the new character and the terminator.
  if (m_length + 1 >= m_capacity) {
    // Doubled each time, from a size that holds the usual line.
    u32 capacity = m_capacity == 0 ? 128 : 2 * m_capacity;
    if (capacity > kMaxLineChars + 1) capacity = kMaxLineChars + 1;
    char* grown = new (std::nothrow) char[capacity];
    if (grown == nullptr) return false;
    for (u32 i = 0; i < m_length; ++i) grown[i] = m_line[i];
    delete[] m_line;
    m_line = grown;
    m_capacity = capacity;
  }
  m_line[m_length++] = c;
  m_line[m_length] = 0;
  return true;
}

bool CConfigLineReader::ReadLine() {
  m_length = 0;
  if (m_line != nullptr) m_line[0] = 0;
  bool started = false;
  for (;;) {
    // A last line without a line feed still returns true; a stream ending just after a line feed
    // returns false on the next call.
    if (m_chunkPos == m_chunkEnd && !Fill()) return started;
    started = true;
    const char c = static_cast<char>(m_chunk[m_chunkPos++]);
    if (c == '\n') return true;
    if (c != 0) Append(c);
  }
}

bool SplitConfigLine(const char* line, CStrChar& key, CStrChar& value) {
  i32 eq = -1;
  for (i32 i = 0; line[i] != 0; ++i) {
    if (line[i] == '=') {
      eq = i;
      break;
    }
  }
  if (eq < 0) {
    key = CStrChar(line).Trim();
    value.Clear();
    return false;
  }
  const CStrChar whole(line);
  // An '=' in the first position gives an empty key.
  key = eq > 0 ? whole.GetRange(0, eq - 1).Trim() : CStrChar();
  value = CStrChar(line + eq + 1).Trim();
  return true;
}
