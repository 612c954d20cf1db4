// Interpolant fetch: the conversion of each type code and shift, strides and
// output positions, and the fetch into a pool record of the context.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "CInterpolantFetcher.h"
#include "RasterContext.h"

namespace {

// Checks interpolant fetching at three levels: FetchStream called directly, a fetcher's Setup and
// FetchVertex, and FetchVertexInterpolants writing into a record taken from a context's pool. The
// first two tests fill their output words with kUntouched beforehand, so any word the fetch must
// not write still holds it afterwards.
constexpr u32 kUntouched = 0xDEADBEEF;

// Little-endian element bytes of the given size.
std::vector<u8> Elements(u32 bytes, std::initializer_list<i64> values) {
  // Each value is cast through u64 and cut to its low `bytes` bytes, lowest first, so negatives
  // come out in two's complement: -2 at size 2 gives FE FF.
  std::vector<u8> out;
  for (i64 v : values) {
    for (u32 i = 0; i < bytes; ++i) out.push_back(static_cast<u8>(static_cast<u64>(v) >> (8 * i)));
  }
  return out;
}

struct Case {
  const char* name;
  u8 type;
  u8 count;
  i32 shift;
  std::vector<u8> data;
  // Words past the end of want are checked against kUntouched too, up to the six output words.
  std::vector<u32> want;  // out[0..]; kUntouched where nothing may be written
};

// Counts 0 and 5 both expect no write at all, so only counts 1 to 4 are converted. Large shifts
// expect 0 for left and logical right shifts, and the sign fill for arithmetic right shifts.
TEST(InterpolantFetch, ConversionTable) {
  const Case cases[] = {
      {"s16 with shift 16", 2, 2, 16, Elements(2, {3, -2}), {0x30000, 0xFFFE0000}},
      {"u8 200 >> 4", 9, 1, -4, Elements(1, {200}), {12}},
      {"s8 -128 >> 4", 1, 1, -4, Elements(1, {-128}), {0xFFFFFFF8}},
      {"s16 last justified", 18, 2, 16, Elements(2, {1, 0x4000}), {0x10000, 0x40000000}},
      {"s8 last justified", 17, 3, 16, Elements(1, {1, -1, -1}), {0x10000, 0xFFFF0000, 0xFF000000}},
      {"s8 single justified", 17, 1, 16, Elements(1, {-1}), {0xFF000000}},
      {"32 last as stored", 20, 2, 4, Elements(4, {1, 0x12345678}), {0x10, 0x12345678}},
      {"type 0 reads s16", 0, 2, 0, Elements(2, {-5, 7}), {0xFFFFFFFB, 7}},
      {"unknown type reads s16", 7, 1, 16, Elements(2, {-1}), {0xFFFF0000}},
      {"u16 logical right", 10, 1, -8, Elements(2, {0xFF00}), {0xFF}},
      {"s16 arithmetic right", 2, 1, -8, Elements(2, {-256}), {0xFFFFFFFF}},
      {"32 arithmetic right", 4, 1, -4, Elements(4, {static_cast<i64>(0x80000000)}), {0xF8000000}},
      {"u32 logical right", 12, 1, -4, Elements(4, {static_cast<i64>(0x80000000)}), {0x08000000}},
      {"16.16 as is", 4, 4, 0, Elements(4, {1, -1, 0x10000, 0x7FFFFFFF}), {1, 0xFFFFFFFF, 0x10000, 0x7FFFFFFF}},
      {"left shift 32 gives 0", 2, 1, 32, Elements(2, {1}), {0}},
      {"logical right 40 gives 0", 12, 1, -40, Elements(4, {0xFFFFFFFF}), {0}},
      {"arithmetic right 40 gives sign", 4, 1, -40, Elements(4, {-2}), {0xFFFFFFFF}},
      {"arithmetic right 40 of positive", 4, 1, -40, Elements(4, {5}), {0}},
      {"count 0 writes nothing", 2, 0, 16, Elements(2, {1, 2, 3, 4, 5}), {kUntouched}},
      {"count 5 writes nothing", 2, 5, 16, Elements(2, {1, 2, 3, 4, 5}), {kUntouched}},
  };
  for (const Case& c : cases) {
    // Six words cover the longest want, which has four words, plus spare words that must stay
    // untouched.
    u32 out[6];
    for (u32& w : out) w = kUntouched;
    CInterpolantFetcher::FetchStream(out, 0, 0, 0, c.data.data(), c.type, c.count, c.shift);
    for (size_t i = 0; i < c.want.size(); ++i) EXPECT_EQ(out[i], c.want[i]) << c.name << " word " << i;
    for (size_t i = c.want.size(); i < 6; ++i) EXPECT_EQ(out[i], kUntouched) << c.name << " word " << i;
  }
}

TEST(InterpolantFetch, StrideIndexAndDestination) {
  // Three vertices of (x, y) as s16 with a padding word: stride 6.
  const std::vector<u8> data = Elements(2, {1, 2, 99, 3, 4, 99, 5, -6, 99});
  u32 out[8];
  for (u32& w : out) w = kUntouched;
  // Vertex 2 at stride 6 starts at byte 12, which holds 5 and -6. Shifted left 16 they land in
  // out[3] and out[4]. out[2] and out[5] on either side must stay untouched.
  CInterpolantFetcher::FetchStream(out, 2, 3, 6, data.data(), 2, 2, 16);
  EXPECT_EQ(out[2], kUntouched);
  EXPECT_EQ(out[3], 0x50000u);
  EXPECT_EQ(out[4], 0xFFFA0000u);
  EXPECT_EQ(out[5], kUntouched);

  // A null base writes nothing.
  CInterpolantFetcher::FetchStream(out, 0, 0, 6, nullptr, 2, 2, 16);
  EXPECT_EQ(out[0], kUntouched);
}

TEST(InterpolantFetch, SetupAndFetchVertex) {
  // The renderer's 16.16 declaration: type 4, shift 0, stride 8.
  const i32 xy[] = {0x10000, 0x20000, -0x8000, 0x18000};
  CInterpolantFetcher f;
  f.Setup(xy, 2, 4, 0, 0, 8);
  EXPECT_EQ(f.m_pBase, reinterpret_cast<const u8*>(xy));
  EXPECT_EQ(f.m_count, 2);
  EXPECT_EQ(f.m_type, 4);
  EXPECT_EQ(f.m_shift, 0);
  EXPECT_EQ(f.m_stride, 8);
  // For this fetcher GetIndex returns the index it is given.
  EXPECT_EQ(f.GetIndex(7), 7u);
  u32 out[2] = {};
  f.FetchVertex(out, 1, nullptr);
  EXPECT_EQ(static_cast<i32>(out[0]), -0x8000);
  EXPECT_EQ(static_cast<i32>(out[1]), 0x18000);

  // 8-bit integers with shift 16 (the renderer's byte declaration), shift sign-extended from 8 bits.
  const i8 bytes[] = {4, -3};
  f.Setup(bytes, 2, 1, 16, 0, 2);
  f.FetchVertex(out, 0, nullptr);
  EXPECT_EQ(out[0], 0x40000u);
  EXPECT_EQ(static_cast<i32>(out[1]), -0x30000);
  // The shift is passed as an i8 of -1 and must be stored as -1, not as 255.
  f.Setup(bytes, 1, 1, static_cast<i8>(-1), 0, 2);
  EXPECT_EQ(f.m_shift, -1);
}

TEST(InterpolantFetch, FetchIntoAPoolRecordOfTheContext) {
  auto ctx = std::make_unique<RasterContext>();
  ASSERT_TRUE(InitRasterContext(ctx.get(), 100));
  const i16 xy[] = {10, 20, 30, -40};
  ctx->GetFetcher()->Setup(xy, 2, 2, 16, 0, 4);
  ctx->SetPoolUsed(0);
  // The allocation holds two vertex records, and the second starts GetVertexWords words after the
  // first.
  RasterVertex* v = ctx->AllocPoolWords(static_cast<i32>(ctx->GetVertexWords()) * 2, nullptr);
  ASSERT_NE(v, nullptr);
  RasterVertex* second = reinterpret_cast<RasterVertex*>(reinterpret_cast<i32*>(v) + ctx->GetVertexWords());
  // objectZ is preset because the fetch has a count of 2, which should fill only objectX and
  // objectY and leave the third word alone.
  second->objectZ = 123;
  FetchVertexInterpolants(ctx->GetFetcher(), ctx.get(), reinterpret_cast<u32*>(second), 1);
  EXPECT_EQ(second->objectX, 30 << 16);
  EXPECT_EQ(second->objectY, -40 << 16);
  EXPECT_EQ(second->objectZ, 123);
  // A null fetcher is expected to write nothing, and no result is checked after this call.
  FetchVertexInterpolants(nullptr, ctx.get(), reinterpret_cast<u32*>(v), 0);  // no fetcher: nothing
}

}  // namespace
