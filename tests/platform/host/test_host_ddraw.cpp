// DirectDraw of the host: the display's DirectDraw object, its surfaces,
// locks, blits and colour fills; the presented frames, their readout and
// PNG capture; and a smoke test of the display in a desktop window, skipped
// when no display is available.
#include <png.h>

#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <vector>

#include "HostDDraw.h"
#include "HostFrames.h"
#include "HostInternal.h"
#include "HostTestUtil.h"

namespace {

// Deleter for the unique_ptr aliases below: it releases the COM reference instead of deleting, and
// ignores null, so failed creations can be wrapped too.
struct Releaser {
  template <class T>
  void operator()(T* p) const {
    if (p != nullptr) p->Release();
  }
};
using DDrawPtr = std::unique_ptr<IDirectDraw, Releaser>;
using SurfacePtr = std::unique_ptr<IDirectDrawSurface, Releaser>;

// The fill variant adds DDBLT_COLORFILL, so Blt takes the colour from a DDBLTFX.
constexpr DWORD kCopy = DDBLT_WAITNOTBUSY;
constexpr DWORD kFill = DDBLT_WAITNOTBUSY | DDBLT_COLORFILL;
// Used for every lock here, including the ones that only read pixels.
constexpr DWORD kLock = DDLOCK_WAITNOTBUSY | DDLOCK_WRITEONLY;

// Every request starts zeroed with dwSize set, because the host refuses records whose size is
// unset.
DDSURFACEDESC Desc() {
  DDSURFACEDESC d{};
  d.dwSize = sizeof(d);
  return d;
}

DDSURFACEDESC PrimaryDesc() {
  DDSURFACEDESC d = Desc();
  d.dwFlags = DDSD_CAPS;
  d.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
  return d;
}

// Without pf, the surface takes the display's pixel format, as the 32-bit display case shows.
DDSURFACEDESC MemoryDesc(u32 width, u32 height, const DDPIXELFORMAT* pf = nullptr) {
  DDSURFACEDESC d = Desc();
  d.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
  d.ddsCaps.dwCaps = DDSCAPS_SYSTEMMEMORY;
  d.dwWidth = width;
  d.dwHeight = height;
  if (pf != nullptr) {
    d.dwFlags |= DDSD_PIXELFORMAT;
    d.ddpfPixelFormat = *pf;
  }
  return d;
}

DDPIXELFORMAT Rgb(u32 bits, u32 r, u32 g, u32 b, u32 a = 0) {
  DDPIXELFORMAT pf{};
  pf.dwSize = sizeof(pf);
  pf.dwFlags = DDPF_RGB;
  pf.dwRGBBitCount = bits;
  pf.dwRBitMask = r;
  pf.dwGBitMask = g;
  pf.dwBBitMask = b;
  pf.dwRGBAlphaBitMask = a;
  return pf;
}
// GetDisplayMode results are compared byte for byte against these two formats.
const DDPIXELFORMAT kR5G6B5 = Rgb(16, 0xF800, 0x07E0, 0x001F);
const DDPIXELFORMAT kX8R8G8B8 = Rgb(32, 0xFF0000, 0x00FF00, 0x0000FF);

DDBLTFX FillFx(DWORD color) {
  DDBLTFX fx{};
  fx.dwSize = sizeof(fx);
  fx.dwFillColor = color;
  return fx;
}

// A null rect fills the whole surface.
HRESULT Fill(IDirectDrawSurface* s, DWORD color, const RECT* rect = nullptr) {
  DDBLTFX fx = FillFx(color);
  return s->Blt(rect, nullptr, nullptr, kFill, &fx);
}

// The whole surface, read through a lock: one value per pixel.
std::vector<u32> ReadPixels(IDirectDrawSurface* s) {
  DDSURFACEDESC d = Desc();
  std::vector<u32> out;
  if (FAILED(s->Lock(nullptr, &d, kLock, nullptr))) return out;
  const u32 bpp = d.ddpfPixelFormat.dwRGBBitCount / 8;
  for (u32 y = 0; y < d.dwHeight; ++y) {
    const u8* row = static_cast<const u8*>(d.lpSurface) + static_cast<size_t>(y) * d.lPitch;
    for (u32 x = 0; x < d.dwWidth; ++x) {
      u32 v = 0;
      std::memcpy(&v, row + x * bpp, bpp);
      out.push_back(v);
    }
  }
  s->Unlock(nullptr);
  return out;
}

// Writes values (one per pixel, row by row) into the surface through a lock.
bool WritePixels(IDirectDrawSurface* s, const std::vector<u32>& values) {
  DDSURFACEDESC d = Desc();
  if (FAILED(s->Lock(nullptr, &d, kLock, nullptr))) return false;
  const u32 bpp = d.ddpfPixelFormat.dwRGBBitCount / 8;
  bool ok = values.size() == static_cast<size_t>(d.dwWidth) * d.dwHeight;
  for (u32 y = 0; ok && y < d.dwHeight; ++y) {
    u8* row = static_cast<u8*>(d.lpSurface) + static_cast<size_t>(y) * d.lPitch;
    for (u32 x = 0; x < d.dwWidth; ++x) std::memcpy(row + x * bpp, &values[y * d.dwWidth + x], bpp);
  }
  s->Unlock(nullptr);
  return ok;
}

// 5-6-5 widened to 8 bits per channel by repeating the top bits below the
// value (r8 = r5 * 8 + r5 / 4, g8 = g6 * 4 + g6 / 16), spelled out apart
// from the host's own code.
u32 Expand565(u32 v) {
  // For 0x8410: r5 16 gives 132, g6 32 gives 130 and b5 16 gives 132, so the result is 0x848284.
  const u32 r5 = (v >> 11) & 31, g6 = (v >> 5) & 63, b5 = v & 31;
  const u32 r = r5 * 8 + r5 / 4, g = g6 * 4 + g6 / 16, b = b5 * 8 + b5 / 4;
  return (r << 16) | (g << 8) | b;
}

// Decoded image as packed 8-bit RGB, three bytes per pixel, row after row.
struct Png {
  u32 width = 0, height = 0;
  std::vector<u8> rgb;
};

// Uses libpng's simplified API and asks for RGB output whatever the file holds; a row stride of 0
// means rows are packed.
bool ReadPng(const std::string& path, Png* out) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return false;
  image.format = PNG_FORMAT_RGB;
  out->width = image.width;
  out->height = image.height;
  out->rgb.assign(PNG_IMAGE_SIZE(image), 0);
  const int ok = png_image_finish_read(&image, nullptr, out->rgb.data(), 0, nullptr);
  png_image_free(&image);
  return ok != 0;
}

// Returns the pixel as 0xRRGGBB.
u32 PngRgb(const Png& p, u32 x, u32 y) {
  const u8* px = &p.rgb[(static_cast<size_t>(y) * p.width + x) * 3];
  return (static_cast<u32>(px[0]) << 16) | (static_cast<u32>(px[1]) << 8) | px[2];
}

// A DirectDraw object with the cooperative level set, as the graphics device
// opens it, on a 240 x 320 display (derived fixtures call this Configure
// before changing more).
class HostDDraw : public HostTest {
 protected:
  // A 240 x 320 display that the derived fixtures start from.
  void Configure(HostConfig& c) override {
    c.screenWidth = 240;
    c.screenHeight = 320;
  }
  // A null window is accepted for the cooperative level, so no window is needed before surfaces
  // are made.
  void SetUp() override {
    HostTest::SetUp();
    IDirectDraw* dd = nullptr;
    ASSERT_EQ(DirectDrawCreate(nullptr, &dd, nullptr), DD_OK);
    m_dd.reset(dd);
    ASSERT_EQ(m_dd->SetCooperativeLevel(nullptr, 0), DD_OK);
  }
  // The DirectDraw object is released before the host is torn down.
  void TearDown() override {
    m_dd.reset();
    HostTest::TearDown();
  }

  // Optionally hands back the HRESULT, and on failure also checks that the out pointer was left
  // null. Null is wrapped as well, so callers compare the result to nullptr.
  SurfacePtr Make(const DDSURFACEDESC& d, HRESULT* result = nullptr) {
    IDirectDrawSurface* s = nullptr;
    const HRESULT hr = m_dd->CreateSurface(&d, &s, nullptr);
    if (result != nullptr) *result = hr;
    if (FAILED(hr)) {
      EXPECT_EQ(s, nullptr);
    }
    return SurfacePtr(s);
  }

  DDrawPtr m_dd;
};

TEST_F(HostDDraw, CreateTakesOnlyTheDefaultDisplay) {
  // Pre-set to a non-null value, so the test sees that refused calls clear it.
  IDirectDraw* dd = reinterpret_cast<IDirectDraw*>(0x1);
  EXPECT_EQ(DirectDrawCreate(nullptr, nullptr, nullptr), DDERR_INVALIDPARAMS);
  alignas(8) u8 guid[16] = {};
  // Passing a GUID is refused, and so is an outer IUnknown.
  EXPECT_TRUE(FAILED(DirectDrawCreate(reinterpret_cast<GUID*>(guid), &dd, nullptr)));
  EXPECT_EQ(dd, nullptr);
  EXPECT_TRUE(FAILED(DirectDrawCreate(nullptr, &dd, reinterpret_cast<IUnknown*>(guid))));
  EXPECT_EQ(dd, nullptr);
  ASSERT_EQ(DirectDrawCreate(nullptr, &dd, nullptr), DD_OK);
  ASSERT_NE(dd, nullptr);
  // A new object starts with one reference.
  EXPECT_EQ(dd->AddRef(), 2u);
  EXPECT_EQ(dd->Release(), 1u);
  EXPECT_EQ(dd->Release(), 0u);
}

TEST_F(HostDDraw, CooperativeLevelTakesThisProgramsWindowsAndFlagsZero) {
  ASSERT_NE(Register(), 0);
  HWND w = Create();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(m_dd->SetCooperativeLevel(w, 0), DD_OK);
  EXPECT_EQ(m_dd->SetCooperativeLevel(nullptr, 0), DD_OK);
  EXPECT_EQ(m_dd->SetCooperativeLevel(w, 0x8), DDERR_INVALIDPARAMS);
  // A handle the host never made is refused, and so is a window once destroyed.
  EXPECT_EQ(m_dd->SetCooperativeLevel(reinterpret_cast<HWND>(0x7777), 0), DDERR_INVALIDPARAMS);
  ASSERT_TRUE(DestroyWindow(w));
  EXPECT_EQ(m_dd->SetCooperativeLevel(w, 0), DDERR_INVALIDPARAMS);

  // A second object with no cooperative level set cannot create a primary.
  IDirectDraw* fresh = nullptr;
  ASSERT_EQ(DirectDrawCreate(nullptr, &fresh, nullptr), DD_OK);
  DDrawPtr guard(fresh);
  DDSURFACEDESC d = PrimaryDesc();
  IDirectDrawSurface* s = reinterpret_cast<IDirectDrawSurface*>(0x1);
  EXPECT_EQ(fresh->CreateSurface(&d, &s, nullptr), DDERR_NOCOOPERATIVELEVELSET);
  EXPECT_EQ(s, nullptr);
}

TEST_F(HostDDraw, DisplayModeIsTheScreenInR5G6B5) {
  DDSURFACEDESC d{};
  EXPECT_EQ(m_dd->GetDisplayMode(&d), DDERR_INVALIDPARAMS) << "dwSize unset";
  EXPECT_EQ(m_dd->GetDisplayMode(nullptr), DDERR_INVALIDPARAMS);
  d = Desc();
  // The pre-set width shows that GetDisplayMode overwrites the caller's fields.
  d.dwWidth = 99;
  ASSERT_EQ(m_dd->GetDisplayMode(&d), DD_OK);
  EXPECT_EQ(d.dwSize, sizeof(DDSURFACEDESC));
  EXPECT_EQ(d.dwFlags & (DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT), DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT);
  EXPECT_EQ(d.dwWidth, static_cast<DWORD>(GetSystemMetrics(SM_CXSCREEN)));
  EXPECT_EQ(d.dwHeight, static_cast<DWORD>(GetSystemMetrics(SM_CYSCREEN)));
  EXPECT_EQ(d.dwWidth, 240u);
  EXPECT_EQ(d.dwHeight, 320u);
  // 240 pixels x 2 bytes, with no padding.
  EXPECT_EQ(d.lPitch, 480);
  EXPECT_EQ(std::memcmp(&d.ddpfPixelFormat, &kR5G6B5, sizeof(DDPIXELFORMAT)), 0);
}

TEST_F(HostDDraw, DisplayModeFollowsTheScreenSize) {
  // Changes the screen to 320 x 240 while the message loop runs, and the loop ends on the scripted
  // quit.
  ASSERT_TRUE(HostScriptScreenSize(10, 320, 240));
  ASSERT_TRUE(HostScriptQuit(20));
  RunLoop();
  DDSURFACEDESC d = Desc();
  ASSERT_EQ(m_dd->GetDisplayMode(&d), DD_OK);
  EXPECT_EQ(d.dwWidth, 320u);
  EXPECT_EQ(d.dwHeight, 240u);
  // A primary made after the change takes the new size.
  SurfacePtr primary = Make(PrimaryDesc());
  ASSERT_NE(primary, nullptr);
  DDSURFACEDESC p = Desc();
  ASSERT_EQ(primary->GetSurfaceDesc(&p), DD_OK);
  EXPECT_EQ(p.dwWidth, 320u);
  EXPECT_EQ(p.dwHeight, 240u);
}

TEST_F(HostDDraw, CapsOfferBlitsStretchAndColourFillInSystemMemory) {
  // Both outputs null is refused, while either one alone is enough, as the end of the test shows.
  EXPECT_EQ(m_dd->GetCaps(nullptr, nullptr), DDERR_INVALIDPARAMS);
  DDCAPS bad{};
  EXPECT_EQ(m_dd->GetCaps(&bad, nullptr), DDERR_INVALIDPARAMS) << "dwSize unset";
  DDCAPS driver{};
  driver.dwSize = sizeof(driver);
  DDCAPS hel{};
  hel.dwSize = sizeof(hel);
  ASSERT_EQ(m_dd->GetCaps(&driver, &hel), DD_OK);
  // Driver and emulation caps are reported the same, with no video memory.
  for (const DDCAPS& c : {driver, hel}) {
    EXPECT_EQ(c.dwSize, sizeof(DDCAPS));
    EXPECT_EQ(c.dwCaps, DDCAPS_BLT | DDCAPS_BLTSTRETCH | DDCAPS_BLTCOLORFILL);
    EXPECT_EQ(c.ddsCaps.dwCaps, DDSCAPS_PRIMARYSURFACE | DDSCAPS_SYSTEMMEMORY);
    EXPECT_EQ(c.dwVidMemTotal, 0u);
  }
  DDCAPS only{};
  only.dwSize = sizeof(only);
  EXPECT_EQ(m_dd->GetCaps(nullptr, &only), DD_OK);
}

TEST_F(HostDDraw, PrimaryAndDrawingMemoryAreMadeAsTheWindowSurfaceMakesThem) {
  // The primary, then its description (flags 0x1007), then a system-memory
  // surface of its size with a copy of its pixel format, locked and unlocked once.
  SurfacePtr primary = Make(PrimaryDesc());
  ASSERT_NE(primary, nullptr);
  DDSURFACEDESC pd = Desc();
  pd.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT;
  ASSERT_EQ(primary->GetSurfaceDesc(&pd), DD_OK);
  EXPECT_EQ(pd.dwFlags & 0x1007u, 0x1007u);
  EXPECT_EQ(pd.dwWidth, 240u);
  EXPECT_EQ(pd.dwHeight, 320u);
  EXPECT_EQ(pd.ddsCaps.dwCaps, DDSCAPS_PRIMARYSURFACE);
  EXPECT_EQ(pd.lpSurface, nullptr);
  EXPECT_EQ(std::memcmp(&pd.ddpfPixelFormat, &kR5G6B5, sizeof(DDPIXELFORMAT)), 0);

  DDSURFACEDESC md = Desc();
  md.dwFlags = 0x1007;
  md.ddsCaps.dwCaps = 0x80;
  md.dwWidth = pd.dwWidth;
  md.dwHeight = pd.dwHeight;
  // Copies 32 bytes, the size of DDPIXELFORMAT.
  std::memcpy(&md.ddpfPixelFormat, &pd.ddpfPixelFormat, 32);
  SurfacePtr memory = Make(md);
  ASSERT_NE(memory, nullptr);
  DDSURFACEDESC ld = Desc();
  ASSERT_EQ(memory->Lock(nullptr, &ld, 10, nullptr), DD_OK);
  EXPECT_NE(ld.lpSurface, nullptr);
  EXPECT_NE(ld.dwFlags & DDSD_LPSURFACE, 0u);
  // The pitch may be padded but covers 240 two-byte pixels.
  EXPECT_GE(ld.lPitch, 480);
  EXPECT_EQ(ld.dwWidth, 240u);
  EXPECT_EQ(ld.ddsCaps.dwCaps, DDSCAPS_SYSTEMMEMORY);
  const std::vector<u8> zero(480, 0);
  // Checks the last row, 319, of the fresh surface.
  EXPECT_EQ(std::memcmp(static_cast<u8*>(ld.lpSurface) + 319 * ld.lPitch, zero.data(), 480), 0)
      << "new surfaces are zero-filled";
  ASSERT_EQ(memory->Unlock(nullptr), DD_OK);
  EXPECT_EQ(HostFrameCount(), 0u) << "nothing reached the display yet";

  // One primary per DirectDraw object, again once it is released.
  HRESULT hr = DD_OK;
  EXPECT_EQ(Make(PrimaryDesc(), &hr), nullptr);
  EXPECT_EQ(hr, DDERR_PRIMARYSURFACEALREADYEXISTS);
  // Releasing the first primary frees the slot for a new one.
  primary.reset();
  EXPECT_NE(Make(PrimaryDesc()), nullptr);
}

TEST_F(HostDDraw, SurfaceRequestsOutsideWhatIsOfferedFail) {
  const DDPIXELFORMAT a8r8g8b8 = Rgb(32, 0xFF0000, 0x00FF00, 0x0000FF, 0xFF000000);
  const DDPIXELFORMAT x1r5g5b5 = Rgb(16, 0x7C00, 0x03E0, 0x001F);
  const DDPIXELFORMAT r8g8b8 = Rgb(24, 0xFF0000, 0x00FF00, 0x0000FF);
  DDPIXELFORMAT unsized = kR5G6B5;
  unsized.dwSize = 0;
  struct Case {
    const char* what;
    DDSURFACEDESC desc;
    HRESULT result;
  };
  // Each case starts from a valid request and is broken by the index-based edits below, so the
  // table's order and those indices must stay in step.
  std::vector<Case> cases = {
      {"no caps flag", MemoryDesc(8, 8), DDERR_INVALIDPARAMS},
      {"no memory kind", MemoryDesc(8, 8), DDERR_INVALIDCAPS},
      {"primary and memory", MemoryDesc(8, 8), DDERR_INVALIDCAPS},
      {"zero width", MemoryDesc(0, 8), DDERR_INVALIDPARAMS},
      {"too high", MemoryDesc(8, 4097), DDERR_INVALIDPARAMS},
      {"no height", MemoryDesc(8, 8), DDERR_INVALIDPARAMS},
      {"alpha", MemoryDesc(8, 8, &a8r8g8b8), DDERR_INVALIDPIXELFORMAT},
      {"5-5-5", MemoryDesc(8, 8, &x1r5g5b5), DDERR_INVALIDPIXELFORMAT},
      {"24 bits", MemoryDesc(8, 8, &r8g8b8), DDERR_INVALIDPIXELFORMAT},
      {"format without size", MemoryDesc(8, 8, &unsized), DDERR_INVALIDPIXELFORMAT},
      {"record size", MemoryDesc(8, 8), DDERR_INVALIDPARAMS},
      {"primary with a size", PrimaryDesc(), DDERR_INVALIDPARAMS},
  };
  cases[0].desc.dwFlags &= ~DDSD_CAPS;
  cases[1].desc.ddsCaps.dwCaps = 0;
  cases[2].desc.ddsCaps.dwCaps = DDSCAPS_SYSTEMMEMORY | DDSCAPS_PRIMARYSURFACE;
  cases[5].desc.dwFlags &= ~DDSD_HEIGHT;
  cases[10].desc.dwSize = 108;
  // A primary may not carry a size.
  cases[11].desc.dwFlags |= DDSD_WIDTH | DDSD_HEIGHT;
  cases[11].desc.dwWidth = 100;
  cases[11].desc.dwHeight = 100;
  for (const Case& c : cases) {
    HRESULT hr = DD_OK;
    EXPECT_EQ(Make(c.desc, &hr), nullptr) << c.what;
    EXPECT_EQ(hr, c.result) << c.what;
  }
  DDSURFACEDESC d = MemoryDesc(8, 8);
  // A null out pointer, a non-null outer IUnknown and a null description are each refused.
  EXPECT_EQ(m_dd->CreateSurface(&d, nullptr, nullptr), DDERR_INVALIDPARAMS);
  IDirectDrawSurface* s = nullptr;
  EXPECT_EQ(m_dd->CreateSurface(&d, &s, reinterpret_cast<IUnknown*>(&d)), DDERR_INVALIDPARAMS);
  EXPECT_EQ(m_dd->CreateSurface(nullptr, &s, nullptr), DDERR_INVALIDPARAMS);
  // The largest size is fine, and so is either display format.
  EXPECT_NE(Make(MemoryDesc(4096, 1)), nullptr);
  EXPECT_NE(Make(MemoryDesc(3, 3, &kX8R8G8B8)), nullptr);
}

TEST_F(HostDDraw, LocksAreSingleAndPointAtTheirRectangle) {
  SurfacePtr s = Make(MemoryDesc(13, 7));  // odd width: rows are padded to 4 bytes
  ASSERT_NE(s, nullptr);
  DDSURFACEDESC whole = Desc();
  ASSERT_EQ(s->Lock(nullptr, &whole, kLock, nullptr), DD_OK);
  // 13 pixels x 2 bytes is 26, padded up to 28.
  EXPECT_EQ(whole.lPitch, 28);
  DDSURFACEDESC again = Desc();
  // A second lock on a locked surface is refused, and unlocking twice reports not locked.
  EXPECT_EQ(s->Lock(nullptr, &again, kLock, nullptr), DDERR_SURFACEBUSY);
  ASSERT_EQ(s->Unlock(nullptr), DD_OK);
  EXPECT_EQ(s->Unlock(nullptr), DDERR_NOTLOCKED);

  RECT r{3, 2, 13, 7};
  DDSURFACEDESC part = Desc();
  ASSERT_EQ(s->Lock(&r, &part, kLock, nullptr), DD_OK);
  // The rect lock starts 2 rows and 3 pixels in: 2 x 28 + 3 x 2 = 62 bytes past the whole-surface
  // pointer.
  EXPECT_EQ(static_cast<u8*>(part.lpSurface), static_cast<u8*>(whole.lpSurface) + 2 * 28 + 3 * 2);
  ASSERT_EQ(s->Unlock(&r), DD_OK);

  // Negative left, right past 13, bottom past 7, zero width, right before left, and bottom above
  // top.
  const RECT bad[] = {{-1, 0, 4, 4}, {0, 0, 14, 7}, {0, 0, 13, 8}, {5, 0, 5, 4}, {6, 0, 5, 4}, {0, 4, 4, 3}};
  for (const RECT& b : bad) {
    DDSURFACEDESC d = Desc();
    EXPECT_EQ(s->Lock(&b, &d, kLock, nullptr), DDERR_INVALIDRECT) << b.left << "," << b.top;
  }
  DDSURFACEDESC d{};
  EXPECT_EQ(s->Lock(nullptr, &d, kLock, nullptr), DDERR_INVALIDPARAMS) << "dwSize unset";
  d = Desc();
  // Unsupported lock flags and a non-null event handle are refused.
  EXPECT_EQ(s->Lock(nullptr, &d, 0x10, nullptr), DDERR_INVALIDPARAMS);
  EXPECT_EQ(s->Lock(nullptr, &d, kLock, reinterpret_cast<HANDLE>(1)), DDERR_INVALIDPARAMS);
  EXPECT_EQ(s->Lock(nullptr, nullptr, kLock, nullptr), DDERR_INVALIDPARAMS);
  EXPECT_EQ(s->Unlock(nullptr), DDERR_NOTLOCKED) << "failed locks take no lock";
  EXPECT_EQ(s->GetSurfaceDesc(nullptr), DDERR_INVALIDPARAMS);
}

TEST_F(HostDDraw, ColourFillPaintsTheRectangleInTheSurfacesFormat) {
  SurfacePtr s16 = Make(MemoryDesc(4, 3));
  SurfacePtr s32 = Make(MemoryDesc(4, 3, &kX8R8G8B8));
  ASSERT_NE(s16, nullptr);
  ASSERT_NE(s32, nullptr);
  ASSERT_EQ(Fill(s16.get(), 0xABCD1234), DD_OK);
  EXPECT_EQ(ReadPixels(s16.get()), std::vector<u32>(12, 0x1234)) << "16 bits take the low half";
  ASSERT_EQ(Fill(s32.get(), 0x00FF8040), DD_OK);
  EXPECT_EQ(ReadPixels(s32.get()), std::vector<u32>(12, 0x00FF8040));

  // On a 4-wide surface, rows 1 and 2 at columns 1 and 2 are indices 5, 6, 9 and 10.
  RECT r{1, 1, 3, 3};
  ASSERT_EQ(Fill(s16.get(), 0xF800, &r), DD_OK);
  std::vector<u32> want(12, 0x1234);
  want[5] = want[6] = want[9] = want[10] = 0xF800;
  EXPECT_EQ(ReadPixels(s16.get()), want);

  DDBLTFX fx = FillFx(0);
  // A missing DDBLTFX, a wrong dwSize, a rect past the right edge and extra flag bits are all
  // refused.
  EXPECT_EQ(s16->Blt(nullptr, nullptr, nullptr, kFill, nullptr), DDERR_INVALIDPARAMS);
  fx.dwSize = 100;
  EXPECT_EQ(s16->Blt(nullptr, nullptr, nullptr, kFill, &fx), DDERR_INVALIDPARAMS);
  fx = FillFx(0);
  RECT outside{0, 0, 5, 3};
  EXPECT_EQ(s16->Blt(&outside, nullptr, nullptr, kFill, &fx), DDERR_INVALIDRECT);
  EXPECT_EQ(s16->Blt(nullptr, nullptr, nullptr, kFill | 0x1, &fx), DDERR_INVALIDPARAMS);
  EXPECT_EQ(ReadPixels(s16.get()), want) << "refused fills change nothing";

  // Allowed while locked: the lock's memory shows the fill.
  DDSURFACEDESC d = Desc();
  ASSERT_EQ(s32->Lock(nullptr, &d, kLock, nullptr), DD_OK);
  EXPECT_EQ(Fill(s32.get(), 0x123456), DD_OK);
  u32 v = 0;
  // Row 2, column 3 of the 32-bit surface: 2 x pitch + 3 x 4 bytes.
  std::memcpy(&v, static_cast<u8*>(d.lpSurface) + d.lPitch * 2 + 12, 4);
  EXPECT_EQ(v, 0x123456u);
  ASSERT_EQ(s32->Unlock(nullptr), DD_OK);
}

TEST_F(HostDDraw, BlitsCopyAndStretchByNearestNeighbour) {
  SurfacePtr src = Make(MemoryDesc(2, 2));
  SurfacePtr dst = Make(MemoryDesc(4, 4));
  ASSERT_NE(src, nullptr);
  ASSERT_NE(dst, nullptr);
  ASSERT_TRUE(WritePixels(src.get(), {1, 2, 3, 4}));

  // Full-surface blits stretch: each destination index d reads source index d x srcSize / dstSize,
  // so going from 2 to 4 repeats each pixel twice.
  ASSERT_EQ(dst->Blt(nullptr, src.get(), nullptr, kCopy, nullptr), DD_OK);
  EXPECT_EQ(ReadPixels(dst.get()), (std::vector<u32>{1, 1, 2, 2, 1, 1, 2, 2, 3, 3, 4, 4, 3, 3, 4, 4}));

  ASSERT_TRUE(WritePixels(dst.get(), {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}));
  // Going from 4 to 2 keeps indices 0 and 2 on each axis, which gives 1, 3, 9 and 11.
  ASSERT_EQ(src->Blt(nullptr, dst.get(), nullptr, kCopy, nullptr), DD_OK);
  EXPECT_EQ(ReadPixels(src.get()), (std::vector<u32>{1, 3, 9, 11}));

  RECT from{1, 1, 3, 3};
  RECT to{0, 0, 2, 2};
  // Flags 0 are accepted for a copy. The source rectangle (1,1)-(3,3) of the 4 x 4 picks 6, 7, 10
  // and 11.
  ASSERT_EQ(src->Blt(&to, dst.get(), &from, 0, nullptr), DD_OK);
  EXPECT_EQ(ReadPixels(src.get()), (std::vector<u32>{6, 7, 10, 11}));

  RECT wide{0, 1, 4, 2};
  RECT pixel{1, 0, 2, 1};
  // One source pixel, (1,0) of the 2 x 2, which now holds 7, is stretched over row 1 of the
  // destination.
  ASSERT_EQ(dst->Blt(&wide, src.get(), &pixel, kCopy, nullptr), DD_OK);
  EXPECT_EQ(ReadPixels(dst.get()), (std::vector<u32>{1, 2, 3, 4, 7, 7, 7, 7, 9, 10, 11, 12, 13, 14, 15, 16}));

  SurfacePtr other = Make(MemoryDesc(2, 2, &kX8R8G8B8));
  ASSERT_NE(other, nullptr);
  // Mixed formats, a null source, a source rect past the source edge and unsupported flags are
  // refused.
  EXPECT_EQ(dst->Blt(nullptr, other.get(), nullptr, kCopy, nullptr), DDERR_INVALIDPIXELFORMAT);
  EXPECT_EQ(dst->Blt(nullptr, nullptr, nullptr, kCopy, nullptr), DDERR_INVALIDPARAMS);
  RECT beyond{0, 0, 3, 2};
  EXPECT_EQ(dst->Blt(nullptr, src.get(), &beyond, kCopy, nullptr), DDERR_INVALIDRECT);
  EXPECT_EQ(dst->Blt(&beyond, src.get(), nullptr, 0x2, nullptr), DDERR_INVALIDPARAMS);
}

TEST_F(HostDDraw, BlitsWithinOneSurfaceHandleOverlaps) {
  SurfacePtr s = Make(MemoryDesc(3, 3));
  ASSERT_NE(s, nullptr);
  const std::vector<u32> start{1, 2, 3, 4, 5, 6, 7, 8, 9};
  ASSERT_TRUE(WritePixels(s.get(), start));
  RECT top{0, 0, 3, 2};
  RECT bottom{0, 1, 3, 3};
  // Rows 0-1 copied onto rows 1-2 come out as if the source were read before any write, so row 0's
  // values are not copied twice.
  ASSERT_EQ(s->Blt(&bottom, s.get(), &top, kCopy, nullptr), DD_OK);
  EXPECT_EQ(ReadPixels(s.get()), (std::vector<u32>{1, 2, 3, 1, 2, 3, 4, 5, 6}));
  ASSERT_TRUE(WritePixels(s.get(), start));
  ASSERT_EQ(s->Blt(&top, s.get(), &bottom, kCopy, nullptr), DD_OK);
  EXPECT_EQ(ReadPixels(s.get()), (std::vector<u32>{4, 5, 6, 7, 8, 9, 7, 8, 9}));
  ASSERT_TRUE(WritePixels(s.get(), start));
  RECT corner{0, 0, 2, 2};
  // The 2 x 2 corner onto 3 x 3: destination 0, 1 and 2 read source 0, 0 and 1 on each axis (d x 2
  // / 3).
  ASSERT_EQ(s->Blt(nullptr, s.get(), &corner, kCopy, nullptr), DD_OK);
  EXPECT_EQ(ReadPixels(s.get()), (std::vector<u32>{1, 1, 2, 1, 1, 2, 4, 4, 5})) << "stretched from itself";
}

TEST_F(HostDDraw, SurfacesOutliveTheirDirectDrawObject) {
  SurfacePtr primary = Make(PrimaryDesc());
  SurfacePtr memory = Make(MemoryDesc(240, 320));
  ASSERT_NE(primary, nullptr);
  ASSERT_NE(memory, nullptr);
  // Drops the fixture's object; the surfaces keep working and the primary still presents.
  m_dd.reset();
  EXPECT_EQ(Fill(memory.get(), 0x07E0), DD_OK);
  EXPECT_EQ(primary->Blt(nullptr, memory.get(), nullptr, kCopy, nullptr), DD_OK);
  EXPECT_EQ(HostFrameCount(), 1u);
  // The primary holds one reference, the SurfacePtr's.
  EXPECT_EQ(primary->AddRef(), 2u);
  EXPECT_EQ(primary->Release(), 1u);
}

// ---------------------------------------------------------------------------
// Presented frames

struct Seen {
  // Filled by OnFrame: frame indices in call order, each frame's centre colour, and the index
  // HostLastFrame returned from inside the callback.
  std::vector<u32> indices;
  std::vector<u32> centre;
  u32 lastFrameIndexInside = 0;
};

// Frame callback, with user pointing at a Seen.
void OnFrame(const HostFrame& f, void* user) {
  Seen* seen = static_cast<Seen*>(user);
  seen->indices.push_back(f.index);
  seen->centre.push_back(HostFrameRgb(f, f.width / 2, f.height / 2));
  HostFrame last;
  if (HostLastFrame(&last)) seen->lastFrameIndexInside = last.index;
}

TEST_F(HostDDraw, EveryChangeOfThePrimaryIsAPresentedFrame) {
  SurfacePtr primary = Make(PrimaryDesc());
  SurfacePtr memory = Make(MemoryDesc(240, 320));
  ASSERT_NE(primary, nullptr);
  ASSERT_NE(memory, nullptr);
  HostFrame f;
  EXPECT_FALSE(HostLastFrame(&f));
  // Before any present there is no last frame, and a null out pointer also returns false.
  EXPECT_FALSE(HostLastFrame(nullptr));
  Seen seen;
  HostSetFrameCallback(OnFrame, &seen);

  ASSERT_EQ(Fill(memory.get(), 0xF800), DD_OK);
  EXPECT_EQ(HostFrameCount(), 0u) << "off-screen surfaces are not the display";
  // Frame 1 is this red blit, frame 2 the blue fill of the primary, and frame 3 the unlock after a
  // green pixel is written at the centre (120, 160).
  ASSERT_EQ(primary->Blt(nullptr, memory.get(), nullptr, kCopy, nullptr), DD_OK);
  ASSERT_EQ(Fill(primary.get(), 0x001F), DD_OK);
  DDSURFACEDESC d = Desc();
  ASSERT_EQ(primary->Lock(nullptr, &d, kLock, nullptr), DD_OK);
  const u16 green = 0x07E0;
  std::memcpy(static_cast<u8*>(d.lpSurface) + 160 * d.lPitch + 120 * 2, &green, 2);
  EXPECT_EQ(HostFrameCount(), 2u) << "a lock presents nothing until its unlock";
  ASSERT_EQ(primary->Unlock(nullptr), DD_OK);
  EXPECT_EQ(HostFrameCount(), 3u);

  EXPECT_EQ(seen.indices, (std::vector<u32>{1, 2, 3}));
  EXPECT_EQ(seen.centre, (std::vector<u32>{0xFF0000, 0x0000FF, 0x00FF00}));
  EXPECT_EQ(seen.lastFrameIndexInside, 3u) << "the frame is kept before the callback runs";

  ASSERT_TRUE(HostLastFrame(&f));
  EXPECT_EQ(f.index, 3u);
  // No timer has fired, so the frame belongs to tick 0.
  EXPECT_EQ(f.tick, 0u);
  EXPECT_EQ(f.time, GetTickCount());
  EXPECT_EQ(f.format, HostPixelFormat::R5G6B5);
  EXPECT_EQ(f.width, 240u);
  EXPECT_EQ(f.height, 320u);
  EXPECT_EQ(f.pitch, 480u);
  ASSERT_EQ(f.pixels.size(), 480u * 320u);
  EXPECT_EQ(HostFrameRgb(f, 0, 0), 0x0000FFu);
  EXPECT_EQ(HostFrameRgb(f, 120, 160), 0x00FF00u);
  // Coordinates at the width or height are outside and read as 0.
  EXPECT_EQ(HostFrameRgb(f, 240, 0), 0u) << "outside";
  EXPECT_EQ(HostFrameRgb(f, 0, 320), 0u) << "outside";

  // With the callback removed, frames are still counted but no longer reported.
  HostSetFrameCallback(nullptr, &seen);
  ASSERT_EQ(Fill(primary.get(), 0), DD_OK);
  EXPECT_EQ(seen.indices.size(), 3u);
  EXPECT_EQ(HostFrameCount(), 4u);
}

TEST_F(HostDDraw, FrameColoursWidenEachChannel) {
  struct Case {
    u32 pixel;
    u32 rgb;
  };
  // The last two cases check the low bits: 0x0821 holds 1 in each channel and widens to 8, 4 and
  // 8.
  const Case cases[] = {{0xF800, 0xFF0000}, {0x07E0, 0x00FF00}, {0x001F, 0x0000FF}, {0xFFFF, 0xFFFFFF},
                        {0x0000, 0x000000}, {0x8410, 0x848284}, {0x0821, 0x080408}};
  HostFrame f;
  f.format = HostPixelFormat::R5G6B5;
  f.width = static_cast<u32>(std::size(cases));
  f.height = 1;
  // Two bytes per pixel, one row.
  f.pitch = f.width * 2;
  f.pixels.resize(f.pitch);
  for (u32 i = 0; i < f.width; ++i) std::memcpy(&f.pixels[i * 2], &cases[i].pixel, 2);
  for (u32 i = 0; i < f.width; ++i) {
    EXPECT_EQ(HostFrameRgb(f, i, 0), cases[i].rgb) << std::hex << cases[i].pixel;
    EXPECT_EQ(HostFrameRgb(f, i, 0), Expand565(cases[i].pixel)) << std::hex << cases[i].pixel;
  }
  HostFrame wide;
  wide.format = HostPixelFormat::X8R8G8B8;
  wide.width = 1;
  wide.height = 1;
  wide.pitch = 4;
  // Bytes stored lowest first; the frame reads them as 0xAB123456 and drops the top byte.
  wide.pixels = {0x56, 0x34, 0x12, 0xAB};
  EXPECT_EQ(HostFrameRgb(wide, 0, 0), 0x123456u) << "the top byte is unused";
  HostFrame broken = wide;
  broken.height = 2;  // more rows than the pixels hold
  // A frame whose pixel buffer is too short reads as 0 and cannot be written. Neither can an empty
  // frame or a path in a missing folder, and no file is left behind.
  EXPECT_EQ(HostFrameRgb(broken, 0, 0), 0u);
  EXPECT_FALSE(HostWriteFramePng(broken, m_dir + "/broken.png"));
  EXPECT_FALSE(std::filesystem::exists(m_dir + "/broken.png"));
  EXPECT_FALSE(HostWriteFramePng(HostFrame{}, m_dir + "/empty.png"));
  EXPECT_FALSE(HostWriteFramePng(wide, m_dir + "/no/such/folder/x.png"));
}

TEST_F(HostDDraw, AFrameWrittenAsPngReadsBackPixelForPixel) {
  SurfacePtr primary = Make(PrimaryDesc());
  ASSERT_NE(primary, nullptr);
  std::vector<u32> pattern(240 * 320);
  for (u32 y = 0; y < 320; ++y) {
    // Varying 16-bit values, so neighbouring pixels differ.
    for (u32 x = 0; x < 240; ++x) pattern[y * 240 + x] = (x * 269 + y * 4099) & 0xFFFF;
  }
  // Writing through the primary's lock presents one frame on unlock.
  ASSERT_TRUE(WritePixels(primary.get(), pattern));
  HostFrame f;
  ASSERT_TRUE(HostLastFrame(&f));
  const std::string path = m_dir + "/frame.png";
  ASSERT_TRUE(HostWriteFramePng(f, path));
  Png png;
  ASSERT_TRUE(ReadPng(path, &png));
  ASSERT_EQ(png.width, 240u);
  ASSERT_EQ(png.height, 320u);
  u32 mismatches = 0;
  for (u32 y = 0; y < 320; ++y) {
    // Each PNG pixel must equal the 5-6-5 value widened as Expand565 does.
    for (u32 x = 0; x < 240; ++x) mismatches += PngRgb(png, x, y) != Expand565(pattern[y * 240 + x]);
  }
  EXPECT_EQ(mismatches, 0u);
}

// Frames captured at given ticks, from the configuration.
class HostDDrawCapture : public HostDDraw {
 protected:
  void Configure(HostConfig& c) override {
    HostDDraw::Configure(c);
    c.captureDir = m_dir + "/frames";
    // Tick 9 is never reached in the test below.
    c.captureTicks = {0, 2, 9};
  }
};

struct TickDrawing {
  // Shared with the timer callback through its user pointer; the timer id lets the callback stop
  // its own timer.
  IDirectDrawSurface* primary = nullptr;
  IDirectDrawSurface* memory = nullptr;
  UINT timer = 0;
};

// The colour drawn at tick n, and a marker pixel whose position depends on n.
DWORD TickColour(u32 n) { return n == 0 ? 0x001F : (n == 1 ? 0xF800 : (n == 2 ? 0x07E0 : 0xFFFF)); }

// Paints the tick colour with a black pixel at (n, 0) into the memory surface, then presents it on
// the primary.
void DrawTick(TickDrawing* t, u32 n) {
  Fill(t->memory, TickColour(n));
  RECT marker{static_cast<LONG>(n), 0, static_cast<LONG>(n) + 1, 1};
  Fill(t->memory, 0, &marker);
  // Two presents in the tick: the capture holds the last.
  Fill(t->primary, 0x8410);
  t->primary->Blt(nullptr, t->memory, nullptr, kCopy, nullptr);
}

// n is the fire count, so ticks 1, 2 and 3 are drawn here. After the third fire, the timer is
// killed and the loop is told to quit.
void CALLBACK TickProc(UINT, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR) {
  TickDrawing* t = reinterpret_cast<TickDrawing*>(user);
  const u32 n = HostTimerFireCount();
  DrawTick(t, n);
  if (n == 3) {
    timeKillEvent(t->timer);
    PostQuitMessage(0);
  }
}

TEST_F(HostDDrawCapture, TheLastFrameOfEachListedTickIsWritten) {
  SurfacePtr primary = Make(PrimaryDesc());
  SurfacePtr memory = Make(MemoryDesc(240, 320));
  ASSERT_NE(primary, nullptr);
  ASSERT_NE(memory, nullptr);
  TickDrawing t{primary.get(), memory.get(), 0};
  // Tick 0 is drawn before the timer starts.
  DrawTick(&t, 0);
  t.timer = timeSetEvent(50, 0, TickProc, reinterpret_cast<DWORD_PTR>(&t), TIME_PERIODIC);
  ASSERT_NE(t.timer, 0u);
  RunLoop();
  EXPECT_EQ(HostTimerFireCount(), 3u);
  // Four ticks of two presents each.
  EXPECT_EQ(HostFrameCount(), 8u);

  const std::string dir = m_dir + "/frames/";
  // Ticks 1 and 3 are not listed, and tick 9 never comes.
  EXPECT_FALSE(std::filesystem::exists(dir + "tick-000001.png"));
  EXPECT_FALSE(std::filesystem::exists(dir + "tick-000003.png"));
  EXPECT_FALSE(std::filesystem::exists(dir + "tick-000009.png"));
  for (u32 n : {0u, 2u}) {
    Png png;
    ASSERT_TRUE(ReadPng(dir + (n == 0 ? "tick-000000.png" : "tick-000002.png"), &png)) << n;
    ASSERT_EQ(png.width, 240u);
    ASSERT_EQ(png.height, 320u);
    // (100, 100) shows the tick colour, (n, 0) the black marker and (n + 1, 0) the colour again.
    EXPECT_EQ(PngRgb(png, 100, 100), Expand565(TickColour(n))) << n;
    EXPECT_EQ(PngRgb(png, n, 0), 0u) << "the marker of tick " << n;
    EXPECT_EQ(PngRgb(png, n + 1, 0), Expand565(TickColour(n))) << n;
  }
  HostFrame last;
  ASSERT_TRUE(HostLastFrame(&last));
  EXPECT_EQ(last.tick, 3u);
  // Three fires of a 50 ms timer put tick 3 at 150 ms.
  EXPECT_EQ(last.time, 150u);
}

class HostDDrawCaptureAll : public HostDDraw {
 protected:
  void Configure(HostConfig& c) override {
    HostDDraw::Configure(c);
    // A trailing slash is accepted, and with no tick list every tick is captured.
    c.captureDir = m_dir + "/every/";
  }
};

TEST_F(HostDDrawCaptureAll, AFolderWithoutTicksTakesEveryTick) {
  SurfacePtr primary = Make(PrimaryDesc());
  ASSERT_NE(primary, nullptr);
  ASSERT_EQ(Fill(primary.get(), 0xF800), DD_OK);
  Png png;
  ASSERT_TRUE(ReadPng(m_dir + "/every/tick-000000.png", &png));
  // The fill presents in tick 0, so that file exists, and its bottom-right pixel is red.
  EXPECT_EQ(PngRgb(png, 239, 319), 0xFF0000u);
}

class HostDDrawUnwritable : public HostDDraw {
 protected:
  void Configure(HostConfig& c) override {
    HostDDraw::Configure(c);
    // A folder that cannot be created.
    c.captureDir = "/proc/strumvale-no-such-folder";
  }
};

TEST_F(HostDDrawUnwritable, AFailedCaptureLeavesTheFrameAlone) {
  SurfacePtr primary = Make(PrimaryDesc());
  ASSERT_NE(primary, nullptr);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(Fill(primary.get(), 0xF800), DD_OK);
  EXPECT_EQ(Fill(primary.get(), 0x07E0), DD_OK);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("cannot be written"), std::string::npos) << err;
  // Two frames fail to be written, but the message appears once and both frames are still kept.
  EXPECT_EQ(err.find("cannot be written"), err.rfind("cannot be written")) << "reported once";
  HostFrame f;
  ASSERT_TRUE(HostLastFrame(&f));
  EXPECT_EQ(HostFrameRgb(f, 5, 5), 0x00FF00u);
}

class HostDDraw32 : public HostDDraw {
 protected:
  // Does not call the base Configure, so the size set here replaces 240 x 320.
  void Configure(HostConfig& c) override {
    c.displayFormat = HostPixelFormat::X8R8G8B8;
    c.screenWidth = 176;
    c.screenHeight = 208;
  }
};

TEST_F(HostDDraw32, TheDisplayCanBeX8R8G8B8) {
  DDSURFACEDESC d = Desc();
  ASSERT_EQ(m_dd->GetDisplayMode(&d), DD_OK);
  EXPECT_EQ(d.dwWidth, 176u);
  EXPECT_EQ(d.dwHeight, 208u);
  // 176 pixels x 4 bytes.
  EXPECT_EQ(d.lPitch, 704);
  EXPECT_EQ(std::memcmp(&d.ddpfPixelFormat, &kX8R8G8B8, sizeof(DDPIXELFORMAT)), 0);
  SurfacePtr primary = Make(PrimaryDesc());
  SurfacePtr memory = Make(MemoryDesc(176, 208));  // no format given: the display's
  ASSERT_NE(primary, nullptr);
  ASSERT_NE(memory, nullptr);
  DDSURFACEDESC md = Desc();
  ASSERT_EQ(memory->GetSurfaceDesc(&md), DD_OK);
  EXPECT_EQ(md.ddpfPixelFormat.dwRGBBitCount, 32u);
  ASSERT_EQ(Fill(memory.get(), 0x00336699), DD_OK);
  ASSERT_EQ(primary->Blt(nullptr, memory.get(), nullptr, kCopy, nullptr), DD_OK);
  HostFrame f;
  ASSERT_TRUE(HostLastFrame(&f));
  EXPECT_EQ(f.format, HostPixelFormat::X8R8G8B8);
  EXPECT_EQ(f.pitch, 704u);
  EXPECT_EQ(HostFrameRgb(f, 175, 207), 0x336699u);
  const std::string path = m_dir + "/wide.png";
  ASSERT_TRUE(HostWriteFramePng(f, path));
  Png png;
  ASSERT_TRUE(ReadPng(path, &png));
  EXPECT_EQ(PngRgb(png, 0, 0), 0x336699u);
}

TEST(HostDDrawConfig, TheEnvironmentChoosesFormatAndCapture) {
  struct Case {
    const char* format;
    const char* dir;
    const char* ticks;
    HostPixelFormat wantFormat;
    const char* wantDir;
    std::vector<u32> wantTicks;
  };
  // Format names are accepted in either case, and an unknown name falls back to R5G6B5. Ticks are
  // sorted and deduplicated, and "all" gives an empty list, meaning every tick. A bad tick list (a
  // non-number, a trailing comma, a negative or too-large value) also drops the capture folder,
  // while ticks given without a folder are kept.
  const Case cases[] = {
      {nullptr, nullptr, nullptr, HostPixelFormat::R5G6B5, "", {}},
      {"x8r8g8b8", "/tmp/f", "30,10,20,10", HostPixelFormat::X8R8G8B8, "/tmp/f", {10, 20, 30}},
      {"R5G6B5", "/tmp/f", "all", HostPixelFormat::R5G6B5, "/tmp/f", {}},
      {"a8r8g8b8", "/tmp/f", nullptr, HostPixelFormat::R5G6B5, "/tmp/f", {}},
      {nullptr, "/tmp/f", "10,x", HostPixelFormat::R5G6B5, "", {}},
      {nullptr, "/tmp/f", "10,", HostPixelFormat::R5G6B5, "", {}},
      {nullptr, "/tmp/f", "-1", HostPixelFormat::R5G6B5, "", {}},
      {nullptr, "/tmp/f", "99999999999", HostPixelFormat::R5G6B5, "", {}},
      {nullptr, nullptr, "5", HostPixelFormat::R5G6B5, "", {5}},
  };
  // Each case sets all three variables for one iteration.
  for (const Case& c : cases) {
    ScopedEnv f("STRUMVALE_PIXEL_FORMAT", c.format);
    ScopedEnv d("STRUMVALE_CAPTURE_DIR", c.dir);
    ScopedEnv t("STRUMVALE_CAPTURE_TICKS", c.ticks);
    ::testing::internal::CaptureStderr();
    const HostConfig config = HostConfigFromEnvironment();
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(config.displayFormat, c.wantFormat) << (c.format ? c.format : "-");
    EXPECT_EQ(config.captureDir, c.wantDir) << (c.ticks ? c.ticks : "-");
    EXPECT_EQ(config.captureTicks, c.wantTicks) << (c.ticks ? c.ticks : "-");
  }
}

TEST(HostDDrawLetterbox, FramesScaleByWholeFactorsAndCentre) {
  struct Case {
    i32 outW, outH, frameW, frameH;
    host::ShowRect want;
  };
  // The frame is scaled by the largest whole factor that fits and then centred: 500 x 700 takes
  // factor 2 (480 x 640) at (10, 30), and 719 x 959 still takes 2 because 3 needs 720 x 960,
  // centred at (119, 159) with halves rounded down. Outputs smaller than the frame shrink it with
  // its aspect kept, so 240 x 100 gives 75 x 100 at x 82. A zero size gives an empty rectangle.
  const Case cases[] = {
      {480, 640, 240, 320, {0, 0, 480, 640}},    {500, 700, 240, 320, {10, 30, 480, 640}},
      {800, 640, 240, 320, {160, 0, 480, 640}},  {240, 320, 240, 320, {0, 0, 240, 320}},
      {719, 959, 240, 320, {119, 159, 480, 640}},    {720, 960, 240, 320, {0, 0, 720, 960}},
      {120, 320, 240, 320, {0, 80, 120, 160}},   {240, 100, 240, 320, {82, 0, 75, 100}},
      {0, 640, 240, 320, {0, 0, 0, 0}},          {480, 640, 0, 320, {0, 0, 0, 0}},
      {1, 1, 4096, 4096, {0, 0, 1, 1}},          {640, 480, 320, 240, {0, 0, 640, 480}},
  };
  for (const Case& c : cases) {
    const host::ShowRect r = host::LetterboxRect(c.outW, c.outH, c.frameW, c.frameH);
    EXPECT_EQ(r.x, c.want.x) << c.outW << "x" << c.outH;
    EXPECT_EQ(r.y, c.want.y) << c.outW << "x" << c.outH;
    EXPECT_EQ(r.w, c.want.w) << c.outW << "x" << c.outH;
    EXPECT_EQ(r.h, c.want.h) << c.outW << "x" << c.outH;
  }
}

// ---------------------------------------------------------------------------
// The display in a desktop window

bool HaveDisplay() {
  // A set, non-empty X11 or Wayland variable counts as a display.
  const char* x = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  return (x != nullptr && *x != '\0') || (w != nullptr && *w != '\0');
}

struct WindowDisplay {
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  u32 width = 0, height = 0, format = 0;
};

WindowDisplay DisplayOf(HWND hwnd) {
  // Read under the host's lock; a window the host does not know gives null pointers and zero
  // sizes.
  std::lock_guard<std::mutex> lock(host::S().mutex);
  WindowDisplay d;
  const host::WindowRec* w = host::FindWindowLocked(hwnd);
  if (w == nullptr) return d;
  d.renderer = static_cast<SDL_Renderer*>(w->sdlRenderer);
  d.texture = static_cast<SDL_Texture*>(w->sdlTexture);
  d.width = w->textureWidth;
  d.height = w->textureHeight;
  d.format = w->textureFormat;
  return d;
}

class HostDDrawSdl : public HostTest {
 protected:
  void SetUp() override {
    // Skips before the host is set up.
    if (!HaveDisplay()) GTEST_SKIP() << "no display (DISPLAY / WAYLAND_DISPLAY unset)";
    HostTest::SetUp();
  }
  void Configure(HostConfig& c) override {
    c.backend = HostBackend::Sdl;
    c.screenWidth = 240;
    c.screenHeight = 320;
    // Shown at twice the screen size, with m_format as the display format.
    c.windowScale = 2;
    c.displayFormat = m_format;
  }
  HostPixelFormat m_format = HostPixelFormat::R5G6B5;
};

TEST_F(HostDDrawSdl, ThePrimaryIsShownInTheWindow) {
  ASSERT_EQ(HostGetBackend(), HostBackend::Sdl);
  ASSERT_NE(Register(u"Strumvale 5"), 0);
  HWND w = Create(u"Strumvale 5", WS_VISIBLE, u"Strumvale 5");
  ASSERT_NE(w, nullptr);
  IDirectDraw* raw = nullptr;
  ASSERT_EQ(DirectDrawCreate(nullptr, &raw, nullptr), DD_OK);
  DDrawPtr dd(raw);
  ASSERT_EQ(dd->SetCooperativeLevel(w, 0), DD_OK);
  DDSURFACEDESC pd = PrimaryDesc();
  IDirectDrawSurface* p = nullptr;
  ASSERT_EQ(dd->CreateSurface(&pd, &p, nullptr), DD_OK);
  SurfacePtr primary(p);
  EXPECT_NE(DisplayOf(w).renderer, nullptr) << "the window's renderer is made with the primary";
  DDSURFACEDESC md = MemoryDesc(240, 320);
  IDirectDrawSurface* m = nullptr;
  ASSERT_EQ(dd->CreateSurface(&md, &m, nullptr), DD_OK);
  SurfacePtr memory(m);

  ASSERT_EQ(Fill(memory.get(), 0x001F), DD_OK);
  RECT band{0, 100, 240, 220};
  // A yellow band over rows 100 to 219 on blue, so (5, 150) falls inside it.
  ASSERT_EQ(Fill(memory.get(), 0xFFE0, &band), DD_OK);
  ASSERT_EQ(primary->Blt(nullptr, memory.get(), nullptr, kCopy, nullptr), DD_OK);
  const WindowDisplay d = DisplayOf(w);
  ASSERT_NE(d.texture, nullptr);
  Uint32 format = 0;
  int access = 0, tw = 0, th = 0;
  // The window texture matches the display rather than the scaled window: 5-6-5, streaming, 240 x
  // 320.
  ASSERT_EQ(SDL_QueryTexture(d.texture, &format, &access, &tw, &th), 0) << SDL_GetError();
  EXPECT_EQ(format, static_cast<Uint32>(SDL_PIXELFORMAT_RGB565));
  EXPECT_EQ(access, SDL_TEXTUREACCESS_STREAMING);
  EXPECT_EQ(tw, 240);
  EXPECT_EQ(th, 320);
  EXPECT_EQ(HostFrameCount(), 1u) << "the frame is counted with either backend";
  HostFrame f;
  ASSERT_TRUE(HostLastFrame(&f));
  EXPECT_EQ(HostFrameRgb(f, 5, 150), 0xFFFF00u);

  // The window going first leaves the surfaces usable.
  ASSERT_TRUE(DestroyWindow(w));
  EXPECT_EQ(Fill(primary.get(), 0xF800), DD_OK);
  EXPECT_EQ(HostFrameCount(), 2u);
}

class HostDDrawSdl32 : public HostDDrawSdl {
 protected:
  void SetUp() override {
    // Set before the base SetUp, because Configure copies m_format into the display format.
    m_format = HostPixelFormat::X8R8G8B8;
    HostDDrawSdl::SetUp();
  }
};

TEST_F(HostDDrawSdl32, AnX8R8G8B8DisplayUsesA32BitTexture) {
  ASSERT_NE(Register(), 0);
  HWND w = Create(u"Test Class", WS_VISIBLE);
  ASSERT_NE(w, nullptr);
  IDirectDraw* raw = nullptr;
  ASSERT_EQ(DirectDrawCreate(nullptr, &raw, nullptr), DD_OK);
  DDrawPtr dd(raw);
  ASSERT_EQ(dd->SetCooperativeLevel(nullptr, 0), DD_OK);  // the program's first window shows it
  DDSURFACEDESC pd = PrimaryDesc();
  IDirectDrawSurface* p = nullptr;
  ASSERT_EQ(dd->CreateSurface(&pd, &p, nullptr), DD_OK);
  SurfacePtr primary(p);
  ASSERT_EQ(Fill(primary.get(), 0x00FF8000), DD_OK);
  const WindowDisplay d = DisplayOf(w);
  // The 32-bit display gets an RGB888 texture.
  EXPECT_EQ(d.format, static_cast<u32>(SDL_PIXELFORMAT_RGB888));
  EXPECT_EQ(d.width, 240u);
  EXPECT_EQ(d.height, 320u);
}

TEST_F(HostDDrawSdl, APrimaryNeedsADesktopWindow) {
  IDirectDraw* raw = nullptr;
  ASSERT_EQ(DirectDrawCreate(nullptr, &raw, nullptr), DD_OK);
  DDrawPtr dd(raw);
  ASSERT_EQ(dd->SetCooperativeLevel(nullptr, 0), DD_OK);
  DDSURFACEDESC pd = PrimaryDesc();
  IDirectDrawSurface* p = nullptr;
  ::testing::internal::CaptureStderr();
  // With the SDL backend and no window, creating a primary fails; the error output is captured and
  // dropped.
  EXPECT_TRUE(FAILED(dd->CreateSurface(&pd, &p, nullptr)));
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(p, nullptr);
}

}  // namespace
