// Pixel buffers: creation modes, pitch layouts and limits, clearing, mip
// levels, depth and stencil planes, reference-image checks.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "BlitRegister.h"
#include "BlitUtil.h"
#include "CRenderSurfaceBuffer.h"
#include "Debug.h"
#include "RSBFormat.h"

#if defined(__SANITIZE_ADDRESS__)
// GCC and newer Clang define __SANITIZE_ADDRESS__ when AddressSanitizer is on. This branch and the
// __has_feature branch below both set one switch, which decides whether the options function and
// the failed-allocation test are compiled in.
#define SV_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// Clang versions without __SANITIZE_ADDRESS__ report the sanitizer only through
// __has_feature(address_sanitizer), so the same switch is set here.
#define SV_TEST_ASAN 1
#endif
#endif

#ifdef SV_TEST_ASAN
// Large allocations return null instead of aborting, so that a failed
// allocation can be provoked; no single request of these tests comes near.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1:max_allocation_size_mb=256"; }
#endif

namespace {

// Every test starts and ends with the same steps. The blit utility instance is destroyed, the
// built-in blit operations are registered again in SetUp, and the assertion record is reset.
// Operations or assertions left by one test therefore never reach the next.
class PixelBuffer : public testing::Test {
 protected:
  void SetUp() override {
    // The instance is destroyed before registering, so the registration below does not run against
    // an instance left by an earlier test.
    CBlitUtil::DestroyInstance();
    RegisterBuiltinBlitOps();
    AssertReset();
  }
  void TearDown() override {
    CBlitUtil::DestroyInstance();
    AssertReset();
  }
};

// Each field is compared with zero. A refused Create, a Release and a never-created buffer must
// all leave the buffer in exactly this state.
bool IsEmpty(const CRenderSurfaceBuffer& b) {
  return b.m_format == 0 && b.m_flags == 0 && b.m_pitch == 0 && b.m_width == 0 && b.m_height == 0 &&
         b.m_pFirstRow == nullptr;
}

// Returns the lowest address of the pixel block. With a negative pitch the first row sits at the
// top of memory. For pitch -20 and height 4 the lowest byte is m_pFirstRow + (-20 * 3) =
// m_pFirstRow - 60. The pitch is widened to i64 so the offset is computed as a signed 64-bit
// value.
u8* Lowest(const CRenderSurfaceBuffer& b) {
  return b.m_pitch < 0 ? b.m_pFirstRow + static_cast<i64>(b.m_pitch) * (b.m_height - 1) : b.m_pFirstRow;
}

// R5G6B5 uses 2 bytes per pixel, so width 10 gives a pitch of 20 and 4 rows give an 80-byte block.
// The block is owned, which is the only flag set.
TEST_F(PixelBuffer, OwnMemoryTopDown) {
  CRenderSurfaceBuffer b;
  EXPECT_TRUE(IsEmpty(b));
  ASSERT_TRUE(b.Create(RSBFormat_R5G6B5, 10, 4, false, nullptr, nullptr, 0, 0, nullptr));
  EXPECT_EQ(b.GetPitch(), 20);
  EXPECT_EQ(b.GetFlags(), CRenderSurfaceBuffer::Flag_OwnsMemory);
  EXPECT_EQ(b.GetWidth(), 10);
  EXPECT_EQ(b.GetHeight(), 4);
  EXPECT_EQ(b.GetFormat(), u32(RSBFormat_R5G6B5));
  // All 80 bytes (20 per row times 4 rows) must be zero after Create.
  for (u32 i = 0; i < 80; ++i) ASSERT_EQ(b.m_pFirstRow[i], 0) << i;
  // Release returns true only when it freed owned memory. It also empties the buffer, so the
  // second Release below has nothing to free and returns false.
  EXPECT_TRUE(b.Release());
  EXPECT_TRUE(IsEmpty(b));
  EXPECT_FALSE(b.Release());
}

TEST_F(PixelBuffer, OwnMemoryBottomUp) {
  CRenderSurfaceBuffer b;
  // Pitch mode 1 lays the block out bottom-up. The pitch becomes -20 and the first row is placed
  // at the highest row of the block.
  ASSERT_TRUE(b.Create(RSBFormat_R5G6B5, 10, 4, false, nullptr, nullptr, 1, 0, nullptr));
  EXPECT_EQ(b.GetPitch(), -20);
  u8* base = Lowest(b);
  // The first row is 3 rows of 20 bytes above the lowest address.
  EXPECT_EQ(b.m_pFirstRow, base + 60);
  std::memset(base, 0x11, 80);  // the whole block is the buffer's
  // Row 3 is the last row but the lowest in memory: base + 60 + 3 * (-20) = base.
  EXPECT_EQ(b.GetPixel(0, 3), base);
  EXPECT_TRUE(b.Release());  // frees from byte 0 (the sanitizer checks the address)
}

// Pitch mode 2 takes the pitch from the caller. A magnitude smaller than the 20-byte row is
// refused, and so is 0. A negative pitch means bottom-up rows, with the block still starting at
// its lowest address.
TEST_F(PixelBuffer, ExplicitPitch) {
  struct Case {
    i16 pitch;
    bool ok;
    i16 expectPitch;
  } cases[] = {
      {16, false, 0},    // smaller than a row of 20 bytes
      {24, true, 24},    // 96 bytes
      {20, true, 20},
      {-24, true, -24},  // bottom-up, memory laid out from its lowest address
      {-16, false, 0},
      {0, false, 0},
  };
  for (const Case& c : cases) {
    CRenderSurfaceBuffer b;
    // Every case, refused ones included, checks the pitch afterwards; a refused one must leave 0.
    EXPECT_EQ(b.Create(RSBFormat_R5G6B5, 10, 4, false, nullptr, nullptr, 2, c.pitch, nullptr), c.ok) << c.pitch;
    EXPECT_EQ(b.GetPitch(), c.expectPitch) << c.pitch;
    if (!c.ok) {
      EXPECT_TRUE(IsEmpty(b)) << c.pitch;
      continue;
    }
    // The buffer must span |pitch| * 4 bytes from its lowest address. For 24 that is 96 bytes;
    // filling them makes the sanitizer catch a short block.
    const i32 magnitude = c.pitch < 0 ? -c.pitch : c.pitch;
    std::memset(Lowest(b), 0x22, static_cast<size_t>(magnitude) * 4);
    // Pixel 9 covers bytes 18 and 19 of a row, so writing it touches the end of each row's pixel
    // data within the chosen pitch.
    for (i32 y = 0; y < 4; ++y) *b.GetPixel(9, y) = 0x33;  // the last pixel of every row lies inside
    EXPECT_TRUE(b.Release());
  }
}

// Mode 3 is not one of the pitch modes Create accepts, so the creation fails and the buffer keeps
// no pitch.
TEST_F(PixelBuffer, OtherPitchModesLeaveNoPitch) {
  CRenderSurfaceBuffer b;
  EXPECT_FALSE(b.Create(RSBFormat_R5G6B5, 10, 4, false, nullptr, nullptr, 3, 24, nullptr));
  EXPECT_TRUE(IsEmpty(b));
}

// Each case lacks a format or a size, or uses P16X8R8G8B8. Every one is refused at 10 x 4 and
// leaves the buffer empty.
TEST_F(PixelBuffer, RefusedWithoutFormatOrSize) {
  const struct {
    u32 format;
    u16 w, h;
  } cases[] = {{0, 10, 4}, {RSBFormat_R5G6B5, 0, 4}, {RSBFormat_R5G6B5, 10, 0}, {RSBFormat_P16X8R8G8B8, 10, 4}};
  for (const auto& c : cases) {
    CRenderSurfaceBuffer b;
    EXPECT_FALSE(b.Create(c.format, c.w, c.h, false, nullptr, nullptr, 0, 0, nullptr));
    EXPECT_TRUE(IsEmpty(b));
  }
}

// A row's byte size must fit a positive 16-bit pitch. At 4 bytes per pixel, width 8191 gives 32764
// bytes and is accepted, while 8192 gives 32768 and is refused. At 2 bytes, 16383 gives 32766 and
// 16384 gives 32768. At 1 byte the limit falls between 32767 and 32768.
TEST_F(PixelBuffer, RowsBeyondTheSixteenBitPitchAreRefused) {
  const struct {
    u32 format;
    u16 width;
    i32 mode;
    i16 pitch;
    bool ok;
  } cases[] = {
      {RSBFormat_X8R8G8B8, 8191, 0, 0, true},   // 32764 bytes
      {RSBFormat_X8R8G8B8, 8192, 0, 0, false},  // 32768 bytes
      {RSBFormat_X8R8G8B8, 65535, 1, 0, false},
      {RSBFormat_R5G6B5, 16384, 0, 0, false},
      {RSBFormat_R5G6B5, 16383, 1, 0, true},
      {RSBFormat_P256X8R8G8B8, 32767, 0, 0, true},
      {RSBFormat_P256X8R8G8B8, 32768, 0, 0, false},
      {RSBFormat_P256X8R8G8B8, 100, 2, -32768, false},  // |pitch| does not fit 16 bits
  };
  for (const auto& c : cases) {
    CRenderSurfaceBuffer b;
    EXPECT_EQ(b.Create(c.format, c.width, 2, false, nullptr, nullptr, c.mode, c.pitch, nullptr), c.ok) << c.width;
    if (c.ok) {
      // An accepted buffer must have a nonzero pitch in either direction.
      EXPECT_GT(b.GetPitch() < 0 ? -b.GetPitch() : b.GetPitch(), 0);
      *b.GetPixel(c.width - 1, 1) = 1;
    } else {
      EXPECT_TRUE(IsEmpty(b));
    }
  }
  // Borrowed memory obeys the same limit.
  std::vector<u8> memory(70000);
  // 70000 bytes would hold two rows of 32768 bytes, so this refusal comes from the pitch limit
  // alone and not from the memory size.
  CRenderSurfaceBuffer b;
  EXPECT_FALSE(b.Create(RSBFormat_X8R8G8B8, 8192, 2, false, nullptr, nullptr, 0, 0, memory.data()));
  EXPECT_TRUE(IsEmpty(b));
}

// The switch is only set under AddressSanitizer, where the options above let an oversized
// allocation return null instead of aborting.
TEST_F(PixelBuffer, FailedAllocationFailsTheCreation) {
#ifndef SV_TEST_ASAN
  GTEST_SKIP() << "an allocation can only be made to fail under AddressSanitizer here";
#else
  // 8191 * 4 bytes per row times 65535 rows is about 2.1 GB, far above the 256 MB cap. The
  // allocation returns null, Create fails and the buffer stays empty.
  CRenderSurfaceBuffer b;
  // 32764 * 65535 bytes, beyond the allocation limit of this test program.
  EXPECT_FALSE(b.Create(RSBFormat_X8R8G8B8, 8191, 65535, false, nullptr, nullptr, 0, 0, nullptr));
  EXPECT_TRUE(IsEmpty(b));
  // The failed allocation is reported through the assertion record with the expression
  // "m_pFirstRow".
  EXPECT_STREQ(AssertGetLastExpression(), "m_pFirstRow");
#endif
}

// Allocate is refused for a zero width and for a negative height, and no memory pointer is left
// behind. The first refusal is recorded as the "m_pFirstRow" assertion.
TEST_F(PixelBuffer, AllocateRefusesEmptySizes) {
  CRenderSurfaceBuffer b;
  EXPECT_FALSE(b.Allocate(0, 4, true));
  EXPECT_EQ(b.m_pFirstRow, nullptr);
  EXPECT_STREQ(AssertGetLastExpression(), "m_pFirstRow");
  EXPECT_FALSE(b.Allocate(10, -1, false));
  EXPECT_EQ(b.m_pFirstRow, nullptr);
}

// The given pointer becomes the first row as it stands. With mode 1 the rows run downward from
// memory[60], so the block covers memory[0..80). The buffer is flagged Borrowed, not OwnsMemory.
TEST_F(PixelBuffer, BorrowedMemory) {
  std::vector<u8> memory(80, 0x5A);
  {
    CRenderSurfaceBuffer b;
    ASSERT_TRUE(b.Create(RSBFormat_R5G6B5, 10, 4, false, nullptr, nullptr, 1, 0, memory.data() + 60));
    EXPECT_EQ(b.GetPitch(), -20);
    EXPECT_EQ(b.m_pFirstRow, memory.data() + 60);
    EXPECT_EQ(b.GetFlags(), CRenderSurfaceBuffer::Flag_Borrowed);
    // Release on borrowed memory returns false because nothing is freed. The vector still owns the
    // bytes.
    EXPECT_FALSE(b.Release());  // nothing freed
  }
  CRenderSurfaceBuffer b;
  // Mode 0 with the vector's start gives a top-down pitch of 20 over the same 80 bytes.
  ASSERT_TRUE(b.Create(RSBFormat_R5G6B5, 10, 4, false, nullptr, nullptr, 0, 0, memory.data()));
  EXPECT_EQ(b.GetPitch(), 20);
  EXPECT_EQ(memory[0], 0x5A);  // borrowed memory is not cleared
  // An explicit pitch smaller than a row is refused for borrowed memory too.
  EXPECT_FALSE(b.Create(RSBFormat_R5G6B5, 10, 4, false, nullptr, nullptr, 2, 16, memory.data()));
  // The refused re-creation also discards the buffer's earlier top-down state.
  EXPECT_TRUE(IsEmpty(b));
}

// NextPowerOfTwo rounds up to a power of two: 0 stays 0, 3 becomes 4 and 32769 becomes 65536. Any
// input above 65536 gives 0, as 65537 and 0xFFFFFFFF show.
TEST_F(PixelBuffer, NextPowerOfTwo) {
  const u32 cases[][2] = {{0, 0},      {1, 1},         {2, 2},         {3, 4},         {4, 4},
                          {5, 8},      {255, 256},     {32768, 32768}, {32769, 65536}, {65535, 65536},
                          {65536, 65536}, {65537, 0}, {0xFFFFFFFF, 0}};
  for (const auto& c : cases) EXPECT_EQ(NextPowerOfTwo(c[0]), c[1]) << c[0];
}

// With promotion asked for, width 3 becomes 4 and height 5 becomes 8, so the pitch is 4 * 2 = 8.
// The assertion is recorded, yet the creation succeeds and adds Flag_PowerOfTwo to the ownership
// flag.
TEST_F(PixelBuffer, PromotionIsAnAssertionAndPromotes) {
  CRenderSurfaceBuffer b;
  ASSERT_TRUE(b.Create(RSBFormat_R5G6B5, 3, 5, true, nullptr, nullptr, 0, 0, nullptr));
  EXPECT_STREQ(AssertGetLastExpression(), "!widthAndHeightIsPromotedToNextPowOfTwo");
  EXPECT_EQ(b.GetWidth(), 4);
  EXPECT_EQ(b.GetHeight(), 8);
  EXPECT_EQ(b.GetPitch(), 8);
  EXPECT_EQ(b.GetFlags(), CRenderSurfaceBuffer::Flag_OwnsMemory | CRenderSurfaceBuffer::Flag_PowerOfTwo);
  // 65535 would promote to 65536, which a 16-bit size cannot hold.
  EXPECT_FALSE(b.Create(RSBFormat_P256X8R8G8B8, 4, 65535, true, nullptr, nullptr, 0, 0, nullptr));
  EXPECT_TRUE(IsEmpty(b));
}

// SetNegativePitch moves the first row to the last row of the block and negates the pitch: 20
// becomes -20 at first + 60. SetPositivePitch reverses this. Calling either when the pitch already
// has that sign changes nothing, and no assertion is raised for a plain buffer.
TEST_F(PixelBuffer, PitchFlipsRoundTrip) {
  CRenderSurfaceBuffer b;
  ASSERT_TRUE(b.Create(RSBFormat_R5G6B5, 10, 4, false, nullptr, nullptr, 0, 0, nullptr));
  u8* const first = b.m_pFirstRow;
  b.SetPositivePitch();  // already positive: nothing happens
  EXPECT_EQ(b.m_pFirstRow, first);
  b.SetNegativePitch();
  EXPECT_EQ(b.GetPitch(), -20);
  EXPECT_EQ(b.m_pFirstRow, first + 60);
  b.SetNegativePitch();
  EXPECT_EQ(b.m_pFirstRow, first + 60);
  b.SetPositivePitch();
  EXPECT_EQ(b.GetPitch(), 20);
  EXPECT_EQ(b.m_pFirstRow, first);
  EXPECT_EQ(AssertGetCount(), 0u);

  // On a never-created buffer SetNegativePitch finds no rows and leaves every field at zero.
  CRenderSurfaceBuffer empty;
  empty.SetNegativePitch();
  EXPECT_TRUE(IsEmpty(empty));
}

// A plain buffer's plane 0 is its first row, and any higher plane is null.
TEST_F(PixelBuffer, Planes) {
  CRenderSurfaceBuffer plain;
  ASSERT_TRUE(plain.Create(RSBFormat_R5G6B5, 4, 4, false, nullptr, nullptr, 0, 0, nullptr));
  EXPECT_EQ(plain.GetPlane(0), plain.m_pFirstRow);
  EXPECT_EQ(plain.GetPlane(1), nullptr);

  // A mip-mappable buffer carries Flag_MipMappable from construction but has no levels. Every
  // plane index checked here returns null until Create runs.
  CMipMappableRenderSurfaceBuffer mip;
  EXPECT_EQ(mip.GetFlags(), CRenderSurfaceBuffer::Flag_MipMappable);
  EXPECT_EQ(mip.m_levelCount, 0u);
  for (u32 i = 0; i < 12; ++i) EXPECT_EQ(mip.GetPlane(i), nullptr);
  // Bottom-up from the start: the level list is made after the layout, so no
  // assertion is raised.
  ASSERT_TRUE(mip.Create(RSBFormat_R5G6B5, 4, 4, false, nullptr, nullptr, 1, 0, nullptr));
  EXPECT_EQ(AssertGetCount(), 0u);
  // Create builds a single level whose plane is the first row; level 1 and higher stay null.
  EXPECT_EQ(mip.m_levelCount, 1u);
  EXPECT_EQ(mip.GetPlane(0), mip.m_pFirstRow);
  EXPECT_EQ(mip.GetPlane(1), nullptr);
  EXPECT_EQ(mip.GetPlane(10), nullptr);
  EXPECT_EQ(mip.GetFlags(), CRenderSurfaceBuffer::Flag_OwnsMemory | CRenderSurfaceBuffer::Flag_MipMappable);
  // Turning the layout afterwards leaves the level list behind.
  mip.SetNegativePitch();  // already negative: nothing happens
  EXPECT_EQ(AssertGetCount(), 0u);
  mip.SetPositivePitch();
  EXPECT_EQ(AssertGetCount(), 1u);
  EXPECT_STREQ(AssertGetLastExpression(), "FALSE");
  // Plane 0 still holds the bottom-up first-row address, while m_pFirstRow has moved to the
  // top-down one.
  EXPECT_NE(mip.GetPlane(0), mip.m_pFirstRow);
}

// Clear converts the colour from the given source format, here A8R8G8B8, into the buffer's own
// format and writes it into every pixel. A bottom-up buffer is filled as well.
TEST_F(PixelBuffer, Clear) {
  const u32 white = 0xFFFFFFFF;
  const u32 color = 0xFF204060;  // a8r8g8b8
  {
    CRenderSurfaceBuffer b;
    ASSERT_TRUE(b.Create(RSBFormat_R5G6B5, 5, 3, false, nullptr, nullptr, 1, 0, nullptr));
    EXPECT_TRUE(b.Clear(RSBFormat_A8R8G8B8, &color));
    for (i32 y = 0; y < 3; ++y) {
      for (i32 x = 0; x < 5; ++x) {
        u16 p;
        std::memcpy(&p, b.GetPixel(x, y), 2);
        EXPECT_EQ(p, 0x220C) << x << "," << y;  // (0x60 >> 3) | (0x40 >> 2) << 5 | (0x20 >> 3) << 11
      }
    }
  }
  {
    CRenderSurfaceBuffer b;
    ASSERT_TRUE(b.Create(RSBFormat_X8R8G8B8, 3, 2, false, nullptr, nullptr, 0, 0, nullptr));
    // For X8R8G8B8 the value is stored unchanged, alpha byte included: 0xFF204060.
    EXPECT_TRUE(b.Clear(RSBFormat_A8R8G8B8, &color));
    u32 p;
    std::memcpy(&p, b.GetPixel(2, 1), 4);
    EXPECT_EQ(p, 0xFF204060u);
  }
  // No fill operation: palette buffers and a8r8g8b8.
  const struct {
    u32 format;
    u32 bytes;
  } refused[] = {{RSBFormat_P256X8R8G8B8, 1}, {RSBFormat_A8R8G8B8, 4}};
  // Each refused format's borrowed memory is pre-filled with 0xAB. Clear returns false and every
  // byte must still be 0xAB.
  for (const auto& r : refused) {
    std::vector<u8> memory(4 * 4 * r.bytes, 0xAB);
    CRenderSurfaceBuffer b;
    ASSERT_TRUE(b.Create(r.format, 4, 4, false, nullptr, nullptr, 0, 0, memory.data()));
    EXPECT_FALSE(b.Clear(RSBFormat_A8R8G8B8, &white));
    for (u8 v : memory) ASSERT_EQ(v, 0xAB);
  }
  // An empty buffer has nothing to fill, so Clear returns false without an assertion. A null
  // source is a different matter and is reported as "format && source".
  CRenderSurfaceBuffer empty;
  EXPECT_FALSE(empty.Clear(RSBFormat_A8R8G8B8, &white));
  EXPECT_EQ(AssertGetCount(), 0u);
  EXPECT_FALSE(empty.Clear(RSBFormat_A8R8G8B8, nullptr));
  EXPECT_STREQ(AssertGetLastExpression(), "format && source");
}

// Transform t sets the three fields from the bits of t + 1: bit 0 sets flipH, bit 1 sets flipV and
// bit 2 sets transpose. For example t = 4 gives 5 = 101b, so transpose and flipH are set and flipV
// is not.
TEST_F(PixelBuffer, SourceImageStreamTransforms) {
  const u8 expected[7][3] = {{0, 1, 0}, {0, 0, 1}, {0, 1, 1}, {1, 0, 0}, {1, 1, 0}, {1, 0, 1}, {1, 1, 1}};
  for (u32 t = 0; t < 7; ++t) {
    ImageSourceDesc d;
    ASSERT_TRUE(ApplySourceImageStreamTransform(&d, t));
    EXPECT_EQ(d.m_transpose, expected[t][0]) << t;
    EXPECT_EQ(d.m_flipH, expected[t][1]) << t;
    EXPECT_EQ(d.m_flipV, expected[t][2]) << t;
  }
  ImageSourceDesc d;
  d.m_flipH = 1;
  // Transform 7 is refused, and the descriptor is not written, so flipH keeps the 1 set before the
  // call.
  EXPECT_FALSE(ApplySourceImageStreamTransform(&d, 7));
  EXPECT_EQ(d.m_flipH, 1);
}

// CreateDepthStencilBuffers fills slots 1 and 2 from formats 1 and 2 at the given size. Z16 at
// width 6 gives a pitch of 12 and S8 gives 6. The stencil plane's 6 * 3 = 18 bytes are zeroed. The
// caller deletes the new buffers.
TEST_F(PixelBuffer, DepthAndStencilPlanes) {
  const u32 formats[3] = {RSBFormat_R5G6B5, RSBFormat_Z16, RSBFormat_S8};
  {
    CRenderSurfaceBuffer* planes[3] = {nullptr, nullptr, nullptr};
    ASSERT_TRUE(CreateDepthStencilBuffers(planes, formats, 6, 3, false));
    EXPECT_EQ(planes[0], nullptr);  // the colour plane is not touched
    ASSERT_NE(planes[1], nullptr);
    ASSERT_NE(planes[2], nullptr);
    EXPECT_EQ(planes[1]->GetFormat(), u32(RSBFormat_Z16));
    EXPECT_EQ(planes[1]->GetPitch(), 12);
    EXPECT_EQ(planes[2]->GetPitch(), 6);
    EXPECT_EQ(planes[2]->GetHeight(), 3);
    for (i32 i = 0; i < 18; ++i) EXPECT_EQ(planes[2]->m_pFirstRow[i], 0);
    delete planes[1];
    delete planes[2];
  }
  {
    // Placeholders: format and size, no memory at all (never a token address).
    CRenderSurfaceBuffer* planes[3] = {nullptr, nullptr, nullptr};
    // With the placeholder argument true, each plane gets its format and size but no memory. Its
    // plane 0 is therefore null, and Clear returns false.
    ASSERT_TRUE(CreateDepthStencilBuffers(planes, formats, 6, 3, true));
    for (u32 k = 1; k < 3; ++k) {
      ASSERT_NE(planes[k], nullptr);
      EXPECT_EQ(planes[k]->GetFormat(), formats[k]);
      EXPECT_EQ(planes[k]->GetWidth(), 6);
      EXPECT_EQ(planes[k]->GetHeight(), 3);
      EXPECT_EQ(planes[k]->m_pFirstRow, nullptr);
      EXPECT_EQ(planes[k]->GetPlane(0), nullptr);
      const u32 z = 0;
      EXPECT_FALSE(planes[k]->Clear(RSBFormat_Z32, &z));  // skipped, nothing to fill
      delete planes[k];
    }
  }
  {
    // Only the planes named; an occupied slot is left alone.
    const u32 depthOnly[3] = {0, RSBFormat_Z32, 0};
    CRenderSurfaceBuffer existing;
    CRenderSurfaceBuffer* planes[3] = {nullptr, &existing, nullptr};
    // Slot 1 already holds a buffer, so the call returns false with one assertion and keeps that
    // buffer. Slot 2 stays null because its format is 0.
    EXPECT_FALSE(CreateDepthStencilBuffers(planes, depthOnly, 2, 2, false));
    EXPECT_EQ(planes[1], &existing);
    EXPECT_EQ(planes[2], nullptr);
    EXPECT_EQ(AssertGetCount(), 1u);
  }
}

// Acceptance rules shown by the cases. A requested format of 0 matches any reference, and any
// other format must equal the reference's. A palette is accepted only for a palette-format
// reference. The requested flags 0x8000 and 0x1000 must be present in the reference's flag word,
// while 0x100, 0x20000 and 0x80000000 are ignored.
TEST_F(PixelBuffer, ReferenceImageAcceptance) {
  ReferenceImageInfo ref;
  ref.m_format = RSBFormat_R5G6B5;
  ref.m_width = 8;
  ref.m_height = 8;
  ref.m_surfaceFlags = 0x400 | 0x800 | 0x10000;
  ReferenceImageInfo palRef = ref;
  palRef.m_format = RSBFormat_P256X8R8G8B8;
  u32 palette[256] = {};
  const struct {
    const char* name;
    u32 format0;
    const ReferenceImageInfo* ref;
    const u32* palette;
    u32 flags;
    bool ok;
  } cases[] = {
      {"any format", 0, &ref, nullptr, 0, true},
      {"same format", RSBFormat_R5G6B5, &ref, nullptr, 0, true},
      {"other format", RSBFormat_X8R8G8B8, &ref, nullptr, 0, false},
      {"palette for a direct-colour reference", 0, &ref, palette, 0, false},
      {"palette for a palette reference", 0, &palRef, palette, 0, true},
      {"capabilities the reference has", 0, &ref, nullptr, 0x400 | 0x800 | 0x10000 | 0x100, true},
      {"mip-mappable asked, not had", 0, &ref, nullptr, 0x8000, false},
      {"hardware target asked, not had", 0, &ref, nullptr, 0x1000, false},
      {"bits outside the checked set", 0, &ref, nullptr, 0x80000000 | 0x20000, true},
  };
  for (const auto& c : cases) {
    const u32 formats[3] = {c.format0, 0, 0};
    // Only the first of the three formats, the colour format, is varied; depth and stencil are 0
    // in every case.
    EXPECT_EQ(IsReferenceImageAccepted(formats, *c.ref, c.palette, c.flags), c.ok) << c.name;
  }
}

}  // namespace
