#pragma once
// What the scenes and screens share beside ScreenSupport.h: the game's fonts
// by index, the application's unlock-all cheat and its touch-screen switch.
//
// UI thread only.
#include "SvTypes.h"

class CFont;

// The cheat switch (index of CGameConfig::m_cheats) that unlocks every song
// and achievement.
constexpr u32 kCheatUnlockAll = 6;

// The font manager's font, NULL when there is none.
CFont* GetSceneFont(i32 index);
// Its line height, 0 without the font.
i32 GetSceneFontHeight(i32 index);

// The unlock-all cheat is on.
bool IsUnlockAllCheatOn();
// The device has a touch screen.
bool IsTouchscreenDevice();
