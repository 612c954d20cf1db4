// The layout widget (dock placement, replacement, navigation and the
// notifications it sends) and the frame widget (insets, fit, tiled edges
// and corners painted on the memory target).
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "CFrameWidget.h"
#include "CImageWidget.h"
#include "CLayoutWidget.h"
#include "EventIds.h"
#include "RSBFormat.h"
#include "WidgetTestSupport.h"

using namespace widgettest;

namespace {

// Copies the widget's rectangle into a vector so EXPECT_EQ can compare it with a brace list and
// print all four values on failure.
std::vector<i32> RectOf(CWidget* w) {
  const CRect r = *w->GetRect();
  return {r.x, r.y, r.w, r.h};
}

// A surface of one colour (x8r8g8b8).
std::unique_ptr<CRenderSurface_SW_OffScreen> Solid(u32 w, u32 h, u32 rgb) {
  // The top byte of every pixel is forced to 0xFF, so only the low 24 bits of rgb choose the
  // colour.
  auto s = fonttest::MakeSurface(w, h, RSBFormat_X8R8G8B8);
  for (u32 y = 0; y < h; ++y) {
    for (u32 x = 0; x < w; ++x) fonttest::SetPixel(s.get(), x, y, 0xFF000000u | rgb);
  }
  return s;
}

using LayoutTest = WidgetFixture;

}  // namespace

// Trace of the first case: dock 1 children stack down in the order added (0..10, 10..15), and the
// dock 2 child comes under them (15..22). Dock 4 children stack up from the bottom (92..100, then
// 86..92). Dock 3 gets the 64 rows left between 22 and 86.
TEST_F(LayoutTest, DocksAreStackedFromTheEdges) {
  const struct {
    const char* name;
    // The dock is passed to AddChild. The height is the CBox's content height, which may be
    // WidgetSize_Fill.
    std::vector<std::pair<i32, i32>> children;  // dock, content height
    i32 margin;
    std::vector<std::vector<i32>> rects;  // in the order added
    // Children that got no room are expected to be disabled rather than given a zero rectangle.
    std::vector<bool> enabled;
  } cases[] = {
      {"headers down, footers up, body between",
       {{1, 10}, {1, 5}, {4, 8}, {4, 6}, {3, 1}, {2, 7}},
       0,
       {{0, 0, 100, 10}, {0, 10, 100, 5}, {0, 92, 100, 8}, {0, 86, 100, 6}, {0, 22, 100, 64}, {0, 15, 100, 7}},
       {true, true, true, true, true, true}},
      {"a header that fills takes everything",
       {{1, WidgetSize_Fill}, {4, 8}, {3, 1}},
       0,
       // The footer keeps its measuring rectangle, the body (never
       // measured) the one it had.
       {{0, 0, 100, 100}, {0, 100, 100, 0}, {0, 0, 0, 0}},
       {true, false, false}},
      {"nothing left for the body",
       {{1, 60}, {4, 40}, {3, 1}},
       0,
       {{0, 0, 100, 60}, {0, 60, 100, 40}, {0, 0, 0, 0}},
       {true, true, false}},
      {"a margin of 3: 2m from the left, 4m narrower",
       {{1, 10}, {3, 1}},
       3,
       {{6, 3, 88, 10}, {6, 13, 88, 84}},
       {true, true}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CLayoutWidget layout;
    std::vector<std::unique_ptr<CBox>> boxes;
    layout.SetRect(Rect(0, 0, 100, 100));
    layout.SetMargins(c.margin, c.margin);
    for (const auto& [dock, height] : c.children) {
      boxes.push_back(std::make_unique<CBox>(height));
      layout.AddChild(boxes.back().get(), dock);
    }
    // The layout reports Fill in both directions whatever its children measure.
    EXPECT_EQ(layout.GetContentWidth(), WidgetSize_Fill);
    EXPECT_EQ(layout.GetContentHeight(), WidgetSize_Fill);
    for (size_t i = 0; i < boxes.size(); ++i) {
      EXPECT_EQ(RectOf(boxes[i].get()), c.rects[i]) << "child " << i;
      EXPECT_EQ(boxes[i]->IsEnabled(), c.enabled[i]) << "child " << i;
    }
  }
  // Checked once after all cases: no layout assertion fired in any of them.
  EXPECT_EQ(AssertGetCount(), 0u);
}

TEST_F(LayoutTest, SingleDocksAreReplaced) {
  CLayoutWidget layout;
  CBox first(5), second(6), body(1), header(4);
  layout.SetRect(Rect(0, 0, 50, 50));
  // Adding a second child to the same single dock detaches the first one.
  layout.AddChild(&first, Dock_SecondHeader);
  layout.AddChild(&second, Dock_SecondHeader);
  layout.AddChild(&body, Dock_Body);
  // The header is added last but is still placed above the second header. Placement follows the
  // dock, not the order of adding.
  layout.AddChild(&header, Dock_Header);
  layout.UpdateLayout();
  EXPECT_EQ(first.GetParent(), nullptr);
  EXPECT_EQ(layout.GetDockChild(Dock_SecondHeader), &second);
  // The three children are second, body and header. first no longer counts.
  EXPECT_EQ(layout.GetChildCount(), 3);
  // The header takes rows 0..4, so the second header starts at y 4 with its 6 rows.
  EXPECT_EQ(RectOf(&second), (std::vector<i32>{0, 4, 50, 6}));
  EXPECT_EQ(RectOf(&body), (std::vector<i32>{0, 10, 50, 40}));
  // NULL empties the body; the child keeps its rectangle.
  layout.AddChild(nullptr, Dock_Body);
  EXPECT_EQ(body.GetParent(), nullptr);
  EXPECT_EQ(layout.GetDockChild(Dock_Body), nullptr);
  EXPECT_EQ(RectOf(&body), (std::vector<i32>{0, 10, 50, 40}));
  // A child that goes away leaves its dock.
  {
    CBox temporary(1);
    layout.AddChild(&temporary, Dock_Body);
  }
  CBox again(1);
  layout.AddChild(&again, Dock_Body);
  // The count is still 3 (second, header, again), so the destroyed child is no longer counted.
  EXPECT_EQ(layout.GetChildCount(), 3);
  // Dock lookups.
  CBox header2(2);
  // The header dock keeps several children. The next and previous lookups walk them in the order
  // added and return nullptr past the end.
  layout.AddChild(&header2, Dock_Header);
  EXPECT_EQ(layout.GetNextDockChild(&header, Dock_Header), &header2);
  EXPECT_EQ(layout.GetPrevDockChild(&header2, Dock_Header), &header);
  EXPECT_EQ(layout.GetNextDockChild(&header2, Dock_Header), nullptr);
  EXPECT_EQ(AssertGetCount(), 0u);
  // Dock 7 is rejected through the assert hook, which records the expression "FALSE". AssertReset
  // sets the count back to zero afterwards.
  layout.AddChild(&first, 7);
  EXPECT_EQ(AssertGetCount(), 1u);
  EXPECT_STREQ(AssertGetLastExpression(), "FALSE");
  AssertReset();
}

TEST_F(LayoutTest, InputMovesTheFocusAndNotifies) {
  CNotifyCatcher parent;
  CLayoutWidget layout;
  CBox navigator(10, false), a(10), b(10), plain(10, false);
  parent.SetRect(Rect(0, 0, 40, 40));
  parent.AddChild(&layout, 0);
  layout.SetRect(Rect(0, 0, 40, 40));
  layout.SetFocusable(true);
  layout.SetSelectable(true);
  layout.Focus(true);
  layout.Select(true);
  layout.AddChild(&navigator, Dock_SecondHeader);
  layout.AddChild(&a, Dock_Header);
  layout.AddChild(&b, Dock_Header);
  layout.AddChild(&plain, Dock_Footer);  // shown, never focused
  layout.UpdateLayout();
  // After layout the focus lands on a, the first header. The navigator band and plain are not
  // focused.
  ASSERT_EQ(layout.GetFocusedChild(), &a);
  EXPECT_TRUE(a.IsFocused());
  EXPECT_TRUE(a.IsSelected());

  // The cast goes through CUIWidget* first, so the integer equals the source pointer the layout
  // posts in its notifications.
  const uptr self = reinterpret_cast<uptr>(static_cast<CUIWidget*>(&layout));
  const struct {
    const char* name;
    u32 id;
    bool navigatorTakes;
    bool result;
    CUIWidget* focused;
    std::vector<Posted> notified;
  } cases[] = {
      {"the navigator band takes it first", EventId_InputLeft, true, true, &a, {}},
      {"left and right go nowhere else", EventId_InputRight, false, false, &a, {}},
      {"down to the next", EventId_InputDown, false, true, &b, {}},
      {"down at the last shown: no wrap", EventId_InputDown, false, false, &b, {}},
      {"up", EventId_InputUp, false, true, &a, {}},
      {"action from the selected child", EventId_InputAction, false, true, &a,
       {{Notify_Action, 11, reinterpret_cast<uptr>(static_cast<CUIWidget*>(&a))}}},
      {"softkey back", EventId_InputSoftkeyBack, false, true, &a, {{Notify_Back, 11, self}}},
  };
  // The cases run in order, and each starts from the focus the previous one left. "down" moves a
  // to b, the next "down" fails at b, and "up" returns to a.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    navigator.m_consumes = c.navigatorTakes;
    navigator.m_inputs.clear();
    parent.m_got.clear();
    // Painting first clears the repaint flag, so NeedsRepaint afterwards reflects only this input.
    // It is set exactly when the input was handled.
    PaintFrame(&parent);
    // The second argument (11) is carried into the notification's second field.
    EXPECT_EQ(layout.DispatchMessage(c.id, 11, 0), c.result);
    // Every input reaches the navigator band first, whether or not it consumes it.
    EXPECT_EQ(navigator.m_inputs, std::vector<u32>{c.id});
    EXPECT_EQ(layout.GetFocusedChild(), c.focused);
    EXPECT_EQ(parent.m_got, c.notified);
    EXPECT_EQ(layout.NeedsRepaint(), c.result);
  }
  // A focused child that is selectable but not selected: the layout is the
  // source.
  a.Select(false);
  parent.m_got.clear();
  // With a not selected, the layout itself is the source, and the argument 3 is passed through.
  EXPECT_TRUE(layout.DispatchMessage(EventId_InputSoftkeyAction, 3, 0));
  EXPECT_EQ(parent.m_got, (std::vector<Posted>{{Notify_Action, 3, self}}));
  // A focused child that consumes the input ends it there.
  a.m_consumes = true;
  // a consumes the input, so Down is handled but the layout does not move the focus to b.
  EXPECT_TRUE(layout.DispatchMessage(EventId_InputDown, 0, 0));
  EXPECT_EQ(layout.GetFocusedChild(), &a);
  EXPECT_EQ(a.m_inputs.back(), EventId_InputDown);
  layout.RemoveChild(&navigator);
}

// Top and bottom images are 4 rows tall, left and right ones 2 columns wide. They are added to the
// margins when a case sets images.
TEST_F(LayoutTest, FrameSizesItsChildInsideTheInsets) {
  auto top = Solid(3, 4, 0x0000FF);
  auto left = Solid(2, 3, 0x0000FF);
  const struct {
    const char* name;
    i32 marginH, marginTop, marginV;
    bool images;
    i32 childW, childH;
    u8 fit;
    std::vector<i32> childRect;
    i32 contentW, contentH;
  } cases[] = {
      {"no insets: the child fills the frame", 0, 0, 0, false, 100, 40, 1, {0, 0, 60, 50}, 100, 40},
      {"without the fit flags the frame fills", 0, 0, 0, false, 100, 40, 0, {0, 0, 60, 50}, WidgetSize_Fill,
       WidgetSize_Fill},
      {"a child that fills makes the frame fill", 0, 0, 0, false, WidgetSize_Fill, 40, 1, {0, 0, 60, 50},
       WidgetSize_Fill, 40},
      {"margins", 2, 3, 4, false, 10, 10, 1, {2, 3, 56, 43}, 14, 17},
      {"edge images add to the margins", 2, 3, 4, true, 10, 10, 1, {4, 7, 52, 35}, 18, 25},
      {"a frame smaller than its insets", 40, 0, 0, false, 10, 10, 1, {40, 0, 0, 50}, 90, 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CFrameWidget frame;
    CBox child(c.childH);
    // m_width sets the box's content width, and the constructor argument sets its content height.
    child.m_width = c.childW;
    frame.SetRect(Rect(0, 0, 60, 50));
    // Traced for "margins" (2, 3, 4): x 2, width 60 - 2*2 = 56, y 3, height 50 - 3 - 4 = 43. The
    // content size is 10 + 4 = 14 wide and 10 + 7 = 17 tall. With images: x 4, width 52, y 7,
    // height 50 - 7 - 8 = 35.
    frame.SetMargins(c.marginH, c.marginTop, c.marginV);
    // With fit 1 the content size follows the child plus the insets. With 0 the frame reports
    // Fill. A Fill child makes only that axis Fill.
    frame.SetSizeFlags(c.fit, c.fit);
    if (c.images) {
      frame.SetTop(top.get());
      frame.SetBottom(top.get());
      frame.SetLeft(left.get());
      frame.SetRight(left.get());
    }
    frame.SetChild(&child);
    EXPECT_EQ(frame.GetContentWidth(), c.contentW);
    EXPECT_EQ(frame.GetContentHeight(), c.contentH);
    // With marginH 40 the width 60 - 80 is negative and comes out as 0, while the content width is
    // 10 + 80 = 90.
    EXPECT_EQ(RectOf(&child), c.childRect);
  }
  // Only the first child with tag 0 is framed; SetChild replaces it.
  CFrameWidget frame;
  CBox first, other, second;
  // A non-zero tag keeps other from being treated as the framed child, so layout leaves its
  // rectangle untouched at zero.
  other.SetTag(5);
  frame.SetRect(Rect(0, 0, 20, 20));
  frame.AddChild(&other, 0);
  frame.SetChild(&first);
  EXPECT_EQ(frame.GetChild(), &first);
  frame.SetChild(&second);
  EXPECT_EQ(first.GetParent(), nullptr);
  EXPECT_EQ(frame.GetChild(), &second);
  frame.UpdateLayout();
  EXPECT_EQ(RectOf(&second), (std::vector<i32>{0, 0, 20, 20}));
  EXPECT_EQ(RectOf(&other), (std::vector<i32>{0, 0, 0, 0}));
  // The framed child also receives the focus.
  EXPECT_EQ(frame.GetFocusedChild(), &second);
}

TEST_F(LayoutTest, FramePaintsTiledEdgesAndCornersOverItsChild) {
  // Corners 4 x 4, edges 3 thick and 5 long: on a 20 x 18 frame the top
  // edge runs from x = 4 to 16, two whole tiles and a cut one of 2.
  auto corner = Solid(4, 4, 0xFF0000);
  auto horizontal = Solid(5, 3, 0x00FF00);
  auto vertical = Solid(3, 5, 0x0000FF);
  // Row 0 of each horizontal tile starts with a yellow pixel, so yellow marks where a tile begins:
  // x 6, 11 and 16 on the top edge.
  for (u32 x = 0; x < 5; ++x) fonttest::SetPixel(horizontal.get(), x, 0, x == 0 ? 0xFFFFFF00u : 0xFF00FF00u);
  CFrameWidget frame;
  CImageWidget child;
  frame.SetRect(Rect(2, 1, 20, 18));
  // The frame's dark fill never shows among the sampled pixels, because the child's grey covers
  // the inside.
  frame.SetColors(0xFF101010, 0, 0);
  child.SetColors(0xFF808080, 0, 0);
  frame.SetTopLeft(corner.get());
  frame.SetTopRight(corner.get());
  frame.SetBottomLeft(corner.get());
  frame.SetBottomRight(corner.get());
  frame.SetTop(horizontal.get());
  frame.SetBottom(horizontal.get());
  frame.SetLeft(vertical.get());
  frame.SetRight(vertical.get());
  frame.SetChild(&child);
  // Black around the frame lets the samples at x 1, x 22 and y 19 confirm nothing is painted
  // outside it.
  m_graphics->SetClearColor(0xFF000000u);
  m_graphics->Clear(GraphicsClear_Color);
  ASSERT_TRUE(PaintFrame(&frame));
  // The child's offset is the edges' thickness (3), not the corner size: 20 - 6 = 14 wide, 18 - 6
  // = 12 tall.
  EXPECT_EQ(RectOf(&child), (std::vector<i32>{3, 3, 14, 12}));
  const struct {
    u32 x, y, rgb;
  } pixels[] = {
      {2, 1, 0xFF0000},  {5, 4, 0xFF0000},  {18, 1, 0xFF0000},  {21, 18, 0xFF0000}, {2, 18, 0xFF0000},
      {6, 1, 0xFFFF00},  {7, 1, 0x00FF00},  {11, 1, 0xFFFF00},  {16, 1, 0xFFFF00},  {17, 2, 0x00FF00},
      {6, 16, 0xFFFF00}, {6, 18, 0x00FF00}, {2, 5, 0x0000FF},   {4, 14, 0x0000FF},  {21, 5, 0x0000FF},
      {5, 4, 0xFF0000},  {10, 8, 0x808080}, {1, 8, 0x000000},   {22, 8, 0x000000},  {10, 19, 0x000000},
  };
  for (const auto& p : pixels) EXPECT_EQ(Pixel(p.x, p.y), p.rgb) << p.x << ", " << p.y;
  // Repainted alone, as when its screen repaints for something beside it:
  // the frame's fill is painted over again by the child.
  ASSERT_FALSE(child.NeedsRepaint());
  frame.RequestRepaint();
  ASSERT_TRUE(PaintFrame(&frame));
  for (const auto& p : pixels) EXPECT_EQ(Pixel(p.x, p.y), p.rgb) << "alone: " << p.x << ", " << p.y;
}
