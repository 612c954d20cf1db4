#pragma once
// A widget with an ordered list of children, one focused child and a
// scroll offset. It draws its children in list order inside its own
// translation (shifted by minus the scroll offset), routes menu input and
// keys to the focused child, routes pointer presses to the child under the
// point and moves the focus there, and is the point where notifications
// leave a widget tree: a container without a parent posts the action and
// back events only when a softkey widget among its children offers that
// softkey, and the changed event always.
//
// The container does not own its children. Children are sorted by their
// order keys, ascending; a child added with a key equal to others goes
// after them. A child that is destroyed while listed leaves the list (and
// the focus record); a container that is destroyed first lets its children
// go (they keep no link and no parent).
//
// UI thread only.
#include "CLinkList.h"
#include "CUIWidget.h"

constexpr u32 ClassId_CContainerWidget = StringToKey("CContainerWidget");
static_assert(ClassId_CContainerWidget == 0x528606C8);

class CContainerWidget;

// The children list of a container: it knows its container, so a child
// that goes away can leave it properly.
class CWidgetChildList : public CLinkList {
 public:
  explicit CWidgetChildList(CContainerWidget* owner) : m_pOwner(owner) {}
  CContainerWidget* GetOwner() const { return m_pOwner; }

 private:
  CContainerWidget* m_pOwner;
};

class CContainerWidget : public CUIWidget {
 public:
  CContainerWidget();
  // Unlinks every child and clears its parent.
  ~CContainerWidget() override;

  // The origin given to the children is the container's own minus the
  // scroll offset.
  void MapToParent(CWidget* child, CRect* outRootRect, i32* outParentX, i32* outParentY, i32* outX,
                   i32* outY) override;
  // Focuses the first focusable child when none is focused; content size
  // fill x fill.
  void Layout() override;
  // The background (unless transparent), then every child, each asked to
  // repaint first, under the scroll translation.
  void Draw() override;
  // Passes the layout change to every child, forgets the focused child and
  // the scroll offset, and lays out again (which focuses the first
  // focusable child). True.
  bool OnLayoutChanged() override;
  // Updates every child; true when any update returned true.
  bool OnUpdate(u32 elapsedMs) override;
  // Menu input and keys go to the focused child while it is enabled and
  // visible; its result (the container repaints when it is true). False
  // without one.
  bool OnInput(u32 id, uptr p1, uptr p2) override;
  bool OnKey(u32 id, uptr p1, uptr p2) override;
  // Only while enabled, visible, focusable and for a point inside: a press
  // is offered to the children in order until one takes it, which gets the
  // focus when it is focusable (handled); moves, releases and double clicks
  // go to every child (handled). The container repaints.
  bool OnMouse(u32 id, uptr p1, uptr p2) override;
  // 1 layout, 2 repaint, 3 scroll; 4 action and 5 back go to the parent, or
  // without one are posted when a softkey widget child offers that key; 6
  // changed goes to the parent or is posted.
  bool OnNotify(u32 code, uptr a, uptr b) override;
  // The container's own bit, then the focused child follows `on` and every
  // other child is cleared.
  bool SetFocused(bool on) override;
  bool SetSelected(bool on) override;

  // Ignored for NULL. A child listed elsewhere leaves that list first. Does
  // not invalidate the layout.
  void AddChild(CUIWidget* child, i32 order);
  // Ignored for NULL or a widget that is not a child; the child loses its
  // parent and, when it was the focused child, the focus record. Derived
  // containers that keep records of particular children forget them here.
  virtual void RemoveChild(CUIWidget* child);
  // List order; NULL at the ends and for a NULL argument.
  CUIWidget* GetFirstChild() const;
  CUIWidget* GetLastChild() const;
  CUIWidget* GetNextChild(CUIWidget* child) const;
  CUIWidget* GetPrevChild(CUIWidget* child) const;
  i32 GetChildCount() const { return m_children.GetCount(); }
  // Whether the widget is listed by this container.
  bool HasChild(CUIWidget* child) const {
    return child != nullptr && child->GetListNode()->GetList() == &m_children;
  }
  // The first child with the tag, NULL when none.
  CUIWidget* FindChildByTag(u32 tag) const;

  CUIWidget* GetFocusedChild() const { return m_pFocusedChild; }
  // Unfocuses and unselects the focused child; records the new one when it
  // can be focused (it then follows the container's own focus); repaints.
  void SetFocusedChild(CUIWidget* child);

  // A child of this container that is enabled, visible and has some part
  // inside its ancestors.
  bool IsChildShown(CUIWidget* child);
  // A child of this container that is enabled, visible and focusable.
  bool CanFocusChild(CUIWidget* child) const;
  // The next child after (or before) from, NULL meaning from the first (or
  // the last), that is shown / can be focused.
  CUIWidget* FindShownChild(CUIWidget* from, bool forward);
  CUIWidget* FindFocusableChild(CUIWidget* from, bool forward) const;
  CUIWidget* GetFirstShownChild() { return FindShownChild(nullptr, true); }
  CUIWidget* GetLastShownChild() { return FindShownChild(nullptr, false); }
  CUIWidget* GetFirstFocusableChild() const { return FindFocusableChild(nullptr, true); }
  CUIWidget* GetLastFocusableChild() const { return FindFocusableChild(nullptr, false); }
  // Focuses the next child that can be focused; false when there is none.
  bool FocusNextFocusable(CUIWidget* from, bool forward);
  // Focuses the next shown child that is focusable; false when there is none.
  bool FocusNextShown(CUIWidget* from, bool forward);

  // DispatchMessage on every child in order; true when any returned true.
  bool BroadcastToChildren(u32 id, uptr p1, uptr p2);
  // Whether the first softkey widget among the children has the action
  // (or back) key; false without one.
  bool HasSoftkeyFor(bool action) const;

  // Children are placed inside the rectangle shrunk by the margins (x by
  // the horizontal, y by the top margin, the width by twice the horizontal
  // and the height by twice the vertical margin). Then InvalidateLayout.
  void SetMargins(i32 horizontal, i32 vertical) { SetMargins(horizontal, vertical, vertical); }
  void SetMargins(i32 horizontal, i32 top, i32 vertical);
  void SetSizeFlags(u8 horizontal, u8 vertical);

  i32 GetScrollX() const { return m_scrollX; }
  i32 GetScrollY() const { return m_scrollY; }

 protected:
  explicit CContainerWidget(u32 classId);

  // The order comparison of the sorted insert: -1 when the new child's key
  // is below the listed child's, else 1.
  static i32 CompareOrder(CLinkListNode* existing, uptr data);
  static CUIWidget* ChildOf(CLinkListNode* node);
  // Offers a press to the children in order until one takes it; a taker
  // that is focusable gets the focus. The taker, or NULL.
  CUIWidget* OfferPress(u32 id, uptr p1, uptr p2);
  // Routes menu input or keys to the focused child.
  bool RouteToFocusedChild(u32 id, uptr p1, uptr p2);
  // After a placing layout: every child is unfocused and unselected; the
  // focused child is focused and selected again while the container itself
  // is focused; without one, the first shown focusable child takes the
  // focus.
  void RestoreChildFocus();
  // The last step of a navigating container's input: action (or softkey
  // action) notifies 4 with p1 and the source (the focused child while it is
  // enabled, visible, selectable and selected, else the container), back (or
  // softkey back) notifies 5 with p1 and the container; both are handled.
  // Any other id is not.
  bool NotifyActionOrBack(u32 id, uptr p1);

  CWidgetChildList m_children;
  i32 m_marginH;
  i32 m_marginTop;
  i32 m_marginV;
  u8 m_sizeFlagH;
  u8 m_sizeFlagV;
  i32 m_scrollX;
  i32 m_scrollY;
  i32 m_numItems;
  CUIWidget* m_pFocusedChild;
};
