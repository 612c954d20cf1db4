#pragma once
// Pixel-format codes. Every pixel buffer, render surface, blit operation and
// palette names its pixel layout by one 32-bit code:
//   bits 0-7   bytes per pixel (0 for formats of less than one byte a pixel)
//   bits 8-11  number of channels
//   bit 12     packed (channels share bytes as bit fields)
//   bit 13     alpha only
//   bit 14     has alpha
//   bit 15     palette (the pixel is an index into a palette)
//   bits 16-31 format number
#include "SvTypes.h"

enum RSBFormat : u32 {
  RSBFormat_Unknown = 0,
  RSBFormat_R4G4B4 = 0x011302,
  RSBFormat_R5G6B5 = 0x021302,
  RSBFormat_B5G6R5 = 0x031302,
  RSBFormat_A1R5G5B5 = 0x045402,
  RSBFormat_R5G5B5A1 = 0x055402,
  RSBFormat_A4R4G4B4 = 0x065402,
  RSBFormat_R4G4B4A4 = 0x075402,
  RSBFormat_X14R6G6B6 = 0x081304,
  RSBFormat_R8G8B8 = 0x090303,
  RSBFormat_B8G8R8 = 0x0A0303,
  RSBFormat_X8R8G8B8 = 0x0B0304,
  RSBFormat_A8R8G8B8 = 0x0C4404,
  RSBFormat_B8G8R8A8 = 0x0D4404,
  RSBFormat_R8G8B8A8 = 0x0E4404,
  RSBFormat_A8B8G8R8 = 0x0F4404,
  RSBFormat_ARGB_fixed = 0x1E4410,
  RSBFormat_RGBA_fixed = 0x1F4410,
  RSBFormat_L8 = 0x280101,
  RSBFormat_A8 = 0x296101,
  RSBFormat_I8 = 0x2A4101,
  RSBFormat_A8L8 = 0x2B4202,
  RSBFormat_P16X8R8G8B8 = 0x328300,
  RSBFormat_P16A8R8G8B8 = 0x33C400,
  RSBFormat_P256X8R8G8B8 = 0x348301,
  RSBFormat_P256A8R8G8B8 = 0x35C401,
  RSBFormat_Z16 = 0x500102,
  RSBFormat_Z32 = 0x520104,
  RSBFormat_S8 = 0x550101,
  RSBFormat_S32 = 0x570104,  // 32-bit stencil plane of render surfaces; has no name
};

// Flag bits of the code.
constexpr u32 RSBFormatFlag_Packed = 0x1000;
constexpr u32 RSBFormatFlag_AlphaOnly = 0x2000;
constexpr u32 RSBFormatFlag_HasAlpha = 0x4000;
constexpr u32 RSBFormatFlag_Palette = 0x8000;

constexpr u32 RSBFormat_GetBytesPerPixel(u32 format) { return format & 0xFF; }
constexpr u32 RSBFormat_GetChannelCount(u32 format) { return (format >> 8) & 0xF; }
constexpr u32 RSBFormat_GetNumber(u32 format) { return format >> 16; }
constexpr bool RSBFormat_IsPacked(u32 format) { return (format & RSBFormatFlag_Packed) != 0; }
constexpr bool RSBFormat_IsAlphaOnly(u32 format) { return (format & RSBFormatFlag_AlphaOnly) != 0; }
constexpr bool RSBFormat_HasAlpha(u32 format) { return (format & RSBFormatFlag_HasAlpha) != 0; }
constexpr bool RSBFormat_IsPalette(u32 format) { return (format & RSBFormatFlag_Palette) != 0; }

// Every known format, in code order.
inline constexpr u32 RSBFormatList[] = {
    RSBFormat_Unknown,      RSBFormat_R4G4B4,       RSBFormat_R5G6B5,       RSBFormat_B5G6R5,
    RSBFormat_A1R5G5B5,     RSBFormat_R5G5B5A1,     RSBFormat_A4R4G4B4,     RSBFormat_R4G4B4A4,
    RSBFormat_X14R6G6B6,    RSBFormat_R8G8B8,       RSBFormat_B8G8R8,       RSBFormat_X8R8G8B8,
    RSBFormat_A8R8G8B8,     RSBFormat_B8G8R8A8,     RSBFormat_R8G8B8A8,     RSBFormat_A8B8G8R8,
    RSBFormat_ARGB_fixed,   RSBFormat_RGBA_fixed,   RSBFormat_L8,           RSBFormat_A8,
    RSBFormat_I8,           RSBFormat_A8L8,         RSBFormat_P16X8R8G8B8,  RSBFormat_P16A8R8G8B8,
    RSBFormat_P256X8R8G8B8, RSBFormat_P256A8R8G8B8, RSBFormat_Z16,          RSBFormat_Z32,
    RSBFormat_S8,           RSBFormat_S32,
};
inline constexpr u32 RSBFormatCount = sizeof(RSBFormatList) / sizeof(RSBFormatList[0]);

// The diagnostic name of a format ("r5g6b5", code 0 is "unknown"); null for
// codes without a name. The depth formats are named only by
// GetFormatNameWithDepth, the lookup used by surface descriptions.
const char16_t* GetFormatName(u32 format);
const char16_t* GetFormatNameWithDepth(u32 format);
