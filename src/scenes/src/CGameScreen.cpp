/*
 * Hosts an owned game object inside a softkey screen. Lifecycle calls and each frame's Update,
 * Paint and HandleMessage run the base screen's step and then forward to the game. Exit and the
 * destructor delete the game, so after Exit every forward is skipped. Results go back through
 * SetResult: Back on suspend, clamshell close, interrupt or the game's back event, and Accept once
 * the game reports its song over.
 */
#include "CGameScreen.h"

#include "CPlayerStats.h"
#include "CStrumvaleGame.h"
#include "Debug.h"
#include "EventIds.h"
#include "GameKeyMappings.h"
#include "ScreenSupport.h"

CGameScreen::CGameScreen() : m_pGame(nullptr) {}

CGameScreen::~CGameScreen() {
  delete m_pGame;
  m_pGame = nullptr;
}

// Returns 1 without entering the base screen when no game object was attached.
i32 CGameScreen::Enter() {
  ASSERT_TEXT(m_pGame != nullptr, "m_pGame");
  if (m_pGame == nullptr) return 1;
  CSoftkeyScreen::Enter();
  m_pGame->Enter();
  return 0;
}

void CGameScreen::Exit() {
  CSoftkeyScreen::Exit();
  if (m_pGame == nullptr) return;
  m_pGame->Exit();
  delete m_pGame;
  m_pGame = nullptr;
}

void CGameScreen::Activate() {
  CSoftkeyScreen::Activate();
  SetGameKeyMappings();
  if (m_pGame != nullptr) m_pGame->Activate();
}

void CGameScreen::Deactivate() {
  CSoftkeyScreen::Deactivate();
  ClearGameKeyMappings();
  if (m_pGame != nullptr) m_pGame->Deactivate();
}

bool CGameScreen::HandleMessage(u32 id, uptr p1, uptr p2) {
  // The softkeys and the widget tree see every event once, first.
  const bool screenHandled = CSoftkeyScreen::HandleMessage(id, p1, p2);
  // Lifecycle events are consumed here, so the game never sees them. Only unlisted ids reach the
  // game, and if it declines one, the base screen's answer stands.
  switch (id) {
    case EventId_AppSuspend:
    case EventId_ClamshellClose:
    case EventId_AppInterrupt:
    case EventId_GameBack:
      SetResult(NodeResult_Back);
      return true;
    case EventId_DebugEndSong:
      if (CPlayerStats* stats = CPlayerStats::GetInstance()) stats->m_songEndState = SongEnd_Completed;
      return true;
    case EventId_Repaint:
    case EventId_ClamshellOpen:
    case EventId_AppResume:
    case EventId_AppRefocus:
      return true;
    default:
      if (m_pGame != nullptr && m_pGame->HandleMessage(id, p1, p2)) return true;
      return screenHandled;
  }
}

bool CGameScreen::Update(u32 elapsedMs) {
  CSoftkeyScreen::Update(elapsedMs);
  if (m_pGame == nullptr) return true;
  m_pGame->Update(elapsedMs);
  if (m_pGame->IsSongOver()) SetResult(NodeResult_Accept);
  return true;
}

bool CGameScreen::Paint() {
  if (m_pGame != nullptr) m_pGame->Paint();
  // A repaint is requested every frame after the game draws, so the widget tree is redrawn over it
  // each time.
  m_root.RequestRepaint();
  CSoftkeyScreen::Paint();
  return true;
}

void CGameScreen::Layout() {
  CSoftkeyScreen::Layout();
  m_root.SetTransparent(true);
}

void CGameScreen::RestartSong() {
  if (m_pGame != nullptr) m_pGame->RestartSong();
}
