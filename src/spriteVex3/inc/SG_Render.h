#pragma once
// The render pass over a presenter's current frame (SG_Presenter::RenderFrame)
// and the six hooks through which the gameplay takes part in it.
//
// One walk serves three passes: SG_Pass_Draw draws the frame through the
// home's draw state, SG_Pass_HitTest tests it against the draw state's hit
// query, and any other pass measures it into the bounds accumulator. The
// walk visits the frame's layers from the last placement to the first, and
// each layer's sprites likewise, so entry 0 ends on top. Every sprite is
// resolved through the character's spritemap, moved by the presenter's
// square transform and, when the presenter's scale is enabled, scaled.
//
// Hooks are called only when the presenter's hook flag for them is set
// (SG_HookFlag_* in SG_Presenter.h):
//   SG_HookFrameBegin   before the layers; true: nothing more of the frame
//   SG_HookFrameEnd     after the last layer
//   SG_HookLayerBegin   before a layer's sprites; true: the layer is skipped
//                       (and its SG_HookLayerEnd)
//   SG_HookLayerEnd     after a layer's sprites
//   SG_HookSprite       before the pass's own step for a resolved sprite;
//                       true: the hook dealt with it (the step and
//                       SG_HookSpriteDrawn are skipped)
//   SG_HookSpriteDrawn  after the pass's own step
// x and y are the sprite's position relative to the presenter's position
// (after transform and scale, without the draw origin). The default hooks
// do nothing and return false; the gameplay installs its own with
// SG_SetHooks. A hook may draw, but must not start another walk: the draw
// state is shared.
#include "SvTypes.h"

class SG_Presenter;

typedef bool (*SG_FrameBeginHook)(u32 pass, SG_Presenter* presenter, u16 frameID);
typedef void (*SG_FrameEndHook)(u32 pass, SG_Presenter* presenter, u16 frameID);
typedef bool (*SG_LayerBeginHook)(u32 pass, SG_Presenter* presenter, u16 frameID, u16 layerID);
typedef void (*SG_LayerEndHook)(u32 pass, SG_Presenter* presenter, u16 frameID, u16 layerID);
typedef bool (*SG_SpriteHook)(u32 pass, SG_Presenter* presenter, u16 frameID, u16 layerID, u16 spriteID, i32 x, i32 y);
typedef void (*SG_SpriteDrawnHook)(u32 pass, SG_Presenter* presenter, u16 frameID, u16 layerID, u16 spriteID, i32 x,
                                   i32 y);

// A set of hooks; a NULL member stands for the default of that hook.
struct SG_Hooks {
  SG_FrameBeginHook frameBegin = nullptr;
  SG_FrameEndHook frameEnd = nullptr;
  SG_LayerBeginHook layerBegin = nullptr;
  SG_LayerEndHook layerEnd = nullptr;
  SG_SpriteHook sprite = nullptr;
  SG_SpriteDrawnHook spriteDrawn = nullptr;
};

// Installs the hooks (copied); NULL puts every default back.
void SG_SetHooks(const SG_Hooks* hooks);
// The installed hooks (NULL members: defaults).
const SG_Hooks& SG_GetHooks();

// The hooks the render pass calls: the installed one, or the default.
bool SG_HookFrameBegin(u32 pass, SG_Presenter* presenter, u16 frameID);
void SG_HookFrameEnd(u32 pass, SG_Presenter* presenter, u16 frameID);
bool SG_HookLayerBegin(u32 pass, SG_Presenter* presenter, u16 frameID, u16 layerID);
void SG_HookLayerEnd(u32 pass, SG_Presenter* presenter, u16 frameID, u16 layerID);
bool SG_HookSprite(u32 pass, SG_Presenter* presenter, u16 frameID, u16 layerID, u16 spriteID, i32 x, i32 y);
void SG_HookSpriteDrawn(u32 pass, SG_Presenter* presenter, u16 frameID, u16 layerID, u16 spriteID, i32 x, i32 y);
