/*
 * Fills an archive written at test time with fonts and sprite data, then loads and unloads the
 * menu sprites. AddFont and AddSprites only append resources. LoadMenuSprites drives the sprite
 * home's queue until the menu archetype is in. UnloadMenuSprites deletes the player stats'
 * presenters before the home.
 */
#include "ScreenFixtures.h"

#include <gtest/gtest.h>

#include <string>

#include "CBinary.h"
#include "CFontMgr.h"
#include "CPlayerStats.h"
#include "DataTestSupport.h"
#include "CSingleton.h"
#include "FontTestSupport.h"
#include "ImageResources.h"
#include "ResourceIds.h"
#include "SG_Home.h"
#include "SG_Presenter.h"

namespace screenfixtures {

namespace {

constexpr i32 kLeftArrowAnimation = 28;
constexpr i32 kRightArrowAnimation = 29;
constexpr size_t kMenuAnimationCount = 33;

}  // namespace

void AddFont(bigpack::Archive* a, i32 index, u32 bmpKey, i32 lineHeight, i32 advance) {
  fonttest::FontDesc font;
  font.spacing = 0;
  // heightAbove plus heightExtra add up to lineHeight, so a lineHeight of 10 gives 8 above and 2
  // extra.
  font.heightAbove = static_cast<i8>(lineHeight - 2);
  font.heightExtra = 2;
  // One glyph for each printable ASCII code from u' ' to u'~', each advancing by advance pixels.
  // The 8 x 6 pattern image serves as the sheet.
  for (char16_t c = u' '; c <= u'~'; ++c) font.glyphs.push_back({c, 0, 0, 4, 6, 0, 0, static_cast<i8>(advance)});
  fixtures::AddImageResource(a, CFontMgr::kFonts[index].image, bmpKey, 8, 6);
  a->resources.push_back(datatest::Res(CFontMgr::kFonts[index].metrics, ClassId_CBinary, fonttest::BuildFontBlob(font)));
}

void AddSprites(bigpack::Archive* a, const std::vector<spritedb::RectSprite>& moreRects,
                const std::map<u32, spritedb::Archetype>& moreArchetypes) {
  spritedb::Database db;
  // These become sprite ids 0 and 1, which the menu layers and frames refer to. Alpha is forced to
  // 0xFF on both colours.
  db.rectSprites = {{0xFF000000 | kMenuSquareColour, 8, 8, 0}, {0xFF000000 | kMenuArrowColour, 10, 10, 0}};
  db.rectSprites.insert(db.rectSprites.end(), moreRects.begin(), moreRects.end());
  u32 archetypes = kMenuArchetype + 1;
  // The count covers the menu archetype and the highest extra id; an extra archetype 7 makes it 8.
  // It is stored as a u8.
  for (const auto& [id, arch] : moreArchetypes) archetypes = std::max(archetypes, id + 1);
  db.archetypeCount = static_cast<u8>(archetypes);
  std::string error;
  std::vector<u8> bytes;
  // ASSERT_TRUE returns from this void function on failure, leaving the archive partly filled.
  ASSERT_TRUE(spritedb::WriteDatabase(db, &bytes, &error)) << error;
  a->resources.push_back(datatest::Res(RES_SPRITE_KEYSET, spritedb::kKeysetAttribute,
                                  spritedb::WriteKeyset({kSpriteDatabase, kSpriteArchetypes, kSpriteImages})));
  a->resources.push_back(datatest::Res(kSpriteDatabase, spritedb::kDatabaseAttribute, bytes));

  spritedb::Archetype menu;
  menu.layers = {{{{0, 0, 0}}}, {{{1, 0, 0}}}};
  menu.frames = {{{{0, 0, 0}}}, {{{1, 0, 0}}}};
  menu.animations.resize(kMenuAnimationCount);
  for (spritedb::Animation& anim : menu.animations) anim.frames = {{0, 10}};
  menu.animations[kLeftArrowAnimation].frames = {{1, 10}};
  menu.animations[kRightArrowAnimation].frames = {{1, 10}};
  menu.characters = {{{}, -1}};
  // emplace does not overwrite an existing entry, so if moreArchetypes already holds id 3, the
  // caller's archetype is written instead of the menu one.
  std::map<u32, spritedb::Archetype> all = moreArchetypes;
  all.emplace(kMenuArchetype, menu);
  for (const auto& [id, arch] : all) {
    bytes.clear();
    ASSERT_TRUE(spritedb::WriteArchetype(arch, 0, &bytes, &error)) << error;
    a->resources.push_back(datatest::Res(kSpriteArchetypes + id, spritedb::kArchetypeAttribute, bytes));
  }
}

bool LoadMenuSprites() {
  SG_Home* home = SG_Home::GetInstance();
  if (home == nullptr) {
    ADD_FAILURE() << "no sprite home";
    return false;
  }
  home->Init();
  home->QueueLoad(kMenuArchetype, 0);
  bool ok = true;
  // Runs load slices while ProcessQueue reports more work, at most 1000 times, so a queue that
  // never empties cannot hang the test. Loading counts as done only when ok is still true and
  // IsLoaded agrees.
  for (int guard = 0; guard < 1000 && home->ProcessQueue(SG_LoadSliceMs, &ok);) ++guard;
  const bool loaded = ok && home->IsLoaded(kMenuArchetype, 0);
  EXPECT_TRUE(loaded) << "the menu archetype did not load";
  return loaded;
}

void UnloadMenuSprites() {
  if (CSingleton* found = CSingleton::Find(ClassId_CPlayerStats)) {
    // Each presenter is nulled after deletion, so the player stats keep no pointer to a freed
    // presenter.
    for (SG_Presenter*& p : static_cast<CPlayerStats*>(found)->m_pScreenPresenter) {
      delete p;
      p = nullptr;
    }
  }
  // The home is deleted only when Find reports a registered instance.
  if (CSingleton::Find(ClassId_SG_Home) != nullptr) delete SG_Home::GetInstance();
}

}  // namespace screenfixtures
