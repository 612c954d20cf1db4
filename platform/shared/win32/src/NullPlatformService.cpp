// The empty platform service (this platform's movie player). In sv_win32
// itself rather than beside the graphics factories, so that programs and the
// tests that draw on the memory device both have it.
#include <new>

#include "CApp.h"
#include "PlatformFactories.h"

CNullPlatformService* CreateNullPlatformService() { return new (std::nothrow) CNullPlatformService(); }

CNullPlatformService::CNullPlatformService() : CSingleton(ClassId_ICMoviePlayer) {}

CNullPlatformService::~CNullPlatformService() {
  CApp* app = CApp::GetInstance();
  if (app != nullptr && app->m_pPlatformService1 == static_cast<void*>(this)) app->m_pPlatformService1 = nullptr;
}

bool CNullPlatformService::ReservedQuery(u32) { return false; }

void CNullPlatformService::ReservedOperation() {}

bool CNullPlatformService::ReservedState() { return false; }
