// The graphics factories of the binding and the empty platform service.
// Built as the object library sv_win32_graphics (not into sv_win32): a
// program links it, while tests and tools without a display link the memory
// device's factories (sv_graphics_memory) in its place.
#include <new>

#include "CApp.h"
#include "CGraphics2d_Lite.h"
#include "CGraphics_WinMobile.h"
#include "PlatformFactories.h"

ICGraphics* CreateGraphics() { return new (std::nothrow) CGraphics_WinMobile(); }

ICGraphics2d* CreateGraphics2d() { return new (std::nothrow) CGraphics2d_Lite(); }

ICRenderSurface* CreateOffScreenSurface() { return nullptr; }

CNullPlatformService* CreateNullPlatformService() { return new (std::nothrow) CNullPlatformService(); }

CNullPlatformService::CNullPlatformService() : CSingleton(ClassId_ICMoviePlayer) {}

CNullPlatformService::~CNullPlatformService() {
  CApp* app = CApp::GetInstance();
  if (app != nullptr && app->m_pPlatformService1 == static_cast<void*>(this)) app->m_pPlatformService1 = nullptr;
}

bool CNullPlatformService::ReservedQuery(u32) { return false; }

void CNullPlatformService::ReservedOperation() {}

bool CNullPlatformService::ReservedState() { return false; }
