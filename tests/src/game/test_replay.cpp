// Scripted replays of a small generated song through the play step, update
// by update on a 50 ms clock, to its end: final score, streak and stars of a
// perfect run, the same run with presses shorter than an update, a key let
// go and pressed again between two updates, a run without a single press
// that fails, and every note of charts of every shape counted once, hit or
// missed.
#include <gtest/gtest.h>

#include <algorithm>

#include "GameplayTestSupport.h"

namespace gameplaytest {
namespace {

// 120 beats a minute at 48 source ticks a beat: tick t sounds at t x 500 / 48
// ms. Sixteen beats: the song ends at tick 17 x 48 = 816 (8500 ms).
ChartPlan Song() {
  ChartPlan plan;
  plan.beats = 16;
  for (u32 i = 0; i < 12; ++i) plan.Note(48 + 24 * i, i % 3);  // 500 ms, then every 250 ms
  plan.Phrase(336, 48).Note(336, 0).Note(360, 1).Note(360, 2);   // 3500 ms; a chord at 3750 ms
  plan.Note(432, 2, 240);                                        // 4500 ms, held 240 ticks
  plan.Note(720, 0).Note(744, 1);                                // 7500 and 7750 ms
  return plan;
}

struct Event {
  i32 ms;       // the update whose clock reaches this time
  // 'p' press a lane's key (a key still down is let go and pressed again
  // just before the update), 't' press and let go of it between the
  // update before and this one, 's' ask for star power
  char kind;
  u32 lane;
  i32 holdMs;   // 'p': how long the key stays down (one update when 0)
};

// The key of a lane: 1, 2, 3, and 7 for the fourth.
u32 KeyOf(u32 lane) { return lane < kLaneCount - 1 ? lane + 1 : 7; }

class ReplayTest : public GameplayTest {
 protected:
  // Runs the song with the events until it ends or 60 s have passed; the
  // song end state.
  u32 Replay(const std::vector<Event>& events, const ChartPlan& song = Song()) {
    Load(song);
    m_view.m_rockMeter.Reset();
    struct Held {
      u32 lane;
      i32 untilMs;
    };
    std::vector<Held> held;
    u32 state = SongEnd_Playing;
    for (i32 ms = 50; ms <= 60000 && state == SongEnd_Playing; ms += 50) {
      for (auto it = held.begin(); it != held.end();) {
        if (it->untilMs <= ms) {
          m_game->SetKeypadKey(KeyOf(it->lane), false);
          it = held.erase(it);
        } else {
          ++it;
        }
      }
      for (const Event& e : events) {
        if (e.ms <= ms - 50 || e.ms > ms) continue;
        if (e.kind == 's') m_game->ActivateStarPower();
        if (e.kind == 't') {
          m_game->SetKeypadKey(KeyOf(e.lane), true);
          m_game->SetKeypadKey(KeyOf(e.lane), false);
        }
        if (e.kind == 'p') {
          for (auto it = held.begin(); it != held.end(); ++it) {
            if (it->lane != e.lane) continue;
            m_game->SetKeypadKey(KeyOf(e.lane), false);
            held.erase(it);
            break;
          }
          m_game->SetKeypadKey(KeyOf(e.lane), true);
          held.push_back({e.lane, ms + (e.holdMs > 0 ? e.holdMs : 50)});
        }
      }
      m_game->LatchTouch();
      m_game->RunPlayStep(50);
      state = m_game->CheckSongEnd(m_view.m_rockMeter.IsEmpty());
      m_endMs = ms;
    }
    return state;
  }

  i32 m_endMs = 0;
};

std::vector<Event> PerfectRun() {
  std::vector<Event> events;
  for (u32 i = 0; i < 12; ++i) events.push_back({static_cast<i32>(500 + 250 * i), 'p', i % 3, 0});
  events.push_back({3500, 'p', 0, 0});
  events.push_back({3750, 'p', 1, 0});     // the lowest lane plays the chord and completes the phrase
  events.push_back({4000, 's', 0, 0});     // star power: 768 ticks, to the end of the song
  events.push_back({4500, 'p', 2, 2500});  // the sustain, held past its end
  events.push_back({7500, 'p', 0, 0});
  events.push_back({7750, 'p', 1, 0});
  return events;
}

TEST_F(ReplayTest, APerfectRunWithStarPower) {
  ASSERT_EQ(Replay(PerfectRun()), SongEnd_Completed);
  EXPECT_EQ(m_endMs, 8550);  // the first update in which a tick would pass 816
  EXPECT_EQ(m_game->m_tick, 816);
  const CPlayerStats& s = *m_stats;
  EXPECT_EQ(s.m_notesHit, 18u);
  EXPECT_EQ(s.m_rowsHit, 17u);
  EXPECT_EQ(s.m_notesMissed + s.m_rowsMissed + s.m_badPresses, 0u);
  EXPECT_EQ(s.m_streak, 17u);
  EXPECT_EQ(s.m_maxStreak, 17u);
  EXPECT_EQ(s.m_multiplier, 2u);
  EXPECT_EQ(m_game->m_phrasesCompleted, 1);
  EXPECT_EQ(s.m_starPowerUses, 1u);
  EXPECT_EQ(s.m_starPowerActive, 1);
  // Rows 1..9 at x1 (450), rows 10..13 at x2 (400), the chord at x2 (200),
  // then in star power: the sustain's head (200), its 240 ticks at x2
  // doubled (240 x 50 x 4 / 96 = 500), the last two rows (400).
  EXPECT_EQ(s.m_score, 450u + 400u + 200u + 200u + 500u + 400u);
  EXPECT_EQ(s.m_baseScore, 18u * 50 + 125);
  EXPECT_EQ(s.m_hitPercent, 100u);
  EXPECT_EQ(s.m_stars, 4u);  // more than twice the base score, not 2.8 times
  EXPECT_EQ(m_view.m_rockMeter.GetValue(), 50 + 18 * 2);
  EXPECT_EQ(m_game->m_instrumentGain, 100);
  // Part 0 played with every row hit: bits 0 and 26 among the new ones.
  EXPECT_EQ(s.m_newAchievements & (1u << 0 | 1u << 26), 1u << 0 | 1u << 26);
}

TEST_F(ReplayTest, PressesShorterThanAnUpdateCountLikeHeldOnes) {
  // Each plain note's key goes down and up again between the update before
  // its time and the update at it: nothing of the run changes.
  ASSERT_EQ(Replay(PerfectRun()), SongEnd_Completed);
  const CPlayerStats& s = *m_stats;
  const u32 held[] = {s.m_notesHit, s.m_rowsHit, s.m_maxStreak, s.m_score, s.m_badPresses};
  ASSERT_EQ(held[0], 18u);
  std::vector<Event> taps = PerfectRun();
  for (Event& e : taps) {
    if (e.kind == 'p' && e.holdMs == 0) e.kind = 't';
  }
  ASSERT_EQ(Replay(taps), SongEnd_Completed);
  const u32 tapped[] = {s.m_notesHit, s.m_rowsHit, s.m_maxStreak, s.m_score, s.m_badPresses};
  for (u32 i = 0; i < 5; ++i) EXPECT_EQ(tapped[i], held[i]) << i;
}

TEST_F(ReplayTest, AKeyLetGoAndPressedAgainBetweenUpdatesPlaysTheNoteWhereItsSustainEnds) {
  // A sustain on lane 1 ends on the tick of the next note on its lane
  // (tick 288, 3000 ms): its key is let go and pressed again at that time,
  // both before the update that reaches it. Then a note on lane 0.
  ChartPlan song;
  song.beats = 12;
  song.Note(48, 1, 240).Note(288, 1).Note(336, 0);
  const std::vector<Event> keys = {{500, 'p', 1, 2500}, {3000, 'p', 1, 0}, {3500, 'p', 0, 0}};
  for (u8 single : {1, 0}) {
    m_stats->m_singleKeypress = m_stats->m_chordFilter = single;
    ASSERT_EQ(Replay(keys, song), SongEnd_Completed);
    SCOPED_TRACE(single);
    EXPECT_EQ(m_stats->m_notesHit, 3u);
    EXPECT_EQ(m_stats->m_notesMissed, 0u);
    EXPECT_EQ(m_stats->m_badPresses, 0u);
    EXPECT_EQ(m_stats->m_maxStreak, 3u);
    // Three notes at x1 and the sustain's 240 ticks (240 x 50 / 96).
    EXPECT_EQ(m_stats->m_score, 3u * 50 + 125);
  }
  m_stats->m_singleKeypress = m_stats->m_chordFilter = 1;
}

// ---- every note counted once ---------------------------------------------------

// Notes of every shape on lanes 0..3, 24 beats: the chart ends at tick 1200
// (12500 ms).
ChartPlan Shapes() {
  ChartPlan plan;
  plan.beats = 24;
  plan.Note(48, 0).Note(48, 1)                  // a chord
      .Note(96, 0).Note(96, 1).Note(96, 2)      // a chord of three
      .Note(144, 3)                             // a bar of the fourth lane
      .Note(192, 5).Note(192, 0)                // a bar (lane 5 is the fourth) with a note
      .Note(240, 2, 200)                        // a plain note that lasts 200 ticks
      .Note(288, 0)
      .Note(480, 1, 240)                        // a sustain, with a note on its lane under its
      .Note(528, 1).Note(576, 0)                // tail and one on another lane
      .Note(768, 0, 240).Note(768, 2)           // a chord with a sustain
      .Note(1056, 3).Note(1056, 1)              // a bar with a note
      .Note(1180, 2);                           // within the late window of the chart's end
  return plan;
}

// The heads of the lanes in play, {tick, lane}, by tick then lane, as the
// records place them (the chart's records here come in time order, so no
// later body covers an earlier head).
std::vector<std::pair<u32, u32>> Heads(const ChartPlan& plan, u32 lanes) {
  std::vector<std::pair<u32, u32>> heads;
  for (const ChartPlan::Record& r : plan.records) {
    const u32 lane = r.lane < 3 ? r.lane : 3;
    if (r.lane == 7 || lane >= lanes) continue;
    heads.push_back({r.time, lane});
  }
  std::sort(heads.begin(), heads.end());
  heads.erase(std::unique(heads.begin(), heads.end()), heads.end());
  return heads;
}

// The first millisecond at which the clock reaches a tick (120 beats a minute).
i32 MsOf(u32 tick) { return static_cast<i32>((tick * 500 + 47) / 48); }

// The keys of a player in the default mode: each row's lowest lane pressed
// at the row's time, a row with a sustain held to 12 ticks before its end.
// Rows at the skipped ticks are left alone, and their lane pressed 45 ticks
// late instead, when the late window has passed them (on a lasting note's
// body, or under a sustain's tail).
std::vector<Event> RowPresses(const ChartPlan& plan, u32 lanes, const std::vector<u32>& skipped) {
  std::vector<Event> events;
  const auto heads = Heads(plan, lanes);
  for (size_t i = 0; i < heads.size(); ++i) {
    if (i > 0 && heads[i].first == heads[i - 1].first) continue;
    // The heads of a tick come by lane: the first is its lowest, and the
    // fourth lane only when it is alone.
    const u32 tick = heads[i].first;
    const u32 lowest = heads[i].second;
    if (std::find(skipped.begin(), skipped.end(), tick) != skipped.end()) {
      events.push_back({MsOf(tick + 45), 't', lowest, 0});
      continue;
    }
    u32 sustain = 0;
    for (const ChartPlan::Record& r : plan.records) {
      if (r.time == tick && r.length >= 240) sustain = r.length;
    }
    events.push_back({MsOf(tick), 'p', lowest, sustain > 0 ? MsOf(tick + sustain - 12) - MsOf(tick) : 0});
  }
  return events;
}

TEST_F(ReplayTest, EveryNoteOfEveryPartCountsOnceHitOrMissed) {
  const ChartPlan song = Shapes();
  const std::vector<u32> skipped = {96, 240, 528, 1056, 1180};
  m_stats->m_noFail = 1;  // every play runs to the chart's end
  for (u32 part = 0; part < 3; ++part) {
    m_stats->m_instrument = part;
    const u32 lanes = part == 0 ? 3 : 4;
    const auto heads = Heads(song, lanes);
    u32 rows = 0;
    for (size_t i = 0; i < heads.size(); ++i) rows += i == 0 || heads[i].first != heads[i - 1].first ? 1 : 0;
    const struct {
      const char* what;
      std::vector<Event> events;
    } plays[] = {
        {"every note hit", RowPresses(song, lanes, {})},
        {"none hit", {}},
        {"some hit, the others pressed late", RowPresses(song, lanes, skipped)},
    };
    for (const auto& play : plays) {
      SCOPED_TRACE(testing::Message() << "part " << part << ", " << play.what);
      ASSERT_EQ(Replay(play.events, song), SongEnd_Completed);
      const CPlayerStats& s = *m_stats;
      EXPECT_EQ(s.m_notesHit + s.m_notesMissed, heads.size());
      EXPECT_EQ(s.m_rowsHit + s.m_rowsMissed, rows);
      if (play.events.empty()) {
        EXPECT_EQ(s.m_notesHit, 0u);
      } else if (&play == &plays[0]) {
        EXPECT_EQ(s.m_notesMissed, 0u);
        EXPECT_EQ(s.m_badPresses, 0u);
      } else {
        EXPECT_GT(s.m_notesHit, 0u);
        EXPECT_GT(s.m_notesMissed, 0u);
      }
    }
  }
  m_stats->m_instrument = 0;
  m_stats->m_noFail = 0;
}

TEST_F(ReplayTest, NotesFromTheChartsEndOnAreNoPartOfTheSong) {
  // The song ends at tick 816: notes there and after it could never be
  // played, so the perfect run keeps its base score, its rows and its stars.
  ASSERT_EQ(Replay(PerfectRun(), Song().Note(816, 0).Note(900, 1, 240)), SongEnd_Completed);
  EXPECT_EQ(m_stats->m_baseScore, 18u * 50 + 125);
  EXPECT_EQ(m_stats->m_rowCount, 17u);
  EXPECT_EQ(m_stats->m_rowsHit, 17u);
  EXPECT_EQ(m_stats->m_stars, 4u);
}

TEST_F(ReplayTest, ARunWithoutPressesFailsAtTheThirteenthMiss) {
  ASSERT_EQ(Replay({}), SongEnd_Failed);
  // The 13th note (tick 336) leaves the late window at tick 373, first
  // reached at 3900 ms (tick 374).
  EXPECT_EQ(m_endMs, 3900);
  EXPECT_EQ(m_stats->m_notesMissed, 13u);
  EXPECT_EQ(m_stats->m_rowsMissed, 13u);
  EXPECT_TRUE(m_view.m_rockMeter.IsEmpty());
  EXPECT_EQ(m_stats->m_stars, 0u);
  EXPECT_EQ(m_stats->m_achievements, 0u);
  EXPECT_EQ(m_game->m_instrumentGain, 0);  // muted since the first miss
  EXPECT_EQ(m_game->m_phrasesSeen, 1);     // the missed star note broke its phrase
}

TEST_F(ReplayTest, WithNoFailTheSameRunIsRatedAtItsEnd) {
  m_stats->m_noFail = 1;
  ASSERT_EQ(Replay({}), SongEnd_Completed);
  EXPECT_EQ(m_endMs, 8550);
  EXPECT_EQ(m_stats->m_notesMissed, 18u);
  EXPECT_EQ(m_stats->m_stars, 1u);
  EXPECT_EQ(m_stats->m_hitPercent, 0u);
  EXPECT_EQ(m_stats->m_achievements, 0u);
  m_stats->m_noFail = 0;
}

}  // namespace
}  // namespace gameplaytest
