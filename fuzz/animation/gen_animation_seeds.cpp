// Writes the seed corpora of the animation fuzz targets: sprite databases
// with an archetype (a u16 database length, the database, the archetype)
// and movies with every element type.
//   gen_animation_seeds <sprite dir> <movie dir>
#include <cstdio>
#include <string>
#include <vector>

#include "MovieWriter.h"
#include "SpriteDb.h"

namespace {

bool Save(const std::string& path, const std::vector<u8>& bytes) {
  // The file is opened in binary mode so the bytes are written unchanged.
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose runs even after a short write; the result is false if either the write or the close
  // failed.
  return std::fclose(f) == 0 && ok;
}

// Produces the input layout that fuzz_sprite_db reads. A write error is printed with the path and
// the seed is skipped.
bool SpriteSeed(const std::string& path, const spritedb::Database& db, const spritedb::Archetype& archetype) {
  std::vector<u8> database;
  std::vector<u8> stored;
  std::string error;
  if (!spritedb::WriteDatabase(db, &database, &error) ||
      !spritedb::WriteArchetype(archetype, static_cast<u32>(db.imageSprites.size()), &stored, &error)) {
    std::fprintf(stderr, "%s: %s\n", path.c_str(), error.c_str());
    return false;
  }
  // The length is stored low byte first. For example, a 300-byte database (0x12C) gives the bytes
  // 0x2C and 0x01.
  std::vector<u8> seed = {static_cast<u8>(database.size()), static_cast<u8>(database.size() >> 8)};
  seed.insert(seed.end(), database.begin(), database.end());
  seed.insert(seed.end(), stored.begin(), stored.end());
  return Save(path, seed);
}

}  // namespace

int main(int argc, char** argv) {
  // Exits with 2 on wrong usage, 1 if any seed failed and 0 otherwise.
  if (argc != 3) {
    std::fprintf(stderr, "usage: gen_animation_seeds <sprite dir> <movie dir>\n");
    return 2;
  }
  const std::string spriteDir = argv[1];
  const std::string movieDir = argv[2];
  // Every save is folded in with &=, so one failure does not stop the remaining files but does
  // fail the run.
  bool ok = true;

  // Rectangle sprites only.
  spritedb::Database rects;
  rects.rectSprites = {{0xFF00FF00, 16, 8, 1}, {0xFFFFFFFF, 4, 4, 2}};
  rects.archetypeCount = 1;
  spritedb::Archetype plain;
  plain.layers = {{{{0, 2, 3}, {1, 0, 0}}}};
  plain.frames = {{{{0, 0, 0}}}};
  plain.animations = {{0x01, {{0, 10}}}};
  plain.characters = {{{}, -1}};
  ok &= SpriteSeed(spriteDir + "/rects.bin", rects, plain);

  // Image sprites under every transform half, palettes, a spritemap of
  // every mode, several characters sharing tints.
  spritedb::Database images;
  // Palette 0 is empty, while palette 1 holds 48 bytes of 0x21.
  images.palettes = {{{}}, {std::vector<u8>(48, 0x21)}};
  images.tints = {{0, -1}, {1, 1}, {3, 0}};
  // There are five image sprites, so WriteArchetype receives 5 for this seed.
  images.imageSprites = {{0, 0, 1}, {0, 1, 2}, {1, 5, 3}, {2, 6, 4}, {1, 0, 5}};
  images.rectSprites = {{0x80FF0000, 5, 7, 6}};
  images.spritemaps = {{{{0, 4, 0, 1, 2}, {1, 5, 1, -1, -2}, {3, 2, 2, 5, 6}}}};
  // fuzz_sprite_db stores the single archetype as 0, 2 and 3, so a count of 4 leaves archetype 1
  // without a resource.
  images.archetypeCount = 4;
  spritedb::Archetype rich;
  rich.layers = {{{{0, 0, 0}, {5, 3, 4}}}, {{{1, 0, 0}, {2, 4, 4}, {3, -2, 1}}}, {{{4, 1, 1}}}};
  rich.frames = {{{{0, 0, 0}, {1, 2, 2}}}, {{{2, 0, 0}}}, {{{1, -3, 0}, {0, 0, 0}}}};
  rich.animations = {{0x01, {{0, 10}, {1, 20}, {2, 30}}}, {0xFF, {{1, 5}}}, {0x05, {{0, 0}, {2, 0}}}, {0x01, {}}};
  rich.characters = {{{0, 1, 2}, -1}, {{3, 4}, 0}, {{0, 4}, -1}};
  ok &= SpriteSeed(spriteDir + "/images.bin", images, rich);

  using namespace movietest;
  SpriteKey sprite;
  sprite.flags = 0x05;
  SpriteKey later = sprite;
  later.time = 600;
  later.animation = 1;
  later.alpha = 0x8000;
  // 90 shifted into the high 16 bits, which is 5898240.
  later.rotation = 90 << 16;
  TiledKey tiled;
  tiled.scrollX = 0x8000;
  TiledKey tiledLater = tiled;
  tiledLater.time = 900;
  tiledLater.animation = 3;
  tiledLater.scrollY = -0x18000;
  SubMovieKey child;
  // Movie index 1 is the slot fuzz_movie fills with the same input bytes, so this seed's sub-movie
  // holds the seed itself.
  child.movieIndex = 1;
  SubMovieKey stop = child;
  stop.time = 400;
  stop.play = 0;
  AnchorKey anchor;
  anchor.width = 1024;
  anchor.height = 512;
  anchor.flags = 0xF5;
  RectKey rect;
  rect.width = 2048;
  rect.height = 3072;
  rect.bottom[0] = 255;
  RectKey rectLater = rect;
  rectLater.time = 300;
  rectLater.flags = 0x2A;
  // The 48 by 40 size matches the bed's memory graphics target.
  ok &= Save(movieDir + "/every_element.bin", MovieWriter(48, 40, 2000)
                                                  .Chapters({500, 1500})
                                                  .Rect(255, {rect, rectLater})
                                                  .Anchor(1, {anchor})
                                                  .Sprite(2, {sprite, later})
                                                  .Tiled(1, {tiled, tiledLater})
                                                  .SubMovie(255, {child, stop})
                                                  .KeyTrack(255, {0, 50})
                                                  .Bare(4)
                                                  .Bytes());
  ok &= Save(movieDir + "/anchors.bin", MovieWriter(96, 80, 700)
                                            .Anchor(255, {anchor})
                                            .Anchor(0, {anchor})
                                            .Rect(1, {rect})
                                            .Bytes());
  // A tiled area scaled to the largest size an element can have: only the
  // tiles on the target may be drawn.
  TiledKey huge;
  huge.flags = 0xC0;  // sizes scaled from a design size of one pixel
  huge.x = -30000;
  huge.y = -30000;
  huge.width = 0xFFFF;
  huge.height = 0xFFFF;
  huge.scrollX = 0x4000;
  huge.scrollY = 0x4000;
  // The movie is 1 by 1, so the scaled area is far larger than the target.
  ok &= Save(movieDir + "/huge_tiled_area.bin", MovieWriter(1, 1, 1000).Tiled(255, {huge}).Bytes());
  // A movie with a zero-size header and no elements.
  ok &= Save(movieDir + "/header_only.bin", MovieWriter(0, 0, 0).Bytes());
  return ok ? 0 : 1;
}
