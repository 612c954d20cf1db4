/*
 * Assembles the runtime an application object needs and records what the shell does with it. Init
 * creates the singleton table, the event and message pools, the registry with its event registry,
 * then the executor, returning 1 at the first failure and 0 once the executor starts. Shutdown
 * stops and frees the executor, then removes the event registry and the registry. Update, Render
 * and GetEventQueryParams count their calls for tests to read.
 */
#include "TestApp.h"

#include <new>

#include "CAppExecutor.h"
#include "CEventListener.h"
#include "CEventPool.h"
#include "CHash.h"
#include "CMessagePool.h"
#include "CRegistry.h"

CTestApp::CTestApp() { SetInstance(this); }

CTestApp::~CTestApp() {
  if (m_initialised) Shutdown();
}

i32 CTestApp::Init() {
  m_singletonTable = new (std::nothrow) CHash();
  if (m_singletonTable == nullptr || !m_singletonTable->Init(20, 20, true)) return 1;
  // Pools insert themselves into the singleton table.
  if (new (std::nothrow) CEventPool(5, true) == nullptr) return 1;
  if (new (std::nothrow) CMessagePool(m_messagePoolCapacity, m_messagePoolGrowable) == nullptr) return 1;
  m_pRegistry = new (std::nothrow) CRegistry();
  if (m_pRegistry == nullptr || !CreateEventRegistry()) return 1;
  m_pExecutor = new (std::nothrow) CAppExecutor();
  // Set before the executor starts, so a failed Start still leaves the destructor to run Shutdown;
  // earlier failures leave it false.
  m_initialised = true;
  if (m_pExecutor == nullptr || !m_pExecutor->Start()) return 1;
  return 0;
}

void CTestApp::Shutdown() {
  if (m_pExecutor != nullptr) {
    m_pExecutor->Stop();
    delete m_pExecutor;
    m_pExecutor = nullptr;
  }
  DestroyEventRegistry();
  delete m_pRegistry;
  m_pRegistry = nullptr;
  m_initialised = false;
}

void CTestApp::Tick() {
  if (m_pExecutor != nullptr) m_pExecutor->Tick();
}

void CTestApp::HandleEvent(u32 eventId, u32 p1, u32 p2) {
  DeliverShellEvent(eventId, p1, p2);
  FollowExecutorLifeCycle(eventId);
}

bool CTestApp::GetEventQueryParams(u32 eventId, u32* tableSize, u32* poolGrowBy) {
  ++m_queryParamCalls;
  // A size of 0 leaves the answer to the base class; any other size also fixes the pool growth at
  // 8.
  if (m_eventQueryTableSize == 0) return CApp::GetEventQueryParams(eventId, tableSize, poolGrowBy);
  *tableSize = m_eventQueryTableSize;
  *poolGrowBy = 8;
  return true;
}

void CTestApp::Update() {
  ++m_updateCount;
  if (m_onUpdate) m_onUpdate();
}

void CTestApp::Render() { ++m_renderCount; }
