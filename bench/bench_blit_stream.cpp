// Image-row conversions at a screen-sized image (240x320): a BMP-style whole
// image in one call (bottom-up, padded rows) and PNG-style rows one call
// each, for a true-colour and a palette source, keyed and not. Next to them
// the same r8g8b8 -> r5g6b5 conversion written with one typed stream read per
// byte, the way a naive loop would fetch pixels, to show what reading the
// stream in runs gains.
//
// items_per_second counts source pixels converted per second.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "BlitOpsStream.h"
#include "BlitUtil.h"
#include "CArrayInputStream.h"
#include "RSBFormat.h"

namespace {

constexpr i32 kWidth = 240;
constexpr i32 kHeight = 320;

std::vector<u8> Noise(size_t n) {
  std::mt19937 rng(7);
  std::vector<u8> v(n);
  for (u8& b : v) b = static_cast<u8>(rng());
  return v;
}

u32 StoredRowBytes(u32 rowBytes) { return (rowBytes + 3) & ~3u; }

// The whole image in one call, rows stored bottom-up with their padding.
void WholeImage(benchmark::State& state, BlitStreamFn fn, u32 srcBytesPerPixel, u32 dstBytesPerPixel, bool keyed) {
  const u32 rowBytes = kWidth * srcBytesPerPixel;
  const u32 stored = StoredRowBytes(rowBytes);
  const std::vector<u8> file = Noise(size_t(stored) * kHeight);
  std::vector<u32> palette(256);
  for (u32 i = 0; i < 256; ++i) palette[i] = i * 0x010101u;
  const i32 pitch = kWidth * static_cast<i32>(dstBytesPerPixel);
  std::vector<u8> dst(size_t(pitch) * kHeight);
  for (auto _ : state) {
    CArrayInputStream in;
    in.Open(file.data(), static_cast<u32>(file.size()));
    BlitStreamDesc d;
    d.m_pStream = &in;
    d.m_rowPadding = stored - rowBytes;
    d.m_pPalette = palette.data();
    d.m_dstPitch = static_cast<i16>(-pitch);
    d.m_pDst = dst.data() + size_t(pitch) * (kHeight - 1);
    d.m_width = kWidth;
    d.m_height = kHeight;
    d.m_colorKey = 0xFF00FF;
    d.m_useColorKey = keyed ? 1 : 0;
    fn(&d);
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

// One call per row, each row from a fresh stream over the row buffer.
void RowByRow(benchmark::State& state, BlitStreamFn fn, u32 srcBytesPerPixel, u32 dstBytesPerPixel) {
  const u32 rowBytes = kWidth * srcBytesPerPixel;
  const std::vector<u8> rows = Noise(size_t(rowBytes) * kHeight);
  const i32 pitch = kWidth * static_cast<i32>(dstBytesPerPixel);
  std::vector<u8> dst(size_t(pitch) * kHeight);
  for (auto _ : state) {
    for (i32 r = 0; r < kHeight; ++r) {
      CArrayInputStream in;
      in.Open(rows.data() + size_t(rowBytes) * r, rowBytes);
      BlitStreamDesc d;
      d.m_pStream = &in;
      d.m_dstPitch = static_cast<i16>(pitch);
      d.m_pDst = dst.data() + size_t(pitch) * r;
      d.m_width = kWidth;
      d.m_height = 1;
      fn(&d);
    }
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

void BM_Whole_R8G8B8_R5G6B5(benchmark::State& s) { WholeImage(s, CBlit_Stream_R8G8B8_R5G6B5, 3, 2, false); }
void BM_Whole_R8G8B8_R5G6B5_Keyed(benchmark::State& s) { WholeImage(s, CBlit_Stream_R8G8B8_R5G6B5, 3, 2, true); }
void BM_Whole_P256_X8R8G8B8(benchmark::State& s) {
  WholeImage(s, CBlit_StreamSrcPal_P256X8R8G8B8_X8R8G8B8, 1, 4, false);
}
void BM_Whole_P256_X8R8G8B8_Keyed(benchmark::State& s) {
  WholeImage(s, CBlit_StreamSrcPal_P256X8R8G8B8_X8R8G8B8, 1, 4, true);
}
void BM_Rows_A8R8G8B8_A8R8G8B8(benchmark::State& s) { RowByRow(s, CBlit_Stream_A8R8G8B8_A8R8G8B8, 4, 4); }
void BM_Rows_R8G8B8_R5G6B5(benchmark::State& s) { RowByRow(s, CBlit_Stream_R8G8B8_R5G6B5, 3, 2); }

// The same conversion as BM_Whole_R8G8B8_R5G6B5 with a typed read per byte.
void BM_Whole_R8G8B8_R5G6B5_BytewiseReads(benchmark::State& state) {
  const u32 rowBytes = kWidth * 3;
  const u32 stored = StoredRowBytes(rowBytes);
  const std::vector<u8> file = Noise(size_t(stored) * kHeight);
  const i32 pitch = kWidth * 2;
  std::vector<u16> dst(size_t(kWidth) * kHeight);
  for (auto _ : state) {
    CArrayInputStream in;
    in.Open(file.data(), static_cast<u32>(file.size()));
    CInputStream* s = &in;
    for (i32 y = 0; y < kHeight; ++y) {
      u16* row = dst.data() + size_t(kHeight - 1 - y) * (pitch / 2);
      for (i32 x = 0; x < kWidth; ++x) {
        const u32 b = s->ReadUInt8(), g = s->ReadUInt8(), r = s->ReadUInt8();
        row[x] = static_cast<u16>(b >> 3 | (g >> 2) << 5 | (r >> 3) << 11);
      }
      s->Skip(stored - rowBytes);
    }
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

BENCHMARK(BM_Whole_R8G8B8_R5G6B5);
BENCHMARK(BM_Whole_R8G8B8_R5G6B5_Keyed);
BENCHMARK(BM_Whole_R8G8B8_R5G6B5_BytewiseReads);
BENCHMARK(BM_Whole_P256_X8R8G8B8);
BENCHMARK(BM_Whole_P256_X8R8G8B8_Keyed);
BENCHMARK(BM_Rows_A8R8G8B8_A8R8G8B8);
BENCHMARK(BM_Rows_R8G8B8_R5G6B5);

}  // namespace
