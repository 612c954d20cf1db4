// Line and rectangle-fill operations, checked against a per-pixel model.
//
// The line model places pixel i of the major axis at minor coordinate
// floor((2 i |minor| + |major|) / (2 |major|)), which is where Bresenham with
// error 2|minor| - |major| and "step when error >= 0" puts it; the major
// coordinate runs 0 .. |major| - 1. Every line of extents -9..9 in both
// axes (all octants, lengths 0..9) is drawn from the middle of a guarded
// buffer and the whole buffer compared with the model.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "BlitOpsLine.h"
#include "CColor.h"
#include "Debug.h"
#include "RSBFormat.h"

#if defined(__SANITIZE_ADDRESS__)
// SV_TEST_ASAN is defined when AddressSanitizer is active: GCC signals it with
// __SANITIZE_ADDRESS__ and Clang through __has_feature. Only then are the poisoning calls compiled
// in.
#define SV_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SV_TEST_ASAN 1
#endif
#endif
#if defined(SV_TEST_ASAN)
#include <sanitizer/asan_interface.h>
#endif

namespace {

// A destination rectangle with random guard bytes around it and a gap after
// every row; under ASan everything outside the rectangle is poisoned while
// an operation runs. Rows start `align` bytes into an 8-byte granule; with a
// negative pitch row 0 is the last in memory.
struct Surface {
  // Holds the front guard, every row with its gap, and the back guard. Tests compare the whole
  // vector, so a stray write anywhere shows up even without ASan.
  std::vector<u8> bytes;
  // Byte offset of pixel (0, 0) within bytes.
  size_t origin = 0;
  i32 pitch = 0;
  i32 rowBytes = 0;
  i32 height = 0;

  // Every byte starts random from rng, and a copy of the surface keeps the same bytes. Any byte
  // the operation changes outside the model therefore differs from the expected copy.
  Surface(i32 width, i32 h, u32 bpp, u32 align, bool negativePitch, std::mt19937& rng) {
    rowBytes = width * static_cast<i32>(bpp);
    height = h;
    // Rounds align + rowBytes up to a multiple of 8, then adds an 8-byte gap. For example, width 3
    // at 2 bpp with align 2 gives rowBytes 6, (2 + 6 + 7) & ~7 = 8, and a stride of 16.
    const i32 stride = ((static_cast<i32>(align) + rowBytes + 7) & ~7) + 8;
    const size_t guard = 16;
    // A height of 0 still reserves one stride, so the address of pixel (0, 0) handed to a fill
    // lies inside the buffer.
    bytes.resize(guard + static_cast<size_t>(stride) * (h > 0 ? h : 1) + guard);
    for (u8& b : bytes) b = static_cast<u8>(rng());
    // With a negative pitch the origin is the start of the last row in memory, so increasing y
    // walks backwards through the buffer.
    origin = guard + align + (negativePitch && h > 0 ? static_cast<size_t>(stride) * (h - 1) : 0);
    pitch = negativePitch ? -stride : stride;
  }
  // Passing bpp 0 returns the start of row y, which is how Fence finds each row.
  u8* Pixel(i32 x, i32 y, u32 bpp) {
    return bytes.data() + static_cast<ptrdiff_t>(origin) + static_cast<ptrdiff_t>(y) * pitch +
           static_cast<ptrdiff_t>(x) * bpp;
  }
  // Poisons the whole buffer and then unpoisons exactly rowBytes of each row. Under ASan, a touch
  // of a guard, a gap or an alignment pad is reported at the faulting access. Without ASan it does
  // nothing.
  void Fence() {
#if defined(SV_TEST_ASAN)
    ASAN_POISON_MEMORY_REGION(bytes.data(), bytes.size());
    for (i32 y = 0; y < height; ++y) ASAN_UNPOISON_MEMORY_REGION(Pixel(0, y, 0), rowBytes);
#endif
  }
  // Must run before the buffers are compared or copied, because reading poisoned bytes would
  // itself be reported.
  void Unfence() {
#if defined(SV_TEST_ASAN)
    ASAN_UNPOISON_MEMORY_REGION(bytes.data(), bytes.size());
#endif
  }
};

// Selects what the model does. Plain always writes. AlphaTest and Blend skip colours whose alpha
// is 0, and Blend also mixes with the destination.
enum class Mode { Plain, AlphaTest, Blend };

struct LineOp {
  const char* name;
  BlitLineFn line;
  BlitFillFn fill;
  u32 format;
  Mode mode;
};

// Pastes format and suffix into the two function names and a display name such as
// "R5G6B5_AlphaTest". An empty suffix names the plain operations.
#define OPS(fmt, suffix, mode) \
  LineOp { "" #fmt #suffix, CBlit_Line_##fmt##suffix, CBlit_FillRect_##fmt##suffix, RSBFormat_##fmt, Mode::mode }
const LineOp kOps[] = {
    OPS(R5G6B5, , Plain),       OPS(R5G6B5, _AlphaTest, AlphaTest),       OPS(R5G6B5, _AlphaTest_SrcAlphaBlend, Blend),
    OPS(X14R6G6B6, , Plain),    OPS(X14R6G6B6, _AlphaTest, AlphaTest),    OPS(X14R6G6B6, _AlphaTest_SrcAlphaBlend, Blend),
    OPS(X8R8G8B8, , Plain),     OPS(X8R8G8B8, _AlphaTest, AlphaTest),     OPS(X8R8G8B8, _AlphaTest_SrcAlphaBlend, Blend),
};
#undef OPS

// Lets gtest print the operation's name in messages instead of its raw bytes.
void PrintTo(const LineOp& op, std::ostream* os) { *os << op.name; }

// Colours in several formats: a8r8g8b8 with the interesting alphas, opaque
// formats, and formats that cannot be converted.
struct Colour {
  u32 format;
  u32 value;
};
// The a8r8g8b8 entries cover alpha 0, 1, 0x7F, 0x80, 0xFE and 0xFF. The others cover opaque source
// formats and the conversion-failure path of ModelColour.
const Colour kColours[] = {
    {RSBFormat_A8R8G8B8, 0x00FFFFFF}, {RSBFormat_A8R8G8B8, 0x01FFFFFF}, {RSBFormat_A8R8G8B8, 0x7F10E080},
    {RSBFormat_A8R8G8B8, 0x80000000}, {RSBFormat_A8R8G8B8, 0xFE3C5A78}, {RSBFormat_A8R8G8B8, 0xFFFFFFFF},
    {RSBFormat_R5G6B5, 0xF800},       {RSBFormat_X8R8G8B8, 0x00123456}, {RSBFormat_Z32, 0x80A0B0C0},
    {RSBFormat_L8, 0x77},             {RSBFormat_P256X8R8G8B8, 3},
};

u32 Bpp(u32 format) { return RSBFormat_GetBytesPerPixel(format); }
// Copies bpp bytes into the start of a zeroed word, so 2-byte pixels come back with the upper
// bytes 0.
u32 Read(const u8* p, u32 bpp) {
  u32 v = 0;
  std::memcpy(&v, p, bpp);
  return v;
}
void Write(u8* p, u32 bpp, u32 v) { std::memcpy(p, &v, bpp); }

// The model's colour: ConvertColor to a8r8g8b8, the word 0 (transparent
// black) when that fails. Returns false when the mode draws nothing.
bool ModelColour(const Colour& c, Mode mode, u32 rgb[3], u32* alpha) {
  // A failed conversion leaves word 0, so alpha is 0 and the rgb is black. Plain mode therefore
  // draws black, for example 0xFF000000 in X8R8G8B8, while the alpha-tested modes draw nothing.
  u32 word = 0;
  if (!ConvertColor(c.format, &c.value, RSBFormat_A8R8G8B8, &word)) word = 0;
  *alpha = CColor::GetA8_A8R8G8B8(&word);
  // Any nonzero alpha, even 1, counts as drawn. AlphaTest then writes the colour at full strength,
  // since only Blend mixes.
  if (mode != Mode::Plain && *alpha == 0) return false;
  rgb[0] = CColor::GetR8_A8R8G8B8(&word);
  rgb[1] = CColor::GetG8_A8R8G8B8(&word);
  rgb[2] = CColor::GetB8_A8R8G8B8(&word);
  return true;
}

// Overwrites the destination pixel at p with the model's result.
void ModelPixel(u32 format, Mode mode, const u32 src[3], u32 alpha, u8* p) {
  u32 c[3] = {src[0], src[1], src[2]};
  if (mode == Mode::Blend) {
    u32 d[3];
    switch (format) {
      case RSBFormat_R5G6B5:
        d[0] = CColor::GetR8_R5G6B5(p), d[1] = CColor::GetG8_R5G6B5(p), d[2] = CColor::GetB8_R5G6B5(p);
        break;
      case RSBFormat_X14R6G6B6:
        d[0] = CColor::GetR8_X14R6G6B6(p), d[1] = CColor::GetG8_X14R6G6B6(p), d[2] = CColor::GetB8_X14R6G6B6(p);
        break;
      default:
        d[0] = CColor::GetRed(p), d[1] = CColor::GetGreen(p), d[2] = CColor::GetBlue(p);
        break;
    }
    const i32 a = static_cast<i32>(alpha);
    for (int k = 0; k < 3; ++k) {
      // Divides by 256 rather than 255. For alpha 0x80 over white with black: (0·128 + 255·127) >>
      // 8 = 126. Packed into R5G6B5 that is 15 << 11 | 31 << 5 | 15 = 0x7BEF. With a = 255 over
      // white, white stays at 254.
      i32 v = (static_cast<i32>(src[k]) * a + static_cast<i32>(d[k]) * (255 - a)) >> 8;
      c[k] = static_cast<u32>(v > 255 ? 255 : v);
    }
  }
  const u32 r = c[0], g = c[1], b = c[2];
  switch (format) {
    // Truncates each 8-bit channel to its top 5 or 6 bits.
    case RSBFormat_R5G6B5: Write(p, 2, b >> 3 | (g >> 2) << 5 | (r >> 3) << 11); break;
    // Places 6 bits per channel at bits 0, 6 and 12, with everything above bit 17 zero.
    case RSBFormat_X14R6G6B6: Write(p, 4, b >> 2 | (g >> 2) << 6 | (r >> 2) << 12); break;
    // X8R8G8B8 pixels are written with the top byte set to 0xFF whatever the destination held.
    default: Write(p, 4, b | g << 8 | r << 16 | 0xFF000000u); break;
  }
}

struct Point {
  i32 x, y;
};

// Returns the model's pixel offsets from the start point. The endpoint is excluded, and a
// zero-length line still yields the single pixel (0, 0).
std::vector<Point> ModelLine(i32 dx, i32 dy) {
  const i32 ax = std::abs(dx), ay = std::abs(dy);
  const i32 sx = dx > 0 ? 1 : (dx < 0 ? -1 : 0), sy = dy > 0 ? 1 : (dy < 0 ? -1 : 0);
  std::vector<Point> points;
  // Strictly steeper lines are y-major, and |dx| == |dy| takes the x-major branch. Signs are
  // applied after the non-negative division, so a negative line mirrors the positive one. For dx =
  // 2, dy = 4, x = (4i + 4) / 8 gives 0, 1, 1, 2 for i = 0..3.
  if (ay > ax) {
    for (i32 i = 0; i < ay; ++i) points.push_back({sx * ((2 * i * ax + ay) / (2 * ay)), sy * i});
  } else if (ax > 0) {
    for (i32 i = 0; i < ax; ++i) points.push_back({sx * i, sy * ((2 * i * ay + ax) / (2 * ax))});
  } else {
    points.push_back({0, 0});
  }
  return points;
}

class BlitLineTest : public testing::TestWithParam<LineOp> {
 protected:
  // AssertReset runs both before and after every test, so AssertGetCount at a test's end sees only
  // that test.
  void SetUp() override { AssertReset(); }
  void TearDown() override { AssertReset(); }
};

TEST_P(BlitLineTest, LinesMatchModel) {
  const LineOp& op = GetParam();
  const u32 bpp = Bpp(op.format);
  // Mixes format and mode into the seed, so each operation gets its own guard bytes and runs
  // reproduce exactly.
  std::mt19937 rng(0x11e50000u ^ op.format ^ static_cast<u32>(op.mode));
  // A 19 x 19 surface drawn from (9, 9) holds every line up to 9 in each direction, since points
  // reach at most 8 from the start.
  constexpr i32 kReach = 9, kSize = 2 * kReach + 1;
  int failures = 0;
  for (const Colour& colour : kColours) {
    for (int neg = 0; neg < 2; ++neg) {
      for (i32 dy = -kReach; dy <= kReach; ++dy) {
        for (i32 dx = -kReach; dx <= kReach; ++dx) {
          // A fresh surface for each case keeps earlier draws from affecting later comparisons.
          Surface dst(kSize, kSize, bpp, 0, neg != 0, rng);
          Surface expect = dst;
          u32 rgb[3], alpha;
          if (ModelColour(colour, op.mode, rgb, &alpha)) {
            for (const Point& p : ModelLine(dx, dy)) {
              ModelPixel(op.format, op.mode, rgb, alpha, expect.Pixel(kReach + p.x, kReach + p.y, bpp));
            }
          }
          BlitLineDesc d;
          // The stride here is 88 bytes for 4-byte pixels, well within i16.
          d.m_dstPitch = static_cast<i16>(dst.pitch);
          d.m_pDst = dst.Pixel(kReach, kReach, bpp);
          d.m_colorFormat = colour.format;
          d.m_pColor = &colour.value;
          d.m_dx = dx;
          d.m_dy = dy;
          dst.Fence();
          op.line(&d);
          dst.Unfence();
          if (dst.bytes != expect.bytes) {
            ADD_FAILURE() << op.name << " line (" << dx << ", " << dy << ") colour 0x" << std::hex << colour.value
                          << " format 0x" << colour.format << std::dec << " negPitch " << neg;
            // FAIL returns from the test, capping the report at five mismatching cases.
            if (++failures >= 5) FAIL() << "giving up after 5 failures";
          }
        }
      }
    }
  }
  EXPECT_EQ(AssertGetCount(), 0u);
}

TEST_P(BlitLineTest, FillsMatchModel) {
  const LineOp& op = GetParam();
  const u32 bpp = Bpp(op.format);
  std::mt19937 rng(0xf1110000u ^ op.format ^ static_cast<u32>(op.mode));
  // Widths and heights of 0 are included, so empty fills must leave every byte untouched.
  static const i32 kWidths[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 15, 16, 17};
  int failures = 0;
  for (const Colour& colour : kColours) {
    for (i32 width : kWidths) {
      for (i32 height = 0; height <= 3; ++height) {
        // Align 0 and 2 start rows on and two bytes past an 8-byte boundary.
        for (u32 align = 0; align < 4; align += 2) {
          for (int neg = 0; neg < 2; ++neg) {
            Surface dst(width, height, bpp, align, neg != 0, rng);
            Surface expect = dst;
            u32 rgb[3], alpha;
            if (ModelColour(colour, op.mode, rgb, &alpha)) {
              for (i32 y = 0; y < height; ++y) {
                for (i32 x = 0; x < width; ++x) ModelPixel(op.format, op.mode, rgb, alpha, expect.Pixel(x, y, bpp));
              }
            }
            BlitFillDesc d;
            d.m_dstPitch = static_cast<i16>(dst.pitch);
            d.m_pDst = dst.Pixel(0, 0, bpp);
            d.m_colorFormat = colour.format;
            d.m_pColor = &colour.value;
            d.m_width = width;
            d.m_height = height;
            dst.Fence();
            op.fill(&d);
            dst.Unfence();
            if (dst.bytes != expect.bytes) {
              ADD_FAILURE() << op.name << " fill " << width << "x" << height << " align " << align << " colour 0x"
                            << std::hex << colour.value << " format 0x" << colour.format << std::dec << " negPitch "
                            << neg;
              if (++failures >= 5) FAIL() << "giving up after 5 failures";
            }
          }
        }
      }
    }
  }
  EXPECT_EQ(AssertGetCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(AllOperations, BlitLineTest, testing::ValuesIn(kOps),
                         [](const testing::TestParamInfo<LineOp>& info) { return std::string(info.param.name); });

// Draws a line of an a8r8g8b8 colour into a 16 x 16 r5g6b5 buffer of 0x1111
// from (8, 8) and returns the written pixels' coordinates relative to it.
std::vector<Point> DrawnPixels(BlitLineFn fn, i32 dx, i32 dy, u32 argb = 0xFFFFFFFF) {
  std::vector<u16> buffer(16 * 16, 0x1111);
  BlitLineDesc d;
  d.m_dstPitch = 32;
  d.m_pDst = reinterpret_cast<u8*>(&buffer[8 * 16 + 8]);
  d.m_colorFormat = RSBFormat_A8R8G8B8;
  d.m_pColor = &argb;
  d.m_dx = dx;
  d.m_dy = dy;
  fn(&d);
  std::vector<Point> drawn;
  for (i32 y = 0; y < 16; ++y) {
    for (i32 x = 0; x < 16; ++x) {
      if (buffer[y * 16 + x] != 0x1111) drawn.push_back({x - 8, y - 8});
    }
  }
  return drawn;
}

std::string Text(const std::vector<Point>& points) {
  std::string s;
  for (const Point& p : points) s += "(" + std::to_string(p.x) + "," + std::to_string(p.y) + ")";
  return s;
}

TEST(BlitLineValues, EndPointIsExclusive) {
  EXPECT_EQ(Text(DrawnPixels(CBlit_Line_R5G6B5, 5, 0)), "(0,0)(1,0)(2,0)(3,0)(4,0)");
  EXPECT_EQ(Text(DrawnPixels(CBlit_Line_R5G6B5, -3, 0)), "(-2,0)(-1,0)(0,0)");
  EXPECT_EQ(Text(DrawnPixels(CBlit_Line_R5G6B5, 0, 0)), "(0,0)");
  // (2·i·2 + 4) / 8 puts x at 0, 1, 1, 2.
  EXPECT_EQ(Text(DrawnPixels(CBlit_Line_R5G6B5, 2, 4)), "(0,0)(1,1)(1,2)(2,3)");   // y-major
  EXPECT_EQ(Text(DrawnPixels(CBlit_Line_R5G6B5, 4, 4)), "(0,0)(1,1)(2,2)(3,3)");   // x-major diagonal
}

TEST(BlitLineValues, AlphaTest) {
  // Alpha 0 fails the test, so nothing is written.
  EXPECT_TRUE(DrawnPixels(CBlit_Line_R5G6B5_AlphaTest, 3, 1, 0x00FFFFFF).empty());
  std::vector<u16> buffer(4, 0x1111);
  const u32 faint = 0x01FFFFFF;
  BlitLineDesc d;
  d.m_pDst = reinterpret_cast<u8*>(buffer.data());
  d.m_colorFormat = RSBFormat_A8R8G8B8;
  d.m_pColor = &faint;
  d.m_dx = 3;
  CBlit_Line_R5G6B5_AlphaTest(&d);
  // Alpha 1 passes the test and writes plain white over the line's three pixels. The fourth pixel,
  // the endpoint, is left alone.
  EXPECT_EQ(buffer, (std::vector<u16>{0xFFFF, 0xFFFF, 0xFFFF, 0x1111}));  // full strength
}

TEST(BlitLineValues, LineSetup) {
  struct Case {
    i32 d, last, step, doubled, magnitude;
  };
  // Each case reads as d, then the expected m_last, m_step and m_doubled for the x axis, then |d|.
  // The table shows m_last = d - step and m_doubled = 2|d|.
  const Case kCases[] = {{5, 4, 1, 10, 5}, {1, 0, 1, 2, 1}, {0, 0, 0, 0, 0}, {-1, 0, -1, 2, 1}, {-3, -2, -1, 6, 3}};
  for (const Case& c : kCases) {
    // Using dy = -d checks that the y axis gets the opposite step, and that setup replaces both
    // extents with their magnitudes.
    i32 dx = c.d, dy = -c.d;
    BlitLineAxis ax, ay;
    CBlit_LineSetup(dx, dy, &ax, &ay);
    EXPECT_EQ(ax.m_last, c.last) << c.d;
    EXPECT_EQ(ax.m_step, c.step) << c.d;
    EXPECT_EQ(ax.m_doubled, c.doubled) << c.d;
    EXPECT_EQ(dx, c.magnitude) << c.d;
    EXPECT_EQ(ay.m_step, -c.step) << c.d;
    EXPECT_EQ(dy, c.magnitude) << c.d;
  }
}

// Fills one pixel whose starting value is dstValue and returns what the fill left there.
u32 FillOne(BlitFillFn fn, u32 bpp, u32 dstValue, u32 colorFormat, u32 color) {
  u8 px[4] = {};
  Write(px, bpp, dstValue);
  BlitFillDesc d;
  d.m_dstPitch = 4;
  d.m_pDst = px;
  d.m_colorFormat = colorFormat;
  d.m_pColor = &color;
  d.m_width = 1;
  d.m_height = 1;
  fn(&d);
  return Read(px, bpp);
}

TEST(BlitFillValues, BlendAndConversion) {
  const auto blend = CBlit_FillRect_R5G6B5_AlphaTest_SrcAlphaBlend;
  EXPECT_EQ(FillOne(blend, 2, 0xFFFF, RSBFormat_A8R8G8B8, 0xFF000000), 0x0000u);
  // 0x80000000 gives alpha 128, and white blends to (255·127) >> 8 = 126 per channel, which packs
  // to 0x7BEF.
  EXPECT_EQ(FillOne(blend, 2, 0xFFFF, RSBFormat_A8R8G8B8, 0x80000000), 0x7BEFu);  // 255 * 127 >> 8 = 126
  EXPECT_EQ(FillOne(blend, 2, 0xFFFF, RSBFormat_A8R8G8B8, 0x00000000), 0xFFFFu);  // alpha 0: nothing
  // (255·255 + 255·0) >> 8 = 254 gives 0xFE per channel, and the top byte is set to 0xFF.
  EXPECT_EQ(FillOne(CBlit_FillRect_X8R8G8B8_AlphaTest_SrcAlphaBlend, 4, 0x00FFFFFF, RSBFormat_A8R8G8B8, 0xFFFFFFFF),
            0xFFFEFEFEu);  // even a = 255 leaves white at 254
  // R5G6B5 pure red, 0xF800, comes out as full red with the top byte set.
  EXPECT_EQ(FillOne(CBlit_FillRect_X8R8G8B8, 4, 0, RSBFormat_R5G6B5, 0xF800), 0xFFFF0000u);
  // A colour that cannot be converted draws black through the plain fill, and
  // nothing at all through the alpha-tested and blending ones.
  EXPECT_EQ(FillOne(CBlit_FillRect_X8R8G8B8, 4, 0x12345678, RSBFormat_L8, 0xFF), 0xFF000000u);
  EXPECT_EQ(FillOne(CBlit_FillRect_R5G6B5, 2, 0x1234, RSBFormat_P256X8R8G8B8, 3), 0u);
  EXPECT_EQ(FillOne(CBlit_FillRect_X14R6G6B6_AlphaTest, 4, 0x12345678, RSBFormat_L8, 0xFF), 0x12345678u);
  EXPECT_EQ(FillOne(CBlit_FillRect_R5G6B5_AlphaTest, 2, 0x1234, RSBFormat_L8, 0xFF), 0x1234u);
  EXPECT_EQ(FillOne(CBlit_FillRect_X8R8G8B8_AlphaTest_SrcAlphaBlend, 4, 0xFF123456, RSBFormat_A8, 0xFF),
            0xFF123456u);
}

// Across both functions, an L8 colour must leave all eight pixels of the row at 0x1111.
TEST(BlitLineValues, AColourThatCannotBeConvertedDrawsNoAlphaTestedLine) {
  const u8 luminance = 0xFF;
  for (BlitLineFn fn : {CBlit_Line_R5G6B5_AlphaTest, CBlit_Line_R5G6B5_AlphaTest_SrcAlphaBlend}) {
    std::vector<u16> row(8, 0x1111);
    BlitLineDesc d;
    d.m_dstPitch = 16;
    d.m_pDst = reinterpret_cast<u8*>(row.data());
    d.m_colorFormat = RSBFormat_L8;
    d.m_pColor = &luminance;
    d.m_dx = 8;
    d.m_dy = 0;
    fn(&d);
    EXPECT_EQ(row, std::vector<u16>(8, 0x1111));
  }
}

TEST(BlitFillValues, R5G6B5RowStartingOffAWordBoundary) {
  alignas(4) u16 row[6] = {1, 2, 3, 4, 5, 6};
  const u32 red = 0xFFFF0000;
  BlitFillDesc d;
  // With the array 4-byte aligned, row[1] starts two bytes into a word. Row[0] and row[4] must
  // stay as they were, which checks that nothing is written before the start or after the third
  // pixel.
  d.m_pDst = reinterpret_cast<u8*>(&row[1]);  // 2 modulo 4
  d.m_colorFormat = RSBFormat_A8R8G8B8;
  d.m_pColor = &red;
  d.m_width = 3;
  d.m_height = 1;
  CBlit_FillRect_R5G6B5(&d);
  EXPECT_EQ(row[0], 1);
  EXPECT_EQ(row[1], 0xF800);
  EXPECT_EQ(row[2], 0xF800);
  EXPECT_EQ(row[3], 0xF800);
  EXPECT_EQ(row[4], 5);
}

}  // namespace
