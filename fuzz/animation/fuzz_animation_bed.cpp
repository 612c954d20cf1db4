/*
 * Builds the fuzz bed that the sprite and movie targets share. SpriteResources and
 * FixedSpriteResources produce id, attribute and data triples. Bed::Start packs them into an
 * in-memory archive, opens a CBigFileReader over it, registers the reader in the test
 * application's registry and starts a resource manager on it. The destructor releases these in
 * roughly reverse order and resets the blit singleton, the hooks and the assertion state.
 * ExerciseSprites expects SG_Home to be initialised after a successful Start: it queues loads,
 * drains the queue, then drives presenters over every loaded archetype and character pair with
 * hooks installed.
 */
#include "fuzz_animation_bed.h"

#include <memory>
#include <string>

#include "BigPack.h"
#include "BlitUtil.h"
#include "CBigFileReader.h"
#include "CGraphics2d_Lite.h"
#include "CGraphics_Memory.h"
#include "CMemoryFile.h"
#include "CRegistry.h"
#include "CRegistryElement.h"
#include "CRenderSurfaceBuffer.h"
#include "CResourceManager.h"
#include "Debug.h"
#include "ImageFixtures.h"
#include "RSBFormat.h"
#include "ResourceIds.h"
#include "SG_Home.h"
#include "SG_Presenter.h"
#include "SG_Render.h"
#include "SpriteDb.h"
#include "TestApp.h"

namespace fuzzanim {
namespace {

// A hook that takes every third sprite of the bounds pass, so the hooked
// paths of the walk run too.
bool TakeSomeSprites(u32 pass, SG_Presenter*, u16, u16, u16 spriteID, i32, i32) {
  return pass == SG_Pass_Bounds && spriteID % 3 == 0;
}
// Returns true for odd layer ids (1, 3, 5, …) and false for even ones, so both outcomes of the
// layer hook occur in every walk.
bool SkipOddLayers(u32, SG_Presenter*, u16, u16 layerID) { return (layerID & 1) != 0; }

}  // namespace

// The renderers and the application are owned by unique_ptr. The reader, element and manager are
// raw pointers that ~Bed deletes explicitly, so anything a failed Start has already made is still
// released.
struct Bed::State {
  std::unique_ptr<CTestApp> app;
  std::unique_ptr<CGraphics_Memory> graphics;
  std::unique_ptr<CGraphics2d_Lite> g2d;
  CBigFileReader* reader = nullptr;
  CRegistryElement* element = nullptr;
  CResourceManager_v1* manager = nullptr;
};

std::vector<Resource> SpriteResources(const std::vector<u8>& database) {
  std::vector<Resource> r;
  // The keyset names the three base ids, so the database, archetype and image resources below must
  // use exactly these ids.
  r.push_back({RES_SPRITE_KEYSET, spritedb::kKeysetAttribute,
               spritedb::WriteKeyset({kDatabaseHandle, kArchetypeBase, kImageBase})});
  r.push_back({kDatabaseHandle, spritedb::kDatabaseAttribute, database});
  for (u32 i = 0; i < kImageSlots; ++i) {
    // Slot i gets a pattern built from (3 + i, 2 + 2i): (3,2), (4,4), (5,6) and (6,8) for slots 0
    // to 3, so every image has a different size.
    r.push_back({kImageBase + i, MimeKey_Bmp,
                 fixtures::WriteBmp(fixtures::Pattern(3 + i, 2 + 2 * i), fixtures::BmpParams())});
  }
  return r;
}

std::vector<Resource> FixedSpriteResources() {
  spritedb::Database db;
  db.tints = {{0, -1}, {1, -1}};
  db.imageSprites = {{0, 0, 1}, {1, 5, 2}, {0, 3, 3}};
  db.rectSprites = {{0xFF00FF00, 16, 8, 4}, {0x80123456, 12, 12, 5}, {0xFFFFFFFF, 6, 6, 6}};
  db.spritemaps = {{{{0, 4, 1, 2, 3}}}};
  db.archetypeCount = 2;
  spritedb::Archetype a;
  a.layers = {{{{3, 2, 3}, {0, 0, 0}}}, {{{4, 0, 0}, {5, 1, 1}, {1, -4, 2}}}, {{{2, 0, 0}}}};
  a.frames = {{{{0, 0, 0}}}, {{{1, 0, 0}, {0, 5, 5}}}, {{{2, 1, 1}}}};
  a.animations = {{0x01, {{0, 10}, {1, 10}}}, {0x01, {{1, 10}}}, {0x01, {{0, 0}, {1, 0}}}, {0xFF, {{2, 10}, {0, 5}}}};
  a.characters = {{{0, 1, 2}, -1}, {{0}, 0}};
  std::vector<u8> database;
  std::vector<u8> archetype;
  std::string error;
  spritedb::WriteDatabase(db, &database, &error);
  // The archetype writer is given the database's image sprite count, which is 3 here.
  spritedb::WriteArchetype(a, static_cast<u32>(db.imageSprites.size()), &archetype, &error);
  std::vector<Resource> r = SpriteResources(database);
  r.push_back({kArchetypeBase, spritedb::kArchetypeAttribute, archetype});
  return r;
}

Bed::Bed() : m_state(new State()) {}

Bed::~Bed() {
  delete SG_Home::GetInstance();
  if (m_state->manager != nullptr) {
    m_state->manager->Shutdown();
    delete m_state->manager;
    // The application's pointer is cleared so that it does not keep the deleted manager.
    m_state->app->m_pResourceManager = nullptr;
  }
  if (m_state->element != nullptr) {
    // The element is unregistered before it is deleted, so the registry holds no pointer to freed
    // memory.
    m_state->app->m_pRegistry->Unregister(m_state->element);
    delete m_state->element;
  }
  // The reader is deleted only after the manager and the registry element that refer to it are
  // gone.
  delete m_state->reader;
  if (m_state->g2d) m_state->g2d->Shutdown();
  m_state->g2d.reset();
  if (m_state->graphics) m_state->graphics->Shutdown();
  m_state->graphics.reset();
  m_state->app.reset();
  // Process-wide state is reset so the next input does not inherit anything from this one.
  CBlitUtil::DestroyInstance();
  SG_SetHooks(nullptr);
  delete m_state;
  AssertReset();
}

// Returns false at the first step that fails. Partly built state stays in m_state, so the Bed
// still has to be destroyed.
bool Bed::Start(const std::vector<Resource>& resources) {
  State& s = *m_state;
  AssertReset();
  CBlitUtil::DestroyInstance();
  s.app = std::make_unique<CTestApp>();
  if (s.app->Init() != 0) return false;
  s.graphics = std::make_unique<CGraphics_Memory>(48, 40, RSBFormat_R5G6B5);
  if (!s.graphics->Init(nullptr)) return false;
  s.g2d = std::make_unique<CGraphics2d_Lite>();
  if (!s.g2d->Init()) return false;

  bigpack::Archive archive;
  archive.hasMetadata = true;
  for (const Resource& r : resources) {
    bigpack::Resource entry;
    entry.id = r.id;
    entry.attribute = r.attribute;
    entry.data = r.data;
    archive.resources.push_back(std::move(entry));
  }
  std::vector<u8> bytes;
  std::string error;
  if (!bigpack::WriteArchive(archive, &bytes, &error)) return false;
  s.reader = new CBigFileReader();
  // The memory file takes the archive bytes by move.
  if (!s.reader->Open(new CMemoryFile(std::move(bytes)))) return false;
  s.element = s.app->m_pRegistry->CreateElement(Handle_BigFileReader, s.reader, ClassId_CBigFileReader, 0);
  if (s.element == nullptr) return false;
  s.app->m_pRegistry->Register(s.element);
  s.manager = new CResourceManager_v1();
  s.app->m_pResourceManager = s.manager;
  // Start's result is the manager's Init result.
  return s.manager->Init(s.reader, 50, 10, true);
}

void ExerciseSprites() {
  SG_Home* home = SG_Home::GetInstance();
  if (home == nullptr || !home->IsInitialized()) return;
  // Visits at most kArchetypeSlots (4) archetypes whatever count the database claims. For example,
  // a claimed count of 9 visits 4.
  const u32 archetypes = home->GetArchetypeCount() < kArchetypeSlots ? home->GetArchetypeCount() : kArchetypeSlots;
  for (u32 a = 0; a < archetypes; ++a) {
    for (u32 c = 0; c < 3; ++c) home->QueueLoad(static_cast<i32>(a), static_cast<i32>(c));
  }
  bool ok = true;
  // Slices are processed until ProcessQueue returns false, capped at 100000 so that a queue which
  // never finishes cannot hang the input.
  for (u32 guard = 0; guard < 100000 && home->ProcessQueue(SG_LoadSliceMs, &ok); ++guard) {
  }

  SG_Hooks hooks;
  hooks.sprite = TakeSomeSprites;
  hooks.layerBegin = SkipOddLayers;
  // hooks is a local variable, so the SG_SetHooks(nullptr) call below must run before it goes out
  // of scope.
  SG_SetHooks(&hooks);
  for (u32 a = 0; a < archetypes; ++a) {
    const SG_Archetype* archetype = home->GetArchetype(a);
    if (archetype == nullptr) continue;
    const u32 animations = archetype->GetAnimationCount() < 6 ? archetype->GetAnimationCount() : 6;
    for (u32 c = 0; c < 3; ++c) {
      if (!home->IsLoaded(static_cast<i32>(a), static_cast<i32>(c))) continue;
      for (u32 n = 0; n < animations; ++n) {
        SG_Presenter p(static_cast<i32>(a), static_cast<i32>(c));
        // The settings vary with n. For n = 3: x = 15, hook flags 0x3F, scale 1250 with true, and
        // true for the other odd-n arguments. Only n = 2 is hit-area-only.
        p.SetPosition(static_cast<i16>(5 * n), 7);
        p.SetHookFlags(static_cast<u8>(n * 0x15));
        p.SetScale(static_cast<u16>(500 + 250 * n), (n & 1) != 0);
        p.SetHitAreaOnly(n == 2);
        p.PlayAnimationLoop(static_cast<i32>(n), (n & 1) != 0);
        p.SetTransform(static_cast<u8>(n));
        for (u32 step = 0; step < 4; ++step) {
          // Adds time steps of 1, 38, 75 and 112.
          p.Update(37 * step + 1);
          p.Draw(3, -2);
          CRect bounds;
          p.GetBounds(&bounds);
          // Tests a 4 by 4 rectangle placed one to the right of the bounds' left edge.
          p.HitTest(CRect::CRectXYWH(static_cast<i16>(bounds.x + 1), bounds.y, 4, 4));
        }
        // SetFrame is given the frame count itself as an index, and Restart is given -1.
        p.SetFrame(p.GetFrameCount());
        p.Restart(-1);
        p.Update(1000);
        p.Reverse();
        p.Update(1);
        p.DrawAtPosition();
      }
    }
  }
  SG_SetHooks(nullptr);
  // After unloading pair (0,1) and shutting down, a load is queued on the shut-down home and the
  // queue is drained again under the same cap.
  if (archetypes > 0) home->Unload(0, 1);
  home->Shutdown();
  home->QueueLoad(0, 0);
  for (u32 guard = 0; guard < 100000 && home->ProcessQueue(SG_LoadSliceMs, &ok); ++guard) {
  }
}

}  // namespace fuzzanim
