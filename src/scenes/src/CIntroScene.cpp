/*
 * Drives the start-up flow as a state machine. Enter picks either a language menu or the first
 * question, CreateStateNode builds the screen for each state, and OnStateDone reads that screen's
 * result and requests the next state. The path runs from language, intro text and network warning
 * through a sound question to the logo, loading, two splashes and an optional save notice. The
 * scene finishes with 1 on completion and with 2 when a screen is declined. Enter also loads the
 * menu sprites before returning and clears two player-stats flags.
 */
#include "CIntroScene.h"

#include <new>

#include "CApp.h"
#include "CCore.h"
#include "CGameConfig.h"
#include "CIntroScreens.h"
#include "CMenuScreen.h"
#include "CMessageScreen.h"
#include "CPlayerStats.h"
#include "CResBank.h"
#include "CGameData.h"
#include "CResource.h"
#include "CResourceMedia.h"
#include "CResourceManager.h"
#include "CSaveFiles.h"
#include "Debug.h"
#include "EventIds.h"
#include "ICMediaPlayer.h"
#include "SG_Home.h"
#include "SceneSupport.h"
#include "ScreenSupport.h"

namespace {

constexpr i32 kProgressStep = 5;
constexpr i32 kFullProgress = 100;
constexpr i32 kMenuArchetype = 3;
constexpr u32 kSpriteSliceMs = 25;

// Texts of the questions.
constexpr u32 kTitleLoading = 0x21FF015B;
constexpr u32 kTitleIntroText = 0x21FF010B;
constexpr u32 kHeaderNetwork = 0x21FF01E8;
constexpr u32 kTitleSound = 0x21FF0109;
constexpr u32 kHeaderSilent = 0x21FF010A;
constexpr u32 kTitleSaveNotice = 0x21FF016F;
constexpr u32 kTextSaveNotice = 0x21FF0170;
// The yes/no items, in this order.
constexpr u32 kYesNo[] = {0x21FF0168, 0x21FF0167};
constexpr i32 kItemNo = 0;
constexpr i32 kItemYes = 1;
// The splashes.
constexpr u32 kFirstSplashImage = 0x2C9;
constexpr u32 kSecondSplashImage = 0x250;
constexpr i32 kSplashMs = 2000;
constexpr u32 kSecondSplashStyle = 22;
constexpr u32 kQuestionStyle = 5;
// The volume a first yes to sound gives when the saved volume is 0.
constexpr u8 kFirstVolume = 4;

CGameConfig* Config() { return CGameConfig::GetInstance(); }

void RequestAppExit() {
  if (CGameConfig* config = Config()) config->RequestExit();
}

// Gives a node its drawing surface. The defaults serve every screen built here except the logo,
// which passes a smaller size and capacity.
void Surface(CNode* node, u16 size = 256, u32 capacity = 102400) { node->CreateSurface(3, size, capacity, 0, 0, 0); }

// Builds the two-item menu shared by the network warning and both sound questions. A right key of
// 0 leaves that softkey empty.
CMenuScreen* YesNoMenu(u32 leftKey, u32 rightKey) {
  CMenuScreen* menu = new (std::nothrow) CMenuScreen();
  if (menu == nullptr) return nullptr;
  menu->SetSoftkeys(leftKey, rightKey, true, true);
  menu->SetItems(kYesNo, 2);
  menu->SetStyle(kQuestionStyle);
  menu->SetMovie(RES_LAYOUT_MOVIE_MESSAGE);
  return menu;
}

}  // namespace

// ---- CIntroLoadingScreen

CIntroLoadingScreen::CIntroLoadingScreen()
    : m_minShowMs(0), m_elapsedMs(0), m_started(0), m_failed(0), m_pBank(nullptr) {
  SetMovie(RES_LAYOUT_MOVIE_LOADING);
}

CIntroLoadingScreen::~CIntroLoadingScreen() = default;

// The keyset load starts as soon as the bank is set, and Update then drives the bank.
void CIntroLoadingScreen::SetBank(CResBank* bank, u32 keysetId, i32 minMs) {
  m_pBank = bank;
  if (bank != nullptr) bank->Load(keysetId);
  m_minShowMs = minMs;
}

bool CIntroLoadingScreen::HandleMessage(u32 id, uptr p1, uptr p2) {
  if (id == EventId_InputAction) {
    // The action key skips the rest of the minimum showing time, but loading still has to finish.
    m_elapsedMs = m_minShowMs;
    return true;
  }
  return CProgressScreen::HandleMessage(id, p1, p2);
}

bool CIntroLoadingScreen::Update(u32 elapsedMs) {
  CProgressScreen::Update(elapsedMs);
  // Until the minimum time has passed, neither the bank nor the bar moves. Example: a minimum of
  // 500 with 100 ms frames first updates the bank on the fifth frame.
  if (m_started == 0) {
    m_elapsedMs += static_cast<i32>(elapsedMs);
    if (m_elapsedMs >= m_minShowMs) m_started = 1;
  }
  if (m_started != 0 && m_pBank != nullptr && !IsFinished()) {
    m_pBank->Update();
    if (m_pBank->GetState() == ResBank_Failed) {
      m_failed = 1;
      Finish();
    } else {
      // The bar stops at its end however long the loading takes.
      const i32 progress = GetProgress() + kProgressStep;
      SetProgress(progress < kFullProgress ? progress : kFullProgress);
      // Finishing follows the bank, not the bar. The bar gains kProgressStep each frame, so it may
      // sit full while the bank works on, or stop short of full when the bank reaches 100.
      if (m_pBank->GetProgress() >= 100) Finish();
    }
  }
  return true;
}

// ---- CIntroScene

CIntroScene::CIntroScene() : CStateMachineNode(ClassId_CIntroScene), m_localeNames{}, m_localeCount(0) {}

CIntroScene::~CIntroScene() = default;

// True when the core reports no sound support and the config does not disable manner-mode
// detection, or there is no config.
bool CIntroScene::IsSilentCase() {
  const CCore* core = CCore::GetInstance();
  const CGameConfig* config = Config();
  const bool soundSupported = core != nullptr && core->IsSoundSupported();
  return !soundSupported && (config == nullptr || config->m_disableMannerModeDetect == 0);
}

void CIntroScene::ApplySoundOptions() {
  const COptionsMgr* options = COptionsMgr::GetInstance();
  ICMediaPlayer* player = ICMediaPlayer::Find();
  if (options == nullptr || player == nullptr) return;
  player->SetSoundEnabled(options->IsSoundOn());
  player->SetVibrationEnabled(options->IsVibrationOn());
}

// Picks the first question. Intro text comes first only when asked for, not yet accepted and
// non-empty. Otherwise the network warning shows when configured, and otherwise the silent or
// sound question. textKind is the transition used for the first two, soundKind for the questions.
void CIntroScene::RequestStartChoice(bool withIntroText, u32 textKind, u32 soundKind) {
  const CGameConfig* config = Config();
  const COptionsMgr* options = COptionsMgr::GetInstance();
  if (withIntroText && options != nullptr && !options->IsIntroAccepted() && config != nullptr &&
      config->m_introText.GetLength() > 0) {
    RequestTransition(State_IntroText, textKind);
  } else if (config != nullptr && config->m_networkWarning != 0) {
    RequestTransition(State_NetworkWarning, textKind);
  } else {
    RequestTransition(IsSilentCase() ? State_SilentQuestion : State_SoundQuestion, soundKind);
  }
}

i32 CIntroScene::Enter() {
  CStateMachineNode::Enter();
  const CResourceManager* resources = CApp::GetResourceManager();
  const CGameConfig* config = Config();
  CCore* core = CCore::GetInstance();
  const bool canChooseLater = core != nullptr && core->CanOpenUrl();
  const bool matched = config != nullptr && config->m_localeForced != 0;
  const bool forced = config != nullptr && config->m_forceLocaleChooser != 0;
  // The language menu shows only when there is more than one locale, and then either when the
  // chooser is forced or when no locale was matched and the core cannot open URLs.
  if (resources != nullptr && resources->GetLocaleCount() > 1 && (forced || (!canChooseLater && !matched))) {
    RequestTransition(State_Language, Transition_Push);
  } else {
    RequestStartChoice(true, Transition_Replace, Transition_Push);
  }

  // The menu sprites are ready before the first screen shows.
  if (SG_Home* home = SG_Home::GetInstance()) {
    home->Init();
    home->QueueLoad(kMenuArchetype, 0);
    bool ok = true;
    // Processes the queue in 25 ms slices until it is empty, so Enter blocks until the sprites are
    // loaded.
    while (home->ProcessQueue(kSpriteSliceMs, &ok)) {
    }
  }
  if (CPlayerStats* stats = CPlayerStats::GetInstance()) {
    stats->m_returnToSetList = 0;
    stats->m_playCurrentSong = 0;
  }
  return 0;
}

bool CIntroScene::HandleMessage(u32 messageId, uptr p1, uptr p2) {
  // The back input is consumed here and never reaches the state machine.
  if (messageId == EventId_InputBack) return true;
  return CStateMachineNode::HandleMessage(messageId, p1, p2);
}

i32 CIntroScene::CreateStateNode(CNode** outNode, u32 stateId) {
  *outNode = nullptr;
  CNode* node = nullptr;
  switch (stateId) {
    // State 0 yields no node but still reports success.
    case 0:
      return 0;
    case State_Loading: {
      CIntroLoadingScreen* screen = new (std::nothrow) CIntroLoadingScreen();
      if (screen == nullptr) return 1;
      screen->SetResources(0xFF000000, 0, kTitleLoading);
      screen->SetTitle(kTitleLoading);
      CGameData* data = CGameData::GetInstance();
      // A minimum time of 0 lets the bank start on the first frame. Without game data there is no
      // bank and the bar never moves.
      screen->SetBank(data != nullptr ? data->m_pResBank : nullptr, RES_INTRO_KEYSET, 0);
      screen->SetProgress(0);
      screen->SetMovie(RES_LAYOUT_MOVIE_PROGRESS);
      node = screen;
      break;
    }
    case State_IntroText: {
      CMessageScreen* screen = new (std::nothrow) CMessageScreen();
      if (screen == nullptr) return 1;
      screen->SetTitle(kTitleIntroText);
      screen->SetSoftkeys(RES_SOFTKEY_ACCEPT, RES_SOFTKEY_BACK, true, true);
      const CGameConfig* config = Config();
      screen->SetText(config != nullptr ? config->m_introText.GetBuffer() : nullptr);
      screen->SetMovie(RES_LAYOUT_MOVIE_MESSAGE);
      screen->SetMargins(6, 0);
      node = screen;
      break;
    }
    case State_NetworkWarning:
    case State_SilentQuestion:
    case State_SoundQuestion: {
      // Only the network warning gets a back softkey, and backing out of it exits the app in
      // OnStateDone.
      CMenuScreen* menu = YesNoMenu(RES_SOFTKEY_ACCEPT, stateId == State_NetworkWarning ? RES_SOFTKEY_BACK : 0);
      if (menu == nullptr) return 1;
      if (stateId == State_NetworkWarning) {
        menu->SetHeader(kHeaderNetwork);
      } else if (stateId == State_SilentQuestion || IsSilentCase()) {
        menu->SetHeader(kHeaderSilent);
      } else {
        menu->SetTitle(kTitleSound);
      }
      node = menu;
      break;
    }
    case State_Language:
      // The menu has room for ten names.
      node = CreateLanguageMenu(m_localeNames, kMaxLocales, &m_localeCount, 0, kQuestionStyle);
      if (node == nullptr) return 1;
      break;
    case State_Logo: {
      CVexLogoScreen* logo = new (std::nothrow) CVexLogoScreen();
      if (logo == nullptr) return 1;
      // Returns early so the logo keeps its smaller surface instead of the default one below.
      Surface(logo, 64, 25600);
      *outNode = logo;
      return 0;
    }
    case State_FirstSplash:
    case State_SecondSplash: {
      CIntroScreen* splash = new (std::nothrow) CIntroScreen();
      if (splash == nullptr) return 1;
      if (stateId == State_FirstSplash) {
        splash->SetResources(0xFFFFFFFF, kFirstSplashImage, kSplashMs);
      } else {
        // The intro music plays on into the front end: its resource stays
        // held until the resource manager shuts down.
        CResourceManager* resources = CApp::GetResourceManager();
        CResource* music = nullptr;
        if (resources != nullptr) resources->GetResourceByHandle(RES_INTRO_SPLASH, &music);
        ASSERT_TEXT(music != nullptr, "pRes");
        ICMediaPlayer* player = ICMediaPlayer::Find();
        if (music != nullptr && player != nullptr && music->GetClassId() == ClassId_CResourceMedia) {
          player->PlaySound(static_cast<CMedia*>(music->GetObject()), 0, 0);
        }
        splash->SetResources(0xFF000000, kSecondSplashImage, kSplashMs);
        splash->SetStyle(kSecondSplashStyle);
      }
      node = splash;
      break;
    }
    case State_SaveNotice: {
      CMessageScreen* screen = new (std::nothrow) CMessageScreen();
      if (screen == nullptr) return 1;
      screen->SetTitle(kTitleSaveNotice);
      screen->SetSoftkeys(RES_SOFTKEY_ACCEPT, 0, true, true);
      screen->SetText(kTextSaveNotice);
      node = screen;
      break;
    }
    default:
      ASSERT_NOT_REACHED();
      return 1;
  }
  Surface(node);
  *outNode = node;
  return 0;
}

void CIntroScene::OnStateDone(u32 stateId, CNode* node) {
  ASSERT_TEXT(node != nullptr, "pState != NULL");
  if (node == nullptr) return;
  const u32 result = node->GetResult();
  const bool accepted = result == NodeResult_Accept;
  switch (stateId) {
    // For the states that end the scene on a non-accept result, that end is always result 2.
    case State_Loading:
      if (accepted) {
        RequestTransition(State_FirstSplash, Transition_Replace);
      } else {
        SetResult(2);
      }
      return;
    case State_IntroText:
      if (!accepted) {
        SetResult(2);
        return;
      }
      // Acceptance is saved at once, so later starts skip the intro text in RequestStartChoice.
      if (COptionsMgr* options = COptionsMgr::GetInstance()) {
        options->SetIntroAccepted();
        options->Save();
      }
      RequestStartChoice(false, Transition_Replace, Transition_Push);
      return;
    case State_NetworkWarning: {
      // Back exits the app. Any other non-accept result leaves the current state in place.
      if (result == NodeResult_Back) {
        RequestAppExit();
        return;
      }
      if (!accepted) return;
      // Yes continues to the question chosen by IsSilentCase. No exits the app.
      const i32 item = static_cast<CMenuScreen*>(node)->GetSelected();
      if (item == kItemYes) {
        RequestTransition(IsSilentCase() ? State_SilentQuestion : State_SoundQuestion, Transition_Push);
      } else if (item == kItemNo) {
        RequestAppExit();
      } else {
        ASSERT_NOT_REACHED();
      }
      return;
    }
    case State_SilentQuestion: {
      if (!accepted) {
        SetResult(2);
        return;
      }
      const i32 item = static_cast<CMenuScreen*>(node)->GetSelected();
      if (item == kItemYes) {
        // Yes to the silent question continues with sound off in both the options and the player.
        if (COptionsMgr* options = COptionsMgr::GetInstance()) options->SetSoundOn(false);
        if (ICMediaPlayer* player = ICMediaPlayer::Find()) player->SetSoundEnabled(false);
        RequestTransition(State_Logo, Transition_Replace);
      } else if (item == kItemNo) {
        RequestAppExit();
      } else {
        ASSERT_NOT_REACHED();
      }
      return;
    }
    case State_SoundQuestion: {
      if (!accepted) {
        SetResult(2);
        return;
      }
      const bool yes = static_cast<CMenuScreen*>(node)->GetSelected() == kItemYes;
      COptionsMgr* options = COptionsMgr::GetInstance();
      ICMediaPlayer* player = ICMediaPlayer::Find();
      // The silent case is checked again, so a sound question can still act as the silent one: no
      // exits, and yes turns sound off.
      if (IsSilentCase()) {
        if (!yes) {
          RequestAppExit();
          return;
        }
        if (options != nullptr) options->SetSoundOn(false);
      } else if (options != nullptr) {
        if (yes) {
          options->SetVibrationOn(false);
          options->SetSoundOn(true);
          if (options->GetVolume() == 0) {
            options->SetVolume(kFirstVolume);
            if (player != nullptr) player->SetVolume(kFirstVolume);
          }
        } else {
          options->SetSoundOn(false);
        }
      }
      // Pushes the final sound and vibration options to the media player. The volume was already
      // set directly above.
      ApplySoundOptions();
      RequestTransition(State_Logo, Transition_Replace);
      return;
    }
    case State_Language:
      if (!accepted) {
        SetResult(2);
        return;
      }
      // After a language choice, whichever question follows replaces the language menu.
      ApplyLanguageChoice(node);
      RequestStartChoice(true, Transition_Replace, Transition_Replace);
      return;
    case State_Logo:
      if (accepted) {
        RequestTransition(State_Loading, Transition_Replace);
      } else {
        SetResult(2);
      }
      return;
    case State_FirstSplash:
      if (accepted) {
        RequestTransition(State_SecondSplash, Transition_Replace);
      } else {
        SetResult(2);
      }
      return;
    case State_SecondSplash: {
      if (!accepted) {
        SetResult(2);
        return;
      }
      const CSaveGameMgr* saved = CSaveGameMgr::GetInstance();
      // A failed save load shows the notice before finishing. Otherwise the scene finishes with 1
      // here.
      if (saved != nullptr && saved->HasLoadFailed()) {
        RequestTransition(State_SaveNotice, Transition_Replace);
      } else {
        SetResult(1);
      }
      return;
    }
    case State_SaveNotice:
      SetResult(accepted ? 1 : 2);
      return;
    default:
      ASSERT_NOT_REACHED();
      return;
  }
}
