#pragma once
// A one-line chooser: a left arrow image, a centred label and a right arrow
// image. It holds a count of items and a current index; Left and Right (the
// keys, or a press on an arrow) step the index by one without wrapping, and
// an arrow is shown only in a direction in which a step is possible. Each
// step notifies a change (a = 0, b = the navigator); a press on the label
// notifies an action (a = 0, b = the navigator).
//
// The owner sets the label text for the current index, or gives an array
// of texts (one per item) that the navigator shows itself. Images, font and
// texts are not owned.
//
// UI thread only.
#include "CRect.h"
#include "CTextWidget.h"
#include "CUIWidget.h"

class CFont;
class ICRenderSurface;

constexpr u32 ClassId_CNavigatorWidget = StringToKey("CNavigatorWidget");
static_assert(ClassId_CNavigatorWidget == 0xFF7FD052);

class CNavigatorWidget : public CUIWidget {
 public:
  CNavigatorWidget();
  ~CNavigatorWidget() override;

  // Places the arrows at the ends and the centred label between them, each
  // centred on the row's height (the taller of the arrows and the label);
  // the content fills the parent's width.
  void Layout() override;
  // The focus colour while focused, else the background unless transparent;
  // the arrows in the directions a step can go; the label.
  void Draw() override;
  // Right and Left step the index when they can (true); anything else is
  // not handled.
  bool OnInput(u32 id, uptr p1, uptr p2) override;
  // Only while enabled, visible and focusable, and for a point inside: a
  // press takes the focus and selection and steps by the arrow under it, or
  // notifies an action on the label area (handled even when no step can be
  // made). Every pointer event inside repaints.
  bool OnMouse(u32 id, uptr p1, uptr p2) override;
  // The navigator's state, then the label's; true.
  bool SetFocused(bool on) override;
  bool SetSelected(bool on) override;

  // Each stores its value, then InvalidateLayout.
  void SetLeftArrow(ICRenderSurface* image);
  void SetRightArrow(ICRenderSurface* image);
  void SetItemCount(i32 count);
  // Passed to the label (the text is not copied), then InvalidateLayout.
  void SetFont(CFont* font);
  void SetItemText(const char16_t* text);
  // The label's maximum line count, then InvalidateLayout.
  void SetMaxLines(i32 lines);
  // One text per item; the label then shows the current item's.
  void SetItemTexts(const char16_t* const* texts);

  // index = min(count - 1, max(0, i)) (-1 for no items); with an array of
  // texts the label shows the item's text. No notification.
  void SetIndex(i32 index);
  i32 GetIndex() const { return m_index; }
  i32 GetItemCount() const { return m_count; }

  // Where the arrows lie in the navigator's own coordinates (also the areas
  // a press hits).
  const CRect& GetLeftArrowRect() const { return m_leftRect; }
  const CRect& GetRightArrowRect() const { return m_rightRect; }

 private:
  // Steps the index by +1 (below the last item) or -1 (above 0, held to the
  // items by SetIndex) and notifies the change.
  bool Step(i32 delta);
  // The label shows the array's text of the current item (none for -1).
  void ShowItemText();
  // The label is focusable while the navigator is and follows its focus.
  void SyncLabelFocus();

  i32 m_count;
  const char16_t* const* m_pTexts;  // not owned, NULL = the owner sets texts
  i32 m_index;
  ICRenderSurface* m_pLeftImage;   // not owned
  ICRenderSurface* m_pRightImage;  // not owned
  CRect m_leftRect;
  CRect m_rightRect;
  CTextWidget m_label;
};
