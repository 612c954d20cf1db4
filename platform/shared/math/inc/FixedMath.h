#pragma once
// Extra-precision fixed-point products used by the polygon rasteriser. Every
// product is taken in 64 bits (sums of products in 128 bits), shifted right
// arithmetically, and the low 32 bits are kept.
#include <type_traits>

#include "SvTypes.h"

namespace FixedMathDetail {
__extension__ typedef __int128 i128;

// Shift counts outside 0..63 are brought into that range (a count of 64 or
// more leaves only the sign), so no shift is ever undefined.
inline i32 ClampShift(i32 shift) {
  if (shift < 0) return 0;
  if (shift > 63) return 63;
  return shift;
}
}  // namespace FixedMathDetail

// (a * b) >> shift.
inline i32 FixedMulShift(i32 a, i32 b, i32 shift) {
  return static_cast<i32>((static_cast<i64>(a) * b) >> FixedMathDetail::ClampShift(shift));
}

inline i32 FixedMul16(i32 a, i32 b) { return FixedMulShift(a, b, 16); }
inline i32 FixedMul24(i32 a, i32 b) { return FixedMulShift(a, b, 24); }
inline i32 FixedMul30(i32 a, i32 b) { return FixedMulShift(a, b, 30); }

// (a * b + c * d + e * f) >> shift; the sum is exact (it can exceed 64 bits).
inline i32 FixedDot3Shift(i32 a, i32 b, i32 c, i32 d, i32 e, i32 f, i32 shift) {
  using FixedMathDetail::i128;
  const i128 sum = static_cast<i128>(static_cast<i64>(a) * b) + static_cast<i64>(c) * d +
                   static_cast<i64>(e) * f;
  return static_cast<i32>(static_cast<i64>(sum >> FixedMathDetail::ClampShift(shift)));
}

// For n rows of 16.16 values spaced stride words apart, starting at rows:
// row[outIndex] = (row[0] * c0 + row[1] * c1 + row[2] * c2) >> 16. The last
// word is not used. A NULL rows pointer or n <= 0 does nothing.
void FixedTransformRows(i32* rows, i32 n, i32 stride, i32 outIndex, i32 c0, i32 c1, i32 c2,
                        i32 unused = 0);

// Calls fn(a, b, c) and returns its result widened to 64 bits (the span
// functions of the rasteriser are called through this). A NULL fn returns 0.
template <typename R, typename A, typename B, typename C>
inline i64 CallFixedFunction3(R (*fn)(A, B, C), std::type_identity_t<A> a,
                              std::type_identity_t<B> b, std::type_identity_t<C> c) {
  if (!fn) return 0;
  if constexpr (std::is_void_v<R>) {
    fn(a, b, c);
    return 0;
  } else {
    return static_cast<i64>(fn(a, b, c));
  }
}
