#pragma once
// Colour values and the per-format channel readers and one-pixel conversions.
//
// A CColor holds four signed 32-bit channel words a, r, g, b. An 8-bit value v
// is kept as v * 257 (255 becomes 0xFFFF); reading back gives (word >> 8)
// clamped to 0..255. Words outside 0..0xFFFF are legal intermediate results.
// The memory image of a CColor is exactly one RSBFormat_ARGB_fixed pixel.
//
// The channel readers take a pointer to one pixel (no alignment needed) and
// return the channel widened to 8 bits. Multi-byte pixels are little-endian in
// memory: 16-bit pixels are byte 0 | byte 1 << 8, 32-bit pixels one word.
#include <cstring>

#include "RSBFormat.h"
#include "SvTypes.h"

namespace svcolor {
inline u32 Load16(const void* p) {
  const u8* b = static_cast<const u8*>(p);
  return static_cast<u32>(b[0]) | static_cast<u32>(b[1]) << 8;
}
inline u32 Load32(const void* p) {
  u32 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
inline i32 LoadI32(const void* p) {
  i32 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
inline u8 Clamp8(i32 word) {
  const i32 v = word >> 8;
  return static_cast<u8>(v < 0 ? 0 : (v > 255 ? 255 : v));
}
// Widening of an n-bit field: "replicate high" repeats the top bits of the
// field in the low bits, "replicate low" repeats its low bits.
inline u8 High5(u32 v) { return static_cast<u8>(v << 3 | v >> 2); }
inline u8 Low5(u32 v) { return static_cast<u8>(v << 3 | (v & 7)); }
inline u8 Low6(u32 v) { return static_cast<u8>(v << 2 | (v & 3)); }
inline u8 Nibble(u32 v) { return static_cast<u8>(v << 4 | v); }
}  // namespace svcolor

class CColor {
 public:
  i32 m_a = 0;
  i32 m_r = 0;
  i32 m_g = 0;
  i32 m_b = 0;

  void SetRaw(i32 a, i32 r, i32 g, i32 b) {
    m_a = a;
    m_r = r;
    m_g = g;
    m_b = b;
  }
  // Each value is taken modulo 256.
  void SetARGB8(u32 a, u32 r, u32 g, u32 b) {
    m_a = static_cast<i32>((a & 0xFF) * 257);
    m_r = static_cast<i32>((r & 0xFF) * 257);
    m_g = static_cast<i32>((g & 0xFF) * 257);
    m_b = static_cast<i32>((b & 0xFF) * 257);
  }
  u8 GetA8() const { return svcolor::Clamp8(m_a); }
  u8 GetR8() const { return svcolor::Clamp8(m_r); }
  u8 GetG8() const { return svcolor::Clamp8(m_g); }
  u8 GetB8() const { return svcolor::Clamp8(m_b); }

  // Reads one pixel of the given format into the colour. Formats without
  // readers (palette, luminance, alpha-only, depth, stencil, named-only,
  // unknown) leave the colour unchanged; the result tells whether it was set.
  bool SetFromPixel(u32 format, const void* pixel);

  // Channels of a 32-bit 0xAARRGGBB (or 0xXXRRGGBB) word.
  static u8 GetRed(const void* p) { return static_cast<u8>(svcolor::Load32(p) >> 16); }
  static u8 GetGreen(const void* p) { return static_cast<u8>(svcolor::Load32(p) >> 8); }
  static u8 GetBlue(const void* p) { return static_cast<u8>(svcolor::Load32(p)); }

  // r5g6b5: red bits 11-15, green 5-10, blue 0-4.
  static u8 GetR8_R5G6B5(const void* p) {
    const u32 v = svcolor::Load16(p) & 0xF800;
    return static_cast<u8>(v >> 8 | v >> 13);
  }
  static u8 GetG8_R5G6B5(const void* p) {
    const u32 v = svcolor::Load16(p) & 0x7E0;
    return static_cast<u8>((v >> 3 | v >> 8) & 0xFF);
  }
  static u8 GetB8_R5G6B5(const void* p) { return svcolor::High5(svcolor::Load16(p) & 0x1F); }

  // b5g6r5: blue bits 11-15, green 5-10, red 0-4.
  static u8 GetR8_B5G6R5(const void* p) { return svcolor::Low5(svcolor::Load16(p) & 0x1F); }
  static u8 GetG8_B5G6R5(const void* p) { return svcolor::Low6(svcolor::Load16(p) >> 5 & 0x3F); }
  static u8 GetB8_B5G6R5(const void* p) { return svcolor::Low5(svcolor::Load16(p) >> 11 & 0x1F); }

  // a1r5g5b5: alpha bit 15, red 10-14, green 5-9, blue 0-4.
  static u8 GetA8_A1R5G5B5(const void* p) { return (svcolor::Load16(p) & 0x8000) ? 255 : 0; }
  static u8 GetR8_A1R5G5B5(const void* p) { return svcolor::High5(svcolor::Load16(p) >> 10 & 0x1F); }
  static u8 GetG8_A1R5G5B5(const void* p) { return svcolor::High5(svcolor::Load16(p) >> 5 & 0x1F); }
  static u8 GetB8_A1R5G5B5(const void* p) { return svcolor::High5(svcolor::Load16(p) & 0x1F); }

  // r5g5b5a1: red bits 11-15, green 6-10, blue 1-5, alpha bit 0.
  static u8 GetA8_R5G5B5A1(const void* p) { return (svcolor::Load16(p) & 1) ? 255 : 0; }
  static u8 GetR8_R5G5B5A1(const void* p) { return svcolor::Low5(svcolor::Load16(p) >> 11 & 0x1F); }
  static u8 GetG8_R5G5B5A1(const void* p) { return svcolor::Low5(svcolor::Load16(p) >> 6 & 0x1F); }
  static u8 GetB8_R5G5B5A1(const void* p) { return svcolor::Low5(svcolor::Load16(p) >> 1 & 0x1F); }

  // a4r4g4b4: alpha bits 12-15, red 8-11, green 4-7, blue 0-3.
  static u8 GetA8_A4R4G4B4(const void* p) { return svcolor::Nibble(svcolor::Load16(p) >> 12 & 0xF); }
  static u8 GetR8_A4R4G4B4(const void* p) { return svcolor::Nibble(svcolor::Load16(p) >> 8 & 0xF); }
  static u8 GetG8_A4R4G4B4(const void* p) { return svcolor::Nibble(svcolor::Load16(p) >> 4 & 0xF); }
  static u8 GetB8_A4R4G4B4(const void* p) { return svcolor::Nibble(svcolor::Load16(p) & 0xF); }

  // r4g4b4a4: red bits 12-15, green 8-11, blue 4-7, alpha 0-3.
  static u8 GetA8_R4G4B4A4(const void* p) { return svcolor::Nibble(svcolor::Load16(p) & 0xF); }
  static u8 GetR8_R4G4B4A4(const void* p) { return svcolor::Nibble(svcolor::Load16(p) >> 12 & 0xF); }
  static u8 GetG8_R4G4B4A4(const void* p) { return svcolor::Nibble(svcolor::Load16(p) >> 8 & 0xF); }
  static u8 GetB8_R4G4B4A4(const void* p) { return svcolor::Nibble(svcolor::Load16(p) >> 4 & 0xF); }

  // x14r6g6b6: red bits 12-17, green 6-11, blue 0-5; bits 18-31 unused.
  static u8 GetR8_X14R6G6B6(const void* p) { return svcolor::Low6(svcolor::Load32(p) >> 12 & 0x3F); }
  static u8 GetG8_X14R6G6B6(const void* p) { return svcolor::Low6(svcolor::Load32(p) >> 6 & 0x3F); }
  static u8 GetB8_X14R6G6B6(const void* p) { return svcolor::Low6(svcolor::Load32(p) & 0x3F); }

  // a8r8g8b8: 0xAARRGGBB.
  static u8 GetA8_A8R8G8B8(const void* p) { return static_cast<u8>(svcolor::Load32(p) >> 24); }
  static u8 GetR8_A8R8G8B8(const void* p) { return static_cast<u8>(svcolor::Load32(p) >> 16); }
  static u8 GetG8_A8R8G8B8(const void* p) { return static_cast<u8>(svcolor::Load32(p) >> 8); }
  static u8 GetB8_A8R8G8B8(const void* p) { return static_cast<u8>(svcolor::Load32(p)); }

  // a8b8g8r8: 0xAABBGGRR.
  static u8 GetA8_A8B8G8R8(const void* p) { return static_cast<u8>(svcolor::Load32(p) >> 24); }
  static u8 GetR8_A8B8G8R8(const void* p) { return static_cast<u8>(svcolor::Load32(p)); }
  static u8 GetG8_A8B8G8R8(const void* p) { return static_cast<u8>(svcolor::Load32(p) >> 8); }
  static u8 GetB8_A8B8G8R8(const void* p) { return static_cast<u8>(svcolor::Load32(p) >> 16); }

  // rgba_fixed: four 32-bit words r, g, b, a, each read as (word >> 8) clamped.
  static u8 GetR8_RGBA_fixed(const void* p) { return svcolor::Clamp8(svcolor::LoadI32(p)); }
  static u8 GetG8_RGBA_fixed(const void* p) { return svcolor::Clamp8(svcolor::LoadI32(static_cast<const u8*>(p) + 4)); }
  static u8 GetB8_RGBA_fixed(const void* p) { return svcolor::Clamp8(svcolor::LoadI32(static_cast<const u8*>(p) + 8)); }
  static u8 GetA8_RGBA_fixed(const void* p) { return svcolor::Clamp8(svcolor::LoadI32(static_cast<const u8*>(p) + 12)); }
};

static_assert(sizeof(CColor) == 16, "a CColor is one argb_fixed pixel");

// Packs four 8-bit channels as a << 24 | r << 16 | g << 8 | b.
constexpr u32 MakeARGB(u8 a, u8 r, u8 g, u8 b) {
  return static_cast<u32>(a) << 24 | static_cast<u32>(r) << 16 | static_cast<u32>(g) << 8 | b;
}

// One pixel to a fixed destination format. Accepted sources: r5g6b5,
// x14r6g6b6, r8g8b8, x8r8g8b8, a8r8g8b8, a8b8g8r8, argb_fixed and rgba_fixed;
// any other source gives 0. Sources without alpha count as alpha 255.
// Channels are truncated, never rounded.
u16 ConvertColorToR5G6B5(u32 format, const void* pixel);
u32 ConvertColorToX8R8G8B8(u32 format, const void* pixel);
u32 ConvertColorToA8R8G8B8(u32 format, const void* pixel);
u32 ConvertColorToA8B8G8R8(u32 format, const void* pixel);

// One pixel from srcFormat at src to dstFormat at dst. Destinations:
// a8b8g8r8, a8r8g8b8, x8r8g8b8 (32 bits stored), r5g6b5 (16 bits stored) and
// argb_fixed (a CColor, 16 bytes, every source with readers accepted).
// Returns false and writes nothing for any other destination, and for a
// source the destination does not accept.
bool ConvertColorToFormat(u32 srcFormat, const void* src, u32 dstFormat, void* dst);

// The depth-aware conversion used by pixel buffers and blit operations:
// destinations a8r8g8b8, r5g6b5, x8r8g8b8 and argb_fixed only. A Z32 source is
// a depth value: stored unchanged as 32 bits, as its high 16 bits for r5g6b5,
// and in all four channels for argb_fixed. Other sources convert as in
// ConvertColorToFormat.
bool ConvertColor(u32 srcFormat, const void* src, u32 dstFormat, void* dst);

// The depth value of one pixel: the 32-bit value for Z32, 0 for every other format.
u32 GetPixelDepth(u32 format, const void* pixel);
