#pragma once
// The screen as the game sees it: the graphics target surface.
#include "CRect.h"
#include "SvTypes.h"

// {0, 0, width, height} of the graphics target surface; all 0 while there is
// no graphics object or no target.
void GetScreenRect(CRect* out);
// Clips the rectangle to the screen in place.
void ClipToScreen(CRect* rect);
i32 GetScreenWidth();
i32 GetScreenHeight();
