// The archive reader and the aggregate directory, on archives that bigpack
// builds in memory for each test.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "BigPack.h"
#include "CAggregateTable.h"
#include "CArrayInputStream.h"
#include "CBigFileReader.h"
#include "CMemoryFile.h"
#include "Debug.h"

namespace {

using bigpack::Aggregate;
using bigpack::Archive;
using bigpack::Layout;
using bigpack::Member;
using bigpack::Resource;

// Copies the characters of s without a terminating zero, so Bytes("x") has size 1 and
// Bytes("payload!") has size 8.
std::vector<u8> Bytes(const std::string& s) { return std::vector<u8>(s.begin(), s.end()); }

// A payload that differs for every key and compresses well.
std::vector<u8> PayloadFor(u32 key, size_t size = 40) {
  // Builds the buffer up front and fills every byte from key and position alone, so the same call
  // always gives the same bytes.
  std::vector<u8> v(size);
  // Byte i is key*7 + i%13 truncated to 8 bits, repeating every 13 bytes; for key 2, byte 15 is 14
  // + 2 = 16.
  for (size_t i = 0; i < size; ++i) v[i] = static_cast<u8>(key * 7 + (i % 13));
  return v;
}

// Sets only id, attribute and data; every other Resource field keeps its default, and the callers
// set headerSize, compressed or isAggregate afterwards where they need them.
Resource Stored(u32 id, std::vector<u8> data, u32 attribute = 0) {
  Resource r;
  r.id = id;
  r.attribute = attribute;
  r.data = std::move(data);
  return r;
}

// A write failure is recorded as a non-fatal expectation carrying bigpack's error text, and the
// bytes are returned either way. A non-null layout is passed through so tests can find where the
// archive's parts lie.
std::vector<u8> Build(const Archive& archive, Layout* layout = nullptr) {
  std::vector<u8> bytes;
  std::string error;
  EXPECT_TRUE(bigpack::WriteArchive(archive, &bytes, &error, layout)) << error;
  return bytes;
}

// Little-endian: Put32(b, 12, 0x40000000) writes 00 00 00 40 into bytes 12..15. at() throws
// std::out_of_range when a patch runs past the end of the buffer.
void Put32(std::vector<u8>& b, size_t at, u32 v) {
  for (int i = 0; i < 4; ++i) b.at(at + i) = static_cast<u8>(v >> (8 * i));
}
// Only the low 16 bits of v are written; anything above them is dropped.
void Put16(std::vector<u8>& b, size_t at, u32 v) {
  b.at(at) = static_cast<u8>(v);
  b.at(at + 1) = static_cast<u8>(v >> 8);
}
// Little-endian read; the top byte is cast to u32 before the 24-bit shift so the word is assembled
// as unsigned.
u32 Get32(const std::vector<u8>& b, size_t at) {
  return b.at(at) | b.at(at + 1) << 8 | b.at(at + 2) << 16 | static_cast<u32>(b.at(at + 3)) << 24;
}

// Reads whatever the stream has left.
std::vector<u8> ReadAll(CInputStream& s) {
  // Sizes the buffer to what is still available and reads it in one call; the caller checks
  // GetFail itself.
  std::vector<u8> out(s.Available());
  // An empty stream skips Read entirely.
  if (!out.empty()) s.Read(out.data(), static_cast<u32>(out.size()));
  return out;
}

bool OpenBytes(CBigFileReader& reader, const std::vector<u8>& bytes) {
  // Every test opens its archive from memory through this call.
  return reader.Open(new CMemoryFile(bytes));
}

// Loads id and returns its payload; empty with *ok false on failure.
std::vector<u8> LoadBytes(CBigFileReader& reader, u32 id, bool* ok = nullptr) {
  CInputStream window;
  // There are two ways to fail: Load refusing the id, or the window failing while its bytes are
  // read, as corrupt compressed data does. Both return an empty vector with *ok false.
  const bool loaded = reader.Load(id, &window);
  if (ok != nullptr) *ok = loaded;
  if (!loaded) return {};
  std::vector<u8> out = ReadAll(window);
  // Load can succeed and the read still fail later, so the window's fail flag is checked after
  // ReadAll.
  if (window.GetFail()) {
    if (ok != nullptr) *ok = false;
    return {};
  }
  return out;
}

// Bit 29 marks an id as a member of an aggregate rather than a plain resource.
constexpr u32 kMember = 0x20000000;
// The aggregate number goes at bit 16 and the key in the low bits; MemberId(32, 1) is 0x20000000 |
// 0x200000 | 1 = 0x20200001. Neither part is masked.
u32 MemberId(u32 aggregate, u32 key) { return kMember | (aggregate << 16) | key; }

class BigFileTest : public ::testing::Test {
 protected:
  // The assertion counter and last expression are cleared before and after each test, so
  // AssertGetCount and AssertGetLastExpression report only that test's assertions.
  void SetUp() override { AssertReset(); }
  void TearDown() override { AssertReset(); }
};

// ---- the id table -----------------------------------------------------------

TEST_F(BigFileTest, SortedKeysFindEveryResourceAndIgnoreTheHighBits) {
  Archive a;
  // Given out of order, including 0 and the largest 15-bit key, so the table must end up sorted
  // for the lookups below.
  const u32 keys[] = {300, 5, 0x7FFF, 17, 0};
  // Each attribute is 0x1000 + key, so a lookup that hits the wrong entry returns a different
  // attribute.
  for (u32 k : keys) a.resources.push_back(Stored(k, PayloadFor(k), 0x1000 + k));
  CBigFileReader reader;
  ASSERT_TRUE(OpenBytes(reader, Build(a)));
  EXPECT_EQ(reader.GetClassId(), 0xAA37812Du);
  // A key table has one entry per key, so the id count equals the resource count.
  EXPECT_EQ(reader.GetIdCount(), 5u);
  EXPECT_EQ(reader.GetResourceCount(), 5u);

  for (u32 k : keys) {
    bool ok = false;
    EXPECT_EQ(LoadBytes(reader, k, &ok), PayloadFor(k)) << k;
    EXPECT_TRUE(ok);
    EXPECT_EQ(reader.GetResourceAttribute(k), 0x1000 + k);
    // Type, aggregate-number and bit-15 bits take no part in the lookup.
    EXPECT_EQ(LoadBytes(reader, k | 0x1F008000u), PayloadFor(k)) << k;
    // These bits sit where MemberId puts an aggregate number, but without bit 29 they play no part
    // in the lookup.
    EXPECT_EQ(reader.GetResourceAttribute(k | 0x03450000u), 0x1000 + k);
  }
  // Keys in ascending order give indices 0..4.
  EXPECT_EQ(reader.FindIndex(0), 0);
  // Sorted, the keys are 0, 5, 17, 300, 0x7FFF, so 17 is third.
  EXPECT_EQ(reader.FindIndex(17), 2);
  EXPECT_EQ(reader.FindIndex(0x7FFF), 4);
  // None of the successful lookups above fired an assertion.
  EXPECT_EQ(AssertGetCount(), 0u);

  // A key that is not there: false with the assertion, 0 from the queries.
  for (u32 missing : {1u, 6u, 299u, 301u, 0x7FFEu}) {
    // Reset on each pass so the expression checked below belongs to this missing key alone.
    AssertReset();
    bool ok = true;
    LoadBytes(reader, missing, &ok);
    EXPECT_FALSE(ok) << missing;
    EXPECT_STREQ(AssertGetLastExpression(), "success");
    // A missing key gives attribute 0, the same as a present key stored with attribute 0.
    EXPECT_EQ(reader.GetResourceAttribute(missing), 0u);
    EXPECT_EQ(reader.GetResourceSize(missing), 0u);
    EXPECT_EQ(reader.FindIndex(missing), -1);
  }
}

TEST_F(BigFileTest, SortedKeysAreSearchedAsSignedWords) {
  // A table sorted as signed words: three words with bit 31 set (no key can
  // be one) before the keys 4 and 5. An unsigned search turns away from them.
  Archive a;
  // Keys 1..5 are written as the first five words of the id table.
  for (u32 k = 1; k <= 5; ++k) a.resources.push_back(Stored(k, PayloadFor(k)));
  Layout layout;
  std::vector<u8> bytes = Build(a, &layout);
  const u32 high[] = {0x80000000u, 0x90000000u, 0xA0000000u};
  // Keys 1, 2 and 3 are overwritten with words that are negative as signed values. The table stays
  // sorted that way, but as unsigned values these words lie above 5.
  for (u32 i = 0; i < 3; ++i) Put32(bytes, layout.idTableOffset + 4 * i, high[i]);
  CBigFileReader reader;
  ASSERT_TRUE(OpenBytes(reader, bytes));
  struct Case {
    u32 key;
    i32 index;
  };
  // Keys 4 and 5 keep indices 3 and 4; key 1 was overwritten and is no longer found.
  const Case cases[] = {{4, 3}, {5, 4}, {1, -1}};
  for (const Case& c : cases) {
    EXPECT_EQ(reader.FindIndex(c.key), c.index) << c.key;
    if (c.index >= 0) {
      // The offset table was left alone, so index 3 still holds the payload stored for key 4.
      EXPECT_EQ(LoadBytes(reader, c.key), PayloadFor(c.key)) << c.key;
    }
  }
}

TEST_F(BigFileTest, RangeTablesTakeTheFirstRangeThatHoldsTheKey) {
  Archive a;
  a.rangeTable = true;
  // Resource i is stored with key i, so the payload a lookup returns shows which index it reached.
  for (u32 k = 0; k < 8; ++k) a.resources.push_back(Stored(k, PayloadFor(k)));
  // Keys 10-14 are indices 0-4; keys 12-14 are also in the second record
  // (indices 5-7) but the first record wins; 20-21 are 6-7; 30-39 reach
  // beyond the archive from key 32 on.
  a.ranges = {{10, 5, 0}, {12, 3, 5}, {20, 2, 6}, {30, 10, 5}};
  CBigFileReader reader;
  ASSERT_TRUE(OpenBytes(reader, Build(a)));
  // A range table counts records, not keys.
  EXPECT_EQ(reader.GetIdCount(), 4u);

  struct Case {
    u32 key;
    i32 index;
  };
  const Case cases[] = {{10, 0}, {11, 1}, {12, 2}, {13, 3}, {14, 4}, {20, 6}, {21, 7}, {30, 5}, {31, 6}, {32, 7}};
  for (const Case& c : cases) {
    EXPECT_EQ(reader.FindIndex(c.key), c.index) << c.key;
    EXPECT_EQ(LoadBytes(reader, c.key), PayloadFor(static_cast<u32>(c.index))) << c.key;
  }
  EXPECT_EQ(AssertGetCount(), 0u);
  // Not in any record, or an index at or beyond N.
  for (u32 key : {0u, 9u, 15u, 19u, 22u, 33u, 39u, 40u}) {
    bool ok = true;
    LoadBytes(reader, key, &ok);
    EXPECT_FALSE(ok) << key;
    EXPECT_EQ(reader.GetResourceSize(key), 0u) << key;
  }
}

TEST_F(BigFileTest, RangeTablesMadeFromRunsOfKeys) {
  Archive a;
  a.rangeTable = true;
  const u32 keys[] = {1, 2, 3, 10, 11, 500, 0x7FFF};
  for (u32 k : keys) a.resources.push_back(Stored(k, PayloadFor(k)));
  CBigFileReader reader;
  ASSERT_TRUE(OpenBytes(reader, Build(a)));
  // The writer turns each run of consecutive keys into one record, so seven keys make four
  // records.
  EXPECT_EQ(reader.GetIdCount(), 4u);  // 1-3, 10-11, 500, 0x7FFF
  for (u32 k : keys) EXPECT_EQ(LoadBytes(reader, k), PayloadFor(k)) << k;
  // Key 4 lies in the gap just after the first run.
  EXPECT_EQ(reader.FindIndex(4), -1);
}

TEST_F(BigFileTest, AnEmptyIdTableFindsNothing) {
  // An archive without resources.
  CBigFileReader reader;
  // An archive with no resources still opens.
  ASSERT_TRUE(OpenBytes(reader, Build(Archive())));
  EXPECT_EQ(reader.GetResourceCount(), 0u);
  bool ok = true;
  LoadBytes(reader, 0, &ok);
  EXPECT_FALSE(ok);

  // Resources present but an id table entry count of 0.
  Archive a;
  for (u32 k = 0; k < 3; ++k) a.resources.push_back(Stored(k, PayloadFor(k)));
  std::vector<u8> bytes = Build(a);
  // Byte 12 of the header is the id table's entry count; with 0 the table is empty even though
  // three resources exist.
  Put32(bytes, 12, 0);
  // Open still succeeds, and every lookup fails.
  ASSERT_TRUE(OpenBytes(reader, bytes));
  for (u32 k = 0; k < 3; ++k) {
    LoadBytes(reader, k, &ok);
    EXPECT_FALSE(ok) << k;
  }
}

TEST_F(BigFileTest, WithoutAnOpenArchiveEverythingFails) {
  CBigFileReader reader;
  CInputStream window;
  EXPECT_FALSE(reader.IsOpen());
  EXPECT_FALSE(reader.Load(0, &window));
  // A null file is refused.
  EXPECT_FALSE(reader.Open(static_cast<ICFile*>(nullptr)));
  EXPECT_EQ(reader.GetResourceAttribute(0), 0u);
  EXPECT_EQ(reader.GetResourceSize(0), 0u);

  Archive a;
  a.resources.push_back(Stored(1, PayloadFor(1)));
  ASSERT_TRUE(OpenBytes(reader, Build(a)));
  // The window is taken before Close so that its state after Close can be checked.
  EXPECT_TRUE(reader.Load(1, &window));
  reader.Close();
  EXPECT_FALSE(reader.IsOpen());
  // Close resets the counts to 0, as on a reader that was never opened.
  EXPECT_EQ(reader.GetResourceCount(), 0u);
  EXPECT_EQ(reader.GetIdCount(), 0u);
  // The old window now reads nothing.
  EXPECT_EQ(window.Available(), 0u);
  // The reader stays closed until Open is called again.
  EXPECT_FALSE(reader.Load(1, &window));
}

// ---- entries ----------------------------------------------------------------

TEST_F(BigFileTest, ResourceSizeIncludesTheHeaderAndTheWindowOnlyThePayload) {
  Archive a;
  Resource r = Stored(7, Bytes("payload!"));
  // The entry's first u16 is its header size, so a value of 12 puts the payload 12 bytes after the
  // entry start.
  r.headerSize = 12;  // 8 further header bytes are skipped
  a.resources.push_back(r);
  a.resources.push_back(Stored(8, Bytes("x")));
  CBigFileReader reader;
  ASSERT_TRUE(OpenBytes(reader, Build(a)));
  // GetResourceSize counts the header as well: 12 + 8 = 20, and for key 8 the default 4-byte
  // header gives 4 + 1 = 5.
  EXPECT_EQ(reader.GetResourceSize(7), 12u + 8u);
  EXPECT_EQ(reader.GetResourceSize(8), 4u + 1u);
  CInputStream window;
  ASSERT_TRUE(reader.Load(7, &window));
  // The window covers only the payload, 8 bytes.
  EXPECT_EQ(window.GetSize(), 8u);
  EXPECT_EQ(ReadAll(window), Bytes("payload!"));
}

TEST_F(BigFileTest, CompressedEntriesInflateAsTheyAreRead) {
  std::vector<u8> big;
  // A 9-character cycle shifted by one for each 1000 bytes: 20000 bytes in 20 blocks that deflate
  // shrinks a lot.
  for (u32 i = 0; i < 20000; ++i) big.push_back(static_cast<u8>("strumvale"[i % 9] + (i / 1000)));
  Archive a;
  Resource r = Stored(40, big, 0xB717945F);
  r.compressed = true;
  a.resources.push_back(r);
  r = Stored(41, Bytes("tiny"));
  r.compressed = true;
  r.headerSize = 6;
  a.resources.push_back(r);
  Layout layout;
  std::vector<u8> bytes = Build(a, &layout);

  CBigFileReader reader;
  ASSERT_TRUE(OpenBytes(reader, bytes));
  CInputStream window;
  ASSERT_TRUE(reader.Load(40, &window));
  // The window reports the inflated size, not the stored size.
  EXPECT_EQ(window.GetSize(), 20000u);
  // Read in odd pieces across the inflater's buffers.
  std::vector<u8> got;
  u8 piece[777];
  while (window.Available() > 0) {
    // Takes 777 bytes at a time: 25 full pieces make 19425 bytes, and the last piece is 575 bytes.
    const u32 n = window.Available() < sizeof(piece) ? window.Available() : static_cast<u32>(sizeof(piece));
    window.Read(piece, n);
    got.insert(got.end(), piece, piece + n);
  }
  EXPECT_FALSE(window.GetFail());
  EXPECT_EQ(got, big);
  // The entry is much smaller than the payload it inflates to; its size is
  // header + the two size words + the zlib data.
  const u32 entrySize = layout.entryOffsets[1] - layout.entryOffsets[0];
  EXPECT_LT(entrySize, 2000u);
  EXPECT_EQ(reader.GetResourceSize(40), entrySize);
  // The compressed-size word sits 8 bytes into the entry, after the 4-byte header and the
  // uncompressed-size word, and equals the entry size minus those 12 bytes.
  EXPECT_EQ(Get32(bytes, layout.entryOffsets[0] + 8), entrySize - 12);
  EXPECT_EQ(reader.GetResourceAttribute(40), 0xB717945Fu);
  // A compressed entry whose header is 6 bytes instead of 4 still inflates.
  EXPECT_EQ(LoadBytes(reader, 41), Bytes("tiny"));
  EXPECT_EQ(AssertGetCount(), 0u);
}

TEST_F(BigFileTest, ACompressedSizeThatDiffersFromTheSpanIsRefused) {
  Archive a;
  Resource r = Stored(3, PayloadFor(3, 500));
  r.compressed = true;
  a.resources.push_back(r);
  a.resources.push_back(Stored(4, PayloadFor(4)));
  Layout layout;
  const std::vector<u8> good = Build(a, &layout);
  // The compressed-size word: 4 header bytes plus 4 for the uncompressed size.
  const size_t sizeField = layout.entryOffsets[0] + 4 + 4;
  const u32 compressed = Get32(good, sizeField);
  // One value either side of the true span, plus 0 and the all-ones word. None of them matches the
  // span, so Load must refuse each.
  for (u32 wrong : {compressed - 1, compressed + 1, 0u, 0xFFFFFFFFu}) {
    std::vector<u8> bytes = good;
    Put32(bytes, sizeField, wrong);
    CBigFileReader reader;
    ASSERT_TRUE(OpenBytes(reader, bytes));
    AssertReset();
    bool ok = true;
    LoadBytes(reader, 3, &ok);
    EXPECT_FALSE(ok) << wrong;
    EXPECT_STREQ(AssertGetLastExpression(), "success");
    // The refusal leaves the reader usable: the next resource still loads.
    EXPECT_EQ(LoadBytes(reader, 4), PayloadFor(4));
  }
}

TEST_F(BigFileTest, AnEmptyPayloadIsFalse) {
  Archive a;
  a.resources.push_back(Stored(1, {}));
  Resource r = Stored(2, {});
  r.headerSize = 9;
  a.resources.push_back(r);
  r = Stored(3, {});
  r.compressed = true;
  a.resources.push_back(r);
  CBigFileReader reader;
  ASSERT_TRUE(OpenBytes(reader, Build(a)));
  for (u32 k : {1u, 2u, 3u}) {
    CInputStream window;
    // The three forms of empty payload — plain, with a longer header, and compressed — are all
    // refused, and the window is left unopened.
    EXPECT_FALSE(reader.Load(k, &window)) << k;
    EXPECT_FALSE(window.IsOpen());
  }
  // The sizes still count the header: 4, and 9 for the resource with the longer header.
  EXPECT_EQ(reader.GetResourceSize(1), 4u);
  EXPECT_EQ(reader.GetResourceSize(2), 9u);
}

// ---- aggregates -------------------------------------------------------------

// Every combination of the three directory flags, stored and compressed.
TEST_F(BigFileTest, AggregatesInEveryFlagForm) {
  // Bits 0..2 of form pick the three flags and bit 3 picks compression; for example 13 = 8|4|1 is
  // consecutive keys with attributes, compressed.
  for (u32 form = 0; form < 16; ++form) {
    const u16 flags = static_cast<u16>(((form & 1) ? bigpack::kAggregateConsecutive : 0) |
                                       ((form & 2) ? bigpack::kAggregateWideOffsets : 0) |
                                       ((form & 4) ? bigpack::kAggregateAttributes : 0));
    const bool compressed = (form & 8) != 0;
    const bool consecutive = (flags & bigpack::kAggregateConsecutive) != 0;
    const bool attributes = (flags & bigpack::kAggregateAttributes) != 0;
    SCOPED_TRACE(testing::Message() << "flags 0x" << std::hex << flags << (compressed ? " zlib" : " stored"));
    AssertReset();

    Resource agg;
    // The archive finds this resource by key 32; MemberId uses 32 as the aggregate number.
    agg.id = 0x0A000020;  // key 32, a type in the high bits
    agg.attribute = 0x521B2402;
    agg.isAggregate = true;
    agg.compressed = compressed;
    agg.aggregate.flags = flags;
    const u32 keys[] = {100, 101, 102, 103};
    // Out of order and spread across the key range, for the forms without consecutive keys.
    const u32 loose[] = {7, 3, 0x7FFF, 100};
    for (u32 i = 0; i < 4; ++i) {
      Member m;
      m.key = consecutive ? keys[i] : loose[i];
      m.attribute = 0x5000 + i;
      // Member 2 has a 10-byte header, the others 4. The data sizes are 3, 53, 103 and 153.
      m.headerSize = static_cast<u16>(i == 2 ? 10 : 4);
      m.data = PayloadFor(m.key, 3 + i * 50);
      agg.aggregate.members.push_back(m);
    }
    Archive a;
    a.resources.push_back(Stored(1, PayloadFor(1)));
    a.resources.push_back(agg);
    CBigFileReader reader;
    ASSERT_TRUE(OpenBytes(reader, Build(a)));
    const u32 aggregateIds[] = {0x0A000020};
    // The list is searched for an id whose low key equals the member id's aggregate number; here
    // 32 picks 0x0A000020.
    reader.SetAggregateTable(aggregateIds, 1);
    EXPECT_EQ(reader.GetAggregateId(MemberId(32, 1)), 0x0A000020u);

    for (const Member& m : agg.aggregate.members) {
      // The extra bit 24 does not disturb member lookup.
      const u32 id = MemberId(32, m.key) | 0x01000000;
      EXPECT_EQ(LoadBytes(reader, id), m.data) << m.key;
      EXPECT_EQ(reader.GetLoadedAggregateId(), 0x0A000020u);
      // Attributes are only reported when the aggregate carries the attribute flag; otherwise they
      // are 0.
      EXPECT_EQ(reader.GetResourceAttribute(id), attributes ? m.attribute : 0u) << m.key;
      EXPECT_EQ(reader.GetResourceSize(id), m.headerSize + m.data.size()) << m.key;
    }
    EXPECT_EQ(AssertGetCount(), 0u);
    // A key the aggregate does not hold.
    bool ok = true;
    LoadBytes(reader, MemberId(32, 55), &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(reader.GetResourceAttribute(MemberId(32, 55)), 0u);
    EXPECT_EQ(reader.GetResourceSize(MemberId(32, 55)), 0u);

    // The aggregate resource kind reads the whole payload with its data.
    CInputStream window;
    // Loading key 32 as a plain id returns the aggregate's whole payload: directory plus member
    // data.
    ASSERT_TRUE(reader.Load(0x20, &window));
    const u32 payload = window.GetSize();
    CAggregateTable table;
    EXPECT_EQ(table.GetClassId(), 0x521B2402u);
    ASSERT_TRUE(table.LoadWithData(&window));
    EXPECT_EQ(table.GetMemberCount(), 4u);
    // The payload divides exactly into the directory and the data.
    EXPECT_EQ(table.GetDirectorySize() + table.GetDataSize(), payload);
    EXPECT_EQ(table.HasAttributes(), attributes);
    u32 expectedOffset = 0;
    for (const Member& m : agg.aggregate.members) {
      // Only the low key takes part in matching; the high bits are ignored.
      EXPECT_TRUE(table.HasMember(m.key | 0x20FF0000));
      // Entries lie back to back in member order, so each offset is the sum of the entry sizes
      // before it. With entries of 7, 57, 113 and 157 bytes, the offsets are 0, 7, 64 and 177.
      EXPECT_EQ(table.GetMemberOffset(m.key), expectedOffset);
      EXPECT_EQ(table.GetMemberSize(m.key), m.headerSize + m.data.size());
      CInputStream member;
      ASSERT_TRUE(table.ReadMember(m.key, &member));
      std::vector<u8> entry = ReadAll(member);
      ASSERT_EQ(entry.size(), m.headerSize + m.data.size());
      // Each member entry begins with its little-endian u16 header size, and the data follows that
      // header.
      EXPECT_EQ(entry[0] | entry[1] << 8, m.headerSize);
      EXPECT_EQ(std::vector<u8>(entry.begin() + m.headerSize, entry.end()), m.data);
      expectedOffset += static_cast<u32>(entry.size());
    }
    EXPECT_FALSE(table.ReadMember(55, &window));
    EXPECT_EQ(table.FindMember(55), -1);
  }
}

TEST_F(BigFileTest, AggregateDirectoryCornerCases) {
  // An aggregate without members parses with a 4-byte directory.
  const u8 empty[] = {0x00, 0x80, 0x00, 0x00};
  CArrayInputStream s;
  s.Open(empty, sizeof(empty));
  CAggregateTable table;
  EXPECT_TRUE(table.Parse(&s));
  EXPECT_EQ(table.GetMemberCount(), 0u);
  EXPECT_EQ(table.GetDirectorySize(), 4u);
  EXPECT_EQ(table.FindMember(0), -1);
  // ... but has no data to load.
  s.Open(empty, sizeof(empty));
  // Nothing follows the directory, so there is no data to load.
  EXPECT_FALSE(table.LoadWithData(&s));
  // A stream with nothing available.
  CInputStream closed;
  // A default stream has nothing available.
  EXPECT_FALSE(table.Parse(&closed));
  EXPECT_FALSE(table.Parse(nullptr));

  // A member with an empty span: present, size 0, nothing to read; without
  // loaded data ReadMember is false as well.
  Aggregate agg;
  // Fields in order: key, attribute, header size, flags, data.
  agg.members.push_back(Member{5, 0, 4, 0, {}});
  agg.members.push_back(Member{6, 0, 4, 0, Bytes("six")});
  std::vector<u8> payload;
  std::string error;
  ASSERT_TRUE(bigpack::BuildAggregatePayload(agg, &payload, &error)) << error;
  // Move the second member's offset onto the first's: the first spans nothing.
  const u32 firstOffset = payload[6] | payload[7] << 8;
  Put16(payload, 10, firstOffset);
  s.Open(payload.data(), static_cast<u32>(payload.size()));
  ASSERT_TRUE(table.Parse(&s));
  CInputStream member;
  // Only Parse has run, so no data is loaded and even member 6 cannot be read.
  EXPECT_FALSE(table.ReadMember(6, &member));
  // Reports the patched directory value.
  EXPECT_EQ(table.GetMemberOffset(6), firstOffset);
  s.Open(payload.data(), static_cast<u32>(payload.size()));
  ASSERT_TRUE(table.LoadWithData(&s));
  EXPECT_EQ(table.GetMemberSize(5), 0u);
  // A member spanning zero bytes is present but cannot be read.
  EXPECT_FALSE(table.ReadMember(5, &member));
  EXPECT_TRUE(table.ReadMember(6, &member));
  // Clear drops the members and the loaded data together.
  table.Clear();
  EXPECT_EQ(table.GetMemberCount(), 0u);
  EXPECT_EQ(table.GetData(), nullptr);
  EXPECT_FALSE(table.HasMember(6));
}

// Texts of two languages; aggregate 255 follows the current locale.
TEST_F(BigFileTest, LocaleMembersFollowTheCurrentLocale) {
  Archive a;
  const char* texts[2][2] = {{"Play", "Quit"}, {"Spielen", "Beenden"}};
  for (u32 l = 0; l < 2; ++l) {
    Resource agg;
    agg.id = 0x100 + l;
    agg.isAggregate = true;
    // The second language is compressed, so a locale switch also moves between stored and
    // compressed directories.
    agg.compressed = l == 1;
    agg.aggregate.flags = bigpack::kAggregateConsecutive | bigpack::kAggregateAttributes;
    for (u32 i = 0; i < 2; ++i) agg.aggregate.members.push_back(Member{5 + i, 0x43735EB4, 4, 0, Bytes(texts[l][i])});
    a.resources.push_back(agg);
  }
  CBigFileReader reader;
  ASSERT_TRUE(OpenBytes(reader, Build(a)));
  const u32 bundles[] = {0x100, 0x101};
  // The list is indexed by locale: locale 0 uses 0x100, locale 1 uses 0x101.
  reader.SetLocaleAggregateTable(bundles, 2);

  // Aggregate number 255 with bit 29, bit 24 and key 5; 0x...0006 is key 6.
  const u32 play = 0x21FF0005;
  const u32 quit = 0x21FF0006;
  EXPECT_EQ(LoadBytes(reader, play), Bytes("Play"));
  EXPECT_EQ(reader.GetLoadedAggregateId(), 0x100u);
  // Changing the locale does not reload the directory; the next member request does.
  reader.SetLocale(1);
  EXPECT_EQ(reader.GetLocale(), 1u);
  // The same id now reads the other language; the directory is reloaded.
  EXPECT_EQ(LoadBytes(reader, play), Bytes("Spielen"));
  EXPECT_EQ(reader.GetLoadedAggregateId(), 0x101u);
  EXPECT_EQ(LoadBytes(reader, quit), Bytes("Beenden"));
  EXPECT_EQ(reader.GetResourceAttribute(quit), 0x43735EB4u);
  reader.SetLocale(0);
  // A size query alone reloads the locale-0 directory: 4 header bytes + "Quit" = 8, where
  // "Beenden" would have given 11.
  EXPECT_EQ(reader.GetResourceSize(quit), 8u);
  EXPECT_EQ(reader.GetLoadedAggregateId(), 0x100u);
  EXPECT_EQ(LoadBytes(reader, quit), Bytes("Quit"));
  EXPECT_EQ(AssertGetCount(), 0u);

  // A locale index beyond the list names no aggregate.
  reader.SetLocale(2);
  EXPECT_EQ(reader.GetAggregateId(play), 0u);
  bool ok = true;
  LoadBytes(reader, play, &ok);
  EXPECT_FALSE(ok);
  EXPECT_EQ(reader.GetResourceAttribute(play), 0u);
}

TEST_F(BigFileTest, MembersOfAnUnknownAggregateFail) {
  Archive a;
  Resource agg;
  agg.id = 9;
  agg.isAggregate = true;
  agg.aggregate.flags = bigpack::kAggregateAttributes;
  agg.aggregate.members.push_back(Member{1, 0x1234, 4, 0, Bytes("one")});
  a.resources.push_back(agg);
  a.resources.push_back(Stored(1, Bytes("plain")));
  CBigFileReader reader;
  ASSERT_TRUE(OpenBytes(reader, Build(a)));
  // No aggregate list yet.
  bool ok = true;
  // With no aggregate list set, no member can be resolved.
  LoadBytes(reader, MemberId(9, 1), &ok);
  EXPECT_FALSE(ok);
  // The first entry resolves aggregate number 7, which the archive does not contain. Aggregate 9
  // is listed twice.
  const u32 ids[] = {0x05000007, 0x00000009, 0x00000009};
  reader.SetAggregateTable(ids, 3);
  EXPECT_EQ(reader.GetAggregateId(MemberId(9, 1)), 9u);
  EXPECT_EQ(reader.GetAggregateId(MemberId(8, 1)), 0u);
  // Without bit 29 the id is not a member, so no aggregate is named.
  EXPECT_EQ(reader.GetAggregateId(0x00090001), 0u);  // not a member
  EXPECT_EQ(LoadBytes(reader, MemberId(9, 1)), Bytes("one"));
  EXPECT_EQ(reader.GetResourceAttribute(MemberId(9, 1)), 0x1234u);
  LoadBytes(reader, MemberId(8, 1), &ok);
  EXPECT_FALSE(ok);
  // A member of an aggregate that cannot be determined has no attribute and
  // no size, even while another aggregate's directory with the same key is
  // cached.
  EXPECT_EQ(reader.GetLoadedAggregateId(), 9u);
  // The cached directory of aggregate 9 also holds key 1, but it is not used for aggregate 8.
  EXPECT_EQ(reader.GetResourceAttribute(MemberId(8, 1)), 0u);
  EXPECT_EQ(reader.GetResourceSize(MemberId(8, 1)), 0u);
  // An aggregate in the list but not in the archive.
  LoadBytes(reader, MemberId(7, 1), &ok);
  EXPECT_FALSE(ok);
  // The failed load also drops the cached directory.
  EXPECT_EQ(reader.GetLoadedAggregateId(), 0u);
  // Without bit 29 the same key is the plain resource.
  EXPECT_EQ(LoadBytes(reader, 0x00090001), Bytes("plain"));
}

TEST_F(BigFileTest, ACompressedFlagOnAMemberIsDeliveredAsStored) {
  Archive a;
  Resource agg;
  agg.id = 4;
  agg.isAggregate = true;
  // Flags 0x80 mark the member as compressed.
  agg.aggregate.members.push_back(Member{2, 0, 4, 0x80, Bytes("raw bytes")});
  a.resources.push_back(agg);
  CBigFileReader reader;
  ASSERT_TRUE(OpenBytes(reader, Build(a)));
  const u32 ids[] = {4};
  reader.SetAggregateTable(ids, 1);
  EXPECT_EQ(LoadBytes(reader, MemberId(4, 2)), Bytes("raw bytes"));
  // The bytes come back as stored, and the load fires exactly one assertion on the flag.
  EXPECT_EQ(AssertGetCount(), 1u);
  EXPECT_STREQ(AssertGetLastExpression(), "!( flags & CBigFileReader_ResourceFlagsCompressed )");
}

TEST_F(BigFileTest, OneDirectoryIsCachedAndReplacedByAnotherAggregate) {
  Archive a;
  for (u32 g = 1; g <= 2; ++g) {
    Resource agg;
    agg.id = g;
    agg.isAggregate = true;
    // Member k of aggregate g carries PayloadFor(g*10 + k), so each member's payload is distinct.
    for (u32 k = 0; k < 3; ++k) agg.aggregate.members.push_back(Member{k, 0, 4, 0, PayloadFor(g * 10 + k)});
    a.resources.push_back(agg);
  }
  a.resources.push_back(Stored(3, PayloadFor(3)));
  CBigFileReader reader;
  ASSERT_TRUE(OpenBytes(reader, Build(a)));
  const u32 ids[] = {1, 2};
  reader.SetAggregateTable(ids, 2);
  EXPECT_EQ(LoadBytes(reader, MemberId(1, 0)), PayloadFor(10));
  // Plain loads leave the cached directory alone.
  EXPECT_EQ(LoadBytes(reader, 3), PayloadFor(3));
  EXPECT_EQ(reader.GetLoadedAggregateId(), 1u);
  EXPECT_EQ(LoadBytes(reader, MemberId(1, 2)), PayloadFor(12));
  // A member of another aggregate replaces the cached directory.
  EXPECT_EQ(LoadBytes(reader, MemberId(2, 1)), PayloadFor(21));
  EXPECT_EQ(reader.GetLoadedAggregateId(), 2u);
  // The table now holds aggregate 2's three members.
  EXPECT_EQ(reader.GetAggregateTable().GetMemberCount(), 3u);
  reader.Close();
  // Close also drops the cached directory.
  EXPECT_EQ(reader.GetLoadedAggregateId(), 0u);
}

// ---- damaged archives -------------------------------------------------------

// A healthy archive with a plain, a compressed and an aggregate resource,
// and where its parts lie.
struct Sample {
  std::vector<u8> bytes;
  Layout layout;
  // layout.keys and layout.entryOffsets run in parallel; a key missing from the layout records a
  // test failure and returns 0.
  size_t EntryOf(u32 key) const {
    for (size_t i = 0; i < layout.keys.size(); ++i) {
      if (layout.keys[i] == key) return layout.entryOffsets[i];
    }
    ADD_FAILURE() << "no key " << key;
    return 0;
  }
};

// Keys 1..4 give the entries in this order, so offset-table record i belongs to key i+1.
constexpr u32 kPlain = 1;
constexpr u32 kZip = 2;
constexpr u32 kAgg = 3;
constexpr u32 kWideAgg = 4;

Sample MakeSample() {
  Archive a;
  a.resources.push_back(Stored(kPlain, PayloadFor(kPlain, 64)));
  Resource r = Stored(kZip, PayloadFor(kZip, 3000));
  r.compressed = true;
  a.resources.push_back(r);
  for (u32 key : {kAgg, kWideAgg}) {
    Resource agg;
    agg.id = key;
    agg.isAggregate = true;
    // Only kWideAgg uses wide offsets, so both directory forms get damaged.
    agg.aggregate.flags = key == kWideAgg ? bigpack::kAggregateWideOffsets : 0;
    // Each member entry is a 4-byte header plus 20 data bytes, 24 bytes in all.
    for (u32 k = 0; k < 3; ++k) agg.aggregate.members.push_back(Member{k, 0, 4, 0, PayloadFor(k, 20)});
    a.resources.push_back(agg);
  }
  Sample s;
  s.bytes = Build(a, &s.layout);
  return s;
}

// Each case gives a label, a change to a fresh sample, whether Open must fail, and the ids Load
// must refuse when Open succeeds.
struct Damage {
  const char* what;
  std::function<void(Sample&)> apply;
  bool openFails;
  std::vector<u32> failingIds;  // ids that must load false (when Open works)
};

TEST_F(BigFileTest, DamagedArchivesFailCleanly) {
  const u32 m0 = MemberId(kAgg, 0);
  const u32 m1 = MemberId(kAgg, 1);
  const u32 w0 = MemberId(kWideAgg, 0);
  // The directory of the aggregate with u16 offsets: flags, count, then
  // {key, offset} pairs and the end offset.
  const auto dir = [](Sample& s) { return s.EntryOf(kAgg) + 4; };

  // As the labels treat the header: byte 8 is the id table offset, 12 its entry count, 16 the
  // offset table offset, 20 the resource count. Counts chosen so that count times 4 (or times 8
  // for ranges) wraps 32 bits to 0.
  const std::vector<Damage> damages = {
      {"file shorter than the header", [](Sample& s) { s.bytes.resize(20); }, true, {}},
      {"empty file", [](Sample& s) { s.bytes.clear(); }, true, {}},
      {"key table size wraps to 0 bytes", [](Sample& s) { Put32(s.bytes, 12, 0x40000000); }, true, {}},
      {"range table size wraps to 0 bytes",
       [](Sample& s) {
         // Sets the header bit that turns the id table into a range table; 0x20000000 times 8 then
         // wraps to 0.
         s.bytes[6] |= 0x80;
         Put32(s.bytes, 12, 0x20000000);
       },
       true,
       {}},
      {"huge id table", [](Sample& s) { Put32(s.bytes, 12, 0x0FFFFFFF); }, true, {}},
      {"id table beyond the file", [](Sample& s) { Put32(s.bytes, 8, 0xFFFFFFF0); }, true, {}},
      {"resource count N = 0xFFFFFFFF", [](Sample& s) { Put32(s.bytes, 20, 0xFFFFFFFF); }, true, {}},
      {"huge resource count", [](Sample& s) { Put32(s.bytes, 20, 0x10000000); }, true, {}},
      {"offset table crosses the end",
       [](Sample& s) { Put32(s.bytes, 16, static_cast<u32>(s.bytes.size()) - 8); },
       true,
       {}},
      {"entry offsets go backwards",
       [](Sample& s) {
         // Offset-table records are 8 bytes, with the entry offset in the second word; record 1 is
         // set one byte below record 0.
         const size_t rec = s.layout.offsetTableOffset + 8 * 1 + 4;
         Put32(s.bytes, rec, s.layout.entryOffsets[0] - 1);
       },
       true,
       {}},
      {"last offset beyond the file",
       [](Sample& s) { Put32(s.bytes, s.layout.offsetTableOffset + 8 * 4 + 4, static_cast<u32>(s.bytes.size()) + 1); },
       true,
       {}},
      {"archive cut short", [](Sample& s) { s.bytes.resize(s.bytes.size() - 10); }, true, {}},
      {"header size below 4", [](Sample& s) { Put16(s.bytes, s.EntryOf(kPlain), 2); }, false, {kPlain}},
      {"header size 0", [](Sample& s) { Put16(s.bytes, s.EntryOf(kPlain), 0); }, false, {kPlain}},
      {"header size beyond the file", [](Sample& s) { Put16(s.bytes, s.EntryOf(kPlain), 0xFFFF); }, false, {kPlain}},
      {"header size just beyond the entry",
       [](Sample& s) { Put16(s.bytes, s.EntryOf(kPlain), s.layout.entryOffsets[1] - s.layout.entryOffsets[0] + 2); },
       false,
       {kPlain}},
      {"compressed header leaves no room for the sizes",
       [](Sample& s) {
         // The kZip entry's size; a header of size - 4 leaves 4 bytes, too few for the two 4-byte
         // size words.
         const u32 size = s.layout.entryOffsets[2] - s.layout.entryOffsets[1];
         Put16(s.bytes, s.EntryOf(kZip), size - 4);
       },
       false,
       {kZip}},
      {"uncompressed size beyond what deflate can give",
       [](Sample& s) { Put32(s.bytes, s.EntryOf(kZip) + 4, 0xFFFFFFFF); },
       false,
       {kZip}},
      {"entry of 2 bytes",
       [](Sample& s) { Put32(s.bytes, s.layout.offsetTableOffset + 8 + 4, s.layout.entryOffsets[0] + 2); },
       false,
       {kPlain, kZip}},
      {"aggregate member count beyond the payload", [&](Sample& s) { Put16(s.bytes, dir(s) + 2, 0xFFFF); }, false,
       {m0, m1}},
      {"aggregate offset inside the directory", [&](Sample& s) { Put16(s.bytes, dir(s) + 6, 2); }, false, {m0, m1}},
      {"aggregate offsets go backwards",
       [&](Sample& s) {
         // Member 1's offset below member 0's.
         Put16(s.bytes, dir(s) + 10, s.bytes[dir(s) + 6] - 1);
       },
       false,
       {m0, m1}},
      {"aggregate end offset beyond the payload", [&](Sample& s) { Put32(s.bytes, dir(s) + 4 + 12, 0xFFFF); }, false,
       {m0, m1}},
      {"wide aggregate offset beyond the payload",
       [&](Sample& s) { Put32(s.bytes, s.EntryOf(kWideAgg) + 4 + 4 + 2, 0x7FFFFFFF); },
       false,
       {w0}},
      {"member header size below 4",
       [&](Sample& s) {
         // Member 0's u16 offset counts from the payload start, so dir(s) + off is its entry, and
         // the entry's first u16 is its header size.
         const u32 off = s.bytes[dir(s) + 6] | s.bytes[dir(s) + 7] << 8;
         Put16(s.bytes, dir(s) + off, 3);
       },
       false,
       {m0}},
      {"member header size beyond its span",
       [&](Sample& s) {
         const u32 off = s.bytes[dir(s) + 6] | s.bytes[dir(s) + 7] << 8;
         // 25 is more than the member's 24-byte entry.
         Put16(s.bytes, dir(s) + off, 25);
       },
       false,
       {m0}},
  };

  for (const Damage& d : damages) {
    SCOPED_TRACE(d.what);
    // A fresh sample each time, so the changes never add up across cases.
    Sample s = MakeSample();
    d.apply(s);
    CBigFileReader reader;
    const bool opened = OpenBytes(reader, s.bytes);
    EXPECT_EQ(opened, !d.openFails);
    // A failed Open must leave the reader closed and empty, with loads failing.
    if (!opened) {
      EXPECT_FALSE(reader.IsOpen());
      EXPECT_EQ(reader.GetResourceCount(), 0u);
      bool ok = true;
      LoadBytes(reader, kPlain, &ok);
      EXPECT_FALSE(ok);
      continue;
    }
    const u32 ids[] = {kAgg, kWideAgg};
    reader.SetAggregateTable(ids, 2);
    // Refused by Load itself, before any byte is read from a window.
    for (u32 id : d.failingIds) {
      CInputStream window;
      EXPECT_FALSE(reader.Load(id, &window)) << std::hex << id;
      EXPECT_EQ(window.Available(), 0u);
    }
    // Everything else in the archive still reads.
    for (u32 id : {kPlain, kZip, m0, m1, w0}) {
      bool failing = false;
      for (u32 f : d.failingIds) failing = failing || f == id;
      if (failing) continue;
      bool ok = false;
      LoadBytes(reader, id, &ok);
      EXPECT_TRUE(ok) << std::hex << id;
    }
  }
}

TEST_F(BigFileTest, CorruptCompressedDataFailsTheWindowNotTheProcess) {
  Sample s = MakeSample();
  // Past the 4-byte header and the two size words, at the start of the zlib stream.
  const size_t data = s.EntryOf(kZip) + 4 + 8;
  // Bytes 0 and 1, the zlib header, are kept, so Load accepts the entry and the damage only shows
  // while inflating.
  for (size_t i = 2; i < 40; ++i) s.bytes[data + i] ^= 0x5A;
  CBigFileReader reader;
  ASSERT_TRUE(OpenBytes(reader, s.bytes));
  CInputStream window;
  ASSERT_TRUE(reader.Load(kZip, &window));
  std::vector<u8> out(window.GetSize());
  window.Read(out.data(), static_cast<u32>(out.size()));
  // The failure shows up on the window: its fail flag is set and nothing is left available.
  EXPECT_TRUE(window.GetFail());
  EXPECT_EQ(window.Available(), 0u);
  // The next request starts afresh.
  EXPECT_EQ(LoadBytes(reader, kPlain), PayloadFor(kPlain, 64));
}

// An aggregate id that is itself marked as a member would load its own
// directory through itself again and again.
TEST_F(BigFileTest, AnAggregateIdMarkedAsAMemberIsRefused) {
  Sample s = MakeSample();
  CBigFileReader reader;
  ASSERT_TRUE(OpenBytes(reader, s.bytes));
  // Bit 29 is set on the aggregate id itself, both in the plain list and in the locale list.
  const u32 ids[] = {MemberId(kAgg, kAgg)};  // key 3, aggregate 3, bit 29
  reader.SetAggregateTable(ids, 1);
  const u32 bundles[] = {MemberId(255, kAgg)};
  reader.SetLocaleAggregateTable(bundles, 1);
  bool ok = true;
  LoadBytes(reader, MemberId(kAgg, 0), &ok);
  EXPECT_FALSE(ok);
  LoadBytes(reader, MemberId(255, 0), &ok);
  EXPECT_FALSE(ok);
  EXPECT_EQ(reader.GetResourceAttribute(MemberId(kAgg, 0)), 0u);
  EXPECT_EQ(reader.GetResourceSize(MemberId(255, 1)), 0u);
  // Neither list entry was used, so no directory was cached.
  EXPECT_EQ(reader.GetLoadedAggregateId(), 0u);
}

}  // namespace
