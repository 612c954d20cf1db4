// Pixel formats, colour values, channel readers, one-pixel conversions and palettes.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "CArrayInputStream.h"
#include "CColor.h"
#include "CPalette.h"
#include "Debug.h"
#include "RSBFormat.h"

namespace {

// Byte buffers that fixtures hand to the readers, converters and palette loaders as raw pixel or
// file data.
typedef std::vector<u8> Bytes;

// Le16 and Le32 write the value low byte first, so a fixture gives the same bytes on any host;
// Le16(0xF81F) yields {0x1F, 0xF8}.
Bytes Le16(u32 v) { return {u8(v), u8(v >> 8)}; }
Bytes Le32(u32 v) { return {u8(v), u8(v >> 8), u8(v >> 16), u8(v >> 24)}; }
// Builds the 16-byte image of four i32 channel words in host byte order, the layout the fixed
// formats and the ARGB fixed destination use; unlike Le32 it is not byte-order independent.
Bytes Words(i32 w0, i32 w1, i32 w2, i32 w3) {
  Bytes b(16);
  const i32 w[4] = {w0, w1, w2, w3};
  std::memcpy(b.data(), w, 16);
  return b;
}

// Maps a null name pointer to the literal "(null)" so that EXPECT_EQ can compare and print null
// and non-null names alike.
std::u16string Name(const char16_t* s) { return s != nullptr ? std::u16string(s) : std::u16string(u"(null)"); }

// ---------------------------------------------------------------------------
// Format table

struct FormatRow {
  // The enumerator and code are kept as separate columns so the test can check that each
  // enumerator equals the code written beside it.
  u32 format;
  u32 code;
  u32 bytes;
  u32 channels;
  // packed, alphaOnly, hasAlpha and palette are the expected results of the matching
  // RSBFormat_Is/Has queries.
  bool packed, alphaOnly, hasAlpha, palette;
  const char16_t* name;       // GetFormatName
  const char16_t* depthName;  // GetFormatNameWithDepth
};

// Rows must follow the order of RSBFormatList, since the test indexes both by the same i. Formats
// whose names are nullptr are expected to have no name from GetFormatName; Z16 and Z32 have only a
// depth name.
const FormatRow kFormats[] = {
    {RSBFormat_Unknown, 0x000000, 0, 0, false, false, false, false, u"unknown", u"unknown"},
    {RSBFormat_R4G4B4, 0x011302, 2, 3, true, false, false, false, nullptr, nullptr},
    {RSBFormat_R5G6B5, 0x021302, 2, 3, true, false, false, false, u"r5g6b5", u"r5g6b5"},
    {RSBFormat_B5G6R5, 0x031302, 2, 3, true, false, false, false, u"b5g6r5", u"b5g6r5"},
    {RSBFormat_A1R5G5B5, 0x045402, 2, 4, true, false, true, false, u"a1r5g5b5", u"a1r5g5b5"},
    {RSBFormat_R5G5B5A1, 0x055402, 2, 4, true, false, true, false, u"r5g5b5a1", u"r5g5b5a1"},
    {RSBFormat_A4R4G4B4, 0x065402, 2, 4, true, false, true, false, u"a4r4g4b4", u"a4r4g4b4"},
    {RSBFormat_R4G4B4A4, 0x075402, 2, 4, true, false, true, false, u"r4g4b4a4", u"r4g4b4a4"},
    {RSBFormat_X14R6G6B6, 0x081304, 4, 3, true, false, false, false, u"x14r6g6b6", u"x14r6g6b6"},
    {RSBFormat_R8G8B8, 0x090303, 3, 3, false, false, false, false, u"r8g8b8", u"r8g8b8"},
    {RSBFormat_B8G8R8, 0x0A0303, 3, 3, false, false, false, false, u"b8g8r8", u"b8g8r8"},
    {RSBFormat_X8R8G8B8, 0x0B0304, 4, 3, false, false, false, false, u"x8r8g8b8", u"x8r8g8b8"},
    {RSBFormat_A8R8G8B8, 0x0C4404, 4, 4, false, false, true, false, u"a8r8g8b8", u"a8r8g8b8"},
    {RSBFormat_B8G8R8A8, 0x0D4404, 4, 4, false, false, true, false, u"b8g8r8a8", u"b8g8r8a8"},
    {RSBFormat_R8G8B8A8, 0x0E4404, 4, 4, false, false, true, false, u"r8g8b8a8", u"r8g8b8a8"},
    {RSBFormat_A8B8G8R8, 0x0F4404, 4, 4, false, false, true, false, u"a8b8g8r8", u"a8b8g8r8"},
    {RSBFormat_ARGB_fixed, 0x1E4410, 16, 4, false, false, true, false, u"argb_fixed", u"argb_fixed"},
    {RSBFormat_RGBA_fixed, 0x1F4410, 16, 4, false, false, true, false, u"rgba_fixed", u"rgba_fixed"},
    {RSBFormat_L8, 0x280101, 1, 1, false, false, false, false, nullptr, nullptr},
    {RSBFormat_A8, 0x296101, 1, 1, false, true, true, false, nullptr, nullptr},
    {RSBFormat_I8, 0x2A4101, 1, 1, false, false, true, false, nullptr, nullptr},
    {RSBFormat_A8L8, 0x2B4202, 2, 2, false, false, true, false, nullptr, nullptr},
    {RSBFormat_P16X8R8G8B8, 0x328300, 0, 3, false, false, false, true, u"p16x8r8g8b8", u"p16x8r8g8b8"},
    {RSBFormat_P16A8R8G8B8, 0x33C400, 0, 4, false, false, true, true, u"p16a8r8g8b8", u"p16a8r8g8b8"},
    {RSBFormat_P256X8R8G8B8, 0x348301, 1, 3, false, false, false, true, u"p256x8r8g8b8", u"p256x8r8g8b8"},
    {RSBFormat_P256A8R8G8B8, 0x35C401, 1, 4, false, false, true, true, u"p256a8r8g8b8", u"p256a8r8g8b8"},
    {RSBFormat_Z16, 0x500102, 2, 1, false, false, false, false, nullptr, u"z16"},
    {RSBFormat_Z32, 0x520104, 4, 1, false, false, false, false, nullptr, u"z32"},
    {RSBFormat_S8, 0x550101, 1, 1, false, false, false, false, nullptr, nullptr},
    {RSBFormat_S32, 0x570104, 4, 1, false, false, false, false, nullptr, nullptr},
};

// Walks every format once and checks each query against its row; SCOPED_TRACE labels any failure
// with the hex code.
TEST(RSBFormatTest, TableOfFormats) {
  // Guards the loop: a format added to the enumeration without a row, or a row without a format,
  // fails here instead of reading past kFormats.
  ASSERT_EQ(sizeof kFormats / sizeof kFormats[0], RSBFormatCount);
  for (u32 i = 0; i < RSBFormatCount; ++i) {
    const FormatRow& row = kFormats[i];
    SCOPED_TRACE(testing::Message() << "format 0x" << std::hex << row.code);
    EXPECT_EQ(row.format, row.code);
    // Checks that the exported list holds the same codes in the same order as the table.
    EXPECT_EQ(RSBFormatList[i], row.code);
    EXPECT_EQ(RSBFormat_GetBytesPerPixel(row.code), row.bytes);
    EXPECT_EQ(RSBFormat_GetChannelCount(row.code), row.channels);
    EXPECT_EQ(RSBFormat_IsPacked(row.code), row.packed);
    EXPECT_EQ(RSBFormat_IsAlphaOnly(row.code), row.alphaOnly);
    EXPECT_EQ(RSBFormat_HasAlpha(row.code), row.hasAlpha);
    EXPECT_EQ(RSBFormat_IsPalette(row.code), row.palette);
    // Both sides go through Name(), so a null expected name must meet a null returned name;
    // "(null)" never appears in real names, so the two cannot be confused.
    EXPECT_EQ(Name(GetFormatName(row.code)), Name(row.name));
    EXPECT_EQ(Name(GetFormatNameWithDepth(row.code)), Name(row.depthName));
  }
  // Flag bytes as they are quoted for three formats.
  EXPECT_EQ((RSBFormat_R5G6B5 >> 8) & 0xFF, 0x13u);
  EXPECT_EQ((RSBFormat_A8R8G8B8 >> 8) & 0xFF, 0x44u);
  EXPECT_EQ((RSBFormat_P256A8R8G8B8 >> 8) & 0xFF, 0xC4u);
  // Codes that are no format have no name.
  EXPECT_EQ(GetFormatName(0x123456), nullptr);
  EXPECT_EQ(GetFormatNameWithDepth(0x123456), nullptr);
}

// ---------------------------------------------------------------------------
// Colour value

TEST(CColorTest, ChannelWordsClampWhenReadAs8Bits) {
  // Channel words are signed 32-bit values that the 8-bit readers clamp: -5 reads as 0 and 0x1FFFF
  // as 255. 0x80FF reads as 0x80, because the reader takes the high byte of a 16-bit word.
  CColor c;
  // SetRaw takes the channel words in the order a, r, g, b.
  c.SetRaw(-5, 0x1FFFF, 0xFFFF, 0x80FF);
  EXPECT_EQ(c.GetA8(), 0);
  EXPECT_EQ(c.GetR8(), 255);
  EXPECT_EQ(c.GetG8(), 255);
  EXPECT_EQ(c.GetB8(), 0x80);
  EXPECT_EQ(c.m_a, -5);  // kept as given
  EXPECT_EQ(c.m_r, 0x1FFFF);

  // Traced: 0x1FF keeps 0xFF, and 0xFF*257 gives 0xFFFF; 0x100 keeps 0, giving 0; 0x80*257 gives
  // 0x8080; 1*257 gives 257. Reading back takes the high byte, so 257 reads as 1.
  c.SetARGB8(0x1FF, 0x100, 0x80, 1);  // each value modulo 256, stored times 257
  EXPECT_EQ(c.m_a, 0xFFFF);
  EXPECT_EQ(c.m_r, 0);
  EXPECT_EQ(c.m_g, 0x8080);
  EXPECT_EQ(c.m_b, 257);
  EXPECT_EQ(c.GetA8(), 255);
  EXPECT_EQ(c.GetG8(), 0x80);
  EXPECT_EQ(c.GetB8(), 1);
}

TEST(CColorTest, MakeARGBAndWordReaders) {
  // MakeARGB is usable in a constant expression and packs alpha into the top byte, then red, green
  // and blue.
  static_assert(MakeARGB(0x12, 0x34, 0x56, 0x78) == 0x12345678u);
  EXPECT_EQ(MakeARGB(0xFF, 0, 0, 0), 0xFF000000u);
  const u32 word = 0x12345678;
  // The word readers take a pointer to an ARGB word and return the byte of the named channel; with
  // 0x12345678, red is bits 16 to 23, giving 0x34.
  EXPECT_EQ(CColor::GetRed(&word), 0x34);
  EXPECT_EQ(CColor::GetGreen(&word), 0x56);
  EXPECT_EQ(CColor::GetBlue(&word), 0x78);
}

// Every per-format channel reader has this signature: a pointer to one pixel, returning that
// channel widened to 8 bits.
typedef u8 (*Reader)(const void*);
struct ReaderRow {
  const char* what;
  Reader reader;
  u32 pixel;  // little-endian in memory
  u8 expected;
};

// Each row pins one reader on one pixel. Worked examples: r5g6b5 red field 16 (0x8000 >> 11) gives
// (16 << 3) | (16 >> 2) = 132. Green fields 32 and 33 both give 132, so green is not plain
// high-bit replication. In the "replicate low" formats, b5g6r5 red field 1 gives (1 << 3) | (1 &
// 7) = 9 and green field 1 gives (1 << 2) | (1 & 3) = 5.
const ReaderRow kReaders[] = {
    // r5g6b5: red and blue replicate high; green by its own rule.
    {"565 white r", CColor::GetR8_R5G6B5, 0xFFFF, 255},
    {"565 white g", CColor::GetG8_R5G6B5, 0xFFFF, 255},
    {"565 white b", CColor::GetB8_R5G6B5, 0xFFFF, 255},
    {"565 black r", CColor::GetR8_R5G6B5, 0x0000, 0},
    {"565 black g", CColor::GetG8_R5G6B5, 0x0000, 0},
    {"565 black b", CColor::GetB8_R5G6B5, 0x0000, 0},
    {"565 red field 1", CColor::GetR8_R5G6B5, 0x0800, 8},
    {"565 red field 16", CColor::GetR8_R5G6B5, 0x8000, 132},
    {"565 green field 32", CColor::GetG8_R5G6B5, 0x0400, 132},
    {"565 green field 33", CColor::GetG8_R5G6B5, 0x0420, 132},
    {"565 green field 63", CColor::GetG8_R5G6B5, 0x07E0, 255},
    {"565 green field 1", CColor::GetG8_R5G6B5, 0x0020, 4},
    {"565 blue field 16", CColor::GetB8_R5G6B5, 0x0010, 132},
    {"565 blue field 31", CColor::GetB8_R5G6B5, 0x001F, 255},
    // b5g6r5: replicate low.
    {"b565 red field 1", CColor::GetR8_B5G6R5, 0x0001, 9},
    {"b565 red field 31", CColor::GetR8_B5G6R5, 0x001F, 255},
    {"b565 green field 1", CColor::GetG8_B5G6R5, 0x0020, 5},
    {"b565 green field 63", CColor::GetG8_B5G6R5, 0x07E0, 255},
    {"b565 blue field 1", CColor::GetB8_B5G6R5, 0x0800, 9},
    {"b565 blue field 16", CColor::GetB8_B5G6R5, 0x8000, 128},
    // a1r5g5b5: alpha bit, replicate high.
    {"1555 0x7FFF a", CColor::GetA8_A1R5G5B5, 0x7FFF, 0},
    {"1555 0x7FFF r", CColor::GetR8_A1R5G5B5, 0x7FFF, 255},
    {"1555 0x7FFF g", CColor::GetG8_A1R5G5B5, 0x7FFF, 255},
    {"1555 0x7FFF b", CColor::GetB8_A1R5G5B5, 0x7FFF, 255},
    {"1555 0x8000 a", CColor::GetA8_A1R5G5B5, 0x8000, 255},
    {"1555 0x8000 r", CColor::GetR8_A1R5G5B5, 0x8000, 0},
    {"1555 red field 16", CColor::GetR8_A1R5G5B5, 0x4000, 132},
    {"1555 green field 1", CColor::GetG8_A1R5G5B5, 0x0020, 8},
    {"1555 blue field 17", CColor::GetB8_A1R5G5B5, 0x0011, 140},
    // r5g5b5a1: alpha bit 0, replicate low.
    {"5551 alpha set", CColor::GetA8_R5G5B5A1, 0x0001, 255},
    {"5551 alpha clear", CColor::GetA8_R5G5B5A1, 0xFFFE, 0},
    {"5551 red field 1", CColor::GetR8_R5G5B5A1, 0x0800, 9},
    {"5551 green field 1", CColor::GetG8_R5G5B5A1, 0x0040, 9},
    {"5551 blue field 1", CColor::GetB8_R5G5B5A1, 0x0002, 9},
    {"5551 blue field 31", CColor::GetB8_R5G5B5A1, 0x003E, 255},
    // Nibbles.
    {"4444 a", CColor::GetA8_A4R4G4B4, 0x1234, 0x11},
    {"4444 r", CColor::GetR8_A4R4G4B4, 0x1234, 0x22},
    {"4444 g", CColor::GetG8_A4R4G4B4, 0x1234, 0x33},
    {"4444 b", CColor::GetB8_A4R4G4B4, 0x1234, 0x44},
    {"4444a r", CColor::GetR8_R4G4B4A4, 0x1234, 0x11},
    {"4444a g", CColor::GetG8_R4G4B4A4, 0x1234, 0x22},
    {"4444a b", CColor::GetB8_R4G4B4A4, 0x1234, 0x33},
    {"4444a a", CColor::GetA8_R4G4B4A4, 0x1234, 0x44},
    // x14r6g6b6: replicate low of 6 bits; bits 18-31 ignored.
    {"666 white r", CColor::GetR8_X14R6G6B6, 0x0003FFFF, 255},
    {"666 white g", CColor::GetG8_X14R6G6B6, 0x0003FFFF, 255},
    {"666 white b", CColor::GetB8_X14R6G6B6, 0x0003FFFF, 255},
    {"666 high bits r", CColor::GetR8_X14R6G6B6, 0xFFFC0000, 0},
    {"666 high bits b", CColor::GetB8_X14R6G6B6, 0xFFFC0000, 0},
    {"666 red field 1", CColor::GetR8_X14R6G6B6, 0x00001000, 5},
    {"666 green field 32", CColor::GetG8_X14R6G6B6, 0x00000800, 128},
    {"666 blue field 33", CColor::GetB8_X14R6G6B6, 0x00000021, 133},
    // Byte channels.
    {"8888 a", CColor::GetA8_A8R8G8B8, 0x12345678, 0x12},
    {"8888 r", CColor::GetR8_A8R8G8B8, 0x12345678, 0x34},
    {"8888 g", CColor::GetG8_A8R8G8B8, 0x12345678, 0x56},
    {"8888 b", CColor::GetB8_A8R8G8B8, 0x12345678, 0x78},
    {"abgr a", CColor::GetA8_A8B8G8R8, 0x12345678, 0x12},
    {"abgr r", CColor::GetR8_A8B8G8R8, 0x12345678, 0x78},
    {"abgr g", CColor::GetG8_A8B8G8R8, 0x12345678, 0x56},
    {"abgr b", CColor::GetB8_A8B8G8R8, 0x12345678, 0x34},
};

// Each reader runs at byte offsets 0 to 3, so every reader must work on unaligned pointers and
// must read the pixel as little-endian bytes.
TEST(CColorTest, ChannelReadersAtAnyAlignment) {
  for (const ReaderRow& row : kReaders) {
    for (u32 offset = 0; offset < 4; ++offset) {
      SCOPED_TRACE(testing::Message() << row.what << " at offset " << offset);
      // Eight zeroed bytes leave room for a 4-byte pixel at offset 3 (3 + 4 = 7), and keep the
      // bytes around the pixel at zero.
      u8 buf[8] = {};
      const Bytes le = Le32(row.pixel);
      std::memcpy(buf + offset, le.data(), 4);
      // A reader that loads through a wider aligned type, or assumes host byte order, fails here
      // at the odd offsets.
      EXPECT_EQ(row.reader(buf + offset), row.expected);
    }
  }
}

TEST(CColorTest, FixedFormatReaders) {
  // Words in r, g, b, a order. The fixed readers clamp each word like GetR8: 0x1234 gives 0x12, -5
  // gives 0, and 0x1FFFF and 0xFFFF both give 255.
  const Bytes rgba = Words(0x1234, -5, 0x1FFFF, 0xFFFF);  // r, g, b, a
  EXPECT_EQ(CColor::GetR8_RGBA_fixed(rgba.data()), 0x12);
  EXPECT_EQ(CColor::GetG8_RGBA_fixed(rgba.data()), 0);
  EXPECT_EQ(CColor::GetB8_RGBA_fixed(rgba.data()), 255);
  EXPECT_EQ(CColor::GetA8_RGBA_fixed(rgba.data()), 255);
}

// One case for CColor::SetFromPixel. set is the expected return value; a, r, g, b are the expected
// channel words when it is true.
struct SetFromPixelRow {
  const char* what;
  u32 format;
  Bytes pixel;
  bool set;
  i32 a, r, g, b;  // expected channel words
};

// k = 257 widens an 8-bit value to a 16-bit channel word, so 255*k is 0xFFFF. Formats without
// alpha are expected to set alpha to 255*k. Two fixed rows check the exact copy: argb_fixed words
// stay as given, even -7 and 0x1FFFF, and rgba_fixed words move into a, r, g, b order. Palette,
// luminance, depth, unknown formats and B8G8R8A8 must return false.
TEST(CColorTest, SetFromPixel) {
  const i32 k = 257;
  const SetFromPixelRow rows[] = {
      {"r5g6b5 white", RSBFormat_R5G6B5, Le16(0xFFFF), true, 255 * k, 255 * k, 255 * k, 255 * k},
      {"r5g6b5 black", RSBFormat_R5G6B5, Le16(0x0000), true, 255 * k, 0, 0, 0},
      {"b5g6r5", RSBFormat_B5G6R5, Le16(0x0801), true, 255 * k, 9 * k, 0, 9 * k},
      {"x14r6g6b6", RSBFormat_X14R6G6B6, Le32(0xFFFFFFFF), true, 255 * k, 255 * k, 255 * k, 255 * k},
      {"a1r5g5b5 0x7FFF", RSBFormat_A1R5G5B5, Le16(0x7FFF), true, 0, 255 * k, 255 * k, 255 * k},
      {"a1r5g5b5 0x8000", RSBFormat_A1R5G5B5, Le16(0x8000), true, 255 * k, 0, 0, 0},
      {"r5g5b5a1", RSBFormat_R5G5B5A1, Le16(0x0803), true, 255 * k, 9 * k, 0, 9 * k},
      {"a4r4g4b4", RSBFormat_A4R4G4B4, Le16(0x1234), true, 0x11 * k, 0x22 * k, 0x33 * k, 0x44 * k},
      {"r4g4b4a4", RSBFormat_R4G4B4A4, Le16(0x1234), true, 0x44 * k, 0x11 * k, 0x22 * k, 0x33 * k},
      {"a8r8g8b8", RSBFormat_A8R8G8B8, Le32(0x12345678), true, 0x12 * k, 0x34 * k, 0x56 * k, 0x78 * k},
      {"a8b8g8r8", RSBFormat_A8B8G8R8, Le32(0x12345678), true, 0x12 * k, 0x78 * k, 0x56 * k, 0x34 * k},
      {"r8g8b8", RSBFormat_R8G8B8, Bytes{0x10, 0x20, 0x30}, true, 255 * k, 0x30 * k, 0x20 * k, 0x10 * k},
      {"x8r8g8b8", RSBFormat_X8R8G8B8, Le32(0x12345678), true, 255 * k, 0x34 * k, 0x56 * k, 0x78 * k},
      {"argb_fixed copied", RSBFormat_ARGB_fixed, Words(-7, 0x1FFFF, 3, 0x8000), true, -7, 0x1FFFF, 3, 0x8000},
      {"rgba_fixed reordered", RSBFormat_RGBA_fixed, Words(1, 2, 3, -4), true, -4, 1, 2, 3},
      {"p256 palette", RSBFormat_P256A8R8G8B8, Bytes{0x01, 0, 0, 0}, false, 0, 0, 0, 0},
      {"luminance", RSBFormat_L8, Bytes{0x80, 0, 0, 0}, false, 0, 0, 0, 0},
      {"depth", RSBFormat_Z32, Le32(0x12345678), false, 0, 0, 0, 0},
      {"named only", RSBFormat_B8G8R8A8, Le32(0x12345678), false, 0, 0, 0, 0},
      {"unknown", RSBFormat_Unknown, Le32(0x12345678), false, 0, 0, 0, 0},
  };
  for (const SetFromPixelRow& row : rows) {
    SCOPED_TRACE(row.what);
    CColor c;
    // Preset values that no conversion produces, so the else branch can tell that a refused pixel
    // left the colour untouched.
    c.SetRaw(11, 22, 33, 44);
    EXPECT_EQ(c.SetFromPixel(row.format, row.pixel.data()), row.set);
    if (row.set) {
      EXPECT_EQ(c.m_a, row.a);
      EXPECT_EQ(c.m_r, row.r);
      EXPECT_EQ(c.m_g, row.g);
      EXPECT_EQ(c.m_b, row.b);
    } else {  // left as it was
      EXPECT_EQ(c.m_a, 11);
      EXPECT_EQ(c.m_r, 22);
      EXPECT_EQ(c.m_g, 33);
      EXPECT_EQ(c.m_b, 44);
    }
  }
}

// ---------------------------------------------------------------------------
// Conversions

struct ConvertRow {
  const char* what;
  u32 format;
  Bytes pixel;
  // Expected results of ConvertColorToR5G6B5, X8R8G8B8, A8R8G8B8 and A8B8G8R8 for the same source
  // pixel. The four zeros in a refusing row mean each converter returns 0 for a source it cannot
  // read.
  u16 r5g6b5;
  u32 x8r8g8b8, a8r8g8b8, a8b8g8r8;
};

// Worked examples. For 0x12345678 to r5g6b5: (0x34 >> 3) << 11 = 0x3000, (0x56 >> 2) << 5 = 0x2A0
// and 0x78 >> 3 = 0xF, which sum to 0x32AF, so low bits are dropped, not rounded. The x8r8g8b8
// destination forces alpha to 0xFF. For x14r6g6b6 0x1821, the fields 1, 32 and 33 widen to 5, 128
// and 133, giving 0xFF058085.
TEST(ConvertTest, FixedDestinations) {
  const ConvertRow rows[] = {
      {"r5g6b5 magenta", RSBFormat_R5G6B5, Le16(0xF81F), 0xF81F, 0xFFFF00FF, 0xFFFF00FF, 0xFFFF00FF},
      {"r5g6b5 green 32", RSBFormat_R5G6B5, Le16(0x0400), 0x0400, 0xFF008400, 0xFF008400, 0xFF008400},
      {"x14r6g6b6 white", RSBFormat_X14R6G6B6, Le32(0xFFFFFFFF), 0xFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF},
      {"x14r6g6b6 fields", RSBFormat_X14R6G6B6, Le32(0x1821), 0x0410, 0xFF058085, 0xFF058085, 0xFF858005},
      {"r8g8b8", RSBFormat_R8G8B8, Bytes{0x10, 0x20, 0x30}, 0x3102, 0xFF302010, 0xFF302010, 0xFF102030},
      {"x8r8g8b8", RSBFormat_X8R8G8B8, Le32(0x12345678), 0x32AF, 0x12345678, 0xFF345678, 0xFF785634},
      {"a8r8g8b8", RSBFormat_A8R8G8B8, Le32(0x12345678), 0x32AF, 0xFF345678, 0x12345678, 0x12785634},
      {"a8r8g8b8 white", RSBFormat_A8R8G8B8, Le32(0xFFFFFFFF), 0xFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF},
      {"a8r8g8b8 truncation", RSBFormat_A8R8G8B8, Le32(0xFF080400), 0x0820, 0xFF080400, 0xFF080400, 0xFF000408},
      {"a8b8g8r8", RSBFormat_A8B8G8R8, Le32(0x12345678), 0x7AA6, 0xFF785634, 0x12785634, 0x12345678},
      {"argb_fixed", RSBFormat_ARGB_fixed, Words(0x8080, 0x1FFFF, -5, 0x1234), 0xF802, 0xFFFF0012, 0x80FF0012,
       0x801200FF},
      {"rgba_fixed", RSBFormat_RGBA_fixed, Words(0x1234, -5, 0x1FFFF, 0xFFFF), 0x101F, 0xFF1200FF, 0xFF1200FF,
       0xFFFF0012},
      {"b5g6r5 not accepted", RSBFormat_B5G6R5, Le16(0xFFFF), 0, 0, 0, 0},
      {"palette not accepted", RSBFormat_P256X8R8G8B8, Le32(0xFF), 0, 0, 0, 0},
      {"depth not accepted", RSBFormat_Z32, Le32(0x12345678), 0, 0, 0, 0},
      {"named only", RSBFormat_R8G8B8A8, Le32(0x12345678), 0, 0, 0, 0},
  };
  for (const ConvertRow& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(ConvertColorToR5G6B5(row.format, row.pixel.data()), row.r5g6b5);
    EXPECT_EQ(ConvertColorToX8R8G8B8(row.format, row.pixel.data()), row.x8r8g8b8);
    EXPECT_EQ(ConvertColorToA8R8G8B8(row.format, row.pixel.data()), row.a8r8g8b8);
    EXPECT_EQ(ConvertColorToA8B8G8R8(row.format, row.pixel.data()), row.a8b8g8r8);
  }
}

// Shared signature of ConvertColorToFormat and ConvertColor: source format and pixel in,
// destination format and buffer out, and true only when something was written.
typedef bool (*ConvertFn)(u32, const void*, u32, void*);
struct ConvertToRow {
  const char* what;
  ConvertFn fn;
  u32 srcFormat;
  Bytes src;
  u32 dstFormat;
  bool ok;
  Bytes written;  // the destination's first bytes; the rest stays untouched
};

// Builds an ARGB fixed destination image: four host-order words in a, r, g, b order.
Bytes ColorBytes(i32 a, i32 r, i32 g, i32 b) { return Words(a, r, g, b); }

// ConvertColorToFormat reads the source through SetFromPixel, so b5g6r5 to ARGB fixed succeeds,
// but it refuses r8g8b8 destinations. ConvertColor also takes Z32 depth. The rows expect the high
// half (0x1234) in r5g6b5, the raw word in either 32-bit ARGB format, and the word in all four
// fixed channels. ConvertColor refuses an a8b8g8r8 destination for every source.
TEST(ConvertTest, ConvertColorToFormatAndConvertColor) {
  const i32 k = 257;
  const ConvertToRow rows[] = {
      {"to abgr", ConvertColorToFormat, RSBFormat_A8R8G8B8, Le32(0x12345678), RSBFormat_A8B8G8R8, true,
       Le32(0x12785634)},
      {"to argb", ConvertColorToFormat, RSBFormat_A8R8G8B8, Le32(0x12345678), RSBFormat_A8R8G8B8, true,
       Le32(0x12345678)},
      {"to xrgb", ConvertColorToFormat, RSBFormat_A8R8G8B8, Le32(0x12345678), RSBFormat_X8R8G8B8, true,
       Le32(0xFF345678)},
      {"to 565 stores 16 bits", ConvertColorToFormat, RSBFormat_A8R8G8B8, Le32(0x12345678), RSBFormat_R5G6B5,
       true, Le16(0x32AF)},
      {"to argb_fixed", ConvertColorToFormat, RSBFormat_A8R8G8B8, Le32(0x12345678), RSBFormat_ARGB_fixed, true,
       ColorBytes(0x12 * k, 0x34 * k, 0x56 * k, 0x78 * k)},
      {"b5g6r5 to argb_fixed", ConvertColorToFormat, RSBFormat_B5G6R5, Le16(0xFFFF), RSBFormat_ARGB_fixed, true,
       ColorBytes(255 * k, 255 * k, 255 * k, 255 * k)},
      {"to r8g8b8 refused", ConvertColorToFormat, RSBFormat_A8R8G8B8, Le32(0x12345678), RSBFormat_R8G8B8, false,
       Bytes{}},
      {"unreadable source refused", ConvertColorToFormat, RSBFormat_B5G6R5, Le16(0xFFFF), RSBFormat_A8R8G8B8, false,
       Bytes{}},
      {"palette source refused", ConvertColorToFormat, RSBFormat_P256X8R8G8B8, Le32(1), RSBFormat_ARGB_fixed, false,
       Bytes{}},
      {"z32 to 565", ConvertColor, RSBFormat_Z32, Le32(0x12345678), RSBFormat_R5G6B5, true, Le16(0x1234)},
      {"z32 to argb", ConvertColor, RSBFormat_Z32, Le32(0x12345678), RSBFormat_A8R8G8B8, true, Le32(0x12345678)},
      {"z32 to xrgb", ConvertColor, RSBFormat_Z32, Le32(0x12345678), RSBFormat_X8R8G8B8, true, Le32(0x12345678)},
      {"z32 to argb_fixed", ConvertColor, RSBFormat_Z32, Le32(0x12345678), RSBFormat_ARGB_fixed, true,
       ColorBytes(0x12345678, 0x12345678, 0x12345678, 0x12345678)},
      {"z32 to abgr refused", ConvertColor, RSBFormat_Z32, Le32(0x12345678), RSBFormat_A8B8G8R8, false, Bytes{}},
      {"no abgr destination", ConvertColor, RSBFormat_A8R8G8B8, Le32(0x12345678), RSBFormat_A8B8G8R8, false,
       Bytes{}},
      {"565 red to xrgb", ConvertColor, RSBFormat_R5G6B5, Le16(0xF800), RSBFormat_X8R8G8B8, true, Le32(0xFFFF0000)},
      {"argb to argb_fixed", ConvertColor, RSBFormat_A8R8G8B8, Le32(0x80FF0000), RSBFormat_ARGB_fixed, true,
       ColorBytes(0x80 * k, 255 * k, 0, 0)},
      {"unreadable source", ConvertColor, RSBFormat_L8, Le32(0x80), RSBFormat_R5G6B5, false, Bytes{}},
  };
  for (const ConvertToRow& row : rows) {
    SCOPED_TRACE(row.what);
    u8 dst[20];
    // The 0xAA fill is a guard pattern. Writing to dst + 1 makes the destination unaligned, and
    // lets the test check that nothing is written before it.
    std::memset(dst, 0xAA, sizeof dst);
    // dst holds 20 bytes: one guard byte, up to 16 written bytes and three more guard bytes after
    // the largest destination.
    EXPECT_EQ(row.fn(row.srcFormat, row.src.data(), row.dstFormat, dst + 1), row.ok);
    EXPECT_EQ(dst[0], 0xAA);
    // Written bytes must match exactly; after them every byte must still be 0xAA. This catches a
    // 16-bit destination written as 32 bits, and a refused conversion that wrote anything.
    for (size_t i = 0; i < row.written.size(); ++i) EXPECT_EQ(dst[1 + i], row.written[i]) << "byte " << i;
    for (size_t i = 1 + row.written.size(); i < sizeof dst; ++i) EXPECT_EQ(dst[i], 0xAA) << "byte " << i;
  }
}

// GetPixelDepth returns the raw word only for Z32; both Z16 and a colour format give 0 here.
TEST(ConvertTest, DepthRead) {
  const Bytes z = Le32(0x12345678);
  EXPECT_EQ(GetPixelDepth(RSBFormat_Z32, z.data()), 0x12345678u);
  EXPECT_EQ(GetPixelDepth(RSBFormat_Z16, z.data()), 0u);
  EXPECT_EQ(GetPixelDepth(RSBFormat_A8R8G8B8, z.data()), 0u);
}

// ---------------------------------------------------------------------------
// Palettes

u32 Crc32(const u8* p, size_t n) {
  // Bitwise reflected CRC-32 as PNG chunks use: start at all ones, shift each bit out, and invert
  // at the end.
  u32 c = 0xFFFFFFFF;
  for (size_t i = 0; i < n; ++i) {
    c ^= p[i];
    // 0u - (c & 1) is all ones when the low bit is set and zero otherwise, so the polynomial is
    // XORed in without a branch.
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
  }
  return ~c;
}

// PNG stores chunk lengths and CRCs big-endian, most significant byte first.
void PutBE(Bytes* out, u32 v) {
  for (int s = 24; s >= 0; s -= 8) out->push_back(u8(v >> s));
}

// One PNG chunk: big-endian length, type, data, CRC over type and data.
Bytes Chunk(const char* type, const Bytes& data, u32 declaredLength = 0xFFFFFFFF) {
  Bytes out;
  // 0xFFFFFFFF is the sentinel for "use the real size". Any other value lets a fixture declare a
  // length past the data while the CRC still covers the actual body.
  PutBE(&out, declaredLength != 0xFFFFFFFF ? declaredLength : static_cast<u32>(data.size()));
  Bytes body(type, type + 4);
  body.insert(body.end(), data.begin(), data.end());
  out.insert(out.end(), body.begin(), body.end());
  PutBE(&out, Crc32(body.data(), body.size()));
  return out;
}

// Takes the first buffer by value, so the caller's copy is left as it was and the joined result is
// returned.
Bytes Cat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Loads from a heap block of exactly the fixture's size, so that a read past
// its end is caught by the address sanitizer.
bool LoadExact(CPalette* pal, const Bytes& bytes, u32 mimeKey) {
  // new u8[0] may not give a block the sanitizer tracks well, so an empty fixture gets one byte.
  // Load is still told the size is 0, so that byte must never be read.
  std::unique_ptr<u8[]> block(new u8[bytes.size() + (bytes.empty() ? 1 : 0)]);
  if (!bytes.empty()) std::memcpy(block.get(), bytes.data(), bytes.size());
  return pal->Load(block.get(), static_cast<u32>(bytes.size()), mimeKey);
}

// Entry i gets red = low byte of i, green = high byte, blue = 7. All 300 entries differ, so the
// capping tests can see which entries survived: entry 255 must be 0xFFFF0007.
Bytes Triples(u32 count) {
  Bytes b;
  for (u32 i = 0; i < count; ++i) {
    b.push_back(u8(i));
    b.push_back(u8(i >> 8));
    b.push_back(7);
  }
  return b;
}

struct PaletteRow {
  const char* what;
  u32 mimeKey;
  Bytes data;
  bool ok;
  std::vector<u32> entries;  // checked when ok (all of them when count is 0 here, else the listed first ones)
  u32 count;
};

// PNG palettes must be a PLTE chunk whose length is a non-zero multiple of 3. It may be followed
// by a tRNS chunk whose bytes set the alpha of the first entries; tRNS bytes past the entry count
// are ignored. Entries above 256 are dropped. Raw palettes are little-endian 32-bit words with
// alpha forced to 0xFF, and trailing bytes short of a word are ignored, so 10 bytes give 2
// entries. Fewer than 4 bytes, none included, load as an empty palette.
TEST(CPaletteTest, Load) {
  const Bytes plte6 = Chunk("PLTE", {0x10, 0x20, 0x30, 0xFF, 0x00, 0xFF});
  const Bytes long300 = Chunk("PLTE", Triples(300));
  const PaletteRow rows[] = {
      {"6-byte PLTE", MimeKey_PngPalette, plte6, true, {0xFF102030, 0xFFFF00FF}, 2},
      {"PLTE and 1-byte tRNS", MimeKey_PngPalette, Cat(plte6, Chunk("tRNS", {0x80})), true,
       {0x80102030, 0xFFFF00FF}, 2},
      {"tRNS longer than the palette", MimeKey_PngPalette, Cat(plte6, Chunk("tRNS", {0x01, 0x02, 0x03})), true,
       {0x01102030, 0x02FF00FF}, 2},
      {"bytes after tRNS ignored", MimeKey_PngPalette,
       Cat(Cat(plte6, Chunk("tRNS", {0x00, 0x40})), Chunk("IEND", {})), true, {0x00102030, 0x40FF00FF}, 2},
      {"PLTE over 256 entries capped", MimeKey_PngPalette, long300, true, {0xFF000007, 0xFF010007}, 256},
      {"capped PLTE then tRNS", MimeKey_PngPalette, Cat(long300, Chunk("tRNS", Bytes(300, 0x33))), true,
       {0x33000007, 0x33010007}, 256},
      {"7-byte PLTE", MimeKey_PngPalette, Chunk("PLTE", {1, 2, 3, 4, 5, 6, 7}), false, {}, 0},
      {"empty PLTE", MimeKey_PngPalette, Chunk("PLTE", {}), false, {}, 0},
      {"first chunk not PLTE", MimeKey_PngPalette, Chunk("IHDR", {1, 2, 3}), false, {}, 0},
      {"second chunk not tRNS", MimeKey_PngPalette, Cat(plte6, Chunk("IEND", {})), false, {}, 0},
      {"PLTE length past the data", MimeKey_PngPalette, Chunk("PLTE", {1, 2, 3}, 0x7FFFFFFE), false, {}, 0},
      {"PLTE without its CRC", MimeKey_PngPalette, Bytes(plte6.begin(), plte6.end() - 2), false, {}, 0},
      {"tRNS length past the data", MimeKey_PngPalette, Cat(plte6, Chunk("tRNS", {1}, 1000)), false, {}, 0},
      {"tRNS header cut", MimeKey_PngPalette, Cat(plte6, Bytes{0, 0, 0}), false, {}, 0},
      {"header cut", MimeKey_PngPalette, Bytes{0, 0, 0, 6, 'P'}, false, {}, 0},
      {"no bytes", MimeKey_PngPalette, Bytes{}, false, {}, 0},
      {"raw 10 bytes", MimeKey_RawPalette, Bytes{0x78, 0x56, 0x34, 0x12, 0x01, 0x02, 0x03, 0x00, 0xAA, 0xBB}, true,
       {0xFF345678, 0xFF030201}, 2},
      {"raw under one entry: no entries", MimeKey_RawPalette, Bytes{1, 2, 3}, true, {}, 0},
      {"raw of no bytes: no entries", MimeKey_RawPalette, Bytes{}, true, {}, 0},
  };
  for (const PaletteRow& row : rows) {
    SCOPED_TRACE(row.what);
    CPalette pal;
    // Loading a raw palette first means a failed load must discard it, not leave the old entries
    // in place.
    ASSERT_TRUE(LoadExact(&pal, Bytes{9, 9, 9, 9, 9, 9, 9, 9}, MimeKey_RawPalette));  // a previous palette
    EXPECT_EQ(LoadExact(&pal, row.data, row.mimeKey), row.ok);
    // On failure the palette must be fully reset: format 0, count 0 and no entry array.
    if (!row.ok) {
      EXPECT_EQ(pal.m_format, 0u);
      EXPECT_EQ(pal.m_count, 0u);
      EXPECT_EQ(pal.m_entries, nullptr);
      continue;
    }
    // A successful load, PNG or raw, always yields A8R8G8B8 entries.
    EXPECT_EQ(pal.m_format, static_cast<u32>(RSBFormat_A8R8G8B8));
    ASSERT_EQ(pal.m_count, row.count);
    // A loaded palette holds an entry array exactly when it has entries; an empty raw palette
    // keeps none.
    ASSERT_EQ(pal.m_entries != nullptr, row.count != 0);
    for (size_t i = 0; i < row.entries.size(); ++i) EXPECT_EQ(pal.m_entries[i], row.entries[i]) << "entry " << i;
  }
}

// A palette resource's stream is a window on the archive: the palette is
// read from the window's bytes only, through the stream's own reads.
TEST(CPaletteTest, LoadsFromAStreamWindow) {
  // The same bytes as the 6-byte PLTE and 1-byte tRNS rows above, so the expected entries match
  // those rows.
  const Bytes png = Cat(Chunk("PLTE", {0x10, 0x20, 0x30, 0xFF, 0x00, 0xFF}), Chunk("tRNS", {0x80}));
  const Bytes raw{0x78, 0x56, 0x34, 0x12, 0x01, 0x02, 0x03, 0x00, 0xAA, 0xBB};
  struct Row {
    const char* what;
    u32 mimeKey;
    Bytes data;
    std::vector<u32> entries;
  };
  const Row rows[] = {
      {"png", MimeKey_PngPalette, png, {0x80102030, 0xFFFF00FF}},
      {"raw", MimeKey_RawPalette, raw, {0xFF345678, 0xFF030201}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // Three bytes before the palette and five after it, all 0x5A.
    Bytes all(3, 0x5A);
    all.insert(all.end(), row.data.begin(), row.data.end());
    all.insert(all.end(), 5, 0x5A);
    CArrayInputStream parent;
    ASSERT_TRUE(parent.Open(all.data(), static_cast<u32>(all.size())));
    // Skipping 3 bytes puts the parent at the palette's first byte, where the window begins.
    parent.Skip(3);
    CInputStream window;
    // The window covers exactly the palette bytes. The five trailing 0x5A bytes lie outside it and
    // must not affect the PNG chunk sequence or the raw entry count.
    ASSERT_TRUE(window.Open(&parent, static_cast<u32>(row.data.size())));

    CPalette pal;
    ASSERT_TRUE(pal.Load(window, row.mimeKey));
    EXPECT_EQ(pal.GetCount(), static_cast<u32>(row.entries.size()));
    for (size_t i = 0; i < row.entries.size() && i < pal.GetCount(); ++i)
      EXPECT_EQ(pal.GetEntries()[i], row.entries[i]) << "entry " << i;
    EXPECT_FALSE(window.GetFail());
    EXPECT_EQ(window.Available(), 0u);  // the whole window is consumed, nothing beyond it
    // The parent advances by exactly the window's size, so the palette was read through the window
    // and not past it.
    EXPECT_EQ(parent.GetPosition(), 3u + row.data.size());
  }

  // A window that ends inside the tRNS chunk fails cleanly.
  CArrayInputStream parent;
  ASSERT_TRUE(parent.Open(png.data(), static_cast<u32>(png.size())));
  CInputStream window;
  // Cutting 3 bytes loses most of the tRNS CRC. The load must report failure through its return
  // value without raising an assert, as the count check below shows.
  ASSERT_TRUE(window.Open(&parent, static_cast<u32>(png.size() - 3)));
  CPalette pal;
  // Clears the global assert counter, so the count below reflects only this Load.
  AssertReset();
  EXPECT_FALSE(pal.Load(window, MimeKey_PngPalette));
  EXPECT_EQ(AssertGetCount(), 0u);
  EXPECT_EQ(pal.GetCount(), 0u);
  EXPECT_EQ(pal.GetEntries(), nullptr);
}

TEST(CPaletteTest, CappedPaletteKeepsEntry255) {
  CPalette pal;
  ASSERT_TRUE(LoadExact(&pal, Chunk("PLTE", Triples(300)), MimeKey_PngPalette));
  ASSERT_EQ(pal.GetCount(), CPalette::kMaxEntries);
  // Entry 255 is the last kept triple: red 0xFF, green 0 and blue 7 under opaque alpha. This
  // checks the cap keeps the first 256 entries, not the last.
  EXPECT_EQ(pal.GetEntries()[255], 0xFFFF0007u);
}

// A mime key that is neither palette kind raises exactly one assert, with the expression text
// "FALSE". The load fails and the palette is left empty.
TEST(CPaletteTest, UnknownDataClassAssertsAndFails) {
  AssertReset();
  CPalette pal;
  EXPECT_EQ(pal.GetClassId(), 0xA6EFB9A2u);
  EXPECT_FALSE(LoadExact(&pal, Bytes{1, 2, 3, 4}, 0x12345678));
  EXPECT_EQ(AssertGetCount(), 1u);
  EXPECT_STREQ(AssertGetLastExpression(), "FALSE");
  EXPECT_EQ(pal.GetCount(), 0u);
  // A null data pointer with a non-zero size must be refused, not read.
  EXPECT_FALSE(pal.Load(nullptr, 16, MimeKey_RawPalette));
  // Resets the global assert state so later tests do not see this test's assert.
  AssertReset();
}

// Clear returns the palette to the same empty state a failed load leaves.
TEST(CPaletteTest, ClearEmptiesThePalette) {
  CPalette pal;
  ASSERT_TRUE(LoadExact(&pal, Bytes{1, 2, 3, 4, 5, 6, 7, 8}, MimeKey_RawPalette));
  pal.Clear();
  EXPECT_EQ(pal.GetFormat(), 0u);
  EXPECT_EQ(pal.GetCount(), 0u);
  EXPECT_EQ(pal.GetEntries(), nullptr);
  pal.Clear();  // twice is harmless
  EXPECT_EQ(pal.GetCount(), 0u);
}

}  // namespace
