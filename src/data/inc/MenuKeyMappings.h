#pragma once
// The menu's key-input mappings, both in the menu input group
// (Handle_MenuInput): the menu set turns the navigation keys, the action and
// back keys and the digits around '5' into the menu input events (arrows
// and their digits repeat while held: first after 500 ms, then every
// 500 ms); the softkey set turns the release of the left and right softkeys
// into the softkey back and action events (swapped when Vex-Softkey-Reverse
// is true, read each time the set is made).
//
// Every Set makes new mappings: screens pair each Set with its Clear when
// they become and stop being the current screen.
//
// UI thread only.

void SetMenuKeyMappings();
// Removes every mapping of the menu group that fires one of the menu set's
// actions.
void ClearMenuKeyMappings();
void SetMenuSoftkeyMappings();
// Removes the softkey action and softkey back mappings of the menu group.
void ClearMenuSoftkeyMappings();
