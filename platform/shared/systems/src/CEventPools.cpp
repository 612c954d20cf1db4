/*
 * Provides the pools behind CEvent and CMessage allocation as singletons, created on demand once
 * the app's singleton table exists. Each pool's block size is the size of its class. A larger
 * request fails with an assert, and a smaller one still takes a whole block. Find looks a pool up
 * without creating it, which is what the delete paths use.
 */
#include "CApp.h"
#include "CEvent.h"
#include "CEventPool.h"
#include "CMessage.h"
#include "CMessagePool.h"
#include "Debug.h"

namespace {

void* AllocateFrom(CPool& pool, std::size_t size) {
  if (size > pool.GetTypeSize()) {
    ASSERT_TEXT(false, "size <= block size");
    return nullptr;
  }
  // The pool always hands out a full block, whatever size was requested.
  return pool.Alloc(pool.GetTypeSize());
}

}  // namespace

CEventPool::CEventPool(u32 capacity, bool growable) : CSingleton(kKey), m_pool(capacity, sizeof(CEvent), growable) {}

CEventPool::~CEventPool() {}

CEventPool* CEventPool::Find() { return static_cast<CEventPool*>(CSingleton::Find(kKey)); }

CEventPool* CEventPool::GetInstance() {
  if (CApp::GetSingletonTable() == nullptr) return nullptr;
  return GetOrCreateSingleton<CEventPool>(kKey);
}

void* CEventPool::Allocate(std::size_t size) { return AllocateFrom(m_pool, size); }

void CEventPool::Free(void* block) { m_pool.Free(block); }

CMessagePool::CMessagePool(u32 capacity, bool growable) : CSingleton(kKey), m_pool(capacity, sizeof(CMessage), growable) {}

CMessagePool::~CMessagePool() {}

CMessagePool* CMessagePool::Find() { return static_cast<CMessagePool*>(CSingleton::Find(kKey)); }

CMessagePool* CMessagePool::GetInstance() {
  if (CApp::GetSingletonTable() == nullptr) return nullptr;
  return GetOrCreateSingleton<CMessagePool>(kKey);
}

void* CMessagePool::Allocate(std::size_t size) { return AllocateFrom(m_pool, size); }

void CMessagePool::Free(void* block) { m_pool.Free(block); }
