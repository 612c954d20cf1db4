/*
 * Plays one animation of an archetype and character held by the shared SG_Home, stepping a
 * millisecond clock through per-frame time windows. SetArchetypeCharacter picks the ids,
 * SetAnimation caches the frame count and total duration and restarts forward at frame 0, and then
 * Update, SetFrame, Reverse and Restart move the clock. Each method that needs the animation
 * record fetches it again through GetAnimationRecord, which yields null unless an animation is set
 * and the home has the pair loaded. Draw, GetBounds and HitTest each run RenderFrame in one pass
 * between a setup call and a result call on the home's shared draw state.
 */
#include "SG_Presenter.h"

#include "CSingleton.h"
#include "Debug.h"
#include "ICGraphics.h"
#include "CRenderSurface.h"
#include "SG_Home.h"

namespace {

// Ids are stored as u8, so anything outside 0..255 would be truncated.
bool InByteRange(i32 id) { return id >= 0 && id < 256; }

// Clamps to the i16 maximum so a large surface side cannot wrap negative, e.g. 40000 becomes
// 32767.
i16 HoldI16(u32 v) { return static_cast<i16>(v > 32767 ? 32767 : v); }

}  // namespace

SG_Presenter::SG_Presenter()
    : m_hitAreaOnly(0),
      m_scale(1000),
      m_scaleEnabled(0),
      m_archetypeID(0),
      m_characterID(0),
      m_animationID(0),
      m_transform(0),
      m_x(0),
      m_y(0),
      m_hookFlags(0),
      m_hasAnimation(0),
      m_loop(0),
      m_direction(0),
      m_time(0),
      m_frameWindowStart(0),
      m_frameWindowEnd(0),
      m_frameCount(0),
      m_currentFrame(0),
      m_totalDuration(0) {
  // Presenters share the one home: make sure it exists.
  SG_Home::GetInstance();
}

// Delegates first so every field is initialised before the ids are checked and set.
SG_Presenter::SG_Presenter(i32 archetypeID, i32 characterID) : SG_Presenter() {
  SetArchetypeCharacter(archetypeID, characterID);
}

SG_Home* SG_Presenter::Home() { return static_cast<SG_Home*>(CSingleton::Find(ClassId_SG_Home)); }

void SG_Presenter::SetArchetypeCharacter(i32 archetypeID, i32 characterID) {
  const bool archetypeOk = InByteRange(archetypeID);
  const bool characterOk = InByteRange(characterID);
  ASSERT_TEXT(archetypeOk, "( archetypeID >= 0 ) && ( archetypeID < 256 )");
  ASSERT_TEXT(characterOk, "( characterID >= 0 ) && ( characterID < 256 )");
  // With an invalid id the presenter keeps its previous ids and animation.
  if (!archetypeOk || !characterOk) return;
  // Animation ids belong to the archetype: a new character of the same
  // archetype keeps the animation and its clock (the HUD switches looks that
  // way); a new archetype needs its animation set again.
  if (m_archetypeID != archetypeID) m_hasAnimation = 0;
  m_archetypeID = static_cast<u8>(archetypeID);
  m_characterID = static_cast<u8>(characterID);
}

const SG_Animation* SG_Presenter::GetAnimationRecord() const {
  if (!m_hasAnimation) return nullptr;
  SG_Home* home = Home();
  if (home == nullptr || !home->IsInitialized() || !home->IsLoaded(m_archetypeID, m_characterID)) return nullptr;
  if (!home->sgDebugCheckAnimationID(m_archetypeID, m_animationID)) return nullptr;
  return home->GetArchetype(m_archetypeID)->GetAnimation(m_animationID);
}

bool SG_Presenter::IsViable() const { return GetAnimationRecord() != nullptr; }

// A missing table or an out-of-range index counts as zero length, so sums and windows simply skip
// such frames.
i32 SG_Presenter::Duration(const SG_Animation* animation, u32 i) {
  if (animation == nullptr || i >= animation->m_frameCount || animation->m_pDurations == nullptr) return 0;
  return animation->m_pDurations[i];
}

void SG_Presenter::SetAnimation(i32 animationID, bool loop, u8 transform) {
  SG_Home* home = Home();
  const bool loaded = home != nullptr && home->sgDebugCheckIsLoadedArchetypeCharacter(m_archetypeID, m_characterID);
  ASSERT_TEXT(loaded, "m_pSGHome->sgDebugCheckIsLoadedArchetypeCharacter( m_archetypeID, m_characterID )");
  const bool known = home != nullptr && home->sgDebugCheckAnimationID(m_archetypeID, animationID);
  ASSERT_TEXT(known, "m_pSGHome->sgDebugCheckAnimationID( m_archetypeID, animationID )");
  if (!loaded || !known) return;
  const SG_Animation* animation = home->GetArchetype(m_archetypeID)->GetAnimation(static_cast<u32>(animationID));
  if (animation == nullptr) return;
  m_animationID = static_cast<u16>(animationID);
  m_hasAnimation = 1;
  m_frameCount = animation->m_frameCount;
  i32 total = 0;
  // Durations 100, 50 and 150 give a total of 300, which the backward windows and looping rely on.
  for (u32 i = 0; i < m_frameCount; ++i) total += Duration(animation, i);
  m_totalDuration = total;
  m_loop = loop ? 1 : 0;
  // ResetWindow reads m_frameCount and m_totalDuration, so those must be set before the restart.
  Restart(1);
  SetTransform(transform);
}

void SG_Presenter::PlayAnimation(i32 animationID) { SetAnimation(animationID, m_loop != 0, m_transform); }

void SG_Presenter::PlayAnimationLoop(i32 animationID, bool loop) { SetAnimation(animationID, loop, m_transform); }

void SG_Presenter::SetTransform(u8 transform) {
  const SG_Animation* animation = GetAnimationRecord();
  ASSERT_TEXT(animation != nullptr, "IsViable()");
  // Only the low three bits are kept, while the check below tests the unmasked value.
  m_transform = static_cast<u8>(transform & 7);
  ASSERT_TEXT(animation == nullptr || SquareTransform::BitFieldContainsTransform(animation->transformsSupported, transform),
              "SquareTransform::BitFieldContainsTransform( GetAnimation().transformsSupported, transform )");
}

// Forward windows run from start to end upward and backward ones downward: with 100, 50 and 150
// going backward, frame 2 spans 300 down to 150.
void SG_Presenter::ResetWindow(const SG_Animation* animation, bool forward) {
  if (m_frameCount == 0) {
    m_currentFrame = 0;
    m_frameWindowStart = 0;
    m_frameWindowEnd = 0;
    return;
  }
  if (forward) {
    m_currentFrame = 0;
    m_frameWindowStart = 0;
    m_frameWindowEnd = Duration(animation, 0);
  } else {
    m_currentFrame = static_cast<u8>(m_frameCount - 1);
    m_frameWindowStart = m_totalDuration;
    m_frameWindowEnd = m_totalDuration - Duration(animation, m_currentFrame);
  }
}

void SG_Presenter::Restart(i32 direction) {
  const bool forward = direction == 1;
  ResetWindow(GetAnimationRecord(), forward);
  m_time = m_frameWindowStart;
  m_direction = forward ? 1 : -1;
}

// Swaps the window ends and flips the direction without moving the time or the frame.
void SG_Presenter::Reverse() {
  const i32 start = m_frameWindowStart;
  m_frameWindowStart = m_frameWindowEnd;
  m_frameWindowEnd = start;
  m_direction = static_cast<i8>(-m_direction);
}

bool SG_Presenter::IsFinished() const {
  ASSERT_TEXT(IsViable(), "IsViable()");
  if (m_loop || m_frameCount == 0 || m_direction == 0) return false;
  const u32 last = m_direction > 0 ? m_frameCount - 1u : 0u;
  // Forward, the last window ends at the total; backward, frame 0 ends at 0, which is where Update
  // parks the clock.
  return m_currentFrame == last && m_time == m_frameWindowEnd;
}

bool SG_Presenter::Update(u32 elapsedMs) {
  const SG_Animation* animation = GetAnimationRecord();
  ASSERT_TEXT(animation != nullptr, "IsViable()");
  if (animation == nullptr) return false;
  // Nothing to step: no frames, a frame index a copied timing left beyond
  // them, or a looping animation of no length (it would wrap for ever).
  if (m_frameCount == 0 || m_currentFrame >= m_frameCount || m_direction == 0) return false;
  if (m_loop && m_totalDuration <= 0) return false;
  if (IsFinished() || elapsedMs == 0) return false;

  const bool forward = m_direction > 0;
  const i32 step = forward ? 1 : -1;
  const u32 last = forward ? m_frameCount - 1u : 0u;
  const i64 total = m_totalDuration;
  // Backward play subtracts the elapsed time, so the clock counts down towards 0.
  i64 time = static_cast<i64>(m_time) + (forward ? static_cast<i64>(elapsedMs) : -static_cast<i64>(elapsedMs));
  for (;;) {
    // Still inside the current frame's window: store the time and report not finished.
    if (forward ? time < m_frameWindowEnd : time > m_frameWindowEnd) {
      m_time = static_cast<i32>(time);
      return false;
    }
    // With 100, 50 and 150 and 170 ms from 0, the window moves to 100..150 and then to 150..300,
    // leaving frame 2 at time 170.
    if (m_currentFrame != last) {
      m_currentFrame = static_cast<u8>(m_currentFrame + step);
      m_frameWindowStart = m_frameWindowEnd;
      m_frameWindowEnd += step * Duration(animation, m_currentFrame);
      continue;
    }
    if (m_loop) {
      // Going forward, 320 with a total of 300 becomes 20. Going backward, the total is added
      // instead.
      time -= step * total;
      // Whole further turns are taken at once: each would only move the
      // time by the total again.
      if (forward && time >= total) {
        time %= total;
      } else if (!forward && time <= 0) {
        // Going backward, -350 becomes 300 - 50 = 250, always landing in (0, total].
        time = total - ((-time) % total);
      }
      ResetWindow(animation, forward);
      continue;
    }
    // A non-looping animation stops exactly at its end; true means this call reached the end.
    m_time = forward ? m_totalDuration : 0;
    return true;
  }
}

bool SG_Presenter::SetFrame(u32 frameIndex) {
  const SG_Animation* animation = GetAnimationRecord();
  ASSERT_TEXT(animation != nullptr, "IsViable()");
  if (animation == nullptr) return false;
  // A direction of 0 counts as forward.
  const bool forward = m_direction >= 0;
  Restart(forward ? 1 : -1);
  u32 sum = 0;
  if (forward) {
    // Frames from the count on add nothing: SetFrame(count) runs the whole
    // animation (the last frame of a finished one, or the start again).
    const u32 n = frameIndex < m_frameCount ? frameIndex : m_frameCount;
    // Sums the frames before frameIndex, so index 2 gives 150. That is the end of frame 1's
    // window, so Update moves on to frame 2.
    for (u32 i = 0; i < n; ++i) sum += static_cast<u32>(Duration(animation, i));
  } else {
    // From the last frame down to the one after frameIndex; none at all for
    // an animation without frames.
    for (u64 i = m_frameCount; i > static_cast<u64>(frameIndex) + 1u; --i) {
      sum += static_cast<u32>(Duration(animation, static_cast<u32>(i - 1u)));
    }
  }
  // A sum of 0 leaves the restarted state, because Update ignores zero elapsed time.
  return Update(sum);
}

// The animation id, loop flag and total stay this presenter's own, so the copied frame index may
// lie beyond its frames; Update checks for that.
void SG_Presenter::CopyTiming(const SG_Presenter& other) {
  m_direction = other.m_direction;
  m_time = other.m_time;
  m_frameWindowStart = other.m_frameWindowStart;
  m_frameWindowEnd = other.m_frameWindowEnd;
  m_frameCount = other.m_frameCount;
  m_currentFrame = other.m_currentFrame;
}

void SG_Presenter::Draw(i32 x, i32 y) {
  ASSERT_TEXT(IsViable(), "IsViable()");
  if (!IsViable()) return;
  ICGraphics* graphics = ICGraphics::GetInstance();
  CRenderSurface* target = graphics != nullptr ? graphics->GetTargetSurface() : nullptr;
  if (target == nullptr) return;  // nothing to draw into
  u32 w = 0;
  u32 h = 0;
  if (!target->GetSize(&w, &h)) return;
  // The clip is the whole target surface, starting at its origin.
  const CRect clip = CRect::CRectXYWH(0, 0, HoldI16(w), HoldI16(h));
  SG_DrawState& state = Home()->GetDrawState();
  // The offset is added in 64 bits and then narrowed to i32.
  state.BeginDraw(static_cast<i32>(static_cast<i64>(x) + m_x), static_cast<i32>(static_cast<i64>(y) + m_y), &clip);
  RenderFrame(SG_Pass_Draw);
  state.EndDraw();
}

void SG_Presenter::GetBounds(CRect* out) {
  ASSERT_TEXT(IsViable(), "IsViable()");
  if (out == nullptr) return;
  if (!IsViable()) {
    out->InitEmpty();
    return;
  }
  SG_DrawState& state = Home()->GetDrawState();
  // Bounds are cleared first so only this frame's bounds pass contributes to them.
  state.ResetBounds();
  RenderFrame(SG_Pass_Bounds);
  state.GetBounds(m_x, m_y, out);
}

i16 SG_Presenter::HitTest(const CRect& r) {
  ASSERT_TEXT(IsViable(), "IsViable()");
  if (!IsViable()) return -1;
  SG_DrawState& state = Home()->GetDrawState();
  // The query is moved into the presenter's own space by subtracting its offset. The draw state's
  // hit comes back, or -1 when there is no record.
  state.SetHitQuery(r.x - m_x, r.y - m_y, r.w, r.h);
  RenderFrame(SG_Pass_HitTest);
  return state.GetHit();
}
