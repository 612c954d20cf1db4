#pragma once
// An event: an executable that, when run, delivers itself to the listeners of
// its event id (or to the one listener whose handle is its target). Events
// live in the event pool: new takes a block from CEventPool (NULL when none
// can be had) and delete gives it back.
#include <cstddef>

#include "CExecutable.h"

constexpr u32 ClassId_CEvent = StringToKey("CEvent");
static_assert(ClassId_CEvent == 0x02720394);

// Priority of posted events in the executor's registry: ahead of the
// executables of default priority, in order of posting among themselves.
constexpr i32 kPriorityPostedEvent = 0x73333308;

class CEvent : public CExecutable {
 public:
  // Runs once (period 0) and deletes itself afterwards; target 0 broadcasts.
  CEvent(void* sender, u32 eventId, u32 target = 0);
  CEvent(void* sender, u32 eventId, u32 target, i32 period, u32 runs);
  ~CEvent() override {}

  CEvent(const CEvent&) = delete;
  CEvent& operator=(const CEvent&) = delete;

  void Execute() override { Dispatch(); }

  // Delivery: clears delivered, finds the listeners of the event id in the
  // event registry and calls the target's callback, or every listener's in
  // list order. A true result sets delivered and handled. Callbacks may
  // listen and unlisten freely, also the last listener of the id.
  void Dispatch();

  // Registers the event in the executor's registry under a fresh handle
  // (class key = its class id, priority kPriorityPostedEvent) so that the
  // next frame step delivers it. Takes ownership: when it cannot be posted
  // the event is deleted and the result is false. NULL gives false.
  static bool Post(CEvent* event);

  u32 GetEventId() const { return m_eventId; }
  u32 GetId() const { return m_eventId; }
  void* GetSender() const { return m_pSender; }
  u32 GetTarget() const { return m_target; }
  bool IsHandled() const { return m_handled; }
  bool IsDelivered() const { return m_delivered; }

  // Pool storage. The placement form constructs in storage the caller took
  // from the matching pool (CMessage::Allocate for messages).
  static void* operator new(std::size_t size) noexcept;
  static void* operator new(std::size_t, void* where) noexcept { return where; }
  static void operator delete(void* block) noexcept;
  static void operator delete(void*, void*) noexcept {}

 protected:
  CEvent(u32 classId, void* sender, u32 eventId, u32 target);
  // Back to the state the constructor leaves.
  void ResetEvent(void* sender, u32 eventId, u32 target);

 private:
  u32 m_eventId;
  void* m_pSender;
  u32 m_target;
  bool m_handled = false;
  bool m_delivered = false;
};
