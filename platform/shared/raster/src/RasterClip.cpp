// Outcodes, the polygon function and the polygon and line clippers.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "FixedMath.h"
#include "RasterInternal.h"
#include "RasterPolygon.h"

using namespace raster;

namespace {

i32 Coordinate(const RasterVertex* v, u32 axis) { return axis == RasterAxis_ScreenX ? v->screenX : v->screenY; }

// The clip parameter t = num / den as a fraction with 32 bits after the
// point, by one exact 64-bit division per created point or moved line end:
// truncated toward zero, 0 for den = 0. The reciprocal table's 12
// significant bits would move a point created on an edge some thousands of
// pixels long by pixels along it; with the exact quotient (and clip w 1.0,
// as on the 2-D path) the point lands on the bound, or one unit inside an
// upper one. num is the distance of one end from the bound, a difference of
// two 32-bit words, so |num| << 32 fits 64 unsigned bits; a wider num (from
// another caller) is halved together with den.
using FixedMathDetail::i128;

u64 Magnitude(i64 v) { return v < 0 ? 0 - static_cast<u64>(v) : static_cast<u64>(v); }

i128 Parameter(i64 num, i64 den) {
  u64 n = Magnitude(num);
  u64 d = Magnitude(den);
  while (n > UINT32_MAX) {
    n >>= 1;
    d >>= 1;
  }
  if (d == 0) return 0;
  const i128 t = static_cast<i128>((n << 32) / d);
  return (num < 0) != (den < 0) ? -t : t;
}

// p + t (q - p) for a parameter from Parameter; the difference is taken in
// 64 bits and the result wraps like other sums of coordinates.
inline i32 Lerp(i32 p, i32 q, i128 t) {
  const i128 move = (static_cast<i128>(static_cast<i64>(q) - p) * t) >> 32;
  return static_cast<i32>(static_cast<u32>(static_cast<u64>(static_cast<i64>(p)) + static_cast<u64>(move)));
}

// A new pool record on the way from the inside vertex p toward the outside
// vertex q at t = num / den: interpolants, screen x, y, z, object w and clip
// w; its other words are 0. Null when the pool is full.
RasterVertex* MakeClipVertex(RasterContext* ctx, const RasterVertex* p, const RasterVertex* q, i64 num, i64 den,
                             u32* address) {
  const u32 words = ctx->GetVertexWords();
  RasterVertex* v = ctx->AllocPoolWords(static_cast<i32>(words), address);
  if (v == nullptr) return nullptr;
  const u32 n = words - kRasterVertexFixedWords;
  const i128 t = Parameter(num, den);
  const i32 fixed[kRasterVertexFixedWords] = {};
  static_assert(sizeof(fixed) == offsetof(RasterVertex, interpolant));
  std::memcpy(v, fixed, sizeof(fixed));
  for (u32 i = 0; i < n; ++i) v->interpolant[i] = Lerp(p->interpolant[i], q->interpolant[i], t);
  v->screenX = Lerp(p->screenX, q->screenX, t);
  v->screenY = Lerp(p->screenY, q->screenY, t);
  v->screenZ = Lerp(p->screenZ, q->screenZ, t);
  v->objectW = Lerp(p->objectW, q->objectW, t);
  v->clipW = Lerp(p->clipW, q->clipW, t);
  return v;
}

// Appends a vertex address to a polygon record; false when it is full.
bool Append(RasterPolygon* polygon, u32 address) {
  if (polygon->count >= kRasterPolygonMaxVertices) return false;
  polygon->vertex[polygon->count++] = address;
  return true;
}

// One Sutherland-Hodgman pass. Inside: coordinate < bound (upper) or
// coordinate >= bound (lower), the bound scaled by each vertex's clip w.
bool ClipPass(RasterContext* ctx, const RasterPolygon* in, RasterPolygon* out, u32 axis, i32 bound, bool upper) {
  out->count = 0;
  RasterVertex* v[kRasterPolygonMaxVertices];
  const u32 count = ResolvePolygon(ctx, in, v);
  if (count != in->count) return false;
  if (count == 0) return true;
  // Copy the addresses first: in and out are different records, but the
  // resolved list is what the pass walks.
  u32 address[kRasterPolygonMaxVertices];
  for (u32 i = 0; i < count; ++i) address[i] = in->vertex[i];

  auto distance = [&](const RasterVertex* x) {
    return static_cast<i64>(FixedMul16(x->clipW, bound)) - Coordinate(x, axis);
  };
  auto inside = [&](const RasterVertex* x) {
    const i32 c = Coordinate(x, axis);
    const i32 b = FixedMul16(x->clipW, bound);
    return upper ? c < b : c >= b;
  };

  u32 prev = count - 1;
  bool prevInside = inside(v[prev]);
  for (u32 cur = 0; cur < count; ++cur) {
    const bool curInside = inside(v[cur]);
    if (curInside) {
      if (!prevInside) {
        const i64 dc = distance(v[cur]);
        const i64 dp = distance(v[prev]);
        u32 created = 0;
        if (MakeClipVertex(ctx, v[cur], v[prev], dc, dc - dp, &created) == nullptr) return false;
        if (!Append(out, created)) return false;
      }
      if (!Append(out, address[cur])) return false;
    } else if (prevInside) {
      const i64 dp = distance(v[prev]);
      const i64 dc = distance(v[cur]);
      u32 created = 0;
      if (MakeClipVertex(ctx, v[prev], v[cur], dp, dp - dc, &created) == nullptr) return false;
      if (!Append(out, created)) return false;
    }
    prev = cur;
    prevInside = curInside;
  }
  return true;
}

}  // namespace

void ComputeOutcode(RasterContext* ctx, RasterVertex* v) {
  if (ctx == nullptr || v == nullptr) return;
  i32 left = ctx->GetClipLeft();
  i32 right = ctx->GetClipRight();
  i32 top = ctx->GetClipTop();
  i32 bottom = ctx->GetClipBottom();
  if (ctx->GetScreenSpaceMode() == 0) {
    left = FixedMul16(v->clipW, left);
    right = FixedMul16(v->clipW, right);
    top = FixedMul16(v->clipW, top);
    bottom = FixedMul16(v->clipW, bottom);
  }
  u32 out = 0;
  if (v->screenX > right) out |= RasterOut_Right;
  if (v->screenX < left) out |= RasterOut_Left;
  if (v->screenY > bottom) out |= RasterOut_Bottom;
  if (v->screenY < top) out |= RasterOut_Top;
  v->outcode = out;
}

bool ClipPolygonToBounds(RasterContext* ctx, const RasterPolygon* in, RasterPolygon* out, u32 axis, i32 lo,
                         i32 hi) {
  if (ctx == nullptr || in == nullptr || out == nullptr) return false;
  RasterPolygon* work = ctx->GetClipWorkList();
  if (in == work || out == work || in == out) return false;
  out->count = 0;
  if (in->count > kRasterPolygonMaxVertices) return false;
  if (in->count < 3) return true;
  if (!ClipPass(ctx, in, work, axis, hi, true)) return false;
  if (work->count < 2) return true;
  return ClipPass(ctx, work, out, axis, lo, false);
}

void ClipAndDrawPolygon(RasterContext* ctx, RasterPolygon* polygon) {
  if (ctx == nullptr || polygon == nullptr) return;
  RasterVertex* v[kRasterPolygonMaxVertices];
  const u32 count = ResolvePolygon(ctx, polygon, v);
  if (count < 3) return;
  u32 all = 63;
  u32 any = 0;
  for (u32 i = 0; i < count; ++i) {
    all &= v[i]->outcode;
    any |= v[i]->outcode;
  }
  if ((all & 63) != 0) return;

  RasterPolygon* result = polygon;
  if ((any & (RasterOut_Right | RasterOut_Left)) != 0) {
    RasterPolygon* out = ctx->GetScratchPolygon(0);
    if (!ClipPolygonToBounds(ctx, result, out, RasterAxis_ScreenX, ctx->GetClipLeft(), ctx->GetClipRight()) ||
        out->count == 0) {
      return;
    }
    result = out;
  }
  if ((any & (RasterOut_Bottom | RasterOut_Top)) != 0) {
    RasterPolygon* out = ctx->GetScratchPolygon(result == polygon ? 0 : 1);
    if (!ClipPolygonToBounds(ctx, result, out, RasterAxis_ScreenY, ctx->GetClipTop(), ctx->GetClipBottom()) ||
        out->count == 0) {
      return;
    }
    result = out;
  }
  const u32 resultCount = ResolvePolygon(ctx, result, v);
  if (resultCount < 3) return;
  for (u32 i = 0; i < resultCount; ++i) {
    v[i]->deviceX = v[i]->screenX;
    v[i]->deviceY = v[i]->screenY;
  }
  if (ctx->m_pfnPrimitive != nullptr) ctx->m_pfnPrimitive(ctx, result);
}

void ClipLineParam(RasterContext* ctx, RasterVertex* p, const RasterVertex* q, i64 num, i64 den) {
  if (ctx == nullptr || p == nullptr || q == nullptr) return;
  const i128 t = Parameter(num, den);
  const u32 n = ctx->GetVertexWords() - kRasterVertexFixedWords;
  for (u32 i = 0; i < n; ++i) p->interpolant[i] = Lerp(p->interpolant[i], q->interpolant[i], t);
  p->screenX = Lerp(p->screenX, q->screenX, t);
  p->screenY = Lerp(p->screenY, q->screenY, t);
  p->objectW = Lerp(p->objectW, q->objectW, t);
  p->clipW = Lerp(p->clipW, q->clipW, t);
}

void ClipLineToBounds(RasterContext* ctx, RasterVertex* a, RasterVertex* b, u32 axis, i32 lo, i32 hi) {
  if (ctx == nullptr || a == nullptr || b == nullptr) return;
  // The high bound, then the low one, each from the ends' coordinates and
  // clip w as they stand (distances in 64 bits): a line that crosses both
  // bounds has one end on the high bound by the time the low one is
  // clipped, and the other end moves toward it along the line.
  {
    const i64 ac = Coordinate(a, axis);
    const i64 bc = Coordinate(b, axis);
    const i64 ah = FixedMul16(a->clipW, hi);
    const i64 bh = FixedMul16(b->clipW, hi);
    const i64 da = ah - ac;
    if (ac >= ah) ClipLineParam(ctx, a, b, da, da + (bc - bh));
    if (bc >= bh) ClipLineParam(ctx, b, a, bh - bc, (bh - bc) - da);
  }
  const i64 ac = Coordinate(a, axis);
  const i64 bc = Coordinate(b, axis);
  const i64 al = FixedMul16(a->clipW, lo);
  const i64 bl = FixedMul16(b->clipW, lo);
  const i64 da = al - ac;
  if (ac < al) ClipLineParam(ctx, a, b, da, da + (bc - bl));
  if (bc < bl) ClipLineParam(ctx, b, a, bl - bc, (bl - bc) - da);
}
