/*
 * Star particles start at a point with a random lifetime, sideways speed, upward speed and
 * animation, then fly under gravity in 16.16 fixed point until m_alive drops to 0. SetScreenScale
 * stores screen-to-reference ratios in the player stats, and each Update reads them to scale the
 * motion. Spawn sets the whole flight state, so it must come before Update and Draw.
 */
#include "CStarParticle.h"

#include "CMathFixed.h"
#include "CPlayerStats.h"
#include "CRandGen.h"
#include "GameSprites.h"
#include "SG_Presenter.h"

namespace {

// Integer to 16.16 fixed point: 3 becomes 196608.
constexpr Fixed ToFixed(i32 v) { return static_cast<Fixed>(v) * 65536; }

constexpr i32 kMinLifetimeMs = 1600;
constexpr u32 kLifetimeSpreadMs = 400;
constexpr Fixed kMaxSideSpeed = ToFixed(40);
constexpr u32 kSideSpread = 0x500000;      // 80.0
constexpr Fixed kAngleSpeed = ToFixed(150);
constexpr Fixed kBaseUpSpeed = ToFixed(300);
constexpr u32 kUpSpread = 0xC80000;        // 200.0
constexpr Fixed kGravity = ToFixed(980);
constexpr u32 kAnimationCount = 4;

// Without a generator every draw is 0, so a particle gets the minimum lifetime, a sideways speed
// of +40 and the first animation.
u32 Rand(u32 n) {
  CRandGen* random = CRandGen::GetInstance();
  return random != nullptr ? random->Rand(n) : 0;
}

}  // namespace

CStarParticle::CStarParticle() : m_pPresenter(gamesprites::Make(kArchetype, kCharacter, kFirstAnimation, true)) {}

CStarParticle::~CStarParticle() { gamesprites::Delete(m_pPresenter); }

void CStarParticle::SetScreenScale() {
  i32 w = 0;
  i32 h = 0;
  gamesprites::ScreenSize(&w, &h);
  CPlayerStats* stats = CPlayerStats::GetInstance();
  if (stats == nullptr) return;
  // The ratios make motion proportional to the screen: a screen twice the reference width gives a
  // scale of 2.0, and Update multiplies each step by it.
  stats->m_particleScaleX = CMathFixed::Div(ToFixed(w), ToFixed(kReferenceWidth));
  stats->m_particleScaleY = CMathFixed::Div(ToFixed(h), ToFixed(kReferenceHeight));
}

void CStarParticle::Spawn(i32 x, i32 y, i32 angle) {
  m_x = ToFixed(x);
  m_y = ToFixed(y);
  m_ageMs = 0;
  m_lifetimeMs = kMinLifetimeMs + static_cast<i32>(Rand(kLifetimeSpreadMs));
  // 40 minus a draw of up to 80.0 spreads the sideways speed between about +40 and -40.
  m_vx = kMaxSideSpeed - static_cast<Fixed>(Rand(kSideSpread));
  // angle is read as a percentage: 50 gives a share of 0.5, which adds 75 units per second of
  // upward speed to the base 300. Negative y speed is upward, against gravity.
  const Fixed share = CMathFixed::Div(ToFixed(angle), ToFixed(100));
  m_vy = -CMathFixed::Mul(kAngleSpeed, share) - kBaseUpSpeed - static_cast<Fixed>(Rand(kUpSpread));
  if (m_pPresenter != nullptr) {
    m_pPresenter->PlayAnimationLoop(kFirstAnimation + static_cast<i32>(Rand(kAnimationCount)), true);
  }
  m_alive = 1;
}

void CStarParticle::Update(i32 dtMs) {
  // A negative frame time is passed to the presenter as 0, so the animation never runs backwards.
  if (m_pPresenter != nullptr) m_pPresenter->Update(dtMs > 0 ? static_cast<u32>(dtMs) : 0);
  const CPlayerStats* stats = CPlayerStats::GetInstance();
  const Fixed scaleX = stats != nullptr ? stats->m_particleScaleX : ToFixed(1);
  const Fixed scaleY = stats != nullptr ? stats->m_particleScaleY : ToFixed(1);
  // Seconds in 16.16 (taken in 64 bits, so a long frame cannot overflow).
  const Fixed t = static_cast<Fixed>((static_cast<i64>(dtMs) << 16) / 1000);
  // Position moves with the old speed before gravity adds to it. A 16 ms frame gives t = 1048,
  // about 0.016 s.
  m_y += CMathFixed::Mul(scaleY, CMathFixed::Mul(m_vy, t));
  m_x += CMathFixed::Mul(scaleX, CMathFixed::Mul(m_vx, t));
  m_vy += CMathFixed::Mul(kGravity, t);
  m_ageMs += dtMs;
  // Particles are not removed here, only marked dead, so callers must check liveness before
  // drawing.
  if (m_ageMs >= m_lifetimeMs) m_alive = 0;
}

void CStarParticle::Draw() {
  // The shift drops the 16.16 fraction to give whole pixels.
  if (m_pPresenter != nullptr) m_pPresenter->Draw(m_x >> 16, m_y >> 16);
}
