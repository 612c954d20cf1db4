// Render surfaces: the creation parameter list, format tables, the stored
// resource form, locking, clearing, reference images, the platform factory
// and the render-surface resource kind, down to a surface read from an
// archive built with bigpack.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "BigPack.h"
#include "BlitRegister.h"
#include "BlitUtil.h"
#include "CApp.h"
#include "CBigFileReader.h"
#include "CColor.h"
#include "CDIB.h"
#include "CHash.h"
#include "CMemoryFile.h"
#include "CPalette.h"
#include "CRegistry.h"
#include "CRenderSurface.h"
#include "CRenderSurfaceLinks.h"
#include "CResourceDIB.h"
#include "CResourceManager.h"
#include "CResourcePalette.h"
#include "CResourceRenderSurface.h"
#include "Debug.h"
#include "GraphicsResourceKinds.h"
#include "RSBFormat.h"
#include "RenderSurfaceTestUtil.h"
#include "ResourceIds.h"

using rstest::BmpLayout;
using rstest::CByteStream;
using rstest::MakeBmp;
using rstest::MakePng;
using rstest::PngLayout;

namespace {

// Short name for building parameter pairs as P(id, value).
typedef RenderSurfaceParam P;

// The graphics front as the surfaces see it.
class CTestGraphicsLink : public ICRenderSurfaceGraphicsLink {
 public:
  // Surfaces that get no colour format take this value. 0 stands for having no display format and
  // makes such creations fail.
  u32 GetDisplayFormat() override { return m_format; }
  ICRenderSurface* GetTargetSurface() override { return m_target; }
  // Records the surface made the target so tests can see SetAsTarget, the target's destruction and
  // ClearAsGraphicsTarget through m_target.
  void SetTargetSurface(ICRenderSurface* surface) override {
    m_target = surface;
    ++m_sets;
  }
  u32 m_format = RSBFormat_R5G6B5;
  ICRenderSurface* m_target = nullptr;
  // Counts SetTargetSurface calls, including those that set null.
  int m_sets = 0;
};

// The resource system as the surfaces see it: archive resources, palettes
// and surfaces by handle.
class CTestResourceLink : public ICRenderSurfaceResourceLink {
 public:
  // One archive entry: the handle it answers to, the data class reported with it, and its raw
  // bytes.
  struct Archived {
    u32 handle;
    u32 dataClassId;
    std::vector<u8> bytes;
  };
  // Looks up the first entry with the handle and opens the output stream over a new CByteStream on
  // its bytes. The stream is kept in m_window so it outlives the call, and the next load replaces
  // it. dataClassId is written only on success. A missing handle or a failed Open returns false.
  bool LoadArchiveResource(u32 handle, CInputStream* out, u32* dataClassId) override {
    for (const Archived& a : m_archive) {
      if (a.handle != handle) continue;
      m_window = std::make_unique<CByteStream>(a.bytes);
      if (!out->Open(m_window.get(), static_cast<u32>(a.bytes.size()))) return false;
      *dataClassId = a.dataClassId;
      return true;
    }
    return false;
  }
  // Only the one configured handle answers, and only while the palette is non-empty. Every other
  // case returns null with the count set to 0.
  u32* FindPaletteEntries(u32 handle, u32* count) override {
    if (handle != m_paletteHandle || m_palette.empty()) {
      *count = 0;
      return nullptr;
    }
    *count = static_cast<u32>(m_palette.size());
    return m_palette.data();
  }
  // Only m_surfaceHandle resolves, to m_surface; every other handle gives null.
  ICRenderSurface* FindRenderSurface(u32 handle) override { return handle == m_surfaceHandle ? m_surface : nullptr; }

  std::vector<Archived> m_archive;
  std::unique_ptr<CByteStream> m_window;
  u32 m_paletteHandle = 0;
  std::vector<u32> m_palette;
  u32 m_surfaceHandle = 0;
  ICRenderSurface* m_surface = nullptr;
};

// An off-screen surface that keeps the parameter list it was created with.
class CRecordingSurface : public CRenderSurface_SW_OffScreen {
 public:
  // Copies each pair up to the ParamId_Unknown terminator before delegating, so tests can inspect
  // the list CreateFromStream actually built. m_creates shows whether the list reached Create at
  // all.
  bool Create(const RenderSurfaceParam* params) override {
    m_list.clear();
    for (const RenderSurfaceParam* p = params; p->m_id != ParamId_Unknown; ++p) m_list.push_back(*p);
    ++m_creates;
    return CRenderSurface_SW_OffScreen::Create(params);
  }
  // The value of the last pair with the id; -1 (all ones) when absent.
  uptr Value(u32 id) const {
    uptr v = ~uptr{0};
    for (const RenderSurfaceParam& p : m_list) {
      if (p.m_id == id) v = p.m_value;
    }
    return v;
  }
  bool Has(u32 id) const { return Value(id) != ~uptr{0}; }
  std::vector<RenderSurfaceParam> m_list;
  int m_creates = 0;
};

// A software surface whose flag word the test sets freely.
class CBareSurface : public CRenderSurface_SW {
 public:
  // Create always fails, so tests build this surface's state by hand through m_flags, m_buffer and
  // CreateBuffers.
  bool Create(const RenderSurfaceParam*) override { return false; }
};

// Each test installs its own graphics and resource links and restores the previous ones
// afterwards. TearDown fails any test that leaves an unreset assertion and prints its expression,
// so a test that expects an assertion must call AssertReset itself.
class RenderSurfaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    AssertReset();
    CBlitUtil::DestroyInstance();
    RegisterBuiltinBlitOps();
    m_previousGraphics = SetRenderSurfaceGraphicsLink(&m_graphics);
    m_previousResources = SetRenderSurfaceResourceLink(&m_resources);
  }
  void TearDown() override {
    SetRenderSurfaceGraphicsLink(m_previousGraphics);
    SetRenderSurfaceResourceLink(m_previousResources);
    CBlitUtil::DestroyInstance();
    EXPECT_EQ(AssertGetCount(), 0u) << AssertGetLastExpression();
    AssertReset();
  }

  // A surface created from the list; the list is ended here.
  static bool Make(CRenderSurface_SW_OffScreen& s, std::vector<P> list) {
    // A default-constructed pair ends the list, which is why callers list only real pairs.
    list.push_back(P());
    return s.Create(list.data());
  }

  // The resource form: pairs as little-endian words.
  static std::vector<u8> Pairs(const std::vector<std::pair<u32, u32>>& pairs) {
    std::vector<u8> bytes;
    for (const auto& p : pairs) {
      rstest::Put32(&bytes, p.first);
      rstest::Put32(&bytes, p.second);
    }
    return bytes;
  }

  CTestGraphicsLink m_graphics;
  CTestResourceLink m_resources;
  ICRenderSurfaceGraphicsLink* m_previousGraphics = nullptr;
  ICRenderSurfaceResourceLink* m_previousResources = nullptr;
};

// Reads through GetPixelBuffer, so for a borrowing surface this is the reference's plane. memcpy
// avoids an unaligned 16-bit load.
u16 Pixel16(CRenderSurface& s, u32 x, u32 y) {
  const CRenderSurfaceBuffer* b = s.GetPixelBuffer(ICRenderSurface::Color);
  u16 v;
  std::memcpy(&v, b->GetPixel(static_cast<i32>(x), static_cast<i32>(y)), 2);
  return v;
}

u32 Pixel32(const CRenderSurfaceBuffer* b, u32 x, u32 y) {
  u32 v;
  std::memcpy(&v, b->GetPixel(static_cast<i32>(x), static_cast<i32>(y)), 4);
  return v;
}

// ---------------------------------------------------------------------------
// Parameter list

TEST_F(RenderSurfaceTest, OneColourPlaneFromTheList) {
  // The flag word of a never-created off-screen surface is 0x901. Every refused creation in these
  // tests returns the surface to this value.
  CRenderSurface_SW_OffScreen s;
  EXPECT_EQ(s.GetFlags(), 0x901u);
  ASSERT_TRUE(Make(s, {P(ParamId_Width, 64), P(ParamId_Height, 32), P(ParamId_ColorBufferFormat, RSBFormat_R5G6B5)}));
  // A successful creation with an explicit colour format adds the bits 0x80010000 to 0x901.
  EXPECT_EQ(s.GetFlags(), 0x80010901u);
  EXPECT_EQ(s.GetFormat(), u32{RSBFormat_R5G6B5});
  u32 w = 0;
  u32 h = 0;
  ASSERT_TRUE(s.GetSize(&w, &h));
  EXPECT_EQ(w, 64u);
  EXPECT_EQ(h, 32u);
  ASSERT_NE(s.GetBuffer(ICRenderSurface::Color), nullptr);
  // 64 pixels * 2 bytes = a pitch of 128.
  EXPECT_EQ(s.GetBuffer(ICRenderSurface::Color)->m_pitch, 128);
  EXPECT_EQ(s.GetBuffer(ICRenderSurface::Depth), nullptr);
  EXPECT_EQ(s.GetBuffer(ICRenderSurface::Stencil), nullptr);
  EXPECT_EQ(s.GetAbstraction(), GraphicsAbstraction_Software);
  EXPECT_FALSE(s.ReservedQuery(1, 2));
  EXPECT_EQ(s.GetClassId(), ClassId_ICRenderSurface);
}

// Without a colour format pair the plane takes the display format from the graphics link, whatever
// family it is, and ICRS_Flag_ColorBuffer stays clear.
TEST_F(RenderSurfaceTest, ColourPlaneTakesTheDisplayFormat) {
  const u32 displays[] = {RSBFormat_R5G6B5, RSBFormat_X8R8G8B8, RSBFormat_X14R6G6B6};
  for (u32 display : displays) {
    m_graphics.m_format = display;
    CRenderSurface_SW_OffScreen s;
    ASSERT_TRUE(Make(s, {P(ParamId_Width, 64), P(ParamId_Height, 32)}));
    EXPECT_EQ(s.GetFormat(), display);
    EXPECT_EQ(s.GetFlags() & ICRS_Flag_ColorBuffer, 0u);
  }
  // No display format to take: the assertion "fmt[0]", and no surface.
  m_graphics.m_format = 0;
  CRenderSurface_SW_OffScreen s;
  EXPECT_FALSE(Make(s, {P(ParamId_Width, 64), P(ParamId_Height, 32)}));
  EXPECT_EQ(AssertGetCount(), 1u);
  EXPECT_STREQ(AssertGetLastExpression(), "fmt[0]");
  // The assertion was expected, so the record is reset before TearDown's zero-count check.
  AssertReset();
  EXPECT_EQ(s.GetFlags(), 0x901u);
}

// Every case extends an 8 x 4 R5G6B5 base list. Only the low byte of FullScreen counts, so 0x100
// acts as 0. A colour key is accepted only before any reference pair. Each reference or source key
// may appear once and only before the other kind. A reference needs its ClassId_ICRenderSurface
// key. Transforms stop at 6, and unknown ids are ignored.
TEST_F(RenderSurfaceTest, ParameterChecks) {
  CRenderSurface_SW_OffScreen reference;
  ASSERT_TRUE(
      Make(reference, {P(ParamId_Width, 8), P(ParamId_Height, 4), P(ParamId_ColorBufferFormat, RSBFormat_R5G6B5)}));
  CByteStream image(MakeBmp(BmpLayout()));
  const P size[] = {P(ParamId_Width, 8), P(ParamId_Height, 4), P(ParamId_ColorBufferFormat, RSBFormat_R5G6B5)};
  const P ref(ParamId_PointerToReferenceImage, &reference);
  const P refKey(ParamId_MimeKeyOfReferenceImage, ClassId_ICRenderSurface);
  const P src(ParamId_PointerToSourceImageStream, &image);
  const P srcKey(ParamId_MimeKeyOfSourceImageStream, MimeKey_Bmp);
  const P key(ParamId_ColorKey, 0xFFFF00FF);
  struct Case {
    const char* name;
    std::vector<P> list;
    bool ok;
  };
  const Case cases[] = {
      {"full screen", {P(ParamId_FullScreen, 1)}, false},
      {"full screen low byte", {P(ParamId_FullScreen, 0x100)}, true},
      {"not full screen", {P(ParamId_FullScreen, 0)}, true},
      {"colour key before reference", {key, ref, refKey}, true},
      {"colour key after reference", {ref, key, refKey}, false},
      {"colour key after reference key", {refKey, key}, false},
      {"reference key twice", {ref, refKey, refKey}, false},
      {"reference key after source", {src, refKey}, false},
      {"reference key after source key", {srcKey, refKey}, false},
      {"source key twice", {src, srcKey, srcKey}, false},
      {"source key after reference", {ref, srcKey}, false},
      {"source key after reference key", {refKey, srcKey}, false},
      {"reference of another kind", {ref, P(ParamId_MimeKeyOfReferenceImage, ClassId_CPalette)}, false},
      {"reference without its key", {ref}, false},
      {"transform 6", {P(ParamId_SourceImageStreamTransform, 6)}, true},
      {"transform 7", {P(ParamId_SourceImageStreamTransform, 7)}, false},
      {"unknown ids", {P(18, 1), P(0xFFFFFFFF, 5), P(100, 0)}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<P> list(std::begin(size), std::end(size));
    list.insert(list.end(), c.list.begin(), c.list.end());
    CRenderSurface_SW_OffScreen s;
    // Earlier cases may have read from the shared image stream, so it is reopened at its start for
    // each case.
    image.Open(image.Bytes().data(), static_cast<u32>(image.Bytes().size()));
    EXPECT_EQ(Make(s, list), c.ok);
    if (!c.ok) {
      // Refused: destroyed, nothing but the type and abstraction bits.
      EXPECT_EQ(s.GetFlags(), 0x901u);
      EXPECT_EQ(s.GetBuffer(ICRenderSurface::Color), nullptr);
      EXPECT_EQ(s.GetRefImage(), nullptr);
    } else {
      EXPECT_NE(s.GetFlags() & ICRS_Flag_Created, 0u);
      u32 w = 0;
      u32 h = 0;
      EXPECT_TRUE(s.GetSize(&w, &h));
    }
  }
}

// Later pairs replace earlier ones: Width 10 and then 0x12340040 gives 0x40, Height 10 and then
// 0x10020 gives 0x20, and the second colour format is used. The higher bits of the values are
// dropped. The unknown id 19 is ignored.
TEST_F(RenderSurfaceTest, LaterPairsOverrideAndValuesAreCut) {
  CRenderSurface_SW_OffScreen s;
  ASSERT_TRUE(
      Make(s, {P(ParamId_Width, 10), P(ParamId_Height, 10), P(ParamId_Width, 0x12340040), P(ParamId_Height, 0x10020),
               P(ParamId_Lockable, 1), P(ParamId_Lockable, 0x200), P(ParamId_ColorBufferFormat, RSBFormat_A8R8G8B8),
               P(ParamId_ColorBufferFormat, RSBFormat_X8R8G8B8), P(19, 99)}));
  u32 w = 0;
  u32 h = 0;
  ASSERT_TRUE(s.GetSize(&w, &h));
  EXPECT_EQ(w, 0x40u);
  EXPECT_EQ(h, 0x20u);
  EXPECT_EQ(s.GetFlags() & ICRS_Flag_Lockable, 0u);  // 0x200: low byte 0
  EXPECT_EQ(s.GetFormat(), u32{RSBFormat_X8R8G8B8});
  // Created again: everything of the first creation is gone.
  ASSERT_TRUE(Make(s, {P(ParamId_Width, 3), P(ParamId_Height, 2), P(ParamId_Lockable, 1),
                       P(ParamId_ColorBufferFormat, RSBFormat_R5G6B5)}));
  ASSERT_TRUE(s.GetSize(&w, &h));
  EXPECT_EQ(w, 3u);
  EXPECT_EQ(s.GetFormat(), u32{RSBFormat_R5G6B5});
  EXPECT_NE(s.GetFlags() & ICRS_Flag_Lockable, 0u);
  // A null list is an empty one: the display format with no size fails.
  EXPECT_FALSE(s.Create(nullptr));
}

// MipMappable gives the colour plane Flag_MipMappable with level 0 at its first row, and the
// description reports it.
TEST_F(RenderSurfaceTest, MipMappableColourPlane) {
  CRenderSurface_SW_OffScreen s;
  ASSERT_TRUE(Make(s, {P(ParamId_Width, 4), P(ParamId_Height, 4), P(ParamId_MipMappable, 1),
                       P(ParamId_ColorBufferFormat, RSBFormat_R5G6B5)}));
  CRenderSurfaceBuffer* plane = s.GetBuffer(ICRenderSurface::Color);
  ASSERT_NE(plane, nullptr);
  EXPECT_NE(plane->m_flags & CRenderSurfaceBuffer::Flag_MipMappable, 0);
  EXPECT_EQ(plane->GetPlane(0), plane->m_pFirstRow);
  RenderSurfaceDesc d;
  ASSERT_TRUE(s.GetDesc(&d));
  EXPECT_EQ(d.m_mipMappable, 1);
}

// Depth and stencil planes take the list's size, and the colour plane takes the display format.
// The description gives abstraction 2 and targetability 1 for an off-screen software surface. It
// reports no colour buffer support because no colour format pair was given.
TEST_F(RenderSurfaceTest, DepthAndStencilPlanes) {
  m_graphics.m_format = RSBFormat_X8R8G8B8;
  CRenderSurface_SW_OffScreen s;
  ASSERT_TRUE(Make(s, {P(ParamId_Width, 16), P(ParamId_Height, 8), P(ParamId_DepthBufferFormat, RSBFormat_Z32),
                       P(ParamId_StencilBufferFormat, RSBFormat_S8)}));
  ASSERT_NE(s.GetBuffer(ICRenderSurface::Depth), nullptr);
  ASSERT_NE(s.GetBuffer(ICRenderSurface::Stencil), nullptr);
  EXPECT_EQ(s.GetBuffer(ICRenderSurface::Depth)->m_width, 16);
  EXPECT_EQ(s.GetBuffer(ICRenderSurface::Stencil)->m_height, 8);
  RenderSurfaceDesc d;
  ASSERT_TRUE(s.GetDesc(&d));
  EXPECT_EQ(d.m_abstraction, 2u);
  EXPECT_EQ(d.m_type, 0u);
  EXPECT_EQ(d.m_targetability, 1u);
  EXPECT_EQ(d.m_swapEffect, 0u);
  EXPECT_EQ(d.m_width, 16);
  EXPECT_EQ(d.m_height, 8);
  EXPECT_EQ(d.m_colorBufferFormat, u32{RSBFormat_X8R8G8B8});
  EXPECT_EQ(d.m_depthBufferFormat, u32{RSBFormat_Z32});
  EXPECT_EQ(d.m_stencilBufferFormat, u32{RSBFormat_S8});
  EXPECT_EQ(d.m_depthBufferSupport, 1);
  EXPECT_EQ(d.m_stencilBufferSupport, 1);
  EXPECT_EQ(d.m_colorBufferSupport, 0);
  EXPECT_EQ(d.m_locked, 0);
  EXPECT_EQ(d.m_pRefImage, nullptr);

  // A depth plane asked for with format 0 does not exist: the description
  // says so.
  ASSERT_TRUE(Make(s, {P(ParamId_Width, 16), P(ParamId_Height, 8), P(ParamId_DepthBufferFormat, 0)}));
  EXPECT_EQ(s.GetBuffer(ICRenderSurface::Depth), nullptr);
  RenderSurfaceDesc d2;
  EXPECT_FALSE(s.GetDesc(&d2));
  EXPECT_EQ(d2.m_depthBufferSupport, 1);
  EXPECT_EQ(d2.m_depthBufferFormat, 0u);
  EXPECT_EQ(d2.m_width, 16);  // the rest is filled
}

// GetDesc decodes the flag word. The 0x300 bits give the abstraction (0x100 and 0x300 give 2,
// 0x200 gives 1). The low two bits give the type (0x2 gives 1). 0x1000 and 0x1800 give
// targetability 2 and 3. 0x8 or 0x10 combined with 0x20 or 0x40 gives swap effects 1 to 4. With no
// abstraction or no type bits it fails, and the width keeps its initial value.
TEST_F(RenderSurfaceTest, DescriptionOfTheFlagWord) {
  struct Case {
    u32 flags;
    bool ok;
    u32 abstraction, type, targetability, swap;
    u16 width;
  };
  const Case cases[] = {
      {0x0100 | 0x1, true, 2, 0, 0, 0, 7},
      {0x0200 | 0x2 | 0x1000, true, 1, 1, 2, 0, 7},
      {0x0300 | 0x3 | 0x1800, true, 2, 0, 3, 0, 7},
      {0x0100 | 0x1 | 0x8 | 0x20, true, 2, 0, 0, 1, 7},
      {0x0100 | 0x1 | 0x8 | 0x40, true, 2, 0, 0, 2, 7},
      {0x0100 | 0x1 | 0x10 | 0x20, true, 2, 0, 0, 3, 7},
      {0x0100 | 0x1 | 0x10 | 0x40, true, 2, 0, 0, 4, 7},
      {0x0100 | 0x1 | 0x8, true, 2, 0, 0, 0, 7},
      {0x0001, false, 0, 0, 0, 0, 0xFFFF},  // no abstraction
      {0x0100, false, 2, 0, 0, 0, 0xFFFF},  // no type
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << c.flags);
    CBareSurface s;
    s.m_flags = c.flags;
    // The colour plane is set directly, at 7 x 3, so every case reports width 7 and a known
    // format.
    s.m_buffer[0] = new CRenderSurfaceBuffer();
    ASSERT_TRUE(s.m_buffer[0]->Create(RSBFormat_R5G6B5, 7, 3, false, nullptr, nullptr, 0, 0, nullptr));
    RenderSurfaceDesc d;
    EXPECT_EQ(s.GetDesc(&d), c.ok);
    // The no-abstraction case gives no abstraction to compare, so it is checked only where
    // abstraction bits exist.
    if (c.ok || (c.flags & 0x300) != 0) {
      EXPECT_EQ(d.m_abstraction, c.abstraction);
    }
    EXPECT_EQ(d.m_type, c.type);
    EXPECT_EQ(d.m_targetability, c.targetability);
    EXPECT_EQ(d.m_swapEffect, c.swap);
    EXPECT_EQ(d.m_width, c.width);
    EXPECT_EQ(d.m_colorBufferFormat, u32{RSBFormat_R5G6B5});
  }
  // Without planes the size is unknown: false, width and height untouched.
  CBareSurface empty;
  // With no plane at all, neither GetDesc nor GetSize has a size to report. Both return false and
  // leave the caller's values (123 and 5) as they were.
  empty.m_flags |= ICRS_Flag_OffScreen;
  RenderSurfaceDesc d;
  d.m_width = 123;
  EXPECT_FALSE(empty.GetDesc(&d));
  EXPECT_EQ(d.m_width, 123);
  u32 w = 5;
  EXPECT_FALSE(empty.GetSize(&w, nullptr));
  EXPECT_EQ(w, 5u);
  EXPECT_EQ(empty.GetFormat(), 0u);
}

// ---------------------------------------------------------------------------
// Source images and format tables

TEST_F(RenderSurfaceTest, FormatTablesByDisplayFamily) {
  struct Case {
    u32 display;
    bool keepPalettes;
    bool keepHigh;
    bool ok;
    u32 family;
    u32 alpha;
  };
  const Case cases[] = {
      {RSBFormat_R5G6B5, false, false, true, RSBFormat_R5G6B5, RSBFormat_A4R4G4B4},
      {RSBFormat_R5G6B5, false, true, true, RSBFormat_R5G6B5, RSBFormat_A8R8G8B8},
      {RSBFormat_X14R6G6B6, true, false, true, RSBFormat_X14R6G6B6, RSBFormat_A4R4G4B4},
      {RSBFormat_X14R6G6B6, false, true, true, RSBFormat_X14R6G6B6, RSBFormat_A8R8G8B8},
      {RSBFormat_X8R8G8B8, false, false, true, RSBFormat_X8R8G8B8, RSBFormat_A8R8G8B8},
      {RSBFormat_A8R8G8B8, true, false, true, RSBFormat_X8R8G8B8, RSBFormat_A8R8G8B8},
      {RSBFormat_A8B8G8R8, false, false, false, 0, 0},
      {RSBFormat_B5G6R5, false, false, false, 0, 0},
      {0, false, false, false, 0, 0},
  };
  const u32 palettes[] = {RSBFormat_P16X8R8G8B8, RSBFormat_P16A8R8G8B8, RSBFormat_P256X8R8G8B8, RSBFormat_P256A8R8G8B8};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << c.display << " " << c.keepPalettes << c.keepHigh);
    ImageSourceDesc d;
    ASSERT_EQ(FillImageFormatTables(&d, c.display, c.keepPalettes, c.keepHigh), c.ok);
    if (!c.ok) continue;
    for (u32 t = 0; t < 2; ++t) {
      const ImageFormatPair* m = d.m_formatMap[t];
      EXPECT_EQ(m[0].m_srcFormat, u32{RSBFormat_R5G6B5});
      EXPECT_EQ(m[0].m_dstFormat, c.family);
      EXPECT_EQ(m[1].m_srcFormat, u32{RSBFormat_R8G8B8});
      EXPECT_EQ(m[1].m_dstFormat, c.family);
      EXPECT_EQ(m[2].m_srcFormat, u32{RSBFormat_A8R8G8B8});
      EXPECT_EQ(m[2].m_dstFormat, c.alpha);
      for (u32 i = 0; i < 4; ++i) {
        EXPECT_EQ(m[3 + i].m_srcFormat, palettes[i]);
        EXPECT_EQ(m[3 + i].m_dstFormat, c.keepPalettes ? palettes[i] : c.family);
      }
      for (u32 i = 7; i < kImageFormatMapPairs; ++i) {
        EXPECT_EQ(m[i].m_srcFormat, 0u);
        EXPECT_EQ(m[i].m_dstFormat, 0u);
      }
    }
  }
}

// Each case decodes a small image on a given display. The plane format follows the tables above. A
// kept palette image becomes P256X8R8G8B8, even from a 4-bit BMP. An RGBA PNG becomes A4R4G4B4 on
// a 16-bit display unless high colour is kept.
TEST_F(RenderSurfaceTest, PlaneFormatOfSourceImages) {
  BmpLayout bmp24;
  bmp24.width = 3;
  bmp24.height = 2;
  bmp24.pixels = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0, 0x808080};
  BmpLayout bmp8 = bmp24;
  bmp8.bitCount = 8;
  bmp8.palette = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};
  bmp8.colorsUsed = 4;
  bmp8.pixels = {1, 2, 3, 0, 1, 2};
  BmpLayout bmp4 = bmp8;
  bmp4.bitCount = 4;
  PngLayout rgba;
  rgba.width = 2;
  rgba.height = 2;
  rgba.colorType = PNG_COLOR_TYPE_RGB_ALPHA;
  rgba.pixels = {0x80FF0000, 0xFF00FF00, 0x000000FF, 0xFFFFFFFF};
  PngLayout pal;
  pal.width = 2;
  pal.height = 1;
  pal.colorType = PNG_COLOR_TYPE_PALETTE;
  pal.palette = {0xFF0000, 0x00FF00};
  pal.pixels = {0, 1};

  struct Case {
    const char* name;
    std::vector<u8> bytes;
    u32 mimeKey;
    u32 display;
    std::vector<P> extra;
    u32 plane;
  };
  const P keep(ParamId_MaintainPossiblePalettization, 1);
  const P high(ParamId_MaintainHighDegreeOfSourceImageStreamColorInfo, 1);
  const Case cases[] = {
      {"24-bit BMP", MakeBmp(bmp24), MimeKey_Bmp, RSBFormat_R5G6B5, {}, RSBFormat_R5G6B5},
      {"8-bit BMP, 18-bit display", MakeBmp(bmp8), MimeKey_Bmp, RSBFormat_X14R6G6B6, {}, RSBFormat_X14R6G6B6},
      {"24-bit BMP, 32-bit display", MakeBmp(bmp24), MimeKey_Bmp, RSBFormat_A8R8G8B8, {}, RSBFormat_X8R8G8B8},
      {"8-bit BMP", MakeBmp(bmp8), MimeKey_Bmp, RSBFormat_R5G6B5, {}, RSBFormat_R5G6B5},
      {"8-bit BMP kept", MakeBmp(bmp8), MimeKey_Bmp, RSBFormat_R5G6B5, {keep}, RSBFormat_P256X8R8G8B8},
      {"4-bit BMP kept, widened", MakeBmp(bmp4), MimeKey_Bmp, RSBFormat_R5G6B5, {keep}, RSBFormat_P256X8R8G8B8},
      {"RGBA PNG", MakePng(rgba), MimeKey_Png, RSBFormat_R5G6B5, {}, RSBFormat_A4R4G4B4},
      {"RGBA PNG kept high", MakePng(rgba), MimeKey_Png, RSBFormat_R5G6B5, {high}, RSBFormat_A8R8G8B8},
      {"RGBA PNG, 32-bit display", MakePng(rgba), MimeKey_Png, RSBFormat_X8R8G8B8, {}, RSBFormat_A8R8G8B8},
      {"palette PNG", MakePng(pal), MimeKey_Png, RSBFormat_R5G6B5, {}, RSBFormat_R5G6B5},
      {"palette PNG kept", MakePng(pal), MimeKey_Png, RSBFormat_R5G6B5, {keep}, RSBFormat_P256X8R8G8B8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(c.bytes.empty());
    m_graphics.m_format = c.display;
    CByteStream stream(c.bytes);
    std::vector<P> list = {P(ParamId_PointerToSourceImageStream, &stream),
                           P(ParamId_MimeKeyOfSourceImageStream, c.mimeKey)};
    list.insert(list.end(), c.extra.begin(), c.extra.end());
    CRenderSurface_SW_OffScreen s;
    ASSERT_TRUE(Make(s, list));
    EXPECT_EQ(s.GetFormat(), c.plane);
    // Only a palette plane has a palette. It is made by the loader with 256 entries and owned by
    // the surface.
    const bool palettePlane = RSBFormat_IsPalette(c.plane);
    EXPECT_EQ(s.GetPalette() != nullptr, palettePlane);
    if (palettePlane) {
      EXPECT_NE(s.GetFlags() & ICRS_Flag_OwnsPalette, 0u);  // made by the loader, freed by the surface
      EXPECT_EQ(s.GetPaletteCount(), 256u);
    }
  }
  // An image on a display of no supported family is refused.
  m_graphics.m_format = RSBFormat_A8B8G8R8;
  CByteStream stream(MakeBmp(bmp24));
  CRenderSurface_SW_OffScreen s;
  EXPECT_FALSE(
      Make(s, {P(ParamId_PointerToSourceImageStream, &stream), P(ParamId_MimeKeyOfSourceImageStream, MimeKey_Bmp)}));
  // With a colour format given the tables are not needed.
  CByteStream again(MakeBmp(bmp24));
  // An explicit colour format is used as it stands, so the same BMP is accepted where it was
  // refused above.
  EXPECT_TRUE(Make(s, {P(ParamId_ColorBufferFormat, RSBFormat_R5G6B5), P(ParamId_PointerToSourceImageStream, &again),
                       P(ParamId_MimeKeyOfSourceImageStream, MimeKey_Bmp)}));
  EXPECT_EQ(s.GetFormat(), u32{RSBFormat_R5G6B5});
}

TEST_F(RenderSurfaceTest, SourceImagePixelsTransformAndKey) {
  BmpLayout bmp;
  bmp.width = 3;
  bmp.height = 2;
  // The first listed pixel is the top-left one: red, green and magenta on row 0, and blue, white
  // and black on row 1.
  bmp.pixels = {0xFF0000, 0x00FF00, 0xFF00FF, 0x0000FF, 0xFFFFFF, 0x000000};
  {
    CByteStream stream(MakeBmp(bmp));
    CRenderSurface_SW_OffScreen s;
    ASSERT_TRUE(
        Make(s, {P(ParamId_PointerToSourceImageStream, &stream), P(ParamId_MimeKeyOfSourceImageStream, MimeKey_Bmp)}));
    u32 w = 0;
    u32 h = 0;
    ASSERT_TRUE(s.GetSize(&w, &h));
    EXPECT_EQ(w, 3u);
    EXPECT_EQ(h, 2u);
    // Red 0xFF0000 becomes 0xF800 in R5G6B5, green becomes 0x07E0, blue 0x001F and white 0xFFFF.
    EXPECT_EQ(Pixel16(s, 0, 0), 0xF800);
    EXPECT_EQ(Pixel16(s, 1, 0), 0x07E0);
    EXPECT_EQ(Pixel16(s, 0, 1), 0x001F);
    EXPECT_EQ(Pixel16(s, 1, 1), 0xFFFF);
  }
  {
    // Transform 3 (transpose): 3 x 2 becomes 2 x 3, pixel (x, y) from (y, x).
    CByteStream stream(MakeBmp(bmp));
    CRenderSurface_SW_OffScreen s;
    ASSERT_TRUE(
        Make(s, {P(ParamId_PointerToSourceImageStream, &stream), P(ParamId_MimeKeyOfSourceImageStream, MimeKey_Bmp),
                 P(ParamId_SourceImageStreamTransform, SourceImageStreamTransform_Transpose)}));
    u32 w = 0;
    u32 h = 0;
    ASSERT_TRUE(s.GetSize(&w, &h));
    EXPECT_EQ(w, 2u);
    EXPECT_EQ(h, 3u);
    // Surface (0, 1) comes from source (1, 0), which is green. Surface (1, 0) comes from source
    // (0, 1), which is blue.
    EXPECT_EQ(Pixel16(s, 0, 1), 0x07E0);
    EXPECT_EQ(Pixel16(s, 1, 0), 0x001F);
  }
  {
    // A depth plane asked for with a source image (the list gives no size)
    // covers the image.
    CByteStream stream(MakeBmp(bmp));
    CRenderSurface_SW_OffScreen s;
    ASSERT_TRUE(Make(s, {P(ParamId_DepthBufferFormat, RSBFormat_Z32), P(ParamId_PointerToSourceImageStream, &stream),
                         P(ParamId_MimeKeyOfSourceImageStream, MimeKey_Bmp)}));
    const CRenderSurfaceBuffer* depth = s.GetBuffer(ICRenderSurface::Depth);
    ASSERT_NE(depth, nullptr);
    EXPECT_EQ(depth->m_width, 3);
    EXPECT_EQ(depth->m_height, 2);
  }
  {
    // A broken image fails the creation and leaves the surface empty.
    BmpLayout broken = bmp;
    // Cutting the stream to 60 bytes leaves the BMP incomplete. Decoding fails, and the surface is
    // destroyed back to flag word 0x901.
    broken.truncateTo = 60;
    CByteStream stream(MakeBmp(broken));
    CRenderSurface_SW_OffScreen s;
    EXPECT_FALSE(
        Make(s, {P(ParamId_PointerToSourceImageStream, &stream), P(ParamId_MimeKeyOfSourceImageStream, MimeKey_Bmp)}));
    EXPECT_EQ(s.GetBuffer(ICRenderSurface::Color), nullptr);
    EXPECT_EQ(s.GetFlags(), 0x901u);
  }
}

// A 2-entry 8-bit BMP decoded with palettes kept. The palette is either made by the loader or
// given by the caller, and the two are owned differently.
TEST_F(RenderSurfaceTest, PaletteGivenOrMadeByTheLoader) {
  BmpLayout bmp;
  bmp.width = 2;
  bmp.height = 1;
  bmp.bitCount = 8;
  bmp.colorsUsed = 2;
  bmp.palette = {0x112233, 0x445566};
  bmp.pixels = {0, 1};
  {
    // Made by the loader: owned, freed by Destroy (the leak check would
    // report it otherwise).
    CByteStream stream(MakeBmp(bmp));
    CRenderSurface_SW_OffScreen s;
    ASSERT_TRUE(
        Make(s, {P(ParamId_PointerToSourceImageStream, &stream), P(ParamId_MimeKeyOfSourceImageStream, MimeKey_Bmp),
                 P(ParamId_MaintainPossiblePalettization, 1)}));
    ASSERT_NE(s.GetPalette(), nullptr);
    // Only the colour bits are compared, so the loader's alpha byte does not matter; entry 1 is
    // the BMP's second colour.
    EXPECT_EQ(s.GetPalette()[1] & 0xFFFFFF, 0x445566u);
    s.Destroy();
    EXPECT_EQ(s.GetPalette(), nullptr);
    EXPECT_EQ(s.GetFlags() & ICRS_Flag_OwnsPalette, 0u);
  }
  {
    // Given: used as it stands, never freed by the surface.
    std::vector<u32> given(256, 0xFF000000);
    given[1] = 0xFFABCDEF;
    CByteStream stream(MakeBmp(bmp));
    auto s = std::make_unique<CRenderSurface_SW_OffScreen>();
    ASSERT_TRUE(
        Make(*s, {P(ParamId_PointerToSourceImageStream, &stream), P(ParamId_MimeKeyOfSourceImageStream, MimeKey_Bmp),
                  P(ParamId_MaintainPossiblePalettization, 1), P(ParamId_PointerToPalette, given.data())}));
    EXPECT_EQ(s->GetPalette(), given.data());
    EXPECT_EQ(s->GetFlags() & ICRS_Flag_OwnsPalette, 0u);
    RenderSurfaceDesc d;
    ASSERT_TRUE(s->GetDesc(&d));
    EXPECT_EQ(d.m_pPalette, given.data());
    EXPECT_EQ(d.m_ownsPalette, 0);
    // Deleting the surface must neither free nor alter the caller's palette, so entry 1 still
    // holds its marker.
    s.reset();
    EXPECT_EQ(given[1], 0xFFABCDEFu);
  }
}

// ---------------------------------------------------------------------------
// Resource form

TEST_F(RenderSurfaceTest, ResourceFormLimits) {
  // The stored form must be a whole number of 8-byte pairs, at most 12. 100 bytes gives 12 pairs
  // with 4 stray bytes ignored. 104 bytes (13 pairs), an empty stream and a non-surface data class
  // never reach Create. 7 bytes reach Create with an empty list, which fails for lack of a size.
  struct Case {
    const char* name;
    u32 bytes;
    u32 dataClassId;
    int creates;   // whether the list reached Create
    size_t pairs;  // pairs it held
    bool created;
  };
  const Case cases[] = {
      {"12 pairs and 4 bytes", 100, MimeKey_Surface1, 1, 12, true},
      {"13 pairs", 104, MimeKey_Surface1, 0, 0, false},
      {"two pairs", 16, MimeKey_Surface6, 1, 2, true},
      {"one pair", 8, MimeKey_Surface3, 1, 1, false},          // a width, no height: no plane
      {"less than a pair", 7, MimeKey_Surface1, 1, 0, false},  // an empty list
      {"empty", 0, MimeKey_Surface1, 0, 0, false},
      {"other data class", 16, MimeKey_Bmp, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Width 4, Height 4 and then pairs of an unknown id.
    std::vector<std::pair<u32, u32>> pairs = {{ParamId_Width, 4}, {ParamId_Height, 4}};
    while (pairs.size() < 13) pairs.push_back({40, 0});
    std::vector<u8> bytes = Pairs(pairs);
    bytes.resize(c.bytes);
    CByteStream stream(bytes);
    CRecordingSurface s;
    // A null stream is refused the same way, as the last check shows.
    EXPECT_EQ(s.CreateFromStream(&stream, c.dataClassId), c.created);
    EXPECT_EQ(s.m_creates, c.creates);
    EXPECT_EQ(s.m_list.size(), c.pairs);
  }
  CRecordingSurface s;
  EXPECT_FALSE(s.CreateFromStream(nullptr, MimeKey_Surface1));
}

// CreateFromStream turns archive handles into pointers through the resource link before creating.
// Handle 0x300 is a BMP entry, 0x400 a two-entry palette, and 0x500 the reference surface.
TEST_F(RenderSurfaceTest, ResourceFormRewritesPairs) {
  const std::vector<u8> bmp = MakeBmp(BmpLayout());
  m_resources.m_archive.push_back({0x300, MimeKey_Bmp, bmp});
  m_resources.m_paletteHandle = 0x400;
  m_resources.m_palette = {0xFF000000, 0xFFFF0000};
  CRenderSurface_SW_OffScreen reference;
  ASSERT_TRUE(
      Make(reference, {P(ParamId_Width, 2), P(ParamId_Height, 2), P(ParamId_ColorBufferFormat, RSBFormat_R5G6B5)}));
  m_resources.m_surfaceHandle = 0x500;
  m_resources.m_surface = &reference;

  {
    // Format 0: palettes are kept; a source handle becomes a stream and its
    // data class the appended source key.
    CRecordingSurface s;
    CByteStream stream(Pairs({{ParamId_ColorBufferFormat, 0}, {ParamId_PointerToSourceImageStream, 0x300}}));
    ASSERT_TRUE(s.CreateFromStream(&stream, MimeKey_Surface1));
    // Format 0 stays 0 and appends MaintainPossiblePalettization = 1. The source handle becomes a
    // stream pointer, and the entry's data class is appended as the source key. Neither surface
    // nor palette handles are consulted here.
    EXPECT_EQ(s.Value(ParamId_ColorBufferFormat), 0u);
    EXPECT_EQ(s.Value(ParamId_MaintainPossiblePalettization), 1u);
    EXPECT_EQ(s.Value(ParamId_MimeKeyOfSourceImageStream), uptr{MimeKey_Bmp});
    EXPECT_NE(s.Value(ParamId_PointerToSourceImageStream), 0u);
    EXPECT_FALSE(s.Has(ParamId_MimeKeyOfReferenceImage));
    // The appended pairs come after the stored ones, in this order.
    ASSERT_EQ(s.m_list.size(), 4u);
    EXPECT_EQ(s.m_list[2].m_id, u32{ParamId_MaintainPossiblePalettization});
    EXPECT_EQ(s.m_list[3].m_id, u32{ParamId_MimeKeyOfSourceImageStream});
    EXPECT_EQ(s.GetFormat(), u32{RSBFormat_R5G6B5});
  }
  {
    // 0xFFFFFFFF: the surface chooses, without keeping palettes.
    CRecordingSurface s;
    CByteStream stream(Pairs({{ParamId_ColorBufferFormat, 0xFFFFFFFF}, {ParamId_PointerToSourceImageStream, 0x300}}));
    ASSERT_TRUE(s.CreateFromStream(&stream, MimeKey_Surface5));
    // 0xFFFFFFFF is rewritten to 0, so the surface chooses a format, but no palettization pair is
    // appended.
    EXPECT_EQ(s.Value(ParamId_ColorBufferFormat), 0u);
    EXPECT_FALSE(s.Has(ParamId_MaintainPossiblePalettization));
  }
  {
    // A palette handle becomes the loaded palette's entries (a full pointer
    // on this platform), and its count reaches the surface.
    CRecordingSurface s;
    CByteStream stream(Pairs({{ParamId_Width, 2}, {ParamId_Height, 2}, {ParamId_PointerToPalette, 0x400}}));
    ASSERT_TRUE(s.CreateFromStream(&stream, MimeKey_Surface1));
    // The handle is replaced by the address of the link's entries. The entry count, 2, reaches the
    // surface as its palette count.
    EXPECT_EQ(s.Value(ParamId_PointerToPalette), reinterpret_cast<uptr>(m_resources.m_palette.data()));
    EXPECT_EQ(s.GetPalette(), m_resources.m_palette.data());
    EXPECT_EQ(s.GetPaletteCount(), 2u);
  }
  {
    // A palette handle that is not loaded leaves the pointer 0.
    CRecordingSurface s;
    CByteStream stream(Pairs({{ParamId_Width, 2}, {ParamId_Height, 2}, {ParamId_PointerToPalette, 0x401}}));
    ASSERT_TRUE(s.CreateFromStream(&stream, MimeKey_Surface1));
    // An unknown palette handle becomes 0, and the surface ends with no palette.
    EXPECT_EQ(s.Value(ParamId_PointerToPalette), 0u);
    EXPECT_EQ(s.GetPalette(), nullptr);
  }
  {
    // A reference handle becomes the surface with its class id as key.
    CRecordingSurface s;
    CByteStream stream(Pairs({{ParamId_PointerToReferenceImage, 0x500}}));
    ASSERT_TRUE(s.CreateFromStream(&stream, MimeKey_Surface1));
    // The handle becomes the ICRenderSurface pointer, and a reference key of
    // ClassId_ICRenderSurface is appended. Create then borrows from that surface.
    EXPECT_EQ(s.Value(ParamId_PointerToReferenceImage),
              reinterpret_cast<uptr>(static_cast<ICRenderSurface*>(&reference)));
    EXPECT_EQ(s.Value(ParamId_MimeKeyOfReferenceImage), uptr{ClassId_ICRenderSurface});
    EXPECT_EQ(s.GetRefImage(), &reference);
  }
  {
    // Unknown reference: no pointer, no key; an ordinary surface.
    CRecordingSurface s;
    CByteStream stream(Pairs({{ParamId_Width, 2}, {ParamId_Height, 2}, {ParamId_PointerToReferenceImage, 0x501}}));
    ASSERT_TRUE(s.CreateFromStream(&stream, MimeKey_Surface1));
    // With no surface found the pointer is 0 and no key is added. Create therefore treats the list
    // as a plain 2 x 2 surface.
    EXPECT_EQ(s.Value(ParamId_PointerToReferenceImage), 0u);
    EXPECT_FALSE(s.Has(ParamId_MimeKeyOfReferenceImage));
    EXPECT_EQ(s.GetRefImage(), nullptr);
  }
  {
    // Source and reference together fail before Create.
    CRecordingSurface s;
    // Having both a source and a reference fails during the rewrite, so m_creates stays 0.
    CByteStream stream(Pairs({{ParamId_PointerToSourceImageStream, 0x300}, {ParamId_PointerToReferenceImage, 0x500}}));
    EXPECT_FALSE(s.CreateFromStream(&stream, MimeKey_Surface1));
    EXPECT_EQ(s.m_creates, 0);
  }
  {
    // A source that cannot be loaded fails.
    CRecordingSurface s;
    // Handle 0x301 has no archive entry, so loading fails before Create.
    CByteStream stream(Pairs({{ParamId_PointerToSourceImageStream, 0x301}}));
    EXPECT_FALSE(s.CreateFromStream(&stream, MimeKey_Surface1));
    EXPECT_EQ(s.m_creates, 0);
  }
  {
    // Without a resource link handles name nothing.
    SetRenderSurfaceResourceLink(nullptr);
    CRecordingSurface s;
    CByteStream stream(Pairs({{ParamId_PointerToSourceImageStream, 0x300}}));
    EXPECT_FALSE(s.CreateFromStream(&stream, MimeKey_Surface1));
    SetRenderSurfaceResourceLink(&m_resources);
  }
}

// The pairs are written big-endian, and SetByteSwap(true) makes the stream swap each 32-bit word
// back. The result is 5 x 3 X8R8G8B8.
TEST_F(RenderSurfaceTest, ResourceFormInTheStreamsByteOrder) {
  std::vector<u8> bytes;
  rstest::Put32BE(&bytes, ParamId_Width);
  rstest::Put32BE(&bytes, 5);
  rstest::Put32BE(&bytes, ParamId_Height);
  rstest::Put32BE(&bytes, 3);
  rstest::Put32BE(&bytes, ParamId_ColorBufferFormat);
  rstest::Put32BE(&bytes, RSBFormat_X8R8G8B8);
  CByteStream stream(bytes);
  stream.SetByteSwap(true);
  CRenderSurface_SW_OffScreen s;
  ASSERT_TRUE(s.CreateFromStream(&stream, MimeKey_Surface2));
  u32 w = 0;
  u32 h = 0;
  ASSERT_TRUE(s.GetSize(&w, &h));
  EXPECT_EQ(w, 5u);
  EXPECT_EQ(h, 3u);
  EXPECT_EQ(s.GetFormat(), u32{RSBFormat_X8R8G8B8});
}

// ---------------------------------------------------------------------------
// Lock

TEST_F(RenderSurfaceTest, LockRectangle) {
  CRenderSurface_SW_OffScreen s;
  // 64 pixels * 2 bytes gives a pitch of 128, which all offsets below use.
  ASSERT_TRUE(Make(s, {P(ParamId_Width, 64), P(ParamId_Height, 32), P(ParamId_ColorBufferFormat, RSBFormat_R5G6B5)}));
  u8* base = s.GetBuffer(ICRenderSurface::Color)->m_pFirstRow;
  struct Case {
    CRect rect;
    bool ok;
    i64 offset;
  };
  // Offset = y * 128 + x * 2. For (44, 22) that is 2816 + 88. For (63, 31), the last pixel, it is
  // 3968 + 126. A rectangle must lie wholly inside the 64 x 32 plane with non-negative corners.
  // {4, 4, -5, 2} has its right edge at -1 and is refused.
  const Case cases[] = {
      {{10, 10, 20, 20}, true, 10 * 128 + 20},
      {{0, 0, 64, 32}, true, 0},
      {{44, 22, 20, 10}, true, 22 * 128 + 88},
      {{63, 31, 1, 1}, true, 31 * 128 + 126},
      {{50, 0, 20, 10}, false, 0},  // beyond the right edge
      {{0, 30, 4, 3}, false, 0},    // beyond the bottom
      {{-1, 0, 4, 4}, false, 0},
      {{0, -1, 4, 4}, false, 0},
      {{4, 4, -5, 2}, false, 0},  // right edge left of 0
      {{32767, 32767, 1, 1}, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.rect.x << "," << c.rect.y << "," << c.rect.w << "," << c.rect.h);
    // Non-null starting values show that a refused Lock overwrites them with null and 0.
    void* bits = reinterpret_cast<void*>(1);
    i32 pitch = 7;
    EXPECT_EQ(s.Lock(&bits, &pitch, 0, &c.rect), c.ok);
    EXPECT_EQ(s.IsLocked(), c.ok);
    if (c.ok) {
      EXPECT_EQ(bits, base + c.offset);
      EXPECT_EQ(pitch, 128);
      s.Unlock();
      EXPECT_FALSE(s.IsLocked());
    } else {
      EXPECT_EQ(bits, nullptr);
      EXPECT_EQ(pitch, 0);
    }
  }
  // Without a rectangle: the whole plane; pitch without bits works too.
  void* bits = nullptr;
  i32 pitch = 0;
  // Flags of 0xFFFF are accepted, and without a rectangle the lock starts at the first row.
  ASSERT_TRUE(s.Lock(&bits, &pitch, 0xFFFF, nullptr));
  EXPECT_EQ(bits, base);
  s.Unlock();
  // A null bits pointer is accepted when only the pitch is wanted.
  ASSERT_TRUE(s.Lock(nullptr, &pitch, 0, nullptr));
  EXPECT_EQ(pitch, 128);
  s.Unlock();
}

TEST_F(RenderSurfaceTest, LocksDoNotNest) {
  CRenderSurface_SW_OffScreen s;
  ASSERT_TRUE(Make(s, {P(ParamId_Width, 8), P(ParamId_Height, 8), P(ParamId_ColorBufferFormat, RSBFormat_X8R8G8B8)}));
  void* bits = nullptr;
  i32 pitch = 0;
  ASSERT_TRUE(s.Lock(&bits, &pitch, 0, nullptr));
  // A second Lock succeeds without counting. The locked bits are simply set again, so a single
  // Unlock below clears them.
  ASSERT_TRUE(s.Lock(&bits, &pitch, 0, nullptr));
  EXPECT_EQ(s.GetFlags() & ICRS_Mask_Locked, u32{ICRS_Mask_Locked});
  RenderSurfaceDesc d;
  ASSERT_TRUE(s.GetDesc(&d));
  EXPECT_EQ(d.m_locked, 1);
  // A refused rectangle does not end the lock that stands.
  const CRect outside = {4, 4, 8, 8};
  EXPECT_FALSE(s.Lock(&bits, &pitch, 0, &outside));
  EXPECT_TRUE(s.IsLocked());
  s.Unlock();  // one Unlock ends both Locks
  EXPECT_FALSE(s.IsLocked());
  EXPECT_EQ(s.GetFlags() & ICRS_Mask_Locked, 0u);

  // No colour plane: nothing to lock.
  CRenderSurface_SW_OffScreen empty;
  // An uncreated surface refuses the lock and still clears both outputs.
  bits = &pitch;
  pitch = 3;
  EXPECT_FALSE(empty.Lock(&bits, &pitch, 0, nullptr));
  EXPECT_EQ(bits, nullptr);
  EXPECT_EQ(pitch, 0);
  EXPECT_FALSE(empty.IsLocked());
}

TEST_F(RenderSurfaceTest, BufferAddressOfEachPlane) {
  CRenderSurface_SW_OffScreen s;
  ASSERT_TRUE(Make(s, {P(ParamId_Width, 8), P(ParamId_Height, 4), P(ParamId_ColorBufferFormat, RSBFormat_R5G6B5),
                       P(ParamId_DepthBufferFormat, RSBFormat_Z32)}));
  void* bits = nullptr;
  i32 pitch = 0;
  const CRect r = {2, 1, 2, 2};
  // Z32 at width 8 gives a pitch of 32. Rectangle corner (2, 1) lies at 1 * 32 + 2 * 4 = 40 bytes
  // from the first row. GetBufferAddress reports the address without locking the surface.
  ASSERT_TRUE(s.GetBufferAddress(ICRenderSurface::Depth, &bits, &pitch, &r));
  EXPECT_EQ(bits, s.GetBuffer(ICRenderSurface::Depth)->m_pFirstRow + 32 + 8);
  EXPECT_EQ(pitch, 32);
  EXPECT_FALSE(s.IsLocked());
  ASSERT_TRUE(s.GetBufferAddress(ICRenderSurface::Color, &bits, &pitch, nullptr));
  EXPECT_EQ(bits, s.GetBuffer(ICRenderSurface::Color)->m_pFirstRow);
  const CRect outside = {7, 0, 2, 1};
  // x = 7 with width 2 passes the right edge at 8, so the call is refused and both outputs are
  // cleared.
  EXPECT_FALSE(s.GetBufferAddress(ICRenderSurface::Color, &bits, &pitch, &outside));
  EXPECT_EQ(bits, nullptr);
  EXPECT_EQ(pitch, 0);
  // A missing plane is a programming error.
  EXPECT_FALSE(s.GetBufferAddress(ICRenderSurface::Stencil, &bits, &pitch, nullptr));
  EXPECT_EQ(AssertGetCount(), 1u);
  EXPECT_STREQ(AssertGetLastExpression(), "m_buffer[ idx ]");
  AssertReset();
  // So is an unknown kind.
  EXPECT_EQ(CRenderSurface::GetBufferIdx(3), -1);
  EXPECT_EQ(AssertGetCount(), 1u);
  AssertReset();
  EXPECT_EQ(CRenderSurface::GetBufferIdx(ICRenderSurface::Stencil), 2);
}

// ---------------------------------------------------------------------------
// Clear

TEST_F(RenderSurfaceTest, ClearFillsColourAndLeavesDepthAndStencil) {
  CRenderSurface_SW_OffScreen s;
  ASSERT_TRUE(Make(s, {P(ParamId_Width, 4), P(ParamId_Height, 3), P(ParamId_ColorBufferFormat, RSBFormat_X8R8G8B8),
                       P(ParamId_DepthBufferFormat, RSBFormat_Z32), P(ParamId_StencilBufferFormat, RSBFormat_S8)}));
  CRenderSurfaceBuffer* depth = s.GetBuffer(ICRenderSurface::Depth);
  CRenderSurfaceBuffer* stencil = s.GetBuffer(ICRenderSurface::Stencil);
  // Depth and stencil are pre-filled with 0x11 and 0x22, so any write by Clear would show.
  std::memset(depth->m_pFirstRow, 0x11, 4 * 4 * 3);
  std::memset(stencil->m_pFirstRow, 0x22, 4 * 3);
  CColor colour;
  colour.SetARGB8(255, 0x12, 0x34, 0x56);
  // Even with mask 0x70000 and depth and stencil values 5 and 7, only the colour plane changes.
  // The surface is not left locked afterwards.
  s.Clear(0x70000, &colour, 5, 7);
  const CRenderSurfaceBuffer* c = s.GetBuffer(ICRenderSurface::Color);
  for (u32 y = 0; y < 3; ++y) {
    // The top byte is masked off, so only the red, green and blue of 0x123456 are compared.
    for (u32 x = 0; x < 4; ++x) EXPECT_EQ(Pixel32(c, x, y) & 0xFFFFFF, 0x123456u);
  }
  EXPECT_EQ(Pixel32(depth, 3, 2), 0x11111111u);
  EXPECT_EQ(stencil->m_pFirstRow[11], 0x22);
  EXPECT_FALSE(s.IsLocked());

  // Only the planes asked for.
  colour.SetARGB8(255, 0, 0, 0);
  // Asking only for the depth plane leaves the colour from the first Clear in place, even though
  // black is passed.
  s.Clear(ICRS_Clear_Depth, &colour, 0, 0);
  EXPECT_EQ(Pixel32(c, 0, 0) & 0xFFFFFF, 0x123456u);
}

TEST_F(RenderSurfaceTest, ClearOfEachFillableFormat) {
  struct Case {
    u32 format;
    u32 expected;
  };
  // Full red as each format stores it: R5G6B5 0xF800, X14R6G6B6 0x3F000 (six red bits), and
  // X8R8G8B8 0xFF0000 once its top byte is masked.
  const Case cases[] = {
      {RSBFormat_R5G6B5, 0xF800},
      {RSBFormat_X14R6G6B6, 0x3F000},
      {RSBFormat_X8R8G8B8, 0xFF0000},
  };
  CColor red;
  red.SetARGB8(255, 255, 0, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << c.format);
    CRenderSurface_SW_OffScreen s;
    ASSERT_TRUE(Make(s, {P(ParamId_Width, 3), P(ParamId_Height, 2), P(ParamId_ColorBufferFormat, c.format)}));
    s.Clear(ICRS_Clear_Color, &red, 0, 0);
    const CRenderSurfaceBuffer* b = s.GetBuffer(ICRenderSurface::Color);
    u32 v = 0;
    // The byte count copied is the low five bits of the format value.
    std::memcpy(&v, b->GetPixel(2, 1), c.format & 31);
    EXPECT_EQ(v & (c.format == RSBFormat_X8R8G8B8 ? 0xFFFFFFu : 0xFFFFFFFFu), c.expected);
  }
  // A format without a fill operation is left as it was.
  CRenderSurface_SW_OffScreen s;
  ASSERT_TRUE(Make(s, {P(ParamId_Width, 3), P(ParamId_Height, 2), P(ParamId_ColorBufferFormat, RSBFormat_A8R8G8B8)}));
  s.Clear(ICRS_Clear_Color, &red, 0, 0);
  // A8R8G8B8 has no fill operation, so the newly allocated zero pixels stay zero.
  EXPECT_EQ(Pixel32(s.GetBuffer(ICRenderSurface::Color), 1, 1), 0u);
  EXPECT_FALSE(s.IsLocked());
  // An empty surface has nothing to clear.
  CRenderSurface_SW_OffScreen empty;
  // Clearing a surface with no planes returns without writing anything and raises no assertion.
  empty.Clear(0x70000, &red, 0, 0);
}

TEST_F(RenderSurfaceTest, PlaceholderPlanesHaveNoMemoryAndAreSkipped) {
  CBareSurface s;
  // The flag bits name depth and stencil planes, which CreateBuffers creates below as placeholders
  // because its last argument is true.
  s.m_flags |= ICRS_Flag_OffScreen | ICRS_Flag_DepthBuffer | ICRS_Flag_StencilBuffer;
  const u32 formats[3] = {RSBFormat_R5G6B5, RSBFormat_Z16, RSBFormat_S8};
  ASSERT_TRUE(s.CreateBuffers(formats, 6, 4, nullptr, nullptr, 0, 0, nullptr, true));
  const CRenderSurfaceBuffer* depth = s.GetBuffer(ICRenderSurface::Depth);
  const CRenderSurfaceBuffer* stencil = s.GetBuffer(ICRenderSurface::Stencil);
  ASSERT_NE(depth, nullptr);
  ASSERT_NE(stencil, nullptr);
  EXPECT_EQ(depth->m_pFirstRow, nullptr);
  EXPECT_EQ(stencil->m_pFirstRow, nullptr);
  EXPECT_EQ(depth->m_format, u32{RSBFormat_Z16});
  EXPECT_EQ(depth->m_width, 6);
  RenderSurfaceDesc d;
  // GetDesc still reports placeholder formats, though the planes have no memory.
  ASSERT_TRUE(s.GetDesc(&d));
  EXPECT_EQ(d.m_depthBufferFormat, u32{RSBFormat_Z16});
  EXPECT_EQ(d.m_stencilBufferFormat, u32{RSBFormat_S8});
  CColor black;
  // Clear skips planes with no memory instead of writing through a null first row.
  s.Clear(0x70000, &black, 1, 1);  // skips the planes without memory
  void* bits = nullptr;
  i32 pitch = 0;
  EXPECT_FALSE(s.GetBufferAddress(ICRenderSurface::Depth, &bits, &pitch, nullptr));
  EXPECT_EQ(bits, nullptr);

  // A source together with pixels or a pitch is refused.
  CByteStream stream(MakeBmp(BmpLayout()));
  ImageSourceDesc source;
  source.m_stream = &stream;
  source.m_mimeKey = MimeKey_Bmp;
  u8 pixels[64];
  // A source image cannot be combined with caller pixels, nor with an explicit pitch (mode 2,
  // pitch 8).
  EXPECT_FALSE(s.CreateBuffers(formats, 4, 4, nullptr, &source, 0, 0, pixels, false));
  EXPECT_FALSE(s.CreateBuffers(formats, 4, 4, nullptr, &source, 2, 8, nullptr, false));
}

TEST_F(RenderSurfaceTest, CallerPixelsAreBorrowed) {
  CBareSurface s;
  s.m_flags |= ICRS_Flag_OffScreen;
  const u32 formats[3] = {RSBFormat_R5G6B5, 0, 0};
  std::vector<u16> pixels(4 * 3, 0x1234);
  // Mode 2 with pitch 8 fits 4 R5G6B5 pixels per row over the caller's 12 u16 values. The plane's
  // first row is the vector's own memory.
  ASSERT_TRUE(s.CreateBuffers(formats, 4, 3, nullptr, nullptr, 2, 8, pixels.data(), false));
  EXPECT_EQ(s.GetBuffer(ICRenderSurface::Color)->m_pFirstRow, reinterpret_cast<u8*>(pixels.data()));
  CColor green;
  green.SetARGB8(255, 0, 255, 0);
  s.Clear(ICRS_Clear_Color, &green, 0, 0);
  // Green 0x07E0 reaches the caller's last pixel directly.
  EXPECT_EQ(pixels[11], 0x07E0);
  s.Destroy();  // the caller's memory stays
  EXPECT_EQ(pixels[0], 0x07E0);
}

// ---------------------------------------------------------------------------
// Reference images

TEST_F(RenderSurfaceTest, BorrowingSurfaceUsesTheReference) {
  // The reference is lockable because the borrowing surface asks for Lockable below; a
  // non-lockable reference would be refused, as ReferenceRefusals shows.
  CRenderSurface_SW_OffScreen reference;
  ASSERT_TRUE(Make(reference, {P(ParamId_Width, 12), P(ParamId_Height, 5), P(ParamId_Lockable, 1),
                               P(ParamId_ColorBufferFormat, RSBFormat_X8R8G8B8)}));
  auto s = std::make_unique<CRenderSurface_SW_OffScreen>();
  ASSERT_TRUE(Make(*s, {P(ParamId_PointerToReferenceImage, static_cast<ICRenderSurface*>(&reference)),
                        P(ParamId_MimeKeyOfReferenceImage, ClassId_ICRenderSurface), P(ParamId_Lockable, 1),
                        P(ParamId_DepthBufferFormat, RSBFormat_Z32)}));
  EXPECT_EQ(s->GetRefImage(), &reference);
  // A borrowing surface has no colour plane of its own. Pixel, format and size queries all go
  // through the reference.
  EXPECT_EQ(s->GetBuffer(ICRenderSurface::Color), nullptr);
  EXPECT_EQ(s->GetPixelBuffer(ICRenderSurface::Color), reference.GetBuffer(ICRenderSurface::Color));
  EXPECT_EQ(s->GetFormat(), u32{RSBFormat_X8R8G8B8});
  u32 w = 0;
  u32 h = 0;
  ASSERT_TRUE(s->GetSize(&w, &h));
  EXPECT_EQ(w, 12u);
  EXPECT_EQ(h, 5u);
  // Its own depth plane at the reference's size.
  ASSERT_NE(s->GetBuffer(ICRenderSurface::Depth), nullptr);
  EXPECT_EQ(s->GetBuffer(ICRenderSurface::Depth)->m_width, 12);
  RenderSurfaceDesc d;
  ASSERT_TRUE(s->GetDesc(&d));
  EXPECT_EQ(d.m_pRefImage, &reference);
  EXPECT_EQ(d.m_lockable, 1);
  EXPECT_EQ(d.m_depthBufferFormat, u32{RSBFormat_Z32});

  // Locking it locks the reference.
  void* bits = nullptr;
  i32 pitch = 0;
  const CRect r = {1, 1, 2, 2};
  ASSERT_TRUE(s->Lock(&bits, &pitch, 0, &r));
  // The lock is taken on the reference. At 12 * 4 = 48 bytes per row, corner (1, 1) lies 48 + 4
  // bytes in.
  EXPECT_EQ(bits, reference.GetBuffer(ICRenderSurface::Color)->m_pFirstRow + 48 + 4);
  EXPECT_TRUE(reference.IsLocked());
  EXPECT_FALSE(s->IsLocked());
  s->Unlock();
  EXPECT_FALSE(reference.IsLocked());

  // Clearing it clears the reference's pixels.
  CColor blue;
  blue.SetARGB8(255, 0, 0, 255);
  s->Clear(ICRS_Clear_Color, &blue, 0, 0);
  EXPECT_EQ(Pixel32(reference.GetBuffer(ICRenderSurface::Color), 11, 4) & 0xFFFFFF, 0x0000FFu);

  // Destroying (or deleting) it leaves the reference intact.
  s->Destroy();
  EXPECT_EQ(s->GetRefImage(), nullptr);
  ASSERT_NE(reference.GetBuffer(ICRenderSurface::Color), nullptr);
  s.reset();
  EXPECT_TRUE(reference.GetSize(&w, &h));
}

// Each case makes a borrowing surface from a plain, non-lockable 4 x 4 R5G6B5 reference. A
// different colour format, a palette for a colour reference, and Lockable or MipMappable that the
// reference lacks are all refused.
TEST_F(RenderSurfaceTest, ReferenceRefusals) {
  CRenderSurface_SW_OffScreen reference;
  ASSERT_TRUE(
      Make(reference, {P(ParamId_Width, 4), P(ParamId_Height, 4), P(ParamId_ColorBufferFormat, RSBFormat_R5G6B5)}));
  u32 palette[256] = {};
  struct Case {
    const char* name;
    std::vector<P> extra;
    bool ok;
  };
  const Case cases[] = {
      {"plain", {}, true},
      {"same format", {P(ParamId_ColorBufferFormat, RSBFormat_R5G6B5)}, true},
      {"other format", {P(ParamId_ColorBufferFormat, RSBFormat_X8R8G8B8)}, false},
      {"palette for a colour reference", {P(ParamId_PointerToPalette, palette)}, false},
      {"lockable, reference is not", {P(ParamId_Lockable, 1)}, false},
      {"mip-mappable, reference is not", {P(ParamId_MipMappable, 1)}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<P> list = {P(ParamId_PointerToReferenceImage, static_cast<ICRenderSurface*>(&reference)),
                           P(ParamId_MimeKeyOfReferenceImage, ClassId_ICRenderSurface)};
    list.insert(list.end(), c.extra.begin(), c.extra.end());
    CRenderSurface_SW_OffScreen s;
    EXPECT_EQ(Make(s, list), c.ok);
    EXPECT_EQ(s.GetRefImage() != nullptr, c.ok);
  }
  // Neither itself nor an empty surface can be a reference.
  CRenderSurface_SW_OffScreen s;
  ASSERT_TRUE(Make(s, {P(ParamId_Width, 2), P(ParamId_Height, 2), P(ParamId_ColorBufferFormat, RSBFormat_R5G6B5)}));
  const u32 formats[3] = {0, 0, 0};
  // A surface cannot borrow from itself, from an empty surface, or from null.
  EXPECT_FALSE(s.CreateFromReferenceImage(formats, &s, ClassId_ICRenderSurface, nullptr, false));
  CRenderSurface_SW_OffScreen empty;
  EXPECT_FALSE(s.CreateFromReferenceImage(formats, &empty, ClassId_ICRenderSurface, nullptr, false));
  EXPECT_FALSE(s.CreateFromReferenceImage(formats, nullptr, ClassId_ICRenderSurface, nullptr, false));
  // A borrowing surface whose reference slot is empty has no size or pixels.
  CBareSurface bare;
  // The RefImage flag is set but no reference is stored. Size and lock both fail, and the lock
  // clears its outputs.
  bare.m_flags |= ICRS_Flag_OffScreen | ICRS_Flag_RefImage;
  u32 w = 9;
  EXPECT_FALSE(bare.GetSize(&w, nullptr));
  void* bits = &w;
  i32 pitch = 1;
  EXPECT_FALSE(bare.Lock(&bits, &pitch, 0, nullptr));
  EXPECT_EQ(bits, nullptr);
  EXPECT_EQ(pitch, 0);
}

// ---------------------------------------------------------------------------
// Target, factory, resource kind

TEST_F(RenderSurfaceTest, GraphicsTarget) {
  auto a = std::make_unique<CRenderSurface_SW_OffScreen>();
  CRenderSurface_SW_OffScreen b;
  // SetAsTarget hands the surface to the graphics link, and m_target records it.
  a->SetAsTarget();
  EXPECT_EQ(m_graphics.m_target, a.get());
  a->SetContentsPending();
  EXPECT_NE(a->GetFlags() & ICRS_Flag_ContentsPending, 0u);
  // Another surface's destruction leaves the target alone.
  b.Destroy();
  EXPECT_EQ(m_graphics.m_target, a.get());
  // The target's own does not.
  a.reset();
  EXPECT_EQ(m_graphics.m_target, nullptr);
  b.SetAsTarget();
  b.ClearAsGraphicsTarget();
  EXPECT_EQ(m_graphics.m_target, nullptr);
  // Without a graphics link nothing is tracked and nothing breaks.
  SetRenderSurfaceGraphicsLink(nullptr);
  b.SetAsTarget();
  b.Destroy();
  SetRenderSurfaceGraphicsLink(&m_graphics);
}

TEST_F(RenderSurfaceTest, PlatformFactory) {
  struct Case {
    u32 abstraction, type, targetability;
    bool made;
  };
  // Only abstraction 2 with type 0 and targetability 0 or 1 produces a surface. It is an
  // off-screen software surface.
  const Case cases[] = {
      {2, 0, 0, true},  {2, 0, 1, true},  {2, 0, 2, false}, {2, 0, 3, false},
      {2, 1, 1, false}, {1, 0, 3, false}, {1, 0, 0, false}, {0, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.abstraction << " " << c.type << " " << c.targetability);
    ICRenderSurface* s = CreateRenderSurface(c.abstraction, c.type, c.targetability);
    EXPECT_EQ(s != nullptr, c.made);
    if (s != nullptr) {
      EXPECT_EQ(s->GetAbstraction(), GraphicsAbstraction_Software);
      EXPECT_NE(dynamic_cast<CRenderSurface_SW_OffScreen*>(s), nullptr);
    }
    // Deleting null is allowed, so the refused cases need no separate check.
    delete s;
  }
}

TEST_F(RenderSurfaceTest, SurfaceResourceKind) {
  struct Case {
    u32 dataClassId;
    bool withStream;
    i32 result;
  };
  // Surface1 and Surface5 with a stream return 3. Without a stream they return 1, and an object
  // still exists. Every other data class returns 0 with no object. The handle is kept either way,
  // and a made object is reported as 8 bytes.
  const Case cases[] = {
      {MimeKey_Surface1, true, 3},  {MimeKey_Surface5, true, 3},  // software
      {MimeKey_Surface1, false, 1}, {MimeKey_Surface5, false, 1},
      {MimeKey_Surface2, true, 0},  {MimeKey_Surface3, true, 0},  // hardware: not made here
      {MimeKey_Surface4, true, 0},  {MimeKey_Surface6, false, 0},
      {MimeKey_Bmp, true, 0},       {0, false, 0},  // no surface kind
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << c.dataClassId << " " << c.withStream);
    CByteStream stream(Pairs({{ParamId_Width, 2}, {ParamId_Height, 2}, {ParamId_ColorBufferFormat, RSBFormat_R5G6B5}}));
    CResourceRenderSurface r;
    EXPECT_EQ(r.Create(0x77, c.withStream ? &stream : nullptr, c.dataClassId), c.result);
    EXPECT_EQ(r.IsCreated(), c.result != 0);
    EXPECT_EQ(r.GetHandle(), 0x77u);
    EXPECT_EQ(r.GetObject() != nullptr, c.result != 0);
    EXPECT_EQ(r.GetMemorySize(), c.result != 0 ? 8u : 0u);
    if (c.result == 3) {
      EXPECT_EQ(static_cast<ICRenderSurface*>(r.GetObject())->GetFormat(), u32{RSBFormat_R5G6B5});
    }
  }
  // Pairs that do not make a surface fail the resource and leave nothing.
  CByteStream refused(Pairs({{ParamId_FullScreen, 1}}));
  CResourceRenderSurface r;
  EXPECT_EQ(r.Create(0x78, &refused, MimeKey_Surface1), 0);
  EXPECT_EQ(r.GetObject(), nullptr);
}

// ---------------------------------------------------------------------------
// A surface resource read from an archive

class ArchiveApp : public CApp {
 public:
  // Installs itself as the app instance, with the singleton table and registry the resource
  // manager expects. The destructor clears the instance.
  ArchiveApp() {
    SetInstance(this);
    m_singletonTable = new CHash();
    m_singletonTable->Init(20, 20, true);
    m_pRegistry = new CRegistry();
  }
  ~ArchiveApp() override { SetInstance(nullptr); }
  i32 Init() override { return 0; }
  void Shutdown() override {}
  void Tick() override {}
  void HandleEvent(u32, u32, u32) override {}
};

constexpr u32 kImage = 10;       // BMP, 24 bits, 3 x 2
constexpr u32 kPngImage = 11;    // PNG with alpha, compressed entry
constexpr u32 kPalette = 12;     // raw palette of 3 entries
constexpr u32 kSurface = 20;     // surface from kImage
constexpr u32 kSurfacePng = 21;  // surface from kPngImage, compressed pairs
constexpr u32 kBorrowing = 22;   // surface borrowing kSurface's colour plane
constexpr u32 kPaletted = 23;    // plain surface with kPalette
constexpr u32 kBroken = 24;      // surface naming an image the archive lacks
constexpr u32 kHardware = 25;    // hardware surface kind
// No archive entry has this handle; kBroken names it so its source cannot load.
constexpr u32 kMissingImage = 99;

// Packs one archive entry. The attribute carries the data class that the resource manager reports,
// such as MimeKey_Bmp.
bigpack::Resource Entry(u32 id, u32 attribute, std::vector<u8> data, bool compressed = false) {
  bigpack::Resource r;
  r.id = id;
  r.attribute = attribute;
  r.data = std::move(data);
  r.compressed = compressed;
  return r;
}

class SurfaceArchiveTest : public RenderSurfaceTest {
 protected:
  void SetUp() override {
    RenderSurfaceTest::SetUp();
    // The test resource link is removed, so handle lookups in this fixture cannot reach
    // m_resources.
    SetRenderSurfaceResourceLink(nullptr);
    EXPECT_TRUE(RegisterGraphicsResourceKinds());
    m_app = new ArchiveApp();
    m_manager = new CResourceManager_v1();
    m_app->m_pResourceManager = m_manager;
  }
  void TearDown() override {
    // The manager shuts down first, while the element, app and reader it was given still exist.
    m_manager->Shutdown();
    delete m_element;
    delete m_app;
    delete m_reader;
    UnregisterGraphicsResourceKinds();
    RenderSurfaceTest::TearDown();
  }
  // Serialises the archive, opens it from memory, registers the reader under Handle_BigFileReader
  // and starts the manager on it. Any failed step returns false.
  bool Start(const bigpack::Archive& archive) {
    std::vector<u8> bytes;
    std::string error;
    if (!bigpack::WriteArchive(archive, &bytes, &error)) {
      ADD_FAILURE() << error;
      return false;
    }
    m_reader = new CBigFileReader();
    if (!m_reader->Open(new CMemoryFile(std::move(bytes)))) return false;
    m_element = m_app->m_pRegistry->CreateElement(Handle_BigFileReader, m_reader, ClassId_CBigFileReader, 0);
    if (m_element == nullptr) return false;
    m_app->m_pRegistry->Register(m_element);
    return m_manager->Init(m_reader, 50, 10, true);
  }

  ArchiveApp* m_app = nullptr;
  CResourceManager_v1* m_manager = nullptr;
  CBigFileReader* m_reader = nullptr;
  CRegistryElement* m_element = nullptr;
};

TEST_F(SurfaceArchiveTest, SurfaceResourcesFromABigpackArchive) {
  m_graphics.m_format = RSBFormat_R5G6B5;
  BmpLayout bmp;
  bmp.width = 3;
  bmp.height = 2;
  bmp.pixels = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x000000, 0xFF0000};
  PngLayout png;
  png.width = 2;
  png.height = 2;
  png.colorType = PNG_COLOR_TYPE_RGB_ALPHA;
  png.pixels = {0xFFFF0000, 0x8000FF00, 0x000000FF, 0xFFFFFFFF};
  std::vector<u8> palette;
  rstest::Put32(&palette, 0x00FF0000);
  rstest::Put32(&palette, 0x0000FF00);
  rstest::Put32(&palette, 0x000000FF);

  bigpack::Archive a;
  a.resources.push_back(Entry(kImage, MimeKey_Bmp, MakeBmp(bmp)));
  a.resources.push_back(Entry(kPngImage, MimeKey_Png, MakePng(png), true));
  a.resources.push_back(Entry(kPalette, MimeKey_RawPalette, palette));
  a.resources.push_back(Entry(kSurface, MimeKey_Surface1,
                              Pairs({{ParamId_Lockable, 1},
                                     {ParamId_ColorBufferFormat, 0xFFFFFFFF},
                                     {ParamId_PointerToSourceImageStream, kImage}})));
  a.resources.push_back(Entry(kSurfacePng, MimeKey_Surface5,
                              Pairs({{ParamId_PointerToSourceImageStream, kPngImage},
                                     {ParamId_MaintainHighDegreeOfSourceImageStreamColorInfo, 1}}),
                              true));
  a.resources.push_back(
      Entry(kBorrowing, MimeKey_Surface1,
            Pairs({{ParamId_PointerToReferenceImage, kSurface}, {ParamId_DepthBufferFormat, RSBFormat_Z32}})));
  a.resources.push_back(Entry(kPaletted, MimeKey_Surface1,
                              Pairs({{ParamId_Width, 4},
                                     {ParamId_Height, 4},
                                     {ParamId_ColorBufferFormat, RSBFormat_P256X8R8G8B8},
                                     {ParamId_PointerToPalette, kPalette}})));
  a.resources.push_back(Entry(kBroken, MimeKey_Surface1, Pairs({{ParamId_PointerToSourceImageStream, kMissingImage}})));
  a.resources.push_back(Entry(kHardware, MimeKey_Surface4, Pairs({{ParamId_Width, 4}, {ParamId_Height, 4}})));
  a.hasMetadata = true;
  ASSERT_TRUE(Start(a));

  // The BMP fetched by its own handle is an image resource: the bitmap as
  // stored, bottom-up rows of 12 bytes.
  CResource* dibResource = nullptr;
  // 3 is the result of a successfully created resource. Fetched by its own handle, a BMP entry is
  // an image resource, not a surface.
  ASSERT_EQ(m_manager->GetResourceByHandle(kImage, &dibResource), 3);
  ASSERT_NE(dibResource, nullptr);
  EXPECT_EQ(dibResource->GetClassId(), ClassId_CResourceDIB);
  EXPECT_EQ(dibResource->GetMemorySize(), 88u);
  const CDIB* dib = static_cast<CDIB*>(dibResource->GetObject());
  ASSERT_NE(dib, nullptr);
  EXPECT_EQ(dib->GetWidth(), 3);
  EXPECT_EQ(dib->GetHeight(), 2);
  // Each row of 3 pixels * 3 bytes is padded to 12 bytes and stored bottom-up. Row 0 is the top
  // row, in blue-green-red byte order: red is 00 00 FF.
  EXPECT_EQ(dib->GetPitch(), -12);
  const u8 top[] = {0x00, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0x00};
  const u8 bottom[] = {0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF};
  EXPECT_EQ(std::memcmp(dib->GetRow(0), top, sizeof(top)), 0);
  EXPECT_EQ(std::memcmp(dib->GetRow(1), bottom, sizeof(bottom)), 0);
  // The image is released so the surface below loads it again through its own source handle.
  EXPECT_TRUE(m_manager->ReleaseResourceByHandle(kImage));

  // The surface from the BMP, converted to the display's format.
  CResource* r = nullptr;
  // The stored format 0xFFFFFFFF lets the surface choose, so the BMP becomes the display's R5G6B5.
  // Red is 0xF800, blue 0x001F and black 0.
  ASSERT_EQ(m_manager->GetResourceByHandle(kSurface, &r), 3);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->GetClassId(), ClassId_CResourceRenderSurface);
  auto* surface = static_cast<CRenderSurface*>(r->GetObject());
  ASSERT_NE(surface, nullptr);
  EXPECT_EQ(surface->GetFormat(), u32{RSBFormat_R5G6B5});
  u32 w = 0;
  u32 h = 0;
  ASSERT_TRUE(surface->GetSize(&w, &h));
  EXPECT_EQ(w, 3u);
  EXPECT_EQ(h, 2u);
  EXPECT_NE(surface->GetFlags() & ICRS_Flag_Lockable, 0u);
  EXPECT_EQ(Pixel16(*surface, 0, 0), 0xF800);
  EXPECT_EQ(Pixel16(*surface, 2, 0), 0x001F);
  EXPECT_EQ(Pixel16(*surface, 1, 1), 0x0000);
  EXPECT_EQ(r->GetMemorySize(), 8u);

  // From a compressed PNG entry, pairs compressed too; alpha kept high.
  CResource* rp = nullptr;
  ASSERT_EQ(m_manager->GetResourceByHandle(kSurfacePng, &rp), 3);
  auto* pngSurface = static_cast<CRenderSurface*>(rp->GetObject());
  EXPECT_EQ(pngSurface->GetFormat(), u32{RSBFormat_A8R8G8B8});
  // Pixel (1, 0) is green at alpha 0x80. With high colour kept it is stored exactly as the PNG
  // gave it.
  EXPECT_EQ(Pixel32(pngSurface->GetBuffer(ICRenderSurface::Color), 1, 0), 0x8000FF00u);

  // Borrowing the first surface's colour plane through its handle.
  CResource* rb = nullptr;
  ASSERT_EQ(m_manager->GetResourceByHandle(kBorrowing, &rb), 3);
  auto* borrowing = static_cast<CRenderSurface*>(rb->GetObject());
  // The reference handle resolves to the already loaded kSurface object. The depth plane takes
  // that surface's width of 3.
  EXPECT_EQ(borrowing->GetRefImage(), surface);
  EXPECT_EQ(borrowing->GetFormat(), u32{RSBFormat_R5G6B5});
  ASSERT_NE(borrowing->GetBuffer(ICRenderSurface::Depth), nullptr);
  EXPECT_EQ(borrowing->GetBuffer(ICRenderSurface::Depth)->m_width, 3);

  // A palette handle names nothing until the palette resource is loaded.
  CResource* rq = nullptr;
  ASSERT_EQ(m_manager->GetResourceByHandle(kPaletted, &rq), 3);
  // The palette resource is not loaded yet, so its handle resolves to nothing. The surface is
  // released and fetched again after the palette is loaded.
  EXPECT_EQ(static_cast<CRenderSurface*>(rq->GetObject())->GetPalette(), nullptr);
  EXPECT_TRUE(m_manager->ReleaseResourceByHandle(kPaletted));
  CResource* pal = nullptr;
  ASSERT_EQ(m_manager->GetResourceByHandle(kPalette, &pal), 3);
  EXPECT_EQ(pal->GetClassId(), ClassId_CResourcePalette);
  ASSERT_EQ(m_manager->GetResourceByHandle(kPaletted, &rq), 3);
  auto* paletted = static_cast<CRenderSurface*>(rq->GetObject());
  ASSERT_NE(paletted->GetPalette(), nullptr);
  EXPECT_EQ(paletted->GetPalette(), static_cast<CPalette*>(pal->GetObject())->m_entries);
  // The raw entry holds 12 bytes, which is 3 palette entries.
  EXPECT_EQ(paletted->GetPaletteCount(), 3u);
  EXPECT_EQ(paletted->GetFormat(), u32{RSBFormat_P256X8R8G8B8});

  // An image the archive lacks, and a hardware surface, fail to create.
  CResource* broken = nullptr;
  // The missing image fails the surface. The resource object, if one is returned, holds no
  // surface.
  EXPECT_EQ(m_manager->GetResourceByHandle(kBroken, &broken), 0);
  if (broken != nullptr) {
    EXPECT_EQ(broken->GetObject(), nullptr);
  }
  EXPECT_EQ(AssertGetCount(), 1u);  // the archive reader's "success"
  AssertReset();
  CResource* hardware = nullptr;
  // MimeKey_Surface4 is a hardware kind that is not made here, so the result is 0.
  EXPECT_EQ(m_manager->GetResourceByHandle(kHardware, &hardware), 0);
  m_manager->ReleaseResourceByHandle(kBroken);
  m_manager->ReleaseResourceByHandle(kHardware);

  // Released to 0, the surfaces go with their resources.
  EXPECT_TRUE(m_manager->ReleaseResourceByHandle(kBorrowing));
  EXPECT_TRUE(m_manager->ReleaseResourceByHandle(kSurface));
  EXPECT_TRUE(m_manager->ReleaseResourceByHandle(kSurfacePng));
  EXPECT_TRUE(m_manager->ReleaseResourceByHandle(kPaletted));
  EXPECT_TRUE(m_manager->ReleaseResourceByHandle(kPalette));
  EXPECT_EQ(m_manager->GetResourceCount(), 0u);
}

}  // namespace
