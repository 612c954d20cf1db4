// The program's application factory: the platform shell makes the game's
// application object through it.
#include <new>

#include "CAppPlatformData.h"
#include "CGameApp.h"

CApp* CreateApp(CAppPlatformData** platformData) {
  CGameApp* app = new (std::nothrow) CGameApp();
  if (platformData != nullptr) *platformData = app;
  return app;
}
