// The leaderboard screen over tables read from replies of the game server:
// the overall table first with at most 10 rows, the player's row, stepping
// through the tables with wrap-around, scrolling, the award icons and the
// record bits of each, what the paint puts where, a layout change that fits
// every row, touch and drag, what Unload gives back, and hostile tables.
#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "CAppProperties.h"
#include "CArrayInputStream.h"
#include "CLeaderBoard.h"
#include "CLeaderboardScreen.h"
#include "CPlayerStats.h"
#include "CSongListMgr.h"
#include "Debug.h"
#include "FontTestSupport.h"
#include "EventIds.h"
#include "GameServerSupport.h"
#include "KeyCodes.h"
#include "RSBFormat.h"
#include "SG_Presenter.h"
#include "ScreenSupport.h"
#include "ScreenTestSupport.h"
#include "SongTestSupport.h"

using gameserver::TableEntry;
using gameserver::TablesReply;
using screentest::kShellAnchors;
using songtest::Bytes;

namespace {

std::u16string Str(const char16_t* s) { return s != nullptr ? std::u16string(s) : std::u16string(); }
std::u16string Str(const CStrWChar& s) { return Str(s.GetBuffer()); }

constexpr u32 kListId = 7;
constexpr u32 kPlayer = 42;
const char16_t kLongTitle[] = u"A song title too long for the title's anchor";

// Received table ids.
constexpr u32 kOverall = kListId + 10000 + 20000;
constexpr u32 SongTable(u32 songId) { return songId + 20000; }

// The overall table: 11 ranked entries (the player fifth, one name too
// wide for its column).
std::vector<TableEntry> OverallEntries() {
  std::vector<TableEntry> e;
  for (u32 i = 1; i <= 11; ++i) e.push_back({100 + i, i, "P" + std::to_string(i), 1000 - i});
  e[1].name = "Maximilian Long";  // 90 pixels, the column 73
  e[4] = {kPlayer, 5, "Me", 300};
  return e;
}

class LeaderboardScreenTest : public screentest::ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    if (HasFatalFailure()) return;
    CAppProperties::GetInstance()->Add("Vex-Songlist-ID", std::to_string(kListId).c_str());
    CSongListMgr* songs = CSongListMgr::GetInstance();
    songs->ApplyProperties();
    const std::string title(std::begin(kLongTitle), std::end(kLongTitle) - 1);
    const Bytes list = songtest::SongListBytes({songtest::Song(101, title), songtest::Song(102, "other")}, false);
    CArrayInputStream in;
    in.Open(list.data(), static_cast<u32>(list.size()));
    ASSERT_TRUE(songs->ParseSongList(&in, false));
    m_board = CLeaderBoard::GetInstance();
    m_board->SetUserId(kPlayer);
    m_board->SetPlayerName(u"Me");
  }

  // The tables of a reply, as the client hands them over.
  bool ReadTables(const Bytes& reply) {
    CArrayInputStream in;
    in.Open(reply.data(), static_cast<u32>(reply.size()));
    in.SetByteSwap(true);
    return m_board->Read(&in);
  }
  // Song 101, a song not in the catalogue, the overall table, song 102.
  void ReadFourTables() {
    ASSERT_TRUE(ReadTables(TablesReply({{SongTable(101), {{1, 1, "Ann", 900}, {kPlayer, 2, "Me", 500}, {3, 3, "Bo", 100}}},
                                        {SongTable(999), {{1, 1, "Zed", 50}}},
                                        {kOverall, OverallEntries()},
                                        {SongTable(102), {{7, 1, "Cy", 70}}}})));
  }
  // Set up as the shell shows it.
  CLeaderboardScreen* StartBoard() {
    auto screen = std::make_unique<CLeaderboardScreen>();
    screen->SetTitle(0x21FF0157);
    screen->SetSoftkeys(0, RES_SOFTKEY_BACK, true, true);
    screen->SetMovie(RES_LAYOUT_MOVIE_SHELL);
    CreateSceneSurface(screen.get());
    return Start(std::move(screen));
  }
  std::vector<std::u16string> Names(CLeaderboardScreen* s) {
    std::vector<std::u16string> names;
    for (i32 i = 0; i < s->GetRowCount(); ++i) names.push_back(Str(s->GetRowName(i)));
    return names;
  }

  CLeaderBoard* m_board = nullptr;
};

TEST_F(LeaderboardScreenTest, TheOverallTableComesFirstWithTenRowsAtMost) {
  ReadFourTables();
  CLeaderboardScreen* s = StartBoard();
  EXPECT_EQ(s->GetCurrentTable(), 2);
  EXPECT_EQ(Str(s->GetTableTitle()), u"18F");
  // Eleven entries, ten rows; the wide name cut to four characters.
  EXPECT_EQ(Names(s), (std::vector<std::u16string>{u"P1", u"Maxi...", u"P3", u"P4", u"Me", u"P6", u"P7", u"P8", u"P9",
                                                   u"P10"}));
  EXPECT_EQ(Str(s->GetRowScore(0)), u"999");
  EXPECT_EQ(Str(s->GetRowScore(4)), u"300");
  EXPECT_EQ(Str(s->GetRankLabel(0)), u"#01");
  EXPECT_EQ(Str(s->GetRankLabel(8)), u"#09");
  EXPECT_EQ(Str(s->GetRankLabel(9)), u"#10");
  EXPECT_EQ(Str(s->GetPlayerRank()), u"5");
  EXPECT_EQ(Str(s->GetPlayerName()), u"Me");
  EXPECT_EQ(Str(s->GetPlayerScore()), u"300");
  // The table's place: anchor 2 of the movie, six rows of font 3.
  EXPECT_EQ(s->GetNameColumnWidth(), kShellAnchors[2].w / 3);
  EXPECT_EQ(s->GetShownRows(), 10);
  EXPECT_EQ(s->GetRowsPerPage(), 6);
  EXPECT_EQ(s->GetScrollPercent(), 0);
  const CRect table = s->GetTableRect();
  EXPECT_EQ((std::vector<i32>{table.x, table.y, table.w, table.h}),
            (std::vector<i32>{kShellAnchors[2].x, kShellAnchors[2].y, kShellAnchors[2].w, kShellAnchors[2].h}));
  // The arrows stand on anchors 5 and 6.
  CRect left;
  s->GetLeftArrow()->GetBounds(&left);
  EXPECT_EQ(left.x + left.w / 2, kShellAnchors[5].x + kShellAnchors[5].w / 2);
  EXPECT_EQ(s->GetLeftArrow()->GetAnimationID(), CLeaderboardScreen::kLeftArrowAnimation);
  EXPECT_EQ(s->GetRightArrow()->GetAnimationID(), CLeaderboardScreen::kRightArrowAnimation);
}

TEST_F(LeaderboardScreenTest, ThePaintPutsEachPartInItsPlace) {
  ReadFourTables();
  StartBoard();
  Settle();
  Repaint();
  const screentest::AnchorRect& t = kShellAnchors[2];
  // (The scroll indicator stands from x 226 on.)
  const i32 clear = 226 - t.x;
  // Ranks at the table's left and scores at its right, six rows, the
  // seventh not drawn.
  for (i32 row = 0; row < 6; ++row) {
    SCOPED_TRACE(row);
    const i32 y = t.y + row * screentest::kFont3Height;
    EXPECT_GT(Lit(t.x, y, 3 * screentest::kGlyphAdvance, screentest::kFont3Height), 0);
    EXPECT_GT(Lit(t.x + t.w - 3 * screentest::kGlyphAdvance, y, 14, screentest::kFont3Height), 0);
  }
  EXPECT_EQ(Lit(t.x, t.y + 6 * screentest::kFont3Height, clear, kShellAnchors[7].y - t.y - 6 * screentest::kFont3Height),
            0);
  // The player's row on anchor 7's bottom line.
  const i32 playerY = kShellAnchors[7].y + kShellAnchors[7].h - screentest::kFont0Height;
  EXPECT_GT(Lit(t.x, playerY, screentest::kGlyphAdvance, screentest::kFont0Height), 0);
  EXPECT_EQ(Lit(t.x, kShellAnchors[7].y, clear, playerY - kShellAnchors[7].y), 0);
  // The title "18F", centred in anchor 1 and on the arrows' middle.
  const i32 titleX = kShellAnchors[1].x + (kShellAnchors[1].w - 18) / 2;
  const i32 titleY = kShellAnchors[5].y + kShellAnchors[5].h / 2 - screentest::kFont0Height / 2;
  EXPECT_GT(Lit(titleX, titleY, 18, screentest::kFont0Height), 0);
  EXPECT_EQ(Lit(kShellAnchors[1].x, titleY, titleX - kShellAnchors[1].x, screentest::kFont0Height), 0);
  // No awards on the overall table.
  EXPECT_EQ(Lit(kShellAnchors[8].x, kShellAnchors[8].y, kShellAnchors[8].w, kShellAnchors[8].h), 0);
}

TEST_F(LeaderboardScreenTest, DownAndUpScrollTheRowsThatDoNotFit) {
  ReadFourTables();
  CLeaderboardScreen* s = StartBoard();
  TakeSounds();
  const struct {
    u32 event;
    u16 first;
    i32 percent;
    const char* sound;
  } steps[] = {
      {EventId_InputDown, 1, 25, "M"},  {EventId_InputDown, 2, 50, "M"}, {EventId_InputDown, 3, 75, "M"},
      {EventId_InputDown, 4, 100, "M"}, {EventId_InputDown, 4, 100, ""}, {EventId_InputUp, 3, 75, "M"},
  };
  for (const auto& step : steps) {
    EXPECT_TRUE(Send(step.event));
    EXPECT_EQ(s->GetFirstRow(), step.first);
    EXPECT_EQ(s->GetScrollPercent(), step.percent);
    EXPECT_EQ(TakeSounds(), step.sound);
  }
  // A table of three rows fits: no indicator, and up and down only take the
  // key.
  Send(EventId_InputLeft);
  ASSERT_EQ(s->GetRowCount(), 3);
  EXPECT_EQ(s->GetFirstRow(), 0);
  EXPECT_EQ(s->GetScrollPercent(), -1);
  TakeSounds();
  EXPECT_TRUE(Send(EventId_InputDown));
  EXPECT_TRUE(Send(EventId_InputUp));
  EXPECT_EQ(s->GetFirstRow(), 0);
  EXPECT_EQ(TakeSounds(), "");
}

TEST_F(LeaderboardScreenTest, LeftAndRightStepThroughTheSongsTablesWithWrapAround) {
  ReadFourTables();
  CLeaderboardScreen* s = StartBoard();
  Send(EventId_InputDown);
  TakeSounds();
  // From the overall table (2): the table of a song not in the catalogue
  // (1) is passed over.
  const struct {
    u32 event;
    u16 table;
    std::u16string title;
    i32 rows;
    std::u16string rank;
  } steps[] = {
      {EventId_InputRight, 3, u"other", 1, u"1ED"},    {EventId_InputRight, 0, kLongTitle, 3, u"2"},
      {EventId_InputRight, 2, u"18F", 10, u"5"},       {EventId_InputLeft, 0, kLongTitle, 3, u"2"},
      {EventId_InputLeft, 3, u"other", 1, u"1ED"},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.table);
    EXPECT_TRUE(Send(step.event));
    EXPECT_EQ(s->GetCurrentTable(), step.table);
    EXPECT_EQ(Str(s->GetTableTitle()), step.title);
    EXPECT_EQ(s->GetRowCount(), step.rows);
    EXPECT_EQ(s->GetFirstRow(), 0);
    EXPECT_EQ(Str(s->GetPlayerRank()), step.rank);
    EXPECT_EQ(Str(s->GetPlayerName()), u"Me");
    EXPECT_EQ(TakeSounds(), "M");
  }
  // Unranked: the rank and the score show the same text.
  EXPECT_EQ(Str(s->GetPlayerScore()), u"1ED");
  // The long title scrolls inside anchor 1.
  Send(EventId_InputRight);
  Repaint();
  EXPECT_EQ(s->GetMarquee().GetTextWidth(), static_cast<i32>(std::size(kLongTitle) - 1) * screentest::kGlyphAdvance);
  EXPECT_EQ(s->GetMarquee().GetRect().x, kShellAnchors[1].x);
  EXPECT_EQ(s->GetMarquee().GetRect().w, kShellAnchors[1].w);
}

TEST_F(LeaderboardScreenTest, AwardIconsShowThePlayersRecordOfTheSong) {
  const struct {
    const char* what;
    u32 firstSong;  // the songs recorded: ids from firstSong on
    u32 songs;
    u32 bits;  // each one's record bits
    bool shown[CLeaderboardScreen::kAwardCount];
  } cases[] = {
      {"song 101: bits of icons 0 and 2", 101, 1, 1u << 1 | 1u << 14, {true, false, true}},
      // Song 101 never played: every entry, the shared last one too, holds
      // another song's awards.
      {"song 101 not among full records", 5000, CPlayerStats::kSongRecordCount, 0x3FFFF, {false, false, false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CPlayerStats::GetInstance()->ClearRecords();
    for (u32 i = 0; i < c.songs; ++i) CPlayerStats::GetInstance()->SetRecord(c.firstSong + i, c.bits);
    ReadFourTables();
    CLeaderboardScreen* s = StartBoard();
    Settle();
    Send(EventId_InputLeft);  // song 101
    ASSERT_EQ(s->GetCurrentTable(), 0);
    Repaint();
    const i32 y = kShellAnchors[8].y + kShellAnchors[8].h / 2 + 1;
    const i32 xs[] = {kShellAnchors[8].x + kShellAnchors[8].w / 4, kShellAnchors[8].x + kShellAnchors[8].w / 2,
                      kShellAnchors[8].x + kShellAnchors[8].w * 3 / 4};
    for (i32 k = 0; k < CLeaderboardScreen::kAwardCount; ++k) {
      SCOPED_TRACE(k);
      SG_Presenter* icon = s->GetAwardIcon(k);
      ASSERT_NE(icon, nullptr);
      EXPECT_EQ(icon->GetAnimationID(), CLeaderboardScreen::kAwardAnimation + k);
      const bool shown = c.shown[k];
      EXPECT_EQ(icon->GetX(), shown ? xs[k] : -1000);
      EXPECT_EQ(icon->GetY(), shown ? y : -1000);
      EXPECT_EQ(Pixel(xs[k] + 1, y + 1) != 0, shown);
    }
    Stop();
  }
}

TEST_F(LeaderboardScreenTest, EachAwardIconShowsThreeBitsOfTheRecord) {
  ReadFourTables();
  CLeaderboardScreen* s = StartBoard();
  Settle();
  Send(EventId_InputLeft);  // song 101
  ASSERT_EQ(s->GetCurrentTable(), 0);
  const screentest::AnchorRect& a = kShellAnchors[8];
  const i32 y = a.y + a.h / 2 + 1;
  // Bits 6k, 6k + 1 and 6k + 2 light icon k; the next three none.
  for (u32 bit = 0; bit < 18; ++bit) {
    SCOPED_TRACE(bit);
    CPlayerStats::GetInstance()->SetRecord(101, 1u << bit);
    Repaint();
    for (i32 k = 0; k < CLeaderboardScreen::kAwardCount; ++k) {
      const bool lit = bit % 6 < 3 && static_cast<i32>(bit / 6) == k;
      EXPECT_EQ(Pixel(a.x + a.w * (k + 1) / 4 + 1, y + 1) != 0, lit) << k;
    }
  }
}

TEST_F(LeaderboardScreenTest, ALayoutChangeThatFitsEveryRowShowsThemFromTheFirst) {
  ReadFourTables();
  CLeaderboardScreen* s = StartBoard();
  Settle();
  for (int i = 0; i < 4; ++i) Send(EventId_InputDown);
  ASSERT_EQ(s->GetFirstRow(), 4);
  // A screen twice as high: the table (its anchor 128 high, 160 lower) has
  // room for twelve rows.
  CRenderSurface* window = m_graphics->GetTargetSurface();
  const auto tall = fonttest::MakeSurface(screentest::kScreenWidth, 2 * screentest::kScreenHeight, RSBFormat_X8R8G8B8);
  ASSERT_NE(tall, nullptr);
  m_graphics->SetTarget(tall.get());
  m_g2d->SetClipRect(0, 0, screentest::kScreenWidth, 2 * screentest::kScreenHeight);
  EXPECT_TRUE(Send(EventId_LayoutChanged));
  EXPECT_EQ(s->GetRowsPerPage(), 10);
  EXPECT_EQ(s->GetFirstRow(), 0);
  EXPECT_EQ(s->GetScrollPercent(), -1);
  // The ten rows from #01 on: each rank at the table's left.
  Repaint();
  const i32 top = kShellAnchors[2].y + screentest::kScreenHeight / 2;
  for (i32 row = 0; row < 10; ++row) {
    EXPECT_GT(Lit(kShellAnchors[2].x, top + row * screentest::kFont3Height, 3 * screentest::kGlyphAdvance,
                  screentest::kFont3Height),
              0)
        << row;
  }
  // Up and down only take the key.
  TakeSounds();
  for (u32 event : {EventId_InputUp, EventId_InputDown}) EXPECT_TRUE(Send(event));
  EXPECT_EQ(s->GetFirstRow(), 0);
  EXPECT_EQ(TakeSounds(), "");
  m_graphics->SetTarget(window);
}

TEST_F(LeaderboardScreenTest, TouchAreasAndDraggingTheRows) {
  m_config->m_touchscreen = 1;
  ReadFourTables();
  CLeaderboardScreen* s = StartBoard();
  Settle();
  Frame();
  // The two arrows and the indicator's two ends.
  EXPECT_EQ(s->GetTouchAreaCount(), 4);
  CRect right;
  s->GetRightArrow()->GetBounds(&right);
  const uptr tap = static_cast<uptr>(static_cast<u32>(right.x + 2) | static_cast<u32>(right.y + 2) << 16);
  Send(EventId_MouseButtonDown, 0, tap);
  Send(EventId_MouseButtonUp, 0, tap);
  EXPECT_EQ(s->GetCurrentTable(), 3);
  Send(EventId_InputLeft);
  ASSERT_EQ(s->GetCurrentTable(), 2);
  // Dragging up from row 4 to row 1 scrolls a row per frame, three rows.
  const i32 x = kShellAnchors[2].x + 50;
  const i32 y0 = kShellAnchors[2].y;
  Send(EventId_MouseButtonDown, 0, static_cast<uptr>(static_cast<u32>(x) | static_cast<u32>(y0 + 45) << 16));
  Send(EventId_MouseMove, 0, static_cast<uptr>(static_cast<u32>(x) | static_cast<u32>(y0 + 15) << 16));
  std::vector<u16> firsts;
  for (int i = 0; i < 5; ++i) {
    Frame();
    firsts.push_back(s->GetFirstRow());
  }
  EXPECT_EQ(firsts, (std::vector<u16>{1, 2, 3, 3, 3}));
  EXPECT_EQ(s->GetScrollPercent(), 75);
  // A layout change keeps the rows where they are and places the areas
  // again.
  EXPECT_TRUE(Send(EventId_LayoutChanged));
  EXPECT_EQ(s->GetFirstRow(), 3);
  EXPECT_EQ(s->GetScrollPercent(), 75);
  EXPECT_EQ(s->GetTouchAreaCount(), 4);
}

TEST_F(LeaderboardScreenTest, UnloadGivesBackTheImagesAndTheTables) {
  ReadFourTables();
  CLeaderboardScreen* s = StartBoard();
  EXPECT_EQ(RefCount(CLeaderboardScreen::kImageA), 1u);
  EXPECT_EQ(RefCount(CLeaderboardScreen::kImageB), 1u);
  ASSERT_NE(s->GetAwardIcon(0), nullptr);
  Settle();
  Press(KEYCODE_BACK);
  Finish();
  EXPECT_EQ(s->GetResult(), 2u);
  EXPECT_EQ(TakeSounds(), "B");
  Stop();
  EXPECT_EQ(RefCount(CLeaderboardScreen::kImageA), 0u);
  EXPECT_EQ(RefCount(CLeaderboardScreen::kImageB), 0u);
  EXPECT_EQ(m_board->GetTableCount(), 0);
}

// Tables the server should not have sent: the screen shows what they hold
// that can be shown, and never more.
TEST_F(LeaderboardScreenTest, HostileTables) {
  const std::string hugeName(300, 'W');
  const struct {
    const char* what;
    Bytes reply;
    std::vector<std::u16string> names;
    std::vector<std::u16string> scores;
  } cases[] = {
      {"no tables", TablesReply({}), {}, {}},
      {"scores at the ends of the range",
       TablesReply({{kOverall, {{1, 1, "Big", 0x7FFFFFFF}, {2, 2, "Neg", 0x80000000}, {3, 3, "Nil", 0}, {4, 4, "One", 1}}}}),
       {u"Big", u"One"},
       {u"2147483647", u"1"}},
      {"a huge name", TablesReply({{kOverall, {{1, 1, hugeName, 5}}}}), {u"WWWW..."}, {u"5"}},
      {"twelve entries", TablesReply({{kOverall, std::vector<TableEntry>(12, TableEntry{1, 1, "X", 9})}}),
       std::vector<std::u16string>(10, u"X"), std::vector<std::u16string>(10, u"9")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(ReadTables(c.reply));
    AssertReset();  // the reader's note of a table of more than 11 entries
    CLeaderboardScreen* s = StartBoard();
    EXPECT_EQ(AssertGetCount(), 0u) << AssertGetLastExpression();
    EXPECT_EQ(Names(s), c.names);
    std::vector<std::u16string> scores;
    for (i32 i = 0; i < s->GetRowCount(); ++i) scores.push_back(Str(s->GetRowScore(i)));
    EXPECT_EQ(scores, c.scores);
    // Stepping and scrolling stay within what there is.
    for (u32 event : {EventId_InputRight, EventId_InputLeft, EventId_InputDown, EventId_InputUp}) Send(event);
    Settle();
    Repaint();
    EXPECT_EQ(AssertGetCount(), 0u) << AssertGetLastExpression();
    Stop();
  }
  // A reply that runs out is refused and the tables held stay.
  ReadFourTables();
  Bytes cut = TablesReply({{kOverall, {{1, 1, "New", 5}}}});
  cut.resize(cut.size() - 2);
  EXPECT_FALSE(ReadTables(cut));
  CLeaderboardScreen* s = StartBoard();
  EXPECT_EQ(s->GetRowCount(), 10);
  EXPECT_EQ(Str(s->GetRowName(0)), u"P1");
}

}  // namespace
