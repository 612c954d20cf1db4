#pragma once
// An application for running the program shell (platform/shared/win32)
// without the game: the test application plus what the shell reads of the
// application (resume delay, power flag, key table, digit switch,
// RequestExit). It writes what it sees into a log that outlives it (the
// shell deletes the application at the end of the run).
#include <functional>
#include <vector>

#include "CAppPlatformData.h"
#include "TestApp.h"

class CEvent;
class CEventListener;
class CShellTestApp;

// The menu action the test key mapping fires for KEYCODE_ACTION (the id the
// menus use for their "action" input).
constexpr u32 kTestActionEventId = 0x2074D009;

struct ShellTestLog {
  struct Record {
    u32 tick;  // 1-based number of the applet tick handing it over
    u32 time;  // GetSystemTicks() when it was handed over
    u32 eventId;
    u32 p1;
    u32 p2;
    bool soundRecheck;  // m_soundRecheck when the record was handed over
  };
  struct Action {
    u32 tick;   // tick during which the action message was delivered
    u32 frame;  // frame steps (updates) completed before the delivery
    u32 keyCode;
  };
  std::vector<Record> records;
  std::vector<Action> actions;
  // Start time (GetSystemTicks) of each application Tick, and the queue's
  // count seen there (records left over must be none).
  std::vector<u32> tickTimes;
  std::vector<u32> queueCountAtTick;
  u32 queueCapacityAtLastTick = 0;
  bool initCalled = false;
  bool shutdownCalled = false;
  bool deleted = false;
  // The device services still existed at the first Shutdown, and when the
  // application was deleted.
  bool coreAtShutdown = false;
  bool coreAtDelete = false;
  u32 exitRequests = 0;

  // The records' event ids, without those in skip.
  std::vector<u32> Ids(std::initializer_list<u32> skip = {}) const;
  // Records of one event id.
  std::vector<Record> Of(u32 eventId) const;
};

class CShellTestApp : public CTestApp, public CAppPlatformData {
 public:
  explicit CShellTestApp(ShellTestLog* log);
  ~CShellTestApp() override;

  // CTestApp::Init (unless m_initResult is not 0), then the key mapping
  // KEYCODE_ACTION -> kTestActionEventId (press) in the menu group and a
  // listener that logs the action.
  i32 Init() override;
  void Shutdown() override;
  // Logs the record, runs m_onEvent, then the test application's handling.
  void HandleEvent(u32 eventId, u32 p1, u32 p2) override;
  // Logs the tick, runs m_onTick, then the executor's Tick.
  void Tick() override;
  // Counts, then ends the program through the device services at once.
  void RequestExit() override;

  // Knobs.
  i32 m_initResult = 0;
  bool m_installKeyMapping = true;
  // Prints each record and action to standard output (the shell program).
  bool m_print = false;
  std::function<void(CShellTestApp& app, u32 eventId, u32 p1, u32 p2)> m_onEvent;
  std::function<void(CShellTestApp& app)> m_onTick;

  // Key table storage for tests that set one (m_keyTable points into it).
  void SetKeyTable(const std::vector<KeyCodePair>& pairs);

  u32 GetTickNumber() const { return m_tickNumber; }

 private:
  static bool OnAction(CEvent* event, CEventListener* listener);

  ShellTestLog* m_pLog;
  CEventListener* m_pActionListener = nullptr;
  u32 m_tickNumber = 0;
  std::vector<KeyCodePair> m_pairs;
  std::vector<KeyCodePair*> m_pairPointers;
};
