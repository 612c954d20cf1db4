/*
 * Each key is a 16-bit number: the non-printing keys take small codes (1-18), and '#', '*' and the
 * digits take their ASCII values.
 */
#pragma once
// The game's key codes (16 bits). Printable characters other than those
// named here are their own code.
#include "SvTypes.h"

constexpr u16 KEYCODE_NONE = 0;
constexpr u16 KEYCODE_F18 = 1;
constexpr u16 KEYCODE_TALK = 2;
constexpr u16 KEYCODE_END = 3;
constexpr u16 KEYCODE_UP = 4;
constexpr u16 KEYCODE_DOWN = 5;
constexpr u16 KEYCODE_LEFT = 6;
constexpr u16 KEYCODE_RIGHT = 7;
// Codes 8-10, 13 and 14 have no name here.
constexpr u16 KEYCODE_ACTION = 11;
constexpr u16 KEYCODE_BACK = 12;
constexpr u16 KEYCODE_SOFT1 = 15;
constexpr u16 KEYCODE_SOFT2 = 16;
constexpr u16 KEYCODE_VOLUME_UP = 17;
constexpr u16 KEYCODE_VOLUME_DOWN = 18;
constexpr u16 KEYCODE_HASH = '#';  // 35
constexpr u16 KEYCODE_STAR = '*';  // 42
constexpr u16 KEYCODE_0 = '0';     // 48
constexpr u16 KEYCODE_1 = '1';
constexpr u16 KEYCODE_2 = '2';
constexpr u16 KEYCODE_3 = '3';
constexpr u16 KEYCODE_4 = '4';
constexpr u16 KEYCODE_5 = '5';
constexpr u16 KEYCODE_6 = '6';
constexpr u16 KEYCODE_7 = '7';
constexpr u16 KEYCODE_8 = '8';
constexpr u16 KEYCODE_9 = '9';  // 57

// Pins the printable keys to their ASCII values, so a character such as '5' can be compared
// directly with a key code.
static_assert(KEYCODE_HASH == 35 && KEYCODE_STAR == 42 && KEYCODE_0 == 48 && KEYCODE_9 == 57);
