#pragma once
// What the blit benchmarks share: the memcpy baseline their "vs_memcpy"
// counters divide by.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstddef>
#include <cstring>
#include <map>
#include <vector>

#include "SvTypes.h"

// Nanoseconds memcpy needs for `bytes` bytes: the best of a few batches of at
// least 20 ms each, measured once per size in a run.
inline double MemcpyNanoseconds(size_t bytes) {
  using Clock = std::chrono::steady_clock;
  static std::map<size_t, double> cache;
  auto it = cache.find(bytes);
  if (it != cache.end()) return it->second;
  std::vector<u8> src(bytes, 0x5A), dst(bytes);
  double best = 1e300;
  for (int batch = 0; batch < 5; ++batch) {
    u64 calls = 0;
    const auto t0 = Clock::now();
    auto t1 = t0;
    do {
      for (int i = 0; i < 16; ++i) {
        std::memcpy(dst.data(), src.data(), bytes);
        benchmark::ClobberMemory();
      }
      calls += 16;
      t1 = Clock::now();
    } while (t1 - t0 < std::chrono::milliseconds(20));
    const double ns = std::chrono::duration<double, std::nano>(t1 - t0).count() / static_cast<double>(calls);
    if (ns < best) best = ns;
  }
  cache[bytes] = best;
  return best;
}
