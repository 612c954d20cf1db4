#pragma once
// Line reading and KEY=VALUE splitting for the configuration text files.
// A line ends at a line feed, which is not part of it; a carriage return
// before it is (so a blank line of a CR LF file holds "\r"). NUL bytes are
// dropped. A line is kept whole, in a buffer that grows with it, up to
// kMaxLineChars characters (1 MiB, far beyond any real line): a file without
// line ends costs no more memory than that. Of a longer line the first
// kMaxLineChars characters are kept and the rest is skipped.
#include "CStrChar.h"
#include "SvTypes.h"

class CInputStream;

class CConfigLineReader {
 public:
  static constexpr u32 kMaxLineChars = 1u << 20;

  explicit CConfigLineReader(CInputStream* stream);
  ~CConfigLineReader();
  CConfigLineReader(const CConfigLineReader&) = delete;
  CConfigLineReader& operator=(const CConfigLineReader&) = delete;

  // The next line; false at the end of the stream (or once it failed), when
  // no byte is left to start a line with.
  bool ReadLine();
  // The line last read, terminated; "" before the first line.
  const char* GetLine() const { return m_line != nullptr ? m_line : ""; }
  u32 GetLength() const { return m_length; }

 private:
  // Refills the chunk; false when the stream has nothing more.
  bool Fill();
  // Adds a character to the line, growing the buffer; false (the character
  // dropped) at the limit or when memory runs out.
  bool Append(char c);

  CInputStream* m_stream;
  u8 m_chunk[512];
  u32 m_chunkPos = 0;
  u32 m_chunkEnd = 0;
  char* m_line = nullptr;  // terminated; NULL until a character is kept
  u32 m_capacity = 0;      // characters m_line holds, its terminator included
  u32 m_length = 0;
};

// Splits a line at its first '=' into the trimmed key and value (trimming
// blanks, tabs, CR, LF and FF). Without '=' the key is the whole line,
// trimmed, the value empty, and the result false.
bool SplitConfigLine(const char* line, CStrChar& key, CStrChar& value);
