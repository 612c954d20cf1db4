// The navigator: layout of the arrows and the label, which arrows show,
// index clamping, stepping by keys and presses with the changed and action
// notifications, and the optional array of item texts.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "CNavigatorWidget.h"
#include "EventIds.h"
#include "RSBFormat.h"
#include "WidgetTestSupport.h"

using namespace widgettest;
using fonttest::Draw;

namespace {

class NavigatorTest : public WidgetFixture {
 protected:
  void SetUp() override {
    WidgetFixture::SetUp();
    m_left = fonttest::MakeSurface(8, 12, RSBFormat_R5G6B5);
    m_right = fonttest::MakeSurface(6, 10, RSBFormat_R5G6B5);
    // A root that posts what reaches it, so notifications can be caught.
    m_root = std::make_unique<CUIWidget>();
    m_root->SetRect(Rect(0, 0, 48, 40));
  }
  void TearDown() override {
    m_root.reset();
    m_left.reset();
    m_right.reset();
    WidgetFixture::TearDown();
  }
  // A navigator of count items in the root, 48 wide, both arrows, a label.
  void SetUpNavigator(CNavigatorWidget* nav, i32 count, i32 index) {
    nav->SetParent(m_root.get());
    nav->SetRect(Rect(0, 0, 48, 12));
    nav->SetLeftArrow(m_left.get());
    nav->SetRightArrow(m_right.get());
    nav->SetFont(&m_font);
    nav->SetItemText(u"abc");
    nav->SetItemCount(count);
    nav->SetIndex(index);
    nav->SetColors(0xFF000001, 0xFFFFFFFF, 0xFF00A7C7);
  }
  std::vector<Posted> Events() {
    Deliver();
    std::vector<Posted> out = m_catcher->m_events;
    m_catcher->m_events.clear();
    return out;
  }

  CFixedFont m_font;
  std::unique_ptr<CRenderSurface_SW_OffScreen> m_left;
  std::unique_ptr<CRenderSurface_SW_OffScreen> m_right;
  std::unique_ptr<CUIWidget> m_root;
};

std::vector<i16> Values(const CRect& r) { return {r.x, r.y, r.w, r.h}; }

}  // namespace

TEST_F(NavigatorTest, ArrowsAtTheEndsAndTheLabelCentredOnTheRow) {
  CNavigatorWidget nav;
  SetUpNavigator(&nav, 3, 1);
  nav.SetRect(Rect(0, 0, 48, 30));
  EXPECT_EQ(nav.GetContentWidth(), WidgetSize_Fill);
  EXPECT_EQ(nav.GetContentHeight(), 12);  // the taller arrow
  EXPECT_EQ(Values(nav.GetLeftArrowRect()), (std::vector<i16>{0, 0, 8, 12}));
  EXPECT_EQ(Values(nav.GetRightArrowRect()), (std::vector<i16>{42, 1, 6, 10}));
  UseRecorder();
  EXPECT_TRUE(PaintFrame(&nav));
  // The label lies between the arrows, one pixel down, its text centred.
  EXPECT_EQ(m_font.m_drawn, (std::vector<CFixedFont::Drawn>{{u"abc", 8, 0}}));
  const std::vector<std::vector<i32>> fills = {{0, 0, 48, 30}, {8, 1, 34, 10}};
  EXPECT_EQ(Fills(), fills);
  ASSERT_EQ(Blits().size(), 2u);
  EXPECT_EQ(Blits()[1]->tx, 42);
  EXPECT_EQ(Blits()[1]->ty, 1);

  // A label taller than the arrows sets the row; the arrows centre on it.
  CNavigatorWidget small;
  auto dot = fonttest::MakeSurface(4, 4, RSBFormat_R5G6B5);
  small.SetRect(Rect(0, 0, 40, 30));
  small.SetLeftArrow(dot.get());
  small.SetRightArrow(dot.get());
  small.SetFont(&m_font);
  small.SetItemText(u"x");
  EXPECT_EQ(small.GetContentHeight(), CFixedFont::kHeight);
  EXPECT_EQ(Values(small.GetLeftArrowRect()), (std::vector<i16>{0, 3, 4, 4}));
  EXPECT_EQ(Values(small.GetRightArrowRect()), (std::vector<i16>{36, 3, 4, 4}));
}

TEST_F(NavigatorTest, ArrowsShowOnlyWhereAStepCanGoAndTheBackgroundFollowsTheFocus) {
  const struct {
    const char* name;
    i32 count, index;
    bool left, right;
    bool focused, transparent;
    std::vector<std::vector<i32>> fills;
    u32 firstColor;
  } cases[] = {
      {"first of three", 3, 0, false, true, false, false, {{0, 0, 48, 12}, {8, 1, 34, 10}}, 0xFF000001},
      {"middle", 3, 1, true, true, false, true, {}, 0},
      {"last of three", 3, 2, true, false, true, false, {{0, 0, 48, 12}}, 0xFF00A7C7},
      {"no items", 0, 0, false, false, true, true, {{0, 0, 48, 12}}, 0xFF00A7C7},
      {"one item", 1, 0, false, false, false, true, {}, 0},
  };
  UseRecorder();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CNavigatorWidget nav;
    SetUpNavigator(&nav, c.count, c.index);
    nav.SetFocusable(true);
    nav.SetTransparent(c.transparent);
    nav.Focus(c.focused);
    Draws().clear();
    EXPECT_TRUE(PaintFrame(&nav));
    // A focused navigator's label is focused too and leaves the focus
    // colour showing.
    EXPECT_EQ(Fills(), c.fills);
    if (!c.fills.empty()) {
      EXPECT_EQ(Draws()[0].color, c.firstColor);
    }
    std::vector<std::vector<i32>> blits;
    for (const Draw* d : Blits()) blits.push_back({d->source == m_left.get() ? 0 : 1, d->tx, d->ty});
    std::vector<std::vector<i32>> expected;
    if (c.left) expected.push_back({0, 0, 0});
    if (c.right) expected.push_back({1, 42, 1});
    EXPECT_EQ(blits, expected);
  }
  EXPECT_TRUE(m_recorder->Balanced());
}

TEST_F(NavigatorTest, IndexIsClampedWithoutWrapping) {
  const struct {
    i32 count, set, expected;
  } cases[] = {{3, -5, 0}, {3, 99, 2}, {3, 1, 1}, {0, 0, -1}, {0, 5, -1}, {1, 4, 0}};
  for (const auto& c : cases) {
    CNavigatorWidget nav;
    nav.SetItemCount(c.count);
    nav.SetIndex(c.set);
    EXPECT_EQ(nav.GetIndex(), c.expected) << c.count << " " << c.set;
  }
  // A later count does not clamp the index.
  CNavigatorWidget nav;
  nav.SetItemCount(5);
  nav.SetIndex(4);
  nav.SetItemCount(2);
  EXPECT_EQ(nav.GetIndex(), 4);
}

TEST_F(NavigatorTest, LeftAndRightStepAndNotifyTheChange) {
  CNavigatorWidget nav;
  SetUpNavigator(&nav, 3, 0);
  const uptr self = reinterpret_cast<uptr>(&nav);
  const struct {
    u32 id;
    bool handled;
    i32 index;
    bool changed;
  } steps[] = {
      {EventId_InputRight, true, 1, true}, {EventId_InputRight, true, 2, true},  {EventId_InputRight, false, 2, false},
      {EventId_InputLeft, true, 1, true},  {EventId_InputUp, false, 1, false},   {EventId_InputAction, false, 1, false},
      {EventId_InputLeft, true, 0, true},  {EventId_InputLeft, false, 0, false},
  };
  for (const auto& s : steps) {
    EXPECT_EQ(nav.DispatchMessage(s.id, 0, 0), s.handled);
    EXPECT_EQ(nav.GetIndex(), s.index);
    const std::vector<Posted> changed = {{EventId_WidgetChanged, 0, self}};
    EXPECT_EQ(Events(), s.changed ? changed : std::vector<Posted>{});
  }
}

TEST_F(NavigatorTest, LeftBringsAnIndexPastALoweredCountBackToTheItems) {
  // Index 4 of five, then the count drops to two: the left arrow shows, and
  // Left (key or a press on the arrow) goes to the last item, then the first.
  const bool presses[] = {false, true};
  UseRecorder();
  for (bool press : presses) {
    SCOPED_TRACE(press ? "press on the left arrow" : "Left key");
    CNavigatorWidget nav;
    SetUpNavigator(&nav, 5, 4);
    nav.SetFocusable(true);
    nav.SetItemCount(2);
    ASSERT_EQ(nav.GetContentHeight(), 12);  // laid out: the arrows are placed
    const uptr self = reinterpret_cast<uptr>(&nav);
    const struct {
      i32 index;
      std::vector<std::vector<i32>> arrows;  // {0 left / 1 right, x, y} as drawn
    } steps[] = {{1, {{0, 0, 0}}}, {0, {{1, 42, 1}}}};
    for (const auto& s : steps) {
      const bool handled = press ? nav.DispatchMessage(EventId_MouseButtonDown, 0, Point(2, 5))
                                 : nav.DispatchMessage(EventId_InputLeft, 0, 0);
      EXPECT_TRUE(handled);
      EXPECT_EQ(nav.GetIndex(), s.index);
      EXPECT_EQ(Events(), (std::vector<Posted>{{EventId_WidgetChanged, 0, self}}));
      Draws().clear();
      nav.RequestRepaint();  // as the parent that routed the input does
      EXPECT_TRUE(PaintFrame(&nav));
      std::vector<std::vector<i32>> arrows;
      for (const Draw* d : Blits()) arrows.push_back({d->source == m_left.get() ? 0 : 1, d->tx, d->ty});
      EXPECT_EQ(arrows, s.arrows);
    }
  }
}

TEST_F(NavigatorTest, PressesStepOnTheArrowsAndActOnTheLabel) {
  CNavigatorWidget nav;
  SetUpNavigator(&nav, 3, 0);
  nav.SetFocusable(true);
  nav.SetSelectable(true);
  EXPECT_EQ(nav.GetContentHeight(), 12);  // laid out: the arrows are placed
  const uptr self = reinterpret_cast<uptr>(&nav);
  const struct {
    const char* name;
    i32 index;
    i32 x, y;
    bool handled;
    i32 after;
    std::vector<Posted> posted;
  } cases[] = {
      {"left arrow", 1, 2, 5, true, 0, {{EventId_WidgetChanged, 0, self}}},
      {"left arrow at the start", 0, 2, 5, true, 0, {}},
      {"right arrow", 1, 45, 5, true, 2, {{EventId_WidgetChanged, 0, self}}},
      {"right arrow at the end", 2, 45, 5, true, 2, {}},
      {"label", 1, 20, 5, true, 1, {{EventId_WidgetAction, 0, self}}},
      {"outside", 1, 20, 30, false, 1, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    nav.SetIndex(c.index);
    nav.Focus(false);
    nav.Select(false);
    EXPECT_EQ(nav.DispatchMessage(EventId_MouseButtonDown, 0, Point(c.x, c.y)), c.handled);
    EXPECT_EQ(nav.GetIndex(), c.after);
    EXPECT_EQ(nav.IsFocused(), c.handled);
    EXPECT_EQ(nav.IsSelected(), c.handled);
    EXPECT_EQ(Events(), c.posted);
  }
  // Other pointer events inside are not consumed; a navigator that cannot
  // take the focus ignores presses.
  EXPECT_FALSE(nav.DispatchMessage(EventId_MouseButtonUp, 0, Point(45, 5)));
  EXPECT_FALSE(nav.DispatchMessage(EventId_MouseMove, 0, Point(45, 5)));
  nav.SetFocusable(false);
  EXPECT_FALSE(nav.DispatchMessage(EventId_MouseButtonDown, 0, Point(45, 5)));
  EXPECT_EQ(nav.GetIndex(), 1);
  EXPECT_TRUE(Events().empty());
}

TEST_F(NavigatorTest, PressOnANavigatorItsParentClips) {
  // The parent starts 10 pixels in; the navigator begins 5 pixels before
  // it, so its left edge on the screen is at 5 and only x >= 10 shows.
  m_root->SetRect(Rect(10, 0, 38, 40));
  CNavigatorWidget nav;
  SetUpNavigator(&nav, 3, 1);
  nav.SetRect(Rect(-5, 0, 48, 12));
  nav.SetFocusable(true);
  EXPECT_EQ(nav.GetContentHeight(), 12);
  // Screen x 12 is x 7 of the navigator: the left arrow's last column.
  EXPECT_TRUE(nav.DispatchMessage(EventId_MouseButtonDown, 0, Point(12, 5)));
  EXPECT_EQ(nav.GetIndex(), 0);
  EXPECT_EQ(Events(), (std::vector<Posted>{{EventId_WidgetChanged, 0, reinterpret_cast<uptr>(&nav)}}));
  // Screen x 9 lies outside the part that shows.
  nav.SetIndex(1);
  EXPECT_FALSE(nav.DispatchMessage(EventId_MouseButtonDown, 0, Point(9, 5)));
  EXPECT_EQ(nav.GetIndex(), 1);
}

TEST_F(NavigatorTest, AnArrayOfTextsFollowsTheIndex) {
  const char16_t* texts[] = {u"one", u"two", u"three"};
  CNavigatorWidget nav;
  SetUpNavigator(&nav, 3, 1);
  nav.SetTransparent(true);
  nav.SetItemTexts(texts);
  const struct {
    i32 index;
    std::u16string shown;
  } cases[] = {{1, u"two"}, {2, u"three"}, {-3, u"one"}};
  for (const auto& c : cases) {
    nav.SetIndex(c.index);
    m_font.m_drawn.clear();
    EXPECT_TRUE(PaintFrame(&nav));
    ASSERT_EQ(m_font.m_drawn.size(), 1u);
    EXPECT_EQ(m_font.m_drawn[0].text, c.shown);
  }
  // With no items there is no text to read: the label shows none.
  nav.SetItemCount(0);
  nav.SetIndex(0);
  EXPECT_EQ(nav.GetIndex(), -1);
  m_font.m_drawn.clear();
  EXPECT_TRUE(PaintFrame(&nav));
  EXPECT_TRUE(m_font.m_drawn.empty());
}
