#include "CPool.h"

#include <cstdlib>
#include <new>

#include "Debug.h"

CPool::CPool()
    : CClass(ClassId_CPool),
      m_pParent(nullptr),
      m_pOverflow(nullptr),
      m_pStorage(nullptr),
      m_pFreeStack(nullptr),
      m_pFreeBits(nullptr),
      m_freeCount(0),
      m_capacity(0),
      m_typeSize(0),
      m_pNext(nullptr),
      m_pEnd(nullptr),
      m_growable(false) {}

CPool::CPool(u32 capacity, u32 typeSize, bool growable) : CPool() { Init(capacity, typeSize, growable); }

CPool::~CPool() { Release(); }

void CPool::Release() {
  // The rest of the chain is deleted one pool at a time, not recursively.
  CPool* p = m_pOverflow;
  m_pOverflow = nullptr;
  while (p != nullptr) {
    CPool* next = p->m_pOverflow;
    p->m_pOverflow = nullptr;
    p->m_pParent = nullptr;
    delete p;
    p = next;
  }
  std::free(m_pStorage);
  std::free(m_pFreeStack);
  std::free(m_pFreeBits);
  m_pStorage = nullptr;
  m_pFreeStack = nullptr;
  m_pFreeBits = nullptr;
  m_pNext = nullptr;
  m_pEnd = nullptr;
  m_freeCount = 0;
}

bool CPool::Init(u32 capacity, u32 typeSize, bool growable) {
  Release();
  m_pParent = nullptr;
  m_capacity = capacity;
  m_typeSize = typeSize;
  m_growable = growable;
  if (capacity == 0 || typeSize == 0) return false;

  const size_t bytes = static_cast<size_t>(capacity) * typeSize;
  m_pStorage = static_cast<u8*>(std::malloc(bytes));
  m_pFreeStack = static_cast<u8**>(std::malloc(static_cast<size_t>(capacity) * sizeof(u8*)));
  m_pFreeBits = static_cast<u8*>(std::calloc((static_cast<size_t>(capacity) + 7) / 8, 1));
  if (m_pStorage == nullptr || m_pFreeStack == nullptr || m_pFreeBits == nullptr) {
    Release();
    return false;
  }
  m_pNext = m_pStorage;
  m_pEnd = m_pStorage + bytes;
  return true;
}

void CPool::SetOnFreeStack(size_t index, bool on) {
  const u8 bit = static_cast<u8>(1u << (index & 7));
  if (on) {
    m_pFreeBits[index >> 3] |= bit;
  } else {
    m_pFreeBits[index >> 3] &= static_cast<u8>(~bit);
  }
}

void* CPool::AllocHere() {
  if (m_freeCount > 0) {
    u8* block = m_pFreeStack[--m_freeCount];
    SetOnFreeStack(BlockIndex(block), false);
    return block;
  }
  if (m_pNext < m_pEnd) {
    u8* block = m_pNext;
    m_pNext += m_typeSize;
    return block;
  }
  return nullptr;
}

void* CPool::Alloc(u32 size) {
  if (size != m_typeSize) {
    ASSERT_TEXT(false, "size == m_typeSize");
    return nullptr;
  }
  // A pool without storage (never initialised, or its storage could not be
  // had) hands out nothing and never grows.
  if (m_pStorage == nullptr) return nullptr;

  CPool* pool = this;
  for (;;) {
    if (void* block = pool->AllocHere()) return block;
    if (pool->m_pOverflow == nullptr) {
      if (!pool->m_growable) return nullptr;
      CPool* overflow = new (std::nothrow) CPool();
      if (overflow == nullptr) return nullptr;
      if (!overflow->Init(pool->m_capacity, pool->m_typeSize, true)) {
        delete overflow;
        return nullptr;
      }
      overflow->m_pParent = pool;
      pool->m_pOverflow = overflow;
    }
    pool = pool->m_pOverflow;
  }
}

void CPool::FreeHere(u8* p) {
  const size_t offset = static_cast<size_t>(p - m_pStorage);
  // Blocks never handed out, pointers into the middle of a block and a block
  // already on the free stack (freed twice) are refused.
  if (p >= m_pNext || offset % m_typeSize != 0 || IsOnFreeStack(offset / m_typeSize)) {
    ASSERT_NOT_REACHED();
    return;
  }
  SetOnFreeStack(offset / m_typeSize, true);
  m_pFreeStack[m_freeCount++] = p;
}

void CPool::DeleteIfUnused() {
  CPool* pool = this;
  while (pool->m_pParent != nullptr && pool->m_pOverflow == nullptr &&
         static_cast<size_t>(pool->m_freeCount) * pool->m_typeSize ==
             static_cast<size_t>(pool->m_pNext - pool->m_pStorage)) {
    CPool* parent = pool->m_pParent;
    parent->m_pOverflow = nullptr;
    pool->m_pParent = nullptr;
    delete pool;
    pool = parent;
  }
}

void CPool::Free(void* block) {
  if (block == nullptr) return;
  u8* p = static_cast<u8*>(block);
  for (CPool* pool = this; pool != nullptr; pool = pool->m_pOverflow) {
    if (pool->Owns(p)) {
      pool->FreeHere(p);
      // May delete pool and emptied overflow pools before it, this one
      // included when it is an overflow pool: nothing is touched afterwards.
      pool->DeleteIfUnused();
      return;
    }
  }
  ASSERT_NOT_REACHED();
}
