// The game scene on the game's application over the game's own generated
// content (archive and demo song part files, made at test time), on a fixed
// clock with scripted key presses: loading the song, the loading screen's
// look once loaded, a cancelled download, a song that cannot be loaded,
// play on the game screen and its key mappings, the game menu with
// continue, restart and quit, the end of a completed and of a failed song,
// the results, achievements and unlock announcements, the score in the
// score store, and the end of the scene back to the shell.
// The last test plays the demo song through with the autoplay cheat.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "BigPack.h"
#include "CGameConfig.h"
#include "CGameScene.h"
#include "CGameScreen.h"
#include "CGraphics_Memory.h"
#include "CHud.h"
#include "CMenuScreen.h"
#include "CPlayerStats.h"
#include "CProgressScreen.h"
#include "CRegistry.h"
#include "CResultsScreen.h"
#include "CSong.h"
#include "CSongListMgr.h"
#include "CSongScoreMgr.h"
#include "CStarParticle.h"
#include "CStrumvaleGame.h"
#include "EventIds.h"
#include "FontTestSupport.h"
#include "GameSprites.h"
#include "GameContent.h"
#include "GeneratedContent.h"
#include "KeyCodes.h"
#include "SG_Presenter.h"
#include "SceneFixture.h"
#include "SongTestSupport.h"
#include "SystemHandles.h"

using scenetest::SceneTest;

namespace {

constexpr u32 kDemoSong = gamecontent::kDemoSongId;

struct SongSetup {
  u32 song = kDemoSong;  // the catalogue's current song
  u32 instrument = 0;
  u32 difficulty = 0;
  bool songReady = true;
  bool cheats = false;
  bool resumeSong = true;
  u32 noFail = 0;
  // A song list of the data folder in place of the built-in one.
  std::vector<songtest::Record> songList;
  // The notes part is damaged: the chart is refused.
  bool badNotes = false;
  std::string properties;  // properties.dat beyond the cheats' switch
  std::function<void()> before;  // runs just before the start sequence
};

class GameSceneTest : public SceneTest {
 protected:
  void StartScene(const SongSetup& s = SongSetup()) {
    const std::string content = m_dir + "/content";
    std::filesystem::create_directory(content);
    std::string error;
    bigpack::Archive archive;
    ASSERT_TRUE(PackGeneratedContent(content, m_dir, &archive, &error)) << error;
    if (s.badNotes) WriteFile("65g.sng", std::string(64, '\x7F'));
    std::string device = "NUM_KEY_CODES=0\n";
    if (!s.resumeSong) device += "VEX_RESUME_SONG=0\n";
    WriteFile("device.conf", device);
    const std::string properties = (s.cheats ? "Vex-Cheats-Enable=true\n" : "") + s.properties;
    if (!properties.empty()) WriteFile("properties.dat", properties);
    Start(archive, [] { return new CGameScene(); }, false);
    // (The checksum needs the application's CRC-32.)
    if (!s.songList.empty()) {
      const songtest::Bytes list = songtest::WithCrc(songtest::SongListBytes(s.songList, false));
      WriteFile("songlist.dat", std::string(list.begin(), list.end()));
    }
    CPlayerStats* stats = CPlayerStats::GetInstance();
    stats->m_instrument = s.instrument;
    stats->m_difficulty = s.difficulty;
    stats->m_songReady = s.songReady ? 1 : 0;
    stats->m_noFail = s.noFail;
    if (s.before) s.before();
    // The start sequence loads the catalogue and the score store and enters
    // the game scene.
    CSongListMgr::GetInstance()->SetCurrentSongId(s.song);
    Begin();
    Frame();
    ASSERT_NE(Scene(), nullptr);
  }

  CGameScene* Scene() const { return dynamic_cast<CGameScene*>(Root()->GetNodeAt(0)); }
  u32 State() const { return Scene() != nullptr ? Scene()->GetCurrentState() : GameState_None; }
  CPlayerStats* Stats() const { return CPlayerStats::GetInstance(); }
  CProgressScreen* Loading() const { return dynamic_cast<CProgressScreen*>(Scene()->GetCurrentNode()); }
  CMenuScreen* Menu() const { return dynamic_cast<CMenuScreen*>(Scene()->GetCurrentNode()); }

  // Frames until the condition holds (at most limit); whether it did.
  bool RunUntil(const std::function<bool()>& done, int limit = 400) {
    for (int i = 0; i < limit; ++i) {
      if (done()) return true;
      Frame();
    }
    return done();
  }
  bool RunToState(u32 state, int limit = 400) {
    return RunUntil([&] { return Scene() != nullptr && State() == state && Scene()->GetPendingTransition() == 0; },
                    limit);
  }
  // Loaded and started: the game screen plays the song.
  void Play() {
    ASSERT_TRUE(RunToState(GameState_Loading));
    // Loaded: the start text and the action softkey show.
    ASSERT_TRUE(RunUntil([&] { return Loading() != nullptr && Loading()->GetProgress() == 100; }));
    Press(KEYCODE_SOFT2);
    ASSERT_TRUE(RunToState(GameState_Play));
  }
  // Waits for the current menu to idle, moves the focus from the first item
  // down index times and accepts.
  void Choose(i32 index) {
    ASSERT_TRUE(RunUntil([&] { return Menu() != nullptr && Menu()->GetTransitionState() == Transition_Idle; }));
    Menu()->GetItemGroup()->FocusItem(0);
    for (i32 i = 0; i < index; ++i) Press(KEYCODE_DOWN);
    Press(KEYCODE_ACTION);
  }
  // Accepts the current screen with the action softkey once it idles.
  void Accept(u16 key = KEYCODE_SOFT2) {
    ASSERT_TRUE(RunUntil([&] {
      // The screen on top, within a sub-scene where there is one.
      CNode* node = Scene()->GetCurrentNode();
      while (const CStateMachineNode* machine = dynamic_cast<const CStateMachineNode*>(node)) {
        node = machine->GetCurrentNode();
      }
      const CWidgetScreen* w = dynamic_cast<const CWidgetScreen*>(node);
      return w != nullptr && w->GetTransitionState() == Transition_Idle;
    }));
    Press(key);
  }
  // The scene has ended and the root has acted on its result: 1 when the
  // (stand-in) shell follows, 2 when the root left for the exit (the
  // scene stands in the root's first state); 0 while the scene runs.
  u32 EndResult() const {
    if (Scene() != nullptr) return 0;
    return Root()->GetCurrentState() == RootState_Shell ? 1 : 2;
  }
  bool Ended() const { return EndResult() != 0; }
  // Runs until the scene has ended for the shell with the set list to open,
  // and checks whether the shell is to start the current song at once.
  void ExpectEndForTheSetList(u8 playCurrentSong) {
    ASSERT_TRUE(RunUntil([&] { return Ended(); }));
    EXPECT_EQ(EndResult(), 1u);
    EXPECT_EQ(Stats()->m_returnToSetList, 1);
    EXPECT_EQ(Stats()->m_playCurrentSong, playCurrentSong);
  }
  bool Stopped(u32 handle) const {
    for (u32 h : m_player->m_stopped) {
      if (h == handle) return true;
    }
    return false;
  }
  // The target's pixels in a rectangle, row by row.
  static std::vector<u32> Pixels(const CRect& area) {
    auto* graphics = dynamic_cast<CGraphics_Memory*>(ICGraphics::GetInstance());
    auto* target = graphics != nullptr ? dynamic_cast<CRenderSurface*>(graphics->GetTargetSurface()) : nullptr;
    EXPECT_NE(target, nullptr);
    std::vector<u32> pixels;
    for (i32 y = area.y; target != nullptr && y < area.y + area.h; ++y) {
      for (i32 x = area.x; x < area.x + area.w; ++x) {
        pixels.push_back(fonttest::GetPixel(target, static_cast<u32>(x), static_cast<u32>(y)));
      }
    }
    return pixels;
  }
  // The pixels of the results screen's song area (the title and the artist)
  // once the screen idles.
  std::vector<u32> SongAreaPixels() {
    CResultsScreen* results = dynamic_cast<CResultsScreen*>(Scene()->GetCurrentNode());
    EXPECT_NE(results, nullptr);
    if (results == nullptr) return {};
    EXPECT_TRUE(RunUntil([&] { return results->GetTransitionState() == Transition_Idle; }));
    Frame();
    CRect area{};
    EXPECT_TRUE(results->GetMovie()->GetAnchorRect(CResultsScreen::kSongAnchor, &area));
    return Pixels(area);
  }
  // Ends the song as completed (the debug event): its outro runs.
  void CompleteSong() {
    Send(EventId_DebugEndSong);
    ASSERT_TRUE(RunUntil([&] { return Stats()->m_phase == SongPhase_Outro; }, 120));
  }
};

TEST_F(GameSceneTest, LoadsTheChosenPartAndDifficultyAndStartsWhenAcceptedEarly) {
  SongSetup s;
  s.instrument = 1;
  s.difficulty = 2;
  StartScene(s);
  ASSERT_EQ(State(), GameState_Loading);
  EXPECT_TRUE(Scene()->OwnsGame());
  // The media is asked for once the loading screen's intro has played.
  ASSERT_TRUE(RunUntil([&] { return Scene()->GetMediaStep() >= 0; }));
  const CSong* song = CSongListMgr::GetInstance()->GetCurrentSong();
  ASSERT_NE(song, nullptr);
  EXPECT_EQ(song->GetInstrument(), 1);
  // The hard choice plays the song's chart 1.
  EXPECT_EQ(song->GetDifficulty(), 1);
  // Accepted before the song has loaded: nothing starts yet...
  Send(EventId_WidgetAction);
  Frame();
  EXPECT_EQ(Stats()->m_phase, SongPhase_Loading);
  EXPECT_EQ(State(), GameState_Loading);
  // ...and the song starts the moment loading ends, without a second press.
  ASSERT_TRUE(RunToState(GameState_Play));
  EXPECT_FALSE(Scene()->OwnsGame());
  const CGameScreen* screen = dynamic_cast<const CGameScreen*>(Scene()->GetCurrentNode());
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(screen->GetGame(), Scene()->GetGame());
  EXPECT_GE(Stats()->m_phase, SongPhase_CountIn);
  EXPECT_EQ(PlayedCount(Media(RES_SND_MENU_SELECT)), 1);
}

// The demo song's notes package as the content writes it: the chart of a
// part at a difficulty (track 1 + 3 x part + chart after the song-wide one).
std::vector<u8> DemoChart(u32 instrument, u32 chart) {
  std::vector<u8> package;
  for (const gamecontent::File& f : GeneratedContent().dataFiles) {
    if (f.name == "65g.sng") package = f.bytes;
  }
  constexpr u32 kTracks = 10;
  const u32 track = 1 + 3 * instrument + chart;
  if (package.size() < 2 + 4 * kTracks) return {};
  auto size = [&](u32 i) {
    const u8* p = &package[2 + 4 * i];
    return static_cast<u32>(p[0]) << 24 | static_cast<u32>(p[1]) << 16 | static_cast<u32>(p[2]) << 8 | p[3];
  };
  u64 at = 2 + 4 * kTracks;
  for (u32 i = 0; i < track; ++i) at += size(i);
  if (at + size(track) > package.size()) return {};
  return std::vector<u8>(package.begin() + static_cast<std::ptrdiff_t>(at),
                         package.begin() + static_cast<std::ptrdiff_t>(at + size(track)));
}

// Every difficulty the player can choose (easy 0, hard 2) loads a chart the
// demo song holds for every part, plays it, and records the score under
// the difficulty chosen.
TEST_F(GameSceneTest, TheDemoSongPlaysItsChartAtEveryDifficultyThePlayerCanChoose) {
  const struct {
    u32 difficulty;
    u32 chart;
  } choices[] = {{0, 0}, {2, 1}};
  for (const auto& c : choices) {
    for (u32 instrument = 0; instrument < 3; ++instrument) {
      SCOPED_TRACE(testing::Message() << "difficulty " << c.difficulty << " part " << instrument);
      SongSetup s;
      s.instrument = instrument;
      s.difficulty = c.difficulty;
      s.before = [] { CGameConfig::GetInstance()->m_cheats[Cheat_Autoplay] = 1; };
      StartScene(s);
      Play();
      const CSong* song = CSongListMgr::GetInstance()->GetCurrentSong();
      ASSERT_NE(song, nullptr);
      ASSERT_NE(song->GetMedia(), nullptr);
      EXPECT_EQ(song->GetDifficulty(), static_cast<i32>(c.chart));
      const std::vector<u8> chart = DemoChart(instrument, c.chart);
      ASSERT_FALSE(chart.empty());
      const CSongMedia* media = song->GetMedia();
      EXPECT_EQ(std::vector<u8>(media->m_pInstrumentNotes, media->m_pInstrumentNotes + media->m_instrumentNotesSize),
                chart);
      // The notes come and are hit.
      ASSERT_TRUE(RunUntil([&] { return Stats()->m_rowsHit >= 4; }, 200));
      EXPECT_EQ(Stats()->m_rowsMissed, 0u);
      CompleteSong();
      Stats()->m_newAchievementCount = 0;
      ASSERT_TRUE(RunToState(GameState_Results));
      const CSongScore* score = CSongScoreMgr::GetInstance()->FindScore(kDemoSong);
      ASSERT_NE(score, nullptr);
      EXPECT_GT(score->GetBest(c.difficulty, instrument), 0);
      EXPECT_EQ(score->GetBest(c.difficulty, instrument), static_cast<i32>(Stats()->m_score));
      if (c.chart != c.difficulty) {
        EXPECT_EQ(score->GetBest(c.chart, instrument), 0);
      }
      m_app.reset();
      ClearDataFolder();
    }
  }
}

TEST_F(GameSceneTest, TheLoadedSongWaitsForTheAcceptWithTheStartText) {
  StartScene();
  ASSERT_TRUE(RunUntil([&] { return Stats()->m_phase == SongPhase_Ready; }));
  Frame();
  CProgressScreen* screen = Loading();
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(screen->GetProgress(), 100);
  CStrWChar expected;
  CGameConfig::GetInstance()->GetInstructionText(expected, 0x21FF015C);
  ASSERT_NE(screen->GetTitleText(), nullptr);
  EXPECT_EQ(std::u16string(screen->GetTitleText()->GetBuffer()), std::u16string(expected.GetBuffer()));
  // It waits as long as it takes.
  for (int i = 0; i < 20; ++i) Frame();
  EXPECT_EQ(State(), GameState_Loading);
  EXPECT_EQ(Stats()->m_phase, SongPhase_Ready);
  Press(KEYCODE_SOFT2);
  EXPECT_TRUE(RunToState(GameState_Play));
}

// The loading screen's bar while the song loads: it grows at every update
// up to the last step short of full and is full once the song has loaded;
// from frame to frame its fill (drawn from the screen's left edge) never
// shrinks.
TEST_F(GameSceneTest, TheLoadingBarOnlyEverFills) {
  StartScene();
  ASSERT_TRUE(RunToState(GameState_Loading));
  const u32 fill = Shown(0xFF0090B0);
  std::vector<i32> widths;
  for (int i = 0; i < 400 && (widths.empty() || widths.back() < scenetest::kScreenW); ++i) {
    Frame();
    CProgressScreen* screen = Loading();
    ASSERT_NE(screen, nullptr);
    CRect bar{};
    if (!screen->GetMovie()->GetAnchorRect(static_cast<u32>(screen->GetExtraAnchor()), &bar)) continue;
    i32 width = 0;
    while (width < scenetest::kScreenW && ScreenPixel(width, bar.y + bar.h / 2) == fill) ++width;
    widths.push_back(width);
  }
  ASSERT_FALSE(widths.empty());
  EXPECT_EQ(widths.back(), scenetest::kScreenW);
  EXPECT_TRUE(std::is_sorted(widths.begin(), widths.end())) << testing::PrintToString(widths);
  // It did show the loading go on.
  EXPECT_GE(std::set<i32>(widths.begin(), widths.end()).size(), 10u);
}

// The star-power meter, filled, ready and running down, draws within its
// frame: painted with any fill, the screen differs from the one with an
// empty meter only inside the meter's frame.
TEST_F(GameSceneTest, TheStarPowerMeterStaysWithinItsFrame) {
  StartScene();
  Play();
  ASSERT_TRUE(RunUntil([&] { return Stats()->m_phase == SongPhase_Playing; }));
  Frame();
  CHud* hud = Scene()->GetGame()->m_pHud;
  ASSERT_NE(hud, nullptr);
  const auto paint = [&] {
    Root()->Paint();
    std::vector<u32> pixels;
    for (i32 y = 0; y < scenetest::kScreenH; ++y) {
      for (i32 x = 0; x < scenetest::kScreenW; ++x) pixels.push_back(ScreenPixel(x, y));
    }
    return pixels;
  };
  hud->SetStarPowerMeter(0);
  const std::vector<u32> empty = paint();
  CRect frame{};
  hud->m_pStarMeterFront->GetBounds(&frame);
  ASSERT_GT(frame.w, 0);
  for (i32 value : {25, 100, 75, 50, 20, 2}) {  // charged, ready, then running down
    SCOPED_TRACE(value);
    hud->SetStarPowerMeter(value);
    EXPECT_EQ(Stats()->m_starPowerReady, value == 25 ? 0 : 1);
    const std::vector<u32> shown = paint();
    u32 inside = 0;
    std::vector<std::string> outside;
    for (i32 y = 0; y < scenetest::kScreenH; ++y) {
      for (i32 x = 0; x < scenetest::kScreenW; ++x) {
        const size_t i = static_cast<size_t>(y * scenetest::kScreenW + x);
        if (shown[i] == empty[i]) continue;
        if (x >= frame.x && x < frame.x + frame.w && y >= frame.y && y < frame.y + frame.h) {
          ++inside;
        } else {
          outside.push_back(std::to_string(x) + ", " + std::to_string(y));
        }
      }
    }
    EXPECT_GT(inside, 0u);
    EXPECT_TRUE(outside.empty()) << outside.size() << " pixels beyond the meter's frame, first at " << outside.front();
  }
}

TEST_F(GameSceneTest, ASongWhoseMediaWasNotReadyIsFetchedFirst) {
  SongSetup s;
  s.songReady = false;
  StartScene(s);
  // The parts are on the device after all: the download is answered at once.
  ASSERT_TRUE(RunToState(GameState_Loading));
  EXPECT_EQ(Scene()->GetStateCount(), 1);
  Play();
}

TEST_F(GameSceneTest, ACancelledDownloadEndsTheSceneForTheSetList) {
  SongSetup s;
  // A song none of whose parts is on the device, from a server that is not
  // there.
  s.songList = {songtest::Song(kDemoSong, "Demo", "First"), songtest::Song(102, "Next")};
  s.song = 102;
  s.songReady = false;
  s.properties = "Vex-Server-Address=http://127.0.0.1:1/fe\n";
  StartScene(s);
  ASSERT_EQ(State(), GameState_Download);
  Accept(KEYCODE_SOFT1);
  ASSERT_TRUE(RunUntil([&] { return Ended(); }));
  EXPECT_EQ(EndResult(), 2u);
  EXPECT_EQ(Stats()->m_returnToSetList, 1);
}

// A load failure the application raised after the last scene stopped
// looking (the player quit from the game menu over the loading screen)
// does not fail the next song.
TEST_F(GameSceneTest, AFailureLeftByAnEarlierSongDoesNotStopTheNextOne) {
  SongSetup s;
  s.before = [] { CGameConfig::GetInstance()->SetSongLoadFailed(true); };
  StartScene(s);
  Play();
  EXPECT_FALSE(CGameConfig::GetInstance()->IsSongLoadFailed());
}

TEST_F(GameSceneTest, ASongThatCannotBeLoadedShowsTheErrorAndGoesBackToTheShell) {
  SongSetup s;
  s.badNotes = true;
  StartScene(s);
  ASSERT_TRUE(RunToState(GameState_LoadFailed));
  EXPECT_FALSE(CGameConfig::GetInstance()->IsSongLoadFailed());
  // The notice has the back softkey only.
  Accept(KEYCODE_SOFT1);
  ASSERT_TRUE(RunUntil([&] { return Ended(); }));
  EXPECT_EQ(EndResult(), 2u);
}

TEST_F(GameSceneTest, BackOrAnInterruptionWhileLoadingOpensTheGameMenuAndContinueClosesIt) {
  // Either a key pressed on the device, or a message as the root hands it
  // down.
  const struct {
    const char* name;
    u16 key;
    u32 id;
    u32 p1;
  } cases[] = {
      {"the back key", KEYCODE_BACK, 0, 0},
      {"the back softkey", KEYCODE_SOFT1, 0, 0},
      {"a suspend", 0, EventId_AppSuspend, 0},
      {"an interrupt", 0, EventId_AppInterrupt, 0},
      {"the clamshell closed", 0, EventId_ClamshellClose, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StartScene();
    ASSERT_TRUE(RunToState(GameState_Loading));
    ASSERT_TRUE(RunUntil([&] { return Loading()->GetTransitionState() == Transition_Idle; }));
    if (c.key != 0) {
      Press(c.key);
    } else {
      Root()->HandleMessage(c.id, c.p1, 0);
    }
    ASSERT_TRUE(RunToState(GameState_Menu));
    // Not started yet: continue first, no restart.
    u32 items[CGameScene::kMaxItems];
    const i32 n = Scene()->BuildGameMenu(items);
    EXPECT_EQ(std::vector<u32>(items, items + n),
              (std::vector<u32>{CGameScene::kContinue, CGameScene::kQuitToSetList, CGameScene::kSettings,
                                CGameScene::kHelp, CGameScene::kQuitToMenu}));
    Choose(0);
    ASSERT_TRUE(RunToState(GameState_Loading));
    EXPECT_EQ(Scene()->GetStateCount(), 1);
    m_app.reset();
    ClearDataFolder();
  }
}

TEST_F(GameSceneTest, TheGameMenuOffersWhatTheSongAllows) {
  const struct {
    bool cheats, resume;
    std::vector<u32> items;
  } cases[] = {
      {false, true,
       {CGameScene::kContinue, CGameScene::kRestart, CGameScene::kQuitToSetList, CGameScene::kSettings,
        CGameScene::kHelp, CGameScene::kQuitToMenu}},
      {true, true,
       {CGameScene::kContinue, CGameScene::kRestart, CGameScene::kCheats, CGameScene::kQuitToSetList,
        CGameScene::kSettings, CGameScene::kHelp, CGameScene::kQuitToMenu}},
      // A running song that cannot resume: no continue.
      {false, false,
       {CGameScene::kRestart, CGameScene::kQuitToSetList, CGameScene::kSettings, CGameScene::kHelp,
        CGameScene::kQuitToMenu}},
      {true, false,
       {CGameScene::kRestart, CGameScene::kCheats, CGameScene::kQuitToSetList, CGameScene::kSettings,
        CGameScene::kHelp, CGameScene::kQuitToMenu}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "cheats " << c.cheats << " resume " << c.resume);
    SongSetup s;
    s.cheats = c.cheats;
    s.resumeSong = c.resume;
    StartScene(s);
    Play();
    m_player->m_stopped.clear();
    Press(KEYCODE_BACK);
    ASSERT_TRUE(RunToState(GameState_Menu));
    EXPECT_EQ(Menu()->GetItemCount(), static_cast<i32>(c.items.size()));
    u32 items[CGameScene::kMaxItems];
    const i32 n = Scene()->BuildGameMenu(items);
    EXPECT_EQ(std::vector<u32>(items, items + n), c.items);
    // Without resume the song's sounds were stopped, not paused.
    EXPECT_EQ(Stopped(0), !c.resume);
    // Back: a song that cannot resume asks to restart; else play goes on.
    Press(KEYCODE_SOFT1);
    ASSERT_TRUE(RunToState(c.resume ? GameState_Play : GameState_RestartConfirm));
    m_app.reset();
    ClearDataFolder();
  }
}

TEST_F(GameSceneTest, PauseThenContinueResumesTheSong) {
  StartScene();
  Play();
  ASSERT_TRUE(RunUntil([&] { return Stats()->m_phase == SongPhase_Playing; }));
  Press(KEYCODE_BACK);
  ASSERT_TRUE(RunToState(GameState_Menu));
  Choose(0);
  ASSERT_TRUE(RunToState(GameState_Play));
  // The song resumes through its resume phase.
  EXPECT_EQ(Stats()->m_phase, SongPhase_Resuming);
  EXPECT_TRUE(RunUntil([&] { return Stats()->m_phase == SongPhase_Playing; }));
}

TEST_F(GameSceneTest, TheGameScreenPausesOnInterruptionsAndPassesTheRestToTheGame) {
  StartScene();
  Play();
  CGameScreen* screen = dynamic_cast<CGameScreen*>(Scene()->GetCurrentNode());
  ASSERT_NE(screen, nullptr);
  const struct {
    u32 id;
    u32 result;
  } cases[] = {
      {EventId_AppSuspend, 2}, {EventId_ClamshellClose, 2}, {EventId_AppInterrupt, 2}, {EventId_GameBack, 2},
      {EventId_Repaint, 0},    {EventId_ClamshellOpen, 0},  {EventId_AppResume, 0},    {EventId_AppRefocus, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    screen->ClearResult();
    EXPECT_TRUE(screen->HandleMessage(c.id, 0, 0));
    EXPECT_EQ(screen->GetResult(), c.result);
  }
  screen->ClearResult();
  // Pointer events reach the game node (which never consumes them).
  EXPECT_FALSE(screen->HandleMessage(EventId_MouseButtonDown, 0, 10 | (20 << 16)));
  EXPECT_EQ(screen->GetGame()->m_pointerDown, 1);
  EXPECT_EQ(screen->GetGame()->m_pointerX, 10);
  // The debug end completes the song: the results follow its outro.
  EXPECT_TRUE(screen->HandleMessage(EventId_DebugEndSong, 0, 0));
  EXPECT_EQ(Stats()->m_songEndState, SongEnd_Completed);
  EXPECT_TRUE(RunUntil([&] { return State() == GameState_Achievement || State() == GameState_Results; }, 200));
  EXPECT_EQ(Stats()->m_phase, SongPhase_Finished);
}

TEST_F(GameSceneTest, TheGameKeysAreMappedOnlyWhileTheGameScreenIsOnTop) {
  StartScene();
  ASSERT_TRUE(RunToState(GameState_Loading));
  EXPECT_EQ(Group(Handle_GameInput)->GetCount(), 0u);
  Play();
  const u32 keys = Group(Handle_GameInput)->GetCount();
  EXPECT_GT(keys, 0u);
  Press(KEYCODE_BACK);
  ASSERT_TRUE(RunToState(GameState_Menu));
  EXPECT_EQ(Group(Handle_GameInput)->GetCount(), 0u);
  // Continued: the same keys once, not twice.
  Choose(0);
  ASSERT_TRUE(RunToState(GameState_Play));
  EXPECT_EQ(Group(Handle_GameInput)->GetCount(), keys);
}

TEST_F(GameSceneTest, TheGameMenuLeadsToSettingsHelpAndCheatsAndBack) {
  SongSetup s;
  s.cheats = true;
  StartScene(s);
  Play();
  const u32 held = RefCount(0x09000271);
  Press(KEYCODE_BACK);
  ASSERT_TRUE(RunToState(GameState_Menu));
  // Continue, restart, cheats, set list, settings, help, main menu.
  Choose(4);
  ASSERT_TRUE(RunToState(GameState_Settings));
  EXPECT_EQ(RefCount(0x09000271), held + 1);
  Choose(0);
  ASSERT_TRUE(RunToState(GameState_Volume));
  Accept();
  ASSERT_TRUE(RunToState(GameState_Settings));
  // The accepted volume plays the test sound; leaving the settings stops it.
  ASSERT_FALSE(m_player->m_played.empty());
  const scenetest::Played test = m_player->m_played.back();
  EXPECT_EQ(test.media, Media(0x09000271));
  Accept(KEYCODE_SOFT1);
  ASSERT_TRUE(RunToState(GameState_Menu));
  EXPECT_TRUE(Stopped(test.handle));
  EXPECT_EQ(RefCount(0x09000271), held);

  Choose(5);
  ASSERT_TRUE(RunToState(GameState_HelpTopics));
  Choose(0);
  ASSERT_TRUE(RunToState(GameState_HelpPage));
  Accept(KEYCODE_SOFT1);
  ASSERT_TRUE(RunToState(GameState_HelpTopics));
  Accept(KEYCODE_SOFT1);
  ASSERT_TRUE(RunToState(GameState_Menu));

  Choose(2);
  ASSERT_TRUE(RunToState(GameState_Cheats));
  Accept(KEYCODE_SOFT1);
  ASSERT_TRUE(RunToState(GameState_Menu));
  EXPECT_EQ(Scene()->GetStateCount(), 2);
}

TEST_F(GameSceneTest, RestartConfirmedCountsTheSongInAgain) {
  StartScene();
  Play();
  ASSERT_TRUE(RunUntil([&] { return Stats()->m_phase == SongPhase_Playing; }));
  Press(KEYCODE_BACK);
  ASSERT_TRUE(RunToState(GameState_Menu));
  Choose(1);  // restart
  ASSERT_TRUE(RunToState(GameState_RestartConfirm));
  Choose(1);  // yes
  ASSERT_TRUE(RunToState(GameState_Play));
  EXPECT_EQ(Scene()->GetStateCount(), 1);
  EXPECT_EQ(Stats()->m_phase, SongPhase_CountIn);
  EXPECT_EQ(Stats()->m_score, 0u);
}

TEST_F(GameSceneTest, QuitConfirmedEndsTheSceneWithTheShellsNextStep) {
  const struct {
    i32 item;  // in the game menu of a running song
    u8 returnToSetList;
  } cases[] = {{2, 1}, {5, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.item);
    StartScene();
    Play();
    Press(KEYCODE_BACK);
    ASSERT_TRUE(RunToState(GameState_Menu));
    Choose(c.item);
    ASSERT_TRUE(RunToState(GameState_QuitConfirm));
    Choose(1);  // yes
    ASSERT_TRUE(RunUntil([&] { return Ended(); }));
    EXPECT_EQ(EndResult(), 2u);
    EXPECT_EQ(Stats()->m_returnToSetList, c.returnToSetList);
    // Nothing was recorded.
    EXPECT_EQ(CSongScoreMgr::GetInstance()->FindScore(kDemoSong), nullptr);
    m_app.reset();
    ClearDataFolder();
  }
}

TEST_F(GameSceneTest, ACompletedSongShowsItsResultsAndRecordsTheScore) {
  const struct {
    bool cheats;
    u32 noFail;
    i32 recorded;  // -1: nothing
  } cases[] = {{false, 0, 0}, {true, 0, 200}, {false, 1, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "cheats " << c.cheats << " no-fail " << c.noFail);
    SongSetup s;
    s.cheats = c.cheats;
    s.noFail = c.noFail;
    StartScene(s);
    Play();
    ClearPlayed();
    CompleteSong();
    // Whatever the song earned is not announced here.
    Stats()->m_newAchievementCount = 0;
    ASSERT_TRUE(RunToState(GameState_Results));
    const CResultsScreen* results = dynamic_cast<const CResultsScreen*>(Scene()->GetCurrentNode());
    ASSERT_NE(results, nullptr);
    EXPECT_FALSE(results->IsFailed());
    EXPECT_EQ(PlayedCount(Stats()->m_sndMeterUp66), c.noFail == 0 ? 1 : 0);
    const CSongScore* score = CSongScoreMgr::GetInstance()->FindScore(kDemoSong);
    if (c.recorded < 0) {
      EXPECT_EQ(score, nullptr);
    } else {
      ASSERT_NE(score, nullptr);
      EXPECT_EQ(score->GetBest(0, 0), c.recorded);
      // The store was saved.
      EXPECT_FALSE(ReadFile("scores.dat").empty());
    }
    // Back opens the game menu over the results; continue returns to them.
    Accept(KEYCODE_SOFT1);
    ASSERT_TRUE(RunToState(GameState_Menu));
    Choose(0);
    ASSERT_TRUE(RunToState(GameState_Results));
    Accept();
    ExpectEndForTheSetList(0);
    m_app.reset();
    ClearDataFolder();
  }
}

TEST_F(GameSceneTest, AFailedSongShowsHowFarItCame) {
  StartScene();
  Play();
  ASSERT_TRUE(RunUntil([&] { return Stats()->m_phase == SongPhase_Playing; }));
  ClearPlayed();
  Stats()->m_songEndState = SongEnd_Failed;
  ASSERT_TRUE(RunToState(GameState_FailedResults));
  const CResultsScreen* results = dynamic_cast<const CResultsScreen*>(Scene()->GetCurrentNode());
  ASSERT_NE(results, nullptr);
  EXPECT_TRUE(results->IsFailed());
  EXPECT_EQ(PlayedCount(Stats()->m_sndMeterDown33), 1);
  // Back opens the game menu over the results; continue returns to them.
  Press(KEYCODE_SOFT1);
  ASSERT_TRUE(RunToState(GameState_Menu));
  Choose(0);
  ASSERT_TRUE(RunToState(GameState_FailedResults));
  Accept();
  ASSERT_TRUE(RunUntil([&] { return Ended(); }));
  EXPECT_EQ(EndResult(), 1u);
  EXPECT_EQ(Stats()->m_returnToSetList, 1);
}

TEST_F(GameSceneTest, NewAchievementsAreShownOneByOneBeforeTheResults) {
  StartScene();
  Play();
  CompleteSong();
  // What the song end found is replaced by two achievements of our own.
  ASSERT_EQ(State(), GameState_Play);
  Stats()->m_newAchievements = (1u << 3) | (1u << 17);
  Stats()->m_newAchievementCount = 2;
  ASSERT_TRUE(RunToState(GameState_Achievement));
  EXPECT_EQ(Stats()->m_newAchievements, 1u << 17);
  Accept();
  ASSERT_TRUE(RunUntil([&] { return Stats()->m_newAchievements == 0; }));
  ASSERT_TRUE(RunToState(GameState_Achievement));
  Accept();
  ASSERT_TRUE(RunToState(GameState_Results));
  EXPECT_EQ(Stats()->m_newAchievementCount, 0u);
}

TEST_F(GameSceneTest, ASongThatUnlocksAnotherAsksWhetherToPlayIt) {
  const struct {
    i32 answer;  // 0 no, 1 yes
    u8 playCurrentSong;
  } cases[] = {{1, 1}, {0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    SongSetup s;
    s.songList = {songtest::Song(kDemoSong, "Demo", "First"), songtest::Song(102, "Next", "", true)};
    StartScene(s);
    Play();
    Stats()->m_score = 500;
    CompleteSong();
    Stats()->m_newAchievementCount = 0;
    ASSERT_TRUE(RunToState(GameState_Results));
    EXPECT_EQ(Scene()->GetUnlockedSongId(), 102u);
    EXPECT_TRUE(CSongListMgr::GetInstance()->IsSongUnlocked(102));
    Accept();
    ASSERT_TRUE(RunToState(GameState_SongUnlocked));
    EXPECT_EQ(CSongListMgr::GetInstance()->GetCurrentSongId(), 102u);
    Choose(c.answer);
    ExpectEndForTheSetList(c.playCurrentSong);
    m_app.reset();
    ClearDataFolder();
  }
}

TEST_F(GameSceneTest, TheFirstPlayOfALockedSongAnnouncesTheNextAppearanceItem) {
  const struct {
    u32 unlockedBefore;
    i32 item;  // 0: nothing to announce
    u32 unlockedAfter;
  } cases[] = {
      {0x101, 1, 0x303},
      {0x707, 3, 0xF0F},
      // Every item is open already: nothing is announced.
      {0xF0F, 0, 0xF0F},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.item);
    SongSetup s;
    s.songList = {songtest::Song(kDemoSong, "Demo", "First", true)};
    StartScene(s);
    // Opened earlier by its group, so playing it unlocks no song.
    CSongScoreMgr::GetInstance()->FindOrCreateScore(kDemoSong)->SetUnlocked(true);
    Stats()->m_unlockedAppearance = c.unlockedBefore;
    Play();
    Stats()->m_score = 500;
    CompleteSong();
    Stats()->m_newAchievementCount = 0;
    ASSERT_TRUE(RunToState(GameState_Results));
    EXPECT_EQ(Scene()->GetUnlockedSongId(), 0u);
    EXPECT_EQ(Scene()->GetUnlockedItem(), c.item);
    EXPECT_EQ(Stats()->m_unlockedAppearance, c.unlockedAfter);
    Accept();
    if (c.item != 0) {
      ASSERT_TRUE(RunToState(GameState_UnlockFirst));
      Accept();
      ASSERT_TRUE(RunToState(GameState_UnlockSecond));
      Accept();
    }
    ExpectEndForTheSetList(0);
    m_app.reset();
    ClearDataFolder();
  }
}

// Back on what the first finish unlocked opens the game menu; a restart
// from there and a second finish record the song that was played, show its
// title and artist on the results, and announce nothing that was announced
// before.
TEST_F(GameSceneTest, ARestartAfterTheUnlocksRecordsThePlayedSongAndAnnouncesNothingTwice) {
  const struct {
    const char* name;
    std::vector<songtest::Record> songs;
    bool lockedDemo;
    u32 announcement;  // after the first finish's results (the first
                       // announcement accepted on the way to the second)
  } cases[] = {
      {"a song unlocked", {songtest::Song(kDemoSong, "Demo", "First"), songtest::Song(102, "Next", "", true)}, false,
       GameState_SongUnlocked},
      {"an appearance item unlocked", {songtest::Song(kDemoSong, "Demo", "First", true)}, true,
       GameState_UnlockFirst},
      {"back on the second announcement", {songtest::Song(kDemoSong, "Demo", "First", true)}, true,
       GameState_UnlockSecond},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SongSetup s;
    s.songList = c.songs;
    StartScene(s);
    if (c.lockedDemo) CSongScoreMgr::GetInstance()->FindOrCreateScore(kDemoSong)->SetUnlocked(true);
    Stats()->m_unlockedAppearance = 0x101;
    Play();
    Stats()->m_score = 500;
    CompleteSong();
    Stats()->m_newAchievementCount = 0;
    ASSERT_TRUE(RunToState(GameState_Results));
    const u32 appearance = Stats()->m_unlockedAppearance;
    const std::vector<u32> playedSong = SongAreaPixels();
    // Something of the title and the artist shows.
    ASSERT_FALSE(playedSong.empty());
    EXPECT_NE(std::count(playedSong.begin(), playedSong.end(), playedSong[0]),
              static_cast<std::ptrdiff_t>(playedSong.size()));
    Accept();
    if (c.announcement == GameState_UnlockSecond) {
      ASSERT_TRUE(RunToState(GameState_UnlockFirst));
      Accept();
    }
    ASSERT_TRUE(RunToState(c.announcement));
    Accept(KEYCODE_SOFT1);
    ASSERT_TRUE(RunToState(GameState_Menu));
    Choose(1);  // restart
    ASSERT_TRUE(RunToState(GameState_RestartConfirm));
    Choose(1);  // yes
    ASSERT_TRUE(RunToState(GameState_Play));
    Stats()->m_score = 300;
    CompleteSong();
    Stats()->m_newAchievementCount = 0;
    ASSERT_TRUE(RunToState(GameState_Results));
    const CSongScore* played = CSongScoreMgr::GetInstance()->FindScore(kDemoSong);
    ASSERT_NE(played, nullptr);
    EXPECT_EQ(played->playCount, 2);
    EXPECT_EQ(played->GetBest(0, 0), 500);
    if (const CSongScore* next = CSongScoreMgr::GetInstance()->FindScore(102)) {
      EXPECT_EQ(next->GetTotal(), 0u);
    }
    EXPECT_EQ(Stats()->m_unlockedAppearance, appearance);
    EXPECT_EQ(Scene()->GetUnlockedSongId(), 0u);
    EXPECT_EQ(Scene()->GetUnlockedItem(), 0);
    EXPECT_TRUE(SongAreaPixels() == playedSong) << "the results show another song than the first finish's";
    // The results end the scene for the set list.
    Accept();
    ExpectEndForTheSetList(0);
    m_app.reset();
    ClearDataFolder();
  }
}

TEST_F(GameSceneTest, TheDemoSongPlaysThroughWithAutoplayToItsResults) {
  SongSetup s;
  s.cheats = true;
  s.before = [] { CGameConfig::GetInstance()->m_cheats[Cheat_Autoplay] = 1; };
  StartScene(s);
  Play();
  // The whole song at 50 ms a frame; what it earned is shown first.
  ASSERT_TRUE(RunUntil([&] { return State() == GameState_Achievement || State() == GameState_Results; }, 1200));
  EXPECT_EQ(State(), GameState_Achievement);
  while (State() == GameState_Achievement) {
    const u32 left = Stats()->m_newAchievementCount;
    Accept();
    ASSERT_TRUE(RunUntil(
        [&] { return Stats()->m_newAchievementCount < left && Scene()->GetPendingTransition() == 0; }));
  }
  ASSERT_TRUE(RunToState(GameState_Results));
  EXPECT_EQ(Stats()->m_songEndState, SongEnd_Completed);
  EXPECT_EQ(Stats()->m_rowsMissed, 0u);
  EXPECT_GT(Stats()->m_rowsHit, 0u);
  EXPECT_EQ(Stats()->m_hitPercent, 100u);
  EXPECT_GT(Stats()->m_score, 0u);
  Accept();
  ASSERT_TRUE(RunUntil([&] { return Ended(); }));
  EXPECT_EQ(EndResult(), 1u);
}

TEST_F(GameSceneTest, TheOutroShowsTheRatingsStarsAndLeavesTheDisplayUncovered) {
  SongSetup s;
  s.cheats = true;
  s.before = [] { CGameConfig::GetInstance()->m_cheats[Cheat_Autoplay] = 1; };
  StartScene(s);
  Play();
  CStrumvaleGame* game = Scene()->GetGame();
  ASSERT_NE(game, nullptr);
  // Star power once the first phrase has filled the meter: a burst of
  // particles.
  ASSERT_TRUE(RunUntil([&] { return game->m_starPowerMeter >= 50; }, 600));
  Press(KEYCODE_STAR);
  ASSERT_EQ(Stats()->m_starPowerActive, 1);
  ASSERT_TRUE(std::any_of(std::begin(game->m_pParticles), std::end(game->m_pParticles),
                          [](const CStarParticle* p) { return p->IsAlive(); }));
  ASSERT_TRUE(RunUntil([&] { return Stats()->m_phase == SongPhase_Outro; }, 1200));
  const u32 stars = Stats()->m_stars;
  ASSERT_GE(stars, 1u);
  // A flight leaves a particle on any look of its own: the first one on a
  // plain square.
  game->m_pParticles[0]->m_pPresenter->PlayAnimationLoop(5, true);

  const CRect screen{0, 0, scenetest::kScreenW, scenetest::kScreenH};
  const CRect top{0, 0, scenetest::kScreenW, 64};  // the score, the streak and the meters
  const CRect bottom{0, 256, scenetest::kScreenW, 64};  // the lane buttons and the softkeys
  Frame();
  const std::vector<u32> outro = Pixels(screen);
  // The same frame without the outro's overlay.
  Stats()->m_phase = SongPhase_Finished;
  Root()->Paint();
  Stats()->m_phase = SongPhase_Outro;
  EXPECT_TRUE(Pixels(screen) != outro) << "the outro draws nothing";
  EXPECT_TRUE(Pixels(top) == std::vector<u32>(outro.begin(), outro.begin() + 64 * scenetest::kScreenW))
      << "the outro covers the display";
  EXPECT_TRUE(Pixels(bottom) == std::vector<u32>(outro.end() - 64 * scenetest::kScreenW, outro.end()))
      << "the outro covers the lane buttons";
  // Its effect moves.
  for (int i = 0; i < 3; ++i) Frame();
  EXPECT_TRUE(Pixels(screen) != outro) << "the outro stands still";

  // The rating's stars below the message: the star sprite (the one the
  // results show), side by side, centred.
  Frame();
  const std::vector<u32> now = Pixels(screen);
  SG_Presenter star(3, 0);
  star.PlayAnimationLoop(15, false);
  star.SetPosition(100, 100);
  CRect r{};
  star.GetBounds(&r);
  ASSERT_GT(r.w, 0);
  ICGraphics::GetInstance()->SetClearColor(0xFF000000u);
  ICGraphics::GetInstance()->Clear(GraphicsClear_All);
  star.DrawAtPosition();
  const std::vector<u32> drawn = Pixels(r);
  const u32 none = Pixels(CRect{0, 0, 1, 1})[0];
  const i32 left = (scenetest::kScreenW - static_cast<i32>(stars) * r.w) / 2;
  const i32 rowY = scenetest::kScreenH / 2 + gamesprites::LineHeight(0);
  u32 starPixels = 0;
  for (u32 i = 0; i < stars; ++i) {
    for (i32 y = 0; y < r.h; ++y) {
      for (i32 x = 0; x < r.w; ++x) {
        const u32 want = drawn[static_cast<size_t>(y * r.w + x)];
        if (want == none) continue;
        ++starPixels;
        const i32 sx = left + static_cast<i32>(i) * r.w + (r.x - 100) + x;
        const i32 sy = rowY + (r.y - 100) + y;
        ASSERT_EQ(now[static_cast<size_t>(sy * scenetest::kScreenW + sx)], want) << "star " << i << " at " << sx << ", " << sy;
      }
    }
  }
  EXPECT_GT(starPixels, 20u * stars);
}

}  // namespace
