/*
 * Renders into an off-screen software surface held in memory and, on Present, copies that
 * surface's colour plane into a byte vector that GetFramePixel reads back. A window size and
 * format are stored only when each side is 1 to 2048 and the format is r5g6b5 or x8r8g8b8; a
 * separate process-wide factory trio is kept the same way. Init starts software rendering, creates
 * the window surface and makes it the target, and Shutdown undoes this. Until Init succeeds and
 * Present runs with that surface as target, GetFramePixel returns 0.
 */
#include "CGraphics_Memory.h"

#include <cstring>
#include <new>

#include "CRenderSurface.h"
#include "Debug.h"

namespace {

constexpr u32 kMaxWindowSide = 2048;

// These process-wide values change only through SetFactoryWindowFormat, and only to a usable trio.
u32 s_factoryWidth = CGraphics_Memory::kDefaultWidth;
u32 s_factoryHeight = CGraphics_Memory::kDefaultHeight;
u32 s_factoryFormat = CGraphics_Memory::kDefaultFormat;

}  // namespace

bool CGraphics_Memory::IsWindowFormatUsable(u32 width, u32 height, u32 format) {
  return width >= 1 && width <= kMaxWindowSide && height >= 1 && height <= kMaxWindowSide &&
         (format == RSBFormat_R5G6B5 || format == RSBFormat_X8R8G8B8);
}

bool CGraphics_Memory::SetFactoryWindowFormat(u32 width, u32 height, u32 format) {
  if (!IsWindowFormatUsable(width, height, format)) return false;
  s_factoryWidth = width;
  s_factoryHeight = height;
  s_factoryFormat = format;
  return true;
}

void CGraphics_Memory::GetFactoryWindowFormat(u32* width, u32* height, u32* format) {
  if (width != nullptr) *width = s_factoryWidth;
  if (height != nullptr) *height = s_factoryHeight;
  if (format != nullptr) *format = s_factoryFormat;
}

CGraphics_Memory::CGraphics_Memory(u32 width, u32 height, u32 format)
    : m_windowWidth(kDefaultWidth),
      m_windowHeight(kDefaultHeight),
      m_windowFormat(kDefaultFormat),
      m_frame(),
      m_frameWidth(0),
      m_frameHeight(0),
      m_frameFormat(0),
      m_presentCount(0) {
  // An unusable request asserts and keeps the default size and format set in the initializer list.
  const bool usable = SetWindowFormat(width, height, format);
  ASSERT_TEXT(usable, "IsWindowFormatUsable( width, height, format )");
}

CGraphics_Memory::~CGraphics_Memory() {
  ASSERT_TEXT(!m_isInitializedSoftware, "!m_isInitializedSoftware");
  ASSERT_TEXT(!m_isInitialized, "!m_isInitialized");
  ReleaseWindowSurface();
  // The CGraphics destructor releases the software abstraction; it must not
  // report the same assertions a second time.
  if (m_isInitializedSoftware || GetRasterContext() != nullptr) ShutdownSoftware();
  m_isInitialized = 0;
}

bool CGraphics_Memory::SetWindowFormat(u32 width, u32 height, u32 format) {
  if (!IsWindowFormatUsable(width, height, format)) return false;
  m_windowWidth = width;
  m_windowHeight = height;
  m_windowFormat = format;
  return true;
}

void CGraphics_Memory::ReleaseWindowSurface() {
  if (m_pWindowSurface == nullptr) return;
  ICRenderSurface* surface = m_pWindowSurface;
  m_pWindowSurface = nullptr;
  // Destroying the surface takes it out of the target.
  delete surface;
  if (m_pTarget != nullptr && static_cast<ICRenderSurface*>(m_pTarget) == surface) SetTarget(nullptr);
}

bool CGraphics_Memory::Init(const u32* params) {
  // Calling Init again first shuts down, so the previous window surface and software state are
  // released before new ones are made.
  if (m_isInitialized) Shutdown();
  ReadGraphicsParams(this, params);

  // Every failure path calls Shutdown, so a false return leaves the object as Shutdown leaves it.
  if (!InitSoftware()) {
    Shutdown();
    return false;
  }

  CRenderSurface_SW_OffScreen* surface = new (std::nothrow) CRenderSurface_SW_OffScreen();
  // The empty entry ends the parameter list.
  const RenderSurfaceParam list[] = {
      {ParamId_Width, m_windowWidth},
      {ParamId_Height, m_windowHeight},
      {ParamId_Lockable, 1},
      {ParamId_ColorBufferFormat, m_windowFormat},
      {},
  };
  if (surface == nullptr || !surface->Create(list)) {
    delete surface;
    Shutdown();
    return false;
  }
  m_pWindowSurface = surface;
  surface->SetAsTarget();
  SetFormat(surface->GetFormat());
  SetClearColor(0, 0, 0, 0);
  SetClearDepth(0x10000);
  SetClearStencil(0);
  // This flag is set only after every step has succeeded.
  m_isInitialized = 1;
  return true;
}

void CGraphics_Memory::Shutdown() {
  ReleaseWindowSurface();
  ShutdownSoftware();
  SetTarget(nullptr);
  ResetGraphicsParams(this);
  m_isInitialized = 0;
}

void CGraphics_Memory::Present() {
  CRenderSurface* target = GetTargetSurface();
  // The capture happens only while the window surface is the target; any other target leaves the
  // previous frame and count unchanged.
  if (target == nullptr || m_pWindowSurface == nullptr || static_cast<ICRenderSurface*>(target) != m_pWindowSurface) {
    return;
  }
  const CRenderSurfaceBuffer* plane = target->GetPixelBuffer(ICRenderSurface::Color);
  if (plane == nullptr || plane->GetFirstRow() == nullptr) return;
  const u32 width = plane->GetWidth();
  const u32 height = plane->GetHeight();
  const u32 format = plane->GetFormat();
  // Rows are stored packed, without pitch padding, and copied one by one through GetPixel. For
  // example, a width of 240 in x8r8g8b8 at 4 bytes per pixel gives 960 bytes per row.
  const u32 rowBytes = width * RSBFormat_GetBytesPerPixel(format);
  m_frame.assign(static_cast<size_t>(rowBytes) * height, 0);
  // A format with zero bytes per pixel copies nothing.
  for (u32 y = 0; y < height && rowBytes > 0; ++y) {
    std::memcpy(&m_frame[static_cast<size_t>(y) * rowBytes], plane->GetPixel(0, static_cast<i32>(y)), rowBytes);
  }
  m_frameWidth = width;
  m_frameHeight = height;
  m_frameFormat = format;
  ++m_presentCount;
}

u32 CGraphics_Memory::GetFramePixel(u32 x, u32 y) const {
  // Out-of-range coordinates, or a call before any Present when the frame is 0 by 0, return 0.
  if (x >= m_frameWidth || y >= m_frameHeight) return 0;
  const u32 bpp = RSBFormat_GetBytesPerPixel(m_frameFormat);
  const size_t at = (static_cast<size_t>(y) * m_frameWidth + x) * bpp;
  if (at + bpp > m_frame.size()) return 0;
  u32 v = 0;
  // Bytes are assembled little-endian, at most four of them. For example, r5g6b5 bytes 0x1F and
  // 0xF8 give 0xF81F.
  for (u32 i = 0; i < bpp && i < 4; ++i) v |= static_cast<u32>(m_frame[at + i]) << (8 * i);
  return v;
}
