#pragma once
// Times two pieces of the same work in turn within each iteration of one
// benchmark and reports the time of the first over the time of the second
// as the counter "ratio" (1.0: as fast, 2.0: twice as slow). Running both in
// the same loop keeps them on the same cache and clock conditions.
#include <benchmark/benchmark.h>

#include <chrono>

template <typename Ours, typename Theirs>
void RunRatio(benchmark::State& state, Ours&& ours, Theirs&& theirs) {
  using Clock = std::chrono::steady_clock;
  Clock::duration oursTime{}, theirsTime{};
  for (auto _ : state) {
    const auto t0 = Clock::now();
    ours();
    const auto t1 = Clock::now();
    theirs();
    const auto t2 = Clock::now();
    oursTime += t1 - t0;
    theirsTime += t2 - t1;
  }
  state.counters["ratio"] =
      theirsTime.count() > 0 ? static_cast<double>(oursTime.count()) / static_cast<double>(theirsTime.count()) : 0.0;
}
