// The polygon entry points, the function selection, the projection functions
// and the outline primitive.
#include "RasterPolygon.h"

#include <algorithm>
#include <cstring>

#include "CColor.h"
#include "Debug.h"
#include "FixedMath.h"
#include "RasterInternal.h"
#include "RasterScan.h"
#include "RasterSlotLine.h"

using namespace raster;

namespace {

// The target has what the draw writes: a colour plane, and a depth plane
// when depth test or write is on (polygons only).
bool TargetReady(const RasterContext* ctx, bool polygons) {
  // A first-row address of 0 counts as no plane. The depth plane is only required for polygons,
  // and only when depth testing or depth writing is on.
  if (ctx->GetPlaneFirstRow(RasterPlane_Color) == 0) return false;
  if (polygons && (ctx->GetDepthTest() != 0 || ctx->GetDepthWrite() != 0) &&
      ctx->GetPlaneFirstRow(RasterPlane_Depth) == 0) {
    return false;
  }
  return true;
}

// The fetcher writes inside a vertex record.
bool FetcherFits(RasterContext* ctx) {
  const CInterpolantFetcher* f = ctx->GetFetcher();
  // A count outside 1..4 is treated as writing nothing, so any destination passes.
  if (f->m_count < 1 || f->m_count > 4) return true;  // it writes nothing
  // The destination word plus the count must stay within the record. For example, destination 6
  // with count 4 needs at least 10 vertex words.
  return static_cast<u32>(f->m_destination) + f->m_count <= ctx->GetVertexWords();
}

// Vertex indices first .. first + count - 1 are all valid 32-bit indices.
bool IndicesFit(i32 first, i64 count) { return first >= 0 && static_cast<i64>(first) + count - 1 <= 0x7FFFFFFF; }

// Takes `words` words from the pool (all or nothing) and clears them.
RasterVertex* TakeRecords(RasterContext* ctx, i64 words, u32* address) {
  const i64 used = ctx->GetPoolUsed();
  // The request is refused unless it is positive, fits an i32, and leaves used + words strictly
  // below capacity. A request that would fill the pool exactly is also refused.
  if (words <= 0 || words > 0x7FFFFFFF || used + words >= ctx->GetPoolCapacity()) return nullptr;
  RasterVertex* first = ctx->AllocPoolWords(static_cast<i32>(words), address);
  // Clearing means any interpolant word not written later by the fetcher or the quad code reads as
  // 0.
  if (first != nullptr) std::memset(static_cast<void*>(first), 0, static_cast<size_t>(words) * 4);
  return first;
}

RasterVertex* RecordAt(RasterVertex* first, u32 stride, u32 i) {
  // The stride is in words, so record i begins i * stride words after the first. The product is
  // formed in uptr so it does not wrap at 32 bits.
  return reinterpret_cast<RasterVertex*>(reinterpret_cast<u32*>(first) + static_cast<uptr>(stride) * i);
}

// Transform through the top 2-D transform, optional y flip, outcode.
void PlaceVertex(RasterContext* ctx, RasterVertex* v, u8 flip) {
  TransformVertex2x3(ctx->GetTransformStack()->Top(), v);
  // Mirrors y about the surface height in 16.16. For example, with height 240, a y of 10.0 becomes
  // 230.0.
  if (flip != 0) v->screenY = Sub(Shl16(ctx->GetSurfaceHeight()), v->screenY);
  // The outcode is computed after the flip, so clipping sees the final position.
  ComputeOutcode(ctx, v);
}

void Fetch(RasterContext* ctx, RasterVertex* v, i32 index) {
  FetchVertexInterpolants(ctx->GetFetcher(), ctx, reinterpret_cast<u32*>(v), static_cast<u32>(index));
}

void SetPolygon(RasterPolygon* polygon, u32 firstAddress, u32 stride, u32 count) {
  polygon->count = count;
  // Pool addresses are in bytes, so consecutive records are stride * 4 apart. For example, address
  // 0x100 with stride 12 gives 0x100, 0x130, 0x160.
  for (u32 i = 0; i < count; ++i) polygon->vertex[i] = firstAddress + i * stride * 4;
}

void DrawPolygon(RasterContext* ctx, RasterPolygon* polygon) {
  // Nothing is drawn while no polygon function is bound.
  if (ctx->m_pfnPolygon != nullptr) ctx->m_pfnPolygon(ctx, polygon);
}

// Byte offset of pixel (x, y) from the colour plane's lowest byte, when the
// pixel lies inside the plane; -1 otherwise.
i64 PlaneOffset(const RasterContext* ctx, i32 x, i32 y, u32 bytes) {
  const RasterAddressMap& map = ctx->GetAddressMap();
  const u32 base = map.GetBase(RasterRegion_ColorPlane);
  const u32 size = map.GetSize(RasterRegion_ColorPlane);
  if (base == 0) return -1;
  // The offset is taken from the region base: the plane's first-row address minus the base, plus x
  // * bytes, plus y * pitch.
  const i64 offset = static_cast<i64>(ctx->GetPlaneFirstRow(RasterPlane_Color)) - base +
                     static_cast<i64>(x) * bytes + static_cast<i64>(y) * ctx->GetPlanePitch(RasterPlane_Color);
  // All `bytes` bytes of the pixel must fall inside the region, not just its first byte.
  return offset >= 0 && offset + bytes <= size ? offset : -1;
}

// The line steps of one pair after both ends were placed.
void DrawLine(RasterContext* ctx, RasterVertex* a, RasterVertex* b, BlitLineFn op, u32 bytes, const u32* colour) {
  // Both ends are outside the same bound in the low six outcode bits, so the line is dropped
  // without clipping.
  if ((a->outcode & b->outcode & 63) != 0) return;
  const u32 any = a->outcode | b->outcode;
  if ((any & (RasterOut_Right | RasterOut_Left)) != 0) {
    // The x clip runs first. The outcodes are then recomputed so the second rejection test sees
    // the moved ends.
    ClipLineToBounds(ctx, a, b, RasterAxis_ScreenX, ctx->GetClipLeft(), ctx->GetClipRight());
    ComputeOutcode(ctx, a);
    ComputeOutcode(ctx, b);
    if ((a->outcode & b->outcode & 63) != 0) return;
  }
  if ((any & (RasterOut_Bottom | RasterOut_Top)) != 0) {
    ClipLineToBounds(ctx, a, b, RasterAxis_ScreenY, ctx->GetClipTop(), ctx->GetClipBottom());
  }
  // Lines use screen coordinates as device coordinates; they are not projected.
  a->deviceX = a->screenX;
  a->deviceY = a->screenY;
  b->deviceX = b->screenX;
  b->deviceY = b->screenY;

  // Whole pixels: the first end's row taken upward and lowered by one, the
  // second's truncated.
  i32 x0 = static_cast<i16>(a->deviceX >> 16);
  // Taking the row upward and subtracting one makes the ends asymmetric. For example, a first end
  // at y = 10.0 gives row 9, while a second end at 10.0 gives row 10. The i16 casts keep only the
  // low 16 bits.
  i32 y0 = static_cast<i16>((FirstRow(a->deviceY)) - 1);
  i32 x1 = static_cast<i16>(b->deviceX >> 16);
  i32 y1 = static_cast<i16>(b->deviceY >> 16);
  // Clamped to the clip rectangle and to the viewport.
  const i32 left = std::max(ctx->GetClipLeft() >> 16, ctx->GetViewportLeft());
  const i32 top = std::max(ctx->GetClipTop() >> 16, ctx->GetViewportTop());
  // The right and bottom bounds are exclusive, and subtracting one makes them inclusive. Working
  // in i64 keeps that subtraction from wrapping.
  const i64 right = static_cast<i64>(std::min(ctx->GetClipRight() >> 16, ctx->GetViewportRight())) - 1;
  const i64 bottom = static_cast<i64>(std::min(ctx->GetClipBottom() >> 16, ctx->GetViewportBottom())) - 1;
  // An empty intersection of clip rectangle and viewport draws nothing.
  if (left > right || top > bottom) return;
  // Each end is clamped on its own. This can change the line's slope but keeps both ends inside
  // the box.
  x0 = static_cast<i32>(std::clamp<i64>(x0, left, right));
  x1 = static_cast<i32>(std::clamp<i64>(x1, left, right));
  y0 = static_cast<i32>(std::clamp<i64>(y0, top, bottom));
  y1 = static_cast<i32>(std::clamp<i64>(y1, top, bottom));

  // Every pixel of the line lies in the box of its end points; the box must
  // lie in the colour plane.
  const i64 start = PlaneOffset(ctx, x0, y0, bytes);
  if (start < 0 || PlaneOffset(ctx, x1, y1, bytes) < 0 || PlaneOffset(ctx, x0, y1, bytes) < 0 ||
      PlaneOffset(ctx, x1, y0, bytes) < 0) {
    return;
  }
  BlitLineDesc desc;
  // The pitch is narrowed to i16 for the blit descriptor.
  desc.m_dstPitch = static_cast<i16>(ctx->GetPlanePitch(RasterPlane_Color));
  desc.m_pDst = ctx->GetAddressMap().GetHost(RasterRegion_ColorPlane) + start;
  // The colour is always passed as one A8R8G8B8 word, whatever the plane's own format.
  desc.m_colorFormat = RSBFormat_A8R8G8B8;
  desc.m_pColor = colour;
  // dx and dy are signed and may be negative or zero.
  desc.m_dx = x1 - x0;
  desc.m_dy = y1 - y0;
  op(&desc);
}

// Clamps to 0..255; for example, 300 gives 255 and -4 gives 0.
u8 Channel8(i32 v) { return static_cast<u8>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

}  // namespace

// ---------------------------------------------------------------------------

void SetScreenSpaceMode(RasterContext* ctx, u8 on) {
  if (ctx != nullptr) ctx->SetScreenSpaceMode(on);
}

void SetWholePolygonMode(RasterContext* ctx, u8 on) {
  if (ctx != nullptr) ctx->SetWholePolygonMode(on);
}

void SelectRasterFunctions2d(RasterContext* ctx) {
  if (ctx == nullptr) return;
  ctx->m_pfnPolygon = ClipAndDrawPolygon;
  // The outline flag takes precedence over the primitive mode. A mode other than 1..4 leaves the
  // previously bound primitive function in place.
  if (ctx->GetU32(RasterOffset::OutlineFlag) != 0) {
    ctx->m_pfnPrimitive = DrawPolygonOutline;
  } else {
    switch (ctx->GetPrimitiveMode()) {
      case 1:
      case 2: ctx->m_pfnPrimitive = ScanConvertPolygon; break;
      case 3:
      case 4: ctx->m_pfnPrimitive = DrawTriangleFan; break;
      default: break;
    }
  }
  // The entry points below set screen-space mode to 1 before calling here, so they get the screen
  // projection.
  ctx->m_pfnProjection = ctx->GetScreenSpaceMode() != 0 ? ProjectVerticesScreen : ProjectVerticesPerspective;
}

void RenderTexturedQuad(RasterContext* ctx, i32 w, i32 h, const i32 u[4], const i32 v[4], u8 flip) {
  if (ctx == nullptr) return;
  const u32 stride = ctx->GetVertexWords();
  SetScreenSpaceMode(ctx, 1);
  SetWholePolygonMode(ctx, 1);
  SelectRasterFunctions2d(ctx);
  // The assert only reports a problem; the null check that follows still guards release builds.
  ASSERT_TEXT(u != nullptr && v != nullptr, "u && v");
  if (u == nullptr || v == nullptr || !TargetReady(ctx, true)) return;
  u32 address = 0;
  // Four records of stride words each, one per corner.
  RasterVertex* first = TakeRecords(ctx, 4 * static_cast<i64>(stride), &address);
  if (first == nullptr) return;
  // The corners run around the rectangle, (0,0), (0,h), (w,h), (w,0), so consecutive vertices form
  // its edges.
  const i32 corners[4][2] = {{0, 0}, {0, h}, {w, h}, {w, 0}};
  // n is the number of interpolant words after the fixed part of a record.
  const u32 n = stride - kRasterVertexFixedWords;
  RasterPolygon* polygon = ctx->GetCurrentPolygon();
  // The polygon's addresses are filled in here, but it is drawn only after all four vertices are
  // placed.
  SetPolygon(polygon, address, stride, 4);
  for (u32 i = 0; i < 4; ++i) {
    RasterVertex* vertex = RecordAt(first, stride, i);
    vertex->objectX = corners[i][0];
    vertex->objectY = corners[i][1];
    PlaceVertex(ctx, vertex, flip);
    // Interpolant 0 stays 0; u and v only where the record has them.
    if (n > 1) vertex->interpolant[1] = u[i];
    if (n > 2) vertex->interpolant[2] = v[i];
  }
  DrawPolygon(ctx, polygon);
}

void RenderPolygon(RasterContext* ctx, i32 first, i32 count, u8 flip) {
  if (ctx == nullptr) return;
  // A polygon needs at least 3 and at most kRasterMaxInputVertices vertices, and every index must
  // fit in an i32.
  if (count < 3 || count > kRasterMaxInputVertices || !IndicesFit(first, count)) return;
  const u32 stride = ctx->GetVertexWords();
  const i64 words = static_cast<i64>(count) * stride;
  // This pool check and the target checks come before TakeRecords, which repeats the pool test.
  if (ctx->GetPoolUsed() + words >= ctx->GetPoolCapacity()) return;
  if (!TargetReady(ctx, true) || !FetcherFits(ctx)) return;
  u32 address = 0;
  RasterVertex* records = TakeRecords(ctx, words, &address);
  if (records == nullptr) return;
  // The modes are set only after allocation succeeds, so a rejected call leaves them unchanged.
  SetScreenSpaceMode(ctx, 1);
  SetWholePolygonMode(ctx, 1);
  SelectRasterFunctions2d(ctx);
  // All records are fetched first, then all are placed.
  for (i32 i = 0; i < count; ++i) Fetch(ctx, RecordAt(records, stride, static_cast<u32>(i)), first + i);
  RasterPolygon* polygon = ctx->GetCurrentPolygon();
  SetPolygon(polygon, address, stride, static_cast<u32>(count));
  for (i32 i = 0; i < count; ++i) PlaceVertex(ctx, RecordAt(records, stride, static_cast<u32>(i)), flip);
  DrawPolygon(ctx, polygon);
}

void RenderRectList(RasterContext* ctx, i32 first, u32 count, u8 flip) {
  if (ctx == nullptr) return;
  // For example, a count of 5 gives 2 pairs.
  const u32 pairs = count / 2;  // an odd trailing vertex is ignored
  if (pairs == 0 || !IndicesFit(first, 2 * static_cast<i64>(pairs))) return;
  const u32 stride = ctx->GetVertexWords();
  // Each pair expands into four corner records.
  const i64 words = static_cast<i64>(pairs) * 4 * stride;
  if (ctx->GetPoolUsed() + words >= ctx->GetPoolCapacity()) return;
  if (!TargetReady(ctx, true) || !FetcherFits(ctx)) return;
  u32 address = 0;
  RasterVertex* records = TakeRecords(ctx, words, &address);
  if (records == nullptr) return;
  SetScreenSpaceMode(ctx, 1);
  SetWholePolygonMode(ctx, 1);
  SelectRasterFunctions2d(ctx);
  RasterPolygon* polygon = ctx->GetCurrentPolygon();
  for (u32 j = 0; j < pairs; ++j) {
    RasterVertex* p[4];
    for (u32 k = 0; k < 4; ++k) p[k] = RecordAt(records, stride, 4 * j + k);
    const i32 index = first + static_cast<i32>(2 * j);
    // The two fetched vertices are opposite corners, stored as records 1 and 3. Records 0 and 2
    // are built from them. For example, (2,5) and (8,9) give (2,9), (2,5), (8,5), (8,9), which
    // goes around the rectangle.
    Fetch(ctx, p[1], index);
    Fetch(ctx, p[3], index + 1);
    p[0]->objectX = p[1]->objectX;
    p[0]->objectY = p[3]->objectY;
    p[2]->objectX = p[3]->objectX;
    p[2]->objectY = p[1]->objectY;
    // The pair's first record is 4 * j * stride words into the block; multiplying by 4 gives
    // bytes.
    SetPolygon(polygon, address + 4 * j * stride * 4, stride, 4);
    for (u32 k = 0; k < 4; ++k) PlaceVertex(ctx, p[k], flip);
    // One polygon object is reused, so each rectangle is drawn before the next one overwrites it.
    DrawPolygon(ctx, polygon);
  }
}

void RenderLineList(RasterContext* ctx, i32 first, i32 count, BlitOpFn op, u8 flip) {
  // The blit operation must be a line operation.
  ASSERT_TEXT(op.GetKind() == BlitKind_Line, "blitOp");
  if (ctx == nullptr || op.AsLine() == nullptr) return;
  if (count < 0) return;
  // For example, a count of 7 gives 3 lines.
  const u32 pairs = static_cast<u32>(count) / 2;  // an odd trailing vertex is ignored
  if (pairs == 0 || !IndicesFit(first, 2 * static_cast<i64>(pairs))) return;
  const u32 stride = ctx->GetVertexWords();
  const i64 words = static_cast<i64>(pairs) * 2 * stride;
  if (ctx->GetPoolUsed() + words >= ctx->GetPoolCapacity()) return;
  // The low five format bits give bytes per pixel; a value of 0 rejects the call.
  const u32 bytes = ctx->GetPlaneFormat(RasterPlane_Color) & 31;
  if (!TargetReady(ctx, false) || bytes == 0 || !FetcherFits(ctx)) return;
  u32 address = 0;
  RasterVertex* records = TakeRecords(ctx, words, &address);
  if (records == nullptr) return;
  // One colour, taken from the context's channels and clamped, is used for every line.
  const u32 colour = MakeARGB(Channel8(ctx->GetColorA()), Channel8(ctx->GetColorR()), Channel8(ctx->GetColorG()),
                              Channel8(ctx->GetColorB()));
  for (u32 j = 0; j < pairs; ++j) {
    RasterVertex* a = RecordAt(records, stride, 2 * j);
    RasterVertex* b = RecordAt(records, stride, 2 * j + 1);
    const i32 index = first + static_cast<i32>(2 * j);
    Fetch(ctx, a, index);
    Fetch(ctx, b, index + 1);
    PlaceVertex(ctx, a, flip);
    PlaceVertex(ctx, b, flip);
    DrawLine(ctx, a, b, op.AsLine(), bytes, &colour);
  }
}

// ---------------------------------------------------------------------------

void ProjectVerticesScreen(RasterContext* ctx, RasterPolygon* polygon, i32 index) {
  if (ctx == nullptr) return;
  RasterVertex* v[kRasterPolygonMaxVertices];
  // A polygon that fails to resolve gives a count of 0, and nothing is projected.
  const u32 count = ResolvePolygon(ctx, polygon, v);
  // Four consecutive words give the x offset, x scale, y offset and y scale. Device = offset +
  // screen * scale in 16.16; for example, screenX 3.0 with scale 2.0 adds 6.0 to the offset.
  const i32 xOffset = ctx->GetI32(RasterOffset::ProjectionScale);
  const i32 xScale = ctx->GetI32(RasterOffset::ProjectionScale + 4);
  const i32 yOffset = ctx->GetI32(RasterOffset::ProjectionScale + 8);
  const i32 yScale = ctx->GetI32(RasterOffset::ProjectionScale + 12);
  for (u32 i = 0; i < count; ++i) {
    // An index of 0 or more projects only that vertex, and nothing if it is at or past the count.
    // A negative index projects every vertex.
    if (index >= 0 && static_cast<u32>(index) != i) continue;
    v[i]->deviceX = Add(xOffset, FixedMul16(v[i]->screenX, xScale));
    v[i]->deviceY = Add(yOffset, FixedMul16(v[i]->screenY, yScale));
  }
}

void ProjectVerticesPerspective(RasterContext* ctx, RasterPolygon* polygon, i32 index) {
  if (ctx == nullptr) return;
  RasterVertex* v[kRasterPolygonMaxVertices];
  const u32 count = ResolvePolygon(ctx, polygon, v);
  const i32 xOffset = ctx->GetI32(RasterOffset::ProjectionScale);
  const i32 xScale = ctx->GetI32(RasterOffset::ProjectionScale + 4);
  const i32 yOffset = ctx->GetI32(RasterOffset::ProjectionScale + 8);
  const i32 yScale = ctx->GetI32(RasterOffset::ProjectionScale + 12);
  const i32 zOffset = ctx->GetI32(RasterOffset::ProjectionScale + 16);
  const i32 zScale = ctx->GetI32(RasterOffset::ProjectionScale + 20);
  // The flag chooses whether depth comes from screenZ or from objectW.
  const bool fromScreenZ = ctx->GetU32(RasterOffset::ProjectionFlag) != 0;
  const i32 depthIndex = ctx->GetDepthIndex();
  const u32 n = ctx->GetVertexWords() - kRasterVertexFixedWords;
  for (u32 i = 0; i < count; ++i) {
    if (index >= 0 && static_cast<u32>(index) != i) continue;
    RasterVertex* p = v[i];
    // x and y are each divided by clipW through RasterDivide before scaling.
    const i32 x = RasterDivide(ctx, p->screenX, p->clipW);
    const i32 y = RasterDivide(ctx, p->screenY, p->clipW);
    p->deviceX = Add(xOffset, FixedMul16(x, xScale));
    p->deviceY = Add(yOffset, FixedMul16(y, yScale));
    // Depth is written only when the depth index names an interpolant word inside the record.
    // Copying deviceZ there lets it be interpolated like the other interpolants.
    if (depthIndex >= 0 && static_cast<u32>(depthIndex) < n) {
      p->deviceZ = Add(zOffset, FixedMul16(fromScreenZ ? p->screenZ : p->objectW, zScale));
      p->interpolant[depthIndex] = p->deviceZ;
    }
  }
}

void DrawPolygonOutline(RasterContext* ctx, const RasterPolygon* polygon) {
  if (ctx == nullptr) return;
  RasterVertex* v[kRasterPolygonMaxVertices];
  const u32 count = ResolvePolygon(ctx, polygon, v);
  if (count == 0) return;
  TBitmapManager* manager = ctx->GetBitmapManager();
  const u32 slot = ctx->GetU32(RasterOffset::OwnPlaneSlots);
  // prev starts at the last vertex so the first segment closes the outline. For 3 vertices the
  // segments are 2→0, 0→1, 1→2.
  u32 prev = count - 1;
  for (u32 i = 0; i < count; ++i) {
    // Device coordinates are reduced to whole pixels by an arithmetic shift, and each segment is
    // drawn with all four channels at 255.
    DrawSlotLine(manager, slot, v[prev]->deviceX >> 16, v[prev]->deviceY >> 16, v[i]->deviceX >> 16,
                 v[i]->deviceY >> 16, 255, 255, 255, 255);
    prev = i;
  }
}
