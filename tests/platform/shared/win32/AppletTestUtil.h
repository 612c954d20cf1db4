#pragma once
// A headless host per test with its own lock-file folder, and the program's
// application factory wired to a test application whose log the test reads
// after the run.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "CAppPlatformData.h"
#include "Debug.h"
#include "HeadlessHostTest.h"
#include "HostScript.h"
#include "HostWin32.h"
#include "ShellTestApp.h"

// What CreateApp makes for the current test.
struct AppletFactory {
  ShellTestLog log;
  // Called on each new application before the shell uses it.
  std::function<void(CShellTestApp&)> configure;
  bool fail = false;            // CreateApp returns NULL
  bool noPlatformData = false;  // the application supplies no platform part
  u32 created = 0;
};
inline AppletFactory* g_factory = nullptr;

// The environment helper under the name these tests use.
using ScopedEnvVar = ScopedEnv;

class AppletTest : public HeadlessHostTest {
 protected:
  AppletTest() : HeadlessHostTest("/tmp/sv-applet-test-XXXXXX") {}

  void SetUp() override {
    HeadlessHostTest::SetUp();
    if (HasFatalFailure()) return;
    // A run that a broken test would never end is stopped.
    HostStopAfterTicks(20000);
    AssertReset();
    g_factory = &m_factory;
  }

  void TearDown() override {
    g_factory = nullptr;
    HeadlessHostTest::TearDown();
  }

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
};
