/*
 * Shows a high-score table of kRows name and score rows, with a navigator for choosing among
 * several tables, plus factories for the score screen and the name entry screen and a helper that
 * stores the entered name. SetTables must come before Build, because it fixes the table count that
 * decides whether the navigator is added and the index read by UpdateTitle and UpdateRows. Load
 * and Unload pair the arrow images through m_arrowsHeld so they are acquired and released once.
 * When the navigator changes, HandleMessage re-reads its index and refreshes the title, the rows
 * and the paint.
 */
#include "CHighscoreScreen.h"

#include <new>

#include "CSaveFiles.h"
#include "CTextEntryScreen.h"
#include "Debug.h"
#include "EventIds.h"
#include "GameText.h"
#include "SceneSupport.h"
#include "ScreenSupport.h"
#include "ScreenResources.h"

namespace {

constexpr i32 kFont = 0;
constexpr u32 kTopDock = 2;
constexpr const char16_t* kNoName = u"xxx";

CFont* Font() { return GetSceneFont(kFont); }

}  // namespace

CHighscoreScreen::CHighscoreScreen()
    : m_tablesGiven(0),
      m_pTitleIds(nullptr),
      m_tableCount(0),
      m_currentTable(0),
      m_pLeftArrow(nullptr),
      m_pRightArrow(nullptr),
      m_arrowsHeld(0),
      m_names{},
      m_scores{} {}

CHighscoreScreen::~CHighscoreScreen() { ReleaseArrows(); }

void CHighscoreScreen::SetTables(const u32* titleIds, i32 count, i32 current) {
  m_tablesGiven = 1;
  m_pTitleIds = titleIds;
  // Negative counts become 0. With count 3, a current of 5 clamps to 2 and a current of -1 to 0.
  m_tableCount = count > 0 ? count : 0;
  // The current table indexes the title ids: keep it among them.
  m_currentTable = current < 0 || m_tableCount == 0 ? 0 : (current < m_tableCount ? current : m_tableCount - 1);
}

void CHighscoreScreen::Load() {
  CWidgetScreen::Load();
  if (m_arrowsHeld == 0) {
    AcquireScreenImage(kLeftArrowImage, &m_pLeftArrow);
    AcquireScreenImage(kRightArrowImage, &m_pRightArrow);
    m_arrowsHeld = 1;
  }
}

void CHighscoreScreen::Unload() {
  CWidgetScreen::Unload();
  ReleaseArrows();
}

// Releases only when held but clears the pointers either way, so Unload followed by the destructor
// releases each image once.
void CHighscoreScreen::ReleaseArrows() {
  if (m_arrowsHeld != 0) {
    ReleaseScreenResource(kLeftArrowImage);
    ReleaseScreenResource(kRightArrowImage);
  }
  m_arrowsHeld = 0;
  m_pLeftArrow = nullptr;
  m_pRightArrow = nullptr;
}

void CHighscoreScreen::Build() {
  CWidgetScreen::Build();
  const u32 alignment = (m_style & ScreenStyle_Centred) != 0 ? Align_HCenter : Align_Left;
  const bool transparent = (m_style & ScreenStyle_Transparent) != 0;
  // With one table or none the navigator is never added to the layout, though UpdateTitle still
  // sets its text.
  if (m_tableCount > 1) {
    m_navigator.SetTag(0);
    m_navigator.SetAlignment(alignment);
    m_navigator.SetColors(kScreenBackground, kScreenForeground, kScreenFocus);
    m_navigator.SetLeftArrow(m_pLeftArrow);
    m_navigator.SetRightArrow(m_pRightArrow);
    m_navigator.SetItemCount(m_tableCount);
    m_navigator.SetFocusable(false);
    m_navigator.SetSelectable(false);
    m_navigator.SetIndex(m_currentTable);
    m_navigator.SetTransparent(transparent);
    m_navigator.SetFont(Font());
    m_layout.AddChild(&m_navigator, kTopDock);
  }
  m_table.SetTag(0);
  m_table.SetAlignment(alignment);
  m_table.SetColors(kScreenBackground, kScreenForeground, kScreenFocus);
  m_table.SetTransparent(transparent);
  m_table.SetSize(kRows, 2, 0, 0);
  m_page.AddItem(&m_table);
  UpdateTitle();
  UpdateRows();
}

void CHighscoreScreen::UpdateTitle() {
  m_tableTitle.Clear();
  if (m_tablesGiven != 0 && m_pTitleIds != nullptr && m_currentTable < m_tableCount &&
      m_pTitleIds[m_currentTable] != 0) {
    LoadStringResource(m_tableTitle, m_pTitleIds[m_currentTable]);
  }
  m_navigator.SetItemText(m_tableTitle.GetBuffer());
}

void CHighscoreScreen::UpdateRows() {
  const CHighScoreTable* table = CHighScoreTable::GetInstance();
  for (i32 i = 0; i < kRows; ++i) {
    m_names[i] = nullptr;
    m_scores[i] = 0;
    if (m_tablesGiven != 0 && table != nullptr) {
      m_names[i] = table->GetName(m_currentTable, i);
      m_scores[i] = static_cast<u32>(table->GetScore(m_currentTable, i));
    }
    // Missing or empty names show as the placeholder so each row has text. Scores stay 0 when
    // there is no table instance or SetTables was never called.
    if (m_names[i] == nullptr || m_names[i][0] == 0) m_names[i] = kNoName;
  }
  m_table.SetData(Font(), m_names, m_scores, kRows);
}

bool CHighscoreScreen::HandleMessage(u32 id, uptr p1, uptr p2) {
  if (id == EventId_WidgetChanged) {
    CWidget* nav = reinterpret_cast<CWidget*>(p2);
    ASSERT_TEXT(nav != nullptr, "pNav");
    ASSERT_TEXT(nav == nullptr || nav->GetClassId() == ClassId_CNavigatorWidget,
                "pNav->GetClassId() == ClassId_CNavigatorWidget");
    // Only this screen's navigator chooses the table.
    if (nav == &m_navigator) {
      m_currentTable = m_navigator.GetIndex();
      UpdateTitle();
      UpdateRows();
      m_root.RequestRepaint();
      return true;
    }
  }
  return CWidgetScreen::HandleMessage(id, p1, p2);
}

CHighscoreScreen* CreateHighScoreScreen() {
  // One table whose title id is 0, so UpdateTitle leaves the title empty.
  static const u32 kTitles[] = {0};
  CHighscoreScreen* screen = new (std::nothrow) CHighscoreScreen();
  if (screen == nullptr) return nullptr;
  screen->SetTables(kTitles, 1, 0);
  screen->SetTitle(kHighScoreTitle);
  screen->SetSoftkeys(0, RES_SOFTKEY_BACK, true, true);
  return screen;
}

CTextEntryScreen* CreateHighScoreNameEntry() {
  CTextEntryScreen* screen = new (std::nothrow) CTextEntryScreen();
  if (screen == nullptr) return nullptr;
  screen->SetTitle(kNameEntryTitle);
  screen->SetSoftkeys(RES_SOFTKEY_ACCEPT, RES_SOFTKEY_BACK, true, true);
  screen->SetPrompt(kNameEntryPrompt);
  screen->SetInput(TextEditMode_MultiTap, kNameEntryMaxChars);
  // Prefills the entry with the last name stored in the table, when a table instance exists.
  if (const CHighScoreTable* table = CHighScoreTable::GetInstance()) screen->SetInitialText(table->GetLastName());
  return screen;
}

bool RecordHighScoreName(CTextEntryScreen* entry, i32 score) {
  CHighScoreTable* table = CHighScoreTable::GetInstance();
  // Only an entry result of 1 stores the name. Any other result, a null entry or a missing table
  // returns false without inserting.
  if (entry == nullptr || table == nullptr || entry->GetResult() != 1) return false;
  return table->Insert(entry->GetText(), 0, score);
}
