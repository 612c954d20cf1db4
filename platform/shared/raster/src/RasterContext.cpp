/*
 * Owns a fixed byte block that holds the rasteriser state at fixed offsets. It constructs its
 * records there with placement new and maps the block, lookup tables, vertex pool, render planes,
 * textures and shader record into its address map, so the state words can refer to all of them by
 * 32-bit address. InitRasterContext allocates and fills the tables and pool, maps them and stores
 * their addresses in the block. DestroyRasterContext and ReleaseResources undo this. The bind
 * functions attach the current target's planes and either a compiled shader record or a direct
 * span function, which exclude each other. The arithmetic helpers read the cosine and reciprocal
 * tables built at initialisation.
 */
#include "RasterContext.h"

#include <cmath>
#include <initializer_list>
#include <cstdlib>

#include "CRenderSurface.h"
#include "CRenderSurfaceBuffer.h"
#include "CRenderSurfaceLinks.h"
#include "CShader_MGL.h"
#include "Debug.h"
#include "FixedMath.h"
#include "RSBFormat.h"
#include "TBitmapManager.h"

namespace {

// Indices 0 to 4095 of the reciprocal, mantissa, shift and square-root tables.
constexpr u32 kTableEntries = 4096;
// 257 entries cover a quarter wave, steps 0 to 256 inclusive, so LookupCosSin can read table[256 -
// step] with step 0.
constexpr u32 kCosEntries = 257;

// Plane words per plane: first row, pitch, current row (0 = none).
constexpr u32 kPlaneFirstRow[3] = {RasterOffset::ColorFirstRow, RasterOffset::DepthFirstRow,
                                   RasterOffset::StencilFirstRow};
constexpr u32 kPlanePitch[3] = {RasterOffset::ColorPitch, RasterOffset::DepthPitch, RasterOffset::StencilPitch};
// The stencil plane has no current-row word. The 0 entry makes GetPlaneRow return 0 and
// SetPlaneRow do nothing for it.
constexpr u32 kPlaneRow[3] = {RasterOffset::ColorRow, RasterOffset::DepthRow, 0};
constexpr u32 kPlaneRegion[3] = {RasterRegion_ColorPlane, RasterRegion_DepthPlane, RasterRegion_StencilPlane};
constexpr u32 kPlaneFlag[3] = {ICRS_Flag_ColorBuffer, ICRS_Flag_DepthBuffer, ICRS_Flag_StencilBuffer};
constexpr u32 kPlaneSlot[3] = {kSurfacePlaneColor, kSurfacePlaneDepth, kSurfacePlaneStencil};

// Allocations InitRasterContext may still make before one fails (negative:
// no limit); see SetRasterAllocationBudget.
i32 g_allocationBudget = -1;

// Each allocation uses one unit of the budget; with a budget of 0 every further allocation fails,
// and a negative budget never runs out.
bool TakeAllocation() {
  if (g_allocationBudget < 0) return true;
  if (g_allocationBudget == 0) return false;
  --g_allocationBudget;
  return true;
}

template <typename T>
T* AllocTable(u32 entries) {
  return TakeAllocation() ? static_cast<T*>(std::calloc(entries, sizeof(T))) : nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------
// TextureUnit

TextureUnit::TextureUnit() : b{}, log2Width(0), log2Height(0), bpp(0), formatBits(0), mode{5, 1}, words{}, slot(-1) {}

// Only the format, size and first level are reset; the other level words and the palette keep
// their values.
void TextureUnit::Clear() {
  b.format = 0;
  b.width = 0;
  b.height = 0;
  b.levels[0] = 0;
}

// ---------------------------------------------------------------------------
// RasterContext

RasterContext::RasterContext() : m_block{} {
  // Records are built in place inside m_block at their offsets, and the whole block is then mapped
  // as the writable context region.
  for (u32 i = 0; i < kRasterTextureUnits; ++i) {
    new (m_block + RasterOffset::TextureUnits + i * sizeof(TextureUnit)) TextureUnit();
  }
  new (m_block + RasterOffset::TransformStack) Transform2x3Stack();
  for (u32 i = 0; i < 3; ++i) {
    new (m_block + RasterOffset::TextureStack + i * sizeof(Transform3x4Stack)) Transform3x4Stack();
  }
  new (m_block + RasterOffset::CurrentPolygon) RasterPolygon{};
  new (m_block + RasterOffset::ScratchPolygon0) RasterPolygon{};
  new (m_block + RasterOffset::ScratchPolygon1) RasterPolygon{};
  new (m_block + RasterOffset::ClipWorkList) RasterPolygon{};
  m_map.Map(RasterRegion_Context, m_block, kBytes, true);
}

RasterContext::~RasterContext() { DestroyRasterContext(this); }

u32 RasterContext::GetU32(u32 offset) const {
  // The check keeps all four bytes inside the block; memcpy allows offsets that are not aligned.
  ASSERT_TEXT(offset <= kBytes - 4, "offset <= kBytes - 4");
  if (offset > kBytes - 4) return 0;
  u32 v;
  std::memcpy(&v, m_block + offset, 4);
  return v;
}

void RasterContext::SetU32(u32 offset, u32 v) {
  ASSERT_TEXT(offset <= kBytes - 4, "offset <= kBytes - 4");
  if (offset > kBytes - 4) return;
  std::memcpy(m_block + offset, &v, 4);
}

u8 RasterContext::GetU8(u32 offset) const {
  ASSERT_TEXT(offset < kBytes, "offset < kBytes");
  return offset < kBytes ? m_block[offset] : 0;
}

void RasterContext::SetU8(u32 offset, u8 v) {
  ASSERT_TEXT(offset < kBytes, "offset < kBytes");
  if (offset < kBytes) m_block[offset] = v;
}

i32* RasterContext::GetWords(u32 offset, u32 count) {
  // The offset must be word aligned, and the count is compared with the words that remain, so
  // count * 4 cannot overflow.
  const bool fits = (offset & 3) == 0 && offset <= kBytes && count <= (kBytes - offset) / 4;
  ASSERT_TEXT(fits, "words inside the context");
  if (!fits) return nullptr;
  return std::launder(reinterpret_cast<i32*>(m_block + offset));
}

void RasterContext::SetViewport(i32 left, i32 top, i32 right, i32 bottom) {
  SetI32(RasterOffset::Viewport, left);
  SetI32(RasterOffset::Viewport + 4, top);
  SetI32(RasterOffset::Viewport + 8, right);
  SetI32(RasterOffset::Viewport + 12, bottom);
}

// The clip words run left, right, top, bottom, which is a different order from the viewport's
// left, top, right, bottom.
void RasterContext::SetClip(i32 left, i32 right, i32 top, i32 bottom) {
  SetI32(RasterOffset::Clip, left);
  SetI32(RasterOffset::Clip + 4, right);
  SetI32(RasterOffset::Clip + 8, top);
  SetI32(RasterOffset::Clip + 12, bottom);
}

void RasterContext::SetColor(i32 a, i32 r, i32 g, i32 b) {
  SetI32(RasterOffset::Color, a);
  SetI32(RasterOffset::Color + 4, r);
  SetI32(RasterOffset::Color + 8, g);
  SetI32(RasterOffset::Color + 12, b);
}

void RasterContext::SetConstantRegister(u32 i, u32 v) {
  ASSERT_TEXT(i < 128, "i < 128");
  if (i < 128) SetU32(RasterOffset::ConstantRegisters + 4 * i, v);
}

u32 RasterContext::GetConstantRegister(u32 i) const {
  ASSERT_TEXT(i < 128, "i < 128");
  return i < 128 ? GetU32(RasterOffset::ConstantRegisters + 4 * i) : 0;
}

u32 RasterContext::GetPlaneFirstRow(u32 plane) const { return plane < 3 ? GetU32(kPlaneFirstRow[plane]) : 0; }

i32 RasterContext::GetPlanePitch(u32 plane) const { return plane < 3 ? GetI32(kPlanePitch[plane]) : 0; }

u32 RasterContext::GetPlaneRow(u32 plane) const {
  return plane < 3 && kPlaneRow[plane] != 0 ? GetU32(kPlaneRow[plane]) : 0;
}

void RasterContext::SetPlaneRow(u32 plane, u32 address) {
  if (plane < 3 && kPlaneRow[plane] != 0) SetU32(kPlaneRow[plane], address);
}

u32 RasterContext::GetVertexWords() const {
  i32 n = GetInterpolantCount();
  // An interpolant count outside 0 to kRasterMaxInterpolants is treated as the maximum, so a
  // vertex is never smaller than the fixed words or larger than fixed words plus the maximum.
  if (n < 0 || n > static_cast<i32>(kRasterMaxInterpolants)) n = kRasterMaxInterpolants;
  return kRasterVertexFixedWords + static_cast<u32>(n);
}

RasterVertex* RasterContext::AllocPoolWords(i32 words, u32* outAddress) {
  if (outAddress != nullptr) *outAddress = 0;
  // The words already used are kept in the block. The request must end strictly below the
  // capacity: with a capacity of 100 and 90 used, a request for 10 words is refused, because 90 +
  // 10 is not below 100.
  const i32 used = GetPoolUsed();
  if (m_pPool == nullptr || words <= 0 || used < 0 || used > m_poolCapacity) return nullptr;
  if (static_cast<i64>(used) + words >= m_poolCapacity) return nullptr;
  SetPoolUsed(used + words);
  RasterVertex* v = reinterpret_cast<RasterVertex*>(m_pPool + used);
  // The address is the pool region's base plus the used word count times 4.
  if (outAddress != nullptr) *outAddress = m_map.GetBase(RasterRegion_VertexPool) + static_cast<u32>(used) * 4;
  return v;
}

RasterVertex* RasterContext::GetVertex(u32 address) {
  const u32 base = m_map.GetBase(RasterRegion_VertexPool);
  if (base == 0 || address < base) return nullptr;
  const u64 offset = static_cast<u64>(address) - base;
  // The address must be word aligned, and a whole vertex of the current size must lie inside the
  // mapped pool.
  if ((offset & 3) != 0 || offset + 4ull * GetVertexWords() > m_map.GetSize(RasterRegion_VertexPool)) return nullptr;
  return reinterpret_cast<RasterVertex*>(m_pPool + offset / 4);
}

u32 RasterContext::GetVertexAddress(const RasterVertex* v) const {
  if (v == nullptr || m_pPool == nullptr) return 0;
  const uptr p = reinterpret_cast<uptr>(v);
  const uptr lo = reinterpret_cast<uptr>(m_pPool);
  // Pointers outside the pool's capacity give address 0.
  if (p < lo || p - lo >= static_cast<uptr>(m_poolCapacity) * 4) return 0;
  return m_map.GetBase(RasterRegion_VertexPool) + static_cast<u32>(p - lo);
}

const u32* RasterContext::GetSpanCode() const {
  return m_pShaderRecord != nullptr ? m_pShaderRecord->m_code : nullptr;
}

u32 RasterContext::GetSpanCodeWords() { return CompiledShader::kCodeWords; }

bool RasterContext::SetTextureLevel(u32 unit, u32 level, const void* pixels, u32 bytes) {
  TextureUnit* tu = GetTextureUnit(unit);
  if (tu == nullptr || level >= kRasterTextureLevels) return false;
  const u32 role = RasterRegionTextureLevel(unit, level);
  // A null or empty level unmaps the level and clears its word, and counts as success.
  if (pixels == nullptr || bytes == 0) {
    m_map.Unmap(role);
    tu->b.levels[level] = 0;
    return true;
  }
  // Texture levels are mapped read-only.
  const u32 address = m_map.Map(role, const_cast<void*>(pixels), bytes, false);
  tu->b.levels[level] = address;
  return address != 0;
}

bool RasterContext::SetTexturePalette(u32 unit, const u32* palette, u32 entries) {
  TextureUnit* tu = GetTextureUnit(unit);
  if (tu == nullptr) return false;
  const u32 role = RasterRegionTexturePalette(unit);
  // More than 0x3FFFFFFF entries would overflow entries * 4. That case unmaps the palette and
  // returns false, while null or 0 entries return true.
  if (palette == nullptr || entries == 0 || entries > 0x3FFFFFFF) {
    m_map.Unmap(role);
    tu->b.palette = 0;
    return palette == nullptr || entries == 0;
  }
  const u32 address = m_map.Map(role, const_cast<u32*>(palette), entries * 4, false);
  tu->b.palette = address;
  return address != 0;
}

void RasterContext::ReleaseResources() {
  std::free(m_pMantissa);
  std::free(m_pReciprocal);
  std::free(m_pShift);
  std::free(m_pCos);
  std::free(m_pSqrt);
  std::free(m_pPool);
  m_pMantissa = nullptr;
  m_pReciprocal = nullptr;
  m_pShift = nullptr;
  m_pCos = nullptr;
  m_pSqrt = nullptr;
  m_pPool = nullptr;
  m_poolCapacity = 0;
  // The bitmap manager is released through TBitmapManager first and then deleted.
  if (m_pBitmapManager != nullptr) {
    TBitmapManager::Release(m_pBitmapManager);
    delete m_pBitmapManager;
    m_pBitmapManager = nullptr;
  }
  // The table and pool regions are unmapped, and their address words in the block are zeroed
  // below, so no address word points into freed memory.
  for (u32 role : {RasterRegion_VertexPool, RasterRegion_MantissaTable, RasterRegion_ReciprocalTable,
                   RasterRegion_ShiftTable, RasterRegion_CosTable, RasterRegion_SqrtTable}) {
    m_map.Unmap(role);
  }
  for (u32 offset : {RasterOffset::MantissaTable, RasterOffset::ReciprocalTable, RasterOffset::ShiftTable,
                     RasterOffset::CosTable, RasterOffset::SqrtTable, RasterOffset::PoolBase,
                     RasterOffset::PoolCapacity, RasterOffset::BitmapManager}) {
    SetU32(offset, 0);
  }
}

// For each plane the first-row, pitch and row words, the mapping and the recorded format are all
// cleared.
void RasterContext::UnbindPlanes() {
  for (u32 p = 0; p < 3; ++p) {
    SetU32(kPlaneFirstRow[p], 0);
    SetI32(kPlanePitch[p], 0);
    if (kPlaneRow[p] != 0) SetU32(kPlaneRow[p], 0);
    m_map.Unmap(kPlaneRegion[p]);
    m_planeFormat[p] = 0;
  }
}

// ---------------------------------------------------------------------------
// Initialisation and destruction

bool InitRasterContext(RasterContext* ctx, u32 n) {
  if (ctx == nullptr) return false;
  // Initialising an initialised context first tears down everything it held.
  if (ctx->IsInitialised()) DestroyRasterContext(ctx);

  ctx->SetI32(RasterOffset::Words1040, 0);
  ctx->SetI32(RasterOffset::Words1040 + 4, 0);
  ctx->SetI32(RasterOffset::Words1040 + 8, -1);
  ctx->SetU8(RasterOffset::WholePolygonMode, 0);
  ctx->SetU8(RasterOffset::ScreenSpaceMode, 0);
  for (u32 i = 0; i < 6; ++i) ctx->SetU32(RasterOffset::FunctionWords + 4 * i, 0);
  ctx->m_pfnPolygon = nullptr;
  ctx->m_pfnPrimitive = nullptr;
  ctx->m_pfnProjection = nullptr;
  ctx->SetI32(RasterOffset::ReciprocalLimit, kRasterTableLimit);
  ctx->SetI32(RasterOffset::SqrtLimit, kRasterTableLimit);

  // The pool has 20 words per requested unit, for example n = 100 gives 2000 words. The 0x0FFFFFFF
  // limit keeps the byte size, capacity * 4, within 32 bits.
  const u64 capacity = static_cast<u64>(n) * 20;
  const bool capacityFits = capacity <= 0x0FFFFFFF;

  // The allocations draw on the budget in order: mantissa, reciprocal, shift, cosine, square root,
  // bitmap manager, then the pool. With a budget of 3, the cosine table is the first to fail.
  ctx->m_pMantissa = AllocTable<u16>(kTableEntries);
  ctx->m_pReciprocal = AllocTable<u32>(kTableEntries);
  ctx->m_pShift = AllocTable<u8>(kTableEntries);
  ctx->m_pCos = AllocTable<u16>(kCosEntries);
  ctx->m_pSqrt = AllocTable<u32>(kTableEntries);
  ctx->m_pBitmapManager = TakeAllocation() ? TBitmapManager::Create() : nullptr;
  // n = 0 gives no pool, which is not a failure.
  if (capacityFits && capacity > 0) ctx->m_pPool = AllocTable<u32>(static_cast<u32>(capacity));
  if (ctx->m_pMantissa == nullptr || ctx->m_pReciprocal == nullptr || ctx->m_pShift == nullptr ||
      ctx->m_pCos == nullptr || ctx->m_pSqrt == nullptr || ctx->m_pBitmapManager == nullptr || !capacityFits ||
      (capacity > 0 && ctx->m_pPool == nullptr)) {
    // Any failure frees everything, including the allocations that succeeded.
    ctx->ReleaseResources();
    return false;
  }

  // Reciprocals 2^30 / x in single precision, truncated; mantissa and shift
  // such that 1 / x = mantissa >> shift with mantissa <= 32767.
  for (u32 x = 1; x < kTableEntries; ++x) {
    // For example x = 1024 gives r = 1048576, and k ends at 6 because 32767 << 5 is still below r.
    // The mantissa is then ((r >> 5) + 1) >> 1 = 16384 and the shift is 24, and 16384 >> 24 equals
    // 1/1024.
    const u32 r = static_cast<u32>(static_cast<i32>(1073741824.0f / static_cast<float>(x)));
    u32 k = 0;
    for (u64 reach = 32767; reach < r; reach <<= 1) ++k;
    ctx->m_pReciprocal[x] = r;
    ctx->m_pMantissa[x] = static_cast<u16>(k == 0 ? r : ((r >> (k - 1)) + 1) >> 1);
    ctx->m_pShift[x] = static_cast<u8>(30 - k);
  }
  // Quarter-wave cosine: the angle is a single-precision sum of equal steps
  // of 0.3515625 degrees; entry 0 (65536) does not fit 16 bits and holds 0.
  const float step = 0.3515625f * 0.017453289f;
  float angle = 0.0f;
  for (u32 k = 0; k < kCosEntries; ++k) {
    // Step k is about k times 90/256 degrees, because 0.3515625 times 256 is 90.
    ctx->m_pCos[k] = static_cast<u16>(static_cast<i32>(65536.0 * std::cos(static_cast<double>(angle))));
    angle += step;
  }
  for (u32 x = 0; x < kTableEntries; ++x) {
    // Square roots in 16.16; for example x = 4 gives 131072.
    ctx->m_pSqrt[x] = static_cast<u32>(static_cast<i32>(std::sqrt(static_cast<float>(x)) * 65536.0f));
  }

  RasterAddressMap& map = ctx->m_map;
  // Tables are mapped read-only and only the pool is writable; any failed mapping releases
  // everything.
  const u32 aMantissa = map.Map(RasterRegion_MantissaTable, ctx->m_pMantissa, kTableEntries * 2, false);
  const u32 aReciprocal = map.Map(RasterRegion_ReciprocalTable, ctx->m_pReciprocal, kTableEntries * 4, false);
  const u32 aShift = map.Map(RasterRegion_ShiftTable, ctx->m_pShift, kTableEntries, false);
  const u32 aCos = map.Map(RasterRegion_CosTable, ctx->m_pCos, kCosEntries * 2, false);
  const u32 aSqrt = map.Map(RasterRegion_SqrtTable, ctx->m_pSqrt, kTableEntries * 4, false);
  u32 aPool = 0;
  if (ctx->m_pPool != nullptr) {
    aPool = map.Map(RasterRegion_VertexPool, ctx->m_pPool, static_cast<u32>(capacity) * 4, true);
  }
  if (aMantissa == 0 || aReciprocal == 0 || aShift == 0 || aCos == 0 || aSqrt == 0 ||
      (ctx->m_pPool != nullptr && aPool == 0)) {
    ctx->ReleaseResources();
    return false;
  }
  // The table addresses are stored in the block so that code working by address can find them.
  ctx->SetU32(RasterOffset::MantissaTable, aMantissa);
  ctx->SetU32(RasterOffset::ReciprocalTable, aReciprocal);
  ctx->SetU32(RasterOffset::ShiftTable, aShift);
  ctx->SetU32(RasterOffset::CosTable, aCos);
  ctx->SetU32(RasterOffset::SqrtTable, aSqrt);

  ctx->SetU32(RasterOffset::Words3188, 0);
  ctx->SetU32(RasterOffset::Words3188 + 4, 0);
  ctx->SetU32(RasterOffset::Word9128, 0);
  ctx->SetU32(RasterOffset::OutlineFlag, 0);
  ctx->SetU32(RasterOffset::OutlineFlag + 4, 0);
  ctx->SetU32(RasterOffset::Words34736, 0);
  ctx->SetU32(RasterOffset::Words34736 + 4, 0x400000);
  TextureUnit* tu0 = ctx->GetTextureUnit(0);
  tu0->mode[0] = 0;
  tu0->mode[1] = 0;
  ctx->SetPerspectiveFlag(0);
  for (u32 i = 0; i < 4; ++i) ctx->SetU32(RasterOffset::ClearColor + 4 * i, 0);
  ctx->SetU32(RasterOffset::StencilClear, 0);
  ctx->SetU32(RasterOffset::DepthClear, 0);

  // The capacity is kept both in the member used by AllocPoolWords and in the block word.
  ctx->m_poolCapacity = static_cast<i32>(capacity);
  ctx->SetI32(RasterOffset::PoolCapacity, ctx->m_poolCapacity);
  ctx->SetU32(RasterOffset::PoolBase, aPool);
  ctx->SetDepthWrite(1);
  ctx->SetDepthTest(1);
  // The context starts with no shader, which resets the shader words to DepthIndex -1 and
  // PrimitiveMode 1.
  BindCompiledShader(ctx, nullptr);
  return true;
}

// Any negative count means no limit.
void SetRasterAllocationBudget(i32 count) { g_allocationBudget = count < 0 ? -1 : count; }

void DestroyRasterContext(RasterContext* ctx) {
  if (ctx == nullptr) return;
  ctx->ReleaseResources();
  ctx->UnbindPlanes();
  BindCompiledShader(ctx, nullptr);
  ctx->m_pfnSpan = nullptr;
  for (u32 unit = 0; unit < kRasterTextureUnits; ++unit) {
    // Each texture level and palette is unmapped and its word cleared.
    for (u32 level = 0; level < kRasterTextureLevels; ++level) ctx->SetTextureLevel(unit, level, nullptr, 0);
    ctx->SetTexturePalette(unit, nullptr, 0);
  }
  // The 2-D and 3x4 stacks hold plain words: nothing to release.
}

// ---------------------------------------------------------------------------
// Binding

void BindRenderTargetPlanes(RasterContext* ctx, ICRenderSurface* target) {
  if (ctx == nullptr) return;
  // Whatever was bound before goes first: a target that cannot be bound
  // leaves no plane of the previous one behind.
  ctx->UnbindPlanes();
  CRenderSurface* surface = dynamic_cast<CRenderSurface*>(target);
  // Only a CRenderSurface with the software-target flag gets planes; any other target leaves every
  // plane unbound.
  if (surface == nullptr || (surface->m_flags & ICRS_Flag_TargetSoftware) == 0) return;

  CRenderSurfaceBuffer* planes[3] = {};
  for (u32 p = 0; p < 3; ++p) {
    if ((surface->m_flags & kPlaneFlag[p]) != 0) planes[p] = surface->m_buffer[kPlaneSlot[p]];
  }
  // A stencil plane in any format other than S8 leaves the target wholly unbound.
  if (planes[RasterPlane_Stencil] != nullptr && planes[RasterPlane_Stencil]->GetFormat() != RSBFormat_S8) return;

  for (u32 p = 0; p < 3; ++p) {
    const CRenderSurfaceBuffer* buffer = planes[p];
    if (buffer == nullptr) continue;
    u8* firstRow = buffer->GetPlane(0);
    const i32 pitch = buffer->GetPitch();
    const u32 height = buffer->GetHeight();
    if (firstRow == nullptr || pitch == 0 || height == 0) continue;  // a plane without memory
    const u32 rowBytes = static_cast<u32>(pitch < 0 ? -pitch : pitch);
    // With a negative pitch the rows run downward, so the mapping starts at the last row. For
    // example, pitch -1024 and height 4 give a lowest address of firstRow - 3072, and a first-row
    // word of base + 3072.
    u8* lowest = pitch < 0 ? firstRow + static_cast<i64>(pitch) * (height - 1) : firstRow;
    const u32 base = ctx->m_map.Map(kPlaneRegion[p], lowest, rowBytes * height, true);
    // A plane that cannot be mapped is skipped, and the other planes may still bind.
    if (base == 0) continue;
    ctx->SetU32(kPlaneFirstRow[p], base + static_cast<u32>(firstRow - lowest));
    ctx->SetI32(kPlanePitch[p], pitch);
    ctx->m_planeFormat[p] = buffer->GetFormat();
  }
}

void BindRenderTargetPlanes(RasterContext* ctx) {
  ICRenderSurfaceGraphicsLink* link = GetRenderSurfaceGraphicsLink();
  BindRenderTargetPlanes(ctx, link != nullptr ? link->GetTargetSurface() : nullptr);
}

namespace {

// A record is refused unless its primitive mode is 1 to 4 and its counts are not negative. Modes 1
// and 2 take at most 6 interpolants, and modes 3 and 4 at most kRasterMaxInterpolants in both
// counts together. A vertex must fit below the pool capacity. With a depth slot, depth register
// minus 128 must index an interpolant, so register 130 needs n of at least 3.
bool IsBindable(const RasterContext* ctx, const CompiledShader* record) {
  const i32 n = record->GetAttributeI32(ShaderAttr_InterpolantCount);
  const i32 m = record->GetAttributeI32(ShaderAttr_SecondCount);
  const i32 mode = record->GetAttributeI32(ShaderAttr_PrimitiveMode);
  if (mode < 1 || mode > 4 || n < 0 || m < 0) return false;
  if (mode <= 2 && n > 6) return false;
  if (mode >= 3 && static_cast<i64>(n) + m > static_cast<i64>(kRasterMaxInterpolants)) return false;
  if (static_cast<i64>(kRasterVertexFixedWords) + n >= ctx->GetPoolCapacity()) return false;
  if (record->GetAttributeI32(ShaderAttr_DepthSlot) >= 0) {
    const i64 depthIndex = static_cast<i64>(record->GetAttributeI32(ShaderAttr_DepthRegister)) - 128;
    if (depthIndex < 0 || depthIndex >= n) return false;
  }
  return true;
}

}  // namespace

bool BindCompiledShader(RasterContext* ctx, const CompiledShader* record) {
  if (ctx == nullptr) return false;
  bool refused = false;
  u32 address = 0;
  if (record != nullptr) {
    if (!IsBindable(ctx, record)) {
      refused = true;
    } else {
      // The record is mapped read-only. The span-code word is its address plus the offset of
      // m_code.
      address = ctx->m_map.Map(RasterRegion_ShaderRecord, const_cast<CompiledShader*>(record), CompiledShader::kBytes,
                               false);
      if (address == 0) refused = true;
    }
  }
  if (record == nullptr || refused) {
    ctx->m_map.Unmap(RasterRegion_ShaderRecord);
    ctx->m_pShaderRecord = nullptr;
    ctx->m_pfnSpan = nullptr;
    ctx->SetU32(RasterOffset::SpanCode, 0);
    ctx->SetU32(RasterOffset::DirectCall, 0);
    ctx->SetI32(RasterOffset::InterpolantCount, 0);
    ctx->SetI32(RasterOffset::SecondCount, 0);
    ctx->SetU32(RasterOffset::Attribute29, 0);
    ctx->SetU32(RasterOffset::Attribute28, 0);
    ctx->SetI32(RasterOffset::DepthIndex, -1);
    ctx->SetI32(RasterOffset::PrimitiveMode, 1);
    // Unbinding returns true and a refusal returns false; both leave the shader words reset.
    return !refused;
  }
  ctx->m_pShaderRecord = record;
  // A compiled record and a direct span function exclude each other, and BindSpanFunction does the
  // reverse.
  ctx->m_pfnSpan = nullptr;
  ctx->SetU32(RasterOffset::SpanCode, address + offsetof(CompiledShader, m_code));
  ctx->SetU32(RasterOffset::DirectCall, 0);
  ctx->SetI32(RasterOffset::InterpolantCount, record->GetAttributeI32(ShaderAttr_InterpolantCount));
  ctx->SetI32(RasterOffset::SecondCount, record->GetAttributeI32(ShaderAttr_SecondCount));
  ctx->SetU32(RasterOffset::Attribute29, record->GetAttribute(ShaderAttr_PerspectiveMask));
  ctx->SetU32(RasterOffset::Attribute28, record->GetAttribute(ShaderAttr_Word28));
  ctx->SetI32(RasterOffset::DepthIndex, record->GetAttributeI32(ShaderAttr_DepthSlot) < 0
                                            ? -1
                                            : record->GetAttributeI32(ShaderAttr_DepthRegister) - 128);
  ctx->SetI32(RasterOffset::PrimitiveMode, record->GetAttributeI32(ShaderAttr_PrimitiveMode));
  return true;
}

void BindSpanFunction(RasterContext* ctx, RasterSpanFn fn) {
  if (ctx == nullptr) return;
  ctx->m_map.Unmap(RasterRegion_ShaderRecord);
  ctx->m_pShaderRecord = nullptr;
  ctx->m_pfnSpan = fn;
  ctx->SetU32(RasterOffset::SpanCode, 0);
  // The direct-call word is 1 only when a function is given.
  ctx->SetU32(RasterOffset::DirectCall, fn != nullptr ? 1 : 0);
}

// ---------------------------------------------------------------------------
// Arithmetic

void LookupCosSin(const RasterContext* ctx, i32 angle, i32* cosOut, i32* sinOut) {
  i32 c = 0;
  i32 s = 0;
  const u16* table = ctx != nullptr ? ctx->GetCosTable() : nullptr;
  if (table != nullptr) {
    // The angle is in 1/1024 turns: the low 8 bits give the step within a quadrant, the next 2
    // bits the quadrant, and higher bits wrap. For example, 320 is quadrant 1, step 64, giving cos
    // = -table[192] and sin = table[64], which is 112.5 degrees.
    const u32 step = static_cast<u32>(angle) & 255;
    const u32 quadrant = (static_cast<u32>(angle) >> 8) & 3;
    // Entry 0 holds 0 because 65536 does not fit 16 bits, so the full 0x10000 is used here
    // instead.
    const i32 tc = step == 0 ? 0x10000 : table[step];
    const i32 ts = table[256 - step];
    switch (quadrant) {
      case 0: c = tc; s = ts; break;
      case 1: c = -ts; s = tc; break;
      case 2: c = -tc; s = -ts; break;
      default: c = ts; s = -tc; break;
    }
  }
  // Without a context or table, both outputs are 0.
  if (cosOut != nullptr) *cosOut = c;
  if (sinOut != nullptr) *sinOut = s;
}

// Returns r and shift such that r / 2^shift approximates 2^16 / d. The table gives 2^30 / |d|, and
// the base shift of 14 turns that into 2^16 / |d|.
RasterReciprocal LookupReciprocal(const RasterContext* ctx, i32 d) {
  RasterReciprocal out{0, 14};
  const u32* table = ctx != nullptr ? ctx->GetReciprocalTable() : nullptr;
  // A zero divisor or a missing table gives r = 0.
  if (table == nullptr || d == 0) return out;
  // The magnitude is taken in 64 bits, so the most negative i32 can be negated.
  i64 ad = d < 0 ? -static_cast<i64>(d) : d;
  i32 k = 0;
  // A large divisor is scaled by 2^k to the nearest integer, where k is the smallest value with
  // the limit << k at least |d|. The shift grows by k to make up for it.
  if (ad > kRasterTableLimit) {
    while ((static_cast<i64>(kRasterTableLimit) << k) < ad) ++k;
    ad = ((ad >> (k - 1)) + 1) >> 1;
  }
  i64 r = table[ad];
  i32 shift = k + 14;
  // The shift is capped at 30, and the excess shifts r down instead.
  if (shift > 30) {
    r >>= (shift - 30);
    shift = 30;
  }
  out.r = static_cast<i32>(d < 0 ? -r : r);
  out.shift = shift;
  return out;
}

// Divides through the reciprocal table rather than by division, so the quotient carries the
// table's precision.
i32 RasterDivide(const RasterContext* ctx, i32 q, i32 d) {
  const RasterReciprocal rr = LookupReciprocal(ctx, d);
  return FixedMulShift(rr.r, q, rr.shift);
}
