// The vertical container's scroll arrows drawn from sprite data: an archive
// built at test time holds the menu archetype with the up arrow as a red and
// the down arrow as a blue rectangle.
#include <gtest/gtest.h>

#include <vector>

#include "CSelectItemGroupWidget.h"
#include "CVerticalContainerWidget.h"
#include "SG_Home.h"
#include "SG_Presenter.h"
#include "SpriteTestSupport.h"
#include "WidgetTestSupport.h"

namespace {

constexpr u16 kRed = 0xF800;
constexpr u16 kBlue = 0x001F;

sgtest::Content ArrowContent() {
  sgtest::Content c;
  c.db.rectSprites = {{0xFFFF0000, 6, 4, 0}, {0xFF0000FF, 6, 4, 0}};
  c.db.archetypeCount = CVerticalContainerWidget::kArrowArchetype + 1;
  spritedb::Archetype a;
  for (u16 s : {0, 1}) {
    a.layers.push_back({{{s, 0, 0}}});
    a.frames.push_back({{{s, 0, 0}}});
  }
  a.animations.resize(CVerticalContainerWidget::kDownArrowAnimation + 1);
  for (spritedb::Animation& anim : a.animations) anim.frames = {{0, 10}};
  a.animations[CVerticalContainerWidget::kDownArrowAnimation].frames = {{1, 10}};
  a.characters = {{{}, -1}};
  c.archetypes[CVerticalContainerWidget::kArrowArchetype] = a;
  return c;
}

class Scrolled : public CVerticalContainerWidget {
 public:
  void SetScrollY(i32 y) { m_scrollY = y; }
};

class ScrollArrowTest : public sgtest::SpriteTest {
 protected:
  void SetUp() override {
    sgtest::SpriteTest::SetUp();
    ASSERT_TRUE(Start(ArrowContent()));
    Home()->Init();
    Home()->QueueLoad(CVerticalContainerWidget::kArrowArchetype, 0);
    bool ok = false;
    Pump(SG_LoadSliceMs, &ok);
    ASSERT_TRUE(ok);
  }
  void Paint(CWidget* w) {
    m_graphics->SetClearColor(0u);
    m_graphics->Clear(GraphicsClear_Color);
    m_g2d->BeginRendering();
    w->RequestRepaint();
    w->Paint();
    m_g2d->EndRendering();
  }
  // The colour in the middle of an arrow's screen rectangle.
  u32 ColourAt(const CRect& r) {
    return fonttest::GetPixel(m_graphics->GetTargetSurface(), r.x + r.w / 2, r.y + r.h / 2);
  }
};

}  // namespace

TEST_F(ScrollArrowTest, ArrowsShowWhereTheContentCanScroll) {
  Scrolled v;
  widgettest::CBox a(10), b(10), c(10);
  for (widgettest::CBox* x : {&a, &b, &c}) v.AddChild(x, 0);
  v.SetRect(widgettest::Rect(0, 10, 32, 20));
  v.CreateScrollArrows();
  v.SetArrowsOnlyWhenScrollable(true);
  ASSERT_NE(v.GetUpArrow(), nullptr);
  EXPECT_TRUE(v.GetUpArrow()->GetLoop());
  EXPECT_EQ(v.GetContentHeight(), 30);
  EXPECT_TRUE(v.IsOverflowing());
  const struct {
    const char* name;
    bool onlyScrollable;
    i32 scrollY;
    u32 up, down;  // the colour in the middle of each arrow
  } cases[] = {
      {"at the top only the down arrow", true, 0, 0, kBlue},
      {"at the bottom only the up arrow", true, 10, kRed, 0},
      {"between: both", true, 5, kRed, kBlue},
      {"always both", false, 0, kRed, kBlue},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.name);
    v.SetArrowsOnlyWhenScrollable(t.onlyScrollable);
    v.SetScrollY(t.scrollY);
    Paint(&v);
    // Half the width across; above and below the container by half an
    // arrow (its bounds are 4 high).
    EXPECT_EQ(v.GetUpArrow()->GetX(), 16);
    EXPECT_EQ(v.GetUpArrow()->GetY(), 10 - 2);
    EXPECT_EQ(v.GetDownArrow()->GetY(), 10 + 20 + 2);
    CRect up;
    CRect down;
    v.GetUpArrowRect(&up);
    v.GetDownArrowRect(&down);
    EXPECT_EQ(up.w, 6);
    EXPECT_EQ(up.h, 4);
    EXPECT_EQ(ColourAt(up), t.up);
    EXPECT_EQ(ColourAt(down), t.down);
  }
  EXPECT_EQ(AssertGetCount(), 0u);
}

TEST_F(ScrollArrowTest, ArrowsFrameASelectGroupWhenTheContentFits) {
  CVerticalContainerWidget v;
  widgettest::CBox header(6);
  CSelectItemGroupWidget group;
  v.AddChild(&header, 0);
  v.AddChild(&group, 1);
  v.SetRect(widgettest::Rect(0, 0, 40, 60));
  v.CreateScrollArrows();
  Paint(&v);
  EXPECT_FALSE(v.IsOverflowing());
  const CRect r = *group.GetRect();
  EXPECT_EQ(v.GetUpArrow()->GetX(), 20);
  EXPECT_EQ(v.GetUpArrow()->GetY(), r.y - 2);
  EXPECT_EQ(v.GetDownArrow()->GetY(), r.y + r.h + 2);
  // Without a select group the arrows stay where they were parked.
  CVerticalContainerWidget plain;
  widgettest::CBox only(6);
  plain.AddChild(&only, 0);
  plain.SetRect(widgettest::Rect(0, 0, 40, 60));
  plain.CreateScrollArrows();
  Paint(&plain);
  EXPECT_EQ(plain.GetUpArrow()->GetX(), 0);
  EXPECT_EQ(plain.GetUpArrow()->GetY(), 0);
  CRect up;
  plain.GetUpArrowRect(&up);
  EXPECT_EQ(ColourAt(up), 0u);
}
