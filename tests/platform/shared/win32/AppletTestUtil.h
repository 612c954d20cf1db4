#pragma once
// A headless host per test with its own lock-file folder, and the program's
// application factory wired to a test application whose log the test reads
// after the run.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <string>

#include "CAppPlatformData.h"
#include "Debug.h"
#include "HostScript.h"
#include "HostWin32.h"
#include "ShellTestApp.h"

// What CreateApplication makes for the current test.
struct AppletFactory {
  ShellTestLog log;
  // Called on each new application before the shell uses it.
  std::function<void(CShellTestApp&)> configure;
  bool fail = false;            // CreateApplication returns NULL
  bool noPlatformData = false;  // the application supplies no platform part
  u32 created = 0;
};
inline AppletFactory* g_factory = nullptr;

// Sets or clears an environment variable for the length of a scope.
class ScopedEnvVar {
 public:
  ScopedEnvVar(const char* name, const char* value) : m_name(name) {
    const char* old = getenv(name);
    m_had = old != nullptr;
    if (m_had) m_old = old;
    if (value != nullptr) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnvVar() {
    if (m_had) {
      setenv(m_name.c_str(), m_old.c_str(), 1);
    } else {
      unsetenv(m_name.c_str());
    }
  }
  ScopedEnvVar(const ScopedEnvVar&) = delete;
  ScopedEnvVar& operator=(const ScopedEnvVar&) = delete;

 private:
  std::string m_name;
  std::string m_old;
  bool m_had = false;
};

class AppletTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/sv-applet-test-XXXXXX";
    const char* made = mkdtemp(pattern);
    ASSERT_NE(made, nullptr);
    m_dir = made;
    HostConfig config;
    config.backend = HostBackend::Headless;
    config.runtimeDir = m_dir;
    Configure(config);
    ASSERT_TRUE(HostInit(config));
    // A run that a broken test would never end is stopped.
    HostStopAfterTicks(20000);
    AssertReset();
    g_factory = &m_factory;
  }

  void TearDown() override {
    g_factory = nullptr;
    HostShutdown();
    std::error_code ec;
    std::filesystem::remove_all(m_dir, ec);
  }

  virtual void Configure(HostConfig& config) { (void)config; }

  static int RunProgram() {
    WCHAR commandLine[1] = {0};
    return WinMain(GetModuleHandleW(nullptr), nullptr, commandLine, SW_SHOW);
  }

  // A message for the main window at a virtual time.
  static bool ScriptMessage(u32 at, UINT msg, WPARAM wParam = 0, LPARAM lParam = 0) {
    HostScriptEvent e;
    e.at = at;
    e.kind = HostScriptKind::Message;
    e.message = msg;
    e.wParam = wParam;
    e.lParam = lParam;
    return HostScriptAdd(e);
  }

  const ShellTestLog& Log() const { return m_factory.log; }

  AppletFactory m_factory;
  std::string m_dir;
};
