#pragma once
// The polygon entry points of the rasteriser and the clipper.
//
// Four entry points turn the 2-D renderer's draws into clipped polygons in
// device coordinates: RenderTexturedQuad (image draws), RenderPolygon,
// RenderRectList and RenderLineList. Each takes its vertices into the
// context's vertex pool (all at once; the pool is reset by the renderer
// before each draw), maps them through the top Transform2x3, optionally flips
// y ((surface height << 16) - y), computes clip outcodes and hands each
// polygon to the context's polygon function (ClipAndDrawPolygon), which
// rejects, clips against the clip rectangle and calls the primitive function
// (RasterScan.h). Lines are clipped here too and drawn by a kind-1 (line)
// blit operation.
//
// Outcode bits (vertex word 8): 1 screen x > clip right, 2 x < clip left,
// 4 y > clip bottom, 8 y < clip top; a point exactly on a bound is inside.
//
// Input rules (a call that breaks one draws nothing and changes nothing):
//   - the target must have a colour plane, and a depth plane when depth test
//     or depth write is on (lines need only the colour plane);
//   - counts may not be negative; a polygon has 3 to kRasterMaxInputVertices
//     vertices (clipping a convex polygon against four bounds adds at most
//     four, and a polygon record holds 15); line and rectangle lists take
//     vertices in pairs and ignore an odd trailing vertex;
//   - the first vertex index may not be negative, and the last one must fit
//     32 bits;
//   - the pool must have room for every record at once (used + words stays
//     below the capacity, counted in 64 bits);
//   - the fetcher may not write past a vertex record (destination + count
//     within the record's words).
// During clipping every append to a polygon record is checked: a polygon
// whose clipped form would pass 15 vertices is dropped, as is one that needs
// a clip vertex when the pool is full.
#include "BlitUtil.h"
#include "RasterContext.h"
#include "SvTypes.h"

// Most vertices RenderPolygon accepts.
constexpr i32 kRasterMaxInputVertices = 11;

// Outcode bits.
enum : u32 {
  RasterOut_Right = 1,
  RasterOut_Left = 2,
  RasterOut_Bottom = 4,
  RasterOut_Top = 8,
};

// Word indices of the clip axes in a RasterVertex.
enum : u32 {
  RasterAxis_ScreenX = 4,
  RasterAxis_ScreenY = 5,
};

// An image draw: the source rectangle of w x h (16.16 pixels) with texel
// coordinates u[i], v[i] for the corners (0, 0), (0, h), (w, h), (w, 0), in
// interpolants 1 and 2 (when the bound count has them; interpolant 0 is 0).
// Sets screen-space and whole-polygon mode and the raster functions even when
// the pool is full (then nothing is drawn).
void RenderTexturedQuad(RasterContext* ctx, i32 w, i32 h, const i32 u[4], const i32 v[4], u8 flip);
// A filled polygon of vertices first .. first + count - 1 of the fetcher.
void RenderPolygon(RasterContext* ctx, i32 first, i32 count, u8 flip);
// Filled rectangles: vertices in pairs of opposite corners; corners run
// (x1, y3), (x1, y1), (x3, y1), (x3, y3) for a pair (1, 3).
void RenderRectList(RasterContext* ctx, i32 first, u32 count, u8 flip);
// Lines between vertex pairs, drawn by `op` (a kind-1 blit operation for an
// RSBFormat_A8R8G8B8 colour onto the target format; assertion "blitOp" when
// it is missing). End points are clamped, in whole pixels, to the clip
// rectangle and to the viewport; a line whose pixels would not all lie in
// the colour plane is skipped.
void RenderLineList(RasterContext* ctx, i32 first, i32 count, BlitOpFn op, u8 flip);

void SetScreenSpaceMode(RasterContext* ctx, u8 on);
void SetWholePolygonMode(RasterContext* ctx, u8 on);
// Polygon function ClipAndDrawPolygon; primitive function DrawPolygonOutline
// with the outline flag set, else ScanConvertPolygon (modes 1-2) or
// DrawTriangleFan (modes 3-4), any other mode leaving it as it was;
// projection function ProjectVerticesScreen in screen-space mode, else
// ProjectVerticesPerspective.
void SelectRasterFunctions2d(RasterContext* ctx);

// Writes the outcode of the vertex: against the clip words in screen-space
// mode, else against them scaled by the vertex's clip w.
void ComputeOutcode(RasterContext* ctx, RasterVertex* v);
// Rejects, clips (x when any outcode has bit 1 or 2, then y when any has 4
// or 8) and passes the result, with device x, y = screen x, y, to the
// primitive function.
void ClipAndDrawPolygon(RasterContext* ctx, RasterPolygon* polygon);
// Sutherland-Hodgman against hi (inside: coordinate < w-scaled hi) into the
// clip work list, then against lo (inside: coordinate >= w-scaled lo) into
// out. Fewer than 3 input vertices, or fewer than 2 after the first pass,
// give an empty out and true. False when the pool has no room for a new
// vertex, a record would pass 15 vertices, or a vertex cannot be resolved.
bool ClipPolygonToBounds(RasterContext* ctx, const RasterPolygon* in, RasterPolygon* out, u32 axis, i32 lo,
                         i32 hi);
// Moves the ends of the line a-b that lie outside [lo, hi) on the axis onto
// the bounds (ClipLineParam): the high bound first, then the low one from
// where the ends stand after it.
void ClipLineToBounds(RasterContext* ctx, RasterVertex* a, RasterVertex* b, u32 axis, i32 lo, i32 hi);
// Moves p toward q by t = num / den (distances of 64 bits; the exact
// quotient, 0 for den = 0): its interpolants, screen x, screen y, object w
// and clip w (screen z stays).
void ClipLineParam(RasterContext* ctx, RasterVertex* p, const RasterVertex* q, i64 num, i64 den);

// Projection functions (stored, not called on the 2-D path): one vertex
// (index >= 0) or all (index < 0) of the polygon to device coordinates.
void ProjectVerticesScreen(RasterContext* ctx, RasterPolygon* polygon, i32 index);
void ProjectVerticesPerspective(RasterContext* ctx, RasterPolygon* polygon, i32 index);

// The outline primitive: the closed outline of the polygon, from the last
// vertex to the first and on around, drawn white with DrawSlotLine into the
// context's own colour-plane bitmap slot (word 3680), at the integer parts of
// the device coordinates.
void DrawPolygonOutline(RasterContext* ctx, const RasterPolygon* polygon);
