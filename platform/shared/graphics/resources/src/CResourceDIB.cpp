/*
 * Wraps one heap CDIB as a resource. Create builds it through CreateHeld, Unload deletes it and
 * clears the pointer, and the destructor unloads, so the CDIB is freed whenever the resource stops
 * holding it.
 */
#include "CResourceDIB.h"

#include <new>

#include "CDIB.h"
#include "CInputStream.h"

CResourceDIB::CResourceDIB() : CResource(ClassId_CResourceDIB) { CResourceDIB::Reset(); }

CResourceDIB::~CResourceDIB() { CResourceDIB::Unload(); }

void CResourceDIB::Unload() {
  delete m_dib;
  m_dib = nullptr;
}

u32 CResourceDIB::GetMemorySize() { return m_dib != nullptr ? 88 : 0; }

i32 CResourceDIB::Create(u32 handle, CInputStream* stream, u32 /*dataClassId*/) {
  return CreateHeld(
      m_dib, "m_dib", "!m_dib", handle, stream, [] { return new (std::nothrow) CDIB(); },
      [](CDIB* dib, CInputStream* s) { return dib->Load(*s); });
}

void CResourceDIB::Reset() {
  ASSERT_TEXT(m_dib == nullptr, "m_dib == NULL");
  CResource::Reset();
}
