/*
 * Shows an optional prompt above a single editable text field. Callers set the prompt (by string
 * resource id or direct text), the input mode, the character limit and the starting text or
 * integer before Build, which reads those members to configure the widgets. Build adds the prompt
 * widget to the page only when the prompt is non-empty, then always adds the field. Activate
 * clears the menu key mappings and Deactivate clears the softkey mappings.
 */
#include "CTextEntryScreen.h"

#include "GameKeyMappings.h"
#include "GameText.h"
#include "ICStdUtil.h"
#include "SceneSupport.h"

namespace {

constexpr u32 kFieldFocus = 0xFFFF9600;
constexpr u32 kFieldText = 0xFF7E9092;
constexpr i32 kPromptFont = 0;
constexpr i32 kFieldFont = 3;

CFont* Font(i32 index) { return GetSceneFont(index); }

}  // namespace

CTextEntryScreen::CTextEntryScreen() : m_initialText{}, m_inputMode(TextEditMode_Off), m_maxChars(0) {
  m_style = 0;
}

CTextEntryScreen::~CTextEntryScreen() = default;

void CTextEntryScreen::SetPrompt(u32 textId) { LoadStringResource(m_prompt, textId); }

void CTextEntryScreen::SetPromptText(const char16_t* text) { m_prompt = text; }

void CTextEntryScreen::SetInput(u32 mode, i32 maxChars) {
  m_inputMode = mode;
  m_maxChars = maxChars;
}

void CTextEntryScreen::SetInitialText(const char16_t* text) {
  // Cleared first so that a null text leaves the field starting empty.
  m_initialText[0] = 0;
  // Copies at most kInitialTextUnits units into m_initialText.
  if (text != nullptr) ICStdUtil::WcsNCpy(m_initialText, text, kInitialTextUnits);
}

void CTextEntryScreen::SetInitialInt(i32 n) {
  // Sixteen units hold any i32 in decimal, for example "-2147483648" with its terminator.
  char16_t digits[16];
  ICStdUtil::SWPrintf(digits, u"%i", n);
  SetInitialText(digits);
}

void CTextEntryScreen::Activate() {
  CWidgetScreen::Activate();
  // The field reads the raw keys; only the softkeys stay mapped.
  ClearMenuKeyMappings();
}

void CTextEntryScreen::Deactivate() { ClearMenuSoftkeyMappings(); }

void CTextEntryScreen::Build() {
  CWidgetScreen::Build();
  if (m_prompt.GetLength() > 0) {
    m_promptWidget.SetTag(0);
    m_promptWidget.SetAlignment(Align_HCenter);
    m_promptWidget.SetColors(kScreenBackground, kScreenForeground, kScreenFocus);
    // The prompt is drawn without its own background only when the screen style has the
    // transparent flag.
    m_promptWidget.SetTransparent((m_style & ScreenStyle_Transparent) != 0);
    m_promptWidget.SetFont(Font(kPromptFont));
    m_promptWidget.SetText(m_prompt.GetBuffer());
    m_page.AddItem(&m_promptWidget);
  }
  m_edit.SetTag(0);
  m_edit.SetAlignment(Align_HCenter);
  m_edit.SetColors(kScreenBackground, kScreenForeground, kFieldFocus);
  m_edit.SetTextColor(kFieldText);
  m_edit.SetFocusable(true);
  m_edit.SetSelectable(true);
  m_edit.SetInputMode(m_inputMode);
  // Without a limit of its own the field keeps its default.
  if (m_maxChars > 0) m_edit.SetMaxChars(m_maxChars);
  m_edit.SetCase(true, true);
  m_edit.SetFont(Font(kFieldFont));
  // Build copies the text in here, so SetInitialText or SetInitialInt must come first.
  m_edit.SetText(m_initialText);
  m_page.AddItem(&m_edit);
}
