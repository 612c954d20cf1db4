#pragma once
// The top of the scene tree. The application object owns it and hands it
// every message, every frame's update and every paint. It is a state machine
// with four states: the intro scene, the shell scene (the front end), the
// game scene (one song) and the exit. Every transition replaces the top, so
// at most one scene is stacked; a scene is made anew each time its state is
// entered and is deleted when it is left.
//
//   finished   result      next
//   intro      1           shell
//   intro      other       exit (the application is asked to exit)
//   shell      1 or 2      game
//   shell      3           none; the application is asked to exit (again at
//                          every update while the shell stays)
//   game       any         shell
//
// The root also holds the resource bank that the intro's loading screen
// fills; CGameData points to it from Enter until the root is deleted.
//
// UI thread only.
#include "CResBank.h"
#include "CStateMachineNode.h"

constexpr u32 ClassId_CRootNode = StringToKey("CRootNode");

// The root's states.
enum : u32 {
  RootState_None = 0,
  RootState_Intro = 1,
  RootState_Shell = 2,
  RootState_Game = 3,
  RootState_Exit = 4,
};

// Results of the shell scene that the root reads (2 leads to the game as
// well).
enum : u32 {
  ShellResult_Play = 1,
  ShellResult_Exit = 3,
};

// Result of the intro scene that leads on to the shell.
constexpr u32 IntroResult_Continue = 1;

class CRootNode : public CStateMachineNode {
 public:
  CRootNode();
  // Forgets CGameData's pointer to the bank when it is this root's.
  ~CRootNode() override;

  // Starts with an empty stack, hands the bank to CGameData and requests the
  // intro (push). 0.
  i32 Enter() override;
  // Exits and deletes the stacked scene, then unloads the bank.
  void Exit() override;
  // The state machine's routing (broadcast ids to every stacked scene, any
  // other id to the current one).
  bool HandleMessage(u32 messageId, uptr p1, uptr p2) override;
  // The scene of a state (none for RootState_None and RootState_Exit; exit
  // asks the application to exit). A state above RootState_Exit is an
  // assertion failure and builds nothing (non-zero).
  i32 CreateStateNode(CNode** outNode, u32 stateId) override;
  // Requests the next state by the finished scene's result (table above).
  void OnStateDone(u32 stateId, CNode* node) override;

  CResBank& GetResBank() { return m_resBank; }

 protected:
  // The scenes: each makes a new scene node of its kind (the intro is
  // CIntroScene), owned by the state stack from then on; NULL while that
  // scene does not exist yet, so the state machine stacks nothing for the
  // state.
  virtual CNode* CreateIntroScene();
  virtual CNode* CreateShellScene();
  virtual CNode* CreateGameScene();

 private:
  CResBank m_resBank;
};
