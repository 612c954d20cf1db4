// Score, streak and multiplier, star-power phrases and star power itself.
#include "CGameplay.h"
#include "CPlayerStats.h"
#include "ICMediaPlayer.h"

namespace {

// The multiplier grows by one for every ten hits in a row, and the meter holds the hits toward the
// next step: a streak of 25 gives multiplier 3 and meter 5.
constexpr u32 kStreakPerStep = 10;    // hits for each step of the multiplier
constexpr u32 kBigBurstParticles = 10;
constexpr u32 kSmallBurstParticles = 5;
constexpr u32 kStarPowerVibrationMs = 400;

// Display messages.
constexpr i32 kMessageReady = 1;
constexpr i32 kMessageReady2 = 2;
constexpr i32 kMessageFull = 3;
constexpr i32 kMessageNotReady = 5;

// CPlayerStats::m_highwayFxState while star power starts and when it ends.
constexpr u32 kFxStarPowerOn = 4;
constexpr u32 kFxStarPowerOff = 1;

}  // namespace

// Each hit adds the multiplier times the chart's note score, doubled while star power is active.
void CGameplay::AddHitScore() {
  const u32 starPower = m_stats.m_starPowerActive ? 2 : 1;
  m_stats.m_score += m_stats.m_multiplier * CChart::kNoteScore * starPower;
}

// The longest streak is updated before the cap check, so it keeps growing after the multiplier is
// capped. From then on the meter, the multiplier and the view are left alone.
void CGameplay::IncrementStreak() {
  CPlayerStats& s = m_stats;
  s.m_streak += 1;
  if (s.m_streak > s.m_maxStreak) s.m_maxStreak = s.m_streak;
  if (s.m_multiplier >= kMaxMultiplier) return;
  s.m_multiplierMeter = s.m_streak % kStreakPerStep;
  s.m_multiplier = s.m_streak / kStreakPerStep + 1;
  if (s.m_multiplier > kMaxMultiplier) s.m_multiplier = kMaxMultiplier;
  m_pView->UpdateMultiplier(true);
}

// The streak always drops to 0, but under the multiplier-lock cheat the multiplier, its meter and
// the view keep their state.
void CGameplay::BreakStreak() {
  m_stats.m_streak = 0;
  if (IsCheatOn(Cheat_MultiplierLock)) return;
  m_stats.m_multiplierMeter = 0;
  m_stats.m_multiplier = 1;
  m_pView->UpdateMultiplier(false);
}

// A completed phrase counts as both seen and completed. The meter grows only while below full, and
// it is clamped at kMeterFull. The lane burst plays even when the meter is already full.
void CGameplay::CompletePhrase(u32 lane) {
  m_phrasesCompleted += 1;
  m_phrasesSeen += 1;
  m_phraseNotesHit = 0;
  if (m_starPowerMeter < kMeterFull) {
    if (!m_stats.m_starPowerActive) {
      if (m_starPowerMeter < kStarPowerMin) {
        m_pView->ShowMessage(kMessageReady, kMessageReady2);
        PlayEffect(m_stats.m_sndStarPowerReady);
      }
      PlayEffect(m_stats.m_sndPhraseDone);
    }
    m_starPowerMeter += kPhraseMeter;
    if (m_starPowerMeter >= kMeterFull) {
      m_starPowerMeter = kMeterFull;
      m_pView->ShowMessage(kMessageFull, -1);
    }
    // Ticks stay proportional to the meter, so a full meter gives kStarPowerFullTicks of star
    // power.
    m_starPowerTicks = m_starPowerMeter * kStarPowerFullTicks / kMeterFull;
    m_pView->SetStarPowerMeter(m_starPowerMeter);
  }
  LaneStarBurst(lane, true);
}

// Removes the star-note flag from every lane of each row of the phrase around tick. The phrase
// check uses source ticks, while the grid is walked in chart ticks. The phrase counts as seen but
// not as completed.
void CGameplay::BreakPhrase(i32 tick) {
  if (m_chart.IsEmpty() || !IsInPhrase(m_chart.ToSourceTicks(tick))) return;
  const auto clearRow = [&](i32 t) {
    for (u32 lane = 0; lane < kLaneCount; ++lane) m_chart.Cell(lane, t) &= ~NoteByte_StarNote;
  };
  const auto rowHas = [&](i32 t, u8 mask, u8 value) {
    for (u32 lane = 0; lane < kLaneCount; ++lane) {
      if ((m_chart.At(lane, t) & mask) == value) return true;
    }
    return false;
  };
  // Forward through the phrase's last head and the sustain body after it.
  bool passedLast = false;
  // A row is cleared before it is tested, so the first row after the last head that has no inside
  // bit is cleared too and then ends the walk.
  for (i32 t = tick; t <= m_chart.GetLastTick() && m_chart.InGrid(t); ++t) {
    clearRow(t);
    if (passedLast && !rowHas(t, NoteByte_PhraseInside, NoteByte_PhraseInside)) break;
    if (rowHas(t, NoteByte_PhraseMask, NoteByte_PhraseLast)) passedLast = true;
  }
  // Backward to the phrase's first head.
  for (i32 t = tick; m_chart.InGrid(t); --t) {
    clearRow(t);
    if (rowHas(t, NoteByte_PhraseMask, NoteByte_PhraseMask)) break;
  }
  m_phrasesSeen += 1;
  m_phraseNotesHit = 0;
}

void CGameplay::LaneStarBurst(u32 lane, bool big) {
  m_laneFx[lane] |= LaneFx_StarBurst;
  m_pView->LaneStarBurst(lane, big ? kBigBurstParticles : kSmallBurstParticles, m_starPowerMeter);
}

// Does nothing if star power is already on. A meter below kStarPowerMin only shows the not-ready
// message. The running time comes from the current meter in the same way as in CompletePhrase.
void CGameplay::ActivateStarPower() {
  if (m_stats.m_starPowerActive) return;
  if (m_starPowerMeter < kStarPowerMin) {
    m_pView->ShowMessage(kMessageNotReady, -1);
    return;
  }
  m_stats.m_starPowerActive = 1;
  m_stats.m_starPowerUses += 1;
  m_pView->RestartStarPowerFx();
  m_starPowerTicks = m_starPowerMeter * kStarPowerFullTicks / kMeterFull;
  // Every lane except the last gets a small burst.
  for (u32 lane = 0; lane < kLaneCount - 1; ++lane) LaneStarBurst(lane, false);
  m_pView->StarPowerOn();
  m_stats.m_highwayFxState = kFxStarPowerOn;
  PlayEffect(m_stats.m_sndStarPowerOn);
  PlayEffect(m_stats.m_sndStarPowerOn2);
  ICMediaPlayer* player = ICMediaPlayer::Find();
  if (player != nullptr && player->IsVibrationEnabled()) player->Vibrate(kStarPowerVibrationMs, 0);
}

// The meter is rebuilt from the ticks that remain. Star power ends once fewer than one tick is
// left, and the view gets the meter on every call, including the zero on the last one.
void CGameplay::DrainStarPower(i32 ticks) {
  if (!m_stats.m_starPowerActive) return;
  m_starPowerTicks -= ticks;
  m_starPowerMeter = m_starPowerTicks * kMeterFull / kStarPowerFullTicks;
  if (m_starPowerTicks < 1) {
    m_stats.m_starPowerActive = 0;
    m_starPowerMeter = 0;
    m_starPowerTicks = 0;
    m_pView->StarPowerOff();
    m_stats.m_highwayFxState = kFxStarPowerOff;
    PlayEffect(m_stats.m_sndStarPowerOff);
  }
  m_pView->SetStarPowerMeter(m_starPowerMeter);
}
