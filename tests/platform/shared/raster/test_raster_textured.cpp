// The built-in textured span and its sampler, against a per-pixel model.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "RasterPolygon.h"
#include "RasterScan.h"
#include "RasterTestRig.h"

using namespace rastertest;

namespace {

constexpr i32 kOne = 0x10000;

// A w x h texture of generated colours.
std::vector<u32> MakeTexture(u32 w, u32 h, u32 seed) {
  std::vector<u32> t(w * h);
  u32 s = seed;
  for (u32& p : t) {
    s = s * 1103515245u + 12345u;
    p = 0xFF000000u | (s >> 8 & 0xFFFFFF);
  }
  return t;
}

void DescribeUnit(Rig& rig, u32 unit, u32 format, u32 w, u32 h, const void* pixels, u32 bytes, u32 filter,
                  u32 addressMode) {
  TextureUnit* tu = rig.ctx->GetTextureUnit(unit);
  tu->b.format = format;
  tu->b.width = w;
  tu->b.height = h;
  tu->b.levelKind = 0;
  tu->b.levelCount = 1;
  tu->mode[0] = filter;
  tu->mode[1] = addressMode;
  ASSERT_TRUE(rig.ctx->SetTextureLevel(unit, 0, pixels, bytes));
}

// 0xFF123456 packs to 0x1000 | 0x1A0 | 0x0A = 0x11AA; alpha is dropped.
u32 Pack565(u32 argb) { return ((argb >> 16 & 0xF8) << 8) | ((argb >> 8 & 0xFC) << 3) | ((argb & 0xFF) >> 3); }

// The span model: pixel x of the row takes texel (u >> 16, v >> 16) of
// u = row value + x * d/dx, brought inside by the address mode.
i32 Wrap(i32 c, i32 size, u32 mode) {
  // Mode 2 clamps to the edge texel; mode 3 mirrors with period 2 x size, so for size 4, c = 5
  // gives t = 5 and then 2 and c = -1 gives t = 7 and then 0; any other mode masks with size - 1,
  // which wraps only for power-of-two sizes.
  if (mode == 2) return c < 0 ? 0 : (c >= size ? size - 1 : c);
  if (mode == 3) {
    i32 t = ((c % (2 * size)) + 2 * size) % (2 * size);
    return t < size ? t : 2 * size - 1 - t;
  }
  return c & (size - 1);
}

// Sets the gradient words of interpolants 1 and 2 (u and v) for one row.
void SetRow(Rig& rig, i32 u0, i32 du, i32 v0, i32 dv) {
  i32* rowValue = rig.ctx->GetWords(RasterOffset::LeftEdge, 20);
  i32* ddx = rig.ctx->GetWords(RasterOffset::LeftStep, 20);
  i32* lod = rig.ctx->GetWords(RasterOffset::LevelOfDetail, 20);
  // Interpolant 0 is zeroed, 1 and 2 carry u and v, and their level-of-detail words are zero so
  // level 0 is used; the colour row is reset to row 0.
  rowValue[0] = 0;
  ddx[0] = 0;
  rowValue[1] = u0;
  ddx[1] = du;
  rowValue[2] = v0;
  ddx[2] = dv;
  lod[1] = lod[2] = 0;
  rig.ctx->SetPlaneRow(RasterPlane_Color, rig.ctx->GetPlaneFirstRow(RasterPlane_Color));
}

TEST(RasterTexturedSpan, NearestMatchesThePerPixelModelInEveryAddressMode) {
  const std::vector<u32> texture = MakeTexture(8, 4, 7);
  struct Row {
    i32 u0, du, v0, dv;
  };
  const Row rows[] = {
      {0x8000, kOne, 0x8000, 0},                // one texel per pixel
      {-5 * kOne + 0x1234, 0x9000, 3 * kOne, 0x2000},
      {20 * kOne, -0x14000, -2 * kOne - 7, 0x6000},
      {-40 * kOne, 3 * kOne, 17 * kOne, -kOne},
  };
  for (u32 mode : {0u, 2u, 3u}) {
    for (const Row& r : rows) {
      Rig rig;
      BindTexturedSpan(rig.ctx.get(), 1);
      DescribeUnit(rig, 0, RSBFormat_A8R8G8B8, 8, 4, texture.data(), 8 * 4 * 4, 0, mode);
      SetRow(rig, r.u0, r.du, r.v0, r.dv);
      TexturedSpan(rig.ctx.get(), 0, 32 * kOne);
      for (i32 x = 0; x < 32; ++x) {
        const i32 u = r.u0 + x * r.du, v = r.v0 + x * r.dv;
        const u32 texel = texture[Wrap(v >> 16, 4, mode) * 8 + Wrap(u >> 16, 8, mode)];
        // ASSERT stops at the first wrong pixel so one mismatch does not flood the output with 32
        // failures.
        ASSERT_EQ(rig.Colour().Get(static_cast<u32>(x), 0), Pack565(texel)) << mode << " " << x;
      }
      EXPECT_TRUE(rig.Intact());
    }
  }
}

TEST(RasterTexturedSpan, LowAlphaTexelsAreNotWritten) {
  std::vector<u32> texture = {0x00FFFFFFu, 0x0EFFFFFFu, 0x0FFFFFFFu, 0xFF123456u};
  Rig rig;
  BindTexturedSpan(rig.ctx.get(), 1);
  DescribeUnit(rig, 0, RSBFormat_A8R8G8B8, 4, 1, texture.data(), 16, 0, 0);
  SetRow(rig, 0x8000, kOne, 0, 0);
  TexturedSpan(rig.ctx.get(), 0, 4 * kOne);
  // Alpha 0x0E is 0x0E0E as a 16-bit channel, which passes 15; alpha 0 does not.
  EXPECT_EQ(rig.Colour().Get(0, 0), 0u);
  // Unwritten pixels stay at the target's cleared zero; the low-alpha texels that pass are white,
  // 0xFFFF in R5G6B5.
  EXPECT_EQ(rig.Colour().Get(1, 0), 0xFFFFu);
  EXPECT_EQ(rig.Colour().Get(2, 0), 0xFFFFu);
  EXPECT_EQ(rig.Colour().Get(3, 0), Pack565(0xFF123456u));
}

TEST(RasterTexturedSpan, BilinearBlendsFourTexelsWithEightBitWeights) {
  const std::vector<u32> texture = MakeTexture(4, 4, 99);
  Rig rig(RSBFormat_X8R8G8B8);
  BindTexturedSpan(rig.ctx.get(), 1);
  DescribeUnit(rig, 0, RSBFormat_A8R8G8B8, 4, 4, texture.data(), 64, 1, 0);
  const i32 u0 = 0x1C000, du = 0x5300, v0 = 0x2A400, dv = 0x1100;
  SetRow(rig, u0, du, v0, dv);
  TexturedSpan(rig.ctx.get(), 0, 16 * kOne);
  for (i32 x = 0; x < 16; ++x) {
    // The half-texel shift puts the sample between four texel centres: at x = 0, us = 0x14000
    // gives texel column 1 with fraction 0x40, and vs = 0x22400 gives row 2 with fraction 0x24.
    const i32 us = u0 + x * du - 0x8000, vs = v0 + x * dv - 0x8000;
    const i32 tx = us >> 16, ty = vs >> 16;
    const u32 fx = (us >> 8) & 0xFF, fy = (vs >> 8) & 0xFF;
    // The weights for those fractions are 165, 55, 27 and 9, which sum to 256; bilinear weights
    // from these products always sum to 256 or just under.
    const u32 w[4] = {(256 - fx) * (256 - fy) >> 8, fx * (256 - fy) >> 8, (256 - fx) * fy >> 8, fx * fy >> 8};
    const u32 t[4] = {texture[(ty & 3) * 4 + (tx & 3)], texture[(ty & 3) * 4 + ((tx + 1) & 3)],
                      texture[((ty + 1) & 3) * 4 + (tx & 3)], texture[((ty + 1) & 3) * 4 + ((tx + 1) & 3)]};
    u32 expected = 0xFF000000u;
    for (u32 shift : {16u, 8u, 0u}) {
      u32 sum = 0;
      // Each channel is widened to 16 bits by multiplying by 257, blended, and its top byte kept;
      // the X8R8G8B8 target gets alpha 0xFF.
      for (u32 i = 0; i < 4; ++i) sum += w[i] * ((t[i] >> shift & 0xFF) * 257);
      expected |= ((sum >> 8) >> 8) << shift;
    }
    EXPECT_EQ(rig.Colour().Get(static_cast<u32>(x), 0), expected) << x;
  }
}

TEST(RasterTexturedSpan, PaletteAndNarrowFormats) {
  // Entries 5 and up are zero; entry 2 has alpha 0, so only formats that use palette alpha skip
  // it.
  const u32 palette[256] = {0xFF000010u, 0xFF102030u, 0x00FFFFFFu, 0xFFABCDEFu, 0xFF445566u};
  // Four-bit indices, high nibble first: 1, 3, 4, 2.
  const u8 p16[2] = {0x13, 0x42};
  const u8 p256[4] = {1, 3, 4, 2};
  struct Case {
    u32 format;
    const u8* pixels;
    u32 bytes;
    bool alpha;  // palette alpha used
  };
  const Case cases[] = {
      {RSBFormat_P16X8R8G8B8, p16, 2, false},
      {RSBFormat_P16A8R8G8B8, p16, 2, true},
      {RSBFormat_P256X8R8G8B8, p256, 4, false},
      {RSBFormat_P256A8R8G8B8, p256, 4, true},
  };
  for (const Case& c : cases) {
    Rig rig(RSBFormat_X8R8G8B8);
    BindTexturedSpan(rig.ctx.get(), 1);
    DescribeUnit(rig, 0, c.format, 4, 1, c.pixels, c.bytes, 0, 0);
    // A 16-entry palette for the four-bit formats and 256 for the eight-bit ones.
    ASSERT_TRUE(rig.ctx->SetTexturePalette(0, palette, c.format == RSBFormat_P16X8R8G8B8 ||
                                                                c.format == RSBFormat_P16A8R8G8B8
                                                            ? 16
                                                            : 256));
    SetRow(rig, 0x8000, kOne, 0, 0);
    TexturedSpan(rig.ctx.get(), 0, 4 * kOne);
    const u32 indices[4] = {1, 3, 4, 2};
    for (u32 x = 0; x < 4; ++x) {
      const u32 entry = palette[indices[x]];
      const bool drawn = !c.alpha || (entry >> 24) != 0;
      // Drawn pixels take the entry's colour with alpha forced to 0xFF by the X8R8G8B8 target;
      // skipped ones stay zero.
      EXPECT_EQ(rig.Colour().Get(x, 0), drawn ? (entry | 0xFF000000u) : 0u) << std::hex << c.format << " " << x;
    }
  }
  // A palette format without a palette samples nothing.
  Rig rig(RSBFormat_X8R8G8B8);
  BindTexturedSpan(rig.ctx.get(), 1);
  DescribeUnit(rig, 0, RSBFormat_P256X8R8G8B8, 4, 1, p256, 4, 0, 0);
  SetRow(rig, 0x8000, kOne, 0, 0);
  TexturedSpan(rig.ctx.get(), 0, 4 * kOne);
  EXPECT_EQ(rig.Colour().Mask().find('#'), std::string::npos);

  // Luminance, intensity and alpha-luminance texels.
  RasterTexel t;
  const u8 l8 = 0x40, a8l8[2] = {0x22, 0x99};
  ASSERT_TRUE(RasterReadTexel(RSBFormat_L8, &l8, 0, nullptr, 0, &t));
  EXPECT_EQ(t.a, 0xFFFFu);
  // Eight-bit values widen to 16 bits by repeating the byte, 0x40 becoming 0x4040; L8 gives full
  // alpha.
  EXPECT_EQ(t.r, 0x4040u);
  ASSERT_TRUE(RasterReadTexel(RSBFormat_I8, &l8, 0, nullptr, 0, &t));
  EXPECT_EQ(t.a, 0x4040u);
  ASSERT_TRUE(RasterReadTexel(RSBFormat_A8, &l8, 0, nullptr, 0, &t));
  EXPECT_EQ(t.a, 0x4040u);
  EXPECT_EQ(t.g, 0u);
  // In A8L8 the second byte is alpha and the first the luminance, so 0x99 becomes alpha and 0x22
  // colour.
  ASSERT_TRUE(RasterReadTexel(RSBFormat_A8L8, a8l8, 0, nullptr, 0, &t));
  EXPECT_EQ(t.a, 0x9999u);
  EXPECT_EQ(t.b, 0x2222u);
  // S8 cannot be read as a texel, so RasterReadTexel reports failure.
  EXPECT_FALSE(RasterReadTexel(RSBFormat_S8, &l8, 0, nullptr, 0, &t));
}

TEST(RasterTexturedSpan, LevelsFollowTheLevelOfDetail) {
  // Level 0 red 4x4, level 1 green 2x2, level 2 blue 1x1.
  const std::vector<u32> l0(16, 0xFFFF0000u), l1(4, 0xFF00FF00u), l2(1, 0xFF0000FFu);
  for (i32 texelsPerPixel : {1, 2, 4, 16}) {
    Rig rig(RSBFormat_X8R8G8B8);
    BindTexturedSpan(rig.ctx.get(), 1);
    DescribeUnit(rig, 0, RSBFormat_A8R8G8B8, 4, 4, l0.data(), 64, 0, 0);
    TextureUnit* tu = rig.ctx->GetTextureUnit(0);
    // Three levels of 4 x 4, 2 x 2 and 1 x 1, uploaded below with 64, 16 and 4 bytes.
    tu->b.levelKind = 1;
    tu->b.levelCount = 3;
    ASSERT_TRUE(rig.ctx->SetTextureLevel(0, 1, l1.data(), 16));
    ASSERT_TRUE(rig.ctx->SetTextureLevel(0, 2, l2.data(), 4));
    SetRow(rig, 0, texelsPerPixel * kOne, 0, 0);
    i32* lod = rig.ctx->GetWords(RasterOffset::LevelOfDetail, 20);
    // Log2Approx gives 1.0, 2.0, 3.0 and 5.0 for 1, 2, 4 and 16 texels per pixel, selecting levels
    // 0, 1 and 2, with 16 held to the last level 2.
    lod[1] = Log2Approx(rig.ctx.get(), texelsPerPixel * kOne);
    // Log2Approx(0) is -1.0, as in RasterLog2.Table, so the chosen level follows u here.
    lod[2] = Log2Approx(rig.ctx.get(), 0);
    TexturedSpan(rig.ctx.get(), 0, kOne);
    const u32 expected = texelsPerPixel == 1 ? 0xFFFF0000u : (texelsPerPixel == 2 ? 0xFF00FF00u : 0xFF0000FFu);
    EXPECT_EQ(rig.Colour().Get(0, 0), expected) << texelsPerPixel;
  }
}

TEST(RasterTexturedSpan, TwoUnitsMultiply) {
  const u32 a[1] = {0xFF804020u}, b[1] = {0x80FF8000u};
  Rig rig(RSBFormat_X8R8G8B8);
  BindTexturedSpan(rig.ctx.get(), 2);
  DescribeUnit(rig, 0, RSBFormat_A8R8G8B8, 1, 1, a, 4, 0, 0);
  DescribeUnit(rig, 1, RSBFormat_A8R8G8B8, 1, 1, b, 4, 0, 0);
  SetRow(rig, 0, 0, 0, 0);
  TexturedSpan(rig.ctx.get(), 0, kOne);
  // 0x80 * 0xFF, 0x40 * 0x80, 0x20 * 0 in 16-bit channels, then the top byte.
  const u32 r = (0x8080u * 0xFFFFu / 0xFFFF) >> 8, g = (0x4040u * 0x8080u / 0xFFFF) >> 8;
  EXPECT_EQ(rig.Colour().Get(0, 0), 0xFF000000u | r << 16 | g << 8);
}

TEST(RasterTexturedSpan, ALevelOutsideItsBlockSamplesNothing) {
  std::vector<u32> small(4, 0xFFFFFFFFu);
  Rig rig;
  BindTexturedSpan(rig.ctx.get(), 1);
  // A 64 x 64 level needs 16384 bytes; the 16 given are accepted by SetTextureLevel, but sampling
  // must not read past them.
  DescribeUnit(rig, 0, RSBFormat_A8R8G8B8, 64, 64, small.data(), 16, 0, 0);  // says 64x64, holds 2x2
  SetRow(rig, 0, kOne, 0, kOne);
  TexturedSpan(rig.ctx.get(), 0, 32 * kOne);
  EXPECT_EQ(rig.Colour().Mask().find('#'), std::string::npos);
  RasterTexel t;
  EXPECT_FALSE(RasterSampleTexture(rig.ctx.get(), 0, 0, 0, 0, &t));
  // Passing 9 in place of 0 as the second argument also fails to sample.
  EXPECT_FALSE(RasterSampleTexture(rig.ctx.get(), 9, 0, 0, 0, &t));
  EXPECT_TRUE(rig.Intact());
}

TEST(RasterTexturedSpan, AnImageDrawThroughTheQuadEntryPoint) {
  // An 8x4 texture drawn at twice its size from (4, 6): every texel covers
  // 2x2 pixels, and the span model gives the same picture.
  const std::vector<u32> texture = MakeTexture(8, 4, 3);
  Rig rig;
  BindTexturedSpan(rig.ctx.get(), 1);
  DescribeUnit(rig, 0, RSBFormat_A8R8G8B8, 8, 4, texture.data(), 128, 0, 2);
  Transform2x3* top = rig.ctx->GetTransformStack()->Top();
  *top = Transform2x3{2 * kOne, 0, 0, 2 * kOne, 4 * kOne, 6 * kOne};
  const i32 u[4] = {0, 0, 8 * kOne, 8 * kOne};
  // Corners in order (0, 0), (0, 4), (8, 4), (8, 0) in texels, one per quad corner.
  const i32 v[4] = {0, 4 * kOne, 4 * kOne, 0};
  RenderTexturedQuad(rig.ctx.get(), 8 * kOne, 4 * kOne, u, v, 0);
  for (u32 y = 0; y < 32; ++y) {
    for (u32 x = 0; x < 32; ++x) {
      const bool inside = x >= 4 && x < 20 && y >= 6 && y < 14;
      // Each texel covers a 2 x 2 block, so pixel (x, y) takes texel ((x - 4) / 2, (y - 6) / 2).
      const u32 expected = inside ? Pack565(texture[((y - 6) / 2) * 8 + (x - 4) / 2]) : 0u;
      ASSERT_EQ(rig.Colour().Get(x, y), expected) << x << "," << y;
    }
  }
  // A rotated draw keeps to the texture's colours and to the target.
  Rig turned;
  BindTexturedSpan(turned.ctx.get(), 1);
  DescribeUnit(turned, 0, RSBFormat_A8R8G8B8, 8, 4, texture.data(), 128, 1, 2);
  const i32 c = 0xB505 * 3;  // three times cos 45 degrees
  *turned.ctx->GetTransformStack()->Top() = Transform2x3{c, -c, c, c, 16 * kOne, -4 * kOne};
  RenderTexturedQuad(turned.ctx.get(), 8 * kOne, 4 * kOne, u, v, 0);
  EXPECT_NE(turned.Colour().Mask().find('#'), std::string::npos);
  EXPECT_TRUE(turned.Intact());
}

TEST(RasterTexturedSpan, ATurnedImageWhoseOriginCornerMeetsTheClipKeepsItsTexels) {
  // A 16x16 image turned by 135 degrees about its origin corner, which is
  // the image's rightmost (or, turned by 225 degrees, its lowest) point and
  // lands on or just past the clip's right (bottom) edge. Every pixel whose
  // centre falls in the image takes the texel under that centre.
  const std::vector<u32> texture = MakeTexture(16, 16, 11);
  const i32 c = 0xB505;  // cos 45 degrees
  struct Case {
    const char* name;
    Transform2x3 turn;
    double cornerX, cornerY;
    u32 clipLeft, clipTop;  // cut the opposite corner off as well
  };
  const Case cases[] = {
      {"clear of the edge", {-c, -c, c, -c, 0, 0}, 30.5, 16.3, 0, 0},
      {"on the right edge", {-c, -c, c, -c, 0, 0}, 32, 16.3, 16, 0},
      {"0.004 px past the right edge", {-c, -c, c, -c, 0, 0}, 32.004, 16.3, 16, 0},
      {"0.02 px past the right edge", {-c, -c, c, -c, 0, 0}, 32.02, 16.3, 16, 0},
      {"on the bottom edge", {-c, c, -c, -c, 0, 0}, 16.3, 32, 0, 16},
      {"0.004 px past the bottom edge", {-c, c, -c, -c, 0, 0}, 16.3, 32.004, 0, 16},
  };
  for (const Case& k : cases) {
    Rig rig;
    BindTexturedSpan(rig.ctx.get(), 1);
    DescribeUnit(rig, 0, RSBFormat_A8R8G8B8, 16, 16, texture.data(), 16 * 16 * 4, 0, 2);
    // The clip runs from clipLeft and clipTop to 32 in 16.16, so a nonzero value cuts the corner
    // of the image opposite the origin.
    rig.ctx->SetClip(static_cast<i32>(k.clipLeft) << 16, 32 * kOne, static_cast<i32>(k.clipTop) << 16, 32 * kOne);
    Transform2x3 t = k.turn;
    t.tx = static_cast<i32>(std::lround(k.cornerX * kOne));
    // Rounds the corner to 16.16: 32.004 px becomes 2097414, a few units past the 32-pixel edge.
    t.ty = static_cast<i32>(std::lround(k.cornerY * kOne));
    *rig.ctx->GetTransformStack()->Top() = t;
    const i32 u[4] = {0, 0, 16 * kOne, 16 * kOne};
    const i32 v[4] = {0, 16 * kOne, 16 * kOne, 0};
    RenderTexturedQuad(rig.ctx.get(), 16 * kOne, 16 * kOne, u, v, 0);
    // The image point under a pixel centre, through the inverse of the turn
    // (its 2x2 part is orthonormal, so the inverse is its transpose).
    const double a = t.a / 65536.0, b = t.b / 65536.0, cc = t.c / 65536.0, d = t.d / 65536.0;
    u32 drawn = 0, wrong = 0, missing = 0;
    for (u32 y = 0; y < 32; ++y) {
      for (u32 x = 0; x < 32; ++x) {
        const double px = x + 0.5 - t.tx / 65536.0, py = y + 0.5 - t.ty / 65536.0;
        const double iu = a * px + cc * py, iv = b * px + d * py;
        const u32 got = rig.Colour().Get(x, y);
        // Pixels within 1/32 texel of the image edge may go either way; only clearly inside pixels
        // must be drawn and clearly outside ones left blank.
        const double margin = 1.0 / 32;
        const bool clipped = x < k.clipLeft || y < k.clipTop;
        const bool clearlyIn = !clipped && iu > margin && iu < 16 - margin && iv > margin && iv < 16 - margin;
        const bool clearlyOut = clipped || iu < -margin || iu > 16 + margin || iv < -margin || iv > 16 + margin;
        if (got != 0) ++drawn;
        if (clearlyIn && got == 0) ++missing;
        if (clearlyOut && got != 0) ++wrong;
        // Blank pixels and clipped or outside ones have no colour to check.
        if (got == 0 || clearlyOut) continue;
        bool matches = false;
        for (double du : {-margin, 0.0, margin}) {
          for (double dv : {-margin, 0.0, margin}) {
            // A drawn pixel may match the texel under its centre nudged by up to one margin in u
            // and v, clamped to the image, which allows for fixed-point rounding near texel
            // borders.
            const i32 tu = std::clamp(static_cast<i32>(std::floor(iu + du)), 0, 15);
            const i32 tv = std::clamp(static_cast<i32>(std::floor(iv + dv)), 0, 15);
            matches = matches || got == Pack565(texture[tv * 16 + tu]);
          }
        }
        if (!matches) ++wrong;
      }
    }
    // Over 100 drawn pixels keeps an almost empty draw from passing with no missing and no wrong
    // pixels.
    EXPECT_GT(drawn, 100u) << k.name;
    EXPECT_EQ(missing, 0u) << k.name;
    EXPECT_EQ(wrong, 0u) << k.name << " drawn " << drawn << " missing " << missing;
    EXPECT_TRUE(rig.Intact()) << k.name;
  }
}

}  // namespace
