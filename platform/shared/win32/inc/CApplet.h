#pragma once
// The program shell's base: the single applet of the program. The portable
// code and the platform services reach the shell through its statics:
// posting shell event records, the window handle and the foreground flag.
#include "CAppEventQueue.h"
#include "HostWin32.h"
#include "SvTypes.h"

class CApplet {
 public:
  // Becomes the single applet.
  explicit CApplet(HINSTANCE instance);
  // Stops being the single applet.
  virtual ~CApplet();

  CApplet(const CApplet&) = delete;
  CApplet& operator=(const CApplet&) = delete;

  // Runs the program; the exit code.
  virtual i32 Run() = 0;
  // One window message; true when handled (the default window procedure is
  // not called then).
  virtual bool HandleWindowMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  // Unused here: false.
  virtual bool ReservedOp();

  // The single applet, NULL while there is none.
  static CApplet* GetInstance() { return s_pInstance; }
  // Its window (NULL without applet or window); the display device takes it.
  static HWND GetWindow();
  // Appends a record to the applet's shell event queue; the next tick hands
  // it to the application. Dropped when there is no applet.
  static void PostEvent(u32 eventId, u32 p1, u32 p2);
  // Whether the program is in the foreground; the application draws only
  // while it is. False without applet.
  static bool IsForeground();

  HINSTANCE GetInstanceHandle() const { return m_hInstance; }
  CAppEventQueue& GetEventQueue() { return m_eventQueue; }

 protected:
  HINSTANCE m_hInstance;
  // Kept in the base so that its statics work for any applet.
  HWND m_hWnd = nullptr;
  bool m_foreground = false;
  CAppEventQueue m_eventQueue;

 private:
  static CApplet* s_pInstance;
};
