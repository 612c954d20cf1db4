#pragma once
// A listener: receives the events of the ids it listens to, through its
// callback, from the event registry. The event registry (in the application
// registry under Handle_EventRegistry) holds one registry per event id that
// has listeners; that registry holds one element per listening.
#include "CRegistrable.h"

constexpr u32 ClassId_CEventListener = StringToKey("CEventListener");
static_assert(ClassId_CEventListener == 0xA4303BB2);

class CEvent;
class CEventListener;
class CRegistry;

// Called for each event delivered to the listener; true = handled. The
// callback may listen, unlisten or delete any listener, itself included.
typedef bool (*EventListenerCallback)(CEvent* event, CEventListener* listener);

class CEventListener : public CRegistrable {
 public:
  CEventListener();
  // Unlistens everywhere when the handle is set.
  ~CEventListener() override;

  CEventListener(const CEventListener&) = delete;
  CEventListener& operator=(const CEventListener&) = delete;

  // Asserts that the listener was not initialised yet; true.
  bool Init(u32 handle, void* userData, EventListenerCallback callback);
  // Adds the listener under eventId; false when there is no event registry
  // (or memory ran out). Listening twice delivers twice.
  bool Listen(u32 eventId, i32 priority = kPriorityDefault);
  // Listens to each id of a 0-terminated list; true when every one worked.
  bool ListenList(const u32* eventIds, i32 priority = kPriorityDefault);
  // Removes the listener (every time it listens) from the id; the id's
  // registry goes away with its last listener.
  void Unlisten(u32 eventId);
  void UnlistenList(const u32* eventIds);
  void UnlistenAll();

  void* GetUserData() const { return m_pUserData; }
  u32 GetHandle() const { return m_handle; }
  EventListenerCallback GetCallback() const { return m_callback; }

 private:
  void* m_pUserData = nullptr;
  u32 m_handle = 0;
  EventListenerCallback m_callback = nullptr;
};

// The event registry of the application registry, NULL when absent.
CRegistry* GetEventRegistry();
// Makes the event registry (with a handle accelerator of 150 buckets growing
// by 50) and registers it in the application registry. False when there is
// no application registry, one exists already or memory ran out.
bool CreateEventRegistry();
// Unregisters and deletes the event registry with every per-event-id
// registry and its elements; listeners are left alone (they find no event
// registry afterwards).
void DestroyEventRegistry();
