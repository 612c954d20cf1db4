// The off-screen surface factory of programs without a display. As on the
// device, the UI nodes get no surface of their own and draw straight into
// the target.
#include "PlatformFactories.h"

ICRenderSurface* CreateOffScreenSurface() { return nullptr; }
