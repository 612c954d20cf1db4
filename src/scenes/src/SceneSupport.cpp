/*
 * Scene helpers that reach the font manager, game configuration and resource manager, each giving
 * a neutral answer (null, 0 or false) when its singleton is absent. CreateLanguageMenu and
 * ApplyLanguageChoice work as a pair: item i of the menu is locale i, so the selected index read
 * back later is the locale to set.
 */
#include "SceneSupport.h"

#include <new>

#include "CApp.h"
#include "CFont.h"
#include "CFontMgr.h"
#include "CGameConfig.h"
#include "CGraphicFont.h"
#include "CMenuScreen.h"
#include "CResourceManager.h"
#include "ScreenSupport.h"

CFont* GetSceneFont(i32 index) {
  CFontMgr* fonts = CFontMgr::GetInstance();
  return fonts != nullptr ? fonts->GetFont(index) : nullptr;
}

// A missing font manager or font gives height 0.
i32 GetSceneFontHeight(i32 index) {
  const CFont* font = GetSceneFont(index);
  return font != nullptr ? font->GetHeight() : 0;
}

bool IsUnlockAllCheatOn() {
  const CGameConfig* config = CGameConfig::GetInstance();
  return config != nullptr && config->m_cheats[Cheat_UnlockAll] != 0;
}

bool IsTouchscreenDevice() {
  const CGameConfig* config = CGameConfig::GetInstance();
  return config != nullptr && config->IsTouchscreen();
}

CMenuScreen* CreateLanguageMenu(const char16_t** names, u32 maxNames, u32* count, u32 backKey, u32 style) {
  const CResourceManager* resources = CApp::GetResourceManager();
  const u32 locales = resources != nullptr ? resources->GetLocaleCount() : 0;
  *count = locales < maxNames ? locales : maxNames;
  for (u32 i = 0; i < *count; ++i) names[i] = resources->GetLocaleDisplayName(i);
  CMenuScreen* menu = new (std::nothrow) CMenuScreen();
  // On allocation failure *count and names are already filled.
  if (menu == nullptr) return nullptr;
  menu->SetItems(names, static_cast<i32>(*count));
  menu->SetSoftkeys(RES_SOFTKEY_ACCEPT, backKey, true, true);
  menu->SetStyle(style);
  menu->SetMovie(RES_LAYOUT_MOVIE_MESSAGE);
  return menu;
}

u32 ApplyLanguageChoice(CNode* menu) {
  // The node must be a menu made by CreateLanguageMenu, since the selected index is used directly
  // as the locale index.
  const u32 locale = static_cast<u32>(static_cast<CMenuScreen*>(menu)->GetSelected());
  if (CResourceManager* resources = CApp::GetResourceManager()) resources->SetLocale(locale);
  return locale;
}
