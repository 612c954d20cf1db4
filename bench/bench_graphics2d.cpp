// The 2-D renderer's overhead per draw: 16x16 sprite blits through
// CGraphics2d_Lite (translate, state check, cached operation look-up,
// clipping, locks) against calling the same blit operation directly with a
// descriptor, on a 240x320 memory target. Plain and colour-keyed copies, and
// 16x16 rectangle fills the same way.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

#include "BlitUtil.h"
#include "CApp.h"
#include "CGraphics2d_Lite.h"
#include "CGraphics_Memory.h"
#include "CHash.h"
#include "CRenderSurface.h"
#include "RSBFormat.h"

namespace {

// Every draw covers a kSprite x kSprite square, and NextPosition keeps its top-left corner within
// kWidth - kSprite = 224 and kHeight - kSprite = 304, so each sprite and rectangle lies wholly
// inside the target.
constexpr u32 kWidth = 240;
constexpr u32 kHeight = 320;
constexpr u32 kSprite = 16;

// A do-nothing application that registers itself through SetInstance and provides a singleton
// table, so the graphics objects built after it find an application instance.
class BenchApp : public CApp {
 public:
  BenchApp() {
    SetInstance(this);
    m_singletonTable = new CHash();
    m_singletonTable->Init(20, 20, true);
  }
  // Clears the instance it set, so no pointer to this destroyed object stays registered.
  ~BenchApp() override { SetInstance(nullptr); }
  i32 Init() override { return 0; }
  void Shutdown() override {}
  void Tick() override {}
  void HandleEvent(u32, u32, u32) override {}
};

// The memory device, the renderer and a 16x16 r5g6b5 sprite.
struct Scene {
  // Declared first, so the application is built before the device and renderer and destroyed after
  // them.
  BenchApp app;
  std::unique_ptr<CGraphics_Memory> graphics;
  std::unique_ptr<CGraphics2d_Lite> g2d;
  CRenderSurface_SW_OffScreen sprite;
  // Stays false if any step of the constructor fails; every benchmark then skips instead of
  // drawing.
  bool ok = false;

  Scene() {
    graphics = std::make_unique<CGraphics_Memory>(kWidth, kHeight, RSBFormat_R5G6B5);
    // Each failing step returns early, so later objects are only created once the earlier ones
    // have initialised.
    if (!graphics->Init(nullptr)) return;
    g2d = std::make_unique<CGraphics2d_Lite>();
    if (!g2d->Init()) return;
    // The list ends with a value-initialised entry after the three parameters.
    const RenderSurfaceParam list[] = {
        {ParamId_Width, kSprite}, {ParamId_Height, kSprite}, {ParamId_ColorBufferFormat, RSBFormat_R5G6B5}, {}};
    if (!sprite.Create(list)) return;
    void* bits = nullptr;
    i32 pitch = 0;
    if (!sprite.Lock(&bits, &pitch, 0, nullptr)) return;
    // Pixels are written with memcpy at y * pitch + x * 2 bytes, two bytes per r5g6b5 pixel; for
    // example (2,3) gets 0xF81F because 5 % 5 == 0, and (1,0) gets 0x1000 + 33 = 0x1021.
    for (u32 y = 0; y < kSprite; ++y) {
      for (u32 x = 0; x < kSprite; ++x) {
        const u16 v = static_cast<u16>((x + y) % 5 == 0 ? 0xF81F : 0x1000 + x * 33 + y);
        std::memcpy(static_cast<u8*>(bits) + y * pitch + x * 2, &v, 2);
      }
    }
    sprite.Unlock();
    ok = true;
  }
  // Rendering is ended if still open, the renderer is shut down before the device it draws to, and
  // the blit utility instance is destroyed last.
  ~Scene() {
    if (g2d) {
      if (g2d->HasRenderingBegun()) g2d->EndRendering();
      g2d->Shutdown();
    }
    g2d.reset();
    if (graphics) graphics->Shutdown();
    graphics.reset();
    CBlitUtil::DestroyInstance();
  }
};

// Sprite positions walk the target so that no two draws hit the same cache
// lines in a row.
inline void NextPosition(i32* x, i32* y) {
  *x += 37;
  // From x = 222, adding 37 gives 259 > 224, so x wraps to 35 and y moves down by 23.
  if (*x > static_cast<i32>(kWidth - kSprite)) {
    *x -= static_cast<i32>(kWidth - kSprite);
    *y += 23;
    // For example, y = 299 + 23 = 322 > 304 wraps to 18.
    if (*y > static_cast<i32>(kHeight - kSprite)) *y -= static_cast<i32>(kHeight - kSprite);
  }
}

void BM_Renderer_SpriteBlit(benchmark::State& state) {
  Scene scene;
  if (!scene.ok) {
    state.SkipWithError("set-up failed");
    return;
  }
  const bool keyed = state.range(0) != 0;
  CGraphics2d_Lite* g = scene.g2d.get();
  g->BeginRendering();
  // Enabled once before the loop, so every timed blit runs with the colour-key test on.
  if (keyed) g->Enable(G2dState_ColorKeyTest);
  i32 x = 0, y = 0;
  for (auto _ : state) {
    g->LoadIdentity();
    // Positions are passed in 16.16 fixed point; x = 35 becomes 35 << 16 = 0x230000.
    g->Translate(x << 16, y << 16);
    g->Blit(&scene.sprite, 0, nullptr);
    NextPosition(&x, &y);
  }
  g->EndRendering();
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Renderer_SpriteBlit)->Arg(0)->Arg(1)->ArgName("keyed");

// Looks up the same operation the renderer would use, then locks both surfaces once outside the
// loop, so each iteration costs only the operation call.
void BM_RawOp_SpriteBlit(benchmark::State& state) {
  Scene scene;
  if (!scene.ok) {
    state.SkipWithError("set-up failed");
    return;
  }
  const bool keyed = state.range(0) != 0;
  BlitOpDesc query;
  query.m_srcFormat = RSBFormat_R5G6B5;
  query.m_dstFormat = RSBFormat_R5G6B5;
  query.m_colorKeyMode = keyed ? BlitColorKey_On : BlitColorKey_Off;
  query.m_kind = BlitKind_Buffer;
  // On success the query's m_op holds the operation that the loop calls.
  if (!FindBlitOp(&query)) {
    state.SkipWithError("no operation");
    return;
  }
  CRenderSurface* target = scene.graphics->GetTargetSurface();
  void* dst = nullptr;
  i32 dstPitch = 0;
  void* src = nullptr;
  i32 srcPitch = 0;
  target->Lock(&dst, &dstPitch, 0, nullptr);
  scene.sprite.Lock(&src, &srcPitch, 1, nullptr);
  BlitDesc desc;
  desc.m_srcPitch = static_cast<i16>(srcPitch);
  desc.m_pSrc = static_cast<const u8*>(src);
  desc.m_dstPitch = static_cast<i16>(dstPitch);
  desc.m_width = kSprite;
  desc.m_height = kSprite;
  i32 x = 0, y = 0;
  for (auto _ : state) {
    // The destination is y * pitch + x * 2 bytes into the target; at x = 35, y = 23 with a pitch
    // of 480 that is 11040 + 70 = 11110.
    desc.m_pDst = static_cast<u8*>(dst) + y * dstPitch + x * 2;
    query.m_op(&desc);
    // Makes the operation's stores count as observed, so they cannot be dropped.
    benchmark::ClobberMemory();
    NextPosition(&x, &y);
  }
  // Unlocked in reverse order of locking.
  scene.sprite.Unlock();
  target->Unlock();
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RawOp_SpriteBlit)->Arg(0)->Arg(1)->ArgName("keyed");

void BM_Renderer_RectFill(benchmark::State& state) {
  Scene scene;
  if (!scene.ok) {
    state.SkipWithError("set-up failed");
    return;
  }
  CGraphics2d_Lite* g = scene.g2d.get();
  g->BeginRendering();
  g->SetColor(0xFF336699u);
  // Two x,y corners; the renderer is pointed at this array once and the loop rewrites it in place
  // before each draw.
  i16 v[4] = {0, 0, kSprite, kSprite};
  g->SetVertexSource(2, G2dVertexType_Int16, 0, v);
  i32 x = 0, y = 0;
  for (auto _ : state) {
    v[0] = static_cast<i16>(x);
    v[1] = static_cast<i16>(y);
    v[2] = static_cast<i16>(x + kSprite);
    v[3] = static_cast<i16>(y + kSprite);
    g->DrawPrimitives(Primitive_RectList, 0, 2);
    NextPosition(&x, &y);
  }
  g->EndRendering();
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Renderer_RectFill);

void BM_RawOp_RectFill(benchmark::State& state) {
  Scene scene;
  if (!scene.ok) {
    state.SkipWithError("set-up failed");
    return;
  }
  // The source format describes the fill colour, an A8R8G8B8 value, converted into the r5g6b5
  // target.
  BlitOpDesc query;
  query.m_srcFormat = RSBFormat_A8R8G8B8;
  query.m_dstFormat = RSBFormat_R5G6B5;
  query.m_kind = BlitKind_FillRect;
  if (!FindBlitOp(&query)) {
    state.SkipWithError("no operation");
    return;
  }
  CRenderSurface* target = scene.graphics->GetTargetSurface();
  void* dst = nullptr;
  i32 dstPitch = 0;
  target->Lock(&dst, &dstPitch, 0, nullptr);
  const u32 colour = 0xFF336699u;
  BlitFillDesc desc;
  desc.m_dstPitch = static_cast<i16>(dstPitch);
  desc.m_colorFormat = RSBFormat_A8R8G8B8;
  desc.m_pColor = &colour;
  desc.m_width = kSprite;
  desc.m_height = kSprite;
  i32 x = 0, y = 0;
  for (auto _ : state) {
    desc.m_pDst = static_cast<u8*>(dst) + y * dstPitch + x * 2;
    query.m_op(&desc);
    benchmark::ClobberMemory();
    NextPosition(&x, &y);
  }
  target->Unlock();
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RawOp_RectFill);

}  // namespace
