// The container widget: child order, focus movement, routing of input and
// pointer events, the notifications that leave a tree, scrolling, layout
// changes, painting on a memory target, and children and containers that go
// away in either order.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "CContainerWidget.h"
#include "CImageWidget.h"
#include "CMessage.h"
#include "CSoftkeyWidget.h"
#include "EventIds.h"
#include "WidgetTestSupport.h"

using namespace widgettest;

namespace {

// A child that records what reaches it and consumes what it is told to.
class Child : public CUIWidget {
 public:
  explicit Child(bool focusable = true) { SetFocusable(focusable); SetSelectable(focusable); }
  bool OnInput(u32 id, uptr, uptr) override { return Note(id); }
  bool OnKey(u32 id, uptr, uptr) override { return Note(id); }
  bool OnMouse(u32 id, uptr p1, uptr p2) override {
    Note(id);
    return m_takesPointer ? true : CUIWidget::OnMouse(id, p1, p2);
  }
  bool OnLayoutChanged() override { return Note(EventId_LayoutChanged); }
  bool OnUpdate(u32) override { return Note(0); }
  bool Note(u32 id) {
    m_got.push_back(id);
    return m_consumes;
  }
  std::vector<u32> m_got;
  bool m_consumes = true;
  bool m_takesPointer = false;
};

class ScrollContainer : public CContainerWidget {
 public:
  void SetScroll(i32 x, i32 y) {
    m_scrollX = x;
    m_scrollY = y;
  }
};

class ContainerTest : public WidgetFixture {
 protected:
  // Made once the application runs, so that it listens to layout changes.
  void SetUp() override {
    WidgetFixture::SetUp();
    m_rootObject = std::make_unique<ScrollContainer>();
    m_root = m_rootObject.get();
  }
  void TearDown() override {
    m_rootObject.reset();
    WidgetFixture::TearDown();
  }
  // A focused root container of 40 x 30 at the origin.
  void SetUpRoot() {
    m_root->SetRect(Rect(0, 0, 40, 30));
    m_root->SetFocusable(true);
    m_root->SetSelectable(true);
    m_root->Focus(true);
    m_root->Select(true);
  }
  std::unique_ptr<ScrollContainer> m_rootObject;
  ScrollContainer* m_root = nullptr;
};

std::vector<CUIWidget*> Children(const CContainerWidget& c) {
  std::vector<CUIWidget*> out;
  for (CUIWidget* w = c.GetFirstChild(); w != nullptr; w = c.GetNextChild(w)) out.push_back(w);
  return out;
}

}  // namespace

TEST_F(ContainerTest, ChildrenSortedByOrderKey) {
  Child a, b, c, d;
  m_root->AddChild(&a, 2);
  m_root->AddChild(&b, 1);
  m_root->AddChild(&c, 2);
  m_root->AddChild(nullptr, 0);
  EXPECT_EQ(Children(*m_root), (std::vector<CUIWidget*>{&b, &a, &c}));
  EXPECT_EQ(m_root->GetLastChild(), &c);
  EXPECT_EQ(m_root->GetPrevChild(&a), &b);
  EXPECT_EQ(m_root->GetPrevChild(&b), nullptr);
  EXPECT_EQ(m_root->GetNextChild(&d), nullptr);  // not a child
  EXPECT_EQ(a.GetParent(), m_root);
  EXPECT_EQ(a.GetOrderKey(), 2);
  a.SetTag(7);
  c.SetTag(7);
  EXPECT_EQ(m_root->FindChildByTag(7), &a);
  EXPECT_EQ(m_root->FindChildByTag(8), nullptr);
  m_root->RemoveChild(&a);
  m_root->RemoveChild(&d);  // not a child: nothing
  EXPECT_EQ(Children(*m_root), (std::vector<CUIWidget*>{&b, &c}));
  EXPECT_EQ(a.GetParent(), nullptr);
  // Added again with a new key, it moves.
  m_root->AddChild(&c, 0);
  EXPECT_EQ(Children(*m_root), (std::vector<CUIWidget*>{&c, &b}));
}

TEST_F(ContainerTest, FocusMovesAmongFocusableChildren) {
  SetUpRoot();
  Child a, plain(false), disabled, d, hidden;
  disabled.SetEnabled(false);
  hidden.SetVisible(false);
  for (Child* c : {&a, &plain, &disabled, &d, &hidden}) m_root->AddChild(c, 0);
  for (Child* c : {&a, &plain, &disabled, &d, &hidden}) c->SetRect(Rect(0, 0, 5, 5));

  // The first layout focuses the first focusable child; it follows the
  // container's own focus and selection.
  m_root->UpdateLayout();
  EXPECT_EQ(m_root->GetFocusedChild(), &a);
  EXPECT_TRUE(a.IsFocused());
  EXPECT_TRUE(a.IsSelected());

  const struct {
    CUIWidget* from;
    bool forward;
    CUIWidget* focused;  // after; unchanged when none is found
    bool found;
  } steps[] = {{&a, true, &d, true}, {&d, true, &d, false}, {&d, false, &a, true}, {nullptr, false, &d, true},
               {&a, false, &d, false}};
  for (const auto& s : steps) {
    EXPECT_EQ(m_root->FocusNextFocusable(s.from, s.forward), s.found);
    EXPECT_EQ(m_root->GetFocusedChild(), s.focused);
  }
  EXPECT_TRUE(d.IsFocused());
  EXPECT_FALSE(a.IsFocused());
  EXPECT_FALSE(a.IsSelected());

  // Children that cannot take the focus, or are not children, leave none.
  Child stranger;
  for (CUIWidget* w : std::vector<CUIWidget*>{&plain, &disabled, &stranger, nullptr}) {
    m_root->SetFocusedChild(&d);
    m_root->SetFocusedChild(w);
    EXPECT_EQ(m_root->GetFocusedChild(), nullptr);
    EXPECT_FALSE(d.IsFocused());
  }
  // The container's own focus goes to the focused child only.
  m_root->SetFocusedChild(&a);
  m_root->SetFocused(false);
  EXPECT_FALSE(a.IsFocused());
  m_root->SetFocused(true);
  EXPECT_TRUE(a.IsFocused());
  EXPECT_FALSE(d.IsFocused());
  // Unfocused container: the new child is recorded but not focused.
  m_root->SetFocused(false);
  m_root->SetFocusedChild(&d);
  EXPECT_EQ(m_root->GetFocusedChild(), &d);
  EXPECT_FALSE(d.IsFocused());
}

TEST_F(ContainerTest, FocusAmongShownChildren) {
  SetUpRoot();
  Child a, below, c;
  a.SetRect(Rect(0, 0, 40, 10));
  below.SetRect(Rect(0, 35, 40, 10));  // under the container's bottom edge
  c.SetRect(Rect(0, 20, 40, 10));
  m_root->AddChild(&a, 0);
  m_root->AddChild(&below, 1);
  m_root->AddChild(&c, 2);
  EXPECT_TRUE(m_root->IsChildShown(&a));
  EXPECT_FALSE(m_root->IsChildShown(&below));
  EXPECT_EQ(m_root->FindShownChild(&a, true), &c);
  EXPECT_EQ(m_root->GetLastShownChild(), &c);
  EXPECT_TRUE(m_root->FocusNextShown(&a, true));
  EXPECT_EQ(m_root->GetFocusedChild(), &c);
  EXPECT_FALSE(m_root->FocusNextShown(&c, true));
  // Scrolled down by 25, the lower child comes into view and a leaves it.
  m_root->SetScroll(0, 25);
  EXPECT_FALSE(m_root->IsChildShown(&a));
  EXPECT_TRUE(m_root->IsChildShown(&below));
  EXPECT_EQ(m_root->GetFirstShownChild(), &below);
}

TEST_F(ContainerTest, InputAndKeysGoToTheFocusedChild) {
  SetUpRoot();
  Child a;
  a.SetRect(Rect(0, 0, 5, 5));
  m_root->AddChild(&a, 0);
  // Without a focused child: false and no repaint.
  PaintFrame(m_root);
  m_root->SetFocusedChild(nullptr);
  PaintFrame(m_root);
  EXPECT_FALSE(m_root->DispatchMessage(EventId_InputDown, 0, 0));
  EXPECT_FALSE(m_root->NeedsRepaint());

  m_root->SetFocusedChild(&a);
  const struct {
    u32 id;
    bool consumes;
    bool visible;
    bool result;
  } cases[] = {{EventId_InputAction, true, true, true},
               {EventId_KeyPressed, true, true, true},
               {EventId_InputUp, false, true, false},
               {EventId_InputSoftkeyBack, true, false, false}};
  for (const auto& c : cases) {
    a.m_got.clear();
    a.m_consumes = c.consumes;
    a.SetVisible(c.visible);
    PaintFrame(m_root);
    EXPECT_EQ(m_root->DispatchMessage(c.id, 0, 0), c.result);
    EXPECT_EQ(a.m_got, c.visible ? std::vector<u32>{c.id} : std::vector<u32>{});
    EXPECT_EQ(m_root->NeedsRepaint(), c.result);
  }
}

TEST_F(ContainerTest, PressesMoveTheFocusToTheChildUnderThePoint) {
  SetUpRoot();
  Child left, right, taker(false);
  left.SetRect(Rect(0, 0, 10, 10));
  right.SetRect(Rect(20, 0, 10, 10));
  taker.SetRect(Rect(0, 20, 10, 10));
  taker.m_takesPointer = true;  // accepts presses without being focusable
  m_root->AddChild(&left, 0);
  m_root->AddChild(&right, 1);
  m_root->AddChild(&taker, 2);
  m_root->UpdateLayout();
  ASSERT_EQ(m_root->GetFocusedChild(), &left);

  const struct {
    const char* name;
    u32 id;
    i32 x, y;
    bool result;
    CUIWidget* focused;
  } cases[] = {
      {"press on the right child", EventId_MouseButtonDown, 25, 5, true, &right},
      {"press between the children", EventId_MouseButtonDown, 15, 5, false, &right},
      {"press on a child that is not focusable", EventId_MouseButtonDown, 5, 25, false, &right},
      {"press outside the container", EventId_MouseButtonDown, 45, 5, false, &right},
      {"release: every child hears it", EventId_MouseButtonUp, 5, 5, true, &right},
      {"press on the left child", EventId_MouseButtonDown, 5, 5, true, &left},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (Child* ch : {&left, &right, &taker}) ch->m_got.clear();
    PaintFrame(m_root);
    EXPECT_EQ(m_root->DispatchMessage(c.id, 0, Point(c.x, c.y)), c.result);
    EXPECT_EQ(m_root->GetFocusedChild(), c.focused);
    const bool inside = c.x < 40;
    EXPECT_EQ(m_root->NeedsRepaint(), inside);
    if (c.id == EventId_MouseButtonUp) {
      for (Child* ch : {&left, &right, &taker}) EXPECT_EQ(ch->m_got, std::vector<u32>{c.id});
    }
  }
  EXPECT_TRUE(right.m_got.empty());  // the press on the left child went no further
  // A container that is not focusable takes no pointer input.
  m_root->SetFocusable(false);
  EXPECT_FALSE(m_root->DispatchMessage(EventId_MouseButtonDown, 0, Point(25, 5)));
  EXPECT_EQ(m_root->GetFocusedChild(), &left);
}

TEST_F(ContainerTest, NotificationsLeaveARootOnlyForOfferedSoftkeys) {
  CFixedFont font;
  const struct {
    const char* name;
    bool softkeys;
    bool action;
    bool back;
    std::vector<u32> posted;  // for action, back, changed in turn
  } cases[] = {
      {"no softkey widget", false, false, false, {EventId_WidgetChanged}},
      {"softkeys without keys", true, false, false, {EventId_WidgetChanged}},
      {"action key only", true, true, false, {EventId_WidgetAction, EventId_WidgetChanged}},
      {"back key only", true, false, true, {EventId_WidgetBack, EventId_WidgetChanged}},
      {"both keys", true, true, true, {EventId_WidgetAction, EventId_WidgetBack, EventId_WidgetChanged}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CContainerWidget root;
    Child item;
    CSoftkeyWidget softkeys;
    root.AddChild(&item, 0);
    if (c.softkeys) root.AddChild(&softkeys, 0x7FFFFFFF);
    softkeys.SetActionFont(&font);
    softkeys.SetBackFont(&font);
    if (c.action) softkeys.SetActionText(u"OK");
    if (c.back) softkeys.SetBackText(u"Back");
    EXPECT_EQ(root.HasSoftkeyFor(true), c.action);
    EXPECT_EQ(root.HasSoftkeyFor(false), c.back);
    const uptr b = reinterpret_cast<uptr>(&item);
    for (u32 code : {Notify_Action, Notify_Back, Notify_Changed}) EXPECT_FALSE(root.OnChildNotify(code, 11, b));
    m_catcher->m_events.clear();
    Deliver();
    std::vector<u32> posted;
    for (const Posted& p : m_catcher->m_events) {
      posted.push_back(p.id);
      EXPECT_EQ(p.p1, 11u);
      EXPECT_EQ(p.p2, b);
    }
    EXPECT_EQ(posted, c.posted);
    root.RemoveChild(&softkeys);
  }
  // Inside a tree they climb to the parent instead.
  CContainerWidget top, inner;
  top.AddChild(&inner, 0);
  m_catcher->m_events.clear();
  inner.OnChildNotify(Notify_Changed, 1, 2);
  inner.OnChildNotify(Notify_Layout, 0, 0);
  EXPECT_TRUE(top.IsLayoutPending());
  Deliver();
  EXPECT_EQ(m_catcher->m_events, (std::vector<Posted>{{EventId_WidgetChanged, 1, 2}}));
}

TEST_F(ContainerTest, PaintsChildrenClippedOnTheMemoryTarget) {
  CContainerWidget root;
  CImageWidget inside, across;
  root.SetRect(Rect(0, 0, 32, 32));
  root.SetColors(0xFF0000FF, 0xFFFFFFFF, 0xFFFFFFFF);
  inside.SetRect(Rect(4, 4, 8, 8));
  inside.SetColors(0xFF00FF00, 0, 0);
  across.SetRect(Rect(28, 28, 20, 20));  // reaches past the container
  across.SetColors(0xFFFF0000, 0, 0);
  root.AddChild(&inside, 0);
  root.AddChild(&across, 1);
  m_graphics->SetClearColor(0xFF000000u);
  m_graphics->Clear(GraphicsClear_Color);
  EXPECT_TRUE(PaintFrame(&root));
  const struct {
    u32 x, y, rgb;
  } pixels[] = {{0, 0, 0x0000FF},   {4, 4, 0x00FF00},   {11, 11, 0x00FF00}, {12, 12, 0x0000FF},
                {28, 28, 0xFF0000}, {31, 31, 0xFF0000}, {32, 32, 0},        {40, 30, 0}};
  for (const auto& p : pixels) EXPECT_EQ(Pixel(p.x, p.y), p.rgb) << p.x << ", " << p.y;
  // A transparent container leaves its background alone; children still draw.
  root.SetTransparent(true);
  root.SetColors(0xFFFFFFFF, 0, 0);
  inside.SetColors(0xFFFFFF00, 0, 0);
  EXPECT_TRUE(PaintFrame(&root));
  EXPECT_EQ(Pixel(0, 0), 0x0000FFu);
  EXPECT_EQ(Pixel(5, 5), 0xFFFF00u);
}

TEST_F(ContainerTest, AContainerRepaintedAloneRedrawsItsChildren) {
  // As on a page scroll: only the container asks to repaint, and its fill
  // would cover children that were not painted again.
  m_root->SetRect(Rect(0, 0, 20, 20));
  m_root->SetColors(0xFF0000FF, 0, 0);
  CImageWidget child;
  child.SetRect(Rect(0, 10, 20, 5));
  child.SetColors(0xFF00FF00, 0, 0);
  m_root->AddChild(&child, 0);
  ASSERT_TRUE(PaintFrame(m_root));
  ASSERT_FALSE(child.NeedsRepaint());
  m_root->SetScroll(0, 5);
  m_root->RequestRepaint();
  ASSERT_TRUE(PaintFrame(m_root));
  const struct {
    u32 y, rgb;
  } pixels[] = {{4, 0x0000FF}, {5, 0x00FF00}, {9, 0x00FF00}, {10, 0x0000FF}};
  for (const auto& p : pixels) EXPECT_EQ(Pixel(5, p.y), p.rgb) << p.y;
}

TEST_F(ContainerTest, ScrolledChildrenAreDrawnAndHitWhereTheyShow) {
  SetUpRoot();
  m_root->SetRect(Rect(0, 0, 20, 20));
  m_root->SetColors(0xFF0000FF, 0, 0);
  m_root->SetScroll(0, 40);
  CImageWidget child;
  child.SetRect(Rect(0, 50, 20, 5));  // 10 below the container's top once scrolled
  child.SetColors(0xFF00FF00, 0, 0);
  child.SetFocusable(true);
  m_root->AddChild(&child, 0);
  CUIWidget other;
  m_root->AddChild(&other, 1);
  EXPECT_TRUE(PaintFrame(m_root));
  EXPECT_EQ(Pixel(5, 9), 0x0000FFu);
  EXPECT_EQ(Pixel(5, 10), 0x00FF00u);
  EXPECT_EQ(Pixel(5, 14), 0x00FF00u);
  EXPECT_EQ(Pixel(5, 15), 0x0000FFu);
  CRect screen;
  child.GetScreenRect(&screen);
  EXPECT_EQ(screen.y, 10);
  m_root->SetFocusedChild(nullptr);
  EXPECT_TRUE(m_root->DispatchMessage(EventId_MouseButtonDown, 0, Point(5, 12)));
  EXPECT_EQ(m_root->GetFocusedChild(), &child);
  m_root->SetFocusedChild(nullptr);
  EXPECT_FALSE(m_root->DispatchMessage(EventId_MouseButtonDown, 0, Point(5, 52)));
  EXPECT_EQ(m_root->GetFocusedChild(), nullptr);
}

TEST_F(ContainerTest, LayoutChangeResetsFocusAndScroll) {
  SetUpRoot();
  Child a, b;
  a.SetRect(Rect(0, 0, 5, 5));
  b.SetRect(Rect(0, 10, 5, 5));
  m_root->AddChild(&a, 0);
  m_root->AddChild(&b, 1);
  m_root->UpdateLayout();
  m_root->SetFocusedChild(&b);
  m_root->SetScroll(3, 4);
  // The event reaches every widget through its own listener, and the
  // children once more through the container.
  CExecutable::Update(new CMessage(nullptr, EventId_LayoutChanged, 0, 0));
  EXPECT_EQ(a.m_got, (std::vector<u32>{EventId_LayoutChanged, EventId_LayoutChanged}));
  EXPECT_EQ(m_root->GetFocusedChild(), nullptr);
  EXPECT_EQ(m_root->GetScrollX(), 0);
  EXPECT_EQ(m_root->GetScrollY(), 0);
  EXPECT_TRUE(m_root->IsLayoutPending());
  m_root->UpdateLayout();
  EXPECT_EQ(m_root->GetFocusedChild(), &a);
}

TEST_F(ContainerTest, UpdatesEveryEnabledChild) {
  Child a, b;
  m_root->AddChild(&a, 0);
  m_root->AddChild(&b, 1);
  a.m_consumes = false;
  b.SetEnabled(false);
  EXPECT_FALSE(m_root->Update(20));
  EXPECT_EQ(a.m_got.size(), 1u);
  EXPECT_TRUE(b.m_got.empty());
  b.SetEnabled(true);
  EXPECT_TRUE(m_root->Update(20));
}

TEST_F(ContainerTest, ChildrenAndContainersGoAwayInEitherOrder) {
  SetUpRoot();
  // A focused child destroyed while listed leaves the list and the focus.
  auto child = std::make_unique<Child>();
  Child other;
  m_root->AddChild(child.get(), 0);
  m_root->AddChild(&other, 1);
  m_root->UpdateLayout();
  ASSERT_EQ(m_root->GetFocusedChild(), child.get());
  child.reset();
  EXPECT_EQ(m_root->GetFocusedChild(), nullptr);
  EXPECT_EQ(Children(*m_root), std::vector<CUIWidget*>{&other});
  EXPECT_FALSE(m_root->DispatchMessage(EventId_InputAction, 0, 0));
  // Removing the focused child forgets it as well.
  m_root->SetFocusedChild(&other);
  m_root->RemoveChild(&other);
  EXPECT_EQ(m_root->GetFocusedChild(), nullptr);

  // A container destroyed first lets its children go.
  auto container = std::make_unique<CContainerWidget>();
  Child a, b;
  container->AddChild(&a, 0);
  container->AddChild(&b, 0);
  container.reset();
  EXPECT_EQ(a.GetParent(), nullptr);
  EXPECT_EQ(a.GetListNode()->GetList(), nullptr);
  a.Invalidate();  // nothing to tell
  // A child moved to another container leaves the first.
  CContainerWidget first, second;
  first.AddChild(&b, 0);
  second.AddChild(&b, 0);
  EXPECT_EQ(first.GetChildCount(), 0);
  EXPECT_EQ(second.GetFirstChild(), &b);
  EXPECT_EQ(b.GetParent(), &second);
  second.RemoveChild(&b);
}
