#pragma once
// The concrete base of every visible widget: colours, alignment of content,
// the transparent / focusable / selectable style, focus and selection, the
// link by which a container lists it, pointer handling (a release on a
// focused, selectable widget is an action), touch events turned into
// pointer events, and the way notifications leave the tree: a widget
// without a parent posts them as application events (EventId_WidgetAction,
// EventId_WidgetBack, EventId_WidgetChanged) through the executor's
// registry.
//
// Focus and selection can only be on while the matching style bit is on.
// Pointer positions pack x in the low 16 bits and y in the high 16 bits,
// both signed.
//
// UI thread only.
#include "CLinkList.h"
#include "CWidget.h"

class CPaintContext;
class ICRenderSurface;

constexpr u32 ClassId_CUIWidget = StringToKey("CUIWidget");
static_assert(ClassId_CUIWidget == 0x1C1F21F2);

// Style bits.
enum : u32 {
  WidgetStyle_Transparent = 0x1,  // the background is not filled
  WidgetStyle_Focusable = 0x2,    // may take the focus and pointer input
  WidgetStyle_Selectable = 0x4,   // may be selected; a pointer release on it is an action
};

// Alignment bits.
enum : u32 {
  Align_Left = 0x1,
  Align_HCenter = 0x2,
  Align_Right = 0x4,
  Align_Top = 0x10,
  Align_VCenter = 0x20,
  Align_Bottom = 0x40,
};

class CUIWidget : public CWidget {
 public:
  // Opaque, not focusable, not selectable; background 0xFF000000,
  // foreground and focus 0xFFFFFFFF; aligned left and top.
  CUIWidget();
  // Leaves the container that lists it, if any.
  ~CUIWidget() override;

  // Touch began / moved / ended become pointer down / move / up with the
  // position repacked; a cancelled touch is false.
  bool OnTouch(u32 id, uptr p1, uptr p2) override;
  // Only while enabled, visible and focusable, and for a point inside the
  // screen rectangle: a release on a focused, selectable widget notifies an
  // action (a = KEYCODE_ACTION, b = the widget); the widget repaints. True
  // for a press only.
  bool OnMouse(u32 id, uptr p1, uptr p2) override;
  // 3 -> Scroll; 4, 5, 6 go to the parent, or without one are posted as
  // EventId_WidgetAction, EventId_WidgetBack, EventId_WidgetChanged. False.
  bool OnNotify(u32 code, uptr a, uptr b) override;

  // The bit follows `on` only while the matching style bit is set; always
  // Invalidate; true.
  virtual bool SetFocused(bool on);
  virtual bool SetSelected(bool on);
  // Asks the parent to scroll (notification 3); true.
  virtual bool Scroll(i32 direction, i32 pixels);

  void SetColors(u32 background, u32 foreground, u32 focus);
  u32 GetBackgroundColor() const { return m_bgColor; }
  u32 GetForegroundColor() const { return m_fgColor; }
  u32 GetFocusColor() const { return m_focusColor; }
  // Stores it, then InvalidateLayout.
  void SetAlignment(u32 alignment);
  u32 GetAlignment() const { return m_alignment; }
  void SetTransparent(bool on);
  // Clearing focusable unfocuses, clearing selectable unselects.
  void SetFocusable(bool on);
  void SetSelectable(bool on);
  bool IsTransparent() const { return (m_style & WidgetStyle_Transparent) != 0; }
  bool IsFocusable() const { return (m_style & WidgetStyle_Focusable) != 0; }
  bool IsSelectable() const { return (m_style & WidgetStyle_Selectable) != 0; }
  bool IsFocused() const { return IsFocusable() && (m_state & WidgetState_Focused) != 0; }
  bool IsSelected() const { return IsSelectable() && (m_state & WidgetState_Selected) != 0; }
  void Focus(bool on) { SetFocused(on); }
  void Select(bool on) { SetSelected(on); }

  CLinkListNode* GetListNode() { return &m_listNode; }
  void SetOrderKey(i32 key) { m_orderKey = key; }
  i32 GetOrderKey() const { return m_orderKey; }

  // Posts the event with the two arguments as an application event from
  // this widget; the next frame step delivers it to its listeners.
  void PostMessage(u32 eventId, uptr a, uptr b);

  // Where content of the given size starts inside [start, end] by the
  // horizontal (AlignX) or vertical (AlignY) alignment bits: left / top at
  // start, centred at start + (end - start) / 2 - size / 2 (each half
  // rounded down), right / bottom at end - size.
  i32 AlignX(i32 start, i32 end, i32 size) const;
  i32 AlignY(i32 start, i32 end, i32 size) const;

  // The signed x and y of a packed pointer position.
  static void UnpackPoint(uptr packed, i32* x, i32* y);
  // Whether the pixel (x, y) lies in the rectangle.
  static bool RectHasPoint(const CRect& r, i32 x, i32 y);
  // Whether the point lies inside the widget's screen rectangle.
  bool HitTest(i32 x, i32 y);
  // Whether the widget takes pointer input at the packed point (enabled,
  // visible, focusable, the point inside); the point is unpacked into x, y.
  bool TakesPointerAt(uptr packed, i32* x, i32* y);

  // The image's size in pixels; 0 x 0 for NULL.
  static void GetImageSize(ICRenderSurface* image, i32* w, i32* h);
  // Blits the whole image with its top-left at (x, y) of the current
  // transform; nothing for NULL or without a 2-D renderer.
  static void BlitImageAt(ICRenderSurface* image, i32 x, i32 y);

  // The size of the graphics target surface; 0 x 0 (and the assertion "s")
  // when there is none. The graphics object is looked up, never made here.
  static void GetTargetSize(i32* width, i32* height);

  // Called before each fill or blit: tells the paint context's surface,
  // when the context has one in mode 3, that it is being drawn into.
  static void TouchPaintSurface(CPaintContext* context);

 protected:
  explicit CUIWidget(u32 classId);
  // An action, back or changed notification goes to the parent; without
  // one it is posted as the matching widget event when mayPost is true.
  void PassNotification(u32 code, uptr a, uptr b, bool mayPost);
  // Sets or clears style bits (nothing else).
  void SetStyleBits(u32 bits, bool on);
  // Fills the widget's rectangle behind its content: while focused with the
  // focus colour when focusFill is set (else nothing), otherwise with the
  // background colour unless transparent.
  void FillBackground(bool focusFill);

  u32 m_bgColor;
  u32 m_fgColor;
  u32 m_focusColor;
  u32 m_alignment;
  CLinkListNode m_listNode;
  i32 m_orderKey;
};
