// Streams, side by side in one invocation:
//   Inflate1M/ZipStream   CZipInputStream reading 1 MiB in 4 KiB pieces
//   Inflate1M/Uncompress  zlib's one-shot uncompress of the same data
//   Inflate1M/Ratio       both in turn per iteration: "ratio" = stream / one-shot
//   Read64k/TypedU8       65,536 ReadUInt8 calls on an array stream
//   Read64k/TypedU32      16,384 big-endian ReadUInt32 calls
//   Read64k/Bulk          one Read of the 64 KiB
//   Read64k/Ratio         "u8_ratio" and "u32_ratio" = typed / bulk time
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <chrono>
#include <vector>

#include "BenchRatio.h"
#include "CArrayInputStream.h"
#include "CZipInputStream.h"

namespace {

constexpr u32 kPlain = 1024 * 1024;
constexpr u32 kPiece = 4096;
constexpr u32 kBlock = 64 * 1024;

// Builds the 1 MiB input once, on first call, and hands back the same vector afterwards. Bytes are
// drawn from a fixed 52-character text, so the data compresses well but is not a plain repeat.
const std::vector<u8>& Plain() {
  static const std::vector<u8> plain = [] {
    std::vector<u8> v(kPlain);
    u32 x = 12345;
    for (u8& b : v) {
      // A linear congruential step in u32 arithmetic, so it wraps modulo 2^32; the seed 12345
      // makes every run produce the same bytes.
      x = x * 1103515245u + 12345u;
      // The string has 52 characters, so (x >> 16) % 52 gives an index from 0 to 51 and never
      // reaches the terminating zero.
      b = static_cast<u8>("the quick brown fox jumps over a lazy dog 0123456789"[(x >> 16) % 52]);
    }
    return v;
  }();
  return plain;
}

const std::vector<u8>& Packed() {
  static const std::vector<u8> packed = [] {
    const std::vector<u8>& plain = Plain();
    // compressBound gives the largest size compress2 can need; compress2 overwrites size with the
    // real compressed length, and the vector is cut down to it.
    uLongf size = compressBound(kPlain);
    std::vector<u8> out(size);
    compress2(out.data(), &size, plain.data(), kPlain, 6);
    out.resize(size);
    return out;
  }();
  return packed;
}

// Inflates the whole 1 MiB through the stream in 256 reads of 4 KiB each (1,048,576 / 4,096). The
// packed length and the expected plain length are given to Open up front.
void InflateWithStream(std::vector<u8>& out) {
  const std::vector<u8>& packed = Packed();
  CArrayInputStream raw;
  raw.Open(packed.data(), static_cast<u32>(packed.size()));
  CZipInputStream zip;
  zip.Open(&raw, static_cast<u32>(packed.size()), kPlain);
  for (u32 at = 0; at < kPlain; at += kPiece) zip.Read(out.data() + at, kPiece);
  // Passing the fail flag to DoNotOptimize keeps the reads from being optimised away.
  benchmark::DoNotOptimize(zip.GetFail());
}

void InflateOneShot(std::vector<u8>& out) {
  const std::vector<u8>& packed = Packed();
  // size starts as the output capacity; uncompress replaces it with the number of bytes it wrote.
  uLongf size = kPlain;
  benchmark::DoNotOptimize(uncompress(out.data(), &size, packed.data(), static_cast<uLong>(packed.size())));
}

void BM_ZipStream(benchmark::State& state) {
  std::vector<u8> out(kPlain);
  for (auto _ : state) {
    InflateWithStream(out);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kPlain));
}

void BM_Uncompress(benchmark::State& state) {
  std::vector<u8> out(kPlain);
  for (auto _ : state) {
    InflateOneShot(out);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kPlain));
}

void BM_InflateRatio(benchmark::State& state) {
  std::vector<u8> out(kPlain);
  // The stream lambda is passed first and the one-shot lambda second. Both write into the same
  // output buffer.
  RunRatio(state, [&] { InflateWithStream(out); }, [&] { InflateOneShot(out); });
}

// Returns the sum of the bytes so that the 65,536 single-byte reads have an observable result.
u32 TypedU8(CArrayInputStream& in) {
  u32 sum = 0;
  for (u32 i = 0; i < kBlock; ++i) sum += in.ReadUInt8();
  return sum;
}

u32 TypedU32(CArrayInputStream& in) {
  // Byte swapping is switched on before the reads, so each ReadUInt32 is taken as big-endian;
  // 16,384 reads cover the 64 KiB.
  in.SetByteSwap(true);
  u32 sum = 0;
  for (u32 i = 0; i < kBlock / 4; ++i) sum += in.ReadUInt32();
  return sum;
}

u32 Bulk(CArrayInputStream& in, std::vector<u8>& out) {
  in.Read(out.data(), kBlock);
  // Returns the last copied byte, so the bulk copy has a result that is used.
  return out[kBlock - 1];
}

void BM_TypedU8(benchmark::State& state) {
  const std::vector<u8>& data = Plain();
  CArrayInputStream in;
  for (auto _ : state) {
    // Open runs on every pass because the previous pass left the stream at its end. It rewinds to
    // the first 64 KiB of the plain data.
    in.Open(data.data(), kBlock);
    benchmark::DoNotOptimize(TypedU8(in));
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kBlock));
}

void BM_TypedU32(benchmark::State& state) {
  const std::vector<u8>& data = Plain();
  CArrayInputStream in;
  for (auto _ : state) {
    in.Open(data.data(), kBlock);
    benchmark::DoNotOptimize(TypedU32(in));
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kBlock));
}

void BM_Bulk(benchmark::State& state) {
  const std::vector<u8>& data = Plain();
  std::vector<u8> out(kBlock);
  CArrayInputStream in;
  for (auto _ : state) {
    in.Open(data.data(), kBlock);
    benchmark::DoNotOptimize(Bulk(in, out));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kBlock));
}

void BM_ReadRatio(benchmark::State& state) {
  const std::vector<u8>& data = Plain();
  std::vector<u8> out(kBlock);
  CArrayInputStream in;
  using Clock = std::chrono::steady_clock;
  Clock::duration u8Time{}, u32Time{}, bulkTime{};
  for (auto _ : state) {
    // Each timed section includes its own Open, so the three times stay comparable. The bulk > 0
    // checks below report 0 instead of dividing by zero.
    const auto t0 = Clock::now();
    in.Open(data.data(), kBlock);
    benchmark::DoNotOptimize(TypedU8(in));
    const auto t1 = Clock::now();
    in.Open(data.data(), kBlock);
    benchmark::DoNotOptimize(TypedU32(in));
    const auto t2 = Clock::now();
    in.Open(data.data(), kBlock);
    benchmark::DoNotOptimize(Bulk(in, out));
    benchmark::ClobberMemory();
    const auto t3 = Clock::now();
    u8Time += t1 - t0;
    u32Time += t2 - t1;
    bulkTime += t3 - t2;
  }
  const double bulk = static_cast<double>(bulkTime.count());
  state.counters["u8_ratio"] = bulk > 0 ? static_cast<double>(u8Time.count()) / bulk : 0.0;
  state.counters["u32_ratio"] = bulk > 0 ? static_cast<double>(u32Time.count()) / bulk : 0.0;
}

}  // namespace

BENCHMARK(BM_ZipStream)->Name("Inflate1M/ZipStream");
BENCHMARK(BM_Uncompress)->Name("Inflate1M/Uncompress");
BENCHMARK(BM_InflateRatio)->Name("Inflate1M/Ratio");
BENCHMARK(BM_TypedU8)->Name("Read64k/TypedU8");
BENCHMARK(BM_TypedU32)->Name("Read64k/TypedU32");
BENCHMARK(BM_Bulk)->Name("Read64k/Bulk");
BENCHMARK(BM_ReadRatio)->Name("Read64k/Ratio");
