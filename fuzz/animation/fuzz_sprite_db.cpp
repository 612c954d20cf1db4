// Fuzz target of the sprite database and archetype loaders and of
// everything that walks what they read: the load queue, the presenters'
// clock and the render pass. An input is a u16 database length (little-
// endian), the database resource, then one archetype resource, stored as
// archetypes 0, 2 and 3 (archetype 1 is missing).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "SG_Home.h"
#include "SpriteDb.h"
#include "fuzz_animation_bed.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > (1u << 16)) return 0;
  const size_t dbSize = static_cast<size_t>(data[0] | data[1] << 8);
  if (dbSize > size - 2) return 0;
  const std::vector<u8> database(data + 2, data + 2 + dbSize);
  const std::vector<u8> archetype(data + 2 + dbSize, data + size);
  std::vector<fuzzanim::Resource> resources = fuzzanim::SpriteResources(database);
  for (u32 a : {0u, 2u, 3u}) resources.push_back({fuzzanim::kArchetypeBase + a, spritedb::kArchetypeAttribute, archetype});
  fuzzanim::Bed bed;
  if (!bed.Start(resources)) return 0;
  SG_Home::GetInstance()->Init();
  fuzzanim::ExerciseSprites();
  return 0;
}
