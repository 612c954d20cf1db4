// The table widget (border masks, sizing, measuring once per width, the
// grid painted on the memory target) and the high-score table's rows.
#include <gtest/gtest.h>

#include <vector>

#include "CDrawUtil.h"
#include "CHighscoreTableWidget.h"
#include "CTableWidget.h"
#include "FailingAllocation.h"
#include "WidgetTestSupport.h"

using namespace widgettest;

namespace {

// A table whose rows and columns have fixed sizes and whose cells fill
// themselves in a colour of their own; it counts the measuring calls.
class SolidTable : public CTableWidget {
 public:
  i32 GetRowHeight(i32 row) override {
    ++m_rowCalls;
    return m_rowHeight + row;
  }
  i32 GetColumnWidth(i32 col, i32 widthLeft) override {
    ++m_columnCalls;
    m_widthsLeft.push_back(widthLeft);
    return m_columnWidth + col;
  }
  void DrawCellBackground(i32 row, i32 col, i32 w, i32 h) override { m_backgrounds.push_back({row, col, w, h}); }
  void DrawCell(i32 row, i32 col, i32 w, i32 h) override {
    m_cells.push_back({row, col, w, h});
    FillRectColor(0, 0, w, h, CellColor(row, col));
  }
  static u32 CellColor(i32 row, i32 col) { return 0xFF000010u + static_cast<u32>(row * 0x100 + col * 0x10000); }

  i32 m_rowHeight = 4;
  i32 m_columnWidth = 5;
  int m_rowCalls = 0;
  int m_columnCalls = 0;
  std::vector<i32> m_widthsLeft;
  std::vector<std::vector<i32>> m_backgrounds;
  std::vector<std::vector<i32>> m_cells;
};

class TableTest : public WidgetFixture {
 protected:
  void Clear(u32 rgb) {
    m_graphics->SetClearColor(0xFF000000u | rgb);
    m_graphics->Clear(GraphicsClear_Color);
  }
};

using Masks = std::vector<std::vector<u32>>;

Masks AllMasks(SolidTable* t) {
  Masks out(t->GetRowCount());
  for (i32 r = 0; r < t->GetRowCount(); ++r) {
    for (i32 c = 0; c < t->GetColumnCount(); ++c) out[r].push_back(t->GetCellBorders(r, c));
  }
  return out;
}

}  // namespace

TEST_F(TableTest, BorderStylesGiveEachCellItsSkipMask) {
  const struct {
    const char* name;
    u32 style;
    i32 rows, cols;
    Masks masks;
  } cases[] = {
      {"no lines", 0, 2, 2, {{15, 15}, {15, 15}}},
      {"full grid", 7, 3, 3, {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}},
      {"header row only: the line under it", 8, 3, 2, {{15, 15}, {14, 14}, {15, 15}}},
      {"outer frame only", 1, 3, 3, {{10, 14, 6}, {11, 15, 7}, {9, 13, 5}}},
      {"row lines only", 2, 3, 2, {{13, 13}, {12, 12}, {14, 14}}},
      {"full grid with a header column", 23, 2, 3, {{7, 0, 0}, {7, 0, 0}}},
      {"header column, no lines", 16, 2, 3, {{15, 11, 15}, {15, 11, 15}}},
      {"header row and column with the frame", 25, 3, 3, {{15, 13, 13}, {7, 10, 6}, {7, 9, 5}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SolidTable t;
    ASSERT_TRUE(t.SetSize(c.rows, c.cols, 1, c.style));
    EXPECT_EQ(AllMasks(&t), c.masks);
  }
}

TEST_F(TableTest, SetSizeTakesCountsUpToTheCoordinateRange) {
  SolidTable t;
  EXPECT_TRUE(t.SetSize(0xFFFF, 1, 0, 0));
  EXPECT_EQ(t.GetRowCount(), 0xFFFF);
  EXPECT_TRUE(t.SetSize(1, 0xFFFF, 0, 0));
  EXPECT_EQ(t.GetColumnCount(), 0xFFFF);
}

TEST_F(TableTest, SetSizeRefusesEmptyOrUnaffordableGrids) {
  const struct {
    const char* name;
    i32 rows, cols;
    bool fail;
  } cases[] = {{"no rows", 0, 3, false},
               {"no columns", 3, 0, false},
               {"negative", -2, 3, false},
               // Counts beyond the 16-bit coordinate range are refused
               // without asking for room (the switch keeps a request from
               // being served; its size is recorded all the same).
               {"too many rows", 0x40000000, 2, true},
               {"rows a 32-bit size can hold", 0x3FFFFFFF, 2, true},
               {"too many columns", 2, 0x10000, true},
               {"no memory", 3, 3, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SolidTable t;
    ASSERT_TRUE(t.SetSize(2, 2, 1, TableBorder_Grid));
    t.SetRect(Rect(0, 0, 20, 20));
    t.SetColors(0xFF0000FF, 0xFFFFFFFF, 0);
    EXPECT_GT(t.GetContentWidth(), 0);
    ResetLargestNothrowArrayNew();
    SetFailNothrowArrayNew(c.fail);
    const bool ok = t.SetSize(c.rows, c.cols, 3, 0);
    SetFailNothrowArrayNew(false);
    EXPECT_LE(GetLargestNothrowArrayNew(), 3 * sizeof(i32));
    EXPECT_FALSE(ok);
    EXPECT_EQ(t.GetRowCount(), 0);
    EXPECT_EQ(t.GetColumnCount(), 0);
    EXPECT_EQ(t.GetSpacing(), 3);
    EXPECT_EQ(t.GetContentWidth(), 0);
    EXPECT_EQ(t.GetContentHeight(), 0);
    // Only the background is drawn.
    Clear(0);
    EXPECT_TRUE(PaintFrame(&t));
    EXPECT_TRUE(t.m_cells.empty());
    EXPECT_TRUE(t.m_backgrounds.empty());
    EXPECT_EQ(Pixel(0, 0), 0x0000FFu);
    EXPECT_EQ(Pixel(19, 19), 0x0000FFu);
  }
}

TEST_F(TableTest, MeasuresOncePerWidth) {
  SolidTable t;
  ASSERT_TRUE(t.SetSize(3, 2, 2, TableBorder_Grid));
  t.SetRect(Rect(0, 0, 40, 30));
  // Columns 5 and 6, rows 4, 5, 6, with a band of 2 around and between.
  EXPECT_EQ(t.GetContentWidth(), 2 + 5 + 2 + 6 + 2);
  EXPECT_EQ(t.GetContentHeight(), 2 + 4 + 2 + 5 + 2 + 6 + 2);
  EXPECT_EQ(t.m_widthsLeft, (std::vector<i32>{40 - 2 * 3, 40 - 2 * 3 - 5}));
  t.InvalidateLayout();
  EXPECT_TRUE(t.UpdateLayout());
  t.SetRect(Rect(3, 3, 40, 10));  // same width
  EXPECT_EQ(t.GetContentWidth(), 17);
  EXPECT_EQ(t.GetContentHeight(), 23);
  EXPECT_EQ(t.m_columnCalls, 2);
  EXPECT_EQ(t.m_rowCalls, 3);
  t.SetRect(Rect(3, 3, 30, 10));  // a new width measures again
  EXPECT_EQ(t.GetContentWidth(), 17);
  EXPECT_EQ(t.m_columnCalls, 4);
  EXPECT_EQ(t.m_rowCalls, 6);
  ASSERT_TRUE(t.SetSize(1, 1, 0, 0));  // and so does a new size
  EXPECT_EQ(t.GetContentWidth(), 5);
  EXPECT_EQ(t.GetContentHeight(), 4);
  EXPECT_EQ(t.m_columnCalls, 5);
}

TEST_F(TableTest, GridIsPaintedOnTheMemoryTarget) {
  SolidTable t;
  t.m_rowHeight = 3;
  t.m_columnWidth = 4;
  ASSERT_TRUE(t.SetSize(2, 2, 1, TableBorder_Grid));
  t.SetRect(Rect(2, 2, 40, 30));
  t.SetColors(0xFF0000FF, 0xFFFFFFFF, 0);
  Clear(0);
  EXPECT_TRUE(PaintFrame(&t));
  // Cells each get the band around them; the contents sit inside it.
  EXPECT_EQ(t.m_backgrounds,
            (std::vector<std::vector<i32>>{{0, 0, 6, 5}, {0, 1, 7, 5}, {1, 0, 6, 6}, {1, 1, 7, 6}}));
  EXPECT_EQ(t.m_cells, (std::vector<std::vector<i32>>{{0, 0, 4, 3}, {0, 1, 5, 3}, {1, 0, 4, 4}, {1, 1, 5, 4}}));
  // Columns at x 3..6 and 8..12, rows at y 3..5 and 7..10 (screen), lines
  // of one pixel at x 2, 7, 13 and y 2, 6, 11.
  const u32 white = 0xFFFFFF;
  const u32 blue = 0x0000FF;
  const struct {
    u32 x, y, rgb;
  } pixels[] = {
      {2, 2, white},  {7, 4, white},  {13, 9, white}, {5, 6, white},  {10, 11, white}, {2, 10, white},
      {3, 3, SolidTable::CellColor(0, 0) & 0xFFFFFF}, {6, 5, SolidTable::CellColor(0, 0) & 0xFFFFFF},
      {8, 3, SolidTable::CellColor(0, 1) & 0xFFFFFF}, {12, 5, SolidTable::CellColor(0, 1) & 0xFFFFFF},
      {3, 7, SolidTable::CellColor(1, 0) & 0xFFFFFF}, {6, 10, SolidTable::CellColor(1, 0) & 0xFFFFFF},
      {12, 10, SolidTable::CellColor(1, 1) & 0xFFFFFF},
      {14, 3, blue},  {3, 12, blue},  {41, 31, blue}, {1, 1, 0},      {42, 32, 0},
  };
  for (const auto& p : pixels) EXPECT_EQ(Pixel(p.x, p.y), p.rgb) << p.x << ", " << p.y;

  // Style 0 draws no lines; transparent leaves the background alone.
  ASSERT_TRUE(t.SetSize(2, 2, 1, 0));
  t.SetTransparent(true);
  Clear(0x00FF00);
  EXPECT_TRUE(PaintFrame(&t));
  EXPECT_EQ(Pixel(2, 2), 0x00FF00u);
  EXPECT_EQ(Pixel(7, 4), 0x00FF00u);
  EXPECT_EQ(Pixel(3, 3), SolidTable::CellColor(0, 0) & 0xFFFFFF);
  EXPECT_EQ(Pixel(20, 20), 0x00FF00u);
}

TEST_F(TableTest, HighscoreRowsArePaintedNamesLeftScoresRight) {
  CFixedFont font;
  font.m_ink = 0xFFFF0000;
  const char16_t* names[] = {u"ab", nullptr, u"c"};
  const u32 scores[] = {120, 7, 0};
  CHighscoreTableWidget t;
  ASSERT_TRUE(t.SetSize(3, 2, 0, 0));
  t.SetData(&font, names, scores, 3);
  t.SetRect(Rect(0, 5, 48, 30));
  t.SetColors(0xFF000000, 0xFFFFFFFF, 0);
  EXPECT_EQ(t.GetContentWidth(), 48);
  EXPECT_EQ(t.GetContentHeight(), 3 * CFixedFont::kHeight);
  Clear(0);
  EXPECT_TRUE(PaintFrame(&t));
  using D = CFixedFont::Drawn;
  // Positions are inside each cell of 24 x 10; a score ends one pixel
  // before its cell's right edge. A missing name is not drawn.
  EXPECT_EQ(font.m_drawn, (std::vector<D>{{u"ab", 0, 0}, {u"120", 5, 0}, {u"7", 17, 0}, {u"c", 0, 0}, {u"0", 17, 0}}));
  const u32 red = 0xFF0000;
  const struct {
    u32 x, y, rgb;
  } pixels[] = {
      {0, 5, red},  {10, 14, red}, {11, 5, 0},                // "ab"
      {29, 5, red}, {45, 14, red}, {46, 5, 0},  {47, 5, 0},   // "120"
      {0, 15, 0},   {41, 15, red}, {40, 15, 0},               // no name; "7"
      {0, 25, red}, {41, 34, red}, {46, 34, 0},               // "c"; "0"
  };
  for (const auto& p : pixels) EXPECT_EQ(Pixel(p.x, p.y), p.rgb) << p.x << ", " << p.y;
}

TEST_F(TableTest, HighscoreRowsWithoutDataStayEmpty) {
  CFixedFont font;
  const char16_t* names[] = {u"only"};
  const u32 scores[] = {42};
  CHighscoreTableWidget t;
  ASSERT_TRUE(t.SetSize(3, 3, 0, 0));
  t.SetData(&font, names, scores, 1);
  t.SetRect(Rect(0, 0, 48, 30));
  AssertReset();
  EXPECT_TRUE(PaintFrame(&t));
  // Rows past the data and the third column draw nothing (and read nothing).
  using D = CFixedFont::Drawn;
  EXPECT_EQ(font.m_drawn, (std::vector<D>{{u"only", 0, 0}, {u"42", 11, 0}}));
  EXPECT_GT(AssertGetCount(), 0u);

  // The pointers are checked when they are given.
  AssertReset();
  t.SetData(nullptr, names, scores, 1);
  EXPECT_STREQ(AssertGetLastExpression(), "pFont != NULL");
  EXPECT_EQ(t.GetRowHeight(0), 0);
}
