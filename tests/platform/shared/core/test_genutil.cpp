#include <gtest/gtest.h>

#include <zlib.h>

#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include "CGenUtil.h"
#include "CRect.h"
#include "Debug.h"

namespace {

TEST(GenUtil, ParseHex) {
  struct Case {
    const char* text;
    u32 expected;
  } const cases[] = {
      {nullptr, 0},           {"", 0},          {"ff", 255},
      {"12G4", 0x12},         {"0x1f", 0},      {"DeadBeef", 0xDEADBEEFu},
      {"7fffffff", 0x7FFFFFFFu}, {"123456789", 0x23456789u},  // only the low 32 bits stay
      {" 1", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(CGenUtil::ParseHex(c.text), c.expected) << (c.text ? c.text : "NULL");
}

TEST(GenUtil, BinarySearch) {
  const i32 sorted[] = {-50, -3, 0, 7, 7, 12, 40, INT_MAX};
  const u32 n = sizeof sorted / sizeof sorted[0];
  // Every stored value is found at an index that holds it.
  for (u32 i = 0; i < n; ++i) {
    const i32 at = CGenUtil::BinarySearch(sorted, n, sorted[i]);
    ASSERT_GE(at, 0);
    EXPECT_EQ(sorted[at], sorted[i]);
  }
  for (i32 missing : {INT_MIN, -51, -4, 1, 8, 39, INT_MAX - 1}) EXPECT_EQ(CGenUtil::BinarySearch(sorted, n, missing), -1) << missing;
  EXPECT_EQ(CGenUtil::BinarySearch(sorted, 0, 0), -1);
  EXPECT_EQ(CGenUtil::BinarySearch(nullptr, n, 0), -1);
  EXPECT_EQ(CGenUtil::BinarySearch(sorted, 1, -50), 0);
}

TEST(GenUtil, SpanClip) {
  struct Case {
    i16 pos, len, spanPos, spanLen;
    i16 wantPos, wantLen;
  } const cases[] = {
      {0, 10, 2, 5, 2, 5},            // inside
      {0, 10, -5, 8, 0, 3},           // start moved up
      {0, 10, 5, 10, 5, 5},           // end cut back
      {0, 10, -5, 30, 0, 10},         // both
      {0, 10, 10, 5, 10, 0},          // touching on the right: no overlap, position kept
      {0, 10, -5, 5, -5, 0},          // touching on the left
      {5, 0, 0, 10, 5, 0},            // empty clip range inside the span
      {0, 10, 20, 5, 20, 0},          // far outside
      {30000, 2000, 31000, 2000, 31000, 1000},    // ends beyond 32767 compare correctly
      {-32768, 100, 32000, 1000, 32000, 0},       // pos + len and span end computed in int
      {-32768, 32767, -32768, 32767, -32768, 32767},
  };
  for (const Case& c : cases) {
    i16 p = c.spanPos, l = c.spanLen;
    CGenUtil::SpanClip(c.pos, c.len, &p, &l);
    EXPECT_EQ(p, c.wantPos) << c.pos << "," << c.len << " " << c.spanPos << "," << c.spanLen;
    EXPECT_EQ(l, c.wantLen) << c.pos << "," << c.len << " " << c.spanPos << "," << c.spanLen;
  }
}

std::vector<u8> Compress(const std::vector<u8>& data) {
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  std::vector<u8> out(size);
  EXPECT_EQ(compress(out.data(), &size, data.data(), static_cast<uLong>(data.size())), Z_OK);
  out.resize(size);
  return out;
}

TEST(GenUtil, Uncompress) {
  std::vector<u8> plain(5000);
  for (size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<u8>((i * 7) ^ (i >> 5));
  const std::vector<u8> packed = Compress(plain);
  const u32 packedLen = static_cast<u32>(packed.size());
  const u32 plainLen = static_cast<u32>(plain.size());

  // Intact data of exactly the expected size.
  std::vector<u8> out(plainLen, 0xAA);
  EXPECT_TRUE(CGenUtil::Uncompress(packed.data(), packedLen, out.data(), plainLen));
  EXPECT_EQ(out, plain);

  // Damaged stream bytes: failure, never more than the buffer written.
  std::vector<u8> damaged = packed;
  for (size_t i = 2; i < damaged.size(); i += 3) damaged[i] ^= 0x5A;
  std::vector<u8> guarded(plainLen + 16, 0xCD);
  EXPECT_FALSE(CGenUtil::Uncompress(damaged.data(), packedLen, guarded.data(), plainLen));
  for (u32 i = plainLen; i < guarded.size(); ++i) ASSERT_EQ(guarded[i], 0xCD) << i;

  // Damaged header and truncated data.
  std::vector<u8> badHeader = packed;
  badHeader[0] = 0x00;
  EXPECT_FALSE(CGenUtil::Uncompress(badHeader.data(), packedLen, out.data(), plainLen));
  EXPECT_FALSE(CGenUtil::Uncompress(packed.data(), packedLen / 2, out.data(), plainLen));

  // A buffer too small: the output stops at its end.
  std::vector<u8> small(plainLen / 2 + 8, 0xCD);
  EXPECT_FALSE(CGenUtil::Uncompress(packed.data(), packedLen, small.data(), plainLen / 2));
  for (u32 i = plainLen / 2; i < small.size(); ++i) ASSERT_EQ(small[i], 0xCD) << i;
  // A buffer larger than the data: not the size the caller expects.
  std::vector<u8> large(plainLen + 10);
  EXPECT_FALSE(CGenUtil::Uncompress(packed.data(), packedLen, large.data(), plainLen + 10));

  // Empty or NULL source: success, nothing written.
  u8 untouched[4] = {1, 2, 3, 4};
  EXPECT_TRUE(CGenUtil::Uncompress(nullptr, 10, untouched, 4));
  EXPECT_TRUE(CGenUtil::Uncompress(packed.data(), 0, untouched, 4));
  EXPECT_EQ(untouched[0], 1);

  AssertReset();
  EXPECT_FALSE(CGenUtil::Uncompress(packed.data(), packedLen, nullptr, plainLen));
  EXPECT_EQ(AssertGetCount(), 1u);
  EXPECT_STREQ(AssertGetLastExpression(), "pOut != NULL");
  AssertReset();
}

bool Same(const CRect& a, const CRect& b) { return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h; }

std::string Str(const CRect& r) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "(%d,%d,%d,%d)", r.x, r.y, r.w, r.h);
  return buf;
}

TEST(Rect, Clip) {
  struct Case {
    CRect a, b, want;
  } const cases[] = {
      {{5, 5, 10, 10}, {0, 0, 8, 8}, {5, 5, 3, 3}},
      {{-4, -4, 10, 10}, {0, 0, 8, 8}, {0, 0, 6, 6}},
      {{1, 1, 2, 2}, {0, 0, 8, 8}, {1, 1, 2, 2}},
      {{20, 1, 2, 2}, {0, 0, 8, 8}, {20, 1, 0, 2}},     // outside in x: width 0
      {{1, 8, 2, 2}, {0, 0, 8, 8}, {1, 8, 2, 0}},       // touching the bottom edge
      {{32000, 32000, 700, 700}, {31000, 31000, 1500, 1500}, {32000, 32000, 500, 500}},
  };
  for (const Case& c : cases) {
    CRect a = c.a;
    RectClip(&a, &c.b);
    EXPECT_TRUE(Same(a, c.want)) << Str(c.a) << " to " << Str(c.b) << " gave " << Str(a);
  }
}

TEST(Rect, ContainsAndIntersects) {
  struct Case {
    CRect a, b;
    bool contains, intersects;
  } const cases[] = {
      {{0, 0, 10, 10}, {0, 0, 10, 10}, true, true},
      {{0, 0, 10, 10}, {10, 0, 5, 5}, false, true},     // shared edge
      {{0, 0, 10, 10}, {11, 0, 5, 5}, false, false},
      {{0, 0, 10, 10}, {2, 2, 3, 3}, true, true},
      {{0, 0, 10, 10}, {-1, 2, 3, 3}, false, true},
      {{0, 0, 10, 10}, {0, 11, 1, 1}, false, false},
      // Edges beyond 32767: in 16 bits 32000 + 1000 would wrap negative.
      {{32000, 0, 1000, 10}, {32500, 0, 400, 10}, true, true},
      {{0, 0, 10, 10}, {32000, 0, 1000, 10}, false, false},
      {{-32768, 0, 100, 10}, {32700, 0, 100, 10}, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RectContains(&c.a, &c.b), c.contains) << Str(c.a) << " " << Str(c.b);
    EXPECT_EQ(RectIntersects(&c.a, &c.b), c.intersects) << Str(c.a) << " " << Str(c.b);
    EXPECT_EQ(RectIntersects(&c.b, &c.a), c.intersects) << Str(c.b) << " " << Str(c.a);
  }
}

TEST(Rect, Union) {
  struct Case {
    CRect a, b, want;
  } const cases[] = {
      {{0, 0, 10, 10}, {5, 5, 10, 10}, {0, 0, 15, 15}},
      {{0, 0, 10, 10}, {5, 5, 0, 10}, {0, 0, 10, 10}},     // empty b leaves a
      {{3, 3, 0, 0}, {5, 6, 7, 8}, {5, 6, 7, 8}},          // empty a becomes b
      {{-10, 20, 5, 5}, {0, 0, 4, 4}, {-10, 0, 14, 25}},
      {{32000, 0, 700, 10}, {0, 0, 10, 10}, {0, 0, 32700, 10}},
      {{-30000, 0, 10, 10}, {30000, 0, 10, 10}, {-30000, 0, 32767, 10}},  // too wide: cut
  };
  for (const Case& c : cases) {
    CRect a = c.a;
    EXPECT_EQ(RectUnion(&a, &c.b), &a);
    EXPECT_TRUE(Same(a, c.want)) << Str(c.a) << " + " << Str(c.b) << " gave " << Str(a);
  }
}

TEST(Rect, KeepInside) {
  struct Case {
    CRect a, b;
    i16 margin;
    CRect want;
  } const cases[] = {
      {{2, 2, 4, 4}, {0, 0, 20, 20}, 1, {2, 2, 4, 4}},        // already inside
      {{18, 19, 4, 4}, {0, 0, 20, 20}, 1, {15, 15, 4, 4}},    // pushed back from right and bottom
      {{-5, 0, 4, 4}, {0, 0, 20, 20}, 2, {2, 2, 4, 4}},       // pushed in from left and top
      {{0, 0, 30, 30}, {0, 0, 20, 20}, 1, {1, 1, 30, 30}},    // too big: left and top win
      {{32700, 32700, 100, 100}, {32000, 32000, 767, 767}, 0, {32667, 32667, 100, 100}},
  };
  for (const Case& c : cases) {
    CRect a = c.a;
    RectKeepInside(&a, &c.b, c.margin);
    EXPECT_TRUE(Same(a, c.want)) << Str(c.a) << " in " << Str(c.b) << " gave " << Str(a);
  }
}

}  // namespace
