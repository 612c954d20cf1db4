#pragma once
// The Windows CE device services: the switches of this platform (bar size 6,
// softkeys on, smartphone from the platform type, only orientation 1, sound
// and vibration supported) and the operations that need the system.
#include "CCore.h"
#include "HostWin32.h"

class CCore_Win32 : public CCore {
 public:
  // version: the OS version record GetOSVersion reports (the applet's); NULL
  // reports 0.0.0. The record must outlive the object.
  explicit CCore_Win32(const OSVERSIONINFOW* version);
  ~CCore_Win32() override;

  // PostQuitMessage(0).
  void Exit() override;
  // ShellExecuteEx(verb "open", the link); Exit when it worked. False for
  // NULL or "" and whenever the system refuses (always on a host without a
  // desktop).
  bool OpenUrl(const char16_t* url) override;
  bool CanOpenUrl() override { return true; }
  // The abbreviated language name of the user's locale, lower-cased.
  bool GetLanguage(CStrChar& out) override;
  // For a supported orientation: stores it (0 for anything outside 1..4),
  // posts EventId_DisplayChanged, EventId_LayoutChanged and
  // EventId_Repaint, true. Whether changing is allowed at all is not
  // consulted.
  bool SetOrientation(i32 orientation) override;
  // "winm".
  CStrWChar GetPlatformName() override;
  // "%u.%u.%u" of major, minor and build number.
  CStrWChar GetOSVersion() override;

 private:
  const OSVERSIONINFOW* m_pVersion;
};
