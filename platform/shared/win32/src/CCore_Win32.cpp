/*
 * Answers platform queries for the core on Windows. The constructor fixes the feature flags,
 * checks the system's platform-type text for a smartphone-class device and sets a single allowed
 * orientation. The other methods wrap shell, locale and version calls. SetOrientation posts
 * display, layout and repaint events, and the graphics front listens for the display event to
 * rebuild its window surface.
 */
#include "CCore_Win32.h"

#include "CApplet.h"
#include "EventIds.h"
#include "ICStdUtil.h"

namespace {

// Bytes of the platform-type text asked of the system.
constexpr UINT kPlatformTypeBytes = 60;

// <0, 0, >0 like wcscmp, on UTF-16 code units.
i32 CompareWide(const char16_t* a, const char16_t* b) {
  // Walks both strings in step: the first differing unit decides, and a shared terminator means
  // equal. Example: "Sm" against "SmartPhone" differs at the third unit, and 0 < 'a' gives -1.
  for (;; ++a, ++b) {
    if (*a != *b) return *a < *b ? -1 : 1;
    if (*a == 0) return 0;
  }
}

}  // namespace

CCore_Win32::CCore_Win32(const OSVERSIONINFOW* version) : m_pVersion(version) {
  m_defaultBarSize = 6;
  m_softkeysEnabled = true;
  m_introSwitch = true;

  char16_t platformType[kPlatformTypeBytes / sizeof(char16_t)] = {};
  // On failure the buffer is made empty, so the comparison below returns -1 (0 sorts before 'S')
  // and the device is not treated as a smartphone.
  if (!SystemParametersInfoW(SPI_GETPLATFORMTYPE, kPlatformTypeBytes, platformType, 0)) platformType[0] = 0;
  // Forces a terminator into the last of the 30 units, in case the system filled the whole buffer.
  platformType[kPlatformTypeBytes / sizeof(char16_t) - 1] = 0;
  const bool smartphone = CompareWide(platformType, u"SmartPhone") >= 0;
  m_smartphone = smartphone;
  m_smartphoneAudio = smartphone;

  // Only the first orientation; no change allowed.
  const u8 table[OrientationTable_Size] = {0, 1, 0, 0, 0, 0};
  for (u32 i = 0; i < OrientationTable_Size; ++i) m_orientationTable[i] = table[i];
  m_orientationSet = false;
  m_orientation = 1;
  m_soundSupported = true;
  m_soundStateKnown = true;
  m_vibrationSupported = true;
}

CCore_Win32::~CCore_Win32() {}

void CCore_Win32::Exit() { PostQuitMessage(0); }

bool CCore_Win32::OpenUrl(const char16_t* url) {
  if (url == nullptr || url[0] == 0) return false;
  SHELLEXECUTEINFO info{};
  info.cbSize = SHELLEXECUTEINFO_SIZE_DEVICE;
  info.fMask = 0;
  info.hwnd = nullptr;
  info.lpVerb = u"open";
  info.lpFile = url;
  info.lpParameters = u"";
  info.lpDirectory = nullptr;
  info.nShow = SW_SHOWNORMAL;
  const bool ok = ShellExecuteEx(&info) != FALSE;
  // A successful launch also ends the application through Exit's quit message; a failed one leaves
  // it running.
  if (ok) Exit();
  return ok;
}

bool CCore_Win32::GetLanguage(CStrChar& out) {
  // Cleared first, so a failed query leaves an empty string.
  out = "";
  char16_t name[10] = {};
  const int n = GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SABBREVLANGNAME, name, 10);
  if (n < 1) return false;
  name[9] = 0;
  // The abbreviated language name is lowercased and then narrowed into at most 10 bytes.
  ICStdUtil::WcsLwr(name);
  char narrow[10] = {};
  ICStdUtil::WcsToStrNCpy(narrow, name, 10);
  out = narrow;
  return true;
}

bool CCore_Win32::SetOrientation(i32 orientation) {
  if (!IsOrientationSupported(orientation)) return false;
  m_orientationSet = true;
  // Values 1 to 4 are stored as given; any other value the support check accepts is stored as 0.
  m_orientation = (orientation >= 1 && orientation <= 4) ? orientation : 0;
  // The display-changed event makes the graphics front recreate its window surface for the new
  // orientation.
  CApplet::PostEvent(EventId_DisplayChanged, 0, 0);
  CApplet::PostEvent(EventId_LayoutChanged, 0, 0);
  CApplet::PostEvent(EventId_Repaint, 0, 0);
  return true;
}

CStrWChar CCore_Win32::GetPlatformName() { return CStrWChar(u"winm"); }

CStrWChar CCore_Win32::GetOSVersion() {
  u32 major = 0;
  u32 minor = 0;
  u32 build = 0;
  // Without version info the text reads 0.0.0.
  if (m_pVersion != nullptr) {
    major = m_pVersion->dwMajorVersion;
    minor = m_pVersion->dwMinorVersion;
    build = m_pVersion->dwBuildNumber;
  }
  char16_t text[40] = {};
  ICStdUtil::SNWPrintf(text, 40, u"%u.%u.%u", major, minor, build);
  return CStrWChar(text);
}
