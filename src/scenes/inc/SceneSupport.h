#pragma once
// What the scenes and screens share: the three menu sounds of the front end
// (held by CPlayerStats: select, back, move), played once at top priority
// as every menu-like screen plays them; the game's fonts by index; and the
// application's unlock-all cheat.
//
// UI thread only.
#include "SvTypes.h"

class CFont;
class CMedia;

// The softkey label images of the scenes: accept (left) and back (right).
constexpr u32 kSoftkeyAccept = 614;
constexpr u32 kSoftkeyBack = 693;

// The cheat switch (index of CGameConfig::m_cheats) that unlocks every song
// and achievement.
constexpr u32 kCheatUnlockAll = 6;

// Plays the sound once with priority 255; the media player's handle, 0 when
// nothing started (no media player or no sound).
u32 PlayScreenSound(CMedia* sound);
void PlayMenuSelectSound();
void PlayMenuBackSound();
void PlayMenuMoveSound();

// The font manager's font, NULL when there is none.
CFont* GetSceneFont(i32 index);
// Its line height, 0 without the font.
i32 GetSceneFontHeight(i32 index);

// The unlock-all cheat is on.
bool IsUnlockAllCheatOn();
// The device has a touch screen.
bool IsTouchscreenDevice();
