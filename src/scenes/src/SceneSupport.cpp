#include "SceneSupport.h"

#include "CFont.h"
#include "CFontMgr.h"
#include "CGameConfig.h"
#include "CGraphicFont.h"

CFont* GetSceneFont(i32 index) {
  CFontMgr* fonts = CFontMgr::GetInstance();
  return fonts != nullptr ? fonts->GetFont(index) : nullptr;
}

i32 GetSceneFontHeight(i32 index) {
  const CFont* font = GetSceneFont(index);
  return font != nullptr ? font->GetHeight() : 0;
}

bool IsUnlockAllCheatOn() {
  const CGameConfig* config = CGameConfig::GetInstance();
  return config != nullptr && config->m_cheats[kCheatUnlockAll] != 0;
}

bool IsTouchscreenDevice() {
  const CGameConfig* config = CGameConfig::GetInstance();
  return config != nullptr && config->IsTouchscreen();
}
