#pragma once
// The animation fuzz targets' test bed: the tests' small application, the
// memory graphics device with the 2-D renderer,
// and a resource manager over an archive built from the given resources,
// made afresh for every input.
#include <vector>

#include "SvTypes.h"

namespace fuzzanim {

// Where the fuzzed sprite data lives in the bed's archives.
constexpr u32 kDatabaseHandle = 0x00000300;
constexpr u32 kArchetypeBase = 0x00000400;
constexpr u32 kImageBase = 0x00000500;
// Archetypes and images the bed stores (ids 0 .. count - 1).
constexpr u32 kArchetypeSlots = 4;
constexpr u32 kImageSlots = 4;

struct Resource {
  u32 id;
  u32 attribute;
  std::vector<u8> data;
};

// The keyset and kImageSlots small BMP source images of a sprite database.
std::vector<Resource> SpriteResources(const std::vector<u8>& database);

// A small valid sprite database with its archetype 0 (archetype 1 is
// missing): what the movies' sprite elements draw.
std::vector<Resource> FixedSpriteResources();

// Builds the archive of the resources and starts the application around it
// (the archive reader registered, the resource manager over it). Stops
// everything, the sprite engine's home first, when destroyed.
class Bed {
 public:
  Bed();
  ~Bed();
  Bed(const Bed&) = delete;
  Bed& operator=(const Bed&) = delete;
  bool Start(const std::vector<Resource>& resources);

 private:
  struct State;
  State* m_state;
};

// Plays, draws, measures and hit-tests every loaded pair's animations, then
// unloads and shuts the sprite engine down. The home must be initialised.
void ExerciseSprites();

}  // namespace fuzzanim
