/*
 * Runs a carousel menu that shows one image, with an optional caption, at a time and slides to the
 * previous or next item through an alternate movie chapter. Items come from SetItems (image keys
 * plus optional text ids) or, when m_imageSetKey is set, from a keyset acquired in Load, which
 * replaces the SetItems arrays. Load acquires the images and Build adds them to the root. Layout
 * places the current item, and during a move the incoming one, at movie anchors, and OnReady turns
 * the arrows and picture into touch areas. Locked items are shown but cannot be accepted, and a
 * move is committed when Update sees its chapter done.
 */
#include "CImageMenuScreen.h"

#include <new>

#include "CFontMgr.h"
#include "CGraphicFont.h"
#include "CResourceKeyList.h"
#include "CResourceKeyset.h"
#include "Debug.h"
#include "EventIds.h"
#include "GameText.h"
#include "SG_Presenter.h"
#include "ScreenResources.h"
#include "ScreenSupport.h"

namespace {

constexpr i32 kCaptionFont = 0;
// The accept area ends this far above the right arrow.
constexpr i32 kActionAreaGap = 5;

CRect MakeRect(i32 x, i32 y, i32 w, i32 h) {
  return CRect{static_cast<i16>(x), static_cast<i16>(y), static_cast<i16>(w), static_cast<i16>(h)};
}

// The presenter's bounds; empty without one.
CRect BoundsOf(SG_Presenter* presenter) {
  CRect r;
  if (presenter != nullptr) presenter->GetBounds(&r);
  return r;
}

}  // namespace

CImageMenuScreen::CImageMenuScreen()
    : m_imageSetKey(0),
      m_pTexts(nullptr),
      m_pImages(nullptr),
      m_pendingMove(Move_None),
      m_current(0),
      m_count(0),
      m_pImageSet(nullptr),
      m_imageSetHeld(0),
      m_pImageKeys(nullptr),
      m_pCaptions(nullptr),
      m_pLocked(nullptr),
      m_pHeldImages(nullptr) {
  m_style = 0;
}

CImageMenuScreen::~CImageMenuScreen() {
  ReleaseImages();
  delete[] m_pTexts;
  m_pTexts = nullptr;
  FreeItems();
}

void CImageMenuScreen::FreeItems() {
  delete[] m_pImageKeys;
  delete[] m_pCaptions;
  delete[] m_pLocked;
  m_pImageKeys = nullptr;
  m_pCaptions = nullptr;
  m_pLocked = nullptr;
}

// Validates everything before allocating, and allocates everything before freeing the old arrays,
// so any rejection or allocation failure leaves the previous items untouched. A zero image key, or
// a zero text id when texts are given, rejects the whole call. Every item starts unlocked because
// the lock array is zero-filled.
void CImageMenuScreen::SetItems(const u32* imageKeys, const u32* textIds, i32 count) {
  ASSERT_TEXT(imageKeys != nullptr, "pImageIds");
  ASSERT_TEXT(count > 0, "count > 0");
  if (imageKeys == nullptr || count <= 0) return;
  for (i32 i = 0; i < count; ++i) {
    ASSERT_TEXT(imageKeys[i] != 0, "pImageIds[i]");
    if (imageKeys[i] == 0) return;
    if (textIds == nullptr) continue;
    ASSERT_TEXT(textIds[i] != 0, "pTextIds[i]");
    if (textIds[i] == 0) return;
  }
  u32* keys = new (std::nothrow) u32[count];
  u8* locked = new (std::nothrow) u8[count]();
  CStrWChar* captions = textIds != nullptr ? new (std::nothrow) CStrWChar[count] : nullptr;
  if (keys == nullptr || locked == nullptr || (textIds != nullptr && captions == nullptr)) {
    delete[] keys;
    delete[] locked;
    delete[] captions;
    return;
  }
  FreeItems();
  for (i32 i = 0; i < count; ++i) {
    keys[i] = imageKeys[i];
    if (captions != nullptr) LoadStringResource(captions[i], textIds[i]);
  }
  m_pImageKeys = keys;
  m_pLocked = locked;
  m_pCaptions = captions;
  m_count = count;
}

void CImageMenuScreen::SetItemUnlocked(i32 index, bool unlocked) {
  if (m_pLocked == nullptr || index < 0 || index >= m_count) return;
  m_pLocked[index] = unlocked ? 0 : 1;
}

// Indexes outside the list count as locked. With no lock array, every valid index is unlocked.
bool CImageMenuScreen::IsItemUnlocked(i32 index) const {
  if (index < 0 || index >= m_count) return false;
  return m_pLocked == nullptr || m_pLocked[index] == 0;
}

void CImageMenuScreen::Load() {
  CWidgetScreen::Load();
  if (m_pImages != nullptr) return;
  const u32* keys = m_pImageKeys;
  if (m_imageSetKey != 0) {
    void* object = nullptr;
    // The keyset is acquired once and remembered under its key so ReleaseImages can give it back.
    // The count and keys then come from it, and a failed lock allocation empties the list.
    if (m_imageSetHeld == 0 && AcquireScreenObject(m_imageSetKey, ClassId_CResourceKeyset, &object)) {
      m_imageSetHeld = m_imageSetKey;
      m_pImageSet = static_cast<CResourceKeyList*>(object);
    }
    // FreeItems also drops the captions, so keyset items get no text widgets in Build.
    FreeItems();
    m_count = m_pImageSet != nullptr ? static_cast<i32>(m_pImageSet->GetCount()) : 0;
    keys = m_pImageSet != nullptr ? m_pImageSet->GetKeys() : nullptr;
    m_pLocked = m_count > 0 ? new (std::nothrow) u8[m_count]() : nullptr;
    if (m_pLocked == nullptr) m_count = 0;
  }
  if (m_count <= 0 || keys == nullptr) return;
  m_pImages = new (std::nothrow) CImageWidget[m_count];
  m_pHeldImages = new (std::nothrow) u32[m_count]();
  if (m_pImages == nullptr || m_pHeldImages == nullptr) {
    delete[] m_pImages;
    delete[] m_pHeldImages;
    m_pImages = nullptr;
    m_pHeldImages = nullptr;
    return;
  }
  for (i32 i = 0; i < m_count; ++i) {
    ICRenderSurface* image = nullptr;
    // Only keys that were acquired are recorded, so ReleaseImages releases just those. A failed
    // image leaves its widget with a null image.
    if (AcquireScreenImage(keys[i], &image)) m_pHeldImages[i] = keys[i];
    m_pImages[i].SetTag(0);
    m_pImages[i].SetTransparent(true);
    m_pImages[i].SetImage(image);
  }
  if (m_count > 1) CreateArrows(true, true);
}

void CImageMenuScreen::Unload() {
  CWidgetScreen::Unload();
  ReleaseImages();
}

void CImageMenuScreen::ReleaseImages() {
  if (m_imageSetHeld != 0) ReleaseScreenResource(m_imageSetHeld);
  m_imageSetHeld = 0;
  m_pImageSet = nullptr;
  delete[] m_pImages;
  m_pImages = nullptr;
  if (m_pHeldImages != nullptr) {
    for (i32 i = 0; i < m_count; ++i) {
      if (m_pHeldImages[i] != 0) ReleaseScreenResource(m_pHeldImages[i]);
    }
  }
  delete[] m_pHeldImages;
  m_pHeldImages = nullptr;
}

void CImageMenuScreen::Build() {
  CWidgetScreen::Build();
  if (m_pImages == nullptr) return;
  for (i32 i = 0; i < m_count; ++i) m_root.AddChild(&m_pImages[i], 0);
  delete[] m_pTexts;
  m_pTexts = nullptr;
  if (m_pCaptions == nullptr) return;
  m_pTexts = new (std::nothrow) CTextWidget[m_count];
  if (m_pTexts == nullptr) return;
  CFontMgr* fonts = CFontMgr::GetInstance();
  CFont* font = fonts != nullptr ? fonts->GetFont(kCaptionFont) : nullptr;
  for (i32 i = 0; i < m_count; ++i) {
    CTextWidget& caption = m_pTexts[i];
    caption.SetTag(0);
    caption.SetAlignment(Align_HCenter);
    caption.SetTransparent(true);
    caption.SetFont(font);
    caption.SetText(m_pCaptions[i].GetBuffer());
    m_root.AddChild(&caption, 0);
  }
}

bool CImageMenuScreen::PlaceItem(i32 index, u32 anchor) {
  CRect a;
  if (index < 0 || index >= m_count || !m_movie.GetAnchorRect(anchor, &a)) return false;
  CImageWidget& image = m_pImages[index];
  CTextWidget* caption = m_pTexts != nullptr ? &m_pTexts[index] : nullptr;
  const i32 w = image.GetContentWidth();
  const i32 h = image.GetContentHeight();
  const i32 t = caption != nullptr ? caption->GetLineHeight() : 0;
  const i32 x = a.x + (a.w - w) / 2;
  i32 y = (m_style & ScreenStyle_AnchorBottom) == 0 ? a.y + (a.h - h + t) / 2 : a.y + a.h - h;
  // The picture never climbs above the caption anchor.
  CRect c;
  m_movie.GetAnchorRect(static_cast<u32>(m_titleAnchor), &c);
  if (y < c.y) {
    // The style is overwritten, dropping any other bits, so later layouts take the bottom-anchored
    // branch. Example: a title anchor at y 10 with h 20 puts the picture at 10 + 20 + 10 = 40.
    m_style = ScreenStyle_AnchorBottom | ScreenStyle_Transparent;
    y = c.y + c.h + c.h / 2;
  }
  image.SetRect(MakeRect(x, y, w, h));
  image.SetVisible(true);
  if (caption != nullptr) {
    caption->SetRect(MakeRect(x, a.y + a.h, w, h));
    caption->SetVisible(true);
  }
  return true;
}

void CImageMenuScreen::Layout() {
  CWidgetScreen::Layout();
  if (m_count <= 0) return;
  ASSERT_TEXT(m_pImages != nullptr, "m_pImages");
  if (m_pImages == nullptr) return;
  for (i32 i = 0; i < m_count; ++i) {
    m_pImages[i].SetVisible(false);
    if (m_pTexts != nullptr) m_pTexts[i].SetVisible(false);
  }
  PlaceItem(m_current, static_cast<u32>(m_frameAnchor));
  if (m_pendingMove != Move_None && m_movie.IsAnchorVisible(kIncomingAnchor)) {
    const i32 incoming = m_pendingMove == Move_Previous ? PrevIndex() : NextIndex();
    PlaceItem(incoming, kIncomingAnchor);
    // The accept softkey follows the incoming item and disappears while moving onto a locked one.
    ChangeSoftkeys(IsItemUnlocked(incoming) ? RES_SOFTKEY_ACCEPT : 0, RES_SOFTKEY_BACK, true, true);
  }
  if (m_count > 1) {
    CRect r;
    if (m_pLeftArrow != nullptr && m_movie.GetAnchorRect(kLeftArrowAnchor, &r)) {
      m_pLeftArrow->SetPosition(static_cast<i16>(r.x + r.w / 2), static_cast<i16>(r.y + r.h / 2));
    }
    if (m_pRightArrow != nullptr && m_movie.GetAnchorRect(kRightArrowAnchor, &r)) {
      m_pRightArrow->SetPosition(static_cast<i16>(r.x + r.w / 2), static_cast<i16>(r.y + r.h / 2));
    }
  }
}

void CImageMenuScreen::OnReady() {
  ClearTouchAreas();
  const CRect left = BoundsOf(m_pLeftArrow);
  const CRect right = BoundsOf(m_pRightArrow);
  AddTouchArea(left, EventId_InputLeft);
  AddTouchArea(right, EventId_InputRight);
  // Arrow areas are added even without arrows, using the empty rect from BoundsOf.
  if (m_pImages == nullptr || m_current < 0 || m_current >= m_count) return;
  CRect action = *m_pImages[m_current].GetRect();
  // Cuts the action area so it ends kActionAreaGap above the right arrow's top. Example: picture y
  // 50, h 100 and arrow y 130 give a limit of 125 and a height of 75. A picture starting at or
  // below the limit gets no action area.
  const i32 limit = right.y - kActionAreaGap;
  if (action.GetBottom() > limit) action.h = static_cast<i16>(limit - action.y > 0 ? limit - action.y : 0);
  if (action.h > 0) AddTouchArea(action, EventId_InputAction);
}

void CImageMenuScreen::StartMove(u8 move, i32 chapter) {
  // Only from rest: a move started during the outro would take the outro's
  // place, and the accept or back it holds would never be delivered.
  if (m_count <= 1 || m_pendingMove != Move_None || m_transitionState != Transition_Idle) return;
  m_pendingMove = move;
  m_altChapter = chapter;
  SetTransitionState(Transition_Alternate);
  PlayMenuSound(MenuSound_Move);
}

// Commits the move chosen in StartMove and clears it. With no move pending, the index is
// unchanged.
void CImageMenuScreen::CompleteMove() {
  if (m_pendingMove == Move_Previous) m_current = PrevIndex();
  if (m_pendingMove == Move_Next) m_current = NextIndex();
  m_pendingMove = Move_None;
}

bool CImageMenuScreen::HandleMessage(u32 id, uptr p1, uptr p2) {
  // An action on a locked item leaves the screen running: it must not play
  // the outro first.
  const bool lockedAction = id == EventId_WidgetAction && !IsItemUnlocked(m_current);
  if (!lockedAction && DeferSoftkeyMessage(id, p1, p2)) return true;
  switch (id) {
    case EventId_LayoutChanged:
      m_movie.Evaluate();
      CWidgetScreen::HandleMessage(id, p1, p2);
      OnReady();
      return true;
    case EventId_WidgetAction:
    case EventId_InputAction:
      // The action on a locked item falls through to the base screen instead of accepting.
      if (!IsItemUnlocked(m_current)) break;
      PlayMenuSound(MenuSound_Select);
      SetResult(NodeResult_Accept);
      return true;
    case EventId_WidgetBack:
      PlayMenuSound(MenuSound_Back);
      SetResult(NodeResult_Back);
      return true;
    case EventId_InputRight:
      StartMove(Move_Next, kNextChapter);
      return true;
    case EventId_InputLeft:
      StartMove(Move_Previous, kPreviousChapter);
      return true;
    default:
      break;
  }
  return CWidgetScreen::HandleMessage(id, p1, p2);
}

bool CImageMenuScreen::Update(u32 elapsedMs) {
  const bool result = CWidgetScreen::Update(elapsedMs);
  // The current index changes only once the alternate chapter has finished, so during the slide
  // Layout still places the old item at the frame anchor and the new one at the incoming anchor.
  if (m_transitionState == Transition_Alternate && IsChapterDone()) {
    SetTransitionState(Transition_Idle);
    CompleteMove();
  }
  return result;
}

void CImageMenuScreen::Activate() {
  CWidgetScreen::Activate();
  // A move left pending is dropped without changing the current item.
  m_pendingMove = Move_None;
}

void CImageMenuScreen::Deactivate() {
  CWidgetScreen::Deactivate();
  // Leaving mid-move commits the move at once, so the screen returns on the item it was moving to.
  SetTransitionState(Transition_Idle);
  CompleteMove();
}
