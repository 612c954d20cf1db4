/*
 * Routes sprite-engine callbacks to the game. Install keeps the HUD in s_pHud and registers a hook
 * table whose frame, layer and drawn hooks do nothing, so Sprite is the only hook that does work.
 * In the draw pass, Sprite hands sprites tagged 1 and 2 to the HUD's streak and score text. In the
 * bounds pass, it stores the centre of each sprite whose tag has a layout point in the player
 * statistics. SetHud swaps the HUD without touching the hooks; Remove clears it and unregisters
 * the table only while Sprite is still the installed hook.
 */
#include "GameSpriteHooks.h"

#include "CHud.h"
#include "CPlayerStats.h"
#include "SG_Home.h"
#include "SG_Render.h"

namespace gamehooks {

namespace {

CHud* s_pHud = nullptr;

constexpr u8 kTagStreak = 1;
constexpr u8 kTagScore = 2;

}  // namespace

bool FrameBegin(u32, SG_Presenter*, u16) { return false; }
void FrameEnd(u32, SG_Presenter*, u16) {}
bool LayerBegin(u32, SG_Presenter*, u16, u16) { return false; }
void LayerEnd(u32, SG_Presenter*, u16, u16) {}
void SpriteDrawn(u32, SG_Presenter*, u16, u16, u16, i32, i32) {}

// The listed tags map to points 1..5, tags 3 to 11 map to tag + 3 (tag 7 gives 10), and anything
// else gives -1, meaning no point.
i32 LayoutPointOfTag(u8 tag) {
  switch (tag) {
    case 12: return 1;
    case 13: return 2;
    case 48: return 3;
    case 16: return 4;
    case 17: return 5;
    default: break;
  }
  return tag >= 3 && tag <= 11 ? tag + 3 : -1;
}

bool Sprite(u32 pass, SG_Presenter*, u16, u16, u16 spriteID, i32 x, i32 y) {
  SG_Home* home = SG_Home::GetInstance();
  if (home == nullptr || (pass != SG_Pass_Draw && pass != SG_Pass_Bounds)) return false;
  const u8 tag = home->GetSpriteTag(spriteID);
  if (pass == SG_Pass_Draw) {
    if (tag == kTagStreak || tag == kTagScore) {
      const SG_DrawState& state = home->GetDrawState();
      const i32 px = x + state.GetOriginX();
      const i32 py = y + state.GetOriginY();
      if (s_pHud != nullptr) {
        if (tag == kTagStreak) {
          s_pHud->DrawStreakText(px, py);
        } else {
          s_pHud->DrawScoreText(px, py);
        }
      }
      // True even when no HUD is set, so these two tags report handled either way.
      return true;
    }
    return LayoutPointOfTag(tag) >= 0 || (tag >= 3 && tag <= 17);
  }
  const i32 point = LayoutPointOfTag(tag);
  CPlayerStats* stats = CPlayerStats::GetInstance();
  if (point < 0 || stats == nullptr) return false;
  u32 w = 0;
  u32 h = 0;
  home->GetSpriteSize(spriteID, &w, &h);
  // Stores the sprite's centre using halved sizes: x 10 with width 21 stores 10 + 10 = 20.
  stats->m_layoutPoints[point] = {x + (static_cast<i32>(w) >> 1), y + (static_cast<i32>(h) >> 1)};
  return true;
}

void Install(CHud* hud) {
  s_pHud = hud;
  SG_Hooks hooks;
  hooks.frameBegin = &FrameBegin;
  hooks.frameEnd = &FrameEnd;
  hooks.layerBegin = &LayerBegin;
  hooks.layerEnd = &LayerEnd;
  hooks.sprite = &Sprite;
  hooks.spriteDrawn = &SpriteDrawn;
  SG_SetHooks(&hooks);
}

void SetHud(CHud* hud) { s_pHud = hud; }

void Remove() {
  s_pHud = nullptr;
  if (SG_GetHooks().sprite == &Sprite) SG_SetHooks(nullptr);
}

}  // namespace gamehooks
