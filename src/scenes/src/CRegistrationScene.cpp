/*
 * Runs the player-name registration flow as a state machine of pushed screens. Enter picks one of
 * four editor states from two facts: whether the leaderboard holds a user id and whether the last
 * registration failed. CreateStateNode builds the editor, message or network-progress node for
 * each state, and OnStateDone reads each finished node's result to request the next state or to
 * set the scene's own result. Update keeps the editor's accept softkey enabled only while the
 * editor holds text. The typed name is written back to the leaderboard singleton and saved on
 * several exits, and the board's failure flag is cleared once it has been consumed.
 */
#include "CRegistrationScene.h"

#include <new>

#include "CLeaderBoard.h"
#include "CMessageScreen.h"
#include "CNetProgressScene.h"
#include "CNetworkMgr.h"
#include "CPlayerStats.h"
#include "CTextUpDownEditScreen.h"
#include "Debug.h"
#include "ScreenSupport.h"

namespace {

// Style of the editors: transparent, content in the middle.
constexpr u32 kEditorStyle = ScreenStyle_Transparent | ScreenStyle_Middle;

// True only for an existing board whose user id differs from the unregistered marker; a null board
// counts as unregistered.
bool HasUserId(const CLeaderBoard* board) {
  return board != nullptr && board->GetUserId() != IPlayerIdentity::kUnregistered;
}

}  // namespace

CRegistrationScene::CRegistrationScene() {}

// The four editor states share one node type, so BottomEditor and CreateStateNode test membership
// in this set rather than a single id.
bool CRegistrationScene::IsEditorState(u32 state) {
  return state == State_EditNew || state == State_EditRegistered || state == State_EditNewRefused ||
         state == State_EditRegisteredRefused;
}

// Returns the node at index 0 as an editor only when that slot's state is an editor state. A
// message or progress node there gives null, which keeps the static_cast from being applied to a
// different node type.
CTextUpDownEditScreen* CRegistrationScene::BottomEditor() const {
  return GetStateCount() > 0 && IsEditorState(GetStateAt(0)) ? static_cast<CTextUpDownEditScreen*>(GetNodeAt(0))
                                                             : nullptr;
}

i32 CRegistrationScene::Enter() {
  CStateMachineNode::Enter();
  CLeaderBoard* board = CLeaderBoard::GetInstance();
  const bool registered = HasUserId(board);
  const bool refused = board != nullptr && board->IsRegistrationFailed();
  // The state comes from two flags: registered and refused gives State_EditRegisteredRefused,
  // unregistered and refused gives State_EditNewRefused, otherwise State_EditRegistered or
  // State_EditNew.
  u32 state = registered ? State_EditRegistered : State_EditNew;
  if (refused) state = registered ? State_EditRegisteredRefused : State_EditNewRefused;
  RequestTransition(state, Transition_Push);
  // The failure flag is cleared only after it has chosen the state, so a later entry shows the
  // refused prompt only if a new attempt fails.
  if (board != nullptr) board->SetRegistrationFailed(false);
  return 0;
}

bool CRegistrationScene::Update(u32 elapsedMs) {
  CStateMachineNode::Update(elapsedMs);
  if (CTextUpDownEditScreen* editor = BottomEditor()) {
    // Re-evaluated every frame so the accept softkey follows the text as it is typed: at length 0
    // the left softkey id is 0, leaving only back.
    editor->ChangeSoftkeys(editor->GetLength() >= 1 ? RES_SOFTKEY_ACCEPT : 0, RES_SOFTKEY_BACK, true, true);
  }
  return false;
}

i32 CRegistrationScene::CreateStateNode(CNode** outNode, u32 stateId) {
  *outNode = nullptr;
  // All four editor states build the same editor and differ only in the prompt. EditNew and
  // EditRegistered have their own prompts, and both refused states share kPromptRefused.
  if (IsEditorState(stateId)) {
    CTextUpDownEditScreen* editor = new (std::nothrow) CTextUpDownEditScreen();
    if (editor == nullptr) return 1;
    const CLeaderBoard* board = CLeaderBoard::GetInstance();
    const char16_t* name = board != nullptr ? board->GetPlayerName() : nullptr;
    editor->SetTitle(kTitle);
    editor->SetPromptTextId(stateId == State_EditNew                                            ? kPromptNew
                            : stateId == State_EditRegistered                                   ? kPromptRegistered
                                                                                                : kPromptRefused);
    // The stored player name prefills the editor, with kDefaultName used when the board or the
    // name is missing; accept is offered at once only if that text is non-empty.
    const char16_t* text = name != nullptr ? name : kDefaultName;
    editor->SetSoftkeys(text[0] != 0 ? RES_SOFTKEY_ACCEPT : 0, RES_SOFTKEY_BACK, true, true);
    editor->SetText(text);
    editor->SetMaxChars(kMaxNameChars);
    editor->SetStyle(kEditorStyle);
    editor->SetMovie(RES_LAYOUT_MOVIE_MESSAGE);
    CreateSceneSurface(editor);
    *outNode = editor;
    return 0;
  }
  switch (stateId) {
    // State 0 creates no node and reports success with outNode left null.
    case 0:
      return 0;
    case State_NotAccepted: {
      CMessageScreen* screen = new (std::nothrow) CMessageScreen();
      if (screen == nullptr) return 1;
      screen->SetTitle(kTitle);
      screen->SetSoftkeys(0, RES_SOFTKEY_BACK, true, true);
      screen->SetText(kNotAcceptedText);
      CreateSceneSurface(screen);
      *outNode = screen;
      return 0;
    }
    case State_Registering: {
      // The shell scene goes back to its online menu from here.
      if (CPlayerStats* stats = CPlayerStats::GetInstance()) stats->m_registrationReturn = 1;
      // A failed allocation returns 1 with outNode still null.
      CNetProgressScene* scene = new (std::nothrow) CNetProgressScene();
      if (scene == nullptr) return 1;
      scene->SetMessageTextId(kRegisteringText);
      scene->SetCompact(false);
      *outNode = scene;
      return 0;
    }
    // Any other state id asserts and returns 1 as a failure code.
    default:
      ASSERT_NOT_REACHED();
      return 1;
  }
}

// Copies the editor's current text into the board and saves it only when an editor is at index 0,
// the board exists and the text is non-empty, so an empty field never overwrites the stored name.
void CRegistrationScene::KeepTypedName() {
  CTextUpDownEditScreen* editor = BottomEditor();
  CLeaderBoard* board = CLeaderBoard::GetInstance();
  if (editor == nullptr || board == nullptr) return;
  const char16_t* text = editor->GetText();
  if (text[0] == 0) return;
  board->SetPlayerName(text);
  board->SavePlayerData();
}

void CRegistrationScene::OnStateDone(u32 stateId, CNode* node) {
  ASSERT_TEXT(node != nullptr, "pState != NULL");
  if (node == nullptr) return;
  CLeaderBoard* board = CLeaderBoard::GetInstance();
  const u32 result = node->GetResult();
  switch (stateId) {
    case State_EditNew:
    case State_EditNewRefused: {
      // Any result other than accept keeps whatever was typed and ends the scene with
      // NodeResult_Back.
      if (result != NodeResult_Accept) {
        KeepTypedName();
        SetResult(NodeResult_Back);
        break;
      }
      const char16_t* name = static_cast<CTextUpDownEditScreen*>(node)->GetText();
      // A name that is empty or starts with a space, or a missing board, leads to the not-accepted
      // message instead of the server. For example, u" Bob" is rejected because of its first
      // character.
      if (name[0] == 0 || name[0] == u' ' || board == nullptr) {
        RequestTransition(State_NotAccepted, Transition_Push);
        break;
      }
      board->SetPlayerName(name);
      // The name is stored before the request, the request carries the current user id, and the
      // progress state is pushed over the editor before the attempt is marked on the board.
      if (CNetworkMgr* network = CNetworkMgr::GetInstance()) network->RequestRegistration(name, board->GetUserId());
      RequestTransition(State_Registering, Transition_Push);
      board->RegistrationAttempted(true);
      break;
    }
    case State_EditRegistered:
    case State_EditRegisteredRefused: {
      const char16_t* name = static_cast<CTextUpDownEditScreen*>(node)->GetText();
      // For an already registered player the name is only saved locally, never sent to the server;
      // an empty field leaves the stored name unchanged.
      if (name[0] != 0 && board != nullptr) {
        board->SetPlayerName(name);
        board->SavePlayerData();
      }
      // Every result other than back is mapped to accept, so the caller sees only those two
      // values.
      SetResult(result == NodeResult_Back ? NodeResult_Back : NodeResult_Accept);
      break;
    }
    case State_NotAccepted:
      // Reset rather than push returns to a fresh EditNew editor after the message.
      RequestTransition(State_EditNew, Transition_Reset);
      break;
    case State_Registering: {
      if (board != nullptr && board->IsRegistrationFailed()) {
        // The server refused the name: ask again.
        board->SetRegistrationFailed(false);
        // The reset shows the refused prompt. Clearing the flag first means later checks of the
        // board do not see the same refusal again.
        RequestTransition(State_EditNewRefused, Transition_Reset);
        break;
      }
      // Runs before any transition below is requested, so the editor text at index 0, if any, is
      // saved first.
      KeepTypedName();
      const CNetProgressScene* progress = static_cast<const CNetProgressScene*>(node);
      const char16_t* stored = board != nullptr ? board->GetPlayerName() : nullptr;
      // With no stored name after the request, the not-accepted message is shown. Backing out of a
      // reset request returns to a fresh editor. Otherwise the progress node's own result becomes
      // the scene's result.
      if (stored == nullptr || stored[0] == 0) {
        RequestTransition(State_NotAccepted, Transition_Push);
      } else if (progress->WasRegistrationReset() && result == NodeResult_Back) {
        // Backed out of the request: a fresh editor.
        RequestTransition(State_EditNew, Transition_Reset);
      } else {
        SetResult(result);
      }
      break;
    }
    default:
      ASSERT_NOT_REACHED();
      break;
  }
}
