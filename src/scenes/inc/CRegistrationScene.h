#pragma once
// The scene that asks the player for the leaderboard name. A player without
// a user id of the game server registers the name there (the progress of
// the request on a progress scene); a registered player only renames
// locally. The name is typed on the up-down editor, at most 6 characters,
// starting from the stored name or "ROCKER".
//
// States:
//   1 the editor, not registered          2 the editor, registered
//   3 message: the name was not accepted (empty, or beginning with a space)
//   4 the editor, not registered, after the server refused the name
//   5 the editor, registered, after the server refused the name
//   6 the registration's progress scene
// The scene's result: 1 a name was registered or stored, 2 the player backed
// out or the registration failed. The typed name is kept as the local
// player name in any case.
//
// UI thread only.
#include "CStateMachineNode.h"
#include "SvTypes.h"

class CTextUpDownEditScreen;

class CRegistrationScene : public CStateMachineNode {
 public:
  enum : u32 {
    State_EditNew = 1,
    State_EditRegistered = 2,
    State_NotAccepted = 3,
    State_EditNewRefused = 4,
    State_EditRegisteredRefused = 5,
    State_Registering = 6,
  };
  // The screens' texts.
  static constexpr u32 kTitle = 0x21FF0191;
  static constexpr u32 kPromptNew = 0x21FF0192;
  static constexpr u32 kPromptRefused = 0x21FF0193;
  static constexpr u32 kNotAcceptedText = 0x21FF0194;
  static constexpr u32 kPromptRegistered = 0x21FF0195;
  static constexpr u32 kRegisteringText = 0x21FF0198;
  // The longest name, and the name offered when there is none.
  static constexpr i32 kMaxNameChars = 6;
  static constexpr const char16_t* kDefaultName = u"ROCKER";

  CRegistrationScene();

  // The state machine's Enter, then the editor for the player's standing
  // (registered or not, refused or not); the refusal is then forgotten.
  i32 Enter() override;
  // The state machine's update, then the editor at the bottom shows the
  // accept softkey only while it holds a character.
  bool Update(u32 elapsedMs) override;
  i32 CreateStateNode(CNode** outNode, u32 stateId) override;
  void OnStateDone(u32 stateId, CNode* node) override;

 private:
  static bool IsEditorState(u32 state);
  // The editor at the bottom of the stack, NULL when there is none.
  CTextUpDownEditScreen* BottomEditor() const;
  // The bottom editor's text (when not empty) becomes the player name, and
  // scores.dat is saved.
  void KeepTypedName();
};
