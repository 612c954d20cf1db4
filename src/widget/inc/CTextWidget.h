#pragma once
// A widget that shows wide text broken into lines to its width, optionally
// held between a minimum and a maximum number of lines; when the text needs
// more lines than the maximum, the last line shown ends in "...". The text
// is not copied: its owner keeps it alive while the widget shows it. Lines
// start at the top; the horizontal alignment places each line.
//
// UI thread only.
#include "CTextParser.h"
#include "CUIWidget.h"

class CFont;

constexpr u32 ClassId_CTextWidget = StringToKey("CTextWidget");
static_assert(ClassId_CTextWidget == 0xF11FD706);

class CTextWidget : public CUIWidget {
 public:
  CTextWidget();
  ~CTextWidget() override;

  // Breaks the text anew when the width changed (or text or font did), then
  // settles the line count between the limits; the content is as wide as
  // the parent offers and as high as the lines.
  void Layout() override;
  // The background unless focused or transparent, then the lines.
  void Draw() override;

  // Each stores its value (text and font make the lines be broken again),
  // then InvalidateLayout.
  void SetFont(CFont* font);
  void SetText(const char16_t* text);
  // Above 0: a limit; otherwise none.
  void SetMaxLines(i32 lines);
  void SetMinLines(i32 lines);
  CFont* GetFont() const { return m_pFont; }
  const char16_t* GetText() const { return m_pText; }
  i32 GetLineCount() const { return m_lineCount; }

  // The width of the whole text in the font (0 without a font or text).
  i32 GetTextWidth();
  // The font's line height (0 without a font).
  i32 GetLineHeight();

 private:
  i32 m_minLines;
  i32 m_maxLines;
  i32 m_textWidth;   // cache of GetTextWidth
  i32 m_lineHeight;  // cache of GetLineHeight
  CFont* m_pFont;    // not owned
  const char16_t* m_pText;
  i32 m_lineCount;
  i32 m_parsedWidth;  // width of the last line breaking
  // Text or font changed since the last line breaking. Kept apart from the
  // width: a width of 0 is a real width (no line fits), not "never broken".
  bool m_breakPending;
  CTextParser m_parser;
};
