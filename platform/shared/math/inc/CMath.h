#pragma once
// Integer helpers of the math library.
#include "SvTypes.h"

class CMath {
 public:
  // Floor of the square root; 0 for a negative x. Seeded from
  // CMath_SqrtSeedTable and refined with up to two Newton steps.
  static u32 Sqrt(i32 x);

  // Absolute value; INT32_MIN, whose negation does not fit, gives INT32_MAX.
  static i32 Abs(i32 x) {
    if (x == INT32_MIN) return INT32_MAX;
    return x < 0 ? -x : x;
  }
};
