/*
 * Keeps a rock-meter value between 0 and kFull that rises by m_meterGain on a hit and falls by
 * m_meterLoss on a miss, and reports which zone border a move crossed.
 */
#include "CRockMeter.h"

CRockMeter::Crossing CRockMeter::Hit() {
  if (m_rockMeter >= kFull) return Crossing_None;
  Crossing crossing = Crossing_None;
  // Only one crossing is reported per move: a gain that passes both borders in one hit reports
  // Crossing_Up33, and a loss across both reports Crossing_Down33.
  if (m_rockMeter < kLowBorder && m_rockMeter + m_meterGain >= kLowBorder) {
    crossing = Crossing_Up33;
  } else if (m_rockMeter < kHighBorder && m_rockMeter + m_meterGain >= kHighBorder) {
    crossing = Crossing_Up66;
  }
  m_rockMeter += m_meterGain;
  if (m_rockMeter > kFull) m_rockMeter = kFull;
  return crossing;
}

CRockMeter::Crossing CRockMeter::Miss() {
  if (m_rockMeter <= 0) return Crossing_None;
  Crossing crossing = Crossing_None;
  if (m_rockMeter >= kLowBorder && m_rockMeter - m_meterLoss < kLowBorder) {
    crossing = Crossing_Down33;
  } else if (m_rockMeter >= kHighBorder && m_rockMeter - m_meterLoss < kHighBorder) {
    crossing = Crossing_Down66;
  }
  m_rockMeter -= m_meterLoss;
  if (m_rockMeter < 0) m_rockMeter = 0;
  return crossing;
}
