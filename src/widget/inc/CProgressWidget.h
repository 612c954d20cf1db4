#pragma once
// Two small leaf widgets.
//
// CProgressWidget draws a framed bar filled to a percentage: the frame in the
// focus colour, the trough in the trough colour, the filled part in the
// foreground colour (from the left, or from the top for a vertical bar) and
// the area around the bar in the background colour. The bar is centred one
// pixel right of and below the middle of the widget; with no length of its
// own it fills the widget along its direction.
//
// CSpacerWidget is a fill-width gap of fixed height between page items,
// optionally drawn as a solid line in the foreground colour.
//
// UI thread only.
#include "CUIWidget.h"

constexpr u32 ClassId_CProgressWidget = StringToKey("CProgressWidget");
static_assert(ClassId_CProgressWidget == 0xF06BB166);
constexpr u32 ClassId_CSpacerWidget = StringToKey("CSpacerWidget");
static_assert(ClassId_CSpacerWidget == 0x27896751);

class CProgressWidget : public CUIWidget {
 public:
  // Horizontal, trough 0xFF000000, the platform's default thickness, length
  // 0 (fill), 0 percent.
  CProgressWidget();
  ~CProgressWidget() override;

  // Along the bar: length + 2, or fill without a length; across it:
  // thickness + 2.
  void Layout() override;
  // Background (unless transparent), frame, trough, filled part.
  void Draw() override;

  // A new value is stored and repainted; the same value does nothing.
  void SetPercent(i32 percent);
  i32 GetPercent() const { return m_percent; }
  // Then Invalidate.
  void SetTroughColor(u32 color);
  // Each then InvalidateLayout. A length of 0 or less fills the widget.
  void SetThickness(i32 pixels);
  void SetLength(i32 pixels);
  void SetHorizontal(bool horizontal);
  i32 GetThickness() const { return m_thickness; }
  bool IsHorizontal() const { return m_horizontal != 0; }

 private:
  u32 m_troughColor;
  i32 m_thickness;
  i32 m_length;
  u8 m_horizontal;
  i32 m_percent;
};

// Spacer styles.
enum : u32 {
  SpacerStyle_Blank = 0,
  SpacerStyle_Line = 1,
};

class CSpacerWidget : public CUIWidget {
 public:
  // A blank gap 2 pixels high.
  CSpacerWidget();
  ~CSpacerWidget() override;

  // Fill x height.
  void Layout() override;
  // Background (unless transparent); the line style fills the top `height`
  // rows with the foreground colour.
  void Draw() override;

  // Each then InvalidateLayout.
  void SetHeight(i32 pixels);
  void SetStyle(u32 style);
  i32 GetHeight() const { return m_height; }
  u32 GetStyle() const { return m_spacerStyle; }

 private:
  u32 m_spacerStyle;
  i32 m_height;
};
