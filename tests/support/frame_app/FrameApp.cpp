// The end-to-end frame program: the program shell of the platform binding
// with an application that, at start-up, registers the resource kinds, opens
// the archive strumvale5.big beside the program (built with bigpack from
// frame_app_assets' files), brings the graphics binding up on the display
// (the DirectDraw stand-in: a memory display headless, a real window with
// the sdl backend) and fetches a picture, a glyph sheet and the font metrics
// from the archive. Every frame it clears the screen, draws the picture and a
// line of text with the 2-D renderer and presents; after a few frames it
// ends. At shutdown it compares the last presented frame with the frame the
// scene description gives on its own (every pixel) and its CRC-32 with a
// golden value, and prints "frame_app: PASS" when both agree.
//
// Environment:
//   FRAME_APP_FRAMES=n    frames to draw before ending (default 6)
//   FRAME_APP_SCALE=s     scaled rendering by the whole factor s (1..8;
//                         default 1: unscaled)
//   FRAME_APP_GOLDEN=hex  the expected CRC-32 of the last frame
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "CAppPlatformData.h"
#include "CApplet.h"
#include "CBigFileReader.h"
#include "CBinary.h"
#include "CCore.h"
#include "CGraphicFont.h"
#include "CRegistry.h"
#include "CRenderSurface.h"
#include "CResource.h"
#include "CResourceManager.h"
#include "CResourceMedia.h"
#include "CResourceShader.h"
#include "CStrWChar.h"
#include "EventIds.h"
#include "FileUtil.h"
#include "FrameScene.h"
#include "GraphicsResourceKinds.h"
#include "HostFrames.h"
#include "ICFileMgr.h"
#include "ICGraphics.h"
#include "ICGraphics2d.h"
#include "SystemHandles.h"
#include "TestApp.h"

// The system's D-Bus library that SDL loads on a desktop keeps a buffer for
// the life of the process; the leak checker is told so.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

namespace {

u32 EnvNumber(const char* name, u32 fallback, int base = 10) {
  const char* text = std::getenv(name);
  if (text == nullptr || *text == 0) return fallback;
  char* end = nullptr;
  const unsigned long v = std::strtoul(text, &end, base);
  return end != nullptr && *end == 0 ? static_cast<u32>(v) : fallback;
}

i32 Fx(i32 pixels) { return static_cast<i32>(static_cast<u32>(pixels) << 16); }

class CFrameApp : public CTestApp, public CAppPlatformData {
 public:
  CFrameApp()
      : m_frames(EnvNumber("FRAME_APP_FRAMES", 6)),
        m_scale(EnvNumber("FRAME_APP_SCALE", 1)),
        m_golden(EnvNumber("FRAME_APP_GOLDEN", 0, 16)),
        m_hasGolden(std::getenv("FRAME_APP_GOLDEN") != nullptr) {
    if (m_scale < 1 || m_scale > 8) m_scale = 1;
  }
  ~CFrameApp() override {
    if (m_started) Shutdown();
  }

  i32 Init() override {
    const i32 result = CTestApp::Init();
    if (result != 0) return result;
    m_started = true;
    if (!Start()) {
      std::printf("frame_app: FAILED to start\n");
      return 1;
    }
    return 0;
  }

  void Shutdown() override {
    if (!m_started) return;
    m_started = false;
    Check();
    Stop();
    CTestApp::Shutdown();
  }

  void HandleEvent(u32 eventId, u32 p1, u32 p2) override {
    CTestApp::HandleEvent(eventId, p1, p2);
  }

  void Update() override {
    CTestApp::Update();
    if (m_renderCount >= m_frames && !m_exitRequested) RequestExit();
  }

  void Render() override {
    CTestApp::Render();
    if (!CApplet::IsForeground()) return;
    ICGraphics* g = ICGraphics::GetInstance();
    ICGraphics2d* g2d = ICGraphics2d::GetInstance();
    if (g == nullptr || g2d == nullptr) return;
    u32 width = 0;
    u32 height = 0;
    g->GetTargetSize(&width, &height);
    const framescene::Layout layout = framescene::LayoutFor(width, height);

    g->BeginRendering();
    g2d->BeginRendering();
    g->Clear(GraphicsClear_All);
    g2d->Disable(G2dState_ColorKeyTest);
    g2d->PushTransform();
    g2d->Translate(Fx(layout.imageX), Fx(layout.imageY));
    g2d->Blit(m_picture, G2dFlip_None, nullptr);
    g2d->PopTransform();
    g2d->Enable(G2dState_ColorKeyTest);
    m_font.DrawText(framescene::kText, -1, layout.textX, layout.textY, -1, -1);
    g2d->Disable(G2dState_ColorKeyTest);
    g2d->EndRendering();
    g->EndRendering();
    g->Present();
    ++m_presented;
  }

  void RequestExit() override {
    m_exitRequested = true;
    if (CCore* core = CCore::GetInstance()) core->Exit();
  }

 private:
  // Everything the frames need; false when any of it cannot be had.
  bool Start() {
    if (!RegisterGraphicsResourceKinds() || !RegisterShaderResourceKind() || !RegisterMediaResourceKind()) {
      std::printf("frame_app: the resource kinds cannot be registered\n");
      return false;
    }
    m_kindsRegistered = true;

    // The archive beside the program, and the resource manager on it.
    CStrWChar path;
    MakeReadOnlyPath(path, u"strumvale5.big");
    ICFileMgr* files = ICFileMgr::GetInstance();
    m_reader = new (std::nothrow) CBigFileReader();
    if (files == nullptr || m_reader == nullptr || !m_reader->Open(files->Open(path.GetBuffer(), ICFileMgr::MODE_READ))) {
      std::printf("frame_app: cannot open the archive strumvale5.big\n");
      return false;
    }
    m_readerElement = m_pRegistry->CreateElement(Handle_BigFileReader, m_reader, ClassId_CBigFileReader, 0);
    if (m_readerElement == nullptr) return false;
    m_pRegistry->Register(m_readerElement);
    m_manager = new (std::nothrow) CResourceManager_v1();
    m_pResourceManager = m_manager;
    if (m_manager == nullptr || !m_manager->Init(m_reader, 500, 33, true)) {
      std::printf("frame_app: the resource manager cannot start\n");
      return false;
    }

    // Graphics on the display.
    ICGraphics* g = ICGraphics::GetInstance();
    std::vector<u32> params;
    if (m_scale > 1) {
      params = {GraphicsParam_ScaledRendering, 1, GraphicsParam_ScaleX, m_scale << 16, GraphicsParam_ScaleY,
                m_scale << 16, GraphicsParam_BorderColor, framescene::kBorderColor};
    }
    params.push_back(GraphicsParam_End);
    if (g == nullptr || !g->Init(params.data())) {
      std::printf("frame_app: graphics cannot start\n");
      return false;
    }
    g->SetClearColor(framescene::kClearColor);
    ICGraphics2d* g2d = ICGraphics2d::GetInstance();
    if (g2d == nullptr || !g2d->Init()) {
      std::printf("frame_app: the 2-D renderer cannot start\n");
      return false;
    }
    u32 width = 0;
    u32 height = 0;
    g->GetTargetSize(&width, &height);
    const CStrChar* device = g->GetDeviceName(ICGraphics::Hardware);
    std::printf("frame_app: graphics up on %s, render target %ux%u\n",
                device != nullptr && device->GetBuffer() != nullptr ? device->GetBuffer() : "(no device)", width,
                height);

    // The scene's resources.
    m_picture = AcquireSurface(framescene::kImageSurfaceId);
    ICRenderSurface* sheet = AcquireSurface(framescene::kGlyphSurfaceId);
    CResource* metrics = nullptr;
    m_metricsAcquired = true;
    const i32 got = m_manager->GetResourceByHandle(framescene::kGlyphMetricsId, &metrics);
    CBinary* binary = got != ResourceResult_Failed && metrics != nullptr ? static_cast<CBinary*>(metrics->GetObject())
                                                                          : nullptr;
    if (m_picture == nullptr || sheet == nullptr || binary == nullptr ||
        !m_font.Load(binary->GetData(), binary->GetData() + binary->GetSize())) {
      std::printf("frame_app: the scene's resources cannot be loaded\n");
      return false;
    }
    m_font.SetImage(sheet);
    return true;
  }

  ICRenderSurface* AcquireSurface(u32 id) {
    CResource* resource = nullptr;
    m_acquired.push_back(id);
    if (m_manager->GetResourceByHandle(id, &resource) == ResourceResult_Failed || resource == nullptr) return nullptr;
    return static_cast<ICRenderSurface*>(resource->GetObject());
  }

  void Stop() {
    if (m_manager != nullptr) {
      for (u32 id : m_acquired) m_manager->ReleaseResourceByHandle(id);
      if (m_metricsAcquired) m_manager->ReleaseResourceByHandle(framescene::kGlyphMetricsId);
    }
    m_acquired.clear();
    if (CApp::GetSingletonTable() != nullptr) {
      if (ICGraphics2d* g2d = ICGraphics2d::GetInstance()) {
        g2d->Shutdown();
        delete g2d;
      }
      if (ICGraphics* g = ICGraphics::GetInstance()) {
        g->Shutdown();
        delete g;
      }
    }
    if (m_manager != nullptr) {
      m_manager->Shutdown();
      delete m_manager;
      m_manager = nullptr;
      m_pResourceManager = nullptr;
    }
    if (m_readerElement != nullptr) {
      m_pRegistry->Unregister(m_readerElement);
      delete m_readerElement;
      m_readerElement = nullptr;
    }
    delete m_reader;
    m_reader = nullptr;
    if (m_kindsRegistered) {
      UnregisterMediaResourceKind();
      UnregisterShaderResourceKind();
      UnregisterGraphicsResourceKinds();
      m_kindsRegistered = false;
    }
  }

  // The last presented frame against the scene and the golden checksum.
  void Check() {
    HostFrame frame;
    std::printf("frame_app: presented %u frames\n", m_presented);
    if (m_presented == 0 || !HostLastFrame(&frame)) {
      std::printf("frame_app: FAILED: no frame was presented\n");
      return;
    }
    if (frame.format != HostPixelFormat::R5G6B5) {
      std::printf("frame_app: FAILED: the check knows r5g6b5 displays only\n");
      return;
    }
    const std::vector<u16> want = framescene::BuildExpectedFrame(frame.width, frame.height, m_scale);
    u32 mismatches = 0;
    uLong crc = crc32(0L, Z_NULL, 0);
    for (u32 y = 0; y < frame.height; ++y) {
      const u8* row = frame.pixels.data() + static_cast<size_t>(y) * frame.pitch;
      crc = crc32(crc, row, frame.width * 2);
      for (u32 x = 0; x < frame.width; ++x) {
        const u16 got = static_cast<u16>(row[x * 2] | row[x * 2 + 1] << 8);
        const u16 expected = want[static_cast<size_t>(y) * frame.width + x];
        if (got != expected && ++mismatches <= 5) {
          std::printf("frame_app: pixel (%u, %u) is 0x%04x, the scene has 0x%04x\n", x, y, got, expected);
        }
      }
    }
    const u32 checksum = static_cast<u32>(crc);
    std::printf("frame_app: frame %ux%u (tick %u): %u pixels differ from the scene\n", frame.width, frame.height,
                frame.tick, mismatches);
    std::printf("frame_app: frame checksum 0x%08x", checksum);
    if (m_hasGolden) std::printf(", golden 0x%08x", m_golden);
    std::printf("\n");
    if (mismatches != 0) {
      std::printf("frame_app: FAILED: the frame is not the scene\n");
    } else if (m_hasGolden && checksum != m_golden) {
      std::printf("frame_app: FAILED: the checksum is not the golden value\n");
    } else {
      std::printf("frame_app: PASS\n");
    }
  }

  u32 m_frames;
  u32 m_scale;
  u32 m_golden;
  bool m_hasGolden;
  bool m_started = false;
  bool m_exitRequested = false;
  bool m_kindsRegistered = false;
  bool m_metricsAcquired = false;
  u32 m_presented = 0;
  CBigFileReader* m_reader = nullptr;
  CRegistryElement* m_readerElement = nullptr;
  CResourceManager_v1* m_manager = nullptr;
  std::vector<u32> m_acquired;
  ICRenderSurface* m_picture = nullptr;
  CGraphicFont m_font;
};

}  // namespace

CApp* CreateApp(CAppPlatformData** platformData) {
  // Unbuffered, so that a run cut short still shows what happened.
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  CFrameApp* app = new (std::nothrow) CFrameApp();
  if (platformData != nullptr) *platformData = app;
  return app;
}
