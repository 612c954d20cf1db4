#pragma once
// The local high-score table (hs.dat, CHighScoreTable) as a screen: the ten
// entries of the current table as rows of names and scores and, when more
// than one table is given, a navigator above them that chooses the table
// with left and right. Entries without a name show "xxx".
//
// Set-up before the screen is entered: SetTables, then the widget screen's
// title, softkeys, style and movie. Results are the widget screen's: 1
// accepted, 2 back.
//
// The high-score flow: CreateHighScoreScreen makes the table screen as the
// game shows it (one table, title 0x21FF0157, back softkey only);
// CreateHighScoreNameEntry makes the name entry (CTextEntryScreen) that asks
// for the player's name before a score goes in, and RecordHighScoreName
// inserts the finished song's score under the name typed there.
//
// UI thread only.
#include "CHighscoreTableWidget.h"
#include "CNavigatorWidget.h"
#include "CStrWChar.h"
#include "CWidgetScreen.h"

class CTextEntryScreen;
class ICRenderSurface;

constexpr u32 ClassId_CHighscoreScreen = StringToKey("CHighscoreScreen");

class CHighscoreScreen : public CWidgetScreen {
 public:
  static constexpr i32 kRows = 10;
  // The navigator's arrow images.
  static constexpr u32 kLeftArrowImage = 0x2A4;
  static constexpr u32 kRightArrowImage = 0x290;

  CHighscoreScreen();
  ~CHighscoreScreen() override;

  // The tables shown: one title text id per table (0 = no title; the array
  // is not copied and must outlive the screen), their count and the table
  // shown first (held inside 0..count-1).
  void SetTables(const u32* titleIds, i32 count, i32 current);

  // A change of the navigator shows the table it chose; everything else is
  // the widget screen's.
  bool HandleMessage(u32 id, uptr p1, uptr p2) override;
  // The widget screen's, then the two arrow images.
  void Load() override;
  void Unload() override;
  // The widget screen's tree, the navigator (more than one table only)
  // docked at the top, the table on the page, then the title and rows.
  void Build() override;

  // The navigator's label: the current table's title text.
  void UpdateTitle();
  // The ten rows of the current table.
  void UpdateRows();

  i32 GetCurrentTable() const { return m_currentTable; }
  const char16_t* GetRowName(i32 row) const { return row >= 0 && row < kRows ? m_names[row] : nullptr; }
  u32 GetRowScore(i32 row) const { return row >= 0 && row < kRows ? m_scores[row] : 0; }
  const CStrWChar& GetTableTitle() const { return m_tableTitle; }
  CNavigatorWidget* GetNavigator() { return &m_navigator; }
  CHighscoreTableWidget* GetTable() { return &m_table; }

 private:
  void ReleaseArrows();

  i32 m_tablesGiven;
  const u32* m_pTitleIds;  // not owned
  i32 m_tableCount;
  i32 m_currentTable;
  ICRenderSurface* m_pLeftArrow;   // held while m_arrowsHeld
  ICRenderSurface* m_pRightArrow;
  u8 m_arrowsHeld;
  CNavigatorWidget m_navigator;
  CHighscoreTableWidget m_table;
  CStrWChar m_tableTitle;
  const char16_t* m_names[kRows];
  u32 m_scores[kRows];
};

// The high-score flow's texts and limits.
constexpr u32 kHighScoreTitle = 0x21FF0157;
constexpr u32 kNameEntryTitle = 0x21FF0159;
constexpr u32 kNameEntryPrompt = 0x21FF015A;
constexpr i32 kNameEntryMaxChars = 5;

// The table screen: one table without a title, title 0x21FF0157, softkeys
// none and 693. NULL without memory.
CHighscoreScreen* CreateHighScoreScreen();
// The name entry: title 0x21FF0159, softkeys 614 and 693, prompt
// 0x21FF015A, multi-tap letters and digits, at most 5 characters, starting
// with the last name entered. NULL without memory.
CTextEntryScreen* CreateHighScoreNameEntry();
// After the name entry ended with 1: the score goes into table 0 under the
// typed name (the name is also kept as the last name); hs.dat is saved.
// False when the entry did not end with 1 or the save failed.
bool RecordHighScoreName(CTextEntryScreen* entry, i32 score);
