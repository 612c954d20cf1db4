#include "CStrWChar.h"

#include <climits>
#include <new>
#include <type_traits>
#include <utility>

#include "Debug.h"
#include "ICStdUtil.h"

namespace {

const char16_t kWhite[] = {9, 10, 12, 13, 32};

bool IsTrimmed(char16_t c) {
  for (char16_t w : kWhite) {
    if (c == w) return true;
  }
  return false;
}

i32 LengthOf(const char* text) { return ICStdUtil::StrLen(text); }
i32 LengthOf(const char16_t* text) { return ICStdUtil::WcsLen(text); }

// A new buffer of exactly alen + blen + 1 characters: a's characters, then
// b's (narrow characters widened), then NUL. NULL when the allocation fails
// or the length would not fit an i32; that is the assertion "thisStr".
template <typename S>
char16_t* Join(const char16_t* a, i32 alen, const S* b, i32 blen) {
  char16_t* buffer = nullptr;
  if (alen <= INT_MAX - 1 - blen) buffer = new (std::nothrow) char16_t[static_cast<std::size_t>(alen) + blen + 1];
  if (buffer == nullptr) {
    ASSERT_TEXT(buffer != nullptr, "thisStr");
    return nullptr;
  }
  for (i32 i = 0; i < alen; ++i) buffer[i] = a[i];
  for (i32 i = 0; i < blen; ++i) buffer[alen + i] = static_cast<char16_t>(static_cast<std::make_unsigned_t<S>>(b[i]));
  buffer[alen + blen] = 0;
  return buffer;
}

}  // namespace

CStrWChar::CStrWChar() : CClass(ClassId_CStrWChar), m_buffer(nullptr), m_length(0) {}

CStrWChar::CStrWChar(const char16_t* text) : CStrWChar() { Append(text); }

CStrWChar::CStrWChar(const char* text) : CStrWChar() { Append(text); }

CStrWChar::CStrWChar(const CStrWChar& other) : CStrWChar() { Append(other.m_buffer); }

CStrWChar::CStrWChar(CStrWChar&& other) noexcept : CStrWChar() {
  std::swap(m_buffer, other.m_buffer);
  std::swap(m_length, other.m_length);
}

CStrWChar::~CStrWChar() { delete[] m_buffer; }

void CStrWChar::Clear() { Adopt(nullptr, 0); }

void CStrWChar::Adopt(char16_t* buffer, i32 length) {
  delete[] m_buffer;
  m_buffer = buffer;
  m_length = length;
}

CStrWChar& CStrWChar::operator=(const CStrWChar& other) {
  if (&other != this) *this = other.m_buffer;
  return *this;
}

CStrWChar& CStrWChar::operator=(CStrWChar&& other) noexcept {
  if (&other != this) {
    Clear();
    std::swap(m_buffer, other.m_buffer);
    std::swap(m_length, other.m_length);
  }
  return *this;
}

CStrWChar& CStrWChar::operator=(const char16_t* text) {
  if (text == nullptr) {
    Clear();
  } else if (text != m_buffer) {
    const i32 len = LengthOf(text);
    char16_t* buffer = Join<char16_t>(nullptr, 0, text, len);
    if (buffer != nullptr) Adopt(buffer, len);
  }
  return *this;
}

CStrWChar& CStrWChar::operator=(const char* text) {
  if (text == nullptr) {
    Clear();
  } else {
    const i32 len = LengthOf(text);
    char16_t* buffer = Join<char>(nullptr, 0, text, len);
    if (buffer != nullptr) Adopt(buffer, len);
  }
  return *this;
}

void CStrWChar::Append(const char16_t* text) {
  if (text == nullptr) return;
  const i32 len = LengthOf(text);
  char16_t* buffer = Join(m_buffer, m_length, text, len);
  if (buffer != nullptr) Adopt(buffer, m_length + len);
}

void CStrWChar::Append(const char* text) {
  if (text == nullptr) return;
  const i32 len = LengthOf(text);
  char16_t* buffer = Join(m_buffer, m_length, text, len);
  if (buffer != nullptr) Adopt(buffer, m_length + len);
}

CStrWChar& CStrWChar::operator+=(const char16_t* text) {
  Append(text);
  return *this;
}

CStrWChar& CStrWChar::operator+=(const CStrWChar& other) {
  Append(other.m_buffer);
  return *this;
}

i32 CStrWChar::Find(const char16_t* text, i32 start) const {
  if (text == nullptr) {
    ASSERT_TEXT(text != nullptr, "stringToFind");
    return -1;
  }
  if (start < 0) start = 0;
  const i32 len = LengthOf(text);
  if (len == 0) return start <= m_length ? start : -1;
  for (i32 p = start; p <= m_length - len; ++p) {
    i32 k = 0;
    while (k < len && m_buffer[p + k] == text[k]) ++k;
    if (k == len) return p;
  }
  return -1;
}

i32 CStrWChar::FindNth(u32 n, char16_t ch) const {
  i32 found = -1;
  u32 seen = 0;
  for (i32 i = 0; i < m_length; ++i) {
    if (m_buffer[i] != ch) continue;
    found = i;
    if (n != 0 && ++seen == n) return i;
  }
  return n == 0 ? found : -1;
}

i32 CStrWChar::FindNot(i32 start, char16_t ch) const {
  for (i32 i = start < 0 ? 0 : start; i < m_length; ++i) {
    if (m_buffer[i] != ch) return i;
  }
  return -1;
}

void CStrWChar::SubString(const CStrWChar& src, i32 begin, i32 end) {
  if (!(begin >= 0 && begin <= end && end <= src.GetLength())) {
    ASSERT_TEXT(false, "begin >= 0 && begin <= end && end <= src.GetLength()");
    return;
  }
  const i32 charsToCopy = end - begin;
  if (charsToCopy == 0) {
    Clear();
    return;
  }
  char16_t* buffer = new (std::nothrow) char16_t[static_cast<std::size_t>(charsToCopy) + 1];
  if (buffer == nullptr) {
    ASSERT_TEXT(buffer != nullptr, "thisStr");
    return;
  }
  ICStdUtil::WcsNCpy(buffer, src.m_buffer + begin, charsToCopy + 1);
  // An embedded NUL in the source shortens the copy; the length follows the
  // text actually held.
  const i32 copied = ICStdUtil::WcsLen(buffer);
  ASSERT_TEXT(charsToCopy == copied, "charsToCopy == ICStdUtil::WcsLen(buffer)");
  Adopt(buffer, copied);
}

CStrWChar CStrWChar::GetRange(i32 a, i32 b) const {
  CStrWChar result;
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

CStrWChar CStrWChar::Trim() const {
  CStrWChar result;
  i32 begin = 0;
  i32 end = m_length;
  while (begin < end && IsTrimmed(m_buffer[begin])) ++begin;
  while (end > begin && IsTrimmed(m_buffer[end - 1])) --end;
  if (end > begin) result.SubString(*this, begin, end);
  return result;
}

CStrWChar operator+(const CStrWChar& a, const CStrWChar& b) {
  if (a.GetLength() == 0 && b.GetLength() == 0) return CStrWChar();
  if (b.GetLength() == 0) return a;
  if (a.GetLength() == 0) return b;
  CStrWChar result(a);
  result += b;
  return result;
}
CStrWChar operator+(const CStrWChar& a, const char16_t* b) { return a + CStrWChar(b); }
CStrWChar operator+(const char16_t* a, const CStrWChar& b) { return CStrWChar(a) + b; }
CStrWChar operator+(const CStrWChar& a, const char* b) { return a + CStrWChar(b); }
CStrWChar operator+(const char* a, const CStrWChar& b) { return CStrWChar(a) + b; }
