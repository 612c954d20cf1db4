#pragma once
// What the screens and their widgets draw with, for archives written at
// test time: fonts in the font manager's slots, and the sprite engine's
// menu archetype 3 (the title bar pieces and arrows of the widget screens,
// the select group's bar), loaded the way the intro scene loads it.
#include <map>
#include <vector>

#include "BigPack.h"
#include "SpriteDb.h"
#include "SvTypes.h"

namespace screenfixtures {

// The sprite engine's keyset entries of these archives (clear of the
// game's ids).
constexpr u32 kSpriteDatabase = 0x300;
constexpr u32 kSpriteArchetypes = 0x400;
constexpr u32 kSpriteImages = 0x500;

// The menu archetype: animations 0 to 32, each an 8 x 8 grey square; the
// left and right arrows (28, 29) a 10 x 10 blue square.
constexpr u32 kMenuArchetype = 3;
constexpr u32 kMenuSquareColour = 0x808080;
constexpr u32 kMenuArrowColour = 0x8080FF;

// Font slot `index` of the font manager: printable ASCII glyphs of 4 x 6
// pixels that advance `advance`, lines `lineHeight` high; its sheet is the
// BMP resource bmpKey.
void AddFont(bigpack::Archive* a, i32 index, u32 bmpKey, i32 lineHeight, i32 advance);

// The keyset, the database (the menu archetype's two rectangles, then
// moreRects from sprite id 2 on) and the menu archetype, then
// moreArchetypes by id.
void AddSprites(bigpack::Archive* a, const std::vector<spritedb::RectSprite>& moreRects = {},
                const std::map<u32, spritedb::Archetype>& moreArchetypes = {});

// Initialises the sprite home and loads character 0 of the menu archetype;
// false (with a test failure) when it does not come in.
bool LoadMenuSprites();

// Deletes the shared title presenters, then the sprite home whose sprites
// they show.
void UnloadMenuSprites();

}  // namespace screenfixtures
