/*
 * Resource kind holding a CBinary loaded from a stream with the requested data class id; Unload
 * and destruction delete it, and its memory size is the binary's size plus 20.
 */
#include "CResourceBinary.h"

#include <new>

#include "CBinary.h"

CResourceBinary::CResourceBinary() : CResource(ClassId_CResourceBinary) { CResourceBinary::Reset(); }

CResourceBinary::~CResourceBinary() { CResourceBinary::Unload(); }

void CResourceBinary::Unload() {
  delete m_binary;
  m_binary = nullptr;
}

u32 CResourceBinary::GetMemorySize() { return m_binary != nullptr ? m_binary->GetSize() + 20 : 0; }

i32 CResourceBinary::Create(u32 handle, CInputStream* stream, u32 dataClassId) {
  return CreateHeld(
      m_binary, "m_binary", "!m_binary", handle, stream, [] { return new (std::nothrow) CBinary(); },
      [dataClassId](CBinary* object, CInputStream* s) { return object->Load(s, dataClassId); });
}

void CResourceBinary::Reset() {
  // The binary must be unloaded before Reset.
  ASSERT_TEXT(m_binary == nullptr, "m_binary == NULL");
  CResource::Reset();
}
