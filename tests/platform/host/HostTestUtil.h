#pragma once
// A headless host per test, with its own folder for lock files, and a window
// procedure that records what it is sent.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "../../support/HeadlessHostTest.h"
#include "Debug.h"
#include "HostScript.h"
#include "HostWin32.h"

struct ProcCall {
  HWND hwnd;
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;
};

// Every call of TestProc, and an optional handler that answers instead of
// DefWindowProcW (return true when handled, with the result in *result).
inline std::vector<ProcCall> g_calls;
inline std::function<bool(HWND, UINT, WPARAM, LPARAM, LRESULT*)> g_handler;

inline LRESULT TestProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  g_calls.push_back({hwnd, msg, wParam, lParam, GetTickCount()});
  LRESULT result = 0;
  if (g_handler && g_handler(hwnd, msg, wParam, lParam, &result)) return result;
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// The messages TestProc saw, without their arguments.
inline std::vector<UINT> CalledMessages() {
  std::vector<UINT> out;
  for (const ProcCall& c : g_calls) out.push_back(c.msg);
  return out;
}

class HostTest : public HeadlessHostTest {
 protected:
  HostTest() : HeadlessHostTest("/tmp/sv-host-test-XXXXXX") {}

  void SetUp() override {
    HeadlessHostTest::SetUp();
    if (HasFatalFailure()) return;
    g_calls.clear();
    g_handler = nullptr;
    AssertReset();
  }

  void TearDown() override {
    HeadlessHostTest::TearDown();
    g_calls.clear();
    g_handler = nullptr;
  }

  ATOM Register(const char16_t* name = u"Test Class", WNDPROC proc = TestProc, UINT style = 0) {
    WNDCLASSW wc{};
    wc.style = style;
    wc.lpfnWndProc = proc;
    wc.lpszClassName = name;
    return RegisterClassW(&wc);
  }

  HWND Create(const char16_t* cls = u"Test Class", DWORD style = 0, const char16_t* title = u"Test") {
    return CreateWindowExW(0, cls, title, style, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                           nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  }

  // Runs a plain GetMessage / TranslateMessage / DispatchMessage loop until
  // WM_QUIT; returns the quit message's exit code.
  static int RunLoop() {
    MSG msg{};
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    return static_cast<int>(msg.wParam);
  }
};
