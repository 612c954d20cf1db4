/*
 * A left/right selector that shows one of m_count items through an embedded label, with arrow
 * images on either side. The index changes with the left and right keys or by tapping an arrow
 * rect. Each successful step notifies the parent with Notify_Changed, and a tap elsewhere sends
 * Notify_Action. Layout fits the label between the arrows and centres the arrows and the label
 * vertically in one row. An arrow is drawn only while stepping that way is possible.
 */
#include "CNavigatorWidget.h"

#include "CPaintContext.h"
#include "Debug.h"
#include "EventIds.h"
#include "ICStdUtil.h"

CNavigatorWidget::CNavigatorWidget()
    : CUIWidget(ClassId_CNavigatorWidget),
      m_count(0),
      m_pTexts(nullptr),
      m_index(0),
      m_pLeftImage(nullptr),
      m_pRightImage(nullptr) {
  m_label.SetParent(this);
}

CNavigatorWidget::~CNavigatorWidget() {}

void CNavigatorWidget::SetLeftArrow(ICRenderSurface* image) {
  m_pLeftImage = image;
  InvalidateLayout();
}

void CNavigatorWidget::SetRightArrow(ICRenderSurface* image) {
  m_pRightImage = image;
  InvalidateLayout();
}

// The current index is not clamped here; only SetIndex and Step clamp.
void CNavigatorWidget::SetItemCount(i32 count) {
  m_count = count;
  InvalidateLayout();
}

void CNavigatorWidget::SetFont(CFont* font) {
  m_label.SetFont(font);
  InvalidateLayout();
}

void CNavigatorWidget::SetItemText(const char16_t* text) {
  m_label.SetText(text);
  InvalidateLayout();
}

void CNavigatorWidget::SetMaxLines(i32 lines) {
  m_label.SetMaxLines(lines);
  InvalidateLayout();
}

void CNavigatorWidget::SetItemTexts(const char16_t* const* texts) {
  m_pTexts = texts;
  ShowItemText();
}

void CNavigatorWidget::ShowItemText() {
  if (m_pTexts == nullptr) return;
  // The array covers the items; an index outside them shows no text.
  SetItemText(m_index >= 0 && m_index < m_count ? m_pTexts[m_index] : nullptr);
}

// Example: with count 5, SetIndex(9) gives 4. With count 0 the second clamp gives -1, and
// ShowItemText turns that into no text.
void CNavigatorWidget::SetIndex(i32 index) {
  if (index < 0) index = 0;
  if (index > m_count - 1) index = m_count - 1;
  m_index = index;
  // Without a texts array only the index changes; the label keeps the text set through
  // SetItemText.
  if (m_pTexts != nullptr) {
    ShowItemText();
    InvalidateLayout();
  }
}

bool CNavigatorWidget::Step(i32 delta) {
  // Left goes wherever the index is above 0, and SetIndex brings an index
  // left past a lowered count back to the last item.
  if (delta < 0 ? m_index <= 0 : m_index >= m_count - 1) return false;
  SetIndex(m_index + delta);
  // The navigator itself is passed as the second argument.
  NotifyParent(Notify_Changed, 0, reinterpret_cast<uptr>(this));
  return true;
}

void CNavigatorWidget::Layout() {
  // The label's parent and style are applied again on every layout, so it follows the navigator's
  // colours, transparency and focus.
  m_label.SetParent(this);
  m_label.SetColors(m_bgColor, m_fgColor, m_focusColor);
  m_label.SetSelectable(false);
  m_label.SetTransparent(IsTransparent());
  m_label.SetAlignment(Align_HCenter);
  SyncLabelFocus();

  m_leftRect.SetEmpty();
  m_rightRect.SetEmpty();
  i32 lw = 0;
  i32 lh = 0;
  i32 rw = 0;
  i32 rh = 0;
  GetImageSize(m_pLeftImage, &lw, &lh);
  GetImageSize(m_pRightImage, &rw, &rh);
  const i32 arrowHeight = lh > rh ? lh : rh;

  // The label gets the width between the two arrows, and never less than 0.
  const i32 labelWidth = ICStdUtil::Max(0, m_rect.w - lw - rw);
  // The label first gets the full height so that GetContentHeight measures it at its final width.
  m_label.SetRect(CRect{static_cast<i16>(lw), 0, static_cast<i16>(labelWidth), m_rect.h});
  const i32 labelHeight = m_label.GetContentHeight();
  const i32 rowHeight = arrowHeight > labelHeight ? arrowHeight : labelHeight;

  // Example: a row height of 20 and an arrow height of 12 give y = (20-12)>>1 = 4.
  m_leftRect.Set(0, static_cast<i16>((rowHeight - lh) >> 1), static_cast<i16>(lw), static_cast<i16>(lh));
  m_rightRect.Set(static_cast<i16>(m_rect.w - rw), static_cast<i16>((rowHeight - rh) >> 1), static_cast<i16>(rw),
                  static_cast<i16>(rh));
  m_label.SetRect(CRect{static_cast<i16>(lw), static_cast<i16>((rowHeight - labelHeight) >> 1),
                        static_cast<i16>(labelWidth), static_cast<i16>(labelHeight)});
  m_label.UpdateLayout();

  m_contentWidth = WidgetSize_Fill;
  // The navigator fills the width, and its height is the taller of the arrows and the label.
  m_contentHeight = rowHeight;
}

void CNavigatorWidget::Draw() {
  CPaintContext* context = CPaintContext::GetInstance();
  FillBackground(true);
  // The left arrow is hidden at index 0 and the right one at the last item.
  if (m_pLeftImage != nullptr && m_index > 0) {
    TouchPaintSurface(context);
    BlitImageAt(m_pLeftImage, m_leftRect.x, m_leftRect.y);
  }
  if (m_pRightImage != nullptr && m_index < m_count - 1) {
    TouchPaintSurface(context);
    BlitImageAt(m_pRightImage, m_rightRect.x, m_rightRect.y);
  }
  // The label is forced to repaint on every Draw, since the navigator has just painted over it.
  m_label.RequestRepaint();
  m_label.Paint();
}

bool CNavigatorWidget::OnInput(u32 id, uptr, uptr) {
  ASSERT(id == EventId_InputUp || id == EventId_InputDown || id == EventId_InputLeft || id == EventId_InputRight ||
         id == EventId_InputAction || id == EventId_InputBack || id == EventId_InputSoftkeyAction ||
         id == EventId_InputSoftkeyBack);
  if (id == EventId_InputRight) return Step(+1);
  if (id == EventId_InputLeft) return Step(-1);
  return false;
}

bool CNavigatorWidget::OnMouse(u32 id, uptr, uptr p2) {
  ASSERT(id == EventId_MouseMove || id == EventId_MouseButtonDown || id == EventId_MouseButtonUp ||
         id == EventId_MouseButtonDoubleClick);
  i32 x = 0;
  i32 y = 0;
  // A pointer outside the navigator is not handled.
  if (!TakesPointerAt(p2, &x, &y)) return false;
  bool handled = false;
  if (id == EventId_MouseButtonDown) {
    Focus(true);
    Select(true);
    // The point in the navigator's own coordinates: from its top-left,
    // which lies before the screen rectangle's when a parent clips it.
    i32 originX = 0;
    i32 originY = 0;
    GetScreenOrigin(&originX, &originY);
    const i32 lx = x - originX;
    const i32 ly = y - originY;
    // The arrow rects from Layout are in the navigator's own coordinates, so the point is compared
    // in the same coordinates.
    if (RectHasPoint(m_leftRect, lx, ly)) {
      Step(-1);
    } else if (RectHasPoint(m_rightRect, lx, ly)) {
      Step(+1);
    } else {
      NotifyParent(Notify_Action, 0, reinterpret_cast<uptr>(this));
    }
    handled = true;
  }
  // Every event inside the navigator causes a repaint, but only a press counts as handled.
  Invalidate();
  return handled;
}

void CNavigatorWidget::SyncLabelFocus() {
  m_label.SetFocusable(IsFocusable());
  m_label.SetFocused(IsFocused());
}

// The label's focus is synced at once; the return value is always true.
bool CNavigatorWidget::SetFocused(bool on) {
  CUIWidget::SetFocused(on);
  // The label's style may lag behind the navigator's until the next layout.
  SyncLabelFocus();
  return true;
}

bool CNavigatorWidget::SetSelected(bool on) {
  CUIWidget::SetSelected(on);
  m_label.SetSelected(on);
  return true;
}
