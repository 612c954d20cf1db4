#pragma once
// A block of wrapped text under a title, with softkeys: confirmations,
// notices, errors, the About page and the help pages. The result is the
// softkey the player used (1 accept, 2 back).
//
// Set-up before the screen is entered: title, softkeys, margins, style (bit
// 0 transparent, bit 1 centred text), layout movie, slider, the text, then
// the surface.
//
// UI thread only.
#include "CStrWChar.h"
#include "CTextWidget.h"
#include "CWidgetScreen.h"

class CMessageScreen : public CWidgetScreen {
 public:
  CMessageScreen();
  ~CMessageScreen() override;

  // A WidgetAction or WidgetBack that arrives while the screen idles waits
  // for the outro. Otherwise the widget screen's handling; only when that
  // handled the message a sound plays: back and the back softkey the back
  // sound, up and down the move sound, the accept softkey the select sound.
  bool HandleMessage(u32 id, uptr p1, uptr p2) override;
  // The widget screen's paint, then the touch areas follow the page's
  // arrows. The base's result.
  bool Paint() override;
  // The body (font 3, centred by style bit 1, else left) on the page; rows
  // are the height of font 3; the page's scroll arrows.
  void Build() override;
  // Touch areas on the page's up and down arrows.
  void OnReady() override;

  // The body from a text resource (a missing one leaves it empty), or
  // copied from a wide text.
  void SetText(u32 textId);
  void SetText(const char16_t* text);
  // The About page: texts 0x21FF0153, the version, 0x21FF0154, 0x21FF0155
  // and the build text.
  void SetAboutText();

  const CStrWChar& GetText() const { return m_text; }
  CTextWidget* GetBodyWidget() { return &m_body; }

 protected:
  CTextWidget m_body;
  CStrWChar m_text;
};

// A help page: title and body by the help topic that the help menu stored
// in the player statistics; any topic outside the table shows the
// instructions. Margins (6, 0); the page does not wrap around.
class CHelpScreen : public CMessageScreen {
 public:
  static constexpr u32 kInstructionsTitle = 0x21FF0115;
  static constexpr u32 kInstructionsText = 0x21FF0116;

  CHelpScreen();

  // The page stops at its ends, then the message screen's build.
  void Build() override;
};
