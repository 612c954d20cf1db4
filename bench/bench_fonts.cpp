// Text on the memory graphics device (240 x 320, r5g6b5) through the
// software 2-D renderer: a 40-glyph DrawText line next to the same 40 glyph
// blits made straight on the renderer (the font's own cost is the
// difference), measuring the line, breaking a paragraph into lines, and a
// whole synthetic frame.
// "tick_percent" is the wall time of one iteration in percent of the 50 ms
// tick.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "CGraphicFont.h"
#include "CGraphics2d_Lite.h"
#include "CGraphics_Memory.h"
#include "CRenderSurface.h"
#include "CTextParser.h"
#include "RSBFormat.h"
#include "TestApp.h"

namespace {

constexpr int kGlyphW = 7;
constexpr int kGlyphH = 10;
constexpr int kSheetColumns = 16;

const char16_t kLine[] = u"Strumvale five: 40 glyphs of text, drawn";
static_assert(sizeof(kLine) / sizeof(kLine[0]) == 41);

void PutLE16(std::vector<u8>* out, int v) {
  out->push_back(static_cast<u8>(v & 0xFF));
  out->push_back(static_cast<u8>((v >> 8) & 0xFF));
}

// Generation-1 metrics: printable ASCII on a 16-column sheet, the space a
// control character, spacing 1.
std::vector<u8> FontMetrics() {
  std::vector<u8> out = {1, 0, 0, 0, 0, kGlyphH - 2, 1, 2};
  PutLE16(&out, 0x7E - 0x21 + 1);
  PutLE16(&out, 1);
  for (int c = 0x21; c <= 0x7E; ++c) {
    const int i = c - 0x21;
    PutLE16(&out, c);
    PutLE16(&out, (i % kSheetColumns) * kGlyphW);
    PutLE16(&out, (i / kSheetColumns) * kGlyphH);
    for (int v : {kGlyphW - 1, kGlyphH, 0, 0, kGlyphW - 1, 0}) out.push_back(static_cast<u8>(v));
  }
  PutLE16(&out, u' ');
  out.push_back(0);
  out.push_back(4);
  return out;
}

struct Scene {
  Scene() {
    app = std::make_unique<CTestApp>();
    app->Init();
    graphics = new CGraphics_Memory(240, 320, RSBFormat_R5G6B5);
    graphics->Init(nullptr);
    sheet = std::make_unique<CRenderSurface_SW_OffScreen>();
    const RenderSurfaceParam params[] = {
        RenderSurfaceParam(ParamId_Width, kSheetColumns * kGlyphW), RenderSurfaceParam(ParamId_Height, 6 * kGlyphH),
        RenderSurfaceParam(ParamId_Lockable, 1), RenderSurfaceParam(ParamId_ColorBufferFormat, RSBFormat_R5G6B5),
        RenderSurfaceParam(ParamId_Unknown, 0)};
    sheet->Create(params);
    metrics = FontMetrics();
    font.Load(metrics.data(), metrics.data() + metrics.size());
    font.SetImage(sheet.get());
    g2d = new CGraphics2d_Lite();
    g2d->Init();
    g2d->BeginRendering();
  }
  ~Scene() {
    g2d->EndRendering();
    g2d->Shutdown();
    delete g2d;
    graphics->Shutdown();
    delete graphics;
  }
  bool Ready() const { return font.IsLoaded() && g2d->IsInitialized() && graphics->GetTargetSurface() != nullptr; }

  std::unique_ptr<CTestApp> app;
  CGraphics_Memory* graphics = nullptr;
  std::unique_ptr<CRenderSurface_SW_OffScreen> sheet;
  std::vector<u8> metrics;
  CGraphicFont font;
  CGraphics2d_Lite* g2d = nullptr;
};

// Times the loop of a benchmark for the tick_percent counter.
class TickTimer {
 public:
  TickTimer() : m_start(std::chrono::steady_clock::now()) {}
  void Report(benchmark::State& state) const {
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
    if (state.iterations() > 0) {
      state.counters["tick_percent"] = 100.0 * seconds / static_cast<double>(state.iterations()) / 0.050;
    }
  }

 private:
  std::chrono::steady_clock::time_point m_start;
};

void BM_DrawText40(benchmark::State& state) {
  Scene scene;
  if (!scene.Ready()) {
    state.SkipWithError("no graphics");
    return;
  }
  const TickTimer timer;
  for (auto _ : state) {
    scene.font.DrawText(kLine, -1, 2, 100, -1, -1);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 40);
  timer.Report(state);
}
BENCHMARK(BM_DrawText40);

// The same glyph rectangles and positions blitted straight on the renderer.
void BM_Blit40Glyphs(benchmark::State& state) {
  Scene scene;
  if (!scene.Ready()) {
    state.SkipWithError("no graphics");
    return;
  }
  struct Placed {
    i32 x;
    CRect rect;
  };
  std::vector<Placed> glyphs;
  i32 pen = 0;
  for (const char16_t* p = kLine; *p != 0; ++p) {
    if (const CGraphicFontChar* c = scene.font.FindChar(*p)) {
      glyphs.push_back({2 + pen, {c->m_x, c->m_y, c->m_width, c->m_height}});
    }
    pen += scene.font.GetCharAdvance(*p) + 1;
  }
  const TickTimer timer;
  for (auto _ : state) {
    for (const Placed& g : glyphs) {
      scene.g2d->PushTransform();
      scene.g2d->Translate(g.x << 16, 100 << 16);
      scene.g2d->Blit(scene.sheet.get(), 0, &g.rect);
      scene.g2d->PopTransform();
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 40);
  timer.Report(state);
}
BENCHMARK(BM_Blit40Glyphs);

void BM_MeasureText40(benchmark::State& state) {
  Scene scene;
  i32 count = 0;
  const TickTimer timer;
  for (auto _ : state) {
    benchmark::DoNotOptimize(scene.font.MeasureText(kLine, -1, 236, &count));
  }
  state.SetItemsProcessed(state.iterations() * 40);
  timer.Report(state);
}
BENCHMARK(BM_MeasureText40);

// A 1,000-character paragraph broken at 220 pixels.
void BM_ParseParagraph(benchmark::State& state) {
  Scene scene;
  std::u16string text;
  while (text.size() < 1000) text += u"Notes scroll towards the player along the highway-lanes; ";
  text.resize(1000);
  CTextParser parser;
  parser.SetFont(&scene.font);
  parser.SetText(text.c_str());
  parser.SetWidth(220);
  const TickTimer timer;
  for (auto _ : state) {
    benchmark::DoNotOptimize(parser.Parse());
  }
  state.counters["lines"] = parser.GetLineCount();
  state.SetItemsProcessed(state.iterations() * 1000);
  timer.Report(state);
}
BENCHMARK(BM_ParseParagraph);

// A synthetic frame at 240 x 320: clear, 50 16x16 sprites (keyed copies from
// the glyph sheet), 200 glyphs in five 40-glyph lines, then present to the
// memory device. "tick_percent" is the frame's share of the 50 ms tick.
void BM_SyntheticFrame(benchmark::State& state) {
  Scene scene;
  if (!scene.Ready()) {
    state.SkipWithError("no graphics");
    return;
  }
  scene.g2d->EndRendering();
  const CRect sprite = {0, 0, 16, 16};
  const TickTimer timer;
  for (auto _ : state) {
    scene.graphics->Clear(GraphicsClear_Color);
    scene.g2d->BeginRendering();
    for (int i = 0; i < 50; ++i) {
      scene.g2d->PushTransform();
      scene.g2d->Translate(((i * 37) % 224) << 16, ((i * 53) % 304) << 16);
      scene.g2d->Blit(scene.sheet.get(), 0, &sprite);
      scene.g2d->PopTransform();
    }
    for (int line = 0; line < 5; ++line) scene.font.DrawText(kLine, -1, 2, 40 + line * 12, -1, -1);
    scene.g2d->EndRendering();
    scene.graphics->Present();
    benchmark::ClobberMemory();
  }
  scene.g2d->BeginRendering();
  state.counters["presents"] = static_cast<double>(scene.graphics->GetPresentCount());
  timer.Report(state);
}
BENCHMARK(BM_SyntheticFrame);

}  // namespace
