// The softkey widget: the configuration it reads, key placement for the
// four position pairs, drawing, and taps that post the softkey releases.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "CAppProperties.h"
#include "CContainerWidget.h"
#include "CGameConfig.h"
#include "CSoftkeyWidget.h"
#include "EventIds.h"
#include "KeyCodes.h"
#include "RSBFormat.h"
#include "WidgetTestSupport.h"

using namespace widgettest;
using fonttest::Draw;

namespace {

class SoftkeyTest : public WidgetFixture {
 protected:
  // The action image is a 40 x 16 R5G6B5 surface made fresh for each test; the key placement cases
  // below rely on its size.
  void SetUp() override {
    WidgetFixture::SetUp();
    m_image = fonttest::MakeSurface(40, 16, RSBFormat_R5G6B5);
    ASSERT_NE(m_image, nullptr);
  }
  void TearDown() override {
    // The image is released before the base fixture tears down, the reverse of the order SetUp
    // builds them in.
    m_image.reset();
    WidgetFixture::TearDown();
  }
  // The add is asserted so that a refused property fails the test at once instead of letting the
  // widget fall back to its default reading.
  void SetProperty(const char* key, const char* value) { ASSERT_TRUE(CAppProperties::GetInstance()->Add(key, value)); }
  // Back text "Back" (24 x 10) and an action image of 40 x 16.
  void Configure(CSoftkeyWidget* w) {
    w->SetBackFont(&m_font);
    w->SetBackText(u"Back");
    w->SetActionImage(m_image.get());
  }
  // Copying the four fields into a vector lets one EXPECT_EQ compare a whole rectangle and print
  // all of it on a mismatch.
  static std::vector<i16> R(const CRect& r) { return {r.x, r.y, r.w, r.h}; }

  CFixedFont m_font;
  std::unique_ptr<CRenderSurface_SW_OffScreen> m_image;
};

}  // namespace

TEST_F(SoftkeyTest, ReverseSwapsTheActionKey) {
  // Only "true" in any case swaps the keys: "1" and "false" leave the action key on the right, the
  // same as when the property is absent.
  const struct {
    const char* value;  // nullptr: not set
    bool actionOnRight;
  } cases[] = {{nullptr, true}, {"true", false}, {"TRUE", false}, {"false", true}, {"1", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value != nullptr ? c.value : "absent");
    // Deleting the properties instance drops the previous case's property, so an absent value is
    // really absent; it is set before the widget is built because the widget reads it in its
    // constructor, as the check on the next lines shows before any other setup.
    delete CAppProperties::GetInstance();
    if (c.value != nullptr) SetProperty("Vex-Softkey-Reverse", c.value);
    CSoftkeyWidget w;
    EXPECT_EQ(w.IsActionOnRight(), c.actionOnRight);
    w.SetRect(Rect(0, 0, 240, 20));
    w.SetActionFont(&m_font);
    w.SetActionText(u"OK");
    w.UpdateLayout();
    EXPECT_TRUE(w.HasActionKey());
    EXPECT_FALSE(w.HasBackKey());
    const CRect& key = c.actionOnRight ? w.GetRightRect() : w.GetLeftRect();
    const CRect& other = c.actionOnRight ? w.GetLeftRect() : w.GetRightRect();
    // "OK" is two characters of six pixels, so the action key is 12 wide and the unused side stays
    // at width 0.
    EXPECT_EQ(key.w, 12);
    EXPECT_EQ(other.w, 0);
  }
  // A font without a text is no key.
  CSoftkeyWidget w;
  w.SetBackFont(&m_font);
  w.SetRect(Rect(0, 0, 240, 20));
  w.UpdateLayout();
  EXPECT_FALSE(w.HasBackKey());
  EXPECT_EQ(R(w.GetLeftRect()), (std::vector<i16>{0, 0, 0, 0}));
}

TEST_F(SoftkeyTest, KeysArePlacedForEachPositionPair) {
  const struct {
    const char* name;
    i32 left, right;
    CRect rect;
    std::vector<i16> leftKey, rightKey;  // back text 24 x 10 on the left, image 40 x 16 on the right
    // Keys are centred across the strip and pushed to their ends along it. Bottom strip of 240 x
    // 20: back text at y (20 - 10) / 2 = 5, image at x 240 - 40 = 200, y (20 - 16) / 2 = 2. Right
    // edge of 30 x 200: x (30 - 24) / 2 = 3 and (30 - 40) / 2 = -5, the bottom key at y 200 - 10 =
    // 190. The content fills along the strip and takes the largest key across it.
    i32 contentW, contentH;
  } cases[] = {
      {"bottom strip", SOFTKEY_POSITION_BOTTOM_LEFT, SOFTKEY_POSITION_BOTTOM_RIGHT, Rect(0, 0, 240, 20),
       {0, 5, 24, 10}, {200, 2, 40, 16}, WidgetSize_Fill, 16},
      {"right edge", SOFTKEY_POSITION_BOTTOM_RIGHT, SOFTKEY_POSITION_TOP_RIGHT, Rect(0, 0, 30, 200),
       {3, 190, 24, 10}, {-5, 0, 40, 16}, 40, WidgetSize_Fill},
      {"top strip", SOFTKEY_POSITION_TOP_RIGHT, SOFTKEY_POSITION_TOP_LEFT, Rect(0, 0, 240, 20),
       {216, 5, 24, 10}, {0, 2, 40, 16}, WidgetSize_Fill, 16},
      {"left edge", SOFTKEY_POSITION_TOP_LEFT, SOFTKEY_POSITION_BOTTOM_LEFT, Rect(0, 0, 30, 200),
       {3, 0, 24, 10}, {-5, 184, 40, 16}, 40, WidgetSize_Fill},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CSoftkeyWidget w;
    Configure(&w);
    w.SetLeftPosition(c.left);
    w.SetRightPosition(c.right);
    w.SetRect(c.rect);
    EXPECT_EQ(w.GetContentWidth(), c.contentW);
    EXPECT_EQ(w.GetContentHeight(), c.contentH);
    EXPECT_EQ(R(w.GetLeftRect()), c.leftKey);
    EXPECT_EQ(R(w.GetRightRect()), c.rightKey);
  }
  // The four supported pairs raise no assertion; a top-left and top-right pair is not one of them,
  // and its layout fails the check on the left position.
  EXPECT_EQ(AssertGetCount(), 0u) << AssertGetLastExpression();
  CSoftkeyWidget w;
  w.SetLeftPosition(SOFTKEY_POSITION_TOP_LEFT);
  w.SetRightPosition(SOFTKEY_POSITION_TOP_RIGHT);
  w.UpdateLayout();
  EXPECT_NE(std::string(AssertGetLastExpression()).find("m_leftPosition == SOFTKEY_POSITION_BOTTOM_LEFT"),
            std::string::npos);
}

TEST_F(SoftkeyTest, OffsetAndDeviceEdgesMoveTheKeysInwards) {
  // The offset and the device distances both move keys inward: left x 5 + 3 = 8, right x 240 - 40
  // - 7 - 3 = 190. The portrait distance of 50 is set only to show it is not used.
  SetProperty("Vex-Softkey-Offset", "3");
  CGameConfig config;
  // The target (48 x 40) is wider than high: the landscape distances count.
  config.m_softkeyX[SoftkeyX_LeftLandscape] = 5;
  config.m_softkeyX[SoftkeyX_RightLandscape] = 7;
  config.m_softkeyX[SoftkeyX_LeftPortrait] = 50;
  CSoftkeyWidget w;
  // The offset is read when the widget is constructed, so the property must be set first.
  EXPECT_EQ(w.GetOffset(), 3);
  Configure(&w);
  w.SetRect(Rect(0, 0, 240, 20));
  w.UpdateLayout();
  EXPECT_EQ(R(w.GetLeftRect()), (std::vector<i16>{8, 5, 24, 10}));
  EXPECT_EQ(R(w.GetRightRect()), (std::vector<i16>{190, 2, 40, 16}));
}

TEST_F(SoftkeyTest, DrawsImagesMovedByTheOffsetAndTexts) {
  UseRecorder();
  CSoftkeyWidget w;
  Configure(&w);
  w.SetRect(Rect(0, 20, 240, 20));
  w.SetColors(0xFF445566, 0, 0);
  // The image offset moves the blit as (-x, +y): the right key's image lands at x 200 - 4 and y 20
  // + 2 - 1 = 21 on screen. The back text goes through the font, not the recorder, at widget
  // coordinates (0, 5).
  w.m_imageOffsetX = 4;
  w.m_imageOffsetY = -1;
  m_font.m_drawn.clear();
  EXPECT_TRUE(PaintFrame(&w));
  const std::vector<Draw>& draws = m_recorder->m_draws;
  ASSERT_EQ(draws.size(), 2u);
  EXPECT_EQ(draws[0].kind, Draw::kPrimitive);  // the background
  EXPECT_EQ(draws[0].color, 0xFF445566u);
  EXPECT_EQ(draws[1].kind, Draw::kBlit);  // the right key's image, moved by (-4, -1)
  EXPECT_EQ(draws[1].source, m_image.get());
  EXPECT_EQ(draws[1].tx, 200 - 4);
  EXPECT_EQ(draws[1].ty, 20 + 2 - 1);
  EXPECT_EQ(m_font.m_drawn, (std::vector<CFixedFont::Drawn>{{u"Back", 0, 5}}));
  // Transparent: only the keys.
  w.SetTransparent(true);
  m_recorder->m_draws.clear();
  EXPECT_TRUE(PaintFrame(&w));
  EXPECT_EQ(m_recorder->m_draws.size(), 1u);
}

TEST_F(SoftkeyTest, DisabledLabelsAreNotDrawnButStillWork) {
  UseRecorder();
  // With labels disabled the widget starts hidden and paints nothing, yet its layout still holds
  // the keys, and a tap at (210, 10) inside the right key {200, 2, 40, 16} still posts the SOFT2
  // release.
  SetProperty("Vex-Softkey-Disable", "True");
  CSoftkeyWidget w;
  EXPECT_FALSE(w.IsShown());
  Configure(&w);
  w.SetRect(Rect(0, 0, 240, 20));
  m_font.m_drawn.clear();
  EXPECT_TRUE(PaintFrame(&w));
  EXPECT_TRUE(m_recorder->m_draws.empty());
  EXPECT_TRUE(m_font.m_drawn.empty());
  EXPECT_EQ(R(w.GetRightRect()), (std::vector<i16>{200, 2, 40, 16}));
  EXPECT_TRUE(w.DispatchMessage(EventId_MouseButtonDown, 0, Point(210, 10)));
  EXPECT_TRUE(w.DispatchMessage(EventId_MouseButtonUp, 0, Point(210, 10)));
  Deliver();
  EXPECT_EQ(m_catcher->m_events, (std::vector<Posted>{{EventId_KeyReleased, KEYCODE_SOFT2, 0}}));
}

TEST_F(SoftkeyTest, TapsPostTheKeyRelease) {
  // Bottom strip at y 20: back text on the left {0, 5, 24, 10}, action
  // image on the right {200, 2, 40, 16}.
  const struct {
    // The left key covers screen x 0 to 23; a release 4 pixels past it still counts, while 6
    // pixels past it posts nothing. A release only posts when the press and the release fall on
    // the same key.
    const char* name;
    i32 pressX, pressY, releaseX, releaseY;
    std::vector<u32> keys;
  } cases[] = {
      {"left key", 10, 30, 10, 30, {KEYCODE_SOFT1}},
      {"right key", 220, 30, 220, 30, {KEYCODE_SOFT2}},
      {"released 4 pixels beyond the left key", 10, 30, 27, 30, {KEYCODE_SOFT1}},
      {"released 6 pixels beyond the left key", 10, 30, 29, 30, {}},
      {"released 5 pixels above the right key", 220, 30, 220, 22, {KEYCODE_SOFT2}},
      {"pressed beside both keys", 100, 30, 10, 30, {}},
      {"pressed on one, released on the other", 10, 30, 220, 30, {}},
      {"released outside the widget", 10, 30, 10, 5, {}},
  };
  CSoftkeyWidget w;
  Configure(&w);
  w.SetRect(Rect(0, 20, 240, 20));
  w.UpdateLayout();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    m_catcher->m_events.clear();
    EXPECT_TRUE(w.DispatchMessage(EventId_MouseButtonDown, 0, Point(c.pressX, c.pressY)));
    // The widget spans screen y 20 to 39, so the up message is taken only for releases at y 20 or
    // below; even when it is not taken, both pressed marks are cleared.
    const bool inside = c.releaseY >= 20;
    EXPECT_EQ(w.DispatchMessage(EventId_MouseButtonUp, 0, Point(c.releaseX, c.releaseY)), inside);
    EXPECT_FALSE(w.IsLeftPressed());
    EXPECT_FALSE(w.IsRightPressed());
    Deliver();
    std::vector<u32> keys;
    for (const Posted& p : m_catcher->m_events) {
      EXPECT_EQ(p.id, EventId_KeyReleased);
      keys.push_back(static_cast<u32>(p.p1));
    }
    EXPECT_EQ(keys, c.keys);
  }
  // A press marks one key; moves are not taken; a press outside forgets it.
  EXPECT_TRUE(w.DispatchMessage(EventId_MouseButtonDown, 0, Point(10, 30)));
  EXPECT_TRUE(w.IsLeftPressed());
  EXPECT_FALSE(w.DispatchMessage(EventId_MouseMove, 0, Point(12, 30)));
  EXPECT_TRUE(w.IsLeftPressed());
  EXPECT_FALSE(w.DispatchMessage(EventId_MouseButtonDown, 0, Point(10, 0)));
  EXPECT_FALSE(w.IsLeftPressed());
  // A disabled or hidden widget takes nothing.
  w.SetEnabled(false);
  // Once disabled, a press on the left key is not taken and no mark is set.
  EXPECT_FALSE(w.DispatchMessage(EventId_MouseButtonDown, 0, Point(10, 30)));
  EXPECT_FALSE(w.IsLeftPressed());
}

TEST_F(SoftkeyTest, TapsOnAWidgetItsParentClips) {
  // The strip reaches 20 pixels past the container's left edge; a tap on
  // the right key's visible part counts from the widget's own left edge.
  CContainerWidget root;
  root.SetRect(Rect(0, 0, 100, 20));
  CSoftkeyWidget w;
  root.AddChild(&w, 0);
  Configure(&w);
  // The right key sits at widget x 140 - 40 = 100, so it covers screen x 80 to 119, of which only
  // 80 to 99 lies inside the 100-wide container. The tap at screen x 90 is widget x 110, inside
  // the key.
  w.SetRect(Rect(-20, 0, 140, 20));
  w.UpdateLayout();
  ASSERT_EQ(R(w.GetRightRect()), (std::vector<i16>{100, 2, 40, 16}));
  EXPECT_TRUE(w.DispatchMessage(EventId_MouseButtonDown, 0, Point(90, 10)));
  EXPECT_TRUE(w.IsRightPressed());
  EXPECT_TRUE(w.DispatchMessage(EventId_MouseButtonUp, 0, Point(90, 10)));
  Deliver();
  EXPECT_EQ(m_catcher->m_events, (std::vector<Posted>{{EventId_KeyReleased, KEYCODE_SOFT2, 0}}));
}
