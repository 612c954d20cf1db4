#pragma once
// A list of keys (CResourceKeyList).
#include "CResource.h"

class CResourceKeyList;

constexpr u32 ClassId_CResourceKeyset = StringToKey("CResourceKeyset");
static_assert(ClassId_CResourceKeyset == 0xE790BD00);

class CResourceKeyset : public CResource {
 public:
  CResourceKeyset();
  ~CResourceKeyset() override;

  void Unload() override;
  // 12; 0 when nothing is held.
  u32 GetMemorySize() override;
  // The held CResourceKeyList (NULL when none).
  void* GetObject() override { return m_keyset; }
  // Loads a u16 count, then count u32 keys.
  i32 Create(u32 handle, CInputStream* stream, u32 dataClassId) override;
  // Requires that nothing is held.
  void Reset() override;

  CResourceKeyList* GetKeyset() const { return m_keyset; }

 private:
  CResourceKeyList* m_keyset = nullptr;
};
