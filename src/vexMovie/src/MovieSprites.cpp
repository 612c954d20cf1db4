// The sprite elements of a movie: a sprite animation placed by its first
// frame's bounds, and a sprite frame tiled over a scrolling area. Both load
// their (archetype, character) pairs through the sprite engine's queue in
// Prepare and play the animation on the movie's clock.
#include <algorithm>
#include <cmath>

#include "CMathFixed.h"
#include "CMatrix2d.h"
#include "CRenderSurface.h"
#include "Debug.h"
#include "ICGraphics.h"
#include "ICGraphics2d.h"
#include "MovieElements.h"
#include "MovieKeys.h"
#include "SG_Home.h"
#include "SG_Presenter.h"

namespace {

i16 HoldI16(i64 v) { return static_cast<i16>(v < -32768 ? -32768 : (v > 32767 ? 32767 : v)); }

i64 FloorDiv(i64 a, i64 b) {
  i64 q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

i64 CeilDiv(i64 a, i64 b) { return -FloorDiv(-a, b); }

// Where drawing lands on the target surface: the box, in the coordinates
// drawing is given in (before the renderer's current transform), of every
// point the transform puts on the target, widened by a pixel on each side
// against rounding. Left and top inclusive, right and bottom exclusive.
// False when nothing drawn can land on the target (no target, an empty one,
// or a transform that collapses the plane).
struct VisibleBox {
  i64 left, top, right, bottom;
};

bool GetVisibleBox(VisibleBox* out) {
  ICGraphics* graphics = ICGraphics::GetInstance();
  CRenderSurface* target = graphics != nullptr ? graphics->GetTargetSurface() : nullptr;
  u32 w = 0;
  u32 h = 0;
  if (target == nullptr || !target->GetSize(&w, &h) || w == 0 || h == 0) return false;
  // x' = a x + b y + tx, y' = c x + d y + ty.
  double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
  if (ICGraphics2d* g2d = ICGraphics2d::GetInstance()) {
    CMatrix2d* m = nullptr;
    CVector2d* t = nullptr;
    g2d->GetTransform(&m, &t);
    if (m != nullptr && t != nullptr) {
      a = m->GetAt(0) / 65536.0;
      b = m->GetAt(2) / 65536.0;
      c = m->GetAt(1) / 65536.0;
      d = m->GetAt(3) / 65536.0;
      tx = t->m_i / 65536.0;
      ty = t->m_j / 65536.0;
    }
  }
  const double det = a * d - b * c;
  if (det == 0) return false;
  const double corners[4][2] = {{0, 0}, {double(w), 0}, {0, double(h)}, {double(w), double(h)}};
  double minX = 0, minY = 0, maxX = 0, maxY = 0;
  for (int i = 0; i < 4; ++i) {
    const double px = corners[i][0] - tx;
    const double py = corners[i][1] - ty;
    const double ux = (d * px - b * py) / det;
    const double uy = (a * py - c * px) / det;
    if (i == 0 || ux < minX) minX = ux;
    if (i == 0 || ux > maxX) maxX = ux;
    if (i == 0 || uy < minY) minY = uy;
    if (i == 0 || uy > maxY) maxY = uy;
  }
  // Far beyond any 16-bit drawing coordinate; keeps the conversions defined.
  constexpr double kFar = 1099511627776.0;  // 2^40
  auto hold = [](double v) { return v < -kFar ? -kFar : (v > kFar ? kFar : v); };
  out->left = static_cast<i64>(std::floor(hold(minX))) - 1;
  out->top = static_cast<i64>(std::floor(hold(minY))) - 1;
  out->right = static_cast<i64>(std::ceil(hold(maxX))) + 1;
  out->bottom = static_cast<i64>(std::ceil(hold(maxY))) + 1;
  return true;
}

// The tiles [*first, *end) of a run of `count` tiles of size `size` whose
// first tile covers [origin, origin + size) that reach into [low, high).
void VisibleTiles(i64 origin, i64 size, i64 count, i64 low, i64 high, i64* first, i64* end) {
  *first = std::max<i64>(0, FloorDiv(low - origin, size));
  *end = std::min<i64>(count, CeilDiv(high - origin, size));
}

// The animation record of a loaded pair, or null when the pair is not
// loaded or the animation id is unknown (damaged movie or failed load).
const SG_Animation* FindAnimation(u8 archetype, u8 character, u8 animation) {
  SG_Home* home = SG_Home::GetInstance();
  if (home == nullptr || !home->IsInitialized() || !home->IsLoaded(archetype, character)) return nullptr;
  SG_Archetype* a = home->GetArchetype(archetype);
  if (a == nullptr || animation >= a->GetAnimationCount()) return nullptr;
  return a->GetAnimation(animation);
}

// A presenter on frame `frame` of the animation; false (nothing set) when
// the animation cannot be played.
bool SetUpPresenter(SG_Presenter* p, u8 archetype, u8 character, u8 animation, u8 frame) {
  const SG_Animation* anim = FindAnimation(archetype, character, animation);
  if (anim == nullptr || anim->m_frameCount == 0) return false;
  p->SetArchetypeCharacter(archetype, character);
  p->PlayAnimation(animation);
  if (frame != 0 && frame < anim->m_frameCount) p->SetFrame(frame);
  return true;
}

// Bounds of the animation's first frame; empty when it cannot be played.
CRect FirstFrameBounds(u8 archetype, u8 character, u8 animation) {
  CRect r;
  SG_Presenter p;
  if (SetUpPresenter(&p, archetype, character, animation, 0)) p.GetBounds(&r);
  return r;
}

// Queues the pair and runs the load queue until it reports that nothing is
// left (the queue is then idle, whatever failed); asserts "bSuccess" when
// the run reported a failure or the pair did not come in.
void LoadPair(SG_Home* home, u8 archetype, u8 character) {
  if (!home->IsInitialized() || archetype >= home->GetArchetypeCount()) {
    bool bSuccess = false;
    ASSERT(bSuccess);
    return;
  }
  home->QueueLoad(archetype, character);
  bool ok = true;
  while (home->ProcessQueue(SG_LoadSliceMs, &ok)) {
  }
  bool bSuccess = ok && home->IsLoaded(archetype, character);
  ASSERT(bSuccess);
}

// The frame shown at time t for the key at index k of a key array: the run
// of keys with the same archetype, character and animation up to k starts
// the animation, which loops over the movie time.
template <typename Key>
u8 FrameAt(const Key* keys, u32 k, u32 t) {
  const Key& key = keys[k];
  u32 runStart = key.time;
  for (u32 i = k; i > 0; --i) {
    const Key& before = keys[i - 1];
    if (before.archetype != key.archetype || before.character != key.character || before.animation != key.animation)
      break;
    runStart = before.time;
  }
  const SG_Animation* anim = FindAnimation(key.archetype, key.character, key.animation);
  if (anim == nullptr || anim->m_frameCount == 0 || anim->m_pDurations == nullptr) return 0;
  const u32 n = anim->m_frameCount;
  u32 e = t >= runStart ? t - runStart : 0;
  for (int pass = 0; pass < 2; ++pass) {
    u32 total = 0;
    for (u32 i = 0; i < n; ++i) {
      const u32 d = anim->m_pDurations[i];
      if (d >= e) return static_cast<u8>(i);
      e -= d;
      total += d;
    }
    // An animation of no duration at all shows its first frame.
    if (total == 0) return 0;
    e %= total;
  }
  return 0;
}

// Index of a key in its array.
template <typename Key>
u32 IndexOfKey(const movieVector<Key>& keys, const Key* key) {
  return static_cast<u32>(key - keys.GetData());
}

}  // namespace

// ---------------------------------------------------------------------------
// movieSprite

void movieSprite::Prepare() {
  SG_Home* home = SG_Home::GetInstance();
  if (home == nullptr) return;
  for (u32 i = 0; i < m_keys.GetCount(); ++i)
    LoadPair(home, m_keys.GetData()[i].archetype, m_keys.GetData()[i].character);
}

u8 movieSprite::GetFrameIndex(const movieSpriteKey* key, u32 t) const {
  if (key == nullptr || m_keys.GetCount() == 0 || key < m_keys.GetData() || key >= m_keys.GetData() + m_keys.GetCount())
    return 0;
  return FrameAt(m_keys.GetData(), IndexOfKey(m_keys, key), t);
}

void movieSprite::Evaluate(u32, u32 time) {
  const movieSpriteKey* a = nullptr;
  const movieSpriteKey* b = nullptr;
  FindKeysT(time, m_keys.GetData(), m_keys.GetCount(), &a, &b);
  if (m_pMovie == nullptr || !m_pMovie->IsEnabled() || a == nullptr || b == nullptr || a->visible == 0) {
    m_active = 0;
    return;
  }
  m_active = 1;
  const i32 f = GetKeyFraction(time, a, b);
  m_alpha = CMathFixed::Lerp(a->alpha, b->alpha, f);
  m_scale = CMathFixed::Lerp(a->scale, b->scale, f);
  m_rotation = CMathFixed::Lerp(a->rotation, b->rotation, f);
  m_archetype = a->archetype;
  m_character = a->character;
  m_animation = a->animation;
  m_frame = GetFrameIndex(a, time);

  const CRect ra = FirstFrameBounds(a->archetype, a->character, a->animation);
  const bool same = a->archetype == b->archetype && a->character == b->character && a->animation == b->animation;
  const CRect rb = same ? ra : FirstFrameBounds(b->archetype, b->character, b->animation);

  const i32 xa = ResolveX(a->flags & ~MoviePlace_CenterX, a->x, ra.w, m_parent);
  const i32 ya = ResolveY(a->flags & ~MoviePlace_CenterY, a->y, ra.h, m_parent);
  const i32 xb = ResolveX(b->flags & ~MoviePlace_CenterX, b->x, rb.w, m_parent);
  const i32 yb = ResolveY(b->flags & ~MoviePlace_CenterY, b->y, rb.h, m_parent);
  const i32 x = MovieLerpInt(xa, xb, f);
  const i32 y = MovieLerpInt(ya, yb, f);

  const i32 oxa = (a->flags & MoviePlace_CenterX) != 0 ? 0 : ra.x;
  const i32 oya = (a->flags & MoviePlace_CenterY) != 0 ? 0 : ra.y;
  const i32 oxb = (b->flags & MoviePlace_CenterX) != 0 ? 0 : rb.x;
  const i32 oyb = (b->flags & MoviePlace_CenterY) != 0 ? 0 : rb.y;
  const i32 ox = MovieLerpInt(oxa, oxb, f);
  const i32 oy = MovieLerpInt(oya, oyb, f);

  m_x = HoldI16(static_cast<i64>(x) - ox);
  m_y = HoldI16(static_cast<i64>(y) - oy);
  m_bounds.Set(HoldI16(static_cast<i64>(m_x) + ra.x), HoldI16(static_cast<i64>(m_y) + ra.y), ra.w, ra.h);
}

void movieSprite::Draw() {
  if (m_active == 0 || m_pMovie == nullptr) return;
  ICGraphics2d* g2d = ICGraphics2d::GetInstance();
  if (g2d == nullptr) return;
  SG_Presenter p;
  if (!SetUpPresenter(&p, m_archetype, m_character, m_animation, m_frame)) return;
  const bool translucent = m_alpha != 0x10000;
  g2d->PushState(G2dState_Blend);
  if (translucent) {
    g2d->Enable(G2dState_Blend);
    g2d->SetBlendFunction(G2dBlend_ConstAlphaInvConstAlphaAdd);
  }
  g2d->PushTransform();
  g2d->LoadIdentity();
  const i64 x = static_cast<i64>(m_pMovie->GetX()) + m_x;
  const i64 y = static_cast<i64>(m_pMovie->GetY()) + m_y;
  g2d->Translate(static_cast<i32>(static_cast<u32>(x) << 16), static_cast<i32>(static_cast<u32>(y) << 16));
  g2d->SetColor(static_cast<u32>(m_alpha), 0x10000, 0x10000, 0x10000);
  g2d->Rotate(m_rotation);
  g2d->Scale(m_scale, m_scale);
  p.Draw(0, 0);
  if (translucent) g2d->Disable(G2dState_Blend);
  g2d->PopState(G2dState_Blend);
  g2d->PopTransform();
}

// ---------------------------------------------------------------------------
// movieTiledSprite

void movieTiledSprite::Prepare() {
  SG_Home* home = SG_Home::GetInstance();
  if (home == nullptr) return;
  for (u32 i = 0; i < m_keys.GetCount(); ++i)
    LoadPair(home, m_keys.GetData()[i].archetype, m_keys.GetData()[i].character);
}

u8 movieTiledSprite::GetFrameIndex(const movieTiledSpriteKey* key, u32 t) const {
  if (key == nullptr || m_keys.GetCount() == 0 || key < m_keys.GetData() || key >= m_keys.GetData() + m_keys.GetCount())
    return 0;
  return FrameAt(m_keys.GetData(), IndexOfKey(m_keys, key), t);
}

void movieTiledSprite::Evaluate(u32, u32 time) {
  const movieTiledSpriteKey* a = nullptr;
  const movieTiledSpriteKey* b = nullptr;
  FindKeysT(time, m_keys.GetData(), m_keys.GetCount(), &a, &b);
  if (m_pMovie == nullptr || !m_pMovie->IsEnabled() || a == nullptr || b == nullptr || a->visible == 0) {
    m_active = 0;
    return;
  }
  m_active = 1;
  m_archetype = a->archetype;
  m_character = a->character;
  m_animation = a->animation;
  const i32 f = GetKeyFraction(time, a, b);
  const CRect r = FirstFrameBounds(a->archetype, a->character, a->animation);
  const i32 wa = ScaleWidth(a->flags, a->width, r.w);
  const i32 wb = ScaleWidth(b->flags, b->width, r.w);
  const i32 ha = ScaleHeight(a->flags, a->height, r.h);
  const i32 hb = ScaleHeight(b->flags, b->height, r.h);
  m_w = HoldI16(MovieLerpInt(wa, wb, f));
  m_h = HoldI16(MovieLerpInt(ha, hb, f));
  m_x = HoldI16(MovieLerpInt(ResolveX(a->flags, a->x, wa, m_parent), ResolveX(b->flags, b->x, wb, m_parent), f));
  m_y = HoldI16(MovieLerpInt(ResolveY(a->flags, a->y, ha, m_parent), ResolveY(b->flags, b->y, hb, m_parent), f));
  m_reservedValue = CMathFixed::Lerp(a->reservedValue, b->reservedValue, f);
  m_scrollX = CMathFixed::Lerp(a->scrollX, b->scrollX, f);
  m_scrollY = CMathFixed::Lerp(a->scrollY, b->scrollY, f);
  m_frame = GetFrameIndex(a, time);
}

void movieTiledSprite::Draw() {
  if (m_active == 0 || m_pMovie == nullptr) return;
  SG_Presenter p;
  if (!SetUpPresenter(&p, m_archetype, m_character, m_animation, m_frame)) return;
  CRect t;
  p.GetBounds(&t);
  // A tile without size would never cover the area.
  if (t.w <= 0 || t.h <= 0) return;
  const i64 tw = t.w;
  const i64 th = t.h;
  const i64 px = (0x10000 - static_cast<i64>(m_scrollX)) & 0xFFFF;
  const i64 py = (0x10000 - static_cast<i64>(m_scrollY)) & 0xFFFF;
  const i64 columns = m_w / tw + (m_w % tw != 0 ? 1 : 0) + (px != 0 ? 1 : 0);
  const i64 rows = m_h / th + (m_h % th != 0 ? 1 : 0) + (py != 0 ? 1 : 0);
  const i64 x0 = static_cast<i64>(m_x) - t.x + FloorDiv(-(px * tw), 0x10000) + m_pMovie->GetX();
  const i64 y0 = static_cast<i64>(m_y) - t.y + FloorDiv(-(py * th), 0x10000) + m_pMovie->GetY();
  // No clipping to the area: the last column and row may reach past it. Only
  // the tiles that reach the target surface are drawn, so a large area of
  // small tiles costs no more than the tiles the screen can show.
  VisibleBox box;
  if (!GetVisibleBox(&box)) return;
  i64 c0, c1, r0, r1;
  VisibleTiles(x0 + t.x, tw, columns, box.left, box.right, &c0, &c1);
  VisibleTiles(y0 + t.y, th, rows, box.top, box.bottom, &r0, &r1);
  for (i64 r = r0; r < r1; ++r) {
    for (i64 c = c0; c < c1; ++c) p.Draw(static_cast<i32>(x0 + c * tw), static_cast<i32>(y0 + r * th));
  }
}
