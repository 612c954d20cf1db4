/*
 * Draws a scroll indicator: a track inset one pixel inside the widget, and a thumb whose length
 * and position follow the values given to SetScrollValues. Layout only reports a size, filling the
 * long axis and taking the thickness across it. Draw works out all the geometry from the current
 * rect on each call.
 */
#include "CSliderWidget.h"

#include "CCore.h"
#include "CDrawUtil.h"
#include "CPaintContext.h"

namespace {

CRect MakeRect(i64 x, i64 y, i64 w, i64 h) {
  return CRect{static_cast<i16>(x), static_cast<i16>(y), static_cast<i16>(w), static_cast<i16>(h)};
}

}  // namespace

CSliderWidget::CSliderWidget()
    : CUIWidget(ClassId_CSliderWidget),
      m_trackColor(0xFF000000),
      m_thickness(GetDefaultThickness()),
      m_horizontal(0),
      m_value(0),
      m_range(0),
      m_page(0) {}

CSliderWidget::~CSliderWidget() {}

// Zero when no core instance exists.
i32 CSliderWidget::GetDefaultThickness() {
  const CCore* core = CCore::GetInstance();
  return core != nullptr ? static_cast<i32>(core->GetDefaultBarSize()) : 0;
}

void CSliderWidget::SetTrackColor(u32 color) {
  m_trackColor = color;
  Invalidate();
}

void CSliderWidget::SetScrollValues(i32 value, i32 range, i32 page) {
  m_value = value;
  m_range = range;
  m_page = page;
  Invalidate();
}

void CSliderWidget::SetThickness(i32 pixels) {
  m_thickness = pixels;
  InvalidateLayout();
}

void CSliderWidget::SetHorizontal(bool horizontal) {
  m_horizontal = horizontal ? 1 : 0;
  InvalidateLayout();
}

void CSliderWidget::Layout() {
  if (m_horizontal != 0) {
    m_contentWidth = WidgetSize_Fill;
    m_contentHeight = m_thickness;
  } else {
    m_contentWidth = m_thickness;
    m_contentHeight = WidgetSize_Fill;
  }
}

void CSliderWidget::Draw() {
  CPaintContext* context = CPaintContext::GetInstance();
  if (!IsTransparent()) {
    TouchPaintSurface(context);
    FillRectColor(0, 0, m_rect.w, m_rect.h, m_bgColor);
  }
  // Only the background is drawn when the page or the range is below 1, or when the value lies
  // outside 0..range.
  if (m_page < 1 || m_range < 1 || m_value < 0 || m_value > m_range) return;
  const bool horizontal = m_horizontal != 0;
  const i64 iw = horizontal ? m_rect.w - 2 : m_thickness - 2;
  const i64 ih = horizontal ? m_thickness - 2 : m_rect.h - 2;
  TouchPaintSurface(context);
  const CRect track = MakeRect(1, 1, iw, ih);
  FillRectS16(&track, m_trackColor);

  i32 sw = 0;
  i32 sh = 0;
  GetTargetSize(&sw, &sh);
  // Thumb length in proportion to the visible part, never below an eighth
  // of the screen; its start in proportion to the value.
  const i64 inner = horizontal ? iw : ih;
  const i64 minimum = (horizontal ? sw : sh) >> 3;
  // The i64 arithmetic keeps the products from overflowing. Example: inner 100, page 20 and range
  // 80 give len 100*20/100 = 20; on a 160-pixel screen the minimum is 20, so len stays 20.
  i64 len = inner * m_page / (static_cast<i64>(m_range) + m_page);
  if (len < minimum) len = minimum;
  // With value 40 the start is 40*(100-20)/80 + 1 = 41; a value equal to the range puts the
  // thumb's end exactly at the track's end.
  const i64 start = m_value * (inner - len) / m_range + 1;
  TouchPaintSurface(context);
  const CRect thumb = horizontal ? MakeRect(start, 1, len, ih) : MakeRect(1, start, iw, len);
  FillRectS16(&thumb, m_fgColor);
}
