#include "CVector2d.h"

#include "MathInternal.h"

void CVector2d::Scale(Fixed s) {
  m_i = CMathFixed::Mul(m_i, s);
  m_j = CMathFixed::Mul(m_j, s);
}

void CVector2d::Divide(Fixed s) {
  m_i = CMathFixed::Div(m_i, s);
  m_j = CMathFixed::Div(m_j, s);
}

Fixed CVector2d::Dot(const CVector2d& other) const {
  return MathInternal::WrapAdd(CMathFixed::Mul(m_i, other.m_i), CMathFixed::Mul(m_j, other.m_j));
}

Fixed CVector2d::Length() const {
  // Sqrt(Dot(self)) as defined, for lengths from 1.0 while the dot product
  // fits 32 bits. Shorter vectors would lose their length to the square
  // root's 8 fractional bits (down to 0 below about 1/256, so Normalise could
  // not normalise them) and beyond about 181.0 the dot product would wrap:
  // those take the exact length, in raw units sqrt(i^2 + j^2) (at most 2^63).
  const i64 dot = ((static_cast<i64>(m_i) * m_i) >> 16) + ((static_cast<i64>(m_j) * m_j) >> 16);
  if (dot >= CMathFixed_One && dot <= INT32_MAX) return CMathFixed::Sqrt(static_cast<Fixed>(dot));
  const u64 sum = static_cast<u64>(static_cast<i64>(m_i) * m_i) + static_cast<u64>(static_cast<i64>(m_j) * m_j);
  const u64 len = MathInternal::ISqrt64(sum);
  return len > static_cast<u64>(INT32_MAX) ? INT32_MAX : static_cast<Fixed>(len);
}

void CVector2d::Normalise() {
  const Fixed len = Length();
  if (len == 0) return;
  Divide(len);
}
