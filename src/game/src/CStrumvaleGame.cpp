// The game node: construction, the node operations, the phase machine, the
// messages it acts on, its paint, and the view the play logic reports to.
#include "CStrumvaleGame.h"

#include "CAppProperties.h"
#include "CGameConfig.h"
#include "CHud.h"
#include "CRect.h"
#include "CStarParticle.h"
#include "Debug.h"
#include "EventIds.h"
#include "GameSpriteHooks.h"
#include "GameSprites.h"
#include "ICGraphics.h"
#include "ICGraphics2d.h"
#include "ICMediaPlayer.h"
#include "SG_Presenter.h"

namespace {

// Message passed to ShowMessage when the star-power cheat fills the meter.
constexpr u32 kCheatStarPowerMessage = 3;
// A second debug-toggle press within this many ms of the read-out coming on completes the song.
constexpr i32 kDebugDoublePressMs = 500;
// Step in ms by which left and right shift the sync offset while the debug read-out is shown.
constexpr i32 kSyncStepMs = 10;
// Song-end presenter animation played on completion; RestartSong puts it back on animation 0.
constexpr u32 kSongEndAnimation = 1;

// Digit of a key event, -1 for other events; *down tells press from release.
i32 KeyDigit(u32 id, bool* down) {
  // The digit is the index in these tables. *down is written only on a match, so callers must
  // initialise it.
  static const u32 kDown[10] = {EventId_Key0Down, EventId_Key1Down, EventId_Key2Down, EventId_Key3Down,
                                EventId_Key4Down, EventId_Key5Down, EventId_Key6Down, EventId_Key7Down,
                                EventId_Key8Down, EventId_Key9Down};
  static const u32 kUp[10] = {EventId_Key0Up, EventId_Key1Up, EventId_Key2Up, EventId_Key3Up, EventId_Key4Up,
                              EventId_Key5Up, EventId_Key6Up, EventId_Key7Up, EventId_Key8Up, EventId_Key9Up};
  for (i32 d = 0; d < 10; ++d) {
    if (id == kDown[d] || id == kUp[d]) {
      *down = id == kDown[d];
      return d;
    }
  }
  return -1;
}

}  // namespace

// The player-stats singleton is dereferenced straight away, so it must exist before the game is
// built. The saved phase is set to Loading before SetPhase so that an Activate during loading does
// not turn into a resume. The node then registers itself as the gameplay's view.
CStrumvaleGame::CStrumvaleGame()
    : CNode(ClassId_CStrumvaleGame),
      CGameplay(*CPlayerStats::GetInstance()),
      m_pPlayerStats(CPlayerStats::GetInstance()) {
  m_pPlayerStats->m_savedPhase = SongPhase_Loading;
  m_paused = 0;
  m_touchLane = -1;
  SetPhase(SongPhase_Loading);
  const CAppProperties* props = CAppProperties::GetInstance();
  m_touchscreen = props != nullptr && props->GetBool("Vex-Touchscreen") ? 1 : 0;
  m_pHud = nullptr;
  SetView(this);
  gamehooks::Install(nullptr);
}

// The hooks and the view go first, so nothing calls back into this object while its presenters,
// particles, HUD, sprites, song media and sounds are released.
CStrumvaleGame::~CStrumvaleGame() {
  gamehooks::Remove();
  SetView(nullptr);
  ReleasePresenters();
  DeleteParticles();
  delete m_pHud;
  m_pHud = nullptr;
  UnloadSprites();
  ReleaseSongMedia();
  ReleaseSounds();
}

// The master cheat flag: each individual cheat is checked together with this one.
bool CStrumvaleGame::IsCheatsEnabled() const {
  const CGameConfig* config = CGameConfig::GetInstance();
  return config != nullptr && config->m_cheats[Cheat_Enabled] != 0;
}

// ---------------------------------------------------------------------------
// Node

i32 CStrumvaleGame::Enter() {
  // The render surface is made before the base Enter and released only after the base Exit.
  CreateSurface(3, 768, 358400, 0, 0, 0);
  return CNode::Enter();
}

void CStrumvaleGame::Exit() {
  CNode::Exit();
  ReleaseSurface();
}

// Only a pause taken during the slide-in, play or a resume countdown comes back through a Resuming
// countdown. Any other phase carries on as it was.
void CStrumvaleGame::Activate() {
  CNode::Activate();
  const u32 saved = m_pPlayerStats->m_savedPhase;
  if (m_paused && (saved == SongPhase_SlideIn || saved == SongPhase_Playing || saved == SongPhase_Resuming)) {
    SetPhase(SongPhase_Resuming);
  }
  m_paused = 0;
}

void CStrumvaleGame::Deactivate() {
  CNode::Deactivate();
  m_paused = 1;
  // A pause during a resume countdown keeps the phase that countdown was returning to, rather than
  // saving Resuming itself.
  if (m_pPlayerStats->m_phase != SongPhase_Resuming) m_pPlayerStats->m_savedPhase = m_pPlayerStats->m_phase;
}

// ---------------------------------------------------------------------------
// Phases

void CStrumvaleGame::SetPhase(u32 phase) {
  CPlayerStats& s = *m_pPlayerStats;
  s.m_phase = phase;
  s.m_countdownMs = 0;
  switch (phase) {
    // Loading restarts from its first step.
    case SongPhase_Loading: m_loadStep = 0; break;
    case SongPhase_CountIn: s.m_countdownMs = kCountInMs; break;
    case SongPhase_SlideIn: gamesprites::PlayEffect(s.m_sndSlideIn); break;
    case SongPhase_Resuming: s.m_countdownMs = kResumeMs; break;
    case SongPhase_Outro:
      s.m_countdownMs = kOutroMs;
      gamesprites::PlayEffect(s.m_sndOutro);
      break;
    default: break;
  }
}

// Reports true only for Failed or Finished. Each such call also stops every sound and vibration.
bool CStrumvaleGame::IsSongOver() {
  const u32 phase = m_pPlayerStats->m_phase;
  if (phase != SongPhase_Failed && phase != SongPhase_Finished) return false;
  ICMediaPlayer* player = ICMediaPlayer::Find();
  if (player != nullptr) {
    player->StopSound(0);
    player->StopVibration(0);
  }
  return true;
}

void CStrumvaleGame::StartSong() {
  // A song whose loading failed stays where it is.
  if (m_loadFailed) return;
  ResetForSong();
  // The saved phase becomes CountIn, so a pause during the count-in does not trigger a resume
  // countdown on return.
  m_pPlayerStats->m_savedPhase = SongPhase_CountIn;
  SetPhase(SongPhase_CountIn);
}

// Stops both tracks by their handles and clears the handles. It re-arms the note grid, resets the
// HUD meters, particles and indicator presenters to their song-start animations, and shows the
// star-power button's not-ready animation 14 (see DrawPlayfield) before counting in again.
void CStrumvaleGame::RestartSong() {
  ICMediaPlayer* player = ICMediaPlayer::Find();
  if (player != nullptr) {
    if (m_mainSound != 0) player->StopSound(m_mainSound);
    if (m_instrumentSound != 0) player->StopSound(m_instrumentSound);
  }
  m_mainSound = 0;
  m_instrumentSound = 0;
  ArmNoteGrid();
  ResetForSong();
  if (m_pHud != nullptr) {
    m_pHud->ResetMeters();
    m_pHud->RefreshMultiplier();
    m_pHud->UpdateMultiplier(false);
  }
  ResetParticles();
  if (m_pSongEnd != nullptr) m_pSongEnd->PlayAnimationLoop(0, true);
  if (m_pDangerA != nullptr) m_pDangerA->PlayAnimationLoop(0, false);
  if (m_pDangerB != nullptr) m_pDangerB->PlayAnimationLoop(1, false);
  if (m_touchscreen && m_pStarPowerButton != nullptr) m_pStarPowerButton->PlayAnimation(14);
  m_pPlayerStats->m_savedPhase = SongPhase_CountIn;
  SetPhase(SongPhase_CountIn);
}

bool CStrumvaleGame::Update(u32 elapsedMs) {
  const i32 dt = static_cast<i32>(elapsedMs);
  CPlayerStats& s = *m_pPlayerStats;
  // The countdown falls in every phase before the switch, so a phase set inside the switch begins
  // its countdown on the next frame.
  s.m_countdownMs -= dt;
  LatchTouch();
  const CGameConfig* config = CGameConfig::GetInstance();
  // config cannot be null here: IsCheatsEnabled is false without it, which skips the second test.
  // The timer runs only while the read-out is on, which is what OnCheatKey's double-press test
  // relies on.
  if (IsCheatsEnabled() && config->m_cheats[Cheat_DebugReadout]) s.m_debugKeyTimerMs += elapsedMs;

  switch (s.m_phase) {
    case SongPhase_Loading:
      // Loading does one step per update, spreading the work over frames. m_loadStep counts
      // completed steps, and the layout-change handler reads it.
      LoadStep(m_loadStep);
      m_loadStep += 1;
      break;
    // Ready waits for StartSong and keeps the saved phase at Ready meanwhile.
    case SongPhase_Ready: s.m_savedPhase = SongPhase_Ready; break;
    case SongPhase_CountIn:
      // The test is strictly below zero, so a countdown that lands exactly on 0 waits one more
      // frame.
      if (s.m_countdownMs < 0) {
        if (m_pHud != nullptr) m_pHud->SlideIn(0, kSlideInMs);
        SetPhase(SongPhase_SlideIn);
      }
      break;
    case SongPhase_SlideIn:
      // The HUD's SlideIn reports completion from the elapsed time. Without a HUD, play starts on
      // the next update.
      if (m_pHud == nullptr || m_pHud->SlideIn(-s.m_countdownMs, kSlideInMs)) SetPhase(SongPhase_Playing);
      break;
    case SongPhase_Resuming:
      if (s.m_countdownMs < 0) {
        ICMediaPlayer* player = ICMediaPlayer::Find();
        if (player != nullptr) {
          player->ResumeSound(0);
          player->ResumeVibration(0);
        }
        // The tracks start with play: a song paused in its slide-in has not
        // started them yet, and the play step starts them from their
        // beginning once the display is in place.
        if (s.m_savedPhase == SongPhase_Playing) {
          // Restarts the tracks at the song's current time; a song paused in its slide-in instead
          // only has its tracks unpaused.
          StartTracksAtSongTime();
        } else {
          s.m_tracksPaused = 0;
        }
        // Returns to the phase that was saved at the pause or layout change.
        SetPhase(s.m_savedPhase);
      }
      break;
    case SongPhase_Outro:
      if (m_pSongEnd != nullptr) m_pSongEnd->Update(elapsedMs);
      // After the outro countdown the song is Finished, which IsSongOver reports.
      if (s.m_countdownMs < 0) SetPhase(SongPhase_Finished);
      break;
    // Every other phase, including Playing, Failed and Finished, runs the play block.
    default: RunPlayBlock(dt); break;
  }
  ForgetUpdateInput();
  return true;
}

void CStrumvaleGame::RunPlayBlock(i32 dt) {
  // Presenters get the frame time clamped at 0, while the play logic gets it as passed.
  const u32 elapsed = dt > 0 ? static_cast<u32>(dt) : 0;
  // The logic step comes first, so the sprite updates below see this frame's hits, misses and lane
  // state.
  RunPlayStep(dt);
  UpdateNoteSprites(dt);
  UpdateLaneEffects(dt);
  UpdateStarPowerFx(dt);
  if (m_pSetC != nullptr) m_pSetC->Update(elapsed);
  UpdateHudIndicators(dt);
  const CGameConfig* config = CGameConfig::GetInstance();
  if ((config == nullptr || !config->m_disableVenueAnimation) && m_pVenue != nullptr) m_pVenue->Update(elapsed);
  if (m_pSongEnd != nullptr) m_pSongEnd->Update(elapsed);
  UpdateParticles(dt);
  if (m_pHud != nullptr) m_pHud->Update(dt);

  // The end of the song is decided while playing only: a song that has
  // failed or finished keeps its phase (and its results) when it is updated
  // on.
  if (m_pPlayerStats->m_phase != SongPhase_Playing) return;
  // CheckSongEnd is told whether the HUD's rock meter is empty. A completed song plays the
  // song-end animation, clears any message and enters the outro; a failed one goes straight to
  // Failed.
  const u32 end = CheckSongEnd(m_pHud != nullptr && m_pHud->IsRockMeterEmpty());
  if (end == SongEnd_Completed) {
    if (m_pSongEnd != nullptr) m_pSongEnd->PlayAnimationLoop(kSongEndAnimation, true);
    if (m_pHud != nullptr) m_pHud->ClearMessage();
    SetPhase(SongPhase_Outro);
  } else if (end == SongEnd_Failed) {
    SetPhase(SongPhase_Failed);
  }
}

// ---------------------------------------------------------------------------
// Messages

void CStrumvaleGame::OnPointerUpEvent(bool mouse) {
  // The release is reported at the last stored pointer position, not at the coordinates of the
  // release event.
  OnPointerUp(m_pointerX, m_pointerY);
  if (mouse) m_touchLane = -1;
  m_pointerDown = 0;
  m_pointerX = 0;
  m_pointerY = 0;
  // Only a mouse release on a touchscreen build tests the star-power button, using the latched
  // touch point m_touchX/m_touchY. The bounds are inclusive on both edges.
  if (!mouse || !m_touchscreen || m_pStarPowerButton == nullptr) return;
  CRect r{0, 0, 0, 0};
  m_pStarPowerButton->GetBounds(&r);
  if (m_touchX >= r.x && m_touchX <= r.x + r.w && m_touchY >= r.y && m_touchY <= r.y + r.h) {
    // Goes back through HandleMessage, which starts star power only while playing.
    HandleMessage(EventId_StarPower, 0, 0);
  }
}

void CStrumvaleGame::OnCheatKey(u32 id) {
  CGameConfig* config = CGameConfig::GetInstance();
  // Every cheat key does nothing unless the master cheat flag is set.
  if (config == nullptr || !config->m_cheats[Cheat_Enabled]) return;
  u8* cheats = config->m_cheats;
  CPlayerStats& s = *m_pPlayerStats;
  if (id == EventId_GameUp) {
    // Up fills the star-power meter and shows the cheat message, and does nothing when the meter
    // is already full.
    if (m_starPowerMeter < kMeterFull) {
      m_starPowerMeter = kMeterFull;
      ShowMessage(kCheatStarPowerMessage, -1);
      SetStarPowerMeter(kMeterFull);
    }
  } else if (id == EventId_GameDown) {
    // Down toggles the multiplier lock. Switching it on jumps to the highest multiplier with an
    // empty multiplier meter and shows the change.
    cheats[Cheat_MultiplierLock] = cheats[Cheat_MultiplierLock] ? 0 : 1;
    if (cheats[Cheat_MultiplierLock]) {
      s.m_multiplier = kMaxMultiplier;
      s.m_multiplierMeter = 0;
      UpdateMultiplier(true);
    }
  } else if (id == EventId_GameLeft || id == EventId_GameRight) {
    const bool left = id == EventId_GameLeft;
    // Left and right shift the sync by -10 or +10 ms while the read-out is shown. Otherwise left
    // toggles no-misses and right toggles no-bad-press.
    if (cheats[Cheat_DebugReadout]) {
      s.m_syncOffsetMs += left ? -kSyncStepMs : kSyncStepMs;
    } else {
      const u32 cheat = left ? Cheat_NoMisses : Cheat_NoBadPress;
      cheats[cheat] = cheats[cheat] ? 0 : 1;
    }
  } else if (id == EventId_GameAction) {
    cheats[Cheat_Autoplay] = cheats[Cheat_Autoplay] ? 0 : 1;
  } else if (id == EventId_DebugToggle) {
    // A press while the read-out has been on for under 500 ms turns it off and completes the song.
    // For example, the read-out comes on at 0 ms and a press follows at 300 ms. Any other press
    // toggles the read-out, and turning it off zeroes the timer so the next measurement starts
    // from zero.
    if (cheats[Cheat_DebugReadout] && s.m_debugKeyTimerMs < static_cast<u32>(kDebugDoublePressMs)) {
      cheats[Cheat_DebugReadout] = 0;
      DebugCompleteSong();
    } else {
      cheats[Cheat_DebugReadout] = cheats[Cheat_DebugReadout] ? 0 : 1;
      if (!cheats[Cheat_DebugReadout]) s.m_debugKeyTimerMs = 0;
    }
  }
}

// Returns false for every message. p1 is ignored; the pointer position arrives packed in p2.
bool CStrumvaleGame::HandleMessage(u32 id, uptr p1, uptr p2) {
  (void)p1;
  const u32 word = static_cast<u32>(p2);
  bool down = false;
  const i32 digit = KeyDigit(id, &down);
  if (digit >= 0) {
    // Digit keys only update the keypad state and go no further.
    SetKeypadKey(static_cast<u32>(digit), down);
    return false;
  }
  // Mouse events pack x in the low 16 bits and y in the high 16. Touch events pack two 14-bit
  // fields: word 0x00C80064 from a mouse gives x = 100 and y = 200, while a touch with x = 100 and
  // y = 200 arrives as 100 | (200 << 14).
  const bool mouse = id == EventId_MouseButtonDown || id == EventId_MouseMove || id == EventId_MouseButtonUp;
  const i32 x = static_cast<i32>(mouse ? word & 0xFFFF : word & 0x3FFF);
  const i32 y = static_cast<i32>(mouse ? word >> 16 : (word >> 14) & 0x3FFF);
  switch (id) {
    case EventId_MouseButtonDown:
    case EventId_TouchBegan:
      OnPointerDown(x, y);
      m_pointerDown = 1;
      m_pointerX = x;
      m_pointerY = y;
      break;
    case EventId_MouseMove:
    case EventId_TouchMoved:
      // Moves are ignored until a press has been seen, so hovering the mouse does nothing.
      if (m_pointerDown) {
        OnPointerMove(x, y);
        m_pointerX = x;
        m_pointerY = y;
      }
      break;
    case EventId_MouseButtonUp: OnPointerUpEvent(true); break;
    case EventId_TouchEnded: OnPointerUpEvent(false); break;
    case EventId_StarPower:
      if (m_pPlayerStats->m_phase == SongPhase_Playing) ActivateStarPower();
      break;
    case EventId_LayoutChanged: {
      MeasureHookedPresenters();
      i32 w = 0;
      i32 h = 0;
      gamesprites::ScreenSize(&w, &h);
      // The origin follows the new screen size: its x is the horizontal centre and its y is the
      // bottom edge.
      m_pPlayerStats->m_layoutPoints[0] = {w / 2, h};
      if (m_pHud != nullptr) m_pHud->Relayout();
      // The highway is laid out again once loading has laid it out.
      if (m_pPlayerStats->m_phase != SongPhase_Loading || m_loadStep > 9) Layout();
      const u32 phase = m_pPlayerStats->m_phase;
      // A layout change during count-in, play or a resume goes into a resume countdown that
      // returns to Playing. A count-in therefore skips its slide-in.
      if (phase == SongPhase_CountIn || phase == SongPhase_Playing || phase == SongPhase_Resuming) {
        m_pPlayerStats->m_savedPhase = SongPhase_Playing;
        SetPhase(SongPhase_Resuming);
      }
      break;
    }
    // Game keys record their bit and also reach the cheat handler, which ignores them unless
    // cheats are on.
    case EventId_GameUp: m_gameKeyBits |= GameKey_Up; OnCheatKey(id); break;
    case EventId_GameDown: m_gameKeyBits |= GameKey_Down; OnCheatKey(id); break;
    case EventId_GameLeft: m_gameKeyBits |= GameKey_Left; OnCheatKey(id); break;
    case EventId_GameRight: m_gameKeyBits |= GameKey_Right; OnCheatKey(id); break;
    case EventId_GameAction: m_gameKeyBits |= GameKey_Action; OnCheatKey(id); break;
    case EventId_DebugToggle: OnCheatKey(id); break;
    default: break;
  }
  return false;
}

// ---------------------------------------------------------------------------
// Paint

bool CStrumvaleGame::Paint() {
  const u32 phase = m_pPlayerStats->m_phase;
  // Nothing is painted while loading or ready, and false reports that nothing was drawn.
  if (phase == SongPhase_Loading || phase == SongPhase_Ready) return false;
  ICGraphics* graphics = ICGraphics::GetInstance();
  CRenderSurface* target = graphics != nullptr ? graphics->GetTargetSurface() : nullptr;
  ASSERT_TEXT(target != nullptr, "pSurface");
  if (graphics != nullptr) {
    // Each frame starts cleared to opaque black before the playfield.
    graphics->SetClearColor(0xFF000000u);
    graphics->Clear(GraphicsClear_All);
  }
  BeginPaint();
  ICGraphics2d* g2d = ICGraphics2d::GetInstance();
  if (g2d != nullptr) {
    g2d->SetColor(0x55FFFFFFu);
    g2d->Enable(G2dState_ConfigStateBasedOnSrcFormat);
  }
  DrawPlayfield();
  const CGameConfig* config = CGameConfig::GetInstance();
  // The debug read-out is drawn over the playfield, and only with cheats and the read-out flag
  // both on.
  if (IsCheatsEnabled() && config->m_cheats[Cheat_DebugReadout]) DrawDebugInfo();
  EndPaint();
  return true;
}

// ---------------------------------------------------------------------------
// The logic's view

void CStrumvaleGame::UpdateRockMeter(bool hit) {
  // The view methods below forward to the HUD and do nothing when there is none.
  if (m_pHud != nullptr) m_pHud->UpdateRockMeter(hit);
}

void CStrumvaleGame::ShowMessage(i32 line1, i32 line2) {
  if (m_pHud != nullptr) m_pHud->ShowMessage(line1, line2);
}

void CStrumvaleGame::SetStarPowerMeter(i32 value) {
  if (m_pHud != nullptr) m_pHud->SetStarPowerMeter(value);
}

void CStrumvaleGame::UpdateMultiplier(bool show) {
  if (m_pHud != nullptr) m_pHud->UpdateMultiplier(show);
}

void CStrumvaleGame::StarPowerOn() {
  if (m_pHud != nullptr) m_pHud->StarPowerOn();
}

void CStrumvaleGame::StarPowerOff() {
  if (m_pHud != nullptr) m_pHud->StarPowerOff();
}

void CStrumvaleGame::PlayLaneFlame(u32 lane, u32 animation, i32 timingLane) {
  // Out-of-range lanes and missing flames are ignored.
  if (lane >= kLaneCount || m_pLaneFlames[lane] == nullptr) return;
  SG_Presenter* flame = m_pLaneFlames[lane];
  flame->PlayAnimationLoop(static_cast<i32>(animation), false);
  // A valid timingLane makes this flame copy that lane's flame timing, so the two animate in step.
  if (timingLane >= 0 && timingLane < static_cast<i32>(kLaneCount) && m_pLaneFlames[timingLane] != nullptr) {
    flame->CopyTiming(*m_pLaneFlames[timingLane]);
  }
}

void CStrumvaleGame::PlayLaneButton(u32 lane, u32 animation) {
  if (lane >= kLaneCount || m_pLaneButtons[lane] == nullptr) return;
  SG_Presenter* button = m_pLaneButtons[lane];
  // Lane 3's press starts its animation again; the others change only when
  // the animation changes, so a held button is not restarted every update.
  if (lane == kLaneCount - 1 || button->GetAnimationID() != animation) {
    button->PlayAnimationLoop(static_cast<i32>(animation), false);
  }
}

void CStrumvaleGame::AdvanceLaneButton(u32 lane, i32 dtMs) {
  // Negative frame times advance the button by 0.
  if (lane < kLaneCount && m_pLaneButtons[lane] != nullptr) m_pLaneButtons[lane]->Update(dtMs > 0 ? dtMs : 0);
}

void CStrumvaleGame::LaneStarBurst(u32 lane, u32 particles, i32 meter) {
  if (lane >= kLaneCount) return;
  // Plays the lane's burst and spawns the given number of star particles at the lane's burst
  // point. meter is passed on as each particle's spawn value.
  if (m_pLaneBursts[lane] != nullptr) m_pLaneBursts[lane]->PlayAnimationLoop(0, false);
  const CLayoutPoint& p = m_pLaneBurstPoints[lane];
  for (u32 i = 0; i < particles; ++i) SpawnStarParticle(p.x, p.y, meter);
}

void CStrumvaleGame::RestartStarPowerFx() {
  // Restarts the effect in the direction it is already running.
  if (m_pStarPowerFx != nullptr) m_pStarPowerFx->Restart(m_pStarPowerFx->GetDirection());
}
