#pragma once
// The graphics front of the Windows Mobile binding: the portable front
// (CGraphics_HAL, with the software abstraction) brought up on the DirectDraw
// device (CGraphics_DDraw, its m_hal) and the DirectDraw window surface.
// CreateGraphics makes it; the application initialises it at start-up,
// presents through it every frame and shuts it down before deleting it.
//
// UI thread only.
#include "CGraphics.h"
#include "SvTypes.h"
#include "SystemHandles.h"

class CEvent;
class CEventListener;

class CGraphics_WinMobile : public CGraphics_HAL {
 public:
  // The handle of the "Graphics" listener.
  static constexpr u32 kListenerHandle = NameToHandle("Graphics");

  CGraphics_WinMobile();
  // Asserts "!m_isInitializedSoftware" and "!m_isInitialized" (the
  // application shuts graphics down first); what is still up is released all
  // the same.
  ~CGraphics_WinMobile() override;

  // Shuts down first when initialised. Reads the parameter list (keys 1 to
  // 5: ReadGraphicsParams), listens as "Graphics" to EventId_AppResume,
  // EventId_DisplayChanged and EventId_LayoutChanged, brings up the software
  // abstraction and the DirectDraw device (with the same list), makes the
  // window surface (CreateRenderSurface: hardware when the device is up,
  // window type, targetable as the abstractions allow) and gives the display
  // scale to the device services. The window surface is created with
  // kWindowSurfaceParams and becomes the target; the format becomes its
  // format; clear colour (0, 0, 0, 0), depth 0x10000 (stored as 0), stencil
  // 0. False, with everything shut down, when the listener cannot be made,
  // neither abstraction comes up, or the window surface cannot be had or
  // created.
  bool Init(const u32* params) override;
  // Deletes the window surface, shuts the device down and deletes it, shuts
  // the software abstraction down, drops the target and the listener, and
  // puts the parameter fields back to their defaults (border 0xFF000000,
  // scale 1.0, 1.0).
  void Shutdown() override;
  // A hardware target is presented by the device; a software window
  // surface is the assertion "FALSE"; any other software target is left
  // alone.
  void Present() override;

 private:
  // The listener's callback: EventId_DisplayChanged creates the window
  // surface again and makes it the target (handled); every other id is not
  // handled.
  static bool OnEvent(CEvent* event, CEventListener* listener);
};
