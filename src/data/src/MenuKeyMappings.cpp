/*
 * Registers the menu keys and softkeys under Handle_MenuInput and removes them by action. Create
 * results are ignored, so a failed mapping leaves the others in place. The "Vex-Softkey-Reverse"
 * property swaps the roles of the two softkeys.
 */
#include "MenuKeyMappings.h"

#include "CAppProperties.h"
#include "CKeyInputMapping.h"
#include "EventIds.h"
#include "KeyCodes.h"
#include "SystemHandles.h"

namespace {

constexpr u8 kPressAndRepeat = KeyMapMode_Press | KeyMapMode_Repeat;
constexpr i32 kRepeatMs = 500;

struct MenuKey {
  u16 keyCode;
  u32 action;
  u8 mode;
};

// In the order they are made.
constexpr MenuKey kMenuKeys[] = {
    {KEYCODE_UP, EventId_InputUp, kPressAndRepeat},       {KEYCODE_DOWN, EventId_InputDown, kPressAndRepeat},
    {KEYCODE_LEFT, EventId_InputLeft, kPressAndRepeat},   {KEYCODE_RIGHT, EventId_InputRight, kPressAndRepeat},
    {KEYCODE_ACTION, EventId_InputAction, KeyMapMode_Press}, {KEYCODE_BACK, EventId_InputBack, KeyMapMode_Press},
    {KEYCODE_2, EventId_InputUp, kPressAndRepeat},        {KEYCODE_8, EventId_InputDown, kPressAndRepeat},
    {KEYCODE_4, EventId_InputLeft, kPressAndRepeat},      {KEYCODE_6, EventId_InputRight, kPressAndRepeat},
    {KEYCODE_5, EventId_InputAction, KeyMapMode_Press},
};

bool SoftkeysReversed() {
  const CAppProperties* props = CAppProperties::GetInstance();
  return props != nullptr && props->GetBool("Vex-Softkey-Reverse");
}

}  // namespace

void SetMenuKeyMappings() {
  for (const MenuKey& k : kMenuKeys) {
    // The 500 ms delay and interval apply only to modes with the repeat flag: Up gets 500 and 500,
    // Action 0 and 0.
    const i32 repeat = (k.mode & KeyMapMode_Repeat) != 0 ? kRepeatMs : 0;
    CKeyInputMapping::Create(Handle_MenuInput, k.action, k.keyCode, k.mode, repeat, repeat, true);
  }
}

// Up, down, left, right and action appear twice in the table, so each of them is removed twice.
void ClearMenuKeyMappings() {
  for (const MenuKey& k : kMenuKeys) CKeyInputMapping::Remove(Handle_MenuInput, k.action, 0);
}

// By default SOFT1 sends back and SOFT2 sends action; reversed swaps the two. Both fire on
// release.
void SetMenuSoftkeyMappings() {
  const bool reversed = SoftkeysReversed();
  CKeyInputMapping::Create(Handle_MenuInput, reversed ? EventId_InputSoftkeyAction : EventId_InputSoftkeyBack,
                           KEYCODE_SOFT1, KeyMapMode_Release, 0, 0, true);
  CKeyInputMapping::Create(Handle_MenuInput, reversed ? EventId_InputSoftkeyBack : EventId_InputSoftkeyAction,
                           KEYCODE_SOFT2, KeyMapMode_Release, 0, 0, true);
}

// Removes by action, so both softkeys go whatever their order.
void ClearMenuSoftkeyMappings() {
  CKeyInputMapping::Remove(Handle_MenuInput, EventId_InputSoftkeyAction, 0);
  CKeyInputMapping::Remove(Handle_MenuInput, EventId_InputSoftkeyBack, 0);
}
