// The note highway: its perspective layout, the frame's drawing, the
// per-frame animation of the gameplay's sprites and the debug read-out.
#include "CAppProperties.h"
#include "CDrawUtil.h"
#include "CGameConfig.h"
#include "CHud.h"
#include "CMathFixed.h"
#include "CStarParticle.h"
#include "CStrumvaleGame.h"
#include "GameSprites.h"
#include "ICGraphics2d.h"
#include "ICStdUtil.h"
#include "SG_Presenter.h"

using namespace gamesprites;

namespace {

// These three constants shape the row-to-depth curve in Layout; see the formula there.
constexpr i32 kFarRow = 239;
constexpr i32 kPerspectiveDepth = 439;
constexpr i32 kPerspectiveScale = 200;
// A beat line is drawn every kBeatRows rows.
constexpr i32 kBeatRows = kTicksPerBeat;
// This instrument draws single beat lines and none of the highway frame anchors.
constexpr u32 kSecondInstrument = 2;
// Touch boxes are the lane button's bounds plus 10 px of width and 50 px of height.
constexpr i32 kTouchBoxGrowX = 10;
constexpr i32 kTouchBoxGrowY = 50;
// Gap kept between the star-power button and the bottom edge unless the softkeys are reversed.
constexpr i32 kSoftkeyClearance = 32;
constexpr i32 kWrapMargin = 12;
constexpr u32 kFontOverlay = 3;
constexpr u32 kFontOutro = 0;
constexpr u32 kOutroMessage = 7;

// The multiply is done in 64 bits before the cast, so large values wrap rather than overflow an
// int.
constexpr Fixed ToFixed(i32 v) { return static_cast<Fixed>(static_cast<i64>(v) * 65536); }

// Beat-line colours by line count.
constexpr u32 kBeat3[] = {0xFF4E4E4E, 0xFF757374, 0xFF323232};
// Each colour table is indexed by line, top to bottom.
constexpr u32 kBeat2[] = {0xFF757374, 0xFF4E4E4E};
constexpr u32 kBeat1[] = {0xFF4E4E4E};

// Lane-3 bar colours by line count (7, 6, 5, 4), normal and star power.
constexpr u32 kBar7[] = {0xFFD3D3D3, 0xFF492879, 0xFF6A35B3, 0xFF7F49C9, 0xFF572D91, 0xFFD3D3D3, 0xFF4D4F4F};
constexpr u32 kBar6[] = {0xFFD3D3D3, 0xFF6A35B3, 0xFF7F49C9, 0xFF572D91, 0xFFD3D3D3, 0xFF4D4F4F};
constexpr u32 kBar5[] = {0xFF6A35B3, 0xFF7F49C9, 0xFF572D91, 0xFFD3D3D3, 0xFF4D4F4F};
constexpr u32 kBar4[] = {0xFF6A35B3, 0xFF7F49C9, 0xFFD3D3D3, 0xFF4D4F4F};
constexpr u32 kStarBar7[] = {0xFFA6D6D5, 0xFF257191, 0xFF30AAC4, 0xFF6ECCE4, 0xFF2E87A8, 0xFFA6D6D5, 0xFF315261};
constexpr u32 kStarBar6[] = {0xFFA6D6D5, 0xFF30AAC4, 0xFF6ECCE4, 0xFF2E87A8, 0xFFA6D6D5, 0xFF315261};
constexpr u32 kStarBar5[] = {0xFF30AAC4, 0xFF7F49C9, 0xFF2E87A8, 0xFFA6D6D5, 0xFF315261};
constexpr u32 kStarBar4[] = {0xFF30AAC4, 0xFF7F49C9, 0xFFA6D6D5, 0xFF315261};

// Sustain colours {outer, inner}.
struct TailColors {
  // Colour of the tail's outer pairs of lines.
  u32 outer;
  // Colour of the tail's inner pairs of lines.
  u32 inner;
};
constexpr TailColors kTailStarHeld = {0xFF00CCCC, 0xFF00FFFF};
constexpr TailColors kTailStar = {0xFF08377D, 0xFF0C85FF};
constexpr TailColors kTailDisarmed = {0xFF999999, 0xFF444444};
// Per-lane colours for lanes 0 to 2.
constexpr TailColors kTailHeld[3] = {{0xCC00FF00, 0xFF00FF00}, {0xFFCC0000, 0xFFFF0000}, {0xFFDDDD00, 0xFFFFFF00}};
constexpr TailColors kTail[3] = {{0xFF006300, 0xFF01C701}, {0xFF840202, 0xFFF00605}, {0xFF837101, 0xFFF2D307}};

// A single line drawn as a line-list primitive.
void Line(i32 x0, i32 y0, i32 x1, i32 y1, u32 argb) { CDrawUtil::DrawRectOrLine(x0, y0, x1, y1, argb, Primitive_LineList); }

// A horizontal run of width w centred on cx at y.
void HLine(i32 cx, i32 w, i32 y, u32 argb) { Line(cx - w / 2, y, cx - w / 2 + w, y, argb); }

}  // namespace

// ---------------------------------------------------------------------------
// Layout

void CStrumvaleGame::Layout() {
  i32 w = 0;
  i32 hs = 0;
  ScreenSize(&w, &hs);
  CLayoutPoint* p = m_pPlayerStats->m_layoutPoints;
  p[0] = {w / 2, hs};
  const CLayoutPoint origin = p[0];

  m_highwayHeight = p[10].y - p[7].y;
  m_farWidth = p[8].x - p[6].x;
  m_nearWidth = p[11].x - p[9].x;
  m_spriteBandHeight = p[5].y - p[4].y + 1;
  const i32 h = m_highwayHeight;
  m_highwayTop = hs - h;
  m_topOffset = 0;
  // The probe is a presenter of the first set, made only to be measured and deleted at once. When
  // it is taller than the space above point 1, m_topOffset pushes the scene down by the
  // difference.
  if (SG_Presenter* probe = Make(m_sets[0].archetype, m_sets[0].character, 0, true)) {
    i32 bw = 0;
    i32 bh = 0;
    BoundsSize(probe, &bw, &bh);
    delete probe;
    m_topOffset = bh - (hs + p[1].y);
    if (m_topOffset < 0) m_topOffset = 0;
  }
  m_hudPos[0] = {w / 2, hs};
  m_hudPos[1] = {w / 2, hs};

  const i32 top = m_highwayTop;
  m_highwayPoints[0] = {w / 2 - m_farWidth / 2, top};
  m_highwayPoints[1] = {w / 2, top};
  m_highwayPoints[2] = {w / 2 + m_farWidth / 2, top};
  m_highwayPoints[3] = {w / 2 - m_nearWidth / 2, hs};
  m_highwayPoints[4] = {w / 2, hs};
  m_highwayPoints[5] = {w / 2 + m_nearWidth / 2, hs};

  const i32 halfGrowth = (m_nearWidth - m_farWidth) / 2;
  const i32 beatWidth = 2 * (p[5].x - p[4].x + 1);
  // Rows are 16.16 fractions of the way from far to near. Row 0 gives 0 and row 239 gives 65536
  // (1.0), while row 120 gives 1572864000 / 76241 = 20630, about 0.31. Rows therefore crowd toward
  // the far end.
  for (i32 r = 0; r < kRows; ++r) {
    // (r / 239) x 200 / (439 - r): 0 at the far row, 1.0 at the near one.
    const Fixed f = static_cast<Fixed>(static_cast<i64>(r) * kPerspectiveScale * 65536 /
                                       (static_cast<i64>(kFarRow) * (kPerspectiveDepth - r)));
    // Each row's y is in 16.16 pixels below the highway top.
    m_pRowY[r] = static_cast<i32>(static_cast<i64>(h) * f);
    m_pRowX[r] = static_cast<i32>(static_cast<i64>(halfGrowth) * f);
    // The beat-line width grows with the row's fraction on top of a fixed 2 * p[4].x.
    m_pRowWidth[r] = static_cast<i32>(static_cast<i64>(beatWidth) * f) + ToFixed(2 * p[4].x);
    // The per-row steps let RowY and RowLaneOffset move notes smoothly by the fractional tick.
    m_pRowYStep[r] = r == 0 ? 0 : m_pRowY[r] - m_pRowY[r - 1];
    m_pRowXStep[r] = r == 0 ? 0 : m_pRowX[r] - m_pRowX[r - 1];
  }

  for (u32 lane = 0; lane < 3; ++lane) {
    // Burst points are stored in absolute screen positions. Lane 3 reuses lane 1's centre point.
    m_pLaneBurstPoints[lane] = {p[12 + lane].x + origin.x, p[12 + lane].y + origin.y};
  }
  m_pLaneBurstPoints[3] = m_pLaneBurstPoints[1];

  // The strike row is the nearest row whose y is still above lane 1's burst point. m_strikeOffset
  // counts rows from there to the near end, and becomes kRows when no row qualifies.
  i32 strikeRow = 0;
  for (i32 r = kRows - 1; r >= 0; --r) {
    if (top + (m_pRowY[r] >> 16) < m_pLaneBurstPoints[1].y) {
      strikeRow = r;
      break;
    }
  }
  m_strikeOffset = kRows - strikeRow;

  // Touch boxes are sized from lane 0's button and used for all three lanes. The band is centred
  // on lane 0's burst point.
  if (!m_touchscreen) return;
  i32 bw = 0;
  i32 bh = 0;
  BoundsSize(m_pLaneButtons[0], &bw, &bh);
  const i32 boxW = bw + kTouchBoxGrowX;
  const i32 boxH = bh + kTouchBoxGrowY;
  m_touchBandTop = m_pLaneBurstPoints[0].y - boxH / 2;
  m_touchBandBottom = m_pLaneBurstPoints[0].y + boxH / 2;
  // Lane 3 gets no touch range of its own.
  for (u32 lane = 0; lane < kLaneCount - 1; ++lane) {
    m_touchLaneX[lane] = {m_pLaneBurstPoints[lane].x - boxW / 2, m_pLaneBurstPoints[lane].x + boxW / 2};
  }

  if (m_pStarPowerButton == nullptr) return;
  BoundsSize(m_pStarPowerButton, &bw, &bh);
  const CAppProperties* props = CAppProperties::GetInstance();
  const bool reverse = props != nullptr && props->GetBool("Vex-Softkey-Reverse");
  i32 x = 0;
  i32 y = 0;
  // A button wider than the space left of point 3 is centred on point 3. Otherwise the slope m of
  // the edge from point 4 to point 5 gives how far that edge rises across the button's width, and
  // the button is raised clear of it.
  if (bw > w / 2 + p[3].x) {
    x = w / 2 + p[3].x - bw / 2;
    y = hs + p[3].y;
  } else {
    const Fixed m = CMathFixed::Div(ToFixed(p[5].y - p[4].y), ToFixed(p[5].x - p[4].x));
    const i32 a = w / 2 - p[5].x;
    const i32 e = a - (CMathFixed::Div(ToFixed(p[3].y), m) >> 16) - (p[3].x + w / 2);
    const i32 rise = CMathFixed::Mul(m, ToFixed(bw + e - a)) >> 16;
    if (rise >= 0) {
      x = bw - bw / 2;
      // Of the two candidates, the larger y (the lower position) is taken: just above the rise, or
      // half the button's height above the bottom.
      y = hs - rise > hs - bh / 2 ? hs - rise : hs - bh / 2;
      if (!reverse && y > hs - bh / 2 - kSoftkeyClearance) y = hs - bh / 2 - kSoftkeyClearance;
    } else {
      x = a / 2;
      y = hs - bh / 2 - (reverse ? 0 : kSoftkeyClearance);
    }
  }
  Place(m_pStarPowerButton, x, y);
}

// r must lie in 0..kRows-1. Adding m_tickFraction of the row's step shifts the row toward its
// neighbour, so lines and notes glide between ticks.
i32 CStrumvaleGame::RowY(i32 r) const {
  return m_highwayTop + ((m_pRowY[r] + CMathFixed::Mul(m_tickFraction, m_pRowYStep[r])) >> 16);
}

i32 CStrumvaleGame::RowLaneOffset(i32 r) const {
  // The distance of lanes 0 and 2 from the centre at that row, growing from half the far width to
  // half the near width.
  return ((m_pRowX[r] + CMathFixed::Mul(m_tickFraction, m_pRowXStep[r])) >> 16) + m_farWidth / 2;
}

// ---------------------------------------------------------------------------
// Drawing

void CStrumvaleGame::DrawPlayfield() {
  const CPlayerStats& s = *m_pPlayerStats;
  const u32 phase = s.m_phase;
  const CLayoutPoint origin = s.m_layoutPoints[0];
  // Everything placed at the origin is shifted down by m_topOffset from Layout.
  const i32 oy = origin.y + m_topOffset;

  // 1. The backdrop at the origin; the star-power overlay at point 1. The
  // overlay is also the star-power effect, whose animation follows the
  // highway-effect state (a streak flash comes outside star power too), so
  // it stands at point 1 in every phase, not only while star power runs.
  for (SG_Presenter* single : {m_pVenue, m_pSetD, m_pSetC, m_pAnchorA, m_pAnchorB, m_pAnchorC, m_pSongEnd}) {
    Place(single, origin.x, oy);
  }
  Place(m_pStarPowerFx, s.m_layoutPoints[1].x + origin.x, s.m_layoutPoints[1].y + oy);
  Draw(m_pVenue);
  Draw(m_pSetD);
  Draw(m_pStarPowerFx);
  Draw(m_pSetC);

  // 2. The display's back layer.
  if (phase != SongPhase_CountIn && m_pHud != nullptr) m_pHud->Draw(true, false);
  // 3. Beat lines.
  DrawBeatLines();
  // 4. The highway's frame.
  if (s.m_instrument != kSecondInstrument) {
    Draw(m_pAnchorA);
    Draw(m_pAnchorB);
    Draw(m_pAnchorC);
  }
  // 5. Sustain tails.
  DrawSustainTails();
  // 6. Indicators and lane buttons, lane 3 first, in every game: three-lane
  // play never presses lane 3's button, so it shows the frame the song start
  // rests it on, which the content makes a strike line.
  Place(m_pDangerA, m_hudPos[0].x, m_hudPos[0].y);
  Place(m_pDangerB, m_hudPos[1].x, m_hudPos[1].y);
  Draw(m_pDangerA);
  Draw(m_pDangerB);
  for (i32 lane = kLaneCount - 1; lane >= 0; --lane) {
    Place(m_pLaneButtons[lane], m_pLaneBurstPoints[lane].x, m_pLaneBurstPoints[lane].y);
    Draw(m_pLaneButtons[lane]);
  }
  // 7. Note heads; 8. flames and bursts.
  DrawNoteHeads();
  DrawLaneEffects();
  // 9. The star-power button of touch play.
  if (m_touchscreen && m_pStarPowerButton != nullptr) {
    // Animation 13 shows that star power can be started and 14 that it cannot. It is replayed only
    // on a change, so the animation is not restarted every frame.
    const i32 want = m_starPowerMeter >= kStarPowerMin && !s.m_starPowerActive ? 13 : 14;
    if (m_pStarPowerButton->GetAnimationID() != want) m_pStarPowerButton->PlayAnimation(want);
    Draw(m_pStarPowerButton);
  }
  // 10. Particles.
  if (phase < SongPhase_Finished) {
    for (CStarParticle* particle : m_pParticles) {
      if (particle != nullptr && particle->IsAlive()) particle->Draw();
    }
  }
  // 11. The display's front layer.
  if (phase != SongPhase_CountIn && m_pHud != nullptr) {
    // The front layer's second flag is true only before Failed and outside a resume countdown.
    m_pHud->Draw(false, phase < SongPhase_Failed && phase != SongPhase_Resuming);
  }
  // 12. Phase overlays.
  DrawPhaseOverlay();
}

void CStrumvaleGame::DrawBeatLines() {
  const i32 cx = m_pPlayerStats->m_layoutPoints[0].x;
  // The modulo can be negative when the strike offset exceeds the tick, so kBeatRows is added
  // back: a remainder of -7 becomes kBeatRows - 7.
  i32 first = (m_tick - m_strikeOffset) % kBeatRows;
  if (first < 0) first += kBeatRows;
  for (i32 r = first; r < kRows; r += kBeatRows) {
    if (!m_chart.InGrid(RowTick(r))) continue;
    // c is the highway quarter from far (0) to near (3). The near quarter gets three lines and the
    // one before it two.
    const i32 c = r * 4 / kRows;
    const i32 lines = m_pPlayerStats->m_instrument == kSecondInstrument ? 1 : c == 3 ? 3 : c == 2 ? 2 : 1;
    const u32* colors = lines == 3 ? kBeat3 : lines == 2 ? kBeat2 : kBeat1;
    const i32 y = RowY(r);
    const i32 width = m_pRowWidth[r] >> 16;
    // The lines are stacked around the row's y.
    for (i32 i = 0; i < lines; ++i) HLine(cx, width, y - lines / 2 + i, colors[i]);
  }
}

void CStrumvaleGame::DrawSustainTails() {
  const CPlayerStats& s = *m_pPlayerStats;
  const i32 cx = s.m_layoutPoints[0].x;
  const i32 halfGrowth = (m_nearWidth - m_farWidth) / 2;
  const i32 strikeRow = kRows - 1 - m_strikeOffset;
  // Offset k at row r, in pixels: k x (0.25 + 0.75 x the row's growth).
  const auto spread = [&](i32 k, i32 r) {
    // m_pRowX is halfGrowth times the row fraction, so growth is that fraction in 16.16 again. The
    // factor is 0.25 + 0.75 * growth, so offset 8 spreads 2 px at the far row and 8 px at the near
    // row.
    const i32 growth = halfGrowth != 0 ? static_cast<i32>(static_cast<i64>(m_pRowX[r]) / halfGrowth) : 0;
    const i32 factor = 0x4000 + CMathFixed::Mul(0xC000, growth);
    return static_cast<i32>((static_cast<i64>(k) * factor) >> 16);
  };
  const auto laneX = [&](u32 lane, i32 r) {
    const i32 d = RowLaneOffset(r);
    return lane == 0 ? cx - d : lane == 2 ? cx + d : cx;
  };
  // Each lane is scanned far to near. A run of consecutive sustain rows becomes one tail, drawn as
  // line pairs mirrored about the lane's centre.
  for (u32 lane = 0; lane < 3; ++lane) {
    // With the chord filter a tail of lane 1 or 2 gives way, row by row,
    // where a lower lane has a sustain byte: it is cut there and goes on
    // below as a tail of its own.
    const auto blocked = [&](i32 tick) {
      if (!s.m_chordFilter) return false;
      for (u32 lower = 0; lower < lane; ++lower) {
        if (m_chart.At(lower, tick) & NoteByte_Sustain) return true;
      }
      return false;
    };
    i32 r = 0;
    while (r < kRows) {
      const u8 b = m_chart.At(lane, RowTick(r));
      // A tail starts only at a sustain byte that has a note kind, is not itself a head, and is
      // not blocked by a lower lane.
      if (!(b & NoteByte_Sustain) || !(b & NoteByte_KindMask) || IsNoteHead(b) || blocked(RowTick(r))) {
        ++r;
        continue;
      }
      // A tail from its far end down to its head or the strike line.
      const i32 farRow = r;
      bool armed = (b & NoteByte_Armed) != 0;
      bool star = (b & NoteByte_StarNote) != 0;
      while (r + 1 < kRows) {
        const i32 tick = RowTick(r + 1);
        const u8 next = m_chart.At(lane, tick);
        // A tail grows while the next row is a sustain, is not before the current tick and is not
        // blocked. It stops after taking in a head.
        if (!(next & NoteByte_Sustain) || tick < m_tick || blocked(tick)) break;
        ++r;
        armed = armed || (next & NoteByte_Armed) != 0;
        star = star || (next & NoteByte_StarNote) != 0;
        if (IsNoteHead(next)) break;
      }
      // While the lane's sustain is held, the near end is clamped to the strike row, so the held
      // part stops at the strike line.
      const i32 nearRow = r < strikeRow || !IsSustainHeld(lane, m_tick) ? r : strikeRow;
      const bool held = IsSustainHeld(lane, m_tick) && RowTick(nearRow) <= m_tick + 1;
      // Disarmed tails are grey whatever else applies. Otherwise star power or a star note turns
      // the tail blue, and plain tails keep their lane colour.
      TailColors colors = held ? kTailHeld[lane] : kTail[lane];
      if (!armed) {
        colors = kTailDisarmed;
      } else if (s.m_starPowerActive || star) {
        colors = held ? kTailStarHeld : kTailStar;
      }
      const i32 y0 = RowY(farRow);
      const i32 y1 = RowY(nearRow);
      const i32 x0 = laneX(lane, farRow);
      const i32 x1 = laneX(lane, nearRow);
      const auto pair = [&](i32 k, u32 argb) {
        const i32 k0 = spread(k, farRow);
        const i32 k1 = spread(k, nearRow);
        Line(x0 - k0, y0, x1 - k1, y1, argb);
        Line(x0 + k0, y0, x1 + k1, y1, argb);
      };
      if (held) {
        // Held tails get four extra outer pairs, so they draw wider.
        for (i32 k = 11; k <= 14; ++k) pair(k, colors.outer);
      }
      // The outer pairs go down first and the inner ones over them, from the widest offset inward.
      for (i32 k = 10; k >= 5; --k) pair(k, colors.outer);
      for (i32 k = 4; k >= 0; --k) pair(k, colors.inner);
      ++r;
    }
  }
}

// Each row in the grid draws the lane-3 bar as 4 to 7 horizontal lines, from far quarter to near.
// Heads of lanes 0 to 2 are drawn as sprites chosen by lane and quarter.
void CStrumvaleGame::DrawNoteHeads() {
  const CPlayerStats& s = *m_pPlayerStats;
  const i32 cx = s.m_layoutPoints[0].x;
  const bool starPower = s.m_starPowerActive != 0;
  for (i32 r = 0; r < kRows; ++r) {
    const i32 tick = RowTick(r);
    if (!m_chart.InGrid(tick)) continue;
    const i32 y = RowY(r);
    const i32 c = r * 4 / kRows;
    const auto visible = [&](u8 b) {
      // An unhit head is shown. A hit head stays only while it is more than m_strikeOffset ticks
      // ahead.
      return IsNoteHead(b) && (!(b & NoteByte_Hit) || tick - m_tick > m_strikeOffset);
    };
    const u8 bar = m_fourLanes ? m_chart.At(kLaneCount - 1, tick) : 0;
    if (visible(bar)) {
      const i32 lines = 4 + c;
      const u32* colors = starPower ? (lines == 7 ? kStarBar7 : lines == 6 ? kStarBar6 : lines == 5 ? kStarBar5 : kStarBar4)
                                    : (lines == 7 ? kBar7 : lines == 6 ? kBar6 : lines == 5 ? kBar5 : kBar4);
      const i32 width = m_pRowWidth[r] >> 16;
      for (i32 i = 0; i < lines; ++i) HLine(cx, width, y - lines / 2 + i, colors[i]);
    }
    const i32 d = RowLaneOffset(r);
    bool lowerHead = IsNoteHead(bar);
    for (u32 lane = 0; lane < 3; ++lane) {
      const u8 b = m_chart.At(lane, tick);
      // With the chord filter, a lane is skipped when the bar or any lower lane has a head in the
      // same row, so a chord shows only its lowest note.
      const bool skip = s.m_chordFilter && lowerHead;
      lowerHead = lowerHead || IsNoteHead(b);
      if (skip || !visible(b)) continue;
      // Under star power every lane uses sprite row 3. Column 3 - c puts the far quarter in column
      // 3.
      const u32 row = starPower ? 3 : lane;
      SG_Presenter* sprite = (b & NoteByte_StarNote) ? m_pStarNoteSprites[row][3 - c] : m_pNoteSprites[row][3 - c];
      const i32 x = lane == 0 ? cx - d : lane == 2 ? cx + d : cx;
      // The sprite's own x and y are subtracted so that its anchor lands on the lane point.
      if (sprite != nullptr) sprite->Draw(x - sprite->GetX(), y - sprite->GetY());
    }
  }
}

void CStrumvaleGame::DrawLaneEffects() {
  for (u32 lane = 0; lane < LanesInPlay(); ++lane) {
    const u32 fx = m_laneFx[lane];
    if ((fx & (LaneFx_HitFlame | LaneFx_SustainFlame)) && m_pLaneFlames[lane] != nullptr) {
      // Lane 3's flame is drawn once at each of the three burst points.
      if (lane == kLaneCount - 1) {
        for (u32 at = 0; at < 3; ++at) {
          Place(m_pLaneFlames[lane], m_pLaneBurstPoints[at].x, m_pLaneBurstPoints[at].y);
          Draw(m_pLaneFlames[lane]);
        }
      } else {
        Place(m_pLaneFlames[lane], m_pLaneBurstPoints[lane].x, m_pLaneBurstPoints[lane].y);
        Draw(m_pLaneFlames[lane]);
      }
    }
    if ((fx & LaneFx_StarBurst) && m_pLaneBursts[lane] != nullptr) {
      Place(m_pLaneBursts[lane], m_pLaneBurstPoints[lane].x, m_pLaneBurstPoints[lane].y);
      Draw(m_pLaneBursts[lane]);
    }
  }
}

// Wraps text into at most 64 lines, each centred on the screen. Upwards places the last line at y
// and earlier ones above it; otherwise the first line is at y.
void CStrumvaleGame::DrawWrapped(const CStrWChar& text, i32 font, i32 maxWidth, i32 y, bool upwards) {
  i32 w = 0;
  i32 h = 0;
  ScreenSize(&w, &h);
  const char16_t* t = text.GetBuffer();
  const i32 n = text.GetLength();
  const i32 lh = LineHeight(static_cast<u32>(font));
  // The lines: each ends at the last space that keeps it within the width
  // (a single word wider than that is cut where it no longer fits).
  struct Span {
    i32 start;
    i32 length;
  };
  Span spans[64];
  i32 count = 0;
  i32 start = 0;
  while (start < n && count < 64) {
    i32 end = start;
    i32 lastBreak = -1;
    // Characters are added while the run, including the next character, still fits the width.
    while (end < n && TextWidth(static_cast<u32>(font), t + start, end - start + 1) <= maxWidth) {
      if (t[end] == u' ') lastBreak = end;
      ++end;
    }
    // A line breaks at its last space only when text remains and the space is past the line's
    // start.
    if (end < n && lastBreak > start) end = lastBreak;
    // At least one character is taken, so the loop always advances even when a single character is
    // too wide.
    if (end == start) end = start + 1;
    spans[count++] = {start, end - start};
    start = end;
    while (start < n && t[start] == u' ') ++start;
  }
  for (i32 i = 0; i < count; ++i) {
    const i32 line = upwards ? y - (count - 1 - i) * lh : y + i * lh;
    const i32 width = TextWidth(static_cast<u32>(font), t + spans[i].start, spans[i].length);
    DrawText(static_cast<u32>(font), t + spans[i].start, spans[i].length, (w - width) / 2, line);
  }
}

void CStrumvaleGame::DrawPhaseOverlay() {
  const u32 phase = m_pPlayerStats->m_phase;
  i32 w = 0;
  i32 h = 0;
  ScreenSize(&w, &h);
  if (phase == SongPhase_CountIn) {
    const i32 lh = LineHeight(kFontOverlay);
    // The "by" text sits in the middle, with the title wrapped upward above it and the artist
    // wrapped downward below it.
    const i32 middle = (h - lh) / 2;
    const i32 width = TextWidth(kFontOverlay, m_byText.GetBuffer(), m_byText.GetLength());
    DrawText(kFontOverlay, m_byText, (w - width) / 2, middle);
    DrawWrapped(m_title, kFontOverlay, w - kWrapMargin, middle - lh, true);
    DrawWrapped(m_artist, kFontOverlay, w - kWrapMargin, middle + lh, false);
  } else if (phase == SongPhase_Resuming) {
    // The number counts down in half-seconds: 1200 ms left shows 3, and 400 ms shows 1.
    const CStrWChar number = Decimal(m_pPlayerStats->m_countdownMs / 500 + 1);
    const i32 width = TextWidth(kFontOverlay, number.GetBuffer(), number.GetLength());
    DrawText(kFontOverlay, number, (w - width) / 2, (h - LineHeight(kFontOverlay)) / 2);
  } else if (phase == SongPhase_Outro) {
    const i32 lh = LineHeight(kFontOutro);
    if (m_pSongEnd != nullptr) {
      Place(m_pSongEnd, w / 2, h / 2 - lh / 2);
      m_pSongEnd->DrawAtPosition();
    }
    if (m_pHud != nullptr) {
      const CStrWChar& text = m_pHud->GetMessageText(kOutroMessage);
      const i32 width = TextWidth(kFontOutro, text.GetBuffer(), text.GetLength());
      DrawText(kFontOutro, text, (w - width) / 2, h / 2 - lh);
    }
    // The rating's stars: the star sprite itself, spaced by the width
    // loading stored (a particle's presenter would show whatever animation
    // and frame its last flight left it on).
    if (m_pButtonArea != nullptr) {
      const i32 stars = static_cast<i32>(m_pPlayerStats->m_stars);
      // The row of rating stars is centred, one m_buttonAreaWidth per star.
      const i32 left = (w - stars * m_buttonAreaWidth) / 2;
      for (i32 i = 0; i < stars; ++i) {
        Place(m_pButtonArea, left + i * m_buttonAreaWidth, h / 2 + lh);
        Draw(m_pButtonArea);
      }
    }
  }
}

void CStrumvaleGame::FormatDebugInfo(CStrWChar lines[kDebugInfoLines]) const {
  const CPlayerStats& s = *m_pPlayerStats;
  char16_t buf[96];
  u32 line = 0;
  const auto put = [&](const char16_t* text) {
    // Lines beyond kDebugInfoLines are dropped.
    if (line < kDebugInfoLines) lines[line++] = text;
  };
  put(s.m_singleKeypress ? u"Single Keypress" : u"Multi Keypress");
  // The parts are not zero-padded: 65007 ms prints as 1:5.7.
  ICStdUtil::SNWPrintf(buf, 96, u"Time: %i:%i.%i", m_songMs / 60000, (m_songMs % 60000) / 1000, m_songMs % 1000);
  put(buf);
  ICStdUtil::SNWPrintf(buf, 96, u"Sync: %i", s.m_syncOffsetMs);
  put(buf);
  const u32 rows = s.m_rowsHit + s.m_rowsMissed;
  // The hit percentage is truncated, and 0 rows shows 0%.
  ICStdUtil::SNWPrintf(buf, 96, u"Hit: %i%%(%i/%i)", rows != 0 ? static_cast<i32>(s.m_rowsHit * 100 / rows) : 0,
                       static_cast<i32>(s.m_rowsHit), static_cast<i32>(rows));
  put(buf);
  ICStdUtil::SNWPrintf(buf, 96, u"Missed: %i Bad: %i", static_cast<i32>(s.m_notesMissed),
                       static_cast<i32>(s.m_badPresses));
  put(buf);
  ICStdUtil::SNWPrintf(buf, 96, u"Streak: %i Max: %i", static_cast<i32>(s.m_streak), static_cast<i32>(s.m_maxStreak));
  put(buf);
  ICStdUtil::SNWPrintf(buf, 96, u"SP Phrases: %i/%i", m_phrasesCompleted, m_phrasesSeen);
  put(buf);
  i32 whole = 1;
  i32 tenth = 0;
  if (s.m_tickCount != 0) {
    whole = static_cast<i32>(s.m_multiplierSum / s.m_tickCount);
    // One decimal, truncated: a sum of 25 over 10 ticks gives whole = 2 and tenth = 250 / 10 - 20
    // = 5, printing 2.5X. With no ticks the average shows 1.0X.
    tenth = static_cast<i32>(static_cast<u64>(s.m_multiplierSum) * 10 / s.m_tickCount) - whole * 10;
  }
  ICStdUtil::SNWPrintf(buf, 96, u"AVG Mult: %i.%iX", whole, tenth);
  put(buf);
  ICStdUtil::SNWPrintf(buf, 96, u"Score: %i", static_cast<i32>(s.m_score));
  put(buf);
  ICStdUtil::SNWPrintf(buf, 96, u"StarBScore: %i", static_cast<i32>(s.m_baseScore));
  put(buf);
}

void CStrumvaleGame::DrawDebugInfo() {
  CStrWChar lines[kDebugInfoLines];
  FormatDebugInfo(lines);
  const i32 lh = LineHeight(kFontOverlay);
  for (u32 i = 0; i < kDebugInfoLines; ++i) DrawText(kFontOverlay, lines[i], 0, 10 + static_cast<i32>(i) * lh);
}

void CStrumvaleGame::DebugCompleteSong() {
  // Rewrites the results as a perfect five-star run with no misses and a streak of every note hit.
  CPlayerStats& s = *m_pPlayerStats;
  // The score is kept within the signed range the rating compares in.
  const u64 score = static_cast<u64>(s.m_baseScore) * 300 + 10;
  // A base score of 1000 gives 300010.
  s.m_score = score > 0x7FFFFFFFu ? 0x7FFFFFFFu : static_cast<u32>(score);
  s.m_notesMissed = 0;
  s.m_rowsMissed = 0;
  s.m_rowsHit = s.m_rowCount;
  s.m_hitPercent = 100;
  s.m_stars = 5;
  s.m_maxStreak = s.m_notesHit;
  s.m_songEndState = SongEnd_Completed;
  // Every row counts as hit: none is left for the song's end to miss.
  m_windowPassedTick = m_chart.GetEndTick();
}

// ---------------------------------------------------------------------------
// Per-frame sprite updates

void CStrumvaleGame::UpdateNoteSprites(i32 dtMs) {
  // Only the star-note sprites are animated here.
  const u32 dt = dtMs > 0 ? static_cast<u32>(dtMs) : 0;
  for (auto& row : m_pStarNoteSprites) {
    for (SG_Presenter* sprite : row) {
      if (sprite != nullptr) sprite->Update(dt);
    }
  }
}

void CStrumvaleGame::UpdateLaneEffects(i32 dtMs) {
  const u32 dt = dtMs > 0 ? static_cast<u32>(dtMs) : 0;
  // Only lanes in play are updated.
  for (u32 lane = 0; lane < LanesInPlay(); ++lane) {
    u32& fx = m_laneFx[lane];
    SG_Presenter* flame = m_pLaneFlames[lane];
    if ((fx & LaneFx_SustainFlame) && flame != nullptr) {
      const LaneSustain& held = m_pLaneSustains[lane];
      // The sustain flame keeps looping only while the lane is not up and the current tick is
      // still inside the held sustain. Its bit is cleared once holding stops or the animation
      // ends.
      const bool holding = m_laneState[lane] != LaneState_Up && held.head != -1 && m_tick < held.head + held.length;
      flame->SetLoop(holding);
      const bool ended = flame->Update(dt);
      if (!holding || ended) fx &= ~LaneFx_SustainFlame;
    } else if ((fx & LaneFx_HitFlame) && flame != nullptr) {
      // The hit flame's bit is cleared when its presenter's update reports the animation finished.
      if (flame->Update(dt)) fx &= ~LaneFx_HitFlame;
    }
    // The burst's bit clears the same way when its animation finishes.
    if ((fx & LaneFx_StarBurst) && m_pLaneBursts[lane] != nullptr && m_pLaneBursts[lane]->Update(dt)) {
      fx &= ~LaneFx_StarBurst;
    }
  }
}

void CStrumvaleGame::UpdateStarPowerFx(i32 dtMs) {
  // Effect states: 2 plays animation 1 once and waits in 3. When that ends, the state goes to 4 if
  // star power is running and to 1 if not. State 4 loops animation 2 and rests in 5; state 1 loops
  // animation 0 and rests in 0.
  u32& state = m_pPlayerStats->m_highwayFxState;
  SG_Presenter* fx = m_pStarPowerFx;
  if (fx == nullptr) return;
  switch (state) {
    case 2:
      fx->PlayAnimationLoop(1, false);
      state = 3;
      break;
    case 4:
      fx->PlayAnimationLoop(2, true);
      state = 5;
      break;
    case 1:
      fx->PlayAnimationLoop(0, true);
      state = 0;
      break;
    default: break;
  }
  const bool ended = fx->Update(dtMs > 0 ? static_cast<u32>(dtMs) : 0);
  if (state == 3 && ended) state = m_pPlayerStats->m_starPowerActive ? 4 : 1;
}

void CStrumvaleGame::UpdateHudIndicators(i32 dtMs) {
  const u32 dt = dtMs > 0 ? static_cast<u32>(dtMs) : 0;
  if (m_pDangerA != nullptr) m_pDangerA->Update(dt);
  if (m_pDangerB != nullptr) m_pDangerB->Update(dt);
  // The danger indicators switch animations only when the meter zone changes.
  if (m_pHud == nullptr || m_pHud->GetMeterZone() == m_pHud->GetPrevMeterZone()) return;
  // Zone 0 loops animations 5 and 6. Any other zone plays 0 and 1 once.
  const bool low = m_pHud->GetMeterZone() == 0;
  if (m_pDangerA != nullptr) m_pDangerA->PlayAnimationLoop(low ? 5 : 0, low);
  if (m_pDangerB != nullptr) m_pDangerB->PlayAnimationLoop(low ? 6 : 1, low);
}
