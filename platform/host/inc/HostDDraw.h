#pragma once
// The DirectDraw calls and objects the platform binding's graphics device
// uses, supplied on Linux by the host layer: the DirectDraw object of the
// default display (DirectDrawCreate), its cooperative level, display mode,
// capabilities and surfaces, and the surface operations (description, lock,
// unlock, blit and colour fill). Names, constants and layouts are those the
// binding is written against.
//
// The display is the phone's screen of GetSystemMetrics (240 x 320 unless
// configured otherwise) in the configured pixel format, r5g6b5 by default or
// x8r8g8b8 (HostConfig::displayFormat, STRUMVALE_PIXEL_FORMAT=r5g6b5|x8r8g8b8).
// All surfaces are plain system memory. The primary surface is the display:
// each blit or colour fill onto it, and each unlock of it, presents its
// pixels as the next frame (HostFrames.h), and the sdl backend shows that
// frame in the cooperative window, scaled by a whole factor and centred on a
// black border; the headless backend has nothing to show it on, but keeps it
// for HostFrames.h all the same. Both backends answer the calls alike, except
// that the sdl backend's primary surface needs a desktop window.
//
// Differences from the phone that callers can see:
// - DDSURFACEDESC holds the surface address in a pointer-sized field, so it
//   is larger here than the phone's 108 bytes (sizeof is always right);
// - objects are not shared between threads: a DirectDraw object and its
//   surfaces belong to the thread that made them (the UI thread);
// - a surface keeps its DirectDraw object alive, so releasing them in any
//   order is safe;
// - Blt and a colour fill are allowed while either surface is locked (the
//   memory is the same system memory the lock handed out);
// - error codes are this layer's own; test results with SUCCEEDED / FAILED.
#include "HostWin32.h"

typedef u32 ULONG;
struct GUID;
struct IUnknown;

// ---------------------------------------------------------------------------
// Results

inline constexpr HRESULT MAKE_DDHRESULT(u32 code) { return static_cast<HRESULT>(0x88760000u | code); }

inline constexpr HRESULT DD_OK = S_OK;
inline constexpr HRESULT DDERR_GENERIC = E_FAIL;
inline constexpr HRESULT DDERR_INVALIDPARAMS = E_INVALIDARG;
inline constexpr HRESULT DDERR_OUTOFMEMORY = E_OUTOFMEMORY;
inline constexpr HRESULT DDERR_NOCOOPERATIVELEVELSET = MAKE_DDHRESULT(60);
inline constexpr HRESULT DDERR_INVALIDCAPS = MAKE_DDHRESULT(100);
inline constexpr HRESULT DDERR_INVALIDOBJECT = MAKE_DDHRESULT(130);
inline constexpr HRESULT DDERR_INVALIDPIXELFORMAT = MAKE_DDHRESULT(145);
inline constexpr HRESULT DDERR_INVALIDRECT = MAKE_DDHRESULT(150);
inline constexpr HRESULT DDERR_SURFACEBUSY = MAKE_DDHRESULT(430);
inline constexpr HRESULT DDERR_INVALIDDIRECTDRAWGUID = MAKE_DDHRESULT(561);
inline constexpr HRESULT DDERR_PRIMARYSURFACEALREADYEXISTS = MAKE_DDHRESULT(564);
inline constexpr HRESULT DDERR_NOTLOCKED = MAKE_DDHRESULT(584);

// ---------------------------------------------------------------------------
// Records

struct DDCOLORKEY {
  DWORD dwColorSpaceLowValue;
  DWORD dwColorSpaceHighValue;
};

// Surface capabilities.
inline constexpr DWORD DDSCAPS_PRIMARYSURFACE = 0x00000040;  // the display
inline constexpr DWORD DDSCAPS_SYSTEMMEMORY = 0x00000080;    // an off-screen surface in system memory

struct DDSCAPS {
  DWORD dwCaps;
};

// Pixel format flags.
inline constexpr DWORD DDPF_RGB = 0x00000040;

// 32 bytes. The display's formats: 16 bits with red, green and blue masks
// 0xF800, 0x07E0, 0x001F, or 32 bits with 0xFF0000, 0x00FF00, 0x0000FF (no
// alpha mask); DDPF_RGB set and dwSize = 32 in both.
struct DDPIXELFORMAT {
  DWORD dwSize;
  DWORD dwFlags;
  DWORD dwFourCC;
  DWORD dwRGBBitCount;
  DWORD dwRBitMask;
  DWORD dwGBitMask;
  DWORD dwBBitMask;
  DWORD dwRGBAlphaBitMask;
};
static_assert(sizeof(DDPIXELFORMAT) == 32, "DDPIXELFORMAT is 32 bytes");

// Surface description flags: which fields are valid.
inline constexpr DWORD DDSD_CAPS = 0x00000001;
inline constexpr DWORD DDSD_HEIGHT = 0x00000002;
inline constexpr DWORD DDSD_WIDTH = 0x00000004;
inline constexpr DWORD DDSD_PITCH = 0x00000008;
inline constexpr DWORD DDSD_LPSURFACE = 0x00000800;
inline constexpr DWORD DDSD_PIXELFORMAT = 0x00001000;

// Every call that takes one wants dwSize = sizeof(DDSURFACEDESC) and fails
// with DDERR_INVALIDPARAMS otherwise.
struct DDSURFACEDESC {
  DWORD dwSize;
  DWORD dwFlags;
  DWORD dwHeight;
  DWORD dwWidth;
  LONG lPitch;  // bytes from one row to the next
  DWORD dwBackBufferCount;
  DWORD dwRefreshRate;
  DWORD dwAlphaBitDepth;
  DWORD dwReserved;
  LPVOID lpSurface;  // the memory, from Lock only
  DDCOLORKEY ddckCKDestOverlay;
  DDCOLORKEY ddckCKDestBlt;
  DDCOLORKEY ddckCKSrcOverlay;
  DDCOLORKEY ddckCKSrcBlt;
  DDPIXELFORMAT ddpfPixelFormat;
  DDSCAPS ddsCaps;
};

// Blit flags.
inline constexpr DWORD DDBLT_COLORFILL = 0x00000400;     // fill with DDBLTFX::dwFillColor
inline constexpr DWORD DDBLT_WAITNOTBUSY = 0x01000000;  // wait while the hardware is busy (never here)

// 28 bytes; dwSize = sizeof(DDBLTFX). Only the fill colour is used: the
// colour fill takes it in the destination's pixel format (the low 16 bits
// for a 16-bit surface).
struct DDBLTFX {
  DWORD dwSize;
  DWORD dwDDFX;
  DWORD dwFillColor;
  DWORD dwReserved[4];  // effects this layer does not offer
};
static_assert(sizeof(DDBLTFX) == 28, "DDBLTFX is 28 bytes");

// Lock flags: hints only (the memory is plain system memory that may be read
// and written whatever they say). Other bits fail with DDERR_INVALIDPARAMS.
inline constexpr DWORD DDLOCK_READONLY = 0x00000001;
inline constexpr DWORD DDLOCK_WRITEONLY = 0x00000002;
inline constexpr DWORD DDLOCK_DISCARD = 0x00000004;
inline constexpr DWORD DDLOCK_WAITNOTBUSY = 0x00000008;

// Device capabilities.
inline constexpr DWORD DDCAPS_BLT = 0x00000040;
inline constexpr DWORD DDCAPS_BLTSTRETCH = 0x00000200;
inline constexpr DWORD DDCAPS_BLTCOLORFILL = 0x04000000;

// dwSize = sizeof(DDCAPS).
struct DDCAPS {
  DWORD dwSize;
  DWORD dwCaps;         // DDCAPS_BLT | DDCAPS_BLTSTRETCH | DDCAPS_BLTCOLORFILL
  DWORD dwCaps2;        // 0
  DWORD dwVidMemTotal;  // 0: there is no video memory
  DWORD dwVidMemFree;   // 0
  DDSCAPS ddsCaps;      // DDSCAPS_PRIMARYSURFACE | DDSCAPS_SYSTEMMEMORY
};

// ---------------------------------------------------------------------------
// Objects

struct IDirectDrawSurface {
  virtual ULONG AddRef() = 0;
  // Frees the surface when the last reference goes (even while locked: the
  // address a lock handed out is then no longer valid).
  virtual ULONG Release() = 0;
  // Copies srcRect of src onto destRect of this surface (NULL: the whole
  // surface), scaled by nearest neighbour when the sizes differ; src may be
  // this surface (overlaps are handled). With DDBLT_COLORFILL src and srcRect
  // are ignored and destRect is filled with fx->dwFillColor. Flags other than
  // DDBLT_COLORFILL and DDBLT_WAITNOTBUSY, a missing source, or a missing or
  // wrongly sized fx for a fill: DDERR_INVALIDPARAMS. A rectangle that is
  // empty, inverted or not inside its surface: DDERR_INVALIDRECT. Surfaces of
  // different pixel formats: DDERR_INVALIDPIXELFORMAT (no conversion).
  virtual HRESULT Blt(const RECT* destRect, IDirectDrawSurface* src, const RECT* srcRect, DWORD flags,
                      DDBLTFX* fx) = 0;
  // Fills desc: DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PITCH |
  // DDSD_PIXELFORMAT, lpSurface NULL.
  virtual HRESULT GetSurfaceDesc(DDSURFACEDESC* desc) = 0;
  // Locks rect (NULL: the whole surface) and fills desc as GetSurfaceDesc
  // does, plus DDSD_LPSURFACE with lpSurface at the rectangle's top-left
  // pixel. One lock at a time: locking a locked surface gives
  // DDERR_SURFACEBUSY. event must be NULL.
  virtual HRESULT Lock(const RECT* rect, DDSURFACEDESC* desc, DWORD flags, HANDLE event) = 0;
  // Ends the lock (rect is not looked at); DDERR_NOTLOCKED without one.
  virtual HRESULT Unlock(const RECT* rect) = 0;

 protected:
  ~IDirectDrawSurface() = default;
};

struct IDirectDraw {
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;
  // Surfaces:
  // - the primary surface (the display): dwFlags DDSD_CAPS and ddsCaps
  //   DDSCAPS_PRIMARYSURFACE alone; it has the display mode's size and
  //   format. One at a time per DirectDraw object
  //   (DDERR_PRIMARYSURFACEALREADYEXISTS), only after SetCooperativeLevel
  //   (DDERR_NOCOOPERATIVELEVELSET); size or format given for it:
  //   DDERR_INVALIDPARAMS. The sdl backend needs a desktop window for it (the
  //   cooperative window, else the program's first window).
  // - an off-screen surface: DDSD_CAPS with DDSCAPS_SYSTEMMEMORY, DDSD_WIDTH
  //   and DDSD_HEIGHT (1..4096 each), optionally DDSD_PIXELFORMAT with one of
  //   the display's formats (else the display's); zero-filled.
  // Other capabilities: DDERR_INVALIDCAPS; other formats:
  // DDERR_INVALIDPIXELFORMAT. outer must be NULL.
  virtual HRESULT CreateSurface(const DDSURFACEDESC* desc, IDirectDrawSurface** out, IUnknown* outer) = 0;
  // Either record may be NULL, not both.
  virtual HRESULT GetCaps(DDCAPS* driverCaps, DDCAPS* helCaps) = 0;
  // The display: DDSD_HEIGHT | DDSD_WIDTH | DDSD_PITCH | DDSD_PIXELFORMAT
  // with the current screen size (it follows screen-size changes).
  virtual HRESULT GetDisplayMode(DDSURFACEDESC* desc) = 0;
  // hwnd: NULL or a window of this program; flags: 0, the only level offered
  // (the program shares the display with the shell). Anything else:
  // DDERR_INVALIDPARAMS.
  virtual HRESULT SetCooperativeLevel(HWND hwnd, DWORD flags) = 0;

 protected:
  ~IDirectDraw() = default;
};

typedef IDirectDraw* LPDIRECTDRAW;
typedef IDirectDrawSurface* LPDIRECTDRAWSURFACE;
typedef DDSURFACEDESC* LPDDSURFACEDESC;
typedef DDBLTFX* LPDDBLTFX;
typedef DDCAPS* LPDDCAPS;

// A new DirectDraw object of the display; guid must be NULL (the default
// display, the only one), outer NULL. Both backends have the display.
HRESULT WINAPI DirectDrawCreate(GUID* guid, LPDIRECTDRAW* out, IUnknown* outer);
