#pragma once
// What the play logic (CGameplay) asks of what the player sees: the heads-up
// display's meters and messages, and the lane sprites and star effects of
// the highway. The game node implements it over its display and presenters;
// the logic never draws or animates anything itself.
//
// Lanes are 0..3. Message numbers are the display's popup texts: 1 and 2
// star power ready (two lines), 3 meter full, 4 miss, 5 star power not ready,
// 6 star power on, 9 a sustain let go early; -1 leaves a line empty.
#include "SvTypes.h"

class ICGameplayView {
 public:
  virtual ~ICGameplayView() = default;

  // ---- heads-up display
  // A hit (true) or a miss or bad press (false) moves the rock meter.
  virtual void UpdateRockMeter(bool hit) = 0;
  virtual void ShowMessage(i32 line1, i32 line2) = 0;
  // The star-power meter shows value (0..100).
  virtual void SetStarPowerMeter(i32 value) = 0;
  // The multiplier changed: shown with its meter (true) or reset (false).
  virtual void UpdateMultiplier(bool show) = 0;
  virtual void StarPowerOn() = 0;
  virtual void StarPowerOff() = 0;

  // ---- highway sprites
  // The lane's hit flame plays an animation (8 lane 3, 9 a sustain, 2 a
  // note); with timingLane 0..3 it runs in step with that lane's flame,
  // with -1 from its start.
  virtual void PlayLaneFlame(u32 lane, u32 animation, i32 timingLane) = 0;
  // The lane's button at the strike line plays an animation (lanes 0..2: 1
  // pressed, 0 up; lane 3: 7 on the update after its press).
  virtual void PlayLaneButton(u32 lane, u32 animation) = 0;
  // Lane 3's button advances by dtMs (once per update in four-lane play).
  virtual void AdvanceLaneButton(u32 lane, i32 dtMs) = 0;
  // A star burst on the lane with `particles` star particles thrown from its
  // point at the strike line, each given the star-power meter value.
  virtual void LaneStarBurst(u32 lane, u32 particles, i32 meter) = 0;
  // The star-power overlay starts its animation again (star power begins).
  virtual void RestartStarPowerFx() = 0;
};
