/*
 * A vertical list of CSelectItemWidget children with three modes. In focus-selects mode the
 * focused item is the checked one and an action notifies the parent; single-check mode keeps one
 * item checked; multiple-checks mode allows up to m_maxChecked checked items. A highlight bar
 * built from presenters (left cap, tiled middle, right cap and pointer) is created in OnUpdate,
 * placed in Layout against the focused row, and drawn beneath the items, with the pointer drawn on
 * top. MoveFocus asks the parent to scroll through Notify_Scroll, passing 1 with upward moves and
 * 2 with downward moves.
 */
#include "CSelectItemGroupWidget.h"

#include "CFont.h"
#include "CFontMgr.h"
#include "CGraphicFont.h"
#include "CPaintContext.h"
#include "Debug.h"
#include "EventIds.h"
#include "ICGraphics2d.h"
#include "SG_Presenter.h"

namespace {

// The font whose height places the bar on the focused row.
constexpr i32 kBarFont = 3;

// A missing presenter counts as 0 wide.
i32 BoundsWidth(SG_Presenter* presenter) {
  if (presenter == nullptr) return 0;
  CRect r;
  presenter->GetBounds(&r);
  return r.w;
}

// A scroll distance as a notification argument (the way Scroll passes it).
uptr Pixels(i32 v) { return static_cast<uptr>(static_cast<u32>(v)); }

// A missing presenter is not placed.
void Place(SG_Presenter* presenter, i32 x, i32 y) {
  if (presenter != nullptr) presenter->SetPosition(static_cast<i16>(x), static_cast<i16>(y));
}

}  // namespace

CSelectItemGroupWidget::CSelectItemGroupWidget()
    : CVerticalContainerWidget(ClassId_CSelectItemGroupWidget),
      m_itemCount(0),
      m_wrapAround(0),
      m_selectMode(SelectMode_FocusSelects),
      m_maxChecked(1),
      m_pLeftCap(nullptr),
      m_pMiddle(nullptr),
      m_pRightCap(nullptr),
      m_pPointer(nullptr),
      m_barWidth(0) {}

// The group owns the four presenters that OnUpdate creates.
CSelectItemGroupWidget::~CSelectItemGroupWidget() {
  delete m_pLeftCap;
  delete m_pMiddle;
  delete m_pRightCap;
  delete m_pPointer;
}

// Children of any other class give null, so callers skip them.
CSelectItemWidget* CSelectItemGroupWidget::AsItem(CUIWidget* widget) {
  return widget != nullptr && widget->GetClassId() == ClassId_CSelectItemWidget ? static_cast<CSelectItemWidget*>(widget)
                                                                                 : nullptr;
}

void CSelectItemGroupWidget::AddItem(CSelectItemWidget* item) {
  if (item == nullptr) return;
  item->SetFocusable(true);
  item->SetSelectable(true);
  // The order key is the item count at the moment the item is added.
  AddChild(item, m_itemCount);
  ++m_itemCount;
  InvalidateLayout();
}

void CSelectItemGroupWidget::SetSelectMode(u32 mode) {
  m_selectMode = mode;
  InvalidateLayout();
}

void CSelectItemGroupWidget::SetMultiSelect(bool multi) {
  SetSelectMode(multi ? SelectMode_MultipleChecks : SelectMode_FocusSelects);
}

void CSelectItemGroupWidget::SetMaxChecked(i32 n) {
  m_maxChecked = n;
  InvalidateLayout();
}

CSelectItemWidget* CSelectItemGroupWidget::GetItem(i32 index) const {
  if (index < 0) return nullptr;
  CUIWidget* c = GetFirstChild();
  // GetItem walks children in order; an index past the end gives null.
  for (i32 i = 0; c != nullptr && i < index; ++i) c = GetNextChild(c);
  return AsItem(c);
}

CSelectItemWidget* CSelectItemGroupWidget::GetFocusedItem() const { return AsItem(m_pFocusedChild); }

void CSelectItemGroupWidget::FocusItem(i32 index) {
  if (CSelectItemWidget* item = GetItem(index)) SetFocusedChild(item);
}

void CSelectItemGroupWidget::SetAllChecked(bool checked) {
  for (CUIWidget* c = GetFirstChild(); c != nullptr; c = GetNextChild(c)) {
    if (CSelectItemWidget* item = AsItem(c)) item->SetChecked(checked);
  }
}

i32 CSelectItemGroupWidget::GetCheckedCount() const {
  i32 count = 0;
  for (CUIWidget* c = GetFirstChild(); c != nullptr; c = GetNextChild(c)) {
    const CSelectItemWidget* item = AsItem(c);
    if (item != nullptr && item->IsChecked()) ++count;
  }
  return count;
}

void CSelectItemGroupWidget::SetItemChecked(i32 index, bool checked) {
  if (CSelectItemWidget* item = GetItem(index)) item->SetChecked(checked);
}

bool CSelectItemGroupWidget::IsItemChecked(i32 index) const {
  const CSelectItemWidget* item = GetItem(index);
  return item != nullptr && item->IsChecked();
}

CSelectItemWidget* CSelectItemGroupWidget::GetNextChecked(CSelectItemWidget* after) const {
  // A null after starts the search from the first child.
  CUIWidget* c = after != nullptr ? GetNextChild(after) : GetFirstChild();
  for (; c != nullptr; c = GetNextChild(c)) {
    CSelectItemWidget* item = AsItem(c);
    if (item != nullptr && item->IsChecked()) return item;
  }
  return nullptr;
}

bool CSelectItemGroupWidget::SetFocused(bool on) {
  CVerticalContainerWidget::SetFocused(on);
  CSelectItemWidget* focused = GetFocusedItem();
  // In focus-selects mode, regaining focus checks the focused item again.
  if (focused != nullptr && m_selectMode == SelectMode_FocusSelects) focused->SetChecked(true);
  return true;
}

bool CSelectItemGroupWidget::OnInput(u32 id, uptr p1, uptr p2) {
  ASSERT(id == EventId_InputUp || id == EventId_InputDown || id == EventId_InputLeft || id == EventId_InputRight ||
         id == EventId_InputAction || id == EventId_InputBack || id == EventId_InputSoftkeyAction ||
         id == EventId_InputSoftkeyBack);
  if (CVerticalContainerWidget::OnInput(id, p1, p2)) return true;
  CSelectItemWidget* focused = GetFocusedItem();
  if (focused == nullptr) return false;
  bool handled = false;
  if (id == EventId_InputDown || id == EventId_InputUp) {
    handled = MoveFocus(id == EventId_InputDown);
  } else if (id == EventId_InputAction || id == EventId_InputSoftkeyAction) {
    Act(focused, p1);
    handled = true;
  }
  if (handled) Invalidate();
  return handled;
}

bool CSelectItemGroupWidget::MoveFocus(bool down) {
  const bool focusSelects = m_selectMode == SelectMode_FocusSelects;
  CUIWidget* before = m_pFocusedChild;
  // The old item is unchecked before focus moves, and only the newly focused item is checked
  // afterwards.
  if (focusSelects) GetFocusedItem()->SetChecked(false);
  CRect visible;
  GetLocalRect(&visible);
  FocusNextFocusable(before, down);
  // A change of focus counts as handled, and so does a scroll request.
  bool handled = m_pFocusedChild != before;
  if (m_pFocusedChild != nullptr) {
    const CRect row = *m_pFocusedChild->GetRect();
    if (down && row.GetBottom() > visible.GetBottom()) {
      // Example: a row bottom of 120 under a visible bottom of 100 asks the parent to scroll 20
      // pixels.
      NotifyParent(Notify_Scroll, 2, Pixels(row.GetBottom() - visible.GetBottom()));
      handled = true;
    } else if (!down && visible.y > row.y) {
      NotifyParent(Notify_Scroll, 1, Pixels(visible.y - row.y));
      handled = true;
    }
  }
  // Wrap-around runs only when neither a focus change nor a scroll took place.
  if (!handled && m_wrapAround != 0) {
    FocusNextFocusable(nullptr, down);
    if (down) {
      NotifyParent(Notify_Scroll, 1, Pixels(visible.y));
    } else {
      // Wrapping to the last item asks the parent to scroll by the group's height minus its
      // visible height.
      NotifyParent(Notify_Scroll, 2, Pixels(m_rect.h - visible.h));
    }
    handled = true;
  }
  if (focusSelects) {
    if (CSelectItemWidget* now = GetFocusedItem()) now->SetChecked(true);
  }
  return handled;
}

void CSelectItemGroupWidget::Act(CSelectItemWidget* focused, uptr p1) {
  switch (m_selectMode) {
    case SelectMode_FocusSelects:
      NotifyParent(Notify_Action, p1, reinterpret_cast<uptr>(focused));
      break;
    case SelectMode_SingleCheck:
      SetAllChecked(false);
      focused->SetChecked(true);
      break;
    case SelectMode_MultipleChecks:
      if (focused->IsChecked()) {
        focused->SetChecked(false);
      } else if (m_maxChecked <= 0 || GetCheckedCount() < m_maxChecked) {
        focused->SetChecked(true);
      }
      break;
    default:
      break;
  }
}

bool CSelectItemGroupWidget::OnUpdate(u32 elapsedMs) {
  // completeness is recorded before any presenter is created, so the Update that creates one also
  // requests a layout.
  const bool complete = m_pMiddle != nullptr && m_pLeftCap != nullptr && m_pRightCap != nullptr && m_pPointer != nullptr;
  if (m_pMiddle == nullptr) m_pMiddle = CreatePresenter(kMiddleAnimation, false);
  if (m_pLeftCap == nullptr) m_pLeftCap = CreatePresenter(kLeftCapAnimation, false);
  if (m_pRightCap == nullptr) m_pRightCap = CreatePresenter(kRightCapAnimation, false);
  if (m_pPointer == nullptr) m_pPointer = CreatePresenter(kPointerAnimation, true);
  // New presenters give the bar its size and place at the next layout.
  if (!complete) InvalidateLayout();
  // Only the pointer's animation is advanced here.
  if (m_pPointer != nullptr) m_pPointer->Update(elapsedMs);
  return true;
}

void CSelectItemGroupWidget::Layout() {
  CVerticalContainerWidget::Layout();
  CSelectItemWidget* focused = GetFocusedItem();
  if (focused == nullptr) return;
  const i32 half = m_rect.w / 2;
  const i32 textWidth = focused->GetTextWidth();
  // Without a pointer, the bar is as wide as half the group or the focused text, whichever is
  // larger.
  m_barWidth = half > textWidth ? half : textWidth;
  if (m_pPointer == nullptr) return;
  // The pointer takes its room at the left of the bar.
  const i32 p = BoundsWidth(m_pPointer);
  const i32 c = BoundsWidth(m_pLeftCap);
  // Example: width 200 gives half 100; a pointer of 20 takes 20-4 = 16 and a cap of 10 takes 5, so
  // room is 79 and the bar is at least 158 wide.
  const i32 room = half - (p - p / 5) - c / 2;
  m_barWidth = textWidth > 2 * room ? textWidth : 2 * room;
  CFontMgr* fonts = CFontMgr::GetInstance();
  const CFont* font = fonts != nullptr ? fonts->GetFont(kBarFont) : nullptr;
  // The bar sits half a bar-font height below the top of the focused row.
  const i32 y = focused->GetRect()->y + (font != nullptr ? font->GetHeight() / 2 : 0);
  // The bar is centred on the group's middle: with half 100 and a bar of 158, left is 21 and the
  // right cap is at 179.
  const i32 left = half - m_barWidth / 2;
  Place(m_pLeftCap, left, y);
  Place(m_pRightCap, left + m_barWidth, y);
  Place(m_pMiddle, left, y);
  Place(m_pPointer, 0, y);
}

void CSelectItemGroupWidget::Draw() {
  if (m_pMiddle != nullptr) {
    TouchPaintSurface(CPaintContext::GetInstance());
    const i32 last = m_barWidth - kTileStep;
    // Middle tiles repeat every kTileStep, and the last one sits at m_barWidth - kTileStep so the
    // run ends at the bar width.
    for (i32 x = 0; x < last; x += kTileStep) m_pMiddle->Draw(x, 0);
    m_pMiddle->Draw(last, 0);
    if (m_pLeftCap != nullptr) m_pLeftCap->DrawAtPosition();
    if (m_pRightCap != nullptr) m_pRightCap->DrawAtPosition();
  }
  // The items are drawn over the bar, and the pointer is drawn after them.
  CVerticalContainerWidget::Draw();
  ICGraphics2d* g2d = ICGraphics2d::GetInstance();
  if (m_pMiddle == nullptr || m_pPointer == nullptr || g2d == nullptr) return;
  // The pointer may stand out of the group: it is clipped to the screen only.
  const CRect saved = *g2d->GetClipRect();
  i32 sw = 0;
  i32 sh = 0;
  GetTargetSize(&sw, &sh);
  const CRect screen = {0, 0, static_cast<i16>(sw), static_cast<i16>(sh)};
  g2d->SetClipRect(&screen);
  TouchPaintSurface(CPaintContext::GetInstance());
  m_pPointer->DrawAtPosition();
  g2d->SetClipRect(&saved);
}
