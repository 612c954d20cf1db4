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

static_assert(EventId_AppStart == StringToKey("AppStart"));
static_assert(EventId_AppSuspend == StringToKey("AppSuspend"));
static_assert(EventId_AppResume == StringToKey("AppResume"));
static_assert(EventId_KeyPressed == StringToKey("KeyPressed"));
static_assert(EventId_KeyReleased == StringToKey("KeyReleased"));
static_assert(EventId_MouseMove == StringToKey("MouseMove"));
static_assert(EventId_MouseButtonDown == StringToKey("MouseButtonDown"));
static_assert(EventId_MouseButtonUp == StringToKey("MouseButtonUp"));
static_assert(EventId_MouseButtonDoubleClick == StringToKey("MouseButtonDoubleClick"));
