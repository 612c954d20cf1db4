#pragma once
// The gameplay's part in the sprite engine's render pass: the six hooks a
// presenter's walk calls when the presenter's hook flags ask for them
// (SG_Render.h).
//
// Only the per-sprite hook does anything. For tagged sprites of hooked
// presenters it
//   - while drawing: draws the streak (tag 1) and the score (tag 2) of the
//     display in place of the sprite, and keeps the layout sprites (tags 3
//     to 17 and 48) from being drawn;
//   - while measuring: stores the centre of each layout sprite as a layout
//     point of CPlayerStats (relative to the presenter's position).
// Every other sprite, pass and hook takes the engine's own way.
//
// Layout points by tag: 12 -> 1, 13 -> 2, 48 -> 3, 16 -> 4, 17 -> 5, 3 -> 6,
// 4 -> 7, 5 -> 8, 6 -> 9, 7 -> 10, 8 -> 11, 9 -> 12, 10 -> 13, 11 -> 14.
#include "SvTypes.h"

class CHud;
class SG_Presenter;

namespace gamehooks {

bool FrameBegin(u32 pass, SG_Presenter* presenter, u16 frameID);
void FrameEnd(u32 pass, SG_Presenter* presenter, u16 frameID);
bool LayerBegin(u32 pass, SG_Presenter* presenter, u16 frameID, u16 layerID);
void LayerEnd(u32 pass, SG_Presenter* presenter, u16 frameID, u16 layerID);
bool Sprite(u32 pass, SG_Presenter* presenter, u16 frameID, u16 layerID, u16 spriteID, i32 x, i32 y);
void SpriteDrawn(u32 pass, SG_Presenter* presenter, u16 frameID, u16 layerID, u16 spriteID, i32 x, i32 y);

// The layout point a sprite tag reports, -1 for none.
i32 LayoutPointOfTag(u8 tag);

// Installs the six hooks with the display whose texts they draw (NULL:
// none drawn).
void Install(CHud* hud);
// The display the hooks draw for (NULL: none).
void SetHud(CHud* hud);
// Puts the engine's defaults back when the game's hooks are installed.
void Remove();

}  // namespace gamehooks
