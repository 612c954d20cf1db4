// Polygon entry points: clipping, the vertex pool, lines and bad input.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "BlitOpsLine.h"
#include "Debug.h"
#include "RasterPolygon.h"
#include "RasterScan.h"
#include "RasterSlotLine.h"
#include "RasterTestRig.h"
#include "TBitmapManager.h"

using namespace rastertest;

namespace {

constexpr i32 kOne = 0x10000;

u32 Stride(const Rig& rig) { return rig.ctx->GetVertexWords(); }

// ---------------------------------------------------------------------------
// Clipping

TEST(RasterClip, CaseTable) {
  struct Case {
    const char* name;
    std::vector<double> corners;
    i32 clipLeft, clipRight, clipTop, clipBottom;  // pixels
    u32 createdVertices;       // clip vertices taken from the pool
    u32 xCount, yCount;        // vertices of the x and y results (0: pass not run)
    std::function<bool(u32, u32)> inside;  // null: the pixels in the clip whose centres lie in the polygon
  };
  const Case cases[] = {
      {"entirely left", {-9, 4, -2, 4, -2, 12, -9, 12}, 0, 32, 0, 32, 0, 0, 0,
       [](u32, u32) { return false; }},
      {"entirely below", {4, 33, 12, 33, 12, 40, 4, 40}, 0, 32, 0, 32, 0, 0, 0,
       [](u32, u32) { return false; }},
      {"crossing the right bound only", {20, 4, 40, 4, 40, 12, 20, 12}, 0, 32, 0, 32, 2, 4, 0,
       [](u32 x, u32 y) { return x >= 20 && y >= 4 && y < 12; }},
      {"crossing the top bound only", {4, -6, 12, -6, 12, 9, 4, 9}, 0, 32, 0, 32, 2, 0, 4,
       [](u32 x, u32 y) { return x >= 4 && x < 12 && y < 9; }},
      {"vertex on the right bound counts as outside", {20, 4, 32, 4, 40, 12, 20, 12}, 0, 32, 0, 32, 2, 4, 0,
       [](u32 x, u32 y) { return x >= 20 && y >= 4 && y < 12; }},
      {"covering the clip rectangle", {-5, -5, 50, -5, 50, 50, -5, 50}, 6, 20, 3, 9, 8, 4, 4,
       [](u32 x, u32 y) { return x >= 6 && x < 20 && y >= 3 && y < 9; }},
      // A first vertex on the right or bottom bound is replaced by two points
      // on the bound, the first two of the clipped polygon.
      {"first vertex on the right bound", {32, 16.25, 24, 24.25, 16, 16.25, 24, 8.25}, 20, 32, 0, 32, 4, 6, 0,
       nullptr},
      {"first vertex on the bottom bound", {16.25, 32, 8.25, 24, 16.25, 16, 24.25, 24}, 0, 32, 20, 32, 4, 0, 6,
       nullptr},
      // A vertex near the end of the 16.16 range: the clipped edges span
      // more than 32767 pixels.
      {"a vertex far up and left", {-32760, -32760, 20, 4.25, 26, 28.25}, 4, 32, 0, 32, 4, 4, 5, nullptr},
      {"a vertex far up and right", {32760, -32760, 4, 6.25, 12, 28.25}, 0, 28, 4, 32, 4, 4, 5, nullptr},
      {"a vertex far down and left", {-32760, 32760, 20, 4.5, 28, 12.5}, 4, 32, 0, 28, 4, 4, 5, nullptr},
      // Points created on edges some 32,700 px long, at either x bound.
      {"a vertex 32700 px to the left", {-32700, 16, 40, 4, 40, 28}, 4, 28, 4, 28, 4, 4, 0, nullptr},
      {"a vertex 32735 px to the left", {-32735, 16, 40, 4, 40, 28}, 4, 28, 4, 28, 4, 4, 0, nullptr},
      // A 1x100 image scaled 46.5 times and turned by 1.4 degrees (corners
      // to the quarter pixel, in the image draw's order), its far end 4,600
      // px above the clip: the points on the bottom bound are made from there.
      {"a long turned image crossing the bottom bound", {124.25, -4610, 10.25, 38.75, 56.75, 40, 170.75, -4608.75},
       8, 172, 4, 28, 4, 0, 4, nullptr},
  };
  for (const Case& c : cases) {
    Rig rig;
    rig.ctx->SetClip(c.clipLeft << 16, c.clipRight << 16, c.clipTop << 16, c.clipBottom << 16);
    std::vector<i32> words;
    for (double d : c.corners) words.push_back(static_cast<i32>(d * kOne));
    rig.SetVertices(words);
    rig.ctx->GetScratchPolygon(0)->count = 0;
    rig.ctx->GetScratchPolygon(1)->count = 0;
    const u32 count = static_cast<u32>(c.corners.size() / 2);
    RenderPolygon(rig.ctx.get(), 0, static_cast<i32>(count), 0);
    EXPECT_EQ(static_cast<u32>(rig.ctx->GetPoolUsed()), (count + c.createdVertices) * Stride(rig)) << c.name;
    const RasterPolygon* s0 = rig.ctx->GetScratchPolygon(0);
    const RasterPolygon* s1 = rig.ctx->GetScratchPolygon(1);
    if (c.xCount != 0) {
      EXPECT_EQ(s0->count, c.xCount) << c.name;
      EXPECT_EQ(s1->count, c.yCount) << c.name;
    } else {
      EXPECT_EQ(s0->count, c.yCount) << c.name;
      EXPECT_EQ(s1->count, 0u) << c.name;
    }
    const auto inClip = [&](u32 x, u32 y) {
      return static_cast<i32>(x) >= c.clipLeft && static_cast<i32>(x) < c.clipRight &&
             static_cast<i32>(y) >= c.clipTop && static_cast<i32>(y) < c.clipBottom && CentreInside(c.corners, x, y);
    };
    EXPECT_EQ(rig.Colour().Mask(), c.inside ? MaskOf(32, 32, c.inside) : MaskOf(32, 32, inClip)) << c.name;
    EXPECT_TRUE(rig.Intact()) << c.name;
  }
}

TEST(RasterClip, CreatedVerticesLieOnTheBound) {
  Rig rig;
  rig.ctx->SetI32(RasterOffset::InterpolantCount, 1);
  rig.SetPoints({20, 4, 40, 4, 40, 12, 20, 12});
  RenderPolygon(rig.ctx.get(), 0, 4, 0);
  const RasterPolygon* out = rig.ctx->GetScratchPolygon(0);
  ASSERT_EQ(out->count, 4u);
  // A created vertex lies on the bound, or one unit inside an upper one.
  u32 onRight = 0;
  for (u32 i = 0; i < out->count; ++i) {
    const RasterVertex* v = rig.ctx->GetVertex(out->vertex[i]);
    ASSERT_NE(v, nullptr);
    if (v->screenX == 32 * kOne || v->screenX == 32 * kOne - 1) ++onRight;
    EXPECT_EQ(v->deviceX, v->screenX);
    EXPECT_EQ(v->deviceY, v->screenY);
  }
  EXPECT_EQ(onRight, 2u);

  // A quad over the whole clip rectangle whose edges cross the bounds at
  // uneven fractions: each corner of the result lies on two bounds and past
  // none of them.
  Rig cover;
  cover.ctx->SetClip(6 * kOne, 20 * kOne, 3 * kOne, 9 * kOne);
  cover.SetPoints({-5.3, -7.1, 45.7, -3.9, 41.3, 44.9, -6.1, 39.7});
  RenderPolygon(cover.ctx.get(), 0, 4, 0);
  const RasterPolygon* result = cover.ctx->GetScratchPolygon(1);
  ASSERT_EQ(result->count, 4u);
  auto onBound = [](i32 c, i32 lo, i32 hi) {
    return c == lo * kOne || c == hi * kOne || c == hi * kOne - 1;
  };
  for (u32 i = 0; i < result->count; ++i) {
    const RasterVertex* v = cover.ctx->GetVertex(result->vertex[i]);
    ASSERT_NE(v, nullptr);
    EXPECT_TRUE(onBound(v->screenX, 6, 20)) << i << ": " << v->screenX;
    EXPECT_TRUE(onBound(v->screenY, 3, 9)) << i << ": " << v->screenY;
  }
}

TEST(RasterClip, ClipInterpolatesInterpolantsAndWeights) {
  Rig rig;
  rig.ctx->SetI32(RasterOffset::InterpolantCount, 2);
  const u32 stride = Stride(rig);
  u32 address = 0;
  RasterVertex* p = rig.ctx->AllocPoolWords(static_cast<i32>(3 * stride), &address);
  ASSERT_NE(p, nullptr);
  auto at = [&](u32 i) { return reinterpret_cast<RasterVertex*>(reinterpret_cast<u32*>(p) + i * stride); };
  const i32 xs[3] = {0, 40 * kOne, 0};
  const i32 ys[3] = {0, 0, 10 * kOne};
  std::memset(static_cast<void*>(p), 0, 3 * stride * 4);
  for (u32 i = 0; i < 3; ++i) {
    at(i)->screenX = xs[i];
    at(i)->screenY = ys[i];
    at(i)->clipW = kOne;
    at(i)->objectW = kOne;
    at(i)->interpolant[0] = xs[i];       // follows x
    at(i)->interpolant[1] = 100 * kOne;  // constant
  }
  RasterPolygon in{3, {address, address + stride * 4, address + 2 * stride * 4}};
  RasterPolygon out{};
  ASSERT_TRUE(ClipPolygonToBounds(rig.ctx.get(), &in, &out, RasterAxis_ScreenX, 0, 20 * kOne));
  ASSERT_EQ(out.count, 4u);
  for (u32 i = 0; i < out.count; ++i) {
    const RasterVertex* v = rig.ctx->GetVertex(out.vertex[i]);
    EXPECT_LE(v->screenX, 20 * kOne);
    EXPECT_NEAR(v->interpolant[0], v->screenX, 2);
    EXPECT_NEAR(v->interpolant[1], 100 * kOne, 2);
    EXPECT_NEAR(v->clipW, kOne, 2);
  }
  // Fewer than three input vertices: empty result, success.
  in.count = 2;
  EXPECT_TRUE(ClipPolygonToBounds(rig.ctx.get(), &in, &out, RasterAxis_ScreenX, 0, 20 * kOne));
  EXPECT_EQ(out.count, 0u);
}

TEST(RasterClip, ClipLineParamMovesByTheExactQuotient) {
  // p at the origin moves toward q = (30000, -30000) px by num / den, to
  // the unit (the reciprocal table would put a third of the way 20 units off).
  struct Case {
    const char* name;
    i64 num, den;
    double x;  // where p lands on x, in pixels; y is -x
  };
  const Case cases[] = {
      {"a third", 1, 3, 10000},
      {"both negative", -1, -3, 10000},
      {"a negative quotient moves away from q", 1, -3, -10000},
      {"distances wider than 32 bits", i64{1} << 40, i64{3} << 40, 10000},
      {"a zero divisor leaves p", 5, 0, 0},
      {"a quotient beyond the range leaves p", INT64_MIN, 1, 0},
  };
  Rig rig;
  for (const Case& c : cases) {
    RasterVertex p{}, q{};
    p.clipW = q.clipW = kOne;
    q.screenX = 30000 * kOne;
    q.screenY = -30000 * kOne;
    ClipLineParam(rig.ctx.get(), &p, &q, c.num, c.den);
    EXPECT_NEAR(p.screenX, c.x * kOne, 1) << c.name;
    EXPECT_NEAR(p.screenY, -c.x * kOne, 1) << c.name;
    EXPECT_EQ(p.clipW, kOne) << c.name;
  }
}

// ---------------------------------------------------------------------------
// The pool

TEST(RasterPool, AFullPoolDrawsNothing) {
  // Image draw: used + 4 * stride >= capacity draws nothing; one word less
  // of use draws.
  for (i32 spare : {0, 1}) {
    Rig rig;
    BindTexturedSpan(rig.ctx.get(), 1);
    std::vector<u32> texture(4 * 4, 0xFFFFFFFFu);
    TextureUnit* tu = rig.ctx->GetTextureUnit(0);
    tu->b.format = RSBFormat_A8R8G8B8;
    tu->b.width = 4;
    tu->b.height = 4;
    ASSERT_TRUE(rig.ctx->SetTextureLevel(0, 0, texture.data(), 64));
    const i32 need = 4 * static_cast<i32>(Stride(rig));
    rig.ctx->SetPoolUsed(rig.ctx->GetPoolCapacity() - need - spare);
    const i32 u[4] = {0, 0, 4 * kOne, 4 * kOne};
    const i32 v[4] = {0, 4 * kOne, 4 * kOne, 0};
    rig.ctx->GetTransformStack()->Top()->tx = 2 * kOne;
    RenderTexturedQuad(rig.ctx.get(), 4 * kOne, 4 * kOne, u, v, 0);
    EXPECT_EQ(rig.Colour().Mask().find('#') != std::string::npos, spare == 1) << spare;
    // The modes and functions are set either way.
    EXPECT_EQ(rig.ctx->GetScreenSpaceMode(), 1);
    EXPECT_EQ(rig.ctx->m_pfnPolygon, &ClipAndDrawPolygon);
  }
  // Polygons and rectangles likewise, and nothing at all happens.
  for (i32 spare : {0, 1}) {
    Rig rig;
    rig.SetPoints({2, 2, 9, 2, 9, 9});
    rig.ctx->SetPoolUsed(rig.ctx->GetPoolCapacity() - 3 * static_cast<i32>(Stride(rig)) - spare);
    RenderPolygon(rig.ctx.get(), 0, 3, 0);
    EXPECT_EQ(rig.Colour().Mask().find('#') != std::string::npos, spare == 1) << spare;
    Rig rect;
    rect.SetPoints({2, 2, 9, 9});
    rect.ctx->SetPoolUsed(rect.ctx->GetPoolCapacity() - 4 * static_cast<i32>(Stride(rect)) - spare);
    RenderRectList(rect.ctx.get(), 0, 2, 0);
    EXPECT_EQ(rect.Colour().Mask().find('#') != std::string::npos, spare == 1) << spare;
  }
}

TEST(RasterPool, NoRoomForAClipVertexDropsThePolygon) {
  Rig rig;
  rig.SetPoints({20, 4, 40, 4, 40, 12, 20, 12});
  // Room for the four records and one clip vertex, not two.
  rig.ctx->SetPoolUsed(rig.ctx->GetPoolCapacity() - 6 * static_cast<i32>(Stride(rig)));
  RenderPolygon(rig.ctx.get(), 0, 4, 0);
  EXPECT_EQ(rig.Colour().Mask().find('#'), std::string::npos);
  EXPECT_TRUE(rig.Intact());
}

// ---------------------------------------------------------------------------
// Lines

struct LineCall {
  i32 x, y;  // pixel of the first end point
  i32 dx, dy;
  i16 pitch;
  u32 colour;
};
std::vector<LineCall> g_lines;
const u8* g_linePixels = nullptr;
u32 g_linePitch = 0, g_lineBpp = 0;

void RecordLine(const BlitLineDesc* desc) {
  const std::ptrdiff_t offset = desc->m_pDst - g_linePixels;
  u32 colour = 0;
  std::memcpy(&colour, desc->m_pColor, 4);
  EXPECT_EQ(desc->m_colorFormat, static_cast<u32>(RSBFormat_A8R8G8B8));
  g_lines.push_back({static_cast<i32>(offset % g_linePitch) / static_cast<i32>(g_lineBpp),
                     static_cast<i32>(offset / g_linePitch), desc->m_dx, desc->m_dy, desc->m_dstPitch, colour});
}

std::vector<LineCall> DrawLines(Rig& rig, std::initializer_list<double> points, BlitOpFn op = BlitOpFn(RecordLine)) {
  rig.SetPoints(points);
  g_lines.clear();
  g_linePixels = rig.target.colour ? rig.Colour().Pixels() : nullptr;
  g_linePitch = rig.target.colour ? rig.Colour().pitch : 1;
  g_lineBpp = rig.target.colour ? rig.Colour().bpp : 1;
  RenderLineList(rig.ctx.get(), 0, static_cast<i32>(points.size() / 2), op, 0);
  return g_lines;
}

TEST(RasterLines, EndPointRounding) {
  Rig rig;
  rig.ctx->SetColor(0x80, 0x11, 0x22, 0x33);
  auto lines = DrawLines(rig, {2, 10, 8, 10});
  ASSERT_EQ(lines.size(), 1u);
  // The first end's row is taken upward and lowered by one; the second's is
  // truncated: y = 10.0 gives rows 9 and 10.
  EXPECT_EQ(lines[0].x, 2);
  EXPECT_EQ(lines[0].y, 9);
  EXPECT_EQ(lines[0].dx, 6);
  EXPECT_EQ(lines[0].dy, 1);
  EXPECT_EQ(lines[0].pitch, 64);
  EXPECT_EQ(lines[0].colour, 0x80112233u);

  // y = 10.75: rows 10 and 10.
  lines = DrawLines(rig, {2.75, 10.75, 8.25, 10.75});
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].x, 2);
  EXPECT_EQ(lines[0].y, 10);
  EXPECT_EQ(lines[0].dx, 6);
  EXPECT_EQ(lines[0].dy, 0);
}

TEST(RasterLines, ClampedToClipAndViewport) {
  Rig rig;
  // An end exactly at clip right is clamped to column right - 1.
  auto lines = DrawLines(rig, {4, 5, 32, 5});
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].x + lines[0].dx, 31);

  // Crossing the left bound: clipped onto it.
  lines = DrawLines(rig, {-10, 20, 10, 20});
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].x, 0);
  EXPECT_EQ(lines[0].x + lines[0].dx, 10);

  // Both ends beyond one bound: skipped.
  EXPECT_TRUE(DrawLines(rig, {40, 2, 50, 30}).empty());

  // A clip rectangle larger than the target: the viewport still holds.
  rig.ctx->SetClip(-100 * kOne, 200 * kOne, -100 * kOne, 200 * kOne);
  lines = DrawLines(rig, {-50, -40, 150, 180});
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].x, 0);
  EXPECT_EQ(lines[0].y, 0);
  EXPECT_EQ(lines[0].x + lines[0].dx, 31);
  EXPECT_EQ(lines[0].y + lines[0].dy, 31);

  // With a real line operation nothing lands outside the target.
  rig.ctx->SetColor(255, 255, 255, 255);
  DrawLines(rig, {-50, -40, 150, 180, 200, -70, -90, 40, 16, -300, 16, 300},
            BlitOpFn(CBlit_Line_R5G6B5));
  EXPECT_NE(rig.Colour().Mask().find('#'), std::string::npos);
  EXPECT_TRUE(rig.Intact());
}

TEST(RasterLines, DiagonalLinesAreClippedAtEachBound) {
  // Clip x 4..28, y 6..26. Each line crosses one bound a quarter or half a
  // pixel from a row or column edge; the end beyond it moves along the line
  // onto the bound.
  struct Case {
    const char* name;
    std::vector<double> ends;  // first end, second end
    bool drawn;
    i32 x, y, dx, dy;  // first end pixel and the way to the second
  };
  const Case cases[] = {
      {"first end right", {34, 10.25, 20, 24.25}, true, 27, 15, -7, 9},
      {"second end right", {20, 24.25, 34, 10.25}, true, 20, 23, 7, -7},
      {"first end left", {-2, 10.25, 12, 24.25}, true, 4, 15, 8, 9},
      {"second end left", {12, 24.25, -2, 10.25}, true, 12, 23, -8, -7},
      {"first end below", {10.5, 30, 24.5, 16}, true, 14, 25, 10, -9},
      {"second end below", {24.5, 16, 10.5, 30}, true, 24, 15, -10, 10},
      {"first end above", {10.5, 0, 24.5, 14}, true, 16, 6, 8, 8},
      {"second end above", {24.5, 14, 10.5, 0}, true, 24, 13, -8, -7},
      // Left of the top left corner: once on the left bound, the line is
      // wholly above the top one.
      {"outside a corner", {-2, 8, 8, -2}, false, 0, 0, 0, 0},
      // An end some 20,000 px out moves along the line onto the left bound,
      // at y = 16.47.
      {"second end far out", {6.75, 7.75, -6076.25, 19300.5}, true, 6, 7, -2, 9},
      {"first end far out", {-6076.25, 19300.5, 6.75, 7.75}, true, 4, 15, 2, -8},
      // Across both bounds of one axis: the end clipped second moves along
      // the line, onto y = 15.45 at x = 4 and 16.65 at x = 28 (x 10.25 at
      // y = 6 and 15.25 at y = 26 for the steep one).
      {"across left and right", {-100, 10.25, 100, 20.25}, true, 4, 14, 23, 2},
      {"across right and left", {100, 20.25, -100, 10.25}, true, 27, 16, -23, -1},
      {"across top and bottom", {6.25, -10, 26.25, 70}, true, 10, 6, 5, 19},
      {"across bottom and top", {26.25, 70, 6.25, -10}, true, 15, 25, -5, -19},
  };
  for (const Case& c : cases) {
    Rig rig;
    rig.ctx->SetClip(4 * kOne, 28 * kOne, 6 * kOne, 26 * kOne);
    const auto lines = DrawLines(rig, {c.ends[0], c.ends[1], c.ends[2], c.ends[3]});
    if (!c.drawn) {
      EXPECT_TRUE(lines.empty()) << c.name;
      continue;
    }
    ASSERT_EQ(lines.size(), 1u) << c.name;
    EXPECT_EQ(lines[0].x, c.x) << c.name;
    EXPECT_EQ(lines[0].y, c.y) << c.name;
    EXPECT_EQ(lines[0].dx, c.dx) << c.name;
    EXPECT_EQ(lines[0].dy, c.dy) << c.name;
  }
  // A clip reaching near the end of the 16.16 range, with the line's second
  // end inside it more than 32767 pixels from the first.
  Rig far;
  far.ctx->SetClip(-32767 * kOne, 28 * kOne, -32767 * kOne, 26 * kOne);
  const auto lines = DrawLines(far, {34, 20.25, -32740, -16364});
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].x, 27);
  EXPECT_EQ(lines[0].y, 16);  // y = 17.25 on the bound
  EXPECT_EQ(lines[0].dx, -27);  // the second end held to the target
  EXPECT_EQ(lines[0].dy, -16);
}

TEST(RasterLines, MissingOperationIsAnAssertion) {
  Rig rig;
  AssertReset();
  DrawLines(rig, {1, 1, 5, 5}, BlitOpFn());
  EXPECT_EQ(AssertGetCount(), 1u);
  EXPECT_STREQ(AssertGetLastExpression(), "blitOp");
  AssertReset();
}

// ---------------------------------------------------------------------------
// Bad input: nothing is drawn outside the target and nothing is read past
// the caller's vertices (the vertex arrays are sized exactly, so ASan sees a
// read one vertex too far).

TEST(RasterBadInput, PolygonCountsAreChecked) {
  for (i32 count : {-1, 0, 1, 2, 12, 15, INT_MAX}) {
    Rig rig;
    std::vector<i32> words;
    for (i32 i = 0; i < (count > 0 && count < 100 ? count : 1); ++i) {
      words.push_back((4 + i) * kOne);
      words.push_back((3 + (i * 7) % 20) * kOne);
    }
    rig.SetVertices(words);
    RenderPolygon(rig.ctx.get(), 0, count, 0);
    EXPECT_EQ(rig.ctx->GetPoolUsed(), 0) << count;
    EXPECT_EQ(rig.Colour().Mask().find('#'), std::string::npos) << count;
  }
  // Eleven vertices are accepted.
  Rig rig;
  std::vector<i32> words;
  for (i32 i = 0; i < 11; ++i) {
    const double a = i * 2 * 3.14159265 / 11;
    words.push_back(static_cast<i32>((16 + 10 * std::cos(a)) * kOne));
    words.push_back(static_cast<i32>((16 + 10 * std::sin(a)) * kOne));
  }
  rig.SetVertices(words);
  RenderPolygon(rig.ctx.get(), 0, 11, 0);
  EXPECT_NE(rig.Colour().Mask().find('#'), std::string::npos);
}

TEST(RasterBadInput, AStarWhoseClipWouldPassFifteenVerticesIsDropped) {
  // Eleven points alternating far outside and inside: every edge crosses the
  // bounds, so the clipped outline would need more than 15 vertices.
  Rig rig;
  std::vector<i32> words;
  for (i32 i = 0; i < 11; ++i) {
    const double a = i * 2 * 3.14159265 / 11;
    const double r = (i % 2 == 0) ? 60 : 3;
    words.push_back(static_cast<i32>((16 + r * std::cos(a)) * kOne));
    words.push_back(static_cast<i32>((16 + r * std::sin(a)) * kOne));
  }
  rig.SetVertices(words);
  rig.ctx->SetClip(8 * kOne, 24 * kOne, 8 * kOne, 24 * kOne);
  RenderPolygon(rig.ctx.get(), 0, 11, 0);
  EXPECT_TRUE(rig.Intact());
  for (u32 i = 0; i < 2; ++i) EXPECT_LE(rig.ctx->GetScratchPolygon(i)->count, kRasterPolygonMaxVertices);
  EXPECT_LE(rig.ctx->GetClipWorkList()->count, kRasterPolygonMaxVertices);
}

TEST(RasterBadInput, OddListsIgnoreTheTrailingVertex) {
  Rig rects;
  rects.SetPoints({2, 2, 6, 6, 20, 20});  // exactly three vertices
  RenderRectList(rects.ctx.get(), 0, 3, 0);
  EXPECT_EQ(rects.Colour().Mask(), MaskOf(32, 32, [](u32 x, u32 y) { return x >= 2 && x < 6 && y >= 2 && y < 6; }));
  EXPECT_EQ(static_cast<u32>(rects.ctx->GetPoolUsed()), 4 * Stride(rects));

  Rig lines;
  EXPECT_EQ(DrawLines(lines, {2, 2, 9, 9, 20, 20}).size(), 1u);
  EXPECT_EQ(static_cast<u32>(lines.ctx->GetPoolUsed()), 2 * Stride(lines));

  // A single vertex is no pair at all.
  Rig one;
  one.SetPoints({2, 2});
  RenderRectList(one.ctx.get(), 0, 1, 0);
  RenderLineList(one.ctx.get(), 0, 1, BlitOpFn(RecordLine), 0);
  EXPECT_EQ(one.ctx->GetPoolUsed(), 0);
}

TEST(RasterBadInput, NegativeAndOverflowingCountsAreRejected) {
  Rig rig;
  rig.SetPoints({2, 2, 6, 6});
  g_lines.clear();
  RenderLineList(rig.ctx.get(), 0, -2, BlitOpFn(RecordLine), 0);
  RenderLineList(rig.ctx.get(), 0, INT_MAX, BlitOpFn(RecordLine), 0);
  RenderRectList(rig.ctx.get(), 0, 0xFFFFFFFFu, 0);
  RenderRectList(rig.ctx.get(), 0, 0x80000000u, 0);
  RenderRectList(rig.ctx.get(), -2, 2, 0);
  RenderRectList(rig.ctx.get(), INT_MAX, 2, 0);
  RenderLineList(rig.ctx.get(), INT_MAX - 1, 4, BlitOpFn(RecordLine), 0);
  RenderPolygon(rig.ctx.get(), -1, 3, 0);
  // A bound interpolant count makes every record bigger: count x stride
  // would pass 32 bits for large counts.
  rig.ctx->SetI32(RasterOffset::InterpolantCount, 20);
  RenderRectList(rig.ctx.get(), 0, 0x7FFFFFFEu, 0);
  RenderLineList(rig.ctx.get(), 0, 0x7FFFFFFE, BlitOpFn(RecordLine), 0);
  EXPECT_TRUE(g_lines.empty());
  EXPECT_EQ(rig.ctx->GetPoolUsed(), 0);
  EXPECT_EQ(rig.Colour().Mask().find('#'), std::string::npos);
}

TEST(RasterBadInput, AFetcherWritingPastTheRecordIsRefused) {
  Rig rig;
  rig.SetPoints({2, 2, 9, 2, 9, 9});
  rig.ctx->GetFetcher()->m_destination = 13;  // words 13 and 14 of a 14-word record
  RenderPolygon(rig.ctx.get(), 0, 3, 0);
  EXPECT_EQ(rig.ctx->GetPoolUsed(), 0);
  EXPECT_EQ(rig.Colour().Mask().find('#'), std::string::npos);
}

TEST(RasterBadInput, NoColourPlaneOrNoDepthPlaneSkipsTheDraw) {
  // A target without a colour plane.
  Rig noColour(0, RSBFormat_Z32);
  EXPECT_EQ(noColour.ctx->GetPlaneFirstRow(RasterPlane_Color), 0u);
  noColour.SetPoints({2, 2, 9, 9});
  RenderRectList(noColour.ctx.get(), 0, 2, 0);
  EXPECT_EQ(noColour.ctx->GetPoolUsed(), 0);
  EXPECT_TRUE(DrawLines(noColour, {1, 1, 5, 5}).empty());
  const i32 u[4] = {0, 0, kOne, kOne}, v[4] = {0, kOne, kOne, 0};
  RenderTexturedQuad(noColour.ctx.get(), kOne, kOne, u, v, 0);
  EXPECT_EQ(noColour.ctx->GetPoolUsed(), 0);
  EXPECT_TRUE(noColour.Intact());

  // Depth test or write without a depth plane.
  for (int which = 0; which < 2; ++which) {
    Rig rig;
    rig.SetPoints({2, 2, 9, 9});
    if (which == 0) rig.ctx->SetDepthTest(1);
    if (which == 1) rig.ctx->SetDepthWrite(1);
    RenderRectList(rig.ctx.get(), 0, 2, 0);
    EXPECT_EQ(rig.Colour().Mask().find('#'), std::string::npos) << which;
    // Spans refuse as well when called on their own.
    rig.ctx->SetPlaneRow(RasterPlane_Color, rig.ctx->GetPlaneFirstRow(RasterPlane_Color));
    FillSpanSolid(rig.ctx.get(), 0, 10 * kOne);
    EXPECT_EQ(rig.Colour().Mask().find('#'), std::string::npos) << which;
  }
  // Lines need no depth plane.
  Rig lines;
  lines.ctx->SetDepthTest(1);
  EXPECT_EQ(DrawLines(lines, {1, 1, 5, 5}).size(), 1u);
}

TEST(RasterBadInput, AViewportLargerThanTheTargetStaysInside) {
  Rig rig;
  rig.ctx->SetViewport(-100, -100, 300, 300);
  rig.ctx->SetClip(-200 * kOne, 400 * kOne, -200 * kOne, 400 * kOne);
  rig.SetPoints({-50, -60, 140, 10, 90, 150, -30, 70});
  RenderPolygon(rig.ctx.get(), 0, 4, 0);
  rig.ctx->SetPoolUsed(0);
  DrawLines(rig, {-50, -40, 150, 180, 31, -300, 31, 300}, BlitOpFn(CBlit_Line_R5G6B5));
  EXPECT_TRUE(rig.Intact());
}

TEST(RasterBadInput, ExtremeCoordinatesStayDefined) {
  Rig rig;
  rig.SetVertices({-0x7FFF0000, -0x7FFF0000, 0x7FFF0000, -0x7FFF0000, 0x7FFF0000, 0x7FFF0000, -0x7FFF0000,
                   0x7FFF0000});
  RenderPolygon(rig.ctx.get(), 0, 4, 0);
  EXPECT_NE(rig.Colour().Mask().find('#'), std::string::npos);
  EXPECT_TRUE(rig.Intact());
  // Nothing to clip: the scan converter walks the huge polygon itself.
  std::memset(rig.Colour().Pixels(), 0, 32 * 32 * 2);
  rig.ctx->SetPoolUsed(0);
  rig.ctx->SetClip(INT_MIN, INT_MAX, INT_MIN, INT_MAX);
  rig.ctx->GetFetcher()->Setup(rig.vertices.data(), 2, 4, 0, 0, 8);
  RenderPolygon(rig.ctx.get(), 0, 4, 0);
  EXPECT_EQ(rig.Colour().Mask(), MaskOf(32, 32, [](u32, u32) { return true; }));
  rig.ctx->SetPoolUsed(0);
  DrawLines(rig, {-30000, -30000, 30000, 30000}, BlitOpFn(CBlit_Line_R5G6B5));
  EXPECT_TRUE(rig.Intact());
}

TEST(RasterBadInput, TexturedQuadWithoutCoordinateInterpolants) {
  // The bound count has no room for u and v: they are not written.
  Rig rig;
  rig.ctx->SetI32(RasterOffset::InterpolantCount, 0);
  const i32 u[4] = {0, 0, kOne, kOne}, v[4] = {0, kOne, kOne, 0};
  RenderTexturedQuad(rig.ctx.get(), 8 * kOne, 8 * kOne, u, v, 0);
  EXPECT_EQ(static_cast<u32>(rig.ctx->GetPoolUsed()), 4 * Stride(rig));
  AssertReset();
  RenderTexturedQuad(rig.ctx.get(), 8 * kOne, 8 * kOne, nullptr, v, 0);
  EXPECT_EQ(AssertGetCount(), 1u);
  AssertReset();
  EXPECT_TRUE(rig.Intact());
}

TEST(RasterBadInput, CorruptPolygonRecordsAreRefused) {
  Rig rig;
  rig.SetPoints({2, 2, 9, 2, 9, 9});
  RenderPolygon(rig.ctx.get(), 0, 3, 0);
  RasterPolygon* p = rig.ctx->GetCurrentPolygon();
  RasterPolygon bad = *p;
  bad.count = 16;
  ClipAndDrawPolygon(rig.ctx.get(), &bad);
  ScanConvertPolygon(rig.ctx.get(), &bad);
  DrawTriangleGradients(rig.ctx.get(), &bad);
  bad = *p;
  bad.vertex[1] = 12345;  // no pool record
  ClipAndDrawPolygon(rig.ctx.get(), &bad);
  DrawTriangleFan(rig.ctx.get(), &bad);
  DrawPolygonOutline(rig.ctx.get(), &bad);
  bad.vertex[1] = rig.ctx->GetAddressMap().GetBase(RasterRegion_VertexPool) + 4 * (2000 - 3);  // runs past the pool
  ScanConvertPolygon(rig.ctx.get(), &bad);
  EXPECT_TRUE(rig.Intact());
}

// ---------------------------------------------------------------------------
// The outline primitive

TEST(RasterOutline, DrawsTheClosedOutlineIntoTheOwnColourSlot) {
  Rig rig;
  TBitmapManager* manager = rig.ctx->GetBitmapManager();
  ASSERT_NE(manager, nullptr);
  const i32 slot = manager->AddBitmap(16, 16, RSBFormat_R5G6B5, 0);
  ASSERT_EQ(slot, 0);
  rig.ctx->SetU32(RasterOffset::OwnPlaneSlots, static_cast<u32>(slot));
  rig.ctx->SetU32(RasterOffset::OutlineFlag, 1);
  rig.SetPoints({2, 3, 10, 3, 10, 12, 2, 12});
  RenderPolygon(rig.ctx.get(), 0, 4, 0);
  const u16* pixels = reinterpret_cast<const u16*>(manager->GetSlotLevel(slot, 0));
  std::string mask;
  for (u32 y = 0; y < 16; ++y) {
    for (u32 x = 0; x < 16; ++x) mask += pixels[y * 16 + x] == 0xFFFF ? '#' : '.';
    mask += '\n';
  }
  EXPECT_EQ(mask, MaskOf(16, 16, [](u32 x, u32 y) {
              return ((y == 3 || y == 12) && x >= 2 && x <= 10) || ((x == 2 || x == 10) && y >= 3 && y <= 12);
            }));
  EXPECT_EQ(rig.Colour().Mask().find('#'), std::string::npos);  // nothing in the target
}

}  // namespace
