#pragma once
// Drawing utilities on the 2-D renderer (ICGraphics2d::GetInstance): filled
// rectangles and lines, rectangle borders and tiled images. Colours are
// 0xAARRGGBB. Positions are in pixels under the renderer's current
// transform. Without a render target nothing is drawn. UI thread only.
#include "CRect.h"
#include "SvTypes.h"

class ICRenderSurface;

// Skip-mask bits of CDrawUtil::DrawRectBorder: a set bit leaves that band out.
enum : u32 {
  DrawBorder_SkipTop = 0x1,
  DrawBorder_SkipBottom = 0x2,
  DrawBorder_SkipLeft = 0x4,
  DrawBorder_SkipRight = 0x8,
};

class CDrawUtil {
 public:
  CDrawUtil() = delete;

  // One primitive of two vertices in the colour: Primitive_RectList fills
  // the rectangle with corners (x0, y0) and (x1, y1), Primitive_LineList
  // draws the line between them. The colour key test is off for the draw;
  // so is the alpha test when the colour's alpha is above 240. The caller's
  // states are restored afterwards. Corners are taken as 16-bit values.
  static void DrawRectOrLine(i32 x0, i32 y0, i32 x1, i32 y1, u32 argb, u32 primitiveType);

  // Fills up to four bands of the given thickness along the inside of r:
  // top (x, y, w, t), bottom (x, y + h - t, w, t), left (x, y, t, h), right
  // (x + w - t, y, t, h), leaving out those whose DrawBorder_Skip* bit is set.
  static void DrawRectBorder(const CRect* r, u32 argb, i32 thickness, u32 skipMask);

  // Covers (x0, y0)-(x1, y1) with copies of image, row by row from the
  // top-left; the last column and row show the top-left part of the image.
  // Nothing for a NULL or empty image.
  static void TileImage(ICRenderSurface* image, i32 x0, i32 y0, i32 x1, i32 y1);
};

// Fills the rectangle {x, y, w, h} with the colour.
void FillRectColor(i32 x, i32 y, i32 w, i32 h, u32 argb);
// Fills the rectangle r with the colour.
void FillRectS16(const CRect* r, u32 argb);
