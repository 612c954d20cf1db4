// The movie player: loading from the archive, the clock and chapters,
// evaluation order, anchors, rectangles, nested movies, and damaged data.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

#include "BigPack.h"
#include "CBigFileReader.h"
#include "CMemoryFile.h"
#include "CRegistry.h"
#include "CRegistryElement.h"
#include "Debug.h"
#include "FontTestSupport.h"
#include "ICGraphics2d.h"
#include "Movie.h"
#include "MovieElements.h"
#include "MovieTestSupport.h"
#include "MovieWriter.h"

using namespace movietest;

namespace {

// Resource id of movie 0. SubMovieKey::movieIndex values are relative to it in these tests: index
// 1 is stored at kMovie0 + 1.
constexpr u32 kMovie0 = RES_LAYOUT_MOVIE_BASE;

// Flags and both colours stay zero; tests set them on the returned key when they need them.
RectKey MakeRect(u32 time, i16 x, i16 y, u16 w, u16 h, u8 visible = 1) {
  RectKey k;
  k.time = time;
  k.x = x;
  k.y = y;
  k.width = w;
  k.height = h;
  k.visible = visible;
  return k;
}

// Every field starts at -1, so a null element, or one that leaves the rectangle unset, shows up as
// -1 rather than as a believable position.
CRect RectOf(movieElement* e) {
  CRect r;
  r.Set(-1, -1, -1, -1);
  if (e != nullptr) e->GetRect(&r);
  return r;
}

struct CallbackLog {
  std::vector<std::pair<i32, CRect>> calls;
};

// The context is the CallbackLog given at registration. The rectangle is copied into the log by
// value.
void RecordAnchor(void* context, i32 index, const CRect* rect) {
  static_cast<CallbackLog*>(context)->calls.push_back({index, *rect});
}

}  // namespace

// Adds an archive of movie resources on top of the screen fixture. Every test loads into the one
// Movie member.
class MovieTest : public ScreenFixture {
 protected:
  // The archive goes first because its element is unregistered from the application's registry,
  // which the base teardown destroys.
  void TearDown() override {
    CloseArchive();
    ScreenFixture::TearDown();
  }
  // Puts the movies (by resource id) into an archive and registers its
  // reader with the application.
  void OpenArchive(const std::map<u32, std::vector<u8>>& movies) {
    // Replaces any earlier archive, so one test may open several in turn.
    CloseArchive();
    bigpack::Archive a;
    for (const auto& [id, bytes] : movies) {
      bigpack::Resource r;
      r.id = id;
      r.data = bytes;
      a.resources.push_back(r);
    }
    std::vector<u8> bytes;
    std::string error;
    ASSERT_TRUE(bigpack::WriteArchive(a, &bytes, &error)) << error;
    m_reader = new CBigFileReader();
    ASSERT_TRUE(m_reader->Open(new CMemoryFile(std::move(bytes))));
    // The reader is wrapped in a registry element and registered with the application.
    // MissingResourceOrReader shows Load asserting "reader" once it is gone.
    m_element = m_app->m_pRegistry->CreateElement(Handle_BigFileReader, m_reader, ClassId_CBigFileReader, 0);
    ASSERT_NE(m_element, nullptr);
    m_app->m_pRegistry->Register(m_element);
  }
  // The element is unregistered before it is deleted. With nothing open both pointers are null and
  // nothing happens.
  void CloseArchive() {
    if (m_element != nullptr) {
      m_app->m_pRegistry->Unregister(m_element);
      delete m_element;
      m_element = nullptr;
    }
    delete m_reader;
    m_reader = nullptr;
  }
  // One movie as resource kMovie0, loaded.
  void LoadOne(const MovieWriter& w) {
    OpenArchive({{kMovie0, w.Bytes()}});
    ASSERT_TRUE(m_movie.Load(kMovie0));
  }

  CBigFileReader* m_reader = nullptr;
  CRegistryElement* m_element = nullptr;
  Movie m_movie;
};

// A fresh Movie before any load: no chapter is playing or queued (both -1), and there are no
// elements or chapter set.
TEST_F(MovieTest, Construction) {
  EXPECT_EQ(m_movie.GetX(), 0);
  EXPECT_EQ(m_movie.GetY(), 0);
  EXPECT_TRUE(m_movie.GetLoop());
  EXPECT_TRUE(m_movie.IsEnabled());
  EXPECT_EQ(m_movie.GetChapter(), -1);
  EXPECT_EQ(m_movie.GetQueuedChapter(), -1);
  EXPECT_EQ(m_movie.GetTime(), 0u);
  EXPECT_EQ(m_movie.GetElementCount(), 0u);
  EXPECT_EQ(m_movie.GetChapterSet(), nullptr);
}

// A header with no records still loads; design size and length come straight from the header.
TEST_F(MovieTest, HeaderOnlyIsAnEmptyMovie) {
  LoadOne(MovieWriter(240, 320, 1234));
  EXPECT_EQ(m_movie.GetDesignWidth(), 240);
  EXPECT_EQ(m_movie.GetDesignHeight(), 320);
  EXPECT_EQ(m_movie.GetLength(), 1234u);
  EXPECT_EQ(m_movie.GetElementCount(), 0u);
  // Created before Draw so that any draw would be recorded into m_draws.
  fonttest::CRecordingGraphics2d g2d;
  m_movie.Evaluate();
  m_movie.Draw();
  EXPECT_TRUE(g2d.m_draws.empty());
  CRect r;
  // A failed anchor query must leave the caller's rectangle alone, which is checked through x
  // staying 1.
  r.Set(1, 2, 3, 4);
  EXPECT_FALSE(m_movie.GetAnchorRect(0, &r));
  EXPECT_EQ(r.x, 1);
  EXPECT_FALSE(m_movie.IsAnchorVisible(0));
  EXPECT_EQ(AssertGetCount(), 0u);
}

// Six records give six slots. Records that build no element (types 4, 7 and 200 here) leave null
// slots, and the others keep their record position as their index.
TEST_F(MovieTest, RecordsWithoutElementsKeepTheirSlots) {
  LoadOne(MovieWriter(240, 320, 1000)
              .Bare(4)
              .Sprite(255, {SpriteKey{}})
              .Bare(7)
              .Bare(200)
              .KeyTrack(255, {0, 100})
              .Rect(255, {MakeRect(0, 1, 2, 3, 4)}));
  ASSERT_EQ(m_movie.GetElementCount(), 6u);
  EXPECT_EQ(m_movie.GetElement(0), nullptr);
  ASSERT_NE(m_movie.GetElement(1), nullptr);
  EXPECT_EQ(m_movie.GetElement(1)->GetType(), 0u);
  EXPECT_EQ(m_movie.GetElement(1)->GetIndex(), 1);
  EXPECT_EQ(m_movie.GetElement(2), nullptr);
  EXPECT_EQ(m_movie.GetElement(3), nullptr);
  ASSERT_NE(m_movie.GetElement(4), nullptr);
  EXPECT_EQ(m_movie.GetElement(4)->GetType(), 3u);
  EXPECT_EQ(static_cast<movieKeyTrack*>(m_movie.GetElement(4))->GetKeys().GetCount(), 2u);
  ASSERT_NE(m_movie.GetElement(5), nullptr);
  EXPECT_EQ(m_movie.GetElement(5)->GetType(), 8u);
  EXPECT_EQ(m_movie.GetElement(5)->GetIndex(), 5);
  // Out of range: the assertion, and no element.
  AssertReset();
  EXPECT_EQ(m_movie.GetElement(6), nullptr);
  EXPECT_EQ(AssertGetCount(), 1u);
  EXPECT_STREQ(AssertGetLastExpression(), "i < m_Count");
  AssertReset();
}

// Round trip of every stored field through writer and loader, including negative positions and
// values wider than 8 bits.
TEST_F(MovieTest, StoredKeyFieldsAreRead) {
  RectKey k = MakeRect(77, -3, 4, 500, 6, 1);
  k.flags = 0x81;
  k.top[0] = 10;
  k.top[1] = 20;
  k.top[2] = 30;
  k.bottom[0] = 40;
  k.bottom[1] = 50;
  k.bottom[2] = 60;
  AnchorKey a = MakeAnchor(88, 7, -8, 9, 10, 0);
  a.flags = 0x42;
  SpriteKey s;
  s.time = 99;
  s.x = -11;
  s.y = 12;
  s.flags = 0x05;
  s.archetype = 3;
  s.character = 4;
  s.animation = 5;
  s.visible = 0;
  s.alpha = 0x8000;
  s.scale = 0x20000;
  s.rotation = -0x5A0000;
  TiledKey t;
  t.time = 5;
  t.x = 1;
  t.y = 2;
  t.flags = 0x30;
  t.width = 2048;
  t.height = 512;
  t.archetype = 6;
  t.scrollX = 0x18000;
  t.scrollY = -0x8000;
  t.reservedValue = 42;
  // Parents chain sprite -> anchor -> rectangle (2 -> 1 -> 0), so the parent byte is checked as
  // well as the keys.
  LoadOne(MovieWriter(240, 320, 1000).Rect(255, {k}).Anchor(0, {a}).Sprite(1, {s}).Tiled(255, {t}));
  const movieRectKey& rk = static_cast<movieRect*>(m_movie.GetElement(0))->GetKeys().GetData()[0];
  EXPECT_EQ(rk.time, 77u);
  EXPECT_EQ(rk.x, -3);
  EXPECT_EQ(rk.y, 4);
  EXPECT_EQ(rk.flags, 0x81);
  EXPECT_EQ(rk.width, 500);
  EXPECT_EQ(rk.height, 6);
  EXPECT_EQ(rk.visible, 1);
  EXPECT_EQ(rk.top[2], 30);
  EXPECT_EQ(rk.bottom[0], 40);
  EXPECT_EQ(rk.bottom[2], 60);
  const movieAnchorKey& ak = static_cast<movieAnchor*>(m_movie.GetElement(1))->GetKeys().GetData()[0];
  EXPECT_EQ(m_movie.GetElement(1)->GetParentIndex(), 0);
  EXPECT_EQ(ak.time, 88u);
  EXPECT_EQ(ak.x, 7);
  EXPECT_EQ(ak.y, -8);
  EXPECT_EQ(ak.flags, 0x42);
  EXPECT_EQ(ak.width, 9);
  EXPECT_EQ(ak.height, 10);
  EXPECT_EQ(ak.visible, 0);
  const movieSpriteKey& sk = static_cast<movieSprite*>(m_movie.GetElement(2))->GetKeys().GetData()[0];
  EXPECT_EQ(m_movie.GetElement(2)->GetParentIndex(), 1);
  EXPECT_EQ(sk.time, 99u);
  EXPECT_EQ(sk.x, -11);
  EXPECT_EQ(sk.y, 12);
  EXPECT_EQ(sk.flags, 0x05);
  EXPECT_EQ(sk.archetype, 3);
  EXPECT_EQ(sk.character, 4);
  EXPECT_EQ(sk.animation, 5);
  EXPECT_EQ(sk.visible, 0);
  EXPECT_EQ(sk.alpha, 0x8000);
  EXPECT_EQ(sk.scale, 0x20000);
  // -0x5A0000 went out as its two's-complement u32 and must come back negative.
  EXPECT_EQ(sk.rotation, -0x5A0000);
  const movieTiledSpriteKey& tk = static_cast<movieTiledSprite*>(m_movie.GetElement(3))->GetKeys().GetData()[0];
  EXPECT_EQ(tk.time, 5u);
  EXPECT_EQ(tk.flags, 0x30);
  EXPECT_EQ(tk.width, 2048);
  EXPECT_EQ(tk.height, 512);
  EXPECT_EQ(tk.visible, 1);
  EXPECT_EQ(tk.archetype, 6);
  EXPECT_EQ(tk.reservedValue, 42);
  EXPECT_EQ(tk.scrollX, 0x18000);
  EXPECT_EQ(tk.scrollY, -0x8000);
}

// Two stored starts give three chapters. Chapter 0 starts at time 0, then there is one chapter per
// start, each running to the next start or to the length 5000. That gives lengths 1000, 2000 and
// 2000.
TEST_F(MovieTest, ChapterTable) {
  LoadOne(MovieWriter(240, 320, 5000).Chapters({1000, 3000}));
  movieChapterSet* set = m_movie.GetChapterSet();
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->GetChapterCount(), 3u);
  const u32 starts[] = {0, 1000, 3000};
  const u32 lengths[] = {1000, 2000, 2000};
  for (i32 k = 0; k < 3; ++k) {
    EXPECT_EQ(set->GetChapterStart(k), starts[k]) << k;
    EXPECT_EQ(set->GetChapterLength(k), lengths[k]) << k;
  }
  // -1 and chapters that do not exist are the whole movie.
  for (i32 k : {-1, 3, 100}) {
    EXPECT_EQ(set->GetChapterStart(k), 0u) << k;
    EXPECT_EQ(set->GetChapterLength(k), 5000u) << k;
  }
}

// Chapter starts are 0, 1500, 700 and 9000 in a movie of 2000. Chapter 1 runs backwards to 700, so
// its length is 0. Chapter 2 runs from 700 to 9000, a length of 8300. Chapter 3 starts past the
// end, so its length is 0.
TEST_F(MovieTest, ChapterStartsOutOfOrderDoNotWrap) {
  LoadOne(MovieWriter(240, 320, 2000).Chapters({1500, 700, 9000}));
  movieChapterSet* set = m_movie.GetChapterSet();
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->GetChapterLength(1), 0u);
  EXPECT_EQ(set->GetChapterLength(2), 8300u);
  EXPECT_EQ(set->GetChapterLength(3), 0u);  // starts past the movie's end
  // Playing such a chapter never runs the clock away.
  m_movie.PlayChapter(3, false);
  m_movie.Update(100);
  EXPECT_EQ(m_movie.GetTime(), 9100u);  // looping over a span of 0 cannot wrap
  EXPECT_TRUE(m_movie.IsChapterFinished());
  m_movie.SetLoop(false);
  m_movie.Update(100);
  // Without looping the clock is held at the chapter end, which for a zero span is its start,
  // 9000.
  EXPECT_EQ(m_movie.GetTime(), 9000u);
}

TEST_F(MovieTest, UpdateLoopsAndStopsAtTheChapterEnd) {
  LoadOne(MovieWriter(240, 320, 5000).Chapters({1000, 3000}));
  // Chapter 1 spans 1000 to 3000.
  m_movie.PlayChapter(1, false);
  EXPECT_EQ(m_movie.GetChapter(), 1);
  EXPECT_EQ(m_movie.GetTime(), 1000u);
  m_movie.Seek(2990);
  // 2990 + 20 = 3010 is 10 past the end, so the time wraps to 1010. The previous time becomes the
  // chapter start 1000, and the chapter counts as finished for this update only.
  m_movie.Update(20);
  EXPECT_EQ(m_movie.GetTime(), 1010u);
  EXPECT_EQ(m_movie.GetPreviousTime(), 1000u);
  EXPECT_TRUE(m_movie.IsChapterFinished());
  m_movie.Update(20);
  EXPECT_EQ(m_movie.GetTime(), 1030u);
  EXPECT_EQ(m_movie.GetPreviousTime(), 1010u);
  EXPECT_FALSE(m_movie.IsChapterFinished());
  // Exactly at the end is not past it.
  m_movie.Seek(2980);
  m_movie.Update(20);
  EXPECT_EQ(m_movie.GetTime(), 3000u);
  EXPECT_FALSE(m_movie.IsChapterFinished());

  m_movie.SetLoop(false);
  m_movie.Seek(2990);
  m_movie.Update(20);
  EXPECT_EQ(m_movie.GetTime(), 3000u);
  EXPECT_TRUE(m_movie.IsChapterFinished());

  // One wrap per update: a step longer than the chapter stays past its end.
  m_movie.SetLoop(true);
  m_movie.Seek(1000);
  // 1000 + 4500 = 5500; one wrap takes off the span of 2000, giving 3500, which is still past
  // 3000.
  m_movie.Update(4500);
  EXPECT_EQ(m_movie.GetTime(), 3500u);
  EXPECT_TRUE(m_movie.IsChapterFinished());
}

TEST_F(MovieTest, SeekClampsToThePlayingSpan) {
  LoadOne(MovieWriter(240, 320, 5000).Chapters({1000, 3000}));
  // Chapter 2 spans 3000 to 5000, so 10000 clamps to 5000 and the previous time moves with it.
  m_movie.PlayChapter(2, false);
  m_movie.Seek(10000);
  EXPECT_EQ(m_movie.GetTime(), 5000u);
  EXPECT_EQ(m_movie.GetPreviousTime(), 5000u);
  m_movie.PlayChapter(0, false);
  // Chapter 0 spans 0 to 1000.
  m_movie.Seek(10000);
  EXPECT_EQ(m_movie.GetTime(), 1000u);
  m_movie.PlayChapter(-1, false);
  EXPECT_EQ(m_movie.GetChapter(), -1);
  EXPECT_EQ(m_movie.GetTime(), 0u);
  m_movie.Seek(10000);
  EXPECT_EQ(m_movie.GetTime(), 5000u);
  // Playing to the end: from the chapter's start through the rest.
  m_movie.PlayChapter(1, true);
  EXPECT_EQ(m_movie.GetChapter(), -1);
  EXPECT_EQ(m_movie.GetTime(), 1000u);
  m_movie.Seek(4500);
  EXPECT_EQ(m_movie.GetTime(), 4500u);
  // A chapter number beyond the 8-bit field plays the whole movie.
  m_movie.PlayChapter(300, false);
  EXPECT_EQ(m_movie.GetChapter(), -1);
  EXPECT_EQ(m_movie.GetTime(), 0u);
}

TEST_F(MovieTest, WithoutChapterSetUpdateAndPlayChapterDoNothing) {
  // Only a rectangle and no chapter record: the clock is expected to hold still and chapter
  // requests to be ignored.
  LoadOne(MovieWriter(240, 320, 5000).Rect(255, {MakeRect(0, 0, 0, 10, 10)}));
  m_movie.Seek(100);
  m_movie.Update(50);
  EXPECT_EQ(m_movie.GetTime(), 100u);
  m_movie.PlayChapter(1, false);
  EXPECT_EQ(m_movie.GetChapter(), -1);
  EXPECT_EQ(m_movie.GetTime(), 100u);
  m_movie.QueueChapter(1);
  EXPECT_EQ(m_movie.GetQueuedChapter(), -1);
}

TEST_F(MovieTest, QueuedChapterStartsWhenReached) {
  LoadOne(MovieWriter(240, 320, 5000).Chapters({1000, 3000}));
  // Chapter 2 starts at 3000 and the whole movie is playing.
  m_movie.QueueChapter(2);
  EXPECT_EQ(m_movie.GetQueuedChapter(), 2);
  // At 2000 the start has not been reached yet.
  m_movie.Update(2000);
  EXPECT_EQ(m_movie.GetChapter(), -1);
  // Reaching 3000 starts the queued chapter and clears the queue.
  m_movie.Update(1000);
  EXPECT_EQ(m_movie.GetChapter(), 2);
  EXPECT_EQ(m_movie.GetQueuedChapter(), -1);
  // Queueing while a chapter plays is reported.
  AssertReset();
  m_movie.QueueChapter(1);
  EXPECT_EQ(AssertGetCount(), 1u);
  EXPECT_STREQ(AssertGetLastExpression(), "m_Chapter == -1");
  AssertReset();
  // Reset clears the chapter, the queue and both clock values.
  m_movie.Reset();
  EXPECT_EQ(m_movie.GetChapter(), -1);
  EXPECT_EQ(m_movie.GetQueuedChapter(), -1);
  EXPECT_EQ(m_movie.GetTime(), 0u);
  EXPECT_EQ(m_movie.GetPreviousTime(), 0u);
}

TEST_F(MovieTest, SecondChapterSetIsReportedAndReplacesTheFirst) {
  // Two chapter records: the load reports the second but still succeeds, and the later record
  // becomes the chapter set as element 1.
  OpenArchive({{kMovie0, MovieWriter(240, 320, 5000).Chapters({1000}).Chapters({2000, 4000}).Bytes()}});
  AssertReset();
  ASSERT_TRUE(m_movie.Load(kMovie0));
  EXPECT_EQ(AssertGetCount(), 1u);
  EXPECT_STREQ(AssertGetLastExpression(), "m_pChapterSet == NULL");
  AssertReset();
  ASSERT_EQ(m_movie.GetElementCount(), 2u);
  EXPECT_EQ(m_movie.GetChapterSet(), m_movie.GetElement(1));
  EXPECT_EQ(m_movie.GetChapterSet()->GetChapterStart(1), 2000u);
}

TEST_F(MovieTest, LoadKeepsClockChaptersAndPosition) {
  const std::vector<u8> bytes = MovieWriter(240, 320, 5000).Chapters({1000, 3000}).Bytes();
  OpenArchive({{kMovie0, bytes}});
  ASSERT_TRUE(m_movie.Load(kMovie0));
  m_movie.SetPosition(5, 6);
  m_movie.PlayChapter(1, false);
  m_movie.Seek(1500);
  // Reloading the same resource over a playing movie keeps time, chapter and position.
  ASSERT_TRUE(m_movie.Load(kMovie0));
  EXPECT_EQ(m_movie.GetTime(), 1500u);
  EXPECT_EQ(m_movie.GetChapter(), 1);
  EXPECT_EQ(m_movie.GetX(), 5);
  EXPECT_EQ(m_movie.GetY(), 6);
}

// At 500 element 1 is halfway from (100, 200) to (300, 400), which is (200, 300). Element 0 adds
// (5, 6), giving (205, 306), and element 2 adds (1, 1), giving (206, 307). These values only come
// out if the parent is evaluated before its child, even though the child comes first in the
// records.
TEST_F(MovieTest, ChildBeforeItsParentIsEvaluatedAfterIt) {
  // Element 0 is placed inside element 1, which moves; element 2 inside 0.
  LoadOne(MovieWriter(240, 320, 1000)
              .Rect(1, {MakeRect(0, 5, 6, 10, 10)})
              .Rect(255, {MakeRect(0, 100, 200, 50, 50), MakeRect(1000, 300, 400, 50, 50)})
              .Rect(0, {MakeRect(0, 1, 1, 2, 2)}));
  m_movie.Seek(500);
  CRect r = RectOf(m_movie.GetElement(0));
  EXPECT_EQ(r.x, 205);
  EXPECT_EQ(r.y, 306);
  r = RectOf(m_movie.GetElement(2));
  EXPECT_EQ(r.x, 206);
  EXPECT_EQ(r.y, 307);
}

TEST_F(MovieTest, ParentCyclesAndBadParentsAreCut) {
  // 0 <-> 1 form a cycle, 2 names itself, 3 names an element beyond the
  // movie, 4 names an empty slot.
  LoadOne(MovieWriter(240, 320, 1000)
              .Rect(1, {MakeRect(0, 10, 10, 5, 5)})
              .Rect(0, {MakeRect(0, 20, 20, 5, 5)})
              .Rect(2, {MakeRect(0, 30, 30, 5, 5)})
              .Rect(77, {MakeRect(0, 40, 40, 5, 5)})
              .Rect(5, {MakeRect(0, 50, 50, 5, 5)})
              .Bare(4));
  // A self reference, index 77 beyond the six records, and index 5 naming the empty Bare(4) slot
  // all become MovieNoParent. The 0 <-> 1 cycle is checked only through the pass finishing below.
  EXPECT_EQ(m_movie.GetElement(2)->GetParentIndex(), MovieNoParent);
  EXPECT_EQ(m_movie.GetElement(3)->GetParentIndex(), MovieNoParent);
  EXPECT_EQ(m_movie.GetElement(4)->GetParentIndex(), MovieNoParent);
  m_movie.Seek(0);
  // Every element is evaluated once and the pass ends.
  for (u32 i = 0; i < 5; ++i) EXPECT_TRUE(static_cast<movieRect*>(m_movie.GetElement(i))->IsActive()) << i;
  // With no parent left, each of these rectangles sits at its own key position.
  EXPECT_EQ(RectOf(m_movie.GetElement(2)).x, 30);
  EXPECT_EQ(RectOf(m_movie.GetElement(3)).x, 40);
  EXPECT_EQ(RectOf(m_movie.GetElement(4)).x, 50);
}

TEST_F(MovieTest, Anchors) {
  // Anchor indices count anchor elements only, in record order. Elements 0, 2 and 3 are anchors 0,
  // 1 and 2; the rectangle at element 1 is skipped.
  LoadOne(MovieWriter(240, 320, 1000)
              .Anchor(255, {MakeAnchor(0, 10, 20, 30, 40), MakeAnchor(1000, 110, 20, 30, 40)})
              .Rect(255, {MakeRect(0, 0, 0, 1, 1)})
              .Anchor(255, {MakeAnchor(0, 1, 2, 3, 4, 0)})
              .Anchor(255, {MakeAnchor(500, 1, 2, 3, 4)}));
  EXPECT_EQ(m_movie.GetAnchorCount(), 3u);
  EXPECT_EQ(m_movie.GetAnchorIndex(static_cast<movieAnchor*>(m_movie.GetElement(2))), 1);
  EXPECT_EQ(m_movie.GetAnchorIndex(static_cast<movieAnchor*>(m_movie.GetElement(3))), 2);
  EXPECT_EQ(m_movie.GetAnchorIndex(nullptr), -1);
  m_movie.SetPosition(1000, 2000);
  m_movie.Seek(500);
  CRect r;
  ASSERT_TRUE(m_movie.GetAnchorRect(0, &r));
  // At 500 anchor 0 is halfway from x 10 to 110, which is 60. Adding the movie position gives
  // 1060, and y is 20 + 2000 = 2020.
  EXPECT_EQ(r.x, 1060);
  EXPECT_EQ(r.y, 2020);
  EXPECT_EQ(r.w, 30);
  EXPECT_EQ(r.h, 40);
  EXPECT_TRUE(m_movie.IsAnchorVisible(0));
  // Hidden: false and an empty rectangle.
  r.Set(9, 9, 9, 9);
  EXPECT_FALSE(m_movie.GetAnchorRect(1, &r));
  EXPECT_EQ(r.x, 0);
  EXPECT_EQ(r.w, 0);
  EXPECT_FALSE(m_movie.IsAnchorVisible(1));
  // Past the anchor count: false, the rectangle as it was.
  r.Set(9, 9, 9, 9);
  EXPECT_FALSE(m_movie.GetAnchorRect(3, &r));
  EXPECT_EQ(r.x, 9);
  EXPECT_FALSE(m_movie.IsAnchorVisible(3));
  // Before its first key an anchor is hidden; disabled movies hide them all.
  m_movie.Seek(499);
  EXPECT_FALSE(m_movie.IsAnchorVisible(2));
  m_movie.Seek(500);
  EXPECT_TRUE(m_movie.IsAnchorVisible(2));
  m_movie.SetEnabled(false);
  EXPECT_FALSE(m_movie.IsAnchorVisible(0));
  EXPECT_FALSE(m_movie.IsAnchorVisible(2));
  m_movie.SetEnabled(true);
  EXPECT_TRUE(m_movie.IsAnchorVisible(0));
}

TEST_F(MovieTest, AnchorCallbacks) {
  LoadOne(MovieWriter(240, 320, 1000)
              .Anchor(255, {MakeAnchor(0, 10, 20, 30, 40)})
              .Anchor(255, {MakeAnchor(0, 1, 2, 3, 4, 0)}));
  CallbackLog log;
  // Callbacks at indices 2 and -1 are ignored, so Draw produces exactly two calls, in anchor
  // order.
  m_movie.SetAnchorCallback(0, RecordAnchor, &log);
  m_movie.SetAnchorCallback(1, RecordAnchor, &log);
  m_movie.SetAnchorCallback(2, RecordAnchor, &log);   // no such anchor
  m_movie.SetAnchorCallback(-1, RecordAnchor, &log);  // no such anchor
  m_movie.SetPosition(3, 4);
  m_movie.Seek(0);
  m_movie.Draw();
  ASSERT_EQ(log.calls.size(), 2u);
  EXPECT_EQ(log.calls[0].first, 0);
  // The movie position is added: 10 + 3 = 13 and 20 + 4 = 24.
  EXPECT_EQ(log.calls[0].second.x, 13);
  EXPECT_EQ(log.calls[0].second.y, 24);
  EXPECT_EQ(log.calls[0].second.w, 30);
  EXPECT_EQ(log.calls[1].first, 1);  // hidden: called with an empty rectangle
  EXPECT_EQ(log.calls[1].second.w, 0);
  EXPECT_EQ(log.calls[1].second.x, 0);
  // Reloading forgets the callbacks.
  ASSERT_TRUE(m_movie.Load(kMovie0));
  log.calls.clear();
  m_movie.Seek(0);
  m_movie.Draw();
  EXPECT_TRUE(log.calls.empty());
}

// The screen is twice the design size in both directions.
TEST_F(MovieTest, AnchorSizesScaleToTheScreen) {
  StartScreen(480, 640);
  AnchorKey k = MakeAnchor(0, 10, 20, 100, 50);
  k.flags = 0x80 | 0x40 | 0x04;  // sizes scaled, centred horizontally
  LoadOne(MovieWriter(240, 320, 1000).Anchor(255, {k}));
  m_movie.Seek(0);
  CRect r;
  ASSERT_TRUE(m_movie.GetAnchorRect(0, &r));
  // The sizes double: 100 x 50 becomes 200 x 100.
  EXPECT_EQ(r.w, 200);
  EXPECT_EQ(r.h, 100);
  // x is the key's 10 minus half the scaled width of 200. The position itself is not scaled: y
  // stays 20.
  EXPECT_EQ(r.x, 10 - 100);
  EXPECT_EQ(r.y, 20);
}

class MovieRectTest : public MovieTest {
 protected:
  struct Fill {
    i32 x0, y0, x1, y1;
    u32 color;
  };
  // Keeps only primitive draws with four vertex values, read as x0, y0, x1, y1 together with the
  // draw colour.
  std::vector<Fill> Fills(const fonttest::CRecordingGraphics2d& g2d) {
    std::vector<Fill> out;
    for (const auto& d : g2d.m_draws) {
      if (d.kind != fonttest::Draw::kPrimitive || d.vertices.size() != 4) continue;
      out.push_back({d.vertices[0], d.vertices[1], d.vertices[2], d.vertices[3], d.color});
    }
    return out;
  }
};

// A 7 x 3 rectangle whose red goes from 0 at the top to 255 at the bottom, placed at (10, 20)
// inside a movie at (100, 200).
TEST_F(MovieRectTest, GradientRows) {
  RectKey k = MakeRect(0, 10, 20, 7, 3);
  k.bottom[0] = 255;
  LoadOne(MovieWriter(240, 320, 1000).Rect(255, {k}));
  m_movie.SetPosition(100, 200);
  m_movie.Seek(0);
  fonttest::CRecordingGraphics2d g2d;
  m_movie.Draw();
  const auto fills = Fills(g2d);
  ASSERT_EQ(fills.size(), 3u);
  // Row i gets i * 255 / (h - 1): 0, then 255 / 2 rounded down to 127, then 255.
  const u32 reds[] = {0, 127, 255};
  for (u32 i = 0; i < 3; ++i) {
    EXPECT_EQ(fills[i].x0, 110);
    EXPECT_EQ(fills[i].y0, 220 + static_cast<i32>(i));
    EXPECT_EQ(fills[i].x1, 117);
    EXPECT_EQ(fills[i].y1, 221 + static_cast<i32>(i));
    EXPECT_EQ(fills[i].color, reds[i] << 16) << i;
  }
}

TEST_F(MovieRectTest, SingleFills) {
  struct Case {
    u16 h;
    u8 top[3], bottom[3];
  };
  // One row high, or one colour: a single fill with the top colour.
  const Case cases[] = {{1, {1, 2, 3}, {255, 0, 0}}, {5, {9, 8, 7}, {9, 8, 7}}, {0, {1, 1, 1}, {2, 2, 2}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.h);
    RectKey k = MakeRect(0, 4, 5, 6, c.h);
    std::copy(c.top, c.top + 3, k.top);
    std::copy(c.bottom, c.bottom + 3, k.bottom);
    // Each case opens a fresh archive and reloads the same Movie member.
    LoadOne(MovieWriter(240, 320, 1000).Rect(255, {k}));
    m_movie.Seek(0);
    fonttest::CRecordingGraphics2d g2d;
    m_movie.Draw();
    const auto fills = Fills(g2d);
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_EQ(fills[0].x0, 4);
    EXPECT_EQ(fills[0].y0, 5);
    EXPECT_EQ(fills[0].x1, 10);
    EXPECT_EQ(fills[0].y1, 5 + c.h);
    EXPECT_EQ(fills[0].color, MakeRGB(c.top[0], c.top[1], c.top[2]));
  }
}

TEST_F(MovieRectTest, InterpolatedBetweenKeys) {
  RectKey a = MakeRect(0, 0, 0, 10, 20);
  a.top[1] = 100;
  a.bottom[1] = 100;
  RectKey b = MakeRect(1000, 100, 50, 30, 40);
  b.top[1] = 200;
  b.bottom[1] = 200;
  LoadOne(MovieWriter(240, 320, 1000).Rect(255, {a, b}));
  // 250 is a quarter of the way: x 0 to 100 gives 25, y 0 to 50 gives 12.5 rounded down to 12, w
  // 10 to 30 gives 15, and h 20 to 40 gives 25.
  m_movie.Seek(250);
  movieRect* r = static_cast<movieRect*>(m_movie.GetElement(0));
  EXPECT_TRUE(r->IsActive());
  const CRect rc = RectOf(r);
  EXPECT_EQ(rc.x, 25);
  EXPECT_EQ(rc.y, 12);
  EXPECT_EQ(rc.w, 15);
  EXPECT_EQ(rc.h, 25);
  // Both checked colour values go from 100 to 200, so a quarter of the way is 125.
  EXPECT_EQ(r->GetColor(1), 125);
  EXPECT_EQ(r->GetColor(4), 125);
}

TEST_F(MovieRectTest, InactiveRectanglesDrawNothing) {
  LoadOne(MovieWriter(240, 320, 1000)
              .Rect(255, {MakeRect(500, 0, 0, 10, 10)})                                  // before its first key
              .Rect(255, {MakeRect(0, 0, 0, 10, 10), MakeRect(200, 0, 0, 10, 10, 0)}));  // hidden from 200 on
  fonttest::CRecordingGraphics2d g2d;
  // At 100 only the second rectangle is showing.
  m_movie.Seek(100);
  m_movie.Draw();
  EXPECT_EQ(Fills(g2d).size(), 1u);
  g2d.m_draws.clear();
  m_movie.Seek(300);
  m_movie.Draw();
  EXPECT_TRUE(Fills(g2d).empty());  // the first not yet, the second hidden
  // m_draws is not cleared here; the draw at 300 added nothing, so the single fill comes from this
  // draw.
  m_movie.Seek(500);
  m_movie.Draw();
  EXPECT_EQ(Fills(g2d).size(), 1u);  // the first reached its key
  g2d.m_draws.clear();
  // Disabling the movie hides every rectangle.
  m_movie.SetEnabled(false);
  m_movie.Draw();
  EXPECT_TRUE(Fills(g2d).empty());
}

TEST_F(MovieTest, NestedMoviePlaysWithItsKeys) {
  // The child is 300 long and has one visible anchor.
  const std::vector<u8> child = MovieWriter(240, 320, 300).Anchor(255, {MakeAnchor(0, 1, 2, 3, 4)}).Bytes();
  SubMovieKey k0;
  k0.time = 0;
  k0.movieIndex = 1;
  k0.play = 0;
  SubMovieKey k1;
  k1.time = 1000;
  k1.movieIndex = 9;  // not used: the first key names the child
  k1.play = 1;
  OpenArchive({{kMovie0, MovieWriter(240, 320, 5000).SubMovie(255, {k0, k1}).Bytes()}, {kMovie0 + 1, child}});
  ASSERT_TRUE(m_movie.Load(kMovie0));
  movieSubMovie* sub = static_cast<movieSubMovie*>(m_movie.GetElement(0));
  ASSERT_NE(sub->GetChild(), nullptr);
  Movie* c = sub->GetChild();
  EXPECT_FALSE(c->IsEnabled());
  EXPECT_EQ(c->GetLength(), 300u);
  m_movie.SetPosition(7, 8);
  // Key 0 names child 1 with play 0, so the child stays disabled and its anchors hidden.
  m_movie.Seek(500);
  EXPECT_FALSE(c->IsEnabled());
  EXPECT_FALSE(c->IsAnchorVisible(0));
  // A key takes over once its time is reached: at 1000 the key before it
  // still holds, from then on the child runs from that key's time.
  m_movie.Seek(1000);
  EXPECT_FALSE(c->IsEnabled());
  m_movie.Seek(1001);
  // At 1001 key 1 applies. The child is enabled, its time is 1001 - 1000 = 1, and it takes the
  // parent's position (7, 8).
  EXPECT_TRUE(c->IsEnabled());
  EXPECT_EQ(c->GetTime(), 1u);
  EXPECT_EQ(c->GetX(), 7);
  EXPECT_EQ(c->GetY(), 8);
  EXPECT_TRUE(c->IsAnchorVisible(0));
  m_movie.Seek(1250);
  EXPECT_EQ(c->GetTime(), 250u);
  // 1700 - 1000 = 700, and 700 wrapped over the child length of 300 leaves 100.
  m_movie.Seek(1700);  // wraps over the child's length
  EXPECT_EQ(c->GetTime(), 100u);
  // Disabling the parent disables the child as well.
  m_movie.SetEnabled(false);
  EXPECT_FALSE(c->IsEnabled());
}

TEST_F(MovieTest, NestedMovieOfLengthZeroStaysAtItsStart) {
  SubMovieKey k;
  k.movieIndex = 1;
  OpenArchive({{kMovie0, MovieWriter(240, 320, 5000).SubMovie(255, {k}).Bytes()},
               {kMovie0 + 1, MovieWriter(240, 320, 0).Bytes()}});
  ASSERT_TRUE(m_movie.Load(kMovie0));
  // A zero-length child keeps time 0 at any parent time. Play defaults to 1, so it is enabled.
  m_movie.Seek(1234);
  Movie* c = static_cast<movieSubMovie*>(m_movie.GetElement(0))->GetChild();
  ASSERT_NE(c, nullptr);
  EXPECT_TRUE(c->IsEnabled());
  EXPECT_EQ(c->GetTime(), 0u);
}

TEST_F(MovieTest, NestedMoviesThatIncludeThemselvesAreLeftOut) {
  SubMovieKey self;
  self.movieIndex = 0;
  SubMovieKey toOne;
  toOne.movieIndex = 1;
  SubMovieKey toZero;
  toZero.movieIndex = 0;
  // 0 includes itself and 1; 1 includes 0 again.
  OpenArchive({{kMovie0, MovieWriter(240, 320, 100).SubMovie(255, {self}).SubMovie(255, {toOne}).Bytes()},
               {kMovie0 + 1, MovieWriter(240, 320, 100).SubMovie(255, {toZero}).Bytes()}});
  ASSERT_TRUE(m_movie.Load(kMovie0));
  EXPECT_EQ(static_cast<movieSubMovie*>(m_movie.GetElement(0))->GetChild(), nullptr);
  Movie* one = static_cast<movieSubMovie*>(m_movie.GetElement(1))->GetChild();
  ASSERT_NE(one, nullptr);
  EXPECT_EQ(static_cast<movieSubMovie*>(one->GetElement(0))->GetChild(), nullptr);
  // The player is then run with these empty slots in place.
  m_movie.Seek(50);
  m_movie.Prepare();
  m_movie.Draw();
}

TEST_F(MovieTest, NestingDepthAndCountAreBounded) {
  // A chain 0 -> 1 -> 2 -> ... deeper than the limit, and a fan of 32
  // nested movies of 32 each.
  std::map<u32, std::vector<u8>> movies;
  // Movie i names movie i + 1. The last one names a resource that is not in the archive.
  for (u32 i = 0; i < 20; ++i) {
    SubMovieKey k;
    k.movieIndex = static_cast<u8>(i + 1);
    movies[kMovie0 + i] = MovieWriter(240, 320, 100).SubMovie(255, {k}).Bytes();
  }
  OpenArchive(movies);
  ASSERT_TRUE(m_movie.Load(kMovie0));
  u32 depth = 0;
  Movie* m = &m_movie;
  // Follows element 0's child down the chain. The depth counts loaded children and is expected to
  // stop at kMaxNesting.
  while (m != nullptr && m->GetElementCount() > 0) {
    m = static_cast<movieSubMovie*>(m->GetElement(0))->GetChild();
    if (m != nullptr) ++depth;
  }
  EXPECT_EQ(depth, Movie::kMaxNesting);

  MovieWriter fan(240, 320, 100);
  for (u32 i = 0; i < Movie::kMaxElements; ++i) {
    SubMovieKey k;
    k.movieIndex = 1;
    fan.SubMovie(255, {k});
  }
  // Three identical fans. Every record in every fan names index 1.
  OpenArchive({{kMovie0, fan.Bytes()}, {kMovie0 + 1, fan.Bytes()}, {kMovie0 + 2, fan.Bytes()}});
  // 1 includes only itself: left out; so each of the 32 children is loaded.
  ASSERT_TRUE(m_movie.Load(kMovie0));
  u32 loaded = 0;
  for (u32 i = 0; i < m_movie.GetElementCount(); ++i) {
    if (static_cast<movieSubMovie*>(m_movie.GetElement(i))->GetChild() != nullptr) ++loaded;
  }
  EXPECT_EQ(loaded, 32u);
}

TEST_F(MovieTest, MissingResourceOrReader) {
  OpenArchive({{kMovie0, MovieWriter(240, 320, 100).Rect(255, {MakeRect(0, 0, 0, 1, 1)}).Bytes()}});
  ASSERT_TRUE(m_movie.Load(kMovie0));
  AssertReset();
  // A failed load also clears the previous movie: no elements, and length and design width both 0.
  EXPECT_FALSE(m_movie.Load(kMovie0 + 5));
  AssertReset();
  EXPECT_EQ(m_movie.GetElementCount(), 0u);
  EXPECT_EQ(m_movie.GetLength(), 0u);
  EXPECT_EQ(m_movie.GetDesignWidth(), 0);
  CloseArchive();
  AssertReset();
  EXPECT_FALSE(m_movie.Load(kMovie0));
  EXPECT_EQ(AssertGetCount(), 1u);
  EXPECT_STREQ(AssertGetLastExpression(), "reader");
  AssertReset();
}

TEST_F(MovieTest, BeyondTheLimitsIsRefused) {
  MovieWriter many(240, 320, 100);
  // One record over kMaxElements is refused.
  for (u32 i = 0; i < Movie::kMaxElements + 1; ++i) many.Bare(4);
  MovieWriter anchors(240, 320, 100);
  // One anchor over kMaxAnchors is refused and leaves no anchors behind.
  for (u32 i = 0; i < Movie::kMaxAnchors + 1; ++i) anchors.Anchor(255, {MakeAnchor(0, 0, 0, 1, 1)});
  MovieWriter atLimit(240, 320, 100);
  // Exactly kMaxAnchors anchors, with rectangles filling the rest up to kMaxElements, still loads.
  for (u32 i = 0; i < Movie::kMaxAnchors; ++i) atLimit.Anchor(255, {MakeAnchor(0, 0, 0, 1, 1)});
  for (u32 i = Movie::kMaxAnchors; i < Movie::kMaxElements; ++i) atLimit.Rect(255, {MakeRect(0, 0, 0, 1, 1)});
  OpenArchive({{kMovie0, many.Bytes()}, {kMovie0 + 1, anchors.Bytes()}, {kMovie0 + 2, atLimit.Bytes()}});
  EXPECT_FALSE(m_movie.Load(kMovie0));
  EXPECT_EQ(m_movie.GetElementCount(), 0u);
  EXPECT_FALSE(m_movie.Load(kMovie0 + 1));
  EXPECT_EQ(m_movie.GetElementCount(), 0u);
  EXPECT_EQ(m_movie.GetAnchorCount(), 0u);
  ASSERT_TRUE(m_movie.Load(kMovie0 + 2));
  EXPECT_EQ(m_movie.GetElementCount(), Movie::kMaxElements);
  EXPECT_EQ(m_movie.GetAnchorCount(), Movie::kMaxAnchors);
  m_movie.Seek(0);
  EXPECT_TRUE(m_movie.IsAnchorVisible(15));
}

TEST_F(MovieTest, ElementsWithoutKeysStayInactive) {
  // One record of each kind, each with no keys.
  LoadOne(MovieWriter(240, 320, 100)
              .Rect(255, {})
              .Anchor(255, {})
              .Sprite(255, {})
              .Tiled(255, {})
              .SubMovie(255, {})
              .KeyTrack(255, {})
              .Chapters({}));
  ASSERT_EQ(m_movie.GetElementCount(), 7u);
  // A chapter record with no starts still gives chapter 0, spanning the whole movie.
  EXPECT_EQ(m_movie.GetChapterSet()->GetChapterCount(), 1u);
  fonttest::CRecordingGraphics2d g2d;
  m_movie.Prepare();
  m_movie.PlayChapter(0, false);
  m_movie.Update(10);
  m_movie.Draw();
  EXPECT_TRUE(g2d.m_draws.empty());
  EXPECT_FALSE(m_movie.IsAnchorVisible(0));
  EXPECT_FALSE(static_cast<movieSprite*>(m_movie.GetElement(2))->IsActive());
  EXPECT_FALSE(static_cast<movieTiledSprite*>(m_movie.GetElement(3))->IsActive());
  // Without a key there is no movie index, so no child is loaded.
  EXPECT_EQ(static_cast<movieSubMovie*>(m_movie.GetElement(4))->GetChild(), nullptr);
}

TEST_F(MovieTest, DamagedData) {
  SubMovieKey sk;
  sk.movieIndex = 1;
  const std::vector<u8> full = MovieWriter(240, 320, 5000)
                                   .Chapters({1000, 3000})
                                   .Rect(3, {MakeRect(0, 1, 2, 3, 4), MakeRect(100, 5, 6, 7, 8)})
                                   .Anchor(1, {MakeAnchor(0, 1, 2, 3, 4)})
                                   .KeyTrack(255, {0, 5})
                                   .Sprite(255, {SpriteKey{}})
                                   .Tiled(255, {TiledKey{}})
                                   .SubMovie(255, {sk})
                                   .Bytes();
  const std::vector<u8> child = MovieWriter(240, 320, 100).Rect(255, {MakeRect(0, 1, 2, 3, 4)}).Bytes();
  // Every truncation: refused (or, cut right after the header, a movie with
  // fewer records), never a read past the data.
  for (size_t n = 1; n < full.size(); ++n) {
    SCOPED_TRACE(n);
    std::vector<u8> cut(full.begin(), full.begin() + static_cast<long>(n));
    OpenArchive({{kMovie0, cut}, {kMovie0 + 1, child}});
    AssertReset();
    EXPECT_FALSE(m_movie.Load(kMovie0));
    EXPECT_EQ(m_movie.GetElementCount(), 0u);
    m_movie.Seek(50);
    m_movie.Update(10);
    m_movie.Draw();
  }
  OpenArchive({{kMovie0, full}, {kMovie0 + 1, child}});
  ASSERT_TRUE(m_movie.Load(kMovie0));
  // The untouched data loads all seven records, so each failure above comes from the cut alone.
  EXPECT_EQ(m_movie.GetElementCount(), 7u);
  // Counts far beyond the data.
  std::vector<u8> bigCount = MovieWriter(240, 320, 100).Rect(255, {MakeRect(0, 1, 2, 3, 4)}).Bytes();
  // After the 10-byte header come the record's type at 10, its parent at 11 and its key count at
  // 12 and 13. This claims 0xFFFF keys with data for only one.
  bigCount[12] = 0xFF;  // the key count of the first record
  bigCount[13] = 0xFF;
  // The header claims 0xFFFF records, but only one is present.
  std::vector<u8> bigRecords = MovieWriter(240, 320, 100).Rect(255, {MakeRect(0, 1, 2, 3, 4)}).SetCount(0xFFFF).Bytes();
  std::vector<u8> bigChapters = MovieWriter(240, 320, 100).Chapters({1}).Bytes();
  // Only the low byte of the count is changed, so 255 chapter starts are claimed and one is
  // present.
  bigChapters[12] = 0xFF;
  // Trailing bytes after the last record are ignored.
  std::vector<u8> trailing = MovieWriter(240, 320, 100).Rect(255, {MakeRect(0, 1, 2, 3, 4)}).Raw({1, 2, 3}).Bytes();
  OpenArchive({{kMovie0, bigCount}, {kMovie0 + 1, bigRecords}, {kMovie0 + 2, bigChapters}, {kMovie0 + 3, trailing}});
  EXPECT_FALSE(m_movie.Load(kMovie0));
  EXPECT_FALSE(m_movie.Load(kMovie0 + 1));
  EXPECT_FALSE(m_movie.Load(kMovie0 + 2));
  EXPECT_TRUE(m_movie.Load(kMovie0 + 3));
  EXPECT_EQ(m_movie.GetElementCount(), 1u);
  AssertReset();
}

TEST_F(MovieTest, LoadFromMemoryMatchesTheArchive) {
  const std::vector<u8> bytes =
      MovieWriter(200, 100, 700).Anchor(255, {MakeAnchor(0, 1, 2, 3, 4)}).Chapters({300}).Bytes();
  // Same parser without an archive. A null pointer or a zero size is refused and clears what was
  // loaded.
  ASSERT_TRUE(m_movie.LoadFromMemory(bytes.data(), static_cast<u32>(bytes.size())));
  EXPECT_EQ(m_movie.GetElementCount(), 2u);
  EXPECT_EQ(m_movie.GetAnchorCount(), 1u);
  EXPECT_EQ(m_movie.GetLength(), 700u);
  EXPECT_FALSE(m_movie.LoadFromMemory(nullptr, 10));
  EXPECT_FALSE(m_movie.LoadFromMemory(bytes.data(), 0));
  EXPECT_EQ(m_movie.GetElementCount(), 0u);
}

TEST_F(MovieTest, MutatedDataLoadsCleanlyOrNotAtAll) {
  // Random byte changes of a movie with every element type (the sprite
  // elements without a sprite engine loaded): loading, playing, drawing and
  // anchor queries stay inside the data.
  SubMovieKey sk;
  sk.movieIndex = 1;
  const std::vector<u8> full = MovieWriter(240, 320, 5000)
                                   .Chapters({1000, 3000})
                                   .Rect(3, {MakeRect(0, 1, 2, 3, 4), MakeRect(100, 5, 6, 7, 8)})
                                   .Anchor(1, {MakeAnchor(0, 1, 2, 3, 4), MakeAnchor(900, 9, 9, 9, 9)})
                                   .KeyTrack(255, {0, 5})
                                   .Sprite(2, {SpriteKey{}})
                                   .Tiled(255, {TiledKey{}})
                                   .SubMovie(0, {sk})
                                   .Bytes();
  // Only the child movie is in the archive; the parent is fed from memory each round.
  OpenArchive({{kMovie0 + 1, MovieWriter(240, 320, 100).Rect(255, {MakeRect(0, 1, 2, 3, 4)}).Bytes()}});
  fonttest::CRecordingGraphics2d g2d;
  u32 seed = 12345;
  auto next = [&seed] {
    // The well-known linear congruential step, using the high bits. The fixed seed makes every run
    // repeat the same mutations.
    seed = seed * 1103515245u + 12345u;
    return seed >> 16;
  };
  u32 loaded = 0;
  for (int round = 0; round < 3000; ++round) {
    std::vector<u8> bytes = full;
    // One to four random bytes are overwritten each round.
    const u32 changes = 1 + next() % 4;
    for (u32 c = 0; c < changes; ++c) bytes[next() % bytes.size()] = static_cast<u8>(next());
    if (!m_movie.LoadFromMemory(bytes.data(), static_cast<u32>(bytes.size()))) continue;
    ++loaded;
    // A chapter from -1 to 2, then four updates of up to 2999 with a draw after each.
    m_movie.PlayChapter(static_cast<i32>(next() % 4) - 1, false);
    for (u32 step = 0; step < 4; ++step) {
      m_movie.Update(next() % 3000);
      m_movie.Draw();
    }
    CRect r;
    for (u32 i = 0; i < 3; ++i) m_movie.GetAnchorRect(i, &r);
    g2d.m_draws.clear();
  }
  // At least one mutated copy must still load, so the play path is actually exercised.
  EXPECT_GT(loaded, 0u);
  AssertReset();
}
