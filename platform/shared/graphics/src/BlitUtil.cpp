#include "BlitUtil.h"

#include <new>

#include "Debug.h"

// ---------------------------------------------------------------------------
// Calling an operation

void BlitOpFn::operator()(const BlitDesc* desc) const {
  ASSERT_TEXT(m_kind == BlitKind_Buffer, "op kind");
  if (m_kind == BlitKind_Buffer) m_buffer(desc);
}
void BlitOpFn::operator()(const BlitLineDesc* desc) const {
  ASSERT_TEXT(m_kind == BlitKind_Line, "op kind");
  if (m_kind == BlitKind_Line) m_line(desc);
}
void BlitOpFn::operator()(const BlitStreamDesc* desc) const {
  ASSERT_TEXT(m_kind == BlitKind_Stream, "op kind");
  if (m_kind == BlitKind_Stream) m_stream(desc);
}
void BlitOpFn::operator()(const BlitFillDesc* desc) const {
  ASSERT_TEXT(m_kind == BlitKind_FillRect, "op kind");
  if (m_kind == BlitKind_FillRect) m_fill(desc);
}

// ---------------------------------------------------------------------------
// The registry

namespace {
CBlitUtil* g_blitUtil = nullptr;
}

CBlitUtil* CBlitUtil::GetInstance() {
  if (g_blitUtil == nullptr) g_blitUtil = new (std::nothrow) CBlitUtil();
  return g_blitUtil;
}

void CBlitUtil::DestroyInstance() { delete g_blitUtil; }

CBlitUtil::~CBlitUtil() {
  if (g_blitUtil == this) g_blitUtil = nullptr;
}

bool CBlitUtil::Register(const BlitOpDesc& record) {
  if (record.m_op.IsNull() || record.m_op.GetKind() != record.m_kind) {
    ASSERT_TEXT(false, "op");
    return false;
  }
  try {
    m_records.push_back(record);
  } catch (const std::bad_alloc&) {
    ASSERT_TEXT(false, "util->m_lastBlitOpDesc");
    return false;
  }
  return true;
}

bool CBlitUtil::Find(BlitOpDesc* query) const {
  if (query == nullptr) {
    ASSERT_TEXT(false, "query");
    return false;
  }
  for (const BlitOpDesc& r : m_records) {
    if (r.m_srcFormat != query->m_srcFormat && r.m_srcFormat != BlitSrc_Any) continue;
    if (r.m_dstFormat != query->m_dstFormat) continue;
    if (r.m_colorKeyMode != query->m_colorKeyMode &&
        !(r.m_colorKeyMode == BlitColorKey_Either && query->m_colorKeyMode == BlitColorKey_Off))
      continue;
    if (r.m_alphaTest != query->m_alphaTest || r.m_blendMode != query->m_blendMode || r.m_kind != query->m_kind)
      continue;
    query->m_op = r.m_op;
    query->m_name = r.m_name;
    return true;
  }
  query->m_op = nullptr;
  query->m_name = nullptr;
  return false;
}

bool RegisterBlitOp(const BlitOpDesc& record) {
  CBlitUtil* util = CBlitUtil::GetInstance();
  ASSERT(util);
  if (util == nullptr) return false;
  return util->Register(record);
}

bool RegisterBlitOp(u32 srcFormat, u32 dstFormat, u32 colorKeyMode, u32 alphaTest, u32 blendMode, u32 kind,
                    BlitOpFn op, const char* name) {
  BlitOpDesc record;
  record.m_srcFormat = srcFormat;
  record.m_dstFormat = dstFormat;
  record.m_colorKeyMode = colorKeyMode;
  record.m_alphaTest = alphaTest;
  record.m_blendMode = blendMode;
  record.m_kind = kind;
  record.m_op = op;
  record.m_name = name;
  return RegisterBlitOp(record);
}

u32 RegisterBlitOps(const BlitOpDesc* table, u32 count) {
  if (table == nullptr) return 0;
  u32 registered = 0;
  for (u32 i = 0; i < count; ++i) {
    if (RegisterBlitOp(table[i])) ++registered;
  }
  return registered;
}

bool FindBlitOp(BlitOpDesc* query) {
  CBlitUtil* util = CBlitUtil::GetInstance();
  ASSERT(util);
  if (util == nullptr) {
    if (query != nullptr) {
      query->m_op = nullptr;
      query->m_name = nullptr;
    }
    return false;
  }
  return util->Find(query);
}

// ---------------------------------------------------------------------------
// Clipping. Everything is computed in 64 bits, so no coordinate wraps.

namespace {

// Clips one axis of a rectangle: [pos, pos + size) to [lo, lo + clipSize).
// False (with the cut bits in *r) when nothing is left.
bool ClipRectAxis(i64* pos, i64* size, i64* src, i64 lo, i64 clipSize, bool flip, u32 lowBit, u32 highBit, u32* r) {
  const i64 hi = lo + clipSize;
  if (*pos < lo) {
    const i64 d = lo - *pos;
    *size -= d;
    *r |= lowBit;
    if (*size <= 0) return false;
    if (!flip) *src += d;
    *pos = lo;
  }
  if (*pos + *size > hi) {
    const i64 d = *pos + *size - hi;
    *size -= d;
    *r |= highBit;
    if (*size <= 0) return false;
    if (flip) *src += d;
  }
  return true;
}

bool FitsI32(i64 v) { return v >= INT32_MIN && v <= INT32_MAX; }

}  // namespace

u32 ClipBlitRect(i32* x, i32* y, i32 clipX, i32 clipY, i32 clipW, i32 clipH, i32* srcX, i32* srcY, i32* width,
                 i32* height, u8 flipH, u8 flipV) {
  if (x == nullptr || y == nullptr || srcX == nullptr || srcY == nullptr || width == nullptr || height == nullptr) {
    ASSERT_TEXT(false, "x && y && srcX && srcY && width && height");
    return BlitClip_Empty;
  }
  i64 px = *x, py = *y, sx = *srcX, sy = *srcY, w = *width, h = *height;
  if (w <= 0 || h <= 0) return BlitClip_Empty;
  u32 r = 0;
  if (!ClipRectAxis(&px, &w, &sx, clipX, clipW, flipH != 0, BlitClip_Left, BlitClip_Right, &r)) return r | BlitClip_Empty;
  if (!ClipRectAxis(&py, &h, &sy, clipY, clipH, flipV != 0, BlitClip_Top, BlitClip_Bottom, &r)) return r | BlitClip_Empty;
  if (!FitsI32(sx) || !FitsI32(sy)) return r | BlitClip_Empty;  // source offset beyond any buffer
  *x = static_cast<i32>(px);
  *y = static_cast<i32>(py);
  *srcX = static_cast<i32>(sx);
  *srcY = static_cast<i32>(sy);
  *width = static_cast<i32>(w);
  *height = static_cast<i32>(h);
  return r | BlitClip_Draw;
}

namespace {

typedef __int128 i128;

i64 Abs(i64 v) { return v < 0 ? -v : v; }
i64 Min(i64 a, i64 b) { return a < b ? a : b; }
i64 Max(i64 a, i64 b) { return a > b ? a : b; }
i64 Sign(i64 v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); }
i128 FloorDiv(i128 n, i128 d) { return n >= 0 ? n / d : -((-n + d - 1) / d); }  // d > 0
i128 CeilDiv(i128 n, i128 d) { return -FloorDiv(-n, d); }                      // d > 0

// A line as the kind-1 operations draw it. The major axis is the one of the
// longer extent (x when both are equal), M its length and m the minor one's.
// Pixel k (0 <= k < M; one pixel at the start when M is 0) lies at major offset
// k and minor offset (2mk + M) / (2M), rounded down, each in the direction of
// its extent.
struct Line {
  bool xMajor;
  i64 M, m;
  i64 sa, sb;  // start on the major and the minor axis
  i64 ga, gb;  // directions (-1, 0, 1)

  Line(i64 x, i64 y, i64 dx, i64 dy) {
    xMajor = Abs(dx) >= Abs(dy);
    M = xMajor ? Abs(dx) : Abs(dy);
    m = xMajor ? Abs(dy) : Abs(dx);
    sa = xMajor ? x : y;
    sb = xMajor ? y : x;
    ga = Sign(xMajor ? dx : dy);
    gb = Sign(xMajor ? dy : dx);
  }
  // Minor offset of pixel k; k may be M, the end point that is not drawn.
  i64 MinorOffset(i64 k) const { return M == 0 ? 0 : static_cast<i64>((2 * static_cast<i128>(m) * k + M) / (2 * M)); }

  // Range [*k0, *k1] of the pixels whose major coordinate lies in [lo, hi].
  void MajorRange(i64 lo, i64 hi, i64* k0, i64* k1) const {
    if (ga >= 0) {
      *k0 = Max(*k0, lo - sa);
      *k1 = Min(*k1, hi - sa);
    } else {
      *k0 = Max(*k0, sa - hi);
      *k1 = Min(*k1, sa - lo);
    }
  }
  // Range [*k0, *k1] narrowed to the pixels whose minor coordinate lies in [lo, hi].
  void MinorRange(i64 lo, i64 hi, i64* k0, i64* k1) const {
    if (m == 0) {  // the minor coordinate stays at the start
      if (sb < lo || sb > hi) *k1 = *k0 - 1;
      return;
    }
    const i64 u = gb > 0 ? lo - sb : sb - hi;  // wanted minor offsets [u, v]
    const i64 v = gb > 0 ? hi - sb : sb - lo;
    if (v < 0) {
      *k1 = *k0 - 1;
      return;
    }
    // offset(k) >= u  <=>  2mk + M >= 2Mu;  offset(k) <= v  <=>  2mk < 2Mv + M.
    if (u > 0) *k0 = Max(*k0, static_cast<i64>(CeilDiv(2 * static_cast<i128>(M) * u - M, 2 * static_cast<i128>(m))));
    *k1 = Min(*k1, static_cast<i64>(FloorDiv(2 * static_cast<i128>(M) * v + M - 1, 2 * static_cast<i128>(m))));
  }
};

// How far the minor axis gets in a line of major length M and minor length m
// (m <= M): the minor offset of its last pixel.
i64 MinorReach(i64 M, i64 m) {
  return M == 0 ? 0 : static_cast<i64>((2 * static_cast<i128>(m) * (M - 1) + M) / (2 * static_cast<i128>(M)));
}

// The longest minor length (at most m) whose reach stays within lim.
i64 FitMinor(i64 M, i64 m, i64 lim) {
  if (M <= 1) return m;
  // reach <= lim  <=>  2m(M - 1) + M < 2M(lim + 1)  <=>  m <= (M(2 lim + 1) - 1) / (2(M - 1))
  i64 fitted = Min(m, static_cast<i64>((static_cast<i128>(M) * (2 * static_cast<i128>(lim) + 1) - 1) /
                                       (2 * static_cast<i128>(M - 1))));
  while (fitted > 0 && MinorReach(M, fitted) > lim) --fitted;  // never taken: the bound above is exact
  return fitted;
}

}  // namespace

u32 ClipLine(i32* x, i32* y, i32 clipX, i32 clipY, i32 clipW, i32 clipH, i32* dx, i32* dy) {
  if (x == nullptr || y == nullptr || dx == nullptr || dy == nullptr) {
    ASSERT_TEXT(false, "x && y && dx && dy");
    return BlitClip_Empty | BlitClip_Trivial;
  }
  const i64 L = clipX, R = static_cast<i64>(clipX) + clipW;  // R and B are exclusive
  const i64 T = clipY, B = static_cast<i64>(clipY) + clipH;
  const i64 sx = *x, sy = *y, ex = sx + *dx, ey = sy + *dy;

  if (clipW <= 0 || clipH <= 0) return BlitClip_Empty | BlitClip_Trivial;
  if ((sx < L && ex < L) || (sx >= R && ex >= R) || (sy < T && ey < T) || (sy >= B && ey >= B))
    return BlitClip_Empty | BlitClip_Trivial;

  // The edges the segment from the start to the end point crosses, and those
  // the start lies beyond.
  u32 r = 0;
  if (sx < L && ex >= L) r |= BlitClip_Left | BlitClip_StartOutsideLeft;
  else if (sx >= L && ex < L) r |= BlitClip_Left;
  if (sx < R && ex >= R) r |= BlitClip_Right;
  else if (sx >= R && ex < R) r |= BlitClip_Right | BlitClip_StartOutsideRight;
  if (sy < T && ey >= T) r |= BlitClip_Top | BlitClip_StartOutsideTop;
  else if (sy >= T && ey < T) r |= BlitClip_Top;
  if (sy < B && ey >= B) r |= BlitClip_Bottom;
  else if (sy >= B && ey < B) r |= BlitClip_Bottom | BlitClip_StartOutsideBottom;

  // The pixels k0 .. k1 of the line are exactly those inside the clip
  // rectangle (both coordinates move monotonically with k).
  const Line line(sx, sy, *dx, *dy);
  i64 k0 = 0, k1 = line.M == 0 ? 0 : line.M - 1;
  line.MajorRange(line.xMajor ? L : T, (line.xMajor ? R : B) - 1, &k0, &k1);
  line.MinorRange(line.xMajor ? T : L, (line.xMajor ? B : R) - 1, &k0, &k1);
  if (k0 > k1) return BlitClip_Empty;

  // The new line starts on pixel k0 and heads for where the old one would
  // have been after pixel k1, so that it draws k1 - k0 + 1 pixels along the
  // same path, give or take one step of the minor axis.
  const i64 o0 = line.MinorOffset(k0);
  const i64 newMajor = k1 - k0 + 1;
  i64 newMinor = line.MinorOffset(k1 + 1) - o0;
  // Restarting the error term can move the path by a step; keep the minor
  // axis's last pixel inside.
  const i64 startMinor = line.sb + line.gb * o0;
  const i64 minorLo = line.xMajor ? T : L, minorHi = (line.xMajor ? B : R) - 1;
  newMinor = FitMinor(newMajor, newMinor, line.gb >= 0 ? minorHi - startMinor : startMinor - minorLo);

  const i64 startMajor = line.sa + line.ga * k0;
  const i64 major = line.ga * newMajor, minor = line.gb * newMinor;
  *x = static_cast<i32>(line.xMajor ? startMajor : startMinor);
  *y = static_cast<i32>(line.xMajor ? startMinor : startMajor);
  *dx = static_cast<i32>(line.xMajor ? major : minor);
  *dy = static_cast<i32>(line.xMajor ? minor : major);
  return r | BlitClip_Draw;
}
