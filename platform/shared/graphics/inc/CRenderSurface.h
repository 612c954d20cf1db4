#pragma once
// Render surfaces: images the system can draw into, lock and copy from. A
// surface has up to three planes (colour, depth, stencil), each a
// CRenderSurfaceBuffer, an optional palette, and a flag word.
//
//   ICRenderSurface                the interface (slot order below)
//   CRenderSurface                 flags, palette, planes; plane creation, the
//                                  resource form, destruction, clearing
//   CRenderSurface_SW              software surface: locking, sizes, formats,
//                                  the description
//   CRenderSurface_SW_OffScreen    built from a creation parameter list
//
// A surface can borrow the colour plane of another surface (a reference
// image) instead of having its own: it then reports the reference's format
// and size, and locking it locks the reference. The reference is not owned.
//
// UI thread only. Locks are a state for IsLocked, not a mutual exclusion.
#include "CRect.h"
#include "CRenderSurfaceBuffer.h"
#include "ICGraphicsResource.h"
#include "RenderSurfaceDesc.h"
#include "SvTypes.h"

class CColor;
class CInputStream;

// Flag word of a surface.
enum : u32 {
  ICRS_Flag_OffScreen = 0x1,
  ICRS_Flag_Window = 0x2,
  ICRS_Flag_FullScreen = 0x4,
  ICRS_Flag_SwapCopy = 0x8,
  ICRS_Flag_SwapTrue = 0x10,
  ICRS_Flag_SwapDiscard = 0x20,
  ICRS_Flag_SwapRetain = 0x40,
  ICRS_Mask_Software = 0x100,
  ICRS_Mask_Hardware = 0x200,
  ICRS_Flag_Lockable = 0x400,
  ICRS_Flag_TargetSoftware = 0x800,   // targetable by the software renderer (memory planes)
  ICRS_Flag_TargetHardware = 0x1000,  // targetable by the hardware renderer
  ICRS_Flag_PowerOfTwo = 0x4000,      // plane sizes promoted to powers of two
  ICRS_Flag_MipMappable = 0x8000,
  ICRS_Flag_ColorBuffer = 0x10000,    // colour plane requested (format given)
  ICRS_Flag_DepthBuffer = 0x20000,    // depth plane requested
  ICRS_Flag_StencilBuffer = 0x80000,  // stencil plane requested
  ICRS_Flag_RefImage = 0x400000,      // the colour plane is borrowed from a reference surface
  ICRS_Flag_OwnsPalette = 0x800000,
  ICRS_Mask_Locked = 0x7000000,       // the three lock bits, set and cleared together
  ICRS_Flag_ContentsPending = 0x8000000,
  ICRS_Flag_Created = 0x80000000,
  // What Destroy keeps: type, swap effect, abstraction and targetability.
  ICRS_Mask_KeptByDestroy = 0x1B7B,
};

// Planes selected by CRenderSurface::Clear (the graphics front's clear flags).
enum : u32 {
  ICRS_Clear_Color = 0x10000,
  ICRS_Clear_Depth = 0x20000,
  ICRS_Clear_Stencil = 0x40000,
};

// The colour key of an image when none is given (magenta).
constexpr u32 kDefaultColorKey = 0xFFFF00FF;

class ICRenderSurface : public ICGraphicsResource {
 public:
  // Plane kinds.
  enum Kind : u32 {
    Color = 0,
    Depth = 1,
    Stencil = 2,
  };

  ICRenderSurface() : ICGraphicsResource(ClassId_ICRenderSurface) {}
  ~ICRenderSurface() override {}

  // Slot order: destructor, GetAbstraction (ICGraphicsResource), then:
  // Builds the surface from its stored resource form (CRenderSurface).
  virtual bool CreateFromStream(CInputStream* stream, u32 dataClassId) = 0;
  // Unused by this system; answers false.
  virtual bool ReservedQuery(u32, u32) { return false; }
  // Builds the surface from a parameter list ended by ParamId_Unknown.
  virtual bool Create(const RenderSurfaceParam* params) = 0;
  // Releases planes and palette; only the type, swap-effect, abstraction and
  // targetability flags stay.
  virtual void Destroy() = 0;
  // Becomes the graphics front's render target.
  virtual void SetAsTarget() = 0;
  virtual void SetContentsPending() = 0;
  // Unused by this system.
  virtual void ReservedOperation() = 0;
  // Pixels and pitch of the colour plane (of the rectangle's corner when one
  // is given). On failure *outBits (when given) is null and *outPitch 0.
  // lockFlags is not read by software surfaces.
  virtual bool Lock(void** outBits, i32* outPitch, u32 lockFlags, const CRect* rect) = 0;
  virtual void Unlock() = 0;
  virtual bool IsLocked() = 0;
  // RSBFormat of the colour plane; 0 without one.
  virtual u32 GetFormat() = 0;
  virtual bool GetSize(u32* outWidth, u32* outHeight) = 0;
  virtual bool GetDesc(RenderSurfaceDesc* out) = 0;
};

class CRenderSurface : public ICRenderSurface {
 public:
  CRenderSurface();
  // Destroys the surface.
  ~CRenderSurface() override;
  CRenderSurface(const CRenderSurface&) = delete;
  CRenderSurface& operator=(const CRenderSurface&) = delete;

  // The resource form: the stream holds {u32 ParamId, u32 value} pairs (at
  // most 12, a remainder of less than 8 bytes ignored) and dataClassId must be
  // one of MimeKey_Surface1..6. The pairs become a parameter list for Create:
  //  - ColorBufferFormat 0 also appends (MaintainPossiblePalettization, 1);
  //    0xFFFFFFFF becomes 0;
  //  - PointerToSourceImageStream holds an archive handle: the resource is
  //    opened as a stream and its data class becomes the appended
  //    MimeKeyOfSourceImageStream; a resource that cannot be opened fails;
  //  - PointerToPalette and PointerToReferenceImage hold handles of loaded
  //    palette and render-surface resources (0 when none is loaded); a
  //    reference appends MimeKeyOfReferenceImage with its class id;
  //  - a list naming both a source image and a reference image fails.
  bool CreateFromStream(CInputStream* stream, u32 dataClassId) override;
  void Destroy() override;
  void SetAsTarget() override { SetAsGraphicsTarget(); }
  void SetContentsPending() override { m_flags |= ICRS_Flag_ContentsPending; }
  bool IsLocked() override { return (m_flags & ICRS_Mask_Locked) != 0; }

  // Creates the colour plane (a mip-mappable one under ICRS_Flag_MipMappable)
  // with the given format, size, palette and image source or caller pixels,
  // then, when that worked, the depth and stencil planes of formats[1] and
  // formats[2] at the colour plane's size. A palette given becomes the
  // surface's (not owned) and is handed to the loaders as it stands; without
  // one, a palette a loader allocates becomes the surface's own. A source
  // together with pixels or a pitch is refused. Returns whether the colour
  // plane was made.
  bool CreateBuffers(const u32 formats[3], u16 width, u16 height, u32* palette, const ImageSourceDesc* source,
                     i32 pitchMode, i16 pitch, void* pixels, bool placeholderPlanes);
  // Deletes every own plane; a borrowed reference is only forgotten.
  void DestroyBuffers();
  // Plane kind to slot index: Color 0, Depth 1, Stencil 2; any other kind is
  // the assertion "FALSE" and gives -1.
  static i32 GetBufferIdx(u32 kind);
  // Makes this surface the graphics front's target.
  void SetAsGraphicsTarget();
  // Stops being the graphics front's target when it is.
  void ClearAsGraphicsTarget();
  // Fills the planes selected by flags (ICRS_Clear_*) through the registered
  // fill operations: colour with the CColor, depth with the u32 depth value
  // (as z32), stencil with the u32 stencil value (as s32). Planes without
  // memory or without a fill operation for their format are left alone.
  void Clear(u32 flags, const CColor* colour, u32 depth, u32 stencil);

  // Borrows the colour plane of reference (which must be a render surface
  // whose description can be read, named by referenceKey
  // ClassId_ICRenderSurface): the surface is destroyed first (the requested
  // capabilities and planes of its flag word stay), then the reference must
  // have formats[0] (when non-zero), a palette format when a palette is given,
  // and every capability this surface asks for. Accepted: the palette (not
  // owned) and the reference are kept and the depth and stencil planes are
  // made at the reference's size.
  bool CreateFromReferenceImage(const u32 formats[3], ICGraphicsResource* reference, u32 referenceKey, u32* palette,
                                bool placeholderPlanes);
  // Depth and stencil planes of formats[1] and formats[2] (see
  // CRenderSurfaceBuffer.h).
  bool CreateDepthStencilBuffers(const u32 formats[3], u16 width, u16 height, bool placeholderPlanes);

  // The own plane of a kind (null when missing or borrowed).
  CRenderSurfaceBuffer* GetBuffer(u32 kind) const;
  // The plane that holds the pixels of a kind: the own plane, or for the
  // colour plane of a borrowing surface the reference's colour plane.
  CRenderSurfaceBuffer* GetPixelBuffer(u32 kind) const;
  ICRenderSurface* GetRefImage() const { return (m_flags & ICRS_Flag_RefImage) != 0 ? m_pRefImage : nullptr; }
  u32* GetPalette() const { return m_pPalette; }
  u32 GetPaletteCount() const { return m_pPalette != nullptr ? m_paletteCount : 0; }
  u32 GetFlags() const { return m_flags; }

  // Public: the rasteriser reads these directly.
  u32 m_flags;
  u32* m_pPalette;                      // a8r8g8b8 entries; owned under ICRS_Flag_OwnsPalette
  CRenderSurfaceBuffer* m_buffer[3];    // own planes: colour, depth, stencil
  ICRenderSurface* m_pRefImage;         // borrowed colour plane (ICRS_Flag_RefImage)
  // Entries of m_pPalette: 256 for a palette a loader made or a palette
  // given by pointer, the palette's own count when the resource form named a
  // palette resource.
  u32 m_paletteCount;

 protected:
  // Entries of the palette a parameter list gives by pointer. A bare pointer
  // is taken to reach every 8-bit index; the resource form, which knows the
  // palette, sets the true count for the duration of its Create.
  u32 m_givenPaletteCount;
};

class CRenderSurface_SW : public CRenderSurface {
 public:
  // Software surface, targetable by the software renderer.
  CRenderSurface_SW();
  ~CRenderSurface_SW() override;

  u32 GetAbstraction() override { return GraphicsAbstraction_Software; }
  void ReservedOperation() override {}
  // A borrowing surface locks its reference. Otherwise: the colour plane's
  // pitch and pixels, at the rectangle's corner when one is given; a
  // rectangle outside the surface fails and leaves the lock state as it was.
  // Locks do not nest: a second Lock sets the same bits, one Unlock clears
  // them.
  bool Lock(void** outBits, i32* outPitch, u32 lockFlags, const CRect* rect) override;
  void Unlock() override;
  u32 GetFormat() override;
  // A borrowing surface gives the reference's size; otherwise the first plane
  // in the order colour, depth, stencil. False (outputs untouched) when none.
  bool GetSize(u32* outWidth, u32* outHeight) override;
  bool GetDesc(RenderSurfaceDesc* out) override;

  // Pixels (at the rectangle's corner) and pitch of the plane of a kind, the
  // lock bits untouched. A missing plane is the assertion "m_buffer[ idx ]";
  // it and a rectangle outside the surface give false with null and 0.
  bool GetBufferAddress(u32 kind, void** outBits, i32* outPitch, const CRect* rect);
  // x >= 0, y >= 0, x + w and y + h between 0 and the surface's size.
  bool IsRectInside(const CRect* rect);
};

class CRenderSurface_SW_OffScreen : public CRenderSurface_SW {
 public:
  CRenderSurface_SW_OffScreen();
  ~CRenderSurface_SW_OffScreen() override;

  // Destroys, then builds the surface from the list (pairs read in order up
  // to ParamId_Unknown; a later pair overrides an earlier one). Refused, with
  // the surface destroyed: FullScreen true; ColorKey after a reference pair;
  // MimeKeyOfReferenceImage twice or after a source pair;
  // MimeKeyOfSourceImageStream twice or after a reference pair; a transform
  // above 6; a source image without colour format on a display whose format
  // is not r5g6b5, x14r6g6b6, x8r8g8b8 or a8r8g8b8; a failed reference or
  // plane creation. Without source and colour format the colour plane takes
  // the display format (0 is the assertion "fmt[0]").
  bool Create(const RenderSurfaceParam* params) override;
  void Destroy() override { CRenderSurface::Destroy(); }
};

// The format tables for a source image without colour format (both tables of
// an ImageSourceDesc get the same seven pairs). False when displayFormat is
// not r5g6b5, x14r6g6b6, x8r8g8b8 or a8r8g8b8.
bool FillImageFormatTables(ImageSourceDesc* source, u32 displayFormat, bool maintainPalettization,
                           bool maintainHighColorInfo);

// Supplied by the platform binding: a new render surface for the abstraction
// (1 hardware, 2 software), type (0 off-screen, 1 window) and targetability
// (0 to 3); null when the platform makes no such surface or there is no
// memory. The caller owns the result.
ICRenderSurface* CreateRenderSurface(u32 abstraction, u32 type, u32 targetability);
