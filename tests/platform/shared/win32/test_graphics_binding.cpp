// The graphics binding of the platform layer on the headless host: the
// platform factories, CGraphics_WinMobile (initialisation parameters,
// re-initialisation, shutdown, the "Graphics" listener), the DirectDraw
// device (clear, present, scaled presentation with its border) and the
// DirectDraw window surface (creation lists, format detection, locks).
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "BlitRegister.h"
#include "BlitUtil.h"
#include "CCore_Win32.h"
#include "CEventListener.h"
#include "CGraphics2d_Lite.h"
#include "CGraphics_DDraw.h"
#include "CGraphics_WinMobile.h"
#include "CRenderSurface.h"
#include "CRenderSurface_DDraw_Window_WinMobile.h"
#include "Debug.h"
#include "EventIds.h"
#include "HostDDraw.h"
#include "HostFrames.h"
#include "HostScript.h"
#include "ICGraphics2d.h"
#include "PlatformFactories.h"
#include "RSBFormat.h"
#include "TestApp.h"

namespace {

using Window = CRenderSurface_DDraw_Window_WinMobile;

constexpr u32 kOne = 0x10000;

// Parameter lists of ICGraphics::Init.
std::vector<u32> Params(std::initializer_list<u32> pairs) {
  std::vector<u32> list(pairs);
  list.push_back(0);
  return list;
}

std::vector<RenderSurfaceParam> List(std::initializer_list<RenderSurfaceParam> pairs) {
  std::vector<RenderSurfaceParam> list(pairs);
  list.push_back({});
  return list;
}

// The headless host (display 240 x 320 by default), an application with
// the event registry, the device services, and a fresh blit registry.
class BindingTest : public ::testing::Test {
 protected:
  void StartHost(HostPixelFormat format = HostPixelFormat::R5G6B5, i32 width = 240, i32 height = 320) {
    HostConfig config;
    config.backend = HostBackend::Headless;
    config.screenWidth = width;
    config.screenHeight = height;
    config.displayFormat = format;
    ASSERT_TRUE(HostInit(config));
  }
  void SetUp() override {
    AssertReset();
    CBlitUtil::DestroyInstance();
    StartHost();
    m_app = std::make_unique<CTestApp>();
    ASSERT_EQ(m_app->Init(), 0);
    m_core = std::make_unique<CCore_Win32>(nullptr);
  }
  void TearDown() override {
    if (m_graphics != nullptr) {
      m_graphics->Shutdown();
      delete m_graphics;
      m_graphics = nullptr;
    }
    m_core.reset();
    m_app.reset();
    CBlitUtil::DestroyInstance();
    HostShutdown();
    AssertReset();
  }

  // The graphics singleton of the binding, made through ICGraphics::GetInstance.
  CGraphics_WinMobile* Graphics() {
    if (m_graphics == nullptr) {
      m_graphics = dynamic_cast<CGraphics_WinMobile*>(ICGraphics::GetInstance());
      EXPECT_NE(m_graphics, nullptr);
    }
    return m_graphics;
  }
  bool Init(const std::vector<u32>& params) { return Graphics()->Init(params.data()); }
  Window* WindowSurface() { return dynamic_cast<Window*>(m_graphics->m_pWindowSurface); }

  // Writes value at (x, y) of the window surface's colour plane (16-bit).
  static void Poke16(Window* w, u32 x, u32 y, u16 value) {
    void* bits = nullptr;
    i32 pitch = 0;
    ASSERT_TRUE(w->Lock(&bits, &pitch, 0, nullptr));
    std::memcpy(static_cast<u8*>(bits) + static_cast<i64>(y) * pitch + x * 2, &value, 2);
    w->Unlock();
  }
  static u16 Peek16(Window* w, u32 x, u32 y) {
    void* bits = nullptr;
    i32 pitch = 0;
    u16 value = 0;
    EXPECT_TRUE(w->Lock(&bits, &pitch, 0, nullptr));
    if (bits != nullptr) std::memcpy(&value, static_cast<u8*>(bits) + static_cast<i64>(y) * pitch + x * 2, 2);
    w->Unlock();
    return value;
  }
  static HostFrame LastFrame() {
    HostFrame frame;
    EXPECT_TRUE(HostLastFrame(&frame));
    return frame;
  }
  // Whether the drawing memory is locked (DirectDraw allows one lock).
  static bool DrawingMemoryBusy(Window* w) {
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof desc;
    const HRESULT hr = w->m_ddSurface2->Lock(nullptr, &desc, DDLOCK_WAITNOTBUSY, nullptr);
    if (SUCCEEDED(hr)) w->m_ddSurface2->Unlock(nullptr);
    return hr == DDERR_SURFACEBUSY;
  }

  std::unique_ptr<CTestApp> m_app;
  std::unique_ptr<CCore_Win32> m_core;
  CGraphics_WinMobile* m_graphics = nullptr;
};

// ---------------------------------------------------------------------------
// Factories

TEST_F(BindingTest, RenderSurfaceFactoryTable) {
  struct Case {
    u32 abstraction, type, targetability;
    bool beforeInit;  // a surface without the DirectDraw device
    bool afterInit;   // with it
    bool window;      // the surface is a DirectDraw window surface
  };
  const Case cases[] = {
      {2, 0, 0, true, true, false},   {2, 0, 1, true, true, false},   {2, 0, 2, false, false, false},
      {2, 0, 3, false, false, false}, {2, 1, 1, false, false, false}, {1, 0, 3, false, false, false},
      {1, 1, 3, false, true, true},   {1, 1, 2, false, true, true},   {0, 1, 3, false, true, true},
  };
  for (bool initialised : {false, true}) {
    if (initialised) {
      ASSERT_TRUE(Init(Params({})));
    }
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "init " << initialised << " (" << c.abstraction << ", " << c.type << ", "
                                      << c.targetability << ")");
      std::unique_ptr<ICRenderSurface> s(CreateRenderSurface(c.abstraction, c.type, c.targetability));
      EXPECT_EQ(s != nullptr, initialised ? c.afterInit : c.beforeInit);
      if (s == nullptr) continue;
      if (c.window) {
        EXPECT_NE(dynamic_cast<Window*>(s.get()), nullptr);
        EXPECT_EQ(s->GetAbstraction(), GraphicsAbstraction_Hardware);
      } else {
        EXPECT_NE(dynamic_cast<CRenderSurface_SW_OffScreen*>(s.get()), nullptr);
      }
    }
  }
}

TEST_F(BindingTest, ProgramFactories) {
  for (int i = 0; i < 3; ++i) EXPECT_EQ(CreateOffScreenSurface(), nullptr);

  // The graphics singleton is the binding's front.
  ICGraphics* front = ICGraphics::GetInstance();
  ASSERT_NE(front, nullptr);
  EXPECT_NE(dynamic_cast<CGraphics_WinMobile*>(front), nullptr);
  EXPECT_EQ(CSingleton::Find(ClassId_ICGraphics), static_cast<CSingleton*>(front));
  m_graphics = static_cast<CGraphics_WinMobile*>(front);

  std::unique_ptr<ICGraphics2d> g2d(CreateGraphics2d());
  EXPECT_NE(dynamic_cast<CGraphics2d_Lite*>(g2d.get()), nullptr);

  // The empty platform service: a singleton whose operations do nothing.
  ICMoviePlayer* service = CreateNullPlatformService();
  ASSERT_NE(service, nullptr);
  EXPECT_EQ(CSingleton::Find(0xF0F714A2), static_cast<CSingleton*>(service));
  EXPECT_FALSE(service->ReservedQuery(1));
  service->ReservedOperation();
  EXPECT_FALSE(service->ReservedState());
  m_app->m_pPlatformService1 = service;
  delete service;
  EXPECT_EQ(m_app->m_pPlatformService1, nullptr);
  EXPECT_EQ(CSingleton::Find(0xF0F714A2), nullptr);
  EXPECT_EQ(AssertGetCount(), 0u);
}

// ---------------------------------------------------------------------------
// CGraphics_WinMobile

TEST_F(BindingTest, InitUnscaledBringsBothAbstractionsUp) {
  ASSERT_TRUE(Init(Params({1, 77})));
  CGraphics_WinMobile* g = m_graphics;
  EXPECT_EQ(g->m_isInitialized, 1);
  EXPECT_EQ(g->m_isInitializedSoftware, 1);
  EXPECT_EQ(g->m_isInitializedHardware, 1);
  EXPECT_EQ(g->m_param1, 77u);
  EXPECT_EQ(g->m_scaledRendering, 0);
  ASSERT_NE(g->m_pListener, nullptr);
  EXPECT_EQ(g->m_pListener->GetHandle(), NameToHandle("Graphics"));

  // The devices.
  ASSERT_NE(g->GetDeviceName(1), nullptr);
  EXPECT_STREQ(g->GetDeviceName(1)->GetBuffer(), "DirectDraw");
  EXPECT_STREQ(g->GetDeviceName(2)->GetBuffer(), "VID 1.0");
  const GraphicsCaps* caps = g->GetCaps(1);
  ASSERT_NE(caps, nullptr);
  EXPECT_EQ(caps->abstraction, 1u);
  for (u32 w : caps->limits) EXPECT_EQ(w, 2048u);
  EXPECT_EQ(caps->flag, 1u);
  EXPECT_EQ(caps->limits2[0], 1024u);

  // The window surface: the target, r5g6b5 like the display, 240 x 320,
  // created with swap effect copy + retain, full screen and lockable.
  Window* w = WindowSurface();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(g->GetTargetSurface(), static_cast<CRenderSurface*>(w));
  EXPECT_EQ(static_cast<CGraphics_DDraw*>(g->m_hal)->GetTargetSurface(), static_cast<CRenderSurface*>(w));
  EXPECT_EQ(g->GetFormat(), static_cast<u32>(RSBFormat_R5G6B5));
  EXPECT_EQ(w->m_flags, 0x80011E4Eu);
  EXPECT_FALSE(w->OwnsColorPlane());
  u32 width = 0, height = 0;
  ASSERT_TRUE(w->GetSize(&width, &height));
  EXPECT_EQ(width, 240u);
  EXPECT_EQ(height, 320u);
  RenderSurfaceDesc desc;
  ASSERT_TRUE(w->GetDesc(&desc));
  EXPECT_EQ(desc.m_abstraction, 1u);
  EXPECT_EQ(desc.m_type, 1u);
  EXPECT_EQ(desc.m_targetability, 3u);
  EXPECT_EQ(desc.m_swapEffect, 2u);

  // Unlocked, the colour plane has the display's format and size but no
  // memory at all.
  const CRenderSurfaceBuffer* plane = w->GetBuffer(ICRenderSurface::Color);
  ASSERT_NE(plane, nullptr);
  EXPECT_EQ(plane->GetFirstRow(), nullptr);
  EXPECT_EQ(plane->GetFormat(), static_cast<u32>(RSBFormat_R5G6B5));
  EXPECT_EQ(plane->GetWidth(), 240);

  // Clear values: colour 0, depth stored as 0 by the front (the device keeps
  // what it is given), stencil 0.
  EXPECT_EQ(g->m_clearColorPacked, 0u);
  EXPECT_EQ(g->m_clearDepth, 0u);
  EXPECT_EQ(static_cast<CGraphics_DDraw*>(g->m_hal)->m_clearDepth, 0x10000u);
  EXPECT_EQ(AssertGetCount(), 0u);
}

TEST_F(BindingTest, ScaledRenderingSwitchAndDisplayScale) {
  struct Case {
    const char* name;
    std::vector<u32> params;
    u8 scaled;
    bool owns;
    u32 planeWidth, planeHeight;
    i32 pointerX, pointerY;
  };
  const Case cases[] = {
      {"no parameters", Params({}), 0, false, 240, 320, kOne, kOne},
      {"key 2 = 0x100 has a zero low byte", Params({2, 0x100, 4, 2 * kOne, 5, 2 * kOne}), 0, false, 240, 320,
       kOne / 2, kOne / 2},
      {"key 2 = 1, scale (2, 2)", Params({2, 1, 4, 2 * kOne, 5, 2 * kOne}), 1, true, 120, 160, kOne / 2, kOne / 2},
      {"key 2 = 0x101, scale (1, 4)", Params({2, 0x101, 4, kOne, 5, 4 * kOne}), 1, true, 240, 80, kOne, kOne / 4},
      {"scale 1.0 with scaled rendering", Params({2, 1}), 1, false, 240, 320, kOne, kOne},
      {"unknown keys are skipped", Params({9, 5, 2, 3, 4, 2 * kOne, 5, 2 * kOne, 77, 1}), 3, true, 120, 160,
       kOne / 2, kOne / 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(Init(c.params));
    EXPECT_EQ(m_graphics->m_scaledRendering, c.scaled);
    Window* w = WindowSurface();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->OwnsColorPlane(), c.owns);
    EXPECT_EQ(m_graphics->m_scaleApplied, c.scaled != 0 ? 1 : 0);
    void* bits = nullptr;
    i32 pitch = 0;
    ASSERT_TRUE(w->Lock(&bits, &pitch, 0, nullptr));
    u32 width = 0, height = 0;
    EXPECT_TRUE(w->GetSize(&width, &height));
    EXPECT_EQ(width, c.planeWidth);
    EXPECT_EQ(height, c.planeHeight);
    EXPECT_NE(bits, nullptr);
    w->Unlock();
    // The device services map the stylus with the reciprocal scale.
    EXPECT_EQ(m_core->GetPointerScale()->m_i, c.pointerX);
    EXPECT_EQ(m_core->GetPointerScale()->m_j, c.pointerY);
    m_graphics->Shutdown();
  }
  EXPECT_EQ(AssertGetCount(), 0u);
}

TEST_F(BindingTest, InitAgainShutsDownFirst) {
  ASSERT_TRUE(Init(Params({2, 1, 4, 2 * kOne, 5, 2 * kOne, 3, 0xFF00FF00})));
  ASSERT_TRUE(Init(Params({1, 5, 2, 1, 4, 3 * kOne, 5, 3 * kOne})));
  // Nothing of the first list is left.
  EXPECT_EQ(m_graphics->m_borderColor, 0xFF000000u);
  EXPECT_EQ(m_graphics->m_scale.m_i, static_cast<i32>(3 * kOne));
  EXPECT_EQ(m_graphics->m_param1, 5u);
  Window* w = WindowSurface();
  ASSERT_NE(w, nullptr);
  u32 width = 0, height = 0;
  ASSERT_TRUE(w->GetSize(&width, &height));
  EXPECT_EQ(width, 80u);
  EXPECT_EQ(height, 106u);
  EXPECT_EQ(m_graphics->GetTargetSurface(), static_cast<CRenderSurface*>(w));

  // The listener of the new initialisation creates the surface again on a
  // display change (the border is then due again).
  m_graphics->Present();
  EXPECT_EQ(m_graphics->m_scaleApplied, 0);
  m_app->HandleEvent(EventId_DisplayChanged, 0, 0);
  EXPECT_EQ(m_graphics->m_scaleApplied, 1);
  EXPECT_NE(w->m_ddSurface, nullptr);
  EXPECT_EQ(m_graphics->GetTargetSurface(), static_cast<CRenderSurface*>(w));
  EXPECT_EQ(AssertGetCount(), 0u);
}

TEST_F(BindingTest, ShutdownResetsEverything) {
  ASSERT_TRUE(Init(Params({1, 9, 2, 1, 3, 0xFF112233, 4, 2 * kOne, 5, 3 * kOne})));
  EXPECT_EQ(m_graphics->m_borderColor, 0xFF112233u);
  m_graphics->Shutdown();
  CGraphics_WinMobile* g = m_graphics;
  EXPECT_EQ(g->m_borderColor, 0xFF000000u);
  EXPECT_EQ(g->m_scale.m_i, static_cast<i32>(kOne));
  EXPECT_EQ(g->m_scale.m_j, static_cast<i32>(kOne));
  EXPECT_EQ(g->m_param1, 0u);
  EXPECT_EQ(g->m_scaledRendering, 0);
  EXPECT_EQ(g->m_scaleApplied, 0);
  EXPECT_EQ(g->m_isInitialized, 0);
  EXPECT_EQ(g->m_isInitializedSoftware, 0);
  EXPECT_EQ(g->m_isInitializedHardware, 0);
  EXPECT_EQ(g->m_pWindowSurface, nullptr);
  EXPECT_EQ(g->m_hal, nullptr);
  EXPECT_EQ(g->m_pListener, nullptr);
  EXPECT_EQ(g->m_pTarget, nullptr);
  EXPECT_EQ(g->GetDeviceName(1), nullptr);
  // Without a device no window surface is offered.
  EXPECT_EQ(CreateRenderSurface(1, 1, 3), nullptr);
  // A shut-down front handles no display change.
  m_app->HandleEvent(EventId_DisplayChanged, 0, 0);
  // And it initialises again.
  ASSERT_TRUE(Init(Params({})));
  EXPECT_EQ(AssertGetCount(), 0u);
}

TEST_F(BindingTest, DisplayChangedRetargetsTheWindowSurface) {
  ASSERT_TRUE(Init(Params({})));
  Window* w = WindowSurface();
  ASSERT_NE(w, nullptr);

  // Something else is the target meanwhile.
  CRenderSurface_SW_OffScreen other;
  const auto list = List({{ParamId_Width, 8}, {ParamId_Height, 8}, {ParamId_ColorBufferFormat, RSBFormat_R5G6B5}});
  ASSERT_TRUE(other.Create(list.data()));
  other.SetAsTarget();
  ASSERT_EQ(m_graphics->GetTargetSurface(), static_cast<CRenderSurface*>(&other));

  // The other subscriptions change nothing.
  IDirectDrawSurface* primary = w->m_ddSurface;
  m_app->HandleEvent(EventId_LayoutChanged, 0, 0);
  m_app->HandleEvent(EventId_AppResume, 0, 0);
  EXPECT_EQ(w->m_ddSurface, primary);
  EXPECT_EQ(m_graphics->GetTargetSurface(), static_cast<CRenderSurface*>(&other));

  // The phone turns: the display is now 320 x 240.
  ASSERT_TRUE(HostScriptScreenSize(0, 320, 240));
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
  }
  m_app->HandleEvent(EventId_DisplayChanged, 0, 0);
  EXPECT_EQ(WindowSurface(), w);
  EXPECT_EQ(m_graphics->GetTargetSurface(), static_cast<CRenderSurface*>(w));
  u32 width = 0, height = 0;
  ASSERT_TRUE(w->GetSize(&width, &height));
  EXPECT_EQ(width, 320u);
  EXPECT_EQ(height, 240u);
  EXPECT_NE(w->m_flags & ICRS_Flag_Created, 0u);

  // Frames are drawn at the new size.
  Poke16(w, 319, 239, 0x07E0);
  m_graphics->Present();
  const HostFrame frame = LastFrame();
  EXPECT_EQ(frame.width, 320u);
  EXPECT_EQ(HostFrameRgb(frame, 319, 239), 0x00FF00u);
  EXPECT_EQ(AssertGetCount(), 0u);
}

TEST_F(BindingTest, InitFailuresLeaveEverythingShutDown) {
  struct Case {
    const char* name;
    std::vector<u32> params;
  };
  // Scales the presentation cannot show, which enlarges by whole factors of
  // 1 to 8 only: no quotient, a plane larger than the display, fractions
  // (every frame would stay blank), factors above 8.
  const Case cases[] = {
      {"scale x 0", Params({2, 1, 4, 0, 5, kOne})},
      {"scale y negative", Params({2, 1, 4, kOne, 5, 0xFFFF0000})},
      {"scale 0.5", Params({2, 1, 4, kOne / 2, 5, kOne / 2})},
      {"scale 1.5", Params({2, 1, 4, kOne * 3 / 2, 5, kOne * 3 / 2})},
      {"scale (2, 2.25)", Params({2, 1, 4, 2 * kOne, 5, 2 * kOne + kOne / 4})},
      {"scale 9", Params({2, 1, 4, 9 * kOne, 5, 9 * kOne})},
      {"scale above the display", Params({2, 1, 4, 400 * kOne, 5, kOne})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(Init(c.params));
    EXPECT_EQ(m_graphics->m_isInitialized, 0);
    EXPECT_EQ(m_graphics->m_isInitializedSoftware, 0);
    EXPECT_EQ(m_graphics->m_hal, nullptr);
    EXPECT_EQ(m_graphics->m_pWindowSurface, nullptr);
    EXPECT_EQ(m_graphics->m_pListener, nullptr);
    EXPECT_EQ(m_graphics->m_pTarget, nullptr);
    EXPECT_EQ(m_graphics->m_scale.m_i, static_cast<i32>(kOne));
  }
  // CCore refuses the zero scale with its assertion; nothing else asserts.
  EXPECT_EQ(AssertGetCount(), 1u);
  EXPECT_STREQ(AssertGetLastExpression(), "displayScale != 0");
}

TEST_F(BindingTest, WindowSurfaceRefusesAScaleThatIsNotAWholeFactor) {
  // The front's scale changes under a surface made at (2, 2): the next
  // creation (as on a display change) refuses it and leaves the surface
  // destroyed; a whole factor builds it again.
  ASSERT_TRUE(Init(Params({2, 1, 4, 2 * kOne, 5, 2 * kOne})));
  Window* w = WindowSurface();
  ASSERT_NE(w, nullptr);
  m_graphics->m_scale.Set(kOne * 3 / 2, kOne * 3 / 2);
  EXPECT_FALSE(w->Create(kWindowSurfaceParams));
  EXPECT_EQ(w->m_ddSurface, nullptr);
  EXPECT_EQ(w->m_ddSurface2, nullptr);
  EXPECT_EQ(w->m_flags & ICRS_Flag_Created, 0u);
  m_graphics->m_scale.Set(3 * kOne, 4 * kOne);
  ASSERT_TRUE(w->Create(kWindowSurfaceParams));
  u32 width = 0, height = 0;
  ASSERT_TRUE(w->GetSize(&width, &height));
  EXPECT_EQ(width, 80u);
  EXPECT_EQ(height, 80u);
  EXPECT_EQ(AssertGetCount(), 0u);
}

// ---------------------------------------------------------------------------
// The window surface

TEST_F(BindingTest, WindowSurfaceCreationLists) {
  ASSERT_TRUE(Init(Params({})));
  Window* w = WindowSurface();
  struct Case {
    const char* name;
    std::vector<RenderSurfaceParam> list;
    bool ok;
  };
  const Case cases[] = {
      {"the binding's list", List({{3, 1}, {4, 1}, {6, 0}}), true},
      {"the display's format asked for", List({{3, 1}, {6, RSBFormat_R5G6B5}}), true},
      {"mip-mappable false, unknown ids", List({{3, 1}, {5, 0}, {99, 7}, {9, 0xFF00FF}, {6, 0}}), true},
      {"depth plane", List({{3, 1}, {6, 0}, {7, RSBFormat_Z32}}), true},
      {"without full screen", List({{4, 1}, {6, 0}}), false},
      {"full screen 0", List({{3, 0}, {6, 0}}), false},
      {"full screen 0x100 (low byte 0)", List({{3, 0x100}, {6, 0}}), false},
      {"a width", List({{3, 1}, {1, 240}, {6, 0}}), false},
      {"a height", List({{3, 1}, {6, 0}, {2, 320}}), false},
      {"mip-mappable", List({{3, 1}, {5, 1}, {6, 0}}), false},
      {"without colour format", List({{3, 1}, {4, 1}}), false},
      {"another colour format", List({{3, 1}, {6, RSBFormat_A8R8G8B8}}), false},
      {"x8r8g8b8 on an r5g6b5 display", List({{3, 1}, {6, RSBFormat_X8R8G8B8}}), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(w->Create(c.list.data()), c.ok);
    if (c.ok) {
      EXPECT_NE(w->m_ddSurface, nullptr);
      EXPECT_NE(w->m_ddSurface2, nullptr);
      EXPECT_NE(w->m_flags & ICRS_Flag_Created, 0u);
      EXPECT_EQ(w->GetFormat(), static_cast<u32>(RSBFormat_R5G6B5));
    } else {
      // Destroyed: no DirectDraw surfaces, no planes, only the kept bits.
      EXPECT_EQ(w->m_ddSurface, nullptr);
      EXPECT_EQ(w->m_ddSurface2, nullptr);
      EXPECT_EQ(w->GetBuffer(ICRenderSurface::Color), nullptr);
      EXPECT_EQ(w->m_flags & ~ICRS_Mask_KeptByDestroy, 0u);
      EXPECT_FALSE(w->GetSize(nullptr, nullptr));
      void* bits = &w;
      i32 pitch = 5;
      EXPECT_FALSE(w->Lock(&bits, &pitch, 0, nullptr));
      EXPECT_EQ(bits, nullptr);
      EXPECT_EQ(pitch, 0);
    }
  }
  // A surface that does not exist yet cannot be the target either.
  EXPECT_EQ(m_graphics->GetTargetSurface(), nullptr);
  EXPECT_EQ(AssertGetCount(), 0u);
}

TEST(WindowSurfaceFormat, DetectedFromTheDirectDrawPixelFormat) {
  struct Case {
    u32 bits, r, g, b;
    u32 format;
  };
  const Case cases[] = {
      {16, 0xF800, 0x07E0, 0x001F, RSBFormat_R5G6B5},   {32, 0xFF0000, 0x00FF00, 0x0000FF, RSBFormat_X8R8G8B8},
      {16, 0x7C00, 0x03E0, 0x001F, 0},                  {16, 0x001F, 0x07E0, 0xF800, 0},
      {24, 0xFF0000, 0x00FF00, 0x0000FF, 0},            {32, 0x0000FF, 0x00FF00, 0xFF0000, 0},
      {32, 0xF800, 0x07E0, 0x001F, 0},                  {0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    DDPIXELFORMAT pf{};
    pf.dwSize = sizeof pf;
    pf.dwFlags = DDPF_RGB;
    pf.dwRGBBitCount = c.bits;
    pf.dwRBitMask = c.r;
    pf.dwGBitMask = c.g;
    pf.dwBBitMask = c.b;
    EXPECT_EQ(Window::DetectFormat(pf), c.format) << c.bits << " bits, red 0x" << std::hex << c.r;
  }
}

TEST_F(BindingTest, ThirtyTwoBitDisplay) {
  HostShutdown();
  StartHost(HostPixelFormat::X8R8G8B8);
  ASSERT_TRUE(Init(Params({})));
  Window* w = WindowSurface();
  EXPECT_EQ(w->GetFormat(), static_cast<u32>(RSBFormat_X8R8G8B8));
  EXPECT_EQ(m_graphics->GetFormat(), static_cast<u32>(RSBFormat_X8R8G8B8));
  m_graphics->SetClearColor(0xFF336699u);
  m_graphics->Clear(GraphicsClear_Color);
  m_graphics->Present();
  EXPECT_EQ(HostFrameRgb(LastFrame(), 10, 10), 0x336699u);
  const auto r5g6b5 = List({{3, 1}, {6, RSBFormat_R5G6B5}});
  EXPECT_FALSE(w->Create(r5g6b5.data()));
  EXPECT_EQ(AssertGetCount(), 0u);
}

TEST_F(BindingTest, NestedLocksUnlockTheDrawingMemoryWithTheLast) {
  for (bool scaled : {false, true}) {
    SCOPED_TRACE(scaled ? "scaled" : "unscaled");
    ASSERT_TRUE(Init(scaled ? Params({2, 1, 4, 2 * kOne, 5, 2 * kOne}) : Params({})));
    Window* w = WindowSurface();
    void* a = nullptr;
    void* b = nullptr;
    i32 pitchA = 0, pitchB = 0;
    ASSERT_TRUE(w->Lock(&a, &pitchA, 0, nullptr));
    const CRect rect{10, 20, 4, 4};
    ASSERT_TRUE(w->Lock(&b, &pitchB, 0, &rect));
    EXPECT_EQ(w->GetLockCount(), 2u);
    EXPECT_EQ(pitchA, pitchB);
    EXPECT_EQ(static_cast<u8*>(b), static_cast<u8*>(a) + 20 * pitchA + 10 * 2);
    EXPECT_EQ(DrawingMemoryBusy(w), !scaled);

    w->Unlock();
    EXPECT_TRUE(w->IsLocked());
    EXPECT_EQ(w->GetLockCount(), 1u);
    EXPECT_EQ(DrawingMemoryBusy(w), !scaled);
    EXPECT_NE(w->GetBuffer(ICRenderSurface::Color)->GetFirstRow(), nullptr);

    w->Unlock();
    EXPECT_FALSE(w->IsLocked());
    EXPECT_EQ(w->GetLockCount(), 0u);
    EXPECT_FALSE(DrawingMemoryBusy(w));
    // Without a colour plane of its own the plane lets go of the memory.
    EXPECT_EQ(w->GetBuffer(ICRenderSurface::Color)->GetFirstRow() == nullptr, !scaled);

    // An unlock too many changes nothing.
    w->Unlock();
    EXPECT_EQ(w->GetLockCount(), 0u);

    // A rectangle outside the surface takes no lock, and leaves the
    // drawing memory free for the next one.
    const CRect outside{230, 0, 20, 10};
    void* c = &a;
    i32 pitchC = 7;
    EXPECT_FALSE(w->Lock(&c, &pitchC, 0, &outside));
    EXPECT_EQ(c, nullptr);
    EXPECT_EQ(pitchC, 0);
    EXPECT_FALSE(w->IsLocked());
    EXPECT_FALSE(DrawingMemoryBusy(w));
    EXPECT_TRUE(w->Lock(&c, &pitchC, 0, nullptr));
    w->Unlock();

    // Destroying a locked surface gives the lock back.
    ASSERT_TRUE(w->Lock(&c, &pitchC, 0, nullptr));
    ASSERT_TRUE(w->Lock(&c, &pitchC, 0, nullptr));
    w->Destroy();
    EXPECT_FALSE(w->IsLocked());
    EXPECT_EQ(w->GetLockCount(), 0u);
    m_graphics->Shutdown();
  }
  EXPECT_EQ(AssertGetCount(), 0u);
}

// ---------------------------------------------------------------------------
// Clearing and presenting

// Fill operations for depth (z32) and stencil (s8) planes, which the
// built-in set has none of, so that clears of those planes show in them.
void FillZ32(const BlitFillDesc* d) {
  const u32 value = *static_cast<const u32*>(d->m_pColor);
  for (i32 y = 0; y < d->m_height; ++y) {
    for (i32 x = 0; x < d->m_width; ++x) std::memcpy(d->m_pDst + y * d->m_dstPitch + x * 4, &value, 4);
  }
}
void FillS8(const BlitFillDesc* d) {
  const u8 value = static_cast<u8>(*static_cast<const u32*>(d->m_pColor));
  for (i32 y = 0; y < d->m_height; ++y) std::memset(d->m_pDst + y * d->m_dstPitch, value, d->m_width);
}

u32 DepthAt(Window* w, i32 x, i32 y) {
  u32 v = 0;
  std::memcpy(&v, w->GetBuffer(ICRenderSurface::Depth)->GetPixel(x, y), 4);
  return v;
}
u8 StencilAt(Window* w, i32 x, i32 y) { return *w->GetBuffer(ICRenderSurface::Stencil)->GetPixel(x, y); }

TEST_F(BindingTest, ClearSelectsThePlanes) {
  for (bool scaled : {false, true}) {
    SCOPED_TRACE(scaled ? "scaled" : "unscaled");
    ASSERT_TRUE(Init(scaled ? Params({2, 1, 4, 2 * kOne, 5, 2 * kOne}) : Params({})));
    ASSERT_TRUE(RegisterBlitOp(BlitSrc_Any, RSBFormat_Z32, BlitColorKey_Off, 0, BlitBlend_None, BlitKind_FillRect,
                               &FillZ32));
    ASSERT_TRUE(RegisterBlitOp(BlitSrc_Any, RSBFormat_S8, BlitColorKey_Off, 0, BlitBlend_None, BlitKind_FillRect,
                               &FillS8));
    Window* w = WindowSurface();
    const std::vector<RenderSurfaceParam> list =
        List({{3, 1}, {4, 1}, {6, 0}, {7, RSBFormat_Z32}, {8, RSBFormat_S8}});
    ASSERT_TRUE(w->Create(list.data()));
    w->SetAsTarget();
    Poke16(w, 3, 4, 0x1234);
    m_graphics->SetClearColor(0xFFFF0000u);
    m_graphics->SetClearDepth(0x01020304u);
    m_graphics->SetClearStencil(0x5Au);
    const i32 last = scaled ? 119 : 239;
    const i32 bottom = scaled ? 159 : 319;

    // Depth alone: the depth plane, no colour.
    w->SetContentsPending();
    m_graphics->Clear(GraphicsClear_Depth);
    EXPECT_EQ(Peek16(w, 3, 4), 0x1234);
    EXPECT_EQ(DepthAt(w, 0, 0), 0x01020304u);
    EXPECT_EQ(DepthAt(w, last, bottom), 0x01020304u);
    EXPECT_EQ(StencilAt(w, 0, 0), 0u);
    EXPECT_EQ(w->m_flags & ICRS_Flag_ContentsPending, 0u);
    // Stencil alone: the stencil plane.
    m_graphics->Clear(GraphicsClear_Stencil);
    EXPECT_EQ(Peek16(w, 3, 4), 0x1234);
    EXPECT_EQ(StencilAt(w, last, bottom), 0x5Au);
    // Beginning a frame takes the contents as drawn anew too.
    w->SetContentsPending();
    m_graphics->BeginRendering();
    EXPECT_EQ(w->m_flags & ICRS_Flag_ContentsPending, 0u);
    m_graphics->EndRendering();

    // Colour: every pixel.
    m_graphics->Clear(GraphicsClear_Color);
    EXPECT_EQ(Peek16(w, 3, 4), 0xF800);
    EXPECT_EQ(Peek16(w, 0, 0), 0xF800);
    u32 width = 0, height = 0;
    ASSERT_TRUE(w->GetSize(&width, &height));
    EXPECT_EQ(Peek16(w, width - 1, height - 1), 0xF800);
    EXPECT_FALSE(w->IsLocked());
    m_graphics->Shutdown();
  }
  EXPECT_EQ(AssertGetCount(), 0u);
}

TEST_F(BindingTest, ClearInTheMiddleOfAFrameKeepsTheLock) {
  // A software surface (its locks do not nest) and the window surface.
  CRenderSurface_SW_OffScreen sw;
  const auto list = List({{ParamId_Width, 16}, {ParamId_Height, 8}, {ParamId_ColorBufferFormat, RSBFormat_R5G6B5}});
  ASSERT_TRUE(sw.Create(list.data()));
  void* bits = nullptr;
  i32 pitch = 0;
  ASSERT_TRUE(sw.Lock(&bits, &pitch, 0, nullptr));
  CColor blue;
  blue.SetARGB8(0xFF, 0, 0, 0xFF);
  RegisterBuiltinBlitOps();
  sw.Clear(ICRS_Clear_Color, &blue, 0, 0);
  EXPECT_TRUE(sw.IsLocked());
  EXPECT_EQ(*static_cast<u16*>(bits), 0x001F);
  sw.Unlock();
  // Unlocked, the clear locks and unlocks by itself.
  sw.Clear(ICRS_Clear_Color, &blue, 0, 0);
  EXPECT_FALSE(sw.IsLocked());

  ASSERT_TRUE(Init(Params({2, 1, 4, 2 * kOne, 5, 2 * kOne})));
  Window* w = WindowSurface();
  ASSERT_TRUE(w->Lock(&bits, &pitch, 0, nullptr));
  m_graphics->SetClearColor(0xFF00FF00u);
  m_graphics->Clear(GraphicsClear_Color);
  EXPECT_TRUE(w->IsLocked());
  EXPECT_EQ(w->GetLockCount(), 1u);
  EXPECT_EQ(*static_cast<u16*>(bits), 0x07E0);
  w->Unlock();
  EXPECT_FALSE(w->IsLocked());
  EXPECT_EQ(AssertGetCount(), 0u);
}

TEST_F(BindingTest, PresentUnscaledShowsTheDrawingMemory) {
  ASSERT_TRUE(Init(Params({})));
  Window* w = WindowSurface();
  m_graphics->SetClearColor(0xFF0000FFu);
  m_graphics->BeginRendering();
  m_graphics->Clear(GraphicsClear_All);
  Poke16(w, 0, 0, 0xF800);
  Poke16(w, 239, 319, 0x07E0);
  m_graphics->EndRendering();
  const u32 before = HostFrameCount();
  m_graphics->Present();
  EXPECT_EQ(HostFrameCount(), before + 1);
  const HostFrame frame = LastFrame();
  EXPECT_EQ(frame.width, 240u);
  EXPECT_EQ(frame.height, 320u);
  EXPECT_EQ(HostFrameRgb(frame, 0, 0), 0xFF0000u);
  EXPECT_EQ(HostFrameRgb(frame, 239, 319), 0x00FF00u);
  EXPECT_EQ(HostFrameRgb(frame, 100, 100), 0x0000FFu);
  EXPECT_EQ(AssertGetCount(), 0u);
}

TEST_F(BindingTest, PresentScaledPaintsTheBorderOnceAfterEachCreation) {
  // Scale (2, 2) on 240 x 320: a 120 x 160 plane covering the display.
  ASSERT_TRUE(Init(Params({2, 1, 3, 0xFFFF0000, 4, 2 * kOne, 5, 2 * kOne})));
  Window* w = WindowSurface();
  u32 width = 0, height = 0;
  ASSERT_TRUE(w->GetSize(&width, &height));
  EXPECT_EQ(width, 120u);
  EXPECT_EQ(height, 160u);
  Poke16(w, 0, 0, 0x07E0);
  Poke16(w, 119, 159, 0x001F);
  EXPECT_EQ(m_graphics->m_scaleApplied, 1);
  m_graphics->Present();
  EXPECT_EQ(m_graphics->m_scaleApplied, 0);
  HostFrame frame = LastFrame();
  for (u32 y : {0u, 1u}) {
    for (u32 x : {0u, 1u}) EXPECT_EQ(HostFrameRgb(frame, x, y), 0x00FF00u);
  }
  EXPECT_EQ(HostFrameRgb(frame, 2, 2), 0u);
  EXPECT_EQ(HostFrameRgb(frame, 238, 318), 0x0000FFu);
  EXPECT_EQ(HostFrameRgb(frame, 239, 319), 0x0000FFu);
  m_graphics->Shutdown();

  // Scale (3, 3): an 80 x 106 plane covers 240 x 318; the last two rows
  // show the border.
  ASSERT_TRUE(Init(Params({2, 1, 3, 0xFFFF0000, 4, 3 * kOne, 5, 3 * kOne})));
  w = WindowSurface();
  ASSERT_TRUE(w->GetSize(&width, &height));
  EXPECT_EQ(width, 80u);
  EXPECT_EQ(height, 106u);
  m_graphics->Present();
  frame = LastFrame();
  EXPECT_EQ(HostFrameRgb(frame, 5, 317), 0u);
  EXPECT_EQ(HostFrameRgb(frame, 5, 318), 0xFF0000u);
  EXPECT_EQ(HostFrameRgb(frame, 239, 319), 0xFF0000u);

  // Later presents only copy: what lies in the border rows of the drawing
  // memory stays.
  DDSURFACEDESC desc{};
  desc.dwSize = sizeof desc;
  ASSERT_TRUE(SUCCEEDED(w->m_ddSurface2->Lock(nullptr, &desc, DDLOCK_WAITNOTBUSY, nullptr)));
  const u16 marker = 0x07E0;
  std::memcpy(static_cast<u8*>(desc.lpSurface) + 319 * desc.lPitch + 7 * 2, &marker, 2);
  w->m_ddSurface2->Unlock(nullptr);
  m_graphics->Present();
  frame = LastFrame();
  EXPECT_EQ(HostFrameRgb(frame, 7, 319), 0x00FF00u);
  EXPECT_EQ(HostFrameRgb(frame, 8, 319), 0xFF0000u);

  // A display change creates the surface again: the border is painted again.
  m_app->HandleEvent(EventId_DisplayChanged, 0, 0);
  EXPECT_EQ(m_graphics->m_scaleApplied, 1);
  m_graphics->Present();
  EXPECT_EQ(HostFrameRgb(LastFrame(), 7, 319), 0xFF0000u);
  EXPECT_EQ(AssertGetCount(), 0u);
}

TEST_F(BindingTest, PresentOfOtherTargets) {
  ASSERT_TRUE(Init(Params({})));
  CRenderSurface_SW_OffScreen sw;
  const auto list = List({{ParamId_Width, 8}, {ParamId_Height, 8}, {ParamId_ColorBufferFormat, RSBFormat_R5G6B5}});
  ASSERT_TRUE(sw.Create(list.data()));
  sw.SetAsTarget();
  const u32 before = HostFrameCount();
  // A software off-screen target is left alone.
  m_graphics->Present();
  EXPECT_EQ(HostFrameCount(), before);
  EXPECT_EQ(AssertGetCount(), 0u);
  // A software window surface has no way to the display.
  sw.m_flags |= ICRS_Flag_Window;
  m_graphics->Present();
  EXPECT_EQ(HostFrameCount(), before);
  EXPECT_EQ(AssertGetCount(), 1u);
  EXPECT_STREQ(AssertGetLastExpression(), "FALSE");
  AssertReset();
  // Without a target nothing happens.
  sw.Destroy();
  EXPECT_EQ(m_graphics->GetTargetSurface(), nullptr);
  m_graphics->Present();
  EXPECT_EQ(HostFrameCount(), before);
  EXPECT_EQ(AssertGetCount(), 0u);
}

TEST_F(BindingTest, TheRendererDrawsThroughTheWindowSurface) {
  ASSERT_TRUE(Init(Params({2, 1, 4, 2 * kOne, 5, 2 * kOne})));
  ICGraphics2d* g2d = ICGraphics2d::GetInstance();
  ASSERT_NE(g2d, nullptr);
  ASSERT_TRUE(g2d->Init());
  m_graphics->SetClearColor(0xFF000000u);
  m_graphics->BeginRendering();
  g2d->BeginRendering();
  m_graphics->Clear(GraphicsClear_All);
  // A white rectangle from (10, 20) to (20, 30) of the 120 x 160 plane.
  const i16 corners[4] = {10, 20, 20, 30};
  g2d->SetColor(0xFFFFFFFFu);
  g2d->SetVertexSource(2, G2dVertexType_Int16, 0, corners);
  g2d->DrawPrimitives(Primitive_RectList, 0, 2);
  g2d->EndRendering();
  m_graphics->EndRendering();
  EXPECT_FALSE(WindowSurface()->IsLocked());
  m_graphics->Present();
  const HostFrame frame = LastFrame();
  // Plane pixel (15, 25) is the 2 x 2 block at (30, 50) of the display.
  for (u32 y : {50u, 51u}) {
    for (u32 x : {30u, 31u}) EXPECT_EQ(HostFrameRgb(frame, x, y), 0xFFFFFFu);
  }
  EXPECT_EQ(HostFrameRgb(frame, 10, 10), 0u);
  EXPECT_EQ(HostFrameRgb(frame, 50, 70), 0u);
  g2d->Shutdown();
  delete g2d;
  EXPECT_EQ(AssertGetCount(), 0u);
}

}  // namespace
