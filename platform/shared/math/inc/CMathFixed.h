#pragma once
// Signed 16.16 fixed point: a Fixed is an i32 whose value is the integer
// divided by 65536 (1.0 = 0x10000). Angles are degrees in 16.16
// (90.0 = 0x5A0000, 180.0 = 0xB40000, 360.0 = 0x1680000).
#include <cstdint>

#include "SvTypes.h"

typedef i32 Fixed;

constexpr Fixed CMathFixed_One = 0x10000;
constexpr Fixed CMathFixed_Angle90 = 0x5A0000;
constexpr Fixed CMathFixed_Angle180 = 0xB40000;
constexpr Fixed CMathFixed_Angle360 = 0x1680000;

// The lookup tables behind the square root, the arcsine and the sine
// (FixedTables.cpp, made by tools/fixed_tables).
//  CMath_SqrtSeedTable[i]   = floor(16 * sqrt(i))
//  CMathFixed_ASinTable[i]  = arcsin(i / 1023) in 16.16 degrees, computed in
//                             single precision (the argument is stepped by
//                             adding 1/1023 as a float), truncated
//  CMathFixed_SinTable[i]   = floor(65536 * sin(i * 90 / 1023 degrees))
constexpr u32 CMathFixed_TableSize = 1023;
extern const u8 CMath_SqrtSeedTable[256];
extern const Fixed CMathFixed_ASinTable[CMathFixed_TableSize];
extern const Fixed CMathFixed_SinTable[CMathFixed_TableSize];

class CMathFixed {
 public:
  // Largest magnitude that ClampToUnit takes without complaint (just above 1.0).
  static constexpr Fixed ClampToUnitError = 0x1028F;

  // (a * b) >> 16 with a 64-bit product and an arithmetic shift (the floor of
  // the exact product); the low 32 bits are kept.
  static Fixed Mul(Fixed a, Fixed b) {
    return static_cast<Fixed>((static_cast<i64>(a) * b) >> 16);
  }

  // (a << 16) / b with a 64-bit dividend, truncated towards zero. Quotients
  // outside the i32 range saturate; dividing by 0 gives INT32_MAX for a >= 0
  // and INT32_MIN for a < 0.
  static Fixed Div(Fixed a, Fixed b) {
    const i64 n = static_cast<i64>(a) * 65536;
    if (b == 0) return a >= 0 ? INT32_MAX : INT32_MIN;
    const i64 q = n / b;
    if (q > INT32_MAX) return INT32_MAX;
    if (q < INT32_MIN) return INT32_MIN;
    return static_cast<Fixed>(q);
  }

  // Square root of a 16.16 value with 8 fractional bits (0 for x < 0).
  static Fixed Sqrt(Fixed x);

  // The larger of x and -x; INT32_MIN, whose negation does not fit, gives
  // INT32_MAX.
  static Fixed Abs(Fixed x) {
    if (x == INT32_MIN) return INT32_MAX;
    return x < 0 ? -x : x;
  }

  // Asserts Abs(x) < ClampToUnitError, then clamps x to [-1.0, 1.0].
  static Fixed ClampToUnit(Fixed x);

  // Arcsine and arccosine of a 16.16 value, in 16.16 degrees.
  static Fixed ASin(Fixed x);
  static Fixed ACos(Fixed x);

  // Angle of the vector (x, y) in 16.16 degrees, in (-180.0, 180.0];
  // (0, 0) gives 0.
  static Fixed ATan2(Fixed y, Fixed x);
  static Fixed ATan(Fixed y);

  // Sine and cosine of an angle in 16.16 degrees; Cos(a) = Sin(a + 90.0).
  static Fixed Sin(Fixed angle);
  static Fixed Cos(Fixed angle);

  // a + Mul(b - a, t), computed without intermediate overflow.
  static Fixed Lerp(Fixed a, Fixed b, Fixed t);
};
