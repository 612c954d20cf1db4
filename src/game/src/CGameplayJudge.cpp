// Lane input, judging of presses against the note grid, sustains and misses.
#include "CGameplay.h"
#include "CPlayerStats.h"
#include "ICMediaPlayer.h"

namespace {

// How far IsFourthLaneNearer looks either way, in ticks.
constexpr i32 kNearerSearchTicks = 96;

// Lane button and flame animations.
constexpr u32 kButtonUp = 0;
constexpr u32 kButtonDown = 1;
constexpr u32 kFourthButtonPress = 7;
constexpr u32 kFlameNote = 2;
constexpr u32 kFlameSustain = 9;
constexpr u32 kFlameFourthLane = 8;

constexpr i32 kMessageLetGoEarly = 9;

// The lane a keypad cell plays: rows 0 and 1 (keys 1..6) lanes 0..2 by
// column, row 2 and key 0 (keys 7, 8, 9 and 0) the fourth lane.
u32 LaneOfKey(u32 row, u32 column) { return row < 2 ? column : kLaneCount - 1; }

}  // namespace

// ---------------------------------------------------------------------------
// Touch and keys

void CGameplay::LatchTouch() {
  m_touchPrevX = m_touchX;
  m_touchPrevY = m_touchY;
  m_touchPrevDown = m_touchDown;
}

void CGameplay::OnPointerDown(i32 x, i32 y) {
  m_touchX = x;
  m_touchY = y;
  if (m_touchPrevDown && m_touchDown) m_touchLane = -1;
  m_touchDown = 1;
}

void CGameplay::OnPointerUp(i32 x, i32 y) {
  m_touchX = x;
  m_touchY = y;
  // A touch shorter than an update still counts once.
  if (!m_touchPrevDown) m_touchTapped = 1;
  m_touchDown = 0;
}

void CGameplay::OnPointerMove(i32 x, i32 y) {
  m_touchX = x;
  m_touchY = y;
}

void CGameplay::SetKeypadKey(u32 digit, bool down) {
  if (digit > 9) return;
  // Keys 1..9 fill rows 0..2 (three to a row), key 0 sits in row 3, column 1.
  const u32 row = digit == 0 ? 3 : (digit - 1) / 3;
  const u32 column = digit == 0 ? 1 : (digit - 1) % 3;
  const u32 lane = LaneOfKey(row, column);
  // The lane is pressed in the next update even if the key is let go
  // before it; a key that goes down while another of the lane is held (or
  // a repeat of its own) presses nothing new.
  if (down && !IsLaneKeyDown(lane)) m_lanePressed[lane] = 1;
  m_keyDown[row][column] = down ? 1 : 0;
}

bool CGameplay::IsLaneKeyDown(u32 lane) const {
  for (u32 row = 0; row < 4; ++row) {
    for (u32 column = 0; column < 3; ++column) {
      if (m_keyDown[row][column] && LaneOfKey(row, column) == lane) return true;
    }
  }
  return false;
}

void CGameplay::ForgetUpdateInput() {
  m_gameKeyBits = 0;
  for (u8& pressed : m_lanePressed) pressed = 0;
}

// ---------------------------------------------------------------------------
// Lane input

bool CGameplay::IsPending(u32 lane, i32 tick) const {
  const u8 b = m_chart.At(lane, tick);
  return (b & NoteByte_Pending) != 0 && (b & NoteByte_Hit) == 0;
}

bool CGameplay::IsNoteNearStrike(u32 lane) const {
  const i32 from = m_tick - m_lateWindow > 0 ? m_tick - m_lateWindow : 0;
  for (i32 t = from; t <= m_tick + m_earlyWindow && m_chart.InGrid(t); ++t) {
    if (IsPending(lane, t)) return true;
  }
  return false;
}

bool CGameplay::IsFourthLaneNearer(u32 lane) const {
  const u32 fourth = kLaneCount - 1;
  for (i32 k = 0; k < kNearerSearchTicks; ++k) {
    if (IsPending(fourth, m_tick - k) || IsPending(fourth, m_tick + k)) return true;
    if (IsPending(lane, m_tick - k) || IsPending(lane, m_tick + k)) return false;
  }
  return false;
}

void CGameplay::FilterFourLaneTouch(bool lanes[kLaneCount], bool touched) {
  const u32 fourth = kLaneCount - 1;
  if (m_touchLane >= 0 && m_touchLane < static_cast<i32>(kLaneCount)) {
    // Once a touch has pressed a lane it plays that lane only, until it is
    // lifted.
    for (u32 lane = 0; lane < kLaneCount; ++lane) {
      if (static_cast<i32>(lane) != m_touchLane) lanes[lane] = false;
    }
    return;
  }
  if (!touched) return;
  bool pendingOnLanes = false;
  i32 firstLane = -1;
  for (u32 lane = 0; lane < fourth; ++lane) {
    if (!lanes[lane]) continue;
    if (firstLane < 0) firstLane = static_cast<i32>(lane);
    if (IsNoteNearStrike(lane)) pendingOnLanes = true;
  }
  if (lanes[fourth] && firstLane >= 0) {
    lanes[fourth] = (IsNoteNearStrike(fourth) || !pendingOnLanes) && IsFourthLaneNearer(static_cast<u32>(firstLane));
  }
  if (lanes[fourth]) {
    for (u32 lane = 0; lane < fourth; ++lane) lanes[lane] = false;
  }
  for (u32 lane = 0; lane < kLaneCount; ++lane) {
    if (lanes[lane]) {
      m_touchLane = static_cast<i32>(lane);
      break;
    }
  }
}

void CGameplay::ReadLaneInput(i32 dtMs) {
  const u32 fourth = kLaneCount - 1;
  bool lanes[kLaneCount] = {};
  for (u32 lane = 0; lane < fourth; ++lane) lanes[lane] = IsLaneKeyDown(lane) || m_lanePressed[lane];

  bool touched = false;
  if (m_touchscreen && (m_touchPrevDown || m_touchTapped) && m_touchBandTop < m_touchPrevY &&
      m_touchPrevY < m_touchBandBottom && m_gameKeyBits == 0) {
    const i32 x = m_touchPrevX;
    for (u32 lane = 0; lane < fourth; ++lane) {
      if (m_touchLaneX[lane].left < x && x < m_touchLaneX[lane].right) lanes[lane] = touched = true;
    }
    if (m_touchLaneX[0].left < x && x < m_touchLaneX[fourth - 1].right) lanes[fourth] = touched = true;
    m_touchTapped = 0;
  }

  if (m_fourLanes) {
    if (m_touchscreen && m_gameKeyBits == 0) FilterFourLaneTouch(lanes, touched);
    if (IsLaneKeyDown(fourth) || m_lanePressed[fourth]) lanes[fourth] = true;
    if (m_laneState[fourth] == LaneState_Pressed) m_pView->PlayLaneButton(fourth, kFourthButtonPress);
    m_pView->AdvanceLaneButton(fourth, dtMs);
    UpdateLaneKeys(fourth, lanes[fourth]);
  }

  const bool fourthFlame = (m_laneFx[fourth] & (LaneFx_HitFlame | LaneFx_SustainFlame)) != 0;
  for (u32 lane = 0; lane < fourth; ++lane) {
    m_pView->PlayLaneButton(lane, lanes[lane] || fourthFlame ? kButtonDown : kButtonUp);
  }
  for (u32 lane = 0; lane < fourth; ++lane) UpdateLaneKeys(lane, lanes[lane]);
  for (u8& pressed : m_lanePressed) pressed = 0;
}

void CGameplay::UpdateLaneKeys(u32 lane, bool pressed) {
  // The lane's keys were let go and one pressed again since the last
  // update (a sustain that ends on the tick of the next note on its lane):
  // the release and the press both count.
  if (pressed && m_lanePressed[lane] && m_laneState[lane] != LaneState_Up) UpdateLaneState(lane, false);
  UpdateLaneState(lane, pressed);
}

void CGameplay::UpdateLaneState(u32 lane, bool pressed) {
  const bool single = m_stats.m_singleKeypress != 0;
  const i32 state = m_laneState[lane];
  const bool release = !pressed && state != LaneState_Up;
  m_laneState[lane] = pressed ? (state == LaneState_Up ? LaneState_Pressed : LaneState_Held) : LaneState_Up;
  if (release) {
    ReleaseSustain(lane, m_tick, true);
    if (single) {
      for (u32 other = 0; other < LanesInPlay(); ++other) {
        if (other != lane) ReleaseSustain(other, m_tick, true);
      }
    }
  }
  if (m_laneState[lane] != LaneState_Pressed && !IsCheatOn(Cheat_Autoplay)) return;
  // In single-keypress mode a press plays the whole row: the other lanes are
  // judged at exactly the tick the press found.
  if (PressLane(lane, m_tick, false) != 0 && single) {
    for (u32 other = 0; other < LanesInPlay(); ++other) {
      if (other != lane) PressLane(other, static_cast<i32>(m_stats.m_judgedTick), true);
    }
  }
}

// ---------------------------------------------------------------------------
// Judging

bool CGameplay::IsNoteDone(u32 lane, i32 tick) const {
  const i32 headTick = m_chart.HeadTick(lane, tick);
  const u8 head = m_chart.At(lane, headTick);
  // A missed note stays missed: a press on what of it is still under the
  // strike line (the body of a lasting note, or a sustain's tail running
  // on past a note put under it) must not count it as hit as well.
  if (headTick < m_windowPassedTick) return true;
  return ((head & NoteByte_Sustain) && !(head & NoteByte_Armed)) || (head & NoteByte_Hit);
}

bool CGameplay::ChordBlocked(u32 lane, i32 tick) const {
  if (lane >= kLaneCount - 1) return false;
  const i32 head = m_chart.HeadTick(lane, tick);
  for (u32 lower = 0; lower < lane; ++lower) {
    if (IsNoteHead(m_chart.At(lower, head))) return true;
  }
  return false;
}

bool CGameplay::IsJudgeable(u32 lane, i32 tick, bool chordFilter) const {
  if (m_chart.At(lane, tick) == 0) return false;
  if (chordFilter && ChordBlocked(lane, tick)) return false;
  return !IsNoteDone(lane, tick);
}

i32 CGameplay::SustainLength(u32 lane, i32 head) const {
  i32 n = 0;
  for (i32 t = head; m_chart.InGrid(t); ++t) {
    const u8 b = m_chart.At(lane, t);
    if ((t > head && IsNoteHead(b)) || !(b & NoteByte_Sustain)) break;
    ++n;
  }
  return n;
}

bool CGameplay::IsRowComplete(i32 headTick) const {
  // Only the lanes in play: a head on a lane that is not played can never be
  // hit and must not hold the row back.
  for (u32 lane = 0; lane < LanesInPlay(); ++lane) {
    const u8 b = m_chart.At(lane, headTick);
    if (IsNoteHead(b) && !(b & NoteByte_Hit)) return false;
  }
  return true;
}

i32 CGameplay::JudgeLane(u32 lane, i32 tick, bool propagated) {
  const bool chordFilter = m_stats.m_chordFilter && !propagated;
  i32 found = -1;
  // Late side first, oldest tick first; then the early side, nearest first.
  for (i32 k = propagated ? 0 : m_lateWindow; k >= 0 && found < 0; --k) {
    if (IsJudgeable(lane, tick - k, chordFilter)) found = tick - k;
  }
  if (found < 0 && !propagated && !IsCheatOn(Cheat_Autoplay)) {
    for (i32 k = 1; k <= m_earlyWindow && found < 0; ++k) {
      if (IsJudgeable(lane, tick + k, chordFilter)) found = tick + k;
    }
  }

  if (found < 0) {
    if (!propagated && !IsCheatOn(Cheat_Autoplay) && !IsCheatOn(Cheat_NoBadPress)) {
      m_stats.m_badPresses += 1;
      BreakPhrase(tick);
      BreakStreak();
      m_pView->UpdateRockMeter(false);
      MuteInstrumentTrack(kMissMuteMs);
      PlayEffect(m_stats.m_sndMiss);
    }
    return 0;
  }
  if (!propagated) m_stats.m_judgedTick = static_cast<u32>(found);

  const i32 headTick = m_chart.HeadTick(lane, found);
  u8& head = m_chart.Cell(lane, headTick);
  if (head & NoteByte_Hit) return 0;
  head |= NoteByte_Hit;
  if (head & NoteByte_Armed) {
    const i32 n = SustainLength(lane, headTick);
    StartSustain(lane, headTick, n);
    if (m_stats.m_singleKeypress) {
      for (u32 other = 0; other < LanesInPlay(); ++other) {
        if (other != lane) StartSustain(other, headTick, n);
      }
    }
  }
  if (head & NoteByte_StarNote) {
    m_phraseNotesHit += 1;
    if ((head & NoteByte_PhraseMask) == NoteByte_PhraseLast) CompletePhrase(lane);
  }
  const bool sustain = (head & NoteByte_Sustain) != 0;
  if (sustain && !(head & NoteByte_Armed)) return 0;

  m_stats.m_notesHit += 1;
  if (IsRowComplete(headTick)) {
    m_stats.m_rowsHit += 1;
    IncrementStreak();
  }
  AddHitScore();
  m_pView->UpdateRockMeter(true);
  UnmuteInstrumentTrack();
  return sustain ? 2 : 1;
}

i32 CGameplay::PressLane(u32 lane, i32 tick, bool propagated) {
  const i32 judged = JudgeLane(lane, tick, propagated);
  if (judged == 0) return 0;
  if (m_stats.m_chordFilter && propagated) return 1;
  const bool sustain = judged == 2;
  if (lane == kLaneCount - 1) {
    m_pView->PlayLaneFlame(lane, kFlameFourthLane, -1);
  } else if (!sustain) {
    m_pView->PlayLaneFlame(lane, kFlameNote, -1);
  } else {
    // Sustain flames of a chord run in step.
    i32 timingLane = -1;
    for (u32 other = 0; other < kLaneCount && timingLane < 0; ++other) {
      if (other != lane && (m_laneFx[other] & LaneFx_SustainFlame)) timingLane = static_cast<i32>(other);
    }
    m_pView->PlayLaneFlame(lane, kFlameSustain, timingLane);
  }
  m_laneFx[lane] &= ~(LaneFx_HitFlame | LaneFx_SustainFlame);
  m_laneFx[lane] |= sustain ? LaneFx_SustainFlame : LaneFx_HitFlame;
  return 1;
}

void CGameplay::ProcessLateWindow() {
  if (IsCheatOn(Cheat_NoMisses) || m_chart.IsEmpty()) return;
  u32 sustainTicks = 0;
  const i32 from = m_lateTick - m_lateWindow > 0 ? m_lateTick - m_lateWindow : 0;
  for (i32 t = from; t <= m_tick - m_lateWindow - 1 && m_chart.InGrid(t); ++t) {
    bool missed = false;
    for (u32 lane = 0; lane < LanesInPlay(); ++lane) {
      const u8 b = m_chart.At(lane, t);
      if (IsUnhitHead(b)) {
        missed = true;
        m_stats.m_notesMissed += 1;
        MuteInstrumentTrack(kMissMuteMs);
        BreakStreak();
        if (b & NoteByte_StarNote) BreakPhrase(t);
        if (b & NoteByte_Armed) ReleaseSustain(lane, t, false);
        m_pView->UpdateRockMeter(false);
      }
      u8& cell = m_chart.Cell(lane, t);
      if ((cell & NoteByte_KindMask) && (cell & NoteByte_Armed)) {
        cell &= ~NoteByte_Armed;
        ++sustainTicks;
      }
    }
    if (missed) m_stats.m_rowsMissed += 1;
  }
  if (m_tick - m_lateWindow > m_windowPassedTick) m_windowPassedTick = m_tick - m_lateWindow;
  // Held sustains score 50 points a note, times the multiplier, for every
  // 96 ticks that leave the window; the remainder carries over.
  if (sustainTicks > 0) {
    const u32 total = SustainPoints(m_stats.m_sustainScoreCarry, sustainTicks);
    m_stats.m_score += total / kSustainTicksPerScore;
    m_stats.m_sustainScoreCarry = total % kSustainTicksPerScore;
  } else {
    m_stats.m_sustainScoreCarry = 0;
  }
  m_lateTick = m_tick;
}

void CGameplay::MissNotesLeftAtEnd() {
  if (IsCheatOn(Cheat_NoMisses) || m_chart.IsEmpty()) return;
  const i32 end = m_chart.GetEndTick();
  for (i32 t = m_windowPassedTick > 0 ? m_windowPassedTick : 0; t < end && m_chart.InGrid(t); ++t) {
    bool missed = false;
    for (u32 lane = 0; lane < LanesInPlay(); ++lane) {
      if (!IsUnhitHead(m_chart.At(lane, t))) continue;
      missed = true;
      m_stats.m_notesMissed += 1;
    }
    if (missed) m_stats.m_rowsMissed += 1;
  }
  m_windowPassedTick = end;
}

u32 CGameplay::SustainPoints(u32 carry, u32 ticks) const {
  const u32 starPower = m_stats.m_starPowerActive ? 2 : 1;
  return carry + ticks * CChart::kNoteScore * m_stats.m_multiplier * starPower;
}

// ---------------------------------------------------------------------------
// Sustains

void CGameplay::StartSustain(u32 lane, i32 headTick, i32 length) { m_pLaneSustains[lane] = LaneSustain{headTick, length}; }

void CGameplay::ClearSustain(u32 lane) { m_pLaneSustains[lane] = LaneSustain{}; }

bool CGameplay::IsSustainHeld(u32 lane, i32 tick) const {
  const LaneSustain& s = m_pLaneSustains[lane];
  return s.head != -1 && s.head <= tick && tick < s.head + s.length;
}

void CGameplay::ReleaseSustain(u32 lane, i32 t, bool score) {
  const LaneSustain held = m_pLaneSustains[lane];
  const bool set = held.head != -1;
  // A key let go before the held sustain's head releases that sustain. The
  // late window's call (no score) is about the missed note at t itself: the
  // record may hold a later sustain (a hit sets every lane's record in
  // single-keypress mode; a blocked chord press leaves the older note
  // behind), and that one is neither disarmed nor forgotten.
  const bool laterHeld = set && held.head > t;
  const i32 p = score && laterHeld ? held.head : t;
  // Letting go of a key only concerns the sustain the lane holds: with none
  // held, or past its end, the bytes under the strike line belong to a note
  // not yet played and stay as they are.
  if (score && (!set || p >= held.head + held.length)) {
    ClearSustain(lane);
    return;
  }
  const bool armed = (m_chart.At(lane, p) & NoteByte_Armed) != 0;
  const i32 remaining = held.length - (p - held.head + 1);
  const i32 nearLimit = held.length / 2 < kNearEndTicks ? held.length / 2 : kNearEndTicks;
  const bool nearEnd = score && set && armed && remaining <= nearLimit;
  if (!nearEnd && armed) m_pView->ShowMessage(kMessageLetGoEarly, -1);

  u32 counted = 0;
  const auto disarm = [&](i32 tick) {
    u8& cell = m_chart.Cell(lane, tick);
    if (nearEnd && (cell & NoteByte_Armed)) ++counted;
    cell &= ~NoteByte_Armed;
  };
  for (i32 q = p + 1; q <= m_chart.GetLastTick() && m_chart.InGrid(q); ++q) {
    const u8 b = m_chart.At(lane, q);
    if (!(b & NoteByte_Sustain) || IsNoteHead(b)) break;
    disarm(q);
  }
  for (i32 q = p; m_chart.InGrid(q); --q) {
    if (!(m_chart.At(lane, q) & NoteByte_Sustain)) break;
    disarm(q);
  }
  m_stats.m_score += SustainPoints(m_stats.m_sustainScoreCarry, counted) / kSustainTicksPerScore;
  m_stats.m_sustainScoreCarry = 0;
  if (score || !laterHeld) ClearSustain(lane);
}
