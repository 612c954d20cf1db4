#pragma once
// spritedb: writes the sprite engine's stored data — the database resource,
// archetype resources and the keyset that points at them — byte for byte in
// the layouts the engine reads (see SG_Defines.h). Tests build archives from
// it with bigpack_lib; the game's content is built with it too.
#include <string>
#include <vector>

#include "SvTypes.h"

namespace spritedb {

// Data class ids the archive gives the resources (what kind of resource
// object each becomes).
constexpr u32 kDatabaseAttribute = 0x374F8659;   // a byte block (CBinary)
constexpr u32 kArchetypeAttribute = 0x374F8659;  // a byte block (CBinary)
constexpr u32 kKeysetAttribute = 0x69E5D35C;     // a key list

struct Palette {
  std::vector<u8> data;  // at most 65535 bytes
};

struct Tint {
  u16 imageIndex = 0;  // the image is resource image base + imageIndex
  i8 paletteID = -1;   // -1: none
};

struct ImageSprite {
  u16 tintID = 0;
  u8 transform = 0;  // square transform 0..7
  u8 tag = 0;
};

struct RectSprite {
  u32 color = 0xFFFFFFFF;  // 0xFFFFFFFF: a hit area
  u16 width = 0;
  u16 height = 0;
  i8 tag = 0;
};

struct SpritemapEntry {
  u16 spriteID = 0;  // the key; entries ascending, unique
  u16 mappedSpriteID = 0;
  u8 mode = 0;  // 0 replace, 1 over, other: under
  i16 dx = 0;
  i16 dy = 0;
};

struct Spritemap {
  std::vector<SpritemapEntry> entries;
};

struct Database {
  std::vector<Palette> palettes;  // at most 255
  u16 unused = 0;                 // written after the palettes
  std::vector<Tint> tints;
  std::vector<ImageSprite> imageSprites;
  std::vector<RectSprite> rectSprites;
  std::vector<Spritemap> spritemaps;  // at most 255
  u8 archetypeCount = 0;
};

struct Placement {
  u16 id = 0;  // sprite id (layer) or layer id (frame)
  i16 x = 0;
  i16 y = 0;
};

struct Layer {
  std::vector<Placement> placements;  // at most 255
};

struct AnimationFrame {
  u16 frameID = 0;
  u16 duration = 0;  // hundredths of a second
};

struct Animation {
  u8 transformsSupported = 0x01;
  std::vector<AnimationFrame> frames;  // at most 255
};

struct Character {
  std::vector<u16> imageSprites;  // ids of the image sprites it uses
  i8 spritemapID = -1;
};

struct Archetype {
  std::vector<Layer> layers;
  std::vector<Layer> frames;  // placements name layers
  std::vector<Animation> animations;
  std::vector<Character> characters;  // at most 255
};

// False (with a message) for counts that do not fit their fields and for
// spritemap keys that are not ascending and unique.
bool WriteDatabase(const Database& db, std::vector<u8>* out, std::string* error);
// imagespriteCount is the database's: it sizes every character's sprite set.
// False for counts that do not fit and for character sprites at or beyond it.
bool WriteArchetype(const Archetype& archetype, u32 imagespriteCount, std::vector<u8>* out, std::string* error);
// A keyset resource: u16 count, then the u32 keys.
std::vector<u8> WriteKeyset(const std::vector<u32>& keys);

}  // namespace spritedb
