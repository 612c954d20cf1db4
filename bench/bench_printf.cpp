// The system's own narrow engine next to the C library's snprintf on the same
// formats and arguments, registered in pairs so that a run lists them side by
// side; Printf/Ratio/mixed times both in turn and reports ours over theirs.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "BenchRatio.h"
#include "ICStdUtil.h"

namespace {

// Shared output of every unbounded case; 256 bytes is far more than any of their results, so only
// the truncated cases are cut.
char g_buf[256];

// The name becomes part of the registered benchmark name; the format is passed to both engines.
struct IntCase {
  const char* name;
  const char* fmt;
};
const IntCase kIntCases[] = {
    {"%d", "%d"},
    {"%08.3d", "%08.3d"},
    {"%#x", "%#x"},
    {"%-12u|", "%-12u|"},
};

// v advances every iteration so each call formats a different number, starting at -1234567.
void BM_SNPrintf_Int(benchmark::State& state, const char* fmt) {
  int v = -1234567;
  for (auto _ : state) {
    benchmark::DoNotOptimize(ICStdUtil::SNPrintf(g_buf, sizeof g_buf, fmt, v));
    benchmark::ClobberMemory();
    ++v;
  }
}
// The same loop as above with the C library's snprintf, so only the engine differs.
void BM_snprintf_Int(benchmark::State& state, const char* fmt) {
  int v = -1234567;
  for (auto _ : state) {
    benchmark::DoNotOptimize(std::snprintf(g_buf, sizeof g_buf, fmt, v));
    benchmark::ClobberMemory();
    ++v;
  }
}

// Six arguments: the first iteration gives "score beef 12.007 [name      ] x%", with "name"
// left-justified to ten columns.
constexpr const char* kMixed = "%s %x %d.%03d [%-10s] %c%%";
void BM_SNPrintf_Mixed(benchmark::State& state) {
  unsigned v = 0xBEEF;
  for (auto _ : state) {
    benchmark::DoNotOptimize(ICStdUtil::SNPrintf(g_buf, sizeof g_buf, kMixed, "score", v, 12, 7, "name", 'x'));
    benchmark::ClobberMemory();
    ++v;
  }
}
void BM_snprintf_Mixed(benchmark::State& state) {
  unsigned v = 0xBEEF;
  for (auto _ : state) {
    benchmark::DoNotOptimize(std::snprintf(g_buf, sizeof g_buf, kMixed, "score", v, 12, 7, "name", 'x'));
    benchmark::ClobberMemory();
    ++v;
  }
}

// v is captured by reference and advanced only in the first lambda, so the two calls share one
// counter instead of each stepping it.
void BM_Ratio_Mixed(benchmark::State& state) {
  unsigned v = 0xBEEF;
  RunRatio(
      state,
      [&] {
        benchmark::DoNotOptimize(ICStdUtil::SNPrintf(g_buf, sizeof g_buf, kMixed, "score", v, 12, 7, "name", 'x'));
        benchmark::ClobberMemory();
        ++v;
      },
      [&] {
        benchmark::DoNotOptimize(std::snprintf(g_buf, sizeof g_buf, kMixed, "score", v, 12, 7, "name", 'x'));
        benchmark::ClobberMemory();
      });
}

constexpr const char* kVersion = "%u.%u.%u";
// Major fixed at 5, minor cycling 0 to 15; v = 17 gives "5.1.17".
void BM_SNPrintf_Version(benchmark::State& state) {
  unsigned v = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(ICStdUtil::SNPrintf(g_buf, sizeof g_buf, kVersion, 5u, v & 15, v));
    benchmark::ClobberMemory();
    ++v;
  }
}
void BM_snprintf_Version(benchmark::State& state) {
  unsigned v = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(std::snprintf(g_buf, sizeof g_buf, kVersion, 5u, v & 15, v));
    benchmark::ClobberMemory();
    ++v;
  }
}

// Long text cut by a small buffer: the bounded path under truncation.
void BM_SNPrintf_Truncated(benchmark::State& state) {
  // The full text would be 23 characters, a bar and a 40-column number, 64 in all, but only 15
  // characters and the terminator fit.
  char small[16];
  for (auto _ : state) {
    benchmark::DoNotOptimize(ICStdUtil::SNPrintf(small, sizeof small, "%s|%40d", "a long text that is cut", 1));
    benchmark::ClobberMemory();
  }
}
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-truncation"  // the cut is what is measured
// The C library writes the first 15 characters and returns 64, the length the full text would have
// had.
void BM_snprintf_Truncated(benchmark::State& state) {
  char small[16];
  for (auto _ : state) {
    benchmark::DoNotOptimize(std::snprintf(small, sizeof small, "%s|%40d", "a long text that is cut", 1));
    benchmark::ClobberMemory();
  }
}
#pragma GCC diagnostic pop

// The wide engine for scale (the C library has no UTF-16 twin).
void BM_SNWPrintf_Mixed(benchmark::State& state) {
  // Format and strings are char16_t literals; 'x' is passed as an int like any char argument.
  char16_t wbuf[256];
  int v = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(ICStdUtil::SNWPrintf(wbuf, 256, u"%s %x %d.%03d [%-10s] %c%%", u"score", v, 12, 7, u"name", 'x'));
    benchmark::ClobberMemory();
    ++v;
  }
}

// Each case registers ours then the C library's, so a run lists the pairs together in this order.
int RegisterPairs() {
  for (const IntCase& c : kIntCases) {
    benchmark::RegisterBenchmark((std::string("Printf/SvSNPrintf/") + c.name).c_str(), BM_SNPrintf_Int, c.fmt);
    benchmark::RegisterBenchmark((std::string("Printf/snprintf/") + c.name).c_str(), BM_snprintf_Int, c.fmt);
  }
  benchmark::RegisterBenchmark("Printf/SvSNPrintf/mixed", BM_SNPrintf_Mixed);
  benchmark::RegisterBenchmark("Printf/snprintf/mixed", BM_snprintf_Mixed);
  benchmark::RegisterBenchmark("Printf/Ratio/mixed", BM_Ratio_Mixed);
  benchmark::RegisterBenchmark("Printf/SvSNPrintf/version", BM_SNPrintf_Version);
  benchmark::RegisterBenchmark("Printf/snprintf/version", BM_snprintf_Version);
  benchmark::RegisterBenchmark("Printf/SvSNPrintf/truncated", BM_SNPrintf_Truncated);
  benchmark::RegisterBenchmark("Printf/snprintf/truncated", BM_snprintf_Truncated);
  benchmark::RegisterBenchmark("Printf/SvSNWPrintf/mixed", BM_SNWPrintf_Mixed);
  return 0;
}
// Runs RegisterPairs during static initialisation, before the benchmark runner starts; the value
// itself is never read.
[[maybe_unused]] const int g_registered = RegisterPairs();

}  // namespace
