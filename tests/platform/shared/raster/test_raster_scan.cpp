// Scan conversion, gradients, the solid span and the span calling convention.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "CShader_MGL.h"
#include "Debug.h"
#include "FixedMath.h"
#include "RasterPolygon.h"
#include "RasterScan.h"
#include "RasterSpanCall.h"
#include "RasterTestRig.h"

using namespace rastertest;

namespace {

// One pixel in the 16.16 fixed-point form used for span ends, depths, gradients, transforms and
// texture coordinates.
constexpr i32 kOne = 0x10000;

// A rectangle from (x0, y0) to (x1, y1) in pixels through the rectangle list.
void DrawRect(Rig& rig, double x0, double y0, double x1, double y1) {
  // The two points are opposite corners in pixels; the last argument of RenderRectList is 0 here,
  // and TransformAndFlipPlaceThePolygon passes 1 to mirror the rows instead.
  rig.SetPoints({x0, y0, x1, y1});
  RenderRectList(rig.ctx.get(), 0, 2, 0);
}

// ---------------------------------------------------------------------------
// Solid fills

TEST(RasterFill, RectangleFillsRowsAndColumnsTenToNineteen) {
  Rig rig;
  rig.PrepareSolid(255, 0, 0);
  DrawRect(rig, 10, 10, 20, 20);
  // Mask marks each written pixel '#' and every other '.', so this checks that columns and rows 10
  // to 19 are written and 20 is not: the far corner's row and column are exclusive.
  EXPECT_EQ(rig.Colour().Mask(), MaskOf(32, 32, [](u32 x, u32 y) { return x >= 10 && x < 20 && y >= 10 && y < 20; }));
  // 0xF800 is red 255 packed as R5G6B5, (0xF8 << 8), with green and blue zero.
  EXPECT_EQ(rig.Colour().Get(10, 10), 0xF800u);
  EXPECT_EQ(rig.Colour().Get(19, 19), 0xF800u);
  EXPECT_TRUE(rig.Intact());
}

TEST(RasterFill, PacksTheColourForEachSpanFormat) {
  struct Case {
    u32 format;
    i32 r, g, b;
    u32 expected;
  };
  // Worked numbers for 0x12, 0x34, 0x56: R5G6B5 gives 0x0A | 0x1A0 | 0x1000 = 0x11AA, and
  // X14R6G6B6 gives 0x15 + 0x340 + 0x4000 = 0x4355; white fills all 16 or all 18 bits.
  const Case cases[] = {
      {RSBFormat_R5G6B5, 0x12, 0x34, 0x56, (0x56 >> 3) | (0x34 & 0xFC) << 3 | (0x12 & 0xF8) << 8},
      {RSBFormat_X14R6G6B6, 0x12, 0x34, 0x56, (0x56 >> 2) + (0x34 & 0xFC) * 16 + ((0x12 & 0xFC) << 10)},
      {RSBFormat_X8R8G8B8, 0x12, 0x34, 0x56, 0xFF123456u},
      {RSBFormat_X14R6G6B6, 255, 255, 255, 0x3FFFFu},
      {RSBFormat_R5G6B5, 255, 255, 255, 0xFFFFu},
  };
  for (const Case& c : cases) {
    Rig rig(c.format);
    rig.PrepareSolid(c.r, c.g, c.b);
    // Corners (1, 1) and (3, 2) cover exactly pixels (1, 1) and (2, 1), so column 3 checks the
    // exclusive right end.
    DrawRect(rig, 1, 1, 3, 2);
    EXPECT_EQ(rig.Colour().Get(1, 1), c.expected) << std::hex << c.format;
    EXPECT_EQ(rig.Colour().Get(2, 1), c.expected) << std::hex << c.format;
    EXPECT_EQ(rig.Colour().Get(3, 1), 0u);
    EXPECT_TRUE(rig.Intact());
  }
}

TEST(RasterFill, OtherColourFormatsAreNotWritten) {
  // A8R8G8B8 is none of the three span formats packed above; a full-viewport rectangle must leave
  // every pixel zero.
  Rig rig(RSBFormat_A8R8G8B8);
  DrawRect(rig, 0, 0, 32, 32);
  EXPECT_EQ(rig.Colour().Mask(), MaskOf(32, 32, [](u32, u32) { return false; }));
}

// FillSpanSolid on row 0 with the given 16.16 ends.
std::string SpanMask(Rig& rig, i32 x0, i32 x1) {
  // Clears the whole 32 x 32 plane of two-byte pixels so each case starts blank, then points the
  // colour row at row 0 so the span lands there; only the first 32 mask characters, row 0, are
  // returned.
  std::memset(rig.Colour().Pixels(), 0, 32 * 32 * 2);
  rig.ctx->SetPlaneRow(RasterPlane_Color, rig.ctx->GetPlaneFirstRow(RasterPlane_Color));
  FillSpanSolid(rig.ctx.get(), x0, x1);
  return rig.Colour().Mask().substr(0, 32);
}

std::string Columns(i32 first, i32 last) {
  // With last below first the loop never runs and the row stays all '.', which is how the cases
  // below write "nothing".
  std::string s(32, '.');
  for (i32 x = first; x <= last; ++x) s[x] = '#';
  return s;
}

TEST(RasterFill, SpanEndsRoundToPixelCentres) {
  Rig rig;
  struct Case {
    i32 x0, x1;
    i32 first, last;  // last < first: nothing
  };
  // A pixel is written when its centre x + 0.5 lies between the ends, a centre exactly on an end
  // counting as inside: in the third case the ends are 2.50002 and 5.49998, so centres 2.5 and 5.5
  // miss and only 3.5 and 4.5 remain, giving columns 3 and 4.
  const Case cases[] = {
      {0x28000, 0x58000, 2, 5},                // 2.5 .. 5.5 covers 2..5
      {2 * kOne, 5 * kOne, 2, 4},               // the end pixel is exclusive
      {2 * kOne + 0x8001, 5 * kOne + 0x7FFF, 3, 4},
      {6 * kOne, 6 * kOne + 0x6000, 6, 5},      // shorter than a pixel centre to centre: nothing
      {-3 * kOne, 40 * kOne, 0, 31},            // held to the viewport columns
      {-0x7FFFFFFF, 0x7FFFFFFF, 0, 31},         // extreme ends
      {10 * kOne, 4 * kOne, 10, 9},             // reversed: nothing
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SpanMask(rig, c.x0, c.x1), Columns(c.first, c.last)) << c.x0 << " " << c.x1;
  }
  // Viewport columns 4 up to but not including 9, so the 0 to 20 span is cut to columns 4..8.
  rig.ctx->SetViewport(4, 0, 9, 32);
  EXPECT_EQ(SpanMask(rig, 0, 20 * kOne), Columns(4, 8));
  EXPECT_TRUE(rig.Intact());
}

TEST(RasterFill, DepthTestAndWriteUseInterpolantZero) {
  Rig rig(RSBFormat_R5G6B5, RSBFormat_Z32);
  // With one interpolant, interpolant 0 is the value the depth test compares and writes.
  rig.ctx->SetI32(RasterOffset::InterpolantCount, 1);
  // z = 1.0 + x * 1.0 along row 0.
  rig.ctx->GetWords(RasterOffset::LeftEdge, 1)[0] = kOne;
  // LeftEdge word 0 is the value at the row's first pixel and LeftStep word 0 its change per
  // pixel, so pixel x gets 1 + x with no half-pixel offset.
  rig.ctx->GetWords(RasterOffset::LeftStep, 1)[0] = kOne;
  GuardedPlane& depth = *rig.target.depth;
  for (u32 x = 0; x < 32; ++x) depth.Set(x, 0, 8 * kOne);  // stored depth 8.0
  rig.ctx->SetPlaneRow(RasterPlane_Color, rig.ctx->GetPlaneFirstRow(RasterPlane_Color));
  rig.ctx->SetPlaneRow(RasterPlane_Depth, rig.ctx->GetPlaneFirstRow(RasterPlane_Depth));

  rig.ctx->SetDepthTest(1);
  rig.ctx->SetDepthWrite(0);
  FillSpanSolid(rig.ctx.get(), 0, 16 * kOne);
  // z at pixel x is 1 + x: drawn where 1 + x > 8, i.e. from x = 8.
  EXPECT_EQ(rig.Colour().Mask().substr(0, 32), Columns(8, 15));
  // Depth writes are off, so the stored 8.0 survives even where the colour was drawn.
  EXPECT_EQ(depth.Get(10, 0), static_cast<u32>(8 * kOne));

  rig.ctx->SetDepthTest(0);
  rig.ctx->SetDepthWrite(1);
  FillSpanSolid(rig.ctx.get(), 0, 4 * kOne);
  // With the test off and writes on, pixels 0..3 take 1 + x whatever was stored, and pixel 4,
  // outside the 0 to 4.0 span, keeps 8.0.
  for (u32 x = 0; x < 4; ++x) EXPECT_EQ(depth.Get(x, 0), static_cast<u32>((1 + x) * kOne)) << x;
  EXPECT_EQ(depth.Get(4, 0), static_cast<u32>(8 * kOne));
  EXPECT_TRUE(rig.Intact());
}

// ---------------------------------------------------------------------------
// Polygons

TEST(RasterScan, WindingDoesNotChangeThePixelsWithoutCulling) {
  Rig cw;
  // The second rig lists the same three vertices in the opposite order, so only the winding
  // differs.
  cw.SetPoints({4, 3, 27.5, 9.25, 11.75, 29});
  RenderPolygon(cw.ctx.get(), 0, 3, 0);
  Rig ccw;
  ccw.SetPoints({4, 3, 11.75, 29, 27.5, 9.25});
  RenderPolygon(ccw.ctx.get(), 0, 3, 0);
  const std::string mask = cw.Colour().Mask();
  EXPECT_EQ(mask, ccw.Colour().Mask());
  // Both follow the pixel-centre rule: a pixel is drawn when its centre lies
  // in the triangle, so the sloped edges fall where each row's centre
  // crosses them.
  EXPECT_EQ(mask, MaskOf(32, 32, [](u32 x, u32 y) { return CentreInside({4, 3, 27.5, 9.25, 11.75, 29}, x, y); }));

  // With culling, one winding is dropped for each orientation.
  for (u8 orientation = 0; orientation < 2; ++orientation) {
    Rig a, b;
    a.SetPoints({4, 3, 27.5, 9.25, 11.75, 29});
    b.SetPoints({4, 3, 11.75, 29, 27.5, 9.25});
    for (Rig* r : {&a, &b}) {
      // CullEnable and CullOrientation are single bytes in the context; the loop tries both
      // orientation values.
      r->ctx->SetU8(RasterOffset::CullEnable, 1);
      r->ctx->SetU8(RasterOffset::CullOrientation, orientation);
      RenderPolygon(r->ctx.get(), 0, 3, 0);
    }
    const bool aDrawn = a.Colour().Mask().find('#') != std::string::npos;
    const bool bDrawn = b.Colour().Mask().find('#') != std::string::npos;
    // Exactly one of the two windings must be dropped, and the one kept must match the unculled
    // pixels.
    EXPECT_NE(aDrawn, bDrawn) << int(orientation);
    EXPECT_EQ(aDrawn ? a.Colour().Mask() : b.Colour().Mask(), mask);
  }
}

TEST(RasterScan, ViewportRowsAreSkippedButTheEdgesStillAdvance) {
  Rig full;
  full.SetPoints({2, 1, 29, 6, 20, 30, 5, 22});
  RenderPolygon(full.ctx.get(), 0, 4, 0);
  Rig cut;
  cut.SetPoints({2, 1, 29, 6, 20, 30, 5, 22});
  // Viewport rows 8 up to but not including 15; the quad reaches from row 1 to row 30, so its
  // edges must be stepped through the rows above 8 before anything is drawn.
  cut.ctx->SetViewport(0, 8, 32, 15);
  RenderPolygon(cut.ctx.get(), 0, 4, 0);
  const std::string fullMask = full.Colour().Mask();
  const std::string cutMask = cut.Colour().Mask();
  for (u32 y = 0; y < 32; ++y) {
    // Mask rows are 33 characters apart: 32 pixels and one separator.
    const std::string row = cutMask.substr(y * 33, 32);
    if (y >= 8 && y < 15) {
      // Rows inside the viewport must equal the full draw exactly, which fails if the edges
      // restart at row 8 instead of advancing through the skipped rows.
      EXPECT_EQ(row, fullMask.substr(y * 33, 32)) << y;
    } else {
      EXPECT_EQ(row, std::string(32, '.')) << y;
    }
  }
}

TEST(RasterScan, RowsAreSampledAtTheirCentres) {
  struct Case {
    double top, bottom;
    u32 firstRow, lastRow;
  };
  // A row y is drawn when its centre y + 0.5 lies from top to bottom inclusive: for 9.9 and 14.6
  // the centres 10.5..14.5 qualify, while 9.5 is above the top and 15.5 below the bottom.
  const Case cases[] = {
      {10.4, 14.5, 10, 14},  // an edge ending on a row centre includes that row
      {10.6, 14.4, 11, 13},
      {10.0, 14.0, 10, 13},
      {9.9, 14.6, 10, 14},
  };
  for (const Case& c : cases) {
    Rig rig;
    // Corners of an axis-aligned rectangle in order; x from 3 to 12 covers columns 3..11.
    rig.SetPoints({3, c.top, 12, c.top, 12, c.bottom, 3, c.bottom});
    RenderPolygon(rig.ctx.get(), 0, 4, 0);
    EXPECT_EQ(rig.Colour().Mask(), MaskOf(32, 32, [&](u32 x, u32 y) {
                return x >= 3 && x < 12 && y >= c.firstRow && y <= c.lastRow;
              }))
        << c.top << " " << c.bottom;
  }
}

TEST(RasterScan, FanAndWholePolygonAgreeOnAConvexPolygon) {
  Rig whole;
  whole.SetPoints({3, 2, 25, 4, 29, 20, 12, 28, 2, 15});
  RenderPolygon(whole.ctx.get(), 0, 5, 0);
  // Drawing the same polygon triangle by triangle from vertex 0.
  Rig fan;
  fan.SetPoints({3, 2, 25, 4, 29, 20, 12, 28, 2, 15});
  // This first draw installs the raster functions and leaves the polygon current; the plane is
  // then cleared so only the fan's pixels are compared.
  RenderPolygon(fan.ctx.get(), 0, 5, 0);  // sets the functions
  std::memset(fan.Colour().Pixels(), 0, 32 * 32 * 2);
  // With whole-polygon mode off, DrawTriangleFan splits the polygon into triangles from vertex 0;
  // an equal mask means the inner diagonals leave no gaps and add no pixels.
  fan.ctx->SetWholePolygonMode(0);
  DrawTriangleFan(fan.ctx.get(), fan.ctx->GetCurrentPolygon());
  EXPECT_EQ(fan.Colour().Mask(), whole.Colour().Mask());
}

TEST(RasterScan, CollinearFirstVerticesTakeTheGradientsFromAWiderTriple) {
  // The first three vertices span no area; the polygon is still the
  // triangle without its second vertex.
  Rig rig;
  // Vertices 0, 1 and 2 all lie on y = 2, so no gradients can come from them; vertex 3 must be
  // used to form a triple with area.
  rig.SetPoints({2, 2, 10, 2, 20, 2, 20, 20});
  RenderPolygon(rig.ctx.get(), 0, 4, 0);
  Rig triangle;
  triangle.SetPoints({2, 2, 20, 2, 20, 20});
  RenderPolygon(triangle.ctx.get(), 0, 3, 0);
  // Guards against both draws being empty, which would make the equality check pass trivially.
  EXPECT_NE(triangle.Colour().Mask().find('#'), std::string::npos);
  EXPECT_EQ(rig.Colour().Mask(), triangle.Colour().Mask());
}

TEST(RasterLog2, Table) {
  struct Case {
    i32 v, expected;
  };
  // The results follow a piecewise-linear log2 plus one: the integer part is floor(log2 v) + 1 and
  // the fraction is linear in the mantissa, e.g. 3.0 = 1.5 x 2^1 gives 1 + 1 + 0.5 = 0x28000, and
  // 0x7FFFFFFF, just under 2^15 x 2, gives 15 + 0xFFFF/65536. Anything below 0.5, including
  // negatives, gives -1.0.
  const Case cases[] = {
      {0x10000, 0x10000}, {0x20000, 0x20000}, {0xC000, 0x8000},   {0x4000, -0x10000},
      {0x7FFF, -0x10000}, {0x8000, 0},        {-5, -0x10000},     {0x30000, 0x28000},
      {0x40000, 0x30000}, {0x1FFFF, 0x1FFFF}, {0x7FFFFFFF, 0x10000 * 15 + 0xFFFF},
  };
  // A null context is passed, so Log2Approx is expected to compute from v alone.
  for (const Case& c : cases) EXPECT_EQ(Log2Approx(nullptr, c.v), c.expected) << std::hex << c.v;
}

// ---------------------------------------------------------------------------
// Span calling convention

struct SpanCall {
  // The two span arguments and the colour row the span was called for.
  u32 a1, a2;
  i32 row;
  std::vector<i32> left, right;  // edge records (modes 1-2)
  std::vector<i32> rowValue, ddx, ddy;  // gradient arrays (modes 3-4)
};
// Filled by the recording span functions; each test clears it before the draw whose calls it
// checks.
std::vector<SpanCall> g_calls;

i32 CurrentRow(RasterContext* ctx) {
  const i32 pitch = ctx->GetPlanePitch(RasterPlane_Color);
  // The colour row pointer's distance from the first row, divided by the pitch, is the index of
  // the row being filled.
  return static_cast<i32>(ctx->GetPlaneRow(RasterPlane_Color) - ctx->GetPlaneFirstRow(RasterPlane_Color)) / pitch;
}

// In the gradient convention x0 and x1 are 16.16 ends; the 20 words at LeftEdge, LeftStep and
// RightStep hold each interpolant's row value, d/dx and d/dy, the edge-named offsets being reused
// for them.
void RecordGradientSpan(RasterContext* ctx, i32 x0, i32 x1) {
  SpanCall c{static_cast<u32>(x0), static_cast<u32>(x1), CurrentRow(ctx), {}, {}, {}, {}, {}};
  const i32* rv = ctx->GetWords(RasterOffset::LeftEdge, 20);
  const i32* dx = ctx->GetWords(RasterOffset::LeftStep, 20);
  const i32* dy = ctx->GetWords(RasterOffset::RightStep, 20);
  c.rowValue.assign(rv, rv + 20);
  c.ddx.assign(dx, dx + 20);
  c.ddy.assign(dy, dy + 20);
  g_calls.push_back(c);
}

// In the edge convention the arguments are context-space addresses of two 80-byte edge records;
// Translate maps each to a host pointer, and a null result leaves that vector empty so the size
// check in the test fails.
void RecordEdgeSpan(RasterContext* ctx, i32 a1, i32 a2) {
  SpanCall c{static_cast<u32>(a1), static_cast<u32>(a2), CurrentRow(ctx), {}, {}, {}, {}, {}};
  const i32* l = reinterpret_cast<const i32*>(ctx->Translate(static_cast<u32>(a1), 80, false));
  const i32* r = reinterpret_cast<const i32*>(ctx->Translate(static_cast<u32>(a2), 80, false));
  if (l != nullptr) c.left.assign(l, l + 20);
  if (r != nullptr) c.right.assign(r, r + 20);
  g_calls.push_back(c);
}

// A vertex array of x, y and then interpolant words (fetched from word 0).
void SetVertexWords(Rig& rig, std::vector<i32> words, u8 componentsPerVertex) {
  rig.vertices = std::move(words);
  rig.ctx->GetFetcher()->Setup(rig.vertices.data(), componentsPerVertex, 4, 0, 0,
                               static_cast<u8>(4 * componentsPerVertex));
}

TEST(RasterSpanCall, GradientModeHandsOverOrderedEndsAndPlanarGradients) {
  Rig rig;
  // Interpolant 0 = 2x + 3y + 1, fetched into object x, y only; the
  // interpolant words are written into the pool records below.
  rig.SetPoints({4, 3, 27.5, 9.25, 11.75, 29});
  rig.ctx->SetI32(RasterOffset::InterpolantCount, 1);
  BindSpanFunction(rig.ctx.get(), RecordGradientSpan);
  // Mode 4 selects the gradient convention recorded by RecordGradientSpan.
  rig.ctx->SetPrimitiveMode(4);
  g_calls.clear();
  // Draw once to place the vertices, then set the interpolant and redraw the
  // current polygon.
  RenderPolygon(rig.ctx.get(), 0, 3, 0);
  ASSERT_FALSE(g_calls.empty());
  RasterPolygon* p = rig.ctx->GetCurrentPolygon();
  for (u32 i = 0; i < 3; ++i) {
    RasterVertex* v = rig.ctx->GetVertex(p->vertex[i]);
    ASSERT_NE(v, nullptr);
    // deviceX and deviceY are 16.16, so this stores 2x + 3y + 1 in 16.16 for each vertex of the
    // placed triangle.
    v->interpolant[0] = static_cast<i32>((2.0 * v->deviceX + 3.0 * v->deviceY) + kOne);
  }
  g_calls.clear();
  // Calling DrawTriangleGradients directly redraws the current polygon with the new interpolant
  // values and no re-placing of vertices.
  DrawTriangleGradients(rig.ctx.get(), p);
  ASSERT_FALSE(g_calls.empty());
  // Starting one below the first row lets the first call pass the consecutive-row check.
  i32 previousRow = g_calls.front().row - 1;
  for (const SpanCall& c : g_calls) {
    EXPECT_EQ(c.row, previousRow + 1);
    previousRow = c.row;
    // The ends must arrive ordered, left then right, whichever way the triangle winds.
    EXPECT_LE(static_cast<i32>(c.a1), static_cast<i32>(c.a2));
    // Gradients carry the precision of the reduced area's reciprocal.
    EXPECT_NEAR(c.ddx[0], 2 * kOne, 64);
    EXPECT_NEAR(c.ddy[0], 3 * kOne, 64);
    // The value at the centre of pixel (x, row) is row value + x * d/dx.
    for (i32 x : {0, 7, 20}) {
      const double expected = 2.0 * (x + 0.5) * kOne + 3.0 * (c.row + 0.5) * kOne + kOne;
      // The row value is the plane extrapolated to the centre of column 0, so adding x steps lands
      // on centre (x + 0.5, row + 0.5): for row 10 and x = 7 that is 15 + 31.5 + 1 = 47.5. The
      // 2048 allowance is 1/32 of a unit.
      EXPECT_NEAR(c.rowValue[0] + static_cast<double>(x) * c.ddx[0], expected, 2048) << c.row << " " << x;
    }
  }
}

TEST(RasterSpanCall, ATopVertexOnARowCentreIncludesThatRow) {
  for (double top : {10.5, 10.5001, 10.4999}) {
    Rig rig;
    rig.SetPoints({8, top, 14, 20, 2, 20});
    BindSpanFunction(rig.ctx.get(), RecordGradientSpan);
    g_calls.clear();
    RenderPolygon(rig.ctx.get(), 0, 3, 0);
    ASSERT_FALSE(g_calls.empty());
    // A top at 10.4999 or exactly 10.5 still includes row 10's centre, while 10.5001 lies below it
    // and starts at row 11; the bottom at 20 ends on row 19 because centre 20.5 is past it.
    EXPECT_EQ(g_calls.front().row, top <= 10.5 ? 10 : 11) << top;
    EXPECT_EQ(g_calls.back().row, 19);
  }
}

TEST(RasterSpanCall, EdgeModeHandsOverEdgeRecordsOrderedByX) {
  Rig rig;
  // Interpolant 0 = y (fetched as the third component), so at each row the
  // records hold the row centre.
  SetVertexWords(rig,
                 {6 * kOne, 4 * kOne, 0, 0, 26 * kOne, 8 * kOne, 0, 0, 18 * kOne, 24 * kOne, 0, 0, 3 * kOne,
                  17 * kOne, 0, 0},
                 4);
  rig.ctx->SetI32(RasterOffset::InterpolantCount, 1);
  BindSpanFunction(rig.ctx.get(), RecordEdgeSpan);
  // Mode 1 selects ScanConvertPolygon with the edge-record convention recorded by RecordEdgeSpan.
  rig.ctx->SetPrimitiveMode(1);
  g_calls.clear();
  RenderPolygon(rig.ctx.get(), 0, 4, 0);
  RasterPolygon* p = rig.ctx->GetCurrentPolygon();
  for (u32 i = 0; i < 4; ++i) {
    RasterVertex* v = rig.ctx->GetVertex(p->vertex[i]);
    // Interpolant 0 becomes the vertex's device y, so along every edge it equals y and at each row
    // the records must hold the row centre.
    v->interpolant[0] = v->deviceY;
  }
  g_calls.clear();
  ScanConvertPolygon(rig.ctx.get(), p);
  // The quad's y runs from 4 to 24, so row centres 4.5 through 23.5 give 20 rows.
  ASSERT_EQ(g_calls.size(), 20u);  // rows 4 .. 23
  const u32 left = rig.ctx->GetAddress() + RasterOffset::LeftEdge;
  const u32 right = rig.ctx->GetAddress() + RasterOffset::RightEdge;
  for (const SpanCall& c : g_calls) {
    // The two arguments are always the context's LeftEdge and RightEdge records, in whichever
    // order puts the smaller x first.
    EXPECT_TRUE((c.a1 == left && c.a2 == right) || (c.a1 == right && c.a2 == left));
    ASSERT_EQ(c.left.size(), 20u);
    // Word 9 of the first record handed over must not exceed word 9 of the second, the ordering
    // the test name refers to.
    EXPECT_LE(c.left[9], c.right[9]) << c.row;
    const i32 centre = (c.row << 16) | 0x8000;
    // Word 14 holds interpolant 0 at this row; (row << 16) | 0x8000 is the row centre, matched
    // within 64 units.
    EXPECT_NEAR(c.left[14], centre, 64) << c.row;
    EXPECT_NEAR(c.right[14], centre, 64) << c.row;
  }
}

// Holds every argument of one interpreter call so the test can check what the span path handed
// over.
struct HookCall {
  RasterContext* ctx;
  const u32* code;
  u32 words, a0, a1, a2;
};
std::vector<HookCall> g_hookCalls;
void RecordingInterpreter(RasterContext* ctx, const u32* code, u32 words, u32 a0, u32 a1, u32 a2) {
  g_hookCalls.push_back({ctx, code, words, a0, a1, a2});
}

TEST(RasterSpanCall, CompiledCodeGoesThroughTheInterpreterHook) {
  Rig rig;
  auto record = std::make_unique<CompiledShader>();
  record->m_attributes[ShaderAttr_PrimitiveMode] = 4;
  // All bits set in the depth slot attribute; the test then relies only on the primitive mode
  // being 4.
  record->m_attributes[ShaderAttr_DepthSlot] = static_cast<u32>(-1);
  ASSERT_TRUE(BindCompiledShader(rig.ctx.get(), record.get()));
  rig.SetPoints({2, 2, 10, 2, 10, 6, 2, 6});

  // The previous hook is kept so it can be restored before any assertion can end the test and
  // leave the recorder installed for later tests.
  const RasterInterpretSpanFn previous = SetInterpretSpanHook(nullptr);
  g_hookCalls.clear();
  RenderPolygon(rig.ctx.get(), 0, 4, 0);  // no interpreter: nothing runs
  EXPECT_TRUE(g_hookCalls.empty());

  SetInterpretSpanHook(RecordingInterpreter);
  // Resets the pool so the second draw starts from an empty pool, as the first did.
  rig.ctx->SetPoolUsed(0);
  RenderPolygon(rig.ctx.get(), 0, 4, 0);
  SetInterpretSpanHook(previous);
  // The rectangle spans y 2 to 6, so row centres 2.5..5.5 give four calls.
  ASSERT_EQ(g_hookCalls.size(), 4u);  // rows 2..5
  for (const HookCall& c : g_hookCalls) {
    EXPECT_EQ(c.ctx, rig.ctx.get());
    EXPECT_EQ(c.code, record->m_code);
    EXPECT_EQ(c.words, CompiledShader::kCodeWords);
    EXPECT_EQ(c.a0, rig.ctx->GetAddress());
    // With this shader the span ends arrive as 16.16 x values, 2.0 and 10.0, the rectangle's left
    // and right sides.
    EXPECT_EQ(c.a1, static_cast<u32>(2 * kOne));
    EXPECT_EQ(c.a2, static_cast<u32>(10 * kOne));
  }
  // The recording interpreter writes nothing, so any drawn pixel would mean something else ran.
  EXPECT_EQ(rig.Colour().Mask().find('#'), std::string::npos);
}

TEST(RasterSpanCall, NothingBoundRunsNothing) {
  Rig rig;
  // Binding null and then choosing mode 4 leaves no span to call; the draw must write nothing.
  BindCompiledShader(rig.ctx.get(), nullptr);
  rig.ctx->SetPrimitiveMode(4);
  rig.SetPoints({2, 2, 10, 2, 10, 6});
  RenderPolygon(rig.ctx.get(), 0, 3, 0);
  EXPECT_EQ(rig.Colour().Mask().find('#'), std::string::npos);
}

TEST(RasterFunctions, SelectionFollowsModesAndFlags) {
  Rig rig;
  RasterContext* ctx = rig.ctx.get();
  // Cleared first so the mode 7 check shows that selection left it untouched rather than setting
  // it to null.
  ctx->m_pfnPrimitive = nullptr;
  ctx->SetPrimitiveMode(7);
  SelectRasterFunctions2d(ctx);
  EXPECT_EQ(ctx->m_pfnPolygon, &ClipAndDrawPolygon);
  EXPECT_EQ(ctx->m_pfnPrimitive, nullptr);  // other modes leave it
  ctx->SetPrimitiveMode(1);
  SelectRasterFunctions2d(ctx);
  EXPECT_EQ(ctx->m_pfnPrimitive, &ScanConvertPolygon);
  ctx->SetPrimitiveMode(3);
  SelectRasterFunctions2d(ctx);
  EXPECT_EQ(ctx->m_pfnPrimitive, &DrawTriangleFan);
  // The outline flag takes precedence over mode 3's triangle fan.
  ctx->SetU32(RasterOffset::OutlineFlag, 1);
  SelectRasterFunctions2d(ctx);
  EXPECT_EQ(ctx->m_pfnPrimitive, &DrawPolygonOutline);
  ctx->SetScreenSpaceMode(1);
  SelectRasterFunctions2d(ctx);
  EXPECT_EQ(ctx->m_pfnProjection, &ProjectVerticesScreen);
  ctx->SetScreenSpaceMode(0);
  SelectRasterFunctions2d(ctx);
  EXPECT_EQ(ctx->m_pfnProjection, &ProjectVerticesPerspective);
}

TEST(RasterFunctions, TransformAndFlipPlaceThePolygon) {
  // A quarter turn about the origin, then a move right: (x, y) -> (-y + 20, x).
  Rig rig;
  Transform2x3* top = rig.ctx->GetTransformStack()->Top();
  *top = Transform2x3{0, -kOne, kOne, 0, 20 * kOne, 0};
  // Corners (2, 3) and (6, 5) become (17, 2) and (15, 6): columns 15..16 and rows 2..5.
  DrawRect(rig, 2, 3, 6, 5);  // becomes x 15..17, y 2..5
  EXPECT_EQ(rig.Colour().Mask(), MaskOf(32, 32, [](u32 x, u32 y) { return x >= 15 && x < 17 && y >= 2 && y < 6; }));

  Rig flipped;
  flipped.SetPoints({2, 3, 6, 5});
  // A last argument of 1 mirrors y to 32 - y, so rows 3 and 5 become 29 and 27, covering rows 27
  // and 28.
  RenderRectList(flipped.ctx.get(), 0, 2, 1);  // y -> 32 - y: rows 27..28
  EXPECT_EQ(flipped.Colour().Mask(),
            MaskOf(32, 32, [](u32 x, u32 y) { return x >= 2 && x < 6 && y >= 27 && y < 29; }));
}

}  // namespace
