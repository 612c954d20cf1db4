#pragma once
// Buffer blends and palette sources: the kind-0 (BlitDesc) operations that
// blend a source into the destination or read 8-bit palette-index sources.
//
// Each member has its source and destination format, colour key, alpha test
// and blend fixed. They work in the unscaled form only (a scale other than
// (1.0, 1.0) raises "FALSE" and draws nothing), honour both flips, and write
// the destination left to right, top to bottom from m_pDst.
//
// Blending, per 8-bit channel: c = (s * a + d * (255 - a)) >> 8, so a = 255
// keeps a weight of 1/256 on the destination and a channel of 255 comes out
// as 254. Written pixels are packed by truncation: r5g6b5, x14r6g6b6 with
// bits 18-31 zero, x8r8g8b8 with byte 3 = 0xFF.
//
// Skipped source pixels leave their destination pixel unchanged:
//  - _ColorKey: magenta in the source format (r5g6b5 0xF81F, x14r6g6b6 low
//    18 bits 0x3F03F, x8r8g8b8 and palette entries low 24 bits 0xFF00FF);
//  - _AlphaTest: source alpha 0;
//  - palette sources: an index at or beyond m_paletteCount (it has no entry),
//    and every pixel when m_pPalette is null.
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "BlitUtil.h"
#include "RSBFormat.h"
#include "SvTypes.h"

// Constant-alpha blends (a = m_alpha; 0 draws nothing), colour-keyed.
void CBlit_BufferBlend_R5G6B5_R5G6B5_ColorKey_ConstAlphaBlend(const BlitDesc* desc);
void CBlit_BufferBlend_X14R6G6B6_X14R6G6B6_ColorKey_ConstAlphaBlend(const BlitDesc* desc);
void CBlit_BufferBlend_X8R8G8B8_X8R8G8B8_ColorKey_ConstAlphaBlend(const BlitDesc* desc);

// Source-alpha blends (a = the source pixel's alpha, widened), alpha-tested.
void CBlit_BufferBlend_A4R4G4B4_R5G6B5_AlphaTest_SrcAlphaBlend(const BlitDesc* desc);
void CBlit_BufferBlend_A4R4G4B4_X14R6G6B6_AlphaTest_SrcAlphaBlend(const BlitDesc* desc);
void CBlit_BufferBlend_A8R8G8B8_X8R8G8B8_AlphaTest_SrcAlphaBlend(const BlitDesc* desc);

// Palette-index sources (one byte a pixel, entries 0xXXRRGGBB in m_pPalette).
void CBlit_BufferSrcPal_P256X8R8G8B8_R5G6B5(const BlitDesc* desc);
void CBlit_BufferSrcPal_P256X8R8G8B8_R5G6B5_ColorKey(const BlitDesc* desc);
void CBlit_BufferSrcPalBlend_P256X8R8G8B8_R5G6B5_ColorKey_ConstAlphaBlend(const BlitDesc* desc);
void CBlit_BufferSrcPal_P256X8R8G8B8_X14R6G6B6(const BlitDesc* desc);
void CBlit_BufferSrcPal_P256X8R8G8B8_X14R6G6B6_ColorKey(const BlitDesc* desc);
void CBlit_BufferSrcPalBlend_P256X8R8G8B8_X14R6G6B6_ColorKey_ConstAlphaBlend(const BlitDesc* desc);
void CBlit_BufferSrcPal_P256X8R8G8B8_X8R8G8B8(const BlitDesc* desc);
void CBlit_BufferSrcPal_P256X8R8G8B8_X8R8G8B8_ColorKey(const BlitDesc* desc);
void CBlit_BufferSrcPalBlend_P256X8R8G8B8_X8R8G8B8_ColorKey_ConstAlphaBlend(const BlitDesc* desc);

// Row kernels of the source-alpha blend of a8r8g8b8 onto x8r8g8b8: they blend
// the first (count / 8) * 8 pixels of a row from src onto dst (the source read
// backwards from src when reversed) and return how many they did. The
// portable form runs everywhere; the AVX2 form only where CpuHasAvx2() (it
// does nothing and returns 0 elsewhere). Both give the same pixels.
namespace svblit {
i32 SrcAlphaRow_A8R8G8B8_X8R8G8B8(const u8* src, u8* dst, i32 count, bool reversed);
i32 SrcAlphaRow_A8R8G8B8_X8R8G8B8_Avx2(const u8* src, u8* dst, i32 count, bool reversed);
// The AVX2 row kernel of the colour-keyed constant-alpha blend of x8r8g8b8
// onto x8r8g8b8 (alpha 0..255), alike (0 and nothing done without AVX2).
i32 ConstAlphaKeyedRow_X8R8G8B8_Avx2(const u8* src, u8* dst, i32 count, bool reversed, u32 alpha);
bool CpuHasAvx2();
}  // namespace svblit

// Pixel arithmetic shared by the blend, line and fill operations.
//
// The formats are written once over a lane type L: u32 for one pixel, U16x8
// for eight pixels at a time (each 8-bit channel in a 16-bit lane). A 32-bit
// pixel travels as its two 16-bit halves (Halves<L>), so eight of them fit
// the same lanes. Channel extraction, widening and packing are exactly those
// of the CColor readers and of truncating packing.
namespace svblit {

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "pixels are little-endian in memory");

typedef u16 U16x8 __attribute__((vector_size(16)));
typedef i16 I16x8 __attribute__((vector_size(16)));
typedef u32 U32x4 __attribute__((vector_size(16)));
typedef i32 I32x4 __attribute__((vector_size(16)));
typedef u8 U8x16 __attribute__((vector_size(16)));

inline U16x8 Splat(u16 v) { return U16x8{v, v, v, v, v, v, v, v}; }

template <class L>
struct Rgb {
  L r, g, b;
};

// The low and high 16 bits of 32-bit pixels.
template <class L>
struct Halves {
  L low, high;
};

// keep ? old : fresh, per pixel (the mask of eight pixels is all ones or zero per lane).
inline u32 Select(bool keep, u32 old, u32 fresh) { return keep ? old : fresh; }
inline U16x8 Select(I16x8 keep, U16x8 old, U16x8 fresh) {
  const U16x8 k = reinterpret_cast<U16x8>(keep);
  return (old & k) | (fresh & ~k);
}
inline U32x4 Select(I32x4 keep, U32x4 old, U32x4 fresh) {
  const U32x4 k = reinterpret_cast<U32x4>(keep);
  return (old & k) | (fresh & ~k);
}
template <class M, class L>
inline Halves<L> Select(M keep, const Halves<L>& old, const Halves<L>& fresh) {
  return {Select(keep, old.low, fresh.low), Select(keep, old.high, fresh.high)};
}

// s * a + d * (255 - a): with s, d and a in 0..255 it fits 16 bits, and
// its high byte, (s * a + d * (255 - a)) >> 8, lies in 0..254.
template <class L>
inline L BlendSum(L s, L d, L a) {
  return s * a + d * (255 - a);
}
template <class L>
inline L BlendChannel(L s, L d, L a) {
  return BlendSum(s, d, a) >> 8;
}
template <class L>
inline Rgb<L> Blend(const Rgb<L>& s, const Rgb<L>& d, L a) {
  return {BlendChannel(s.r, d.r, a), BlendChannel(s.g, d.g, a), BlendChannel(s.b, d.b, a)};
}

// Sixteen bytes from memory as 16-bit or 32-bit lanes, and back.
inline U16x8 Load16x8(const u8* p) {
  U16x8 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
inline U32x4 LoadWords(const u8* p) {
  U32x4 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
inline void StoreWords(u8* p, U32x4 v) { std::memcpy(p, &v, sizeof v); }
inline U16x8 Reverse(U16x8 v) { return __builtin_shufflevector(v, v, 7, 6, 5, 4, 3, 2, 1, 0); }
inline U32x4 Reverse(U32x4 v) { return __builtin_shufflevector(v, v, 3, 2, 1, 0); }

// Four 32-bit pixels as their sixteen bytes in 16-bit lanes: `lo` holds bytes
// 0-3 of pixels 0 and 1 (blue, green, red, top), `hi` those of pixels 2 and 3.
// Blending these lanes with a per-pixel alpha treats every channel alike.
struct ByteLanes {
  U16x8 lo, hi;
};
inline ByteLanes SpreadBytes(U32x4 words) {
  const U8x16 v = reinterpret_cast<U8x16>(words), z = {};
  return {reinterpret_cast<U16x8>(
              __builtin_shufflevector(v, z, 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23)),
          reinterpret_cast<U16x8>(
              __builtin_shufflevector(v, z, 8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13, 29, 14, 30, 15, 31))};
}
// Back to words from the high byte of every lane (the lanes holding blend
// sums, this is the sum >> 8).
inline U32x4 JoinHighBytes(const ByteLanes& b) {
  const U8x16 lo = reinterpret_cast<U8x16>(b.lo), hi = reinterpret_cast<U8x16>(b.hi);
  return reinterpret_cast<U32x4>(
      __builtin_shufflevector(lo, hi, 1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23, 25, 27, 29, 31));
}
// Bit k set when byte k of the comparison mask is set.
typedef i8 I8x16 __attribute__((vector_size(16)));
inline u32 ByteMask(I8x16 m) {
#if defined(__SSE2__)
  return static_cast<u32>(_mm_movemask_epi8(reinterpret_cast<__m128i>(m)));
#else
  u32 bits = 0;
  for (int k = 0; k < 16; ++k) bits |= (m[k] != 0 ? 1u : 0u) << k;
  return bits;
#endif
}
// Bits 3, 7, 11 and 15 of a ByteMask: the top bytes of four 32-bit pixels.
constexpr u32 kTopBytes = 0x8888;
// Byte 3 (the alpha) of each pixel in all four of its lanes.
inline U16x8 AlphaLanes(U16x8 lanes) { return __builtin_shufflevector(lanes, lanes, 3, 3, 3, 3, 7, 7, 7, 7); }

// r5g6b5: red bits 11-15, green 5-10, blue 0-4.
struct PixelR5G6B5 {
  static constexpr u32 kFormat = RSBFormat_R5G6B5;
  static constexpr u32 kBytes = 2;
  template <class L>
  using Raw = L;

  template <class L>
  static Rgb<L> Unpack(L p) {
    const L r = p & 0xF800, g = p & 0x7E0, b = p & 0x1F;
    return {r >> 8 | r >> 13, (g >> 3 | g >> 8) & 0xFF, b << 3 | b >> 2};
  }
  template <class L>
  static L Pack(const Rgb<L>& c) {
    return c.b >> 3 | (c.g >> 2) << 5 | (c.r >> 3) << 11;
  }

  static u32 Load(const u8* p) {
    u16 v;
    std::memcpy(&v, p, sizeof v);
    return v;
  }
  static void Store(u8* p, u32 v) {
    const u16 w = static_cast<u16>(v);
    std::memcpy(p, &w, sizeof w);
  }
  static U16x8 Load8(const u8* p) { return Load16x8(p); }
  // The eight pixels ending at p, last one first.
  static U16x8 Load8Reversed(const u8* p) { return Reverse(Load16x8(p - 7 * kBytes)); }
  static void Store8(u8* p, U16x8 v) { std::memcpy(p, &v, sizeof v); }
};

// Common loads and stores of the 32-bit formats.
struct Pixel32 {
  static constexpr u32 kBytes = 4;
  template <class L>
  using Raw = Halves<L>;

  static Halves<u32> Load(const u8* p) {
    u32 v;
    std::memcpy(&v, p, sizeof v);
    return {v & 0xFFFF, v >> 16};
  }
  static void Store(u8* p, const Halves<u32>& h) {
    const u32 v = (h.low & 0xFFFF) | h.high << 16;
    std::memcpy(p, &v, sizeof v);
  }
  // Eight pixels given as two groups of four words.
  static Halves<U16x8> Split(U32x4 first, U32x4 second) {
    const U16x8 a = reinterpret_cast<U16x8>(first), b = reinterpret_cast<U16x8>(second);
    return {__builtin_shufflevector(a, b, 0, 2, 4, 6, 8, 10, 12, 14),
            __builtin_shufflevector(a, b, 1, 3, 5, 7, 9, 11, 13, 15)};
  }
  static Halves<U16x8> Load8(const u8* p) { return Split(LoadWords(p), LoadWords(p + 16)); }
  // The eight pixels ending at p, last one first.
  static Halves<U16x8> Load8Reversed(const u8* p) {
    return Split(Reverse(LoadWords(p - 3 * kBytes)), Reverse(LoadWords(p - 7 * kBytes)));
  }
  static void Store8(u8* p, const Halves<U16x8>& h) {
    const U16x8 a = __builtin_shufflevector(h.low, h.high, 0, 8, 1, 9, 2, 10, 3, 11);
    const U16x8 b = __builtin_shufflevector(h.low, h.high, 4, 12, 5, 13, 6, 14, 7, 15);
    std::memcpy(p, &a, sizeof a);
    std::memcpy(p + 16, &b, sizeof b);
  }
};

// x14r6g6b6: red bits 12-17, green 6-11, blue 0-5; written with bits 18-31 zero.
struct PixelX14R6G6B6 : Pixel32 {
  static constexpr u32 kFormat = RSBFormat_X14R6G6B6;

  template <class L>
  static L Widen6(L v) {
    return v << 2 | (v & 3);
  }
  template <class L>
  static Rgb<L> Unpack(const Halves<L>& p) {
    return {Widen6((p.low >> 12 | p.high << 4) & 0x3F), Widen6((p.low >> 6) & 0x3F), Widen6(p.low & 0x3F)};
  }
  template <class L>
  static Halves<L> Pack(const Rgb<L>& c) {
    return {(c.b >> 2 | (c.g >> 2) << 6 | (c.r >> 2) << 12) & 0xFFFF, c.r >> 6};
  }
};

// x8r8g8b8 (and a8r8g8b8 / palette entries as read): blue byte 0, green 1,
// red 2; written with byte 3 = 0xFF.
struct PixelX8R8G8B8 : Pixel32 {
  static constexpr u32 kFormat = RSBFormat_X8R8G8B8;

  template <class L>
  static Rgb<L> Unpack(const Halves<L>& p) {
    return {p.high & 0xFF, p.low >> 8, p.low & 0xFF};
  }
  template <class L>
  static Halves<L> Pack(const Rgb<L>& c) {
    return {c.b | c.g << 8, c.r | 0xFF00};
  }
};

}  // namespace svblit
