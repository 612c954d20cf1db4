#pragma once
// Line drawing directly into a bitmap slot of the rasteriser's
// TBitmapManager.
#include "SvTypes.h"

class TBitmapManager;

// Draws the line from (x0, y0) to (x1, y1), both end points included, into
// level 0 of the slot (integer Bresenham; x-major when |dy| <= |dx|). The
// channels are clamped to 0..255 and packed for the slot's format:
//   A8R8G8B8    u32 a << 24 | r << 16 | g << 8 | b
//   X14R6G6B6   u32 (r >> 2) << 12 | (g >> 2) << 6 | b >> 2
//   R8G8B8      three bytes r, g, b
//   R5G6B5      u16 (r & 0xF8) << 8 | (g & 0xFC) << 3 | b >> 3
//   A1R5G5B5    u16 (a & 0x80) << 8 | (r & 0xF8) << 7 | (g & 0xF8) << 2 | b >> 3
//   A4R4G4B4    u16 (a & 0xF0) << 8 | (r & 0xF0) << 4 | (g & 0xF0) | b >> 4
//   R4G4B4      u16 (r & 0xF0) << 4 | (g & 0xF0) | b >> 4
//   A8L8        u16 g << 8 | b
//   L8, A8, I8  byte r
//   ARGB_fixed  four u32 words a, r, g, b
//   Z32         u32 r << 8
// Points outside the slot are skipped one by one (the walk goes on; stretches
// wholly outside are passed over without visiting each point). A null
// manager, a slot number outside the table, a free slot or one of any other
// format draws nothing.
void DrawSlotLine(TBitmapManager* mgr, u32 slot, i32 x0, i32 y0, i32 x1, i32 y1, u32 a, u32 r, u32 g, u32 b);

// The packed pixel of DrawSlotLine for a format (channels clamped to 0..255
// first): bytes written to out (at most 16), 0 for a format it does not draw.
u32 PackSlotPixel(u32 format, u32 a, u32 r, u32 g, u32 b, u8 out[16]);
