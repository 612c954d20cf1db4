/*
 * Builds and runs the graphics front for this platform. Init registers an event listener, starts
 * the software path and creates a CGraphics_DDraw as the hardware device. It then creates the
 * full-screen window surface and makes it the target. Shutdown undoes these steps and is also
 * Init's failure path. Present hands hardware targets to the device, and OnEvent rebuilds the
 * window surface when the display changes, as it does after SetOrientation.
 */
#include "CGraphics_WinMobile.h"

#include <new>

#include "CCore.h"
#include "CEvent.h"
#include "CEventListener.h"
#include "CGraphics_DDraw.h"
#include "CRenderSurface.h"
#include "CRenderSurface_DDraw_Window_WinMobile.h"
#include "Debug.h"
#include "EventIds.h"

CGraphics_WinMobile::CGraphics_WinMobile() {}

CGraphics_WinMobile::~CGraphics_WinMobile() {
  ASSERT_TEXT(!m_isInitializedSoftware, "!m_isInitializedSoftware");
  ASSERT_TEXT(!m_isInitialized, "!m_isInitialized");
  // The base destructors must not report the same assertions again.
  if (m_isInitialized || m_isInitializedSoftware || m_hal != nullptr || m_pWindowSurface != nullptr ||
      m_pListener != nullptr) {
    Shutdown();
  }
}

bool CGraphics_WinMobile::Init(const u32* params) {
  if (m_isInitialized) Shutdown();
  ReadGraphicsParams(this, params);

  CEventListener* listener = new (std::nothrow) CEventListener();
  if (listener == nullptr) {
    Shutdown();
    return false;
  }
  m_pListener = listener;
  // The listener calls the static OnEvent, which gets this object back as the listener's user
  // data.
  listener->Init(kListenerHandle, this, &CGraphics_WinMobile::OnEvent);
  listener->Listen(EventId_AppResume, kPriorityDefault);
  listener->Listen(EventId_DisplayChanged, kPriorityDefault);
  listener->Listen(EventId_LayoutChanged, kPriorityDefault);

  InitSoftware();

  CGraphics_DDraw* device = new (std::nothrow) CGraphics_DDraw();
  m_hal = device;
  // m_hal is kept even when the device's Init fails, so Shutdown still shuts the device down and
  // deletes it.
  m_isInitializedHardware = device != nullptr && device->Init(params) ? 1 : 0;

  const bool software = m_isInitializedSoftware != 0;
  const bool hardware = m_isInitializedHardware != 0;
  // Either path is enough; Init fails only when both are missing.
  if (!software && !hardware) {
    Shutdown();
    return false;
  }

  const u32 abstraction = hardware ? GraphicsAbstraction_Hardware : GraphicsAbstraction_Software;
  // Both paths give 3, hardware alone 2, software alone 1.
  const u32 targetability = software && hardware ? 3 : (hardware ? 2 : 1);
  m_pWindowSurface = CreateRenderSurface(abstraction, 1, targetability);

  // Stylus positions are mapped with the reciprocal of the display scale.
  if (CCore* core = CCore::GetInstance()) core->SetScale(m_scale);

  // Creation fails, for example, when the front's scale is not a whole factor; the core has
  // already received the scale either way.
  if (m_pWindowSurface == nullptr || !m_pWindowSurface->Create(kWindowSurfaceParams)) {
    Shutdown();
    return false;
  }

  m_pWindowSurface->SetAsTarget();
  SetFormat(m_pWindowSurface->GetFormat());
  SetClearColor(0, 0, 0, 0);
  SetClearDepth(0x10000);
  SetClearStencil(0);
  m_isInitialized = 1;
  return true;
}

void CGraphics_WinMobile::Shutdown() {
  if (m_pWindowSurface != nullptr) {
    ICRenderSurface* surface = m_pWindowSurface;
    // Cleared before the delete, so code reached from the surface's destructor no longer finds it
    // as the window surface.
    m_pWindowSurface = nullptr;
    delete surface;
  }
  // The window surface goes first because its DirectDraw surfaces were made from the device's
  // DirectDraw object.
  if (m_hal != nullptr) {
    m_hal->Shutdown();
    delete m_hal;
    m_hal = nullptr;
  }
  m_isInitializedHardware = 0;
  ShutdownSoftware();
  SetTarget(nullptr);
  if (m_pListener != nullptr) {
    m_pListener->UnlistenAll();
    delete m_pListener;
    m_pListener = nullptr;
  }
  ResetGraphicsParams(this);
  m_isInitialized = 0;
}

void CGraphics_WinMobile::Present() {
  CRenderSurface* target = m_pTarget;
  if (target == nullptr) return;
  if ((target->m_flags & ICRS_Mask_Software) == 0) {
    ASSERT_TEXT(m_hal != nullptr, "m_hal");
    if (m_hal != nullptr) m_hal->Present();
  } else if ((target->m_flags & ICRS_Flag_Window) != 0) {
    ASSERT_NOT_REACHED();
  }
}

bool CGraphics_WinMobile::OnEvent(CEvent* event, CEventListener* listener) {
  CGraphics_WinMobile* graphics = static_cast<CGraphics_WinMobile*>(listener->GetUserData());
  // Only display changes are handled; the resume and layout events it also listens for return
  // false.
  if (graphics == nullptr || event == nullptr || event->GetEventId() != EventId_DisplayChanged) return false;
  if (ICRenderSurface* surface = graphics->m_pWindowSurface) {
    // Create releases and rebuilds the DirectDraw surfaces for the new display. Its result is not
    // checked, and SetAsTarget does nothing without a primary surface.
    surface->Create(kWindowSurfaceParams);
    surface->SetAsTarget();
  }
  return true;
}
