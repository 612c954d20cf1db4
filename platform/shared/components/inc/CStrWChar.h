#pragma once
// The wide (UTF-16) string: text shown to the player, file names and paths.
// The buffer is owned, NUL-terminated and exactly length + 1 characters
// long; a new or cleared string has no buffer at all (GetBuffer gives NULL),
// while appending an empty text to it leaves a buffer holding only the NUL.
// Every append builds a new buffer of the exact new size.
#include "CClass.h"
#include "SvTypes.h"

class CInputStream;

// The data class of UTF-8 text (ReadFromStream).
constexpr u32 MimeKey_Text = 0xF686AADC;

class CStrWChar : public CClass {
 public:
  CStrWChar();
  CStrWChar(const char16_t* text);  // NULL gives the empty string
  CStrWChar(const char* text);      // narrow text, widened (Latin-1)
  CStrWChar(const CStrWChar& other);
  CStrWChar(CStrWChar&& other) noexcept;
  ~CStrWChar() override;

  void Clear();
  i32 GetLength() const { return m_length; }
  const char16_t* GetBuffer() const { return m_buffer; }
  char16_t* GetBuffer() { return m_buffer; }

  CStrWChar& operator=(const CStrWChar& other);
  CStrWChar& operator=(CStrWChar&& other) noexcept;
  CStrWChar& operator=(const char16_t* text);
  CStrWChar& operator=(const char* text);

  // Appends the text (NULL: nothing). A failed allocation is the assertion
  // "thisStr" and leaves the string unchanged.
  void Append(const char16_t* text);
  void Append(const char* text);  // narrow text, widened (Latin-1)
  CStrWChar& operator+=(const char16_t* text);
  CStrWChar& operator+=(const CStrWChar& other);

  // The first index >= start (a negative start counts as 0) where text
  // occurs; the empty text is found at start itself while start <= length.
  // -1 when not found. A NULL text is the assertion "stringToFind".
  i32 Find(const char16_t* text, i32 start = 0) const;
  // Index of the n-th occurrence (from 1) of ch; n = 0: the last one. -1 when none.
  i32 FindNth(u32 n, char16_t ch) const;
  // First index >= start (negative counts as 0) whose character is not ch; -1 when none.
  i32 FindNot(i32 start, char16_t ch) const;

  // Sets this string to src's characters [begin, end). A bad range is an
  // assertion and leaves this string unchanged. src may be this string.
  void SubString(const CStrWChar& src, i32 begin, i32 end);
  // The characters from min(a, b) to max(a, b), both included, reversed when
  // a > b; negative ends count as 0.
  CStrWChar GetRange(i32 a, i32 b) const;
  // A copy without leading and trailing characters 9, 10, 12, 13 and 32.
  CStrWChar Trim() const;

  // Clears the string, then takes the whole rest of the stream as its text:
  // ClassId_CStrWChar: UTF-16 in memory order (n / 2 characters);
  // MimeKey_Text: UTF-8 (up to the first NUL; malformed text gives the empty
  // string). False, with the string empty, for an empty stream, any other
  // type id, more than 64 MiB, a failed allocation or a failing read.
  // (Defined with the streams.)
  bool ReadFromStream(CInputStream* stream, u32 typeId);

 private:
  // Frees the old buffer and takes over a new one (callers build the new
  // buffer first, so a text taken from this string's own buffer is safe).
  void Adopt(char16_t* buffer, i32 length);

  char16_t* m_buffer;
  i32 m_length;
};

CStrWChar operator+(const CStrWChar& a, const CStrWChar& b);
CStrWChar operator+(const CStrWChar& a, const char16_t* b);
CStrWChar operator+(const char16_t* a, const CStrWChar& b);
CStrWChar operator+(const CStrWChar& a, const char* b);
CStrWChar operator+(const char* a, const CStrWChar& b);
