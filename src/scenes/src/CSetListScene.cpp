/*
 * Presents the song catalogue as a scrolling list with a cursor, a part selector, and the best
 * score and stars of the selected song, and reports the chosen song to its parent. CSetListScreen
 * keeps the cursor (m_selected), the first shown row and the number of rows that fit the frame
 * anchor. Keys, softkeys and taps move these, and each cursor or part move goes through
 * UpdateSongInfo, which refreshes the texts, the lock state and the accept softkey. Paint lays out
 * rows from m_firstRow, opening a panel of m_setListPanelHeight at the selected row that slides
 * over kSlideMs, and on touch devices it also resolves the pending tap from the row spans it drew.
 * CSetListScene holds the single list state and copies the chosen song id into the catalogue when
 * the screen finishes.
 */
#include "CSetListScene.h"

#include <new>

#include "CDrawUtil.h"
#include "CFont.h"
#include "CGameData.h"
#include "CPlayerStats.h"
#include "CSong.h"
#include "CSongListMgr.h"
#include "CSongScoreMgr.h"
#include "CVerticalContainerWidget.h"
#include "Debug.h"
#include "EventIds.h"
#include "GameText.h"
#include "ICGraphics2d.h"
#include "ICStdUtil.h"
#include "SG_Presenter.h"
#include "SceneSupport.h"
#include "ScreenSupport.h"

namespace {

// Number of parts; the part names, icons and completion flags use this size, and m_instrument is
// kept within 0 to 2.
constexpr i32 kParts = 3;
// Where the list area lies while the frame anchor is hidden.
constexpr i32 kHidden = -1000;
// How far a tap may miss a control.
constexpr i32 kTapSlack = 5;
// The dashes under the panel: 6 x 2 every 8 pixels.
constexpr i32 kDashWidth = 6;
constexpr i32 kDashHeight = 2;
constexpr i32 kDashStep = 8;
constexpr const char16_t* kEllipsis = u"...";

CPlayerStats* Stats() { return CPlayerStats::GetInstance(); }
CSongListMgr* Catalogue() { return CSongListMgr::GetInstance(); }

// Returns null for a missing catalogue or any index outside 0 to count-1, so callers may pass rows
// past either end and get null.
CSong* SongAt(i32 index) {
  CSongListMgr* list = Catalogue();
  if (list == nullptr || index < 0 || index >= list->GetSongCount()) return nullptr;
  return list->GetSong(static_cast<u16>(index));
}

// A missing presenter counts as 0 high.
i32 SpriteHeight(SG_Presenter* p) {
  if (p == nullptr) return 0;
  CRect b;
  p->GetBounds(&b);
  return b.h;
}

CRect MakeRect(i32 x, i32 y, i32 w, i32 h) {
  // Each value is narrowed to 16 bits.
  return CRect{static_cast<i16>(x), static_cast<i16>(y), static_cast<i16>(w), static_cast<i16>(h)};
}

// The pointer position of a mouse event (16 bits each) or a touch event (14
// bits each, as the platform packs them).
void UnpackPointer(u32 id, uptr p2, i32* x, i32* y) {
  // For example, a packed touch word of (20 << 14) | 100 gives x = 100 and y = 20.
  if (id == EventId_TouchBegan || id == EventId_TouchMoved) {
    const u32 word = static_cast<u32>(p2);
    *x = static_cast<i32>(word & 0x3FFF);
    *y = static_cast<i32>((word >> 14) & 0x3FFF);
    return;
  }
  CUIWidget::UnpackPoint(p2, x, y);
}

// Whether the part's media of the song is complete in the catalogue's mode.
bool IsPartComplete(const CSong* song, i32 part) {
  const CSongListMgr* list = Catalogue();
  if (song == nullptr || list == nullptr) return false;
  // A part is complete only when every media bit the mode requires for it is set in the song's
  // mask. For example, required 0b0110 is met by mask 0b0111 but not by 0b0101.
  const u8 required = CSong::GetRequiredParts(list->GetMediaMode(), part);
  return (song->GetPartMask() & required) == required;
}

// The song is shown locked: locked in the catalogue, not unlocked by play,
// and the cheat is off.
bool IsShownLocked(const CSong* song) {
  const CSongListMgr* list = Catalogue();
  // A missing song or catalogue counts as locked.
  if (song == nullptr || list == nullptr) return true;
  return !list->IsSongUnlocked(song->GetId()) && !IsUnlockAllCheatOn();
}

// Formats the number narrow into a zeroed buffer, then widens it.
void FormatInto(CStrWChar& out, const char* format, i32 value) {
  char buffer[128] = {};
  ICStdUtil::SPrintf(buffer, format, value);
  out = buffer;
}

void DrawText(i32 fontIndex, const char16_t* text, i32 length, i32 x, i32 y) {
  const CFont* font = GetSceneFont(fontIndex);
  if (font != nullptr && text != nullptr) font->DrawText(text, length, x, y, -1, -1);
}

i32 TextWidth(i32 fontIndex, const char16_t* text, i32 length) {
  const CFont* font = GetSceneFont(fontIndex);
  return font != nullptr && text != nullptr ? font->MeasureText(text, length, -1, nullptr) : 0;
}

// Edges are excluded: a point exactly on the border counts as outside.
bool StrictlyInside(const CRect& r, i32 x, i32 y) {
  return x > r.x && x < r.x + r.w && y > r.y && y < r.y + r.h;
}

}  // namespace

// Animation index of each sprite, in Sprite_ enumeration order; Load creates one presenter per
// entry.
const i32 CSetListScreen::kSpriteAnimations[Sprite_Count] = {33, 34, 35, 30, 31, 32, 36, 10,
                                                               11, 8,  9,  12, 15, 18, 17, 19};

CSetListScreen::CSetListScreen()
    : m_listX(kHidden),
      m_listY(kHidden),
      m_listWidth(0),
      m_listHeight(0),
      m_frameHeight(0),
      m_frameY(0),
      m_selected(0),
      m_instrument(0),
      m_firstRow(0),
      m_visibleRows(0),
      m_songCount(0),
      m_slide(0),
      m_slideTime(0),
      m_slideDirection(0),
      m_starHalfWidth(0),
      m_badgeWidth(0),
      m_badgeHalfHeight(0),
      m_tileWidth(0),
      m_pSprites{},
      m_bestScoreText("0"),
      m_starText(u"\\0"),
      m_selectedLocked(0),
      m_headingsDrawn(0),
      m_pressX(0),
      m_pressY(0),
      m_moveX(0),
      m_moveY(0),
      m_tapPending(0),
      m_dragged(0) {
  // The part and the panel slide start from the stats singleton, and a stored part outside 0 to 2
  // falls back to 0.
  if (const CPlayerStats* stats = Stats()) {
    m_instrument = static_cast<u16>(stats->m_instrument < kParts ? stats->m_instrument : 0);
    m_slide = static_cast<i32>(stats->m_setListPanelHeight);
  }
}

CSetListScreen::~CSetListScreen() {
  // Each pointer is nulled after delete, as in Unload, so a presenter is never deleted twice.
  for (SG_Presenter*& p : m_pSprites) {
    delete p;
    p = nullptr;
  }
}

// Asserts when the cursor names no song, then returns 0.
u32 CSetListScreen::GetSelectedSongId() const {
  const CSong* song = SongAt(m_selected);
  ASSERT_TEXT(song != nullptr, "pSong");
  return song != nullptr ? song->GetId() : 0;
}

i32 CSetListScreen::Enter() {
  CSoftkeyScreen::Enter();
  // Volume keys are ignored only while this screen is entered; Exit restores them.
  if (CGameData* data = CGameData::GetInstance()) data->SetVolumeKeysIgnored(true);
  m_marquee.Reset();
  return 0;
}

void CSetListScreen::Exit() {
  CSoftkeyScreen::Exit();
  if (CGameData* data = CGameData::GetInstance()) data->SetVolumeKeysIgnored(false);
}

void CSetListScreen::Load() {
  CWidgetScreen::Load();
  const bool touch = IsTouchscreenDevice();
  // Scroll sprites are created only on touch devices, so those slots stay null otherwise and every
  // use checks for null. Scroll and arrow sprites loop; the others do not.
  for (i32 i = 0; i < Sprite_Count; ++i) {
    const bool scroll = i == Sprite_ScrollUp || i == Sprite_ScrollDown;
    if (scroll && !touch) continue;
    const bool loop = scroll || i == Sprite_ArrowLeft || i == Sprite_ArrowRight;
    // Existing presenters are kept, so a repeated Load creates nothing new.
    if (m_pSprites[i] == nullptr) m_pSprites[i] = CVerticalContainerWidget::CreatePresenter(kSpriteAnimations[i], loop);
  }
  CRect b;
  if (SG_Presenter* star = m_pSprites[Sprite_Star]) {
    star->GetBounds(&b);
    m_starHalfWidth = static_cast<u16>(b.w / 2);
  }
  if (SG_Presenter* badge = m_pSprites[Sprite_Badge]) {
    badge->GetBounds(&b);
    // Badge width and half height include 2 extra pixels; Paint starts the row text this far right
    // of the list edge.
    m_badgeWidth = static_cast<u16>(b.w + 2);
    m_badgeHalfHeight = static_cast<u16>((b.h + 2) / 2);
  }
  if (SG_Presenter* tile = m_pSprites[Sprite_BarMiddle]) {
    tile->GetBounds(&b);
    m_tileWidth = static_cast<u16>(b.w);
  }
  for (i32 i = 0; i < kParts; ++i) LoadStringResource(m_instrumentNames[i], kInstrumentNames[i]);
  LoadStringResource(m_lockedTitle, kLockedTitle);
  // Non-touch devices get a scroll indicator, starting at 0 percent.
  if (!touch) SetScrollPercent(0);
}

void CSetListScreen::Unload() {
  CWidgetScreen::Unload();
  for (SG_Presenter*& p : m_pSprites) {
    delete p;
    p = nullptr;
  }
}

void CSetListScreen::Build() {
  CWidgetScreen::Build();
  m_page.SetWrapAround(true);
  const i32 iconOffset = SpriteHeight(m_pSprites[Sprite_Icon0Complete]);
  if (CPlayerStats* stats = Stats()) {
    // Icon offset and panel height are stored in the stats singleton so Paint, Update and
    // MeasureRows read the same values. For example, a 24-pixel icon with a 14-pixel row font
    // gives a panel of 24 + 28 + 4 = 56.
    stats->m_setListIconOffset = static_cast<u32>(iconOffset);
    stats->m_setListPanelHeight = static_cast<u32>(iconOffset + 2 * GetSceneFontHeight(kRowFont) + 4);
  }
  // The frame's height is the one of the idle chapter.
  m_movie.PlayChapter(m_idleChapter, false);
  CRect frame;
  m_movie.GetAnchorRect(static_cast<u32>(m_frameAnchor), &frame);
  m_frameHeight = frame.h;
  m_frameY = frame.y;
  m_movie.PlayChapter(m_introChapter, false);
  MeasureRows();

  // The cursor goes where the down key would have taken it.
  if (const CSongListMgr* list = Catalogue()) {
    if (list->GetCurrentSong() != nullptr) {
      const i32 index = list->FindSongIndex(list->GetCurrentSongId());
      // Stepping down index times, rather than setting m_selected directly, lets StepDown advance
      // m_firstRow as the key would, so the current song ends up in the shown window.
      for (i32 i = 0; i < index; ++i) StepDown();
    }
  }
  UpdateSongInfo();
}

// Rows that fit are the frame height minus the panel and one heading line, divided by the row
// height and capped at the song count. For example, frame 200, panel 56, heading 16 and row 16
// give 128 / 16 = 8 rows.
void CSetListScreen::MeasureRows() {
  const CPlayerStats* stats = Stats();
  const i32 panel = stats != nullptr ? static_cast<i32>(stats->m_setListPanelHeight) : 0;
  const i32 headingHeight = GetSceneFontHeight(kHeadingFont);
  i32 available = m_frameHeight - panel - headingHeight;
  // On touch devices the room between the arrows area and the frame top must hold one and a half
  // scroll-sprite heights, and any shortfall is taken from the rows. For example, h8 = 10 with
  // room 9 removes 15 - 9 = 6 pixels.
  if (IsTouchscreenDevice()) {
    CRect arrows;
    m_movie.GetAnchorRect(static_cast<u32>(m_arrowsAnchor), &arrows);
    const i32 top = arrows.y + headingHeight / 2 + SpriteHeight(m_pSprites[Sprite_BarMiddle]);
    const i32 h8 = SpriteHeight(m_pSprites[Sprite_ScrollUp]);
    const i32 room = m_frameY - top;
    if (room < h8 + h8 / 2) available -= h8 + h8 / 2 - room;
  }
  const i32 rowHeight = GetSceneFontHeight(kRowFont);
  const i32 rows = rowHeight > 0 && available > 0 ? available / rowHeight : 0;
  const CSongListMgr* list = Catalogue();
  m_songCount = list != nullptr ? list->GetSongCount() : 0;
  m_visibleRows = static_cast<u16>(rows < m_songCount ? rows : m_songCount);
}

void CSetListScreen::Layout() {
  CWidgetScreen::Layout();
  CRect r;
  // A hidden or unresolved frame anchor moves the list origin to kHidden, far off screen, while
  // width and height keep their last values.
  if (m_movie.IsAnchorVisible(static_cast<u32>(m_frameAnchor)) &&
      m_movie.GetAnchorRect(static_cast<u32>(m_frameAnchor), &r)) {
    m_listX = r.x;
    m_listY = r.y;
    m_listWidth = r.w;
    m_listHeight = r.h;
  } else {
    m_listX = kHidden;
    m_listY = kHidden;
  }
}

// Counts group-start songs from first onward, and each header found shortens the range by one. For
// example, first 0, rows 4, with headers at songs 0 and 2: the limit drops to 3 and then 2, giving
// 2.
i32 CSetListScreen::CountGroupHeaders(i32 first, i32 rows) const {
  i32 n = 0;
  for (i32 i = first; i <= first + rows - n; ++i) {
    const CSong* song = SongAt(i);
    if (song != nullptr && song->IsGroupStart()) ++n;
  }
  return n;
}

// Moving above the first shown row scrolls the window up by one, and the panel restarts its slide
// with direction 1.
bool CSetListScreen::StepUp() {
  if (m_selected == 0) return false;
  --m_selected;
  if (m_selected < m_firstRow) --m_firstRow;
  m_slide = 0;
  m_slideTime = 0;
  m_slideDirection = 1;
  return true;
}

// Returns false at the last song or on an empty list. The window scrolls once the cursor reaches
// its last row, less the headers shown. Here a counts the headers in the current window and b
// those in the window one row further down, and the window may advance twice when b exceeds a.
bool CSetListScreen::StepDown() {
  if (m_songCount == 0 || m_selected >= m_songCount - 1) return false;
  ++m_selected;
  const i32 a = CountGroupHeaders(m_firstRow, m_visibleRows);
  const i32 b = CountGroupHeaders(m_firstRow + 1, m_visibleRows);
  if (m_selected >= m_firstRow + m_visibleRows - a) {
    if (a <= b || m_selected > m_firstRow + m_visibleRows - a) ++m_firstRow;
    if (a < b && m_selected > m_firstRow + b) ++m_firstRow;
  }
  m_slide = 0;
  m_slideTime = 0;
  m_slideDirection = 2;
  return true;
}

void CSetListScreen::UpdateSongInfo() {
  CPlayerStats* stats = Stats();
  if (stats != nullptr) stats->m_instrument = m_instrument;
  // A list of one song has nowhere to scroll: the indicator stays at 0.
  if (!IsTouchscreenDevice()) SetScrollPercent(m_songCount > 1 ? m_selected * 100 / (m_songCount - 1) : 0);

  const CSong* song = SongAt(m_selected);
  ASSERT_TEXT(song != nullptr || m_songCount == 0, "pSong");
  // Defaults are set first, so a song without a score shows 0 and the default star text, and an
  // empty list stays locked with no accept softkey.
  m_bestScoreText = "0";
  m_starText = u"\\0";
  m_selectedLocked = 1;
  if (song != nullptr) {
    const u32 id = song->GetId();
    // The stage index is the song id's last decimal digit minus one, or 0 for ids ending in 0. For
    // example, id 42 gives 1.
    if (stats != nullptr) stats->m_stageIndex = id % 10 > 0 ? id % 10 - 1 : 0;
    const CSongScoreMgr* scores = CSongScoreMgr::GetInstance();
    if (const CSongScore* score = scores != nullptr ? scores->FindScore(id) : nullptr) {
      const u32 difficulty = stats != nullptr ? stats->m_difficulty : 0;
      // Best score and stars are looked up for the current difficulty and the selected part.
      FormatInto(m_bestScoreText, "%d", score->GetBest(difficulty, m_instrument));
      FormatInto(m_starText, "\\%d", static_cast<i32>(score->GetStars(difficulty, m_instrument)));
    }
    m_selectedLocked = IsShownLocked(song) ? 1 : 0;
  }
  // Locked songs lose the accept softkey, leaving only back.
  ChangeSoftkeys(m_selectedLocked != 0 ? 0 : RES_SOFTKEY_ACCEPT, RES_SOFTKEY_BACK, true, true);
  m_marquee.Reset();
  PlayMenuSound(MenuSound_Move);
}

bool CSetListScreen::ChooseSong() {
  // A locked song is never chosen; otherwise the result set here is read by
  // CSetListScene::OnStateDone.
  if (m_selectedLocked != 0) return false;
  PlayMenuSound(MenuSound_Select);
  SetResult(SetListResult_Chosen);
  return true;
}

bool CSetListScreen::HandleMessage(u32 id, uptr p1, uptr p2) {
  // An accept of a locked song chooses nothing: it plays no outro, which
  // would leave the screen stopped without a result.
  const bool lockedAccept = id == EventId_WidgetAction && m_selectedLocked != 0;
  if (!lockedAccept && DeferSoftkeyMessage(id, p1, p2)) return true;
  // Outside the idle state (an accept waiting for its outro) the song and
  // the part stay as they are.
  const bool moves = id == EventId_InputUp || id == EventId_InputDown || id == EventId_InputLeft ||
                     id == EventId_InputRight;
  if (moves && GetTransitionState() != Transition_Idle) return true;
  switch (id) {
    case EventId_InputUp:
      if (StepUp()) UpdateSongInfo();
      return true;
    case EventId_InputDown:
      if (StepDown()) UpdateSongInfo();
      return true;
    case EventId_InputLeft:
      if (m_instrument > 0) {
        --m_instrument;
        UpdateSongInfo();
      }
      return true;
    case EventId_InputRight:
      if (m_instrument < kParts - 1) {
        ++m_instrument;
        UpdateSongInfo();
      }
      return true;
    case EventId_InputAction:
    case EventId_InputSoftkeyAction:
      // Action keys choose only an unlocked song, and only when DeferMessage does not take the
      // message.
      if (m_selectedLocked == 0 && !DeferMessage(id, p1, p2)) ChooseSong();
      return true;
    case EventId_WidgetAction:
      ChooseSong();
      return true;
    case EventId_WidgetBack:
      PlayMenuSound(MenuSound_Back);
      SetResult(SetListResult_Back);
      return true;
    case EventId_KeyPressed:
      // Other key presses are swallowed here and never reach the widget screen.
      return true;
    case EventId_LayoutChanged: {
      CWidgetScreen::HandleMessage(id, p1, p2);
      m_movie.Evaluate();
      CRect frame;
      if (m_movie.GetAnchorRect(static_cast<u32>(m_frameAnchor), &frame)) m_frameY = frame.y;
      MeasureRows();
      const i32 low = m_firstRow;
      // After re-measuring, the cursor is clamped to the rows now shown: from m_firstRow to the
      // last row allowed by the headings of the last paint and by the song count. For example,
      // first 4, 6 rows, 1 heading and 20 songs give the range 4 to 9.
      i32 high = m_firstRow + m_visibleRows - m_headingsDrawn;
      if (high >= m_songCount) high = m_songCount - 1;
      if (high < low) high = low;
      i32 selected = m_selected;
      if (selected < low) selected = low;
      if (selected > high) selected = high;
      if (selected != m_selected) {
        // The song under the cursor changed: what is shown and whether it
        // may be chosen must follow it.
        m_selected = static_cast<u16>(selected);
        UpdateSongInfo();
      }
      m_marquee.Reset();
      return true;
    }
    case EventId_MouseButtonDown:
    case EventId_TouchBegan:
      // Pointer events only record positions here and still fall through to the widget screen; the
      // tap is resolved in Paint, where the row spans are known.
      UnpackPointer(id, p2, &m_pressX, &m_pressY);
      break;
    case EventId_MouseMove:
    case EventId_TouchMoved:
      UnpackPointer(id, p2, &m_moveX, &m_moveY);
      break;
    case EventId_MouseButtonUp:
    case EventId_TouchEnded:
      m_tapPending = 1;
      break;
    default:
      break;
  }
  return CWidgetScreen::HandleMessage(id, p1, p2);
}

bool CSetListScreen::Update(u32 elapsedMs) {
  CWidgetScreen::Update(elapsedMs);
  m_marquee.Update(elapsedMs);
  // The panel slides over kSlideMs: m_slide is the panel height scaled by the elapsed fraction in
  // 16.16 fixed point. For example, a 56-pixel panel halfway through gives 28. Once the previous
  // slide reached the full panel, the direction returns to 0.
  if (m_slideTime < kSlideMs) m_slideTime += elapsedMs;
  const CPlayerStats* stats = Stats();
  const i32 panel = stats != nullptr ? static_cast<i32>(stats->m_setListPanelHeight) : 0;
  if (m_slide >= panel) m_slideDirection = 0;
  const u32 t = m_slideTime < kSlideMs ? m_slideTime : kSlideMs;
  const i64 fraction = (static_cast<i64>(t) << 16) / kSlideMs;
  m_slide = static_cast<i32>((static_cast<i64>(panel) * fraction) >> 16);
  // Only the looping scroll and arrow sprites are animated.
  for (i32 i : {Sprite_ScrollUp, Sprite_ScrollDown, Sprite_ArrowLeft, Sprite_ArrowRight}) {
    if (m_pSprites[i] != nullptr) m_pSprites[i]->Update(elapsedMs);
  }
  return true;
}

void CSetListScreen::DrawSprite(i32 sprite, i32 x, i32 y) {
  SG_Presenter* p = m_pSprites[sprite];
  if (p == nullptr) return;
  p->SetPosition(static_cast<i16>(x), static_cast<i16>(y));
  p->DrawAtPosition();
}

void CSetListScreen::DrawCutTitle(const char16_t* title, i32 x, i32 y, i32 width) {
  if (title == nullptr) return;
  i32 length = ICStdUtil::WcsLen(title);
  // A title that fits is drawn whole. Otherwise characters are dropped from the end until the
  // title plus the ellipsis fit the width, and the ellipsis is drawn even when no character fits.
  if (TextWidth(kRowFont, title, length) <= width) {
    DrawText(kRowFont, title, length, x, y);
    return;
  }
  const i32 room = width - TextWidth(kRowFont, kEllipsis, -1);
  while (length > 0 && TextWidth(kRowFont, title, length) > room) --length;
  if (length > 0) DrawText(kRowFont, title, length, x, y);
  DrawText(kRowFont, kEllipsis, -1, x + TextWidth(kRowFont, title, length), y);
}

bool CSetListScreen::Paint() {
  CWidgetScreen::Paint();
  BeginPaint();
  CPlayerStats* stats = Stats();
  const bool touch = IsTouchscreenDevice();
  i32 screenWidth = 0;
  CUIWidget::GetTargetSize(&screenWidth, nullptr);
  const i32 rowHeight = GetSceneFontHeight(kRowFont);
  const i32 headingHeight = GetSceneFontHeight(kHeadingFont);
  const i32 scoreHeight = GetSceneFontHeight(kScoreFont);
  const i32 panel = stats != nullptr ? static_cast<i32>(stats->m_setListPanelHeight) : 0;
  const i32 iconOffset = stats != nullptr ? static_cast<i32>(stats->m_setListIconOffset) : 0;
  const i32 h8 = SpriteHeight(m_pSprites[Sprite_ScrollUp]);
  const i32 textX = m_listX + m_badgeWidth;
  const i32 width = m_listX + m_listWidth - textX;
  i32 lineY = m_listY;

  if (touch) {
    CRect bar;
    if (stats != nullptr && stats->m_pScreenPresenter[2] != nullptr) stats->m_pScreenPresenter[2]->GetBounds(&bar);
    const i32 topBar = bar.y + bar.h;
    // On touch devices the first row is pushed down so that one and a half scroll-sprite heights
    // lie between the top bar and the list. The bar comes from the third screen presenter in the
    // stats singleton.
    if (m_listY - topBar < h8 + h8 / 2) lineY += h8 + h8 / 2 - (m_listY - topBar);
    // The up arrow shows only when there is a song above the cursor.
    if (m_selected > 0) DrawSprite(Sprite_ScrollUp, screenWidth / 2, topBar + h8);
  }

  ICGraphics2d* g2d = ICGraphics2d::GetInstance();
  i32 spanStart = lineY;
  i32 pressedRow = -1;
  i32 movedRow = -1;
  bool complete[kParts] = {};
  m_headingsDrawn = 0;
  // Rows run from m_firstRow, and each heading drawn so far shortens the range by one, matching
  // CountGroupHeaders. The count is kept in m_headingsDrawn for the clamp on layout change.
  for (i32 i = m_firstRow; i <= m_firstRow + m_visibleRows - m_headingsDrawn && i < m_songCount; ++i) {
    const CSong* song = SongAt(i);
    if (song == nullptr) break;
    const CRect savedClip = g2d != nullptr ? *g2d->GetClipRect() : CRect();
    bool rowComplete[kParts];
    bool anyComplete = false;
    for (i32 k = 0; k < kParts; ++k) {
      rowComplete[k] = IsPartComplete(song, k);
      anyComplete = anyComplete || rowComplete[k];
    }
    const bool selected = i == m_selected;
    // The panel height is split between a gap before the selected row (panel - m_slide) and a gap
    // before the next row (m_slide), so the two always add up to the panel height. For down moves
    // and at rest, the gap moves from above the selected row to below it as m_slide grows.
    if (m_slideDirection == 0 || m_slideDirection == 2) {
      if (selected) lineY += panel - m_slide;
      if (i == m_selected + 1) lineY += m_slide;
    }
    if (song->IsGroupStart()) {
      const char16_t* group = song->GetString(SongString_Group);
      DrawText(kHeadingFont, group, -1, textX + (width - TextWidth(kHeadingFont, group, -1)) / 2, lineY);
      lineY += headingHeight;
      ++m_headingsDrawn;
    }
    // Rows beyond the window, once headings are counted, still take up space but get no title or
    // badge; the selected row's marquee is drawn regardless.
    const bool inside = i <= m_firstRow + m_visibleRows - m_headingsDrawn;
    if (selected && g2d != nullptr) {
      // Clips the bar and panel to a band starting at the selected row, m_slide + 2 + one row
      // high, so the panel is revealed as it slides; the previous clip is restored after the row.
      g2d->SetClipRect(0, static_cast<i16>(lineY), static_cast<i16>(screenWidth),
                       static_cast<i16>(m_slide + 2 + rowHeight));
      const i32 barY = lineY + rowHeight / 2;
      DrawSprite(Sprite_BarLeft, textX, barY);
      DrawSprite(Sprite_BarRight, textX + width, barY);
      if (SG_Presenter* tile = m_pSprites[Sprite_BarMiddle]) {
        tile->SetPosition(static_cast<i16>(textX), static_cast<i16>(barY));
        // The middle tile repeats across the width, and one last tile is aligned to the right end,
        // so the bar ends exactly at width even when that is not a multiple of the tile width.
        for (i32 dx = 0; m_tileWidth > 0 && dx < width - m_tileWidth; dx += m_tileWidth) tile->Draw(dx, 0);
        tile->Draw(width - m_tileWidth, 0);
      }
      DrawSprite(Sprite_BarLeft, textX, barY);
      DrawSprite(Sprite_BarRight, textX + width, barY);
    }
    // Locked songs show the locked title in place of their own.
    const char16_t* title = IsShownLocked(song) ? m_lockedTitle.GetBuffer() : song->GetTitle();
    if (selected) {
      CRect middle;
      if (m_pSprites[Sprite_BarMiddle] != nullptr) m_pSprites[Sprite_BarMiddle]->GetBounds(&middle);
      // The marquee runs only when the bar's middle sprite lies at a positive x and the width is
      // positive.
      if (middle.x > 0 && width > 0) {
        m_marquee.SetRect(MakeRect(middle.x, middle.y, width, middle.h));
        m_marquee.SetTextY(lineY);
        m_marquee.SetText(GetSceneFont(kRowFont), title);
        m_marquee.Draw();
      }
    } else if (inside) {
      DrawCutTitle(title, textX, lineY, width);
    }
    // The badge marks rows where at least one part is complete.
    if (inside && anyComplete) DrawSprite(Sprite_Badge, m_listX, lineY - m_badgeHalfHeight + rowHeight / 2);
    lineY += rowHeight;
    i32 spanEnd = lineY;

    if (selected) {
      for (i32 k = 0; k < kParts; ++k) complete[k] = rowComplete[k];
      // The three part icons sit at one third, one half and two thirds of the screen width. The
      // backdrop goes under the selected part, and the arrows sit at one fifth and four fifths.
      const i32 partX[kParts] = {screenWidth / 3, screenWidth / 2, 2 * screenWidth / 3};
      i32 y = lineY + iconOffset;
      DrawSprite(Sprite_Backdrop, partX[m_instrument < kParts ? m_instrument : 0], y);
      for (i32 k = 0; k < kParts; ++k) {
        DrawSprite(rowComplete[k] ? Sprite_Icon0Complete + k : Sprite_Icon0Incomplete + k, partX[k], y);
      }
      DrawSprite(Sprite_ArrowLeft, screenWidth / 5, y);
      DrawSprite(Sprite_ArrowRight, 4 * screenWidth / 5, y);
      y += rowHeight;
      if (m_instrument < kParts) DrawText(kRowFont, m_instrumentNames[m_instrument].GetBuffer(), -1, textX, y);
      // Score and stars are hidden in no-fail mode.
      if (stats == nullptr || stats->m_noFail == 0) {
        const i32 starX = textX + m_listWidth * 15 / 20;
        DrawText(kScoreFont, m_bestScoreText.GetBuffer(), -1, textX + m_listWidth * 6 / 20, y);
        DrawSprite(Sprite_Star, starX - m_starHalfWidth, y + scoreHeight / 2);
        DrawText(kScoreFont, m_starText.GetBuffer(), -1, starX, y);
      }
      y += rowHeight;
      spanEnd = y;
      for (i32 dx = 0; dx < m_listWidth; dx += kDashStep) FillRectColor(textX + dx, y, kDashWidth, kDashHeight, kDashColour);
    }
    if (g2d != nullptr) g2d->SetClipRect(&savedClip);
    // For up moves the split is applied after the rows instead: a gap of m_slide below the
    // selected row and panel - m_slide below the next one.
    if (m_slideDirection == 1) {
      if (selected) lineY += m_slide;
      if (i == m_selected + 1) lineY += panel - m_slide;
    }
    // Each row's span, from the previous row's end to this row's end (panel included for the
    // selected row), is tested against the press and move positions. Presses over the badge column
    // at the left are ignored.
    if (touch && m_pressX > textX) {
      if (m_pressY > spanStart && m_pressY < spanEnd) pressedRow = i;
      if (m_moveY > spanStart && m_moveY < spanEnd) movedRow = i;
    }
    spanStart = spanEnd;
  }

  if (touch) {
    if (m_songCount == 0 || m_selected < m_songCount - 1) {
      DrawSprite(Sprite_ScrollDown, screenWidth / 2, m_listY + m_listHeight + h8 / 2);
    }
    // A press and a move in different rows mark a drag, which cancels the tap.
    if (pressedRow >= 0 && movedRow >= 0 && pressedRow != movedRow) m_dragged = 1;
    // Without a move event, the move position is taken from the press, so a plain tap tests the
    // same point.
    if (m_moveX == 0 && m_moveY == 0) {
      m_moveX = m_pressX;
      m_moveY = m_pressY;
    }
    if (movedRow < 0) movedRow = pressedRow;
    // A tap is acted on only when the screen is idle, the press and move rows agree and there was
    // no drag. The pending state and positions are cleared in every case.
    if (m_tapPending != 0) {
      const bool idle = GetTransitionState() == Transition_Idle;
      if (idle && pressedRow == movedRow && m_dragged == 0) HandleTap(pressedRow, complete);
      m_tapPending = 0;
      m_dragged = 0;
      m_pressX = m_pressY = m_moveX = m_moveY = 0;
    }
  }
  EndPaint();
  return true;
}

// A tap on another row moves the cursor there, scrolling up if needed, and starts the panel slide
// as an up move would.
void CSetListScreen::HandleTap(i32 row, const bool* complete) {
  if (row >= 0 && row != m_selected) {
    m_selected = static_cast<u16>(row);
    if (m_selected < m_firstRow) m_firstRow = m_selected;
    m_slide = 0;
    m_slideTime = 0;
    m_slideDirection = 1;
    UpdateSongInfo();
    return;
  }
  // Otherwise the tap is tested against the three part icons (complete or incomplete variant, from
  // the flags Paint passed), then the up, down, left and right sprites, each widened by kTapSlack
  // pixels.
  const i32 controls[] = {complete[0] ? Sprite_Icon0Complete : Sprite_Icon0Incomplete,
                          complete[1] ? Sprite_Icon1Complete : Sprite_Icon1Incomplete,
                          complete[2] ? Sprite_Icon2Complete : Sprite_Icon2Incomplete,
                          Sprite_ScrollUp, Sprite_ScrollDown, Sprite_ArrowLeft, Sprite_ArrowRight};
  const u32 arrowEvents[] = {EventId_InputUp, EventId_InputDown, EventId_InputLeft, EventId_InputRight};
  for (i32 c = 0; c < 7; ++c) {
    SG_Presenter* p = m_pSprites[controls[c]];
    if (p == nullptr) continue;
    CRect b;
    p->GetBounds(&b);
    b.InsetAll(-kTapSlack);
    if (!StrictlyInside(b, m_moveX, m_moveY)) continue;
    // Tapping the selected part acts like the action key, and tapping another part selects it.
    // Arrow sprites send the matching input event through HandleMessage, so lock and transition
    // checks still apply.
    if (c < kParts) {
      if (c == m_instrument) {
        HandleMessage(EventId_InputAction, 0, 0);
      } else {
        m_instrument = static_cast<u16>(c);
        UpdateSongInfo();
      }
    } else {
      HandleMessage(arrowEvents[c - kParts], 0, 0);
    }
  }
}

// ---- The scene.

CSetListScene::CSetListScene() : CStateMachineNode(ClassId_CSetListScene), m_framed(0) {}

CSetListScene::~CSetListScene() = default;

i32 CSetListScene::Enter() {
  CStateMachineNode::Enter();
  // The list is the scene's only state and is pushed on entry.
  RequestTransition(kStateList, Transition_Push);
  return 0;
}

i32 CSetListScene::CreateStateNode(CNode** outNode, u32 stateId) {
  *outNode = nullptr;
  if (stateId == 0) return 0;
  if (stateId != kStateList) {
    ASSERT_NOT_REACHED();
    return 1;
  }
  CSetListScreen* screen = new (std::nothrow) CSetListScreen();
  if (screen == nullptr) return 1;
  screen->SetTitle(kTitle);
  if (m_framed != 0) screen->SetMargins(6, 8);
  screen->SetSoftkeys(RES_SOFTKEY_ACCEPT, RES_SOFTKEY_BACK, true, true);
  screen->SetMovie(RES_LAYOUT_MOVIE_SETLIST);
  screen->SetStyle(ScreenStyle_Transparent);
  screen->CreateSurface(3, 512, 204800, 0, 0, 0);
  *outNode = screen;
  return 0;
}

void CSetListScene::OnStateDone(u32 stateId, CNode* node) {
  ASSERT_TEXT(node != nullptr, "pState != NULL");
  // Only the list state's completion is handled. A chosen song becomes the catalogue's current
  // song before the scene reports SetListResult_Chosen, and the screen's result is cleared after
  // it is read; any other result is reported as back.
  if (node == nullptr || stateId != kStateList) return;
  CSetListScreen* screen = static_cast<CSetListScreen*>(node);
  if (screen->GetResult() == SetListResult_Chosen) {
    if (CSongListMgr* list = Catalogue()) list->SetCurrentSongId(screen->GetSelectedSongId());
    screen->ClearResult();
    SetResult(SetListResult_Chosen);
  } else {
    SetResult(SetListResult_Back);
  }
}
