/*
 * Runs a network request as a small state machine: it opens on a progress screen and replaces it
 * with one of three message screens when a request fails, a song download fails, or the server
 * refuses. Update polls the network, leaderboard, configuration and song list managers each frame,
 * remembers on its first call which request type to watch, and sets the scene's result when that
 * request completes or the downloaded song has loaded. OnStateDone maps each child screen's result
 * to the scene's, undoing a registration or a partly loaded song when the user backs out of
 * progress. m_messageTextId, m_compact and m_showPercentage shape the screens as they are created.
 */
#include "CNetProgressScene.h"

#include <new>

#include "CGameConfig.h"
#include "CLeaderBoard.h"
#include "CMessageScreen.h"
#include "CNetworkMgr.h"
#include "CPlayerStats.h"
#include "CProgressScreen.h"
#include "CSong.h"
#include "CSongListMgr.h"
#include "Debug.h"
#include "ScreenSupport.h"

namespace {

// Margins of a compact scene's screens, and of the message screens.
constexpr i32 kCompactMarginH = 6;
constexpr i32 kCompactMarginV = 8;
constexpr i32 kMessageMarginH = 6;
constexpr i32 kMessageMarginV = 0;
// Style of the failed-download message: transparent, centred, middle.
constexpr u32 kDownloadFailedStyle = ScreenStyle_Transparent | ScreenStyle_Centred | ScreenStyle_Middle;

// True for the load phases from SongLoad_StreamBuffer to SongLoad_FileSteps inclusive, which needs
// those phases to be numbered consecutively.
bool IsLoadingPhase(u32 phase) { return phase >= SongLoad_StreamBuffer && phase <= SongLoad_FileSteps; }

}  // namespace

CNetProgressScene::CNetProgressScene()
    : m_registrationReset(0),
      m_compact(0),
      m_messageTextId(0),
      m_watchedType(NetRequest_None),
      m_showPercentage(0),
      m_watching(0) {}

i32 CNetProgressScene::Enter() {
  CStateMachineNode::Enter();
  // The progress screen is pushed at once, so the scene always has a state to show.
  RequestTransition(State_Progress, Transition_Push);
  return 0;
}

// Returns 0 on success and for state 0, which makes no node, and 1 when allocation fails or the
// state is unknown; outNode stays null unless a screen was made.
i32 CNetProgressScene::CreateStateNode(CNode** outNode, u32 stateId) {
  *outNode = nullptr;
  switch (stateId) {
    case 0:
      return 0;
    case State_Progress: {
      CProgressScreen* screen = new (std::nothrow) CProgressScreen();
      if (screen == nullptr) return 1;
      const CPlayerStats* stats = CPlayerStats::GetInstance();
      // The first argument is the background colour; image key 0 loads no image, and
      // m_messageTextId becomes the title text id the screen acquires in Load.
      screen->SetResources(0xFF000000, 0, m_messageTextId);
      screen->SetTitle(kProgressTitle);
      screen->SetHintTextId(stats != nullptr ? stats->m_hintTextId : 0);
      if (m_compact != 0) screen->SetMargins(kCompactMarginH, kCompactMarginV);
      screen->SetSoftkeys(0, RES_SOFTKEY_BACK, true, true);
      screen->SetProgress(0);
      if (m_showPercentage != 0) screen->ShowPercentage();
      screen->SetMovie(RES_LAYOUT_MOVIE_PROGRESS);
      CreateSceneSurface(screen);
      *outNode = screen;
      return 0;
    }
    case State_RequestFailed:
    case State_DownloadFailed:
    case State_Refused: {
      CMessageScreen* screen = new (std::nothrow) CMessageScreen();
      if (screen == nullptr) return 1;
      // One screen class serves three states: the title tells refused from failed, and the text
      // picks among all three.
      const bool refused = stateId == State_Refused;
      screen->SetTitle(refused ? kRefusedTitle : kFailedTitle);
      if (m_compact != 0) screen->SetMargins(kCompactMarginH, kCompactMarginV);
      screen->SetSoftkeys(0, RES_SOFTKEY_BACK, true, true);
      screen->SetText(refused                              ? kRefusedText
                      : stateId == State_DownloadFailed ? kDownloadFailedText
                                                        : kRequestFailedText);
      screen->SetMovie(RES_LAYOUT_MOVIE_MESSAGE);
      // Called after the compact margins above, so the message margins are the last ones set.
      screen->SetMargins(kMessageMarginH, kMessageMarginV);
      if (stateId == State_DownloadFailed) screen->SetStyle(kDownloadFailedStyle);
      CreateSceneSurface(screen);
      *outNode = screen;
      return 0;
    }
    default:
      ASSERT_NOT_REACHED();
      return 1;
  }
}

CProgressScreen* CNetProgressScene::CurrentProgressScreen() const {
  // Null whenever another state is current, so the progress updates in Update stop once a message
  // screen has replaced it.
  return GetCurrentState() == State_Progress ? static_cast<CProgressScreen*>(GetCurrentNode()) : nullptr;
}

void CNetProgressScene::StepProgressScreen(CProgressScreen* screen) {
  // The bar advances by kBarStep and wraps at 100; with a step of 10, 95 becomes (95 + 10) % 100 =
  // 5.
  screen->SetProgress((screen->GetProgress() + kBarStep) % 100);
  // The time of the frame went to the screen already: this update only
  // lets a finish become the screen's result in this frame.
  screen->Update(0);
}

bool CNetProgressScene::Update(u32 elapsedMs) {
  CStateMachineNode::Update(elapsedMs);
  CNetworkMgr* network = CNetworkMgr::GetInstance();
  if (network == nullptr) return false;
  // The watched type is taken once, on the first Update, so what completion is awaited does not
  // follow later changes of the manager's current request.
  if (m_watching == 0) {
    m_watching = 1;
    m_watchedType = network->GetRequestType();
  }
  // The server refused the name: the registration scene asks again.
  const CLeaderBoard* board = CLeaderBoard::GetInstance();
  // A refused registration ends the scene with Back at once.
  if (board != nullptr && board->IsRegistrationFailed()) {
    SetResult(NodeResult_Back);
    return false;
  }

  // The downloaded song did not load: the application has ended the loading
  // and raised the flag, and the request itself is answered, so nothing else
  // would end the scene. The download is shown as failed.
  CGameConfig* config = CGameConfig::GetInstance();
  if (m_watchedType == NetRequest_Song && config != nullptr && config->IsSongLoadFailed()) {
    // The flag is cleared first so it is acted on once, and a failure screen already shown is not
    // replaced again.
    config->SetSongLoadFailed(false);
    if (GetCurrentState() != State_DownloadFailed) RequestTransition(State_DownloadFailed, Transition_Replace);
    return false;
  }

  CSongListMgr* songs = CSongListMgr::GetInstance();
  const u32 requestType = network->GetRequestType();
  // Outside the song-loading phases the scene follows the network request itself; inside them it
  // waits for the loaded song.
  if (songs == nullptr || !IsLoadingPhase(songs->GetLoadPhase())) {
    const u32 state = GetCurrentState();
    // A completed song download does not accept here, because the song still has to load; any
    // other watched type accepts, and the completion record is cleared so it is not seen again.
    if (m_watchedType == network->GetLastCompletedType() && m_watchedType != NetRequest_Song) {
      SetResult(NodeResult_Accept);
      network->SetLastCompletedType(NetRequest_None);
    } else if (network->GetStatus() == NetStatus_Failed && state != State_RequestFailed &&
               state != State_DownloadFailed) {
      // A failure cancels the request and shows the download or request failure, chosen by the
      // manager's current request type rather than the watched one.
      network->SetCancel(true);
      RequestTransition(requestType == NetRequest_Song ? State_DownloadFailed : State_RequestFailed,
                        Transition_Replace);
    } else if (network->GetStatus() == NetStatus_Refused && state != State_Refused) {
      RequestTransition(State_Refused, Transition_Replace);
    } else if (CProgressScreen* screen = CurrentProgressScreen()) {
      if (requestType == NetRequest_Song) screen->SetPercentage(network->GetPercentCompleted());
      if (network->GetPercentCompleted() >= 100) screen->Finish();
      StepProgressScreen(screen);
    }
    return false;
  }

  // The downloaded song is being loaded.
  if (songs->GetLoadedHistorySong() != nullptr) {
    songs->SetCurSongLoading(nullptr, SongLoad_None);
    SetResult(NodeResult_Accept);
  } else if (CProgressScreen* screen = CurrentProgressScreen()) {
    screen->SetPercentage(network->GetPercentCompleted());
    StepProgressScreen(screen);
  }
  return false;
}

// Called when a child screen ends; the child's result decides the scene's.
void CNetProgressScene::OnStateDone(u32 stateId, CNode* node) {
  ASSERT_TEXT(node != nullptr, "pState != NULL");
  if (node == nullptr) return;
  CNetworkMgr* network = CNetworkMgr::GetInstance();
  const u32 requestType = network != nullptr ? network->GetRequestType() : NetRequest_None;
  switch (stateId) {
    case State_Progress:
      if (node->GetResult() == NodeResult_Back) {
        // Backing out of a registration forgets the identity.
        const bool registration =
            requestType == NetRequest_Register ||
            (requestType == NetRequest_None && network != nullptr &&
             network->GetLastCompletedType() == NetRequest_Register);
        if (registration) {
          // Records that the leaderboard identity was reset by this back-out.
          m_registrationReset = 1;
          if (CLeaderBoard* board = CLeaderBoard::GetInstance()) board->Reset();
        }
        // A download gives its partly loaded song up.
        CSongListMgr* songs = CSongListMgr::GetInstance();
        // A song request or an unfinished load phase gives up the song: its media is released
        // before the loading record is cleared.
        if (songs != nullptr && (requestType == NetRequest_Song || songs->GetLoadPhase() != SongLoad_None)) {
          if (CSong* song = songs->GetCurSongLoading()) song->ReleaseMedia();
          songs->SetCurSongLoading(nullptr, SongLoad_None);
        }
        if (network != nullptr) network->SetCancel(true);
        SetResult(NodeResult_Back);
      } else if (node->GetResult() == NodeResult_Accept && requestType == NetRequest_None) {
        SetResult(NodeResult_Accept);
      }
      break;
    case State_RequestFailed:
    case State_DownloadFailed:
    case State_Refused:
      // Every message screen ends the scene with Back, whatever its own result.
      SetResult(NodeResult_Back);
      break;
    default:
      ASSERT_NOT_REACHED();
      break;
  }
}
