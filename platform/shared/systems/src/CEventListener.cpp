/*
 * Keeps a two-level registry of listeners. The event registry is held in the app registry under
 * Handle_EventRegistry, and it holds one per-id registry for each event id. Each per-id registry
 * holds one element per listening, keyed by the listener's handle. Listen creates a per-id
 * registry on first use, with a query accelerator when the app supplies sizes for that id. A
 * per-id registry goes when its last element does. Dispatch hands an event to one targeted
 * listener or walks every listener of its id. Because callbacks may unlisten during a walk, an
 * emptied registry that is still being walked is parked as an orphan and deleted later.
 */
#include "CEventListener.h"

#include <new>
#include <vector>

#include "CApp.h"
#include "CEvent.h"
#include "CRegistry.h"
#include "CRegistryAccelerateHandleQuery.h"
#include "Debug.h"
#include "SystemHandles.h"

namespace {

// Per-event-id registries emptied while a delivery walks them. They are out
// of the event registry already (a new Listen makes a fresh one) and are
// deleted once no walk stands in them.
std::vector<CRegistry*>& Orphans() {
  static std::vector<CRegistry*> orphans;
  return orphans;
}

void DeleteIdleOrphans() {
  std::vector<CRegistry*>& orphans = Orphans();
  // The index advances only past registries that are still being walked, because erasing one
  // shifts the next into slot i.
  for (size_t i = 0; i < orphans.size();) {
    if (orphans[i]->IsWalking()) {
      ++i;
      continue;
    }
    CRegistry* r = orphans[i];
    orphans.erase(orphans.begin() + static_cast<std::ptrdiff_t>(i));
    delete r;
  }
}

// Removes listener from the per-id registry held by idElement: its first
// listening, or every one when all is set (a listener that goes away must
// leave no element behind, even when it listened to the id twice). The
// per-id registry goes with its last listener.
void RemoveFromIdRegistry(CRegistry* eventRegistry, CRegistryElement* idElement, CEventListener* listener,
                          bool all = true) {
  CRegistry* idRegistry = static_cast<CRegistry*>(idElement->GetObject());
  if (idRegistry == nullptr) return;
  // next is read before the element may be deleted.
  for (CRegistryElement* e = idRegistry->GetHead(); e != nullptr;) {
    CRegistryElement* next = e->GetNext();
    if (e->GetObject() == listener) {
      idRegistry->Unregister(e);
      delete e;
      if (!all) break;
    }
    e = next;
  }
  // A per-id registry that still has listenings stays in place.
  if (!idRegistry->IsEmpty()) return;
  eventRegistry->Unregister(idElement);
  delete idElement;
  // Deleting it here would free the list that a walker stands in.
  if (idRegistry->IsWalking()) {
    Orphans().push_back(idRegistry);
  } else {
    delete idRegistry;
  }
}

}  // namespace

// ---- event registry --------------------------------------------------------

CRegistry* GetEventRegistry() {
  CRegistry* appRegistry = CApp::GetRegistry();
  CRegistryElement* e = nullptr;
  if (appRegistry == nullptr || !appRegistry->Query(0, Handle_EventRegistry, &e) || e == nullptr) return nullptr;
  return static_cast<CRegistry*>(e->GetObject());
}

bool CreateEventRegistry() {
  CRegistry* appRegistry = CApp::GetRegistry();
  // This is refused when the event registry already exists, so a second call never replaces it.
  if (appRegistry == nullptr || GetEventRegistry() != nullptr) return false;
  CRegistry* registry = new (std::nothrow) CRegistry();
  CRegistryAccelerateHandleQuery* accel = new (std::nothrow) CRegistryAccelerateHandleQuery(150, 50, true);
  CRegistryElement* e =
      registry != nullptr ? appRegistry->CreateElement(Handle_EventRegistry, registry, ClassId_CRegistry, kPriorityDefault) : nullptr;
  // If any of the three allocations fails, everything made so far is freed and nothing is
  // registered.
  if (registry == nullptr || accel == nullptr || e == nullptr) {
    delete e;
    delete accel;
    delete registry;
    return false;
  }
  registry->SetAccelerator(accel);
  appRegistry->Register(e);
  return true;
}

void DestroyEventRegistry() {
  CRegistry* appRegistry = CApp::GetRegistry();
  CRegistryElement* holder = nullptr;
  if (appRegistry == nullptr || !appRegistry->Query(0, Handle_EventRegistry, &holder) || holder == nullptr) return;
  CRegistry* registry = static_cast<CRegistry*>(holder->GetObject());
  // The holder comes out of the app registry first, so GetEventRegistry finds nothing while the
  // teardown runs.
  appRegistry->Unregister(holder);
  delete holder;
  if (registry == nullptr) return;
  // Every per-id registry is emptied and then deleted, or parked as an orphan if a delivery is
  // still walking it.
  while (CRegistryElement* idElement = registry->GetHead()) {
    CRegistry* idRegistry = static_cast<CRegistry*>(idElement->GetObject());
    registry->Unregister(idElement);
    delete idElement;
    if (idRegistry == nullptr) continue;
    while (CRegistryElement* e = idRegistry->GetHead()) {
      idRegistry->Unregister(e);
      delete e;
    }
    if (idRegistry->IsWalking()) {
      Orphans().push_back(idRegistry);
    } else {
      delete idRegistry;
    }
  }
  delete registry;
}

// ---- CEventListener --------------------------------------------------------

CEventListener::CEventListener() : CRegistrable(ClassId_CEventListener) {}

// Only a listener that has a handle can have listenings, because Listen refuses to register
// without one.
CEventListener::~CEventListener() {
  if (m_handle != 0) UnlistenAll();
  m_handle = 0;
  m_pUserData = nullptr;
  m_callback = nullptr;
}

bool CEventListener::Init(u32 handle, void* userData, EventListenerCallback callback) {
  ASSERT_TEXT(m_handle == 0, "m_handle == (Handle)NULL");
  m_handle = handle;
  m_pUserData = userData;
  m_callback = callback;
  return true;
}

bool CEventListener::Listen(u32 eventId, i32 priority) {
  ASSERT_TEXT(eventId != 0, "eventId");
  CRegistry* eventRegistry = GetEventRegistry();
  if (eventRegistry == nullptr) return false;
  ASSERT_TEXT(m_handle != 0, "m_handle");
  // Without a handle the destructor would not unlisten: refused.
  if (eventId == 0 || m_handle == 0) return false;

  CRegistryElement* idElement = nullptr;
  CRegistry* idRegistry = nullptr;
  // The id's per-id registry is reused when it exists; otherwise one is made and registered under
  // the event id.
  if (eventRegistry->Query(0, eventId, &idElement) && idElement != nullptr) {
    idRegistry = static_cast<CRegistry*>(idElement->GetObject());
  } else {
    idRegistry = new (std::nothrow) CRegistry();
    ASSERT_TEXT(idRegistry != nullptr, "idSpecific");
    if (idRegistry == nullptr) return false;
    u32 tableSize = 0;
    u32 poolGrowBy = 0;
    CApp* app = CApp::GetInstance();
    // Only ids for which the app supplies query parameters get an accelerator.
    if (app != nullptr && app->GetEventQueryParams(eventId, &tableSize, &poolGrowBy)) {
      CRegistryAccelerateHandleQuery* accel = new (std::nothrow) CRegistryAccelerateHandleQuery(tableSize, poolGrowBy, true);
      ASSERT_TEXT(accel != nullptr, "accel");
      if (accel != nullptr) idRegistry->SetAccelerator(accel);
    }
    idElement = eventRegistry->CreateElement(eventId, idRegistry, 0, kPriorityDefault);
    if (idElement == nullptr) {
      delete idRegistry;
      return false;
    }
    eventRegistry->Register(idElement);
  }
  if (idRegistry == nullptr) return false;

  // The element is keyed by this listener's handle, which is what Dispatch queries for a targeted
  // event. Listening to the same id twice adds a second element.
  CRegistryElement* e = idRegistry->CreateElement(m_handle, this, GetClassId(), priority);
  if (e == nullptr) {
    // Leave no empty per-id registry behind.
    if (idRegistry->IsEmpty()) RemoveFromIdRegistry(eventRegistry, idElement, this);
    return false;
  }
  idRegistry->Register(e);
  return true;
}

bool CEventListener::ListenList(const u32* eventIds, i32 priority) {
  if (eventIds == nullptr) return false;
  ASSERT_TEXT(eventIds[0] != 0, "eventIds[0]");
  bool all = true;
  // Listen is tried for every id, even after one fails, and the result is true only if all of them
  // succeeded. The list ends at id 0.
  for (const u32* id = eventIds; *id != 0; ++id) all = Listen(*id, priority) && all;
  return all;
}

void CEventListener::Unlisten(u32 eventId) {
  CRegistry* eventRegistry = GetEventRegistry();
  CRegistryElement* idElement = nullptr;
  if (eventRegistry == nullptr || eventId == 0 || !eventRegistry->Query(0, eventId, &idElement) || idElement == nullptr) return;
  // One listening goes: a listener that listened twice to the id still
  // listens once.
  RemoveFromIdRegistry(eventRegistry, idElement, this, false);
}

void CEventListener::UnlistenList(const u32* eventIds) {
  if (eventIds == nullptr) return;
  for (const u32* id = eventIds; *id != 0; ++id) Unlisten(*id);
}

void CEventListener::UnlistenAll() {
  ASSERT_TEXT(CApp::GetRegistry() != nullptr, "CApp::GetRegistry()");
  if (m_handle == 0) return;
  CRegistry* eventRegistry = GetEventRegistry();
  if (eventRegistry == nullptr) return;
  // Every per-id registry is visited, and each listening this listener has in it is removed.
  CRegistryWalker w(*eventRegistry);
  for (CRegistryElement* idElement = w.First(); idElement != nullptr; idElement = w.Next()) {
    RemoveFromIdRegistry(eventRegistry, idElement, this);
  }
}

// ---- delivery --------------------------------------------------------------

void CEvent::Dispatch() {
  // This is cleared so that the flag reflects only this delivery; m_handled is only ever set here,
  // never cleared.
  m_delivered = false;
  CRegistry* eventRegistry = GetEventRegistry();
  CRegistryElement* idElement = nullptr;
  if (eventRegistry == nullptr || !eventRegistry->Query(0, m_eventId, &idElement) || idElement == nullptr) return;
  CRegistry* idRegistry = static_cast<CRegistry*>(idElement->GetObject());
  if (idRegistry == nullptr) return;

  // A targeted event goes only to the listener whose handle equals m_target, and only if that
  // listener listens to this id.
  if (m_target != 0) {
    CRegistryElement* e = nullptr;
    if (!idRegistry->Query(0, m_target, &e) || e == nullptr) return;
    CEventListener* listener = static_cast<CEventListener*>(e->GetObject());
    // The delivery counts only when the callback returns true.
    if (listener != nullptr && listener->GetCallback() != nullptr && listener->GetCallback()(this, listener)) {
      m_delivered = true;
      m_handled = true;
    }
    return;
  }
  {
    // The walk keeps the per-id registry alive (see RemoveFromIdRegistry) and
    // steps over listenings removed by the callbacks.
    CRegistryWalker w(*idRegistry);
    for (CRegistryElement* e = w.First(); e != nullptr; e = w.Next()) {
      CEventListener* listener = static_cast<CEventListener*>(e->GetObject());
      // Every listener is called even after one returns true, and a true from any of them marks
      // the event delivered.
      if (listener != nullptr && listener->GetCallback() != nullptr && listener->GetCallback()(this, listener)) {
        m_delivered = true;
        m_handled = true;
      }
    }
  }
  // Only orphans that no walk stands in are deleted, so the registry of an enclosing delivery
  // survives.
  DeleteIdleOrphans();
}
