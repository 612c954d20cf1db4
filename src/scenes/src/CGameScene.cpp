/*
 * Runs the in-game part of the application as a state machine: Enter picks the download or loading
 * state, CreateStateNode builds the screen for each state, and OnStateDone reads that screen's
 * result to choose the next transition or end the scene. The scene creates the song's game node
 * and owns it until the play screen takes it over; m_ownsGame records whether the scene still owns
 * it, and the scene deletes the node only while that flag is set. While the loading state is
 * current, Update drives media loading through m_mediaStep and grows the progress bar. When a song
 * finishes, RecordScore writes scores and unlocks, which the results, unlock and achievement
 * screens read back. The player statistics and game configuration singletons are the shared state
 * behind most decisions.
 */
#include "CGameScene.h"

#include <algorithm>
#include <new>

#include "CAchievementsScene.h"
#include "CAppProperties.h"
#include "CCore.h"
#include "CGameConfig.h"
#include "CGameScreen.h"
#include "CImageMenuScreen.h"
#include "CMedia.h"
#include "CMenuScreen.h"
#include "CMessageScreen.h"
#include "CNetProgressScene.h"
#include "CPlayerStats.h"
#include "CProgressScreen.h"
#include "CResourceMedia.h"
#include "CResultsScreen.h"
#include "CSettingsScenes.h"
#include "CSong.h"
#include "CSongListMgr.h"
#include "CSongScoreMgr.h"
#include "CStrumvaleGame.h"
#include "Debug.h"
#include "EventIds.h"
#include "GameText.h"
#include "ICMediaPlayer.h"
#include "KeyCodes.h"
#include "ScreenResources.h"
#include "SceneSupport.h"
#include "ScreenSupport.h"

namespace {

// Texts of the scene's screens.
constexpr u32 kLoadingTitle = 0x21FF015B;
// Replaces the loading title once the song leaves its loading phase; the text comes through the
// configuration's instruction text.
constexpr u32 kPressToStart = 0x21FF015C;
constexpr u32 kMenuTitle = 0x21FF015E;
constexpr u32 kQuitTitle = 0x21FF0164;
constexpr u32 kRestartTitle = 0x21FF0166;
constexpr u32 kFailedTitle = 0x21FF0173;
constexpr u32 kFinishedTitle = 0x21FF0174;
// Message of the network progress scene shown while the song downloads.
constexpr u32 kDownloadText = 0x21FF0196;
// Title and body of the message screen shown after a failed load.
constexpr u32 kLoadFailedTitle = 0x21FF019C;
constexpr u32 kLoadFailedText = 0x21FF019D;
// Title of the yes/no question offering the newly unlocked song.
constexpr u32 kSongUnlockedTitle = 0x21FF01E9;
// Titles of the second and first appearance-item announcements, matched to kSecondUnlock and
// kFirstUnlock.
constexpr u32 kSecondUnlockTitle = 0x21FF01EA;
constexpr u32 kFirstUnlockTitle = 0x21FF01EB;
// Appended after the song's title and artist in the unlocked-song header.
constexpr u32 kPlayItNow = 0x21FF01EE;

// Background resource handed to the loading progress screen.
constexpr u32 kLoadingBackground = 0xFF000000;
// Style of the settings, help, confirmation and unlocked-song menus; the game menu passes 0 to
// MakeMenu and keeps its default style.
constexpr u32 kStyleMenu = 5;
// Style of the single-picture unlock announcements.
constexpr u32 kStylePictures = 1;
// The cheats' recorded score.
constexpr i32 kCheatScore = 200;
// While the song loads the bar grows by a step each update up to the last
// step short of full; it is full once the song has loaded. It never goes
// back.
constexpr i32 kLoadingStep = 5;
// Growth starts only once media has been requested (m_mediaStep >= 0). From 0 the bar reads 5, 10,
// … and reaches 95 after 19 updates, then stays there until the loaded branch sets 100.
constexpr i32 kLoadingMost = 95;

// {image key, text id} of the appearance items, first and second
// announcement.
struct UnlockEntry {
  u32 image;
  u32 text;
};
// Both tables are indexed by m_unlockedItem: the first feeds the UnlockFirst screen and the second
// the UnlockSecond screen.
constexpr UnlockEntry kFirstUnlock[CGameScene::kUnlockItems] = {
    {0x2BA, 0x21FF01EF}, {0x2CC, 0x21FF01F0}, {0x28D, 0x21FF01F1}, {0x2A5, 0x21FF01F2}};
constexpr UnlockEntry kSecondUnlock[CGameScene::kUnlockItems] = {
    {0x2AA, 0x21FF01F4}, {0x26F, 0x21FF01F5}, {0x27F, 0x21FF01F6}, {0x26D, 0x21FF01F7}};

// Items of every yes/no question; the first row is No, so SelectedItem maps row 0 to kNo and row 1
// to kYes.
constexpr u32 kYesNo[2] = {CGameScene::kNo, CGameScene::kYes};

CGameConfig* Config() { return CGameConfig::GetInstance(); }

CPlayerStats* Stats() { return CPlayerStats::GetInstance(); }

// Without player statistics the song counts as still loading. DriveLoading then keeps growing the
// bar, and layout changes are not forwarded to the game.
u32 Phase() {
  const CPlayerStats* stats = Stats();
  return stats != nullptr ? stats->m_phase : SongPhase_Loading;
}

bool CheatsEnabled() {
  const CGameConfig* config = Config();
  return config != nullptr && config->m_cheats[Cheat_Enabled] != 0;
}

// The default is the opposite of CheatsEnabled: without a configuration, resuming is allowed.
bool ResumeAllowed() {
  const CGameConfig* config = Config();
  return config == nullptr || config->m_resumeSong != 0;
}

CSong* CurrentSong() {
  const CSongListMgr* catalogue = CSongListMgr::GetInstance();
  return catalogue != nullptr ? catalogue->GetCurrentSong() : nullptr;
}

// Returns the player's handle for the sound, or 0 when there is no player or no media. Callers
// store the handle in m_soundHandle, where 0 means there is nothing to stop.
u32 PlaySoundOnce(CMedia* media) {
  ICMediaPlayer* player = ICMediaPlayer::Find();
  return player != nullptr && media != nullptr ? player->PlaySound(media, 0, 255) : 0;
}

// The common set-up of the scene's menus, in the order screens take it.
CMenuScreen* MakeMenu(u32 title, bool margins, const u32* items, i32 count, u32 style) {
  CMenuScreen* menu = new (std::nothrow) CMenuScreen();
  if (menu == nullptr) return nullptr;
  menu->SetTitle(title);
  // Only the settings and quit menus ask for margins.
  if (margins) menu->SetMargins(6, 8);
  menu->SetSoftkeys(RES_SOFTKEY_ACCEPT, RES_SOFTKEY_BACK, true, true);
  menu->SetItems(items, count);
  // A style of 0 leaves the menu's default style.
  if (style != 0) menu->SetStyle(style);
  menu->SetMovie(RES_LAYOUT_MOVIE_MESSAGE);
  return menu;
}

CResultsScreen* MakeResults(u32 title, bool failed) {
  CResultsScreen* screen = new (std::nothrow) CResultsScreen();
  if (screen == nullptr) return nullptr;
  screen->SetTitle(title);
  screen->SetSoftkeys(RES_SOFTKEY_ACCEPT, RES_SOFTKEY_BACK, true, true);
  screen->SetMovie(RES_LAYOUT_MOVIE_GAME);
  if (failed) screen->SetFailed();
  return screen;
}

CImageMenuScreen* MakeUnlockAnnouncement(u32 title, const UnlockEntry& entry) {
  CImageMenuScreen* screen = new (std::nothrow) CImageMenuScreen();
  if (screen == nullptr) return nullptr;
  // The image and text pointers point into the namespace-scope tables, so they remain valid for
  // the screen's whole life.
  screen->SetItems(&entry.image, &entry.text, 1);
  screen->SetTitle(title);
  screen->SetSoftkeys(RES_SOFTKEY_ACCEPT, RES_SOFTKEY_BACK, true, true);
  screen->SetStyle(kStylePictures);
  screen->SetMovie(RES_LAYOUT_MOVIE_PICTURES);
  return screen;
}

// The surface every screen of the scene asks for.
void CreateScreenSurface(CNode* node) {
  // Ignores null so that CreateStateNode can pass a failed allocation straight through.
  if (node != nullptr) node->CreateSurface(3, 256, 102400, 0, 0, 0);
}

}  // namespace

// m_mediaStep starts at -1, the step that waits for the loading screen's transition before
// requesting media.
CGameScene::CGameScene()
    : CStateMachineNode(ClassId_CGameScene),
      m_pGame(nullptr),
      m_ownsGame(0),
      m_playedSongId(0),
      m_mediaStep(-1),
      m_loadedShown(0),
      m_unlockedItem(0),
      m_unlockedSongId(0),
      m_pTestSound(nullptr),
      m_soundHandle(0),
      m_testSoundHeld(0),
      m_gameMenu{},
      m_gameMenuCount(0),
      m_settingsMenu{},
      m_settingsCount(0) {}

CGameScene::~CGameScene() {
  // Once the play screen has taken the node, m_ownsGame is 0 and the scene leaves it alone.
  if (m_ownsGame != 0) delete m_pGame;
  m_pGame = nullptr;
  ReleaseTestSound();
}

i32 CGameScene::Enter() {
  // The played song's id is kept because the unlocked-song question later changes the current
  // song, while RecordScore and restarts need the one played.
  const i32 result = CStateMachineNode::Enter();
  const CSongListMgr* catalogue = CSongListMgr::GetInstance();
  m_playedSongId = catalogue != nullptr ? catalogue->GetCurrentSongId() : 0;
  // The application raises the flag at every failed loading step, also
  // while the game menu hides the loading screen; a player who quit from
  // there left it raised for this song.
  if (CGameConfig* config = Config()) config->SetSongLoadFailed(false);
  // m_pGame is normally null here because Exit clears it; only a node created here is marked as
  // owned.
  if (m_pGame == nullptr) {
    m_pGame = new (std::nothrow) CStrumvaleGame();
    m_ownsGame = m_pGame != nullptr ? 1 : 0;
  }
  // Without a game node, Enter returns 1 instead of the base result and pushes no state.
  if (m_pGame == nullptr) return 1;
  const CPlayerStats* stats = Stats();
  // When the song's media is already marked ready, the download state is skipped and loading
  // starts directly.
  RequestTransition(stats != nullptr && stats->m_songReady != 0 ? GameState_Loading : GameState_Download,
                    Transition_Push);
  return result;
}

void CGameScene::Exit() {
  // Resets ownership as well as deleting, so the next Enter starts with a fresh node.
  CStateMachineNode::Exit();
  if (m_ownsGame != 0) delete m_pGame;
  m_pGame = nullptr;
  m_ownsGame = 0;
  ReleaseTestSound();
}

bool CGameScene::HandleMessage(u32 id, uptr p1, uptr p2) {
  // The base machine handles every message first; its answer is returned except when Back or an
  // interruption arrives during loading.
  const bool handled = CStateMachineNode::HandleMessage(id, p1, p2);
  switch (id) {
    case EventId_LayoutChanged:
      // Once the game screen holds the node, it passes the change on itself.
      if (m_ownsGame != 0 && m_pGame != nullptr && Phase() != SongPhase_Loading) {
        m_pGame->HandleMessage(id, p1, p2);
      }
      return handled;
    case EventId_KeyPressed:
      // Other keys keep the base answer.
      if (p1 != KEYCODE_BACK) return handled;
      [[fallthrough]];
    case EventId_AppInterrupt:
    case EventId_AppSuspend:
    case EventId_ClamshellClose:
      // Back, interruptions, suspend and clamshell close all push the game menu over the loading
      // screen and report the message handled; in other states only the base handling applies.
      if (GetCurrentState() != GameState_Loading) return handled;
      RequestTransition(GameState_Menu, Transition_Push);
      return true;
    default:
      return handled;
  }
}

bool CGameScene::Update(u32 elapsedMs) {
  const bool result = CStateMachineNode::Update(elapsedMs);
  // Loading work runs after the base update and only while the loading state is the current one.
  if (GetCurrentState() == GameState_Loading) DriveLoading(elapsedMs);
  return result;
}

bool CGameScene::RequestSongMedia() {
  // Returns false when there is no song or statistics; callers ignore the result.
  CSong* song = CurrentSong();
  const CPlayerStats* stats = Stats();
  if (song == nullptr || stats == nullptr) return false;
  // The part the player chose. The hard choice (2) plays the song's chart 1;
  // the score is still kept under the difficulty chosen.
  const i32 chart = stats->m_difficulty == 2 ? 1 : static_cast<i32>(stats->m_difficulty);
  song->RequestMedia(static_cast<i32>(stats->m_instrument), chart);
  return true;
}

// The progress bar is handled first, then the media steps, then the load-failure check.
// m_mediaStep moves -1 → 0 → 1 → 2 and never back within the scene; step 2 does nothing more.
void CGameScene::DriveLoading(u32 elapsedMs) {
  CProgressScreen* screen = dynamic_cast<CProgressScreen*>(GetCurrentNode());
  ASSERT_TEXT(screen != nullptr, "pScreen");
  // In builds where the assert is inactive, a current node that is not a progress screen simply
  // stops the work.
  if (screen == nullptr || m_pGame == nullptr) return;

  if (Phase() == SongPhase_Loading) {
    const i32 progress = screen->GetProgress();
    if (m_mediaStep >= 0 && progress < kLoadingMost) {
      screen->SetProgress(std::min(progress + kLoadingStep, kLoadingMost));
    }
  } else if (m_loadedShown == 0) {
    m_loadedShown = 1;
    CStrWChar text;
    if (const CGameConfig* config = Config()) config->GetInstructionText(text, kPressToStart);
    screen->SetTitleText(static_cast<CStrWChar&&>(text));
    screen->SetProgress(100);
    screen->ChangeSoftkeys(RES_SOFTKEY_ACCEPT, RES_SOFTKEY_BACK, true, true);
  }

  switch (m_mediaStep) {
    case -1:
      // Media is requested only after the loading screen's transition has settled.
      if (screen->GetTransitionState() == Transition_Idle) {
        m_mediaStep = 0;
        RequestSongMedia();
      }
      break;
    case 0: {
      const CSong* song = CurrentSong();
      const CSongMedia* media = song != nullptr ? song->GetMedia() : nullptr;
      // Waits here on each update until the song reports its media as loaded.
      if (media != nullptr && media->state == SONGMEDIA_STATE_LOADED) {
        if (CSongListMgr* catalogue = CSongListMgr::GetInstance()) catalogue->SetCurSongLoading(nullptr, 0);
        m_mediaStep = 1;
      }
      break;
    }
    case 1:
      // Only a game node still owned by the scene is updated here.
      if (m_ownsGame != 0) m_pGame->Update(elapsedMs);
      // Once the phase is neither Loading nor Ready, the screen is finished, and its accept then
      // moves to play.
      if (Phase() != SongPhase_Loading && Phase() != SongPhase_Ready) {
        screen->Finish();
        m_mediaStep = 2;
      }
      break;
    default:
      break;
  }

  // The flag is cleared as soon as it is seen, so it is acted on once; Replace swaps the loading
  // screen for the failure message.
  if (CGameConfig* config = Config(); config != nullptr && config->IsSongLoadFailed()) {
    config->SetSongLoadFailed(false);
    RequestTransition(GameState_LoadFailed, Transition_Replace);
  }
}

bool CGameScene::IsSongRunning() const {
  const u32 phase = Phase();
  // Relies on the phases from CountIn to Resuming being consecutive values.
  return phase >= SongPhase_CountIn && phase <= SongPhase_Resuming;
}

i32 CGameScene::BuildGameMenu(u32* items) const {
  const u32 phase = Phase();
  // The song counts as started once the phase is past Loading and Ready and a play-state node
  // exists.
  const bool started = phase != SongPhase_Loading && phase != SongPhase_Ready && GetStateNode(GameState_Play) != nullptr;
  i32 n = 0;
  // Continue is left out only when the song has started, is running and cannot resume; before play
  // starts it is offered even if resume is disallowed. At most seven items are written, so items
  // must hold seven.
  if (!started || !IsSongRunning() || ResumeAllowed()) items[n++] = kContinue;
  if (started) items[n++] = kRestart;
  if (CheatsEnabled()) items[n++] = kCheats;
  items[n++] = kQuitToSetList;
  items[n++] = kSettings;
  items[n++] = kHelp;
  items[n++] = kQuitToMenu;
  return n;
}

i32 CGameScene::BuildSettingsMenu(u32* items) {
  const CGameConfig* config = Config();
  const CCore* core = CCore::GetInstance();
  i32 n = 0;
  // When volume control is disabled, the sound item replaces the volume item; both lead to the
  // Volume state.
  items[n++] = config != nullptr && config->m_disableVolumeControl != 0 ? kSoundItem : kVolumeItem;
  // Vibration is offered only on smartphones and only when not disabled; a missing configuration
  // does not hide it.
  if (core != nullptr && core->IsSmartphone() && (config == nullptr || config->m_disableVibration == 0)) {
    items[n++] = kVibrationItem;
  }
  return n;
}

void CGameScene::ReleaseTestSound() {
  // The resource is given back only if the acquire succeeded. Clearing the flag makes a second
  // call do nothing more.
  if (m_testSoundHeld != 0) ReleaseScreenResource(RES_MENU_DATA);
  m_testSoundHeld = 0;
  m_pTestSound = nullptr;
}

i32 CGameScene::CreateStateNode(CNode** outNode, u32 stateId) {
  *outNode = nullptr;
  CPlayerStats* stats = Stats();
  CNode* node = nullptr;
  switch (stateId) {
    case GameState_None:
      return 0;
    case GameState_Download: {
      ASSERT_TEXT(CurrentSong() != nullptr, "pSong");
      // Media is requested before the progress scene exists, so the scene can show the download's
      // percentage.
      RequestSongMedia();
      CNetProgressScene* scene = new (std::nothrow) CNetProgressScene();
      if (scene != nullptr) {
        scene->SetMessageTextId(kDownloadText);
        scene->ShowPercentage();
        scene->SetCompact(false);
      }
      *outNode = scene;
      return 0;
    }
    case GameState_Loading: {
      CProgressScreen* screen = new (std::nothrow) CProgressScreen();
      if (screen != nullptr) {
        screen->SetResources(kLoadingBackground, 0, kLoadingTitle);
        screen->SetHintTextId(stats != nullptr ? stats->m_hintTextId : 0);
        // There is no accept softkey yet; DriveLoading adds it once the song has loaded.
        screen->SetSoftkeys(0, RES_SOFTKEY_BACK, true, true);
        screen->SetProgress(0);
        screen->SetMovie(RES_LAYOUT_MOVIE_PROGRESS);
      }
      node = screen;
      break;
    }
    case GameState_Play: {
      CGameScreen* screen = new (std::nothrow) CGameScreen();
      if (screen != nullptr) {
        const CAppProperties* properties = CAppProperties::GetInstance();
        // Without application properties, the in-game back softkey is shown.
        if (properties == nullptr || !properties->GetBool("Vex-Softkey-InGame-Disable")) {
          screen->SetSoftkeys(0, RES_SOFTKEY_BACK, true, true);
        }
        // The screen owns the node from now on.
        screen->SetGame(m_pGame);
        // Ownership passes only when the screen was allocated; otherwise the scene keeps the node
        // and deletes it on Exit.
        m_ownsGame = 0;
      }
      *outNode = screen;
      return 0;
    }
    case GameState_Menu: {
      if (ICMediaPlayer* player = ICMediaPlayer::Find()) {
        // Pausing lets Continue resume the song; when resuming is disallowed, sound and vibration
        // are stopped instead.
        if (ResumeAllowed()) {
          player->PauseSound(0);
          player->PauseVibration(0);
        } else {
          player->StopSound(0);
          player->StopVibration(0);
        }
      }
      PlayMenuSound(MenuSound_Back);
      // The item list is rebuilt on each creation, so it reflects the current phase and cheat
      // setting.
      m_gameMenuCount = BuildGameMenu(m_gameMenu);
      node = MakeMenu(kMenuTitle, false, m_gameMenu, m_gameMenuCount, 0);
      break;
    }
    case GameState_Settings:
      m_settingsCount = BuildSettingsMenu(m_settingsMenu);
      // kSettings serves both as the game-menu item and as this menu's title.
      node = MakeMenu(kSettings, true, m_settingsMenu, m_settingsCount, kStyleMenu);
      CreateScreenSurface(node);
      m_soundHandle = 0;
      // Any earlier hold is released before acquiring again, so the resource is not held twice.
      ReleaseTestSound();
      {
        void* sound = nullptr;
        // The flag is set only on a successful acquire, while the pointer is stored either way.
        if (AcquireScreenObject(RES_MENU_DATA, ClassId_CResourceMedia, &sound)) m_testSoundHeld = 1;
        m_pTestSound = static_cast<CMedia*>(sound);
      }
      *outNode = node;
      return 0;
    case GameState_HelpTopics: {
      CHelpMenuScreen* screen = new (std::nothrow) CHelpMenuScreen();
      if (screen != nullptr) {
        screen->SetTitle(kHelp);
        screen->SetSoftkeys(RES_SOFTKEY_ACCEPT, RES_SOFTKEY_BACK, true, true);
        screen->SetStyle(kStyleMenu);
        screen->SetMovie(RES_LAYOUT_MOVIE_MESSAGE);
      }
      node = screen;
      break;
    }
    case GameState_HelpPage: {
      CHelpScreen* screen = new (std::nothrow) CHelpScreen();
      if (screen != nullptr) {
        screen->SetSoftkeys(0, RES_SOFTKEY_BACK, true, true);
        screen->SetMovie(RES_LAYOUT_MOVIE_MESSAGE);
        screen->EnableSlider();
      }
      node = screen;
      break;
    }
    case GameState_Cheats:
      *outNode = new (std::nothrow) CCheatsScene();
      return 0;
    case GameState_Volume: {
      CVolumeScene* scene = new (std::nothrow) CVolumeScene();
      if (scene != nullptr) scene->SetInGame(true);
      node = scene;
      break;
    }
    case GameState_Vibration: {
      CVibrationScene* scene = new (std::nothrow) CVibrationScene();
      if (scene != nullptr) scene->SetInGame(true);
      node = scene;
      break;
    }
    case GameState_QuitConfirm:
      node = MakeMenu(kQuitTitle, true, kYesNo, 2, kStyleMenu);
      break;
    case GameState_LoadFailed: {
      CMessageScreen* screen = new (std::nothrow) CMessageScreen();
      if (screen != nullptr) {
        screen->SetTitle(kLoadFailedTitle);
        screen->SetSoftkeys(0, RES_SOFTKEY_BACK, true, true);
        screen->SetMargins(6, 0);
        screen->SetMovie(RES_LAYOUT_MOVIE_MESSAGE);
        screen->SetText(kLoadFailedText);
      }
      node = screen;
      break;
    }
    case GameState_Results:
      // The success sound and the unlock-all cheat apply only to songs not played in no-fail mode;
      // the cheat sets every appearance bit.
      if (stats != nullptr && stats->m_noFail == 0) {
        m_soundHandle = PlaySoundOnce(stats->m_sndMeterUp66);
        if (IsUnlockAllCheatOn()) stats->m_unlockedAppearance = 0xFFFFFFFF;
      }
      node = MakeResults(kFinishedTitle, false);
      break;
    case GameState_FailedResults:
      node = MakeResults(kFailedTitle, true);
      CreateScreenSurface(node);
      m_soundHandle = PlaySoundOnce(stats != nullptr ? stats->m_sndMeterDown33 : nullptr);
      *outNode = node;
      return 0;
    case GameState_RestartConfirm:
      node = MakeMenu(kRestartTitle, false, kYesNo, 2, kStyleMenu);
      break;
    case GameState_SongUnlocked: {
      const CSong* song = CurrentSong();
      ASSERT_TEXT(song != nullptr, "pSong");
      CStrWChar header;
      if (song != nullptr) {
        // The header reads the title, a line break, the artist, a line break, then the play-it-now
        // text.
        header = song->GetTitle();
        header.Append(u"\n");
        header.Append(song->GetArtist());
        header.Append(u"\n");
      }
      AppendStringResource(header, kPlayItNow);
      CMenuScreen* menu = new (std::nothrow) CMenuScreen();
      if (menu != nullptr) {
        menu->SetTitle(kSongUnlockedTitle);
        menu->SetHeader(header.GetBuffer());
        menu->SetSoftkeys(RES_SOFTKEY_ACCEPT, RES_SOFTKEY_BACK, true, true);
        menu->SetItems(kYesNo, 2);
        menu->SetStyle(kStyleMenu);
        menu->SetMovie(RES_LAYOUT_MOVIE_MESSAGE);
        menu->SetPageToBottom();
      }
      node = menu;
      break;
    }
    case GameState_UnlockFirst:
    case GameState_UnlockSecond: {
      // Only the four items of the tables can be announced.
      const i32 item = m_unlockedItem >= 0 && m_unlockedItem < kUnlockItems ? m_unlockedItem : 0;
      node = stateId == GameState_UnlockFirst ? MakeUnlockAnnouncement(kFirstUnlockTitle, kFirstUnlock[item])
                                              : MakeUnlockAnnouncement(kSecondUnlockTitle, kSecondUnlock[item]);
      break;
    }
    case GameState_Achievement: {
      // Takes the lowest set bit among bits 0 to 30. For example, 0b1010 gives bit 1, and clearing
      // it leaves 0b1000 for the next screen.
      i32 bit = -1;
      if (stats != nullptr) {
        for (i32 b = 0; b <= 30 && bit < 0; ++b) {
          if ((stats->m_newAchievements & (1u << b)) != 0) bit = b;
        }
      }
      // Null statistics also end up here, since bit stays -1.
      if (bit < 0) {
        // The count promised more than the word holds: the results follow.
        if (stats != nullptr) stats->m_newAchievementCount = 0;
        RequestTransition(GameState_Results, Transition_Replace);
        return 0;
      }
      // Each achievement screen uses up one bit; OnStateDone decrements the count when it is
      // accepted.
      stats->m_newAchievements &= ~(1u << bit);
      CAchievementsScene* scene = new (std::nothrow) CAchievementsScene();
      if (scene != nullptr) {
        scene->ShowNewAchievement(bit);
        scene->SetFramed(0);
      }
      *outNode = scene;
      return 0;
    }
    default:
      ASSERT_NOT_REACHED();
      return 1;
  }
  // The common ending for the cases that break out of the switch.
  CreateScreenSurface(node);
  *outNode = node;
  return 0;
}

void CGameScene::RecordScore() {
  // A restart after the announcements finishes the song again: only what
  // this finish unlocks is announced.
  m_unlockedItem = 0;
  m_unlockedSongId = 0;
  CPlayerStats* stats = Stats();
  CSongScoreMgr* scores = CSongScoreMgr::GetInstance();
  CSongListMgr* catalogue = CSongListMgr::GetInstance();
  // Looks up the played song rather than the current one, which the unlock question may have
  // changed.
  const CSong* song = catalogue != nullptr ? catalogue->FindSong(m_playedSongId) : nullptr;
  ASSERT_TEXT(song != nullptr, "pCurPlayedSong");
  if (song == nullptr || stats == nullptr || scores == nullptr || catalogue == nullptr) return;
  const u32 id = song->GetId();
  // With cheats on, a fixed 200 is stored in place of the real score.
  const i32 score = CheatsEnabled() ? kCheatScore : static_cast<i32>(stats->m_score);
  scores->RecordScore(id, stats->m_difficulty, stats->m_instrument, score, stats->m_stars);

  // Read back after recording, so playCount already includes this finish.
  const CSongScore* record = scores->FindScore(id);
  ASSERT_TEXT(record != nullptr, "pScore");
  if (record == nullptr) return;
  // A result of 0 means there is no song to unlock; the id is kept for the results screen.
  m_unlockedSongId = catalogue->FindSongToUnlock(id);
  if (m_unlockedSongId != 0) catalogue->UnlockSong(m_unlockedSongId);

  // Only the first recorded play of a song that reports itself locked can open an appearance item.
  if (song->IsLocked() && record->playCount == 1) {
    // The first appearance item still locked; none when all four are open.
    for (i32 k = 0; k < kUnlockItems; ++k) {
      if ((stats->m_unlockedAppearance & (1u << k)) != 0) continue;
      m_unlockedItem = k;
      // Sets the item's bit and the bit eight places higher. For example, with bits 0 and 1
      // already set, k is 2 and 0x4 | 0x400 is added.
      stats->m_unlockedAppearance |= (1u << k) | (1u << (k + 8));
      break;
    }
  }
  // Saved once, after the score and any unlocks are recorded.
  scores->Save();
}

// Returns 0 when the node is not a menu or the selection is outside items; callers treat 0 as no
// choice.
u32 CGameScene::SelectedItem(const CNode* node, const u32* items, i32 count) {
  const CMenuScreen* menu = dynamic_cast<const CMenuScreen*>(node);
  if (menu == nullptr) return 0;
  const i32 selected = menu->GetSelected();
  return selected >= 0 && selected < count ? items[selected] : 0;
}

void CGameScene::OnStateDone(u32 stateId, CNode* node) {
  if (node == nullptr) return;
  // Accept moves forward; any other result is handled as back or cancel, case by case.
  const u32 result = node->GetResult();
  const bool accepted = result == NodeResult_Accept;
  CPlayerStats* stats = Stats();
  switch (stateId) {
    case GameState_Download:
      if (accepted) {
        // Replace swaps the download screen for the loading screen.
        RequestTransition(GameState_Loading, Transition_Replace);
      } else if (result == NodeResult_Back) {
        // Backing out of the download leaves the scene toward the set list.
        if (stats != nullptr) stats->m_returnToSetList = 1;
        SetResult(NodeResult_Back);
      }
      return;

    case GameState_Loading: {
      CProgressScreen* screen = static_cast<CProgressScreen*>(node);
      CGameConfig* config = Config();
      if (accepted) {
        // Accept on an unfinished screen after loading plays the select sound, finishes the screen
        // and starts the song; Accept once the screen is finished moves to play.
        if (screen->IsFinished()) {
          RequestTransition(GameState_Play, Transition_Replace);
        } else if (Phase() != SongPhase_Loading && m_pGame != nullptr) {
          PlayMenuSound(MenuSound_Select);
          screen->Finish();
          m_pGame->StartSong();
        }
      } else if (config != nullptr && config->IsSongLoadFailed()) {
        config->SetSongLoadFailed(false);
        RequestTransition(GameState_LoadFailed, Transition_Replace);
      } else {
        RequestTransition(GameState_Menu, Transition_Push);
      }
      return;
    }

    case GameState_Play:
      if (accepted) {
        if (stats == nullptr) return;
        // Songs played in no-fail mode record no score.
        if (stats->m_noFail == 0) RecordScore();
        if (stats->m_phase == SongPhase_Finished) {
          // Achievements are shown before the results, one screen per achievement.
          RequestTransition(stats->m_newAchievementCount > 0 ? GameState_Achievement : GameState_Results,
                            Transition_Push);
        } else if (stats->m_phase == SongPhase_Failed) {
          RequestTransition(GameState_FailedResults, Transition_Push);
        } else {
          ASSERT_NOT_REACHED();
        }
      } else if (result == NodeResult_Back) {
        RequestTransition(GameState_Menu, Transition_Push);
      } else {
        ASSERT_NOT_REACHED();
      }
      return;

    case GameState_Menu:
      if (accepted) {
        const u32 item = SelectedItem(node, m_gameMenu, m_gameMenuCount);
        ASSERT_TEXT(item != 0, "menuSelection != NULL");
        switch (item) {
          case 0:
            // Nothing chosen: the menu stays.
            node->ClearResult();
            return;
          case kContinue:
            // Continue pops the menu, returning to the state beneath it.
            RequestTransition(0, Transition_Pop);
            return;
          case kRestart:
            RequestTransition(GameState_RestartConfirm, Transition_Push);
            return;
          case kCheats:
            RequestTransition(GameState_Cheats, Transition_Push);
            return;
          case kQuitToSetList:
          case kQuitToMenu:
            // Both quit items ask the same question and differ only in where the scene returns
            // afterwards.
            if (stats != nullptr) stats->m_returnToSetList = item == kQuitToSetList ? 1 : 0;
            RequestTransition(GameState_QuitConfirm, Transition_Push);
            return;
          case kSettings:
            RequestTransition(GameState_Settings, Transition_Push);
            return;
          case kHelp:
            RequestTransition(GameState_HelpTopics, Transition_Push);
            return;
          default:
            ASSERT_NOT_REACHED();
            node->ClearResult();
            return;
        }
      }
      // Back: a running song that cannot resume can only be restarted.
      if (!ResumeAllowed() && IsSongRunning()) {
        RequestTransition(GameState_RestartConfirm, Transition_Push);
      } else {
        RequestTransition(0, Transition_Pop);
      }
      return;

    case GameState_Settings:
      if (accepted) {
        const u32 item = SelectedItem(node, m_settingsMenu, m_settingsCount);
        if (item == kSoundItem || item == kVolumeItem) {
          RequestTransition(GameState_Volume, Transition_Push);
        } else if (item == kVibrationItem) {
          RequestTransition(GameState_Vibration, Transition_Push);
        } else {
          ASSERT_NOT_REACHED();
          node->ClearResult();
        }
        return;
      }
      // Stops the test sound that the volume screen may have started.
      if (m_soundHandle != 0) {
        if (ICMediaPlayer* player = ICMediaPlayer::Find()) {
          player->StopSound(m_soundHandle);
          player->StopVibration(m_soundHandle);
        }
      }
      ReleaseTestSound();
      RequestTransition(0, Transition_Pop);
      return;

    case GameState_HelpTopics:
      if (accepted) {
        RequestTransition(GameState_HelpPage, Transition_Push);
      } else {
        RequestTransition(0, Transition_Pop);
      }
      return;

    case GameState_Cheats:
      // An accepted cheats scene is replaced by a fresh one; otherwise it is popped.
      RequestTransition(GameState_Cheats, accepted ? Transition_Replace : Transition_Pop);
      return;

    case GameState_Volume:
      // The test sound's handle is kept so that closing the settings can stop it.
      if (accepted) m_soundHandle = PlaySoundOnce(m_pTestSound);
      RequestTransition(0, Transition_Pop);
      return;

    case GameState_HelpPage:
    case GameState_Vibration:
      RequestTransition(0, Transition_Pop);
      return;

    case GameState_QuitConfirm:
    case GameState_RestartConfirm: {
      // Back counts as No.
      const u32 item = accepted ? SelectedItem(node, kYesNo, 2) : kNo;
      if (item == kYes) {
        if (stateId == GameState_QuitConfirm) {
          SetResult(NodeResult_Back);
          return;
        }
        // The question about an unlocked song made that song the current
        // one; the song played again is the played one, and its results
        // show it.
        CSongListMgr* catalogue = CSongListMgr::GetInstance();
        if (catalogue != nullptr && m_playedSongId != 0) catalogue->SetCurrentSongId(m_playedSongId);
        // The play screen restarts the song if it exists; otherwise the scene's own node does.
        // PopTo then returns to the play state.
        CGameScreen* play = static_cast<CGameScreen*>(GetStateNode(GameState_Play));
        if (play != nullptr) {
          play->RestartSong();
        } else if (m_ownsGame != 0 && m_pGame != nullptr) {
          m_pGame->RestartSong();
        }
        RequestTransition(GameState_Play, Transition_PopTo);
      } else if (item == kNo) {
        RequestTransition(0, Transition_Pop);
      } else {
        ASSERT_NOT_REACHED();
        node->ClearResult();
      }
      return;
    }

    case GameState_LoadFailed:
      SetResult(NodeResult_Back);
      return;

    case GameState_Results:
      // An unlocked song is offered before any appearance item is announced.
      if (!accepted) {
        RequestTransition(GameState_Menu, Transition_Push);
      } else if (m_unlockedSongId != 0) {
        if (CSongListMgr* catalogue = CSongListMgr::GetInstance()) catalogue->SetCurrentSongId(m_unlockedSongId);
        RequestTransition(GameState_SongUnlocked, Transition_Push);
      } else if (m_unlockedItem >= 1) {
        RequestTransition(GameState_UnlockFirst, Transition_Push);
      } else {
        EndScene(true, false);
      }
      return;

    case GameState_FailedResults:
      if (accepted) {
        EndScene(true, false);
      } else {
        RequestTransition(GameState_Menu, Transition_Push);
      }
      return;

    case GameState_SongUnlocked: {
      if (!accepted) {
        RequestTransition(GameState_Menu, Transition_Push);
        return;
      }
      const u32 item = SelectedItem(node, kYesNo, 2);
      if (item == kYes) {
        // Yes plays the unlocked song, which Results already made the current one.
        EndScene(true, true);
      } else if (item == kNo) {
        EndScene(true, false);
      } else {
        ASSERT_NOT_REACHED();
        node->ClearResult();
      }
      return;
    }

    case GameState_UnlockFirst:
      // The first announcement leads to the second.
      RequestTransition(accepted ? GameState_UnlockSecond : GameState_Menu, Transition_Push);
      return;

    case GameState_UnlockSecond:
      if (accepted) {
        EndScene(true, false);
      } else {
        RequestTransition(GameState_Menu, Transition_Push);
      }
      return;

    case GameState_Achievement:
      if (!accepted) {
        RequestTransition(GameState_Menu, Transition_Push);
        return;
      }
      // Repeats the achievement state until the count reaches 0, then shows the results.
      if (stats != nullptr && stats->m_newAchievementCount > 0) --stats->m_newAchievementCount;
      RequestTransition(stats != nullptr && stats->m_newAchievementCount > 0 ? GameState_Achievement
                                                                               : GameState_Results,
                        Transition_Replace);
      return;

    default:
      return;
  }
}

void CGameScene::EndScene(bool returnToSetList, bool playCurrentSong) {
  // Statistics are updated only when they exist, but the scene is always accepted.
  if (CPlayerStats* stats = Stats()) {
    stats->m_returnToSetList = returnToSetList ? 1 : 0;
    stats->m_playCurrentSong = playCurrentSong ? 1 : 0;
  }
  SetResult(NodeResult_Accept);
}
