// The animation layer on the memory graphics device through the software
// 2-D renderer: one presenter's frame drawn and measured, a layout movie with
// every drawn element type updated and drawn, and a pair loaded through the
// load queue in 25 ms slices.
// "allocs_per_iter" counts heap allocations inside the timed loop (the walk
// and the movie's Update and Draw allocate nothing); "tick_percent" is the
// wall time of one iteration in percent of the 50 ms tick; "max_slice_ms" is
// the longest load slice against its 25 ms budget.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <new>
#include <vector>

#include "Movie.h"
#include "MovieWriter.h"
#include "SG_Home.h"
#include "SG_Presenter.h"
#include "fuzz_animation_bed.h"

// Every allocation through operator new is counted.
namespace {
std::atomic<u64> g_allocations{0};
}  // namespace

namespace {
// Out of line, so the compiler does not pair the library's delete with the
// malloc inside.
[[gnu::noinline]] void* CountedAlloc(size_t n) {
  ++g_allocations;
  return std::malloc(n == 0 ? 1 : n);
}
}  // namespace

void* operator new(size_t n) {
  if (void* p = CountedAlloc(n)) return p;
  throw std::bad_alloc();
}
void* operator new[](size_t n) { return operator new(n); }
void* operator new(size_t n, const std::nothrow_t&) noexcept { return CountedAlloc(n); }
void* operator new[](size_t n, const std::nothrow_t&) noexcept { return CountedAlloc(n); }
// The library's operator delete frees with free(), which matches these.

namespace {

using Clock = std::chrono::steady_clock;

// A movie with a looping chapter over a gradient rectangle, an anchor, a
// sprite and a scrolling tiled area.
std::vector<u8> LayoutMovie() {
  using namespace movietest;
  RectKey rect;
  rect.width = 40;
  rect.height = 30;
  rect.bottom[2] = 255;
  AnchorKey anchor;
  anchor.width = 20;
  anchor.height = 10;
  SpriteKey sprite;
  sprite.x = 10;
  sprite.y = 10;
  SpriteKey spriteLater = sprite;
  spriteLater.time = 1000;
  spriteLater.x = 30;
  TiledKey tiled;
  tiled.width = 4 * 1024;
  tiled.height = 3 * 1024;
  TiledKey tiledLater = tiled;
  tiledLater.time = 1000;
  tiledLater.scrollX = 0x10000;
  return MovieWriter(48, 40, 1000)
      .Chapters({})
      .Rect(255, {rect})
      .Anchor(1, {anchor})
      .Sprite(255, {sprite, spriteLater})
      .Tiled(255, {tiled, tiledLater})
      .Bytes();
}

struct Scene {
  Scene() {
    std::vector<fuzzanim::Resource> resources = fuzzanim::FixedSpriteResources();
    resources.push_back({RES_LAYOUT_MOVIE_BASE, 0, LayoutMovie()});
    ready = bed.Start(resources);
    if (!ready) return;
    home = SG_Home::GetInstance();
    home->Init();
    home->QueueLoad(0, 0);
    bool ok = true;
    while (home->ProcessQueue(SG_LoadSliceMs, &ok)) {
    }
    ready = ok && home->IsLoaded(0, 0);
  }
  fuzzanim::Bed bed;
  SG_Home* home = nullptr;
  bool ready = false;
};

void Report(benchmark::State& state, Clock::time_point start, u64 allocations) {
  if (state.iterations() == 0) return;
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  const double n = static_cast<double>(state.iterations());
  state.counters["tick_percent"] = 100.0 * seconds / n / 0.050;
  state.counters["allocs_per_iter"] = static_cast<double>(allocations) / n;
}

// One presenter: its current frame (an image sprite, a rectangle sprite and
// a spritemapped sprite) drawn, or measured (the bounds pass).
void BM_PresenterFrame(benchmark::State& state) {
  Scene scene;
  if (!scene.ready) {
    state.SkipWithError("no sprite engine");
    return;
  }
  SG_Presenter p(0, 0);
  p.PlayAnimationLoop(0, true);
  p.SetPosition(12, 9);
  const bool draw = state.range(0) == 0;
  CRect bounds;
  const u64 before = g_allocations;
  const Clock::time_point start = Clock::now();
  for (auto _ : state) {
    p.Update(16);
    if (draw) {
      p.DrawAtPosition();
    } else {
      p.GetBounds(&bounds);
    }
    benchmark::ClobberMemory();
  }
  Report(state, start, g_allocations - before);
  state.SetLabel(draw ? "draw" : "bounds");
}
BENCHMARK(BM_PresenterFrame)->Arg(0)->Arg(1);

// A layout movie: Update by a 16 ms step, then Draw.
void BM_MovieUpdateDraw(benchmark::State& state) {
  Scene scene;
  Movie movie;
  if (!scene.ready || !movie.Load(RES_LAYOUT_MOVIE_BASE)) {
    state.SkipWithError("no movie");
    return;
  }
  movie.Prepare();
  movie.PlayChapter(0, false);
  const u64 before = g_allocations;
  const Clock::time_point start = Clock::now();
  for (auto _ : state) {
    movie.Update(16);
    movie.Draw();
    benchmark::ClobberMemory();
  }
  Report(state, start, g_allocations - before);
}
BENCHMARK(BM_MovieUpdateDraw);

// Loading the pair again after a shutdown (archetype read, two source
// images decoded) slice by slice; the longest slice against the budget.
void BM_LoadPairInSlices(benchmark::State& state) {
  Scene scene;
  if (!scene.ready) {
    state.SkipWithError("no sprite engine");
    return;
  }
  double longest = 0;
  for (auto _ : state) {
    scene.home->Shutdown();
    scene.home->QueueLoad(0, 0);
    bool ok = true;
    bool more = true;
    while (more) {
      const Clock::time_point t0 = Clock::now();
      more = scene.home->ProcessQueue(SG_LoadSliceMs, &ok);
      const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
      if (ms > longest) longest = ms;
    }
    if (!ok) {
      state.SkipWithError("load failed");
      return;
    }
  }
  state.counters["max_slice_ms"] = longest;
  state.counters["budget_ms"] = SG_LoadSliceMs;
}
BENCHMARK(BM_LoadPairInSlices);

}  // namespace
