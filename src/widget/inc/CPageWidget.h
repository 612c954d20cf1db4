#pragma once
// The scrolling body of a widget screen: a vertical container of items that
// moves the focus with Up and Down, scrolls by a step (a fraction of its
// height, 0.7 by default) when the focus cannot move further on screen,
// optionally wraps around from the last item to the first, scrolls by
// dragging with the pointer, and turns action and back into notifications
// for the screen.
//
// Items are its children; an item's order key is its index. Items are not
// owned.
//
// UI thread only.
#include "CVerticalContainerWidget.h"

constexpr u32 ClassId_CPageWidget = StringToKey("CPageWidget");
static_assert(ClassId_CPageWidget == 0x101FD743);

// Directions of Scroll and MoveFocus.
enum : i32 {
  ScrollDir_Up = 1,
  ScrollDir_Down = 2,
};

class CPageWidget : public CVerticalContainerWidget {
 public:
  // 0.7 in 16.16, as the single-precision product truncates it.
  static constexpr u32 kDefaultStepFraction = 45875;
  // The smallest step that brings more of a partly shown item into view.
  static constexpr i32 kMinRevealStep = 5;

  // No wrap around (so the arrows show only while there is somewhere to
  // scroll), the default step fraction.
  CPageWidget();
  ~CPageWidget() override;

  // The vertical container's layout; then, while the fraction is above 0,
  // the step becomes that fraction of the height.
  void Layout() override;
  // The focused child first; then Down / Up move the focus or scroll
  // (MoveFocus), action and back notify the parent. Handled input repaints.
  bool OnInput(u32 id, uptr p1, uptr p2) override;
  // A release ends a drag wherever it lands (one outside the page is not
  // handled). Otherwise only for a point inside an enabled, visible,
  // focusable page: a press goes to the children (a focusable taker gets
  // the focus), and when no focusable child takes it a drag starts; while
  // dragging, moves scroll the page by the vertical distance. Moves,
  // releases and double clicks that are not part of a drag go to every
  // child. Handled.
  bool OnMouse(u32 id, uptr p1, uptr p2) override;
  // Up: towards 0; down: towards the content height less the page height.
  // True when the offset changed (the page repaints); otherwise the request
  // goes to the parent (notification 3) and the result is false.
  bool Scroll(i32 direction, i32 pixels) override;
  // Moves the focus to the next shown focusable item in the direction and,
  // where an item is only partly shown or the focus cannot move, scrolls by
  // the step; with wrap around, at the end it starts again from the other
  // end. True when anything moved.
  virtual bool MoveFocus(i32 direction);

  // Also sets the arrows to show only while scrollable when wrap is off.
  void SetWrapAround(bool wrap);
  bool GetWrapAround() const { return m_wrapAround != 0; }
  // InsertItem at the end.
  void AddItem(CUIWidget* item);
  // index in 0..item count (assertion; held to that range): items from
  // index on move one up; NULL changes nothing. Then InvalidateLayout.
  void InsertItem(CUIWidget* item, i32 index);
  // Moves the focus off the item first when it has it, then removes it.
  // Ignored for a widget that is not an item.
  void RemoveItem(CUIWidget* item);
  // An item that leaves (also by going away) is no longer counted; the
  // remaining items are numbered 0, 1, 2, ... Then InvalidateLayout.
  void RemoveChild(CUIWidget* child) override;
  i32 GetItemCount() const { return m_numItems; }

  // The step as a 16.16 fraction of the height, or as pixels (which sets
  // the fraction to 0 and keeps the step as given).
  void SetStepFraction(u32 fraction) { m_stepFraction = fraction; }
  void SetStepPixels(i32 pixels) {
    m_stepFraction = 0;
    m_step = pixels;
  }
  i32 GetStep() const { return m_step; }
  bool IsDragging() const { return m_dragging != 0; }
  // Ends a drag whose release the page may not hear (one that lands outside
  // the widgets that hold it).
  void EndDrag();

 private:
  // Sets the vertical offset; true when it changed (the page repaints).
  bool SetScrollY(i32 y);

  u8 m_wrapAround;
  u32 m_stepFraction;
  i32 m_step;
  u8 m_dragging;
  i32 m_lastX;
  i32 m_lastY;
};
