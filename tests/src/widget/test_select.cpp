// The select row (layout of its image column and label, Left / Right,
// drawing) and the select group: focus moving with Up and Down, wrapping,
// scroll requests, the three selection modes, the action with the row, and
// the bar's width.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "CSelectItemGroupWidget.h"
#include "CSelectItemWidget.h"
#include "EventIds.h"
#include "RSBFormat.h"
#include "WidgetTestSupport.h"

using namespace widgettest;

namespace {

class SelectTest : public WidgetFixture {
 protected:
  static constexpr int kRows = 4;
  void SetUp() override {
    WidgetFixture::SetUp();
    m_parent = std::make_unique<CNotifyCatcher>();
    m_parent->SetRect(Rect(0, 0, 48, 40));
    m_group = std::make_unique<CSelectItemGroupWidget>();
    m_parent->AddChild(m_group.get(), 0);
    m_group->SetRect(Rect(0, 0, 48, 40));
    m_group->SetFocusable(true);
    m_group->SetSelectable(true);
    for (int i = 0; i < kRows; ++i) {
      m_rows[i].SetFont(&m_font);
      m_rows[i].SetText(kTexts[i]);
      m_rows[i].SetTag(static_cast<u32>(i));
      m_group->AddItem(&m_rows[i]);
    }
  }
  void TearDown() override {
    m_group.reset();
    m_parent.reset();
    WidgetFixture::TearDown();
  }
  // Lays the group out with the focus on the row and the group focused and
  // selected.
  void Start(u32 mode, bool wrap, i32 focus) {
    m_group->SetSelectMode(mode);
    m_group->SetWrapAround(wrap);
    m_group->UpdateLayout();
    m_group->FocusItem(focus);
    m_group->SetFocused(true);  // as its parent gives it the focus
    m_group->SetSelected(true);
    m_parent->m_got.clear();
  }
  // The rows' checked states as '1' and '0'.
  std::string Checks() {
    std::string s;
    for (int i = 0; i < kRows; ++i) s += m_group->IsItemChecked(i) ? '1' : '0';
    return s;
  }
  i32 Focused() { return m_group->GetFocusedItem() != nullptr ? static_cast<i32>(m_group->GetFocusedItem()->GetTag()) : -1; }

  struct Step {
    u32 id;
    bool handled;
    i32 focus;
    std::string checks;
    std::vector<Posted> notified;
  };
  void RunSteps(const std::vector<Step>& steps) {
    for (size_t i = 0; i < steps.size(); ++i) {
      SCOPED_TRACE(i);
      m_parent->m_got.clear();
      EXPECT_EQ(m_group->DispatchMessage(steps[i].id, 0, 0), steps[i].handled);
      EXPECT_EQ(Focused(), steps[i].focus);
      EXPECT_EQ(Checks(), steps[i].checks);
      EXPECT_EQ(m_parent->m_got, steps[i].notified);
    }
  }

  static constexpr const char16_t* kTexts[kRows] = {u"one", u"two", u"three", u"four"};
  CFixedFont m_font;
  CSelectItemWidget m_rows[kRows];  // made before the group, gone after it
  std::unique_ptr<CNotifyCatcher> m_parent;
  std::unique_ptr<CSelectItemGroupWidget> m_group;
};

constexpr u32 kDown = EventId_InputDown;
constexpr u32 kUp = EventId_InputUp;
constexpr u32 kAction = EventId_InputAction;

}  // namespace

TEST_F(SelectTest, RowPlacesItsImageColumnAndLabel) {
  auto checked = fonttest::MakeSurface(8, 6, RSBFormat_R5G6B5);
  auto unchecked = fonttest::MakeSurface(6, 12, RSBFormat_R5G6B5);
  CSelectItemWidget row;
  row.SetFont(&m_font);
  row.SetText(u"ab");
  row.SetCheckedImage(checked.get());
  row.SetUncheckedImage(unchecked.get());
  row.SetRect(Rect(0, 0, 40, 30));
  row.SetColors(0xFF000001, 0xFFFFFFFF, 0xFF00A7C7);
  row.SetAlignment(Align_Right);
  EXPECT_EQ(row.GetContentWidth(), WidgetSize_Fill);
  EXPECT_EQ(row.GetContentHeight(), 12);  // the taller image
  EXPECT_EQ(row.GetTextWidth(), 12);
  UseRecorder();
  const struct {
    bool checked, focused;
    std::vector<std::vector<i32>> fills;
    ICRenderSurface* image;
    i32 x, y;
  } cases[] = {
      // The label (right-aligned, centred on the row) fills its own place.
      {false, false, {{0, 0, 40, 30}, {8, 1, 32, 10}}, unchecked.get(), 1, 0},
      {true, false, {{0, 0, 40, 30}, {8, 1, 32, 10}}, checked.get(), 0, 3},
      // Focused: neither the row nor its label fills.
      {true, true, {}, checked.get(), 0, 3},
  };
  for (const auto& c : cases) {
    row.SetChecked(c.checked);
    row.SetFocusable(c.focused);
    row.Focus(c.focused);
    Draws().clear();
    m_font.m_drawn.clear();
    EXPECT_TRUE(PaintFrame(&row));
    EXPECT_EQ(Fills(), c.fills);
    ASSERT_EQ(Blits().size(), 1u);
    EXPECT_EQ(Blits()[0]->source, c.image);
    EXPECT_EQ(Blits()[0]->tx, c.x);
    EXPECT_EQ(Blits()[0]->ty, c.y);
    EXPECT_EQ(m_font.m_drawn, (std::vector<CFixedFont::Drawn>{{u"ab", 20, 0}}));
  }
  // Without images the row is as high as its label and draws no image.
  CSelectItemWidget plain;
  plain.SetFont(&m_font);
  plain.SetText(u"ab");
  plain.SetRect(Rect(0, 0, 40, 30));
  EXPECT_EQ(plain.GetContentHeight(), CFixedFont::kHeight);
  Draws().clear();
  EXPECT_TRUE(PaintFrame(&plain));
  EXPECT_TRUE(Blits().empty());
}

TEST_F(SelectTest, RowTakesLeftAndRightOnly) {
  CSelectItemWidget row;
  const struct {
    u32 id;
    bool handled, checked;
  } steps[] = {{EventId_InputRight, true, true},  {EventId_InputRight, true, true}, {EventId_InputUp, false, true},
               {EventId_InputAction, false, true}, {EventId_InputLeft, true, false}, {EventId_InputBack, false, false}};
  for (const auto& s : steps) {
    EXPECT_EQ(row.DispatchMessage(s.id, 0, 0), s.handled);
    EXPECT_EQ(row.IsChecked(), s.checked);
  }
}

TEST_F(SelectTest, FocusSelectsMovesTheCheckWithTheFocus) {
  Start(SelectMode_FocusSelects, false, 0);
  EXPECT_EQ(Checks(), "1000");
  RunSteps({
      {kDown, true, 1, "0100", {}},
      {kDown, true, 2, "0010", {}},
      {kDown, true, 3, "0001", {}},
      {kDown, false, 3, "0001", {}},  // the last row, no wrapping: checked again
      {kUp, true, 2, "0010", {}},
      // The focused row takes Left and Right; the group never sees them.
      {EventId_InputLeft, true, 2, "0000", {}},
      {EventId_InputRight, true, 2, "0010", {}},
      {EventId_InputBack, false, 2, "0010", {}},
  });
  // Losing the group's focus still checks the focused row.
  m_group->SetItemChecked(2, false);
  m_group->SetFocused(false);
  EXPECT_EQ(Checks(), "0010");
  EXPECT_FALSE(m_rows[2].IsFocused());
}

TEST_F(SelectTest, WrappingAndScrollRequests) {
  // The group stands 20 pixels above its parent's top, so only rows 2 and
  // 3 show (its visible part is y 20..40 of its own).
  m_group->SetRect(Rect(0, -20, 48, 40));
  Start(SelectMode_FocusSelects, true, 2);
  const uptr up = 1, down = 2;
  RunSteps({
      {kUp, true, 1, "0100", {{Notify_Scroll, up, 10}}},    // row 1 (y 10) lies above
      {kUp, true, 0, "1000", {{Notify_Scroll, up, 20}}},
      {kUp, true, 0, "1000", {{Notify_Scroll, up, 20}}},    // still out of view: no wrap
      {kDown, true, 1, "0100", {}},
      {kDown, true, 2, "0010", {}},
      {kDown, true, 3, "0001", {}},
      {kDown, true, 0, "1000", {{Notify_Scroll, up, 20}}},  // wrapped to the top
  });
  // In full view the wrap goes both ways; Up asks to show the bottom.
  m_group->SetRect(Rect(0, 0, 48, 40));
  m_group->UpdateLayout();
  RunSteps({
      {kUp, true, 3, "0001", {{Notify_Scroll, down, 0}}},
      {kDown, true, 0, "1000", {{Notify_Scroll, up, 0}}},
  });
  // A row below the visible part asks to scroll down by what is hidden.
  m_parent->SetRect(Rect(0, 0, 48, 25));
  m_group->SetWrapAround(false);
  RunSteps({
      {kDown, true, 1, "0100", {}},
      {kDown, true, 2, "0010", {{Notify_Scroll, down, 5}}},
      {kDown, true, 3, "0001", {{Notify_Scroll, down, 15}}},
  });
}

TEST_F(SelectTest, SingleAndMultipleChecks) {
  Start(SelectMode_SingleCheck, false, 0);
  EXPECT_EQ(Checks(), "0000");
  RunSteps({
      {kAction, true, 0, "1000", {}},
      {kDown, true, 1, "1000", {}},  // the focus leaves the checks alone
      {kAction, true, 1, "0100", {}},
      {EventId_InputSoftkeyAction, true, 1, "0100", {}},
      {kDown, true, 2, "0100", {}},
      {kAction, true, 2, "0010", {}},
  });
  m_group->SetAllChecked(false);
  m_group->SetMultiSelect(true);  // at most one checked row by default
  m_group->FocusItem(0);
  RunSteps({
      {kAction, true, 0, "1000", {}},
      {kDown, true, 1, "1000", {}},
      {kAction, true, 1, "1000", {}},  // one is checked already
      {kUp, true, 0, "1000", {}},
      {kAction, true, 0, "0000", {}},  // the checked row is unchecked
  });
  m_group->SetMaxChecked(0);  // no limit
  for (int i = 0; i < kRows; ++i) {
    m_group->FocusItem(i);
    EXPECT_TRUE(m_group->DispatchMessage(kAction, 0, 0));
  }
  EXPECT_EQ(Checks(), "1111");
  EXPECT_EQ(m_group->GetCheckedCount(), 4);
  m_group->SetMaxChecked(2);
  m_group->SetAllChecked(false);
  for (int i = 0; i < kRows; ++i) {
    m_group->FocusItem(i);
    m_group->DispatchMessage(kAction, 0, 0);
  }
  EXPECT_EQ(Checks(), "1100");
  EXPECT_EQ(m_group->GetNextChecked(nullptr), &m_rows[0]);
  EXPECT_EQ(m_group->GetNextChecked(&m_rows[0]), &m_rows[1]);
  EXPECT_EQ(m_group->GetNextChecked(&m_rows[1]), nullptr);
}

TEST_F(SelectTest, ActionReachesTheScreenWithTheRow) {
  // The group as the top of a tree: the action leaves as an event.
  CUIWidget top;
  top.SetRect(Rect(0, 0, 48, 40));
  m_parent->RemoveChild(m_group.get());
  m_group->SetParent(&top);
  Start(SelectMode_FocusSelects, true, 0);
  EXPECT_TRUE(m_group->DispatchMessage(kDown, 0, 0));
  EXPECT_TRUE(m_group->DispatchMessage(kAction, 7, 0));
  Deliver();
  EXPECT_EQ(m_catcher->m_events, (std::vector<Posted>{{EventId_WidgetAction, 7, reinterpret_cast<uptr>(&m_rows[1])}}));
  // Without a focused row the group takes nothing.
  m_group->SetFocusedChild(nullptr);
  EXPECT_FALSE(m_group->DispatchMessage(kAction, 0, 0));
  EXPECT_FALSE(m_group->DispatchMessage(kDown, 0, 0));
}

TEST_F(SelectTest, RowsByIndex) {
  EXPECT_EQ(m_group->GetItemCount(), kRows);
  m_group->AddItem(nullptr);
  EXPECT_EQ(m_group->GetItemCount(), kRows);
  EXPECT_EQ(m_group->GetItem(0), &m_rows[0]);
  EXPECT_EQ(m_group->GetItem(3), &m_rows[3]);
  EXPECT_EQ(m_group->GetItem(4), nullptr);
  EXPECT_EQ(m_group->GetItem(-1), nullptr);
  EXPECT_TRUE(m_rows[2].IsFocusable());
  EXPECT_TRUE(m_rows[2].IsSelectable());
  Start(SelectMode_SingleCheck, false, 2);
  m_group->FocusItem(9);  // out of range: nothing changes
  EXPECT_EQ(Focused(), 2);
  EXPECT_TRUE(m_rows[2].IsFocused());
  EXPECT_TRUE(m_rows[2].IsSelected());
  m_group->SetItemChecked(1, true);
  m_group->SetItemChecked(7, true);
  EXPECT_EQ(Checks(), "0100");
  EXPECT_FALSE(m_group->IsItemChecked(7));
  m_group->SetAllChecked(true);
  EXPECT_EQ(Checks(), "1111");
  // Rows are laid out top to bottom, one line each.
  EXPECT_EQ(m_rows[1].GetRect()->y, CFixedFont::kHeight);
  EXPECT_EQ(m_rows[3].GetRect()->y, 3 * CFixedFont::kHeight);
}

TEST_F(SelectTest, BarIsMeasuredOnTheFocusedRow) {
  Start(SelectMode_FocusSelects, false, 0);
  // Before the first update: half the group's width, or the label's.
  EXPECT_EQ(m_group->GetBarWidth(), 24);
  EXPECT_EQ(m_group->GetMiddle(), nullptr);
  static const char16_t kWide[] = u"abcdefghi";  // 54 pixels
  m_rows[1].SetText(kWide);
  m_group->FocusItem(1);
  m_group->InvalidateLayout();
  m_group->UpdateLayout();
  EXPECT_EQ(m_group->GetBarWidth(), 54);
  // The first update makes the presenters.
  EXPECT_TRUE(m_group->Update(40));
  EXPECT_NE(m_group->GetLeftCap(), nullptr);
  EXPECT_NE(m_group->GetMiddle(), nullptr);
  EXPECT_NE(m_group->GetRightCap(), nullptr);
  EXPECT_NE(m_group->GetPointer(), nullptr);
  SG_Presenter* pointer = m_group->GetPointer();
  EXPECT_TRUE(m_group->Update(40));
  EXPECT_EQ(m_group->GetPointer(), pointer);
}
