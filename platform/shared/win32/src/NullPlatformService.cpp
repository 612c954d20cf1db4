// The empty platform service (this platform's movie player). In sv_win32
// itself rather than beside the graphics factories, so that programs and the
// tests that draw on the memory device both have it.
#include <new>

#include "CApp.h"
#include "PlatformFactories.h"

ICMoviePlayer* CreateNullPlatformService() { return new (std::nothrow) ICMoviePlayer(); }

ICMoviePlayer::ICMoviePlayer() : CSingleton(ClassId_ICMoviePlayer) {}

ICMoviePlayer::~ICMoviePlayer() {
  CApp* app = CApp::GetInstance();
  if (app != nullptr && app->m_pPlatformService1 == static_cast<void*>(this)) app->m_pPlatformService1 = nullptr;
}

bool ICMoviePlayer::ReservedQuery(u32) { return false; }

void ICMoviePlayer::ReservedOperation() {}

bool ICMoviePlayer::ReservedState() { return false; }
