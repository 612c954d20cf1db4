/*
 * Maps window-message input to game key codes and pointer coordinates. TranslateKey tries, in
 * order, the numpad switch, the application's key table, digits, a built-in table of virtual keys,
 * and a few raw character codes. TranslateScanCode matches whole lParam values. TranslatePointer
 * unpacks, rotates, scales and clamps a touch position.
 */
#include "KeyTranslate.h"

#include "CAppPlatformData.h"
#include "CCore.h"
#include "KeyCodes.h"

namespace {

struct KeyMapEntry {
  u16 vk;
  u16 code;
};

constexpr KeyMapEntry kBuiltInKeys[] = {
    {VK_BACK, KEYCODE_BACK},      {VK_ESCAPE, KEYCODE_BACK}, {VK_RETURN, KEYCODE_ACTION}, {VK_LEFT, KEYCODE_LEFT},
    {VK_UP, KEYCODE_UP},          {VK_RIGHT, KEYCODE_RIGHT}, {VK_DOWN, KEYCODE_DOWN},     {VK_F1, KEYCODE_SOFT1},
    {VK_F2, KEYCODE_SOFT2},       {VK_F3, KEYCODE_TALK},     {VK_F4, KEYCODE_END},        {VK_F6, KEYCODE_VOLUME_UP},
    {VK_F7, KEYCODE_VOLUME_DOWN}, {VK_F8, KEYCODE_STAR},     {VK_F9, KEYCODE_HASH},       {VK_F18, KEYCODE_F18},
};

struct ScanCodeEntry {
  u32 lParam;
  u16 code;
};

constexpr ScanCodeEntry kScanCodes[] = {
    {0x10001, '1'},  {0x20001, '4'},  {0x90001, '2'},  {0xA0001, '5'},  {0x110001, '3'}, {0x120001, '6'},
    {0x190001, '7'}, {0x1A0001, '*'}, {0x210001, '8'}, {0x220001, '0'}, {0x290001, '9'},
};

i64 ClampCoordinate(i64 v) { return v < 0 ? 0 : (v > 0xFFFF ? 0xFFFF : v); }

}  // namespace

u16 TranslateKey(WPARAM vkParam, const CAppPlatformData* app) {
  const u16 vk = static_cast<u16>(vkParam & 0xFFFF);
  // With the numpad disabled, digit keys are dropped before even the application's table is read.
  if (app != nullptr && app->m_disableNumpad && vk >= '0' && vk <= '9') return KEYCODE_NONE;
  if (app != nullptr && app->m_keyTable != nullptr) {
    // Only the low 16 bits of the count are used, and null entries are skipped. The first match
    // wins, so the application's table overrides every built-in mapping.
    const u32 n = app->m_numKeyCodes & 0xFFFF;
    for (u32 i = 0; i < n; ++i) {
      const KeyCodePair* pair = app->m_keyTable[i];
      if (pair != nullptr && pair->virtualKey == vk) return pair->keyCode;
    }
  }
  if (vk >= '0' && vk <= '9') return static_cast<u16>(KEYCODE_0 + (vk - '0'));
  for (const KeyMapEntry& e : kBuiltInKeys) {
    if (e.vk == vk) return e.code;
  }
  // Tab, line feed, 19 and the codes 32 to 127 pass through unchanged.
  if (vk == 9 || vk == 10 || vk == 19 || (vk >= 32 && vk <= 127)) return vk;
  return KEYCODE_NONE;
}

u16 TranslateScanCode(LPARAM lParam) {
  const u64 value = static_cast<u64>(static_cast<std::uintptr_t>(lParam));
  for (const ScanCodeEntry& e : kScanCodes) {
    // All bits of lParam must match, not just the scan code.
    if (value == e.lParam) return e.code;
  }
  return KEYCODE_NONE;
}

u32 TranslatePointer(LPARAM lParam, i32 width, i32 height, CCore* core) {
  const u32 word = static_cast<u32>(static_cast<std::uintptr_t>(lParam));
  i64 x = word & 0xFFFF;
  i64 y = (word >> 16) & 0xFFFF;
  if (core != nullptr) {
    if (core->IsOrientationSet()) {
      const i64 w = width;
      const i64 h = height;
      const i64 ox = x;
      const i64 oy = y;
      // Rotates the point within width by height. For example, case 3 with w=240 and h=320 maps
      // (10,20) to (230,300).
      switch (core->GetOrientation()) {
        case 2:
          x = h - oy;
          y = ox;
          break;
        case 3:
          x = w - ox;
          y = h - oy;
          break;
        case 4:
          x = oy;
          y = w - ox;
          break;
        default:
          break;
      }
    }
    const CVector2d* scale = core->GetPointerScale();
    if (scale != nullptr) {
      // Arithmetic shift of the 64-bit product: the floor of the exact value.
      x = (x * scale->m_i) >> 16;
      y = (y * scale->m_j) >> 16;
    }
  }
  // Clamped to 0 to 65535 so each coordinate fits its 16-bit half of the result.
  x = ClampCoordinate(x);
  y = ClampCoordinate(y);
  return static_cast<u32>(x) | (static_cast<u32>(y) << 16);
}
