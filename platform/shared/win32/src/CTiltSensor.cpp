/*
 * Throttles tilt polls to kPollsPerSecond and packs the three axes, each cut to 21 bits, into two
 * words; window messages are never handled here.
 */
#include "CTiltSensor.h"

#include "Debug.h"

bool CTiltSensor::Poll() {
  const u32 now = GetSystemTicks();
  // 64 bits: the product must not wrap for long gaps.
  if (static_cast<u64>(now - m_lastPoll) * kPollsPerSecond < 1000) return false;
  m_lastPoll = now;
  return true;
}

bool CTiltSensor::HandleWindowMessage(UINT, WPARAM, LPARAM) { return false; }

void CTiltSensor::Pack(u32* p1, u32* p2) const {
  constexpr u32 kMask = 0x1FFFFF;
  const u32 x = static_cast<u32>(m_vector[0]) & kMask;
  const u32 y = static_cast<u32>(m_vector[1]) & kMask;
  const u32 z = static_cast<u32>(m_vector[2]) & kMask;
  // p1 holds x in bits 0 to 20 and y's low 11 bits above it. p2 holds y's top 10 bits, then z from
  // bit 10.
  if (p1 != nullptr) *p1 = (y << 21) | x;
  if (p2 != nullptr) *p2 = (z << 10) | (y >> 11);
}
