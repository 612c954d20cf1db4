#pragma once
// The game's key-input mappings: which game key codes fire which actions in
// the menus and in play. Three sets, each created in full by its Set
// function and removed by its Clear function; every Set creates new mappings,
// so callers pair each Set with its Clear.
//   menu set          (group Handle_MenuInput): arrows and 2/4/6/8 move with
//                     auto-repeat (500 ms, then every 500 ms), ACTION and 5
//                     accept, BACK goes back
//   menu-softkey set  (group Handle_MenuInput): the two softkeys, on release
//   game set          (group Handle_GameInput): navigation, strum, the lane
//                     keys pressed and released (the arrows stand in for 2, 4,
//                     6 and 8), star power and the debug switch
// Vex-Softkey-Reverse (read each time a softkey or game set is created)
// swaps the roles of the two softkeys.
//
// UI thread only; the groups are registered by the application
// (CApp::RegisterAppRegistries).

// Create the sets; false when a mapping could not be made (the group is
// missing or memory ran out; those made before it stay).
bool SetMenuKeyMappings();
bool SetMenuSoftkeyMappings();
bool SetGameKeyMappings();
// Removes, for each action of the menu set in table order, every mapping of
// Handle_MenuInput with that action (whatever its key).
void ClearMenuKeyMappings();
// Removes the softkey action and then the softkey back mappings of
// Handle_MenuInput.
void ClearMenuSoftkeyMappings();
// Removes every mapping of Handle_GameInput.
void ClearGameKeyMappings();
