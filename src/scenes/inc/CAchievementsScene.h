#pragma once
// The achievements: the game's 31 achievements one at a time in a picture
// carousel, each with its picture (or the locked picture), its description,
// the pictures of its neighbours and a counter of position and total.
//
// CAchievementsScene is the small state machine around the screen. The
// shell pushes it to browse every achievement (the gallery: left and right
// move, accept leaves the gallery where it is, back ends the scene with 2);
// the game scene pushes it after a song to present one newly unlocked
// achievement (ShowNewAchievement: the badge, no counter, no neighbours, no
// moving; accept ends with 1, back with 2). Which achievements are unlocked
// comes from the achievement bits of CPlayerStats, or from the unlock-all
// cheat.
//
// UI thread only.
#include "CImageMenuScreen.h"
#include "CImageWidget.h"
#include "CStateMachineNode.h"
#include "CTextWidget.h"

class ICRenderSurface;

constexpr u32 ClassId_CAchievementsScene = StringToKey("CAchievementsScene");

constexpr u32 NUM_ACHIEVEMENTS = 31;

class CAchievementsScreen : public CImageMenuScreen {
 public:
  // Pictures: unlocked achievement i is 0x221 + i, a locked one 0x21D; the
  // plain pictures shown while moving and beside the current one; the badge
  // of a new achievement.
  static constexpr u32 kFirstPicture = 0x221;
  static constexpr u32 kLockedPicture = 0x21D;
  static constexpr u32 kPlainUnlocked = 0x21F;
  static constexpr u32 kPlainLocked = 0x220;
  static constexpr u32 kBadge = 0x21E;
  // Anchors of the layout movie.
  enum : u32 {
    Anchor_Description = 0,
    Anchor_Picture = 1,
    Anchor_Previous = 3,
    Anchor_Next = 4,
    Anchor_Previous2 = 5,
    Anchor_Next2 = 6,
    Anchor_Counter = 7,
    Anchor_LeftArrow = 9,
    Anchor_RightArrow = 10,
    Anchor_Third = 12,
    Anchor_Moving = 13,
  };
  static constexpr i32 kCounterUnits = 20;

  CAchievementsScreen();
  ~CAchievementsScreen() override;

  // Present only the achievement with this index (ignored outside the
  // items).
  void ShowNew(i32 index);

  // The softkey screen's Enter, then the volume keys are left to the
  // screen; Exit gives them back to the application.
  i32 Enter() override;
  void Exit() override;
  // The picture menu's; a presentation starts idle, without the intro.
  void Activate() override;
  // See the source: presentation swallows left and right; accept and back
  // play their sounds and set the result.
  bool HandleMessage(u32 id, uptr p1, uptr p2) override;
  // The picture menu's; a move that ends lays the screen out again.
  bool Update(u32 elapsedMs) override;
  bool Paint() override;
  // The picture menu's, then the plain pictures and the badge held.
  void Load() override;
  void Unload() override;
  // The widget screen's tree, then the badge, the pictures, one description
  // per item and the counter.
  void Build() override;
  // The big picture, the badge or the neighbours, the counter and the
  // description on the movie's anchors.
  void Layout() override;
  // The picture menu's touch areas, made anew.
  void OnReady() override;

  bool IsShowingNew() const { return m_showNew != 0; }
  const char16_t* GetCounterText() const { return m_counterText; }
  CTextWidget* GetCounterWidget() { return &m_counter; }
  CImageWidget* GetBadgeWidget() { return &m_badge; }
  CTextWidget* GetDescriptionWidget(i32 i) const {
    return m_pDescriptions != nullptr && i >= 0 && i < m_count ? &m_pDescriptions[i] : nullptr;
  }

 private:
  // The image widget of item i sized to its image at the anchor: centred in
  // it (bottom-aligned with style bit 8), or at its origin.
  bool PlaceInAnchor(CImageWidget* widget, u32 anchor, bool centred);
  void ShowNeighbour(i32 index, u32 anchor);
  ICRenderSurface* PlainPicture(i32 index) const;

  ICRenderSurface* m_pPlainUnlocked;
  ICRenderSurface* m_pPlainLocked;
  ICRenderSurface* m_pBadgeImage;
  u8 m_held;
  ICRenderSurface** m_pOwnImages;  // owned array: each item's own picture
  CTextWidget* m_pDescriptions;    // owned, one per item
  char16_t m_counterText[kCounterUnits];
  CTextWidget m_counter;
  CImageWidget m_badge;
  u8 m_showNew;
  i32 m_newIndex;
};

class CAchievementsScene : public CStateMachineNode {
 public:
  static constexpr u32 kStateGallery = 1;
  static constexpr u32 kTitle = 0x21FF01A2;
  static constexpr u32 kFirstDescription = 0x21FF01B9;

  CAchievementsScene();
  ~CAchievementsScene() override;

  // Margins around the screen (6 by 8) when set.
  void SetFramed(bool framed) { m_framed = framed ? 1 : 0; }
  void ShowNewAchievement(i32 index) {
    m_showNew = 1;
    m_newIndex = index;
  }

  // The state machine's Enter, then the gallery is pushed.
  i32 Enter() override;
  i32 CreateStateNode(CNode** outNode, u32 stateId) override;
  // Presentation: accept ends with 1. Gallery: accept keeps it. Back ends
  // with 2.
  void OnStateDone(u32 stateId, CNode* node) override;

 private:
  u8 m_framed;
  u8 m_showNew;
  i32 m_newIndex;
};
