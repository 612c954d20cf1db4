/*
 * Holds one wide string as a resource. Create hands CreateHeld a maker that builds a CStrWChar
 * with nothrow new and a reader that fills it from the stream with the data class; Unload frees
 * it, and the destructor unloads.
 */
#include "CResourceStrWChar.h"

#include <new>

#include "CStrWChar.h"

CResourceStrWChar::CResourceStrWChar() : CResource(ClassId_CResourceStrWChar) { CResourceStrWChar::Reset(); }

CResourceStrWChar::~CResourceStrWChar() { CResourceStrWChar::Unload(); }

void CResourceStrWChar::Unload() {
  delete m_str;
  m_str = nullptr;
}

// Two bytes per character plus 4, e.g. 10 characters report 24; 0 while no string is held.
u32 CResourceStrWChar::GetMemorySize() { return m_str != nullptr ? 2 * static_cast<u32>(m_str->GetLength()) + 4 : 0; }

i32 CResourceStrWChar::Create(u32 handle, CInputStream* stream, u32 dataClassId) {
  return CreateHeld(
      m_str, "m_str", "!m_str", handle, stream, [] { return new (std::nothrow) CStrWChar(); },
      [dataClassId](CStrWChar* object, CInputStream* s) { return object->ReadFromStream(s, dataClassId); });
}

void CResourceStrWChar::Reset() {
  ASSERT_TEXT(m_str == nullptr, "m_str == NULL");
  CResource::Reset();
}
