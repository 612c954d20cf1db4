/*
 * Draws filled rectangles, lines, borders and tiled images through the 2-D renderer singleton. The
 * border and free fill functions go through FillBand into DrawRectOrLine. DrawRectOrLine sets a
 * flat colour, hands the renderer two 16-bit corner vertices and restores every state it changed.
 * TileImage repeats an image over a region by moving the renderer's transform one tile at a time.
 */
#include "CDrawUtil.h"

#include "CRenderSurface.h"
#include "Debug.h"
#include "ICGraphics.h"
#include "ICGraphics2d.h"

namespace {

// A pixel count as 16.16 (wrapping like the 16-bit coordinates it feeds).
i32 ToFixed(i64 v) { return static_cast<i32>(static_cast<u32>(v) << 16); }

// Fills {x, y, w, h}; the corners go on as 16-bit values.
void FillBand(i64 x, i64 y, i64 w, i64 h, u32 argb) {
  // Width and height become the far corner, summed in i64 so the sum cannot overflow before the
  // cast: {10, 20, 30, 5} draws from (10, 20) to (40, 25).
  CDrawUtil::DrawRectOrLine(static_cast<i32>(x), static_cast<i32>(y), static_cast<i32>(x + w), static_cast<i32>(y + h),
                            argb, Primitive_RectList);
}

}  // namespace

void CDrawUtil::DrawRectOrLine(i32 x0, i32 y0, i32 x1, i32 y1, u32 argb, u32 primitiveType) {
  ICGraphics* graphics = ICGraphics::GetInstance();
  const bool hasTarget = graphics != nullptr && graphics->GetTargetSurface() != nullptr;
  ASSERT_TEXT(hasTarget, "ICGraphics::GetInstance()->GetTargetSurface()");
  if (!hasTarget) return;
  ICGraphics2d* g2d = ICGraphics2d::GetInstance();
  if (g2d == nullptr) return;

  // The colour-key test is switched off so that a fill whose colour equals the key still shows.
  g2d->PushState(G2dState_ColorKeyTest);
  g2d->Disable(G2dState_ColorKeyTest);
  // A nearly opaque colour draws without the alpha test.
  const bool opaque = (argb >> 24) > 240;
  // Alpha 241 to 255 counts as opaque; an alpha of 0xF0 (240) keeps the alpha test on.
  if (opaque) {
    g2d->PushState(G2dState_AlphaTest);
    g2d->Disable(G2dState_AlphaTest);
  }
  g2d->SetColor(argb);
  // The i16 casts wrap any corner outside -32768..32767, so callers must keep coordinates in that
  // range.
  const i16 vertices[4] = {static_cast<i16>(x0), static_cast<i16>(y0), static_cast<i16>(x1), static_cast<i16>(y1)};
  g2d->SetVertexSource(2, G2dVertexType_Int16, 4, vertices);
  g2d->DrawPrimitives(primitiveType, 0, 2);
  // The vertices live on this stack frame: the renderer must not keep them.
  g2d->SetVertexSource(0, 0, 0, nullptr);
  // States are popped in the reverse order of their pushes, so the renderer returns exactly to
  // what the caller had.
  if (opaque) g2d->PopState(G2dState_AlphaTest);
  g2d->PopState(G2dState_ColorKeyTest);
}

// Each side is a band of the given thickness inside the rectangle, and the bands overlap at the
// corners; each skipMask bit leaves out one side.
void CDrawUtil::DrawRectBorder(const CRect* r, u32 argb, i32 thickness, u32 skipMask) {
  ASSERT(r != NULL);
  if (r == nullptr) return;
  const i64 x = r->x;
  const i64 y = r->y;
  const i64 w = r->w;
  const i64 h = r->h;
  const i64 t = thickness;
  // For r = {0, 0, 100, 50} and thickness 2, the bands are top {0, 0, 100, 2}, bottom {0, 48, 100,
  // 2}, left {0, 0, 2, 50} and right {98, 0, 2, 50}.
  if ((skipMask & DrawBorder_SkipTop) == 0) FillBand(x, y, w, t, argb);
  if ((skipMask & DrawBorder_SkipBottom) == 0) FillBand(x, y + h - t, w, t, argb);
  if ((skipMask & DrawBorder_SkipLeft) == 0) FillBand(x, y, t, h, argb);
  if ((skipMask & DrawBorder_SkipRight) == 0) FillBand(x + w - t, y, t, h, argb);
}

// Covers [x0, x1) by [y0, y1) row by row, and cuts the last tile of each row and column short; a
// 32-pixel-wide image over x0 = 0, x1 = 80 blits widths 32, 32 and 16.
void CDrawUtil::TileImage(ICRenderSurface* image, i32 x0, i32 y0, i32 x1, i32 y1) {
  if (image == nullptr) return;
  ICGraphics2d* g2d = ICGraphics2d::GetInstance();
  if (g2d == nullptr) return;
  u32 width = 0;
  u32 height = 0;
  image->GetSize(&width, &height);
  // An empty image would never advance.
  if (width == 0 || height == 0) return;
  // A tile is a 16-bit source rectangle.
  const i64 iw = width > 0x7FFF ? 0x7FFF : width;
  const i64 ih = height > 0x7FFF ? 0x7FFF : height;

  // The outer push keeps the caller's transform. The inner push of each row sends the pen back to
  // x0 before the move down by one tile height.
  g2d->PushTransform();
  g2d->Translate(ToFixed(x0), ToFixed(y0));
  for (i64 y = y0; y < y1; y += ih) {
    g2d->PushTransform();
    const i64 h = ih < y1 - y ? ih : y1 - y;
    for (i64 x = x0; x < x1; x += iw) {
      const i64 w = iw < x1 - x ? iw : x1 - x;
      // The source rectangle starts at 0, 0, so a cut tile shows the image's top-left w by h
      // pixels.
      const CRect tile = {0, 0, static_cast<i16>(w), static_cast<i16>(h)};
      g2d->Blit(image, G2dFlip_None, &tile);
      g2d->Translate(ToFixed(w), 0);
    }
    g2d->PopTransform();
    g2d->Translate(0, ToFixed(ih));
  }
  g2d->PopTransform();
}

// Free entry points to the same fill; FillRectS16 reads the rectangle from a CRect.
void FillRectColor(i32 x, i32 y, i32 w, i32 h, u32 argb) { FillBand(x, y, w, h, argb); }

void FillRectS16(const CRect* r, u32 argb) {
  ASSERT(r != NULL);
  if (r == nullptr) return;
  FillBand(r->x, r->y, r->w, r->h, argb);
}
