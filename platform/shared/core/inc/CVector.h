#pragma once
// Growable array of word-sized items (usually pointers). The vector owns its
// item array only; it never deletes what the items point to.
#include "CClass.h"
#include "SvTypes.h"

// Result codes of the vector operations.
enum : i32 {
  VectorOk = 0,
  VectorOutOfMemory = 2,
  VectorBadCapacity = 3,
  VectorOutOfRange = 5,
  VectorNotFound = 6,
};

class CVector : public CClass {
 public:
  // Largest capacity the growth rule will ever allocate, in items.
  static constexpr i32 kMaxCapacity = 0x3FFFFFFF;

  CVector();
  virtual ~CVector();

  CVector(const CVector&) = delete;
  CVector& operator=(const CVector&) = delete;

  i32 GetCount() const { return m_count; }
  i32 GetCapacity() const { return m_capacity; }
  bool IsEmpty() const { return m_count == 0; }
  uptr* GetData() const { return m_items; }
  // The address of item i; i is not checked.
  uptr* ElementAt(i32 i) const { return m_items + i; }

  void RemoveAll() { m_count = 0; }
  i32 Add(uptr item) { return InsertAt(m_count, item); }
  i32 InsertAt(i32 index, uptr item);
  // Hands the removed item out through item (which may be NULL).
  i32 RemoveAt(i32 index, uptr* item);
  i32 Remove(uptr item);
  i32 SetAt(i32 index, uptr item);
  i32 GetAt(i32 index, uptr* item) const;

  // First index >= start holding item, -1 when none.
  i32 Find(uptr item) const { return Find(0, item); }
  i32 Find(i32 start, uptr item) const;
  // Last index <= start holding item, -1 when none.
  i32 FindLast(uptr item) const { return FindLast(m_count - 1, item); }
  i32 FindLast(i32 start, uptr item) const;

  i32 SetCount(i32 n);
  i32 Reserve(i32 n);
  // Resizes the storage to exactly the count (frees it when empty).
  i32 Compact() { return Grow(m_count, true); }

 private:
  // The growth rule: exact resizes to n; otherwise, when n items do not fit,
  // grows to max(10, 2n) (it never shrinks). Items beyond the count are
  // zero-filled; on failure (2) the old items stay as they were.
  i32 Grow(i32 n, bool exact);

  uptr* m_items;
  i32 m_count;
  i32 m_capacity;
};
