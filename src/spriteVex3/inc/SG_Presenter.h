#pragma once
// SG_Presenter: plays one animation of one (archetype, character) pair of
// SG_Home. It keeps the animation's clock, its direction and loop mode, the
// current frame, a whole-presenter square transform and a screen position,
// and offers three uses of the current frame, all through the render pass
// (SG_Render.h): draw it, measure its bounds, hit-test it.
//
// Typical use (the pair queued and loaded in SG_Home first):
//   SG_Presenter p(3, 0);
//   p.PlayAnimationLoop(2, true);
//   p.SetPosition(40, 60);
//   each tick: p.Update(dtMs);  each paint: p.DrawAtPosition();
//
// Presenters are small owned objects; many share the one SG_Home. Every
// operation that needs the pair asserts "IsViable()" and then does nothing
// (or answers "nothing") when the presenter is not viable, so a presenter
// whose pair was unloaded is inert rather than dangerous.
//
// Times are milliseconds. The clock, the frame window and the total length
// are kept in 32 bits, so animations longer than 65535 ms play correctly.
#include "CRect.h"
#include "SvTypes.h"

class SG_Home;
struct SG_Animation;

// Hook flags (SG_Presenter::SetHookFlags): which gameplay hooks the render
// pass calls (SG_Render.h).
enum : u8 {
  SG_HookFlag_FrameBegin = 0x01,
  SG_HookFlag_FrameEnd = 0x02,
  SG_HookFlag_LayerBegin = 0x04,
  SG_HookFlag_LayerEnd = 0x08,
  SG_HookFlag_Sprite = 0x10,
  SG_HookFlag_SpriteDrawn = 0x20,
};

class SG_Presenter {
 public:
  // Archetype and character 0, no animation, transform 0, position (0, 0),
  // no hooks, scale 1000 (off), hit tests on every sprite.
  SG_Presenter();
  // The same, then SetArchetypeCharacter.
  SG_Presenter(i32 archetypeID, i32 characterID);

  // Asserts both ids are 0..255 and stores them (an id outside that range
  // is not stored). The pair need not be loaded yet. Another character of
  // the same archetype keeps the animation and the clock; another archetype
  // needs its animation set again.
  void SetArchetypeCharacter(i32 archetypeID, i32 characterID);

  // The home is initialised, the pair is loaded and an animation of it is
  // set.
  bool IsViable() const;

  // Plays the animation of the pair from its first frame forward, with the
  // loop flag and the square transform (0..7). Asserts that the pair is
  // loaded and the animation exists; when either is not so the presenter is
  // left as it was.
  void SetAnimation(i32 animationID, bool loop, u8 transform);
  // SetAnimation keeping the current loop flag and transform.
  void PlayAnimation(i32 animationID);
  // SetAnimation keeping the current transform.
  void PlayAnimationLoop(i32 animationID, bool loop);

  // Stores the transform (its low three bits); asserts that the presenter is
  // viable and that the animation supports the transform (an unsupported one
  // is stored all the same).
  void SetTransform(u8 transform);
  u8 GetTransform() const { return m_transform; }

  void SetLoop(bool loop) { m_loop = loop ? 1 : 0; }
  bool GetLoop() const { return m_loop != 0; }
  void SetPosition(i16 x, i16 y) {
    m_x = x;
    m_y = y;
  }
  void SetX(i16 x) { m_x = x; }
  void SetY(i16 y) { m_y = y; }
  i16 GetX() const { return m_x; }
  i16 GetY() const { return m_y; }
  void SetHookFlags(u8 flags) { m_hookFlags = flags; }
  u8 GetHookFlags() const { return m_hookFlags; }

  // Hit tests consider only hit-area rectangle sprites (colour 0xFFFFFFFF).
  void SetHitAreaOnly(bool only) { m_hitAreaOnly = only ? 1 : 0; }
  bool GetHitAreaOnly() const { return m_hitAreaOnly != 0; }
  // Scale in per mille (1000 = 1.0). When enabled the render pass scales
  // sprite positions and sizes; images are drawn scaled either way.
  void SetScale(u16 perMille, bool enabled) {
    m_scale = perMille;
    m_scaleEnabled = enabled ? 1 : 0;
  }
  u16 GetScale() const { return m_scale; }
  bool IsScaleEnabled() const { return m_scaleEnabled != 0; }

  // Starts the animation again: +1 from the first frame forward, any other
  // value from the last frame backward.
  void Restart(i32 direction);
  // Turns the presenter around where it stands: the frame window's start
  // and end swap and the direction is negated.
  void Reverse();

  // Advances the clock by elapsedMs in the current direction; true exactly
  // on the call in which a non-looping animation reaches its end. A looping
  // animation of no length (all durations 0) does not advance.
  bool Update(u32 elapsedMs);
  // Not looping, on the last frame of the direction, and the time at the
  // frame window's end.
  bool IsFinished() const;
  // Restarts in the current direction and advances to the start of frame
  // frameIndex; returns what Update returned. Going forward an index at or
  // beyond the frame count runs the whole animation: a non-looping one ends
  // on its last frame (true), a looping one starts again; going backward it
  // stays at the start.
  bool SetFrame(u32 frameIndex);
  // Copies direction, time, frame window, frame count and current frame
  // from other, so that presenters of equal animations run in step.
  void CopyTiming(const SG_Presenter& other);

  // Draws the current frame at the presenter's position offset by (x, y),
  // clipped to the current render target (nothing without one).
  void Draw(i32 x, i32 y);
  void DrawAtPosition() { Draw(0, 0); }
  // The union of the current frame's sprite rectangles at the presenter's
  // position (the Draw offset plays no part). Runs the bounds pass, so the
  // per-sprite hook sees the sprites. {0, 0, 0, 0} when not viable.
  void GetBounds(CRect* out);
  // The id of the topmost sprite whose rectangle overlaps r (in the same
  // coordinates as the position), or -1.
  i16 HitTest(const CRect& r);

  // The walk over the current frame (SG_Pass_Draw, SG_Pass_HitTest, any
  // other value measures); defined in SG_Render.cpp.
  void RenderFrame(u32 pass);

  // ---- state ----
  u8 GetArchetypeID() const { return m_archetypeID; }
  u8 GetCharacterID() const { return m_characterID; }
  u16 GetAnimationID() const { return m_animationID; }
  i8 GetDirection() const { return m_direction; }
  i32 GetTime() const { return m_time; }
  i32 GetFrameWindowStart() const { return m_frameWindowStart; }
  i32 GetFrameWindowEnd() const { return m_frameWindowEnd; }
  u8 GetFrameCount() const { return m_frameCount; }
  u8 GetCurrentFrame() const { return m_currentFrame; }
  i32 GetTotalDuration() const { return m_totalDuration; }

 private:
  // The current animation's record while the presenter is viable, else
  // NULL. Looked up at each use, so a pair that was unloaded and loaded
  // again is never read through a stale pointer.
  const SG_Animation* GetAnimationRecord() const;
  // Duration of frame i of the animation; 0 beyond its frames.
  static i32 Duration(const SG_Animation* animation, u32 i);
  // Puts the window on the first frame of the direction (time untouched).
  void ResetWindow(const SG_Animation* animation, bool forward);
  // The home singleton as it is now (NULL when there is none): looked up at
  // each use, so a presenter that outlives the home never reaches a
  // destroyed one.
  static SG_Home* Home();

  u8 m_hitAreaOnly;
  u16 m_scale;
  u8 m_scaleEnabled;
  u8 m_archetypeID;
  u8 m_characterID;
  u16 m_animationID;
  u8 m_transform;
  i16 m_x;
  i16 m_y;
  u8 m_hookFlags;
  u8 m_hasAnimation;
  u8 m_loop;
  i8 m_direction;
  i32 m_time;
  i32 m_frameWindowStart;
  i32 m_frameWindowEnd;
  u8 m_frameCount;
  u8 m_currentFrame;
  i32 m_totalDuration;
};
