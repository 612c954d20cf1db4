// The score store: recording results, the records of locked songs,
// scores.dat's layout, round trip and damaged files, the upload entries and
// the reset, in a fresh data folder per test.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "CPlayerStats.h"
#include "CSongListMgr.h"
#include "CSongScoreMgr.h"
#include "Debug.h"
#include "SongTestSupport.h"

namespace {

using songtest::Bytes;
using songtest::CFakeIdentity;
using songtest::Put16;
using songtest::Put32;
using songtest::Song;
using songtest::WithCrc;

class ScoreStoreTest : public songtest::SongFolderTest {
 protected:
  // The base setup runs first, creating the fresh folder, before the two singletons are fetched.
  void SetUp() override {
    SongFolderTest::SetUp();
    m_scores = CSongScoreMgr::GetInstance();
    m_stats = CPlayerStats::GetInstance();
    ASSERT_NE(m_scores, nullptr);
    ASSERT_NE(m_stats, nullptr);
  }

  // One record as scores.dat holds it.
  struct RecordFile {
    u32 id;
    std::vector<std::pair<u32, i32>> best;  // {index 3 x instrument + difficulty, score}; stars = index
    u8 unlocked;
    u16 plays;
  };
  // A record is the id (4 bytes), nine best scores (36), nine star ratings (36), the unlocked
  // byte, a zero byte and the play count (2): 80 bytes in all.
  static void PutRecord(Bytes* b, const RecordFile& r) {
    Put32(b, r.id, false);
    i32 best[9] = {};
    u32 stars[9] = {};
    for (const auto& [i, score] : r.best) {
      best[i] = score;
      stars[i] = i;
    }
    for (i32 score : best) Put32(b, static_cast<u32>(score), false);
    for (u32 rating : stars) Put32(b, rating, false);
    b->push_back(r.unlocked);
    b->push_back(0);
    Put16(b, r.plays, false);
  }
  // scores.dat without its checksum.
  static Bytes ScoresFile(u32 userId, const std::u16string& name, const std::vector<RecordFile>& records,
                          const std::vector<u32>& words, const std::vector<std::pair<u32, u32>>& pairs) {
    Bytes b;
    Put32(&b, userId, false);
    Put16(&b, static_cast<u16>(name.size()), false);
    for (char16_t c : name) Put16(&b, c, false);
    Put16(&b, static_cast<u16>(records.size()), false);
    for (const RecordFile& r : records) PutRecord(&b, r);
    for (u32 w : words) Put32(&b, w, false);
    for (u32 i = 0; i < CPlayerStats::kSongRecordCount; ++i) {
      Put32(&b, i < pairs.size() ? pairs[i].first : 0, false);
      Put32(&b, i < pairs.size() ? pairs[i].second : 0, false);
    }
    return b;
  }

  CSongScoreMgr* m_scores = nullptr;
  CPlayerStats* m_stats = nullptr;
};

TEST_F(ScoreStoreTest, RecordingKeepsTheBestAndCountsPlays) {
  struct Step {
    u32 song;
    u32 difficulty;
    u32 instrument;
    i32 score;
    u32 stars;
    bool result;
    bool saved;
    i32 best;
    u32 bestStars;
    u16 plays;
  };
  // An equal score counts a play but neither saves nor replaces the stars. A score of 0 counts no
  // play. -5 read unsigned exceeds 100, so it becomes the best and is saved. The out-of-range
  // steps fail after song 8's record already exists.
  const Step steps[] = {
      {7, 0, 0, 100, 2, true, true, 100, 2, 1},   // first result: created and saved
      {7, 0, 0, 100, 5, true, false, 100, 2, 2},  // equal to the best: not saved
      {7, 0, 0, 90, 1, true, false, 100, 2, 3},   // lower
      {7, 0, 0, 0, 0, true, false, 100, 2, 3},    // a score of 0 is no play
      {7, 2, 1, 50, 4, true, true, 50, 4, 4},     // another difficulty and instrument
      {7, 0, 0, -5, 1, true, true, -5, 1, 5},     // compared unsigned: above 100
      {8, 1, 2, 0, 0, true, false, 0, 0, 0},      // creates the record only
      {8, 3, 0, 10, 0, false, false, 0, 0, 0},    // difficulty out of range
      {8, 0, 3, 10, 0, false, false, 0, 0, 0},    // instrument out of range
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(testing::Message() << s.song << " " << s.difficulty << " " << s.instrument << " " << s.score);
    // Removing scores.dat before each step makes FileExists show whether that particular step
    // saved.
    std::filesystem::remove(m_dir / "scores.dat");
    EXPECT_EQ(m_scores->RecordScore(s.song, s.difficulty, s.instrument, s.score, s.stars), s.result);
    EXPECT_EQ(FileExists("scores.dat"), s.saved);
    // An assertion is raised exactly when RecordScore reports failure.
    EXPECT_EQ(AssertGetCount() != 0, !s.result);
    AssertReset();
    const CSongScore* record = m_scores->FindScore(s.song);
    ASSERT_NE(record, nullptr);
    if (s.result) {
      EXPECT_EQ(record->GetBest(s.difficulty, s.instrument), s.best);
      EXPECT_EQ(record->GetStars(s.difficulty, s.instrument), s.bestStars);
    }
    EXPECT_EQ(record->playCount, s.plays);
  }
  // Records are kept in creation order, and an index past the count gives null.
  EXPECT_EQ(m_scores->GetScoreCount(), 2u);
  EXPECT_EQ(m_scores->GetScoreAt(1)->songId, 8u);
  EXPECT_EQ(m_scores->GetScoreAt(2), nullptr);
  // GetBest with instrument 3 and GetStars with difficulty 5 answer 0 and raise the assertions
  // shown.
  EXPECT_EQ(m_scores->FindScore(8)->GetBest(0, 3), 0);
  EXPECT_STREQ(AssertGetLastExpression(), "instrument < NUM_INSTRUMENTS");
  AssertReset();
  EXPECT_EQ(m_scores->FindScore(8)->GetStars(5, 0), 0u);
  EXPECT_STREQ(AssertGetLastExpression(), "diffculty < NUM_DIFFICULTIES");
  AssertReset();
}

TEST_F(ScoreStoreTest, ALockedSongsRecordStartsLocked) {
  CSongListMgr* list = Catalogue(5);
  LoadSongs(list, {Song(5, "locked", "", true), Song(6, "open")});
  // A record created for a song that the catalogue marks locked starts locked. Unknown song 77
  // starts unlocked, and asking again returns the existing record.
  EXPECT_FALSE(m_scores->FindOrCreateScore(5)->IsUnlocked());
  EXPECT_TRUE(m_scores->FindOrCreateScore(6)->IsUnlocked());
  EXPECT_TRUE(m_scores->FindOrCreateScore(77)->IsUnlocked());
  EXPECT_EQ(m_scores->FindOrCreateScore(5), m_scores->FindScore(5));
}

TEST_F(ScoreStoreTest, ScoresFileLayoutAndRoundTrip) {
  CFakeIdentity identity;
  identity.m_userId = 0x01020304;
  identity.m_name = u"Zo\u00EB";
  CSongListMgr* list = Catalogue(5);
  LoadSongs(list, {Song(9, "locked", "", true)});
  // Difficulty 1 and instrument 2 give index 3*2+1 = 7. The first call sets the stars to 7, and
  // the equal second call only adds a play, making 2.
  m_scores->RecordScore(7, 1, 2, 100, 7);  // index 7
  m_scores->RecordScore(7, 1, 2, 100, 0);
  m_scores->FindOrCreateScore(9);
  m_stats->m_unlockedAppearance = 0x303;
  m_stats->m_achievements = 0x55;
  m_stats->m_appearanceSeen0 = 1;
  m_stats->SetRecord(7, 0x3F);
  m_stats->SetRecord(9, 1);
  ASSERT_TRUE(m_scores->Save());
  // Record 7 is unlocked with two plays. Locked record 9 has no scores and stores unlocked 0. The
  // words are the unlocked mask, achievements and the two seen flags.
  const Bytes expected = WithCrc(ScoresFile(0x01020304, u"Zo\u00EB", {{7, {{7, 100}}, 1, 2}, {9, {}, 0, 0}},
                                            {0x303, 0x55, 1, 0}, {{7, 0x3F}, {9, 1}}));
  EXPECT_EQ(ReadFile("scores.dat"), expected);
  // The sum adds the user id, the name (a length plus three units), the count and two 80-byte
  // records, four words, 128 eight-byte pairs and the checksum.
  EXPECT_EQ(expected.size(), 4u + (2 * 3 + 2) + (80 * 2 + 2) + 16 + 1024 + 4);

  // Everything in memory changes, then the file brings it back.
  identity.m_userId = 5;
  identity.m_name = u"Other";
  m_scores->ClearScores();
  m_scores->FindOrCreateScore(11);
  m_stats->m_achievements = 0;
  // Load replaces the whole state: the identity, all records (record 11 vanishes) and the
  // statistics.
  ASSERT_TRUE(m_scores->Load());
  EXPECT_EQ(identity.m_userId, 0x01020304u);
  EXPECT_EQ(identity.m_name, u"Zo\u00EB");
  ASSERT_EQ(m_scores->GetScoreCount(), 2u);
  EXPECT_EQ(m_scores->GetScoreAt(0)->songId, 7u);
  EXPECT_EQ(m_scores->GetScoreAt(0)->GetBest(1, 2), 100);
  EXPECT_EQ(m_scores->GetScoreAt(0)->GetStars(1, 2), 7u);
  EXPECT_EQ(m_scores->GetScoreAt(0)->playCount, 2);
  EXPECT_FALSE(m_scores->GetScoreAt(1)->IsUnlocked());
  EXPECT_EQ(m_scores->FindScore(11), nullptr);
  EXPECT_EQ(m_stats->m_unlockedAppearance, 0x303u);
  EXPECT_EQ(m_stats->m_achievements, 0x55u);
  EXPECT_EQ(m_stats->m_appearanceSeen0, 1);
  EXPECT_EQ(m_stats->m_appearanceSeen1, 0);
  EXPECT_EQ(m_stats->GetKeyAt(1), 9u);
  EXPECT_EQ(m_stats->GetValueAt(0), 0x3Fu);
  ASSERT_TRUE(m_scores->Save());
  // Saving the loaded state reproduces the first file byte for byte.
  EXPECT_EQ(ReadFile("scores.dat"), expected);
}

TEST_F(ScoreStoreTest, AnEmptyNameLeavesTheStoredNameAndWithoutIdentityNoneIsSaved) {
  {
    CFakeIdentity identity;
    identity.m_name = u"Keep";
    // The stored seen0 word is 7 and the name empty. Loading takes the user id but keeps the
    // identity's own name.
    WriteFile("scores.dat", WithCrc(ScoresFile(42, u"", {}, {0x101, 0, 7, 0}, {})));
    ASSERT_TRUE(m_scores->Load());
    EXPECT_EQ(identity.m_userId, 42u);
    EXPECT_EQ(identity.m_name, u"Keep");
    EXPECT_EQ(m_stats->m_appearanceSeen0, 1);  // any value but 0
  }
  // No identity: unregistered and nameless.
  ASSERT_TRUE(m_scores->Save());
  EXPECT_EQ(ReadFile("scores.dat"), WithCrc(ScoresFile(0xFFFFFFFF, u"", {}, {0x101, 0, 1, 0}, {})));
}

TEST_F(ScoreStoreTest, DamagedFilesChangeNothing) {
  CFakeIdentity identity;
  identity.m_userId = 3;
  const Bytes good = ScoresFile(9, u"Name", {{1, {{0, 10}}, 1, 1}, {2, {}, 1, 0}}, {0x707, 0x1, 0, 1}, {{1, 2}});
  Bytes badCrc = WithCrc(good);
  badCrc[6] ^= 0x20;
  Bytes hugeCount = good;
  // Raising this byte pushes the record count past the end of the data.
  hugeCount[14] = 0xFF;  // record count: 0xFF02
  Bytes hugeName = good;
  // Raising the name length makes the name run past the end of the data.
  hugeName[5] = 0x7F;
  // This drops the 1024 bytes of song-record pairs from the end.
  const Bytes noPairs(good.begin(), good.end() - 1024);
  struct Case {
    const char* name;
    Bytes file;
    bool deleted;
  };
  // Every case fails to load and changes nothing, but only a bad checksum deletes the file.
  const Case cases[] = {
      {"bad checksum", badCrc, true},
      {"shorter than a checksum", {1, 2, 3}, false},
      {"record count beyond the data", WithCrc(hugeCount), false},
      {"name length beyond the data", WithCrc(hugeName), false},
      {"song records missing", WithCrc(noPairs), false},
      {"only a user id", WithCrc({1, 2, 3, 4}), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_scores->ClearScores();
    m_scores->RecordScore(50, 0, 0, 5, 1);
    m_stats->m_achievements = 0x10;
    WriteFile("scores.dat", c.file);
    EXPECT_FALSE(m_scores->Load());
    EXPECT_EQ(FileExists("scores.dat"), !c.deleted);
    EXPECT_EQ(identity.m_userId, 3u);
    EXPECT_TRUE(identity.m_name.empty());
    ASSERT_EQ(m_scores->GetScoreCount(), 1u);
    EXPECT_EQ(m_scores->GetScoreAt(0)->songId, 50u);
    EXPECT_EQ(m_stats->m_achievements, 0x10u);
  }
  // A missing file is no failure and changes nothing either.
  std::filesystem::remove(m_dir / "scores.dat");
  // A missing file loads successfully and leaves the state as it was.
  EXPECT_TRUE(m_scores->Load());
  EXPECT_EQ(m_scores->GetScoreCount(), 1u);
  // The sound file loads.
  WriteFile("scores.dat", WithCrc(good));
  EXPECT_TRUE(m_scores->Load());
  EXPECT_EQ(identity.m_userId, 9u);
  EXPECT_EQ(identity.m_name, u"Name");
  EXPECT_EQ(m_scores->GetScoreCount(), 2u);
  EXPECT_EQ(m_stats->m_unlockedAppearance, 0x707u);
}

TEST_F(ScoreStoreTest, UploadEntriesCarryEachSongsTotalAndTheSum) {
  Catalogue(5, 3);  // overall table 10003
  // Song 7: instrument 0's best over the difficulties is 300, instrument 1
  // has only a negative score (its best is 0), instrument 2 has 5.
  m_scores->RecordScore(7, 0, 0, 100, 0);
  m_scores->RecordScore(7, 2, 0, 300, 0);
  m_scores->RecordScore(7, 1, 1, -20, 0);
  m_scores->RecordScore(7, 0, 2, 5, 0);
  m_scores->RecordScore(9, 2, 2, 10, 0);
  EXPECT_EQ(m_scores->FindScore(7)->GetTotal(), 305u);
  struct Case {
    u32 n;
    bool ok;
    std::vector<u32> words;
  };
  // The first n-1 pairs are song tables and totals in record order. The last pair is table 30003
  // with the sum of those totals, so n = 1 gives {30003, 0}. n = 0, or n beyond the record count
  // plus one, fails with an assertion.
  const Case cases[] = {
      {3, true, {20007, 305, 20009, 10, 30003, 315}},
      {2, true, {20007, 305, 30003, 305}},
      {1, true, {30003, 0}},
      {4, false, {}},
      {0, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    // The buffer holds one pair more than requested and is filled with 0xDEAD. Only the first 2n
    // words are compared.
    std::vector<u32> buffer(2 * (c.n + 1), 0xDEAD);
    EXPECT_EQ(m_scores->BuildUploadEntries(buffer.data(), c.n), c.ok);
    EXPECT_EQ(AssertGetCount() != 0, !c.ok);
    if (c.ok) {
      EXPECT_EQ(std::vector<u32>(buffer.begin(), buffer.begin() + 2 * c.n), c.words);
    } else {
      EXPECT_STREQ(AssertGetLastExpression(), "FALSE");
    }
    AssertReset();
  }
}

TEST_F(ScoreStoreTest, ResetAllClearsEverythingAndSaves) {
  CFakeIdentity identity;
  identity.m_userId = 77;
  identity.m_name = u"Me";
  m_scores->RecordScore(7, 0, 0, 100, 1);
  m_stats->m_unlockedAppearance = 0xFFFF;
  m_stats->m_achievements = 0x3;
  m_stats->m_appearanceSeen1 = 1;
  m_stats->SetRecord(7, 0x3F);
  // ResetAll resets the identity once, drops every record and restores the statistics' start
  // values. It then saves with an unregistered user id and an empty name.
  ASSERT_TRUE(m_scores->ResetAll());
  EXPECT_EQ(identity.m_resets, 1);
  EXPECT_EQ(m_scores->GetScoreCount(), 0u);
  EXPECT_EQ(m_stats->m_unlockedAppearance, 0x101u);
  EXPECT_EQ(m_stats->m_achievements, 0u);
  EXPECT_EQ(m_stats->m_appearanceSeen1, 0);
  EXPECT_EQ(m_stats->GetKeyAt(0), 0u);
  EXPECT_EQ(ReadFile("scores.dat"), WithCrc(ScoresFile(0xFFFFFFFF, u"", {}, {0x101, 0, 0, 0}, {})));
}

}  // namespace
