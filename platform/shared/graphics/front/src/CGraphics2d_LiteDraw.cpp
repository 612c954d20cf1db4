// The draws of the 2-D renderer: images (Blit) and primitives
// (DrawPrimitives), the state check and the choice of the blit operation or
// the compiled shader.
//
// Every draw works on the target of the graphics front, locked for the
// draw. An untransformed draw (the top transform a pure translation) calls
// the matching blit operation on the locked pixels after clipping to the
// effective clip rectangle; anything else goes through the rasteriser, which
// clips to the same rectangle. Blit operations never clip, so every
// rectangle and line handed to one lies inside the target: the effective
// clip is cut to the target's current size at each draw.
#include <utility>

#include "CApp.h"
#include "CGraphics2d_Lite.h"
#include "CInterpolantFetcher.h"
#include "CRenderSurface.h"
#include "CResource.h"
#include "CResourceManager.h"
#include "CResourceShader.h"
#include "CShader_MGL.h"
#include "Debug.h"
#include "ICGraphics.h"
#include "RSBFormat.h"
#include "RasterContext.h"
#include "RasterPolygon.h"
#include "RasterScan.h"
#include "Transform2x3.h"

namespace {

// The value 1.0 in 16.16 fixed point.
constexpr i32 kFixedOne = 0x10000;

// The colour alpha range in which primitives blend (below and above it they
// draw as opaque colours when the state follows the format).
constexpr i32 kBlendAlphaLow = 0x170A;
// This bound is exclusive and kBlendAlphaLow is inclusive (see DrawPrimitives). Both are compared
// with CColor::m_a directly.
constexpr i32 kBlendAlphaHigh = 0xFAE2;

// The constant-alpha register of compiled shaders.
constexpr u32 kConstantAlphaRegister = 96;

// A value in whole pixels as 16.16 (wrapping, never undefined).
i32 ToFixed(i32 v) { return static_cast<i32>(static_cast<u32>(v) << 16); }

bool IsPureTranslation(const Transform2x3& t) {
  // The test is exact equality, so a matrix even slightly off the identity sends the draw through
  // the rasteriser.
  return t.a == kFixedOne && t.b == 0 && t.c == 0 && t.d == kFixedOne;
}

CRenderSurface* FrontTarget() {
  ICGraphics* graphics = ICGraphics::GetInstance();
  return graphics != nullptr ? graphics->GetTargetSurface() : nullptr;
}

// Bits per texel of an image format as the rasteriser reads it.
u32 TexelBits(u32 format) {
  // The 16-entry palette formats pack two texels per byte. Every other format is its byte size
  // times 8; for example, 4 bytes give 32 bits.
  switch (format) {
    case RSBFormat_P16X8R8G8B8:
    case RSBFormat_P16A8R8G8B8: return 4;
    default: return RSBFormat_GetBytesPerPixel(format) * 8;
  }
}

u32 PaletteEntries(u32 format) {
  // A result of 0 means no palette, and Blit then unbinds the texture palette.
  switch (format) {
    case RSBFormat_P16X8R8G8B8:
    case RSBFormat_P16A8R8G8B8: return 16;
    case RSBFormat_P256X8R8G8B8:
    case RSBFormat_P256A8R8G8B8: return 256;
    default: return 0;
  }
}

// Fits the colour alpha into the constant register's range; for example, -5 becomes 0 and 0x12345
// becomes 0xFFFF.
u32 ClampAlpha(i32 a) { return static_cast<u32>(a < 0 ? 0 : (a > 0xFFFF ? 0xFFFF : a)); }

// The vertex fetch of a vertex source: the fetcher's element type, shift and
// stride. Only x and y are fetched. Not usable: an unknown type key, fewer
// than two components, no data, a stride the fetcher cannot step.
struct VertexFetch {
  // m_shift makes the fetched values 16.16: Int8 and Int16 coordinates are shifted left by 16,
  // while Fixed ones are already 16.16. m_stride is a byte, so the largest step is 255.
  bool m_ok = false;
  u8 m_type = 0;
  i8 m_shift = 0;
  u8 m_stride = 0;
};

VertexFetch DescribeVertices(u32 components, u32 typeKey, u32 stride, const void* data) {
  VertexFetch f;
  u32 bytes = 0;
  switch (typeKey) {
    case G2dVertexType_Int8:
      f.m_type = FetchType_S8;
      f.m_shift = 16;
      bytes = 1;
      break;
    case G2dVertexType_Int16:
      f.m_type = FetchType_S16;
      f.m_shift = 16;
      bytes = 2;
      break;
    case G2dVertexType_Fixed:
      f.m_type = FetchType_32;
      f.m_shift = 0;
      bytes = 4;
      break;
    default: return f;
  }
  if (components < 2 || data == nullptr) return f;
  // A stride of 0 means tightly packed vertices, so the step is the element size times the number
  // of components; for example, Int16 with 2 components steps 4 bytes and Fixed with 3 steps 12.
  // The u64 keeps a huge component count from wrapping.
  const u64 step = stride != 0 ? stride : static_cast<u64>(bytes) * components;
  // A step the u8 stride cannot hold makes the source unusable rather than truncated.
  if (step > 0xFF) return f;
  f.m_stride = static_cast<u8>(step);
  f.m_ok = true;
  return f;
}

// The same for the renderer's vertex source.
template <class Source>
VertexFetch DescribeVertices(const Source& source) {
  // Lets each draw check the stored vertex source the same way, just before it reads the data.
  return DescribeVertices(source.m_components, source.m_typeKey, source.m_stride, source.m_data);
}

// Calls pair(a, b) with the fetched (x, y) of each whole pair of vertices
// from first on; an odd trailing vertex is not read.
template <class Pair>
void ForEachVertexPair(const void* data, const VertexFetch& fetch, i32 first, i32 count, Pair pair) {
  CInterpolantFetcher fetcher;
  fetcher.Setup(data, 2, fetch.m_type, fetch.m_shift, 0, fetch.m_stride);
  // The end is computed in i64 so that first + count cannot overflow. For example, first 0 with
  // count 5 yields pairs (0,1) and (2,3), and vertex 4 is not read.
  const i64 end = static_cast<i64>(first) + count;
  for (i64 i = first; i + 1 < end; i += 2) {
    u32 a[2] = {};
    u32 b[2] = {};
    fetcher.FetchVertex(a, static_cast<u32>(i), nullptr);
    fetcher.FetchVertex(b, static_cast<u32>(i + 1), nullptr);
    pair(a, b);
  }
}

// Reads the target's size and sets the rasteriser up for a flat draw over
// all of it: the viewport at that size, no perspective, no depth test or
// write. False when the size cannot be read.
bool BeginFlatDraw(RasterContext* ctx, CRenderSurface* target, u32* width, u32* height) {
  // On failure the rasteriser state is left as it was.
  if (!target->GetSize(width, height)) return false;
  ctx->SetViewport(0, 0, static_cast<i32>(*width), static_cast<i32>(*height));
  ctx->SetPerspectiveFlag(0);
  ctx->SetDepthTest(0);
  ctx->SetDepthWrite(0);
  return true;
}

// Holds the lock of a surface for one scope.
class SurfaceLock {
 public:
  SurfaceLock(ICRenderSurface* surface, u32 flags, const CRect* rect) : m_surface(surface) {
    // A failed lock leaves Bits() null, which is the test every caller makes. The destructor
    // unlocks only what was locked, and because copying is deleted the unlock happens once.
    m_locked = surface->Lock(&m_bits, &m_pitch, flags, rect);
    if (!m_locked) m_bits = nullptr;
  }
  ~SurfaceLock() {
    if (m_locked) m_surface->Unlock();
  }
  SurfaceLock(const SurfaceLock&) = delete;
  SurfaceLock& operator=(const SurfaceLock&) = delete;

  u8* Bits() const { return static_cast<u8*>(m_bits); }
  i32 Pitch() const { return m_pitch; }
  // The locked pixel (x, y) of a format with bpp bytes a pixel.
  u8* At(i32 x, i32 y, u32 bpp) const { return Bits() + static_cast<i64>(x) * bpp + static_cast<i64>(y) * m_pitch; }

 private:
  ICRenderSurface* m_surface;
  void* m_bits = nullptr;
  i32 m_pitch = 0;
  bool m_locked = false;
};

// A shader resource fetched for one draw and given back after it.
class ShaderResource {
 public:
  explicit ShaderResource(u32 id) {
    CResourceManager* manager = CApp::GetResourceManager();
    // Id 0 means no default shader, and no lookup is made.
    if (id == 0 || manager == nullptr) return;
    manager->GetResourceByHandle(id, &m_resource);
    // Only a CResourceShader yields a shader. Any other resource found is still released in the
    // destructor, so callers use Get() only within this object's scope.
    if (m_resource != nullptr && m_resource->GetClassId() == ClassId_CResourceShader) {
      m_shader = static_cast<CResourceShader*>(m_resource)->GetShader();
    }
  }
  ~ShaderResource() {
    CResourceManager* manager = CApp::GetResourceManager();
    if (m_resource != nullptr && manager != nullptr) manager->ReleaseResource(&m_resource);
  }
  ShaderResource(const ShaderResource&) = delete;
  ShaderResource& operator=(const ShaderResource&) = delete;

  ICShader* Get() const { return m_shader; }

 private:
  CResource* m_resource = nullptr;
  ICShader* m_shader = nullptr;
};

}  // namespace

// ---------------------------------------------------------------------------
// State check and look-ups

bool CGraphics2d_Lite::ValidateState(bool primitive, G2dDrawStates* out) {
  // Each state is read from its stack's top entry, and an empty stack fails the check. The stacks
  // are not changed; only the copy below is adjusted.
  const bool* colourKey = m_as.m_colorKeyTest.m_ptr > 0 ? m_as.m_colorKeyTest.Top() : nullptr;
  const bool* alphaTest = m_as.m_alphaTest.m_ptr > 0 ? m_as.m_alphaTest.Top() : nullptr;
  const bool* blend = m_as.m_blend.m_ptr > 0 ? m_as.m_blend.Top() : nullptr;
  const u32* function = m_as.m_blendFunction.m_ptr > 0 ? m_as.m_blendFunction.Top() : nullptr;
  if (colourKey == nullptr || alphaTest == nullptr || blend == nullptr || function == nullptr) return false;

  G2dDrawStates s;
  s.m_colorKey = *colourKey;
  s.m_alphaTest = *alphaTest;
  s.m_blend = *blend;
  s.m_blendFunction = *function;

  // This test runs on the stored values, before the blend adjustments below.
  const bool unsupported = (s.m_colorKey && s.m_alphaTest) ||
                           (s.m_colorKey && s.m_blend && s.m_blendFunction == G2dBlend_SrcAlphaInvSrcAlphaAdd);
  if (unsupported) {
    DebugPrintf("Warning: Graphics2d's state is configured to an unsupported arrangement.");
    return false;
  }
  if (s.m_blend) {
    // Primitives have no constant alpha of their own: the colour's alpha is
    // the source alpha.
    if (primitive && s.m_blendFunction == G2dBlend_ConstAlphaInvConstAlphaAdd) {
      s.m_blendFunction = G2dBlend_SrcAlphaInvSrcAlphaAdd;
    }
    if (s.m_blendFunction == G2dBlend_SrcAlphaInvSrcAlphaAdd) {
      s.m_alphaTest = true;
    } else if (s.m_blendFunction == G2dBlend_ConstAlphaInvConstAlphaAdd) {
      s.m_alphaTest = false;
    }
  }
  if (out != nullptr) *out = s;
  return true;
}

u32 CGraphics2d_Lite::SelectDefaultShader(bool colourKey, bool alphaTest, bool blend, u32 blendFunction) {
  // The result is a shader resource id. 0 leaves the quad path of Blit without a shader, so
  // nothing is rendered there. Without blending, alpha testing gives 0, and otherwise the result
  // is ColorKey or Copy. With blending, ConstAlphaInvConstAlphaAdd gives ColorKeyConstAlpha only
  // with colour keying, other valid functions give 0, and out-of-range values give Copy.
  if (!blend) {
    if (alphaTest) return 0;
    return colourKey ? G2dShader_ColorKey : G2dShader_Copy;
  }
  if (blendFunction == G2dBlend_ConstAlphaInvConstAlphaAdd) return colourKey ? G2dShader_ColorKeyConstAlpha : 0;
  if (blendFunction < G2dBlend_Count) return 0;
  return G2dShader_Copy;
}

u32 CGraphics2d_Lite::GetBlitBlendMode(bool blend, u32 blendFunction) {
  if (!blend || blendFunction >= G2dBlend_Count) return BlitBlend_None;
  // Valid functions are shifted up by one; for example, function 0 gives 1 and function 4 gives 5.
  return blendFunction + 1;
}

BlitOpFn CGraphics2d_Lite::LookupBlitOp(u32 srcFormat, u32 dstFormat, const G2dDrawStates& states, u32 kind) {
  const u32 colourKeyMode = states.m_colorKey ? BlitColorKey_On : BlitColorKey_Off;
  const u32 alphaTest = states.m_alphaTest ? 1 : 0;
  const u32 blendMode = GetBlitBlendMode(states.m_blend, states.m_blendFunction);
  // This is a one-entry cache keyed on all six fields. A hit returns the stored operation,
  // including a null one, without searching again.
  BlitOpDesc& q = m_blitQuery;
  if (q.m_srcFormat == srcFormat && q.m_dstFormat == dstFormat && q.m_colorKeyMode == colourKeyMode &&
      q.m_alphaTest == alphaTest && q.m_blendMode == blendMode && q.m_kind == kind) {
    return q.m_op;
  }
  // On a miss the whole descriptor is cleared first, so no field from the previous query reaches
  // FindBlitOp.
  q = BlitOpDesc{};
  q.m_srcFormat = srcFormat;
  q.m_dstFormat = dstFormat;
  q.m_colorKeyMode = colourKeyMode;
  q.m_alphaTest = alphaTest;
  q.m_blendMode = blendMode;
  q.m_kind = kind;
  FindBlitOp(&q);
  return q.m_op;
}

void CGraphics2d_Lite::PrepareRasterDraw(CRenderSurface* target, u32 targetHeight, const CRect& clip) {
  RasterContext* ctx = m_pRasterContext;
  BindRenderTargetPlanes(ctx, target);
  ctx->SetSurfaceHeight(static_cast<i32>(targetHeight));
  // The rectangle is passed as x from, x to, y from, y to in 16.16, with the far edges at x + w
  // and y + h. For example, the clip {10, 20, 100, 50} becomes 0xA0000, 0x6E0000, 0x140000 and
  // 0x460000.
  ctx->SetClip(ToFixed(clip.x), ToFixed(clip.x + clip.w), ToFixed(clip.y), ToFixed(clip.y + clip.h));
}

// ---------------------------------------------------------------------------
// Images

void CGraphics2d_Lite::Blit(ICRenderSurface* source, u32 flip, const CRect* sourceRect) {
  CRenderSurface* src = dynamic_cast<CRenderSurface*>(source);
  // Only a CRenderSurface that has been created can be drawn.
  if (src == nullptr || (src->m_flags & ICRS_Flag_Created) == 0) return;
  RasterContext* ctx = m_pRasterContext;
  if (ctx == nullptr) return;
  CRenderSurface* target = FrontTarget();
  if (target == nullptr) return;
  // The target stays locked for the whole Blit and is unlocked on every return path.
  const SurfaceLock targetLock(target, 0, nullptr);
  if (targetLock.Bits() == nullptr) return;

  u32 targetWidth = 0, targetHeight = 0, sourceWidth = 0, sourceHeight = 0;
  if (!target->GetSize(&targetWidth, &targetHeight) || !src->GetSize(&sourceWidth, &sourceHeight)) return;
  const u32 dstFormat = target->GetFormat();
  const u32 srcFormat = src->GetFormat();
  // The top transform is copied so that later changes to the stack do not affect this draw.
  const Transform2x3 top = *ctx->GetTransformStack()->Top();
  const bool pure = IsPureTranslation(top);

  // colourKey is passed as true, so for a format without alpha colour keying is switched on. This
  // change stays in the state stacks after the draw.
  if (IsEnabled(G2dState_ConfigStateBasedOnSrcFormat)) ConfigStateBasedOnSrcFormat(srcFormat, true);
  G2dDrawStates states;
  if (!ValidateState(false, &states)) return;

  // The default source rectangle is the whole image, clamped to fit i16.
  const CRect whole{0, 0, static_cast<i16>(sourceWidth > 0x7FFF ? 0x7FFF : sourceWidth),
                    static_cast<i16>(sourceHeight > 0x7FFF ? 0x7FFF : sourceHeight)};
  const CRect& rect = sourceRect != nullptr ? *sourceRect : whole;
  const u8 flipH = (flip & G2dFlip_Horizontal) != 0 ? 1 : 0;
  const u8 flipV = (flip & G2dFlip_Vertical) != 0 ? 1 : 0;
  const CRect clip = DrawClip(targetWidth, targetHeight);
  const G2dColorEntry* colour = m_as.m_color.Top();
  if (colour == nullptr) return;

  // A palette image needs its palette.
  if (RSBFormat_IsPalette(srcFormat) && src->GetPalette() == nullptr) return;

  // The direct path is taken only when no custom shader is in use and the transform is a pure
  // translation.
  if (m_useShader == 0 && pure) {
    // Direct: the blit operation on the locked pixels.
    const u32 bpp = RSBFormat_GetBytesPerPixel(dstFormat);
    if (bpp == 0) return;
    // The shift keeps only whole pixels and rounds down; for example, tx 0x18000 (1.5) gives 1 and
    // -0x8000 (-0.5) gives -1.
    i32 x = top.tx >> 16;
    i32 y = top.ty >> 16;
    i32 sx = rect.x, sy = rect.y, w = rect.w, h = rect.h;
    // The destination position, the source origin and the size are clipped together, and the flips
    // are passed as well.
    const u32 result = ClipBlitRect(&x, &y, clip.x, clip.y, clip.w, clip.h, &sx, &sy, &w, &h, flipH, flipV);
    if ((result & BlitClip_Draw) == 0) return;
    // The clipped source origin must fit the i16 fields of the lock rectangle.
    if (sx < -0x8000 || sx > 0x7FFF || sy < -0x8000 || sy > 0x7FFF) return;
    const CRect lockRect{static_cast<i16>(sx), static_cast<i16>(sy), static_cast<i16>(w), static_cast<i16>(h)};
    // Only the clipped part of the source is locked, so its bits start at (sx, sy).
    const SurfaceLock sourceLock(src, 1, &lockRect);
    if (sourceLock.Bits() == nullptr) return;

    BlitDesc desc;
    desc.m_dstPitch = static_cast<i16>(targetLock.Pitch());
    desc.m_pDst = targetLock.At(x, y, bpp);
    desc.m_srcPitch = static_cast<i16>(sourceLock.Pitch());
    desc.m_pSrc = sourceLock.Bits();
    desc.m_pPalette = src->GetPalette();
    desc.m_paletteCount = src->GetPaletteCount();
    desc.m_width = w;
    desc.m_height = h;
    desc.m_flipH = flipH;
    desc.m_flipV = flipV;
    // The colour's 8-bit alpha is what the constant-alpha operations use.
    desc.m_alpha = colour->m_color.GetA8();
    const BlitOpFn op = LookupBlitOp(srcFormat, dstFormat, states, BlitKind_Buffer);
    // A null operation, meaning no blit for this combination of formats and states, draws nothing.
    if (op) op(&desc);
    return;
  }

  // Through the rasteriser: a textured quad with a compiled shader.
  if (rect.w <= 0 || rect.h <= 0) return;
  ctx->SetViewport(0, 0, static_cast<i32>(targetWidth), static_cast<i32>(targetHeight));
  ctx->SetPoolUsed(0);
  ctx->SetPerspectiveFlag(0);
  ctx->SetDepthTest(0);
  ctx->SetDepthWrite(0);

  // The whole source is locked, because the texture covers the whole image.
  const SurfaceLock sourceLock(src, 1, nullptr);
  if (sourceLock.Bits() == nullptr) return;
  const i32 srcPitch = sourceLock.Pitch();
  // Rows must be unpadded: the row size computed from the texel bits must equal the pitch. For
  // example, a 100-wide A8R8G8B8 source needs a pitch of 400 or -400, and a 15-wide 16-entry
  // palette source needs (60 + 7) / 8 = 8 bytes.
  const u64 rowBytes = (static_cast<u64>(sourceWidth) * TexelBits(srcFormat) + 7) / 8;
  const u64 absPitch = static_cast<u64>(srcPitch < 0 ? -static_cast<i64>(srcPitch) : srcPitch);
  ASSERT_TEXT(rowBytes == absPitch, "tu0.b.width * tu0.bpp == CMath::Abs( srcPitch )");
  // The size of the texture level is handed over as a u32, so it must fit.
  if (rowBytes != absPitch || sourceHeight == 0 || absPitch * sourceHeight > 0xFFFFFFFFull) return;

  PrepareRasterDraw(target, targetHeight, clip);

  // Texture unit 0: the whole source, rows from the lowest address up.
  TextureUnit* tu0 = ctx->GetTextureUnit(0);
  // With a negative pitch the locked bits are the first row but the highest address. For example,
  // with a height of 4 and a pitch of -400 the lowest row is 1200 bytes below the bits.
  const u8* lowest = srcPitch < 0 ? sourceLock.Bits() + static_cast<i64>(srcPitch) * (sourceHeight - 1)
                                  : sourceLock.Bits();
  tu0->b.format = srcFormat;
  tu0->b.flags = 0;
  tu0->b.width = sourceWidth;
  tu0->b.height = sourceHeight;
  tu0->b.levelKind = 0;
  tu0->bpp = RSBFormat_GetBytesPerPixel(srcFormat);
  tu0->formatBits = (srcFormat & 0x700) >> 8;
  tu0->mode[0] = 0;                      // nearest texel
  tu0->mode[1] = RasterAddress_Clamp;    // clamped to the edges
  // Any binding failure skips the draw, but the unbinding after this block still runs.
  bool bound = ctx->SetTextureLevel(0, 0, lowest, static_cast<u32>(absPitch * sourceHeight));
  const u32 entries = PaletteEntries(srcFormat);
  if (entries != 0) {
    const u32 available = src->GetPaletteCount();
    // The palette must hold at least as many entries as the format indexes.
    bound = bound && available >= entries && ctx->SetTexturePalette(0, src->GetPalette(), entries);
  } else {
    ctx->SetTexturePalette(0, nullptr, 0);
  }

  if (bound) {
    // Texture coordinates of the corners; v runs in memory rows.
    const i32 sourceH = static_cast<i32>(sourceHeight);
    // For example, with a source height of 100 and a rect with y 10 and h 20, the two swaps below
    // leave v0 at 10 and v1 at 30 for a positive pitch. For a negative pitch they leave 90 and 70,
    // because memory rows then run upward from the image's bottom.
    i32 u0 = ToFixed(rect.x);
    i32 u1 = ToFixed(rect.x + rect.w);
    i32 v0, v1;
    if (srcPitch >= 0) {
      v0 = ToFixed(rect.y + rect.h);
      v1 = ToFixed(rect.y);
    } else {
      v0 = ToFixed(sourceH - (rect.y + rect.h));
      v1 = ToFixed(sourceH - rect.y);
    }
    if (flipH) std::swap(u0, u1);
    if (flipV) std::swap(v0, v1);
    std::swap(v0, v1);  // the UpperLeft origin
    const i32 u[4] = {u0, u0, u1, u1};
    // The corners run left-top, left-bottom, right-bottom and right-top of the unflipped source
    // rectangle.
    const i32 v[4] = {v0, v1, v1, v0};

    // The 16-bit colour alpha, clamped, feeds the constant-alpha register.
    ctx->SetConstantRegister(kConstantAlphaRegister, ClampAlpha(colour->m_color.m_a));

    // A default shader is fetched only when no custom shader is in use; otherwise id 0 makes the
    // fetch a no-op.
    ShaderResource resource(m_useShader != 0 ? 0
                                             : SelectDefaultShader(states.m_colorKey, states.m_alphaTest,
                                                                   states.m_blend, states.m_blendFunction));
    ICShader* shader = m_useShader != 0 ? m_pShader : resource.Get();
    // Only CShader_MGL shaders can be drawn. The compiled variant is chosen for this pair of
    // destination and source formats.
    CShader_MGL* mgl = dynamic_cast<CShader_MGL*>(shader);
    if (mgl != nullptr) {
      mgl->SelectCompiled(static_cast<i32>(dstFormat), static_cast<i32>(srcFormat), 2, 0, -1, 0);
      // The chosen program is kept in m_pCompiled, which ShutdownSoftware clears.
      m_pCompiled = mgl->GetCurrent();
      if (m_pCompiled != nullptr) {
        BindCompiledShader(ctx, m_pCompiled);
        // The quad is drawn only if binding produced span code; its size is the source rectangle
        // in 16.16.
        if (ctx->HasSpanCode()) RenderTexturedQuad(ctx, ToFixed(rect.w), ToFixed(rect.h), u, v, 0);
      }
    }
  }

  // Nothing of this draw stays bound once the source is unlocked.
  BindCompiledShader(ctx, nullptr);
  // The texture level and palette still point into the source's locked pixels, so they are cleared
  // before the lock ends.
  ctx->SetTextureLevel(0, 0, nullptr, 0);
  ctx->SetTexturePalette(0, nullptr, 0);
  BindRenderTargetPlanes(ctx, nullptr);
}

// ---------------------------------------------------------------------------
// Primitives

void CGraphics2d_Lite::DrawPrimitives(u32 type, i32 first, i32 count) {
  // Primitives always go through the raster context, even on their direct paths, so without one
  // nothing is drawn.
  if (m_pRasterContext == nullptr) return;
  if (IsEnabled(G2dState_ConfigStateBasedOnSrcFormat)) {
    const G2dColorEntry* colour = m_as.m_color.Top();
    const i32 a = colour != nullptr ? colour->m_color.m_a : 0xFFFF;
    // A colour alpha from kBlendAlphaLow up to, but not including, kBlendAlphaHigh counts as an
    // A8R8G8B8 source, which turns on blending with SrcAlphaInvSrcAlphaAdd. Any other alpha counts
    // as X8R8G8B8, which switches colour keying, alpha testing and blending off. A missing colour
    // counts as 0xFFFF.
    const u32 f = (a >= kBlendAlphaLow && a < kBlendAlphaHigh) ? RSBFormat_A8R8G8B8 : RSBFormat_X8R8G8B8;
    ConfigStateBasedOnSrcFormat(f, false);
  }
  CRenderSurface* target = FrontTarget();
  if (target == nullptr) return;
  // Rect lists use the direct fill only for a pure translation. Unknown primitive types draw
  // nothing.
  switch (type) {
    case Primitive_LineList: DrawLineList(target, first, count); break;
    case Primitive_Polygon: DrawPolygonOrRects(target, type, first, count); break;
    case Primitive_RectList: {
      const Transform2x3* top = m_pRasterContext->GetTransformStack()->Top();
      if (IsPureTranslation(*top)) {
        DrawRectListDirect(target, first, count);
      } else {
        DrawPolygonOrRects(target, type, first, count);
      }
      break;
    }
    default: break;
  }
}

void CGraphics2d_Lite::DrawLineList(CRenderSurface* target, i32 first, i32 count) {
  RasterContext* ctx = m_pRasterContext;
  const SurfaceLock targetLock(target, 0, nullptr);
  if (targetLock.Bits() == nullptr) return;
  u32 targetWidth = 0, targetHeight = 0;
  // This also returns when the target's size cannot be read, before any state is checked.
  if (!BeginFlatDraw(ctx, target, &targetWidth, &targetHeight)) return;
  const Transform2x3 top = *ctx->GetTransformStack()->Top();
  const bool pure = IsPureTranslation(top);
  const VertexFetch fetch = DescribeVertices(m_vertexSource);
  const u32 dstFormat = target->GetFormat();
  G2dDrawStates states;
  if (!ValidateState(true, &states)) return;
  const G2dColorEntry* colour = m_as.m_color.Top();
  if (colour == nullptr) return;

  // The line operation is looked up for both paths, because RenderLineList also receives it.
  const BlitOpFn op = LookupBlitOp(RSBFormat_A8R8G8B8, dstFormat, states, BlitKind_Line);
  // A line needs two vertices, so fewer than two draws nothing.
  if (!op || !fetch.m_ok || first < 0 || count < 2) return;
  const CRect clip = DrawClip(targetWidth, targetHeight);

  if (pure) {
    const u32 bpp = RSBFormat_GetBytesPerPixel(dstFormat);
    if (bpp == 0) return;
    const i32 dx = top.tx >> 16;
    const i32 dy = top.ty >> 16;
    // Each vertex pair is one line, given as a start point and a delta. For example, with dx 5, a
    // at (0, 0) and b at (10, 3), the line starts at (5, 0) with a delta of (10, 3).
    ForEachVertexPair(m_vertexSource.m_data, fetch, first, count, [&](const u32* a, const u32* b) {
      i32 x = dx + (static_cast<i32>(a[0]) >> 16);
      i32 y = dy + (static_cast<i32>(a[1]) >> 16);
      i32 ex = dx + (static_cast<i32>(b[0]) >> 16) - x;
      i32 ey = dy + (static_cast<i32>(b[1]) >> 16) - y;
      // ClipLine moves the start and shortens the delta so the whole line lies inside the clip.
      if ((ClipLine(&x, &y, clip.x, clip.y, clip.w, clip.h, &ex, &ey) & BlitClip_Draw) == 0) return;
      BlitLineDesc desc;
      desc.m_dstPitch = static_cast<i16>(targetLock.Pitch());
      desc.m_pDst = targetLock.At(x, y, bpp);
      desc.m_colorFormat = RSBFormat_A8R8G8B8;
      desc.m_pColor = colour;
      desc.m_dx = ex;
      desc.m_dy = ey;
      op(&desc);
    });
    return;
  }

  // The rasteriser path draws without a compiled shader, in the flat colour, reading the vertices
  // with the same fetch settings that DescribeVertices checked.
  ctx->SetPoolUsed(0);
  BindCompiledShader(ctx, nullptr);
  PrepareRasterDraw(target, targetHeight, clip);
  const CColor& c = colour->m_color;
  ctx->SetColor(c.GetA8(), c.GetR8(), c.GetG8(), c.GetB8());
  ctx->GetFetcher()->Setup(m_vertexSource.m_data, 2, fetch.m_type, fetch.m_shift, 0, fetch.m_stride);
  RenderLineList(ctx, first, count, op, 0);
  // The target planes are unbound before the target lock is released.
  BindRenderTargetPlanes(ctx, nullptr);
}

void CGraphics2d_Lite::DrawPolygonOrRects(CRenderSurface* target, u32 type, i32 first, i32 count) {
  RasterContext* ctx = m_pRasterContext;
  const SurfaceLock targetLock(target, 0, nullptr);
  if (targetLock.Bits() == nullptr) return;
  u32 targetWidth = 0, targetHeight = 0;
  if (!BeginFlatDraw(ctx, target, &targetWidth, &targetHeight)) return;
  const VertexFetch fetch = DescribeVertices(m_vertexSource);
  G2dDrawStates states;
  if (!ValidateState(true, &states)) return;
  const G2dColorEntry* colour = m_as.m_color.Top();
  // A polygon needs at least one vertex, and a usable colour and vertex source.
  if (colour == nullptr || !fetch.m_ok || first < 0 || count < 1) return;
  const CRect clip = DrawClip(targetWidth, targetHeight);

  ctx->SetPoolUsed(0);
  BindCompiledShader(ctx, nullptr);
  // Every span is filled with the solid flat colour set below.
  BindSpanFunction(ctx, FillSpanSolid);
  ctx->SetPrimitiveMode(4);
  PrepareRasterDraw(target, targetHeight, clip);
  const CColor& c = colour->m_color;
  ctx->SetColor(c.GetA8(), c.GetR8(), c.GetG8(), c.GetB8());
  ctx->GetFetcher()->Setup(m_vertexSource.m_data, 2, fetch.m_type, fetch.m_shift, 0, fetch.m_stride);
  // Polygons and transformed rect lists share this setup; only the rasteriser call differs.
  if (type == Primitive_Polygon) {
    RenderPolygon(ctx, first, count, 0);
  } else {
    RenderRectList(ctx, first, static_cast<u32>(count), 0);
  }
  // No shader or target planes stay bound once the target is unlocked.
  BindCompiledShader(ctx, nullptr);
  BindRenderTargetPlanes(ctx, nullptr);
}

void CGraphics2d_Lite::DrawRectListDirect(CRenderSurface* target, i32 first, i32 count) {
  RasterContext* ctx = m_pRasterContext;
  const SurfaceLock targetLock(target, 0, nullptr);
  if (targetLock.Bits() == nullptr) return;
  u32 targetWidth = 0, targetHeight = 0;
  if (!BeginFlatDraw(ctx, target, &targetWidth, &targetHeight)) return;
  const Transform2x3 top = *ctx->GetTransformStack()->Top();
  const VertexFetch fetch = DescribeVertices(m_vertexSource);
  const u32 dstFormat = target->GetFormat();
  G2dDrawStates states;
  if (!ValidateState(true, &states)) return;
  const G2dColorEntry* colour = m_as.m_color.Top();
  // Each rectangle takes two vertices, so fewer than two draws nothing.
  if (colour == nullptr || !fetch.m_ok || first < 0 || count < 2) return;
  const u32 bpp = RSBFormat_GetBytesPerPixel(dstFormat);
  if (bpp == 0) return;
  const CRect clip = DrawClip(targetWidth, targetHeight);
  // The fill operation may be null, which is checked only after clipping, for each rectangle.
  const BlitOpFn op = LookupBlitOp(RSBFormat_A8R8G8B8, dstFormat, states, BlitKind_FillRect);

  const i32 dx = top.tx >> 16;
  const i32 dy = top.ty >> 16;
  // Each pair gives opposite corners, and the size is the second minus the first. For example,
  // with dx 1, a at (2, 3) and b at (12, 8), the fill is at (3, 3) with a size of 10 x 5.
  ForEachVertexPair(m_vertexSource.m_data, fetch, first, count, [&](const u32* a, const u32* b) {
    const i32 x1 = static_cast<i32>(a[0]) >> 16;
    const i32 y1 = static_cast<i32>(a[1]) >> 16;
    i32 w = (static_cast<i32>(b[0]) >> 16) - x1;
    i32 h = (static_cast<i32>(b[1]) >> 16) - y1;
    i32 x = dx + x1;
    i32 y = dy + y1;
    // sx and sy only satisfy ClipBlitRect; a fill has no source.
    i32 sx = 0, sy = 0;
    if ((ClipBlitRect(&x, &y, clip.x, clip.y, clip.w, clip.h, &sx, &sy, &w, &h, 0, 0) & BlitClip_Draw) == 0) return;
    if (!op) return;
    BlitFillDesc desc;
    desc.m_dstPitch = static_cast<i16>(targetLock.Pitch());
    // The destination pointer is computed after clipping, so it lies inside the locked target.
    desc.m_pDst = targetLock.At(x, y, bpp);
    desc.m_colorFormat = RSBFormat_A8R8G8B8;
    desc.m_pColor = colour;
    desc.m_width = w;
    desc.m_height = h;
    op(&desc);
  });
}
