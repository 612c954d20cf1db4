#pragma once
// Keyframe search for the movie elements. A key array is contiguous, every
// key starts with its u32 time (ms) and the keys of one element ascend in
// time. Element placement (ScaleWidth, ResolveX, ...) lives on movieElement
// (MovieElements.h) because it needs the element's movie and parent.
#include "SvTypes.h"

// The keys around time in the array of count keys of stride bytes:
// - the first key whose time is >= time is next, the key before it prev;
// - past the last key both are the last key (its state holds);
// - before the first key next is key 0 and prev is null (the element is
//   inactive), unless key 0's time equals time, when prev is key 0 too.
// An empty array (or a null one, or a stride too small to hold the time)
// gives null for both.
void FindKeys(u32 time, const void* keys, u32 stride, u32 count, const void** outPrev, const void** outNext);

// The u32 time at the start of a key record.
u32 GetKeyTime(const void* key);

// 16.16 position of time between the two keys: 0 when either is null or
// their times are equal, else ((time - prev time) << 16) / (next time - prev
// time) with a 64-bit dividend, held within [0, 65536].
i32 GetKeyFraction(u32 time, const void* prev, const void* next);

// Typed helpers over an array of key structs (each starting with u32 time).
template <typename Key>
inline void FindKeysT(u32 time, const Key* keys, u32 count, const Key** prev, const Key** next) {
  const void* p = nullptr;
  const void* n = nullptr;
  FindKeys(time, keys, sizeof(Key), count, &p, &n);
  *prev = static_cast<const Key*>(p);
  *next = static_cast<const Key*>(n);
}
