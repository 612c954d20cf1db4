#pragma once
// One row of a vertical menu or option list: an optional column of a
// checked / unchecked image on the left and a label on the right, with a
// checked state that Right sets and Left clears. A focused row fills no
// background, so the highlight bar of its group shows through.
//
// Images, font and text are not owned (the text is not copied).
//
// UI thread only.
#include "CTextWidget.h"
#include "CUIWidget.h"

class CFont;
class ICRenderSurface;

constexpr u32 ClassId_CSelectItemWidget = StringToKey("CSelectItemWidget");
static_assert(ClassId_CSelectItemWidget == 0x6BBC6090);

class CSelectItemWidget : public CUIWidget {
 public:
  CSelectItemWidget();
  ~CSelectItemWidget() override;

  // The label takes the row's style; the image column is as wide as the
  // wider image, the row as high as the taller of the images and the label,
  // and images and label are centred on it. Fills the parent's width.
  void Layout() override;
  // The background unless focused or transparent, the image of the checked
  // state, the label.
  void Draw() override;
  // Right checks, Left unchecks (both handled); nothing else is.
  bool OnInput(u32 id, uptr p1, uptr p2) override;
  // The row's state, then the label's; true.
  bool SetFocused(bool on) override;
  bool SetSelected(bool on) override;

  // Passed to the label, then InvalidateLayout.
  void SetFont(CFont* font);
  void SetText(const char16_t* text);
  void SetMaxLines(i32 lines);
  // Stores the checked state, then Invalidate.
  void SetChecked(bool checked);
  bool IsChecked() const { return m_checked != 0; }
  // The label's text width in its font (0 without one).
  i32 GetTextWidth();
  // Each stores the image, then InvalidateLayout. The spare image is kept,
  // never drawn.
  void SetCheckedImage(ICRenderSurface* image);
  void SetUncheckedImage(ICRenderSurface* image);
  void SetSpareImage(ICRenderSurface* image);

 private:
  // The label takes the row's focusable and selectable style and follows
  // its focus and selection.
  void SyncLabelFocus();

  CTextWidget m_label;
  ICRenderSurface* m_pCheckedImage;    // not owned
  ICRenderSurface* m_pUncheckedImage;  // not owned
  ICRenderSurface* m_pSpareImage;      // not owned
  i32 m_checkedX;
  i32 m_checkedY;
  i32 m_uncheckedX;
  i32 m_uncheckedY;
  u8 m_checked;
};
