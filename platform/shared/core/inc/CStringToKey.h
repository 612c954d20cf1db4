#pragma once
// The name-to-key hash: class ids, event ids, singleton keys and property keys
// are all made by it. The narrow forms are constexpr so that id constants can
// be checked at compile time.
#include <string_view>

#include "SvTypes.h"

namespace svkey {
constexpr u32 Rotl4(u32 k) { return (k << 4) | (k >> 28); }
// Each byte is taken as a signed character and sign-extended.
constexpr u32 SignExtend(char c) { return static_cast<u32>(static_cast<i32>(static_cast<signed char>(c))); }
constexpr char Fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }
}  // namespace svkey

// Range forms: key of the bytes [begin, end) with the given seed.
constexpr u32 StringToKeyRange(const char* begin, const char* end, u32 seed) {
  u32 k = seed;
  for (const char* p = begin; p != end; ++p) k = svkey::Rotl4(k) ^ svkey::SignExtend(*p);
  return k;
}
constexpr u32 StringToKeyRangeNoCase(const char* begin, const char* end, u32 seed) {
  u32 k = seed;
  for (const char* p = begin; p != end; ++p) k = svkey::Rotl4(k) ^ svkey::SignExtend(svkey::Fold(*p));
  return k;
}

// Key of a NUL-terminated narrow text; the seed is its byte length.
constexpr u32 StringToKey(const char* text, bool caseInsensitive = false) {
  if (text == nullptr) return 0;
  // char_traits::length is constexpr and the library's strlen at run time.
  const char* end = text + std::char_traits<char>::length(text);
  const u32 len = static_cast<u32>(end - text);
  return caseInsensitive ? StringToKeyRangeNoCase(text, end, len) : StringToKeyRange(text, end, len);
}

// Key of a wide text whose characters all lie in 0..255; a character above
// 255 is an assertion failure and gives 0.
u32 WideStringToKey(const char16_t* text, bool caseInsensitive = false);

static_assert(StringToKey("") == 0);
static_assert(StringToKey("CClass") == 0x0275A643);
static_assert(StringToKey("CHash") == 0x0017E658);
static_assert(StringToKey("CVector") == 0x36034282);
