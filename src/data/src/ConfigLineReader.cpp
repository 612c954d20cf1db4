#include "ConfigLineReader.h"

#include "CInputStream.h"

CConfigLineReader::CConfigLineReader(CInputStream* stream) : m_stream(stream) { m_line[0] = 0; }

CConfigLineReader::~CConfigLineReader() {}

bool CConfigLineReader::Fill() {
  if (m_stream == nullptr) return false;
  const u32 available = m_stream->Available();
  if (available == 0) return false;
  const u32 n = available < sizeof m_chunk ? available : static_cast<u32>(sizeof m_chunk);
  m_stream->Read(m_chunk, n);
  if (m_stream->GetFail()) return false;
  m_chunkPos = 0;
  m_chunkEnd = n;
  return true;
}

bool CConfigLineReader::ReadLine() {
  m_length = 0;
  m_line[0] = 0;
  bool started = false;
  for (;;) {
    if (m_chunkPos == m_chunkEnd && !Fill()) return started;
    started = true;
    const char c = static_cast<char>(m_chunk[m_chunkPos++]);
    if (c == '\n') return true;
    if (c != 0 && m_length < kMaxLineChars) {
      m_line[m_length++] = c;
      m_line[m_length] = 0;
    }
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
  key = eq > 0 ? whole.GetRange(0, eq - 1).Trim() : CStrChar();
  value = CStrChar(line + eq + 1).Trim();
  return true;
}
