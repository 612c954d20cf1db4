/*
 * A 2x2 fixed-point matrix kept as two CVector2d rows, with sums wrapped to 32 bits by WrapAdd and
 * WrapSub. Rotate and the in-place Multiply pass through CountOperation, which orthonormalises the
 * columns once the count reaches the trigger given at construction. SetZero, SetIdentity and Scale
 * only reset the count. The static Multiply builds a new matrix whose count starts at 0.
 */
#include "CMatrix2d.h"

#include "Debug.h"
#include "MathInternal.h"

using MathInternal::WrapAdd;
using MathInternal::WrapSub;

namespace {
inline Fixed Mul(Fixed a, Fixed b) { return CMathFixed::Mul(a, b); }
}  // namespace

CMatrix2d::CMatrix2d(const CMatrix2d& m)
    : m_row0(m.m_row0),
      m_row1(m.m_row1),
      m_orientationFixupIsApplicable(m.m_orientationFixupIsApplicable),
      m_nOfArthmeticOps(m.m_nOfArthmeticOps),
      m_nOfArthmeticOpsTriggeringOrientationFixup(m.m_nOfArthmeticOpsTriggeringOrientationFixup) {
  // A matrix with fix-up on must have a non-zero trigger: with 0, every counted operation would
  // pass the count test and orthonormalise.
  ASSERT_TEXT(!m_orientationFixupIsApplicable ||
                  (m_orientationFixupIsApplicable && m_nOfArthmeticOpsTriggeringOrientationFixup),
              "!m_orientationFixupIsApplicable || ( m_orientationFixupIsApplicable && "
              "m_nOfArthmeticOpsTriggeringOrientationFixup )");
}

CMatrix2d::CMatrix2d(const CMatrix2d* m) {
  ASSERT(m);
  if (!m) return;
  *this = CMatrix2d(*m);
}

CMatrix2d::CMatrix2d(Fixed m0, Fixed m1, Fixed m2, Fixed m3, u16 nOfOpsTriggeringFixup)
    : m_row0(m0, m1),
      m_row1(m2, m3),
      m_orientationFixupIsApplicable(nOfOpsTriggeringFixup != 0),
      m_nOfArthmeticOpsTriggeringOrientationFixup(nOfOpsTriggeringFixup) {}

CMatrix2d::CMatrix2d(const Fixed m[4], u16 nOfOpsTriggeringFixup)
    : m_orientationFixupIsApplicable(nOfOpsTriggeringFixup != 0),
      m_nOfArthmeticOpsTriggeringOrientationFixup(nOfOpsTriggeringFixup) {
  ASSERT(m);
  // A NULL array leaves both rows zero, while the trigger and the fix-up flag are still taken from
  // the argument.
  if (!m) return;
  m_row0.Set(m[0], m[1]);
  m_row1.Set(m[2], m[3]);
}

CMatrix2d::CMatrix2d(const CVector2d& row0, const CVector2d& row1, u16 nOfOpsTriggeringFixup)
    : m_row0(row0),
      m_row1(row1),
      m_orientationFixupIsApplicable(nOfOpsTriggeringFixup != 0),
      m_nOfArthmeticOpsTriggeringOrientationFixup(nOfOpsTriggeringFixup) {}

void CMatrix2d::SetZero() {
  m_row0.Set(0, 0);
  m_row1.Set(0, 0);
  m_nOfArthmeticOps = 0;
}

void CMatrix2d::SetIdentity() {
  m_row0.Set(CMathFixed_One, 0);
  m_row1.Set(0, CMathFixed_One);
  m_nOfArthmeticOps = 0;
}

void CMatrix2d::Scale(Fixed sx, Fixed sy) {
  m_row0.Scale(sx);
  m_row1.Scale(sy);
  m_nOfArthmeticOps = 0;
}

void CMatrix2d::Scale(const CVector2d& s) { Scale(s.m_i, s.m_j); }

// Row 0 becomes c*row0 + s*row1 and row 1 becomes c*row1 - s*row0. From the identity, 90.0 gives
// Cos 0 and Sin 1.0, so the rows become (0, 1.0) and (-1.0, 0).
void CMatrix2d::Rotate(Fixed angle) {
  const Fixed c = CMathFixed::Cos(angle);
  const Fixed s = CMathFixed::Sin(angle);
  const Fixed m0 = m_row0.m_i, m1 = m_row0.m_j, m2 = m_row1.m_i, m3 = m_row1.m_j;
  m_row0.Set(WrapAdd(Mul(m0, c), Mul(m2, s)), WrapAdd(Mul(m1, c), Mul(m3, s)));
  m_row1.Set(WrapSub(Mul(m2, c), Mul(m0, s)), WrapSub(Mul(m3, c), Mul(m1, s)));
  CountOperation();
}

void CMatrix2d::Multiply(const CMatrix2d& o) {
  // All eight entries are read before any row is set, so o may be this matrix itself.
  const Fixed m0 = m_row0.m_i, m1 = m_row0.m_j, m2 = m_row1.m_i, m3 = m_row1.m_j;
  const Fixed o0 = o.m_row0.m_i, o1 = o.m_row0.m_j, o2 = o.m_row1.m_i, o3 = o.m_row1.m_j;
  m_row0.Set(WrapAdd(Mul(m0, o0), Mul(m2, o1)), WrapAdd(Mul(m1, o0), Mul(m3, o1)));
  m_row1.Set(WrapAdd(Mul(m0, o2), Mul(m2, o3)), WrapAdd(Mul(m1, o2), Mul(m3, o3)));
  CountOperation();
}

CMatrix2d CMatrix2d::Multiply(const CMatrix2d& a, const CMatrix2d& b) {
  const Fixed a0 = a.m_row0.m_i, a1 = a.m_row0.m_j, a2 = a.m_row1.m_i, a3 = a.m_row1.m_j;
  const Fixed b0 = b.m_row0.m_i, b1 = b.m_row0.m_j, b2 = b.m_row1.m_i, b3 = b.m_row1.m_j;
  return CMatrix2d(WrapAdd(Mul(a0, b0), Mul(a2, b1)), WrapAdd(Mul(a1, b0), Mul(a3, b1)),
                   WrapAdd(Mul(a0, b2), Mul(a2, b3)), WrapAdd(Mul(a1, b2), Mul(a3, b3)),
                   a.m_nOfArthmeticOpsTriggeringOrientationFixup);
}

// Gram-Schmidt over the columns: column 0 is made unit length, its projection (the Dot times
// column 0) is removed from column 1, and column 1 is then normalised; a zero column stays zero.
void CMatrix2d::Orthonormalise() {
  CVector2d c0(m_row0.m_i, m_row1.m_i);
  CVector2d c1(m_row0.m_j, m_row1.m_j);
  c0.Normalise();
  const Fixed d = c0.Dot(c1);
  if (d != 0) c1.Set(WrapSub(c1.m_i, Mul(d, c0.m_i)), WrapSub(c1.m_j, Mul(d, c0.m_j)));
  c1.Normalise();
  m_row0.Set(c0.m_i, c1.m_i);
  m_row1.Set(c0.m_j, c1.m_j);
  m_nOfArthmeticOps = 0;
}

Fixed CMatrix2d::GetAt(u32 idx) const {
  ASSERT(idx < 4);
  switch (idx) {
    case 0: return m_row0.m_i;
    case 1: return m_row0.m_j;
    case 2: return m_row1.m_i;
    case 3: return m_row1.m_j;
    default: return 0;
  }
}

void CMatrix2d::CountOperation() {
  // The count stops at 0xFFFF instead of wrapping. With a trigger of 3, the third Rotate or
  // Multiply orthonormalises, which resets the count to 0.
  if (m_nOfArthmeticOps < 0xFFFF) ++m_nOfArthmeticOps;
  if (m_orientationFixupIsApplicable && m_nOfArthmeticOps >= m_nOfArthmeticOpsTriggeringOrientationFixup)
    Orthonormalise();
}
