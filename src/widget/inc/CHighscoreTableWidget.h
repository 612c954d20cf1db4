#pragma once
// The high-score table: a two-column table of player names and scores. The
// names are drawn from the left edge of the first column, the scores right-
// aligned one pixel from the right edge of the second; each row is one line
// of the font. The names and scores are read when the table is drawn, so
// the caller keeps them alive while it is shown.
//
// UI thread only.
#include "CTableWidget.h"

class CFont;

constexpr u32 ClassId_CHighscoreTableWidget = StringToKey("CHighscoreTableWidget");
static_assert(ClassId_CHighscoreTableWidget == 0xF48CCC4F);

class CHighscoreTableWidget : public CTableWidget {
 public:
  CHighscoreTableWidget();
  ~CHighscoreTableWidget() override;

  // Stores the font, the names (one per row), the scores (one per row) and
  // how many rows have data. The three pointers must not be NULL.
  void SetData(CFont* font, const char16_t* const* names, const u32* scores, i32 numEntries);

  // The font's line height (0 without a font).
  i32 GetRowHeight(i32 row) override;
  // The first column takes half of the width left, any later one all of it.
  i32 GetColumnWidth(i32 col, i32 widthLeft) override;
  // Nothing.
  void DrawCellBackground(i32 row, i32 col, i32 w, i32 h) override;
  // Column 0: the name; column 1: the score in decimal. A row without data
  // (not below the entry count) or a column past the second is left empty.
  void DrawCell(i32 row, i32 col, i32 w, i32 h) override;

 private:
  CFont* m_pFont;                     // not owned
  const char16_t* const* m_pwszNames; // not owned
  const u32* m_pScores;               // not owned
  i32 m_numEntries;
};
