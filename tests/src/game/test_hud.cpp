// The heads-up display after scripted hits and misses (rock meter zones,
// sounds and popups, the streak panel and milestones, the star-power meter,
// the multiplier, the slide-in), the game's sprite hooks, and the star
// particles' motion scaled from the 320 x 480 reference screen.
#include <gtest/gtest.h>

#include <string>

#include "CHud.h"
#include "CRandGen.h"
#include "CStarParticle.h"
#include "Debug.h"
#include "GameNodeTestSupport.h"
#include "GameSpriteHooks.h"
#include "SG_Home.h"
#include "SG_Presenter.h"

namespace {

using gamenodetest::GameNodeTest;
using gameplaytest::ChartPlan;

class HudTest : public GameNodeTest {
 protected:
  void SetUp() override {
    GameNodeTest::SetUp();
    ChartPlan c;
    c.Note(48, 0);
    gamenodetest::Options o;
    o.fullFont = true;
    o.contentStarMeter = true;
    Start(c, o);
    LoadAll();
    ASSERT_NE(Hud(), nullptr);
  }
  // '+' a hit, '-' a miss.
  void Play(const std::string& steps) {
    for (char c : steps) Hud()->UpdateRockMeter(c == '+');
  }
  // A frame of only what draw() draws, painted as the node paints.
  template <typename F>
  void DrawAlone(F draw) {
    ClearScreen();
    m_game->BeginPaint();
    draw();
    m_game->EndPaint();
  }
};

struct MeterCase {
  const char* steps;
  i32 meter;
  i32 frame;       // the zone the meter shows
  int sound;       // 0 none, else which of the four crossing sounds the last step played
  i32 popup;       // message on the popup's first line
};

TEST_F(HudTest, TheRockMeterMovesThroughItsZonesWithSoundsAndMessages) {
  // Sounds: 1 up past 33, 2 up past 66, 3 down below 33, 4 down below 66.
  const MeterCase cases[] = {
      {"----", 34, 1, 0, 4},             // a miss shows message 4
      {"-----", 30, 0, 3, 8},            // 34 -> 30 falls below 33: message 8
      {"-----++", 34, 1, 1, 8},          // 32 -> 34 rises past 33
      {"++++++++", 66, 2, 2, -1},        // 64 -> 66 rises past 66
      {"++++++++-", 62, 1, 4, 4},        // 66 -> 62 falls below 66
      {"-------------", 0, 0, 0, 4},     // thirteen misses empty it
      {"-------------+", 2, 0, 0, 4},
  };
  for (const MeterCase& c : cases) {
    SCOPED_TRACE(c.steps);
    Hud()->ResetMeters();
    Hud()->ClearMessage();
    m_player->m_played.clear();
    Play(c.steps);
    EXPECT_EQ(Hud()->GetRockMeter(), c.meter);
    EXPECT_EQ(Hud()->m_pRockMeter->GetCurrentFrame(), c.frame);
    EXPECT_EQ(Hud()->IsRockMeterEmpty(), c.meter == 0);
    EXPECT_EQ(Hud()->GetPopupLine1(), c.popup);
    CMedia* sounds[] = {nullptr, m_stats->m_sndMeterUp33, m_stats->m_sndMeterUp66, m_stats->m_sndMeterDown33,
                        m_stats->m_sndMeterDown66};
    const std::string last(1, c.steps[std::string(c.steps).size() - 1]);
    m_player->m_played.clear();
    Hud()->ResetMeters();
    Play(std::string(c.steps).substr(0, std::string(c.steps).size() - 1));
    m_player->m_played.clear();
    Play(last);
    if (c.sound == 0) {
      EXPECT_TRUE(m_player->m_played.empty());
    } else {
      ASSERT_EQ(m_player->m_played.size(), 1u);
      EXPECT_EQ(m_player->m_played[0].media, sounds[c.sound]);
      EXPECT_EQ(m_player->m_played[0].priority, 255);
    }
    // The needle stands (50 - meter) x meter width / 100 from the meter.
    EXPECT_EQ(Hud()->GetNeedleOffset(), (50 - c.meter) * 20 / 100);
    EXPECT_EQ(Hud()->m_pNeedle->GetX(), Hud()->m_meterX + Hud()->GetNeedleOffset());
  }
}

TEST_F(HudTest, AFullMeterStaysFullButStillRunsTheStreakChecks) {
  Play(std::string(25, '+'));
  EXPECT_EQ(Hud()->GetRockMeter(), 100);
  const i32 needle = Hud()->GetNeedleOffset();
  m_stats->m_streak = 50;
  Play("+");
  EXPECT_EQ(Hud()->GetRockMeter(), 100);
  EXPECT_EQ(Hud()->GetNeedleOffset(), needle);
  EXPECT_EQ(Hud()->GetPopupLine1(), 0);
  EXPECT_EQ(Hud()->GetPopupStreak(), 50);
}

TEST_F(HudTest, TheStreakPanelAndMilestones) {
  SG_Presenter* panel = Hud()->m_pStreakPanel;
  EXPECT_LT(panel->GetDirection(), 0);  // starts turned around
  const struct {
    u32 streak;
    bool hit;
    i32 direction;
    bool milestone;
  } steps[] = {{24, true, -1, false}, {25, true, 1, false}, {26, true, 1, false}, {0, false, -1, false},
               {0, true, -1, false},  {50, true, -1, true}, {25, true, 1, false}, {100, true, 1, true},
               {150, true, 1, true}};
  for (const auto& s : steps) {
    SCOPED_TRACE(s.streak);
    m_stats->m_streak = s.streak;
    Hud()->ClearMessage();
    m_stats->m_highwayFxState = 0;
    m_player->m_played.clear();
    Hud()->UpdateRockMeter(s.hit);
    EXPECT_EQ(panel->GetDirection() > 0 ? 1 : -1, s.direction);
    if (s.milestone) {
      EXPECT_EQ(Hud()->GetPopupLine1(), 0);
      EXPECT_EQ(Hud()->GetPopupStreak(), static_cast<i32>(s.streak));
      EXPECT_EQ(m_stats->m_highwayFxState, 2u);
      EXPECT_EQ(m_player->CountPlayed(m_stats->m_sndStarPowerOn), 1u);
    } else if (s.hit) {
      EXPECT_EQ(Hud()->GetPopupLine1(), -1);
    }
  }
}

TEST_F(HudTest, APopupShowsForASecondAndANewerMessageReplacesIt) {
  Hud()->ShowMessage(1, 2);
  EXPECT_EQ(Hud()->GetPopupLine2(), 2);
  Hud()->Update(999);
  EXPECT_EQ(Hud()->GetPopupMs(), 1);
  Hud()->ShowMessage(5, -1);
  EXPECT_EQ(Hud()->GetPopupMs(), 1000);
  EXPECT_EQ(Hud()->GetPopupLine2(), -1);
  Hud()->Update(1000);
  EXPECT_EQ(Hud()->GetPopupMs(), 0);
  // The texts come from the archive.
  EXPECT_EQ(std::u16string(Hud()->GetMessageText(4).GetBuffer()), u"A4");
}

TEST_F(HudTest, TheStarPowerMeterFillsAndShowsWhenItIsReady) {
  const struct {
    i32 value;
    u8 ready;
    i32 animation;
  } steps[] = {{25, 0, 7}, {50, 1, 8}, {100, 1, 8}, {30, 1, 8}, {0, 0, 7}};
  for (const auto& s : steps) {
    SCOPED_TRACE(s.value);
    Hud()->SetStarPowerMeter(s.value);
    EXPECT_EQ(m_stats->m_starPowerReady, s.ready);
    EXPECT_EQ(Hud()->m_pStarMeter->GetAnimationID(), s.animation);
    EXPECT_EQ(Hud()->GetStarFill(), s.value * 20 / 100);
    EXPECT_EQ(Hud()->m_pStarMeterFill->GetX(), Hud()->m_pStarMeter->GetX() - Hud()->GetStarFill());
  }
}

TEST_F(HudTest, TheMultiplierShowsTheEffectiveMultiplierByCharacter) {
  const struct {
    u32 multiplier;
    u8 starPower;
    u8 character;
  } cases[] = {{1, 0, 0}, {2, 0, 4}, {1, 1, 5}, {3, 0, 6}, {4, 0, 7}, {2, 1, 8}, {3, 1, 9}, {4, 1, 10}};
  for (const auto& c : cases) {
    m_stats->m_multiplier = c.multiplier;
    m_stats->m_starPowerActive = c.starPower;
    Hud()->RefreshMultiplier();
    EXPECT_EQ(Hud()->m_pMultiplier->GetCharacterID(), c.character) << c.multiplier << " " << int(c.starPower);
  }
  // Hidden: character 0 (5 in star power) on its first frame.
  Hud()->UpdateMultiplier(false);
  EXPECT_EQ(Hud()->m_pMultiplier->GetCharacterID(), 5);
  EXPECT_EQ(Hud()->m_pMultiplier->GetCurrentFrame(), 0);
  m_stats->m_starPowerActive = 0;
}

TEST_F(HudTest, SlideInInterpolatesUntilTheDurationHasPassed) {
  CHud* hud = Hud();
  // The meter starts in its middle zone, as its value says.
  EXPECT_EQ(hud->m_pRockMeter->GetCurrentFrame(), 1);
  EXPECT_EQ(hud->m_pRockMeter->GetX(), 240 + 55);
  EXPECT_EQ(hud->m_pScorePanel->GetX(), -55);
  EXPECT_FALSE(hud->SlideIn(375, 750));
  EXPECT_EQ(hud->m_pRockMeter->GetX(), hud->m_meterStartX + (hud->m_meterX - hud->m_meterStartX) * 50 / 100);
  EXPECT_EQ(hud->m_pScorePanel->GetX(), -55 + (hud->m_streakX + 55) * 50 / 100);
  EXPECT_FALSE(hud->SlideIn(750, 750));
  EXPECT_EQ(hud->m_pRockMeter->GetX(), hud->m_meterX);
  EXPECT_TRUE(hud->SlideIn(751, 750));
  // Targets on the 240 x 320 screen: the panels 2 % in, the meter 98 % in
  // less half the overlay's width (24), the multiplier at point 2 from
  // point 0.
  EXPECT_EQ(hud->m_pScorePanel->GetX(), 4);
  EXPECT_EQ(hud->m_pScorePanel->GetY(), 6);
  EXPECT_EQ(hud->m_pRockMeter->GetX(), 235 - 12);
  EXPECT_EQ(hud->m_pMultiplier->GetX(), m_stats->m_layoutPoints[2].x + 120);
  EXPECT_EQ(AssertGetCount(), 0u) << AssertGetLastExpression();
}

// The two danger indicators warn, looping, while the rock meter shows its
// low zone (from the update after the meter's own), and go back to their
// plain animations, played once, when it leaves it.
TEST_F(HudTest, TheDangerIndicatorsWarnWhileTheMeterIsLow) {
  m_game->StartSong();
  ASSERT_TRUE(StepUntil(SongPhase_Playing));
  SG_Presenter* dangerA = m_game->m_pDangerA;
  SG_Presenter* dangerB = m_game->m_pDangerB;
  const struct {
    const char* steps;
    i32 meter;
    bool low;
  } cases[] = {{"-----", 30, true}, {"++", 34, false}, {"--", 26, true}};
  bool wasLow = false;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.steps);
    Play(c.steps);
    ASSERT_EQ(Hud()->GetRockMeter(), c.meter);
    Step(10);
    EXPECT_EQ(dangerA->GetAnimationID(), wasLow ? 5 : 0);  // the display takes the new zone in this update
    Step(10);
    EXPECT_EQ(dangerA->GetAnimationID(), c.low ? 5 : 0);
    EXPECT_EQ(dangerB->GetAnimationID(), c.low ? 6 : 1);
    Step(400);  // longer than the animations
    EXPECT_EQ(dangerA->IsFinished(), !c.low);
    EXPECT_EQ(dangerB->IsFinished(), !c.low);
    ASSERT_TRUE(PaintFrame());
    for (const CLayoutPoint& p : m_game->m_hudPos) {
      EXPECT_EQ(Pixel(p.x, p.y - 6) == gamenodetest::kMarkColor, c.low) << p.x << ", " << p.y;
    }
    wasLow = c.low;
  }
}

// The star meter and its fill show the part the star-power meter has
// filled: that many 100ths of the meter's width, left of its centre, where
// the clip ends. Laid out as the content lays it out on the 240 x 320
// screen, the meter's 20 pixels stand at x 223 (columns 213..232, centre
// 233) and the fill reaches from its position rightwards, past the centre
// when unclipped; the star meter's front, whose 8 x 8 covers columns
// 219..226, is drawn over both.
TEST_F(HudTest, TheStarMeterShowsItsFilledPart) {
  Hud()->SlideIn(751, 750);
  const i32 y = Hud()->m_starFillY;
  ASSERT_EQ(Hud()->m_starMeterX, 223);
  const struct {
    i32 value;
    i32 first;  // the first column shown, -1 for none
  } cases[] = {{0, -1}, {10, 231}, {20, 229}, {30, 227}};
  for (const auto& c : cases) {
    Hud()->SetStarPowerMeter(c.value);
    DrawAlone([&] { Hud()->Draw(false, false); });
    i32 first = -1;
    i32 last = -1;
    for (i32 col = 0; col < 240; ++col) {
      if (Pixel(col, y) != gamenodetest::kWideColor) continue;
      if (first < 0) first = col;
      last = col;
    }
    EXPECT_EQ(first, c.first) << c.value;
    EXPECT_EQ(last, c.first < 0 ? -1 : 232) << c.value;
  }
}

// The popup in font 3 (characters 6 pixels apart, lines 7 high) on the
// 240 x 320 screen: each line centred, the first raised 12 pixels over the
// middle (y 144), the second one line below it; message 0 shows the streak
// before its text.
TEST_F(HudTest, ThePopupStandsRaisedOverTheMiddleWithItsSecondLineBelow) {
  const struct {
    i32 line1, line2, streak;
    std::vector<CLayoutPoint> glyphs;
  } cases[] = {
      {1, 2, 0, {{114, 144}, {120, 144}, {114, 151}, {120, 151}}},        // "A1" over "A2"
      {0, -1, 50, {{108, 144}, {114, 144}, {120, 144}, {126, 144}}},      // "50A0"
      {10, -1, 0, {{111, 144}, {117, 144}, {123, 144}}},                  // "A10"
  };
  for (const auto& c : cases) {
    m_stats->m_streak = static_cast<u32>(c.streak);
    if (c.streak != 0) Hud()->UpdateRockMeter(true);
    Hud()->ShowMessage(c.line1, c.line2);
    DrawAlone([&] { Hud()->Draw(false, true); });
    const std::vector<CLayoutPoint> glyphs = GlyphOrigins();
    ASSERT_EQ(glyphs.size(), c.glyphs.size()) << c.line1;
    for (size_t i = 0; i < glyphs.size(); ++i) {
      EXPECT_EQ(glyphs[i].x, c.glyphs[i].x) << c.line1 << " " << i;
      EXPECT_EQ(glyphs[i].y, c.glyphs[i].y) << c.line1 << " " << i;
    }
  }
  // Without the popup asked for, or once its second has run out, none.
  DrawAlone([&] { Hud()->Draw(false, false); });
  EXPECT_TRUE(GlyphOrigins().empty());
  Hud()->Update(1000);
  DrawAlone([&] { Hud()->Draw(false, true); });
  EXPECT_TRUE(GlyphOrigins().empty());
}

// The score (font 1) and the streak (font 2) stand right-aligned at the
// point the panel's sprite gives and centred on it (lines 7 high: the top
// 3 above); the streak only from 25 on.
TEST_F(HudTest, TheScoreAndTheStreakStandRightAligned) {
  const struct {
    bool streak;
    u32 value;
    i32 firstX;  // -1: nothing drawn
  } cases[] = {{false, 7, 94}, {false, 1234, 76}, {false, 0, 94}, {true, 24, -1}, {true, 25, 88}, {true, 150, 82}};
  for (const auto& c : cases) {
    if (c.streak) {
      m_stats->m_streak = c.value;
      DrawAlone([&] { Hud()->DrawStreakText(100, 50); });
    } else {
      m_stats->m_score = c.value;
      DrawAlone([&] { Hud()->DrawScoreText(100, 50); });
    }
    const std::vector<CLayoutPoint> glyphs = GlyphOrigins();
    if (c.firstX < 0) {
      EXPECT_TRUE(glyphs.empty()) << c.value;
      continue;
    }
    ASSERT_FALSE(glyphs.empty()) << c.value;
    EXPECT_EQ(glyphs.front().x, c.firstX) << c.value;
    EXPECT_EQ(glyphs.back().x, 94) << c.value;
    EXPECT_EQ(glyphs.front().y, 47) << c.value;
  }
  m_stats->m_streak = 0;
  m_stats->m_score = 0;
}

TEST_F(HudTest, TheSpriteHookDrawsTextsHidesLayoutSpritesAndMeasuresPoints) {
  SG_Home* home = SG_Home::GetInstance();
  const u16 plain = gamenodetest::Sprite_Plain;
  const u16 streak = gamenodetest::Sprite_Streak;
  const u16 score = gamenodetest::Sprite_Score;
  const u16 tag9 = gamenodetest::Sprite_TagBase + 6;
  const u16 tag48 = gamenodetest::Sprite_TagBase + 15;
  ASSERT_EQ(home->GetSpriteTag(tag9), 9);
  ASSERT_EQ(home->GetSpriteTag(tag48), 48);
  const struct {
    u32 pass;
    u16 sprite;
    bool handled;
  } cases[] = {{SG_Pass_Draw, plain, false},   {SG_Pass_Draw, streak, true}, {SG_Pass_Draw, score, true},
               {SG_Pass_Draw, tag9, true},     {SG_Pass_Draw, tag48, true},  {SG_Pass_HitTest, tag9, false},
               {SG_Pass_Bounds, plain, false}, {SG_Pass_Bounds, score, false}, {SG_Pass_Bounds, tag48, true}};
  for (const auto& c : cases) {
    EXPECT_EQ(gamehooks::Sprite(c.pass, nullptr, 0, 0, c.sprite, 10, -20), c.handled) << c.pass << " " << c.sprite;
  }
  // Measured: the sprite's centre (2 x 2) from the presenter's position.
  EXPECT_EQ(m_stats->m_layoutPoints[3].x, 11);
  EXPECT_EQ(m_stats->m_layoutPoints[3].y, -19);
  const struct {
    u8 tag;
    i32 point;
  } points[] = {{12, 1}, {13, 2}, {48, 3}, {16, 4}, {17, 5}, {3, 6}, {8, 11}, {11, 14}, {14, -1}, {1, -1}};
  for (const auto& p : points) EXPECT_EQ(gamehooks::LayoutPointOfTag(p.tag), p.point) << int(p.tag);
}

// ---------------------------------------------------------------------------
// Star particles

TEST_F(HudTest, ParticleScaleComesFromTheScreenBy1616Division) {
  // 240 x 320: three quarters across, two thirds down (truncated).
  EXPECT_EQ(m_stats->m_particleScaleX, 0xC000);
  EXPECT_EQ(m_stats->m_particleScaleY, 0xAAAA);
}

TEST_F(HudTest, ASpawnedParticleFliesUpwardsWithinItsRanges) {
  CRandGen::GetInstance()->Seed(7);
  CStarParticle* p = m_game->m_pParticles[0];
  for (int i = 0; i < 50; ++i) {
    for (i32 angle : {0, 100}) {
      p->Spawn(30, 40, angle);
      EXPECT_TRUE(p->IsAlive());
      EXPECT_EQ(p->m_x, 30 << 16);
      EXPECT_EQ(p->m_y, 40 << 16);
      EXPECT_GE(p->m_lifetimeMs, 1600);
      EXPECT_LE(p->m_lifetimeMs, 1999);
      EXPECT_GT(p->m_vx, -(40 << 16));
      EXPECT_LE(p->m_vx, 40 << 16);
      const i32 top = angle == 100 ? 650 : 500;
      EXPECT_GT(p->m_vy, -(top << 16)) << angle;
      EXPECT_LE(p->m_vy, -((top - 200) << 16)) << angle;
      EXPECT_GE(p->m_pPresenter->GetAnimationID(), 3);
      EXPECT_LE(p->m_pPresenter->GetAnimationID(), 6);
    }
  }
}

TEST_F(HudTest, AParticleMovesByItsSpeedBeforeGravityAndDiesAtItsLifetime) {
  CStarParticle* p = m_game->m_pParticles[0];
  p->Spawn(100, 200, 0);
  p->m_vx = 20 << 16;
  p->m_vy = -400 << 16;
  p->m_lifetimeMs = 300;
  p->Update(100);
  // 0.1 s (6553 / 65536 in 16.16): y moves by -40 x 2/3, x by 2 x 3/4.
  const i64 t = (100LL << 16) / 1000;
  const i64 dy = (((-400LL << 16) * t) >> 16) * 0xAAAA >> 16;
  const i64 dx = (((20LL << 16) * t) >> 16) * 0xC000 >> 16;
  EXPECT_EQ(p->m_y, (200 << 16) + dy);
  EXPECT_EQ(p->m_x, (100 << 16) + dx);
  EXPECT_NEAR(p->m_y / 65536.0, 200 - 40 * 2.0 / 3, 0.01);
  EXPECT_EQ(p->m_vy, (-400 << 16) + ((980LL << 16) * t >> 16));
  EXPECT_TRUE(p->IsAlive());
  p->Update(200);  // age equal to the lifetime ends it
  EXPECT_FALSE(p->IsAlive());
}

TEST_F(HudTest, ABurstTakesFreeParticlesAndAFullPoolTakesNoMore) {
  m_game->LaneStarBurst(1, 10, 60);
  u32 alive = 0;
  for (CStarParticle* p : m_game->m_pParticles) alive += p->IsAlive() ? 1 : 0;
  EXPECT_EQ(alive, 10u);
  EXPECT_EQ(m_game->m_pParticles[0]->m_x >> 16, m_game->m_pLaneBurstPoints[1].x);
  for (u32 i = 0; i < 40; ++i) m_game->SpawnStarParticle(5, 5, 0);
  CStarParticle* last = m_game->m_pParticles[39];
  const i32 x = last->m_x;
  m_game->SpawnStarParticle(77, 77, 0);
  for (CStarParticle* p : m_game->m_pParticles) EXPECT_NE(p->m_x, 77 << 16);
  EXPECT_EQ(last->m_x, x);
  m_game->RestartSong();
  for (CStarParticle* p : m_game->m_pParticles) EXPECT_FALSE(p->IsAlive());
}

}  // namespace
