/*
 * Runs the front-end shell as a stack-based state machine. Each state is a screen or a sub-scene:
 * the main menu, settings, options, help, the confirm/progress/error pages for deleting and
 * resetting data, song list download, registration, leaderboards, language and exit.
 * CreateStateNode builds the node for a state, OnStateDone reads its result and pushes, replaces,
 * pops or resets the stack, and Update drives the step-by-step deletion while a progress page is
 * current. The shell ends by setting its own result: 1 to start the current song, 3 to exit. Enter
 * can rebuild the stack from CPlayerStats flags, and the settings menu holds a test sound from
 * opening until leaving.
 */
#include "CShellScene.h"

#include <new>

#include "CAchievementsScene.h"
#include "CApp.h"
#include "CCore.h"
#include "CGameConfig.h"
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
#include "CResourceMedia.h"
#include "CSaveFiles.h"
#include "CSetListScene.h"
#include "CSettingsScenes.h"
#include "CSong.h"
#include "CSongListMgr.h"
#include "CSongScoreMgr.h"
#include "CStrumvaleGame.h"
#include "Debug.h"
#include "ICMediaPlayer.h"
#include "ScreenResources.h"
#include "SceneSupport.h"
#include "ScreenSupport.h"

namespace {

// Texts of the screens.
constexpr u32 kTitleSettings = 0x21FF0111;
constexpr u32 kTitleOptions = 0x21FF0112;
constexpr u32 kTitleHelp = 0x21FF0114;
constexpr u32 kTitleDeleteDownloads = 0x21FF014B;
constexpr u32 kHeaderDeleteDownloads = 0x21FF014C;
constexpr u32 kTitleDeleting = 0x21FF014E;
constexpr u32 kTitleResetAll = 0x21FF014F;
constexpr u32 kHeaderResetAll = 0x21FF0150;
constexpr u32 kTitleResetting = 0x21FF0152;
constexpr u32 kTitleAbout = 0x21FF0130;
constexpr u32 kTitleStorageError = 0x21FF016D;
constexpr u32 kTextStorageError = 0x21FF016E;
constexpr u32 kTitleExit = 0x21FF0165;
constexpr u32 kTitleLeaderboards = 0x21FF0157;
constexpr u32 kTextSongListDownload = 0x21FF0197;
constexpr u32 kTextLeaderboardDownload = 0x21FF0199;

// The main menu's layout movie.
constexpr u32 kMainMenuMovie = RES_LAYOUT_MOVIE_BASE;
constexpr u32 kMenuStyle = 5;
// Background value handed to the progress screen's SetResources.
constexpr u32 kProgressBackground = 0xFF000000;
constexpr i32 kTextMargin = 6;

// The yes/no items and their indices.
constexpr u32 kYesNo[] = {CShellScene::kItemNo, CShellScene::kItemYes};
// Match the order of kYesNo: index 0 is No, index 1 is Yes.
constexpr i32 kIndexNo = 0;
constexpr i32 kIndexYes = 1;

// A player the game server has not registered.
constexpr u32 kNoUserId = 0xFFFFFFFFu;

// The surface the shell asks for where it asks for one.
void Surface(CNode* node) { node->CreateSurface(3, 512, 307200, 0, 0, 0); }

// Without accept, a screen has only the back softkey.
void Softkeys(CWidgetScreen* screen, bool accept) {
  screen->SetSoftkeys(accept ? RES_SOFTKEY_ACCEPT : 0, RES_SOFTKEY_BACK, true, true);
}

// A confirmation: title, optional header, the yes/no items.
CMenuScreen* YesNoMenu(u32 title, u32 header) {
  CMenuScreen* menu = new (std::nothrow) CMenuScreen();
  if (menu == nullptr) return nullptr;
  menu->SetTitle(title);
  if (header != 0) menu->SetHeader(header);
  Softkeys(menu, true);
  menu->SetItems(kYesNo, 2);
  return menu;
}

// The progress of a request the shell has just sent.
CNetProgressScene* NetProgress(u32 messageTextId) {
  // The progress scene only shows the request's state; the request itself must be sent before this
  // node is built.
  CNetProgressScene* scene = new (std::nothrow) CNetProgressScene();
  if (scene == nullptr) return nullptr;
  scene->SetMessageTextId(messageTextId);
  scene->SetCompact(false);
  return scene;
}

// A message over the page with the back softkey.
CMessageScreen* Message(u32 title) {
  CMessageScreen* screen = new (std::nothrow) CMessageScreen();
  if (screen == nullptr) return nullptr;
  screen->SetTitle(title);
  Softkeys(screen, false);
  screen->SetMovie(RES_LAYOUT_MOVIE_MESSAGE);
  return screen;
}

// Notes for the game scene whether every part the player's instrument
// needs of the song is on the device (it loads the song at once) or not
// (it downloads the missing parts first).
void NoteSongReady(const CSong* song) {
  // The readiness flag depends on the media mode and the chosen instrument. Without statistics or
  // a song list nothing is written.
  CPlayerStats* stats = CPlayerStats::GetInstance();
  const CSongListMgr* songs = CSongListMgr::GetInstance();
  if (stats == nullptr || songs == nullptr) return;
  // The required-parts mask is read for the player's instrument under the current media mode.
  const u8 required = CSong::GetRequiredParts(songs->GetMediaMode(), static_cast<i32>(stats->m_instrument));
  // Ready only when every required bit is present in the song's part mask. A null song counts as
  // not ready.
  stats->m_songReady = song != nullptr && (song->GetPartMask() & required) == required ? 1 : 0;
}

}  // namespace

// Holds no test sound until the settings menu is opened.
CShellScene::CShellScene()
    : CStateMachineNode(ClassId_CShellScene),
      m_menuItems{},
      m_menuItemCount(0),
      m_localeNames{},
      m_localeCount(0),
      m_pTestSound(nullptr),
      m_soundHandle(0),
      m_testSoundHeld(0) {}

// Stops and releases a test sound left held when the shell is destroyed.
CShellScene::~CShellScene() { ReleaseTestSound(); }

// A plain entry shows the main menu. Coming back from a song can instead rebuild main menu,
// difficulty and set list at once, so back retraces them, and can then start the current song
// again.
i32 CShellScene::Enter() {
  CStateMachineNode::Enter();
  CPlayerStats* stats = CPlayerStats::GetInstance();
  const bool returnToSetList = stats != nullptr && stats->m_returnToSetList != 0;
  const bool playCurrentSong = stats != nullptr && stats->m_playCurrentSong != 0;
  // The flag is cleared even on the plain path, so it never outlives an entry.
  if (!returnToSetList && !playCurrentSong) {
    CStrumvaleGame::ClearHintText();
    RequestTransition(State_MainMenu, Transition_Push);
    if (stats != nullptr) stats->m_playCurrentSong = 0;
    return 0;
  }
  // The set list over the main menu and the difficulty choice, so that back
  // returns through them.
  PushStateNow(State_MainMenu);
  PushStateNow(State_Difficulty);
  // Returning to the set list opens it above the two states pushed just before.
  if (returnToSetList) {
    CStrumvaleGame::ClearHintText();
    RequestTransition(State_SetList, Transition_Push);
  }
  // Replaying pushes the set list immediately and requests Play on top, which ends the shell with
  // result 1.
  if (playCurrentSong) {
    PushStateNow(State_SetList);
    // Not necessarily the song played last: the one it unlocked is current.
    const CSongListMgr* songs = CSongListMgr::GetInstance();
    NoteSongReady(songs != nullptr ? songs->GetCurrentSong() : nullptr);
    CStrumvaleGame::PickHintText();
    RequestTransition(State_Play, Transition_Push);
  }
  // Reached only when one of the two flags was read as set, which needs statistics.
  stats->m_playCurrentSong = 0;
  return 0;
}

// Runs the base update first. In the two deletion progress states, it also calls
// DeleteDownloadsStep once per frame and returns true.
bool CShellScene::Update(u32 elapsedMs) {
  const bool result = CStateMachineNode::Update(elapsedMs);
  const u32 state = GetCurrentState();
  // Every other state keeps the base result unchanged.
  if (state != State_DeletingDownloads && state != State_ResettingDownloads) return result;
  CSongListMgr* songs = CSongListMgr::GetInstance();
  // Step 0 is a failure, 2 means done, and any other value means more work remains. A missing song
  // list counts as a failure.
  const i32 step = songs != nullptr ? songs->DeleteDownloadsStep() : 0;
  // A failure replaces the progress page with the matching error page, which later returns to its
  // confirm page.
  if (step == 0) {
    RequestTransition(state == State_DeletingDownloads ? State_DeleteError : State_ResetError, Transition_Replace);
  } else if (step == 2) {
    // Completion pops every page above the settings menu.
    RequestTransition(State_Settings, Transition_PopTo);
  } else {
    CProgressScreen* screen = static_cast<CProgressScreen*>(GetCurrentNode());
    ASSERT_TEXT(screen != nullptr, "pScreen");
    // The bar advances by a fixed step and wraps modulo 100, because the number of steps is not
    // known in advance.
    if (screen != nullptr) screen->SetProgress((screen->GetProgress() + kDeleteProgressStep) % 100);
  }
  return true;
}

// Rebuilds the item list on each main-menu entry, so config or locale changes show up.
void CShellScene::BuildMainMenuItems() {
  const CGameConfig* config = CGameConfig::GetInstance();
  CCore* core = CCore::GetInstance();
  const CResourceManager* resources = CApp::GetResourceManager();
  // Language appears only if the core can open URLs, more than one locale is installed, and the
  // config does not force a locale. Without a config, the locale is not forced.
  const bool language = core != nullptr && core->CanOpenUrl() && resources != nullptr &&
                        resources->GetLocaleCount() > 1 && (config == nullptr || config->m_localeForced == 0);
  // Cheats appear only when the config's enable switch is set; without a config they stay hidden.
  const bool cheats = config != nullptr && config->m_cheats[Cheat_Enabled] != 0;
  m_menuItemCount = 0;
  // The items keep this fixed order, and only the two conditional items can be skipped.
  for (u32 item : {kItemPlay, kItemPlayNoFail, kItemAppearance, kItemAchievements, kItemLeaderboards, kItemSettings,
                   kItemOptions, kItemLanguage, kItemCheats, kItemExit}) {
    if (item == kItemLanguage && !language) continue;
    if (item == kItemCheats && !cheats) continue;
    m_menuItems[m_menuItemCount++] = item;
  }
}

// Acquires the menu sound for the volume test. A hold left from before is released first, so
// entering the settings menu again never holds the resource twice.
void CShellScene::HoldTestSound() {
  if (m_testSoundHeld != 0) ReleaseScreenResource(RES_MENU_DATA);
  m_pTestSound = nullptr;
  m_soundHandle = 0;
  void* object = nullptr;
  // m_testSoundHeld records whether ReleaseScreenResource is owed. The object pointer can stay
  // null when the acquire fails.
  m_testSoundHeld = AcquireScreenObject(RES_MENU_DATA, ClassId_CResourceMedia, &object) ? 1 : 0;
  m_pTestSound = static_cast<CMedia*>(object);
}

// Stops anything the test sound started, then drops the hold. Safe to call again: every field is
// cleared.
void CShellScene::ReleaseTestSound() {
  ICMediaPlayer* player = ICMediaPlayer::Find();
  // The handle is passed to both stops, since the test play may have started sound or vibration.
  if (m_soundHandle != 0 && player != nullptr) {
    player->StopSound(m_soundHandle);
    player->StopVibration(m_soundHandle);
  }
  m_soundHandle = 0;
  if (m_testSoundHeld != 0) ReleaseScreenResource(RES_MENU_DATA);
  m_testSoundHeld = 0;
  m_pTestSound = nullptr;
}

// Returns 1 when the node cannot be created and 0 otherwise; *outNode is cleared first, so
// failures leave it null.
i32 CShellScene::CreateStateNode(CNode** outNode, u32 stateId) {
  *outNode = nullptr;
  CNode* node = nullptr;
  // Only plain screens get a surface from Surface(); scenes and the menus marked false handle
  // their own.
  bool surface = true;
  switch (stateId) {
    // State 0 has no node.
    case 0:
      return 0;
    case State_MainMenu: {
      BuildMainMenuItems();
      CMenuScreen* menu = new (std::nothrow) CMenuScreen();
      // Every allocation failure returns 1 before anything is stored in *outNode.
      if (menu == nullptr) return 1;
      Softkeys(menu, true);
      menu->SetItems(m_menuItems, m_menuItemCount);
      menu->SetStyle(kMenuStyle);
      menu->SetMovie(kMainMenuMovie);
      node = menu;
      break;
    }
    case State_Difficulty: {
      CDifficultyScene* scene = new (std::nothrow) CDifficultyScene();
      if (scene == nullptr) return 1;
      // From the shell these scenes run outside the game, so they use the standard margins.
      scene->SetInGame(false);
      node = scene;
      surface = false;
      break;
    }
    case State_Achievements: {
      CAchievementsScene* scene = new (std::nothrow) CAchievementsScene();
      if (scene == nullptr) return 1;
      scene->SetFramed(false);
      node = scene;
      surface = false;
      break;
    }
    case State_Appearance:
    case State_Cheats:
      node = stateId == State_Appearance ? static_cast<CNode*>(new (std::nothrow) CAppearanceScene())
                                         : new (std::nothrow) CCheatsScene();
      if (node == nullptr) return 1;
      surface = false;
      break;
    case State_Volume:
    case State_Vibration: {
      CSettingsScene* scene = stateId == State_Volume ? static_cast<CSettingsScene*>(new (std::nothrow) CVolumeScene())
                                                      : new (std::nothrow) CVibrationScene();
      if (scene == nullptr) return 1;
      scene->SetInGame(false);
      node = scene;
      surface = false;
      break;
    }
    case State_SetList: {
      CSetListScene* scene = new (std::nothrow) CSetListScene();
      if (scene == nullptr) return 1;
      scene->SetFramed(false);
      node = scene;
      surface = false;
      break;
    }
    case State_Settings: {
      HoldTestSound();
      CSettingsMenuScreen* menu = new (std::nothrow) CSettingsMenuScreen();
      if (menu == nullptr) return 1;
      menu->SetTitle(kTitleSettings);
      menu->SetStyle(kMenuStyle);
      Softkeys(menu, true);
      menu->SetMovie(RES_LAYOUT_MOVIE_MESSAGE);
      node = menu;
      surface = false;
      break;
    }
    case State_Options:
    case State_HelpTopics: {
      CTextIdMenuScreen* menu = stateId == State_Options ? static_cast<CTextIdMenuScreen*>(new (std::nothrow)
                                                                                              COptionsMenuScreen())
                                                         : new (std::nothrow) CHelpMenuScreen();
      if (menu == nullptr) return 1;
      menu->SetTitle(stateId == State_Options ? kTitleOptions : kTitleHelp);
      Softkeys(menu, true);
      menu->SetMovie(RES_LAYOUT_MOVIE_MESSAGE);
      menu->SetStyle(kMenuStyle);
      node = menu;
      surface = false;
      break;
    }
    case State_HelpPage: {
      CHelpScreen* page = new (std::nothrow) CHelpScreen();
      if (page == nullptr) return 1;
      Softkeys(page, false);
      page->SetMovie(RES_LAYOUT_MOVIE_MESSAGE);
      page->EnableSlider();
      node = page;
      break;
    }
    case State_DeleteConfirm:
    case State_ResetConfirm: {
      const bool reset = stateId == State_ResetConfirm;
      CMenuScreen* menu = YesNoMenu(reset ? kTitleResetAll : kTitleDeleteDownloads,
                                    reset ? kHeaderResetAll : kHeaderDeleteDownloads);
      if (menu == nullptr) return 1;
      menu->SetMargins(kTextMargin, 0);
      menu->SetStyle(kMenuStyle);
      menu->SetMovie(RES_LAYOUT_MOVIE_MESSAGE);
      if (reset) menu->SetPageToBottom();
      node = menu;
      break;
    }
    case State_DeletingDownloads:
    case State_ResettingDownloads: {
      CProgressScreen* screen = new (std::nothrow) CProgressScreen();
      if (screen == nullptr) return 1;
      screen->SetResources(kProgressBackground, 0,
                           stateId == State_DeletingDownloads ? kTitleDeleting : kTitleResetting);
      Softkeys(screen, false);
      screen->SetProgress(0);
      screen->SetMovie(RES_LAYOUT_MOVIE_PROGRESS);
      node = screen;
      break;
    }
    case State_About: {
      CMessageScreen* screen = Message(kTitleAbout);
      if (screen == nullptr) return 1;
      screen->SetAboutText();
      screen->EnableSlider();
      screen->SetMargins(kTextMargin, 0);
      node = screen;
      break;
    }
    case State_SaveError:
    case State_DeleteError:
    case State_ResetError: {
      CMessageScreen* screen = Message(kTitleStorageError);
      if (screen == nullptr) return 1;
      screen->SetText(kTextStorageError);
      screen->SetStyle(kMenuStyle);
      screen->SetMargins(kTextMargin, 0);
      node = screen;
      break;
    }
    case State_SongListDownload: {
      // Asked once per run: the difficulty choice goes to the set list
      // once the flag is set.
      CSongListMgr* songs = CSongListMgr::GetInstance();
      // A second request means the difficulty flow went wrong, so no node is built.
      if (songs != nullptr && songs->SongListRequested()) {
        ASSERT_NOT_REACHED();
        return 1;
      }
      if (CNetworkMgr* network = CNetworkMgr::GetInstance()) network->RequestSongList();
      // The flag is set before the node exists, so the next difficulty choice goes straight to the
      // set list.
      if (songs != nullptr) songs->SongListRequested(true);
      node = NetProgress(kTextSongListDownload);
      if (node == nullptr) return 1;
      surface = false;
      break;
    }
    case State_Play:
      // No screen: the shell ends and the root starts the song.
      SetResult(1);
      // Returns success with no node.
      return 0;
    case State_RegisterToPlay:
    case State_RegisterForLeaderboards:
      node = new (std::nothrow) CRegistrationScene();
      if (node == nullptr) return 1;
      surface = false;
      break;
    case State_LeaderboardDownload:
      if (CNetworkMgr* network = CNetworkMgr::GetInstance()) network->UploadScores();
      node = NetProgress(kTextLeaderboardDownload);
      if (node == nullptr) return 1;
      surface = false;
      break;
    case State_Leaderboards: {
      CLeaderboardScreen* screen = new (std::nothrow) CLeaderboardScreen();
      if (screen == nullptr) return 1;
      screen->SetTitle(kTitleLeaderboards);
      Softkeys(screen, false);
      screen->SetMovie(RES_LAYOUT_MOVIE_SHELL);
      node = screen;
      break;
    }
    case State_Language:
      // The locale names and their count are filled in by the helper and kept on the shell for use
      // when the choice is applied.
      node = CreateLanguageMenu(m_localeNames, kMaxLocales, &m_localeCount, RES_SOFTKEY_BACK, kMenuStyle);
      if (node == nullptr) return 1;
      break;
    case State_ExitConfirm: {
      CMenuScreen* menu = YesNoMenu(kTitleExit, 0);
      if (menu == nullptr) return 1;
      menu->SetStyle(kMenuStyle);
      menu->SetMovie(RES_LAYOUT_MOVIE_MESSAGE);
      node = menu;
      break;
    }
    default:
      ASSERT_NOT_REACHED();
      return 1;
  }
  // Only nodes still marked for a surface get the shell's surface.
  if (surface) Surface(node);
  *outNode = node;
  return 0;
}

// Returns 1 for Yes, 0 for No and -1 for any other index. Callers ignore -1 and stay on the page.
i32 CShellScene::YesNoChoice(CNode* node) {
  const i32 selected = static_cast<CMenuScreen*>(node)->GetSelected();
  if (selected == kIndexYes) return 1;
  if (selected == kIndexNo) return 0;
  ASSERT_NOT_REACHED();
  return -1;
}

// An unregistered player who has not tried to register yet is sent to registration first.
// Otherwise play goes to difficulty, as it also does without a leaderboard.
void CShellScene::RequestPlay() {
  const CLeaderBoard* board = CLeaderBoard::GetInstance();
  if (board != nullptr && board->GetUserId() == kNoUserId && !board->RegistrationAttempted()) {
    RequestTransition(State_RegisterToPlay, Transition_Push);
  } else {
    RequestTransition(State_Difficulty, Transition_Push);
  }
}

// Downloading needs a registered user id and no failed registration; otherwise the player is sent
// to register.
void CShellScene::RequestLeaderboards() {
  const CLeaderBoard* board = CLeaderBoard::GetInstance();
  if (board != nullptr && board->GetUserId() != kNoUserId && !board->IsRegistrationFailed()) {
    RequestTransition(State_LeaderboardDownload, Transition_Push);
  } else {
    RequestTransition(State_RegisterForLeaderboards, Transition_Push);
  }
}

// Any non-Accept result from the main menu asks whether to exit.
void CShellScene::OnMainMenuDone(CNode* node, u32 result) {
  if (result != NodeResult_Accept) {
    RequestTransition(State_ExitConfirm, Transition_Push);
    return;
  }
  CPlayerStats* stats = CPlayerStats::GetInstance();
  // A normal menu choice clears the return-to-set-list flag, so Enter does not later jump back
  // into the set list.
  if (stats != nullptr) stats->m_returnToSetList = 0;
  const u32 item = GetMenuItem(static_cast<CMenuScreen*>(node)->GetSelected());
  switch (item) {
    case kItemPlay:
    case kItemPlayNoFail:
      // The two play items differ only in the no-fail flag stored before play is requested.
      if (stats != nullptr) stats->m_noFail = item == kItemPlayNoFail ? 1 : 0;
      RequestPlay();
      return;
    case kItemAppearance:
      RequestTransition(State_Appearance, Transition_Push);
      return;
    case kItemAchievements:
      RequestTransition(State_Achievements, Transition_Push);
      return;
    case kItemLeaderboards:
      RequestLeaderboards();
      return;
    case kItemSettings:
      RequestTransition(State_Settings, Transition_Push);
      return;
    case kItemOptions:
      RequestTransition(State_Options, Transition_Push);
      return;
    case kItemLanguage:
      RequestTransition(State_Language, Transition_Push);
      return;
    case kItemCheats:
      RequestTransition(State_Cheats, Transition_Push);
      return;
    case kItemExit:
      RequestTransition(State_ExitConfirm, Transition_Push);
      return;
    default:
      ASSERT_NOT_REACHED();
      return;
  }
}

// Resets high scores, the saved game and song scores, forgets that the song list was requested,
// and zeroes the appearance, difficulty and instrument statistics. Returns true only if all three
// stores saved; a missing manager counts as saved.
bool CShellScene::ResetAllData() {
  CHighScoreTable* highScores = CHighScoreTable::GetInstance();
  CSaveGameMgr* savedGame = CSaveGameMgr::GetInstance();
  CSongScoreMgr* scores = CSongScoreMgr::GetInstance();
  if (highScores != nullptr) highScores->Reset();
  if (savedGame != nullptr) savedGame->Reset();
  // Scores, the player's identity and the leaderboard tables; scores.dat is
  // written here, and a failed write counts like the other two.
  const bool scoresSaved = scores == nullptr || scores->ResetAll();
  // The song list has to be requested again on the next play.
  if (CSongListMgr* songs = CSongListMgr::GetInstance()) songs->ClearSongListRequested();
  if (CPlayerStats* stats = CPlayerStats::GetInstance()) {
    stats->m_appearance0 = 0;
    stats->m_difficulty = 0;
    stats->m_instrument = 0;
    stats->m_appearance1 = 0;
    stats->m_appearance2 = 0;
  }
  // Both saves run after the statistics are cleared.
  const bool highScoresSaved = highScores == nullptr || highScores->Save();
  const bool savedGameSaved = savedGame == nullptr || savedGame->Save();
  return scoresSaved && highScoresSaved && savedGameSaved;
}

// Maps each finished state and its result to the next transition. Results other than Accept and
// Back often leave the state in place.
void CShellScene::OnStateDone(u32 stateId, CNode* node) {
  ASSERT_TEXT(node != nullptr, "pState != NULL");
  if (node == nullptr) return;
  const u32 result = node->GetResult();
  const bool accepted = result == NodeResult_Accept;
  switch (stateId) {
    case State_MainMenu:
      OnMainMenuDone(node, result);
      return;
    // Accepting a difficulty downloads the song list only on the first play of the run.
    case State_Difficulty: {
      if (!accepted) {
        RequestTransition(0, Transition_Pop);
        return;
      }
      const CSongListMgr* songs = CSongListMgr::GetInstance();
      const bool requested = songs != nullptr && songs->SongListRequested();
      RequestTransition(requested ? State_SetList : State_SongListDownload, Transition_Push);
      return;
    }
    case State_Achievements:
    case State_Vibration:
      RequestTransition(0, Transition_Pop);
      return;
    case State_Appearance: {
      // Appearance picks are saved here. A missing manager counts as saved, and a failed save
      // replaces the scene with the storage error page.
      CSaveGameMgr* savedGame = CSaveGameMgr::GetInstance();
      const bool saved = savedGame == nullptr || savedGame->Save();
      if (saved) {
        RequestTransition(0, Transition_Pop);
      } else {
        RequestTransition(State_SaveError, Transition_Replace);
      }
      return;
    }
    case State_Volume:
      // An accepted volume plays the held test sound. The handle is kept so ReleaseTestSound can
      // stop it.
      if (accepted && m_pTestSound != nullptr) {
        if (ICMediaPlayer* player = ICMediaPlayer::Find()) m_soundHandle = player->PlaySound(m_pTestSound, 0, 255);
      }
      RequestTransition(0, Transition_Pop);
      return;
    case State_Cheats:
      if (accepted) {
        // Built again, showing the new values.
        RequestTransition(State_Cheats, Transition_Replace);
      } else {
        RequestTransition(0, Transition_Pop);
      }
      return;
    // Choosing a song records whether it is ready and ends the shell with result 1. A missing song
    // leaves the set list open.
    case State_SetList: {
      if (!accepted) {
        RequestTransition(0, Transition_Pop);
        return;
      }
      const CSongListMgr* songs = CSongListMgr::GetInstance();
      const CSong* song = songs != nullptr ? songs->GetCurrentSong() : nullptr;
      ASSERT_TEXT(song != nullptr, "pSong");
      if (song == nullptr) return;
      NoteSongReady(song);
      CStrumvaleGame::PickHintText();
      SetResult(1);
      return;
    }
    case State_Settings: {
      // Leaving the settings menu also releases the test sound held since it opened.
      if (!accepted) {
        ReleaseTestSound();
        PlayMenuSound(MenuSound_Back);
        RequestTransition(0, Transition_Pop);
        return;
      }
      PlayMenuSound(MenuSound_Select);
      // Dispatches on the chosen item's text id, not its index, since the items can vary.
      switch (static_cast<CSettingsMenuScreen*>(node)->GetSelectedTextId()) {
        case CSettingsMenuScreen::kResetAll:
          RequestTransition(State_ResetConfirm, Transition_Push);
          return;
        case CSettingsMenuScreen::kVibration:
          RequestTransition(State_Vibration, Transition_Push);
          return;
        case CSettingsMenuScreen::kDeleteDownloads:
          RequestTransition(State_DeleteConfirm, Transition_Push);
          return;
        case CSettingsMenuScreen::kSound:
        case CSettingsMenuScreen::kVolume:
          RequestTransition(State_Volume, Transition_Push);
          return;
        default:
          // The menu goes: so does its test sound.
          ReleaseTestSound();
          RequestTransition(0, Transition_Pop);
          return;
      }
    }
    case State_Options:
      if (!accepted) {
        PlayMenuSound(MenuSound_Back);
        RequestTransition(0, Transition_Pop);
        return;
      }
      // Any item except help and about pops.
      switch (static_cast<COptionsMenuScreen*>(node)->GetSelectedTextId()) {
        case COptionsMenuScreen::kHelp:
          RequestTransition(State_HelpTopics, Transition_Push);
          return;
        case COptionsMenuScreen::kAbout:
          RequestTransition(State_About, Transition_Push);
          return;
        default:
          RequestTransition(0, Transition_Pop);
          return;
      }
    // Other results leave the help topics menu on screen.
    case State_HelpTopics:
      if (accepted) {
        RequestTransition(State_HelpPage, Transition_Push);
      } else if (result == NodeResult_Back) {
        RequestTransition(0, Transition_Pop);
      }
      return;
    case State_HelpPage:
    case State_About:
      RequestTransition(0, Transition_Pop);
      return;
    case State_DeleteConfirm:
    case State_ResetConfirm: {
      // A result other than Accept counts as No.
      const i32 choice = accepted ? YesNoChoice(node) : 0;
      // An unknown selection leaves the confirm page waiting.
      if (choice < 0) return;
      if (choice == 0) {
        RequestTransition(0, Transition_Pop);
      } else if (stateId == State_DeleteConfirm) {
        RequestTransition(State_DeletingDownloads, Transition_Replace);
      } else {
        // Data is reset synchronously before the progress page; a failed save goes straight to the
        // reset error page.
        RequestTransition(ResetAllData() ? State_ResettingDownloads : State_ResetError, Transition_Replace);
      }
      return;
    }
    case State_DeletingDownloads:
    case State_ResettingDownloads:
      // The steps run in Update; here only back, if it comes, pops the page.
      if (result == NodeResult_Back) RequestTransition(0, Transition_Pop);
      return;
    // A finished download shows the set list in its place, so back later returns to difficulty.
    case State_SongListDownload:
      if (accepted) {
        RequestTransition(State_SetList, Transition_Replace);
      } else if (result == NodeResult_Back) {
        RequestTransition(0, Transition_Pop);
      }
      return;
    case State_RegisterToPlay:
      if (accepted) {
        RequestTransition(State_Difficulty, Transition_Replace);
      } else if (result == NodeResult_Back) {
        RequestTransition(0, Transition_Pop);
      }
      return;
    // Registration for leaderboards continues only with a registered user id; back, or no id yet,
    // returns to the menu.
    case State_RegisterForLeaderboards: {
      const CLeaderBoard* board = CLeaderBoard::GetInstance();
      const bool registered = board != nullptr && board->GetUserId() != kNoUserId;
      if (result == NodeResult_Back || !registered) {
        RequestTransition(0, Transition_Pop);
      } else if (accepted) {
        RequestTransition(State_LeaderboardDownload, Transition_Replace);
      }
      return;
    }
    case State_LeaderboardDownload: {
      if (accepted) {
        RequestTransition(State_Leaderboards, Transition_Replace);
        return;
      }
      // Results other than Back leave the progress page waiting.
      if (result != NodeResult_Back) return;
      const CLeaderBoard* board = CLeaderBoard::GetInstance();
      if (board != nullptr && board->IsRegistrationFailed()) {
        // The server refused the name: ask for it again.
        RequestTransition(State_RegisterForLeaderboards, Transition_Replace);
      } else {
        RequestTransition(0, Transition_Pop);
      }
      return;
    }
    case State_Leaderboards:
      if (result == NodeResult_Back) RequestTransition(0, Transition_Pop);
      return;
    // After a failed appearance or language save the stack is reset to a fresh main menu.
    case State_SaveError:
      RequestTransition(State_MainMenu, Transition_Reset);
      return;
    // Both error pages return to their confirm page so the player can try again or decline.
    case State_DeleteError:
      RequestTransition(State_DeleteConfirm, Transition_Replace);
      return;
    case State_ResetError:
      RequestTransition(State_ResetConfirm, Transition_Replace);
      return;
    case State_Language: {
      if (!accepted) {
        // A fresh main menu in place of the whole stack: one above the old
        // one would pile up with every visit.
        RequestTransition(State_MainMenu, Transition_Reset);
        return;
      }
      // Applying the choice returns the locale index, which is stored in the options and saved.
      const u32 locale = ApplyLanguageChoice(node);
      COptionsMgr* options = COptionsMgr::GetInstance();
      if (options != nullptr) options->SetLocaleIndex(static_cast<i32>(locale));
      const bool saved = options == nullptr || options->Save();
      // A successful save resets to a fresh main menu. A failed one replaces the language menu
      // with the save error page, which later also resets.
      RequestTransition(saved ? State_MainMenu : State_SaveError, saved ? Transition_Reset : Transition_Replace);
      return;
    }
    case State_ExitConfirm: {
      const i32 choice = accepted ? YesNoChoice(node) : 0;
      if (choice < 0) return;
      // Yes ends the shell with result 3; No or back pops to the main menu.
      if (choice == 1) {
        SetResult(3);
      } else {
        RequestTransition(0, Transition_Pop);
      }
      return;
    }
    default:
      ASSERT_NOT_REACHED();
      return;
  }
}
