// The built-in span functions (solid and textured) and the texture sampler.
#include <algorithm>
#include <cstring>

#include "CColor.h"
#include "FixedMath.h"
#include "RSBFormat.h"
#include "RasterInternal.h"
#include "RasterScan.h"

using namespace raster;

namespace {

// What a span needs of the context: pixel range, planes, depth state.
struct SpanSetup {
  // first is the first pixel column and count the number of pixels, both after viewport clipping.
  i32 first = 0;
  u32 count = 0;
  u32 colourFormat = 0;
  u32 colourBytes = 0;   // bytes per pixel of the colour plane
  u8* colour = nullptr;  // first pixel, null when the format is not written
  u8* depth = nullptr;   // first depth value, null without depth work
  // Copied from the context's depth test and depth write bytes.
  bool depthTest = false;
  bool depthWrite = false;
};

// Only these formats get a colour pointer. With any other colour format a span still does its
// depth work but writes no colour.
bool IsSpanColourFormat(u32 format) {
  return format == RSBFormat_R5G6B5 || format == RSBFormat_X14R6G6B6 || format == RSBFormat_X8R8G8B8;
}

// A word of the context block at a fixed offset (span set-up reads a few of
// them per row, so they are read in place).
template <u32 Offset>
inline u32 Word(const RasterContext* ctx) {
  // The assert keeps every read inside the context block, checked at compile time.
  static_assert(Offset + 4 <= RasterContext::kBytes);
  u32 v;
  std::memcpy(&v, ctx->GetBlock() + Offset, 4);
  return v;
}
template <u32 Offset>
inline i32 WordI32(const RasterContext* ctx) {
  return static_cast<i32>(Word<Offset>(ctx));
}

// Pixel range, planes and depth state of the span (x0, x1); false when it
// draws nothing.
bool PrepareSpan(RasterContext* ctx, i32 x0, i32 x1, SpanSetup* s) {
  // x0 and x1 are 16.16. FirstRow and EndRow round them to the first pixel and one past the last,
  // clipped to the viewport's left word and the word 8 bytes after it.
  const i32 first = std::max(FirstRow(x0), WordI32<RasterOffset::Viewport>(ctx));
  const i32 end = std::min(EndRow(x1), WordI32<RasterOffset::Viewport + 8>(ctx));
  if (first >= end) return false;
  const u64 count = static_cast<u64>(static_cast<i64>(end) - first);
  // The cap keeps count * 4, and count times the colour bytes, within 32 bits for Translate.
  if (count > 0x0FFFFFFF) return false;
  s->first = first;
  s->count = static_cast<u32>(count);

  const u8* block = ctx->GetBlock();
  s->depthTest = block[RasterOffset::DepthTest] != 0;
  s->depthWrite = block[RasterOffset::DepthWrite] != 0;
  if (s->depthTest || s->depthWrite) {
    // Depth needs a bound plane of 4-byte values.
    if (Word<RasterOffset::DepthFirstRow>(ctx) == 0 || (ctx->GetPlaneFormat(RasterPlane_Depth) & 31) != 4) {
      return false;
    }
    // The depth row word written by RowPointers::Store, plus four bytes per skipped pixel. The
    // whole span's bytes must translate, or nothing is drawn.
    const u32 address = Word<RasterOffset::DepthRow>(ctx) + static_cast<u32>(first) * 4u;
    s->depth = ctx->Translate(address, s->count * 4, true);
    if (s->depth == nullptr) return false;
  }

  s->colourFormat = ctx->GetPlaneFormat(RasterPlane_Color);
  s->colourBytes = s->colourFormat & 31;
  // Without a bound colour plane the span draws nothing, even when depth work was ready.
  if (Word<RasterOffset::ColorFirstRow>(ctx) == 0) return false;
  if (IsSpanColourFormat(s->colourFormat)) {
    const u32 address = Word<RasterOffset::ColorRow>(ctx) + static_cast<u32>(first) * s->colourBytes;
    s->colour = ctx->Translate(address, s->count * s->colourBytes, true);
    if (s->colour == nullptr) return false;
  }
  return true;
}

// Clamps a channel word to 0 .. 255.
u32 Channel(i32 v) { return v < 0 ? 0u : (v > 255 ? 255u : static_cast<u32>(v)); }

// The colour value of 8-bit channels in a span format.
u32 PackSpanColour(u32 format, u32 r, u32 g, u32 b) {
  // Example in R5G6B5: (255, 128, 0) packs to 0xF800 | 0x400 | 0 = 0xFC00. X14R6G6B6 keeps six
  // bits of each channel at bits 12, 6 and 0, and X8R8G8B8 sets the top byte to 0xFF.
  switch (format) {
    case RSBFormat_R5G6B5: return (b >> 3) | (g & 0xFC) << 3 | (r & 0xF8) << 8;
    case RSBFormat_X14R6G6B6: return (b >> 2) + (g & 0xFC) * 16 + ((r & 0xFC) << 10);
    case RSBFormat_X8R8G8B8: return b | g << 8 | r << 16 | 0xFF000000u;
    default: return 0;
  }
}

void StorePixel(u8* p, u32 bytes, u32 value) {
  // Span formats are 2 or 4 bytes per pixel, so anything other than 2 is stored as 4.
  if (bytes == 2) {
    const u16 v = static_cast<u16>(value);
    std::memcpy(p, &v, 2);
  } else {
    std::memcpy(p, &value, 4);
  }
}

// count pixels of one value from p: a 32-byte pattern of whole pixels
// stored in blocks, then 8 bytes at a time, then the rest.
void FillPixels(u8* p, u32 bytes, u32 count, u32 value) {
  // The pattern repeats the pixel in every 16-bit or 32-bit lane, so copies starting at any pixel
  // boundary lay down whole pixels. Example: 11 two-byte pixels are 22 bytes, stored as 8 + 8 + 4
  // + 2.
  const u64 pattern = bytes == 2 ? (value & 0xFFFFull) * 0x0001000100010001ull : value * 0x0000000100000001ull;
  u64 block[4] = {pattern, pattern, pattern, pattern};
  size_t n = static_cast<size_t>(count) * bytes;
  while (n >= sizeof(block)) {
    std::memcpy(p, block, sizeof(block));
    p += sizeof(block);
    n -= sizeof(block);
  }
  while (n >= 8) {
    std::memcpy(p, &pattern, 8);
    p += 8;
    n -= 8;
  }
  // Left: 0, 2, 4 or 6 bytes (whole pixels of 2 or 4 bytes).
  const u32 low = static_cast<u32>(pattern);
  if (n >= 4) {
    std::memcpy(p, &low, 4);
    p += 4;
    n -= 4;
  }
  if (n >= 2) std::memcpy(p, &low, 2);
}

// Depth test and write of one pixel; true when the pixel is to be drawn.
inline bool DepthPass(const SpanSetup& s, u32 i, i32 z) {
  // Without depth work every pixel passes. The test passes only when z is greater than the stored
  // value, and the write happens when the test passed or is switched off.
  if (s.depth == nullptr) return true;
  u8* d = s.depth + static_cast<uptr>(i) * 4;
  if (s.depthTest) {
    i32 stored;
    std::memcpy(&stored, d, 4);
    if (z <= stored) return false;
  }
  if (s.depthWrite) std::memcpy(d, &z, 4);
  return true;
}

// Interpolant values at the first pixel into the span-value words; z and
// its step (interpolant 0; 0 without interpolants).
void StartInterpolants(RasterContext* ctx, u32 n, i32 first, i32* z, i32* dz) {
  // rowValue holds each interpolant at x = 0.5 of the current row (see DrawTriangleGradients).
  // Adding first steps of ddx gives the value at the centre of pixel first.
  const i32* rowValue = ctx->GetWords(RasterOffset::LeftEdge, kRasterMaxInterpolants);
  const i32* ddx = ctx->GetWords(RasterOffset::LeftStep, kRasterMaxInterpolants);
  i32* values = ctx->GetWords(RasterOffset::SpanValues, kRasterMaxInterpolants);
  for (u32 i = 0; i < n; ++i) values[i] = Add(rowValue[i], Mul(first, ddx[i]));
  *z = n > 0 ? values[0] : 0;
  *dz = n > 0 ? ddx[0] : 0;
}

// ---------------------------------------------------------------------------
// Texture sampling

// One texture unit prepared for sampling at one level.
struct SamplerUnit {
  const u8* pixels = nullptr;
  const u32* palette = nullptr;
  u32 entries = 0;
  u32 format = 0;
  u32 width = 0;     // of the level
  u32 height = 0;
  u32 rowBytes = 0;
  // level is the clamped level index; width, height and rowBytes describe that level.
  u32 level = 0;
  // filter 0 samples the nearest texel; any other value blends four texels.
  u32 filter = 0;
  u32 addressMode = 0;
};

// Bits per pixel of a texture format; 0 when it cannot be read.
u32 TexelBits(u32 format) {
  // 16-entry palette formats pack two texels per byte. For other formats the low five format bits
  // give bytes per pixel.
  switch (format) {
    case RSBFormat_P16X8R8G8B8:
    case RSBFormat_P16A8R8G8B8: return 4;
    default: return (format & 31) * 8;
  }
}

// Palette size of a format; 0 for direct formats.
u32 PaletteEntries(u32 format) {
  switch (format) {
    case RSBFormat_P16X8R8G8B8:
    case RSBFormat_P16A8R8G8B8: return 16;
    case RSBFormat_P256X8R8G8B8:
    case RSBFormat_P256A8R8G8B8: return 256;
    default: return 0;
  }
}

// The level is clamped to the unit's level count, which is used only when levelKind is 1 and is
// kept between 1 and kRasterTextureLevels. Level sizes halve per level down to 1, and rows round
// up to whole bytes, so width 5 at 4 bits takes 3 bytes. Both the level's pixels and, for palette
// formats, entries * 4 palette bytes must translate.
bool PrepareUnit(RasterContext* ctx, u32 unit, i32 level, SamplerUnit* s) {
  const TextureUnit* tu = ctx->GetTextureUnit(unit);
  if (tu == nullptr) return false;
  const u32 format = tu->b.format;
  const u32 bits = TexelBits(format);
  const u32 width0 = tu->b.width;
  const u32 height0 = tu->b.height;
  if (bits == 0 || width0 == 0 || height0 == 0 || width0 > 0x10000 || height0 > 0x10000) return false;
  u32 levels = tu->b.levelKind == 1 ? tu->b.levelCount : 1;
  if (levels == 0) levels = 1;
  if (levels > kRasterTextureLevels) levels = kRasterTextureLevels;
  const u32 l = level < 0 ? 0 : (static_cast<u32>(level) >= levels ? levels - 1 : static_cast<u32>(level));
  s->format = format;
  s->level = l;
  s->width = std::max(1u, width0 >> l);
  s->height = std::max(1u, height0 >> l);
  s->rowBytes = (s->width * bits + 7) / 8;
  s->filter = tu->mode[0];
  s->addressMode = tu->mode[1];
  const u64 bytes = static_cast<u64>(s->rowBytes) * s->height;
  if (bytes > 0xFFFFFFFFull) return false;
  s->pixels = ctx->Translate(tu->b.levels[l], static_cast<u32>(bytes), false);
  if (s->pixels == nullptr) return false;
  s->entries = PaletteEntries(format);
  s->palette = nullptr;
  if (s->entries != 0) {
    const u8* palette = ctx->Translate(tu->b.palette, s->entries * 4, false);
    if (palette == nullptr) return false;
    s->palette = reinterpret_cast<const u32*>(palette);  // read with memcpy only
  }
  return true;
}

// A texel coordinate of a level brought inside [0, size).
inline u32 Address(i32 c, u32 size, u32 mode) {
  if (mode == RasterAddress_Clamp) {
    if (c < 0) return 0;
    return static_cast<u32>(c) >= size ? size - 1 : static_cast<u32>(c);
  }
  // Mirror reflects every other copy within a period of 2 * size. With size 4, c = 5 maps to 2 and
  // c = -1 maps to 0.
  if (mode == RasterAddress_Mirror) {
    const i64 period = 2 * static_cast<i64>(size);
    i64 t = static_cast<i64>(c) % period;
    if (t < 0) t += period;
    return static_cast<u32>(t < size ? t : period - 1 - t);
  }
  // Any other mode masks with size - 1, which equals c modulo size when size is a power of two.
  return static_cast<u32>(c) & (size - 1);
}

// A texel that cannot be read samples as all zero.
inline void ReadAt(const SamplerUnit& s, u32 x, u32 y, RasterTexel* out) {
  if (!RasterReadTexel(s.format, s.pixels + static_cast<uptr>(y) * s.rowBytes, x, s.palette, s.entries, out)) {
    *out = RasterTexel{0, 0, 0, 0};
  }
}

// u and v are 16.16 texel coordinates of level 0; shifting by the level gives that level's
// coordinates.
void Sample(const SamplerUnit& s, i32 u, i32 v, RasterTexel* out) {
  // 16.16 coordinates of the level.
  const i32 ul = u >> s.level;
  const i32 vl = v >> s.level;
  if (s.filter == 0) {
    ReadAt(s, Address(ul >> 16, s.width, s.addressMode), Address(vl >> 16, s.height, s.addressMode), out);
    return;
  }
  // Four texels around the sample point, texel centres at .5.
  const i32 us = Sub(ul, 0x8000);
  const i32 vs = Sub(vl, 0x8000);
  const i32 tx = us >> 16;
  const i32 ty = vs >> 16;
  // fx and fy are the top eight fraction bits after the shift to texel centres.
  const u32 fx = (static_cast<u32>(us) >> 8) & 0xFF;
  const u32 fy = (static_cast<u32>(vs) >> 8) & 0xFF;
  const u32 x0 = Address(tx, s.width, s.addressMode);
  const u32 x1 = Address(Add(tx, 1), s.width, s.addressMode);
  const u32 y0 = Address(ty, s.height, s.addressMode);
  const u32 y1 = Address(Add(ty, 1), s.height, s.addressMode);
  // Bilinear weights are out of 256; fx = fy = 128 gives 64 each. Truncation can leave the total
  // slightly under 256, and the >> 8 below removes the scale.
  const u32 weight[4] = {((256 - fx) * (256 - fy)) >> 8, (fx * (256 - fy)) >> 8, ((256 - fx) * fy) >> 8,
                         (fx * fy) >> 8};
  RasterTexel t[4];
  ReadAt(s, x0, y0, &t[0]);
  ReadAt(s, x1, y0, &t[1]);
  ReadAt(s, x0, y1, &t[2]);
  ReadAt(s, x1, y1, &t[3]);
  RasterTexel sum{0, 0, 0, 0};
  for (u32 i = 0; i < 4; ++i) {
    sum.a += weight[i] * t[i].a;
    sum.r += weight[i] * t[i].r;
    sum.g += weight[i] * t[i].g;
    sum.b += weight[i] * t[i].b;
  }
  *out = RasterTexel{sum.a >> 8, sum.r >> 8, sum.g >> 8, sum.b >> 8};
}

// Level of the unit whose coordinates are interpolants iu and iu + 1: the
// integer part of the larger level of detail, less one (one texel per pixel
// is level 0).
i32 UnitLevel(RasterContext* ctx, u32 iu) {
  // Log2Approx returns log2 + 1, so one less is the floor of log2 of the larger gradient. For
  // example, 3 texels per pixel gives lod 2.5, integer part 2, level 1. A lod of -1.0 gives -2,
  // which PrepareUnit clamps to 0.
  const i32* lod = ctx->GetWords(RasterOffset::LevelOfDetail, kRasterMaxInterpolants);
  const i32 l = std::max(lod[iu], lod[iu + 1]) >> 16;
  return l - 1;
}

// Multiplying by 257 spreads 0 .. 255 exactly over 0 .. 0xFFFF.
RasterTexel Texel8(u32 a, u32 r, u32 g, u32 b) { return RasterTexel{a * 257, r * 257, g * 257, b * 257}; }

}  // namespace

// ---------------------------------------------------------------------------

void FillSpanSolid(RasterContext* ctx, i32 x0, i32 x1) {
  if (ctx == nullptr) return;
  SpanSetup s;
  if (!PrepareSpan(ctx, x0, x1, &s)) return;
  // Red, green and blue come from the three words after Color.
  const u32 value = PackSpanColour(s.colourFormat, Channel(WordI32<RasterOffset::Color + 4>(ctx)),
                                   Channel(WordI32<RasterOffset::Color + 8>(ctx)),
                                   Channel(WordI32<RasterOffset::Color + 12>(ctx)));
  // Without depth work the whole span is block-filled.
  if (s.depth == nullptr) {
    if (s.colour != nullptr) FillPixels(s.colour, s.colourBytes, s.count, value);
    return;
  }
  i32 z, dz;
  // z starts at interpolant 0 of the first pixel.
  StartInterpolants(ctx, InterpolantCount(ctx, kRasterMaxInterpolants), s.first, &z, &dz);
  u8* p = s.colour;
  for (u32 i = 0; i < s.count; ++i) {
    if (DepthPass(s, i, z) && p != nullptr) StorePixel(p, s.colourBytes, value);
    // The pointer advances for every pixel, whether drawn or not.
    if (p != nullptr) p += s.colourBytes;
    z = Add(z, dz);
  }
}

void TexturedSpan(RasterContext* ctx, i32 x0, i32 x1) {
  if (ctx == nullptr) return;
  SpanSetup s;
  if (!PrepareSpan(ctx, x0, x1, &s)) return;
  const u32 n = InterpolantCount(ctx, kRasterMaxInterpolants);
  i32 z, dz;
  StartInterpolants(ctx, n, s.first, &z, &dz);

  // Units with coordinates and a readable level.
  SamplerUnit units[kRasterTextureUnits];
  u32 unitIndex[kRasterTextureUnits];
  u32 unitCount = 0;
  // Unit k takes interpolants 1 + 2k and 2 + 2k as u and v, after interpolant 0 as z, so n = 5
  // gives two units. unitIndex records each prepared unit's number, so a unit that fails to
  // prepare does not shift later pairs.
  for (u32 k = 0; k < kRasterTextureUnits && 2 + 2 * k < n; ++k) {
    if (PrepareUnit(ctx, k, UnitLevel(ctx, 1 + 2 * k), &units[unitCount])) unitIndex[unitCount++] = k;
  }
  // With no unit to sample nothing is drawn, and the depth plane is left as it is.
  if (unitCount == 0) return;

  const i32* values = ctx->GetWords(RasterOffset::SpanValues, kRasterMaxInterpolants);
  const i32* ddx = ctx->GetWords(RasterOffset::LeftStep, kRasterMaxInterpolants);
  const i32 depthIndex = ctx->GetDepthIndex();
  // Perspective divides u and v by the depth interpolant, only when the flag is set and that index
  // is one of the n values.
  const bool perspective = ctx->GetPerspectiveFlag() != 0 && depthIndex >= 0 && static_cast<u32>(depthIndex) < n;
  u8* p = s.colour;
  // z steps in the loop header, so continue keeps it in line with the pixel.
  for (u32 i = 0; i < s.count; ++i, z = Add(z, dz)) {
    u8* const pixel = p;
    if (p != nullptr) p += s.colourBytes;
    const i32 step = static_cast<i32>(i);
    RasterTexel colour{0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
    for (u32 j = 0; j < unitCount; ++j) {
      const u32 iu = 1 + 2 * unitIndex[j];
      // values already holds the first pixel's values, so step counts pixels from there.
      i32 u = Add(values[iu], Mul(step, ddx[iu]));
      i32 v = Add(values[iu + 1], Mul(step, ddx[iu + 1]));
      if (perspective) {
        const i32 w = Add(values[depthIndex], Mul(step, ddx[depthIndex]));
        u = RasterDivide(ctx, u, w);
        v = RasterDivide(ctx, v, w);
      }
      RasterTexel t;
      Sample(units[j], u, v, &t);
      // Further units modulate the colour: each channel is multiplied by the texel's and divided
      // by 0xFFFF.
      if (j == 0) {
        colour = t;
      } else {
        colour = RasterTexel{colour.a * t.a / 0xFFFF, colour.r * t.r / 0xFFFF, colour.g * t.g / 0xFFFF,
                             colour.b * t.b / 0xFFFF};
      }
    }
    // Pixels below the alpha threshold skip the depth test as well, so they leave the depth plane
    // unchanged.
    if (colour.a < kRasterTexturedAlphaMin) continue;
    if (!DepthPass(s, i, z) || pixel == nullptr) continue;
    // The top 8 bits of each 16-bit channel are packed.
    StorePixel(pixel, s.colourBytes, PackSpanColour(s.colourFormat, colour.r >> 8, colour.g >> 8, colour.b >> 8));
  }
}

void BindTexturedSpan(RasterContext* ctx, u32 units) {
  if (ctx == nullptr) return;
  // units is brought into 1 .. kRasterTextureUnits. The interpolant count is z plus a u, v pair
  // per unit, which is 5 for two units. A depth index of -1 turns off perspective division in
  // TexturedSpan.
  if (units == 0) units = 1;
  if (units > kRasterTextureUnits) units = kRasterTextureUnits;
  ctx->SetI32(RasterOffset::InterpolantCount, static_cast<i32>(1 + 2 * units));
  ctx->SetI32(RasterOffset::SecondCount, 0);
  ctx->SetI32(RasterOffset::DepthIndex, -1);
  ctx->SetPrimitiveMode(4);
  BindSpanFunction(ctx, TexturedSpan);
}

bool RasterSampleTexture(RasterContext* ctx, u32 unit, i32 u, i32 v, i32 level, RasterTexel* out) {
  if (out == nullptr) return false;
  *out = RasterTexel{0, 0, 0, 0};
  if (ctx == nullptr) return false;
  SamplerUnit s;
  if (!PrepareUnit(ctx, unit, level, &s)) return false;
  Sample(s, u, v, out);
  return true;
}

bool RasterReadTexel(u32 format, const u8* row, u32 x, const u32* palette, u32 entries, RasterTexel* out) {
  if (row == nullptr || out == nullptr) return false;
  const u32 entriesOfFormat = PaletteEntries(format);
  if (entriesOfFormat != 0) {
    // For 16-entry palettes even x takes the high nibble and odd x the low, so x = 3 reads the low
    // nibble of byte 1.
    const u32 index = entriesOfFormat == 16 ? ((x & 1) != 0 ? row[x >> 1] & 0xFu : u32(row[x >> 1]) >> 4) : row[x];
    // An index at or beyond the given entry count fails.
    if (palette == nullptr || index >= entries) return false;
    u32 entry;
    std::memcpy(&entry, palette + index, 4);
    // Formats without palette alpha take alpha 255.
    const bool hasAlpha = format == RSBFormat_P16A8R8G8B8 || format == RSBFormat_P256A8R8G8B8;
    *out = Texel8(hasAlpha ? entry >> 24 : 255, (entry >> 16) & 0xFF, (entry >> 8) & 0xFF, entry & 0xFF);
    return true;
  }
  // Bytes per pixel come from the low five format bits. The one-channel forms and A8L8 are
  // expanded below; all other formats go through CColor, with each channel clamped to 0 .. 0xFFFF.
  const u32 bytes = format & 31;
  if (bytes == 0) return false;
  const u8* p = row + static_cast<uptr>(x) * bytes;
  switch (format) {
    case RSBFormat_L8: *out = Texel8(255, p[0], p[0], p[0]); return true;
    case RSBFormat_I8: *out = Texel8(p[0], p[0], p[0], p[0]); return true;
    case RSBFormat_A8: *out = Texel8(p[0], 0, 0, 0); return true;
    // Byte 1 is alpha and byte 0 is luminance.
    case RSBFormat_A8L8: *out = Texel8(p[1], p[0], p[0], p[0]); return true;
    default: break;
  }
  CColor c;
  if (!c.SetFromPixel(format, p)) return false;
  auto clamp16 = [](i32 w) { return w < 0 ? 0u : (w > 0xFFFF ? 0xFFFFu : static_cast<u32>(w)); };
  *out = RasterTexel{clamp16(c.m_a), clamp16(c.m_r), clamp16(c.m_g), clamp16(c.m_b)};
  return true;
}
