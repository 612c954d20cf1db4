/*
 * A container that stacks its children into docks: header, second header, footer and body, with
 * each child's order key holding its dock. Layout shrinks a free band from the top for the header
 * docks and from the bottom for the footer, and the body takes what is left. m_pDock2 and m_pDock3
 * hold the single second-header and body children, which AddChild and RemoveChild keep current.
 * OnInput offers an event to a non-focusable second header first, then to the focused child, and
 * then uses it to move focus or to notify the parent.
 */
#include "CLayoutWidget.h"

#include "Debug.h"
#include "EventIds.h"

namespace {

// Each i32 is narrowed to i16 with a plain cast, so values outside the i16 range wrap instead of
// clamping.
CRect MakeRect(i32 x, i32 y, i32 w, i32 h) {
  return CRect{static_cast<i16>(x), static_cast<i16>(y), static_cast<i16>(w), static_cast<i16>(h)};
}

}  // namespace

CLayoutWidget::CLayoutWidget() : CContainerWidget(ClassId_CLayoutWidget), m_pDock2(nullptr), m_pDock3(nullptr) {}

CLayoutWidget::~CLayoutWidget() {}

// The second header and the body hold one child each, and adding to either replaces the child
// already there; the header and footer take any number of children; any other dock hits the
// assertion. A null child on a single dock just empties it.
void CLayoutWidget::AddChild(CUIWidget* child, i32 dock) {
  if (dock == Dock_SecondHeader || dock == Dock_Body) {
    CUIWidget** slot = dock == Dock_SecondHeader ? &m_pDock2 : &m_pDock3;
    if (*slot != nullptr && *slot != child) RemoveChild(*slot);
    *slot = nullptr;
  } else if (dock != Dock_Header && dock != Dock_Footer) {
    ASSERT_NOT_REACHED();
  }
  if (child != nullptr) {
    // A child moved here from the other single dock leaves its record there.
    if (HasChild(child)) RemoveChild(child);
    // The slot is set after the HasChild removal because that removal clears the slot when the
    // same child is added again to the same dock.
    if (dock == Dock_SecondHeader) m_pDock2 = child;
    if (dock == Dock_Body) m_pDock3 = child;
    // The dock is passed on as the order key, which is what GetDockChild and Layout match on.
    CContainerWidget::AddChild(child, dock);
  }
  InvalidateLayout();
}

void CLayoutWidget::RemoveChild(CUIWidget* child) {
  // The single-dock pointers are cleared only for a child that really belongs to this container.
  if (HasChild(child)) {
    if (m_pDock2 == child) m_pDock2 = nullptr;
    if (m_pDock3 == child) m_pDock3 = nullptr;
  }
  CContainerWidget::RemoveChild(child);
}

CUIWidget* CLayoutWidget::GetDockChild(i32 dock) const {
  for (CUIWidget* c = GetFirstChild(); c != nullptr; c = GetNextChild(c)) {
    if (c->GetOrderKey() == dock) return c;
  }
  return nullptr;
}

CUIWidget* CLayoutWidget::GetNextDockChild(CUIWidget* from, i32 dock) const {
  // The search starts after from and goes in child order; GetPrevDockChild does the same going
  // backwards.
  for (CUIWidget* c = GetNextChild(from); c != nullptr; c = GetNextChild(c)) {
    if (c->GetOrderKey() == dock) return c;
  }
  return nullptr;
}

CUIWidget* CLayoutWidget::GetPrevDockChild(CUIWidget* from, i32 dock) const {
  for (CUIWidget* c = GetPrevChild(from); c != nullptr; c = GetPrevChild(c)) {
    if (c->GetOrderKey() == dock) return c;
  }
  return nullptr;
}

// Example with height 100 and zero margins: a header of content height 20 gets y 0 h 20, leaving
// the band at y 20 h 80; a footer of height 10 gets y 20+80-10 = 90, leaving h 70; the body gets y
// 20 h 70.
void CLayoutWidget::Layout() {
  // The free band, in the widget's own coordinates.
  i32 bandX = m_marginH;
  i32 bandY = m_marginTop;
  i32 bandW = m_rect.w - 2 * m_marginH;
  i32 bandH = m_rect.h - 2 * m_marginV;
  for (i32 dock : {Dock_Header, Dock_SecondHeader, Dock_Footer, Dock_Body}) {
    const bool fromTop = dock != Dock_Footer;
    for (CUIWidget* c = GetFirstChild(); c != nullptr; c = GetNextChild(c)) {
      if (c->GetOrderKey() != dock) continue;
      // Children sit a further m_marginH inside the band on each side.
      const i32 x = bandX + m_marginH;
      const i32 w = bandW - 2 * m_marginH;
      const i32 room = bandH > 0 ? bandH : 0;
      i32 height = bandH;
      if (dock != Dock_Body) {
        // A docked child is first given all the remaining room, so it measures its content height
        // at the width it will have; a negative height takes the whole room.
        c->SetRect(MakeRect(x, bandY, w, room));
        height = c->GetContentHeight();
        if (height < 0) height = room;
      }
      const i32 y = fromTop ? bandY : bandY + bandH - height;
      CRect placed = MakeRect(x, y, w, height);
      const CRect band = MakeRect(bandX, bandY, bandW, bandH);
      RectClip(&placed, &band);
      // A child clipped to zero width or height is disabled and keeps its old rect.
      if (placed.w != 0 && placed.h != 0) {
        c->SetEnabled(true);
        c->SetRect(placed);
      } else {
        c->SetEnabled(false);
      }
      if (fromTop) bandY += height;
      // The band shrinks even for a child that was clipped away, so bandH can go negative; room
      // holds it at 0 for measuring.
      bandH -= height;
    }
  }
  // Children update their own layout only after every dock has been placed.
  for (CUIWidget* c = GetFirstChild(); c != nullptr; c = GetNextChild(c)) c->UpdateLayout();
  RestoreChildFocus();
  m_contentWidth = WidgetSize_Fill;
  m_contentHeight = WidgetSize_Fill;
}

bool CLayoutWidget::OnInput(u32 id, uptr p1, uptr p2) {
  ASSERT(id == EventId_InputUp || id == EventId_InputDown || id == EventId_InputLeft || id == EventId_InputRight ||
         id == EventId_InputAction || id == EventId_InputBack || id == EventId_InputSoftkeyAction ||
         id == EventId_InputSoftkeyBack);
  bool handled = false;
  CUIWidget* band = m_pDock2;
  // A focusable second header is reached through focus instead, so here only a non-focusable one
  // gets the event.
  if (band != nullptr && band->IsEnabled() && band->IsVisible() && !band->IsFocusable()) {
    handled = band->DispatchMessage(id, p1, p2);
  }
  CUIWidget* focused = m_pFocusedChild;
  if (!handled && focused != nullptr && focused->IsEnabled() && focused->IsVisible()) {
    handled = focused->DispatchMessage(id, p1, p2);
  }
  if (!handled) {
    if (id == EventId_InputDown || id == EventId_InputUp) {
      // Up and down that no child used move focus to the next shown child.
      handled = FocusNextShown(m_pFocusedChild, id == EventId_InputDown);
    } else {
      handled = NotifyActionOrBack(id, p1);
    }
  }
  if (handled) Invalidate();
  return handled;
}
