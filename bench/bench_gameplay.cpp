// The gameplay's logic on a generated song of 300 beats (about 2.5 minutes,
// notes spread evenly over four lanes, every 16th a sustain, a star-power
// phrase every 64 notes):
//   ParseChart/N        parsing its two tracks with N note records
//   PlayUpdate/Autoplay one 50 ms playing update of the song with 2400 notes
//                       (clock, late window, star power, every lane judged
//                       every update by autoplay)
//   PlayUpdate/Idle     the same update with nothing pressed (every note
//                       becomes a miss)
// Counters: tick_share (BenchTickShare.h) and allocs_per_update (heap
// allocations made by the update: none expected once the chart is parsed).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>

#include "BenchTickShare.h"
#include "CGameConfig.h"
#include "CGameplay.h"
#include "CPlayerStats.h"
#include "ChartBuilder.h"
#include "TestApp.h"

namespace {

std::atomic<u64> g_allocations{0};

constexpr u32 kBeats = 300;
constexpr i32 kUpdateMs = static_cast<i32>(kTickSeconds * 1000);

gameplaytest::ChartPlan Song(u32 noteRecords) {
  gameplaytest::ChartPlan plan;
  plan.beats = kBeats;
  plan.tempos = {500000, 400000};
  for (u32 b = 0; b < kBeats; ++b) plan.beatTempo.push_back(b / 32 % 2);
  const u32 step = kBeats * kTicksPerBeat / (noteRecords + 1);
  for (u32 i = 0; i < noteRecords; ++i) {
    const u32 t = kTicksPerBeat + i * step;
    if (i % 64 == 0) plan.Phrase(t, 12 * step);
    plan.Note(t, i % 4, i % 16 == 0 ? 240 : 0);
  }
  return plan;
}

struct Bed {
  explicit Bed(u32 noteRecords) {
    if (app.Init() != 0) return;
    stats = CPlayerStats::GetInstance();
    if (stats == nullptr) return;
    const gameplaytest::ChartPlan plan = Song(noteRecords);
    header = plan.Header();
    notes = plan.Notes();
    game = std::make_unique<CGameplay>(*stats);
    game->SetChartBlobs(header.data(), static_cast<u32>(header.size()), notes.data(), static_cast<u32>(notes.size()));
  }
  void Restart() {
    game->ArmNoteGrid();
    stats->m_instrument = 1;
    game->ResetPlayState();
  }

  CTestApp app;
  CGameConfig config;
  CPlayerStats* stats = nullptr;
  gameplaytest::Bytes header, notes;
  std::unique_ptr<CGameplay> game;
};

void BM_ParseChart(benchmark::State& state) {
  Bed bed(static_cast<u32>(state.range(0)));
  if (!bed.game) {
    state.SkipWithError("no application");
    return;
  }
  for (auto _ : state) {
    const bool ok = bed.game->ParseChart();
    benchmark::DoNotOptimize(ok);
  }
  state.counters["notes"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_ParseChart)->Arg(500)->Arg(4000);

void PlayUpdate(benchmark::State& state, bool autoplay) {
  Bed bed(2400);
  if (!bed.game || !bed.game->ParseChart()) {
    state.SkipWithError("no chart");
    return;
  }
  bed.config.m_cheats[Cheat_Autoplay] = autoplay ? 1 : 0;
  bed.stats->m_noFail = 1;
  bed.Restart();
  u64 allocations = 0;
  for (auto _ : state) {
    const u64 before = g_allocations.load(std::memory_order_relaxed);
    bed.game->RunPlayStep(kUpdateMs);
    const u32 end = bed.game->CheckSongEnd(false);
    allocations += g_allocations.load(std::memory_order_relaxed) - before;
    if (end != SongEnd_Playing) {
      state.PauseTiming();
      bed.Restart();
      state.ResumeTiming();
    }
  }
  ReportTickShare(state);
  state.counters["allocs_per_update"] =
      static_cast<double>(allocations) / static_cast<double>(state.iterations() > 0 ? state.iterations() : 1);
}
BENCHMARK_CAPTURE(PlayUpdate, Autoplay, true);
BENCHMARK_CAPTURE(PlayUpdate, Idle, false);

}  // namespace

// Every heap allocation through operator new is counted; the library's
// operator delete frees with free(), which matches.
namespace {
// Out of line, so that the compiler does not pair the library's delete with
// the malloc inside.
[[gnu::noinline]] void* CountedAlloc(size_t size) noexcept {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(size != 0 ? size : 1);
}
}  // namespace

void* operator new(size_t size) {
  if (void* p = CountedAlloc(size)) return p;
  throw std::bad_alloc();
}
void* operator new[](size_t size) { return operator new(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return CountedAlloc(size); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return CountedAlloc(size); }
