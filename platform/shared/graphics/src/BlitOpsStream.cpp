// Image-row conversions. The whole family comes from one template: an
// operation is a source format (how pixels lie in the stream), a destination
// format (how a colour is packed) and whether the colour key is tested. One
// loop serves every member; the named functions at the bottom are thin
// instantiations that pick the keyed or unkeyed loop at run time.
#include "BlitOpsStream.h"

#include <cstddef>
#include <cstring>

#include "BlitOpsBuffer.h"
#include "CColor.h"
#include "CInputStream.h"
#include "Debug.h"
#include "RSBFormat.h"

namespace {

// Source bytes are fetched from the stream in runs of at most this many bytes
// (a fixed block on the stack, not a row): one stream call per run instead of
// one per pixel.
constexpr u32 kRunBytes = 256;

template <typename T>
inline void StorePixel(u8* p, T v) {
  std::memcpy(p, &v, sizeof v);
}

inline u32 Load32(const u8* p) {
  u32 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

inline u32 Swap32(u32 v) { return v >> 24 | (v >> 8 & 0xFF00u) | (v << 8 & 0xFF0000u) | v << 24; }

// ---------------------------------------------------------------------------
// Sources: how many bytes a run of pixels takes in the stream, the size of
// one typed read (kUnit), and pixel i of a run as a colour 0xAARRGGBB (alpha
// 0xFF for sources without alpha) or, for palette sources, as an index.

struct Src_R8G8B8 {
  static constexpr bool kPalette = false;
  static constexpr u32 kUnit = 1;  // three byte reads a pixel
  static constexpr u32 kRunPixels = kRunBytes / 3;
  static u32 Bytes(u32 pixels) { return pixels * 3; }
  static u32 Colour(const u8* run, u32 i, bool /*swap*/) {
    const u8* p = run + i * 3;
    return 0xFF000000u | u32(R8G8B8_GetRed(p)) << 16 | u32(R8G8B8_GetGreen(p)) << 8 | R8G8B8_GetBlue(p);
  }
};

struct Src_A8R8G8B8 {
  static constexpr bool kPalette = false;
  static constexpr u32 kUnit = 4;  // one 32-bit read a pixel, in the stream's byte order
  static constexpr u32 kRunPixels = kRunBytes / 4;
  static u32 Bytes(u32 pixels) { return pixels * 4; }
  static u32 Colour(const u8* run, u32 i, bool swap) {
    const u32 v = Load32(run + i * 4);
    return swap ? Swap32(v) : v;
  }
};

struct Src_P16 {
  static constexpr bool kPalette = true;
  static constexpr u32 kUnit = 1;
  static constexpr u32 kRunPixels = kRunBytes * 2;  // even, so a run starts on a byte's high nibble
  static u32 Bytes(u32 pixels) { return (pixels + 1) / 2; }
  static u32 Index(const u8* run, u32 i) { return (i & 1) != 0 ? run[i >> 1] & 0xFu : u32(run[i >> 1]) >> 4; }
};

struct Src_P256 {
  static constexpr bool kPalette = true;
  static constexpr u32 kUnit = 1;
  static constexpr u32 kRunPixels = kRunBytes;
  static u32 Bytes(u32 pixels) { return pixels; }
  static u32 Index(const u8* run, u32 i) { return run[i]; }
};

// ---------------------------------------------------------------------------
// Destinations: the stored word and the packing of a colour 0xAARRGGBB.

inline u32 R8(u32 c) { return c >> 16 & 0xFF; }
inline u32 G8(u32 c) { return c >> 8 & 0xFF; }
inline u32 B8(u32 c) { return c & 0xFF; }
inline u32 A8(u32 c) { return c >> 24; }

struct Dst_R5G6B5 {
  using Pixel = u16;
  static constexpr bool kIndex = false;
  static Pixel Pack(u32 c) { return static_cast<Pixel>(B8(c) >> 3 | (G8(c) >> 2) << 5 | (R8(c) >> 3) << 11); }
};

struct Dst_A1R5G5B5 {
  using Pixel = u16;
  static constexpr bool kIndex = false;
  static Pixel Pack(u32 c) {
    return static_cast<Pixel>(B8(c) >> 3 | (G8(c) >> 3) << 5 | (R8(c) >> 3) << 10 | 0x8000u);
  }
};

struct Dst_A4R4G4B4 {
  using Pixel = u16;
  static constexpr bool kIndex = false;
  static Pixel Pack(u32 c) {
    return static_cast<Pixel>(B8(c) >> 4 | (G8(c) >> 4) << 4 | (R8(c) >> 4) << 8 | (A8(c) >> 4) << 12);
  }
};

struct Dst_X14R6G6B6 {
  using Pixel = u32;
  static constexpr bool kIndex = false;
  static Pixel Pack(u32 c) { return B8(c) >> 2 | (G8(c) >> 2) << 6 | (R8(c) >> 2) << 12; }
};

struct Dst_X8R8G8B8 {
  using Pixel = u32;
  static constexpr bool kIndex = false;
  static Pixel Pack(u32 c) { return c | 0xFF000000u; }
};

struct Dst_A8R8G8B8 {
  using Pixel = u32;
  static constexpr bool kIndex = false;
  static Pixel Pack(u32 c) { return c; }  // sources without alpha bring 0xFF
};

struct Dst_P256 {
  using Pixel = u8;
  static constexpr bool kIndex = true;
};

// ---------------------------------------------------------------------------
// Reading a run. A stream that cannot deliver it all gives what it has, in
// whole typed reads, and zero-fills and fails on the rest: the same bytes
// that reading pixel by pixel would give, in at most two calls.

void ReadRun(CInputStream* s, u8* run, u32 bytes, u32 unit) {
  if (s->GetFail()) {  // failure is sticky: nothing more will come
    std::memset(run, 0, bytes);
    return;
  }
  const u32 available = s->Available();
  if (available >= bytes) {
    s->Read(run, bytes);
    return;
  }
  const u32 whole = available - available % unit;
  s->Read(run, whole);
  s->Read(run + whole, bytes - whole);  // more than there is: zero-filled, the stream fails
}

// Where source pixel (0, 0) goes, relative to m_pDst, and the steps to the
// next source pixel of a row and to the next source row.
struct Placement {
  ptrdiff_t origin;
  ptrdiff_t xStep;
  ptrdiff_t yStep;
};

Placement GetPlacement(const BlitStreamDesc& d, ptrdiff_t bytesPerPixel, i32 width, i32 height) {
  const ptrdiff_t pitch = d.m_dstPitch;
  const ptrdiff_t lastX = width > 0 ? width - 1 : 0;
  const ptrdiff_t lastY = height - 1;
  Placement p;
  if (!d.m_transpose) {
    // column = flipH ? width - 1 - x : x, row = flipV ? height - 1 - y : y
    p.xStep = d.m_flipH ? -bytesPerPixel : bytesPerPixel;
    p.yStep = d.m_flipV ? -pitch : pitch;
    p.origin = (d.m_flipH ? lastX * bytesPerPixel : 0) + (d.m_flipV ? lastY * pitch : 0);
  } else {
    // column = flipH ? height - 1 - y : y, row = flipV ? width - 1 - x : x
    p.xStep = d.m_flipV ? -pitch : pitch;
    p.yStep = d.m_flipH ? -bytesPerPixel : bytesPerPixel;
    p.origin = (d.m_flipV ? lastX * pitch : 0) + (d.m_flipH ? lastY * bytesPerPixel : 0);
  }
  return p;
}

// ---------------------------------------------------------------------------
// The loop.

template <class Src, class Dst, bool kKeyed>
void ConvertRows(const BlitStreamDesc& d, i32 width, i32 height) {
  using Pixel = typename Dst::Pixel;
  constexpr ptrdiff_t kDstBytes = sizeof(Pixel);
  static_assert(Src::kPalette || !Dst::kIndex, "an index destination needs a palette source");

  CInputStream* const s = d.m_pStream;
  const bool swap = s->GetByteSwap();
  const u32 key = u32(CColor::GetRed(&d.m_colorKey)) << 16 | u32(CColor::GetGreen(&d.m_colorKey)) << 8 |
                  CColor::GetBlue(&d.m_colorKey);
  const u32* const palette = d.m_pPalette;
  const u32 paletteCount = palette != nullptr ? d.m_paletteCount : 0;
  const Placement place = GetPlacement(d, kDstBytes, width, height);
  u8* const dst = d.m_pDst;

  u8 run[kRunBytes];
  for (i32 y = 0; y < height; ++y) {
    ptrdiff_t at = place.origin + y * place.yStep;
    u32 n = 0;
    for (u32 left = static_cast<u32>(width); left > 0; left -= n) {
      n = left < Src::kRunPixels ? left : Src::kRunPixels;
      ReadRun(s, run, Src::Bytes(n), Src::kUnit);
      for (u32 i = 0; i < n; ++i, at += place.xStep) {
        if constexpr (Src::kPalette) {
          const u32 index = Src::Index(run, i);
          const bool hasEntry = index < paletteCount;
          if constexpr (kKeyed) {
            if (hasEntry && (palette[index] & 0xFFFFFFu) == key) continue;
          }
          if constexpr (Dst::kIndex) {
            StorePixel<Pixel>(dst + at, static_cast<Pixel>(index));
          } else {
            if (!hasEntry) continue;  // no colour to draw
            StorePixel<Pixel>(dst + at, Dst::Pack(0xFF000000u | palette[index]));
          }
        } else {
          const u32 colour = Src::Colour(run, i, swap);
          if constexpr (kKeyed) {
            if ((colour & 0xFFFFFFu) == key) continue;
          }
          StorePixel<Pixel>(dst + at, Dst::Pack(colour));
        }
      }
    }
    if (d.m_rowPadding != 0 && !s->GetFail()) s->Skip(d.m_rowPadding);
  }
}

template <class Src, class Dst>
void Convert(const BlitStreamDesc* desc) {
  if (desc == nullptr) {
    ASSERT_TEXT(false, "desc");
    return;
  }
  const BlitStreamDesc& d = *desc;
  // Palette-to-palette copies leave the transparency to the palette.
  if constexpr (Dst::kIndex) ASSERT_TEXT(!d.m_useColorKey, "!desc.m_useColorKey");
  if (d.m_height < 1) return;
  if (d.m_pStream == nullptr || d.m_pDst == nullptr) {
    ASSERT_TEXT(false, "desc->m_pStream && desc->m_pDst");
    return;
  }
  const i32 width = d.m_width > 0 ? d.m_width : 0;  // rows without pixels still skip their padding
  if (d.m_useColorKey) ConvertRows<Src, Dst, true>(d, width, d.m_height);
  else ConvertRows<Src, Dst, false>(d, width, d.m_height);
}

}  // namespace

void CBlit_Stream_R8G8B8_R5G6B5(const BlitStreamDesc* desc) { Convert<Src_R8G8B8, Dst_R5G6B5>(desc); }
void CBlit_StreamSrcPal_P16X8R8G8B8_R5G6B5(const BlitStreamDesc* desc) { Convert<Src_P16, Dst_R5G6B5>(desc); }
void CBlit_StreamSrcPal_P256X8R8G8B8_R5G6B5(const BlitStreamDesc* desc) { Convert<Src_P256, Dst_R5G6B5>(desc); }
void CBlit_StreamSrcPal_P16X8R8G8B8_A1R5G5B5(const BlitStreamDesc* desc) { Convert<Src_P16, Dst_A1R5G5B5>(desc); }
void CBlit_StreamSrcPal_P256X8R8G8B8_A1R5G5B5(const BlitStreamDesc* desc) { Convert<Src_P256, Dst_A1R5G5B5>(desc); }
void CBlit_Stream_A8R8G8B8_A4R4G4B4(const BlitStreamDesc* desc) { Convert<Src_A8R8G8B8, Dst_A4R4G4B4>(desc); }
void CBlit_StreamSrcPal_P256X8R8G8B8_A4R4G4B4(const BlitStreamDesc* desc) { Convert<Src_P256, Dst_A4R4G4B4>(desc); }
void CBlit_StreamSrcPal_P16X8R8G8B8_X14R6G6B6(const BlitStreamDesc* desc) { Convert<Src_P16, Dst_X14R6G6B6>(desc); }
void CBlit_StreamSrcPal_P256X8R8G8B8_X14R6G6B6(const BlitStreamDesc* desc) {
  Convert<Src_P256, Dst_X14R6G6B6>(desc);
}
void CBlit_Stream_R8G8B8_X8R8G8B8(const BlitStreamDesc* desc) { Convert<Src_R8G8B8, Dst_X8R8G8B8>(desc); }
void CBlit_StreamSrcPal_P16X8R8G8B8_X8R8G8B8(const BlitStreamDesc* desc) { Convert<Src_P16, Dst_X8R8G8B8>(desc); }
void CBlit_StreamSrcPal_P256X8R8G8B8_X8R8G8B8(const BlitStreamDesc* desc) { Convert<Src_P256, Dst_X8R8G8B8>(desc); }
void CBlit_Stream_R8G8B8_A8R8G8B8(const BlitStreamDesc* desc) { Convert<Src_R8G8B8, Dst_A8R8G8B8>(desc); }
void CBlit_Stream_A8R8G8B8_A8R8G8B8(const BlitStreamDesc* desc) { Convert<Src_A8R8G8B8, Dst_A8R8G8B8>(desc); }
void CBlit_StreamSrcPalDestPal_P16X8R8G8B8_P256X8R8G8B8(const BlitStreamDesc* desc) {
  Convert<Src_P16, Dst_P256>(desc);
}
void CBlit_StreamSrcPalDestPal_P256X8R8G8B8_P256X8R8G8B8(const BlitStreamDesc* desc) {
  Convert<Src_P256, Dst_P256>(desc);
}

#define SV_STREAM_OP(src, dst, fn) \
  SV_BLIT_OP(src, dst, BlitColorKey_Either, 0, BlitBlend_None, BlitKind_Stream, fn)

const BlitOpDesc kBlitStreamOps[] = {
    SV_STREAM_OP(RSBFormat_R8G8B8, RSBFormat_R5G6B5, CBlit_Stream_R8G8B8_R5G6B5),
    SV_STREAM_OP(RSBFormat_P16X8R8G8B8, RSBFormat_R5G6B5, CBlit_StreamSrcPal_P16X8R8G8B8_R5G6B5),
    SV_STREAM_OP(RSBFormat_P256X8R8G8B8, RSBFormat_R5G6B5, CBlit_StreamSrcPal_P256X8R8G8B8_R5G6B5),
    SV_STREAM_OP(RSBFormat_P16X8R8G8B8, RSBFormat_A1R5G5B5, CBlit_StreamSrcPal_P16X8R8G8B8_A1R5G5B5),
    SV_STREAM_OP(RSBFormat_P256X8R8G8B8, RSBFormat_A1R5G5B5, CBlit_StreamSrcPal_P256X8R8G8B8_A1R5G5B5),
    SV_STREAM_OP(RSBFormat_A8R8G8B8, RSBFormat_A4R4G4B4, CBlit_Stream_A8R8G8B8_A4R4G4B4),
    SV_STREAM_OP(RSBFormat_P256X8R8G8B8, RSBFormat_A4R4G4B4, CBlit_StreamSrcPal_P256X8R8G8B8_A4R4G4B4),
    SV_STREAM_OP(RSBFormat_P16X8R8G8B8, RSBFormat_X14R6G6B6, CBlit_StreamSrcPal_P16X8R8G8B8_X14R6G6B6),
    SV_STREAM_OP(RSBFormat_P256X8R8G8B8, RSBFormat_X14R6G6B6, CBlit_StreamSrcPal_P256X8R8G8B8_X14R6G6B6),
    SV_STREAM_OP(RSBFormat_R8G8B8, RSBFormat_X8R8G8B8, CBlit_Stream_R8G8B8_X8R8G8B8),
    SV_STREAM_OP(RSBFormat_P16X8R8G8B8, RSBFormat_X8R8G8B8, CBlit_StreamSrcPal_P16X8R8G8B8_X8R8G8B8),
    SV_STREAM_OP(RSBFormat_P256X8R8G8B8, RSBFormat_X8R8G8B8, CBlit_StreamSrcPal_P256X8R8G8B8_X8R8G8B8),
    SV_STREAM_OP(RSBFormat_R8G8B8, RSBFormat_A8R8G8B8, CBlit_Stream_R8G8B8_A8R8G8B8),
    SV_STREAM_OP(RSBFormat_A8R8G8B8, RSBFormat_A8R8G8B8, CBlit_Stream_A8R8G8B8_A8R8G8B8),
    SV_STREAM_OP(RSBFormat_P16X8R8G8B8, RSBFormat_P256X8R8G8B8, CBlit_StreamSrcPalDestPal_P16X8R8G8B8_P256X8R8G8B8),
    SV_STREAM_OP(RSBFormat_P256X8R8G8B8, RSBFormat_P256X8R8G8B8,
                 CBlit_StreamSrcPalDestPal_P256X8R8G8B8_P256X8R8G8B8),
};
const u32 kBlitStreamOpCount = sizeof kBlitStreamOps / sizeof kBlitStreamOps[0];

#undef SV_STREAM_OP
