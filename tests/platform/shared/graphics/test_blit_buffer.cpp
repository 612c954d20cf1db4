// Buffer-to-buffer copies: every copy of the family compared with a plain
// per-pixel model over many shapes, alignments, flips and enlargements, plus
// the source traversal, bad factors and a few known pixel values.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "BlitOpsBlend.h"
#include "BlitOpsBuffer.h"
#include "BlitOpsLine.h"
#include "BlitOpsStream.h"
#include "BlitRegister.h"
#include "BlitUtil.h"
#include "CColor.h"
#include "Debug.h"
#include "RSBFormat.h"

namespace {

// Fixed-point one with 16 fraction bits; a factor of n is written n * kOne, so 3 * kOne asks for
// threefold enlargement and kOne + kOne / 2 asks for 1.5.
constexpr i32 kOne = 0x10000;

// ---------------------------------------------------------------------------
// The model: plain loops over the destination, pixels read with the CColor
// channel readers.

u32 Bpp(u32 format) { return RSBFormat_GetBytesPerPixel(format); }

// Channels widened to 8 bits by the CColor readers, so packing into any destination starts from
// one common form.
struct Rgb {
  u32 r, g, b;
};

// Only the five direct-colour formats are handled; any other format reports a test failure and
// reads as black, so the run goes on and the mismatch shows up.
Rgb ReadRgb(u32 format, const u8* p) {
  switch (format) {
    case RSBFormat_R5G6B5: return {CColor::GetR8_R5G6B5(p), CColor::GetG8_R5G6B5(p), CColor::GetB8_R5G6B5(p)};
    case RSBFormat_X14R6G6B6:
      return {CColor::GetR8_X14R6G6B6(p), CColor::GetG8_X14R6G6B6(p), CColor::GetB8_X14R6G6B6(p)};
    case RSBFormat_X8R8G8B8: return {CColor::GetRed(p), CColor::GetGreen(p), CColor::GetBlue(p)};
    case RSBFormat_A4R4G4B4:
      return {CColor::GetR8_A4R4G4B4(p), CColor::GetG8_A4R4G4B4(p), CColor::GetB8_A4R4G4B4(p)};
    case RSBFormat_A8R8G8B8:
      return {CColor::GetR8_A8R8G8B8(p), CColor::GetG8_A8R8G8B8(p), CColor::GetB8_A8R8G8B8(p)};
  }
  ADD_FAILURE() << "no reader for format 0x" << std::hex << format;
  return {0, 0, 0};
}

// Formats without an alpha channel read as fully opaque, so an alpha test on them never skips a
// pixel.
u32 ReadAlpha(u32 format, const u8* p) {
  switch (format) {
    case RSBFormat_A4R4G4B4: return CColor::GetA8_A4R4G4B4(p);
    case RSBFormat_A8R8G8B8: return CColor::GetA8_A8R8G8B8(p);
  }
  return 255;
}

// Magenta is the one colour of each keyed format that reads as (255, 0, 255).
bool ModelSkips(const BlitOpDesc& op, const u8* p) {
  // A colour-keyed copy skips only on the key colour and ignores alpha; the alpha test is
  // consulted only when keying is off.
  if (op.m_colorKeyMode == BlitColorKey_On) {
    const Rgb c = ReadRgb(op.m_srcFormat, p);
    return c.r == 255 && c.g == 0 && c.b == 255;
  }
  // Only an alpha of exactly zero is skipped; any other alpha draws opaque, which the 0x1FFF row
  // of KnownPixels checks.
  if (op.m_alphaTest != 0) return ReadAlpha(op.m_srcFormat, p) == 0;
  return false;
}

// Writes one destination pixel from one source pixel; same-format copies move raw bytes, and
// conversions go through 8-bit channels and are repacked by truncation.
void ModelWrite(const BlitOpDesc& op, const u8* s, u8* d) {
  if (op.m_srcFormat == op.m_dstFormat) {
    // Copying raw bytes keeps the unused high bits, so 0xFFFFF03F copied x14r6g6b6 to x14r6g6b6
    // stays 0xFFFFF03F rather than being masked.
    std::memcpy(d, s, Bpp(op.m_srcFormat));  // the whole word, unused bits included
    return;
  }
  const Rgb c = ReadRgb(op.m_srcFormat, s);
  switch (op.m_dstFormat) {
    case RSBFormat_R5G6B5: {
      // Keeps the top 5, 6 and 5 bits; for example (255, 0, 255) gives 31 | 0 << 5 | 31 << 11 =
      // 0xF81F.
      const u16 v = static_cast<u16>(c.b >> 3 | (c.g >> 2) << 5 | (c.r >> 3) << 11);
      std::memcpy(d, &v, 2);
      return;
    }
    case RSBFormat_X14R6G6B6: {
      // Keeps the top 6 bits of each channel in the low 18 bits; (255, 0, 255) gives 63 | 0 << 6 |
      // 63 << 12 = 0x3F03F, and the 14 high bits stay zero.
      const u32 v = c.b >> 2 | (c.g >> 2) << 6 | (c.r >> 2) << 12;
      std::memcpy(d, &v, 4);
      return;
    }
    case RSBFormat_X8R8G8B8: {
      // The unused byte is set to 0xFF on conversion, so channels (0x34, 0x56, 0x78) pack to
      // 0xFF345678, as the a8r8g8b8 row of KnownPixels expects.
      const u32 v = 0xFF000000u | c.r << 16 | c.g << 8 | c.b;
      std::memcpy(d, &v, 4);
      return;
    }
  }
  ADD_FAILURE() << "no packing for format 0x" << std::hex << op.m_dstFormat;
}

// The a8r8g8b8 copies cannot enlarge: each source row lands unscaled on the
// first destination row of its block row.
bool ModelCanEnlarge(const BlitOpDesc& op) { return op.m_srcFormat != RSBFormat_A8R8G8B8; }

// Reference result: walks the destination rectangle in source units, mirrors the read position for
// flips, and writes each drawn pixel into an sx by sy block, or into a single pixel for copies
// that cannot enlarge.
void ModelBlit(const BlitOpDesc& op, const BlitDesc& d) {
  const u32 sb = Bpp(op.m_srcFormat), db = Bpp(op.m_dstFormat);
  // Integer division; RunShape only passes whole multiples of kOne, so the factor is exact.
  const i32 sx = d.m_scale.m_i / kOne, sy = d.m_scale.m_j / kOne;
  const bool enlarge = ModelCanEnlarge(op);
  for (i32 y = 0; y < d.m_height; ++y) {
    for (i32 x = 0; x < d.m_width; ++x) {
      // Flips change only which source pixel is read; the write position stays (x, y), so a
      // flipped row of width 3 writes source pixel 2 at x 0.
      const i32 readX = d.m_flipH ? d.m_width - 1 - x : x;
      const i32 readY = d.m_flipV ? d.m_height - 1 - y : y;
      // Signed arithmetic, because the source pitch is negative for bottom-up layouts and readY *
      // pitch then steps towards lower addresses.
      const u8* s = d.m_pSrc + readY * d.m_srcPitch + readX * static_cast<i32>(sb);
      if (ModelSkips(op, s)) continue;
      if (!enlarge) {
        // Rows move to y * sy while columns stay unscaled: with sy 3, source row 2 lands on
        // destination row 6 and rows 7 and 8 are left alone.
        ModelWrite(op, s, d.m_pDst + y * sy * d.m_dstPitch + x * static_cast<i32>(db));
        continue;
      }
      // Each drawn source pixel fills a whole block; with sx 2 and sy 3, pixel (1, 1) covers
      // destination columns 2 to 3 and rows 3 to 5.
      for (i32 by = 0; by < sy; ++by)
        for (i32 bx = 0; bx < sx; ++bx)
          ModelWrite(op, s, d.m_pDst + (y * sy + by) * d.m_dstPitch + (x * sx + bx) * static_cast<i32>(db));
    }
  }
}

// ---------------------------------------------------------------------------
// Source pixels: random words with keyed, near-keyed, zero-alpha and
// unused-bit values sprinkled in.

u32 SpecialPixel(u32 format, u32 pick) {
  // Six values per format, chosen by pick modulo 6; a value can appear twice so that it is drawn
  // more often.
  static const u32 k565[] = {0xF81F, 0xF81F, 0xF81E, 0xF83F, 0x0000, 0xFFFF};
  static const u32 kX14[] = {0x0003F03F, 0xFFFFF03F, 0x0003F03E, 0x0003F13F, 0xFFFC0000, 0x0003FFFF};
  static const u32 kX8[] = {0x00FF00FF, 0xFFFF00FF, 0x12FF00FF, 0xFFFF01FF, 0xFFFE00FF, 0x12345678};
  static const u32 kA4[] = {0x0FFF, 0x0000, 0x0F1F, 0xF888, 0x1000, 0xFF1F};
  static const u32 kA8[] = {0x00345678, 0x00FFFFFF, 0x00FF00FF, 0x12345678, 0x01000000, 0xFFFF00FF};
  switch (format) {
    case RSBFormat_R5G6B5: return k565[pick % 6];
    case RSBFormat_X14R6G6B6: return kX14[pick % 6];
    case RSBFormat_X8R8G8B8: return kX8[pick % 6];
    case RSBFormat_A4R4G4B4: return kA4[pick % 6];
    case RSBFormat_A8R8G8B8: return kA8[pick % 6];
  }
  // Formats without a table fall back to pick itself, which is still a valid word for PutPixel to
  // store.
  return pick;
}

// Copies the low bpp bytes of v, which on a little-endian host are its low-order bytes, so a
// 16-bit pixel takes the low half of the word.
void PutPixel(u8* p, u32 bpp, u32 v) { std::memcpy(p, &v, bpp); }  // little-endian host

// One test case for RunShape: rectangle size, start offsets, flips, whole scale factors and the
// row layouts of both buffers.
struct Shape {
  i32 width, height;
  u32 srcAlign, dstAlign;  // pixels between the buffer's (aligned) start and the rectangle
  u8 flipH, flipV;
  i32 sx, sy;
  bool bottomUp;  // source rows stored with a negative pitch
  bool tight;     // rows follow each other without a gap in both buffers

  // Printed with every failure, so one case can be picked out of the thousands that run.
  std::string Describe() const {
    return "w=" + std::to_string(width) + " h=" + std::to_string(height) + " srcAlign=" + std::to_string(srcAlign) +
           " dstAlign=" + std::to_string(dstAlign) + " flipH=" + std::to_string(flipH) +
           " flipV=" + std::to_string(flipV) + " scale=" + std::to_string(sx) + "x" + std::to_string(sy) +
           (bottomUp ? " bottom-up" : "") + (tight ? " tight" : "");
  }
};

// Rounds up to a multiple of four using the two cleared low bits: 13 becomes 16, and 16 stays 16.
i32 RoundUp4(i32 v) { return (v + 3) & ~3; }

// Runs one copy and its model on the same buffers; false (with a failure
// reported) when they differ anywhere, when the source changed or when the
// assertions are not the expected ones.
bool RunShape(const BlitOpDesc& op, const Shape& sh, std::mt19937& rng) {
  // Runs one case against the model and reports the first difference; the source is sized exactly
  // so that any stray read reaches beyond the allocation.
  const i32 sb = static_cast<i32>(Bpp(op.m_srcFormat)), db = static_cast<i32>(Bpp(op.m_dstFormat));

  // Source: exactly as large as the rectangle needs, so that any read beyond
  // its last pixel (or before its first, with srcAlign 0) is caught by the
  // address sanitiser. The pixels between the rows are canaries.
  const i32 srcPitch = sh.tight ? sh.width * sb : RoundUp4((sh.width + 3) * sb) + 4;
  // Ends exactly at the last rectangle pixel; with srcAlign 1, height 3, width 1 and 2-byte pixels
  // in the plain layout (pitch RoundUp4(8) + 4 = 12), this is 2 + 2 * 12 + 2 = 28 bytes.
  const size_t srcSize = sh.srcAlign * sb + static_cast<size_t>(sh.height - 1) * srcPitch + sh.width * sb;
  std::vector<u8> src(srcSize);
  // The whole buffer is filled with noise first, so the gap bytes between rows keep random values
  // that the unchanged-source check below also covers.
  for (u8& b : src) b = static_cast<u8>(rng());
  // For bottom-up the first rectangle row is the last one in memory, and a negative pitch walks
  // back towards the start of the buffer.
  u8* top = src.data() + sh.srcAlign * sb + (sh.bottomUp ? (sh.height - 1) * srcPitch : 0);
  const i32 pitch = sh.bottomUp ? -srcPitch : srcPitch;
  for (i32 y = 0; y < sh.height; ++y) {
    for (i32 x = 0; x < sh.width; ++x) {
      const u32 r = rng();
      // About one pixel in four (low two bits zero) takes a special value, chosen by the remaining
      // bits; the rest are random words.
      const u32 v = (r & 3) == 0 ? SpecialPixel(op.m_srcFormat, r >> 2) : static_cast<u32>(rng());
      PutPixel(top + y * pitch + x * sb, sb, v);
    }
  }
  // Snapshot of the source, compared after the copy to show that the call only reads it.
  const std::vector<u8> srcBefore = src;

  // Destination: the area with a guard row above and below and (unless
  // tight) guard pixels on both sides, filled with noise.
  const i32 areaW = sh.width * sh.sx, areaH = sh.height * sh.sy;
  // In the non-tight layout each row also holds dstAlign pixels and two guard pixels, rounded up
  // to four bytes; for example dstAlign 1, areaW 3 and 2-byte pixels give RoundUp4(12) = 12.
  const i32 dstPitch = sh.tight ? areaW * db : RoundUp4((static_cast<i32>(sh.dstAlign) + areaW + 2) * db);
  // Two extra rows give a guard row above and below the area.
  std::vector<u8> dst(static_cast<size_t>(areaH + 2) * dstPitch);
  for (u8& b : dst) b = static_cast<u8>(rng());
  // The model works on an identical copy of the noise, so a byte-for-byte comparison also catches
  // writes outside the area.
  std::vector<u8> expected = dst;

  BlitDesc desc;
  // The narrowing to i16 holds here: the widest destination row, 72 pixels of 4 bytes with guards,
  // is 300 bytes.
  desc.m_srcPitch = static_cast<i16>(pitch);
  desc.m_pSrc = top;
  desc.m_dstPitch = static_cast<i16>(dstPitch);
  desc.m_width = sh.width;
  desc.m_height = sh.height;
  desc.m_flipH = sh.flipH;
  desc.m_flipV = sh.flipV;
  desc.m_scale.m_i = sh.sx * kOne;
  desc.m_scale.m_j = sh.sy * kOne;

  // Skips the top guard row and the dstAlign pixels; the copy below gets the same offset in its
  // own buffer.
  desc.m_pDst = expected.data() + dstPitch + sh.dstAlign * db;
  ModelBlit(op, desc);

  desc.m_pDst = dst.data() + dstPitch + sh.dstAlign * db;
  // Clears the counter so that only assertions raised by this one call are counted.
  AssertReset();
  op.m_op(&desc);

  const bool scaled = sh.sx != 1 || sh.sy != 1;
  // Copies that cannot enlarge are expected to raise one assertion per source row when scaled, and
  // nothing otherwise.
  const u32 wantAsserts = (scaled && !ModelCanEnlarge(op)) ? static_cast<u32>(sh.height) : 0;
  const u32 gotAsserts = AssertGetCount();
  AssertReset();

  if (gotAsserts != wantAsserts) {
    ADD_FAILURE() << op.m_name << " " << sh.Describe() << ": " << gotAsserts << " assertions, want " << wantAsserts;
    return false;
  }
  if (src != srcBefore) {
    ADD_FAILURE() << op.m_name << " " << sh.Describe() << ": the source changed";
    return false;
  }
  for (size_t i = 0; i < dst.size(); ++i) {
    if (dst[i] != expected[i]) {
      // Offset from the first rectangle byte; a negative value means the top guard row and is
      // printed as row -1.
      const i64 rel = static_cast<i64>(i) - dstPitch - sh.dstAlign * db;
      ADD_FAILURE() << op.m_name << " " << sh.Describe() << ": destination byte " << i << " (row "
                    << (rel >= 0 ? rel / dstPitch : -1) << ") is 0x" << std::hex << int(dst[i]) << ", want 0x"
                    << int(expected[i]);
      return false;
    }
  }
  return true;
}

// Checks the shared properties of the ten family entries that the other tests rely on.
TEST(BlitBuffer, FamilyTableNamesEveryCopy) {
  ASSERT_EQ(kBlitBufferOpCount, 10u);
  for (u32 i = 0; i < kBlitBufferOpCount; ++i) {
    const BlitOpDesc& op = kBlitBufferOps[i];
    EXPECT_EQ(op.m_kind, BlitKind_Buffer);
    EXPECT_EQ(op.m_blendMode, BlitBlend_None);
    EXPECT_EQ(op.m_op.GetKind(), BlitKind_Buffer);
    ASSERT_NE(op.m_name, nullptr);
    // An rfind starting at position 0 can only match at the start, so this is a prefix test.
    EXPECT_EQ(std::string(op.m_name).rfind("CBlit_Buffer_", 0), 0u) << op.m_name;
    // Alpha-tested copies are conversions; the others keep their format.
    EXPECT_EQ(op.m_alphaTest != 0, op.m_srcFormat != op.m_dstFormat) << op.m_name;
  }
}

// Runs every copy over the full grid of shapes and stops a copy at its first mismatch so that one
// fault does not produce thousands of reports.
TEST(BlitBuffer, EveryCopyMatchesTheModel) {
  struct Scale {
    i32 sx, sy;
  };
  // A 3 by 3 grid of small factors, plus the largest factor of 8 on both axes and on each axis
  // alone.
  std::vector<Scale> scales;
  for (i32 sy = 1; sy <= 3; ++sy)
    for (i32 sx = 1; sx <= 3; ++sx) scales.push_back({sx, sy});
  scales.push_back({8, 8});
  scales.push_back({1, 8});
  scales.push_back({8, 1});

  for (u32 k = 0; k < kBlitBufferOpCount; ++k) {
    const BlitOpDesc& op = kBlitBufferOps[k];
    // A fixed seed per copy keeps each copy's run repeatable when it is run alone.
    std::mt19937 rng(1234 + k);
    u32 runs = 0;
    bool ok = true;
    // Checking ok here stops the outer loop after a failure; the break inside stops the innermost
    // one.
    for (i32 width = 1; width <= 9 && ok; ++width)
      for (i32 height : {1, 3})
        for (u32 srcAlign = 0; srcAlign < 2; ++srcAlign)
          for (u32 dstAlign = 0; dstAlign < 2; ++dstAlign)
            for (u32 flips = 0; flips < 4; ++flips)
              for (const Scale& s : scales)
                for (u32 layout = 0; layout < 3; ++layout) {  // plain, bottom-up, tight
                  if (!ok) break;
                  // Bottom-up and tight layouts are tried only unscaled, which keeps the run count
                  // down.
                  if (layout != 0 && (s.sx != 1 || s.sy != 1)) continue;
                  // Bit 0 of flips selects horizontal flipping and bit 1 vertical flipping, so all
                  // four combinations are covered.
                  const Shape sh{width, height, srcAlign, dstAlign, static_cast<u8>(flips & 1),
                                 static_cast<u8>(flips >> 1), s.sx, s.sy, layout == 1, layout == 2};
                  ok = RunShape(op, sh, rng);
                  ++runs;
                }
    EXPECT_TRUE(ok) << op.m_name;
    // Guards against the grid becoming too small; the full grid is 9 * 2 * 2 * 2 * 4 * 14 = 4032
    // runs per copy.
    EXPECT_GT(runs, 1000u) << op.m_name;
  }
}

// The model's own anchors: pixel values worked out by hand.
TEST(BlitBuffer, KnownPixels) {
  // One single-pixel case: the function, its destination pixel size, a source word and the word
  // expected afterwards.
  struct Row {
    BlitBufferFn fn;
    u32 dstBytes;
    u32 src;
    u32 expected;  // kUnchanged when the destination must keep its value
  };
  // A sentinel that never appears as an expected value; it is replaced by the prefilled
  // destination before comparing.
  constexpr u32 kUnchanged = 0xDEADBEEF;
  const Row rows[] = {
      {CBlit_Buffer_R5G6B5_R5G6B5, 2, 0xF81F, 0xF81F},
      {CBlit_Buffer_R5G6B5_R5G6B5_ColorKey, 2, 0xF81F, kUnchanged},
      {CBlit_Buffer_R5G6B5_R5G6B5_ColorKey, 2, 0xF81E, 0xF81E},
      {CBlit_Buffer_X14R6G6B6_X14R6G6B6, 4, 0xFFFFF03F, 0xFFFFF03F},
      {CBlit_Buffer_X14R6G6B6_X14R6G6B6_ColorKey, 4, 0xFFFFF03F, kUnchanged},
      {CBlit_Buffer_X14R6G6B6_X14R6G6B6_ColorKey, 4, 0x0003F03E, 0x0003F03E},
      {CBlit_Buffer_X8R8G8B8_X8R8G8B8, 4, 0x12345678, 0x12345678},
      {CBlit_Buffer_X8R8G8B8_X8R8G8B8_ColorKey, 4, 0x00FF00FF, kUnchanged},
      {CBlit_Buffer_X8R8G8B8_X8R8G8B8_ColorKey, 4, 0xFFFF00FF, kUnchanged},
      {CBlit_Buffer_X8R8G8B8_X8R8G8B8_ColorKey, 4, 0xFFFF01FF, 0xFFFF01FF},
      {CBlit_Buffer_A4R4G4B4_R5G6B5_AlphaTest, 2, 0x0FFF, kUnchanged},
      {CBlit_Buffer_A4R4G4B4_R5G6B5_AlphaTest, 2, 0xF888, 0x8C51},
      {CBlit_Buffer_A4R4G4B4_R5G6B5_AlphaTest, 2, 0x1FFF, 0xFFFF},  // any alpha draws opaque
      {CBlit_Buffer_A4R4G4B4_X14R6G6B6_AlphaTest, 4, 0xF888, 0x000228A2},
      {CBlit_Buffer_A4R4G4B4_X14R6G6B6_AlphaTest, 4, 0x0888, kUnchanged},
      {CBlit_Buffer_A8R8G8B8_R5G6B5_AlphaTest, 2, 0xFF080400, 0x0820},
      {CBlit_Buffer_A8R8G8B8_R5G6B5_AlphaTest, 2, 0x00FFFFFF, kUnchanged},
      {CBlit_Buffer_A8R8G8B8_X8R8G8B8_AlphaTest, 4, 0x12345678, 0xFF345678},
      {CBlit_Buffer_A8R8G8B8_X8R8G8B8_AlphaTest, 4, 0x00345678, kUnchanged},
  };
  for (const Row& r : rows) {
    // The destination word holds one pixel; a 16-bit pixel sits in its low half.
    const u32 before = r.dstBytes == 2 ? 0xBEEF : 0xDEADBEEF;
    // The destination starts as 0xBEEF or 0xDEADBEEF, so a 16-bit write that strays into the high
    // half changes the whole-word comparison.
    u32 src = r.src, dst = before;
    BlitDesc desc;
    desc.m_pSrc = reinterpret_cast<const u8*>(&src);
    desc.m_pDst = reinterpret_cast<u8*>(&dst);
    // Pitches do not matter for one row, but are set to the word size.
    desc.m_srcPitch = 4;
    desc.m_dstPitch = 4;
    desc.m_width = 1;
    desc.m_height = 1;
    r.fn(&desc);
    EXPECT_EQ(dst, r.expected == kUnchanged ? before : r.expected) << std::hex << "source 0x" << r.src;
  }
}

// With alignas(4) on src, align 0 starts the row on a four-byte boundary and align 1 starts it two
// bytes past one, so both half-word phases are tried.
TEST(BlitBuffer, ThreePixelRowsInEveryAlignment) {
  // Pixels 0, 1, 2 of an r5g6b5 row, at both alignments, read forwards and
  // mirrored.
  alignas(4) u16 src[4];
  for (u32 align = 0; align < 2; ++align) {
    for (u8 flipH = 0; flipH < 2; ++flipH) {
      // Zero padding on both sides shows whether any pixel outside the three is copied.
      src[0] = src[1] = src[2] = src[3] = 0;
      src[align + 0] = 0x1111;
      src[align + 1] = 0x2222;
      src[align + 2] = 0x3333;
      u16 dst[3] = {0, 0, 0};
      BlitDesc desc;
      desc.m_pSrc = reinterpret_cast<const u8*>(src + align);
      desc.m_pDst = reinterpret_cast<u8*>(dst);
      desc.m_srcPitch = 8;
      desc.m_dstPitch = 6;
      desc.m_width = 3;
      desc.m_height = 1;
      desc.m_flipH = flipH;
      CBlit_Buffer_R5G6B5_R5G6B5(&desc);
      EXPECT_EQ(dst[0], flipH ? 0x3333 : 0x1111);
      EXPECT_EQ(dst[1], 0x2222);
      EXPECT_EQ(dst[2], flipH ? 0x1111 : 0x3333);
    }
  }
}

// Each row is traced as width - 1 columns and height - 1 rows from the start: bpp 2, width 5,
// pitch 20 with both flips gives 4 * 2 + 2 * 20 = 48, a column step of -2 and a row step of -20.
TEST(BlitBuffer, SourceSteps) {
  struct Row {
    u32 bpp;
    i32 width, height;
    i16 pitch;
    u8 flipH, flipV;
    i32 offset, columnStep, rowStep;
  };
  const Row rows[] = {
      {2, 5, 3, 20, 0, 0, 0, 2, 20},        {2, 5, 3, 20, 1, 0, 8, -2, 20},
      {2, 5, 3, 20, 0, 1, 40, 2, -20},      {2, 5, 3, 20, 1, 1, 48, -2, -20},
      {4, 5, 3, -24, 1, 1, -32, -4, 24},    {4, 1, 1, 100, 0, 1, 0, 4, -100},
      {1, 1, 1, 7, 1, 1, 0, -1, -7},        {1, 256, 2, 256, 1, 0, 255, -1, 256},
      {4, 320, 240, 1280, 1, 1, 1276 + 1280 * 239, -4, -1280},
  };
  for (const Row& r : rows) {
    BlitDesc desc;
    desc.m_width = r.width;
    desc.m_height = r.height;
    desc.m_srcPitch = r.pitch;
    desc.m_flipH = r.flipH;
    desc.m_flipV = r.flipV;
    // The value 99 matches no expected step, so both outputs must really be written.
    i32 columnStep = 99, rowStep = 99;
    EXPECT_EQ(CBlit_GetSourceSteps(r.bpp, &desc, &columnStep, &rowStep), r.offset);
    EXPECT_EQ(columnStep, r.columnStep);
    EXPECT_EQ(rowStep, r.rowStep);
  }
}

TEST(BlitBuffer, R8G8B8Readers) {
  // Bytes 0x10, 0x20, 0x30 in memory read as blue, green and red, so red comes from the third
  // byte.
  const u8 pixel[3] = {0x10, 0x20, 0x30};  // blue, green, red in memory order
  EXPECT_EQ(R8G8B8_GetRed(pixel), 0x30);
  EXPECT_EQ(R8G8B8_GetGreen(pixel), 0x20);
  EXPECT_EQ(R8G8B8_GetBlue(pixel), 0x10);
}

// A factor that is not a whole number from 1 to 8 raises the assertion of its
// axis and draws nothing; above 8 it would otherwise run past the destination,
// which here is exactly as large as the unscaled rectangle.
TEST(BlitBuffer, BadFactorsDrawNothing) {
  // The expected assertion count and the axis named last; when both factors are bad the count is 2
  // and m_j is named last, so m_i is checked first.
  struct Bad {
    i32 i, j;
    const char* axis;  // the axis named by the last assertion
    u32 asserts;
  };
  const Bad bad[] = {
      {0, kOne, "m_scale.m_i", 1},           {kOne + kOne / 2, kOne, "m_scale.m_i", 1},
      {9 * kOne, kOne, "m_scale.m_i", 1},    {-2 * kOne, kOne, "m_scale.m_i", 1},
      {kOne + 1, kOne, "m_scale.m_i", 1},    {kOne, 0, "m_scale.m_j", 1},
      {kOne, kOne + kOne / 2, "m_scale.m_j", 1}, {2 * kOne, 9 * kOne, "m_scale.m_j", 1},
      {9 * kOne, 9 * kOne, "m_scale.m_j", 2}, {16 * kOne, kOne / 2, "m_scale.m_j", 2},
  };
  for (u32 k = 0; k < kBlitBufferOpCount; ++k) {
    const BlitOpDesc& op = kBlitBufferOps[k];
    const u32 sb = Bpp(op.m_srcFormat), db = Bpp(op.m_dstFormat);
    // A 4 by 2 source, the same for every factor row, since only the destination is checked for
    // writes.
    std::vector<u8> src(4 * 2 * sb, 0x5A);
    for (const Bad& b : bad) {
      // The destination holds only the unscaled rectangle, so drawing with a factor of 9 or 16
      // would write beyond it.
      std::vector<u8> dst(4 * 2 * db, 0xC3);
      const std::vector<u8> before = dst;
      BlitDesc desc;
      desc.m_pSrc = src.data();
      desc.m_srcPitch = static_cast<i16>(4 * sb);
      desc.m_pDst = dst.data();
      desc.m_dstPitch = static_cast<i16>(4 * db);
      desc.m_width = 4;
      desc.m_height = 2;
      desc.m_scale.m_i = b.i;
      desc.m_scale.m_j = b.j;
      AssertReset();
      op.m_op(&desc);
      EXPECT_EQ(AssertGetCount(), b.asserts) << op.m_name << " " << b.i << "," << b.j;
      // Checks the text of the last failed assertion, so a bad vertical factor must be reported
      // under m_scale.m_j.
      EXPECT_NE(std::string(AssertGetLastExpression()).find(b.axis), std::string::npos)
          << op.m_name << ": " << AssertGetLastExpression();
      EXPECT_EQ(dst, before) << op.m_name << " drew with factors " << b.i << "," << b.j;
    }
  }
  AssertReset();
}

TEST(BlitBuffer, EmptyRectanglesDrawNothing) {
  // Zero and negative widths and heights, on each axis alone and on both.
  const i32 sizes[][2] = {{4, 0}, {0, 2}, {-1, 2}, {4, -3}, {0, 0}};
  for (u32 k = 0; k < kBlitBufferOpCount; ++k) {
    const BlitOpDesc& op = kBlitBufferOps[k];
    for (const auto& s : sizes) {
      for (i32 factor : {1, 2}) {
        std::vector<u8> src(64, 0x5A), dst(64, 0xC3);
        BlitDesc desc;
        desc.m_pSrc = src.data();
        desc.m_srcPitch = 16;
        desc.m_pDst = dst.data();
        desc.m_dstPitch = 16;
        desc.m_width = s[0];
        desc.m_height = s[1];
        // With flips set, an empty rectangle would put the start at width - 1 or height - 1, which
        // here would lie before the first pixel.
        desc.m_flipH = 1;
        desc.m_flipV = 1;
        desc.m_scale.m_i = factor * kOne;
        desc.m_scale.m_j = factor * kOne;
        AssertReset();
        op.m_op(&desc);
        EXPECT_EQ(AssertGetCount(), 0u) << op.m_name;
        EXPECT_EQ(dst, std::vector<u8>(64, 0xC3)) << op.m_name << " " << s[0] << "x" << s[1];
      }
    }
  }
  AssertReset();
}

TEST(BlitBuffer, MissingDescriptorIsReported) {
  for (u32 k = 0; k < kBlitBufferOpCount; ++k) {
    AssertReset();
    // A null descriptor must raise exactly one assertion and return without drawing.
    kBlitBufferOps[k].m_op(static_cast<const BlitDesc*>(nullptr));
    EXPECT_EQ(AssertGetCount(), 1u) << kBlitBufferOps[k].m_name;
  }
  AssertReset();
}

// ---------------------------------------------------------------------------
// The built-in registration.

class BuiltinBlitOps : public testing::Test {
 protected:
  // Clearing the registry before registering gives each test a table holding only the built-in
  // rows.
  void SetUp() override {
    CBlitUtil::DestroyInstance();
    AssertReset();
    RegisterBuiltinBlitOps();
  }
  // Clears the registry again so that other tests do not see these rows.
  void TearDown() override {
    CBlitUtil::DestroyInstance();
    AssertReset();
  }
  // Builds a lookup key from the six fields; the name and the operation are left for FindBlitOp to
  // fill.
  static BlitOpDesc Query(u32 src, u32 dst, u32 key, u32 alphaTest, u32 blend, u32 kind) {
    BlitOpDesc q;
    q.m_srcFormat = src;
    q.m_dstFormat = dst;
    q.m_colorKeyMode = key;
    q.m_alphaTest = alphaTest;
    q.m_blendMode = blend;
    q.m_kind = kind;
    return q;
  }
  static std::string Found(u32 src, u32 dst, u32 key, u32 alphaTest, u32 blend, u32 kind) {
    BlitOpDesc q = Query(src, dst, key, alphaTest, blend, kind);
    // A non-null operation beforehand shows whether a failed lookup clears the field rather than
    // leaving it unchanged.
    q.m_op = CBlit_Buffer_R5G6B5_R5G6B5;  // a failed lookup must clear it
    const bool found = FindBlitOp(&q);
    // The return value and the operation field must agree on whether the lookup found a row.
    EXPECT_EQ(found, !q.m_op.IsNull());
    return found ? std::string(q.m_name) : std::string("-");
  }
  // A registered record against the expected one: its six keys and its operation.
  static void ExpectRecord(const BlitOpDesc& got, const BlitOpDesc& want, const std::string& what) {
    EXPECT_EQ(got.m_op, want.m_op) << what;
    EXPECT_EQ(got.m_srcFormat, want.m_srcFormat) << what;
    EXPECT_EQ(got.m_dstFormat, want.m_dstFormat) << what;
    EXPECT_EQ(got.m_colorKeyMode, want.m_colorKeyMode) << what;
    EXPECT_EQ(got.m_alphaTest, want.m_alphaTest) << what;
    EXPECT_EQ(got.m_blendMode, want.m_blendMode) << what;
    EXPECT_EQ(got.m_kind, want.m_kind) << what;
  }
};

// Registration itself must raise no assertions.
TEST_F(BuiltinBlitOps, RegistersWithoutAssertions) {
  EXPECT_EQ(AssertGetCount(), 0u);
  EXPECT_GE(CBlitUtil::GetInstance()->GetCount(), 43u);
}

TEST_F(BuiltinBlitOps, TableIsComplete) {
  EXPECT_EQ(CBlitUtil::GetInstance()->GetCount(), 59u);
  EXPECT_EQ(Found(RSBFormat_R8G8B8, RSBFormat_R5G6B5, 0, 0, 0, BlitKind_Stream), "CBlit_Stream_R8G8B8_R5G6B5");
  // A stream row registered with key 1 answers queries with key 0 and with key 1, but not with key
  // 2.
  EXPECT_EQ(Found(RSBFormat_R8G8B8, RSBFormat_R5G6B5, 1, 0, 0, BlitKind_Stream), "CBlit_Stream_R8G8B8_R5G6B5");
  EXPECT_EQ(Found(RSBFormat_R8G8B8, RSBFormat_R5G6B5, 2, 0, 0, BlitKind_Stream), "-");
}

// Each copy of the family sits at its place in the table and is what a
// lookup of its key returns.
TEST_F(BuiltinBlitOps, CopiesAreFoundAtTheirRows) {
  // The k-th entry of kBlitBufferOps is expected at rows[k] of the registration table, which is
  // listed in full in EveryRowRegistersItsOperationUnderItsKeys.
  const u32 rows[] = {0, 1, 3, 4, 9, 10, 12, 17, 18, 20};  // table order of the family's rows
  ASSERT_EQ(sizeof rows / sizeof rows[0], kBlitBufferOpCount);
  const CBlitUtil* util = CBlitUtil::GetInstance();
  for (u32 k = 0; k < kBlitBufferOpCount; ++k) {
    const BlitOpDesc& op = kBlitBufferOps[k];
    const BlitOpDesc* rec = util->GetAt(rows[k]);
    ASSERT_NE(rec, nullptr) << op.m_name;
    ExpectRecord(*rec, op, op.m_name);
    EXPECT_STREQ(rec->m_name, op.m_name);

    // A lookup with exactly the entry's own keys must return that entry's operation.
    BlitOpDesc q = Query(op.m_srcFormat, op.m_dstFormat, op.m_colorKeyMode, op.m_alphaTest, op.m_blendMode, op.m_kind);
    ASSERT_TRUE(FindBlitOp(&q)) << op.m_name;
    EXPECT_EQ(q.m_op, op.m_op) << op.m_name;
  }
}

TEST_F(BuiltinBlitOps, Lookups) {
  const u32 k565 = RSBFormat_R5G6B5;
  // The plain r5g6b5 copy is the first row registered.
  EXPECT_EQ(CBlitUtil::GetInstance()->GetAt(0)->m_op, BlitOpFn(CBlit_Buffer_R5G6B5_R5G6B5));
  EXPECT_EQ(Found(k565, k565, 0, 0, 0, 0), "CBlit_Buffer_R5G6B5_R5G6B5");
  EXPECT_EQ(Found(k565, k565, 2, 0, 0, 0), "CBlit_Buffer_R5G6B5_R5G6B5_ColorKey");
  EXPECT_EQ(Found(k565, k565, 2, 0, 1, 0), "CBlit_BufferBlend_R5G6B5_R5G6B5_ColorKey_ConstAlphaBlend");
  // Key 1 finds no r5g6b5 buffer copy, although key 0 finds one; for buffer copies the keys must
  // match as registered.
  EXPECT_EQ(Found(k565, k565, 1, 0, 0, 0), "-");
  EXPECT_EQ(Found(RSBFormat_A8R8G8B8, RSBFormat_X8R8G8B8, 0, 1, 0, 0), "CBlit_Buffer_A8R8G8B8_X8R8G8B8_AlphaTest");
  EXPECT_EQ(Found(RSBFormat_A8R8G8B8, RSBFormat_X8R8G8B8, 0, 1, 3, 0),
            "CBlit_BufferBlend_A8R8G8B8_X8R8G8B8_AlphaTest_SrcAlphaBlend");
  // Alpha-tested a8r8g8b8 sources have no copy with the alpha test off.
  EXPECT_EQ(Found(RSBFormat_A8R8G8B8, RSBFormat_X8R8G8B8, 0, 0, 0, 0), "-");  // no untested copy
  EXPECT_EQ(Found(RSBFormat_A8R8G8B8, RSBFormat_X14R6G6B6, 0, 1, 0, 0), "-");
  EXPECT_EQ(Found(RSBFormat_P256X8R8G8B8, RSBFormat_X14R6G6B6, 2, 0, 1, 0),
            "CBlit_BufferSrcPalBlend_P256X8R8G8B8_X14R6G6B6_ColorKey_ConstAlphaBlend");
  // Lines and fills take any source format, and a query of source 0 too.
  EXPECT_EQ(Found(RSBFormat_A8R8G8B8, k565, 0, 0, 0, 3), "CBlit_FillRect_R5G6B5");
  // Fill rows are registered with source 0 and are found for a query with any source format,
  // including 0.
  EXPECT_EQ(Found(0, k565, 0, 0, 0, 3), "CBlit_FillRect_R5G6B5");
  // There is no fill row for an a8r8g8b8 destination.
  EXPECT_EQ(Found(RSBFormat_A8R8G8B8, RSBFormat_A8R8G8B8, 0, 0, 0, 3), "-");
  EXPECT_EQ(Found(RSBFormat_R5G6B5, RSBFormat_X8R8G8B8, 0, 1, 3, 1), "CBlit_Line_X8R8G8B8_AlphaTest_SrcAlphaBlend");
  // A buffer copy is not found with a source of 0.
  EXPECT_EQ(Found(0, k565, 0, 0, 0, 0), "-");
}

// The whole registration, row by row in its order: the six keys of each row
// and the operation it registers.
TEST_F(BuiltinBlitOps, EveryRowRegistersItsOperationUnderItsKeys) {
  constexpr u32 k565 = RSBFormat_R5G6B5, k666 = RSBFormat_X14R6G6B6, kX888 = RSBFormat_X8R8G8B8;
  constexpr u32 k4444 = RSBFormat_A4R4G4B4, kA888 = RSBFormat_A8R8G8B8, k888 = RSBFormat_R8G8B8;
  constexpr u32 k1555 = RSBFormat_A1R5G5B5, kP16 = RSBFormat_P16X8R8G8B8, kP256 = RSBFormat_P256X8R8G8B8;
  // Lines and fills register with source 0, which the lookups treat as any source.
  constexpr u32 kAny = 0;
  // Source, destination, colour key, alpha test, blend, kind, operation.
  const BlitOpDesc rows[] = {
      {k565, k565, 0, 0, 0, 0, CBlit_Buffer_R5G6B5_R5G6B5},
      {k565, k565, 2, 0, 0, 0, CBlit_Buffer_R5G6B5_R5G6B5_ColorKey},
      {k565, k565, 2, 0, 1, 0, CBlit_BufferBlend_R5G6B5_R5G6B5_ColorKey_ConstAlphaBlend},
      {k4444, k565, 0, 1, 0, 0, CBlit_Buffer_A4R4G4B4_R5G6B5_AlphaTest},
      {kA888, k565, 0, 1, 0, 0, CBlit_Buffer_A8R8G8B8_R5G6B5_AlphaTest},
      {k4444, k565, 0, 1, 3, 0, CBlit_BufferBlend_A4R4G4B4_R5G6B5_AlphaTest_SrcAlphaBlend},
      {kP256, k565, 0, 0, 0, 0, CBlit_BufferSrcPal_P256X8R8G8B8_R5G6B5},
      {kP256, k565, 2, 0, 0, 0, CBlit_BufferSrcPal_P256X8R8G8B8_R5G6B5_ColorKey},
      {kP256, k565, 2, 0, 1, 0, CBlit_BufferSrcPalBlend_P256X8R8G8B8_R5G6B5_ColorKey_ConstAlphaBlend},
      {k666, k666, 0, 0, 0, 0, CBlit_Buffer_X14R6G6B6_X14R6G6B6},
      {k666, k666, 2, 0, 0, 0, CBlit_Buffer_X14R6G6B6_X14R6G6B6_ColorKey},
      {k666, k666, 2, 0, 1, 0, CBlit_BufferBlend_X14R6G6B6_X14R6G6B6_ColorKey_ConstAlphaBlend},
      {k4444, k666, 0, 1, 0, 0, CBlit_Buffer_A4R4G4B4_X14R6G6B6_AlphaTest},
      {k4444, k666, 0, 1, 3, 0, CBlit_BufferBlend_A4R4G4B4_X14R6G6B6_AlphaTest_SrcAlphaBlend},
      {kP256, k666, 0, 0, 0, 0, CBlit_BufferSrcPal_P256X8R8G8B8_X14R6G6B6},
      {kP256, k666, 2, 0, 0, 0, CBlit_BufferSrcPal_P256X8R8G8B8_X14R6G6B6_ColorKey},
      {kP256, k666, 2, 0, 1, 0, CBlit_BufferSrcPalBlend_P256X8R8G8B8_X14R6G6B6_ColorKey_ConstAlphaBlend},
      {kX888, kX888, 0, 0, 0, 0, CBlit_Buffer_X8R8G8B8_X8R8G8B8},
      {kX888, kX888, 2, 0, 0, 0, CBlit_Buffer_X8R8G8B8_X8R8G8B8_ColorKey},
      {kX888, kX888, 2, 0, 1, 0, CBlit_BufferBlend_X8R8G8B8_X8R8G8B8_ColorKey_ConstAlphaBlend},
      {kA888, kX888, 0, 1, 0, 0, CBlit_Buffer_A8R8G8B8_X8R8G8B8_AlphaTest},
      {kA888, kX888, 0, 1, 3, 0, CBlit_BufferBlend_A8R8G8B8_X8R8G8B8_AlphaTest_SrcAlphaBlend},
      {kP256, kX888, 0, 0, 0, 0, CBlit_BufferSrcPal_P256X8R8G8B8_X8R8G8B8},
      {kP256, kX888, 2, 0, 0, 0, CBlit_BufferSrcPal_P256X8R8G8B8_X8R8G8B8_ColorKey},
      {kP256, kX888, 2, 0, 1, 0, CBlit_BufferSrcPalBlend_P256X8R8G8B8_X8R8G8B8_ColorKey_ConstAlphaBlend},
      {kAny, k565, 0, 0, 0, 1, CBlit_Line_R5G6B5},
      {kAny, k565, 0, 1, 0, 1, CBlit_Line_R5G6B5_AlphaTest},
      {kAny, k565, 0, 1, 3, 1, CBlit_Line_R5G6B5_AlphaTest_SrcAlphaBlend},
      {kAny, k666, 0, 0, 0, 1, CBlit_Line_X14R6G6B6},
      {kAny, k666, 0, 1, 0, 1, CBlit_Line_X14R6G6B6_AlphaTest},
      {kAny, k666, 0, 1, 3, 1, CBlit_Line_X14R6G6B6_AlphaTest_SrcAlphaBlend},
      {kAny, kX888, 0, 0, 0, 1, CBlit_Line_X8R8G8B8},
      {kAny, kX888, 0, 1, 0, 1, CBlit_Line_X8R8G8B8_AlphaTest},
      {kAny, kX888, 0, 1, 3, 1, CBlit_Line_X8R8G8B8_AlphaTest_SrcAlphaBlend},
      {kAny, k565, 0, 0, 0, 3, CBlit_FillRect_R5G6B5},
      {kAny, k565, 0, 1, 0, 3, CBlit_FillRect_R5G6B5_AlphaTest},
      {kAny, k565, 0, 1, 3, 3, CBlit_FillRect_R5G6B5_AlphaTest_SrcAlphaBlend},
      {kAny, k666, 0, 0, 0, 3, CBlit_FillRect_X14R6G6B6},
      {kAny, k666, 0, 1, 0, 3, CBlit_FillRect_X14R6G6B6_AlphaTest},
      {kAny, k666, 0, 1, 3, 3, CBlit_FillRect_X14R6G6B6_AlphaTest_SrcAlphaBlend},
      {kAny, kX888, 0, 0, 0, 3, CBlit_FillRect_X8R8G8B8},
      {kAny, kX888, 0, 1, 0, 3, CBlit_FillRect_X8R8G8B8_AlphaTest},
      {kAny, kX888, 0, 1, 3, 3, CBlit_FillRect_X8R8G8B8_AlphaTest_SrcAlphaBlend},
      {k888, k565, 1, 0, 0, 2, CBlit_Stream_R8G8B8_R5G6B5},
      {kP16, k565, 1, 0, 0, 2, CBlit_StreamSrcPal_P16X8R8G8B8_R5G6B5},
      {kP256, k565, 1, 0, 0, 2, CBlit_StreamSrcPal_P256X8R8G8B8_R5G6B5},
      {kP16, k1555, 1, 0, 0, 2, CBlit_StreamSrcPal_P16X8R8G8B8_A1R5G5B5},
      {kP256, k1555, 1, 0, 0, 2, CBlit_StreamSrcPal_P256X8R8G8B8_A1R5G5B5},
      {kA888, k4444, 1, 0, 0, 2, CBlit_Stream_A8R8G8B8_A4R4G4B4},
      {kP256, k4444, 1, 0, 0, 2, CBlit_StreamSrcPal_P256X8R8G8B8_A4R4G4B4},
      {kP16, k666, 1, 0, 0, 2, CBlit_StreamSrcPal_P16X8R8G8B8_X14R6G6B6},
      {kP256, k666, 1, 0, 0, 2, CBlit_StreamSrcPal_P256X8R8G8B8_X14R6G6B6},
      {k888, kX888, 1, 0, 0, 2, CBlit_Stream_R8G8B8_X8R8G8B8},
      {kP16, kX888, 1, 0, 0, 2, CBlit_StreamSrcPal_P16X8R8G8B8_X8R8G8B8},
      {kP256, kX888, 1, 0, 0, 2, CBlit_StreamSrcPal_P256X8R8G8B8_X8R8G8B8},
      {k888, kA888, 1, 0, 0, 2, CBlit_Stream_R8G8B8_A8R8G8B8},
      {kA888, kA888, 1, 0, 0, 2, CBlit_Stream_A8R8G8B8_A8R8G8B8},
      {kP16, kP256, 1, 0, 0, 2, CBlit_StreamSrcPalDestPal_P16X8R8G8B8_P256X8R8G8B8},
      {kP256, kP256, 1, 0, 0, 2, CBlit_StreamSrcPalDestPal_P256X8R8G8B8_P256X8R8G8B8},
  };
  const CBlitUtil* util = CBlitUtil::GetInstance();
  // An exact count first, so an added or dropped registration fails before the row-by-row check.
  ASSERT_EQ(util->GetCount(), sizeof rows / sizeof rows[0]);
  for (u32 i = 0; i < util->GetCount(); ++i) {
    // Rows are named from 1 in messages, together with the registered name.
    ExpectRecord(*util->GetAt(i), rows[i], "row " + std::to_string(i + 1) + ", " + util->GetAt(i)->m_name);
  }
}

// The copy found through the registry draws like the one called by name.
TEST_F(BuiltinBlitOps, FoundCopyDraws) {
  // Looks the copy up by its keys instead of naming the function, so the registry's operation is
  // what draws.
  BlitOpDesc q = Query(RSBFormat_R5G6B5, RSBFormat_R5G6B5, BlitColorKey_On, 0, BlitBlend_None, BlitKind_Buffer);
  ASSERT_TRUE(FindBlitOp(&q));
  const u16 src[3] = {0x1234, 0xF81F, 0x5678};
  u16 dst[3] = {1, 2, 3};
  BlitDesc desc;
  desc.m_pSrc = reinterpret_cast<const u8*>(src);
  desc.m_srcPitch = 6;
  desc.m_pDst = reinterpret_cast<u8*>(dst);
  desc.m_dstPitch = 6;
  desc.m_width = 3;
  desc.m_height = 1;
  q.m_op(&desc);
  EXPECT_EQ(dst[0], 0x1234);
  // The middle pixel is 0xF81F, the key colour, so its destination keeps the value 2.
  EXPECT_EQ(dst[1], 2);
  EXPECT_EQ(dst[2], 0x5678);
}

}  // namespace
