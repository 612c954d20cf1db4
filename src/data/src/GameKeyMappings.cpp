/*
 * Defines the menu and game key tables and registers them with CKeyInputMapping under
 * Handle_MenuInput and Handle_GameInput. Each mapping ties a key code to an event for press,
 * release or press with repeat. The Set functions return false at the first Create that fails, and
 * mappings already made stay registered. The "Vex-Softkey-Reverse" property swaps which softkey
 * does what. The menu Clear functions remove mappings by action; the game set is removed as a
 * whole.
 */
#include "GameKeyMappings.h"

#include "CAppProperties.h"
#include "CKeyInputMapping.h"
#include "EventIds.h"
#include "KeyCodes.h"
#include "SystemHandles.h"

namespace {

// Fire on press and repeat while held.
constexpr u8 kPressRepeat = KeyMapMode_Press | KeyMapMode_Repeat;
// Both the delay before the first repeat and the interval between repeats, for menu arrows.
constexpr i32 kMenuRepeatMs = 500;

struct Mapping {
  u16 keyCode;
  u32 action;
  u8 mode;
  // The same value is passed as both delay and interval; 0 for mappings that do not repeat.
  i32 repeatMs;  // delay and interval
};

// The arrows and number keys 2, 8, 4 and 6 repeat while held. Action, back and 5 fire once per
// press. Up, down, left, right and action each have two keys.
constexpr Mapping kMenuSet[] = {
    {KEYCODE_UP, EventId_InputUp, kPressRepeat, kMenuRepeatMs},
    {KEYCODE_DOWN, EventId_InputDown, kPressRepeat, kMenuRepeatMs},
    {KEYCODE_LEFT, EventId_InputLeft, kPressRepeat, kMenuRepeatMs},
    {KEYCODE_RIGHT, EventId_InputRight, kPressRepeat, kMenuRepeatMs},
    {KEYCODE_ACTION, EventId_InputAction, KeyMapMode_Press, 0},
    {KEYCODE_BACK, EventId_InputBack, KeyMapMode_Press, 0},
    {KEYCODE_2, EventId_InputUp, kPressRepeat, kMenuRepeatMs},
    {KEYCODE_8, EventId_InputDown, kPressRepeat, kMenuRepeatMs},
    {KEYCODE_4, EventId_InputLeft, kPressRepeat, kMenuRepeatMs},
    {KEYCODE_6, EventId_InputRight, kPressRepeat, kMenuRepeatMs},
    {KEYCODE_5, EventId_InputAction, KeyMapMode_Press, 0},
};

// The game set up to the back softkey, and what follows it. Nothing in play
// repeats: an arrow fires once per press (a repeating mapping with no delay
// and no interval would fire on every frame the key is held, and each of
// those flips a cheat switch).
constexpr Mapping kGameSetHead[] = {
    {KEYCODE_UP, EventId_GameUp, KeyMapMode_Press, 0},
    {KEYCODE_DOWN, EventId_GameDown, KeyMapMode_Press, 0},
    {KEYCODE_LEFT, EventId_GameLeft, KeyMapMode_Press, 0},
    {KEYCODE_RIGHT, EventId_GameRight, KeyMapMode_Press, 0},
    {KEYCODE_ACTION, EventId_GameAction, KeyMapMode_Press, 0},
    {13, EventId_GameAction, KeyMapMode_Press, 0},
    {14, EventId_GameAction, KeyMapMode_Press, 0},
    {KEYCODE_BACK, EventId_GameBack, KeyMapMode_Press, 0},
};
// Each number key has a press event and a release event. Up, left, right and down also fire the
// events of keys 2, 4, 6 and 8. Action appears here for star power as well as in the head set.
constexpr Mapping kGameSetTail[] = {
    {KEYCODE_1, EventId_Key1Down, KeyMapMode_Press, 0},
    {KEYCODE_2, EventId_Key2Down, KeyMapMode_Press, 0},
    {KEYCODE_3, EventId_Key3Down, KeyMapMode_Press, 0},
    {KEYCODE_UP, EventId_Key2Down, KeyMapMode_Press, 0},
    {KEYCODE_1, EventId_Key1Up, KeyMapMode_Release, 0},
    {KEYCODE_2, EventId_Key2Up, KeyMapMode_Release, 0},
    {KEYCODE_3, EventId_Key3Up, KeyMapMode_Release, 0},
    {KEYCODE_UP, EventId_Key2Up, KeyMapMode_Release, 0},
    {KEYCODE_4, EventId_Key4Down, KeyMapMode_Press, 0},
    {KEYCODE_5, EventId_Key5Down, KeyMapMode_Press, 0},
    {KEYCODE_6, EventId_Key6Down, KeyMapMode_Press, 0},
    {KEYCODE_LEFT, EventId_Key4Down, KeyMapMode_Press, 0},
    {KEYCODE_RIGHT, EventId_Key6Down, KeyMapMode_Press, 0},
    {KEYCODE_4, EventId_Key4Up, KeyMapMode_Release, 0},
    {KEYCODE_5, EventId_Key5Up, KeyMapMode_Release, 0},
    {KEYCODE_6, EventId_Key6Up, KeyMapMode_Release, 0},
    {KEYCODE_LEFT, EventId_Key4Up, KeyMapMode_Release, 0},
    {KEYCODE_RIGHT, EventId_Key6Up, KeyMapMode_Release, 0},
    {KEYCODE_7, EventId_Key7Down, KeyMapMode_Press, 0},
    {KEYCODE_8, EventId_Key8Down, KeyMapMode_Press, 0},
    {KEYCODE_9, EventId_Key9Down, KeyMapMode_Press, 0},
    {KEYCODE_DOWN, EventId_Key8Down, KeyMapMode_Press, 0},
    {KEYCODE_7, EventId_Key7Up, KeyMapMode_Release, 0},
    {KEYCODE_8, EventId_Key8Up, KeyMapMode_Release, 0},
    {KEYCODE_9, EventId_Key9Up, KeyMapMode_Release, 0},
    {KEYCODE_DOWN, EventId_Key8Up, KeyMapMode_Release, 0},
    {KEYCODE_0, EventId_Key0Down, KeyMapMode_Press, 0},
    {KEYCODE_0, EventId_Key0Up, KeyMapMode_Release, 0},
    {KEYCODE_STAR, EventId_StarPower, KeyMapMode_Press, 0},
    {KEYCODE_ACTION, EventId_StarPower, KeyMapMode_Press, 0},
    {KEYCODE_HASH, EventId_DebugToggle, KeyMapMode_Press, 0},
};

// False when no property instance exists.
bool SoftkeysReversed() {
  const CAppProperties* props = CAppProperties::GetInstance();
  return props != nullptr && props->GetBool("Vex-Softkey-Reverse");
}

bool Create(u32 group, const Mapping& m) {
  return CKeyInputMapping::Create(group, m.action, m.keyCode, m.mode, m.repeatMs, m.repeatMs, true);
}

// The array is taken by reference so N is known and the whole set is walked; stops at the first
// failed Create.
template <size_t N>
bool CreateAll(u32 group, const Mapping (&set)[N]) {
  for (const Mapping& m : set) {
    if (!Create(group, m)) return false;
  }
  return true;
}

}  // namespace

bool SetMenuKeyMappings() { return CreateAll(Handle_MenuInput, kMenuSet); }

// By default SOFT1 is back and SOFT2 is action; the property swaps them. Both fire on release.
bool SetMenuSoftkeyMappings() {
  const bool reversed = SoftkeysReversed();
  const Mapping soft1 = {KEYCODE_SOFT1, reversed ? EventId_InputSoftkeyAction : EventId_InputSoftkeyBack,
                         KeyMapMode_Release, 0};
  const Mapping soft2 = {KEYCODE_SOFT2, reversed ? EventId_InputSoftkeyBack : EventId_InputSoftkeyAction,
                         KeyMapMode_Release, 0};
  return Create(Handle_MenuInput, soft1) && Create(Handle_MenuInput, soft2);
}

bool SetGameKeyMappings() {
  // The back softkey is SOFT1, or SOFT2 when reversed. It is created between the head and tail
  // sets, and a failure in the head skips both.
  const Mapping back = {SoftkeysReversed() ? KEYCODE_SOFT2 : KEYCODE_SOFT1, EventId_GameBack, KeyMapMode_Release, 0};
  return CreateAll(Handle_GameInput, kGameSetHead) && Create(Handle_GameInput, back) &&
         CreateAll(Handle_GameInput, kGameSetTail);
}

// Actions that appear twice in the menu set get the same Remove call twice.
void ClearMenuKeyMappings() {
  for (const Mapping& m : kMenuSet) CKeyInputMapping::Remove(Handle_MenuInput, m.action, 0);
}

void ClearMenuSoftkeyMappings() {
  CKeyInputMapping::Remove(Handle_MenuInput, EventId_InputSoftkeyAction, 0);
  CKeyInputMapping::Remove(Handle_MenuInput, EventId_InputSoftkeyBack, 0);
}

// Removes the whole game group, the back softkey included.
void ClearGameKeyMappings() { CKeyInputMapping::RemoveAll(Handle_GameInput); }
