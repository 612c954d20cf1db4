#pragma once
// What describes a render surface: the creation parameter list, the stored
// resource form of it, and the description a surface gives of itself.
#include "CStringToKey.h"
#include "SvTypes.h"

constexpr u32 ClassId_ICRenderSurface = StringToKey("ICRenderSurface");
static_assert(ClassId_ICRenderSurface == 0xC9403F77);

// Creation parameters. A list is an array of RenderSurfaceParam ended by a
// pair whose id is ParamId_Unknown; ids above ParamId_Last are skipped.
enum ParamId : u32 {
  ParamId_Unknown = 0,
  ParamId_Width = 1,                                            // pixels (low 16 bits)
  ParamId_Height = 2,                                           // pixels (low 16 bits)
  ParamId_FullScreen = 3,                                       // bool; true is refused
  ParamId_Lockable = 4,                                         // bool
  ParamId_MipMappable = 5,                                      // bool
  ParamId_ColorBufferFormat = 6,                                // RSBFormat; 0 = chosen by the surface
  ParamId_DepthBufferFormat = 7,                                // RSBFormat
  ParamId_StencilBufferFormat = 8,                              // RSBFormat
  ParamId_ColorKey = 9,                                         // 0xAARRGGBB (low 24 bits compared)
  ParamId_MaintainPossiblePalettization = 10,                   // bool
  ParamId_PointerToPalette = 11,                                // const u32* a8r8g8b8 entries (not owned)
  ParamId_PointerToReferenceImage = 12,                         // ICRenderSurface* (borrowed colour plane)
  ParamId_MimeKeyOfReferenceImage = 13,                         // class id of the reference
  ParamId_PointerToSourceImageStream = 14,                      // CInputStream* of an image
  ParamId_MimeKeyOfSourceImageStream = 15,                      // MimeKey_Png or MimeKey_Bmp
  ParamId_MaintainHighDegreeOfSourceImageStreamColorInfo = 16,  // bool
  ParamId_SourceImageStreamTransform = 17,                      // SourceImageStreamTransform 0..6
  ParamId_Last = ParamId_SourceImageStreamTransform,
};

// One creation parameter. Values that hold pointers are pointer-sized here;
// the stored resource form keeps 32-bit values (handles in place of the
// pointers) and is turned into a list of these when it is read.
struct RenderSurfaceParam {
  u32 m_id = ParamId_Unknown;
  uptr m_value = 0;

  constexpr RenderSurfaceParam() = default;
  constexpr RenderSurfaceParam(u32 id, uptr value) : m_id(id), m_value(value) {}
  template <typename T>
  RenderSurfaceParam(u32 id, T* pointer) : m_id(id), m_value(reinterpret_cast<uptr>(pointer)) {}
};

// The stored resource form: {u32 ParamId, u32 value} pairs in the stream's
// byte order, no terminator, at most this many.
constexpr u32 kRenderSurfaceResourceMaxPairs = 12;
// Room for the pairs read, the two the reading may append and the end.
constexpr u32 kRenderSurfaceResourceListSize = kRenderSurfaceResourceMaxPairs + 3;

// Data classes of render-surface resources (all read the same way).
#ifndef SV_MIMEKEY_SURFACE_DEFINED  // also defined beside the resource ids
#define SV_MIMEKEY_SURFACE_DEFINED
constexpr u32 MimeKey_Surface1 = 0x59EFBC42;
constexpr u32 MimeKey_Surface2 = 0x59F4BC42;
constexpr u32 MimeKey_Surface3 = 0x59F4BC59;
constexpr u32 MimeKey_Surface4 = 0x9F4BC472;
constexpr u32 MimeKey_Surface5 = 0xE179EFBE;
constexpr u32 MimeKey_Surface6 = 0xE179F4BE;
#endif

constexpr bool IsRenderSurfaceMimeKey(u32 key) {
  return key == MimeKey_Surface1 || key == MimeKey_Surface2 || key == MimeKey_Surface3 || key == MimeKey_Surface4 ||
         key == MimeKey_Surface5 || key == MimeKey_Surface6;
}

class ICRenderSurface;

// The description a surface gives of itself (ICRenderSurface::GetDesc).
struct RenderSurfaceDesc {
  u32 m_abstraction = 0;    // 1 hardware, 2 software
  u32 m_type = 0;           // 0 off-screen, 1 window
  u32 m_targetability = 0;  // 0 none, 1 software renderer, 2 hardware renderer, 3 both
  u32 m_swapEffect = 0;     // 0 none, 1 copy+discard, 2 copy+retain, 3 swap+discard, 4 swap+retain
  u16 m_width = 0;          // 0xFFFF when the abstraction or the type is missing
  u16 m_height = 0;
  u8 m_fullScreen = 0;
  u8 m_lockable = 0;
  u8 m_locked = 0;
  u8 m_mipMappable = 0;
  u8 m_colorBufferSupport = 0;
  u8 m_depthBufferSupport = 0;
  u8 m_stencilBufferSupport = 0;
  u8 m_ownsPalette = 0;
  u32 m_colorBufferFormat = 0;
  u32 m_depthBufferFormat = 0;    // when the depth plane was asked for, else 0
  u32 m_stencilBufferFormat = 0;  // when the stencil plane was asked for, else 0
  u32* m_pPalette = nullptr;
  ICRenderSurface* m_pRefImage = nullptr;  // the borrowed reference surface, else null
};
