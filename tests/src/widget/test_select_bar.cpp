// The select group's highlight bar and pointer drawn from sprite data: an
// archive built at test time holds the menu archetype with the pointer,
// cap and middle animations as coloured rectangles.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CFontMgr.h"
#include "CGraphicFont.h"
#include "CSelectItemGroupWidget.h"
#include "CSelectItemWidget.h"
#include "GraphicsResourceKinds.h"
#include "SG_Home.h"
#include "ScreenFixtures.h"
#include "SpriteTestSupport.h"
#include "WidgetTestSupport.h"

namespace {

// The bar stands half a line of the font manager's font 3 below the top of
// the focused row.
constexpr i32 kBarFontHeight = 8;
constexpr u32 kFontBmp = 0x780;

// Rectangle sprites: the pointer 4 x 4, the caps 4 x 6, the middle 12 x 6.
enum : u16 { kPointer = 0, kLeftCap = 1, kMiddle = 2, kRightCap = 3 };

sgtest::Content BarContent() {
  sgtest::Content c;
  c.db.rectSprites = {{0xFFFF0000, 4, 4, 0}, {0xFF00FF00, 4, 6, 0}, {0xFF0000FF, 12, 6, 0}, {0xFFFFFF00, 4, 6, 0}};
  c.db.archetypeCount = CSelectItemGroupWidget::kBarArchetype + 1;
  spritedb::Archetype a;
  for (u16 s : {kPointer, kLeftCap, kMiddle, kRightCap}) {
    a.layers.push_back({{{s, 0, 0}}});
    a.frames.push_back({{{s, 0, 0}}});  // frame i shows layer i
  }
  a.animations.resize(CSelectItemGroupWidget::kRightCapAnimation + 1);
  for (spritedb::Animation& anim : a.animations) anim.frames = {{kPointer, 10}};
  a.animations[CSelectItemGroupWidget::kLeftCapAnimation].frames = {{kLeftCap, 10}};
  a.animations[CSelectItemGroupWidget::kMiddleAnimation].frames = {{kMiddle, 10}};
  a.animations[CSelectItemGroupWidget::kRightCapAnimation].frames = {{kRightCap, 10}};
  a.characters = {{{}, -1}};
  c.archetypes[CSelectItemGroupWidget::kBarArchetype] = a;
  bigpack::Archive fonts;
  screenfixtures::AddFont(&fonts, 3, kFontBmp, kBarFontHeight, 6);
  c.moreResources = fonts.resources;
  return c;
}

class SelectBarTest : public sgtest::SpriteTest {
 protected:
  void SetUp() override {
    sgtest::SpriteTest::SetUp();
    ASSERT_TRUE(RegisterGraphicsResourceKinds());
    ASSERT_TRUE(Start(BarContent()));
    const CGraphicFont* font = CFontMgr::GetInstance()->GetFont(3);
    ASSERT_NE(font, nullptr);
    ASSERT_EQ(font->GetHeight(), kBarFontHeight);
    Home()->Init();
    Home()->QueueLoad(CSelectItemGroupWidget::kBarArchetype, 0);
    bool ok = false;
    Pump(SG_LoadSliceMs, &ok);
    ASSERT_TRUE(ok);
    ASSERT_TRUE(Home()->IsLoaded(CSelectItemGroupWidget::kBarArchetype, 0));
  }
  void TearDown() override {
    EXPECT_EQ(AssertGetCount(), 0u) << AssertGetLastExpression();
    delete CFontMgr::GetInstance();
    sgtest::SpriteTest::TearDown();
    UnregisterGraphicsResourceKinds();
  }
  void Paint(CWidget* w) {
    m_graphics->SetClearColor(0u);
    m_graphics->Clear(GraphicsClear_Color);
    m_g2d->BeginRendering();
    w->RequestRepaint();
    w->Paint();
    m_g2d->EndRendering();
  }
  // One row of the target: '.' black, 'r', 'g', 'b', 'y', '?' other.
  std::string Row(u32 y) {
    std::string out;
    for (u32 x = 0; x < 64; ++x) {
      switch (fonttest::GetPixel(m_graphics->GetTargetSurface(), x, y)) {
        case 0: out += '.'; break;
        case 0xF800: out += 'r'; break;
        case 0x07E0: out += 'g'; break;
        case 0x001F: out += 'b'; break;
        case 0xFFE0: out += 'y'; break;
        default: out += '?'; break;
      }
    }
    return out;
  }
};

}  // namespace

TEST_F(SelectBarTest, BarAndPointerStandBehindTheFocusedRow) {
  widgettest::CFixedFont font;
  CSelectItemWidget rows[3];
  CSelectItemGroupWidget group;
  group.SetRect(CRect{0, 0, 64, 64});
  group.SetTransparent(true);
  group.SetFocusable(true);
  for (CSelectItemWidget& row : rows) {
    row.SetFont(&font);
    row.SetText(u"ab");
    row.SetTransparent(true);
    group.AddItem(&row);
  }
  group.Focus(true);
  group.FocusItem(1);

  // Before the first update there is no bar.
  Paint(&group);
  EXPECT_EQ(Row(12), std::string(64, '.'));

  group.Update(0);
  EXPECT_EQ(group.GetContentHeight(), 30);
  // Half the group less the pointer's room (4 - 4 / 5) and half a cap, on
  // both sides: 2 * (32 - 4 - 2) = 52, from x 6; the caps end it on both
  // sides and the pointer stands at the left edge. Row 1 starts at y 10; the
  // bar 4 lower (half a line of font 3): the pointer on rows 14 to 17, the
  // bar on 14 to 19.
  EXPECT_EQ(group.GetBarWidth(), 52);
  constexpr u32 kTop = 10 + kBarFontHeight / 2;
  Paint(&group);
  const std::string bar = "rrrr..gggg" + std::string(48, 'b') + "yyyy..";
  EXPECT_EQ(Row(kTop), bar);
  EXPECT_EQ(Row(kTop + 3), bar);
  EXPECT_EQ(Row(kTop + 4), "......gggg" + std::string(48, 'b') + "yyyy..");
  EXPECT_EQ(Row(kTop + 5), "......gggg" + std::string(48, 'b') + "yyyy..");
  EXPECT_EQ(Row(kTop + 6), std::string(64, '.'));
  EXPECT_EQ(Row(kTop - 1), std::string(64, '.'));

  // The bar follows the focus; a label wider than the bar widens it.
  static const char16_t kWide[] = u"abcdefghij";  // 60 pixels
  rows[2].SetText(kWide);
  group.FocusItem(2);
  EXPECT_EQ(group.GetContentHeight(), 30);
  EXPECT_EQ(group.GetBarWidth(), 60);
  Paint(&group);
  // From x 2: the left cap partly under the pointer, the right cap cut by
  // the screen's edge; row 2 starts at y 20.
  EXPECT_EQ(Row(kTop + 10), "rrrrgg" + std::string(56, 'b') + "yy");
  EXPECT_EQ(Row(kTop + 10 - 1), std::string(64, '.'));
  EXPECT_EQ(Row(kTop), std::string(64, '.'));
}
