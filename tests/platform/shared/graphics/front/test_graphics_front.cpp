// The graphics front: the bounded stack template, the shader factory, the
// portable CGraphics (clear colour forms, clear flags, the frame bracket,
// caps), the software abstraction with compiled shaders read from an archive
// built with bigpack, the forwarding of CGraphics_HAL to a hardware device,
// the singleton getter and the memory device.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "BigPack.h"
#include "BlitUtil.h"
#include "CApp.h"
#include "CBigFileReader.h"
#include "CGraphics.h"
#include "CGraphics_Memory.h"
#include "CHash.h"
#include "CMemoryFile.h"
#include "CRegistry.h"
#include "CRenderSurface.h"
#include "CResource.h"
#include "CResourceManager.h"
#include "CResourceShader.h"
#include "CShader_MGL.h"
#include "Debug.h"
#include "RSBFormat.h"
#include "RasterContext.h"
#include "ResourceIds.h"
#include "TCStack.h"

namespace {

// ---------------------------------------------------------------------------
// Helpers

std::vector<std::string>* g_debugLines = nullptr;

// Debug sink that the capture installs. It is a plain function with no context argument, so it
// reaches the target vector through g_debugLines. Lines that arrive while no capture is live are
// dropped.
void CaptureDebug(const char* text) {
  if (g_debugLines != nullptr) g_debugLines->push_back(text);
}

// Captures the debug output for the duration of a test.
class DebugCapture {
 public:
  // The vector is published before the sink is swapped in, so the first line routed to
  // CaptureDebug already has somewhere to go.
  DebugCapture() {
    g_debugLines = &m_lines;
    m_previous = SetDebugSink(&CaptureDebug);
  }
  // Puts back whichever sink was installed before, so captures can run in sequence. The global is
  // cleared last, so later output is discarded rather than written into a destroyed vector.
  ~DebugCapture() {
    SetDebugSink(m_previous);
    g_debugLines = nullptr;
  }
  // Keeps only the lines that start with "Warning:". rfind at position 0 matches only at the
  // start, so a line that contains the word further in is not counted.
  std::vector<std::string> Warnings() const {
    std::vector<std::string> out;
    for (const std::string& s : m_lines) {
      if (s.rfind("Warning:", 0) == 0) out.push_back(s);
    }
    return out;
  }

 private:
  std::vector<std::string> m_lines;
  DebugSinkFn m_previous = nullptr;
};

// The application object the singletons and the resource manager need.
class FrontApp : public CApp {
 public:
  // Installs itself as the application instance and gives itself a singleton table and a registry.
  // The front and the resource manager reach these through the application.
  FrontApp() {
    SetInstance(this);
    m_singletonTable = new CHash();
    m_singletonTable->Init(20, 20, true);
    m_pRegistry = new CRegistry();
  }
  // Clears the instance so that later tests, including GraphicsSingletonTest, see no application.
  ~FrontApp() override { SetInstance(nullptr); }
  i32 Init() override { return 0; }
  void Shutdown() override {}
  void Tick() override {}
  void HandleEvent(u32, u32, u32) override {}
};

// A memory surface to draw into; flags may be changed by the test.
std::unique_ptr<CRenderSurface_SW_OffScreen> MakeSurface(u32 w, u32 h, u32 colour, u32 depth = 0, u32 stencil = 0) {
  // Builds the list of width, height and colour format, adding the depth and stencil formats only
  // when they are non-zero. Returns null when Create rejects the list.
  auto s = std::make_unique<CRenderSurface_SW_OffScreen>();
  std::vector<RenderSurfaceParam> list = {{ParamId_Width, w}, {ParamId_Height, h}, {ParamId_ColorBufferFormat, colour}};
  if (depth != 0) list.push_back({ParamId_DepthBufferFormat, depth});
  if (stencil != 0) list.push_back({ParamId_StencilBufferFormat, stencil});
  // The value-initialised entry ends the list that Create reads.
  list.push_back({});
  if (!s->Create(list.data())) return nullptr;
  return s;
}

// Copies only the format's bytes per pixel into a zeroed u32. A one-byte stencil pixel filled with
// 0xCD therefore reads as 0xCD, and a two-byte R5G6B5 pixel leaves the top 16 bits zero.
u32 ReadPixel(const CRenderSurfaceBuffer* b, i32 x, i32 y) {
  u32 v = 0;
  std::memcpy(&v, b->GetPixel(x, y), RSBFormat_GetBytesPerPixel(b->GetFormat()));
  return v;
}

// Sets every byte of a plane row by row through GetPixel(0, y), so any row padding is left alone.
// The bytes per pixel are taken from the low five bits of the format.
void FillPlane(CRenderSurfaceBuffer* b, u8 value) {
  for (i32 y = 0; y < b->GetHeight(); ++y) {
    std::memset(b->GetPixel(0, y), value, static_cast<size_t>(b->GetWidth()) * (b->GetFormat() & 31));
  }
}

// Every test of a front runs inside an application object (the front is a
// singleton) with a fresh blit-operation registry.
class FrontTest : public ::testing::Test {
 protected:
  // The assertion count is reset before the application exists, so each test counts only its own
  // assertions. The blit registry is destroyed so that operations registered by an earlier test,
  // such as the z32 and s8 fills, do not raise the count checked against 59.
  void SetUp() override {
    AssertReset();
    CBlitUtil::DestroyInstance();
    m_app = std::make_unique<FrontApp>();
  }
  // The application goes first, then the blit registry, then the assertion count. Whatever those
  // teardowns report is discarded rather than carried into the next test.
  void TearDown() override {
    m_app.reset();
    CBlitUtil::DestroyInstance();
    AssertReset();
  }
  std::unique_ptr<FrontApp> m_app;
};

// ---------------------------------------------------------------------------
// TCStack

struct ColourEntry {
  // Four 32-bit channels plus the packed word. The static_assert pins the size at 20 bytes, the
  // entry size the stack tests below work with.
  i32 a, r, g, b;
  u32 packed;
};
static_assert(sizeof(ColourEntry) == 20);

// A default stack owns no array, and m_ptr 0 marks it as having no top at all.
TEST(TCStackTest, ConstructedStackIsEmpty) {
  TCStack<u32> s;
  EXPECT_EQ(s.m_ele, nullptr);
  EXPECT_EQ(s.m_depth, 0u);
  EXPECT_EQ(s.m_ptr, 0u);
}

// Init(3) gives three slots and puts m_ptr at 1, the base entry, so only two pushes fit. m_ptr
// goes from 1 to 2 to 3, and a third push with m_ptr equal to m_depth is refused.
TEST(TCStackTest, DepthThreeSavesTwice) {
  AssertReset();
  TCStack<u32> s;
  ASSERT_TRUE(s.Init(3));
  EXPECT_EQ(s.m_depth, 3u);
  EXPECT_EQ(s.m_ptr, 1u);
  ASSERT_NE(s.Top(), nullptr);
  *s.Top() = 7;
  EXPECT_TRUE(s.Push());
  EXPECT_EQ(*s.Top(), 7u);  // the new top starts as a copy
  *s.Top() = 8;
  EXPECT_TRUE(s.Push());
  *s.Top() = 9;
  EXPECT_EQ(AssertGetCount(), 0u);

  // A third save is refused: nothing beyond the array is written.
  EXPECT_FALSE(s.Push());
  EXPECT_EQ(AssertGetCount(), 1u);
  EXPECT_STREQ(AssertGetLastExpression(), "( m_ptr > 0 ) && ( m_ptr < m_depth )");
  // The refused push leaves m_ptr at 3 and the top still holding 9, so nothing was written past
  // slot 2.
  EXPECT_EQ(s.m_ptr, 3u);
  EXPECT_EQ(*s.Top(), 9u);

  // Each pop drops one level and exposes the value written before the matching push, so 9, 8 and 7
  // come back in reverse order.
  EXPECT_TRUE(s.Pop());
  EXPECT_EQ(*s.Top(), 8u);
  EXPECT_TRUE(s.Pop());
  EXPECT_EQ(*s.Top(), 7u);
  // Clears the deliberate assertion so it is not counted against the next test.
  AssertReset();
}

// A push copies the whole 20-byte struct into the new top, and the pop discards the overwritten
// copy. The original entry then reappears field for field.
TEST(TCStackTest, PushWritePopRestoresAColourEntry) {
  TCStack<ColourEntry> s;
  ASSERT_TRUE(s.Init(3));
  *s.Top() = ColourEntry{0xFFFF, 0x1000, 0x2000, 0x3000, 0xFF102030};
  ASSERT_TRUE(s.Push());
  *s.Top() = ColourEntry{1, 2, 3, 4, 5};
  ASSERT_TRUE(s.Pop());
  const ColourEntry* top = s.Top();
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(top->a, 0xFFFF);
  EXPECT_EQ(top->r, 0x1000);
  EXPECT_EQ(top->b, 0x3000);
  EXPECT_EQ(top->packed, 0xFF102030u);
}

// Each case starts from a fresh Init(3) stack and expects its refusal to raise at least one
// assertion whose last expression names the broken precondition. After Free the stack has no top,
// so Top reports m_ptr > 0 and Pop reports m_ptr > 1.
TEST(TCStackTest, RefusedPreconditions) {
  struct Case {
    const char* name;
    void (*run)(TCStack<bool>& s);
    const char* expression;
  };
  const Case cases[] = {
      {"pop of the base entry", [](TCStack<bool>& s) { EXPECT_FALSE(s.Pop()); }, "m_ptr > 1"},
      {"top after free", [](TCStack<bool>& s) { s.Free(); EXPECT_EQ(s.Top(), nullptr); }, "m_ptr > 0"},
      {"push after free", [](TCStack<bool>& s) { s.Free(); EXPECT_FALSE(s.Push()); },
       "( m_ptr > 0 ) && ( m_ptr < m_depth )"},
      {"pop after free", [](TCStack<bool>& s) { s.Free(); EXPECT_FALSE(s.Pop()); }, "m_ptr > 1"},
      {"depth 0", [](TCStack<bool>& s) { EXPECT_FALSE(s.Init(0)); EXPECT_EQ(s.Top(), nullptr); }, "m_ptr > 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AssertReset();
    TCStack<bool> s;
    ASSERT_TRUE(s.Init(3));
    c.run(s);
    EXPECT_GE(AssertGetCount(), 1u);
    // In the depth 0 case both the failing Init and the following Top assert. STREQ sees only the
    // last one, Top's "m_ptr > 0".
    EXPECT_STREQ(AssertGetLastExpression(), c.expression);
    // Whatever was refused, m_ptr never ends up past m_depth.
    EXPECT_LE(s.m_ptr, s.m_depth);
  }
  AssertReset();
}

// Each depth makes Init fail with exactly one assertion on "m_ele" and leaves all three members
// zero. For example, 0x10000000 entries of 20 bytes would be 0x140000000 bytes, more than a 32-bit
// count holds.
TEST(TCStackTest, ImpossibleSizesFailWithoutAllocating) {
  for (u32 depth : {0u, 0x10000000u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(depth);
    AssertReset();
    TCStack<ColourEntry> s;
    EXPECT_FALSE(s.Init(depth));
    EXPECT_EQ(AssertGetCount(), 1u);
    EXPECT_STREQ(AssertGetLastExpression(), "m_ele");
    EXPECT_EQ(s.m_ele, nullptr);
    EXPECT_EQ(s.m_depth, 0u);
    EXPECT_EQ(s.m_ptr, 0u);
  }
  AssertReset();
}

// Init on a stack that already holds an array starts it over, with m_ptr back at 1 and the new
// depth, even after a push. Calling Free twice is allowed, and the second call finds nothing to
// release.
TEST(TCStackTest, InitAgainAndFreeRelease) {
  TCStack<u32> s;
  ASSERT_TRUE(s.Init(3));
  ASSERT_TRUE(s.Push());
  ASSERT_TRUE(s.Init(5));  // the first array is freed (the leak checker watches)
  EXPECT_EQ(s.m_ptr, 1u);
  EXPECT_EQ(s.m_depth, 5u);
  s.Free();
  s.Free();
  EXPECT_EQ(s.m_ele, nullptr);
  EXPECT_EQ(s.m_depth, 0u);
}

// ---------------------------------------------------------------------------
// Shader factory

TEST(ShaderFactoryTest, SoftwareOnly) {
  // Only the software abstraction yields a shader; 0, the hardware abstraction and 3 all give
  // null.
  EXPECT_EQ(CShader::Create(0), nullptr);
  EXPECT_EQ(CShader::Create(GraphicsAbstraction_Hardware), nullptr);
  EXPECT_EQ(CShader::Create(3), nullptr);
  std::unique_ptr<ICShader> shader(CShader::Create(ICGraphics::Software));
  ASSERT_NE(shader, nullptr);
  EXPECT_EQ(shader->GetAbstraction(), ICGraphics::Software);
  EXPECT_EQ(shader->GetClassId(), ClassId_ICShader);
  // The software shader is a CShader_MGL. It starts with no compiled records, no current record,
  // no source and type 0.
  auto* mgl = dynamic_cast<CShader_MGL*>(shader.get());
  ASSERT_NE(mgl, nullptr);
  EXPECT_EQ(mgl->GetCompiledCount(), 0u);
  EXPECT_EQ(mgl->GetCurrent(), nullptr);
  EXPECT_EQ(mgl->GetSource(), nullptr);
  EXPECT_EQ(mgl->GetType(), 0u);
}

// ---------------------------------------------------------------------------
// CGraphics: portable state

TEST_F(FrontTest, ConstructionState) {
  // Values of a front straight after construction, checked before any Init, so none of them come
  // from the memory device's parameter list.
  CGraphics_Memory g;
  EXPECT_EQ(g.GetFormat(), 0xB0304u);
  EXPECT_EQ(g.GetTargetSurface(), nullptr);
  EXPECT_EQ(g.m_clearColorPacked, 0u);
  EXPECT_EQ(g.m_clearDepth, 0u);
  EXPECT_EQ(g.m_clearStencil, 0u);
  EXPECT_EQ(g.m_borderColor, 0xFF000000u);
  EXPECT_EQ(g.m_scale.m_i, 0x10000);
  EXPECT_EQ(g.m_scale.m_j, 0x10000);
  EXPECT_EQ(g.m_isInitialized, 0);
  EXPECT_EQ(g.m_isInitializedSoftware, 0);
  EXPECT_EQ(g.GetRasterContext(), nullptr);
  EXPECT_EQ(g.GetClassId(), ClassId_ICGraphics);
  // Not present abstractions.
  EXPECT_EQ(g.GetCaps(3), nullptr);
  // Without InitSoftware or a device, no abstraction reports caps or a name, 1 and 3 included.
  EXPECT_EQ(g.GetCaps(1), nullptr);
  EXPECT_EQ(g.GetDeviceName(0), nullptr);
  EXPECT_EQ(g.GetDeviceName(1), nullptr);
  // SetFormat stores the format as given and raises no assertion.
  g.SetFormat(RSBFormat_R5G6B5);
  EXPECT_EQ(g.GetFormat(), static_cast<u32>(RSBFormat_R5G6B5));
  EXPECT_EQ(AssertGetCount(), 0u);
}

// Each case sets the colour through one overload, then checks the stored 16-bit channels and the
// packed ARGB word. The packed form widens each byte by 0x101, so 0x80 becomes 0x8080 and 0x33
// becomes 0x3333. The channel forms keep their values and pack the high byte of each, clamped to
// 0..0xFF: 0x1FFFF packs as 0xFF, -1 as 0, 0x8000 as 0x80 and 0x00FF as 0x00.
TEST_F(FrontTest, ClearColourForms) {
  CGraphics_Memory g;
  struct Case {
    const char* name;
    void (*set)(ICGraphics& g);
    i32 a, r, g, b;
    u32 packed;
  };
  const Case cases[] = {
      {"packed 0x80FF0000", [](ICGraphics& gr) { gr.SetClearColor(0x80FF0000u); }, 0x8080, 0xFFFF, 0, 0, 0x80FF0000},
      {"packed 0x00336699", [](ICGraphics& gr) { gr.SetClearColor(0x00336699u); }, 0, 0x3333, 0x6666, 0x9999,
       0x00336699},
      {"channels clamp when packed", [](ICGraphics& gr) { gr.SetClearColor(0x1FFFF, -1, 0x8000, 0); }, 0x1FFFF, -1,
       0x8000, 0, 0xFF008000},
      {"channels exact", [](ICGraphics& gr) { gr.SetClearColor(0xFFFF, 0x1234, 0xABCD, 0x00FF); }, 0xFFFF, 0x1234,
       0xABCD, 0x00FF, 0xFF12AB00},
      {"colour object",
       [](ICGraphics& gr) {
         CColor c;
         c.SetRaw(0x4000, 0x7F7F, 0x10000, -5);
         gr.SetClearColor(c);
       },
       0x4000, 0x7F7F, 0x10000, -5, 0x407FFF00},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The same front is reused across the cases, so each case must overwrite every channel and the
    // packed word.
    c.set(g);
    EXPECT_EQ(g.m_clearColor.m_a, c.a);
    EXPECT_EQ(g.m_clearColor.m_r, c.r);
    EXPECT_EQ(g.m_clearColor.m_g, c.g);
    EXPECT_EQ(g.m_clearColor.m_b, c.b);
    EXPECT_EQ(g.m_clearColorPacked, c.packed);
  }
}

// Whatever value is set, the front stores 0 as its clear depth, while the stencil value is stored
// as given.
TEST_F(FrontTest, ClearDepthIsAlwaysZeroAndStencilIsKept) {
  CGraphics_Memory g;
  g.SetClearDepth(0x10000);
  EXPECT_EQ(g.m_clearDepth, 0u);
  g.SetClearDepth(0xFFFFFFFF);
  EXPECT_EQ(g.m_clearDepth, 0u);
  g.SetClearStencil(0x5A);
  EXPECT_EQ(g.m_clearStencil, 0x5Au);
}

// A second BeginRendering asserts on "!m_hasRenderingBegun" but leaves the flag set. An
// EndRendering with no frame open asserts on "m_hasRenderingBegun", so the count goes 0, 1, 1, 2.
TEST_F(FrontTest, FrameBracketAssertions) {
  CGraphics_Memory g;
  g.BeginRendering();
  EXPECT_EQ(AssertGetCount(), 0u);
  EXPECT_EQ(g.m_hasRenderingBegun, 1);
  g.BeginRendering();
  EXPECT_EQ(AssertGetCount(), 1u);
  EXPECT_STREQ(AssertGetLastExpression(), "!m_hasRenderingBegun");
  EXPECT_EQ(g.m_hasRenderingBegun, 1);
  g.EndRendering();
  EXPECT_EQ(g.m_hasRenderingBegun, 0);
  EXPECT_EQ(AssertGetCount(), 1u);
  g.EndRendering();
  EXPECT_EQ(AssertGetCount(), 2u);
  EXPECT_STREQ(AssertGetLastExpression(), "m_hasRenderingBegun");
  AssertReset();
}

// Both BeginRendering and Clear take the contents-pending flag off the current target.
TEST_F(FrontTest, BeginRenderingAndClearTakeThePendingBitOff) {
  CGraphics_Memory g;
  auto s = MakeSurface(4, 4, RSBFormat_X8R8G8B8);
  ASSERT_NE(s, nullptr);
  // The target is chosen from the surface side: SetAsTarget makes this surface what
  // GetTargetSurface returns.
  s->SetAsTarget();
  ASSERT_EQ(g.GetTargetSurface(), s.get());
  s->SetContentsPending();
  g.BeginRendering();
  EXPECT_EQ(s->m_flags & ICRS_Flag_ContentsPending, 0u);
  g.EndRendering();
  s->SetContentsPending();
  g.Clear(0);
  EXPECT_EQ(s->m_flags & ICRS_Flag_ContentsPending, 0u);
}

// Depth and stencil planes are filled by registered fill operations; the
// test supplies them for z32 and s8 destinations.
void FillZ32(const BlitFillDesc* d) {
  // Reads four bytes of the fill colour and writes them to every pixel, stepping rows by
  // m_dstPitch and pixels by 4 bytes.
  u32 v = 0;
  std::memcpy(&v, d->m_pColor, 4);
  for (i32 y = 0; y < d->m_height; ++y) {
    for (i32 x = 0; x < d->m_width; ++x) std::memcpy(d->m_pDst + y * d->m_dstPitch + x * 4, &v, 4);
  }
}

// Writes only the low byte of the fill value across m_width bytes of each row, one byte per
// stencil pixel.
void FillS8(const BlitFillDesc* d) {
  u32 v = 0;
  std::memcpy(&v, d->m_pColor, 4);
  for (i32 y = 0; y < d->m_height; ++y) std::memset(d->m_pDst + y * d->m_dstPitch, static_cast<u8>(v), d->m_width);
}

// InitSoftware registers the built-in fills for the colour formats, and the depth and stencil
// fills are added here by hand. The clear values are colour 0xFF336699, depth 0x1234 (stored as 0)
// and stencil 0x5A.
TEST_F(FrontTest, ClearFlagsSelectThePlanes) {
  CGraphics_Memory g;
  ASSERT_TRUE(g.InitSoftware());  // the built-in fills of the colour formats
  ASSERT_TRUE(RegisterBlitOp(RSBFormat_Z32, RSBFormat_Z32, BlitColorKey_Off, 0, BlitBlend_None, BlitKind_FillRect,
                             BlitOpFn(&FillZ32)));
  ASSERT_TRUE(RegisterBlitOp(RSBFormat_S32, RSBFormat_S8, BlitColorKey_Off, 0, BlitBlend_None, BlitKind_FillRect,
                             BlitOpFn(&FillS8)));
  g.SetClearColor(0xFF336699u);
  g.SetClearDepth(0x1234);  // stored as 0
  g.SetClearStencil(0x5A);

  // In the cases, 0x10000 selects colour, 0x20000 depth and 0x40000 stencil, and the bits combine
  // freely. Flags 0 clear nothing.
  struct Case {
    u32 flags;
    bool colour, depth, stencil;
  };
  const Case cases[] = {
      {0x10000, true, false, false}, {0x20000, false, true, false}, {0x40000, false, false, true},
      {0x70000, true, true, true},   {0x30000, true, true, false},  {0, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    // Each case uses a fresh surface with each plane prefilled to a known byte. A plane that is
    // left alone therefore still reads 0x11, 0xAB or 0xCD.
    auto s = MakeSurface(3, 2, RSBFormat_X8R8G8B8, RSBFormat_Z32, RSBFormat_S8);
    ASSERT_NE(s, nullptr);
    CRenderSurfaceBuffer* colour = s->GetBuffer(ICRenderSurface::Color);
    CRenderSurfaceBuffer* depth = s->GetBuffer(ICRenderSurface::Depth);
    CRenderSurfaceBuffer* stencil = s->GetBuffer(ICRenderSurface::Stencil);
    ASSERT_NE(colour, nullptr);
    ASSERT_NE(depth, nullptr);
    ASSERT_NE(stencil, nullptr);
    FillPlane(colour, 0x11);
    FillPlane(depth, 0xAB);
    FillPlane(stencil, 0xCD);
    s->SetAsTarget();
    g.Clear(c.flags);
    for (i32 y = 0; y < 2; ++y) {
      for (i32 x = 0; x < 3; ++x) {
        // Colour is compared in the low 24 bits, leaving the X byte of x8r8g8b8 unchecked. Depth
        // reads all four 0xAB bytes, and stencil reads one 0xCD byte.
        EXPECT_EQ(ReadPixel(colour, x, y) & 0xFFFFFF, c.colour ? 0x336699u : 0x111111u);
        EXPECT_EQ(ReadPixel(depth, x, y), c.depth ? 0u : 0xABABABABu);
        EXPECT_EQ(ReadPixel(stencil, x, y), c.stencil ? 0x5Au : 0xCDu);
      }
    }
    // The surface is left unlocked once Clear has filled its planes.
    EXPECT_FALSE(s->IsLocked());
  }
  g.ShutdownSoftware();
}

// ---------------------------------------------------------------------------
// A missing target counts as 0 x 0: nothing is drawn, nothing breaks.

TEST_F(FrontTest, NoTargetMeansNothingHappens) {
  // With no target, GetTargetSize returns false and writes 0 to both outputs, and it also accepts
  // null outputs. Clear, the frame bracket and Present then do nothing and raise no assertion.
  CGraphics_Memory g;
  ASSERT_EQ(g.GetTargetSurface(), nullptr);
  u32 w = 99;
  u32 h = 99;
  EXPECT_FALSE(g.GetTargetSize(&w, &h));
  EXPECT_EQ(w, 0u);
  EXPECT_EQ(h, 0u);
  EXPECT_FALSE(g.GetTargetSize(nullptr, nullptr));
  g.Clear(0x70000);
  g.BeginRendering();
  g.EndRendering();
  g.Present();
  EXPECT_EQ(g.GetPresentCount(), 0u);
  EXPECT_TRUE(g.GetFrameBuffer().empty());
  EXPECT_EQ(AssertGetCount(), 0u);

  // A target without planes is 0 x 0 as well.
  CRenderSurface_SW_OffScreen empty;
  // A surface that was never created can still become the target, but with no planes its size is 0
  // x 0 and Clear on it does nothing.
  empty.SetAsTarget();
  ASSERT_EQ(g.GetTargetSurface(), &empty);
  w = h = 5;
  EXPECT_FALSE(g.GetTargetSize(&w, &h));
  EXPECT_EQ(w, 0u);
  EXPECT_EQ(h, 0u);
  g.Clear(0x70000);
  empty.Destroy();  // stops being the target
  EXPECT_EQ(g.GetTargetSurface(), nullptr);
}

// Destroying the target surface detaches it from the front, so the Clear that follows finds no
// target.
TEST_F(FrontTest, DeletedTargetLeavesTheFront) {
  CGraphics_Memory g;
  auto s = MakeSurface(5, 3, RSBFormat_R5G6B5);
  ASSERT_NE(s, nullptr);
  s->SetAsTarget();
  u32 w = 0;
  u32 h = 0;
  EXPECT_TRUE(g.GetTargetSize(&w, &h));
  EXPECT_EQ(w, 5u);
  EXPECT_EQ(h, 3u);
  s.reset();
  EXPECT_EQ(g.GetTargetSurface(), nullptr);
  g.Clear(0x10000);
}

// ---------------------------------------------------------------------------
// CGraphics_HAL

// A hardware device that records what reaches it.
class FakeDevice : public CGraphicsBase {
 public:
  // The caps are filled for the hardware abstraction only, and GetCaps and GetDeviceName answer
  // only for that abstraction.
  FakeDevice() { m_caps.Fill(GraphicsAbstraction_Hardware, "DirectDraw"); }
  bool Init(const u32*) override { return true; }
  void Shutdown() override {}
  CRenderSurface* GetTargetSurface() override { return m_pTarget; }
  void BeginRendering() override { ++m_begin; }
  void EndRendering() override { ++m_end; }
  void Clear(u32 flags) override {
    ++m_clear;
    m_clearFlags = flags;
  }
  void Present() override {}
  void SetFormat(u32 f) override { m_format = f; }
  u32 GetFormat() override { return m_format; }
  void SetClearColor(u32 argb) override { m_packed = argb; }
  // The colour-object and channel overloads store tagged values, 0x100 plus the red byte and 0x200
  // plus alpha, so a test can tell which overload reached the device.
  void SetClearColor(const CColor& c) override { m_packed = 0x100u + static_cast<u32>(c.GetR8()); }
  void SetClearColor(i32 a, i32, i32, i32) override { m_packed = 0x200u + static_cast<u32>(a); }
  void SetClearDepth(u32 d) override { m_depth = d; }
  void SetClearStencil(u32 s) override { m_stencil = s; }
  const GraphicsCaps* GetCaps(u32 a) override { return a == GraphicsAbstraction_Hardware ? &m_caps : nullptr; }
  const CStrChar* GetDeviceName(u32 a) override { return a == GraphicsAbstraction_Hardware ? &m_name : nullptr; }

  GraphicsCaps m_caps;
  CStrChar m_name{"DirectDraw"};
  u32 m_begin = 0, m_end = 0, m_clear = 0, m_clearFlags = 0;
  // m_depth and m_stencil start at 0xEEEE, so a forwarded 0 can be told apart from no call at all.
  u32 m_packed = 0, m_depth = 0xEEEE, m_stencil = 0xEEEE;
};

// A front with a hardware device (the platform part stubbed).
class TestHal : public CGraphics_HAL {
 public:
  // Only Init, Shutdown and Present are stubbed; everything else comes from CGraphics_HAL.
  bool Init(const u32*) override { return true; }
  void Shutdown() override {}
  void Present() override {}
};

// The device is attached by assigning m_hal directly. The front picks a path from the target's
// flags: it handles a surface with the software mask itself and passes one with the hardware mask
// to the device.
TEST_F(FrontTest, HalForwardsByTheTargetsSoftwareFlag) {
  TestHal g;
  auto* dev = new FakeDevice();
  g.m_hal = dev;
  ASSERT_TRUE(g.InitSoftware());
  g.SetClearColor(0xFF00FF00u);
  EXPECT_EQ(dev->m_packed, 0xFF00FF00u);

  // A software target: the front clears it itself, the device sees nothing.
  auto soft = MakeSurface(2, 2, RSBFormat_X8R8G8B8);
  ASSERT_NE(soft, nullptr);
  ASSERT_NE(soft->m_flags & ICRS_Mask_Software, 0u);
  soft->SetAsTarget();
  EXPECT_EQ(dev->m_pTarget, soft.get());  // the device learns the target too
  EXPECT_EQ(g.GetTargetSurface(), soft.get());
  g.BeginRendering();
  g.Clear(0x70000);
  g.EndRendering();
  // On the software path all three device counters stay at zero. The pixel read back is the green
  // from SetClearColor, so the front did the clear.
  EXPECT_EQ(dev->m_begin + dev->m_end + dev->m_clear, 0u);
  EXPECT_EQ(ReadPixel(soft->GetBuffer(ICRenderSurface::Color), 1, 1) & 0xFFFFFF, 0x00FF00u);
  EXPECT_EQ(g.m_hasRenderingBegun, 0);

  // A hardware target: everything goes to the device.
  auto hard = MakeSurface(2, 2, RSBFormat_X8R8G8B8);
  ASSERT_NE(hard, nullptr);
  // Swaps the software mask for the hardware mask, so the same memory surface is routed to the
  // device.
  hard->m_flags = (hard->m_flags & ~ICRS_Mask_Software) | ICRS_Mask_Hardware;
  // The plane is prefilled with 0x22 to show later that the front did not clear it; the fake
  // device draws nothing.
  FillPlane(hard->GetBuffer(ICRenderSurface::Color), 0x22);
  hard->SetAsTarget();
  g.BeginRendering();
  g.Clear(0x10000);
  g.EndRendering();
  EXPECT_EQ(dev->m_begin, 1u);
  EXPECT_EQ(dev->m_clear, 1u);
  EXPECT_EQ(dev->m_clearFlags, 0x10000u);
  EXPECT_EQ(dev->m_end, 1u);
  // The front's own frame flag is not set on the hardware path.
  EXPECT_EQ(g.m_hasRenderingBegun, 0);
  EXPECT_EQ(ReadPixel(hard->GetBuffer(ICRenderSurface::Color), 0, 0), 0x22222222u);

  // No target: nothing anywhere.
  hard.reset();
  EXPECT_EQ(dev->m_pTarget, nullptr);
  g.Clear(0x10000);
  g.BeginRendering();
  EXPECT_EQ(dev->m_clear, 1u);
  EXPECT_EQ(dev->m_begin, 1u);
  EXPECT_EQ(g.m_hasRenderingBegun, 0);
  EXPECT_EQ(AssertGetCount(), 0u);
  g.ShutdownSoftware();
}

// Setters update the front's own fields and are also forwarded to the device. The CColor with red
// 0x4000 packs to 0xFF400000 on the front and arrives at the device as 0x100 + 0x40 = 0x140. The
// channel form with alpha 7 arrives as 0x207.
TEST_F(FrontTest, HalSettersGoToBothAndCapsByAbstraction) {
  TestHal g;
  auto* dev = new FakeDevice();
  g.m_hal = dev;
  g.SetClearColor(0x80FF0000u);
  EXPECT_EQ(g.m_clearColorPacked, 0x80FF0000u);
  EXPECT_EQ(dev->m_packed, 0x80FF0000u);
  CColor c;
  c.SetRaw(0xFFFF, 0x4000, 0, 0);
  g.SetClearColor(c);
  EXPECT_EQ(g.m_clearColorPacked, 0xFF400000u);
  EXPECT_EQ(dev->m_packed, 0x140u);
  g.SetClearColor(7, 0, 0, 0);
  EXPECT_EQ(dev->m_packed, 0x207u);
  g.SetClearDepth(0x10000);
  EXPECT_EQ(g.m_clearDepth, 0u);
  EXPECT_EQ(dev->m_depth, 0x10000u);  // the device keeps what it is given
  g.SetClearStencil(3);
  EXPECT_EQ(g.m_clearStencil, 3u);
  EXPECT_EQ(dev->m_stencil, 3u);

  ASSERT_TRUE(g.InitSoftware());
  // Caps and name for abstraction 1 come from the device, and for abstraction 2 from the software
  // side after InitSoftware. Abstractions 0 and 3 give null.
  EXPECT_EQ(g.GetCaps(1), &dev->m_caps);
  EXPECT_EQ(g.GetDeviceName(1), &dev->m_name);
  ASSERT_NE(g.GetCaps(2), nullptr);
  EXPECT_EQ(g.GetCaps(2)->abstraction, 2u);
  EXPECT_STREQ(g.GetDeviceName(2)->GetBuffer(), "VID 1.0");
  EXPECT_EQ(g.GetCaps(0), nullptr);
  EXPECT_EQ(g.GetCaps(3), nullptr);
  EXPECT_EQ(g.GetDeviceName(3), nullptr);
  g.ShutdownSoftware();

  // Without a device: abstraction 1 is absent, no assertion.
  delete g.m_hal;
  g.m_hal = nullptr;
  EXPECT_EQ(g.GetCaps(1), nullptr);
  EXPECT_EQ(g.GetDeviceName(1), nullptr);
  EXPECT_EQ(AssertGetCount(), 0u);
}

// With no device, each call raises exactly one assertion on "m_hal". GetTargetSurface then returns
// null even though a surface was set as target.
TEST_F(FrontTest, HalWithoutDeviceAssertsAndDoesNothing) {
  TestHal g;
  auto s = MakeSurface(2, 2, RSBFormat_R5G6B5);
  ASSERT_NE(s, nullptr);
  s->SetAsTarget();
  struct Case {
    const char* name;
    void (*run)(TestHal& g);
  };
  const Case cases[] = {
      {"GetTargetSurface", [](TestHal& gr) { EXPECT_EQ(gr.GetTargetSurface(), nullptr); }},
      {"BeginRendering", [](TestHal& gr) { gr.BeginRendering(); }},
      {"EndRendering", [](TestHal& gr) { gr.EndRendering(); }},
      {"Clear", [](TestHal& gr) { gr.Clear(0x10000); }},
      {"SetClearColor", [](TestHal& gr) { gr.SetClearColor(0xFFFFFFFFu); }},
      {"SetClearStencil", [](TestHal& gr) { gr.SetClearStencil(1); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AssertReset();
    c.run(g);
    EXPECT_EQ(AssertGetCount(), 1u);
    EXPECT_STREQ(AssertGetLastExpression(), "m_hal");
  }
  // The front's own half of the setters still happened.
  EXPECT_EQ(g.m_clearColorPacked, 0xFFFFFFFFu);
  EXPECT_EQ(g.m_clearStencil, 1u);
  // The refused BeginRendering opened no frame.
  EXPECT_EQ(g.m_hasRenderingBegun, 0);
  AssertReset();
  // The count is cleared again once the surface is released, so the test ends with a clean count.
  s.reset();
  AssertReset();
}

// ---------------------------------------------------------------------------
// Software abstraction and compiled shaders

constexpr u32 kBankA = 0x0300026E;
constexpr u32 kBankB = 0x0300025C;
constexpr u32 kBankC = 0x0300028B;

// A compiled record: selection keys and a marker in the first code word.
std::vector<u8> RecordBytes(u32 dst, u32 src, u32 marker) {
  // Sets the keys that SelectCompiled matches on, with the depth slot at 0xFFFFFFFF, then copies
  // CompiledShader::kBytes bytes of the record. The marker in m_code[0] lets a test tell which
  // record it got back.
  CompiledShader r;
  r.m_code[0] = marker;
  r.m_attributes[ShaderAttr_DstFormat] = dst;
  r.m_attributes[ShaderAttr_SrcFormat] = src;
  r.m_attributes[ShaderAttr_Key115] = 2;
  r.m_attributes[ShaderAttr_Key2] = 0;
  r.m_attributes[ShaderAttr_DepthSlot] = 0xFFFFFFFF;
  r.m_attributes[ShaderAttr_Key5] = 0;
  std::vector<u8> bytes(CompiledShader::kBytes);
  std::memcpy(bytes.data(), &r, bytes.size());
  return bytes;
}

// Builds one archive entry. Its attribute carries the data class, here either MimeKey_Shader or
// MimeKey_OctetStream.
bigpack::Resource Entry(u32 id, u32 attribute, std::vector<u8> data, bool compressed = false) {
  bigpack::Resource r;
  r.id = id;
  r.attribute = attribute;
  r.data = std::move(data);
  r.compressed = compressed;
  return r;
}

// A shader bank's own bytes: a (tiny) source shader.
std::vector<u8> BankSource() { return {1, 0, 0, 'm', 'g', 'l'}; }

// Each test gets a registered shader resource kind and a fresh resource manager on the
// application, from which InitSoftware fetches the banks.
class ShaderArchiveTest : public FrontTest {
 protected:
  void SetUp() override {
    FrontTest::SetUp();
    RegisterShaderResourceKind();
    m_manager = new CResourceManager_v1();
    m_app->m_pResourceManager = m_manager;
  }
  void TearDown() override {
    // The manager is shut down while the reader and registry element it was given still exist. The
    // reader is deleted only after the application, whose registry held its element.
    m_manager->Shutdown();
    delete m_element;
    m_app.reset();
    delete m_reader;
    UnregisterShaderResourceKind();
    FrontTest::TearDown();
  }
  // Serialises the archive with bigpack into memory and opens it with a CBigFileReader over a
  // CMemoryFile. It then registers the reader in the application's registry under
  // Handle_BigFileReader and initialises the manager on it. Every failure returns false, and a
  // write error is also reported as a test failure.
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
  // Everything of the three banks but the members left out.
  bigpack::Archive MakeArchive(std::vector<u32> leaveOut) {
    // Linear search of leaveOut, which holds at most two ids in these tests.
    auto missing = [&](u32 id) {
      for (u32 m : leaveOut) {
        if (m == id) return true;
      }
      return false;
    };
    bigpack::Archive a;
    a.hasMetadata = true;
    struct Item {
      u32 id;
      u32 dataClass;
      std::vector<u8> bytes;
      bool compressed;
    };
    // Three banks in order, each followed by its two members. The first member of bank A is stored
    // compressed, so one record is read through the compressed form.
    const std::vector<Item> items = {
        {kBankA, MimeKey_Shader, BankSource(), false},
        {0x0300025A, MimeKey_OctetStream, RecordBytes(RSBFormat_R5G6B5, RSBFormat_A8R8G8B8, 0xA1), true},
        {0x030002A6, MimeKey_OctetStream, RecordBytes(RSBFormat_X8R8G8B8, RSBFormat_A8R8G8B8, 0xA2), false},
        {kBankB, MimeKey_Shader, BankSource(), false},
        {0x030002D7, MimeKey_OctetStream, RecordBytes(RSBFormat_R5G6B5, RSBFormat_R5G6B5, 0xB1), false},
        {0x0300027C, MimeKey_OctetStream, RecordBytes(RSBFormat_X8R8G8B8, RSBFormat_X8R8G8B8, 0xB2), false},
        {kBankC, MimeKey_Shader, BankSource(), false},
        {0x03000295, MimeKey_OctetStream, RecordBytes(RSBFormat_R5G6B5, RSBFormat_P256X8R8G8B8, 0xC1), false},
        {0x030002D0, MimeKey_OctetStream, RecordBytes(RSBFormat_X8R8G8B8, RSBFormat_P256X8R8G8B8, 0xC2), false},
    };
    for (const Item& it : items) {
      if (!missing(it.id)) a.resources.push_back(Entry(it.id, it.dataClass, it.bytes, it.compressed));
    }
    return a;
  }
  // Returns null when the id is not found or its object is not a CShader_MGL. The object is viewed
  // as ICShader before the dynamic_cast to the concrete class.
  CShader_MGL* Bank(u32 id) {
    CResource* r = nullptr;
    if (!m_manager->FindResource(id, &r) || r == nullptr) return nullptr;
    return dynamic_cast<CShader_MGL*>(static_cast<ICShader*>(r->GetObject()));
  }
  // An id that is not found also reads as 0, so 0 means either released or absent.
  u32 RefCount(u32 id) {
    CResource* r = nullptr;
    if (!m_manager->FindResource(id, &r) || r == nullptr) return 0;
    return r->GetRefCount();
  }

  CResourceManager_v1* m_manager = nullptr;
  CBigFileReader* m_reader = nullptr;
  CRegistryElement* m_element = nullptr;
};

// With every entry present, InitSoftware raises no warning, prepares the raster context and fills
// the software caps.
TEST_F(ShaderArchiveTest, InitSoftwareLoadsEveryBank) {
  ASSERT_TRUE(Start(MakeArchive({})));
  DebugCapture debug;
  CGraphics_Memory g;
  ASSERT_TRUE(g.InitSoftware());
  EXPECT_TRUE(debug.Warnings().empty());
  EXPECT_EQ(g.m_isInitializedSoftware, 1);

  // The raster context, prepared.
  RasterContext* ctx = g.GetRasterContext();
  ASSERT_NE(ctx, nullptr);
  EXPECT_TRUE(ctx->IsInitialised());
  // The transform stack of the freshly prepared context holds one level.
  EXPECT_EQ(ctx->GetTransformStack()->m_depth, 1u);
  EXPECT_EQ(ctx->GetTransformStack()->Top()->a, 0x10000);

  // Name and caps.
  ASSERT_NE(g.GetDeviceName(2), nullptr);
  EXPECT_STREQ(g.GetDeviceName(2)->GetBuffer(), "VID 1.0");
  const GraphicsCaps* caps = g.GetCaps(2);
  ASSERT_NE(caps, nullptr);
  EXPECT_EQ(caps->abstraction, 2u);
  EXPECT_STREQ(caps->name, "VID 1.0");
  const u32 limits[8] = {2048, 2048, 256, 256, 2048, 2048, 256, 256};
  for (u32 i = 0; i < 8; ++i) EXPECT_EQ(caps->limits[i], limits[i]) << i;
  EXPECT_EQ(caps->flag, 1u);
  EXPECT_EQ(caps->limits2[0], 1024u);
  EXPECT_EQ(caps->limits2[1], 1024u);

  // The built-in blit operations came first.
  ASSERT_NE(CBlitUtil::GetInstance(), nullptr);
  // 59 operations are expected after InitSoftware. FrontTest's SetUp destroyed the registry, so
  // none were carried over.
  EXPECT_EQ(CBlitUtil::GetInstance()->GetCount(), 59u);

  // Each bank holds its members in table order; the banks stay referenced,
  // the members were given back.
  struct BankCase {
    u32 id;
    u32 markers[2];
    u32 members[2];
  };
  const BankCase banks[] = {
      {kBankA, {0xA1, 0xA2}, {0x0300025A, 0x030002A6}},
      {kBankB, {0xB1, 0xB2}, {0x030002D7, 0x0300027C}},
      {kBankC, {0xC1, 0xC2}, {0x03000295, 0x030002D0}},
  };
  for (const BankCase& b : banks) {
    SCOPED_TRACE(b.id);
    CShader_MGL* shader = Bank(b.id);
    ASSERT_NE(shader, nullptr);
    ASSERT_EQ(shader->GetCompiledCount(), 2u);
    EXPECT_EQ(shader->GetCompiled(0)->m_code[0], b.markers[0]);
    EXPECT_EQ(shader->GetCompiled(1)->m_code[0], b.markers[1]);
    // While the software abstraction is up, each bank stays referenced once and its members drop
    // to 0, given back after their records were read.
    EXPECT_EQ(RefCount(b.id), 1u);
    for (u32 m : b.members) EXPECT_EQ(RefCount(m), 0u) << m;
  }
  // A record is found by its keys as the 2-D renderer asks for it.
  CShader_MGL* a = Bank(kBankA);
  // The arguments match the record built for 0x030002A6: destination X8R8G8B8, source A8R8G8B8, 2,
  // 0, -1 against the stored 0xFFFFFFFF depth slot, and 0. The current record therefore carries
  // marker 0xA2.
  ASSERT_TRUE(a->SelectCompiled(RSBFormat_X8R8G8B8, RSBFormat_A8R8G8B8, 2, 0, -1, 0));
  EXPECT_EQ(a->GetCurrent()->m_code[0], 0xA2u);

  // Shutting the software abstraction down gives the banks back.
  g.ShutdownSoftware();
  // After shutdown the name is emptied, the caps are cleared and every bank's reference count is
  // back at 0.
  EXPECT_EQ(g.GetRasterContext(), nullptr);
  EXPECT_EQ(g.m_isInitializedSoftware, 0);
  EXPECT_EQ(g.GetDeviceName(2)->GetLength(), 0);
  EXPECT_EQ(g.GetCaps(2)->abstraction, 0u);
  EXPECT_EQ(g.GetCaps(2)->name, nullptr);
  for (const BankCase& b : banks) EXPECT_EQ(RefCount(b.id), 0u) << b.id;
  EXPECT_EQ(AssertGetCount(), 0u);
}

TEST_F(ShaderArchiveTest, MissingMembersAreReportedAndSkipped) {
  // The left-out ids are listed in reverse, yet the warnings come in load order, bank A's member
  // before bank C's. Each prints the id as eight lowercase hex digits.
  ASSERT_TRUE(Start(MakeArchive({0x030002D0, 0x0300025A})));
  DebugCapture debug;
  CGraphics_Memory g;
  ASSERT_TRUE(g.InitSoftware());
  const std::vector<std::string> warnings = debug.Warnings();
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_EQ(warnings[0], "Warning: Graphics unable to load compiled shader 0x0300025a");
  EXPECT_EQ(warnings[1], "Warning: Graphics unable to load compiled shader 0x030002d0");
  // The software abstraction still came up with what could be loaded.
  EXPECT_EQ(g.m_isInitializedSoftware, 1);
  ASSERT_NE(Bank(kBankA), nullptr);
  // Bank A keeps only the record that loaded, now at index 0, and bank C likewise holds one, while
  // bank B keeps both.
  ASSERT_EQ(Bank(kBankA)->GetCompiledCount(), 1u);
  EXPECT_EQ(Bank(kBankA)->GetCompiled(0)->m_code[0], 0xA2u);
  EXPECT_EQ(Bank(kBankB)->GetCompiledCount(), 2u);
  EXPECT_EQ(Bank(kBankC)->GetCompiledCount(), 1u);
  g.ShutdownSoftware();
  EXPECT_EQ(m_manager->GetUnregisteredCount(), 0u);
}

TEST_F(ShaderArchiveTest, AMemberOfTheWrongKindIsSkipped) {
  // A member stored as a shader rather than as a compiled record.
  bigpack::Archive a = MakeArchive({0x030002D7});
  // Re-adds the member at the end under the shader data class. The id exists but holds the wrong
  // kind, and it gets the same warning as a missing one.
  a.resources.push_back(Entry(0x030002D7, MimeKey_Shader, BankSource()));
  ASSERT_TRUE(Start(a));
  DebugCapture debug;
  CGraphics_Memory g;
  ASSERT_TRUE(g.InitSoftware());
  const std::vector<std::string> warnings = debug.Warnings();
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0], "Warning: Graphics unable to load compiled shader 0x030002d7");
  EXPECT_EQ(Bank(kBankB)->GetCompiledCount(), 1u);
  g.ShutdownSoftware();
}

TEST_F(ShaderArchiveTest, AMissingBankIsReportedAndTheOthersLoad) {
  // A missing bank produces one warning naming the bank's own id. Its members are left
  // unreferenced, so 0x030002D7 stays at 0.
  ASSERT_TRUE(Start(MakeArchive({kBankB})));
  DebugCapture debug;
  CGraphics_Memory g;
  ASSERT_TRUE(g.InitSoftware());
  const std::vector<std::string> warnings = debug.Warnings();
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0], "Warning: Graphics unable to load compiled shader 0x0300025c");
  EXPECT_EQ(Bank(kBankA)->GetCompiledCount(), 2u);
  EXPECT_EQ(Bank(kBankC)->GetCompiledCount(), 2u);
  EXPECT_EQ(RefCount(0x030002D7), 0u);
  g.ShutdownSoftware();
  // The failed fetch of the bank was given back as well.
  EXPECT_EQ(m_manager->GetUnregisteredCount(), 0u);
  EXPECT_EQ(RefCount(kBankA), 0u);
}

TEST_F(ShaderArchiveTest, RestartDoesNotRepeatTheBlitOperations) {
  // A second InitSoftware while already up shuts down first. The blit count therefore stays 59
  // rather than doubling, and bank A is referenced once, not twice.
  ASSERT_TRUE(Start(MakeArchive({})));
  CGraphics_Memory g;
  ASSERT_TRUE(g.InitSoftware());
  ASSERT_TRUE(g.InitSoftware());  // up already: shut down and brought up again
  EXPECT_EQ(CBlitUtil::GetInstance()->GetCount(), 59u);
  EXPECT_EQ(RefCount(kBankA), 1u);
  // The restart gave the banks back first, so they were read afresh.
  EXPECT_EQ(Bank(kBankA)->GetCompiledCount(), 2u);
  g.ShutdownSoftware();
  EXPECT_EQ(RefCount(kBankA), 0u);
  g.ShutdownSoftware();  // twice is harmless
  EXPECT_EQ(AssertGetCount(), 0u);
}

// With no resource manager on the application, InitSoftware still succeeds and prepares a raster
// context, warning once for each of the three banks.
TEST_F(FrontTest, InitSoftwareWithoutResourceManager) {
  DebugCapture debug;
  CGraphics_Memory g;
  ASSERT_TRUE(g.InitSoftware());
  EXPECT_NE(g.GetRasterContext(), nullptr);
  EXPECT_EQ(debug.Warnings().size(), 3u);  // no bank can be had
  g.ShutdownSoftware();
}

TEST_F(FrontTest, DestructorReportsAFrontStillUp) {
  // Init(nullptr) leaves the front up, and deleting it without Shutdown raises at least one
  // assertion. The count is reset before and after so that only those assertions are seen.
  auto* g = new CGraphics_Memory(8, 8, RSBFormat_R5G6B5);
  ASSERT_TRUE(g->Init(nullptr));
  AssertReset();
  delete g;  // everything is released all the same (the leak checker watches)
  EXPECT_GE(AssertGetCount(), 1u);
  AssertReset();
}

// ---------------------------------------------------------------------------
// Singleton

TEST_F(FrontTest, GetInstanceMakesTheMemoryDeviceOnce) {
  // Sets the window size and format that GetInstance uses when it makes the memory device; the 16
  // width shows later through GetWindowWidth.
  ASSERT_TRUE(CGraphics_Memory::SetFactoryWindowFormat(16, 8, RSBFormat_X8R8G8B8));
  ICGraphics* g = ICGraphics::GetInstance();
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(ICGraphics::GetInstance(), g);
  // GetInstance caches the front in the application's m_pGraphics and in the singleton table under
  // ClassId_ICGraphics, and the second call returns the same object.
  EXPECT_EQ(m_app->m_pGraphics, static_cast<void*>(g));
  EXPECT_EQ(static_cast<ICGraphics*>(CSingleton::Find(ClassId_ICGraphics)), g);
  auto* mem = dynamic_cast<CGraphics_Memory*>(g);
  ASSERT_NE(mem, nullptr);
  EXPECT_EQ(mem->GetWindowWidth(), 16u);
  EXPECT_EQ(mem->GetWindowFormat(), static_cast<u32>(RSBFormat_X8R8G8B8));

  // The cached pointer goes with the object; the next call finds none.
  delete g;
  EXPECT_EQ(m_app->m_pGraphics, nullptr);
  EXPECT_EQ(CSingleton::Find(ClassId_ICGraphics), nullptr);
  // Restores the defaults because the factory setting outlives this test. A zero width and the
  // A8R8G8B8 format are both refused.
  EXPECT_TRUE(CGraphics_Memory::SetFactoryWindowFormat(CGraphics_Memory::kDefaultWidth,
                                                       CGraphics_Memory::kDefaultHeight,
                                                       CGraphics_Memory::kDefaultFormat));
  EXPECT_FALSE(CGraphics_Memory::SetFactoryWindowFormat(0, 8, RSBFormat_R5G6B5));
  EXPECT_FALSE(CGraphics_Memory::SetFactoryWindowFormat(8, 8, RSBFormat_A8R8G8B8));

  // A front already in the table is the one handed out.
  m_app->m_pGraphics = nullptr;
  // With no cached pointer, GetInstance returns this front through the singleton table, which its
  // constructor filled, rather than making a new one.
  auto* own = new CGraphics_Memory(4, 4, RSBFormat_R5G6B5);
  EXPECT_EQ(ICGraphics::GetInstance(), own);
  delete own;
}

TEST(GraphicsSingletonTest, NoApplicationNoInstance) {
  // A plain TEST with no FrontApp, so there is no application instance and GetInstance returns
  // null instead of making a front.
  ASSERT_EQ(CApp::GetInstance(), nullptr);
  EXPECT_EQ(ICGraphics::GetInstance(), nullptr);
}

// ---------------------------------------------------------------------------
// Memory device

TEST_F(FrontTest, MemoryDeviceInitReadsTheParameters) {
  // The parameter list is id, value pairs ended by a 0 id, and id 99 is unknown and skipped with
  // its value. Id 1 sets m_param1, 2 sets scaled rendering from its low byte (0x100 gives 0), 3
  // the border colour, and 4 and 5 the two scale components. Init also brings up the software
  // abstraction and makes a window surface of the constructor's size the target.
  CGraphics_Memory g(8, 4, RSBFormat_X8R8G8B8);
  const u32 params[] = {1, 0x77, 2, 0x100, 3, 0xFF112233, 4, 0x20000, 5, 0x18000, 99, 5, 0};
  ASSERT_TRUE(g.Init(params));
  EXPECT_EQ(g.m_isInitialized, 1);
  EXPECT_EQ(g.m_isInitializedSoftware, 1);
  EXPECT_EQ(g.m_param1, 0x77u);
  EXPECT_EQ(g.m_scaledRendering, 0);  // low byte 0
  EXPECT_EQ(g.m_borderColor, 0xFF112233u);
  EXPECT_EQ(g.m_scale.m_i, 0x20000);
  EXPECT_EQ(g.m_scale.m_j, 0x18000);
  EXPECT_EQ(g.GetFormat(), static_cast<u32>(RSBFormat_X8R8G8B8));
  ASSERT_NE(g.GetTargetSurface(), nullptr);
  EXPECT_EQ(static_cast<ICRenderSurface*>(g.GetTargetSurface()), g.m_pWindowSurface);
  u32 w = 0;
  u32 h = 0;
  EXPECT_TRUE(g.GetTargetSize(&w, &h));
  EXPECT_EQ(w, 8u);
  EXPECT_EQ(h, 4u);
  EXPECT_EQ(g.m_clearColorPacked, 0u);
  EXPECT_EQ(g.m_clearDepth, 0u);

  const u32 again[] = {2, 0x101, 0};
  // A repeated Init starts over from the defaults before reading the new list. 0x101 turns scaled
  // rendering on, while the border colour and m_param1, which are not given, fall back to
  // 0xFF000000 and 0.
  ASSERT_TRUE(g.Init(again));  // shut down and up again
  EXPECT_EQ(g.m_scaledRendering, 1);
  EXPECT_EQ(g.m_borderColor, 0xFF000000u);
  EXPECT_EQ(g.m_param1, 0u);

  // Shutdown drops the window surface and the target and restores the defaults for border colour,
  // scale and scaled rendering.
  g.Shutdown();
  EXPECT_EQ(g.m_isInitialized, 0);
  EXPECT_EQ(g.m_isInitializedSoftware, 0);
  EXPECT_EQ(g.GetTargetSurface(), nullptr);
  EXPECT_EQ(g.m_pWindowSurface, nullptr);
  EXPECT_EQ(g.m_borderColor, 0xFF000000u);
  EXPECT_EQ(g.m_scale.m_i, 0x10000);
  EXPECT_EQ(g.m_scale.m_j, 0x10000);
  EXPECT_EQ(g.m_scaledRendering, 0);
  EXPECT_EQ(AssertGetCount(), 0u);
}

// Each case clears a 5 x 3 window and presents it. For R5G6B5, 0xFF336699 packs red 0x33>>3 = 6,
// green 0x66>>2 = 25 and blue 0x99>>3 = 19 into 6<<11 | 25<<5 | 19 = 0x3333. Alpha is dropped, so
// 0x00FF0000 still shows full red in x8r8g8b8.
TEST_F(FrontTest, MemoryDevicePresentsTheClearedFrame) {
  struct Case {
    u32 format;
    u32 argb;
    u32 expected;  // the pixel as stored (x8r8g8b8 compared in the low 24 bits)
    u32 mask;
  };
  const Case cases[] = {
      {RSBFormat_R5G6B5, 0xFF336699, 0x3333, 0xFFFF},
      {RSBFormat_R5G6B5, 0xFFFFFFFF, 0xFFFF, 0xFFFF},
      {RSBFormat_X8R8G8B8, 0xFF336699, 0x336699, 0xFFFFFF},
      {RSBFormat_X8R8G8B8, 0x00FF0000, 0xFF0000, 0xFFFFFF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.format << " " << c.argb);
    CGraphics_Memory g(5, 3, c.format);
    ASSERT_TRUE(g.Init(nullptr));
    g.SetClearColor(c.argb);
    g.BeginRendering();
    g.Clear(GraphicsClear_All);
    g.EndRendering();
    g.Present();
    EXPECT_EQ(g.GetPresentCount(), 1u);
    EXPECT_EQ(g.GetFrameWidth(), 5u);
    EXPECT_EQ(g.GetFrameHeight(), 3u);
    EXPECT_EQ(g.GetFrameFormat(), c.format);
    // The frame buffer holds exactly width times height times bytes per pixel, with no row
    // padding.
    EXPECT_EQ(g.GetFrameBuffer().size(), 5u * 3u * RSBFormat_GetBytesPerPixel(c.format));
    for (u32 y = 0; y < 3; ++y) {
      for (u32 x = 0; x < 5; ++x) EXPECT_EQ(g.GetFramePixel(x, y) & c.mask, c.expected) << x << "," << y;
    }
    // Coordinates past the right or bottom edge read as 0.
    EXPECT_EQ(g.GetFramePixel(5, 0), 0u);
    EXPECT_EQ(g.GetFramePixel(0, 3), 0u);
    g.Shutdown();
  }
}

TEST_F(FrontTest, MemoryDevicePresentCopiesRowsInOrder) {
  CGraphics_Memory g(4, 3, RSBFormat_X8R8G8B8);
  ASSERT_TRUE(g.Init(nullptr));
  CRenderSurface* s = g.GetTargetSurface();
  ASSERT_NE(s, nullptr);
  void* bits = nullptr;
  i32 pitch = 0;
  // Locks the window surface directly and writes 0xFF000000 | y<<8 | x into each pixel, so every
  // pixel's row and column can be read back from its value.
  ASSERT_TRUE(s->Lock(&bits, &pitch, 0, nullptr));
  for (u32 y = 0; y < 3; ++y) {
    for (u32 x = 0; x < 4; ++x) {
      const u32 v = 0xFF000000u | y << 8 | x;
      std::memcpy(static_cast<u8*>(bits) + static_cast<i64>(y) * pitch + x * 4, &v, 4);
    }
  }
  s->Unlock();
  g.Present();
  // The frame pitch is 4 pixels of 4 bytes, 16.
  EXPECT_EQ(g.GetFramePitch(), 16u);
  for (u32 y = 0; y < 3; ++y) {
    for (u32 x = 0; x < 4; ++x) EXPECT_EQ(g.GetFramePixel(x, y), 0xFF000000u | y << 8 | x);
  }

  // Another target is not presented; the last frame stays.
  auto other = MakeSurface(2, 2, RSBFormat_X8R8G8B8);
  ASSERT_NE(other, nullptr);
  // Present copies only while the window surface is the target. With another surface set, the
  // count stays 1 and the 4-pixel-wide frame stays.
  other->SetAsTarget();
  g.Present();
  EXPECT_EQ(g.GetPresentCount(), 1u);
  EXPECT_EQ(g.GetFrameWidth(), 4u);
  g.m_pWindowSurface->SetAsTarget();
  g.Present();
  EXPECT_EQ(g.GetPresentCount(), 2u);
  g.Shutdown();
  g.Present();  // no target after shutdown
  EXPECT_EQ(g.GetPresentCount(), 2u);
  // Pixel (3, 2) was written as 0xFF000000 | 2<<8 | 3 = 0xFF000203.
  EXPECT_EQ(g.GetFramePixel(3, 2), 0xFF000203u);  // the frame buffer keeps the last frame
}

// A default front uses 240 x 320 R5G6B5. SetWindowFormat accepts sizes from 1 to 2048 each way in
// R5G6B5 or X8R8G8B8. A refused choice keeps the previous one, so 2048 is what remains.
TEST_F(FrontTest, MemoryDeviceWindowChoices) {
  {
    CGraphics_Memory g;
    EXPECT_EQ(g.GetWindowWidth(), 240u);
    EXPECT_EQ(g.GetWindowHeight(), 320u);
    EXPECT_EQ(g.GetWindowFormat(), static_cast<u32>(RSBFormat_R5G6B5));
    struct Case {
      u32 w, h, format;
      bool ok;
    };
    const Case cases[] = {
        {1, 1, RSBFormat_R5G6B5, true},      {2048, 2048, RSBFormat_X8R8G8B8, true},
        {0, 10, RSBFormat_R5G6B5, false},    {10, 2049, RSBFormat_R5G6B5, false},
        {10, 10, RSBFormat_A8R8G8B8, false}, {10, 10, 0, false},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " " << std::hex << c.format);
      EXPECT_EQ(g.SetWindowFormat(c.w, c.h, c.format), c.ok);
    }
    EXPECT_EQ(g.GetWindowWidth(), 2048u);  // the last accepted choice
  }

  AssertReset();
  // The constructor checks its arguments the same way: an invalid choice asserts once and the
  // default window is kept.
  CGraphics_Memory bad(0, 0, RSBFormat_A8R8G8B8);
  EXPECT_EQ(AssertGetCount(), 1u);
  EXPECT_EQ(bad.GetWindowWidth(), 240u);
  AssertReset();
}

}  // namespace
