#pragma once
// The rectangle of four 16-bit values and the helpers that clip, test,
// combine and place rectangles. The right edge is x + w and the bottom edge
// y + h; edges are computed in int, so rectangles near the ends of the
// 16-bit range do not wrap.
#include "SvTypes.h"

struct CRect {
  i16 x = 0;
  i16 y = 0;
  i16 w = 0;
  i16 h = 0;

  // All four values 0.
  void InitEmpty() { x = y = w = h = 0; }
  void SetEmpty() { InitEmpty(); }
  void Set(i16 nx, i16 ny, i16 nw, i16 nh) {
    x = nx;
    y = ny;
    w = nw;
    h = nh;
  }
  static CRect CRectXYWH(i16 nx, i16 ny, i16 nw, i16 nh) { return CRect{nx, ny, nw, nh}; }
  // Copies src into dst and returns dst.
  static CRect* Copy(CRect* dst, const CRect* src) {
    *dst = *src;
    return dst;
  }

  int GetLeft() const { return x; }
  int GetTop() const { return y; }
  int GetRight() const { return x + w; }
  int GetBottom() const { return y + h; }
  int GetCenterX() const { return x + (w >> 1); }

  // Moves the edges inwards (outwards for negative values): x += left,
  // y += top, w -= left + right, h -= top + bottom; w and h stop at 0.
  // A position beyond the 16-bit range is held at its end.
  void Inset(int left, int top, int right, int bottom) {
    const i64 nw = static_cast<i64>(w) - left - right;
    const i64 nh = static_cast<i64>(h) - top - bottom;
    x = HoldI16(static_cast<i64>(x) + left);
    y = HoldI16(static_cast<i64>(y) + top);
    w = HoldI16(nw > 0 ? nw : 0);
    h = HoldI16(nh > 0 ? nh : 0);
  }
  void InsetAll(int d) { Inset(d, d, d, d); }

 private:
  static i16 HoldI16(i64 v) { return static_cast<i16>(v < -32768 ? -32768 : (v > 32767 ? 32767 : v)); }
};

// Clips a to b in place, the x/w and the y/h spans separately
// (CGenUtil::SpanClip). A rectangle outside b ends with width or height 0.
void RectClip(CRect* a, const CRect* b);

// True when b lies wholly inside a, edges included.
bool RectContains(const CRect* a, const CRect* b);

// True when the closed ranges [x, x + w] and [y, y + h] of the two
// rectangles overlap, so rectangles that only share an edge intersect.
bool RectIntersects(const CRect* a, const CRect* b);

// a becomes the bounding box of a and b. An empty b (width or height 0 or
// less) leaves a as it is; an empty a becomes a copy of b. A box wider or
// taller than the 16-bit range is cut at 32767. Returns a.
CRect* RectUnion(CRect* a, const CRect* b);

// Moves a, its size unchanged, so that it lies inside b with margin pixels
// to spare on every side. When a does not fit, its left and top edges win.
// A position beyond the 16-bit range is held at its end.
void RectKeepInside(CRect* a, const CRect* b, i16 margin);
