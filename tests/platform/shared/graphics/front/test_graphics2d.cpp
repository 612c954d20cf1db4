// The 2-D renderer on the memory graphics device: life cycle and defaults,
// the state stacks, the colour forms, the transforms on the raster context's
// stack, the clip rectangles, and golden pixels of images, rectangle fills,
// lines and polygons on r5g6b5 and x8r8g8b8 targets, through the blit
// operations and through the rasteriser with the compiled span programs.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "BigPack.h"
#include "BlitUtil.h"
#include "CApp.h"
#include "CArrayInputStream.h"
#include "CBigFileReader.h"
#include "CColor.h"
#include "CGraphics2d_Lite.h"
#include "CGraphics_Memory.h"
#include "CHash.h"
#include "CMatrix2d.h"
#include "CMemoryFile.h"
#include "CRegistry.h"
#include "CRenderSurface.h"
#include "CResourceManager.h"
#include "CResourceShader.h"
#include "CShader_MGL.h"
#include "CVector2d.h"
#include "Debug.h"
#include "RSBFormat.h"
#include "RasterContext.h"
#include "ResourceIds.h"
#include "ShaderBanks.h"
#include "RasterSpanCall.h"
#include "ShaderInterpreter.h"
#include "SystemHandles.h"
#include "Transform2x3.h"

namespace {

// One pixel or one unit in the 16.16 fixed-point form that the transforms, angles and fixed
// vertices use.
constexpr i32 kOne = 0x10000;
// Converts with a truncating cast: Fx(3.75) is 245760 and Fx(-1.5) is -98304. The renderer then
// drops the fraction of such a value itself, as the blit tests show.
constexpr i32 Fx(double v) { return static_cast<i32>(v * 65536.0); }

// ---------------------------------------------------------------------------
// Debug output

std::vector<std::string>* g_debugLines = nullptr;

// Text arriving while no DebugCapture is alive is dropped, so debug output outside a capture
// leaves no trace.
void CaptureDebug(const char* text) {
  if (g_debugLines != nullptr) g_debugLines->push_back(text);
}

// Redirects the debug sink into its own list for its lifetime and puts the previous sink back on
// destruction. Only one capture may be alive at a time: the destructor clears the shared pointer
// rather than restoring an outer capture's list.
class DebugCapture {
 public:
  DebugCapture() {
    g_debugLines = &m_lines;
    m_previous = SetDebugSink(&CaptureDebug);
  }
  ~DebugCapture() {
    SetDebugSink(m_previous);
    g_debugLines = nullptr;
  }
  // Counts exact, whole-line matches, so a warning with extra text around it is not counted.
  u32 Count(const std::string& text) const {
    u32 n = 0;
    for (const std::string& s : m_lines) n += s == text ? 1 : 0;
    return n;
  }
  void Clear() { m_lines.clear(); }

 private:
  std::vector<std::string> m_lines;
  DebugSinkFn m_previous = nullptr;
};

// The warning that the renderer emits when the states form a combination it cannot draw. The tests
// count it by exact text.
const char* const kUnsupported = "Warning: Graphics2d's state is configured to an unsupported arrangement.";

// ---------------------------------------------------------------------------
// Application, surfaces

class G2dApp : public CApp {
 public:
  // Registers itself as the application instance and creates the singleton table and the registry
  // that the renderer and the resource fixture use.
  G2dApp() {
    SetInstance(this);
    m_singletonTable = new CHash();
    m_singletonTable->Init(20, 20, true);
    m_pRegistry = new CRegistry();
  }
  // Clearing the instance lets the next test, and the test without an application, start with no
  // application.
  ~G2dApp() override { SetInstance(nullptr); }
  i32 Init() override { return 0; }
  void Shutdown() override {}
  void Tick() override {}
  void HandleEvent(u32, u32, u32) override {}
};

using PixelFn = std::function<u32(u32 x, u32 y)>;

// Locks the surface and writes each pixel's low bytes (bpp of them) at row y * pitch. The product
// is widened to i64 so a large or signed pitch cannot overflow the i32 multiply. A failed lock
// returns early through ASSERT_TRUE, leaving the surface untouched.
void WritePixels(ICRenderSurface* s, u32 w, u32 h, u32 format, const PixelFn& pixel) {
  void* bits = nullptr;
  i32 pitch = 0;
  ASSERT_TRUE(s->Lock(&bits, &pitch, 0, nullptr));
  const u32 bpp = RSBFormat_GetBytesPerPixel(format);
  for (u32 y = 0; y < h; ++y) {
    for (u32 x = 0; x < w; ++x) {
      const u32 v = pixel(x, y);
      std::memcpy(static_cast<u8*>(bits) + static_cast<i64>(y) * pitch + x * bpp, &v, bpp);
    }
  }
  s->Unlock();
}

// An image of the format; a palette format takes the given 256 entries
// (the caller keeps them alive).
std::unique_ptr<CRenderSurface_SW_OffScreen> MakeImage(u32 w, u32 h, u32 format, const PixelFn& pixel,
                                                       const u32* palette = nullptr) {
  // Returns null when Create refuses the parameters, which is why callers assert on the result.
  auto s = std::make_unique<CRenderSurface_SW_OffScreen>();
  // The empty entry ends the list. The palette pointer travels as an integer and is null for
  // formats without a palette.
  const RenderSurfaceParam list[] = {{ParamId_Width, w},
                                     {ParamId_Height, h},
                                     {ParamId_ColorBufferFormat, format},
                                     {ParamId_PointerToPalette, reinterpret_cast<uptr>(palette)},
                                     {}};
  if (!s->Create(list)) return nullptr;
  WritePixels(s.get(), w, h, format, pixel);
  return s;
}

// A distinct, non-zero pixel for every image position (never the colour key).
u32 ImagePixel(u32 format, u32 x, u32 y) {
  // The red field holds 0x1000 and the low fields hold x + 1 and y + 1: (0, 0) gives 0x1021 and
  // (2, 1) gives 0x1043. The red bits are never all set, so the value never equals the r5g6b5 key
  // 0xF81F, and positions stay distinct while x < 31 and y < 63.
  if (format == RSBFormat_R5G6B5) return 0x1000u | (y + 1) << 5 | (x + 1);
  // For example, (0, 0) gives 0xFF010140. The blue byte stays 0x40, so the low 24 bits never form
  // the magenta key.
  return 0xFF000000u | (x + 1) << 16 | (y + 1) << 8 | 0x40u;
}

// The part of a stored pixel that the comparisons look at.
u32 ColourBits(u32 format, u32 v) { return format == RSBFormat_R5G6B5 ? v & 0xFFFF : v & 0xFFFFFF; }

// A colour as stored in a target format.
u32 Stored(u32 format, u32 argb) {
  // Keeps the top 5, 6 and 5 bits of red, green and blue, truncating. 0xFFFF0000 becomes 0xF800
  // and 0xFF00FF00 becomes 0x07E0.
  if (format == RSBFormat_R5G6B5) {
    return ((argb >> 8) & 0xF800) | ((argb >> 5) & 0x07E0) | ((argb >> 3) & 0x001F);
  }
  // Alpha is dropped, matching the mask that ColourBits applies to read pixels.
  return argb & 0xFFFFFF;
}

// ---------------------------------------------------------------------------
// Fixture: an application, a memory graphics device and the renderer.

class Graphics2dTest : public ::testing::Test {
 protected:
  // Clears the counted assertions and any leftover blit helper so that each test sees only its own
  // assertions and blit lookups.
  void SetUp() override {
    AssertReset();
    CBlitUtil::DestroyInstance();
    m_app = std::make_unique<G2dApp>();
  }
  // The renderer and device are shut down before the application they were created under.
  // Assertions are cleared last so they do not leak into the next test.
  void TearDown() override {
    Stop();
    m_app.reset();
    CBlitUtil::DestroyInstance();
    AssertReset();
  }

  // The front with a w x h window surface of the format, then the renderer.
  void Start(u32 w, u32 h, u32 format) {
    // The size and format are kept here because ExpectTarget, FillTarget and Pixel need them to
    // walk and decode the target.
    m_format = format;
    m_width = w;
    m_height = h;
    // The device must be up before the renderer's Init, which reads the device's target surface to
    // set its first clip.
    m_graphics = std::make_unique<CGraphics_Memory>(w, h, format);
    ASSERT_TRUE(m_graphics->Init(nullptr));
    m_g2d = std::make_unique<CGraphics2d_Lite>();
    ASSERT_TRUE(m_g2d->Init());
  }
  // Ends an open frame first so the target is unlocked before Shutdown. Parts already gone are
  // skipped, so a test's own Stop followed by TearDown's is harmless.
  void Stop() {
    if (m_g2d) {
      if (m_g2d->HasRenderingBegun()) m_g2d->EndRendering();
      m_g2d->Shutdown();
      m_g2d.reset();
    }
    if (m_graphics) {
      m_graphics->Shutdown();
      m_graphics.reset();
    }
  }

  // Whatever surface is the device's target at the time of the call, which changes after
  // SetAsTarget or SetAsGraphicsTarget.
  CRenderSurface* Target() { return m_graphics->GetTargetSurface(); }
  // Writes straight into the target, bypassing the renderer and its clip.
  void FillTarget(u32 v) {
    WritePixels(Target(), m_width, m_height, m_format, [v](u32, u32) { return v; });
  }
  u32 Pixel(u32 x, u32 y) { return SurfacePixel(Target(), m_format, x, y); }
  // Locks once per pixel and uses EXPECT rather than ASSERT because it must return a value. The
  // read pixel is masked like the expectations, so x8r8g8b8's unused top byte never causes a
  // mismatch.
  static u32 SurfacePixel(ICRenderSurface* s, u32 format, u32 x, u32 y) {
    void* bits = nullptr;
    i32 pitch = 0;
    EXPECT_TRUE(s->Lock(&bits, &pitch, 0, nullptr));
    u32 v = 0;
    const u32 bpp = RSBFormat_GetBytesPerPixel(format);
    std::memcpy(&v, static_cast<u8*>(bits) + static_cast<i64>(y) * pitch + x * bpp, bpp);
    s->Unlock();
    return ColourBits(format, v);
  }
  // Compares the whole target with the expectation (colour bits only).
  void ExpectTarget(const PixelFn& expected) { ExpectSurface(Target(), m_format, expected); }
  // The same for any surface of the target's size.
  void ExpectSurface(ICRenderSurface* s, u32 format, const PixelFn& expected) {
    // Walks the fixture's width and height, so the surface must be at least that large. Only the
    // first 8 mismatches are printed, but all of them are counted.
    u32 mismatches = 0;
    for (u32 y = 0; y < m_height; ++y) {
      for (u32 x = 0; x < m_width; ++x) {
        const u32 want = ColourBits(format, expected(x, y));
        const u32 got = SurfacePixel(s, format, x, y);
        if (got != want && ++mismatches <= 8) {
          ADD_FAILURE() << "pixel (" << x << ", " << y << "): got 0x" << std::hex << got << ", want 0x" << want;
        }
      }
    }
    EXPECT_EQ(mismatches, 0u);
  }
  // A rectangle list of int16 corner pairs.
  void FillRects(const std::vector<i16>& corners) {
    // Two int16 components per vertex and one corner pair per rectangle. The count is the vertex
    // count, so an odd trailing value pair is passed in but forms no rectangle.
    m_g2d->SetVertexSource(2, G2dVertexType_Int16, 0, corners.data());
    m_g2d->DrawPrimitives(Primitive_RectList, 0, static_cast<i32>(corners.size() / 2));
  }

  std::unique_ptr<G2dApp> m_app;
  std::unique_ptr<CGraphics_Memory> m_graphics;
  std::unique_ptr<CGraphics2d_Lite> m_g2d;
  u32 m_format = 0;
  u32 m_width = 0;
  u32 m_height = 0;
};

// ---------------------------------------------------------------------------
// Life cycle, states, colour

TEST_F(Graphics2dTest, DefaultsAfterInitAndBeginRendering) {
  // A target size that differs in width and height, so a swapped clip dimension would show.
  Start(24, 16, RSBFormat_R5G6B5);
  EXPECT_TRUE(m_g2d->IsInitialized());
  EXPECT_TRUE(m_g2d->IsInitializedSoftware());
  EXPECT_EQ(m_g2d->GetAbstraction(), GraphicsAbstraction_Software);
  EXPECT_EQ(m_g2d->GetOrigin(), static_cast<u32>(UpperLeft));
  EXPECT_EQ(m_g2d->GetRasterContext(), m_graphics->GetRasterContext());
  // The requested clip is the target after Init.
  EXPECT_EQ(m_g2d->GetClipRect()->w, 24);
  EXPECT_EQ(m_g2d->GetClipRect()->h, 16);

  // Clip and transform set before BeginRendering do not survive it: the clip becomes the whole
  // target and the transform becomes the identity.
  m_g2d->SetClipRect(2, 2, 4, 4);  // replaced at BeginRendering
  m_g2d->Translate(Fx(3), Fx(4));  // so is the transform
  m_g2d->BeginRendering();
  // All four boolean states start off.
  for (u32 s : {G2dState_AlphaTest, G2dState_Blend, G2dState_ColorKeyTest, G2dState_ConfigStateBasedOnSrcFormat}) {
    EXPECT_FALSE(m_g2d->IsEnabled(s)) << GetG2dStateName(s);
  }
  // Function index 2 in the name table is the default.
  EXPECT_EQ(m_g2d->GetBlendFunction(), static_cast<u32>(G2dBlend_SrcAlphaInvSrcAlphaAdd));
  const Transform2x3* t = m_g2d->GetTopTransform();
  ASSERT_NE(t, nullptr);
  // The identity in 16.16, with no translation.
  EXPECT_EQ(t->a, kOne);
  EXPECT_EQ(t->b, 0);
  EXPECT_EQ(t->c, 0);
  EXPECT_EQ(t->d, kOne);
  EXPECT_EQ(t->tx, 0);
  EXPECT_EQ(t->ty, 0);
  const CRect* clip = m_g2d->GetClipRect();
  EXPECT_EQ(clip->x, 0);
  EXPECT_EQ(clip->y, 0);
  EXPECT_EQ(clip->w, 24);
  EXPECT_EQ(clip->h, 16);
  // With the clip covering the target, the effective clip equals it.
  EXPECT_EQ(m_g2d->GetEffectiveClipRect()->w, 24);
  // The colour stack's base entry is opaque white.
  const G2dColorEntry* colour = m_g2d->GetColorEntry();
  ASSERT_NE(colour, nullptr);
  // The packed form is ARGB bytes and the channels are 16-bit, so full intensity is 0xFFFF.
  EXPECT_EQ(colour->m_packed, 0xFFFFFFFFu);
  EXPECT_EQ(colour->m_color.m_a, 0xFFFF);
  EXPECT_EQ(colour->m_color.m_b, 0xFFFF);
  // BeginRendering locks the target for the whole frame and EndRendering releases it.
  EXPECT_TRUE(Target()->IsLocked());
  m_g2d->EndRendering();
  EXPECT_FALSE(Target()->IsLocked());
  EXPECT_EQ(AssertGetCount(), 0u);
}

TEST_F(Graphics2dTest, NamesOfStatesAndBlendFunctions) {
  // The order of these names gives the indices used elsewhere: Blend is state 1, the colour is
  // state 2, SrcAlphaInvSrcAlphaAdd is function 2 and OneOneAdd is function 4.
  const char* states[] = {"AlphaTest", "Blend", "Color", "ColorKeyTest", "ConfigStateBasedOnSrcFormat"};
  const char* functions[] = {"ConstAlphaInvConstAlphaAdd", "ConstAlphaOneAdd", "SrcAlphaInvSrcAlphaAdd",
                             "SrcAlphaOneAdd", "OneOneAdd"};
  for (u32 i = 0; i < 5; ++i) {
    EXPECT_STREQ(GetG2dStateName(i), states[i]);
    EXPECT_STREQ(GetG2dBlendFunctionName(i), functions[i]);
  }
  // Index 5, one past each table, has no name.
  EXPECT_EQ(GetG2dStateName(5), nullptr);
  EXPECT_EQ(GetG2dBlendFunctionName(5), nullptr);
}

TEST_F(Graphics2dTest, StatePushPopRestoresBlendAndItsFunction) {
  Start(8, 8, RSBFormat_R5G6B5);
  // Out-of-range indices for Enable and PushState are ignored without an assertion, as the
  // following count check shows.
  m_g2d->Enable(G2dState_Color);  // the colour is no boolean state: nothing changes
  m_g2d->Enable(7);
  m_g2d->PushState(9);
  EXPECT_EQ(AssertGetCount(), 0u);

  m_g2d->Enable(G2dState_Blend);
  // A blend push saves the enable flag and the blend function together, so the pop below restores
  // both.
  m_g2d->PushState(G2dState_Blend);
  m_g2d->SetBlendFunction(G2dBlend_OneOneAdd);
  m_g2d->Disable(G2dState_Blend);
  EXPECT_FALSE(m_g2d->IsEnabled(G2dState_Blend));
  EXPECT_EQ(m_g2d->GetBlendFunction(), static_cast<u32>(G2dBlend_OneOneAdd));
  m_g2d->PopState(G2dState_Blend);
  EXPECT_TRUE(m_g2d->IsEnabled(G2dState_Blend));
  EXPECT_EQ(m_g2d->GetBlendFunction(), static_cast<u32>(G2dBlend_SrcAlphaInvSrcAlphaAdd));

  // The colour stack saves and restores the whole entry.
  m_g2d->SetColor(0x80112233u);
  // The colour push saves both the packed value and the 16-bit channels.
  m_g2d->PushState(G2dState_Color);
  m_g2d->SetColor(0xFF000000u);
  m_g2d->PopState(G2dState_Color);
  EXPECT_EQ(m_g2d->GetColorEntry()->m_packed, 0x80112233u);

  // Depth 3: two pushes above the base; the third is refused, and so is a
  // pop of the base entry. The values stay as they were.
  for (u32 s : {G2dState_AlphaTest, G2dState_ColorKeyTest, G2dState_ConfigStateBasedOnSrcFormat}) {
    // Each boolean state has its own three-entry stack, with the current value in the base entry.
    SCOPED_TRACE(GetG2dStateName(s));
    AssertReset();
    m_g2d->Enable(s);
    m_g2d->PushState(s);
    m_g2d->PushState(s);
    m_g2d->Disable(s);
    // At depth 3 a third push is refused with the pointer check. Disable still changed the current
    // value, as the next expectation shows.
    m_g2d->PushState(s);
    EXPECT_EQ(AssertGetCount(), 1u);
    EXPECT_STREQ(AssertGetLastExpression(), "( m_ptr > 0 ) && ( m_ptr < m_depth )");
    EXPECT_FALSE(m_g2d->IsEnabled(s));
    // This restores the value saved by the second push.
    m_g2d->PopState(s);
    EXPECT_TRUE(m_g2d->IsEnabled(s));
    m_g2d->PopState(s);
    // A pop that would remove the base entry is refused with "m_ptr > 1", leaving the value from
    // the first push.
    m_g2d->PopState(s);
    EXPECT_EQ(AssertGetCount(), 2u);
    EXPECT_STREQ(AssertGetLastExpression(), "m_ptr > 1");
    EXPECT_TRUE(m_g2d->IsEnabled(s));
    // The next state starts from an enable of its own, so this only leaves this state off
    // afterwards.
    m_g2d->Disable(s);
  }
  AssertReset();
}

TEST_F(Graphics2dTest, ColourForms) {
  Start(8, 8, RSBFormat_X8R8G8B8);
  // Each case sets a colour by one form and gives the packed value and the four 16-bit channels
  // expected afterwards.
  struct Case {
    const char* name;
    std::function<void(CGraphics2d_Lite*)> set;
    u32 packed;
    i32 a, r, g, b;
  };
  CColor c;
  // Raw channels out of the 0..0xFFFF range, kept as they are, in the argument order a, r, g, b.
  c.SetRaw(0x8080, 0x1FFFF, -5, 0x3412);
  // Packed bytes widen by repetition: 0x80 becomes 0x8080 and 0x01 becomes 0x0101. Packing from
  // channels keeps the high byte and clamps to 0..0xFF: 0x1FFFF gives 0xFF, -5 gives 0x00 and
  // 0x3412 gives 0x34, and in the channel form 0x10000 gives 0xFF and 0x8000 gives 0x80.
  const Case cases[] = {
      {"packed", [](CGraphics2d_Lite* g) { g->SetColor(0x80FF0001u); }, 0x80FF0001u, 0x8080, 0xFFFF, 0, 0x0101},
      {"CColor", [c](CGraphics2d_Lite* g) { g->SetColor(c); }, 0x80FF0034u, 0x8080, 0x1FFFF, -5, 0x3412},
      {"channels", [](CGraphics2d_Lite* g) { g->SetColor(0x10000u, 0x8000u, 0x00FFu, 0xFFFFu); }, 0xFF8000FFu,
       0x10000, 0x8000, 0x00FF, 0xFFFF},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    k.set(m_g2d.get());
    const G2dColorEntry* e = m_g2d->GetColorEntry();
    EXPECT_EQ(e->m_packed, k.packed);
    EXPECT_EQ(e->m_color.m_a, k.a);
    EXPECT_EQ(e->m_color.m_r, k.r);
    EXPECT_EQ(e->m_color.m_g, k.g);
    EXPECT_EQ(e->m_color.m_b, k.b);
  }
}

TEST_F(Graphics2dTest, AbstractionOriginAndShaderChecks) {
  Start(8, 8, RSBFormat_R5G6B5);
  // Only the software abstraction is accepted. Anything else asserts and leaves it unchanged.
  m_g2d->SetAbstraction(1);
  EXPECT_STREQ(AssertGetLastExpression(), "abstraction == ICGraphics::Software");
  EXPECT_EQ(m_g2d->GetAbstraction(), GraphicsAbstraction_Software);
  // Likewise only the upper-left origin is accepted.
  m_g2d->SetOrigin(0);
  EXPECT_STREQ(AssertGetLastExpression(), "origin == UpperLeft");
  EXPECT_EQ(m_g2d->GetOrigin(), static_cast<u32>(UpperLeft));
  AssertReset();

  CShader_MGL shader;
  m_g2d->SetShader(&shader);
  m_g2d->UseShader(1);
  EXPECT_EQ(m_g2d->GetShader(), &shader);
  EXPECT_EQ(m_g2d->GetUseShader(), 1u);
  // A shader that reports the hardware abstraction is refused, and the shader set before stays in
  // place.
  class HardwareShader : public CShader_MGL {
   public:
    u32 GetAbstraction() override { return GraphicsAbstraction_Hardware; }
  } hardware;
  m_g2d->SetShader(&hardware);
  EXPECT_STREQ(AssertGetLastExpression(), "shader->GetAbstraction() == ICGraphics::Software");
  EXPECT_EQ(m_g2d->GetShader(), &shader);  // refused
  AssertReset();

  // The reserved slots do nothing.
  m_g2d->SetRenderTarget(Target(), 3);
  m_g2d->RestoreRenderTarget();
  m_g2d->ReservedOp9();
  m_g2d->ReservedOp35();
  EXPECT_EQ(m_graphics->GetTargetSurface(), Target());

  // Shutdown clears the shader, its use flag, the raster context, the colour stack and the clip,
  // without asserting.
  m_g2d->Shutdown();
  EXPECT_EQ(m_g2d->GetShader(), nullptr);
  EXPECT_EQ(m_g2d->GetUseShader(), 0u);
  EXPECT_EQ(m_g2d->GetRasterContext(), nullptr);
  EXPECT_FALSE(m_g2d->IsInitialized());
  EXPECT_EQ(m_g2d->GetColorEntry(), nullptr);
  EXPECT_EQ(m_g2d->GetClipRect()->w, 0);
  EXPECT_EQ(AssertGetCount(), 0u);
}

TEST_F(Graphics2dTest, LifeCycleGuards) {
  Start(8, 8, RSBFormat_R5G6B5);
  // Init again shuts down first and comes up the same.
  m_g2d->Enable(G2dState_Blend);
  // A second Init resets the states, so Blend enabled before it is off again.
  ASSERT_TRUE(m_g2d->Init());
  EXPECT_FALSE(m_g2d->IsEnabled(G2dState_Blend));

  m_g2d->BeginRendering();
  // A second BeginRendering asserts but leaves the frame open. A second EndRendering asserts in
  // the same way, for two assertions in all.
  m_g2d->BeginRendering();
  EXPECT_STREQ(AssertGetLastExpression(), "!m_hasRenderingBegun");
  EXPECT_TRUE(m_g2d->HasRenderingBegun());
  m_g2d->EndRendering();
  m_g2d->EndRendering();
  EXPECT_STREQ(AssertGetLastExpression(), "m_hasRenderingBegun");
  EXPECT_EQ(AssertGetCount(), 2u);
  AssertReset();

  // Destroying an object that is still up is reported.
  auto* other = new CGraphics2d_Lite();  // (not in the singleton table: the key is taken)
  // Whatever the constructor reported is cleared, so only the destructor's reports are counted
  // below.
  AssertReset();
  ASSERT_TRUE(other->Init());
  delete other;
  // Deleting the object while it is still initialised triggers at least two assertions.
  EXPECT_GE(AssertGetCount(), 2u);
  AssertReset();
}

TEST_F(Graphics2dTest, WithoutTargetTheClipIsEmptyAndNothingIsDrawn) {
  Start(8, 8, RSBFormat_R5G6B5);
  m_g2d->Shutdown();
  // With no target on the device, Init still succeeds but asserts on the missing surface.
  m_graphics->SetTarget(nullptr);
  ASSERT_TRUE(m_g2d->Init());
  EXPECT_STREQ(AssertGetLastExpression(), "ICGraphics::GetInstance()->GetTargetSurface()");
  AssertReset();
  EXPECT_EQ(m_g2d->GetClipRect()->w, 0);
  // BeginRendering also derives an empty clip, so the blit and the fill that follow touch nothing
  // and raise no further assertion.
  m_g2d->BeginRendering();
  EXPECT_EQ(m_g2d->GetClipRect()->w, 0);
  auto image = MakeImage(2, 2, RSBFormat_R5G6B5, [](u32, u32) { return 0xFFFFu; });
  m_g2d->Blit(image.get(), 0, nullptr);
  FillRects({0, 0, 4, 4});
  m_g2d->EndRendering();
  // The window surface goes back as the target before the fixture shuts the device down.
  m_graphics->m_pWindowSurface->SetAsTarget();
  EXPECT_EQ(AssertGetCount(), 0u);
}

TEST_F(Graphics2dTest, DrawsBeforeInitDoNothing) {
  // Only the device is brought up, so the local renderer is never initialised and every call below
  // is ignored.
  m_graphics = std::make_unique<CGraphics_Memory>(8, 8, RSBFormat_R5G6B5);
  ASSERT_TRUE(m_graphics->Init(nullptr));
  CGraphics2d_Lite g;
  auto image = MakeImage(2, 2, RSBFormat_R5G6B5, [](u32, u32) { return 0xFFFFu; });
  g.Blit(image.get(), 0, nullptr);
  const i16 v[] = {0, 0, 4, 4};
  g.SetVertexSource(2, G2dVertexType_Int16, 0, v);
  g.DrawPrimitives(Primitive_RectList, 0, 2);
  g.Translate(kOne, kOne);
  g.PushTransform();
  // No transform stack is reachable before Init, yet GetTransform still hands out a matrix whose
  // first word is one, so the Translate was not applied anywhere visible.
  EXPECT_EQ(g.GetTopTransform(), nullptr);
  CMatrix2d* m = nullptr;
  CVector2d* t = nullptr;
  g.GetTransform(&m, &t);
  EXPECT_EQ(m->GetAt(0), kOne);
  // Start was not called, so the size and format that ExpectTarget needs are set by hand.
  m_format = RSBFormat_R5G6B5;
  m_width = 8;
  m_height = 8;
  ExpectTarget([](u32, u32) { return 0u; });
}

// ---------------------------------------------------------------------------
// Transforms

TEST_F(Graphics2dTest, RotateConvertsDegreesToUnitsOfTheCosineTable) {
  Start(8, 8, RSBFormat_R5G6B5);
  RasterContext* ctx = m_g2d->GetRasterContext();
  struct Case {
    i32 angle;
    i32 units;
  };
  // Units are the angle divided by 0x5A00, truncated toward zero, with 1024 units to a full turn.
  // For example, 0x5A0000 (90 degrees) gives 256, 0x10000 (1 degree) gives 2, 0x59FF gives 0 and
  // -0x5A00 gives -1.
  const Case cases[] = {{0x5A0000, 256}, {0x10000, 2}, {0x59FF, 0}, {0x5A00, 1}, {-0x5A00, -1}, {-0x5A0000, -256}, {0x1680000, 1024}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.angle);
    m_g2d->LoadIdentity();
    m_g2d->Rotate(k.angle);
    i32 c = 0, s = 0;
    LookupCosSin(ctx, k.units, &c, &s);
    const Transform2x3* t = m_g2d->GetTopTransform();
    // The 2x2 part is laid out as a = cos, b = -sin, c = sin, d = cos, using the context's own
    // table.
    EXPECT_EQ(t->a, c);
    EXPECT_EQ(t->b, -s);
    EXPECT_EQ(t->c, s);
    EXPECT_EQ(t->d, c);
  }
  // 90 degrees is a quarter turn.
  m_g2d->LoadIdentity();
  m_g2d->Rotate(0x5A0000);
  const Transform2x3* t = m_g2d->GetTopTransform();
  EXPECT_EQ(t->a, 0);
  EXPECT_EQ(t->b, -kOne);
  EXPECT_EQ(t->c, kOne);
  EXPECT_EQ(t->d, 0);
}

TEST_F(Graphics2dTest, TranslateAfterScaleAndAfterRotate) {
  Start(8, 8, RSBFormat_R5G6B5);
  const Transform2x3* t = m_g2d->GetTopTransform();

  // A translation applied after a scale goes through the scale: tx = 1 + 2 * 10 = 21 pixels.
  m_g2d->Translate(Fx(1), Fx(2));
  m_g2d->Scale(Fx(2), Fx(2));
  m_g2d->Translate(Fx(10), 0);
  EXPECT_EQ(t->tx, Fx(21));  // 20 pixels on
  EXPECT_EQ(t->ty, Fx(2));
  EXPECT_EQ(t->a, Fx(2));
  EXPECT_EQ(t->d, Fx(2));

  m_g2d->LoadIdentity();
  m_g2d->Rotate(0x5A0000);
  // After a quarter turn a = 0 and c = 1, so the x offset of 10 lands entirely in ty.
  m_g2d->Translate(Fx(10), 0);  // along y
  EXPECT_EQ(t->tx, 0);
  EXPECT_EQ(t->ty, Fx(10));

  // A non-uniform scale multiplies the columns.
  m_g2d->LoadIdentity();
  m_g2d->Rotate(0x5A0000);
  // Scale multiplies a and c by sx and b and d by sy. After the quarter turn this gives b = -1 *
  // 0.5 and c = 1 * 3.
  m_g2d->Scale(Fx(3), Fx(0.5));
  EXPECT_EQ(t->a, 0);
  EXPECT_EQ(t->b, -Fx(0.5));
  EXPECT_EQ(t->c, Fx(3));
  EXPECT_EQ(t->d, 0);
}

TEST_F(Graphics2dTest, SetGetAndConcatTransform) {
  Start(8, 8, RSBFormat_R5G6B5);
  // The words are given in the order 1, 2, 3, 4, with 0 as the last argument.
  const CMatrix2d m(Fx(1), Fx(2), Fx(3), Fx(4), 0);
  const CVector2d v(Fx(5), Fx(6));
  m_g2d->SetTransform(&m, &v);
  const Transform2x3* t = m_g2d->GetTopTransform();
  // The second and third words change places.
  EXPECT_EQ(t->a, Fx(1));
  EXPECT_EQ(t->b, Fx(3));
  EXPECT_EQ(t->c, Fx(2));
  EXPECT_EQ(t->d, Fx(4));
  CMatrix2d* gm = nullptr;
  CVector2d* gv = nullptr;
  // GetTransform gives the words back in the CMatrix2d order, undoing the swap.
  m_g2d->GetTransform(&gm, &gv);
  ASSERT_NE(gm, nullptr);
  ASSERT_NE(gv, nullptr);
  for (u32 i = 0; i < 4; ++i) EXPECT_EQ(gm->GetAt(i), m.GetAt(i)) << i;
  EXPECT_EQ(gv->m_i, Fx(5));
  EXPECT_EQ(gv->m_j, Fx(6));
  // A null for either output fills only the other, with no assertion, as the later count of zero
  // shows.
  m_g2d->GetTransform(nullptr, &gv);
  m_g2d->GetTransform(&gm, nullptr);

  // Concatenation: the translation moves through the current transform,
  // then the 2x2 part is multiplied on the right.
  m_g2d->LoadIdentity();
  // This starts from a = d = 2 with translation (1, 1).
  m_g2d->Translate(Fx(1), Fx(1));
  m_g2d->Scale(Fx(2), Fx(2));
  const CMatrix2d r(0, -kOne, kOne, 0, 0);
  const CVector2d d(Fx(3), Fx(4));
  m_g2d->ConcatTransform(&r, &d);
  // Through the scale of 2, (3, 4) moves to (1 + 6, 1 + 8) = (7, 9).
  EXPECT_EQ(t->tx, Fx(7));
  EXPECT_EQ(t->ty, Fx(9));
  // Under this uniform scale each result is twice the word of r in the same position.
  EXPECT_EQ(t->a, 0);
  EXPECT_EQ(t->b, -Fx(2));
  EXPECT_EQ(t->c, Fx(2));
  EXPECT_EQ(t->d, 0);

  EXPECT_EQ(AssertGetCount(), 0u);
  // Either null argument is refused with "m && t" and leaves the transform as it was.
  m_g2d->SetTransform(nullptr, &v);
  m_g2d->ConcatTransform(&m, nullptr);
  EXPECT_EQ(AssertGetCount(), 2u);
  EXPECT_STREQ(AssertGetLastExpression(), "m && t");
  EXPECT_EQ(t->tx, Fx(7));  // unchanged
  AssertReset();
}

TEST_F(Graphics2dTest, TransformStackIsBoundedAndRefusesMisuse) {
  Start(8, 8, RSBFormat_R5G6B5);
  // Transforms live on the raster context's stack, whose depth counts the base entry.
  Transform2x3Stack* stack = m_g2d->GetRasterContext()->GetTransformStack();
  m_g2d->Translate(Fx(1), 0);
  // A push copies the top entry, so the next Translate builds on tx = 1 and gives 2.
  m_g2d->PushTransform();
  m_g2d->Translate(Fx(1), 0);
  EXPECT_EQ(stack->m_depth, 2u);
  EXPECT_EQ(m_g2d->GetTopTransform()->tx, Fx(2));
  m_g2d->PopTransform();
  EXPECT_EQ(m_g2d->GetTopTransform()->tx, Fx(1));

  // Nineteen pushes from depth 1 fill all 20 entries.
  for (u32 i = 1; i < Transform2x3Stack::kEntries; ++i) m_g2d->PushTransform();
  EXPECT_EQ(stack->m_depth, 20u);
  EXPECT_EQ(AssertGetCount(), 0u);
  // A push past kEntries asserts and leaves the depth at 20.
  m_g2d->PushTransform();  // the 21st entry does not exist
  EXPECT_EQ(AssertGetCount(), 1u);
  EXPECT_EQ(stack->m_depth, 20u);
  for (u32 i = 1; i < Transform2x3Stack::kEntries; ++i) m_g2d->PopTransform();
  EXPECT_EQ(stack->m_depth, 1u);
  // Popping the base entry asserts and keeps it, still holding tx = 1, because every push copied
  // that value.
  m_g2d->PopTransform();  // the base entry stays
  EXPECT_EQ(AssertGetCount(), 2u);
  EXPECT_EQ(stack->m_depth, 1u);
  EXPECT_EQ(m_g2d->GetTopTransform()->tx, Fx(1));
  AssertReset();
}

TEST_F(Graphics2dTest, ClipRectangles) {
  Start(20, 10, RSBFormat_R5G6B5);
  m_g2d->BeginRendering();
  // The requested rectangle is stored as given. The effective one is its intersection with the 20
  // x 10 target: x -5..7 becomes 0..7 (width 7) and y 4..24 becomes 4..10 (height 6).
  m_g2d->SetClipRect(-5, 4, 12, 20);  // partly outside the target
  EXPECT_EQ(m_g2d->GetClipRect()->x, -5);
  EXPECT_EQ(m_g2d->GetClipRect()->h, 20);
  const CRect* e = m_g2d->GetEffectiveClipRect();
  EXPECT_EQ(e->x, 0);
  EXPECT_EQ(e->y, 4);
  EXPECT_EQ(e->w, 7);
  EXPECT_EQ(e->h, 6);
  // It starts at x 30, beyond the target's width of 20, so the intersection is empty in at least
  // one dimension.
  const CRect r{30, 0, 5, 5};  // wholly outside
  m_g2d->SetClipRect(&r);
  EXPECT_TRUE(m_g2d->GetEffectiveClipRect()->w == 0 || m_g2d->GetEffectiveClipRect()->h == 0);
  // A null rectangle is refused with an assertion on "rect".
  m_g2d->SetClipRect(nullptr);
  EXPECT_STREQ(AssertGetLastExpression(), "rect");
  AssertReset();
}

// ---------------------------------------------------------------------------
// State check, shader choice, blend modes

TEST_F(Graphics2dTest, ValidateStateTable) {
  Start(8, 8, RSBFormat_R5G6B5);
  // Input states (colour key, alpha test, blend, function, primitive or image), then whether the
  // check passes, and the alpha test and function it derives.
  struct Case {
    bool ck, at, blend;
    u32 fn;
    bool primitive;
    bool ok;
    bool at2;
    u32 fn2;
  };
  // Colour key excludes the alpha test, and with blending it needs function 0. Function 2 turns
  // the alpha test on and function 0 turns it off. For primitives function 0 becomes 2 with the
  // alpha test on. Functions 3 and 4 keep the alpha test as given. Without blending nothing
  // changes.
  const Case cases[] = {
      {false, false, false, 2, false, true, false, 2},
      {true, true, false, 2, false, false, false, 0},   // colour key with alpha test
      {true, false, true, 2, false, false, false, 0},   // colour key with SrcAlphaInvSrcAlphaAdd
      {true, false, true, 2, true, false, false, 0},
      {true, false, true, 0, false, true, false, 0},    // colour key with the constant alpha blend
      {false, false, true, 2, false, true, true, 2},    // the source alpha blend tests alpha
      {false, true, true, 0, false, true, false, 0},    // the constant alpha blend does not
      {false, false, true, 0, true, true, true, 2},     // primitives blend with the colour's alpha
      {false, true, true, 4, false, true, true, 4},     // other functions keep the alpha test
      {false, false, true, 3, true, true, false, 3},
      {false, true, false, 0, false, true, true, 0},    // without blend nothing is derived
  };
  DebugCapture debug;
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.ck << k.at << k.blend << " fn " << k.fn << " prim " << k.primitive);
    debug.Clear();
    // Each case sets all three states and the function so that no case depends on the one before
    // it.
    k.ck ? m_g2d->Enable(G2dState_ColorKeyTest) : m_g2d->Disable(G2dState_ColorKeyTest);
    k.at ? m_g2d->Enable(G2dState_AlphaTest) : m_g2d->Disable(G2dState_AlphaTest);
    k.blend ? m_g2d->Enable(G2dState_Blend) : m_g2d->Disable(G2dState_Blend);
    m_g2d->SetBlendFunction(k.fn);
    G2dDrawStates s;
    // The check writes the derived states into s and emits exactly one warning when it fails.
    EXPECT_EQ(m_g2d->ValidateState(k.primitive, &s), k.ok);
    EXPECT_EQ(debug.Count(kUnsupported), k.ok ? 0u : 1u);
    // Derived states are only compared when the check passes.
    if (!k.ok) continue;
    EXPECT_EQ(s.m_colorKey, k.ck);
    EXPECT_EQ(s.m_alphaTest, k.at2);
    EXPECT_EQ(s.m_blend, k.blend);
    EXPECT_EQ(s.m_blendFunction, k.fn2);
    // The stacks are not changed by the check.
    EXPECT_EQ(m_g2d->IsEnabled(G2dState_AlphaTest), k.at);
    EXPECT_EQ(m_g2d->GetBlendFunction(), k.fn);
  }
}

TEST(Graphics2dStatic, SelectDefaultShaderTable) {
  struct Case {
    bool blend;
    u32 fn;
    bool ck, at;
    u32 id;
  };
  // Fields are in the order blend, function, key, alpha test, id. Unblended, alpha test means no
  // shader (0) whatever the key. Blended, only function 0 with a key has a shader; functions 1 to
  // 4 otherwise have none. Functions 5 and 0xFFFFFFFF fall back to the plain copy's id.
  const Case cases[] = {
      {false, 2, false, true, 0},          {false, 2, true, true, 0},
      {false, 2, true, false, 0x0300025C}, {false, 2, false, false, 0x0300026E},
      {true, 0, true, false, 0x0300028B},  {true, 0, true, true, 0x0300028B},
      {true, 0, false, false, 0},          {true, 1, true, false, 0},
      {true, 2, false, true, 0},           {true, 4, false, false, 0},
      {true, 5, false, false, 0x0300026E}, {true, 0xFFFFFFFF, true, true, 0x0300026E},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(CGraphics2d_Lite::SelectDefaultShader(k.ck, k.at, k.blend, k.fn), k.id)
        << k.blend << " " << k.fn << " " << k.ck << " " << k.at;
  }
  // With blending on, functions 0 to 4 map to blit blend modes 1 to 5, and anything larger maps to
  // 0. With blending off the mode is always 0.
  const u32 modes[] = {1, 2, 3, 4, 5, 0, 0};
  for (u32 fn = 0; fn < 7; ++fn) {
    EXPECT_EQ(CGraphics2d_Lite::GetBlitBlendMode(true, fn), modes[fn]) << fn;
    EXPECT_EQ(CGraphics2d_Lite::GetBlitBlendMode(false, fn), 0u) << fn;
  }
}

TEST_F(Graphics2dTest, ConfigStateBasedOnSourceFormat) {
  Start(8, 8, RSBFormat_R5G6B5);
  struct Case {
    u32 format;
    bool colourKey;
    bool ck, at, blend;
  };
  // From a start of colour key, alpha test and blend all on, function 4.
  const Case cases[] = {
      {RSBFormat_R5G6B5, true, true, false, false},    {RSBFormat_R5G6B5, false, false, false, false},
      {RSBFormat_X8R8G8B8, true, true, false, false},  {RSBFormat_A1R5G5B5, true, false, true, false},
      {RSBFormat_R5G5B5A1, false, false, true, false}, {RSBFormat_A8R8G8B8, true, false, true, true},
      {RSBFormat_A4R4G4B4, true, false, true, true},   {RSBFormat_A8B8G8R8, false, false, true, true},
      {RSBFormat_P256A8R8G8B8, true, true, false, false},  // has alpha, but class 0
  };
  m_g2d->Enable(G2dState_ConfigStateBasedOnSrcFormat);
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << k.format);
    m_g2d->Enable(G2dState_ColorKeyTest);
    m_g2d->Enable(G2dState_AlphaTest);
    m_g2d->Enable(G2dState_Blend);
    m_g2d->SetBlendFunction(G2dBlend_OneOneAdd);
    m_g2d->ConfigStateBasedOnSrcFormat(k.format, k.colourKey);
    EXPECT_EQ(m_g2d->IsEnabled(G2dState_ColorKeyTest), k.ck);
    EXPECT_EQ(m_g2d->IsEnabled(G2dState_AlphaTest), k.at);
    EXPECT_EQ(m_g2d->IsEnabled(G2dState_Blend), k.blend);
    // The function is rewritten only where blending is turned on, so the other rows keep function
    // 4.
    EXPECT_EQ(m_g2d->GetBlendFunction(), k.blend ? 2u : 4u);
  }
  EXPECT_EQ(AssertGetCount(), 0u);
  m_g2d->Disable(G2dState_ConfigStateBasedOnSrcFormat);
  // With its own state disabled the call asserts on that state.
  m_g2d->ConfigStateBasedOnSrcFormat(RSBFormat_R5G6B5, true);
  EXPECT_STREQ(AssertGetLastExpression(), "g2d_cas( m_as.m_configStateBasedOnSrcFormat )");
  AssertReset();
}

// ---------------------------------------------------------------------------
// Images through the blit operations

struct BlitCase {
  // The flip bits: 1 mirrors left to right and 2 mirrors top to bottom, as the expectation below
  // reads them.
  u32 format;
  u32 flip;
};

class Graphics2dBlitTest : public Graphics2dTest, public ::testing::WithParamInterface<BlitCase> {};

TEST_P(Graphics2dBlitTest, TranslatedBlitWithPartialClip) {
  const BlitCase k = GetParam();
  Start(16, 12, k.format);
  FillTarget(0);
  auto image = MakeImage(6, 5, k.format, [&](u32 x, u32 y) { return ImagePixel(k.format, x, y); });
  ASSERT_NE(image, nullptr);
  m_g2d->BeginRendering();
  m_g2d->SetClipRect(0, 4, 10, 6);
  // Fractions are dropped: the destination is (-2, 3).
  m_g2d->Translate(-Fx(1.5), Fx(3.75));
  const CRect source{1, 1, 5, 4};
  m_g2d->Blit(image.get(), k.flip, &source);
  m_g2d->EndRendering();

  // The last blit lookup: the source and target formats, the kind of operation, and whether an
  // operation was found.
  const BlitOpDesc& q = m_g2d->GetCachedBlitQuery();
  EXPECT_EQ(q.m_srcFormat, k.format);
  EXPECT_EQ(q.m_dstFormat, k.format);
  EXPECT_EQ(q.m_kind, static_cast<u32>(BlitKind_Buffer));
  EXPECT_TRUE(static_cast<bool>(q.m_op));

  const i32 dx = -2, dy = 3;
  // Inside the clip (x 0..9, y 4..9), pixel (x, y) shows source texel (x + 2, y - 3) offset by the
  // source rectangle, mirrored within that rectangle by the flip bits. For example, (0, 4) without
  // a flip shows image texel (3, 2).
  ExpectTarget([&](u32 X, u32 Y) -> u32 {
    const i32 x = static_cast<i32>(X), y = static_cast<i32>(Y);
    if (x < 0 || x >= 10 || y < 4 || y >= 10) return 0;
    i32 i = x - dx, j = y - dy;
    if (i < 0 || i >= source.w || j < 0 || j >= source.h) return 0;
    if (k.flip & 1) i = source.w - 1 - i;
    if (k.flip & 2) j = source.h - 1 - j;
    return ImagePixel(k.format, static_cast<u32>(source.x + i), static_cast<u32>(source.y + j));
  });
  EXPECT_EQ(AssertGetCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(FormatsAndFlips, Graphics2dBlitTest,
                         ::testing::Values(BlitCase{RSBFormat_R5G6B5, 0}, BlitCase{RSBFormat_R5G6B5, 1},
                                           BlitCase{RSBFormat_R5G6B5, 2}, BlitCase{RSBFormat_R5G6B5, 3},
                                           BlitCase{RSBFormat_X8R8G8B8, 0}, BlitCase{RSBFormat_X8R8G8B8, 1},
                                           BlitCase{RSBFormat_X8R8G8B8, 2}, BlitCase{RSBFormat_X8R8G8B8, 3}),
                         [](const ::testing::TestParamInfo<BlitCase>& info) {
                           // Test names come from the format and the flip value, for example
                           // r5g6b5_flip3.
                           return std::string(info.param.format == RSBFormat_R5G6B5 ? "r5g6b5" : "x8r8g8b8") +
                                  "_flip" + std::to_string(info.param.flip);
                         });

TEST_F(Graphics2dTest, BlitEdgeCases) {
  Start(8, 8, RSBFormat_R5G6B5);
  FillTarget(0);
  auto image = MakeImage(4, 4, RSBFormat_R5G6B5, [](u32 x, u32 y) { return ImagePixel(RSBFormat_R5G6B5, x, y); });
  m_g2d->BeginRendering();
  // Nothing for a null source, a surface that was not created, a source
  // rectangle that leaves the source, a destination wholly outside the clip.
  m_g2d->Blit(nullptr, 0, nullptr);
  CRenderSurface_SW_OffScreen empty;
  m_g2d->Blit(&empty, 0, nullptr);
  // A source rectangle reaching past the 4 x 4 image (to 6) is refused as a whole rather than cut.
  const CRect outside{2, 2, 4, 4};
  m_g2d->Blit(image.get(), 0, &outside);
  // At x 8 the image starts at the 8-wide target's right edge. At (-4, -4) it ends at the top-left
  // corner. In both cases nothing lies inside the clip.
  m_g2d->Translate(Fx(8), 0);
  m_g2d->Blit(image.get(), 0, nullptr);
  m_g2d->LoadIdentity();
  m_g2d->Translate(-Fx(4), -Fx(4));
  m_g2d->Blit(image.get(), 0, nullptr);
  m_g2d->EndRendering();
  ExpectTarget([](u32, u32) { return 0u; });
  // Each refused blit still leaves both surfaces unlocked.
  EXPECT_FALSE(image->IsLocked());
  EXPECT_FALSE(Target()->IsLocked());
  EXPECT_EQ(AssertGetCount(), 0u);
}

TEST_F(Graphics2dTest, ColourKeyedBlitFollowsTheSourceFormat) {
  Start(6, 4, RSBFormat_R5G6B5);
  FillTarget(0x1234);
  // Column 1 is the r5g6b5 magenta key. The other pixels are 0x0700 plus the row.
  auto image = MakeImage(3, 2, RSBFormat_R5G6B5, [](u32 x, u32 y) { return x == 1 ? 0xF81Fu : 0x0700u + y; });
  m_g2d->BeginRendering();
  m_g2d->Enable(G2dState_ConfigStateBasedOnSrcFormat);
  m_g2d->Enable(G2dState_Blend);
  m_g2d->Enable(G2dState_AlphaTest);
  m_g2d->Translate(Fx(1), Fx(1));
  // With ConfigStateBasedOnSrcFormat on, the opaque source turns the key on and the alpha test and
  // blending off before the draw, as the next checks show.
  m_g2d->Blit(image.get(), 0, nullptr);
  EXPECT_TRUE(m_g2d->IsEnabled(G2dState_ColorKeyTest));
  EXPECT_FALSE(m_g2d->IsEnabled(G2dState_AlphaTest));
  EXPECT_FALSE(m_g2d->IsEnabled(G2dState_Blend));
  EXPECT_EQ(m_g2d->GetCachedBlitQuery().m_colorKeyMode, static_cast<u32>(BlitColorKey_On));
  m_g2d->EndRendering();
  ExpectTarget([](u32 x, u32 y) -> u32 {
    // The image sits at (1, 1). Its keyed column lands at x = 2, so that column keeps the fill.
    if (x < 1 || x > 3 || y < 1 || y > 2 || x == 2) return 0x1234;
    return 0x0700u + (y - 1);
  });
}

TEST_F(Graphics2dTest, UnsupportedStateDrawsNothingAndWarns) {
  Start(6, 6, RSBFormat_X8R8G8B8);
  FillTarget(0);
  auto image = MakeImage(2, 2, RSBFormat_X8R8G8B8, [](u32, u32) { return 0xFFFFFFFFu; });
  DebugCapture debug;
  m_g2d->BeginRendering();
  m_g2d->SetColor(0xFFFFFFFFu);
  // Colour key together with the alpha test is refused for images and primitives alike: the blit
  // and the fill each warn once.
  m_g2d->Enable(G2dState_ColorKeyTest);
  m_g2d->Enable(G2dState_AlphaTest);
  m_g2d->Blit(image.get(), 0, nullptr);
  FillRects({0, 0, 6, 6});
  EXPECT_EQ(debug.Count(kUnsupported), 2u);
  m_g2d->Disable(G2dState_AlphaTest);
  // The key with the default source-alpha blend is also refused, giving a third warning.
  m_g2d->Enable(G2dState_Blend);  // with SrcAlphaInvSrcAlphaAdd
  m_g2d->Blit(image.get(), 0, nullptr);
  EXPECT_EQ(debug.Count(kUnsupported), 3u);
  m_g2d->EndRendering();
  ExpectTarget([](u32, u32) { return 0u; });
  EXPECT_FALSE(Target()->IsLocked());
}

// ---------------------------------------------------------------------------
// Palette, constant-alpha and source-alpha images through the renderer:
// the expected pixels follow the pixel rules (8-bit channels, (s a + d
// (255 - a)) >> 8, truncating packing), computed here on their own.

struct Rgb {
  u32 r, g, b;
};

// The channels of a stored target pixel, widened to 8 bits.
Rgb ReadStored(u32 format, u32 v) {
  if (format == RSBFormat_R5G6B5) {
    const u16 p = static_cast<u16>(v);
    // r5g6b5 channels are widened by the CColor helpers, so these expectations use the same
    // widening as the library.
    return {CColor::GetR8_R5G6B5(&p), CColor::GetG8_R5G6B5(&p), CColor::GetB8_R5G6B5(&p)};
  }
  return {(v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF};
}

u32 Pack(u32 format, Rgb c) {
  // Truncates to 5, 6 and 5 bits. The x8r8g8b8 form gets an opaque top byte, which the comparisons
  // mask off.
  if (format == RSBFormat_R5G6B5) return (c.b >> 3) | (c.g >> 2) << 5 | (c.r >> 3) << 11;
  return 0xFF000000u | c.r << 16 | c.g << 8 | c.b;
}

Rgb BlendRgb(Rgb s, Rgb d, u32 a) {
  // Divides by 256, so even alpha 255 falls short of the source: s = 255, d = 0, a = 255 gives
  // 254. With a = 0x80, s = 255 and d = 0 give 127.
  auto mix = [a](u32 sc, u32 dc) { return (sc * a + dc * (255 - a)) >> 8; };
  return {mix(s.r, d.r), mix(s.g, d.g), mix(s.b, d.b)};
}

Rgb EntryRgb(u32 entry) { return {(entry >> 16) & 0xFF, (entry >> 8) & 0xFF, entry & 0xFF}; }

// States of one image draw.
struct ImageStates {
  const char* name;
  bool colourKey, alphaTest, blend;
  u32 function;
  // The top byte that ApplyStates puts into the current colour.
  u32 alpha;         // of the current colour (8 bits)
  bool fromFormat;   // ConfigStateBasedOnSrcFormat on
};

void ApplyStates(CGraphics2d_Lite* g2d, const ImageStates& k) {
  // Sets every state explicitly, so each draw is independent of the one before it.
  auto set = [g2d](u32 state, bool on) { on ? g2d->Enable(state) : g2d->Disable(state); };
  set(G2dState_ColorKeyTest, k.colourKey);
  set(G2dState_AlphaTest, k.alphaTest);
  set(G2dState_Blend, k.blend);
  // Set before ConfigStateBasedOnSrcFormat is switched, so the function is in place whichever way
  // the format rule later rewrites it.
  g2d->SetBlendFunction(k.function);
  set(G2dState_ConfigStateBasedOnSrcFormat, k.fromFormat);
  // White with the case's alpha: constant-alpha blends take their alpha from here.
  g2d->SetColor(k.alpha << 24 | 0xFFFFFF);
}

TEST_F(Graphics2dTest, PaletteImages) {
  // Entry i: a colour of its own; entry 5 is magenta in its low 24 bits (the
  // key), its top byte not.
  std::vector<u32> palette(256);
  // Entry i is ((37 i) & 0xFF, (11 i) & 0xFF, 255 - i). Blue is 0xFF only for entry 0, which the
  // image never uses, so entry 5 is the only key in the image.
  for (u32 i = 0; i < 256; ++i) palette[i] = (i * 37 & 0xFF) << 16 | (i * 11 & 0xFF) << 8 | (255 - i);
  palette[5] = 0x12FF00FF;
  // A 4 x 3 image of entries 1 to 12 (entry 5, the key, at (0, 1)).
  auto index = [](u32 x, u32 y) { return x + 4 * y + 1; };
  // When the source format decides, this palette format turns the key on and blending off, even
  // though blending was asked for. Constant alpha 0 leaves the target untouched.
  const ImageStates cases[] = {
      {"opaque copy: the key entry drawn as it is", false, false, false, G2dBlend_SrcAlphaInvSrcAlphaAdd, 0xFF, false},
      {"colour key", true, false, false, G2dBlend_SrcAlphaInvSrcAlphaAdd, 0xFF, false},
      {"the key chosen by the source format", false, true, true, G2dBlend_OneOneAdd, 0xFF, true},
      {"colour key with constant alpha 0x80", true, false, true, G2dBlend_ConstAlphaInvConstAlphaAdd, 0x80, false},
      {"colour key with constant alpha 0xFF", true, false, true, G2dBlend_ConstAlphaInvConstAlphaAdd, 0xFF, false},
      {"constant alpha 0 draws nothing", true, false, true, G2dBlend_ConstAlphaInvConstAlphaAdd, 0, false},
  };
  for (u32 format : {RSBFormat_R5G6B5, RSBFormat_X8R8G8B8}) {
    for (const ImageStates& k : cases) {
      SCOPED_TRACE(testing::Message() << std::hex << format << " " << k.name);
      // A new device and renderer for every case, each shut down by Stop at the end of the loop.
      Start(8, 6, format);
      const u32 background = format == RSBFormat_R5G6B5 ? 0x4A69u : 0xFF3C5A78u;
      FillTarget(background);
      auto image = MakeImage(4, 3, RSBFormat_P256X8R8G8B8, [&](u32 x, u32 y) { return index(x, y); },
                             palette.data());
      ASSERT_NE(image, nullptr);
      m_g2d->BeginRendering();
      ApplyStates(m_g2d.get(), k);
      m_g2d->Translate(Fx(2), Fx(1));
      m_g2d->Blit(image.get(), 0, nullptr);
      m_g2d->EndRendering();
      EXPECT_EQ(m_g2d->GetCachedBlitQuery().m_srcFormat, static_cast<u32>(RSBFormat_P256X8R8G8B8));
      // Keying comes from either the state or the format rule. The format rule also cancels
      // blending.
      const bool keyed = k.colourKey || k.fromFormat;
      const bool blended = k.blend && !k.fromFormat;
      ExpectTarget([&](u32 X, u32 Y) -> u32 {
        // The 4 x 3 image lies at (2, 1)-(6, 4).
        if (X < 2 || X >= 6 || Y < 1 || Y >= 4) return background;
        const u32 entry = palette[index(X - 2, Y - 1)];
        if (keyed && (entry & 0xFFFFFF) == 0xFF00FF) return background;
        if (!blended) return Pack(format, EntryRgb(entry));
        // Needed as a separate case: BlendRgb with a = 0 would give (d * 255) >> 8, which is one
        // below d for most channels.
        if (k.alpha == 0) return background;
        return Pack(format, BlendRgb(EntryRgb(entry), ReadStored(format, background), k.alpha));
      });
      EXPECT_EQ(AssertGetCount(), 0u);
      Stop();
    }
  }
}

TEST_F(Graphics2dTest, ConstantAlphaKeyedImages) {
  for (u32 format : {RSBFormat_R5G6B5, RSBFormat_X8R8G8B8}) {
    const u32 key = format == RSBFormat_R5G6B5 ? 0xF81Fu : 0x00FF00FFu;
    auto source = [&](u32 x, u32 y) -> u32 {
      // Source texel (1, 0) holds the key in the target's own format.
      if (x == 1 && y == 0) return key;
      // Distinct non-key colours that step down from white with x and y.
      return format == RSBFormat_R5G6B5 ? 0xFFFFu - (x * 0x0841u + y * 0x1000u) : 0x00FFFFFFu - (x << 20 | y << 4);
    };
    // 0xFF still blends (it is not a plain copy), and 0x01 leaves almost only the background.
    for (u32 alpha : {0x80u, 0xFFu, 0x01u}) {
      SCOPED_TRACE(testing::Message() << std::hex << format << " alpha " << alpha);
      Start(6, 5, format);
      const u32 background = format == RSBFormat_R5G6B5 ? 0x0841u : 0xFF102030u;
      FillTarget(background);
      auto image = MakeImage(3, 2, format, source);
      ASSERT_NE(image, nullptr);
      m_g2d->BeginRendering();
      ApplyStates(m_g2d.get(), {"", true, false, true, G2dBlend_ConstAlphaInvConstAlphaAdd, alpha, false});
      m_g2d->Translate(Fx(1), Fx(2));
      // Mirrored, so the key at source (1, 0) lands on target (2, 2).
      m_g2d->Blit(image.get(), G2dFlip_Horizontal, nullptr);
      m_g2d->EndRendering();
      const BlitOpDesc& q = m_g2d->GetCachedBlitQuery();
      EXPECT_EQ(q.m_colorKeyMode, static_cast<u32>(BlitColorKey_On));
      EXPECT_EQ(q.m_blendMode, static_cast<u32>(BlitBlend_ConstAlphaInvConstAlphaAdd));
      ExpectTarget([&](u32 X, u32 Y) -> u32 {
        if (X < 1 || X >= 4 || Y < 2 || Y >= 4) return background;
        // Target column X maps to source column 2 - (X - 1).
        const u32 s = source(2 - (X - 1), Y - 2);  // mirrored left to right
        if (s == key) return background;
        return Pack(format, BlendRgb(ReadStored(format, s), ReadStored(format, background), alpha));
      });
      EXPECT_EQ(AssertGetCount(), 0u);
      Stop();
    }
  }
}

TEST_F(Graphics2dTest, SourceAlphaA4R4G4B4Images) {
  // A 4 x 2 a4r4g4b4 image: alpha nibbles 0, 8, F and 3 along a row.
  const u16 kAlpha[4] = {0x0, 0x8, 0xF, 0x3};
  // Alpha nibble kAlpha[x], red 0xF - y, green 5x, blue 7y + 2. For example, (1, 0) is 0x8F52.
  auto source = [&](u32 x, u32 y) -> u32 { return kAlpha[x] << 12 | (0xF - y) << 8 | (x * 5) << 4 | (y * 7 + 2); };
  // Repeats the nibble, so 8 becomes 0x88 and 0xF becomes 0xFF.
  auto widen = [](u32 n) { return n << 4 | n; };
  const ImageStates cases[] = {
      // The source format turns blending on with the pixel's alpha (and the
      // alpha test with it).
      {"blended by the source format", true, false, false, G2dBlend_OneOneAdd, 0xFF, true},
      {"blended by the states", false, false, true, G2dBlend_SrcAlphaInvSrcAlphaAdd, 0x20, false},
      {"alpha-tested only", false, true, false, G2dBlend_SrcAlphaInvSrcAlphaAdd, 0xFF, false},
  };
  for (const ImageStates& k : cases) {
    SCOPED_TRACE(k.name);
    Start(7, 5, RSBFormat_R5G6B5);
    const u32 background = 0x39E7;
    FillTarget(background);
    auto image = MakeImage(4, 2, RSBFormat_A4R4G4B4, source);
    ASSERT_NE(image, nullptr);
    m_g2d->BeginRendering();
    ApplyStates(m_g2d.get(), k);
    m_g2d->Translate(Fx(2), Fx(2));
    m_g2d->Blit(image.get(), 0, nullptr);
    m_g2d->EndRendering();
    const BlitOpDesc& q = m_g2d->GetCachedBlitQuery();
    const bool blended = k.blend || k.fromFormat;
    EXPECT_EQ(q.m_srcFormat, static_cast<u32>(RSBFormat_A4R4G4B4));
    // Every case ends up alpha-tested, whether by the states or by the rule.
    EXPECT_EQ(q.m_alphaTest, 1u);
    EXPECT_EQ(q.m_blendMode, blended ? static_cast<u32>(BlitBlend_SrcAlphaInvSrcAlphaAdd) : 0u);
    ExpectTarget([&](u32 X, u32 Y) -> u32 {
      if (X < 2 || X >= 6 || Y < 2 || Y >= 4) return background;
      const u32 p = source(X - 2, Y - 2);
      // Alpha is used at 8 bits (nibble widened), and the row's 0 column is dropped by the alpha
      // test.
      const u32 a = widen(p >> 12);
      if (a == 0) return background;  // the alpha test leaves it
      const Rgb s{widen((p >> 8) & 0xF), widen((p >> 4) & 0xF), widen(p & 0xF)};
      if (!blended) return Pack(RSBFormat_R5G6B5, s);
      return Pack(RSBFormat_R5G6B5, BlendRgb(s, ReadStored(RSBFormat_R5G6B5, background), a));
    });
    EXPECT_EQ(AssertGetCount(), 0u);
    Stop();
  }
}

// One frame of images, each draw differing from the one before it in one key
// of the blit lookup (source format, destination format, alpha test, colour
// key, blend mode): each must draw with its own operation, not the one the
// draw before it used.
TEST_F(Graphics2dTest, ImagesDifferingInOneLookupKeyEachDrawWithTheirOwnOperation) {
  Start(16, 8, RSBFormat_X8R8G8B8);
  const u32 background = 0xFF102030u;
  FillTarget(background);
  const u32 background565 = 0x39E7u;
  // Same size as the window, because ExpectSurface walks the fixture's width and height.
  auto offscreen = MakeImage(16, 8, RSBFormat_R5G6B5, [&](u32, u32) { return background565; });
  // 3 x 2 images: an a4r4g4b4 and an a8r8g8b8 one with a pixel of alpha 0,
  // an x8r8g8b8 one with a magenta (key) pixel.
  auto a4 = [](u32 x, u32 y) -> u32 {
    // Alpha 0 only at (0, 0). Elsewhere it is 0xF - x - y, at least 0xC.
    const u32 alpha = x == 0 && y == 0 ? 0 : 0xF - x - y;
    return alpha << 12 | (x * 4 + 3) << 8 | (y * 6 + 1) << 4 | (x + y * 3 + 5);
  };
  auto a8 = [](u32 x, u32 y) -> u32 {
    // Alpha 0 only at (1, 0). The other alphas are 0x30 + 0x40 x + y.
    const u32 alpha = x == 1 && y == 0 ? 0 : 0x30 + x * 0x40 + y;
    return alpha << 24 | (0x20 + x * 0x50) << 16 | (0x90 - y * 0x30) << 8 | (0x11 * x + 0x40 * y + 7);
  };
  auto x8 = [](u32 x, u32 y) -> u32 {
    // Magenta in the low 24 bits under a non-opaque top byte: the key is judged on the colour bits
    // only.
    if (x == 1 && y == 1) return 0x5AFF00FFu;
    return 0x12000000u | (x * 0x55) << 16 | (0xC0 - y * 0x40) << 8 | (0x30 + x * 0x20 + y * 0x11);
  };
  auto imageA4 = MakeImage(3, 2, RSBFormat_A4R4G4B4, a4);
  auto imageA8 = MakeImage(3, 2, RSBFormat_A8R8G8B8, a8);
  auto imageX8 = MakeImage(3, 2, RSBFormat_X8R8G8B8, x8);
  ASSERT_TRUE(offscreen && imageA4 && imageA8 && imageX8);
  CRenderSurface* window = Target();
  auto draw = [&](ICRenderSurface* image, const ImageStates& k, i32 x, i32 y) {
    ApplyStates(m_g2d.get(), k);
    m_g2d->LoadIdentity();
    m_g2d->Translate(Fx(x), Fx(y));
    m_g2d->Blit(image, 0, nullptr);
  };
  const ImageStates alphaTested{"", false, true, false, G2dBlend_SrcAlphaInvSrcAlphaAdd, 0xFF, false};
  const ImageStates plain{"", false, false, false, G2dBlend_SrcAlphaInvSrcAlphaAdd, 0xFF, false};
  const ImageStates keyed{"", true, false, false, G2dBlend_SrcAlphaInvSrcAlphaAdd, 0xFF, false};
  const ImageStates keyedBlend{"", true, false, true, G2dBlend_ConstAlphaInvConstAlphaAdd, 0x80, false};

  m_g2d->BeginRendering();
  // The first two draws go to the r5g6b5 offscreen surface. The rest go back to the window.
  offscreen->SetAsGraphicsTarget();
  draw(imageA4.get(), alphaTested, 0, 0);
  draw(imageA8.get(), alphaTested, 4, 0);  // another source format
  window->SetAsGraphicsTarget();
  draw(imageA8.get(), alphaTested, 0, 0);  // another destination format
  // Images with alpha and no alpha test have no operation, so the region at (4, 0) on the window
  // keeps its background.
  draw(imageA8.get(), plain, 4, 0);        // no alpha test: no operation, nothing drawn
  draw(imageX8.get(), plain, 0, 4);
  draw(imageX8.get(), keyed, 4, 4);        // colour key
  draw(imageX8.get(), keyedBlend, 8, 4);   // and a blend mode
  m_g2d->EndRendering();

  auto widen = [](u32 n) { return n << 4 | n; };
  auto channels = [](u32 p) { return ReadStored(RSBFormat_X8R8G8B8, p); };
  ExpectSurface(offscreen.get(), RSBFormat_R5G6B5, [&](u32 X, u32 Y) -> u32 {
    if (Y < 2 && X < 3) {
      const u32 p = a4(X, Y);
      // Alpha-tested copies into r5g6b5 keep the source colour, truncated to 5/6/5 bits.
      if ((p >> 12) == 0) return background565;
      return Pack(RSBFormat_R5G6B5, {widen((p >> 8) & 0xF), widen((p >> 4) & 0xF), widen(p & 0xF)});
    }
    if (Y < 2 && X >= 4 && X < 7) {
      const u32 p = a8(X - 4, Y);
      return (p >> 24) == 0 ? background565 : Pack(RSBFormat_R5G6B5, channels(p));
    }
    return background565;
  });
  ExpectTarget([&](u32 X, u32 Y) -> u32 {
    // On the x8r8g8b8 window, the alpha-tested a8r8g8b8 copy keeps the colour bits unchanged.
    if (Y < 2 && X < 3) return (a8(X, Y) >> 24) == 0 ? background : a8(X, Y);
    // The three x8 images sit 4 columns apart in rows 4 and 5. Column 3 of each group of four, and
    // anything from x 11 on, is background.
    if (Y < 4 || Y >= 6 || X >= 11 || X % 4 == 3) return background;
    const u32 p = x8(X % 4, Y - 4);
    if (X < 4) return p;
    if ((p & 0xFFFFFF) == 0xFF00FF) return background;
    if (X < 8) return p;
    // Keyed and blended at the constant alpha 0x80 of the keyedBlend states.
    return Pack(RSBFormat_X8R8G8B8, BlendRgb(channels(p), channels(background), 0x80));
  });
  EXPECT_EQ(AssertGetCount(), 0u);
}

// ---------------------------------------------------------------------------
// Rectangles, lines, polygons

TEST_F(Graphics2dTest, RectangleFillGolden) {
  for (u32 format : {RSBFormat_R5G6B5, RSBFormat_X8R8G8B8}) {
    SCOPED_TRACE(format);
    Start(12, 10, format);
    FillTarget(0);
    m_g2d->BeginRendering();
    // The clip is smaller than the 12 x 10 target, so the cut rectangle tests the clip and not the
    // target edge.
    m_g2d->SetClipRect(0, 0, 10, 8);
    m_g2d->SetColor(0xFF00FF00u);
    m_g2d->Translate(Fx(1), Fx(1));
    // (2, 3)-(7, 5) moved to (3, 4); one rectangle cut by the clip; one
    // outside; an odd trailing vertex (the array ends after it) is not read.
    FillRects({2, 3, 7, 5, 8, 6, 12, 12, 20, 20, 25, 25, 0, 0});
    m_g2d->EndRendering();
    EXPECT_EQ(m_g2d->GetCachedBlitQuery().m_kind, static_cast<u32>(BlitKind_FillRect));
    // A fill reports an a8r8g8b8 source, the current colour.
    EXPECT_EQ(m_g2d->GetCachedBlitQuery().m_srcFormat, static_cast<u32>(RSBFormat_A8R8G8B8));
    const u32 green = Stored(format, 0xFF00FF00u);
    ExpectTarget([&](u32 x, u32 y) -> u32 {
      // Ends are exclusive: (2, 3)-(7, 5) moved by (1, 1) covers x 3..7 and y 4..5.
      if (x >= 3 && x < 8 && y >= 4 && y < 6) return green;
      // (8, 6)-(12, 12) moves to (9, 7)-(13, 13) and is cut by the clip to the single pixel (9,
      // 7).
      if (x >= 9 && x < 10 && y >= 7 && y < 8) return green;
      return 0;
    });
    Stop();
  }
}

TEST_F(Graphics2dTest, BlendedRectangleUsesTheColoursAlpha) {
  Start(4, 4, RSBFormat_X8R8G8B8);
  FillTarget(0x000000FF);
  m_g2d->BeginRendering();
  m_g2d->Enable(G2dState_Blend);
  // Primitives turn function 0 into the source-alpha blend, with the alpha test on.
  m_g2d->SetBlendFunction(G2dBlend_ConstAlphaInvConstAlphaAdd);  // becomes the source alpha blend
  m_g2d->SetColor(0x80FF0000u);
  FillRects({0, 0, 2, 4});
  m_g2d->EndRendering();
  const BlitOpDesc& q = m_g2d->GetCachedBlitQuery();
  EXPECT_EQ(q.m_alphaTest, 1u);
  EXPECT_EQ(q.m_blendMode, static_cast<u32>(BlitBlend_SrcAlphaInvSrcAlphaAdd));
  // (s a + d (255 - a)) >> 8 with a = 128.
  const u32 r = (255 * 128) >> 8;
  const u32 b = (255 * 127) >> 8;
  ExpectTarget([&](u32 x, u32) { return x < 2 ? (r << 16 | b) : 0xFFu; });
}

TEST_F(Graphics2dTest, PrimitiveAlphaThresholdsWithFormatConfiguration) {
  Start(4, 4, RSBFormat_X8R8G8B8);
  struct Case {
    u32 alpha;
    bool blend;
  };
  // With ConfigStateBasedOnSrcFormat on, a fill enables blending only for colour alphas from
  // 0x170A to 0xFAE1 inclusive. Just outside either end, and at 0 or 0xFFFF, it is off.
  const Case cases[] = {{0x1709, false}, {0x170A, true}, {0xFAE1, true}, {0xFAE2, false}, {0, false}, {0xFFFF, false}};
  m_g2d->BeginRendering();
  m_g2d->Enable(G2dState_ConfigStateBasedOnSrcFormat);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.alpha);
    m_g2d->SetColor(k.alpha, 0xFFFF, 0, 0);
    FillRects({0, 0, 1, 1});
    EXPECT_EQ(m_g2d->IsEnabled(G2dState_Blend), k.blend);
    EXPECT_FALSE(m_g2d->IsEnabled(G2dState_ColorKeyTest));
    // Blend mode 3 is function 2 plus one, as in the GetBlitBlendMode table.
    EXPECT_EQ(m_g2d->GetCachedBlitQuery().m_blendMode, k.blend ? 3u : 0u);
  }
  m_g2d->EndRendering();
}

TEST_F(Graphics2dTest, LinesGoldenIncludingOddCount) {
  for (u32 format : {RSBFormat_R5G6B5, RSBFormat_X8R8G8B8}) {
    SCOPED_TRACE(format);
    Start(12, 10, format);
    FillTarget(0);
    m_g2d->BeginRendering();
    m_g2d->SetClipRect(0, 0, 10, 10);
    m_g2d->SetColor(0xFFFF0000u);
    m_g2d->Translate(Fx(1), 0);
    // Pairs: a horizontal line, a vertical one cut by the clip, then one
    // vertex without a partner (the array ends right after it).
    std::vector<i16> v = {0, 1, 5, 1, 10, 2, 10, 6, 3, 3};
    m_g2d->SetVertexSource(2, G2dVertexType_Int16, 0, v.data());
    // Five vertices form two lines. The fifth has no partner and is skipped.
    m_g2d->DrawPrimitives(Primitive_LineList, 0, 5);
    m_g2d->EndRendering();
    EXPECT_EQ(m_g2d->GetCachedBlitQuery().m_kind, static_cast<u32>(BlitKind_Line));
    const u32 red = Stored(format, 0xFFFF0000u);
    // The end point is not drawn; the vertical line at x = 11 lies outside
    // the clip.
    ExpectTarget([&](u32 x, u32 y) -> u32 { return (y == 1 && x >= 1 && x < 6) ? red : 0; });
    Stop();
  }
}

// A line and then a rectangle in one frame: same formats and states, only
// the kind of operation differs, so the cached query must not serve the
// rectangle with the line's operation.
TEST_F(Graphics2dTest, LineThenRectangleInOneFrame) {
  Start(8, 6, RSBFormat_R5G6B5);
  FillTarget(0);
  m_g2d->BeginRendering();
  m_g2d->SetColor(0xFFFF0000u);
  const std::vector<i16> line = {0, 1, 6, 1};
  m_g2d->SetVertexSource(2, G2dVertexType_Int16, 0, line.data());
  m_g2d->DrawPrimitives(Primitive_LineList, 0, 2);
  // The cached query is checked after each draw, so a reused line operation would show as the
  // wrong kind.
  EXPECT_EQ(m_g2d->GetCachedBlitQuery().m_kind, static_cast<u32>(BlitKind_Line));
  FillRects({2, 3, 5, 5});
  EXPECT_EQ(m_g2d->GetCachedBlitQuery().m_kind, static_cast<u32>(BlitKind_FillRect));
  m_g2d->EndRendering();
  const u32 red = Stored(RSBFormat_R5G6B5, 0xFFFF0000u);
  ExpectTarget([&](u32 x, u32 y) -> u32 {
    if (y == 1 && x < 6) return red;
    if (x >= 2 && x < 5 && y >= 3 && y < 5) return red;
    return 0;
  });
}

TEST_F(Graphics2dTest, LineVertexTypes) {
  Start(8, 4, RSBFormat_R5G6B5);
  const std::vector<i8> v8 = {0, 0, 4, 0};
  const std::vector<i32> vf = {Fx(1.75), Fx(1), Fx(5), Fx(1)};
  // Components are counted per vertex, so with 4 components and a stride of 0 the first two of
  // every four values form a vertex.
  const std::vector<i16> strided = {0, 2, 99, 99, 6, 2, 99, 99};  // four components, two used
  m_g2d->BeginRendering();
  m_g2d->SetColor(0xFFFFFFFFu);
  m_g2d->SetVertexSource(2, G2dVertexType_Int8, 0, v8.data());
  m_g2d->DrawPrimitives(Primitive_LineList, 0, 2);
  m_g2d->SetVertexSource(2, G2dVertexType_Fixed, 0, vf.data());
  m_g2d->DrawPrimitives(Primitive_LineList, 0, 2);
  m_g2d->SetVertexSource(4, G2dVertexType_Int16, 0, strided.data());
  m_g2d->DrawPrimitives(Primitive_LineList, 0, 2);
  // Unknown type, one component, no data, negative first, other types:
  // nothing.
  m_g2d->SetVertexSource(2, 0x1234, 0, v8.data());
  m_g2d->DrawPrimitives(Primitive_LineList, 0, 2);
  m_g2d->SetVertexSource(1, G2dVertexType_Int8, 0, v8.data());
  m_g2d->DrawPrimitives(Primitive_LineList, 0, 2);
  m_g2d->SetVertexSource(2, G2dVertexType_Int8, 0, nullptr);
  m_g2d->DrawPrimitives(Primitive_LineList, 0, 2);
  m_g2d->SetVertexSource(2, G2dVertexType_Int8, 0, v8.data());
  m_g2d->DrawPrimitives(Primitive_LineList, -2, 4);
  // Primitive types 0 and 4 draw nothing.
  m_g2d->DrawPrimitives(0, 0, 2);
  m_g2d->DrawPrimitives(4, 0, 2);
  m_g2d->EndRendering();
  ExpectTarget([](u32 x, u32 y) -> u32 {
    // The int8 line from (0, 0) to (4, 0) covers x 0..3. The strided int16 line from (0, 2) to (6,
    // 2) covers x 0..5 on row 2.
    if (y == 0 && x < 4) return 0xFFFF;
    if (y == 1 && x >= 1 && x < 5) return 0xFFFF;  // 1.75 is pixel 1
    if (y == 2 && x < 6) return 0xFFFF;
    return 0;
  });
  EXPECT_EQ(AssertGetCount(), 0u);
}

TEST_F(Graphics2dTest, TransformedLinesGoThroughTheRasteriser) {
  Start(12, 12, RSBFormat_R5G6B5);
  FillTarget(0);
  m_g2d->BeginRendering();
  m_g2d->SetColor(0xFFFFFFFFu);
  m_g2d->Translate(Fx(6), Fx(2));
  m_g2d->Rotate(0x5A0000);
  // (0, 0)-(6, 0) turns into a vertical line down from (6, 2); the odd
  // trailing vertex is not read (the array ends after it).
  std::vector<i16> v = {0, 0, 6, 0, 1, 1};
  m_g2d->SetVertexSource(2, G2dVertexType_Int16, 0, v.data());
  m_g2d->DrawPrimitives(Primitive_LineList, 0, 3);
  m_g2d->EndRendering();
  u32 drawn = 0;
  for (u32 y = 0; y < 12; ++y) {
    for (u32 x = 0; x < 12; ++x) {
      if (Pixel(x, y) == 0) continue;
      ++drawn;
      EXPECT_EQ(x, 6u) << "pixel " << x << "," << y;
    }
  }
  // Only the column and a pixel count of 5 to 7 are checked, leaving room for how the rasteriser
  // treats the two ends.
  EXPECT_GE(drawn, 5u);
  EXPECT_LE(drawn, 7u);
}

TEST_F(Graphics2dTest, RectanglesUnderRotationAndPolygons) {
  Start(12, 12, RSBFormat_X8R8G8B8);
  FillTarget(0);
  m_g2d->BeginRendering();
  m_g2d->SetColor(0xFF0000FFu);
  // Rotated by 90 degrees about (8, 1): (0, 0)-(3, 2) covers x 6..7, y 1..3.
  m_g2d->Translate(Fx(8), Fx(1));
  m_g2d->Rotate(0x5A0000);
  FillRects({0, 0, 3, 2});
  m_g2d->LoadIdentity();
  // A square polygon of 16.16 vertices at (1, 6)-(4, 9).
  const std::vector<i32> square = {Fx(1), Fx(6), Fx(4), Fx(6), Fx(4), Fx(9), Fx(1), Fx(9)};
  m_g2d->SetVertexSource(2, G2dVertexType_Fixed, 0, square.data());
  m_g2d->DrawPrimitives(Primitive_Polygon, 0, 4);
  // Two vertices make no polygon, and the draw is dropped quietly.
  m_g2d->DrawPrimitives(Primitive_Polygon, 0, 2);  // too few vertices
  m_g2d->EndRendering();
  ExpectTarget([](u32 x, u32 y) -> u32 {
    if (x >= 6 && x < 8 && y >= 1 && y < 4) return 0xFF;
    if (x >= 1 && x < 4 && y >= 6 && y < 9) return 0xFF;
    return 0;
  });
  // The rasteriser keeps nothing of the draw bound.
  RasterContext* ctx = m_g2d->GetRasterContext();
  // No span code stays bound and the colour plane is back at row 0.
  EXPECT_FALSE(ctx->HasSpanCode());
  EXPECT_EQ(ctx->GetPlaneFirstRow(RasterPlane_Color), 0u);
  EXPECT_EQ(AssertGetCount(), 0u);
}

TEST_F(Graphics2dTest, ATargetThatShrankIsNotOverrun) {
  Start(16, 16, RSBFormat_R5G6B5);
  // The clip is derived now, for 16 x 16, but the target shrinks to 4 x 4 before the draws.
  m_g2d->BeginRendering();  // the effective clip is 16 x 16
  auto smaller = MakeImage(4, 4, RSBFormat_R5G6B5, [](u32, u32) { return 0u; });
  smaller->SetAsTarget();
  m_g2d->SetColor(0xFFFFFFFFu);
  FillRects({0, 0, 16, 16});
  auto image = MakeImage(8, 8, RSBFormat_R5G6B5, [](u32, u32) { return 0xFFFFu; });
  m_g2d->Blit(image.get(), 0, nullptr);
  m_g2d->EndRendering();
  void* bits = nullptr;
  i32 pitch = 0;
  ASSERT_TRUE(smaller->Lock(&bits, &pitch, 0, nullptr));
  // The first pixel is written, showing the draws reach the smaller target. Every write has to
  // stay inside its 4 x 4 pixels.
  EXPECT_EQ(static_cast<u16*>(bits)[0], 0xFFFFu);
  smaller->Unlock();
  // The window goes back as the target before the fixture shuts down.
  m_graphics->m_pWindowSurface->SetAsTarget();
}

// ---------------------------------------------------------------------------
// Images through the rasteriser and the compiled span programs

class Graphics2dShaderTest : public Graphics2dTest {
 protected:
  void SetUp() override {
#ifndef SV_SHADER_RECORD_DIR
    // The body is skipped before any member is set, which TearDown detects by the null manager.
    GTEST_SKIP() << "the span programs are not built (no ARM assembler)";
#else
    Graphics2dTest::SetUp();
    // The renderer installs its own span interpreter, so no hook may remain from before.
    SetInterpretSpanHook(nullptr);  // the renderer installs the interpreter
    RegisterShaderResourceKind();
    m_manager = new CResourceManager_v1();
    m_app->m_pResourceManager = m_manager;
    bigpack::Archive a;
    a.hasMetadata = true;
    std::string missing;
    // Every bank is added, and each raw program must be exactly one compiled record long, or the
    // archive is refused here.
    ASSERT_TRUE(fixtures::AddShaderBanks(&a.resources, &missing)) << missing;
    for (const bigpack::Resource& r : a.resources) {
      if (r.attribute == MimeKey_OctetStream) {
        ASSERT_EQ(r.data.size(), CompiledShader::kBytes) << std::hex << r.id;
      }
    }
    std::vector<u8> bytes;
    std::string error;
    ASSERT_TRUE(bigpack::WriteArchive(a, &bytes, &error)) << error;
    m_reader = new CBigFileReader();
    ASSERT_TRUE(m_reader->Open(new CMemoryFile(std::move(bytes))));
    // The reader is registered under its handle so the resource manager can be brought up on it
    // below.
    m_element = m_app->m_pRegistry->CreateElement(Handle_BigFileReader, m_reader, ClassId_CBigFileReader, 0);
    ASSERT_NE(m_element, nullptr);
    m_app->m_pRegistry->Register(m_element);
    ASSERT_TRUE(m_manager->Init(m_reader, 50, 10, true));
#endif
  }
  // The renderer stops first so it gives back its shader banks before the manager shuts down. The
  // reader is deleted after the base teardown, and the hook is cleared last.
  void TearDown() override {
    if (m_manager == nullptr) return;  // skipped
    Stop();
    m_manager->Shutdown();
    delete m_element;
    Graphics2dTest::TearDown();
    delete m_reader;
    UnregisterShaderResourceKind();
    SetInterpretSpanHook(nullptr);
  }

  // Returns 0 for an id the manager does not hold.
  u32 RefCount(u32 id) {
    CResource* r = nullptr;
    if (!m_manager->FindResource(id, &r) || r == nullptr) return 0;
    return r->GetRefCount();
  }

  CResourceManager_v1* m_manager = nullptr;
  CBigFileReader* m_reader = nullptr;
  CRegistryElement* m_element = nullptr;
};

TEST_F(Graphics2dShaderTest, RotatedBlitThroughTheCompiledRecord) {
  for (u32 format : {RSBFormat_R5G6B5, RSBFormat_X8R8G8B8}) {
    SCOPED_TRACE(format);
    Start(14, 10, format);
    FillTarget(0);
    auto image = MakeImage(4, 3, format, [&](u32 x, u32 y) { return ImagePixel(format, x, y); });
    m_g2d->BeginRendering();
    // Rotated by 90 degrees about (10, 2): image point (x, y) lands on
    // (10 - y, 2 + x), so the image covers x 7..9 and y 2..5.
    m_g2d->Translate(Fx(10), Fx(2));
    m_g2d->Rotate(0x5A0000);
    m_g2d->Blit(image.get(), 0, nullptr);
    m_g2d->EndRendering();
    ASSERT_NE(m_g2d->GetCompiledRecord(), nullptr);
    // The compiled record used for the draw is the one for the target's format.
    EXPECT_EQ(m_g2d->GetCompiledRecord()->GetAttribute(ShaderAttr_DstFormat), format);
    ExpectTarget([&](u32 x, u32 y) -> u32 {
      // Target pixel (x, y) shows texel (y - 2, 9 - x). For example, (9, 2) shows texel (0, 0).
      if (x >= 7 && x < 10 && y >= 2 && y < 6) return ImagePixel(format, y - 2, 9 - x);
      return 0;
    });
    // The shader bank was fetched for the draw and given back.
    EXPECT_EQ(RefCount(G2dShader_Copy), 1u);
    EXPECT_FALSE(image->IsLocked());
    EXPECT_EQ(AssertGetCount(), 0u);
    Stop();
  }
}

TEST_F(Graphics2dShaderTest, ScaledBlitWithFlipsSwapsTheTextureCoordinates) {
  for (u32 flip = 0; flip < 4; ++flip) {
    SCOPED_TRACE(flip);
    Start(10, 8, RSBFormat_X8R8G8B8);
    FillTarget(0);
    auto image = MakeImage(3, 2, RSBFormat_X8R8G8B8, [](u32 x, u32 y) { return ImagePixel(RSBFormat_X8R8G8B8, x, y); });
    m_g2d->BeginRendering();
    // The image is 6 pixels wide once scaled, at x 1..6, so the clip removes x 6, half of the last
    // image column.
    m_g2d->SetClipRect(0, 0, 6, 8);  // cuts the last image column
    m_g2d->Translate(Fx(1), Fx(1));
    m_g2d->Scale(Fx(2), Fx(2));
    m_g2d->Blit(image.get(), flip, nullptr);
    m_g2d->EndRendering();
    ExpectTarget([&](u32 x, u32 y) -> u32 {
      if (x < 1 || x >= 6 || y < 1 || y >= 5) return 0;
      // Each texel covers 2 x 2 pixels from (1, 1): pixel (5, 3) is texel (2, 1) before flipping.
      u32 i = (x - 1) / 2, j = (y - 1) / 2;
      if (flip & 1) i = 2 - i;
      if (flip & 2) j = 1 - j;
      return ImagePixel(RSBFormat_X8R8G8B8, i, j);
    });
    Stop();
  }
}

TEST_F(Graphics2dShaderTest, ScaledBlitOfASubRectangle) {
  Start(10, 8, RSBFormat_X8R8G8B8);
  FillTarget(0);
  auto image = MakeImage(4, 3, RSBFormat_X8R8G8B8, [](u32 x, u32 y) { return ImagePixel(RSBFormat_X8R8G8B8, x, y); });
  m_g2d->BeginRendering();
  m_g2d->Translate(Fx(1), Fx(2));
  m_g2d->Scale(Fx(2), Fx(2));
  // The 3 x 2 part is scaled to 6 x 4 at (1, 2). Pixel (6, 5) shows image texel (1 + 2, 1 + 1).
  const CRect part{1, 1, 3, 2};  // the image's last three columns of its last two rows
  m_g2d->Blit(image.get(), 0, &part);
  m_g2d->EndRendering();
  ExpectTarget([](u32 x, u32 y) -> u32 {
    if (x < 1 || x >= 7 || y < 2 || y >= 6) return 0;
    return ImagePixel(RSBFormat_X8R8G8B8, 1 + (x - 1) / 2, 1 + (y - 2) / 2);
  });
}

// Movie sprites fade by drawing their keyed images at a constant alpha under
// their scale and rotation: the keyed texels leave the target alone, the
// others are blended with alpha 0x8000 >> 8 = 128.
TEST_F(Graphics2dShaderTest, TransformedKeyedImageAtConstantAlpha) {
  struct Placement {
    const char* name;
    i32 scale;   // 16.16, 0: none
    i32 rotate;  // 16.16 degrees, 0: none
    // The texel drawn at target pixel (x, y), or false where none is.
    bool (*texel)(u32 x, u32 y, u32* tx, u32* ty);
  };
  // The image is 3 x 2, placed at (2, 1).
  const Placement placements[] = {
      {"scaled 2x", Fx(2), 0,
       [](u32 x, u32 y, u32* tx, u32* ty) {
         if (x < 2 || x >= 8 || y < 1 || y >= 5) return false;
         *tx = (x - 2) / 2;
         *ty = (y - 1) / 2;
         return true;
       }},
      {"rotated 90 degrees", 0, 0x5A0000,
       [](u32 x, u32 y, u32* tx, u32* ty) {  // image point (u, v) lands on (2 - v, 1 + u)
         if (x >= 2 || y < 1 || y >= 4) return false;
         *tx = y - 1;
         *ty = 1 - x;
         return true;
       }},
  };
  for (u32 format : {RSBFormat_R5G6B5, RSBFormat_X8R8G8B8}) {
    const bool r565 = format == RSBFormat_R5G6B5;
    // Texel (1, 0) is the key; the others are colours whose 6-bit green is 0
    // or 63, so that every way of widening it agrees.
    auto source = [r565](u32 x, u32 y) -> u32 {
      static const u32 kColours[2][3] = {{0xFFF8FC00u, 0xFFFF00FFu, 0xFF0000F8u},
                                         {0xFFF80000u, 0xFF08FCF8u, 0xFF00FC00u}};
      const u32 c = kColours[y][x];
      // For r5g6b5 the key colour 0xFFFF00FF stores as 0xF81F.
      return r565 ? Stored(RSBFormat_R5G6B5, c) : c;
    };
    const u32 background = r565 ? 0x07FFu : 0xFF00FCF8u;
    for (const Placement& p : placements) {
      SCOPED_TRACE(testing::Message() << std::hex << format << " " << p.name);
      Start(10, 6, format);
      FillTarget(background);
      auto image = MakeImage(3, 2, format, source);
      ASSERT_NE(image, nullptr);
      m_g2d->BeginRendering();
      m_g2d->Enable(G2dState_ColorKeyTest);
      m_g2d->Enable(G2dState_Blend);
      m_g2d->SetBlendFunction(G2dBlend_ConstAlphaInvConstAlphaAdd);
      // The 16-bit alpha 0x8000 is used as 0x80 for the blend.
      m_g2d->SetColor(0x8000, 0xFFFF, 0xFFFF, 0xFFFF);
      m_g2d->Translate(Fx(2), Fx(1));
      // The rotation is applied before any scale, about the translated origin (2, 1).
      if (p.rotate != 0) m_g2d->Rotate(p.rotate);
      if (p.scale != 0) m_g2d->Scale(p.scale, p.scale);
      m_g2d->Blit(image.get(), 0, nullptr);
      m_g2d->EndRendering();
      ASSERT_NE(m_g2d->GetCompiledRecord(), nullptr);
      ExpectTarget([&](u32 x, u32 y) -> u32 {
        u32 tx = 0, ty = 0;
        if (!p.texel(x, y, &tx, &ty)) return background;
        const u32 s = source(tx, ty);
        // The key is compared on the format's colour bits.
        if ((s & (r565 ? 0xFFFFu : 0xFFFFFFu)) == (r565 ? 0xF81Fu : 0xFF00FFu)) return background;
        return Pack(format, BlendRgb(ReadStored(format, s), ReadStored(format, background), 0x80));
      });
      // The keyed constant-alpha bank was used, and its reference count is back to one after the
      // draw.
      EXPECT_EQ(RefCount(G2dShader_ColorKeyConstAlpha), 1u);
      EXPECT_EQ(AssertGetCount(), 0u);
      Stop();
    }
  }
}

TEST_F(Graphics2dShaderTest, ColourKeyedRotatedBlitAndTheChosenShader) {
  Start(8, 8, RSBFormat_R5G6B5);
  FillTarget(0x0001);
  // The keyed texels lie on the diagonal; the others are green.
  auto image = MakeImage(2, 2, RSBFormat_R5G6B5, [](u32 x, u32 y) { return x == y ? 0xF81Fu : 0x07E0u; });
  m_g2d->BeginRendering();
  m_g2d->Enable(G2dState_ColorKeyTest);
  m_g2d->Translate(Fx(4), Fx(2));
  m_g2d->Rotate(0x5A0000);
  m_g2d->Blit(image.get(), 0, nullptr);
  m_g2d->EndRendering();
  // (x, y) -> (4 - y, 2 + x): texel (j - 2, 3 - i) at pixel (i, j).
  ExpectTarget([](u32 x, u32 y) -> u32 {
    if (x < 2 || x >= 4 || y < 2 || y >= 4) return 0x0001;
    const u32 tx = y - 2, ty = 3 - x;
    return tx == ty ? 0x0001u : 0x07E0u;
  });
  // The keyed draw went through the colour-key bank.
  EXPECT_EQ(RefCount(G2dShader_ColorKey), 1u);

  // Alpha test without blending has no shader: nothing is drawn.
  FillTarget(0);
  m_g2d->BeginRendering();
  m_g2d->Disable(G2dState_ColorKeyTest);
  m_g2d->Enable(G2dState_AlphaTest);
  m_g2d->Rotate(0x5A0000);
  m_g2d->Blit(image.get(), 0, nullptr);
  m_g2d->EndRendering();
  ExpectTarget([](u32, u32) { return 0u; });
}

TEST_F(Graphics2dShaderTest, TheSetShaderIsUsedForEveryImage) {
  Start(6, 6, RSBFormat_X8R8G8B8);
  FillTarget(0);
  CShader_MGL shader;
  // A single recorded copy program for x8r8g8b8 targets.
  const std::vector<u8> record = fixtures::ReadShaderRecord("span_x8r8g8b8_copy");
  CArrayInputStream stream;
  ASSERT_TRUE(stream.Open(record.data(), static_cast<u32>(record.size())));
  ASSERT_TRUE(shader.Load(&stream, MimeKey_OctetStream));
  auto image = MakeImage(2, 2, RSBFormat_X8R8G8B8, [](u32 x, u32 y) { return ImagePixel(RSBFormat_X8R8G8B8, x, y); });
  m_g2d->SetShader(&shader);
  // With the shader in use, even an image that is only translated is drawn by the rasteriser and
  // the shader's record.
  m_g2d->UseShader(1);
  m_g2d->BeginRendering();
  m_g2d->Translate(Fx(1), Fx(2));  // untransformed, yet through the shader
  m_g2d->Blit(image.get(), 0, nullptr);
  m_g2d->EndRendering();
  EXPECT_EQ(m_g2d->GetCompiledRecord(), shader.GetCurrent());
  ExpectTarget([](u32 x, u32 y) -> u32 {
    if (x >= 1 && x < 3 && y >= 2 && y < 4) return ImagePixel(RSBFormat_X8R8G8B8, x - 1, y - 2);
    return 0;
  });
  // A shader without a record for the formats draws nothing.
  FillTarget(0);
  // The loaded shader holds only the x8r8g8b8 copy record, so an r5g6b5 source finds none.
  auto other = MakeImage(2, 2, RSBFormat_R5G6B5, [](u32, u32) { return 0xFFFFu; });
  m_g2d->BeginRendering();
  m_g2d->Blit(other.get(), 0, nullptr);
  m_g2d->EndRendering();
  EXPECT_EQ(m_g2d->GetCompiledRecord(), nullptr);
  ExpectTarget([](u32, u32) { return 0u; });
  // The renderer is shut down while the local shader still exists, because the fixture's Stop
  // would otherwise run after the shader had gone out of scope.
  m_g2d->Shutdown();
}

TEST_F(Graphics2dTest, RotatedBlitWithoutShadersDrawsNothing) {
  // This fixture loads no shader banks, so a rotated image has no program to draw with, whatever
  // its flips.
  Start(6, 6, RSBFormat_R5G6B5);
  FillTarget(0);
  auto image = MakeImage(2, 2, RSBFormat_R5G6B5, [](u32, u32) { return 0xFFFFu; });
  m_g2d->BeginRendering();
  m_g2d->Translate(Fx(3), Fx(3));
  m_g2d->Rotate(0x5A0000);
  m_g2d->Blit(image.get(), 3, nullptr);
  m_g2d->EndRendering();
  ExpectTarget([](u32, u32) { return 0u; });
  EXPECT_FALSE(image->IsLocked());
  EXPECT_EQ(AssertGetCount(), 0u);
}

// ---------------------------------------------------------------------------
// Singleton

TEST_F(Graphics2dTest, GetInstanceMakesTheRendererOnce) {
  // The first call creates the renderer and records it in the application and in the singleton
  // table. Later calls return the same object.
  ICGraphics2d* g = ICGraphics2d::GetInstance();
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(ICGraphics2d::GetInstance(), g);
  EXPECT_EQ(m_app->m_pGraphics2d, static_cast<void*>(g));
  EXPECT_EQ(static_cast<ICGraphics2d*>(CSingleton::Find(ClassId_ICGraphics2d)), g);
  EXPECT_NE(dynamic_cast<CGraphics2d_Lite*>(g), nullptr);
  EXPECT_EQ(g->GetAbstraction(), GraphicsAbstraction_Software);
  // Deleting the renderer removes it from both the application and the singleton table.
  delete g;
  EXPECT_EQ(m_app->m_pGraphics2d, nullptr);
  EXPECT_EQ(CSingleton::Find(ClassId_ICGraphics2d), nullptr);
  EXPECT_EQ(AssertGetCount(), 0u);
}

TEST(Graphics2dSingleton, NoApplicationNoInstance) {
  // A plain test, so no G2dApp exists, and GetInstance creates nothing without an application.
  ASSERT_EQ(CApp::GetInstance(), nullptr);
  EXPECT_EQ(ICGraphics2d::GetInstance(), nullptr);
}

}  // namespace
