// DirectDraw over system memory: the DirectDraw object of the display, its
// surfaces, their locks, blits and colour fills. Changes to the primary
// surface are presented as frames (HostCapture.cpp) and, with the sdl
// backend, shown in the window (HostDDrawSdl.cpp).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "HostDDraw.h"
#include "HostInternal.h"

namespace host {

namespace {

// Upper bound for each side of an off-screen surface. CreateOffScreen refuses sizes outside
// 1..4096, so the largest buffer is 4096 * 4 bytes per row times 4096 rows, which is 64 MiB.
constexpr u32 kMaxSurfaceSize = 4096;
// Only these Blt flags are accepted, and any other bit returns DDERR_INVALIDPARAMS. Nothing checks
// DDBLT_WAITNOTBUSY, because every blit runs to completion in memory.
constexpr DWORD kBltFlags = DDBLT_COLORFILL | DDBLT_WAITNOTBUSY;
// Only these Lock flags are accepted. None of them changes what Lock does, since the caller always
// gets a direct pointer into the surface's memory.
constexpr DWORD kLockFlags = DDLOCK_READONLY | DDLOCK_WRITEONLY | DDLOCK_DISCARD | DDLOCK_WAITNOTBUSY;
// These are the fields Describe fills in. Lock adds DDSD_LPSURFACE to them.
constexpr DWORD kDescFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PITCH | DDSD_PIXELFORMAT;

// R5G6B5 becomes 16-bit RGB masks, and any other value becomes 32-bit RGB with no alpha. The
// struct starts zeroed, so fields left unset, such as dwRGBAlphaBitMask, read 0.
DDPIXELFORMAT PixelFormatOf(HostPixelFormat format) {
  DDPIXELFORMAT pf{};
  pf.dwSize = sizeof(DDPIXELFORMAT);
  pf.dwFlags = DDPF_RGB;
  if (format == HostPixelFormat::R5G6B5) {
    pf.dwRGBBitCount = 16;
    pf.dwRBitMask = 0xF800;
    pf.dwGBitMask = 0x07E0;
    pf.dwBBitMask = 0x001F;
  } else {
    pf.dwRGBBitCount = 32;
    pf.dwRBitMask = 0xFF0000;
    pf.dwGBitMask = 0x00FF00;
    pf.dwBBitMask = 0x0000FF;
  }
  return pf;
}

// Each supported format is compared in turn against the caller's size, bit count and all three
// masks. A set alpha mask rejects the format, but extra dwFlags bits besides DDPF_RGB are
// tolerated. A 16-bit 5:5:5 format (red mask 0x7C00) matches neither format and returns false.
bool FormatFromPixelFormat(const DDPIXELFORMAT& pf, HostPixelFormat* out) {
  for (HostPixelFormat f : {HostPixelFormat::R5G6B5, HostPixelFormat::X8R8G8B8}) {
    const DDPIXELFORMAT want = PixelFormatOf(f);
    if (pf.dwSize == want.dwSize && (pf.dwFlags & DDPF_RGB) != 0 && pf.dwRGBBitCount == want.dwRGBBitCount &&
        pf.dwRBitMask == want.dwRBitMask && pf.dwGBitMask == want.dwGBitMask &&
        pf.dwBBitMask == want.dwBBitMask && pf.dwRGBAlphaBitMask == 0) {
      *out = f;
      return true;
    }
  }
  return false;
}

// Rows start on 4-byte boundaries.
u32 PitchFor(HostPixelFormat format, u32 width) { return (width * HostPixelFormatBytes(format) + 3u) & ~3u; }

// A rectangle already checked against one surface, in pixels: origin x, y and size w, h, lying
// wholly inside that surface.
struct Area {
  u32 x = 0, y = 0, w = 0, h = 0;
};

// NULL is the whole surface; anything empty, inverted or reaching outside fails.
bool ResolveRect(const RECT* rect, u32 width, u32 height, Area* out) {
  if (rect == nullptr) {
    *out = Area{0, 0, width, height};
    return true;
  }
  // Negative origins and empty or inverted rectangles are refused here, before any cast to u32, so
  // the casts below never wrap.
  if (rect->left < 0 || rect->top < 0 || rect->left >= rect->right || rect->top >= rect->bottom) return false;
  // Right and bottom are exclusive. On a 640x480 surface, {0,0,640,480} passes and {0,0,641,480}
  // fails. Widening to i64 compares the signed LONG with the u32 size without a sign conversion.
  if (static_cast<i64>(rect->right) > width || static_cast<i64>(rect->bottom) > height) return false;
  *out = Area{static_cast<u32>(rect->left), static_cast<u32>(rect->top), static_cast<u32>(rect->right - rect->left),
              static_cast<u32>(rect->bottom - rect->top)};
  return true;
}

// Declared ahead because each Surface keeps a Device pointer.
class Device;

// A zeroed block of system memory in one host pixel format that can be locked, colour-filled and
// blitted. A primary surface also presents its contents after every successful Unlock and Blt.
// Every surface holds a reference on its Device for as long as it lives.
class Surface final : public IDirectDrawSurface {
 public:
  Surface(Device* device, bool primary, HWND window, HostPixelFormat format, u32 width, u32 height, u32 pitch,
          std::unique_ptr<u8[]> memory);

  ULONG AddRef() override { return ++m_refs; }
  ULONG Release() override;
  HRESULT Blt(const RECT* destRect, IDirectDrawSurface* src, const RECT* srcRect, DWORD flags,
              DDBLTFX* fx) override;
  HRESULT GetSurfaceDesc(DDSURFACEDESC* desc) override;
  HRESULT Lock(const RECT* rect, DDSURFACEDESC* desc, DWORD flags, HANDLE event) override;
  HRESULT Unlock(const RECT* rect) override;

 private:
  // Private, so a surface is freed only when Release brings the count to zero.
  ~Surface();
  void Describe(DDSURFACEDESC* desc) const;
  // Row y starts at y * pitch, and x adds x * bytes per pixel. y is widened first so the product
  // cannot overflow u32. On a 32-bit surface with pitch 2560, pixel (10, 2) is at offset 2 * 2560
  // + 40 = 5160.
  u8* Pixel(u32 x, u32 y) const { return m_memory.get() + static_cast<size_t>(y) * m_pitch + x * m_bpp; }
  void Fill(const Area& a, DWORD color);
  void Copy(const Area& to, const Surface& from, const Area& src);
  void Present();

  // The constructor takes a reference on this device and the destructor gives it back, so the
  // device outlives all of its surfaces.
  Device* m_device;
  // Decides the caps Describe reports, whether changes are presented, and whether destruction
  // clears the device's primary flag.
  bool m_primary;
  // The window a primary surface presents into. It is null for off-screen surfaces.
  HWND m_window;
  HostPixelFormat m_format;
  u32 m_width;
  u32 m_height;
  // Bytes per row, from PitchFor: at least width * m_bpp and a multiple of 4.
  u32 m_pitch;
  u32 m_bpp;
  std::unique_ptr<u8[]> m_memory;
  // Starts at 1, which is the reference CreateSurface hands back.
  ULONG m_refs = 1;
  // Only one lock at a time, whatever its rectangle. A second Lock before Unlock fails with
  // DDERR_SURFACEBUSY.
  bool m_locked = false;
};

// Surface creation reads the display mode at the time of the call, so each surface keeps the size
// and format of that moment. A primary needs SetCooperativeLevel first, and only one primary may
// exist at a time.
class Device final : public IDirectDraw {
 public:
  ULONG AddRef() override { return ++m_refs; }
  ULONG Release() override {
    const ULONG left = --m_refs;
    if (left == 0) delete this;
    return left;
  }
  HRESULT CreateSurface(const DDSURFACEDESC* desc, IDirectDrawSurface** out, IUnknown* outer) override;
  HRESULT GetCaps(DDCAPS* driverCaps, DDCAPS* helCaps) override;
  HRESULT GetDisplayMode(DDSURFACEDESC* desc) override;
  HRESULT SetCooperativeLevel(HWND hwnd, DWORD flags) override;

  // Called from the primary surface's destructor so that a new primary can be created once the old
  // one is gone.
  void PrimaryGone() { m_hasPrimary = false; }

 private:
  // Private, so the device is freed only through Release.
  ~Device() = default;
  HRESULT CreatePrimary(const DDSURFACEDESC& desc, IDirectDrawSurface** out);
  HRESULT CreateOffScreen(const DDSURFACEDESC& desc, IDirectDrawSurface** out);

  ULONG m_refs = 1;
  // Set by SetCooperativeLevel. CreatePrimary fails with DDERR_NOCOOPERATIVELEVELSET until then.
  bool m_cooperative = false;
  // May stay null, in which case CreatePrimary uses the main window.
  HWND m_window = nullptr;
  // True from a successful CreatePrimary until that surface is destroyed.
  bool m_hasPrimary = false;
};

// The display's size and format as they are now.
void DisplayMode(u32* width, u32* height, HostPixelFormat* format) {
  // Read under the shared host lock. A size below 1 is raised to 1, so a surface built from the
  // mode never has a zero side.
  std::lock_guard<std::mutex> lock(S().mutex);
  *width = static_cast<u32>(std::max(1, S().screenWidth));
  *height = static_cast<u32>(std::max(1, S().screenHeight));
  *format = S().config.displayFormat;
}

// The trailing () zero-initialises the bytes. With nothrow, a failed allocation returns null,
// which callers turn into DDERR_OUTOFMEMORY.
std::unique_ptr<u8[]> ZeroedMemory(u32 pitch, u32 height) {
  return std::unique_ptr<u8[]>(new (std::nothrow) u8[static_cast<size_t>(pitch) * height]());
}

// ---------------------------------------------------------------------------
// Surface

Surface::Surface(Device* device, bool primary, HWND window, HostPixelFormat format, u32 width, u32 height,
                 u32 pitch, std::unique_ptr<u8[]> memory)
    : m_device(device),
      m_primary(primary),
      m_window(window),
      m_format(format),
      m_width(width),
      m_height(height),
      m_pitch(pitch),
      m_bpp(HostPixelFormatBytes(format)),
      m_memory(std::move(memory)) {
  // The matching Release is in the destructor.
  m_device->AddRef();
}

Surface::~Surface() {
  // PrimaryGone must run before Release, because Release may delete the device when this surface
  // held its last reference.
  if (m_primary) m_device->PrimaryGone();
  m_device->Release();
}

// The count is saved before delete so nothing of the object is read afterwards.
ULONG Surface::Release() {
  const ULONG left = --m_refs;
  if (left == 0) delete this;
  return left;
}

// The whole descriptor is overwritten, so fields the caller set are cleared. The caps report
// either primary or system memory.
void Surface::Describe(DDSURFACEDESC* desc) const {
  *desc = DDSURFACEDESC{};
  desc->dwSize = sizeof(DDSURFACEDESC);
  desc->dwFlags = kDescFlags;
  desc->dwWidth = m_width;
  desc->dwHeight = m_height;
  desc->lPitch = static_cast<LONG>(m_pitch);
  desc->ddpfPixelFormat = PixelFormatOf(m_format);
  desc->ddsCaps.dwCaps = m_primary ? DDSCAPS_PRIMARYSURFACE : DDSCAPS_SYSTEMMEMORY;
}

HRESULT Surface::GetSurfaceDesc(DDSURFACEDESC* desc) {
  // As with every descriptor this file accepts, the caller must set dwSize to the struct's exact
  // size.
  if (desc == nullptr || desc->dwSize != sizeof(DDSURFACEDESC)) return DDERR_INVALIDPARAMS;
  Describe(desc);
  return DD_OK;
}

HRESULT Surface::Lock(const RECT* rect, DDSURFACEDESC* desc, DWORD flags, HANDLE event) {
  // An event handle is not supported, and neither is any flag outside kLockFlags.
  if (desc == nullptr || desc->dwSize != sizeof(DDSURFACEDESC) || (flags & ~kLockFlags) != 0 ||
      event != nullptr) {
    return DDERR_INVALIDPARAMS;
  }
  Area a;
  // The rectangle is checked before the busy state, so a bad rectangle on a locked surface still
  // reports DDERR_INVALIDRECT.
  if (!ResolveRect(rect, m_width, m_height, &a)) return DDERR_INVALIDRECT;
  if (m_locked) return DDERR_SURFACEBUSY;
  Describe(desc);
  // lpSurface points at the rectangle's top-left pixel while lPitch stays the full surface pitch,
  // so callers step rows by lPitch from there. On a 16-bit surface with pitch 1280, a rect
  // starting at (4, 2) gives base + 2 * 1280 + 8.
  desc->dwFlags |= DDSD_LPSURFACE;
  desc->lpSurface = Pixel(a.x, a.y);
  m_locked = true;
  return DD_OK;
}

HRESULT Surface::Unlock(const RECT* rect) {
  (void)rect;
  if (!m_locked) return DDERR_NOTLOCKED;
  m_locked = false;
  // The rectangle is ignored, and the whole primary is presented on each unlock.
  if (m_primary) Present();
  return DD_OK;
}

// Pixels are written with memcpy, so no aligned u16 or u32 store is needed. A 2-byte surface takes
// the low 16 bits of color, and a 4-byte surface takes the DWORD as it stands, top byte included.
void Surface::Fill(const Area& a, DWORD color) {
  for (u32 y = 0; y < a.h; ++y) {
    u8* row = Pixel(a.x, a.y + y);
    if (m_bpp == 2) {
      const u16 c = static_cast<u16>(color & 0xFFFF);
      for (u32 x = 0; x < a.w; ++x) std::memcpy(row + x * 2, &c, 2);
    } else {
      const u32 c = color;
      for (u32 x = 0; x < a.w; ++x) std::memcpy(row + x * 4, &c, 4);
    }
  }
}

// Both surfaces must have the same bytes per pixel, which Blt checks. Equal sizes copy row by row,
// and unequal sizes scale by nearest neighbour.
void Surface::Copy(const Area& to, const Surface& from, const Area& src) {
  const u32 bpp = m_bpp;
  if (to.w == src.w && to.h == src.h) {
    // memmove per row, walking rows so that an overlap within one surface
    // never reads a row it has already written.
    const bool upwards = &from == this && to.y > src.y;
    for (u32 i = 0; i < to.h; ++i) {
      // Copying rows 0..9 of a surface onto its rows 5..14 runs from i = 0 to y = 9, bottom first,
      // so source rows 5..9 are read before they are overwritten. memmove handles overlap within a
      // row.
      const u32 y = upwards ? to.h - 1 - i : i;
      std::memmove(Pixel(to.x, to.y + y), from.Pixel(src.x, src.y + y), static_cast<size_t>(to.w) * bpp);
    }
    return;
  }
  // Nearest neighbour: destination pixel (x, y) takes source pixel
  // (x * src.w / to.w, y * src.h / to.h) of the rectangle.
  std::vector<u8> staged;
  const u8* base = nullptr;
  size_t pitch = 0;
  // When scaling within one surface, the source is first copied aside, because writing the
  // destination could overwrite source pixels not yet read.
  if (&from == this) {
    staged.resize(static_cast<size_t>(src.w) * src.h * bpp);
    for (u32 y = 0; y < src.h; ++y) {
      std::memcpy(staged.data() + static_cast<size_t>(y) * src.w * bpp, from.Pixel(src.x, src.y + y),
                  static_cast<size_t>(src.w) * bpp);
    }
    base = staged.data();
    // Staged rows are packed, so the step between them is src.w * bpp rather than the surface
    // pitch.
    pitch = static_cast<size_t>(src.w) * bpp;
  } else {
    base = from.Pixel(src.x, src.y);
    pitch = from.m_pitch;
  }
  for (u32 y = 0; y < to.h; ++y) {
    // The product is taken in u64 so it cannot overflow, and since y < to.h the result is below
    // src.h. With src.h 100 and to.h 300, y = 299 gives 99, and each source row is used three
    // times.
    const u32 sy = static_cast<u32>(static_cast<u64>(y) * src.h / to.h);
    const u8* srow = base + sy * pitch;
    u8* drow = Pixel(to.x, to.y + y);
    for (u32 x = 0; x < to.w; ++x) {
      const u32 sx = static_cast<u32>(static_cast<u64>(x) * src.w / to.w);
      std::memcpy(drow + static_cast<size_t>(x) * bpp, srow + static_cast<size_t>(sx) * bpp, bpp);
    }
  }
}

HRESULT Surface::Blt(const RECT* destRect, IDirectDrawSurface* src, const RECT* srcRect, DWORD flags,
                     DDBLTFX* fx) {
  if ((flags & ~kBltFlags) != 0) return DDERR_INVALIDPARAMS;
  Area to;
  // A colour fill ignores src and srcRect entirely.
  if ((flags & DDBLT_COLORFILL) != 0) {
    if (fx == nullptr || fx->dwSize != sizeof(DDBLTFX)) return DDERR_INVALIDPARAMS;
    if (!ResolveRect(destRect, m_width, m_height, &to)) return DDERR_INVALIDRECT;
    Fill(to, fx->dwFillColor);
  } else {
    // The source must be a Surface from this file. A null pointer or any other implementation
    // fails.
    Surface* from = dynamic_cast<Surface*>(src);
    if (from == nullptr) return DDERR_INVALIDPARAMS;
    Area a;
    // Each rectangle is resolved against its own surface. With both null, a source and destination
    // of different sizes stretch the whole source over the whole destination.
    if (!ResolveRect(destRect, m_width, m_height, &to) || !ResolveRect(srcRect, from->m_width, from->m_height, &a)) {
      return DDERR_INVALIDRECT;
    }
    // There is no conversion between pixel formats.
    if (from->m_format != m_format) return DDERR_INVALIDPIXELFORMAT;
    Copy(to, *from, a);
  }
  // Any successful blit into the primary is presented, colour fills included.
  if (m_primary) Present();
  return DD_OK;
}

// The frame is recorded first. It is shown in the window only when the host is initialised and the
// sdl backend is active. The lock is released before drawing, so presenting never holds the shared
// mutex.
void Surface::Present() {
  FrameView view;
  view.format = m_format;
  view.width = m_width;
  view.height = m_height;
  view.pitch = m_pitch;
  // The view refers to the surface's own memory.
  view.pixels = m_memory.get();
  RecordFrame(view);
  bool show = false;
  {
    std::lock_guard<std::mutex> lock(S().mutex);
    show = S().initialised.load() && S().backend == HostBackend::Sdl;
  }
  if (show) sdl::PresentFrame(m_window, view);
}

// ---------------------------------------------------------------------------
// Device

HRESULT Device::SetCooperativeLevel(HWND hwnd, DWORD flags) {
  // Only flags 0 are accepted. A null hwnd is allowed. A given hwnd must name a window in the
  // host's table that is not being destroyed.
  if (flags != 0) return DDERR_INVALIDPARAMS;
  if (hwnd != nullptr) {
    std::lock_guard<std::mutex> lock(S().mutex);
    const WindowRec* w = FindWindowLocked(hwnd);
    if (w == nullptr || w->destroying) return DDERR_INVALIDPARAMS;
  }
  m_cooperative = true;
  m_window = hwnd;
  return DD_OK;
}

// Reports the current mode without DDSD_CAPS. The pitch is the one a surface of the display's
// width would get.
HRESULT Device::GetDisplayMode(DDSURFACEDESC* desc) {
  if (desc == nullptr || desc->dwSize != sizeof(DDSURFACEDESC)) return DDERR_INVALIDPARAMS;
  u32 width = 0, height = 0;
  HostPixelFormat format = HostPixelFormat::R5G6B5;
  DisplayMode(&width, &height, &format);
  *desc = DDSURFACEDESC{};
  desc->dwSize = sizeof(DDSURFACEDESC);
  desc->dwFlags = DDSD_HEIGHT | DDSD_WIDTH | DDSD_PITCH | DDSD_PIXELFORMAT;
  desc->dwWidth = width;
  desc->dwHeight = height;
  desc->lPitch = static_cast<LONG>(PitchFor(format, width));
  desc->ddpfPixelFormat = PixelFormatOf(format);
  return DD_OK;
}

HRESULT Device::GetCaps(DDCAPS* driverCaps, DDCAPS* helCaps) {
  // At least one struct is needed, and each one given must have the right dwSize. All are checked
  // before any is written, so a bad second argument leaves the first untouched.
  if (driverCaps == nullptr && helCaps == nullptr) return DDERR_INVALIDPARAMS;
  for (DDCAPS* caps : {driverCaps, helCaps}) {
    if (caps != nullptr && caps->dwSize != sizeof(DDCAPS)) return DDERR_INVALIDPARAMS;
  }
  for (DDCAPS* caps : {driverCaps, helCaps}) {
    if (caps == nullptr) continue;
    *caps = DDCAPS{};
    caps->dwSize = sizeof(DDCAPS);
    // Both structs get the same caps, matching what Surface::Blt supports: plain blits, stretching
    // and colour fill.
    caps->dwCaps = DDCAPS_BLT | DDCAPS_BLTSTRETCH | DDCAPS_BLTCOLORFILL;
    caps->ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_SYSTEMMEMORY;
  }
  return DD_OK;
}

HRESULT Device::CreateSurface(const DDSURFACEDESC* desc, IDirectDrawSurface** out, IUnknown* outer) {
  if (out == nullptr) return DDERR_INVALIDPARAMS;
  *out = nullptr;
  if (desc == nullptr || desc->dwSize != sizeof(DDSURFACEDESC) || outer != nullptr ||
      (desc->dwFlags & DDSD_CAPS) == 0) {
    return DDERR_INVALIDPARAMS;
  }
  // The caps must equal exactly one of these values. Combined bits fail with DDERR_INVALIDCAPS.
  if (desc->ddsCaps.dwCaps == DDSCAPS_PRIMARYSURFACE) return CreatePrimary(*desc, out);
  if (desc->ddsCaps.dwCaps == DDSCAPS_SYSTEMMEMORY) return CreateOffScreen(*desc, out);
  return DDERR_INVALIDCAPS;
}

HRESULT Device::CreatePrimary(const DDSURFACEDESC& desc, IDirectDrawSurface** out) {
  // The primary takes its size and format from the display mode, so the caller may not give them
  // or its own memory.
  if ((desc.dwFlags & (DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH | DDSD_PIXELFORMAT | DDSD_LPSURFACE)) != 0) {
    return DDERR_INVALIDPARAMS;
  }
  if (!m_cooperative) return DDERR_NOCOOPERATIVELEVELSET;
  if (m_hasPrimary) return DDERR_PRIMARYSURFACEALREADYEXISTS;
  HWND window = m_window;
  bool sdlBackend = false;
  {
    std::lock_guard<std::mutex> lock(S().mutex);
    sdlBackend = S().backend == HostBackend::Sdl;
    if (window == nullptr) window = MainWindowLocked();
  }
  // With the sdl backend, the window's renderer is prepared now. A window that cannot present then
  // fails creation with DDERR_GENERIC instead of failing on the first frame.
  if (sdlBackend && !sdl::PreparePresenter(window)) return DDERR_GENERIC;
  u32 width = 0, height = 0;
  HostPixelFormat format = HostPixelFormat::R5G6B5;
  DisplayMode(&width, &height, &format);
  // A width of 320 in R5G6B5 gives 640 bytes per row. A width of 321 gives 642, which rounds up to
  // 644.
  const u32 pitch = PitchFor(format, width);
  std::unique_ptr<u8[]> memory = ZeroedMemory(pitch, height);
  if (memory == nullptr) return DDERR_OUTOFMEMORY;
  Surface* s = new (std::nothrow) Surface(this, true, window, format, width, height, pitch, std::move(memory));
  if (s == nullptr) return DDERR_OUTOFMEMORY;
  // Set only after every allocation has succeeded, so a failed attempt does not block later ones.
  m_hasPrimary = true;
  *out = s;
  return DD_OK;
}

HRESULT Device::CreateOffScreen(const DDSURFACEDESC& desc, IDirectDrawSurface** out) {
  // Width and height are required. The caller may give neither a pitch nor its own memory.
  if ((desc.dwFlags & (DDSD_WIDTH | DDSD_HEIGHT)) != (DDSD_WIDTH | DDSD_HEIGHT) ||
      (desc.dwFlags & (DDSD_PITCH | DDSD_LPSURFACE)) != 0) {
    return DDERR_INVALIDPARAMS;
  }
  if (desc.dwWidth < 1 || desc.dwWidth > kMaxSurfaceSize || desc.dwHeight < 1 ||
      desc.dwHeight > kMaxSurfaceSize) {
    return DDERR_INVALIDPARAMS;
  }
  u32 width = 0, height = 0;
  HostPixelFormat format = HostPixelFormat::R5G6B5;
  // The display's format is the default. A given pixel format replaces it only when it matches one
  // of the two supported formats.
  DisplayMode(&width, &height, &format);
  if ((desc.dwFlags & DDSD_PIXELFORMAT) != 0 && !FormatFromPixelFormat(desc.ddpfPixelFormat, &format)) {
    return DDERR_INVALIDPIXELFORMAT;
  }
  const u32 pitch = PitchFor(format, desc.dwWidth);
  std::unique_ptr<u8[]> memory = ZeroedMemory(pitch, desc.dwHeight);
  if (memory == nullptr) return DDERR_OUTOFMEMORY;
  Surface* s = new (std::nothrow)
      Surface(this, false, nullptr, format, desc.dwWidth, desc.dwHeight, pitch, std::move(memory));
  if (s == nullptr) return DDERR_OUTOFMEMORY;
  *out = s;
  return DD_OK;
}

}  // namespace

}  // namespace host

using namespace host;

// R5G6B5 takes 2 bytes, and every other format takes 4.
u32 HostPixelFormatBytes(HostPixelFormat format) { return format == HostPixelFormat::R5G6B5 ? 2u : 4u; }

// Only the default device (null guid) without aggregation is offered. Host state is initialised
// before the device exists, and the device is returned holding one reference.
HRESULT WINAPI DirectDrawCreate(GUID* guid, LPDIRECTDRAW* out, IUnknown* outer) {
  if (out == nullptr) return DDERR_INVALIDPARAMS;
  *out = nullptr;
  if (guid != nullptr) return DDERR_INVALIDDIRECTDRAWGUID;
  if (outer != nullptr) return DDERR_INVALIDPARAMS;
  EnsureInit();
  Device* device = new (std::nothrow) Device();
  if (device == nullptr) return DDERR_OUTOFMEMORY;
  *out = device;
  return DD_OK;
}
