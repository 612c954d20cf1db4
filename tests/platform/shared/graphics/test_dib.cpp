// Device-independent bitmaps (CDIB), the bitmap manager, and the image and
// palette resource kinds.
#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "CDIB.h"
#include "CPalette.h"
#include "CRenderSurfaceLinks.h"
#include "CResourceDIB.h"
#include "CResourceFactory.h"
#include "CResourcePalette.h"
#include "CResourceRenderSurface.h"
#include "Debug.h"
#include "GraphicsResourceKinds.h"
#include "RSBFormat.h"
#include "RenderSurfaceTestUtil.h"
#include "ResourceIds.h"
#include "TBitmapManager.h"

using rstest::BmpLayout;
using rstest::CByteStream;
using rstest::MakeBmp;

namespace {

// Every test starts with the assertion record cleared, and teardown fails the test if any
// assertion is still counted. A test that expects an assertion must check it and call AssertReset
// itself before it ends.
class DibTest : public ::testing::Test {
 protected:
  void SetUp() override { AssertReset(); }
  void TearDown() override {
    EXPECT_EQ(AssertGetCount(), 0u) << AssertGetLastExpression();
    AssertReset();
  }
};

// The state these tests expect from a CDIB that holds no image: a fresh one, one whose Load
// failed, or one after Clear. Pitch and sizes are zero, pointers are null, and memory is marked as
// externally managed, so there is nothing for the CDIB to free.
void ExpectEmpty(const CDIB& dib) {
  EXPECT_EQ(dib.m_memMgmt, CDIB::ExternallyManaged);
  EXPECT_EQ(dib.m_pitch, 0);
  EXPECT_EQ(dib.m_pPalette, nullptr);
  EXPECT_EQ(dib.m_paletteBytes, 0u);
  EXPECT_EQ(dib.m_pTopRow, nullptr);
}

// ---------------------------------------------------------------------------
// Header

TEST_F(DibTest, HeaderDerivesPitchAndPaletteSize) {
  // paletteEntries is how many colour-table entries the builder writes into the file. pitch and
  // paletteBytes are what ReadHeader and Load should work out from the other fields.
  struct Case {
    i32 width;
    u16 bitCount;
    u32 compression;
    i32 colorsUsed;
    u32 paletteEntries;  // written
    i32 pitch;
    u32 paletteBytes;
  };
  // The pitch is the row size rounded up to 4 bytes, and it is negative because rows are stored
  // bottom-up. For example, 24 bits at width 5 gives 15 bytes, rounded to 16, so the pitch is -16.
  // 1 bit at width 9 gives 9 bits, which is 2 bytes, rounded to 4. With compression 3 the three
  // 4-byte masks count as 12 palette bytes.
  const Case cases[] = {
      {5, 4, 0, 0, 16, -4, 64},      // 4-bit, width 5: 20 bits -> 4 bytes
      {5, 8, 0, 0, 256, -8, 1024},   // 8-bit, no colours-used: 256 entries
      {5, 8, 0, 16, 16, -8, 64},     // 8-bit with 16 colours used
      {5, 24, 0, 0, 0, -16, 0},      // 24-bit, width 5: 15 bytes -> 16
      {3, 24, 0, 0, 0, -12, 0},      // 24-bit, width 3: 9 bytes -> 12
      {5, 16, 3, 0, 3, -12, 12},     // 16-bit with bit-field masks
      {5, 16, 0, 0, 0, -12, 0},      // 16-bit without
      {5, 32, 3, 0, 3, -20, 12},     // 32-bit with masks
      {9, 1, 0, 0, 2, -4, 8},        // 1-bit
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "bits " << c.bitCount << " width " << c.width);
    BmpLayout s;
    s.width = c.width;
    s.height = 2;
    s.bitCount = c.bitCount;
    s.compression = c.compression;
    s.colorsUsed = c.colorsUsed;
    // The entry value does not matter here; only the count moves the pixel data and sets
    // paletteBytes.
    s.palette.assign(c.paletteEntries, 0x00102030);
    CByteStream stream(MakeBmp(s));
    BmpHeader h;
    ASSERT_TRUE(CDIB::ReadHeader(stream, h));
    EXPECT_EQ(h.m_paletteBytes, c.paletteBytes);
    // 54 is the 14-byte file header plus the 40-byte info header, so with the default info size
    // the palette follows at once.
    EXPECT_EQ(h.m_paletteOffset, 54u);
    EXPECT_EQ(h.m_width, c.width);
    EXPECT_EQ(h.m_bitCount, c.bitCount);

    // Load needs the file from its first byte, so it gets a new stream rather than the one
    // ReadHeader has already read from.
    CByteStream again(MakeBmp(s));
    CDIB dib;
    ASSERT_TRUE(dib.Load(again));
    EXPECT_EQ(dib.m_pitch, c.pitch);
    EXPECT_EQ(dib.m_paletteBytes, c.paletteBytes);
    // A loaded image owns its memory, unlike the externally managed empty state.
    EXPECT_EQ(dib.m_memMgmt, CDIB::Owned);
  }
}

// Each block builds one faulty file and expects ReadHeader to refuse it; the empty stream is also
// given to Load to show that a failed Load leaves the CDIB in the state ExpectEmpty checks.
TEST_F(DibTest, HeaderRefusals) {
  {
    BmpLayout s;
    s.magic1 = 'A';  // "BA"
    CByteStream stream(MakeBmp(s));
    BmpHeader h;
    EXPECT_FALSE(CDIB::ReadHeader(stream, h));
  }
  {
    BmpLayout s;
    s.zeroFileSize = true;
    CByteStream stream(MakeBmp(s));
    BmpHeader h;
    EXPECT_FALSE(CDIB::ReadHeader(stream, h));
  }
  {
    // Cut inside the info header: the stream fails.
    BmpLayout s;
    // 30 bytes is the 14-byte file header plus only 16 bytes of the info header.
    s.truncateTo = 30;
    CByteStream stream(MakeBmp(s));
    BmpHeader h;
    EXPECT_FALSE(CDIB::ReadHeader(stream, h));
  }
  {
    CByteStream empty({});
    BmpHeader h;
    EXPECT_FALSE(CDIB::ReadHeader(empty, h));
    CDIB dib;
    EXPECT_FALSE(dib.Load(empty));
    ExpectEmpty(dib);
  }
}

// ---------------------------------------------------------------------------
// Load

TEST_F(DibTest, TopRowIsTheLastStoredRow) {
  BmpLayout s;
  s.width = 2;
  s.height = 2;
  s.bitCount = 24;
  s.pixels = {0x112233, 0x445566,    // top row
              0xAABBCC, 0xDDEEFF};   // bottom row (stored first)
  const std::vector<u8> bytes = MakeBmp(s);
  CByteStream stream(bytes);
  CDIB dib;
  ASSERT_TRUE(dib.Load(stream));
  // 2 pixels of 3 bytes is 6 bytes, padded to 8. The sign is negative because the top row is the
  // last one stored.
  ASSERT_EQ(dib.m_pitch, -8);
  // Stored: bottom row at byte 54, top row at byte 62.
  EXPECT_EQ(std::memcmp(dib.m_pTopRow, bytes.data() + 62, 8), 0);
  // Adding the negative pitch moves from the top row to the row below it, which is the first row
  // stored, at byte 54.
  EXPECT_EQ(std::memcmp(dib.m_pTopRow + dib.m_pitch, bytes.data() + 54, 8), 0);
  // 24-bit pixels are stored as blue, green, red, so the first byte of 0x112233 is 0x33.
  EXPECT_EQ(dib.GetRow(0)[0], 0x33);  // blue of the top-left pixel
  // Row 1 is the bottom row, and byte 2 of its first pixel 0xAABBCC is the red byte 0xAA.
  EXPECT_EQ(dib.GetRow(1)[2], 0xAA);  // red of the bottom-left pixel
}

TEST_F(DibTest, PaletteIsKeptAsStored) {
  BmpLayout s;
  s.width = 3;
  s.height = 1;
  s.bitCount = 8;
  s.colorsUsed = 2;
  s.palette = {0x00FF0000, 0x0000FF00};
  s.pixels = {1, 0, 1};
  CByteStream stream(MakeBmp(s));
  CDIB dib;
  ASSERT_TRUE(dib.Load(stream));
  ASSERT_EQ(dib.m_paletteBytes, 8u);
  // Each entry is copied byte for byte, little-endian: 0x00FF0000 becomes 00 00 FF 00. The palette
  // is not converted to another form.
  const u8 expected[8] = {0x00, 0x00, 0xFF, 0x00, 0x00, 0xFF, 0x00, 0x00};
  EXPECT_EQ(std::memcmp(dib.m_pPalette, expected, 8), 0);
  // At 8 bits each byte of a row is a palette index, taken straight from the pixels given.
  EXPECT_EQ(dib.m_pTopRow[0], 1);
  EXPECT_EQ(dib.m_pTopRow[1], 0);
}

TEST_F(DibTest, LongerInfoHeaderPlacesThePaletteAfterIt) {
  BmpLayout s;
  s.width = 2;
  s.height = 1;
  s.bitCount = 8;
  s.colorsUsed = 2;
  // A 108-byte info header puts the palette at 14 + 108 = 122 rather than 54. Load must seek by
  // the header's stated size, not assume 40 bytes.
  s.infoSize = 108;
  s.palette = {0x00123456, 0x00ABCDEF};
  s.pixels = {1, 0};
  CByteStream stream(MakeBmp(s));
  CDIB dib;
  ASSERT_TRUE(dib.Load(stream));
  ASSERT_EQ(dib.m_paletteBytes, 8u);
  // The first byte of each entry is the low byte of the stored value: 0x56 from 0x00123456 and
  // 0xEF from 0x00ABCDEF.
  EXPECT_EQ(dib.m_pPalette[0], 0x56);
  EXPECT_EQ(dib.m_pPalette[4], 0xEF);
  EXPECT_EQ(dib.m_pTopRow[0], 1);
}

TEST_F(DibTest, LongerInfoHeaderWithoutPalette) {
  BmpLayout s;
  s.width = 1;
  s.height = 2;
  s.bitCount = 24;
  // With no palette, the pixel rows start right after the 124-byte header.
  s.infoSize = 124;
  s.pixels = {0x010203, 0x040506};
  CByteStream stream(MakeBmp(s));
  CDIB dib;
  ASSERT_TRUE(dib.Load(stream));
  // The first pixel listed is the top row, so row 0 starts with 0x03, the blue byte of 0x010203.
  EXPECT_EQ(dib.GetRow(0)[0], 0x03);
  EXPECT_EQ(dib.GetRow(1)[0], 0x06);
}

TEST_F(DibTest, GapBeforeThePixelsIsSkipped) {
  BmpLayout s;
  s.width = 1;
  s.height = 1;
  s.bitCount = 24;
  s.pixels = {0x0A0B0C};
  // The data offset points 6 bytes past the end of the headers. Load has to skip those bytes, or
  // the first pixel would be read from the gap.
  s.dataOffsetDelta = 6;
  CByteStream stream(MakeBmp(s));
  CDIB dib;
  ASSERT_TRUE(dib.Load(stream));
  EXPECT_EQ(dib.m_pTopRow[0], 0x0C);
  EXPECT_EQ(dib.m_pTopRow[2], 0x0A);
}

TEST_F(DibTest, BackwardDataOffsetIsAnAssertion) {
  BmpLayout s;
  s.width = 1;
  s.height = 1;
  s.bitCount = 24;
  s.pixels = {0x0A0B0C};
  // The data offset points 4 bytes back inside the headers, giving a negative skip.
  s.dataOffsetDelta = -4;
  CByteStream stream(MakeBmp(s));
  CDIB dib;
  // Nothing is skipped: the rows are read from where the stream stands.
  EXPECT_TRUE(dib.Load(stream));
  EXPECT_EQ(AssertGetCount(), 1u);
  EXPECT_STREQ(AssertGetLastExpression(), "skip >= 0");
  // The expected assertion is cleared here so that teardown does not count it as a failure.
  AssertReset();
}

TEST_F(DibTest, LoadRefusesWhatItCannotHold) {
  struct Case {
    const char* name;
    BmpLayout shape;
  };
  // Each paletted depth gets a full table of 2^bits entries, so only the defect named in each case
  // can make Load fail.
  auto shape = [](i32 w, i32 h, u16 bits) {
    BmpLayout s;
    s.width = w;
    s.height = h;
    s.bitCount = bits;
    if (bits <= 8) s.palette.assign(1u << bits, 0);
    return s;
  };
  std::vector<Case> cases;
  cases.push_back({"width 0", shape(0, 2, 24)});
  cases.push_back({"negative width", shape(-3, 2, 24)});
  cases.push_back({"height 0", shape(2, 0, 24)});
  cases.push_back({"top-down", shape(2, -2, 24)});
  cases.push_back({"bit count 3", shape(2, 2, 3)});
  {
    // 0x7FFFFFFF squared times 4 bytes per pixel cannot be held in 32 or 64 bits. With no rows
    // written, the size check alone must refuse it.
    BmpLayout s = shape(0x7FFFFFFF, 0x7FFFFFFF, 32);  // rows far beyond the stream
    s.writeRows = false;
    cases.push_back({"huge size", s});
  }
  {
    // 0x10000 pixels × 3 bytes is 196608 bytes per row, and 65536 such rows make 12 GiB.
    BmpLayout s = shape(0x10000, 0x10000, 24);  // 12 GiB claimed, a few bytes given
    s.writeRows = false;
    cases.push_back({"large size", s});
  }
  {
    BmpLayout s = shape(2, 2, 8);
    s.compression = 1;  // run-length rows are not stored rows
    cases.push_back({"run-length compression", s});
  }
  {
    BmpLayout s = shape(2, 2, 24);
    s.compression = 3;  // bit fields only at 16 and 32 bits
    cases.push_back({"bit fields at 24 bits", s});
  }
  {
    BmpLayout s = shape(2, 2, 8);
    s.colorsUsed = -1;
    cases.push_back({"negative colours used", s});
  }
  {
    BmpLayout s = shape(2, 2, 8);
    s.colorsUsed = 300;
    cases.push_back({"colours used above 256", s});
  }
  {
    BmpLayout s = shape(2, 2, 4);
    s.colorsUsed = 17;
    cases.push_back({"colours used above 16 at 4 bits", s});
  }
  {
    BmpLayout s = shape(2, 2, 8);
    // 0x40000000 × 4 = 2^32, which wraps to 0 in a u32. A check done on the wrapped size would
    // pass.
    s.colorsUsed = 0x40000000;  // 4 * entries wraps in 32 bits
    cases.push_back({"wrapping palette size", s});
  }
  {
    BmpLayout s = shape(2, 2, 24);
    // 12 bytes is shorter than the 40-byte info header that the other fields are read from.
    s.infoSize = 12;
    cases.push_back({"short info header", s});
  }
  {
    BmpLayout s = shape(4, 4, 24);
    s.truncateTo = 54 + 20;  // two and a half rows of four
    cases.push_back({"truncated pixels", s});
  }
  {
    BmpLayout s = shape(4, 4, 8);
    // 256 entries × 4 is 1024 palette bytes, so the cut at 100 bytes after the headers leaves 25
    // entries.
    s.truncateTo = 54 + 100;  // inside the palette
    cases.push_back({"truncated palette", s});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CByteStream stream(MakeBmp(c.shape));
    CDIB dib;
    EXPECT_FALSE(dib.Load(stream));
    // Whatever the cause, a refused Load must leave nothing allocated and no pointers set.
    ExpectEmpty(dib);
  }
}

TEST_F(DibTest, LoadAgainReplacesTheImage) {
  BmpLayout a;
  a.width = 2;
  a.height = 2;
  a.bitCount = 8;
  a.palette.assign(256, 0x00FFFFFF);
  BmpLayout b;
  b.width = 3;
  b.height = 1;
  b.bitCount = 24;
  CByteStream first(MakeBmp(a));
  CByteStream second(MakeBmp(b));
  CDIB dib;
  ASSERT_TRUE(dib.Load(first));
  ASSERT_TRUE(dib.Load(second));  // the first image's memory is freed
  // A 24-bit image has no palette, so the palette pointer from the first load must not survive.
  // The pitch is 3 × 3 = 9, padded to 12, and made negative.
  EXPECT_EQ(dib.m_pPalette, nullptr);
  EXPECT_EQ(dib.m_pitch, -12);
  dib.Clear();
  ExpectEmpty(dib);
}

// ---------------------------------------------------------------------------
// Bitmap manager

TEST_F(DibTest, BitmapManagerStartsReset) {
  // Create returns a manager on the heap, which the test frees with delete.
  TBitmapManager* m = TBitmapManager::Create();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->GetCount(), 0u);
  for (u32 i = 0; i < TBitmapManager::kWorkBuffers; ++i) {
    EXPECT_EQ(m->m_pWork[i], nullptr);
    EXPECT_EQ(m->m_workBytes[i], 0u);
  }
  EXPECT_EQ(m->m_index[0], -1);
  EXPECT_EQ(m->m_index[1], -1);
  EXPECT_EQ(m->m_counter, 0u);
  // Slot 0 exists and reads as free even while the count is zero.
  const BitmapSlot* s = m->GetSlot(0);
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(s->IsFree());
  EXPECT_EQ(s->m_format, 0u);
  delete m;
}

TEST_F(DibTest, BitmapManagerSlotLifeCycle) {
  TBitmapManager* m = TBitmapManager::Create();
  ASSERT_NE(m, nullptr);
  // AddBitmap returns the slot index on success and -1 on refusal.
  ASSERT_EQ(m->AddBitmap(4, 4, RSBFormat_R5G6B5, 0x12), 0);
  EXPECT_EQ(m->GetCount(), 1u);
  EXPECT_EQ(m->GetSlotFormat(0), u32{RSBFormat_R5G6B5});
  // The flags value is stored and returned as given.
  EXPECT_EQ(m->GetSlotFlags(0), 0x12);
  EXPECT_EQ(m->GetSlotWidth(0), 4u);
  EXPECT_EQ(m->GetSlotHeight(0), 4u);
  EXPECT_EQ(m->GetSlotLevelKind(0), u32{BitmapSlot::LevelKind_Single});
  EXPECT_EQ(m->GetSlotLevelCount(0), 1u);
  u8* pixels = m->GetSlotLevel(0, 0);
  ASSERT_NE(pixels, nullptr);
  // Level 0 is the slot's pixel block; a single-level slot has no others.
  EXPECT_EQ(m->GetSlot(0)->m_pPixels, pixels);
  EXPECT_EQ(m->GetSlotLevel(0, 1), nullptr);
  // Level indexes up to kMaxLevels - 1 are in range but return null for a single-level slot.
  EXPECT_EQ(m->GetSlotLevel(0, BitmapSlot::kMaxLevels - 1), nullptr);
  EXPECT_EQ(m->GetSlot(0)->m_pPalette, nullptr);
  // 4 x 4 x 2 bytes, zeroed and writable.
  for (int i = 0; i < 32; ++i) EXPECT_EQ(pixels[i], 0);
  std::memset(pixels, 0xAB, 32);

  // The one slot is taken: a second bitmap is refused, nothing changes.
  EXPECT_EQ(m->AddBitmap(2, 2, RSBFormat_X8R8G8B8, 0), -1);
  EXPECT_EQ(m->GetCount(), 1u);
  EXPECT_EQ(m->GetSlotLevel(0, 0), pixels);

  // Freed, the slot is reused.
  m->FreeBitmap(0);
  EXPECT_TRUE(m->GetSlot(0)->IsFree());
  // A freed slot reports no levels, so level lookups on it find nothing.
  EXPECT_EQ(m->GetSlotLevelCount(0), 0u);
  ASSERT_EQ(m->AddBitmap(2, 3, RSBFormat_X8R8G8B8, 0), 0);
  EXPECT_EQ(m->GetSlotWidth(0), 2u);
  EXPECT_EQ(m->GetSlotHeight(0), 3u);
  EXPECT_EQ(m->GetCount(), 1u);

  // Release frees the pixels and the work buffers; the manager stays usable.
  m->m_pWork[1] = std::malloc(64);
  m->m_workBytes[1] = 64;
  TBitmapManager::Release(m);
  EXPECT_TRUE(m->GetSlot(0)->IsFree());
  EXPECT_EQ(m->m_pWork[1], nullptr);
  // After Release, slot 0 is free again, so the next bitmap gets index 0.
  EXPECT_EQ(m->AddBitmap(1, 1, RSBFormat_R5G6B5, 0), 0);
  delete m;  // frees the bitmap of the last AddBitmap
}

TEST_F(DibTest, BitmapManagerRefusalsAndBounds) {
  // The manager is a local object here, so its destructor runs at the end of the test.
  TBitmapManager m;
  struct Case {
    u32 w, h, format;
  };
  const Case refused[] = {
      {0, 4, RSBFormat_R5G6B5},
      {4, 0, RSBFormat_R5G6B5},
      {4, 4, RSBFormat_P16X8R8G8B8},  // no whole bytes per pixel
      {TBitmapManager::kMaxDimension + 1, 1, RSBFormat_R5G6B5},
      {1, 0x10000, RSBFormat_R5G6B5},
      {0xFFFFFFFF, 0xFFFFFFFF, RSBFormat_ARGB_fixed},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(::testing::Message() << c.w << " x " << c.h);
    EXPECT_EQ(m.AddBitmap(c.w, c.h, c.format, 0), -1);
    EXPECT_EQ(m.GetCount(), 0u);
  }
  // Out-of-range slots are ignored and read as empty.
  m.FreeBitmap(-1);
  m.FreeBitmap(1);
  m.FreeBitmap(0x7FFFFFFF);
  // Index 1 is already out of range, which fits the refused second AddBitmap in the life-cycle
  // test.
  EXPECT_EQ(m.GetSlot(1), nullptr);
  EXPECT_EQ(m.GetSlot(-1), nullptr);
  EXPECT_EQ(m.GetSlotFormat(5), 0u);
  // kMaxLevels is one past the last valid level index.
  EXPECT_EQ(m.GetSlotLevel(0, BitmapSlot::kMaxLevels), nullptr);
  EXPECT_EQ(m.GetSlotLevel(3, 0), nullptr);
}

// ---------------------------------------------------------------------------
// Image and palette resource kinds

TEST_F(DibTest, ImageKind) {
  BmpLayout s;
  s.width = 3;
  s.height = 2;
  {
    CResourceDIB r;
    CByteStream stream(MakeBmp(s));
    // Create returns 3 when it loads from a stream, 1 when it makes an empty object with no
    // stream, and 0 on failure.
    EXPECT_EQ(r.Create(0x100, &stream, MimeKey_Bmp), 3);
    EXPECT_TRUE(r.IsCreated());
    EXPECT_EQ(r.GetHandle(), 0x100u);
    ASSERT_NE(r.GetDIB(), nullptr);
    EXPECT_EQ(r.GetObject(), r.GetDIB());
    EXPECT_EQ(r.GetDIB()->m_pitch, -12);
    EXPECT_EQ(r.GetMemorySize(), 88u);
  }
  {
    CResourceDIB r;
    // With no stream, an empty DIB is still created, and it has no rows.
    EXPECT_EQ(r.Create(0x101, nullptr, MimeKey_Image), 1);
    EXPECT_TRUE(r.IsCreated());
    ASSERT_NE(r.GetDIB(), nullptr);
    EXPECT_EQ(r.GetDIB()->m_pTopRow, nullptr);
  }
  {
    CResourceDIB r;
    // The layout from the first block is reused with its first signature byte broken, so
    // ReadHeader refuses it.
    s.magic1 = 'X';
    CByteStream stream(MakeBmp(s));
    // On a failed load no object is kept, and no memory is counted.
    EXPECT_EQ(r.Create(0x102, &stream, MimeKey_Bmp), 0);
    EXPECT_FALSE(r.IsCreated());
    EXPECT_EQ(r.GetObject(), nullptr);
    EXPECT_EQ(r.GetMemorySize(), 0u);
  }
}

TEST_F(DibTest, PaletteKind) {
  {
    // 16 raw entries: 84 bytes accounted.
    std::vector<u8> bytes;
    // Memory is 20 bytes plus 4 per entry: 20 + 16 × 4 = 84. The empty cases below show the 20.
    for (u32 i = 0; i < 16; ++i) rstest::Put32(&bytes, i * 0x010101);
    CByteStream stream(bytes);
    CResourcePalette r;
    EXPECT_EQ(r.Create(0x200, &stream, MimeKey_RawPalette), 3);
    ASSERT_NE(r.GetPalette(), nullptr);
    EXPECT_EQ(r.GetPalette()->m_count, 16u);
    // Raw entries get their top byte set to 0xFF, so 0x020202 reads as 0xFF020202.
    EXPECT_EQ(r.GetPalette()->m_entries[2], 0xFF020202u);
    EXPECT_EQ(r.GetMemorySize(), 84u);
  }
  {
    // A PLTE chunk of two entries, no tRNS.
    std::vector<u8> bytes;
    // This is a PNG chunk: a big-endian length of 6, the type PLTE, then two RGB triples. The
    // trailing 4-byte field sits where the CRC goes.
    rstest::Put32BE(&bytes, 6);
    bytes.insert(bytes.end(), {'P', 'L', 'T', 'E', 1, 2, 3, 4, 5, 6});
    rstest::Put32BE(&bytes, 0);
    CByteStream stream(bytes);
    CResourcePalette r;
    EXPECT_EQ(r.Create(0x201, &stream, MimeKey_PngPalette), 3);
    ASSERT_NE(r.GetPalette(), nullptr);
    EXPECT_EQ(r.GetPalette()->m_count, 2u);
    // The second triple 4, 5, 6 becomes 0xFF040506, made opaque because no tRNS chunk follows.
    EXPECT_EQ(r.GetPalette()->m_entries[1], 0xFF040506u);
  }
  {
    CResourcePalette r;
    EXPECT_EQ(r.Create(0x202, nullptr, ClassId_CPalette), 1);
    ASSERT_NE(r.GetPalette(), nullptr);
    EXPECT_EQ(r.GetPalette()->m_count, 0u);
    EXPECT_EQ(r.GetMemorySize(), 20u);
  }
  {
    // Bytes of a form the palette does not read.
    CByteStream stream({1, 2, 3, 4});
    CResourcePalette r;
    // The palette cannot read these four bytes as any form it knows, so Create returns 0 and one
    // assertion is raised.
    EXPECT_EQ(r.Create(0x203, &stream, ClassId_CPalette), 0);
    EXPECT_EQ(r.GetObject(), nullptr);
    EXPECT_EQ(AssertGetCount(), 1u);  // the palette's "FALSE" for the unknown form
    AssertReset();
  }
  {
    // Raw bytes short of one entry: a palette of no entries.
    CByteStream empty({});
    CResourcePalette r;
    // A raw stream too short for one entry still succeeds, giving a palette with no entries.
    EXPECT_EQ(r.Create(0x204, &empty, MimeKey_RawPalette), 3);
    ASSERT_NE(r.GetPalette(), nullptr);
    EXPECT_EQ(r.GetPalette()->m_count, 0u);
    EXPECT_EQ(r.GetMemorySize(), 20u);
  }
}

TEST_F(DibTest, FactoryMakesTheGraphicsKindsOnceRegistered) {
  struct Case {
    u32 dataClassId;
    u32 kind;
  };
  const Case cases[] = {
      {MimeKey_Image, ClassId_CResourceDIB},
      {MimeKey_Bmp, ClassId_CResourceDIB},
      {MimeKey_PngPalette, ClassId_CResourcePalette},
      {MimeKey_RawPalette, ClassId_CResourcePalette},
      {ClassId_CPalette, ClassId_CResourcePalette},
      {MimeKey_Surface1, ClassId_CResourceRenderSurface},
      {MimeKey_Surface2, ClassId_CResourceRenderSurface},
      {MimeKey_Surface3, ClassId_CResourceRenderSurface},
      {MimeKey_Surface4, ClassId_CResourceRenderSurface},
      {MimeKey_Surface5, ClassId_CResourceRenderSurface},
      {MimeKey_Surface6, ClassId_CResourceRenderSurface},
  };
  // Before registration the ids name no kind.
  EXPECT_EQ(CreateResourceObject(MimeKey_Bmp), nullptr);
  EXPECT_EQ(AssertGetCount(), 1u);
  AssertReset();

  ASSERT_TRUE(RegisterGraphicsResourceKinds());
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << c.dataClassId);
    CResource* r = CreateResourceObject(c.dataClassId);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->GetClassId(), c.kind);
    // The factory only builds objects; none is created until Create is called on it.
    EXPECT_FALSE(r->IsCreated());
    delete r;
  }
  // The kinds of the resource system itself are unchanged; unknown ids stay
  // unknown.
  CResource* binary = CreateResourceObject(MimeKey_OctetStream);
  ASSERT_NE(binary, nullptr);
  delete binary;
  EXPECT_EQ(CreateResourceObject(0x12345678), nullptr);
  EXPECT_EQ(AssertGetCount(), 1u);
  AssertReset();

  UnregisterGraphicsResourceKinds();
  EXPECT_EQ(CreateResourceObject(MimeKey_Surface1), nullptr);
  EXPECT_EQ(AssertGetCount(), 1u);
  AssertReset();
}

// A kind of another library, registered beside the graphics kinds.
constexpr u32 kOtherKindId = 0x0D0D0D0D;
// The other kind is built as a CResourceDIB. The tests can tell it apart only by the id it is
// registered under.
CResource* MakeOtherKind() { return new (std::nothrow) CResourceDIB(); }

// The class id of the kind the factory makes for the id; 0 (after its
// assertion "FALSE", which is cleared) when it makes none.
u32 KindOf(u32 dataClassId) {
  CResource* r = CreateResourceObject(dataClassId);
  if (r == nullptr) {
    EXPECT_STREQ(AssertGetLastExpression(), "FALSE");
    AssertReset();
    return 0;
  }
  const u32 kind = r->GetClassId();
  delete r;
  return kind;
}

TEST_F(DibTest, GraphicsKindsRegisterInAnyOrder) {
  // Both registration orders must give the same lookups and the same clean unregistering.
  for (bool graphicsFirst : {true, false}) {
    SCOPED_TRACE(graphicsFirst ? "graphics first" : "other first");
    if (graphicsFirst) {
      ASSERT_TRUE(RegisterGraphicsResourceKinds());
      ASSERT_TRUE(RegisterResourceKind(kOtherKindId, &MakeOtherKind));
    } else {
      ASSERT_TRUE(RegisterResourceKind(kOtherKindId, &MakeOtherKind));
      ASSERT_TRUE(RegisterGraphicsResourceKinds());
    }
    EXPECT_EQ(KindOf(kOtherKindId), ClassId_CResourceDIB);
    EXPECT_EQ(KindOf(MimeKey_Bmp), ClassId_CResourceDIB);
    EXPECT_EQ(KindOf(ClassId_CPalette), ClassId_CResourcePalette);
    EXPECT_EQ(KindOf(MimeKey_Surface6), ClassId_CResourceRenderSurface);
    // Unregistering the graphics kinds leaves the other one in place.
    UnregisterGraphicsResourceKinds();
    EXPECT_EQ(KindOf(kOtherKindId), ClassId_CResourceDIB);
    EXPECT_EQ(KindOf(MimeKey_Bmp), 0u);
    // The other kind is removed so the next pass registers everything from scratch.
    UnregisterResourceKind(kOtherKindId);
    EXPECT_EQ(KindOf(kOtherKindId), 0u);
  }
}

TEST_F(DibTest, GraphicsKindsRegisterOnce) {
  ASSERT_TRUE(RegisterGraphicsResourceKinds());
  // A second registration fails with an assertion, and the first stays whole.
  EXPECT_FALSE(RegisterGraphicsResourceKinds());
  EXPECT_STREQ(AssertGetLastExpression(), "kind already registered");
  AssertReset();
  // The first registration is whole.
  EXPECT_EQ(KindOf(MimeKey_Image), ClassId_CResourceDIB);
  EXPECT_EQ(KindOf(MimeKey_Surface1), ClassId_CResourceRenderSurface);
  UnregisterGraphicsResourceKinds();
  EXPECT_EQ(KindOf(MimeKey_Image), 0u);
  EXPECT_EQ(KindOf(MimeKey_Surface1), 0u);
}

TEST_F(DibTest, GraphicsKindsAreRefusedWholeWhenAnIdIsTaken) {
  // Another library holds one of the surface ids.
  ASSERT_TRUE(RegisterResourceKind(MimeKey_Surface3, &MakeOtherKind));
  // The link is cleared first, so the check below shows that the refused registration did not set
  // it.
  SetRenderSurfaceResourceLink(nullptr);
  // Registration is all or nothing: one taken id leaves even the image and palette ids
  // unregistered.
  EXPECT_FALSE(RegisterGraphicsResourceKinds());
  EXPECT_STREQ(AssertGetLastExpression(), "kind already registered");
  AssertReset();
  EXPECT_EQ(KindOf(MimeKey_Bmp), 0u);
  EXPECT_EQ(KindOf(MimeKey_Surface1), 0u);
  EXPECT_EQ(GetRenderSurfaceResourceLink(), nullptr);
  // Unregistering does not take the other library's kind.
  UnregisterGraphicsResourceKinds();
  EXPECT_EQ(KindOf(MimeKey_Surface3), ClassId_CResourceDIB);
  UnregisterResourceKind(MimeKey_Surface3);
  // With the id free the graphics kinds register.
  ASSERT_TRUE(RegisterGraphicsResourceKinds());
  EXPECT_EQ(KindOf(MimeKey_Surface3), ClassId_CResourceRenderSurface);
  // A successful registration sets the render-surface link, and unregistering clears it again.
  EXPECT_NE(GetRenderSurfaceResourceLink(), nullptr);
  UnregisterGraphicsResourceKinds();
  EXPECT_EQ(GetRenderSurfaceResourceLink(), nullptr);
}

}  // namespace
