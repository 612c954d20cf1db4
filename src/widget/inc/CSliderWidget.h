#pragma once
// A passive scroll bar: a track with a thumb whose length shows how much of
// the content is visible and whose position shows how far the view is
// scrolled. The vertical container places one at its right edge while its
// content overflows and feeds it the scroll values before painting it. It
// takes no input.
//
// The thumb is drawn in the foreground colour, the track in the track
// colour and the area behind it in the background colour. The thumb is never
// shorter than an eighth of the screen (in the bar's direction), so on a bar
// shorter than that it overruns the track; painting clips it to the widget.
//
// UI thread only.
#include "CUIWidget.h"

constexpr u32 ClassId_CSliderWidget = StringToKey("CSliderWidget");
static_assert(ClassId_CSliderWidget == 0x27897BD6);

class CSliderWidget : public CUIWidget {
 public:
  // Vertical, track 0xFF000000, the platform's default thickness, no values.
  CSliderWidget();
  ~CSliderWidget() override;

  // Fill along the bar, its thickness across.
  void Layout() override;
  // The background unless transparent; then, only for a page and a range of
  // at least 1 and a value in 0..range, the track and the thumb.
  void Draw() override;

  // Then Invalidate.
  void SetTrackColor(u32 color);
  u32 GetTrackColor() const { return m_trackColor; }
  // value: the scroll position; range: its largest value (content minus
  // visible size); page: the visible size. Then Invalidate.
  void SetScrollValues(i32 value, i32 range, i32 page);
  i32 GetValue() const { return m_value; }
  i32 GetRange() const { return m_range; }
  i32 GetPage() const { return m_page; }
  // Then InvalidateLayout.
  void SetThickness(i32 pixels);
  void SetHorizontal(bool horizontal);
  i32 GetThickness() const { return m_thickness; }
  bool IsHorizontal() const { return m_horizontal != 0; }

  // The platform's default thickness of slider and progress bars; 0 without
  // device services.
  static i32 GetDefaultThickness();

 private:
  u32 m_trackColor;
  i32 m_thickness;
  u8 m_horizontal;
  i32 m_value;
  i32 m_range;
  i32 m_page;
};
