// The slider (thumb geometry from the scroll values) and the vertical
// container (two-pass stacking, alignment, overflow with a scroll bar,
// scrolling under a bar that stays put, focus after layout).
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "CCore_Win32.h"
#include "CSliderWidget.h"
#include "CVerticalContainerWidget.h"
#include "WidgetTestSupport.h"

using namespace widgettest;

namespace {

class ScrolledVertical : public CVerticalContainerWidget {
 public:
  void SetScrollY(i32 y) { m_scrollY = y; }
};

class VerticalTest : public WidgetFixture {
 protected:
  void SetUp() override {
    WidgetFixture::SetUp();
    m_core = std::make_unique<CCore_Win32>(nullptr);
  }
  void TearDown() override {
    m_core.reset();
    WidgetFixture::TearDown();
  }
  std::unique_ptr<CCore_Win32> m_core;
};

}  // namespace

TEST_F(VerticalTest, SliderThumbFollowsTheScrollValues) {
  UseRecorder();
  UseScreen(240, 320);
  const struct {
    bool horizontal;
    i32 w, h;
    i32 value, range, page;
    std::vector<std::vector<i32>> fills;  // background, track, thumb
  } cases[] = {
      // Inner height 200; the thumb is half of it and starts at the top ...
      {false, 6, 202, 0, 100, 100, {{0, 0, 6, 202}, {1, 1, 4, 200}, {1, 1, 4, 100}}},
      // ... and at the largest value ends at the track's bottom.
      {false, 6, 202, 100, 100, 100, {{0, 0, 6, 202}, {1, 1, 4, 200}, {1, 101, 4, 100}}},
      // A tiny page: the thumb is an eighth of the screen height (40).
      {false, 6, 202, 500, 1000, 1, {{0, 0, 6, 202}, {1, 1, 4, 200}, {1, 81, 4, 40}}},
      // Horizontal: 100 * 30 / 90 = 33 long, at 30 * 67 / 60 + 1.
      {true, 102, 6, 30, 60, 30, {{0, 0, 102, 6}, {1, 1, 100, 4}, {1 + 33, 1, 33, 4}}},
      // Nothing to show: page or range 0, or a value outside 0..range.
      {false, 6, 202, 0, 0, 100, {{0, 0, 6, 202}}},
      {false, 6, 202, 0, 100, 0, {{0, 0, 6, 202}}},
      {false, 6, 202, -1, 100, 10, {{0, 0, 6, 202}}},
      {false, 6, 202, 101, 100, 10, {{0, 0, 6, 202}}},
  };
  for (const auto& c : cases) {
    CSliderWidget bar;
    EXPECT_EQ(bar.GetThickness(), 6);
    bar.SetHorizontal(c.horizontal);
    bar.SetColors(0xFF000001, 0xFF000003, 0);
    bar.SetTrackColor(0xFF000002);
    bar.SetRect(Rect(0, 0, c.w, c.h));
    bar.SetScrollValues(c.value, c.range, c.page);
    Draws().clear();
    ASSERT_TRUE(PaintFrame(&bar));
    EXPECT_EQ(Fills(), c.fills) << c.value << "/" << c.range << "/" << c.page;
    const std::vector<u32> colors = {0xFF000001, 0xFF000002, 0xFF000003};
    EXPECT_EQ(FillColors(), std::vector<u32>(colors.begin(), colors.begin() + c.fills.size()));
    EXPECT_EQ(bar.GetContentWidth(), c.horizontal ? WidgetSize_Fill : 6);
    EXPECT_EQ(bar.GetContentHeight(), c.horizontal ? 6 : WidgetSize_Fill);
  }
  // A transparent bar draws only track and thumb.
  CSliderWidget bar;
  bar.SetTransparent(true);
  bar.SetRect(Rect(0, 0, 6, 202));
  bar.SetScrollValues(0, 100, 100);
  Draws().clear();
  PaintFrame(&bar);
  EXPECT_EQ(Fills().size(), 2u);
  EXPECT_EQ(AssertGetCount(), 0u);
}

TEST_F(VerticalTest, ChildrenStackByAlignment) {
  UseScreen(240, 320);
  const struct {
    u32 alignment;
    i32 marginH, marginTop, marginV;
    i32 firstY;
  } cases[] = {
      {Align_Top, 0, 0, 0, 0},
      {Align_VCenter, 0, 0, 0, 55},  // the stack of 90 centred: 100 - 45
      {Align_Bottom, 0, 0, 0, 110},
      {Align_Top, 4, 3, 5, 3},
      {Align_VCenter, 4, 3, 5, 3 + 100 - 49},  // 98 with the margins
  };
  for (const auto& c : cases) {
    CVerticalContainerWidget v;
    CBox a(20), b(30), d(40);
    for (CBox* x : {&a, &b, &d}) v.AddChild(x, 0);
    v.SetRect(Rect(0, 0, 100, 200));
    v.SetMargins(c.marginH, c.marginTop, c.marginV);
    v.SetAlignment(Align_Left | c.alignment);
    // The content height is where the placed stack ends, margin included.
    EXPECT_EQ(v.GetContentHeight(), c.firstY + 90 + c.marginV);
    EXPECT_EQ(v.GetContentWidth(), WidgetSize_Fill);
    EXPECT_FALSE(v.IsOverflowing());
    i32 y = c.firstY;
    for (CBox* x : {&a, &b, &d}) {
      const CRect r = *x->GetRect();
      EXPECT_EQ(r.x, c.marginH);
      EXPECT_EQ(r.y, y);
      EXPECT_EQ(r.w, 100 - 2 * c.marginH);
      EXPECT_EQ(r.h, x->m_height);
      y += x->m_height;
    }
  }
  // A child that asks to fill is three quarters of the screen high; with
  // no indicator the stack runs past the bottom without overflow.
  CVerticalContainerWidget v;
  CBox fill(WidgetSize_Fill), after(10);
  v.AddChild(&fill, 0);
  v.AddChild(&after, 1);
  v.SetRect(Rect(0, 0, 100, 200));
  EXPECT_EQ(v.GetContentHeight(), 250);
  EXPECT_EQ(fill.GetRect()->h, 240);
  EXPECT_EQ(after.GetRect()->y, 240);
  EXPECT_FALSE(v.IsOverflowing());
  EXPECT_EQ(AssertGetCount(), 0u);
}

TEST_F(VerticalTest, OverflowMakesRoomForTheScrollBar) {
  UseScreen(240, 320);
  CSliderWidget bar;
  ScrolledVertical v;
  CBox a(50), b(50), c(50);
  for (CBox* x : {&a, &b, &c}) v.AddChild(x, 0);
  v.SetRect(Rect(10, 20, 100, 120));
  v.SetMargins(2, 4, 5);
  v.SetAlignment(Align_Left | Align_Bottom);  // no offset once overflowing
  v.SetScrollBar(&bar);
  v.SetColors(0xFF202020, 0, 0);
  bar.SetColors(0xFF0000FF, 0xFFFF0000, 0);
  bar.SetTrackColor(0xFF00FF00);

  // 4 + 50 + 50 passes 120 - 5 at the second child.
  EXPECT_EQ(v.GetContentHeight(), 4 + 150 + 5);
  EXPECT_TRUE(v.IsOverflowing());
  for (CBox* x : {&a, &b, &c}) EXPECT_EQ(x->GetRect()->w, 100 - 4 - 6);
  EXPECT_EQ(a.GetRect()->y, 4);
  EXPECT_EQ(c.GetRect()->y, 104);
  EXPECT_EQ(bar.GetParent(), &v);
  EXPECT_TRUE(bar.IsEnabled());
  EXPECT_TRUE(bar.IsVisible());
  EXPECT_FALSE(bar.IsFocusable());
  EXPECT_FALSE(bar.IsSelectable());
  const CRect br = *bar.GetRect();
  EXPECT_EQ(std::vector<i32>({br.x, br.y, br.w, br.h}), std::vector<i32>({94, 4, 6, 111}));

  // Painting hands the bar the scroll values and draws it at the right
  // edge; scrolled, the children move and the bar does not.
  // The bar on screen: blue border, green track, red thumb of 82 of the 109
  // track rows, at the top and then 30 * 27 / 39 = 20 rows down.
  const struct {
    u32 x, y, rgb;
  } unscrolled[] = {{103, 30, 0x202020}, {104, 30, 0x0000FF}, {106, 24, 0x0000FF}, {106, 25, 0xFF0000},
                    {106, 106, 0xFF0000}, {106, 107, 0x00FF00}, {106, 133, 0x00FF00}, {106, 134, 0x0000FF}},
    scrolled[] = {{106, 44, 0x00FF00}, {106, 45, 0xFF0000}, {106, 126, 0xFF0000}, {106, 127, 0x00FF00}};
  PaintFrame(&v);
  EXPECT_EQ(bar.GetValue(), 0);
  EXPECT_EQ(bar.GetRange(), 159 - 120);
  EXPECT_EQ(bar.GetPage(), 120);
  for (const auto& p : unscrolled) EXPECT_EQ(Pixel(p.x, p.y), p.rgb) << p.x << ", " << p.y;
  CRect before;
  bar.GetScreenRect(&before);
  EXPECT_EQ(std::vector<i32>({before.x, before.y, before.w, before.h}), std::vector<i32>({104, 24, 6, 111}));
  v.SetScrollY(30);
  v.RequestRepaint();
  PaintFrame(&v);
  EXPECT_EQ(bar.GetValue(), 30);
  for (const auto& p : scrolled) EXPECT_EQ(Pixel(p.x, p.y), p.rgb) << p.x << ", " << p.y;
  CRect after;
  bar.GetScreenRect(&after);
  EXPECT_EQ(std::vector<i32>({after.x, after.y}), std::vector<i32>({104, 24}));
  CRect second;
  b.GetScreenRect(&second);
  EXPECT_EQ(second.y, 20 + 54 - 30);
  EXPECT_EQ(AssertGetCount(), 0u);

  // Content that fits again hides and disables the bar.
  b.m_height = 10;
  c.m_height = 10;
  b.InvalidateLayout();
  c.InvalidateLayout();
  EXPECT_EQ(v.GetContentHeight(), 120);
  EXPECT_FALSE(v.IsOverflowing());
  EXPECT_FALSE(bar.IsEnabled());
  EXPECT_FALSE(bar.IsVisible());
  for (CBox* x : {&a, &b, &c}) EXPECT_EQ(x->GetRect()->w, 96);
  // Bottom alignment applies again: the stack of 79 ends at the bottom.
  EXPECT_EQ(a.GetRect()->y, 4 + 41);
}
