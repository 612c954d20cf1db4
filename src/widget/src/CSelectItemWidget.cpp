/*
 * Draws a selectable row: a checked or unchecked image in a left column, next to a text label that
 * the row owns and positions as its child. The setters store state and request a layout or a
 * repaint. Layout copies the row's colors, alignment, transparency and focus state onto the label.
 * It sizes the column to the wider of the two images and centres both images and the label
 * vertically in a row as tall as the taller of image and text. Draw blits the image for the
 * current state at the offsets Layout computed and then paints the label, so Layout must run after
 * any image or size change and before drawing.
 */
#include "CSelectItemWidget.h"

#include "CPaintContext.h"
#include "Debug.h"
#include "EventIds.h"

// Both image pointers start null, so until images are set the column is zero wide and the label
// spans the whole row.
CSelectItemWidget::CSelectItemWidget()
    : CUIWidget(ClassId_CSelectItemWidget),
      m_pCheckedImage(nullptr),
      m_pUncheckedImage(nullptr),
      m_pSpareImage(nullptr),
      m_checkedX(0),
      m_checkedY(0),
      m_uncheckedX(0),
      m_uncheckedY(0),
      m_checked(0) {
  m_label.SetParent(this);
}

CSelectItemWidget::~CSelectItemWidget() {}

void CSelectItemWidget::SetFont(CFont* font) {
  m_label.SetFont(font);
  InvalidateLayout();
}

void CSelectItemWidget::SetText(const char16_t* text) {
  m_label.SetText(text);
  InvalidateLayout();
}

void CSelectItemWidget::SetMaxLines(i32 lines) {
  m_label.SetMaxLines(lines);
  InvalidateLayout();
}

// Stored as 0 or 1, and only a repaint is requested, because Layout has already computed the
// offsets for both states.
void CSelectItemWidget::SetChecked(bool checked) {
  m_checked = checked ? 1 : 0;
  Invalidate();
}

i32 CSelectItemWidget::GetTextWidth() { return m_label.GetTextWidth(); }

// Image changes request a layout because the column width and the row height depend on the image
// sizes.
void CSelectItemWidget::SetCheckedImage(ICRenderSurface* image) {
  m_pCheckedImage = image;
  InvalidateLayout();
}

void CSelectItemWidget::SetUncheckedImage(ICRenderSurface* image) {
  m_pUncheckedImage = image;
  InvalidateLayout();
}

void CSelectItemWidget::SetSpareImage(ICRenderSurface* image) {
  m_pSpareImage = image;
  InvalidateLayout();
}

void CSelectItemWidget::Layout() {
  m_label.SetParent(this);
  m_label.SetColors(m_bgColor, m_fgColor, m_focusColor);
  m_label.SetAlignment(m_alignment);
  m_label.SetTransparent(IsTransparent());
  SyncLabelFocus();

  i32 cw = 0;
  i32 ch = 0;
  i32 uw = 0;
  i32 uh = 0;
  GetImageSize(m_pCheckedImage, &cw, &ch);
  GetImageSize(m_pUncheckedImage, &uw, &uh);
  // Example: a 16x12 checked image and a 12x16 unchecked image give a 16-pixel column and a
  // 16-pixel image height.
  const i32 columnWidth = cw > uw ? cw : uw;
  const i32 imageHeight = ch > uh ? ch : uh;
  const i16 labelWidth = static_cast<i16>(m_rect.w - columnWidth);

  // The label first gets its final x and width with the full row height, so GetContentHeight
  // measures the text at that width; the second SetRect below then shrinks it to that height.
  m_label.SetRect(CRect{static_cast<i16>(columnWidth), 0, labelWidth, m_rect.h});
  const i32 labelHeight = m_label.GetContentHeight();
  const i32 rowHeight = imageHeight > labelHeight ? imageHeight : labelHeight;

  // Each image is centred in the column and in the row: with a 16-pixel column, a 16-pixel row and
  // a 12x12 image, both offsets are 8 - 6 = 2.
  m_checkedX = (columnWidth >> 1) - (cw >> 1);
  m_checkedY = (rowHeight >> 1) - (ch >> 1);
  m_uncheckedX = (columnWidth >> 1) - (uw >> 1);
  m_uncheckedY = (rowHeight >> 1) - (uh >> 1);
  m_label.SetRect(CRect{static_cast<i16>(columnWidth), static_cast<i16>((rowHeight >> 1) - (labelHeight >> 1)),
                        labelWidth, static_cast<i16>(labelHeight)});
  m_label.UpdateLayout();

  // The row fills its parent horizontally and asks only for the computed row height.
  m_contentWidth = WidgetSize_Fill;
  m_contentHeight = rowHeight;
}

void CSelectItemWidget::Draw() {
  FillBackground(false);
  // Nothing is blitted when the image for the current state is null; the label is still painted.
  if (m_checked != 0 ? m_pCheckedImage != nullptr : m_pUncheckedImage != nullptr) {
    TouchPaintSurface(CPaintContext::GetInstance());
    if (m_checked != 0) {
      BlitImageAt(m_pCheckedImage, m_checkedX, m_checkedY);
    } else {
      BlitImageAt(m_pUncheckedImage, m_uncheckedX, m_uncheckedY);
    }
  }
  // RequestRepaint before Paint makes the label draw even without a pending invalidation of its
  // own, since the row's background has just been filled beneath it.
  m_label.RequestRepaint();
  m_label.Paint();
}

bool CSelectItemWidget::OnInput(u32 id, uptr, uptr) {
  ASSERT(id == EventId_InputUp || id == EventId_InputDown || id == EventId_InputLeft || id == EventId_InputRight ||
         id == EventId_InputAction || id == EventId_InputBack || id == EventId_InputSoftkeyAction ||
         id == EventId_InputSoftkeyBack);
  // Only Right and Left are consumed: Right checks and Left unchecks, whatever the current state.
  // The other asserted ids return false and are left to the caller.
  if (id != EventId_InputRight && id != EventId_InputLeft) return false;
  m_checked = id == EventId_InputRight ? 1 : 0;
  Invalidate();
  return true;
}

void CSelectItemWidget::SyncLabelFocus() {
  m_label.SetFocusable(IsFocusable());
  m_label.SetSelectable(IsSelectable());
  m_label.SetFocused(IsFocused());
  m_label.SetSelected(IsSelected());
}

// Returns true whatever the base call returns, after pushing the new state to the label.
bool CSelectItemWidget::SetFocused(bool on) {
  CUIWidget::SetFocused(on);
  // The label's style may lag behind the row's until the next layout.
  SyncLabelFocus();
  return true;
}

bool CSelectItemWidget::SetSelected(bool on) {
  CUIWidget::SetSelected(on);
  SyncLabelFocus();
  return true;
}
