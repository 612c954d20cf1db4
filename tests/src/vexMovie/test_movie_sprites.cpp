// The sprite elements of a movie on the sprite engine: loading their pairs,
// the frame shown at a movie time, placement by the first frame's bounds,
// drawing, and tiled areas with scrolling.
#include <gtest/gtest.h>

#include <vector>

#include "FontTestSupport.h"
#include "ImageFixtures.h"
#include "Movie.h"
#include "MovieElements.h"
#include "MovieWriter.h"
#include "SG_Home.h"
#include "SpriteTestSupport.h"

using namespace movietest;

namespace {

// Animations of archetype 0.
enum : u8 {
  kAnimTwo = 0,   // frames 0, 1: 100 ms each
  kAnimOne = 1,   // frame 0: 100 ms
  kAnimZero = 2,  // frames 0, 1: 0 ms
  kAnimTile = 3,  // frame 2 (a 16 x 16 tile at its origin): 100 ms
  kAnimImage = 4, // frame 3 (the 3 x 2 image at its origin): 100 ms
};

constexpr u32 kGreen565 = 0x07E0;

spritedb::Animation Anim(std::vector<std::pair<u16, u16>> frames) {
  spritedb::Animation a;
  for (const auto& [id, d] : frames) a.frames.push_back({id, d});
  return a;
}

// The image of sprite 0, red green magenta over yellow blue cyan: magenta is
// the colour key, and every 6-bit green is 0 or 63.
const u32 kImageColours[2][3] = {{0xFF0000, 0x00FF00, 0xFF00FF}, {0xFFFF00, 0x0000FF, 0x00FFFF}};

sgtest::Content MovieSpriteContent() {
  sgtest::Content c;
  fixtures::Image image;
  image.width = 3;
  image.height = 2;
  for (const auto& row : kImageColours) {
    for (u32 colour : row) image.pixels.push_back(0xFF000000u | colour);
  }
  c.images[0] = fixtures::WriteBmp(image, fixtures::BmpParams());
  c.db.tints.push_back({0, -1});
  c.db.imageSprites.push_back({0, 0, 0});               // sprite 0
  c.db.rectSprites.push_back({0xFF00FF00, 16, 8, 0});   // sprite 1
  c.db.rectSprites.push_back({0xFF00FF00, 16, 16, 0});  // sprite 2
  c.db.archetypeCount = 2;                              // archetype 1 has no resource
  spritedb::Archetype a;
  a.layers.push_back({{{1, 2, 3}}});  // layer 0: sprite 1 at (2, 3)
  a.layers.push_back({{{2, 0, 0}}});  // layer 1: sprite 2 at (0, 0)
  a.layers.push_back({{{0, 0, 0}}});  // layer 2: the image at (0, 0)
  a.frames.push_back({{{0, 0, 0}}});
  a.frames.push_back({{{0, 1, 0}}});
  a.frames.push_back({{{1, 0, 0}}});
  a.frames.push_back({{{2, 0, 0}}});
  a.animations = {Anim({{0, 10}, {1, 10}}), Anim({{0, 10}}), Anim({{0, 0}, {1, 0}}), Anim({{2, 10}}), Anim({{3, 10}})};
  a.characters.push_back({{0}, -1});
  c.archetypes[0] = a;
  // Images drawn under a rotation or a scale go through the rasteriser.
  c.withShaderBanks = true;
  return c;
}

// The test bed's renderer, counting the primitives drawn: every tile of the
// tiled animation (one rectangle sprite) is one.
class CountingGraphics2d : public CGraphics2d_Lite {
 public:
  void DrawPrimitives(u32 type, i32 first, i32 count) override {
    ++m_draws;
    CGraphics2d_Lite::DrawPrimitives(type, first, count);
  }
  u64 m_draws = 0;
};

SpriteKey Key(u32 time, u8 animation, i16 x = 0, i16 y = 0, u8 flags = 0) {
  SpriteKey k;
  k.time = time;
  k.animation = animation;
  k.x = x;
  k.y = y;
  k.flags = flags;
  return k;
}

}  // namespace

class MovieSpriteTest : public sgtest::SpriteTest {
 protected:
  void SetUp() override {
    sgtest::SpriteTest::SetUp();
    ASSERT_TRUE(Start(MovieSpriteContent()));
    Home()->Init();
    ASSERT_TRUE(Home()->IsInitialized());
    AssertReset();
  }
  void TearDown() override {
    m_movie.Clear();
    sgtest::SpriteTest::TearDown();
  }
  void LoadMovie(const MovieWriter& w) {
    const std::vector<u8> bytes = w.Bytes();
    ASSERT_TRUE(m_movie.LoadFromMemory(bytes.data(), static_cast<u32>(bytes.size())));
  }
  void Paint() {
    fonttest::SetPixel(m_graphics->GetTargetSurface(), 0, 0, 0);
    m_g2d->BeginRendering();
    m_movie.Draw();
    m_g2d->EndRendering();
  }
  void ClearTarget() {
    for (u32 y = 0; y < 64; ++y)
      for (u32 x = 0; x < 64; ++x) fonttest::SetPixel(m_graphics->GetTargetSurface(), x, y, 0);
  }
  u32 Pixel(u32 x, u32 y) { return fonttest::GetPixel(m_graphics->GetTargetSurface(), x, y); }
  // Columns of row y that are covered.
  std::pair<int, int> CoveredSpan(u32 y) {
    int first = -1, last = -1;
    for (u32 x = 0; x < 64; ++x) {
      if (Pixel(x, y) == kGreen565) {
        if (first < 0) first = static_cast<int>(x);
        last = static_cast<int>(x);
      }
    }
    return {first, last};
  }

  Movie m_movie;
};

TEST_F(MovieSpriteTest, PrepareLoadsEveryPair) {
  LoadMovie(MovieWriter(64, 64, 1000).Sprite(255, {Key(0, kAnimTwo)}));
  EXPECT_FALSE(Home()->IsLoaded(0, 0));
  m_movie.Prepare();
  EXPECT_TRUE(Home()->IsLoaded(0, 0));
  EXPECT_EQ(AssertGetCount(), 0u);
}

TEST_F(MovieSpriteTest, FailedLoadIsReportedAndTheElementStaysInert) {
  SpriteKey bad = Key(0, kAnimTwo);
  bad.archetype = 1;  // no archetype resource
  LoadMovie(MovieWriter(64, 64, 1000).Sprite(255, {bad}).Tiled(255, {TiledKey{}}));
  AssertReset();
  m_movie.Prepare();
  EXPECT_GE(AssertGetCount(), 1u);
  EXPECT_STREQ(AssertGetLastExpression(), "bSuccess");
  AssertReset();
  // The queue was run to its end, so the other element's pair still came in
  // and the queue takes new work.
  EXPECT_TRUE(Home()->IsLoaded(0, 0));
  EXPECT_FALSE(Home()->IsQueueBeingProcessed());
  m_movie.Seek(10);
  movieSprite* s = static_cast<movieSprite*>(m_movie.GetElement(0));
  EXPECT_TRUE(s->IsActive());
  CRect r;
  s->GetRect(&r);
  EXPECT_EQ(r.w, 0);
  ClearTarget();
  Paint();
  EXPECT_EQ(CoveredSpan(10).first, -1);
  EXPECT_EQ(AssertGetCount(), 0u);
}

TEST_F(MovieSpriteTest, ArchetypeBeyondTheDatabase) {
  SpriteKey bad = Key(0, kAnimTwo);
  bad.archetype = 200;
  SpriteKey badAnim = Key(0, 99);
  LoadMovie(MovieWriter(64, 64, 1000).Sprite(255, {bad}).Sprite(255, {badAnim}));
  AssertReset();
  m_movie.Prepare();
  EXPECT_EQ(AssertGetCount(), 1u);
  EXPECT_STREQ(AssertGetLastExpression(), "bSuccess");
  AssertReset();
  // An animation the archetype does not have: no frame, no box, no draw.
  m_movie.Seek(0);
  movieSprite* s = static_cast<movieSprite*>(m_movie.GetElement(1));
  EXPECT_EQ(s->GetFrame(), 0);
  CRect r;
  s->GetRect(&r);
  EXPECT_EQ(r.w, 0);
  ClearTarget();
  Paint();
  EXPECT_EQ(CoveredSpan(0).first, -1);
  EXPECT_EQ(AssertGetCount(), 0u);
}

TEST_F(MovieSpriteTest, FrameFollowsTheMovieClock) {
  LoadMovie(MovieWriter(64, 64, 5000)
                .Sprite(255, {Key(0, kAnimTwo), Key(1000, kAnimTwo), Key(2000, kAnimOne), Key(2500, kAnimTwo)}));
  m_movie.Prepare();
  movieSprite* s = static_cast<movieSprite*>(m_movie.GetElement(0));
  const movieSpriteKey* keys = s->GetKeys().GetData();
  struct Case {
    u32 key, t;
    u8 frame;
  };
  const Case cases[] = {
      {0, 0, 0},    {0, 100, 0},  {0, 101, 1},  {0, 200, 1},
      {0, 201, 0},  {0, 399, 1},  {1, 1101, 1},  // same animation as the key before: runs on from time 0
      {3, 2600, 0}, {3, 2601, 1},                // a change of animation restarts it
  };
  for (const Case& c : cases) {
    EXPECT_EQ(s->GetFrameIndex(&keys[c.key], c.t), c.frame) << c.key << " " << c.t;
  }
  m_movie.Seek(1101);
  EXPECT_EQ(s->GetFrame(), 1);
  m_movie.Seek(2601);
  EXPECT_EQ(s->GetFrame(), 1);
  EXPECT_EQ(s->GetAnimation(), kAnimTwo);
}

TEST_F(MovieSpriteTest, AnimationOfNoDurationShowsItsFirstFrame) {
  LoadMovie(MovieWriter(64, 64, 5000).Sprite(255, {Key(0, kAnimZero)}));
  m_movie.Prepare();
  movieSprite* s = static_cast<movieSprite*>(m_movie.GetElement(0));
  for (u32 t : {0u, 1u, 4999u}) {
    m_movie.Seek(t);
    EXPECT_EQ(s->GetFrame(), 0) << t;
  }
}

TEST_F(MovieSpriteTest, PlacedByTheFirstFrameBounds) {
  SpriteKey a = Key(0, kAnimTwo, 50, 60);
  a.alpha = 0;
  a.scale = 0x10000;
  a.rotation = 0;
  SpriteKey b = Key(1000, kAnimTwo, 150, 60);
  b.alpha = 0x10000;
  b.scale = 0x30000;
  b.rotation = 0x5A0000;
  LoadMovie(MovieWriter(64, 64, 5000)
                .Sprite(255, {a, b})
                .Sprite(255, {Key(0, kAnimTwo, 50, 60, 0x04 | 0x01)})
                .Sprite(255, {Key(0, kAnimTwo, 50, 60, 0x08 | 0x02)}));
  m_movie.Prepare();
  m_movie.Seek(500);
  movieSprite* s = static_cast<movieSprite*>(m_movie.GetElement(0));
  ASSERT_TRUE(s->IsActive());
  // The first frame's box (2, 3, 16, 8) is put at the position.
  CRect r;
  s->GetRect(&r);
  EXPECT_EQ(r.x, 100);
  EXPECT_EQ(r.y, 60);
  EXPECT_EQ(r.w, 16);
  EXPECT_EQ(r.h, 8);
  EXPECT_EQ(s->GetX(), 98);
  EXPECT_EQ(s->GetY(), 57);
  EXPECT_EQ(s->GetAlpha(), 0x8000);
  EXPECT_EQ(s->GetScale(), 0x20000);
  EXPECT_EQ(s->GetRotation(), 0x2D0000);
  // Centring flags put the sprite's own origin on the position.
  movieSprite* c = static_cast<movieSprite*>(m_movie.GetElement(1));
  EXPECT_EQ(c->GetX(), 50);
  EXPECT_EQ(c->GetY(), 60);
  c->GetRect(&r);
  EXPECT_EQ(r.x, 52);
  EXPECT_EQ(r.y, 63);
  // Right and bottom aligned: the box ends at the position.
  movieSprite* e = static_cast<movieSprite*>(m_movie.GetElement(2));
  e->GetRect(&r);
  EXPECT_EQ(r.x, 50 - 16);
  EXPECT_EQ(r.y, 60 - 8);
}

TEST_F(MovieSpriteTest, DrawsAtTheMoviePosition) {
  LoadMovie(MovieWriter(64, 64, 5000).Sprite(255, {Key(0, kAnimOne, 10, 12)}));
  m_movie.Prepare();
  m_movie.SetPosition(3, 4);
  m_movie.Seek(0);
  ClearTarget();
  Paint();
  EXPECT_EQ(CoveredSpan(16), std::make_pair(13, 28));
  EXPECT_EQ(Pixel(13, 15), 0u);
  EXPECT_EQ(Pixel(13, 16), kGreen565);
  EXPECT_EQ(Pixel(13, 23), kGreen565);
  EXPECT_EQ(Pixel(13, 24), 0u);
  // Hidden from a key on: nothing drawn.
  SpriteKey hidden = Key(100, kAnimOne, 10, 12);
  hidden.visible = 0;
  LoadMovie(MovieWriter(64, 64, 5000).Sprite(255, {Key(0, kAnimOne, 10, 12), hidden}));
  m_movie.Seek(101);
  ClearTarget();
  Paint();
  EXPECT_EQ(CoveredSpan(16).first, -1);
  EXPECT_EQ(AssertGetCount(), 0u);
}

TEST_F(MovieSpriteTest, TiledAreas) {
  struct Case {
    u16 width;  // 1/1024 of a tile
    i32 scroll;
    int first, last;
  };
  const Case cases[] = {
      {2048, 0, 20, 51},        // two whole tiles
      {2048, 0x8000, 12, 59},   // half a tile scrolled: a third column, 8 pixels left
      {2048, 0x10000, 20, 51},  // a whole tile scrolled is no phase
      {2200, 0, 20, 63},        // 34 pixels: a third column, past the area and the target
      {0, 0, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    SCOPED_TRACE(c.scroll);
    TiledKey k;
    k.animation = kAnimTile;
    k.x = 20;
    k.y = 10;
    k.width = c.width;
    k.height = 1024;
    k.scrollX = c.scroll;
    LoadMovie(MovieWriter(64, 64, 5000).Tiled(255, {k}));
    m_movie.Prepare();
    m_movie.Seek(0);
    movieTiledSprite* t = static_cast<movieTiledSprite*>(m_movie.GetElement(0));
    ASSERT_TRUE(t->IsActive());
    CRect r;
    t->GetRect(&r);
    EXPECT_EQ(r.x, 20);
    EXPECT_EQ(r.y, 10);
    EXPECT_EQ(r.w, (c.width * 16) >> 10);
    EXPECT_EQ(r.h, 16);
    ClearTarget();
    Paint();
    EXPECT_EQ(CoveredSpan(12), std::make_pair(c.first, c.last));
  }
  EXPECT_EQ(AssertGetCount(), 0u);
}

TEST_F(MovieSpriteTest, TiledScrollInterpolates) {
  TiledKey a;
  a.animation = kAnimTile;
  a.scrollX = 0;
  a.scrollY = 0x10000;
  TiledKey b = a;
  b.time = 1000;
  b.scrollX = 0x20000;
  b.scrollY = -0x10000;
  LoadMovie(MovieWriter(64, 64, 5000).Tiled(255, {a, b}));
  m_movie.Prepare();
  m_movie.Seek(250);
  movieTiledSprite* t = static_cast<movieTiledSprite*>(m_movie.GetElement(0));
  EXPECT_EQ(t->GetScrollX(), 0x8000);
  EXPECT_EQ(t->GetScrollY(), 0x8000);
}

TEST_F(MovieSpriteTest, TiledAreaDrawsOnlyTheTilesOnTheTarget) {
  // Damaged data can ask for an area of 32767 x 32767 pixels of 16-pixel
  // tiles (2048 x 2048 draws, or about 10^9 with 1-pixel tiles); only the
  // tiles that reach the 64 x 64 target are drawn.
  m_g2d->Shutdown();
  m_g2d.reset();
  auto* counting = new CountingGraphics2d();
  m_g2d.reset(counting);
  ASSERT_TRUE(m_g2d->Init());
  constexpr u8 kPixelSizes = MoviePlace_ScaleWidth | MoviePlace_ScaleHeight;  // design size = target size
  struct Case {
    const char* what;
    i16 x, y;
    u16 width, height;
    i32 scroll;
    i32 translateX;  // the caller's transform, in pixels
    int first, last;  // covered columns of rows 12 and, when tall, 63
    u64 maxDraws;
  };
  const Case cases[] = {
      {"wide", 20, 10, 32767, 16, 0, 0, 20, 63, 3},
      {"wide and tall, scrolled", -30000, -30000, 32767, 32767, 0x8000, 0, 0, 63, 36},
      {"under a translation", 0, 10, 32767, 16, 0, -100, 0, 63, 6},
      {"left of the target", -32768, 10, 100, 16, 0, 0, -1, -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TiledKey k;
    k.animation = kAnimTile;
    k.flags = kPixelSizes;
    k.x = c.x;
    k.y = c.y;
    k.width = c.width;
    k.height = c.height;
    k.scrollX = c.scroll;
    k.scrollY = c.scroll;
    LoadMovie(MovieWriter(64, 64, 5000).Tiled(255, {k}));
    m_movie.Prepare();
    m_movie.Seek(0);
    ASSERT_TRUE(static_cast<movieTiledSprite*>(m_movie.GetElement(0))->IsActive());
    ClearTarget();
    counting->m_draws = 0;
    m_g2d->BeginRendering();
    m_g2d->Translate(c.translateX << 16, 0);
    m_movie.Draw();
    m_g2d->EndRendering();
    EXPECT_LE(counting->m_draws, c.maxDraws);
    EXPECT_EQ(CoveredSpan(12), std::make_pair(c.first, c.last));
    if (c.height > 64) {
      EXPECT_EQ(CoveredSpan(63), std::make_pair(c.first, c.last));
    }
  }
  EXPECT_EQ(AssertGetCount(), 0u);
}

// A movie sprite fading in, turned and grown: the key's alpha 0x8000, a
// quarter turn and a scale of 2. The image is drawn through the renderer's
// keyed constant-alpha shader (the screens draw with the colour key on):
// keyed texels leave the target, the others are blended with alpha 128.
TEST_F(MovieSpriteTest, DrawnWithAlphaRotationAndScale) {
  if (!m_haveShaders) GTEST_SKIP() << "the span programs are not built (no ARM assembler)";
  SpriteKey k = Key(0, kAnimImage, 20, 10, 0x04 | 0x01);  // the sprite's origin on the position
  k.alpha = 0x8000;
  k.rotation = 0x5A0000;
  k.scale = 0x20000;
  LoadMovie(MovieWriter(64, 64, 5000).Sprite(255, {k}));
  m_movie.Prepare();
  m_movie.Seek(0);
  ClearTarget();
  m_g2d->BeginRendering();
  m_g2d->Enable(G2dState_ColorKeyTest);
  m_movie.Draw();
  m_g2d->EndRendering();
  // Image point (u, v) lands on (20 - 2 v, 10 + 2 u): texel (u, v) covers
  // columns 18 - 2 v .. 19 - 2 v and rows 10 + 2 u .. 11 + 2 u.
  auto half = [](u32 c) {
    return ((c >> 16 & 0xFF) * 128 >> 8) << 16 | ((c >> 8 & 0xFF) * 128 >> 8) << 8 | ((c & 0xFF) * 128 >> 8);
  };
  u32 mismatches = 0;
  for (u32 y = 0; y < 64; ++y) {
    for (u32 x = 0; x < 64; ++x) {
      u32 want = 0;
      if (x >= 16 && x < 20 && y >= 10 && y < 16) {
        const u32 colour = kImageColours[(19 - x) / 2][(y - 10) / 2];
        if (colour != 0xFF00FF) want = fixtures::ToR5G6B5(half(colour));
      }
      if (Pixel(x, y) != want && ++mismatches <= 8) {
        ADD_FAILURE() << "pixel (" << x << ", " << y << "): got 0x" << std::hex << Pixel(x, y) << ", want 0x" << want;
      }
    }
  }
  EXPECT_EQ(mismatches, 0u);
  // The fade's states are given back.
  EXPECT_FALSE(m_g2d->IsEnabled(G2dState_Blend));
  EXPECT_EQ(AssertGetCount(), 0u) << AssertGetLastExpression();
}
