// Buffer copies: plain, colour-keyed, mirrored and 2x enlarged, into r5g6b5
// and x8r8g8b8 destinations at 240x320 and 32x32, next to memcpy of the same
// destination bytes and next to pixman's SRC composite of the same formats.
//
// items_per_second counts destination pixels written per second;
// "vs_memcpy" is the copy's speed divided by memcpy's for the destination's
// byte count, both measured in the same run.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <chrono>
#include <cstring>
#include <random>
#include <vector>

#include "BlitBenchUtil.h"
#include "BlitOpsBuffer.h"
#include "BlitUtil.h"
#include "RSBFormat.h"

namespace {

using Clock = std::chrono::steady_clock;

void BM_Memcpy(benchmark::State& state) {
  const size_t bytes = static_cast<size_t>(state.range(0));
  // Zero-filling dst in the constructor touches its pages before timing, so the first iterations
  // do not pay for faulting them in.
  std::vector<u8> src(bytes, 0x5A), dst(bytes);
  for (auto _ : state) {
    std::memcpy(dst.data(), src.data(), bytes);
    // Makes the stores count as observable, so the copy into the unread dst is not optimised away.
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<i64>(state.iterations() * bytes));
}
// The destination byte counts of the copies below.
BENCHMARK(BM_Memcpy)->Arg(32 * 32 * 2)->Arg(32 * 32 * 4)->Arg(64 * 64 * 2)->Arg(64 * 64 * 4);
// 480x640 is the destination of a 2x enlarged 240x320 source, so every copy below has a memcpy row
// of its own byte count.
BENCHMARK(BM_Memcpy)->Arg(240 * 320 * 2)->Arg(240 * 320 * 4)->Arg(480 * 640 * 2)->Arg(480 * 640 * 4);

enum Variant { kCopy, kKeyed, kFlip, kScale2x };

struct Case {
  BlitBufferFn fn;
  u32 srcFormat, dstFormat;
  Variant variant;
  i32 width, height;
  // With a gap, e.g. 32 pixels into 240, only 32 of each destination row's 240 pixels are written.
  i32 dstRowPixels = 0;  // destination pitch in pixels; 0: rows without a gap
};

// Source pixels: noise, with about one pixel in eight magenta (r5g6b5
// 0xF81F, 32-bit 0xFFFF00FF) for keyed copies and alpha 0 for a8r8g8b8.
std::vector<u8> MakeSource(u32 format, i32 pixels, bool keyed) {
  const u32 bpp = RSBFormat_GetBytesPerPixel(format);
  std::vector<u8> bytes(static_cast<size_t>(pixels) * bpp);
  // A fixed seed gives every run and every case the same noise, so results stay comparable.
  std::mt19937 rng(7);
  for (i32 i = 0; i < pixels; ++i) {
    u32 v = rng();
    if (format == RSBFormat_A8R8G8B8) v |= 0xFF000000u;
    // Low three bits zero: about one pixel in eight.
    if ((rng() & 7) == 0) {
      // The whole value is replaced by the key. In non-keyed a8r8g8b8 sources, alpha is cleared
      // instead, so alpha-test copies have pixels to skip; a4r4g4b4 alpha stays plain noise.
      if (keyed) v = bpp == 2 ? 0xF81F : 0xFFFF00FF;
      else if (format == RSBFormat_A8R8G8B8) v &= 0x00FFFFFF;
    }
    // Copies the first bpp bytes of v in memory order, which are its low bytes on a little-endian
    // host, so 0xF81F becomes one whole r5g6b5 pixel.
    std::memcpy(&bytes[static_cast<size_t>(i) * bpp], &v, bpp);
  }
  return bytes;
}

void BM_Blit(benchmark::State& state, Case c) {
  const i32 sbpp = static_cast<i32>(RSBFormat_GetBytesPerPixel(c.srcFormat));
  const i32 dbpp = static_cast<i32>(RSBFormat_GetBytesPerPixel(c.dstFormat));
  const i32 factor = c.variant == kScale2x ? 2 : 1;
  const i32 dstW = c.width * factor, dstH = c.height * factor;
  const i32 dstRow = c.dstRowPixels != 0 ? c.dstRowPixels : dstW;
  std::vector<u8> src = MakeSource(c.srcFormat, c.width * c.height, c.variant == kKeyed);
  // Sized by the pitch, not the written width: 32x32 into 240 allocates 240*32*2 = 15360 bytes, of
  // which 2048 are written.
  std::vector<u8> dst(static_cast<size_t>(dstRow) * dstH * dbpp, 0);

  BlitDesc desc;
  desc.m_pSrc = src.data();
  // Source rows are packed without padding.
  desc.m_srcPitch = static_cast<i16>(c.width * sbpp);
  desc.m_pDst = dst.data();
  // The byte pitch must fit in i16; the widest here, 480-pixel x8r8g8b8 rows, gives 1920.
  desc.m_dstPitch = static_cast<i16>(dstRow * dbpp);
  // Width and height are the source's; with kScale2x the destination is twice each.
  desc.m_width = c.width;
  desc.m_height = c.height;
  // kFlip mirrors both axes at once, never one alone.
  desc.m_flipH = c.variant == kFlip;
  desc.m_flipV = c.variant == kFlip;
  // Scale is expressed in units of BlitScale_One, so 2x is twice one on both axes.
  desc.m_scale.m_i = factor * BlitScale_One;
  desc.m_scale.m_j = factor * BlitScale_One;

  // The loop is timed with a separate clock to get nanoseconds per iteration for the vs_memcpy
  // ratio.
  const auto t0 = Clock::now();
  for (auto _ : state) {
    c.fn(&desc);
    benchmark::ClobberMemory();
  }
  const auto t1 = Clock::now();

  // Pitch gaps are excluded, so the 32x32 sprite in a 240 surface compares against memcpy of 2048
  // bytes.
  const size_t dstBytes = static_cast<size_t>(dstW) * dstH * dbpp;  // the bytes written
  const double ns = std::chrono::duration<double, std::nano>(t1 - t0).count() / static_cast<double>(state.iterations());
  state.SetItemsProcessed(static_cast<i64>(state.iterations()) * dstW * dstH);
  state.SetBytesProcessed(static_cast<i64>(state.iterations() * dstBytes));
  // For example, 10 ns for memcpy against 20 ns for the copy gives 0.5; above 1 the copy beats
  // memcpy.
  state.counters["vs_memcpy"] = MemcpyNanoseconds(dstBytes) / ns;
}

// Registers each case twice, once per size, by appending _240x320 or _32x32 to the name.
#define SV_BLIT_BENCH(name, fn, src, dst, variant)                                      \
  BENCHMARK_CAPTURE(BM_Blit, name##_240x320, Case{fn, src, dst, variant, 240, 320});  \
  BENCHMARK_CAPTURE(BM_Blit, name##_32x32, Case{fn, src, dst, variant, 32, 32})

SV_BLIT_BENCH(copy_0565_0565, CBlit_Buffer_R5G6B5_R5G6B5, RSBFormat_R5G6B5, RSBFormat_R5G6B5, kCopy);
SV_BLIT_BENCH(keyed_0565_0565, CBlit_Buffer_R5G6B5_R5G6B5_ColorKey, RSBFormat_R5G6B5, RSBFormat_R5G6B5, kKeyed);
SV_BLIT_BENCH(flipHV_0565_0565, CBlit_Buffer_R5G6B5_R5G6B5, RSBFormat_R5G6B5, RSBFormat_R5G6B5, kFlip);
SV_BLIT_BENCH(scale2x_0565_0565, CBlit_Buffer_R5G6B5_R5G6B5, RSBFormat_R5G6B5, RSBFormat_R5G6B5, kScale2x);
// kCopy with an a8r8g8b8 source: the alpha test drops the pixels whose alpha MakeSource cleared.
SV_BLIT_BENCH(alphatest_8888_0565, CBlit_Buffer_A8R8G8B8_R5G6B5_AlphaTest, RSBFormat_A8R8G8B8, RSBFormat_R5G6B5,
              kCopy);
SV_BLIT_BENCH(copy_x888_x888, CBlit_Buffer_X8R8G8B8_X8R8G8B8, RSBFormat_X8R8G8B8, RSBFormat_X8R8G8B8, kCopy);
SV_BLIT_BENCH(keyed_x888_x888, CBlit_Buffer_X8R8G8B8_X8R8G8B8_ColorKey, RSBFormat_X8R8G8B8, RSBFormat_X8R8G8B8,
              kKeyed);
SV_BLIT_BENCH(flipHV_x888_x888, CBlit_Buffer_X8R8G8B8_X8R8G8B8, RSBFormat_X8R8G8B8, RSBFormat_X8R8G8B8, kFlip);
SV_BLIT_BENCH(scale2x_x888_x888, CBlit_Buffer_X8R8G8B8_X8R8G8B8, RSBFormat_X8R8G8B8, RSBFormat_X8R8G8B8,
              kScale2x);
SV_BLIT_BENCH(alphatest_8888_x888, CBlit_Buffer_A8R8G8B8_X8R8G8B8_AlphaTest, RSBFormat_A8R8G8B8,
              RSBFormat_X8R8G8B8, kCopy);
// A sprite: 32x32 into a 240-pixel-wide surface, one row at a time.
BENCHMARK_CAPTURE(BM_Blit, copy_0565_0565_32x32_in240,
                  Case{CBlit_Buffer_R5G6B5_R5G6B5, RSBFormat_R5G6B5, RSBFormat_R5G6B5, kCopy, 32, 32, 240});
BENCHMARK_CAPTURE(BM_Blit, copy_x888_x888_32x32_in240,
                  Case{CBlit_Buffer_X8R8G8B8_X8R8G8B8, RSBFormat_X8R8G8B8, RSBFormat_X8R8G8B8, kCopy, 32, 32, 240});
// The keyed copy scattered into a wide surface, with one key-coloured pixel in eight.
BENCHMARK_CAPTURE(BM_Blit, keyed_0565_0565_32x32_in240,
                  Case{CBlit_Buffer_R5G6B5_R5G6B5_ColorKey, RSBFormat_R5G6B5, RSBFormat_R5G6B5, kKeyed, 32, 32, 240});
SV_BLIT_BENCH(alphatest_4444_0565, CBlit_Buffer_A4R4G4B4_R5G6B5_AlphaTest, RSBFormat_A4R4G4B4, RSBFormat_R5G6B5,
              kCopy);

// pixman's SRC composite of the same formats, for comparison.
void BM_Pixman(benchmark::State& state, pixman_format_code_t srcFormat, pixman_format_code_t dstFormat, i32 width,
               i32 height) {
  const i32 sbpp = PIXMAN_FORMAT_BPP(srcFormat) / 8, dbpp = PIXMAN_FORMAT_BPP(dstFormat) / 8;
  // Rows are rounded up to a multiple of four bytes, as pixman requires; every width here is
  // already aligned, e.g. 32*2 = 64.
  const i32 srcStride = (width * sbpp + 3) & ~3, dstStride = (width * dbpp + 3) & ~3;
  // Buffers are u32 words, hence the stride divided by four.
  std::vector<u32> src(static_cast<size_t>(srcStride) * height / 4), dst(static_cast<size_t>(dstStride) * height / 4);
  std::mt19937 rng(7);
  // Sets the top byte of each word, which makes every a8r8g8b8 source pixel opaque.
  for (u32& v : src) v = rng() | 0xFF000000u;
  // The images wrap the vectors' memory, so they are released before the vectors go out of scope.
  pixman_image_t* s = pixman_image_create_bits(srcFormat, width, height, src.data(), srcStride);
  pixman_image_t* d = pixman_image_create_bits(dstFormat, width, height, dst.data(), dstStride);

  const auto t0 = Clock::now();
  for (auto _ : state) {
    // Copies the full rectangle with no mask, converting formats where source and destination
    // differ.
    pixman_image_composite32(PIXMAN_OP_SRC, s, nullptr, d, 0, 0, 0, 0, 0, 0, width, height);
    benchmark::ClobberMemory();
  }
  const auto t1 = Clock::now();
  pixman_image_unref(s);
  pixman_image_unref(d);

  const size_t dstBytes = static_cast<size_t>(width) * height * dbpp;
  const double ns = std::chrono::duration<double, std::nano>(t1 - t0).count() / static_cast<double>(state.iterations());
  state.SetItemsProcessed(static_cast<i64>(state.iterations()) * width * height);
  state.SetBytesProcessed(static_cast<i64>(state.iterations() * dstBytes));
  state.counters["vs_memcpy"] = MemcpyNanoseconds(dstBytes) / ns;
}

BENCHMARK_CAPTURE(BM_Pixman, src_0565_0565_240x320, PIXMAN_r5g6b5, PIXMAN_r5g6b5, 240, 320);
BENCHMARK_CAPTURE(BM_Pixman, src_0565_0565_32x32, PIXMAN_r5g6b5, PIXMAN_r5g6b5, 32, 32);
BENCHMARK_CAPTURE(BM_Pixman, src_8888_0565_240x320, PIXMAN_a8r8g8b8, PIXMAN_r5g6b5, 240, 320);
BENCHMARK_CAPTURE(BM_Pixman, src_8888_0565_32x32, PIXMAN_a8r8g8b8, PIXMAN_r5g6b5, 32, 32);

}  // namespace
