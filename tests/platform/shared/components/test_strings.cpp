/*
 * Typed GoogleTest cases check that CStrChar and CStrWChar behave the same, and separate tests
 * cover the wide string's Latin-1 widening, narrow Replace and the ICStdUtil C-string helpers.
 * Each typed case writes its texts narrow, widens them for the string's element type with Lit and
 * Make, and reads results back narrow with Text, so one expectation serves both types. The fixture
 * swaps the debug sink out and resets the assert counter around every test. AssertGetCount and
 * AssertGetLastExpression therefore see only that test's failed checks. Range, search and trim
 * behaviour is driven from tables of cases.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <new>
#include <string>
#include <type_traits>

#include "CStrChar.h"
#include "CStrWChar.h"
#include "Debug.h"
#include "FailingAllocation.h"
#include "ICStdUtil.h"

namespace {

// Must match the range check's expression text exactly, because GetRange and SubString cases
// compare the last recorded assert against it.
const char* const kRangeAssert = "begin >= 0 && begin <= end && end <= src.GetLength()";

// Element type of S, taken from what GetBuffer returns on a const S with the pointer and const
// stripped; it is char for CStrChar.
template <typename S>
using Ch = std::remove_cv_t<std::remove_pointer_t<decltype(std::declval<const S&>().GetBuffer())>>;

// Test texts are written narrow and widened for the wide string.
template <typename S>
std::basic_string<Ch<S>> Lit(const char* text) {
  std::basic_string<Ch<S>> out;
  // Going through unsigned char first keeps bytes 0x80..0xFF as 128..255, so '\xE9' widens to 0xE9
  // rather than a sign-extended value.
  for (; *text != 0; ++text) out.push_back(static_cast<Ch<S>>(static_cast<unsigned char>(*text)));
  return out;
}

template <typename S>
S Make(const char* text) {
  // The widened temporary lives to the end of the full expression, so the constructor reads valid
  // text.
  return S(Lit<S>(text).c_str());
}

template <typename S>
std::string Text(const S& s) {
  std::string out;
  // Reads exactly GetLength elements rather than stopping at a NUL, so the stored length is what
  // gets compared; each element is narrowed by truncation.
  for (i32 i = 0; i < s.GetLength(); ++i) out.push_back(static_cast<char>(s.GetBuffer()[i]));
  return out;
}

template <typename S>
class StringTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The previous sink is kept so TearDown can put it back.
    m_oldSink = SetDebugSink(nullptr);
    AssertReset();
  }
  void TearDown() override {
    SetDebugSink(m_oldSink);
    AssertReset();
    // Turning failing allocation off here keeps a test that stops early from making later tests'
    // allocations fail.
    SetFailNothrowArrayNew(false);
  }
  DebugSinkFn m_oldSink = nullptr;
};

using StringTypes = ::testing::Types<CStrChar, CStrWChar>;
TYPED_TEST_SUITE(StringTest, StringTypes);

// A new or cleared string has a null buffer, while empty text allocates a buffer holding just the
// terminator; null input keeps the buffer null, and copies keep whichever state they copy.
TYPED_TEST(StringTest, BufferIsNullWhenNewOrClearedAndOneNulWhenGivenEmptyText) {
  using S = TypeParam;
  S s;
  EXPECT_EQ(s.GetClassId(), (std::is_same_v<S, CStrChar> ? ClassId_CStrChar : ClassId_CStrWChar));
  EXPECT_EQ(s.GetBuffer(), nullptr);
  EXPECT_EQ(s.GetLength(), 0);

  s = Lit<S>("").c_str();
  EXPECT_EQ(s.GetLength(), 0);
  ASSERT_NE(s.GetBuffer(), nullptr);
  EXPECT_EQ(s.GetBuffer()[0], 0);

  s.Clear();
  EXPECT_EQ(s.GetBuffer(), nullptr);
  s.Append(Lit<S>("").c_str());
  ASSERT_NE(s.GetBuffer(), nullptr);
  EXPECT_EQ(s.GetLength(), 0);

  S fromNull(static_cast<const Ch<S>*>(nullptr));
  EXPECT_EQ(fromNull.GetBuffer(), nullptr);
  fromNull.Append(static_cast<const Ch<S>*>(nullptr));
  EXPECT_EQ(fromNull.GetBuffer(), nullptr);
  S copyOfOneNul(s);
  EXPECT_NE(copyOfOneNul.GetBuffer(), nullptr);
  S copyOfNull(fromNull);
  EXPECT_EQ(copyOfNull.GetBuffer(), nullptr);

  // Both sides empty give the plain empty string; one empty side a copy.
  const S both = s + s;
  // s holds a one-NUL buffer here, yet the sum still has a null buffer.
  EXPECT_EQ(both.GetBuffer(), nullptr);
  const S ab = Make<S>("ab");
  EXPECT_EQ(Text(s + ab), "ab");
  EXPECT_EQ(Text(ab + fromNull), "ab");
  EXPECT_EQ(Text(ab + Lit<S>("cd").c_str()), "abcd");
  // A raw pointer on the left uses the free operator+.
  EXPECT_EQ(Text(Lit<S>("xy").c_str() + ab), "xyab");
  EXPECT_EQ(AssertGetCount(), 0u);
}

// Trace: "ab" appended to itself gives "abab"; appending from buffer+1 adds "bab" for "ababbab"
// (7); assigning from buffer+5 leaves "ab".
TYPED_TEST(StringTest, AppendAndAssignKeepExactSizeAndSurviveAliasing) {
  using S = TypeParam;
  S s = Make<S>("ab");
  s += s;  // appending itself
  EXPECT_EQ(Text(s), "abab");
  EXPECT_EQ(s.GetLength(), 4);
  s.Append(s.GetBuffer() + 1);  // a text inside its own buffer
  EXPECT_EQ(Text(s), "ababbab");
  s = s.GetBuffer() + 5;  // assigning its own tail
  EXPECT_EQ(Text(s), "ab");
  const S& same = s;
  s = same;  // self-assignment keeps the text
  EXPECT_EQ(Text(s), "ab");
  s += Make<S>("c");
  EXPECT_EQ(Text(s), "abc");
  S moved(std::move(s));
  EXPECT_EQ(Text(moved), "abc");
  EXPECT_EQ(s.GetBuffer(), nullptr);  // NOLINT(bugprone-use-after-move): moved-from strings are empty
  EXPECT_EQ(AssertGetCount(), 0u);
}

// Both the Append and the assignment need a new buffer, so each failure records one assert naming
// "thisStr". The old buffer pointer and text stay in place.
TYPED_TEST(StringTest, FailedAllocationAssertsAndLeavesTheStringUnchanged) {
  using S = TypeParam;
  S s = Make<S>("abc");
  const auto* before = s.GetBuffer();
  SetFailNothrowArrayNew(true);
  s.Append(Lit<S>("def").c_str());
  s = Lit<S>("xyz").c_str();
  SetFailNothrowArrayNew(false);
  EXPECT_EQ(AssertGetCount(), 2u);
  EXPECT_STREQ(AssertGetLastExpression(), "thisStr");
  EXPECT_EQ(s.GetBuffer(), before);
  EXPECT_EQ(Text(s), "abc");
}

// a and b go to GetRange; asserts says whether exactly one range assert is expected.
struct RangeCase {
  const char* text;
  i32 a, b;
  const char* expected;
  bool asserts;
};
// GetRange includes both ends and reverses when a > b: (5,2) on "abcdefg" gives "fedc". Negative
// indices clamp to 0, so (-5,-1) gives "a". An index past the last (3,7) asserts and yields empty
// text, but an empty source does not assert.
const RangeCase kRanges[] = {
    {"abcdefg", 5, 2, "fedc", false},  {"abcdefg", -3, 1, "ab", false},  {"abcdefg", 2, 2, "c", false},
    {"abcdefg", 0, 6, "abcdefg", false}, {"abcdefg", 6, 0, "gfedcba", false}, {"abcdefg", -5, -1, "a", false},
    {"abcdefg", 3, 7, "", true},        {"abcdefg", INT_MAX, 0, "", true}, {"", 0, 3, "", false},
};

struct FindCase {
  const char* text;
  const char* needle;
  i32 start;
  i32 expected;
};
// Find returns a start index or -1. An empty needle matches at start while start is within
// 0..length ("abc" at 3 gives 3, at 4 gives -1). Negative starts clamp to 0, and "aab" in "aaab"
// is found at 1 after a partial match.
const FindCase kFinds[] = {
    {"abc", "", 2, 2},       {"abc", "", 4, -1},      {"abc", "", 3, 3},       {"abcabc", "bc", 0, 1},
    {"abcabc", "bc", 2, 4},  {"abcabc", "bc", 5, -1}, {"abc", "abcd", 0, -1},  {"abc", "c", -7, 2},
    {"", "", 0, 0},          {"", "a", 0, -1},        {"aaab", "aab", 0, 1},   {"abc", "", -1, 0},
};

struct CharCase {
  const char* text;
  i32 arg;  // n for FindNth, start for FindNot
  char ch;
  i32 expected;
};
// FindNth counts from 1: in "banana", n=1..3 give 1, 3 and 5 and n=4 gives -1. n=0 gives 5, the
// last 'a'.
const CharCase kNth[] = {
    {"banana", 0, 'a', 5}, {"banana", 1, 'a', 1}, {"banana", 2, 'a', 3}, {"banana", 3, 'a', 5},
    {"banana", 4, 'a', -1}, {"banana", 0, 'z', -1}, {"", 0, 'a', -1},
};
// FindNot returns the first index from start whose element differs from ch; a negative start acts
// as 0, and a start at or past the end gives -1.
const CharCase kNot[] = {
    {"aaab", 0, 'a', 3}, {"aaab", -2, 'a', 3}, {"aaaa", 0, 'a', -1}, {"abc", 3, 'x', -1},
    {"abc", 1, 'b', 2},  {"abc", 7, 'x', -1},  {"", 0, 'a', -1},
};

struct TrimCase {
  const char* text;
  const char* expected;
};
// Space, tab, newline, CR and form feed are trimmed but vertical tab is kept; all-whitespace text
// trims to empty.
const TrimCase kTrims[] = {
    {" \t\n\r\f abc \r\n", "abc"}, {"   ", ""}, {"", ""}, {"a b", "a b"}, {"\vx\v", "\vx\v"},
};

TYPED_TEST(StringTest, RangeFindAndTrimTables) {
  using S = TypeParam;
  for (const RangeCase& c : kRanges) {
    AssertReset();
    const S r = Make<S>(c.text).GetRange(c.a, c.b);
    EXPECT_EQ(Text(r), c.expected) << c.text << " GetRange(" << c.a << ", " << c.b << ")";
    // The counter is reset per case, so only that case's assert is counted.
    EXPECT_EQ(AssertGetCount(), c.asserts ? 1u : 0u) << c.text << " GetRange(" << c.a << ", " << c.b << ")";
    if (c.asserts) {
      EXPECT_STREQ(AssertGetLastExpression(), kRangeAssert);
    }
  }
  // The asserting range cases left counts behind, which would break the zero check after the
  // search and trim loops.
  AssertReset();
  for (const FindCase& c : kFinds) {
    EXPECT_EQ(Make<S>(c.text).Find(Lit<S>(c.needle).c_str(), c.start), c.expected)
        << c.text << " Find(\"" << c.needle << "\", " << c.start << ")";
  }
  for (const CharCase& c : kNth) {
    EXPECT_EQ(Make<S>(c.text).FindNth(static_cast<u32>(c.arg), static_cast<Ch<S>>(c.ch)), c.expected)
        << c.text << " FindNth(" << c.arg << ", " << c.ch << ")";
  }
  for (const CharCase& c : kNot) {
    EXPECT_EQ(Make<S>(c.text).FindNot(c.arg, static_cast<Ch<S>>(c.ch)), c.expected)
        << c.text << " FindNot(" << c.arg << ", " << c.ch << ")";
  }
  for (const TrimCase& c : kTrims) {
    const S t = Make<S>(c.text).Trim();
    EXPECT_EQ(Text(t), c.expected) << "Trim of \"" << c.text << "\"";
    if (*c.expected == 0) {
      // Empty trim results have a null buffer, not a one-NUL buffer.
      EXPECT_EQ(t.GetBuffer(), nullptr);
    }
  }
  EXPECT_EQ(AssertGetCount(), 0u);

  // A null needle finds nothing and records an assert naming "stringToFind".
  EXPECT_EQ(Make<S>("abc").Find(nullptr, 0), -1);
  EXPECT_EQ(AssertGetCount(), 1u);
  EXPECT_STREQ(AssertGetLastExpression(), "stringToFind");
}

TYPED_TEST(StringTest, SubStringChecksItsRange) {
  using S = TypeParam;
  const S src = Make<S>("abcdef");
  S s = Make<S>("keep");
  // SubString takes an end-exclusive range: begin after end, negative begin, and end 7 past length
  // 6 each assert and leave s holding "keep".
  const i32 bad[][2] = {{2, 1}, {-1, 2}, {0, 7}};
  for (const auto& r : bad) {
    AssertReset();
    s.SubString(src, r[0], r[1]);
    EXPECT_EQ(AssertGetCount(), 1u) << r[0] << ".." << r[1];
    EXPECT_STREQ(AssertGetLastExpression(), kRangeAssert);
    EXPECT_EQ(Text(s), "keep");
  }
  AssertReset();
  s.SubString(src, 1, 4);
  EXPECT_EQ(Text(s), "bcd");
  // From "bcd", the range 1..3 copies from its own buffer and gives "cd".
  s.SubString(s, 1, 3);  // from itself
  EXPECT_EQ(Text(s), "cd");
  EXPECT_EQ(s.GetLength(), 2);
  s.SubString(src, 2, 2);
  EXPECT_EQ(s.GetBuffer(), nullptr);
  EXPECT_EQ(AssertGetCount(), 0u);

  // An embedded NUL shortens the copy: reported, and the length follows the text.
  S holed = Make<S>("ab-cd");
  // The buffer is writable, so a NUL is planted inside the stored length.
  holed.GetBuffer()[2] = 0;
  // The copy stops at the NUL and reports one assert, and the length is set to the 2 elements
  // actually copied.
  s.SubString(holed, 0, 5);
  EXPECT_EQ(AssertGetCount(), 1u);
  EXPECT_EQ(s.GetLength(), 2);
  EXPECT_EQ(Text(s), "ab");
}

// Each narrow byte becomes the code point of the same value: 0xE9 becomes U+00E9 and 0xFF becomes
// U+00FF. Constructor, Append, assignment and both operator+ forms all widen the same way.
TEST(CStrWChar, NarrowTextIsWidenedAsLatin1) {
  CStrWChar s("caf\xE9");
  EXPECT_EQ(std::u16string(s.GetBuffer()), u"caf\u00E9");
  s.Append(" \xFF");
  EXPECT_EQ(std::u16string(s.GetBuffer()), u"caf\u00E9 \u00FF");
  s = "x";
  EXPECT_EQ(std::u16string(s.GetBuffer()), u"x");
  EXPECT_EQ(std::u16string((s + "y").GetBuffer()), u"xy");
  EXPECT_EQ(std::u16string(("w" + s).GetBuffer()), u"wx");
}

TEST(CStrChar, ReplaceInPlace) {
  CStrChar s("a.b.c");
  s.Replace('.', '/');
  EXPECT_STREQ(s.GetBuffer(), "a/b/c");
  EXPECT_EQ(s.GetLength(), 5);
  // Replacing with NUL cuts the text at the first replaced position, and GetLength then reports 1
  // for "a".
  s.Replace('/', '\0');  // cuts the text; the length follows
  EXPECT_STREQ(s.GetBuffer(), "a");
  EXPECT_EQ(s.GetLength(), 1);
  CStrChar empty;
  empty.Replace('a', 'b');
  EXPECT_EQ(empty.GetBuffer(), nullptr);
}

// A count of 0 or below writes nothing and returns 0. A count of 1 writes only the terminator.
TEST(ICStdUtil, BoundedCopiesWithNoRoomWriteNothing) {
  char n8[4] = {'#', '#', '#', '#'};
  char16_t n16[4] = {u'#', u'#', u'#', u'#'};
  EXPECT_EQ(ICStdUtil::StrNCpy(n8, "abc", 0), 0);
  EXPECT_EQ(ICStdUtil::WcsNCpy(n16, u"abc", 0), 0);
  EXPECT_EQ(ICStdUtil::WcsToStrNCpy(n8, u"abc", 0), 0);
  EXPECT_EQ(ICStdUtil::StrNCpy(n8, "abc", -5), 0);
  EXPECT_EQ(std::string(n8, 4), "####");
  EXPECT_EQ(std::u16string(n16, 4), u"####");

  EXPECT_EQ(ICStdUtil::StrNCpy(n8, "abc", 1), 0);
  EXPECT_EQ(n8[0], '\0');
  EXPECT_EQ(n8[1], '#');
}

TEST(ICStdUtil, BoundedCopiesKeepAtMostNMinusOne) {
  char n8[6];
  char16_t n16[6];
  std::memset(n8, '#', sizeof n8);
  // n=4 copies 3 characters and a NUL and leaves the fifth byte as '#'; the shorter "ab" with n=6
  // pads every remaining byte with NUL.
  EXPECT_EQ(ICStdUtil::StrNCpy(n8, "abcdefgh", 4), 3);
  EXPECT_EQ(std::string(n8, 5), std::string("abc\0#", 5));
  EXPECT_EQ(ICStdUtil::StrNCpy(n8, "ab", 6), 2);
  EXPECT_EQ(std::string(n8, 6), std::string("ab\0\0\0\0", 6));
  EXPECT_EQ(ICStdUtil::WcsNCpy(n16, u"abcdefgh", 6), 5);
  EXPECT_EQ(std::u16string(n16), u"abcde");
  // A null source gives an empty string and returns 0.
  EXPECT_EQ(ICStdUtil::WcsNCpy(n16, nullptr, 6), 0);
  EXPECT_EQ(n16[0], u'\0');
  // Characters above U+00FF become '?' and Latin-1 ones keep their byte value; n=5 keeps 4
  // characters, so 'z' is dropped.
  EXPECT_EQ(ICStdUtil::WcsToStrNCpy(n8, u"x\u20ACy\u00E9z", 5), 4);
  EXPECT_STREQ(n8, "x?y\xE9");
}

TEST(ICStdUtil, Latin1ConversionsAndCaseHelpers) {
  char16_t w[8];
  EXPECT_EQ(ICStdUtil::StrToWcs(w, "a\xE9"), w);
  EXPECT_EQ(std::u16string(w), u"a\u00E9");
  char n[8];
  // U+0100 does not fit a byte and is written as '?'.
  EXPECT_EQ(ICStdUtil::WcsToStr(n, u"A\u0100\u00FF"), n);
  EXPECT_STREQ(n, "A?\xFF");

  char16_t lower[] = u"ABC xyz \u00C0\u00D7\u00DE\u0100";
  EXPECT_EQ(ICStdUtil::WcsLwr(lower), lower);
  // ASCII and Latin-1 capitals U+00C0..U+00DE are lowered, except U+00D7, the multiplication sign;
  // U+0100 stays unchanged.
  EXPECT_EQ(std::u16string(lower), u"abc xyz \u00E0\u00D7\u00FE\u0100");

  const char16_t path[] = u"a/b/c";
  EXPECT_EQ(ICStdUtil::WcsRChr(path, u'/'), path + 3);
  EXPECT_EQ(ICStdUtil::WcsRChr(path, u'z'), nullptr);
  // Searching for NUL returns the terminator's address, index 5.
  EXPECT_EQ(ICStdUtil::WcsRChr(path, u'\0'), path + 5);

  EXPECT_EQ(ICStdUtil::StrICmp("Vex-Queue", "vEX-queue"), 0);
  EXPECT_LT(ICStdUtil::StrICmp("abc", "ABD"), 0);
  // A longer string sharing a case-folded prefix compares greater.
  EXPECT_GT(ICStdUtil::StrICmp("abcd", "ABC"), 0);
  EXPECT_LT(ICStdUtil::StrCmp("A", "a"), 0);
  EXPECT_GT(ICStdUtil::StrCmp("\xE9", "a"), 0);  // bytes compare unsigned
  EXPECT_EQ(ICStdUtil::StrCmp(nullptr, ""), 0);
  EXPECT_EQ(ICStdUtil::StrLen(nullptr), 0);
  EXPECT_EQ(ICStdUtil::WcsLen(u"abc"), 3);
  EXPECT_EQ(ICStdUtil::Max(-3, 2), 2);
  EXPECT_EQ(ICStdUtil::Min(-3, 2), -3);

  char cat[16] = "ab";
  // StrCpy returns its destination, so subtracting 2 gets back to cat, and StrCat also returns its
  // destination.
  EXPECT_EQ(ICStdUtil::StrCat(ICStdUtil::StrCpy(cat + 2, "cd") - 2, "ef"), cat);
  EXPECT_STREQ(cat, "abcdef");
  char16_t wcat[16] = u"ab";
  ICStdUtil::WcsCat(wcat, u"cd");
  EXPECT_EQ(std::u16string(wcat), u"abcd");
}

// Leading whitespace and one sign are skipped and digits are read until the first non-digit. A
// sign followed by a space gives 0. Values past the i32 range clamp to INT_MAX or INT_MIN, and
// null gives 0.
TEST(ICStdUtil, AtoiClampsInsteadOfOverflowing) {
  const struct {
    const char* text;
    i32 expected;
  } cases[] = {
      {"42", 42},           {"  -17xyz", -17},         {"\t+8", 8},
      {"", 0},              {"abc", 0},                {"- 5", 0},
      {"2147483647", INT_MAX}, {"2147483648", INT_MAX}, {"-2147483648", INT_MIN},
      {"-99999999999999999999", INT_MIN}, {"99999999999999999999", INT_MAX},
  };
  for (const auto& c : cases) EXPECT_EQ(ICStdUtil::Atoi(c.text), c.expected) << c.text;
  EXPECT_EQ(ICStdUtil::Atoi(nullptr), 0);
}

}  // namespace
