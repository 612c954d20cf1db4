#pragma once
// Six small scenes that each let the player change one group of settings
// and then end with result 1 (accepted) or 2 (backed out): vibration,
// volume (or sound on and off), the cheat switches, the options page, the
// three appearance choices and the difficulty. The shell and the game
// scene's pause menu push them and read their result.
//
// Settings reach the media player at once and prefs.dat only through the
// save on accept (COptionsMgr::Save); a failed save shows the save-error
// message, after which the vibration and volume menus come back and the
// options scene ends with 1. The cheats, appearance and difficulty scenes
// save nothing (the appearance lives in the player statistics and is saved
// with the saved game by the owner).
//
// A scene that has ended keeps its result until its owner acts on it; its
// finished menu reporting again meanwhile changes nothing.
//
// UI thread only.
#include "CStateMachineNode.h"
#include "CStringToKey.h"

class CMenuScreen;
class CMessageScreen;

constexpr u32 ClassId_CVibrationScene = StringToKey("CVibrationScene");
constexpr u32 ClassId_CVolumeScene = StringToKey("CVolumeScene");
constexpr u32 ClassId_CCheatsScene = StringToKey("CCheatsScene");
constexpr u32 ClassId_COptionsScene = StringToKey("COptionsScene");
constexpr u32 ClassId_CAppearanceScene = StringToKey("CAppearanceScene");
constexpr u32 ClassId_CDifficultyScene = StringToKey("CDifficultyScene");

// The states of the settings scenes.
enum : u32 {
  SettingsState_Choice = 1,     // the scene's menu or page (the appearance's first step)
  SettingsState_SaveError = 2,  // the save-error message (the appearance's second step)
  AppearanceState_Step1 = 1,
  AppearanceState_Step2 = 2,
  AppearanceState_Step3 = 3,
};

class CSettingsScene : public CStateMachineNode {
 public:
  // The save-error message's texts.
  static constexpr u32 kSaveErrorTitle = 0x21FF016D;
  static constexpr u32 kSaveErrorText = 0x21FF016E;

  // Starts empty and asks for state 1 (push). 0.
  i32 Enter() override;

  // Whether the scene runs from the game's pause menu (the options page
  // then keeps a margin).
  void SetInGame(bool inGame) { m_inGame = inGame ? 1 : 0; }
  bool IsInGame() const { return m_inGame != 0; }

 protected:
  explicit CSettingsScene(u32 classId);

  // A menu configured for these scenes: title, softkeys (accept and back
  // images), the items, the selection, the extras (below), style, the
  // menus' layout movie, surface. NULL without memory.
  enum : u32 { Menu_PageToBottom = 1, Menu_SilentAccept = 2 };
  static CMenuScreen* NewMenu(u32 title, const u32* ids, i32 n, i32 selected, u32 extras, u32 style);
  // The save-error message (back softkey only), with or without the
  // menus' layout movie.
  static CMessageScreen* NewSaveError(bool withMovie);
  // prefs.dat written from the options: the scene ends with 1, or the
  // save error follows when it could not be written.
  void SaveThenEnd();
  // The ends the scenes share: a missing node or a report after the scene
  // has ended is left alone; after the save error comes the choice again
  // (with choiceAgain) or the end with 1; back ends with 2. True when the
  // report was taken here, false for an accepted choice (the scene's to
  // apply).
  bool TakeCommonEnd(u32 stateId, CNode* node, bool choiceAgain);
  // The finished node's result, 0 (with the assertion "pState != NULL")
  // for a missing node, and 0 while the scene has ended already.
  u32 ResultOf(CNode* node);
  // The unknown state's assertion; no node.
  static i32 UnknownState(CNode** outNode);

  u8 m_inGame;
};

// Vibration on or off.
class CVibrationScene : public CSettingsScene {
 public:
  static constexpr u32 kTitle = 0x21FF0113;
  static constexpr u32 kOn = 0x21FF013B;
  static constexpr u32 kOff = 0x21FF013C;

  CVibrationScene();
  // State 1: the menu, on the item of the player's vibration switch; state
  // 2: the save error.
  i32 CreateStateNode(CNode** outNode, u32 stateId) override;
  // Accept: vibration on (silencing the player's sound, the option for
  // sound untouched, a 500 ms sample) or off; then the save. Back: 2. After
  // the save error the menu comes back.
  void OnStateDone(u32 stateId, CNode* node) override;

 private:
  u32 m_itemIds[2];
};

// The volume in six steps (10, 8, 6, 4, 2, 0), or sound on and off when the
// device.conf disables volume control.
class CVolumeScene : public CSettingsScene {
 public:
  static constexpr u32 kVolumeTitle = 0x21FF0134;
  static constexpr u32 kSoundTitle = 0x21FF0133;
  static constexpr u32 kVolume10 = 0x21FF0135;  // to kVolume0, two steps apart
  static constexpr u32 kVolume0 = 0x21FF013A;
  static constexpr u32 kSoundOn = 0x21FF013E;
  static constexpr u32 kSoundOff = 0x21FF013F;

  CVolumeScene();
  // State 1: the menu (page to the bottom, silent accept, style 1), on the
  // player's level rounded down to an even one, or the last item while
  // sound is off; state 2: the save error.
  i32 CreateStateNode(CNode** outNode, u32 stateId) override;
  // Accept: any level but 0 switches sound on (unless it must stay muted)
  // and, with sound on, vibration off; level 0 switches sound off; then the
  // level or the sound switch; then the save. Back: 2.
  void OnStateDone(u32 stateId, CNode* node) override;

 private:
  u32 m_itemIds[6];
  i32 m_itemCount;
};

// The cheat switches; toggling one ends the scene (its owner builds a new
// one, so the list shows the new states).
class CCheatsScene : public CSettingsScene {
 public:
  static constexpr u32 kTitle = 0x21FF017F;
  static constexpr i32 kItems = 7;
  // The on-text of each item; its off-text is the next id.
  static const u32 kOnTexts[kItems];

  CCheatsScene();
  // State 1: the menu, each item showing its switch's on- or off-text.
  i32 CreateStateNode(CNode** outNode, u32 stateId) override;
  // Accept: the chosen switch is inverted, result 1; back: 2.
  void OnStateDone(u32 stateId, CNode* node) override;

  // The switch of an on/off text pair ((id - 0x21FF0180) / 2): 0 autoplay,
  // 1 debug read-out, 2 no misses, 3 no bad-press penalty, 4 multiplier
  // lock, 5 single-keypress mode, 6 unlock all. NULL for another pair or
  // without the objects that hold them.
  static u8* SwitchOf(u32 pair);

 private:
  u32 m_itemIds[kItems];
};

// The options page.
class COptionsScene : public CSettingsScene {
 public:
  static constexpr u32 kTitle = 0x21FF013D;

  COptionsScene();
  // State 1: the options screen (margins in the game); state 2: the save
  // error.
  i32 CreateStateNode(CNode** outNode, u32 stateId) override;
  // Accept: the save (then 1, or the save error, after which 1); back: 2.
  void OnStateDone(u32 stateId, CNode* node) override;
};

// Three picture menus in a row; the choices go to the player statistics.
class CAppearanceScene : public CSettingsScene {
 public:
  CAppearanceScene();
  // Steps 1 to 3; locked items of steps 2 and 3 show the locked picture.
  i32 CreateStateNode(CNode** outNode, u32 stateId) override;
  // Accept on an unlocked item: the choice, then the next step (the last
  // ends the scene with 1); on a locked one the step stays. Back: the step
  // before (the first ends the scene with 2).
  void OnStateDone(u32 stateId, CNode* node) override;

  // Item i of a step is unlocked: steps 2 and 3 by bit i (step 2) or 8 + i
  // (step 3) of the unlocked-appearance mask, or the unlock-all switch.
  static bool IsUnlocked(u32 step, i32 i);
};

// The difficulty (0 or 2).
class CDifficultyScene : public CSettingsScene {
 public:
  static constexpr u32 kTitle = 0x21FF01A5;
  static constexpr u32 kEasy = 0x21FF01A6;
  static constexpr u32 kHard = 0x21FF01A8;

  CDifficultyScene();
  i32 CreateStateNode(CNode** outNode, u32 stateId) override;
  // Accept: the difficulty, the menu's result cleared, result 1; back: 2.
  void OnStateDone(u32 stateId, CNode* node) override;

 private:
  u32 m_itemIds[2];
};
