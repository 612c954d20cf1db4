#pragma once
// What the program shell of the platform binding needs of the application
// beyond CApp (Init, Shutdown, Tick, HandleEvent), and how it gets the
// application object.
//
// The application (the game's CGameApp) derives from CApp and from
// CAppPlatformData and fills the fields from its configuration (device.conf).
// The shell reads them on the UI thread only:
//   m_resumeDelayMs      VEX_RESUME_DELAY: milliseconds between activation
//                        (or an unattended power state) and EventId_AppResume;
//                        0 = at once
//   m_soundRecheck       set by the shell when a power notification other
//                        than the unattended state arrives; the application
//                        clears it when it has acted on it
//   m_numKeyCodes        NUM_KEY_CODES: pairs in m_keyTable (low 16 bits used)
//   m_keyTable           array of m_numKeyCodes pointers to pairs
//                        {virtual key, key code}; the first pair of a virtual
//                        key wins over the built-in key table; NULL pointers
//                        are skipped
//   m_disableNumpad      VEX_DISABLE_NUMPAD: the digit keys '0'..'9' give no
//                        key events at all
// and calls RequestExit when the player presses the End key.
#include "SvTypes.h"

class CApp;

struct KeyCodePair {
  u16 virtualKey;
  u16 keyCode;
};

class CAppPlatformData {
 public:
  virtual ~CAppPlatformData() {}

  // Ends the program, at once or at the end of the next update.
  virtual void RequestExit() = 0;

  u32 m_resumeDelayMs = 0;
  bool m_soundRecheck = false;
  u32 m_numKeyCodes = 0;
  KeyCodePair** m_keyTable = nullptr;
  bool m_disableNumpad = false;
};

// Supplied by the program (the game, or a test program): a new application
// object, or NULL when it cannot be made. *platformData receives its
// platform-facing part (normally the same object), or NULL when it has none;
// the shell then uses no resume delay and no key table, and the End key ends
// the loop at once. The shell owns the application and deletes it after
// Shutdown; platformData is never deleted separately.
CApp* CreateApp(CAppPlatformData** platformData);
