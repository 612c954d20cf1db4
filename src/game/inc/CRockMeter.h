#pragma once
// The rock meter's value: 0..100, 50 when a song starts; every hit raises it
// by 2 (up to 100), every miss and bad press lowers it by 4 (down to 0). A
// song fails when it is empty. The heads-up display shows it in three zones
// (below 33, 33..65, 66 and up) and plays a sound when a step crosses 33 or
// 66; Hit and Miss tell which border the step crossed.
#include "SvTypes.h"

class CRockMeter {
 public:
  static constexpr i32 kStart = 50;
  static constexpr i32 kFull = 100;
  static constexpr i32 kLowBorder = 33;
  static constexpr i32 kHighBorder = 66;

  enum Crossing : u32 {
    Crossing_None = 0,
    Crossing_Up33,
    Crossing_Up66,
    Crossing_Down33,
    Crossing_Down66,
  };

  // Back to the start value.
  void Reset() { m_rockMeter = kStart; }
  // A hit: nothing changes at 100.
  Crossing Hit();
  // A miss: nothing changes at 0.
  Crossing Miss();

  i32 GetValue() const { return m_rockMeter; }
  bool IsEmpty() const { return m_rockMeter == 0; }

  i32 m_rockMeter = kStart;
  i32 m_meterGain = 2;
  i32 m_meterLoss = 4;
};
