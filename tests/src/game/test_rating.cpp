// The end of a song: star rating, the song's record, achievements and the
// choice between a completed and a failed song.
#include <gtest/gtest.h>

#include <bit>
#include <memory>

#include "CGameplay.h"
#include "CPlayerStats.h"
#include "CSong.h"
#include "CSongListMgr.h"
#include "SongTestSupport.h"

namespace {

using songtest::Song;

// Fixture over the shared player stats: a catalogue in three groups, song 101 current, fresh song
// records, and a gameplay object built on those stats.
class RatingTest : public songtest::SongFolderTest {
 protected:
  // Order matters: the songs are loaded before the stats are fetched, records are allocated before
  // any case writes one, and the gameplay is built only once the stats are known to exist.
  void SetUp() override {
    SongFolderTest::SetUp();
    m_list = Catalogue(5);
    // Group 0 of six songs, groups 1 and 2 of five each; song 10001 is in
    // group 2 but its id is beyond those the group achievements count.
    LoadSongs(m_list, {Song(101, "a", "Opening"), Song(111, "b"), Song(121, "c"), Song(131, "d"), Song(141, "e"),
                       Song(151, "q"),
                       Song(202, "f", "Second"), Song(212, "g"), Song(222, "h"), Song(232, "i"), Song(242, "j"),
                       Song(303, "k", "Third"), Song(313, "l"), Song(323, "m"), Song(333, "n"), Song(343, "o"),
                       Song(10001, "p")});
    // Guards the grouping the achievement cases rely on, such as 202 and 242 both counting in
    // group 1.
    ASSERT_EQ(m_list->FindSong(242)->GetGroupIndex(), 1);
    // EvaluateAchievements writes this song's record, and the group counts include it.
    m_list->SetCurrentSongId(101);
    m_stats = CPlayerStats::GetInstance();
    ASSERT_NE(m_stats, nullptr);
    m_stats->AllocateRecords();
    m_stats->m_appearance0 = 2;
    m_game = std::make_unique<CGameplay>(*m_stats);
  }
  // The gameplay, which was built on the stats, is released before the folder fixture's own
  // teardown.
  void TearDown() override {
    m_game.reset();
    SongFolderTest::TearDown();
  }
  // The part bits of a record value.
  static u32 Bits(u32 part, u32 completed, u32 fiveStars) { return (completed | fiveStars << 3) << (6 * part); }

  CSongListMgr* m_list = nullptr;
  // Comes from GetInstance, so the same object carries values from one case to the next; each loop
  // sets every field it checks.
  CPlayerStats* m_stats = nullptr;
  std::unique_ptr<CGameplay> m_game;
};

TEST_F(RatingTest, StarsCompareTheScoreWithTheBaseScore) {
  struct Case {
    u32 score, base, stars;
  };
  // Each threshold is strict: 281 of 100 is above 2.8 times the base and gets 5, while exactly 280
  // gets 4. A zero base gives 5 for any positive score, and a score of 0 gives 1.
  const Case cases[] = {
      {281, 100, 5}, {280, 100, 4}, {201, 100, 4}, {200, 100, 3}, {101, 100, 3}, {100, 100, 2},
      {76, 100, 2},  {75, 100, 1},  {0, 100, 1},   {0, 0, 1},     {1, 0, 5},
      // Past 31 bits the score counts as negative.
      {0x80000000u, 100, 1},
      // A large base score: the products do not overflow.
      {2000000000u, 800000000u, 4},
  };
  for (const Case& c : cases) {
    m_stats->m_score = c.score;
    m_stats->m_baseScore = c.base;
    m_game->ComputeStars();
    EXPECT_EQ(m_stats->m_stars, c.stars) << c.score << " of " << c.base;
  }
}

// The percentage is rows hit over rows hit plus missed, truncated: 2 of 3 gives 66, 199 of 200
// gives 99, and no rows at all gives 0.
TEST_F(RatingTest, HitPercentageOfTheRows) {
  struct Case {
    u32 hit, missed, percent;
  };
  for (const Case& c : {Case{0, 0, 0}, Case{1, 0, 100}, Case{2, 1, 66}, Case{199, 1, 99}, Case{0, 5, 0}}) {
    m_stats->m_rowsHit = c.hit;
    m_stats->m_rowsMissed = c.missed;
    m_game->ComputeStars();
    EXPECT_EQ(m_stats->m_hitPercent, c.percent) << c.hit << "/" << c.missed;
  }
}

TEST_F(RatingTest, AchievementsOfASong) {
  struct Case {
    const char* what;
    void (*setup)(CPlayerStats&);
    u32 newBits;
  };
  // Each setup runs on the baseline set at the top of the loop. newBits lists the bits this
  // evaluation should add; bit 0, 1 or 2 is the part played.
  const Case cases[] = {
      {"part 0 played", [](CPlayerStats&) {}, 1u << 0},
      {"part 2 played", [](CPlayerStats& s) { s.m_instrument = 2; }, 1u << 2},
      {"both appearance choices used",
       [](CPlayerStats& s) {
         // Both flags are needed: the next case sets only the current choice and gains no bit 3.
         s.m_appearanceSeen0 = 1;
         s.m_appearance0 = 1;
       },
       1u << 0 | 1u << 3},
      {"one appearance choice only", [](CPlayerStats& s) { s.m_appearance0 = 1; }, 1u << 0},
      {"the song completed on all three parts",
       [](CPlayerStats& s) { s.SetRecord(101, Bits(1, 4, 0) | Bits(2, 1, 0)); }, 1u << 0 | 1u << 4},
      {"two songs of group 1",
       [](CPlayerStats& s) {
         // Bits(0, 1, 0) is 1 and Bits(2, 2, 0) is 2 << 12: each song is completed on one part.
         // The current song is in group 0, so only these two count for bit 6.
         s.SetRecord(202, Bits(0, 1, 0));
         s.SetRecord(242, Bits(2, 2, 0));
       },
       1u << 0 | 1u << 6},
      {"two songs of group 0 counting this one", [](CPlayerStats& s) { s.SetRecord(111, Bits(1, 1, 0)); },
       1u << 0 | 1u << 5},
      {"a song beyond id 9999 counts in no group", [](CPlayerStats& s) { s.SetRecord(10001, Bits(0, 1, 0)); }, 1u << 0},
      {"a record without a completion counts in no group",
       [](CPlayerStats& s) { s.SetRecord(111, Bits(0, 0, 0) | 1u << 18); }, 1u << 0},
      {"five songs of group 0",
       [](CPlayerStats& s) {
         // Four other songs plus the current one make five songs of group 0, which adds bit 15 on
         // top of bit 5.
         for (u32 id : {111u, 121u, 131u, 141u}) s.SetRecord(id, Bits(0, 1, 0));
       },
       1u << 0 | 1u << 5 | 1u << 15},
      {"six songs of group 0: not exactly five",
       [](CPlayerStats& s) {
         // The current song makes six. Bit 15 drops out because the count must be exactly five.
         for (u32 id : {111u, 121u, 131u, 141u, 151u}) s.SetRecord(id, Bits(0, 1, 0));
       },
       1u << 0 | 1u << 5},
      {"streak of 49", [](CPlayerStats& s) { s.m_maxStreak = 49; }, 1u << 0},
      {"streak of 50", [](CPlayerStats& s) { s.m_maxStreak = 50; }, 1u << 0 | 1u << 8},
      {"streak of 100", [](CPlayerStats& s) { s.m_maxStreak = 100; }, 1u << 0 | 1u << 8 | 1u << 9},
      {"streak of 200", [](CPlayerStats& s) { s.m_maxStreak = 200; }, 1u << 0 | 1u << 8 | 1u << 9 | 1u << 10},
      {"star power three times", [](CPlayerStats& s) { s.m_starPowerUses = 3; }, 1u << 0 | 1u << 11},
      {"five stars on part 1",
       [](CPlayerStats& s) {
         // Part 1 sets bit 1 in place of bit 0, and five stars on it add bit 13.
         s.m_instrument = 1;
         s.m_stars = 5;
       },
       1u << 1 | 1u << 13},
      {"five stars on part 1 at difficulty 2",
       [](CPlayerStats& s) {
         // Five stars at difficulty 2 also add bit 22.
         s.m_instrument = 1;
         s.m_difficulty = 2;
         s.m_stars = 5;
       },
       1u << 1 | 1u << 13 | 1u << 22},
      {"five stars at one difficulty on every part",
       [](CPlayerStats& s) {
         // Parts 1 and 2 are completed and five-starred at difficulty 1 (value 2 is 1 << 1). This
         // play adds part 0 at the same difficulty, so all three parts match and bits 4 and 18
         // appear.
         s.m_difficulty = 1;
         s.m_stars = 5;
         s.SetRecord(101, Bits(1, 2, 2) | Bits(2, 2, 2));
       },
       1u << 0 | 1u << 4 | 1u << 12 | 1u << 18},
      {"five stars on every part, but at two difficulties",
       [](CPlayerStats& s) {
         // Part 2 is five-starred at difficulty 0 but part 1 only at difficulty 1, so bits 4 and
         // 12 appear without bit 18.
         s.m_stars = 5;
         s.SetRecord(101, Bits(1, 2, 2) | Bits(2, 1, 1));
       },
       1u << 0 | 1u << 4 | 1u << 12},
      {"four songs five-starred on every part",
       [](CPlayerStats& s) {
         // Every part of these four group 1 songs is completed and five-starred at difficulty 0,
         // which gives bit 19.
         const u32 all = Bits(0, 1, 1) | Bits(1, 1, 1) | Bits(2, 1, 1);
         for (u32 id : {202u, 212u, 222u, 232u}) s.SetRecord(id, all);
       },
       1u << 0 | 1u << 6 | 1u << 19},
      {"four songs five-starred on part 2 at difficulty 2",
       [](CPlayerStats& s) {
         // Value 4 is difficulty 2. Three recorded songs plus this play make four group 2 songs
         // five-starred on part 2 at that difficulty.
         s.m_instrument = 2;
         s.m_difficulty = 2;
         s.m_stars = 5;
         for (u32 id : {303u, 313u, 323u}) s.SetRecord(id, Bits(2, 4, 4));
       },
       1u << 2 | 1u << 14 | 1u << 24 | 1u << 25 | 1u << 7},
      {"every row hit without a bad press",
       [](CPlayerStats& s) {
         // Every row hit on part 1 gives bit 27, not bit 26.
         s.m_instrument = 1;
         s.m_hitPercent = 100;
       },
       1u << 1 | 1u << 27},
      {"every row hit at difficulty 2",
       [](CPlayerStats& s) {
         s.m_difficulty = 2;
         s.m_hitPercent = 100;
       },
       1u << 0 | 1u << 26 | 1u << 29},
      {"every row hit with one bad press",
       [](CPlayerStats& s) {
         // A single bad press withholds both row achievements, leaving only the part bit.
         s.m_difficulty = 2;
         s.m_hitPercent = 100;
         s.m_badPresses = 1;
       },
       1u << 0},
      {"an achievement already held is not new", [](CPlayerStats& s) { s.m_achievements = 1u << 0 | 1u << 9; }, 0},
      {"the last of bits 0..29 unlocks bit 30 at once",
       [](CPlayerStats& s) { s.m_achievements = 0x3FFFFFFE; }, 1u << 0 | 1u << 30},
  };
  // m_newAchievements starts at 0xFFFF, so the expected values show that evaluation replaces it
  // rather than adding to it.
  for (const Case& c : cases) {
    m_stats->ClearRecords();
    m_stats->m_instrument = 0;
    m_stats->m_difficulty = 0;
    m_stats->m_stars = 1;
    m_stats->m_maxStreak = 0;
    m_stats->m_starPowerUses = 0;
    m_stats->m_hitPercent = 0;
    m_stats->m_badPresses = 0;
    m_stats->m_appearance0 = 2;
    m_stats->m_newAchievements = 0xFFFF;
    c.setup(*m_stats);
    // Captured after setup, so the check below proves that evaluation only adds bits to those
    // already held.
    const u32 held = m_stats->m_achievements;
    m_game->EvaluateAchievements();
    EXPECT_EQ(m_stats->m_newAchievements, c.newBits) << c.what;
    EXPECT_EQ(m_stats->m_newAchievementCount, static_cast<u32>(std::popcount(c.newBits))) << c.what;
    EXPECT_EQ(m_stats->m_achievements, held | c.newBits) << c.what;
  }
}

TEST_F(RatingTest, TheSongsRecordGainsThePartAndDifficulty) {
  struct Play {
    u32 instrument, difficulty, stars;
  };
  // A play gains bit 1 << difficulty among its part's completed bits, and the same bit among its
  // five-star bits when it gets 5 stars. For example, {0, 2, 5} adds Bits(0, 4, 4), which is 4 |
  // 32.
  const Play plays[] = {{0, 1, 3}, {0, 2, 5}, {2, 0, 5}, {0, 1, 5}};
  u32 expected = 0;
  for (const Play& p : plays) {
    m_stats->m_instrument = p.instrument;
    m_stats->m_difficulty = p.difficulty;
    m_stats->m_stars = p.stars;
    m_game->EvaluateAchievements();
    expected |= Bits(p.instrument, 1u << p.difficulty, p.stars == 5 ? 1u << p.difficulty : 0);
    const u32 index = m_stats->FindKeyIndex(101);
    EXPECT_EQ(m_stats->GetKeyAt(index), 101u);
    EXPECT_EQ(m_stats->GetValueAt(index), expected);
  }
  // After four writes the song still sits in the first entry, with no second entry created for it.
  EXPECT_EQ(m_stats->FindKeyIndex(101), 0u);

  // Without a current song nothing is written into the table, so the next
  // song does not start with these bits.
  m_stats->ClearRecords();
  // Id 0 leaves no current song. The play still earns bit 0, but every entry in the table stays
  // zero.
  m_list->SetCurrentSongId(0);
  m_stats->m_stars = 5;
  m_game->EvaluateAchievements();
  for (u32 i = 0; i < CPlayerStats::kSongRecordCount; ++i) {
    ASSERT_EQ(m_stats->GetValueAt(i), 0u) << i;
  }
  EXPECT_EQ(m_stats->m_newAchievements & 1u, 1u);
}

// With 127 songs recorded every further song shares the last entry: a song
// that takes it over starts from an empty record, not from the bits (and
// the achievements) of the song before it.
TEST_F(RatingTest, ASongTakingOverTheLastRecordStartsFromAnEmptyOne) {
  // Fills every entry but the last with other ids, so 111 lands in the last one.
  for (u32 i = 0; i < CPlayerStats::kSongRecordCount - 1; ++i) m_stats->SetRecord(20000 + i, Bits(0, 1, 0));
  const u32 last = CPlayerStats::kSongRecordCount - 1;
  // Every part bit of 111 is set. If 101 inherited them, the all-part and five-star achievements
  // would appear as new.
  m_stats->SetRecord(111, Bits(0, 7, 7) | Bits(1, 7, 7) | Bits(2, 7, 7));
  ASSERT_EQ(m_stats->GetKeyAt(last), 111u);
  m_stats->m_instrument = 0;
  m_stats->m_difficulty = 0;
  m_stats->m_stars = 1;
  m_game->EvaluateAchievements();
  EXPECT_EQ(m_stats->GetKeyAt(last), 101u);
  EXPECT_EQ(m_stats->GetValueAt(last), Bits(0, 1, 0));
  EXPECT_EQ(m_stats->m_newAchievements, 1u << 0);
}

TEST_F(RatingTest, TheEndOfTheSongIsCompletedOrFailed) {
  struct Case {
    const char* what;
    u32 endState;
    bool rockMeterEmpty;
    u32 noFail;
    u32 result;
    bool rated, evaluated;
  };
  // An empty meter fails even at the chart's end unless noFail is set. Rating needs the completed
  // state, and achievements also need a meter that is not empty.
  const Case cases[] = {
      {"playing on", SongEnd_Playing, false, 0, SongEnd_Playing, false, false},
      {"the rock meter empties", SongEnd_Playing, true, 0, SongEnd_Failed, false, false},
      {"the chart ends", SongEnd_Completed, false, 0, SongEnd_Completed, true, true},
      {"chart end and empty meter together fail", SongEnd_Completed, true, 0, SongEnd_Failed, false, false},
      {"no fail: the meter does not fail it", SongEnd_Playing, true, 1, SongEnd_Playing, false, false},
      {"no fail: rated without achievements", SongEnd_Completed, true, 1, SongEnd_Completed, true, false},
  };
  for (const Case& c : cases) {
    m_stats->m_songEndState = c.endState;
    m_stats->m_noFail = c.noFail;
    // Stars and achievements are zeroed so the checks can tell whether rating and evaluation ran.
    // A score of 500 against a base of 100 rates 5 stars.
    m_stats->m_stars = 0;
    m_stats->m_achievements = 0;
    m_stats->m_score = 500;
    m_stats->m_baseScore = 100;
    // CheckSongEnd both returns the state and stores it in m_songEndState.
    EXPECT_EQ(m_game->CheckSongEnd(c.rockMeterEmpty), c.result) << c.what;
    EXPECT_EQ(m_stats->m_songEndState, c.result) << c.what;
    EXPECT_EQ(m_stats->m_stars, c.rated ? 5u : 0u) << c.what;
    EXPECT_EQ(m_stats->m_achievements != 0, c.evaluated) << c.what;
  }
}

}  // namespace
