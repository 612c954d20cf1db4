#include "CRenderSurface_DDraw_Window_WinMobile.h"

#include <cstring>
#include <new>

#include "BlitUtil.h"
#include "CGraphics.h"
#include "CGraphics_DDraw.h"
#include "Debug.h"
#include "RSBFormat.h"

const RenderSurfaceParam kWindowSurfaceParams[4] = {
    {ParamId_FullScreen, uptr{1}},
    {ParamId_Lockable, uptr{1}},
    {ParamId_ColorBufferFormat, uptr{0}},
    {},
};

namespace {

// Description flags of the surfaces made here: capabilities, height, width,
// pixel format.
constexpr DWORD kDescFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT;
static_assert(kDescFlags == 0x1007);
// Lock flags of the drawing memory: write only, wait while busy.
constexpr DWORD kLockFlags = DDLOCK_WRITEONLY | DDLOCK_WAITNOTBUSY;
static_assert(kLockFlags == 10);

// What the surface reads and writes of the graphics front and its device.
// The front is looked up in the singleton table, never created, and reached
// through the fields of its classes only: this code is linked into every
// program that links the render-surface factory, also into those whose front
// is not this platform's, and the sanitiser's dynamic type checks of these
// accesses would drag the front's library (and a graphics factory) into
// them. The accesses are sound: the table's ICGraphics key holds the front,
// and only this platform's front (a CGraphics_HAL whose device is a
// CGraphics_DDraw) has a hardware device answering to the DirectDraw name.
#define SV_NO_DYNAMIC_TYPE_CHECK __attribute__((no_sanitize("vptr")))

SV_NO_DYNAMIC_TYPE_CHECK ICGraphics* LookUpFront() {
  CSingleton* found = CSingleton::Find(ClassId_ICGraphics);
  return found != nullptr ? static_cast<ICGraphics*>(found) : nullptr;
}

// The DirectDraw object of the front's device; null unless the front's
// hardware abstraction is the DirectDraw device and it is up.
SV_NO_DYNAMIC_TYPE_CHECK IDirectDraw* FrontDirectDraw(ICGraphics* front) {
  if (front == nullptr) return nullptr;
  const CStrChar* name = front->GetDeviceName(GraphicsAbstraction_Hardware);
  const char* text = name != nullptr ? name->GetBuffer() : nullptr;
  if (text == nullptr || std::strcmp(text, kDirectDrawDeviceName) != 0) return nullptr;
  CGraphicsBase* hal = static_cast<CGraphics_HAL*>(front)->m_hal;
  return hal != nullptr ? static_cast<CGraphics_DDraw*>(hal)->m_pDD : nullptr;
}

// The front's scaled-rendering switch and display scale.
SV_NO_DYNAMIC_TYPE_CHECK bool FrontScaledRendering(ICGraphics* front, i32* scaleX, i32* scaleY) {
  *scaleX = front->m_scale.m_i;
  *scaleY = front->m_scale.m_j;
  return front->m_scaledRendering != 0;
}

SV_NO_DYNAMIC_TYPE_CHECK void SetFrontScaleApplied(ICGraphics* front) { front->m_scaleApplied = 1; }

DDSURFACEDESC EmptyDesc() {
  DDSURFACEDESC desc;
  std::memset(&desc, 0, sizeof desc);
  desc.dwSize = sizeof(DDSURFACEDESC);
  return desc;
}

void ReleaseSurface(IDirectDrawSurface*& surface) {
  if (surface != nullptr) surface->Release();
  surface = nullptr;
}

}  // namespace

CRenderSurface_DDraw_Window_WinMobile::CRenderSurface_DDraw_Window_WinMobile()
    : m_ddSurface(nullptr), m_ddSurface2(nullptr), m_lockCount(0), m_ownsColorPlane(0) {
  m_flags = (m_flags & ~ICRS_Mask_Software) | ICRS_Flag_TargetHardware | ICRS_Mask_Hardware | ICRS_Flag_Window;
}

CRenderSurface_DDraw_Window_WinMobile::~CRenderSurface_DDraw_Window_WinMobile() { Destroy(); }

bool CRenderSurface_DDraw_Window_WinMobile::IsDeviceUp() { return FrontDirectDraw(LookUpFront()) != nullptr; }

u32 CRenderSurface_DDraw_Window_WinMobile::DetectFormat(const DDPIXELFORMAT& format) {
  if (format.dwRGBBitCount == 16 && format.dwRBitMask == 0xF800 && format.dwGBitMask == 0x07E0 &&
      format.dwBBitMask == 0x001F) {
    return RSBFormat_R5G6B5;
  }
  if (format.dwRGBBitCount == 32 && format.dwRBitMask == 0xFF0000 && format.dwGBitMask == 0x00FF00 &&
      format.dwBBitMask == 0x0000FF) {
    return RSBFormat_X8R8G8B8;
  }
  return 0;
}

bool CRenderSurface_DDraw_Window_WinMobile::Create(const RenderSurfaceParam* params) {
  Destroy();

  // The list.
  bool rejected = params == nullptr;
  bool colorGiven = false;
  u32 formats[3] = {0, 0, 0};
  for (const RenderSurfaceParam* p = params; !rejected && p->m_id != ParamId_Unknown; ++p) {
    const u32 value = static_cast<u32>(p->m_value);
    const bool on = (value & 0xFF) != 0;
    switch (p->m_id) {
      case ParamId_Width:
      case ParamId_Height:
        rejected = true;
        break;
      case ParamId_MipMappable:
        if (on) rejected = true;
        break;
      case ParamId_FullScreen:
        if (on) m_flags |= ICRS_Flag_FullScreen;
        break;
      case ParamId_Lockable:
        if (on) m_flags |= ICRS_Flag_Lockable;
        break;
      case ParamId_ColorBufferFormat:
        m_flags |= ICRS_Flag_ColorBuffer;
        formats[0] = value;
        colorGiven = true;
        break;
      case ParamId_DepthBufferFormat:
        m_flags |= ICRS_Flag_DepthBuffer;
        formats[1] = value;
        break;
      case ParamId_StencilBufferFormat:
        m_flags |= ICRS_Flag_StencilBuffer;
        formats[2] = value;
        break;
      default:
        break;
    }
  }
  if (rejected || (m_flags & ICRS_Flag_FullScreen) == 0 || !colorGiven) {
    Destroy();
    return false;
  }

  // The device.
  ICGraphics* front = LookUpFront();
  IDirectDraw* dd = FrontDirectDraw(front);
  DDCAPS caps;
  std::memset(&caps, 0, sizeof caps);
  caps.dwSize = sizeof(DDCAPS);
  if (dd == nullptr || FAILED(dd->GetCaps(&caps, nullptr))) {
    Destroy();
    return false;
  }

  // The display.
  DDSURFACEDESC desc = EmptyDesc();
  desc.dwFlags = DDSD_CAPS;
  desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
  if (FAILED(dd->CreateSurface(&desc, &m_ddSurface, nullptr))) m_ddSurface = nullptr;
  ASSERT_TEXT(m_ddSurface != nullptr, "m_ddSurface");
  DDSURFACEDESC display = EmptyDesc();
  display.dwFlags = kDescFlags;
  if (m_ddSurface == nullptr || FAILED(m_ddSurface->GetSurfaceDesc(&display)) || display.dwWidth == 0 ||
      display.dwHeight == 0 || display.dwWidth > 0xFFFF || display.dwHeight > 0xFFFF) {
    Destroy();
    return false;
  }
  const u32 width = display.dwWidth;
  const u32 height = display.dwHeight;

  // The render size. The presentation enlarges the plane by whole factors
  // only (1 to 8): any other scale (0, negative, 1.5, ...) would leave every
  // frame blank, and a plane larger than the display could never be
  // presented: both fail.
  u32 renderWidth = width;
  u32 renderHeight = height;
  i32 sx = 0;
  i32 sy = 0;
  const bool scaled = FrontScaledRendering(front, &sx, &sy);
  if (scaled) {
    if (!IsBlitScaleWholeFactor(sx) || !IsBlitScaleWholeFactor(sy)) {
      Destroy();
      return false;
    }
    renderWidth = static_cast<u32>((static_cast<u64>(width) << 16) / static_cast<u32>(sx));
    renderHeight = static_cast<u32>((static_cast<u64>(height) << 16) / static_cast<u32>(sy));
    if (renderWidth == 0 || renderHeight == 0 || renderWidth > width || renderHeight > height) {
      Destroy();
      return false;
    }
    SetFrontScaleApplied(front);
  }

  // The drawing memory: the display's size and format in system memory,
  // locked and unlocked once.
  DDSURFACEDESC memory = EmptyDesc();
  memory.dwFlags = kDescFlags;
  memory.ddsCaps.dwCaps = DDSCAPS_SYSTEMMEMORY;
  memory.dwWidth = width;
  memory.dwHeight = height;
  memory.ddpfPixelFormat = display.ddpfPixelFormat;
  if (FAILED(dd->CreateSurface(&memory, &m_ddSurface2, nullptr))) m_ddSurface2 = nullptr;
  ASSERT_TEXT(m_ddSurface2 != nullptr, "m_ddSurface2");
  DDSURFACEDESC locked = EmptyDesc();
  if (m_ddSurface2 == nullptr || FAILED(m_ddSurface2->Lock(nullptr, &locked, kLockFlags, nullptr))) {
    Destroy();
    return false;
  }
  m_ddSurface2->Unlock(nullptr);

  // The format: the display's, or a request for exactly that.
  const u32 detected = DetectFormat(display.ddpfPixelFormat);
  if (detected == 0 || (formats[0] != 0 && formats[0] != detected)) {
    Destroy();
    return false;
  }
  m_flags |= ICRS_Flag_SwapCopy | ICRS_Flag_SwapRetain;
  formats[0] = detected;

  bool planes = false;
  if (!scaled || (renderWidth == width && renderHeight == height)) {
    // The colour plane lies over the drawing memory while locked; unlocked
    // it has no memory at all.
    m_ownsColorPlane = 0;
    DestroyBuffers();
    CRenderSurfaceBuffer* colour = new (std::nothrow) CRenderSurfaceBuffer();
    m_buffer[kSurfacePlaneColor] = colour;
    ASSERT_TEXT(colour != nullptr, "m_buffer[ GetBufferIdx( ::ICRenderSurface::Color ) ]");
    planes = colour != nullptr &&
             colour->CreatePlaceholder(detected, static_cast<u16>(width), static_cast<u16>(height));
    if (planes) CreateDepthStencilBuffers(formats, static_cast<u16>(width), static_cast<u16>(height), false);
  } else {
    m_ownsColorPlane = 1;
    planes = CreateBuffers(formats, static_cast<u16>(renderWidth), static_cast<u16>(renderHeight), nullptr, nullptr,
                           CRenderSurfaceBuffer::PitchMode_Positive, 0, nullptr, false);
  }
  if (!planes) {
    Destroy();
    return false;
  }
  m_flags |= ICRS_Flag_Created;
  m_lockCount = 0;
  return true;
}

void CRenderSurface_DDraw_Window_WinMobile::Destroy() {
  ClearAsGraphicsTarget();
  if (IsLocked()) {
    // Whatever the nesting: the drawing memory is given back.
    m_lockCount = 1;
    Unlock();
  }
  CRenderSurface::Destroy();
  ReleaseSurface(m_ddSurface2);
  ReleaseSurface(m_ddSurface);
  m_ownsColorPlane = 0;
  m_lockCount = 0;
}

void CRenderSurface_DDraw_Window_WinMobile::SetAsTarget() {
  if (m_ddSurface == nullptr) return;
  if (m_ownsColorPlane) {
    CRenderSurface::SetAsTarget();
  } else if (m_ddSurface2 != nullptr) {
    SetAsGraphicsTarget();
  }
}

bool CRenderSurface_DDraw_Window_WinMobile::LockDrawingMemory() {
  CRenderSurfaceBuffer* plane = m_buffer[kSurfacePlaneColor];
  if (m_ddSurface2 == nullptr || plane == nullptr) return false;
  DDSURFACEDESC desc = EmptyDesc();
  if (FAILED(m_ddSurface2->Lock(nullptr, &desc, kLockFlags, nullptr))) return false;
  const u32 format = plane->m_format;
  const u16 width = plane->m_width;
  const u16 height = plane->m_height;
  const bool pitchFits = desc.lPitch >= -CRenderSurfaceBuffer::kMaxRowBytes - 1 &&
                         desc.lPitch <= CRenderSurfaceBuffer::kMaxRowBytes;
  if (desc.lpSurface == nullptr || !pitchFits ||
      !plane->Create(format, width, height, false, nullptr, nullptr, CRenderSurfaceBuffer::PitchMode_Explicit,
                     static_cast<i16>(desc.lPitch), desc.lpSurface)) {
    m_ddSurface2->Unlock(nullptr);
    plane->CreatePlaceholder(format, width, height);
    return false;
  }
  return true;
}

void CRenderSurface_DDraw_Window_WinMobile::UnlockDrawingMemory() {
  if (m_ddSurface2 != nullptr) m_ddSurface2->Unlock(nullptr);
  CRenderSurfaceBuffer* plane = m_buffer[kSurfacePlaneColor];
  if (plane != nullptr) plane->CreatePlaceholder(plane->m_format, plane->m_width, plane->m_height);
}

bool CRenderSurface_DDraw_Window_WinMobile::Lock(void** outBits, i32* outPitch, u32 lockFlags, const CRect* rect) {
  const bool first = !IsLocked();
  if (first) {
    bool taken = false;
    if (m_ddSurface != nullptr && m_buffer[kSurfacePlaneColor] != nullptr) {
      taken = m_ownsColorPlane ? CRenderSurface_SW::Lock(nullptr, nullptr, lockFlags, nullptr) : LockDrawingMemory();
    }
    if (!taken) {
      if (outBits != nullptr) *outBits = nullptr;
      if (outPitch != nullptr) *outPitch = 0;
      return false;
    }
  }
  if (!GetBufferAddress(ICRenderSurface::Color, outBits, outPitch, rect)) {
    // A refused rectangle takes no lock: a lock this call took is given back.
    if (first) {
      if (m_ownsColorPlane) {
        CRenderSurface_SW::Unlock();
      } else {
        UnlockDrawingMemory();
      }
      m_flags &= ~ICRS_Mask_Locked;
    }
    return false;
  }
  ++m_lockCount;
  m_flags |= ICRS_Mask_Locked;
  return true;
}

void CRenderSurface_DDraw_Window_WinMobile::Unlock() {
  if (!IsLocked()) return;
  if (m_lockCount > 1) {
    --m_lockCount;
    return;
  }
  m_lockCount = 0;
  if (m_ownsColorPlane) {
    CRenderSurface_SW::Unlock();
  } else {
    UnlockDrawingMemory();
  }
  m_flags &= ~ICRS_Mask_Locked;
}

bool CRenderSurface_DDraw_Window_WinMobile::GetSize(u32* outWidth, u32* outHeight) {
  const CRenderSurfaceBuffer* plane = m_buffer[kSurfacePlaneColor];
  if (IsLocked() && plane != nullptr) {
    if (outWidth != nullptr) *outWidth = plane->m_width;
    if (outHeight != nullptr) *outHeight = plane->m_height;
    return true;
  }
  if (m_ownsColorPlane) return CRenderSurface_SW::GetSize(outWidth, outHeight);
  if (m_ddSurface2 == nullptr) return false;
  DDSURFACEDESC desc = EmptyDesc();
  if (FAILED(m_ddSurface2->GetSurfaceDesc(&desc))) return false;
  if (outWidth != nullptr) *outWidth = desc.dwWidth;
  if (outHeight != nullptr) *outHeight = desc.dwHeight;
  return true;
}
