/*
 * Runs the application object's lifetime and its wiring to the executor. Shell events are wrapped
 * in a message carrying two uint32 parameters and passed to the executable update. The four
 * life-cycle events are forwarded to the executor. One fixed table drives both the registration
 * and the reverse-order removal of the registries held in the executor's registry. Destruction
 * takes down the executor, registry, resource manager and singleton table in that order.
 */
#include "CApp.h"

#include <iterator>
#include <new>

#include "CAppExecutor.h"
#include "CEvent.h"
#include "CExecutableRegistry.h"
#include "CHash.h"
#include "CMessage.h"
#include "CRegistry.h"
#include "CResourceManager.h"
#include "CSingleton.h"
#include "Debug.h"
#include "EventIds.h"
#include "SystemHandles.h"

// The destructor clears this only when it still points at the object being destroyed.
CApp* CApp::s_pInstance = nullptr;

CApp::CApp() : CClass(ClassId_CClass) {}

CApp::~CApp() {
  // The executor first: its Stop deletes posted messages and the key-map
  // groups, whose listeners still need the application registry.
  if (m_pExecutor != nullptr) {
    delete m_pExecutor;
    m_pExecutor = nullptr;
  }
  if (m_pRegistry != nullptr) {
    delete m_pRegistry;
    m_pRegistry = nullptr;
  }
  // This runs after the executor and registry are gone, so their teardown can still reach loaded
  // resources.
  if (m_pResourceManager != nullptr) {
    delete m_pResourceManager;
    m_pResourceManager = nullptr;
  }

  // Singletons go last, after every object that might look them up.
  DeleteSingletonTable();
  if (s_pInstance == this) s_pInstance = nullptr;
}

void CApp::DeliverShellEvent(u32 eventId, u32 p1, u32 p2) {
  // The event id is the message id; p1 and p2 become its two uint32 parameters in that order.
  if (CMessage* m = new CMessage(this, eventId, 0, 2, ParamType_uint32, 0, p1, ParamType_uint32, 0, p2)) {
    CExecutable::Update(m);
  }
}

void CApp::FollowExecutorLifeCycle(u32 eventId) {
  // Without an executor every event is ignored, and ids other than these four (for example
  // AppInterrupt) do nothing here.
  if (m_pExecutor == nullptr) return;
  switch (eventId) {
    case EventId_AppStart:
      m_pExecutor->OnAppStart();
      break;
    case EventId_AppExit:
      m_pExecutor->OnAppExit();
      break;
    case EventId_AppSuspend:
      m_pExecutor->OnAppSuspend();
      break;
    case EventId_AppResume:
      m_pExecutor->OnAppResume();
      break;
    default:
      break;
  }
}

void CApp::DeleteSingletonTable() {
  if (m_singletonTable == nullptr) return;
  // A singleton's destructor removes its own key and may delete other
  // singletons, so the walk restarts after each delete.
  for (;;) {
    CSingleton* victim = nullptr;
    // Takes the head of the first non-empty bucket; its value is the singleton's pointer.
    for (u32 b = 0; b < m_singletonTable->GetTableSize() && victim == nullptr; ++b) {
      if (CHashNode* n = m_singletonTable->GetBucket(static_cast<i32>(b))) victim = reinterpret_cast<CSingleton*>(n->value);
    }
    if (victim == nullptr) break;
    const u32 key = victim->GetClassId();
    delete victim;
    // A singleton that failed to leave the table must not be seen twice.
    uptr still = 0;
    if (m_singletonTable->Find(key, &still) && still == reinterpret_cast<uptr>(victim)) m_singletonTable->Remove(key);
  }
  delete m_singletonTable;
  m_singletonTable = nullptr;
}

namespace {

struct AppRegistryEntry {
  u32 handle;
  u32 classKey;
  bool sub;
};
// Registration follows this order; UnregisterAppRegistries walks it backwards.
constexpr AppRegistryEntry kAppRegistries[] = {
    {Handle_ExecutableRegistry, ClassId_CExecutableRegistry, false},
    {Handle_MenuInput, ClassId_CExecutableSubRegistry, true},
    {Handle_GameInput, ClassId_CExecutableSubRegistry, true},
};

}  // namespace

i32 CApp::RegisterAppRegistries(CExecutableRegistry& registry) {
  for (const AppRegistryEntry& s : kAppRegistries) {
    // The sub flag picks the key-map group kind over the plain executable registry.
    CExecutableRegistry* r = s.sub ? new (std::nothrow) CExecutableSubRegistry() : new (std::nothrow) CExecutableRegistry();
    CRegistryElement* e = r != nullptr ? registry.CreateElement(s.handle, r, s.classKey, kPriorityDefault) : nullptr;
    // The registry just made is deleted; entries already registered stay, and -1 is returned.
    if (e == nullptr) {
      delete r;
      return -1;
    }
    registry.Register(e);
  }
  return 0;
}

void CApp::UnregisterAppRegistries(CExecutableRegistry& registry) {
  {
    // Pending CEvent and CMessage objects are removed first, inside this scope, before the
    // registries are queried.
    CRegistryWalker w(registry);
    for (CRegistryElement* e = w.First(); e != nullptr; e = w.Next()) {
      CClass* object = e->GetObject();
      if (object == nullptr) continue;
      if (object->GetClassId() != ClassId_CEvent && object->GetClassId() != ClassId_CMessage) continue;
      registry.Unregister(e);
      delete e;
      delete static_cast<CEvent*>(object);
    }
  }
  // Taken down in the reverse order of their registration: the key-map
  // groups (game, then menu), then the executable registry.
  for (auto it = std::rbegin(kAppRegistries); it != std::rend(kAppRegistries); ++it) {
    const AppRegistryEntry& s = *it;
    CRegistryElement* e = nullptr;
    // Absent handles are skipped, so a registration that stopped part way can still be unwound.
    if (!registry.Query(0, s.handle, &e) || e == nullptr) continue;
    CClass* object = e->GetObject();
    registry.Unregister(e);
    delete e;
    delete object;
  }
}

bool CApp::GetEventQueryParams(u32 eventId, u32* tableSize, u32* poolGrowBy) {
  if (eventId == 0) ASSERT_NOT_REACHED();
  // Every event id gives a table size and grow step of 0 and a result of false; id 0 asserts
  // first.
  if (tableSize != nullptr) *tableSize = 0;
  if (poolGrowBy != nullptr) *poolGrowBy = 0;
  return false;
}
