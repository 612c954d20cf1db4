#pragma once
// Platform factories of the binding that have no other home: the off-screen
// surface factory of the UI nodes and the empty platform service. The
// graphics factories (CreateGraphics, CreateGraphics2d) are declared with
// their interfaces and, like the off-screen surface factory, defined in the
// object library sv_win32_graphics, which a program links (tests and tools
// without a display link sv_graphics_memory instead). The empty platform
// service is part of sv_win32 itself.
#include "CSingleton.h"
#include "CStringToKey.h"
#include "SvTypes.h"

class ICRenderSurface;

// The singleton key of the empty platform service: this platform's movie
// player, which has no operations.
constexpr u32 ClassId_ICMoviePlayer = StringToKey("ICMoviePlayer");
static_assert(ClassId_ICMoviePlayer == 0xF0F714A2);

// The empty platform service, this platform's movie player: a singleton
// under ClassId_ICMoviePlayer whose operations do nothing. The application
// creates it once at start-up and caches it in CApp::m_pPlatformService1;
// nothing uses its operations.
class ICMoviePlayer : public CSingleton {
 public:
  ICMoviePlayer();
  // Clears the application's cached pointer when it is this object.
  ~ICMoviePlayer() override;

  // False.
  virtual bool ReservedQuery(u32 argument);
  // Nothing.
  virtual void ReservedOperation();
  // False.
  virtual bool ReservedState();
};

// Always null: nodes that ask for an off-screen surface of their own draw
// straight into the target.
ICRenderSurface* CreateOffScreenSurface();
// A new empty platform service (null without memory); the caller owns it.
ICMoviePlayer* CreateNullPlatformService();
