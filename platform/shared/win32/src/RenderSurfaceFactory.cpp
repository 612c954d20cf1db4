// The platform's render-surface factory.
#include <new>

#include "CRenderSurface.h"
#include "CRenderSurface_DDraw_Window_WinMobile.h"
#include "ICGraphicsResource.h"

ICRenderSurface* CreateRenderSurface(u32 abstraction, u32 type, u32 targetability) {
  if (abstraction == GraphicsAbstraction_Software) {
    // Off-screen software surfaces; the software renderer can draw into them.
    if (type == 0 && targetability <= 1) return new (std::nothrow) CRenderSurface_SW_OffScreen();
    return nullptr;
  }
  // Any other abstraction needs the DirectDraw device (the front's hardware
  // device answering to "DirectDraw"), which makes window surfaces only,
  // never an off-screen one.
  if (!CRenderSurface_DDraw_Window_WinMobile::IsDeviceUp()) return nullptr;
  if (type == 1) return new (std::nothrow) CRenderSurface_DDraw_Window_WinMobile();
  return nullptr;
}
