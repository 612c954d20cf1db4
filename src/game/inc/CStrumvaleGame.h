#pragma once
// The scene node that plays one song. The game scene creates it and hands it
// to the game screen, which owns it, forwards every node call to it and asks
// IsSongOver after each update.
//
// Phases (CPlayerStats::m_phase):
//   0 loading     one loading step per update (LoadStep), then 1
//   1 ready       waits for StartSong
//   2 count-in    2000 ms, then the display slides in
//   3 slide-in    750 ms, then 4
//   4 playing     the play block; a completed chart goes to 10, a failed
//                 song to 6
//   5 resuming    1500 ms after a pause, then the remembered phase with the
//                 sounds resumed and, when that phase is play, the tracks
//                 restarted at the song time (the slide-in has not started
//                 them yet)
//   6 failed, 7 finished: IsSongOver; the play block goes on if updated
//   10 outro      4000 ms with the end-of-song effect, then 7
// Countdowns end when they fall below 0.
//
// The phase, countdown and results live in CPlayerStats so that the scenes
// read them there. The logic of the song (chart, clock, judging, scoring,
// star power, rating) is CGameplay's; the node shows it through the display
// (CHud) and its presenters, as the logic's view.
//
// Sprite use: the node loads its sprite sets while loading and unloads them
// when it is deleted; it installs the game's sprite hooks
// (GameSpriteHooks.h) for as long as it lives.
//
// UI thread only.
#include "CGameplay.h"
#include "CNode.h"
#include "CPlayerStats.h"
#include "CStrWChar.h"
#include "CStringToKey.h"
#include "ICGameplayView.h"
#include "SvTypes.h"

class CHud;
class CStarParticle;
class SG_Presenter;

constexpr u32 ClassId_CStrumvaleGame = StringToKey("CStrumvaleGame");

class CStrumvaleGame : public CNode, public CGameplay, public ICGameplayView {
 public:
  static constexpr i32 kCountInMs = 2000;
  static constexpr i32 kSlideInMs = 750;
  static constexpr i32 kResumeMs = 1500;
  static constexpr i32 kOutroMs = 4000;
  static constexpr u32 kParticleCount = 40;
  static constexpr i32 kRows = 240;
  static constexpr i32 kLastLoadStep = 14;
  static constexpr u32 kStarPowerButtonRange = 50;

  // The texts the song start prepares and the popups of the count-in.
  static constexpr u32 kTextBy = 0x21FF01B6;

  CStrumvaleGame();
  ~CStrumvaleGame() override;

  // ---- node
  // (The node base's off-screen surface request, then the base Enter.)
  i32 Enter() override;
  void Exit() override;
  // Uncovered: a song paused in phase 3, 4 or 5 resumes through phase 5.
  void Activate() override;
  // Covered: remembers the phase (not while resuming).
  void Deactivate() override;
  // Acts on keys, pointers, star power, layout changes and the cheat keys;
  // always false, so the host passes every event on.
  bool HandleMessage(u32 id, uptr p1, uptr p2) override;
  // The phase machine; true.
  bool Update(u32 dtMs) override;
  // False in phases 0 and 1; otherwise draws the frame and returns true.
  bool Paint() override;

  // ---- phases
  void SetPhase(u32 phase);
  u32 GetPhase() const { return m_pPlayerStats->m_phase; }
  // Phase 6 or 7; then every sound and vibration is stopped.
  bool IsSongOver();
  // Loading has ended (phase 1 or later).
  bool IsLoaded() const { return m_pPlayerStats->m_phase != SongPhase_Loading; }
  // The chart was refused or the song had no media: the song never starts.
  bool IsLoadFailed() const { return m_loadFailed != 0; }
  // Resets for the song and counts in. Does nothing for a failed load.
  void StartSong();
  // Stops the tracks, re-arms the chart, resets everything and counts in.
  void RestartSong();

  // ---- loading and the per-song reset
  void LoadStep(i32 step);
  void ResetForSong();
  // The loading-hint text id of CPlayerStats: a random one of 20, or 0.
  static void PickHintText();
  static void ClearHintText();
  // The default layout points from the screen size.
  void SetDefaultLayoutPoints();

  // ---- highway
  void Layout();
  void DrawPlayfield();
  // The debug read-out: its lines in font 3 at the left edge, line i at
  // y = 10 + i x the line height.
  void DrawDebugInfo();
  static constexpr u32 kDebugInfoLines = 10;
  // The read-out's lines for the current values: keypress mode, song time,
  // sync offset, rows hit, misses and bad presses, streak, phrases, average
  // multiplier, score and the chart's base score.
  void FormatDebugInfo(CStrWChar lines[kDebugInfoLines]) const;
  void UpdateNoteSprites(i32 dtMs);
  void UpdateLaneEffects(i32 dtMs);
  void UpdateStarPowerFx(i32 dtMs);
  void UpdateHudIndicators(i32 dtMs);
  void UpdateParticles(i32 dtMs);
  void SpawnStarParticle(i32 x, i32 y, i32 value);
  // Ends the song at once with a perfect result (the debug key).
  void DebugCompleteSong();

  // ---- the logic's view
  void UpdateRockMeter(bool hit) override;
  void ShowMessage(i32 line1, i32 line2) override;
  void SetStarPowerMeter(i32 value) override;
  void UpdateMultiplier(bool show) override;
  void StarPowerOn() override;
  void StarPowerOff() override;
  void PlayLaneFlame(u32 lane, u32 animation, i32 timingLane) override;
  void PlayLaneButton(u32 lane, u32 animation) override;
  void AdvanceLaneButton(u32 lane, i32 dtMs) override;
  void LaneStarBurst(u32 lane, u32 particles, i32 meter) override;
  void RestartStarPowerFx() override;

  // A sprite set: archetype, character and animation.
  struct SpriteSet {
    i32 archetype = 0;
    i32 character = 0;
    i32 animation = 0;
  };
  // Sets A (highway), B (venue), C and D from the instrument, appearance
  // and stage.
  static void ChooseSpriteSets(const CPlayerStats& stats, SpriteSet sets[4]);

  // ---- fields
  u8 m_pointerDown = 0;
  i32 m_pointerX = 0;
  i32 m_pointerY = 0;
  u8 m_paused = 0;
  CPlayerStats* m_pPlayerStats;
  i32 m_loadStep = 0;
  u8 m_loadFailed = 0;
  CHud* m_pHud = nullptr;

  CStrWChar m_title;
  CStrWChar m_byText;
  CStrWChar m_artist;

  SG_Presenter* m_pStarPowerFx = nullptr;
  SG_Presenter* m_pLaneButtons[kLaneCount] = {};
  SG_Presenter* m_pLaneFlames[kLaneCount] = {};
  SG_Presenter* m_pLaneBursts[kLaneCount] = {};
  SG_Presenter* m_pNoteSprites[4][4] = {};
  SG_Presenter* m_pStarNoteSprites[4][4] = {};
  SG_Presenter* m_pDangerA = nullptr;
  SG_Presenter* m_pDangerB = nullptr;
  SG_Presenter* m_pAnchorA = nullptr;
  SG_Presenter* m_pAnchorB = nullptr;
  SG_Presenter* m_pAnchorC = nullptr;
  SG_Presenter* m_pSetD = nullptr;
  SG_Presenter* m_pSetC = nullptr;
  SG_Presenter* m_pSongEnd = nullptr;
  SG_Presenter* m_pVenue = nullptr;
  SG_Presenter* m_pButtonArea = nullptr;  // the star sprite: the outro's row of stars
  i32 m_buttonAreaWidth = 0;
  i32 m_buttonAreaHeight = 0;
  SG_Presenter* m_pStarPowerButton = nullptr;
  CStarParticle* m_pParticles[kParticleCount] = {};

  // Highway layout (16.16 where said).
  i32 m_pRowYStep[kRows] = {};
  i32 m_pRowY[kRows] = {};
  i32 m_pRowXStep[kRows] = {};
  i32 m_pRowX[kRows] = {};
  i32 m_pRowWidth[kRows] = {};
  CLayoutPoint m_highwayPoints[6] = {};
  i32 m_farWidth = 0;
  i32 m_nearWidth = 0;
  i32 m_highwayHeight = 0;
  i32 m_spriteBandHeight = 0;
  CLayoutPoint m_hudPos[2] = {};
  CLayoutPoint m_pLaneBurstPoints[kLaneCount] = {};
  i32 m_topOffset = 0;
  i32 m_strikeOffset = 0;
  i32 m_highwayTop = 0;

  SpriteSet m_sets[4];
  u8 m_spritesQueued = 0;
  u8 m_soundsLoaded = 0;
  u32 m_missSoundId = 0;

 private:
  // The play block of one update (after the phase switch).
  void RunPlayBlock(i32 dtMs);
  void CreatePresenters();
  void ReleasePresenters();
  void CreateParticles();
  void ResetParticles();
  void DeleteParticles();
  void LoadSounds();
  void ReleaseSounds();
  void ReleaseSongMedia();
  void UnloadSprites();
  // The bounds of the hooked presenters taken again (they report their
  // layout points through the sprite hook).
  void MeasureHookedPresenters();
  // The lane buttons back to their rest animations.
  void ResetLaneButtons();
  void OnPointerUpEvent(bool mouse);
  void OnCheatKey(u32 id);
  // Drawing steps of DrawPlayfield.
  void DrawBeatLines();
  void DrawSustainTails();
  void DrawNoteHeads();
  void DrawLaneEffects();
  void DrawPhaseOverlay();
  void DrawWrapped(const CStrWChar& text, i32 font, i32 maxWidth, i32 y, bool upwards);
  // Row r's screen y and lane offset with the tick fraction.
  i32 RowY(i32 r) const;
  i32 RowLaneOffset(i32 r) const;
  // The tick row r shows.
  i32 RowTick(i32 r) const { return m_tick - m_strikeOffset + (kRows - 1) - r; }
  bool IsCheatsEnabled() const;
};
