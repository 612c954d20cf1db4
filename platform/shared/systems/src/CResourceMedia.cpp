/*
 * Holds one binary blob as a resource. Create hands CreateHeld a maker that builds a CBinary with
 * nothrow new and a loader that reads it from the stream with the data class; Unload frees it, and
 * the destructor unloads.
 */
#include "CResourceMedia.h"

#include <new>

#include "CBinary.h"

CResourceMedia::CResourceMedia() : CResource(ClassId_CResourceMedia) { CResourceMedia::Reset(); }

CResourceMedia::~CResourceMedia() { CResourceMedia::Unload(); }

void CResourceMedia::Unload() {
  delete m_media;
  m_media = nullptr;
}

// 0 while nothing is held; otherwise the blob's size plus 20.
u32 CResourceMedia::GetMemorySize() { return m_media != nullptr ? m_media->GetSize() + 20 : 0; }

i32 CResourceMedia::Create(u32 handle, CInputStream* stream, u32 dataClassId) {
  return CreateHeld(
      m_media, "m_media", "!m_media", handle, stream, [] { return new (std::nothrow) CBinary(); },
      [dataClassId](CBinary* object, CInputStream* s) { return object->Load(s, dataClassId); });
}

void CResourceMedia::Reset() {
  ASSERT_TEXT(m_media == nullptr, "m_media == NULL");
  CResource::Reset();
}
