/*
 * Looks up keys in arrays of caller-strided records that each begin with a u32 time. FindKeys
 * returns the keys around a time, and GetKeyFraction turns the position between them into a 16.16
 * fraction.
 */
#include "MovieKeys.h"

#include <cstring>

u32 GetKeyTime(const void* key) {
  u32 t = 0;
  std::memcpy(&t, key, sizeof(t));
  return t;
}

// Times {0,100,200} at 150 give keys 100 and 200. Past the end, both are the last key; before the
// first key, only next is set.
void FindKeys(u32 time, const void* keys, u32 stride, u32 count, const void** outPrev, const void** outNext) {
  const void* prev = nullptr;
  const void* next = nullptr;
  if (keys != nullptr && count > 0 && stride >= sizeof(u32)) {
    const u8* base = static_cast<const u8*>(keys);
    u32 i = 0;
    while (i < count && GetKeyTime(base + static_cast<size_t>(i) * stride) < time) ++i;
    if (i == count) {
      prev = next = base + static_cast<size_t>(count - 1) * stride;
    } else if (i > 0) {
      prev = base + static_cast<size_t>(i - 1) * stride;
      next = base + static_cast<size_t>(i) * stride;
    } else {
      next = base;
      if (GetKeyTime(base) == time) prev = base;
    }
  }
  if (outPrev != nullptr) *outPrev = prev;
  if (outNext != nullptr) *outNext = next;
}

// Keys at 100 and 200 at time 125 give 0x4000; the result is clamped to the range 0 to 0x10000.
i32 GetKeyFraction(u32 time, const void* prev, const void* next) {
  if (prev == nullptr || next == nullptr) return 0;
  const i64 p = GetKeyTime(prev);
  const i64 d = static_cast<i64>(GetKeyTime(next)) - p;
  if (d <= 0) return 0;
  const i64 e = static_cast<i64>(time) - p;
  if (e <= 0) return 0;
  if (e >= d) return 0x10000;
  return static_cast<i32>((e << 16) / d);
}
