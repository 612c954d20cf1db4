#pragma once
// CGraphics (the portable graphics front with the software abstraction) and
// CGraphics_HAL (forwarding to a hardware device) are declared with the
// interface in ICGraphics.h; this header is the one platform classes include.
#include "ICGraphics.h"
