#pragma once
// Breaks a wide text into lines no wider than a width in a given font. The
// text is not copied: it must stay alive (and unchanged) while the lines are
// used. Each line is kept as (start << 16) | length, in characters.
#include "CClass.h"
#include "CStringToKey.h"
#include "CVector.h"
#include "SvTypes.h"

class CFont;

constexpr u32 ClassId_CTextParser = StringToKey("CTextParser");
static_assert(ClassId_CTextParser == 0xF166A300);

// Break classes of characters.
enum : i32 {
  BreakClass_None = 0,     // no break
  BreakClass_End = 1,      // end of text (NUL)
  BreakClass_Space = 2,    // break before it
  BreakClass_Tab = 3,      // no break
  BreakClass_LineEnd = 4,  // newline
  BreakClass_After = 5,    // break after it (hyphen, at sign)
};

// Result of Parse for a text whose line starts or lengths do not fit the
// 16-bit fields of a line entry (texts over 65,535 characters). Other
// non-zero results are the vector's error codes.
enum : i32 {
  TextParserTextTooLong = 16,
};

class CTextParser : public CClass {
 public:
  // Largest line start and line length an entry can hold.
  static constexpr i32 kMaxLineField = 0xFFFF;

  CTextParser();
  ~CTextParser() override;

  CTextParser(const CTextParser&) = delete;
  CTextParser& operator=(const CTextParser&) = delete;

  void SetFont(CFont* pFont) { m_pFont = pFont; }
  void SetText(const char16_t* pwszText) { m_pwszContent = pwszText; }
  void SetWidth(i32 width) { m_width = width; }
  CFont* GetFont() const { return m_pFont; }
  const char16_t* GetText() const { return m_pwszContent; }
  i32 GetWidth() const { return m_width; }

  // Lays the text out in lines. Returns 0, or the error that stopped it (the
  // lines found until then stay). Without font or text, or with a width
  // below 1, there are no lines.
  i32 Parse();
  // No lines.
  void Reset();

  i32 GetLineCount() const { return m_lineCount; }
  // Start and length of a line, in characters; 0 for a line that does not exist.
  i32 GetLineStart(i32 line) const;
  i32 GetLineLength(i32 line) const;
  // The text from the start of a line (the line is GetLineLength characters
  // long); NULL when there is no text.
  const char16_t* GetLinePtr(i32 line) const;

  // Length of the line that starts at start when k characters fit: the run
  // ends before the last space, after the last hyphen or at sign, at the
  // first newline or the end of the text; it is cut at k characters when
  // there is no break opportunity.
  i32 FindBreak(i32 start, i32 k) const;

  // The break class of c (the font is not consulted).
  static i32 BreakClass(const CFont* pFont, char16_t c);

 private:
  i32 AddLine(i32 start, i32 length);

  CFont* m_pFont;
  const char16_t* m_pwszContent;
  i32 m_width;
  i32 m_lineCount;
  CVector m_lines;
};
