#pragma once
// The pool messages are taken from (see CEventPool).
#include <cstddef>

#include "CPool.h"
#include "CSingleton.h"

class CMessagePool : public CSingleton {
 public:
  static constexpr u32 kKey = StringToKey("CMessagePool");

  // Blocks of sizeof(CMessage) (room for 8 arguments).
  explicit CMessagePool(u32 capacity = 10, bool growable = true);
  ~CMessagePool() override;

  static CMessagePool* GetInstance();
  static CMessagePool* Find();

  void* Allocate(std::size_t size);
  void Free(void* block);
  u32 GetBlockSize() const { return m_pool.GetTypeSize(); }

 private:
  CPool m_pool;
};
static_assert(CMessagePool::kKey == 0x571812B8);
