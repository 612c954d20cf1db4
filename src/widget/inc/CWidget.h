#pragma once
// The base of the widget tree that menu screens draw.
//
// A widget is a rectangle inside its parent (x and y relative to the origin
// the parent gives its children), a set of state bits, a lazily run layout
// that computes the size the widget wants, a paint pass that clips to the
// widget's screen rectangle and translates to its top-left, a router that
// turns message ids into calls of typed handlers, and a notification channel
// from child to parent. Requests for layout and repaint climb to the root;
// drawing and messages travel down. The layout runs only when a widget is
// painted or asked for its size.
//
// Every widget listens to EventId_LayoutChanged in the event registry
// itself. Message and notification arguments are pointer-sized: a widget
// passes itself as the second argument of an action.
//
// UI thread only.
#include "CClass.h"
#include "CEventListener.h"
#include "CRect.h"
#include "CStringToKey.h"
#include "SvTypes.h"

class CEvent;

constexpr u32 ClassId_CWidget = StringToKey("CWidget");
static_assert(ClassId_CWidget == 0x361F2124);

// State bits.
enum : u32 {
  WidgetState_Enabled = 0x1,        // updates; takes the fallback messages and
                                    // child notifications above 2
  WidgetState_Visible = 0x2,        // paints
  WidgetState_Focused = 0x4,
  WidgetState_Selected = 0x8,
  WidgetState_Repaint = 0x10,       // repaint needed
  WidgetState_LayoutPending = 0x100,
  WidgetState_InLayout = 0x200,     // while Layout runs
  WidgetState_Painting = 0x1000,    // while Paint runs
  WidgetState_Initial = 0x113,
};

// Notification codes (NotifyParent, OnChildNotify, OnNotify).
enum : u32 {
  Notify_Layout = 1,   // the child's layout must be redone
  Notify_Repaint = 2,  // the child must be repainted
  Notify_Scroll = 3,   // a = direction, b = pixels
  Notify_Action = 4,   // the user activated something; a, b from the sender
  Notify_Back = 5,     // the user asked to go back
  Notify_Changed = 6,  // a value changed
};

// A content size that asks for all the room the parent offers.
constexpr i32 WidgetSize_Fill = -100;

// Phases of the paint hook: before and after the widget draws.
enum : u32 {
  PaintHook_Before = 1,
  PaintHook_After = 2,
};

class CWidget;
typedef void (*WidgetPaintHook)(CWidget* widget, u32 phase, uptr data);

// 16.16 of a whole number, wrapping like the device's shift.
inline i32 WidgetToFixed(i32 v) { return static_cast<i32>(static_cast<u32>(v) << 16); }

class CWidget : public CClass {
 public:
  // Enabled and visible with a layout and a repaint pending; listening to
  // layout changes.
  CWidget();
  // Stops listening.
  ~CWidget() override;

  CWidget(const CWidget&) = delete;
  CWidget& operator=(const CWidget&) = delete;

  // The widget's rectangle on the screen, clipped to its parent's.
  virtual void GetScreenRect(CRect* out);
  // The visible part of the widget in its own coordinates.
  virtual void GetLocalRect(CRect* out);
  // Screen positions: after the call *outParentX, *outParentY are where the
  // parent's children origin lies, *outX, *outY where this widget's
  // children origin lies; *outRootRect is the root's rectangle.
  virtual void MapToParent(CWidget* child, CRect* outRootRect, i32* outParentX, i32* outParentY, i32* outX, i32* outY);
  // Hands the notification to the parent's OnChildNotify; nothing without a
  // parent.
  virtual void NotifyParent(u32 code, uptr a, uptr b);
  // Computes the content size (0 x 0 here).
  virtual void Layout();
  // Draws the widget with the origin at its top-left. Nothing here.
  virtual void Draw();
  // Marks the layout pending and tells the parent; false (nothing done)
  // while the widget's own layout runs.
  virtual bool InvalidateLayout();
  // Marks a repaint needed and tells the parent; false (nothing done) while
  // the widget paints.
  virtual bool Invalidate();
  virtual bool OnLayoutChanged();
  virtual bool OnUpdate(u32 elapsedMs);
  virtual bool OnInput(u32 id, uptr p1, uptr p2);
  virtual bool OnKey(u32 id, uptr p1, uptr p2);
  virtual bool OnMouse(u32 id, uptr p1, uptr p2);
  virtual bool OnTouch(u32 id, uptr p1, uptr p2);
  virtual bool OnMessage(u32 id, uptr p1, uptr p2);
  virtual bool OnNotify(u32 code, uptr a, uptr b);

  // OnUpdate while enabled, else false.
  bool Update(u32 elapsedMs);
  // Runs a pending layout; then, when enabled, visible and in need of a
  // repaint: the paint hook's first phase, Draw clipped to the screen
  // rectangle and translated to the widget's position, the hook's second
  // phase; the repaint bit is cleared and the result is true.
  bool Paint();
  // Menu input -> OnInput, keys -> OnKey, pointer -> OnMouse, touch ->
  // OnTouch (whatever the enabled bit); repaint, resume and clamshell ->
  // Invalidate (true); layout change -> OnLayoutChanged (true); any other id
  // -> OnMessage while enabled (false when disabled).
  bool DispatchMessage(u32 id, uptr p1, uptr p2);
  // What a child sends up: 1 -> InvalidateLayout, 2 -> Invalidate, others ->
  // OnNotify while enabled (false when disabled).
  bool OnChildNotify(u32 code, uptr a, uptr b);
  // Runs the layout when one is pending (content size reset to 0 x 0 first),
  // then asks for a repaint. False when none was pending.
  bool UpdateLayout();

  // Run a pending layout first.
  const CRect* GetRect();
  i32 GetContentWidth();
  i32 GetContentHeight();
  // Copies the rectangle, then InvalidateLayout.
  void SetRect(const CRect& rect);

  void SetEnabled(bool on);
  void SetVisible(bool on);
  bool IsEnabled() const { return (m_state & WidgetState_Enabled) != 0; }
  bool IsVisible() const { return (m_state & WidgetState_Visible) != 0; }
  bool NeedsRepaint() const { return (m_state & WidgetState_Repaint) != 0; }
  bool IsLayoutPending() const { return (m_state & WidgetState_LayoutPending) != 0; }
  u32 GetState() const { return m_state; }
  void RequestRepaint() { Invalidate(); }

  // Where the widget's own top-left lies on the screen (before clipping).
  void GetScreenOrigin(i32* x, i32* y);

  void SetTag(u32 tag) { m_tag = tag; }
  u32 GetTag() const { return m_tag; }
  // Stores both, then Invalidate.
  void SetPaintHook(WidgetPaintHook hook, uptr data);
  void GetPaintHook(WidgetPaintHook* hook, uptr* data) const;
  // Stores the pointer only (containers call it).
  void SetParent(CWidget* parent) { m_pParent = parent; }
  CWidget* GetParent() const { return m_pParent; }

 protected:
  explicit CWidget(u32 classId);

  // Sets or clears state bits, then Invalidate.
  void SetStateBits(u32 bits, bool on);
  // The listener's callback: dispatches the message's first two arguments.
  static bool MessageCallback(CEvent* event, CEventListener* listener);

  CEventListener m_listener;
  u32 m_tag;
  u32 m_style;  // the bits belong to CUIWidget
  u32 m_state;
  WidgetPaintHook m_paintHook;
  uptr m_paintHookData;
  CWidget* m_pParent;  // not owned
  CRect m_rect;
  i32 m_contentWidth;
  i32 m_contentHeight;
};
