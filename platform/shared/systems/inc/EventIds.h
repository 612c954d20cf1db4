#pragma once
// Event ids that the platform layer and the key mappings post or handle.
// Most are the name-to-key hash of the name without "EventId_"; the others
// are fixed values.
#include "CStringToKey.h"
#include "SvTypes.h"

constexpr u32 EventId_None = 0;
constexpr u32 EventId_AppStart = 0x67542658;
constexpr u32 EventId_AppExit = 0x36754280;
constexpr u32 EventId_AppSuspend = 0x54246DE3;
constexpr u32 EventId_AppResume = 0x75424363;
constexpr u32 EventId_AppInterrupt = 0x8408F369;
constexpr u32 EventId_AppRefocus = 0x6740942F;
constexpr u32 EventId_HostNotify = 0x695FB416;
constexpr u32 EventId_KeyPressed = 0xC7424BE6;
constexpr u32 EventId_KeyReleased = 0x43A39818;
constexpr u32 EventId_MouseMove = 0x8251B8DE;
constexpr u32 EventId_MouseButtonDown = 0x8918794C;
constexpr u32 EventId_MouseButtonUp = 0x52A91971;
constexpr u32 EventId_MouseButtonDoubleClick = 0x7B8428CD;
constexpr u32 EventId_Tilt = 0xAD174CEF;
constexpr u32 EventId_DisplayChanged = 0x747AB255;
constexpr u32 EventId_LayoutChanged = 0x32B482C3;
constexpr u32 EventId_Repaint = 0x24314258;
constexpr u32 EventId_ClamshellOpen = 0x518E1A3B;
constexpr u32 EventId_ClamshellClose = 0x5152A73B;

// Touch-screen contacts; the position word packs x in bits 0-13 and y in
// bits 14-27.
constexpr u32 EventId_TouchBegan = StringToKey("TouchBegan");
constexpr u32 EventId_TouchMoved = StringToKey("TouchMoved");
constexpr u32 EventId_TouchEnded = StringToKey("TouchEnded");
constexpr u32 EventId_TouchCancelled = StringToKey("TouchCancelled");

// Menu actions posted by the menu key mappings.
constexpr u32 EventId_InputUp = 0x3F972120;
constexpr u32 EventId_InputDown = 0x972028C1;
constexpr u32 EventId_InputLeft = 0x9720A3CB;
constexpr u32 EventId_InputRight = 0x7214FF0D;
constexpr u32 EventId_InputAction = 0x2074D009;
constexpr u32 EventId_InputBack = 0x97204784;
constexpr u32 EventId_InputSoftkeyAction = 0x5F61A84A;
constexpr u32 EventId_InputSoftkeyBack = 0xD45F52DE;

// What a widget tree without a parent posts when the user activated
// something, asked to go back, or changed a value.
constexpr u32 EventId_WidgetAction = 0x07B18A47;
constexpr u32 EventId_WidgetBack = 0x21204844;
constexpr u32 EventId_WidgetChanged = 0x3ED25C89;

// Wake-ups of the system that the application listens to.
constexpr u32 EventId_SystemWake = StringToKey("SystemWake");
constexpr u32 EventId_SystemWakeAux = StringToKey("SystemWakeAux");

// Play actions posted by the game key mappings: navigation and strum, the
// lane keys pressed and released (digit keys, and the arrows standing in for
// 2, 4, 6 and 8), star power, and the debug switches.
constexpr u32 EventId_GameUp = StringToKey("GameUp");
constexpr u32 EventId_GameDown = StringToKey("GameDown");
constexpr u32 EventId_GameLeft = StringToKey("GameLeft");
constexpr u32 EventId_GameRight = StringToKey("GameRight");
constexpr u32 EventId_GameAction = StringToKey("GameAction");
constexpr u32 EventId_GameBack = StringToKey("GameBack");
constexpr u32 EventId_DebugEndSong = StringToKey("DebugEndSong");
constexpr u32 EventId_Key0Down = StringToKey("Key0Down");
constexpr u32 EventId_Key1Down = StringToKey("Key1Down");
constexpr u32 EventId_Key2Down = StringToKey("Key2Down");
constexpr u32 EventId_Key3Down = StringToKey("Key3Down");
constexpr u32 EventId_Key4Down = StringToKey("Key4Down");
constexpr u32 EventId_Key5Down = StringToKey("Key5Down");
constexpr u32 EventId_Key6Down = StringToKey("Key6Down");
constexpr u32 EventId_Key7Down = StringToKey("Key7Down");
constexpr u32 EventId_Key8Down = StringToKey("Key8Down");
constexpr u32 EventId_Key9Down = StringToKey("Key9Down");
constexpr u32 EventId_Key0Up = StringToKey("Key0Up");
constexpr u32 EventId_Key1Up = StringToKey("Key1Up");
constexpr u32 EventId_Key2Up = StringToKey("Key2Up");
constexpr u32 EventId_Key3Up = StringToKey("Key3Up");
constexpr u32 EventId_Key4Up = StringToKey("Key4Up");
constexpr u32 EventId_Key5Up = StringToKey("Key5Up");
constexpr u32 EventId_Key6Up = StringToKey("Key6Up");
constexpr u32 EventId_Key7Up = StringToKey("Key7Up");
constexpr u32 EventId_Key8Up = StringToKey("Key8Up");
constexpr u32 EventId_Key9Up = StringToKey("Key9Up");
constexpr u32 EventId_StarPower = StringToKey("StarPower");
constexpr u32 EventId_DebugToggle = StringToKey("DebugToggle");

static_assert(EventId_AppStart == StringToKey("AppStart"));
static_assert(EventId_AppSuspend == StringToKey("AppSuspend"));
static_assert(EventId_AppResume == StringToKey("AppResume"));
static_assert(EventId_KeyPressed == StringToKey("KeyPressed"));
static_assert(EventId_KeyReleased == StringToKey("KeyReleased"));
static_assert(EventId_MouseMove == StringToKey("MouseMove"));
static_assert(EventId_MouseButtonDown == StringToKey("MouseButtonDown"));
static_assert(EventId_MouseButtonUp == StringToKey("MouseButtonUp"));
static_assert(EventId_MouseButtonDoubleClick == StringToKey("MouseButtonDoubleClick"));
static_assert(EventId_InputUp == StringToKey("InputUp"));
static_assert(EventId_InputDown == StringToKey("InputDown"));
static_assert(EventId_InputLeft == StringToKey("InputLeft"));
static_assert(EventId_InputRight == StringToKey("InputRight"));
static_assert(EventId_InputAction == StringToKey("InputAction"));
static_assert(EventId_InputBack == StringToKey("InputBack"));
static_assert(EventId_InputSoftkeyAction == StringToKey("InputSoftkeyAction"));
static_assert(EventId_InputSoftkeyBack == StringToKey("InputSoftkeyBack"));
static_assert(EventId_WidgetBack == StringToKey("WidgetBack"));
