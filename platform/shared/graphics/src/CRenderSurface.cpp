/*
 * Builds and manages render surfaces: a surface holds up to three planes (colour, depth, stencil)
 * and either owns its colour plane or borrows one from a reference surface, in which case the
 * software surface forwards Lock, Unlock, GetFormat and GetSize to the reference. CreateFromStream
 * reads id/value pairs from a resource, resolves archive handles into pointers through the
 * resource link and hands the list to Create, which for the off-screen software surface parses it
 * and builds either from a reference image or through CreateBuffers, filling format tables for a
 * loaded image. Destroy drops the palette, planes and graphics-target registration and keeps only
 * the flags in ICRS_Mask_KeptByDestroy; creation starts with it. Clear fills planes through fill
 * operations found in the blit registry.
 */
#include "CRenderSurface.h"

#include <cstdlib>
#include <new>

#include "BlitUtil.h"
#include "CColor.h"
#include "CInputStream.h"
#include "CRenderSurfaceLinks.h"
#include "Debug.h"
#include "RSBFormat.h"

namespace {

// The capability bits of a surface's description, in flag-word positions.
u32 CapabilityFlags(const RenderSurfaceDesc& desc) {
  u32 flags = 0;
  if (desc.m_lockable) flags |= ICRS_Flag_Lockable;
  // m_targetability is the two-bit value GetDesc builds: 1 for software, 2 for hardware, 3 for
  // both.
  if (desc.m_targetability & 1) flags |= ICRS_Flag_TargetSoftware;
  if (desc.m_targetability & 2) flags |= ICRS_Flag_TargetHardware;
  if (desc.m_mipMappable) flags |= ICRS_Flag_MipMappable;
  if (desc.m_colorBufferSupport) flags |= ICRS_Flag_ColorBuffer;
  return flags;
}

// What a borrowing surface asks of its reference and keeps through the
// destruction that precedes the borrowing.
constexpr u32 kRequestFlags = ICRS_Flag_Lockable | ICRS_Flag_PowerOfTwo | ICRS_Flag_MipMappable |
                              ICRS_Flag_ColorBuffer | ICRS_Flag_DepthBuffer | ICRS_Flag_StencilBuffer;

}  // namespace

// ---------------------------------------------------------------------------
// CRenderSurface

CRenderSurface::CRenderSurface()
    : m_flags(0),
      m_pPalette(nullptr),
      m_buffer{nullptr, nullptr, nullptr},
      m_pRefImage(nullptr),
      m_paletteCount(0),
      m_givenPaletteCount(CRenderSurfaceBuffer::kPaletteEntries) {}

// Qualified so the base Destroy runs; from a destructor no override could be reached anyway.
CRenderSurface::~CRenderSurface() { CRenderSurface::Destroy(); }

// Maps a plane kind to its slot in m_buffer: 0 colour, 1 depth, 2 stencil; any other kind asserts
// and gives -1.
i32 CRenderSurface::GetBufferIdx(u32 kind) {
  switch (kind) {
    case ICRenderSurface::Color:
      return 0;
    case ICRenderSurface::Depth:
      return 1;
    case ICRenderSurface::Stencil:
      return 2;
    default:
      ASSERT_NOT_REACHED();
      return -1;
  }
}

CRenderSurfaceBuffer* CRenderSurface::GetBuffer(u32 kind) const {
  // The kind value itself is the slot; a kind past Stencil yields no plane, without the assertion
  // GetBufferIdx raises.
  const i32 idx = kind <= ICRenderSurface::Stencil ? static_cast<i32>(kind) : -1;
  return idx >= 0 ? m_buffer[idx] : nullptr;
}

CRenderSurfaceBuffer* CRenderSurface::GetPixelBuffer(u32 kind) const {
  if (kind == ICRenderSurface::Color && (m_flags & ICRS_Flag_RefImage) != 0) {
    // The reference's own plane, when the reference is a surface of ours.
    CRenderSurface* ref = dynamic_cast<CRenderSurface*>(m_pRefImage);
    // A reference of another class has no plane reachable this way, so the result is null; a
    // reference that borrows in turn is followed down its own chain.
    return ref != nullptr ? ref->GetPixelBuffer(ICRenderSurface::Color) : nullptr;
  }
  return GetBuffer(kind);
}

void CRenderSurface::SetAsGraphicsTarget() {
  ICRenderSurfaceGraphicsLink* link = GetRenderSurfaceGraphicsLink();
  if (link != nullptr) link->SetTargetSurface(this);
}

void CRenderSurface::ClearAsGraphicsTarget() {
  ICRenderSurfaceGraphicsLink* link = GetRenderSurfaceGraphicsLink();
  // Only the surface that is the current target clears it, so destroying some other surface leaves
  // the link's target alone.
  if (link != nullptr && link->GetTargetSurface() == this) link->SetTargetSurface(nullptr);
}

void CRenderSurface::Destroy() {
  // Done first so the graphics link is not left pointing at a surface whose planes are gone.
  ClearAsGraphicsTarget();
  // An owned palette came from a loader and is released with std::free; a caller's palette is only
  // forgotten.
  if (m_pPalette != nullptr && (m_flags & ICRS_Flag_OwnsPalette) != 0) std::free(m_pPalette);
  m_pPalette = nullptr;
  m_paletteCount = 0;
  DestroyBuffers();
  // Only the bits in ICRS_Mask_KeptByDestroy survive; any other flag must be set again by the next
  // creation.
  m_flags &= ICRS_Mask_KeptByDestroy;
}

void CRenderSurface::DestroyBuffers() {
  // A borrowed reference is only forgotten; own planes are deleted.
  for (u32 i = 0; i < 3; ++i) {
    delete m_buffer[i];
    m_buffer[i] = nullptr;
  }
  m_pRefImage = nullptr;
}

bool CRenderSurface::CreateBuffers(const u32 formats[3], u16 width, u16 height, u32* palette,
                                   const ImageSourceDesc* source, i32 pitchMode, i16 pitch, void* pixels,
                                   bool placeholderPlanes) {
  if (formats == nullptr) return false;
  // An image source fills the plane itself, so pixels or a pitch given alongside it are refused
  // before anything is freed.
  if (source != nullptr && (pixels != nullptr || pitch != 0)) return false;

  // Planes and palette of an earlier creation go first.
  if (m_pPalette != nullptr && (m_flags & ICRS_Flag_OwnsPalette) != 0) std::free(m_pPalette);
  m_pPalette = nullptr;
  m_paletteCount = 0;
  DestroyBuffers();
  // The surface now gets planes of its own, so it no longer borrows.
  m_flags &= ~ICRS_Flag_RefImage;

  // A copy: a loader writing through loaderPalette then changes only this local, and m_pPalette
  // keeps the caller's block.
  u32* givenPalette = palette;
  u32** loaderPalette;
  if (palette != nullptr) {
    // The loaders use the palette as it stands; the surface does not own it.
    m_pPalette = palette;
    // m_givenPaletteCount is the count CreateFromStream set for this call, or kPaletteEntries
    // otherwise.
    m_paletteCount = m_givenPaletteCount;
    m_flags &= ~ICRS_Flag_OwnsPalette;
    loaderPalette = &givenPalette;
  } else {
    // A palette a loader allocates lands in the surface, which owns it.
    m_flags |= ICRS_Flag_OwnsPalette;
    loaderPalette = &m_pPalette;
  }

  // The MipMappable flag, set by Create before this call, decides the plane's class.
  CRenderSurfaceBuffer* colour = (m_flags & ICRS_Flag_MipMappable) != 0
                                     ? new (std::nothrow) CMipMappableRenderSurfaceBuffer()
                                     : new (std::nothrow) CRenderSurfaceBuffer();
  // Stored before the null check, so a failed allocation leaves the slot null for DestroyBuffers.
  m_buffer[0] = colour;
  ASSERT_TEXT(colour != nullptr, "m_buffer[ GetBufferIdx( ::ICRenderSurface::Color ) ]");
  if (colour == nullptr) return false;

  const bool created = colour->Create(formats[0], width, height, (m_flags & ICRS_Flag_PowerOfTwo) != 0, loaderPalette,
                                      source, pitchMode, pitch, pixels);
  if (palette == nullptr) {
    // Owned only when a loader did make one.
    if (m_pPalette != nullptr) {
      m_paletteCount = CRenderSurfaceBuffer::kPaletteEntries;
    } else {
      m_flags &= ~ICRS_Flag_OwnsPalette;
    }
  }
  if (created) {
    // The depth and stencil planes cover the colour plane exactly, whatever
    // size the image gave it.
    CreateDepthStencilBuffers(formats, colour->m_width, colour->m_height, placeholderPlanes);
  }
  // Only the colour plane decides success; the depth and stencil result is not part of it.
  return created;
}

bool CRenderSurface::CreateDepthStencilBuffers(const u32 formats[3], u16 width, u16 height, bool placeholderPlanes) {
  return ::CreateDepthStencilBuffers(m_buffer, formats, width, height, placeholderPlanes);
}

bool CRenderSurface::CreateFromReferenceImage(const u32 formats[3], ICGraphicsResource* reference, u32 referenceKey,
                                              u32* palette, bool placeholderPlanes) {
  // Captured before Destroy, which would drop these flags; Create sets them on this surface just
  // before calling here.
  const u32 requested = m_flags & kRequestFlags;
  Destroy();
  m_flags |= requested;

  // Only a render surface can be borrowed, checked both by the caller's key and by the resource's
  // own class id.
  if (formats == nullptr || reference == nullptr || referenceKey != ClassId_ICRenderSurface) return false;
  if (reference->GetClassId() != ClassId_ICRenderSurface) return false;
  ICRenderSurface* ref = static_cast<ICRenderSurface*>(reference);
  // A surface borrowing itself would forward Lock, GetSize and GetFormat back to itself without
  // end.
  if (ref == this) return false;

  RenderSurfaceDesc desc;
  if (!ref->GetDesc(&desc)) return false;
  ReferenceImageInfo info;
  info.m_format = desc.m_colorBufferFormat;
  info.m_width = desc.m_width;
  info.m_height = desc.m_height;
  // The reference's capabilities rebuilt as flag bits, so IsReferenceImageAccepted can weigh them
  // against the flags this surface requested.
  info.m_surfaceFlags = CapabilityFlags(desc);
  if (!IsReferenceImageAccepted(formats, info, palette, m_flags)) return false;

  m_pPalette = palette;
  m_paletteCount = palette != nullptr ? m_givenPaletteCount : 0;
  // A borrowing surface never owns its palette; the count is m_givenPaletteCount only when a
  // palette is given.
  m_flags &= ~ICRS_Flag_OwnsPalette;
  m_pRefImage = ref;
  m_flags |= ICRS_Flag_RefImage;
  // No colour plane is made; depth and stencil are sized to the reference's reported size.
  CreateDepthStencilBuffers(formats, info.m_width, info.m_height, placeholderPlanes);
  return true;
}

void CRenderSurface::Clear(u32 flags, const CColor* colour, u32 depth, u32 stencil) {
  struct PlaneClear {
    u32 clearFlag;
    u32 kind;
    u32 valueFormat;
    const void* value;
  };
  // Depth and stencil point at the by-value arguments, so only the colour entry can be null and
  // skipped.
  const PlaneClear planes[3] = {
      {ICRS_Clear_Color, ICRenderSurface::Color, RSBFormat_ARGB_fixed, colour},
      {ICRS_Clear_Depth, ICRenderSurface::Depth, RSBFormat_Z32, &depth},
      {ICRS_Clear_Stencil, ICRenderSurface::Stencil, RSBFormat_S32, &stencil},
  };
  for (const PlaneClear& plane : planes) {
    if ((flags & plane.clearFlag) == 0 || plane.value == nullptr) continue;
    u8* pixels = nullptr;
    i32 pitch = 0;
    u32 format = 0;
    u32 width = 0;
    u32 height = 0;
    bool locked = false;
    if (plane.kind == ICRenderSurface::Color) {
      // A lock held already (the 2-D renderer's, in the middle of a frame)
      // is kept: the plane it laid out is cleared as it is.
      const CRenderSurfaceBuffer* held = IsLocked() || (GetRefImage() != nullptr && GetRefImage()->IsLocked())
                                             ? GetPixelBuffer(ICRenderSurface::Color)
                                             : nullptr;
      void* bits = nullptr;
      // When a locked reference is not a CRenderSurface, held is null and a lock is taken through
      // Lock, which forwards to the reference.
      if (held != nullptr) {
        bits = held->m_pFirstRow;
        pitch = held->m_pitch;
        // A held lock on an empty plane is skipped rather than locked again.
        if (bits == nullptr) continue;
      } else {
        // Locks the whole surface; it is released only after the fill, at the end of this pass.
        if (!Lock(&bits, &pitch, 0, nullptr) || bits == nullptr) continue;
        locked = true;
      }
      pixels = static_cast<u8*>(bits);
      // Format and size come from GetFormat and GetSize, which for a borrowing surface are the
      // reference's.
      format = GetFormat();
      if (!GetSize(&width, &height)) width = height = 0;
    } else {
      const CRenderSurfaceBuffer* buffer = GetBuffer(plane.kind);
      // Depth and stencil planes are filled in place without a lock.
      if (buffer == nullptr || buffer->m_pFirstRow == nullptr) continue;
      pixels = buffer->m_pFirstRow;
      pitch = buffer->m_pitch;
      format = buffer->m_format;
      width = buffer->m_width;
      height = buffer->m_height;
    }
    BlitOpDesc query;
    query.m_srcFormat = plane.valueFormat;
    query.m_dstFormat = format;
    // Off also matches operations registered as BlitColorKey_Either, and a record with BlitSrc_Any
    // serves any of the three value formats; the first matching record in registration order wins.
    query.m_colorKeyMode = BlitColorKey_Off;
    query.m_alphaTest = 0;
    query.m_blendMode = BlitBlend_None;
    query.m_kind = BlitKind_FillRect;
    // With no registered fill for this pair of formats, or an empty plane, nothing is drawn, but a
    // lock taken above is still released.
    if (width != 0 && height != 0 && FindBlitOp(&query)) {
      BlitFillDesc fill;
      fill.m_dstPitch = static_cast<i16>(pitch);
      fill.m_pDst = pixels;
      fill.m_colorFormat = plane.valueFormat;
      fill.m_pColor = plane.value;
      fill.m_width = static_cast<i32>(width);
      fill.m_height = static_cast<i32>(height);
      query.m_op(&fill);
    }
    if (locked) Unlock();
  }
}

bool CRenderSurface::CreateFromStream(CInputStream* stream, u32 dataClassId) {
  if (stream == nullptr) return false;
  const u32 available = stream->Available();
  if (available == 0) return false;
  if (!IsRenderSurfaceMimeKey(dataClassId)) return false;
  // Each pair is two 32-bit words; a trailing part of a pair is ignored, so 20 bytes give 2 pairs.
  const u32 count = available / 8;
  // Beyond the pairs read, the list also receives up to two derived pairs and a terminating entry.
  if (count > kRenderSurfaceResourceMaxPairs) return false;

  ICRenderSurfaceResourceLink* link = GetRenderSurfaceResourceLink();
  RenderSurfaceParam list[kRenderSurfaceResourceListSize];
  CInputStream source;  // the window on the source image's archive bytes
  bool good = true;
  bool keepPalettes = false;
  bool hasSourceKey = false;
  u32 sourceKey = 0;
  bool hasReferenceKey = false;
  u32 referenceKey = 0;
  u32 paletteCount = CRenderSurfaceBuffer::kPaletteEntries;

  // Every pair is read before any handle is resolved: opening the source
  // image moves the archive reader, on which this stream may be a window.
  for (u32 i = 0; i < count; ++i) {
    list[i].m_id = stream->ReadUInt32();
    list[i].m_value = stream->ReadUInt32();
  }
  if (stream->GetFail()) return false;

  for (u32 i = 0; i < count; ++i) {
    RenderSurfaceParam& pair = list[i];
    const u32 value = static_cast<u32>(pair.m_value);
    switch (pair.m_id) {
      case ParamId_ColorBufferFormat:
        // 0 asks for a format derived from the display and keeps palettised images; 0xFFFFFFFF
        // also becomes 0, derived the same way but without that request.
        if (value == 0) keepPalettes = true;
        if (value == 0xFFFFFFFFu) pair.m_value = 0;
        break;
      case ParamId_PointerToSourceImageStream: {
        // Cleared first: a handle the link cannot load leaves a null pointer and fails the whole
        // creation.
        pair.m_value = 0;
        good = false;
        u32 key = 0;
        if (link != nullptr && link->LoadArchiveResource(value, &source, &key)) {
          // Points at the local stream, which lives only for this call and is closed once Create
          // has returned.
          pair.m_value = reinterpret_cast<uptr>(&source);
          sourceKey = key;
          hasSourceKey = true;
          good = true;
        }
        break;
      }
      case ParamId_PointerToPalette: {
        u32 entries = 0;
        // The handle becomes a pointer to the palette's entries; a handle not found leaves the
        // default count.
        u32* palette = link != nullptr ? link->FindPaletteEntries(value, &entries) : nullptr;
        pair.m_value = reinterpret_cast<uptr>(palette);
        if (palette != nullptr) paletteCount = entries;
        break;
      }
      case ParamId_PointerToReferenceImage: {
        // An unresolved reference becomes a null pointer and no key, so Create then builds an
        // ordinary surface from the other pairs.
        ICRenderSurface* reference = link != nullptr ? link->FindRenderSurface(value) : nullptr;
        pair.m_value = reinterpret_cast<uptr>(reference);
        if (reference != nullptr) {
          referenceKey = reference->GetClassId();
          hasReferenceKey = true;
        }
        break;
      }
      default:
        break;
    }
  }

  u32 n = count;
  if (keepPalettes) list[n++] = RenderSurfaceParam(ParamId_MaintainPossiblePalettization, uptr{1});
  // A surface cannot both load an image and borrow one, so having both keys refuses the creation.
  if (hasSourceKey && hasReferenceKey) {
    good = false;
  } else if (hasSourceKey) {
    list[n++] = RenderSurfaceParam(ParamId_MimeKeyOfSourceImageStream, uptr{sourceKey});
  } else if (hasReferenceKey) {
    list[n++] = RenderSurfaceParam(ParamId_MimeKeyOfReferenceImage, uptr{referenceKey});
  }
  list[n] = RenderSurfaceParam();

  bool result = false;
  if (good) {
    // Create reads the palette count from the member, so it is set just for this call and put back
    // after.
    m_givenPaletteCount = paletteCount;
    result = Create(list);
    m_givenPaletteCount = CRenderSurfaceBuffer::kPaletteEntries;
  }
  source.Close();
  return result;
}

// ---------------------------------------------------------------------------
// CRenderSurface_SW

CRenderSurface_SW::CRenderSurface_SW() { m_flags |= ICRS_Mask_Software | ICRS_Flag_TargetSoftware; }

CRenderSurface_SW::~CRenderSurface_SW() {}

// Requires x, y >= 0 and the far edges within the size: on a 16-wide surface, x 10 with w 6 is
// inside, w 7 is not.
bool CRenderSurface_SW::IsRectInside(const CRect* rect) {
  if (rect == nullptr) return false;
  const i32 x = rect->x;
  const i32 y = rect->y;
  const i32 right = x + rect->w;
  const i32 bottom = y + rect->h;
  if (x < 0 || right < 0 || y < 0 || bottom < 0) return false;
  u32 width = 0;
  u32 height = 0;
  if (!GetSize(&width, &height)) return false;
  return static_cast<u32>(right) <= width && static_cast<u32>(bottom) <= height;
}

bool CRenderSurface_SW::Lock(void** outBits, i32* outPitch, u32 lockFlags, const CRect* rect) {
  if ((m_flags & ICRS_Flag_RefImage) != 0) {
    // A borrowing surface passes the whole lock, rect included, to the reference, and its own
    // Locked bits stay as they are.
    if (m_pRefImage != nullptr) return m_pRefImage->Lock(outBits, outPitch, lockFlags, rect);
  } else {
    CRenderSurfaceBuffer* plane = m_buffer[0];
    u8* pixels = plane != nullptr ? plane->GetPlane(0) : nullptr;
    if (pixels != nullptr && (rect == nullptr || IsRectInside(rect))) {
      const i32 pitch = plane->m_pitch;
      if (rect != nullptr) {
        // The low five bits of the format serve as bytes per pixel: with 2, rect origin (3, 2) and
        // pitch 640 the lock starts 2 * 640 + 3 * 2 = 1286 bytes in.
        pixels += static_cast<i64>(rect->y) * pitch + static_cast<i64>(rect->x) * (plane->m_format & 31);
      }
      // Set again on each Lock with no count of nested locks, so one Unlock clears it.
      m_flags |= ICRS_Mask_Locked;
      if (outPitch != nullptr) *outPitch = pitch;
      if (outBits != nullptr) *outBits = pixels;
      return true;
    }
  }
  // A failure, including a borrowing surface whose reference is gone, clears both outputs.
  if (outBits != nullptr) *outBits = nullptr;
  if (outPitch != nullptr) *outPitch = 0;
  return false;
}

void CRenderSurface_SW::Unlock() {
  // With the RefImage flag but no reference left, the surface's own Locked bits are cleared
  // instead.
  if ((m_flags & ICRS_Flag_RefImage) != 0 && m_pRefImage != nullptr) {
    m_pRefImage->Unlock();
  } else {
    m_flags &= ~ICRS_Mask_Locked;
  }
}

u32 CRenderSurface_SW::GetFormat() {
  if ((m_flags & ICRS_Flag_RefImage) != 0 && m_pRefImage != nullptr) return m_pRefImage->GetFormat();
  return m_buffer[0] != nullptr ? m_buffer[0]->m_format : 0;
}

bool CRenderSurface_SW::GetSize(u32* outWidth, u32* outHeight) {
  if ((m_flags & ICRS_Flag_RefImage) != 0) {
    return m_pRefImage != nullptr ? m_pRefImage->GetSize(outWidth, outHeight) : false;
  }
  // The first plane present gives the size, so a surface without a colour plane reports its depth
  // or stencil plane's.
  for (CRenderSurfaceBuffer* plane : m_buffer) {
    if (plane == nullptr) continue;
    if (outWidth != nullptr) *outWidth = plane->m_width;
    if (outHeight != nullptr) *outHeight = plane->m_height;
    return true;
  }
  return false;
}

bool CRenderSurface_SW::GetDesc(RenderSurfaceDesc* out) {
  if (out == nullptr) return false;
  bool ok = true;
  const u32 f = m_flags;

  bool hasAbstraction = true;
  // Software wins when both abstraction masks are set; with neither, m_abstraction is left as the
  // caller had it.
  if (f & ICRS_Mask_Software) {
    out->m_abstraction = GraphicsAbstraction_Software;
  } else if (f & ICRS_Mask_Hardware) {
    out->m_abstraction = GraphicsAbstraction_Hardware;
  } else {
    hasAbstraction = false;
  }
  bool hasType = true;
  // Off-screen is checked before window; with neither, m_type is left untouched.
  if (f & ICRS_Flag_OffScreen) {
    out->m_type = 0;
  } else if (f & ICRS_Flag_Window) {
    out->m_type = 1;
  } else {
    hasType = false;
  }
  out->m_targetability = ((f & ICRS_Flag_TargetSoftware) ? 1u : 0u) | ((f & ICRS_Flag_TargetHardware) ? 2u : 0u);
  const bool copy = (f & ICRS_Flag_SwapCopy) != 0;
  const bool swap = (f & ICRS_Flag_SwapTrue) != 0;
  const bool discard = (f & ICRS_Flag_SwapDiscard) != 0;
  const bool retain = (f & ICRS_Flag_SwapRetain) != 0;
  out->m_swapEffect = 0;
  // Copy is checked before true swap, and discard before retain: copy with both discard and retain
  // gives 1; a swap flag with neither discard nor retain gives 0.
  if (copy && discard) {
    out->m_swapEffect = 1;
  } else if (copy && retain) {
    out->m_swapEffect = 2;
  } else if (swap && discard) {
    out->m_swapEffect = 3;
  } else if (swap && retain) {
    out->m_swapEffect = 4;
  }

  // Without abstraction or type the size is reported as 0xFFFF by 0xFFFF and the description
  // fails.
  if (!hasAbstraction || !hasType) {
    out->m_width = 0xFFFF;
    out->m_height = 0xFFFF;
    ok = false;
  } else {
    u32 width = 0;
    u32 height = 0;
    if (GetSize(&width, &height)) {
      out->m_width = static_cast<u16>(width);
      out->m_height = static_cast<u16>(height);
    } else {
      ok = false;
    }
  }

  out->m_fullScreen = (f & ICRS_Flag_FullScreen) ? 1 : 0;
  out->m_lockable = (f & ICRS_Flag_Lockable) ? 1 : 0;
  out->m_locked = IsLocked() ? 1 : 0;
  out->m_mipMappable = (f & ICRS_Flag_MipMappable) ? 1 : 0;
  out->m_colorBufferSupport = (f & ICRS_Flag_ColorBuffer) ? 1 : 0;
  out->m_depthBufferSupport = (f & ICRS_Flag_DepthBuffer) ? 1 : 0;
  out->m_stencilBufferSupport = (f & ICRS_Flag_StencilBuffer) ? 1 : 0;
  out->m_ownsPalette = (f & ICRS_Flag_OwnsPalette) ? 1 : 0;
  out->m_colorBufferFormat = GetFormat();
  out->m_depthBufferFormat = 0;
  out->m_stencilBufferFormat = 0;
  // A depth or stencil buffer asked for without its plane fails the description, though every
  // field is still written.
  if (f & ICRS_Flag_DepthBuffer) {
    if (m_buffer[1] != nullptr) {
      out->m_depthBufferFormat = m_buffer[1]->m_format;
    } else {
      ok = false;
    }
  }
  if (f & ICRS_Flag_StencilBuffer) {
    if (m_buffer[2] != nullptr) {
      out->m_stencilBufferFormat = m_buffer[2]->m_format;
    } else {
      ok = false;
    }
  }
  out->m_pPalette = m_pPalette;
  out->m_pRefImage = GetRefImage();
  return ok;
}

// Unlike Lock, no Locked bit is set and any plane kind can be addressed; the colour plane of a
// borrowing surface is the reference's when the reference is a CRenderSurface.
bool CRenderSurface_SW::GetBufferAddress(u32 kind, void** outBits, i32* outPitch, const CRect* rect) {
  const i32 idx = GetBufferIdx(kind);
  CRenderSurfaceBuffer* plane = idx >= 0 ? GetPixelBuffer(kind) : nullptr;
  ASSERT_TEXT(plane != nullptr, "m_buffer[ idx ]");
  u8* pixels = plane != nullptr ? plane->GetPlane(0) : nullptr;
  if (pixels == nullptr || (rect != nullptr && !IsRectInside(rect))) {
    if (outBits != nullptr) *outBits = nullptr;
    if (outPitch != nullptr) *outPitch = 0;
    return false;
  }
  if (rect != nullptr) {
    pixels += static_cast<i64>(rect->y) * plane->m_pitch + static_cast<i64>(rect->x) * (plane->m_format & 31);
  }
  if (outPitch != nullptr) *outPitch = plane->m_pitch;
  if (outBits != nullptr) *outBits = pixels;
  return true;
}

// ---------------------------------------------------------------------------
// CRenderSurface_SW_OffScreen

CRenderSurface_SW_OffScreen::CRenderSurface_SW_OffScreen() { m_flags |= ICRS_Flag_OffScreen; }

CRenderSurface_SW_OffScreen::~CRenderSurface_SW_OffScreen() { CRenderSurface::Destroy(); }

// Builds a loaded image's format tables from the display format: R5G6B5 and X14R6G6B6 displays
// keep their own format as the family, X8R8G8B8 and A8R8G8B8 both use X8R8G8B8, and any other
// display format is refused.
bool FillImageFormatTables(ImageSourceDesc* source, u32 displayFormat, bool maintainPalettization,
                           bool maintainHighColorInfo) {
  if (source == nullptr) return false;
  u32 family;
  switch (displayFormat) {
    case RSBFormat_R5G6B5:
      family = RSBFormat_R5G6B5;
      break;
    case RSBFormat_X14R6G6B6:
      family = RSBFormat_X14R6G6B6;
      break;
    case RSBFormat_X8R8G8B8:
    case RSBFormat_A8R8G8B8:
      family = RSBFormat_X8R8G8B8;
      break;
    default:
      return false;
  }
  const bool lowColour = family == RSBFormat_R5G6B5 || family == RSBFormat_X14R6G6B6;
  // Images with alpha get A4R4G4B4 on an R5G6B5 or X14R6G6B6 display unless high colour info is to
  // be kept; otherwise A8R8G8B8.
  const u32 alphaFormat = lowColour && !maintainHighColorInfo ? RSBFormat_A4R4G4B4 : RSBFormat_A8R8G8B8;
  // For example on an A8R8G8B8 display without palette keeping, R5G6B5, R8G8B8 and the four
  // palettised formats all pair with X8R8G8B8, and A8R8G8B8 pairs with itself.
  const ImageFormatPair pairs[7] = {
      {RSBFormat_R5G6B5, family},
      {RSBFormat_R8G8B8, family},
      {RSBFormat_A8R8G8B8, alphaFormat},
      {RSBFormat_P16X8R8G8B8, maintainPalettization ? u32{RSBFormat_P16X8R8G8B8} : family},
      {RSBFormat_P16A8R8G8B8, maintainPalettization ? u32{RSBFormat_P16A8R8G8B8} : family},
      {RSBFormat_P256X8R8G8B8, maintainPalettization ? u32{RSBFormat_P256X8R8G8B8} : family},
      {RSBFormat_P256A8R8G8B8, maintainPalettization ? u32{RSBFormat_P256A8R8G8B8} : family},
  };
  // Both tables receive the same seven pairs, after all their entries are reset to default pairs.
  for (u32 table = 0; table < 2; ++table) {
    for (u32 i = 0; i < kImageFormatMapPairs; ++i) source->m_formatMap[table][i] = ImageFormatPair();
    for (u32 i = 0; i < 7; ++i) source->m_formatMap[table][i] = pairs[i];
  }
  return true;
}

bool CRenderSurface_SW_OffScreen::Create(const RenderSurfaceParam* params) {
  Destroy();

  u32 formats[3] = {0, 0, 0};
  u16 width = 0;
  u16 height = 0;
  bool colorKeyGiven = false;
  u32 colorKey = kDefaultColorKey;
  bool keepPalettes = false;
  bool keepHighColour = false;
  u32* palette = nullptr;
  ICRenderSurface* reference = nullptr;
  bool referencePointerSeen = false;
  bool referenceKeySeen = false;
  u32 referenceKey = 0;
  CInputStream* sourceStream = nullptr;
  bool sourcePointerSeen = false;
  bool sourceKeySeen = false;
  u32 sourceKey = 0;
  u32 transform = 0;
  bool transformGiven = false;
  bool refused = false;

  // Stops at a null list, the ParamId_Unknown terminator, or the first refused pair.
  for (const RenderSurfaceParam* p = params; p != nullptr && p->m_id != ParamId_Unknown && !refused; ++p) {
    const u32 value = static_cast<u32>(p->m_value);
    // Switches read only the low byte: a value of 0x100 counts as off.
    const bool on = (p->m_value & 0xFF) != 0;
    switch (p->m_id) {
      case ParamId_Width:
        width = static_cast<u16>(value & 0xFFFF);
        break;
      case ParamId_Height:
        height = static_cast<u16>(value & 0xFFFF);
        break;
      case ParamId_FullScreen:
        // An off-screen surface cannot be full-screen, so asking for it refuses the creation.
        if (on) refused = true;
        break;
      case ParamId_Lockable:
        m_flags = on ? (m_flags | ICRS_Flag_Lockable) : (m_flags & ~ICRS_Flag_Lockable);
        break;
      case ParamId_MipMappable:
        m_flags = on ? (m_flags | ICRS_Flag_MipMappable) : (m_flags & ~ICRS_Flag_MipMappable);
        break;
      case ParamId_ColorBufferFormat:
        formats[0] = value;
        // The flag is set even for a value of 0, which later means a format derived from the
        // display.
        m_flags |= ICRS_Flag_ColorBuffer;
        break;
      case ParamId_DepthBufferFormat:
        formats[1] = value;
        m_flags |= ICRS_Flag_DepthBuffer;
        break;
      case ParamId_StencilBufferFormat:
        formats[2] = value;
        m_flags |= ICRS_Flag_StencilBuffer;
        break;
      case ParamId_ColorKey:
        // The check depends on order: a colour key after a reference is refused, but a reference
        // after a colour key is not refused here.
        if (referencePointerSeen || referenceKeySeen) {
          refused = true;
        } else {
          colorKeyGiven = true;
          colorKey = value;
        }
        break;
      case ParamId_MaintainPossiblePalettization:
        keepPalettes = on;
        break;
      case ParamId_PointerToPalette:
        palette = reinterpret_cast<u32*>(p->m_value);
        break;
      case ParamId_PointerToReferenceImage:
        reference = reinterpret_cast<ICRenderSurface*>(p->m_value);
        referencePointerSeen = true;
        break;
      case ParamId_MimeKeyOfReferenceImage:
        // Only one reference key, and none after a source pointer or source key.
        if (referenceKeySeen || sourcePointerSeen || sourceKeySeen) {
          refused = true;
        } else {
          referenceKeySeen = true;
          referenceKey = value;
        }
        break;
      case ParamId_PointerToSourceImageStream:
        sourceStream = reinterpret_cast<CInputStream*>(p->m_value);
        sourcePointerSeen = true;
        break;
      case ParamId_MimeKeyOfSourceImageStream:
        if (sourceKeySeen || referencePointerSeen || referenceKeySeen) {
          refused = true;
        } else {
          sourceKeySeen = true;
          sourceKey = value;
        }
        break;
      case ParamId_MaintainHighDegreeOfSourceImageStreamColorInfo:
        keepHighColour = on;
        break;
      case ParamId_SourceImageStreamTransform:
        // Values past the last defined transform are refused.
        if (value > SourceImageStreamTransform_TransposeFollowedByHorizontalAndVerticalFlip) {
          refused = true;
        } else {
          transform = value;
          transformGiven = true;
        }
        break;
      default:
        break;  // ids above 17 have no effect
    }
  }
  if (refused) {
    Destroy();
    return false;
  }

  // Borrowing ignores width, height and any source; a null pointer, as CreateFromStream leaves for
  // an unresolved handle, falls through to an ordinary creation.
  if (reference != nullptr) {
    if (!CreateFromReferenceImage(formats, reference, referenceKey, palette, false)) {
      Destroy();
      return false;
    }
    m_flags |= ICRS_Flag_Created;
    return true;
  }

  ICRenderSurfaceGraphicsLink* graphics = GetRenderSurfaceGraphicsLink();
  // Zero when there is no graphics link.
  const u32 displayFormat = graphics != nullptr ? graphics->GetDisplayFormat() : 0;

  ImageSourceDesc source;
  if (sourceStream != nullptr) {
    // The colour key is applied only when the pairs named one, though the default key is still
    // stored.
    source.m_useColorKey = colorKeyGiven ? 1 : 0;
    if (transformGiven) ApplySourceImageStreamTransform(&source, transform);
    source.m_stream = sourceStream;
    source.m_mimeKey = sourceKey;
    source.m_colorKey = colorKey;
    source.m_paletteCount = m_givenPaletteCount;
    // With an explicit colour format the tables stay as constructed; only a derived format needs
    // them, and an unsupported display format then fails.
    if (formats[0] == 0 && !FillImageFormatTables(&source, displayFormat, keepPalettes, keepHighColour)) {
      Destroy();
      return false;
    }
  } else if (formats[0] == 0) {
    // Without a source or a given format, the colour plane takes the display format.
    formats[0] = displayFormat;
    ASSERT_TEXT(formats[0] != 0, "fmt[0]");
  }

  // Pitch mode 0, pitch 0 and no pixels, so CreateBuffers allocates or loads the planes itself.
  if (!CreateBuffers(formats, width, height, palette, sourceStream != nullptr ? &source : nullptr, 0, 0, nullptr,
                     false)) {
    Destroy();
    return false;
  }
  m_flags |= ICRS_Flag_Created;
  return true;
}
