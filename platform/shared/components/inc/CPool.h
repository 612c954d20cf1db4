#pragma once
// Pool of fixed-size blocks. A growable pool that runs out chains an
// overflow pool of the same size behind it; an overflow pool deletes itself
// again once every block it handed out has come back.
#include "CClass.h"
#include "SvTypes.h"

class CPool : public CClass {
 public:
  CPool();
  CPool(u32 capacity, u32 typeSize, bool growable);
  virtual ~CPool();

  CPool(const CPool&) = delete;
  CPool& operator=(const CPool&) = delete;

  // Returns false when the storage could not be allocated (the pool then
  // hands out nothing).
  bool Init(u32 capacity, u32 typeSize, bool growable);

  // size must equal the type size. NULL when a non-growable pool is
  // exhausted or no overflow pool could be made.
  virtual void* Alloc(u32 size);
  // Gives a block back to the pool of the chain that handed it out.
  virtual void Free(void* block);

  u32 GetCapacity() const { return m_capacity; }
  u32 GetTypeSize() const { return m_typeSize; }
  bool IsGrowable() const { return m_growable; }
  CPool* GetParent() const { return m_pParent; }
  CPool* GetOverflow() const { return m_pOverflow; }

 private:
  void Release();
  bool Owns(const u8* p) const { return p >= m_pStorage && p < m_pEnd; }
  void* AllocHere();
  void FreeHere(u8* p);
  size_t BlockIndex(const u8* p) const { return static_cast<size_t>(p - m_pStorage) / m_typeSize; }
  bool IsOnFreeStack(size_t index) const { return (m_pFreeBits[index >> 3] >> (index & 7)) & 1; }
  void SetOnFreeStack(size_t index, bool on);
  // An overflow pool with no overflow of its own and all blocks back
  // unlinks and deletes itself; its parent is then checked in turn.
  void DeleteIfUnused();

  CPool* m_pParent;
  CPool* m_pOverflow;
  u8* m_pStorage;
  u8** m_pFreeStack;
  // One bit per block, set while the block is on the free stack: a block
  // freed twice is caught however many other blocks are still out.
  u8* m_pFreeBits;
  u32 m_freeCount;
  u32 m_capacity;
  u32 m_typeSize;
  u8* m_pNext;
  u8* m_pEnd;
  bool m_growable;
};
