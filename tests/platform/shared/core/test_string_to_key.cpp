/*
 * Tests StringToKey, its range forms and WideStringToKey against keys worked out by hand and
 * against ReferenceKey, an independent rotate-and-xor rebuild of the hash. The known-key table
 * pins exact values. The sign-extension and case tests compare against ReferenceKey with one
 * option switched at a time. The range tests show that the caller supplies the seed. The wide
 * tests check that Latin-1 wide text keys the same as its narrow bytes, while any unit above 255
 * gives 0 and one assert.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "CClass.h"
#include "CStringToKey.h"
#include "Debug.h"

namespace {

// Reference taken straight from the definition: seed = byte length, then per
// byte k = rotl(k, 4) ^ sign-extended byte. Written independently of the
// code under test (unsigned arithmetic, explicit rotation).
u32 ReferenceKey(const char* s, bool noCase, bool signExtend = true) {
  const size_t n = std::strlen(s);
  u32 k = static_cast<u32>(n);
  for (size_t i = 0; i < n; ++i) {
    unsigned char b = static_cast<unsigned char>(s[i]);
    if (noCase && b >= 'A' && b <= 'Z') b = static_cast<unsigned char>(b + 32);
    // Only with signExtend does a byte of 0x80 or more become 0xFFFFFF00|b. For example, 0xE9
    // becomes 0xFFFFFFE9, so it flips the top 24 bits of the key as well as the low byte.
    const u32 w = (signExtend && b >= 0x80) ? (0xFFFFFF00u | b) : b;
    // A 4-bit rotation loses no bits, so after eight bytes the seed's bits have come round to the
    // low end again.
    k = ((k << 4) | (k >> 28)) ^ w;
  }
  return k;
}

struct KnownKey {
  const char* text;
  u32 key;
};

TEST(StringToKey, KnownKeys) {
  const KnownKey cases[] = {
      {"", 0},
      {"a", 0x71},                  // (1 << 4) ^ 'a'
      {"ab", 0x472},                // ((2 << 4) ^ 'a') << 4 ^ 'b'
      {"\xE9", 0xFFFFFFF9},         // (1 << 4) ^ 0xFFFFFFE9
      {"CClass", 0x0275A643},
      {"CHash", 0x0017E658},
      {"CVector", 0x36034282},
      {"CPool", 0x0016699C},
      {"CStrWChar", 0x43735EB4},    // long enough for bits to rotate round
      {"CStrChar", 0x64365E6E},
      {"CRandGen", 0x64780132},
      {"CCrc32", 0x02744002},
      {"CProperties", 0x8625D957},
  };
  for (const KnownKey& c : cases) {
    EXPECT_EQ(StringToKey(c.text), c.key) << c.text;
    EXPECT_EQ(ReferenceKey(c.text, false), c.key) << c.text;
  }
  // ClassId_CHash equals the key that the table expects for the text "CHash".
  EXPECT_EQ(ClassId_CHash, 0x0017E658u);
  EXPECT_EQ(CClass().GetClassId(), ClassId_CClass);
}

TEST(StringToKey, HighBytesAreSignExtended) {
  const char* texts[] = {"\xE9", "caf\xE9", "\x80x", "\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF"};
  for (const char* t : texts) {
    EXPECT_EQ(StringToKey(t), ReferenceKey(t, false, true)) << t;
    EXPECT_NE(StringToKey(t), ReferenceKey(t, false, false)) << t;
  }
}

TEST(StringToKey, CaseInsensitiveFoldsOnlyAsciiCapitals) {
  // With folding on, "CHash" keys as "chash". The two folded capitals change the key from
  // 0x0017E658 to 0x0035E658.
  EXPECT_EQ(StringToKey("CHash", true), 0x0035E658u);
  EXPECT_EQ(StringToKey("chash", true), 0x0035E658u);
  // Lowercase text needs no folding, so both modes give the same key.
  EXPECT_EQ(StringToKey("chash", false), 0x0035E658u);
  EXPECT_NE(StringToKey("CHash", false), StringToKey("chash", false));
  // Only 'A'..'Z' fold: '@', '[', and Latin-1 capitals stay as they are.
  const char* texts[] = {"@[`{", "\xC9t\xC9", "Mixed_Case-42"};
  for (const char* t : texts) EXPECT_EQ(StringToKey(t, true), ReferenceKey(t, true)) << t;
  // 0xC9 is not folded to 0xE9, so these two keys must differ.
  EXPECT_NE(StringToKey("\xC9", true), StringToKey("\xE9", true));
}

TEST(StringToKey, RangeFormsTakeTheSeed) {
  const char text[] = "SceneRoot";
  const char* end = text + std::strlen(text);
  EXPECT_EQ(StringToKeyRange(text, end, 9), StringToKey(text));
  EXPECT_EQ(StringToKeyRangeNoCase(text, end, 9), StringToKey(text, true));
  // StringToKey seeds with the byte length (9 here), so a seed of 0 gives a different key.
  EXPECT_NE(StringToKeyRange(text, end, 0), StringToKey(text));
  // An empty range does no steps and returns the seed unchanged.
  EXPECT_EQ(StringToKeyRange(text, text, 1234), 1234u);
  // A null string keys as 0, the same as an empty string.
  EXPECT_EQ(StringToKey(nullptr), 0u);
}

TEST(WideStringToKey, MatchesNarrowForLatin1) {
  struct Pair {
    const char16_t* wide;
    const char* narrow;
  };
  const Pair cases[] = {
      {u"", ""}, {u"CHash", "CHash"}, {u"caf\u00E9", "caf\xE9"}, {u"\u00FF\u0080Z", "\xFF\x80Z"}};
  // Reset first so the count at the end reflects only these Latin-1 calls, which must raise no
  // assert.
  AssertReset();
  for (const Pair& c : cases) {
    EXPECT_EQ(WideStringToKey(c.wide, false), StringToKey(c.narrow, false)) << c.narrow;
    EXPECT_EQ(WideStringToKey(c.wide, true), StringToKey(c.narrow, true)) << c.narrow;
  }
  EXPECT_EQ(WideStringToKey(u"CHash", true), 0x0035E658u);
  EXPECT_EQ(AssertGetCount(), 0u);
}

TEST(WideStringToKey, CharacterAbove255GivesZeroAndAsserts) {
  const char16_t* texts[] = {u"\u0100", u"abc\u20AC", u"\uFFFFx"};
  for (const char16_t* t : texts) {
    AssertReset();
    EXPECT_EQ(WideStringToKey(t, false), 0u);
    EXPECT_EQ(AssertGetCount(), 1u);
    // The recorded expression is "FALSE", so the assert fires unconditionally on this path.
    EXPECT_STREQ(AssertGetLastExpression(), "FALSE");
  }
  // Clear the last assert so that later tests start from a count of zero.
  AssertReset();
}

}  // namespace
