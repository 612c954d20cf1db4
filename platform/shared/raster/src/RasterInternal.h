#pragma once
// Helpers shared by the polygon entry points, the clipper and the scan
// converters (not part of the library's interface).
//
// Coordinates and interpolants come from callers' vertex data and from words
// span code may write, so sums and differences of them wrap (32-bit two's
// complement) instead of overflowing.
#include "RasterContext.h"
#include "SvTypes.h"

namespace raster {

inline i32 Add(i32 a, i32 b) { return static_cast<i32>(static_cast<u32>(a) + static_cast<u32>(b)); }
inline i32 Sub(i32 a, i32 b) { return static_cast<i32>(static_cast<u32>(a) - static_cast<u32>(b)); }
inline i32 Mul(i32 a, i32 b) { return static_cast<i32>(static_cast<u32>(a) * static_cast<u32>(b)); }
inline i32 Neg(i32 a) { return static_cast<i32>(0u - static_cast<u32>(a)); }
inline i32 Shl16(i32 a) { return static_cast<i32>(static_cast<u32>(a) << 16); }
inline u32 Abs(i32 a) { return a < 0 ? 0u - static_cast<u32>(a) : static_cast<u32>(a); }

// Row of a 16.16 y taken upward ((y + 0x7FFF) >> 16) and the exclusive end
// row of an edge ending at y ((y + 0x8000) >> 16), without wrapping at the
// top of the range; the sampling centre of a row ((row << 16) | 0x8000).
// Columns of span ends round the same way.
inline i32 FirstRow(i32 y) { return static_cast<i32>((static_cast<i64>(y) + 0x7FFF) >> 16); }
inline i32 EndRow(i32 y) { return static_cast<i32>((static_cast<i64>(y) + 0x8000) >> 16); }
inline i32 RowCentre(i32 row) { return Shl16(row) | 0x8000; }

// The vertex records of a polygon (at most 15): the number resolved, 0 when
// the count is out of range or an address names no whole pool record.
inline u32 ResolvePolygon(RasterContext* ctx, const RasterPolygon* polygon, RasterVertex* out[kRasterPolygonMaxVertices]) {
  if (polygon == nullptr) return 0;
  const u32 count = polygon->count;
  if (count > kRasterPolygonMaxVertices) return 0;
  for (u32 i = 0; i < count; ++i) {
    out[i] = ctx->GetVertex(polygon->vertex[i]);
    if (out[i] == nullptr) return 0;
  }
  return count;
}

// The interpolant count of the bound span code, held to 0..limit.
inline u32 InterpolantCount(const RasterContext* ctx, u32 limit) {
  const i32 n = ctx->GetInterpolantCount();
  if (n <= 0) return 0;
  return static_cast<u32>(n) > limit ? limit : static_cast<u32>(n);
}

// Per-row step of a quantity along an edge of height dy (16.16, at least
// one row): the reciprocal of dy reduced to the table by k halvings, in
// 30-bit form (0 when k exceeds 16). step = FixedMul30(EdgeReciprocal, dq).
i32 EdgeReciprocal(const RasterContext* ctx, i32 dy);

}  // namespace raster
