// The font manager on an archive built at test time with bigpack: glyph
// sheets as render surfaces over BMP images, metrics from the font tests'
// blob builder, and archives that lack a part of a font or give the wrong
// kind of resource.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "CFontMgr.h"
#include "CGraphicFont.h"
#include "CGraphics_Memory.h"
#include "CResource.h"
#include "CResourceManager.h"
#include "DataTestSupport.h"
#include "Debug.h"
#include "FontTestSupport.h"
#include "GraphicsResourceKinds.h"
#include "ImageFixtures.h"
#include "RenderSurfaceDesc.h"
#include "ResourceIds.h"

namespace {

using datatest::Put32;
using datatest::Res;

constexpr u32 kSheetBmpKey = 0x500;

// A render surface's stored form: the source image resource and the
// display's format.
std::vector<u8> SheetSurface() {
  std::vector<u8> pairs;
  Put32(&pairs, ParamId_PointerToSourceImageStream);
  Put32(&pairs, kSheetBmpKey);
  Put32(&pairs, ParamId_ColorBufferFormat);
  Put32(&pairs, 0xFFFFFFFFu);
  return pairs;
}

std::vector<u8> Metrics() {
  fonttest::FontDesc desc;
  desc.glyphs = {{u'A', 0, 0, 4, 6, 0, 0, 5}, {u'B', 4, 0, 4, 6, 0, 0, 5}};
  return fonttest::BuildFontBlob(desc);
}

class FontMgrTest : public datatest::DataFolderTest {
 protected:
  void SetUp() override {
    DataFolderTest::SetUp();
    m_graphics = std::make_unique<CGraphics_Memory>(64, 64);
    ASSERT_TRUE(m_graphics->Init(nullptr));
    ASSERT_TRUE(RegisterGraphicsResourceKinds());
    // Font 0 complete; font 1 without a glyph sheet; font 2 with metrics the
    // font cannot load; font 3 with a binary where its sheet should be;
    // font 4 without metrics.
    bigpack::Archive a;
    a.hasMetadata = true;
    a.resources.push_back(Res(kSheetBmpKey, MimeKey_Bmp,
                              fixtures::WriteBmp(fixtures::Pattern(8, 6), fixtures::BmpParams())));
    a.resources.push_back(Res(CFontMgr::kFonts[0].image, MimeKey_Surface1, SheetSurface()));
    a.resources.push_back(Res(CFontMgr::kFonts[0].metrics, ClassId_CBinary, Metrics()));
    a.resources.push_back(Res(CFontMgr::kFonts[1].metrics, ClassId_CBinary, Metrics()));
    a.resources.push_back(Res(CFontMgr::kFonts[2].image, MimeKey_Surface1, SheetSurface()));
    a.resources.push_back(Res(CFontMgr::kFonts[2].metrics, ClassId_CBinary, {2, 0, 0}));
    a.resources.push_back(Res(CFontMgr::kFonts[3].image, ClassId_CBinary, {1, 2, 3}));
    a.resources.push_back(Res(CFontMgr::kFonts[3].metrics, ClassId_CBinary, Metrics()));
    a.resources.push_back(Res(CFontMgr::kFonts[4].image, MimeKey_Surface1, SheetSurface()));
    ASSERT_TRUE(StartArchive(a));
    m_fonts = CFontMgr::GetInstance();
    ASSERT_NE(m_fonts, nullptr);
  }
  void TearDown() override {
    delete CFontMgr::GetInstance();
    StopArchive();
    UnregisterGraphicsResourceKinds();
    m_graphics->Shutdown();
    m_graphics.reset();
    DataFolderTest::TearDown();
  }

  // Resources still held (registered or tracked after a failed creation).
  u32 Held() const { return m_manager->GetResourceCount() + m_manager->GetUnregisteredCount(); }

  std::unique_ptr<CGraphics_Memory> m_graphics;
  CFontMgr* m_fonts = nullptr;
};

TEST_F(FontMgrTest, AFontIsBuiltOnceAndHoldsOnlyItsSheet) {
  CGraphicFont* font = m_fonts->GetFont(0);
  ASSERT_NE(font, nullptr);
  EXPECT_TRUE(font->IsLoaded());
  ASSERT_NE(font->GetImage(), nullptr);
  EXPECT_NE(font->FindChar(u'B'), nullptr);
  EXPECT_EQ(font->MeasureText(u"AB", -1, -1, nullptr), 11);  // two advances of 5 and the spacing between
  // The second request gives the same font and fetches nothing.
  EXPECT_EQ(m_fonts->GetFont(0), font);
  CResource* sheet = nullptr;
  ASSERT_TRUE(m_manager->FindResource(CFontMgr::kFonts[0].image, &sheet));
  EXPECT_EQ(sheet->GetRefCount(), 1u);
  CResource* metrics = nullptr;
  EXPECT_FALSE(m_manager->FindResource(CFontMgr::kFonts[0].metrics, &metrics));
  EXPECT_EQ(Held(), 1u);

  m_fonts->ReleaseFont(0);
  EXPECT_EQ(Held(), 0u);
  m_fonts->ReleaseFont(0);  // an empty slot: nothing happens
  EXPECT_NE(m_fonts->GetFont(0), nullptr);
  EXPECT_EQ(Held(), 1u);
  EXPECT_EQ(AssertGetCount(), 0u);
  // The manager's end releases every font.
  delete m_fonts;
  EXPECT_EQ(Held(), 0u);
}

// Each font comes from its own metrics and glyph sheet: an archive holding
// all five under their ids, each font's 'A' of its own advance.
TEST_F(FontMgrTest, EachFontIsBuiltFromItsOwnResources) {
  const struct {
    u32 metrics;
    u32 image;
  } ids[FONT_LAST] = {
      {0x03000256, 0x0000024B}, {0x0300029A, 0x00000248}, {0x030002A9, 0x0000026A},
      {0x030002D6, 0x00000286}, {0x03000262, 0x000002C8},
  };
  StopArchive();
  bigpack::Archive a;
  a.hasMetadata = true;
  a.resources.push_back(Res(kSheetBmpKey, MimeKey_Bmp, fixtures::WriteBmp(fixtures::Pattern(8, 6), fixtures::BmpParams())));
  for (i32 idx = 0; idx < FONT_LAST; ++idx) {
    fonttest::FontDesc desc;
    desc.glyphs = {{u'A', 0, 0, 4, 6, 0, 0, static_cast<i8>(10 + idx)}};
    a.resources.push_back(Res(ids[idx].image, MimeKey_Surface1, SheetSurface()));
    a.resources.push_back(Res(ids[idx].metrics, ClassId_CBinary, fonttest::BuildFontBlob(desc)));
  }
  ASSERT_TRUE(StartArchive(a));
  for (i32 idx = 0; idx < FONT_LAST; ++idx) {
    SCOPED_TRACE(idx);
    CGraphicFont* font = m_fonts->GetFont(idx);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->MeasureText(u"A", -1, -1, nullptr), 10 + idx);
    CResource* sheet = nullptr;
    EXPECT_TRUE(m_manager->FindResource(ids[idx].image, &sheet));
    EXPECT_EQ(Held(), static_cast<u32>(idx + 1));  // the sheets only
  }
  for (i32 idx = 0; idx < FONT_LAST; ++idx) m_fonts->ReleaseFont(idx);
  EXPECT_EQ(Held(), 0u);
  EXPECT_EQ(AssertGetCount(), 0u);
}

TEST_F(FontMgrTest, AFontTheArchiveCannotMakeStaysEmpty) {
  for (i32 idx : {1, 2, 3, 4}) {
    SCOPED_TRACE(idx);
    EXPECT_EQ(m_fonts->GetFont(idx), nullptr);
    // Nothing of the failed attempt stays held.
    EXPECT_EQ(Held(), 0u);
    AssertReset();
  }
}

TEST_F(FontMgrTest, IndexesOutsideTheTableAreAssertions) {
  EXPECT_EQ(m_fonts->GetFont(-1), nullptr);
  EXPECT_STREQ(AssertGetLastExpression(), "idx >= 0");
  EXPECT_EQ(m_fonts->GetFont(FONT_LAST), nullptr);
  EXPECT_STREQ(AssertGetLastExpression(), "idx < FONT_LAST");
  AssertReset();
  m_fonts->ReleaseFont(FONT_LAST);
  EXPECT_STREQ(AssertGetLastExpression(), "idx < FONT_LAST");
  EXPECT_EQ(Held(), 0u);
}

}  // namespace
