/*
 * Top of the scene tree: a state machine that starts in the intro, moves between the shell and the
 * game, and ends by asking the game config to exit. Each state's scene is built fresh by
 * CreateStateNode, and every later state replaces the finished one. The root owns a resource bank
 * and publishes its address in the game data singleton from Enter until destruction.
 */
#include "CRootNode.h"

#include <new>

#include "CGameConfig.h"
#include "CGameData.h"
#include "CGameScene.h"
#include "CIntroScene.h"
#include "CShellScene.h"
#include "Debug.h"

namespace {

// The application's exit request (at once or after the next update).
void RequestAppExit() {
  // Does nothing when there is no game config instance.
  if (CGameConfig* config = CGameConfig::GetInstance()) config->RequestExit();
}

}  // namespace

CRootNode::CRootNode() : CStateMachineNode(ClassId_CRootNode) {}

CRootNode::~CRootNode() {
  // The flags may outlive the root: they must not keep pointing at its bank.
  if (CSingleton* found = CSingleton::Find(ClassId_CGameData)) {
    CGameData* data = static_cast<CGameData*>(found);
    if (data->m_pResBank == &m_resBank) data->m_pResBank = nullptr;
  }
}

i32 CRootNode::Enter() {
  CStateMachineNode::Enter();
  // The bank is published before the intro is pushed, so scenes created afterwards can find it.
  if (CGameData* data = CGameData::GetInstance()) data->m_pResBank = &m_resBank;
  RequestTransition(RootState_Intro, Transition_Push);
  return 0;
}

void CRootNode::Exit() {
  CStateMachineNode::Exit();
  // Bank resources are released after the base exit has run.
  m_resBank.Unload();
}

bool CRootNode::HandleMessage(u32 messageId, uptr p1, uptr p2) {
  return CStateMachineNode::HandleMessage(messageId, p1, p2);
}

i32 CRootNode::CreateStateNode(CNode** outNode, u32 stateId) {
  *outNode = nullptr;
  switch (stateId) {
    case RootState_None:
      return 0;
    case RootState_Intro:
      *outNode = CreateIntroScene();
      return 0;
    case RootState_Shell:
      *outNode = CreateShellScene();
      return 0;
    case RootState_Game:
      *outNode = CreateGameScene();
      return 0;
    // The exit state creates no node; it only requests the exit and reports success.
    case RootState_Exit:
      RequestAppExit();
      return 0;
    default:
      ASSERT_NOT_REACHED();
      return 1;
  }
}

void CRootNode::OnStateDone(u32 stateId, CNode* node) {
  ASSERT_TEXT(node != nullptr, "pState != NULL");
  if (node == nullptr) return;
  const u32 result = node->GetResult();
  switch (stateId) {
    case RootState_Intro:
      // An intro that ends with any result other than IntroResult_Continue exits the application.
      RequestTransition(result == IntroResult_Continue ? RootState_Shell : RootState_Exit, Transition_Replace);
      return;
    case RootState_Shell:
      // Both ShellResult_Play and result 2 start the game, and ShellResult_Exit exits. Any other
      // result asserts and requests no transition.
      if (result == ShellResult_Play || result == 2) {
        RequestTransition(RootState_Game, Transition_Replace);
      } else if (result == ShellResult_Exit) {
        RequestAppExit();
      } else {
        ASSERT_NOT_REACHED();
      }
      return;
    case RootState_Game:
      // Whatever result the game ends with, control goes back to the shell.
      RequestTransition(RootState_Shell, Transition_Replace);
      return;
    case RootState_None:
    case RootState_Exit:
      return;
    default:
      ASSERT_NOT_REACHED();
      return;
  }
}

// Each factory returns null when allocation fails, and CreateStateNode then still reports 0 with
// outNode null.
CNode* CRootNode::CreateIntroScene() { return new (std::nothrow) CIntroScene(); }

CNode* CRootNode::CreateShellScene() { return new (std::nothrow) CShellScene(); }

CNode* CRootNode::CreateGameScene() { return new (std::nothrow) CGameScene(); }
