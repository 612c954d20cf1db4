// Fuzz target of the movie loader and player: an input is one movie
// resource, stored as layout movies 0 and 1 (so nested movies meet
// themselves and each other) beside a small valid sprite database for the
// sprite elements. The movie is loaded, prepared, played through its
// chapters, sought, drawn and asked for its anchors.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Movie.h"
#include "SG_Home.h"
#include "fuzz_animation_bed.h"

namespace {

// Movies are read through the archive reader itself: no data class.
constexpr u32 kMovieAttribute = 0;

void CountAnchor(void* context, i32, const CRect*) { ++*static_cast<u32*>(context); }

void Play(Movie* movie) {
  u32 calls = 0;
  for (u32 i = 0; i < movie->GetAnchorCount(); ++i) movie->SetAnchorCallback(static_cast<i32>(i), CountAnchor, &calls);
  // Drawing is the slow part (a gradient draws a fill per row): once per
  // chapter.
  for (i32 chapter = -1; chapter < 3; ++chapter) {
    movie->PlayChapter(chapter, chapter == 2);
    for (u32 dt : {0u, 16u, 250u, 1000u, 70000u}) movie->Update(dt);
    movie->Draw();
  }
  movie->SetLoop(false);
  movie->Reset();
  movie->QueueChapter(1);
  movie->Update(500);
  movie->Update(0xFFFFFFF0u);
  for (u32 t : {0u, 1u, movie->GetLength() / 2, movie->GetLength(), 0xFFFFFFFFu}) movie->Seek(t);
  movie->Draw();
  movie->SetEnabled(false);
  movie->Draw();
  movie->SetEnabled(true);
  for (u32 i = 0; i < Movie::kMaxAnchors + 1; ++i) {
    CRect r;
    movie->GetAnchorRect(i, &r);
    movie->IsAnchorVisible(i);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) return 0;
  const std::vector<u8> bytes(data, data + size);
  std::vector<fuzzanim::Resource> resources = fuzzanim::FixedSpriteResources();
  resources.push_back({RES_LAYOUT_MOVIE_BASE, kMovieAttribute, bytes});
  resources.push_back({RES_LAYOUT_MOVIE_BASE + 1, kMovieAttribute, bytes});
  fuzzanim::Bed bed;
  if (!bed.Start(resources)) return 0;
  SG_Home::GetInstance()->Init();
  Movie movie;
  movie.SetPosition(3, -4);
  if (movie.Load(RES_LAYOUT_MOVIE_BASE)) movie.Prepare();
  Play(&movie);
  // The same bytes straight from memory.
  Movie direct;
  direct.LoadFromMemory(data, static_cast<u32>(size));
  Play(&direct);
  return 0;
}
