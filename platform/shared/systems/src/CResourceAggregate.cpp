/*
 * Resource kind holding a CAggregateTable, made and loaded from a stream through CreateHeld and
 * deleted on Unload or destruction; while a table is held its reported memory size is a fixed 60
 * bytes.
 */
#include "CResourceAggregate.h"

#include <new>

#include "CAggregateTable.h"

CResourceAggregate::CResourceAggregate() : CResource(ClassId_CResourceAggregate) { CResourceAggregate::Reset(); }

CResourceAggregate::~CResourceAggregate() { CResourceAggregate::Unload(); }

void CResourceAggregate::Unload() {
  delete m_aggregate;
  m_aggregate = nullptr;
}

u32 CResourceAggregate::GetMemorySize() { return m_aggregate != nullptr ? 60 : 0; }

i32 CResourceAggregate::Create(u32 handle, CInputStream* stream, u32 /*dataClassId*/) {
  return CreateHeld(
      m_aggregate, "m_aggregate", "!m_aggregate", handle, stream, [] { return new (std::nothrow) CAggregateTable(); },
      [](CAggregateTable* object, CInputStream* s) { return object->LoadWithData(s); });
}

void CResourceAggregate::Reset() {
  // Reset requires the table to be gone already, so Unload comes first.
  ASSERT_TEXT(m_aggregate == nullptr, "m_aggregate == NULL");
  CResource::Reset();
}
