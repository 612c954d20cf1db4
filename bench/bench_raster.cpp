// The rasteriser's solid fills and polygon pipeline on a 240x320 r5g6b5
// target.
//
//   Span/FillSpanSolid      full rows through the solid span function
//   Span/Memset, Span/StdFill   the same bytes with memset / std::fill_n
//   Span/Ratio              all three per iteration: "vs_memset" and
//                           "vs_fill" = FillSpanSolid time / plain fill time
//   Rect/AxisAligned        the whole target as one rectangle list entry
//   Rect/Rotated            a rectangle turned by 30 degrees
//   Quads/Random            1,000 rotated 64x64 quads, half of them crossing
//                           the target's edge (clipped)
//   Quads/Ratio             the quads and plain row fills of the same pixel
//                           count per iteration: "ratio" = quads / fills,
//                           "overhead_ns" = extra time per polygon
//
// Pixel rates are reported as "pixels/s" (G/s = thousands of Mpixel/s).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "CRenderSurface.h"
#include "CRenderSurfaceBuffer.h"
#include "RSBFormat.h"
#include "RasterContext.h"
#include "RasterPolygon.h"
#include "RasterScan.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr u16 kWidth = 240;
constexpr u16 kHeight = 320;
constexpr i32 kOne = 0x10000;

// A context drawing solid colour into a memory target, set up as the 2-D
// renderer does for rectangles and polygons.
struct Target {
  std::vector<u16> pixels = std::vector<u16>(kWidth * kHeight);
  CRenderSurface_SW_OffScreen surface;
  std::unique_ptr<RasterContext> ctx = std::make_unique<RasterContext>();
  std::vector<i32> vertices;

  Target() {
    auto* buffer = new CRenderSurfaceBuffer();
    buffer->Create(RSBFormat_R5G6B5, kWidth, kHeight, false, nullptr, nullptr,
                   CRenderSurfaceBuffer::PitchMode_Explicit, kWidth * 2, pixels.data());
    surface.m_buffer[0] = buffer;
    surface.m_flags = ICRS_Flag_TargetSoftware | ICRS_Flag_ColorBuffer;
    InitRasterContext(ctx.get(), 100);
    BindCompiledShader(ctx.get(), nullptr);
    BindSpanFunction(ctx.get(), FillSpanSolid);
    ctx->SetPrimitiveMode(4);
    BindRenderTargetPlanes(ctx.get(), &surface);
    ctx->SetViewport(0, 0, kWidth, kHeight);
    ctx->SetPerspectiveFlag(0);
    ctx->SetDepthTest(0);
    ctx->SetDepthWrite(0);
    ctx->SetSurfaceHeight(kHeight);
    ctx->SetClip(0, kWidth << 16, 0, kHeight << 16);
    ctx->SetColor(255, 0x30, 0x90, 0xF0);
  }

  void SetVertices(std::vector<i32> v) {
    vertices = std::move(v);
    ctx->GetFetcher()->Setup(vertices.data(), 2, 4, 0, 0, 8);
  }

  // Every row through FillSpanSolid.
  void FillRows() {
    const u32 first = ctx->GetPlaneFirstRow(RasterPlane_Color);
    for (u32 y = 0; y < kHeight; ++y) {
      ctx->SetPlaneRow(RasterPlane_Color, first + y * kWidth * 2);
      FillSpanSolid(ctx.get(), 0, kWidth << 16);
    }
  }
};

constexpr u16 kColour = 0x3C9E;

void MemsetRows(std::vector<u16>& pixels) {
  for (u32 y = 0; y < kHeight; ++y) std::memset(pixels.data() + y * kWidth, 0x3C, kWidth * 2);
}

void StdFillRows(std::vector<u16>& pixels) {
  for (u32 y = 0; y < kHeight; ++y) std::fill_n(pixels.data() + y * kWidth, kWidth, kColour);
}

void SetPixelRate(benchmark::State& state, double pixelsPerIteration) {
  state.counters["pixels/s"] = benchmark::Counter(pixelsPerIteration * static_cast<double>(state.iterations()),
                                                  benchmark::Counter::kIsRate);
}

// Pixels of the target that are set.
u32 CountSet(const std::vector<u16>& pixels) {
  return static_cast<u32>(std::count_if(pixels.begin(), pixels.end(), [](u16 p) { return p != 0; }));
}

// ---------------------------------------------------------------------------
// Spans

void BM_FillSpanSolid(benchmark::State& state) {
  Target t;
  for (auto _ : state) {
    t.FillRows();
    benchmark::DoNotOptimize(t.pixels.data());
    benchmark::ClobberMemory();
  }
  SetPixelRate(state, kWidth * kHeight);
}
BENCHMARK(BM_FillSpanSolid)->Name("Span/FillSpanSolid");

void BM_Memset(benchmark::State& state) {
  std::vector<u16> pixels(kWidth * kHeight);
  for (auto _ : state) {
    MemsetRows(pixels);
    benchmark::DoNotOptimize(pixels.data());
    benchmark::ClobberMemory();
  }
  SetPixelRate(state, kWidth * kHeight);
}
BENCHMARK(BM_Memset)->Name("Span/Memset");

void BM_StdFill(benchmark::State& state) {
  std::vector<u16> pixels(kWidth * kHeight);
  for (auto _ : state) {
    StdFillRows(pixels);
    benchmark::DoNotOptimize(pixels.data());
    benchmark::ClobberMemory();
  }
  SetPixelRate(state, kWidth * kHeight);
}
BENCHMARK(BM_StdFill)->Name("Span/StdFill");

void BM_SpanRatio(benchmark::State& state) {
  Target t;
  std::vector<u16> plain(kWidth * kHeight);
  Clock::duration span{}, memsetTime{}, fillTime{};
  for (auto _ : state) {
    auto a = Clock::now();
    t.FillRows();
    benchmark::ClobberMemory();
    auto b = Clock::now();
    MemsetRows(plain);
    benchmark::ClobberMemory();
    auto c = Clock::now();
    StdFillRows(plain);
    benchmark::ClobberMemory();
    auto d = Clock::now();
    span += b - a;
    memsetTime += c - b;
    fillTime += d - c;
  }
  state.counters["vs_memset"] = static_cast<double>(span.count()) / static_cast<double>(memsetTime.count());
  state.counters["vs_fill"] = static_cast<double>(span.count()) / static_cast<double>(fillTime.count());
}
BENCHMARK(BM_SpanRatio)->Name("Span/Ratio");

// ---------------------------------------------------------------------------
// Rectangles

void BM_RectAxisAligned(benchmark::State& state) {
  Target t;
  t.SetVertices({0, 0, kWidth << 16, kHeight << 16});
  for (auto _ : state) {
    t.ctx->SetPoolUsed(0);
    RenderRectList(t.ctx.get(), 0, 2, 0);
    benchmark::ClobberMemory();
  }
  SetPixelRate(state, CountSet(t.pixels));
}
BENCHMARK(BM_RectAxisAligned)->Name("Rect/AxisAligned");

void BM_RectRotated(benchmark::State& state) {
  Target t;
  // A 160x200 rectangle about its centre, turned by 30 degrees, centred.
  i32 c, s;
  LookupCosSin(t.ctx.get(), 1024 * 30 / 360, &c, &s);
  *t.ctx->GetTransformStack()->Top() = Transform2x3{c, -s, s, c, 120 * kOne, 160 * kOne};
  t.SetVertices({-80 * kOne, -100 * kOne, 80 * kOne, 100 * kOne});
  for (auto _ : state) {
    t.ctx->SetPoolUsed(0);
    RenderRectList(t.ctx.get(), 0, 2, 0);
    benchmark::ClobberMemory();
  }
  SetPixelRate(state, CountSet(t.pixels));
}
BENCHMARK(BM_RectRotated)->Name("Rect/Rotated");

// ---------------------------------------------------------------------------
// Random quads

// 1,000 rotated 64x64 quads: the even ones lie inside the target, the odd
// ones straddle one of its edges.
std::vector<i32> MakeQuads() {
  std::mt19937 rng(20240);
  std::uniform_real_distribution<double> angle(0, 2 * 3.14159265358979);
  std::uniform_real_distribution<double> unit(0, 1);
  std::vector<i32> v;
  for (u32 i = 0; i < 1000; ++i) {
    double cx, cy;
    if (i % 2 == 0) {
      cx = 46 + unit(rng) * (kWidth - 92);
      cy = 46 + unit(rng) * (kHeight - 92);
    } else {
      const u32 edge = static_cast<u32>(unit(rng) * 4) % 4;
      const double along = unit(rng);
      cx = edge == 0 ? 0 : edge == 1 ? kWidth : along * kWidth;
      cy = edge == 2 ? 0 : edge == 3 ? kHeight : along * kHeight;
    }
    const double a = angle(rng);
    for (u32 k = 0; k < 4; ++k) {
      const double cornerX = (k == 0 || k == 3) ? -32 : 32;
      const double cornerY = (k < 2) ? -32 : 32;
      v.push_back(static_cast<i32>((cx + cornerX * std::cos(a) - cornerY * std::sin(a)) * kOne));
      v.push_back(static_cast<i32>((cy + cornerX * std::sin(a) + cornerY * std::cos(a)) * kOne));
    }
  }
  return v;
}

u64 g_spanPixels = 0;
void CountingSpan(RasterContext* ctx, i32 x0, i32 x1) {
  const i32 first = std::max((x0 + 0x7FFF) >> 16, ctx->GetViewportLeft());
  const i32 end = std::min((x1 + 0x8000) >> 16, ctx->GetViewportRight());
  if (end > first) g_spanPixels += static_cast<u64>(end - first);
}

void DrawQuads(Target& t) {
  for (i32 i = 0; i < 1000; ++i) {
    t.ctx->SetPoolUsed(0);  // the renderer resets the pool before each draw
    RenderPolygon(t.ctx.get(), 4 * i, 4, 0);
  }
}

// Pixels the quads cover (counted per quad, overlaps included).
u64 QuadPixels(Target& t) {
  BindSpanFunction(t.ctx.get(), CountingSpan);
  g_spanPixels = 0;
  DrawQuads(t);
  BindSpanFunction(t.ctx.get(), FillSpanSolid);
  return g_spanPixels;
}

// The same number of pixels as plain fills of 64-pixel rows.
void PlainFills(std::vector<u16>& pixels, u64 count) {
  u32 offset = 0;
  while (count > 0) {
    const u32 n = static_cast<u32>(std::min<u64>(count, 64));
    if (offset + n > pixels.size()) offset = 0;
    std::fill_n(pixels.data() + offset, n, kColour);
    offset += kWidth;
    count -= n;
  }
}

void BM_Quads(benchmark::State& state) {
  Target t;
  t.SetVertices(MakeQuads());
  const u64 pixels = QuadPixels(t);
  for (auto _ : state) {
    DrawQuads(t);
    benchmark::ClobberMemory();
  }
  state.counters["polygons/s"] = benchmark::Counter(1000.0 * static_cast<double>(state.iterations()),
                                                    benchmark::Counter::kIsRate);
  SetPixelRate(state, static_cast<double>(pixels));
}
BENCHMARK(BM_Quads)->Name("Quads/Random");

void BM_QuadsRatio(benchmark::State& state) {
  Target t;
  t.SetVertices(MakeQuads());
  const u64 pixels = QuadPixels(t);
  std::vector<u16> plain(kWidth * kHeight);
  Clock::duration quads{}, fills{};
  for (auto _ : state) {
    auto a = Clock::now();
    DrawQuads(t);
    benchmark::ClobberMemory();
    auto b = Clock::now();
    PlainFills(plain, pixels);
    benchmark::ClobberMemory();
    auto c = Clock::now();
    quads += b - a;
    fills += c - b;
  }
  const double iterations = static_cast<double>(state.iterations());
  state.counters["ratio"] = static_cast<double>(quads.count()) / static_cast<double>(fills.count());
  state.counters["overhead_ns"] =
      std::chrono::duration<double, std::nano>(quads - fills).count() / (iterations * 1000.0);
  state.counters["pixels_per_quad"] = static_cast<double>(pixels) / 1000.0;
}
BENCHMARK(BM_QuadsRatio)->Name("Quads/Ratio");

}  // namespace
