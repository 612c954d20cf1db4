#include "CGameConfig.h"

#include "CAppProperties.h"
#include "CCore.h"
#include "CRect.h"
#include "Debug.h"
#include "ICStdUtil.h"
#include "ScreenGeometry.h"

CGameConfig* CGameConfig::s_pInstance = nullptr;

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
  m_resumeDelay = 0;
  m_digitKeysDisabled = false;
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
  const bool portrait = screen.w <= screen.h;
  const i32 x = left ? m_softkeyX[portrait ? SoftkeyX_LeftPortrait : SoftkeyX_LeftLandscape]
                     : m_softkeyX[portrait ? SoftkeyX_RightPortrait : SoftkeyX_RightLandscape];
  return x == kSoftkeyXUnset ? 0 : x;
}

void CGameConfig::RequestExit() {
  if (m_queueExit == 0) {
    if (CCore* core = CCore::GetInstance()) core->Exit();
    return;
  }
  m_exitPending = 1;
}

void CGameConfig::ApplyProperties() {
  CAppProperties* props = CAppProperties::GetInstance();
  if (props == nullptr) return;
  if (props->GetBool("Vex-Cheats-Enable")) m_cheats[Cheat_Enabled] = 1;
  if (props->GetBool("Vex-Touchscreen")) m_touchscreen = 1;
  if (props->Has("Vex-Stream-Buffer-MS")) m_streamBufferMs = props->GetInt("Vex-Stream-Buffer-MS");
  if (props->Has("Vex-Chunk-Multiple")) m_chunkMultiple = props->GetInt("Vex-Chunk-Multiple");
  m_networkWarning = props->GetBool("Vex-Network-Warning-Enabled") ? 1 : 0;
  m_forceLocaleChooser = props->GetBool("Vex-Force-Locale-Chooser") ? 1 : 0;
  if (props->Has("Vex-Queue-Exit-Disable")) m_queueExit = props->GetBool("Vex-Queue-Exit-Disable") ? 0 : 1;
}
