// BMP and PNG loading into pixel buffers: format choice, palettes, colour
// keys, transforms and layouts, and the refusal of every image the loaders
// do not handle. Fixture images are written by the test (tests/support).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "BlitRegister.h"
#include "BlitUtil.h"
#include "CArrayInputStream.h"
#include "CRenderSurfaceBuffer.h"
#include "CZipInputStream.h"
#include "Debug.h"
#include "ImageFixtures.h"
#include "ImageLoader.h"
#include "RSBFormat.h"

using fixtures::Bytes;
using fixtures::BmpParams;
using fixtures::Image;
using fixtures::PngParams;
using fixtures::ToR5G6B5;

namespace {

// Each test runs against a fresh blit-util instance with its built-in row operations registered
// and an empty assertion record. Assertion counts and last-expression checks therefore see only
// what that test triggered.
class ImageLoad : public testing::Test {
 protected:
  // The instance is destroyed before the built-in operations are registered, so no operation left
  // by an earlier test is visible. AssertReset comes last, so anything registration asserts is not
  // counted against the test.
  void SetUp() override {
    CBlitUtil::DestroyInstance();
    RegisterBuiltinBlitOps();
    AssertReset();
  }
  // Tears the instance down again and clears the assertion record, so the next test starts from
  // the same state whatever this one left behind.
  void TearDown() override {
    CBlitUtil::DestroyInstance();
    AssertReset();
  }
};

// A palette PNG of three colours whose first entry is transparent (tRNS
// {0, 255}: the second opaque, the third beyond the tRNS entries).
PngParams ThreeColourPalette() {
  // Colour type 3 is the PNG palette kind. Two tRNS values cover entries 0 and 1, and entry 2 gets
  // no alpha value at all.
  PngParams params;
  params.colorType = 3;
  params.palette = {0x112233, 0x445566, 0x778899};
  params.trnsAlpha = {0, 255};
  return params;
}

// Gathers the arguments of CRenderSurfaceBuffer::Create and the descriptor fields into one value.
// Zero members leave the choice to the loader: the format comes from the tables and the size from
// the image.
struct LoadOptions {
  std::vector<ImageFormatPair> map;     // table 0
  // Filled only when a test needs keyed loads to map differently from plain ones. MakeSource falls
  // back to table 0 when this is empty.
  std::vector<ImageFormatPair> keyMap;  // table 1; empty: the same as table 0
  // A non-zero format is kept as given and not looked up. With empty tables it is the only source
  // of the buffer format.
  u32 format = 0;
  // Non-zero sizes must agree with the image, otherwise Create refuses and leaves the buffer
  // empty.
  u16 width = 0;
  u16 height = 0;
  // Modes 1 and 2 both yield a negative pitch. With mode 2 the given pitch must agree with the
  // image: 12 passes and 16 is refused for a 3-pixel x8r8g8b8 row.
  i32 pitchMode = 0;
  i16 pitch = 0;
  // Promotion grows each side to the next power of two and raises an assertion. The image is kept
  // at the top left.
  bool promote = false;
  u8 useColorKey = 0;
  // Only the low 24 bits are compared with image colours, so a top byte such as 0xAB in a test has
  // no effect.
  u32 colorKey = 0;
  u8 transpose = 0, flipH = 0, flipV = 0;
  // An out-parameter for palette buffers. If it points at nullptr, the loader stores a 256-entry
  // palette that the test must free with std::free. If it points at a palette already, that
  // palette is used unchanged and never written.
  u32** palette = nullptr;
};

// Copies the options into a descriptor. Each table is cut at kImageFormatMapPairs, and slots left
// unfilled keep their default pairs, which never match a lookup.
ImageSourceDesc MakeSource(CInputStream* stream, u32 mimeKey, const LoadOptions& o) {
  ImageSourceDesc d;
  d.m_stream = stream;
  d.m_mimeKey = mimeKey;
  d.m_useColorKey = o.useColorKey;
  d.m_colorKey = o.colorKey;
  d.m_transpose = o.transpose;
  d.m_flipH = o.flipH;
  d.m_flipV = o.flipV;
  // Taken by reference to whichever vector applies, so an empty keyMap makes table 1 an exact copy
  // of table 0.
  const std::vector<ImageFormatPair>& keyMap = o.keyMap.empty() ? o.map : o.keyMap;
  for (size_t i = 0; i < o.map.size() && i < kImageFormatMapPairs; ++i) d.m_formatMap[0][i] = o.map[i];
  for (size_t i = 0; i < keyMap.size() && i < kImageFormatMapPairs; ++i) d.m_formatMap[1][i] = keyMap[i];
  return d;
}

// The array stream lives only on this stack frame. Create must therefore read the whole image
// during the call, and later pixel checks touch only the buffer's memory.
bool Load(CRenderSurfaceBuffer& b, const Bytes& data, u32 mimeKey, const LoadOptions& o) {
  CArrayInputStream in;
  in.Open(data.data(), static_cast<u32>(data.size()));
  const ImageSourceDesc d = MakeSource(&in, mimeKey, o);
  // The final nullptr means no caller memory, so the buffer allocates and owns its own.
  return b.Create(o.format, o.width, o.height, o.promote, o.palette, &d, o.pitchMode, o.pitch, nullptr);
}

// A single pair placed in both tables, so the result is the same whether or not a colour key
// switches on.
LoadOptions Map(u32 src, u32 dst) {
  LoadOptions o;
  o.map = {{src, dst}};
  return o;
}

// memcpy reads a pixel without assuming the pixel pointer is aligned for u16. The value comes out
// in native byte order, the same order that ToR5G6B5 results are compared in.
u16 P16(const CRenderSurfaceBuffer& b, i32 x, i32 y) {
  u16 v;
  std::memcpy(&v, b.GetPixel(x, y), 2);
  return v;
}
u32 P32(const CRenderSurfaceBuffer& b, i32 x, i32 y) {
  u32 v;
  std::memcpy(&v, b.GetPixel(x, y), 4);
  return v;
}

// The state every refused load must leave behind: no format, flags, pitch, size or row pointer.
// The refusal tests check this after each failed Create.
bool IsEmpty(const CRenderSurfaceBuffer& b) {
  return b.m_format == 0 && b.m_flags == 0 && b.m_pitch == 0 && b.m_width == 0 && b.m_height == 0 &&
         b.m_pFirstRow == nullptr;
}

// Where image pixel (x, y) of a w x h image lands in the buffer.
void Place(u32 w, u32 h, bool transpose, bool flipH, bool flipV, u32 x, u32 y, u32* col, u32* row) {
  // Without a transpose, the flips mirror within the same axis, so (1, 0) of a 4 x 2 image with
  // flipV lands at column 1, row 1. With a transpose the image row becomes the column, so the same
  // pixel with flipH lands at column h - 1 - y = 1 and row x = 1.
  if (!transpose) {
    *col = flipH ? w - 1 - x : x;
    *row = flipV ? h - 1 - y : y;
  } else {
    *col = flipH ? h - 1 - y : y;
    *row = flipV ? w - 1 - x : x;
  }
}

// Gives each index a different RGB with the alpha byte zero, for example index 0 gives 0x070300
// and index 1 gives 0x3C641F. Tests OR in 0xFF000000 where the loader adds full alpha.
std::vector<u32> Palette(u32 n) {
  std::vector<u32> p;
  for (u32 i = 0; i < n; ++i) p.push_back(((i * 53 + 7) & 0xFF) << 16 | ((i * 97 + 3) & 0xFF) << 8 | ((i * 31) & 0xFF));
  return p;
}

// ---------------------------------------------------------------------------
// BMP

TEST_F(ImageLoad, Bmp24BitRowsArePaddedAndBottomUp) {
  // A truecolour image. Its rows are stored as 3 bytes a pixel.
  const Image img = fixtures::Pattern(3, 2);
  const Bytes bmp = fixtures::WriteBmp(img, BmpParams{});
  // The 54 bytes are the 14-byte file header and the 40-byte info header. Each row is 3 x 3 = 9
  // bytes, rounded up to 12, and there are two rows.
  ASSERT_EQ(bmp.size(), 54u + 2 * 12);  // 9 bytes of pixels and 3 of padding a row
  // The first stored row is the image's bottom row.
  EXPECT_EQ(bmp[54 + 2], img.At(0, 1) >> 16 & 0xFF);

  CRenderSurfaceBuffer b;
  // The 24-bit source is converted to r5g6b5 as its rows are placed, and the BMP's row padding
  // does not reach the buffer.
  ASSERT_TRUE(Load(b, bmp, MimeKey_Bmp, Map(RSBFormat_R8G8B8, RSBFormat_R5G6B5)));
  EXPECT_EQ(b.GetFormat(), u32(RSBFormat_R5G6B5));
  EXPECT_EQ(b.GetWidth(), 3);
  EXPECT_EQ(b.GetHeight(), 2);
  // Two bytes a pixel for three pixels, with no padding in the buffer's own rows.
  EXPECT_EQ(b.GetPitch(), 6);
  // Only the ownership flag is set: no power-of-two flag and no borrowed memory.
  EXPECT_EQ(b.GetFlags(), CRenderSurfaceBuffer::Flag_OwnsMemory);
  for (u32 y = 0; y < 2; ++y) {
    for (u32 x = 0; x < 3; ++x) EXPECT_EQ(P16(b, x, y), ToR5G6B5(img.At(x, y))) << x << "," << y;
  }
  // A plain load like this one raises no assertion at all.
  EXPECT_EQ(AssertGetCount(), 0u);
}

// Indices of 4 bits are unpacked into one byte each, so the buffer and its palette use the
// 256-entry format whatever the table says.
TEST_F(ImageLoad, Bmp4BitPaletteIsWidenedAndAllocatedWith256Entries) {
  const Image img = fixtures::Pattern(5, 3, 16);
  BmpParams params;
  params.bitCount = 4;
  params.palette = Palette(16);  // colours used 0: 16 entries, 64 bytes
  const Bytes bmp = fixtures::WriteBmp(img, params);
  // The second argument is the palette's size in bytes: 64 bytes is 16 entries of 4 bytes each,
  // which selects the 16-entry source format.
  EXPECT_EQ(BmpSourceFormat(4, 64), u32(RSBFormat_P16X8R8G8B8));

  u32* pal = nullptr;
  LoadOptions o = Map(RSBFormat_P16X8R8G8B8, RSBFormat_P16X8R8G8B8);
  o.palette = &pal;
  CRenderSurfaceBuffer b;
  // The table maps the 16-entry format to itself, yet the buffer comes out with 256 entries and a
  // pitch of 5, one byte for each of the 5 pixels.
  ASSERT_TRUE(Load(b, bmp, MimeKey_Bmp, o));
  EXPECT_EQ(b.GetFormat(), u32(RSBFormat_P256X8R8G8B8));
  EXPECT_EQ(b.GetPitch(), 5);
  ASSERT_NE(pal, nullptr);
  // Entries read from the file get full alpha added to their RGB.
  for (u32 i = 0; i < 16; ++i) EXPECT_EQ(pal[i], 0xFF000000u | params.palette[i]) << i;
  for (u32 i = 16; i < 256; ++i) EXPECT_EQ(pal[i], 0xFF000000u) << i;  // spares are opaque black
  for (u32 y = 0; y < 3; ++y) {
    for (u32 x = 0; x < 5; ++x) EXPECT_EQ(*b.GetPixel(x, y), img.At(x, y)) << x << "," << y;
  }
  // The loader's palette belongs to the caller once Create returns.
  std::free(pal);

  // A palette already given is used as it stands and not written.
  std::vector<u32> given(256, 0x12345678);
  // A pointer to the caller's 256 entries. Create must neither replace it nor write through it.
  u32* givenPtr = given.data();
  o.palette = &givenPtr;
  ASSERT_TRUE(Load(b, bmp, MimeKey_Bmp, o));
  EXPECT_EQ(givenPtr, given.data());
  for (u32 v : given) ASSERT_EQ(v, 0x12345678u);
  EXPECT_EQ(*b.GetPixel(4, 2), img.At(4, 2));
}

// The cases cover colours used 0, which stands for 256 entries, then 16, 200 and 256, which are
// accepted, and 257 and -1, which are refused. The written column is how many entries the file
// actually holds.
TEST_F(ImageLoad, Bmp8BitColoursUsed) {
  const struct {
    i32 colorsUsed;
    u32 written;  // palette entries in the file
    bool ok;
  } cases[] = {{0, 256, true}, {16, 16, true}, {200, 200, true}, {256, 256, true}, {257, 257, false}, {-1, 0, false}};
  for (const auto& c : cases) {
    // Keeps every index below the number of entries written, with at most 256. The -1 case writes
    // no palette, so it uses 16 indices.
    const Image img = fixtures::Pattern(7, 4, c.written == 0 ? 16 : (c.written < 256 ? c.written : 256));
    BmpParams params;
    params.bitCount = 8;
    params.colorsUsed = c.colorsUsed;
    params.palette = Palette(c.written);
    const Bytes bmp = fixtures::WriteBmp(img, params);
    CRenderSurfaceBuffer b;
    // The palette source is converted straight to r5g6b5, so each pixel is checked against its
    // palette entry's colour.
    ASSERT_EQ(Load(b, bmp, MimeKey_Bmp, Map(RSBFormat_P256X8R8G8B8, RSBFormat_R5G6B5)), c.ok) << c.colorsUsed;
    if (!c.ok) {
      EXPECT_TRUE(IsEmpty(b));
      continue;
    }
    for (u32 y = 0; y < 4; ++y) {
      for (u32 x = 0; x < 7; ++x) EXPECT_EQ(P16(b, x, y), ToR5G6B5(params.palette[img.At(x, y)])) << c.colorsUsed;
    }
  }
}

// With a colour key, an 8-bit image marks its palette entries rather than its pixels.
TEST_F(ImageLoad, BmpColorKeyMarksPaletteEntries) {
  const Image img = fixtures::Pattern(6, 3, 4);
  BmpParams params;
  params.bitCount = 8;
  params.colorsUsed = 4;
  params.palette = {0x102030, 0x123456, 0x405060, 0x708090};
  const Bytes bmp = fixtures::WriteBmp(img, params);

  // Into a palette buffer: the entry equal to the key becomes 0x00FF00FF, the
  // others get full alpha; the palette carries the transparency.
  u32* pal = nullptr;
  LoadOptions o = Map(RSBFormat_P256X8R8G8B8, RSBFormat_P256X8R8G8B8);
  o.useColorKey = 1;
  o.colorKey = 0xAB123456;  // only the low 24 bits count
  o.palette = &pal;
  CRenderSurfaceBuffer b;
  ASSERT_TRUE(Load(b, bmp, MimeKey_Bmp, o));
  ASSERT_NE(pal, nullptr);
  EXPECT_EQ(pal[0], 0xFF102030u);
  // Entry 1 equals the key's low 24 bits, so it becomes 0x00FF00FF: zero alpha and the magenta
  // colour, the same form as a tRNS-transparent PNG entry.
  EXPECT_EQ(pal[1], 0x00FF00FFu);
  EXPECT_EQ(pal[2], 0xFF405060u);
  EXPECT_EQ(pal[3], 0xFF708090u);
  for (u32 y = 0; y < 3; ++y) {
    // The indices are copied unchanged, and only the palette says which pixels are transparent.
    for (u32 x = 0; x < 6; ++x) EXPECT_EQ(*b.GetPixel(x, y), img.At(x, y));
  }
  EXPECT_EQ(AssertGetCount(), 0u);
  std::free(pal);

  // Into r5g6b5: the keyed entry converts as magenta, the colour key of
  // direct-colour buffers.
  o = Map(RSBFormat_P256X8R8G8B8, RSBFormat_R5G6B5);
  o.useColorKey = 1;
  o.colorKey = 0x123456;
  ASSERT_TRUE(Load(b, bmp, MimeKey_Bmp, o));
  for (u32 y = 0; y < 3; ++y) {
    for (u32 x = 0; x < 6; ++x) {
      const u32 i = img.At(x, y);
      // 0xF81F is magenta in r5g6b5: red 0x1F in bits 11 to 15 and blue 0x1F in bits 0 to 4, with
      // green zero.
      EXPECT_EQ(P16(b, x, y), i == 1 ? 0xF81F : ToR5G6B5(params.palette[i])) << x << "," << y;
    }
  }

  // A 24-bit image keys its pixels directly: they are skipped and keep the
  // zero-filled memory.
  Image rgb = fixtures::Pattern(4, 2);
  // Index 5 of a 4 x 2 image is pixel (1, 1), the only one that equals the key.
  rgb.pixels[5] = 0xFF123456;
  const Bytes bmp24 = fixtures::WriteBmp(rgb, BmpParams{});
  o = Map(RSBFormat_R8G8B8, RSBFormat_X8R8G8B8);
  o.useColorKey = 1;
  o.colorKey = 0x123456;
  ASSERT_TRUE(Load(b, bmp24, MimeKey_Bmp, o));
  // Pixel 5 reads 0 because keyed truecolour pixels are never written and keep the zero-filled
  // memory. Every other pixel is read with alpha included.
  for (u32 i = 0; i < 8; ++i) EXPECT_EQ(P32(b, i % 4, i / 4), i == 5 ? 0u : rgb.pixels[i]) << i;
}

// The loader must seek to the pixel offset given in the header rather than assume the rows follow
// the palette.
TEST_F(ImageLoad, BmpGapBeforeThePixelsIsSkipped) {
  // Six bytes of 0xEE between the headers (and palette) and the rows, the
  // pixel offset field counting them.
  auto withGap = [](Bytes bmp, u32 pixelOffset) {
    const u32 gap = 6;
    bmp.insert(bmp.begin() + pixelOffset, gap, 0xEE);
    for (int i = 0; i < 4; ++i) bmp[10 + i] = static_cast<u8>((pixelOffset + gap) >> (8 * i));
    return bmp;
  };
  const Image rgb = fixtures::Pattern(3, 2);
  const Image idx = fixtures::Pattern(3, 2, 4);
  BmpParams pal8;
  pal8.bitCount = 8;
  pal8.colorsUsed = 4;
  pal8.palette = Palette(4);
  const struct {
    const char* name;
    Bytes data;
    u32 srcFormat;
  } cases[] = {
      {"24 bits", withGap(fixtures::WriteBmp(rgb, BmpParams{}), 54), RSBFormat_R8G8B8},
      {"8 bits after the palette", withGap(fixtures::WriteBmp(idx, pal8), 54 + 16), RSBFormat_P256X8R8G8B8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CRenderSurfaceBuffer b;
    ASSERT_TRUE(Load(b, c.data, MimeKey_Bmp, Map(c.srcFormat, RSBFormat_X8R8G8B8)));
    for (u32 y = 0; y < 2; ++y) {
      for (u32 x = 0; x < 3; ++x) {
        // The truecolour case expects the image colour. The palette case expects the entry's
        // colour with full alpha added.
        const u32 want = c.srcFormat == RSBFormat_R8G8B8 ? rgb.At(x, y) : 0xFF000000u | pal8.palette[idx.At(x, y)];
        EXPECT_EQ(P32(b, x, y), want) << x << "," << y;
      }
    }
  }
}

// The BMP is read through a decompressing stream, so the loader gets it only in sequential reads.
TEST_F(ImageLoad, BmpFromAnInflatingStream) {
  const Image img = fixtures::Pattern(33, 17);
  const Bytes bmp = fixtures::WriteBmp(img, BmpParams{});
  const Bytes packed = fixtures::Deflate(bmp);
  CArrayInputStream raw;
  raw.Open(packed.data(), static_cast<u32>(packed.size()));
  CZipInputStream zip;
  // Open takes the compressed size and then the size the data inflates to.
  ASSERT_TRUE(zip.Open(&raw, static_cast<u32>(packed.size()), static_cast<u32>(bmp.size())));
  const ImageSourceDesc d = MakeSource(&zip, MimeKey_Bmp, Map(RSBFormat_R8G8B8, RSBFormat_X8R8G8B8));
  CRenderSurfaceBuffer b;
  // All zero arguments: the format, size and pitch all come from the image and the table.
  ASSERT_TRUE(b.Create(0, 0, 0, false, nullptr, &d, 0, 0, nullptr));
  for (u32 y = 0; y < 17; ++y) {
    for (u32 x = 0; x < 33; ++x) ASSERT_EQ(P32(b, x, y), img.At(x, y)) << x << "," << y;
  }

  // Damaged compressed data is refused.
  Bytes broken = packed;
  // Halving the compressed data still lets Open succeed. The damage shows only while the pixels
  // are read, and Create must then leave the buffer empty.
  broken.resize(broken.size() / 2);
  CArrayInputStream raw2;
  raw2.Open(broken.data(), static_cast<u32>(broken.size()));
  CZipInputStream zip2;
  ASSERT_TRUE(zip2.Open(&raw2, static_cast<u32>(broken.size()), static_cast<u32>(bmp.size())));
  const ImageSourceDesc d2 = MakeSource(&zip2, MimeKey_Bmp, Map(RSBFormat_R8G8B8, RSBFormat_X8R8G8B8));
  EXPECT_FALSE(b.Create(0, 0, 0, false, nullptr, &d2, 0, 0, nullptr));
  EXPECT_TRUE(IsEmpty(b));
}

// Every case must fail and leave the buffer empty. The good file at the end shows that each
// refusal comes from its own edit.
TEST_F(ImageLoad, BmpRefusals) {
  const Image img = fixtures::Pattern(5, 4);
  const Image idx = fixtures::Pattern(5, 4, 16);
  // Edits run after the defaults, so a case can override the bit count or any field. Indexed
  // depths get a palette of 1 << bits entries and the index image.
  auto bmp = [&](auto edit, u16 bits = 24) {
    BmpParams params;
    params.bitCount = bits;
    if (bits <= 8) params.palette = Palette(1u << bits);
    edit(params);
    return fixtures::WriteBmp(bits <= 8 ? idx : img, params);
  };
  // Writes a little-endian 32-bit value. Offsets 18 and 22 are the info header's width and height
  // fields.
  auto patch32 = [](Bytes b, size_t at, u32 v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<u8>(v >> (8 * i));
    return b;
  };
  const Bytes good = bmp([](BmpParams&) {});
  Bytes badMagic = good;
  badMagic[1] = 'A';
  Bytes truncated = good;
  // Removing 5 bytes leaves the last stored row short.
  truncated.resize(good.size() - 5);
  Bytes headersOnly(good.begin(), good.begin() + 54);
  // Thirty bytes end inside the 40-byte info header.
  Bytes shortHeader(good.begin(), good.begin() + 30);
  Bytes truncatedPalette = bmp([](BmpParams&) {}, 8);
  // An 8-bit file with 256 entries needs 1024 palette bytes after the headers, but only 100 are
  // left.
  truncatedPalette.resize(54 + 100);

  const struct {
    const char* name;
    Bytes data;
    LoadOptions options;
  } cases[] = {
      {"empty stream", Bytes{}, Map(RSBFormat_R8G8B8, RSBFormat_R5G6B5)},
      {"magic BA", badMagic, Map(RSBFormat_R8G8B8, RSBFormat_R5G6B5)},
      {"file size 0", bmp([](BmpParams& s) { s.fileSizeField = 0; }), Map(RSBFormat_R8G8B8, RSBFormat_R5G6B5)},
      {"info header of 108 bytes", bmp([](BmpParams& s) { s.infoSize = 108; }), Map(RSBFormat_R8G8B8, RSBFormat_R5G6B5)},
      {"top-down rows", bmp([](BmpParams& s) { s.heightField = -4; }), Map(RSBFormat_R8G8B8, RSBFormat_R5G6B5)},
      {"width 0", patch32(good, 18, 0), Map(RSBFormat_R8G8B8, RSBFormat_R5G6B5)},
      {"width -3", patch32(good, 18, u32(-3)), Map(RSBFormat_R8G8B8, RSBFormat_R5G6B5)},
      {"width 65535", patch32(good, 18, 65535), Map(RSBFormat_R8G8B8, RSBFormat_R5G6B5)},
      {"width 4097 without its pixels", patch32(good, 18, 4097), Map(RSBFormat_R8G8B8, RSBFormat_R5G6B5)},
      {"height 0x7FFFFFFF", patch32(good, 22, 0x7FFFFFFF), Map(RSBFormat_R8G8B8, RSBFormat_R5G6B5)},
      {"1 bit a pixel", bmp([](BmpParams&) {}, 1), Map(RSBFormat_P16X8R8G8B8, RSBFormat_R5G6B5)},
      {"16 bits a pixel", bmp([](BmpParams& s) { s.bitCount = 16; }), Map(RSBFormat_R8G8B8, RSBFormat_R5G6B5)},
      {"32 bits with masks", bmp([](BmpParams& s) { s.bitCount = 32; s.compression = 3; }),
       Map(RSBFormat_R8G8B8, RSBFormat_R5G6B5)},
      {"run-length compressed", bmp([](BmpParams& s) { s.compression = 1; }, 8),
       Map(RSBFormat_P256X8R8G8B8, RSBFormat_R5G6B5)},
      {"colours used 300", bmp([](BmpParams& s) { s.colorsUsed = 300; }, 8),
       Map(RSBFormat_P256X8R8G8B8, RSBFormat_R5G6B5)},
      {"colours used 0x40000000", bmp([](BmpParams& s) { s.colorsUsed = 0x40000000; }, 8),
       Map(RSBFormat_P256X8R8G8B8, RSBFormat_R5G6B5)},
      {"pixel offset inside the headers", bmp([](BmpParams& s) { s.dataOffsetDelta = -20; }),
       Map(RSBFormat_R8G8B8, RSBFormat_R5G6B5)},
      {"pixel offset beyond the file", bmp([](BmpParams& s) { s.dataOffsetDelta = 1000; }),
       Map(RSBFormat_R8G8B8, RSBFormat_R5G6B5)},
      {"truncated pixels", truncated, Map(RSBFormat_R8G8B8, RSBFormat_R5G6B5)},
      {"headers only", headersOnly, Map(RSBFormat_R8G8B8, RSBFormat_R5G6B5)},
      {"short header", shortHeader, Map(RSBFormat_R8G8B8, RSBFormat_R5G6B5)},
      {"truncated palette", truncatedPalette, Map(RSBFormat_P256X8R8G8B8, RSBFormat_R5G6B5)},
      {"no pair for the source", good, Map(RSBFormat_A8R8G8B8, RSBFormat_R5G6B5)},
      {"no row operation", good, Map(RSBFormat_R8G8B8, RSBFormat_A8B8G8R8)},
  };
  // A fresh buffer for each case, so any emptiness seen comes from the refused load itself.
  for (const auto& c : cases) {
    CRenderSurfaceBuffer b;
    EXPECT_FALSE(Load(b, c.data, MimeKey_Bmp, c.options)) << c.name;
    EXPECT_TRUE(IsEmpty(b)) << c.name;
  }
  // The good file itself loads.
  CRenderSurfaceBuffer b;
  // The same good file and table load, so the refusals above are caused by their own edits.
  EXPECT_TRUE(Load(b, good, MimeKey_Bmp, Map(RSBFormat_R8G8B8, RSBFormat_R5G6B5)));
}

// With empty tables, the preset format decides. Preset sizes and pitch must agree with the image.
TEST_F(ImageLoad, PresetFormatSizeAndPitch) {
  const Image img = fixtures::Pattern(3, 2);
  const Bytes bmp = fixtures::WriteBmp(img, BmpParams{});
  const struct {
    const char* name;
    u32 format;
    u16 w, h;
    i32 mode;
    i16 pitch;
    bool ok;
  } cases[] = {
      {"format kept without a table", RSBFormat_X8R8G8B8, 0, 0, 0, 0, true},
      {"sizes that agree", RSBFormat_X8R8G8B8, 3, 2, 0, 0, true},
      {"pitch that agrees", RSBFormat_X8R8G8B8, 3, 2, 2, 12, true},
      {"width that differs", RSBFormat_X8R8G8B8, 4, 2, 0, 0, false},
      {"height that differs", RSBFormat_X8R8G8B8, 3, 3, 0, 0, false},
      {"pitch that differs", RSBFormat_X8R8G8B8, 3, 2, 2, 16, false},
      {"format without row operation", RSBFormat_A8B8G8R8, 0, 0, 0, 0, false},
  };
  for (const auto& c : cases) {
    // Every pair in both tables is a zero pair, which never matches, so the table cannot supply a
    // format.
    LoadOptions o;  // empty format tables
    o.format = c.format;
    o.width = c.w;
    o.height = c.h;
    o.pitchMode = c.mode;
    o.pitch = c.pitch;
    CRenderSurfaceBuffer b;
    ASSERT_EQ(Load(b, bmp, MimeKey_Bmp, o), c.ok) << c.name;
    if (c.ok) {
      // Pixel (2, 1) read as x8r8g8b8 must equal the image colour with its alpha byte.
      EXPECT_EQ(P32(b, 2, 1), img.At(2, 1)) << c.name;
    } else {
      EXPECT_TRUE(IsEmpty(b)) << c.name;
    }
  }
}

// ---------------------------------------------------------------------------
// Transforms and layouts, the same for both loaders.

struct Fixture {
  const char* name;
  u32 mimeKey;
  Bytes data;
  u32 srcFormat;
};

// The same image as a 24-bit BMP and as an 8-bit RGB PNG, both read as r8g8b8, so one check covers
// both loaders.
std::vector<Fixture> TruecolourFixtures(const Image& img) {
  PngParams png;
  return {{"bmp", MimeKey_Bmp, fixtures::WriteBmp(img, BmpParams{}), RSBFormat_R8G8B8},
          {"png", MimeKey_Png, fixtures::WritePng(img, png), RSBFormat_R8G8B8}};
}

// Transforms 0 to 6 are set through ApplySourceImageStreamTransform on a scratch descriptor, and
// only its three flags are copied into the options.
TEST_F(ImageLoad, TransformsPlaceEveryPixel) {
  for (const auto& size : {std::pair<u32, u32>{4, 2}, {3, 5}, {1, 1}, {7, 1}}) {
    const Image img = fixtures::Pattern(size.first, size.second);
    for (const Fixture& f : TruecolourFixtures(img)) {
      for (u32 t = 0; t <= 7; ++t) {  // 7: no transform
        LoadOptions o = Map(f.srcFormat, RSBFormat_R5G6B5);
        ImageSourceDesc flags;
        if (t < 7) {
          ASSERT_TRUE(ApplySourceImageStreamTransform(&flags, t));
        }
        o.transpose = flags.m_transpose;
        o.flipH = flags.m_flipH;
        o.flipV = flags.m_flipV;
        CRenderSurfaceBuffer b;
        ASSERT_TRUE(Load(b, f.data, f.mimeKey, o)) << f.name << " transform " << t;
        // A transpose swaps the buffer's sides.
        EXPECT_EQ(b.GetWidth(), o.transpose ? img.height : img.width);
        EXPECT_EQ(b.GetHeight(), o.transpose ? img.width : img.height);
        for (u32 y = 0; y < img.height; ++y) {
          for (u32 x = 0; x < img.width; ++x) {
            u32 col, row;
            // Place works out where each source pixel must land, so every pixel is checked and not
            // just the corners.
            Place(img.width, img.height, o.transpose, o.flipH, o.flipV, x, y, &col, &row);
            EXPECT_EQ(P16(b, col, row), ToR5G6B5(img.At(x, y)))
                << f.name << " " << img.width << "x" << img.height << " transform " << t << " pixel " << x << ","
                << y;
          }
        }
      }
    }
  }
}

// Transposing a 4 x 2 PNG gives a buffer 2 wide and 4 high.
TEST_F(ImageLoad, TransposedPngOfFourByTwo) {
  const Image img = fixtures::Pattern(4, 2);
  const Bytes png = fixtures::WritePng(img, PngParams{});
  for (u8 flipH : {0, 1}) {
    LoadOptions o = Map(RSBFormat_R8G8B8, RSBFormat_X8R8G8B8);
    o.transpose = 1;
    o.flipH = flipH;
    CRenderSurfaceBuffer b;
    ASSERT_TRUE(Load(b, png, MimeKey_Png, o));
    EXPECT_EQ(b.GetWidth(), 2);
    EXPECT_EQ(b.GetHeight(), 4);
    for (u32 r = 0; r < 2; ++r) {  // PNG row r lands in column r (1 - r mirrored)
      for (u32 x = 0; x < 4; ++x) EXPECT_EQ(P32(b, flipH ? 1 - r : r, x), img.At(x, r));
    }
  }
}

// Pitch mode 1 with no pitch, and mode 2 with pitch -20, both give -20, which is -(5 pixels x 4
// bytes). Pixel (x, y) still reads as image pixel (x, y).
TEST_F(ImageLoad, BottomUpBuffersKeepImageRowsInPlace) {
  const Image img = fixtures::Pattern(5, 3);
  for (const Fixture& f : TruecolourFixtures(img)) {
    for (const auto& mode : {std::pair<i32, i16>{1, 0}, {2, -20}}) {
      LoadOptions o = Map(f.srcFormat, RSBFormat_X8R8G8B8);
      o.pitchMode = mode.first;
      o.pitch = mode.second;
      CRenderSurfaceBuffer b;
      ASSERT_TRUE(Load(b, f.data, f.mimeKey, o)) << f.name;
      EXPECT_EQ(b.GetPitch(), -20) << f.name;
      for (u32 y = 0; y < 3; ++y) {
        for (u32 x = 0; x < 5; ++x) EXPECT_EQ(P32(b, x, y), img.At(x, y)) << f.name << " " << x << "," << y;
      }
      // Release returns true here because the buffer owns its memory, in contrast to the borrowed
      // case below.
      EXPECT_TRUE(b.Release());
    }
  }
}

// Pitch mode 1 over the caller's memory: the pointer given is row 0 and the
// rows run towards lower addresses (the memory holds the image bottom-up).
TEST_F(ImageLoad, BorrowedBottomUpMemory) {
  const Image img = fixtures::Pattern(5, 3);
  for (const Fixture& f : TruecolourFixtures(img)) {
    SCOPED_TRACE(f.name);
    // The 0x5A fill would show any pixel the load failed to write.
    std::vector<u32> memory(5 * 3, 0x5A5A5A5A);
    // Points at the start of the third row, 10 u32 into the memory. With pitch -20, image row y
    // lands at memory row 2 - y.
    u8* const lastRow = reinterpret_cast<u8*>(memory.data() + 5 * 2);
    CArrayInputStream in;
    in.Open(f.data.data(), static_cast<u32>(f.data.size()));
    const ImageSourceDesc d = MakeSource(&in, f.mimeKey, Map(f.srcFormat, RSBFormat_X8R8G8B8));
    CRenderSurfaceBuffer b;
    // The last argument hands over the caller's memory, and the pointer given becomes row 0.
    ASSERT_TRUE(b.Create(0, 0, 0, false, nullptr, &d, CRenderSurfaceBuffer::PitchMode_Negative, 0, lastRow));
    EXPECT_EQ(b.GetPitch(), -20);
    EXPECT_EQ(b.GetFirstRow(), lastRow);
    EXPECT_EQ(b.GetFlags(), CRenderSurfaceBuffer::Flag_Borrowed);
    for (u32 y = 0; y < 3; ++y) {
      for (u32 x = 0; x < 5; ++x) EXPECT_EQ(memory[(2 - y) * 5 + x], img.At(x, y)) << x << "," << y;
    }
    // A buffer over borrowed memory frees nothing, so Release returns false.
    EXPECT_FALSE(b.Release());  // nothing of its own to free
  }
}

// A 3 x 5 image is promoted to 4 x 8 with the power-of-two flag set. Promotion raises an assertion
// whose expression text is checked.
TEST_F(ImageLoad, PromotedBufferHoldsTheImageTopLeft) {
  const Image img = fixtures::Pattern(3, 5);
  for (const Fixture& f : TruecolourFixtures(img)) {
    LoadOptions o = Map(f.srcFormat, RSBFormat_X8R8G8B8);
    o.promote = true;
    CRenderSurfaceBuffer b;
    ASSERT_TRUE(Load(b, f.data, f.mimeKey, o)) << f.name;
    EXPECT_STREQ(AssertGetLastExpression(), "!widthAndHeightIsPromotedToNextPowOfTwo");
    EXPECT_EQ(b.GetWidth(), 4);
    EXPECT_EQ(b.GetHeight(), 8);
    EXPECT_NE(b.GetFlags() & CRenderSurfaceBuffer::Flag_PowerOfTwo, 0);
    for (u32 y = 0; y < 5; ++y) {
      for (u32 x = 0; x < 3; ++x) EXPECT_EQ(P32(b, x, y), img.At(x, y)) << f.name;
    }
    // Clears the promotion assertion before the next fixture loads.
    AssertReset();
  }
}

// A side promoted past 65535 does not fit the 16-bit size: such an image is
// refused, while one whose promoted side still fits loads whole.
TEST_F(ImageLoad, PromotionPastTheLargestSideIsRefused) {
  // A height of 40000 would promote to 65536, which a 16-bit side cannot hold. A height of 32768
  // is already a power of two, as is the width 16, so it loads unchanged.
  const struct {
    u32 height;
    bool ok;
  } cases[] = {{40000, false}, {32768, true}};
  for (const auto& c : cases) {
    const Image img = fixtures::Pattern(16, c.height);
    for (const Fixture& f : TruecolourFixtures(img)) {
      SCOPED_TRACE(testing::Message() << f.name << " 16 x " << c.height);
      LoadOptions o = Map(f.srcFormat, RSBFormat_R5G6B5);
      o.promote = true;
      CRenderSurfaceBuffer b;
      EXPECT_EQ(Load(b, f.data, f.mimeKey, o), c.ok);
      if (c.ok) {
        EXPECT_EQ(b.GetWidth(), 16);
        EXPECT_EQ(b.GetHeight(), c.height);
        // The bottom-right pixel shows the whole image was loaded.
        EXPECT_EQ(P16(b, 15, c.height - 1), ToR5G6B5(img.At(15, c.height - 1)));
      } else {
        EXPECT_TRUE(IsEmpty(b));
      }
      AssertReset();
    }
  }
}

// ---------------------------------------------------------------------------
// PNG

TEST_F(ImageLoad, PngTruecolour) {
  const Image img = fixtures::Pattern(9, 5);
  const Bytes png = fixtures::WritePng(img, PngParams{});
  const struct {
    u32 dst;
  } cases[] = {{RSBFormat_R5G6B5}, {RSBFormat_X8R8G8B8}, {RSBFormat_A8R8G8B8}};
  for (const auto& c : cases) {
    CRenderSurfaceBuffer b;
    // The same file converts to each destination, a 16-bit one or a 32-bit one.
    ASSERT_TRUE(Load(b, png, MimeKey_Png, Map(RSBFormat_R8G8B8, c.dst)));
    for (u32 y = 0; y < 5; ++y) {
      for (u32 x = 0; x < 9; ++x) {
        const u32 want = img.At(x, y);
        if (c.dst == RSBFormat_R5G6B5) {
          ASSERT_EQ(P16(b, x, y), ToR5G6B5(want));
        } else {
          ASSERT_EQ(P32(b, x, y), want);
        }
      }
    }
  }
  EXPECT_EQ(AssertGetCount(), 0u);
}

TEST_F(ImageLoad, PngTruecolourWithAlpha) {
  Image img = fixtures::Pattern(6, 4);
  // Gives each pixel a different alpha of i x 41 mod 256. For example, pixel 7 gets 287 mod 256 =
  // 31.
  for (size_t i = 0; i < img.pixels.size(); ++i) img.pixels[i] = (img.pixels[i] & 0xFFFFFF) | u32(i * 41 % 256) << 24;
  PngParams params;
  // Colour type 6 is truecolour with alpha, which the loader reads as a8r8g8b8.
  params.colorType = 6;
  const Bytes png = fixtures::WritePng(img, params);
  CRenderSurfaceBuffer b;
  ASSERT_TRUE(Load(b, png, MimeKey_Png, Map(RSBFormat_A8R8G8B8, RSBFormat_A8R8G8B8)));
  for (u32 y = 0; y < 4; ++y) {
    for (u32 x = 0; x < 6; ++x) EXPECT_EQ(P32(b, x, y), img.At(x, y));
  }
  ASSERT_TRUE(Load(b, png, MimeKey_Png, Map(RSBFormat_A8R8G8B8, RSBFormat_A4R4G4B4)));
  for (u32 y = 0; y < 4; ++y) {
    for (u32 x = 0; x < 6; ++x) {
      const u32 c = img.At(x, y);
      // Keeps the top 4 bits of each channel: blue in bits 0 to 3, green 4 to 7, red 8 to 11 and
      // alpha 12 to 15. For example, 0x80FF4010 gives 0x8F41.
      const u16 want = static_cast<u16>((c & 0xFF) >> 4 | ((c >> 8 & 0xFF) >> 4) << 4 | ((c >> 16 & 0xFF) >> 4) << 8 |
                                        (c >> 28) << 12);
      EXPECT_EQ(P16(b, x, y), want);
    }
  }
  // No operation converts a8r8g8b8 rows to r5g6b5.
  EXPECT_FALSE(Load(b, png, MimeKey_Png, Map(RSBFormat_A8R8G8B8, RSBFormat_R5G6B5)));
  EXPECT_TRUE(IsEmpty(b));
}

TEST_F(ImageLoad, PngPaletteImages) {
  for (int depth : {4, 8}) {
    // Sixteen entries fill a 4-bit palette. Two hundred leaves the 8-bit palette short of 256,
    // which tests the padding of unused entries.
    const u32 entries = depth == 4 ? 16 : 200;
    const Image img = fixtures::Pattern(11, 6, entries);
    PngParams params;
    params.colorType = 3;
    params.bitDepth = depth;
    params.palette = Palette(entries);
    const Bytes png = fixtures::WritePng(img, params);
    const u32 src = depth == 4 ? RSBFormat_P16X8R8G8B8 : RSBFormat_P256X8R8G8B8;

    CRenderSurfaceBuffer b;
    ASSERT_TRUE(Load(b, png, MimeKey_Png, Map(src, RSBFormat_R5G6B5))) << depth;
    for (u32 y = 0; y < 6; ++y) {
      for (u32 x = 0; x < 11; ++x) EXPECT_EQ(P16(b, x, y), ToR5G6B5(params.palette[img.At(x, y)])) << depth;
    }

    u32* pal = nullptr;
    // As for BMP, the 4-bit source mapped to itself still produces a 256-entry buffer.
    LoadOptions o = Map(src, src);
    o.palette = &pal;
    ASSERT_TRUE(Load(b, png, MimeKey_Png, o)) << depth;
    EXPECT_EQ(b.GetFormat(), u32(RSBFormat_P256X8R8G8B8));
    ASSERT_NE(pal, nullptr);
    for (u32 i = 0; i < 256; ++i) {
      // Entries past the file's count are opaque black.
      EXPECT_EQ(pal[i], i < entries ? 0xFF000000u | params.palette[i] : 0xFF000000u) << depth << " entry " << i;
    }
    for (u32 y = 0; y < 6; ++y) {
      for (u32 x = 0; x < 11; ++x) EXPECT_EQ(*b.GetPixel(x, y), img.At(x, y)) << depth;
    }
    std::free(pal);
  }
  EXPECT_EQ(AssertGetCount(), 0u);
}

TEST_F(ImageLoad, PngTruecolourTransparencyBecomesTheKey) {
  Image img = fixtures::Pattern(5, 3);
  const u32 trans = 0x0A141E;  // (10, 20, 30)
  // Indices 1 and 7 are pixels (1, 0) and (2, 1), which hold exactly the tRNS colour.
  img.pixels[1] = 0xFF000000u | trans;
  img.pixels[7] = 0xFF000000u | trans;
  PngParams params;
  params.trnsColor = true;
  params.trnsRed = 10;
  params.trnsGreen = 20;
  params.trnsBlue = 30;
  const Bytes png = fixtures::WritePng(img, params);

  // The key switches on, so table 1 gives the format; keyed pixels keep the
  // cleared value (the key colour, magenta, where the format can be cleared).
  LoadOptions o;
  // The two tables differ, so the buffer's format shows which table was used. The r5g6b5 result
  // shows that table 1 applied.
  o.map = {{RSBFormat_R8G8B8, RSBFormat_X8R8G8B8}};
  o.keyMap = {{RSBFormat_R8G8B8, RSBFormat_R5G6B5}};
  CRenderSurfaceBuffer b;
  ASSERT_TRUE(Load(b, png, MimeKey_Png, o));
  EXPECT_EQ(b.GetFormat(), u32(RSBFormat_R5G6B5));
  for (u32 i = 0; i < 15; ++i) {
    const u32 x = i % 5, y = i / 5;
    // Keyed pixels hold magenta, 0xF81F. All the others convert normally.
    EXPECT_EQ(P16(b, x, y), (i == 1 || i == 7) ? 0xF81F : ToR5G6B5(img.pixels[i])) << i;
  }

  // A destination without a fill operation keeps zero (the memory is
  // zero-filled before the rows are converted).
  o.keyMap = {{RSBFormat_R8G8B8, RSBFormat_A8R8G8B8}};
  ASSERT_TRUE(Load(b, png, MimeKey_Png, o));
  // a8r8g8b8 has no clear value, so keyed pixels stay 0, the zero-filled memory, and all others
  // keep their full alpha.
  for (u32 i = 0; i < 15; ++i) EXPECT_EQ(P32(b, i % 5, i / 5), (i == 1 || i == 7) ? 0u : img.pixels[i]) << i;

  // A key of the descriptor's own wins over the tRNS colour.
  o.useColorKey = 1;
  // The descriptor's key now takes pixel 3's colour. That pixel becomes 0xFFFF00FF, and the tRNS
  // pixels 1 and 7 load as ordinary colours.
  o.colorKey = img.pixels[3] & 0xFFFFFF;
  o.keyMap = {{RSBFormat_R8G8B8, RSBFormat_X8R8G8B8}};
  ASSERT_TRUE(Load(b, png, MimeKey_Png, o));
  for (u32 i = 0; i < 15; ++i) {
    EXPECT_EQ(P32(b, i % 5, i / 5), i == 3 ? 0xFFFF00FFu : img.pixels[i]) << i;
  }
}

TEST_F(ImageLoad, PngPaletteTransparency) {
  const Image img = fixtures::Pattern(4, 4, 3);
  PngParams params = ThreeColourPalette();
  const Bytes binary = fixtures::WritePng(img, params);

  u32* pal = nullptr;
  LoadOptions o = Map(RSBFormat_P256X8R8G8B8, RSBFormat_P256X8R8G8B8);
  o.palette = &pal;
  CRenderSurfaceBuffer b;
  ASSERT_TRUE(Load(b, binary, MimeKey_Png, o));
  ASSERT_NE(pal, nullptr);
  // Alpha 0 from tRNS gives the same magenta entry with zero alpha as a colour-keyed BMP entry.
  EXPECT_EQ(pal[0], 0x00FF00FFu);
  EXPECT_EQ(pal[1], 0xFF445566u);
  EXPECT_EQ(pal[2], 0xFF778899u);  // beyond the tRNS entries: opaque
  std::free(pal);

  ASSERT_TRUE(Load(b, binary, MimeKey_Png, Map(RSBFormat_P256X8R8G8B8, RSBFormat_R5G6B5)));
  for (u32 y = 0; y < 4; ++y) {
    for (u32 x = 0; x < 4; ++x) {
      const u32 i = img.At(x, y);
      // Index 0 converts as magenta because its entry is transparent.
      EXPECT_EQ(P16(b, x, y), i == 0 ? 0xF81F : ToR5G6B5(params.palette[i]));
    }
  }

  // Partial alpha: source p256a8r8g8b8, for which no row operation exists.
  params.trnsAlpha = {0, 128};
  const Bytes partial = fixtures::WritePng(img, params);
  LoadOptions p;
  p.map = {{RSBFormat_P256A8R8G8B8, RSBFormat_R5G6B5}, {RSBFormat_P256X8R8G8B8, RSBFormat_R5G6B5}};
  EXPECT_FALSE(Load(b, partial, MimeKey_Png, p));
  EXPECT_TRUE(IsEmpty(b));
}

// A descriptor key that is one of the palette's colours makes that entry
// transparent beside the tRNS ones; the key stays the descriptor's (tRNS
// does not replace it) and becomes magenta for the rows.
TEST_F(ImageLoad, PngPaletteColourEqualToTheKey) {
  const Image img = fixtures::Pattern(4, 4, 3);
  PngParams params = ThreeColourPalette();
  const Bytes png = fixtures::WritePng(img, params);
  const struct {
    u32 dst;
    u32 opaque;       // entry 1 (0x445566) as a pixel
    u32 transparent;  // what a transparent pixel holds: the cleared key colour, or 0 where nothing clears
  } cases[] = {
      {RSBFormat_P256X8R8G8B8, 1, 0},
      {RSBFormat_R5G6B5, ToR5G6B5(0x445566), 0xF81F},
      {RSBFormat_A1R5G5B5, 0x8000 | 8 << 10 | 10 << 5 | 12, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "destination 0x" << std::hex << c.dst);
    AssertReset();
    u32* pal = nullptr;
    LoadOptions o = Map(RSBFormat_P256X8R8G8B8, c.dst);
    o.useColorKey = 1;
    o.colorKey = 0xAB778899;  // only the low 24 bits count
    o.palette = &pal;
    CRenderSurfaceBuffer b;
    ASSERT_TRUE(Load(b, png, MimeKey_Png, o));
    // Neither the key nor the tRNS entries may raise an assertion for any destination.
    EXPECT_EQ(AssertGetCount(), 0u) << AssertGetLastExpression();
    if (c.dst == RSBFormat_P256X8R8G8B8) {
      ASSERT_NE(pal, nullptr);
      EXPECT_EQ(pal[0], 0x00FF00FFu);  // tRNS alpha 0
      EXPECT_EQ(pal[1], 0xFF445566u);
      // Entry 2, 0x778899, equals the key's low 24 bits, so it is marked like entry 0.
      EXPECT_EQ(pal[2], 0x00FF00FFu);  // the key's colour
    }
    for (u32 y = 0; y < 4; ++y) {
      for (u32 x = 0; x < 4; ++x) {
        const u32 i = img.At(x, y);
        if (c.dst == RSBFormat_P256X8R8G8B8) {
          EXPECT_EQ(*b.GetPixel(x, y), i) << x << "," << y;
        } else {
          // Index 1 is the only opaque entry. Indices 0 and 2 both hold the destination's
          // transparent value.
          EXPECT_EQ(P16(b, x, y), i == 1 ? c.opaque : c.transparent) << x << "," << y;
        }
      }
    }
    std::free(pal);
  }
}

TEST_F(ImageLoad, PngBadSignatureAllocatesNothing) {
  Bytes png = fixtures::WritePng(fixtures::Pattern(4, 4, 2), [] {
    PngParams s;
    s.colorType = 3;
    s.palette = {1, 2};
    return s;
  }());
  // Flipping bit 5 of byte 1 changes the case of the 'P' in the PNG signature.
  png[1] ^= 0x20;
  u32* pal = nullptr;
  LoadOptions o = Map(RSBFormat_P256X8R8G8B8, RSBFormat_P256X8R8G8B8);
  o.palette = &pal;
  CRenderSurfaceBuffer b;
  EXPECT_FALSE(Load(b, png, MimeKey_Png, o));
  EXPECT_TRUE(IsEmpty(b));
  // The signature is refused before any palette is allocated, so the out-pointer is never written.
  EXPECT_EQ(pal, nullptr);
}

TEST_F(ImageLoad, PngRefusals) {
  const Image rgb = fixtures::Pattern(6, 5);
  const Image idx = fixtures::Pattern(6, 5, 2);
  // Greyscale and palette kinds use the 2-index image, so every index fits the two-entry palette.
  auto png = [&](int colorType, int depth, bool interlace = false) {
    PngParams s;
    s.colorType = colorType;
    s.bitDepth = depth;
    s.interlace = interlace;
    if (colorType == 3) s.palette = {0x102030, 0x405060};
    return fixtures::WritePng(colorType == 3 || colorType == 0 ? idx : rgb, s);
  };
  const Bytes good = png(2, 8);
  Bytes truncatedIdat = good;
  // The truncation below takes the found offset as the start of the chunk. It keeps the 8 bytes of
  // length and type plus 10 bytes of data.
  const long idat = fixtures::FindPngChunk(good, "IDAT");
  ASSERT_GT(idat, 0);
  truncatedIdat.resize(static_cast<size_t>(idat) + 8 + 10);
  // The 8-byte signature plus IHDR, which is 4 bytes of length, 4 of type, 13 of data and 4 of
  // CRC.
  Bytes afterHeader(good.begin(), good.begin() + 33);
  Bytes signatureOnly(good.begin(), good.begin() + 8);
  Bytes noEnd(good.begin(), good.end() - 12);  // IEND missing: every row is there, so this one loads
  // After IHDR a chunk that declares 1.9 GB of data (a damaged length) is
  // refused. libpng turns such a length down before it allocates anything
  // (its chunk limit, which the loader sets to 16 MB), so what shows here is
  // the refusal only.
  Bytes hugeChunk(good.begin(), good.begin() + 33);
  const Bytes hugeHeader = {0x73, 0x73, 0x73, 0x73, 'P', 'L', 'T', 'E', 0xFF, 0x00, 0xFF, 0x21};
  hugeChunk.insert(hugeChunk.end(), hugeHeader.begin(), hugeHeader.end());

  // Pairs for every source the loader can produce for truecolour, alpha and palette images, so
  // each refusal below comes from the file, not from a missing pair.
  const LoadOptions all = [] {
    LoadOptions o;
    o.map = {{RSBFormat_R8G8B8, RSBFormat_X8R8G8B8},
             {RSBFormat_A8R8G8B8, RSBFormat_A8R8G8B8},
             {RSBFormat_P16X8R8G8B8, RSBFormat_X8R8G8B8},
             {RSBFormat_P256X8R8G8B8, RSBFormat_X8R8G8B8}};
    return o;
  }();
  const struct {
    const char* name;
    Bytes data;
    // Only unsupported depths name an assertion. The other refusals are checked only by their
    // failure and the empty buffer.
    const char* assertion;  // the assertion that flags the unsupported kind, or null
  } cases[] = {
      {"empty stream", Bytes{}, nullptr},
      {"greyscale", png(0, 8), nullptr},
      {"greyscale 16-bit", png(0, 16), "srcInfo_bitDepth <= 8"},
      {"greyscale with alpha", png(4, 8), nullptr},
      {"truecolour 16-bit", png(2, 16), "srcInfo_bitDepth <= 8"},
      {"truecolour with alpha 16-bit", png(6, 16), "srcInfo_bitDepth <= 8"},
      {"palette 1-bit", png(3, 1), "srcInfo_bitDepth == 8 || srcInfo_bitDepth == 4"},
      {"palette 2-bit", png(3, 2), "srcInfo_bitDepth == 8 || srcInfo_bitDepth == 4"},
      {"interlaced truecolour", png(2, 8, true), nullptr},
      {"interlaced palette", png(3, 8, true), nullptr},
      {"bad IHDR CRC", fixtures::CorruptPngCrc(good, "IHDR"), nullptr},
      {"bad IDAT CRC", fixtures::CorruptPngCrc(good, "IDAT"), nullptr},
      {"bad PLTE CRC", fixtures::CorruptPngCrc(png(3, 8), "PLTE"), nullptr},
      {"truncated in IDAT", truncatedIdat, nullptr},
      {"truncated after IHDR", afterHeader, nullptr},
      {"signature only", signatureOnly, nullptr},
      {"chunk length of 1.9 GB", hugeChunk, nullptr},
      {"taller than 65535", fixtures::WritePng(fixtures::Pattern(1, 65536, 2), [] {
         PngParams s;
         s.colorType = 3;
         s.palette = {0x102030, 0x405060};
         return s;
       }()), nullptr},
  };
  for (const auto& c : cases) {
    // Reset for each case so that the last expression belongs to this file.
    AssertReset();
    CRenderSurfaceBuffer b;
    EXPECT_FALSE(Load(b, c.data, MimeKey_Png, all)) << c.name;
    EXPECT_TRUE(IsEmpty(b)) << c.name;
    if (c.assertion != nullptr) {
      EXPECT_STREQ(AssertGetLastExpression(), c.assertion) << c.name;
    }
  }
  CRenderSurfaceBuffer b;
  EXPECT_TRUE(Load(b, good, MimeKey_Png, all));
  EXPECT_TRUE(Load(b, noEnd, MimeKey_Png, all));
  // The earlier load succeeded, yet this failed Create leaves the buffer empty, so a refusal also
  // clears what a buffer held before.
  EXPECT_FALSE(Load(b, good, MimeKey_Png, LoadOptions{}));  // no pair for r8g8b8
  EXPECT_TRUE(IsEmpty(b));
}

TEST_F(ImageLoad, PngLargeRowsThroughAnInflatingStream) {
  // Rows of 900 bytes: libpng asks for blocks both below and above the
  // reader's 512-byte buffer.
  const Image img = fixtures::Pattern(300, 40);
  // Each row is 300 x 3 = 900 bytes.
  const Bytes png = fixtures::WritePng(img, PngParams{});
  const Bytes packed = fixtures::Deflate(png);
  CArrayInputStream raw;
  raw.Open(packed.data(), static_cast<u32>(packed.size()));
  CZipInputStream zip;
  ASSERT_TRUE(zip.Open(&raw, static_cast<u32>(packed.size()), static_cast<u32>(png.size())));
  const ImageSourceDesc d = MakeSource(&zip, MimeKey_Png, Map(RSBFormat_R8G8B8, RSBFormat_R5G6B5));
  CRenderSurfaceBuffer b;
  // The data comes only through the inflating stream, in libpng's own read sizes.
  ASSERT_TRUE(b.Create(0, 0, 0, false, nullptr, &d, 0, 0, nullptr));
  EXPECT_TRUE(zip.GetByteSwap());  // the stream is left big-endian
  for (u32 y = 0; y < 40; ++y) {
    for (u32 x = 0; x < 300; ++x) ASSERT_EQ(P16(b, x, y), ToR5G6B5(img.At(x, y))) << x << "," << y;
  }
}

// Images are limited by the bytes of their pixels, not by a side: a strip
// 5000 pixels long loads from both kinds of file, either way round.
TEST_F(ImageLoad, LongStripsLoad) {
  // The strip is 16 wide and 5000 long, and the sample points include row 4096 and the last row.
  const Image img = fixtures::Pattern(16, 5000);
  for (const Fixture& f : TruecolourFixtures(img)) {
    for (u8 transpose : {0, 1}) {
      SCOPED_TRACE(testing::Message() << f.name << (transpose ? " transposed" : ""));
      LoadOptions o = Map(f.srcFormat, RSBFormat_R5G6B5);
      o.transpose = transpose;
      CRenderSurfaceBuffer b;
      ASSERT_TRUE(Load(b, f.data, f.mimeKey, o));
      EXPECT_EQ(b.GetWidth(), transpose ? 5000 : 16);
      EXPECT_EQ(b.GetHeight(), transpose ? 16 : 5000);
      for (const auto& at : {std::pair<u32, u32>{0, 0}, {15, 4096}, {3, 4999}}) {
        // Under a transpose the image's y becomes the buffer's column.
        const u32 col = transpose ? at.second : at.first;
        const u32 row = transpose ? at.first : at.second;
        EXPECT_EQ(P16(b, col, row), ToR5G6B5(img.At(at.first, at.second))) << at.first << "," << at.second;
      }
    }
  }
}

// SizeForImage allocates only when the pixel bytes fit the cap, and the first-row pointer shows
// whether it did.
TEST_F(ImageLoad, PixelBytesAreCapped) {
  const struct {
    u32 format;
    u32 w, h;
    bool ok;
  } cases[] = {
      {RSBFormat_R5G6B5, 2048, 2048, true},  // 8 MiB, the cap
      {RSBFormat_R5G6B5, 2048, 2049, false},
      {RSBFormat_X8R8G8B8, 8191, 256, true},
      {RSBFormat_X8R8G8B8, 8191, 257, false},
      {RSBFormat_P256X8R8G8B8, 2, 65535, true},  // the longest side a 16-bit size holds
      {RSBFormat_P256X8R8G8B8, 2, 65536, false},
  };
  ASSERT_EQ(CRenderSurfaceBuffer::kMaxImageBytes, 8u << 20);
  for (const auto& c : cases) {
    for (bool transpose : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.w << " x " << c.h << (transpose ? " transposed" : ""));
      if (transpose && c.format == RSBFormat_P256X8R8G8B8) continue;  // rows of 65535 bytes: too wide
      CRenderSurfaceBuffer b;
      // SizeForImage takes the pixel size from the buffer's own format member, so the format is
      // set directly.
      b.m_format = c.format;
      EXPECT_EQ(b.SizeForImage(c.w, c.h, transpose, 0, 0, nullptr, false), c.ok);
      EXPECT_EQ(b.GetFirstRow() != nullptr, c.ok);
      b.Release();
    }
  }
}

// An unknown mime key raises an assertion with the expression FALSE, then falls through to the BMP
// loader, which still loads the file.
TEST_F(ImageLoad, OtherMimeKeysGoToTheBmpLoader) {
  const Bytes bmp = fixtures::WriteBmp(fixtures::Pattern(2, 2), BmpParams{});
  CRenderSurfaceBuffer b;
  EXPECT_TRUE(Load(b, bmp, 0x12345678, Map(RSBFormat_R8G8B8, RSBFormat_R5G6B5)));
  EXPECT_STREQ(AssertGetLastExpression(), "FALSE");
  // No stream: nothing to load.
  ImageSourceDesc d;
  d.m_mimeKey = MimeKey_Png;
  EXPECT_FALSE(b.Create(0, 0, 0, false, nullptr, &d, 0, 0, nullptr));
  d.m_mimeKey = MimeKey_Bmp;
  EXPECT_FALSE(b.Create(0, 0, 0, false, nullptr, &d, 0, 0, nullptr));
  EXPECT_TRUE(IsEmpty(b));
}

// ---------------------------------------------------------------------------
// Format choice and chunk readers

TEST_F(ImageLoad, ChoosePngFormats) {
  // Table 0 and table 1 differ only for r8g8b8, so the buffer format shows whether a key switched
  // on.
  ImageSourceDesc src;
  src.m_formatMap[0][0] = {RSBFormat_R8G8B8, RSBFormat_X8R8G8B8};
  src.m_formatMap[1][0] = {RSBFormat_R8G8B8, RSBFormat_R5G6B5};
  src.m_formatMap[0][1] = {RSBFormat_P16X8R8G8B8, RSBFormat_P16X8R8G8B8};
  src.m_formatMap[1][1] = {RSBFormat_P16X8R8G8B8, RSBFormat_P16X8R8G8B8};
  src.m_formatMap[0][2] = {RSBFormat_P256A8R8G8B8, RSBFormat_P16A8R8G8B8};
  src.m_formatMap[1][2] = {RSBFormat_P256A8R8G8B8, RSBFormat_P16A8R8G8B8};
  // Alpha values of only 0 and 255 are binary tRNS. A value of 254 makes the palette partial.
  const u8 binary[] = {0, 255, 0};
  const u8 partial[] = {0, 254};
  const struct {
    const char* name;
    u32 kind, depth;
    u8 key;
    u32 colorKey;
    const u8* alpha;
    u32 count;
    bool ok;
    u32 wantSrc, wantBuffer, wantAlpha;
    u8 wantKey;
    u32 wantColorKey;
  } cases[] = {
      {"truecolour", 1, 8, 0, 0, nullptr, 0, true, RSBFormat_R8G8B8, RSBFormat_X8R8G8B8, 0, 0, 0},
      {"truecolour tRNS", 1, 8, 0, 0, nullptr, 1, true, RSBFormat_R8G8B8, RSBFormat_R5G6B5, 1, 1, 0x0A141E},
      {"truecolour tRNS, own key", 1, 8, 1, 0x00FF00, nullptr, 1, true, RSBFormat_R8G8B8, RSBFormat_R5G6B5, 1, 1,
       0x00FF00},
      {"truecolour alpha", 2, 8, 0, 0, nullptr, 0, true, RSBFormat_A8R8G8B8, 0, 2, 0, 0},
      {"two tRNS colours", 1, 8, 0, 0, nullptr, 2, false, 0, 0, 0, 0, 0},
      {"16-bit truecolour", 1, 16, 0, 0, nullptr, 0, false, 0, 0, 0, 0, 0},
      {"palette 4-bit widened", 0, 4, 0, 0, nullptr, 0, true, RSBFormat_P16X8R8G8B8, RSBFormat_P256X8R8G8B8, 0, 0,
       0},
      {"palette binary tRNS", 0, 8, 0, 0, binary, 3, true, RSBFormat_P256X8R8G8B8, 0, 1, 1, 0x00FF00FF},
      {"palette partial tRNS", 0, 8, 0, 0, partial, 2, true, RSBFormat_P256A8R8G8B8, RSBFormat_P256A8R8G8B8, 2, 1,
       0x00FF00FF},
      {"palette 2-bit", 0, 2, 0, 0, nullptr, 0, false, 0, 0, 0, 0, 0},
      {"unknown kind", 7, 8, 0, 0, nullptr, 0, false, 0, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    // The value 99 shows that srcFormat and alphaKind are written on success.
    u32 buffer = 0, srcFormat = 99, alphaKind = 99, colorKey = c.colorKey;
    u8 key = c.key;
    // The 10, 20, 30 is the tRNS colour, and count is how many tRNS values the file gave.
    const bool ok = ChoosePngFormats(&buffer, src, c.kind, c.depth, &key, &colorKey, c.alpha, 10, 20, 30, c.count,
                                     &srcFormat, &alphaKind);
    ASSERT_EQ(ok, c.ok) << c.name;
    if (!ok) continue;
    // The cases expect the following. A tRNS colour gives a key of 0x0A141E unless the
    // descriptor's own key is set. Alpha kind is 0 without transparency, 1 for a key and 2 for
    // full alpha. A binary palette keeps a key of 0x00FF00FF and has no matching pair, so its
    // buffer stays 0. A partial palette is widened to the 256-entry a8 format.
    EXPECT_EQ(srcFormat, c.wantSrc) << c.name;
    EXPECT_EQ(buffer, c.wantBuffer) << c.name;
    EXPECT_EQ(alphaKind, c.wantAlpha) << c.name;
    EXPECT_EQ(key, c.wantKey) << c.name;
    EXPECT_EQ(colorKey, c.wantColorKey) << c.name;
  }
  // A preset buffer format is kept.
  u32 buffer = RSBFormat_A4R4G4B4, srcFormat = 0, alphaKind = 0, colorKey = 0;
  u8 key = 0;
  ASSERT_TRUE(ChoosePngFormats(&buffer, src, 1, 8, &key, &colorKey, nullptr, 0, 0, 0, 0, &srcFormat, &alphaKind));
  EXPECT_EQ(buffer, u32(RSBFormat_A4R4G4B4));
}

TEST_F(ImageLoad, PngChunkReaders) {
  // A big-endian length of 6, the type PLTE, 6 data bytes, then the 4-byte CRC.
  const u8 data[] = {0, 0, 0, 6, 'P', 'L', 'T', 'E', 1, 2, 3, 4, 5, 6, 0xDE, 0xAD, 0xBE, 0xEF};
  CArrayInputStream in;
  in.Open(data, sizeof data);
  PngChunkHeader h;
  ASSERT_TRUE(ReadPngChunkHeader(&in, &h));
  EXPECT_EQ(h.m_length, 6u);
  EXPECT_EQ(h.m_type, u32(PngChunk_PLTE));
  in.Skip(6);
  u32 crc = 0;
  ASSERT_TRUE(ReadPngChunkCrc(&in, &crc));
  // The CRC is read big-endian, so the bytes DE AD BE EF give 0xDEADBEEF.
  EXPECT_EQ(crc, 0xDEADBEEFu);
  EXPECT_FALSE(ReadPngChunkCrc(&in, &crc));  // nothing left

  const struct {
    const char* type;
    u32 kind;
  } types[] = {{"IHDR", 1}, {"PLTE", 2}, {"tRNS", 3}, {"IDAT", 4}, {"IEND", 5}, {"iend", 0}, {"gAMA", 0}};
  for (const auto& t : types) EXPECT_EQ(PngChunkType(reinterpret_cast<const u8*>(t.type)), t.kind) << t.type;
  // Only the first n bytes are compared, so zero bytes always compare equal.
  EXPECT_EQ(CompareBytes("abc", "abd", 2), 0);
  EXPECT_LT(CompareBytes("abc", "abd", 3), 0);
  EXPECT_EQ(CompareBytes("x", "y", 0), 0);
}

TEST_F(ImageLoad, ChooseImageBufferFormat) {
  ImageSourceDesc src;
  src.m_formatMap[0][0] = {RSBFormat_R8G8B8, RSBFormat_R5G6B5};
  src.m_formatMap[0][1] = {RSBFormat_R8G8B8, RSBFormat_X8R8G8B8};  // never reached: the first pair wins
  src.m_formatMap[0][2] = {RSBFormat_P16A8R8G8B8, RSBFormat_P16A8R8G8B8};
  src.m_formatMap[1][0] = {RSBFormat_R8G8B8, RSBFormat_A8R8G8B8};
  EXPECT_EQ(ChooseImageBufferFormat(src, RSBFormat_R8G8B8, false), u32(RSBFormat_R5G6B5));
  // With the key on, table 1 supplies the format.
  EXPECT_EQ(ChooseImageBufferFormat(src, RSBFormat_R8G8B8, true), u32(RSBFormat_A8R8G8B8));
  // The 16-entry a8 source is widened to 256 entries. Table 1 has no pair for it, so a key gives
  // 0.
  EXPECT_EQ(ChooseImageBufferFormat(src, RSBFormat_P16A8R8G8B8, false), u32(RSBFormat_P256A8R8G8B8));
  EXPECT_EQ(ChooseImageBufferFormat(src, RSBFormat_P16A8R8G8B8, true), 0u);
  EXPECT_EQ(ChooseImageBufferFormat(src, 0, false), 0u);  // zero pairs never match
  EXPECT_EQ(BmpSourceFormat(24, 0), u32(RSBFormat_R8G8B8));
  // 1024 bytes of palette is 256 entries. An 8-bit image with no palette bytes, and a 16-bit
  // image, get no source format.
  EXPECT_EQ(BmpSourceFormat(8, 1024), u32(RSBFormat_P256X8R8G8B8));
  EXPECT_EQ(BmpSourceFormat(8, 0), 0u);
  EXPECT_EQ(BmpSourceFormat(16, 0), 0u);
}

}  // namespace
