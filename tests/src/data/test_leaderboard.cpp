// The leaderboard: the player's identity, table replies good and hostile,
// the registration reply, and choosing tables and filling the rows of the
// leaderboard screen (a recording screen here), in a fresh data folder per
// test with the catalogue and the texts of an archive built at test time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CArrayInputStream.h"
#include "CLeaderBoard.h"
#include "CSongListMgr.h"
#include "CSongScoreMgr.h"
#include "Debug.h"
#include "SongTestSupport.h"

namespace {

using songtest::Bytes;
using songtest::Put16;
using songtest::Put32;
using songtest::Song;

struct Entry {
  u32 userId;
  u32 rank;
  std::string name;
  u32 score;
};
struct Table {
  u32 id;
  std::vector<Entry> entries;
};

// A table reply (big-endian).
Bytes TablesBytes(const std::vector<Table>& tables) {
  Bytes b;
  Put16(&b, static_cast<u16>(tables.size()), true);
  for (const Table& t : tables) {
    Put32(&b, t.id, true);
    Put16(&b, static_cast<u16>(t.entries.size()), true);
    for (const Entry& e : t.entries) {
      Put32(&b, e.userId, true);
      Put32(&b, e.rank, true);
      Put16(&b, static_cast<u16>(e.name.size()), true);
      b.insert(b.end(), e.name.begin(), e.name.end());
      Put32(&b, e.score, true);
    }
  }
  return b;
}

// n entries ranked 1..n, user ids 100 + rank, names "P<rank>", scores
// 1000 - rank.
std::vector<Entry> Ranked(u32 n) {
  std::vector<Entry> entries;
  for (u32 r = 1; r <= n; ++r) entries.push_back({100 + r, r, "P" + std::to_string(r), 1000 - r});
  return entries;
}

// The leaderboard screen's side, recorded.
class RecordingRows : public ILeaderBoardRows {
 public:
  void SetTitle(const char16_t* title) override { m_title = title; }
  void ClearRows() override { m_rows.clear(); }
  void AddRow(const char16_t* name, i32 score) override { m_rows.push_back({name, score}); }
  void SetPlayerRow(i32 rank, const char16_t* name, i32 score) override {
    m_playerRank = rank;
    m_playerName = name;
    m_playerScore = score;
  }
  void SetPlayerRowUnranked(const char16_t* name) override {
    m_playerRank = -1;
    m_playerName = name;
    m_playerScore = -1;
  }

  std::u16string m_title;
  std::vector<std::pair<std::u16string, i32>> m_rows;
  i32 m_playerRank = -2;
  std::u16string m_playerName;
  i32 m_playerScore = -2;
};

class LeaderBoardTest : public songtest::SongFolderTest {
 protected:
  void SetUp() override {
    SongFolderTest::SetUp();
    m_board = CLeaderBoard::GetInstance();
    ASSERT_NE(m_board, nullptr);
  }
  void TearDown() override {
    EXPECT_EQ(AssertGetCount(), 0u) << AssertGetLastExpression();
    SongFolderTest::TearDown();
  }
  bool Read(const Bytes& bytes) {
    CArrayInputStream in;
    in.Open(bytes.data(), static_cast<u32>(bytes.size()));
    in.SetByteSwap(true);
    return m_board->Read(&in);
  }
  std::vector<u32> Ids() const {
    std::vector<u32> ids;
    for (u32 i = 0; i < m_board->GetTableCount(); ++i) ids.push_back(m_board->GetTable(i)->m_tableId);
    return ids;
  }
  // Song list 1 (overall table 10001): 5 "Five", 6 "Six" (locked), 9
  // "Nine"; the texts of the overall table and of a locked song.
  void StartCatalogue() {
    ASSERT_TRUE(StartArchive(datatest::TextArchive({{0x18F, "Overall"}, {0x1EC, "Locked"}})));
    m_list = Catalogue(5, 1);
    LoadSongs(m_list, {Song(5, "Five"), Song(6, "Six", "", true), Song(9, "Nine")});
  }

  CLeaderBoard* m_board = nullptr;
  CSongListMgr* m_list = nullptr;
  RecordingRows m_rows;
};

TEST_F(LeaderBoardTest, IdentityAndReset) {
  EXPECT_EQ(m_board->GetUserId(), IPlayerIdentity::kUnregistered);
  EXPECT_EQ(m_board->GetPlayerName(), nullptr);
  EXPECT_EQ(IPlayerIdentity::GetInstance(), m_board);
  EXPECT_EQ(CSingleton::Find(ClassId_CLeaderBoard), m_board);
  m_board->SetPlayerName(u"Ann");
  m_board->SetPlayerName(u"");
  m_board->SetPlayerName(nullptr);
  EXPECT_EQ(std::u16string(m_board->GetPlayerName()), u"Ann");
  m_board->SetUserId(12);
  m_board->SetRegistrationFailed(true);
  m_board->RegistrationAttempted(true);
  ASSERT_TRUE(Read(TablesBytes({{20005, Ranked(2)}})));
  m_board->Reset();
  EXPECT_EQ(m_board->GetUserId(), IPlayerIdentity::kUnregistered);
  EXPECT_EQ(m_board->GetPlayerName(), nullptr);
  EXPECT_FALSE(m_board->IsRegistrationFailed());
  EXPECT_FALSE(m_board->RegistrationAttempted());
  EXPECT_EQ(m_board->GetTableCount(), 0);
  EXPECT_EQ(m_board->GetTable(0), nullptr);
  // The score store's reset resets the identity too.
  m_board->SetUserId(3);
  ASSERT_TRUE(CSongScoreMgr::GetInstance()->ResetAll());
  EXPECT_EQ(m_board->GetUserId(), IPlayerIdentity::kUnregistered);
}

TEST_F(LeaderBoardTest, TableReplies) {
  std::vector<Entry> twelve = Ranked(12);
  twelve[3].name = "N\xC3\xB6";  // UTF-8
  twelve[4].name = "";
  struct Case {
    const char* what;
    Bytes bytes;
    std::vector<u32> ids;     // held afterwards (the good reply's when refused)
    std::vector<u16> counts;  // score counts of the tables read
    bool ok;
    u32 asserts;
  };
  const Bytes good = TablesBytes({{20005, Ranked(3)}, {30001, Ranked(1)}});
  Bytes cut = TablesBytes({{20009, Ranked(2)}});
  cut.pop_back();
  Bytes longName = TablesBytes({{20009, {{1, 1, "abc", 5}}}});
  longName[16] = 0x40;  // the name's count runs past the reply
  const Case cases[] = {
      {"two tables", good, {5, 10001}, {3, 1}, true, 0},
      {"twelve entries keep eleven, the next table stays aligned", TablesBytes({{20009, twelve}, {20005, Ranked(2)}}),
       {9, 5}, {11, 2}, true, 1},
      {"ids of 20000 or less are 0", TablesBytes({{20000, {}}, {0, {}}, {20001, {}}}), {0, 0, 1}, {0, 0, 0}, true, 0},
      {"no tables", TablesBytes({}), {}, {}, true, 0},
      {"runs out in the last score", cut, {5, 10001}, {}, false, 0},
      {"a name running past the end", longName, {5, 10001}, {}, false, 0},
      {"more tables than the bytes hold", {0x00, 0x05, 0, 0, 0x4E, 0x25, 0, 0}, {5, 10001}, {}, false, 0},
      {"an entry count with nothing behind it", {0x00, 0x01, 0, 0, 0x4E, 0x25, 0xFF, 0xFF}, {5, 10001}, {}, false, 1},
      {"empty", {}, {5, 10001}, {}, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(Read(good));
    AssertReset();
    EXPECT_EQ(Read(c.bytes), c.ok);
    EXPECT_EQ(AssertGetCount(), c.asserts);
    if (c.asserts > 0) {
      EXPECT_STREQ(AssertGetLastExpression(), "n <= MAX_LEADERBOARD_TABLE_SCORES");
    }
    AssertReset();
    EXPECT_EQ(Ids(), c.ids);
    for (u32 i = 0; i < c.counts.size(); ++i) EXPECT_EQ(m_board->GetTable(i)->m_scoreCount, c.counts[i]);
  }
  // The entries of the twelve: the first eleven in order, names decoded.
  ASSERT_TRUE(Read(TablesBytes({{20009, twelve}, {20005, Ranked(2)}})));
  AssertReset();
  const LeaderBoardTable* t = m_board->GetTable(0);
  EXPECT_EQ(t->m_entries[10].m_userId, 111u);
  EXPECT_EQ(t->m_entries[10].m_rank, 11u);
  EXPECT_EQ(t->m_entries[10].m_score, 989u);
  EXPECT_EQ(std::u16string(t->m_entries[3].m_name), u"N\u00F6");
  EXPECT_EQ(t->m_entries[4].m_name, nullptr);
  EXPECT_EQ(std::u16string(m_board->GetTable(1)->m_entries[1].m_name), u"P2");
  EXPECT_FALSE(m_board->Read(nullptr));
}

TEST_F(LeaderBoardTest, RegistrationReply) {
  const Bytes id = {0x00, 0x00, 0x30, 0x39};
  CArrayInputStream in;
  in.Open(id.data(), 3);  // one byte short
  in.SetByteSwap(true);
  m_board->SetUserId(7);
  EXPECT_FALSE(m_board->ReadRegistration(&in));
  EXPECT_EQ(m_board->GetUserId(), 7u);
  EXPECT_FALSE(m_board->ReadRegistration(&in));  // already failed
  EXPECT_FALSE(FileExists("scores.dat"));
  in.Open(id.data(), 4);
  in.SetByteSwap(true);
  EXPECT_TRUE(m_board->ReadRegistration(&in));
  EXPECT_EQ(m_board->GetUserId(), 12345u);
  const Bytes saved = ReadFile("scores.dat");
  ASSERT_GE(saved.size(), 4u);
  EXPECT_EQ(Bytes(saved.begin(), saved.begin() + 4), (Bytes{0x39, 0x30, 0x00, 0x00}));
}

TEST_F(LeaderBoardTest, ChoosingTablesAndBuildingRows) {
  StartCatalogue();
  m_board->SetUserId(42);
  m_board->SetPlayerName(u"Me");
  std::vector<Entry> overall = Ranked(11);
  overall[1] = {42, 2, "MeZero", 0};  // the player's entry without a score does not count
  overall[6] = {42, 7, "", 500};      // ...this one does
  const std::vector<Table> tables = {
      {20005, Ranked(3)},   // 0: song 5
      {30001, overall},     // 1: the overall table
      {20077, Ranked(2)},   // 2: a song not in the catalogue
      {20006, Ranked(1)},   // 3: song 6, locked
      {20000, Ranked(1)},   // 4: id 0
  };
  ASSERT_TRUE(Read(TablesBytes(tables)));
  AssertReset();
  EXPECT_TRUE(m_board->IsOverallTable(1));
  EXPECT_FALSE(m_board->IsOverallTable(0));
  EXPECT_FALSE(m_board->IsOverallTable(9));
  EXPECT_EQ(m_board->GetTableSongId(0), 5u);
  EXPECT_EQ(m_board->GetTableSongId(2), 0u);
  EXPECT_EQ(m_board->GetTableSongId(1), 0u);

  // The overall table: ten rows of eleven, the player ranked 7th.
  ASSERT_EQ(m_board->SelectOverallTable(&m_rows), 1);
  EXPECT_EQ(m_rows.m_title, u"Overall");
  ASSERT_EQ(m_rows.m_rows.size(), kLeaderBoardShownRows);
  EXPECT_EQ(m_rows.m_rows[1], (std::pair<std::u16string, i32>{u"MeZero", 0}));
  EXPECT_EQ(m_rows.m_rows[6], (std::pair<std::u16string, i32>{u"", 500}));
  EXPECT_EQ(m_rows.m_rows[9], (std::pair<std::u16string, i32>{u"P10", 990}));
  EXPECT_EQ(m_rows.m_playerRank, 7);
  EXPECT_EQ(m_rows.m_playerName, u"");
  EXPECT_EQ(m_rows.m_playerScore, 500);

  // Stepping skips what does not qualify and wraps at both ends.
  struct Step {
    bool next;
    u16 index;
    std::u16string title;
  };
  const Step steps[] = {
      {true, 3, u"Locked"},  // 2 is not in the catalogue; 6 is locked without a score record
      {true, 0, u"Five"},    // 4 (id 0) does not qualify; wraps
      {false, 3, u"Locked"},  // wraps back over 4
      {false, 1, u"Overall"},
  };
  u16 index = 1;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.index);
    EXPECT_EQ(s.next ? m_board->NextTable(&index, &m_rows) : m_board->PrevTable(&index, &m_rows), s.index);
    EXPECT_EQ(index, s.index);
    EXPECT_EQ(m_rows.m_title, s.title);
  }
  // A song table without the player: the name alone.
  index = 3;
  m_board->NextTable(&index, &m_rows);
  EXPECT_EQ(m_rows.m_rows.size(), 3u);
  EXPECT_EQ(m_rows.m_playerRank, -1);
  EXPECT_EQ(m_rows.m_playerName, u"Me");
  // Once song 6 is unlocked it shows its title.
  CSongScoreMgr::GetInstance()->FindOrCreateScore(6)->SetUnlocked(true);
  EXPECT_EQ(m_board->BuildRows(3, &m_rows), 3);
  EXPECT_EQ(m_rows.m_title, u"Six");
}

TEST_F(LeaderBoardTest, WhenFewTablesQualify) {
  StartCatalogue();
  // Only the overall table qualifies, and it is not the first: stepping
  // comes back to it.
  ASSERT_TRUE(Read(TablesBytes({{20077, Ranked(1)}, {30001, Ranked(2)}})));
  u16 index = 0;
  EXPECT_EQ(index = m_board->SelectOverallTable(&m_rows), 1);
  EXPECT_EQ(m_board->NextTable(&index, &m_rows), 1);
  EXPECT_EQ(m_board->PrevTable(&index, &m_rows), 1);
  EXPECT_EQ(m_rows.m_title, u"Overall");
  EXPECT_EQ(m_rows.m_rows.size(), 2u);
  // None qualifies: the index stays and the rows of table 0 are built.
  ASSERT_TRUE(Read(TablesBytes({{20077, Ranked(1)}, {20078, Ranked(3)}})));
  index = 1;
  EXPECT_EQ(m_board->NextTable(&index, &m_rows), 0);
  EXPECT_EQ(index, 1);
  EXPECT_EQ(m_rows.m_rows.size(), 1u);
  EXPECT_EQ(m_rows.m_title, u"");
  // Without the overall table, table 0 is selected.
  EXPECT_EQ(m_board->SelectOverallTable(&m_rows), 0);
  // Without any table: the assertion, and empty rows.
  ASSERT_TRUE(Read(TablesBytes({})));
  m_rows.m_rows.push_back({u"stale", 1});
  EXPECT_EQ(m_board->SelectOverallTable(&m_rows), 0);
  EXPECT_STREQ(AssertGetLastExpression(), "m_tables");
  AssertReset();
  EXPECT_TRUE(m_rows.m_rows.empty());
  EXPECT_EQ(m_board->NextTable(&index, &m_rows), 0);
  EXPECT_STREQ(AssertGetLastExpression(), "m_tables");
  AssertReset();
}

}  // namespace
