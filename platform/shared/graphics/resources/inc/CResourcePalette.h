#pragma once
// A palette resource, held as a CPalette.
#include "CResource.h"

class CPalette;

constexpr u32 ClassId_CResourcePalette = StringToKey("CResourcePalette");
static_assert(ClassId_CResourcePalette == 0x625FA174);

class CResourcePalette : public CResource {
 public:
  CResourcePalette();
  ~CResourcePalette() override;

  void Unload() override;
  // 4 * entry count + 20; 0 when nothing is held.
  u32 GetMemorySize() override;
  // The held CPalette (NULL when none).
  void* GetObject() override { return m_palette; }
  // An empty CPalette, loaded from every available byte of the stream in the
  // form dataClassId names (MimeKey_PngPalette, MimeKey_RawPalette) when
  // there is a stream.
  i32 Create(u32 handle, CInputStream* stream, u32 dataClassId) override;
  // Requires that nothing is held.
  void Reset() override;

  CPalette* GetPalette() const { return m_palette; }

 private:
  CPalette* m_palette = nullptr;
};
