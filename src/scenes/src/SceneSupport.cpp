#include "SceneSupport.h"

#include "CFont.h"
#include "CFontMgr.h"
#include "CGameConfig.h"
#include "CGraphicFont.h"
#include "CPlayerStats.h"
#include "ICMediaPlayer.h"

namespace {

constexpr u8 kNoLoop = 0;
constexpr u8 kMenuPriority = 255;

CPlayerStats* Stats() { return CPlayerStats::GetInstance(); }

}  // namespace

u32 PlayScreenSound(CMedia* sound) {
  ICMediaPlayer* player = ICMediaPlayer::Find();
  if (player == nullptr || sound == nullptr) return 0;
  return player->PlaySound(sound, kNoLoop, kMenuPriority);
}

void PlayMenuSelectSound() {
  if (CPlayerStats* stats = Stats()) PlayScreenSound(stats->m_sndMenuSelect);
}

void PlayMenuBackSound() {
  if (CPlayerStats* stats = Stats()) PlayScreenSound(stats->m_sndMenuBack);
}

void PlayMenuMoveSound() {
  if (CPlayerStats* stats = Stats()) PlayScreenSound(stats->m_sndMenuMove);
}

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
