#pragma once
// Turning the window's input into the game's terms: virtual keys into key
// codes (KEYCODE_*), the scan codes of the numeric pad's input method into
// key codes, and pointer positions into the position word of the pointer
// events (x | y << 16) in the current screen orientation and pointer scale.
#include "HostWin32.h"
#include "SvTypes.h"

class CAppPlatformData;
class CCore;

// vk is taken as 16 bits. With digit keys disabled, '0'..'9' give
// KEYCODE_NONE; then the first pair of the application's key table for vk
// gives the code; then the built-in table (Back/Escape, Return, arrows,
// digits, F1/F2 softkeys, F3 Talk, F4 End, F6/F7 volume, F8 star, F9 hash,
// F18); then vk itself for 9, 10, 19 and 32..127; else KEYCODE_NONE.
// app may be NULL (no key table, digits enabled).
u16 TranslateKey(WPARAM vk, const CAppPlatformData* app);

// The key of a VK_PROCESSKEY message by its whole lParam: the digits, '*' of
// the numeric pad; KEYCODE_NONE for anything else.
u16 TranslateScanCode(LPARAM lParam);

// The position word of a pointer message's lParam (x in the low, y in the
// high 16 bits). When the device services have an orientation set, the
// point is turned into it on a screen of width x height: 2: (h - y, x);
// 3: (w - x, h - y); 4: (y, w - x). Then both are multiplied by the pointer
// scale (16.16) and clamped to 0..65535. core may be NULL (no turn, scale 1).
u32 TranslatePointer(LPARAM lParam, i32 width, i32 height, CCore* core);
