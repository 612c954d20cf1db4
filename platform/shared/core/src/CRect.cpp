/*
 * Implements the CRect helpers. Edges are summed in int from the 16-bit fields, and ClampI16 holds
 * any result that can leave the 16-bit range. Each helper treats a null argument as an assertion
 * and does nothing.
 */
#include "CRect.h"

#include "CGenUtil.h"
#include "Debug.h"

namespace {

i16 ClampI16(int v) {
  if (v < -32768) return -32768;
  if (v > 32767) return 32767;
  return static_cast<i16>(v);
}

// A zero or negative width or height counts as empty.
bool IsEmpty(const CRect* r) { return r->w <= 0 || r->h <= 0; }

}  // namespace

void RectClip(CRect* a, const CRect* b) {
  ASSERT(a != nullptr && b != nullptr);
  if (a == nullptr || b == nullptr) return;
  // The axes are clipped independently. A rectangle outside b on x gets width 0 but keeps its y
  // span.
  CGenUtil::SpanClip(b->x, b->w, &a->x, &a->w);
  CGenUtil::SpanClip(b->y, b->h, &a->y, &a->h);
}

bool RectContains(const CRect* a, const CRect* b) {
  ASSERT(a != nullptr && b != nullptr);
  if (a == nullptr || b == nullptr) return false;
  return a->x <= b->x && a->y <= b->y && a->x + a->w >= b->x + b->w && a->y + a->h >= b->y + b->h;
}

bool RectIntersects(const CRect* a, const CRect* b) {
  ASSERT(a != nullptr && b != nullptr);
  if (a == nullptr || b == nullptr) return false;
  return a->x <= b->x + b->w && b->x <= a->x + a->w && a->y <= b->y + b->h && b->y <= a->y + a->h;
}

CRect* RectUnion(CRect* a, const CRect* b) {
  ASSERT(a != nullptr && b != nullptr);
  if (a == nullptr || b == nullptr) return a;
  // An empty b contributes nothing; an empty a is replaced so that its stale position does not
  // stretch the box.
  if (IsEmpty(b)) return a;
  if (IsEmpty(a)) {
    *a = *b;
    return a;
  }
  const int left = a->x < b->x ? a->x : b->x;
  const int top = a->y < b->y ? a->y : b->y;
  const int right = a->x + a->w > b->x + b->w ? a->x + a->w : b->x + b->w;
  const int bottom = a->y + a->h > b->y + b->h ? a->y + a->h : b->y + b->h;
  // left and top are each the smaller of two 16-bit values, so they fit. The span may not fit: x
  // -30000 w 10 with x 30000 w 10 gives 60010, held at 32767.
  a->x = static_cast<i16>(left);
  a->y = static_cast<i16>(top);
  a->w = ClampI16(right - left);
  a->h = ClampI16(bottom - top);
  return a;
}

void RectKeepInside(CRect* a, const CRect* b, i16 margin) {
  ASSERT(a != nullptr && b != nullptr);
  if (a == nullptr || b == nullptr) return;
  int x = a->x;
  int y = a->y;
  // Right and bottom are fixed first, then left and top, so the later step wins for a rectangle
  // that is too large. With b x 0 w 100 and margin 10, a w 20 at x 95 moves to 70, while a w 90
  // first goes to 0 and then to 10.
  if (x + a->w + margin > b->x + b->w) x = b->x + b->w - (a->w + margin);
  if (y + a->h + margin > b->y + b->h) y = b->y + b->h - (a->h + margin);
  if (x < b->x + margin) x = b->x + margin;
  if (y < b->y + margin) y = b->y + margin;
  a->x = ClampI16(x);
  a->y = ClampI16(y);
}
