#pragma once
// The heads-up display drawn over the highway while a song plays: the rock
// meter with its needle, the score and streak panels, the multiplier, the
// star-power meter with its ready glow, and a two-line popup for short
// messages.
//
// Every element is a presenter of sprite archetype 2, character 0 (the
// multiplier changes character to show its value). The score and the streak
// are drawn where the panels' sprites tagged 2 and 1 lie, through the game's
// sprite hook (GameSpriteHooks.h), which calls DrawScoreText and
// DrawStreakText.
//
// The game node creates the display during loading, slides it in before
// play, updates it every playing frame and lays it out again when the screen
// changes. The display keeps the rock meter itself (m_rockMeter, moved by
// m_meterGain and m_meterLoss); it decides whether a song fails.
//
// Popup messages: 0 the streak milestone ("%i%s" with the streak), 1 and 2
// star power ready, 3 meter full, 4 miss, 5 star power not ready, 6 star
// power on, 8 the rock meter fell into its low zone, 9 a sustain let go
// early; 7 and 10 are texts of the archive shown by other code.
//
// UI thread only.
#include "CRockMeter.h"
#include "CStrWChar.h"
#include "SvTypes.h"

class SG_Presenter;
class CMedia;
class CPlayerStats;

class CHud : private CRockMeter {
 public:
  static constexpr u32 kArchetype = 2;
  static constexpr u32 kCharacterCount = 11;
  static constexpr u32 kMessageCount = 11;
  static constexpr i32 kPopupMs = 1000;
  static constexpr i32 kStreakPanelStreak = 25;
  static constexpr u32 kStreakMilestone = 50;

  // Popup text ids, by message number.
  static const u32 kMessageTextIds[kMessageCount];

  CHud();
  // Deletes the presenters and unloads characters 0..10 of archetype 2.
  ~CHud();
  CHud(const CHud&) = delete;
  CHud& operator=(const CHud&) = delete;

  // Loads the display's sprites (in one go), creates and places the
  // presenters at their slide-in start positions and loads the popup texts.
  void Init();
  // Gain 2, loss 4, no popup streak, meters empty, ready flag off, no
  // presenters, no popup texts.
  void Reset();
  // The meters back to a song's start: the rock meter at 50 in its middle
  // zone, the star-power meter empty (in its empty animation, not "ready"),
  // the streak panel turned back, no popup.
  void ResetMeters();

  // A hit (true) or a miss or bad press (false): moves the rock meter, with
  // its zone frame, sounds and message 8, and runs the streak panel and the
  // streak milestone popup.
  void UpdateRockMeter(bool hit);
  void Update(i32 dtMs);
  bool IsRockMeterEmpty() const { return IsEmpty(); }
  i32 GetRockMeter() const { return m_rockMeter; }

  void ShowMessage(i32 line1, i32 line2);
  void ClearMessage();
  void SetStarPowerMeter(i32 value);
  // The multiplier presenter's character by the effective multiplier.
  void RefreshMultiplier();
  // The multiplier shown with its meter (true) or reset (false).
  void UpdateMultiplier(bool show);
  void StarPowerOn();
  void StarPowerOff();

  // Slides the display from its start positions to its targets; true once
  // elapsedMs exceeds durationMs (everything then stands at its target).
  bool SlideIn(i32 elapsedMs, i32 durationMs);
  // Targets measured again from the screen; every presenter to its target.
  void Relayout();

  // multiplierOnly: the multiplier alone. Otherwise meters, panels and, with
  // withPopup, the popup.
  void Draw(bool multiplierOnly, bool withPopup);
  // The score (font 1) or, from a streak of 25 on, the streak (font 2),
  // right-aligned at x and centred vertically on y.
  void DrawScoreText(i32 x, i32 y);
  void DrawStreakText(i32 x, i32 y);

  // ---- state (read by the game node and the tests)
  i32 GetMeterZone() const { return m_meterZone; }
  i32 GetPrevMeterZone() const { return m_prevMeterZone; }
  i32 GetPopupLine1() const { return m_popupLine1; }
  i32 GetPopupLine2() const { return m_popupLine2; }
  i32 GetPopupMs() const { return m_popupMs; }
  i32 GetPopupStreak() const { return m_popupStreak; }
  i32 GetStarPowerMeter() const { return m_starPowerMeter; }
  i32 GetStarFill() const { return m_starFill; }
  i32 GetNeedleOffset() const { return m_needleOffset; }
  const CStrWChar& GetMessageText(u32 message) const { return m_pPopupTexts[message < kMessageCount ? message : 0]; }

  // Presenters (NULL before Init).
  SG_Presenter* m_pRockMeter = nullptr;
  SG_Presenter* m_pRockMeterOverlay = nullptr;
  SG_Presenter* m_pNeedle = nullptr;
  SG_Presenter* m_pScorePanel = nullptr;
  SG_Presenter* m_pStreakPanel = nullptr;
  SG_Presenter* m_pStarMeterBack = nullptr;
  SG_Presenter* m_pStarMeter = nullptr;
  SG_Presenter* m_pStarMeterFront = nullptr;
  SG_Presenter* m_pStarMeterFill = nullptr;
  SG_Presenter* m_pStarReadyGlow = nullptr;
  SG_Presenter* m_pMultiplier = nullptr;

  // Geometry: targets and slide-in starts.
  i32 m_meterWidth = 0, m_meterHeight = 0;
  i32 m_meterX = 0, m_meterY = 0;
  i32 m_multiplierX = 0, m_multiplierY = 0;
  i32 m_starMeterX = 0, m_starMeterY = 0;
  i32 m_starFillX = 0, m_starFillY = 0;
  i32 m_streakX = 0, m_streakY = 0;
  i32 m_meterStartX = 0, m_multiplierStartX = 0, m_starMeterStartX = 0, m_streakStartX = 0;
  i32 m_starMeterHeight = 0, m_starMeterWidth = 0, m_starMeterCentreX = 0;

 private:
  // Deletes the presenters.
  void DeletePresenters();
  // The needle at the meter's x plus its offset.
  void PlaceNeedle(i32 meterX);
  // The meter group (meter, overlay, needle, star meter presenters) at x.
  void PlaceMeterGroup(i32 x);
  void PlacePanels(i32 x);
  // The star fill from the star meter's x.
  void PlaceStarFill();
  // Targets from the screen size and the layout points.
  void MeasureTargets(i32 w, i32 h);
  // The streak panel plays forward (true) or turned back (false).
  void TurnStreakPanel(bool forward);
  void PlayEffect(CMedia* sound);
  // Draws a number right-aligned at x and centred on y in the font.
  void DrawNumber(u32 font, i32 value, i32 x, i32 y);
  void DrawPopup();

  CPlayerStats* m_pStats;
  i32 m_needleOffset = 0;
  i32 m_meterZone = 1;
  i32 m_prevMeterZone = 0;
  i32 m_starFill = 0;
  i32 m_starPowerMeter = 0;
  CStrWChar m_pPopupTexts[kMessageCount];
  i32 m_popupLine1 = -1;
  i32 m_popupLine2 = -1;
  i32 m_popupMs = 0;
  i32 m_popupStreak = 0;
};
