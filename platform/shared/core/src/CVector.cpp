/*
 * Vector of uptr slots in malloc'd storage, with Grow as the only place that allocates. Count and
 * capacity are separate: inserts grow the storage, and removals only lower the count. Failures
 * return the result codes and leave the vector unchanged.
 */
#include "CVector.h"

#include <cstdlib>
#include <cstring>

#include "Debug.h"

CVector::CVector() : CClass(ClassId_CVector), m_items(nullptr), m_count(0), m_capacity(0) {}

// Frees only the slot array; whatever the items refer to is left alone.
CVector::~CVector() {
  std::free(m_items);
  m_items = nullptr;
  m_count = 0;
  m_capacity = 0;
}

// Example: with capacity 10, adding an 11th item targets 22. A first add (n 1) targets 10, the
// minimum.
i32 CVector::Grow(i32 n, bool exact) {
  if (n < 0) {
    ASSERT_TEXT(n >= 0, "capacity >= 0");
    return VectorBadCapacity;
  }
  // Room for n items already there: nothing to do. (Comparing the doubled
  // target with the capacity instead would reallocate on every append.)
  if (!exact && n <= m_capacity) return VectorOk;
  // 64-bit arithmetic: 2n cannot overflow, and a target beyond the largest
  // capacity fails before anything is allocated.
  const i64 target = exact ? static_cast<i64>(n) : (static_cast<i64>(n) * 2 > 10 ? static_cast<i64>(n) * 2 : 10);
  // An exact resize to the current capacity does nothing.
  if (exact && target == m_capacity) return VectorOk;
  // Compact on an empty vector frees the storage instead of calling malloc(0).
  if (exact && target == 0) {
    std::free(m_items);
    m_items = nullptr;
    m_capacity = 0;
    return VectorOk;
  }
  if (target > kMaxCapacity) return VectorOutOfMemory;

  const i32 newCapacity = static_cast<i32>(target);
  uptr* items = static_cast<uptr*>(std::malloc(static_cast<size_t>(newCapacity) * sizeof(uptr)));
  if (items == nullptr) return VectorOutOfMemory;  // the old items stay as they were

  // Copies at most the new capacity. Compact passes the count itself, so there every item is kept.
  const i32 kept = m_count < newCapacity ? m_count : newCapacity;
  if (kept > 0) std::memcpy(items, m_items, static_cast<size_t>(kept) * sizeof(uptr));
  // Only slots past the copied items are zeroed.
  std::memset(items + kept, 0, static_cast<size_t>(newCapacity - kept) * sizeof(uptr));
  std::free(m_items);
  m_items = items;
  m_capacity = newCapacity;
  return VectorOk;
}

i32 CVector::InsertAt(i32 index, uptr item) {
  // index == count is allowed and appends.
  if (index < 0 || index > m_count) return VectorOutOfRange;
  // Grow runs before any item moves, so a failed allocation leaves the order and count intact.
  const i32 r = Grow(m_count + 1, false);
  if (r != VectorOk) return r;
  // Moves the count - index items from index onward up by one slot; a zero count at the end moves
  // nothing.
  std::memmove(m_items + index + 1, m_items + index, static_cast<size_t>(m_count - index) * sizeof(uptr));
  m_items[index] = item;
  ++m_count;
  return VectorOk;
}

i32 CVector::RemoveAt(i32 index, uptr* item) {
  if (index < 0 || index >= m_count) return VectorOutOfRange;
  if (item != nullptr) *item = m_items[index];
  // Moves the items after index down one slot; the last slot's old value stays in storage beyond
  // the count.
  std::memmove(m_items + index, m_items + index + 1, static_cast<size_t>(m_count - index - 1) * sizeof(uptr));
  --m_count;  // the storage is kept
  return VectorOk;
}

// Removes the first matching item only.
i32 CVector::Remove(uptr item) {
  const i32 index = Find(item);
  if (index < 0) return VectorNotFound;
  return RemoveAt(index, nullptr);
}

i32 CVector::SetAt(i32 index, uptr item) {
  if (index < 0 || index >= m_count) return VectorOutOfRange;
  m_items[index] = item;
  return VectorOk;
}

i32 CVector::GetAt(i32 index, uptr* item) const {
  if (index < 0 || index >= m_count) return VectorOutOfRange;
  if (item != nullptr) *item = m_items[index];
  return VectorOk;
}

i32 CVector::Find(i32 start, uptr item) const {
  // A negative start is treated as 0.
  for (i32 i = start < 0 ? 0 : start; i < m_count; ++i) {
    if (m_items[i] == item) return i;
  }
  return -1;
}

i32 CVector::FindLast(i32 start, uptr item) const {
  // A start past the end begins at the last item; on an empty vector that is -1, so nothing is
  // read.
  for (i32 i = start < m_count ? start : m_count - 1; i >= 0; --i) {
    if (m_items[i] == item) return i;
  }
  return -1;
}

// A negative n fails in Grow with VectorBadCapacity. A smaller n only lowers the count, because
// Grow never shrinks here.
i32 CVector::SetCount(i32 n) {
  const i32 r = Grow(n, false);
  if (r != VectorOk) return r;
  m_count = n;
  return VectorOk;
}

i32 CVector::Reserve(i32 n) {
  // Rejected here without the assertion that Grow would raise. Reserve never shrinks the storage.
  if (n < 0) return VectorBadCapacity;
  return Grow(n, false);
}
