// Blends, palette copies, fills and lines at 240x320 and 32x32 into r5g6b5
// and x8r8g8b8 destinations, next to memcpy of the same destination bytes
// and next to pixman where it has the same operation:
//   constant-alpha blend  - OVER with a solid mask (over_x888_n_8888 for
//                           x8r8g8b8; r5g6b5 has no pixman fast path);
//   source-alpha blend    - over_8888_8888 and over_8888_0565 (pixman reads
//                           a8r8g8b8 where our r5g6b5 blend reads a4r4g4b4);
//   fill                  - pixman_fill;
//   blended fill          - OVER of a solid colour (over_n_8888, over_n_0565).
//
// items_per_second counts destination pixels per second; "vs_memcpy" is the
// operation's speed divided by memcpy's for the destination's byte count,
// both measured in the same run. Alpha sources come in two kinds: "noise"
// (every alpha equally likely) and "sprite" (a disc: alpha 0 outside, 255
// inside, a soft edge), on which pixman skips and copies whole groups.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <chrono>
#include <cstring>
#include <random>
#include <vector>

#include "BlitBenchUtil.h"
#include "BlitOpsBlend.h"
#include "BlitOpsLine.h"
#include "BlitUtil.h"
#include "RSBFormat.h"

namespace {

using Clock = std::chrono::steady_clock;

// Runs `body` as the benchmark loop and reports pixels per second and the
// speed relative to memcpy of `bytes` bytes.
template <class Body>
void Measure(benchmark::State& state, i64 pixels, size_t bytes, Body body) {
  // The memcpy baseline is fetched before the clock starts, so its first, uncached measurement
  // (five batches of at least 20 ms for a new size) never counts toward the operation's time.
  const double memcpyNs = MemcpyNanoseconds(bytes);
  // One clock spans the whole loop, so the per-iteration time also carries the loop and
  // ClobberMemory overhead.
  const auto t0 = Clock::now();
  for (auto _ : state) {
    body();
    benchmark::ClobberMemory();
  }
  const double ns =
      std::chrono::duration<double, std::nano>(Clock::now() - t0).count() / static_cast<double>(state.iterations());
  // items_per_second comes from this count: destination pixels per iteration times iterations,
  // e.g. 240x320 gives 76800 per iteration.
  state.SetItemsProcessed(state.iterations() * pixels);
  // Baseline time over operation time: if memcpy takes 10 µs and the operation 40 µs, vs_memcpy is
  // 0.25; above 1.0 the operation beats memcpy.
  state.counters["vs_memcpy"] = memcpyNs / ns;
}

enum class Pattern { Noise, Sprite };

// Palette sources hold one index byte per pixel, so that format counts one byte whatever its
// palette entries hold.
u32 Bpp(u32 format) { return format == RSBFormat_P256X8R8G8B8 ? 1 : RSBFormat_GetBytesPerPixel(format); }

// w x h source pixels of a format: noise with one pixel in eight magenta for
// keyed sources; for alpha sources noise alphas or a sprite disc.
std::vector<u8> MakePixels(u32 format, i32 w, i32 h, Pattern pattern) {
  const u32 bpp = Bpp(format);
  std::vector<u8> bytes(static_cast<size_t>(w) * h * bpp);
  // A fixed seed gives every run, and every benchmark asking for the same format and size,
  // identical pixels.
  std::mt19937 rng(11);
  for (i32 y = 0; y < h; ++y) {
    for (i32 x = 0; x < w; ++x) {
      u32 v = rng();
      // The low three bits are zero for about one pixel in eight; only the keyed formats use this
      // flag.
      const bool key = (rng() & 7) == 0;
      // The top byte of the same random word serves as the noise alpha, so every alpha from 0 to
      // 255 is equally likely.
      u32 alpha = v >> 24;
      if (pattern == Pattern::Sprite) {
        // Offsets of the pixel centre from the image centre as fractions of width and height, each
        // between -0.5 and 0.5.
        const double dx = (x + 0.5) / w - 0.5, dy = (y + 0.5) / h - 0.5;
        const double r = (dx * dx + dy * dy) * 4.0;  // 1.0 on the inscribed circle
        // Beyond the circle alpha is 0, inside r < 0.8 it is 255, and between them it falls
        // linearly: r = 0.9 gives (0.1 * 5 * 255) = 127.
        alpha = r >= 1.0 ? 0 : (r < 0.8 ? 255 : static_cast<u32>((1.0 - r) * 5.0 * 255.0));
      }
      switch (format) {
        // Keyed formats keep noise except the keyed pixels, which take the format's magenta key
        // value.
        case RSBFormat_R5G6B5: v = key ? 0xF81F : v & 0xFFFF; break;
        case RSBFormat_X8R8G8B8: v = key ? 0xFFFF00FF : v; break;
        // Only the top four bits of the 8-bit alpha survive: alpha 200 becomes 12 in the top
        // nibble.
        case RSBFormat_A4R4G4B4: v = (v & 0x0FFF) | (alpha >> 4) << 12; break;
        case RSBFormat_A8R8G8B8: v = (v & 0x00FFFFFF) | alpha << 24; break;
        default: break;  // palette indices
      }
      // Copies the first bpp bytes of v, which on a little-endian host are its low bytes; palette
      // formats take the first byte of the unchanged random word as the index.
      std::memcpy(&bytes[(static_cast<size_t>(y) * w + x) * bpp], &v, bpp);
    }
  }
  return bytes;
}

std::vector<u32> MakePalette() {
  std::vector<u32> palette(256);
  std::mt19937 rng(13);
  for (u32& e : palette) e = rng();
  // Entry 0 is set so that some palette indices hit the keyed colour.
  palette[0] = 0x00FF00FF;  // one keyed entry
  return palette;
}

// --- Buffer blends and palette copies -------------------------------------

void RunBuffer(benchmark::State& state, BlitBufferFn fn, u32 srcFormat, u32 dstFormat, Pattern pattern) {
  // Width and height come from the two Args, 240x320 or 32x32.
  const i32 w = static_cast<i32>(state.range(0)), h = static_cast<i32>(state.range(1));
  std::vector<u8> src = MakePixels(srcFormat, w, h, pattern);
  // The destination's starting pixels are made in the alpha format of the same pixel size (2 bytes
  // for r5g6b5, 4 otherwise), so they are noise with no keyed pixels among them.
  std::vector<u8> dst = MakePixels(dstFormat == RSBFormat_R5G6B5 ? RSBFormat_A4R4G4B4 : RSBFormat_A8R8G8B8, w, h,
                                   Pattern::Noise);
  const std::vector<u32> palette = MakePalette();
  BlitDesc d;
  // Pitches are stored as i16, so w times bytes per pixel must stay below 32768; the largest here
  // is 240 * 4 = 960.
  d.m_srcPitch = static_cast<i16>(w * Bpp(srcFormat));
  d.m_pSrc = src.data();
  d.m_pPalette = palette.data();
  d.m_dstPitch = static_cast<i16>(w * Bpp(dstFormat));
  d.m_pDst = dst.data();
  d.m_width = w;
  d.m_height = h;
  // Alpha 160 matches the solid mask in RunPixmanOver, so both constant-alpha blends do the same
  // work.
  d.m_alpha = 160;
  // The baseline is memcpy of the destination's bytes: 240x320 r5g6b5 gives 153600 bytes.
  Measure(state, i64{w} * h, dst.size(), [&] { fn(&d); });
}

// Each use defines one benchmark function and registers it at both sizes.
#define SV_BUFFER_BENCH(name, fn, src, dst, pattern)                                                          \
  void name(benchmark::State& state) { RunBuffer(state, fn, RSBFormat_##src, RSBFormat_##dst, Pattern::pattern); } \
  BENCHMARK(name)->Args({240, 320})->Args({32, 32})

SV_BUFFER_BENCH(BM_ConstAlpha_R5G6B5_R5G6B5, CBlit_BufferBlend_R5G6B5_R5G6B5_ColorKey_ConstAlphaBlend, R5G6B5, R5G6B5,
                Noise);
SV_BUFFER_BENCH(BM_ConstAlpha_X8R8G8B8_X8R8G8B8, CBlit_BufferBlend_X8R8G8B8_X8R8G8B8_ColorKey_ConstAlphaBlend,
                X8R8G8B8, X8R8G8B8, Noise);
SV_BUFFER_BENCH(BM_SrcAlpha_A4R4G4B4_R5G6B5_Noise, CBlit_BufferBlend_A4R4G4B4_R5G6B5_AlphaTest_SrcAlphaBlend, A4R4G4B4,
                R5G6B5, Noise);
SV_BUFFER_BENCH(BM_SrcAlpha_A4R4G4B4_R5G6B5_Sprite, CBlit_BufferBlend_A4R4G4B4_R5G6B5_AlphaTest_SrcAlphaBlend,
                A4R4G4B4, R5G6B5, Sprite);
SV_BUFFER_BENCH(BM_SrcAlpha_A8R8G8B8_X8R8G8B8_Noise, CBlit_BufferBlend_A8R8G8B8_X8R8G8B8_AlphaTest_SrcAlphaBlend,
                A8R8G8B8, X8R8G8B8, Noise);
SV_BUFFER_BENCH(BM_SrcAlpha_A8R8G8B8_X8R8G8B8_Sprite, CBlit_BufferBlend_A8R8G8B8_X8R8G8B8_AlphaTest_SrcAlphaBlend,
                A8R8G8B8, X8R8G8B8, Sprite);
SV_BUFFER_BENCH(BM_PalCopy_P256_R5G6B5, CBlit_BufferSrcPal_P256X8R8G8B8_R5G6B5, P256X8R8G8B8, R5G6B5, Noise);
SV_BUFFER_BENCH(BM_PalCopy_P256_X8R8G8B8, CBlit_BufferSrcPal_P256X8R8G8B8_X8R8G8B8, P256X8R8G8B8, X8R8G8B8, Noise);
SV_BUFFER_BENCH(BM_PalBlend_P256_R5G6B5, CBlit_BufferSrcPalBlend_P256X8R8G8B8_R5G6B5_ColorKey_ConstAlphaBlend,
                P256X8R8G8B8, R5G6B5, Noise);
SV_BUFFER_BENCH(BM_PalBlend_P256_X8R8G8B8, CBlit_BufferSrcPalBlend_P256X8R8G8B8_X8R8G8B8_ColorKey_ConstAlphaBlend,
                P256X8R8G8B8, X8R8G8B8, Noise);

// --- pixman composites of the same shapes ------------------------------------

pixman_format_code_t PixmanFormat(u32 format) {
  switch (format) {
    case RSBFormat_R5G6B5: return PIXMAN_r5g6b5;
    case RSBFormat_A4R4G4B4: return PIXMAN_a4r4g4b4;
    case RSBFormat_A8R8G8B8: return PIXMAN_a8r8g8b8;
    // x8r8g8b8 and every format not listed map to x8r8g8b8.
    default: return PIXMAN_x8r8g8b8;
  }
}

// OVER of src onto dst, through a solid mask of alpha 160 when masked.
void RunPixmanOver(benchmark::State& state, u32 srcFormat, u32 dstFormat, bool constAlpha, Pattern pattern) {
  const i32 w = static_cast<i32>(state.range(0)), h = static_cast<i32>(state.range(1));
  std::vector<u8> src = MakePixels(srcFormat, w, h, pattern);
  std::vector<u8> dst = MakePixels(dstFormat == RSBFormat_R5G6B5 ? RSBFormat_A4R4G4B4 : RSBFormat_A8R8G8B8, w, h,
                                   Pattern::Noise);
  // pixman wraps the vectors' memory without copying, so src and dst must outlive the images;
  // strides are in bytes.
  pixman_image_t* s = pixman_image_create_bits(PixmanFormat(srcFormat), w, h, reinterpret_cast<uint32_t*>(src.data()),
                                               w * static_cast<int>(Bpp(srcFormat)));
  pixman_image_t* t = pixman_image_create_bits(PixmanFormat(dstFormat), w, h, reinterpret_cast<uint32_t*>(dst.data()),
                                               w * static_cast<int>(Bpp(dstFormat)));
  // pixman colour channels are 16 bits wide; multiplying by 257 spreads the 8-bit alpha 160 over
  // the full range.
  const pixman_color_t alpha = {0, 0, 0, 160 * 257};
  // Without a mask the composite uses only each source pixel's own alpha.
  pixman_image_t* mask = constAlpha ? pixman_image_create_solid_fill(&alpha) : nullptr;
  Measure(state, i64{w} * h, dst.size(),
          [&] { pixman_image_composite32(PIXMAN_OP_OVER, s, mask, t, 0, 0, 0, 0, 0, 0, w, h); });
  // The images are released only after Measure, since the loop body uses them.
  if (mask) pixman_image_unref(mask);
  pixman_image_unref(t);
  pixman_image_unref(s);
}

#define SV_PIXMAN_BENCH(name, src, dst, constAlpha, pattern)                                                  \
  void name(benchmark::State& state) {                                                                        \
    RunPixmanOver(state, RSBFormat_##src, RSBFormat_##dst, constAlpha, Pattern::pattern);                     \
  }                                                                                                           \
  BENCHMARK(name)->Args({240, 320})->Args({32, 32})

SV_PIXMAN_BENCH(BM_Pixman_Over_0565_n_0565, R5G6B5, R5G6B5, true, Noise);
SV_PIXMAN_BENCH(BM_Pixman_Over_x888_n_8888, X8R8G8B8, X8R8G8B8, true, Noise);
SV_PIXMAN_BENCH(BM_Pixman_Over_8888_0565_Noise, A8R8G8B8, R5G6B5, false, Noise);
SV_PIXMAN_BENCH(BM_Pixman_Over_8888_0565_Sprite, A8R8G8B8, R5G6B5, false, Sprite);
SV_PIXMAN_BENCH(BM_Pixman_Over_4444_0565_Noise, A4R4G4B4, R5G6B5, false, Noise);
SV_PIXMAN_BENCH(BM_Pixman_Over_8888_x888_Noise, A8R8G8B8, X8R8G8B8, false, Noise);
SV_PIXMAN_BENCH(BM_Pixman_Over_8888_x888_Sprite, A8R8G8B8, X8R8G8B8, false, Sprite);

// --- Fills ---------------------------------------------------------------------

void RunFill(benchmark::State& state, BlitFillFn fn, u32 dstFormat, u32 argb) {
  const i32 w = static_cast<i32>(state.range(0)), h = static_cast<i32>(state.range(1));
  // Noise is made at 4 bytes per pixel and cut to the destination's size; for r5g6b5 the first
  // half of the bytes remains.
  std::vector<u8> dst = MakePixels(RSBFormat_A8R8G8B8, w, h, Pattern::Noise);
  dst.resize(static_cast<size_t>(w) * h * Bpp(dstFormat));
  BlitFillDesc d;
  d.m_dstPitch = static_cast<i16>(w * Bpp(dstFormat));
  d.m_pDst = dst.data();
  // The fill colour is always given as a8r8g8b8, whatever the destination format.
  d.m_colorFormat = RSBFormat_A8R8G8B8;
  d.m_pColor = &argb;
  d.m_width = w;
  d.m_height = h;
  Measure(state, i64{w} * h, dst.size(), [&] { fn(&d); });
}

void BM_Fill_R5G6B5(benchmark::State& state) { RunFill(state, CBlit_FillRect_R5G6B5, RSBFormat_R5G6B5, 0xFF336699); }
void BM_Fill_X8R8G8B8(benchmark::State& state) {
  RunFill(state, CBlit_FillRect_X8R8G8B8, RSBFormat_X8R8G8B8, 0xFF336699);
}
// The blended fills use the same colour as the plain ones with alpha 160 in place of an opaque top
// byte.
void BM_BlendFill_R5G6B5(benchmark::State& state) {
  RunFill(state, CBlit_FillRect_R5G6B5_AlphaTest_SrcAlphaBlend, RSBFormat_R5G6B5, 0xA0336699);
}
void BM_BlendFill_X8R8G8B8(benchmark::State& state) {
  RunFill(state, CBlit_FillRect_X8R8G8B8_AlphaTest_SrcAlphaBlend, RSBFormat_X8R8G8B8, 0xA0336699);
}
BENCHMARK(BM_Fill_R5G6B5)->Args({240, 320})->Args({32, 32});
BENCHMARK(BM_Fill_X8R8G8B8)->Args({240, 320})->Args({32, 32});
BENCHMARK(BM_BlendFill_R5G6B5)->Args({240, 320})->Args({32, 32});
BENCHMARK(BM_BlendFill_X8R8G8B8)->Args({240, 320})->Args({32, 32});

void RunPixmanFill(benchmark::State& state, int bpp) {
  const i32 w = static_cast<i32>(state.range(0)), h = static_cast<i32>(state.range(1));
  // Sized in 32-bit words with one to spare: 240x320 at 16 bits needs 38400 words, so 38401 are
  // made.
  std::vector<u32> dst(static_cast<size_t>(w) * h * bpp / 32 + 1);
  // pixman_fill takes its stride in 32-bit words: 240 pixels at 16 bits give 120.
  const int strideWords = w * bpp / 32;
  // The baseline byte count is the filled area, w*h*bpp/8, not the vector's size.
  Measure(state, i64{w} * h, static_cast<size_t>(w) * h * bpp / 8,
          [&] { pixman_fill(dst.data(), strideWords, bpp, 0, 0, w, h, bpp == 16 ? 0x3333 : 0xFF336699); });
}
void BM_Pixman_Fill_16(benchmark::State& state) { RunPixmanFill(state, 16); }
void BM_Pixman_Fill_32(benchmark::State& state) { RunPixmanFill(state, 32); }
BENCHMARK(BM_Pixman_Fill_16)->Args({240, 320})->Args({32, 32});
BENCHMARK(BM_Pixman_Fill_32)->Args({240, 320})->Args({32, 32});

// OVER of a solid translucent colour (pixman takes premultiplied colours; the
// work is the same).
void RunPixmanSolidOver(benchmark::State& state, u32 dstFormat) {
  const i32 w = static_cast<i32>(state.range(0)), h = static_cast<i32>(state.range(1));
  // Noise is made at 4 bytes per pixel for both destinations; the r5g6b5 image reads only the
  // first w*h*2 bytes of it.
  std::vector<u8> dst = MakePixels(RSBFormat_A8R8G8B8, w, h, Pattern::Noise);
  pixman_image_t* t = pixman_image_create_bits(PixmanFormat(dstFormat), w, h, reinterpret_cast<uint32_t*>(dst.data()),
                                               w * static_cast<int>(Bpp(dstFormat)));
  // The alpha 0xA0A0 is 160 * 257, the alpha the blended fills use.
  const pixman_color_t colour = {0x2000, 0x4000, 0x6000, 0xA0A0};
  pixman_image_t* s = pixman_image_create_solid_fill(&colour);
  // The baseline uses the destination format's bytes, not dst.size(), because the vector always
  // has 4-byte pixels.
  Measure(state, i64{w} * h, static_cast<size_t>(w) * h * Bpp(dstFormat),
          [&] { pixman_image_composite32(PIXMAN_OP_OVER, s, nullptr, t, 0, 0, 0, 0, 0, 0, w, h); });
  pixman_image_unref(s);
  pixman_image_unref(t);
}
void BM_Pixman_Over_n_0565(benchmark::State& state) { RunPixmanSolidOver(state, RSBFormat_R5G6B5); }
void BM_Pixman_Over_n_8888(benchmark::State& state) { RunPixmanSolidOver(state, RSBFormat_X8R8G8B8); }
BENCHMARK(BM_Pixman_Over_n_0565)->Args({240, 320})->Args({32, 32});
BENCHMARK(BM_Pixman_Over_n_8888)->Args({240, 320})->Args({32, 32});

// --- Lines -----------------------------------------------------------------------

// A fan of 32 lines from the top-left corner to the right and bottom edges.
void RunLines(benchmark::State& state, BlitLineFn fn, u32 dstFormat, u32 argb) {
  const i32 w = static_cast<i32>(state.range(0)), h = static_cast<i32>(state.range(1));
  const u32 bpp = Bpp(dstFormat);
  // Every line starts at offset 0, the top-left pixel, so the buffer is filled only to give it
  // defined contents.
  std::vector<u8> dst(static_cast<size_t>(w) * h * bpp, 0x5A);
  std::vector<BlitLineDesc> lines;
  i64 pixels = 0;
  // Sixteen steps with two lines each give 32 lines: for 240x320, k = 0 yields (239, 0) and (0,
  // 319), and k = 15 yields (239, 319) twice.
  for (i32 k = 0; k < 16; ++k) {
    for (const auto& [dx, dy] : {std::pair<i32, i32>{w - 1, k * (h - 1) / 15}, {k * (w - 1) / 15, h - 1}}) {
      BlitLineDesc d;
      d.m_dstPitch = static_cast<i16>(w * bpp);
      d.m_pDst = dst.data();
      d.m_colorFormat = RSBFormat_A8R8G8B8;
      d.m_pColor = &argb;
      d.m_dx = dx;
      d.m_dy = dy;
      lines.push_back(d);
      // A line touches as many pixels as its longer axis, counted as at least 1; (239, 319) counts
      // 319.
      pixels += dx > dy ? dx : (dy > 0 ? dy : 1);
    }
  }
  // The memcpy baseline copies the bytes the lines touch, not the whole destination buffer.
  Measure(state, pixels, static_cast<size_t>(pixels) * bpp, [&] {
    // All 32 lines are drawn in every iteration, in the same order.
    for (const BlitLineDesc& d : lines) fn(&d);
  });
}
void BM_Line_R5G6B5(benchmark::State& state) { RunLines(state, CBlit_Line_R5G6B5, RSBFormat_R5G6B5, 0xFF336699); }
void BM_Line_X8R8G8B8(benchmark::State& state) {
  RunLines(state, CBlit_Line_X8R8G8B8, RSBFormat_X8R8G8B8, 0xFF336699);
}
void BM_BlendLine_R5G6B5(benchmark::State& state) {
  RunLines(state, CBlit_Line_R5G6B5_AlphaTest_SrcAlphaBlend, RSBFormat_R5G6B5, 0xA0336699);
}
void BM_BlendLine_X8R8G8B8(benchmark::State& state) {
  RunLines(state, CBlit_Line_X8R8G8B8_AlphaTest_SrcAlphaBlend, RSBFormat_X8R8G8B8, 0xA0336699);
}
BENCHMARK(BM_Line_R5G6B5)->Args({240, 320})->Args({32, 32});
BENCHMARK(BM_Line_X8R8G8B8)->Args({240, 320})->Args({32, 32});
BENCHMARK(BM_BlendLine_R5G6B5)->Args({240, 320})->Args({32, 32});
BENCHMARK(BM_BlendLine_X8R8G8B8)->Args({240, 320})->Args({32, 32});

}  // namespace
