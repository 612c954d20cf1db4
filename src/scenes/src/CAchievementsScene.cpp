/*
 * Shows the achievement gallery: a scene with one state that builds an image-menu screen holding
 * every achievement, with the current item's own picture large in the middle, plain unlocked or
 * locked pictures for its neighbours, an "n/count" counter and the current item's description. The
 * scene reads the unlocked bits from CPlayerStats (or treats every item as unlocked under the
 * unlock-all cheat) and gives the screen each item's picture, text and lock state before it is
 * entered. The screen holds three shared pictures from Load to Unload and lays itself out again
 * whenever a move finishes. With ShowNew, one achievement is presented under a badge with an
 * accept softkey and cannot be scrolled away.
 */
#include "CAchievementsScene.h"

#include <new>

#include "CGameData.h"
#include "CPlayerStats.h"
#include "Debug.h"
#include "EventIds.h"
#include "ICStdUtil.h"
#include "SG_Presenter.h"
#include "SceneSupport.h"
#include "ScreenResources.h"
#include "ScreenSupport.h"

namespace {

constexpr i32 kCounterFont = 0;
constexpr i32 kDescriptionFont = 3;
// The description box is four lines of its font high and stands kDescriptionInset in from each
// side of its anchor.
constexpr i32 kDescriptionLines = 4;
constexpr i32 kDescriptionInset = 6;
constexpr u32 kStyle = 5;

// Each field is narrowed to i16, so values outside that range wrap.
CRect MakeRect(i32 x, i32 y, i32 w, i32 h) {
  return CRect{static_cast<i16>(x), static_cast<i16>(y), static_cast<i16>(w), static_cast<i16>(h)};
}

// While this is on, CGameApp does not step the volume on the volume keys, so they reach the screen
// as ordinary keys; nothing happens without CGameData.
void SetVolumeKeysIgnored(bool on) {
  if (CGameData* data = CGameData::GetInstance()) data->SetVolumeKeysIgnored(on);
}

}  // namespace

// ---- CAchievementsScreen

CAchievementsScreen::CAchievementsScreen()
    : m_pPlainUnlocked(nullptr),
      m_pPlainLocked(nullptr),
      m_pBadgeImage(nullptr),
      m_held(0),
      m_pOwnImages(nullptr),
      m_pDescriptions(nullptr),
      m_counterText{},
      m_showNew(0),
      m_newIndex(0) {}

// The three shared pictures go back only when Load took them and Unload has not already given them
// back.
CAchievementsScreen::~CAchievementsScreen() {
  if (m_held != 0) {
    for (u32 id : {kPlainUnlocked, kPlainLocked, kBadge}) ReleaseScreenResource(id);
  }
  delete[] m_pOwnImages;
  delete[] m_pDescriptions;
}

// Takes effect in the next Load and Layout; Load drops the presentation when the index lies
// outside the items.
void CAchievementsScreen::ShowNew(i32 index) {
  m_showNew = 1;
  m_newIndex = index;
}

// The volume keys stay ignored from Enter to Exit.
i32 CAchievementsScreen::Enter() {
  CSoftkeyScreen::Enter();
  SetVolumeKeysIgnored(true);
  return 0;
}

void CAchievementsScreen::Exit() {
  CSoftkeyScreen::Exit();
  SetVolumeKeysIgnored(false);
}

// A presentation starts with its transition already idle, so the achievement shows without the
// entry animation.
void CAchievementsScreen::Activate() {
  CImageMenuScreen::Activate();
  if (m_showNew != 0) SetTransitionState(Transition_Idle);
}

void CAchievementsScreen::Load() {
  CImageMenuScreen::Load();
  // m_held keeps a second Load from taking the shared pictures twice.
  if (m_held == 0) {
    AcquireScreenImage(kPlainUnlocked, &m_pPlainUnlocked);
    AcquireScreenImage(kPlainLocked, &m_pPlainLocked);
    AcquireScreenImage(kBadge, &m_pBadgeImage);
    m_held = 1;
  }
  // Each item's own picture, given back to it when it is the current one.
  delete[] m_pOwnImages;
  // Layout overwrites the item widgets' images with plain pictures, so each item's own picture is
  // copied here and put back from the copy. The copy is NULL with no items or without memory, and
  // the current item then shows no picture at rest.
  m_pOwnImages = m_count > 0 && m_pImages != nullptr ? new (std::nothrow) ICRenderSurface*[m_count] : nullptr;
  for (i32 i = 0; m_pOwnImages != nullptr && i < m_count; ++i) m_pOwnImages[i] = m_pImages[i].GetImage();
  // A new achievement outside the items cannot be presented.
  if (m_showNew != 0 && (m_newIndex < 0 || m_newIndex >= m_count)) m_showNew = 0;
}

// The badge's image pointed at a picture given back here, so it is cleared too.
void CAchievementsScreen::Unload() {
  CImageMenuScreen::Unload();
  if (m_held != 0) {
    for (u32 id : {kPlainUnlocked, kPlainLocked, kBadge}) ReleaseScreenResource(id);
  }
  m_held = 0;
  m_pPlainUnlocked = m_pPlainLocked = m_pBadgeImage = nullptr;
  m_badge.SetImage(nullptr);
  delete[] m_pOwnImages;
  m_pOwnImages = nullptr;
}

void CAchievementsScreen::Build() {
  CWidgetScreen::Build();
  // The badge is added before the item widgets.
  if (m_showNew != 0) m_root.AddChild(&m_badge, 0);
  for (i32 i = 0; m_pImages != nullptr && i < m_count; ++i) m_root.AddChild(&m_pImages[i], 0);
  delete[] m_pDescriptions;
  // One description widget per item is made anew on every Build, each showing that item's caption
  // (or no text when there are no captions).
  m_pDescriptions = m_count > 0 ? new (std::nothrow) CTextWidget[m_count] : nullptr;
  for (i32 i = 0; m_pDescriptions != nullptr && i < m_count; ++i) {
    CTextWidget& text = m_pDescriptions[i];
    text.SetTag(0);
    text.SetAlignment(Align_HCenter);
    text.SetTransparent(true);
    text.SetFont(GetSceneFont(kDescriptionFont));
    text.SetText(m_pCaptions != nullptr ? m_pCaptions[i].GetBuffer() : nullptr);
    m_root.AddChild(&text, 0);
  }
  m_counter.SetTag(0);
  m_counter.SetAlignment(Align_HCenter);
  m_counter.SetTransparent(true);
  m_counter.SetFont(GetSceneFont(kCounterFont));
  m_counter.SetText(m_counterText);
  m_root.AddChild(&m_counter, 0);
  if (m_showNew != 0) {
    m_badge.SetTag(0);
    m_badge.SetImage(m_pBadgeImage);
    m_badge.SetTransparent(true);
  }
  // Moving past the last item goes on to the first, and before the first to the last.
  m_page.SetWrapAround(true);
}

ICRenderSurface* CAchievementsScreen::PlainPicture(i32 index) const {
  return IsItemUnlocked(index) ? m_pPlainUnlocked : m_pPlainLocked;
}

// Places the widget at the image's own size: at the anchor's top-left, or centred in it. Example:
// an anchor at (10,20) of 100x60 and a 40x30 image give (40,35); with ScreenStyle_AnchorBottom y
// is 20+60-30 = 50. With no widget or no such anchor it returns false and leaves the widget as it
// is (still hidden after Layout).
bool CAchievementsScreen::PlaceInAnchor(CImageWidget* widget, u32 anchor, bool centred) {
  CRect a;
  if (widget == nullptr || !m_movie.GetAnchorRect(anchor, &a)) return false;
  i32 w = 0;
  i32 h = 0;
  CUIWidget::GetImageSize(widget->GetImage(), &w, &h);
  i32 x = a.x;
  i32 y = a.y;
  if (centred) {
    x = a.x + (a.w - w) / 2;
    y = (m_style & ScreenStyle_AnchorBottom) != 0 ? a.y + a.h - h : a.y + (a.h - h) / 2;
  }
  widget->SetRect(MakeRect(x, y, w, h));
  widget->SetVisible(true);
  return true;
}

void CAchievementsScreen::ShowNeighbour(i32 index, u32 anchor) {
  // A neighbour never takes the current item's widget away.
  if (index == m_current || index < 0 || index >= m_count) return;
  CImageWidget* widget = &m_pImages[index];
  widget->SetImage(PlainPicture(index));
  PlaceInAnchor(widget, anchor, false);
}

void CAchievementsScreen::Layout() {
  CWidgetScreen::Layout();
  ASSERT_TEXT(m_pImages != nullptr, "m_pImages");
  if (m_pImages == nullptr || m_count <= 0) return;
  // A presentation shows its achievement from the first layout on.
  if (m_showNew != 0) m_current = m_newIndex;
  // Everything is hidden first, so only what this pass places is visible.
  for (i32 i = 0; i < m_count; ++i) {
    m_pImages[i].SetVisible(false);
    if (m_pDescriptions != nullptr) m_pDescriptions[i].SetVisible(false);
  }
  m_counter.SetVisible(false);
  m_badge.SetVisible(false);

  // The big picture: its own while at rest, the plain one while moving.
  CImageWidget* picture = &m_pImages[m_current];
  // A move in progress shows the plain picture at the moving anchor; at rest the item's own
  // picture goes to the picture anchor.
  const bool moving = m_pendingMove != Move_None;
  picture->SetImage(moving ? PlainPicture(m_current) : (m_pOwnImages != nullptr ? m_pOwnImages[m_current] : nullptr));
  PlaceInAnchor(picture, moving ? Anchor_Moving : Anchor_Picture, true);

  if (m_showNew != 0) {
    if (PlaceInAnchor(&m_badge, moving ? Anchor_Moving : Anchor_Picture, true)) {
      // OnReady clears the touch areas and adds the menu's own again before the badge's area is
      // added, so repeated layouts do not pile up areas.
      if (IsTouchscreenDevice()) {
        OnReady();
        AddTouchArea(*m_badge.GetRect(), EventId_InputAction);
      }
    }
  } else if (m_count > 1) {
    ShowNeighbour(PrevIndex(), Anchor_Previous);
    ShowNeighbour(PrevIndex(PrevIndex()), Anchor_Previous2);
    // The third neighbour is shown only on the side the pending move comes from.
    if (m_pendingMove == Move_Previous) ShowNeighbour(PrevIndex(PrevIndex(PrevIndex())), Anchor_Third);
    ShowNeighbour(NextIndex(), Anchor_Next);
    ShowNeighbour(NextIndex(NextIndex()), Anchor_Next2);
    if (m_pendingMove == Move_Next) ShowNeighbour(NextIndex(NextIndex(NextIndex())), Anchor_Third);
    CRect r;
    // Each arrow is centred in its anchor and is left where it is when the anchor is missing.
    if (m_pLeftArrow != nullptr && m_movie.GetAnchorRect(Anchor_LeftArrow, &r)) {
      m_pLeftArrow->SetPosition(static_cast<i16>(r.x + r.w / 2), static_cast<i16>(r.y + r.h / 2));
    }
    if (m_pRightArrow != nullptr && m_movie.GetAnchorRect(Anchor_RightArrow, &r)) {
      m_pRightArrow->SetPosition(static_cast<i16>(r.x + r.w / 2), static_cast<i16>(r.y + r.h / 2));
    }
  }

  if (m_showNew == 0) {
    // For example the first of 12 items reads "1/12".
    ICStdUtil::SWPrintf(m_counterText, u"%i/%i", m_current + 1, m_count);
    m_counter.SetText(m_counterText);
    CRect a;
    if (m_movie.GetAnchorRect(Anchor_Counter, &a)) {
      // The counter is one line of its font high.
      m_counter.SetRect(MakeRect(a.x, a.y, a.w, GetSceneFontHeight(kCounterFont)));
      m_counter.SetVisible(true);
    }
  }

  CRect d;
  if (m_pDescriptions != nullptr && m_movie.GetAnchorRect(Anchor_Description, &d)) {
    CTextWidget& text = m_pDescriptions[m_current];
    text.SetRect(MakeRect(d.x + kDescriptionInset, d.y, d.w - 2 * kDescriptionInset,
                          kDescriptionLines * GetSceneFontHeight(kDescriptionFont)));
    text.SetVisible(true);
  }
}

void CAchievementsScreen::OnReady() {
  // Clearing first keeps repeated calls from adding the same areas again.
  ClearTouchAreas();
  CImageMenuScreen::OnReady();
}

bool CAchievementsScreen::Paint() {
  CWidgetScreen::Paint();
  BeginPaint();
  EndPaint();
  return true;
}

bool CAchievementsScreen::Update(u32 elapsedMs) {
  // The move state is taken before the base update, so a move that ends in this update can be seen
  // and the item's own picture and the counter shown without waiting for another layout.
  const u8 moving = m_pendingMove;
  const bool result = CImageMenuScreen::Update(elapsedMs);
  // A finished move shows the new current item and counter at once.
  if (moving != Move_None && m_pendingMove == Move_None) Layout();
  return result;
}

bool CAchievementsScreen::HandleMessage(u32 id, uptr p1, uptr p2) {
  // Back waits for the outro; an accept in the gallery leaves it where it
  // is, so it plays none.
  if (m_showNew == 0 && id == EventId_WidgetBack && DeferSoftkeyMessage(id, p1, p2)) return true;
  switch (id) {
    case EventId_InputLeft:
    case EventId_InputRight:
      // A presented achievement cannot be scrolled away; the gallery's move
      // (from rest only) plays the move sound.
      if (m_showNew != 0) return true;
      break;
    // The scene decides what an accept means: in the gallery it leaves the screen where it is.
    case EventId_WidgetAction:
      PlayMenuSound(MenuSound_Select);
      SetResult(NodeResult_Accept);
      return true;
    case EventId_WidgetBack:
      PlayMenuSound(MenuSound_Back);
      SetResult(NodeResult_Back);
      return true;
    default:
      break;
  }
  return CImageMenuScreen::HandleMessage(id, p1, p2);
}

// ---- CAchievementsScene

CAchievementsScene::CAchievementsScene()
    : CStateMachineNode(ClassId_CAchievementsScene), m_framed(0), m_showNew(0), m_newIndex(0) {}

CAchievementsScene::~CAchievementsScene() = default;

i32 CAchievementsScene::Enter() {
  CStateMachineNode::Enter();
  RequestTransition(kStateGallery, Transition_Push);
  return 0;
}

// State 0 builds nothing and is not an error.
i32 CAchievementsScene::CreateStateNode(CNode** outNode, u32 stateId) {
  *outNode = nullptr;
  if (stateId == 0) return 0;
  if (stateId != kStateGallery) {
    ASSERT_NOT_REACHED();
    return 1;
  }
  const CPlayerStats* stats = CPlayerStats::GetInstance();
  const u32 bits = stats != nullptr ? stats->m_achievements : 0;
  const bool all = IsUnlockAllCheatOn();
  bool unlocked[NUM_ACHIEVEMENTS];
  u32 images[NUM_ACHIEVEMENTS];
  u32 texts[NUM_ACHIEVEMENTS];
  for (u32 i = 0; i < NUM_ACHIEVEMENTS; ++i) {
    // Bit i of m_achievements unlocks achievement i; for example bits 0b101 unlock achievements 0
    // and 2. Without statistics every item is locked unless the cheat is on.
    unlocked[i] = all || (bits & (1u << i)) != 0;
    images[i] = unlocked[i] ? CAchievementsScreen::kFirstPicture + i : CAchievementsScreen::kLockedPicture;
    texts[i] = kFirstDescription + i;
  }
  CAchievementsScreen* screen = new (std::nothrow) CAchievementsScreen();
  if (screen == nullptr) return 1;
  screen->SetTitle(kTitle);
  if (m_framed != 0) screen->SetMargins(6, 8);
  screen->SetItems(images, texts, static_cast<i32>(NUM_ACHIEVEMENTS));
  screen->SetMovie(RES_LAYOUT_MOVIE_ACHIEVEMENTS);
  // Only a presentation has the accept softkey.
  screen->SetSoftkeys(m_showNew != 0 ? RES_SOFTKEY_ACCEPT : 0, RES_SOFTKEY_BACK, true, true);
  screen->SetStyle(kStyle);
  if (m_showNew != 0) screen->ShowNew(m_newIndex);
  for (u32 i = 0; i < NUM_ACHIEVEMENTS; ++i) screen->SetItemUnlocked(static_cast<i32>(i), unlocked[i]);
  screen->CreateSurface(3, 512, 204800, 0, 0, 0);
  *outNode = screen;
  return 0;
}

void CAchievementsScene::OnStateDone(u32 stateId, CNode* node) {
  ASSERT_TEXT(node != nullptr, "pState != NULL");
  if (node == nullptr) return;
  if (stateId != kStateGallery) {
    ASSERT_NOT_REACHED();
    return;
  }
  // The result is cleared so the screen does not report it again. An accept ends the scene with 1
  // only in a presentation; in the gallery the screen stays. Every other result ends the scene
  // with 2.
  const u32 result = node->GetResult();
  node->ClearResult();
  if (result == NodeResult_Accept) {
    if (m_showNew != 0) SetResult(NodeResult_Accept);
    return;
  }
  SetResult(NodeResult_Back);
}
