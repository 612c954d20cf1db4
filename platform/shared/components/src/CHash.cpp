/*
 * A chained hash table from u32 keys to pointer-sized values, with a calloc'd bucket array and
 * nodes taken from a CPool. Insert prepends without checking for duplicates, so Find sees the
 * newest node for a key, and Remove unlinks only that one. Init must succeed before Insert does
 * anything.
 */
#include "CHash.h"

#include <cstdlib>
#include <new>

#include "CPool.h"
#include "CStringToKey.h"
#include "Debug.h"

CHash::CHash() : CClass(ClassId_CHash), m_pPool(nullptr), m_tableSize(0), m_pBuckets(nullptr) {}

CHash::~CHash() { Destroy(); }

u32 CHash::TableSizeFor(u32 size) {
  // The result is the first number from size | 1 upward, in odd steps, with no odd divisor up to
  // its square root. Size 10 gives 11, 14 gives 17, and 0 gives 1; 0 is returned only past the u32
  // range.
  u64 n = static_cast<u64>(size) | 1;
  for (;; n += 2) {
    bool prime = true;
    for (u64 d = 3; d * d <= n; d += 2) {
      if (n % d == 0) {
        prime = false;
        break;
      }
    }
    if (prime) break;
  }
  return n > 0xFFFFFFFFull ? 0 : static_cast<u32>(n);
}

bool CHash::Init(u32 size, u32 poolGrowBy, bool growable) {
  Destroy();
  const u32 tableSize = TableSizeFor(size);
  if (tableSize == 0) return false;
  // calloc zeroes the array, so every bucket starts empty.
  m_pBuckets = static_cast<CHashNode**>(std::calloc(tableSize, sizeof(CHashNode*)));
  m_pPool = new (std::nothrow) CPool();
  if (m_pBuckets == nullptr || m_pPool == nullptr || !m_pPool->Init(poolGrowBy, sizeof(CHashNode), growable)) {
    Destroy();
    return false;
  }
  m_tableSize = tableSize;
  return true;
}

bool CHash::Insert(u32 key, uptr value) {
  if (m_tableSize == 0 || m_pPool == nullptr) return false;
  void* block = m_pPool->Alloc(sizeof(CHashNode));
  if (block == nullptr) return false;
  CHashNode*& bucket = m_pBuckets[key % m_tableSize];
  // The node is built in the pool block and becomes the bucket's new head, linked to the old one.
  bucket = new (block) CHashNode{key, value, bucket};
  return true;
}

bool CHash::Insert(const char* name, uptr value, u32* key) {
  const u32 k = StringToKey(name, false);
  // The key derived from the name is handed back so the caller can later Find or Remove by it.
  if (key != nullptr) *key = k;
  return Insert(k, value);
}

bool CHash::Find(u32 key, uptr* value) const {
  if (m_tableSize == 0) return false;
  for (const CHashNode* n = m_pBuckets[key % m_tableSize]; n != nullptr; n = n->next) {
    if (n->key == key) {
      if (value != nullptr) *value = n->value;
      return true;
    }
  }
  return false;
}

void CHash::Remove(u32 key) {
  if (m_tableSize == 0) return;
  // Walking the link pointers lets the head and inner nodes be unlinked the same way.
  for (CHashNode** link = &m_pBuckets[key % m_tableSize]; *link != nullptr; link = &(*link)->next) {
    CHashNode* n = *link;
    if (n->key == key) {
      *link = n->next;
      m_pPool->Free(n);
      return;
    }
  }
}

// Nodes go back to the pool, but the table and pool stay, so the hash can be filled again without
// Init.
void CHash::RemoveAll() {
  for (u32 i = 0; i < m_tableSize; ++i) {
    CHashNode* n = m_pBuckets[i];
    m_pBuckets[i] = nullptr;
    while (n != nullptr) {
      CHashNode* next = n->next;
      m_pPool->Free(n);
      n = next;
    }
  }
}

CHashNode* CHash::GetBucket(i32 index) const {
  // A negative index becomes a huge unsigned value, so it fails the same check.
  if (static_cast<u32>(index) >= m_tableSize) {
    ASSERT_TEXT(false, "idx < m_tableSize");
    return nullptr;
  }
  return m_pBuckets[index];
}

void CHash::Destroy() {
  std::free(m_pBuckets);
  m_pBuckets = nullptr;
  m_tableSize = 0;
  delete m_pPool;
  m_pPool = nullptr;
}
