/*
 * Implements the shell test application and its log. The application appends to a caller-owned
 * ShellTestLog from Init, HandleEvent, Tick, the action listener, RequestExit, Shutdown and the
 * destructor; Ids and Of filter that log afterwards. Init installs an optional key mapping and a
 * listener for kTestActionEventId. Shutdown removes the listener before the base shuts down, and
 * the destructor calls Shutdown itself while m_initialised is set.
 */
#include "ShellTestApp.h"

#include <algorithm>
#include <cstdio>
#include <new>

#include "CApplet.h"
#include "CCore.h"
#include "CEventListener.h"
#include "CHandleGenerator.h"
#include "CKeyInputMapping.h"
#include "CMessage.h"
#include "Debug.h"
#include "KeyCodes.h"
#include "SystemHandles.h"

// Keeps the records in order; an id listed in skip is dropped wherever it occurs.
std::vector<u32> ShellTestLog::Ids(std::initializer_list<u32> skip) const {
  std::vector<u32> out;
  for (const Record& r : records) {
    if (std::find(skip.begin(), skip.end(), r.eventId) == skip.end()) out.push_back(r.eventId);
  }
  return out;
}

std::vector<ShellTestLog::Record> ShellTestLog::Of(u32 eventId) const {
  std::vector<Record> out;
  for (const Record& r : records) {
    if (r.eventId == eventId) out.push_back(r);
  }
  return out;
}

CShellTestApp::CShellTestApp(ShellTestLog* log) : m_pLog(log) {}

CShellTestApp::~CShellTestApp() {
  // The derived part goes first: shut down while the listener can still
  // unlisten from the event registry.
  if (m_initialised) Shutdown();
  // The log outlives the application, so these flags can still be read after deletion.
  if (m_pLog != nullptr) {
    m_pLog->deleted = true;
    m_pLog->coreAtDelete = CCore::GetInstance() != nullptr;
  }
}

i32 CShellTestApp::Init() {
  if (m_pLog != nullptr) m_pLog->initCalled = true;
  // A non-zero m_initResult is returned before the base Init runs, so nothing is set up.
  if (m_initResult != 0) return m_initResult;
  const i32 result = CTestApp::Init();
  if (result != 0) return result;
  if (m_installKeyMapping) {
    if (!CKeyInputMapping::Create(Handle_MenuInput, kTestActionEventId, KEYCODE_ACTION, KeyMapMode_Press, 0, 0,
                                  false)) {
      return 1;
    }
  }
  CHandleGenerator* handles = CHandleGenerator::GetInstance();
  m_pActionListener = new (std::nothrow) CEventListener();
  // If handles is missing, a listener that was allocated stays in m_pActionListener, where
  // Shutdown deletes it.
  if (handles == nullptr || m_pActionListener == nullptr) return 1;
  // The listener carries this as user data, which OnAction casts back to reach the log and the
  // counters.
  m_pActionListener->Init(handles->NextHandle(), this, &CShellTestApp::OnAction);
  if (!m_pActionListener->Listen(kTestActionEventId)) return 1;
  return 0;
}

void CShellTestApp::Shutdown() {
  // Only the first call is logged, so coreAtShutdown reflects the earliest shutdown even though
  // the destructor may call Shutdown again.
  if (m_pLog != nullptr && !m_pLog->shutdownCalled) {
    m_pLog->shutdownCalled = true;
    m_pLog->coreAtShutdown = CCore::GetInstance() != nullptr;
  }
  if (m_pActionListener != nullptr) {
    // The listener is unlistened before it is deleted, so the event registry keeps no pointer to
    // it.
    m_pActionListener->UnlistenAll();
    delete m_pActionListener;
    m_pActionListener = nullptr;
  }
  if (m_initialised) CTestApp::Shutdown();
}

bool CShellTestApp::OnAction(CEvent* event, CEventListener* listener) {
  CShellTestApp* app = static_cast<CShellTestApp*>(listener->GetUserData());
  u32 keyCode = 0;
  if (event->GetClassId() == ClassId_CMessage) {
    const CMessage* message = static_cast<const CMessage*>(event);
    // Only a CMessage with parameters supplies a key code, taken from its first parameter; any
    // other event logs key 0.
    if (message->GetParameterCount() > 0) keyCode = static_cast<u32>(message->GetParam(0)->value);
  }
  if (app->m_pLog != nullptr) app->m_pLog->actions.push_back({app->m_tickNumber, app->m_updateCount, keyCode});
  if (app->m_print) std::printf("tick %u action 0x%08x key %u\n", app->m_tickNumber, event->GetEventId(), keyCode);
  return true;
}

void CShellTestApp::HandleEvent(u32 eventId, u32 p1, u32 p2) {
  // HandleEvent runs inside the tick, before the application's Tick: the
  // record belongs to the tick about to be counted.
  if (m_pLog != nullptr) {
    // During the first tick m_tickNumber is still 0, so the record is logged as tick 1.
    m_pLog->records.push_back({m_tickNumber + 1, GetSystemTicks(), eventId, p1, p2, m_soundRecheck});
  }
  if (m_print) std::printf("tick %u record 0x%08x %u %u\n", m_tickNumber + 1, eventId, p1, p2);
  if (m_onEvent) m_onEvent(*this, eventId, p1, p2);
  CTestApp::HandleEvent(eventId, p1, p2);
}

void CShellTestApp::Tick() {
  ++m_tickNumber;
  if (m_pLog != nullptr) {
    m_pLog->tickTimes.push_back(GetSystemTicks());
    if (CApplet* applet = CApplet::GetInstance()) {
      // A count recorded here is what remained in the applet's queue as the tick started; capacity
      // is kept for the last tick only.
      m_pLog->queueCountAtTick.push_back(applet->GetEventQueue().GetCount());
      m_pLog->queueCapacityAtLastTick = applet->GetEventQueue().GetCapacity();
    }
  }
  if (m_onTick) m_onTick(*this);
  CTestApp::Tick();
}

void CShellTestApp::RequestExit() {
  if (m_pLog != nullptr) ++m_pLog->exitRequests;
  if (m_print) std::printf("exit requested\n");
  if (CCore* core = CCore::GetInstance()) core->Exit();
}

void CShellTestApp::SetKeyTable(const std::vector<KeyCodePair>& pairs) {
  m_pairs = pairs;
  m_pairPointers.clear();
  // m_keyTable points into m_pairPointers, which points into m_pairs. Changing either vector
  // outside this method would leave m_keyTable pointing at freed elements.
  for (KeyCodePair& p : m_pairs) m_pairPointers.push_back(&p);
  // An empty table leaves m_keyTable null and m_numKeyCodes at 0.
  m_keyTable = m_pairPointers.empty() ? nullptr : m_pairPointers.data();
  m_numKeyCodes = static_cast<u32>(m_pairPointers.size());
}
