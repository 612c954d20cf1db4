// Transforms: bit-exact 16.16 results (each product floored on its own, then
// summed in order), the 2-D stack's bounds, and the renderer's calls
// (translate, rotate through the cosine table, scale, concatenate).
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "Debug.h"
#include "FixedMath.h"
#include "RasterContext.h"
#include "Transform2x3.h"

namespace {

Transform2x3 Make(i32 a, i32 b, i32 c, i32 d, i32 tx, i32 ty) { return Transform2x3{a, b, c, d, tx, ty}; }

void ExpectEq(const Transform2x3& got, const Transform2x3& want) {
  EXPECT_EQ(got.a, want.a);
  EXPECT_EQ(got.b, want.b);
  EXPECT_EQ(got.c, want.c);
  EXPECT_EQ(got.d, want.d);
  EXPECT_EQ(got.tx, want.tx);
  EXPECT_EQ(got.ty, want.ty);
}

// The renderer's rotate: N = (cos, -sin, sin, cos) of the angle.
void Rotate(const RasterContext* ctx, Transform2x3* m, i32 angle) {
  i32 c = 0;
  i32 s = 0;
  LookupCosSin(ctx, angle, &c, &s);
  const i32 n[4] = {c, -s, s, c};
  ConcatMatrix2x2(m, n);
}

// The renderer's translate: the transform's own translation is the output.
void Translate(Transform2x3* m, i32 x, i32 y) { TransformPoint2x3(m, x, y, &m->tx, &m->ty); }

class Transforms : public ::testing::Test {
 protected:
  void SetUp() override {
    ctx = std::make_unique<RasterContext>();
    ASSERT_TRUE(InitRasterContext(ctx.get(), 100));
  }
  std::unique_ptr<RasterContext> ctx;
};

TEST(TransformArithmetic, ProductsFloorEachTermSeparately) {
  EXPECT_EQ(FixedMul16(-1, 1), -1);  // not 0
  // Two halves: each product floors to 0 (or -1), their exact sum would give 1 (or -1).
  Transform2x3 m = Make(0x8000, 0x8000, 0, 0x10000, 0, 0);
  i32 x = 0;
  i32 y = 0;
  TransformPoint2x3(&m, 1, 1, &x, &y);
  EXPECT_EQ(x, 0);
  TransformPoint2x3(&m, -1, -1, &x, &y);
  EXPECT_EQ(x, -2);
  EXPECT_EQ(y, -1);
  // Scaling a raw -1 by 1.0 keeps -1; by 0.5 floors to -1 as well.
  Transform2x3 s = Make(-1, -1, -1, -1, 0, 0);
  ScaleTransform2x3(&s, 0x10000, 0x8000);
  ExpectEq(s, Make(-1, -1, -1, -1, 0, 0));
}

TEST(TransformArithmetic, TransformPointTable) {
  const Transform2x3 m = Make(0x18000, -0x8000, 0x4000, 0x20000, 0x30000, -0x10000);
  struct Case {
    i32 x, y, wantX, wantY;
  };
  // wantX = floor(x * 1.5) + floor(y * -0.5) + 3.0, wantY = floor(x * 0.25) + floor(y * 2) - 1.0 (raw units).
  const Case cases[] = {
      {0, 0, 0x30000, -0x10000},
      {0x10000, 0x10000, 0x30000 + 0x18000 - 0x8000, -0x10000 + 0x4000 + 0x20000},
      {0x10001, -3, 294914, -49158},
      {-1, -1, 0x30000 - 2 + 0, -0x10000 - 1 - 2},
  };
  for (const Case& c : cases) {
    i32 x = 0;
    i32 y = 0;
    TransformPoint2x3(&m, c.x, c.y, &x, &y);
    EXPECT_EQ(x, c.wantX) << c.x << "," << c.y;
    EXPECT_EQ(y, c.wantY) << c.x << "," << c.y;
    const i32 v[2] = {c.x, c.y};
    TransformPointVec2x3(&m, v, &x, &y);
    EXPECT_EQ(x, c.wantX);
    EXPECT_EQ(y, c.wantY);
  }
}

TEST(TransformArithmetic, ConcatTransformMapsTheTranslationThenMultiplies) {
  Transform2x3 m = Make(0x18000, -0x8000, 0x4000, 0x20000, 0x30000, -0x10000);
  const i32 n[4] = {0x10000, 0x8001, -0x4000, 0x30000};
  const i32 t[2] = {0x10001, -3};
  ConcatTransform2x3(&m, n, t);
  // Translation: the old transform applied to t. 2x2: M x N, entry (r, j) =
  // floor(n[j] * M[r][0]) + floor(n[j + 2] * M[r][1]).
  ExpectEq(m, Make(0x1A000, 49153 - 98304, 16384 - 32768, 8192 + 393216, 294914, -49158));

  // ConcatMatrix2x2 leaves the translation alone.
  Transform2x3 k = Make(0x18000, -0x8000, 0x4000, 0x20000, 7, 9);
  ConcatMatrix2x2(&k, n);
  ExpectEq(k, Make(0x1A000, -49151, -16384, 401408, 7, 9));

  // Missing arguments: the assertion, nothing changes.
  AssertReset();
  Transform2x3 before = m;
  ConcatTransform2x3(&m, nullptr, t);
  ConcatTransform2x3(&m, n, nullptr);
  EXPECT_EQ(AssertGetCount(), 2u);
  EXPECT_STREQ(AssertGetLastExpression(), "m && t");
  ExpectEq(m, before);
  AssertReset();
}

TEST(TransformArithmetic, ScaleLeavesTheTranslation) {
  Transform2x3 m = Make(0x18000, -0x8000, 0x4000, 0x20000, 11, -12);
  ScaleTransform2x3(&m, 0x10000, 0x10000);
  ExpectEq(m, Make(0x18000, -0x8000, 0x4000, 0x20000, 11, -12));
  // Columns: a and c by sx, b and d by sy.
  ScaleTransform2x3(&m, 0x18000, -0x10000);
  ExpectEq(m, Make(147456, 32768, 24576, -131072, 11, -12));
}

TEST(TransformArithmetic, TransformVertex) {
  RasterVertex v{};
  v.objectX = 0x12345;
  v.objectY = -0x6789;
  v.objectZ = 77;
  v.interpolant[0] = 5;
  Transform2x3 id;
  id.SetIdentity();
  TransformVertex2x3(&id, &v);
  EXPECT_EQ(v.screenX, 0x12345);
  EXPECT_EQ(v.screenY, -0x6789);
  EXPECT_EQ(v.clipW, 0x10000);
  EXPECT_EQ(v.objectZ, 77);
  EXPECT_EQ(v.interpolant[0], 5);
  const Transform2x3 m = Make(0x18000, -0x8000, 0x4000, 0x20000, 0x30000, -0x10000);
  v.objectX = 0x10001;
  v.objectY = -3;
  TransformVertex2x3(&m, &v);
  EXPECT_EQ(v.screenX, 294914);
  EXPECT_EQ(v.screenY, -49158);
}

TEST(TransformArithmetic, SumsWrapAt32BitsWithoutOverflow) {
  // A far coordinate plus a translation passes the 32-bit range: the sum
  // wraps as 32-bit arithmetic does (and is defined behaviour here).
  Transform2x3 m;
  m.SetIdentity();
  m.tx = 0x7FFF0000;
  m.ty = INT32_MIN;
  i32 x = 0;
  i32 y = 0;
  TransformPoint2x3(&m, 0x00020000, -0x00010000, &x, &y);
  EXPECT_EQ(static_cast<u32>(x), 0x7FFF0000u + 0x00020000u);
  EXPECT_EQ(static_cast<u32>(y), 0x80000000u - 0x00010000u);
  RasterVertex v{};
  v.objectX = 0x00020000;
  v.objectY = -0x00010000;
  TransformVertex2x3(&m, &v);
  EXPECT_EQ(v.screenX, x);
  EXPECT_EQ(v.screenY, y);
}

TEST_F(Transforms, TranslateIdentity) {
  Transform2x3 m;
  m.SetIdentity();
  Translate(&m, 0x50000, -0x28000);
  ExpectEq(m, Make(0x10000, 0, 0, 0x10000, 0x50000, -0x28000));
}

TEST_F(Transforms, QuarterTurnThenTranslateMovesTheOriginAlongY) {
  Transform2x3 m;
  m.SetIdentity();
  Rotate(ctx.get(), &m, 256);
  ExpectEq(m, Make(0, -0x10000, 0x10000, 0, 0, 0));
  Translate(&m, 0x10000, 0);
  EXPECT_EQ(m.tx, 0);
  EXPECT_EQ(m.ty, 0x10000);
}

TEST_F(Transforms, FullTurnAndEquivalentAngles) {
  const Transform2x3 start = Make(0x18000, -0x8000, 0x4000, 0x20000, 3, 4);
  Transform2x3 m = start;
  Rotate(ctx.get(), &m, 1024);  // cos 1.0, sin 0: every product exact
  ExpectEq(m, start);

  Transform2x3 a = start;
  Transform2x3 b = start;
  Rotate(ctx.get(), &a, -256);
  Rotate(ctx.get(), &b, 768);
  ExpectEq(a, b);
  // M x (0, 1; -1, 0) = (-b, a; -d, c).
  ExpectEq(a, Make(0x8000, 0x18000, -0x20000, 0x4000, 3, 4));

  // Four quarter turns come back to the start (the quarter-turn entries are exact).
  Transform2x3 q = start;
  for (int i = 0; i < 4; ++i) Rotate(ctx.get(), &q, 256);
  ExpectEq(q, start);

  // An eighth turn: cos = sin = table[128]; results follow the floored products.
  Transform2x3 e;
  e.SetIdentity();
  Rotate(ctx.get(), &e, 128);
  const i32 h = ctx->GetCosTable()[128];
  ExpectEq(e, Make(FixedMul16(h, 0x10000), FixedMul16(-h, 0x10000), h, h, 0, 0));
}

// ---------------------------------------------------------------------------
// Stacks

TEST(TransformStack, PushCopiesTheTopAndPopReturnsToIt) {
  Transform2x3Stack s;
  EXPECT_EQ(s.m_depth, 1u);
  s.Top()->tx = 5;
  ASSERT_TRUE(s.Push());
  EXPECT_EQ(s.m_depth, 2u);
  EXPECT_EQ(s.Top(), &s.m_entries[1]);
  EXPECT_EQ(s.Top()->tx, 5);
  s.Top()->tx = 9;
  ASSERT_TRUE(s.Pop());
  EXPECT_EQ(s.Top()->tx, 5);
  s.Reset();
  EXPECT_EQ(s.m_depth, 1u);
  ExpectEq(*s.Top(), Make(0x10000, 0, 0, 0x10000, 0, 0));
}

TEST(TransformStack, BoundsAreRefusedWithTheAssertion) {
  Transform2x3Stack s;
  AssertReset();
  EXPECT_FALSE(s.Pop());
  EXPECT_EQ(s.m_depth, 1u);
  EXPECT_STREQ(AssertGetLastExpression(), "m_depth > 1");
  for (u32 i = 1; i < Transform2x3Stack::kEntries; ++i) ASSERT_TRUE(s.Push());
  EXPECT_EQ(s.m_depth, 20u);
  EXPECT_FALSE(s.Push());
  EXPECT_EQ(s.m_depth, 20u);
  EXPECT_STREQ(AssertGetLastExpression(), "m_depth < kEntries");
  EXPECT_EQ(AssertGetCount(), 2u);
  AssertReset();

  // A depth word overwritten from outside never reaches past the entries.
  s.m_depth = 0;
  EXPECT_EQ(s.Top(), &s.m_entries[0]);
  EXPECT_FALSE(s.Push());
  s.m_depth = 1000;
  EXPECT_EQ(s.Top(), &s.m_entries[19]);
  EXPECT_FALSE(s.Push());
  EXPECT_FALSE(s.Pop());
  EXPECT_EQ(AssertGetCount(), 5u);
  AssertReset();
}

TEST(TransformStack, ContextStackLivesInTheBlock) {
  RasterContext ctx;
  Transform2x3Stack* s = ctx.GetTransformStack();
  ASSERT_TRUE(s->Push());
  EXPECT_EQ(ctx.GetU32(3676), 2u);
  s->Top()->tx = 0x123;
  EXPECT_EQ(ctx.GetI32(3196 + 24 + 16), 0x123);
}

TEST(TransformStack, ThreeByFourReset) {
  Transform3x4Stack s;
  s.m_entries[0].m[1] = 5;
  s.m_entries[0].flags = 0;
  s.m_depth = 3;
  s.Reset();
  EXPECT_EQ(s.m_depth, 1u);
  const Transform3x4* t = s.Top();
  const i32 identity[9] = {0x10000, 0, 0, 0, 0x10000, 0, 0, 0, 0x10000};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(t->m[i], identity[i]);
  EXPECT_EQ(t->flags, 1u);
  EXPECT_EQ(t->t[0], 0);
  EXPECT_EQ(t->t[2], 0);
}

}  // namespace
