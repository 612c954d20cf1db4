/*
 * Converts single pixels between the renderer's formats. Packed destinations (R5G6B5, X8R8G8B8,
 * A8R8G8B8, A8B8G8R8) go through ReadArgb8, which expands eight accepted sources to 8-bit channels
 * that a Pack function then narrows; a source already in the destination's format is copied as
 * stored. The fixed-point CColor destination goes through SetFromPixel instead, which accepts a
 * wider set of sources. ConvertColor adds depth sources on top of ConvertColorToFormat, and an
 * unaccepted pair is reported as false or 0 rather than written.
 */
#include "CColor.h"

#include <cstring>

namespace {

// Plain 8-bit channels, the common form between reading a source and packing it into a
// destination.
struct Argb8 {
  u8 a, r, g, b;
};

// The 8-bit channels of one pixel of the eight sources that the fixed
// destination conversions accept; false for any other source.
bool ReadArgb8(u32 format, const void* p, Argb8* out) {
  const u8* bytes = static_cast<const u8*>(p);
  switch (format) {
    case RSBFormat_R5G6B5:
      *out = {255, CColor::GetR8_R5G6B5(p), CColor::GetG8_R5G6B5(p), CColor::GetB8_R5G6B5(p)};
      return true;
    case RSBFormat_X14R6G6B6:
      *out = {255, CColor::GetR8_X14R6G6B6(p), CColor::GetG8_X14R6G6B6(p), CColor::GetB8_X14R6G6B6(p)};
      return true;
    // Raw bytes in memory order: blue at the lowest address, red at the highest.
    case RSBFormat_R8G8B8:
      *out = {255, bytes[2], bytes[1], bytes[0]};
      return true;
    case RSBFormat_X8R8G8B8:
      *out = {255, CColor::GetRed(p), CColor::GetGreen(p), CColor::GetBlue(p)};
      return true;
    case RSBFormat_A8R8G8B8:
      *out = {CColor::GetA8_A8R8G8B8(p), CColor::GetR8_A8R8G8B8(p), CColor::GetG8_A8R8G8B8(p),
              CColor::GetB8_A8R8G8B8(p)};
      return true;
    case RSBFormat_A8B8G8R8:
      *out = {CColor::GetA8_A8B8G8R8(p), CColor::GetR8_A8B8G8R8(p), CColor::GetG8_A8B8G8R8(p),
              CColor::GetB8_A8B8G8R8(p)};
      return true;
    // memcpy copies the stored CColor byte-wise, so p needs no CColor alignment.
    case RSBFormat_ARGB_fixed: {
      CColor c;
      std::memcpy(&c, p, sizeof c);
      *out = {c.GetA8(), c.GetR8(), c.GetG8(), c.GetB8()};
      return true;
    }
    case RSBFormat_RGBA_fixed:
      *out = {CColor::GetA8_RGBA_fixed(p), CColor::GetR8_RGBA_fixed(p), CColor::GetG8_RGBA_fixed(p),
              CColor::GetB8_RGBA_fixed(p)};
      return true;
    // The 1-bit and 4-bit alpha formats and B5G6R5 are not read here, so the packed destinations
    // refuse them while the CColor destination takes them through SetFromPixel.
    default:
      return false;
  }
}

// Keeps the top bits of each channel: r 255, g 128, b 64 gives 31 << 11 | 32 << 5 | 8 = 0xFC08.
u16 PackR5G6B5(const Argb8& c) { return static_cast<u16>((c.b >> 3) | (c.g >> 2) << 5 | (c.r >> 3) << 11); }
// The top byte is forced to 0xFF whatever the source's alpha, so a translucent source loses its
// alpha here.
u32 PackX8R8G8B8(const Argb8& c) { return 0xFF000000u | static_cast<u32>(c.r) << 16 | static_cast<u32>(c.g) << 8 | c.b; }
u32 PackA8R8G8B8(const Argb8& c) { return MakeARGB(c.a, c.r, c.g, c.b); }
// The same channels as A8R8G8B8 with red and blue swapped: red lands in the lowest byte.
u32 PackA8B8G8R8(const Argb8& c) {
  return static_cast<u32>(c.a) << 24 | static_cast<u32>(c.b) << 16 | static_cast<u32>(c.g) << 8 | c.r;
}

// Each conversion copies a source of its own format unchanged; false when the
// source is not accepted.
bool ToR5G6B5(u32 format, const void* p, u16* out) {
  if (format == RSBFormat_R5G6B5) {
    *out = static_cast<u16>(svcolor::Load16(p));
    return true;
  }
  Argb8 c;
  if (!ReadArgb8(format, p, &c)) return false;
  *out = PackR5G6B5(c);
  return true;
}
bool ToX8R8G8B8(u32 format, const void* p, u32* out) {
  if (format == RSBFormat_X8R8G8B8) {
    *out = svcolor::Load32(p);
    return true;
  }
  Argb8 c;
  if (!ReadArgb8(format, p, &c)) return false;
  *out = PackX8R8G8B8(c);
  return true;
}
bool ToA8R8G8B8(u32 format, const void* p, u32* out) {
  if (format == RSBFormat_A8R8G8B8) {
    *out = svcolor::Load32(p);
    return true;
  }
  Argb8 c;
  if (!ReadArgb8(format, p, &c)) return false;
  *out = PackA8R8G8B8(c);
  return true;
}
bool ToA8B8G8R8(u32 format, const void* p, u32* out) {
  if (format == RSBFormat_A8B8G8R8) {
    *out = svcolor::Load32(p);
    return true;
  }
  Argb8 c;
  if (!ReadArgb8(format, p, &c)) return false;
  *out = PackA8B8G8R8(c);
  return true;
}

// memcpy stores the value with no alignment demand on dst, in the machine's byte order.
void Store32(void* dst, u32 v) { std::memcpy(dst, &v, sizeof v); }
void Store16(void* dst, u16 v) { std::memcpy(dst, &v, sizeof v); }

}  // namespace

// Loads any of thirteen source formats into this colour; any other format returns false and leaves
// the colour as it was.
bool CColor::SetFromPixel(u32 format, const void* p) {
  const u8* bytes = static_cast<const u8*>(p);
  switch (format) {
    case RSBFormat_R5G6B5:
      SetARGB8(255, GetR8_R5G6B5(p), GetG8_R5G6B5(p), GetB8_R5G6B5(p));
      return true;
    case RSBFormat_B5G6R5:
      SetARGB8(255, GetR8_B5G6R5(p), GetG8_B5G6R5(p), GetB8_B5G6R5(p));
      return true;
    case RSBFormat_X14R6G6B6:
      SetARGB8(255, GetR8_X14R6G6B6(p), GetG8_X14R6G6B6(p), GetB8_X14R6G6B6(p));
      return true;
    case RSBFormat_A1R5G5B5:
      SetARGB8(GetA8_A1R5G5B5(p), GetR8_A1R5G5B5(p), GetG8_A1R5G5B5(p), GetB8_A1R5G5B5(p));
      return true;
    case RSBFormat_R5G5B5A1:
      SetARGB8(GetA8_R5G5B5A1(p), GetR8_R5G5B5A1(p), GetG8_R5G5B5A1(p), GetB8_R5G5B5A1(p));
      return true;
    case RSBFormat_A4R4G4B4:
      SetARGB8(GetA8_A4R4G4B4(p), GetR8_A4R4G4B4(p), GetG8_A4R4G4B4(p), GetB8_A4R4G4B4(p));
      return true;
    case RSBFormat_R4G4B4A4:
      SetARGB8(GetA8_R4G4B4A4(p), GetR8_R4G4B4A4(p), GetG8_R4G4B4A4(p), GetB8_R4G4B4A4(p));
      return true;
    case RSBFormat_A8R8G8B8:
      SetARGB8(GetA8_A8R8G8B8(p), GetR8_A8R8G8B8(p), GetG8_A8R8G8B8(p), GetB8_A8R8G8B8(p));
      return true;
    case RSBFormat_A8B8G8R8:
      SetARGB8(GetA8_A8B8G8R8(p), GetR8_A8B8G8R8(p), GetG8_A8B8G8R8(p), GetB8_A8B8G8R8(p));
      return true;
    case RSBFormat_R8G8B8:
      SetARGB8(255, bytes[2], bytes[1], bytes[0]);
      return true;
    case RSBFormat_X8R8G8B8:
      SetARGB8(255, GetRed(p), GetGreen(p), GetBlue(p));
      return true;
    case RSBFormat_ARGB_fixed:
      // The pixel is a raw copy of a CColor object, so it replaces every byte of this one.
      std::memcpy(this, p, sizeof *this);
      return true;
    // Four 32-bit words: the one at byte 12 is passed first to SetRaw, then those at bytes 0, 4
    // and 8.
    case RSBFormat_RGBA_fixed:
      SetRaw(svcolor::LoadI32(bytes + 12), svcolor::LoadI32(bytes), svcolor::LoadI32(bytes + 4),
             svcolor::LoadI32(bytes + 8));
      return true;
    default:
      return false;
  }
}

// Zero stands for an unaccepted source, so it cannot be told apart from a pixel that converts to
// 0.
u16 ConvertColorToR5G6B5(u32 format, const void* pixel) {
  u16 v = 0;
  return ToR5G6B5(format, pixel, &v) ? v : 0;
}
u32 ConvertColorToX8R8G8B8(u32 format, const void* pixel) {
  u32 v = 0;
  return ToX8R8G8B8(format, pixel, &v) ? v : 0;
}
u32 ConvertColorToA8R8G8B8(u32 format, const void* pixel) {
  u32 v = 0;
  return ToA8R8G8B8(format, pixel, &v) ? v : 0;
}
u32 ConvertColorToA8B8G8R8(u32 format, const void* pixel) {
  u32 v = 0;
  return ToA8B8G8R8(format, pixel, &v) ? v : 0;
}

// The destination picks the conversion: the four packed forms take the eight sources of ReadArgb8,
// ARGB_fixed the thirteen of SetFromPixel, and any other destination is refused with dst
// untouched.
bool ConvertColorToFormat(u32 srcFormat, const void* src, u32 dstFormat, void* dst) {
  if (src == nullptr || dst == nullptr) return false;
  u32 v32 = 0;
  u16 v16 = 0;
  switch (dstFormat) {
    case RSBFormat_A8B8G8R8:
      if (!ToA8B8G8R8(srcFormat, src, &v32)) return false;
      Store32(dst, v32);
      return true;
    case RSBFormat_A8R8G8B8:
      if (!ToA8R8G8B8(srcFormat, src, &v32)) return false;
      Store32(dst, v32);
      return true;
    case RSBFormat_X8R8G8B8:
      if (!ToX8R8G8B8(srcFormat, src, &v32)) return false;
      Store32(dst, v32);
      return true;
    case RSBFormat_R5G6B5:
      if (!ToR5G6B5(srcFormat, src, &v16)) return false;
      Store16(dst, v16);
      return true;
    case RSBFormat_ARGB_fixed: {
      CColor c;
      if (!c.SetFromPixel(srcFormat, src)) return false;
      std::memcpy(dst, &c, sizeof c);
      return true;
    }
    default:
      return false;
  }
}

// Accepts only four destinations, so A8B8G8R8, which ConvertColorToFormat handles, is refused
// here.
bool ConvertColor(u32 srcFormat, const void* src, u32 dstFormat, void* dst) {
  if (src == nullptr || dst == nullptr) return false;
  if (dstFormat != RSBFormat_A8R8G8B8 && dstFormat != RSBFormat_R5G6B5 && dstFormat != RSBFormat_X8R8G8B8 &&
      dstFormat != RSBFormat_ARGB_fixed)
    return false;
  // A Z32 source holds a depth: R5G6B5 keeps its top 16 bits (0x12345678 becomes 0x1234), the
  // 32-bit destinations take it unchanged, and ARGB_fixed gets it in all four raw channels.
  if (srcFormat == RSBFormat_Z32) {
    const u32 depth = svcolor::Load32(src);
    if (dstFormat == RSBFormat_R5G6B5) {
      Store16(dst, static_cast<u16>(depth >> 16));
    } else if (dstFormat == RSBFormat_ARGB_fixed) {
      CColor c;
      const i32 d = static_cast<i32>(depth);
      c.SetRaw(d, d, d, d);
      std::memcpy(dst, &c, sizeof c);
    } else {
      Store32(dst, depth);
    }
    return true;
  }
  return ConvertColorToFormat(srcFormat, src, dstFormat, dst);
}

// Zero both for a non-depth format and for a null pixel, the same as a stored depth of 0.
u32 GetPixelDepth(u32 format, const void* pixel) {
  if (format != RSBFormat_Z32 || pixel == nullptr) return 0;
  return svcolor::Load32(pixel);
}
