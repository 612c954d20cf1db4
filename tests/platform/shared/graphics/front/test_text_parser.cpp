// Line breaking: the break classes, where a line ends (space, hyphen, at
// sign, newline, hard cut), empty lines, the line entries and texts too long
// for them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CGraphicFont.h"
#include "CTextParser.h"
#include "Debug.h"
#include "FontTestSupport.h"

using fonttest::BuildFontBlob;
using fonttest::FontDesc;

namespace {

// Every printable ASCII character one pixel wide, the space a one-pixel
// control character, no spacing: a width of n pixels holds n characters.
// The full block is five pixels wide.
FontDesc MonoFont() {
  FontDesc f;
  f.spacing = 0;
  for (char16_t c = 0x21; c <= 0x7E; ++c) f.glyphs.push_back({c, 0, 0, 1, 1, 0, 0, 1});
  f.glyphs.push_back({u'\u2588', 0, 0, 5, 1, 0, 0, 5});
  f.controls = {{u' ', 1}};
  return f;
}

class TextParserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    AssertReset();
    const std::vector<u8> blob = BuildFontBlob(MonoFont());
    ASSERT_TRUE(m_font.Load(blob.data(), blob.data() + blob.size()));
  }
  void TearDown() override { AssertReset(); }

  std::vector<std::u16string> Lines(const CTextParser& p) {
    std::vector<std::u16string> out;
    for (i32 i = 0; i < p.GetLineCount(); ++i) out.emplace_back(p.GetLinePtr(i), p.GetLineLength(i));
    return out;
  }

  std::vector<std::u16string> Parse(const std::u16string& text, i32 width, i32* result = nullptr) {
    CTextParser p;
    p.SetFont(&m_font);
    p.SetText(text.c_str());
    p.SetWidth(width);
    const i32 r = p.Parse();
    if (result != nullptr) *result = r;
    return Lines(p);
  }

  CGraphicFont m_font;
};

TEST_F(TextParserTest, BreakClasses) {
  const struct {
    char16_t c;
    i32 breakClass;
  } cases[] = {
      {u'\0', BreakClass_End},   {u' ', BreakClass_Space},  {u'\t', BreakClass_Tab},
      {u'\n', BreakClass_LineEnd}, {u'-', BreakClass_After}, {u'@', BreakClass_After},
      {u'a', BreakClass_None},   {u'\r', BreakClass_None},  {u'\u00a0', BreakClass_None},
      {u'_', BreakClass_None},   {u'\u2010', BreakClass_None},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CTextParser::BreakClass(nullptr, c.c), c.breakClass) << static_cast<u32>(c.c);
    EXPECT_EQ(CTextParser::BreakClass(&m_font, c.c), c.breakClass) << static_cast<u32>(c.c);
  }
  CTextParser p;
  EXPECT_EQ(p.GetClassId(), 0xF166A300u);
}

TEST_F(TextParserTest, LineTable) {
  const struct {
    const char* name;
    std::u16string text;
    i32 width;
    std::vector<std::u16string> lines;
  } cases[] = {
      {"empty text", u"", 10, {}},
      {"fits", u"hello", 10, {u"hello"}},
      {"exactly fits", u"hello", 5, {u"hello"}},
      {"break at the space", u"hello world", 8, {u"hello", u"world"}},
      {"break at the last space that fits", u"aa bb cc dd", 7, {u"aa bb", u"cc dd"}},
      {"the space at the fitted edge", u"abcd efg", 4, {u"abcd", u"efg"}},
      {"two spaces: the line keeps one", u"a  b", 2, {u"a ", u"b"}},
      {"long word cut hard", u"abcdefghij", 4, {u"abcd", u"efgh", u"ij"}},
      {"after the hyphen", u"ab-cdef", 4, {u"ab-", u"cdef"}},
      {"hyphen just past the fitted run", u"abc-def", 3, {u"abc-", u"def"}},
      {"after the at sign", u"mail@host x", 6, {u"mail@", u"host x"}},
      {"hyphen after the space wins", u"a b-cd", 5, {u"a b-", u"cd"}},
      {"space after the hyphen wins", u"a-b cd", 5, {u"a-b", u"cd"}},
      {"newline ends the line", u"a\nb", 10, {u"a", u"b"}},
      {"two newlines: an empty line", u"a\n\nb", 10, {u"a", u"", u"b"}},
      {"three newlines: two empty lines", u"a\n\n\nb", 10, {u"a", u"", u"", u"b"}},
      {"newline at the end", u"a\n", 10, {u"a"}},
      {"newlines at the end", u"a\n\n\n", 10, {u"a"}},
      {"newline first", u"\nab", 10, {u"", u"ab"}},
      {"first newline of the run wins", u"ab\ncd\nef", 10, {u"ab", u"cd", u"ef"}},
      {"newline after a full line", u"abcd\nef", 4, {u"abcd", u"ef"}},
      {"tab does not break", u"ab\tcdef", 4, {u"ab\tcd", u"ef"}},
      {"a character wider than the width stops", u"ab\u2588cd", 3, {u"ab"}},
      {"nothing fits", u"\u2588", 4, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    i32 result = -1;
    EXPECT_EQ(Parse(c.text, c.width, &result), c.lines);
    EXPECT_EQ(result, 0);
  }
  EXPECT_EQ(AssertGetCount(), 0u) << AssertGetLastExpression();
}

TEST_F(TextParserTest, NothingWithoutFontTextOrWidth) {
  const std::u16string text = u"some text";
  CTextParser p;
  EXPECT_EQ(p.Parse(), 0);
  EXPECT_EQ(p.GetLineCount(), 0);
  p.SetText(text.c_str());
  p.SetWidth(10);
  EXPECT_EQ(p.Parse(), 0);
  EXPECT_EQ(p.GetLineCount(), 0);
  p.SetFont(&m_font);
  for (i32 width : {0, -5}) {
    p.SetWidth(width);
    EXPECT_EQ(p.Parse(), 0);
    EXPECT_EQ(p.GetLineCount(), 0);
  }
  p.SetWidth(4);
  EXPECT_EQ(p.Parse(), 0);
  EXPECT_EQ(p.GetLineCount(), 2);
  // A new parse starts over; Reset empties.
  p.SetWidth(100);
  EXPECT_EQ(p.Parse(), 0);
  EXPECT_EQ(p.GetLineCount(), 1);
  p.Reset();
  EXPECT_EQ(p.GetLineCount(), 0);
  EXPECT_EQ(p.GetLineLength(0), 0);
}

TEST_F(TextParserTest, LineAccessors) {
  const std::u16string text = u"one two\n\nthree";
  CTextParser p;
  p.SetFont(&m_font);
  p.SetText(text.c_str());
  p.SetWidth(5);
  ASSERT_EQ(p.Parse(), 0);
  ASSERT_EQ(p.GetLineCount(), 4);
  const i32 starts[] = {0, 4, 9, 9};
  const i32 lengths[] = {3, 3, 0, 5};
  for (i32 i = 0; i < 4; ++i) {
    EXPECT_EQ(p.GetLineStart(i), starts[i]) << i;
    EXPECT_EQ(p.GetLineLength(i), lengths[i]) << i;
    EXPECT_EQ(p.GetLinePtr(i), text.c_str() + starts[i]) << i;
  }
  for (i32 outside : {4, 100, -1}) {
    EXPECT_EQ(p.GetLineStart(outside), 0);
    EXPECT_EQ(p.GetLineLength(outside), 0);
  }
  CTextParser empty;
  EXPECT_EQ(empty.GetLinePtr(0), nullptr);
}

TEST_F(TextParserTest, EmptyLineKeepsAStartAbove255) {
  const std::u16string text = std::u16string(298, u'x') + u"\n\ny";
  CTextParser p;
  p.SetFont(&m_font);
  p.SetText(text.c_str());
  p.SetWidth(1000);
  ASSERT_EQ(p.Parse(), 0);
  ASSERT_EQ(p.GetLineCount(), 3);
  EXPECT_EQ(p.GetLineLength(0), 298);
  EXPECT_EQ(p.GetLineStart(1), 300);
  EXPECT_EQ(p.GetLineLength(1), 0);
  EXPECT_EQ(p.GetLineStart(2), 300);
  EXPECT_EQ(p.GetLineLength(2), 1);
}

TEST_F(TextParserTest, FindBreakTable) {
  const std::u16string text = u"ab cd-ef\ngh";
  CTextParser p;
  p.SetFont(&m_font);
  p.SetText(text.c_str());
  const struct {
    i32 start, k, length;
  } cases[] = {
      {0, 0, 0},    // nothing fits
      {0, 1, 1},    // 'b' past the run: hard cut
      {0, 2, 2},    // the space just past the run
      {0, 4, 2},    // "ab c" + 'd': before the space
      {0, 6, 6},    // "ab cd-" + 'e': after the hyphen at the edge
      {0, 5, 6},    // "ab cd" + '-': the hyphen just past the run comes along
      {0, 11, 8},   // the whole text: the newline wins
      {3, 8, 5},    // "cd-ef" up to the newline
      {9, 2, 2},    // "gh" + the end
      {9, 50, 2},   // a run past the end is held at the end
      {0, 100, 8},
      {20, 1, 0},   // a start past the end
      {-1, 3, 0},
      {0, -1, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(p.FindBreak(c.start, c.k), c.length) << "start " << c.start << " k " << c.k;
  }
  EXPECT_EQ(AssertGetCount(), 0u) << AssertGetLastExpression();
  CTextParser bare;
  EXPECT_EQ(bare.FindBreak(0, 1), 0);
  EXPECT_GE(AssertGetCount(), 1u);
}

// Every line of a long paragraph fits the width, except for a hyphen or at
// sign carried along at its end; the lines with the characters skipped
// between them make up the whole text.
TEST_F(TextParserTest, LinesCoverTheTextAndFit) {
  std::u16string text;
  const char16_t* words[] = {u"the", u"quick", u"brown-fox", u"jumps", u"over", u"a@b", u"lazy\n", u"dog",
                             u"antidisestablishmentarianism", u"\n\n", u"x"};
  for (int i = 0; i < 300; ++i) {
    text += words[i % 11];
    if (i % 11 != 6 && i % 11 != 9) text += u' ';
  }
  for (i32 width : {1, 3, 7, 12, 40}) {
    SCOPED_TRACE(testing::Message() << "width " << width);
    CTextParser p;
    p.SetFont(&m_font);
    p.SetText(text.c_str());
    p.SetWidth(width);
    ASSERT_EQ(p.Parse(), 0);
    ASSERT_GT(p.GetLineCount(), 0);
    i32 pos = 0;
    for (i32 i = 0; i < p.GetLineCount(); ++i) {
      const i32 start = p.GetLineStart(i);
      const i32 length = p.GetLineLength(i);
      // Only spaces and newlines lie between lines.
      for (i32 j = pos; j < start; ++j) ASSERT_TRUE(text[j] == u' ' || text[j] == u'\n') << j;
      const std::u16string line = text.substr(start, length);
      i32 w = m_font.MeasureText(line.c_str(), -1, -1, nullptr);
      const char16_t last = length > 0 ? line.back() : 0;
      if (last == u'-' || last == u'@') w -= 1;
      EXPECT_LE(w, width) << i;
      pos = start + length;
    }
    for (i32 j = pos; j < static_cast<i32>(text.size()); ++j) ASSERT_TRUE(text[j] == u' ' || text[j] == u'\n');
  }
}

// Line entries keep the start and the length in 16 bits each: a text longer
// than that is laid out as far as the entries reach, then parsing stops
// with an error instead of storing wrapped starts.
TEST_F(TextParserTest, TextTooLongForTheEntries) {
  std::u16string text;
  while (text.size() < 70000) text += u"abcdefghi ";
  CTextParser p;
  p.SetFont(&m_font);
  p.SetText(text.c_str());
  p.SetWidth(10);
  EXPECT_EQ(p.Parse(), TextParserTextTooLong);
  ASSERT_GT(p.GetLineCount(), 6000);
  i32 previous = -1;
  for (i32 i = 0; i < p.GetLineCount(); ++i) {
    EXPECT_GT(p.GetLineStart(i), previous);
    previous = p.GetLineStart(i);
    ASSERT_EQ(std::u16string(p.GetLinePtr(i), p.GetLineLength(i)), u"abcdefghi") << i;
  }
  EXPECT_LE(previous, CTextParser::kMaxLineField);
  EXPECT_GT(previous + 10, CTextParser::kMaxLineField);

  // One line longer than 65,535 characters of zero-width text.
  FontDesc zeroWidth;
  zeroWidth.spacing = 0;
  zeroWidth.glyphs = {{u'z', 0, 0, 1, 1, 0, 0, 0}};
  const std::vector<u8> blob = BuildFontBlob(zeroWidth);
  CGraphicFont font;
  ASSERT_TRUE(font.Load(blob.data(), blob.data() + blob.size()));
  const std::u16string zs(70000, u'z');
  p.SetFont(&font);
  p.SetText(zs.c_str());
  EXPECT_EQ(p.Parse(), TextParserTextTooLong);
  EXPECT_EQ(p.GetLineCount(), 0);

  // 65,535 characters are fine.
  const std::u16string fits(65535, u'z');
  p.SetText(fits.c_str());
  EXPECT_EQ(p.Parse(), 0);
  ASSERT_EQ(p.GetLineCount(), 1);
  EXPECT_EQ(p.GetLineLength(0), 65535);
}

}  // namespace
