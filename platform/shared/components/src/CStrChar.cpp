#include "CStrChar.h"

#include <climits>
#include <new>
#include <utility>

#include "Debug.h"
#include "ICStdUtil.h"

namespace {

const char kWhite[] = {9, 10, 12, 13, 32};

bool IsTrimmed(char c) {
  for (char w : kWhite) {
    if (c == w) return true;
  }
  return false;
}

// A new buffer of exactly alen + blen + 1 characters: a's characters, then
// b's, then NUL. NULL when the allocation fails or the length would not fit
// an i32; that is the assertion "thisStr".
char* Join(const char* a, i32 alen, const char* b, i32 blen) {
  char* buffer = nullptr;
  if (alen <= INT_MAX - 1 - blen) buffer = new (std::nothrow) char[static_cast<std::size_t>(alen) + blen + 1];
  if (buffer == nullptr) {
    ASSERT_TEXT(buffer != nullptr, "thisStr");
    return nullptr;
  }
  ICStdUtil::MemCpy(buffer, a, static_cast<std::size_t>(alen));
  ICStdUtil::MemCpy(buffer + alen, b, static_cast<std::size_t>(blen));
  buffer[alen + blen] = 0;
  return buffer;
}

}  // namespace

CStrChar::CStrChar() : CClass(ClassId_CStrChar), m_buffer(nullptr), m_length(0) {}

CStrChar::CStrChar(const char* text) : CStrChar() { Append(text); }

CStrChar::CStrChar(const CStrChar& other) : CStrChar() { Append(other.m_buffer); }

CStrChar::CStrChar(CStrChar&& other) noexcept : CStrChar() {
  std::swap(m_buffer, other.m_buffer);
  std::swap(m_length, other.m_length);
}

CStrChar::~CStrChar() { delete[] m_buffer; }

void CStrChar::Clear() { Adopt(nullptr, 0); }

void CStrChar::Adopt(char* buffer, i32 length) {
  delete[] m_buffer;
  m_buffer = buffer;
  m_length = length;
}

CStrChar& CStrChar::operator=(const CStrChar& other) {
  if (&other != this) *this = other.m_buffer;
  return *this;
}

CStrChar& CStrChar::operator=(CStrChar&& other) noexcept {
  if (&other != this) {
    Clear();
    std::swap(m_buffer, other.m_buffer);
    std::swap(m_length, other.m_length);
  }
  return *this;
}

CStrChar& CStrChar::operator=(const char* text) {
  if (text == nullptr) {
    Clear();
  } else if (text != m_buffer) {
    const i32 len = ICStdUtil::StrLen(text);
    char* buffer = Join(nullptr, 0, text, len);
    if (buffer != nullptr) Adopt(buffer, len);
  }
  return *this;
}

void CStrChar::Append(const char* text) {
  if (text == nullptr) return;
  const i32 len = ICStdUtil::StrLen(text);
  char* buffer = Join(m_buffer, m_length, text, len);
  if (buffer != nullptr) Adopt(buffer, m_length + len);
}

CStrChar& CStrChar::operator+=(const char* text) {
  Append(text);
  return *this;
}

CStrChar& CStrChar::operator+=(const CStrChar& other) {
  Append(other.m_buffer);
  return *this;
}

i32 CStrChar::Find(const char* text, i32 start) const {
  if (text == nullptr) {
    ASSERT_TEXT(text != nullptr, "stringToFind");
    return -1;
  }
  if (start < 0) start = 0;
  const i32 len = ICStdUtil::StrLen(text);
  if (len == 0) return start <= m_length ? start : -1;
  for (i32 p = start; p <= m_length - len; ++p) {
    i32 k = 0;
    while (k < len && m_buffer[p + k] == text[k]) ++k;
    if (k == len) return p;
  }
  return -1;
}

i32 CStrChar::FindNth(u32 n, char ch) const {
  i32 found = -1;
  u32 seen = 0;
  for (i32 i = 0; i < m_length; ++i) {
    if (m_buffer[i] != ch) continue;
    found = i;
    if (n != 0 && ++seen == n) return i;
  }
  return n == 0 ? found : -1;
}

i32 CStrChar::FindNot(i32 start, char ch) const {
  for (i32 i = start < 0 ? 0 : start; i < m_length; ++i) {
    if (m_buffer[i] != ch) return i;
  }
  return -1;
}

void CStrChar::SubString(const CStrChar& src, i32 begin, i32 end) {
  if (!(begin >= 0 && begin <= end && end <= src.GetLength())) {
    ASSERT_TEXT(false, "begin >= 0 && begin <= end && end <= src.GetLength()");
    return;
  }
  const i32 charsToCopy = end - begin;
  if (charsToCopy == 0) {
    Clear();
    return;
  }
  char* buffer = new (std::nothrow) char[static_cast<std::size_t>(charsToCopy) + 1];
  if (buffer == nullptr) {
    ASSERT_TEXT(buffer != nullptr, "thisStr");
    return;
  }
  ICStdUtil::StrNCpy(buffer, src.m_buffer + begin, charsToCopy + 1);
  // An embedded NUL in the source shortens the copy; the length follows the
  // text actually held.
  const i32 copied = ICStdUtil::StrLen(buffer);
  ASSERT_TEXT(charsToCopy == copied, "charsToCopy == ICStdUtil::StrLen(buffer)");
  Adopt(buffer, copied);
}

CStrChar CStrChar::GetRange(i32 a, i32 b) const {
  CStrChar result;
  if (m_length == 0) return result;
  if (a < 0) a = 0;
  if (b < 0) b = 0;
  const i32 lo = a < b ? a : b;
  const i32 hi = a < b ? b : a;
  if (hi == INT_MAX) {
    ASSERT_TEXT(false, "begin >= 0 && begin <= end && end <= src.GetLength()");
    return result;
  }
  result.SubString(*this, lo, hi + 1);
  if (a > b) {
    for (i32 i = 0, j = result.m_length - 1; i < j; ++i, --j) std::swap(result.m_buffer[i], result.m_buffer[j]);
  }
  return result;
}

CStrChar CStrChar::Trim() const {
  CStrChar result;
  i32 begin = 0;
  i32 end = m_length;
  while (begin < end && IsTrimmed(m_buffer[begin])) ++begin;
  while (end > begin && IsTrimmed(m_buffer[end - 1])) --end;
  if (end > begin) result.SubString(*this, begin, end);
  return result;
}

void CStrChar::Replace(char from, char to) {
  for (i32 i = 0; i < m_length; ++i) {
    if (m_buffer[i] == from) m_buffer[i] = to;
  }
  if (to == '\0' && from != '\0') m_length = ICStdUtil::StrLen(m_buffer);
}

CStrChar operator+(const CStrChar& a, const CStrChar& b) {
  if (a.GetLength() == 0 && b.GetLength() == 0) return CStrChar();
  if (b.GetLength() == 0) return a;
  if (a.GetLength() == 0) return b;
  CStrChar result(a);
  result += b;
  return result;
}
CStrChar operator+(const CStrChar& a, const char* b) { return a + CStrChar(b); }
CStrChar operator+(const char* a, const CStrChar& b) { return CStrChar(a) + b; }
