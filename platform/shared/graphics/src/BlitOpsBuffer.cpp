// Buffer-to-buffer copies. The whole family comes from one template: a copy
// is a source format, a destination format, a rule for skipped source pixels
// (none, colour key or alpha test) and the enlargements it supports. One loop
// serves every unscaled copy and one every enlarged copy; the named functions
// at the bottom are thin instantiations.
#include "BlitOpsBuffer.h"

#include <cstddef>
#include <cstring>
#include <type_traits>

#include "CMathFixed.h"
#include "Debug.h"
#include "RSBFormat.h"

namespace {

// Pixels are little-endian and need no alignment: every load and store goes
// through memcpy, which the compiler turns into plain moves.
template <typename T>
inline T LoadPixel(const u8* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
template <typename T>
inline void StorePixel(u8* p, T v) {
  std::memcpy(p, &v, sizeof v);
}

// ---------------------------------------------------------------------------
// Pixel formats: the stored word, the colour key (magenta in the format), the
// alpha test, the 8-bit channels of a source and the packing of a destination.

struct Fmt_R5G6B5 {
  using Pixel = u16;
  static bool IsKey(Pixel p) { return p == 0xF81F; }
  static Pixel Pack(u32 r, u32 g, u32 b) { return static_cast<Pixel>(b >> 3 | (g >> 2) << 5 | (r >> 3) << 11); }
};

struct Fmt_X14R6G6B6 {
  using Pixel = u32;
  static bool IsKey(Pixel p) { return (p & 0x3FFFF) == 0x3F03F; }  // bits 18 to 31 play no part
  static Pixel Pack(u32 r, u32 g, u32 b) { return b >> 2 | (g >> 2) << 6 | (r >> 2) << 12; }
};

struct Fmt_X8R8G8B8 {
  using Pixel = u32;
  static bool IsKey(Pixel p) { return (p & 0xFFFFFF) == 0xFF00FF; }  // byte 3 plays no part
  static Pixel Pack(u32 r, u32 g, u32 b) { return 0xFF000000u | r << 16 | g << 8 | b; }
};

struct Fmt_A4R4G4B4 {
  using Pixel = u16;
  static bool IsTransparent(Pixel p) { return (p & 0xF000) == 0; }
  // A nibble n widens to n << 4 | n.
  static u32 R8(Pixel p) { return (p >> 8 & 0xFu) * 0x11; }
  static u32 G8(Pixel p) { return (p >> 4 & 0xFu) * 0x11; }
  static u32 B8(Pixel p) { return (p & 0xFu) * 0x11; }
};

struct Fmt_A8R8G8B8 {
  using Pixel = u32;
  static bool IsTransparent(Pixel p) { return (p & 0xFF000000u) == 0; }
  static u32 R8(Pixel p) { return p >> 16 & 0xFF; }
  static u32 G8(Pixel p) { return p >> 8 & 0xFF; }
  static u32 B8(Pixel p) { return p & 0xFF; }
};

// Which source pixels a copy leaves out.
enum class Skip { None, ColorKey, AlphaTest };

// Which enlargements a copy supports: none (it draws unscaled rows, see
// DrawUnscalable), whole factors, or whole factors with the direct 2 x 2 path.
enum class Scaling { None, Whole, WholeAnd2x2 };

template <class Src, class Dst, Skip kSkip, Scaling kScaling>
struct CopyOp {
  using SrcPixel = typename Src::Pixel;
  using DstPixel = typename Dst::Pixel;
  static constexpr ptrdiff_t kSrcBytes = sizeof(SrcPixel);
  static constexpr ptrdiff_t kDstBytes = sizeof(DstPixel);
  static constexpr bool kSameFormat = std::is_same_v<Src, Dst>;
  static constexpr bool kPlainCopy = kSameFormat && kSkip == Skip::None;
  static constexpr Scaling kScale = kScaling;
  static constexpr Skip kSkipRule = kSkip;

  static bool Skips(SrcPixel p) {
    if constexpr (kSkip == Skip::ColorKey) return Src::IsKey(p);
    else if constexpr (kSkip == Skip::AlphaTest) return Src::IsTransparent(p);
    else return false;
  }
  // Same-format copies keep the whole word, unused bits included; conversions
  // go through 8-bit channels and truncate.
  static DstPixel Convert(SrcPixel p) {
    if constexpr (kSameFormat) return p;
    else return Dst::Pack(Src::R8(p), Src::G8(p), Src::B8(p));
  }
};

// ---------------------------------------------------------------------------
// Rows. s is the first source pixel to read, kDir the direction of the
// source within the row (+1 or -1 pixel); the destination runs forwards.

template <class Op, int kDir>
void CopyRow(const u8* s, u8* d, i32 n) {
  using SrcPixel = typename Op::SrcPixel;
  using DstPixel = typename Op::DstPixel;
  if constexpr (Op::kPlainCopy && kDir > 0) {
    std::memmove(d, s, static_cast<size_t>(n) * Op::kSrcBytes);
  } else {
    for (i32 i = 0; i < n; ++i) {
      const SrcPixel p = LoadPixel<SrcPixel>(s + i * kDir * Op::kSrcBytes);
      u8* out = d + i * Op::kDstBytes;
      if constexpr (Op::kSkipRule == Skip::None) {
        StorePixel<DstPixel>(out, Op::Convert(p));
      } else {
        // A skipped pixel stores back what the destination holds: the same
        // result as leaving it, in a form the compiler can vectorise.
        StorePixel<DstPixel>(out, Op::Skips(p) ? LoadPixel<DstPixel>(out) : Op::Convert(p));
      }
    }
  }
}

// Each source pixel becomes a block of sx x sy destination pixels. kSX and
// kSY fix the factors at compile time (the direct paths); 0 takes them from
// the arguments.
template <class Op, int kDir, int kSX, int kSY>
void ScaleRow(const u8* s, u8* d, i32 n, ptrdiff_t dstPitch, i32 sx, i32 sy) {
  using SrcPixel = typename Op::SrcPixel;
  using DstPixel = typename Op::DstPixel;
  if constexpr (kSX != 0) sx = kSX;
  if constexpr (kSY != 0) sy = kSY;
  const ptrdiff_t blockBytes = sx * Op::kDstBytes;
  for (i32 i = 0; i < n; ++i) {
    const SrcPixel p = LoadPixel<SrcPixel>(s + i * kDir * Op::kSrcBytes);
    if (Op::Skips(p)) continue;  // the whole block stays as it was
    const DstPixel v = Op::Convert(p);
    u8* block = d + i * blockBytes;
    for (i32 r = 0; r < sy; ++r) {
      u8* out = block + r * dstPitch;
      for (i32 c = 0; c < sx; ++c) StorePixel<DstPixel>(out + c * Op::kDstBytes, v);
    }
  }
}

// ---------------------------------------------------------------------------
// Whole rectangles.

// The text of the factor assertions.
constexpr const char kScaleTextI[] =
    "desc.m_scale.m_i == CMathFixed_One * 1 || desc.m_scale.m_i == CMathFixed_One * 2 || "
    "desc.m_scale.m_i == CMathFixed_One * 3 || desc.m_scale.m_i == CMathFixed_One * 4 || "
    "desc.m_scale.m_i == CMathFixed_One * 5 || desc.m_scale.m_i == CMathFixed_One * 6 || "
    "desc.m_scale.m_i == CMathFixed_One * 7 || desc.m_scale.m_i == CMathFixed_One * 8";
constexpr const char kScaleTextJ[] =
    "desc.m_scale.m_j == CMathFixed_One * 1 || desc.m_scale.m_j == CMathFixed_One * 2 || "
    "desc.m_scale.m_j == CMathFixed_One * 3 || desc.m_scale.m_j == CMathFixed_One * 4 || "
    "desc.m_scale.m_j == CMathFixed_One * 5 || desc.m_scale.m_j == CMathFixed_One * 6 || "
    "desc.m_scale.m_j == CMathFixed_One * 7 || desc.m_scale.m_j == CMathFixed_One * 8";

// The whole factors of an enlargement. Anything else (0, fractions, above 8)
// raises the assertion of its axis and gives false: the copy draws nothing,
// since a larger block would run past the destination the caller prepared.
bool GetScaleFactors(const BlitDesc& desc, i32* sx, i32* sy) {
  const bool okI = IsBlitScaleWholeFactor(desc.m_scale.m_i);
  ASSERT_TEXT(okI, kScaleTextI);
  const bool okJ = IsBlitScaleWholeFactor(desc.m_scale.m_j);
  ASSERT_TEXT(okJ, kScaleTextJ);
  if (!okI || !okJ) return false;
  *sx = desc.m_scale.m_i / CMathFixed_One;
  *sy = desc.m_scale.m_j / CMathFixed_One;
  return true;
}

struct Traversal {
  const u8* first;    // first source pixel to read
  ptrdiff_t rowStep;  // from one source row to the next
  bool reverse;       // rows are read from their last pixel
};

Traversal GetTraversal(ptrdiff_t bytesPerPixel, const BlitDesc& desc) {
  i32 columnStep = 0, rowStep = 0;
  const i32 offset = CBlit_GetSourceSteps(static_cast<u32>(bytesPerPixel), &desc, &columnStep, &rowStep);
  return Traversal{desc.m_pSrc + offset, rowStep, columnStep < 0};
}

template <class Op, int kDir>
void CopyRows(const Traversal& t, const BlitDesc& desc, ptrdiff_t dstRowStep) {
  if constexpr (Op::kPlainCopy && kDir > 0) {
    // Rows that follow each other without a gap in both buffers (whole
    // surfaces) are one run of bytes.
    const ptrdiff_t rowBytes = desc.m_width * Op::kSrcBytes;
    if (t.rowStep == rowBytes && dstRowStep == rowBytes) {
      std::memmove(desc.m_pDst, t.first, static_cast<size_t>(rowBytes) * static_cast<size_t>(desc.m_height));
      return;
    }
  }
  for (i32 y = 0; y < desc.m_height; ++y)
    CopyRow<Op, kDir>(t.first + y * t.rowStep, desc.m_pDst + y * dstRowStep, desc.m_width);
}

template <class Op, int kDir, int kSX, int kSY>
void ScaleRows(const Traversal& t, const BlitDesc& desc, i32 sx, i32 sy) {
  const ptrdiff_t pitch = desc.m_dstPitch;
  const ptrdiff_t dstRowStep = pitch * sy;
  for (i32 y = 0; y < desc.m_height; ++y)
    ScaleRow<Op, kDir, kSX, kSY>(t.first + y * t.rowStep, desc.m_pDst + y * dstRowStep, desc.m_width, pitch, sx, sy);
}

template <class Op, int kSX, int kSY>
void ScaleRect(const Traversal& t, const BlitDesc& desc, i32 sx, i32 sy) {
  if (t.reverse) ScaleRows<Op, -1, kSX, kSY>(t, desc, sx, sy);
  else ScaleRows<Op, 1, kSX, kSY>(t, desc, sx, sy);
}

// Copies that cannot enlarge: each source row is drawn unscaled on the
// destination row where its block row would have begun, after an assertion.
template <class Op>
void DrawUnscalable(const Traversal& t, const BlitDesc& desc, i32 sy) {
  const ptrdiff_t dstRowStep = static_cast<ptrdiff_t>(desc.m_dstPitch) * sy;
  for (i32 y = 0; y < desc.m_height; ++y) {
    ASSERT_NOT_REACHED();
    const u8* s = t.first + y * t.rowStep;
    u8* d = desc.m_pDst + y * dstRowStep;
    if (t.reverse) CopyRow<Op, -1>(s, d, desc.m_width);
    else CopyRow<Op, 1>(s, d, desc.m_width);
  }
}

template <class Op>
void Blit(const BlitDesc* desc) {
  if (desc == nullptr) {
    ASSERT_TEXT(false, "desc");
    return;
  }
  const BlitDesc& d = *desc;
  const bool unscaled = d.m_scale.m_i == CMathFixed_One && d.m_scale.m_j == CMathFixed_One;
  i32 sx = 1, sy = 1;
  if (!unscaled && !GetScaleFactors(d, &sx, &sy)) return;
  if (d.m_width < 1 || d.m_height < 1) return;
  if (d.m_pSrc == nullptr || d.m_pDst == nullptr) {
    ASSERT_TEXT(false, "desc->m_pSrc && desc->m_pDst");
    return;
  }

  const Traversal t = GetTraversal(Op::kSrcBytes, d);
  if (unscaled) {
    if (t.reverse) CopyRows<Op, -1>(t, d, d.m_dstPitch);
    else CopyRows<Op, 1>(t, d, d.m_dstPitch);
    return;
  }
  if constexpr (Op::kScale == Scaling::None) {
    DrawUnscalable<Op>(t, d, sy);
  } else {
    if constexpr (Op::kScale == Scaling::WholeAnd2x2) {
      if (sx == 2 && sy == 2) {
        ScaleRect<Op, 2, 2>(t, d, sx, sy);
        return;
      }
    }
    ScaleRect<Op, 0, 0>(t, d, sx, sy);
  }
}

// The family.
using Op_R5G6B5_R5G6B5 = CopyOp<Fmt_R5G6B5, Fmt_R5G6B5, Skip::None, Scaling::WholeAnd2x2>;
using Op_R5G6B5_R5G6B5_ColorKey = CopyOp<Fmt_R5G6B5, Fmt_R5G6B5, Skip::ColorKey, Scaling::WholeAnd2x2>;
using Op_X14R6G6B6_X14R6G6B6 = CopyOp<Fmt_X14R6G6B6, Fmt_X14R6G6B6, Skip::None, Scaling::WholeAnd2x2>;
using Op_X14R6G6B6_X14R6G6B6_ColorKey = CopyOp<Fmt_X14R6G6B6, Fmt_X14R6G6B6, Skip::ColorKey, Scaling::WholeAnd2x2>;
using Op_X8R8G8B8_X8R8G8B8 = CopyOp<Fmt_X8R8G8B8, Fmt_X8R8G8B8, Skip::None, Scaling::WholeAnd2x2>;
using Op_X8R8G8B8_X8R8G8B8_ColorKey = CopyOp<Fmt_X8R8G8B8, Fmt_X8R8G8B8, Skip::ColorKey, Scaling::WholeAnd2x2>;
using Op_A4R4G4B4_R5G6B5_AlphaTest = CopyOp<Fmt_A4R4G4B4, Fmt_R5G6B5, Skip::AlphaTest, Scaling::Whole>;
using Op_A4R4G4B4_X14R6G6B6_AlphaTest = CopyOp<Fmt_A4R4G4B4, Fmt_X14R6G6B6, Skip::AlphaTest, Scaling::Whole>;
using Op_A8R8G8B8_R5G6B5_AlphaTest = CopyOp<Fmt_A8R8G8B8, Fmt_R5G6B5, Skip::AlphaTest, Scaling::None>;
using Op_A8R8G8B8_X8R8G8B8_AlphaTest = CopyOp<Fmt_A8R8G8B8, Fmt_X8R8G8B8, Skip::AlphaTest, Scaling::None>;

}  // namespace

i32 CBlit_GetSourceSteps(u32 bytesPerPixel, const BlitDesc* desc, i32* columnStep, i32* rowStep) {
  if (desc == nullptr || columnStep == nullptr || rowStep == nullptr) {
    ASSERT_TEXT(false, "desc && columnStep && rowStep");
    return 0;
  }
  const i64 bpp = bytesPerPixel;
  i64 offset = 0;
  if (desc->m_flipH) {
    offset = bpp * (static_cast<i64>(desc->m_width) - 1);
    *columnStep = static_cast<i32>(-bpp);
  } else {
    *columnStep = static_cast<i32>(bpp);
  }
  if (desc->m_flipV) {
    offset += static_cast<i64>(desc->m_srcPitch) * (static_cast<i64>(desc->m_height) - 1);
    *rowStep = -desc->m_srcPitch;
  } else {
    *rowStep = desc->m_srcPitch;
  }
  return static_cast<i32>(offset);
}

void CBlit_Buffer_R5G6B5_R5G6B5(const BlitDesc* desc) { Blit<Op_R5G6B5_R5G6B5>(desc); }
void CBlit_Buffer_R5G6B5_R5G6B5_ColorKey(const BlitDesc* desc) { Blit<Op_R5G6B5_R5G6B5_ColorKey>(desc); }
void CBlit_Buffer_X14R6G6B6_X14R6G6B6(const BlitDesc* desc) { Blit<Op_X14R6G6B6_X14R6G6B6>(desc); }
void CBlit_Buffer_X14R6G6B6_X14R6G6B6_ColorKey(const BlitDesc* desc) { Blit<Op_X14R6G6B6_X14R6G6B6_ColorKey>(desc); }
void CBlit_Buffer_X8R8G8B8_X8R8G8B8(const BlitDesc* desc) { Blit<Op_X8R8G8B8_X8R8G8B8>(desc); }
void CBlit_Buffer_X8R8G8B8_X8R8G8B8_ColorKey(const BlitDesc* desc) { Blit<Op_X8R8G8B8_X8R8G8B8_ColorKey>(desc); }
void CBlit_Buffer_A4R4G4B4_R5G6B5_AlphaTest(const BlitDesc* desc) { Blit<Op_A4R4G4B4_R5G6B5_AlphaTest>(desc); }
void CBlit_Buffer_A4R4G4B4_X14R6G6B6_AlphaTest(const BlitDesc* desc) { Blit<Op_A4R4G4B4_X14R6G6B6_AlphaTest>(desc); }
void CBlit_Buffer_A8R8G8B8_R5G6B5_AlphaTest(const BlitDesc* desc) { Blit<Op_A8R8G8B8_R5G6B5_AlphaTest>(desc); }
void CBlit_Buffer_A8R8G8B8_X8R8G8B8_AlphaTest(const BlitDesc* desc) { Blit<Op_A8R8G8B8_X8R8G8B8_AlphaTest>(desc); }

const BlitOpDesc kBlitBufferOps[] = {
    SV_BLIT_OP(RSBFormat_R5G6B5, RSBFormat_R5G6B5, BlitColorKey_Off, 0, BlitBlend_None, BlitKind_Buffer,
               CBlit_Buffer_R5G6B5_R5G6B5),
    SV_BLIT_OP(RSBFormat_R5G6B5, RSBFormat_R5G6B5, BlitColorKey_On, 0, BlitBlend_None, BlitKind_Buffer,
               CBlit_Buffer_R5G6B5_R5G6B5_ColorKey),
    SV_BLIT_OP(RSBFormat_A4R4G4B4, RSBFormat_R5G6B5, BlitColorKey_Off, 1, BlitBlend_None, BlitKind_Buffer,
               CBlit_Buffer_A4R4G4B4_R5G6B5_AlphaTest),
    SV_BLIT_OP(RSBFormat_A8R8G8B8, RSBFormat_R5G6B5, BlitColorKey_Off, 1, BlitBlend_None, BlitKind_Buffer,
               CBlit_Buffer_A8R8G8B8_R5G6B5_AlphaTest),
    SV_BLIT_OP(RSBFormat_X14R6G6B6, RSBFormat_X14R6G6B6, BlitColorKey_Off, 0, BlitBlend_None, BlitKind_Buffer,
               CBlit_Buffer_X14R6G6B6_X14R6G6B6),
    SV_BLIT_OP(RSBFormat_X14R6G6B6, RSBFormat_X14R6G6B6, BlitColorKey_On, 0, BlitBlend_None, BlitKind_Buffer,
               CBlit_Buffer_X14R6G6B6_X14R6G6B6_ColorKey),
    SV_BLIT_OP(RSBFormat_A4R4G4B4, RSBFormat_X14R6G6B6, BlitColorKey_Off, 1, BlitBlend_None, BlitKind_Buffer,
               CBlit_Buffer_A4R4G4B4_X14R6G6B6_AlphaTest),
    SV_BLIT_OP(RSBFormat_X8R8G8B8, RSBFormat_X8R8G8B8, BlitColorKey_Off, 0, BlitBlend_None, BlitKind_Buffer,
               CBlit_Buffer_X8R8G8B8_X8R8G8B8),
    SV_BLIT_OP(RSBFormat_X8R8G8B8, RSBFormat_X8R8G8B8, BlitColorKey_On, 0, BlitBlend_None, BlitKind_Buffer,
               CBlit_Buffer_X8R8G8B8_X8R8G8B8_ColorKey),
    SV_BLIT_OP(RSBFormat_A8R8G8B8, RSBFormat_X8R8G8B8, BlitColorKey_Off, 1, BlitBlend_None, BlitKind_Buffer,
               CBlit_Buffer_A8R8G8B8_X8R8G8B8_AlphaTest),
};
const u32 kBlitBufferOpCount = sizeof kBlitBufferOps / sizeof kBlitBufferOps[0];
