/*
 * Drives the DirectDraw hardware device under the graphics front. Init creates the DirectDraw
 * object for the applet window and reads the display mode. Clear and Present act on the current
 * target; for the window surface this means a primary surface (m_ddSurface) and a system-memory
 * surface (m_ddSurface2). When the window surface does not own its colour plane, drawing goes
 * straight into system memory: Clear fills it with a colour blit and Present copies it to the
 * primary. When it owns a smaller plane, Present scales that plane into system memory before the
 * copy.
 */
#include "CGraphics_DDraw.h"

#include <cstring>

#include "BlitUtil.h"
#include "CApplet.h"
#include "CRenderSurface.h"
#include "CRenderSurface_DDraw_Window_WinMobile.h"
#include "Debug.h"
#include "RSBFormat.h"

namespace {

// Blit flags: a plain copy, and the colour fill.
constexpr DWORD kBltCopy = DDBLT_WAITNOTBUSY;
constexpr DWORD kBltFill = DDBLT_WAITNOTBUSY | DDBLT_COLORFILL;
static_assert(kBltCopy == 0x1000000 && kBltFill == 0x1000400);
// Lock flags of the drawing memory.
constexpr DWORD kLockFlags = DDLOCK_WRITEONLY | DDLOCK_WAITNOTBUSY;

u32 PackChannels(const CColor& c) {
  // Packs the 8-bit channels as AARRGGBB: A 255, R 16, G 32, B 48 give 0xFF102030.
  return static_cast<u32>(c.GetA8()) << 24 | static_cast<u32>(c.GetR8()) << 16 | static_cast<u32>(c.GetG8()) << 8 |
         static_cast<u32>(c.GetB8());
}

DDSURFACEDESC EmptyDesc() {
  DDSURFACEDESC desc;
  // DirectDraw reads dwSize to learn the structure's size, so every description is zeroed and
  // sized before use.
  std::memset(&desc, 0, sizeof desc);
  desc.dwSize = sizeof(DDSURFACEDESC);
  return desc;
}

// The window surface behind a target of this device (null for any other).
CRenderSurface_DDraw_Window_WinMobile* AsWindowSurface(CRenderSurface* target) {
  // Null for any other surface type, which sends Clear down the generic path and makes Present do
  // nothing.
  return dynamic_cast<CRenderSurface_DDraw_Window_WinMobile*>(target);
}

// The blit descriptors hold pitches as i16, so only pitches in that range can be passed on.
bool FitsPitch(LONG pitch) { return pitch >= -32768 && pitch <= 32767; }

}  // namespace

CGraphics_DDraw::CGraphics_DDraw()
    : m_clearColorPacked(0),
      m_clearColor(),
      m_clearDepth(0),
      m_clearStencil(0),
      m_caps(),
      m_deviceName(),
      m_pDD(nullptr),
      m_displayMode() {
  m_caps.Clear();
  std::memset(&m_displayMode, 0, sizeof m_displayMode);
}

CGraphics_DDraw::~CGraphics_DDraw() {
  // Also releases the DirectDraw object when an earlier Init failed part-way.
  if (m_isInitialized || m_pDD != nullptr) Shutdown();
}

bool CGraphics_DDraw::Init(const u32*) {
  // Re-initialising first drops the previous DirectDraw object.
  if (m_isInitialized || m_pDD != nullptr) Shutdown();
  // A failed create is not relied on to null the out pointer, so it is nulled here for the check
  // below.
  if (FAILED(DirectDrawCreate(nullptr, &m_pDD, nullptr))) m_pDD = nullptr;
  // The cooperative level is set for the applet window with no flags.
  if (m_pDD == nullptr || FAILED(m_pDD->SetCooperativeLevel(CApplet::GetWindow(), 0))) {
    Shutdown();
    return false;
  }
  // GetDisplayMode needs dwSize set, hence the fresh description.
  m_displayMode = EmptyDesc();
  if (FAILED(m_pDD->GetDisplayMode(&m_displayMode))) {
    Shutdown();
    return false;
  }
  m_deviceName = kDirectDrawDeviceName;
  m_caps.Fill(GraphicsAbstraction_Hardware, kDirectDrawDeviceName);
  // Marked initialised only after every step; each failure above has already reset all state
  // through Shutdown.
  m_isInitialized = 1;
  return true;
}

void CGraphics_DDraw::Shutdown() {
  if (m_pDD != nullptr) m_pDD->Release();
  m_pDD = nullptr;
  // The target pointer is dropped without calling into the surface.
  m_pTarget = nullptr;
  std::memset(&m_displayMode, 0, sizeof m_displayMode);
  m_caps.Clear();
  m_deviceName.Clear();
  m_isInitialized = 0;
}

void CGraphics_DDraw::BeginRendering() {
  ASSERT_TEXT(!m_hasRenderingBegun, "!m_hasRenderingBegun");
  if (CRenderSurface* s = m_pTarget) {
    ASSERT_TEXT(s->m_flags & ICRS_Mask_Hardware, "s->m_flags & ICRS_Mask_Hardware");
    // Starting a frame clears the target's pending-contents flag.
    s->m_flags &= ~ICRS_Flag_ContentsPending;
  }
  m_hasRenderingBegun = 1;
}

void CGraphics_DDraw::EndRendering() {
  ASSERT_TEXT(m_hasRenderingBegun, "m_hasRenderingBegun");
  m_hasRenderingBegun = 0;
}

void CGraphics_DDraw::Clear(u32 flags) {
  CRenderSurface* s = m_pTarget;
  if (s == nullptr) return;
  ASSERT_TEXT(s->m_flags & ICRS_Mask_Hardware, "s->m_flags & ICRS_Mask_Hardware");
  if ((s->m_flags & ICRS_Mask_Hardware) == 0) return;

  CRenderSurface_DDraw_Window_WinMobile* window = AsWindowSurface(s);
  // A surface that owns its colour plane clears through its own buffers.
  if (window == nullptr || window->m_ownsColorPlane) {
    s->Clear(flags, &m_clearColor, m_clearDepth, m_clearStencil);
  } else {
    // Otherwise the colour plane has no memory while unlocked, so the colour is filled straight
    // into the system-memory surface.
    if ((flags & GraphicsClear_Color) != 0 && window->m_ddSurface != nullptr && window->m_ddSurface2 != nullptr) {
      // The clear colour in the drawing memory's format; other formats are
      // not filled.
      bool known = true;
      DWORD fill = 0;
      switch (window->GetFormat()) {
        case RSBFormat_R5G6B5:
          fill = ConvertColorToR5G6B5(RSBFormat_ARGB_fixed, &m_clearColor);
          break;
        case RSBFormat_X8R8G8B8:
          fill = ConvertColorToX8R8G8B8(RSBFormat_ARGB_fixed, &m_clearColor);
          break;
        case RSBFormat_A8R8G8B8:
          fill = ConvertColorToA8R8G8B8(RSBFormat_ARGB_fixed, &m_clearColor);
          break;
        default:
          known = false;
          break;
      }
      if (known) {
        DDBLTFX fx;
        std::memset(&fx, 0, sizeof fx);
        fx.dwSize = sizeof(DDBLTFX);
        fx.dwFillColor = fill;
        window->m_ddSurface2->Blt(nullptr, nullptr, nullptr, kBltFill, &fx);
      }
    }
    // Depth and stencil still go through the surface, with the colour bit removed. Flags
    // Color|Depth give one fill blit plus a surface Clear of Depth alone.
    const u32 depthStencil = flags & (GraphicsClear_Depth | GraphicsClear_Stencil);
    if (depthStencil != 0) s->Clear(depthStencil, &m_clearColor, m_clearDepth, m_clearStencil);
  }
  s->m_flags &= ~ICRS_Flag_ContentsPending;
}

void CGraphics_DDraw::Present() {
  CRenderSurface* s = m_pTarget;
  if (s == nullptr) return;
  ASSERT_TEXT(s->m_flags & ICRS_Mask_Hardware, "s->m_flags & ICRS_Mask_Hardware");
  ICGraphics* front = FindGraphicsFront();
  CRenderSurface_DDraw_Window_WinMobile* window = AsWindowSurface(s);
  // Presents only the front's own window surface, and only while it has a primary surface;
  // anything else is skipped without a report.
  if ((s->m_flags & ICRS_Mask_Hardware) == 0 || (s->m_flags & ICRS_Flag_Window) == 0 || front == nullptr ||
      window == nullptr || static_cast<ICRenderSurface*>(window) != front->m_pWindowSurface ||
      window->m_ddSurface == nullptr) {
    return;
  }

  if (!window->m_ownsColorPlane) {
    // The drawing already lies in the system-memory surface, so one copy to the primary shows it.
    if (window->m_ddSurface2 != nullptr) window->m_ddSurface->Blt(nullptr, window->m_ddSurface2, nullptr, kBltCopy, nullptr);
    return;
  }

  // Scaled rendering: the colour plane is scaled into the drawing memory,
  // which then goes to the display.
  ASSERT_TEXT(window->m_ddSurface2 != nullptr, "ddSurface2");
  if (window->m_ddSurface2 == nullptr) return;
  void* bits = nullptr;
  i32 pitch = 0;
  // Locking the window locks its own colour plane and yields that plane's bits and pitch, which
  // are the source of the scaled copy.
  if (!window->Lock(&bits, &pitch, 0, nullptr)) return;
  const CRenderSurfaceBuffer* plane = window->GetBuffer(ICRenderSurface::Color);
  const u32 format = window->GetFormat();
  DDSURFACEDESC memory = EmptyDesc();
  if (plane != nullptr && bits != nullptr &&
      SUCCEEDED(window->m_ddSurface2->Lock(nullptr, &memory, kLockFlags, nullptr))) {
    const bool usable = memory.lpSurface != nullptr && FitsPitch(memory.lPitch);
    // m_scaleApplied is set by the surface's Create when it makes a scaled plane, and cleared here
    // once the border is drawn.
    if (usable && front->m_scaleApplied) {
      // The border, once after each creation of the surface.
      BlitOpDesc fill;
      fill.m_srcFormat = RSBFormat_A8R8G8B8;
      fill.m_dstFormat = format;
      fill.m_kind = BlitKind_FillRect;
      if (FindBlitOp(&fill)) {
        ASSERT_TEXT(fill.m_op, "blitOpDesc.m_op");
        const u32 border = front->m_borderColor;
        BlitFillDesc desc;
        desc.m_dstPitch = static_cast<i16>(memory.lPitch);
        desc.m_pDst = static_cast<u8*>(memory.lpSurface);
        desc.m_colorFormat = RSBFormat_A8R8G8B8;
        desc.m_pColor = &border;
        desc.m_width = static_cast<i32>(memory.dwWidth);
        desc.m_height = static_cast<i32>(memory.dwHeight);
        // Fills the whole system-memory surface with the border colour. Later frames overwrite
        // only the scaled area, so the border stays.
        if (fill.m_op) fill.m_op(&desc);
      }
      front->m_scaleApplied = 0;
    }
    BlitOpDesc copy;
    copy.m_srcFormat = format;
    copy.m_dstFormat = format;
    copy.m_kind = BlitKind_Buffer;
    // The enlarged plane must lie inside the drawing memory (the copy never
    // checks bounds); whole factors of a plane made for this display always
    // do.
    const i64 sx = (static_cast<i64>(front->m_scale.m_i) + 0xFFFF) >> 16;
    const i64 sy = (static_cast<i64>(front->m_scale.m_j) + 0xFFFF) >> 16;
    const bool inside = sx >= 1 && sy >= 1 && plane->m_width * sx <= static_cast<i64>(memory.dwWidth) &&
                        plane->m_height * sy <= static_cast<i64>(memory.dwHeight);
    if (usable && inside && FindBlitOp(&copy)) {
      ASSERT_TEXT(copy.m_op, "blitOpDesc.m_op");
      BlitDesc desc;
      desc.m_srcPitch = static_cast<i16>(pitch);
      desc.m_pSrc = static_cast<const u8*>(bits);
      desc.m_dstPitch = static_cast<i16>(memory.lPitch);
      // The scaled image is written from the memory's top-left corner.
      desc.m_pDst = static_cast<u8*>(memory.lpSurface);
      desc.m_width = plane->m_width;
      desc.m_height = plane->m_height;
      desc.m_scale.m_i = front->m_scale.m_i;
      desc.m_scale.m_j = front->m_scale.m_j;
      if (copy.m_op) copy.m_op(&desc);
    }
    // The memory is unlocked before it serves as the source of the Blt to the primary.
    window->m_ddSurface2->Unlock(nullptr);
    window->m_ddSurface->Blt(nullptr, window->m_ddSurface2, nullptr, kBltCopy, nullptr);
  }
  // Balances the window Lock above, also when the system-memory surface could not be locked.
  window->Unlock();
}

void CGraphics_DDraw::SetClearColor(u32 argb) {
  m_clearColorPacked = argb;
  // Each of the three setters keeps the packed value and the CColor in step.
  m_clearColor.SetFromPixel(RSBFormat_A8R8G8B8, &argb);
}

void CGraphics_DDraw::SetClearColor(const CColor& colour) {
  m_clearColor = colour;
  m_clearColorPacked = PackChannels(m_clearColor);
}

void CGraphics_DDraw::SetClearColor(i32 a, i32 r, i32 g, i32 b) {
  m_clearColor.SetRaw(a, r, g, b);
  m_clearColorPacked = PackChannels(m_clearColor);
}

const GraphicsCaps* CGraphics_DDraw::GetCaps(u32 abstraction) {
  // Only the hardware abstraction is answered; any other value gives null.
  return abstraction == GraphicsAbstraction_Hardware ? &m_caps : nullptr;
}

const CStrChar* CGraphics_DDraw::GetDeviceName(u32 abstraction) {
  return abstraction == GraphicsAbstraction_Hardware ? &m_deviceName : nullptr;
}
