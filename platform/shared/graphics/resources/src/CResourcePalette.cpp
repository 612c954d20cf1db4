/*
 * Wraps one heap CPalette as a resource in the same way. CreateHeld builds it, Unload deletes it
 * and clears the pointer, and the size it reports grows with the number of entries.
 */
#include "CResourcePalette.h"

#include <new>

#include "CInputStream.h"
#include "CPalette.h"

CResourcePalette::CResourcePalette() : CResource(ClassId_CResourcePalette) { CResourcePalette::Reset(); }

CResourcePalette::~CResourcePalette() { CResourcePalette::Unload(); }

void CResourcePalette::Unload() {
  delete m_palette;
  m_palette = nullptr;
}

// Four bytes per u32 entry plus a fixed 20, so a palette of 256 entries reports 1024 + 20 = 1044.
u32 CResourcePalette::GetMemorySize() { return m_palette != nullptr ? 4 * m_palette->GetCount() + 20 : 0; }

i32 CResourcePalette::Create(u32 handle, CInputStream* stream, u32 dataClassId) {
  // The loader captures the data class so that CPalette::Load reads the form it names; a null
  // stream makes the loader report failure instead of being dereferenced.
  return CreateHeld(
      m_palette, "m_palette", "!m_palette", handle, stream, [] { return new (std::nothrow) CPalette(); },
      [dataClassId](CPalette* palette, CInputStream* s) { return s != nullptr && palette->Load(*s, dataClassId); });
}

void CResourcePalette::Reset() {
  ASSERT_TEXT(m_palette == nullptr, "m_palette == NULL");
  CResource::Reset();
}
