#pragma once
// Helpers shared by the sources of the math library.
#include "SvTypes.h"

namespace MathInternal {

// Floor of the square root of a 64-bit value, digit by digit (exact).
inline u64 ISqrt64(u64 v) {
  u64 root = 0;
  u64 bit = u64(1) << 62;
  while (bit > v) bit >>= 2;
  while (bit != 0) {
    if (v >= root + bit) {
      v -= root + bit;
      root = (root >> 1) + bit;
    } else {
      root >>= 1;
    }
    bit >>= 2;
  }
  return root;
}

// a + b and a - b wrapped to 32 bits (the sum of two fixed-point values that
// leaves the i32 range wraps instead of being undefined).
inline i32 WrapAdd(i64 a, i64 b) { return static_cast<i32>(a + b); }
inline i32 WrapSub(i64 a, i64 b) { return static_cast<i32>(a - b); }

}  // namespace MathInternal
