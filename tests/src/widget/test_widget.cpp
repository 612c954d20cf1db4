// The widget base and the UI widget: lazy layout and repaint requests that
// climb to the root, the message router, screen rectangles, pointer and
// touch handling, focus styles, alignment, and the events a tree without a
// parent posts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CContainerWidget.h"
#include "CImageWidget.h"
#include "CMessage.h"
#include "CPaintContext.h"
#include "CRenderSurface.h"
#include "CUIWidget.h"
#include "EventIds.h"
#include "KeyCodes.h"
#include "RSBFormat.h"
#include "WidgetTestSupport.h"

using namespace widgettest;

namespace {

// A UI widget that records which handlers ran; its handlers consume.
class ProbeWidget : public CUIWidget {
 public:
  // Counts each run and, when asked, grows its own rect by one pixel in width from inside Layout.
  // The fixed 7 by 9 content size lets the tests see that reading a size ran the pending layout.
  void Layout() override {
    ++m_layouts;
    // Only the width changes, so a 10-wide rect becomes 11 after the single layout run checked
    // further down.
    if (m_resizeInLayout) SetRect(Rect(m_rect.x, m_rect.y, m_rect.w + 1, m_rect.h));
    m_contentWidth = 7;
    m_contentHeight = 9;
  }
  // Only counts, so m_draws shows whether a paint traversal reached this widget.
  void Draw() override { ++m_draws; }
  // Every handler goes through Note, so m_calls lists the handlers in the order they ran and each
  // one reports the message as consumed.
  bool OnLayoutChanged() override { return Note("LayoutChanged", 0, 0); }
  bool OnUpdate(u32) override { return Note("Update", 0, 0); }
  bool OnInput(u32, uptr p1, uptr p2) override { return Note("Input", p1, p2); }
  bool OnKey(u32, uptr p1, uptr p2) override { return Note("Key", p1, p2); }
  bool OnMessage(u32, uptr p1, uptr p2) override { return Note("Message", p1, p2); }
  // Keeps the code and both arguments. An enabled widget's OnChildNotify and a child's
  // notification that climbs to this parent both end up here.
  bool OnNotify(u32 code, uptr a, uptr b) override {
    m_notified.push_back({code, a, b});
    return true;
  }
  // The mouse and touch handlers are recorded when asked to.
  bool OnMouse(u32 id, uptr p1, uptr p2) override {
    // Without m_recordPointer the base pointer behaviour applies, which the pointer tests rely on
    // for a ProbeWidget parent.
    if (!m_recordPointer) return CUIWidget::OnMouse(id, p1, p2);
    m_pointer.push_back({id, p1, p2});
    return Note("Mouse", p1, p2);
  }
  bool OnTouch(u32 id, uptr p1, uptr p2) override {
    // The touch is only noted, and the base result is returned. The base turns the touch into a
    // pointer event that lands in OnMouse, so the routing test expects "Touch" followed by
    // "Mouse".
    if (m_recordPointer) Note("Touch", p1, p2);
    return CUIWidget::OnTouch(id, p1, p2);
  }
  // Registers the id with the widget's listener, so CExecutable::Update delivers matching messages
  // to the handlers.
  void Listen(u32 id) { m_listener.Listen(id); }

  // Keeps only the latest argument pair and always returns true.
  bool Note(const char* what, uptr p1, uptr p2) {
    m_calls.push_back(what);
    m_p1 = p1;
    m_p2 = p2;
    return true;
  }

  int m_layouts = 0;
  int m_draws = 0;
  bool m_resizeInLayout = false;
  bool m_recordPointer = false;
  std::vector<std::string> m_calls;
  std::vector<Posted> m_notified;
  std::vector<Posted> m_pointer;
  uptr m_p1 = 0;
  uptr m_p2 = 0;
};

// Both pending bits together; a finished paint must clear both of them.
constexpr u32 kRepaintLayout = WidgetState_Repaint | WidgetState_LayoutPending;

// The tests use helpers such as PaintFrame, Deliver, m_catcher and the assert counters from
// WidgetFixture and widgettest.
class WidgetTest : public WidgetFixture {};

}  // namespace

TEST_F(WidgetTest, StartsEnabledVisibleWithLayoutAndRepaintPending) {
  ProbeWidget w;
  // The whole initial state word is pinned, so any change to the default flags shows up here.
  EXPECT_EQ(w.GetState(), 0x113u);
  EXPECT_EQ(w.GetClassId(), ClassId_CUIWidget);
  EXPECT_EQ(w.GetBackgroundColor(), 0xFF000000u);
  EXPECT_EQ(w.GetForegroundColor(), 0xFFFFFFFFu);
  EXPECT_EQ(w.GetAlignment(), u32{Align_Left | Align_Top});
  // Asking for the size runs the pending layout, once.
  EXPECT_EQ(w.GetContentWidth(), 7);
  EXPECT_EQ(w.GetContentHeight(), 9);
  // Two size getters ran, but only the first found the layout pending.
  EXPECT_EQ(w.m_layouts, 1);
  EXPECT_FALSE(w.IsLayoutPending());
  // PaintFrame reports true only when something was drawn.
  EXPECT_TRUE(PaintFrame(&w));
  EXPECT_EQ(w.m_draws, 1);
  EXPECT_EQ(w.GetState() & kRepaintLayout, 0u);
  // Nothing pending: the next paint draws nothing.
  EXPECT_FALSE(PaintFrame(&w));
  EXPECT_EQ(w.m_draws, 1);
}

TEST_F(WidgetTest, RequestsClimbToTheRootAndLayoutWaitsForPaint) {
  CContainerWidget root;
  CContainerWidget middle;
  ProbeWidget leaf;
  root.AddChild(&middle, 0);
  middle.AddChild(&leaf, 0);
  root.SetRect(Rect(0, 0, 40, 30));
  middle.SetRect(Rect(0, 0, 40, 30));
  leaf.SetRect(Rect(0, 0, 10, 10));
  ASSERT_TRUE(PaintFrame(&root));
  // The first paint clears every pending bit, so the marks set below can only come from the
  // invalidation.
  for (CWidget* w : std::vector<CWidget*>{&root, &middle, &leaf}) ASSERT_EQ(w->GetState() & kRepaintLayout, 0u);
  // The first paint already ran the leaf's layout, so later counts are compared against this
  // baseline.
  const int layouts = leaf.m_layouts;

  EXPECT_TRUE(leaf.InvalidateLayout());
  for (CWidget* w : std::vector<CWidget*>{&root, &middle, &leaf}) EXPECT_TRUE(w->IsLayoutPending());
  EXPECT_EQ(leaf.m_layouts, layouts);  // nothing ran yet
  // UpdateLayout runs only the root's own layout and does not descend into the leaf.
  root.UpdateLayout();
  EXPECT_EQ(leaf.m_layouts, layouts);  // the root's layout is not the leaf's
  EXPECT_TRUE(PaintFrame(&root));      // painting lays the leaf out
  EXPECT_EQ(leaf.m_layouts, layouts + 1);
  EXPECT_FALSE(leaf.IsLayoutPending());

  // A repaint request climbs the same way a layout request does.
  EXPECT_TRUE(leaf.Invalidate());
  EXPECT_TRUE(middle.NeedsRepaint());
  EXPECT_TRUE(root.NeedsRepaint());
}

TEST_F(WidgetTest, LayoutThatResizesItselfDoesNotScheduleAnother) {
  CContainerWidget parent;
  ProbeWidget w;
  parent.AddChild(&w, 0);
  w.m_resizeInLayout = true;
  w.SetRect(Rect(0, 0, 10, 10));
  // The parent is laid out first so its pending bit is clear. The later check then shows that the
  // child's SetRect inside Layout did not mark it again.
  parent.UpdateLayout();
  ASSERT_TRUE(parent.IsLayoutPending() == false);
  // True because a layout ran. The call at the end returns false because nothing is pending.
  EXPECT_TRUE(w.UpdateLayout());
  EXPECT_EQ(w.m_layouts, 1);
  EXPECT_EQ(w.GetRect()->w, 11);
  EXPECT_FALSE(w.IsLayoutPending());
  EXPECT_FALSE(parent.IsLayoutPending());
  EXPECT_FALSE(w.UpdateLayout());
}

namespace {

// Travels to the paint hook as the uptr data argument.
struct HookLog {
  CContainerWidget* container = nullptr;
  ProbeWidget* child = nullptr;
  std::vector<std::string> calls;
};

void InvalidatingHook(CWidget* widget, u32 phase, uptr data) {
  HookLog* log = reinterpret_cast<HookLog*>(data);
  // Records the phase, with "c" when the hook ran for the container, so the test can check which
  // phases fired and in what order.
  log->calls.push_back(std::to_string(phase) + (widget == log->container ? "c" : "?"));
  // The invalidation checks run only in the PaintHook_Before phase.
  if (phase != PaintHook_Before) return;
  // While the container paints, it takes no new repaint request; the child does.
  EXPECT_FALSE(log->container->Invalidate());
  EXPECT_TRUE(log->child->Invalidate());
}

}  // namespace

TEST_F(WidgetTest, RepaintRequestsStopAtAPaintingAncestor) {
  CContainerWidget container;
  ProbeWidget child;
  container.AddChild(&child, 0);
  container.SetRect(Rect(0, 0, 20, 20));
  child.SetRect(Rect(2, 2, 5, 5));
  HookLog log{&container, &child, {}};
  container.SetPaintHook(&InvalidatingHook, reinterpret_cast<uptr>(&log));
  // The child's request, accepted during the container's paint, is served in the same frame: it
  // draws once and nothing stays pending.
  EXPECT_TRUE(PaintFrame(&container));
  EXPECT_EQ(log.calls, (std::vector<std::string>{"1c", "2c"}));
  EXPECT_EQ(child.m_draws, 1);
  EXPECT_FALSE(container.NeedsRepaint());
  EXPECT_FALSE(child.NeedsRepaint());
}

TEST_F(WidgetTest, InvisibleOrDisabledWidgetIsNotPaintedAndKeepsItsRepaint) {
  ProbeWidget w;
  w.SetRect(Rect(0, 0, 5, 5));
  // Each pass leaves exactly one blocker, first hidden but enabled, then visible but disabled.
  for (bool visible : {false, true}) {
    w.SetVisible(visible);
    w.SetEnabled(!visible);
    EXPECT_FALSE(PaintFrame(&w));
    EXPECT_TRUE(w.NeedsRepaint());
    EXPECT_FALSE(w.IsLayoutPending());  // the layout ran all the same
  }
  EXPECT_EQ(w.m_draws, 0);
}

TEST_F(WidgetTest, MessageRouting) {
  const struct {
    u32 id;
    const char* handler;  // "" = Invalidate
    // The expected DispatchMessage result for an enabled and a disabled widget. When the disabled
    // result is true, the handler also runs while disabled.
    bool enabledResult;
    bool disabledResult;
  } cases[] = {
      {EventId_InputUp, "Input", true, true},
      {EventId_InputSoftkeyBack, "Input", true, true},
      {EventId_KeyPressed, "Key", true, true},
      {EventId_KeyReleased, "Key", true, true},
      {EventId_MouseButtonDown, "Mouse", true, true},
      {EventId_MouseButtonDoubleClick, "Mouse", true, true},
      {EventId_TouchMoved, "Touch", true, true},
      {EventId_Repaint, "", true, true},
      {EventId_AppResume, "", true, true},
      {EventId_ClamshellClose, "", true, true},
      {EventId_ClamshellOpen, "", true, true},
      {EventId_LayoutChanged, "LayoutChanged", true, true},
      {EventId_AppSuspend, "Message", true, false},
      {EventId_WidgetAction, "Message", true, false},
  };
  // Each id goes to a fresh widget, once enabled and once disabled.
  for (bool enabled : {true, false}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << std::hex << c.id << (enabled ? " enabled" : " disabled"));
      ProbeWidget w;
      w.m_recordPointer = true;
      w.SetRect(Rect(0, 0, 4, 4));
      w.SetEnabled(enabled);
      // Painting first clears the repaint bit, so NeedsRepaint afterwards can only come from the
      // dispatch.
      PaintFrame(&w);
      EXPECT_EQ(w.DispatchMessage(c.id, 3, 4), enabled ? c.enabledResult : c.disabledResult);
      const bool called = enabled || c.disabledResult;
      std::vector<std::string> expected;
      if (called && c.handler[0] != 0) expected.push_back(c.handler);
      if (std::string(c.handler) == "Touch") expected.push_back("Mouse");  // the touch became a pointer move
      EXPECT_EQ(w.m_calls, expected);
      // Ids without a handler only invalidate, and this is checked only for the enabled widget.
      if (c.handler[0] == 0 && enabled) {
        EXPECT_TRUE(w.NeedsRepaint());
      }
    }
  }
  // Updates and child notifications above 2 need the enabled bit.
  ProbeWidget w;
  EXPECT_TRUE(w.Update(10));
  EXPECT_TRUE(w.OnChildNotify(Notify_Changed, 1, 2));
  w.SetEnabled(false);
  w.m_calls.clear();
  // A disabled widget runs no handler and returns false for both calls. m_notified still holds
  // only the enabled call.
  EXPECT_FALSE(w.Update(10));
  EXPECT_FALSE(w.OnChildNotify(Notify_Changed, 1, 2));
  EXPECT_TRUE(w.m_calls.empty());
  EXPECT_EQ(w.m_notified.size(), 1u);
  // Paint and UpdateLayout clear the layout bit, so the pending bit seen next comes from
  // Notify_Layout, which works even while disabled.
  PaintFrame(&w);
  w.UpdateLayout();
  EXPECT_TRUE(w.OnChildNotify(Notify_Layout, 0, 0));
  EXPECT_TRUE(w.IsLayoutPending());
}

TEST_F(WidgetTest, ListenerDispatchesTheMessageArguments) {
  ProbeWidget w;
  w.Listen(EventId_InputUp);
  const uptr pointer = reinterpret_cast<uptr>(&w);
  // The message's two uint32 parameters, 11 and the widget's address, arrive as p1 and p2.
  CExecutable::Update(new CMessage(nullptr, EventId_InputUp, 0, 2, ParamType_uint32, 0, 11, ParamType_uint32, 0, pointer));
  EXPECT_EQ(w.m_calls, std::vector<std::string>{"Input"});
  EXPECT_EQ(w.m_p1, 11u);
  EXPECT_EQ(w.m_p2, pointer);
  // A message without arguments dispatches zeros.
  CExecutable::Update(new CMessage(nullptr, EventId_InputUp, 0, 0));
  EXPECT_EQ(w.m_calls.size(), 2u);
  EXPECT_EQ(w.m_p1, 0u);
  EXPECT_EQ(w.m_p2, 0u);
  // A plain event is not read as a message.
  w.m_p1 = 5;
  CExecutable::Update(new CEvent(nullptr, EventId_InputUp));
  // The assertion records its expression, yet the handler still runs.
  EXPECT_STREQ(AssertGetLastExpression(), "event.GetClassId() == ClassId_CMessage");
  EXPECT_EQ(w.m_calls.size(), 3u);
  EXPECT_EQ(w.m_p1, 0u);
  // Clears the recorded assertion so it does not carry into the checks that follow.
  AssertReset();
  // Every widget hears layout changes straight from the event registry.
  CExecutable::Update(new CMessage(nullptr, EventId_LayoutChanged, 0, 0));
  EXPECT_EQ(w.m_calls.back(), "LayoutChanged");
}

TEST_F(WidgetTest, ScreenAndLocalRectanglesClipToTheParent) {
  CContainerWidget root;
  CContainerWidget parent;
  ProbeWidget child;
  root.AddChild(&parent, 0);
  parent.AddChild(&child, 0);
  root.SetRect(Rect(4, 6, 100, 100));
  // The root starts at (4, 6), so the parent's top-left on screen is (14, 16).
  parent.SetRect(Rect(10, 10, 20, 20));  // screen (14, 16)..(34, 36)
  const struct {
    CRect child;
    CRect screen;
    CRect local;
  } cases[] = {
      {Rect(5, 5, 10, 10), Rect(19, 21, 10, 10), Rect(0, 0, 10, 10)},
      {Rect(15, -5, 10, 10), Rect(29, 16, 5, 5), Rect(0, 5, 5, 5)},
      {Rect(-3, 12, 6, 20), Rect(14, 28, 3, 8), Rect(3, 0, 3, 8)},
  };
  for (const auto& c : cases) {
    child.SetRect(c.child);
    CRect screen;
    CRect local;
    // Second case: the child's screen top is 16 - 5 = 11, clipped to 16, leaving rows 16 to 21 (h
    // 5) and columns 29 to 34 (w 5). Its local y of 5 is how far the visible part starts inside
    // the child.
    child.GetScreenRect(&screen);
    child.GetLocalRect(&local);
    EXPECT_EQ(std::vector<i16>({screen.x, screen.y, screen.w, screen.h}),
              std::vector<i16>({c.screen.x, c.screen.y, c.screen.w, c.screen.h}));
    EXPECT_EQ(std::vector<i16>({local.x, local.y, local.w, local.h}),
              std::vector<i16>({c.local.x, c.local.y, c.local.w, c.local.h}));
  }
  // Wholly outside: nothing of it is on the screen.
  child.SetRect(Rect(30, 0, 5, 5));
  CRect screen;
  child.GetScreenRect(&screen);
  EXPECT_TRUE(screen.w == 0 || screen.h == 0);
}

TEST_F(WidgetTest, TouchBecomesAPointerEvent) {
  const struct {
    u32 touch;
    u32 mouse;  // 0: none
  } cases[] = {{EventId_TouchBegan, EventId_MouseButtonDown},
               {EventId_TouchMoved, EventId_MouseMove},
               {EventId_TouchEnded, EventId_MouseButtonUp},
               {EventId_TouchCancelled, 0}};
  for (const auto& c : cases) {
    ProbeWidget w;
    w.m_recordPointer = true;
    // x = 100, y = 50 packed as 14-bit fields.
    const bool result = w.DispatchMessage(c.touch, 9, 100 | (50 << 14));
    if (c.mouse == 0) {
      EXPECT_FALSE(result);
      EXPECT_TRUE(w.m_pointer.empty());
    } else {
      EXPECT_EQ(w.m_pointer, (std::vector<Posted>{{c.mouse, 0, 100 | (50 << 16)}}));
    }
  }
}

TEST_F(WidgetTest, PointerOnAUIWidget) {
  const struct {
    const char* name;
    bool focusable, selectable, focused;
    u32 id;
    i32 x;
    bool result;
    bool action;
  } cases[] = {
      {"release inside a focused selectable", true, true, true, EventId_MouseButtonUp, 12, false, true},
      {"release outside", true, true, true, EventId_MouseButtonUp, 40, false, false},
      {"release, not focused", true, true, false, EventId_MouseButtonUp, 12, false, false},
      {"release, not selectable", true, false, true, EventId_MouseButtonUp, 12, false, false},
      {"press inside", true, true, true, EventId_MouseButtonDown, 12, true, false},
      {"press, not focusable", false, true, false, EventId_MouseButtonDown, 12, false, false},
      {"move inside", true, true, true, EventId_MouseMove, 12, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ProbeWidget parent;
    parent.SetRect(Rect(0, 0, 100, 100));
    CUIWidget w;
    // Only the parent link is set, without AddChild, and that is enough for notifications to reach
    // the parent's OnNotify.
    w.SetParent(&parent);
    // With the rect at (10, 10, 8, 8), the point (12, 12) is inside and x 40 is outside.
    w.SetRect(Rect(10, 10, 8, 8));
    w.SetFocusable(c.focusable);
    w.SetSelectable(c.selectable);
    w.SetFocused(c.focused);
    w.UpdateLayout();
    PaintFrame(&w);
    // Cleared so only notifications caused by the dispatch are compared.
    parent.m_notified.clear();
    // A release reports false even when it raises the action; only a press on a focusable widget
    // reports true.
    EXPECT_EQ(w.DispatchMessage(c.id, 0, Point(c.x, 12)), c.result);
    const std::vector<Posted> action = {{Notify_Action, KEYCODE_ACTION, reinterpret_cast<uptr>(&w)}};
    EXPECT_EQ(parent.m_notified, c.action ? action : std::vector<Posted>{});
    // Inside a focusable widget every pointer event asks for a repaint.
    EXPECT_EQ(w.NeedsRepaint(), c.focusable && c.x == 12);
  }
}

TEST_F(WidgetTest, ATreeWithoutAParentPostsItsNotifications) {
  CUIWidget root;
  CUIWidget child;
  child.SetParent(&root);
  const uptr b = reinterpret_cast<uptr>(&child);
  // Without a parent, OnChildNotify returns false and posts Back, Action and Changed as widget
  // events. Code 9 posts nothing.
  EXPECT_FALSE(root.OnChildNotify(Notify_Back, 7, b));
  EXPECT_FALSE(root.OnChildNotify(Notify_Action, KEYCODE_ACTION, b));
  EXPECT_FALSE(root.OnChildNotify(Notify_Changed, 0, b));
  EXPECT_FALSE(root.OnChildNotify(9, 0, b));
  EXPECT_TRUE(m_catcher->m_events.empty());  // posted, delivered at the next frame step
  // Delivery in the fixture's frame step is what makes the posted events reach the catcher.
  Deliver();
  EXPECT_EQ(m_catcher->m_events, (std::vector<Posted>{{EventId_WidgetBack, 7, b},
                                                      {EventId_WidgetAction, KEYCODE_ACTION, b},
                                                      {EventId_WidgetChanged, 0, b}}));
  // With a parent the notification climbs instead.
  ProbeWidget top;
  root.SetParent(&top);
  m_catcher->m_events.clear();
  root.OnChildNotify(Notify_Back, 7, b);
  // The all-ones 32-bit argument reaches the parent unchanged.
  root.OnChildNotify(Notify_Scroll, static_cast<uptr>(-1) & 0xFFFFFFFF, 20);
  Deliver();
  EXPECT_TRUE(m_catcher->m_events.empty());
  EXPECT_EQ(top.m_notified, (std::vector<Posted>{{Notify_Back, 7, b}, {Notify_Scroll, 0xFFFFFFFF, 20}}));
}

TEST_F(WidgetTest, FocusAndSelectionFollowTheStyle) {
  CUIWidget w;
  PaintFrame(&w);
  // On a widget that is not focusable the call returns true and invalidates, but the focus bit
  // stays clear.
  EXPECT_TRUE(w.SetFocused(true));
  EXPECT_EQ(w.GetState() & WidgetState_Focused, 0u);
  EXPECT_TRUE(w.NeedsRepaint());  // invalidated all the same
  // Likewise ignored until the widget is selectable.
  w.SetSelected(true);
  EXPECT_FALSE(w.IsSelected());
  w.SetFocusable(true);
  w.SetSelectable(true);
  w.Focus(true);
  w.Select(true);
  EXPECT_TRUE(w.IsFocused());
  EXPECT_TRUE(w.IsSelected());
  // Clearing a style bit clears its state.
  w.SetFocusable(false);
  w.SetSelectable(false);
  EXPECT_EQ(w.GetState() & (WidgetState_Focused | WidgetState_Selected), 0u);
  w.SetTransparent(true);
  EXPECT_TRUE(w.IsTransparent());
}

TEST_F(WidgetTest, Alignment) {
  const struct {
    u32 alignment;
    i32 start, end, size;
    i32 x, y;
  } cases[] = {
      {Align_HCenter | Align_VCenter, 0, 20, 11, 5, 5},
      {Align_Left | Align_Top, 3, 20, 11, 3, 3},
      {Align_Right | Align_Bottom, 0, 20, 11, 9, 9},
      {Align_HCenter | Align_Bottom, 10, 31, 4, 18, 27},
      {Align_HCenter | Align_VCenter, 0, 7, 3, 2, 2},    // 3 - 1
      {Align_HCenter | Align_VCenter, 0, 10, -3, 7, 7},  // halves round down: 5 - (-2)
      {Align_HCenter | Align_Right, 0, 20, 11, 5, 0},    // centre wins
  };
  for (const auto& c : cases) {
    CUIWidget w;
    w.SetAlignment(c.alignment);
    EXPECT_EQ(w.AlignX(c.start, c.end, c.size), c.x) << c.alignment;
    EXPECT_EQ(w.AlignY(c.start, c.end, c.size), c.y) << c.alignment;
  }
}

TEST_F(WidgetTest, DrawingTouchesThePaintContextSurfaceInMode3) {
  // Repeated calls return the same instance, and it starts with no surface and the flag off.
  CPaintContext* context = CPaintContext::GetInstance();
  ASSERT_NE(context, nullptr);
  EXPECT_EQ(CPaintContext::GetInstance(), context);
  EXPECT_EQ(context->GetSurface(), nullptr);
  EXPECT_FALSE(context->GetFlag());
  auto surface = fonttest::MakeSurface(4, 4, RSBFormat_R5G6B5);
  const struct {
    bool flag;
    bool withSurface;
    bool touched;
  } cases[] = {{true, true, true}, {false, true, false}, {true, false, false}};
  for (const auto& c : cases) {
    // Cleared before each case so a mark left by the previous case cannot count.
    surface->m_flags &= ~ICRS_Flag_ContentsPending;
    context->SetSurface(c.withSurface ? surface.get() : nullptr);
    context->SetFlag(c.flag);
    CImageWidget w;
    w.SetRect(Rect(0, 0, 4, 4));
    EXPECT_TRUE(PaintFrame(&w));
    EXPECT_EQ((surface->m_flags & ICRS_Flag_ContentsPending) != 0, c.touched);
  }
  // The context keeps a plain pointer to the test's local surface, so it is reset before the
  // surface is destroyed.
  context->SetSurface(nullptr);
}
