/*
 * A vertical page of items whose order keys are kept as their indexes 0..m_numItems-1 by
 * InsertItem and RemoveChild. Up and down move focus and scroll the page by m_step, a 16.16
 * fraction of its height worked out in Layout; with wrap-around on, focus jumps to the other end.
 * SetScrollY is the one place the scroll offset changes, and Scroll notifies the parent when it
 * hits a limit. Pressing where no focusable child takes the press starts a drag, which scrolls by
 * each vertical move until the release.
 */
#include "CPageWidget.h"

#include "Debug.h"
#include "EventIds.h"

namespace {

i32 Max(i32 a, i32 b) { return a > b ? a : b; }
i32 Min(i32 a, i32 b) { return a < b ? a : b; }

}  // namespace

CPageWidget::CPageWidget()
    : CVerticalContainerWidget(ClassId_CPageWidget),
      m_wrapAround(0),
      m_stepFraction(kDefaultStepFraction),
      m_step(0),
      m_dragging(0),
      m_lastX(0),
      m_lastY(0) {
  // Calling the setter in the constructor keeps the arrows setting matched to the wrap default.
  SetWrapAround(false);
}

CPageWidget::~CPageWidget() {}

void CPageWidget::SetWrapAround(bool wrap) {
  m_wrapAround = wrap ? 1 : 0;
  SetArrowsOnlyWhenScrollable(!wrap);
}

void CPageWidget::AddItem(CUIWidget* item) { InsertItem(item, m_numItems); }

void CPageWidget::InsertItem(CUIWidget* item, i32 index) {
  ASSERT_TEXT(0 <= index && index <= m_numItems, "0 <= index && index <= this->m_numItems");
  if (item == nullptr) return;
  if (index < 0) index = 0;
  // The index is also clamped for the case where the assertion does not stop execution.
  if (index > m_numItems) index = m_numItems;
  // An item inserted again leaves its old place first.
  if (HasChild(item)) RemoveItem(item);
  for (CUIWidget* c = GetFirstChild(); c != nullptr; c = GetNextChild(c)) {
    // Keys at or above the index move up by one to make room. Example: keys 0,1,2 with an insert
    // at 1 become 0,2,3, and the new item takes 1.
    if (c->GetOrderKey() >= index) c->SetOrderKey(c->GetOrderKey() + 1);
  }
  AddChild(item, index);
  ++m_numItems;
  InvalidateLayout();
}

void CPageWidget::RemoveItem(CUIWidget* item) {
  if (!HasChild(item)) return;
  // Focus leaves the item before it goes, trying down first and then up.
  if (item == m_pFocusedChild && !MoveFocus(ScrollDir_Down)) MoveFocus(ScrollDir_Up);
  RemoveChild(item);
}

void CPageWidget::RemoveChild(CUIWidget* child) {
  // The scroll bar has the page as its parent without being an item.
  if (!HasChild(child)) return;
  CVerticalContainerWidget::RemoveChild(child);
  i32 key = 0;
  // The remaining children are renumbered in child order so their keys stay contiguous.
  for (CUIWidget* c = GetFirstChild(); c != nullptr; c = GetNextChild(c)) c->SetOrderKey(key++);
  --m_numItems;
  InvalidateLayout();
}

void CPageWidget::Layout() {
  CVerticalContainerWidget::Layout();
  if (m_stepFraction > 0) {
    // Example: a height of 200 and a fraction of 0x8000 give a step of 100. A fraction of 0 or
    // less keeps the old step.
    m_step = static_cast<i32>((static_cast<i64>(m_rect.h) * m_stepFraction) >> 16);
  }
}

bool CPageWidget::SetScrollY(i32 y) {
  // Returning false for no change lets callers tell when the page is already at a limit.
  if (y == m_scrollY) return false;
  m_scrollY = y;
  Invalidate();
  return true;
}

bool CPageWidget::Scroll(i32 direction, i32 pixels) {
  const i32 total = m_contentHeight;
  const i32 height = m_rect.h;
  i32 y = m_scrollY;
  if (direction == ScrollDir_Up) {
    y = Max(0, m_scrollY - pixels);
  } else if (direction == ScrollDir_Down) {
    // Scrolling down stops at the content height minus the page height, and never below 0.
    // Example: total 500, height 200, offset 250, 100 pixels gives 300.
    y = Max(0, Min(total - height, m_scrollY + pixels));
  }
  if (SetScrollY(y)) return true;
  // At a limit the parent gets the direction (low 16 bits) and the pixels it asked for.
  NotifyParent(Notify_Scroll, static_cast<uptr>(static_cast<u32>(direction) & 0xFFFF),
               static_cast<uptr>(static_cast<u32>(pixels)));
  return false;
}

bool CPageWidget::MoveFocus(i32 direction) {
  if (direction != ScrollDir_Up && direction != ScrollDir_Down) return false;
  const bool down = direction == ScrollDir_Down;
  const i32 total = m_contentHeight;
  const i32 height = m_rect.h;
  bool handled = FocusNextShown(m_pFocusedChild, down);

  // How far to scroll: a newly focused item that is only partly shown is
  // brought further into view; a focus that cannot move scrolls by a step.
  i32 step = m_step;
  if (handled) {
    step = 0;
    if (CUIWidget* focused = m_pFocusedChild) {
      CRect r;
      focused->GetScreenRect(&r);
      const i32 ch = focused->GetContentHeight();
      // Example: a step of 100 with a focused item showing 30 of its pixels scrolls 70 more.
      if (r.h < ch && ch < height) step = Max(0, m_step - r.h);
    }
  }
  if (step > 0) {
    if (CUIWidget* edge = down ? GetFirstShownChild() : GetLastShownChild()) {
      CRect r;
      edge->GetLocalRect(&r);
      const i32 ch = edge->GetContentHeight();
      // Scrolling reveals at least kMinRevealStep when the edge item is partly shown.
      if (r.h < ch && ch < height) step = Max(kMinRevealStep, m_step - r.h);
    }
    const i32 y = down ? Max(0, Min(total - height, m_scrollY + step)) : Max(0, m_scrollY - step);
    if (SetScrollY(y)) handled = true;
  }

  // Wrap-around runs only when neither a focus move nor a scroll took place.
  if (!handled && m_wrapAround != 0) {
    i32 y = m_scrollY;
    if (down) {
      y = 0;
      FocusNextFocusable(nullptr, true);
    } else {
      if (total >= height) y = total - height;
      FocusNextFocusable(nullptr, false);
    }
    SetScrollY(y);
    handled = true;
  }
  return handled;
}

bool CPageWidget::OnInput(u32 id, uptr p1, uptr p2) {
  ASSERT(id == EventId_InputUp || id == EventId_InputDown || id == EventId_InputLeft || id == EventId_InputRight ||
         id == EventId_InputAction || id == EventId_InputBack || id == EventId_InputSoftkeyAction ||
         id == EventId_InputSoftkeyBack);
  // The focused child and the container get the event before the page's own handling.
  bool handled = CContainerWidget::OnInput(id, p1, p2);
  if (!handled) {
    if (id == EventId_InputDown) {
      handled = MoveFocus(ScrollDir_Down);
    } else if (id == EventId_InputUp) {
      handled = MoveFocus(ScrollDir_Up);
    } else {
      handled = NotifyActionOrBack(id, p1);
    }
  }
  if (handled) Invalidate();
  return handled;
}

void CPageWidget::EndDrag() {
  m_dragging = 0;
  m_lastX = 0;
  m_lastY = 0;
}

bool CPageWidget::OnMouse(u32 id, uptr p1, uptr p2) {
  ASSERT(id == EventId_MouseMove || id == EventId_MouseButtonDown || id == EventId_MouseButtonUp ||
         id == EventId_MouseButtonDoubleClick);
  // A drag ends with its release wherever that lands: a page left dragging
  // would scroll under every later move, with no button held as well.
  const bool endsDrag = id == EventId_MouseButtonUp && m_dragging != 0;
  if (endsDrag) EndDrag();
  i32 x = 0;
  i32 y = 0;
  if (!TakesPointerAt(p2, &x, &y)) return false;
  if (id == EventId_MouseButtonDown) {
    CUIWidget* taker = OfferPress(id, p1, p2);
    // A press that no child takes, or that a non-focusable child takes, starts a drag from that
    // point.
    if (taker == nullptr || !taker->IsFocusable()) {
      m_dragging = 1;
      m_lastX = x;
      m_lastY = y;
    }
  } else if (id == EventId_MouseMove && m_dragging != 0) {
    const i32 dy = y - m_lastY;
    // The page scrolls up when the pointer moves up, by the distance moved since the last move.
    Scroll(dy < 0 ? ScrollDir_Up : ScrollDir_Down, dy < 0 ? -dy : dy);
    m_lastX = x;
    m_lastY = y;
  } else if (!endsDrag) {
    BroadcastToChildren(id, p1, p2);
  }
  Invalidate();
  // Every event inside the page counts as handled.
  return true;
}
