// Buffer blends and palette sources.
//
// Every member is one instantiation of Member<Source, Destination, Op>. Each
// row runs in blocks of eight pixels; its last few pixels go through the same
// block on a small copy, so every pixel meets the same arithmetic.
//
// A block takes one of two shapes. For r5g6b5 and x14r6g6b6 destinations the
// source traits turn eight pixels into channel planes, an alpha and a skip
// mask, and the destination traits (shared with the line and fill operations)
// unpack, pack and store. For x8r8g8b8 destinations, whose sources are all
// 0xAARRGGBB words (x8r8g8b8, a8r8g8b8, palette entries), the blend runs on
// the bytes of the words directly, four pixels at a time.
//
// The source-alpha blend of a8r8g8b8 onto x8r8g8b8 and the constant-alpha
// blend of x8r8g8b8 onto x8r8g8b8 have, on x86 CPUs with AVX2, a second row
// kernel that takes eight pixels a step in 256-bit registers; the member
// picks it at run time. Its arithmetic gives the same sums (see
// SrcAlphaRowAvx2).
#include "BlitOpsBlend.h"

#include <cstddef>
#include <cstring>
#include <type_traits>

#if defined(__x86_64__) || defined(__i386__)
#define SV_BLIT_HAVE_AVX2_KERNELS 1
#include <immintrin.h>
#endif

#include "BlitOpsBuffer.h"
#include "Debug.h"

using namespace svblit;

namespace {

constexpr i32 kBlock = 8;

enum class Op {
  Copy,        // the source colour replaces the destination pixel
  ConstAlpha,  // blend with the descriptor's constant alpha
  SrcAlpha,    // blend with the source pixel's own alpha
};

// Blends the leading whole blocks of a row; returns how many pixels it did.
using RowKernel = i32 (*)(const u8* src, u8* dst, i32 count, bool reversed);
// The same for a blend with one constant alpha.
using ConstAlphaRowKernel = i32 (*)(const u8* src, u8* dst, i32 count, bool reversed, u32 alpha);

// What a member reads from its descriptor besides the pixels.
struct Params {
  U16x8 alpha;           // constant alpha in every lane
  u32 alpha8;            // the same constant alpha, once
  const u32* palette;    // entries of a palette source
  u32 paletteCount;      // 1..256 entries
  RowKernel rowKernel;   // when set, runs each row's whole blocks
  ConstAlphaRowKernel constAlphaRowKernel;  // the same for constant-alpha blends
};

// Eight source pixels as the blend sees them.
struct SourceBlock {
  Rgb<U16x8> c;  // 8-bit channels
  U16x8 a;       // 8-bit alpha of source-alpha sources
  I16x8 skip;    // all ones where the destination pixel keeps its value
};

// Eight pixels of a fixed 16- or 32-bit source format, read in order or
// (flipped rows) backwards from p.
template <class Pixel, bool kReversed>
auto LoadSource(const u8* p) {
  if constexpr (kReversed) return Pixel::Load8Reversed(p);
  else return Pixel::Load8(p);
}

// Four 32-bit source pixels from p on, or backwards from p.
template <bool kReversed>
U32x4 LoadSourceWords(const u8* p) {
  if constexpr (kReversed) return Reverse(LoadWords(p - 12));
  else return LoadWords(p);
}

// Four source pixels as 0xXXRRGGBB words (for x8r8g8b8 destinations).
struct SourceWords {
  U32x4 words;
  I32x4 skip;  // all ones where the destination pixel keeps its value
};

// Sources provide Load (eight pixels as channel planes, for the r5g6b5 and
// x14r6g6b6 destinations) and/or Load4 (four pixels as words, for x8r8g8b8).

// r5g6b5, colour-keyed on 0xF81F.
struct SrcR5G6B5_Keyed {
  static constexpr u32 kBytes = 2;
  template <bool kReversed>
  static SourceBlock Load(const u8* p, const Params&) {
    const U16x8 raw = LoadSource<PixelR5G6B5, kReversed>(p);
    return {PixelR5G6B5::Unpack(raw), U16x8{}, raw == 0xF81F};
  }
};

// x14r6g6b6, colour-keyed on low 18 bits 0x3F03F (bits 18-31 ignored).
struct SrcX14R6G6B6_Keyed {
  static constexpr u32 kBytes = 4;
  template <bool kReversed>
  static SourceBlock Load(const u8* p, const Params&) {
    const Halves<U16x8> raw = LoadSource<PixelX14R6G6B6, kReversed>(p);
    return {PixelX14R6G6B6::Unpack(raw), U16x8{}, (raw.low == 0xF03F) & ((raw.high & 3) == 3)};
  }
};

// a4r4g4b4 with its nibbles widened (n << 4 | n); alpha 0 is skipped.
struct SrcA4R4G4B4_AlphaTested {
  static constexpr u32 kBytes = 2;
  template <bool kReversed>
  static SourceBlock Load(const u8* p, const Params&) {
    const U16x8 raw = LoadSource<PixelR5G6B5, kReversed>(p);  // any eight 16-bit pixels
    const U16x8 a = raw >> 12, r = (raw >> 8) & 0xF, g = (raw >> 4) & 0xF, b = raw & 0xF;
    return {{r << 4 | r, g << 4 | g, b << 4 | b}, a << 4 | a, a == 0};
  }
};

// x8r8g8b8, colour-keyed on low 24 bits 0xFF00FF (byte 3 ignored).
struct SrcX8R8G8B8_Keyed {
  static constexpr u32 kBytes = 4;
  template <bool kReversed>
  static SourceWords Load4(const u8* p, const Params&) {
    const U32x4 w = LoadSourceWords<kReversed>(p);
    return {w, (w & 0xFFFFFF) == 0xFF00FF};
  }
};

// a8r8g8b8; alpha 0 is skipped.
struct SrcA8R8G8B8_AlphaTested {
  static constexpr u32 kBytes = 4;
  template <bool kReversed>
  static SourceWords Load4(const u8* p, const Params&) {
    const U32x4 w = LoadSourceWords<kReversed>(p);
    return {w, (w >> 24) == 0};
  }
};

// One-byte indices into x8r8g8b8 palette entries. An index without an entry
// is skipped; with kKeyed so is an entry whose low 24 bits are 0xFF00FF.
template <bool kKeyed>
struct SrcPalette {
  static constexpr u32 kBytes = 1;

  template <bool kReversed>
  static SourceWords Load4(const u8* p, const Params& prm) {
    const u32 i0 = p[0], i1 = kReversed ? p[-1] : p[1], i2 = kReversed ? p[-2] : p[2], i3 = kReversed ? p[-3] : p[3];
    const u32 n = prm.paletteCount;
    const U32x4 indices = {i0, i1, i2, i3};
    // Indices without an entry read entry 0 (which exists) and are skipped.
    const U32x4 w = {prm.palette[i0 < n ? i0 : 0], prm.palette[i1 < n ? i1 : 0], prm.palette[i2 < n ? i2 : 0],
                     prm.palette[i3 < n ? i3 : 0]};
    I32x4 skip = indices >= n;
    if constexpr (kKeyed) skip |= (w & 0xFFFFFF) == 0xFF00FF;
    return {w, skip};
  }

  template <bool kReversed>
  static SourceBlock Load(const u8* p, const Params& prm) {
    const SourceWords a = Load4<kReversed>(p, prm), b = Load4<kReversed>(kReversed ? p - 4 : p + 4, prm);
    const Halves<U16x8> raw = Pixel32::Split(a.words, b.words);
    const I16x8 skip = __builtin_shufflevector(reinterpret_cast<I16x8>(a.skip), reinterpret_cast<I16x8>(b.skip), 0,
                                               2, 4, 6, 8, 10, 12, 14);
    return {PixelX8R8G8B8::Unpack(raw), U16x8{}, skip};
  }
};

// Four pixels into an x8r8g8b8 destination, on the bytes of the words: the
// blend treats every byte lane alike, then byte 3 is set to 0xFF.
template <class Src, Op kOp, bool kReversed>
inline void Quad(const u8* s, u8* d, const Params& prm) {
  const SourceWords src = Src::template Load4<kReversed>(s, prm);
  u32 transparent = kTopBytes;  // which of the four pixels may be skipped
  if constexpr (kOp == Op::SrcAlpha) {
    // Whole groups of transparent or opaque pixels, common in sprites: the
    // first leaves the destination alone; with a = 255 the destination's
    // weight is 0 and each channel becomes (s * 255) >> 8, which is s - 1
    // for s >= 1 and 0 for s = 0.
    const U8x16 bytes = reinterpret_cast<U8x16>(src.words);
    transparent = ByteMask(bytes == 0) & kTopBytes;
    if (transparent == kTopBytes) return;
    if ((ByteMask(bytes == 0xFF) & kTopBytes) == kTopBytes) {
      StoreWords(d, reinterpret_cast<U32x4>(bytes + (bytes != 0)) | 0xFF000000u);
      return;
    }
  }
  const U32x4 old = LoadWords(d);
  U32x4 fresh;
  if constexpr (kOp == Op::Copy) {
    fresh = src.words;
  } else {
    const ByteLanes sb = SpreadBytes(src.words), db = SpreadBytes(old);
    const U16x8 aLo = kOp == Op::ConstAlpha ? prm.alpha : AlphaLanes(sb.lo);
    const U16x8 aHi = kOp == Op::ConstAlpha ? prm.alpha : AlphaLanes(sb.hi);
    fresh = JoinHighBytes({BlendSum(sb.lo, db.lo, aLo), BlendSum(sb.hi, db.hi, aHi)});
  }
  fresh |= 0xFF000000u;
  StoreWords(d, transparent != 0 ? Select(src.skip, old, fresh) : fresh);
}

// Eight pixels: source at s (read backwards with kReversed), destination at d.
template <class Src, class Dst, Op kOp, bool kReversed>
inline void Block(const u8* s, u8* d, const Params& prm) {
  if constexpr (std::is_same_v<Dst, PixelX8R8G8B8>) {
    Quad<Src, kOp, kReversed>(s, d, prm);
    Quad<Src, kOp, kReversed>(kReversed ? s - 4 * Src::kBytes : s + 4 * Src::kBytes, d + 16, prm);
  } else {
    const SourceBlock src = Src::template Load<kReversed>(s, prm);
    const auto old = Dst::Load8(d);
    Rgb<U16x8> out;
    if constexpr (kOp == Op::Copy) {
      out = src.c;
    } else {
      out = Blend(src.c, Dst::Unpack(old), kOp == Op::ConstAlpha ? prm.alpha : src.a);
    }
    Dst::Store8(d, Select(src.skip, old, Dst::Pack(out)));
  }
}

template <class Src, class Dst, Op kOp, bool kFlipH>
void Rows(const BlitDesc& desc, const Params& prm) {
  i32 columnStep = 0, rowStep = 0;
  const ptrdiff_t first = CBlit_GetSourceSteps(Src::kBytes, &desc, &columnStep, &rowStep);
  const i32 width = desc.m_width;
  for (i32 y = 0; y < desc.m_height; ++y) {
    const u8* srcRow = desc.m_pSrc + first + static_cast<ptrdiff_t>(y) * rowStep;
    u8* dstRow = desc.m_pDst + static_cast<ptrdiff_t>(y) * desc.m_dstPitch;
    i32 x = 0;
    if (prm.rowKernel != nullptr) {
      x = prm.rowKernel(srcRow, dstRow, width, kFlipH);
    } else if (prm.constAlphaRowKernel != nullptr) {
      x = prm.constAlphaRowKernel(srcRow, dstRow, width, kFlipH, prm.alpha8);
    }
    for (; x <= width - kBlock; x += kBlock) {
      Block<Src, Dst, kOp, kFlipH>(srcRow + static_cast<ptrdiff_t>(x) * columnStep, dstRow + x * Dst::kBytes, prm);
    }
    const i32 rest = width - x;
    if (rest > 0) {
      // The row's last pixels, gathered in reading order into a full block.
      alignas(16) u8 srcTail[kBlock * 4] = {};
      alignas(16) u8 dstTail[kBlock * 4] = {};
      for (i32 k = 0; k < rest; ++k) {
        std::memcpy(srcTail + k * Src::kBytes, srcRow + static_cast<ptrdiff_t>(x + k) * columnStep, Src::kBytes);
      }
      std::memcpy(dstTail, dstRow + x * Dst::kBytes, rest * Dst::kBytes);
      Block<Src, Dst, kOp, false>(srcTail, dstTail, prm);
      std::memcpy(dstRow + x * Dst::kBytes, dstTail, rest * Dst::kBytes);
    }
  }
}

template <class Src, class Dst, Op kOp>
void Member(const BlitDesc* desc) {
  if (desc->m_scale.m_i != BlitScale_One || desc->m_scale.m_j != BlitScale_One) {
    ASSERT_NOT_REACHED();  // these members do not enlarge
    return;
  }
  Params prm{};
  if constexpr (kOp == Op::ConstAlpha) {
    if (desc->m_alpha == 0) return;
    prm.alpha = Splat(desc->m_alpha);
    prm.alpha8 = desc->m_alpha;
  }
  if constexpr (Src::kBytes == 1) {
    // Without entries no index has a colour: nothing is drawn.
    if (desc->m_pPalette == nullptr || desc->m_paletteCount == 0) return;
    prm.palette = desc->m_pPalette;
    prm.paletteCount = desc->m_paletteCount < 256 ? desc->m_paletteCount : 256;
  }
  if constexpr (std::is_same_v<Src, SrcA8R8G8B8_AlphaTested> && std::is_same_v<Dst, PixelX8R8G8B8>) {
    if (CpuHasAvx2()) prm.rowKernel = SrcAlphaRow_A8R8G8B8_X8R8G8B8_Avx2;
  }
  if constexpr (std::is_same_v<Src, SrcX8R8G8B8_Keyed> && std::is_same_v<Dst, PixelX8R8G8B8> &&
                kOp == Op::ConstAlpha) {
    if (CpuHasAvx2()) prm.constAlphaRowKernel = ConstAlphaKeyedRow_X8R8G8B8_Avx2;
  }
  if (desc->m_flipH) {
    Rows<Src, Dst, kOp, true>(*desc, prm);
  } else {
    Rows<Src, Dst, kOp, false>(*desc, prm);
  }
}

template <bool kReversed>
i32 SrcAlphaRowPortable(const u8* src, u8* dst, i32 count) {
  const Params prm{};
  i32 x = 0;
  for (; x <= count - kBlock; x += kBlock) {
    Block<SrcA8R8G8B8_AlphaTested, PixelX8R8G8B8, Op::SrcAlpha, kReversed>(
        kReversed ? src - x * 4 : src + x * 4, dst + x * 4, prm);
  }
  return x;
}

#if defined(SV_BLIT_HAVE_AVX2_KERNELS)
// Eight pixels a step. The channel sums s * a + d * (255 - a) come from
// pmaddubsw, which multiplies unsigned bytes by signed ones and adds pairs:
// with the weights (a, 255 - a) as the unsigned bytes and the channels biased
// to s - 128 and d - 128 as the signed ones it yields
//   a * (s - 128) + (255 - a) * (d - 128) = s * a + d * (255 - a) - 32640,
// which lies in -32640..32385 and so never saturates; adding 32640 back gives
// the sum exactly, and its high byte is the blended channel.

// Source pixels x .. x + 7 of a row, in destination order (read backwards
// from src when reversed).
template <bool kReversed>
__attribute__((target("avx2"))) inline __m256i LoadEightAvx2(const u8* src, i32 x) {
  if constexpr (kReversed) {
    const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src - x * 4 - 28));
    return _mm256_permutevar8x32_epi32(s, _mm256_setr_epi32(7, 6, 5, 4, 3, 2, 1, 0));
  } else {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + x * 4));
  }
}

// The blended words of eight pixels, byte 3 set: weightsFirst holds the
// weight pairs (a, 255 - a) of the first two pixels of each 128-bit half,
// one pair a channel, weightsLast those of the last two.
__attribute__((target("avx2"))) inline __m256i BlendEightAvx2(__m256i s, __m256i d, __m256i weightsFirst,
                                                              __m256i weightsLast) {
  const __m256i bias = _mm256_set1_epi8(static_cast<char>(0x80));
  const __m256i unbias = _mm256_set1_epi16(32640);
  const __m256i sb = _mm256_xor_si256(s, bias), db = _mm256_xor_si256(d, bias);
  // Channel pairs (s, d), two pixels to 128 bits.
  const __m256i pairsFirst = _mm256_unpacklo_epi8(sb, db), pairsLast = _mm256_unpackhi_epi8(sb, db);
  const __m256i sumFirst = _mm256_add_epi16(_mm256_maddubs_epi16(weightsFirst, pairsFirst), unbias);
  const __m256i sumLast = _mm256_add_epi16(_mm256_maddubs_epi16(weightsLast, pairsLast), unbias);
  return _mm256_or_si256(_mm256_packus_epi16(_mm256_srli_epi16(sumFirst, 8), _mm256_srli_epi16(sumLast, 8)),
                         _mm256_set1_epi32(static_cast<i32>(0xFF000000u)));
}

template <bool kReversed>
__attribute__((target("avx2"))) i32 SrcAlphaRowAvx2(const u8* src, u8* dst, i32 count) {
  const __m256i alphaBytes = _mm256_set1_epi32(static_cast<i32>(0xFF000000u));
  const __m256i complement = _mm256_set1_epi16(static_cast<i16>(0xFF00));  // a -> (a, 255 - a)
  const __m256i one = _mm256_set1_epi8(1);
  // Each pixel's alpha (byte 3) in all eight bytes of its weights, for the
  // first two and the last two pixels of each 128-bit half.
  const __m256i alphaFirst = _mm256_setr_epi8(3, 3, 3, 3, 3, 3, 3, 3, 7, 7, 7, 7, 7, 7, 7, 7,  //
                                              3, 3, 3, 3, 3, 3, 3, 3, 7, 7, 7, 7, 7, 7, 7, 7);
  const __m256i alphaLast = _mm256_setr_epi8(11, 11, 11, 11, 11, 11, 11, 11, 15, 15, 15, 15, 15, 15, 15, 15,  //
                                             11, 11, 11, 11, 11, 11, 11, 11, 15, 15, 15, 15, 15, 15, 15, 15);
  i32 x = 0;
  for (; x <= count - kBlock; x += kBlock) {
    const __m256i s = LoadEightAvx2<kReversed>(src, x);
    u8* const out = dst + x * 4;
    if (_mm256_testz_si256(s, alphaBytes)) continue;  // all eight transparent
    if (_mm256_testc_si256(s, alphaBytes)) {
      // All opaque: (s * 255) >> 8 is s - 1 for s >= 1 and 0 for s = 0.
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_or_si256(_mm256_subs_epu8(s, one), alphaBytes));
      continue;
    }
    const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(out));
    const __m256i weightsFirst = _mm256_xor_si256(_mm256_shuffle_epi8(s, alphaFirst), complement);
    const __m256i weightsLast = _mm256_xor_si256(_mm256_shuffle_epi8(s, alphaLast), complement);
    const __m256i blended = BlendEightAvx2(s, d, weightsFirst, weightsLast);
    // Pixels of alpha 0 keep their destination.
    const __m256i transparent = _mm256_cmpeq_epi32(_mm256_and_si256(s, alphaBytes), _mm256_setzero_si256());
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_blendv_epi8(blended, d, transparent));
  }
  return x;
}

// The constant-alpha blend of colour-keyed x8r8g8b8 onto x8r8g8b8: one pair
// of weights (a, 255 - a) for every channel.
template <bool kReversed>
__attribute__((target("avx2"))) i32 ConstAlphaKeyedRowAvx2(const u8* src, u8* dst, i32 count, u32 alpha) {
  const __m256i weights = _mm256_set1_epi16(static_cast<i16>((alpha & 0xFF) | (255 - (alpha & 0xFF)) << 8));
  const __m256i colour = _mm256_set1_epi32(0x00FFFFFF);
  const __m256i key = _mm256_set1_epi32(0x00FF00FF);
  i32 x = 0;
  for (; x <= count - kBlock; x += kBlock) {
    const __m256i s = LoadEightAvx2<kReversed>(src, x);
    u8* const out = dst + x * 4;
    // Keyed pixels keep their destination.
    const __m256i keyed = _mm256_cmpeq_epi32(_mm256_and_si256(s, colour), key);
    if (_mm256_movemask_epi8(keyed) == -1) continue;
    const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(out));
    const __m256i blended = BlendEightAvx2(s, d, weights, weights);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_blendv_epi8(blended, d, keyed));
  }
  return x;
}
#endif

}  // namespace

namespace svblit {

i32 SrcAlphaRow_A8R8G8B8_X8R8G8B8(const u8* src, u8* dst, i32 count, bool reversed) {
  return reversed ? SrcAlphaRowPortable<true>(src, dst, count) : SrcAlphaRowPortable<false>(src, dst, count);
}

i32 SrcAlphaRow_A8R8G8B8_X8R8G8B8_Avx2(const u8* src, u8* dst, i32 count, bool reversed) {
#if defined(SV_BLIT_HAVE_AVX2_KERNELS)
  if (CpuHasAvx2()) {
    return reversed ? SrcAlphaRowAvx2<true>(src, dst, count) : SrcAlphaRowAvx2<false>(src, dst, count);
  }
#endif
  (void)src;
  (void)dst;
  (void)count;
  (void)reversed;
  return 0;
}

i32 ConstAlphaKeyedRow_X8R8G8B8_Avx2(const u8* src, u8* dst, i32 count, bool reversed, u32 alpha) {
#if defined(SV_BLIT_HAVE_AVX2_KERNELS)
  if (CpuHasAvx2()) {
    return reversed ? ConstAlphaKeyedRowAvx2<true>(src, dst, count, alpha)
                    : ConstAlphaKeyedRowAvx2<false>(src, dst, count, alpha);
  }
#endif
  (void)src;
  (void)dst;
  (void)count;
  (void)reversed;
  (void)alpha;
  return 0;
}

bool CpuHasAvx2() {
#if defined(SV_BLIT_HAVE_AVX2_KERNELS)
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
#else
  return false;
#endif
}

}  // namespace svblit

void CBlit_BufferBlend_R5G6B5_R5G6B5_ColorKey_ConstAlphaBlend(const BlitDesc* desc) {
  Member<SrcR5G6B5_Keyed, PixelR5G6B5, Op::ConstAlpha>(desc);
}
void CBlit_BufferBlend_X14R6G6B6_X14R6G6B6_ColorKey_ConstAlphaBlend(const BlitDesc* desc) {
  Member<SrcX14R6G6B6_Keyed, PixelX14R6G6B6, Op::ConstAlpha>(desc);
}
void CBlit_BufferBlend_X8R8G8B8_X8R8G8B8_ColorKey_ConstAlphaBlend(const BlitDesc* desc) {
  Member<SrcX8R8G8B8_Keyed, PixelX8R8G8B8, Op::ConstAlpha>(desc);
}

void CBlit_BufferBlend_A4R4G4B4_R5G6B5_AlphaTest_SrcAlphaBlend(const BlitDesc* desc) {
  Member<SrcA4R4G4B4_AlphaTested, PixelR5G6B5, Op::SrcAlpha>(desc);
}
void CBlit_BufferBlend_A4R4G4B4_X14R6G6B6_AlphaTest_SrcAlphaBlend(const BlitDesc* desc) {
  Member<SrcA4R4G4B4_AlphaTested, PixelX14R6G6B6, Op::SrcAlpha>(desc);
}
void CBlit_BufferBlend_A8R8G8B8_X8R8G8B8_AlphaTest_SrcAlphaBlend(const BlitDesc* desc) {
  Member<SrcA8R8G8B8_AlphaTested, PixelX8R8G8B8, Op::SrcAlpha>(desc);
}

void CBlit_BufferSrcPal_P256X8R8G8B8_R5G6B5(const BlitDesc* desc) {
  Member<SrcPalette<false>, PixelR5G6B5, Op::Copy>(desc);
}
void CBlit_BufferSrcPal_P256X8R8G8B8_R5G6B5_ColorKey(const BlitDesc* desc) {
  Member<SrcPalette<true>, PixelR5G6B5, Op::Copy>(desc);
}
void CBlit_BufferSrcPalBlend_P256X8R8G8B8_R5G6B5_ColorKey_ConstAlphaBlend(const BlitDesc* desc) {
  Member<SrcPalette<true>, PixelR5G6B5, Op::ConstAlpha>(desc);
}
void CBlit_BufferSrcPal_P256X8R8G8B8_X14R6G6B6(const BlitDesc* desc) {
  Member<SrcPalette<false>, PixelX14R6G6B6, Op::Copy>(desc);
}
void CBlit_BufferSrcPal_P256X8R8G8B8_X14R6G6B6_ColorKey(const BlitDesc* desc) {
  Member<SrcPalette<true>, PixelX14R6G6B6, Op::Copy>(desc);
}
void CBlit_BufferSrcPalBlend_P256X8R8G8B8_X14R6G6B6_ColorKey_ConstAlphaBlend(const BlitDesc* desc) {
  Member<SrcPalette<true>, PixelX14R6G6B6, Op::ConstAlpha>(desc);
}
void CBlit_BufferSrcPal_P256X8R8G8B8_X8R8G8B8(const BlitDesc* desc) {
  Member<SrcPalette<false>, PixelX8R8G8B8, Op::Copy>(desc);
}
void CBlit_BufferSrcPal_P256X8R8G8B8_X8R8G8B8_ColorKey(const BlitDesc* desc) {
  Member<SrcPalette<true>, PixelX8R8G8B8, Op::Copy>(desc);
}
void CBlit_BufferSrcPalBlend_P256X8R8G8B8_X8R8G8B8_ColorKey_ConstAlphaBlend(const BlitDesc* desc) {
  Member<SrcPalette<true>, PixelX8R8G8B8, Op::ConstAlpha>(desc);
}
