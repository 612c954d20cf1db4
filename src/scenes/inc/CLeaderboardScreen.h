#pragma once
// The leaderboards: one table at a time, up to 10 ranked rows (rank, name,
// score), the player's own row and the table's title, with award icons for
// the player's achievements on a song's table. Left and right step through
// the tables that the last score upload returned (the leaderboard chooses
// and fills them through ILeaderBoardRows); up and down, and dragging on a
// touch screen, scroll the rows that do not fit. The screen draws its text
// and sprites itself inside the rectangles of its layout movie:
//   the frame anchor  the table          anchor 1  the table's title
//   anchors 5 and 6   the left and right arrows
//   anchor 7          the player's row   anchor 8  the award icons
//   the scroll-bar anchor  the scroll indicator
// Unload deletes the leaderboard's tables: they come back with the next
// upload. The result is the softkey screen's (2 back).
//
// UI thread only.
#include "CLeaderBoard.h"
#include "CMarqueeText.h"
#include "CStrWChar.h"
#include "CWidgetScreen.h"

class SG_Presenter;

class CLeaderboardScreen : public CWidgetScreen, public ILeaderBoardRows {
 public:
  static constexpr i32 kMaxRows = static_cast<i32>(kLeaderBoardShownRows);
  // Characters of a rank label or a score, the terminator included: the
  // largest score has ten digits, and a sign fits too.
  static constexpr i32 kCellChars = 12;
  // Images held while the screen is loaded.
  static constexpr u32 kImageA = 676;
  static constexpr u32 kImageB = 656;
  // Shown in the rank and score of an unranked player.
  static constexpr u32 kUnrankedText = 0x21FF01ED;
  // Anchors of the layout movie.
  static constexpr i32 kTitleAnchor = 1;
  static constexpr i32 kLeftArrowAnchor = 5;
  static constexpr i32 kRightArrowAnchor = 6;
  static constexpr i32 kPlayerRowAnchor = 7;
  static constexpr i32 kAwardAnchor = 8;
  // Menu sprite animations: the award icons and the arrows.
  static constexpr i32 kAwardAnimation = 30;  // 30, 31, 32
  static constexpr i32 kAwardCount = 3;
  static constexpr i32 kLeftArrowAnimation = 10;
  static constexpr i32 kRightArrowAnimation = 11;
  // Fonts of the names, of the ranks and scores, and of the title and the
  // player's row.
  static constexpr i32 kNameFont = 3;
  static constexpr i32 kNumberFont = 4;
  static constexpr i32 kTitleFont = 0;

  CLeaderboardScreen();
  // Deletes the award icons and gives back what is still held.
  ~CLeaderboardScreen() override;

  // Deferred softkeys first; left and right step the table, down and up
  // scroll the rows, back plays its sound before the widget screen's
  // handling, a layout change places everything again; the rest is the
  // widget screen's.
  bool HandleMessage(u32 id, uptr p1, uptr p2) override;
  // The widget screen's update, then the title's marquee.
  bool Update(u32 elapsedMs) override;
  // The widget screen's paint, then the award icons, the player's row, the
  // title and the visible rows; a drag on the table scrolls by a row.
  bool Paint() override;
  // The widget screen's load, the two images, the award icons and the
  // arrows; the scroll indicator at 0.
  void Load() override;
  // The widget screen's unload, the images given back, the leaderboard's
  // tables deleted, the award icons deleted.
  void Unload() override;
  // The widget screen's build; the table's size from the layout movie; the
  // overall table selected (its rows filled); the scroll indicator; the
  // rank labels.
  void Build() override;
  // The widget screen's layout, the arrows on their anchors, the table's
  // rectangle.
  void Layout() override;
  // The touch areas of the arrows and of the scroll indicator's ends (on
  // touchscreen devices).
  void OnReady() override;

  // ---- The rows, filled by the leaderboard.
  using CWidgetScreen::SetTitle;
  void SetTitle(const char16_t* title) override;
  void ClearRows() override;
  // Ignored with 10 rows present or a score below 1; a name wider than the
  // name column shows as its first four characters and "...".
  void AddRow(const char16_t* name, i32 score) override;
  void SetPlayerRow(i32 rank, const char16_t* name, i32 score) override;
  // Rank and score show text 0x21FF01ED.
  void SetPlayerRowUnranked(const char16_t* name) override;

  i32 GetRowCount() const { return m_rowCount; }
  const CStrWChar& GetRowName(i32 i) const { return m_rowNames[i]; }
  const char16_t* GetRowScore(i32 i) const { return m_rowScores[i]; }
  const char16_t* GetRankLabel(i32 i) const { return m_rankLabels[i]; }
  const CStrWChar& GetTableTitle() const { return m_tableTitle; }
  const CStrWChar& GetPlayerRank() const { return m_playerRank; }
  const CStrWChar& GetPlayerName() const { return m_playerName; }
  const CStrWChar& GetPlayerScore() const { return m_playerScore; }
  u16 GetCurrentTable() const { return m_currentTable; }
  u16 GetFirstRow() const { return m_firstRow; }
  u16 GetRowsPerPage() const { return m_rowsPerPage; }
  u16 GetShownRows() const { return m_shownRows; }
  u16 GetNameColumnWidth() const { return m_nameColumnWidth; }
  const CRect& GetTableRect() const { return m_tableRect; }
  SG_Presenter* GetAwardIcon(i32 k) const { return m_pAwards[k]; }
  const CMarqueeText& GetMarquee() const { return m_marquee; }

 private:
  // The table anchor's rectangle (empty when hidden).
  CRect TableAnchor();
  // The name column's width from the table anchor.
  void MeasureTable();
  // Shown rows and rows per page from the row count and the table height.
  void CountRows();
  // The scroll indicator at the first row's place, hidden when every row
  // fits.
  void ShowScrollPosition();
  // Steps to the previous (-1) or next (+1) table.
  void StepTable(i32 step);
  void ReleaseImages();
  void DeleteAwards();

  ICRenderSurface* m_pImageA;  // held while m_imagesHeld
  ICRenderSurface* m_pImageB;
  u8 m_imagesHeld;
  i32 m_rowCount;
  char16_t m_rankLabels[kMaxRows][kCellChars];
  CStrWChar m_rowNames[kMaxRows];  // the names as shown
  char16_t m_rowScores[kMaxRows][kCellChars];
  CStrWChar m_tableTitle;
  CStrWChar m_playerRank;
  CStrWChar m_playerName;
  CStrWChar m_playerScore;
  SG_Presenter* m_pAwards[kAwardCount];  // owned
  CRect m_tableRect;
  i32 m_tableHeight;
  u16 m_currentTable;
  u16 m_firstRow;
  u16 m_rowsPerPage;
  u16 m_shownRows;
  u16 m_nameColumnWidth;
  CMarqueeText m_marquee;
};
