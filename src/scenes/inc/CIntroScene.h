#pragma once
// The intro: everything between the start of the program and the main menu.
// It asks the start-up questions (language, the configured intro text, the
// network warning, sound on or off), shows the maker's logo, loads the
// shared resources into the root's bank behind a loading screen, and shows
// two splash images, the second with the intro music. It ends with 1 (on to
// the front end) or 2 (the player declined; the root then exits).
//
// The usual run: (language) -> (intro text) -> (network warning) -> sound
// question -> logo -> loading -> first splash -> second splash -> (saved-game
// notice) -> end.
//
// CIntroLoadingScreen is its loading screen: a progress screen over a
// resource bank, which it gives a 25 ms slice at every update until the
// bank is loaded (or has failed: the intro goes on either way).
//
// UI thread only.
#include "CProgressScreen.h"
#include "CStateMachineNode.h"

class CResBank;

constexpr u32 ClassId_CIntroScene = StringToKey("CIntroScene");

class CIntroLoadingScreen : public CProgressScreen {
 public:
  CIntroLoadingScreen();
  ~CIntroLoadingScreen() override;

  // The bank (not owned; NULL loads nothing) starts loading the keyset;
  // the bar waits minMs before the bank gets its first slice.
  void SetBank(CResBank* bank, u32 keysetId, i32 minMs);

  // The action key ends the waiting; the rest is the progress screen's.
  bool HandleMessage(u32 id, uptr p1, uptr p2) override;
  // The progress screen's; then, after the waiting, one slice of the bank:
  // the progress grows by 5 (up to 100) and the screen finishes once the
  // bank is loaded or has failed.
  bool Update(u32 elapsedMs) override;

  bool HasStarted() const { return m_started != 0; }
  bool HasFailed() const { return m_failed != 0; }

 private:
  i32 m_minShowMs;
  i32 m_elapsedMs;
  u8 m_started;
  u8 m_failed;
  CResBank* m_pBank;  // not owned
};

class CIntroScene : public CStateMachineNode {
 public:
  enum : u32 {
    State_Loading = 1,
    State_IntroText = 2,
    State_NetworkWarning = 3,
    State_SilentQuestion = 4,
    State_SoundQuestion = 5,
    State_Language = 6,
    State_Logo = 7,
    State_FirstSplash = 8,
    State_SecondSplash = 9,
    State_SaveNotice = 10,
  };
  // The language menu's room.
  static constexpr u32 kMaxLocales = 10;
  // The resources of the loading screen and of the intro music.
  static constexpr u32 RES_INTRO_KEYSET = 0x05000240;
  static constexpr u32 RES_INTRO_SPLASH = 0x090002C7;

  CIntroScene();
  ~CIntroScene() override;

  // The state machine's Enter, then the first question (the language menu
  // first when it must be asked); the menu sprites are loaded at once; the
  // shell's hand-over flags are cleared. 0.
  i32 Enter() override;
  // The back key never leaves a start-up screen by itself.
  bool HandleMessage(u32 messageId, uptr p1, uptr p2) override;
  i32 CreateStateNode(CNode** outNode, u32 stateId) override;
  void OnStateDone(u32 stateId, CNode* node) override;

  u32 GetLocaleNameCount() const { return m_localeCount; }

 private:
  // The first question from the intro text on (or from the network warning
  // on, without the intro text): states 2 and 3 with textKind, 4 and 5 with
  // soundKind.
  void RequestStartChoice(bool withIntroText, u32 textKind, u32 soundKind);
  // The sound question in its silent form: the device has no sound and
  // the manner-mode detection is on.
  static bool IsSilentCase();
  static void ApplySoundOptions();

  const char16_t* m_localeNames[kMaxLocales];
  u32 m_localeCount;
};
