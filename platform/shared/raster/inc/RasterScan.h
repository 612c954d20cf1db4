#pragma once
// Scan conversion: the primitive functions that turn a clipped convex
// polygon in 16.16 device coordinates into scan lines and run the bound span
// code once per covered row (RasterSpanCall.h), and the built-in span
// functions.
//
// Rows: the top vertex is the one with the least device y (the first of
// equals); the first row is (top y + 0x7FFF) >> 16 and row y is sampled at
// its centre ((y << 16) | 0x8000). An edge from p to q covers the rows up to,
// not including, (q.y + 0x8000) >> 16. Only rows with viewport top <= y <
// viewport bottom reach the span code; the colour and depth row words of the
// context address the current row when it runs.
//
// Two rasterisers, chosen by the bound primitive mode:
//   modes 1-2  ScanConvertPolygon: every interpolant is stepped along the
//              edges; the span code gets the addresses of two edge records
//              (left edge 2368, right edge 2448; word 9 x, words 14-19
//              interpolants 0-5), the one with the smaller x first;
//   modes 3-4  DrawTriangleFan / DrawTriangleGradients: constant gradients
//              from the first three vertices (row values at 2368, d/dx at
//              2528, d/dy at 2608, levels of detail at 2048); the span code
//              gets the 16.16 x positions of the span ends, smaller first.
//              Interpolant i at integer pixel x of the current row is
//              row value[i] + x * d/dx[i].
//
// Every division goes through the reciprocal table: one look-up per edge and
// per polygon. Arithmetic on coordinates wraps (32-bit two's complement), so
// no input is undefined behaviour.
//
// Degenerate input is dropped silently: fewer than three vertices, zero
// area, empty spans, rows outside the viewport. Interpolant counts are held
// to what the records have room for (6 in modes 1-2; 20 for the two counts
// together in modes 3-4).
#include "RasterContext.h"
#include "SvTypes.h"

constexpr u32 kRasterEdgeWords = 20;
constexpr u32 kRasterEdgeInterpolants = 6;
// Alpha (16-bit channel) below which the textured span writes nothing.
constexpr u32 kRasterTexturedAlphaMin = 15;

// Primitive functions (modes 1-2 and 3-4).
void ScanConvertPolygon(RasterContext* ctx, const RasterPolygon* polygon);
void DrawTriangleFan(RasterContext* ctx, const RasterPolygon* polygon);
// Rasterises the whole polygon with the gradients of its first three
// vertices (planar interpolants; collinear first vertices draw nothing).
// Culling: with cull enable 1, a positive area is dropped when the cull
// orientation is 1 and a negative one when it is 0.
void DrawTriangleGradients(RasterContext* ctx, const RasterPolygon* polygon);
// Fills the edge record with device x and interpolants 0 .. n - 1 at the
// centre of `row` on the edge from vertex `from` to vertex `to` of the
// polygon, and the step record with their per-row steps. Vertex indices
// outside the polygon leave both records unchanged.
void SetupPolygonEdge(RasterContext* ctx, i32 row, i32 from, i32 to, i32* edge, i32* step,
                      const RasterPolygon* polygon);

// 1 + log2 v with a linear fraction, 16.16: v < 0x8000 gives -0x10000, v <
// 0x10000 gives (2 v) & 0xFFFF, otherwise r = 0x10000 plus 0x10000 for each
// halving of v down below 0x20000, plus the low 16 bits of what is left.
i32 Log2Approx(const RasterContext* ctx, i32 v);

// The built-in span for untextured polygons and rectangles (gradient
// convention): pixels (x0 + 0x7FFF) >> 16 up to, not including,
// (x1 + 0x8000) >> 16, limited to the viewport columns, in the colour words
// packed for RSBFormat_R5G6B5, RSBFormat_X14R6G6B6 or RSBFormat_X8R8G8B8
// (other formats: no colour write). With depth test on, a pixel is drawn
// only when interpolant 0 (z) is above the stored depth; with depth write on
// z is stored. Depth needs a bound 4-byte depth plane: without one a span
// with depth test or write draws nothing. A span that does not lie inside
// the bound planes draws nothing.
void FillSpanSolid(RasterContext* ctx, i32 x0, i32 x1);

// The built-in textured span (gradient convention, the native counterpart
// of compiled image span code). Interpolant 0 is z (depth test and write as
// in FillSpanSolid); texture unit k takes its coordinates u, v (16.16 texels
// of level 0) from interpolants 1 + 2k and 2 + 2k, divided by the depth
// interpolant when the perspective flag is set. Every unit whose level 0 is
// bound and whose coordinates exist is sampled (RasterSampleTexture) at the
// level of detail of its u and v gradients; the colours of several units are
// multiplied. The pixel is written, packed as in FillSpanSolid, only when the
// sampled alpha is at least kRasterTexturedAlphaMin.
void TexturedSpan(RasterContext* ctx, i32 x0, i32 x1);
// Binds TexturedSpan as the span code for `units` texture units (1..8):
// interpolant count 1 + 2 * units, second count 0, no depth interpolant,
// primitive mode 4.
void BindTexturedSpan(RasterContext* ctx, u32 units);

// Texture sampling. A texel colour has four 16-bit channels (0-65535).
struct RasterTexel {
  u32 a, r, g, b;
};

// Address modes of a texture unit's mode word 1: 2 clamp to the edge,
// 3 mirror, any other repeat by masking with size - 1.
enum : u32 {
  RasterAddress_Clamp = 2,
  RasterAddress_Mirror = 3,
};

// Samples texture unit `unit` at (u, v), 16.16 texel coordinates of level 0,
// on level `level` (clamped to the unit's levels). Mode word 0 selects the
// filter: 0 takes the nearest texel, any other value blends the four texels
// around the sample point with 8-bit weights (sum of weight * channel >> 8).
// Texels of any RSBFormat the unit describes are read (palette formats
// through their palette: P16X8R8G8B8 and P256X8R8G8B8 as X8R8G8B8,
// P16A8R8G8B8 and P256A8R8G8B8 as A8R8G8B8). False (texel 0) when the unit
// has no readable level or the level does not lie inside its bound block.
bool RasterSampleTexture(RasterContext* ctx, u32 unit, i32 u, i32 v, i32 level, RasterTexel* out);
// One texel of the given format at pixel index x of a row (palette formats
// look their index up in palette, `entries` long); false for formats
// without a reader and palette indices past the palette.
bool RasterReadTexel(u32 format, const u8* row, u32 x, const u32* palette, u32 entries, RasterTexel* out);
