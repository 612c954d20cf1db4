// Drawing utilities: rectangle fills and lines with their state handling,
// rectangle borders, tiled images, and the same on a memory target through
// the software 2-D renderer.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "CDrawUtil.h"
#include "CGraphics2d_Lite.h"
#include "CGraphics_Memory.h"
#include "Debug.h"
#include "FontTestSupport.h"
#include "RSBFormat.h"

using fonttest::CRecordingGraphics2d;
using fonttest::Draw;

namespace {

class DrawUtilTest : public fonttest::GraphicsFixture {
 protected:
  void SetUp() override {
    fonttest::GraphicsFixture::SetUp();
    m_g2d = std::make_unique<CRecordingGraphics2d>();
    ASSERT_EQ(ICGraphics2d::GetInstance(), m_g2d.get());
  }
  void TearDown() override {
    m_g2d.reset();
    fonttest::GraphicsFixture::TearDown();
  }

  // The rectangles {x, y, w, h} of the recorded rectangle fills.
  std::vector<std::vector<i32>> Fills() const {
    std::vector<std::vector<i32>> out;
    for (const Draw& d : m_g2d->m_draws) {
      EXPECT_EQ(d.kind, Draw::kPrimitive);
      EXPECT_EQ(d.type, u32{Primitive_RectList});
      if (d.vertices.size() != 4) continue;
      out.push_back({d.vertices[0], d.vertices[1], d.vertices[2] - d.vertices[0], d.vertices[3] - d.vertices[1]});
    }
    return out;
  }

  std::unique_ptr<CRecordingGraphics2d> m_g2d;
};

TEST_F(DrawUtilTest, RectOrLineHandsTwoVerticesToTheRenderer) {
  // DrawRectOrLine takes two corner points rather than a size, and the renderer gets them
  // unchanged as two int16 pairs, negative coordinates included.
  CDrawUtil::DrawRectOrLine(1, 2, 5, 7, 0xFF123456, Primitive_RectList);
  CDrawUtil::DrawRectOrLine(-3, 4, 9, -1, 0x80654321, Primitive_LineList);
  ASSERT_EQ(m_g2d->m_draws.size(), 2u);
  EXPECT_EQ(m_g2d->m_draws[0].type, u32{Primitive_RectList});
  EXPECT_EQ(m_g2d->m_draws[0].vertices, (std::vector<i32>{1, 2, 5, 7}));
  EXPECT_EQ(m_g2d->m_draws[0].color, 0xFF123456u);
  EXPECT_EQ(m_g2d->m_draws[1].type, u32{Primitive_LineList});
  EXPECT_EQ(m_g2d->m_draws[1].vertices, (std::vector<i32>{-3, 4, 9, -1}));
  EXPECT_EQ(m_g2d->m_draws[1].color, 0x80654321u);
  // The vertices were the routine's own: the renderer is not left pointing at them.
  EXPECT_EQ(m_g2d->m_vsData, nullptr);
  EXPECT_EQ(m_g2d->m_vsComponents, 0u);
  EXPECT_TRUE(m_g2d->Balanced());
  EXPECT_EQ(m_g2d->m_unexpectedCalls, 0);
  EXPECT_EQ(AssertGetCount(), 0u) << AssertGetLastExpression();
}

// Alpha 240 and 241 are the two sides of the cut-off. The first pass of each case pushes both
// states on, so every case starts from the same caller state.
TEST_F(DrawUtilTest, RectOrLineStates) {
  // The caller has the colour key and alpha tests on. The colour key test is
  // always off for the draw; the alpha test only above alpha 240. Both are
  // the caller's again afterwards.
  const struct {
    u32 alpha;
    bool alphaTestDuringDraw;
  } cases[] = {{0, true}, {240, true}, {241, false}, {255, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "alpha " << c.alpha);
    // Cleared each pass so that draw 0 is the draw of this case.
    m_g2d->m_draws.clear();
    m_g2d->Enable(G2dState_ColorKeyTest);
    m_g2d->Enable(G2dState_AlphaTest);
    CDrawUtil::DrawRectOrLine(0, 0, 4, 4, (c.alpha << 24) | 0x00ABCDEF, Primitive_RectList);
    ASSERT_EQ(m_g2d->m_draws.size(), 1u);
    EXPECT_FALSE(m_g2d->m_draws[0].colorKey);
    EXPECT_EQ(m_g2d->m_draws[0].alphaTest, c.alphaTestDuringDraw);
    EXPECT_TRUE(m_g2d->Top(G2dState_ColorKeyTest));
    EXPECT_TRUE(m_g2d->Top(G2dState_AlphaTest));
  }
  // And a caller with both off keeps them off.
  m_g2d->Disable(G2dState_ColorKeyTest);
  m_g2d->Disable(G2dState_AlphaTest);
  CDrawUtil::DrawRectOrLine(0, 0, 4, 4, 0xFF000000, Primitive_RectList);
  EXPECT_FALSE(m_g2d->Top(G2dState_ColorKeyTest));
  EXPECT_FALSE(m_g2d->Top(G2dState_AlphaTest));
  EXPECT_TRUE(m_g2d->Balanced());
}

// Without a target surface, DrawRectOrLine reports its check and returns, and FillRectColor
// records nothing either. No renderer state is left pushed.
TEST_F(DrawUtilTest, NoTargetDrawsNothing) {
  DropTarget();
  CDrawUtil::DrawRectOrLine(0, 0, 4, 4, 0xFFFFFFFF, Primitive_RectList);
  EXPECT_STREQ(AssertGetLastExpression(), "ICGraphics::GetInstance()->GetTargetSurface()");
  FillRectColor(0, 0, 2, 2, 0xFFFFFFFF);
  EXPECT_TRUE(m_g2d->m_draws.empty());
  EXPECT_TRUE(m_g2d->Balanced());
}

// FillRectColor and FillRectS16 take x, y, width and height. Fills turns the corners back into a
// size, so the expected rectangles equal the arguments: corners (3, 4)-(8, 10) give {3, 4, 5, 6}.
TEST_F(DrawUtilTest, FillsTakeXYWidthHeight) {
  FillRectColor(3, 4, 5, 6, 0xFF010203);
  FillRectColor(7, 9, 20, 1, 0xFF010203);  // a one-pixel row away from the origin
  const CRect r = {-2, 1, 4, 3};
  FillRectS16(&r, 0x7F000000);
  EXPECT_EQ(Fills(), (std::vector<std::vector<i32>>{{3, 4, 5, 6}, {7, 9, 20, 1}, {-2, 1, 4, 3}}));
  EXPECT_EQ(m_g2d->m_draws[2].color, 0x7F000000u);
  // A null rectangle is reported and adds no draw, so the count stays at 3.
  FillRectS16(nullptr, 0);
  EXPECT_STREQ(AssertGetLastExpression(), "r != NULL");
  EXPECT_EQ(m_g2d->m_draws.size(), 3u);
}

// Worked for r = {2, 3, 10, 6} and thickness 2. The bottom band starts at y 3 + 6 - 2 = 7 and the
// right band at x 2 + 10 - 2 = 10. The left and right bands take the full height, so they overlap
// the top and bottom bands at the corners.
TEST_F(DrawUtilTest, BorderBandsAndSkipMask) {
  const CRect r = {2, 3, 10, 6};
  const i32 t = 2;
  const std::vector<i32> top = {2, 3, 10, 2};
  const std::vector<i32> bottom = {2, 7, 10, 2};
  const std::vector<i32> left = {2, 3, 2, 6};
  const std::vector<i32> right = {10, 3, 2, 6};
  // All 16 combinations of the four skip bits. The bands that remain are expected in the order
  // top, bottom, left, right.
  for (u32 mask = 0; mask < 16; ++mask) {
    SCOPED_TRACE(testing::Message() << "mask " << mask);
    m_g2d->m_draws.clear();
    CDrawUtil::DrawRectBorder(&r, 0xFF00FF00, t, mask);
    std::vector<std::vector<i32>> expected;
    if ((mask & DrawBorder_SkipTop) == 0) expected.push_back(top);
    if ((mask & DrawBorder_SkipBottom) == 0) expected.push_back(bottom);
    if ((mask & DrawBorder_SkipLeft) == 0) expected.push_back(left);
    if ((mask & DrawBorder_SkipRight) == 0) expected.push_back(right);
    EXPECT_EQ(Fills(), expected);
  }
  CDrawUtil::DrawRectBorder(nullptr, 0, 1, 0);
  EXPECT_STREQ(AssertGetLastExpression(), "r != NULL");
}

// A 25 x 15 area over a 10 x 10 image needs columns 10, 10, 5 and rows 10, 5. Each blit is placed
// by translation, and the last column and row are cut through the source rectangle from (0, 0).
// The second origin, with its negative y, shows the offsets are relative to the area.
TEST_F(DrawUtilTest, TileRowsAndColumns) {
  auto image = fonttest::MakeSurface(10, 10, RSBFormat_R5G6B5);
  ASSERT_NE(image, nullptr);
  const struct {
    i32 x0, y0;
  } origins[] = {{0, 0}, {3, -4}};
  for (const auto& o : origins) {
    SCOPED_TRACE(testing::Message() << "origin " << o.x0 << ", " << o.y0);
    m_g2d->m_draws.clear();
    CDrawUtil::TileImage(image.get(), o.x0, o.y0, o.x0 + 25, o.y0 + 15);
    // Widths 10, 10, 5 in two rows of heights 10 and 5.
    const struct {
      i32 dx, dy, w, h;
    } tiles[] = {{0, 0, 10, 10}, {10, 0, 10, 10}, {20, 0, 5, 10}, {0, 10, 10, 5}, {10, 10, 10, 5}, {20, 10, 5, 5}};
    // Six blits, row by row, left to right within a row.
    ASSERT_EQ(m_g2d->m_draws.size(), 6u);
    for (size_t i = 0; i < 6; ++i) {
      const Draw& d = m_g2d->m_draws[i];
      EXPECT_EQ(d.kind, Draw::kBlit);
      EXPECT_EQ(d.source, image.get());
      EXPECT_EQ(d.flip, 0u);
      EXPECT_EQ(d.tx, o.x0 + tiles[i].dx) << i;
      EXPECT_EQ(d.ty, o.y0 + tiles[i].dy) << i;
      EXPECT_EQ(d.rect.x, 0);
      EXPECT_EQ(d.rect.y, 0);
      EXPECT_EQ(d.rect.w, tiles[i].w) << i;
      EXPECT_EQ(d.rect.h, tiles[i].h) << i;
    }
    // Every translation pushed for a tile was popped again.
    EXPECT_TRUE(m_g2d->Balanced());
  }
}

// An area with right not past left, or bottom not past top, draws nothing; so does a reversed one.
TEST_F(DrawUtilTest, TileNothing) {
  auto image = fonttest::MakeSurface(4, 4, RSBFormat_R5G6B5);
  ASSERT_NE(image, nullptr);
  // Empty areas.
  CDrawUtil::TileImage(image.get(), 5, 5, 5, 9);
  CDrawUtil::TileImage(image.get(), 5, 5, 9, 5);
  CDrawUtil::TileImage(image.get(), 9, 9, 5, 5);
  // No image.
  CDrawUtil::TileImage(nullptr, 0, 0, 10, 10);
  // An image without pixels has no size to step by.
  CRenderSurface_SW_OffScreen uncreated;
  CDrawUtil::TileImage(&uncreated, 0, 0, 10, 10);
  EXPECT_TRUE(m_g2d->m_draws.empty());
  EXPECT_TRUE(m_g2d->Balanced());
}

// The rectangle helpers the drawing code and the widgets use.
TEST(RectOperations, InsetAndEdges) {
  const struct {
    CRect r;
    int left, top, right, bottom;
    CRect expected;
  } cases[] = {
      {{10, 20, 30, 40}, 1, 2, 3, 4, {11, 22, 26, 34}},
      {{10, 20, 30, 40}, -2, -2, -2, -2, {8, 18, 34, 44}},   // negative values grow it
      {{10, 20, 4, 6}, 3, 4, 3, 4, {13, 24, 0, 0}},          // sizes stop at 0
      {{0, 0, 10, 10}, 20, 0, 0, 0, {20, 0, 0, 10}},
      {{32000, -32000, 100, 100}, 1000, -1000, 0, 0, {32767, -32768, 0, 1100}},  // positions held in 16 bits
  };
  for (const auto& c : cases) {
    CRect r = c.r;
    r.Inset(c.left, c.top, c.right, c.bottom);
    EXPECT_EQ(r.x, c.expected.x);
    EXPECT_EQ(r.y, c.expected.y);
    EXPECT_EQ(r.w, c.expected.w);
    EXPECT_EQ(r.h, c.expected.h);
  }
  // Right and bottom are x + w = 6 and y + h = 11.
  CRect r = CRect::CRectXYWH(-5, 7, 11, 4);
  EXPECT_EQ(r.GetLeft(), -5);
  EXPECT_EQ(r.GetTop(), 7);
  EXPECT_EQ(r.GetRight(), 6);
  EXPECT_EQ(r.GetBottom(), 11);
  EXPECT_EQ(r.GetCenterX(), 0);
  // InsetAll(2) takes 4 from each size, giving w 7 and h 0, so the bottom is 7 + 2 + 0 = 9.
  r.InsetAll(2);
  EXPECT_EQ(r.GetLeft(), -3);
  EXPECT_EQ(r.GetRight(), 4);
  EXPECT_EQ(r.GetBottom(), 9);
  CRect copy;
  // Copy returns its destination, which allows chained use.
  EXPECT_EQ(CRect::Copy(&copy, &r), &copy);
  EXPECT_EQ(copy.w, 7);
  EXPECT_EQ(copy.h, 0);
  copy.Set(32767, 32767, 32767, 32767);
  // 32767 + 32767 fits an int but not an int16, so GetRight's result must not be held in 16 bits.
  EXPECT_EQ(copy.GetRight(), 65534);  // edges in int: no wrap
  copy.SetEmpty();
  EXPECT_EQ(copy.x | copy.y | copy.w | copy.h, 0);
}

// ---- The same through the software renderer on a memory target.

u32 ColourOf(char c) {
  switch (c) {
    case 'r': return 0xF800;
    case 'g': return 0x07E0;
    case 'b': return 0x001F;
    case 'y': return 0xFFE0;
    case 'c': return 0x07FF;
    case 'e': return 0x8410;
    default: return 0x0000;
  }
}

// Draws into the fixture's real 24 x 12 r5g6b5 target instead of recording calls.
class DrawUtilPixelTest : public fonttest::GraphicsFixture {};

TEST_F(DrawUtilPixelTest, FillBorderAndTileGolden) {
  auto image = fonttest::MakeSurface(3, 2, RSBFormat_R5G6B5);
  ASSERT_NE(image, nullptr);
  const char* imageArt[] = {"rgb", "yce"};
  // The 3 x 2 image is painted row by row from the art, so each tile shows where its copy starts.
  for (u32 y = 0; y < 2; ++y) {
    for (u32 x = 0; x < 3; ++x) fonttest::SetPixel(image.get(), x, y, ColourOf(imageArt[y][x]));
  }
  // The software renderer makes itself the singleton on construction, as the next line checks. The
  // test owns it and deletes it after Shutdown.
  auto* g2d = new CGraphics2d_Lite();
  ASSERT_EQ(ICGraphics2d::GetInstance(), g2d);
  ASSERT_TRUE(g2d->Init());
  g2d->BeginRendering();
  // Fills columns 1 to 5 of rows 1 to 3.
  FillRectColor(1, 1, 5, 3, 0xFFFF0000);
  const CRect border = {8, 1, 6, 5};
  // Thickness 1 with the right band skipped: rows 1 and 5 over columns 8 to 13 and column 8
  // between them, with nothing at column 13 in rows 2 to 4.
  CDrawUtil::DrawRectBorder(&border, 0xFF00FF00, 1, DrawBorder_SkipRight);
  // Over x 15 to 23 and y 1 to 6, the 8-pixel width takes 3 + 3 + 2 and the 5-pixel height takes 2
  // + 2 + 1. That gives the cut "rgbrgbrg" and the alternating rows.
  CDrawUtil::TileImage(image.get(), 15, 1, 23, 6);
  g2d->EndRendering();
  g2d->Shutdown();
  delete g2d;

  const char* expected[kTargetHeight] = {
      "........................",
      ".rrrrr..gggggg.rgbrgbrg.",
      ".rrrrr..g......yceyceyc.",
      ".rrrrr..g......rgbrgbrg.",
      "........g......yceyceyc.",
      "........gggggg.rgbrgbrg.",
      "........................",
      "........................",
      "........................",
      "........................",
      "........................",
      "........................",
  };
  CRenderSurface* target = m_graphics->GetTargetSurface();
  for (u32 y = 0; y < kTargetHeight; ++y) {
    std::string row;
    for (u32 x = 0; x < kTargetWidth; ++x) {
      const u32 p = fonttest::GetPixel(target, x, y);
      char c = '?';
      // A pixel value no letter maps to stays '?', so a stray colour shows up in the row diff.
      for (char k : std::string(".rgbyce")) {
        if (ColourOf(k) == p) c = k;
      }
      row.push_back(c);
    }
    EXPECT_EQ(row, expected[y]) << "row " << y;
  }
}

}  // namespace
