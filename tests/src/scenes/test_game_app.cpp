// The application object on the headless host with the memory graphics
// device, in a data folder of its own per test holding an archive written by
// bigpack: start-up and its failures, the services and resource kinds it
// starts, the start sequence over device.conf, properties.dat, softkey.conf
// and prefs.dat, the volume keys, the exit requests, and how shell events
// reach the stand-in scenes of the root node.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "CAppExecutor.h"
#include "CEvent.h"
#include "CExecutableRegistry.h"
#include "CGraphics_Memory.h"
#include "CRegistryElement.h"
#include "CRenderSurface.h"
#include "ICGraphics.h"
#include "CAppPlatformData.h"
#include "CApplet_WinMobile.h"
#include "CGameApp.h"
#include "CGameData.h"
#include "CLeaderBoard.h"
#include "CMedia.h"
#include "CMediaPlayer.h"
#include "CMessage.h"
#include "CNetworkMgr.h"
#include "CPlayerStats.h"
#include "CResource.h"
#include "CResourceFactory.h"
#include "CResourceManager.h"
#include "CSaveFiles.h"
#include "CSingleton.h"
#include "CSong.h"
#include "CSongListMgr.h"
#include "CSongScoreMgr.h"
#include "Debug.h"
#include "EventIds.h"
#include "GameAppTestSupport.h"
#include "ICMediaPlayer.h"
#include "KeyCodes.h"
#include "SystemHandles.h"

// The applet of these tests only queues the events the application posts;
// it never runs a program, so it has no application to make.
CApp* CreateApp(CAppPlatformData** platformData) {
  if (platformData != nullptr) *platformData = nullptr;
  return nullptr;
}

using scenetest::GameAppTest;
using scenetest::Message;
using scenetest::SceneLog;

namespace {

std::string Text(const songtest::Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

TEST_F(GameAppTest, StartFailsAndCleansUpWithoutAUsableArchive) {
  bigpack::Archive noMetadata = scenetest::GameArchive();
  noMetadata.hasMetadata = false;
  std::vector<u8> noMetadataBytes;
  std::string error;
  ASSERT_TRUE(bigpack::WriteArchive(noMetadata, &noMetadataBytes, &error)) << error;
  const struct {
    const char* what;
    bool write;
    std::string bytes;
  } cases[] = {
      {"missing", false, ""},
      {"not an archive", true, "BIG but nothing more"},
      {"without the manager's metadata", true, std::string(noMetadataBytes.begin(), noMetadataBytes.end())},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(std::filesystem::path(m_dir) / "strumvale5.big");
    if (c.write) WriteFile("strumvale5.big", c.bytes);
    auto app = std::make_unique<CGameApp>();
    EXPECT_EQ(app->Init(), 1);
    EXPECT_GE(AssertGetCount(), 1u);
    EXPECT_STREQ(AssertGetLastExpression(), "FALSE");
    AssertReset();
    // Everything made is gone again, the resource kinds included.
    EXPECT_EQ(app->m_singletonTable, nullptr);
    EXPECT_EQ(app->m_pRegistry, nullptr);
    EXPECT_EQ(app->m_pExecutor, nullptr);
    EXPECT_EQ(app->m_pResourceManager, nullptr);
    EXPECT_EQ(app->m_pRootNode, nullptr);
    EXPECT_EQ(CreateResourceObject(0x107DD145), nullptr);
    AssertReset();
    // The shell shuts down after a failed start as well.
    app->Shutdown();
  }
}

TEST_F(GameAppTest, StartMakesEveryServiceTheKeyMapGroupsAndTheRootNode) {
  StartApp(false);
  const struct {
    const char* what;
    u32 key;
  } singletons[] = {
      {"file manager", 0x70FA1BDF}, {"media player", 0xF4F71410}, {"movie player", 0xF0F714A2},
      {"random numbers", 0x64780132}, {"CRC-32", 0x02744002},    {"properties", 0x8C535A57},
      {"game flags", 0x17B126F6},   {"options", 0x2F998C85},      {"high scores", 0x5513F41D},
      {"saved game", 0x11737E62},   {"fonts", 0x70990B0E},        {"graphics", 0x0466E194},
      {"2-D renderer", 0x66E79740}, {"player statistics", 0x62601B63}, {"message pool", 0x571812B8},
      {"event pool", 0x039167EE},
  };
  for (const auto& s : singletons) EXPECT_NE(CSingleton::Find(s.key), nullptr) << s.what;
  EXPECT_EQ(CGameApp::GetInstance(), m_app.get());
  EXPECT_EQ(CApp::GetInstance(), m_app.get());
  EXPECT_EQ(CGameConfig::GetInstance(), m_app.get());

  for (u32 group : {Handle_ExecutableRegistry, Handle_MenuInput, Handle_GameInput}) {
    EXPECT_NE(Group(group), nullptr) << std::hex << group;
  }

  // The menu sounds come from the archive, each its own sound.
  const CPlayerStats* stats = CPlayerStats::GetInstance();
  ASSERT_NE(stats->GetRecords(), nullptr);
  const CMedia* sounds[] = {stats->m_sndMenuSelect, stats->m_sndMenuBack, stats->m_sndMenuMove};
  for (u32 i = 0; i < 3; ++i) {
    ASSERT_NE(sounds[i], nullptr) << i;
    ASSERT_EQ(sounds[i]->GetSize(), 8u) << i;
    EXPECT_EQ(sounds[i]->GetData()[3], 0x10 * (i + 1)) << i;
  }

  // The root node exists and waits for the start.
  ASSERT_NE(m_app->m_pRootNode, nullptr);
  EXPECT_EQ(m_app->m_pRootNode->GetStateCount(), 0);
  EXPECT_EQ(m_app->m_pRootNode->GetPendingTransition(), Transition_None);

  // The listen list: 63 distinct ids.
  u32 count = 0;
  const u32* ids = CGameApp::GetListenList(&count);
  ASSERT_EQ(count, 63u);
  EXPECT_EQ(ids[count], EventId_None);
  std::vector<u32> sorted(ids, ids + count);
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
  EXPECT_EQ(sorted.front() != 0, true);

  m_app->Shutdown();
  EXPECT_EQ(m_app->m_singletonTable, nullptr);
  EXPECT_EQ(CSingleton::Find(0x17B126F6), nullptr);
  m_app->Shutdown();  // again: nothing left to do
}

TEST_F(GameAppTest, EveryArchiveDataClassMakesItsResourceKind) {
  StartApp(false);
  std::vector<std::pair<u32, u32>> all = {
      {0x374F8659, StringToKey("CResourceBinary")},        {0xF4E02223, StringToKey("CResourceBinary")},
      {0x43735EB4, StringToKey("CResourceStrWChar")},      {0xF686AADC, StringToKey("CResourceStrWChar")},
      {0x107DD145, StringToKey("CResourceDIB")},     {0xB717945F, StringToKey("CResourceDIB")},
      {0x40546F85, StringToKey("CResourcePalette")}, {0x40547DA2, StringToKey("CResourcePalette")},
      {0xA6EFB9A2, StringToKey("CResourcePalette")}, {0xD65E722E, StringToKey("CResourceShader")},
      {0x69E5D35C, StringToKey("CResourceKeyset")},        {0x521B2402, StringToKey("CResourceAggregate")},
      {0x69E4C505, StringToKey("CResourceAggregate")},
  };
  for (u32 key : {0x59EFBC42u, 0x59F4BC42u, 0x59F4BC59u, 0x9F4BC472u, 0xE179EFBEu, 0xE179F4BEu}) {
    all.emplace_back(key, StringToKey("CResourceRenderSurface"));
  }
  for (u32 key : {0x027B32F1u, 0x2FD9AA54u, 0x2FD9B34Au, 0x32FD8642u, 0x32FD99E1u, 0x32FD9F47u, 0xFD878582u,
                  0xFD8A7754u, 0xFD94B3C1u}) {
    all.emplace_back(key, StringToKey("CResourceMedia"));
  }
  for (const auto& [key, kind] : all) {
    CResource* object = CreateResourceObject(key);
    ASSERT_NE(object, nullptr) << std::hex << key;
    EXPECT_EQ(object->GetClassId(), kind) << std::hex << key;
    delete object;
  }
  // An unknown data class makes nothing.
  EXPECT_EQ(CreateResourceObject(0x12345678), nullptr);
  EXPECT_STREQ(AssertGetLastExpression(), "FALSE");
  AssertReset();
}

TEST_F(GameAppTest, StartSequenceReadsTheFilesWithDeviceConfFirst) {
  StartApp();
  WritePrefs(7, 2, 0);
  WriteFile("device.conf",
            "NUM_KEY_CODES=1\nKEYCODE_ACTION=0x0D\nVEX_EXIT_ON_CLAMSHELL=0\nVex-Touchscreen=true\n"
            "Vex-Force-Locale=DE\n");
  WriteFile("properties.dat",
            "Vex-Touchscreen=false\nVex-Cheats-Enable=TRUE\nVex-Test-Localisation=true\nVex-Force-Locale=en\n"
            "Vex-Queue-Exit-Disable=true\n");
  WriteFile("softkey.conf", "LSK_PORTRAIT_X=7\r\nRSK_LANDSCAPE_X=9\r\n");

  Begin();

  // device.conf: key table and switches; its Vex-* lines win over properties.dat.
  ASSERT_EQ(m_app->m_numKeyCodes, 1u);
  EXPECT_EQ(m_app->m_keyTable[0]->virtualKey, 0x0D);
  EXPECT_EQ(m_app->m_keyTable[0]->keyCode, KEYCODE_ACTION);
  EXPECT_EQ(m_app->m_exitOnClamshell, 0);
  EXPECT_EQ(m_app->m_touchscreen, 1);
  // properties.dat.
  EXPECT_EQ(m_app->m_cheats[Cheat_Enabled], 1);
  EXPECT_EQ(m_app->m_queueExit, 0);
  EXPECT_TRUE(m_app->m_pResourceManager->GetPlaceholderTexts());
  // softkey.conf.
  EXPECT_EQ(m_app->m_softkeyX[SoftkeyX_LeftPortrait], 7);
  EXPECT_EQ(m_app->m_softkeyX[SoftkeyX_RightLandscape], 9);
  // prefs.dat and the forced locale.
  const COptionsMgr* options = COptionsMgr::GetInstance();
  EXPECT_EQ(options->GetVolume(), 7);
  EXPECT_EQ(options->GetLocaleIndex(), 1);
  EXPECT_EQ(m_app->m_localeForced, 1);
  EXPECT_EQ(m_core->m_orientations, std::vector<i32>{2});
  EXPECT_EQ(Player()->GetVolume(), 7);
  // The sound waits for the player's answer at the intro.
  EXPECT_FALSE(Player()->IsSoundEnabled());

  // Last the root node: it holds the flags' bank, and the start's frame
  // brought the intro in.
  EXPECT_EQ(CGameData::GetInstance()->m_pResBank, &m_root->GetResBank());
  EXPECT_EQ(m_root->CurrentName(), "intro");
  EXPECT_EQ(m_app->m_pExecutor->GetState(), ExecutorState_Running);
}

TEST_F(GameAppTest, ForcedLocaleByNameIgnoringCase) {
  const struct {
    const char* property;  // NULL: none
    i32 prefsLocale;
    i32 locale;
    u8 forced;
  } cases[] = {
      {"DE", 0, 1, 1},
      {"En", 1, 0, 1},
      {"fr", 1, 1, 0},
      {nullptr, 1, 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.property != nullptr ? c.property : "none");
    m_app.reset();
    StartApp();
    WritePrefs(3, 5, c.prefsLocale);
    WriteFile("properties.dat", c.property != nullptr ? std::string("Vex-Force-Locale=") + c.property + "\n" : "");
    Begin();
    EXPECT_EQ(COptionsMgr::GetInstance()->GetLocaleIndex(), c.locale);
    EXPECT_EQ(m_app->m_localeForced, c.forced);
    EXPECT_FALSE(m_app->m_pResourceManager->GetPlaceholderTexts());
  }
}

TEST_F(GameAppTest, VolumeKeysStepWithinTheRangeUnlessIgnored) {
  StartApp();
  Begin();
  const struct {
    u8 volume;
    u32 event;
    u32 keyCode;
    bool ignored;
    u8 expect;
  } cases[] = {
      {3, EventId_KeyPressed, KEYCODE_VOLUME_UP, false, 4},   {9, EventId_KeyPressed, KEYCODE_VOLUME_UP, false, 10},
      {10, EventId_KeyPressed, KEYCODE_VOLUME_UP, false, 10}, {3, EventId_KeyPressed, KEYCODE_VOLUME_DOWN, false, 2},
      {0, EventId_KeyPressed, KEYCODE_VOLUME_DOWN, false, 0}, {3, EventId_KeyPressed, KEYCODE_VOLUME_UP, true, 3},
      {3, EventId_KeyPressed, KEYCODE_VOLUME_DOWN, true, 3},  {3, EventId_KeyReleased, KEYCODE_VOLUME_UP, false, 3},
      {3, EventId_KeyPressed, KEYCODE_ACTION, false, 3},
  };
  COptionsMgr* options = COptionsMgr::GetInstance();
  for (const auto& c : cases) {
    options->SetVolume(c.volume);
    Player()->SetVolume(c.volume);
    CGameData::GetInstance()->SetVolumeKeysIgnored(c.ignored);
    m_log.messages.clear();
    m_app->HandleEvent(c.event, c.keyCode, 0);
    EXPECT_EQ(options->GetVolume(), c.expect) << int(c.volume) << " key " << c.keyCode;
    EXPECT_EQ(Player()->GetVolume(), c.expect) << int(c.volume) << " key " << c.keyCode;
    // The scene sees the key either way.
    EXPECT_EQ(m_log.messages, (std::vector<Message>{{c.event, c.keyCode, 0}}));
  }
}

TEST_F(GameAppTest, ExitRequestsAreQueuedUntilTheNextUpdateUnlessDisabled) {
  const struct {
    const char* what;
    const char* properties;
    const char* deviceConf;
    u32 event;     // 0: RequestExit itself
    int requests;  // how often
    int atOnce;
    int afterTwoTicks;
  } cases[] = {
      // The queue holds one request: the second changes nothing.
      {"queued", "", "", 0, 2, 0, 1},
      {"queue disable false", "Vex-Queue-Exit-Disable=false\n", "", 0, 2, 0, 1},
      {"queue disabled", "Vex-Queue-Exit-Disable=true\n", "", 0, 1, 1, 1},
      {"clamshell closed", "", "", EventId_ClamshellClose, 1, 0, 1},
      {"clamshell, no exit", "", "NUM_KEY_CODES=0\nVEX_EXIT_ON_CLAMSHELL=0\n", EventId_ClamshellClose, 1, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    m_app.reset();
    StartApp();
    WriteFile("properties.dat", c.properties);
    WriteFile("device.conf", c.deviceConf);
    Begin();
    m_core->m_exits = 0;
    for (int i = 0; i < c.requests; ++i) {
      if (c.event == 0) {
        m_app->RequestExit();
      } else {
        m_app->HandleEvent(c.event, 0, 0);
      }
    }
    EXPECT_EQ(m_core->m_exits, c.atOnce);
    m_app->Tick();
    m_app->Tick();
    EXPECT_EQ(m_core->m_exits, c.afterTwoTicks);
  }
}

TEST_F(GameAppTest, ShellEventsReachTheSceneButHostNotifyDoesNot) {
  StartApp();
  Begin();
  ASSERT_EQ(m_root->CurrentName(), "intro");
  m_log.messages.clear();
  u32 count = 0;
  const u32* ids = CGameApp::GetListenList(&count);
  // The life-cycle events are the application's own (tested on their own).
  const u32 own[] = {EventId_AppStart, EventId_AppExit, EventId_AppSuspend, EventId_AppResume, EventId_HostNotify};
  std::vector<Message> expected;
  for (u32 i = 0; i < count; ++i) {
    if (std::find(std::begin(own), std::end(own), ids[i]) != std::end(own)) continue;
    m_app->HandleEvent(ids[i], 100 + i, 200 + i);
    expected.push_back({ids[i], 100 + i, 200 + i});
  }
  EXPECT_EQ(m_log.messages, expected);

  m_log.messages.clear();
  m_app->HandleEvent(EventId_HostNotify, 1, 2);
  EXPECT_TRUE(m_log.messages.empty());
  EXPECT_FALSE(m_app->OnMessage(EventId_HostNotify, 1, 2));
  // The scene's answer is the application's.
  EXPECT_TRUE(m_app->OnMessage(EventId_InputAction, 1, 2));

  // A message posted with one argument: the second counts as 0.
  m_log.messages.clear();
  ASSERT_TRUE(CEvent::Post(new CMessage(nullptr, EventId_InputAction, 0, 1, ParamType_uint32, 0, 7u)));
  m_app->Tick();
  EXPECT_EQ(m_log.messages, (std::vector<Message>{{EventId_InputAction, 7, 0}}));
}

TEST_F(GameAppTest, ResumeMarksTheTracksPausedThenAsksForAFullRedraw) {
  CApplet_WinMobile applet(GetModuleHandleW(nullptr));
  StartApp();
  Begin();
  m_app->HandleEvent(EventId_AppSuspend, 0, 0);
  EXPECT_EQ(m_app->m_pExecutor->GetState(), ExecutorState_Suspended);
  CPlayerStats::GetInstance()->m_tracksPaused = 0;
  applet.GetEventQueue().Reset();
  m_log.messages.clear();

  m_app->HandleEvent(EventId_AppResume, 0, 0);
  EXPECT_EQ(m_log.tracksPausedAtResume, 1);
  EXPECT_EQ(m_log.messages, (std::vector<Message>{{EventId_AppResume, 0, 0}}));
  std::vector<u32> posted;
  AppEventRecord record;
  for (u32 i = 0; applet.GetEventQueue().Get(i, record); ++i) {
    posted.push_back(record.eventId);
    EXPECT_EQ(record.p1, 0u);
    EXPECT_EQ(record.p2, 0u);
  }
  EXPECT_EQ(posted, (std::vector<u32>{EventId_DisplayChanged, EventId_LayoutChanged, EventId_Repaint}));
  EXPECT_EQ(m_app->m_pExecutor->GetState(), ExecutorState_Running);
}

// Suspending silences the media player (the sound playing stops, the
// devices close); resuming opens them again, and a sound plays.
TEST_F(GameAppTest, SuspendSilencesTheMediaPlayerAndResumeWakesIt) {
  CApplet_WinMobile applet(GetModuleHandleW(nullptr));
  StartApp();
  Begin();
  auto* player = dynamic_cast<CMediaPlayer*>(Player());
  ASSERT_NE(player, nullptr);
  player->SetSoundEnabled(true);
  CMedia* sound = CPlayerStats::GetInstance()->m_sndMenuSelect;
  const u32 playing = player->PlaySound(sound, 1, 255);
  ASSERT_NE(playing, 0u);

  m_app->HandleEvent(EventId_AppSuspend, 0, 0);
  EXPECT_TRUE(player->IsSuspended());
  EXPECT_FALSE(player->IsSoundPlaying(playing));

  m_app->HandleEvent(EventId_AppResume, 0, 0);
  EXPECT_FALSE(player->IsSuspended());
  EXPECT_TRUE(player->IsSoundEnabled());
  const u32 again = player->PlaySound(sound, 1, 255);
  ASSERT_NE(again, 0u);
  EXPECT_TRUE(player->IsSoundPlaying(again));
}

TEST_F(GameAppTest, ExitLeavesTheScenesAndStopsTheSounds) {
  StartApp();
  Begin();
  Player()->SetSoundEnabled(true);
  const u32 sound = Player()->PlaySound(CPlayerStats::GetInstance()->m_sndMenuSelect, 1, 255);
  ASSERT_NE(sound, 0u);
  ASSERT_TRUE(Player()->IsSoundPlaying(sound));
  m_log.calls.clear();

  m_app->HandleEvent(EventId_AppExit, 0, 0);
  EXPECT_EQ(m_log.calls, (std::vector<std::string>{"intro.Deactivate", "intro.Exit", "intro.~"}));
  EXPECT_EQ(m_root->GetStateCount(), 0);
  EXPECT_FALSE(Player()->IsSoundPlaying(sound));
  EXPECT_EQ(m_app->m_pExecutor->GetState(), ExecutorState_Exiting);
}

TEST_F(GameAppTest, RenderingAndTheSoundRecheckFollowTheirSwitches) {
  StartApp();
  WriteFile("device.conf", "NUM_KEY_CODES=0\nVEX_TOGGLE_SOUND_ON_RESUME=1\n");
  Begin();

  EXPECT_FALSE(m_app->IsRenderSuppressed());
  CGameData::GetInstance()->SetSuppressRender(true);
  EXPECT_TRUE(m_app->IsRenderSuppressed());
  // Suppressed for a display turn: other events leave it, the layout change
  // that follows the turn ends it once the scenes have it.
  m_log.messages.clear();
  m_app->HandleEvent(EventId_DisplayChanged, 0, 0);
  EXPECT_TRUE(m_app->IsRenderSuppressed());
  m_app->HandleEvent(EventId_LayoutChanged, 0, 0);
  EXPECT_FALSE(m_app->IsRenderSuppressed());
  EXPECT_EQ(m_log.messages, (std::vector<Message>{{EventId_DisplayChanged, 0, 0}, {EventId_LayoutChanged, 0, 0}}));

  // After a power transition the sound device is closed and opened again:
  // the option and the player end as they were, and the flag is taken.
  COptionsMgr* options = COptionsMgr::GetInstance();
  for (bool soundOn : {true, false}) {
    options->SetSoundOn(soundOn);
    Player()->SetSoundEnabled(soundOn);
    m_app->m_soundRecheck = true;
    m_app->Tick();
    EXPECT_FALSE(m_app->m_soundRecheck) << soundOn;
    EXPECT_EQ(options->IsSoundOn(), soundOn);
    EXPECT_EQ(Player()->IsSoundEnabled(), soundOn);
  }
}

// The start connects the game server's client (the address properties.dat
// names, else the built-in one), loads the catalogue (songlist.dat, else
// the archive's list, and history.dat), then scores.dat, whose identity the
// leaderboard takes.
TEST_F(GameAppTest, StartConnectsTheClientAndLoadsTheSongsAndTheScores) {
  const struct {
    const char* what;
    std::string properties;
    bool songListFile;
    const char* address;
    std::vector<u32> songs;
  } cases[] = {
      {"the built-in address and song list", "", false, kDefaultServerAddress,
       {scenetest::kBuiltInSongIds[0], scenetest::kBuiltInSongIds[1]}},
      {"the server named, songlist.dat", "Vex-Server-Address=http://127.0.0.1:9/fe\n", true, "http://127.0.0.1:9/fe",
       {300}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    m_app.reset();
    StartApp();
    WriteFile("properties.dat", c.properties);
    std::filesystem::remove(std::filesystem::path(m_dir) / "songlist.dat");
    if (c.songListFile) WriteFile("songlist.dat", Text(songtest::WithCrc(songtest::SongListBytes({songtest::Song(300, "x")}, false))));
    songtest::Bytes history;
    songtest::Put32(&history, 300, false);
    history.push_back(1);
    WriteFile("history.dat", Text(songtest::WithCrc(history)));
    // scores.dat with an identity, then the identity forgotten.
    CLeaderBoard* board = CLeaderBoard::GetInstance();
    board->SetUserId(77);
    board->SetPlayerName(u"Ida");
    ASSERT_TRUE(CSongScoreMgr::GetInstance()->Save());
    board->Reset();

    Begin();
    CNetworkMgr* network = static_cast<CNetworkMgr*>(CSingleton::Find(ClassId_CNetworkMgr));
    ASSERT_NE(network, nullptr);
    EXPECT_STREQ(network->GetServerAddress(), c.address);
    EXPECT_TRUE(network->IsReady());
    const CSongListMgr* songs = CSongListMgr::GetInstance();
    std::vector<u32> ids;
    for (u16 i = 0; i < songs->GetSongCount(); ++i) ids.push_back(songs->GetSong(i)->GetId());
    EXPECT_EQ(ids, c.songs);
    ASSERT_EQ(songs->GetHistoryCount(), 1u);
    EXPECT_EQ(songs->GetHistoryEntry(0).songId, 300u);
    EXPECT_EQ(board->GetUserId(), 77u);
    EXPECT_EQ(std::u16string(board->GetPlayerName()), u"Ida");
  }
}

// Every update polls the game server's client and runs one loading step of
// the song being loaded, until its media is loaded; a failed step sets the
// song-load-failed flag.
TEST_F(GameAppTest, UpdatePollsTheClientAndStepsTheSongBeingLoaded) {
  StartApp();
  WriteFile("properties.dat", "Vex-Song-Type=0\n");
  // Song 11 ("b"): a notes package and the audio part (stored negated);
  // song 12 ("c"): a notes package that does not parse.
  const songtest::Bytes notes = songtest::NotesPackage(3, 3, {6, 1, 2, 3, 4, 5, 6, 7, 8, 9});
  WriteFile("bg.sng", Text(notes));
  WriteFile("bh.sng", Text(songtest::Negated(songtest::Pattern(300))));
  WriteFile("cg.sng", "bad");
  WriteFile("ch.sng", Text(songtest::Negated(songtest::Pattern(300))));
  Begin();

  CNetworkMgr* network = CNetworkMgr::GetInstance();
  network->SetCancel(true);
  m_app->Update();
  EXPECT_FALSE(network->IsCancelSet());
  EXPECT_EQ(network->GetStatus(), NetStatus_Idle);

  CSongListMgr* songs = CSongListMgr::GetInstance();
  CSong* song = songs->FindSong(scenetest::kBuiltInSongIds[0]);
  ASSERT_NE(song, nullptr);
  ASSERT_TRUE(song->RequestMedia(0, 1));
  ASSERT_EQ(songs->GetLoadPhase(), u32{SongLoad_FileSteps});
  // One part per update: the notes, then the audio.
  m_app->Update();
  ASSERT_NE(song->GetMedia(), nullptr);
  EXPECT_EQ(song->GetMedia()->trackSizes[0], notes.size());
  EXPECT_NE(song->GetMedia()->state, u32{SONGMEDIA_STATE_LOADED});
  m_app->Update();
  EXPECT_EQ(song->GetMedia()->state, u32{SONGMEDIA_STATE_LOADED});
  // Loaded media gets no more steps.
  m_app->Update();
  m_app->Update();
  EXPECT_FALSE(m_app->IsSongLoadFailed());
  EXPECT_EQ(AssertGetCount(), 0u) << AssertGetLastExpression();

  songs->CancelSongLoading();
  CSong* bad = songs->FindSong(scenetest::kBuiltInSongIds[1]);
  ASSERT_TRUE(bad->RequestMedia(0, 1));
  m_app->Update();
  EXPECT_TRUE(m_app->IsSongLoadFailed());
}

// A failed loading step ends the loading: the song's media goes and no
// later update steps it again, so the failure is reported once. Asking for
// another song's media clears the report, and that song loads.
TEST_F(GameAppTest, AFailedLoadingStepEndsTheLoadingAndTheNextSongLoads) {
  StartApp();
  WriteFile("properties.dat", "Vex-Song-Type=0\n");
  const songtest::Bytes notes = songtest::NotesPackage(3, 3, {6, 1, 2, 3, 4, 5, 6, 7, 8, 9});
  const std::string audio = Text(songtest::Negated(songtest::Pattern(300)));
  // Song 11 ("b") is sound; song 12 ("c") is broken as each case says.
  WriteFile("bg.sng", Text(notes));
  WriteFile("bh.sng", audio);
  Begin();
  CSongListMgr* songs = CSongListMgr::GetInstance();
  CSong* good = songs->FindSong(scenetest::kBuiltInSongIds[0]);
  CSong* bad = songs->FindSong(scenetest::kBuiltInSongIds[1]);
  ASSERT_NE(good, nullptr);
  ASSERT_NE(bad, nullptr);
  const struct {
    const char* what;
    std::string notes;
    std::string audio;
    int failingUpdate;
  } cases[] = {
      {"notes that do not parse", "bad", audio, 1},
      {"an empty audio part", Text(notes), "", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile("cg.sng", c.notes);
    WriteFile("ch.sng", c.audio);
    bad->RefreshPresentParts();
    ASSERT_TRUE(bad->RequestMedia(0, 1));
    ASSERT_EQ(songs->GetLoadPhase(), u32{SongLoad_FileSteps});
    for (int i = 1; i < c.failingUpdate; ++i) m_app->Update();
    EXPECT_FALSE(m_app->IsSongLoadFailed());
    m_app->Update();
    EXPECT_TRUE(m_app->IsSongLoadFailed());
    EXPECT_EQ(songs->GetLoadPhase(), u32{SongLoad_None});
    EXPECT_EQ(songs->GetCurSongLoading(), nullptr);
    EXPECT_EQ(bad->GetMedia(), nullptr);
    // The game scene takes the report; nothing raises it again.
    m_app->SetSongLoadFailed(false);
    for (int i = 0; i < 3; ++i) m_app->Update();
    EXPECT_FALSE(m_app->IsSongLoadFailed());
    EXPECT_EQ(songs->GetLoadedHistorySong(), nullptr);

    // A report left standing is cleared by the next song's request.
    m_app->SetSongLoadFailed(true);
    ASSERT_TRUE(good->RequestMedia(0, 1));
    EXPECT_FALSE(m_app->IsSongLoadFailed());
    m_app->Update();
    m_app->Update();
    ASSERT_NE(good->GetMedia(), nullptr);
    EXPECT_EQ(good->GetMedia()->state, u32{SONGMEDIA_STATE_LOADED});
    EXPECT_EQ(songs->GetLoadedHistorySong(), good);
    EXPECT_FALSE(m_app->IsSongLoadFailed());
    good->ReleaseMedia();
  }
  EXPECT_EQ(AssertGetCount(), 0u) << AssertGetLastExpression();
}

// A key-map group or executable registry that notes its handle when it is
// deleted, and a posted event that notes 0.
class CNotingGroup : public CExecutableSubRegistry {
 public:
  CNotingGroup(std::vector<u32>* gone, u32 handle) : m_gone(gone), m_handle(handle) {}
  ~CNotingGroup() override { m_gone->push_back(m_handle); }

 private:
  std::vector<u32>* m_gone;
  u32 m_handle;
};

// (Events live in the event pool's blocks: the event adds no member and
// notes through a list of the test.)
std::vector<u32>* s_gone = nullptr;
class CNotingEvent : public CEvent {
 public:
  CNotingEvent() : CEvent(nullptr, 0x1234) {}
  ~CNotingEvent() override { s_gone->push_back(0); }
};

// The executor's stop takes its registry down: pending events first, then
// the game's key-map group, the menu's, and last the executable registry.
TEST_F(GameAppTest, StoppingTheExecutorRemovesTheEventsThenGameMenuAndExecutableRegistries) {
  StartApp(false);
  CExecutableRegistry registry;
  std::vector<u32> gone;
  for (u32 handle : {Handle_ExecutableRegistry, Handle_MenuInput, Handle_GameInput}) {
    registry.Register(
        registry.CreateElement(handle, new CNotingGroup(&gone, handle), ClassId_CExecutableSubRegistry, kPriorityDefault));
  }
  s_gone = &gone;
  CEvent* event = new CNotingEvent();
  ASSERT_NE(event, nullptr);
  registry.Register(registry.CreateElement(0x77, event, ClassId_CEvent, kPriorityPostedEvent));
  m_app->UnregisterAppRegistries(registry);
  s_gone = nullptr;
  EXPECT_EQ(gone, (std::vector<u32>{0, Handle_GameInput, Handle_MenuInput, Handle_ExecutableRegistry}));
  EXPECT_EQ(registry.GetCount(), 0u);
}

// A resource of another kind under a menu sound's id is given back at once
// and leaves its slot empty, so nothing plays it as a sound; the others are
// held as usual.
TEST_F(GameAppTest, AMenuSoundIdHoldingAnotherKindIsGivenBackAndNeverPlayed) {
  const struct {
    const char* what;
    u32 attribute;
  } kinds[] = {{"binary", 0x374F8659}, {"text", 0xF686AADC}, {"image", 0xB717945F}};
  for (const auto& k : kinds) {
    SCOPED_TRACE(k.what);
    m_app.reset();
    bigpack::Archive archive = scenetest::GameArchive();
    for (bigpack::Resource& r : archive.resources) {
      if (r.id == scenetest::kMenuSoundIds[1]) r.attribute = k.attribute;
    }
    WriteArchive(archive);
    m_app = std::make_unique<CGameApp>();
    ASSERT_EQ(m_app->Init(), 0);
    const CPlayerStats* stats = CPlayerStats::GetInstance();
    EXPECT_NE(stats->m_sndMenuSelect, nullptr);
    EXPECT_EQ(stats->m_sndMenuBack, nullptr);
    EXPECT_NE(stats->m_sndMenuMove, nullptr);
    CResourceManager* manager = m_app->m_pResourceManager;
    CResource* held = nullptr;
    EXPECT_TRUE(manager->FindResource(scenetest::kMenuSoundIds[0], &held));
    EXPECT_FALSE(manager->FindResource(scenetest::kMenuSoundIds[1], &held));
    EXPECT_EQ(manager->GetUnregisteredCount(), 0u);
    EXPECT_TRUE(manager->FindResource(scenetest::kMenuSoundIds[2], &held));
    Player()->SetSoundEnabled(true);
    EXPECT_EQ(Player()->PlaySound(stats->m_sndMenuBack, 0, 255), 0u);
    // The shutdown gives the held sounds back without complaint.
    m_app->Shutdown();
    EXPECT_EQ(AssertGetCount(), 0u) << AssertGetLastExpression();
  }
}

// prefs.dat whose checksum matches but whose volume or orientation lies
// outside its range: both are brought in before the media player and the
// device services see them, and what is saved later is the repaired value.
TEST_F(GameAppTest, PrefsValuesOutsideTheirRangesAreBroughtInBeforeUse) {
  const struct {
    u8 volume;
    u8 orientation;
    u8 expectVolume;
    u8 expectOrientation;
  } cases[] = {
      {200, 9, 10, 5}, {11, 6, 10, 5}, {255, 255, 10, 5}, {10, 0, 10, 0}, {0, 4, 0, 4}, {3, 5, 3, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "volume " << int(c.volume) << " orientation " << int(c.orientation));
    m_app.reset();
    ClearDataFolder();
    StartApp();
    WritePrefs(c.volume, c.orientation, 0);
    m_core->m_orientations.clear();
    Begin();
    COptionsMgr* options = COptionsMgr::GetInstance();
    EXPECT_FALSE(options->HasLoadFailed());  // the checksum matched
    EXPECT_EQ(options->GetVolume(), c.expectVolume);
    EXPECT_EQ(options->GetOrientation(), c.expectOrientation);
    EXPECT_EQ(Player()->GetVolume(), c.expectVolume);
    EXPECT_EQ(m_core->m_orientations, std::vector<i32>{c.expectOrientation});
    ASSERT_TRUE(options->Save());
    const std::vector<u8> prefs = ReadFile("prefs.dat");
    ASSERT_EQ(prefs.size(), 20u);
    EXPECT_EQ(prefs[10], c.expectVolume);
    EXPECT_EQ(prefs[11], c.expectOrientation);
  }
}

// Render draws the scenes and presents the frame only while the program is
// in the foreground; when the target's presents swap its buffers (status 3
// or 4) the frame left behind is an older one, so the scenes are asked to
// repaint everything.
class CForegroundApplet : public CApplet_WinMobile {
 public:
  using CApplet_WinMobile::CApplet_WinMobile;
  void SetForeground(bool on) { m_foreground = on; }
};

class CPaintCountingRoot : public scenetest::CTestRootNode {
 public:
  using CTestRootNode::CTestRootNode;
  bool Paint() override {
    ++m_paints;
    return CTestRootNode::Paint();
  }
  int m_paints = 0;
};

TEST_F(GameAppTest, RenderDrawsAndPresentsInTheForegroundAndAsksForARepaintAfterASwap) {
  CForegroundApplet applet(GetModuleHandleW(nullptr));
  StartApp(false);
  auto* root = new CPaintCountingRoot(&m_log);
  delete m_app->m_pRootNode;
  m_app->m_pRootNode = root;
  m_root = root;
  Begin();
  ASSERT_EQ(m_root->CurrentName(), "intro");
  auto* graphics = dynamic_cast<CGraphics_Memory*>(ICGraphics::GetInstance());
  ASSERT_NE(graphics, nullptr);
  auto* target = dynamic_cast<CRenderSurface*>(graphics->GetTargetSurface());
  ASSERT_NE(target, nullptr);
  constexpr u32 kSwapFlags = ICRS_Flag_SwapCopy | ICRS_Flag_SwapTrue | ICRS_Flag_SwapDiscard | ICRS_Flag_SwapRetain;
  const u32 kept = target->m_flags;
  const struct {
    const char* what;
    bool foreground;
    u32 swap;
    bool repaint;
  } cases[] = {
      {"in the background", false, ICRS_Flag_SwapTrue | ICRS_Flag_SwapDiscard, false},
      {"no swap effect", true, 0, false},
      {"copy and discard (1)", true, ICRS_Flag_SwapCopy | ICRS_Flag_SwapDiscard, false},
      {"copy and retain (2)", true, ICRS_Flag_SwapCopy | ICRS_Flag_SwapRetain, false},
      {"swap and discard (3)", true, ICRS_Flag_SwapTrue | ICRS_Flag_SwapDiscard, true},
      {"swap and retain (4)", true, ICRS_Flag_SwapTrue | ICRS_Flag_SwapRetain, true},
      {"swap, in the background", false, ICRS_Flag_SwapTrue | ICRS_Flag_SwapRetain, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    applet.SetForeground(c.foreground);
    target->m_flags = (kept & ~kSwapFlags) | c.swap;
    const int paints = root->m_paints;
    const u32 presents = graphics->GetPresentCount();
    m_log.messages.clear();
    m_app->Render();
    EXPECT_EQ(root->m_paints - paints, c.foreground ? 1 : 0);
    EXPECT_EQ(graphics->GetPresentCount() - presents, c.foreground ? 1u : 0u);
    const std::vector<Message> repaint = {{EventId_Repaint, 0, 0}};
    EXPECT_EQ(m_log.messages, c.repaint ? repaint : std::vector<Message>{});
  }
  target->m_flags = kept;
}

}  // namespace
