#pragma once
// The pools events and messages are taken from: singletons created on first
// use (the application creates them itself to choose the sizes).
#include <cstddef>

#include "CPool.h"
#include "CSingleton.h"

class CEventPool : public CSingleton {
 public:
  static constexpr u32 kKey = StringToKey("CEventPool");

  // Blocks of sizeof(CEvent), capacity per pool in the chain.
  explicit CEventPool(u32 capacity = 5, bool growable = true);
  ~CEventPool() override;

  // Finds or creates the pool; NULL when there is no singleton table.
  static CEventPool* GetInstance();
  static CEventPool* Find();

  // NULL when size exceeds the block size or no block can be had.
  void* Allocate(std::size_t size);
  void Free(void* block);
  u32 GetBlockSize() const { return m_pool.GetTypeSize(); }

 private:
  CPool m_pool;
};
static_assert(CEventPool::kKey == 0x039167EE);
