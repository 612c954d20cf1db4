#pragma once
// Shared by the BMP and PNG loader fuzz targets: loads one input under a few
// descriptor settings (destination families, colour key, transforms, pitch
// layouts, palettes allocated or given) and touches every byte of a buffer
// that was made, so that a wrongly sized buffer shows up at once.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "BlitRegister.h"
#include "BlitUtil.h"
#include "CArrayInputStream.h"
#include "CRenderSurfaceBuffer.h"
#include "RSBFormat.h"

namespace fuzzimage {

struct Setting {
  u32 dst[4];  // buffer formats for r8g8b8, a8r8g8b8, p16 and p256 sources
  u8 useColorKey;
  u32 colorKey;
  u32 transform;  // 0..6, 7 none
  i32 pitchMode;
  u8 allocatePalette;  // hand Create a null palette pointer to fill
  u8 givePalette;      // hand Create a palette of its own
};

const Setting kSettings[] = {
    {{RSBFormat_R5G6B5, RSBFormat_A4R4G4B4, RSBFormat_R5G6B5, RSBFormat_R5G6B5}, 0, 0, 7, 0, 0, 0},
    {{RSBFormat_X8R8G8B8, RSBFormat_A8R8G8B8, RSBFormat_X14R6G6B6, RSBFormat_A1R5G5B5}, 1, 0xFF00FF, 6, 1, 0, 0},
    {{RSBFormat_A8R8G8B8, RSBFormat_A8R8G8B8, RSBFormat_P16X8R8G8B8, RSBFormat_P256X8R8G8B8}, 0, 0, 3, 0, 1, 0},
    {{RSBFormat_R5G6B5, RSBFormat_A8R8G8B8, RSBFormat_P256X8R8G8B8, RSBFormat_P256X8R8G8B8}, 1, 0x000000, 2, 2, 0, 1},
};

inline u32 Touch(const CRenderSurfaceBuffer& b) {
  u32 sum = 0;
  const u32 bpp = b.m_format & 31;
  const u32 rowBytes = bpp == 0 ? (b.m_width * 4u + 7) / 8 : b.m_width * bpp;
  for (u32 y = 0; y < b.m_height; ++y) {
    const u8* row = b.m_pFirstRow + static_cast<i64>(y) * b.m_pitch;
    for (u32 i = 0; i < rowBytes; ++i) sum += row[i];
  }
  return sum;
}

inline void Run(const uint8_t* data, size_t size, u32 mimeKey) {
  static bool registered = false;
  if (!registered) {
    RegisterBuiltinBlitOps();
    registered = true;
  }
  volatile u32 sink = 0;
  for (const Setting& s : kSettings) {
    CArrayInputStream in;
    in.Open(data, static_cast<u32>(size));
    ImageSourceDesc d;
    d.m_stream = &in;
    d.m_mimeKey = mimeKey;
    d.m_useColorKey = s.useColorKey;
    d.m_colorKey = s.colorKey;
    if (s.transform < 7) ApplySourceImageStreamTransform(&d, s.transform);
    const u32 sources[4][2] = {{RSBFormat_R8G8B8, s.dst[0]},
                               {RSBFormat_A8R8G8B8, s.dst[1]},
                               {RSBFormat_P16X8R8G8B8, s.dst[2]},
                               {RSBFormat_P256X8R8G8B8, s.dst[3]}};
    for (u32 t = 0; t < 2; ++t) {
      for (u32 i = 0; i < 4; ++i) d.m_formatMap[t][i] = {sources[i][0], sources[i][1]};
    }
    u32 given[16] = {};
    u32* palette = s.givePalette ? given : nullptr;
    d.m_paletteCount = 16;
    CRenderSurfaceBuffer b;
    const bool ok = b.Create(0, 0, 0, false, (s.allocatePalette || s.givePalette) ? &palette : nullptr, &d,
                             s.pitchMode, s.pitchMode == 2 ? -1 : 0, nullptr);
    if (ok) {
      const u32 bpp = b.m_format & 31;
      const u64 rowBytes = bpp == 0 ? (b.m_width * 4u + 7) / 8 : u64(b.m_width) * bpp;
      if (b.m_width == 0 || b.m_height == 0 || rowBytes * b.m_height > CRenderSurfaceBuffer::kMaxImageBytes ||
          b.m_pFirstRow == nullptr) {
        std::abort();
      }
      sink = sink + Touch(b);
    }
    if (palette != nullptr && palette != given) {
      sink = sink + palette[255];  // palettes made by the loaders have 256 entries
      std::free(palette);
    }
  }
}

}  // namespace fuzzimage
