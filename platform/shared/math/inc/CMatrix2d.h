#pragma once
// A 2x2 matrix of 16.16 values with rows (m0, m1) and (m2, m3). A matrix
// made with a non-zero trigger count orthonormalises itself after that many
// Rotate/Multiply operations, which keeps rotations from drifting.
#include "CMathFixed.h"
#include "CVector2d.h"

class CMatrix2d {
 public:
  // Rows 0, counters 0, fix-up off.
  CMatrix2d() {}
  CMatrix2d(const CMatrix2d& m);
  // Copy from a pointer; the source must not be NULL (assertion "m"; a NULL
  // source leaves this a zero matrix).
  explicit CMatrix2d(const CMatrix2d* m);
  CMatrix2d(Fixed m0, Fixed m1, Fixed m2, Fixed m3, u16 nOfOpsTriggeringFixup);
  CMatrix2d(const Fixed m[4], u16 nOfOpsTriggeringFixup);
  CMatrix2d(const CVector2d& row0, const CVector2d& row1, u16 nOfOpsTriggeringFixup);
  CMatrix2d& operator=(const CMatrix2d& m) = default;

  void SetZero();
  void SetIdentity();
  // Row 0 scaled by sx, row 1 by sy; the operation count is reset.
  void Scale(Fixed sx, Fixed sy);
  void Scale(const CVector2d& s);

  // Rotation by an angle in 16.16 degrees.
  void Rotate(Fixed angle);
  // m0' = m0 o0 + m2 o1, m1' = m1 o0 + m3 o1, m2' = m0 o2 + m2 o3,
  // m3' = m1 o2 + m3 o3.
  void Multiply(const CMatrix2d& o);
  // The product a x b, carrying a's trigger count.
  static CMatrix2d Multiply(const CMatrix2d& a, const CMatrix2d& b);

  void Orthonormalise();

  // m0, m1, m2, m3 for idx 0..3 (assertion "idx < 4"; 0 otherwise).
  Fixed GetAt(u32 idx) const;

  bool IsOrientationFixupApplicable() const { return m_orientationFixupIsApplicable; }
  u16 GetOperationCount() const { return m_nOfArthmeticOps; }
  u16 GetOperationsTriggeringFixup() const { return m_nOfArthmeticOpsTriggeringOrientationFixup; }

 private:
  void CountOperation();

  CVector2d m_row0;  // (m0, m1)
  CVector2d m_row1;  // (m2, m3)
  bool m_orientationFixupIsApplicable = false;
  u16 m_nOfArthmeticOps = 0;  // operations since the last orthonormalisation
  u16 m_nOfArthmeticOpsTriggeringOrientationFixup = 0;
};
