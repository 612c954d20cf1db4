// The save-file checksum against zlib's crc32 over the same block. The two
// use different polynomials and bit orders but do the same work per byte (one
// table step). Both run in one invocation side by side:
//   Crc64k/CCrc32 vs Crc64k/ZlibCrc32
// Compare their bytes_per_second columns; Crc64k/Ratio times both in turn
// in each iteration and reports CCrc32 time over zlib time as "ratio".
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <vector>

#include "BenchRatio.h"
#include "CApp.h"
#include "CCrc32.h"
#include "CHash.h"

namespace {

constexpr u32 kBlock = 64 * 1024;

const std::vector<u8>& Block() {
  static const std::vector<u8> block = [] {
    std::vector<u8> b(kBlock);
    u32 x = 12345;
    for (u8& v : b) {
      x = x * 1103515245u + 12345u;
      v = static_cast<u8>(x >> 24);
    }
    return b;
  }();
  return block;
}

// The checksum singleton needs an application that owns a singleton table.
class BenchApp : public CApp {
 public:
  i32 Init() override { return 0; }
  void Shutdown() override {}
  void Tick() override {}
  void HandleEvent(u32, u32, u32) override {}
};

class AppScope {
 public:
  AppScope() {
    CHash* table = new CHash();
    table->Init(16, 8, true);
    m_app.m_singletonTable = table;
    CApp::SetInstance(&m_app);
  }
  ~AppScope() { CApp::SetInstance(nullptr); }
  BenchApp m_app;
};

void BM_CCrc32(benchmark::State& state) {
  AppScope scope;
  CCrc32* crc = CCrc32::GetInstance();
  const std::vector<u8>& b = Block();
  for (auto _ : state) benchmark::DoNotOptimize(crc->Compute(b.data(), kBlock));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kBlock));
}

void BM_ZlibCrc32(benchmark::State& state) {
  const std::vector<u8>& b = Block();
  for (auto _ : state) benchmark::DoNotOptimize(crc32(0, b.data(), kBlock));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kBlock));
}

void BM_Ratio(benchmark::State& state) {
  AppScope scope;
  CCrc32* crc = CCrc32::GetInstance();
  const std::vector<u8>& b = Block();
  RunRatio(
      state, [&] { benchmark::DoNotOptimize(crc->Compute(b.data(), kBlock)); },
      [&] { benchmark::DoNotOptimize(crc32(0, b.data(), kBlock)); });
}

}  // namespace

BENCHMARK(BM_CCrc32)->Name("Crc64k/CCrc32");
BENCHMARK(BM_ZlibCrc32)->Name("Crc64k/ZlibCrc32");
BENCHMARK(BM_Ratio)->Name("Crc64k/Ratio");
