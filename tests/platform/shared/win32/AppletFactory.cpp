// The program's application factory for the shell tests.
#include <new>

#include "AppletTestUtil.h"

CApp* CreateApp(CAppPlatformData** platformData) {
  if (platformData != nullptr) *platformData = nullptr;
  if (g_factory == nullptr || g_factory->fail) return nullptr;
  CShellTestApp* app = new (std::nothrow) CShellTestApp(&g_factory->log);
  if (app == nullptr) return nullptr;
  ++g_factory->created;
  if (g_factory->configure) g_factory->configure(*app);
  if (platformData != nullptr && !g_factory->noPlatformData) *platformData = app;
  return app;
}
