// The game node's phase machine on a fixed clock: loading in steps from the
// song's part files, count-in, slide-in, play, pause and resume, the end of
// a song as completed or failed, and the events the node acts on.
#include <gtest/gtest.h>

#include <ostream>

#include "CApp.h"
#include "CGameConfig.h"
#include "CHud.h"
#include "CResource.h"
#include "CResourceManager.h"
#include "CSong.h"
#include "CSongListMgr.h"
#include "Debug.h"
#include "EventIds.h"
#include "GameNodeTestSupport.h"
#include "GameSprites.h"
#include "SG_Home.h"
#include "SG_Presenter.h"

namespace {

using gamenodetest::GameNodeTest;
using gamesprites::Place;
using gamenodetest::Options;
using gameplaytest::ChartPlan;

// Eight beats at 120 per minute (500 ms each): the chart ends at 4500 ms.
ChartPlan SmallChart() {
  ChartPlan c;
  c.Note(48, 0).Note(96, 1).Note(144, 2).Note(192, 0, 96);
  return c;
}

// The debug read-out's lines, as text and as pixels (with the full test
// font every character is a 4 x 6 block, 6 pixels apart).
class DebugReadoutTest : public GameNodeTest {
 protected:
  i32 DebugLineRow(i32 line) { return 10 + line * gamesprites::LineHeight(3) + 3; }
  // The rightmost lit pixel of a row left of x 160, -1 when none.
  i32 LastLit(i32 y) {
    i32 last = -1;
    for (i32 x = 0; x < 160; ++x) {
      if (Pixel(x, y) != 0) last = x;
    }
    return last;
  }
  void ExpectDebugLines(const std::u16string (&want)[CStrumvaleGame::kDebugInfoLines]) {
    CStrWChar lines[CStrumvaleGame::kDebugInfoLines];
    m_game->FormatDebugInfo(lines);
    for (u32 i = 0; i < CStrumvaleGame::kDebugInfoLines; ++i) {
      EXPECT_EQ(std::u16string(lines[i].GetBuffer() != nullptr ? lines[i].GetBuffer() : u""), want[i]) << i;
    }
  }
  void ExpectDebugPixels(const std::u16string (&want)[CStrumvaleGame::kDebugInfoLines]) {
    for (u32 i = 0; i < CStrumvaleGame::kDebugInfoLines; ++i) {
      const i32 y = DebugLineRow(static_cast<i32>(i));
      EXPECT_EQ(LastLit(y), 6 * static_cast<i32>(want[i].size()) - 3) << i;
      EXPECT_EQ(Pixel(0, y - 4), 0u) << i;  // the gap between two lines
    }
  }
};

TEST_F(GameNodeTest, LoadingTakesOneUpdatePerStepAndEndsReady) {
  Start(SmallChart());
  EXPECT_EQ(m_stats->m_phase, SongPhase_Loading);
  EXPECT_FALSE(m_game->Paint());
  const u32 updates = LoadAll();
  // Fifteen steps, plus any repeats of the sprite queue's step.
  EXPECT_GE(updates, 15u);
  EXPECT_EQ(m_stats->m_phase, SongPhase_Ready);
  EXPECT_TRUE(m_game->IsLoaded());
  EXPECT_FALSE(m_game->IsLoadFailed());
  EXPECT_FALSE(m_game->Paint());
  // Everything the song needs is in place.
  ASSERT_NE(Hud(), nullptr);
  EXPECT_NE(m_game->m_pLaneButtons[3], nullptr);
  EXPECT_NE(m_game->m_pParticles[39], nullptr);
  EXPECT_EQ(m_game->m_chart.At(1, 96), NoteByte_Head);
  EXPECT_EQ(std::u16string(m_game->m_title.GetBuffer()), u"AA A");
  EXPECT_EQ(std::u16string(m_game->m_byText.GetBuffer()), u"AA");
  EXPECT_NE(m_stats->m_sndSlideIn, nullptr);
  EXPECT_NE(m_stats->m_sndMiss, nullptr);
  EXPECT_TRUE(SG_Home::GetInstance()->IsLoaded(0, 3));
  EXPECT_TRUE(SG_Home::GetInstance()->IsLoaded(CHud::kArchetype, 10));
  EXPECT_EQ(AssertGetCount(), 0u) << AssertGetLastExpression();
  // Waiting keeps the phase; the deletion gives every sprite and sound back.
  Step(50);
  EXPECT_EQ(m_stats->m_savedPhase, SongPhase_Ready);
  m_game.reset();
  EXPECT_FALSE(SG_Home::GetInstance()->IsLoadedArchetype(0));
  EXPECT_FALSE(SG_Home::GetInstance()->IsLoadedArchetype(CHud::kArchetype));
  EXPECT_EQ(m_stats->m_sndSlideIn, nullptr);
  EXPECT_EQ(AssertGetCount(), 0u) << AssertGetLastExpression();
}

// Sound 0x0900025E comes and goes with the song's other sound effects, and
// nothing in a whole song plays it.
TEST_F(GameNodeTest, TheSpareSoundComesAndGoesWithTheSongsSoundsAndNeverPlays) {
  constexpr u32 kSpare = 0x0900025E;
  constexpr u32 kSlideIn = 0x09000294;
  Options o;
  o.cheats = true;
  ChartPlan chart;
  chart.Phrase(48, 60).Note(48, 0).Note(96, 1).Phrase(144, 60).Note(144, 2).Note(192, 0, 96);
  Start(chart, o);
  CResourceManager* manager = CApp::GetResourceManager();
  ASSERT_NE(manager, nullptr);
  CResource* resource = nullptr;
  // Loaded in the update that loads the others.
  while (m_stats->m_phase == SongPhase_Loading && m_stats->m_sndSlideIn == nullptr) {
    EXPECT_EQ(m_stats->m_snd48, nullptr);
    EXPECT_FALSE(manager->FindResource(kSpare, &resource));
    Step(50);
  }
  ASSERT_NE(m_stats->m_snd48, nullptr);
  ASSERT_TRUE(manager->FindResource(kSpare, &resource));
  EXPECT_EQ(resource->GetObject(), m_stats->m_snd48);
  EXPECT_EQ(resource->GetRefCount(), 1u);
  LoadAll();

  // A whole song with a bad press, then played by the autoplay cheat with
  // its phrases completed and star power used: many effects play, never
  // this one.
  m_game->StartSong();
  ASSERT_TRUE(StepUntil(SongPhase_Playing));
  Send(EventId_Key1Down);
  Step(20);
  Send(EventId_Key1Up);
  EXPECT_EQ(m_stats->m_badPresses, 1u);
  m_config->m_cheats[Cheat_Autoplay] = 1;
  while (m_stats->m_phase == SongPhase_Playing) {
    Step(20);
    if (m_game->m_starPowerMeter >= 50) Send(EventId_StarPower);
  }
  m_config->m_cheats[Cheat_Autoplay] = 0;
  ASSERT_TRUE(StepUntil(SongPhase_Finished));
  EXPECT_EQ(m_stats->m_starPowerUses, 1u);
  for (CMedia* played : {m_stats->m_sndMiss, m_stats->m_sndSlideIn, m_stats->m_sndPhraseDone,
                         m_stats->m_sndStarPowerReady, m_stats->m_sndStarPowerOn, m_stats->m_sndOutro}) {
    EXPECT_GE(m_player->CountPlayed(played), 1u);
  }
  EXPECT_EQ(m_player->CountPlayed(m_stats->m_snd48), 0u);

  // Released with the others when the node goes.
  m_game.reset();
  EXPECT_EQ(m_stats->m_snd48, nullptr);
  EXPECT_FALSE(manager->FindResource(kSpare, &resource));
  EXPECT_FALSE(manager->FindResource(kSlideIn, &resource));
  EXPECT_EQ(AssertGetCount(), 0u) << AssertGetLastExpression();
}

TEST_F(GameNodeTest, ARefusedChartIsAFailedLoadThatNeverStarts) {
  Options o;
  o.badChart = true;
  Start(SmallChart(), o);
  LoadAll();
  EXPECT_EQ(m_stats->m_phase, SongPhase_Ready);
  EXPECT_TRUE(m_game->IsLoadFailed());
  EXPECT_TRUE(m_config->IsSongLoadFailed());
  m_game->StartSong();
  Step(3000);
  EXPECT_EQ(m_stats->m_phase, SongPhase_Ready);
}

TEST_F(GameNodeTest, CountInAndSlideInEndOnlyBelowZero) {
  Start(SmallChart());
  LoadAll();
  m_game->StartSong();
  EXPECT_EQ(m_stats->m_phase, SongPhase_CountIn);
  EXPECT_EQ(m_stats->m_countdownMs, 2000);
  EXPECT_TRUE(m_game->Paint());  // the song's texts over the highway
  Step(1000);
  Step(1000);  // exactly 2000 ms: still counting in
  EXPECT_EQ(m_stats->m_phase, SongPhase_CountIn);
  Step(1);
  EXPECT_EQ(m_stats->m_phase, SongPhase_SlideIn);
  EXPECT_EQ(m_player->CountPlayed(m_stats->m_sndSlideIn), 1u);
  Step(750);  // 750 ms into the slide: still sliding
  EXPECT_EQ(m_stats->m_phase, SongPhase_SlideIn);
  Step(1);
  EXPECT_EQ(m_stats->m_phase, SongPhase_Playing);
  EXPECT_TRUE(m_game->Paint());
  EXPECT_EQ(AssertGetCount(), 0u) << AssertGetLastExpression();
}

TEST_F(GameNodeTest, APausedSongResumesThroughTheResumeCountdown) {
  Start(SmallChart());
  StartPlaying();
  Step(100);
  const i32 songMs = m_game->m_songMs;
  const u32 started = static_cast<u32>(m_player->m_played.size());
  m_game->Deactivate();
  EXPECT_EQ(m_stats->m_savedPhase, SongPhase_Playing);
  m_game->Activate();
  EXPECT_EQ(m_stats->m_phase, SongPhase_Resuming);
  // A pause while resuming keeps the phase remembered before it.
  m_game->Deactivate();
  EXPECT_EQ(m_stats->m_savedPhase, SongPhase_Playing);
  m_game->Activate();
  EXPECT_TRUE(m_game->Paint());  // the resume countdown
  Step(1500);
  EXPECT_EQ(m_stats->m_phase, SongPhase_Resuming);
  EXPECT_EQ(m_game->m_songMs, songMs);
  m_stats->m_tracksPaused = 1;
  Step(1);
  EXPECT_EQ(m_stats->m_phase, SongPhase_Playing);
  // Both tracks started again at the song time.
  ASSERT_EQ(m_player->m_played.size(), started + 2);
  EXPECT_EQ(m_player->m_played[started].media, m_game->m_mainTrack);
  EXPECT_EQ(m_player->m_params.back().value, static_cast<u32>(songMs));
}

// A song paused in its slide-in comes back to the slide-in: the tracks stay
// unstarted through the resume (an earlier suspend asked for them again)
// and start from their beginning with the first update of play, the song
// time with them.
TEST_F(GameNodeTest, APauseInTheSlideInResumesIntoItAndTheTracksStartWithPlay) {
  Start(SmallChart());
  LoadAll();
  m_game->StartSong();
  Step(2001);
  Step(100);
  ASSERT_EQ(m_stats->m_phase, SongPhase_SlideIn);
  m_game->Deactivate();
  m_stats->m_tracksPaused = 1;
  m_game->Activate();
  ASSERT_EQ(m_stats->m_phase, SongPhase_Resuming);
  Step(1501);
  EXPECT_EQ(m_stats->m_phase, SongPhase_SlideIn);
  EXPECT_EQ(m_stats->m_tracksPaused, 0);
  ASSERT_TRUE(StepUntil(SongPhase_Playing));
  EXPECT_EQ(m_player->CountPlayed(m_game->m_mainTrack), 0u);
  EXPECT_EQ(m_player->CountPlayed(m_game->m_instrumentTrack), 0u);
  Step(20);
  EXPECT_EQ(m_player->CountPlayed(m_game->m_mainTrack), 1u);
  EXPECT_EQ(m_player->CountPlayed(m_game->m_instrumentTrack), 1u);
  for (const auto& p : m_player->m_params) EXPECT_NE(p.id, 4u);  // no position given: from the beginning
  EXPECT_EQ(m_game->m_songMs, 20);
}

TEST_F(GameNodeTest, APauseInTheCountInContinuesWithoutAResume) {
  Start(SmallChart());
  LoadAll();
  m_game->StartSong();
  Step(500);
  m_game->Deactivate();
  m_game->Activate();
  EXPECT_EQ(m_stats->m_phase, SongPhase_CountIn);
  EXPECT_EQ(m_stats->m_countdownMs, 1500);
}

TEST_F(GameNodeTest, ALayoutChangeWhilePlayingResumesIntoPlay) {
  Start(SmallChart());
  LoadAll();
  m_game->StartSong();
  Send(EventId_LayoutChanged);
  EXPECT_EQ(m_stats->m_phase, SongPhase_Resuming);
  EXPECT_EQ(m_stats->m_savedPhase, SongPhase_Playing);
  Step(1501);
  EXPECT_EQ(m_stats->m_phase, SongPhase_Playing);
}

// A layout change in play (4) or while resuming (5) lays everything out
// again and resumes into play through a full resume countdown; in the
// slide-in (3) it only lays out again.
struct LayoutChangeCase {
  const char* what;
  u32 pausedIn;         // 0: no pause before the change; else the phase paused in
  i32 resumedMs;        // time spent resuming before the change
  u32 phase;            // the phase the change finds
  u32 phaseAfter;       // the phase it leaves
  u32 savedAfter;       // the phase to return to
};

class LayoutChangeTest : public GameNodeTest, public testing::WithParamInterface<LayoutChangeCase> {};

TEST_P(LayoutChangeTest, LaysOutAgainAndResumesIntoPlay) {
  const LayoutChangeCase& c = GetParam();
  Start(SmallChart());
  LoadAll();
  m_game->StartSong();
  ASSERT_TRUE(StepUntil(c.pausedIn != 0 ? c.pausedIn : c.phase, 50));
  Step(100);
  if (c.pausedIn != 0) {
    m_game->Deactivate();
    m_game->Activate();
    ASSERT_EQ(m_stats->m_phase, SongPhase_Resuming);
    ASSERT_EQ(m_stats->m_savedPhase, c.pausedIn);
    Step(static_cast<u32>(c.resumedMs));
  }
  ASSERT_EQ(m_stats->m_phase, c.phase);
  const i32 songMs = m_game->m_songMs;
  const i32 countdown = m_stats->m_countdownMs;
  // Whatever moved is measured again: the draw origin and the display.
  m_stats->m_layoutPoints[0] = {7, 9};
  Place(Hud()->m_pRockMeter, 3, 3);
  Place(Hud()->m_pMultiplier, 3, 3);
  m_game->m_strikeOffset = 0;

  EXPECT_FALSE(m_game->HandleMessage(EventId_LayoutChanged, 0, 0));
  EXPECT_EQ(m_stats->m_phase, c.phaseAfter) << c.what;
  EXPECT_EQ(m_stats->m_savedPhase, c.savedAfter) << c.what;
  EXPECT_EQ(m_stats->m_countdownMs, c.phaseAfter == SongPhase_Resuming ? 1500 : countdown) << c.what;
  EXPECT_EQ(m_stats->m_layoutPoints[0].x, 120);
  EXPECT_EQ(m_stats->m_layoutPoints[0].y, 320);
  EXPECT_GT(m_game->m_strikeOffset, 0);
  EXPECT_EQ(Hud()->m_pRockMeter->GetX(), Hud()->m_meterX);
  EXPECT_EQ(Hud()->m_pMultiplier->GetX(), Hud()->m_multiplierX);
  EXPECT_EQ(Hud()->m_pMultiplier->GetY(), Hud()->m_multiplierY);
  if (c.phaseAfter != SongPhase_Resuming) return;
  // The full countdown runs with the song standing still, then play goes on
  // (after a pause in the slide-in too: the display already stands in place).
  Step(1500);
  EXPECT_EQ(m_stats->m_phase, SongPhase_Resuming) << c.what;
  EXPECT_EQ(m_game->m_songMs, songMs) << c.what;
  Step(1);
  EXPECT_EQ(m_stats->m_phase, SongPhase_Playing) << c.what;
  EXPECT_EQ(AssertGetCount(), 0u) << AssertGetLastExpression();
}

INSTANTIATE_TEST_SUITE_P(
    Phases, LayoutChangeTest,
    testing::Values(
        LayoutChangeCase{"playing", 0, 0, SongPhase_Playing, SongPhase_Resuming, SongPhase_Playing},
        LayoutChangeCase{"resuming a paused song", SongPhase_Playing, 1000, SongPhase_Resuming, SongPhase_Resuming,
                         SongPhase_Playing},
        LayoutChangeCase{"resuming a song paused in the slide-in", SongPhase_SlideIn, 200, SongPhase_Resuming,
                         SongPhase_Resuming, SongPhase_Playing},
        // (The phase to return to stays the one the song start set.)
        LayoutChangeCase{"sliding in", 0, 0, SongPhase_SlideIn, SongPhase_SlideIn, SongPhase_CountIn}));

// ---- sound over the platform's media player ----------------------------------

using gamenodetest::GameNodePlayerTest;

// Sixteen beats at 120 a minute without notes: 8.5 s of song over 8 s of
// tracks.
ChartPlan QuietChart() {
  ChartPlan c;
  c.beats = 16;
  return c;
}

// How a pause ends for the tracks. The game scene pauses every sound when
// it opens its menu; the continue resumes them, and tracks that sound
// switched off and on in the settings took away start again at the song
// time. Either way the song goes on with its tracks.
struct PauseCase {
  const char* what;
  bool soundOffAndOn;  // in the pause
};

void PrintTo(const PauseCase& c, std::ostream* os) { *os << c.what; }

class PauseSoundTest : public GameNodePlayerTest, public testing::WithParamInterface<PauseCase> {};

TEST_P(PauseSoundTest, TheSongGoesOnWithItsTracksAfterTheContinue) {
  const PauseCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(StartPlayingTracks(QuietChart()));
  for (int i = 0; i < 20; ++i) Frame(50);
  const i32 pausedMs = m_game->m_songMs;
  ASSERT_GT(PositionMs(m_game->m_instrumentSound), 0);

  m_platform->PauseSound(0);
  m_platform->PauseVibration(0);
  m_game->Deactivate();
  Sleep(500);  // the menu is up: the node is not updated
  m_platform->Tick(500);
  if (c.soundOffAndOn) {
    m_platform->SetSoundEnabled(false);
    m_platform->SetSoundEnabled(true);
  }
  m_game->Activate();
  ASSERT_TRUE(FrameUntil(SongPhase_Playing));
  EXPECT_EQ(m_game->m_songMs, pausedMs) << c.what;  // nothing was missed
  for (int i = 0; i < 20; ++i) Frame(50);

  // A second later both tracks play, the song time held to the instrument
  // track where the pause left it and moving on with it.
  const i32 main = PositionMs(m_game->m_mainSound);
  const i32 instrument = PositionMs(m_game->m_instrumentSound);
  EXPECT_FALSE(m_platform->IsSoundPaused(m_game->m_mainSound)) << c.what;
  EXPECT_FALSE(m_platform->IsSoundPaused(m_game->m_instrumentSound)) << c.what;
  EXPECT_GT(main, pausedMs + 500) << c.what;
  EXPECT_GT(instrument, pausedMs + 500) << c.what;
  EXPECT_GT(m_game->m_songMs, pausedMs + 500) << c.what;
  EXPECT_LE(m_game->m_songMs, instrument) << c.what;
  EXPECT_GT(m_game->m_songMs, instrument - 50) << c.what;
  EXPECT_EQ(AssertGetCount(), 0u) << AssertGetLastExpression();
}

INSTANTIATE_TEST_SUITE_P(Pauses, PauseSoundTest,
                         testing::Values(PauseCase{"paused and resumed", false},
                                         PauseCase{"sound off and on in the pause", true}));

// A restart stops the tracks that played; the new count-in is silent and
// play starts them from their beginning.
TEST_F(GameNodePlayerTest, RestartStopsTheTracksThatPlayed) {
  ASSERT_NO_FATAL_FAILURE(StartPlayingTracks(QuietChart()));
  for (int i = 0; i < 20; ++i) Frame(50);
  const u32 oldMain = m_game->m_mainSound;
  const u32 oldInstrument = m_game->m_instrumentSound;
  ASSERT_GT(PositionMs(oldInstrument), 0);
  m_game->RestartSong();
  EXPECT_FALSE(m_platform->IsSoundPlaying(oldMain));
  EXPECT_FALSE(m_platform->IsSoundPlaying(oldInstrument));
  Frame(1000);
  EXPECT_FALSE(m_platform->IsSoundPlaying(oldMain));
  ASSERT_TRUE(FrameUntil(SongPhase_Playing));
  Frame(50);
  EXPECT_NE(m_game->m_instrumentSound, oldInstrument);
  EXPECT_GE(PositionMs(m_game->m_instrumentSound), 0);
  EXPECT_LT(PositionMs(m_game->m_instrumentSound), 200);
}

// The end of the song silences everything: the tracks, the effects and a
// vibration still running.
TEST_F(GameNodePlayerTest, TheSongsEndStopsEverySoundAndVibration) {
  ASSERT_NO_FATAL_FAILURE(StartPlayingTracks(QuietChart()));
  Frame(50);
  m_platform->SetVibrationEnabled(true);
  const u32 vibration = m_platform->Vibrate(5000, 0);
  ASSERT_NE(vibration, 0u);
  for (int i = 0; i < 13; ++i) Hud()->UpdateRockMeter(false);
  Frame(50);
  ASSERT_EQ(m_stats->m_phase, SongPhase_Failed);
  ASSERT_TRUE(m_platform->IsSoundPlaying(m_game->m_mainSound));
  ASSERT_TRUE(m_platform->IsVibrating(vibration));
  EXPECT_TRUE(m_game->IsSongOver());
  EXPECT_FALSE(m_platform->IsSoundPlaying(0));
  EXPECT_FALSE(m_platform->IsVibrating(0));
}

TEST_F(GameNodeTest, ACompletedSongPlaysTheOutroAndStaysFinished) {
  Start(SmallChart());
  StartPlaying();
  m_game->m_chart.Cell(0, 48) |= NoteByte_Hit;  // rows are left unplayed: misses, but the meter holds
  ASSERT_TRUE(StepUntil(SongPhase_Outro));
  EXPECT_EQ(m_stats->m_songEndState, SongEnd_Completed);
  EXPECT_GE(m_game->m_songMs, 4500);
  EXPECT_EQ(m_player->CountPlayed(m_stats->m_sndOutro), 1u);
  EXPECT_EQ(m_game->m_pSongEnd->GetAnimationID(), 1);
  EXPECT_EQ(Hud()->GetPopupLine1(), -1);
  EXPECT_FALSE(m_game->IsSongOver());
  Step(4000);
  EXPECT_EQ(m_stats->m_phase, SongPhase_Outro);
  Step(1);
  EXPECT_EQ(m_stats->m_phase, SongPhase_Finished);
  EXPECT_TRUE(m_game->IsSongOver());
  // Updated on, a finished song neither starts its outro again nor rates
  // itself again (its new achievements are kept for the results).
  const u32 newCount = m_stats->m_newAchievementCount;
  EXPECT_GT(newCount, 0u);
  Step(50);
  Step(50);
  EXPECT_EQ(m_stats->m_phase, SongPhase_Finished);
  EXPECT_EQ(m_stats->m_newAchievementCount, newCount);
}

TEST_F(GameNodeTest, AnEmptyRockMeterFailsTheSongEvenWhenTheChartEnds) {
  Start(SmallChart());
  StartPlaying();
  for (int i = 0; i < 13; ++i) Hud()->UpdateRockMeter(false);
  ASSERT_TRUE(Hud()->IsRockMeterEmpty());
  m_stats->m_songEndState = SongEnd_Completed;  // the chart ends in the same frame
  Step(20);
  EXPECT_EQ(m_stats->m_phase, SongPhase_Failed);
  EXPECT_TRUE(m_game->IsSongOver());
  EXPECT_EQ(m_stats->m_songEndState, SongEnd_Failed);
}

TEST_F(GameNodeTest, WithNoFailAnEmptyMeterNeverFailsAndNothingIsEvaluated) {
  Start(SmallChart());
  StartPlaying();
  m_stats->m_noFail = 1;
  for (int i = 0; i < 13; ++i) Hud()->UpdateRockMeter(false);
  ASSERT_TRUE(StepUntil(SongPhase_Outro));
  EXPECT_EQ(m_stats->m_newAchievementCount, 0u);
  m_stats->m_noFail = 0;
}

TEST_F(GameNodeTest, RestartCountsInAgainFromAFreshSong) {
  Start(SmallChart());
  StartPlaying();
  ASSERT_TRUE(StepUntil(SongPhase_Outro));
  m_game->RestartSong();
  EXPECT_EQ(m_stats->m_phase, SongPhase_CountIn);
  EXPECT_EQ(m_stats->m_songEndState, SongEnd_Playing);
  EXPECT_EQ(m_game->m_songMs, 0);
  EXPECT_EQ(m_stats->m_notesMissed, 0u);
  EXPECT_EQ(Hud()->GetRockMeter(), 50);
  EXPECT_EQ(m_game->m_chart.At(0, 48) & NoteByte_Hit, 0);
  EXPECT_EQ(m_game->m_pSongEnd->GetAnimationID(), 0);
}

// A restart while the star-power meter shows "ready" leaves it empty in
// look as well as in value; the next fill shows "ready" again.
TEST_F(GameNodeTest, RestartingWhileStarPowerIsReadyShowsTheEmptyMeter) {
  constexpr u16 kMeterEmpty = 7;
  constexpr u16 kMeterReady = 8;
  Start(SmallChart());
  StartPlaying();
  SG_Presenter* meter = Hud()->m_pStarMeter;
  ASSERT_NE(meter, nullptr);
  EXPECT_EQ(meter->GetAnimationID(), kMeterEmpty);
  m_game->m_starPowerMeter = 50;
  m_game->SetStarPowerMeter(50);
  ASSERT_EQ(meter->GetAnimationID(), kMeterReady);
  ASSERT_EQ(m_stats->m_starPowerReady, 1);

  m_game->RestartSong();
  EXPECT_EQ(m_game->m_starPowerMeter, 0);
  EXPECT_EQ(Hud()->GetStarPowerMeter(), 0);
  EXPECT_EQ(m_stats->m_starPowerReady, 0);
  EXPECT_EQ(meter->GetAnimationID(), kMeterEmpty);

  ASSERT_TRUE(StepUntil(SongPhase_Playing));
  m_game->m_starPowerMeter = 50;
  m_game->SetStarPowerMeter(50);
  EXPECT_EQ(meter->GetAnimationID(), kMeterReady);
  EXPECT_EQ(m_stats->m_starPowerReady, 1);
}

// The streak panel lit by a streak of 25 turns back with a restart, as the
// streak does, and the next 25 lights it again.
TEST_F(GameNodeTest, RestartTurnsALitStreakPanelBack) {
  Start(SmallChart());
  StartPlaying();
  SG_Presenter* panel = Hud()->m_pStreakPanel;
  m_stats->m_streak = 25;
  Hud()->UpdateRockMeter(true);
  ASSERT_GT(panel->GetDirection(), 0);
  m_game->RestartSong();
  EXPECT_EQ(m_stats->m_streak, 0u);
  EXPECT_LT(panel->GetDirection(), 0);
  ASSERT_TRUE(StepUntil(SongPhase_Playing));
  m_stats->m_streak = 25;
  Hud()->UpdateRockMeter(true);
  EXPECT_GT(panel->GetDirection(), 0);
}

// A restart in the middle of star power and a held sustain starts the song
// again without either, with lane 3's button at rest: its press animation
// turned around on its first frame.
TEST_F(GameNodeTest, RestartEndsStarPowerAndTheHeldSustainsAndRestsTheButtons) {
  Options o;
  o.instrument = 1;
  Start(ChartPlan().Note(48, 1, 480), o);
  StartPlaying();
  SG_Presenter* fourth = m_game->m_pLaneButtons[3];
  ASSERT_LT(fourth->GetDirection(), 0);
  ASSERT_EQ(fourth->GetAnimationID(), 7);
  m_game->m_starPowerMeter = 80;
  Send(EventId_StarPower);
  ASSERT_EQ(m_stats->m_starPowerActive, 1);
  m_game->StartSustain(1, 48, 480);
  Send(EventId_Key7Down);
  Step(20);
  Step(20);
  ASSERT_GT(fourth->GetDirection(), 0);
  ASSERT_EQ(m_game->m_laneState[3], LaneState_Held);

  m_game->RestartSong();
  EXPECT_EQ(m_stats->m_starPowerActive, 0);
  EXPECT_EQ(m_game->m_starPowerTicks, 0);
  EXPECT_EQ(m_stats->m_starPowerUses, 0u);
  for (u32 lane = 0; lane < kLaneCount; ++lane) {
    EXPECT_EQ(m_game->m_pLaneSustains[lane].head, -1) << lane;
    EXPECT_EQ(m_game->m_laneState[lane], LaneState_Up) << lane;
    EXPECT_EQ(m_game->m_laneFx[lane], 0u) << lane;
  }
  EXPECT_EQ(fourth->GetAnimationID(), 7);
  EXPECT_LT(fourth->GetDirection(), 0);
  EXPECT_EQ(fourth->GetCurrentFrame(), 0);
}

// The song's sound effects are the archive's sounds by id; the miss sound
// is the instrument's own.
class SongSoundsTest : public GameNodeTest, public testing::WithParamInterface<u32> {};

TEST_P(SongSoundsTest, TheMissSoundGoesByInstrument) {
  const u32 instrument = GetParam();
  const u32 missIds[3] = {0x090002B0, 0x090002D5, 0x090002BD};
  Options o;
  o.instrument = instrument;
  Start(SmallChart(), o);
  LoadAll();
  CResourceManager* manager = CApp::GetResourceManager();
  CResource* resource = nullptr;
  for (u32 i = 0; i < 3; ++i) {
    const bool found = manager->FindResource(missIds[i], &resource);
    EXPECT_EQ(found, i == instrument) << i;
    if (found) {
      EXPECT_EQ(resource->GetObject(), m_stats->m_sndMiss);
    }
  }
  ASSERT_TRUE(manager->FindResource(0x09000289, &resource));
  EXPECT_EQ(resource->GetObject(), m_stats->m_sndPhraseDone);
}

INSTANTIATE_TEST_SUITE_P(Instruments, SongSoundsTest, testing::Values(0u, 1u, 2u));

// The stage word chooses the venue (set B) and the character of set C, in
// the order of the stages modulo 3.
TEST_F(GameNodeTest, TheStageWordChoosesTheVenue) {
  const struct {
    u32 stage;
    i32 venue;
    i32 setC;
  } cases[] = {{0, 17, 2}, {1, 15, 0}, {2, 16, 1}, {3, 17, 2}, {4, 15, 0},
               {5, 16, 1}, {6, 17, 2}, {7, 15, 0}, {8, 16, 1}};
  for (const auto& c : cases) {
    m_stats->m_stageIndex = c.stage;
    CStrumvaleGame::SpriteSet sets[4];
    CStrumvaleGame::ChooseSpriteSets(*m_stats, sets);
    EXPECT_EQ(sets[1].archetype, c.venue) << c.stage;
    EXPECT_EQ(sets[1].character, 0) << c.stage;
    EXPECT_EQ(sets[2].archetype, 7) << c.stage;
    EXPECT_EQ(sets[2].character, c.setC) << c.stage;
  }
  m_stats->m_stageIndex = 0;
}

TEST_F(GameNodeTest, KeysAndPointersReachTheLanesAndNothingIsConsumed) {
  Options o;
  o.touchscreen = true;
  Start(SmallChart(), o);
  StartPlaying();
  EXPECT_FALSE(m_game->HandleMessage(EventId_Key5Down, 0, 0));
  EXPECT_EQ(m_game->m_keyDown[1][1], 1);
  Send(EventId_Key5Up);
  EXPECT_EQ(m_game->m_keyDown[1][1], 0);
  Send(EventId_Key0Down);
  EXPECT_EQ(m_game->m_keyDown[3][1], 1);
  // A touch packs x in bits 0-13 and y in bits 14-27; the mouse x and y in
  // the low and high halves.
  Send(EventId_TouchBegan, (200u << 14) | 30u);
  EXPECT_EQ(m_game->m_pointerX, 30);
  EXPECT_EQ(m_game->m_pointerY, 200);
  m_game->m_touchLane = 2;
  Send(EventId_TouchEnded);
  EXPECT_EQ(m_game->m_pointerDown, 0);
  EXPECT_EQ(m_game->m_touchLane, 2);
  Send(EventId_MouseMove, (7u << 16) | 9u);
  EXPECT_EQ(m_game->m_pointerX, 0);  // no pointer held: ignored
  Send(EventId_MouseButtonDown, (210u << 16) | 40u);
  Send(EventId_MouseMove, (211u << 16) | 41u);
  EXPECT_EQ(m_game->m_touchX, 41);
  EXPECT_FALSE(m_game->HandleMessage(EventId_MouseButtonUp, 0, 0));
  EXPECT_EQ(m_game->m_touchLane, -1);
  EXPECT_EQ(m_game->m_touchY, 211);
  // Navigation keys are seen until the end of the next update.
  Send(EventId_GameLeft);
  EXPECT_EQ(m_game->m_gameKeyBits, static_cast<u32>(GameKey_Left));
  Step(10);
  EXPECT_EQ(m_game->m_gameKeyBits, 0u);
}

TEST_F(GameNodeTest, ALaneKeyTappedBetweenUpdatesPressesOnlyInPlay) {
  Start(SmallChart());
  LoadAll();
  m_game->StartSong();
  // Down and up again during the count-in: no later update presses the lane.
  Send(EventId_Key2Down);
  Send(EventId_Key2Up);
  Step(2001);
  Step(751);
  ASSERT_EQ(m_stats->m_phase, SongPhase_Playing);
  Step(50);
  EXPECT_EQ(m_game->m_laneState[1], LaneState_Up);
  EXPECT_EQ(m_stats->m_badPresses, 0u);
  // While playing, the update after such a tap presses the lane once (no
  // note is near: a bad press), and the one after that lets go of it.
  Send(EventId_Key3Down);
  Send(EventId_Key3Up);
  Step(50);
  EXPECT_EQ(m_game->m_laneState[2], LaneState_Pressed);
  Step(50);
  EXPECT_EQ(m_game->m_laneState[2], LaneState_Up);
  EXPECT_EQ(m_stats->m_badPresses, 1u);
}

TEST_F(GameNodeTest, AMouseReleaseOnTheStarPowerButtonStartsStarPower) {
  Options o;
  o.touchscreen = true;
  Start(SmallChart(), o);
  StartPlaying();
  m_game->m_starPowerMeter = 60;
  CRect r{0, 0, 0, 0};
  m_game->m_pStarPowerButton->GetBounds(&r);
  const u32 at = (static_cast<u32>(r.y + r.h) << 16) | static_cast<u32>(r.x);  // a corner counts
  Send(EventId_MouseButtonDown, at);
  Send(EventId_MouseButtonUp);
  EXPECT_EQ(m_stats->m_starPowerActive, 1);
}

TEST_F(GameNodeTest, StarPowerStartsOnlyWhilePlaying) {
  Start(SmallChart());
  LoadAll();
  m_game->StartSong();
  m_game->m_starPowerMeter = 60;
  Send(EventId_StarPower);
  EXPECT_EQ(m_stats->m_starPowerActive, 0);
  Step(2001);
  Step(751);
  Send(EventId_StarPower);
  EXPECT_EQ(m_stats->m_starPowerActive, 1);
  EXPECT_EQ(m_stats->m_highwayFxState, 4u);
  Step(10);
  EXPECT_EQ(m_stats->m_highwayFxState, 5u);
  EXPECT_EQ(m_game->m_pStarPowerFx->GetAnimationID(), 2);
}

TEST_F(DebugReadoutTest, CheatKeysActOnlyWithCheatsEnabled) {
  Options o;
  o.cheats = true;
  o.fullFont = true;
  Start(SmallChart(), o);
  StartPlaying();
  u8* cheats = m_config->m_cheats;
  Send(EventId_GameUp);
  EXPECT_EQ(m_game->m_starPowerMeter, 100);
  EXPECT_EQ(Hud()->GetPopupLine1(), 3);
  EXPECT_EQ(Hud()->GetStarPowerMeter(), 100);
  Send(EventId_GameDown);
  EXPECT_EQ(cheats[Cheat_MultiplierLock], 1);
  EXPECT_EQ(m_stats->m_multiplier, 4u);
  Send(EventId_GameLeft);
  Send(EventId_GameRight);
  Send(EventId_GameAction);
  EXPECT_EQ(cheats[Cheat_NoMisses], 1);
  EXPECT_EQ(cheats[Cheat_NoBadPress], 1);
  EXPECT_EQ(cheats[Cheat_Autoplay], 1);
  // With the read-out on, left and right move the sync offset.
  Send(EventId_DebugToggle);
  EXPECT_EQ(cheats[Cheat_DebugReadout], 1);
  Send(EventId_GameLeft);
  EXPECT_EQ(m_stats->m_syncOffsetMs, -10);
  Send(EventId_GameRight);
  Send(EventId_GameRight);
  EXPECT_EQ(m_stats->m_syncOffsetMs, 10);
  // The read-out shows the values; its lines stand at the left edge, 10
  // pixels down and one line of font 3 apart, each as long as its text.
  m_stats->m_tickCount = 0;
  const std::u16string lines[CStrumvaleGame::kDebugInfoLines] = {
      u"Single Keypress", u"Time: 0:0.0", u"Sync: 10", u"Hit: 0%(0/0)", u"Missed: 0 Bad: 0",
      u"Streak: 0 Max: 0", u"SP Phrases: 0/0", u"AVG Mult: 1.0X", u"Score: 0", u"StarBScore: 200"};
  ExpectDebugLines(lines);
  ASSERT_TRUE(PaintFrame());
  ExpectDebugPixels(lines);
  // Pressed again within 500 ms, the debug key completes the song at once,
  // with every note hit (misses counted again, no autoplay).
  cheats[Cheat_NoMisses] = 0;
  cheats[Cheat_Autoplay] = 0;
  Step(100);
  Send(EventId_DebugToggle);
  EXPECT_EQ(cheats[Cheat_DebugReadout], 0);
  EXPECT_EQ(m_stats->m_songEndState, SongEnd_Completed);
  EXPECT_EQ(m_stats->m_hitPercent, 100u);
  Step(10);
  EXPECT_EQ(m_stats->m_phase, SongPhase_Outro);
  EXPECT_EQ(m_stats->m_stars, 5u);
  EXPECT_EQ(m_stats->m_rowsMissed, 0u);  // the notes it skipped are not missed
  EXPECT_EQ(m_stats->m_hitPercent, 100u);
  m_stats->m_syncOffsetMs = 0;
  // With the read-out off, its place stays dark.
  ASSERT_TRUE(PaintFrame());
  for (i32 i = 0; i < static_cast<i32>(CStrumvaleGame::kDebugInfoLines); ++i) {
    EXPECT_EQ(LastLit(DebugLineRow(i)), -1) << i;
  }
}

TEST_F(DebugReadoutTest, ShowsTheValuesItReads) {
  Options o;
  o.cheats = true;
  o.fullFont = true;
  Start(SmallChart(), o);
  StartPlaying();
  Send(EventId_DebugToggle);
  ASSERT_EQ(m_config->m_cheats[Cheat_DebugReadout], 1);
  m_stats->m_singleKeypress = 0;
  m_game->m_songMs = 83456;
  m_stats->m_syncOffsetMs = -30;
  m_stats->m_rowsHit = 2;
  m_stats->m_rowsMissed = 1;
  m_stats->m_notesMissed = 4;
  m_stats->m_badPresses = 5;
  m_stats->m_streak = 6;
  m_stats->m_maxStreak = 17;
  m_game->m_phrasesCompleted = 1;
  m_game->m_phrasesSeen = 2;
  m_stats->m_multiplierSum = 7;  // 1.75 on average: shown as 1.7
  m_stats->m_tickCount = 4;
  m_stats->m_score = 1234;
  const std::u16string lines[CStrumvaleGame::kDebugInfoLines] = {
      u"Multi Keypress", u"Time: 1:23.456", u"Sync: -30", u"Hit: 66%(2/3)", u"Missed: 4 Bad: 5",
      u"Streak: 6 Max: 17", u"SP Phrases: 1/2", u"AVG Mult: 1.7X", u"Score: 1234", u"StarBScore: 200"};
  ExpectDebugLines(lines);
  ASSERT_TRUE(PaintFrame());
  ExpectDebugPixels(lines);
  m_stats->m_syncOffsetMs = 0;
  m_stats->m_singleKeypress = 1;
}

TEST_F(GameNodeTest, WithoutCheatsTheCheatKeysOnlySetTheirBits) {
  Start(SmallChart());
  StartPlaying();
  for (u32 id : {EventId_GameUp, EventId_GameDown, EventId_GameAction, EventId_DebugToggle}) Send(id);
  EXPECT_EQ(m_game->m_gameKeyBits, static_cast<u32>(GameKey_Up | GameKey_Down | GameKey_Action));
  EXPECT_EQ(m_game->m_starPowerMeter, 0);
  for (u32 c = Cheat_Autoplay; c < Cheat_Count; ++c) EXPECT_EQ(m_config->m_cheats[c], 0) << c;
}

TEST_F(GameNodeTest, TheHintTextIsOneOfTwenty) {
  for (int i = 0; i < 20; ++i) {
    CStrumvaleGame::PickHintText();
    EXPECT_GE(m_stats->m_hintTextId, 0x21FF01FBu);
    EXPECT_LT(m_stats->m_hintTextId, 0x21FF01FBu + 20);
  }
  CStrumvaleGame::ClearHintText();
  EXPECT_EQ(m_stats->m_hintTextId, 0u);
}

}  // namespace
