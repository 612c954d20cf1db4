/*
 * Rasterises convex polygons row by row, starting from the vertex with the least y. A left chain
 * walks vertex indices downward and a right chain walks them upward, and each edge is set up at
 * the centre of its first row. Every row inside the viewport goes to RunSpanCode after RowPointers
 * writes that row's colour and depth words into the context. ScanConvertPolygon steps x and all
 * interpolants down both edge records and passes the records' addresses. DrawTriangleGradients
 * derives plane gradients once from one vertex triple, steps only edge x, and adds the y gradient
 * to each row value per row.
 */
#include "RasterScan.h"

#include <cstring>

#include "FixedMath.h"
#include "RasterInternal.h"
#include "RasterSpanCall.h"

namespace raster {

// Fixed-point reciprocal of an edge height dy, read from the context's table; it returns 0 without
// a table. Heights above kRasterTableLimit are halved k times with rounding to fit the table, and
// the entry is shifted by 16 - k instead of 16 to undo that. For example, dy of three times the
// limit gives k = 2 (limit << 1 is still below dy), an index of about 0.75 of the limit, and a
// shift of 14.
i32 EdgeReciprocal(const RasterContext* ctx, i32 dy) {
  const u32* table = ctx->GetReciprocalTable();
  if (table == nullptr) return 0;
  // Heights under one pixel count as one, so nearly flat edges still get a bounded reciprocal.
  if (dy < 0x10000) dy = 0x10000;
  i64 d = dy;
  i32 k = 0;
  if (d > kRasterTableLimit) {
    while ((static_cast<i64>(kRasterTableLimit) << k) < d) ++k;
    // ((d >> (k - 1)) + 1) >> 1 is d / 2^k rounded to nearest. Since d is at most limit << k, the
    // index stays at most the limit.
    d = ((d >> (k - 1)) + 1) >> 1;
  }
  // A shift past 16 would be negative, so edges this tall get a zero reciprocal and therefore zero
  // steps.
  if (k > 16) return 0;
  return static_cast<i32>(static_cast<i64>(table[d]) << (16 - k));
}

}  // namespace raster

using namespace raster;

namespace {

// The current row's plane words: kept here and written into the context
// before each span, so span code finds the row it is to draw.
struct RowPointers {
  // Addresses of the current row in the colour and depth planes, held as plain 32-bit words.
  u32 colour;
  u32 depth;
  i32 colourPitch;
  i32 depthPitch;

  // Each row address is the plane's first row plus row times pitch, computed in unsigned 32-bit
  // arithmetic so it wraps rather than overflows.
  RowPointers(const RasterContext* ctx, i32 row)
      : colour(ctx->GetPlaneFirstRow(RasterPlane_Color) +
               static_cast<u32>(row) * static_cast<u32>(ctx->GetPlanePitch(RasterPlane_Color))),
        depth(ctx->GetPlaneFirstRow(RasterPlane_Depth) +
              static_cast<u32>(row) * static_cast<u32>(ctx->GetPlanePitch(RasterPlane_Depth))),
        colourPitch(ctx->GetPlanePitch(RasterPlane_Color)),
        depthPitch(ctx->GetPlanePitch(RasterPlane_Depth)) {}

  // Must run before each RunSpanCode call, because PrepareSpan reads ColorRow and DepthRow from
  // the block to find the row it draws into.
  void Store(RasterContext* ctx) const {
    static_assert(RasterOffset::DepthRow + 4 <= RasterContext::kBytes);
    std::memcpy(ctx->GetBlock() + RasterOffset::ColorRow, &colour, 4);
    std::memcpy(ctx->GetBlock() + RasterOffset::DepthRow, &depth, 4);
  }
  // A negative pitch, cast to u32, subtracts through wrap-around, which moves the row up the
  // plane.
  void Advance() {
    colour += static_cast<u32>(colourPitch);
    depth += static_cast<u32>(depthPitch);
  }
};

// Index of the vertex with the least device y (the first of equals).
u32 TopVertex(RasterVertex* const* v, u32 count) {
  // Strict less-than keeps the first of equal tops. With a count of 0 or 1 the result is 0.
  u32 top = 0;
  for (u32 i = 1; i < count; ++i) {
    if (v[i]->deviceY < v[top]->deviceY) top = i;
  }
  return top;
}

// Edge set-up on vertex records: x and interpolants 0 .. n - 1 at the centre
// of `row` into edge, per-row steps into step (edge record layout).
void SetupEdge(const RasterContext* ctx, i32 row, const RasterVertex* p, const RasterVertex* q, i32* edge,
               i32* step, u32 n) {
  // recip times dx through FixedMul30 gives the x change per row. offset is the distance from p
  // down to the centre of the start row, so the stored values are those at that row centre rather
  // than at the vertex. Word 9 of the record is x, and interpolants follow from
  // kRasterVertexFixedWords.
  const i32 recip = EdgeReciprocal(ctx, Sub(q->deviceY, p->deviceY));
  const i32 offset = Sub(RowCentre(row), p->deviceY);
  const i32 sx = FixedMul30(recip, Sub(q->deviceX, p->deviceX));
  step[9] = sx;
  edge[9] = Add(p->deviceX, FixedMul16(offset, sx));
  for (u32 i = 0; i < n; ++i) {
    const i32 s = FixedMul30(recip, Sub(q->interpolant[i], p->interpolant[i]));
    step[kRasterVertexFixedWords + i] = s;
    edge[kRasterVertexFixedWords + i] = Add(p->interpolant[i], FixedMul16(offset, s));
  }
}

// Twice the signed area of the triangle (p0, p1, p2) in device pixels, in
// 16.16 scaled down by 8 bits: (p1 - p0) x (p2 - p0).
i32 TriangleArea(const RasterVertex* p0, const RasterVertex* p1, const RasterVertex* p2) {
  // The sign of the cross product gives the winding, which DrawTriangleGradients tests for
  // culling; 0 means the triangle is degenerate.
  const i32 dx1 = Sub(p1->deviceX, p0->deviceX);
  const i32 dy1 = Sub(p1->deviceY, p0->deviceY);
  const i32 dx2 = Sub(p2->deviceX, p0->deviceX);
  const i32 dy2 = Sub(p2->deviceY, p0->deviceY);
  return Sub(FixedMul24(dx1, dy2), FixedMul24(dx2, dy1));
}

// The same for x alone (gradient mode keeps only the x of each edge).
void SetupEdgeX(const RasterContext* ctx, i32 row, const RasterVertex* p, const RasterVertex* q, i32* x,
                i32* stepX) {
  // Same stepping as word 9 in SetupEdge, but written to plain integers instead of an edge record.
  const i32 recip = EdgeReciprocal(ctx, Sub(q->deviceY, p->deviceY));
  *stepX = FixedMul30(recip, Sub(q->deviceX, p->deviceX));
  *x = Add(p->deviceX, FixedMul16(Sub(RowCentre(row), p->deviceY), *stepX));
}

}  // namespace

// Sets up one edge between vertex indices from and to at row. Negative indices, or indices at or
// past the resolved vertex count, leave edge and step untouched.
void SetupPolygonEdge(RasterContext* ctx, i32 row, i32 from, i32 to, i32* edge, i32* step,
                      const RasterPolygon* polygon) {
  if (ctx == nullptr || edge == nullptr || step == nullptr) return;
  RasterVertex* v[kRasterPolygonMaxVertices];
  const u32 count = ResolvePolygon(ctx, polygon, v);
  if (from < 0 || to < 0 || static_cast<u32>(from) >= count || static_cast<u32>(to) >= count) return;
  SetupEdge(ctx, row, v[from], v[to], edge, step, InterpolantCount(ctx, kRasterEdgeInterpolants));
}

void ScanConvertPolygon(RasterContext* ctx, const RasterPolygon* polygon) {
  if (ctx == nullptr) return;
  RasterVertex* v[kRasterPolygonMaxVertices];
  const u32 count = ResolvePolygon(ctx, polygon, v);
  // Fewer than three resolved vertices enclose no area, so nothing is drawn.
  if (count < 3) return;
  const u32 n = InterpolantCount(ctx, kRasterEdgeInterpolants);
  // The edge records live in the context block, so span code given only their addresses can still
  // read x and the interpolants.
  i32* leftEdge = ctx->GetWords(RasterOffset::LeftEdge, kRasterEdgeWords);
  i32* rightEdge = ctx->GetWords(RasterOffset::RightEdge, kRasterEdgeWords);
  i32* leftStep = ctx->GetWords(RasterOffset::LeftStep, kRasterEdgeWords);
  i32* rightStep = ctx->GetWords(RasterOffset::RightStep, kRasterEdgeWords);
  const u32 leftAddress = ctx->GetAddress() + RasterOffset::LeftEdge;
  const u32 rightAddress = ctx->GetAddress() + RasterOffset::RightEdge;
  const i32 viewTop = ctx->GetViewportTop();
  const i32 viewBottom = ctx->GetViewportBottom();

  const u32 top = TopVertex(v, count);
  i32 y = FirstRow(v[top]->deviceY);
  u32 left = top;
  u32 right = top;
  // Setting both ends one row above the start forces each chain to load an edge on the first pass.
  i32 leftEnd = y - 1;
  i32 rightEnd = y - 1;
  // Counts edges not yet used. A closed polygon of count vertices has count edges, so the loop
  // ends once the two chains together have used them all.
  u32 remaining = count;
  RowPointers rows(ctx, y);

  while (remaining > 0) {
    // Edges ending at or above the current row cover no rows, so the next edge is loaded at once.
    // The left chain goes to decreasing indices, with 0 wrapping to count - 1.
    while (leftEnd <= y && remaining > 0) {
      const u32 next = left == 0 ? count - 1 : left - 1;
      --remaining;
      SetupEdge(ctx, y, v[left], v[next], leftEdge, leftStep, n);
      leftEnd = EndRow(v[next]->deviceY);
      left = next;
    }
    // The right chain goes to increasing indices, with count - 1 wrapping to 0.
    while (rightEnd <= y && remaining > 0) {
      const u32 next = right + 1 == count ? 0 : right + 1;
      --remaining;
      SetupEdge(ctx, y, v[right], v[next], rightEdge, rightStep, n);
      rightEnd = EndRow(v[next]->deviceY);
      right = next;
    }
    // Rows are drawn only while both edges cover them; an edge covers rows up to EndRow - 1.
    while (y < leftEnd && y < rightEnd) {
      // Rows outside the viewport are still stepped, so later rows keep exact values.
      if (y >= viewTop && y < viewBottom) {
        rows.Store(ctx);
        // The span code always gets the record with the smaller x first, so either winding draws.
        if (leftEdge[9] <= rightEdge[9]) {
          RunSpanCode(ctx, leftAddress, rightAddress);
        } else {
          RunSpanCode(ctx, rightAddress, leftAddress);
        }
      }
      rows.Advance();
      ++y;
      leftEdge[9] = Add(leftEdge[9], leftStep[9]);
      rightEdge[9] = Add(rightEdge[9], rightStep[9]);
      // Only the n interpolants in use are stepped, starting after the fixed vertex words.
      for (u32 i = kRasterVertexFixedWords; i < kRasterVertexFixedWords + n; ++i) {
        leftEdge[i] = Add(leftEdge[i], leftStep[i]);
        rightEdge[i] = Add(rightEdge[i], rightStep[i]);
      }
    }
  }
  // Leaves the context's row words at the row after the last one stepped.
  rows.Store(ctx);
}

// A count of 5 draws (0, 1, 2), (0, 2, 3) and (0, 3, 4), with every triangle sharing vertex 0.
// Fewer than 3 vertices draw nothing on this path.
void DrawTriangleFan(RasterContext* ctx, const RasterPolygon* polygon) {
  if (ctx == nullptr || polygon == nullptr) return;
  const u32 count = polygon->count;
  if (ctx->GetWholePolygonMode() != 0 || count == 3) {
    DrawTriangleGradients(ctx, polygon);
    return;
  }
  // In fan mode a polygon above the vertex limit is dropped.
  if (count > kRasterPolygonMaxVertices) return;
  RasterPolygon triangle{};
  triangle.count = 3;
  for (u32 i = 2; i < count; ++i) {
    triangle.vertex[0] = polygon->vertex[0];
    triangle.vertex[1] = polygon->vertex[i - 1];
    triangle.vertex[2] = polygon->vertex[i];
    DrawTriangleGradients(ctx, &triangle);
  }
}

void DrawTriangleGradients(RasterContext* ctx, const RasterPolygon* polygon) {
  if (ctx == nullptr) return;
  RasterVertex* v[kRasterPolygonMaxVertices];
  const u32 count = ResolvePolygon(ctx, polygon, v);
  if (count < 3) return;
  // The gradients come from the first three vertices unless another vertex
  // triple spans more than twice their area, and then from the widest: a
  // clipped polygon can begin with two points on the clip edge that (nearly)
  // coincide, whose triangle gives no gradients or wrong ones. A polygon
  // whose first triple is sound keeps exactly its gradients.
  u32 best[3] = {0, 1, 2};
  // Every triple is tried, so the search grows with the cube of count.
  const u32 firstArea = Abs(TriangleArea(v[0], v[1], v[2]));
  u32 bestArea = firstArea;
  for (u32 i = 0; i + 2 < count; ++i) {
    for (u32 j = i + 1; j + 1 < count; ++j) {
      for (u32 k = j + 1; k < count; ++k) {
        const u32 a = Abs(TriangleArea(v[i], v[j], v[k]));
        if (a > bestArea) {
          bestArea = a;
          best[0] = i;
          best[1] = j;
          best[2] = k;
        }
      }
    }
  }
  // Example: a first area of 100 and a best of 150 keep the first triple (75 <= 100), while a best
  // of 250 switches to it (125 > 100).
  if (bestArea / 2 <= firstArea) {  // the first triple is sound
    best[0] = 0;
    best[1] = 1;
    best[2] = 2;
  }
  const RasterVertex* p0 = v[best[0]];
  const RasterVertex* p1 = v[best[1]];
  const RasterVertex* p2 = v[best[2]];

  const i32 dx1 = Sub(p1->deviceX, p0->deviceX);
  const i32 dy1 = Sub(p1->deviceY, p0->deviceY);
  const i32 dx2 = Sub(p2->deviceX, p0->deviceX);
  const i32 dy2 = Sub(p2->deviceY, p0->deviceY);
  const i32 area = TriangleArea(p0, p1, p2);
  // A zero area gives no gradients, since the gradients divide by it.
  if (area == 0) return;
  if (ctx->GetCullEnable() == 1) {
    const u8 orientation = ctx->GetCullOrientation();
    // Culling drops positive areas when orientation is 1 and negative areas when it is 0.
    if ((area > 0 && orientation == 1) || (area < 0 && orientation == 0)) return;
  }
  // Reciprocal of |area| (LookupReciprocal negates it for a negative area).
  const RasterReciprocal rr = LookupReciprocal(ctx, area);
  // Gradients are computed with a positive reciprocal and negated afterwards when the area is
  // negative.
  const i32 recip = rr.r < 0 ? -rr.r : rr.r;
  const bool negative = area < 0;

  const u32 n = InterpolantCount(ctx, kRasterMaxInterpolants);
  const i32 secondRaw = ctx->GetSecondCount();
  // m extra values, clamped to 0 .. kRasterMaxInterpolants - n, are only moved to the start row
  // and stepped per row below; their gradients are not computed here.
  const u32 m = secondRaw <= 0 ? 0
                               : (static_cast<u32>(secondRaw) > kRasterMaxInterpolants - n ? kRasterMaxInterpolants - n
                                                                                          : static_cast<u32>(secondRaw));
  const i32 depthIndex = ctx->GetDepthIndex();
  // The edge record words are reused here: LeftEdge holds each interpolant's row value, LeftStep
  // its x gradient and RightStep its y gradient.
  i32* rowValue = ctx->GetWords(RasterOffset::LeftEdge, kRasterMaxInterpolants);
  i32* ddx = ctx->GetWords(RasterOffset::LeftStep, kRasterMaxInterpolants);
  i32* ddy = ctx->GetWords(RasterOffset::RightStep, kRasterMaxInterpolants);
  i32* lod = ctx->GetWords(RasterOffset::LevelOfDetail, kRasterMaxInterpolants);

  const u32 top = TopVertex(v, count);
  i32 y = FirstRow(v[top]->deviceY);

  // Solves the plane through the three vertices. gx = (a dy2 - b dy1) / area and gy = (b dx1 - a
  // dx2) / area, where a and b are the interpolant's differences from p0. rowValue is then the
  // plane's value at device (0, 0).
  for (u32 i = 0; i < n; ++i) {
    const i32 a = Sub(p1->interpolant[i], p0->interpolant[i]);
    const i32 b = Sub(p2->interpolant[i], p0->interpolant[i]);
    i32 gx = FixedMulShift(Sub(FixedMul24(a, dy2), FixedMul24(b, dy1)), recip, rr.shift);
    i32 gy = FixedMulShift(Sub(FixedMul24(b, dx1), FixedMul24(a, dx2)), recip, rr.shift);
    if (negative) {
      gx = Neg(gx);
      gy = Neg(gy);
    }
    ddx[i] = gx;
    ddy[i] = gy;
    rowValue[i] = Sub(p0->interpolant[i], Add(FixedMul16(gx, p0->deviceX), FixedMul16(gy, p0->deviceY)));
  }
  // The level of detail is Log2Approx of the larger gradient magnitude; the depth interpolant gets
  // none. Abs of the most negative value gives 0x80000000, hence the clamp to the i32 maximum.
  for (u32 i = 0; i < n; ++i) {
    if (static_cast<i32>(i) == depthIndex) continue;
    const u32 ax = Abs(ddx[i]);
    const u32 ay = Abs(ddy[i]);
    const u32 larger = ax > ay ? ax : ay;
    lod[i] = Log2Approx(ctx, larger > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<i32>(larger));
  }
  for (u32 i = 0; i < n + m; ++i) {
    // Moves each value from (0, 0) to the pixel centre (0.5, y + 0.5): y rows of ddy plus half of
    // ddx and ddy. StartInterpolants steps along x from this value.
    rowValue[i] = Add(rowValue[i], Add(Mul(y, ddy[i]), Add(ddy[i], ddx[i]) >> 1));
  }

  const i32 viewTop = ctx->GetViewportTop();
  const i32 viewBottom = ctx->GetViewportBottom();
  u32 left = top;
  u32 right = top;
  i32 leftEnd = y - 1;
  i32 rightEnd = y - 1;
  // Edges keep only x here; the interpolants come from the plane, not from the edges.
  i32 leftX = 0, leftStepX = 0, rightX = 0, rightStepX = 0;
  u32 remaining = count;
  RowPointers rows(ctx, y);

  while (remaining > 0) {
    while (leftEnd <= y && remaining > 0) {
      const u32 next = left == 0 ? count - 1 : left - 1;
      --remaining;
      SetupEdgeX(ctx, y, v[left], v[next], &leftX, &leftStepX);
      leftEnd = EndRow(v[next]->deviceY);
      left = next;
    }
    while (rightEnd <= y && remaining > 0) {
      const u32 next = right + 1 == count ? 0 : right + 1;
      --remaining;
      SetupEdgeX(ctx, y, v[right], v[next], &rightX, &rightStepX);
      rightEnd = EndRow(v[next]->deviceY);
      right = next;
    }
    while (y < leftEnd && y < rightEnd) {
      if (y >= viewTop && y < viewBottom) {
        rows.Store(ctx);
        if (leftX <= rightX) {
          // Span code receives the two 16.16 x values themselves, not record addresses as in
          // ScanConvertPolygon.
          RunSpanCode(ctx, static_cast<u32>(leftX), static_cast<u32>(rightX));
        } else {
          RunSpanCode(ctx, static_cast<u32>(rightX), static_cast<u32>(leftX));
        }
      }
      rows.Advance();
      ++y;
      leftX = Add(leftX, leftStepX);
      rightX = Add(rightX, rightStepX);
      // Each row adds the y gradient, which keeps rowValue at x = 0.5 of the new row.
      for (u32 i = 0; i < n + m; ++i) rowValue[i] = Add(rowValue[i], ddy[i]);
    }
  }
  rows.Store(ctx);
}

// Approximates log2(v) + 1 for a 16.16 v, also in 16.16, with a linear fraction between powers of
// two. For example, v = 3.0 halves once to 1.5, giving 2.0 + 0.5 = 2.5 against a true 2.58. v in
// [0.5, 1) gives 2v - 1, and anything below 0.5, including negative v, gives -1.0.
i32 Log2Approx(const RasterContext* ctx, i32 v) {
  (void)ctx;
  if (v < 0x8000) return -0x10000;
  if (v < 0x10000) return (2 * v) & 0xFFFF;
  i32 r = 0x10000;
  while (v >= 0x20000) {
    r += 0x10000;
    v >>= 1;
  }
  return r + (v & 0xFFFF);
}
