#pragma once
// Lookup-or-create of the game's singletons: the object of the singleton
// table under key, made on first use. NULL when there is no singleton table,
// no memory, or the new object could not enter the table (it is given up
// rather than made again on every call).
#include "CApp.h"
#include "CSingleton.h"
#include "SvTypes.h"

template <typename T>
T* GetGameSingleton(u32 key) {
  if (CApp::GetSingletonTable() == nullptr) return nullptr;
  T* object = GetOrCreateSingleton<T>(key);
  if (object != nullptr && CSingleton::Find(key) != object) {
    delete object;
    return nullptr;
  }
  return object;
}
