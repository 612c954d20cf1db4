#pragma once
// The narrow string: configuration text. The buffer is owned, NUL-terminated
// and exactly length + 1 characters long; a new or cleared string has no
// buffer at all (GetBuffer gives NULL), while appending an empty text to it
// leaves a buffer holding only the NUL. Every append builds a new buffer of
// the exact new size.
#include "CClass.h"
#include "SvTypes.h"

class CInputStream;

class CStrChar : public CClass {
 public:
  CStrChar();
  CStrChar(const char* text);  // NULL gives the empty string
  CStrChar(const CStrChar& other);
  CStrChar(CStrChar&& other) noexcept;
  ~CStrChar() override;

  void Clear();
  i32 GetLength() const { return m_length; }
  const char* GetBuffer() const { return m_buffer; }
  char* GetBuffer() { return m_buffer; }

  CStrChar& operator=(const CStrChar& other);
  CStrChar& operator=(CStrChar&& other) noexcept;
  CStrChar& operator=(const char* text);

  // Appends the text (NULL: nothing). A failed allocation is the assertion
  // "thisStr" and leaves the string unchanged.
  void Append(const char* text);
  CStrChar& operator+=(const char* text);
  CStrChar& operator+=(const CStrChar& other);

  // The first index >= start (a negative start counts as 0) where text
  // occurs; the empty text is found at start itself while start <= length.
  // -1 when not found. A NULL text is the assertion "stringToFind".
  i32 Find(const char* text, i32 start = 0) const;
  // Index of the n-th occurrence (from 1) of ch; n = 0: the last one. -1 when none.
  i32 FindNth(u32 n, char ch) const;
  // First index >= start (negative counts as 0) whose character is not ch; -1 when none.
  i32 FindNot(i32 start, char ch) const;

  // Sets this string to src's characters [begin, end). A bad range is an
  // assertion and leaves this string unchanged. src may be this string.
  void SubString(const CStrChar& src, i32 begin, i32 end);
  // The characters from min(a, b) to max(a, b), both included, reversed when
  // a > b; negative ends count as 0.
  CStrChar GetRange(i32 a, i32 b) const;
  // A copy without leading and trailing characters 9, 10, 12, 13 and 32.
  CStrChar Trim() const;

  // Replaces every occurrence of from with to, in place. Replacing with NUL
  // cuts the text at the first such place (the length follows).
  void Replace(char from, char to);

  // Clears the string, then takes the whole rest of the stream as its bytes
  // (typeId ClassId_CStrChar only). False, with the string empty, for an
  // empty stream, any other type id, more than 64 MiB, a failed allocation
  // or a failing read. (Defined with the streams.)
  bool ReadFromStream(CInputStream* stream, u32 typeId);

 private:
  // Frees the old buffer and takes over a new one (callers build the new
  // buffer first, so a text taken from this string's own buffer is safe).
  void Adopt(char* buffer, i32 length);

  char* m_buffer;
  i32 m_length;
};

CStrChar operator+(const CStrChar& a, const CStrChar& b);
CStrChar operator+(const CStrChar& a, const char* b);
CStrChar operator+(const char* a, const CStrChar& b);
