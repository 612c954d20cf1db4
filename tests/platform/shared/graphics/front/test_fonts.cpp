// Bitmap fonts: metrics of generations 1 and 2, the character lookups,
// measuring, drawing (the calls made of the 2-D renderer and the pixels on a
// memory target), and metrics cut short or malformed.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "CGraphicFont.h"
#include "CGraphics2d_Lite.h"
#include "CGraphics_Memory.h"
#include "Debug.h"
#include "FontTestSupport.h"
#include "RSBFormat.h"
#include "TestApp.h"

using fonttest::BuildFontBlob;
using fonttest::CodeList;
using fonttest::Control;
using fonttest::CRecordingGraphics2d;
using fonttest::Draw;
using fonttest::FontDesc;
using fonttest::Glyph;

namespace {

// The font of most tests: five glyphs (one with a two-byte and one with a
// three-byte UTF-8 code) and two control characters, spacing 1.
FontDesc TestFont(u8 generation = 2) {
  FontDesc f;
  f.generation = generation;
  f.heightAbove = 5;
  f.spacing = 1;
  f.heightExtra = 2;
  f.glyphs = {
      {u'-', 6, 0, 2, 1, 0, 2, 2},
      {u'A', 0, 0, 3, 5, 0, 0, 3},
      {u'i', 4, 0, 1, 4, 1, 1, 3},
      {u'\u00e9', 9, 0, 2, 5, 0, 0, 2},
      {u'\u20ac', 12, 0, 3, 5, -1, 0, 2},
  };
  f.controls = {{u' ', 2}, {u'\t', 6}};
  return f;
}

bool LoadBlob(CGraphicFont* font, const std::vector<u8>& blob) {
  return font->Load(blob.data(), blob.data() + blob.size());
}

void ExpectGlyph(const CGraphicFont& font, const Glyph& g) {
  SCOPED_TRACE(testing::Message() << "code 0x" << std::hex << static_cast<u32>(g.code));
  const CGraphicFontChar* c = font.FindChar(g.code);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->m_code, g.code);
  EXPECT_EQ(c->m_x, g.x);
  EXPECT_EQ(c->m_y, g.y);
  EXPECT_EQ(c->m_width, g.width);
  EXPECT_EQ(c->m_height, g.height);
  EXPECT_EQ(c->m_xOffset, g.xOffset);
  EXPECT_EQ(c->m_yOffset, g.yOffset);
  EXPECT_EQ(c->m_advance, g.advance);
}

class FontTest : public ::testing::Test {
 protected:
  void SetUp() override { AssertReset(); }
  void TearDown() override { AssertReset(); }
};

TEST_F(FontTest, ClassIds) {
  CGraphicFont font;
  EXPECT_EQ(font.GetClassId(), 0x6EFF79D2u);
  EXPECT_EQ(ClassId_CFont, 0x00170994u);
  EXPECT_FALSE(font.IsLoaded());
}

TEST_F(FontTest, BothGenerationsGiveTheSameRecords) {
  for (u8 generation : {u8{1}, u8{2}}) {
    SCOPED_TRACE(testing::Message() << "generation " << static_cast<int>(generation));
    const FontDesc desc = TestFont(generation);
    CGraphicFont font;
    ASSERT_TRUE(LoadBlob(&font, BuildFontBlob(desc)));
    EXPECT_TRUE(font.IsLoaded());
    EXPECT_EQ(font.GetHeight(), 7);
    EXPECT_EQ(font.GetHeightExtra(), 2);
    for (const Glyph& g : desc.glyphs) ExpectGlyph(font, g);
    for (const Control& c : desc.controls) {
      const CGraphicFontControlChar* rec = font.FindControlChar(c.code);
      ASSERT_NE(rec, nullptr);
      EXPECT_EQ(rec->m_code, c.code);
      EXPECT_EQ(rec->m_advance, c.advance);
      // Control characters have no glyph.
      EXPECT_EQ(font.FindChar(c.code), nullptr);
    }
    EXPECT_EQ(font.FindControlChar(u'A'), nullptr);
    EXPECT_EQ(AssertGetCount(), 0u) << AssertGetLastExpression();
  }
}

TEST_F(FontTest, HeightsAreSigned) {
  FontDesc desc = TestFont();
  desc.heightAbove = -3;
  desc.heightExtra = 2;
  CGraphicFont font;
  ASSERT_TRUE(LoadBlob(&font, BuildFontBlob(desc)));
  EXPECT_EQ(font.GetHeight(), -1);
  EXPECT_EQ(font.GetHeightExtra(), 2);
}

TEST_F(FontTest, FindCharSearchesTheSortedRecords) {
  // 200 glyphs on even codes from 0x40: every one is found, the odd codes
  // between them and the codes outside the range are not.
  FontDesc desc;
  desc.generation = 1;
  for (int i = 0; i < 200; ++i) {
    desc.glyphs.push_back({static_cast<char16_t>(0x40 + 2 * i), static_cast<i16>(i), static_cast<i16>(i / 2), 1, 1, 0,
                           0, static_cast<i8>(i % 100)});
  }
  CGraphicFont font;
  ASSERT_TRUE(LoadBlob(&font, BuildFontBlob(desc)));
  for (const Glyph& g : desc.glyphs) {
    const CGraphicFontChar* c = font.FindChar(g.code);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->m_x, g.x);
    EXPECT_EQ(font.FindChar(static_cast<char16_t>(g.code + 1)), nullptr);
  }
  for (char16_t missing : {u'\0', u'\x3f', u'\x3e', static_cast<char16_t>(0x40 + 400), u'\uffff'}) {
    EXPECT_EQ(font.FindChar(missing), nullptr) << static_cast<u32>(missing);
  }
  // One record only.
  FontDesc one;
  one.glyphs = {{u'Q', 1, 2, 3, 4, 0, 0, 5}};
  ASSERT_TRUE(LoadBlob(&font, BuildFontBlob(one)));
  ExpectGlyph(font, one.glyphs[0]);
  EXPECT_EQ(font.FindChar(u'P'), nullptr);
  EXPECT_EQ(font.FindChar(u'R'), nullptr);
  EXPECT_EQ(AssertGetCount(), 0u) << AssertGetLastExpression();
}

TEST_F(FontTest, CharAdvance) {
  CGraphicFont font;
  ASSERT_TRUE(LoadBlob(&font, BuildFontBlob(TestFont())));
  EXPECT_EQ(font.GetCharAdvance(u'A'), 3);
  EXPECT_EQ(font.GetCharAdvance(u'\u20ac'), 2);
  EXPECT_EQ(font.GetCharAdvance(u' '), 2);
  EXPECT_EQ(font.GetCharAdvance(u'\t'), 6);
  EXPECT_EQ(font.GetCharAdvance(u'?'), 0);
}

TEST_F(FontTest, MeasureTextTable) {
  FontDesc overlapping = TestFont();
  overlapping.spacing = -1;
  CGraphicFont font;
  CGraphicFont tight;
  ASSERT_TRUE(LoadBlob(&font, BuildFontBlob(TestFont())));
  ASSERT_TRUE(LoadBlob(&tight, BuildFontBlob(overlapping)));
  struct Case {
    const char* name;
    const CGraphicFont* font;
    std::u16string text;
    i32 length;
    i32 limit;
    i32 width;
    i32 count;
  };
  // Spacing 1: a character of advance a needs a + 1 pixels of room, the
  // spacing after the last character does not count.
  const Case cases[] = {
      {"empty", &font, u"", -1, -1, 0, 0},
      {"one character: its advance", &font, u"A", -1, -1, 3, 1},
      {"two characters", &font, u"Ai", -1, -1, 7, 2},
      {"control character", &font, u"A i", -1, -1, 10, 3},
      {"tab", &font, u"A\tA", -1, -1, 3 + 1 + 6 + 1 + 3, 3},
      {"limit 0: nothing fits", &font, u"Ai", -1, 0, 0, 0},
      {"limit 3: advance plus spacing does not fit", &font, u"Ai", -1, 3, 0, 0},
      {"limit 4: one fits", &font, u"Ai", -1, 4, 3, 1},
      {"limit 7: the second needs 4 more", &font, u"Ai", -1, 7, 3, 1},
      {"limit 8: both fit", &font, u"Ai", -1, 8, 7, 2},
      {"length cuts the text", &font, u"AiA", 2, -1, 7, 2},
      {"length 0", &font, u"AiA", 0, -1, 0, 0},
      // A character the font lacks is drawn as nothing and leaves the pen
      // where it was, so it takes no room: "A?A" is as wide as "AA".
      {"unknown character takes no room", &font, u"A?A", -1, -1, 7, 3},
      {"unknown character last", &font, u"A?", -1, -1, 3, 2},
      {"unknown character alone", &font, u"?", -1, -1, 0, 1},
      {"unknown character: limit 8 holds A?A", &font, u"A?A", -1, 8, 7, 3},
      {"negative spacing overlaps", &tight, u"AA", -1, -1, 5, 2},
      {"negative spacing: the advance must fit", &tight, u"AA", -1, 4, 3, 1},
      {"negative spacing: limit 5", &tight, u"AA", -1, 5, 5, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    i32 count = -99;
    EXPECT_EQ(c.font->MeasureText(c.text.c_str(), c.length, c.limit, &count), c.width);
    EXPECT_EQ(count, c.count);
    EXPECT_EQ(c.font->MeasureText(c.text.c_str(), c.length, c.limit, nullptr), c.width);
  }
  EXPECT_EQ(AssertGetCount(), 0u) << AssertGetLastExpression();
}

TEST_F(FontTest, MisuseIsReportedAndHarmless) {
  CGraphicFont font;
  i32 count = 5;
  EXPECT_EQ(font.MeasureText(u"A", -1, -1, &count), 0);
  EXPECT_EQ(count, 0);
  EXPECT_STREQ(AssertGetLastExpression(), "m_pHeaderData != NULL");
  AssertReset();
  EXPECT_EQ(font.GetHeight(), 0);
  EXPECT_EQ(font.FindChar(u'A'), nullptr);
  EXPECT_STREQ(AssertGetLastExpression(), "m_pHeaderData != NULL");

  ASSERT_TRUE(LoadBlob(&font, BuildFontBlob(TestFont())));
  AssertReset();
  EXPECT_EQ(font.MeasureText(nullptr, -1, -1, &count), 0);
  EXPECT_STREQ(AssertGetLastExpression(), "pwszText != NULL");

  AssertReset();
  font.SetImage(nullptr);
  EXPECT_STREQ(AssertGetLastExpression(), "pImage != NULL");

  AssertReset();
  EXPECT_FALSE(font.Load(nullptr, nullptr));
  EXPECT_STREQ(AssertGetLastExpression(), "pFontMetricsData != NULL");
  EXPECT_FALSE(font.IsLoaded());
}

TEST_F(FontTest, LoadReplacesTheMetrics) {
  CGraphicFont font;
  ASSERT_TRUE(LoadBlob(&font, BuildFontBlob(TestFont())));
  FontDesc other;
  other.generation = 1;
  other.heightAbove = 9;
  other.heightExtra = 1;
  other.glyphs = {{u'Z', 1, 1, 1, 1, 0, 0, 4}};
  ASSERT_TRUE(LoadBlob(&font, BuildFontBlob(other)));
  EXPECT_EQ(font.GetHeight(), 10);
  EXPECT_EQ(font.FindChar(u'A'), nullptr);
  EXPECT_EQ(font.FindControlChar(u' '), nullptr);
  ExpectGlyph(font, other.glyphs[0]);
}

TEST_F(FontTest, VersionChecks) {
  // An unknown generation has no known record layout: refused.
  std::vector<u8> blob = BuildFontBlob(TestFont());
  blob[0] = 3;
  CGraphicFont font;
  EXPECT_FALSE(LoadBlob(&font, blob));
  EXPECT_FALSE(font.IsLoaded());
  EXPECT_STREQ(AssertGetLastExpression(),
               "( m_pHeaderData->m_versionGeneration == 1 ) || ( m_pHeaderData->m_versionGeneration == 2 )");
  // Major and minor versions other than 0 are reported; the layout is that
  // of the generation.
  for (int field : {1, 2}) {
    AssertReset();
    blob = BuildFontBlob(TestFont());
    blob[field] = 1;
    EXPECT_TRUE(LoadBlob(&font, blob));
    EXPECT_STREQ(AssertGetLastExpression(),
                 field == 1 ? "m_pHeaderData->m_versionMajor == 0" : "m_pHeaderData->m_versionMinor == 0");
    ExpectGlyph(font, TestFont().glyphs[1]);
  }
}

TEST_F(FontTest, NegativeCountsMeanNoRecords) {
  std::vector<u8> blob = BuildFontBlob(TestFont(1));
  blob[9] = 0xFF;  // character count -1 (0xFF..)
  blob[8] = 0xFF;
  blob[11] = 0x80;  // control count -32768
  blob[10] = 0x00;
  CGraphicFont font;
  ASSERT_TRUE(LoadBlob(&font, blob));
  EXPECT_EQ(font.FindChar(u'A'), nullptr);
  EXPECT_EQ(font.FindControlChar(u' '), nullptr);
  i32 count = 0;
  // Characters the font lacks take no room.
  EXPECT_EQ(font.MeasureText(u"AA", -1, -1, &count), 0);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(AssertGetCount(), 0u) << AssertGetLastExpression();
}

// Every cut of the metrics loads without reading past the end: shorter than
// the header is refused, anything longer loads with the missing bytes as 0.
TEST_F(FontTest, TruncatedMetricsAreSafe) {
  for (u8 generation : {u8{1}, u8{2}}) {
    const std::vector<u8> blob = BuildFontBlob(TestFont(generation));
    for (size_t n = 0; n <= blob.size(); ++n) {
      SCOPED_TRACE(testing::Message() << "generation " << static_cast<int>(generation) << ", " << n << " bytes");
      // An allocation of exactly n bytes, so that a read past it is caught.
      std::unique_ptr<u8[]> bytes(new u8[n]);
      std::copy(blob.begin(), blob.begin() + static_cast<std::ptrdiff_t>(n), bytes.get());
      AssertReset();
      CGraphicFont font;
      const bool loaded = font.Load(bytes.get(), bytes.get() + n);
      EXPECT_EQ(loaded, n >= kGraphicFontHeaderSize);
      EXPECT_EQ(font.IsLoaded(), loaded);
      if (!loaded) {
        EXPECT_STREQ(AssertGetLastExpression(), "pFontMetricsEnd - pFontMetricsData >= sizeof( FontHeader )");
        continue;
      }
      EXPECT_EQ(AssertGetCount(), 0u) << AssertGetLastExpression();
      EXPECT_EQ(font.GetHeight(), 7);
      // Whatever was read, using the font stays safe.
      i32 count = 0;
      font.MeasureText(u"Ai \u00e9-\u20ac\t", -1, -1, &count);
      EXPECT_EQ(count, 7);
      if (n == blob.size()) {
        for (const Glyph& g : TestFont().glyphs) ExpectGlyph(font, g);
      }
    }
  }
}

// A generation-2 code list shorter than the records leaves the codes it does
// not give at 0 (never whatever the scratch memory held); the records are
// still read in their place.
TEST_F(FontTest, ShortCodeListGivesZeroCodes) {
  const FontDesc desc = TestFont(2);
  // The blob with its first code list replaced by lists of other lengths.
  auto withList = [&](const std::vector<u8>& list) {
    std::vector<u8> blob = BuildFontBlob(desc);
    const std::vector<u8> full = CodeList(u"-Ai\u00e9\u20ac");
    std::vector<u8> out;
    fonttest::AppendBytes(&out, blob, 0, 12);
    fonttest::AppendBytes(&out, list, 0, list.size());
    fonttest::AppendBytes(&out, blob, 12 + full.size(), blob.size());
    return out;
  };
  CGraphicFont font;

  // No codes at all: every record has code 0.
  ASSERT_TRUE(LoadBlob(&font, withList(CodeList(u""))));
  const CGraphicFontChar* zero = font.FindChar(0);
  ASSERT_NE(zero, nullptr);
  EXPECT_EQ(zero->m_code, 0);
  EXPECT_EQ(zero->m_x, desc.glyphs[2].x);  // the middle record, where the search lands
  EXPECT_EQ(zero->m_advance, desc.glyphs[2].advance);
  EXPECT_EQ(font.FindChar(u'A'), nullptr);
  // The control list after the records is still read in its place.
  ASSERT_NE(font.FindControlChar(u'\t'), nullptr);
  EXPECT_EQ(font.FindControlChar(u'\t')->m_advance, 6);

  // Malformed UTF-8 gives no codes either.
  ASSERT_TRUE(LoadBlob(&font, withList({0x00, 0x02, 0xC3, 0x28})));
  ASSERT_NE(font.FindChar(0), nullptr);
  EXPECT_EQ(font.FindChar(0)->m_x, desc.glyphs[2].x);
  ASSERT_NE(font.FindControlChar(u' '), nullptr);

  // Two codes for five records: the other three are 0.
  ASSERT_TRUE(LoadBlob(&font, withList(CodeList(u"-A"))));
  ASSERT_NE(font.FindChar(0), nullptr);
  EXPECT_EQ(font.FindChar(0)->m_x, desc.glyphs[2].x);

  // More codes than records: the extra ones are ignored.
  ASSERT_TRUE(LoadBlob(&font, withList(CodeList(u"-Ai\u00e9\u20ac\u20ad\u20ae"))));
  for (const Glyph& g : desc.glyphs) ExpectGlyph(font, g);
  EXPECT_EQ(font.FindChar(u'\u20ad'), nullptr);
  ASSERT_NE(font.FindControlChar(u'\t'), nullptr);
  EXPECT_EQ(AssertGetCount(), 0u) << AssertGetLastExpression();
}

// ---- Drawing: the calls made of the 2-D renderer.

class FontDrawTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_app = std::make_unique<CTestApp>();
    ASSERT_EQ(m_app->Init(), 0);
    m_g2d = std::make_unique<CRecordingGraphics2d>();
    ASSERT_EQ(ICGraphics2d::GetInstance(), m_g2d.get());
    m_sheet = fonttest::MakeSurface(16, 6, RSBFormat_R5G6B5);
    ASSERT_NE(m_sheet, nullptr);
    ASSERT_TRUE(LoadBlob(&m_font, BuildFontBlob(TestFont())));
    m_font.SetImage(m_sheet.get());
    AssertReset();
  }
  void TearDown() override {
    m_g2d.reset();
    m_app.reset();
    AssertReset();
  }

  struct Expected {
    i32 tx, ty;
    CRect rect;
  };
  void ExpectBlits(const std::vector<Expected>& expected) {
    ASSERT_EQ(m_g2d->m_draws.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
      SCOPED_TRACE(testing::Message() << "blit " << i);
      const Draw& d = m_g2d->m_draws[i];
      EXPECT_EQ(d.kind, Draw::kBlit);
      EXPECT_EQ(d.source, m_sheet.get());
      EXPECT_EQ(d.flip, 0u);
      EXPECT_TRUE(d.hasRect);
      EXPECT_EQ(d.tx, expected[i].tx);
      EXPECT_EQ(d.ty, expected[i].ty);
      EXPECT_EQ(d.rect.x, expected[i].rect.x);
      EXPECT_EQ(d.rect.y, expected[i].rect.y);
      EXPECT_EQ(d.rect.w, expected[i].rect.w);
      EXPECT_EQ(d.rect.h, expected[i].rect.h);
    }
    EXPECT_TRUE(m_g2d->Balanced());
  }

  std::unique_ptr<CTestApp> m_app;
  std::unique_ptr<CRecordingGraphics2d> m_g2d;
  std::unique_ptr<CRenderSurface_SW_OffScreen> m_sheet;
  CGraphicFont m_font;
};

TEST_F(FontDrawTest, GlyphsArePlacedByPenAndOffsets) {
  // A: pen 0; i: pen 4 (offset 1, 1); space: control, pen 8 -> 11; '-': pen
  // 11 (y offset 2); A: pen 14; '?' is not in the font: nothing, pen stays;
  // euro: pen 18, x offset -1.
  m_font.DrawText(u"Ai -A?\u20ac", -1, 1, 2, -1, -1);
  ExpectBlits({{1, 2, {0, 0, 3, 5}},
               {6, 3, {4, 0, 1, 4}},
               {12, 4, {6, 0, 2, 1}},
               {15, 2, {0, 0, 3, 5}},
               {18, 2, {12, 0, 3, 5}}});
  EXPECT_EQ(AssertGetCount(), 0u) << AssertGetLastExpression();
}

TEST_F(FontDrawTest, LengthLimitsTheText) {
  m_font.DrawText(u"AiA", 2, 0, 0, -1, -1);
  ExpectBlits({{0, 0, {0, 0, 3, 5}}, {5, 1, {4, 0, 1, 4}}});
}

TEST_F(FontDrawTest, ClipTable) {
  // "Ai-A": pens 0, 4, 8, 11 at (10, 20).
  struct Case {
    i32 clipWidth, clipHeight;
    std::vector<Expected> blits;
  };
  const Case cases[] = {
      {-1, -1, {{10, 20, {0, 0, 3, 5}}, {15, 21, {4, 0, 1, 4}}, {18, 22, {6, 0, 2, 1}}, {21, 20, {0, 0, 3, 5}}}},
      {2, -1, {{10, 20, {0, 0, 2, 5}}}},
      {10, -1, {{10, 20, {0, 0, 3, 5}}, {15, 21, {4, 0, 1, 4}}, {18, 22, {6, 0, 2, 1}}}},
      {9, -1, {{10, 20, {0, 0, 3, 5}}, {15, 21, {4, 0, 1, 4}}, {18, 22, {6, 0, 1, 1}}}},
      {-1, 3, {{10, 20, {0, 0, 3, 3}}, {15, 21, {4, 0, 1, 2}}, {18, 22, {6, 0, 2, 1}}, {21, 20, {0, 0, 3, 3}}}},
      {-1, 2, {{10, 20, {0, 0, 3, 2}}, {15, 21, {4, 0, 1, 1}}, {21, 20, {0, 0, 3, 2}}}},
      {0, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "clip " << c.clipWidth << " x " << c.clipHeight);
    m_g2d->m_draws.clear();
    m_font.DrawText(u"Ai-A", -1, 10, 20, c.clipWidth, c.clipHeight);
    ExpectBlits(c.blits);
  }
}

TEST_F(FontDrawTest, ClippedGlyphsStillAdvance) {
  // A control character with a negative advance brings the pen back after
  // glyphs clipped to nothing: the last A lands where the pens of all the
  // characters before it put it.
  FontDesc desc = TestFont();
  desc.controls.insert(desc.controls.begin(), Control{u'\b', -20});
  ASSERT_TRUE(LoadBlob(&m_font, BuildFontBlob(desc)));
  m_font.DrawText(u"AAA\bA", -1, 30, 0, 6, -1);
  // Pens 0, 4, 8 (clipped to nothing), then 12 + 1 - 20 = -7.
  ExpectBlits({{30, 0, {0, 0, 3, 5}}, {34, 0, {0, 0, 2, 5}}, {23, 0, {0, 0, 3, 5}}});
}

TEST_F(FontDrawTest, MisuseDrawsNothing) {
  m_font.DrawText(nullptr, -1, 0, 0, -1, -1);
  EXPECT_STREQ(AssertGetLastExpression(), "pwszText != NULL");
  CGraphicFont noSheet;
  ASSERT_TRUE(LoadBlob(&noSheet, BuildFontBlob(TestFont())));
  AssertReset();
  noSheet.DrawText(u"A", -1, 0, 0, -1, -1);
  EXPECT_STREQ(AssertGetLastExpression(), "m_pImage != NULL");
  CGraphicFont noMetrics;
  noMetrics.SetImage(m_sheet.get());
  AssertReset();
  noMetrics.DrawText(u"A", -1, 0, 0, -1, -1);
  EXPECT_STREQ(AssertGetLastExpression(), "m_pHeaderData != NULL");
  EXPECT_TRUE(m_g2d->m_draws.empty());
}

// ---- Drawing: pixels through the software 2-D renderer.

// Colours of the glyph sheet and the expected pictures, one letter each.
u32 ColourOf(char c) {
  switch (c) {
    case 'r': return 0xF800;
    case 'g': return 0x07E0;
    case 'b': return 0x001F;
    case 'y': return 0xFFE0;
    case 'c': return 0x07FF;
    case 'e': return 0x8410;
    case 'u': return 0x4208;
    case 'm': return 0xF81F;  // around the glyphs: must never be drawn
    default: return 0x0000;
  }
}

class FontPixelTest : public fonttest::GraphicsFixture {};

TEST_F(FontPixelTest, DrawTextGolden) {
  // The glyph sheet of TestFont: A in three coloured columns, i, '-', e
  // acute and the euro sign, magenta between them.
  const char* sheetArt[] = {
      "rgbmymccmeemuuum",
      "rgbmymmmmeemuuum",
      "rgbmymmmmeemuuum",
      "rgbmymmmmeemuuum",
      "rgbmmmmmmeemuuum",
      "mmmmmmmmmmmmmmmm",
  };
  auto sheet = fonttest::MakeSurface(16, 6, RSBFormat_R5G6B5);
  ASSERT_NE(sheet, nullptr);
  for (u32 y = 0; y < 6; ++y) {
    for (u32 x = 0; x < 16; ++x) fonttest::SetPixel(sheet.get(), x, y, ColourOf(sheetArt[y][x]));
  }
  CGraphicFont font;
  ASSERT_TRUE(LoadBlob(&font, BuildFontBlob(TestFont())));
  font.SetImage(sheet.get());

  auto* g2d = new CGraphics2d_Lite();
  ASSERT_EQ(ICGraphics2d::GetInstance(), g2d);
  ASSERT_TRUE(g2d->Init());
  g2d->BeginRendering();
  font.DrawText(u"Ai -A", -1, 1, 2, -1, -1);
  font.DrawText(u"A\u00e9", -1, 1, 8, 5, 3);  // e acute cut to its first column, both to 3 rows
  font.DrawText(u"\u20ac", -1, 20, 7, -1, -1);  // drawn one pixel left of the pen
  // Clipped 4 pixels from x = 8: the second euro sign (pen 3, drawn from 10)
  // keeps the two columns left of x = 12.
  font.DrawText(u"\u20ac\u20ac", -1, 8, 7, 4, -1);
  g2d->EndRendering();
  g2d->Shutdown();
  delete g2d;

  const char* expected[kTargetHeight] = {
      "........................",
      "........................",
      ".rgb...........rgb......",
      ".rgb..y........rgb......",
      ".rgb..y.....cc.rgb......",
      ".rgb..y........rgb......",
      ".rgb..y........rgb......",
      ".......uuuuu.......uuu..",
      ".rgb.e.uuuuu.......uuu..",
      ".rgb.e.uuuuu.......uuu..",
      ".rgb.e.uuuuu.......uuu..",
      ".......uuuuu.......uuu..",
  };
  CRenderSurface* target = m_graphics->GetTargetSurface();
  for (u32 y = 0; y < kTargetHeight; ++y) {
    std::string row;
    for (u32 x = 0; x < kTargetWidth; ++x) {
      const u32 p = fonttest::GetPixel(target, x, y);
      char c = '?';
      for (char k : std::string(".rgbycemu")) {
        if (ColourOf(k) == p) c = k;
      }
      row.push_back(c);
    }
    EXPECT_EQ(row, expected[y]) << "row " << y;
  }
}

}  // namespace
