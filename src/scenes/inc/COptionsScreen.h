#pragma once
// The options page: a column of left/right choosers for sound on or off,
// the volume 0..10 and, where the device can turn its display, the screen
// orientation. Moving a chooser applies the value to the media player at
// once (turning sound on plays a sample); accepting stores the values in
// the options (the owner saves prefs.dat) and turns the display; backing
// out gives the media player the stored values back. The screen handles the
// volume keys itself while it is entered. Vibration has no row: its stored
// value is only carried along.
//
// Set-up before Enter: title, style (bit 0 transparent, bit 1 centred),
// margins, softkeys, surface. The layout movie is the menus' own.
//
// UI thread only.
#include "CNavigatorWidget.h"
#include "CStrWChar.h"
#include "CWidgetScreen.h"

class CMedia;
class ICRenderSurface;

class COptionsScreen : public CWidgetScreen {
 public:
  // The choosers' tags.
  enum : u32 { Row_Sound = 1, Row_Volume = 3, Row_Orientation = 4 };
  // The texts of the rows.
  static constexpr u32 kSoundOn = 0x21FF013E;
  static constexpr u32 kSoundOff = 0x21FF013F;
  static constexpr u32 kSoundUnavailable = 0x21FF0140;
  static constexpr u32 kVolumeFormat = 0x21FF0144;
  static constexpr u32 kKeepOrientation = 0x21FF0145;
  static constexpr u32 kRotateNext = 0x21FF0146;
  static constexpr u32 kRotatePrev = 0x21FF0147;
  static constexpr u32 kRotateHalf = 0x21FF0148;
  static constexpr u32 kDefaultOrientation = 0x21FF0149;
  // The chooser arrows.
  static constexpr u32 kLeftArrowImage = 676;
  static constexpr u32 kRightArrowImage = 656;
  static constexpr i32 kMaxVolume = 10;
  static constexpr i32 kMaxChoices = 5;

  // Sound, vibration and volume from the options; the first orientation
  // choice; the menus' layout movie.
  COptionsScreen();
  // Gives back what is still held.
  ~COptionsScreen() override;

  // The softkey screen's Enter, then the volume keys are the screen's.
  i32 Enter() override;
  // The softkey screen's Exit; the volume keys go back to the application;
  // a sample still sounding (or vibrating) is stopped.
  void Exit() override;
  // Volume up and down keys step the volume (handled even at the limits);
  // a chooser's change applies its value; accept stores the values and
  // turns the display (result 1); back restores the media player (result
  // 2); anything else is the widget screen's.
  bool HandleMessage(u32 id, uptr p1, uptr p2) override;
  // The widget screen's load, then the arrows and the sample sound.
  void Load() override;
  // The widget screen's unload, then the arrows and the sample given back.
  void Unload() override;
  // The page wraps around; the sound row (a fixed text when sound is not
  // usable), the volume row and, where the display can turn, the
  // orientation row.
  void Build() override;
  // The widget screen's layout, then the row texts.
  void Layout() override;

  // The row texts: sound state, the volume format printed with the volume
  // twice, and the orientation choices the device offers now.
  void UpdateTexts();

  bool IsSoundOn() const { return m_soundOn != 0; }
  bool IsVibrationOn() const { return m_vibrationOn != 0; }
  i32 GetVolume() const { return m_volume; }
  i32 GetOrientationChoice() const { return m_orientationChoice; }
  i32 GetChoiceCount() const { return m_choiceCount; }
  u32 GetChoice(i32 i) const { return i >= 0 && i < m_choiceCount ? m_choices[i] : 0; }
  u32 GetSampleHandle() const { return m_sampleHandle; }
  CNavigatorWidget* GetSoundRow() { return &m_soundRow; }
  CNavigatorWidget* GetVolumeRow() { return &m_volumeRow; }
  CNavigatorWidget* GetOrientationRow() { return &m_orientationRow; }
  const CStrWChar& GetSoundText() const { return m_soundText; }
  const CStrWChar& GetVolumeText() const { return m_volumeText; }
  const CStrWChar& GetOrientationText() const { return m_orientationText; }

 private:
  // A chooser moved: its row's value is taken and applied.
  void OnRowChanged(uptr widget);
  // Accept: the values to the options and the player, and the turn.
  void Accept();
  void ReleaseHeld();

  u8 m_soundOn;
  u8 m_vibrationOn;
  u8 m_volume;
  u8 m_orientationChoice;
  ICRenderSurface* m_pLeftArrowImage;
  ICRenderSurface* m_pRightArrowImage;
  CMedia* m_pSample;
  u8 m_held;  // the three resources are held
  CNavigatorWidget m_soundRow;
  CNavigatorWidget m_volumeRow;
  CNavigatorWidget m_orientationRow;
  CStrWChar m_soundText;
  CStrWChar m_volumeText;
  CStrWChar m_orientationText;
  u32 m_choices[kMaxChoices];
  i32 m_choiceCount;
  u32 m_sampleHandle;
};
