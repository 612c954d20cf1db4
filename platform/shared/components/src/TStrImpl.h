#pragma once
// The members of TStr. Included only by the string classes' own sources, each
// of which builds them once for its character type:
//   template class TStr<CStrChar, char>;
// What differs between the character types (length, bounded copy and the
// text of the copy's assertion) is picked by overloads below.
#include <climits>
#include <new>
#include <type_traits>
#include <utility>

#include "Debug.h"
#include "ICStdUtil.h"
#include "TStr.h"

namespace StrDetail {

inline i32 LengthOf(const char* text) { return ICStdUtil::StrLen(text); }
inline i32 LengthOf(const char16_t* text) { return ICStdUtil::WcsLen(text); }

// Copies at most n characters up to and including the NUL, then gives the
// length of what the buffer holds, checked against the expected length.
inline i32 CopyChecked(char* dst, const char* src, i32 charsToCopy) {
  ICStdUtil::StrNCpy(dst, src, charsToCopy + 1);
  const i32 copied = ICStdUtil::StrLen(dst);
  ASSERT_TEXT(charsToCopy == copied, "charsToCopy == ICStdUtil::StrLen(buffer)");
  return copied;
}
inline i32 CopyChecked(char16_t* dst, const char16_t* src, i32 charsToCopy) {
  ICStdUtil::WcsNCpy(dst, src, charsToCopy + 1);
  const i32 copied = ICStdUtil::WcsLen(dst);
  ASSERT_TEXT(charsToCopy == copied, "charsToCopy == ICStdUtil::WcsLen(buffer)");
  return copied;
}

template <typename Ch>
bool IsTrimmed(Ch c) {
  return c == 9 || c == 10 || c == 12 || c == 13 || c == 32;
}

// A new buffer of exactly alen + blen + 1 characters: a's characters, then
// b's (narrow characters widened into a wide buffer), then NUL. NULL when
// the allocation fails or the length would not fit an i32; that is the
// assertion "thisStr".
template <typename Ch, typename S>
Ch* Join(const Ch* a, i32 alen, const S* b, i32 blen) {
  Ch* buffer = nullptr;
  if (alen <= INT_MAX - 1 - blen) buffer = new (std::nothrow) Ch[static_cast<std::size_t>(alen) + blen + 1];
  if (buffer == nullptr) {
    ASSERT_TEXT(buffer != nullptr, "thisStr");
    return nullptr;
  }
  ICStdUtil::MemCpy(buffer, a, static_cast<std::size_t>(alen) * sizeof(Ch));
  if constexpr (std::is_same_v<Ch, S>) {
    ICStdUtil::MemCpy(buffer + alen, b, static_cast<std::size_t>(blen) * sizeof(Ch));
  } else {
    for (i32 i = 0; i < blen; ++i) buffer[alen + i] = static_cast<Ch>(static_cast<std::make_unsigned_t<S>>(b[i]));
  }
  buffer[alen + blen] = 0;
  return buffer;
}

// a + b for either string class: the plain empty string when both are
// empty, a copy of the other side when one is.
template <typename S>
S Concat(const S& a, const S& b) {
  if (a.GetLength() == 0 && b.GetLength() == 0) return S();
  if (b.GetLength() == 0) return a;
  if (a.GetLength() == 0) return b;
  S result(a);
  result += b;
  return result;
}

}  // namespace StrDetail

template <typename Derived, typename Ch>
TStr<Derived, Ch>::~TStr() {
  delete[] m_buffer;
}

template <typename Derived, typename Ch>
void TStr<Derived, Ch>::Clear() {
  Adopt(nullptr, 0);
}

template <typename Derived, typename Ch>
void TStr<Derived, Ch>::Adopt(Ch* buffer, i32 length) {
  delete[] m_buffer;
  m_buffer = buffer;
  m_length = length;
}

template <typename Derived, typename Ch>
void TStr<Derived, Ch>::TakeFrom(TStr& other) noexcept {
  if (&other == this) return;
  Clear();
  std::swap(m_buffer, other.m_buffer);
  std::swap(m_length, other.m_length);
}

template <typename Derived, typename Ch>
template <typename S>
void TStr<Derived, Ch>::AssignText(const S* text) {
  if (text == nullptr) {
    Clear();
    return;
  }
  // Assigning the string's own text keeps it as it is.
  if constexpr (std::is_same_v<Ch, S>) {
    if (text == m_buffer) return;
  }
  const i32 len = StrDetail::LengthOf(text);
  Ch* buffer = StrDetail::Join<Ch, S>(nullptr, 0, text, len);
  if (buffer != nullptr) Adopt(buffer, len);
}

template <typename Derived, typename Ch>
template <typename S>
void TStr<Derived, Ch>::AppendText(const S* text) {
  if (text == nullptr) return;
  const i32 len = StrDetail::LengthOf(text);
  Ch* buffer = StrDetail::Join<Ch, S>(m_buffer, m_length, text, len);
  if (buffer != nullptr) Adopt(buffer, m_length + len);
}

template <typename Derived, typename Ch>
void TStr<Derived, Ch>::Append(const Ch* text) {
  AppendText(text);
}

template <typename Derived, typename Ch>
Derived& TStr<Derived, Ch>::operator+=(const Ch* text) {
  AppendText(text);
  return static_cast<Derived&>(*this);
}

template <typename Derived, typename Ch>
Derived& TStr<Derived, Ch>::operator+=(const Derived& other) {
  AppendText(other.m_buffer);
  return static_cast<Derived&>(*this);
}

template <typename Derived, typename Ch>
i32 TStr<Derived, Ch>::Find(const Ch* text, i32 start) const {
  if (text == nullptr) {
    ASSERT_TEXT(text != nullptr, "stringToFind");
    return -1;
  }
  if (start < 0) start = 0;
  const i32 len = StrDetail::LengthOf(text);
  if (len == 0) return start <= m_length ? start : -1;
  for (i32 p = start; p <= m_length - len; ++p) {
    i32 k = 0;
    while (k < len && m_buffer[p + k] == text[k]) ++k;
    if (k == len) return p;
  }
  return -1;
}

template <typename Derived, typename Ch>
i32 TStr<Derived, Ch>::FindNth(u32 n, Ch ch) const {
  i32 found = -1;
  u32 seen = 0;
  for (i32 i = 0; i < m_length; ++i) {
    if (m_buffer[i] != ch) continue;
    found = i;
    if (n != 0 && ++seen == n) return i;
  }
  return n == 0 ? found : -1;
}

template <typename Derived, typename Ch>
i32 TStr<Derived, Ch>::FindNot(i32 start, Ch ch) const {
  for (i32 i = start < 0 ? 0 : start; i < m_length; ++i) {
    if (m_buffer[i] != ch) return i;
  }
  return -1;
}

template <typename Derived, typename Ch>
void TStr<Derived, Ch>::SubString(const Derived& src, i32 begin, i32 end) {
  if (!(begin >= 0 && begin <= end && end <= src.GetLength())) {
    ASSERT_TEXT(false, "begin >= 0 && begin <= end && end <= src.GetLength()");
    return;
  }
  const i32 charsToCopy = end - begin;
  if (charsToCopy == 0) {
    Clear();
    return;
  }
  Ch* buffer = new (std::nothrow) Ch[static_cast<std::size_t>(charsToCopy) + 1];
  if (buffer == nullptr) {
    ASSERT_TEXT(buffer != nullptr, "thisStr");
    return;
  }
  // An embedded NUL in the source shortens the copy; the length follows the
  // text actually held.
  const i32 copied = StrDetail::CopyChecked(buffer, src.m_buffer + begin, charsToCopy);
  Adopt(buffer, copied);
}

template <typename Derived, typename Ch>
Derived TStr<Derived, Ch>::GetRange(i32 a, i32 b) const {
  Derived result;
  if (m_length == 0) return result;
  if (a < 0) a = 0;
  if (b < 0) b = 0;
  const i32 lo = a < b ? a : b;
  const i32 hi = a < b ? b : a;
  if (hi == INT_MAX) {
    ASSERT_TEXT(false, "begin >= 0 && begin <= end && end <= src.GetLength()");
    return result;
  }
  result.SubString(static_cast<const Derived&>(*this), lo, hi + 1);
  if (a > b) {
    for (i32 i = 0, j = result.m_length - 1; i < j; ++i, --j) std::swap(result.m_buffer[i], result.m_buffer[j]);
  }
  return result;
}

template <typename Derived, typename Ch>
Derived TStr<Derived, Ch>::Trim() const {
  Derived result;
  i32 begin = 0;
  i32 end = m_length;
  while (begin < end && StrDetail::IsTrimmed(m_buffer[begin])) ++begin;
  while (end > begin && StrDetail::IsTrimmed(m_buffer[end - 1])) --end;
  if (end > begin) result.SubString(static_cast<const Derived&>(*this), begin, end);
  return result;
}
