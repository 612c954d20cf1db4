/*
 * Builds, places, animates and draws the in-song display: a rock meter with its needle and
 * overlay, score and streak panels, a star-power meter with its fill and ready glow, the
 * multiplier, and a one- or two-line text popup. Init loads the archetype's characters through
 * SG_Home, creates the presenters and parks them off-screen. SlideIn then moves them to the
 * targets that MeasureTargets computed, and Relayout jumps straight to those targets. During play,
 * gameplay code calls UpdateRockMeter, SetStarPowerMeter, UpdateMultiplier and ShowMessage, and it
 * calls Update and Draw each frame. The shared CPlayerStats supplies the streak, multiplier, score
 * and star-power state, and this class writes its m_starPowerReady and m_highwayFxState.
 */
#include "CHud.h"

#include "CGameConfig.h"
#include "CPlayerStats.h"
#include "Debug.h"
#include "GameSprites.h"
#include "GameText.h"
#include "ICGraphics2d.h"
#include "SG_Home.h"
#include "SG_Presenter.h"

using namespace gamesprites;

namespace {

// Animations of archetype 2 for the display's presenters.
enum : i32 {
  Anim_RockMeter = 0,
  Anim_Overlay = 1,
  Anim_Needle = 2,
  Anim_ScorePanel = 3,
  Anim_StreakPanel = 5,
  Anim_StarMeterBack = 6,
  Anim_StarMeter = 7,
  Anim_StarMeterReady = 8,
  Anim_StarMeterFill = 9,
  Anim_StarMeterFront = 10,
  Anim_Multiplier = 11,
};

// Fonts of the texts.
constexpr u32 kFontScore = 1;
constexpr u32 kFontStreak = 2;
constexpr u32 kFontPopup = 3;

constexpr i32 kMeterStartGap = 55;
constexpr i32 kMultiplierStartGap = 26;
constexpr i32 kPopupRaise = 12;
constexpr i32 kMessageStreak = 0;
constexpr i32 kMessageMeterLow = 8;
constexpr i32 kMessageMiss = 4;
constexpr i32 kMessageStarPowerOn = 6;
constexpr u32 kMessageInstruction = 2;
constexpr u32 kHighwayFlash = 2;

}  // namespace

// Indexed by message number. Entry kMessageInstruction is read through the game config, and all
// others are read as string resources.
const u32 CHud::kMessageTextIds[kMessageCount] = {0x21FF01AA, 0x21FF01AC, 0x21FF01AD, 0x21FF01AF,
                                                  0x21FF01AB, 0x21FF01B0, 0x21FF01B1, 0x21FF01B2,
                                                  0x21FF01B3, 0x21FF01B4, 0x21FF01B5};

CHud::CHud() : m_pStats(CPlayerStats::GetInstance()) {}

// Characters are unloaded only when the home object exists and is still initialized.
CHud::~CHud() {
  DeletePresenters();
  SG_Home* home = SG_Home::GetInstance();
  if (home == nullptr || !home->IsInitialized()) return;
  for (u32 c = 0; c < kCharacterCount; ++c) home->Unload(kArchetype, static_cast<i32>(c));
}

// Lists all eleven presenters that Init creates.
void CHud::DeletePresenters() {
  SG_Presenter** all[] = {&m_pRockMeter,    &m_pRockMeterOverlay, &m_pNeedle,         &m_pScorePanel,
                          &m_pStreakPanel,  &m_pStarMeterBack,    &m_pStarMeter,      &m_pStarMeterFront,
                          &m_pStarMeterFill, &m_pStarReadyGlow,   &m_pMultiplier};
  for (SG_Presenter** p : all) Delete(*p);
}

// Drops the presenters and popup texts, so Init must run again before drawing.
void CHud::Reset() {
  m_meterGain = 2;
  m_meterLoss = 4;
  m_popupStreak = 0;
  m_starFill = 0;
  m_starPowerMeter = 0;
  if (m_pStats != nullptr) m_pStats->m_starPowerReady = 0;
  DeletePresenters();
  for (CStrWChar& text : m_pPopupTexts) text.Clear();
}

// The presenter calls below are guarded, because Init runs this before the presenters exist.
void CHud::ResetMeters() {
  m_starFill = 0;
  m_starPowerMeter = 0;
  CRockMeter::Reset();
  m_popupMs = 0;
  m_popupLine1 = -1;
  m_popupLine2 = -1;
  if (m_pStats != nullptr) m_pStats->m_starPowerReady = 0;
  // A meter that showed "ready" (a restart in the middle of a song) shows
  // its empty look again along with its empty value.
  if (m_pStarMeter != nullptr && m_pStarMeter->GetAnimationID() != Anim_StarMeter) {
    m_pStarMeter->PlayAnimation(Anim_StarMeter);
  }
  if (m_pRockMeter != nullptr) m_pRockMeter->SetFrame(1);
  // The streak is 0 again: a lit streak panel turns back as a miss turns it.
  TurnStreakPanel(false);
  // Zone 1 matches the rock-meter frame set above.
  m_meterZone = 1;
  m_prevMeterZone = 0;
  m_needleOffset = 0;
}

// Reset runs first and deletes any presenters from an earlier Init, so that Make does not replace
// live ones.
void CHud::Init() {
  SG_Home* home = SG_Home::GetInstance();
  if (home != nullptr) home->Init();
  Reset();
  ResetMeters();
  if (home != nullptr) {
    for (u32 c = 0; c < kCharacterCount; ++c) home->QueueLoad(kArchetype, static_cast<i32>(c));
    bool ok = true;
    // Blocks until the load queue is empty, one slice at a time. The ok result is not checked.
    while (home->ProcessQueue(SG_LoadSliceMs, &ok)) {
    }
  }

  i32 w = 0;
  i32 h = 0;
  ScreenSize(&w, &h);

  m_pRockMeter = Make(kArchetype, 0, Anim_RockMeter, false);
  m_pRockMeterOverlay = Make(kArchetype, 0, Anim_Overlay, false);
  m_pNeedle = Make(kArchetype, 0, Anim_Needle, false);
  m_pScorePanel = Make(kArchetype, 0, Anim_ScorePanel, false);
  m_pStreakPanel = Make(kArchetype, 0, Anim_StreakPanel, false);
  m_pStarMeterBack = Make(kArchetype, 0, Anim_StarMeterBack, false);
  m_pStarMeter = Make(kArchetype, 0, Anim_StarMeter, false);
  m_pStarMeterFront = Make(kArchetype, 0, Anim_StarMeterFront, false);
  m_pStarMeterFill = Make(kArchetype, 0, Anim_StarMeterFill, false);
  m_pStarReadyGlow = Make(kArchetype, 0, Anim_StarMeterFill, true);
  m_pMultiplier = Make(kArchetype, 0, Anim_Multiplier, false);
  for (SG_Presenter* panel : {m_pScorePanel, m_pStreakPanel}) {
    if (panel == nullptr) continue;
    panel->SetHookFlags(SG_HookFlag_Sprite);
    panel->SetFrame(0);
  }
  // TurnStreakPanel later compares against this reversed direction.
  if (m_pStreakPanel != nullptr) m_pStreakPanel->Reverse();
  if (m_pRockMeter != nullptr) m_pRockMeter->SetFrame(1);

  // Start positions lie off-screen: the panels 55 pixels left of the edge, the meters 55 pixels
  // past the right edge and the multiplier 26 pixels past it.
  m_streakStartX = -kMeterStartGap;
  m_meterStartX = w + kMeterStartGap;
  m_starMeterStartX = m_meterStartX;
  m_multiplierStartX = w + kMultiplierStartGap;
  // Must come before MeasureTargets, which uses m_meterHeight to put the star meter below the rock
  // meter.
  BoundsSize(m_pRockMeter, &m_meterWidth, &m_meterHeight);
  MeasureTargets(w, h);
  CRockMeter::Reset();
  m_needleOffset = 0;
  PlacePanels(m_streakStartX);
  PlaceMeterGroup(m_meterStartX);
  Place(m_pMultiplier, m_multiplierStartX, m_multiplierY);

  if (m_pMultiplier != nullptr) {
    m_pMultiplier->SetFrame(0);
    const CGameConfig* config = CGameConfig::GetInstance();
    // With the multiplier-lock cheat, the multiplier starts on frame 9 of character 7.
    if (config != nullptr && config->m_cheats[Cheat_MultiplierLock]) {
      m_pMultiplier->SetFrame(9);
      m_pMultiplier->SetArchetypeCharacter(kArchetype, 7);
    }
  }

  const CGameConfig* config = CGameConfig::GetInstance();
  for (u32 i = 0; i < kMessageCount; ++i) {
    if (i == kMessageInstruction && config != nullptr) {
      config->GetInstructionText(m_pPopupTexts[i], kMessageTextIds[i]);
    } else {
      LoadStringResource(m_pPopupTexts[i], kMessageTextIds[i]);
    }
  }
}

// Targets are percentages of the screen. For a width of 320, the panels sit at x = 6 and the rock
// meter is centred so that its overlay ends at x = 313. The star meter sits 4 pixels below the
// rock meter. The multiplier is the sum of layout points 2 and 0.
void CHud::MeasureTargets(i32 w, i32 h) {
  i32 overlayW = 0;
  i32 overlayH = 0;
  BoundsSize(m_pRockMeterOverlay, &overlayW, &overlayH);
  m_streakX = w * 2 / 100;
  m_streakY = h * 2 / 100;
  m_meterX = w * 98 / 100 - overlayW / 2;
  m_meterY = m_streakY + overlayH / 2;
  BoundsSize(m_pStarMeter, &m_starMeterWidth, &m_starMeterHeight);
  m_starMeterX = m_meterX;
  m_starMeterCentreX = m_starMeterX + m_starMeterWidth / 2;
  m_starMeterY = m_meterY + m_meterHeight / 2 + 4 + m_starMeterHeight / 2;
  m_starFillY = m_starMeterY;
  if (m_pStats != nullptr) {
    const CLayoutPoint* p = m_pStats->m_layoutPoints;
    m_multiplierX = p[2].x + p[0].x;
    m_multiplierY = p[2].y + p[0].y;
  }
}

void CHud::PlaceNeedle(i32 meterX) { Place(m_pNeedle, meterX + m_needleOffset, m_meterY); }

// Uses the star meter's current x, so during a slide the fill moves with the meter.
void CHud::PlaceStarFill() {
  const i32 starX = m_pStarMeter != nullptr ? m_pStarMeter->GetX() : m_starMeterX;
  m_starFillX = starX - m_starFill;
  Place(m_pStarMeterFill, m_starFillX, m_starFillY);
}

void CHud::PlaceMeterGroup(i32 x) {
  Place(m_pRockMeter, x, m_meterY);
  Place(m_pRockMeterOverlay, x, m_meterY);
  PlaceNeedle(x);
  Place(m_pStarMeterBack, x, m_starMeterY);
  Place(m_pStarMeter, x, m_starMeterY);
  Place(m_pStarMeterFront, x, m_starMeterY);
  PlaceStarFill();
}

void CHud::PlacePanels(i32 x) {
  Place(m_pScorePanel, x, m_streakY);
  Place(m_pStreakPanel, x, m_streakY);
}

// Reverses only when the direction disagrees with the request, so repeated calls do nothing.
void CHud::TurnStreakPanel(bool forward) {
  if (m_pStreakPanel == nullptr) return;
  if ((m_pStreakPanel->GetDirection() > 0) != forward) m_pStreakPanel->Reverse();
}

void CHud::PlayEffect(CMedia* sound) { gamesprites::PlayEffect(sound); }

// Crossing a third of the meter changes its frame and plays a sound: up at 33 to frame 1 and at 66
// to frame 2, down at 33 to frame 0 and at 66 to frame 1.
void CHud::UpdateRockMeter(bool hit) {
  CPlayerStats* s = m_pStats;
  if (hit) {
    const i32 before = m_rockMeter;
    const CRockMeter::Crossing crossing = Hit();
    if (crossing == CRockMeter::Crossing_Up33) {
      if (m_pRockMeter != nullptr) m_pRockMeter->SetFrame(1);
      if (s != nullptr) PlayEffect(s->m_sndMeterUp33);
    } else if (crossing == CRockMeter::Crossing_Up66) {
      if (m_pRockMeter != nullptr) m_pRockMeter->SetFrame(2);
      if (s != nullptr) PlayEffect(s->m_sndMeterUp66);
    }
    if (m_rockMeter != before) {
      // The offset is relative to the meter's centre. A meter at 75 with a width of 80 gives (50 -
      // 75) * 80 / 100 = -20, and 50 centres the needle.
      m_needleOffset = (50 - m_rockMeter) * m_meterWidth / 100;
      PlaceNeedle(m_meterX);
    }
    const u32 streak = s != nullptr ? s->m_streak : 0;
    if (streak == static_cast<u32>(kStreakPanelStreak)) TurnStreakPanel(true);
    // Each multiple of kStreakMilestone shows the streak popup with its count, flashes the highway
    // and plays the star-power sound.
    if (streak != 0 && streak % kStreakMilestone == 0) {
      m_popupStreak = static_cast<i32>(streak);
      ShowMessage(kMessageStreak, -1);
      s->m_highwayFxState = kHighwayFlash;
      PlayEffect(s->m_sndStarPowerOn);
    }
    return;
  }
  ShowMessage(kMessageMiss, -1);
  const i32 before = m_rockMeter;
  const CRockMeter::Crossing crossing = Miss();
  if (crossing == CRockMeter::Crossing_Down33) {
    if (m_pRockMeter != nullptr) m_pRockMeter->SetFrame(0);
    ShowMessage(kMessageMeterLow, -1);
    if (s != nullptr) PlayEffect(s->m_sndMeterDown33);
  } else if (crossing == CRockMeter::Crossing_Down66) {
    if (m_pRockMeter != nullptr) m_pRockMeter->SetFrame(1);
    if (s != nullptr) PlayEffect(s->m_sndMeterDown66);
  }
  if (m_rockMeter != before) {
    m_needleOffset = (50 - m_rockMeter) * m_meterWidth / 100;
    PlaceNeedle(m_meterX);
  }
  TurnStreakPanel(false);
}

// The previous zone is saved before the rock meter's frame is read, so a change can be seen as the
// two values differing.
void CHud::Update(i32 dtMs) {
  m_prevMeterZone = m_meterZone;
  if (m_pRockMeter != nullptr) m_meterZone = m_pRockMeter->GetCurrentFrame();
  const u32 dt = dtMs > 0 ? static_cast<u32>(dtMs) : 0;
  for (SG_Presenter* p : {m_pStreakPanel, m_pStarMeter, m_pStarReadyGlow}) {
    if (p != nullptr) p->Update(dt);
  }
  // The popup timer runs down by dtMs, while the presenters get the delay clamped at zero.
  if (m_popupMs >= 1) m_popupMs -= dtMs;
}

void CHud::ShowMessage(i32 line1, i32 line2) {
  m_popupLine1 = line1;
  m_popupLine2 = line2;
  m_popupMs = kPopupMs;
}

void CHud::ClearMessage() {
  m_popupMs = 0;
  m_popupLine1 = -1;
  m_popupLine2 = -1;
}

// Crossing 50 upward starts the looping ready animation. Dropping to exactly 0 while ready brings
// back the plain one. The fill is value percent of the meter width: 50 of a width of 60 gives 30
// pixels.
void CHud::SetStarPowerMeter(i32 value) {
  const i32 old = m_starPowerMeter;
  m_starPowerMeter = value;
  if (m_pStats != nullptr) {
    if (value >= 50 && old < 50) {
      if (m_pStarMeter != nullptr) m_pStarMeter->PlayAnimationLoop(Anim_StarMeterReady, true);
      m_pStats->m_starPowerReady = 1;
    } else if (m_pStats->m_starPowerReady && value == 0) {
      if (m_pStarMeter != nullptr) m_pStarMeter->PlayAnimation(Anim_StarMeter);
      m_pStats->m_starPowerReady = 0;
    }
  }
  m_starFill = value * m_starMeterWidth / 100;
  PlaceStarFill();
}

void CHud::RefreshMultiplier() {
  if (m_pMultiplier == nullptr || m_pStats == nullptr) return;
  const bool starPower = m_pStats->m_starPowerActive != 0;
  // Star power doubles the shown multiplier. Multiplier 3 under star power gives 6 and character
  // 9. Values not listed, such as 1, use character 0.
  const u32 effective = m_pStats->m_multiplier * (starPower ? 2 : 1);
  i32 character = 0;
  switch (effective) {
    case 2: character = starPower ? 5 : 4; break;
    case 3: character = 6; break;
    case 4: character = starPower ? 8 : 7; break;
    case 6: character = 9; break;
    case 8: character = 10; break;
    default: character = 0; break;
  }
  m_pMultiplier->SetArchetypeCharacter(kArchetype, character);
}

void CHud::UpdateMultiplier(bool show) {
  if (m_pMultiplier == nullptr || m_pStats == nullptr) return;
  if (show) {
    const u32 count = m_pMultiplier->GetFrameCount();
    const u32 meter = m_pStats->m_multiplierMeter;
    // The meter picks a tenth of the frames per hit: 40 frames with meter 3 give frame 12. A meter
    // of 0 shows the last count.
    m_pMultiplier->SetFrame(meter != 0 ? count / 10 * meter : count);
    RefreshMultiplier();
    return;
  }
  m_pMultiplier->SetArchetypeCharacter(kArchetype, m_pStats->m_starPowerActive ? 5 : 0);
  m_pMultiplier->SetFrame(0);
}

void CHud::StarPowerOn() {
  RefreshMultiplier();
  ShowMessage(kMessageStarPowerOn, -1);
}

void CHud::StarPowerOff() {
  RefreshMultiplier();
  m_starFill = 0;
}

// t is the elapsed time and d the duration, both in the same unit. Halfway, t = 30 and d = 60 give
// p = 50, so each group is half way from its start to its target. Returns true only once t is past
// d, and after that every group is at its target.
bool CHud::SlideIn(i32 t, i32 d) {
  if (t > d || d <= 0) {
    PlacePanels(m_streakX);
    PlaceMeterGroup(m_meterX);
    Place(m_pMultiplier, m_multiplierX, m_multiplierY);
    return t > d;
  }
  const i32 p = t * 100 / d;
  const auto lerp = [p](i32 from, i32 to) { return from + (to - from) * p / 100; };
  PlaceMeterGroup(lerp(m_meterStartX, m_meterX));
  PlacePanels(lerp(m_streakStartX, m_streakX));
  Place(m_pMultiplier, lerp(m_multiplierStartX, m_multiplierX), m_multiplierY);
  return false;
}

void CHud::Relayout() {
  i32 w = 0;
  i32 h = 0;
  ScreenSize(&w, &h);
  MeasureTargets(w, h);
  PlacePanels(m_streakX);
  PlaceMeterGroup(m_meterX);
  Place(m_pMultiplier, m_multiplierX, m_multiplierY);
}

void CHud::Draw(bool multiplierOnly, bool withPopup) {
  if (multiplierOnly) {
    gamesprites::Draw(m_pMultiplier);
    return;
  }
  // The overlay is drawn twice, first over the rock meter and then moved over the star meter's
  // back.
  gamesprites::Draw(m_pRockMeter);
  gamesprites::Draw(m_pNeedle);
  if (m_pRockMeterOverlay != nullptr && m_pRockMeter != nullptr) {
    m_pRockMeterOverlay->SetPosition(m_pRockMeter->GetX(), m_pRockMeter->GetY());
  }
  gamesprites::Draw(m_pRockMeterOverlay);
  gamesprites::Draw(m_pStreakPanel);
  gamesprites::Draw(m_pScorePanel);
  gamesprites::Draw(m_pStarMeterBack);

  ICGraphics2d* g2d = ICGraphics2d::GetInstance();
  if (g2d != nullptr) {
    const CRect* current = g2d->GetClipRect();
    const CRect saved = current != nullptr ? *current : CRect{0, 0, 0, 0};
    // The clip shows only m_starFill pixels to the left of the meter's centre, which shows how
    // full the meter is. If no clip was set before, the zero rectangle is restored.
    g2d->SetClipRect(static_cast<i16>(m_starMeterCentreX - m_starFill),
                     static_cast<i16>(m_starFillY - m_starMeterHeight / 2 - 1), static_cast<i16>(m_starFill),
                     static_cast<i16>(m_starMeterHeight + 1));
    gamesprites::Draw(m_pStarMeter);
    gamesprites::Draw(m_pStarMeterFill);
    g2d->SetClipRect(&saved);
  }
  gamesprites::Draw(m_pStarMeterFront);
  if (m_pRockMeterOverlay != nullptr && m_pStarMeterBack != nullptr) {
    m_pRockMeterOverlay->SetPosition(m_pStarMeterBack->GetX(), m_pStarMeterBack->GetY());
  }
  gamesprites::Draw(m_pRockMeterOverlay);
  if (m_pStats != nullptr && m_pStats->m_starPowerReady && m_pStarReadyGlow != nullptr) {
    Place(m_pStarReadyGlow, m_starMeterCentreX - m_starFill + 1, m_starFillY);
    m_pStarReadyGlow->DrawAtPosition();
  }
  if (m_popupMs >= 1 && withPopup) DrawPopup();
}

// The first line is centred and raised 12 pixels above the middle, and the second line sits one
// line lower. Message numbers out of range are skipped.
void CHud::DrawPopup() {
  i32 w = 0;
  i32 h = 0;
  ScreenSize(&w, &h);
  const i32 lineHeight = LineHeight(kFontPopup);
  const i32 y1 = (h - lineHeight) / 2 - kPopupRaise;
  const auto line = [&](const CStrWChar& text, i32 y) {
    const i32 width = TextWidth(kFontPopup, text.GetBuffer(), text.GetLength());
    DrawText(kFontPopup, text, (w - width) / 2, y);
  };
  const auto valid = [](i32 m) { return m >= 0 && m < static_cast<i32>(kMessageCount); };
  if (valid(m_popupLine1)) {
    // The streak message is built with the streak count in front of its text.
    if (m_popupLine1 == kMessageStreak) {
      CStrWChar text = Decimal(m_popupStreak);
      text += m_pPopupTexts[kMessageStreak];
      line(text, y1);
    } else {
      line(m_pPopupTexts[m_popupLine1], y1);
    }
  }
  if (valid(m_popupLine2)) line(m_pPopupTexts[m_popupLine2], y1 + lineHeight);
}

// Right-aligned at x and vertically centred on y.
void CHud::DrawNumber(u32 font, i32 value, i32 x, i32 y) {
  const CStrWChar text = Decimal(value);
  const i32 width = TextWidth(font, text.GetBuffer(), text.GetLength());
  DrawText(font, text, x - width, y - LineHeight(font) / 2);
}

void CHud::DrawScoreText(i32 x, i32 y) {
  if (m_pStats != nullptr) DrawNumber(kFontScore, static_cast<i32>(m_pStats->m_score), x, y);
}

// The streak number appears from the same streak that turns the streak panel forward.
void CHud::DrawStreakText(i32 x, i32 y) {
  if (m_pStats != nullptr && m_pStats->m_streak >= static_cast<u32>(kStreakPanelStreak)) {
    DrawNumber(kFontStreak, static_cast<i32>(m_pStats->m_streak), x, y);
  }
}
