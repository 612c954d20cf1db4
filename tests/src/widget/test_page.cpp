// The page widget: focus movement and step scrolling, wrap around, scroll
// requests, dragging, item insertion and removal, painting scrolled content
// on the memory target; and the progress and spacer widgets.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "CCore_Win32.h"
#include "CDrawUtil.h"
#include "CPageWidget.h"
#include "CProgressWidget.h"
#include "CSelectItemGroupWidget.h"
#include "CSelectItemWidget.h"
#include "EventIds.h"
#include "RSBFormat.h"
#include "WidgetTestSupport.h"

using namespace widgettest;

namespace {

// A box that fills itself with its background colour.
class ColorBox : public CBox {
 public:
  using CBox::CBox;
  void Draw() override { FillRectColor(0, 0, m_rect.w, m_rect.h, m_bgColor); }
};

class PageTest : public WidgetFixture {
 protected:
  void SetUp() override {
    WidgetFixture::SetUp();
    m_parent = std::make_unique<CNotifyCatcher>();
    m_page = std::make_unique<CPageWidget>();
    m_parent->SetRect(Rect(0, 0, 48, 200));
    m_parent->AddChild(m_page.get(), 0);
  }
  void TearDown() override {
    m_items.clear();
    m_page.reset();
    m_parent.reset();
    WidgetFixture::TearDown();
  }
  // count items of the height on a page of the given height.
  void Fill(i32 count, i32 itemHeight, i32 pageHeight) {
    m_page->SetRect(Rect(0, 0, 48, pageHeight));
    for (i32 i = 0; i < count; ++i) {
      m_items.push_back(std::make_unique<ColorBox>(itemHeight));
      m_page->AddItem(m_items.back().get());
    }
    m_page->UpdateLayout();
  }
  i32 FocusedIndex() {
    for (size_t i = 0; i < m_items.size(); ++i) {
      if (m_page->GetFocusedChild() == m_items[i].get()) return static_cast<i32>(i);
    }
    return -1;
  }

  std::unique_ptr<CNotifyCatcher> m_parent;
  std::unique_ptr<CPageWidget> m_page;
  std::vector<std::unique_ptr<ColorBox>> m_items;
};

}  // namespace

TEST_F(PageTest, UpAndDownMoveTheFocusAndScrollByTheStep) {
  // Six items of 30 on a page of 100: content 180, step 100 * 0.7 = 69
  // (the fraction is just below 0.7).
  Fill(6, 30, 100);
  EXPECT_EQ(m_page->GetStep(), 69);
  EXPECT_EQ(m_page->GetContentHeight(), 180);
  ASSERT_EQ(FocusedIndex(), 0);
  const struct {
    const char* name;
    u32 id;
    bool result;
    i32 focused;
    i32 scrollY;
  } steps[] = {
      {"to a whole item", EventId_InputDown, true, 1, 0},
      {"to a whole item", EventId_InputDown, true, 2, 0},
      // 10 of it shown: 69 - 10.
      {"to a partly shown item: scroll by step - visible", EventId_InputDown, true, 3, 59},
      {"to a whole item", EventId_InputDown, true, 4, 59},
      // The first shown item has 1 pixel left in view: 69 - 1, clamped.
      {"to a partly shown item: clamped at the end", EventId_InputDown, true, 5, 80},
      {"at the end: nothing moves", EventId_InputDown, false, 5, 80},
      {"back up", EventId_InputUp, true, 4, 80},
      {"to a whole item", EventId_InputUp, true, 3, 80},
      {"to a partly shown item above: scroll up", EventId_InputUp, true, 2, 21},
      {"left is not handled", EventId_InputLeft, false, 2, 21},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.name);
    EXPECT_EQ(m_page->DispatchMessage(s.id, 0, 0), s.result);
    EXPECT_EQ(FocusedIndex(), s.focused);
    EXPECT_EQ(m_page->GetScrollY(), s.scrollY);
  }
  EXPECT_EQ(AssertGetCount(), 0u);
}

TEST_F(PageTest, FocusMovesOnlyOnScreenAndPartlyShownSpacersTakeAnExtraStep) {
  // Items A, B, C of 30 with spacers of 60 between them that take no focus,
  // on a page of 100 (step 69, content 210): A 0-30, B 90-120, C 180-210.
  m_page->SetRect(Rect(0, 0, 48, 100));
  ColorBox a(30), spacer1(60, false), b(30), spacer2(60, false), c(30);
  const u32 colors[] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00, 0xFF00FFFF};
  ColorBox* items[] = {&a, &spacer1, &b, &spacer2, &c};
  for (int i = 0; i < 5; ++i) {
    items[i]->SetColors(colors[i], 0, 0);
    m_page->AddItem(items[i]);
  }
  m_page->UpdateLayout();
  ASSERT_EQ(m_page->GetStep(), 69);
  const struct {
    const char* name;
    u32 id;
    CUIWidget* focused;
    i32 scrollY;
  } steps[] = {
      // B shows 10 pixels: it takes the focus and 69 - 10 more come in.
      {"down to a partly shown item", EventId_InputDown, &b, 59},
      // C is not on screen: the focus stays; the first item on screen, the
      // spacer, shows 31 of 60: the step is 69 - 31.
      {"down, nothing focusable on screen", EventId_InputDown, &b, 97},
      // A is not on screen; the last item on screen, C, shows 17 of 30.
      {"up, nothing focusable on screen", EventId_InputUp, &b, 45},
  };
  for (const auto& st : steps) {
    SCOPED_TRACE(st.name);
    EXPECT_TRUE(m_page->DispatchMessage(st.id, 0, 0));
    EXPECT_EQ(m_page->GetFocusedChild(), st.focused);
    EXPECT_EQ(m_page->GetScrollY(), st.scrollY);
  }
  // At 45 the first spacer ends and B begins at y 45, the second spacer at 75.
  UseScreen(48, 100);
  ASSERT_TRUE(PaintFrame(m_parent.get()));
  const struct {
    u32 y, rgb;
  } pixels[] = {{44, 0x00FF00}, {45, 0x0000FF}, {74, 0x0000FF}, {75, 0xFFFF00}};
  for (const auto& p : pixels) EXPECT_EQ(Pixel(20, p.y), p.rgb) << p.y;
}

TEST_F(PageTest, DownOnTheLastItemScrollsThenWraps) {
  // The last item is focused but content lies below it (a tall spacer item
  // that takes no focus).
  Fill(2, 30, 100);
  CBox tail(120, false);
  m_page->AddItem(&tail);
  m_page->UpdateLayout();
  EXPECT_TRUE(m_page->DispatchMessage(EventId_InputDown, 0, 0));
  ASSERT_EQ(FocusedIndex(), 1);
  // No focusable item below: the view scrolls by the step, clamped.
  EXPECT_TRUE(m_page->DispatchMessage(EventId_InputDown, 0, 0));
  EXPECT_EQ(FocusedIndex(), 1);
  EXPECT_EQ(m_page->GetScrollY(), 69);
  EXPECT_TRUE(m_page->DispatchMessage(EventId_InputDown, 0, 0));
  EXPECT_EQ(m_page->GetScrollY(), 80);
  // At the bottom: not handled without wrap around ...
  EXPECT_FALSE(m_page->DispatchMessage(EventId_InputDown, 0, 0));
  // ... with it, back to the top and the first item.
  m_page->SetWrapAround(true);
  EXPECT_FALSE(m_page->GetArrowsOnlyWhenScrollable());
  EXPECT_TRUE(m_page->DispatchMessage(EventId_InputDown, 0, 0));
  EXPECT_EQ(m_page->GetScrollY(), 0);
  EXPECT_EQ(FocusedIndex(), 0);
  // Up at the top on a page whose content fits: the last item, no scroll.
  m_page->RemoveItem(&tail);
  m_page->UpdateLayout();
  EXPECT_EQ(m_page->GetContentHeight(), 60);
  EXPECT_TRUE(m_page->DispatchMessage(EventId_InputUp, 0, 0));
  EXPECT_EQ(FocusedIndex(), 1);
  EXPECT_EQ(m_page->GetScrollY(), 0);
}

TEST_F(PageTest, ScrollRequestsGoUpWhenThePageCannotMove) {
  Fill(6, 30, 100);
  const struct {
    i32 direction, pixels;
    bool result;
    i32 scrollY;
    std::vector<Posted> notified;
  } cases[] = {
      {2, 50, true, 50, {}},  {2, 50, true, 80, {}}, {2, 50, false, 80, {{Notify_Scroll, 2, 50}}},
      {1, 30, true, 50, {}},  {1, 90, true, 0, {}},  {1, 1, false, 0, {{Notify_Scroll, 1, 1}}},
      {7, 10, false, 0, {{Notify_Scroll, 7, 10}}},
  };
  for (const auto& c : cases) {
    m_parent->m_got.clear();
    EXPECT_EQ(m_page->Scroll(c.direction, c.pixels), c.result);
    EXPECT_EQ(m_page->GetScrollY(), c.scrollY);
    EXPECT_EQ(m_parent->m_got, c.notified);
  }
  // Content that fits never scrolls. Items that go away leave the page.
  m_items.resize(1);
  EXPECT_EQ(m_page->GetItemCount(), 1);
  m_page->UpdateLayout();
  m_parent->m_got.clear();
  EXPECT_FALSE(m_page->Scroll(2, 50));
  EXPECT_EQ(m_page->GetScrollY(), 0);
  EXPECT_EQ(m_parent->m_got, (std::vector<Posted>{{Notify_Scroll, 2, 50}}));
}

TEST_F(PageTest, AScrollRequestFromASelectGroupScrollsThePage) {
  // Six rows of 10 in a group on a page 40 high: a row focused below the
  // page's bottom asks its parent to scroll, and the page takes it.
  CFixedFont font;
  CSelectItemWidget rows[6];  // made before the group, gone after it
  CSelectItemGroupWidget group;
  const u32 colors[6] = {0xFF100000, 0xFF200000, 0xFF300000, 0xFF400000, 0xFF500000, 0xFF600000};
  for (int i = 0; i < 6; ++i) {
    rows[i].SetFont(&font);
    rows[i].SetText(u"ab");
    rows[i].SetColors(colors[i], 0xFFFFFFFF, 0xFFFFFFFF);
    group.AddItem(&rows[i]);
  }
  group.SetFocusable(true);
  m_page->SetRect(Rect(0, 0, 48, 40));
  m_page->AddItem(&group);
  m_page->UpdateLayout();
  group.FocusItem(0);
  for (i32 scrollY : {0, 0, 0, 10, 20}) {
    EXPECT_TRUE(m_page->DispatchMessage(EventId_InputDown, 0, 0));
    EXPECT_EQ(m_page->GetScrollY(), scrollY);
  }
  EXPECT_TRUE(m_parent->m_got.empty());  // taken by the page, not passed on
  // Rows 2 and 3 are drawn at the page's top.
  ASSERT_TRUE(PaintFrame(m_parent.get()));
  EXPECT_EQ(Pixel(40, 5), colors[2] & 0xFFFFFF);
  EXPECT_EQ(Pixel(40, 15), colors[3] & 0xFFFFFF);
  m_page->RemoveItem(&group);
}

TEST_F(PageTest, ActionAndBackBecomeNotifications) {
  Fill(2, 30, 100);
  m_page->SetFocusable(true);
  m_page->SetSelectable(true);
  m_page->Focus(true);
  m_page->Select(true);
  m_page->UpdateLayout();
  const uptr page = reinterpret_cast<uptr>(static_cast<CUIWidget*>(m_page.get()));
  const uptr first = reinterpret_cast<uptr>(static_cast<CUIWidget*>(m_items[0].get()));
  EXPECT_TRUE(m_page->DispatchMessage(EventId_InputAction, 11, 0));
  EXPECT_TRUE(m_page->DispatchMessage(EventId_InputBack, 12, 0));
  m_items[0]->Select(false);
  EXPECT_TRUE(m_page->DispatchMessage(EventId_InputSoftkeyAction, 16, 0));
  EXPECT_EQ(m_parent->m_got,
            (std::vector<Posted>{{Notify_Action, 11, first}, {Notify_Back, 12, page}, {Notify_Action, 16, page}}));
  // The focused item that takes the input keeps it.
  m_items[0]->m_consumes = true;
  m_parent->m_got.clear();
  EXPECT_TRUE(m_page->DispatchMessage(EventId_InputDown, 0, 0));
  EXPECT_EQ(FocusedIndex(), 0);
  EXPECT_TRUE(m_parent->m_got.empty());
}

TEST_F(PageTest, DraggingScrollsThePage) {
  m_page->SetMargins(0, 10, 0);  // a strip above the items that no item takes
  Fill(6, 30, 100);
  m_page->SetFocusable(true);
  const struct {
    const char* name;
    u32 id;
    i32 x, y;
    bool result;
    bool dragging;
    i32 scrollY;
    i32 focused;
  } steps[] = {
      {"a press on an item focuses it", EventId_MouseButtonDown, 5, 45, true, false, 0, 1},
      {"a press that no item takes starts a drag", EventId_MouseButtonDown, 5, 5, true, true, 0, 1},
      {"down by 25", EventId_MouseMove, 5, 30, true, true, 25, 1},
      {"down by 0: nothing", EventId_MouseMove, 9, 30, true, true, 25, 1},
      {"up by 10", EventId_MouseMove, 9, 20, true, true, 15, 1},
      {"a release outside ends it, unhandled", EventId_MouseButtonUp, 60, 20, false, false, 15, 1},
      {"moves without a drag go to the items", EventId_MouseMove, 9, 50, true, false, 15, 1},
      {"so do releases", EventId_MouseButtonUp, 9, 50, true, false, 15, 1},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.name);
    m_parent->m_got.clear();
    EXPECT_EQ(m_page->DispatchMessage(s.id, 0, Point(s.x, s.y)), s.result);
    EXPECT_EQ(m_page->IsDragging(), s.dragging);
    EXPECT_EQ(m_page->GetScrollY(), s.scrollY);
    EXPECT_EQ(FocusedIndex(), s.focused);
  }
  // A drag of 0 pixels asks the parent to scroll by nothing.
  m_page->Scroll(1, 15);
  m_page->DispatchMessage(EventId_MouseButtonDown, 0, Point(5, 5));
  ASSERT_TRUE(m_page->IsDragging());
  m_parent->m_got.clear();
  m_page->DispatchMessage(EventId_MouseMove, 0, Point(7, 5));
  EXPECT_EQ(m_parent->m_got, (std::vector<Posted>{{Notify_Scroll, 2, 0}}));
  // A release inside ends it as well.
  EXPECT_TRUE(m_page->DispatchMessage(EventId_MouseButtonUp, 0, Point(7, 5)));
  EXPECT_FALSE(m_page->IsDragging());
}

TEST_F(PageTest, ItemsAreInsertedAndRemovedByIndex) {
  Fill(3, 10, 100);
  ColorBox front(10);
  m_page->InsertItem(&front, 0);
  m_page->InsertItem(nullptr, 1);
  EXPECT_EQ(m_page->GetItemCount(), 4);
  EXPECT_EQ(front.GetOrderKey(), 0);
  for (i32 i = 0; i < 3; ++i) EXPECT_EQ(m_items[i]->GetOrderKey(), i + 1);
  EXPECT_EQ(m_page->GetFirstChild(), &front);
  m_page->UpdateLayout();
  EXPECT_EQ(m_items[0]->GetRect()->y, 10);
  // Removing the focused item moves the focus down first.
  m_page->SetFocusedChild(m_items[1].get());
  m_page->RemoveItem(m_items[1].get());
  EXPECT_EQ(m_page->GetFocusedChild(), m_items[2].get());
  EXPECT_EQ(m_items[1]->GetParent(), nullptr);
  EXPECT_EQ(m_page->GetItemCount(), 3);
  EXPECT_EQ(m_items[2]->GetOrderKey(), 2);
  // An index outside 0..count is a programming error; the item is kept in
  // range.
  ColorBox late(10);
  m_page->InsertItem(&late, 9);
  EXPECT_EQ(AssertGetCount(), 1u);
  AssertReset();
  EXPECT_EQ(late.GetOrderKey(), 3);
  EXPECT_EQ(m_page->GetItemCount(), 4);
}

TEST_F(PageTest, ScrolledItemsArePaintedShifted) {
  m_parent->SetRect(Rect(0, 0, 48, 40));
  m_parent->SetColors(0xFF000000, 0, 0);
  Fill(4, 20, 40);
  const u32 colors[] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00};
  for (size_t i = 0; i < m_items.size(); ++i) m_items[i]->SetColors(colors[i], 0, 0);
  m_page->Scroll(2, 30);
  m_graphics->SetClearColor(0xFF000000u);
  m_graphics->Clear(GraphicsClear_Color);
  ASSERT_TRUE(PaintFrame(m_parent.get()));
  const struct {
    u32 y, rgb;
  } pixels[] = {{0, 0x00FF00}, {9, 0x00FF00}, {10, 0x0000FF}, {29, 0x0000FF}, {30, 0xFFFF00}, {39, 0xFFFF00}};
  for (const auto& p : pixels) EXPECT_EQ(Pixel(20, p.y), p.rgb) << p.y;
}

class ProgressTest : public WidgetFixture {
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

TEST_F(ProgressTest, BarIsFilledToThePercentage) {
  const struct {
    bool horizontal;
    i32 length;
    i32 percent;
    std::vector<std::vector<i32>> fills;  // background, four frame bands, trough, filled part
  } cases[] = {
      // 100 x 10, thickness 6: the bar {2, 3, 98, 6}, inside {3, 4, 96, 4}.
      {true, 0, 50, {{0, 0, 100, 10}, {2, 3, 98, 1}, {2, 8, 98, 1}, {2, 3, 1, 6}, {99, 3, 1, 6}, {3, 4, 96, 4},
                     {3, 4, 48, 4}}},
      {true, 0, 150, {{0, 0, 100, 10}, {2, 3, 98, 1}, {2, 8, 98, 1}, {2, 3, 1, 6}, {99, 3, 1, 6}, {3, 4, 96, 4},
                      {3, 4, 96, 4}}},
      {true, 0, -5, {{0, 0, 100, 10}, {2, 3, 98, 1}, {2, 8, 98, 1}, {2, 3, 1, 6}, {99, 3, 1, 6}, {3, 4, 96, 4},
                     {3, 4, 0, 4}}},
      // A length of 40: centred one right of the middle.
      {true, 40, 25, {{0, 0, 100, 10}, {31, 3, 40, 1}, {31, 8, 40, 1}, {31, 3, 1, 6}, {70, 3, 1, 6},
                      {32, 4, 38, 4}, {32, 4, 9, 4}}},
      // Vertical in 10 x 100: fills from the top.
      {false, 0, 50, {{0, 0, 10, 100}, {3, 2, 6, 1}, {3, 99, 6, 1}, {3, 2, 1, 98}, {8, 2, 1, 98}, {4, 3, 4, 96},
                      {4, 3, 4, 48}}},
  };
  UseRecorder();
  for (const auto& c : cases) {
    CProgressWidget bar;
    EXPECT_EQ(bar.GetThickness(), 6);
    bar.SetHorizontal(c.horizontal);
    bar.SetLength(c.length);
    bar.SetRect(c.horizontal ? Rect(0, 0, 100, 10) : Rect(0, 0, 10, 100));
    bar.SetColors(0xFF000001, 0xFF000003, 0xFF000004);
    bar.SetTroughColor(0xFF000002);
    bar.SetPercent(c.percent);
    Draws().clear();
    ASSERT_TRUE(PaintFrame(&bar));
    EXPECT_EQ(Fills(), c.fills) << c.percent;
    EXPECT_EQ(FillColors(), (std::vector<u32>{0xFF000001, 0xFF000004, 0xFF000004, 0xFF000004, 0xFF000004,
                                              0xFF000002, 0xFF000003}));
    const i32 along = c.length < 1 ? WidgetSize_Fill : c.length + 2;
    EXPECT_EQ(bar.GetContentWidth(), c.horizontal ? along : 8);
    EXPECT_EQ(bar.GetContentHeight(), c.horizontal ? 8 : along);
  }
  // The same percentage again does not repaint.
  CProgressWidget bar;
  bar.SetRect(Rect(0, 0, 100, 10));
  bar.SetPercent(30);
  PaintFrame(&bar);
  bar.SetPercent(30);
  EXPECT_FALSE(bar.NeedsRepaint());
  EXPECT_EQ(bar.GetPercent(), 30);
  bar.SetPercent(31);
  EXPECT_TRUE(bar.NeedsRepaint());
}

TEST_F(ProgressTest, BarPixelsOnTheMemoryTarget) {
  CProgressWidget bar;
  bar.SetRect(Rect(0, 0, 40, 10));
  bar.SetColors(0xFF000000, 0xFF00FF00, 0xFFFFFFFF);
  bar.SetTroughColor(0xFF0000FF);
  bar.SetPercent(50);  // the bar {2, 3, 38, 6}: inside 36 wide, 18 filled
  ASSERT_TRUE(PaintFrame(&bar));
  const struct {
    u32 x, y, rgb;
  } pixels[] = {{1, 5, 0x000000}, {2, 5, 0xFFFFFF}, {3, 3, 0xFFFFFF}, {3, 4, 0x00FF00}, {20, 7, 0x00FF00},
                {21, 5, 0x0000FF}, {38, 5, 0x0000FF}, {39, 5, 0xFFFFFF}, {10, 8, 0xFFFFFF}, {10, 9, 0x000000}};
  for (const auto& p : pixels) EXPECT_EQ(Pixel(p.x, p.y), p.rgb) << p.x << ", " << p.y;
}

TEST_F(ProgressTest, SpacerIsAGapOrALine) {
  UseRecorder();
  CPageWidget page;
  CSpacerWidget blank, line;
  page.SetRect(Rect(0, 0, 40, 30));
  page.AddItem(&blank);
  page.AddItem(&line);
  line.SetStyle(SpacerStyle_Line);
  line.SetHeight(3);
  line.SetColors(0xFF000001, 0xFF000002, 0);
  blank.SetTransparent(true);
  page.SetTransparent(true);
  EXPECT_EQ(page.GetContentHeight(), 5);
  EXPECT_EQ(blank.GetRect()->w, 40);
  EXPECT_EQ(blank.GetRect()->h, 2);
  EXPECT_EQ(blank.GetContentWidth(), WidgetSize_Fill);
  Draws().clear();
  PaintFrame(&page);
  // The transparent blank draws nothing; the line its background and line.
  EXPECT_EQ(Fills(), (std::vector<std::vector<i32>>{{0, 2, 40, 3}, {0, 2, 40, 3}}));
  EXPECT_EQ(FillColors(), (std::vector<u32>{0xFF000001, 0xFF000002}));
}
