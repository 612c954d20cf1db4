// The graphics factories of the binding and the off-screen surface factory.
// Built as the object library sv_win32_graphics (not into sv_win32): a
// program links it, while tests and tools without a display link the memory
// device's factories (sv_graphics_memory) in its place.
#include <new>

#include "CGraphics2d_Lite.h"
#include "CGraphics_WinMobile.h"
#include "PlatformFactories.h"

ICGraphics* CreateGraphics() { return new (std::nothrow) CGraphics_WinMobile(); }

ICGraphics2d* CreateGraphics2d() { return new (std::nothrow) CGraphics2d_Lite(); }

ICRenderSurface* CreateOffScreenSurface() { return nullptr; }
