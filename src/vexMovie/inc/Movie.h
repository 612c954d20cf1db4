#pragma once
// The movie player: a keyframed scene loaded from one archive resource, a
// flat list of typed elements (MovieElements.h) evaluated at the movie's
// clock and drawn in file order. Screens use movies as animated layouts:
// anchors give the rectangles widgets are placed on, chapters give intro,
// idle and outro.
//
// Resource layout (little-endian):
//   header (10 bytes): i16 design width, i16 design height, u32 length (ms),
//     u16 element count N
//   N records: u8 type; for types 0, 1, 2, 3, 5, 6 and 8 a u8 parent index
//     (255: none) and the type's payload (u16 count, then count keys or
//     chapter starts); any other type has no further bytes and leaves its
//     slot empty.
//
// Movie data is untrusted. A resource that is missing, runs past its end,
// holds more than kMaxElements records or more than kMaxAnchors anchors
// loads as an empty movie (Load returns false). Parent indices that name no
// element count as "no parent", parent cycles are cut, and nested movies
// that include themselves or nest deeper than kMaxNesting are left out.
//
// UI thread only. Update, Evaluate and Draw allocate nothing.
#include <new>

#include "CRect.h"
#include "Debug.h"
#include "SvTypes.h"

class CInputStream;
class movieElement;
class movieAnchor;
class movieChapterSet;

// The layout movies are the resources RES_LAYOUT_MOVIE_BASE + 0 .. 8; a
// nested movie names its child by an index from this base.
constexpr u32 RES_LAYOUT_MOVIE_BASE = 0x03000100;

// Record types of the resource.
enum MovieElementType : u8 {
  MovieElement_Sprite = 0,
  MovieElement_TiledSprite = 1,
  MovieElement_SubMovie = 2,
  MovieElement_KeyTrack = 3,
  MovieElement_ChapterSet = 5,
  MovieElement_Anchor = 6,
  MovieElement_Rect = 8,
};

constexpr u8 MovieNoParent = 255;

// Called by an anchor's Draw with (context, anchor index, the anchor's screen
// rectangle: empty while the anchor is hidden).
typedef void (*MovieAnchorCallback)(void* context, i32 anchorIndex, const CRect* rect);

// The movie library's vector: a block of exactly m_Count items. Resize frees
// the old block and allocates a new one of value-initialised items.
template <typename T>
class movieVector {
 public:
  movieVector() = default;
  ~movieVector() { Free(); }
  movieVector(const movieVector&) = delete;
  movieVector& operator=(const movieVector&) = delete;

  // False (and empty) when the block cannot be had.
  bool Resize(u32 count) {
    Free();
    if (count == 0) return true;
    m_pData = new (std::nothrow) T[count]();
    if (m_pData == nullptr) return false;
    m_Count = count;
    return true;
  }
  void Free() {
    delete[] m_pData;
    m_pData = nullptr;
    m_Count = 0;
  }
  u32 GetCount() const { return m_Count; }
  T* GetData() { return m_pData; }
  const T* GetData() const { return m_pData; }
  // Item i; out of range asserts "i < m_Count" and gives a value-initialised T.
  T Get(u32 i) const {
    ASSERT(i < m_Count);
    if (i >= m_Count) return T();
    return m_pData[i];
  }
  // Out of range asserts "i < m_Count" and stores nothing.
  void Set(u32 i, const T& v) {
    ASSERT(i < m_Count);
    if (i < m_Count) m_pData[i] = v;
  }

 private:
  T* m_pData = nullptr;
  u32 m_Count = 0;
};

// The movie library's fixed array.
template <typename T, u32 size>
class movieArray {
 public:
  T Get(u32 i) const {
    ASSERT(i < size);
    if (i >= size) return T();
    return m_items[i];
  }
  void Set(u32 i, const T& v) {
    ASSERT(i < size);
    if (i < size) m_items[i] = v;
  }
  void Fill(const T& v) {
    for (u32 i = 0; i < size; ++i) m_items[i] = v;
  }

 private:
  T m_items[size]{};
};

class Movie {
 public:
  // Limits of one movie; a resource beyond them is refused.
  static constexpr u32 kMaxElements = 32;
  static constexpr u32 kMaxAnchors = 16;
  // Nested movies: at most this many levels below the movie Load was called
  // on, and at most kMaxNestedMovies movies below it in all.
  static constexpr u32 kMaxNesting = 8;
  static constexpr u32 kMaxNestedMovies = 64;

  // Position 0, 0, looping, enabled, no elements, no chapter set, chapters
  // -1, time 0.
  Movie();
  // Clear, then frees the element storage.
  ~Movie();
  Movie(const Movie&) = delete;
  Movie& operator=(const Movie&) = delete;

  // Deletes every element, empties the element and anchor lists and forgets
  // the chapter set.
  void Clear();

  // Clear, then reads the resource through the archive reader registered
  // under Handle_BigFileReader (assertion "reader" when there is none),
  // creates its elements and loads the children of nested movies. Time,
  // chapters and position are kept. False, with the movie empty, when the
  // resource cannot be read or is damaged.
  bool Load(u32 resourceId);
  // The same from resource bytes already in memory.
  bool LoadFromMemory(const u8* data, u32 size);

  // Prepares every element in index order (sprite loads run to completion).
  void Prepare();
  // Advances the clock by dt ms and evaluates; nothing without a chapter set.
  void Update(u32 dt);
  // Evaluates every element once, parents before their children, else in
  // index order.
  void Evaluate();
  // Draws every element in index order.
  void Draw();
  // Time and previous time = t held at the end of the playing chapter (or of
  // the movie); chapter finished cleared; Evaluate.
  void Seek(u32 t);
  // Stores the flag and evaluates when it changes; disabled, every element
  // is inactive.
  void SetEnabled(bool enabled);
  // With a chapter set: plays the chapter (toEnd: from its start through the
  // rest of the movie), time = its start (0 for -1); Evaluate.
  void PlayChapter(i32 chapter, bool toEnd);
  bool IsChapterFinished() const { return m_chapterFinished != 0; }
  // With a chapter set and no chapter playing (assertion "m_Chapter == -1"
  // otherwise): the chapter becomes current once the clock reaches its start.
  void QueueChapter(i8 chapter);
  // Both chapters -1, chapter finished 0, time and previous time 0.
  void Reset();

  // Anchor i's screen rectangle and true while it is visible; an empty
  // rectangle and false while hidden; false and out untouched when there is
  // no anchor i.
  bool GetAnchorRect(u32 i, CRect* out) const;
  bool IsAnchorVisible(u32 i) const;
  void SetAnchorCallback(i32 i, MovieAnchorCallback callback, void* context);
  // Position of the anchor in the anchor list, -1 when absent.
  i32 GetAnchorIndex(const movieAnchor* anchor) const;
  u32 GetAnchorCount() const { return m_anchorCount; }

  // Element i (assertion "i < m_Count" and null when out of range); a slot
  // may be empty.
  movieElement* GetElement(u32 i) const;
  u32 GetElementCount() const { return m_elements.GetCount(); }
  movieChapterSet* GetChapterSet() const { return m_pChapterSet; }

  i16 GetX() const { return m_x; }
  i16 GetY() const { return m_y; }
  void SetPosition(i16 x, i16 y) {
    m_x = x;
    m_y = y;
  }
  bool GetLoop() const { return m_loop != 0; }
  void SetLoop(bool loop) { m_loop = loop ? 1 : 0; }
  bool IsEnabled() const { return m_enabled != 0; }
  u32 GetLength() const { return m_length; }
  u32 GetTime() const { return m_time; }
  u32 GetPreviousTime() const { return m_previousTime; }
  i8 GetChapter() const { return m_Chapter; }
  i8 GetQueuedChapter() const { return m_queuedChapter; }
  i16 GetDesignWidth() const { return m_designWidth; }
  i16 GetDesignHeight() const { return m_designHeight; }

  // The resource ids being loaded above a nested movie, to refuse a movie
  // that includes itself, and the budget of nested movies left.
  struct LoadContext {
    u32 ids[kMaxNesting + 1];
    u32 depth;
    u32 budget;
  };

 private:
  friend class movieSubMovie;
  bool LoadNested(u32 resourceId, LoadContext* context);
  bool Parse(const u8* data, u32 size);
  void EvaluateElement(u32 i);
  // Start and span of the playing chapter (the whole movie when none).
  void GetPlayingSpan(u32* start, u32* span) const;

  i16 m_x;
  i16 m_y;
  u8 m_loop;
  movieVector<movieElement*> m_elements;
  movieArray<movieAnchor*, kMaxAnchors> m_anchors;
  u32 m_length;
  u32 m_time;
  u32 m_previousTime;
  u8 m_anchorCount;
  i8 m_queuedChapter;
  i8 m_Chapter;
  u8 m_chapterFinished;
  u8 m_enabled;
  movieChapterSet* m_pChapterSet;
  i16 m_designWidth;
  i16 m_designHeight;
  // Evaluation marks (visited, and on the current parent chain).
  u8 m_visited[kMaxElements];
  u8 m_onChain[kMaxElements];
};
