#pragma once
// The share of the application's 50 ms tick one iteration takes, as the
// counter "tick_share" (real time per iteration / 50 ms). The library prints
// an inverted rate with a time unit: "143.1us" reads 143.1e-6 of the tick,
// "0.0516s" 5.2 % of it.
#include <benchmark/benchmark.h>

constexpr double kTickSeconds = 0.050;

inline void ReportTickShare(benchmark::State& state) {
  state.counters["tick_share"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kTickSeconds,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
