#pragma once
// A 2-D vector of 16.16 values.
#include "CMathFixed.h"

class CVector2d {
 public:
  CVector2d() = default;
  CVector2d(Fixed i, Fixed j) : m_i(i), m_j(j) {}

  void Set(Fixed i, Fixed j) {
    m_i = i;
    m_j = j;
  }

  // Both fields multiplied (CMathFixed::Mul) / divided (CMathFixed::Div) by s.
  void Scale(Fixed s);
  void Divide(Fixed s);

  // Mul(i, i') + Mul(j, j'); the sum wraps to 32 bits.
  Fixed Dot(const CVector2d& other) const;

  // The length in 16.16 (floor of the exact length, from a 64-bit sum of
  // squares so that neither short nor long vectors lose it); saturates at
  // INT32_MAX.
  Fixed Length() const;

  // Divides both fields by the length; a zero vector is left as it is.
  void Normalise();

  // Fields start at 0 so that a default-constructed vector is never read
  // uninitialised.
  Fixed m_i = 0;
  Fixed m_j = 0;
};
