// Keyframe search, the fraction between keys, and the placement of keys in
// movie coordinates (sizes, alignment, parents, scaling to the screen).
#include <gtest/gtest.h>

#include <vector>

#include "Debug.h"
#include "Movie.h"
#include "MovieElements.h"
#include "MovieKeys.h"
#include "MovieTestSupport.h"
#include "MovieWriter.h"

using namespace movietest;

namespace {

struct Key {
  u32 time;
  u32 payload;
};

// Index of a key pointer in the array, -1 for null.
int IndexOf(const void* p, const std::vector<Key>& keys) {
  if (p == nullptr) return -1;
  return static_cast<int>(static_cast<const Key*>(p) - keys.data());
}

}  // namespace

TEST(MovieKeys, FindKeysAndFraction) {
  struct Case {
    std::vector<u32> times;
    u32 t;
    int prev, next;
    i32 fraction;
  };
  const Case cases[] = {
      {{0, 100, 200}, 50, 0, 1, 32768},   // between two keys
      {{0, 100, 200}, 200, 1, 2, 65536},  // the next key reached exactly
      {{0, 100, 200}, 250, 2, 2, 0},      // after the last key its state holds
      {{0, 100, 200}, 0, 0, 0, 0},        // the first key reached exactly
      {{0, 100, 200}, 100, 0, 1, 65536},
      {{0, 100, 200}, 101, 1, 2, 655},  // (1 << 16) / 100
      {{100, 200}, 50, -1, 0, 0},       // before the first key: inactive
      {{100, 200}, 100, 0, 0, 0},
      {{100, 200}, 0, -1, 0, 0},
      {{7}, 0xFFFFFFFFu, 0, 0, 0},
      {{100, 100, 300}, 100, 0, 0, 0},               // equal times: the first match
      {{0, 0xFFFFFFFFu}, 0x80000000u, 0, 1, 32768},  // the whole u32 range
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "t=" << c.t << " keys=" << c.times.size());
    std::vector<Key> keys;
    for (u32 t : c.times) keys.push_back({t, 0xDEADBEEF});
    const void* prev = reinterpret_cast<const void*>(1);
    const void* next = reinterpret_cast<const void*>(1);
    FindKeys(c.t, keys.data(), sizeof(Key), static_cast<u32>(keys.size()), &prev, &next);
    EXPECT_EQ(IndexOf(prev, keys), c.prev);
    EXPECT_EQ(IndexOf(next, keys), c.next);
    EXPECT_EQ(GetKeyFraction(c.t, prev, next), c.fraction);
  }
}

TEST(MovieKeys, NoKeysGiveNoKeys) {
  // An element without keys must not read a "last key" that is not there.
  std::vector<Key> keys;
  const void* prev = &keys;
  const void* next = &keys;
  FindKeys(10, nullptr, sizeof(Key), 0, &prev, &next);
  EXPECT_EQ(prev, nullptr);
  EXPECT_EQ(next, nullptr);
  Key one = {5, 0};
  FindKeys(10, &one, sizeof(Key), 0, &prev, &next);
  EXPECT_EQ(prev, nullptr);
  EXPECT_EQ(next, nullptr);
  // A stride that cannot even hold the time.
  FindKeys(10, &one, 2, 1, &prev, &next);
  EXPECT_EQ(prev, nullptr);
  EXPECT_EQ(GetKeyFraction(10, nullptr, &one), 0);
  EXPECT_EQ(GetKeyFraction(10, &one, nullptr), 0);
}

TEST(MovieKeys, FractionStaysInsideItsKeys) {
  // Keys out of order in damaged data: the fraction is held to [0, 1].
  const Key a = {300, 0};
  const Key b = {100, 0};
  const Key c = {400, 0};
  EXPECT_EQ(GetKeyFraction(350, &a, &b), 0);
  EXPECT_EQ(GetKeyFraction(200, &a, &c), 0);
  EXPECT_EQ(GetKeyFraction(900, &a, &c), 65536);
}

TEST(MovieKeys, LerpOfWholeNumbers) {
  struct Case {
    i32 a, b, t, expected;
  };
  const Case cases[] = {
      {0, 100, 32768, 50}, {100, 0, 32768, 50}, {-10, 10, 16384, -5},
      {0, 3, 32768, 1},    {3, 0, 32768, 1},                                    // floor of 3 - 1.5
      {0, -3, 32768, -2},                                                       // floor of -1.5
      {7, 9, 0, 7},        {7, 9, 65536, 9},    {-40000, 40000, 65536, 40000},  // beyond 16 bits: no overflow
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MovieLerpInt(c.a, c.b, c.t), c.expected) << c.a << " " << c.b << " " << c.t;
  }
}

TEST(MovieKeys, MakeRGB) {
  EXPECT_EQ(MakeRGB(0x1FF, 0x80, 0x7F), 0x00FF807Fu);
  EXPECT_EQ(MakeRGB(-1, 0, 256), 0x00FF0000u);
}

// Placement needs a movie (design size), a screen and, for children, a parent.
class MoviePlacementTest : public ScreenFixture {
 protected:
  // Element 0: a rectangle at (10, 20, 100, 40); element 1: an anchor that is
  // its child; element 2: an anchor without a parent.
  void LoadPlacementMovie(i16 designW, i16 designH) {
    RectKey r;
    r.x = 10;
    r.y = 20;
    r.width = 100;
    r.height = 40;
    AnchorKey a;
    const std::vector<u8> bytes =
        MovieWriter(designW, designH, 1000).Rect(255, {r}).Anchor(0, {a}).Anchor(255, {a}).Bytes();
    ASSERT_TRUE(m_movie.LoadFromMemory(bytes.data(), static_cast<u32>(bytes.size())));
    m_movie.Evaluate();
  }
  movieElement* Child() { return m_movie.GetElement(1); }
  movieElement* Free() { return m_movie.GetElement(2); }
  Movie m_movie;
};

TEST_F(MoviePlacementTest, WithoutParent) {
  LoadPlacementMovie(240, 320);
  struct Case {
    u8 flags;
    i32 v, size, x, y;
  };
  const Case cases[] = {
      {0x00, 100, 30, 100, 100},       {0x04, 100, 30, 85, 100}, {0x08, 100, 30, 70, 100},
      {0x01, 100, 30, 100, 85},        {0x02, 100, 30, 100, 70}, {0x04 | 0x08, 100, 30, 85, 100},  // centring wins
      {0x01 | 0x02, 100, 30, 100, 85},                                                             // centring wins
      {0x04, 100, -31, 115, 100},                                                                  // signed division
      {0x05, 100, 31, 85, 85},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.flags));
    EXPECT_EQ(Free()->ResolveX(c.flags, c.v, c.size, MovieNoParent), c.x);
    EXPECT_EQ(Free()->ResolveY(c.flags, c.v, c.size, MovieNoParent), c.y);
  }
}

TEST_F(MoviePlacementTest, UnderAParent) {
  LoadPlacementMovie(240, 320);
  CRect r;
  m_movie.GetElement(0)->GetRect(&r);
  ASSERT_EQ(r.x, 10);
  ASSERT_EQ(r.y, 20);
  ASSERT_EQ(r.w, 100);
  ASSERT_EQ(r.h, 40);
  // x from the right edge, right aligned: 10 + 100 - 5 - 30.
  EXPECT_EQ(Child()->ResolveX(0x20 | 0x08, -5, 30, 0), 75);
  // Centred on the parent whatever the key's x.
  EXPECT_EQ(Child()->ResolveX(0x04, 12345, 30, 0), 45);
  EXPECT_EQ(Child()->ResolveX(0x04, -7, 30, 0), 45);
  // Right alignment is tested first under a parent.
  EXPECT_EQ(Child()->ResolveX(0x04 | 0x08, 5, 30, 0), 10 + 5 - 30);
  EXPECT_EQ(Child()->ResolveX(0x00, 5, 30, 0), 15);
  // y from the bottom edge, bottom aligned; centring keeps the key's y.
  EXPECT_EQ(Child()->ResolveY(0x10 | 0x02, 3, 10, 0), 20 + 40 + 3 - 10);
  EXPECT_EQ(Child()->ResolveY(0x01, 3, 11, 0), 20 + 3 - 5);
  EXPECT_EQ(Child()->ResolveY(0x01 | 0x02, 3, 11, 0), 20 + 3 - 11);
  // Under a parent 0x10 / 0x20 do not scale.
  EXPECT_EQ(Child()->ResolveY(0x00, 3, 11, 0), 23);
}

TEST_F(MoviePlacementTest, ScalingToTheScreen) {
  StartScreen(480, 321);
  LoadPlacementMovie(240, 320);
  // Width: 0x80 scales by the screen, else 1/1024 of the reference.
  EXPECT_EQ(Free()->ScaleWidth(0x80, 50, 24), 100);
  EXPECT_EQ(Free()->ScaleWidth(0x00, 2048, 24), 48);
  EXPECT_EQ(Free()->ScaleWidth(0x00, 1024, 1024), 1024);
  EXPECT_EQ(Free()->ScaleWidth(0x40, 1000, 1024), 1000);  // the height bit does not touch the width
  // Height: an odd screen height counts one more.
  EXPECT_EQ(Free()->ScaleHeight(0x40, 160, 1024), 161);
  EXPECT_EQ(Free()->ScaleHeight(0x00, 512, 10), 5);
  // Positions without a parent.
  EXPECT_EQ(Free()->ResolveY(0x10, 160, 0, MovieNoParent), 161);
  EXPECT_EQ(Free()->ResolveX(0x20, 100, 0, MovieNoParent), 200);
  EXPECT_EQ(Free()->ResolveX(0x20 | 0x04, 100, 30, MovieNoParent), 185);
}

TEST_F(MoviePlacementTest, DesignSizeZeroDoesNotDivide) {
  // A movie without a design size (damaged or empty header) leaves values
  // unscaled instead of dividing by zero.
  StartScreen(480, 320);
  LoadPlacementMovie(0, -5);
  EXPECT_EQ(Free()->ScaleWidth(0x80, 50, 24), 50);
  EXPECT_EQ(Free()->ScaleHeight(0x40, 50, 24), 50);
  EXPECT_EQ(Free()->ResolveX(0x20, 70, 0, MovieNoParent), 70);
  EXPECT_EQ(Free()->ResolveY(0x10, 70, 0, MovieNoParent), 70);
}

TEST_F(MoviePlacementTest, ParentThatIsNoElement) {
  LoadPlacementMovie(240, 320);
  // Indices beyond the movie, or the element itself, place as if parentless.
  EXPECT_EQ(Child()->ResolveX(0x08, 100, 30, 200), 70);
  EXPECT_EQ(Child()->ResolveX(0x08, 100, 30, 1), 70);
}
