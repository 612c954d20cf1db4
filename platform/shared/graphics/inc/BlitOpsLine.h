#pragma once
// Line (kind 1, BlitLineDesc) and rectangle-fill (kind 3, BlitFillDesc)
// operations: one solid colour drawn into r5g6b5, x14r6g6b6 or x8r8g8b8.
//
// The colour is given in any format ConvertColor accepts and is converted to
// a8r8g8b8 once per call. Plain variants draw black when it cannot be
// converted. _AlphaTest variants take alpha 255 when it cannot be converted,
// draw nothing when its alpha is 0 and otherwise draw it opaque.
// _SrcAlphaBlend variants test alike and then blend every pixel:
// c = (s * a + d * (255 - a)) >> 8 per 8-bit channel.
//
// A line covers max(|dx|, |dy|) pixels from its first end point (one pixel
// when both are 0); the end point (dx, dy) itself is never drawn. Nothing is
// clipped: the caller passes lines and rectangles inside the destination.
#include "BlitUtil.h"
#include "SvTypes.h"

void CBlit_Line_R5G6B5(const BlitLineDesc* desc);
void CBlit_Line_R5G6B5_AlphaTest(const BlitLineDesc* desc);
void CBlit_Line_R5G6B5_AlphaTest_SrcAlphaBlend(const BlitLineDesc* desc);
void CBlit_Line_X14R6G6B6(const BlitLineDesc* desc);
void CBlit_Line_X14R6G6B6_AlphaTest(const BlitLineDesc* desc);
void CBlit_Line_X14R6G6B6_AlphaTest_SrcAlphaBlend(const BlitLineDesc* desc);
void CBlit_Line_X8R8G8B8(const BlitLineDesc* desc);
void CBlit_Line_X8R8G8B8_AlphaTest(const BlitLineDesc* desc);
void CBlit_Line_X8R8G8B8_AlphaTest_SrcAlphaBlend(const BlitLineDesc* desc);

void CBlit_FillRect_R5G6B5(const BlitFillDesc* desc);
void CBlit_FillRect_R5G6B5_AlphaTest(const BlitFillDesc* desc);
void CBlit_FillRect_R5G6B5_AlphaTest_SrcAlphaBlend(const BlitFillDesc* desc);
void CBlit_FillRect_X14R6G6B6(const BlitFillDesc* desc);
void CBlit_FillRect_X14R6G6B6_AlphaTest(const BlitFillDesc* desc);
void CBlit_FillRect_X14R6G6B6_AlphaTest_SrcAlphaBlend(const BlitFillDesc* desc);
void CBlit_FillRect_X8R8G8B8(const BlitFillDesc* desc);
void CBlit_FillRect_X8R8G8B8_AlphaTest(const BlitFillDesc* desc);
void CBlit_FillRect_X8R8G8B8_AlphaTest_SrcAlphaBlend(const BlitFillDesc* desc);

// One axis of a line: the last coordinate drawn, the step and the doubled
// magnitude, from the signed extent d (made non-negative on return).
//   d >= 1: last d - 1, step +1;  d == 0: last 0, step 0;
//   d < 0:  last d + 1, step -1, d becomes -d.   doubled = 2 * |d|.
struct BlitLineAxis {
  i32 m_last = 0;
  i32 m_step = 0;
  i32 m_doubled = 0;
};
// Sets up both axes; dx and dy become their magnitudes.
void CBlit_LineSetup(i32& dx, i32& dy, BlitLineAxis* xAxis, BlitLineAxis* yAxis);
