#pragma once
// The sprite engine's test bed: an application with a singleton table and
// a registry, the memory graphics device with the 2-D renderer, and a
// resource manager over an archive built at test time from a sprite
// database, its archetypes and BMP source images.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "BigPack.h"
#include "CApp.h"
#include "CBigFileReader.h"
#include "CGraphics2d_Lite.h"
#include "CGraphics_Memory.h"
#include "CHash.h"
#include "CMemoryFile.h"
#include "CRegistry.h"
#include "CRegistryElement.h"
#include "CResourceManager.h"
#include "Debug.h"
#include "ResourceIds.h"
#include "SG_Home.h"
#include "SpriteDb.h"
#include "gtest/gtest.h"

namespace sgtest {

constexpr u32 kDatabaseHandle = 0x00000300;
constexpr u32 kArchetypeBase = 0x00000400;
constexpr u32 kImageBase = 0x00000500;

class SpriteApp : public CApp {
 public:
  SpriteApp() {
    SetInstance(this);
    m_singletonTable = new CHash();
    m_singletonTable->Init(20, 20, true);
    m_pRegistry = new CRegistry();
  }
  ~SpriteApp() override { SetInstance(nullptr); }
  i32 Init() override { return 0; }
  void Shutdown() override {}
  void Tick() override {}
  void HandleEvent(u32, u32, u32) override {}
};

// What goes into a test archive.
struct Content {
  spritedb::Database db;
  std::map<u32, spritedb::Archetype> archetypes;  // by archetype id
  std::map<u32, std::vector<u8>> images;          // by image index (BMP bytes)
  std::map<u32, std::vector<u8>> rawArchetypes;   // replace a written archetype
  bool withKeyset = true;
  bool withDatabase = true;
  std::vector<u8> rawDatabase;  // when not empty, used instead of db
  std::vector<bigpack::Resource> moreResources;  // anything else the test needs
  // The compiled shader banks as well, loaded by the graphics front, so that
  // images drawn under a scale or a rotation reach the target (when the span
  // programs are built: SpriteTest::m_haveShaders).
  bool withShaderBanks = false;
};

class SpriteTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Builds the archive and starts the resource manager over it; with the
  // shader banks the graphics front and the renderer are started again, so
  // that the front loads them from the archive as the game's does.
  bool Start(const Content& content);
  // Stops the resource manager and deletes the reader (the home first).
  void Stop();
  SG_Home* Home() { return SG_Home::GetInstance(); }
  // Pumps the queue with the budget until it reports no work; the number of
  // calls that returned true. *allOk: whether every call kept ok.
  u32 Pump(u32 budget = SG_LoadSliceMs, bool* allOk = nullptr);

  std::unique_ptr<SpriteApp> m_app;
  std::unique_ptr<CGraphics_Memory> m_graphics;
  std::unique_ptr<CGraphics2d_Lite> m_g2d;
  CResourceManager_v1* m_manager = nullptr;
  CBigFileReader* m_reader = nullptr;
  CRegistryElement* m_element = nullptr;
  CManualClock m_clock;
  // The archive holds the shader banks with their span programs.
  bool m_haveShaders = false;
  bool m_shaderKindRegistered = false;
};

// A w x h 24-bit BMP.
std::vector<u8> Bmp(u32 w, u32 h);

}  // namespace sgtest
