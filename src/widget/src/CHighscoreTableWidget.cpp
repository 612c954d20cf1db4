/*
 * Fills a two-column table with names and scores from arrays the caller keeps alive; only the
 * pointers are stored. Every row is one font line tall, names start at the left of their cell and
 * scores are printed in decimal, right-aligned.
 */
#include "CHighscoreTableWidget.h"

#include "CFont.h"
#include "Debug.h"
#include "ICStdUtil.h"

namespace {

// Room for any i32 in decimal with its sign and the terminator.
constexpr i32 kScoreChars = 16;

}  // namespace

CHighscoreTableWidget::CHighscoreTableWidget()
    : CTableWidget(ClassId_CHighscoreTableWidget),
      m_pFont(nullptr),
      m_pwszNames(nullptr),
      m_pScores(nullptr),
      m_numEntries(0) {}

CHighscoreTableWidget::~CHighscoreTableWidget() {}

void CHighscoreTableWidget::SetData(CFont* font, const char16_t* const* names, const u32* scores, i32 numEntries) {
  ASSERT_TEXT(font != nullptr, "pFont != NULL");
  ASSERT_TEXT(names != nullptr, "pwszNames != NULL");
  ASSERT_TEXT(scores != nullptr, "pScores != NULL");
  m_pFont = font;
  m_pwszNames = names;
  m_pScores = scores;
  m_numEntries = numEntries;
}

i32 CHighscoreTableWidget::GetRowHeight(i32) {
  ASSERT_TEXT(m_pFont != nullptr, "m_pFont != NULL");
  return m_pFont != nullptr ? m_pFont->GetHeight() : 0;
}

// The name column takes half the width offered and the score column the rest: with 200 offered,
// 100 each.
i32 CHighscoreTableWidget::GetColumnWidth(i32 col, i32 widthLeft) { return col == 0 ? widthLeft / 2 : widthLeft; }

void CHighscoreTableWidget::DrawCellBackground(i32, i32, i32, i32) {}

void CHighscoreTableWidget::DrawCell(i32 row, i32 col, i32 w, i32) {
  ASSERT_TEXT(m_pFont != nullptr, "m_pFont != NULL");
  ASSERT_TEXT(m_pwszNames != nullptr, "m_pwszNames != NULL");
  ASSERT_TEXT(m_pScores != nullptr, "m_pScores != NULL");
  ASSERT_TEXT(row < m_numEntries, "row < m_numEntries");
  ASSERT_TEXT(col < 2, "col < 2");
  // The data covers only its entries: any other cell stays empty.
  if (m_pFont == nullptr || m_pwszNames == nullptr || m_pScores == nullptr) return;
  if (row < 0 || row >= m_numEntries || col < 0 || col >= 2) return;
  char16_t score[kScoreChars];
  const char16_t* text = nullptr;
  i32 x = 0;
  if (col == 0) {
    text = m_pwszNames[row];
  } else {
    ICStdUtil::SNWPrintf(score, kScoreChars, u"%i", static_cast<i32>(m_pScores[row]));
    text = score;
    // Right-aligned with one pixel to spare: a cell 100 wide and a score 30 wide start at x 69.
    x = w - m_pFont->MeasureText(score, -1, -1, nullptr) - 1;
  }
  if (text != nullptr) m_pFont->DrawText(text, -1, x, 0, w - x, -1);
}
