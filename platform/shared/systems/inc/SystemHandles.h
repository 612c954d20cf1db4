#pragma once
// Handles under which the application's registries keep their named objects,
// and the handle of a named resource.
#include "CStringToKey.h"
#include "SvTypes.h"

// In the application registry (CApp::GetRegistry).
constexpr u32 Handle_EventRegistry = 0xF762DDF9;
// In the executor's registry (CApp::GetExecutor()->GetRegistry()).
constexpr u32 Handle_ExecutableRegistry = 0x957CE610;
constexpr u32 Handle_MenuInput = 0x92484FB2;
constexpr u32 Handle_GameInput = 0xC84E9C27;

// The name's case-sensitive name-to-key hash with bit 31 set.
constexpr u32 NameToHandle(const char* name) { return StringToKey(name) | 0x80000000u; }
