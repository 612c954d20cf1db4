#pragma once
// What the scenes and screens share beside ScreenSupport.h: the game's fonts
// by index, the application's unlock-all cheat and its touch-screen switch,
// and the language menu of the intro and the shell.
//
// UI thread only.
#include "SvTypes.h"

class CFont;
class CMenuScreen;
class CNode;

// The font manager's font, NULL when there is none.
CFont* GetSceneFont(i32 index);
// Its line height, 0 without the font.
i32 GetSceneFontHeight(i32 index);

// The unlock-all cheat is on.
bool IsUnlockAllCheatOn();
// The device has a touch screen.
bool IsTouchscreenDevice();

// The language menu: an item a locale of the resource manager, named by its
// display name, at most maxNames of them. names receives the resource
// manager's names (the menu shows them, so they live as long as it) and
// *count how many there are, even when the menu cannot be made. The accept
// softkey on the left, backKey (0: none) on the right, the style and the
// message layout movie. NULL when out of memory.
CMenuScreen* CreateLanguageMenu(const char16_t** names, u32 maxNames, u32* count, u32 backKey, u32 style);
// Makes the locale the language menu has selected the resource manager's
// current locale; its index.
u32 ApplyLanguageChoice(CNode* menu);
