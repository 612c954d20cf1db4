#pragma once
// A screen that edits a short text one character at a time, for keypads
// without letters: left and right move the cursor between the character
// cells, down and up step the character under the cursor through the
// alphabet (cells after the first also through a space), with an arrow
// above and below the cursor's cell. A prompt stands above the cells. The
// result is the softkey screen's: 1 accepted, 2 backed out.
//
// The cursor never stands past the text: moving right past the end appends
// a space. Reading the text trims the trailing spaces.
//
// Set-up before the screen is entered: title, prompt, softkeys, text,
// maximum characters, style, layout movie, surface.
//
// UI thread only.
#include "CProgressWidget.h"
#include "CStrWChar.h"
#include "CTextWidget.h"
#include "CWidgetScreen.h"

class CFont;
class SG_Presenter;

// Characters of the text buffer, the terminator included.
constexpr i32 WIDGET_UPDOWNEDIT_MAX_CHARS = 20;

class CTextUpDownEditScreen : public CWidgetScreen {
 public:
  // The font of the cells.
  static constexpr i32 kCellFont = 3;

  CTextUpDownEditScreen();
  // Deletes the arrows.
  ~CTextUpDownEditScreen() override;

  // Left and right move the cursor (the move sound when it moved), down and
  // up step the character (the move sound), back and action play their
  // sounds before the widget screen's handling, the star key switches the
  // letter case unless it is locked, and a tap on another cell moves the
  // cursor there; the rest is the widget screen's. After every message the
  // cursor's cell holds a character of the alphabet (see the source).
  bool HandleMessage(u32 id, uptr p1, uptr p2) override;
  // The widget screen's update, then the arrows animate.
  bool Update(u32 elapsedMs) override;
  // The widget screen's paint, then the cells and the arrows at the cursor.
  bool Paint() override;
  // The widget screen's build, then the prompt and the editing row on the
  // page; the text is cut to the maximum, the letters are upper case and
  // the case is locked.
  void Build() override;
  // The touch areas of the two arrows (on touchscreen devices).
  void OnReady() override;

  // The initial text: at most 19 characters (NULL leaves it empty).
  void SetText(const char16_t* text);
  // The initial text is the number printed with "%i".
  void SetNumber(i32 number);
  // 1..19 (assertions "maxChars > 0" and "maxChars < WIDGET_UPDOWNEDIT_MAX_CHARS";
  // a value outside is brought to the nearer end).
  void SetMaxChars(i32 maxChars);
  void SetPromptTextId(u32 textId);
  void SetPrompt(const char16_t* prompt);

  // The text without its trailing spaces (they are removed).
  const char16_t* GetText();
  // The text cut to outSize - 1 characters (assertions "wszOut != NULL" and
  // "outSize > 0").
  void CopyText(char16_t* out, u16 outSize) const;
  i32 GetLength() const { return m_length; }

  i32 GetCursor() const { return m_cursor; }
  i32 GetMaxChars() const { return m_maxChars; }
  bool IsUpperCase() const { return m_upperCase != 0; }
  bool IsCaseLocked() const { return m_caseLocked != 0; }
  const CStrWChar& GetPrompt() const { return m_prompt; }
  CTextWidget* GetPromptWidget() { return &m_promptWidget; }
  CSpacerWidget* GetSpacer() { return &m_spacer; }
  SG_Presenter* GetUpArrow() const { return m_pUpArrow; }
  SG_Presenter* GetDownArrow() const { return m_pDownArrow; }
  // The left edge of cell i and the top of the row, on the screen.
  i32 GetCellX(i32 i);
  i32 GetRowTop();
  i32 GetCellWidth() const { return m_cellWidth; }

 private:
  // The row's left edge on the screen.
  i32 RowLeft();
  // The arrows centred over and under the cursor's cell.
  void PlaceArrows();
  void MoveCursor(i32 cursor);
  // Appends spaces up to the cursor and brings its character into range.
  void Normalise();
  CFont* Font() const;

  char16_t m_initialText[WIDGET_UPDOWNEDIT_MAX_CHARS];
  i32 m_maxChars;
  CStrWChar m_prompt;
  CTextWidget m_promptWidget;
  CSpacerWidget m_spacer;
  i32 m_cursor;
  u8 m_caseLocked;
  u8 m_upperCase;
  char16_t m_text[WIDGET_UPDOWNEDIT_MAX_CHARS];
  i32 m_length;
  i32 m_lineHeight;
  i32 m_cellWidth;
  SG_Presenter* m_pUpArrow;    // owned
  SG_Presenter* m_pDownArrow;  // owned
};
