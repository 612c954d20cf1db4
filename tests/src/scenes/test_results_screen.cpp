// The results screen on the game's application over an archive built at test
// time: the lines of a finished and of a failed song from the player
// statistics, the progress cap, format texts with directives the screen has
// no number for, the star icon, what the screen draws where, and the title
// that scrolls when it is wider than the statistics and starts again after a
// layout change.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CPlayerStats.h"
#include "CResultsScreen.h"
#include "CSongListMgr.h"
#include "EventIds.h"
#include "SceneFixture.h"

using scenetest::DrawnAt;
using scenetest::DrawnText;
using scenetest::SceneContent;
using scenetest::SceneTest;

namespace {

std::string Narrow(const CStrWChar& s) {
  std::string out;
  for (const char16_t* p = s.GetBuffer(); p != nullptr && *p != 0; ++p) out.push_back(static_cast<char>(*p));
  return out;
}

struct Stats {
  u32 score = 0, maxStreak = 0, stars = 0, hitPercent = 0, rowsHit = 0, rowsMissed = 0, rowCount = 0;
  u32 difficulty = 0, instrument = 0;
};

// A song finished on the hard difficulty (2) with the bass (part 1).
constexpr Stats kFinished = {.score = 12345,
                             .maxStreak = 40,
                             .stars = 4,
                             .hitPercent = 87,
                             .rowsHit = 87,
                             .rowsMissed = 13,
                             .rowCount = 100,
                             .difficulty = 2,
                             .instrument = 1};

class ResultsScreenTest : public SceneTest {
 protected:
  // The results of one song over the archive's texts; the song of id 7 is
  // the current one.
  void Show(const Stats& s, bool failed, const std::string& title = "Tune",
            const std::string& scoreFormat = "%i") {
    SceneContent c;
    c.texts = {{0x1A6, "Easy"},         {0x1A7, "Medium"},      {0x1A8, "Hard"},   {0x1DF, "Hit "},
               {0x1E0, "Score "},       {0x1E1, "Streak "},     {0x1E2, "Came "},  {0x1E3, "%i%% (%i/%i)"},
               {0x1E4, scoreFormat},    {0x1E5, "%i"},          {0x1E6, "%i"},     {0x1E7, "%i%%"},
               {0x174, "Song Complete"}};
    songtest::Record song = songtest::Song(7, title);
    song.texts.push_back({1, "Band"});
    c.songs = {song};
    Start(c,
          [failed] {
            CResultsScreen* screen = new CResultsScreen();
            screen->SetTitle(0x21FF0174);
            screen->SetSoftkeys(614, 693, true, true);
            screen->SetMovie(RES_LAYOUT_MOVIE_GAME);
            if (failed) screen->SetFailed();
            return screen;
          },
          false);
    CSongListMgr::GetInstance()->SetCurrentSongId(7);
    CPlayerStats* p = CPlayerStats::GetInstance();
    p->m_score = s.score;
    p->m_maxStreak = s.maxStreak;
    p->m_stars = s.stars;
    p->m_hitPercent = s.hitPercent;
    p->m_rowsHit = s.rowsHit;
    p->m_rowsMissed = s.rowsMissed;
    p->m_rowCount = s.rowCount;
    p->m_difficulty = s.difficulty;
    p->m_instrument = s.instrument;
    Begin();
    // The movie's intro, then the screen idles and is ready.
    for (int i = 0; i < 4; ++i) Frame();
    ASSERT_NE(Screen(), nullptr);
    ASSERT_TRUE(Screen()->IsReady());
  }
  CResultsScreen* Screen() const { return dynamic_cast<CResultsScreen*>(Current()); }
  std::vector<std::string> Lines() const {
    CResultsScreen::Line lines[CResultsScreen::kMaxLines];
    const i32 n = Screen()->GetLines(lines);
    std::vector<std::string> out;
    for (i32 i = 0; i < n; ++i) out.push_back(Narrow(*lines[i].label) + Narrow(*lines[i].value));
    return out;
  }
};

TEST_F(ResultsScreenTest, AFinishedSongShowsScoreStreakAndHitsWithTheStars) {
  Show(kFinished, false);
  EXPECT_EQ(Lines(), (std::vector<std::string>{"Score 12345", "Streak 40", "Hit 87% (87/100)"}));
  EXPECT_EQ(Narrow(Screen()->GetStarsValue()), "4");
  EXPECT_EQ(Narrow(Screen()->GetDifficultyText()), "Hard");
  EXPECT_EQ(Narrow(Screen()->GetPartText()), "Bass");
  // The star icon (8 x 8 in this archive) measures two pixels wider.
  ASSERT_NE(Screen()->GetStarIcon(), nullptr);
  EXPECT_EQ(Screen()->GetStarIconWidth(), 10);
  EXPECT_EQ(Screen()->GetStarIconHeight(), 8);
  EXPECT_FALSE(Screen()->IsTitleScrolling());
  Screen()->Unload();
  EXPECT_EQ(Screen()->GetStarIcon(), nullptr);
}

TEST_F(ResultsScreenTest, AFailedSongShowsOnlyHowFarThePlayerCame) {
  const struct {
    u32 hit, missed, rows;
    const char* shown;
  } cases[] = {
      {30, 20, 200, "Came 25%"},
      // More rows passed than the chart counts: capped.
      {150, 100, 200, "Came 100%"},
      // A chart without rows.
      {0, 0, 0, "Came 0%"},
      {3, 0, 0, "Came 0%"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    Stats s;
    s.score = 500;
    s.rowsHit = c.hit;
    s.rowsMissed = c.missed;
    s.rowCount = c.rows;
    Show(s, true);
    EXPECT_TRUE(Screen()->IsFailed());
    EXPECT_EQ(Lines(), std::vector<std::string>{c.shown});
    m_app.reset();
  }
}

TEST_F(ResultsScreenTest, WhatTheScreenShows) {
  // The screen's title, then anchor 2 (the difficulty) and anchor 3 (the
  // part) at (20, 8), the song's title and artist centred in anchor 4
  // (150, 80, 40, 40), and the statistics from the top left of the content
  // (10, 40, 220 wide): each label, its value right after it, a line of 7
  // pixels each.
  const DrawnText title = {u"Song Complete", 0, 81, 40};
  const std::vector<DrawnText> song = {{u"Tune", 0, 158, 93}, {u"Band", 3, 158, 100}};
  const struct {
    const char* name;
    Stats stats;
    bool failed;
    std::vector<DrawnText> parts;
    std::vector<DrawnText> lines;
    std::vector<DrawnAt> starIcon;
  } cases[] = {
      {"finished",
       kFinished,
       false,
       {{u"Hard", 3, 20, 8}, {u"Bass", 3, 20, 8}},
       // The stars at the right edge of the score line, the 8 x 8 icon
       // centred half its width (and 2) left of them, half a line down.
       {{u"Score", 3, 10, 40},
        {u"12345", 4, 10 + 6 * 6, 40},
        {u"4", 4, 230 - 6, 40},
        {u"Streak", 3, 10, 47},
        {u"40", 4, 10 + 7 * 6, 47},
        {u"Hit", 3, 10, 54},
        {u"87% (87/100)", 4, 10 + 4 * 6, 54}},
       {{224 - 10 / 2, 40 + 7 / 2}}},
      {"failed",
       {.rowsHit = 30, .rowsMissed = 20, .rowCount = 200, .difficulty = 1},
       true,
       {{u"Medium", 3, 20, 8}, {u"Lead", 3, 20, 8}},
       {{u"Came", 3, 10, 40}, {u"25%", 4, 10 + 5 * 6, 40}},
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Show(c.stats, c.failed);
    RecordDrawing();
    Frame();
    std::vector<DrawnText> expected = {title};
    for (const auto* texts : {&c.parts, &song, &c.lines}) expected.insert(expected.end(), texts->begin(), texts->end());
    EXPECT_EQ(DrawnTexts(), expected);
    EXPECT_EQ(DrawnSprites(15), c.starIcon);
    m_app.reset();
  }
}

TEST_F(ResultsScreenTest, DirectivesOfAFormatWithoutTheirNumberStandAsTheyAre) {
  Stats s;
  s.score = 77;
  Show(s, false, "Tune", "%i %s %n %i");
  EXPECT_EQ(Narrow(Screen()->GetScoreValue()), "77 %s %n %i");
}

TEST_F(ResultsScreenTest, AWideTitleScrollsAcrossTheStatisticsAndRestartsAfterALayoutChange) {
  // 40 glyphs of 6 pixels: wider than the 220 pixels of the statistics.
  Show(Stats{}, false, std::string(40, 'W'));
  const CResultsScreen* s = Screen();
  ASSERT_TRUE(s->IsTitleScrolling());
  // The song's anchor lies right of the statistics' left edge, so the
  // ticker takes the statistics' x and width.
  EXPECT_EQ(s->GetMarquee().GetRect().x, 10);
  EXPECT_EQ(s->GetMarquee().GetRect().w, 220);
  EXPECT_EQ(s->GetMarquee().GetTextWidth(), 240);
  // It rests, then scrolls to the left.
  for (int i = 0; i < 50; ++i) Frame();
  EXPECT_EQ(s->GetMarquee().GetState(), CMarqueeText::State_ScrollOut);
  EXPECT_LT(s->GetMarquee().GetScrollX(), 10);
  Send(EventId_LayoutChanged);
  EXPECT_EQ(s->GetMarquee().GetState(), CMarqueeText::State_Placed);
  EXPECT_EQ(s->GetMarquee().GetTextWidth(), 0);
  Frame();
  // Measured again, from the start.
  EXPECT_EQ(s->GetMarquee().GetTextWidth(), 240);
  EXPECT_EQ(s->GetMarquee().GetScrollX(), 10);
  Frame();
  EXPECT_EQ(s->GetMarquee().GetState(), CMarqueeText::State_HoldStart);
}

}  // namespace
