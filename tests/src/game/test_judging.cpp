// Judging: the timing window, chords, sustains, misses, the cheats that
// change judging, and the lane input from keys and touch.
#include <gtest/gtest.h>

#include "GameplayTestSupport.h"

namespace gameplaytest {
namespace {

class JudgingTest : public GameplayTest {
 protected:
  ChartPlan Chart() const {
    ChartPlan plan;
    plan.beats = 20;
    return plan;
  }
  // One update's clock and late window at a tick.
  void Step(i32 tick) {
    SetTick(tick);
    m_game->ProcessLateWindow();
  }
  // Steps to `to` by `by` ticks, holding whatever is held.
  void StepTo(i32 to, i32 by = 5) {
    for (i32 t = m_game->m_tick + by; t < to; t += by) Step(t);
    Step(to);
  }
};

TEST_F(JudgingTest, TheWindowTakes24TicksEarlyAnd36Late) {
  struct Case {
    i32 offset;  // press tick minus note tick
    u32 hits, misses, badPresses;
  };
  const Case cases[] = {
      {-26, 0, 0, 1}, {-25, 0, 0, 1}, {-24, 1, 0, 0}, {-1, 1, 0, 0}, {0, 1, 0, 0},
      {1, 1, 0, 0},   {36, 1, 0, 0},
      // 37 ticks old: the late window of the same update counts the miss
      // before the press is judged, and the press finds nothing.
      {37, 0, 1, 1},
  };
  for (const Case& c : cases) {
    Load(Chart().Note(200, 0));
    m_view.Clear();
    Step(200 + c.offset);
    Tap(0);
    SCOPED_TRACE(c.offset);
    EXPECT_EQ(m_stats->m_notesHit, c.hits);
    EXPECT_EQ(m_stats->m_notesMissed, c.misses);
    EXPECT_EQ(m_stats->m_badPresses, c.badPresses);
    EXPECT_EQ(m_stats->m_rowsHit, c.hits);
    EXPECT_EQ(m_stats->m_streak, c.hits);
    EXPECT_EQ(m_stats->m_score, c.hits * 50);
    EXPECT_EQ((Byte(0, 200) & NoteByte_Hit) != 0, c.hits == 1);
    EXPECT_EQ(m_view.Count("rock+"), c.hits);
    EXPECT_EQ(m_view.Count("rock-"), c.misses + c.badPresses);
    EXPECT_EQ(m_view.Count("flame 0 2 -1"), c.hits);
    if (c.hits == 1) {
      EXPECT_EQ(m_stats->m_judgedTick, 200u);
    }
  }
}

TEST_F(JudgingTest, ThePressTakesTheOldestNoteInTheWindow) {
  struct Case {
    const char* what;
    std::vector<u32> notes;
    i32 pressTick;
    std::vector<i32> hitOrder;  // notes hit by successive presses
  };
  const Case cases[] = {
      {"two late notes: the older first", {100, 120}, 125, {100, 120}},
      {"between a late and an early note: the late one", {100, 130}, 115, {100, 130}},
      {"two early notes: the nearer first", {120, 130}, 110, {120, 130}},
  };
  for (const Case& c : cases) {
    ChartPlan plan = Chart();
    for (u32 t : c.notes) plan.Note(t, 0);
    Load(plan);
    Step(c.pressTick);
    for (i32 expected : c.hitOrder) {
      Tap(0);
      EXPECT_EQ(static_cast<i32>(m_stats->m_judgedTick), expected) << c.what;
      EXPECT_NE(Byte(0, expected) & NoteByte_Hit, 0) << c.what;
    }
    EXPECT_EQ(m_stats->m_notesHit, c.hitOrder.size()) << c.what;
    EXPECT_EQ(m_stats->m_badPresses, 0u) << c.what;
  }
}

TEST_F(JudgingTest, ChordsByKeypressMode) {
  struct Case {
    const char* what;
    u8 singleKeypress, chordFilter;
    std::vector<u32> pressed;
    u32 hits, rowsHit, badPresses;
    std::vector<std::string> flames;
  };
  const Case cases[] = {
      {"single keypress: the lowest lane plays the row", 1, 1, {0}, 2, 1, 0, {"flame 0 2 -1"}},
      {"single keypress: the higher lane skips the row", 1, 1, {1}, 0, 0, 1, {}},
      {"single keypress without the filter flames every lane", 1, 0, {1}, 2, 1, 0, {"flame 1 2 -1", "flame 0 2 -1"}},
      {"every lane its own key", 0, 0, {1, 0}, 2, 1, 0, {"flame 1 2 -1", "flame 0 2 -1"}},
      {"every lane its own key, one pressed", 0, 0, {0}, 1, 0, 0, {"flame 0 2 -1"}},
  };
  for (const Case& c : cases) {
    Load(Chart().Note(100, 0).Note(100, 1));
    m_stats->m_singleKeypress = c.singleKeypress;
    m_stats->m_chordFilter = c.chordFilter;
    m_view.Clear();
    Step(100);
    for (u32 lane : c.pressed) Tap(lane);
    EXPECT_EQ(m_stats->m_notesHit, c.hits) << c.what;
    EXPECT_EQ(m_stats->m_rowsHit, c.rowsHit) << c.what;
    EXPECT_EQ(m_stats->m_streak, c.rowsHit) << c.what;
    EXPECT_EQ(m_stats->m_badPresses, c.badPresses) << c.what;
    EXPECT_EQ(m_stats->m_score, c.hits * 50) << c.what;
    std::vector<std::string> flames;
    for (const std::string& call : m_view.m_calls) {
      if (call.rfind("flame", 0) == 0) flames.push_back(call);
    }
    EXPECT_EQ(flames, c.flames) << c.what;
  }
}

TEST_F(JudgingTest, ALaneNotPlayedDoesNotHoldARowBack) {
  // Three-lane play: a note the chart puts on lane 3 cannot be hit, and the
  // row is complete once the lanes in play are.
  Load(Chart().Note(100, 0).Note(100, 3));
  ASSERT_EQ(m_game->LanesInPlay(), 3u);
  Step(100);
  Tap(0);
  EXPECT_EQ(m_stats->m_rowsHit, 1u);
  EXPECT_EQ(m_stats->m_streak, 1u);
  Step(200);
  EXPECT_EQ(m_stats->m_notesMissed, 0u);
  // In four-lane play both notes make the row.
  m_stats->m_instrument = 1;
  Load(Chart().Note(100, 0).Note(100, 3));
  m_stats->m_singleKeypress = 0;
  Step(100);
  Tap(0);
  EXPECT_EQ(m_stats->m_rowsHit, 0u);
  Tap(3);
  EXPECT_EQ(m_stats->m_rowsHit, 1u);
  m_stats->m_instrument = 0;
}

TEST_F(JudgingTest, APressOnASustainBodyHitsItsHead) {
  // Lane 0's note is found at 120; the press spreads to lane 1 at exactly
  // that tick, where lane 1 has the body of a sustain whose head is unhit.
  Load(Chart().Note(100, 1, 240).Note(120, 0));
  m_stats->m_chordFilter = 0;
  Step(125);
  Hold(0, true);
  EXPECT_EQ(m_stats->m_judgedTick, 120u);
  EXPECT_NE(Byte(1, 100) & NoteByte_Hit, 0);
  EXPECT_EQ(Byte(1, 120) & NoteByte_Hit, 0);
  EXPECT_TRUE(m_game->IsSustainHeld(1, 120));
  EXPECT_EQ(m_view.Count("flame 0 2 -1"), 1u);
  EXPECT_EQ(m_view.Count("flame 1 9 -1"), 1u);
  EXPECT_EQ(m_game->m_laneFx[1], LaneFx_SustainFlame);
  EXPECT_EQ(m_stats->m_notesHit, 2u);
  EXPECT_EQ(m_stats->m_rowsHit, 2u);
}

TEST_F(JudgingTest, SustainsScoreWhileHeldAndWhenLetGoNearTheirEnd) {
  // A sustain of 240 ticks (100..339) scores 240 x 50 / 96 = 125 points in
  // all when held to its end; let go with at most 24 ticks left it scores
  // the rest at once; let go earlier it scores nothing more and the display
  // says so.
  struct Case {
    i32 releaseTick;  // 0: held to the end
    u32 sustainPoints;
    bool letGoEarly;
  };
  const Case cases[] = {{0, 125, false}, {315, 125, false}, {330, 125, false}, {314, 0, true}, {150, 0, true}};
  for (const Case& c : cases) {
    Load(Chart().Note(100, 0, 240));
    SCOPED_TRACE(c.releaseTick);
    Step(100);
    Hold(0, true);
    EXPECT_TRUE(m_game->IsSustainHeld(0, 100));
    EXPECT_EQ(m_game->m_pLaneSustains[0].length, 240);
    if (c.releaseTick != 0) {
      StepTo(c.releaseTick);
      const u32 before = m_stats->m_score;
      Hold(0, false);
      EXPECT_FALSE(m_game->IsSustainHeld(0, c.releaseTick));
      if (c.letGoEarly) {
        EXPECT_EQ(m_stats->m_score, before);
      }
    }
    StepTo(500);
    if (c.letGoEarly) {
      // Scored only what left the window before the key went up.
      const u32 passed = static_cast<u32>(c.releaseTick - 37 - 100 + 1);
      EXPECT_EQ(m_stats->m_score, 50 + passed * 50 / 96);
    } else {
      EXPECT_EQ(m_stats->m_score, 50 + c.sustainPoints);
    }
    EXPECT_EQ(m_view.Count("msg 9 -1"), c.letGoEarly ? 1u : 0u);
    for (i32 t = 100; t < 340; ++t) ASSERT_EQ(Byte(0, t) & NoteByte_Armed, 0) << t;
  }
}

TEST_F(JudgingTest, AShortSustainEndsNearItsEndWithinHalfItsLength) {
  // At 480 source ticks a beat, 240 source ticks are 24 grid ticks: a
  // release counts as near the end with 12 or fewer ticks left.
  for (const auto& [releaseTick, early] : {std::pair{110, true}, std::pair{111, false}}) {
    ChartPlan plan = Chart();
    plan.division = 480;
    Load(plan.Note(1000, 0, 240));  // grid tick 100, 24 ticks long
    ASSERT_EQ(Byte(0, 123) & NoteByte_Sustain, NoteByte_Sustain);
    Step(100);
    Hold(0, true);
    SetTick(releaseTick);
    Hold(0, false);
    EXPECT_EQ(m_view.Count("msg 9 -1"), early ? 1u : 0u) << releaseTick;
    // Nothing left the window: let go near the end, all 24 ticks score now.
    EXPECT_EQ(m_stats->m_score, 50u + (early ? 0u : 24u * 50 / 96)) << releaseTick;
  }
}

TEST_F(JudgingTest, SustainTicksCarryTheirRemainder) {
  Load(Chart().Note(100, 0, 480));
  Step(100);
  Hold(0, true);
  m_stats->m_multiplier = 2;
  const u32 before = m_stats->m_score;
  Step(100 + 37 + 49);  // ticks 100..149 leave the window: 50 x 50 x 2 = 5000
  EXPECT_EQ(m_stats->m_score - before, 52u);
  EXPECT_EQ(m_stats->m_sustainScoreCarry, 8u);
  m_stats->m_starPowerActive = 1;
  Step(100 + 37 + 50);  // one tick doubled: 8 + 200
  EXPECT_EQ(m_stats->m_score - before, 54u);
  EXPECT_EQ(m_stats->m_sustainScoreCarry, 16u);
  Step(100 + 37 + 50);  // no tick this update: the remainder is dropped
  EXPECT_EQ(m_stats->m_sustainScoreCarry, 0u);
}

TEST_F(JudgingTest, NotesLeavingTheWindowUnhitAreMisses) {
  ChartPlan plan = Chart();
  plan.Phrase(100, 60).Note(100, 0).Note(100, 1).Note(150, 2);
  plan.Note(200, 1, 240);
  Load(plan);
  m_stats->m_streak = 7;
  m_stats->m_multiplier = 2;
  Step(137);
  EXPECT_EQ(m_stats->m_notesMissed, 2u);
  EXPECT_EQ(m_stats->m_rowsMissed, 1u);
  EXPECT_EQ(m_stats->m_streak, 0u);
  EXPECT_EQ(m_stats->m_multiplier, 1u);
  EXPECT_EQ(m_view.Count("rock-"), 2u);
  EXPECT_EQ(m_game->m_muteMs, 1600);
  EXPECT_EQ(m_game->m_muting, 1);
  // The missed star notes broke their phrase: the last head is no star note.
  EXPECT_EQ(Byte(2, 150) & NoteByte_StarNote, 0);
  EXPECT_EQ(m_game->m_phrasesSeen, 1);
  // A missed sustain is disarmed whole and scores nothing.
  const u32 score = m_stats->m_score;
  Step(237);
  EXPECT_EQ(m_stats->m_notesMissed, 4u);
  for (i32 t = 200; t < 440; ++t) ASSERT_EQ(Byte(1, t) & NoteByte_Armed, 0) << t;
  Step(600);
  EXPECT_EQ(m_stats->m_score, score);
  EXPECT_EQ(m_stats->m_rowsMissed, 3u);
}

TEST_F(JudgingTest, AMissedSustainIsDisarmedWhileTheLaneHoldsALaterOne) {
  // At 480 source ticks a beat a sustain of 240 is 24 grid ticks, one of 480
  // 48. Sustain A (24 ticks from 100) is missed at tick 137; by then the
  // player holds sustain B (48 ticks from 130), whose head the lane's record
  // holds. A scores nothing; B scores its 48 ticks (25 points) while held,
  // or nothing more once let go early.
  struct Case {
    const char* what;
    u8 singleKeypress;
    std::vector<ChartPlan::Record> notes;  // grid ticks x 10
    u32 pressed;                           // the lane pressed at 130
    u32 missed;
    i32 releaseTick;                       // 0: held to the end
    u32 score;
  };
  const Case cases[] = {
      {"single keypress: B on lane 0 sets every lane's record", 1, {{1000, 1, 240}, {1300, 0, 480}}, 0, 1, 0,
       50 + 25},
      {"a blocked chord: B on A's own lane", 0, {{1000, 0, 0}, {1000, 1, 240}, {1300, 1, 480}}, 1, 2, 0, 50 + 25},
      {"a blocked chord, B let go early", 0, {{1000, 0, 0}, {1000, 1, 240}, {1300, 1, 480}}, 1, 2, 150, 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ChartPlan plan = Chart();
    plan.division = 480;
    for (const ChartPlan::Record& n : c.notes) plan.Note(n.time, n.lane, n.length);
    Load(plan);
    m_stats->m_singleKeypress = c.singleKeypress;
    Step(130);
    Hold(c.pressed, true);
    ASSERT_EQ(m_stats->m_notesHit, 1u);
    Step(137);
    EXPECT_EQ(m_stats->m_notesMissed, c.missed);
    for (i32 t = 100; t < 124; ++t) ASSERT_EQ(Byte(1, t) & NoteByte_Armed, 0) << t;
    // B is still held and armed.
    EXPECT_TRUE(m_game->IsSustainHeld(c.pressed, 140));
    for (i32 t = 130; t < 178; ++t) ASSERT_NE(Byte(c.pressed, t) & NoteByte_Armed, 0) << t;
    if (c.releaseTick != 0) {
      Step(c.releaseTick);
      Hold(c.pressed, false);
    }
    Step(400);
    EXPECT_EQ(m_stats->m_score, c.score);
  }
}

TEST_F(JudgingTest, LettingGoPastTheHeldSustainsEndLeavesTheNextSustainPlayable) {
  // Sustain A (100..339) is held through its end; the key goes up at 360
  // while sustain B (head 340) lies under the strike line. Nothing scores at
  // the release, B stays armed, and a late press still hits it.
  Load(Chart().Note(100, 0, 240).Note(340, 0, 240));
  Step(100);
  Hold(0, true);
  StepTo(360);
  const u32 before = m_stats->m_score;
  Hold(0, false);
  EXPECT_EQ(m_stats->m_score, before);
  EXPECT_EQ(m_view.Count("msg 9 -1"), 0u);
  for (i32 t = 340; t < 580; ++t) ASSERT_NE(Byte(0, t) & NoteByte_Armed, 0) << t;
  Step(365);
  Tap(0);
  EXPECT_EQ(m_stats->m_notesHit, 2u);
  EXPECT_EQ(m_stats->m_badPresses, 0u);
  EXPECT_NE(Byte(0, 340) & NoteByte_Hit, 0);
}

TEST_F(JudgingTest, CheatsChangeJudging) {
  // No misses: unhit notes pass without penalty, and held sustains score
  // nothing through the window.
  Load(Chart().Note(100, 0).Note(200, 1, 240));
  SetCheat(Cheat_NoMisses, true);
  Step(200);
  Hold(1, true);
  Step(600);
  EXPECT_EQ(m_stats->m_notesMissed, 0u);
  EXPECT_EQ(m_stats->m_score, 50u);
  EXPECT_TRUE(m_view.Count("rock-") == 0);
  SetCheat(Cheat_NoMisses, false);

  // No bad-press penalty: a press that finds nothing counts nothing.
  Load(Chart().Note(500, 0));
  SetCheat(Cheat_NoBadPress, true);
  Step(100);
  Tap(0);
  EXPECT_EQ(m_stats->m_badPresses, 0u);
  SetCheat(Cheat_NoBadPress, false);
  Tap(0);
  EXPECT_EQ(m_stats->m_badPresses, 1u);
  EXPECT_EQ(m_game->m_muteMs, 800);
  EXPECT_EQ(m_player->CountPlayed(m_stats->m_sndMiss), 1u);

  // Autoplay: every update presses every lane, notes are hit as they reach
  // the strike line and nothing early is taken or counted as a bad press.
  Load(Chart().Note(100, 0).Note(100, 1).Note(130, 2));
  SetCheat(Cheat_Autoplay, true);
  for (i32 t = 90; t <= 140; t += 5) {
    Step(t);
    m_game->ReadLaneInput(50);
    if (t < 100) {
      EXPECT_EQ(m_stats->m_notesHit, 0u);
    }
  }
  EXPECT_EQ(m_stats->m_notesHit, 3u);
  EXPECT_EQ(m_stats->m_rowsHit, 2u);
  EXPECT_EQ(m_stats->m_badPresses, 0u);
  SetCheat(Cheat_Autoplay, false);
}

TEST_F(JudgingTest, LaneStatesFollowTheKeys) {
  Load(Chart());
  const struct {
    bool down;
    i32 state;
  } steps[] = {{false, LaneState_Up}, {true, LaneState_Pressed}, {true, LaneState_Held},
               {false, LaneState_Up}, {true, LaneState_Pressed}, {false, LaneState_Up}};
  for (const auto& s : steps) {
    Hold(2, s.down);
    EXPECT_EQ(m_game->m_laneState[2], s.state);
    EXPECT_EQ(m_view.m_buttons[2], s.down ? 1 : 0);
  }
  // Only the update of a press judges: two presses, two bad presses.
  EXPECT_EQ(m_stats->m_badPresses, 2u);
  // Keys 4, 5, 6 play lanes 0, 1, 2 as well as keys 1, 2, 3.
  m_game->SetKeypadKey(5, true);
  m_game->ReadLaneInput(50);
  EXPECT_EQ(m_game->m_laneState[1], LaneState_Pressed);
  // The lane's other key going down while it is held presses nothing anew.
  m_game->SetKeypadKey(2, true);
  m_game->ReadLaneInput(50);
  EXPECT_EQ(m_game->m_laneState[1], LaneState_Held);
  EXPECT_EQ(m_stats->m_badPresses, 3u);
}

TEST_F(JudgingTest, LettingGoOfOneLaneLeavesAComingSustainOnAnotherPlayable) {
  // Single-keypress mode: the key of lane 0 goes up while lane 1's sustain
  // head has just passed the strike line unplayed. The sustain stays armed
  // and a late press still hits it.
  Load(Chart().Note(100, 0).Note(110, 1, 240));
  Step(100);
  Hold(0, true);
  Step(115);
  Hold(0, false);
  EXPECT_EQ(m_view.Count("msg 9 -1"), 0u);
  EXPECT_NE(Byte(1, 110) & NoteByte_Armed, 0);
  Step(120);
  Tap(1);
  EXPECT_EQ(m_stats->m_notesHit, 2u);
  EXPECT_EQ(m_stats->m_badPresses, 0u);
}

TEST_F(JudgingTest, SustainFlamesOfAChordRunInStep) {
  Load(Chart().Note(100, 0, 240).Note(100, 2, 240));
  m_stats->m_singleKeypress = 0;
  m_stats->m_chordFilter = 0;
  Step(100);
  Hold(0, true);
  Hold(2, true);
  EXPECT_EQ(m_view.Count("flame 0 9 -1"), 1u);
  EXPECT_EQ(m_view.Count("flame 2 9 0"), 1u);
}

class TouchTest : public JudgingTest {
 protected:
  void SetUp() override {
    JudgingTest::SetUp();
    m_game->m_touchscreen = 1;
    m_game->m_touchBandTop = 400;
    m_game->m_touchBandBottom = 480;
    m_game->m_touchLaneX[0] = {10, 70};
    m_game->m_touchLaneX[1] = {90, 150};
    m_game->m_touchLaneX[2] = {170, 230};
  }
  // One update: the touch is latched and the lanes read.
  void Update() {
    m_game->LatchTouch();
    m_game->ReadLaneInput(50);
  }
};

TEST_F(TouchTest, ATapBetweenUpdatesPressesOnce) {
  Load(Chart().Note(100, 1).Note(120, 1));
  Step(100);
  m_game->OnPointerDown(120, 440);
  m_game->OnPointerUp(120, 440);
  Update();
  EXPECT_EQ(m_stats->m_notesHit, 1u);
  Update();
  EXPECT_EQ(m_game->m_laneState[1], LaneState_Up);
  EXPECT_EQ(m_stats->m_notesHit + m_stats->m_badPresses, 1u);
  // Outside the band, on the edge of a box or with a navigation key seen in
  // the update, a touch presses nothing.
  for (const auto& [x, y, keys] : {std::tuple{120, 400, 0u}, std::tuple{90, 440, 0u}, std::tuple{120, 440, 8u}}) {
    m_game->OnPointerDown(x, y);
    m_game->m_gameKeyBits = keys;
    Update();
    EXPECT_EQ(m_game->m_laneState[1], LaneState_Up) << x << " " << y;
    m_game->OnPointerUp(x, y);
    Update();
    m_game->m_gameKeyBits = 0;
  }
  EXPECT_EQ(m_stats->m_notesHit + m_stats->m_badPresses, 1u);
}

TEST_F(TouchTest, FourLaneTouchKeepsToTheFirstLaneUntilLifted) {
  ChartPlan plan = Chart();
  plan.Note(100, 0).Note(104, 1).Note(200, 3);
  Load(plan);
  m_stats->m_instrument = 1;
  m_game->ResetPlayState();
  ASSERT_EQ(m_game->LanesInPlay(), 4u);
  m_stats->m_singleKeypress = 0;
  m_stats->m_chordFilter = 0;
  Step(100);
  m_game->OnPointerDown(40, 440);  // lane 0's box, and the highway for lane 3
  Update();
  EXPECT_EQ(m_game->m_touchLane, 0);
  EXPECT_EQ(m_game->m_laneState[0], LaneState_Pressed);
  EXPECT_EQ(m_game->m_laneState[3], LaneState_Up);
  EXPECT_EQ(m_stats->m_notesHit, 1u);
  // Sliding into lane 1's box presses nothing there and lets lane 0 go.
  m_game->OnPointerMove(120, 440);
  Update();
  EXPECT_EQ(m_game->m_laneState[0], LaneState_Up);
  EXPECT_EQ(m_game->m_laneState[1], LaneState_Up);
  EXPECT_EQ(m_stats->m_notesHit, 1u);
  // Lifted and touched again, lane 1 plays.
  m_game->OnPointerUp(120, 440);
  m_game->m_touchLane = -1;
  Update();
  m_game->OnPointerDown(120, 440);
  Update();
  EXPECT_EQ(m_game->m_touchLane, 1);
  EXPECT_EQ(m_stats->m_notesHit, 2u);
  m_game->OnPointerUp(120, 440);
  m_game->m_touchLane = -1;
  Update();

  // At the lane-3 bar a touch between the boxes plays lane 3, and while lane
  // 3 flames the buttons of lanes 0..2 light.
  Step(200);
  m_game->OnPointerDown(80, 440);
  Update();
  EXPECT_EQ(m_game->m_touchLane, 3);
  EXPECT_EQ(m_stats->m_notesHit, 3u);
  EXPECT_EQ(m_view.Count("flame 3 8 -1"), 1u);
  EXPECT_EQ(m_view.m_buttons[0], 1);  // lanes 0..2 light while lane 3 flames
}

TEST_F(TouchTest, FourLaneTouchPrefersANearNoteOnItsBox) {
  struct Case {
    const char* what;
    std::vector<ChartPlan::Record> notes;
    i32 lane;  // the lane the touch on lane 0's box plays
  };
  const Case cases[] = {
      {"lane 0 note near, lane 3 far", {{100, 0, 0}, {180, 3, 0}}, 0},
      {"lane 3 note near, none on lane 0", {{100, 3, 0}}, 3},
      {"both near, lane 3 nearer", {{110, 0, 0}, {100, 3, 0}}, 3},
      {"both near, lane 0 nearer", {{100, 0, 0}, {110, 3, 0}}, 0},
      {"both at the same distance: lane 3", {{100, 0, 0}, {100, 3, 0}}, 3},
  };
  for (const Case& c : cases) {
    ChartPlan plan = Chart();
    for (const auto& n : c.notes) plan.Note(n.time, n.lane, n.length);
    Load(plan);
    m_stats->m_instrument = 2;
    m_game->ResetPlayState();
    m_game->m_touchLane = -1;
    Step(100);
    m_game->OnPointerDown(40, 440);
    Update();
    EXPECT_EQ(m_game->m_touchLane, c.lane) << c.what;
    EXPECT_EQ(m_game->m_laneState[c.lane], LaneState_Pressed) << c.what;
    m_game->OnPointerUp(40, 440);
    Update();
  }
}

}  // namespace
}  // namespace gameplaytest
