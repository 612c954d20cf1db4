// Image-row conversions: every operation of the family compared with a plain
// per-pixel model (one stream read per byte or word, as the rows lie in the
// stream) over many shapes, paddings, placements, colour keys, palettes and
// short streams, with guard bands around the destination; plus known pixel
// values, the loaders' two ways of calling, and the built-in registration.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "BlitOpsStream.h"
#include "BlitRegister.h"
#include "BlitUtil.h"
#include "CArrayInputStream.h"
#include "CInputStream.h"
#include "Debug.h"
#include "RSBFormat.h"

namespace {

// ---------------------------------------------------------------------------
// The family as it should be: name, function, formats, in table order.

struct Member {
  const char* name;
  BlitStreamFn fn;
  u32 src, dst;
};

#define MEMBER(fn, src, dst) Member{#fn, fn, RSBFormat_##src, RSBFormat_##dst}
const Member kMembers[] = {
    MEMBER(CBlit_Stream_R8G8B8_R5G6B5, R8G8B8, R5G6B5),
    MEMBER(CBlit_StreamSrcPal_P16X8R8G8B8_R5G6B5, P16X8R8G8B8, R5G6B5),
    MEMBER(CBlit_StreamSrcPal_P256X8R8G8B8_R5G6B5, P256X8R8G8B8, R5G6B5),
    MEMBER(CBlit_StreamSrcPal_P16X8R8G8B8_A1R5G5B5, P16X8R8G8B8, A1R5G5B5),
    MEMBER(CBlit_StreamSrcPal_P256X8R8G8B8_A1R5G5B5, P256X8R8G8B8, A1R5G5B5),
    MEMBER(CBlit_Stream_A8R8G8B8_A4R4G4B4, A8R8G8B8, A4R4G4B4),
    MEMBER(CBlit_StreamSrcPal_P256X8R8G8B8_A4R4G4B4, P256X8R8G8B8, A4R4G4B4),
    MEMBER(CBlit_StreamSrcPal_P16X8R8G8B8_X14R6G6B6, P16X8R8G8B8, X14R6G6B6),
    MEMBER(CBlit_StreamSrcPal_P256X8R8G8B8_X14R6G6B6, P256X8R8G8B8, X14R6G6B6),
    MEMBER(CBlit_Stream_R8G8B8_X8R8G8B8, R8G8B8, X8R8G8B8),
    MEMBER(CBlit_StreamSrcPal_P16X8R8G8B8_X8R8G8B8, P16X8R8G8B8, X8R8G8B8),
    MEMBER(CBlit_StreamSrcPal_P256X8R8G8B8_X8R8G8B8, P256X8R8G8B8, X8R8G8B8),
    MEMBER(CBlit_Stream_R8G8B8_A8R8G8B8, R8G8B8, A8R8G8B8),
    MEMBER(CBlit_Stream_A8R8G8B8_A8R8G8B8, A8R8G8B8, A8R8G8B8),
    MEMBER(CBlit_StreamSrcPalDestPal_P16X8R8G8B8_P256X8R8G8B8, P16X8R8G8B8, P256X8R8G8B8),
    MEMBER(CBlit_StreamSrcPalDestPal_P256X8R8G8B8_P256X8R8G8B8, P256X8R8G8B8, P256X8R8G8B8),
};
#undef MEMBER
constexpr u32 kMemberCount = sizeof kMembers / sizeof kMembers[0];

bool IsPaletteFormat(u32 format) { return (format & 0x8000) != 0; }
u32 DstBytes(u32 format) { return format & 0xFF; }
u32 PaletteRange(u32 srcFormat) { return srcFormat == RSBFormat_P16X8R8G8B8 ? 16 : 256; }

// Bytes one source row takes in the stream.
u32 RowBytes(u32 srcFormat, u32 width) {
  switch (srcFormat) {
    case RSBFormat_R8G8B8: return width * 3;
    case RSBFormat_A8R8G8B8: return width * 4;
    case RSBFormat_P16X8R8G8B8: return (width + 1) / 2;
    default: return width;
  }
}

// ---------------------------------------------------------------------------
// The model.

// A stream over bytes, read one byte or one word at a time: a read that
// cannot be satisfied gives 0 and fails, and failure is sticky.
struct ModelStream {
  const std::vector<u8>& bytes;
  bool bigEndian = false;
  size_t pos = 0;
  bool fail = false;

  bool Take(size_t n) {
    if (fail || pos + n > bytes.size()) {
      fail = true;
      return false;
    }
    pos += n;
    return true;
  }
  u32 Byte() { return Take(1) ? bytes[pos - 1] : 0; }
  u32 Word() {
    if (!Take(4)) return 0;
    const u8* p = &bytes[pos - 4];
    return bigEndian ? u32(p[0]) << 24 | u32(p[1]) << 16 | u32(p[2]) << 8 | p[3]
                     : u32(p[3]) << 24 | u32(p[2]) << 16 | u32(p[1]) << 8 | p[0];
  }
  void Skip(u32 n) {
    if (n != 0) Take(n);
  }
};

void PutLE(u8* p, u32 bytes, u32 v) {
  for (u32 i = 0; i < bytes; ++i) p[i] = static_cast<u8>(v >> (8 * i));
}

void ModelConvert(const Member& m, const BlitStreamDesc& d, ModelStream& s) {
  const u32 key = d.m_colorKey & 0xFFFFFF;
  const u32 bpp = DstBytes(m.dst);
  for (i32 y = 0; y < d.m_height; ++y) {
    u32 packed = 0;  // the byte of the current p16 pair
    for (i32 x = 0; x < d.m_width; ++x) {
      u32 a = 255, r = 0, g = 0, b = 0, index = 0;
      bool hasColour = true;
      switch (m.src) {
        case RSBFormat_R8G8B8:
          b = s.Byte();
          g = s.Byte();
          r = s.Byte();
          break;
        case RSBFormat_A8R8G8B8: {
          const u32 w = s.Word();
          a = w >> 24, r = w >> 16 & 0xFF, g = w >> 8 & 0xFF, b = w & 0xFF;
          break;
        }
        case RSBFormat_P16X8R8G8B8:
          if (x % 2 == 0) packed = s.Byte();
          index = x % 2 == 0 ? packed >> 4 : packed & 15;
          break;
        case RSBFormat_P256X8R8G8B8: index = s.Byte(); break;
      }
      if (IsPaletteFormat(m.src)) {
        hasColour = d.m_pPalette != nullptr && index < d.m_paletteCount;
        if (hasColour) {
          const u32 e = d.m_pPalette[index];
          r = e >> 16 & 0xFF, g = e >> 8 & 0xFF, b = e & 0xFF;  // the entry's alpha plays no part
        }
      }
      if (d.m_useColorKey && hasColour && (r << 16 | g << 8 | b) == key) continue;  // keyed: left as it was
      u32 v = 0;
      switch (m.dst) {
        case RSBFormat_R5G6B5: v = b >> 3 | (g >> 2) << 5 | (r >> 3) << 11; break;
        case RSBFormat_A1R5G5B5: v = b >> 3 | (g >> 3) << 5 | (r >> 3) << 10 | 0x8000; break;
        case RSBFormat_A4R4G4B4: v = b >> 4 | (g >> 4) << 4 | (r >> 4) << 8 | (a >> 4) << 12; break;
        case RSBFormat_X14R6G6B6: v = b >> 2 | (g >> 2) << 6 | (r >> 2) << 12; break;
        case RSBFormat_X8R8G8B8: v = b | g << 8 | r << 16 | 0xFF000000u; break;
        case RSBFormat_A8R8G8B8: v = b | g << 8 | r << 16 | a << 24; break;
        case RSBFormat_P256X8R8G8B8: v = index; break;
      }
      if (!hasColour && m.dst != RSBFormat_P256X8R8G8B8) continue;  // no entry, no colour
      i32 column, row;
      if (!d.m_transpose) {
        column = d.m_flipH ? d.m_width - 1 - x : x;
        row = d.m_flipV ? d.m_height - 1 - y : y;
      } else {
        column = d.m_flipH ? d.m_height - 1 - y : y;
        row = d.m_flipV ? d.m_width - 1 - x : x;
      }
      PutLE(d.m_pDst + column * static_cast<i32>(bpp) + row * d.m_dstPitch, bpp, v);
    }
    s.Skip(d.m_rowPadding);
  }
}

// ---------------------------------------------------------------------------
// One case: the stream bytes, a palette, and a destination with guard bands
// on both sides, filled with noise.

constexpr u32 kGuard = 16;

struct Case {
  const Member* member = nullptr;
  i32 width = 1, height = 1;
  u32 padding = 0;
  u8 transpose = 0, flipH = 0, flipV = 0, useKey = 0;
  bool negativePitch = false;
  u32 pitchSlack = 0;       // bytes beyond the placed row in the destination pitch
  u32 colorKey = 0;
  std::vector<u8> stream;   // exactly what the stream holds (possibly cut short)
  std::vector<u32> palette; // exactly m_paletteCount entries (none: null palette)
  bool nullPalette = false;
  bool bigEndian = false;
};

struct Dest {
  std::vector<u8> bytes;
  size_t dstOffset = 0;  // where m_pDst points
  i16 pitch = 0;
};

Dest MakeDest(const Case& c, std::mt19937& rng) {
  const u32 bpp = DstBytes(c.member->dst);
  const u32 cols = c.transpose ? c.height : c.width;
  const u32 rows = c.transpose ? c.width : c.height;
  const u32 pitch = cols * bpp + c.pitchSlack;
  Dest d;
  d.bytes.resize(kGuard + pitch * rows + kGuard);
  for (u8& b : d.bytes) b = static_cast<u8>(rng());
  d.pitch = static_cast<i16>(c.negativePitch ? -static_cast<i32>(pitch) : static_cast<i32>(pitch));
  d.dstOffset = kGuard + (c.negativePitch ? pitch * (rows - 1) : 0);
  return d;
}

BlitStreamDesc MakeDesc(const Case& c, CInputStream* stream, u8* dst, i16 pitch) {
  BlitStreamDesc d;
  d.m_pStream = stream;
  d.m_rowPadding = c.padding;
  d.m_pPalette = c.nullPalette ? nullptr : c.palette.data();
  d.m_paletteCount = c.nullPalette ? 256 : static_cast<u32>(c.palette.size());
  d.m_dstPitch = pitch;
  d.m_pDst = dst;
  d.m_width = c.width;
  d.m_height = c.height;
  d.m_colorKey = c.colorKey;
  d.m_useColorKey = c.useKey;
  d.m_transpose = c.transpose;
  d.m_flipH = c.flipH;
  d.m_flipV = c.flipV;
  return d;
}

std::string Describe(const Case& c) {
  char text[256];
  std::snprintf(text, sizeof text,
                "%s w=%d h=%d pad=%u transpose=%u flipH=%u flipV=%u key=%u(0x%08x) pitch%s slack=%u stream=%zu "
                "palette=%s%zu bigEndian=%d",
                c.member->name, c.width, c.height, c.padding, c.transpose, c.flipH, c.flipV, c.useKey, c.colorKey,
                c.negativePitch ? "<0" : ">0", c.pitchSlack, c.stream.size(), c.nullPalette ? "null/" : "",
                c.palette.size(), c.bigEndian ? 1 : 0);
  return text;
}

// Runs the operation and the model on equal copies of the destination and
// compares everything: pixels, guard bands, the stream's position and state.
void CheckCase(const Case& c, std::mt19937& rng) {
  SCOPED_TRACE(Describe(c));
  const Dest start = MakeDest(c, rng);

  Dest got = start;
  CArrayInputStream in;
  if (c.stream.empty()) {
    EXPECT_FALSE(in.Open(static_cast<const u8*>(nullptr), 0));  // an empty stream starts out failed
  } else {
    ASSERT_TRUE(in.Open(c.stream.data(), static_cast<u32>(c.stream.size())));
  }
  in.SetByteSwap(c.bigEndian);
  const BlitStreamDesc desc = MakeDesc(c, &in, got.bytes.data() + got.dstOffset, got.pitch);
  AssertReset();
  c.member->fn(&desc);
  const bool destPal = c.member->dst == RSBFormat_P256X8R8G8B8;
  EXPECT_EQ(AssertGetCount(), destPal && c.useKey ? 1u : 0u);
  AssertReset();

  Dest want = start;
  ModelStream ms{c.stream};
  ms.bigEndian = c.bigEndian;
  const BlitStreamDesc modelDesc = MakeDesc(c, nullptr, want.bytes.data() + want.dstOffset, want.pitch);
  ModelConvert(*c.member, modelDesc, ms);

  ASSERT_EQ(got.bytes.size(), want.bytes.size());
  for (size_t i = 0; i < got.bytes.size(); ++i) {
    if (got.bytes[i] != want.bytes[i]) {
      ADD_FAILURE() << "byte " << i << " of " << got.bytes.size() << " (m_pDst at " << got.dstOffset << "): got 0x"
                    << std::hex << u32(got.bytes[i]) << ", want 0x" << u32(want.bytes[i]);
      break;
    }
  }
  EXPECT_EQ(in.GetPosition(), ms.pos);
  EXPECT_EQ(in.GetFail(), ms.fail || c.stream.empty());
}

// Stream bytes for one case: rows of pixels (a good share of them keyed) and
// noise padding; palettes with some entries keyed and random alpha bytes.
void FillSource(Case& c, std::mt19937& rng, size_t keepBytes, bool wholeStream) {
  const u32 src = c.member->src;
  const u32 key24 = c.colorKey & 0xFFFFFF;
  std::vector<u8> bytes;
  for (i32 y = 0; y < c.height; ++y) {
    for (i32 x = 0; x < c.width; ++x) {
      const bool keyed = rng() % 4 == 0;
      if (src == RSBFormat_R8G8B8) {
        const u32 v = keyed ? key24 : rng() & 0xFFFFFF;
        bytes.push_back(static_cast<u8>(v));
        bytes.push_back(static_cast<u8>(v >> 8));
        bytes.push_back(static_cast<u8>(v >> 16));
      } else if (src == RSBFormat_A8R8G8B8) {
        const u32 v = keyed ? (rng() & 0xFF000000u) | key24 : static_cast<u32>(rng());
        if (c.bigEndian) {
          for (int k = 3; k >= 0; --k) bytes.push_back(static_cast<u8>(v >> (8 * k)));
        } else {
          for (int k = 0; k < 4; ++k) bytes.push_back(static_cast<u8>(v >> (8 * k)));
        }
      } else if (src == RSBFormat_P16X8R8G8B8) {
        if (x % 2 == 0) bytes.push_back(static_cast<u8>(rng()));
      } else {
        bytes.push_back(static_cast<u8>(rng()));
      }
    }
    for (u32 k = 0; k < c.padding; ++k) bytes.push_back(static_cast<u8>(rng()));
  }
  if (wholeStream) {
    for (int k = 0; k < 5; ++k) bytes.push_back(static_cast<u8>(rng()));  // beyond the image: never read
  } else if (keepBytes < bytes.size()) {
    bytes.resize(keepBytes);
  }
  c.stream = bytes;

  c.palette.clear();
  if (IsPaletteFormat(src) && !c.nullPalette) {
    const u32 range = PaletteRange(src);
    // Full palettes, and short ones that leave indexes without an entry.
    const u32 count = rng() % 3 == 0 ? 1 + rng() % range : range;
    for (u32 i = 0; i < count; ++i)
      c.palette.push_back(rng() % 4 == 0 ? (rng() & 0xFF000000u) | key24 : static_cast<u32>(rng()));
  }
}

// ---------------------------------------------------------------------------

TEST(BlitStream, EveryOperationMatchesTheModel) {
  std::mt19937 rng(0x5EED5u);
  u32 cases = 0;
  for (const Member& m : kMembers) {
    for (i32 w = 1; w <= 9; ++w) {
      for (i32 h = 1; h <= 3; ++h) {
        for (u32 pad = 0; pad <= 3; ++pad) {
          for (u32 flags = 0; flags < 16; ++flags) {
            for (int cut = 0; cut < 2; ++cut) {
              Case c;
              c.member = &m;
              c.width = w;
              c.height = h;
              c.padding = pad;
              c.transpose = flags & 1;
              c.flipH = flags >> 1 & 1;
              c.flipV = flags >> 2 & 1;
              c.useKey = flags >> 3 & 1;
              c.negativePitch = rng() % 2 == 0;
              c.pitchSlack = rng() % 4;
              c.colorKey = rng() % 2 == 0 ? (rng() & 0xFF000000u) | 0xFF00FF : static_cast<u32>(rng());
              c.nullPalette = IsPaletteFormat(m.src) && rng() % 16 == 0;
              const size_t full = size_t(RowBytes(m.src, w) + pad) * h;
              FillSource(c, rng, cut == 0 ? full : rng() % full, cut == 0);
              CheckCase(c, rng);
              ++cases;
              if (HasFailure()) return;
            }
          }
        }
      }
    }
  }
  EXPECT_EQ(cases, kMemberCount * 9 * 3 * 4 * 16 * 2);
}

// Rows longer than the operations' read-ahead, cut short at random places
// (mid-pixel, mid-padding, at a row's end), also with big-endian words.
TEST(BlitStream, LongRowsAndShortStreams) {
  std::mt19937 rng(0xC0FFEEu);
  const i32 widths[] = {63, 64, 65, 84, 85, 86, 255, 256, 257, 511, 512, 513, 700};
  for (const Member& m : kMembers) {
    for (i32 w : widths) {
      for (int variant = 0; variant < 4; ++variant) {
        Case c;
        c.member = &m;
        c.width = w;
        c.height = 3;
        c.padding = variant;
        c.transpose = variant & 1;
        c.flipH = variant >> 1 & 1;
        c.flipV = (variant + 1) >> 1 & 1;
        c.useKey = rng() % 2;
        c.colorKey = static_cast<u32>(rng());
        c.bigEndian = variant == 3;
        c.negativePitch = variant >= 2;
        const size_t full = size_t(RowBytes(m.src, w) + c.padding) * c.height;
        size_t keep = full;
        if (variant == 1) keep = full - 1;
        if (variant == 2) keep = rng() % full;
        if (variant == 3) keep = RowBytes(m.src, w) + 1;  // one row and a byte
        FillSource(c, rng, keep, false);
        CheckCase(c, rng);
        if (HasFailure()) return;
      }
    }
  }
}

// ---------------------------------------------------------------------------
// Known values.

struct StreamOf {
  std::vector<u8> bytes;
  CArrayInputStream in;
  explicit StreamOf(std::vector<u8> b) : bytes(std::move(b)) { in.Open(bytes.data(), static_cast<u32>(bytes.size())); }
};

BlitStreamDesc RowDesc(CInputStream* in, void* dst, i32 width, i32 height, i16 pitch) {
  BlitStreamDesc d;
  d.m_pStream = in;
  d.m_pDst = static_cast<u8*>(dst);
  d.m_width = width;
  d.m_height = height;
  d.m_dstPitch = pitch;
  return d;
}

TEST(BlitStream, TrueColourPixels) {
  {
    StreamOf run({0x10, 0x20, 0x30});
    u32 out = 0;
    const BlitStreamDesc d = RowDesc(&run.in, &out, 1, 1, 4);
    CBlit_Stream_R8G8B8_X8R8G8B8(&d);
    EXPECT_EQ(out, 0xFF302010u);
  }
  {
    StreamOf run({0x10, 0x20, 0x30});
    u16 out = 0;
    const BlitStreamDesc d = RowDesc(&run.in, &out, 1, 1, 2);
    CBlit_Stream_R8G8B8_R5G6B5(&d);
    EXPECT_EQ(out, 0x3102u);
  }
  {
    StreamOf run({0x78, 0x56, 0x34, 0x12});
    u32 out = 0;
    const BlitStreamDesc d = RowDesc(&run.in, &out, 1, 1, 4);
    CBlit_Stream_A8R8G8B8_A8R8G8B8(&d);
    EXPECT_EQ(out, 0x12345678u);  // unchanged, alpha included
  }
  {
    StreamOf run({0x78, 0x56, 0x34, 0x12});
    u16 out = 0;
    const BlitStreamDesc d = RowDesc(&run.in, &out, 1, 1, 2);
    CBlit_Stream_A8R8G8B8_A4R4G4B4(&d);
    EXPECT_EQ(out, 0x1357u);
  }
  {
    StreamOf run({0x78, 0x56, 0x34});
    u32 out = 0;
    const BlitStreamDesc d = RowDesc(&run.in, &out, 1, 1, 4);
    CBlit_Stream_R8G8B8_A8R8G8B8(&d);
    EXPECT_EQ(out, 0xFF345678u);  // no alpha in the source: opaque
  }
}

TEST(BlitStream, ColourKeySkipsAndKeepsTheDestination) {
  StreamOf run({0xFF, 0x00, 0xFF, 0xFE, 0x00, 0xFF});
  u32 out[2] = {0xAAAAAAAA, 0xBBBBBBBB};
  BlitStreamDesc d = RowDesc(&run.in, out, 2, 1, 8);
  d.m_colorKey = 0x00FF00FF;
  d.m_useColorKey = 1;
  CBlit_Stream_R8G8B8_X8R8G8B8(&d);
  EXPECT_EQ(out[0], 0xAAAAAAAAu);
  EXPECT_EQ(out[1], 0xFFFF00FEu);
}

TEST(BlitStream, FourBitRowsTakeTheHighNibbleFirst) {
  StreamOf run({0x12, 0x3F, 0x99});
  const u32 palette[16] = {0, 0x000001, 0x000002, 0x000003, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00000F};
  u32 out[4] = {7, 7, 7, 7};
  BlitStreamDesc d = RowDesc(&run.in, out, 3, 1, 16);
  d.m_pPalette = palette;
  d.m_paletteCount = 16;
  CBlit_StreamSrcPal_P16X8R8G8B8_X8R8G8B8(&d);
  EXPECT_EQ(out[0], 0xFF000001u);
  EXPECT_EQ(out[1], 0xFF000002u);
  EXPECT_EQ(out[2], 0xFF000003u);
  EXPECT_EQ(out[3], 7u);
  EXPECT_EQ(run.in.GetPosition(), 2u);  // a row of width 3 takes two bytes
  EXPECT_FALSE(run.in.GetFail());
}

TEST(BlitStream, PlacementTransposedAndMirrored) {
  // A 3 x 2 source (pixel value 10 * y + x) into a 2 x 3 destination.
  for (int flipV = 0; flipV < 2; ++flipV) {
    StreamOf run({0, 1, 2, 10, 11, 12});
    u8 out[3][2];
    std::memset(out, 0xEE, sizeof out);
    BlitStreamDesc d = RowDesc(&run.in, out, 3, 2, 2);
    d.m_transpose = 1;
    d.m_flipV = static_cast<u8>(flipV);
    CBlit_StreamSrcPalDestPal_P256X8R8G8B8_P256X8R8G8B8(&d);
    EXPECT_EQ(out[flipV ? 0 : 2][1], 12);  // source (2, 1)
    EXPECT_EQ(out[flipV ? 2 : 0][0], 0);   // source (0, 0)
  }
  StreamOf run({5, 6, 7});
  u8 out[3] = {};
  BlitStreamDesc d = RowDesc(&run.in, out, 3, 1, 3);
  d.m_flipH = 1;
  CBlit_StreamSrcPalDestPal_P256X8R8G8B8_P256X8R8G8B8(&d);
  EXPECT_EQ(out[2], 5);  // x = 0 lands in the last column
  EXPECT_EQ(out[0], 7);
}

TEST(BlitStream, PaletteAlphaIsIgnored) {
  const u32 palette[1] = {0x00123456};
  StreamOf run({0});
  u16 out = 0;
  BlitStreamDesc d = RowDesc(&run.in, &out, 1, 1, 2);
  d.m_pPalette = palette;
  d.m_paletteCount = 1;
  CBlit_StreamSrcPal_P256X8R8G8B8_A1R5G5B5(&d);
  EXPECT_EQ(out, 0x8000 | (0x56 >> 3) | (0x34 >> 3) << 5 | (0x12 >> 3) << 10);
  StreamOf run2({0});
  d.m_pStream = &run2.in;
  CBlit_StreamSrcPal_P256X8R8G8B8_A4R4G4B4(&d);
  EXPECT_EQ(out, 0xF135);
}

TEST(BlitStream, PaletteToPaletteCopiesIndexes) {
  const u32 palette[4] = {0x00FF00FF, 0x00FF00FF, 0x00FF00FF, 0x00FF00FF};
  StreamOf run({3, 0, 200, 255});
  u8 out[4] = {};
  BlitStreamDesc d = RowDesc(&run.in, out, 4, 1, 4);
  d.m_pPalette = palette;
  d.m_paletteCount = 4;  // 200 and 255 have no entry: copied all the same
  AssertReset();
  CBlit_StreamSrcPalDestPal_P256X8R8G8B8_P256X8R8G8B8(&d);
  EXPECT_EQ(AssertGetCount(), 0u);
  EXPECT_EQ(out[0], 3);
  EXPECT_EQ(out[1], 0);
  EXPECT_EQ(out[2], 200);
  EXPECT_EQ(out[3], 255);
}

TEST(BlitStream, PaletteToPaletteWithTheKeyAssertsAndSkips) {
  const u32 palette[16] = {0x11FF00FF, 0x00000001};
  StreamOf run({0x01, 0x10});
  u8 out[4] = {9, 9, 9, 9};
  BlitStreamDesc d = RowDesc(&run.in, out, 4, 1, 4);
  d.m_pPalette = palette;
  d.m_paletteCount = 2;
  d.m_colorKey = 0xFF00FF;
  d.m_useColorKey = 1;
  AssertReset();
  CBlit_StreamSrcPalDestPal_P16X8R8G8B8_P256X8R8G8B8(&d);
  EXPECT_EQ(AssertGetCount(), 1u);
  EXPECT_STREQ(AssertGetLastExpression(), "!desc.m_useColorKey");
  AssertReset();
  EXPECT_EQ(out[0], 9);  // index 0: keyed entry
  EXPECT_EQ(out[1], 1);
  EXPECT_EQ(out[2], 1);
  EXPECT_EQ(out[3], 9);
}

// A palette shorter than the indexes: nothing past it is read (the palette
// lives in a vector of its exact size), and indexes without an entry draw
// nothing; a missing palette draws nothing at all.
TEST(BlitStream, ShortOrMissingPalette) {
  std::vector<u32> palette = {0x00102030, 0x00405060};
  std::vector<u8> indexes = {0, 1, 2, 255};
  StreamOf run(indexes);
  u32 out[4] = {1, 1, 1, 1};
  BlitStreamDesc d = RowDesc(&run.in, out, 4, 1, 16);
  d.m_pPalette = palette.data();
  d.m_paletteCount = static_cast<u32>(palette.size());
  CBlit_StreamSrcPal_P256X8R8G8B8_X8R8G8B8(&d);
  EXPECT_EQ(out[0], 0xFF102030u);
  EXPECT_EQ(out[1], 0xFF405060u);
  EXPECT_EQ(out[2], 1u);
  EXPECT_EQ(out[3], 1u);

  StreamOf again(indexes);
  d.m_pStream = &again.in;
  d.m_pPalette = nullptr;
  d.m_paletteCount = 256;
  u32 none[4] = {1, 1, 1, 1};
  d.m_pDst = reinterpret_cast<u8*>(none);
  CBlit_StreamSrcPal_P256X8R8G8B8_X8R8G8B8(&d);
  for (u32 v : none) EXPECT_EQ(v, 1u);
  EXPECT_EQ(again.in.GetPosition(), 4u);  // the row is still consumed
}

TEST(BlitStream, PaddingIsSkippedAfterEveryRow) {
  StreamOf run({1, 2, 0xAA, 0xAA, 3, 4, 0xAA, 0xAA});
  u8 out[2][2] = {};
  BlitStreamDesc d = RowDesc(&run.in, out, 2, 2, 2);
  d.m_rowPadding = 2;
  CBlit_StreamSrcPalDestPal_P256X8R8G8B8_P256X8R8G8B8(&d);
  EXPECT_EQ(out[0][0], 1);
  EXPECT_EQ(out[0][1], 2);
  EXPECT_EQ(out[1][0], 3);
  EXPECT_EQ(out[1][1], 4);
  EXPECT_EQ(run.in.GetPosition(), 8u);  // after the last row as well
  EXPECT_FALSE(run.in.GetFail());
  EXPECT_EQ(run.in.Available(), 0u);
}

// A truncated image converts what arrived; the rest reads as 0 (black, or
// palette index 0), and the stream is left failed.
TEST(BlitStream, TruncatedStreamConvertsWhatArrived) {
  StreamOf run({0x10, 0x20, 0x30, 0x40, 0x50});  // a pixel and two thirds
  u32 out[3] = {7, 7, 7};
  const BlitStreamDesc d = RowDesc(&run.in, out, 3, 1, 12);
  CBlit_Stream_R8G8B8_X8R8G8B8(&d);
  EXPECT_EQ(out[0], 0xFF302010u);
  EXPECT_EQ(out[1], 0xFF005040u);  // bytes that came are kept
  EXPECT_EQ(out[2], 0xFF000000u);
  EXPECT_TRUE(run.in.GetFail());

  StreamOf words({0x78, 0x56, 0x34, 0x12, 0xFF, 0xFF});  // a word and a half
  u32 argb[2] = {7, 7};
  const BlitStreamDesc dw = RowDesc(&words.in, argb, 2, 1, 8);
  CBlit_Stream_A8R8G8B8_A8R8G8B8(&dw);
  EXPECT_EQ(argb[0], 0x12345678u);
  EXPECT_EQ(argb[1], 0u);  // a partial word reads as 0
  EXPECT_TRUE(words.in.GetFail());
}

// A window on a parent stream that ends early behaves the same (its failed
// read raises the stream's own assertion).
TEST(BlitStream, WindowStreamEndingEarly) {
  std::vector<u8> bytes = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07};
  CArrayInputStream parent;
  ASSERT_TRUE(parent.Open(bytes.data(), static_cast<u32>(bytes.size())));
  parent.Skip(1);
  CInputStream window;
  ASSERT_TRUE(window.Open(&parent, 100));
  u16 out[4] = {9, 9, 9, 9};
  const BlitStreamDesc d = RowDesc(&window, out, 4, 1, 8);
  AssertReset();
  CBlit_Stream_R8G8B8_R5G6B5(&d);
  AssertReset();
  auto pack = [](u32 b, u32 g, u32 r) { return static_cast<u16>(b >> 3 | (g >> 2) << 5 | (r >> 3) << 11); };
  EXPECT_EQ(out[0], pack(0x02, 0x03, 0x04));
  EXPECT_EQ(out[1], pack(0x05, 0x06, 0x07));
  EXPECT_EQ(out[2], 0u);
  EXPECT_EQ(out[3], 0u);
  EXPECT_TRUE(window.GetFail());
}

TEST(BlitStream, BadDescriptorsDrawNothing) {
  for (const Member& m : kMembers) {
    SCOPED_TRACE(m.name);
    AssertReset();
    m.fn(nullptr);
    EXPECT_EQ(AssertGetCount(), 1u);

    u8 out[8];
    std::memset(out, 0x5A, sizeof out);
    BlitStreamDesc d = RowDesc(nullptr, out, 1, 1, 8);
    AssertReset();
    m.fn(&d);
    EXPECT_EQ(AssertGetCount(), 1u);
    for (u8 b : out) EXPECT_EQ(b, 0x5A);

    // No rows: nothing read, nothing written, no assertion.
    StreamOf run({1, 2, 3, 4});
    d = RowDesc(&run.in, out, 1, 0, 8);
    d.m_rowPadding = 1;
    AssertReset();
    m.fn(&d);
    EXPECT_EQ(AssertGetCount(), 0u);
    EXPECT_EQ(run.in.GetPosition(), 0u);
    for (u8 b : out) EXPECT_EQ(b, 0x5A);
  }
  AssertReset();
}

// ---------------------------------------------------------------------------
// The loaders' two ways of calling give the same picture: a bottom-up image
// in one call with a negative pitch from the last buffer row (flips inverted
// when transposing), and top-down rows one call each, placed by row (or, when
// transposing, by column).

TEST(BlitStream, BottomUpImageInOneCallMatchesRowByRow) {
  const i32 w = 5, h = 3;
  for (u32 flags = 0; flags < 8; ++flags) {
    const u8 transpose = flags & 1, flipH = flags >> 1 & 1, flipV = flags >> 2 & 1;
    SCOPED_TRACE(testing::Message() << "transpose " << int(transpose) << " flipH " << int(flipH) << " flipV "
                                    << int(flipV));
    const i32 bw = transpose ? h : w, bh = transpose ? w : h;
    std::vector<u8> image(static_cast<size_t>(w * h));  // top-down index image
    for (i32 i = 0; i < w * h; ++i) image[i] = static_cast<u8>(i + 1);

    // Row by row, top-down.
    std::vector<u8> byRow(static_cast<size_t>(bw * bh), 0);
    for (i32 r = 0; r < h; ++r) {
      CArrayInputStream in;
      in.Open(&image[static_cast<size_t>(r * w)], static_cast<u32>(w));
      BlitStreamDesc d = RowDesc(&in, nullptr, w, 1, static_cast<i16>(bw));
      d.m_transpose = transpose;
      if (!transpose) {
        d.m_flipH = flipH;
        d.m_pDst = &byRow[static_cast<size_t>((flipV ? h - 1 - r : r) * bw)];
      } else {
        d.m_flipV = flipV;
        d.m_pDst = &byRow[static_cast<size_t>(flipH ? h - 1 - r : r)];
      }
      CBlit_StreamSrcPalDestPal_P256X8R8G8B8_P256X8R8G8B8(&d);
    }

    // The whole image, stored bottom-up.
    std::vector<u8> stored;
    for (i32 r = h - 1; r >= 0; --r) stored.insert(stored.end(), &image[r * w], &image[r * w] + w);
    std::vector<u8> whole(static_cast<size_t>(bw * bh), 0);
    CArrayInputStream in;
    in.Open(stored.data(), static_cast<u32>(stored.size()));
    BlitStreamDesc d = RowDesc(&in, &whole[static_cast<size_t>((bh - 1) * bw)], w, h, static_cast<i16>(-bw));
    d.m_transpose = transpose;
    d.m_flipH = transpose ? !flipH : flipH;
    d.m_flipV = transpose ? !flipV : flipV;
    CBlit_StreamSrcPalDestPal_P256X8R8G8B8_P256X8R8G8B8(&d);

    EXPECT_EQ(whole, byRow);
    for (u8 v : whole) EXPECT_NE(v, 0);  // every buffer pixel written once
  }
}

// ---------------------------------------------------------------------------
// The built-in registration.

class BuiltinStreamOps : public testing::Test {
 protected:
  void SetUp() override {
    CBlitUtil::DestroyInstance();
    AssertReset();
    RegisterBuiltinBlitOps();
  }
  void TearDown() override {
    CBlitUtil::DestroyInstance();
    AssertReset();
  }
  static std::string Found(u32 src, u32 dst, u32 key, u32 kind) {
    BlitOpDesc q;
    q.m_srcFormat = src;
    q.m_dstFormat = dst;
    q.m_colorKeyMode = key;
    q.m_kind = kind;
    q.m_op = CBlit_Stream_R8G8B8_R5G6B5;  // a failed lookup must clear it
    return FindBlitOp(&q) ? std::string(q.m_name) : std::string("-");
  }
};

TEST_F(BuiltinStreamOps, FiftyNineRowsEndingWithTheStreamRows) {
  const CBlitUtil* util = CBlitUtil::GetInstance();
  EXPECT_EQ(AssertGetCount(), 0u);
  ASSERT_EQ(util->GetCount(), 59u);
  ASSERT_EQ(kBlitStreamOpCount, kMemberCount);
  for (u32 k = 0; k < kMemberCount; ++k) {
    const Member& m = kMembers[k];
    SCOPED_TRACE(m.name);
    const BlitOpDesc* rec = util->GetAt(43 + k);  // rows 44 to 59
    ASSERT_NE(rec, nullptr);
    EXPECT_STREQ(rec->m_name, m.name);
    EXPECT_EQ(rec->m_op, BlitOpFn(m.fn));
    EXPECT_EQ(rec->m_srcFormat, m.src);
    EXPECT_EQ(rec->m_dstFormat, m.dst);
    EXPECT_EQ(rec->m_colorKeyMode, u32(BlitColorKey_Either));
    EXPECT_EQ(rec->m_alphaTest, 0u);
    EXPECT_EQ(rec->m_blendMode, u32(BlitBlend_None));
    EXPECT_EQ(rec->m_kind, u32(BlitKind_Stream));

    const BlitOpDesc& own = kBlitStreamOps[k];
    EXPECT_STREQ(own.m_name, m.name);
    EXPECT_EQ(own.m_op, rec->m_op);
    EXPECT_EQ(own.m_srcFormat, m.src);
    EXPECT_EQ(own.m_dstFormat, m.dst);
    EXPECT_EQ(own.m_colorKeyMode, rec->m_colorKeyMode);

    // Found with the key off or on, never with the key-always mode.
    EXPECT_EQ(Found(m.src, m.dst, BlitColorKey_Off, BlitKind_Stream), m.name);
    EXPECT_EQ(Found(m.src, m.dst, BlitColorKey_Either, BlitKind_Stream), m.name);
    EXPECT_EQ(Found(m.src, m.dst, BlitColorKey_On, BlitKind_Stream), "-");
  }
  // Every row before the stream rows is of another kind.
  for (u32 i = 0; i < 43; ++i) EXPECT_NE(util->GetAt(i)->m_kind, u32(BlitKind_Stream)) << i;
}

TEST_F(BuiltinStreamOps, NoOperationForOtherPairings) {
  EXPECT_EQ(Found(RSBFormat_P256A8R8G8B8, RSBFormat_P256A8R8G8B8, 0, BlitKind_Stream), "-");
  EXPECT_EQ(Found(RSBFormat_P16A8R8G8B8, RSBFormat_R5G6B5, 0, BlitKind_Stream), "-");
  EXPECT_EQ(Found(RSBFormat_R8G8B8, RSBFormat_X14R6G6B6, 0, BlitKind_Stream), "-");
  EXPECT_EQ(Found(RSBFormat_A8R8G8B8, RSBFormat_R5G6B5, 0, BlitKind_Stream), "-");
  EXPECT_EQ(Found(RSBFormat_R8G8B8, RSBFormat_R5G6B5, 0, BlitKind_Buffer), "-");
}

}  // namespace
