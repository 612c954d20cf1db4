// The set list on the game's application over an archive built at test
// time: navigation through rows and group headings, where the cursor
// starts, choosing a song (the catalogue's current song and the scene's
// result), locked songs and the unlock-all cheat, the part choice and the
// panel's texts, taps on rows and part icons, moves during an accept's
// outro, and what the rows, the panel and the scroll indicator draw.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CGameConfig.h"
#include "CGameData.h"
#include "CPlayerStats.h"
#include "CSetListScene.h"
#include "CSoftkeyWidget.h"
#include "CSongListMgr.h"
#include "CSongScoreMgr.h"
#include "EventIds.h"
#include "KeyCodes.h"
#include "SG_Presenter.h"
#include "SceneFixture.h"
#include "SceneSupport.h"

using scenetest::DrawnAt;
using scenetest::DrawnText;
using scenetest::SceneContent;
using scenetest::SceneTest;
using songtest::Song;

namespace {

// Eight songs; index 0 and 4 open a group; song 3 (index 2) is locked.
SceneContent EightSongs() {
  SceneContent c;
  for (u32 id = 1; id <= 8; ++id) {
    const std::string group = id == 1 ? "Openers" : (id == 5 ? "Closers" : "");
    c.songs.push_back(Song(id, "Song " + std::to_string(id), group, id == 3));
  }
  return c;
}

// The text of a title.
std::u16string U(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// A row is 210 pixels wide (the frame's 220 less the badge's 8 and 2): song
// 2's title fits it exactly, song 4's is one glyph wider; song 3 is locked.
const std::string kFullTitle(35, 'W');
const std::string kWideTitle(36, 'X');
SceneContent RowsOfEveryKind() {
  SceneContent c;
  c.songs = {Song(1, "Song 1", "Openers"), Song(2, kFullTitle), Song(3, "Hidden", "", true), Song(4, kWideTitle),
             Song(5, "Song 5")};
  return c;
}

class SetListTest : public SceneTest {
 protected:
  // The set list scene as the root's first state; current song id first.
  void StartList(const SceneContent& content, u32 currentSong = 0, bool touch = false) {
    Start(content, [] { return new CSetListScene(); }, false);
    CSongListMgr::GetInstance()->SetCurrentSongId(currentSong);
    if (touch) WriteFile("properties.dat", "Vex-Touchscreen=true\n");
    Begin();
    ASSERT_EQ(IsTouchscreenDevice(), touch);
    // The intro of the layout movie, then the list is idle.
    for (int i = 0; i < 3; ++i) Frame();
    ASSERT_NE(Screen(), nullptr);
    ASSERT_EQ(Screen()->GetTransitionState(), Transition_Idle);
  }
  CSetListScene* Scene() const { return dynamic_cast<CSetListScene*>(Current()); }
  CSetListScreen* Screen() const {
    return Scene() != nullptr ? dynamic_cast<CSetListScreen*>(Scene()->GetCurrentNode()) : nullptr;
  }
  CMedia* MoveSound() const { return Media(RES_SND_MENU_MOVE); }
  CMedia* SelectSound() const { return Media(RES_SND_MENU_SELECT); }
  static u32 Point(i32 x, i32 y) { return static_cast<u32>(x) | (static_cast<u32>(y) << 16); }
  void Tap(i32 x, i32 y, i32 toX, i32 toY) {
    Send(EventId_MouseButtonDown, 0, Point(x, y));
    if (toX != x || toY != y) Send(EventId_MouseMove, 0, Point(toX, toY));
    Send(EventId_MouseButtonUp, 0, Point(toX, toY));
    Frame();
  }
  // Where the rows start on a touch screen: below the title bar with room
  // for the up arrow.
  i32 RowsTop() const {
    CRect bar;
    CPlayerStats::GetInstance()->m_pScreenPresenter[2]->GetBounds(&bar);
    const i32 h8 = scenetest::SpriteHeight(8);
    const i32 room = Screen()->GetListY() - (bar.y + bar.h);
    return Screen()->GetListY() + (room < h8 + h8 / 2 ? h8 + h8 / 2 - room : 0);
  }
};

TEST_F(SetListTest, KeysMoveTheCursorAndTheWindowPastGroupHeadings) {
  StartList(EightSongs());
  CSetListScreen* s = Screen();
  ASSERT_EQ(s->GetSongCount(), 8);
  // (70 - panel 30 - heading line 7) / row line 7.
  ASSERT_EQ(s->GetVisibleRows(), 4);
  EXPECT_EQ(CGameData::GetInstance()->AreVolumeKeysIgnored(), true);
  const struct {
    u16 key;
    u16 selected, first;
    bool moved;
  } steps[] = {
      {KEYCODE_DOWN, 1, 0, true},  {KEYCODE_DOWN, 2, 0, true},  {KEYCODE_DOWN, 3, 1, true},
      {KEYCODE_DOWN, 4, 2, true},  {KEYCODE_DOWN, 5, 3, true},  {KEYCODE_DOWN, 6, 4, true},
      // The last song: the heading of the second group has left the window.
      {KEYCODE_DOWN, 7, 4, true},  {KEYCODE_DOWN, 7, 4, false}, {KEYCODE_UP, 6, 4, true},
      {KEYCODE_UP, 5, 4, true},    {KEYCODE_UP, 4, 4, true},    {KEYCODE_UP, 3, 3, true},
      {KEYCODE_UP, 2, 2, true},    {KEYCODE_UP, 1, 1, true},    {KEYCODE_UP, 0, 0, true},
      {KEYCODE_UP, 0, 0, false},
  };
  for (const auto& st : steps) {
    SCOPED_TRACE(testing::Message() << "to " << st.selected);
    ClearPlayed();
    Press(st.key);
    EXPECT_EQ(s->GetSelectedIndex(), st.selected);
    EXPECT_EQ(s->GetFirstRow(), st.first);
    EXPECT_EQ(PlayedCount(MoveSound()), st.moved ? 1 : 0);
    if (st.moved) {
      EXPECT_EQ(s->GetSlideDirection(), st.key == KEYCODE_DOWN ? 2 : 1);
    }
  }
  // The panel opens over 200 ms.
  Press(KEYCODE_DOWN);
  EXPECT_EQ(s->GetSlide(), 30 * 50 / 200);
  for (int i = 0; i < 4; ++i) Frame();
  EXPECT_EQ(s->GetSlide(), 30);
  EXPECT_EQ(s->GetSlideDirection(), 0);
}

TEST_F(SetListTest, TheCursorStartsOnTheCurrentSong) {
  const struct {
    u32 current;
    u16 selected, first;
  } cases[] = {{0, 0, 0}, {99, 0, 0}, {6, 5, 3}, {8, 7, 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.current);
    StartList(EightSongs(), c.current);
    EXPECT_EQ(Screen()->GetSelectedIndex(), c.selected);
    EXPECT_EQ(Screen()->GetFirstRow(), c.first);
    // One move sound for the song info, however far the cursor went.
    EXPECT_EQ(PlayedCount(MoveSound()), 1);
    m_app.reset();
  }
}

TEST_F(SetListTest, ChoosingASongMakesItCurrentAndEndsWithOne) {
  const struct {
    const char* name;
    std::vector<u16> keys;
    bool cheat;
    u32 rootState;  // shell for 1, exit for 2
    u32 current;
    u32 sound;  // played once by the last key
  } cases[] = {
      {"action on the second song", {KEYCODE_DOWN, KEYCODE_ACTION}, false, RootState_Shell, 2, RES_SND_MENU_SELECT},
      {"the accept softkey", {KEYCODE_SOFT2}, false, RootState_Shell, 1, RES_SND_MENU_SELECT},
      {"the back softkey", {KEYCODE_DOWN, KEYCODE_SOFT1}, false, RootState_Exit, 0, RES_SND_MENU_BACK},
      {"the locked song with the cheat", {KEYCODE_DOWN, KEYCODE_DOWN, KEYCODE_ACTION}, true, RootState_Shell, 3,
       RES_SND_MENU_SELECT},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StartList(EightSongs());
    m_app->m_cheats[Cheat_UnlockAll] = c.cheat ? 1 : 0;
    for (size_t i = 0; i + 1 < c.keys.size(); ++i) Press(c.keys[i]);
    ClearPlayed();
    Press(c.keys.back());
    EXPECT_EQ(RunToEnd(), c.rootState);
    EXPECT_EQ(CSongListMgr::GetInstance()->GetCurrentSongId(), c.current);
    EXPECT_EQ(PlayedCount(Media(c.sound)), 1);
    m_app.reset();
  }
}

// An accept waits for the outro; what is selected then is what was accepted.
TEST_F(SetListTest, MovesWhileTheAcceptWaitsForTheOutroChangeNothing) {
  const struct {
    const char* name;
    u16 key;  // or a tap on the first row's title
  } cases[] = {
      {"down onto the locked song", KEYCODE_DOWN}, {"up", KEYCODE_UP},   {"left", KEYCODE_LEFT},
      {"right", KEYCODE_RIGHT},                    {"a tap on another row", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StartList(EightSongs(), 0, c.key == 0);
    Press(KEYCODE_DOWN);
    Press(KEYCODE_RIGHT);
    for (int i = 0; i < 5; ++i) Frame();  // the panel is open
    ASSERT_EQ(Screen()->GetSelectedIndex(), 1);
    if (c.key != 0) {
      Press(KEYCODE_ACTION);
      ASSERT_EQ(Screen()->GetTransitionState(), Transition_Outro);
      ClearPlayed();
      Press(c.key);
    } else {
      // The accept starts the outro in the frame whose paint takes the tap.
      Send(EventId_KeyPressed, KEYCODE_ACTION);
      Send(EventId_KeyReleased, KEYCODE_ACTION);
      ClearPlayed();
      const i32 title0 = RowsTop() + 7;  // below the group heading
      Tap(100, title0 + 3, 100, title0 + 3);
      ASSERT_EQ(Screen()->GetTransitionState(), Transition_Outro);
    }
    EXPECT_EQ(PlayedCount(MoveSound()), 0);
    EXPECT_EQ(RunToEnd(), RootState_Shell);
    EXPECT_EQ(CSongListMgr::GetInstance()->GetCurrentSongId(), 2u);
    EXPECT_EQ(CPlayerStats::GetInstance()->m_instrument, 1u);
    EXPECT_EQ(PlayedCount(SelectSound()), 1);
    m_app.reset();
  }
}

// A damaged install: a layout movie that cannot play has no intro to wait
// for, so the list takes moves, and the song and part the player moved to
// are the ones chosen.
TEST_F(SetListTest, WithoutAPlayableLayoutMovieTheCursorMovesAndChooses) {
  const struct {
    const char* what;
    bool missing;  // else damaged
    u16 accept;
  } cases[] = {{"missing, the action key", true, KEYCODE_ACTION}, {"damaged, the accept softkey", false, KEYCODE_SOFT2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SceneContent content = EightSongs();
    (c.missing ? content.missingMovie : content.damagedMovie) = RES_LAYOUT_MOVIE_SETLIST;
    StartList(content);
    ClearPlayed();
    Press(KEYCODE_DOWN);
    Press(KEYCODE_RIGHT);
    EXPECT_EQ(Screen()->GetSelectedIndex(), 1);
    EXPECT_EQ(PlayedCount(MoveSound()), 2);
    Press(c.accept);
    EXPECT_EQ(RunToEnd(), RootState_Shell);
    EXPECT_EQ(CSongListMgr::GetInstance()->GetCurrentSongId(), 2u);
    EXPECT_EQ(CPlayerStats::GetInstance()->m_instrument, 1u);
    EXPECT_EQ(PlayedCount(SelectSound()), 1);
    m_app.reset();
    // The archive reader reports the resource it lacks.
    if (c.missing) {
      EXPECT_STREQ(AssertGetLastExpression(), "success");
      AssertReset();
    }
  }
}

TEST_F(SetListTest, ALockedSongCannotBeChosen) {
  StartList(EightSongs());
  CSetListScreen* s = Screen();
  EXPECT_FALSE(s->IsSelectedLocked());
  EXPECT_TRUE(s->GetSoftkeyWidget()->HasActionKey());
  Press(KEYCODE_DOWN);
  Press(KEYCODE_DOWN);
  ASSERT_EQ(s->GetSelectedIndex(), 2);
  EXPECT_TRUE(s->IsSelectedLocked());
  EXPECT_FALSE(s->GetSoftkeyWidget()->HasActionKey());
  ClearPlayed();
  for (u16 key : {KEYCODE_ACTION, KEYCODE_SOFT2}) Press(key);
  Send(EventId_WidgetAction, 0, 0);
  for (int i = 0; i < 6; ++i) Frame();
  EXPECT_EQ(Screen(), s);
  EXPECT_EQ(s->GetResult(), 0u);
  EXPECT_EQ(s->GetTransitionState(), Transition_Idle);
  EXPECT_EQ(PlayedCount(SelectSound()), 0);
  // Unlocked by play (the score store's flag) it can be.
  ASSERT_NE(CSongScoreMgr::GetInstance()->FindOrCreateScore(3), nullptr);
  CSongListMgr::GetInstance()->UnlockSong(3);
  Press(KEYCODE_RIGHT);
  EXPECT_FALSE(s->IsSelectedLocked());
  EXPECT_TRUE(s->GetSoftkeyWidget()->HasActionKey());
  Press(KEYCODE_ACTION);
  EXPECT_EQ(RunToEnd(), RootState_Shell);
  EXPECT_EQ(CSongListMgr::GetInstance()->GetCurrentSongId(), 3u);
}

TEST_F(SetListTest, ThePanelShowsTheBestScoreAndStarsOfThePart) {
  SceneContent c = EightSongs();
  StartList(c);
  CSongScoreMgr* scores = CSongScoreMgr::GetInstance();
  ASSERT_TRUE(scores->RecordScore(1, 1, 0, 1200, 3));
  ASSERT_TRUE(scores->RecordScore(1, 1, 2, 56789, 5));
  ASSERT_TRUE(scores->RecordScore(7, 0, 1, 40, 1));
  CPlayerStats* stats = CPlayerStats::GetInstance();
  stats->m_difficulty = 1;
  CSetListScreen* s = Screen();
  const struct {
    u16 key;
    u16 instrument;
    const char16_t* best;
    const char16_t* stars;
    u32 stage;  // the song id modulo 10, less 1 above 0
  } steps[] = {
      {KEYCODE_LEFT, 0, u"1200", u"\\3", 0},    // song 1 at part 0 already: nothing changes
      {KEYCODE_RIGHT, 1, u"0", u"\\0", 0},      // no score for this part
      {KEYCODE_RIGHT, 2, u"56789", u"\\5", 0},
      {KEYCODE_RIGHT, 2, u"56789", u"\\5", 0},  // part 2 is the last
      {KEYCODE_DOWN, 2, u"0", u"\\0", 1},       // song 2 has no record
  };
  Press(KEYCODE_LEFT);  // the texts for difficulty 1 (the key does nothing else at part 0)
  Press(KEYCODE_RIGHT);
  Press(KEYCODE_LEFT);
  for (const auto& st : steps) {
    Press(st.key);
    EXPECT_EQ(s->GetInstrument(), st.instrument);
    EXPECT_EQ(stats->m_instrument, st.instrument);
    EXPECT_EQ(std::u16string(s->GetBestScoreText().GetBuffer()), st.best);
    EXPECT_EQ(std::u16string(s->GetStarText().GetBuffer()), st.stars);
    EXPECT_EQ(stats->m_stageIndex, st.stage);
  }
  // Song 7 (stage 6) at difficulty 0, part 1.
  stats->m_difficulty = 0;
  for (int i = 0; i < 5; ++i) Press(KEYCODE_DOWN);
  Press(KEYCODE_LEFT);
  EXPECT_EQ(std::u16string(s->GetBestScoreText().GetBuffer()), u"40");
  EXPECT_EQ(std::u16string(s->GetStarText().GetBuffer()), u"\\1");
  EXPECT_EQ(stats->m_stageIndex, 6u);
}

TEST_F(SetListTest, WhatTheRowsAndThePanelShow) {
  // Song 2's media is complete for the lead part.
  for (const char* part : {"2g.sng", "2h.sng", "2i.sng"}) WriteFile(part, "x");
  StartList(RowsOfEveryKind());
  ASSERT_TRUE(CSongScoreMgr::GetInstance()->RecordScore(1, 0, 0, 1200, 3));
  Press(KEYCODE_RIGHT);
  Press(KEYCODE_LEFT);  // the panel reads the score again
  RecordDrawing();
  const i32 textX = 10 + scenetest::SpriteWidth(12) + 2;
  // Lines of 7 pixels: the heading, the selected title, the panel (its icons
  // 12 pixels below the title's line, then its text line), the rows below.
  const DrawnText title = {u"Set list", 0, 96, 8};
  const DrawnText heading = {u"Openers", 0, textX + (210 - 7 * scenetest::kGlyphAdvance) / 2, 40};
  const DrawnText selected = {u"Song 1", 3, textX, 47};
  const DrawnText part = {u"Lead", 3, textX, 73};
  const DrawnText best = {u"1200", 4, textX + 220 * 6 / 20, 73};
  const DrawnText stars = {u"\\3", 4, textX + 220 * 15 / 20, 73};
  const std::vector<DrawnText> rows = {{U(kFullTitle), 3, textX, 84},
                                       {u"Locked", 3, textX, 91},
                                       {U(kWideTitle.substr(0, 32)) + u"...", 3, textX, 98}};
  const struct {
    u32 noFail;
    std::vector<DrawnText> panel;
    std::vector<DrawnAt> starIcon;
  } cases[] = {
      {0, {part, best, stars}, {{stars.x - scenetest::SpriteWidth(15) / 2, 73 + 3}}},
      {1, {part}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.noFail);
    CPlayerStats::GetInstance()->m_noFail = c.noFail;
    Frame();
    std::vector<DrawnText> expected = {title, heading, selected};
    expected.insert(expected.end(), c.panel.begin(), c.panel.end());
    expected.insert(expected.end(), rows.begin(), rows.end());
    EXPECT_EQ(DrawnTexts(), expected);
    EXPECT_EQ(DrawnSprites(15), c.starIcon);
    // The badge on song 2's row only, centred on its line.
    EXPECT_EQ(DrawnSprites(12), (std::vector<DrawnAt>{{10, 84 - (scenetest::SpriteHeight(12) + 2) / 2 + 3}}));
  }
}

TEST_F(SetListTest, TheScrollIndicatorFollowsTheCursor) {
  StartList(EightSongs());
  RecordDrawing();
  CSetListScreen* s = Screen();
  CRect bar;
  ASSERT_TRUE(s->GetMovie()->GetAnchorRect(static_cast<u32>(s->GetScrollBarAnchor()), &bar));
  const struct {
    int downs;
    i32 percent;  // of the 7 steps
  } cases[] = {{0, 0}, {3, 42}, {4, 100}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.percent);
    for (int i = 0; i < c.downs; ++i) Press(KEYCODE_DOWN);
    Frame();
    EXPECT_EQ(DrawnImages(CWidgetScreen::kScrollThumb),
              (std::vector<DrawnAt>{{bar.x + bar.w / 2 - 6, bar.y + c.percent * (bar.h - 13) / 100}}));
  }
}

TEST_F(SetListTest, ALayoutChangeThatMovesTheCursorUpdatesWhatMayBeChosen) {
  // Three headings in a row push the cursor's row out of the window; a layout
  // change brings it back onto song 5, which is locked.
  SceneContent c;
  for (u32 id = 1; id <= 8; ++id) {
    const std::string group = id == 4 ? "Gamma" : (id == 5 ? "Delta" : (id == 6 ? "Omega" : ""));
    c.songs.push_back(Song(id, "Song " + std::to_string(id), group, id == 5));
  }
  StartList(c);
  CSetListScreen* s = Screen();
  for (int i = 0; i < 5; ++i) Press(KEYCODE_DOWN);
  ASSERT_EQ(s->GetSelectedIndex(), 5);
  ASSERT_EQ(s->GetFirstRow(), 3);
  EXPECT_EQ(s->GetHeadingsDrawn(), 3);
  EXPECT_FALSE(s->IsSelectedLocked());
  Send(EventId_LayoutChanged);
  EXPECT_EQ(s->GetSelectedIndex(), 4);
  EXPECT_TRUE(s->IsSelectedLocked());
  EXPECT_FALSE(s->GetSoftkeyWidget()->HasActionKey());
  Press(KEYCODE_ACTION);
  for (int i = 0; i < 6; ++i) Frame();
  EXPECT_EQ(s->GetResult(), 0u);
}

TEST_F(SetListTest, OneSongListsWithoutFailing) {
  SceneContent c;
  c.songs = {Song(10, "Only")};
  StartList(c);
  CSetListScreen* s = Screen();
  EXPECT_EQ(s->GetSongCount(), 1);
  EXPECT_EQ(s->GetVisibleRows(), 1);
  EXPECT_EQ(s->GetScrollPercent(), 0);
  EXPECT_EQ(CPlayerStats::GetInstance()->m_stageIndex, 0u);  // 10 mod 10
  Press(KEYCODE_DOWN);
  Press(KEYCODE_UP);
  EXPECT_EQ(s->GetSelectedIndex(), 0);
}

TEST_F(SetListTest, TapsSelectRowsAndParts) {
  StartList(EightSongs(), 0, true);
  for (int i = 0; i < 5; ++i) Frame();  // the panel is open
  CSetListScreen* s = Screen();
  ASSERT_NE(s->GetSprite(CSetListScreen::Sprite_ScrollUp), nullptr);
  ASSERT_EQ(s->GetVisibleRows(), 4);
  const i32 top = RowsTop();
  // Row 0: its heading and title (7 + 7), then the panel: icons 12 below
  // the title line, the part name, a line of score; row 1 after the panel.
  const i32 title0 = top + 7;
  const i32 icons = title0 + 7 + 12;
  const i32 row1 = title0 + 7 + 30;
  const i32 x = 100;

  // A press on row 1 released on row 0 selects nothing.
  Tap(x, row1 + 3, x, title0 + 3);
  EXPECT_EQ(s->GetSelectedIndex(), 0);
  // A tap on row 1 selects it.
  Tap(x, row1 + 3, x, row1 + 3);
  EXPECT_EQ(s->GetSelectedIndex(), 1);
  EXPECT_EQ(s->GetSlideDirection(), 1);
  for (int i = 0; i < 5; ++i) Frame();
  // Back on row 0 (above, so the panel lies below it again).
  Tap(x, title0 + 3, x, title0 + 3);
  ASSERT_EQ(s->GetSelectedIndex(), 0);
  for (int i = 0; i < 5; ++i) Frame();
  // The icon of part 2 (at two thirds of the screen) chooses that part.
  const i32 iconY = icons + scenetest::SpriteHeight(30) / 2;
  Tap(2 * scenetest::kScreenW / 3 + 4, iconY, 2 * scenetest::kScreenW / 3 + 4, iconY);
  EXPECT_EQ(s->GetInstrument(), 2);
  EXPECT_EQ(s->GetResult(), 0u);
  // A tap on the chosen part's icon confirms the song as the action key.
  Tap(2 * scenetest::kScreenW / 3 + 4, iconY, 2 * scenetest::kScreenW / 3 + 4, iconY);
  EXPECT_EQ(RunToEnd(), RootState_Shell);
  EXPECT_EQ(CSongListMgr::GetInstance()->GetCurrentSongId(), 1u);
}

}  // namespace
