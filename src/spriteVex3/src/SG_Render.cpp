/*
 * Renders a presenter's current animation frame for one pass (draw, hit test, or any other pass,
 * which gathers bounds). Optional callbacks at frame, layer and sprite level go through one global
 * hook table. RenderFrame maps the clock's frame index to an archetype frame and walks its layer
 * placements, and each layer's sprite placements, from last to first. The home resolves each
 * sprite placement into at most two sprites, which are offset, transformed, optionally scaled,
 * then drawn, hit-tested or added to bounds in the home's shared draw state. A begin hook that
 * returns true skips its element, and the presenter's hook flags choose which hooks run.
 */
#include "SG_Render.h"

#include "Debug.h"
#include "SG_Home.h"
#include "SG_Presenter.h"

namespace {

SG_Hooks g_hooks;

// value x scale / 1000, truncated toward zero.
i32 ScaleValue(i32 value, u32 scale) { return static_cast<i32>(static_cast<i64>(value) * scale / 1000); }

}  // namespace

// A null argument resets the table to a default-constructed SG_Hooks.
void SG_SetHooks(const SG_Hooks* hooks) { g_hooks = hooks != nullptr ? *hooks : SG_Hooks(); }

const SG_Hooks& SG_GetHooks() { return g_hooks; }

bool SG_HookFrameBegin(u32 pass, SG_Presenter* presenter, u16 frameID) {
  // Begin hooks return true to skip the element; without a callback the result is false and
  // rendering goes on.
  return g_hooks.frameBegin != nullptr && g_hooks.frameBegin(pass, presenter, frameID);
}

void SG_HookFrameEnd(u32 pass, SG_Presenter* presenter, u16 frameID) {
  if (g_hooks.frameEnd != nullptr) g_hooks.frameEnd(pass, presenter, frameID);
}

bool SG_HookLayerBegin(u32 pass, SG_Presenter* presenter, u16 frameID, u16 layerID) {
  return g_hooks.layerBegin != nullptr && g_hooks.layerBegin(pass, presenter, frameID, layerID);
}

void SG_HookLayerEnd(u32 pass, SG_Presenter* presenter, u16 frameID, u16 layerID) {
  if (g_hooks.layerEnd != nullptr) g_hooks.layerEnd(pass, presenter, frameID, layerID);
}

bool SG_HookSprite(u32 pass, SG_Presenter* presenter, u16 frameID, u16 layerID, u16 spriteID, i32 x, i32 y) {
  return g_hooks.sprite != nullptr && g_hooks.sprite(pass, presenter, frameID, layerID, spriteID, x, y);
}

void SG_HookSpriteDrawn(u32 pass, SG_Presenter* presenter, u16 frameID, u16 layerID, u16 spriteID, i32 x, i32 y) {
  if (g_hooks.spriteDrawn != nullptr) g_hooks.spriteDrawn(pass, presenter, frameID, layerID, spriteID, x, y);
}

void SG_Presenter::RenderFrame(u32 pass) {
  SG_Home* home = Home();
  const bool initialised = home != nullptr && home->sgDebugCheckInitialized();
  ASSERT_TEXT(initialised, "m_pSGHome->sgDebugCheckInitialized()");
  if (!initialised) return;
  const bool loaded = home->sgDebugCheckIsLoadedArchetypeCharacter(m_archetypeID, m_characterID);
  ASSERT_TEXT(loaded, "m_pSGHome->sgDebugCheckIsLoadedArchetypeCharacter( m_archetypeID, m_characterID )");
  if (!loaded) return;
  const SG_Archetype* archetype = home->GetArchetype(m_archetypeID);
  const SG_Animation* animation = GetAnimationRecord();
  if (archetype == nullptr || animation == nullptr) return;
  // The current frame index comes from the clock (or a copied timing); it
  // must name one of this animation's frames, and that frame one of the
  // archetype's.
  if (m_currentFrame >= animation->m_frameCount || animation->m_pFrameIDs == nullptr) return;
  const u16 frameID = animation->m_pFrameIDs[m_currentFrame];
  if (frameID >= archetype->frameCount) return;
  const SG_Frame* frame = archetype->GetFrame(frameID);
  if (frame == nullptr) return;

  // A true return skips the whole frame, including the frame-end hook.
  if ((m_hookFlags & SG_HookFlag_FrameBegin) && SG_HookFrameBegin(pass, this, frameID)) return;

  SG_DrawState& state = home->GetDrawState();
  // Valid sprite ids run from 0 up to the image sprite count plus the rect sprite count, summed in
  // 32 bits.
  const u32 spriteLimit = static_cast<u32>(home->GetImagespriteCount()) + home->GetRectspriteCount();
  // The post-decrement test visits indices count-1 down to 0 and does nothing when the count is 0.
  for (u32 li = frame->m_placementCount; li-- > 0;) {
    const SG_Placement* lp = frame->GetPlacement(li);
    if (lp == nullptr || lp->m_id >= archetype->layerCount) continue;
    const u16 layerID = lp->m_id;
    const SG_Layer* layer = archetype->GetLayer(layerID);
    if (layer == nullptr) continue;
    // A true return skips this layer and its layer-end hook.
    if ((m_hookFlags & SG_HookFlag_LayerBegin) && SG_HookLayerBegin(pass, this, frameID, layerID)) continue;

    for (u32 si = layer->m_placementCount; si-- > 0;) {
      const SG_Placement* sp = layer->GetPlacement(si);
      if (sp == nullptr) continue;
      // The resolution lives in the draw state's buffers until the next
      // one: keep a copy.
      const SG_ResolvedSprite* list = nullptr;
      const u32 count = home->ResolveSprite(m_archetypeID, m_characterID, sp->m_id, &list);
      SG_ResolvedSprite resolved[2];
      // At most two resolved sprites are used and any beyond two are dropped; a null list yields
      // none.
      const u32 n = list != nullptr ? (count < 2 ? count : 2) : 0;
      for (u32 k = 0; k < n; ++k) resolved[k] = list[k];

      for (u32 k = 0; k < n; ++k) {
        // The id is cut to 16 bits before the range check.
        const u16 id = static_cast<u16>(resolved[k].spriteID);
        if (id >= spriteLimit) continue;  // names no sprite of the database
        // The position sums the layer offset, the sprite offset and the resolved offset, for
        // example 10 + 5 + (-2) = 13.
        i32 x = static_cast<i32>(lp->m_x) + sp->m_x + resolved[k].dx;
        i32 y = static_cast<i32>(lp->m_y) + sp->m_y + resolved[k].dy;
        u32 sw = 0;
        u32 sh = 0;
        home->GetSpriteSize(id, &sw, &sh);
        i32 w = static_cast<i32>(sw);
        i32 h = static_cast<i32>(sh);
        // The transform runs before scaling, so the scale applies to the transformed rectangle.
        SquareTransform::ApplyToRect(m_transform, x, y, w, h);
        if (m_scaleEnabled) {
          x = ScaleValue(x, m_scale);
          y = ScaleValue(y, m_scale);
          w = ScaleValue(w, m_scale);
          h = ScaleValue(h, m_scale);
        }
        // A true return skips both the pass action and the sprite-drawn hook.
        if ((m_hookFlags & SG_HookFlag_Sprite) && SG_HookSprite(pass, this, frameID, layerID, id, x, y)) continue;
        if (pass == SG_Pass_Draw) {
          home->DrawSprite(x, y, w, h, id, m_transform, m_scale, m_scaleEnabled != 0);
        } else if (pass == SG_Pass_HitTest) {
          // In hit-area-only mode, only sprites that the home marks as hit areas are tested.
          if (!m_hitAreaOnly || home->IsHitAreaSprite(id)) state.TestHit(x, y, w, h, id);
        } else {
          state.AddBounds(x, y, w, h);
        }
        if (m_hookFlags & SG_HookFlag_SpriteDrawn) SG_HookSpriteDrawn(pass, this, frameID, layerID, id, x, y);
      }
    }
    if (m_hookFlags & SG_HookFlag_LayerEnd) SG_HookLayerEnd(pass, this, frameID, layerID);
  }
  // This hook runs even when every layer was skipped.
  if (m_hookFlags & SG_HookFlag_FrameEnd) SG_HookFrameEnd(pass, this, frameID);
}
