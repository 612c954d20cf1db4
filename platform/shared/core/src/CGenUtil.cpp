/*
 * Standalone helpers with no shared state: a hex-digit parser, a binary search over a sorted int
 * array, the one-dimensional span clip that RectClip applies once per axis, and a zlib inflate
 * into a buffer of known size. Each one checks its own pointers before touching memory.
 */
#include "CGenUtil.h"

#include <zlib.h>

#include "Debug.h"

// Reads hex digits from the first character and stops at the first non-hex one, which may be the
// terminator. It skips no spaces and no prefix: "1aZ" gives 0x1A = 26. With more than eight
// digits, only the low 32 bits remain.
u32 CGenUtil::ParseHex(const char* text) {
  if (text == nullptr) return 0;
  u32 value = 0;
  for (const char* p = text;; ++p) {
    u32 digit;
    if (*p >= '0' && *p <= '9') {
      digit = static_cast<u32>(*p - '0');
    } else if (*p >= 'a' && *p <= 'f') {
      digit = static_cast<u32>(*p - 'a' + 10);
    } else if (*p >= 'A' && *p <= 'F') {
      digit = static_cast<u32>(*p - 'A' + 10);
    } else {
      break;
    }
    value = value * 16 + digit;
  }
  return value;
}

i32 CGenUtil::BinarySearch(const i32* sorted, u32 count, i32 value) {
  if (sorted == nullptr) return -1;
  // Signed 64-bit bounds: hi may drop to -1, and lo + hi cannot overflow.
  i64 lo = 0;
  // count 0 makes hi -1, so the loop never runs and the result is -1. For {1,3,5,7} searching 5:
  // mid 1 holds 3, so lo becomes 2; mid 2 holds 5, so the result is 2.
  i64 hi = static_cast<i64>(count) - 1;
  while (lo <= hi) {
    const i64 mid = (lo + hi) >> 1;
    const i32 v = sorted[mid];
    if (v == value) return static_cast<i32>(mid);
    if (v < value) {
      lo = mid + 1;
    } else {
      hi = mid - 1;
    }
  }
  return -1;
}

void CGenUtil::SpanClip(i16 pos, i16 len, i16* spanPos, i16* spanLen) {
  ASSERT(spanPos != nullptr && spanLen != nullptr);
  if (spanPos == nullptr || spanLen == nullptr) return;
  const int clipStart = pos;
  const int clipEnd = pos + len;
  int start = *spanPos;
  int end = start + *spanLen;
  // A span that only touches the clip range gets length 0 and keeps its position. Clip 10..30 with
  // span 5..15 gives start 10 and end 15, so pos 10 and len 5.
  if (clipEnd <= start || clipStart >= end) {
    *spanLen = 0;
    return;
  }
  if (end > clipEnd) end = clipEnd;
  if (start < clipStart) start = clipStart;
  // start lies between the two starts and end - start never exceeds either
  // length, so both fit in 16 bits.
  *spanPos = static_cast<i16>(start);
  *spanLen = static_cast<i16>(end > start ? end - start : 0);
}

bool CGenUtil::Uncompress(const u8* src, u32 srcLen, u8* pOut, u32 outLen) {
  ASSERT_TEXT(pOut != nullptr, "pOut != NULL");
  if (pOut == nullptr) return false;
  // An absent or empty source counts as success, and pOut is left unwritten.
  if (src == nullptr || srcLen == 0) return true;
  uLongf produced = outLen;
  const int result = uncompress(pOut, &produced, src, srcLen);
  // produced goes in as the buffer size and comes back as the inflated length. Success needs an
  // exact fill, so short data fails as well as bad data.
  return result == Z_OK && produced == outLen;
}
