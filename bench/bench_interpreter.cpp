// The shader interpreter running the project's r5g6b5 copy span program,
// next to the native textured span, over the 320 rows of a 240 x 320 r5g6b5
// target with rotated texture coordinates; and whole rotated full-screen
// image draws through RenderTexturedQuad (the cost of one frame's worth of
// rotated drawing against the 50 ms tick).
//
// Counters: ns_per_pixel, and for the interpreted runs
// interpreted_instructions_per_s (words fetched by the interpreter).
#include <benchmark/benchmark.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "CRenderSurface.h"
#include "CRenderSurfaceBuffer.h"
#include "CShader_MGL.h"
#include "RSBFormat.h"
#include "RasterContext.h"
#include "RasterPolygon.h"
#include "RasterScan.h"
#include "RasterSpanCall.h"
#include "ShaderInterpreter.h"

namespace {

constexpr u32 kWidth = 240;
constexpr u32 kHeight = 320;
constexpr u32 kImage = 256;  // the image is kImage x kImage r5g6b5

struct Scene {
  std::vector<u16> target = std::vector<u16>(kWidth * kHeight);
  std::vector<u16> image = std::vector<u16>(kImage * kImage);
  CRenderSurface_SW_OffScreen surface;
  std::unique_ptr<RasterContext> ctx = std::make_unique<RasterContext>();
  CompiledShader record;
  bool ok = false;

  Scene() {
    for (u32 i = 0; i < image.size(); ++i) image[i] = static_cast<u16>(i * 2654435761u >> 16);
    auto* buffer = new CRenderSurfaceBuffer();
    buffer->Create(RSBFormat_R5G6B5, kWidth, kHeight, false, nullptr, nullptr, CRenderSurfaceBuffer::PitchMode_Explicit,
                   static_cast<i16>(kWidth * 2), reinterpret_cast<u8*>(target.data()));
    surface.m_flags = ICRS_Flag_TargetSoftware | ICRS_Flag_ColorBuffer;
    surface.m_buffer[0] = buffer;
    if (!InitRasterContext(ctx.get(), 100)) return;
#ifdef SV_SHADER_RECORD_DIR
    std::ifstream in(std::string(SV_SHADER_RECORD_DIR) + "/span_r5g6b5_copy.rec", std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() != sizeof record) return;
    std::memcpy(&record, bytes.data(), sizeof record);
    ok = true;
#endif
  }

  // The renderer's preparation of an image draw with the given span code
  // (the record, or the native textured span for null).
  void Prepare(const CompiledShader* shader) {
    ctx->SetPoolUsed(0);
    BindCompiledShader(ctx.get(), nullptr);
    if (shader != nullptr) {
      BindCompiledShader(ctx.get(), shader);
    } else {
      BindTexturedSpan(ctx.get(), 1);
    }
    BindRenderTargetPlanes(ctx.get(), &surface);
    ctx->SetViewport(0, 0, kWidth, kHeight);
    ctx->SetPerspectiveFlag(0);
    ctx->SetDepthTest(0);
    ctx->SetDepthWrite(0);
    ctx->SetSurfaceHeight(kHeight);
    ctx->SetClip(0, kWidth << 16, 0, kHeight << 16);
    ctx->SetColor(255, 255, 255, 255);
    TextureUnit* tu = ctx->GetTextureUnit(0);
    tu->b.format = RSBFormat_R5G6B5;
    tu->b.flags = 0;
    tu->b.width = kImage;
    tu->b.height = kImage;
    tu->b.palette = 0;
    tu->b.levelKind = 0;
    tu->b.levelCount = 1;
    tu->bpp = 2;
    tu->formatBits = (RSBFormat_R5G6B5 >> 8) & 7;
    tu->mode[0] = 0;
    tu->mode[1] = 2;
    ctx->SetTextureLevel(0, 0, image.data(), kImage * kImage * 2);
    ctx->SetConstantRegister(96, 0xFFFF);
  }

  // Gradients of a rotation by about 30 degrees with a scale of 0.8 texels
  // per pixel, centred on the image.
  void SetRowGradients(u32 y) {
    const i32 c = 45400, s = 26214;  // 0.8 * cos 30, 0.8 * sin 30 (16.16)
    const i32 cx = static_cast<i32>(kWidth / 2), cy = static_cast<i32>(kHeight / 2);
    const i32 dy = static_cast<i32>(y) - cy;
    // u(x) = 128 + (x - cx) c - dy s, v(x) = 128 + (x - cx) s + dy c, at pixel centres.
    ctx->SetI32(RasterOffset::LeftEdge + 4, (128 << 16) - cx * c - dy * s + c / 2);
    ctx->SetI32(RasterOffset::LeftEdge + 8, (128 << 16) - cx * s + dy * c + s / 2);
    ctx->SetI32(RasterOffset::LeftStep + 4, c);
    ctx->SetI32(RasterOffset::LeftStep + 8, s);
    ctx->SetPlaneRow(RasterPlane_Color, ctx->GetPlaneFirstRow(RasterPlane_Color) + y * kWidth * 2);
  }
};

Scene& GetScene() {
  static Scene scene;
  return scene;
}

void BM_InterpretedTexturedSpan(benchmark::State& state) {
  Scene& s = GetScene();
  if (!s.ok) {
    state.SkipWithError("span program records not built");
    return;
  }
  s.Prepare(&s.record);
  // Words the interpreter fetches for one frame of rows.
  u64 steps = 0;
  for (u32 y = 0; y < kHeight; ++y) {
    s.SetRowGradients(y);
    ShaderRunState st;
    RunShaderCode(s.ctx.get(), s.record.m_code, CompiledShader::kCodeWords, s.ctx->GetAddress(), 0, kWidth << 16, 0,
                  &st);
    steps += st.steps;
  }
  for (auto _ : state) {
    for (u32 y = 0; y < kHeight; ++y) {
      s.SetRowGradients(y);
      ShaderInterpreter(s.ctx.get(), s.record.m_code, s.ctx->GetAddress(), 0, kWidth << 16);
    }
    benchmark::DoNotOptimize(s.target.data());
  }
  const double pixels = static_cast<double>(kWidth) * kHeight * state.iterations();
  state.counters["ns_per_pixel"] = benchmark::Counter(pixels * 1e-9, benchmark::Counter::kIsRate |
                                                                         benchmark::Counter::kInvert);
  state.counters["interpreted_instructions_per_s"] =
      benchmark::Counter(static_cast<double>(steps) * state.iterations(), benchmark::Counter::kIsRate);
  state.counters["instructions_per_pixel"] = static_cast<double>(steps) / (kWidth * kHeight);
}
BENCHMARK(BM_InterpretedTexturedSpan)->Unit(benchmark::kMillisecond);

void BM_NativeTexturedSpan(benchmark::State& state) {
  Scene& s = GetScene();
  s.Prepare(nullptr);
  for (auto _ : state) {
    for (u32 y = 0; y < kHeight; ++y) {
      s.SetRowGradients(y);
      TexturedSpan(s.ctx.get(), 0, kWidth << 16);
    }
    benchmark::DoNotOptimize(s.target.data());
  }
  const double pixels = static_cast<double>(kWidth) * kHeight * state.iterations();
  state.counters["ns_per_pixel"] = benchmark::Counter(pixels * 1e-9, benchmark::Counter::kIsRate |
                                                                         benchmark::Counter::kInvert);
}
BENCHMARK(BM_NativeTexturedSpan)->Unit(benchmark::kMillisecond);

// One full-screen rotated image draw (the image rotated by 30 degrees and
// scaled up to cover the whole target), clipped, scan converted and spanned.
void FullScreenRotatedFrame(benchmark::State& state, bool interpreted) {
  Scene& s = GetScene();
  if (interpreted && !s.ok) {
    state.SkipWithError("span program records not built");
    return;
  }
  RasterInterpretSpanFn previous = SetInterpretSpanHook(nullptr);
  InstallShaderInterpreter();
  Transform2x3 t;
  const i32 c = 0x10000 * 87 / 100, sn = 0x10000 / 2;  // cos 30, sin 30
  const i32 k = 0x1C000;                                // scale 1.75
  t.a = static_cast<i32>(static_cast<i64>(c) * k >> 16);
  t.b = static_cast<i32>(-static_cast<i64>(sn) * k >> 16);
  t.c = static_cast<i32>(static_cast<i64>(sn) * k >> 16);
  t.d = t.a;
  const i64 half = static_cast<i64>(kImage) << 15;
  t.tx = static_cast<i32>((static_cast<i64>(kWidth / 2) << 16) - ((t.a * half + t.b * half) >> 16));
  t.ty = static_cast<i32>((static_cast<i64>(kHeight / 2) << 16) - ((t.c * half + t.d * half) >> 16));
  const i32 w = static_cast<i32>(kImage) << 16;
  const i32 u[4] = {0, 0, w, w};
  const i32 v[4] = {0, w, w, 0};
  for (auto _ : state) {
    s.Prepare(interpreted ? &s.record : nullptr);
    *s.ctx->GetTransformStack()->Top() = t;
    RenderTexturedQuad(s.ctx.get(), w, w, u, v, 0);
    benchmark::DoNotOptimize(s.target.data());
  }
  SetInterpretSpanHook(previous);
  // The frame's time as a fraction of the 50 ms tick.
  state.counters["fraction_of_50ms_tick"] =
      benchmark::Counter(0.05 * state.iterations(), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_FullScreenRotatedFrameInterpreted(benchmark::State& state) { FullScreenRotatedFrame(state, true); }
void BM_FullScreenRotatedFrameNative(benchmark::State& state) { FullScreenRotatedFrame(state, false); }
BENCHMARK(BM_FullScreenRotatedFrameInterpreted)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullScreenRotatedFrameNative)->Unit(benchmark::kMillisecond);

}  // namespace
