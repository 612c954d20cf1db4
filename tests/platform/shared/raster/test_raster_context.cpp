// The raster context: layout, initialisation and tables, the address map,
// plane binding, shader binding, the vertex pool and the arithmetic helpers.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "CRenderSurface.h"
#include "CRenderSurfaceBuffer.h"
#include "CRenderSurfaceLinks.h"
#include "CShader_MGL.h"
#include "Debug.h"
#include "FixedMath.h"
#include "RSBFormat.h"
#include "RasterContext.h"

namespace {

// Builds a context on the heap, initialises it with n and hands ownership to the caller. The pool
// holds 20 words per unit of n, so the default of 100 gives the 2000-word pool that later checks
// rely on, and n = 1 gives 20 words.
std::unique_ptr<RasterContext> MakeContext(u32 n = 100) {
  auto ctx = std::make_unique<RasterContext>();
  // EXPECT rather than ASSERT because gtest's ASSERT macros only work in functions returning void.
  // A failed initialisation is reported here, but the context is still returned, so the caller's
  // own checks also run and fail.
  EXPECT_TRUE(InitRasterContext(ctx.get(), n));
  return ctx;
}

// ---------------------------------------------------------------------------
// Layout

TEST(RasterContextLayout, ConstructorBuildsRecordsAtTheirOffsets) {
  // Only the constructor runs here, so every value checked below is set without InitRasterContext.
  RasterContext ctx;
  // Texture units: modes 5 and 1, slot -1, from offset 1148 in steps of 104.
  for (u32 u = 0; u < kRasterTextureUnits; ++u) {
    // Each texture unit is a 104-byte record; for example, unit 2 starts at 1148 + 208 = 1356.
    const u32 base = 1148 + 104 * u;
    EXPECT_EQ(ctx.GetTextureUnit(u), reinterpret_cast<TextureUnit*>(ctx.GetBlock() + base));
    // 17 * 4 + 16 is byte 84 of the record and the second mode word follows at 88. The slot word
    // at 100 is the record's last word, since 100 + 4 = 104.
    EXPECT_EQ(ctx.GetU32(base + 17 * 4 + 16), 5u) << u;  // mode words after log2s, bpp, format bits
    EXPECT_EQ(ctx.GetU32(base + 17 * 4 + 20), 1u) << u;
    EXPECT_EQ(ctx.GetI32(base + 100), -1) << u;
    EXPECT_EQ(ctx.GetU32(base), 0u) << u;  // format
  }
  // An index past the units yields null instead of an address beyond the unit records.
  EXPECT_EQ(ctx.GetTextureUnit(8), nullptr);

  // The 2-D stack: identity at 3196, depth word at 3676.
  EXPECT_EQ(ctx.GetI32(3196), 0x10000);
  EXPECT_EQ(ctx.GetI32(3196 + 12), 0x10000);
  EXPECT_EQ(ctx.GetU32(3676), 1u);
  EXPECT_EQ(reinterpret_cast<u8*>(ctx.GetTransformStack()), ctx.GetBlock() + 3196);

  // The three 3x4 stacks at 4408, 5452 and 6496: diagonal, flag word 1, depth 1.
  for (u32 i = 0; i < 3; ++i) {
    // The stacks are 1044 bytes apart; stack 2 is at 4408 + 2088 = 6496. Offsets 0, 16 and 32 are
    // words 0, 4 and 8 of the record.
    const u32 base = 4408 + 1044 * i;
    EXPECT_EQ(reinterpret_cast<u8*>(ctx.GetTransform3x4Stack(i)), ctx.GetBlock() + base);
    EXPECT_EQ(ctx.GetI32(base + 0), 0x10000);
    EXPECT_EQ(ctx.GetI32(base + 16), 0x10000);
    EXPECT_EQ(ctx.GetI32(base + 32), 0x10000);
    EXPECT_EQ(ctx.GetU32(base + 36), 1u);
    // The depth word is the last word of each 1044-byte stack.
    EXPECT_EQ(ctx.GetU32(base + 1040), 1u);
  }
  // Only indices 0 to 2 exist, so 3 returns null.
  EXPECT_EQ(ctx.GetTransform3x4Stack(3), nullptr);

  // Polygon records and the work list.
  EXPECT_EQ(reinterpret_cast<u8*>(ctx.GetCurrentPolygon()), ctx.GetBlock() + 4152);
  EXPECT_EQ(reinterpret_cast<u8*>(ctx.GetScratchPolygon(0)), ctx.GetBlock() + 4216);
  EXPECT_EQ(reinterpret_cast<u8*>(ctx.GetScratchPolygon(1)), ctx.GetBlock() + 4280);
  EXPECT_EQ(reinterpret_cast<u8*>(ctx.GetClipWorkList()), ctx.GetBlock() + 4344);

  // The block is registered: offset 0 has an address and the last word is reachable.
  EXPECT_NE(ctx.GetAddress(), 0u);
  // A write-enabled translation of kBytes bytes from the base succeeds only if the whole block is
  // mapped writable under one region.
  EXPECT_EQ(ctx.Translate(ctx.GetAddress(), RasterContext::kBytes, true), ctx.GetBlock());
}

TEST(RasterContextLayout, NamedAccessorsWriteTheContractOffsets) {
  RasterContext ctx;
  ctx.SetViewport(1, 2, 3, 4);
  ctx.SetClip(5, 6, 7, 8);
  ctx.SetColor(9, 10, 11, 12);
  ctx.SetSurfaceHeight(240);
  ctx.SetConstantRegister(96, 0xFFFF);
  ctx.SetPerspectiveFlag(1);
  ctx.SetDepthWrite(1);
  ctx.SetDepthTest(2);
  ctx.SetWholePolygonMode(1);
  ctx.SetScreenSpaceMode(3);
  ctx.SetPrimitiveMode(4);
  // The setters below each write a fixed offset; the table that follows pairs each offset with the
  // value passed in.
  ctx.SetPoolUsed(77);
  struct Case {
    u32 offset;
    u32 value;
  };
  // For example, the viewport occupies four consecutive words at 1024 to 1036, the clip rectangle
  // 3164 to 3176, and the colour 3692 to 3704. Pool used lands at 2008.
  const Case cases[] = {{1024, 1},  {1028, 2},  {1032, 3},  {1036, 4},      {3164, 5}, {3168, 6},
                        {3172, 7},  {3176, 8},  {3692, 9},  {3696, 10},     {3700, 11}, {3704, 12},
                        {1100, 240}, {896, 0xFFFF}, {1980, 1}, {4148, 4}, {2008, 77}};
  for (const Case& c : cases) EXPECT_EQ(ctx.GetU32(c.offset), c.value) << c.offset;
  // The two depth settings are single bytes at 1144 and 1145, not words.
  EXPECT_EQ(ctx.GetU8(1144), 1);
  EXPECT_EQ(ctx.GetU8(1145), 2);
  // Whole-polygon mode and screen-space mode are also bytes, at 9100 and 9101.
  EXPECT_EQ(ctx.GetU8(9100), 1);
  EXPECT_EQ(ctx.GetU8(9101), 3);
  // The getters read back the same offsets; colour G is the third argument passed to SetColor
  // (11).
  EXPECT_EQ(ctx.GetViewportRight(), 3);
  EXPECT_EQ(ctx.GetClipBottom(), 8);
  EXPECT_EQ(ctx.GetColorG(), 11);
}

TEST(RasterContextLayout, AccessesOutsideTheBlockAreRefused) {
  RasterContext ctx;
  // The debug assertion counter is cleared so that exactly the refused accesses below are counted.
  AssertReset();
  // A 4-byte read starting 2 bytes before the end straddles the block. It returns 0 and raises one
  // assertion.
  EXPECT_EQ(ctx.GetU32(RasterContext::kBytes - 2), 0u);
  ctx.SetU32(RasterContext::kBytes, 1);
  ctx.SetU8(RasterContext::kBytes, 1);
  // Eight bytes remain at kBytes - 8, but three words need 12, so the request is refused.
  EXPECT_EQ(ctx.GetWords(RasterContext::kBytes - 8, 3), nullptr);
  // Offset 2 is not word-aligned, so a word pointer there is refused even though it lies inside
  // the block.
  EXPECT_EQ(ctx.GetWords(2, 1), nullptr);
  // Register 128 is past the constant registers, so 0 comes back instead of a word read from
  // beyond them.
  EXPECT_EQ(ctx.GetConstantRegister(128), 0u);
  // Six assertions: one for each of the six refused accesses above.
  EXPECT_EQ(AssertGetCount(), 6u);
  AssertReset();
  // An aligned run of 80 words (320 bytes) that lies wholly inside the block yields a direct
  // pointer into it.
  EXPECT_EQ(ctx.GetWords(2368, 80), reinterpret_cast<i32*>(ctx.GetBlock() + 2368));
}

// ---------------------------------------------------------------------------
// Initialisation

TEST(RasterContextInit, SetsTheFixedWords) {
  auto ctx = MakeContext();
  struct Case {
    u32 offset;
    i32 value;
  };
  // Offset 2012 holds the pool capacity, 100 * 20 = 2000, and offset 4148 holds the primitive
  // mode, which initialisation sets to 1.
  const Case cases[] = {{1040, 0},       {1044, 0},    {1048, -1},  {1068, 4095}, {1088, 4095},
                        {2012, 2000},    {3188, 0},    {3192, 0},   {9128, 0},    {9092, 0},
                        {9096, 0},       {34736, 0},   {34740, 0x400000}, {1980, 0}, {3708, 0},
                        {3724, 0},       {3728, 0},    {4128, 0},   {4132, 0},    {4136, -1},
                        {4148, 1},       {4120, 0},    {4124, 0}};
  for (const Case& c : cases) EXPECT_EQ(ctx->GetI32(c.offset), c.value) << c.offset;
  EXPECT_EQ(ctx->GetDepthWrite(), 1);
  EXPECT_EQ(ctx->GetDepthTest(), 1);
  // Initialisation clears both mode words of unit 0, while unit 1 keeps the 5 it got from the
  // constructor.
  EXPECT_EQ(ctx->GetTextureUnit(0)->mode[0], 0u);
  EXPECT_EQ(ctx->GetTextureUnit(0)->mode[1], 0u);
  EXPECT_EQ(ctx->GetTextureUnit(1)->mode[0], 5u);
  EXPECT_EQ(ctx->GetPoolCapacity(), 2000);
  EXPECT_TRUE(ctx->IsInitialised());
  EXPECT_NE(ctx->GetBitmapManager(), nullptr);
  // No span code exists until a shader or a span function is bound.
  EXPECT_FALSE(ctx->HasSpanCode());
}

TEST(RasterContextInit, TableValues) {
  auto ctx = MakeContext();
  const u32* recip = ctx->GetReciprocalTable();
  const u16* mant = ctx->GetMantissaTable();
  const u8* shift = ctx->GetShiftTable();
  const u16* cosTable = ctx->GetCosTable();
  const u32* sqrtTable = ctx->GetSqrtTable();
  ASSERT_NE(recip, nullptr);
  // Entry x approximates 2^30 / x, so entry 1 is exactly 2^30. Mantissa 16384 = 2^14 shifted left
  // by 30 - 14 = 16 gives it back.
  EXPECT_EQ(recip[1], 1u << 30);
  EXPECT_EQ(mant[1], 16384);
  EXPECT_EQ(shift[1], 14);
  // 2^30 / 3 = 357913941.3, which becomes 357913952 when rounded to single precision.
  EXPECT_EQ(recip[3], 357913952u);
  EXPECT_EQ(recip[4095], 262208u);
  // Entry 0 has no reciprocal and is stored as zeros in all three tables.
  EXPECT_EQ(recip[0], 0u);
  EXPECT_EQ(mant[0], 0);
  EXPECT_EQ(shift[0], 0);
  // 65536 does not fit 16 bits: entry 0 holds 0; cos 90 degrees is 0.
  EXPECT_EQ(cosTable[0], 0);
  EXPECT_EQ(cosTable[256], 0);
  EXPECT_EQ(cosTable[1], 65534);
  EXPECT_EQ(sqrtTable[0], 0u);
  // sqrt(4) = 2 stored in 16.16 form.
  EXPECT_EQ(sqrtTable[4], 2u << 16);
  EXPECT_EQ(sqrtTable[4095], 4193792u);  // sqrt(4095) * 65536 in single precision (4193791.6 exactly)
  // Every mantissa fits 15 bits and mantissa << (30 - shift) rounds the reciprocal.
  for (u32 x = 1; x < 4096; ++x) {
    ASSERT_LE(mant[x], 32767) << x;
    const u32 k = 30u - shift[x];
    const u64 back = static_cast<u64>(mant[x]) << k;
    const u64 r = recip[x];
    ASSERT_LE(back > r ? back - r : r - back, (k == 0 ? 0ull : 1ull << (k - 1))) << x;
  }
}

TEST(RasterContextInit, TablesAreReachableThroughTheMapReadOnly) {
  auto ctx = MakeContext();
  const RasterAddressMap& map = ctx->GetAddressMap();
  u32 tableAddress = 0;
  // The context word at ReciprocalTable holds the table's address in the map, not a host pointer,
  // so it is read first and then used for the lookup.
  ASSERT_TRUE(map.Read32(ctx->GetAddress() + RasterOffset::ReciprocalTable, &tableAddress));
  u32 value = 0;
  // Entry 3 sits at byte offset 12 of the table.
  ASSERT_TRUE(map.Read32(tableAddress + 3 * 4, &value));
  EXPECT_EQ(value, 357913952u);
  EXPECT_FALSE(ctx->GetAddressMap().Write32(tableAddress, 1));  // read-only
  // The table has 4096 four-byte entries, so byte 16384 is the first one outside it.
  EXPECT_FALSE(map.Read32(tableAddress + 4096 * 4, &value));    // one past the table
  u32 shiftAddress = 0;
  ASSERT_TRUE(map.Read32(ctx->GetAddress() + RasterOffset::ShiftTable, &shiftAddress));
  ASSERT_TRUE(map.Read8(shiftAddress + 1, &value));
  EXPECT_EQ(value, 14u);
  u32 poolAddress = 0;
  ASSERT_TRUE(map.Read32(ctx->GetAddress() + RasterOffset::PoolBase, &poolAddress));
  // The pool is mapped writable. Word 1999 is its last word and word 2000 lies past it.
  EXPECT_TRUE(ctx->GetAddressMap().Write32(poolAddress + 1999 * 4, 5));
  EXPECT_FALSE(ctx->GetAddressMap().Write32(poolAddress + 2000 * 4, 5));
}

TEST(RasterContextInit, RefusesWhatCannotBeAllocatedAndHoldsNothing) {
  RasterContext ctx;
  // A pool of 0x20000000 * 20 words does not fit the 32-bit address space.
  EXPECT_FALSE(InitRasterContext(&ctx, 0x20000000));
  EXPECT_FALSE(ctx.IsInitialised());
  EXPECT_EQ(ctx.GetReciprocalTable(), nullptr);
  EXPECT_EQ(ctx.GetCosTable(), nullptr);
  // A failed initialisation leaves the block words and the map entries as zero or unmapped, just
  // as they were before.
  EXPECT_EQ(ctx.GetU32(RasterOffset::ReciprocalTable), 0u);
  EXPECT_EQ(ctx.GetU32(RasterOffset::PoolBase), 0u);
  EXPECT_FALSE(ctx.GetAddressMap().IsMapped(RasterRegion_ReciprocalTable));
  // Without tables the arithmetic helpers answer 0 instead of reading them.
  i32 c = 1;
  i32 s = 1;
  // c and s start at 1 so that the check can tell whether the call zeroed them.
  LookupCosSin(&ctx, 0, &c, &s);
  EXPECT_EQ(c, 0);
  EXPECT_EQ(s, 0);
  EXPECT_EQ(RasterDivide(&ctx, 1 << 16, 2), 0);
  // It can still be initialised afterwards.
  EXPECT_TRUE(InitRasterContext(&ctx, 100));
  EXPECT_TRUE(ctx.IsInitialised());
}

TEST(RasterContextInit, EveryFailedAllocationFailsInitialisation) {
  // The seven allocations (five tables, bitmap manager, pool): whichever
  // fails first, initialisation fails, what was allocated is freed (the leak
  // checker sees the rest) and no table or pool is left in the block or the
  // map. The context is initialised first, so a failed re-initialisation
  // must not keep the earlier tables either.
  for (i32 budget = 0; budget < 7; ++budget) {
    RasterContext ctx;
    ASSERT_TRUE(InitRasterContext(&ctx, 100));
    // A budget of b grants b allocations and refuses the next, so budgets 0 to 6 make each of the
    // seven allocations fail in turn.
    SetRasterAllocationBudget(budget);
    const bool ok = InitRasterContext(&ctx, 100);
    // The budget is set back to -1 before any check, so the checks and later tests can allocate
    // freely.
    SetRasterAllocationBudget(-1);
    EXPECT_FALSE(ok) << budget;
    EXPECT_FALSE(ctx.IsInitialised()) << budget;
    EXPECT_EQ(ctx.GetBitmapManager(), nullptr) << budget;
    EXPECT_EQ(ctx.GetReciprocalTable(), nullptr) << budget;
    for (u32 offset : {RasterOffset::MantissaTable, RasterOffset::ReciprocalTable, RasterOffset::ShiftTable,
                       RasterOffset::CosTable, RasterOffset::SqrtTable, RasterOffset::PoolBase,
                       RasterOffset::PoolCapacity}) {
      EXPECT_EQ(ctx.GetU32(offset), 0u) << budget << " @" << offset;
    }
    for (u32 role : {RasterRegion_VertexPool, RasterRegion_MantissaTable, RasterRegion_ReciprocalTable,
                     RasterRegion_ShiftTable, RasterRegion_CosTable, RasterRegion_SqrtTable}) {
      EXPECT_FALSE(ctx.GetAddressMap().IsMapped(role)) << budget << " role " << role;
    }
    // With no pool, a pool allocation returns null and never touches the out pointer.
    EXPECT_EQ(ctx.AllocPoolWords(14, nullptr), nullptr) << budget;
  }
  // With every allocation granted it succeeds.
  RasterContext ctx;
  // A budget of exactly seven is enough, which shows that initialisation makes no more than seven
  // counted allocations.
  SetRasterAllocationBudget(7);
  EXPECT_TRUE(InitRasterContext(&ctx, 100));
  SetRasterAllocationBudget(-1);
  EXPECT_TRUE(ctx.IsInitialised());
}

TEST(RasterContextInit, DestroyReleasesEverythingAndCanBeRepeated) {
  auto ctx = MakeContext();
  // Pushing raises the stack depth from 1 to 2, so the value at the end shows that destroying the
  // context left the stack alone.
  ctx->GetTransformStack()->Push();
  DestroyRasterContext(ctx.get());
  EXPECT_FALSE(ctx->IsInitialised());
  EXPECT_EQ(ctx->GetU32(RasterOffset::CosTable), 0u);
  EXPECT_FALSE(ctx->GetAddressMap().IsMapped(RasterRegion_VertexPool));
  // The context region is registered by the constructor, not by initialisation, so destroying the
  // context keeps it mapped.
  EXPECT_TRUE(ctx->GetAddressMap().IsMapped(RasterRegion_Context));
  EXPECT_EQ(ctx->AllocPoolWords(14, nullptr), nullptr);
  // A second destroy on an already destroyed context, and a destroy on null, must both return
  // without effect.
  DestroyRasterContext(ctx.get());
  DestroyRasterContext(nullptr);
  EXPECT_EQ(ctx->GetTransformStack()->m_depth, 2u);  // the stacks keep their contents
}

// ---------------------------------------------------------------------------
// The address map

TEST(RasterAddressMap, RefusesAccessesOutsideEveryRegion) {
  RasterAddressMap map;
  std::vector<u8> a(100, 0xAA);
  std::vector<u8> b(40, 0xBB);
  // Map returns the region's base address, and 0 means nothing was mapped. Region A is writable
  // and region B is read-only.
  const u32 baseA = map.Map(RasterRegion_ColorPlane, a.data(), 100, true);
  const u32 baseB = map.Map(RasterRegion_CosTable, b.data(), 40, false);
  ASSERT_NE(baseA, 0u);
  ASSERT_NE(baseB, 0u);
  EXPECT_NE(baseA, baseB);
  EXPECT_EQ(baseA % RasterAddressMap::kRegionAlign, 0u);

  u32 v = 0;
  struct Case {
    u32 address;
    u32 bytes;
    bool write;
    bool allowed;
  };
  // Each case is an access checked against its expected result. baseA + 96 with 4 bytes ends
  // exactly at 100, while baseA + 97 crosses the end. A write to baseB is refused because B is
  // read-only. 0, the top of the address space and baseA + 0x8000 fall inside no region.
  const Case cases[] = {
      {baseA, 4, false, true},        {baseA + 96, 4, false, true},  {baseA + 97, 4, false, false},
      {baseA + 100, 1, false, false}, {baseA - 1, 1, false, false},  {baseA + 99, 1, true, true},
      {baseB, 4, true, false},        {baseB + 36, 4, false, true},  {baseB + 40, 1, false, false},
      {0, 1, false, false},           {0xFFFFFFFC, 4, false, false}, {baseA + 0x8000, 1, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(map.Translate(c.address, c.bytes, c.write) != nullptr, c.allowed) << std::hex << c.address;
  }
  // Typed accesses: little-endian, refused reads give 0.
  ASSERT_TRUE(map.Write32(baseA + 1, 0x11223344));
  EXPECT_EQ(a[1], 0x44);
  EXPECT_EQ(a[4], 0x11);
  // Bytes a[2] = 0x33 and a[3] = 0x22 read back as 0x2233.
  ASSERT_TRUE(map.Read16(baseA + 2, &v));
  EXPECT_EQ(v, 0x2233u);
  v = 7;
  // The read crosses the end of the region, so it fails and zeroes the output instead of leaving
  // the 7.
  EXPECT_FALSE(map.Read32(baseA + 98, &v));
  EXPECT_EQ(v, 0u);
  EXPECT_FALSE(map.Write8(baseB, 1));
  EXPECT_EQ(b[0], 0xBB);
  // A 2-byte write at the last byte straddles the end, and no byte of it is written.
  EXPECT_FALSE(map.Write16(baseA + 99, 1));
  EXPECT_EQ(a[99], 0xAA);

  // Host pointers back to addresses.
  EXPECT_EQ(map.AddressOf(a.data() + 10), baseA + 10);
  // The one-past-the-end pointer still converts to an address, although that address cannot be
  // accessed.
  EXPECT_EQ(map.AddressOf(a.data() + 100), baseA + 100);
  int other = 0;
  EXPECT_EQ(map.AddressOf(&other), 0u);

  // Unmapped: nothing left.
  map.Unmap(RasterRegion_ColorPlane);
  // After Unmap both directions fail: the old address translates to nothing and the host pointer
  // converts to 0.
  EXPECT_FALSE(map.Read8(baseA, &v));
  EXPECT_EQ(map.AddressOf(a.data()), 0u);
}

TEST(RasterAddressMap, RemappingKeepsTheBaseWhenTheBlockFits) {
  RasterAddressMap map;
  std::vector<u8> big(0x30000);
  std::vector<u8> small(16);
  std::vector<u8> other(16);
  const u32 base = map.Map(RasterRegion_DepthPlane, big.data(), 0x30000, true);
  const u32 otherBase = map.Map(RasterRegion_StencilPlane, other.data(), 16, true);
  // Remapping the role with a block that fits its span returns the same base, and the bounds
  // shrink to the new 16 bytes.
  EXPECT_EQ(map.Map(RasterRegion_DepthPlane, small.data(), 16, true), base);
  EXPECT_EQ(map.Translate(base, 16, true), small.data());
  EXPECT_EQ(map.Translate(base + 16, 1, false), nullptr);
  // Regions never overlap and keep a guard between them.
  EXPECT_TRUE(otherBase >= base + 0x30000 + RasterAddressMap::kRegionGuard ||
              base >= otherBase + RasterAddressMap::kRegionAlign + RasterAddressMap::kRegionGuard);
  // Growing past the span moves the region elsewhere.
  std::vector<u8> bigger(0x50000);
  // 0x50000 bytes exceed the stencil region's span, so it gets a new base, and the depth region is
  // unaffected.
  const u32 moved = map.Map(RasterRegion_StencilPlane, bigger.data(), 0x50000, true);
  ASSERT_NE(moved, 0u);
  EXPECT_EQ(map.Translate(moved + 0x4FFFF, 1, false), bigger.data() + 0x4FFFF);
  EXPECT_EQ(map.Translate(base, 16, true), small.data());
  // Null blocks, zero sizes and roles out of range map nothing.
  EXPECT_EQ(map.Map(RasterRegion_ShiftTable, nullptr, 4, false), 0u);
  EXPECT_EQ(map.Map(RasterRegion_ShiftTable, small.data(), 0, false), 0u);
  AssertReset();
  EXPECT_EQ(map.Map(RasterRegion_Count, small.data(), 4, false), 0u);
  EXPECT_EQ(AssertGetCount(), 1u);
  AssertReset();
}

// ---------------------------------------------------------------------------
// Plane binding

// A software surface whose planes the test builds: formats 0 leave a plane out.
struct FakeTarget {
  CRenderSurface_SW_OffScreen surface;

  // Each plane present gets a new buffer of w by h pixels and its flag set on the surface. When
  // negativeColour is set, the colour plane uses a negative pitch and is stored bottom-up.
  FakeTarget(u32 colour, u32 depth, u32 stencil, u16 w = 8, u16 h = 4, bool negativeColour = false) {
    surface.m_flags = ICRS_Flag_TargetSoftware;
    const u32 formats[3] = {colour, depth, stencil};
    const u32 flags[3] = {ICRS_Flag_ColorBuffer, ICRS_Flag_DepthBuffer, ICRS_Flag_StencilBuffer};
    for (u32 p = 0; p < 3; ++p) {
      if (formats[p] == 0) continue;
      auto* buffer = new CRenderSurfaceBuffer();
      const i32 mode = (p == 0 && negativeColour) ? CRenderSurfaceBuffer::PitchMode_Negative
                                                  : CRenderSurfaceBuffer::PitchMode_Positive;
      EXPECT_TRUE(buffer->Create(formats[p], w, h, false, nullptr, nullptr, mode, 0, nullptr));
      surface.m_buffer[p] = buffer;
      surface.m_flags |= flags[p];
    }
  }
};

// Checks the three plane records, the colour and depth row words, and the three plane regions, so
// it catches any state a failed bind leaves behind.
void ExpectNoPlanes(const RasterContext& ctx) {
  for (u32 p = 0; p < 3; ++p) {
    EXPECT_EQ(ctx.GetPlaneFirstRow(p), 0u) << p;
    EXPECT_EQ(ctx.GetPlanePitch(p), 0) << p;
    EXPECT_EQ(ctx.GetPlaneFormat(p), 0u) << p;
  }
  EXPECT_EQ(ctx.GetPlaneRow(RasterPlane_Color), 0u);
  EXPECT_EQ(ctx.GetPlaneRow(RasterPlane_Depth), 0u);
  EXPECT_FALSE(ctx.GetAddressMap().IsMapped(RasterRegion_ColorPlane));
  EXPECT_FALSE(ctx.GetAddressMap().IsMapped(RasterRegion_DepthPlane));
  EXPECT_FALSE(ctx.GetAddressMap().IsMapped(RasterRegion_StencilPlane));
}

TEST(RasterPlanes, BindsEveryPlaneOfAMemoryTarget) {
  auto ctx = MakeContext();
  FakeTarget t(RSBFormat_R5G6B5, RSBFormat_Z32, RSBFormat_S8);
  // The surface is passed explicitly here; the overload without one reads its target from the
  // graphics link instead.
  BindRenderTargetPlanes(ctx.get(), &t.surface);
  const CRenderSurfaceBuffer* const* buffers = t.surface.m_buffer;
  for (u32 p = 0; p < 3; ++p) {
    const u32 address = ctx->GetPlaneFirstRow(p);
    ASSERT_NE(address, 0u) << p;
    EXPECT_EQ(ctx->GetPlanePitch(p), buffers[p]->GetPitch()) << p;
    EXPECT_EQ(ctx->GetPlaneFormat(p), buffers[p]->GetFormat()) << p;
    // The whole plane and nothing past it is reachable.
    const u32 bytes = static_cast<u32>(buffers[p]->GetPitch()) * buffers[p]->GetHeight();
    EXPECT_EQ(ctx->Translate(address, bytes, true), buffers[p]->GetFirstRow()) << p;
    EXPECT_EQ(ctx->Translate(address + bytes, 1, false), nullptr) << p;
  }
  // Z32 gives 8 * 4 = 32 bytes per row and S8 gives 8.
  EXPECT_EQ(ctx->GetI32(1104), 16);  // colour pitch: 8 pixels of 2 bytes
  EXPECT_EQ(ctx->GetI32(1116), 32);
  EXPECT_EQ(ctx->GetI32(1132), 8);
  // Span code writes a pixel of row 1 through the map.
  ASSERT_TRUE(ctx->GetAddressMap().Write16(ctx->GetU32(1096) + 16 + 2, 0xF800));
  EXPECT_EQ(buffers[0]->GetPixel(1, 1)[1], 0xF8);
}

TEST(RasterPlanes, BottomUpPlaneMapsFromItsLowestRow) {
  auto ctx = MakeContext();
  // Four A8R8G8B8 pixels take 16 bytes per row, and the colour plane is stored bottom-up.
  FakeTarget t(RSBFormat_A8R8G8B8, 0, 0, 4, 3, true);
  const CRenderSurfaceBuffer* colour = t.surface.m_buffer[0];
  ASSERT_LT(colour->GetPitch(), 0);
  BindRenderTargetPlanes(ctx.get(), &t.surface);
  // With a negative pitch the first row has the highest address and row 2 is 32 bytes below it.
  // The region therefore spans firstRow - 32 to firstRow + 16.
  const u32 firstRow = ctx->GetPlaneFirstRow(RasterPlane_Color);
  EXPECT_EQ(ctx->GetPlanePitch(RasterPlane_Color), -16);
  EXPECT_EQ(ctx->Translate(firstRow, 16, true), colour->GetFirstRow());
  EXPECT_EQ(ctx->Translate(firstRow - 32, 16, true), colour->GetPixel(0, 2));
  // Both bytes just outside that span are refused.
  EXPECT_EQ(ctx->Translate(firstRow + 16, 1, false), nullptr);
  EXPECT_EQ(ctx->Translate(firstRow - 33, 1, false), nullptr);
  EXPECT_EQ(ctx->GetPlaneFirstRow(RasterPlane_Depth), 0u);
  EXPECT_EQ(ctx->GetPlaneFirstRow(RasterPlane_Stencil), 0u);
}

TEST(RasterPlanes, TargetsThatCannotBeBoundLeaveNoPlaneBehind) {
  auto ctx = MakeContext();
  FakeTarget good(RSBFormat_R5G6B5, RSBFormat_Z32, RSBFormat_S8);
  // L8 cannot serve as a stencil plane, so binding this target must fail as a whole rather than
  // bind just the colour plane.
  FakeTarget badStencil(RSBFormat_R5G6B5, 0, RSBFormat_L8);
  FakeTarget noMemoryPlanes(RSBFormat_R5G6B5, 0, 0);
  // Clearing the software flag leaves this surface with no memory planes to bind, so binding it
  // also fails.
  noMemoryPlanes.surface.m_flags &= ~ICRS_Flag_TargetSoftware;

  BindRenderTargetPlanes(ctx.get(), &good.surface);
  ASSERT_NE(ctx->GetPlaneFirstRow(RasterPlane_Color), 0u);
  // A row pointer is set first so that the failed bind is shown to clear the row words as well.
  ctx->SetPlaneRow(RasterPlane_Color, ctx->GetPlaneFirstRow(RasterPlane_Color));
  BindRenderTargetPlanes(ctx.get(), &badStencil.surface);
  ExpectNoPlanes(*ctx);

  BindRenderTargetPlanes(ctx.get(), &good.surface);
  BindRenderTargetPlanes(ctx.get(), &noMemoryPlanes.surface);
  ExpectNoPlanes(*ctx);

  BindRenderTargetPlanes(ctx.get(), &good.surface);
  // Binding null also clears everything the good target bound.
  BindRenderTargetPlanes(ctx.get(), nullptr);
  ExpectNoPlanes(*ctx);
}

TEST(RasterPlanes, PlanesWithoutMemoryOrFlagAreLeftOut) {
  auto ctx = MakeContext();
  FakeTarget t(RSBFormat_R5G6B5, RSBFormat_Z32, RSBFormat_S8);
  // A placeholder buffer has a format and a size but no memory, so the depth plane is skipped.
  t.surface.m_buffer[1]->CreatePlaceholder(RSBFormat_Z32, 8, 4);  // depth without memory
  // The stencil buffer is present, but without its flag it is ignored.
  t.surface.m_flags &= ~ICRS_Flag_StencilBuffer;                   // stencil not requested
  BindRenderTargetPlanes(ctx.get(), &t.surface);
  EXPECT_NE(ctx->GetPlaneFirstRow(RasterPlane_Color), 0u);
  EXPECT_EQ(ctx->GetPlaneFirstRow(RasterPlane_Depth), 0u);
  EXPECT_EQ(ctx->GetPlanePitch(RasterPlane_Depth), 0);
  EXPECT_EQ(ctx->GetPlaneFirstRow(RasterPlane_Stencil), 0u);
}

// The link only records the surface the test gives it and reports a fixed display format.
struct FakeGraphicsLink : ICRenderSurfaceGraphicsLink {
  ICRenderSurface* target = nullptr;
  u32 GetDisplayFormat() override { return RSBFormat_R5G6B5; }
  ICRenderSurface* GetTargetSurface() override { return target; }
  void SetTargetSurface(ICRenderSurface* surface) override { target = surface; }
};

TEST(RasterPlanes, BindsTheGraphicsFrontsCurrentTarget) {
  auto ctx = MakeContext();
  FakeTarget t(RSBFormat_R5G6B5, 0, 0);
  FakeGraphicsLink link;
  link.target = &t.surface;
  // The previous link is returned and restored at the end, so other tests see the link they had
  // before.
  ICRenderSurfaceGraphicsLink* previous = SetRenderSurfaceGraphicsLink(&link);
  // Without a surface argument, the target comes from the link, so clearing link.target then
  // unbinds every plane.
  BindRenderTargetPlanes(ctx.get());
  EXPECT_NE(ctx->GetPlaneFirstRow(RasterPlane_Color), 0u);
  link.target = nullptr;
  BindRenderTargetPlanes(ctx.get());
  ExpectNoPlanes(*ctx);
  SetRenderSurfaceGraphicsLink(previous);
}

// ---------------------------------------------------------------------------
// Shader binding

struct RecordShape {
  // The defaults form a record that binds: three interpolants, one second count, mode 3 and no
  // depth slot.
  i32 n = 3;
  i32 m = 1;
  i32 mode = 3;
  i32 depthSlot = -1;
  i32 depthRegister = 0;
};

std::unique_ptr<CompiledShader> MakeRecord(const RecordShape& shape) {
  auto r = std::make_unique<CompiledShader>();
  r->m_code[0] = 0xE12FFF1E;  // BX lr
  r->m_attributes[ShaderAttr_InterpolantCount] = static_cast<u32>(shape.n);
  r->m_attributes[ShaderAttr_SecondCount] = static_cast<u32>(shape.m);
  r->m_attributes[ShaderAttr_PrimitiveMode] = static_cast<u32>(shape.mode);
  // A depth slot of -1 is stored as the u32 0xFFFFFFFF.
  r->m_attributes[ShaderAttr_DepthSlot] = static_cast<u32>(shape.depthSlot);
  r->m_attributes[ShaderAttr_DepthRegister] = static_cast<u32>(shape.depthRegister);
  r->m_attributes[ShaderAttr_PerspectiveMask] = 0x5;
  r->m_attributes[ShaderAttr_Word28] = 0x1234;
  return r;
}

// The state after a null or refused binding: no code, zero counts and words, depth index -1,
// primitive mode 1 and no shader record region.
void ExpectNullBinding(const RasterContext& ctx) {
  EXPECT_FALSE(ctx.HasSpanCode());
  EXPECT_EQ(ctx.GetSpanCode(), nullptr);
  EXPECT_EQ(ctx.GetU32(RasterOffset::SpanCode), 0u);
  EXPECT_EQ(ctx.GetU32(RasterOffset::DirectCall), 0u);
  EXPECT_EQ(ctx.GetInterpolantCount(), 0);
  EXPECT_EQ(ctx.GetSecondCount(), 0);
  EXPECT_EQ(ctx.GetU32(RasterOffset::Attribute29), 0u);
  EXPECT_EQ(ctx.GetU32(RasterOffset::Attribute28), 0u);
  EXPECT_EQ(ctx.GetDepthIndex(), -1);
  EXPECT_EQ(ctx.GetPrimitiveMode(), 1);
  EXPECT_FALSE(ctx.GetAddressMap().IsMapped(RasterRegion_ShaderRecord));
}

TEST(RasterShaderBinding, NullBindsNoSpanCode) {
  auto ctx = MakeContext();
  // Binding null counts as success and clears the binding.
  EXPECT_TRUE(BindCompiledShader(ctx.get(), nullptr));
  ExpectNullBinding(*ctx);
}

TEST(RasterShaderBinding, GoodRecordIsBoundForTheInterpreter) {
  auto ctx = MakeContext();
  auto rec = MakeRecord({});
  ASSERT_TRUE(BindCompiledShader(ctx.get(), rec.get()));
  EXPECT_TRUE(ctx->HasSpanCode());
  EXPECT_EQ(ctx->GetSpanCode(), rec->m_code);
  EXPECT_EQ(ctx->GetU32(RasterOffset::DirectCall), 0u);
  EXPECT_EQ(ctx->GetInterpolantCount(), 3);
  EXPECT_EQ(ctx->GetSecondCount(), 1);
  EXPECT_EQ(ctx->GetU32(RasterOffset::Attribute29), 0x5u);
  EXPECT_EQ(ctx->GetU32(RasterOffset::Attribute28), 0x1234u);
  EXPECT_EQ(ctx->GetDepthIndex(), -1);
  EXPECT_EQ(ctx->GetPrimitiveMode(), 3);
  EXPECT_EQ(ctx->GetVertexWords(), 17u);
  // The span code word is the address of the code: the interpreter fetches
  // through it, and cannot run past the record.
  const u32 code = ctx->GetU32(RasterOffset::SpanCode);
  u32 word = 0;
  ASSERT_TRUE(ctx->GetAddressMap().Read32(code, &word));
  EXPECT_EQ(word, 0xE12FFF1Eu);
  // The code starts 4 bytes into the record, so code - 4 is the record's base. Its last word at
  // kBytes - 4 is readable and the byte at kBytes is not.
  EXPECT_TRUE(ctx->GetAddressMap().Read32(code - 4 + CompiledShader::kBytes - 4, &word));
  EXPECT_FALSE(ctx->GetAddressMap().Read32(code - 4 + CompiledShader::kBytes, &word));
  // The record region is read-only, so span code cannot overwrite its own instructions.
  EXPECT_FALSE(ctx->GetAddressMap().Write32(code, 0));

  // A depth slot gives the register minus 128.
  auto withDepth = MakeRecord({.n = 3, .m = 0, .mode = 1, .depthSlot = 0, .depthRegister = 130});
  ASSERT_TRUE(BindCompiledShader(ctx.get(), withDepth.get()));
  EXPECT_EQ(ctx->GetDepthIndex(), 2);
  EXPECT_EQ(ctx->GetPrimitiveMode(), 1);
}

TEST(RasterShaderBinding, RecordsTheRasteriserCannotCarryAreRefused) {
  auto ctx = MakeContext();
  const RecordShape refused[] = {
      {.n = 1, .m = 0, .mode = 0},                   // mode below 1
      {.n = 1, .m = 0, .mode = 5},                   // mode above 4
      {.n = 7, .m = 0, .mode = 1},                   // edge records hold 6 interpolants
      {.n = 7, .m = 0, .mode = 2},
      {.n = 15, .m = 6, .mode = 3},                  // gradient arrays hold 20
      {.n = 21, .m = 0, .mode = 4},
      {.n = -1, .m = 0, .mode = 3},                  // negative counts
      {.n = 2, .m = -1, .mode = 3},
      {.n = 2, .m = 0, .mode = 3, .depthSlot = 0, .depthRegister = 130},  // register 2 is no interpolant
      {.n = 2, .m = 0, .mode = 3, .depthSlot = 0, .depthRegister = 127},
  };
  auto good = MakeRecord({});
  for (const RecordShape& shape : refused) {
    // A good record is bound first, so each refusal must also clear the earlier binding.
    ASSERT_TRUE(BindCompiledShader(ctx.get(), good.get()));
    auto rec = MakeRecord(shape);
    EXPECT_FALSE(BindCompiledShader(ctx.get(), rec.get())) << shape.n << " " << shape.m << " " << shape.mode;
    ExpectNullBinding(*ctx);
  }
  // The limits themselves are accepted.
  const RecordShape accepted[] = {
      {.n = 6, .m = 40, .mode = 2}, {.n = 14, .m = 6, .mode = 4}, {.n = 0, .m = 0, .mode = 1}};
  for (const RecordShape& shape : accepted) {
    auto rec = MakeRecord(shape);
    EXPECT_TRUE(BindCompiledShader(ctx.get(), rec.get())) << shape.n << " " << shape.m << " " << shape.mode;
  }
}

TEST(RasterShaderBinding, AVertexMustFitThePool) {
  // n = 1 gives a 20-word pool.
  auto small = MakeContext(1);  // 20 words
  auto fits = MakeRecord({.n = 5, .m = 0, .mode = 3});
  auto tooBig = MakeRecord({.n = 6, .m = 0, .mode = 3});
  EXPECT_TRUE(BindCompiledShader(small.get(), fits.get()));
  // The refused record also clears the binding that fits made.
  EXPECT_FALSE(BindCompiledShader(small.get(), tooBig.get()));
  ExpectNullBinding(*small);
  RasterContext uninitialised;
  // An uninitialised context has no pool, so even a record that fits is refused.
  EXPECT_FALSE(BindCompiledShader(&uninitialised, fits.get()));
}

// The stub does nothing; only its address is compared.
void SpanStub(RasterContext*, i32, i32) {}

TEST(RasterShaderBinding, HostSpanFunctionIsCalledDirectly) {
  auto ctx = MakeContext();
  auto rec = MakeRecord({});
  BindCompiledShader(ctx.get(), rec.get());
  // A host function replaces the record's code: the direct-call word becomes 1, the span code word
  // 0, and the record region is unmapped.
  BindSpanFunction(ctx.get(), SpanStub);
  EXPECT_TRUE(ctx->HasSpanCode());
  EXPECT_EQ(ctx->GetSpanFunction(), &SpanStub);
  EXPECT_EQ(ctx->GetSpanCode(), nullptr);
  EXPECT_EQ(ctx->GetU32(RasterOffset::DirectCall), 1u);
  EXPECT_EQ(ctx->GetU32(RasterOffset::SpanCode), 0u);
  EXPECT_FALSE(ctx->GetAddressMap().IsMapped(RasterRegion_ShaderRecord));
  // A null binding also drops the host function.
  BindCompiledShader(ctx.get(), nullptr);
  ExpectNullBinding(*ctx);
  EXPECT_EQ(ctx->GetSpanFunction(), nullptr);
}

// ---------------------------------------------------------------------------
// Vertex pool and texture blocks

TEST(RasterPool, AllocationStaysBelowTheCapacity) {
  auto ctx = MakeContext();
  // The pool starts from an empty count so that the allocation sizes below add up exactly.
  ctx->SetPoolUsed(0);
  u32 address = 0;
  RasterVertex* first = ctx->AllocPoolWords(14, &address);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(ctx->GetPoolUsed(), 14);
  EXPECT_EQ(ctx->GetVertex(address), first);
  EXPECT_EQ(ctx->GetVertexAddress(first), address);
  // 14 + 1985 = 1999 words are now in use.
  RasterVertex* second = ctx->AllocPoolWords(1985, &address);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(ctx->GetPoolUsed(), 1999);
  // Usage must stay strictly below the capacity; on failure the address is zeroed and the used
  // count is unchanged.
  EXPECT_EQ(ctx->AllocPoolWords(1, &address), nullptr);  // would reach 2000 exactly
  EXPECT_EQ(address, 0u);
  EXPECT_EQ(ctx->GetPoolUsed(), 1999);
  // A used count outside the pool (the word is writable by span code) fails.
  ctx->SetPoolUsed(-14);
  EXPECT_EQ(ctx->AllocPoolWords(14, nullptr), nullptr);
  ctx->SetPoolUsed(5000);
  EXPECT_EQ(ctx->AllocPoolWords(14, nullptr), nullptr);
  // A record must lie wholly inside the pool.
  const u32 pool = ctx->GetU32(RasterOffset::PoolBase);
  // A record at word 1986 ends at word 2000 exactly and is accepted. One word later it would run
  // past the end, an address 2 bytes in is misaligned, and the context address is not in the pool.
  EXPECT_NE(ctx->GetVertex(pool + (2000 - 14) * 4), nullptr);
  EXPECT_EQ(ctx->GetVertex(pool + (2000 - 13) * 4), nullptr);
  EXPECT_EQ(ctx->GetVertex(pool + 2), nullptr);
  EXPECT_EQ(ctx->GetVertex(ctx->GetAddress()), nullptr);
  int outside = 0;
  // A host pointer outside the pool converts to address 0.
  EXPECT_EQ(ctx->GetVertexAddress(reinterpret_cast<RasterVertex*>(&outside)), 0u);
}

TEST(RasterTextures, LevelsAndPalettesAreRegisteredReadOnly) {
  auto ctx = MakeContext();
  std::vector<u8> pixels(64, 7);
  const u32 palette[4] = {0xFF000000, 0xFFFFFFFF, 0xFF00FF00, 0xFF0000FF};
  // Level 0 of unit 0 gets 64 bytes, all set to 7, and the palette gets four words.
  ASSERT_TRUE(ctx->SetTextureLevel(0, 0, pixels.data(), 64));
  ASSERT_TRUE(ctx->SetTexturePalette(0, palette, 4));
  const TextureUnit* tu = ctx->GetTextureUnit(0);
  u32 v = 0;
  // Levels and palettes are read through the map using the addresses stored in the unit, never
  // host pointers.
  ASSERT_TRUE(ctx->GetAddressMap().Read8(tu->b.levels[0] + 63, &v));
  EXPECT_EQ(v, 7u);
  EXPECT_FALSE(ctx->GetAddressMap().Read8(tu->b.levels[0] + 64, &v));
  EXPECT_FALSE(ctx->GetAddressMap().Write8(tu->b.levels[0], 1));
  // Palette entry 2 is at byte offset 8.
  ASSERT_TRUE(ctx->GetAddressMap().Read32(tu->b.palette + 8, &v));
  EXPECT_EQ(v, 0xFF00FF00u);
  // Level kRasterTextureLevels and unit kRasterTextureUnits are each one past their range.
  EXPECT_FALSE(ctx->SetTextureLevel(0, kRasterTextureLevels, pixels.data(), 64));
  EXPECT_FALSE(ctx->SetTextureLevel(kRasterTextureUnits, 0, pixels.data(), 64));
  // A null level with 0 bytes counts as success: it zeroes the level word and unmaps its region.
  EXPECT_TRUE(ctx->SetTextureLevel(0, 0, nullptr, 0));
  EXPECT_EQ(tu->b.levels[0], 0u);
  EXPECT_FALSE(ctx->GetAddressMap().IsMapped(RasterRegionTextureLevel(0, 0)));
}

// ---------------------------------------------------------------------------
// Arithmetic

TEST(RasterArithmetic, LookupCosSin) {
  auto ctx = MakeContext();
  struct Case {
    i32 angle;
    i32 c;
    i32 s;
  };
  // A full turn is 1024 angle units, so 256 is a quarter turn. Results are in 16.16, where 65536
  // is 1, and angles outside one turn, including negative ones, wrap.
  const Case cases[] = {
      {0, 65536, 0},     {256, 0, 65536},  {512, -65536, 0}, {-256, 0, -65536},
      {1024, 65536, 0},  {768, 0, -65536}, {-1024, 65536, 0}, {2048 + 256, 0, 65536},
  };
  for (const Case& c : cases) {
    i32 cs = 1;
    i32 sn = 1;
    LookupCosSin(ctx.get(), c.angle, &cs, &sn);
    EXPECT_EQ(cs, c.c) << c.angle;
    EXPECT_EQ(sn, c.s) << c.angle;
  }
  // Within a quadrant the table is read forwards for cos and backwards for sin.
  const u16* table = ctx->GetCosTable();
  i32 cs = 0;
  i32 sn = 0;
  // 296 lies 40 units into the second quadrant. Cos is the negated entry 256 - 40 = 216 and sin is
  // entry 40.
  LookupCosSin(ctx.get(), 256 + 40, &cs, &sn);
  EXPECT_EQ(cs, -static_cast<i32>(table[216]));
  EXPECT_EQ(sn, static_cast<i32>(table[40]));
  // -1 wraps to 1023, one unit short of a full turn, so cos is entry 1 and sin is the negated
  // entry 255.
  LookupCosSin(ctx.get(), -1, &cs, &sn);  // 359.65 degrees
  EXPECT_EQ(cs, static_cast<i32>(table[1]));
  EXPECT_EQ(sn, -static_cast<i32>(table[255]));
}

TEST(RasterArithmetic, ReciprocalLookup) {
  auto ctx = MakeContext();
  // Small divisors come straight from the table.
  EXPECT_EQ(RasterDivide(ctx.get(), 5, 1), 5 << 16);
  EXPECT_EQ(RasterDivide(ctx.get(), 5, -1), -(5 << 16));
  EXPECT_EQ(RasterDivide(ctx.get(), 6, 2), 3 << 16);
  EXPECT_EQ(RasterDivide(ctx.get(), 12345, 0), 0);
  RasterReciprocal r = LookupReciprocal(ctx.get(), 3);
  EXPECT_EQ(r.r, 357913952);
  EXPECT_EQ(r.shift, 14);
  // 8190 = 4095 * 2: one halving.
  r = LookupReciprocal(ctx.get(), 8190);
  EXPECT_EQ(r.r, 262208);
  EXPECT_EQ(r.shift, 15);
  // 8189 rounds up to 4095 as well; 8191 needs two halvings ((8191 >> 1) + 1) >> 1 = 2048.
  EXPECT_EQ(LookupReciprocal(ctx.get(), 8189).r, 262208);
  r = LookupReciprocal(ctx.get(), 8191);
  EXPECT_EQ(r.r, static_cast<i32>(ctx->GetReciprocalTable()[2048]));
  EXPECT_EQ(r.shift, 16);
  // Shifts above 30 are taken out of the reciprocal.
  r = LookupReciprocal(ctx.get(), 4095 << 17);
  EXPECT_EQ(r.shift, 30);
  EXPECT_EQ(r.r, 262208 >> 1);
  // A negative divisor negates the reciprocal and leaves the shift as it is.
  r = LookupReciprocal(ctx.get(), -(4095 << 17));
  EXPECT_EQ(r.r, -(262208 >> 1));
  // 16.16 quotients stay close to the exact value for large divisors.
  const i32 q = 100 << 16;
  const i32 d = 3 << 16;
  const i32 got = RasterDivide(ctx.get(), q, d);
  // The quotient may differ from the exact 64-bit quotient by at most 8.
  EXPECT_NEAR(got, (static_cast<i64>(q) << 16) / d, 8);
  // The most negative divisor does not overflow.
  r = LookupReciprocal(ctx.get(), INT32_MIN);
  EXPECT_LE(r.r, 0);
  EXPECT_EQ(r.shift, 30);
}

}  // namespace
