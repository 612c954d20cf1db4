/*
 * Checks the UTF-8 helpers through case tables. WideFromUtf8 and Utf8CharCount share one decode
 * table, in which any malformed input, including four-byte forms, makes the whole result 0.
 * Utf8FromWide is checked against an encode table that also tests its room rule: no character is
 * split, and room is always kept for the NUL. Utf8SizeOfWide is checked by byte sums and by a
 * round trip through both converters. Further tests cover null pointers, zero room and a full
 * output buffer.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Utf8.h"

namespace {

struct DecodeCase {
  const char* what;
  std::vector<u8> bytes;
  std::u16string expected;  // empty with result 0 for malformed input
  u32 count;                // Utf8CharCount of the bytes
};

const DecodeCase kDecode[] = {
    {"ascii", {0x41, 0x62}, u"Ab", 2},
    {"two bytes C3 A9", {0xC3, 0xA9}, u"\u00E9", 1},
    {"three bytes E2 82 AC", {0xE2, 0x82, 0xAC}, u"\u20AC", 1},
    {"mixed", {0x41, 0xC3, 0xA9, 0xE2, 0x82, 0xAC, 0x7A}, u"A\u00E9\u20ACz", 4},
    {"embedded NUL 41 00 42", {0x41, 0x00, 0x42}, std::u16string(u"A\0B", 3), 3},
    {"lone lead C3", {0xC3}, u"", 0},
    {"lone continuation 80", {0x80}, u"", 0},
    {"four-byte F0 9F 98 80", {0xF0, 0x9F, 0x98, 0x80}, u"", 0},
    {"truncated E2 82", {0xE2, 0x82}, u"", 0},
    {"bad continuation C3 41", {0xC3, 0x41}, u"", 0},
    {"error after good text", {0x41, 0x42, 0xBF}, u"", 0},
    {"surrogate unit kept as is", {0xED, 0xA0, 0x80}, u"\xD800", 1},
    {"empty input", {}, u"", 0},
};

TEST(Utf8, DecodeTable) {
  for (const DecodeCase& c : kDecode) {
    std::vector<char16_t> dst(16, u'#');
    // Static so the pointer stays valid. It is non-null so that the empty case tests a length of
    // 0, not the null-source check that also returns 0.
    static const u8 kNone = 0xFF;  // a real (non-NULL) source for the empty input
    const u8* src = c.bytes.empty() ? &kNone : c.bytes.data();
    const u32 n = WideFromUtf8(src, static_cast<u32>(c.bytes.size()), dst.data(), 16);
    EXPECT_EQ(n, c.expected.size()) << c.what;
    EXPECT_EQ(std::u16string(dst.data(), n), c.expected) << c.what;
    // A NUL is written right after the decoded units, including at dst[0] when decoding fails.
    EXPECT_EQ(dst[n], u'\0') << c.what;
    if (n == 0) {
      // Malformed input leaves nothing of a partial decode behind.
      for (size_t i = 0; i < c.bytes.size() && i < dst.size(); ++i) {
        // '#' is the untouched fill, so any other non-NUL unit would be a leftover from a partial
        // decode.
        EXPECT_TRUE(dst[i] == u'\0' || dst[i] == u'#') << c.what << " at " << i;
      }
    }
    EXPECT_EQ(Utf8CharCount(src, static_cast<u32>(c.bytes.size())), c.count) << c.what;
  }
}

TEST(Utf8, DecodeStopsWhenTheOutputIsFull) {
  const u8 bytes[] = {0x61, 0x62, 0x63, 0x64, 0x80};  // the bad byte lies past the room
  char16_t dst[4] = {u'#', u'#', u'#', u'#'};
  // A room of 4 holds three units plus the NUL. Decoding stops there and never reaches the bad
  // 0x80, so the result is 3 rather than 0.
  EXPECT_EQ(WideFromUtf8(bytes, sizeof bytes, dst, 4), 3u);
  EXPECT_EQ(std::u16string(dst), u"abc");
}

TEST(Utf8, DecodeRejectsNullsAndZeroRoom) {
  const u8 bytes[] = {0x41};
  char16_t dst[2] = {u'#', u'#'};
  EXPECT_EQ(WideFromUtf8(nullptr, 1, dst, 2), 0u);
  EXPECT_EQ(WideFromUtf8(bytes, 1, nullptr, 2), 0u);
  // A room of zero writes nothing at all, not even a NUL.
  EXPECT_EQ(WideFromUtf8(bytes, 1, dst, 0), 0u);
  EXPECT_EQ(dst[0], u'#');  // nothing written
  // A room of 1 fits only the terminator, so it returns 0 but does write the NUL.
  EXPECT_EQ(WideFromUtf8(bytes, 1, dst, 1), 0u);
  EXPECT_EQ(dst[0], u'\0');
  EXPECT_EQ(Utf8CharCount(nullptr, 4), 0u);
}

struct EncodeCase {
  const char* what;
  std::u16string text;
  u32 room;
  std::vector<u8> expected;  // without the NUL
};

const EncodeCase kEncode[] = {
    {"ascii", u"Ab", 8, {0x41, 0x62}},
    {"two bytes", u"\u00E9", 8, {0xC3, 0xA9}},
    {"three bytes", u"\u20AC", 8, {0xE2, 0x82, 0xAC}},
    {"0x7FF and 0x800", u"\u07FF\u0800", 8, {0xDF, 0xBF, 0xE0, 0xA0, 0x80}},
    {"NUL ends the text", std::u16string(u"a\0b", 3), 8, {0x61}},
    {"0x20AC into 3 bytes does not fit", u"\u20AC", 3, {}},
    {"0x20AC into 4 bytes fits", u"\u20AC", 4, {0xE2, 0x82, 0xAC}},
    {"not split: a then euro into 4", u"a\u20AC", 4, {0x61}},
    {"room for terminator only", u"abc", 1, {}},
    {"room cut", u"abc", 3, {0x61, 0x62}},
};

TEST(Utf8, EncodeTableAndFitRule) {
  for (const EncodeCase& c : kEncode) {
    // Four 0xEE guard bytes past the room catch any write beyond it.
    std::vector<u8> dst(c.room + 4, 0xEE);
    const u32 n = Utf8FromWide(c.text.data(), static_cast<u32>(c.text.size()), dst.data(), c.room);
    EXPECT_EQ(std::vector<u8>(dst.begin(), dst.begin() + n), c.expected) << c.what;
    // n is always less than room, so the NUL lands inside the room.
    EXPECT_EQ(dst[n], 0) << c.what;
    for (size_t i = c.room; i < dst.size(); ++i) EXPECT_EQ(dst[i], 0xEE) << c.what << " wrote past the room";
  }
}

TEST(Utf8, SizeOfWideAndRoundTrip) {
  const std::u16string text = u"A\u00E9\u20AC\u07FF\u0800z";
  // The sum is 12: ASCII takes 1 byte, U+00E9 and U+07FF take 2, and U+20AC and U+0800 take 3.
  EXPECT_EQ(Utf8SizeOfWide(text.data(), static_cast<u32>(text.size())), 1u + 2 + 3 + 2 + 3 + 1);
  // Only the first two units count: 'A' (1 byte) plus U+00E9 (2 bytes).
  EXPECT_EQ(Utf8SizeOfWide(text.data(), 2), 3u);
  // Sizing stops at the embedded NUL, just as encoding does.
  EXPECT_EQ(Utf8SizeOfWide(u"ab\0cd", 5), 2u);
  EXPECT_EQ(Utf8SizeOfWide(nullptr, 5), 0u);

  std::vector<u8> utf8(64);
  const u32 bytes = Utf8FromWide(text.data(), static_cast<u32>(text.size()), utf8.data(), 64);
  EXPECT_EQ(bytes, Utf8SizeOfWide(text.data(), static_cast<u32>(text.size())));
  // Each unit in the sample is one UTF-8 character, so the character count must equal the unit
  // count.
  EXPECT_EQ(Utf8CharCount(utf8.data(), bytes), text.size());
  std::vector<char16_t> back(64);
  const u32 chars = WideFromUtf8(utf8.data(), bytes, back.data(), 64);
  EXPECT_EQ(std::u16string(back.data(), chars), text);
}

TEST(Utf8, EncodeRejectsNulls) {
  u8 dst[4] = {0xEE, 0xEE, 0xEE, 0xEE};
  EXPECT_EQ(Utf8FromWide(nullptr, 3, dst, 4), 0u);
  EXPECT_EQ(Utf8FromWide(u"abc", 3, nullptr, 4), 0u);
  EXPECT_EQ(dst[0], 0xEE);
}

}  // namespace
