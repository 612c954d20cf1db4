// A program made of the program shell and the test application, for running
// the shell end to end before the game exists. It prints every record the
// application is handed and every action the key mapping delivers. Run it
// headless with a script, e.g.
//   STRUMVALE_HOST=headless STRUMVALE_SCRIPT=end_key.script shell_app
// or on a desktop with STRUMVALE_HOST=sdl (Return fires the action, F4 ends).
#include <cstdio>
#include <new>

#include "CAppPlatformData.h"
#include "ShellTestApp.h"

CApp* CreateApp(CAppPlatformData** platformData) {
  CShellTestApp* app = new (std::nothrow) CShellTestApp(nullptr);
  if (app != nullptr) app->m_print = true;
  if (platformData != nullptr) *platformData = app;
  // Unbuffered, so that a run cut short still shows what happened.
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  return app;
}
