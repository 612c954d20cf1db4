/*
 * CProgressWidget draws a bar with a 1-pixel border in the focus colour, a trough in m_troughColor
 * and a part in the foreground colour filled in proportion to m_percent, either horizontally or
 * vertically. CSpacerWidget is a gap that fills the width at m_height pixels, blank or with a
 * solid line across its top.
 */
#include "CProgressWidget.h"

#include "CDrawUtil.h"
#include "CPaintContext.h"
#include "CSliderWidget.h"

namespace {

CRect MakeRect(i32 x, i32 y, i32 w, i32 h) {
  return CRect{static_cast<i16>(x), static_cast<i16>(y), static_cast<i16>(w), static_cast<i16>(h)};
}

}  // namespace

CProgressWidget::CProgressWidget()
    : CUIWidget(ClassId_CProgressWidget),
      m_troughColor(0xFF000000),
      m_thickness(CSliderWidget::GetDefaultThickness()),
      m_length(0),
      m_horizontal(1),
      m_percent(0) {}

CProgressWidget::~CProgressWidget() {}

void CProgressWidget::SetPercent(i32 percent) {
  // An unchanged percent causes no repaint.
  if (percent == m_percent) return;
  m_percent = percent;
  Invalidate();
}

void CProgressWidget::SetTroughColor(u32 color) {
  m_troughColor = color;
  Invalidate();
}

void CProgressWidget::SetThickness(i32 pixels) {
  m_thickness = pixels;
  InvalidateLayout();
}

void CProgressWidget::SetLength(i32 pixels) {
  m_length = pixels;
  InvalidateLayout();
}

void CProgressWidget::SetHorizontal(bool horizontal) {
  m_horizontal = horizontal ? 1 : 0;
  InvalidateLayout();
}

void CProgressWidget::Layout() {
  // The +2 allows for the border on each side; a length below 1 makes the bar fill that way.
  const i32 along = m_length < 1 ? WidgetSize_Fill : m_length + 2;
  const i32 across = m_thickness + 2;
  m_contentWidth = m_horizontal != 0 ? along : across;
  m_contentHeight = m_horizontal != 0 ? across : along;
}

void CProgressWidget::Draw() {
  CPaintContext* context = CPaintContext::GetInstance();
  const i32 w = m_rect.w;
  const i32 h = m_rect.h;
  if (!IsTransparent()) {
    TouchPaintSurface(context);
    FillRectColor(0, 0, w, h, m_bgColor);
  }
  const bool horizontal = m_horizontal != 0;
  const i32 bw = horizontal ? (m_length >= 1 ? m_length : w - 2) : m_thickness;
  const i32 bh = horizontal ? m_thickness : (m_length >= 1 ? m_length : h - 2);
  // Example: w 100 with bw 98 gives bx = 50+1-49 = 2.
  const i32 bx = (w >> 1) + 1 - (bw >> 1);
  const i32 by = (h >> 1) + 1 - (bh >> 1);

  TouchPaintSurface(context);
  const CRect frame = MakeRect(bx, by, bw, bh);
  CDrawUtil::DrawRectBorder(&frame, m_focusColor, 1, 0);
  TouchPaintSurface(context);
  const CRect trough = MakeRect(bx + 1, by + 1, bw - 2, bh - 2);
  FillRectS16(&trough, m_troughColor);

  const i32 inner = horizontal ? bw - 2 : bh - 2;
  // Example: inner 96 at 50 percent fills 48; at 150 percent the result 144 is clamped to 96, and
  // a negative percent fills 0.
  i64 filled = static_cast<i64>(inner) * m_percent / 100;
  if (filled > inner) filled = inner;
  if (filled < 0) filled = 0;
  TouchPaintSurface(context);
  const CRect part = horizontal ? MakeRect(bx + 1, by + 1, static_cast<i32>(filled), bh - 2)
                                : MakeRect(bx + 1, by + 1, bw - 2, static_cast<i32>(filled));
  FillRectS16(&part, m_fgColor);
}

// The spacer starts blank and 2 pixels high.
CSpacerWidget::CSpacerWidget() : CUIWidget(ClassId_CSpacerWidget), m_spacerStyle(SpacerStyle_Blank), m_height(2) {}

CSpacerWidget::~CSpacerWidget() {}

void CSpacerWidget::SetHeight(i32 pixels) {
  m_height = pixels;
  InvalidateLayout();
}

void CSpacerWidget::SetStyle(u32 style) {
  m_spacerStyle = style;
  InvalidateLayout();
}

void CSpacerWidget::Layout() {
  m_contentWidth = WidgetSize_Fill;
  m_contentHeight = m_height;
}

void CSpacerWidget::Draw() {
  CPaintContext* context = CPaintContext::GetInstance();
  if (!IsTransparent()) {
    TouchPaintSurface(context);
    FillRectColor(0, 0, m_rect.w, m_rect.h, m_bgColor);
  }
  if (m_spacerStyle == SpacerStyle_Line) {
    TouchPaintSurface(context);
    // The line is m_height pixels thick and fills the spacer's full height.
    FillRectColor(0, 0, m_rect.w, m_height, m_fgColor);
  }
}
