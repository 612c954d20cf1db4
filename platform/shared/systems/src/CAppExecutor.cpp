/*
 * Drives each frame of the app in two phases: phase 0 updates the executable registry and then the
 * app, and phase 1 renders. Tick measures frame time only when it is entered at phase 0. Start
 * creates the registry and lets the app register into it, while Stop unregisters and deletes it;
 * Start is refused while a registry already exists. Each lifecycle handler sets the phase and
 * state and then calls Tick once. FrameStep does work only in the Running state, so those Ticks
 * during Starting, Exiting, Suspended or Resuming only refresh the frame timing.
 */
#include "CAppExecutor.h"

#include <new>

#include "CApp.h"
#include "CExecutableRegistry.h"
#include "Debug.h"

CAppExecutor::CAppExecutor() : CRegistrable(ClassId_CAppExecutor) {}

CAppExecutor::~CAppExecutor() { CAppExecutor::Stop(); }

bool CAppExecutor::Start() {
  if (m_pRegistry != nullptr) {
    ASSERT_TEXT(false, "!m_registry");
    return false;
  }
  m_pRegistry = new (std::nothrow) CExecutableRegistry();
  if (m_pRegistry == nullptr) return false;
  CApp* app = CApp::GetInstance();
  // Succeeds when there is no app; otherwise the app's registration must return 0.
  return app == nullptr || app->RegisterAppRegistries(*m_pRegistry) == 0;
}

void CAppExecutor::Stop() {
  if (m_pRegistry == nullptr) return;
  if (CApp* app = CApp::GetInstance()) app->UnregisterAppRegistries(*m_pRegistry);
  delete m_pRegistry;
  m_pRegistry = nullptr;
}

void CAppExecutor::Tick() {
  const i32 phaseOnEntry = m_phase;
  u32 now = 0;
  if (phaseOnEntry == 0) {
    now = GetSystemTicks();
    const i32 elapsed = static_cast<i32>(now - m_previousFrameTime);
    // The frame time is capped at m_maxFrameTimeMs and then turned into 16.16 fixed-point seconds;
    // 50 ms gives 50 * 65536 / 1000 = 3276.
    m_frameTimeMs = elapsed < m_maxFrameTimeMs ? elapsed : m_maxFrameTimeMs;
    m_frameTimeFixed = static_cast<i32>(static_cast<i64>(m_frameTimeMs) * 65536 / 1000);
  }
  FrameStep();
  // Only a Tick that measured the time moves the reference point, so a Tick entered at phase 1
  // leaves it for the next phase-0 Tick.
  if (phaseOnEntry == 0) m_previousFrameTime = now;
}

void CAppExecutor::OnAppStart() {
  SetPhase(0);
  SetState(ExecutorState_Starting);
  m_previousFrameTime = GetSystemTicks();
  Tick();
  SetState(ExecutorState_Running);
}

void CAppExecutor::OnAppExit() {
  SetPhase(0);
  SetState(ExecutorState_Exiting);
  Tick();
}

void CAppExecutor::OnAppSuspend() {
  SetPhase(0);
  SetState(ExecutorState_Suspended);
  Tick();
}

void CAppExecutor::OnAppResume() {
  SetPhase(1);
  SetState(ExecutorState_Resuming);
  m_previousFrameTime = GetSystemTicks();
  Tick();
  SetState(ExecutorState_Running);
}

void CAppExecutor::FrameStep() {
  if (m_state != ExecutorState_Running) return;
  CApp* app = CApp::GetInstance();
  if (m_phase == 0) {
    if (m_pRegistry != nullptr) CExecutable::Update(m_pRegistry);
    if (app != nullptr) app->Update();
    SetPhase(1);
  }
  if (m_phase == 1) {
    if (app != nullptr && !app->IsRenderSuppressed()) app->Render();
    SetPhase(0);
  }
}
