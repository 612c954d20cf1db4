// The achievements on the game's application over an archive built at test
// time: the gallery's pictures from the player's achievement bits (and the
// unlock-all cheat), its neighbours, counter and moves, the plain pictures
// drawn while it moves; accept and back in the gallery, also while back's
// outro plays; the presentation of one new achievement and how it ends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CAchievementsScene.h"
#include "CGameConfig.h"
#include "CGameData.h"
#include "CPlayerStats.h"
#include "CResource.h"
#include "CResourceManager.h"
#include "EventIds.h"
#include "KeyCodes.h"
#include "SceneFixture.h"
#include "SceneSupport.h"

using scenetest::DrawnAt;
using scenetest::SceneContent;
using scenetest::SceneTest;

namespace {

class AchievementsTest : public SceneTest {
 protected:
  // The scene (presenting newIndex when it is not negative) over the bits.
  void StartGallery(u32 bits, bool cheat = false, i32 newIndex = -1) {
    Start(SceneContent(), [newIndex] {
      CAchievementsScene* scene = new CAchievementsScene();
      if (newIndex >= 0) scene->ShowNewAchievement(newIndex);
      return scene;
    }, false);
    CPlayerStats::GetInstance()->m_achievements = bits;
    m_app->m_cheats[Cheat_UnlockAll] = cheat ? 1 : 0;
    Begin();
    for (int i = 0; i < 4; ++i) Frame();
    ASSERT_NE(Screen(), nullptr);
  }
  CAchievementsScene* Scene() const { return dynamic_cast<CAchievementsScene*>(Current()); }
  CAchievementsScreen* Screen() const {
    return Scene() != nullptr ? dynamic_cast<CAchievementsScreen*>(Scene()->GetCurrentNode()) : nullptr;
  }
  ICRenderSurface* Image(u32 id) const {
    CResource* r = nullptr;
    return m_app->m_pResourceManager->FindResource(id, &r) ? static_cast<ICRenderSurface*>(r->GetObject()) : nullptr;
  }
  // The picture item i shows, as its resource id (0 when none matches).
  u32 PictureOf(i32 i) const {
    ICRenderSurface* shown = Screen()->GetImageWidget(i)->GetImage();
    for (u32 id = 0x21D; id <= 0x23F; ++id) {
      if (shown != nullptr && Image(id) == shown) return id;
    }
    return 0;
  }
  bool Shown(i32 i) const { return Screen()->GetImageWidget(i)->IsVisible(); }
  std::u16string Counter() const { return Screen()->GetCounterText(); }
  void WaitIdle() {
    for (int i = 0; i < 6 && Screen()->GetTransitionState() != Transition_Idle; ++i) Frame();
  }
};

TEST_F(AchievementsTest, TheGalleryShowsPicturesByTheAchievementBits) {
  const struct {
    const char* name;
    u32 bits;
    bool cheat;
    std::vector<u32> current;     // the pictures of items 0, 1, 2 when current
    std::vector<u32> neighbours;  // items 30, 29, 1, 2 beside item 0
  } cases[] = {
      {"none", 0, false, {0x21D, 0x21D, 0x21D}, {0x220, 0x220, 0x220, 0x220}},
      {"items 0 and 2, 29", (1u << 0) | (1u << 2) | (1u << 29), false, {0x221, 0x21D, 0x223},
       {0x220, 0x21F, 0x220, 0x21F}},
      {"the cheat", 0, true, {0x221, 0x222, 0x223}, {0x21F, 0x21F, 0x21F, 0x21F}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StartGallery(c.bits, c.cheat);
    CAchievementsScreen* s = Screen();
    ASSERT_EQ(s->GetItemCount(), 31);
    EXPECT_EQ(PictureOf(0), c.current[0]);
    EXPECT_EQ((std::vector<u32>{PictureOf(30), PictureOf(29), PictureOf(1), PictureOf(2)}), c.neighbours);
    for (i32 i : {0, 30, 29, 1, 2}) EXPECT_TRUE(Shown(i)) << i;
    EXPECT_FALSE(Shown(15));
    EXPECT_EQ(Counter(), u"1/31");
    EXPECT_TRUE(s->GetCounterWidget()->IsVisible());
    EXPECT_TRUE(s->GetDescriptionWidget(0)->IsVisible());
    EXPECT_EQ(std::u16string(s->GetDescriptionWidget(0)->GetText()), u"Deed 0");
    EXPECT_FALSE(s->GetBadgeWidget()->IsVisible());
    // Two moves right: each plays the move sound once.
    for (i32 next : {1, 2}) {
      ClearPlayed();
      WaitIdle();
      Press(KEYCODE_RIGHT);
      EXPECT_EQ(PlayedCount(Media(RES_SND_MENU_MOVE)), 1);
      WaitIdle();
      EXPECT_EQ(s->GetSelected(), next);
      EXPECT_EQ(PictureOf(next), c.current[next]);
    }
    EXPECT_EQ(Counter(), u"3/31");
    m_app.reset();
  }
}

TEST_F(AchievementsTest, WhileTheCarouselMovesItShowsPlainPictures) {
  // Items 1, 3 and 29 unlocked, the gallery on item 0. While it moves, the
  // current item's plain picture (27 x 20 when locked) is centred in anchor
  // 13 (60, 60, 120, 120); the neighbours stand at their anchors' origins:
  // the previous two at (20, 8) and (30, 80), the next two at (150, 80) and
  // (190, 80), and the third one in the direction of the move at (100, 140).
  const DrawnAt current = {60 + (120 - 27) / 2, 60 + (120 - 20) / 2};
  const struct {
    u16 key;
    std::vector<DrawnAt> unlocked;  // 0x21F, in the order of the items
    std::vector<DrawnAt> locked;    // 0x220
  } cases[] = {
      // Items 1, 3 and 29; items 0, 2 and 30.
      {KEYCODE_RIGHT, {{150, 80}, {100, 140}, {30, 80}}, {current, {190, 80}, {20, 8}}},
      // Items 1 and 29; items 0, 2, 28 and 30.
      {KEYCODE_LEFT, {{150, 80}, {30, 80}}, {current, {190, 80}, {100, 140}, {20, 8}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    StartGallery((1u << 1) | (1u << 3) | (1u << 29));
    WaitIdle();
    RecordDrawing();
    Send(EventId_KeyPressed, c.key);
    Send(EventId_KeyReleased, c.key);
    Frame(1);
    ASSERT_EQ(Screen()->GetTransitionState(), Transition_Alternate);
    EXPECT_EQ(DrawnImages(0x21F), c.unlocked);
    EXPECT_EQ(DrawnImages(0x220), c.locked);
    m_app.reset();
  }
}

TEST_F(AchievementsTest, MovesWrapAroundTheEnds) {
  StartGallery(0);
  Press(KEYCODE_LEFT);
  WaitIdle();
  EXPECT_EQ(Screen()->GetSelected(), 30);
  EXPECT_EQ(Counter(), u"31/31");
  EXPECT_EQ(std::u16string(Screen()->GetDescriptionWidget(30)->GetText()), u"Deed 30");
  Press(KEYCODE_RIGHT);
  WaitIdle();
  EXPECT_EQ(Counter(), u"1/31");
}

TEST_F(AchievementsTest, AcceptKeepsTheGalleryAndBackEndsIt) {
  StartGallery(1u);
  EXPECT_TRUE(CGameData::GetInstance()->AreVolumeKeysIgnored());
  WaitIdle();
  ClearPlayed();
  Send(EventId_WidgetAction);
  Frame();
  Frame();
  // The select sound, and the gallery goes on idle (no outro).
  EXPECT_EQ(PlayedCount(Media(RES_SND_MENU_SELECT)), 1);
  ASSERT_NE(Screen(), nullptr);
  EXPECT_EQ(Screen()->GetResult(), 0u);
  EXPECT_EQ(Screen()->GetTransitionState(), Transition_Idle);
  EXPECT_EQ(Scene()->GetResult(), 0u);
  // Back plays the outro first, then ends the scene with 2.
  Press(KEYCODE_SOFT1);
  EXPECT_EQ(RunToEnd(), RootState_Exit);
  EXPECT_EQ(PlayedCount(Media(RES_SND_MENU_BACK)), 1);
  EXPECT_FALSE(CGameData::GetInstance()->AreVolumeKeysIgnored());
}

TEST_F(AchievementsTest, MovesWhileBackWaitsForTheOutroChangeNothing) {
  for (u16 key : {KEYCODE_LEFT, KEYCODE_RIGHT}) {
    SCOPED_TRACE(key);
    StartGallery(0);
    WaitIdle();
    // Back, then the key while its outro plays (frames of 1 ms).
    Send(EventId_KeyPressed, KEYCODE_SOFT1);
    Send(EventId_KeyReleased, KEYCODE_SOFT1);
    for (int i = 0; i < 3 && Screen()->GetTransitionState() != Transition_Outro; ++i) Frame(1);
    ASSERT_EQ(Screen()->GetTransitionState(), Transition_Outro);
    ClearPlayed();
    Send(EventId_KeyPressed, key);
    Send(EventId_KeyReleased, key);
    Frame(1);
    EXPECT_EQ(PlayedCount(Media(RES_SND_MENU_MOVE)), 0);
    EXPECT_EQ(RunToEnd(), RootState_Exit);
    EXPECT_EQ(PlayedCount(Media(RES_SND_MENU_BACK)), 1);
    m_app.reset();
  }
}

TEST_F(AchievementsTest, ANewAchievementIsPresentedAlone) {
  StartGallery(1u << 5, false, 5);
  CAchievementsScreen* s = Screen();
  ASSERT_TRUE(s->IsShowingNew());
  // Idle at once, without the intro.
  EXPECT_EQ(s->GetTransitionState(), Transition_Idle);
  EXPECT_EQ(s->GetSelected(), 5);
  EXPECT_EQ(PictureOf(5), 0x226u);
  EXPECT_TRUE(s->GetBadgeWidget()->IsVisible());
  // The 25 x 20 badge in the middle of the picture anchor (10, 40, 220, 240).
  const CRect* badge = s->GetBadgeWidget()->GetRect();
  EXPECT_EQ((std::vector<i32>{badge->x, badge->y, badge->w, badge->h}), (std::vector<i32>{107, 150, 25, 20}));
  EXPECT_FALSE(s->GetCounterWidget()->IsVisible());
  for (i32 i : {3, 4, 6, 7}) EXPECT_FALSE(Shown(i)) << i;
  EXPECT_TRUE(s->GetSoftkeyWidget()->HasActionKey());
  // Left and right change nothing and play nothing.
  ClearPlayed();
  Press(KEYCODE_LEFT);
  Press(KEYCODE_RIGHT);
  for (int i = 0; i < 4; ++i) Frame();
  EXPECT_EQ(s->GetSelected(), 5);
  EXPECT_TRUE(m_player->m_played.empty());
  // Accept ends the scene with 1.
  Press(KEYCODE_SOFT2);
  EXPECT_EQ(RunToEnd(), RootState_Shell);
  EXPECT_EQ(PlayedCount(Media(RES_SND_MENU_SELECT)), 1);
}

TEST_F(AchievementsTest, BackEndsAPresentationWithTwo) {
  StartGallery(1u << 5, false, 5);
  ClearPlayed();
  Press(KEYCODE_SOFT1);
  EXPECT_EQ(RunToEnd(), RootState_Exit);
  EXPECT_EQ(PlayedCount(Media(RES_SND_MENU_BACK)), 1);
}

TEST_F(AchievementsTest, ANewAchievementOutsideTheListShowsTheGallery) {
  StartGallery(0, false, 40);
  EXPECT_FALSE(Screen()->IsShowingNew());
  EXPECT_EQ(Screen()->GetSelected(), 0);
  EXPECT_EQ(Counter(), u"1/31");
}

}  // namespace
