#pragma once
// What the narrow and the wide string have in common, over the character
// type Ch; Derived is the string class itself (CStrChar, CStrWChar), which
// adds its constructors, assignments and what differs between the two.
//
// The buffer is owned, NUL-terminated and exactly length + 1 characters
// long; a new or cleared string has no buffer at all (GetBuffer gives NULL),
// while appending an empty text to it leaves a buffer holding only the NUL.
// Every append builds a new buffer of the exact new size.
//
// The members are defined in src/TStrImpl.h and built once for each string
// class (CStrChar.cpp, CStrWChar.cpp).
#include "CClass.h"
#include "SvTypes.h"

template <typename Derived, typename Ch>
class TStr : public CClass {
 public:
  ~TStr() override;

  void Clear();
  i32 GetLength() const { return m_length; }
  const Ch* GetBuffer() const { return m_buffer; }
  Ch* GetBuffer() { return m_buffer; }

  // Appends the text (NULL: nothing). A failed allocation is the assertion
  // "thisStr" and leaves the string unchanged.
  void Append(const Ch* text);
  Derived& operator+=(const Ch* text);
  Derived& operator+=(const Derived& other);

  // The first index >= start (a negative start counts as 0) where text
  // occurs; the empty text is found at start itself while start <= length.
  // -1 when not found. A NULL text is the assertion "stringToFind".
  i32 Find(const Ch* text, i32 start = 0) const;
  // Index of the n-th occurrence (from 1) of ch; n = 0: the last one. -1 when none.
  i32 FindNth(u32 n, Ch ch) const;
  // First index >= start (negative counts as 0) whose character is not ch; -1 when none.
  i32 FindNot(i32 start, Ch ch) const;

  // Sets this string to src's characters [begin, end). A bad range is an
  // assertion and leaves this string unchanged. src may be this string.
  void SubString(const Derived& src, i32 begin, i32 end);
  // The characters from min(a, b) to max(a, b), both included, reversed when
  // a > b; negative ends count as 0.
  Derived GetRange(i32 a, i32 b) const;
  // A copy without leading and trailing characters 9, 10, 12, 13 and 32.
  Derived Trim() const;

 protected:
  explicit TStr(u32 classId) : CClass(classId), m_buffer(nullptr), m_length(0) {}
  TStr(const TStr&) = delete;
  TStr& operator=(const TStr&) = delete;

  // Sets the string to the text (NULL: cleared), or appends it; S is Ch, or
  // char for narrow text widened (Latin-1) into a wide string. A failed
  // allocation is the assertion "thisStr" and leaves the string unchanged.
  template <typename S>
  void AssignText(const S* text);
  template <typename S>
  void AppendText(const S* text);
  // Clears this string and takes over other's buffer, leaving other empty
  // (nothing happens when other is this string).
  void TakeFrom(TStr& other) noexcept;

  // Frees the old buffer and takes over a new one (callers build the new
  // buffer first, so a text taken from this string's own buffer is safe).
  void Adopt(Ch* buffer, i32 length);

  Ch* m_buffer;
  i32 m_length;
};
