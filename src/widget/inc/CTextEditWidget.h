#pragma once
// A one-line text field for a 12-key pad. Digits are typed by multi-tap:
// each press of the same digit key cycles through the characters printed
// on it, and the character being cycled is shown highlighted until it is
// committed by a pause of a second, another key or an editing key. Star
// toggles the case (unless locked), hash types a space, Left and Right move
// the cursor, Back deletes before it, Action notifies an action and Back
// on nothing to delete notifies back (a = the key code, b = the field).
//
// The field reads raw key presses (EventId_KeyPressed with game key codes);
// the pending character is committed by OnUpdate's clock. The text is the
// field's own copy.
//
// UI thread only.
#include "CUIWidget.h"

class CFont;

constexpr u32 ClassId_CTextEditWidget = StringToKey("CTextEditWidget");
static_assert(ClassId_CTextEditWidget == 0x573DD116);

// The text's room, terminator included.
constexpr i32 WIDGET_TEXTEDIT_MAX_CHARS = 50;

// Input modes (SetInputMode).
enum : u32 {
  TextEditMode_Off = 0,      // every key is ignored
  TextEditMode_MultiTap = 1, // letters, then the digit; hash types a space
  TextEditMode_Digits = 2,   // the digit itself, at once
  TextEditMode_Letters = 3,  // the key's characters without the digit; hash types a space
};

class CTextEditWidget : public CUIWidget {
 public:
  // How long a tapped character stays pending, in milliseconds.
  static constexpr i32 kCommitMs = 1000;

  CTextEditWidget();
  ~CTextEditWidget() override;

  // As wide as the parent offers, one line plus the frame high.
  void Layout() override;
  // The background unless transparent, a two-pixel frame (focus colour when
  // focused, else the text colour), the text scrolled so that the cursor
  // stays in view, and when focused the caret or the highlighted pending
  // character.
  void Draw() override;
  // Advances the pending character's clock and commits it after a second.
  // True when a character was pending.
  bool OnUpdate(u32 elapsedMs) override;
  // Key presses (p1 = the game key code) edit the text; see the class
  // comment. Releases, keys in mode 0 and keys the field has no use for
  // (which commit the pending character) are not handled.
  bool OnKey(u32 id, uptr p1, uptr p2) override;
  // The pointer as for any UI widget (a release on the focused, selectable
  // field is an action); never reported as handled.
  bool OnMouse(u32 id, uptr p1, uptr p2) override;

  // Installs the key map of the layout (only 0 exists; any other installs
  // layout 0).
  void InitKeyMap(i32 layout);
  void SetTextColor(u32 color);
  void SetInputMode(u32 mode) { m_inputMode = mode; }
  u32 GetInputMode() const { return m_inputMode; }
  // Upper case, and whether Star may change it.
  void SetCase(bool upper, bool locked);
  // 1..49; larger values store 49. A text already longer is not cut.
  void SetMaxChars(i32 maxChars);
  i32 GetMaxChars() const { return m_maxChars; }
  void SetFont(CFont* font);
  // Copies at most the maximum characters; the cursor goes to the end.
  void SetText(const char16_t* text);
  // Moves the cursor when 0 <= pos <= length; always commits.
  void SetCursor(i32 pos);
  i32 GetCursor() const { return m_cursor; }
  i32 GetLength() const { return m_length; }
  bool IsPending() const { return m_pending != 0; }
  // The text (valid while the field lives).
  const char16_t* GetTextBuffer() const { return m_text; }
  // Copies the text into out (at most outSize - 1 characters, terminated).
  void GetText(char16_t* out, i32 outSize) const;
  // The text read as a decimal number: 0 with *out set; an empty text gives
  // 1 with *out = 0.
  i32 GetInt(i32* out) const;

  // Upper-cases the NUL-terminated text in place; returns it.
  static char16_t* StrToUpper(char16_t* text);

  // Editing steps, also used by the keys. InsertChar puts ch at the cursor
  // (false, committing, when the text is full); ReplaceChar replaces the
  // character before the cursor (false when there is none); Backspace
  // deletes it (false when there is none); CommitChar ends the pending
  // state; RestartCommitTimer starts the pending clock (modes 1 and 3) or
  // commits at once.
  bool InsertChar(char16_t ch);
  bool ReplaceChar(char16_t ch);
  bool Backspace();
  void CommitChar();
  void RestartCommitTimer();

 private:
  // A digit key's character by the mode; false when it types nothing.
  bool TapDigit(i32 digit, char16_t* ch, bool* newChar);

  u32 m_textColor;
  const i8* m_pKeyCounts;               // ten counts, one per digit key
  const char16_t* m_keyStrings[10];     // the characters of each digit key
  CFont* m_pFont;                       // not owned
  i32 m_lineHeight;
  char16_t m_text[WIDGET_TEXTEDIT_MAX_CHARS];
  i32 m_length;
  u32 m_inputMode;
  i32 m_maxChars;
  u8 m_caseLocked;
  i32 m_cursor;
  u8 m_upperCase;
  u8 m_pending;
  i32 m_pendingKey;  // digit being cycled, -1 for none
  i32 m_tapIndex;    // position in the pending key's characters
  i32 m_pendingTime;
};
