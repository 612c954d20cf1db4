#pragma once
// A container that stacks its children top to bottom, each as wide as the
// container (inside its margins) and as tall as its own content, and tells
// when the stack is taller than the container. A child that asks to fill
// gets three quarters of the screen height.
//
// When the stack overflows and the container has a scroll indicator, it
// either narrows the children to make room for its scroll bar at the right
// edge, or shows animated up and down arrows above and below itself. The
// scroll offset is the container's; this widget lays out, reports and draws
// against it (the page widget scrolls it).
//
// Layout runs two passes: the first measures (and finds the overflow), the
// second places the stack, shifted by the vertical alignment when it fits.
//
// The scroll bar is not a child and not owned: it is placed and painted by
// the container, which is its parent while it is set; it must outlive the
// container or be unset first. The arrow presenters are owned.
//
// UI thread only.
#include "CContainerWidget.h"

class CSliderWidget;
class SG_Presenter;

constexpr u32 ClassId_CVerticalContainerWidget = StringToKey("CVerticalContainerWidget");
static_assert(ClassId_CVerticalContainerWidget == 0xC2A32997);

class CVerticalContainerWidget : public CContainerWidget {
 public:
  // Sprite archetype and animations of the scroll arrows.
  static constexpr i32 kArrowArchetype = 3;
  static constexpr i32 kUpArrowAnimation = 8;
  static constexpr i32 kDownArrowAnimation = 9;

  CVerticalContainerWidget();
  // Deletes the arrows; a scroll bar still set loses its parent.
  ~CVerticalContainerWidget() override;

  // As the container's, except that the scroll bar is placed without the
  // scroll offset, so it stays put while the content scrolls.
  void MapToParent(CWidget* child, CRect* outRootRect, i32* outParentX, i32* outParentY, i32* outX,
                   i32* outY) override;
  // Stacks the children (two passes), shows or hides the scroll bar, gives
  // the focus back; content: fill x the stack's height with the margins.
  void Layout() override;
  // The container, then the scroll bar with the current scroll values while
  // overflowing, then the arrows (over the whole screen).
  void Draw() override;
  // The children, then the arrows' clocks; true.
  bool OnUpdate(u32 elapsedMs) override;

  // Stores the bar (NULL: none), then InvalidateLayout. A bar replaced here
  // loses its parent.
  void SetScrollBar(CSliderWidget* bar);
  CSliderWidget* GetScrollBar() const { return m_pScrollBar; }
  // Makes the up and down arrow presenters that are missing (looping, at
  // (0, 0) until drawn), then InvalidateLayout.
  void CreateScrollArrows();
  // The arrow's bounds on the screen; out is left alone without the arrow.
  void GetUpArrowRect(CRect* out);
  void GetDownArrowRect(CRect* out);
  SG_Presenter* GetUpArrow() const { return m_pUpArrow; }
  SG_Presenter* GetDownArrow() const { return m_pDownArrow; }

  // Set: the up arrow shows only while the view is scrolled down, the down
  // arrow only while more content lies below.
  void SetArrowsOnlyWhenScrollable(bool on) { m_arrowsOnlyWhenScrollable = on ? 1 : 0; }
  bool GetArrowsOnlyWhenScrollable() const { return m_arrowsOnlyWhenScrollable != 0; }
  // Set by the last layout: the stack did not fit and an indicator exists.
  bool IsOverflowing() const { return m_overflow != 0; }
  // A scroll bar or both arrows.
  bool HasScrollIndicator() const;

  // A presenter of the menu sprites (archetype kArrowArchetype, character
  // 0) playing the animation at (0, 0); NULL without memory.
  static SG_Presenter* CreatePresenter(i32 animation, bool loop);

 protected:
  explicit CVerticalContainerWidget(u32 classId);

 private:
  void GetArrowRect(SG_Presenter* arrow, CRect* out);
  void DrawArrows();

  u8 m_overflow;
  CSliderWidget* m_pScrollBar;  // not owned
  SG_Presenter* m_pUpArrow;     // owned
  SG_Presenter* m_pDownArrow;   // owned
  u8 m_arrowsOnlyWhenScrollable;
};
