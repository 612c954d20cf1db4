#pragma once
// The raster context: the one state block of the software rasteriser.
//
// Compiled span code reads the context at fixed byte offsets (RasterOffset
// below), so the context is a real block of kBytes bytes with that layout.
// Fields the layout gives as pointers hold 32-bit addresses of the context's
// address map (RasterAddressMap.h): the block itself, the vertex pool, the
// lookup tables, the bound target planes, the bound compiled record and the
// texture levels and palettes are registered there, and span code reaches
// them only through the map. Host code reads and writes the block through
// the typed accessors; the host pointers behind the addresses are kept
// beside the block (m_p* fields) and never inside it.
//
// Words in the block may be written by span code. Host code that uses a word
// of the block as a count, an index or an address checks it first (the
// accessors that hand out records do).
//
// What lives beside the block rather than in it (it has no meaning to span
// code): the host pointers of the tables and the pool, the bitmap manager
// (word 9088 stays 0), the function pointers of the polygon pipeline (words
// 9104-9124 stay 0), a host span function (word 4120 is 0 while one is
// bound), and the interpolant fetcher (m_fetcher; the bytes at 3732 stay 0).
//
// Lifecycle: constructed once by the graphics front, InitRasterContext(ctx,
// 100), draws, DestroyRasterContext, deletion. One context, drawing thread
// only.
#include <cstring>
#include <new>

#include "CInterpolantFetcher.h"
#include "RasterAddressMap.h"
#include "SvTypes.h"
#include "Transform2x3.h"

class ICRenderSurface;
class RasterContext;
class TBitmapManager;
struct CompiledShader;

constexpr u32 kRasterMaxInterpolants = 20;
constexpr u32 kRasterVertexFixedWords = 14;
constexpr u32 kRasterPolygonMaxVertices = 15;
constexpr u32 kRasterTextureUnits = 8;
constexpr u32 kRasterTextureLevels = 10;
constexpr i32 kRasterTableLimit = 4095;

// One vertex of the pool: 14 fixed words, then the interpolants; a record
// has 14 + n words (n = the bound interpolant count), so only the first n
// interpolant words of a record exist. All 16.16.
struct RasterVertex {
  i32 objectX, objectY, objectZ, objectW;
  i32 screenX, screenY, screenZ, clipW;  // clip w is 1.0 on the 2-D path
  u32 outcode;
  i32 deviceX, deviceY, deviceZ;
  i32 reserved[2];
  i32 interpolant[kRasterMaxInterpolants];
};
static_assert(offsetof(RasterVertex, outcode) == 8 * 4);
static_assert(offsetof(RasterVertex, interpolant) == kRasterVertexFixedWords * 4);

// A polygon: vertex count, then the 32-bit addresses of its pool records
// (RasterContext::GetVertex turns them into records).
struct RasterPolygon {
  u32 count;
  u32 vertex[kRasterPolygonMaxVertices];
};
static_assert(sizeof(RasterPolygon) == 64);

// A texture unit: a bitmap description, then its sampling words. Pointers
// of the description are 32-bit addresses (RasterContext::SetTextureLevel
// and SetTexturePalette register the blocks and store them).
struct TextureUnit {
  struct Bitmap {
    u32 format;      // RSBFormat
    u16 flags;
    u16 spare;
    u32 width;
    u32 height;
    u32 palette;     // address of the a8r8g8b8 entries, or 0
    u32 levelKind;   // 1 = several levels
    u32 levelCount;
    u32 levels[kRasterTextureLevels];  // addresses of the level pixels, level 0 first
  };

  // Format, width, height and level 0 cleared, the four words after the
  // description 0, mode words 5 and 1, slot -1 (the rest 0 as well).
  TextureUnit();
  // Format, width, height and level 0 cleared.
  void Clear();

  Bitmap b;
  u32 log2Width;
  u32 log2Height;
  u32 bpp;          // RSBFormat & 31
  u32 formatBits;   // RSBFormat bits 8-10
  u32 mode[2];      // sampling modes
  u32 words[2];
  i32 slot;         // bitmap slot it was described from, -1 when none
};
static_assert(sizeof(TextureUnit::Bitmap) == 17 * 4);
static_assert(sizeof(TextureUnit) == 104);

// Byte offsets of the context fields.
namespace RasterOffset {
constexpr u32 ConstantBank0 = 0;         // 128 words
constexpr u32 ConstantRegisters = 512;   // 128 words; register 96 = colour alpha (0-65535)
constexpr u32 Viewport = 1024;           // i32 left, top, right, bottom (whole pixels)
constexpr u32 Words1040 = 1040;          // three words: 0, 0, -1 after init
constexpr u32 ReciprocalLimit = 1068;
constexpr u32 MantissaTable = 1072;      // address of u16[4096]
constexpr u32 ReciprocalTable = 1076;    // address of u32[4096]
constexpr u32 ShiftTable = 1080;         // address of u8[4096]
constexpr u32 CosTable = 1084;           // address of u16[257]
constexpr u32 SqrtLimit = 1088;
constexpr u32 SqrtTable = 1092;          // address of u32[4096]
constexpr u32 ColorFirstRow = 1096;      // address, 0 without a colour plane
constexpr u32 SurfaceHeight = 1100;
constexpr u32 ColorPitch = 1104;
constexpr u32 ColorRow = 1108;
constexpr u32 DepthFirstRow = 1112;
constexpr u32 DepthPitch = 1116;
constexpr u32 DepthRow = 1120;
constexpr u32 StencilFirstRow = 1124;
constexpr u32 StencilPitch = 1132;
constexpr u32 CullEnable = 1140;         // u8
constexpr u32 CullOrientation = 1141;    // u8
constexpr u32 DepthWrite = 1144;         // u8
constexpr u32 DepthTest = 1145;          // u8
constexpr u32 TextureUnits = 1148;       // 8 x 104 bytes
constexpr u32 PerspectiveFlag = 1980;
constexpr u32 PoolBase = 2004;           // address of the vertex pool
constexpr u32 PoolUsed = 2008;           // words
constexpr u32 PoolCapacity = 2012;       // words
constexpr u32 Records2016 = 2016;        // two 16-byte records
constexpr u32 LevelOfDetail = 2048;      // 20 words
constexpr u32 PerspectiveA = 2128;       // 20 words
constexpr u32 PerspectiveB = 2208;       // 20 words
constexpr u32 LeftEdge = 2368;           // 20 words; gradient mode: row values
constexpr u32 RightEdge = 2448;          // 20 words
constexpr u32 LeftStep = 2528;           // 20 words; gradient mode: d/dx
constexpr u32 RightStep = 2608;          // 20 words; gradient mode: d/dy
constexpr u32 SpanValues = 2688;         // 20 words
constexpr u32 ViewportSetup = 3088;      // six words
constexpr u32 Projection = 3112;         // six words
constexpr u32 ProjectionFlag = 3136;
constexpr u32 ProjectionScale = 3140;    // x offset, x scale, y offset, y scale, z offset, z scale
constexpr u32 Clip = 3164;               // i32 left, right, top, bottom (16.16)
constexpr u32 DepthBounds = 3180;        // near, far
constexpr u32 Words3188 = 3188;          // two words
constexpr u32 TransformStack = 3196;     // Transform2x3Stack (depth word at 3676)
constexpr u32 OwnPlaneSlots = 3680;      // three bitmap slot numbers
constexpr u32 Color = 3692;              // a, r, g, b (0-255)
constexpr u32 ClearColor = 3708;         // a, r, g, b
constexpr u32 StencilClear = 3724;
constexpr u32 DepthClear = 3728;
constexpr u32 Fetcher = 3732;            // reserved (the fetcher lives beside the block)
constexpr u32 SpanCode = 4120;           // address of the bound record's code, 0 for none or a host function
constexpr u32 DirectCall = 4124;         // 1: host span function; 0: interpreted code
constexpr u32 InterpolantCount = 4128;
constexpr u32 SecondCount = 4132;
constexpr u32 DepthIndex = 4136;
constexpr u32 Attribute29 = 4140;
constexpr u32 Attribute28 = 4144;
constexpr u32 PrimitiveMode = 4148;
constexpr u32 CurrentPolygon = 4152;
constexpr u32 ScratchPolygon0 = 4216;
constexpr u32 ScratchPolygon1 = 4280;
constexpr u32 ClipWorkList = 4344;       // count and 15 vertex addresses
constexpr u32 TextureStack = 4408;       // Transform3x4Stack x 3: texture, second, vertex
constexpr u32 Stack3x4Second = 5452;
constexpr u32 VertexStack = 6496;
constexpr u32 CodeStackBottom = 7540;    // interpreted span code's stack: [7540, 9084)
constexpr u32 CodeStackTop = 9084;
constexpr u32 BitmapManager = 9088;      // stays 0 (host pointer kept beside the block)
constexpr u32 OutlineFlag = 9092;        // and its neighbour at 9096
constexpr u32 WholePolygonMode = 9100;   // u8
constexpr u32 ScreenSpaceMode = 9101;    // u8
constexpr u32 FunctionWords = 9104;      // six words (polygon, primitive, -, projection, -, -)
constexpr u32 Word9128 = 9128;
constexpr u32 Words34736 = 34736;        // 0 and 0x400000 after init
}  // namespace RasterOffset

static_assert(RasterOffset::TextureUnits + kRasterTextureUnits * sizeof(TextureUnit) == RasterOffset::PerspectiveFlag);
static_assert(RasterOffset::TransformStack + offsetof(Transform2x3Stack, m_depth) == 3676);
static_assert(RasterOffset::TransformStack + sizeof(Transform2x3Stack) == RasterOffset::OwnPlaneSlots);
static_assert(RasterOffset::CurrentPolygon + sizeof(RasterPolygon) == RasterOffset::ScratchPolygon0);
static_assert(RasterOffset::ScratchPolygon0 + sizeof(RasterPolygon) == RasterOffset::ScratchPolygon1);
static_assert(RasterOffset::ScratchPolygon1 + sizeof(RasterPolygon) == RasterOffset::ClipWorkList);
static_assert(RasterOffset::ClipWorkList + sizeof(RasterPolygon) == RasterOffset::TextureStack);
static_assert(RasterOffset::TextureStack + sizeof(Transform3x4Stack) == RasterOffset::Stack3x4Second);
static_assert(RasterOffset::Stack3x4Second + sizeof(Transform3x4Stack) == RasterOffset::VertexStack);
static_assert(RasterOffset::VertexStack + sizeof(Transform3x4Stack) == RasterOffset::CodeStackBottom);
static_assert(RasterOffset::LeftEdge + 4 * 4 * kRasterMaxInterpolants == RasterOffset::SpanValues);
static_assert(RasterOffset::Fetcher + 32 <= RasterOffset::SpanCode);

// The span code's calling forms: a host span function gets (ctx, x0, x1) in
// 16.16 (gradient modes).
typedef void (*RasterSpanFn)(RasterContext* ctx, i32 x0, i32 x1);
// The polygon pipeline's function slots (chosen by the polygon entry points).
typedef void (*RasterPolygonFn)(RasterContext* ctx, RasterPolygon* polygon);
typedef void (*RasterPrimitiveFn)(RasterContext* ctx, const RasterPolygon* polygon);
typedef void (*RasterProjectionFn)(RasterContext* ctx, RasterPolygon* polygon, i32 index);

// Target planes.
enum RasterPlane : u32 {
  RasterPlane_Color = 0,
  RasterPlane_Depth = 1,
  RasterPlane_Stencil = 2,
};

class RasterContext {
 public:
  static constexpr u32 kBytes = 34744;

  // The block cleared; the eight texture units, the 2-D stack and the three
  // 3x4 stacks constructed (depth 1, identity); the block registered in the
  // address map.
  RasterContext();
  // Releases what InitRasterContext set up when DestroyRasterContext has not.
  ~RasterContext();
  RasterContext(const RasterContext&) = delete;
  RasterContext& operator=(const RasterContext&) = delete;

  // ---- The block.
  u8* GetBlock() { return m_block; }
  const u8* GetBlock() const { return m_block; }
  // 32-bit address of offset 0 (what span code receives in r0).
  u32 GetAddress() const { return m_map.GetBase(RasterRegion_Context); }

  // Word and byte accessors at a byte offset; an access outside the block is
  // the assertion and reads 0 / writes nothing.
  i32 GetI32(u32 offset) const { return static_cast<i32>(GetU32(offset)); }
  void SetI32(u32 offset, i32 v) { SetU32(offset, static_cast<u32>(v)); }
  u32 GetU32(u32 offset) const;
  void SetU32(u32 offset, u32 v);
  u8 GetU8(u32 offset) const;
  void SetU8(u32 offset, u8 v);
  // An array of count words at a 4-aligned offset inside the block (edge
  // records, gradient arrays, ...); null (assertion) when it does not fit.
  i32* GetWords(u32 offset, u32 count);

  // ---- Records inside the block.
  Transform2x3Stack* GetTransformStack() { return Record<Transform2x3Stack>(RasterOffset::TransformStack); }
  // 0 texture-coordinate stack, 1 second, 2 vertex stack; null above 2.
  Transform3x4Stack* GetTransform3x4Stack(u32 i) {
    return i < 3 ? Record<Transform3x4Stack>(RasterOffset::TextureStack + i * sizeof(Transform3x4Stack)) : nullptr;
  }
  // Unit 0..7; null otherwise.
  TextureUnit* GetTextureUnit(u32 unit) {
    return unit < kRasterTextureUnits ? Record<TextureUnit>(RasterOffset::TextureUnits + unit * sizeof(TextureUnit))
                                      : nullptr;
  }
  RasterPolygon* GetCurrentPolygon() { return Record<RasterPolygon>(RasterOffset::CurrentPolygon); }
  // Scratch polygon 0 or 1 (outputs of the x and y clips); null otherwise.
  RasterPolygon* GetScratchPolygon(u32 i) {
    return i < 2 ? Record<RasterPolygon>(RasterOffset::ScratchPolygon0 + i * sizeof(RasterPolygon)) : nullptr;
  }
  RasterPolygon* GetClipWorkList() { return Record<RasterPolygon>(RasterOffset::ClipWorkList); }

  // ---- Named fields.
  void SetViewport(i32 left, i32 top, i32 right, i32 bottom);
  i32 GetViewportLeft() const { return GetI32(RasterOffset::Viewport); }
  i32 GetViewportTop() const { return GetI32(RasterOffset::Viewport + 4); }
  i32 GetViewportRight() const { return GetI32(RasterOffset::Viewport + 8); }
  i32 GetViewportBottom() const { return GetI32(RasterOffset::Viewport + 12); }
  // Clip rectangle, 16.16.
  void SetClip(i32 left, i32 right, i32 top, i32 bottom);
  i32 GetClipLeft() const { return GetI32(RasterOffset::Clip); }
  i32 GetClipRight() const { return GetI32(RasterOffset::Clip + 4); }
  i32 GetClipTop() const { return GetI32(RasterOffset::Clip + 8); }
  i32 GetClipBottom() const { return GetI32(RasterOffset::Clip + 12); }
  i32 GetSurfaceHeight() const { return GetI32(RasterOffset::SurfaceHeight); }
  void SetSurfaceHeight(i32 h) { SetI32(RasterOffset::SurfaceHeight, h); }
  // Drawing colour, each channel 0-255.
  void SetColor(i32 a, i32 r, i32 g, i32 b);
  i32 GetColorA() const { return GetI32(RasterOffset::Color); }
  i32 GetColorR() const { return GetI32(RasterOffset::Color + 4); }
  i32 GetColorG() const { return GetI32(RasterOffset::Color + 8); }
  i32 GetColorB() const { return GetI32(RasterOffset::Color + 12); }
  // Shader constant register i (0..127); other indices: assertion, read 0.
  void SetConstantRegister(u32 i, u32 v);
  u32 GetConstantRegister(u32 i) const;
  i32 GetPerspectiveFlag() const { return GetI32(RasterOffset::PerspectiveFlag); }
  void SetPerspectiveFlag(i32 v) { SetI32(RasterOffset::PerspectiveFlag, v); }
  u8 GetDepthWrite() const { return GetU8(RasterOffset::DepthWrite); }
  u8 GetDepthTest() const { return GetU8(RasterOffset::DepthTest); }
  void SetDepthWrite(u8 v) { SetU8(RasterOffset::DepthWrite, v); }
  void SetDepthTest(u8 v) { SetU8(RasterOffset::DepthTest, v); }
  u8 GetCullEnable() const { return GetU8(RasterOffset::CullEnable); }
  u8 GetCullOrientation() const { return GetU8(RasterOffset::CullOrientation); }
  u8 GetWholePolygonMode() const { return GetU8(RasterOffset::WholePolygonMode); }
  u8 GetScreenSpaceMode() const { return GetU8(RasterOffset::ScreenSpaceMode); }
  void SetWholePolygonMode(u8 v) { SetU8(RasterOffset::WholePolygonMode, v); }
  void SetScreenSpaceMode(u8 v) { SetU8(RasterOffset::ScreenSpaceMode, v); }
  // The shader binding (written by BindCompiledShader and BindSpanFunction).
  i32 GetInterpolantCount() const { return GetI32(RasterOffset::InterpolantCount); }
  i32 GetSecondCount() const { return GetI32(RasterOffset::SecondCount); }
  i32 GetDepthIndex() const { return GetI32(RasterOffset::DepthIndex); }
  i32 GetPrimitiveMode() const { return GetI32(RasterOffset::PrimitiveMode); }
  void SetPrimitiveMode(i32 mode) { SetI32(RasterOffset::PrimitiveMode, mode); }
  u32 GetDirectCall() const { return GetU32(RasterOffset::DirectCall); }
  // Plane words: first-row address, pitch (signed bytes) and current-row
  // address (colour and depth only; the stencil plane has no row word here).
  u32 GetPlaneFirstRow(u32 plane) const;
  i32 GetPlanePitch(u32 plane) const;
  u32 GetPlaneRow(u32 plane) const;
  void SetPlaneRow(u32 plane, u32 address);
  // RSBFormat of the bound plane; 0 when none is bound.
  u32 GetPlaneFormat(u32 plane) const { return plane < 3 ? m_planeFormat[plane] : 0; }

  // ---- The vertex pool.
  i32 GetPoolUsed() const { return GetI32(RasterOffset::PoolUsed); }
  void SetPoolUsed(i32 words) { SetI32(RasterOffset::PoolUsed, words); }
  i32 GetPoolCapacity() const { return m_poolCapacity; }
  // Words of one vertex record: 14 + the bound interpolant count (a count
  // outside 0..20 in the block counts as 20).
  u32 GetVertexWords() const;
  // Takes words from the pool: succeeds only while used + words stays below
  // the capacity (a request that reaches it exactly fails; so does a used
  // count outside 0..capacity). Returns the first record and, when asked,
  // its address; null on failure.
  RasterVertex* AllocPoolWords(i32 words, u32* outAddress);
  // The record at an address: null unless a whole record (GetVertexWords)
  // lies inside the pool.
  RasterVertex* GetVertex(u32 address);
  // The address of a record inside the pool; 0 otherwise.
  u32 GetVertexAddress(const RasterVertex* v) const;

  // ---- The bound span code.
  // True when a compiled record or a host span function is bound.
  bool HasSpanCode() const { return m_pShaderRecord != nullptr || m_pfnSpan != nullptr; }
  const CompiledShader* GetShaderRecord() const { return m_pShaderRecord; }
  // The bound record's code words (null without a record) and their number.
  const u32* GetSpanCode() const;
  static u32 GetSpanCodeWords();
  RasterSpanFn GetSpanFunction() const { return m_pfnSpan; }

  // ---- Texture blocks.
  // Registers level `level` of unit `unit` (bytes of pixels, read-only to the
  // span code) and stores its address in the unit's level word; null pixels
  // unregister it and store 0. False (word 0) for a unit or level out of
  // range or no room in the address space.
  bool SetTextureLevel(u32 unit, u32 level, const void* pixels, u32 bytes);
  // The same for the unit's palette (entries a8r8g8b8 words).
  bool SetTexturePalette(u32 unit, const u32* palette, u32 entries);

  // ---- Host side.
  u8* Translate(u32 address, u32 bytes, bool write) const { return m_map.Translate(address, bytes, write); }
  RasterAddressMap& GetAddressMap() { return m_map; }
  const RasterAddressMap& GetAddressMap() const { return m_map; }
  CInterpolantFetcher* GetFetcher() { return &m_fetcher; }

  // Host pointers of the tables (null before InitRasterContext).
  const u16* GetMantissaTable() const { return m_pMantissa; }
  const u32* GetReciprocalTable() const { return m_pReciprocal; }
  const u8* GetShiftTable() const { return m_pShift; }
  const u16* GetCosTable() const { return m_pCos; }
  const u32* GetSqrtTable() const { return m_pSqrt; }
  TBitmapManager* GetBitmapManager() const { return m_pBitmapManager; }
  bool IsInitialised() const { return m_pBitmapManager != nullptr; }

  // Function slots of the polygon pipeline.
  RasterPolygonFn m_pfnPolygon = nullptr;
  RasterPrimitiveFn m_pfnPrimitive = nullptr;
  RasterProjectionFn m_pfnProjection = nullptr;

 private:
  friend bool InitRasterContext(RasterContext* ctx, u32 n);
  friend void DestroyRasterContext(RasterContext* ctx);
  friend void BindRenderTargetPlanes(RasterContext* ctx, ICRenderSurface* target);
  friend bool BindCompiledShader(RasterContext* ctx, const CompiledShader* record);
  friend void BindSpanFunction(RasterContext* ctx, RasterSpanFn fn);

  template <typename T>
  T* Record(u32 offset) {
    static_assert(alignof(T) <= 4);
    return std::launder(reinterpret_cast<T*>(m_block + offset));
  }
  // Frees the tables, the pool and the bitmap manager and clears their words.
  void ReleaseResources();
  // Clears the plane words and unregisters the planes.
  void UnbindPlanes();

  alignas(16) unsigned char m_block[kBytes];
  RasterAddressMap m_map;
  CInterpolantFetcher m_fetcher;
  TBitmapManager* m_pBitmapManager = nullptr;
  u16* m_pMantissa = nullptr;
  u32* m_pReciprocal = nullptr;
  u8* m_pShift = nullptr;
  u16* m_pCos = nullptr;
  u32* m_pSqrt = nullptr;
  u32* m_pPool = nullptr;
  i32 m_poolCapacity = 0;
  u32 m_planeFormat[3] = {};
  const CompiledShader* m_pShaderRecord = nullptr;
  RasterSpanFn m_pfnSpan = nullptr;
};

// Prepares the context for drawing with a pool of n * 20 words (the graphics
// front passes 100): the fixed words, the reciprocal, mantissa and shift,
// cosine and square-root tables, the bitmap manager, the pool, depth test and
// write on, no shader. False when an allocation fails (or n * 20 words do not
// fit 32 bits); the context then holds nothing and is not initialised. A
// context initialised before is released first.
bool InitRasterContext(RasterContext* ctx, u32 n);
// Makes InitRasterContext's allocations fail, so that its failure path can
// be exercised: the next `count` of them (the five tables, the bitmap
// manager and the pool, in that order) succeed and every later one fails. A
// negative count removes the limit (the default).
void SetRasterAllocationBudget(i32 count);
// Frees what InitRasterContext set up and unbinds planes, shader and
// texture blocks; the 2-D and 3x4 stacks stay as they are. Safe to repeat.
void DestroyRasterContext(RasterContext* ctx);

// Binds the colour, depth and stencil planes of the render target into the
// context (first-row address and pitch each; 0 and 0 for a plane the target
// lacks or that has no memory). The plane words are cleared and nothing is
// bound when there is no target, when it has no memory planes (flag
// ICRS_Flag_TargetSoftware), or when its stencil plane is not RSBFormat_S8:
// a draw then draws nothing.
void BindRenderTargetPlanes(RasterContext* ctx, ICRenderSurface* target);
// The same with the graphics front's current target (the render-surface
// graphics link; none without a link).
void BindRenderTargetPlanes(RasterContext* ctx);

// Makes the record the context's span code (interpreted: the direct-call
// flag is cleared) with its interpolant count, second count, attribute words
// 29 and 28, depth interpolant index and primitive mode. Null binds no span
// code (counts 0, depth index -1, mode 1) and gives true. A record whose
// values the rasteriser cannot carry is refused: the context is left with no
// span code, as for null, and the result is false. Refused: a primitive mode
// outside 1..4, a negative count, more than 6 interpolants in modes 1-2, more
// than 20 interpolants and second interpolants together in modes 3-4, a
// vertex record that does not fit the pool, a depth slot whose register is
// not one of the interpolants.
bool BindCompiledShader(RasterContext* ctx, const CompiledShader* record);
// Makes a host function the span code (direct call). The counts and the mode
// are left as they are.
void BindSpanFunction(RasterContext* ctx, RasterSpanFn fn);

// Cosine and sine (16.16) of an angle in 1024ths of a turn (256 per
// quadrant; negative angles wrap). Without tables both are 0.
void LookupCosSin(const RasterContext* ctx, i32 angle, i32* cosOut, i32* sinOut);

// The reciprocal of a divisor d: q / d in 16.16 is FixedMulShift(r, q, shift).
// Divisors above 4095 are reduced by k halvings (rounded) and shift = k + 14;
// a shift above 30 is brought back to 30 by shifting r right by the excess.
// A negative divisor negates r; 0 (or no tables) gives r = 0.
struct RasterReciprocal {
  i32 r;
  i32 shift;
};
RasterReciprocal LookupReciprocal(const RasterContext* ctx, i32 d);
// q / d in 16.16 through the reciprocal table.
i32 RasterDivide(const RasterContext* ctx, i32 q, i32 d);
