/*
 * Base of the widget tree. Each widget keeps a rectangle relative to its parent, a word of state
 * flags, and a listener that feeds incoming messages to DispatchMessage. Invalidate and
 * InvalidateLayout set a pending flag and climb to the root through NotifyParent and
 * OnChildNotify; UpdateLayout and Paint later consume those flags by running the overridable
 * Layout and Draw. Getters of the rectangle and content size run any pending layout first, so
 * reading them can trigger Layout. Screen positions come from MapToParent walking the parent
 * chain, and screen rectangles are clipped against every ancestor.
 */
#include "CWidget.h"

#include "CEvent.h"
#include "CHandleGenerator.h"
#include "CMessage.h"
#include "Debug.h"
#include "EventIds.h"
#include "ICGraphics2d.h"

CWidget::CWidget() : CWidget(ClassId_CWidget) {}

CWidget::CWidget(u32 classId)
    : CClass(classId),
      m_tag(0),
      m_style(0),
      m_state(WidgetState_Initial),
      m_paintHook(nullptr),
      m_paintHookData(0),
      m_pParent(nullptr),
      m_rect(),
      m_contentWidth(0),
      m_contentHeight(0) {
  // Without a handle generator, the widget gets no listener and receives no messages. The listener
  // subscribes only to EventId_LayoutChanged here.
  if (CHandleGenerator* handles = CHandleGenerator::GetInstance()) {
    m_listener.Init(handles->NextHandle(), this, &CWidget::MessageCallback);
    m_listener.Listen(EventId_LayoutChanged, kPriorityDefault);
  }
}

CWidget::~CWidget() {}

// The listener's user data is the widget set in the constructor. Parameters missing from the
// message stay 0, and the check after the assertion keeps a non-CMessage event from being cast.
bool CWidget::MessageCallback(CEvent* event, CEventListener* listener) {
  CWidget* widget = listener != nullptr ? static_cast<CWidget*>(listener->GetUserData()) : nullptr;
  if (event == nullptr || widget == nullptr) return false;
  ASSERT_TEXT(event->GetClassId() == ClassId_CMessage, "event.GetClassId() == ClassId_CMessage");
  uptr p1 = 0;
  uptr p2 = 0;
  // A plain event has no arguments to read.
  if (event->GetClassId() == ClassId_CMessage) {
    const CMessage* message = static_cast<const CMessage*>(event);
    if (message->GetParameterCount() > 0) p1 = message->GetParam(0)->value;
    if (message->GetParameterCount() > 1) p2 = message->GetParam(1)->value;
  }
  return widget->DispatchMessage(event->GetId(), p1, p2);
}

// MapToParent leaves parentX and parentY at the parent's screen origin, to which the widget's own
// offset is added: a root at x 10 with this child at x 5 gives 15. Starting the call on this
// widget lets a container's override recognise its own child.
void CWidget::GetScreenOrigin(i32* x, i32* y) {
  CRect root;
  i32 parentX = 0;
  i32 parentY = 0;
  i32 childrenX = 0;
  i32 childrenY = 0;
  MapToParent(this, &root, &parentX, &parentY, &childrenX, &childrenY);
  *x = parentX + m_rect.x;
  *y = parentY + m_rect.y;
}

// The result is cut by RectClip against the parent's screen rectangle, which was itself clipped,
// so it covers only the part inside every ancestor.
void CWidget::GetScreenRect(CRect* out) {
  i32 x = 0;
  i32 y = 0;
  GetScreenOrigin(&x, &y);
  out->Set(static_cast<i16>(x), static_cast<i16>(y), m_rect.w, m_rect.h);
  if (m_pParent != nullptr) {
    CRect parentRect;
    m_pParent->GetScreenRect(&parentRect);
    RectClip(out, &parentRect);
  }
}

// The origin is subtracted after clipping, so a widget at (15, 20) whose top five rows are clipped
// away gives a local rectangle starting at (0, 5).
void CWidget::GetLocalRect(CRect* out) {
  GetScreenRect(out);
  i32 x = 0;
  i32 y = 0;
  GetScreenOrigin(&x, &y);
  out->x = static_cast<i16>(out->x - x);
  out->y = static_cast<i16>(out->y - y);
}

// Recurses to the root first. On the way back, each level records its parent's accumulated origin
// and then adds its own offset. The child argument is passed unchanged to every ancestor.
void CWidget::MapToParent(CWidget* child, CRect* outRootRect, i32* outParentX, i32* outParentY, i32* outX, i32* outY) {
  if (m_pParent != nullptr) {
    m_pParent->MapToParent(child, outRootRect, outParentX, outParentY, outX, outY);
    *outParentX = *outX;
    *outParentY = *outY;
    *outX += m_rect.x;
    *outY += m_rect.y;
  } else {
    *outRootRect = m_rect;
    *outParentX = 0;
    *outParentY = 0;
    *outX = m_rect.x;
    *outY = m_rect.y;
  }
}

void CWidget::NotifyParent(u32 code, uptr a, uptr b) {
  if (m_pParent != nullptr) m_pParent->OnChildNotify(code, a, b);
}

void CWidget::Layout() {}

void CWidget::Draw() {}

// Refused while this widget is inside its own Layout, so children resized by that Layout cannot
// mark it pending again through the notification they send up.
bool CWidget::InvalidateLayout() {
  if ((m_state & WidgetState_InLayout) != 0) return false;
  m_state |= WidgetState_LayoutPending;
  NotifyParent(Notify_Layout, 0, 0);
  return true;
}

// Refused while painting, so changes made by Draw or paint hooks do not re-request a repaint.
// Otherwise the flag is set and every ancestor is invalidated too.
bool CWidget::Invalidate() {
  if ((m_state & WidgetState_Painting) != 0) return false;
  m_state |= WidgetState_Repaint;
  NotifyParent(Notify_Repaint, 0, 0);
  return true;
}

bool CWidget::OnLayoutChanged() { return false; }

bool CWidget::OnUpdate(u32) { return false; }

bool CWidget::OnInput(u32, uptr, uptr) { return false; }

bool CWidget::OnKey(u32, uptr, uptr) { return false; }

bool CWidget::OnMouse(u32, uptr, uptr) { return false; }

bool CWidget::OnTouch(u32, uptr, uptr) { return false; }

bool CWidget::OnMessage(u32, uptr, uptr) { return false; }

bool CWidget::OnNotify(u32, uptr, uptr) { return false; }

// Disabled widgets are not updated.
bool CWidget::Update(u32 elapsedMs) { return IsEnabled() && OnUpdate(elapsedMs); }

// Pending layout runs first, and because UpdateLayout invalidates, a relayout is followed by
// painting when the widget is enabled and visible. Hooks run before and after even without a 2D
// graphics instance. Draw runs with the clip set to the screen rectangle and the origin moved by
// this widget's offset, and the repaint and painting flags are cleared at the end.
bool CWidget::Paint() {
  UpdateLayout();
  const u32 needed = WidgetState_Enabled | WidgetState_Visible | WidgetState_Repaint;
  if ((m_state & needed) != needed) return false;
  m_state |= WidgetState_Painting;
  if (m_paintHook != nullptr) m_paintHook(this, PaintHook_Before, m_paintHookData);
  CRect screen;
  GetScreenRect(&screen);
  if (ICGraphics2d* g2d = ICGraphics2d::GetInstance()) {
    const CRect* current = g2d->GetClipRect();
    const CRect saved = current != nullptr ? *current : CRect();
    g2d->SetClipRect(&screen);
    g2d->PushTransform();
    g2d->Translate(WidgetToFixed(m_rect.x), WidgetToFixed(m_rect.y));
    Draw();
    g2d->PopTransform();
    g2d->SetClipRect(&saved);
  }
  if (m_paintHook != nullptr) m_paintHook(this, PaintHook_After, m_paintHookData);
  m_state &= ~(WidgetState_Repaint | WidgetState_Painting);
  return true;
}

// Input, key, mouse and touch events reach their handlers even when the widget is disabled.
// Repaint-like system events only invalidate, and layout changes are always reported handled.
// Anything else goes to OnMessage only while enabled.
bool CWidget::DispatchMessage(u32 id, uptr p1, uptr p2) {
  switch (id) {
    case EventId_InputUp:
    case EventId_InputDown:
    case EventId_InputLeft:
    case EventId_InputRight:
    case EventId_InputAction:
    case EventId_InputBack:
    case EventId_InputSoftkeyAction:
    case EventId_InputSoftkeyBack:
      return OnInput(id, p1, p2);
    case EventId_KeyPressed:
    case EventId_KeyReleased:
      return OnKey(id, p1, p2);
    case EventId_MouseMove:
    case EventId_MouseButtonDown:
    case EventId_MouseButtonUp:
    case EventId_MouseButtonDoubleClick:
      return OnMouse(id, p1, p2);
    case EventId_TouchBegan:
    case EventId_TouchMoved:
    case EventId_TouchEnded:
    case EventId_TouchCancelled:
      return OnTouch(id, p1, p2);
    case EventId_Repaint:
    case EventId_AppResume:
    case EventId_ClamshellClose:
    case EventId_ClamshellOpen:
      Invalidate();
      return true;
    case EventId_LayoutChanged:
      OnLayoutChanged();
      return true;
    default:
      return IsEnabled() && OnMessage(id, p1, p2);
  }
}

// Layout and repaint requests from a child become this widget's own, so they keep climbing to the
// root. Other codes reach OnNotify only while enabled.
bool CWidget::OnChildNotify(u32 code, uptr a, uptr b) {
  switch (code) {
    case Notify_Layout:
      return InvalidateLayout();
    case Notify_Repaint:
      return Invalidate();
    default:
      return IsEnabled() && OnNotify(code, a, b);
  }
}

// Returns false when nothing is pending. Content sizes are zeroed first, so a Layout that sets
// neither reports 0 x 0.
bool CWidget::UpdateLayout() {
  if ((m_state & WidgetState_LayoutPending) == 0) return false;
  m_state |= WidgetState_InLayout;
  m_contentWidth = 0;
  m_contentHeight = 0;
  Layout();
  m_state &= ~(WidgetState_LayoutPending | WidgetState_InLayout);
  Invalidate();
  return true;
}

// Each of these three getters may run Layout before answering.
const CRect* CWidget::GetRect() {
  UpdateLayout();
  return &m_rect;
}

i32 CWidget::GetContentWidth() {
  UpdateLayout();
  return m_contentWidth;
}

i32 CWidget::GetContentHeight() {
  UpdateLayout();
  return m_contentHeight;
}

// Marks this widget for layout and tells the parent, whose layout then also becomes pending unless
// the parent is mid-Layout.
void CWidget::SetRect(const CRect& rect) {
  m_rect = rect;
  InvalidateLayout();
}

// Every call invalidates, even one that leaves the bits as they were.
void CWidget::SetStateBits(u32 bits, bool on) {
  if (on) {
    m_state |= bits;
  } else {
    m_state &= ~bits;
  }
  Invalidate();
}

void CWidget::SetEnabled(bool on) { SetStateBits(WidgetState_Enabled, on); }

void CWidget::SetVisible(bool on) { SetStateBits(WidgetState_Visible, on); }

void CWidget::SetPaintHook(WidgetPaintHook hook, uptr data) {
  m_paintHook = hook;
  m_paintHookData = data;
  Invalidate();
}

void CWidget::GetPaintHook(WidgetPaintHook* hook, uptr* data) const {
  if (hook != nullptr) *hook = m_paintHook;
  if (data != nullptr) *data = m_paintHookData;
}
