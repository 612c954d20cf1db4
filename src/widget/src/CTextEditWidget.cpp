/*
 * A single-line text field driven by a phone keypad. Digit keys enter characters into a fixed
 * buffer with a movable cursor, by multi-tap, letters only or digits only, depending on the input
 * mode. TapDigit picks the character for a key press from the key map. OnKey then inserts it as a
 * new character, or replaces the one just before the cursor when the same key is tapped again.
 * While a character is pending, OnUpdate adds up elapsed time and commits it after kCommitMs, and
 * every other key or cursor action commits at once. Draw frames the field, scrolls the text so the
 * cursor stays visible, and shows either a highlighted pending character or a caret.
 */
#include "CTextEditWidget.h"

#include <cwctype>

#include "CDrawUtil.h"
#include "CFont.h"
#include "CPaintContext.h"
#include "Debug.h"
#include "EventIds.h"
#include "ICGraphics2d.h"
#include "ICStdUtil.h"
#include "KeyCodes.h"

namespace {

// Layout 0: the characters printed on each digit key, in the order taps
// cycle through them; the digit comes last.
const i8 kKeyCounts[10] = {1, 10, 4, 4, 4, 4, 4, 5, 4, 5};
// Each count equals the length of its string, and TapDigit uses the counts to bound indices into
// these strings.
const char16_t* const kKeyStrings[10] = {u"0",    u".,-'@:!?/1", u"abc2",  u"def3", u"ghi4",
                                         u"jkl5", u"mno6",       u"pqrs7", u"tuv8", u"wxyz9"};

// Inside the frame: the text starts 5 pixels in from the left and 4 down.
constexpr i32 kTextX = 5;
constexpr i32 kTextY = 4;
// Thickness of the frame border drawn around the field.
constexpr i32 kFrame = 2;

CRect MakeRect(i32 x, i32 y, i32 w, i32 h) {
  return CRect{static_cast<i16>(x), static_cast<i16>(y), static_cast<i16>(w), static_cast<i16>(h)};
}

}  // namespace

CTextEditWidget::CTextEditWidget()
    : CUIWidget(ClassId_CTextEditWidget),
      m_textColor(0xFF000000),
      m_pKeyCounts(nullptr),
      m_keyStrings(),
      m_pFont(nullptr),
      m_lineHeight(0),
      m_text(),
      m_length(0),
      m_inputMode(TextEditMode_Off),
      m_maxChars(WIDGET_TEXTEDIT_MAX_CHARS - 1),
      m_caseLocked(0),
      m_cursor(0),
      m_upperCase(0),
      m_pending(0),
      m_pendingKey(-1),
      m_tapIndex(-1),
      m_pendingTime(0) {
  InitKeyMap(0);
}

CTextEditWidget::~CTextEditWidget() {}

// Only layout 0 exists; any other value asserts but still gets layout 0.
void CTextEditWidget::InitKeyMap(i32 layout) {
  if (layout != 0) ASSERT_NOT_REACHED();
  m_pKeyCounts = kKeyCounts;
  for (i32 i = 0; i < 10; ++i) m_keyStrings[i] = kKeyStrings[i];
}

void CTextEditWidget::SetTextColor(u32 color) {
  m_textColor = color;
  Invalidate();
}

// A locked case makes the star key leave the case as it is.
void CTextEditWidget::SetCase(bool upper, bool locked) {
  m_upperCase = upper ? 1 : 0;
  m_caseLocked = locked ? 1 : 0;
}

void CTextEditWidget::SetMaxChars(i32 maxChars) {
  ASSERT_TEXT(maxChars > 0, "maxChars > 0");
  ASSERT_TEXT(maxChars < WIDGET_TEXTEDIT_MAX_CHARS, "maxChars < WIDGET_TEXTEDIT_MAX_CHARS");
  m_maxChars = ICStdUtil::Min(WIDGET_TEXTEDIT_MAX_CHARS - 1, maxChars);
}

void CTextEditWidget::SetFont(CFont* font) {
  m_pFont = font;
  m_lineHeight = font != nullptr ? font->GetHeight() : 0;
  InvalidateLayout();
}

void CTextEditWidget::SetText(const char16_t* text) {
  m_text[0] = 0;
  m_length = 0;
  // The copy is allowed m_maxChars + 1 slots, so up to m_maxChars characters plus the terminator
  // fit; its return value becomes the length.
  if (text != nullptr) m_length = ICStdUtil::WcsNCpy(m_text, text, m_maxChars + 1);
  m_cursor = m_length;
  CommitChar();
}

void CTextEditWidget::SetCursor(i32 pos) {
  // An out-of-range position leaves the cursor in place but still commits, so Left at the start
  // and Right at the end only commit the pending character.
  if (pos >= 0 && pos <= m_length) m_cursor = pos;
  CommitChar();
}

void CTextEditWidget::GetText(char16_t* out, i32 outSize) const {
  ASSERT_TEXT(out != nullptr, "wszOut != NULL");
  ASSERT_TEXT(outSize > 0, "outSize > 0");
  if (out == nullptr || outSize <= 0) return;
  out[0] = 0;
  if (m_length > 0) ICStdUtil::WcsNCpy(out, m_text, outSize);
}

i32 CTextEditWidget::GetInt(i32* out) const {
  *out = 0;
  if (m_length == 0) return 1;
  char narrow[WIDGET_TEXTEDIT_MAX_CHARS];
  ICStdUtil::WcsToStr(narrow, m_text);
  *out = ICStdUtil::Atoi(narrow);
  return 0;
}

char16_t* CTextEditWidget::StrToUpper(char16_t* text) {
  for (char16_t* p = text; p != nullptr && *p != 0; ++p) *p = static_cast<char16_t>(std::towupper(*p));
  return text;
}

// A full buffer commits the pending character and refuses the new one.
bool CTextEditWidget::InsertChar(char16_t ch) {
  if (m_length >= m_maxChars) {
    CommitChar();
    return false;
  }
  // Characters from the cursor onward move up one slot to open a gap.
  ICStdUtil::MemMove(m_text + m_cursor + 1, m_text + m_cursor, sizeof(char16_t) * (m_length - m_cursor));
  m_text[m_cursor] = ch;
  ++m_length;
  ++m_cursor;
  m_text[m_length] = 0;
  RestartCommitTimer();
  return true;
}

// Overwrites the character just before the cursor, which right after an insert is the pending one.
bool CTextEditWidget::ReplaceChar(char16_t ch) {
  if (m_cursor < 1 || m_cursor > m_length) return false;
  m_text[m_cursor - 1] = ch;
  RestartCommitTimer();
  return true;
}

bool CTextEditWidget::Backspace() {
  if (m_length <= 0 || m_cursor <= 0) return false;
  --m_length;
  --m_cursor;
  // The tail after the removed character moves down one slot; any pending character is committed.
  ICStdUtil::MemMove(m_text + m_cursor, m_text + m_cursor + 1, sizeof(char16_t) * (m_length - m_cursor));
  CommitChar();
  m_text[m_length] = 0;
  return true;
}

void CTextEditWidget::RestartCommitTimer() {
  // In multi-tap and letters modes a new or replaced character stays pending and the timer
  // restarts; in other modes it is committed at once.
  if (m_inputMode == TextEditMode_MultiTap || m_inputMode == TextEditMode_Letters) {
    m_pendingTime = 0;
    m_pending = 1;
  } else {
    CommitChar();
  }
  Invalidate();
}

void CTextEditWidget::CommitChar() {
  m_pendingTime = 0;
  m_pending = 0;
  m_pendingKey = -1;
  Invalidate();
}

// Returns true while a character is pending. Time saturates at kCommitMs, and the i64 sum keeps a
// large elapsed value from wrapping.
bool CTextEditWidget::OnUpdate(u32 elapsedMs) {
  if (m_pending == 0) return false;
  const i64 time = static_cast<i64>(m_pendingTime) + elapsedMs;
  m_pendingTime = time >= kCommitMs ? kCommitMs : static_cast<i32>(time);
  if (m_pendingTime >= kCommitMs) CommitChar();
  return true;
}

bool CTextEditWidget::TapDigit(i32 digit, char16_t* ch, bool* newChar) {
  const i32 count = m_pKeyCounts[digit];
  *newChar = digit != m_pendingKey;
  switch (m_inputMode) {
    case TextEditMode_MultiTap:
      if (*newChar) m_tapIndex = -1;
      m_pendingKey = digit;
      // Multi-tap cycles through every character, the digit included: on key 2, taps give a, b, c,
      // 2, a.
      if (++m_tapIndex >= count) m_tapIndex = 0;
      break;
    case TextEditMode_Digits:
      *newChar = true;
      m_pendingKey = digit;
      // Digits mode always takes the last character, the digit, and always inserts.
      m_tapIndex = count - 1;
      break;
    case TextEditMode_Letters:
      if (*newChar) m_tapIndex = -1;
      m_pendingKey = digit;
      // Letters mode cycles through all characters but the digit: on key 7, taps give p, q, r, s,
      // p. Key 0 has a count of 1, so its index stays at -1 and the check below rejects it.
      if (count != 1) m_tapIndex = (m_tapIndex + 1) % (count - 1);
      break;
    default:
      ASSERT_NOT_REACHED();
      break;
  }
  // A false return makes OnKey commit instead of inserting.
  if (m_pendingKey < 0 || m_pendingKey > 9) return false;
  if (m_tapIndex < 0 || m_tapIndex >= m_pKeyCounts[m_pendingKey]) return false;
  char16_t one[2] = {m_keyStrings[m_pendingKey][m_tapIndex], 0};
  if (m_upperCase != 0) {
    StrToUpper(one);
  } else {
    ICStdUtil::WcsLwr(one);
  }
  *ch = one[0];
  return true;
}

bool CTextEditWidget::OnKey(u32 id, uptr p1, uptr) {
  ASSERT(id == EventId_KeyPressed || id == EventId_KeyReleased);
  if (id != EventId_KeyPressed || m_inputMode == TextEditMode_Off) return false;
  const uptr key = p1;
  if (key >= KEYCODE_0 && key <= KEYCODE_9) {
    char16_t ch = 0;
    bool newChar = false;
    if (TapDigit(static_cast<i32>(key - KEYCODE_0), &ch, &newChar)) {
      if (newChar) {
        InsertChar(ch);
      } else {
        ReplaceChar(ch);
      }
    } else {
      CommitChar();
    }
    return true;
  }
  switch (key) {
    case KEYCODE_STAR:
      // Star toggles the case unless it is locked; characters already entered keep their case.
      if (m_caseLocked == 0) m_upperCase = m_upperCase != 0 ? 0 : 1;
      CommitChar();
      return true;
    case KEYCODE_HASH:
      // Hash enters a space in the two letter modes, and the CommitChar after it commits the space
      // at once.
      if (m_inputMode == TextEditMode_MultiTap || m_inputMode == TextEditMode_Letters) InsertChar(u' ');
      CommitChar();
      return true;
    case KEYCODE_BACK:
      // Back deletes the character before the cursor; when there is nothing to delete, the parent
      // gets Notify_Back instead.
      if (!Backspace()) NotifyParent(Notify_Back, key, reinterpret_cast<uptr>(this));
      return true;
    case KEYCODE_LEFT:
      SetCursor(m_cursor - 1);
      return true;
    case KEYCODE_RIGHT:
      SetCursor(m_cursor + 1);
      return true;
    case KEYCODE_ACTION:
      NotifyParent(Notify_Action, key, reinterpret_cast<uptr>(this));
      return true;
    default:
      CommitChar();
      return false;
  }
}

bool CTextEditWidget::OnMouse(u32 id, uptr p1, uptr p2) {
  ASSERT(id == EventId_MouseMove || id == EventId_MouseButtonDown || id == EventId_MouseButtonUp ||
         id == EventId_MouseButtonDoubleClick);
  // The base class sees the mouse event, but the field always reports it as unhandled.
  CUIWidget::OnMouse(id, p1, p2);
  return false;
}

void CTextEditWidget::Layout() {
  m_contentWidth = WidgetSize_Fill;
  // The height is one line plus the top inset, both above and below.
  m_contentHeight = m_lineHeight + 2 * kTextY;
}

void CTextEditWidget::Draw() {
  CPaintContext* context = CPaintContext::GetInstance();
  if (!IsTransparent()) {
    TouchPaintSurface(context);
    FillRectColor(0, 0, m_rect.w, m_rect.h, m_bgColor);
  }
  const bool focused = IsFocused();
  TouchPaintSurface(context);
  const CRect frame = MakeRect(0, 0, m_rect.w, m_lineHeight + 2 * kTextY);
  CDrawUtil::DrawRectBorder(&frame, focused ? m_focusColor : m_textColor, kFrame, 0);
  if (m_pFont == nullptr) return;

  // Example: width 100 gives areaWidth 90. Text 150 wide with the cursor at 120 leaves 30 after
  // the cursor, so offset is -(150 - 90) = -60 and the cursor lands at 5 - 60 + 120 = 65.
  const i32 areaWidth = m_rect.w - 2 * kTextX;
  const i32 textWidth = m_pFont->MeasureText(m_text, -1, -1, nullptr);
  const i32 cursorWidth = m_pFont->MeasureText(m_text, m_cursor, -1, nullptr);
  // The cursor stays in view: at the area's left edge when the text after
  // it is wider than the area, else the text's end at the right edge when
  // the text overflows.
  const i32 offset = textWidth - cursorWidth > areaWidth ? -cursorWidth : -ICStdUtil::Max(textWidth - areaWidth, 0);
  // A pending character shows as a text-colored box with the character drawn again over it; this
  // needs a character before the cursor.
  const bool showPending = focused && m_pending != 0 && m_cursor > 0;
  CRect box;
  if (showPending) {
    const i32 pendingWidth = m_pFont->MeasureText(m_text + m_cursor - 1, 1, -1, nullptr);
    box = MakeRect(offset + kTextX + cursorWidth - pendingWidth, kTextY, pendingWidth, m_lineHeight);
    TouchPaintSurface(context);
    FillRectS16(&box, m_textColor);
  }

  // The text is cut to the text area on both sides: a scrolled text neither
  // covers the frame on the left nor ends short of the area's right edge.
  ICGraphics2d* g2d = ICGraphics2d::GetInstance();
  CRect savedClip;
  if (g2d != nullptr) {
    // The clip is the text area in screen coordinates, intersected with the current clip so it
    // never widens it, and the old clip is restored once the text is drawn.
    savedClip = *g2d->GetClipRect();
    i32 originX = 0;
    i32 originY = 0;
    GetScreenOrigin(&originX, &originY);
    CRect area = MakeRect(originX + kTextX, originY + kTextY, ICStdUtil::Max(areaWidth, 0), m_lineHeight);
    RectClip(&area, &savedClip);
    g2d->SetClipRect(&area);
  }
  TouchPaintSurface(context);
  m_pFont->DrawText(m_text, -1, kTextX + offset, kTextY, areaWidth - offset, m_lineHeight);
  if (showPending) {
    TouchPaintSurface(context);
    m_pFont->DrawText(m_text + m_cursor - 1, 1, box.x, box.y, box.w, m_lineHeight);
  }
  if (g2d != nullptr) g2d->SetClipRect(&savedClip);

  if (focused && !showPending) {
    // The caret is a one-pixel line just left of the cursor position, drawn only when the field is
    // focused and no pending box is shown.
    const CRect caret = MakeRect(offset + kTextX - 1 + cursorWidth, kTextY, 1, m_lineHeight);
    TouchPaintSurface(context);
    FillRectS16(&caret, m_textColor);
  }
}
