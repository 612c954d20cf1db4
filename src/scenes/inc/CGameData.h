#pragma once
// The flags that the scene tree and the application object share: the
// resource bank of the root node (the intro's loading screen loads into it),
// a switch that makes the application skip rendering, and a switch that makes
// it leave the raw volume keys alone. A singleton of the application's
// singleton table.
//
// UI thread only.
#include "CSingleton.h"
#include "CStringToKey.h"
#include "SvTypes.h"

class CResBank;

constexpr u32 ClassId_CGameData = StringToKey("CGameData");
static_assert(ClassId_CGameData == 0x17B126F6);

class CGameData : public CSingleton {
 public:
  // Registers the singleton; no bank, both switches 0.
  CGameData();
  ~CGameData() override;

  // The flags of the singleton table, created on first use; NULL when there
  // is no singleton table or no memory.
  static CGameData* GetInstance();

  // While set the application's frame step skips rendering (the options
  // screen sets it just before the display turns).
  void SetSuppressRender(bool on) { m_suppressRender = on ? 1 : 0; }
  bool IsRenderSuppressed() const { return m_suppressRender != 0; }
  // While set the application does not turn volume key presses (key codes 17
  // and 18) into volume steps: screens that use those keys themselves set it.
  void SetVolumeKeysIgnored(bool on) { m_ignoreVolumeKeys = on ? 1 : 0; }
  bool AreVolumeKeysIgnored() const { return m_ignoreVolumeKeys != 0; }

  CResBank* m_pResBank = nullptr;  // the root node's bank (not owned); set when the root enters
  u8 m_suppressRender = 0;
  u8 m_ignoreVolumeKeys = 0;
};
