// Buffer blends and palette sources, checked against a per-pixel model.
//
// The model reads every pixel with the CColor readers, writes the blend out
// as (s * a + d * (255 - a)) >> 8 and packs by truncation. Each operation
// runs over many widths, heights, alignments, flips, pitches and alphas, on
// sources sprinkled with keyed and transparent pixels; the whole destination
// buffer, guard bytes and row gaps included, must equal the model's. Under
// AddressSanitizer the bytes around every row are poisoned while the
// operation runs, so a read outside the rectangle stops the test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "BlitOpsBlend.h"
#include "CColor.h"
#include "Debug.h"
#include "RSBFormat.h"

#if defined(__SANITIZE_ADDRESS__)
#define SV_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SV_TEST_ASAN 1
#endif
#endif
#if defined(SV_TEST_ASAN)
#include <sanitizer/asan_interface.h>
#endif

namespace {

void Poison(const void* p, size_t n) {
#if defined(SV_TEST_ASAN)
  ASAN_POISON_MEMORY_REGION(p, n);
#else
  (void)p;
  (void)n;
#endif
}
void Unpoison(const void* p, size_t n) {
#if defined(SV_TEST_ASAN)
  ASAN_UNPOISON_MEMORY_REGION(p, n);
#else
  (void)p;
  (void)n;
#endif
}

// A pixel rectangle inside a larger allocation: guard bytes before and after,
// and at least 8 bytes of gap after every row. Each row starts `align` bytes
// into an 8-byte granule. With a negative pitch row 0 is the last in memory.
struct Surface {
  std::vector<u8> bytes;
  size_t origin = 0;  // offset of pixel (0, 0)
  i32 pitch = 0;
  i32 rowBytes = 0;
  i32 height = 0;

  Surface(i32 width, i32 h, u32 bpp, u32 align, bool negativePitch, std::mt19937& rng) {
    rowBytes = width * static_cast<i32>(bpp);
    height = h;
    const i32 stride = ((static_cast<i32>(align) + rowBytes + 7) & ~7) + 8;
    const size_t guard = 16;
    bytes.resize(guard + static_cast<size_t>(stride) * (h > 0 ? h : 1) + guard);
    for (u8& b : bytes) b = static_cast<u8>(rng());
    origin = guard + align + (negativePitch && h > 0 ? static_cast<size_t>(stride) * (h - 1) : 0);
    pitch = negativePitch ? -stride : stride;
  }
  u8* Pixel0() { return bytes.data() + origin; }
  u8* Row(i32 y) { return bytes.data() + static_cast<ptrdiff_t>(origin) + static_cast<ptrdiff_t>(y) * pitch; }
  // Everything but the rectangle becomes unreadable (under ASan).
  void Fence() {
    Poison(bytes.data(), bytes.size());
    for (i32 y = 0; y < height; ++y) Unpoison(Row(y), rowBytes);
  }
  void Unfence() { Unpoison(bytes.data(), bytes.size()); }
};

enum class RefOp { Copy, ConstAlpha, SrcAlpha };

struct BlendOp {
  const char* name;
  BlitBufferFn fn;
  u32 srcFormat;
  u32 dstFormat;
  bool keyed;
  RefOp op;
};

#define OP(fn, src, dst, keyed, op) \
  BlendOp { #fn, fn, RSBFormat_##src, RSBFormat_##dst, keyed, RefOp::op }
const BlendOp kOps[] = {
    OP(CBlit_BufferBlend_R5G6B5_R5G6B5_ColorKey_ConstAlphaBlend, R5G6B5, R5G6B5, true, ConstAlpha),
    OP(CBlit_BufferBlend_X14R6G6B6_X14R6G6B6_ColorKey_ConstAlphaBlend, X14R6G6B6, X14R6G6B6, true, ConstAlpha),
    OP(CBlit_BufferBlend_X8R8G8B8_X8R8G8B8_ColorKey_ConstAlphaBlend, X8R8G8B8, X8R8G8B8, true, ConstAlpha),
    OP(CBlit_BufferBlend_A4R4G4B4_R5G6B5_AlphaTest_SrcAlphaBlend, A4R4G4B4, R5G6B5, false, SrcAlpha),
    OP(CBlit_BufferBlend_A4R4G4B4_X14R6G6B6_AlphaTest_SrcAlphaBlend, A4R4G4B4, X14R6G6B6, false, SrcAlpha),
    OP(CBlit_BufferBlend_A8R8G8B8_X8R8G8B8_AlphaTest_SrcAlphaBlend, A8R8G8B8, X8R8G8B8, false, SrcAlpha),
    OP(CBlit_BufferSrcPal_P256X8R8G8B8_R5G6B5, P256X8R8G8B8, R5G6B5, false, Copy),
    OP(CBlit_BufferSrcPal_P256X8R8G8B8_R5G6B5_ColorKey, P256X8R8G8B8, R5G6B5, true, Copy),
    OP(CBlit_BufferSrcPalBlend_P256X8R8G8B8_R5G6B5_ColorKey_ConstAlphaBlend, P256X8R8G8B8, R5G6B5, true, ConstAlpha),
    OP(CBlit_BufferSrcPal_P256X8R8G8B8_X14R6G6B6, P256X8R8G8B8, X14R6G6B6, false, Copy),
    OP(CBlit_BufferSrcPal_P256X8R8G8B8_X14R6G6B6_ColorKey, P256X8R8G8B8, X14R6G6B6, true, Copy),
    OP(CBlit_BufferSrcPalBlend_P256X8R8G8B8_X14R6G6B6_ColorKey_ConstAlphaBlend, P256X8R8G8B8, X14R6G6B6, true,
       ConstAlpha),
    OP(CBlit_BufferSrcPal_P256X8R8G8B8_X8R8G8B8, P256X8R8G8B8, X8R8G8B8, false, Copy),
    OP(CBlit_BufferSrcPal_P256X8R8G8B8_X8R8G8B8_ColorKey, P256X8R8G8B8, X8R8G8B8, true, Copy),
    OP(CBlit_BufferSrcPalBlend_P256X8R8G8B8_X8R8G8B8_ColorKey_ConstAlphaBlend, P256X8R8G8B8, X8R8G8B8, true,
       ConstAlpha),
};
#undef OP

void PrintTo(const BlendOp& op, std::ostream* os) { *os << op.name; }

u32 Bpp(u32 format) { return format == RSBFormat_P256X8R8G8B8 ? 1 : RSBFormat_GetBytesPerPixel(format); }

u32 Read(const u8* p, u32 bpp) {
  u32 v = 0;
  std::memcpy(&v, p, bpp);
  return v;
}
void Write(u8* p, u32 bpp, u32 v) { std::memcpy(p, &v, bpp); }

// The model of one source pixel: false when it leaves the destination alone.
bool ModelSource(const BlendOp& op, const u8* px, const u32* palette, u32 paletteCount, u32 rgb[3], u32* alpha) {
  *alpha = 255;
  switch (op.srcFormat) {
    case RSBFormat_R5G6B5: {
      if (op.keyed && Read(px, 2) == 0xF81F) return false;
      rgb[0] = CColor::GetR8_R5G6B5(px);
      rgb[1] = CColor::GetG8_R5G6B5(px);
      rgb[2] = CColor::GetB8_R5G6B5(px);
      return true;
    }
    case RSBFormat_X14R6G6B6: {
      if (op.keyed && (Read(px, 4) & 0x3FFFF) == 0x3F03F) return false;
      rgb[0] = CColor::GetR8_X14R6G6B6(px);
      rgb[1] = CColor::GetG8_X14R6G6B6(px);
      rgb[2] = CColor::GetB8_X14R6G6B6(px);
      return true;
    }
    case RSBFormat_X8R8G8B8: {
      if (op.keyed && (Read(px, 4) & 0xFFFFFF) == 0xFF00FF) return false;
      rgb[0] = CColor::GetRed(px);
      rgb[1] = CColor::GetGreen(px);
      rgb[2] = CColor::GetBlue(px);
      return true;
    }
    case RSBFormat_A4R4G4B4: {
      if ((Read(px, 2) & 0xF000) == 0) return false;
      *alpha = CColor::GetA8_A4R4G4B4(px);
      rgb[0] = CColor::GetR8_A4R4G4B4(px);
      rgb[1] = CColor::GetG8_A4R4G4B4(px);
      rgb[2] = CColor::GetB8_A4R4G4B4(px);
      return true;
    }
    case RSBFormat_A8R8G8B8: {
      if ((Read(px, 4) & 0xFF000000) == 0) return false;
      *alpha = CColor::GetA8_A8R8G8B8(px);
      rgb[0] = CColor::GetR8_A8R8G8B8(px);
      rgb[1] = CColor::GetG8_A8R8G8B8(px);
      rgb[2] = CColor::GetB8_A8R8G8B8(px);
      return true;
    }
    case RSBFormat_P256X8R8G8B8: {
      const u32 index = *px;
      if (palette == nullptr || index >= paletteCount) return false;  // no entry, no colour
      const u32* entry = &palette[index];
      if (op.keyed && (*entry & 0xFFFFFF) == 0xFF00FF) return false;
      rgb[0] = CColor::GetRed(entry);
      rgb[1] = CColor::GetGreen(entry);
      rgb[2] = CColor::GetBlue(entry);
      return true;
    }
  }
  ADD_FAILURE() << "no model for the source of " << op.name;
  return false;
}

void ModelReadDest(u32 format, const u8* px, u32 rgb[3]) {
  switch (format) {
    case RSBFormat_R5G6B5:
      rgb[0] = CColor::GetR8_R5G6B5(px);
      rgb[1] = CColor::GetG8_R5G6B5(px);
      rgb[2] = CColor::GetB8_R5G6B5(px);
      return;
    case RSBFormat_X14R6G6B6:
      rgb[0] = CColor::GetR8_X14R6G6B6(px);
      rgb[1] = CColor::GetG8_X14R6G6B6(px);
      rgb[2] = CColor::GetB8_X14R6G6B6(px);
      return;
    default:
      rgb[0] = CColor::GetRed(px);
      rgb[1] = CColor::GetGreen(px);
      rgb[2] = CColor::GetBlue(px);
      return;
  }
}

u32 ModelPack(u32 format, const u32 c[3]) {
  const u32 r = c[0], g = c[1], b = c[2];
  switch (format) {
    case RSBFormat_R5G6B5: return (b >> 3) | (g >> 2) << 5 | (r >> 3) << 11;
    case RSBFormat_X14R6G6B6: return (b >> 2) | (g >> 2) << 6 | (r >> 2) << 12;
    default: return 0xFF000000u | r << 16 | g << 8 | b;
  }
}

void Model(const BlendOp& op, const BlitDesc& d) {
  if (op.op == RefOp::ConstAlpha && d.m_alpha == 0) return;
  const u32 sb = Bpp(op.srcFormat), db = Bpp(op.dstFormat);
  for (i32 y = 0; y < d.m_height; ++y) {
    for (i32 x = 0; x < d.m_width; ++x) {
      const i32 sx = d.m_flipH ? d.m_width - 1 - x : x;
      const i32 sy = d.m_flipV ? d.m_height - 1 - y : y;
      const u8* s = d.m_pSrc + sy * d.m_srcPitch + sx * static_cast<i32>(sb);
      u8* t = d.m_pDst + y * d.m_dstPitch + x * static_cast<i32>(db);
      u32 src[3], alpha;
      if (!ModelSource(op, s, d.m_pPalette, d.m_paletteCount, src, &alpha)) continue;
      u32 out[3];
      if (op.op == RefOp::Copy) {
        for (int c = 0; c < 3; ++c) out[c] = src[c];
      } else {
        const i32 a = op.op == RefOp::ConstAlpha ? d.m_alpha : static_cast<i32>(alpha);
        u32 dst[3];
        ModelReadDest(op.dstFormat, t, dst);
        for (int c = 0; c < 3; ++c) {
          out[c] = static_cast<u32>((static_cast<i32>(src[c]) * a + static_cast<i32>(dst[c]) * (255 - a)) >> 8);
        }
      }
      Write(t, db, ModelPack(op.dstFormat, out));
    }
  }
}

// A source pixel: random, one in four keyed (with noise in the ignored bits),
// and for alpha sources alphas drawn from the interesting values.
u32 RandomSourcePixel(u32 format, std::mt19937& rng) {
  static const u8 kAlphas[] = {0, 1, 127, 128, 254, 255};
  const u32 v = rng();
  const bool special = (rng() & 3) == 0;
  switch (format) {
    case RSBFormat_R5G6B5: return special ? 0xF81F : v & 0xFFFF;
    case RSBFormat_X14R6G6B6: return special ? (v & 0xFFFC0000u) | 0x3F03F : v;
    case RSBFormat_X8R8G8B8: return special ? (v & 0xFF000000u) | 0xFF00FF : v;
    case RSBFormat_A4R4G4B4: return special ? (v & 0x0FFF) : v & 0xFFFF;  // alpha nibble 0
    case RSBFormat_A8R8G8B8: return (v & 0x00FFFFFF) | static_cast<u32>(kAlphas[rng() % 6]) << 24;
    default: return v & 0xFF;  // palette index
  }
}

struct Shape {
  i32 width, height;
  u32 srcAlign, dstAlign;
  bool flipH, flipV, negativePitch;
  u8 alpha;
  u32 paletteCount;
};

std::string Describe(const BlendOp& op, const Shape& s) {
  char text[256];
  std::snprintf(text, sizeof text, "%s w=%d h=%d srcAlign=%u dstAlign=%u flipH=%d flipV=%d negPitch=%d alpha=%u pal=%u",
                op.name, s.width, s.height, s.srcAlign, s.dstAlign, s.flipH, s.flipV, s.negativePitch, s.alpha,
                s.paletteCount);
  return text;
}

// Runs one operation on one shape against the model; true when they agree.
bool RunCase(const BlendOp& op, const Shape& shape, std::mt19937& rng) {
  const u32 sb = Bpp(op.srcFormat), db = Bpp(op.dstFormat);
  Surface src(shape.width, shape.height, sb, shape.srcAlign, shape.negativePitch, rng);
  Surface dst(shape.width, shape.height, db, shape.dstAlign, shape.negativePitch, rng);
  // Alpha sources take runs of 8 pixels sharing an alpha in every other
  // case (transparent, opaque, half), as sprites have them.
  const bool runs = op.op == RefOp::SrcAlpha && (rng() & 1) != 0;
  static const u32 kRunAlphas[] = {0, 255, 128};
  for (i32 y = 0; y < shape.height; ++y) {
    for (i32 x = 0; x < shape.width; ++x) {
      u32 v = RandomSourcePixel(op.srcFormat, rng);
      if (runs) {
        const u32 a = kRunAlphas[(x / 8 + y) % 3];
        v = op.srcFormat == RSBFormat_A8R8G8B8 ? (v & 0x00FFFFFF) | a << 24 : (v & 0x0FFF) | (a >> 4) << 12;
      }
      Write(src.Row(y) + x * sb, sb, v);
    }
  }
  // Exactly paletteCount entries on the heap: a read past them is caught.
  std::vector<u32> palette(shape.paletteCount);
  for (u32& e : palette) e = (rng() & 3) == 0 ? (rng() & 0xFF000000u) | 0xFF00FF : static_cast<u32>(rng());
  Surface expect = dst;
  const std::vector<u8> srcBefore = src.bytes;

  BlitDesc d;
  d.m_srcPitch = static_cast<i16>(src.pitch);
  d.m_pSrc = src.Pixel0();
  d.m_pPalette = palette.empty() ? nullptr : palette.data();
  d.m_paletteCount = shape.paletteCount;
  d.m_dstPitch = static_cast<i16>(dst.pitch);
  d.m_width = shape.width;
  d.m_height = shape.height;
  d.m_flipH = shape.flipH;
  d.m_flipV = shape.flipV;
  d.m_alpha = shape.alpha;

  d.m_pDst = expect.Pixel0();
  Model(op, d);

  d.m_pDst = dst.Pixel0();
  src.Fence();
  dst.Fence();
  op.fn(&d);
  src.Unfence();
  dst.Unfence();

  if (src.bytes != srcBefore) {
    ADD_FAILURE() << "source changed: " << Describe(op, shape);
    return false;
  }
  if (dst.bytes != expect.bytes) {
    for (size_t i = 0; i < dst.bytes.size(); ++i) {
      if (dst.bytes[i] != expect.bytes[i]) {
        ADD_FAILURE() << Describe(op, shape) << ": byte " << (static_cast<ptrdiff_t>(i) - static_cast<ptrdiff_t>(dst.origin))
                      << " from pixel 0 is 0x" << std::hex << int(dst.bytes[i]) << ", model 0x" << int(expect.bytes[i]);
        break;
      }
    }
    return false;
  }
  return true;
}

class BlitBlendTest : public testing::TestWithParam<BlendOp> {
 protected:
  void SetUp() override { AssertReset(); }
  void TearDown() override { AssertReset(); }
};

// Every shape: widths 1..9 and a few longer rows, heights 0..3, both
// alignments of source and destination, all four flips, both pitch signs,
// the interesting constant alphas; palettes of 256 entries and shorter ones.
TEST_P(BlitBlendTest, MatchesModel) {
  const BlendOp& op = GetParam();
  std::mt19937 rng(0x5eed0000u ^ static_cast<u32>(op.srcFormat * 31 + op.dstFormat) ^ (op.keyed ? 7u : 0u));
  static const i32 kWidths[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 15, 16, 17, 23};
  static const u8 kAlphas[] = {0, 1, 127, 128, 254, 255};
  const bool palette = op.srcFormat == RSBFormat_P256X8R8G8B8;
  const std::vector<u32> counts = palette ? std::vector<u32>{256, 5, 1} : std::vector<u32>{0};
  const int alphaCount = op.op == RefOp::ConstAlpha ? 6 : 1;
  int failures = 0, cases = 0;
  for (i32 width : kWidths) {
    for (i32 height = 0; height <= 3; ++height) {
      for (u32 align = 0; align < 4; align += 2) {
        for (int flips = 0; flips < 4; ++flips) {
          for (int neg = 0; neg < 2; ++neg) {
            for (int ai = 0; ai < alphaCount; ++ai) {
              for (u32 count : counts) {
                const Shape shape{width, height, align, 2 - align, (flips & 1) != 0, (flips & 2) != 0, neg != 0,
                                  op.op == RefOp::ConstAlpha ? kAlphas[ai] : static_cast<u8>(rng()), count};
                ++cases;
                if (!RunCase(op, shape, rng) && ++failures >= 5) FAIL() << "giving up after 5 failures";
              }
            }
          }
        }
      }
    }
  }
  EXPECT_EQ(failures, 0);
  EXPECT_GT(cases, 800);
  EXPECT_EQ(AssertGetCount(), 0u);
}

// Any enlargement is refused with "FALSE" and draws nothing.
TEST_P(BlitBlendTest, RefusesScaling) {
  const BlendOp& op = GetParam();
  const u32 sb = Bpp(op.srcFormat), db = Bpp(op.dstFormat);
  std::vector<u8> src(4 * 4 * sb, 0x11), dst(8 * 8 * db, 0x5A);
  const std::vector<u8> before = dst;
  const u32 palette[256] = {};
  BlitDesc d;
  d.m_srcPitch = static_cast<i16>(4 * sb);
  d.m_pSrc = src.data();
  d.m_pPalette = palette;
  d.m_dstPitch = static_cast<i16>(8 * db);
  d.m_pDst = dst.data();
  d.m_width = 4;
  d.m_height = 4;
  d.m_alpha = 200;
  for (const BlitScale scale : {BlitScale{0x20000, 0x20000}, BlitScale{0x10000, 0x20000}, BlitScale{0x18000, 0x10000}}) {
    AssertReset();
    d.m_scale = scale;
    op.fn(&d);
    EXPECT_EQ(AssertGetCount(), 1u) << op.name;
    EXPECT_STREQ(AssertGetLastExpression(), "FALSE");
    EXPECT_EQ(dst, before) << op.name;
  }
}

INSTANTIATE_TEST_SUITE_P(AllMembers, BlitBlendTest, testing::ValuesIn(kOps),
                         [](const testing::TestParamInfo<BlendOp>& info) {
                           return std::string(info.param.name).substr(6);  // without "CBlit_"
                         });

// One pixel through one member: returns the destination pixel after the call.
u32 OnePixel(BlitBufferFn fn, u32 srcBpp, u32 src, u32 dstBpp, u32 dst, u8 alpha, const u32* palette = nullptr,
             u32 paletteCount = 256) {
  u8 s[4] = {}, t[4] = {};
  Write(s, srcBpp, src);
  Write(t, dstBpp, dst);
  BlitDesc d;
  d.m_srcPitch = 4;
  d.m_pSrc = s;
  d.m_pPalette = palette;
  d.m_paletteCount = paletteCount;
  d.m_dstPitch = 4;
  d.m_pDst = t;
  d.m_width = 1;
  d.m_height = 1;
  d.m_alpha = alpha;
  fn(&d);
  return Read(t, dstBpp);
}

TEST(BlitBlendValues, ConstantAlphaR5G6B5) {
  const auto fn = CBlit_BufferBlend_R5G6B5_R5G6B5_ColorKey_ConstAlphaBlend;
  EXPECT_EQ(OnePixel(fn, 2, 0xFFFF, 2, 0x0000, 128), 0x7BEFu);
  EXPECT_EQ(OnePixel(fn, 2, 0xF81F, 2, 0x1234, 128), 0x1234u);  // keyed
  EXPECT_EQ(OnePixel(fn, 2, 0xFFFF, 2, 0x1234, 0), 0x1234u);    // alpha 0 draws nothing
  // a = 255 divides by 256: white stays white in 5/6 bits, a red field of 1 is lost.
  EXPECT_EQ(OnePixel(fn, 2, 0xFFFF, 2, 0x0000, 255), 0xFFFFu);
  EXPECT_EQ(OnePixel(fn, 2, 0x0800, 2, 0xFFFF, 255), 0x0000u);
  EXPECT_EQ(OnePixel(fn, 2, 0x0800, 2, 0x0000, 255), 0x0000u);
}

TEST(BlitBlendValues, ThirtyTwoBitDestinationsRewriteTheUnusedBits) {
  EXPECT_EQ(OnePixel(CBlit_BufferBlend_X8R8G8B8_X8R8G8B8_ColorKey_ConstAlphaBlend, 4, 0x00102030, 4, 0x00000000, 255),
            0xFF0F1F2Fu);
  EXPECT_EQ(OnePixel(CBlit_BufferBlend_X8R8G8B8_X8R8G8B8_ColorKey_ConstAlphaBlend, 4, 0x12FF00FF, 4, 0x00ABCDEF, 200),
            0x00ABCDEFu);  // keyed whatever byte 3 holds
  // Black (bits 18-31 ignored) at 128 over white: (255 * 127) >> 8 = 126 per channel, bits 18-31 cleared.
  const u32 c = 126 >> 2;
  EXPECT_EQ(OnePixel(CBlit_BufferBlend_X14R6G6B6_X14R6G6B6_ColorKey_ConstAlphaBlend, 4, 0xFFFC0000, 4, 0xFFFFFFFF, 128),
            c | c << 6 | c << 12);
  EXPECT_EQ(OnePixel(CBlit_BufferBlend_X14R6G6B6_X14R6G6B6_ColorKey_ConstAlphaBlend, 4, 0xFFFFF03F, 4, 0x12345678, 128),
            0x12345678u);  // keyed on the low 18 bits only
}

TEST(BlitBlendValues, SourceAlpha) {
  const auto fn8 = CBlit_BufferBlend_A8R8G8B8_X8R8G8B8_AlphaTest_SrcAlphaBlend;
  EXPECT_EQ(OnePixel(fn8, 4, 0x80FFFFFF, 4, 0xFF000000, 0), 0xFF7F7F7Fu);
  EXPECT_EQ(OnePixel(fn8, 4, 0x00FFFFFF, 4, 0x00123456, 0), 0x00123456u);  // alpha 0 skipped, not blended
  // Nibble 8 widens to 136: (255 * 136) >> 8 = 135 over black.
  const u32 c = 135;
  EXPECT_EQ(OnePixel(CBlit_BufferBlend_A4R4G4B4_R5G6B5_AlphaTest_SrcAlphaBlend, 2, 0x8FFF, 2, 0x0000, 0),
            (c >> 3) | (c >> 2) << 5 | (c >> 3) << 11);
  EXPECT_EQ(OnePixel(CBlit_BufferBlend_A4R4G4B4_R5G6B5_AlphaTest_SrcAlphaBlend, 2, 0x0FFF, 2, 0x4321, 0), 0x4321u);
  EXPECT_EQ(OnePixel(CBlit_BufferBlend_A4R4G4B4_X14R6G6B6_AlphaTest_SrcAlphaBlend, 2, 0x8FFF, 4, 0xFFFC0000, 0),
            (c >> 2) | (c >> 2) << 6 | (c >> 2) << 12);
}

TEST(BlitBlendValues, PaletteKeyAndCopy) {
  u32 palette[256] = {};
  palette[7] = 0x12FF00FF;
  EXPECT_EQ(OnePixel(CBlit_BufferSrcPal_P256X8R8G8B8_R5G6B5, 1, 7, 2, 0x1111, 0, palette), 0xF81Fu);
  EXPECT_EQ(OnePixel(CBlit_BufferSrcPal_P256X8R8G8B8_X8R8G8B8, 1, 7, 4, 0x11111111, 0, palette), 0xFFFF00FFu);
  EXPECT_EQ(OnePixel(CBlit_BufferSrcPal_P256X8R8G8B8_R5G6B5_ColorKey, 1, 7, 2, 0x1111, 0, palette), 0x1111u);
  EXPECT_EQ(OnePixel(CBlit_BufferSrcPal_P256X8R8G8B8_X14R6G6B6_ColorKey, 1, 7, 4, 0x1111, 0, palette), 0x1111u);
  EXPECT_EQ(OnePixel(CBlit_BufferSrcPalBlend_P256X8R8G8B8_X8R8G8B8_ColorKey_ConstAlphaBlend, 1, 7, 4, 0x1111, 255,
                     palette),
            0x1111u);
}

// A palette shorter than 256 entries: indices without an entry draw nothing
// and nothing past the last entry is read (the entries sit at the end of a
// heap block, so ASan sees any read beyond them).
TEST(BlitBlendValues, ShortPaletteIsNeverReadPastItsEnd) {
  std::vector<u32> palette = {0x00FF0000, 0x0000FF00, 0x000000FF};
  const u8 src[6] = {0, 1, 2, 3, 200, 255};
  for (const auto fn : {CBlit_BufferSrcPal_P256X8R8G8B8_X8R8G8B8, CBlit_BufferSrcPal_P256X8R8G8B8_X8R8G8B8_ColorKey,
                        CBlit_BufferSrcPalBlend_P256X8R8G8B8_X8R8G8B8_ColorKey_ConstAlphaBlend}) {
    u32 dst[6] = {1, 2, 3, 4, 5, 6};
    BlitDesc d;
    d.m_pSrc = src;
    d.m_pPalette = palette.data();
    d.m_paletteCount = static_cast<u32>(palette.size());
    d.m_pDst = reinterpret_cast<u8*>(dst);
    d.m_width = 6;
    d.m_height = 1;
    d.m_alpha = 255;
    fn(&d);
    EXPECT_NE(dst[0], 1u);
    EXPECT_NE(dst[2], 3u);
    EXPECT_EQ(dst[3], 4u);
    EXPECT_EQ(dst[4], 5u);
    EXPECT_EQ(dst[5], 6u);
    // No palette at all, or an empty one: nothing is drawn.
    u32 untouched[6] = {1, 2, 3, 4, 5, 6};
    d.m_pDst = reinterpret_cast<u8*>(untouched);
    d.m_paletteCount = 0;
    fn(&d);
    d.m_pPalette = nullptr;
    d.m_paletteCount = 256;
    fn(&d);
    for (u32 i = 0; i < 6; ++i) EXPECT_EQ(untouched[i], i + 1);
  }
}

TEST(BlitBlendValues, FlipHReadsThePaletteRowFromItsLastByte) {
  u32 palette[256] = {};
  for (u32 i = 0; i < 256; ++i) palette[i] = i * 0x010101u;
  const u8 src[3] = {10, 20, 30};
  u32 dst[3] = {};
  BlitDesc d;
  d.m_pSrc = src;
  d.m_pPalette = palette;
  d.m_pDst = reinterpret_cast<u8*>(dst);
  d.m_width = 3;
  d.m_height = 1;
  d.m_flipH = 1;
  CBlit_BufferSrcPal_P256X8R8G8B8_X8R8G8B8(&d);
  EXPECT_EQ(dst[0], 0xFF1E1E1Eu);
  EXPECT_EQ(dst[1], 0xFF141414u);
  EXPECT_EQ(dst[2], 0xFF0A0A0Au);
}

// Every channel pair (s, d) under every alpha through a row kernel of the
// a8r8g8b8 -> x8r8g8b8 source-alpha blend, each pixel carrying three pairs.
// `sameAlphaBlocks` gives all eight pixels of a block one alpha (the blocks of
// alpha 0 and 255 take whole-block shortcuts); otherwise alphas change from
// pixel to pixel, so blocks mix 0, 255 and everything between.
using SrcAlphaRowFn = i32 (*)(const u8*, u8*, i32, bool);
void CheckEveryChannelPair(SrcAlphaRowFn fn, bool reversed, bool sameAlphaBlocks) {
  constexpr u32 kPairs = 256 * 256, kPixelsPerAlpha = (kPairs + 2) / 3;
  constexpr u32 kPixelsPerAlphaRounded = (kPixelsPerAlpha + 7) / 8 * 8;
  constexpr u32 kTotal = kPixelsPerAlphaRounded * 256, kChunk = 1 << 16;
  std::vector<u32> src(kChunk), dst(kChunk), before(kChunk);
  u32 failures = 0;
  for (u32 start = 0; start < kTotal; start += kChunk) {
    for (u32 k = 0; k < kChunk; ++k) {
      const u32 p = start + k;
      const u32 alpha = sameAlphaBlocks ? (p >> 3) & 0xFF : p & 0xFF;
      const u32 pixel = sameAlphaBlocks ? (p >> 11) * 8 + (p & 7) : p >> 8;  // which three pairs
      u32 s = alpha << 24, d = (pixel * 37) << 24;  // byte 3 of the destination is rewritten
      for (u32 c = 0; c < 3; ++c) {
        const u32 pair = (pixel * 3 + c) % kPairs;
        s |= (pair >> 8) << (8 * c);
        d |= (pair & 0xFF) << (8 * c);
      }
      // Reading backwards, destination pixel k comes from source pixel kChunk - 1 - k.
      src[reversed ? kChunk - 1 - k : k] = s;
      dst[k] = before[k] = d;
    }
    const u8* first = reinterpret_cast<const u8*>(src.data() + (reversed ? kChunk - 1 : 0));
    ASSERT_EQ(fn(first, reinterpret_cast<u8*>(dst.data()), static_cast<i32>(kChunk), reversed),
              static_cast<i32>(kChunk));
    for (u32 k = 0; k < kChunk; ++k) {
      const u32 s = src[reversed ? kChunk - 1 - k : k], d = before[k], a = s >> 24;
      u32 want = d;
      if (a != 0) {
        want = 0xFF000000;
        for (u32 shift = 0; shift < 24; shift += 8) {
          const u32 sc = (s >> shift) & 0xFF, dc = (d >> shift) & 0xFF;
          want |= ((sc * a + dc * (255 - a)) >> 8) << shift;
        }
      }
      if (dst[k] != want && ++failures <= 5) {
        ADD_FAILURE() << std::hex << "source " << s << " over " << d << " gave " << dst[k] << ", want " << want;
      }
    }
  }
  EXPECT_EQ(failures, 0u);
}

TEST(BlitBlendSourceAlphaRows, PortableKernelIsExactForEveryChannelPair) {
  for (const bool reversed : {false, true}) {
    for (const bool same : {false, true}) {
      SCOPED_TRACE(std::string(reversed ? "reversed" : "forward") + (same ? ", one alpha a block" : ", mixed alphas"));
      CheckEveryChannelPair(svblit::SrcAlphaRow_A8R8G8B8_X8R8G8B8, reversed, same);
    }
  }
}

TEST(BlitBlendSourceAlphaRows, Avx2KernelIsExactForEveryChannelPair) {
  if (!svblit::CpuHasAvx2()) GTEST_SKIP() << "the CPU has no AVX2";
  for (const bool reversed : {false, true}) {
    for (const bool same : {false, true}) {
      SCOPED_TRACE(std::string(reversed ? "reversed" : "forward") + (same ? ", one alpha a block" : ", mixed alphas"));
      CheckEveryChannelPair(svblit::SrcAlphaRow_A8R8G8B8_X8R8G8B8_Avx2, reversed, same);
    }
  }
}

// Every channel pair (s, d) under every constant alpha through the AVX2 row
// kernel of the keyed x8r8g8b8 constant-alpha blend, with keyed source
// pixels (either byte 3) sprinkled in; the row's last partial block is left.
TEST(BlitBlendConstAlphaRows, Avx2KernelIsExactForEveryChannelPair) {
  if (!svblit::CpuHasAvx2()) GTEST_SKIP() << "the CPU has no AVX2";
  constexpr u32 kPairs = 256 * 256, kPixels = (kPairs + 2) / 3 + 5;  // not a whole number of blocks
  constexpr u32 kDone = kPixels / 8 * 8;
  std::vector<u32> src(kPixels), dst(kPixels), before(kPixels);
  u32 failures = 0;
  for (const bool reversed : {false, true}) {
    for (u32 alpha = 0; alpha < 256; ++alpha) {
      for (u32 k = 0; k < kPixels; ++k) {
        u32 s = (k * 101) << 24, d = (k * 37) << 24;
        for (u32 c = 0; c < 3; ++c) {
          const u32 pair = (k * 3 + c + alpha) % kPairs;
          s |= (pair >> 8) << (8 * c);
          d |= (pair & 0xFF) << (8 * c);
        }
        if (k % 13 == 5) s = (s & 0xFF000000u) | 0xFF00FF;  // keyed
        src[reversed ? kPixels - 1 - k : k] = s;
        dst[k] = before[k] = d;
      }
      const u8* first = reinterpret_cast<const u8*>(src.data() + (reversed ? kPixels - 1 : 0));
      ASSERT_EQ(svblit::ConstAlphaKeyedRow_X8R8G8B8_Avx2(first, reinterpret_cast<u8*>(dst.data()),
                                                         static_cast<i32>(kPixels), reversed, alpha),
                static_cast<i32>(kDone));
      for (u32 k = 0; k < kPixels; ++k) {
        const u32 s = src[reversed ? kPixels - 1 - k : k], d = before[k];
        u32 want = d;
        if (k < kDone && (s & 0xFFFFFF) != 0xFF00FF) {
          want = 0xFF000000;
          for (u32 shift = 0; shift < 24; shift += 8) {
            const u32 sc = (s >> shift) & 0xFF, dc = (d >> shift) & 0xFF;
            want |= ((sc * alpha + dc * (255 - alpha)) >> 8) << shift;
          }
        }
        if (dst[k] != want && ++failures <= 5) {
          ADD_FAILURE() << std::hex << "alpha " << alpha << (reversed ? " reversed" : "") << ": source " << s
                        << " over " << d << " gave " << dst[k] << ", want " << want;
        }
      }
    }
  }
  EXPECT_EQ(failures, 0u);
}

TEST(BlitBlendSourceAlphaRows, KernelsLeaveTheRowsLastPartialBlock) {
  std::vector<u32> src(13, 0x80FFFFFF), dst(13, 0x12345678);
  EXPECT_EQ(svblit::SrcAlphaRow_A8R8G8B8_X8R8G8B8(reinterpret_cast<const u8*>(src.data()),
                                                    reinterpret_cast<u8*>(dst.data()), 13, false),
            8);
  EXPECT_EQ(dst[7], 0xFF99AABBu);  // (255 * 128 + d * 127) >> 8 for d = 0x34, 0x56, 0x78
  for (u32 k = 8; k < 13; ++k) EXPECT_EQ(dst[k], 0x12345678u);
  if (svblit::CpuHasAvx2()) {
    std::fill(dst.begin(), dst.end(), 0x12345678u);
    EXPECT_EQ(svblit::SrcAlphaRow_A8R8G8B8_X8R8G8B8_Avx2(reinterpret_cast<const u8*>(src.data()),
                                                           reinterpret_cast<u8*>(dst.data()), 13, false),
              8);
    EXPECT_EQ(dst[7], 0xFF99AABBu);
    for (u32 k = 8; k < 13; ++k) EXPECT_EQ(dst[k], 0x12345678u);
  }
}

}  // namespace
