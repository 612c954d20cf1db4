#pragma once
// The Windows Mobile program shell: the single full-screen window, the
// message loop, the one-shot 50 ms multimedia timer that paces the game,
// power and phone-state notifications, suspend, resume and exit. Window
// messages become shell event records; once per tick the records go to the
// application in order and the application runs one frame.
//
// Everything runs on the UI thread except the timer callback, which only
// posts WM_USER + 1 to the window.
#include "CApplet.h"
#include "HostWin32.h"
#include "SvTypes.h"

class CApp;
class CAppPlatformData;
class CCore;
class CTiltSensor;

// The window's class name and title.
extern const char16_t* const kAppletWindowName;

// Window messages of the shell.
constexpr UINT WM_APPLET_TICK = WM_USER + 1;          // the timer fired
constexpr UINT WM_APPLET_PHONE_STATUS = WM_USER + 2;  // phone state changed
constexpr UINT WM_APPLET_HOST_NOTIFY = 1023;
// Bit of the phone-state value: a call or another phone activity.
constexpr WPARAM kPhoneStatusChange = 0x10000;

// The window procedure: the applet's HandleWindowMessage when an applet
// exists (handled: 0), else DefWindowProcW.
LRESULT CALLBACK AppletWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

class CApplet_WinMobile : public CApplet {
 public:
  static constexpr UINT kTickMs = 50;
  // Size of the power message queue's messages.
  static constexpr DWORD kPowerMessageBytes = 1024;

  // Empty queue, no window, screen size from the system, active, timer
  // stopped, not in the foreground, no tilt sensor, no resume pending.
  explicit CApplet_WinMobile(HINSTANCE instance);
  // Kills a running timer and frees what Run left (normally nothing).
  ~CApplet_WinMobile() override;

  // Creates the window, the notifications, the tilt sensor, the device
  // services and the application; runs the message loop when the
  // application's Init succeeds; tears everything down. 0 after a normal
  // end of the loop, 1 when anything failed before it.
  i32 Run() override;
  bool HandleWindowMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override;

  // One tick: the resume-delay check, the tilt poll, the power queue, every
  // queued record to the application's HandleEvent (records queued meanwhile
  // in the same pass), the application's Tick; then painted = 0. Without an
  // application only painted is cleared and the records wait.
  void Tick();
  // (Re)arms the one-shot timer; stops it.
  void StartTimer();
  void StopTimer();

  // The OS version record filled by Run.
  const OSVERSIONINFOW& GetVersionInfo() const { return m_versionInfo; }

  // State, for the device services and for tests.
  i32 GetScreenWidth() const { return m_screenWidth; }
  i32 GetScreenHeight() const { return m_screenHeight; }
  bool IsActive() const { return m_active; }
  bool IsTimerRunning() const { return m_timerRunning; }
  bool IsResumePending() const { return m_resumePending; }
  bool IsPainted() const { return m_painted; }
  CTiltSensor* GetTiltSensor() const { return m_pTiltSensor; }

  // Used by Run, exposed so that a test can give an applet an application
  // without running the loop. The applet does not take ownership here.
  void SetApplication(CApp* app, CAppPlatformData* platformData);

 private:
  static void CALLBACK TimerProc(UINT timerId, UINT msg, DWORD_PTR user, DWORD_PTR dw1, DWORD_PTR dw2);

  u32 ResumeDelay() const;
  void DrainPowerQueue(u32 now);
  void HandleKeyDown(WPARAM wParam, LPARAM lParam);
  void HandleKeyUp(WPARAM wParam, LPARAM lParam);
  void HandlePointer(UINT msg, WPARAM wParam, LPARAM lParam);
  void Teardown();

  OSVERSIONINFOW m_versionInfo;
  i32 m_screenWidth = 0;
  i32 m_screenHeight = 0;
  UINT m_timerId = 0;
  bool m_active = true;
  bool m_timerRunning = false;
  bool m_painted = false;
  u32 m_resumeStart = 0;
  bool m_resumePending = false;
  SHACTIVATEINFO m_activateInfo;
  HANDLE m_powerQueue = nullptr;
  HANDLE m_powerNotify = nullptr;
  HREGNOTIFY m_regNotify = nullptr;
  CTiltSensor* m_pTiltSensor = nullptr;

  // The application object (also CApp::GetInstance) and its platform part.
  CApp* m_pApp = nullptr;
  CAppPlatformData* m_pAppData = nullptr;
  // The device services made by Run (also CCore::GetInstance).
  CCore* m_pCore = nullptr;
  // Set while Run destroys the window: its messages go to the default
  // procedure.
  bool m_closing = false;
  // Set while a tick runs.
  bool m_ticking = false;
};
