// Reading device.conf, softkey.conf and properties.dat.
#include <new>

#include "CAppProperties.h"
#include "CFileInputStream.h"
#include "CGameConfig.h"
#include "CGenUtil.h"
#include "CStrChar.h"
#include "ConfigLineReader.h"
#include "Debug.h"
#include "FileUtil.h"
#include "ICFileMgr.h"
#include "ICStdUtil.h"
#include "KeyCodes.h"

namespace {

// The game key codes device.conf may name.
struct KeyName {
  const char* name;
  u16 code;
};
constexpr KeyName kKeyNames[] = {
    {"KEYCODE_0", KEYCODE_0},         {"KEYCODE_1", KEYCODE_1},         {"KEYCODE_2", KEYCODE_2},
    {"KEYCODE_3", KEYCODE_3},         {"KEYCODE_4", KEYCODE_4},         {"KEYCODE_5", KEYCODE_5},
    {"KEYCODE_6", KEYCODE_6},         {"KEYCODE_7", KEYCODE_7},         {"KEYCODE_8", KEYCODE_8},
    {"KEYCODE_9", KEYCODE_9},         {"KEYCODE_ACTION", KEYCODE_ACTION}, {"KEYCODE_BACK", KEYCODE_BACK},
    {"KEYCODE_STAR", KEYCODE_STAR},   {"KEYCODE_HASH", KEYCODE_HASH},   {"KEYCODE_UP", KEYCODE_UP},
    {"KEYCODE_DOWN", KEYCODE_DOWN},   {"KEYCODE_LEFT", KEYCODE_LEFT},   {"KEYCODE_RIGHT", KEYCODE_RIGHT},
    {"KEYCODE_SOFT1", KEYCODE_SOFT1}, {"KEYCODE_SOFT2", KEYCODE_SOFT2},
};

// The code of a name, 0 for any other name.
u16 KeyCodeByName(const char* name) {
  for (const KeyName& k : kKeyNames) {
    if (ICStdUtil::StrCmp(name, k.name) == 0) return k.code;
  }
  return KEYCODE_NONE;
}

// The shell uses the low 16 bits of the key count.
constexpr i32 kMaxKeyCodes = 0xFFFF;

// A device.conf boolean: true for any text other than "0".
u8 ConfBool(const char* value) { return ICStdUtil::StrCmp(value, "0") != 0 ? 1 : 0; }

// A device.conf text: each '|' becomes a line feed; widened.
void ConfText(CStrWChar& out, const char* value) {
  CStrChar text(value);
  text.Replace('|', '\n');
  out = text.GetBuffer();
}

}  // namespace

void CGameConfig::ApplyDeviceSwitch(const char* key, const char* value) {
  if (key[0] == 0) return;
  if (ICStdUtil::StrCmp(key, "VEX_CONTROL_TEXT") == 0) {
    ConfText(m_controlText, value);
  } else if (ICStdUtil::StrCmp(key, "VEX_APP_INTRO_TEXT") == 0) {
    ConfText(m_introText, value);
  } else if (ICStdUtil::StrCmp(key, "VEX_DISABLE_NUMPAD") == 0) {
    m_disableNumpad = ConfBool(value) != 0;
  } else if (ICStdUtil::StrCmp(key, "VEX_EXIT_ON_CLAMSHELL") == 0) {
    m_exitOnClamshell = ConfBool(value);
  } else if (ICStdUtil::StrCmp(key, "VEX_DISABLE_VIBRATION") == 0) {
    m_disableVibration = ConfBool(value);
  } else if (ICStdUtil::StrCmp(key, "VEX_DISABLE_VOLUME_CONTROL") == 0) {
    m_disableVolumeControl = ConfBool(value);
  } else if (ICStdUtil::StrCmp(key, "VEX_DISABLE_MANNERMODEDETECT") == 0) {
    m_disableMannerModeDetect = ConfBool(value);
  } else if (ICStdUtil::StrCmp(key, "VEX_DISABLE_VENUE_ANIMATION") == 0) {
    m_disableVenueAnimation = ConfBool(value);
  } else if (ICStdUtil::StrCmp(key, "VEX_RESUME_SONG") == 0) {
    m_resumeSong = ConfBool(value);
  } else if (ICStdUtil::StrCmp(key, "VEX_TOGGLE_SOUND_ON_RESUME") == 0) {
    m_toggleSoundOnResume = ConfBool(value);
  } else if (ICStdUtil::StrCmp(key, "VEX_FORCE_270") == 0) {
    m_force270 = ConfBool(value);
  } else if (ICStdUtil::StrCmp(key, "VEX_ROTATE_DPAD_90") == 0) {
    m_rotateDpad90 = ConfBool(value);
  } else if (ICStdUtil::StrCmp(key, "VEX_ORIENTATION_SUPPORT") == 0) {
    if (ICStdUtil::StrCmp(value, "PORTRAIT_ONLY") == 0) {
      m_orientationSupport = OrientationSupport_PortraitOnly;
    } else if (ICStdUtil::StrCmp(value, "LANDSCAPE_ONLY") == 0) {
      m_orientationSupport = OrientationSupport_LandscapeOnly;
    }
  } else if (ICStdUtil::StrCmp(key, "VEX_TICK_RATE") == 0) {
    m_tickRate = ICStdUtil::Atoi(value);
  } else if (ICStdUtil::StrCmp(key, "VEX_RESUME_DELAY") == 0) {
    // The shell waits only for a delay above 0.
    const i32 delay = ICStdUtil::Atoi(value);
    m_resumeDelayMs = delay > 0 ? static_cast<u32>(delay) : 0;
  } else if (CAppProperties* props = CAppProperties::GetInstance()) {
    props->Add(key, value);  // refused when the key is present already
  }
}

void CGameConfig::ReadDeviceConf() {
  FreeKeyTable();
  SetDeviceDefaults();

  CStrWChar path;
  MakeWritablePath(path, u"device.conf");
  CFileInputStream file;
  if (!file.Open(path.GetBuffer())) return;
  CConfigLineReader reader(&file);
  CStrChar key;
  CStrChar value;

  // The count line: the first non-empty line that does not begin with '='.
  bool haveCount = false;
  while (reader.ReadLine()) {
    if (reader.GetLength() == 0 || reader.GetLine()[0] == '=') continue;
    haveCount = true;
    break;
  }
  if (!haveCount) return;
  const bool hasEquals = SplitConfigLine(reader.GetLine(), key, value);
  ASSERT_TEXT(ICStdUtil::StrCmp(key.GetBuffer(), "NUM_KEY_CODES") == 0, "0");
  i32 count = ICStdUtil::Atoi(hasEquals ? value.GetBuffer() : key.GetBuffer());
  if (count < 0) count = 0;
  if (count > kMaxKeyCodes) count = kMaxKeyCodes;

  // The key table: one block of entries, each reached through its pointer.
  // Entries the file does not assign stay {0, 0}.
  if (count > 0) {
    KeyCodePair* entries = new (std::nothrow) KeyCodePair[count]();
    KeyCodePair** table = entries != nullptr ? new (std::nothrow) KeyCodePair*[count] : nullptr;
    if (table != nullptr) {
      for (i32 i = 0; i < count; ++i) table[i] = &entries[i];
      m_keyTable = table;
      m_numKeyCodes = static_cast<u32>(count);
    } else {
      delete[] entries;
    }
  }
  // The key lines: empty lines are skipped and not counted; a line without
  // a name and 0x value maps nothing.
  for (i32 taken = 0; taken < count;) {
    if (!reader.ReadLine()) break;
    if (reader.GetLength() == 0) continue;
    if (m_keyTable != nullptr && SplitConfigLine(reader.GetLine(), key, value) && key.GetLength() > 0) {
      const char* v = value.GetBuffer();
      if (v != nullptr && v[0] == '0' && (v[1] == 'x' || v[1] == 'X')) {
        KeyCodePair* entry = m_keyTable[taken];
        entry->keyCode = KeyCodeByName(key.GetBuffer());
        entry->virtualKey = static_cast<u16>(CGenUtil::ParseHex(v + 2));
      }
    }
    ++taken;
  }
  // The switches, up to the first empty line. Lines without '=' are ignored.
  while (reader.ReadLine() && reader.GetLength() > 0) {
    if (!SplitConfigLine(reader.GetLine(), key, value)) continue;
    ApplyDeviceSwitch(key.GetBuffer() != nullptr ? key.GetBuffer() : "", value.GetBuffer() != nullptr ? value.GetBuffer() : "");
  }
}

void CGameConfig::ReadSoftkeyConf() {
  CStrWChar path;
  MakeWritablePath(path, u"softkey.conf");
  CFileInputStream file;
  if (!file.Open(path.GetBuffer())) return;

  // NAME=VALUE lines; a CR, a LF or CR LF ends a line. A name is at most
  // 31 bytes (a longer one matches nothing); a line without '=' is skipped.
  constexpr u32 kMax = 31;
  char name[kMax + 1];
  char value[kMax + 1];
  u32 nameLength = 0;
  u32 valueLength = 0;
  bool inValue = false;
  bool nameTooLong = false;
  bool afterCr = false;

  auto endLine = [&]() {
    if (inValue && !nameTooLong) {
      name[nameLength] = 0;
      value[valueLength] = 0;
      static constexpr const char* kNames[SoftkeyX_Count] = {"LSK_PORTRAIT_X", "RSK_PORTRAIT_X", "LSK_LANDSCAPE_X",
                                                            "RSK_LANDSCAPE_X"};
      for (u32 i = 0; i < SoftkeyX_Count; ++i) {
        if (ICStdUtil::StrCmp(name, kNames[i]) == 0) m_softkeyX[i] = ICStdUtil::Atoi(value);
      }
    }
    nameLength = 0;
    valueLength = 0;
    inValue = false;
    nameTooLong = false;
  };

  while (file.Available() > 0) {
    const char c = static_cast<char>(file.ReadUInt8());
    if (file.GetFail()) break;
    if (afterCr) {
      afterCr = false;
      if (c == '\n') continue;  // the LF of a CR LF end
    }
    if (c == '\r' || c == '\n') {
      afterCr = c == '\r';
      endLine();
    } else if (!inValue) {
      if (c == '=') {
        inValue = true;
      } else if (nameLength < kMax) {
        name[nameLength++] = c;
      } else {
        nameTooLong = true;
      }
    } else if (valueLength < kMax) {
      value[valueLength++] = c;
    }
  }
  endLine();
}

bool CGameConfig::LoadPropertiesFile() {
  CStrWChar path;
  MakeReadOnlyPath(path, u"properties.dat");
  ICFileMgr* files = ICFileMgr::GetInstance();
  CAppProperties* props = CAppProperties::GetInstance();
  if (files == nullptr || props == nullptr || !files->Exists(path.GetBuffer())) return false;
  CFileInputStream file;
  if (!file.Open(path.GetBuffer())) return false;
  props->Load(&file);
  return true;
}
