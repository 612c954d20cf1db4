/*
 * Gives widgets their common interactive behaviour: it turns touch events into mouse events,
 * hit-tests pointers against the widget's clipped screen rectangle, and raises an action
 * notification when a focused, selectable widget gets a button release. Notifications climb the
 * parent chain through NotifyParent. At a widget with no parent, action, back and changed
 * notifications become posted messages instead. Focus and selection can only be set while the
 * matching style bit allows it, and clearing the style clears the state. Colour, alignment and
 * style setters mark the widget for repaint or relayout, and the remaining helpers align, fill and
 * blit in widget coordinates.
 */
#include "CUIWidget.h"

#include "CContainerWidget.h"
#include "CDrawUtil.h"
#include "CMathFixed.h"
#include "CMessage.h"
#include "CPaintContext.h"
#include "CRenderSurface.h"
#include "Debug.h"
#include "EventIds.h"
#include "ICGraphics.h"
#include "ICGraphics2d.h"
#include "KeyCodes.h"

namespace {

// Lets OnMouse reject any other id at run time, beyond what the assertion checks.
bool IsMouseId(u32 id) {
  return id == EventId_MouseMove || id == EventId_MouseButtonDown || id == EventId_MouseButtonUp ||
         id == EventId_MouseButtonDoubleClick;
}

}  // namespace

CUIWidget::CUIWidget() : CUIWidget(ClassId_CUIWidget) {}

CUIWidget::CUIWidget(u32 classId)
    : CWidget(classId),
      m_bgColor(0xFF000000),
      m_fgColor(0xFFFFFFFF),
      m_focusColor(0xFFFFFFFF),
      m_alignment(Align_Left | Align_Top),
      m_orderKey(0) {}

CUIWidget::~CUIWidget() {
  // A container still listing the widget forgets it (and its focus on it).
  if (CLinkList* list = m_listNode.GetList()) {
    if (CWidgetChildList* children = dynamic_cast<CWidgetChildList*>(list)) {
      children->GetOwner()->RemoveChild(this);
    } else {
      // Any other kind of list only has the node unlinked.
      m_listNode.Detach();
    }
  }
}

// Cancelled touches are dropped with false. Touch coordinates arrive as two 14-bit fields (x in
// bits 0-13, y in bits 14-27) and are repacked into the 16-bit halves that UnpackPoint reads. For
// example, x 5 and y 7 arrive as 5 | 7<<14 and leave as 5 | 7<<16.
bool CUIWidget::OnTouch(u32 id, uptr, uptr p2) {
  ASSERT(id == EventId_TouchBegan || id == EventId_TouchMoved || id == EventId_TouchEnded ||
         id == EventId_TouchCancelled);
  u32 mouseId = 0;
  if (id == EventId_TouchBegan) {
    mouseId = EventId_MouseButtonDown;
  } else if (id == EventId_TouchMoved) {
    mouseId = EventId_MouseMove;
  } else if (id == EventId_TouchEnded) {
    mouseId = EventId_MouseButtonUp;
  } else {
    return false;
  }
  const u32 x = static_cast<u32>(p2) & 0x3FFF;
  const u32 y = (static_cast<u32>(p2) >> 14) & 0x3FFF;
  return OnMouse(mouseId, 0, x | (y << 16));
}

// Returns true only for a button-down inside the widget, so a press is consumed while moves,
// releases and double clicks fall through. Every event the widget takes still schedules a repaint.
bool CUIWidget::OnMouse(u32 id, uptr, uptr p2) {
  ASSERT(id == EventId_MouseMove || id == EventId_MouseButtonDown || id == EventId_MouseButtonUp ||
         id == EventId_MouseButtonDoubleClick);
  i32 x = 0;
  i32 y = 0;
  if (!IsMouseId(id) || !TakesPointerAt(p2, &x, &y)) return false;
  bool handled = false;
  if (id == EventId_MouseButtonUp) {
    // A release counts as activation only on a selectable widget that already holds focus, and the
    // widget passes itself as the last argument.
    if (IsSelectable() && IsFocused()) NotifyParent(Notify_Action, KEYCODE_ACTION, reinterpret_cast<uptr>(this));
  } else if (id == EventId_MouseButtonDown) {
    handled = true;
  }
  Invalidate();
  return handled;
}

// Scroll requests are forwarded up the tree. Action, back and changed notifications are relayed
// and then reported as unhandled, so the caller sees false for them either way.
bool CUIWidget::OnNotify(u32 code, uptr a, uptr b) {
  switch (code) {
    case Notify_Scroll:
      return Scroll(static_cast<i32>(a), static_cast<i32>(b));
    case Notify_Action:
    case Notify_Back:
    case Notify_Changed:
      PassNotification(code, a, b, true);
      return false;
    default:
      return false;
  }
}

// With a parent, the notification always goes up. Only at the root, and only when mayPost is set,
// does it become a posted message. Codes other than Notify_Action and Notify_Back map to
// EventId_WidgetChanged.
void CUIWidget::PassNotification(u32 code, uptr a, uptr b, bool mayPost) {
  if (m_pParent != nullptr) {
    NotifyParent(code, a, b);
  } else if (mayPost) {
    PostMessage(code == Notify_Action ? EventId_WidgetAction : (code == Notify_Back ? EventId_WidgetBack : EventId_WidgetChanged),
                a, b);
  }
}

// Each 16-bit half is read as signed, so a half of 0xFFFF becomes -1.
void CUIWidget::UnpackPoint(uptr packed, i32* x, i32* y) {
  *x = static_cast<i16>(packed & 0xFFFF);
  *y = static_cast<i16>((packed >> 16) & 0xFFFF);
}

// The point is tested as a 1 x 1 rectangle that must lie inside r, with coordinates narrowed to
// i16 first.
bool CUIWidget::RectHasPoint(const CRect& r, i32 x, i32 y) {
  const CRect point = {static_cast<i16>(x), static_cast<i16>(y), 1, 1};
  return RectContains(&r, &point);
}

// Uses the screen rectangle after clipping to every ancestor, so a point on a part of the widget
// hidden by a parent misses.
bool CUIWidget::HitTest(i32 x, i32 y) {
  CRect screen;
  GetScreenRect(&screen);
  return RectHasPoint(screen, x, y);
}

// x and y are written only once the widget is enabled, visible and focusable; otherwise they keep
// the caller's values.
bool CUIWidget::TakesPointerAt(uptr packed, i32* x, i32* y) {
  if (!IsEnabled() || !IsVisible() || !IsFocusable()) return false;
  UnpackPoint(packed, x, y);
  return HitTest(*x, *y);
}

// A focused widget paints the focus colour only when focusFill is set, and otherwise leaves its
// area untouched even if it is opaque. An unfocused widget paints the background unless it is
// transparent. The paint surface is marked pending before each fill.
void CUIWidget::FillBackground(bool focusFill) {
  if (IsFocused()) {
    if (!focusFill) return;
    TouchPaintSurface(CPaintContext::GetInstance());
    FillRectColor(0, 0, m_rect.w, m_rect.h, m_focusColor);
  } else if (!IsTransparent()) {
    TouchPaintSurface(CPaintContext::GetInstance());
    FillRectColor(0, 0, m_rect.w, m_rect.h, m_bgColor);
  }
}

// Returns true even when the bit could not be set, and SetStateBits invalidates in every case.
bool CUIWidget::SetFocused(bool on) {
  SetStateBits(WidgetState_Focused, on && IsFocusable());
  return true;
}

bool CUIWidget::SetSelected(bool on) {
  SetStateBits(WidgetState_Selected, on && IsSelectable());
  return true;
}

// Direction and pixel count travel as the notification's two arguments, matching what OnNotify
// unpacks for Notify_Scroll.
bool CUIWidget::Scroll(i32 direction, i32 pixels) {
  NotifyParent(Notify_Scroll, static_cast<uptr>(static_cast<u32>(direction)), static_cast<uptr>(static_cast<u32>(pixels)));
  return true;
}

void CUIWidget::SetColors(u32 background, u32 foreground, u32 focus) {
  m_bgColor = background;
  m_fgColor = foreground;
  m_focusColor = focus;
  Invalidate();
}

void CUIWidget::SetAlignment(u32 alignment) {
  m_alignment = alignment;
  InvalidateLayout();
}

void CUIWidget::SetStyleBits(u32 bits, bool on) {
  if (on) {
    m_style |= bits;
  } else {
    m_style &= ~bits;
  }
}

void CUIWidget::SetTransparent(bool on) {
  SetStyleBits(WidgetStyle_Transparent, on);
  Invalidate();
}

void CUIWidget::SetFocusable(bool on) {
  SetStyleBits(WidgetStyle_Focusable, on);
  if (!on) SetFocused(false);
  Invalidate();
}

void CUIWidget::SetSelectable(bool on) {
  SetStyleBits(WidgetStyle_Selectable, on);
  if (!on) SetSelected(false);
  Invalidate();
}

void CUIWidget::PostMessage(u32 eventId, uptr a, uptr b) {
  // The two values go in as uint32 parameters 0 and 1, which MessageCallback reads back as p1 and
  // p2.
  CMessage* message = new CMessage(this, eventId, 0, 2, ParamType_uint32, 0, a, ParamType_uint32, 0, b);
  // Post checks that the executor and its registry exist.
  if (message != nullptr) CEvent::Post(message);
}

// Places a span of length size inside [start, end] by the factor t. Left gives start, and right
// gives end - size (start 0, end 100, size 30 gives 70). Centre uses t = 0x8000, and HCenter wins
// if both horizontal bits are set.
i32 CUIWidget::AlignX(i32 start, i32 end, i32 size) const {
  Fixed t = 0;
  if ((m_alignment & Align_HCenter) != 0) {
    t = 0x8000;
  } else if ((m_alignment & Align_Right) != 0) {
    t = CMathFixed_One;
  }
  return start + CMathFixed::Mul(end - start, t) - CMathFixed::Mul(size, t);
}

// Same as AlignX on the vertical bits, with VCenter taking priority over Bottom.
i32 CUIWidget::AlignY(i32 start, i32 end, i32 size) const {
  Fixed t = 0;
  if ((m_alignment & Align_VCenter) != 0) {
    t = 0x8000;
  } else if ((m_alignment & Align_Bottom) != 0) {
    t = CMathFixed_One;
  }
  return start + CMathFixed::Mul(end - start, t) - CMathFixed::Mul(size, t);
}

// Marks contents pending only when the context exists, its flag is set and it has a surface.
void CUIWidget::TouchPaintSurface(CPaintContext* context) {
  if (context == nullptr || !context->GetFlag() || context->GetSurface() == nullptr) return;
  context->GetSurface()->SetContentsPending();
}

// A null image reports 0 x 0.
void CUIWidget::GetImageSize(ICRenderSurface* image, i32* w, i32* h) {
  u32 iw = 0;
  u32 ih = 0;
  if (image != nullptr) image->GetSize(&iw, &ih);
  *w = static_cast<i32>(iw);
  *h = static_cast<i32>(ih);
}

// The translation is pushed and popped, so the caller's transform is unchanged after the blit.
void CUIWidget::BlitImageAt(ICRenderSurface* image, i32 x, i32 y) {
  ICGraphics2d* g2d = ICGraphics2d::GetInstance();
  if (image == nullptr || g2d == nullptr) return;
  g2d->PushTransform();
  g2d->Translate(WidgetToFixed(x), WidgetToFixed(y));
  g2d->Blit(image, G2dFlip_None, nullptr);
  g2d->PopTransform();
}

// Either output pointer may be null. If no graphics singleton answers, both sizes come out 0 after
// the assertion.
void CUIWidget::GetTargetSize(i32* width, i32* height) {
  u32 w = 0;
  u32 h = 0;
  CSingleton* found = CSingleton::Find(ClassId_ICGraphics);
  const bool ok = found != nullptr && static_cast<ICGraphics*>(found)->GetTargetSize(&w, &h);
  ASSERT_TEXT(ok, "s");
  if (width != nullptr) *width = static_cast<i32>(w);
  if (height != nullptr) *height = static_cast<i32>(h);
}
