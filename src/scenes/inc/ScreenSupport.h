#pragma once
// What the game's screens and settings scenes share: the three menu sounds,
// the touch areas over a page's scroll arrows, the softkey images, the
// surface every settings scene asks its screens for, and whether the device
// can make sound at all.
//
// UI thread only.
#include "SvTypes.h"

class CNode;
class CWidgetScreen;
class SG_Presenter;

// The softkey images of the archive: accept (left) and back (right).
constexpr u32 RES_SOFTKEY_ACCEPT = 614;
constexpr u32 RES_SOFTKEY_BACK = 693;

// The archive's sound the settings play as a sample.
constexpr u32 RES_MENU_DATA = 0x09000271;

// The layout movies of the menus and messages, the progress screens and
// the picture menus.
constexpr u32 RES_LAYOUT_MOVIE_MESSAGE = 0x03000101;
constexpr u32 RES_LAYOUT_MOVIE_PROGRESS = 0x03000104;
constexpr u32 RES_LAYOUT_MOVIE_PICTURES = 0x03000108;

// Results of a screen or scene node.
enum : u32 {
  NodeResult_Accept = 1,
  NodeResult_Back = 2,
};

// The three menu sounds held by CPlayerStats.
enum : u32 {
  MenuSound_Select = 0,
  MenuSound_Back = 1,
  MenuSound_Move = 2,
};

// Plays the menu sound (no loop, priority 255) through the media player;
// the handle, 0 when nothing starts (no player, no statistics or no sound).
u32 PlayMenuSound(u32 which);

// Removes every touch area of the screen, then adds the page's up-arrow
// rectangle posting EventId_InputUp and its down-arrow rectangle posting
// EventId_InputDown (the areas follow the arrows wherever they are drawn).
void SetPageArrowTouchAreas(CWidgetScreen* screen);

// The surface the settings scenes and their owners ask a screen for (this
// platform makes none: the node draws straight to the target).
void CreateSceneSurface(CNode* node);

// The device reports its sound state and supports sound.
bool IsSoundUsable();

// Places the presenter so that the centre of its current frame is at (x, y)
// (nothing for NULL).
void CentrePresenterAt(SG_Presenter* presenter, i32 x, i32 y);

// Adds the rectangle of the presenter's current frame as a touch area of the
// screen that posts the event (nothing for NULL).
void AddPresenterTouchArea(CWidgetScreen* screen, SG_Presenter* presenter, u32 eventId);
