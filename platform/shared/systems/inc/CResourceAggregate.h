#pragma once
// An aggregate: its directory together with its members' data (CAggregateTable).
#include "CResource.h"

class CAggregateTable;

constexpr u32 ClassId_CResourceAggregate = StringToKey("CResourceAggregate");
static_assert(ClassId_CResourceAggregate == 0x35C14556);

class CResourceAggregate : public CResource {
 public:
  CResourceAggregate();
  ~CResourceAggregate() override;

  void Unload() override;
  // 60; 0 when nothing is held.
  u32 GetMemorySize() override;
  // The held CAggregateTable (NULL when none).
  void* GetObject() override { return m_aggregate; }
  // Loads the directory and the data block that follows it.
  i32 Create(u32 handle, CInputStream* stream, u32 dataClassId) override;
  // Requires that nothing is held.
  void Reset() override;

  CAggregateTable* GetAggregate() const { return m_aggregate; }

 private:
  CAggregateTable* m_aggregate = nullptr;
};
