// Score, streak and multiplier, star-power phrases, star power itself and
// the instrument track's mute.
#include <gtest/gtest.h>

#include "GameplayTestSupport.h"

namespace gameplaytest {
namespace {

class ScoringTest : public GameplayTest {
 protected:
  void SetUp() override {
    GameplayTest::SetUp();
    ChartPlan plan;
    plan.beats = 20;
    Load(plan);
  }
};

TEST_F(ScoringTest, StreakStepsTheMultiplierUpToFour) {
  struct Step {
    u32 streak, multiplier, meter;
  };
  const Step steps[] = {{1, 1, 1}, {9, 1, 9}, {10, 2, 0}, {19, 2, 9}, {20, 3, 0}, {29, 3, 9}, {30, 4, 0}, {31, 4, 0}};
  for (const Step& s : steps) {
    while (m_stats->m_streak < s.streak) m_game->IncrementStreak();
    EXPECT_EQ(m_stats->m_multiplier, s.multiplier) << s.streak;
    EXPECT_EQ(m_stats->m_multiplierMeter, s.meter) << s.streak;
  }
  EXPECT_EQ(m_view.Count("mult+"), 30u);  // the meter stops moving at 4
  EXPECT_EQ(m_stats->m_maxStreak, 31u);
  m_game->BreakStreak();
  EXPECT_EQ(m_stats->m_streak, 0u);
  EXPECT_EQ(m_stats->m_maxStreak, 31u);
  EXPECT_EQ(m_stats->m_multiplier, 1u);
  EXPECT_EQ(m_stats->m_multiplierMeter, 0u);
  EXPECT_EQ(m_view.Count("mult-"), 1u);
}

TEST_F(ScoringTest, TheMultiplierLockKeepsFour) {
  SetCheat(Cheat_MultiplierLock, true);
  m_game->ResetPlayState();
  EXPECT_EQ(m_stats->m_multiplier, 4u);
  m_game->IncrementStreak();
  m_game->BreakStreak();
  EXPECT_EQ(m_stats->m_multiplier, 4u);
  EXPECT_EQ(m_stats->m_streak, 0u);
  EXPECT_EQ(m_view.Count("mult-") + m_view.Count("mult+"), 0u);
}

TEST_F(ScoringTest, AHitScoresFiftyTimesTheMultiplierDoubledInStarPower) {
  struct Case {
    u32 multiplier;
    u8 starPower;
    u32 points;
  };
  for (const Case& c : {Case{1, 0, 50}, Case{3, 0, 150}, Case{4, 0, 200}, Case{1, 1, 100}, Case{4, 1, 400}}) {
    m_stats->m_score = 1000;
    m_stats->m_multiplier = c.multiplier;
    m_stats->m_starPowerActive = c.starPower;
    m_game->AddHitScore();
    EXPECT_EQ(m_stats->m_score, 1000 + c.points) << c.multiplier << " " << int(c.starPower);
  }
}

TEST_F(ScoringTest, ACompletedPhraseFillsTheMeter) {
  struct Case {
    i32 meter;
    u8 starPower;
    i32 meterAfter;
    i32 ticksAfter;
    std::vector<std::string> messages;
    u32 readySounds, phraseSounds;
  };
  const Case cases[] = {
      {0, 0, 50, 768, {"msg 1 2", "meter 50"}, 1, 1},
      {50, 0, 100, 1536, {"msg 3 -1", "meter 100"}, 0, 1},
      {100, 0, 100, 999, {}, 0, 0},
      {30, 1, 80, 1228, {"meter 80"}, 0, 0},  // while star power drains: more time, no sound
  };
  for (const Case& c : cases) {
    m_game->ResetPlayState();
    m_view.Clear();
    m_player->m_played.clear();
    m_game->m_starPowerMeter = c.meter;
    m_game->m_starPowerTicks = 999;
    m_game->m_phraseNotesHit = 4;
    m_stats->m_starPowerActive = c.starPower;
    m_game->CompletePhrase(2);
    SCOPED_TRACE(c.meter);
    EXPECT_EQ(m_game->m_starPowerMeter, c.meterAfter);
    EXPECT_EQ(m_game->m_starPowerTicks, c.ticksAfter);
    EXPECT_EQ(m_game->m_phrasesCompleted, 1);
    EXPECT_EQ(m_game->m_phrasesSeen, 1);
    EXPECT_EQ(m_game->m_phraseNotesHit, 0);
    std::vector<std::string> expected = c.messages;
    expected.push_back("burst 2 10 " + std::to_string(c.meterAfter));  // the burst always shows
    EXPECT_EQ(m_view.m_calls, expected);
    EXPECT_EQ(m_game->m_laneFx[2], LaneFx_StarBurst);
    EXPECT_EQ(m_player->CountPlayed(m_stats->m_sndStarPowerReady), c.readySounds);
    EXPECT_EQ(m_player->CountPlayed(m_stats->m_sndPhraseDone), c.phraseSounds);
  }
}

TEST_F(ScoringTest, StarPowerStartsAtHalfAMeterAndDrainsByTicks) {
  m_player->m_vibrationOn = true;
  m_game->m_starPowerMeter = 49;
  m_game->ActivateStarPower();
  EXPECT_EQ(m_view.m_calls, (std::vector<std::string>{"msg 5 -1"}));
  EXPECT_EQ(m_stats->m_starPowerActive, 0);
  EXPECT_TRUE(m_player->m_played.empty());

  m_view.Clear();
  m_game->m_starPowerMeter = 50;
  m_game->ActivateStarPower();
  EXPECT_EQ(m_stats->m_starPowerActive, 1);
  EXPECT_EQ(m_stats->m_starPowerUses, 1u);
  EXPECT_EQ(m_game->m_starPowerTicks, 768);  // 16 beats
  EXPECT_EQ(m_stats->m_highwayFxState, 4u);
  EXPECT_EQ(m_view.m_calls, (std::vector<std::string>{"sp fx", "burst 0 5 50", "burst 1 5 50", "burst 2 5 50", "sp on"}));
  ASSERT_EQ(m_player->m_played.size(), 2u);
  EXPECT_EQ(m_player->m_played[0].media, m_stats->m_sndStarPowerOn);
  EXPECT_EQ(m_player->m_played[1].media, m_stats->m_sndStarPowerOn2);
  EXPECT_EQ(m_player->m_played[1].priority, 255);
  EXPECT_EQ(m_player->m_vibrations, (std::vector<u32>{400}));

  m_game->ActivateStarPower();  // already running: nothing
  EXPECT_EQ(m_stats->m_starPowerUses, 1u);

  // A hit at multiplier 4 scores 400 while it runs.
  m_stats->m_multiplier = 4;
  m_game->AddHitScore();
  EXPECT_EQ(m_stats->m_score, 400u);

  m_view.Clear();
  m_game->DrainStarPower(100);
  EXPECT_EQ(m_game->m_starPowerTicks, 668);
  EXPECT_EQ(m_game->m_starPowerMeter, 43);
  m_game->DrainStarPower(667);
  EXPECT_EQ(m_stats->m_starPowerActive, 1);
  EXPECT_EQ(m_game->m_starPowerMeter, 0);  // one tick left
  m_game->DrainStarPower(1);
  EXPECT_EQ(m_stats->m_starPowerActive, 0);
  EXPECT_EQ(m_game->m_starPowerTicks, 0);
  EXPECT_EQ(m_stats->m_highwayFxState, 1u);
  EXPECT_EQ(m_player->CountPlayed(m_stats->m_sndStarPowerOff), 1u);
  EXPECT_EQ(m_view.m_calls, (std::vector<std::string>{"meter 43", "meter 0", "sp off", "meter 0"}));
  m_game->DrainStarPower(10);  // off: nothing
  EXPECT_EQ(m_view.m_calls.size(), 4u);

  // Without vibration switched on, star power does not vibrate.
  m_player->m_vibrationOn = false;
  m_game->m_starPowerMeter = 100;
  m_game->ActivateStarPower();
  EXPECT_EQ(m_game->m_starPowerTicks, 1536);
  EXPECT_EQ(m_player->m_vibrations.size(), 1u);
}

TEST_F(ScoringTest, PhrasesCompleteWhenTheirLastHeadIsHitAndBreakOnAMiss) {
  ChartPlan plan;
  plan.beats = 20;
  plan.Phrase(100, 60).Note(100, 0).Note(120, 1).Note(150, 2);
  plan.Phrase(300, 10).Note(300, 1);  // a phrase of one note
  plan.Phrase(400, 60).Note(400, 0).Note(420, 0);
  Load(plan);
  for (i32 t : {100, 120, 150, 300}) {
    SetTick(t);
    Tap(static_cast<u32>(t == 100 ? 0 : t == 150 ? 2 : 1));
  }
  EXPECT_EQ(m_game->m_phrasesCompleted, 2);
  EXPECT_EQ(m_game->m_starPowerMeter, 100);
  // The third phrase's first note is missed: its last head, hit late in the
  // same update, no longer completes it.
  SetTick(437);
  m_game->ProcessLateWindow();
  EXPECT_EQ(Byte(0, 420) & NoteByte_StarNote, 0);
  Tap(0);
  EXPECT_NE(Byte(0, 420) & NoteByte_Hit, 0);
  EXPECT_EQ(m_game->m_phrasesCompleted, 2);
  EXPECT_EQ(m_game->m_phrasesSeen, 3);
}

TEST_F(ScoringTest, ABrokenPhraseLosesItsStarNotes) {
  ChartPlan plan;
  plan.beats = 25;
  plan.Phrase(100, 60).Note(110, 0).Note(150, 1, 240);  // last head with a sustain past the phrase
  plan.Phrase(500, 100).Note(550, 2).Note(580, 0);
  plan.Phrase(800, 10).Note(800, 1);
  Load(plan);
  auto starTicks = [&](i32 from, i32 to) {
    std::vector<i32> ticks;
    for (i32 t = from; t <= to; ++t) {
      for (u32 lane = 0; lane < kLaneCount; ++lane) {
        if (Byte(lane, t) & NoteByte_StarNote) {
          ticks.push_back(t);
          break;
        }
      }
    }
    return ticks;
  };
  std::vector<i32> before = {110};
  for (i32 t = 150; t < 160; ++t) before.push_back(t);
  before.insert(before.end(), {550, 580, 800});
  ASSERT_EQ(starTicks(0, 1000), before);

  // Outside every phrase: nothing happens.
  m_game->BreakPhrase(180);
  EXPECT_EQ(starTicks(0, 1000), before);
  EXPECT_EQ(m_game->m_phrasesSeen, 0);

  // Inside the first phrase: back to its first head, forward through its
  // last head and the part of its sustain inside the phrase's range.
  m_game->BreakPhrase(130);
  EXPECT_EQ(starTicks(0, 1000), (std::vector<i32>{550, 580, 800}));
  EXPECT_EQ(m_game->m_phrasesSeen, 1);
  EXPECT_EQ(m_game->m_phraseNotesHit, 0);

  // Inside the second phrase's range before its first note: the walk back
  // runs on to the first head of the phrase before it.
  Load(plan);
  m_game->BreakPhrase(510);
  EXPECT_EQ(starTicks(0, 1000), (std::vector<i32>{800}));
}

TEST_F(ScoringTest, TheInstrumentTrackFadesOutAfterAMissAndBackOnAHit) {
  m_game->m_instrumentSound = 7;
  struct Step {
    char event;  // 'm' miss, 'h' hit, '-' none
    i32 gain;
  };
  // 50 ms updates: 25 gain a step.
  const Step steps[] = {{'-', -1}, {'m', 75}, {'-', 50}, {'h', 75}, {'-', 100}, {'-', 100},
                        {'m', 75}, {'-', 50}, {'-', 25}, {'-', 0},  {'-', 0}};
  for (const Step& s : steps) {
    if (s.event == 'm') m_game->MuteInstrumentTrack(CGameplay::kMissMuteMs);
    if (s.event == 'h') m_game->UnmuteInstrumentTrack();
    const size_t calls = m_player->m_params.size();
    m_game->UpdateInstrumentVolume(50);
    if (s.gain < 0) {
      EXPECT_EQ(m_player->m_params.size(), calls);  // nothing to fade
    } else {
      EXPECT_EQ(m_player->LastGain(7), s.gain);
      EXPECT_EQ(m_game->m_instrumentGain, s.gain);
    }
  }
  EXPECT_EQ(m_game->m_muting, 0);
  // The mute time runs out: the silent track stays as it is until a hit.
  m_game->UpdateInstrumentVolume(2000);
  EXPECT_EQ(m_game->m_muteMs, 0);
  const size_t calls = m_player->m_params.size();
  m_game->UpdateInstrumentVolume(50);
  EXPECT_EQ(m_player->m_params.size(), calls);
  m_game->UnmuteInstrumentTrack();
  m_game->UpdateInstrumentVolume(200);
  EXPECT_EQ(m_game->m_instrumentGain, 100);
  EXPECT_EQ(m_game->m_unmuting, 0);
}

}  // namespace
}  // namespace gameplaytest
