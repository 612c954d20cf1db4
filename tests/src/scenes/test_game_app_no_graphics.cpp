// The application object when graphics cannot be had: without a graphics
// device, or with one that cannot start, the start fails (1) and everything
// made is shut down again, instead of a game that runs without a display.
// This program links graphics factories of its own in place of a device's.
#include <gtest/gtest.h>

#include <new>

#include "CGraphics2d_Lite.h"
#include "CGraphics_Memory.h"
#include "CSingleton.h"
#include "Debug.h"
#include "GameAppTestSupport.h"
#include "PlatformFactories.h"

namespace {

// A memory device that refuses to start.
class CRefusingGraphics : public CGraphics_Memory {
 public:
  bool Init(const u32*) override { return false; }
};

// What CreateGraphics hands out: nothing, or the refusing device.
bool g_noDevice = true;

}  // namespace

ICGraphics* CreateGraphics() {
  if (g_noDevice) return nullptr;
  return new (std::nothrow) CRefusingGraphics();
}

ICGraphics2d* CreateGraphics2d() { return new (std::nothrow) CGraphics2d_Lite(); }

ICRenderSurface* CreateOffScreenSurface() { return nullptr; }

namespace {

using scenetest::GameAppTest;

TEST_F(GameAppTest, StartFailsWithoutGraphics) {
  WriteArchive(scenetest::GameArchive());
  for (bool noDevice : {true, false}) {
    SCOPED_TRACE(noDevice ? "no device" : "a device that cannot start");
    g_noDevice = noDevice;
    auto app = std::make_unique<CGameApp>();
    EXPECT_EQ(app->Init(), 1);
    AssertReset();
    EXPECT_EQ(app->m_singletonTable, nullptr);
    EXPECT_EQ(app->m_pExecutor, nullptr);
    EXPECT_EQ(app->m_pResourceManager, nullptr);
    EXPECT_EQ(app->m_pRootNode, nullptr);
    app->Shutdown();
  }
}

}  // namespace
