#pragma once
// An object that runs during the frame step. Update is the one way to run
// it: it applies the run count, the period and auto-delete around Execute.
#include "CRegistrable.h"

constexpr u32 ClassId_CExecutable = StringToKey("CExecutable");
static_assert(ClassId_CExecutable == 0x3422838B);

// A run count that is never used up.
constexpr u32 kRunsForever = 0xFFFFFFFFu;

class CExecutable : public CRegistrable {
 public:
  CExecutable() : CRegistrable(ClassId_CExecutable) {}
  explicit CExecutable(u32 classId) : CRegistrable(classId) {}
  ~CExecutable() override {}

  virtual void Execute() = 0;

  // Runs exe once, as the frame step does:
  //  - nothing runs when no runs remain;
  //  - in the render half of the frame (executor phase 1) it executes at
  //    once; in the update half the executor's 16.16 frame time is added to
  //    the elapsed time and it executes when elapsed >= period (elapsed is
  //    then reset); each execution uses one run unless runs is kRunsForever;
  //  - with auto-delete set and no runs left the executable is deleted.
  // Returns 2 when it was deleted, 1 when no runs remain, else 0.
  // An executable must not delete itself inside Execute; it finishes by
  // running out of runs with auto-delete set.
  static i32 Update(CExecutable* exe);

  u32 GetRuns() const { return m_runs; }
  void SetRuns(u32 runs) { m_runs = runs; }
  // Period and elapsed time in seconds, signed 16.16.
  i32 GetPeriod() const { return m_period; }
  void SetPeriod(i32 period) { m_period = period; }
  i32 GetElapsed() const { return m_elapsed; }
  bool IsRunning() const { return m_running; }
  bool GetAutoDelete() const { return m_autoDelete; }
  void SetAutoDelete(bool on) { m_autoDelete = on; }

 protected:
  u32 m_runs = kRunsForever;
  i32 m_period = 0;
  i32 m_elapsed = 0;
  bool m_running = false;
  bool m_autoDelete = false;
};
