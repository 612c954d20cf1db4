/*
 * Resource kind holding a CResourceKeyList loaded from a stream through CreateHeld; Unload and
 * destruction delete it, and a loaded key list counts as 12 bytes.
 */
#include "CResourceKeyset.h"

#include <new>

#include "CResourceKeyList.h"

CResourceKeyset::CResourceKeyset() : CResource(ClassId_CResourceKeyset) { CResourceKeyset::Reset(); }

CResourceKeyset::~CResourceKeyset() { CResourceKeyset::Unload(); }

void CResourceKeyset::Unload() {
  delete m_keyset;
  m_keyset = nullptr;
}

u32 CResourceKeyset::GetMemorySize() { return m_keyset != nullptr ? 12 : 0; }

i32 CResourceKeyset::Create(u32 handle, CInputStream* stream, u32 /*dataClassId*/) {
  return CreateHeld(
      m_keyset, "m_keyset", "!m_keyset", handle, stream, [] { return new (std::nothrow) CResourceKeyList(); },
      [](CResourceKeyList* object, CInputStream* s) { return object->Load(s); });
}

void CResourceKeyset::Reset() {
  // The key list must be unloaded before Reset.
  ASSERT_TEXT(m_keyset == nullptr, "m_keyset == NULL");
  CResource::Reset();
}
