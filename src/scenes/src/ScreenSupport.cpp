/*
 * Helpers shared by the settings scenes: menu sounds taken from the player stats, touch areas for
 * page arrows and presenters, the scenes' drawing surface, and placing an SG_Presenter by its
 * bounds. Each returns early or gives 0 when a singleton or presenter is missing.
 */
#include "ScreenSupport.h"

#include "CCore.h"
#include "CPlayerStats.h"
#include "CWidgetScreen.h"
#include "EventIds.h"
#include "ICMediaPlayer.h"
#include "SG_Presenter.h"

namespace {

// CNode::CreateSurface arguments of the settings scenes.
constexpr u32 kSurfaceMode = 3;
constexpr u16 kSurfaceSize = 512;
constexpr u32 kSurfaceCapacity = 204800;
constexpr u8 kMenuSoundPriority = 255;

}  // namespace

// Returns PlaySound's result, or 0 when the stats or player are missing, the sound id is unknown,
// or that sound is not set.
u32 PlayMenuSound(u32 which) {
  CPlayerStats* stats = CPlayerStats::GetInstance();
  ICMediaPlayer* player = ICMediaPlayer::Find();
  if (stats == nullptr || player == nullptr) return 0;
  CMedia* sound = nullptr;
  switch (which) {
    case MenuSound_Select:
      sound = stats->m_sndMenuSelect;
      break;
    case MenuSound_Back:
      sound = stats->m_sndMenuBack;
      break;
    case MenuSound_Move:
      sound = stats->m_sndMenuMove;
      break;
    default:
      break;
  }
  return sound != nullptr ? player->PlaySound(sound, 0, kMenuSoundPriority) : 0;
}

void SetPageArrowTouchAreas(CWidgetScreen* screen) {
  // Clearing first removes every earlier area, so presenter areas must be added after this call.
  screen->ClearTouchAreas();
  CRect up;
  CRect down;
  screen->GetPage()->GetUpArrowRect(&up);
  screen->GetPage()->GetDownArrowRect(&down);
  screen->AddTouchArea(up, EventId_InputUp);
  screen->AddTouchArea(down, EventId_InputDown);
}

void CreateSceneSurface(CNode* node) { node->CreateSurface(kSurfaceMode, kSurfaceSize, kSurfaceCapacity, 0, 0, 0); }

// Both calls must agree; sound counts as unusable until its state is known.
bool IsSoundUsable() {
  const CCore* core = CCore::GetInstance();
  return core != nullptr && core->IsSoundStateKnown() && core->IsSoundSupported();
}

void CentrePresenterAt(SG_Presenter* presenter, i32 x, i32 y) {
  if (presenter == nullptr) return;
  // Position is zeroed first so the bounds are the frame's extent around the origin; e.g. bounds x
  // -10, w 40 and target x 100 give position 100 + 10 - 20 = 90, spanning 80..120.
  presenter->SetPosition(0, 0);
  CRect bounds;
  presenter->GetBounds(&bounds);
  presenter->SetPosition(static_cast<i16>(x - bounds.x - bounds.w / 2), static_cast<i16>(y - bounds.y - bounds.h / 2));
}

void AddPresenterTouchArea(CWidgetScreen* screen, SG_Presenter* presenter, u32 eventId) {
  if (presenter == nullptr) return;
  CRect bounds;
  // Bounds are taken at the presenter's current position, so centre it before adding its area.
  presenter->GetBounds(&bounds);
  screen->AddTouchArea(bounds, eventId);
}
