// Writers of the sprite database, archetype and keyset resources.
#include "SpriteDb.h"

namespace spritedb {

namespace {

// Multi-byte values are written little-endian, low byte first: Put16 of 0x1234 appends 0x34 then
// 0x12, and Put32 is two Put16 calls, low half first.
void Put8(std::vector<u8>* out, u32 v) { out->push_back(static_cast<u8>(v)); }
void Put16(std::vector<u8>* out, u32 v) {
  Put8(out, v);
  Put8(out, v >> 8);
}
void Put32(std::vector<u8>* out, u32 v) {
  Put16(out, v);
  Put16(out, v >> 16);
}

// The limit is inclusive, so 0xFF palettes pass and 0x100 fail. The message is stored only when
// error is non-null. Because callers chain these checks with ||, only the first failing count is
// reported.
bool Fits(size_t n, size_t limit, const char* what, std::string* error) {
  if (n <= limit) return true;
  if (error != nullptr) *error = std::string("too many ") + what;
  return false;
}

// Writes a u8 placement count, then 6 bytes per placement. Signed x and y go out as their 16-bit
// two's-complement form, so -1 becomes 0xFFFF. Layers and frames share this layout.
void PutPlacements(std::vector<u8>* out, const Layer& layer) {
  Put8(out, static_cast<u32>(layer.placements.size()));
  for (const Placement& p : layer.placements) {
    Put16(out, p.id);
    Put16(out, static_cast<u16>(p.x));
    Put16(out, static_cast<u16>(p.y));
  }
}

}  // namespace

// All checks run before any byte is written. The output is built in a local buffer and moved into
// out only on success, so out is left untouched on failure.
bool WriteDatabase(const Database& db, std::vector<u8>* out, std::string* error) {
  if (!Fits(db.palettes.size(), 0xFF, "palettes", error) || !Fits(db.tints.size(), 0xFFFF, "tints", error) ||
      !Fits(db.imageSprites.size(), 0xFFFF, "image sprites", error) ||
      !Fits(db.rectSprites.size(), 0xFFFF, "rectangle sprites", error) ||
      !Fits(db.spritemaps.size(), 0xFF, "spritemaps", error)) {
    return false;
  }
  for (const Palette& p : db.palettes) {
    if (!Fits(p.data.size(), 0xFFFF, "palette bytes", error)) return false;
  }
  for (const Spritemap& m : db.spritemaps) {
    if (!Fits(m.entries.size(), 0xFFFF, "spritemap entries", error)) return false;
    // The comparison is strict, so a repeated key fails as well as a falling one. Maps with zero
    // or one entry always pass.
    for (size_t i = 1; i < m.entries.size(); ++i) {
      if (m.entries[i].spriteID <= m.entries[i - 1].spriteID) {
        if (error != nullptr) *error = "spritemap keys must ascend and be unique";
        return false;
      }
    }
  }
  std::vector<u8> b;
  Put8(&b, static_cast<u32>(db.palettes.size()));
  for (const Palette& p : db.palettes) {
    Put16(&b, static_cast<u32>(p.data.size()));
    b.insert(b.end(), p.data.begin(), p.data.end());
  }
  // The layout after the palette blocks is the u16 unused field, then one u16-counted section each
  // for tints, image sprites and rectangle sprites.
  Put16(&b, db.unused);
  Put16(&b, static_cast<u32>(db.tints.size()));
  for (const Tint& t : db.tints) {
    Put16(&b, t.imageIndex);
    // A paletteID of -1 is stored as 0xFF.
    Put8(&b, static_cast<u8>(t.paletteID));
  }
  Put16(&b, static_cast<u32>(db.imageSprites.size()));
  for (const ImageSprite& s : db.imageSprites) {
    Put16(&b, s.tintID);
    Put8(&b, s.transform);
    Put8(&b, s.tag);
  }
  Put16(&b, static_cast<u32>(db.rectSprites.size()));
  for (const RectSprite& r : db.rectSprites) {
    // Each rectangle sprite takes 9 bytes: the u32 color, then width, height and tag.
    Put32(&b, r.color);
    Put16(&b, r.width);
    Put16(&b, r.height);
    Put8(&b, static_cast<u8>(r.tag));
  }
  Put8(&b, static_cast<u32>(db.spritemaps.size()));
  for (const Spritemap& m : db.spritemaps) {
    Put16(&b, static_cast<u32>(m.entries.size()));
    for (const SpritemapEntry& e : m.entries) {
      Put16(&b, e.spriteID);
      Put16(&b, e.mappedSpriteID);
      Put8(&b, e.mode);
      Put16(&b, static_cast<u16>(e.dx));
      Put16(&b, static_cast<u16>(e.dy));
    }
  }
  // The archetype count is written as given and is not checked against anything here.
  Put8(&b, db.archetypeCount);
  *out = std::move(b);
  return true;
}

bool WriteArchetype(const Archetype& a, u32 imagespriteCount, std::vector<u8>* out, std::string* error) {
  if (!Fits(a.layers.size(), 0xFFFF, "layers", error) || !Fits(a.frames.size(), 0xFFFF, "frames", error) ||
      !Fits(a.animations.size(), 0xFFFF, "animations", error) ||
      !Fits(a.characters.size(), 0xFF, "characters", error)) {
    return false;
  }
  for (const Layer& l : a.layers) {
    if (!Fits(l.placements.size(), 0xFF, "layer placements", error)) return false;
  }
  for (const Layer& f : a.frames) {
    if (!Fits(f.placements.size(), 0xFF, "frame placements", error)) return false;
  }
  for (const Animation& an : a.animations) {
    if (!Fits(an.frames.size(), 0xFF, "animation frames", error)) return false;
  }
  for (const Character& c : a.characters) {
    for (u16 s : c.imageSprites) {
      // This check must come before the sets are built, because each sprite id indexes the bit set
      // directly and an id at or beyond imagespriteCount would write past its end. With
      // imagespriteCount 0, any listed sprite fails.
      if (s >= imagespriteCount) {
        if (error != nullptr) *error = "character uses an image sprite beyond the database's";
        return false;
      }
    }
  }
  std::vector<u8> b;
  Put16(&b, static_cast<u32>(a.layers.size()));
  for (const Layer& l : a.layers) PutPlacements(&b, l);
  Put16(&b, static_cast<u32>(a.frames.size()));
  for (const Layer& f : a.frames) PutPlacements(&b, f);
  Put16(&b, static_cast<u32>(a.animations.size()));
  for (const Animation& an : a.animations) {
    Put8(&b, an.transformsSupported);
    Put8(&b, static_cast<u32>(an.frames.size()));
    for (const AnimationFrame& f : an.frames) {
      Put16(&b, f.frameID);
      Put16(&b, f.duration);
    }
  }
  Put8(&b, static_cast<u32>(a.characters.size()));
  // The count is rounded up to whole bytes: 10 image sprites give 2 bytes. Sprite 9 then sets bit
  // 1 of byte 1. A listed duplicate only sets the same bit again.
  const size_t setBytes = (static_cast<size_t>(imagespriteCount) + 7) / 8;
  for (const Character& c : a.characters) {
    std::vector<u8> set(setBytes, 0);
    for (u16 s : c.imageSprites) set[s >> 3] = static_cast<u8>(set[s >> 3] | (1u << (s & 7)));
    b.insert(b.end(), set.begin(), set.end());
    // A spritemapID of -1 is stored as 0xFF after the character's set.
    Put8(&b, static_cast<u8>(c.spritemapID));
  }
  *out = std::move(b);
  return true;
}

// The result is 2 + 4 × n bytes, for example 6 bytes for a single key.
std::vector<u8> WriteKeyset(const std::vector<u32>& keys) {
  std::vector<u8> b;
  Put16(&b, static_cast<u32>(keys.size()));
  for (u32 k : keys) Put32(&b, k);
  return b;
}

}  // namespace spritedb
