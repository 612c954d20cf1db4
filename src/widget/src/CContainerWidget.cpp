/*
 * Keeps an ordered list of child widgets and routes layout, drawing, focus, input and
 * notifications through it. Children are sorted by an order key when added, and every walk
 * (drawing, updates, broadcasts, focus searches) follows that order; a child is listed by one
 * container at a time. The container remembers one focused child: directional, action and key
 * input goes to it, and it mirrors the container's own focus and selection. The scroll offset
 * shifts both the children's drawing and the positions MapToParent reports, so the two agree.
 */
#include "CContainerWidget.h"

#include "CDrawUtil.h"
#include "CPaintContext.h"
#include "CSoftkeyWidget.h"
#include "Debug.h"
#include "EventIds.h"
#include "ICGraphics2d.h"

CContainerWidget::CContainerWidget() : CContainerWidget(ClassId_CContainerWidget) {}

// Both size flags start set, which lets CFrameWidget::Layout report a size computed from its child
// instead of fill.
CContainerWidget::CContainerWidget(u32 classId)
    : CUIWidget(classId),
      m_children(this),
      m_marginH(0),
      m_marginTop(0),
      m_marginV(0),
      m_sizeFlagH(1),
      m_sizeFlagV(1),
      m_scrollX(0),
      m_scrollY(0),
      m_numItems(0),
      m_pFocusedChild(nullptr) {}

// Only unlinks the children; this destructor deletes none of them.
CContainerWidget::~CContainerWidget() {
  // Children outlive the list: they must not keep links into it, nor a
  // parent that is gone.
  while (CLinkListNode* node = m_children.GetHead()) {
    CUIWidget* child = ChildOf(node);
    m_children.Remove(node);
    if (child != nullptr) child->SetParent(nullptr);
  }
  m_pFocusedChild = nullptr;
}

CUIWidget* CContainerWidget::ChildOf(CLinkListNode* node) {
  return node != nullptr ? reinterpret_cast<CUIWidget*>(node->GetData()) : nullptr;
}

// Ordering callback for InsertSorted: -1 only when the new child's key is strictly smaller than
// the listed one's; equal keys and NULL input answer 1, so a tie is treated like a greater key.
i32 CContainerWidget::CompareOrder(CLinkListNode* existing, uptr data) {
  ASSERT_TEXT(existing != nullptr, "pNode != NULL");
  ASSERT_TEXT(data != 0, "pData != NULL");
  const CUIWidget* listed = ChildOf(existing);
  const CUIWidget* added = reinterpret_cast<const CUIWidget*>(data);
  ASSERT_TEXT(listed != nullptr, "pW1 != NULL");
  ASSERT_TEXT(added != nullptr, "pW2 != NULL");
  if (listed == nullptr || added == nullptr) return 1;
  return added->GetOrderKey() < listed->GetOrderKey() ? -1 : 1;
}

// Ignores NULL. A child already in a list is taken out first, through the owning container's
// RemoveChild when the list is a container's child list (which also clears that owner's focus on
// it), otherwise by detaching the node.
void CContainerWidget::AddChild(CUIWidget* child, i32 order) {
  if (child == nullptr) return;
  // A widget is listed by one container at a time.
  if (CLinkList* list = child->GetListNode()->GetList()) {
    if (CWidgetChildList* other = dynamic_cast<CWidgetChildList*>(list)) {
      other->GetOwner()->RemoveChild(child);
    } else {
      child->GetListNode()->Detach();
    }
  }
  child->SetParent(this);
  child->SetOrderKey(order);
  m_children.InsertSorted(&CContainerWidget::CompareOrder, child->GetListNode(), reinterpret_cast<uptr>(child));
}

// Acts only on a child of this list; if it held the focus, no child is focused afterwards.
void CContainerWidget::RemoveChild(CUIWidget* child) {
  if (child == nullptr || child->GetListNode()->GetList() != &m_children) return;
  m_children.Remove(child->GetListNode());
  child->SetParent(nullptr);
  if (m_pFocusedChild == child) m_pFocusedChild = nullptr;
}

CUIWidget* CContainerWidget::GetFirstChild() const { return ChildOf(m_children.GetHead()); }

CUIWidget* CContainerWidget::GetLastChild() const { return ChildOf(m_children.GetTail()); }

CUIWidget* CContainerWidget::GetNextChild(CUIWidget* child) const {
  if (child == nullptr || child->GetListNode()->GetList() != &m_children) return nullptr;
  return ChildOf(child->GetListNode()->GetNext());
}

CUIWidget* CContainerWidget::GetPrevChild(CUIWidget* child) const {
  if (child == nullptr || child->GetListNode()->GetList() != &m_children) return nullptr;
  return ChildOf(child->GetListNode()->GetPrev());
}

CUIWidget* CContainerWidget::FindChildByTag(u32 tag) const {
  for (CUIWidget* c = GetFirstChild(); c != nullptr; c = GetNextChild(c)) {
    if (c->GetTag() == tag) return c;
  }
  return nullptr;
}

// Always drops the current focus first, even when the same child is passed again. The new child is
// kept only if it is ours and CanFocusChild accepts it, and it is marked only while the container
// itself is focused. NULL or a refused child leaves no focused child.
void CContainerWidget::SetFocusedChild(CUIWidget* child) {
  if (m_pFocusedChild != nullptr) {
    m_pFocusedChild->SetFocused(false);
    m_pFocusedChild->SetSelected(false);
    m_pFocusedChild = nullptr;
  }
  if (child != nullptr && child->GetParent() == this && CanFocusChild(child)) {
    m_pFocusedChild = child;
    if (IsFocused()) {
      child->SetFocused(true);
      child->SetSelected(true);
    }
  }
  Invalidate();
}

// The local rectangle is the visible part, so a child clipped away entirely does not count as
// shown.
bool CContainerWidget::IsChildShown(CUIWidget* child) {
  if (child == nullptr || !child->IsEnabled() || !child->IsVisible()) return false;
  CRect local;
  child->GetLocalRect(&local);
  return local.w > 0 && local.h > 0;
}

// Unlike IsChildShown this checks no rectangle, so a child clipped out of view can still take
// focus.
bool CContainerWidget::CanFocusChild(CUIWidget* child) const {
  return child != nullptr && child->IsEnabled() && child->IsVisible() && child->IsFocusable();
}

// Starts after (or before) from, or at the first (last) child when from is NULL; a from outside
// this container yields NULL.
CUIWidget* CContainerWidget::FindShownChild(CUIWidget* from, bool forward) {
  CUIWidget* c = from == nullptr ? (forward ? GetFirstChild() : GetLastChild())
                                 : (forward ? GetNextChild(from) : GetPrevChild(from));
  for (; c != nullptr; c = forward ? GetNextChild(c) : GetPrevChild(c)) {
    if (IsChildShown(c)) return c;
  }
  return nullptr;
}

CUIWidget* CContainerWidget::FindFocusableChild(CUIWidget* from, bool forward) const {
  CUIWidget* c = from == nullptr ? (forward ? GetFirstChild() : GetLastChild())
                                 : (forward ? GetNextChild(from) : GetPrevChild(from));
  for (; c != nullptr; c = forward ? GetNextChild(c) : GetPrevChild(c)) {
    if (CanFocusChild(c)) return c;
  }
  return nullptr;
}

bool CContainerWidget::FocusNextFocusable(CUIWidget* from, bool forward) {
  CUIWidget* c = FindFocusableChild(from, forward);
  if (c == nullptr) return false;
  SetFocusedChild(c);
  return true;
}

// A shown child is already enabled and visible, so SetFocusedChild accepts the first focusable
// one. False leaves the focus as it was.
bool CContainerWidget::FocusNextShown(CUIWidget* from, bool forward) {
  for (CUIWidget* c = FindShownChild(from, forward); c != nullptr; c = FindShownChild(c, forward)) {
    if (c->IsFocusable()) {
      SetFocusedChild(c);
      return true;
    }
  }
  return false;
}

// Clears every child's marks, then picks the first shown focusable child when none is remembered,
// or re-marks the remembered one while the container is focused.
void CContainerWidget::RestoreChildFocus() {
  for (CUIWidget* c = GetFirstChild(); c != nullptr; c = GetNextChild(c)) {
    c->SetFocused(false);
    c->SetSelected(false);
  }
  if (m_pFocusedChild == nullptr) {
    FocusNextShown(nullptr, true);
  } else if (IsFocused()) {
    m_pFocusedChild->SetFocused(true);
    m_pFocusedChild->SetSelected(true);
  }
}

// The sender of an action is the focused child only when it is enabled, visible, selectable and
// selected, otherwise the container. True for the four action and back ids only.
bool CContainerWidget::NotifyActionOrBack(u32 id, uptr p1) {
  if (id == EventId_InputAction || id == EventId_InputSoftkeyAction) {
    CUIWidget* focused = m_pFocusedChild;
    const bool fromChild = focused != nullptr && focused->IsEnabled() && focused->IsVisible() &&
                           focused->IsSelectable() && focused->IsSelected();
    NotifyParent(Notify_Action, p1, reinterpret_cast<uptr>(fromChild ? focused : static_cast<CUIWidget*>(this)));
    return true;
  }
  if (id == EventId_InputBack || id == EventId_InputSoftkeyBack) {
    NotifyParent(Notify_Back, p1, reinterpret_cast<uptr>(static_cast<CUIWidget*>(this)));
    return true;
  }
  return false;
}

// The call sits to the right of |=, so every child gets the message even after one handled it.
bool CContainerWidget::BroadcastToChildren(u32 id, uptr p1, uptr p2) {
  bool any = false;
  for (CUIWidget* c = GetFirstChild(); c != nullptr; c = GetNextChild(c)) any |= c->DispatchMessage(id, p1, p2);
  return any;
}

// Only the first softkey child in order is consulted.
bool CContainerWidget::HasSoftkeyFor(bool action) const {
  for (CUIWidget* c = GetFirstChild(); c != nullptr; c = GetNextChild(c)) {
    if (c->GetClassId() != ClassId_CSoftkeyWidget) continue;
    const CSoftkeyWidget* softkeys = static_cast<const CSoftkeyWidget*>(c);
    return action ? softkeys->HasActionKey() : softkeys->HasBackKey();
  }
  return false;
}

void CContainerWidget::SetMargins(i32 horizontal, i32 top, i32 vertical) {
  m_marginH = horizontal;
  m_marginTop = top;
  m_marginV = vertical;
  InvalidateLayout();
}

void CContainerWidget::SetSizeFlags(u8 horizontal, u8 vertical) {
  m_sizeFlagH = horizontal;
  m_sizeFlagV = vertical;
  InvalidateLayout();
}

// Recurses to the root first; each level turns the origin its parent reported into the parent
// origin and adds its position minus its scroll. Example: a root at x 0, unscrolled, gives outX 0;
// a child container at x 10 scrolled by 4 reports parent 0 and outX 6, the shift Draw applies.
void CContainerWidget::MapToParent(CWidget* child, CRect* outRootRect, i32* outParentX, i32* outParentY, i32* outX,
                                   i32* outY) {
  if (m_pParent != nullptr) {
    m_pParent->MapToParent(child, outRootRect, outParentX, outParentY, outX, outY);
    *outParentX = *outX;
    *outParentY = *outY;
    *outX += m_rect.x - m_scrollX;
    *outY += m_rect.y - m_scrollY;
  } else {
    *outRootRect = m_rect;
    *outParentX = 0;
    *outParentY = 0;
    *outX = m_rect.x - m_scrollX;
    *outY = m_rect.y - m_scrollY;
  }
}

// Makes sure some focusable child is focused; a bare container asks for fill both ways.
void CContainerWidget::Layout() {
  if (m_pFocusedChild == nullptr) FocusNextFocusable(nullptr, true);
  m_contentWidth = WidgetSize_Fill;
  m_contentHeight = WidgetSize_Fill;
}

// The background stays unscrolled; only children move by the offset. Each child is marked for
// repaint first, since Paint draws nothing without that bit. Without a 2D graphics instance no
// child is drawn.
void CContainerWidget::Draw() {
  if (!IsTransparent()) {
    TouchPaintSurface(CPaintContext::GetInstance());
    FillRectColor(0, 0, m_rect.w, m_rect.h, m_bgColor);
  }
  ICGraphics2d* g2d = ICGraphics2d::GetInstance();
  if (g2d == nullptr) return;
  g2d->PushTransform();
  g2d->Translate(WidgetToFixed(-m_scrollX), WidgetToFixed(-m_scrollY));
  for (CUIWidget* c = GetFirstChild(); c != nullptr; c = GetNextChild(c)) {
    c->RequestRepaint();
    c->Paint();
  }
  g2d->PopTransform();
}

// Children hear the change first; the relayout then picks a new focused child.
bool CContainerWidget::OnLayoutChanged() {
  BroadcastToChildren(EventId_LayoutChanged, 0, 0);
  m_pFocusedChild = nullptr;
  m_scrollX = 0;
  m_scrollY = 0;
  InvalidateLayout();
  return true;
}

bool CContainerWidget::OnUpdate(u32 elapsedMs) {
  bool any = false;
  for (CUIWidget* c = GetFirstChild(); c != nullptr; c = GetNextChild(c)) any |= c->Update(elapsedMs);
  return any;
}

// A disabled or hidden focused child gets nothing; a handled message repaints the container.
bool CContainerWidget::RouteToFocusedChild(u32 id, uptr p1, uptr p2) {
  CUIWidget* child = m_pFocusedChild;
  if (child == nullptr || !child->IsEnabled() || !child->IsVisible()) return false;
  const bool handled = child->DispatchMessage(id, p1, p2);
  if (handled) Invalidate();
  return handled;
}

bool CContainerWidget::OnInput(u32 id, uptr p1, uptr p2) {
  ASSERT(id == EventId_InputUp || id == EventId_InputDown || id == EventId_InputLeft || id == EventId_InputRight ||
         id == EventId_InputAction || id == EventId_InputBack || id == EventId_InputSoftkeyAction ||
         id == EventId_InputSoftkeyBack);
  return RouteToFocusedChild(id, p1, p2);
}

bool CContainerWidget::OnKey(u32 id, uptr p1, uptr p2) {
  ASSERT(id == EventId_KeyPressed || id == EventId_KeyReleased);
  return RouteToFocusedChild(id, p1, p2);
}

// The first child that handles the press takes it and gains focus when focusable; later children
// are not asked.
CUIWidget* CContainerWidget::OfferPress(u32 id, uptr p1, uptr p2) {
  for (CUIWidget* c = GetFirstChild(); c != nullptr; c = GetNextChild(c)) {
    if (!c->DispatchMessage(id, p1, p2)) continue;
    if (c->IsFocusable()) SetFocusedChild(c);
    return c;
  }
  return nullptr;
}

// A press counts as handled only when a focusable child took it; moves, releases and double clicks
// go to every child and always count as handled.
bool CContainerWidget::OnMouse(u32 id, uptr p1, uptr p2) {
  ASSERT(id == EventId_MouseMove || id == EventId_MouseButtonDown || id == EventId_MouseButtonUp ||
         id == EventId_MouseButtonDoubleClick);
  i32 x = 0;
  i32 y = 0;
  if (!TakesPointerAt(p2, &x, &y)) return false;
  bool handled = false;
  if (id == EventId_MouseButtonDown) {
    CUIWidget* taker = OfferPress(id, p1, p2);
    handled = taker != nullptr && taker->IsFocusable();
  } else {
    BroadcastToChildren(id, p1, p2);
    handled = true;
  }
  Invalidate();
  return handled;
}

// Action, back and change are handed on and answer false; change always passes true as the last
// argument.
bool CContainerWidget::OnNotify(u32 code, uptr a, uptr b) {
  switch (code) {
    case Notify_Layout:
      return InvalidateLayout();
    case Notify_Repaint:
      return Invalidate();
    case Notify_Scroll:
      return Scroll(static_cast<i32>(a), static_cast<i32>(b));
    case Notify_Action:
    case Notify_Back:
      // A tree leaves action and back to the softkeys it offers.
      PassNotification(code, a, b, m_pParent == nullptr && HasSoftkeyFor(code == Notify_Action));
      return false;
    case Notify_Changed:
      PassNotification(code, a, b, true);
      return false;
    default:
      return false;
  }
}

// The focused child follows the new state and every other child is cleared.
bool CContainerWidget::SetFocused(bool on) {
  CUIWidget::SetFocused(on);
  for (CUIWidget* c = GetFirstChild(); c != nullptr; c = GetNextChild(c)) c->SetFocused(c == m_pFocusedChild ? on : false);
  return true;
}

bool CContainerWidget::SetSelected(bool on) {
  CUIWidget::SetSelected(on);
  for (CUIWidget* c = GetFirstChild(); c != nullptr; c = GetNextChild(c)) {
    c->SetSelected(c == m_pFocusedChild ? on : false);
  }
  return true;
}
