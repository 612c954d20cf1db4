// The sprite database's records: the stored layouts (through the writer),
// the readers, the bit set, the square transforms, and damaged data.
#include <cstring>
#include <vector>

#include "CArrayInputStream.h"
#include "Debug.h"
#include "SG_Defines.h"
#include "SpriteDb.h"
#include "gtest/gtest.h"

namespace {

class Stream {
 public:
  // The stream keeps its own copy of the bytes, so the CArrayInputStream, which reads from that
  // copy, has data for as long as the Stream lives; a Stream is never copied in these tests.
  explicit Stream(std::vector<u8> bytes) : m_bytes(std::move(bytes)) {
    // Only a non-empty vector is opened, since the data pointer of an empty vector may be null;
    // the tests always pass at least one byte.
    if (!m_bytes.empty()) m_stream.Open(m_bytes.data(), static_cast<u32>(m_bytes.size()));
  }
  CArrayInputStream* operator->() { return &m_stream; }
  CArrayInputStream* get() { return &m_stream; }

 private:
  std::vector<u8> m_bytes;
  CArrayInputStream m_stream;
};

class SpriteDbTest : public ::testing::Test {
 protected:
  // Resetting on both sides means each test's AssertGetCount and AssertGetLastExpression checks
  // see only the asserts that test caused.
  void SetUp() override { AssertReset(); }
  void TearDown() override { AssertReset(); }
};

// Two layers, one frame, one animation of two frames and two characters; the first character uses
// sprites 0 and 9 with no spritemap, the second uses sprite 3 with spritemap 2. Durations are
// given in hundredths of a second. Written with 10 image sprites, so sprite 9 is the highest id a
// character may name.
spritedb::Archetype SmallArchetype() {
  spritedb::Archetype a;
  a.layers = {{{{0, 1, 2}, {11, -3, -4}}}, {{{1, 5, 6}}}};
  a.frames = {{{{1, 10, 20}, {0, -10, -20}}}};
  a.animations = {{0x05, {{0, 10}, {0, 7000}}}};
  a.characters = {{{0, 9}, -1}, {{3}, 2}};
  return a;
}

// Every field is packed with no padding. Palettes and spritemaps have one-byte counts, the
// archetype count is one byte, and the other counts are two bytes, low byte first. A rectangle's
// colour 0x80123456 is stored as 56 34 12 80 and its tag -2 as FE.
TEST_F(SpriteDbTest, DatabaseLayoutIsPackedLittleEndian) {
  spritedb::Database db;
  db.palettes = {{{}}, {{0xAA, 0xBB, 0xCC}}};
  db.unused = 0x1234;
  db.tints = {{0x0102, -1}};
  db.imageSprites = {{0x0001, 5, 0x77}};
  db.rectSprites = {{0x80123456, 0x10, 0x20, -2}};
  db.spritemaps = {{{{3, 0xFFFE, 1, -1, 2}}}};
  db.archetypeCount = 7;
  std::vector<u8> bytes;
  std::string error;
  ASSERT_TRUE(spritedb::WriteDatabase(db, &bytes, &error)) << error;
  const std::vector<u8> expected = {
      2,                                                  // palettes
      0, 0,                                               // size 0: no data
      3, 0, 0xAA, 0xBB, 0xCC,                             // size 3
      0x34, 0x12,                                         // unused
      1, 0, 0x02, 0x01, 0xFF,                             // one tint
      1, 0, 0x01, 0x00, 5, 0x77,                          // one image sprite
      1, 0, 0x56, 0x34, 0x12, 0x80, 0x10, 0, 0x20, 0, 0xFE,  // one rectangle sprite
      1, 1, 0, 3, 0, 0xFE, 0xFF, 1, 0xFF, 0xFF, 2, 0,     // one spritemap of one entry
      7};                                                 // archetypes
  EXPECT_EQ(bytes, expected);
}

// The first two spritemaps have equal keys (5, 5) and then descending keys (5, 4), and both are
// refused. 256 palettes do not fit the one-byte count. A character naming sprite 10 is refused
// when there are 10 image sprites and accepted when there are 11.
TEST_F(SpriteDbTest, WriterRefusesWhatDoesNotFit) {
  std::vector<u8> bytes;
  std::string error;
  spritedb::Database db;
  db.spritemaps = {{{{5, 0, 0, 0, 0}, {5, 1, 0, 0, 0}}}};
  EXPECT_FALSE(spritedb::WriteDatabase(db, &bytes, &error));
  db.spritemaps = {{{{5, 0, 0, 0, 0}, {4, 1, 0, 0, 0}}}};
  EXPECT_FALSE(spritedb::WriteDatabase(db, &bytes, &error));
  db.spritemaps.clear();
  db.palettes.resize(256);
  EXPECT_FALSE(spritedb::WriteDatabase(db, &bytes, &error));
  spritedb::Archetype a;
  a.characters = {{{10}, -1}};
  EXPECT_FALSE(spritedb::WriteArchetype(a, 10, &bytes, &error));
  EXPECT_TRUE(spritedb::WriteArchetype(a, 11, &bytes, &error));
}

// The length 0 is read from the first two bytes and the third byte (9) is left unread. No data is
// allocated.
TEST_F(SpriteDbTest, PaletteOfSizeZeroReadsTwoBytesAndOwnsNothing) {
  Stream s({0, 0, 9});
  SG_Palette p;
  EXPECT_TRUE(p.Read(s.get()));
  EXPECT_EQ(p.m_byteSize, 0);
  EXPECT_EQ(p.m_pData, nullptr);
  EXPECT_EQ(s->GetPosition(), 2u);
}

TEST_F(SpriteDbTest, ShortPaletteIsPaddedToAFullTable) {
  // Declared length 3 with three data bytes: the table is allocated at full size and the three
  // bytes are copied to its start.
  Stream s({3, 0, 0x11, 0x22, 0x33});
  SG_Palette p;
  ASSERT_TRUE(p.Read(s.get()));
  ASSERT_NE(p.m_pData, nullptr);
  EXPECT_EQ(p.m_pData[0], 0x11);
  EXPECT_EQ(p.m_pData[2], 0x33);
  // The surface creation reads 256 words: they are there, zero past the data.
  EXPECT_EQ(p.m_pData[kPaletteTableEntries * 4 - 1], 0);
  // The palette is later read as 32-bit words, so the buffer must start on a u32 boundary.
  EXPECT_EQ(reinterpret_cast<uptr>(p.m_pData) % alignof(u32), 0u);
}

TEST_F(SpriteDbTest, PaletteLongerThanTheStreamFailsWithoutData) {
  // Declared length 0xFFFF (65535) with only two bytes left: the read fails, and the size is reset
  // to 0 as well as the data pointer.
  Stream s({0xFF, 0xFF, 1, 2});
  SG_Palette p;
  EXPECT_FALSE(p.Read(s.get()));
  EXPECT_EQ(p.m_pData, nullptr);
  EXPECT_EQ(p.m_byteSize, 0);
}

TEST_F(SpriteDbTest, SmallRecordsReadTheirFields) {
  Stream s({0x02, 0x01, 0xFF,                                           // tint
            0x05, 0x00, 0x0D, 0x42,                                     // image sprite, transform 13 & 7 = 5
            0x00, 0x00, 0xFF, 0x00, 0x0A, 0x00, 0x0B, 0x00, 0x80});     // rectangle sprite
  SG_Tint t;
  SG_ImageSprite i;
  SG_RectSprite r;
  // A rectangle sprite starts with the hit-area colour, and the read replaces it.
  EXPECT_EQ(r.m_color, SG_HitAreaColor);  // before reading
  ASSERT_TRUE(t.Read(s.get()));
  ASSERT_TRUE(i.Read(s.get()));
  ASSERT_TRUE(r.Read(s.get()));
  // From the bytes 02 01, read low byte first.
  EXPECT_EQ(t.m_holder.m_imageIndex, 0x0102);
  EXPECT_EQ(t.m_paletteID, -1);
  EXPECT_EQ(i.m_tintID, 5);
  EXPECT_EQ(i.m_transform, 5);
  EXPECT_EQ(i.m_tag, 0x42);
  // The colour bytes 00 00 FF 00, read low byte first, give 0x00FF0000, which is not the hit-area
  // colour.
  EXPECT_EQ(r.m_color, 0x00FF0000u);
  EXPECT_FALSE(r.IsHitArea());
  EXPECT_EQ(r.m_width, 10);
  EXPECT_EQ(r.m_height, 11);
  // The tag byte 0x80 is signed, so it reads as -128.
  EXPECT_EQ(r.m_tag, -128);
  // Past the end: false.
  EXPECT_FALSE(t.Read(s.get()));
}

TEST_F(SpriteDbTest, StringsHaveABigEndianLengthWhateverTheStreamOrder) {
  struct Case {
    std::vector<u8> bytes;
    bool bigEndian;
    const char* text;  // null: refused
  };
  // The length is always two big-endian bytes, so 00 03 gives 3 in both byte orders. The trailing
  // 0x1234 tells whether the stream's own order was restored afterwards. The fourth case declares
  // 4 bytes but has 3, and the fifth has only half a length.
  const Case cases[] = {
      {{0x00, 0x03, 'a', 'b', 'c', 0x34, 0x12}, false, "abc"},
      {{0x00, 0x03, 'a', 'b', 'c', 0x12, 0x34}, true, "abc"},
      {{0x00, 0x00, 0x34, 0x12}, false, ""},
      {{0x00, 0x04, 'a', 'b', 'c'}, false, nullptr},  // one byte short
      {{0x00}, false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes.size());
    Stream s(c.bytes);
    s->SetByteSwap(c.bigEndian);
    char* text = SG_ReadString(s.get());
    EXPECT_EQ(s->GetByteSwap(), c.bigEndian);  // the order is given back
    if (c.text == nullptr) {
      EXPECT_EQ(text, nullptr);
      EXPECT_TRUE(s->GetFail());
      continue;
    }
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, c.text);
    // The caller owns the returned text and frees it with delete[].
    delete[] text;
    EXPECT_EQ(s->ReadUInt16(), 0x1234);  // read in the stream's own order
  }
}

TEST_F(SpriteDbTest, ArchetypeRoundTrip) {
  std::vector<u8> bytes;
  std::string error;
  ASSERT_TRUE(spritedb::WriteArchetype(SmallArchetype(), 10, &bytes, &error)) << error;
  Stream s(bytes);
  SG_Archetype a;
  ASSERT_TRUE(a.Read(s.get(), 10));
  // Nothing is left over, so the reader takes exactly the bytes the writer produced.
  EXPECT_EQ(s->Available(), 0u);
  ASSERT_EQ(a.GetLayerCount(), 2);
  ASSERT_EQ(a.GetFrameCount(), 1);
  ASSERT_EQ(a.GetAnimationCount(), 1);
  ASSERT_EQ(a.GetCharacterCount(), 2);
  const SG_Layer* l0 = a.GetLayer(0);
  ASSERT_EQ(l0->m_placementCount, 2);
  EXPECT_EQ(l0->GetPlacement(1)->m_id, 11);
  EXPECT_EQ(l0->GetPlacement(1)->m_x, -3);
  EXPECT_EQ(l0->GetPlacement(1)->m_y, -4);
  // Index 2 equals the placement count, so the result is null.
  EXPECT_EQ(l0->GetPlacement(2), nullptr);
  EXPECT_EQ(a.GetFrame(0)->GetPlacement(0)->m_id, 1);
  const SG_Animation* an = a.GetAnimation(0);
  EXPECT_EQ(an->transformsSupported, 0x05);
  ASSERT_EQ(an->m_frameCount, 2);
  // 10 hundredths gives 100 ms. For the second frame, 70000 ms truncated to 16 bits is 70000 -
  // 65536 = 4464.
  EXPECT_EQ(an->m_pDurations[0], 100);
  // 7000 hundredths = 70000 ms, kept in 16 bits.
  EXPECT_EQ(an->m_pDurations[1], 4464);
  const SG_Character* c0 = a.GetCharacter(0);
  EXPECT_EQ(c0->m_loaded, 0);
  EXPECT_EQ(c0->m_spritemapID, -1);
  // A set for 10 sprites takes (10 + 7) / 8 = 2 bytes.
  EXPECT_EQ(c0->m_spriteSet.GetByteSize(), 2u);
  EXPECT_EQ(c0->m_spriteSet.GetSetCount(), 2u);
  EXPECT_TRUE(c0->m_spriteSet.Test(9));
  EXPECT_EQ(a.GetCharacter(1)->m_spritemapID, 2);
}

TEST_F(SpriteDbTest, CharacterIgnoresBitsBeyondTheSpriteCount) {
  // 10 image sprites: two bytes; bits 10..15 of the second byte are set.
  Stream s({0x01, 0xFE, 0xFF});
  SG_Character c;
  ASSERT_TRUE(c.Read(s.get(), 10));
  EXPECT_EQ(c.m_spriteSet.GetCapacity(), 10u);
  EXPECT_EQ(c.m_spriteSet.GetSetCount(), 2u);  // bits 0 and 9
  EXPECT_TRUE(c.m_spriteSet.Test(9));
  EXPECT_FALSE(c.m_spriteSet.Test(8));
  EXPECT_FALSE(c.m_spriteSet.Test(10));
  EXPECT_EQ(c.m_spritemapID, -1);
}

TEST_F(SpriteDbTest, AccessorsAssertAndGiveNothingPastTheCount) {
  // A default archetype has every count at zero, so index 0 is already out of range for each
  // table.
  SG_Archetype a;
  AssertReset();
  EXPECT_EQ(a.GetLayer(0), nullptr);
  EXPECT_STREQ(AssertGetLastExpression(), "idx < layerCount");
  EXPECT_EQ(a.GetFrame(3), nullptr);
  EXPECT_STREQ(AssertGetLastExpression(), "idx < frameCount");
  EXPECT_EQ(a.GetAnimation(0), nullptr);
  EXPECT_STREQ(AssertGetLastExpression(), "idx < animationCount");
  EXPECT_EQ(a.GetCharacter(0), nullptr);
  EXPECT_STREQ(AssertGetLastExpression(), "idx < characterCount");
  EXPECT_EQ(AssertGetCount(), 4u);
}

TEST_F(SpriteDbTest, EveryTruncationOfAnArchetypeFailsCleanly) {
  std::vector<u8> bytes;
  std::string error;
  ASSERT_TRUE(spritedb::WriteArchetype(SmallArchetype(), 10, &bytes, &error)) << error;
  // The stream is cut at every length from 1 byte up to one byte short of the full record.
  for (size_t n = 1; n < bytes.size(); ++n) {
    SCOPED_TRACE(n);
    Stream s(std::vector<u8>(bytes.begin(), bytes.begin() + static_cast<long>(n)));
    SG_Archetype a;
    EXPECT_FALSE(a.Read(s.get(), 10));
    // A table is complete or absent: never a count without its records.
    for (u32 i = 0; i < a.layerCount; ++i) ASSERT_NE(a.m_ppLayers[i], nullptr);
    for (u32 i = 0; i < a.frameCount; ++i) ASSERT_NE(a.m_ppFrames[i], nullptr);
    for (u32 i = 0; i < a.animationCount; ++i) ASSERT_NE(a.m_ppAnimations[i], nullptr);
    // Characters are never kept after a failed read, whatever point the data stopped at.
    EXPECT_EQ(a.characterCount, 0);
  }
  EXPECT_EQ(AssertGetCount(), 0u);  // readers never assert on data
}

TEST_F(SpriteDbTest, HugeCountsInShortStreamsAreRefusedBeforeAllocating) {
  struct Case {
    const char* name;
    std::vector<u8> bytes;
  };
  // In each case the count of one table is far larger than the few bytes left in the stream could
  // hold. The read must fail from that comparison rather than from first allocating tables sized
  // for 60000 sprites per character.
  const std::vector<Case> cases = {
      {"layers", {0xFF, 0xFF, 1}},
      {"frames", {0, 0, 0xFF, 0xFF}},
      {"animations", {0, 0, 0, 0, 0xFF, 0xFF, 0, 0}},
      {"characters", {0, 0, 0, 0, 0, 0, 0xFF, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Stream s(c.bytes);
    SG_Archetype a;
    EXPECT_FALSE(a.Read(s.get(), 60000));
    EXPECT_EQ(a.layerCount + a.frameCount + a.animationCount + a.characterCount, 0);
  }
  // 65535 entries declared with only three bytes behind the count.
  Stream m({0xFF, 0xFF, 1, 2, 3});
  SG_Spritemap map;
  EXPECT_FALSE(map.Read(m.get()));
  EXPECT_EQ(map.m_entryCount, 0);
  EXPECT_EQ(map.m_ppEntries, nullptr);
}

TEST_F(SpriteDbTest, SpritemapFindsByBinarySearch) {
  std::vector<u8> bytes;
  std::string error;
  spritedb::Database db;
  // Each entry maps its key to ten times the key, so a found entry can be checked against the key
  // it was found by.
  db.spritemaps = {{{{2, 20, 0, 1, 1}, {5, 50, 1, 2, 2}, {9, 90, 2, 3, 3}, {14, 140, 0, 4, 4}}}};
  ASSERT_TRUE(spritedb::WriteDatabase(db, &bytes, &error));
  // The spritemap starts after: u8 0 palettes, u16 unused, three u16 counts, u8 count.
  Stream s(std::vector<u8>(bytes.begin() + 10, bytes.end()));
  SG_Spritemap map;
  ASSERT_TRUE(map.Read(s.get()));
  ASSERT_EQ(map.m_entryCount, 4);
  for (u16 key : {2, 5, 9, 14}) {
    const SG_SpritemapEntry* e = map.Find(key);
    ASSERT_NE(e, nullptr) << key;
    EXPECT_EQ(e->m_mappedSpriteID, key * 10);
  }
  // The misses fall before the first key (0), between keys (3, 10), after the last key (15) and at
  // the largest u16 (0xFFFF).
  for (u16 key : {0, 3, 10, 15, 0xFFFF}) EXPECT_EQ(map.Find(key), nullptr) << key;
  EXPECT_EQ(map.Find(9)->m_mode, 2u);
}

TEST_F(SpriteDbTest, BitSetCountsChangesOnly) {
  // A capacity of 12 needs 2 bytes.
  SG_BitSet b(12);
  EXPECT_EQ(b.GetCapacity(), 12u);
  EXPECT_EQ(b.GetByteSize(), 2u);
  b.Set(3, true);
  // Setting a bit that is already set does not change the count, and the same holds for clearing a
  // clear bit.
  b.Set(3, true);
  b.Set(11, true);
  EXPECT_EQ(b.GetSetCount(), 2u);
  // The clear count is the capacity minus the set count: 12 - 2 = 10.
  EXPECT_EQ(b.GetClearCount(), 10u);
  b.Set(3, false);
  b.Set(3, false);
  EXPECT_EQ(b.GetSetCount(), 1u);
  EXPECT_TRUE(b.Test(11));
  EXPECT_FALSE(b.Test(3));
  EXPECT_EQ(AssertGetCount(), 0u);
  // Beyond the capacity: asserted, nothing written (bit 12 would be in the
  // allocated second byte).
  b.Set(12, true);
  EXPECT_STREQ(AssertGetLastExpression(), "index < m_logicalCapacity");
  EXPECT_EQ(b.GetSetCount(), 1u);
  // Bit 11 is bit 3 of byte 1, giving 0x08. The refused bit 12 would have been 0x10 in the same
  // byte.
  EXPECT_EQ(b.GetBytes()[1], 0x08);
  EXPECT_FALSE(b.Test(12));
  b.Set(1000000, true);
  // A far-out index asserts in the same way, which makes two asserts in all.
  EXPECT_EQ(AssertGetCount(), 2u);
  SG_BitSet empty;
  // A default-constructed set has no capacity, so testing bit 0 is false.
  EXPECT_FALSE(empty.Test(0));
}

TEST_F(SpriteDbTest, SquareTransformsOnRectangles) {
  struct Case {
    u8 t;
    i32 x, y, w, h;
  };
  // Sprite (10, 4, 20, 6) under every transform.
  const Case cases[] = {
      {0, 10, 4, 20, 6},    {1, 10, -10, 20, 6}, {2, -30, 4, 20, 6},  {3, -30, -10, 20, 6},
      {4, 4, 10, 6, 20},    {5, -10, 10, 6, 20}, {6, 4, -30, 6, 20},  {7, -10, -30, 6, 20},
  };
  for (const Case& c : cases) {
    // The flips act in the sprite's own axes first, and then transform bit 4 swaps x with y and w
    // with h. For example, transform 5 flips y to -(4 + 6) = -10, and the transpose then gives
    // (-10, 10, 6, 20). Bit 1 flips y, bit 2 flips x: 10 becomes -(10 + 20) = -30.
    i32 x = 10, y = 4, w = 20, h = 6;
    SquareTransform::ApplyToRect(c.t, x, y, w, h);
    EXPECT_EQ(x, c.x) << int(c.t);
    EXPECT_EQ(y, c.y) << int(c.t);
    EXPECT_EQ(w, c.w) << int(c.t);
    EXPECT_EQ(h, c.h) << int(c.t);
  }
  EXPECT_EQ(SquareTransform::Combine(2, 4), 5);  // horizontal flip over a transpose
  // Each result is another transform from 0 to 7, and 0 acts as the identity on either side.
  EXPECT_EQ(SquareTransform::Combine(1, 4), 6);
  EXPECT_EQ(SquareTransform::Combine(2, 1), 3);
  EXPECT_EQ(SquareTransform::Combine(0, 7), 7);
  EXPECT_EQ(SquareTransform::Combine(4, 0), 4);
  // Transform t is allowed when bit t of the mask is set. The mask 0x81 holds transforms 0 and 7,
  // and 8 is outside the eight transforms.
  EXPECT_TRUE(SquareTransform::BitFieldContainsTransform(0x81, 7));
  EXPECT_FALSE(SquareTransform::BitFieldContainsTransform(0x81, 1));
  EXPECT_FALSE(SquareTransform::BitFieldContainsTransform(0xFF, 8));
}

TEST_F(SpriteDbTest, ImageHolderChoosesHalfAndMirrorFlags) {
  SG_ImageHolder h;
  int plainStorage = 0;
  int transposedStorage = 0;
  // The two addresses are only compared with what ChooseImage returns; they are never used as
  // surfaces.
  ICRenderSurface* plain = reinterpret_cast<ICRenderSurface*>(&plainStorage);
  ICRenderSurface* transposed = reinterpret_cast<ICRenderSurface*>(&transposedStorage);
  h.m_pSrcImage = plain;
  h.m_pSrcImageTransposed = transposed;
  // Transforms 4 to 7 take the transposed image, so their flags come out in a different order from
  // those of transforms 0 to 3.
  const u32 expectedFlags[8] = {0, 2, 1, 3, 0, 1, 2, 3};
  for (u8 t = 0; t < 8; ++t) {
    // The starting value 99 shows that ChooseImage writes the flags on every call.
    u32 flags = 99;
    EXPECT_EQ(h.ChooseImage(t, &flags), t >= 4 ? transposed : plain) << int(t);
    EXPECT_EQ(flags, expectedFlags[t]) << int(t);
  }
  // Not owned here: forget them before the holder is destroyed.
  h.m_pSrcImage = nullptr;
  h.m_pSrcImageTransposed = nullptr;
}

}  // namespace
