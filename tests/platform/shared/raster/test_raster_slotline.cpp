// Lines drawn straight into a bitmap slot.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "RSBFormat.h"
#include "RasterSlotLine.h"
#include "TBitmapManager.h"

namespace {

// Owns a fresh bitmap manager holding one bitmap, which must land at index 0; bpp is the format's
// low five bits, used as bytes per pixel, and the destructor deletes the manager.
struct Slot {
  TBitmapManager* manager = TBitmapManager::Create();
  i32 index = -1;
  u32 width, height, bpp;

  Slot(u32 w, u32 h, u32 format) : width(w), height(h), bpp(format & 31) {
    index = manager->AddBitmap(w, h, format, 0);
    EXPECT_EQ(index, 0);
  }
  ~Slot() { delete manager; }
  u8* At(u32 x, u32 y) { return manager->GetSlotLevel(index, 0) + (x + width * y) * bpp; }
  // Copies at most four little-endian bytes into a zeroed word, so formats wider than four bytes
  // are judged by their first four.
  u32 Get32(u32 x, u32 y) {
    u32 v = 0;
    std::memcpy(&v, At(x, y), bpp < 4 ? bpp : 4);
    return v;
  }
  // A pixel counts as plotted when its first bytes are nonzero, so the lines are drawn with
  // nonzero colours.
  std::set<std::pair<i32, i32>> Plotted() {
    std::set<std::pair<i32, i32>> s;
    for (u32 y = 0; y < height; ++y) {
      for (u32 x = 0; x < width; ++x) {
        if (Get32(x, y) != 0) s.insert({static_cast<i32>(x), static_cast<i32>(y)});
      }
    }
    return s;
  }
  void Line(i32 x0, i32 y0, i32 x1, i32 y1) {
    DrawSlotLine(manager, static_cast<u32>(index), x0, y0, x1, y1, 255, 255, 255, 255);
  }
};

// The integer Bresenham walk, point by point, kept inside w x h.
std::set<std::pair<i32, i32>> ModelLine(i32 x0, i32 y0, i32 x1, i32 y1, i32 w, i32 h) {
  std::set<std::pair<i32, i32>> s;
  const i32 dx = x1 - x0, dy = y1 - y0;
  const i32 sx = (dx > 0) - (dx < 0), sy = (dy > 0) - (dy < 0);
  const i32 ax = std::abs(dx), ay = std::abs(dy);
  i32 x = x0, y = y0;
  auto plot = [&] {
    if (x >= 0 && x < w && y >= 0 && y < h) s.insert({x, y});
  };
  if (ay <= ax) {
    i32 e = 2 * ay - ax;
    for (;;) {
      plot();
      if (x == x1) break;
      if (e >= 0) {
        e -= 2 * ax;
        y += sy;
      }
      x += sx;
      e += 2 * ay;
    }
  } else {
    i32 e = 2 * ax - ay;
    for (;;) {
      plot();
      if (y == y1) break;
      if (e >= 0) {
        e -= 2 * ay;
        x += sx;
      }
      y += sy;
      e += 2 * ax;
    }
  }
  return s;
}

TEST(RasterSlotLine, WhiteInTheSixteenAndThirtyTwoBitFormats) {
  Slot r5(4, 4, RSBFormat_R5G6B5);
  r5.Line(1, 1, 1, 1);
  EXPECT_EQ(r5.Get32(1, 1), 0xFFFFu);
  Slot x14(4, 4, RSBFormat_X14R6G6B6);
  x14.Line(2, 0, 2, 0);
  // X14R6G6B6 keeps three 6-bit channels, so white fills 18 bits.
  EXPECT_EQ(x14.Get32(2, 0), 0x3FFFFu);
}

TEST(RasterSlotLine, PackingPerFormat) {
  const u32 a = 0x9C, r = 0x5A, g = 0xC3, b = 0x3E;
  struct Case {
    u32 format;
    std::vector<u8> bytes;
  };
  // Expected bytes are little-endian; ARGB_fixed stores a, r, g and b as four 32-bit words.
  auto le16 = [](u32 v) { return std::vector<u8>{u8(v), u8(v >> 8)}; };
  auto le32 = [](u32 v) { return std::vector<u8>{u8(v), u8(v >> 8), u8(v >> 16), u8(v >> 24)}; };
  std::vector<u8> fixed;
  for (u32 c : {a, r, g, b}) {
    const auto w = le32(c);
    fixed.insert(fixed.end(), w.begin(), w.end());
  }
  // The expectations show which channels each narrow format keeps: A8L8 stores g and b, the
  // one-byte formats store r, and Z32 stores r shifted up by 8.
  const Case cases[] = {
      {RSBFormat_A8R8G8B8, le32(a << 24 | r << 16 | g << 8 | b)},
      {RSBFormat_X14R6G6B6, le32((r >> 2) << 12 | (g >> 2) << 6 | b >> 2)},
      {RSBFormat_R8G8B8, {u8(r), u8(g), u8(b)}},
      {RSBFormat_R5G6B5, le16((r & 0xF8) << 8 | (g & 0xFC) << 3 | b >> 3)},
      {RSBFormat_A1R5G5B5, le16((a & 0x80) << 8 | (r & 0xF8) << 7 | (g & 0xF8) << 2 | b >> 3)},
      {RSBFormat_A4R4G4B4, le16((a & 0xF0) << 8 | (r & 0xF0) << 4 | (g & 0xF0) | b >> 4)},
      {RSBFormat_R4G4B4, le16((r & 0xF0) << 4 | (g & 0xF0) | b >> 4)},
      {RSBFormat_A8L8, le16(g << 8 | b)},
      {RSBFormat_L8, {u8(r)}},
      {RSBFormat_A8, {u8(r)}},
      {RSBFormat_I8, {u8(r)}},
      {RSBFormat_ARGB_fixed, fixed},
      {RSBFormat_Z32, le32(r << 8)},
  };
  for (const Case& c : cases) {
    Slot slot(3, 2, c.format);
    // A line from (1, 1) to itself writes exactly one pixel into the 3 x 2 slot.
    DrawSlotLine(slot.manager, 0, 1, 1, 1, 1, a, r, g, b);
    EXPECT_EQ(std::vector<u8>(slot.At(1, 1), slot.At(1, 1) + slot.bpp), c.bytes) << std::hex << c.format;
    EXPECT_EQ(slot.Plotted().size(), 1u) << std::hex << c.format;
  }
  // Channels are clamped to 255 first.
  u8 out[16];
  // Arguments after the format are a, r, g, b; 1000, 256 and 70000 clamp to 0xFF, giving 0xFF,
  // 0xFF, 0x12, 0xFF, and the return value is the number of bytes packed.
  ASSERT_EQ(PackSlotPixel(RSBFormat_A8R8G8B8, 1000, 256, 0x12, 70000, out), 4u);
  u32 v;
  std::memcpy(&v, out, 4);
  EXPECT_EQ(v, 0xFFFF12FFu);
  // Other formats draw nothing.
  EXPECT_EQ(PackSlotPixel(RSBFormat_P256X8R8G8B8, 1, 2, 3, 4, out), 0u);
  Slot palette(4, 4, RSBFormat_P256X8R8G8B8);
  palette.Line(0, 0, 3, 3);
  EXPECT_TRUE(palette.Plotted().empty());
}

TEST(RasterSlotLine, WalkCases) {
  using P = std::set<std::pair<i32, i32>>;
  {
    Slot s(8, 8, RSBFormat_R5G6B5);
    s.Line(3, 4, 3, 4);
    EXPECT_EQ(s.Plotted(), (P{{3, 4}}));  // equal end points plot one pixel
  }
  {
    Slot s(8, 8, RSBFormat_R5G6B5);
    s.Line(5, 2, 1, 2);
    // A line drawn right to left still plots both end points and every pixel between them.
    EXPECT_EQ(s.Plotted(), (P{{5, 2}, {4, 2}, {3, 2}, {2, 2}, {1, 2}}));
  }
  {
    Slot s(8, 8, RSBFormat_R5G6B5);
    s.Line(-3, -3, 2, 2);  // crossing the edge: inside pixels only, row and column 0 included
    EXPECT_EQ(s.Plotted(), (P{{0, 0}, {1, 1}, {2, 2}}));
  }
  {
    Slot s(8, 8, RSBFormat_R5G6B5);
    s.Line(1, 7, 2, 0);  // y-major
    EXPECT_EQ(s.Plotted(), ModelLine(1, 7, 2, 0, 8, 8));
    // A y-major line plots one pixel per row, eight from y = 7 to y = 0.
    EXPECT_EQ(s.Plotted().size(), 8u);
  }
}

TEST(RasterSlotLine, MatchesThePointByPointWalk) {
  // A fixed seed keeps the 400 cases the same on every run; coordinates from -40 to 60 put many
  // end points outside the 24 x 17 slot.
  std::mt19937 rng(1234);
  std::uniform_int_distribution<i32> coord(-40, 60);
  for (int i = 0; i < 400; ++i) {
    const i32 x0 = coord(rng), y0 = coord(rng), x1 = coord(rng), y1 = coord(rng);
    Slot s(24, 17, RSBFormat_R5G6B5);
    s.Line(x0, y0, x1, y1);
    ASSERT_EQ(s.Plotted(), ModelLine(x0, y0, x1, y1, 24, 17)) << x0 << "," << y0 << " " << x1 << "," << y1;
  }
}

TEST(RasterSlotLine, FarEndPointsArePassedOverQuickly) {
  // The walk starts where the slot begins; a line across the whole 32-bit
  // range plots only its inside points.
  Slot s(16, 16, RSBFormat_R5G6B5);
  // The model would overflow computing dx here, so the expected row is built directly.
  s.Line(INT_MIN, 5, INT_MAX, 5);
  std::set<std::pair<i32, i32>> row;
  for (i32 x = 0; x < 16; ++x) row.insert({x, 5});
  EXPECT_EQ(s.Plotted(), row);

  Slot d(16, 16, RSBFormat_R5G6B5);
  d.Line(-1000000, -1000000, 1000000, 1000000);
  std::set<std::pair<i32, i32>> diagonal;
  for (i32 k = 0; k < 16; ++k) diagonal.insert({k, k});
  EXPECT_EQ(d.Plotted(), diagonal);

  // A shallow line from far away: same points as the walk over a shorter
  // stretch with the same slope (both start on the line's exact points).
  Slot f(16, 16, RSBFormat_R5G6B5);
  // Both lines lie on y = x / 15 with exact points at their ends, so the far one must plot exactly
  // what the short one and the model plot.
  f.Line(-300000, -20000, 300000, 20000);  // slope 1/15, through (0, 0)
  Slot g(16, 16, RSBFormat_R5G6B5);
  g.Line(-3000, -200, 3000, 200);
  EXPECT_EQ(f.Plotted(), g.Plotted());
  EXPECT_EQ(f.Plotted(), ModelLine(-3000, -200, 3000, 200, 16, 16));
}

TEST(RasterSlotLine, BadSlotsDrawNothing) {
  Slot s(8, 8, RSBFormat_R5G6B5);
  // Index 1 was never added, and 0xFFFFFFFF and 0x80000000 are negative as i32; none of them, nor
  // a null manager, may write.
  DrawSlotLine(s.manager, 1, 0, 0, 7, 7, 255, 255, 255, 255);
  DrawSlotLine(s.manager, 0xFFFFFFFFu, 0, 0, 7, 7, 255, 255, 255, 255);
  DrawSlotLine(s.manager, 0x80000000u, 0, 0, 7, 7, 255, 255, 255, 255);
  DrawSlotLine(nullptr, 0, 0, 0, 7, 7, 255, 255, 255, 255);
  EXPECT_TRUE(s.Plotted().empty());
  s.manager->FreeBitmap(0);
  // After FreeBitmap the slot is only drawn into, never read, since its level may be gone.
  DrawSlotLine(s.manager, 0, 0, 0, 7, 7, 255, 255, 255, 255);  // a free slot
  TBitmapManager* empty = TBitmapManager::Create();
  DrawSlotLine(empty, 0, 0, 0, 7, 7, 255, 255, 255, 255);
  delete empty;
}

}  // namespace
