#pragma once
// A star thrown up from a lane when a star-power phrase is completed or star
// power starts. It flies on a ballistic path under gravity for a random
// lifetime and then frees itself. Positions and speeds are 16.16 fixed
// point; speeds are in pixels per second of a 320 x 480 reference screen and
// scaled to the real screen by the scale in CPlayerStats (SetScreenScale).
//
// The game node keeps a pool of 40, made once during loading and reused, so
// nothing is allocated while a song plays.
#include "SvTypes.h"

class SG_Presenter;

class CStarParticle {
 public:
  static constexpr i32 kReferenceWidth = 320;
  static constexpr i32 kReferenceHeight = 480;
  static constexpr i32 kArchetype = 1;
  static constexpr i32 kCharacter = 2;
  static constexpr i32 kFirstAnimation = 3;  // 3..6, chosen at random

  // Its presenter playing animation 3, looping; not alive.
  CStarParticle();
  ~CStarParticle();
  CStarParticle(const CStarParticle&) = delete;
  CStarParticle& operator=(const CStarParticle&) = delete;

  // The scale of every particle from the size of the graphics target: width
  // / 320 and height / 480 in 16.16, into CPlayerStats.
  static void SetScreenScale();

  // Starts at (x, y) whole pixels; angle 0..100 (the star-power meter) adds
  // to the upward speed.
  void Spawn(i32 x, i32 y, i32 angle);
  // Moves by the speed from before this update's gravity step; dies when
  // its age reaches its lifetime.
  void Update(i32 dtMs);
  void Draw();
  bool IsAlive() const { return m_alive != 0; }
  void Kill() { m_alive = 0; }

  SG_Presenter* m_pPresenter;
  i32 m_x = 0;   // 16.16
  i32 m_y = 0;
  i32 m_vx = 0;  // 16.16 reference pixels per second
  i32 m_vy = 0;
  u8 m_alive = 0;
  i32 m_lifetimeMs = 0;
  i32 m_ageMs = 0;
};
