/*
 * Sets up a sprite test with an app, a 64x64 R5G6B5 in-memory graphics device and a 2D front.
 * Start builds an archive from a Content description and opens it. Pump drives the home's work
 * queue. TearDown releases everything in reverse order, shutting the 2D front and graphics down
 * before Stop closes the archive.
 */
#include "SpriteTestSupport.h"

#include "BlitUtil.h"
#include "CResourceShader.h"
#include "ImageFixtures.h"
#include "RSBFormat.h"
#include "ShaderBanks.h"
#include "TestArchive.h"

namespace sgtest {

// Encodes a w by h fixture pattern as BMP bytes using default BMP parameters.
std::vector<u8> Bmp(u32 w, u32 h) { return fixtures::WriteBmp(fixtures::Pattern(w, h), fixtures::BmpParams()); }

void SpriteTest::SetUp() {
  AssertReset();
  CBlitUtil::DestroyInstance();
  m_clock.Install();
  m_app = std::make_unique<SpriteApp>();
  m_graphics = std::make_unique<CGraphics_Memory>(64, 64, RSBFormat_R5G6B5);
  ASSERT_TRUE(m_graphics->Init(nullptr));
  m_g2d = std::make_unique<CGraphics2d_Lite>();
  ASSERT_TRUE(m_g2d->Init());
}

void SpriteTest::Stop() {
  delete SG_Home::GetInstance();
  StopTestArchive(m_app.get(), &m_reader, &m_element, &m_manager);
}

void SpriteTest::TearDown() {
  // The front gives the shader banks back before the archive goes.
  if (m_g2d) {
    m_g2d->Shutdown();
    m_g2d.reset();
  }
  if (m_graphics) {
    m_graphics->Shutdown();
    m_graphics.reset();
  }
  Stop();
  // Unregisters only when this fixture did the registering, so a failed or skipped registration is
  // not undone.
  if (m_shaderKindRegistered) UnregisterShaderResourceKind();
  m_shaderKindRegistered = false;
  m_app.reset();
  CBlitUtil::DestroyInstance();
  AssertReset();
}

bool SpriteTest::Start(const Content& c) {
  bigpack::Archive a;
  a.hasMetadata = true;
  auto add = [&a](u32 id, u32 attribute, std::vector<u8> data) {
    bigpack::Resource r;
    r.id = id;
    r.attribute = attribute;
    r.data = std::move(data);
    a.resources.push_back(std::move(r));
  };
  std::string error;
  if (c.withKeyset) {
    // The keyset records the database handle and the archetype and image base ids, which tie the
    // other resources together.
    add(RES_SPRITE_KEYSET, spritedb::kKeysetAttribute, spritedb::WriteKeyset({kDatabaseHandle, kArchetypeBase, kImageBase}));
  }
  if (c.withDatabase) {
    // A non-empty rawDatabase is stored as given; only an empty one is serialized from c.db.
    std::vector<u8> db = c.rawDatabase;
    if (db.empty() && !spritedb::WriteDatabase(c.db, &db, &error)) {
      ADD_FAILURE() << error;
      return false;
    }
    add(kDatabaseHandle, spritedb::kDatabaseAttribute, db);
  }
  for (const auto& [id, arch] : c.archetypes) {
    std::vector<u8> bytes;
    // Each archetype is written against the database's image sprite count.
    if (!spritedb::WriteArchetype(arch, static_cast<u32>(c.db.imageSprites.size()), &bytes, &error)) {
      ADD_FAILURE() << error;
      return false;
    }
    // Ids are offsets: archetype 3 is stored under kArchetypeBase + 3.
    add(kArchetypeBase + id, spritedb::kArchetypeAttribute, bytes);
  }
  for (const auto& [id, raw] : c.rawArchetypes) add(kArchetypeBase + id, spritedb::kArchetypeAttribute, raw);
  for (const auto& [index, bmp] : c.images) add(kImageBase + index, MimeKey_Bmp, bmp);
  a.resources.insert(a.resources.end(), c.moreResources.begin(), c.moreResources.end());
  m_haveShaders = false;
  if (c.withShaderBanks) {
    std::string missing;
    m_haveShaders = fixtures::AddShaderBanks(&a.resources, &missing);
    // Registration happens at most once across repeated Start calls.
    if (!m_shaderKindRegistered) m_shaderKindRegistered = RegisterShaderResourceKind();
  }
  if (!StartTestArchive(m_app.get(), a, 50, 10, &m_reader, &m_element, &m_manager)) return false;
  // When shader banks were added, graphics and the 2D front are re-initialized after the archive
  // is open.
  if (m_haveShaders) {
    m_g2d->Shutdown();
    m_graphics->Shutdown();
    if (!m_graphics->Init(nullptr) || !m_g2d->Init()) return false;
  }
  return true;
}

// Calls ProcessQueue until it reports no more work, up to 10000 times. The final call is not
// counted, so results of true, true, false return 2. allOk receives the AND of every call's ok
// flag.
u32 SpriteTest::Pump(u32 budget, bool* allOk) {
  u32 calls = 0;
  bool all = true;
  for (u32 guard = 0; guard < 10000; ++guard) {
    bool ok = true;
    const bool more = Home()->ProcessQueue(budget, &ok);
    all = all && ok;
    if (!more) break;
    ++calls;
  }
  if (allOk != nullptr) *allOk = all;
  return calls;
}

}  // namespace sgtest
