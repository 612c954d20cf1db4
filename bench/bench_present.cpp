// Presenting one 240x320 r5g6b5 frame through the graphics binding
// (CGraphics_WinMobile on the DirectDraw stand-in), as a share of the 50 ms
// tick ("tick_share"):
//   - unscaled: the drawing memory blitted to the display surface;
//   - scaled 2x: the 120x160 colour plane enlarged into the drawing memory,
//     then blitted;
// each on the headless display (the frame is taken and kept for readers) and,
// when a desktop display is available (DISPLAY set, e.g. under xvfb-run), on
// the sdl backend, where every present also uploads the frame to the
// window's texture and shows it. Next to them, a plain memcpy of the frame's
// 153,600 bytes as the floor.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "BenchTickShare.h"
#include "CGraphics_WinMobile.h"
#include "CRenderSurface.h"
#include "HostScript.h"
#include "HostWin32.h"
#include "ICGraphics.h"
#include "TestApp.h"

namespace {

constexpr u32 kWidth = 240;
constexpr u32 kHeight = 320;

// The host, an application and the binding's graphics, initialised unscaled
// (scale 1) or with scaled rendering; the colour plane holds a pattern.
struct Display {
  std::unique_ptr<CTestApp> app;
  ICGraphics* graphics = nullptr;
  HWND window = nullptr;
  bool ok = false;

  Display(HostBackend backend, u32 scale) {
    HostConfig config;
    config.backend = backend;
    config.screenWidth = kWidth;
    config.screenHeight = kHeight;
    if (!HostInit(config)) return;
    // The display's window (the sdl backend shows the frames in it).
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = &DefWindowProcW;
    windowClass.lpszClassName = u"bench_present";
    if (RegisterClassW(&windowClass) == 0) return;
    window = CreateWindowExW(0, u"bench_present", u"bench_present", WS_VISIBLE, 0, 0, kWidth, kHeight, nullptr,
                             nullptr, nullptr, nullptr);
    if (window == nullptr) return;
    app = std::make_unique<CTestApp>();
    if (app->Init() != 0) return;
    graphics = ICGraphics::GetInstance();
    if (graphics == nullptr) return;
    std::vector<u32> params;
    if (scale > 1) params = {GraphicsParam_ScaledRendering, 1, GraphicsParam_ScaleX, scale << 16, GraphicsParam_ScaleY,
                             scale << 16};
    params.push_back(GraphicsParam_End);
    if (!graphics->Init(params.data())) return;
    CRenderSurface* target = graphics->GetTargetSurface();
    void* bits = nullptr;
    i32 pitch = 0;
    u32 w = 0, h = 0;
    if (target == nullptr || !target->Lock(&bits, &pitch, 0, nullptr) || !target->GetSize(&w, &h)) return;
    for (u32 y = 0; y < h; ++y) {
      u16* row = reinterpret_cast<u16*>(static_cast<u8*>(bits) + static_cast<i64>(y) * pitch);
      for (u32 x = 0; x < w; ++x) row[x] = static_cast<u16>(x * 31 + y * 2047);
    }
    target->Unlock();
    ok = true;
  }
  ~Display() {
    if (graphics != nullptr) {
      graphics->Shutdown();
      delete graphics;
    }
    app.reset();
    if (window != nullptr) DestroyWindow(window);
    UnregisterClassW(u"bench_present", nullptr);
    HostShutdown();
  }
};

void RunPresent(benchmark::State& state, HostBackend backend) {
  if (backend == HostBackend::Sdl && std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr) {
    state.SkipWithError("no desktop display (run under xvfb-run for the sdl figures)");
    return;
  }
  Display display(backend, static_cast<u32>(state.range(0)));
  if (!display.ok) {
    state.SkipWithError("the graphics binding did not start");
    return;
  }
  for (auto _ : state) {
    display.graphics->Present();
  }
  ReportTickShare(state);
  state.SetBytesProcessed(static_cast<i64>(state.iterations()) * kWidth * kHeight * 2);
}

void BM_Present_Headless(benchmark::State& state) { RunPresent(state, HostBackend::Headless); }
BENCHMARK(BM_Present_Headless)->ArgName("scale")->Arg(1)->Arg(2)->UseRealTime();

void BM_Present_Sdl(benchmark::State& state) { RunPresent(state, HostBackend::Sdl); }
BENCHMARK(BM_Present_Sdl)->ArgName("scale")->Arg(1)->Arg(2)->UseRealTime();

// The floor: copying the frame's bytes once.
void BM_FrameMemcpy(benchmark::State& state) {
  std::vector<u16> from(kWidth * kHeight, 0x1234);
  std::vector<u16> to(kWidth * kHeight);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), from.size() * 2);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  ReportTickShare(state);
  state.SetBytesProcessed(static_cast<i64>(state.iterations()) * kWidth * kHeight * 2);
}
BENCHMARK(BM_FrameMemcpy)->UseRealTime();

}  // namespace
