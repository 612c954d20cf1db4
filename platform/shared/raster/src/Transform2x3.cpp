/*
 * Keeps fixed-size stacks of 2x3 and 3x4 transforms in 16.16 fixed point and applies 2x3
 * transforms to points and vertices. Reset leaves one identity entry, Push copies the top entry,
 * Pop never drops the bottom one, and Top clamps a bad depth. Concatenation first carries the
 * translation through the current matrix, then multiplies its 2x2 part.
 */
#include "Transform2x3.h"

#include "Debug.h"
#include "FixedMath.h"
#include "RasterContext.h"

void Transform2x3Stack::Reset() {
  m_depth = 1;
  m_entries[0].SetIdentity();
}

Transform2x3* Transform2x3Stack::Top() {
  // An out-of-range depth asserts and yields the nearest end entry instead of indexing outside the
  // array.
  if (m_depth < 1 || m_depth > kEntries) {
    ASSERT_TEXT(false, "m_depth >= 1 && m_depth <= kEntries");
    return &m_entries[m_depth < 1 ? 0 : kEntries - 1];
  }
  return &m_entries[m_depth - 1];
}

bool Transform2x3Stack::Push() {
  ASSERT_TEXT(m_depth >= 1 && m_depth < kEntries, "m_depth < kEntries");
  if (m_depth < 1 || m_depth >= kEntries) return false;
  // The new level starts as a copy of the current top.
  m_entries[m_depth] = m_entries[m_depth - 1];
  ++m_depth;
  return true;
}

bool Transform2x3Stack::Pop() {
  ASSERT_TEXT(m_depth > 1 && m_depth <= kEntries, "m_depth > 1");
  if (m_depth <= 1 || m_depth > kEntries) return false;
  --m_depth;
  return true;
}

void Transform3x4::SetIdentity() {
  for (i32& v : m) v = 0;
  // 0x10000 is 1.0 in 16.16.
  m[0] = m[4] = m[8] = 0x10000;
  flags = 1;
  t[0] = t[1] = t[2] = 0;
}

void Transform3x4Stack::Reset() {
  m_depth = 1;
  m_entries[0].SetIdentity();
}

Transform3x4* Transform3x4Stack::Top() {
  if (m_depth < 1 || m_depth > kEntries) {
    ASSERT_TEXT(false, "m_depth >= 1 && m_depth <= kEntries");
    return &m_entries[m_depth < 1 ? 0 : kEntries - 1];
  }
  return &m_entries[m_depth - 1];
}

namespace {
// Sums of 16.16 products wrap at 32 bits, as the 32-bit arithmetic the
// transforms were designed for does; computed unsigned so that overflow is
// defined.
inline i32 WrapSum(i32 a, i32 b, i32 c = 0) {
  return static_cast<i32>(static_cast<u32>(a) + static_cast<u32>(b) + static_cast<u32>(c));
}
}  // namespace

void TransformPoint2x3(const Transform2x3* m, i32 x, i32 y, i32* outX, i32* outY) {
  // Both results are computed before either output is written, so outX and outY may point at m->tx
  // and m->ty.
  const i32 px = WrapSum(FixedMul16(x, m->a), FixedMul16(y, m->b), m->tx);
  const i32 py = WrapSum(FixedMul16(x, m->c), FixedMul16(y, m->d), m->ty);
  *outX = px;
  *outY = py;
}

void TransformPointVec2x3(const Transform2x3* m, const i32 v[2], i32* outX, i32* outY) {
  TransformPoint2x3(m, v[0], v[1], outX, outY);
}

void ConcatMatrix2x2(Transform2x3* m, const i32 mat[4]) {
  // Entry (r, j) = mat[j] * M[r][0] + mat[j + 2] * M[r][1], into temporaries.
  const i32 a = WrapSum(FixedMul16(mat[0], m->a), FixedMul16(mat[2], m->b));
  const i32 b = WrapSum(FixedMul16(mat[1], m->a), FixedMul16(mat[3], m->b));
  const i32 c = WrapSum(FixedMul16(mat[0], m->c), FixedMul16(mat[2], m->d));
  const i32 d = WrapSum(FixedMul16(mat[1], m->c), FixedMul16(mat[3], m->d));
  m->a = a;
  m->b = b;
  m->c = c;
  m->d = d;
}

void ConcatTransform2x3(Transform2x3* m, const i32 mat[4], const i32 t[2]) {
  ASSERT_TEXT(mat != nullptr && t != nullptr, "m && t");
  if (mat == nullptr || t == nullptr) return;
  // Must run before ConcatMatrix2x2 changes a-d: the new translation is the old matrix applied to
  // t plus the old translation.
  TransformPoint2x3(m, t[0], t[1], &m->tx, &m->ty);
  ConcatMatrix2x2(m, mat);
}

void ScaleTransform2x3(Transform2x3* m, i32 sx, i32 sy) {
  // The x column scales by sx and the y column by sy; 0x20000 doubles a and c, and the translation
  // is unchanged.
  m->a = FixedMul16(m->a, sx);
  m->b = FixedMul16(m->b, sy);
  m->c = FixedMul16(m->c, sx);
  m->d = FixedMul16(m->d, sy);
}

void TransformVertex2x3(const Transform2x3* m, RasterVertex* v) {
  const i32 x = v->objectX;
  const i32 y = v->objectY;
  v->screenX = WrapSum(FixedMul16(x, m->a), FixedMul16(y, m->b), m->tx);
  v->screenY = WrapSum(FixedMul16(x, m->c), FixedMul16(y, m->d), m->ty);
  // The w coordinate is fixed at 1.0 for 2D vertices.
  v->clipW = 0x10000;
}
