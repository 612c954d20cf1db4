#pragma once
// The shell's event queue: records posted by the window procedure, the
// device services and the application between two ticks, handed to the
// application in order by the next tick (CApplet_WinMobile::Tick).
#include "SvTypes.h"

// One shell event record.
struct AppEventRecord {
  u32 eventId;
  u32 p1;
  u32 p2;
};
static_assert(sizeof(AppEventRecord) == 12);

class CAppEventQueue {
 public:
  static constexpr u32 kInitialCapacity = 500;

  CAppEventQueue() {}
  // Frees the array.
  virtual ~CAppEventQueue();

  CAppEventQueue(const CAppEventQueue&) = delete;
  CAppEventQueue& operator=(const CAppEventQueue&) = delete;

  // Appends a record. The first post makes room for 500 records; a full
  // array is replaced by one of twice the capacity. When the memory cannot
  // be had the record is dropped.
  void Post(u32 eventId, u32 p1, u32 p2);
  // record = the record at index when index < count (true), else a zeroed
  // record (false). Records may be read while more are appended.
  bool Get(u32 index, AppEventRecord& record) const;
  u32 GetCount() const { return m_count; }
  u32 GetCapacity() const { return m_capacity; }
  // Forgets the records; the array is kept for the next ones.
  void Reset() { m_count = 0; }

 private:
  AppEventRecord* m_records = nullptr;
  u32 m_capacity = 0;
  u32 m_count = 0;
};
