// The platform's render-surface factory.
#include <new>

#include "CRenderSurface.h"
#include "ICGraphicsResource.h"

ICRenderSurface* CreateRenderSurface(u32 abstraction, u32 type, u32 targetability) {
  if (abstraction == GraphicsAbstraction_Software) {
    // Off-screen software surfaces; the software renderer can draw into them.
    if (type == 0 && targetability <= 1) return new (std::nothrow) CRenderSurface_SW_OffScreen();
    return nullptr;
  }
  // The hardware device makes window surfaces only (with the DirectDraw
  // binding); no hardware surface is made without it, and never an
  // off-screen one.
  return nullptr;
}
