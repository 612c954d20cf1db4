#pragma once
// A headless host per test, with its own folder for lock files, and a window
// procedure that records what it is sent.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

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

class HostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/sv-host-test-XXXXXX";
    const char* made = mkdtemp(pattern);
    ASSERT_NE(made, nullptr);
    m_dir = made;
    HostConfig config;
    config.backend = HostBackend::Headless;
    config.runtimeDir = m_dir;
    Configure(config);
    ASSERT_TRUE(HostInit(config));
    g_calls.clear();
    g_handler = nullptr;
    AssertReset();
  }

  void TearDown() override {
    HostShutdown();
    g_calls.clear();
    g_handler = nullptr;
    std::error_code ec;
    std::filesystem::remove_all(m_dir, ec);
  }

  // Lets a test change the configuration before the host starts.
  virtual void Configure(HostConfig& config) { (void)config; }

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

  std::string m_dir;
};

// Sets or clears an environment variable for the length of a scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : m_name(name) {
    const char* old = getenv(name);
    m_had = old != nullptr;
    if (m_had) m_old = old;
    if (value != nullptr) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (m_had) {
      setenv(m_name.c_str(), m_old.c_str(), 1);
    } else {
      unsetenv(m_name.c_str());
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string m_name;
  std::string m_old;
  bool m_had = false;
};
