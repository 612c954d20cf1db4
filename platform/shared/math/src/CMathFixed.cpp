#include "CMathFixed.h"

#include "CMath.h"
#include "Debug.h"
#include "MathInternal.h"

namespace {

// 90/1023 degrees in 16.16: the angle step of the sine table.
constexpr Fixed kSinTableStep = 0x1685;

// Sine of an angle given in 64 bits, so that callers may add to an i32 angle
// (Cos) and take the magnitude of INT32_MIN without overflow.
Fixed SinWide(i64 angle) {
  const bool negative = angle < 0;
  i64 a = negative ? -angle : angle;
  if (a >= CMathFixed_Angle360) a %= CMathFixed_Angle360;
  bool negate = false;
  if (a > CMathFixed_Angle180) {
    a = CMathFixed_Angle360 - a;
    negate = true;
  }
  if (a > CMathFixed_Angle90) a = CMathFixed_Angle180 - a;
  const i32 index = CMathFixed::Div(static_cast<Fixed>(a), kSinTableStep) >> 16;
  Fixed r = index >= static_cast<i32>(CMathFixed_TableSize) ? CMathFixed_One : CMathFixed_SinTable[index];
  if (negate) r = -r;
  if (negative) r = -r;
  return r;
}

}  // namespace

Fixed CMathFixed::Sqrt(Fixed x) { return static_cast<Fixed>(CMath::Sqrt(x) << 8); }

Fixed CMathFixed::ClampToUnit(Fixed val) {
  ASSERT_TEXT(Abs(val) < ClampToUnitError, "Abs( val ) < ClampToUnitError");
  if (val > CMathFixed_One) return CMathFixed_One;
  if (val < -CMathFixed_One) return -CMathFixed_One;
  return val;
}

Fixed CMathFixed::ASin(Fixed x) {
  const Fixed v = ClampToUnit(x);
  const Fixed a = Abs(v);
  const u32 index = static_cast<u32>(a) >> 6;
  const Fixed r = (a < 65532 && index < CMathFixed_TableSize) ? CMathFixed_ASinTable[index] : CMathFixed_Angle90;
  return v < 0 ? -r : r;
}

Fixed CMathFixed::ACos(Fixed x) { return CMathFixed_Angle90 - ASin(x); }

namespace {
// The angle of (x, y) from an exact length: the vector is first scaled so that
// its larger component lies in [2^28, 2^29) (the angle does not change), so
// short vectors keep their direction and long ones cannot overflow.
Fixed ExactCosineArg(Fixed y, Fixed x) {
  i64 vx = x;
  i64 vy = y;
  i64 m = vx < 0 ? -vx : vx;
  const i64 my = vy < 0 ? -vy : vy;
  if (my > m) m = my;
  while (m < (i64(1) << 28)) {
    vx *= 2;
    vy *= 2;
    m *= 2;
  }
  while (m >= (i64(1) << 29)) {
    vx /= 2;
    vy /= 2;
    m /= 2;
  }
  const u64 len = MathInternal::ISqrt64(static_cast<u64>(vx * vx + vy * vy));
  // len >= |vx|, so the cosine lies in [-1.0, 1.0].
  return CMathFixed::Div(static_cast<Fixed>(vx), static_cast<Fixed>(len));
}
}  // namespace

Fixed CMathFixed::ATan2(Fixed y, Fixed x) {
  if (x == 0 && y == 0) return 0;

  // len = Sqrt(Mul(x, x) + Mul(y, y)), as the angle is defined. That length
  // has 8 fractional bits: below a length of 1.0 it loses more and more of
  // the direction (and is 0 below about 1/256, a division by zero), and
  // beyond about 181.0 the sum of squares overflows 32 bits. Those vectors
  // take the exact length instead; the rest get the defined result.
  const i64 sum = ((static_cast<i64>(x) * x) >> 16) + ((static_cast<i64>(y) * y) >> 16);
  Fixed cosine = 0;
  bool exact = true;
  if (sum >= CMathFixed_One && sum <= INT32_MAX) {
    const Fixed len = Sqrt(static_cast<Fixed>(sum));
    cosine = Div(x, len);
    exact = Abs(cosine) >= ClampToUnitError;
  }
  if (exact) cosine = ExactCosineArg(y, x);
  Fixed a = ACos(cosine);
  if (y < 0 && a != 0) a = CMathFixed_Angle360 - a;
  return a > CMathFixed_Angle180 ? a - CMathFixed_Angle360 : a;
}

Fixed CMathFixed::ATan(Fixed y) { return ATan2(y, CMathFixed_One); }

Fixed CMathFixed::Sin(Fixed angle) { return SinWide(angle); }

Fixed CMathFixed::Cos(Fixed angle) { return SinWide(static_cast<i64>(angle) + CMathFixed_Angle90); }

Fixed CMathFixed::Lerp(Fixed a, Fixed b, Fixed t) {
  __extension__ typedef __int128 i128;
  const i64 d = static_cast<i64>(b) - a;
  const i128 step = (static_cast<i128>(d) * t) >> 16;
  return static_cast<Fixed>(static_cast<i64>(a + step));
}
