/*
 * Edits a short text one cell at a time: left and right move a cursor along a fixed row, and up
 * and down step the character under it. Build copies the initial text, cut to m_maxChars, works
 * out the cell width and reserves a spacer, and RowLeft, GetRowTop and GetCellX place everything
 * from the spacer's screen rect. HandleMessage runs Normalise before and after each event, which
 * pads the text with spaces up to the cursor and wraps the cursor's character back into range. On
 * touchscreens, arrow presenters above and below the cursor and the cells themselves take taps.
 * GetText trims the trailing spaces the padding added.
 */
#include "CTextUpDownEditScreen.h"

#include "CFontMgr.h"
#include "CGameConfig.h"
#include "CGraphicFont.h"
#include "CVerticalContainerWidget.h"
#include "Debug.h"
#include "EventIds.h"
#include "GameText.h"
#include "ICStdUtil.h"
#include "KeyCodes.h"
#include "SG_Presenter.h"
#include "ScreenSupport.h"

namespace {

constexpr i32 kPromptFont = 0;
// One unit below the buffer size, leaving room for the terminator.
constexpr i32 kMaxTextChars = WIDGET_UPDOWNEDIT_MAX_CHARS - 1;
// How far a cell's touch rectangle reaches above the row (and below it,
// beyond a square cell).
constexpr i32 kCellTouchSlack = 5;

CFont* GetFontByIndex(i32 index) {
  CFontMgr* fonts = CFontMgr::GetInstance();
  return fonts != nullptr ? fonts->GetFont(index) : nullptr;
}

i32 CharWidth(const CFont* font, char16_t c) {
  const char16_t text[2] = {c, 0};
  return font != nullptr ? font->MeasureText(text, 1, -1, nullptr) : 0;
}

// Half-open test: a point on the right or bottom edge is outside.
bool Contains(i32 x, i32 y, i32 w, i32 h, i32 px, i32 py) { return px >= x && px < x + w && py >= y && py < y + h; }

}  // namespace

CTextUpDownEditScreen::CTextUpDownEditScreen()
    : m_initialText{},
      m_maxChars(kMaxTextChars),
      m_cursor(0),
      m_caseLocked(0),
      m_upperCase(0),
      m_text{},
      m_length(0),
      m_lineHeight(0),
      m_cellWidth(0),
      m_pUpArrow(nullptr),
      m_pDownArrow(nullptr) {}

CTextUpDownEditScreen::~CTextUpDownEditScreen() {
  // Clears the text Build set from m_prompt's buffer before the members go; the arrow presenters
  // are created in Build and deleted here.
  m_promptWidget.SetText(nullptr);
  delete m_pUpArrow;
  delete m_pDownArrow;
}

CFont* CTextUpDownEditScreen::Font() const { return GetFontByIndex(kCellFont); }

void CTextUpDownEditScreen::SetText(const char16_t* text) {
  m_initialText[0] = 0;
  if (text != nullptr) ICStdUtil::WcsNCpy(m_initialText, text, WIDGET_UPDOWNEDIT_MAX_CHARS);
}

void CTextUpDownEditScreen::SetNumber(i32 number) {
  ICStdUtil::SNWPrintf(m_initialText, WIDGET_UPDOWNEDIT_MAX_CHARS, u"%i", number);
}

void CTextUpDownEditScreen::SetMaxChars(i32 maxChars) {
  ASSERT_TEXT(maxChars > 0, "maxChars > 0");
  ASSERT_TEXT(maxChars < WIDGET_UPDOWNEDIT_MAX_CHARS, "maxChars < WIDGET_UPDOWNEDIT_MAX_CHARS");
  // The clamp still keeps the range 1..kMaxTextChars when the asserts do not stop execution: 0
  // becomes 1, and WIDGET_UPDOWNEDIT_MAX_CHARS becomes kMaxTextChars.
  m_maxChars = maxChars < 1 ? 1 : (maxChars > kMaxTextChars ? kMaxTextChars : maxChars);
}

void CTextUpDownEditScreen::SetPromptTextId(u32 textId) { LoadStringResource(m_prompt, textId); }

void CTextUpDownEditScreen::SetPrompt(const char16_t* prompt) { m_prompt = prompt; }

const char16_t* CTextUpDownEditScreen::GetText() {
  while (m_length > 0 && m_text[m_length - 1] == u' ') m_text[--m_length] = 0;
  return m_text;
}

void CTextUpDownEditScreen::CopyText(char16_t* out, u16 outSize) const {
  ASSERT_TEXT(out != nullptr, "wszOut != NULL");
  ASSERT_TEXT(outSize > 0, "outSize > 0");
  if (out == nullptr || outSize == 0) return;
  // Copies at most outSize - 1 units: with m_length 5 and outSize 4, three units are copied, then
  // the terminator.
  const i32 n = m_length < outSize - 1 ? m_length : outSize - 1;
  for (i32 i = 0; i < n; ++i) out[i] = m_text[i];
  out[n < 0 ? 0 : n] = 0;
}

void CTextUpDownEditScreen::Build() {
  CWidgetScreen::Build();
  if (m_prompt.GetLength() > 0) {
    m_promptWidget.SetTag(0);
    m_promptWidget.SetAlignment(Align_HCenter | Align_Top);
    m_promptWidget.SetColors(kScreenBackground, kScreenForeground, kScreenFocus);
    m_promptWidget.SetTransparent((m_style & ScreenStyle_Transparent) != 0);
    m_promptWidget.SetFont(GetFontByIndex(kPromptFont));
    m_promptWidget.SetText(m_prompt.GetBuffer());
    m_page.AddItem(&m_promptWidget);
  }
  // Starts in upper case with the case locked, so the star key in HandleMessage does not toggle
  // it.
  m_upperCase = 1;
  m_caseLocked = 1;
  CFont* font = Font();
  m_lineHeight = font != nullptr ? font->GetHeight() : 0;
  // The text starts as the initial text, cut to the maximum.
  m_length = 0;
  while (m_length < m_maxChars && m_initialText[m_length] != 0) {
    m_text[m_length] = m_initialText[m_length];
    ++m_length;
  }
  m_text[m_length] = 0;
  m_cursor = 0;
  // A cell is as wide as a 'W' plus a space, so any letter fits and cells keep a gap.
  m_cellWidth = CharWidth(font, u'W') + CharWidth(font, u' ');

  if (m_pUpArrow == nullptr) {
    m_pUpArrow = CVerticalContainerWidget::CreatePresenter(CVerticalContainerWidget::kUpArrowAnimation, true);
  }
  if (m_pDownArrow == nullptr) {
    m_pDownArrow = CVerticalContainerWidget::CreatePresenter(CVerticalContainerWidget::kDownArrowAnimation, true);
  }
  i32 arrowHeight = 0;
  if (m_pDownArrow != nullptr) {
    CRect bounds;
    m_pDownArrow->GetBounds(&bounds);
    arrowHeight = bounds.h;
  }
  // Room for the arrow above, the row and the arrow below.
  m_spacer.SetTag(0);
  m_spacer.SetColors(kScreenBackground, kScreenForeground, kScreenFocus);
  m_spacer.SetTransparent(true);
  // For example, an arrow height of 10 and a line height of 20 give (10 + 20) * 2 + 20 = 80.
  m_spacer.SetHeight((arrowHeight + m_lineHeight) * 2 + m_lineHeight);
  m_page.AddItem(&m_spacer);
}

i32 CTextUpDownEditScreen::RowLeft() {
  CRect spacer;
  m_spacer.GetScreenRect(&spacer);
  // The row is m_maxChars cells less the last cell's trailing space: 5 cells of 30 with a space of
  // 6 give 144, and in a spacer at x 0 with width 240 the row starts at (240 - 144) / 2 = 48.
  const i32 rowWidth = m_maxChars * m_cellWidth - CharWidth(Font(), u' ');
  return spacer.x + (spacer.w - rowWidth) / 2;
}

i32 CTextUpDownEditScreen::GetRowTop() {
  CRect spacer;
  m_spacer.GetScreenRect(&spacer);
  // The row starts one and a half lines below the spacer's top, leaving room for the up arrow.
  return spacer.y + m_lineHeight * 3 / 2;
}

i32 CTextUpDownEditScreen::GetCellX(i32 i) { return RowLeft() + i * m_cellWidth; }

void CTextUpDownEditScreen::PlaceArrows() {
  const CFont* font = Font();
  // The arrows centre on the character under the cursor, or on a 'W' when the cursor is past the
  // text.
  const i32 width = m_cursor < m_length ? CharWidth(font, m_text[m_cursor]) : CharWidth(font, u'W');
  const i32 x = GetCellX(m_cursor) + width / 2;
  const i32 top = GetRowTop();
  CentrePresenterAt(m_pUpArrow, x, top - m_lineHeight / 2);
  // The up arrow sits half a line above the row top and the down arrow half a line below the row's
  // bottom.
  CentrePresenterAt(m_pDownArrow, x, top + m_lineHeight * 3 / 2);
}

void CTextUpDownEditScreen::OnReady() {
  const CGameConfig* config = CGameConfig::GetInstance();
  // Touch areas exist only on touchscreens; the old ones are cleared and the arrows are placed
  // first, so the areas follow the current cursor.
  if (config == nullptr || !config->IsTouchscreen()) return;
  ClearTouchAreas();
  PlaceArrows();
  AddPresenterTouchArea(this, m_pUpArrow, EventId_InputUp);
  AddPresenterTouchArea(this, m_pDownArrow, EventId_InputDown);
}

bool CTextUpDownEditScreen::Update(u32 elapsedMs) {
  const bool result = CWidgetScreen::Update(elapsedMs);
  if (m_pUpArrow != nullptr) m_pUpArrow->Update(elapsedMs);
  if (m_pDownArrow != nullptr) m_pDownArrow->Update(elapsedMs);
  return result;
}

bool CTextUpDownEditScreen::Paint() {
  const bool painted = CWidgetScreen::Paint();
  BeginPaint();
  // One call per character at its cell's x, so the spacing stays the same however wide each glyph
  // is.
  if (CFont* font = Font()) {
    const i32 top = GetRowTop();
    for (i32 i = 0; i < m_length; ++i) font->DrawText(&m_text[i], 1, GetCellX(i), top, -1, -1);
  }
  PlaceArrows();
  if (m_pUpArrow != nullptr) m_pUpArrow->DrawAtPosition();
  if (m_pDownArrow != nullptr) m_pDownArrow->DrawAtPosition();
  EndPaint();
  return painted;
}

void CTextUpDownEditScreen::MoveCursor(i32 cursor) {
  // Moving to the same cell does nothing and plays no sound.
  if (cursor == m_cursor) return;
  m_cursor = cursor;
  Normalise();
  OnReady();
  PlayMenuSound(MenuSound_Move);
}

void CTextUpDownEditScreen::Normalise() {
  // Pads with spaces until the cursor is inside the text, but never beyond kMaxTextChars.
  while (m_cursor >= m_length && m_length < kMaxTextChars) {
    m_text[m_length++] = u' ';
    m_text[m_length] = 0;
  }
  const char16_t lo = m_upperCase != 0 ? u'A' : u'a';
  const char16_t hi = m_upperCase != 0 ? u'Z' : u'z';
  char16_t& c = m_text[m_cursor];
  // Up and down step the character by one, so a space stepped down becomes ' ' + 1 and turns into
  // the first letter, and a space stepped up becomes the last letter.
  if (c == u' ' + 1) {
    c = lo;
  } else if (c == u' ' - 1) {
    c = hi;
  } else if (c < lo || c > hi) {
    // The first cell holds a letter: it wraps round the alphabet.
    if (m_cursor == 0) {
      c = c < lo ? hi : lo;
    } else {
      // Elsewhere, stepping past either end of the alphabet gives a space, so those cells cycle
      // through the letters and a blank.
      c = u' ';
    }
  }
}

bool CTextUpDownEditScreen::HandleMessage(u32 id, uptr p1, uptr p2) {
  // Normalising first makes sure the cursor's cell exists before it is stepped or moved.
  Normalise();
  bool handled = true;
  switch (id) {
    case EventId_InputLeft:
      MoveCursor(m_cursor > 0 ? m_cursor - 1 : 0);
      break;
    case EventId_InputRight:
      // The cursor stops at the last cell, m_maxChars - 1.
      MoveCursor(m_cursor < m_maxChars - 1 ? m_cursor + 1 : m_maxChars - 1);
      break;
    case EventId_InputDown:
    case EventId_InputUp:
      // The step can leave the range of letters; the Normalise after the switch wraps it.
      m_text[m_cursor] = static_cast<char16_t>(m_text[m_cursor] + (id == EventId_InputDown ? 1 : -1));
      PlayMenuSound(MenuSound_Move);
      break;
    case EventId_InputBack:
    case EventId_InputSoftkeyBack:
      PlayMenuSound(MenuSound_Back);
      handled = CWidgetScreen::HandleMessage(id, p1, p2);
      break;
    case EventId_InputAction:
    case EventId_InputSoftkeyAction:
      PlayMenuSound(MenuSound_Select);
      handled = CWidgetScreen::HandleMessage(id, p1, p2);
      break;
    case EventId_KeyReleased:
      // The star key toggles case only when the case is unlocked; any other released key goes to
      // the base screen.
      if (static_cast<u32>(p1) == KEYCODE_STAR && m_caseLocked == 0) {
        m_upperCase = m_upperCase != 0 ? 0 : 1;
      } else {
        handled = CWidgetScreen::HandleMessage(id, p1, p2);
      }
      break;
    case EventId_MouseButtonUp:
    case EventId_TouchEnded: {
      // The pen's press and release points (the screen keeps them).
      const i32 releaseX = m_releaseX == 0 && m_releaseY == 0 ? m_pressX : m_releaseX;
      const i32 releaseY = m_releaseX == 0 && m_releaseY == 0 ? m_pressY : m_releaseY;
      const i32 rowLeft = RowLeft();
      // Hit cells start half a cell left of the drawn row, clamped at x 0.
      const i32 left = (rowLeft - m_cellWidth / 2 > 0 ? rowLeft - m_cellWidth / 2 : 0);
      const i32 top = GetRowTop() - kCellTouchSlack;
      const i32 height = m_cellWidth + 2 * kCellTouchSlack;
      i32 hit = -1;
      for (i32 i = 0; i < m_maxChars && hit < 0; ++i) {
        const i32 x = left + i * m_cellWidth;
        // A cell counts only when both the press and the release fall inside it, and the cursor's
        // own cell is skipped.
        if (i != m_cursor && Contains(x, top, m_cellWidth, height, m_pressX, m_pressY) &&
            Contains(x, top, m_cellWidth, height, releaseX, releaseY)) {
          hit = i;
        }
      }
      if (hit >= 0) {
        m_cursor = hit;
        Normalise();
        OnReady();
        // The stored pen points are cleared once a cell has taken the tap.
        m_pressX = m_pressY = m_releaseX = m_releaseY = 0;
      } else {
        handled = CWidgetScreen::HandleMessage(id, p1, p2);
      }
      break;
    }
    default:
      handled = CWidgetScreen::HandleMessage(id, p1, p2);
      break;
  }
  // Wraps the character changed by an up or down step before the next paint.
  Normalise();
  return handled;
}
