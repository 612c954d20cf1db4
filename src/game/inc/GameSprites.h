#pragma once
// Small helpers the gameplay's display and highway share over the sprite
// engine and the graphics front: making presenters, placing them, the
// screen size and text drawing in the game's fonts.
#include "CStrWChar.h"
#include "SvTypes.h"

class SG_Presenter;
class CMedia;

namespace gamesprites {

// A new presenter of the pair playing the animation (loop as given); NULL
// when there is no memory.
SG_Presenter* Make(i32 archetype, i32 character, i32 animation, bool loop);
// Deletes the presenter and clears the pointer.
void Delete(SG_Presenter*& presenter);
// A press button at rest, as every song starts (lane 3's): the press
// animation is set and turned around where it starts, so it stands on its
// first frame with nothing left to play, until a press plays it forwards to
// its last frame. Nothing for NULL.
void RestPressButton(SG_Presenter* button, i32 animation);
// SetPosition with the coordinates narrowed to the presenter's 16 bits.
void Place(SG_Presenter* presenter, i32 x, i32 y);
// Draws the presenter at its position (nothing for NULL).
void Draw(SG_Presenter* presenter);
// Width and height of the presenter's current bounds (0 for NULL).
void BoundsSize(SG_Presenter* presenter, i32* w, i32* h);

// The size of the graphics target surface; asserts "pSurface" and gives
// 0 x 0 when there is none.
void ScreenSize(i32* w, i32* h);

// Plays a sound effect once (no loop, priority 255); nothing without a
// media player or sound.
void PlayEffect(CMedia* sound);

// Draws text of the font with its top-left at (x, y); nothing when the font
// cannot be had.
void DrawText(u32 font, const char16_t* text, i32 length, i32 x, i32 y);
void DrawText(u32 font, const CStrWChar& text, i32 x, i32 y);
// Width of the text in the font and the font's line height (0 without it).
i32 TextWidth(u32 font, const char16_t* text, i32 length);
i32 LineHeight(u32 font);
// The decimal digits of a signed value.
CStrWChar Decimal(i32 value);

}  // namespace gamesprites
