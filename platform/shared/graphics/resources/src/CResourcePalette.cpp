#include "CResourcePalette.h"

#include <new>

#include "CInputStream.h"
#include "CPalette.h"

namespace {

// Reads every available byte of the stream and loads the palette from them.
bool LoadPalette(CPalette* palette, CInputStream* stream, u32 dataClassId) {
  const u32 size = stream->Available();
  u8* bytes = nullptr;
  if (size != 0) {
    bytes = new (std::nothrow) u8[size];
    if (bytes == nullptr) return false;
    stream->Read(bytes, size);
    if (stream->GetFail()) {
      delete[] bytes;
      return false;
    }
  }
  const bool loaded = palette->Load(bytes, size, dataClassId);
  delete[] bytes;
  return loaded;
}

}  // namespace

CResourcePalette::CResourcePalette() : CResource(ClassId_CResourcePalette) { CResourcePalette::Reset(); }

CResourcePalette::~CResourcePalette() { CResourcePalette::Unload(); }

void CResourcePalette::Unload() {
  delete m_palette;
  m_palette = nullptr;
}

u32 CResourcePalette::GetMemorySize() { return m_palette != nullptr ? 4 * m_palette->GetCount() + 20 : 0; }

i32 CResourcePalette::Create(u32 handle, CInputStream* stream, u32 dataClassId) {
  return CreateHeld(
      m_palette, "m_palette", "!m_palette", handle, stream, [] { return new (std::nothrow) CPalette(); },
      [dataClassId](CPalette* palette, CInputStream* s) { return LoadPalette(palette, s, dataClassId); });
}

void CResourcePalette::Reset() {
  ASSERT_TEXT(m_palette == nullptr, "m_palette == NULL");
  CResource::Reset();
}
