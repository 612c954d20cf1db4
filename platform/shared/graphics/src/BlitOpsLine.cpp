// Line and rectangle-fill operations.
//
// Every operation is one instantiation of DrawLine<Pixel, Mode> or
// FillRect<Pixel, Mode>: the colour is converted and packed once per call,
// and the pixel traits (shared with the buffer blends) read, blend and write
// the destination.
#include "BlitOpsLine.h"

#include <cstddef>
#include <cstring>
#include <type_traits>

#include "BlitOpsBlend.h"
#include "CColor.h"

using namespace svblit;

namespace {

enum class Mode {
  Plain,      // the colour is drawn; one that cannot be converted draws black
  AlphaTest,  // nothing is drawn for alpha 0 (or a colour that cannot be
              // converted), anything else is drawn opaque
  Blend,      // alpha-tested, then blended with the colour's alpha
};

// The colour of one call: packed for the destination, and as 8-bit channels
// with their alpha for blending.
template <class Pixel>
struct SolidColor {
  typename Pixel::template Raw<u32> packed;
  Rgb<u32> rgb;
  u32 alpha;
};

// Converts the descriptor's colour to a8r8g8b8. Returns false when the
// operation draws nothing (alpha 0 for the alpha-tested modes). A colour that
// cannot be converted reads as the word 0: black for the plain mode, and
// fully transparent (nothing drawn) for the alpha-tested ones.
template <class Pixel, Mode kMode>
bool SetupColor(u32 format, const void* color, SolidColor<Pixel>* out) {
  u32 argb = 0;
  if (!ConvertColor(format, color, RSBFormat_A8R8G8B8, &argb)) argb = 0;
  out->alpha = CColor::GetA8_A8R8G8B8(&argb);
  if (kMode != Mode::Plain && out->alpha == 0) return false;
  out->rgb = {CColor::GetR8_A8R8G8B8(&argb), CColor::GetG8_A8R8G8B8(&argb), CColor::GetB8_A8R8G8B8(&argb)};
  out->packed = Pixel::Pack(out->rgb);
  return true;
}

// Draws one pixel at p.
template <class Pixel, Mode kMode>
inline void Plot(u8* p, const SolidColor<Pixel>& c) {
  if constexpr (kMode == Mode::Blend) {
    Pixel::Store(p, Pixel::Pack(Blend(c.rgb, Pixel::Unpack(Pixel::Load(p)), c.alpha)));
  } else {
    Pixel::Store(p, c.packed);
  }
}

// Magnitudes beyond this cannot lie inside any buffer; capping them keeps the
// doubled values within 32 bits.
constexpr i32 kMaxExtent = 0x3FFFFFFF;

void SetupAxis(i32& d, BlitLineAxis* axis) {
  if (d > kMaxExtent) d = kMaxExtent;
  if (d < -kMaxExtent) d = -kMaxExtent;
  if (d >= 1) {
    axis->m_last = d - 1;
    axis->m_step = 1;
  } else if (d == 0) {
    axis->m_last = 0;
    axis->m_step = 0;
  } else {
    axis->m_last = d + 1;
    axis->m_step = -1;
    d = -d;
  }
  axis->m_doubled = 2 * d;
}

template <class Pixel, Mode kMode>
void DrawLine(const BlitLineDesc* desc) {
  SolidColor<Pixel> color;
  if (!SetupColor<Pixel, kMode>(desc->m_colorFormat, desc->m_pColor, &color)) return;

  i32 dx = desc->m_dx, dy = desc->m_dy;
  BlitLineAxis ax, ay;
  CBlit_LineSetup(dx, dy, &ax, &ay);
  const ptrdiff_t xStep = static_cast<ptrdiff_t>(ax.m_step) * Pixel::kBytes;
  const ptrdiff_t yStep = static_cast<ptrdiff_t>(ay.m_step) * desc->m_dstPitch;

  // Bresenham; the major coordinate stops one step short of its extent.
  u8* p = desc->m_pDst;
  if (dy > dx) {
    i32 error = ax.m_doubled - dy;
    for (i32 y = 0;; y += ay.m_step) {
      Plot<Pixel, kMode>(p, color);
      if (y == ay.m_last) break;
      if (error >= 0) {
        error -= ay.m_doubled;
        p += xStep;
      }
      p += yStep;
      error += ax.m_doubled;
    }
  } else {
    i32 error = ay.m_doubled - dx;
    for (i32 x = 0;; x += ax.m_step) {
      Plot<Pixel, kMode>(p, color);
      if (x == ax.m_last) break;
      if (error >= 0) {
        error -= ax.m_doubled;
        p += yStep;
      }
      p += xStep;
      error += ay.m_doubled;
    }
  }
}

// One row of n pixels of the same packed colour. The r5g6b5 row writes a
// leading pixel up to a 4-byte boundary, then pixel pairs as 32-bit words
// (sixteen bytes at a time while it can), then the odd last pixel; the 32-bit
// rows write pairs (again sixteen bytes at a time), then the odd last one.
inline void FillWords(u8*& p, i32& n, u32 word, i32 pixelsPerWord) {
  // Words up to a 16-byte boundary, then 64 and 16 aligned bytes at a time.
  for (int k = 0; k < 3 && n >= pixelsPerWord && (reinterpret_cast<uptr>(p) & 15) != 0; ++k) {
    std::memcpy(p, &word, sizeof word);
    p += 4;
    n -= pixelsPerWord;
  }
  if ((reinterpret_cast<uptr>(p) & 15) == 0) {
    const U32x4 wide = {word, word, word, word};
    const i32 perStore = 4 * pixelsPerWord;
    for (; n >= 4 * perStore; n -= 4 * perStore, p += 64) {
      u8* q = static_cast<u8*>(__builtin_assume_aligned(p, 16));
      std::memcpy(q, &wide, 16);
      std::memcpy(q + 16, &wide, 16);
      std::memcpy(q + 32, &wide, 16);
      std::memcpy(q + 48, &wide, 16);
    }
    for (; n >= perStore; n -= perStore, p += 16) std::memcpy(__builtin_assume_aligned(p, 16), &wide, 16);
  }
  for (; n >= pixelsPerWord; n -= pixelsPerWord, p += 4) std::memcpy(p, &word, sizeof word);
}
inline void FillRow(u8* p, i32 n, u32 packed, PixelR5G6B5*) {
  if (n <= 0) return;
  if (reinterpret_cast<uptr>(p) & 3) {
    PixelR5G6B5::Store(p, packed);
    p += 2;
    --n;
  }
  FillWords(p, n, packed << 16 | packed, 2);
  if (n > 0) PixelR5G6B5::Store(p, packed);
}
inline void FillRow(u8* p, i32 n, const Halves<u32>& packed, Pixel32*) {
  if (n <= 0) return;
  FillWords(p, n, (packed.low & 0xFFFF) | packed.high << 16, 1);
}

// One row blended with the colour: eight (x8r8g8b8: four) pixels at a time,
// then one by one.
template <class Pixel>
void BlendRow(u8* p, i32 n, const SolidColor<Pixel>& c) {
  const U16x8 a = Splat(static_cast<u16>(c.alpha));
  if constexpr (std::is_same_v<Pixel, PixelX8R8G8B8>) {
    // On the bytes of the words: blue, green, red and the unused byte alike,
    // which is then set to 0xFF.
    const U16x8 s = {static_cast<u16>(c.rgb.b), static_cast<u16>(c.rgb.g), static_cast<u16>(c.rgb.r), 0,
                     static_cast<u16>(c.rgb.b), static_cast<u16>(c.rgb.g), static_cast<u16>(c.rgb.r), 0};
    for (; n >= 4; n -= 4, p += 16) {
      const ByteLanes d = SpreadBytes(LoadWords(p));
      StoreWords(p, JoinHighBytes({BlendSum(s, d.lo, a), BlendSum(s, d.hi, a)}) | 0xFF000000u);
    }
  } else {
    const Rgb<U16x8> s = {Splat(static_cast<u16>(c.rgb.r)), Splat(static_cast<u16>(c.rgb.g)),
                          Splat(static_cast<u16>(c.rgb.b))};
    for (; n >= 8; n -= 8, p += 8 * Pixel::kBytes) {
      Pixel::Store8(p, Pixel::Pack(Blend(s, Pixel::Unpack(Pixel::Load8(p)), a)));
    }
  }
  for (; n > 0; --n, p += Pixel::kBytes) Plot<Pixel, Mode::Blend>(p, c);
}

template <class Pixel, Mode kMode>
void FillRect(const BlitFillDesc* desc) {
  SolidColor<Pixel> color;
  if (!SetupColor<Pixel, kMode>(desc->m_colorFormat, desc->m_pColor, &color)) return;
  for (i32 y = 0; y < desc->m_height; ++y) {
    u8* row = desc->m_pDst + static_cast<ptrdiff_t>(y) * desc->m_dstPitch;
    if constexpr (kMode == Mode::Blend) {
      BlendRow(row, desc->m_width, color);
    } else {
      FillRow(row, desc->m_width, color.packed, static_cast<Pixel*>(nullptr));
    }
  }
}

}  // namespace

void CBlit_LineSetup(i32& dx, i32& dy, BlitLineAxis* xAxis, BlitLineAxis* yAxis) {
  SetupAxis(dx, xAxis);
  SetupAxis(dy, yAxis);
}

void CBlit_Line_R5G6B5(const BlitLineDesc* desc) { DrawLine<PixelR5G6B5, Mode::Plain>(desc); }
void CBlit_Line_R5G6B5_AlphaTest(const BlitLineDesc* desc) { DrawLine<PixelR5G6B5, Mode::AlphaTest>(desc); }
void CBlit_Line_R5G6B5_AlphaTest_SrcAlphaBlend(const BlitLineDesc* desc) {
  DrawLine<PixelR5G6B5, Mode::Blend>(desc);
}
void CBlit_Line_X14R6G6B6(const BlitLineDesc* desc) { DrawLine<PixelX14R6G6B6, Mode::Plain>(desc); }
void CBlit_Line_X14R6G6B6_AlphaTest(const BlitLineDesc* desc) { DrawLine<PixelX14R6G6B6, Mode::AlphaTest>(desc); }
void CBlit_Line_X14R6G6B6_AlphaTest_SrcAlphaBlend(const BlitLineDesc* desc) {
  DrawLine<PixelX14R6G6B6, Mode::Blend>(desc);
}
void CBlit_Line_X8R8G8B8(const BlitLineDesc* desc) { DrawLine<PixelX8R8G8B8, Mode::Plain>(desc); }
void CBlit_Line_X8R8G8B8_AlphaTest(const BlitLineDesc* desc) { DrawLine<PixelX8R8G8B8, Mode::AlphaTest>(desc); }
void CBlit_Line_X8R8G8B8_AlphaTest_SrcAlphaBlend(const BlitLineDesc* desc) {
  DrawLine<PixelX8R8G8B8, Mode::Blend>(desc);
}

void CBlit_FillRect_R5G6B5(const BlitFillDesc* desc) { FillRect<PixelR5G6B5, Mode::Plain>(desc); }
void CBlit_FillRect_R5G6B5_AlphaTest(const BlitFillDesc* desc) { FillRect<PixelR5G6B5, Mode::AlphaTest>(desc); }
void CBlit_FillRect_R5G6B5_AlphaTest_SrcAlphaBlend(const BlitFillDesc* desc) {
  FillRect<PixelR5G6B5, Mode::Blend>(desc);
}
void CBlit_FillRect_X14R6G6B6(const BlitFillDesc* desc) { FillRect<PixelX14R6G6B6, Mode::Plain>(desc); }
void CBlit_FillRect_X14R6G6B6_AlphaTest(const BlitFillDesc* desc) {
  FillRect<PixelX14R6G6B6, Mode::AlphaTest>(desc);
}
void CBlit_FillRect_X14R6G6B6_AlphaTest_SrcAlphaBlend(const BlitFillDesc* desc) {
  FillRect<PixelX14R6G6B6, Mode::Blend>(desc);
}
void CBlit_FillRect_X8R8G8B8(const BlitFillDesc* desc) { FillRect<PixelX8R8G8B8, Mode::Plain>(desc); }
void CBlit_FillRect_X8R8G8B8_AlphaTest(const BlitFillDesc* desc) { FillRect<PixelX8R8G8B8, Mode::AlphaTest>(desc); }
void CBlit_FillRect_X8R8G8B8_AlphaTest_SrcAlphaBlend(const BlitFillDesc* desc) {
  FillRect<PixelX8R8G8B8, Mode::Blend>(desc);
}
