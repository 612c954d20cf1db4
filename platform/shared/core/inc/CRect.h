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
