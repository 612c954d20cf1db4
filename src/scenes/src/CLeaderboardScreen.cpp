/*
 * Shows leaderboard tables: a title, a page of ranked rows, the player's own row and, on a song's
 * table, the player's award icons for that song. Build clears the rows, measures the table anchor
 * and asks the leaderboard for the overall table, passing this screen. The left and right arrows
 * step between tables, while up/down input, the scroll indicator's touch areas and dragging on the
 * rows move m_firstRow one row at a time. m_shownRows, m_rowsPerPage and m_firstRow together
 * decide which rows Paint draws and what scroll percentage is shown. Whenever the table, its
 * measurement or the layout changes, CountRows runs again and m_firstRow is reset or clamped.
 */
#include "CLeaderboardScreen.h"

#include "CFontMgr.h"
#include "CGameConfig.h"
#include "CGraphicFont.h"
#include "CPlayerStats.h"
#include "CVerticalContainerWidget.h"
#include "Debug.h"
#include "EventIds.h"
#include "GameText.h"
#include "ICStdUtil.h"
#include "SG_Presenter.h"
#include "ScreenResources.h"
#include "ScreenSupport.h"

namespace {

// Where presenters wait until they are drawn.
constexpr i16 kParked = -1000;
// Bits of a song record per award icon.
constexpr u32 kAwardBits = 6;
// Three low bits of each 6-bit group; any nonzero value shows that award's icon.
constexpr u32 kAwardMask = 0x7;
// How far the scroll indicator's touch areas lie from its anchor.
constexpr i32 kIndicatorLeft = 6;
constexpr i32 kIndicatorCap = 14;
// A shown name that does not fit keeps this many characters.
constexpr i32 kShortNameChars = 4;

// These helpers return 0 or do nothing when the font manager, font or text is missing, so painting
// goes on with no fonts.
CFont* FontOf(i32 index) {
  CFontMgr* fonts = CFontMgr::GetInstance();
  return fonts != nullptr ? fonts->GetFont(index) : nullptr;
}

i32 Width(const CFont* font, const char16_t* text) {
  return font != nullptr && text != nullptr ? font->MeasureText(text, -1, -1, nullptr) : 0;
}

i32 Height(const CFont* font) { return font != nullptr ? font->GetHeight() : 0; }

void Draw(const CFont* font, const char16_t* text, i32 x, i32 y) {
  if (font != nullptr && text != nullptr) font->DrawText(text, -1, x, y, -1, -1);
}

SG_Presenter* MakeParked(i32 animation, bool loop) {
  SG_Presenter* p = CVerticalContainerWidget::CreatePresenter(animation, loop);
  if (p != nullptr) p->SetPosition(kParked, kParked);
  return p;
}

// The row of the table under y (rows of lineHeight from top), rounding
// down also above the table.
i32 RowAt(i32 y, i32 top, i32 lineHeight) {
  const i32 d = y - top;
  // Floor division, so a point just above the table is row -1 rather than 0. With top 100 and
  // lineHeight 20, y 99 gives -((1 + 19) / 20) = -1, and y 145 gives 2.
  return d >= 0 ? d / lineHeight : -((-d + lineHeight - 1) / lineHeight);
}

}  // namespace

CLeaderboardScreen::CLeaderboardScreen()
    : m_pImageA(nullptr),
      m_pImageB(nullptr),
      m_imagesHeld(0),
      m_rowCount(0),
      m_rankLabels{},
      m_rowScores{},
      m_pAwards{},
      m_tableRect{},
      m_tableHeight(0),
      m_currentTable(0),
      m_firstRow(0),
      m_rowsPerPage(0),
      m_shownRows(0),
      m_nameColumnWidth(0) {}

CLeaderboardScreen::~CLeaderboardScreen() {
  DeleteAwards();
  ReleaseImages();
}

void CLeaderboardScreen::ReleaseImages() {
  if (m_imagesHeld != 0) {
    ReleaseScreenResource(kImageA);
    ReleaseScreenResource(kImageB);
  }
  m_imagesHeld = 0;
  m_pImageA = nullptr;
  m_pImageB = nullptr;
}

void CLeaderboardScreen::DeleteAwards() {
  // The presenters are owned here; nulling each pointer lets Load recreate it and keeps a second
  // call from deleting it again.
  for (SG_Presenter*& icon : m_pAwards) {
    delete icon;
    icon = nullptr;
  }
}

// ---- Rows -------------------------------------------------------------------

void CLeaderboardScreen::SetTitle(const char16_t* title) {
  m_tableTitle = title;
  // The marquee receives the title's buffer, so the title is kept in a member string.
  m_marquee.SetText(FontOf(kTitleFont), m_tableTitle.GetBuffer());
}

void CLeaderboardScreen::ClearRows() {
  m_rowCount = 0;
  for (i32 i = 0; i < kMaxRows; ++i) {
    m_rowNames[i].Clear();
    m_rowScores[i][0] = 0;
  }
}

// AddRow depends on m_nameColumnWidth, which MeasureTable sets from the table anchor.
void CLeaderboardScreen::AddRow(const char16_t* name, i32 score) {
  ASSERT_TEXT(name != nullptr, "name");
  // Null names, rows beyond kMaxRows and scores below 1 are dropped without being counted.
  if (name == nullptr || m_rowCount >= kMaxRows || score < 1) return;
  CStrWChar& shown = m_rowNames[m_rowCount];
  // A name wider than the name column is cut to its first few characters and followed by "...".
  if (Width(FontOf(kNameFont), name) > m_nameColumnWidth) {
    char16_t head[kShortNameChars + 1] = {};
    ICStdUtil::WcsNCpy(head, name, kShortNameChars + 1);
    shown = head;
    shown.Append(u"...");
  } else {
    shown = name;
  }
  ICStdUtil::SNWPrintf(m_rowScores[m_rowCount], kCellChars, u"%d", score);
  ++m_rowCount;
}

void CLeaderboardScreen::SetPlayerRow(i32 rank, const char16_t* name, i32 score) {
  ASSERT_TEXT(name != nullptr, "name");
  char16_t number[kCellChars];
  ICStdUtil::SNWPrintf(number, kCellChars, u"%d", rank);
  m_playerRank = number;
  m_playerName = name;
  ICStdUtil::SNWPrintf(number, kCellChars, u"%d", score);
  m_playerScore = number;
}

void CLeaderboardScreen::SetPlayerRowUnranked(const char16_t* name) {
  ASSERT_TEXT(name != nullptr, "name");
  LoadStringResource(m_playerRank, kUnrankedText);
  m_playerName = name;
  // An unranked player shows the same unranked text in both the rank and the score cells.
  m_playerScore = m_playerRank;
}

// ---- Screen -----------------------------------------------------------------

void CLeaderboardScreen::Load() {
  CWidgetScreen::Load();
  // The images are acquired once per load; the presenters are created only where Unload or
  // DeleteAwards has left them null.
  if (m_imagesHeld == 0) {
    AcquireScreenImage(kImageA, &m_pImageA);
    AcquireScreenImage(kImageB, &m_pImageB);
    m_imagesHeld = 1;
  }
  for (i32 k = 0; k < kAwardCount; ++k) {
    if (m_pAwards[k] == nullptr) m_pAwards[k] = MakeParked(kAwardAnimation + k, false);
  }
  if (m_pLeftArrow == nullptr) m_pLeftArrow = MakeParked(kLeftArrowAnimation, true);
  if (m_pRightArrow == nullptr) m_pRightArrow = MakeParked(kRightArrowAnimation, true);
  SetScrollPercent(0);
}

void CLeaderboardScreen::Unload() {
  CWidgetScreen::Unload();
  ReleaseImages();
  // Unloading also clears the leaderboard's tables, so the next Build finds only tables added
  // after this.
  if (CLeaderBoard* board = CLeaderBoard::GetInstance()) board->ClearTables();
  DeleteAwards();
}

CRect CLeaderboardScreen::TableAnchor() {
  CRect r{};
  if (m_movieId != 0) m_movie.GetAnchorRect(static_cast<u32>(m_frameAnchor), &r);
  return r;
}

void CLeaderboardScreen::MeasureTable() {
  const CRect table = TableAnchor();
  m_tableHeight = table.h;
  // The name column is a third of the anchor's width; a 240-wide anchor gives 80.
  m_nameColumnWidth = static_cast<u16>(table.w > 0 ? table.w / 3 : 0);
}

void CLeaderboardScreen::CountRows() {
  // The rows per page are as many name lines as fit in the table height, capped by the row count.
  // A zero line height shows all rows.
  m_shownRows = static_cast<u16>(m_rowCount < kMaxRows ? m_rowCount : kMaxRows);
  const i32 line = Height(FontOf(kNameFont));
  const i32 fit = line > 0 ? m_tableHeight / line : m_shownRows;
  m_rowsPerPage = static_cast<u16>(fit < m_shownRows ? (fit > 0 ? fit : 0) : m_shownRows);
}

void CLeaderboardScreen::ShowScrollPosition() {
  if (m_shownRows > m_rowsPerPage) {
    // The percentage is first row over the last possible first row. With 20 rows and 11 per page,
    // first row 3 gives 300 / 9 = 33. When everything fits, -1 is passed instead.
    SetScrollPercent(m_firstRow * 100 / (m_shownRows - m_rowsPerPage));
  } else {
    SetScrollPercent(-1);
  }
}

void CLeaderboardScreen::Build() {
  CWidgetScreen::Build();
  // The rows are cleared and the table is measured before the overall table is selected, so the
  // name column width is known for rows added after this.
  ClearRows();
  MeasureTable();
  // A reply without tables leaves nothing to select: the rows stay empty.
  CLeaderBoard* board = CLeaderBoard::GetInstance();
  m_currentTable = 0;
  if (board != nullptr && board->GetTableCount() > 0) m_currentTable = board->SelectOverallTable(this);
  m_firstRow = 0;
  CountRows();
  SetScrollPercent(m_shownRows > m_rowsPerPage ? 0 : -1);
  for (i32 i = 0; i < kMaxRows; ++i) {
    ASSERT_TEXT(i < 100, "i < 100");
    // Rank labels are built for every slot, whether or not a row fills it, and the first nine are
    // zero-padded: "#01" to "#09", then "#10".
    ICStdUtil::SNWPrintf(m_rankLabels[i], kCellChars, i + 1 < 10 ? u"#0%d" : u"#%d", i + 1);
  }
}

void CLeaderboardScreen::Layout() {
  CWidgetScreen::Layout();
  CRect anchor;
  if (m_movieId != 0 && m_movie.GetAnchorRect(kLeftArrowAnchor, &anchor)) {
    // Each arrow presenter is centred on its anchor rect.
    CentrePresenterAt(m_pLeftArrow, anchor.x + anchor.w / 2, anchor.y + anchor.h / 2);
  }
  if (m_movieId != 0 && m_movie.GetAnchorRect(kRightArrowAnchor, &anchor)) {
    CentrePresenterAt(m_pRightArrow, anchor.x + anchor.w / 2, anchor.y + anchor.h / 2);
  }
  // Paint draws the table from m_tableRect, so it follows the movie's anchor after each layout.
  m_tableRect = TableAnchor();
}

void CLeaderboardScreen::OnReady() {
  ClearTouchAreas();
  AddPresenterTouchArea(this, m_pLeftArrow, EventId_InputLeft);
  AddPresenterTouchArea(this, m_pRightArrow, EventId_InputRight);
  CRect anchor;
  if (m_movieId != 0 && m_movie.GetAnchorRect(static_cast<u32>(m_scrollAnchor), &anchor)) {
    i32 w = 0;
    i32 h = 0;
    CUIWidget::GetImageSize(m_pScrollTopCap, &w, &h);
    // Both scroll touch areas are the size of the top cap image and sit kIndicatorLeft to the left
    // of the anchor's centre. The down area sits just below the anchor, and the up area
    // kIndicatorCap above its top.
    const i32 x = anchor.x + anchor.w / 2 - kIndicatorLeft;
    AddTouchArea(CRect{static_cast<i16>(x), static_cast<i16>(anchor.y + anchor.h), static_cast<i16>(w),
                       static_cast<i16>(h)},
                 EventId_InputDown);
    AddTouchArea(CRect{static_cast<i16>(x), static_cast<i16>(anchor.y - kIndicatorCap), static_cast<i16>(w),
                       static_cast<i16>(h)},
                 EventId_InputUp);
  }
}

void CLeaderboardScreen::StepTable(i32 step) {
  CLeaderBoard* board = CLeaderBoard::GetInstance();
  if (board != nullptr && board->GetTableCount() > 0) {
    if (step < 0) {
      board->PrevTable(&m_currentTable, this);
    } else {
      board->NextTable(&m_currentTable, this);
    }
  }
  // Switching tables always goes back to the first row, with the page size counted again for the
  // new row count.
  CountRows();
  m_firstRow = 0;
  SetScrollPercent(m_shownRows > m_rowsPerPage ? 0 : -1);
  m_marquee.Restart();
  PlayMenuSound(MenuSound_Move);
}

bool CLeaderboardScreen::HandleMessage(u32 id, uptr p1, uptr p2) {
  // Softkey messages are handled first; if DeferSoftkeyMessage takes one, none of the cases below
  // sees it.
  if (DeferSoftkeyMessage(id, p1, p2)) return true;
  switch (id) {
    case EventId_InputLeft:
    case EventId_InputRight:
      StepTable(id == EventId_InputLeft ? -1 : 1);
      return true;
    case EventId_InputDown:
      // Scrolling down stops once the last row is on the page. The divisor is positive here
      // because a further row exists.
      if (m_firstRow + m_rowsPerPage < m_shownRows) {
        ++m_firstRow;
        SetScrollPercent(m_firstRow * 100 / (m_shownRows - m_rowsPerPage));
        PlayMenuSound(MenuSound_Move);
      }
      return true;
    case EventId_InputUp:
      // m_firstRow is above 0 only while rows exceed a page, since Build and StepTable reset it
      // and the layout change and dragging clamp it. This keeps the divisor nonzero.
      if (m_firstRow > 0) {
        --m_firstRow;
        SetScrollPercent(m_firstRow * 100 / (m_shownRows - m_rowsPerPage));
        PlayMenuSound(MenuSound_Move);
      }
      return true;
    case EventId_InputBack:
    case EventId_InputSoftkeyBack:
      PlayMenuSound(MenuSound_Back);
      return CWidgetScreen::HandleMessage(id, p1, p2);
    case EventId_LayoutChanged: {
      CWidgetScreen::HandleMessage(id, p1, p2);
      // The movie is evaluated again before Layout reads its anchors, then the table is measured
      // and counted from the new rects.
      m_movie.Evaluate();
      Layout();
      MeasureTable();
      CountRows();
      const i32 last = m_shownRows > m_rowsPerPage ? m_shownRows - m_rowsPerPage : 0;
      // The first row is clamped to the new last page. For example, first row 8 with 20 rows and
      // 14 per page becomes 6.
      if (m_firstRow > last) m_firstRow = static_cast<u16>(last);
      ShowScrollPosition();
      ClearTouchAreas();
      // The touch areas are rebuilt because the arrow and scroll anchors may have moved.
      OnReady();
      m_marquee.Restart();
      return true;
    }
    default:
      return CWidgetScreen::HandleMessage(id, p1, p2);
  }
}

bool CLeaderboardScreen::Update(u32 elapsedMs) {
  const bool result = CWidgetScreen::Update(elapsedMs);
  m_marquee.Update(elapsedMs);
  return result;
}

bool CLeaderboardScreen::Paint() {
  const bool painted = CWidgetScreen::Paint();
  BeginPaint();
  const CFont* nameFont = FontOf(kNameFont);
  const CFont* numberFont = FontOf(kNumberFont);
  CFont* titleFont = FontOf(kTitleFont);
  const i32 space = Width(nameFont, u" ");
  const i32 nameLine = Height(nameFont);
  const CRect& table = m_tableRect;
  CRect anchor;

  // The awards of the player on a song's table.
  const CLeaderBoard* board = CLeaderBoard::GetInstance();
  CPlayerStats* stats = CPlayerStats::GetInstance();
  if (board != nullptr && stats != nullptr && m_currentTable < board->GetTableCount() &&
      !board->IsOverallTable(m_currentTable) && m_movieId != 0 && m_movie.GetAnchorRect(kAwardAnchor, &anchor)) {
    const u32 songId = board->GetTableSongId(m_currentTable);
    // Once the record table is full, a song never played finds the shared
    // last entry, which holds another song's bits.
    const u32 index = songId != 0 ? stats->FindKeyIndex(songId) : 0;
    // Records with no matching key give 0 bits, and so no icons.
    const u32 bits = songId != 0 && stats->GetKeyAt(index) == songId ? stats->GetValueAt(index) : 0;
    for (i32 k = 0; k < kAwardCount; ++k) {
      if (m_pAwards[k] == nullptr || ((bits >> (kAwardBits * static_cast<u32>(k))) & kAwardMask) == 0) continue;
      // Award k is centred at (k + 1) quarters across the anchor: the first at 1/4, the second at
      // 2/4.
      m_pAwards[k]->SetPosition(static_cast<i16>(anchor.x + anchor.w * (k + 1) / 4),
                                static_cast<i16>(anchor.y + anchor.h / 2 + 1));
      m_pAwards[k]->DrawAtPosition();
    }
  }

  // The player's row on the anchor's bottom line.
  if (m_movieId != 0 && m_movie.GetAnchorRect(kPlayerRowAnchor, &anchor)) {
    const i32 y = anchor.y + anchor.h - Height(titleFont);
    Draw(titleFont, m_playerRank.GetBuffer(), table.x, y);
    // The rank sits at the table's left edge, the name follows it after one space, and the score
    // is right-aligned to the table's right edge.
    Draw(titleFont, m_playerName.GetBuffer(), table.x + Width(titleFont, m_playerRank.GetBuffer()) + space, y);
    Draw(titleFont, m_playerScore.GetBuffer(), table.x + table.w - Width(titleFont, m_playerScore.GetBuffer()), y);
  }

  // The title, centred on the arrows; a title too wide scrolls.
  if (m_tableTitle.GetLength() > 0 && m_movieId != 0 && m_movie.GetAnchorRect(kTitleAnchor, &anchor)) {
    CRect arrows;
    // The title is centred vertically on the left arrow's anchor when that anchor exists, so it
    // lines up with the arrows; otherwise it is centred on its own anchor.
    const i32 middle = m_movie.GetAnchorRect(kLeftArrowAnchor, &arrows) ? arrows.y + arrows.h / 2
                                                                        : anchor.y + anchor.h / 2;
    const i32 y = middle - Height(titleFont) / 2;
    const i32 width = Width(titleFont, m_tableTitle.GetBuffer());
    if (width <= anchor.w) {
      Draw(titleFont, m_tableTitle.GetBuffer(), anchor.x + (anchor.w - width) / 2, y);
    } else {
      m_marquee.SetText(titleFont, m_tableTitle.GetBuffer());
      m_marquee.SetRect(anchor);
      m_marquee.SetTextY(y);
      m_marquee.Draw();
    }
  }

  // The visible rows.
  const i32 numberLine = Height(numberFont);
  for (i32 r = m_firstRow; r < m_firstRow + m_rowsPerPage && r < m_rowCount; ++r) {
    const i32 middle = table.y + nameLine / 2 + (r - m_firstRow) * nameLine;
    Draw(numberFont, m_rankLabels[r], table.x, middle - numberLine / 2);
    Draw(nameFont, m_rowNames[r].GetBuffer(), table.x + Width(numberFont, m_rankLabels[r]) + space / 2,
         middle - nameLine / 2);
    Draw(numberFont, m_rowScores[r], table.x + table.w - Width(numberFont, m_rowScores[r]), middle - numberLine / 2);
  }

  // Dragging the rows: one row per frame towards the pen.
  const CGameConfig* config = CGameConfig::GetInstance();
  // A zero coordinate pair counts as no press or no release.
  const bool pressed = m_pressX != 0 || m_pressY != 0;
  const bool moved = m_releaseX != 0 || m_releaseY != 0;
  if (config != nullptr && config->IsTouchscreen() && pressed && moved && nameLine > 0 && table.w > 0 &&
      m_pressX >= table.x && m_pressX < table.x + table.w && m_releaseX >= table.x &&
      m_releaseX < table.x + table.w) {
    // Both points must lie within the table's columns, though not its rows: RowAt also gives rows
    // above or below the table.
    const i32 pressRow = RowAt(m_pressY, table.y, nameLine);
    const i32 penRow = RowAt(m_releaseY, table.y, nameLine);
    if (pressRow != penRow) {
      // The rows follow the pen: dragging up brings later rows in.
      const i32 step = penRow < pressRow ? 1 : -1;
      const i32 last = m_shownRows > m_rowsPerPage ? m_shownRows - m_rowsPerPage : 0;
      i32 first = m_firstRow + step;
      first = first < 0 ? 0 : (first > last ? last : first);
      m_firstRow = static_cast<u16>(first);
      ShowScrollPosition();
      // The press point moves one line towards the pen, so each frame moves at most one row. For
      // example, a press on row 5 with the pen on row 3 scrolls one row, and the next frame
      // compares rows 4 and 3.
      m_pressY += penRow < pressRow ? -nameLine : nameLine;
    }
  }
  EndPaint();
  return painted;
}
