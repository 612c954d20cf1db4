// The program entry: one instance, one window class, one applet.
#include <new>

#include "CApplet_WinMobile.h"
#include "HostWin32.h"

namespace {

constexpr UINT kIconResource = 101;

}  // namespace

LRESULT CALLBACK AppletWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Messages the applet does not handle, or that arrive while no applet exists, go to the default
  // procedure.
  if (CApplet* applet = CApplet::GetInstance()) {
    if (applet->HandleWindowMessage(hwnd, msg, wParam, lParam)) return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE, LPWSTR, int) {
  SHInitExtraControls();

  // A running instance is brought to the front instead.
  if (HWND running = FindWindowW(kAppletWindowName, kAppletWindowName)) {
    SetForegroundWindow(running);
    return 0;
  }

  WNDCLASSW wc{};
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = AppletWindowProc;
  wc.cbClsExtra = 0;
  wc.cbWndExtra = 0;
  wc.hInstance = hInstance;
  wc.hIcon = LoadIconW(hInstance, MAKEINTRESOURCEW(kIconResource));
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = nullptr;
  wc.lpszMenuName = nullptr;
  wc.lpszClassName = kAppletWindowName;
  if (RegisterClassW(&wc) == 0) {
    MessageBoxW(nullptr, u"Error Registering wndClass", kAppletWindowName, MB_OK | MB_ICONERROR);
    return 1;
  }

  int exitCode = 1;
  // If the applet cannot be allocated, the exit code stays 1. The window class is unregistered on
  // both paths.
  if (CApplet_WinMobile* applet = new (std::nothrow) CApplet_WinMobile(hInstance)) {
    exitCode = applet->Run();
    delete applet;
  }
  UnregisterClassW(kAppletWindowName, hInstance);
  return exitCode;
}
