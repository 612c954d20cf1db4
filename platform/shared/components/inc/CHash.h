#pragma once
// 32-bit key to word-sized value (usually a pointer), chained buckets. The
// nodes come from an owned CPool. There is no duplicate check: a later insert
// of a key hides the earlier one until that is removed.
#include "CClass.h"
#include "SvTypes.h"

class CPool;

struct CHashNode {
  u32 key;
  uptr value;
  CHashNode* next;
};

class CHash : public CClass {
 public:
  CHash();
  virtual ~CHash();

  CHash(const CHash&) = delete;
  CHash& operator=(const CHash&) = delete;

  // size is rounded up to the next odd number without odd divisors (0 and 1
  // give 1, 16 gives 17); the node pool grows by poolGrowBy nodes when
  // growable. False when the table or the pool could not be made.
  bool Init(u32 size, u32 poolGrowBy, bool growable);

  // False (and nothing inserted) when no node could be had from the pool.
  bool Insert(u32 key, uptr value);
  // Inserts under the case-sensitive key of name, stored through key.
  bool Insert(const char* name, uptr value, u32* key);
  // The most recently inserted value of the key; value may be NULL.
  bool Find(u32 key, uptr* value) const;
  void Remove(u32 key);
  void RemoveAll();
  // First node of bucket index (NULL when the index is out of range).
  CHashNode* GetBucket(i32 index) const;
  void Destroy();

  u32 GetTableSize() const { return m_tableSize; }

  // The bucket count Init makes for a requested size (0 when it would not
  // fit in 32 bits).
  static u32 TableSizeFor(u32 size);

 private:
  CPool* m_pPool;
  u32 m_tableSize;
  CHashNode** m_pBuckets;
};
