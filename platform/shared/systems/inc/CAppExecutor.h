#pragma once
// The executor: measures the frame time and drives the frame step through
// the application's executable registry.
//
// States: 1 starting (from construction until OnAppStart), 0 running,
// 2 exiting, 3 suspended, 4 resuming. Phases: 0 = update half of the frame,
// 1 = render half. Only state 0 runs the frame step.
#include "CRegistrable.h"

constexpr u32 ClassId_CAppExecutor = StringToKey("CAppExecutor");
static_assert(ClassId_CAppExecutor == 0x2E3C54F6);

class CExecutableRegistry;

enum : i32 {
  ExecutorState_Running = 0,
  ExecutorState_Starting = 1,
  ExecutorState_Exiting = 2,
  ExecutorState_Suspended = 3,
  ExecutorState_Resuming = 4,
};

class CAppExecutor : public CRegistrable {
 public:
  static constexpr i32 kMaxFrameTimeMs = 1000;

  CAppExecutor();
  // Runs Stop.
  ~CAppExecutor() override;

  CAppExecutor(const CAppExecutor&) = delete;
  CAppExecutor& operator=(const CAppExecutor&) = delete;

  // Makes the registry and calls the application's RegisterAppRegistries;
  // true when both worked (also when there is no application object).
  virtual bool Start();
  // Calls the application's UnregisterAppRegistries, deletes the registry.
  virtual void Stop();
  // Frame time = min(now - previous frame, 1000) ms when the phase is 0,
  // then FrameStep; the previous frame time moves on when the phase was 0.
  virtual void Tick();
  virtual void OnAppStart();
  virtual void OnAppExit();
  virtual void OnAppSuspend();
  virtual void OnAppResume();
  // The frame step. Nothing unless running; phase 0: runs the registry, the
  // application's Update, phase 1; phase 1: the application's Render unless
  // suppressed, phase 0. A normal Tick does both halves; the first Tick after
  // OnAppResume starts in phase 1 and only renders.
  virtual void FrameStep();
  virtual void SetPhase(i32 phase) { m_phase = phase; }
  virtual void SetState(i32 state) { m_state = state; }

  CExecutableRegistry* GetRegistry() const { return m_pRegistry; }
  i32 GetPhase() const { return m_phase; }
  i32 GetState() const { return m_state; }
  // Frame time in milliseconds and in seconds as signed 16.16.
  i32 GetFrameTime() const { return m_frameTimeMs; }
  i32 GetFrameTimeFixed() const { return m_frameTimeFixed; }
  u32 GetPreviousFrameTime() const { return m_previousFrameTime; }

 private:
  i32 m_phase = 0;
  i32 m_state = ExecutorState_Starting;
  CExecutableRegistry* m_pRegistry = nullptr;
  i32 m_maxFrameTimeMs = kMaxFrameTimeMs;
  i32 m_frameTimeMs = 0;
  i32 m_frameTimeFixed = 0;
  u32 m_previousFrameTime = 0;
};
