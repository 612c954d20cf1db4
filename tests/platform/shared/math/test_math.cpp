// Fixed-point math library: 16.16 arithmetic, integer square root, table
// lookups, vectors, 2x2 matrices and the rasteriser's wide products.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "CMath.h"
#include "CMathFixed.h"
#include "CMatrix2d.h"
#include "CVector2d.h"
#include "Debug.h"
#include "FixedMath.h"

namespace {

// kOne is the 16.16 unit; the tables below rely on it, since Div(kOne, 2 * kOne) must give 0x8000
// and Sin(Deg(90)) must equal it exactly.
constexpr Fixed kOne = CMathFixed_One;
constexpr double kPi = 3.14159265358979323846;

Fixed FromDouble(double v) { return static_cast<Fixed>(std::llround(v * 65536.0)); }
double ToDouble(Fixed v) { return v / 65536.0; }
// Angles are 16.16 degrees, so Deg(30) is 30 * 65536 = 1966080; Deg is FromDouble under a name
// that marks the argument as degrees.
Fixed Deg(double d) { return FromDouble(d); }

// Exact floor square root of a 64-bit value, for reference.
u64 RefSqrt(u64 v) {
  // A double holds only 53 bits, so the estimate can be off by one for large inputs; the two loops
  // move r down, then up, until r * r <= v < (r + 1) * (r + 1).
  u64 r = static_cast<u64>(std::sqrt(static_cast<double>(v)));
  while (r * r > v) --r;
  while ((r + 1) * (r + 1) <= v) ++r;
  return r;
}

// How far an arcsine (or arccosine) from the 1023-step table may be from the
// exact value for the argument c, in degrees: the span of the exact function
// over two table steps either side, plus the drift of the table itself.
double TableTolerance(double c) {
  // The argument is widened by two table steps on each side, clamped to [0, 1] so std::asin stays
  // defined. For c = 0.5 the span is about 0.0039 * 1.155 rad, or 0.26 degrees, plus 0.01, which
  // gives 0.27. For c = 1.0 it is about sqrt(2 * 0.002) rad, or 3.6 degrees.
  const double a = std::fabs(c);
  const double hi = std::asin(std::fmin(1.0, a + 2.0 / 1024.0));
  const double lo = std::asin(std::fmax(0.0, a - 2.0 / 1024.0));
  return (hi - lo) * 180.0 / kPi + 0.01;
}

class MathTest : public ::testing::Test {
 protected:
  // The assert counter is shared state, so each test starts from zero and its AssertGetCount
  // checks see only its own asserts.
  void SetUp() override { AssertReset(); }
};

// ---------------------------------------------------------------------------
// Mul, Div, Lerp, Abs

TEST_F(MathTest, MulDivLerpAbsEdgeTable) {
  // Each result is computed while the array is initialised, so every call runs before any check,
  // and `what` labels the failure.
  struct Case {
    const char* what;
    Fixed got;
    Fixed want;
  };
  // In this table Mul floors, because it shifts the product right arithmetically, Div truncates
  // toward zero, and out-of-range quotients and division by zero saturate. For example Mul(MIN,
  // MIN) is 2^62 >> 16 = 2^46, whose low 32 bits are 0. Lerp(MAX, MIN, 0.5) is MAX + floor(-(2^32
  // - 1) / 2) = -1, a difference that needs more than 32 bits.
  const Case cases[] = {
      {"Mul(-1, 1) floors", CMathFixed::Mul(-1, 1), -1},
      {"Mul(1.5, 2.0)", CMathFixed::Mul(0x18000, 0x20000), 0x30000},
      {"Mul(1.0, 1.0)", CMathFixed::Mul(kOne, kOne), kOne},
      {"Mul(-1.5, 1.0)", CMathFixed::Mul(-0x18000, kOne), -0x18000},
      {"Mul(-3, 0.5) floors to -2", CMathFixed::Mul(-3, 0x8000), -2},
      {"Mul(3, 0.5) floors to 1", CMathFixed::Mul(3, 0x8000), 1},
      {"Mul(MIN, MIN) keeps the low 32 bits of 2^46", CMathFixed::Mul(INT32_MIN, INT32_MIN), 0},
      {"Div(1.0, 2.0)", CMathFixed::Div(kOne, 2 * kOne), 0x8000},
      {"Div(100.0, 0.5)", CMathFixed::Div(100 * kOne, 0x8000), 200 * kOne},
      {"Div(-1.0, 3.0) truncates toward zero", CMathFixed::Div(-kOne, 3 * kOne), -21845},
      {"Div(1.0, -1.0)", CMathFixed::Div(kOne, -kOne), -kOne},
      {"Div(1, 0) saturates high", CMathFixed::Div(1, 0), INT32_MAX},
      {"Div(0, 0) saturates high", CMathFixed::Div(0, 0), INT32_MAX},
      {"Div(-1, 0) saturates low", CMathFixed::Div(-1, 0), INT32_MIN},
      {"Div(MAX, 1) saturates", CMathFixed::Div(INT32_MAX, 1), INT32_MAX},
      {"Div(MIN, -1) saturates", CMathFixed::Div(INT32_MIN, -1), INT32_MAX},
      {"Div(MIN, 1) saturates", CMathFixed::Div(INT32_MIN, 1), INT32_MIN},
      {"Div(MIN, MIN)", CMathFixed::Div(INT32_MIN, INT32_MIN), kOne},
      {"Lerp half way", CMathFixed::Lerp(0, kOne, 0x8000), 0x8000},
      {"Lerp 10..20 at 0.25", CMathFixed::Lerp(10 * kOne, 20 * kOne, 0x4000), 0xC8000},
      {"Lerp at 0 gives a", CMathFixed::Lerp(-7 * kOne, 9 * kOne, 0), -7 * kOne},
      {"Lerp at 1.0 gives b", CMathFixed::Lerp(-7 * kOne, 9 * kOne, kOne), 9 * kOne},
      {"Lerp floors the step", CMathFixed::Lerp(0, -3, 0x8000), -2},
      {"Lerp across the whole i32 range", CMathFixed::Lerp(INT32_MIN, INT32_MAX, kOne), INT32_MAX},
      {"Lerp MAX..MIN half way", CMathFixed::Lerp(INT32_MAX, INT32_MIN, 0x8000), -1},
      {"Abs(-2.5)", CMathFixed::Abs(-0x28000), 0x28000},
      {"Abs(MIN) saturates", CMathFixed::Abs(INT32_MIN), INT32_MAX},
      {"CMath::Abs(MIN) saturates", CMath::Abs(INT32_MIN), INT32_MAX},
      {"CMath::Abs(-5)", CMath::Abs(-5), 5},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
  // None of these edge cases, division by zero included, may raise an assert.
  EXPECT_EQ(AssertGetCount(), 0u);
}

// ---------------------------------------------------------------------------
// Square roots

TEST_F(MathTest, IntegerSqrtExhaustiveBelow2Pow24) {
  // Because x only grows by one each step, ref is kept as floor(sqrt(x)) by moving it up by one at
  // each perfect square. Checking all 2^24 + 1 inputs therefore costs no square root per value.
  u32 ref = 0;
  u32 mismatches = 0;
  for (i32 x = 0; x <= (1 << 24); ++x) {
    while (static_cast<u64>(ref + 1) * (ref + 1) <= static_cast<u64>(x)) ++ref;
    const u32 got = CMath::Sqrt(x);
    if (got != ref) {
      // Every mismatch is counted, but only the first ten are reported, so a systematic error does
      // not flood the output.
      if (++mismatches <= 10) ADD_FAILURE() << "CMath::Sqrt(" << x << ") = " << got << ", want " << ref;
    }
  }
  EXPECT_EQ(mismatches, 0u);
}

TEST_F(MathTest, IntegerSqrtAboveTwoPow24) {
  u32 mismatches = 0;
  auto check = [&](i64 x) {
    // Values below 2^24 are already covered by the exhaustive test, and values above INT32_MAX
    // cannot be passed as i32. The lambda therefore skips 4096^2 - 1, as well as all three values
    // at k = 46341, whose square exceeds INT32_MAX.
    if (x < (1 << 24) || x > INT32_MAX) return;
    const u32 got = CMath::Sqrt(static_cast<i32>(x));
    const u64 want = RefSqrt(static_cast<u64>(x));
    if (got != want && ++mismatches <= 10)
      ADD_FAILURE() << "CMath::Sqrt(" << x << ") = " << got << ", want " << want;
  };
  // Around every perfect square (where a root that is one too large shows)
  // and a strided sweep of the rest.
  for (i64 k = 4096; k <= 46341; ++k) {
    check(k * k - 1);
    check(k * k);
    check(k * k + 1);
  }
  // This stride visits about 2.1 million values between 2^24 and INT32_MAX; the last step lands
  // below INT32_MAX, so the top value is checked separately.
  for (i64 x = 1 << 24; x <= INT32_MAX; x += 997) check(x);
  check(INT32_MAX);
  EXPECT_EQ(mismatches, 0u);

  struct Case {
    i32 x;
    u32 want;
  };
  // Negative inputs, INT32_MIN included, give 0. 0x7FFFFFFF gives 46340 because 46341^2 =
  // 2147488281 is too large.
  const Case cases[] = {{255, 15}, {256, 16}, {65535, 255}, {0x7FFFFFFF, 46340}, {-5, 0}, {INT32_MIN, 0}, {0, 0}, {1, 1}};
  for (const Case& c : cases) EXPECT_EQ(CMath::Sqrt(c.x), c.want) << "x = " << c.x;
}

TEST_F(MathTest, FixedSqrt) {
  EXPECT_EQ(CMathFixed::Sqrt(4 * kOne), 2 * kOne);
  EXPECT_EQ(CMathFixed::Sqrt(2 * kOne), 0x16A00);  // 1.4140625: 8 fractional bits
  EXPECT_EQ(CMathFixed::Sqrt(kOne / 4), kOne / 2);
  EXPECT_EQ(CMathFixed::Sqrt(-kOne), 0);
  // A 16.16 root is sqrt(raw / 65536) * 65536 = sqrt(raw) * 256, so with 8 fractional bits the
  // result is the integer root of the raw value shifted left by 8.
  EXPECT_EQ(CMathFixed::Sqrt(INT32_MAX), 46340 << 8);
}

// ---------------------------------------------------------------------------
// Lookup tables

TEST_F(MathTest, TablesMatchTheirDefinition) {
  // Square-root seeds: floor(16 * sqrt(i)), in integers.
  for (u32 i = 0; i < 256; ++i) {
    // r stops at the largest value whose square is at most 256 * i, which is floor(16 * sqrt(i));
    // i = 255 gives floor(sqrt(65280)) = 255, which still fits a u8.
    u32 r = 0;
    while ((r + 1) * (r + 1) <= 256 * i) ++r;
    ASSERT_EQ(CMath_SqrtSeedTable[i], r) << "sqrt seed " << i;
  }

  // Arcsine, single precision: the argument steps by adding 1/1023 as a
  // float; the arcsine (rounded to float) is turned into 16.16 degrees with
  // float products and truncated.
  const float step = 1.0f / 1023.0f;
  // The loop rebuilds the table with the same float steps, so every entry must match bit for bit.
  // x collects rounding error as it is stepped, and the cast to Fixed truncates toward zero.
  const float degreesPerRadian = static_cast<float>(180.0 / kPi);
  float x = 0.0f;
  for (u32 i = 0; i < CMathFixed_TableSize; ++i) {
    const float radians = static_cast<float>(std::asin(static_cast<double>(x)));
    const float degrees = radians * degreesPerRadian;
    const float fixed = degrees * 65536.0f;
    ASSERT_EQ(CMathFixed_ASinTable[i], static_cast<Fixed>(fixed)) << "asin " << i;
    // The float stepping drifts by no more than about 80 units at the end.
    const double exact = std::asin(i / 1023.0) * 180.0 / kPi * 65536.0;
    // 80 raw units is about 0.0012 degrees.
    EXPECT_LE(std::fabs(CMathFixed_ASinTable[i] - exact), 80.0) << "asin " << i;
    x += step;
  }

  // Sine: floor(65536 * sin(i * 90 / 1023 degrees)); entry 341 is 30 degrees,
  // exactly one half.
  for (u32 i = 0; i < CMathFixed_TableSize; ++i) {
    const double v = 65536.0 * std::sin(i * (kPi / 2.0) / 1023.0);
    // 341 * 90 / 1023 is exactly 30 degrees, so this entry is pinned to 32768 rather than taken
    // from the floor of a double computed at exactly one half.
    const Fixed want = i == 341 ? 32768 : static_cast<Fixed>(std::floor(v));
    ASSERT_EQ(CMathFixed_SinTable[i], want) << "sin " << i;
  }

  // Known values at both ends of each table.
  const u8 seedHead[] = {0, 16, 22, 27, 32};
  EXPECT_EQ(0, std::memcmp(CMath_SqrtSeedTable, seedHead, sizeof seedHead));
  EXPECT_EQ(CMath_SqrtSeedTable[255], 255);
  const Fixed asinHead[] = {0, 3670, 7341, 11011};
  const Fixed sinHead[] = {0, 100, 201, 301};
  for (u32 i = 0; i < 4; ++i) {
    EXPECT_EQ(CMathFixed_ASinTable[i], asinHead[i]);
    EXPECT_EQ(CMathFixed_SinTable[i], sinHead[i]);
  }
  // Entry 1022 is about 87.47 degrees, one step short of 90, which shows how coarse the last step
  // of the table is. The sine's entry 1022 is 65535, one unit below kOne.
  EXPECT_EQ(CMathFixed_ASinTable[1022], 5732123);
  EXPECT_EQ(CMathFixed_SinTable[1022], 65535);
}

// ---------------------------------------------------------------------------
// Arcsine and arccosine

TEST_F(MathTest, ASinACosAndClamp) {
  // For each case, run clears the counter, checks the value within tol (0.0 means exact), and
  // requires exactly one assert with the given expression text when asserts is set, or none
  // otherwise.
  auto run = [](const char* what, Fixed (*fn)(Fixed), Fixed x, double want, double tol, bool asserts) {
    AssertReset();
    const Fixed got = fn(x);
    EXPECT_NEAR(ToDouble(got), want, tol) << what;
    EXPECT_EQ(AssertGetCount(), asserts ? 1u : 0u) << what;
    if (asserts) {
      EXPECT_STREQ(AssertGetLastExpression(), "Abs( val ) < ClampToUnitError") << what;
    }
  };
  run("ASin(1.0)", CMathFixed::ASin, kOne, 90.0, 0.0, false);
  run("ASin(-1.0)", CMathFixed::ASin, -kOne, -90.0, 0.0, false);
  run("ASin(0)", CMathFixed::ASin, 0, 0.0, 0.0, false);
  run("ASin(-0.5)", CMathFixed::ASin, -kOne / 2, -30.0, 0.05, false);
  run("ASin(0.5)", CMathFixed::ASin, kOne / 2, 30.0, 0.05, false);
  // The two cases together place ClampToUnitError between 1.005 and 1.02. Inputs above 1.0 but
  // below that bound clamp without asserting.
  run("ASin(1.005) clamps quietly", CMathFixed::ASin, FromDouble(1.005), 90.0, 0.0, false);
  run("ASin(1.02) asserts and clamps", CMathFixed::ASin, FromDouble(1.02), 90.0, 0.0, true);
  run("ASin(-1.02) asserts and clamps", CMathFixed::ASin, FromDouble(-1.02), -90.0, 0.0, true);
  run("ASin(MIN) asserts and clamps", CMathFixed::ASin, INT32_MIN, -90.0, 0.0, true);
  // 65531 is five raw units below 1.0, and it must still give exactly 90 degrees, the same as 1.0.
  run("ASin just below the end of the table", CMathFixed::ASin, 65531, 90.0, 0.0, false);
  run("ACos(1.0)", CMathFixed::ACos, kOne, 0.0, 0.0, false);
  run("ACos(0)", CMathFixed::ACos, 0, 90.0, 0.0, false);
  run("ACos(-1.0)", CMathFixed::ACos, -kOne, 180.0, 0.0, false);
  run("ACos(0.5)", CMathFixed::ACos, kOne / 2, 60.0, 0.05, false);

  AssertReset();
  // ClampToUnitError - 1 clamps quietly to kOne, and ClampToUnitError itself asserts once; values
  // inside [-1, 1] pass through unchanged.
  EXPECT_EQ(CMathFixed::ClampToUnit(CMathFixed::ClampToUnitError - 1), kOne);
  EXPECT_EQ(CMathFixed::ClampToUnit(-0x8000), -0x8000);
  EXPECT_EQ(AssertGetCount(), 0u);
  EXPECT_EQ(CMathFixed::ClampToUnit(CMathFixed::ClampToUnitError), kOne);
  EXPECT_EQ(AssertGetCount(), 1u);
}

TEST_F(MathTest, ASinFollowsArcsineAcrossTheRange) {
  // The table has 1023 steps; near +-1 a step spans about 2.5 degrees.
  EXPECT_GT(TableTolerance(1.0), 2.5);
  EXPECT_LT(TableTolerance(0.5), 0.3);
  // About 1352 samples from -1.0 to 1.0. The allowed error grows from about 0.27 degrees near 0.5
  // to about 3.6 degrees at the ends, where the arcsine is steepest.
  for (Fixed x = -kOne; x <= kOne; x += 97) {
    const double want = std::asin(ToDouble(x)) * 180.0 / kPi;
    ASSERT_NEAR(ToDouble(CMathFixed::ASin(x)), want, TableTolerance(ToDouble(x))) << "x = " << x;
  }
  EXPECT_EQ(AssertGetCount(), 0u);
}

// ---------------------------------------------------------------------------
// Arctangent

TEST_F(MathTest, ATan2Table) {
  struct Case {
    Fixed y, x;
    double want;
    double tol;
  };
  // Axis directions have a tolerance of 0, so they must come out exact. The result lies in (-180,
  // 180], which means the negative x axis is reported as 180.
  const Case cases[] = {
      {0, -kOne, 180.0, 0.0},
      {-kOne, 0, -90.0, 0.0},
      {kOne, 0, 90.0, 0.0},
      {0, kOne, 0.0, 0.0},
      {0, 0, 0.0, 0.0},
      {kOne, kOne, 45.0, 0.1},
      {-kOne, -kOne, -135.0, 0.1},
      {kOne, -kOne, 135.0, 0.1},
      // Vectors whose squared components vanish in 16.16.
      {1, 1, 45.0, 0.1},
      {-1, 1, -45.0, 0.1},
      {1, 0, 90.0, 0.0},
      {0, -1, 180.0, 0.0},
      {-3, -3, -135.0, 0.1},
      {50, 0x10, 72.255, 0.1},
      // Vectors whose squares overflow 32 bits.
      {INT32_MAX, INT32_MAX, 45.0, 0.1},
      {INT32_MIN, INT32_MIN, -135.0, 0.1},
      {INT32_MIN, 0, -90.0, 0.0},
      {0, INT32_MIN, 180.0, 0.0},
      {300 * kOne, 400 * kOne, 36.870, 0.1},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(ToDouble(CMathFixed::ATan2(c.y, c.x)), c.want, c.tol) << "ATan2(" << c.y << ", " << c.x << ")";
  }
  EXPECT_NEAR(ToDouble(CMathFixed::ATan(kOne)), 45.0, 0.1);
  EXPECT_NEAR(ToDouble(CMathFixed::ATan(-kOne)), -45.0, 0.1);
  EXPECT_EQ(AssertGetCount(), 0u);
}

TEST_F(MathTest, ATan2SweepAgreesWithAtan2) {
  // Radii from a few raw units to tens of thousands; the result is the angle
  // of the integer vector actually passed. The table is coarse within a few
  // degrees of the x axis.
  const double radii[] = {6.0 / 65536.0, 0.01, 1.0, 180.0, 1000.0, 30000.0};
  for (double r : radii) {
    for (double deg = -179.75; deg <= 180.0; deg += 0.5) {
      // The angles start at -179.75 and step by 0.5, so no sample lies exactly on an axis. With r
      // = 6 / 65536 the vector is only a few raw units long, which is why the wanted angle is
      // taken from the rounded x and y and not from deg.
      const Fixed x = FromDouble(r * std::cos(deg * kPi / 180.0));
      const Fixed y = FromDouble(r * std::sin(deg * kPi / 180.0));
      if (x == 0 && y == 0) continue;
      const double want = std::atan2(static_cast<double>(y), static_cast<double>(x)) * 180.0 / kPi;
      const double got = ToDouble(CMathFixed::ATan2(y, x));
      double diff = std::fabs(got - want);
      if (diff > 180.0) diff = 360.0 - diff;  // -180 and 180 are the same direction
      // ATan2 is held to the arccosine tolerance at cos(angle), since the vector tests show it
      // equals the mirrored ACos. The tolerance is therefore widest, about 3.6 degrees, near the x
      // axis, where |cos| approaches 1.
      const double tol = TableTolerance(std::cos(want * kPi / 180.0));
      ASSERT_LE(diff, tol) << "r = " << r << ", angle " << deg << ": got " << got << ", want " << want;
      // This range check, together with the wrap above, keeps any 180 result from appearing as
      // -180.
      ASSERT_GT(got, -180.0);
      ASSERT_LE(got, 180.0);
    }
  }
  EXPECT_EQ(AssertGetCount(), 0u);
}

// ---------------------------------------------------------------------------
// Sine and cosine

TEST_F(MathTest, SinCosTable) {
  struct Case {
    const char* what;
    Fixed got;
    Fixed want;
  };
  const Case cases[] = {
      {"Sin(90)", CMathFixed::Sin(Deg(90)), kOne},
      {"Sin(-30)", CMathFixed::Sin(Deg(-30)), -kOne / 2},
      {"Sin(30)", CMathFixed::Sin(Deg(30)), kOne / 2},
      {"Sin(450) = Sin(90)", CMathFixed::Sin(Deg(450)), CMathFixed::Sin(Deg(90))},
      {"Sin(0)", CMathFixed::Sin(0), 0},
      {"Sin(180)", CMathFixed::Sin(Deg(180)), 0},
      {"Sin(270)", CMathFixed::Sin(Deg(270)), -kOne},
      {"Sin(-90)", CMathFixed::Sin(Deg(-90)), -kOne},
      {"Sin(360)", CMathFixed::Sin(Deg(360)), 0},
      {"Sin(-400) = -Sin(40)", CMathFixed::Sin(Deg(-400)), -CMathFixed::Sin(Deg(40))},
      {"Cos(0)", CMathFixed::Cos(0), kOne},
      {"Cos(90)", CMathFixed::Cos(Deg(90)), 0},
      {"Cos(180)", CMathFixed::Cos(Deg(180)), -kOne},
      {"Cos(-90)", CMathFixed::Cos(Deg(-90)), 0},
      {"Cos(60)", CMathFixed::Cos(Deg(60)), kOne / 2},
      {"Cos(a) = Sin(a + 90)", CMathFixed::Cos(Deg(12.5)), CMathFixed::Sin(Deg(102.5))},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
}

TEST_F(MathTest, SinCosSweepIncludingExtremeAngles) {
  // One table step (0.088 degrees) moves the sine by at most 0.0016.
  auto check = [](Fixed angle) {
    // One table step is 90 / 1023 = 0.088 degrees, or 0.00154 rad; the sine's slope is at most 1,
    // so 0.0017 covers one step.
    const double radians = static_cast<double>(angle) / 65536.0 * kPi / 180.0;
    ASSERT_NEAR(ToDouble(CMathFixed::Sin(angle)), std::sin(radians), 0.0017) << "Sin(" << angle << ")";
    ASSERT_NEAR(ToDouble(CMathFixed::Cos(angle)), std::cos(radians), 0.0017) << "Cos(" << angle << ")";
  };
  // The loop variable is i64 so that a += step can pass the i32 limits without overflow. A stride
  // of 4099 raw units is about 0.0625 degrees.
  for (i64 a = -Deg(800); a <= Deg(800); a += 4099) check(static_cast<Fixed>(a));
  // A stride of 16777259 raw units is about 256 degrees, giving roughly 256 samples across the
  // whole i32 range.
  for (i64 a = INT32_MIN; a <= INT32_MAX; a += 16777259) check(static_cast<Fixed>(a));
  check(INT32_MIN);
  check(INT32_MAX);
  // This is the smallest angle a at which a + Deg(90) no longer fits in an i32.
  check(INT32_MAX - Deg(90) + 1);
}

// ---------------------------------------------------------------------------
// Vectors

TEST_F(MathTest, OrdinaryVectorsKeepTheDefinedSquareRoot) {
  // From a length of 1.0 up to the overflow of the 32-bit sum, lengths and
  // angles come from Sqrt of the 16.16 sum of squares (8 fractional bits).
  EXPECT_EQ(CVector2d(kOne, kOne).Length(), 0x16A00);  // Sqrt(2.0)
  // 3^2 + 4^2 = 25, so the length must equal the fixed root of 25.0 exactly.
  EXPECT_EQ(CVector2d(3 * kOne, 4 * kOne).Length(), CMathFixed::Sqrt(25 * kOne));
  // Angle of (-4.5, -9.0): ACos(Div(x, Sqrt(Mul(x, x) + Mul(y, y)))) mirrored
  // below the axis.
  const Fixed x = -4 * kOne - kOne / 2;
  const Fixed y = -9 * kOne;
  // 20.25 + 81.0 = 101.25, whose root with 8 fractional bits is about 10.06. x divided by it is
  // about -0.447, and ACos of that is about 116.6 degrees, negated because y is negative.
  const Fixed len = CMathFixed::Sqrt(CMathFixed::Mul(x, x) + CMathFixed::Mul(y, y));
  const Fixed defined = -CMathFixed::ACos(CMathFixed::Div(x, len));
  EXPECT_EQ(CMathFixed::ATan2(y, x), defined);
  // -7641259 / 65536 is about -116.60 degrees, next to the exact atan2 of -116.565.
  EXPECT_EQ(defined, -7641259);
}

TEST_F(MathTest, Vector2d) {
  CVector2d v;
  EXPECT_EQ(v.m_i, 0);
  EXPECT_EQ(v.m_j, 0);

  v.Set(kOne, 2 * kOne);
  // 1 * 3 + 2 * 4 = 11.
  EXPECT_EQ(v.Dot(CVector2d(3 * kOne, 4 * kOne)), 11 * kOne);
  v.Scale(kOne / 2);
  EXPECT_EQ(v.m_i, kOne / 2);
  EXPECT_EQ(v.m_j, kOne);
  // Dividing by 0.25 multiplies by 4, so (0.5, 1.0) becomes (2.0, 4.0).
  v.Divide(kOne / 4);
  EXPECT_EQ(v.m_i, 2 * kOne);
  EXPECT_EQ(v.m_j, 4 * kOne);
  v.Divide(0);  // saturates instead of trapping
  EXPECT_EQ(v.m_i, INT32_MAX);

  struct LengthCase {
    Fixed i, j;
    Fixed want;
  };
  const LengthCase lengths[] = {
      {3 * kOne, 4 * kOne, 5 * kOne},
      {0, 0, 0},
      {1, 1, 1},  // sqrt(2) raw units, floored
      {-300 * kOne, 400 * kOne, 500 * kOne},
      {INT32_MIN, INT32_MIN, INT32_MAX},
  };
  for (const LengthCase& c : lengths) EXPECT_EQ(CVector2d(c.i, c.j).Length(), c.want) << c.i << ", " << c.j;

  struct NormCase {
    Fixed i, j;
    double wi, wj;
  };
  const NormCase norms[] = {
      {3 * kOne, 4 * kOne, 0.6, 0.8},
      {1, 0, 1.0, 0.0},
      {0, -5, 0.0, -1.0},
      {-20000 * kOne, 15000 * kOne, -0.8, 0.6},
  };
  for (const NormCase& c : norms) {
    CVector2d n(c.i, c.j);
    n.Normalise();
    EXPECT_NEAR(ToDouble(n.m_i), c.wi, 2.0 / 65536) << c.i << ", " << c.j;
    EXPECT_NEAR(ToDouble(n.m_j), c.wj, 2.0 / 65536) << c.i << ", " << c.j;
  }
  // A zero vector stays zero and does not assert.
  CVector2d zero(0, 0);
  zero.Normalise();
  EXPECT_EQ(zero.m_i, 0);
  EXPECT_EQ(zero.m_j, 0);
  EXPECT_EQ(AssertGetCount(), 0u);
}

// ---------------------------------------------------------------------------
// Matrices

void ExpectMatrix(const CMatrix2d& m, Fixed m0, Fixed m1, Fixed m2, Fixed m3, const char* what) {
  EXPECT_EQ(m.GetAt(0), m0) << what;
  EXPECT_EQ(m.GetAt(1), m1) << what;
  EXPECT_EQ(m.GetAt(2), m2) << what;
  EXPECT_EQ(m.GetAt(3), m3) << what;
}

double ColumnLength(const CMatrix2d& m, u32 col) {
  // Entries col and col + 2 form a column, so column 0 is (m0, m2); the length is measured in
  // double.
  return std::hypot(ToDouble(m.GetAt(col)), ToDouble(m.GetAt(col + 2)));
}

TEST_F(MathTest, MatrixConstructionAndSetters) {
  const Fixed values[4] = {1, 2, 3, 4};
  // A trigger count other than zero makes the orientation fixup applicable, while 0 (the rows
  // constructor below) disables it.
  CMatrix2d fromArray(values, 5);
  ExpectMatrix(fromArray, 1, 2, 3, 4, "array");
  EXPECT_TRUE(fromArray.IsOrientationFixupApplicable());
  EXPECT_EQ(fromArray.GetOperationsTriggeringFixup(), 5);

  CMatrix2d fromRows(CVector2d(5, 6), CVector2d(7, 8), 0);
  ExpectMatrix(fromRows, 5, 6, 7, 8, "rows");
  EXPECT_FALSE(fromRows.IsOrientationFixupApplicable());

  CMatrix2d m(kOne, 0, 0, kOne, 3);
  m.Rotate(Deg(10));
  // Copying from a pointer carries over the operation count and the trigger count as well as the
  // four entries.
  const CMatrix2d copy(&m);
  ExpectMatrix(copy, m.GetAt(0), m.GetAt(1), m.GetAt(2), m.GetAt(3), "copy");
  EXPECT_EQ(copy.GetOperationCount(), 1);
  EXPECT_EQ(copy.GetOperationsTriggeringFixup(), 3);
  EXPECT_TRUE(copy.IsOrientationFixupApplicable());
  EXPECT_EQ(AssertGetCount(), 0u);

  // A null source asserts on the expression "m" and leaves all four entries zero.
  const CMatrix2d fromNull(static_cast<const CMatrix2d*>(nullptr));
  EXPECT_EQ(AssertGetCount(), 1u);
  EXPECT_STREQ(AssertGetLastExpression(), "m");
  ExpectMatrix(fromNull, 0, 0, 0, 0, "null copy");

  AssertReset();
  // An index past 3 asserts with "idx < 4" and reads as 0.
  EXPECT_EQ(m.GetAt(4), 0);
  EXPECT_STREQ(AssertGetLastExpression(), "idx < 4");

  m.SetIdentity();
  ExpectMatrix(m, kOne, 0, 0, kOne, "identity");
  EXPECT_EQ(m.GetOperationCount(), 0);
  m.Rotate(Deg(30));
  m.Scale(2 * kOne, 3 * kOne);
  // After SetIdentity, a Rotate followed by a Scale leaves the count at 0, whereas a Rotate alone,
  // as in the copy above, counts 1.
  EXPECT_EQ(m.GetOperationCount(), 0);
  m.SetIdentity();
  m.Scale(CVector2d(2 * kOne, 3 * kOne));
  ExpectMatrix(m, 2 * kOne, 0, 0, 3 * kOne, "scaled");
  m.SetZero();
  ExpectMatrix(m, 0, 0, 0, 0, "zero");
}

TEST_F(MathTest, MatrixRotateMultiplyProduct) {
  CMatrix2d m(kOne, 0, 0, kOne, 0);
  m.Rotate(Deg(30));
  const Fixed c = CMathFixed::Cos(Deg(30));
  const Fixed s = CMathFixed::Sin(Deg(30));
  // The layout is m0 = cos, m1 = sin, m2 = -sin, m3 = cos. A 90 degree rotation gives exact 0 and
  // kOne because the table's end values are exact.
  ExpectMatrix(m, c, s, -s, c, "rotate 30");
  EXPECT_EQ(m.GetOperationCount(), 1);

  CMatrix2d q(kOne, 0, 0, kOne, 0);
  q.Rotate(Deg(90));
  ExpectMatrix(q, 0, kOne, -kOne, 0, "rotate 90");

  // m0' = m0 o0 + m2 o1, m1' = m1 o0 + m3 o1, m2' = m0 o2 + m2 o3, m3' = m1 o2 + m3 o3.
  CMatrix2d a(1 * kOne, 2 * kOne, 3 * kOne, 4 * kOne, 7);
  const CMatrix2d b(5 * kOne, 6 * kOne, 7 * kOne, 8 * kOne, 3);
  const CMatrix2d p = CMatrix2d::Multiply(a, b);
  ExpectMatrix(p, 23 * kOne, 34 * kOne, 31 * kOne, 46 * kOne, "static product");
  // The static product takes its trigger count from the first operand (7, not b's 3) and starts
  // its count at 0. The member Multiply, by contrast, adds 1 to the count.
  EXPECT_EQ(p.GetOperationsTriggeringFixup(), 7);
  EXPECT_EQ(p.GetOperationCount(), 0);
  CMatrix2d a2(1 * kOne, 2 * kOne, 3 * kOne, 4 * kOne, 0);
  a2.Multiply(b);
  ExpectMatrix(a2, 23 * kOne, 34 * kOne, 31 * kOne, 46 * kOne, "multiply");
  EXPECT_EQ(a2.GetOperationCount(), 1);

  // Rotating by 30 and by -30 comes back to the identity within rounding.
  CMatrix2d back(kOne, 0, 0, kOne, 0);
  back.Rotate(Deg(30));
  back.Rotate(Deg(-30));
  // Two table rotations may leave up to 4 raw units of error in each entry.
  EXPECT_NEAR(back.GetAt(0), kOne, 4);
  EXPECT_NEAR(back.GetAt(1), 0, 4);
  EXPECT_NEAR(back.GetAt(2), 0, 4);
  EXPECT_NEAR(back.GetAt(3), kOne, 4);
}

TEST_F(MathTest, MatrixOrthonormalise) {
  // Column 0 (3, 0) becomes (1, 0); column 1 (1, 2) loses its projection on
  // it and becomes (0, 1).
  CMatrix2d skew(3 * kOne, kOne, 0, 2 * kOne, 0);
  skew.Orthonormalise();
  ExpectMatrix(skew, kOne, 0, 0, kOne, "orthonormalised skew");

  // A scaled rotation with trigger count 10 is orthonormalised by its tenth
  // rotation, not before; with trigger count 0 it never is.
  CMatrix2d m(2 * kOne, 0, 0, 2 * kOne, 10);
  CMatrix2d never(2 * kOne, 0, 0, 2 * kOne, 0);
  for (int i = 1; i <= 9; ++i) {
    m.Rotate(Deg(10));
    never.Rotate(Deg(10));
    EXPECT_EQ(m.GetOperationCount(), i);
  }
  // Up to the trigger, the matrix matches the never-fixed one exactly, including its scale of 2.
  ExpectMatrix(m, never.GetAt(0), never.GetAt(1), never.GetAt(2), never.GetAt(3), "before the trigger");
  EXPECT_NEAR(ColumnLength(m, 0), 2.0, 0.01);
  EXPECT_NEAR(ColumnLength(m, 1), 2.0, 0.01);
  m.Rotate(Deg(10));
  never.Rotate(Deg(10));
  // The tenth operation reaches the trigger, orthonormalises the matrix and resets the count to 0.
  EXPECT_EQ(m.GetOperationCount(), 0);
  // Lengths from 1.0 come from the square root with 8 fractional bits, so a
  // normalised column is unit length to within about 1/256.
  constexpr double kLengthTol = 1.0 / 256;
  EXPECT_NEAR(ColumnLength(m, 0), 1.0, kLengthTol);
  EXPECT_NEAR(ColumnLength(m, 1), 1.0, kLengthTol);
  // (m0, m2) dotted with (m1, m3) must be nearly zero, meaning the two columns are perpendicular.
  EXPECT_NEAR(ToDouble(m.GetAt(0)) * ToDouble(m.GetAt(1)) + ToDouble(m.GetAt(2)) * ToDouble(m.GetAt(3)), 0.0, 0.0001);
  // Column 0 keeps the direction of the unnormalised matrix's column 0 (the
  // table sine loses up to 0.09 degrees a step, so it is near 100 degrees).
  const double len0 = ColumnLength(never, 0);
  EXPECT_NEAR(ToDouble(m.GetAt(0)), ToDouble(never.GetAt(0)) / len0, kLengthTol);
  EXPECT_NEAR(ToDouble(m.GetAt(2)), ToDouble(never.GetAt(2)) / len0, kLengthTol);
  // Ten rotations of 10 degrees make 100 degrees.
  EXPECT_NEAR(ToDouble(m.GetAt(0)), std::cos(100.0 * kPi / 180.0), 0.02);
  EXPECT_NEAR(ToDouble(m.GetAt(1)), std::sin(100.0 * kPi / 180.0), 0.02);
  EXPECT_EQ(never.GetOperationCount(), 10);
  EXPECT_NEAR(ColumnLength(never, 0), 2.0, 0.01);

  // The count stops at 65535.
  const CMatrix2d identity(kOne, 0, 0, kOne, 0);
  CMatrix2d scaled(2 * kOne, 0, 0, 2 * kOne, 0);
  // After 70000 operations the count reads 65535, so it saturates rather than wrapping. With a
  // trigger of 0 the scale of 2 is never removed.
  for (int i = 0; i < 70000; ++i) scaled.Multiply(identity);
  EXPECT_EQ(scaled.GetOperationCount(), 65535);
  ExpectMatrix(scaled, 2 * kOne, 0, 0, 2 * kOne, "never orthonormalised");

  // Multiply counts towards the trigger as well.
  CMatrix2d viaMultiply(2 * kOne, 0, 0, 2 * kOne, 2);
  // With a trigger of 2, the first multiply only counts; the second reaches the trigger and
  // normalises the scale away.
  viaMultiply.Multiply(identity);
  ExpectMatrix(viaMultiply, 2 * kOne, 0, 0, 2 * kOne, "first multiply");
  viaMultiply.Multiply(identity);
  ExpectMatrix(viaMultiply, kOne, 0, 0, kOne, "second multiply orthonormalises");
  EXPECT_EQ(AssertGetCount(), 0u);
}

// ---------------------------------------------------------------------------
// Wide products of the rasteriser

TEST_F(MathTest, FixedMulShiftTable) {
  struct Case {
    const char* what;
    i32 got;
    i32 want;
  };
  // Each function forms the full 64-bit product and shifts it right arithmetically, so negative
  // results floor. FixedMul24 of -2^23 and 3 is -1.5, which floors to -2. (2^31 - 1)^2 >> 30 is
  // 2^32 - 4, whose low 32 bits read as -4. Shift counts are clamped to the range 0 to 63.
  const Case cases[] = {
      {"shift 0", FixedMulShift(3, 5, 0), 15},
      {"-1 * 1 >> 16 floors", FixedMulShift(-1, 1, 16), -1},
      {"Mul16 of 1.5 * 2.0", FixedMul16(0x18000, 0x20000), 0x30000},
      {"Mul16 floors", FixedMul16(-3, 0x8000), -2},
      {"Mul24", FixedMul24(1 << 24, 5), 5},
      {"Mul24 negative", FixedMul24(-(1 << 23), 3), -2},
      {"Mul30", FixedMul30(1 << 30, -7), -7},
      {"Mul30 of MAX * MAX keeps the low 32 bits", FixedMul30(INT32_MAX, INT32_MAX), -4},
      {"shift 63 leaves the sign", FixedMulShift(INT32_MIN, 1, 63), -1},
      {"shift beyond 63 acts as 63", FixedMulShift(-5, 1, 100), -1},
      {"negative shift acts as 0", FixedMulShift(5, 1, -3), 5},
      {"Dot3 of 16.16 values", FixedDot3Shift(kOne, 2 * kOne, 3 * kOne, 4 * kOne, 5 * kOne, 6 * kOne, 16), 44 * kOne},
      {"Dot3 floors", FixedDot3Shift(-1, 1, 0, 0, 0, 0, 16), -1},
      {"Dot3 with a sum beyond 64 bits", FixedDot3Shift(INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN, 62), 3},
      {"Dot3 mixed signs", FixedDot3Shift(INT32_MIN, INT32_MIN, INT32_MIN, INT32_MAX, 0, 0, 31), 1},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
}

TEST_F(MathTest, FixedTransformRows) {
  // Three rows of five words: x, y, z, output, untouched.
  std::vector<i32> rows = {
      kOne,     2 * kOne, 3 * kOne, 0, 111,  //
      -kOne,    kOne / 2, 0,        0, 222,  //
      4 * kOne, 0,        -kOne,    0, 333,
  };
  // The arguments are 3 rows, a stride of 5 words, and output to word 3. Each output is 2x + y +
  // 0.5z: the first row gives 2 + 2 + 1.5 = 5.5, and word 4 of every row must stay as it was.
  FixedTransformRows(rows.data(), 3, 5, 3, 2 * kOne, kOne, kOne / 2, 0);
  const std::vector<i32> want = {
      kOne,     2 * kOne, 3 * kOne, 2 * kOne + 2 * kOne + 3 * kOne / 2,  111,  //
      -kOne,    kOne / 2, 0,        -2 * kOne + kOne / 2,                222,  //
      4 * kOne, 0,        -kOne,    8 * kOne - kOne / 2,                 333,
  };
  EXPECT_EQ(rows, want);

  // No rows, or a NULL block, changes nothing.
  FixedTransformRows(rows.data(), 0, 5, 3, kOne, kOne, kOne);
  EXPECT_EQ(rows, want);
  // With a null block the test requires only that the call return without touching anything.
  FixedTransformRows(nullptr, 3, 5, 3, kOne, kOne, kOne);
}

struct SpanContext {
  i64 calls;
};

i64 SumSpan(SpanContext* ctx, i32 x0, i32 x1) {
  ++ctx->calls;
  // Adding 2^40 makes the result need more than 32 bits, so CallFixedFunction3 must pass the
  // callee's full i64 back.
  return static_cast<i64>(x1) - x0 + (i64(1) << 40);
}

// The pointer arguments reach the callee unchanged, so -(3 + 4) = -7 comes back.
i32 NegateSpan(SpanContext*, const i32* a, const i32* b) { return -(*a + *b); }

TEST_F(MathTest, CallFixedFunction3) {
  SpanContext ctx{0};
  EXPECT_EQ(CallFixedFunction3(SumSpan, &ctx, 10, 15), (i64(1) << 40) + 5);
  EXPECT_EQ(ctx.calls, 1);
  const i32 a = 3, b = 4;
  EXPECT_EQ(CallFixedFunction3(NegateSpan, &ctx, &a, &b), -7);
  i64 (*none)(SpanContext*, i32, i32) = nullptr;
  // A null function gives 0 and calls nothing, so the call count stays at 1.
  EXPECT_EQ(CallFixedFunction3(none, &ctx, 1, 2), 0);
  EXPECT_EQ(ctx.calls, 1);
}

}  // namespace
