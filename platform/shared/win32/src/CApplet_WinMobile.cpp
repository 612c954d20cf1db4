/*
 * Runs the application on Windows Mobile. Run creates the full-screen window, routes the keys,
 * subscribes to power and phone-status notices, and creates the tilt sensor, core and application.
 * It then pumps window messages until the quit message, and Teardown releases everything. Window
 * messages become events in the applet's queue. A one-shot multimedia timer posts WM_APPLET_TICK,
 * and each tick polls the sensor, drains the power queue, hands every queued event to the
 * application in order, then ticks it. Activation restarts the timer and resumes the application;
 * deactivation stops the timer, posts suspend and ticks once so the application sees it.
 */
#include "CApplet_WinMobile.h"

#include <new>

#include "CApp.h"
#include "CAppPlatformData.h"
#include "CCore_Win32.h"
#include "CTiltSensor.h"
#include "Debug.h"
#include "EventIds.h"
#include "KeyCodes.h"
#include "KeyTranslate.h"

// Used both as the window class name and as the window title in CreateWindowExW.
const char16_t* const kAppletWindowName = u"Strumvale 5";

namespace {

// SHFullScreen: hide the taskbar, the input-panel button and the start icon.
constexpr DWORD kFullScreenFlags = SHFS_HIDETASKBAR | SHFS_HIDESIPBUTTON | SHFS_HIDESTARTICON;
static_assert(kFullScreenFlags == 42);

// The power-state bit that DrainPowerQueue tests in each notification's flags.
constexpr DWORD kPowerUnattended = POWER_STATE_UNATTENDED;
// Bit 30 of a key message's lParam: the key was down before (a repeat).
constexpr LPARAM kKeyWasDown = 0x40000000;

}  // namespace

// The screen size is read here, so the window can be created at full size; WM_SETTINGCHANGE and
// WM_WINDOWPOSCHANGED refresh it later.
CApplet_WinMobile::CApplet_WinMobile(HINSTANCE instance) : CApplet(instance), m_versionInfo{}, m_activateInfo{} {
  m_activateInfo.cbSize = sizeof(m_activateInfo);
  m_screenWidth = GetSystemMetrics(SM_CXSCREEN);
  m_screenHeight = GetSystemMetrics(SM_CYSCREEN);
}

// Releases only what Teardown left: Teardown nulls each handle and pointer it frees, so after a
// completed Run nothing is released twice.
CApplet_WinMobile::~CApplet_WinMobile() {
  if (m_timerId != 0) timeKillEvent(m_timerId);
  m_timerId = 0;
  m_timerRunning = false;
  delete m_pTiltSensor;
  m_pTiltSensor = nullptr;
  if (m_powerQueue != nullptr) CloseMsgQueue(m_powerQueue);
  if (m_powerNotify != nullptr) StopPowerNotifications(m_powerNotify);
  if (m_regNotify != nullptr) RegistryCloseNotification(m_regNotify);
}

void CApplet_WinMobile::SetApplication(CApp* app, CAppPlatformData* platformData) {
  m_pApp = app;
  m_pAppData = platformData;
}

// Without platform data the delay is 0, so resume is posted at once instead of being scheduled.
u32 CApplet_WinMobile::ResumeDelay() const { return m_pAppData != nullptr ? m_pAppData->m_resumeDelayMs : 0; }

// ---------------------------------------------------------------------------
// Run

i32 CApplet_WinMobile::Run() {
  // Stays 1 unless the message loop ran; every path, failed or not, ends in Teardown.
  i32 exitCode = 1;
  m_versionInfo = OSVERSIONINFOW{};
  m_versionInfo.dwOSVersionInfoSize = sizeof(OSVERSIONINFOW);
  static_assert(sizeof(OSVERSIONINFOW) == 276);

  // The version info is handed to the core, so start-up goes no further when it cannot be read.
  bool started = GetVersionExW(&m_versionInfo) != FALSE;
  if (started) {
    HWND hwnd = CreateWindowExW(WS_EX_NODRAG, kAppletWindowName, kAppletWindowName, WS_VISIBLE, CW_USEDEFAULT,
                                CW_USEDEFAULT, m_screenWidth, m_screenHeight, nullptr, nullptr, m_hInstance, nullptr);
    started = hwnd != nullptr;
    if (started) {
      m_hWnd = hwnd;
      ShowWindow(hwnd, SW_SHOW);
      SetForegroundWindow(hwnd);
      // The bars are hidden first; the move then places the window at 0, 0 over the whole screen
      // instead of at the default position.
      SHFullScreen(hwnd, kFullScreenFlags);
      MoveWindow(hwnd, 0, 0, m_screenWidth, m_screenHeight, TRUE);
    }
  }
  if (started) {
    // Start-up continues only when both AllKeys calls succeed; the second runs only after the
    // first has succeeded.
    const bool routed = AllKeys(TRUE) != FALSE;
    started = routed && AllKeys(FALSE) != FALSE;
  }
  if (started) {
    MSGQUEUEOPTIONS options{};
    options.dwSize = sizeof(MSGQUEUEOPTIONS);
    options.dwFlags = 0;
    options.dwMaxMessages = 0;
    // Each record is at most kPowerMessageBytes, the size of the buffer DrainPowerQueue reads
    // into.
    options.cbMaxMessage = kPowerMessageBytes;
    options.bReadAccess = TRUE;
    m_powerQueue = CreateMsgQueue(u"m_powerMsgQueue", &options);
    // Power transitions are requested only when the queue exists; otherwise m_powerNotify stays
    // null.
    if (m_powerQueue != nullptr) m_powerNotify = RequestPowerNotifications(m_powerQueue, PBT_TRANSITION);
    // Changes of the phone status value arrive at the window as WM_APPLET_PHONE_STATUS; the result
    // of this call is not checked.
    RegistryNotifyWindow(HKEY_LOCAL_MACHINE, u"System\\State\\Phone", u"Status", m_hWnd, WM_APPLET_PHONE_STATUS, 0,
                         nullptr, &m_regNotify);

    // A null tilt sensor is tolerated, because Tick and HandleWindowMessage check for it; a null
    // core or application skips the message loop.
    m_pTiltSensor = new (std::nothrow) CTiltSensor();
    m_pCore = new (std::nothrow) CCore_Win32(&m_versionInfo);
    CAppPlatformData* platformData = nullptr;
    // The application is registered as the global instance before its Init runs.
    CApp* app = CreateApp(&platformData);
    if (app != nullptr) {
      CApp::SetInstance(app);
      SetApplication(app, platformData);
    }

    // Init returning 0 means success. Only then is the start event queued and the timer armed, so
    // the first tick hands EventId_AppStart to the application.
    if (m_pCore != nullptr && m_pApp != nullptr && m_pApp->Init() == 0) {
      PostEvent(EventId_AppStart, 0, 0);
      StartTimer();
      MSG msg{};
      // GetMessageW answers -1 for a bad call; that ends the loop as well.
      while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
      }
      // The timer is stopped first, so no further tick message is posted; the last Tick then
      // delivers EventId_AppExit before Teardown shuts the application down.
      StopTimer();
      PostEvent(EventId_AppExit, 0, 0);
      Tick();
      exitCode = 0;
    }
  }
  Teardown();
  return exitCode;
}

// Runs after every start-up outcome, so each step checks whether its object exists.
void CApplet_WinMobile::Teardown() {
  StopTimer();
  if (m_pApp != nullptr) {
    m_pApp->Shutdown();
    // The application is shut down before it is deleted; the global instance is cleared only while
    // it still names this application.
    CApp* app = m_pApp;
    m_pApp = nullptr;
    m_pAppData = nullptr;
    delete app;
    if (CApp::GetInstance() == app) CApp::SetInstance(nullptr);
  }
  delete m_pCore;
  m_pCore = nullptr;
  delete m_pTiltSensor;
  m_pTiltSensor = nullptr;
  if (m_powerQueue != nullptr) CloseMsgQueue(m_powerQueue);
  m_powerQueue = nullptr;
  if (m_powerNotify != nullptr) StopPowerNotifications(m_powerNotify);
  m_powerNotify = nullptr;
  if (m_regNotify != nullptr) RegistryCloseNotification(m_regNotify);
  m_regNotify = nullptr;
  // The window goes too, so that its class can be unregistered; its last
  // messages go to the default procedure.
  if (m_hWnd != nullptr) {
    m_closing = true;
    DestroyWindow(m_hWnd);
    m_hWnd = nullptr;
    m_closing = false;
  }
  // Events posted during shutdown are dropped.
  m_eventQueue.Reset();
}

// ---------------------------------------------------------------------------
// Timer and tick

void CALLBACK CApplet_WinMobile::TimerProc(UINT, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR) {
  // Runs on the timer's thread and only posts a message, so the tick itself runs on the UI thread.
  const CApplet_WinMobile* applet = reinterpret_cast<const CApplet_WinMobile*>(user);
  if (applet != nullptr) PostMessageW(applet->m_hWnd, WM_APPLET_TICK, 0, 0);
}

void CApplet_WinMobile::StartTimer() {
  // At most one timer: one armed before (not yet fired) is replaced.
  if (m_timerId != 0) timeKillEvent(m_timerId);
  // The timer is one-shot and is armed again after each handled tick, so ticks never pile up: the
  // gap is kTickMs plus the tick's own time. A return of 0 (failure) leaves m_timerRunning false,
  // and ticks stop.
  m_timerId = timeSetEvent(kTickMs, 0, &CApplet_WinMobile::TimerProc, reinterpret_cast<DWORD_PTR>(this),
                           TIME_ONESHOT | TIME_CALLBACK_FUNCTION);
  m_timerRunning = m_timerId != 0;
}

void CApplet_WinMobile::StopTimer() {
  if (m_timerId != 0) timeKillEvent(m_timerId);
  m_timerId = 0;
  m_timerRunning = false;
}

// Reads every pending record without waiting (timeout 0).
void CApplet_WinMobile::DrainPowerQueue(u32 now) {
  if (m_powerQueue == nullptr) return;
  u8 buffer[kPowerMessageBytes];
  DWORD bytes = 0;
  DWORD flags = 0;
  while (ReadMsgQueue(m_powerQueue, buffer, sizeof(buffer), &bytes, 0, &flags)) {
    // A record too short to hold its flags says nothing.
    if (bytes < 8) continue;
    // The flags are the little-endian u32 at bytes 4 to 7, read byte by byte so the buffer needs
    // no alignment.
    const u32 powerFlags = static_cast<u32>(buffer[4]) | static_cast<u32>(buffer[5]) << 8 |
                           static_cast<u32>(buffer[6]) << 16 | static_cast<u32>(buffer[7]) << 24;
    // Unattended with a resume delay: suspend now, and Tick resumes once the delay has passed.
    // Without a delay, the events that refresh the whole screen are queued at once. Any other
    // transition asks the platform data to check the sound again.
    if (powerFlags & kPowerUnattended) {
      if (ResumeDelay() != 0) {
        PostEvent(EventId_AppSuspend, 0, 0);
        m_resumePending = true;
        m_resumeStart = now;
      } else {
        PostEvent(EventId_AppInterrupt, 0, 0);
        PostEvent(EventId_AppRefocus, 0, 0);
        PostEvent(EventId_DisplayChanged, 0, 0);
        PostEvent(EventId_LayoutChanged, 0, 0);
        PostEvent(EventId_Repaint, 0, 0);
      }
    } else if (m_pAppData != nullptr) {
      m_pAppData->m_soundRecheck = true;
    }
  }
}

void CApplet_WinMobile::Tick() {
  // A tick asked for from inside a tick (a window message sent while the
  // application handles a record) does not run: what it would post is
  // queued and handed over by the running one.
  if (m_ticking) return;
  if (m_pApp != nullptr) {
    m_ticking = true;
    const u32 now = GetSystemTicks();
    // Wrap-safe form of now >= start + delay.
    if (m_resumePending && now - m_resumeStart >= ResumeDelay()) {
      m_resumePending = false;
      PostEvent(EventId_AppResume, 0, 0);
    }
    // Poll succeeds at most every 20 ms, so each tick posts at most one tilt event.
    if (m_pTiltSensor != nullptr && m_pTiltSensor->Poll()) {
      u32 p1 = 0;
      u32 p2 = 0;
      m_pTiltSensor->Pack(&p1, &p2);
      PostEvent(EventId_Tilt, p1, p2);
    }
    // The drain runs before the handling loop, so power events of this tick are handed over in
    // this same tick.
    DrainPowerQueue(now);
    // By index: HandleEvent may post more records, which can move the array.
    for (u32 i = 0; i < m_eventQueue.GetCount(); ++i) {
      AppEventRecord record;
      if (!m_eventQueue.Get(i, record)) break;
      m_pApp->HandleEvent(record.eventId, record.p1, record.p2);
    }
    // The count is read again on each pass, so records posted while handling are handled before
    // this reset.
    m_eventQueue.Reset();
    m_pApp->Tick();
    m_ticking = false;
  }
  // Cleared on every tick, so repeated paints between two ticks post only one Repaint.
  m_painted = false;
}

// ---------------------------------------------------------------------------
// Window messages

bool CApplet_WinMobile::HandleWindowMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (m_closing) return false;
  if (m_pTiltSensor != nullptr && m_pTiltSensor->HandleWindowMessage(msg, wParam, lParam)) return true;

  switch (msg) {
    case WM_DESTROY:
    case WM_CLOSE:
      // Both messages end the message loop in Run.
      PostQuitMessage(0);
      return true;

    case WM_ACTIVATE: {
      const WORD state = LOWORD(wParam);
      // Activation while already active only repaints. Coming from inactive, it resumes (now or
      // after the delay) and arms the timer again.
      if (state == WA_ACTIVE || state == WA_CLICKACTIVE) {
        if (m_active) {
          PostEvent(EventId_Repaint, 0, 0);
        } else {
          if (ResumeDelay() != 0) {
            m_resumeStart = GetSystemTicks();
            m_resumePending = true;
          } else {
            PostEvent(EventId_AppResume, 0, 0);
          }
          StartTimer();
        }
        m_foreground = true;
        m_active = true;
      } else if (state == WA_INACTIVE) {
        // Only an active applet suspends. The timer is stopped first so no tick follows, and Tick
        // runs at once so the application handles EventId_AppSuspend before it goes into the
        // background.
        if (m_active) {
          StopTimer();
          PostEvent(EventId_AppSuspend, 0, 0);
          Tick();
        }
        m_active = false;
      }
      SHHandleWMActivate(hwnd, wParam, lParam, &m_activateInfo, 0);
      return false;
    }

    case WM_SETFOCUS:
      // Regaining focus restores the full-screen layout that Run set up.
      SetForegroundWindow(hwnd);
      SHFullScreen(hwnd, kFullScreenFlags);
      MoveWindow(hwnd, 0, 0, m_screenWidth, m_screenHeight, TRUE);
      m_foreground = true;
      return false;

    case WM_PAINT:
      if (!m_painted) {
        PostEvent(EventId_Repaint, 0, 0);
        m_painted = true;
      }
      ValidateRect(hwnd, nullptr);
      return true;

    case WM_SETTINGCHANGE:
      // The screen size is read again, and display, layout and repaint events are queued.
      if (wParam == SETTINGCHANGE_RESET) {
        m_screenWidth = GetSystemMetrics(SM_CXSCREEN);
        m_screenHeight = GetSystemMetrics(SM_CYSCREEN);
        PostEvent(EventId_DisplayChanged, 0, 0);
        PostEvent(EventId_LayoutChanged, 0, 0);
        PostEvent(EventId_Repaint, 0, 0);
      }
      SHHandleWMSettingChange(hwnd, wParam, lParam, &m_activateInfo);
      return false;

    case WM_WINDOWPOSCHANGED: {
      RECT rect{};
      if (GetClientRect(hwnd, &rect)) {
        // The client size becomes the screen size that pointer translation uses.
        m_screenWidth = rect.right - rect.left;
        m_screenHeight = rect.bottom - rect.top;
      }
      RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE);
      return true;
    }

    case WM_KEYDOWN:
      HandleKeyDown(wParam, lParam);
      return true;

    case WM_KEYUP:
      HandleKeyUp(wParam, lParam);
      return true;

    case WM_TIMER:
    case WM_APPLET_TICK:
      // A tick message of a timer stopped since is ignored.
      if (m_timerRunning) {
        Tick();
        // The tick may have stopped the timer (suspend); then it stays off.
        if (m_timerRunning) StartTimer();
      }
      return true;

    case WM_HSCROLL:
    case WM_VSCROLL:
      RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE);
      return true;

    case WM_APPLET_HOST_NOTIFY:
      PostEvent(EventId_HostNotify, 0, 0);
      return true;

    case WM_APPLET_PHONE_STATUS:
      // A phone status change marks the applet as not in the foreground.
      if (wParam & kPhoneStatusChange) m_foreground = false;
      return false;

    default:
      // Every mouse message goes to HandlePointer, which posts the event but reports the message
      // as not handled.
      if (msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST) HandlePointer(msg, wParam, lParam);
      return false;
  }
}

void CApplet_WinMobile::HandleKeyDown(WPARAM wParam, LPARAM lParam) {
  // The system's own repeats of a held key are ignored.
  if (lParam & kKeyWasDown) return;
  // VK_PROCESSKEY comes from the input method, so the key is found from lParam instead of the
  // virtual key.
  const u16 code = wParam == VK_PROCESSKEY ? TranslateScanCode(lParam) : TranslateKey(wParam, m_pAppData);
  if (code != KEYCODE_NONE) PostEvent(EventId_KeyPressed, code, 0);
}

void CApplet_WinMobile::HandleKeyUp(WPARAM wParam, LPARAM) {
  // Releasing Talk takes the foreground flag. Releasing End asks for exit through the platform
  // data, or quits directly without it; the key-released event is still posted.
  if (wParam == VK_TTALK) m_foreground = false;
  if (wParam == VK_TEND) {
    if (m_pAppData != nullptr) {
      m_pAppData->RequestExit();
    } else {
      PostQuitMessage(0);
    }
  }
  const u16 code = TranslateKey(wParam, m_pAppData);
  if (code != KEYCODE_NONE) PostEvent(EventId_KeyReleased, code, 0);
}

void CApplet_WinMobile::HandlePointer(UINT msg, WPARAM wParam, LPARAM lParam) {
  const u32 position = TranslatePointer(lParam, m_screenWidth, m_screenHeight, CCore::GetInstance());
  if (msg == WM_MOUSEMOVE) {
    u32 buttons = 0;
    // The button mask goes in p1 and the position word in p2.
    if (wParam & MK_LBUTTON) buttons |= 1;
    if (wParam & MK_RBUTTON) buttons |= 2;
    if (wParam & MK_MBUTTON) buttons |= 4;
    PostEvent(EventId_MouseMove, buttons, position);
    return;
  }
  static constexpr u32 kButtonEvents[3] = {EventId_MouseButtonDown, EventId_MouseButtonUp,
                                           EventId_MouseButtonDoubleClick};
  // Button messages come in threes (down, up, double click) per button. Example: WM_RBUTTONUP
  // gives index 4, so 4 % 3 = 1 gives the up event, and 4 / 3 = 1 is button 1, the right button.
  const u32 index = msg - WM_LBUTTONDOWN;
  PostEvent(kButtonEvents[index % 3], index / 3, position);
}
