/*
 * Supplies C-string and memory helpers for char and char16_t text, built on a few templates that
 * serve both widths. A NULL source counts as empty text, and a NULL destination makes the call
 * write nothing. The copy, concatenate and conversion routines without a count rely on the
 * destination holding the whole result plus its terminator. The N forms bound the write and
 * zero-fill the rest of the room. Conversion maps bytes to U+0000..U+00FF and back, with '?' for
 * anything wider.
 */
#include "ICStdUtil.h"

#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

template <typename C>
i32 Length(const C* text) {
  // NULL counts as empty; a length beyond INT_MAX is reported as INT_MAX.
  if (text == nullptr) return 0;
  const C* p = text;
  while (*p != 0) ++p;
  const std::ptrdiff_t n = p - text;
  return n > INT_MAX ? INT_MAX : static_cast<i32>(n);
}

template <typename C>
C* Copy(C* dst, const C* src) {
  if (dst == nullptr) return dst;
  C* d = dst;
  // A NULL source still leaves dst as an empty string.
  if (src != nullptr) {
    while (*src != 0) *d++ = *src++;
  }
  *d = 0;
  return dst;
}

template <typename C>
C* Concat(C* dst, const C* src) {
  if (dst == nullptr) return dst;
  // Writes from dst's terminator on, so dst needs room for both lengths plus one.
  Copy(dst + Length(dst), src);
  return dst;
}

// strncpy-like copy into n characters of room, then the last one is forced
// to NUL; the result is the length of what survives.
template <typename D, typename S, typename Conv>
i32 BoundedCopy(D* dst, const S* src, i32 n, Conv conv) {
  // Example: src "abc" with n = 3 stores 'a', 'b', 0 and returns 2; with n = 6 it stores "abc"
  // then three zeros and returns 3.
  if (dst == nullptr || n <= 0) return 0;
  i32 i = 0;
  if (src != nullptr) {
    for (; i < n - 1 && src[i] != 0; ++i) dst[i] = conv(src[i]);
  }
  const i32 len = i;
  for (; i < n; ++i) dst[i] = 0;
  return len;
}

// Goes through unsigned char so a byte such as 0xE9 becomes U+00E9 instead of a sign-extended
// value.
char16_t Widen(char c) { return static_cast<char16_t>(static_cast<unsigned char>(c)); }
// Characters above U+00FF have no byte and become '?'.
char Narrow(char16_t c) { return c <= 0xFF ? static_cast<char>(static_cast<unsigned char>(c)) : '?'; }
char16_t Same16(char16_t c) { return c; }
char Same8(char c) { return c; }

// Only ASCII A..Z fold; bytes above 127 compare as they are.
unsigned char FoldAscii(unsigned char c) { return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c; }

}  // namespace

i32 ICStdUtil::WcsLen(const char16_t* text) { return Length(text); }
i32 ICStdUtil::StrLen(const char* text) { return Length(text); }

char16_t* ICStdUtil::WcsCpy(char16_t* dst, const char16_t* src) { return Copy(dst, src); }
char* ICStdUtil::StrCpy(char* dst, const char* src) { return Copy(dst, src); }
char16_t* ICStdUtil::WcsCat(char16_t* dst, const char16_t* src) { return Concat(dst, src); }
char* ICStdUtil::StrCat(char* dst, const char* src) { return Concat(dst, src); }

void* ICStdUtil::MemCpy(void* dst, const void* src, std::size_t n) {
  // A zero count or a NULL pointer skips the call; dst is returned either way.
  if (n != 0 && dst != nullptr && src != nullptr) std::memcpy(dst, src, n);
  return dst;
}
void* ICStdUtil::MemSet(void* dst, i32 byte, std::size_t n) {
  if (n != 0 && dst != nullptr) std::memset(dst, byte, n);
  return dst;
}
void* ICStdUtil::MemMove(void* dst, const void* src, std::size_t n) {
  if (n != 0 && dst != nullptr && src != nullptr) std::memmove(dst, src, n);
  return dst;
}

i32 ICStdUtil::StrCmp(const char* a, const char* b) {
  // NULL compares as empty text; bytes compare unsigned, and the result is the difference of the
  // first unequal bytes.
  const unsigned char* p = reinterpret_cast<const unsigned char*>(a != nullptr ? a : "");
  const unsigned char* q = reinterpret_cast<const unsigned char*>(b != nullptr ? b : "");
  while (*p != 0 && *p == *q) ++p, ++q;
  return static_cast<i32>(*p) - static_cast<i32>(*q);
}

i32 ICStdUtil::StrICmp(const char* a, const char* b) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(a != nullptr ? a : "");
  const unsigned char* q = reinterpret_cast<const unsigned char*>(b != nullptr ? b : "");
  while (*p != 0 && FoldAscii(*p) == FoldAscii(*q)) ++p, ++q;
  // Example: "Abc" and "abd" fold equal until 'c' and 'd', giving -1.
  return static_cast<i32>(FoldAscii(*p)) - static_cast<i32>(FoldAscii(*q));
}

i32 ICStdUtil::Atoi(const char* text) {
  if (text == nullptr) return 0;
  const char* p = text;
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = (*p++ == '-');
  // Accumulate the magnitude, saturating one past the largest i32 so that
  // -2147483648 still reads exactly.
  const i64 limit = static_cast<i64>(INT_MAX) + 1;
  i64 value = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    value = value * 10 + (*p - '0');
    // Example: "3000000000" saturates at 2147483648 and returns INT_MAX, while "-2147483648"
    // reaches the limit exactly and negates to INT_MIN.
    if (value > limit) value = limit;
  }
  if (negative) return static_cast<i32>(-value);
  return value > INT_MAX ? INT_MAX : static_cast<i32>(value);
}

const char16_t* ICStdUtil::WcsRChr(const char16_t* text, char16_t ch) {
  if (text == nullptr) return nullptr;
  const char16_t* found = nullptr;
  for (const char16_t* p = text;; ++p) {
    // The match is tested before the terminator check, so searching for 0 returns the terminator
    // itself.
    if (*p == ch) found = p;
    if (*p == 0) break;
  }
  return found;
}
char16_t* ICStdUtil::WcsRChr(char16_t* text, char16_t ch) {
  return const_cast<char16_t*>(WcsRChr(static_cast<const char16_t*>(text), ch));
}

char16_t* ICStdUtil::WcsLwr(char16_t* text) {
  if (text == nullptr) return text;
  for (char16_t* p = text; *p != 0; ++p) {
    const char16_t c = *p;
    // Besides A..Z, this lowers U+00C0..U+00DE except U+00D7 by adding 0x20.
    if ((c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) *p = static_cast<char16_t>(c + 0x20);
  }
  return text;
}

char16_t* ICStdUtil::StrToWcs(char16_t* dst, const char* src) {
  if (dst == nullptr) return dst;
  i32 i = 0;
  if (src != nullptr) {
    // There is no bound here: dst needs room for src's length plus one characters.
    for (; src[i] != 0; ++i) dst[i] = Widen(src[i]);
  }
  dst[i] = 0;
  return dst;
}

char* ICStdUtil::WcsToStr(char* dst, const char16_t* src) {
  if (dst == nullptr) return dst;
  i32 i = 0;
  if (src != nullptr) {
    for (; src[i] != 0; ++i) dst[i] = Narrow(src[i]);
  }
  dst[i] = 0;
  return dst;
}

i32 ICStdUtil::WcsNCpy(char16_t* dst, const char16_t* src, i32 n) { return BoundedCopy(dst, src, n, Same16); }
i32 ICStdUtil::StrNCpy(char* dst, const char* src, i32 n) { return BoundedCopy(dst, src, n, Same8); }
// Narrow applies per character, so wide characters above U+00FF arrive as '?'.
i32 ICStdUtil::WcsToStrNCpy(char* dst, const char16_t* src, i32 n) { return BoundedCopy(dst, src, n, Narrow); }

void FreeMemory(void* p) { std::free(p); }
