// The 2-D renderer factory of programs without a display (the platform
// binding supplies its own): the portable software renderer.
#include <new>

#include "CGraphics2d_Lite.h"

ICGraphics2d* CreateGraphics2d() { return new (std::nothrow) CGraphics2d_Lite(); }
