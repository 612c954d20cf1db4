/*
 * Holds the application events posted between ticks, in posting order, in an array of records that
 * Get reads by index. The array is allocated on the first Post and doubled whenever it is full.
 * When an allocation fails, the event is dropped and the records already held are kept.
 */
#include "CAppEventQueue.h"

#include <new>

CAppEventQueue::~CAppEventQueue() {
  delete[] m_records;
  m_records = nullptr;
  m_capacity = 0;
  m_count = 0;
}

void CAppEventQueue::Post(u32 eventId, u32 p1, u32 p2) {
  if (m_records == nullptr) {
    m_records = new (std::nothrow) AppEventRecord[kInitialCapacity];
    if (m_records == nullptr) return;
    m_capacity = kInitialCapacity;
    m_count = 0;
  } else if (m_count >= m_capacity) {
    // Doubling a capacity above 0x7FFFFFFF would overflow u32, so the event is dropped instead.
    if (m_capacity > 0x7FFFFFFFu) return;
    const u32 capacity = m_capacity * 2;
    AppEventRecord* records = new (std::nothrow) AppEventRecord[capacity];
    if (records == nullptr) return;
    for (u32 i = 0; i < m_count; ++i) records[i] = m_records[i];
    delete[] m_records;
    m_records = records;
    m_capacity = capacity;
  }
  m_records[m_count++] = AppEventRecord{eventId, p1, p2};
}

bool CAppEventQueue::Get(u32 index, AppEventRecord& record) const {
  // The record is zeroed first, so a failed read hands back {0, 0, 0}.
  record = AppEventRecord{0, 0, 0};
  if (m_records == nullptr || index >= m_count) return false;
  record = m_records[index];
  return true;
}
