/*
 * Holds the shared placement math and the load and evaluate code for the non-sprite movie
 * elements, plus the key loading for both sprite kinds. Each element's Load first reads its parent
 * byte and then a u16-counted key array through ReadKeys. On each frame, Evaluate finds the keys
 * around the movie time and blends them with a 16.16 fraction. It stores the result in fields that
 * Draw and GetRect read. ScaleWidth, ScaleHeight, ResolveX and ResolveY turn design coordinates
 * into screen coordinates, either by the design-to-screen ratio or relative to a parent element's
 * rect.
 */
#include "MovieElements.h"

#include <new>

#include "CDrawUtil.h"
#include "CInputStream.h"
#include "CMathFixed.h"
#include "CRenderSurface.h"
#include "Debug.h"
#include "ICGraphics.h"
#include "MovieKeys.h"

namespace {

// Saturates instead of wrapping, so an overflowing 64-bit product becomes INT32_MIN or INT32_MAX.
i32 HoldI32(i64 v) { return static_cast<i32>(v < INT32_MIN ? INT32_MIN : (v > INT32_MAX ? INT32_MAX : v)); }
i16 HoldI16(i64 v) { return static_cast<i16>(v < -32768 ? -32768 : (v > 32767 ? 32767 : v)); }

// Clamps each side to 0x7FFF so the result stays valid in 16-bit coordinate math. Returns false
// with 0 by 0 when there is no graphics instance, no target, or the size query fails.
bool GetTargetSize(i32* w, i32* h) {
  *w = 0;
  *h = 0;
  ICGraphics* graphics = ICGraphics::GetInstance();
  CRenderSurface* target = graphics != nullptr ? graphics->GetTargetSurface() : nullptr;
  u32 tw = 0;
  u32 th = 0;
  if (target == nullptr || !target->GetSize(&tw, &th)) return false;
  *w = tw > 0x7FFF ? 0x7FFF : static_cast<i32>(tw);
  *h = th > 0x7FFF ? 0x7FFF : static_cast<i32>(th);
  return true;
}

// Reads a u16 count and that many records of recordBytes through read. The
// records must fit what is left of the stream before anything is allocated.
template <typename Key, typename ReadFn>
bool ReadKeys(CInputStream* stream, u32 recordBytes, movieVector<Key>* keys, ReadFn read) {
  const u32 count = stream->ReadUInt16();
  if (stream->GetFail()) return false;
  // The product is taken in 64 bits so a large count cannot wrap past the check. The check is only
  // exact if recordBytes equals what each read call consumes.
  if (static_cast<u64>(count) * recordBytes > stream->Available()) return false;
  if (!keys->Resize(count)) return false;
  Key* data = keys->GetData();
  // Reads are not checked record by record; a short read is caught once by the fail flag below.
  for (u32 i = 0; i < count; ++i) read(stream, &data[i]);
  return !stream->GetFail();
}

}  // namespace

// Packs 0x00RRGGBB, keeping only the low 8 bits of each channel: (255, 128, 0) gives 0xFF8000,
// while 256 becomes 0 and -1 becomes 255.
u32 MakeRGB(i32 r, i32 g, i32 b) {
  return (static_cast<u32>(r & 255) << 16) | (static_cast<u32>(g & 255) << 8) | static_cast<u32>(b & 255);
}

// t is a 16.16 fraction, where 0 gives a and 0x10000 gives b. For a=10, b=20, t=0x8000:
// step=(10*32768)>>16=5, giving 15. For a=20, b=10, t=0x4000: (-10*16384)>>16 floors -2.5 to -3,
// giving 17.
i32 MovieLerpInt(i32 a, i32 b, i32 t) {
  const i64 d = static_cast<i64>(b) - a;
  // Floor of d * t / 65536, as the arithmetic shift of the 16.16 blend.
  const i64 step = (d * t) >> 16;
  return HoldI32(static_cast<i64>(a) + step);
}

// Gives 0 when no target surface is available.
i32 MovieGetScreenWidth() {
  i32 w, h;
  GetTargetSize(&w, &h);
  return w;
}

i32 MovieGetScreenHeight() {
  i32 w, h;
  GetTargetSize(&w, &h);
  return h;
}

// ---------------------------------------------------------------------------
// movieElement

movieElement::movieElement(u32 type) : m_index(0), m_type(type), m_parent(MovieNoParent), m_pMovie(nullptr) {}

movieElement::~movieElement() {}

// Subclasses call this first and then read their keys, so the parent byte always precedes the key
// count in the stream.
bool movieElement::Load(Movie* movie, CInputStream* stream) {
  m_pMovie = movie;
  m_parent = stream->ReadUInt8();
  return !stream->GetFail();
}

void movieElement::Evaluate(u32, u32) {}

// Elements without geometry report an empty rect. GetParentRect still succeeds for them, so
// children placed against them measure from 0.
void movieElement::GetRect(CRect* out) const { out->InitEmpty(); }

// With the flag set, w is scaled by screen/design: w=100, design 320, screen 640 gives 200. A
// missing movie or a design of 0 or less leaves w unchanged. Without the flag, w is in 1/1024ths
// of reference: anchors and rects pass 1024 (identity), while tiled sprites pass the tile width,
// so w=2048 with a 16-pixel tile gives 32.
i32 movieElement::ScaleWidth(u8 flags, i32 w, i32 reference) const {
  if ((flags & MoviePlace_ScaleWidth) != 0) {
    const i32 design = m_pMovie != nullptr ? m_pMovie->GetDesignWidth() : 0;
    if (design <= 0) return w;
    return HoldI32(static_cast<i64>(w) * MovieGetScreenWidth() / design);
  }
  return HoldI32((static_cast<i64>(w) * reference) >> 10);
}

i32 movieElement::ScaleHeight(u8 flags, i32 h, i32 reference) const {
  if ((flags & MoviePlace_ScaleHeight) != 0) {
    const i32 design = m_pMovie != nullptr ? m_pMovie->GetDesignHeight() : 0;
    if (design <= 0) return h;
    i32 screen = MovieGetScreenHeight();
    // An odd screen height is rounded up to even before scaling: screen 479 with design 480 scales
    // h=240 to 240.
    if ((screen & 1) != 0) ++screen;
    return HoldI32(static_cast<i64>(h) * screen / design);
  }
  return HoldI32((static_cast<i64>(h) * reference) >> 10);
}

// The rect is the parent's stored local rect from its last Evaluate, without the movie position.
// No parent, a self-reference, a missing movie, an index past the element count, or a null element
// all return false with an empty rect.
bool movieElement::GetParentRect(u8 parent, CRect* out) const {
  out->InitEmpty();
  if (parent == MovieNoParent || parent == m_index || m_pMovie == nullptr) return false;
  if (parent >= m_pMovie->GetElementCount()) return false;
  movieElement* element = m_pMovie->GetElement(parent);
  if (element == nullptr) return false;
  element->GetRect(out);
  return true;
}

// Without a parent, the flag scales x by screen/design, and CenterX takes precedence over Right.
// With a parent, the flag measures x from the parent's right edge instead of its left, and Right
// takes precedence over CenterX. For example, x=160, design 320, screen 640, width 100 with
// CenterX gives 320-50=270.
i32 movieElement::ResolveX(u8 flags, i32 x, i32 width, u8 parent) const {
  i64 v = x;
  CRect r;
  if (!GetParentRect(parent, &r)) {
    if ((flags & MoviePlace_FromRightOrScaleX) != 0) {
      const i32 design = m_pMovie != nullptr ? m_pMovie->GetDesignWidth() : 0;
      if (design > 0) v = v * MovieGetScreenWidth() / design;
    }
    if ((flags & MoviePlace_CenterX) != 0) {
      v -= width / 2;
    } else if ((flags & MoviePlace_Right) != 0) {
      v -= width;
    }
  } else {
    v += (flags & MoviePlace_FromRightOrScaleX) != 0 ? r.x + r.w : r.x;
    if ((flags & MoviePlace_Right) != 0) {
      v -= width;
    } else if ((flags & MoviePlace_CenterX) != 0) {
      // Centring on a parent discards x entirely: r.x=10, r.w=101, width 40 gives 10+50-20=40.
      v = static_cast<i64>(r.x) + (r.w >> 1) - width / 2;
    }
  }
  return HoldI32(v);
}

// Mirrors ResolveX, except that CenterY under a parent keeps the y offset and only subtracts half
// the height. For parent r.y=100, y=5, height 21, the result is 105-10=95.
i32 movieElement::ResolveY(u8 flags, i32 y, i32 height, u8 parent) const {
  i64 v = y;
  CRect r;
  if (!GetParentRect(parent, &r)) {
    if ((flags & MoviePlace_FromBottomOrScaleY) != 0) {
      const i32 design = m_pMovie != nullptr ? m_pMovie->GetDesignHeight() : 0;
      i32 screen = MovieGetScreenHeight();
      if ((screen & 1) != 0) ++screen;
      if (design > 0) v = v * screen / design;
    }
    if ((flags & MoviePlace_CenterY) != 0) {
      v -= height / 2;
    } else if ((flags & MoviePlace_Bottom) != 0) {
      v -= height;
    }
  } else {
    v += (flags & MoviePlace_FromBottomOrScaleY) != 0 ? r.y + r.h : r.y;
    if ((flags & MoviePlace_Bottom) != 0) {
      v -= height;
    } else if ((flags & MoviePlace_CenterY) != 0) {
      v -= height >> 1;
    }
  }
  return HoldI32(v);
}

// ---------------------------------------------------------------------------
// Sprite and tiled sprite records (the rest of both is in MovieSprites.cpp)

movieSprite::movieSprite()
    : movieElement(MovieElement_Sprite),
      m_rotation(0),
      m_scale(0),
      m_alpha(0),
      m_x(0),
      m_y(0),
      m_archetype(0),
      m_character(0),
      m_animation(0),
      m_frame(0),
      m_active(0) {}

bool movieSprite::Load(Movie* movie, CInputStream* stream) {
  if (!movieElement::Load(movie, stream)) return false;
  // The field order in the lambda is the record layout in the stream.
  return ReadKeys(stream, MovieKeyBytes_Sprite, &m_keys, [](CInputStream* s, movieSpriteKey* k) {
    k->time = s->ReadUInt32();
    k->x = s->ReadInt16();
    k->y = s->ReadInt16();
    k->flags = s->ReadUInt8();
    k->reserved = s->ReadUInt8();
    k->archetype = s->ReadUInt8();
    k->character = s->ReadUInt8();
    k->animation = s->ReadUInt8();
    k->reserved2 = s->ReadUInt8();
    k->visible = s->ReadUInt8();
    k->alpha = s->ReadInt32();
    k->scale = s->ReadInt32();
    k->rotation = s->ReadInt32();
  });
}

// m_bounds is filled by the sprite's Evaluate, so it is stale until the first Evaluate.
void movieSprite::GetRect(CRect* out) const { *out = m_bounds; }

movieTiledSprite::movieTiledSprite()
    : movieElement(MovieElement_TiledSprite),
      m_reservedValue(0),
      m_scrollX(0),
      m_scrollY(0),
      m_x(0),
      m_y(0),
      m_w(0),
      m_h(0),
      m_archetype(0),
      m_character(0),
      m_animation(0),
      m_frame(0),
      m_active(0) {}

bool movieTiledSprite::Load(Movie* movie, CInputStream* stream) {
  if (!movieElement::Load(movie, stream)) return false;
  return ReadKeys(stream, MovieKeyBytes_TiledSprite, &m_keys, [](CInputStream* s, movieTiledSpriteKey* k) {
    k->time = s->ReadUInt32();
    k->x = s->ReadInt16();
    k->y = s->ReadInt16();
    k->flags = s->ReadUInt8();
    k->width = s->ReadUInt16();
    k->height = s->ReadUInt16();
    k->visible = s->ReadUInt8();
    k->archetype = s->ReadUInt8();
    k->character = s->ReadUInt8();
    k->animation = s->ReadUInt8();
    k->reserved = s->ReadUInt8();
    k->reservedValue = s->ReadInt32();
    k->scrollX = s->ReadInt32();
    k->scrollY = s->ReadInt32();
  });
}

void movieTiledSprite::GetRect(CRect* out) const { out->Set(m_x, m_y, m_w, m_h); }

// ---------------------------------------------------------------------------
// movieSubMovie

movieSubMovie::movieSubMovie() : movieElement(MovieElement_SubMovie), m_pChild(nullptr) {}

// The child movie is owned here and is created only by LoadChild.
movieSubMovie::~movieSubMovie() { delete m_pChild; }

bool movieSubMovie::Load(Movie* movie, CInputStream* stream) {
  if (!movieElement::Load(movie, stream)) return false;
  return ReadKeys(stream, MovieKeyBytes_SubMovie, &m_keys, [](CInputStream* s, movieSubMovieKey* k) {
    k->time = s->ReadUInt32();
    k->movieIndex = s->ReadUInt8();
    k->play = s->ReadUInt8();
  });
}

// Only the first key's movieIndex selects the child, and the child is loaded at most once. It
// silently stays absent when there are no keys, no context, the nesting limit or budget is
// reached, the id is already on the chain, or allocation fails.
void movieSubMovie::LoadChild(Movie::LoadContext* context) {
  if (m_pChild != nullptr || m_keys.GetCount() == 0 || context == nullptr) return;
  const u32 id = RES_LAYOUT_MOVIE_BASE + m_keys.GetData()[0].movieIndex;
  // A movie that includes itself, directly or through others, would never
  // end loading; so would an endless fan of nested movies.
  if (context->depth >= Movie::kMaxNesting || context->budget == 0) return;
  // ids[0..depth] is the chain of movies currently loading; finding id in it means a cycle.
  for (u32 i = 0; i <= context->depth; ++i) {
    if (context->ids[i] == id) return;
  }
  Movie* child = new (std::nothrow) Movie();
  if (child == nullptr) return;
  // The budget is shared across the whole load and drops once per child created, which caps the
  // total number of nested movies.
  --context->budget;
  // The id is pushed for the duration of the nested load and popped afterwards. The depth check
  // above keeps ++depth at most kMaxNesting.
  context->ids[++context->depth] = id;
  child->LoadNested(id, context);
  --context->depth;
  // The child starts disabled; Evaluate enables it only while a playing key is current.
  child->SetEnabled(false);
  m_pChild = child;
}

void movieSubMovie::Prepare() {
  if (m_pChild != nullptr) m_pChild->Prepare();
}

// FindKeys only returns a key whose time is at most the current time, so time - a->time cannot
// underflow. Before the first key, a is null and the child is disabled. The child sits at the
// parent movie's position and loops: a key at 1000, time 2500 and length 600 seek to 1500%600=300.
void movieSubMovie::Evaluate(u32, u32 time) {
  if (m_pChild == nullptr || m_pMovie == nullptr) return;
  const movieSubMovieKey* a = nullptr;
  const movieSubMovieKey* b = nullptr;
  FindKeysT(time, m_keys.GetData(), m_keys.GetCount(), &a, &b);
  if (m_pMovie->IsEnabled() && a != nullptr && a->play != 0) {
    m_pChild->SetEnabled(true);
    m_pChild->SetPosition(m_pMovie->GetX(), m_pMovie->GetY());
    const u32 length = m_pChild->GetLength();
    // A child of length 0 stays at its start.
    m_pChild->Seek(length != 0 ? (time - a->time) % length : 0);
  } else {
    m_pChild->SetEnabled(false);
  }
}

void movieSubMovie::Draw() {
  if (m_pChild != nullptr) m_pChild->Draw();
}

// ---------------------------------------------------------------------------
// movieKeyTrack

movieKeyTrack::movieKeyTrack() : movieElement(MovieElement_KeyTrack) {}

bool movieKeyTrack::Load(Movie* movie, CInputStream* stream) {
  if (!movieElement::Load(movie, stream)) return false;
  return ReadKeys(stream, MovieKeyBytes_KeyTrack, &m_keys, [](CInputStream* s, movieKeyTrackKey* k) {
    k->time = s->ReadUInt32();
    k->value0 = s->ReadUInt16();
    k->value1 = s->ReadUInt16();
    k->value2 = s->ReadUInt16();
    k->value3 = s->ReadUInt8();
    k->value4 = s->ReadUInt8();
  });
}

void movieKeyTrack::Evaluate(u32, u32 time) {
  const movieKeyTrackKey* a = nullptr;
  const movieKeyTrackKey* b = nullptr;
  FindKeysT(time, m_keys.GetData(), m_keys.GetCount(), &a, &b);
}

// ---------------------------------------------------------------------------
// movieChapterSet

movieChapterSet::movieChapterSet() : movieElement(MovieElement_ChapterSet) {}

bool movieChapterSet::Load(Movie* movie, CInputStream* stream) {
  if (!movieElement::Load(movie, stream)) return false;
  // count is at most 65535, so count + 1 cannot overflow.
  const u32 count = stream->ReadUInt16();
  if (stream->GetFail()) return false;
  if (static_cast<u64>(count) * 4 > stream->Available()) return false;
  if (!m_starts.Resize(count + 1)) return false;
  u32* starts = m_starts.GetData();
  // Chapter 0 always starts at 0; the stream holds only the starts of the chapters after it.
  starts[0] = 0;
  for (u32 i = 1; i <= count; ++i) starts[i] = stream->ReadUInt32();
  return !stream->GetFail();
}

// A chapter that IsChapter rejects starts at 0.
u32 movieChapterSet::GetChapterStart(i32 chapter) const {
  if (!IsChapter(chapter)) return 0;
  return m_starts.GetData()[chapter];
}

// Each chapter ends where the next one starts, and the last ends at the movie length. With starts
// {0, 300, 900} and length 1200, chapter 1 lasts 600 and chapter 2 lasts 300. A rejected chapter
// gives the whole length, and a start that is not below its end gives 0.
u32 movieChapterSet::GetChapterLength(i32 chapter) const {
  const u32 length = m_pMovie != nullptr ? m_pMovie->GetLength() : 0;
  if (!IsChapter(chapter)) return length;
  const u32 start = m_starts.GetData()[chapter];
  const u32 end = static_cast<u32>(chapter) + 1 < m_starts.GetCount() ? m_starts.GetData()[chapter + 1] : length;
  return end > start ? end - start : 0;
}

// ---------------------------------------------------------------------------
// movieAnchor

movieAnchor::movieAnchor()
    : movieElement(MovieElement_Anchor),
      m_x(0),
      m_y(0),
      m_w(0),
      m_h(0),
      m_visible(0),
      m_pContext(nullptr),
      m_pCallback(nullptr) {}

// Clearing first means a reload drops any earlier callback, even when the load then fails.
bool movieAnchor::Load(Movie* movie, CInputStream* stream) {
  m_pCallback = nullptr;
  m_pContext = nullptr;
  if (!movieElement::Load(movie, stream)) return false;
  return ReadKeys(stream, MovieKeyBytes_Anchor, &m_keys, [](CInputStream* s, movieAnchorKey* k) {
    k->time = s->ReadUInt32();
    k->x = s->ReadInt16();
    k->y = s->ReadInt16();
    k->flags = s->ReadUInt8();
    k->reserved = s->ReadUInt8();
    k->width = s->ReadUInt16();
    k->height = s->ReadUInt16();
    k->visible = s->ReadUInt8();
    k->reserved2 = s->ReadUInt8();
  });
}

// Geometry is updated even when the key is hidden; visibility is taken from a and is not blended.
// Before the first key or with a disabled movie, the anchor is hidden.
void movieAnchor::Evaluate(u32, u32 time) {
  const movieAnchorKey* a = nullptr;
  const movieAnchorKey* b = nullptr;
  FindKeysT(time, m_keys.GetData(), m_keys.GetCount(), &a, &b);
  if (m_pMovie == nullptr || !m_pMovie->IsEnabled() || a == nullptr || b == nullptr) {
    m_visible = 0;
    return;
  }
  const i32 f = GetKeyFraction(time, a, b);
  const i32 wa = ScaleWidth(a->flags, a->width, 1024);
  const i32 wb = ScaleWidth(b->flags, b->width, 1024);
  const i32 ha = ScaleHeight(a->flags, a->height, 1024);
  const i32 hb = ScaleHeight(b->flags, b->height, 1024);
  m_w = HoldI16(MovieLerpInt(wa, wb, f));
  m_h = HoldI16(MovieLerpInt(ha, hb, f));
  m_x = HoldI16(MovieLerpInt(ResolveX(a->flags, a->x, wa, m_parent), ResolveX(b->flags, b->x, wb, m_parent), f));
  m_y = HoldI16(MovieLerpInt(ResolveY(a->flags, a->y, ha, m_parent), ResolveY(b->flags, b->y, hb, m_parent), f));
  m_visible = a->visible;
}

// The callback runs on every draw, even when the anchor is hidden; it then receives an empty rect.
void movieAnchor::Draw() {
  if (m_pCallback == nullptr || m_pMovie == nullptr) return;
  CRect r;
  GetScreenRect(&r);
  m_pCallback(m_pContext, m_pMovie->GetAnchorIndex(this), &r);
}

void movieAnchor::SetCallback(MovieAnchorCallback callback, void* context) {
  m_pCallback = callback;
  m_pContext = context;
}

// The rect is the movie position plus the local offset, clamped to 16 bits, with the blended size.
bool movieAnchor::GetScreenRect(CRect* out) const {
  if (m_visible == 0 || m_pMovie == nullptr) {
    out->InitEmpty();
    return false;
  }
  out->Set(HoldI16(static_cast<i64>(m_pMovie->GetX()) + m_x), HoldI16(static_cast<i64>(m_pMovie->GetY()) + m_y), m_w,
           m_h);
  return true;
}

// ---------------------------------------------------------------------------
// movieRect

movieRect::movieRect() : movieElement(MovieElement_Rect), m_x(0), m_y(0), m_w(0), m_h(0), m_active(0), m_color{} {}

bool movieRect::Load(Movie* movie, CInputStream* stream) {
  if (!movieElement::Load(movie, stream)) return false;
  return ReadKeys(stream, MovieKeyBytes_Rect, &m_keys, [](CInputStream* s, movieRectKey* k) {
    k->time = s->ReadUInt32();
    k->x = s->ReadInt16();
    k->y = s->ReadInt16();
    k->flags = s->ReadUInt8();
    k->reserved = s->ReadUInt8();
    k->width = s->ReadUInt16();
    k->height = s->ReadUInt16();
    k->visible = s->ReadUInt8();
    for (u8& c : k->top) c = s->ReadUInt8();
    for (u8& c : k->bottom) c = s->ReadUInt8();
  });
}

// Unlike the anchor, a hidden key deactivates the whole rect. Colours blend per channel in 16.16:
// top 0 to 255 at f=0x8000 gives (32768*255)>>16=127.
void movieRect::Evaluate(u32, u32 time) {
  const movieRectKey* a = nullptr;
  const movieRectKey* b = nullptr;
  FindKeysT(time, m_keys.GetData(), m_keys.GetCount(), &a, &b);
  if (m_pMovie == nullptr || !m_pMovie->IsEnabled() || a == nullptr || b == nullptr || a->visible == 0) {
    m_active = 0;
    return;
  }
  m_active = 1;
  const i32 f = GetKeyFraction(time, a, b);
  const i32 wa = ScaleWidth(a->flags, a->width, 1024);
  const i32 wb = ScaleWidth(b->flags, b->width, 1024);
  const i32 ha = ScaleHeight(a->flags, a->height, 1024);
  const i32 hb = ScaleHeight(b->flags, b->height, 1024);
  m_w = HoldI16(MovieLerpInt(wa, wb, f));
  m_h = HoldI16(MovieLerpInt(ha, hb, f));
  m_x = HoldI16(MovieLerpInt(ResolveX(a->flags, a->x, wa, m_parent), ResolveX(b->flags, b->x, wb, m_parent), f));
  m_y = HoldI16(MovieLerpInt(ResolveY(a->flags, a->y, ha, m_parent), ResolveY(b->flags, b->y, hb, m_parent), f));
  for (u32 i = 0; i < 3; ++i) {
    m_color[i] =
        static_cast<i16>(((0x10000 - static_cast<i64>(f)) * a->top[i] + static_cast<i64>(f) * b->top[i]) >> 16);
    m_color[3 + i] =
        static_cast<i16>(((0x10000 - static_cast<i64>(f)) * a->bottom[i] + static_cast<i64>(f) * b->bottom[i]) >> 16);
  }
}

// When the height is over 1 and top and bottom differ, the rect is drawn one row at a time, with
// row i at top + i*(bottom-top)/(h-1). Row 0 is then exactly the top colour and the last row
// exactly the bottom: h=3 from 0 to 255 gives 0, 127, 255. Otherwise one fill is drawn in the top
// colour.
void movieRect::Draw() {
  if (m_active == 0 || m_pMovie == nullptr) return;
  const i32 x = m_pMovie->GetX() + m_x;
  const i32 y = m_pMovie->GetY() + m_y;
  const i32 w = m_w;
  const i32 h = m_h;
  const bool same = m_color[0] == m_color[3] && m_color[1] == m_color[4] && m_color[2] == m_color[5];
  if (h > 1 && !same) {
    for (i32 i = 0; i < h; ++i) {
      i32 c[3];
      for (u32 k = 0; k < 3; ++k) c[k] = m_color[k] + i * (m_color[3 + k] - m_color[k]) / (h - 1);
      FillRectColor(x, y + i, w, 1, MakeRGB(c[0], c[1], c[2]));
    }
  } else {
    const CRect r = {HoldI16(x), HoldI16(y), m_w, m_h};
    FillRectS16(&r, MakeRGB(m_color[0], m_color[1], m_color[2]));
  }
}

void movieRect::GetRect(CRect* out) const { out->Set(m_x, m_y, m_w, m_h); }

// ---------------------------------------------------------------------------

movieElement* CreateMovieElement(u8 type) {
  // Returns null for an unknown type or a failed allocation; the caller owns the result.
  switch (type) {
    case MovieElement_Sprite:
      return new (std::nothrow) movieSprite();
    case MovieElement_TiledSprite:
      return new (std::nothrow) movieTiledSprite();
    case MovieElement_SubMovie:
      return new (std::nothrow) movieSubMovie();
    case MovieElement_KeyTrack:
      return new (std::nothrow) movieKeyTrack();
    case MovieElement_ChapterSet:
      return new (std::nothrow) movieChapterSet();
    case MovieElement_Anchor:
      return new (std::nothrow) movieAnchor();
    case MovieElement_Rect:
      return new (std::nothrow) movieRect();
    default:
      return nullptr;
  }
}
