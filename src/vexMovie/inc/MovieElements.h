#pragma once
// The element types of a movie (Movie.h): sprite animations, tiled
// (scrolling) sprites, nested movies, a key track without effect, gradient
// rectangles, anchors that report rectangles to their owner, and the chapter
// table. Each reads its record from the resource, computes its state for a
// time (Evaluate) and draws it.
//
// Placement flags of a positioned key:
//   0x01 vertical centring (y -= height / 2)
//   0x02 bottom aligned (y -= height)
//   0x04 horizontal centring (without a parent x -= width / 2; under a
//        parent the element is centred on the parent, the key's x ignored)
//   0x08 right aligned (x -= width)
//   0x10 under a parent y counts from its bottom edge; without one y is
//        scaled from the design height to the screen height
//   0x20 the same for x with the right edge and the screen width
//   0x40 height scaled from design to screen height, else 1/1024 of a
//        reference size
//   0x80 the same for the width
#include "CRect.h"
#include "Movie.h"
#include "SvTypes.h"

class CInputStream;

enum MoviePlacement : u8 {
  MoviePlace_CenterY = 0x01,
  MoviePlace_Bottom = 0x02,
  MoviePlace_CenterX = 0x04,
  MoviePlace_Right = 0x08,
  MoviePlace_FromBottomOrScaleY = 0x10,
  MoviePlace_FromRightOrScaleX = 0x20,
  MoviePlace_ScaleHeight = 0x40,
  MoviePlace_ScaleWidth = 0x80,
};

// ((r & 255) << 16) | ((g & 255) << 8) | (b & 255); alpha byte 0.
u32 MakeRGB(i32 r, i32 g, i32 b);

// a + ((b - a) * t) >> 16 on whole numbers (the 16.16 blend of a << 16 and
// b << 16, shifted back, without overflow).
i32 MovieLerpInt(i32 a, i32 b, i32 t);

// Size of the graphics target in pixels (0, 0 without one).
i32 MovieGetScreenWidth();
i32 MovieGetScreenHeight();

class movieElement {
 public:
  explicit movieElement(u32 type);
  virtual ~movieElement();
  movieElement(const movieElement&) = delete;
  movieElement& operator=(const movieElement&) = delete;

  // Reads the u8 parent index and keeps the movie; every type then reads its
  // payload. False when the record does not fit the data.
  virtual bool Load(Movie* movie, CInputStream* stream);
  virtual void Prepare() {}
  virtual void Evaluate(u32 previousTime, u32 time);
  virtual void Draw() {}
  // Current rectangle in movie coordinates, for children's placement.
  virtual void GetRect(CRect* out) const;

  // With flag 0x80 w * screen width / design width, else (w * reference) >> 10.
  // A design size of 0 or less leaves w unscaled.
  i32 ScaleWidth(u8 flags, i32 w, i32 reference) const;
  // With flag 0x40 h * H / design height (H: screen height, made even by
  // adding 1), else (h * reference) >> 10.
  i32 ScaleHeight(u8 flags, i32 h, i32 reference) const;
  // Left (top) edge in movie coordinates of a key at x (y) of the given size.
  i32 ResolveX(u8 flags, i32 x, i32 width, u8 parent) const;
  i32 ResolveY(u8 flags, i32 y, i32 height, u8 parent) const;

  u8 GetIndex() const { return m_index; }
  void SetIndex(u8 index) { m_index = index; }
  u32 GetType() const { return m_type; }
  u8 GetParentIndex() const { return m_parent; }
  void SetParentIndex(u8 parent) { m_parent = parent; }
  Movie* GetMovie() const { return m_pMovie; }

 protected:
  // The parent's rectangle; false when parent names no other element.
  bool GetParentRect(u8 parent, CRect* out) const;

  u8 m_index;
  u32 m_type;
  u8 m_parent;
  Movie* m_pMovie;
};

struct movieSpriteKey {
  u32 time;
  i16 x;
  i16 y;
  u8 flags;
  u8 reserved;
  u8 archetype;
  u8 character;
  u8 animation;
  u8 reserved2;
  u8 visible;
  i32 alpha;
  i32 scale;
  i32 rotation;
};

struct movieTiledSpriteKey {
  u32 time;
  i16 x;
  i16 y;
  u8 flags;
  u16 width;
  u16 height;
  u8 visible;
  u8 archetype;
  u8 character;
  u8 animation;
  u8 reserved;
  i32 reservedValue;
  i32 scrollX;
  i32 scrollY;
};

struct movieSubMovieKey {
  u32 time;
  u8 movieIndex;
  u8 play;
};

struct movieKeyTrackKey {
  u32 time;
  u16 value0;
  u16 value1;
  u16 value2;
  u8 value3;
  u8 value4;
};

struct movieAnchorKey {
  u32 time;
  i16 x;
  i16 y;
  u8 flags;
  u8 reserved;
  u16 width;
  u16 height;
  u8 visible;
  u8 reserved2;
};

struct movieRectKey {
  u32 time;
  i16 x;
  i16 y;
  u8 flags;
  u8 reserved;
  u16 width;
  u16 height;
  u8 visible;
  u8 top[3];     // red, green, blue
  u8 bottom[3];  // red, green, blue
};

// Record sizes in the resource.
constexpr u32 MovieKeyBytes_Sprite = 27;
constexpr u32 MovieKeyBytes_TiledSprite = 30;
constexpr u32 MovieKeyBytes_SubMovie = 6;
constexpr u32 MovieKeyBytes_KeyTrack = 12;
constexpr u32 MovieKeyBytes_Anchor = 16;
constexpr u32 MovieKeyBytes_Rect = 21;

// Type 0: one sprite animation, placed by its first frame's bounds.
class movieSprite : public movieElement {
 public:
  movieSprite();
  bool Load(Movie* movie, CInputStream* stream) override;
  void Prepare() override;
  void Evaluate(u32 previousTime, u32 time) override;
  void Draw() override;
  void GetRect(CRect* out) const override;
  // Frame of the key's animation at time t; the animation restarts only
  // where archetype, character or animation change between keys.
  u8 GetFrameIndex(const movieSpriteKey* key, u32 t) const;

  const movieVector<movieSpriteKey>& GetKeys() const { return m_keys; }
  bool IsActive() const { return m_active != 0; }
  i32 GetAlpha() const { return m_alpha; }
  i32 GetScale() const { return m_scale; }
  i32 GetRotation() const { return m_rotation; }
  i16 GetX() const { return m_x; }
  i16 GetY() const { return m_y; }
  u8 GetFrame() const { return m_frame; }
  u8 GetAnimation() const { return m_animation; }

 private:
  movieVector<movieSpriteKey> m_keys;
  i32 m_rotation;
  i32 m_scale;
  i32 m_alpha;
  i16 m_x;
  i16 m_y;
  CRect m_bounds;
  u8 m_archetype;
  u8 m_character;
  u8 m_animation;
  u8 m_frame;
  u8 m_active;
};

// Type 1: a sprite frame repeated over an area, scrolled by fractions of a
// tile.
class movieTiledSprite : public movieElement {
 public:
  movieTiledSprite();
  bool Load(Movie* movie, CInputStream* stream) override;
  void Prepare() override;
  void Evaluate(u32 previousTime, u32 time) override;
  void Draw() override;
  void GetRect(CRect* out) const override;
  u8 GetFrameIndex(const movieTiledSpriteKey* key, u32 t) const;

  const movieVector<movieTiledSpriteKey>& GetKeys() const { return m_keys; }
  bool IsActive() const { return m_active != 0; }
  i32 GetScrollX() const { return m_scrollX; }
  i32 GetScrollY() const { return m_scrollY; }
  u8 GetFrame() const { return m_frame; }

 private:
  movieVector<movieTiledSpriteKey> m_keys;
  i32 m_reservedValue;
  i32 m_scrollX;
  i32 m_scrollY;
  i16 m_x;
  i16 m_y;
  i16 m_w;
  i16 m_h;
  u8 m_archetype;
  u8 m_character;
  u8 m_animation;
  u8 m_frame;
  u8 m_active;
};

// Type 2: a nested layout movie, shown and run while the current key says
// play.
class movieSubMovie : public movieElement {
 public:
  movieSubMovie();
  ~movieSubMovie() override;
  bool Load(Movie* movie, CInputStream* stream) override;
  void Prepare() override;
  void Evaluate(u32 previousTime, u32 time) override;
  void Draw() override;
  // Creates and loads the child (RES_LAYOUT_MOVIE_BASE + the first key's
  // movie index), disabled. Nothing when there is a child already, no key,
  // or the context refuses it (a movie that includes itself, too deep, too
  // many).
  void LoadChild(Movie::LoadContext* context);

  Movie* GetChild() const { return m_pChild; }
  const movieVector<movieSubMovieKey>& GetKeys() const { return m_keys; }

 private:
  movieVector<movieSubMovieKey> m_keys;
  Movie* m_pChild;
};

// Type 3: keys searched, nothing else.
class movieKeyTrack : public movieElement {
 public:
  movieKeyTrack();
  bool Load(Movie* movie, CInputStream* stream) override;
  void Evaluate(u32 previousTime, u32 time) override;
  const movieVector<movieKeyTrackKey>& GetKeys() const { return m_keys; }

 private:
  movieVector<movieKeyTrackKey> m_keys;
};

// Type 5: the chapter table. Chapter 0 starts at 0; chapter k (1..C) at the
// k-th stored start; the last chapter lasts until the movie's length.
class movieChapterSet : public movieElement {
 public:
  movieChapterSet();
  bool Load(Movie* movie, CInputStream* stream) override;
  // Chapters 0..C; any other chapter (-1 among them) is the whole movie:
  // start 0, length = the movie length.
  u32 GetChapterStart(i32 chapter) const;
  // Up to the next chapter's start (the movie length for the last); starts
  // out of order give 0 rather than wrapping.
  u32 GetChapterLength(i32 chapter) const;
  u32 GetChapterCount() const { return m_starts.GetCount(); }

 private:
  bool IsChapter(i32 chapter) const { return chapter >= 0 && static_cast<u32>(chapter) < m_starts.GetCount(); }
  movieVector<u32> m_starts;  // entry 0 = 0
};

// Type 6: a rectangle reported to the movie's owner.
class movieAnchor : public movieElement {
 public:
  movieAnchor();
  bool Load(Movie* movie, CInputStream* stream) override;
  void Evaluate(u32 previousTime, u32 time) override;
  // Calls the callback, when set, with (context, anchor index, screen
  // rectangle), visible or not.
  void Draw() override;
  void SetCallback(MovieAnchorCallback callback, void* context);
  // Visible: (movie x + x, movie y + y, w, h) and true; hidden: empty, false.
  bool GetScreenRect(CRect* out) const;
  bool IsVisible() const { return m_visible != 0; }
  const movieVector<movieAnchorKey>& GetKeys() const { return m_keys; }

 private:
  movieVector<movieAnchorKey> m_keys;
  i16 m_x;
  i16 m_y;
  i16 m_w;
  i16 m_h;
  u8 m_visible;
  void* m_pContext;
  MovieAnchorCallback m_pCallback;
};

// Type 8: a filled rectangle, a vertical gradient when its colours differ.
class movieRect : public movieElement {
 public:
  movieRect();
  bool Load(Movie* movie, CInputStream* stream) override;
  void Evaluate(u32 previousTime, u32 time) override;
  void Draw() override;
  void GetRect(CRect* out) const override;
  bool IsActive() const { return m_active != 0; }
  // Top colour in [0..2], bottom in [3..5] (red, green, blue).
  i16 GetColor(u32 i) const { return i < 6 ? m_color[i] : 0; }
  const movieVector<movieRectKey>& GetKeys() const { return m_keys; }

 private:
  movieVector<movieRectKey> m_keys;
  i16 m_x;
  i16 m_y;
  i16 m_w;
  i16 m_h;
  u8 m_active;
  i16 m_color[6];
};

// Creates the element of a record type; null for types without an element.
movieElement* CreateMovieElement(u8 type);
