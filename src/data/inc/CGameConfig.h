#pragma once
// The application object's configuration: the key table and device switches
// of device.conf, the softkey label positions of softkey.conf, the values the
// Vex-* properties set, the cheat switches and a few hand-over flags. The
// game's application object derives from it (class CGameApp : public CApp,
// public CGameConfig); lower code reaches the one object through
// CGameConfig::GetInstance.
//
// The platform shell reads its part through CAppPlatformData:
//   m_resumeDelayMs      VEX_RESUME_DELAY (negative values count as 0)
//   m_numKeyCodes,
//   m_keyTable           NUM_KEY_CODES and the key lines of device.conf
//   m_disableNumpad      VEX_DISABLE_NUMPAD
//   m_soundRecheck       set by the shell after a power transition; the
//                        application's update re-checks the sound from it
//                        and clears it
//
// The start sequence reads the files in this order: ReadDeviceConf,
// LoadPropertiesFile, ApplyProperties, ReadSoftkeyConf. Because device.conf
// is read first and the first value of a property wins, a Vex-* key given in
// device.conf overrides the same key in properties.dat.
//
// UI thread only.
#include "CAppPlatformData.h"
#include "CStrWChar.h"
#include "SvTypes.h"

// device.conf's VEX_ORIENTATION_SUPPORT.
enum : i32 {
  OrientationSupport_Any = 0,
  OrientationSupport_PortraitOnly = 1,
  OrientationSupport_LandscapeOnly = 2,
};

// Indexes of CGameConfig::m_softkeyX.
enum : u32 {
  SoftkeyX_LeftPortrait = 0,
  SoftkeyX_RightPortrait = 1,
  SoftkeyX_LeftLandscape = 2,
  SoftkeyX_RightLandscape = 3,
  SoftkeyX_Count = 4,
};
// A softkey position that softkey.conf did not set.
constexpr i32 kSoftkeyXUnset = -128;

// Indexes of CGameConfig::m_cheats.
enum : u32 {
  Cheat_Enabled = 0,  // Vex-Cheats-Enable; [1]..[6] the cheat switches, in
                      // the order the cheats scene lists them
  Cheat_Autoplay = 1,
  Cheat_DebugReadout = 2,
  Cheat_NoMisses = 3,
  Cheat_NoBadPress = 4,
  Cheat_MultiplierLock = 5,
  Cheat_UnlockAll = 6,
  Cheat_Count = 7,
};

class CGameConfig : public CAppPlatformData {
 public:
  // Becomes the one configuration object (a second one while the first lives
  // is an assertion failure and does not replace it). Every field takes its
  // default.
  CGameConfig();
  // Frees the key table; stops being the instance.
  ~CGameConfig() override;

  CGameConfig(const CGameConfig&) = delete;
  CGameConfig& operator=(const CGameConfig&) = delete;

  // The configuration object, NULL while there is none.
  static CGameConfig* GetInstance() { return s_pInstance; }

  // Reads "device.conf" of the writable folder: the device switches take
  // their defaults first, the key table is dropped; then the count line
  // (NUM_KEY_CODES=n), n key lines (KEYCODE_name=0xVK) and the switch lines
  // up to the first empty line. Keys other than the switches go into the
  // properties table unless it has them already. A missing file leaves the
  // defaults.
  void ReadDeviceConf();
  // Reads "softkey.conf" of the writable folder into m_softkeyX
  // (LSK_PORTRAIT_X, RSK_PORTRAIT_X, LSK_LANDSCAPE_X, RSK_LANDSCAPE_X, each
  // NAME=decimal on a line of its own, LF or CR LF ends). A missing file
  // leaves every position as it is.
  void ReadSoftkeyConf();
  // Loads "properties.dat" of the read-only folder into the properties
  // table; false (nothing loaded) when it does not exist or cannot be read.
  bool LoadPropertiesFile();
  // Sets the fields the Vex-* properties decide: cheats enabled,
  // touchscreen (which also forces the single-keypress and chord-filter
  // options of CPlayerStats on), Vex-Single-Keypress (both options), stream
  // buffer, chunk multiple, network warning, forced locale chooser and the
  // exit queue.
  void ApplyProperties();

  // The key table back to none (every entry freed).
  void FreeKeyTable();

  // The distance of a softkey label from the screen edge: the left or right
  // key's portrait position when the screen is not wider than high, else its
  // landscape position; 0 while that position is unset.
  i32 GetSoftkeyX(bool left) const;
  bool IsTouchscreen() const { return m_touchscreen != 0; }
  // Vex-Chunk-Multiple, 0 when unset.
  i32 GetChunkMultiple() const { return m_chunkMultiple; }
  // A song-media loading step failed; the game scene reads and clears it.
  void SetSongLoadFailed(bool failed) { m_songLoadFailed = failed ? 1 : 0; }
  bool IsSongLoadFailed() const { return m_songLoadFailed != 0; }

  // The shown text of an instruction text id: the string resource of the id,
  // with the notes, bar, sustain, star and pause parts inserted where the id
  // takes them. A Vex-Text-* property replaces a part's resource; touchscreen
  // mode takes the touch resources; VEX_CONTROL_TEXT replaces the controls
  // text 0x21FF0116 whole. Id 0 gives the empty text. Returns out.
  CStrWChar& GetInstructionText(CStrWChar& out, u32 id) const;

  // Ends the program: at once through the device services when exits are not
  // queued (Vex-Queue-Exit-Disable), else m_exitPending is set and the
  // application's next update performs it. A second request before then
  // changes nothing.
  void RequestExit() override;

  // ---- Fields (defaults in brackets; "device.conf" marks those that
  // ReadDeviceConf sets before reading the file).
  u8 m_cheats[Cheat_Count];          // [0] cheats enabled, [1]..[6] cheat switches (all 0)
  u8 m_exitPending;                  // an exit was queued (0)
  CStrWChar m_introText;             // VEX_APP_INTRO_TEXT (empty)
  CStrWChar m_controlText;           // VEX_CONTROL_TEXT (empty)
  u8 m_exitOnClamshell;              // VEX_EXIT_ON_CLAMSHELL (1, device.conf)
  u8 m_disableVibration;             // VEX_DISABLE_VIBRATION (0, device.conf)
  u8 m_resumeSong;                   // VEX_RESUME_SONG (1, device.conf)
  u8 m_toggleSoundOnResume;          // VEX_TOGGLE_SOUND_ON_RESUME (0, device.conf)
  u8 m_disableMannerModeDetect;      // VEX_DISABLE_MANNERMODEDETECT (0, device.conf)
  u8 m_disableVenueAnimation;        // VEX_DISABLE_VENUE_ANIMATION (0, device.conf)
  u8 m_disableVolumeControl;         // VEX_DISABLE_VOLUME_CONTROL (0, device.conf)
  u8 m_queueExit;                    // exits are queued (1; Vex-Queue-Exit-Disable)
  u8 m_force270;                     // VEX_FORCE_270 (0, device.conf)
  u8 m_forceLocaleChooser;           // Vex-Force-Locale-Chooser (0)
  u8 m_localeForced;                 // Vex-Force-Locale named an existing locale (0)
  u8 m_networkWarning;               // Vex-Network-Warning-Enabled (0)
  u8 m_rotateDpad90;                 // VEX_ROTATE_DPAD_90 (0, device.conf)
  u8 m_touchscreen;                  // Vex-Touchscreen (0)
  i32 m_tickRate;                    // VEX_TICK_RATE (50, device.conf)
  i32 m_orientationSupport;          // VEX_ORIENTATION_SUPPORT (0, device.conf)
  i32 m_streamBufferMs;              // Vex-Stream-Buffer-MS (0 = unset)
  i32 m_chunkMultiple;               // Vex-Chunk-Multiple (0 = unset)
  i32 m_softkeyX[SoftkeyX_Count];    // softkey.conf (kSoftkeyXUnset each)
  u8 m_songLoadFailed;               // a song-media loading step failed (0)

 private:
  // The device.conf defaults of the switches.
  void SetDeviceDefaults();
  // One switch line of device.conf (key and value trimmed).
  void ApplyDeviceSwitch(const char* key, const char* value);

  static CGameConfig* s_pInstance;
};
