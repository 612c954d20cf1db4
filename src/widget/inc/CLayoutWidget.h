#pragma once
// The container that splits a screen's content area into bands: header
// bands stacked down from the top (dock 1, any number; then dock 2, one
// child), footer bands stacked up from the bottom (dock 4, any number), and
// one body (dock 3) that takes whatever height is left. A child's order key
// is its dock, so children of one dock keep the order they were added in.
//
// It also takes the first step of keyboard navigation on a screen: input
// goes to a non-focusable dock-2 child (a navigator band) first, then to the
// focused child; what neither takes moves the focus (Up, Down) or becomes
// an action or back notification.
//
// Children are not owned. A child that loses its place (its dock is given
// to another) keeps its rectangle and enabled state but has no parent.
//
// UI thread only.
#include "CContainerWidget.h"

constexpr u32 ClassId_CLayoutWidget = StringToKey("CLayoutWidget");
static_assert(ClassId_CLayoutWidget == 0x218887DC);

// Docks of a layout widget.
enum : i32 {
  Dock_Header = 1,
  Dock_SecondHeader = 2,
  Dock_Body = 3,
  Dock_Footer = 4,
};

class CLayoutWidget : public CContainerWidget {
 public:
  CLayoutWidget();
  ~CLayoutWidget() override;

  // Places the docks in the order 1, 2, 4, 3 inside the margins: each
  // child as wide as the free band less the horizontal margin on both
  // sides, as high as its content (the body: all that is left), clipped to
  // the free band; a child left with nothing is disabled. Then the focus is
  // given back. Content: fill x fill.
  void Layout() override;
  // Menu input: a non-focusable dock-2 child, then the focused child; then
  // Down / Up move the focus among the shown children (no wrap), action and
  // back notify the parent. Handled input repaints.
  bool OnInput(u32 id, uptr p1, uptr p2) override;

  // For dock 2 or 3, the child held there leaves the container first and the
  // new one (NULL empties the dock) is recorded. A non-NULL child is then
  // added with the dock as its order key; the layout is invalidated. A dock
  // outside 1..4 is the assertion "FALSE" (the child is listed but never
  // placed).
  void AddChild(CUIWidget* child, i32 dock);
  // A child that leaves (also by going away) leaves its dock record too.
  void RemoveChild(CUIWidget* child) override;
  // The first child of the dock; the next / previous child of the same dock
  // after / before from. NULL when none.
  CUIWidget* GetDockChild(i32 dock) const;
  CUIWidget* GetNextDockChild(CUIWidget* from, i32 dock) const;
  CUIWidget* GetPrevDockChild(CUIWidget* from, i32 dock) const;

 private:
  CUIWidget* m_pDock2;  // not owned
  CUIWidget* m_pDock3;  // not owned
};
