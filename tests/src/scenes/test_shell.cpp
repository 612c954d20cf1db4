// The front end on the game's application with the real root node: the
// intro is a stand-in that ends at once, the shell is the real one and the
// game scene a stand-in that notes what the shell handed it. Driven by keys
// frame by frame on a manual clock over an archive built at test time: the
// main menu's items, every menu choice to its state and back, the result
// the shell hands to the root (1 to play, 3 to exit), where the shell opens
// after a song, the set list's choice reaching the game scene, the
// deletion of downloads, resetting all the player's data and the language
// menu.
#include <gtest/gtest.h>

#include <cstdio>
#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "CGameConfig.h"
#include "CSettingsScenes.h"
#include "GameText.h"
#include "CLeaderBoard.h"
#include "CLeaderboardScreen.h"
#include "CMenuScreen.h"
#include "CMessageScreen.h"
#include "CNetProgressScene.h"
#include "CNetworkMgr.h"
#include "CPlayerStats.h"
#include "CProgressScreen.h"
#include "CRegistrationScene.h"
#include "CResourceManager.h"
#include "CSaveFiles.h"
#include "CSetListScene.h"
#include "CShellScene.h"
#include "CSongListMgr.h"
#include "CSongScoreMgr.h"
#include "KeyCodes.h"
#include "CSong.h"
#include "ICFileMgr.h"
#include "SceneFixture.h"
#include "ScreenSupport.h"

using scenetest::SceneContent;
using scenetest::SceneTest;

namespace {

using S = CShellScene;

// Ends with 1 at its first update, as an intro that led to the front end.
class CPassNode : public CNode {
 public:
  bool Update(u32) override {
    SetResult(1);
    return false;
  }
};

// What the game scene found when the root made it.
struct GameStart {
  u32 songId;
  u32 difficulty;
  u32 instrument;
  u32 noFail;
  u8 songReady;
  u32 hintTextId;
};

// The hand-over flags a game stand-in leaves behind for the next shell.
struct AfterGame {
  u8 returnToSetList = 0;
  u8 playCurrentSong = 0;
  // A quit to the main menu from the game menu: m_playCurrentSong is left
  // as the game found it.
  bool quit = false;
  u32 currentSong = 0;  // the catalogue's current song from now on (0: as it was)
};

// The real shell, noting the state of every node it builds: a node built
// again shows as a second entry, whatever address it was given.
class CNotingShell : public CShellScene {
 public:
  explicit CNotingShell(std::vector<u32>* built) : m_built(built) {}
  i32 CreateStateNode(CNode** outNode, u32 stateId) override {
    const i32 result = CShellScene::CreateStateNode(outNode, stateId);
    if (result == 0 && *outNode != nullptr) m_built->push_back(stateId);
    return result;
  }

 private:
  std::vector<u32>* m_built;
};

// The real root with the stand-ins for the intro and the game scene; the
// game notes what it found, leaves the next flags (once) and ends at once,
// or, while the flag given says so, goes on as a song being played.
class CShellRoot : public CRootNode {
 public:
  CShellRoot(std::vector<GameStart>* games, std::vector<AfterGame>* after, std::vector<u32>* built,
             const bool* gameStays)
      : m_games(games), m_after(after), m_built(built), m_gameStays(gameStays) {}

 protected:
  CNode* CreateIntroScene() override { return new CPassNode(); }
  CNode* CreateShellScene() override { return new CNotingShell(m_built); }
  CNode* CreateGameScene() override {
    CPlayerStats* stats = CPlayerStats::GetInstance();
    m_games->push_back({CSongListMgr::GetInstance()->GetCurrentSongId(), stats->m_difficulty, stats->m_instrument,
                        stats->m_noFail, stats->m_songReady, stats->m_hintTextId});
    AfterGame next;
    if (!m_after->empty()) {
      next = m_after->front();
      m_after->erase(m_after->begin());
    }
    stats->m_returnToSetList = next.returnToSetList;
    if (!next.quit) stats->m_playCurrentSong = next.playCurrentSong;
    if (next.currentSong != 0) CSongListMgr::GetInstance()->SetCurrentSongId(next.currentSong);
    if (*m_gameStays) return new CNode();
    return new CPassNode();
  }

 private:
  std::vector<GameStart>* m_games;
  std::vector<AfterGame>* m_after;
  std::vector<u32>* m_built;
  const bool* m_gameStays;
};

// Three songs of one group; the third is locked. Every text the front end
// shows ("t" and the key in lowercase hexadecimal; the achievements keep
// the fixture's), the volume test sound and the appearance pictures.
SceneContent ThreeSongs() {
  SceneContent c;
  c.songs = {songtest::Song(1, "One", "Openers"), songtest::Song(2, "Two"), songtest::Song(3, "Three", "", true)};
  char text[8];
  for (u32 key = 0x100; key <= 0x220; ++key) {
    if (key >= 0x1B9 && key < 0x1B9 + 31) continue;
    std::snprintf(text, sizeof(text), "t%x", key);
    c.texts.emplace_back(key, text);
  }
  c.sounds = {RES_MENU_DATA};
  c.images = {709, 663, 698, 716, 653, 677, 724, 682, 623, 639, 621, 670};
  return c;
}

class ShellTest : public SceneTest {
 protected:
  // The application with the shell root; the configuration files are
  // written before the start sequence reads them.
  void StartShell(const SceneContent& content = ThreeSongs(), const std::string& properties = "") {
    Start(content, nullptr, false);
    delete m_app->m_pRootNode;
    m_built.clear();
    m_app->m_pRootNode = new CShellRoot(&m_games, &m_after, &m_built, &m_gameStays);
    if (!properties.empty()) WriteFile("properties.dat", properties);
    Begin();
    // The intro stand-in ends, the shell opens on its main menu.
    for (int i = 0; i < 3; ++i) Frame();
  }
  S* Shell() const { return dynamic_cast<S*>(Current()); }
  u32 Top() const { return Shell() != nullptr ? Shell()->GetCurrentState() : 0; }
  // The shell's states from the bottom up.
  std::vector<u32> Stack() const {
    std::vector<u32> states;
    for (i32 i = 0; Shell() != nullptr && i < Shell()->GetStateCount(); ++i) states.push_back(Shell()->GetStateAt(i));
    return states;
  }
  template <class T>
  T* TopNode() const {
    return Shell() != nullptr ? dynamic_cast<T*>(Shell()->GetCurrentNode()) : nullptr;
  }
  // Frames until the shell's top state is the state (true), at most a few
  // seconds.
  bool RunTo(u32 state) {
    for (int i = 0; i < 80 && Top() != state; ++i) Frame();
    return Top() == state;
  }
  // Frames until the top screen idles (its intro has played).
  void Settle() {
    for (int i = 0; i < 6; ++i) Frame();
  }
  // The menu on top, inside the scene on top when that is a scene.
  CMenuScreen* Menu() const {
    CNode* node = Shell() != nullptr ? Shell()->GetCurrentNode() : nullptr;
    while (CStateMachineNode* scene = dynamic_cast<CStateMachineNode*>(node)) node = scene->GetCurrentNode();
    return dynamic_cast<CMenuScreen*>(node);
  }
  // Item index of the menu on top chosen with the keys from where its focus
  // stands.
  void Choose(i32 index) {
    Settle();
    ASSERT_NE(Menu(), nullptr);
    const CSelectItemWidget* focused = Menu()->GetItemGroup()->GetFocusedItem();
    i32 at = focused != nullptr ? static_cast<i32>(focused->GetTag()) : 0;
    for (; at < index; ++at) Press(KEYCODE_DOWN);
    for (; at > index; --at) Press(KEYCODE_UP);
    Press(KEYCODE_ACTION);
  }
  // The item of the menu on top that shows the text chosen.
  void ChooseItem(u32 textId) {
    Settle();
    CStrWChar wanted;
    LoadStringResource(wanted, textId);
    for (i32 i = 0; Menu() != nullptr && i < Menu()->GetItemCount(); ++i) {
      const CStrWChar& label = Menu()->GetItemLabel(i);
      if (label.GetLength() == wanted.GetLength() &&
          std::u16string_view(label.GetBuffer()) == std::u16string_view(wanted.GetBuffer())) {
        Choose(i);
        return;
      }
    }
    ADD_FAILURE() << "no menu item " << std::hex << textId;
  }
  void Back() {
    Settle();
    Press(KEYCODE_BACK);
  }
  // A yes/no confirmation answered (no is the first item).
  void Answer(bool yes) { Choose(yes ? 1 : 0); }
  bool ExitRequested() const { return m_core->m_exits > 0 || m_app->m_exitPending != 0; }

  // The player is registered and the song list was fetched in this run, so
  // play goes straight to the difficulty and on to the set list.
  void Registered() {
    CLeaderBoard::GetInstance()->SetUserId(77);
    CSongListMgr::GetInstance()->SongListRequested(true);
  }
  // Play, the difficulty, then the song at that row of the set list.
  void PlaySong(u32 playItem, u32 difficulty, int row) {
    ChooseItem(playItem);
    ASSERT_TRUE(RunTo(S::State_Difficulty));
    ChooseItem(difficulty);
    ASSERT_TRUE(RunTo(S::State_SetList));
    Settle();
    for (int i = 0; i < row; ++i) Press(KEYCODE_DOWN);
    Press(KEYCODE_ACTION);
    for (int i = 0; i < 20 && m_games.empty(); ++i) Frame();
  }
  // A save file that cannot be written: a folder (not empty, so that
  // nothing can remove it to write a file in its place) stands in its place.
  void MakeDirectory(const std::string& name) const {
    std::filesystem::remove(std::filesystem::path(m_dir) / name);
    std::filesystem::create_directories(std::filesystem::path(m_dir) / name / "inside");
  }

  // How often the shell has built the node of a state since it started.
  int Built(u32 state) const { return static_cast<int>(std::count(m_built.begin(), m_built.end(), state)); }

  std::vector<GameStart> m_games;
  std::vector<AfterGame> m_after;
  std::vector<u32> m_built;  // the states of the nodes the shell built, in order
  bool m_gameStays = false;  // the game stand-in plays on instead of ending
};

TEST_F(ShellTest, TheMainMenuOffersLanguageAndCheatsOnlyWhereTheyApply) {
  const std::vector<u32> always = {S::kItemPlay,        S::kItemPlayNoFail, S::kItemAppearance, S::kItemAchievements,
                                   S::kItemLeaderboards, S::kItemSettings,  S::kItemOptions};
  const struct {
    const char* name;
    bool secondLocale;
    std::string properties;
    bool language, cheats;
  } cases[] = {
      {"two locales", true, "", true, false},
      {"one locale", false, "", false, false},
      {"a locale forced by the configuration", true, "Vex-Force-Locale=de\n", false, false},
      {"cheats enabled", false, "Vex-Cheats-Enable=true\n", false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SceneContent content = ThreeSongs();
    content.secondLocale = c.secondLocale;
    StartShell(content, c.properties);
    ASSERT_EQ(Stack(), std::vector<u32>{S::State_MainMenu});
    std::vector<u32> expected = always;
    if (c.language) expected.push_back(S::kItemLanguage);
    if (c.cheats) expected.push_back(S::kItemCheats);
    expected.push_back(S::kItemExit);
    std::vector<u32> items;
    for (i32 i = 0; i < Shell()->GetMenuItemCount(); ++i) items.push_back(Shell()->GetMenuItem(i));
    EXPECT_EQ(items, expected);
    ASSERT_NE(TopNode<CMenuScreen>(), nullptr);
    EXPECT_EQ(TopNode<CMenuScreen>()->GetItemCount(), static_cast<i32>(expected.size()));
    EXPECT_EQ(TopNode<CMenuScreen>()->GetMovieId(), RES_LAYOUT_MOVIE_BASE);
    m_app.reset();
    ClearDataFolder();
  }
}

TEST_F(ShellTest, EachMenuLeadsToItsStateAndBackReturns) {
  // From the main menu: the items chosen, the states stacked on the way,
  // and back (from the last) returns to the main menu.
  const u32 help = COptionsMenuScreen::kHelp;
  const u32 about = COptionsMenuScreen::kAbout;
  const struct {
    const char* name;
    std::vector<u32> items;
    std::vector<u32> stack;
  } cases[] = {
      {"settings", {S::kItemSettings}, {S::State_MainMenu, S::State_Settings}},
      {"options", {S::kItemOptions}, {S::State_MainMenu, S::State_Options}},
      {"help topics", {S::kItemOptions, help}, {S::State_MainMenu, S::State_Options, S::State_HelpTopics}},
      {"a help page",
       {S::kItemOptions, help, CHelpMenuScreen::kTopics[2]},
       {S::State_MainMenu, S::State_Options, S::State_HelpTopics, S::State_HelpPage}},
      {"about", {S::kItemOptions, about}, {S::State_MainMenu, S::State_Options, S::State_About}},
      {"delete downloads asked",
       {S::kItemSettings, CSettingsMenuScreen::kDeleteDownloads},
       {S::State_MainMenu, S::State_Settings, S::State_DeleteConfirm}},
      {"reset all asked",
       {S::kItemSettings, CSettingsMenuScreen::kResetAll},
       {S::State_MainMenu, S::State_Settings, S::State_ResetConfirm}},
      {"volume", {S::kItemSettings, CSettingsMenuScreen::kVolume}, {S::State_MainMenu, S::State_Settings, S::State_Volume}},
      {"appearance", {S::kItemAppearance}, {S::State_MainMenu, S::State_Appearance}},
      {"achievements", {S::kItemAchievements}, {S::State_MainMenu, S::State_Achievements}},
      {"language", {S::kItemLanguage}, {S::State_MainMenu, S::State_Language}},
      {"exit asked", {S::kItemExit}, {S::State_MainMenu, S::State_ExitConfirm}},
  };
  StartShell();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (size_t i = 0; i < c.items.size(); ++i) {
      ASSERT_TRUE(RunTo(c.stack[i]));
      ChooseItem(c.items[i]);
    }
    ASSERT_TRUE(RunTo(c.stack.back()));
    EXPECT_EQ(Stack(), c.stack);
    // Back, one state at a time, to the main menu.
    for (size_t depth = c.stack.size() - 1; depth > 0; --depth) {
      Back();
      ASSERT_TRUE(RunTo(c.stack[depth - 1]));
      EXPECT_EQ(Stack().size(), depth);
    }
  }
  EXPECT_TRUE(m_games.empty());
  EXPECT_FALSE(ExitRequested());
}

TEST_F(ShellTest, TheExitConfirmationEndsTheShellWithThreeOnYesOnly) {
  StartShell();
  // Back on the main menu asks too; no returns.
  Back();
  ASSERT_TRUE(RunTo(S::State_ExitConfirm));
  Answer(false);
  ASSERT_TRUE(RunTo(S::State_MainMenu));
  EXPECT_EQ(Stack().size(), 1u);
  EXPECT_EQ(Shell()->GetResult(), 0u);
  // Yes: the shell ends with 3 and the root asks the application to exit.
  ChooseItem(S::kItemExit);
  ASSERT_TRUE(RunTo(S::State_ExitConfirm));
  Answer(true);
  for (int i = 0; i < 10 && !ExitRequested(); ++i) Frame();
  EXPECT_TRUE(ExitRequested());
  ASSERT_NE(Shell(), nullptr);
  EXPECT_EQ(Shell()->GetResult(), 3u);
  EXPECT_EQ(Root()->GetCurrentState(), RootState_Shell);
  EXPECT_TRUE(m_games.empty());
}

TEST_F(ShellTest, TheSettingsMenuHoldsTheTestSoundWhileItIsOpen) {
  StartShell();
  const u32 before = RefCount(RES_MENU_DATA);
  ChooseItem(S::kItemSettings);
  ASSERT_TRUE(RunTo(S::State_Settings));
  EXPECT_EQ(RefCount(RES_MENU_DATA), before + 1);
  EXPECT_NE(Shell()->GetTestSound(), nullptr);
  // Back plays the back sound and gives the sound back.
  ClearPlayed();
  Back();
  ASSERT_TRUE(RunTo(S::State_MainMenu));
  EXPECT_EQ(RefCount(RES_MENU_DATA), before);
  EXPECT_EQ(Shell()->GetTestSound(), nullptr);
  EXPECT_GE(PlayedCount(Media(RES_SND_MENU_BACK)), 1);
}

// The set list and the settings menu keep the volume keys (17, 18) from the
// application while they are open; once they are left, a volume key changes
// the volume option and the mixer's volume again: in play after the set
// list, in the main menu after the settings.
TEST_F(ShellTest, TheVolumeKeysWorkAgainOnceTheSetListOrTheSettingsAreLeft) {
  COptionsMgr* options = nullptr;
  // The volume the keys leave, as the option and as the mixer's.
  const auto volumes = [&] { return std::pair<int, int>(options->GetVolume(), m_player->GetVolume()); };
  const auto keys = [&](u32 code, int times) {
    for (int i = 0; i < times; ++i) {
      Send(EventId_KeyPressed, code);
      Send(EventId_KeyReleased, code);
      Frame();
    }
  };
  const struct {
    const char* name;
    bool setList;  // else the settings menu
  } cases[] = {{"the set list, then play", true}, {"the settings, then the main menu", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StartShell();
    options = COptionsMgr::GetInstance();
    options->SetVolume(5);
    m_player->SetVolume(5);
    if (c.setList) {
      Registered();
      m_gameStays = true;
      ChooseItem(S::kItemPlay);
      ASSERT_TRUE(RunTo(S::State_Difficulty));
      ChooseItem(CDifficultyScene::kEasy);
      ASSERT_TRUE(RunTo(S::State_SetList));
    } else {
      ChooseItem(S::kItemSettings);
      ASSERT_TRUE(RunTo(S::State_Settings));
    }
    Settle();
    // Open, it keeps them.
    keys(KEYCODE_VOLUME_DOWN, 2);
    EXPECT_EQ(volumes(), (std::pair<int, int>(5, 5)));
    if (c.setList) {
      Press(KEYCODE_ACTION);
      for (int i = 0; i < 20 && m_games.empty(); ++i) Frame();
      ASSERT_EQ(m_games.size(), 1u);
      ASSERT_EQ(Root()->GetCurrentState(), static_cast<u32>(RootState_Game));
    } else {
      Back();
      ASSERT_TRUE(RunTo(S::State_MainMenu));
    }
    keys(KEYCODE_VOLUME_DOWN, 2);
    EXPECT_EQ(volumes(), (std::pair<int, int>(3, 3)));
    keys(KEYCODE_VOLUME_UP, 3);
    EXPECT_EQ(volumes(), (std::pair<int, int>(6, 6)));
    m_gameStays = false;
    m_games.clear();
    m_app.reset();
    ClearDataFolder();
  }
}

TEST_F(ShellTest, DeletingDownloadsRunsInSlicesAndReturnsToTheSettings) {
  StartShell();
  CSongListMgr* songs = CSongListMgr::GetInstance();
  // Two downloaded parts of song 1 on the device.
  for (u8 part : {0, 1}) {
    WriteFile(std::string("1") + static_cast<char>('g' + part) + ".sng", "x");
    ASSERT_TRUE(songs->AddHistory(1, part));
  }
  ChooseItem(S::kItemSettings);
  ASSERT_TRUE(RunTo(S::State_Settings));
  ChooseItem(CSettingsMenuScreen::kDeleteDownloads);
  ASSERT_TRUE(RunTo(S::State_DeleteConfirm));
  Answer(true);
  ASSERT_TRUE(RunTo(S::State_DeletingDownloads));
  EXPECT_EQ(Stack(), (std::vector<u32>{S::State_MainMenu, S::State_Settings, S::State_DeletingDownloads}));
  ASSERT_NE(TopNode<CProgressScreen>(), nullptr);
  ASSERT_TRUE(RunTo(S::State_Settings));
  EXPECT_EQ(songs->GetHistoryCount(), 0u);
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(m_dir) / "1g.sng"));
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(m_dir) / "1h.sng"));
  EXPECT_EQ(Stack(), (std::vector<u32>{S::State_MainMenu, S::State_Settings}));
}

TEST_F(ShellTest, ADeletionThatFailsShowsTheStorageErrorAndAsksAgain) {
  StartShell();
  // A downloaded part that cannot be removed: it is open.
  WriteFile("1g.sng", "x");
  ASSERT_TRUE(CSongListMgr::GetInstance()->AddHistory(1, 0));
  CStrWChar path;
  ICFile* open = ICFileMgr::GetInstance()->Open(CSong::GetMediaPath(path, 1, 0, false).GetBuffer(),
                                                ICFileMgr::MODE_READ);
  ASSERT_NE(open, nullptr);
  ChooseItem(S::kItemSettings);
  ASSERT_TRUE(RunTo(S::State_Settings));
  ChooseItem(CSettingsMenuScreen::kDeleteDownloads);
  ASSERT_TRUE(RunTo(S::State_DeleteConfirm));
  Answer(true);
  ASSERT_TRUE(RunTo(S::State_DeleteError));
  EXPECT_EQ(Stack(), (std::vector<u32>{S::State_MainMenu, S::State_Settings, S::State_DeleteError}));
  EXPECT_STREQ(AssertGetLastExpression(), "success");
  AssertReset();
  Settle();
  ASSERT_NE(TopNode<CMessageScreen>(), nullptr);
  EXPECT_EQ(std::u16string_view(TopNode<CMessageScreen>()->GetTitleWidget()->GetText()), u"t16d");
  Back();
  ASSERT_TRUE(RunTo(S::State_DeleteConfirm));
  EXPECT_EQ(Stack(), (std::vector<u32>{S::State_MainMenu, S::State_Settings, S::State_DeleteConfirm}));
  ICFileMgr::GetInstance()->Close(open);
}

TEST_F(ShellTest, TheSetListChoiceReachesTheGameSceneWithTheSongAndDifficulty) {
  const struct {
    const char* name;
    u32 playItem;
    u32 difficultyItem;
    int row;
    u32 song, difficulty, noFail;
    u8 ready;  // every part the first instrument needs is on the device
  } cases[] = {
      {"play, easy, first song", S::kItemPlay, CDifficultyScene::kEasy, 0, 1, 0, 0, 1},
      {"play without failing, hard, second song", S::kItemPlayNoFail, CDifficultyScene::kHard, 1, 2, 2, 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Parts 0, 1 and 2 (the first instrument's) of song 1.
    for (char part : {'g', 'h', 'i'}) WriteFile(std::string("1") + part + ".sng", "x");
    StartShell();
    Registered();
    CPlayerStats::GetInstance()->m_noFail = 1 - c.noFail;
    PlaySong(c.playItem, c.difficultyItem, c.row);
    ASSERT_EQ(m_games.size(), 1u);
    const GameStart& g = m_games[0];
    EXPECT_EQ(g.songId, c.song);
    EXPECT_EQ(g.difficulty, c.difficulty);
    EXPECT_EQ(g.instrument, 0u);
    EXPECT_EQ(g.noFail, c.noFail);
    EXPECT_EQ(g.songReady, c.ready);
    // One of the twenty loading hints.
    EXPECT_GE(g.hintTextId, 0x21FF01FBu);
    EXPECT_LT(g.hintTextId, 0x21FF01FBu + 20);
    m_games.clear();
    m_app.reset();
    ClearDataFolder();
  }
}

TEST_F(ShellTest, AfterASongTheShellOpensWhereTheGameSceneLeftIt) {
  const struct {
    const char* name;
    std::vector<AfterGame> after;  // of each game in turn
    std::vector<u32> stack;        // of the last shell
    size_t games;                  // games started in all
  } cases[] = {
      {"the main menu", {{0, 0}}, {S::State_MainMenu}, 1},
      {"the set list over the difficulty and the main menu", {{1, 0}},
       {S::State_MainMenu, S::State_Difficulty, S::State_SetList}, 1},
      {"the current song at once", {{0, 1}}, {S::State_MainMenu}, 2},
      // The shell that started the song cleared the flag.
      {"the current song at once, then a quit to the main menu", {{0, 1}, {0, 0, true}}, {S::State_MainMenu}, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StartShell();
    Registered();
    m_after = c.after;
    PlaySong(S::kItemPlay, CDifficultyScene::kHard, 1);
    // The game stand-in ends at once and a new shell opens.
    for (int i = 0; i < 20 && m_games.size() < c.games; ++i) Frame();
    ASSERT_EQ(m_games.size(), c.games);
    for (const GameStart& g : m_games) EXPECT_EQ(g.songId, 2u);
    for (int i = 0; i < 5; ++i) Frame();
    EXPECT_EQ(m_games.size(), c.games);
    ASSERT_NE(Shell(), nullptr);
    EXPECT_EQ(Stack(), c.stack);
    EXPECT_EQ(CPlayerStats::GetInstance()->m_playCurrentSong, 0);
    if (c.stack.size() == 3) {
      // Back returns through the difficulty to the main menu.
      EXPECT_EQ(CPlayerStats::GetInstance()->m_hintTextId, 0u);
      Back();
      ASSERT_TRUE(RunTo(S::State_Difficulty));
      Back();
      ASSERT_TRUE(RunTo(S::State_MainMenu));
      EXPECT_EQ(Stack().size(), 1u);
    }
    m_games.clear();
    m_app.reset();
    ClearDataFolder();
  }
}

// A song the game scene left to be played at once (the one its song
// unlocked) goes to the download first when its parts are not on the
// device, whatever the song played before had.
TEST_F(ShellTest, ASongStartedAtOnceIsCheckedForItsParts) {
  const struct {
    const char* name;
    int row;  // of the song played first
    u32 next;
    u8 ready;  // every part the next song needs is on the device
  } cases[] = {
      {"the next song's parts are missing", 0, 2, 0},
      {"the next song's parts are there", 1, 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Parts 0, 1 and 2 (the first instrument's) of song 1.
    for (char part : {'g', 'h', 'i'}) WriteFile(std::string("1") + part + ".sng", "x");
    StartShell();
    Registered();
    m_after = {{0, 1, false, c.next}};
    PlaySong(S::kItemPlay, CDifficultyScene::kEasy, c.row);
    for (int i = 0; i < 20 && m_games.size() < 2; ++i) Frame();
    ASSERT_EQ(m_games.size(), 2u);
    EXPECT_EQ(m_games[0].songReady, 1 - c.ready);
    EXPECT_EQ(m_games[1].songId, c.next);
    EXPECT_EQ(m_games[1].songReady, c.ready);
    m_games.clear();
    m_app.reset();
    ClearDataFolder();
  }
}

TEST_F(ShellTest, ResetAllClearsThePlayersDataOrAsksAgainWhenAFileCannotBeWritten) {
  const struct {
    const char* name;
    const char* blocked;  // a save file that cannot be written, or none
    u32 next;
  } cases[] = {
      {"every file written", nullptr, S::State_Settings},
      {"hs.dat cannot be written", "hs.dat", S::State_ResetConfirm},
      {"savegame.dat cannot be written", "savegame.dat", S::State_ResetConfirm},
      {"scores.dat cannot be written", "scores.dat", S::State_ResetConfirm},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StartShell();
    Registered();
    // The files as the start wrote them, with their defaults.
    const std::vector<u8> defaultHighScores = ReadFile("hs.dat");
    const std::vector<u8> defaultSavedGame = ReadFile("savegame.dat");
    ASSERT_FALSE(defaultHighScores.empty());
    ASSERT_FALSE(defaultSavedGame.empty());
    CHighScoreTable* highScores = CHighScoreTable::GetInstance();
    const i32 defaultTop = highScores->GetScore(0, 0);
    ASSERT_TRUE(highScores->Insert(u"Ann", 0, defaultTop + 1000));
    CSongScoreMgr* scores = CSongScoreMgr::GetInstance();
    ASSERT_TRUE(scores->RecordScore(1, 0, 0, 500, 3));
    CPlayerStats* stats = CPlayerStats::GetInstance();
    stats->m_appearance0 = stats->m_appearance1 = stats->m_appearance2 = 1;
    stats->m_difficulty = 2;
    stats->m_instrument = 1;
    if (c.blocked != nullptr) MakeDirectory(c.blocked);

    ChooseItem(S::kItemSettings);
    ASSERT_TRUE(RunTo(S::State_Settings));
    ChooseItem(CSettingsMenuScreen::kResetAll);
    ASSERT_TRUE(RunTo(S::State_ResetConfirm));
    Answer(true);
    if (c.blocked == nullptr) {
      ASSERT_TRUE(RunTo(S::State_ResettingDownloads));
    } else {
      // The storage error, then the confirmation again.
      ASSERT_TRUE(RunTo(S::State_ResetError));
      Back();
    }
    ASSERT_TRUE(RunTo(c.next));
    EXPECT_EQ(Stack().size(), 3u - (c.next == S::State_Settings ? 1u : 0u));
    // The data in memory is reset either way.
    EXPECT_EQ(highScores->GetScore(0, 0), defaultTop);
    EXPECT_EQ(scores->GetScoreCount(), 0u);
    EXPECT_EQ(CLeaderBoard::GetInstance()->GetUserId(), 0xFFFFFFFFu);
    EXPECT_FALSE(CSongListMgr::GetInstance()->SongListRequested());
    EXPECT_EQ(stats->m_appearance0 + stats->m_appearance1 + stats->m_appearance2, 0u);
    EXPECT_EQ(stats->m_difficulty, 0u);
    EXPECT_EQ(stats->m_instrument, 0u);
    if (c.blocked == nullptr) {
      // And so are the files.
      EXPECT_EQ(ReadFile("hs.dat"), defaultHighScores);
      EXPECT_EQ(ReadFile("savegame.dat"), defaultSavedGame);
      CLeaderBoard::GetInstance()->SetUserId(5);
      ASSERT_TRUE(scores->Load());
      EXPECT_EQ(scores->GetScoreCount(), 0u);
      EXPECT_EQ(CLeaderBoard::GetInstance()->GetUserId(), 0xFFFFFFFFu);
    }
    m_app.reset();
    std::filesystem::remove_all(std::filesystem::path(m_dir) / (c.blocked != nullptr ? c.blocked : "none"));
    ClearDataFolder();
  }
}

TEST_F(ShellTest, TheLanguageMenuSetsTheLocaleAndBuildsANewMainMenu) {
  StartShell();
  // Back gives a new main menu in place of the old one, however often.
  for (int i = 0; i < 12; ++i) {
    ChooseItem(S::kItemLanguage);
    ASSERT_TRUE(RunTo(S::State_Language));
    EXPECT_EQ(Shell()->GetLocaleNameCount(), 2u);
    const int menus = Built(S::State_MainMenu);
    Back();
    for (int f = 0; f < 10 && Built(S::State_MainMenu) == menus; ++f) Frame();
    EXPECT_EQ(Built(S::State_MainMenu), menus + 1);
    ASSERT_EQ(Stack(), std::vector<u32>{S::State_MainMenu});
  }
  // The second locale: the resource manager's, the options' and prefs.dat's.
  ChooseItem(S::kItemLanguage);
  ASSERT_TRUE(RunTo(S::State_Language));
  EXPECT_EQ(std::u16string_view(Menu()->GetItemLabel(1).GetBuffer()), u"Deutsch");
  Choose(1);
  for (int f = 0; f < 10 && Top() != S::State_MainMenu; ++f) Frame();
  ASSERT_EQ(Stack(), std::vector<u32>{S::State_MainMenu});
  EXPECT_EQ(COptionsMgr::GetInstance()->GetLocaleIndex(), 1);
  // The new main menu speaks the new language (the resource manager's).
  EXPECT_EQ(std::u16string_view(Menu()->GetItemLabel(0).GetBuffer()), u"T1A0");
  COptionsMgr::GetInstance()->SetLocaleIndex(0);
  COptionsMgr::GetInstance()->Load();
  EXPECT_EQ(COptionsMgr::GetInstance()->GetLocaleIndex(), 1);

  // prefs.dat cannot be written: the storage error, then a new main menu.
  MakeDirectory("prefs.dat");
  ChooseItem(S::kItemLanguage);
  ASSERT_TRUE(RunTo(S::State_Language));
  Choose(0);
  ASSERT_TRUE(RunTo(S::State_SaveError));
  EXPECT_EQ(Stack(), (std::vector<u32>{S::State_MainMenu, S::State_SaveError}));
  Back();
  ASSERT_TRUE(RunTo(S::State_MainMenu));
  EXPECT_EQ(Stack(), std::vector<u32>{S::State_MainMenu});
  std::filesystem::remove_all(std::filesystem::path(m_dir) / "prefs.dat");
}

TEST_F(ShellTest, CheatsAreBuiltAgainAfterEachToggle) {
  StartShell(ThreeSongs(), "Vex-Cheats-Enable=true\n");
  ChooseItem(S::kItemCheats);
  ASSERT_TRUE(RunTo(S::State_Cheats));
  ASSERT_EQ(Built(S::State_Cheats), 1);
  ASSERT_EQ(CGameConfig::GetInstance()->m_cheats[1], 0);
  Choose(0);
  for (int i = 0; i < 20 && Built(S::State_Cheats) == 1; ++i) Frame();
  EXPECT_EQ(Built(S::State_Cheats), 2);
  EXPECT_EQ(Stack(), (std::vector<u32>{S::State_MainMenu, S::State_Cheats}));
  EXPECT_EQ(CGameConfig::GetInstance()->m_cheats[1], 1);
  Back();
  ASSERT_TRUE(RunTo(S::State_MainMenu));
  EXPECT_EQ(Stack().size(), 1u);
}

TEST_F(ShellTest, TheVolumeChoicePlaysTheTestSoundWhichTheSettingsStopWhenLeft) {
  for (bool inArchive : {true, false}) {
    SCOPED_TRACE(inArchive ? "the sample in the archive" : "no sample in the archive");
    SceneContent content = ThreeSongs();
    if (!inArchive) content.sounds.clear();
    StartShell(content);
    ChooseItem(S::kItemSettings);
    ASSERT_TRUE(RunTo(S::State_Settings));
    CMedia* sample = Shell()->GetTestSound();
    EXPECT_EQ(sample != nullptr, inArchive);
    if (!inArchive) {
      // The archive's missing resource is reported as such.
      EXPECT_STREQ(AssertGetLastExpression(), "possibleResource");
      AssertReset();
    }
    ChooseItem(CSettingsMenuScreen::kVolume);
    ASSERT_TRUE(RunTo(S::State_Volume));
    ClearPlayed();
    Choose(2);
    ASSERT_TRUE(RunTo(S::State_Settings));
    // Without the sample nothing is asked to play.
    const u32 handle = Shell()->GetSoundHandle();
    EXPECT_EQ(handle != 0, inArchive);
    if (inArchive) {
      EXPECT_EQ(PlayedCount(sample), 1);
    }
    for (const scenetest::Played& p : m_player->m_played) EXPECT_NE(p.media, nullptr);
    Back();
    ASSERT_TRUE(RunTo(S::State_MainMenu));
    if (inArchive) {
      EXPECT_NE(std::find(m_player->m_stopped.begin(), m_player->m_stopped.end(), handle), m_player->m_stopped.end());
    }
    EXPECT_EQ(Shell()->GetSoundHandle(), 0u);
    m_app.reset();
    ClearDataFolder();
  }
}

TEST_F(ShellTest, TheLanguageMenuHoldsTenLocalesAtMost) {
  SceneContent content = ThreeSongs();
  content.extraLocales = 10;
  StartShell(content);
  ChooseItem(S::kItemLanguage);
  ASSERT_TRUE(RunTo(S::State_Language));
  EXPECT_EQ(Shell()->GetLocaleNameCount(), S::kMaxLocales);
  ASSERT_NE(Menu(), nullptr);
  EXPECT_EQ(Menu()->GetItemCount(), 10);
  EXPECT_EQ(std::u16string_view(Menu()->GetItemLabel(9).GetBuffer()), u"Extra 7");
}

TEST_F(ShellTest, AnAppearanceThatCannotBeSavedShowsTheErrorThenANewMainMenu) {
  const struct {
    const char* name;
    bool blocked;
  } cases[] = {{"saved", false}, {"savegame.dat cannot be written", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StartShell();
    if (c.blocked) MakeDirectory("savegame.dat");
    ASSERT_EQ(Built(S::State_MainMenu), 1);
    ChooseItem(S::kItemAppearance);
    ASSERT_TRUE(RunTo(S::State_Appearance));
    // The first choice of each of the three steps.
    for (int step = 0; step < 3; ++step) {
      Settle();
      Press(KEYCODE_ACTION);
    }
    if (c.blocked) {
      ASSERT_TRUE(RunTo(S::State_SaveError));
      Back();
    }
    ASSERT_TRUE(RunTo(S::State_MainMenu));
    EXPECT_EQ(Stack(), std::vector<u32>{S::State_MainMenu});
    // A new main menu only after the error.
    EXPECT_EQ(Built(S::State_MainMenu), c.blocked ? 2 : 1);
    m_app.reset();
    std::filesystem::remove_all(std::filesystem::path(m_dir) / "savegame.dat");
    ClearDataFolder();
  }
}

TEST_F(ShellTest, TheOnlineEntriesReachTheRegistrationAndTheOnlineProgress) {
  // How the player stands, the main-menu item chosen (then the easy
  // difficulty when that comes), the state reached and the request sent.
  const struct {
    const char* name;
    u32 userId;
    bool attempted;  // a registration was sent in this run
    bool refused;    // the server refused the last registration
    u32 item;
    u32 state;
    u32 request;
  } cases[] = {
      {"play, unregistered", 0xFFFFFFFF, false, false, S::kItemPlay, S::State_RegisterToPlay, NetRequest_None},
      {"play, registration sent", 0xFFFFFFFF, true, false, S::kItemPlayNoFail, S::State_SongListDownload,
       NetRequest_SongList},
      {"play, registered", 42, false, false, S::kItemPlay, S::State_SongListDownload, NetRequest_SongList},
      {"leaderboards, registered", 42, false, false, S::kItemLeaderboards, S::State_LeaderboardDownload,
       NetRequest_Scores},
      {"leaderboards, unregistered", 0xFFFFFFFF, true, false, S::kItemLeaderboards, S::State_RegisterForLeaderboards,
       NetRequest_None},
      {"leaderboards, name refused", 42, false, true, S::kItemLeaderboards, S::State_RegisterForLeaderboards,
       NetRequest_None},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The game server's address is a closed port of this machine.
    StartShell(ThreeSongs(), "Vex-Server-Address=http://127.0.0.1:1/fe\n");
    CLeaderBoard* board = CLeaderBoard::GetInstance();
    board->SetUserId(c.userId);
    board->RegistrationAttempted(c.attempted);
    board->SetRegistrationFailed(c.refused);
    ChooseItem(c.item);
    if (c.state == S::State_SongListDownload) {
      ASSERT_TRUE(RunTo(S::State_Difficulty));
      EXPECT_FALSE(CSongListMgr::GetInstance()->SongListRequested());
      ChooseItem(CDifficultyScene::kEasy);
    }
    ASSERT_TRUE(RunTo(c.state));
    const bool progress = c.state == S::State_SongListDownload || c.state == S::State_LeaderboardDownload;
    EXPECT_EQ(dynamic_cast<CNetProgressScene*>(Shell()->GetCurrentNode()) != nullptr, progress);
    EXPECT_EQ(dynamic_cast<CRegistrationScene*>(Shell()->GetCurrentNode()) != nullptr, !progress);
    if (progress) {
      EXPECT_EQ(CNetworkMgr::GetInstance()->GetRequestType(), c.request);
    }
    EXPECT_EQ(CSongListMgr::GetInstance()->SongListRequested(), c.state == S::State_SongListDownload);
    m_app.reset();
    ClearDataFolder();
  }
}

TEST_F(ShellTest, WhatFollowsTheOnlineScenesByTheirResults) {
  // The way in, the result the online scene ends with, how the player then
  // stands, and the shell's states afterwards.
  const struct {
    const char* name;
    u32 item;
    u32 userId;
    u32 state;
    u32 result;
    u32 userIdAfter;
    bool refusedAfter;
    std::vector<u32> stack;
  } cases[] = {
      {"registered before play", S::kItemPlay, 0xFFFFFFFF, S::State_RegisterToPlay, 1, 42, false,
       {S::State_MainMenu, S::State_Difficulty}},
      {"registration before play left", S::kItemPlay, 0xFFFFFFFF, S::State_RegisterToPlay, 2, 0xFFFFFFFF, false,
       {S::State_MainMenu}},
      {"song list fetched", S::kItemPlay, 42, S::State_SongListDownload, 1, 42, false,
       {S::State_MainMenu, S::State_Difficulty, S::State_SetList}},
      {"song list not fetched", S::kItemPlay, 42, S::State_SongListDownload, 2, 42, false,
       {S::State_MainMenu, S::State_Difficulty}},
      {"registered for the leaderboards", S::kItemLeaderboards, 0xFFFFFFFF, S::State_RegisterForLeaderboards, 1, 42,
       false, {S::State_MainMenu, S::State_LeaderboardDownload}},
      {"registration for the leaderboards without a user id", S::kItemLeaderboards, 0xFFFFFFFF,
       S::State_RegisterForLeaderboards, 1, 0xFFFFFFFF, false, {S::State_MainMenu}},
      {"leaderboards fetched", S::kItemLeaderboards, 42, S::State_LeaderboardDownload, 1, 42, false,
       {S::State_MainMenu, S::State_Leaderboards}},
      {"leaderboards not fetched", S::kItemLeaderboards, 42, S::State_LeaderboardDownload, 2, 42, false,
       {S::State_MainMenu}},
      {"leaderboards not fetched, the name refused", S::kItemLeaderboards, 42, S::State_LeaderboardDownload, 2, 42,
       true, {S::State_MainMenu, S::State_RegisterForLeaderboards}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StartShell(ThreeSongs(), "Vex-Server-Address=http://127.0.0.1:1/fe\n");
    CLeaderBoard* board = CLeaderBoard::GetInstance();
    board->SetUserId(c.userId);
    ChooseItem(c.item);
    if (c.state == S::State_SongListDownload) {
      ASSERT_TRUE(RunTo(S::State_Difficulty));
      ChooseItem(CDifficultyScene::kEasy);
    }
    ASSERT_TRUE(RunTo(c.state));
    // The online scene ends so, with the player standing so.
    board->SetUserId(c.userIdAfter);
    board->SetRegistrationFailed(c.refusedAfter);
    Shell()->GetCurrentNode()->SetResult(c.result);
    for (int i = 0; i < 10 && Top() == c.state; ++i) Frame();
    Frame();
    EXPECT_EQ(Stack(), c.stack);
    if (c.stack.back() == S::State_Leaderboards) {
      EXPECT_NE(TopNode<CLeaderboardScreen>(), nullptr);
      Back();
      ASSERT_TRUE(RunTo(S::State_MainMenu));
    }
    m_app.reset();
    ClearDataFolder();
  }
}

}  // namespace
