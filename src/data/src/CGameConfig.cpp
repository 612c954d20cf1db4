/*
 * Holds the game's run-time configuration as one instance reachable through s_pInstance: device
 * defaults, the key table, softkey positions, cheats and switches read from the application
 * properties. ApplyProperties lets properties override the defaults and also sets the player
 * stats' keypress filters. GetInstructionText builds instruction texts, preferring property texts
 * over string resources and touchscreen variants when the touchscreen switch is on, then fills a
 * resource template with up to four parts. RequestExit either exits through the core at once or
 * leaves an exit pending, depending on the queue switch.
 */
#include "CGameConfig.h"

#include <initializer_list>

#include "CAppProperties.h"
#include "CCore.h"
#include "CPlayerStats.h"
#include "CRect.h"
#include "Debug.h"
#include "GameText.h"
#include "ICStdUtil.h"
#include "ScreenGeometry.h"

// Set by the first config constructed and cleared only by that one's destructor; a second instance
// asserts and does not take the slot.
CGameConfig* CGameConfig::s_pInstance = nullptr;

// Exits start queued (m_queueExit 1) until a property turns queueing off.
CGameConfig::CGameConfig()
    : m_exitPending(0),
      m_queueExit(1),
      m_forceLocaleChooser(0),
      m_localeForced(0),
      m_networkWarning(0),
      m_touchscreen(0),
      m_streamBufferMs(0),
      m_chunkMultiple(0),
      m_songLoadFailed(0) {
  ICStdUtil::MemSet(m_cheats, 0, sizeof m_cheats);
  // kSoftkeyXUnset marks a position nobody configured; GetSoftkeyX reports such a position as 0.
  for (i32& x : m_softkeyX) x = kSoftkeyXUnset;
  SetDeviceDefaults();
  ASSERT_TEXT(s_pInstance == nullptr, "s_pInstance == NULL");
  if (s_pInstance == nullptr) s_pInstance = this;
}

CGameConfig::~CGameConfig() {
  FreeKeyTable();
  if (s_pInstance == this) s_pInstance = nullptr;
}

void CGameConfig::SetDeviceDefaults() {
  m_resumeDelayMs = 0;
  m_disableNumpad = false;
  m_exitOnClamshell = 1;
  m_disableVibration = 0;
  m_resumeSong = 1;
  m_toggleSoundOnResume = 0;
  m_disableMannerModeDetect = 0;
  m_disableVenueAnimation = 0;
  m_disableVolumeControl = 0;
  m_force270 = 0;
  m_rotateDpad90 = 0;
  m_tickRate = 50;
  m_orientationSupport = OrientationSupport_Any;
  m_controlText.Clear();
  m_introText.Clear();
}

// Leaves the table null with a zero key count, so a second call finds nothing to free.
void CGameConfig::FreeKeyTable() {
  if (m_keyTable != nullptr) {
    // The entries live in one block behind the first pointer (see
    // ReadDeviceConf).
    delete[] m_keyTable[0];
    delete[] m_keyTable;
  }
  m_keyTable = nullptr;
  m_numKeyCodes = 0;
}

i32 CGameConfig::GetSoftkeyX(bool left) const {
  CRect screen;
  GetScreenRect(&screen);
  // A square screen counts as portrait, and so does the all-zero rect seen without a graphics
  // target. Example: 240x320 reads as portrait, 320x240 as landscape.
  const bool portrait = screen.w <= screen.h;
  const i32 x = left ? m_softkeyX[portrait ? SoftkeyX_LeftPortrait : SoftkeyX_LeftLandscape]
                     : m_softkeyX[portrait ? SoftkeyX_RightPortrait : SoftkeyX_RightLandscape];
  return x == kSoftkeyXUnset ? 0 : x;
}

void CGameConfig::RequestExit() {
  // With queueing off, the core exits at once, or nothing happens when there is no core; otherwise
  // only m_exitPending is set.
  if (m_queueExit == 0) {
    if (CCore* core = CCore::GetInstance()) core->Exit();
    return;
  }
  m_exitPending = 1;
}

// Without a properties object nothing changes. Vex-Touchscreen turns touch and both stats filters
// on. A present Vex-Single-Keypress then sets both filters to its own value, overriding the
// touchscreen setting. The stream buffer and chunk multiple change only when their keys are
// present. The network warning and the locale chooser are rewritten on every call.
void CGameConfig::ApplyProperties() {
  CAppProperties* props = CAppProperties::GetInstance();
  if (props == nullptr) return;
  // Cheats are only ever enabled here, never turned off.
  if (props->GetBool("Vex-Cheats-Enable")) m_cheats[Cheat_Enabled] = 1;
  CPlayerStats* stats = CPlayerStats::GetInstance();
  if (props->GetBool("Vex-Touchscreen")) {
    m_touchscreen = 1;
    if (stats != nullptr) {
      stats->m_chordFilter = 1;
      stats->m_singleKeypress = 1;
    }
  }
  if (props->Has("Vex-Single-Keypress") && stats != nullptr) {
    const u8 on = props->GetBool("Vex-Single-Keypress") ? 1 : 0;
    stats->m_chordFilter = on;
    stats->m_singleKeypress = on;
  }
  if (props->Has("Vex-Stream-Buffer-MS")) m_streamBufferMs = props->GetInt("Vex-Stream-Buffer-MS");
  if (props->Has("Vex-Chunk-Multiple")) m_chunkMultiple = props->GetInt("Vex-Chunk-Multiple");
  m_networkWarning = props->GetBool("Vex-Network-Warning-Enabled") ? 1 : 0;
  m_forceLocaleChooser = props->GetBool("Vex-Force-Locale-Chooser") ? 1 : 0;
  // Inverted: a true Vex-Queue-Exit-Disable sets m_queueExit to 0, which makes RequestExit exit
  // immediately.
  if (props->Has("Vex-Queue-Exit-Disable")) m_queueExit = props->GetBool("Vex-Queue-Exit-Disable") ? 0 : 1;
}

namespace {

// The instruction texts and the resources of their parts.
enum : u32 {
  Text_Controls = 0x21FF0116,
  Text_PressKey = 0x21FF015C,
  Text_PressKeyTouch = 0x21FF015D,
  Text_HudStar = 0x21FF01AD,
  Text_HudStarTouch = 0x21FF01AE,
  Text_ControlsNotes = 0x21FF0121,
  Text_ControlsBar = 0x21FF0122,
  Text_ControlsStar = 0x21FF0123,
  Text_ControlsPause = 0x21FF0124,
  Text_ControlsPauseReversed = 0x21FF0125,
  Text_ControlsPauseNoSoftkeys = 0x21FF0126,
  Text_ControlsNotesTouch = 0x21FF0127,
  Text_ControlsBarTouch = 0x21FF0128,
  Text_ControlsStarTouch = 0x21FF0129,
  Text_ControlsPauseTouch = 0x21FF012A,
  Text_PartSustain = 0x21FF020F,
  Text_PartNotes = 0x21FF0210,
  Text_PartBar = 0x21FF0211,
  Text_PartSustainTouch = 0x21FF0212,
  Text_PartNotesTouch = 0x21FF0213,
  Text_PartBarTouch = 0x21FF0214,
};

// The property's text when present, else the string resource.
void LoadPart(CStrWChar& out, const CAppProperties* props, const char* key, u32 id) {
  const char* text = props != nullptr ? props->GetString(key) : nullptr;
  if (text != nullptr) {
    out = text;
  } else {
    LoadStringResource(out, id);
  }
}

bool IsOneOf(u32 id, std::initializer_list<u32> ids) {
  for (u32 x : ids) {
    if (x == id) return true;
  }
  return false;
}

}  // namespace

// Id 0 yields empty text. The HUD star and press-key texts come whole from a property or resource.
// A non-empty configured control text replaces the controls text outright. Every other id is
// loaded as a template and may be filled with parts.
CStrWChar& CGameConfig::GetInstructionText(CStrWChar& out, u32 id) const {
  out.Clear();
  if (id == 0) return out;
  const CAppProperties* props = CAppProperties::GetInstance();
  const bool touch = IsTouchscreen();
  if (id == Text_HudStar) {
    LoadPart(out, props, "Vex-Text-Hud-Star", touch ? Text_HudStarTouch : Text_HudStar);
    return out;
  }
  if (id == Text_PressKey) {
    LoadPart(out, props, "Vex-Text-Press-Key", touch ? Text_PressKeyTouch : Text_PressKey);
    return out;
  }
  if (id == Text_Controls && m_controlText.GetLength() > 0) {
    out = m_controlText;
    return out;
  }
  // Ids outside the groups below come back as this template, unfilled.
  CStrWChar base;
  LoadStringResource(base, id);
  CStrWChar parts[4];
  u32 count = 0;
  // Each of these groups of template ids takes one part: notes here, then bar, then sustain in the
  // branches below.
  if (IsOneOf(id, {0x21FF0209, 0x21FF01FB, 0x21FF020C})) {
    LoadPart(parts[count++], props, "Vex-Text-Notes", touch ? Text_PartNotesTouch : Text_PartNotes);
  } else if (IsOneOf(id, {0x21FF020A, 0x21FF020D, 0x21FF01FC})) {
    LoadPart(parts[count++], props, "Vex-Text-Bar", touch ? Text_PartBarTouch : Text_PartBar);
  } else if (IsOneOf(id, {0x21FF020B, 0x21FF020E})) {
    LoadPart(parts[count++], props, "Vex-Text-Sustain", touch ? Text_PartSustainTouch : Text_PartSustain);
  } else if (id == Text_Controls) {
    LoadPart(parts[count++], props, "Vex-Text-Instructions-Notes", touch ? Text_ControlsNotesTouch : Text_ControlsNotes);
    LoadPart(parts[count++], props, "Vex-Text-Instructions-Bar", touch ? Text_ControlsBarTouch : Text_ControlsBar);
    LoadPart(parts[count++], props, "Vex-Text-Instructions-Star", touch ? Text_ControlsStarTouch : Text_ControlsStar);
    // Pause text precedence: touchscreen first, then softkeys disabled, then softkeys reversed,
    // else the plain pause text.
    u32 pause = Text_ControlsPause;
    if (touch) {
      pause = Text_ControlsPauseTouch;
    } else if (props != nullptr && props->GetBool("Vex-Softkey-Disable")) {
      pause = Text_ControlsPauseNoSoftkeys;
    } else if (props != nullptr && props->GetBool("Vex-Softkey-Reverse")) {
      pause = Text_ControlsPauseReversed;
    }
    LoadPart(parts[count++], props, "Vex-Text-Instructions-Pause", pause);
  } else {
    out = base;
    return out;
  }
  // The part buffers stay alive in parts until after FormatText; four slots cover the controls
  // text, the largest case.
  const char16_t* texts[4];
  for (u32 i = 0; i < count; ++i) texts[i] = parts[i].GetBuffer();
  FormatText(out, base.GetBuffer(), texts, count);
  return out;
}
