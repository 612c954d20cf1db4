#pragma once
// A screen that asks for one line of text with the multi-tap text field:
// an optional prompt above the field. While it is active the menu key
// mappings are off, so the field gets the raw key presses; the softkeys
// still act. Results are the widget screen's: 1 accepted (the action
// softkey, or the action key in the field), 2 back.
//
// Set-up before the screen is entered: SetPrompt or SetPromptText,
// SetInput, SetInitialText or SetInitialInt, then the widget screen's
// title, softkeys and movie.
//
// UI thread only.
#include "CStrWChar.h"
#include "CTextEditWidget.h"
#include "CTextWidget.h"
#include "CWidgetScreen.h"

constexpr u32 ClassId_CTextEntryScreen = StringToKey("CTextEntryScreen");

class CTextEntryScreen : public CWidgetScreen {
 public:
  // Room of the initial text, terminator included.
  static constexpr i32 kInitialTextUnits = 50;

  // Empty prompt and initial text, input off, no limit, style 0.
  CTextEntryScreen();
  ~CTextEntryScreen() override;

  // The prompt from a text resource, or copied from wide text (NULL empties
  // it).
  void SetPrompt(u32 textId);
  void SetPromptText(const char16_t* text);
  // The field's input mode (TextEditMode_*) and character limit.
  void SetInput(u32 mode, i32 maxChars);
  // At most 49 characters are kept; NULL empties it.
  void SetInitialText(const char16_t* text);
  // The number in decimal.
  void SetInitialInt(i32 n);

  // The field's text (valid while the screen lives).
  const char16_t* GetText() const { return m_edit.GetTextBuffer(); }
  // The field's text as a number: 0 with *out set; 1 and 0 for an empty
  // text.
  i32 GetInt(i32* out) const { return m_edit.GetInt(out); }

  // The widget screen's, then the menu key mappings removed again.
  void Activate() override;
  // Only the softkey mappings are removed.
  void Deactivate() override;
  // The widget screen's tree, then the prompt (when there is one) and the
  // field on the page.
  void Build() override;

  const char16_t* GetInitialText() const { return m_initialText; }
  const CStrWChar& GetPrompt() const { return m_prompt; }
  CTextWidget* GetPromptWidget() { return &m_promptWidget; }
  CTextEditWidget* GetEdit() { return &m_edit; }

 private:
  char16_t m_initialText[kInitialTextUnits];
  u32 m_inputMode;
  i32 m_maxChars;
  CStrWChar m_prompt;
  CTextWidget m_promptWidget;
  CTextEditWidget m_edit;
};
