/*
 * Shows wrapped text from a string the widget only points to, breaking it into lines with a parser
 * and limiting how many lines show. Setting the font or the text marks the line breaks as stale.
 * Layout re-parses only when the breaks are stale or the width has changed, then clamps the line
 * count between the minimum and maximum and reports a height of that many font lines. Draw paints
 * each counted line aligned, and when the text had more lines than the maximum it cuts the last
 * allowed line and appends an ellipsis.
 */
#include "CTextWidget.h"

#include "CDrawUtil.h"
#include "CFont.h"
#include "CPaintContext.h"

namespace {

const char16_t kEllipsis[] = u"...";

}  // namespace

// A line limit of 0 or below means no limit.
CTextWidget::CTextWidget()
    : CUIWidget(ClassId_CTextWidget),
      m_minLines(-1),
      m_maxLines(-1),
      m_textWidth(0),
      m_lineHeight(0),
      m_pFont(nullptr),
      m_pText(nullptr),
      m_lineCount(0),
      m_parsedWidth(0),
      m_breakPending(true) {}

CTextWidget::~CTextWidget() {}

void CTextWidget::SetFont(CFont* font) {
  m_pFont = font;
  m_breakPending = true;
  InvalidateLayout();
}

void CTextWidget::SetText(const char16_t* text) {
  // Only the pointer is kept, so the string must outlive its use by Layout and Draw.
  m_pText = text;
  m_breakPending = true;
  InvalidateLayout();
}

void CTextWidget::SetMaxLines(i32 lines) {
  m_maxLines = lines;
  InvalidateLayout();
}

void CTextWidget::SetMinLines(i32 lines) {
  m_minLines = lines;
  InvalidateLayout();
}

i32 CTextWidget::GetTextWidth() {
  m_textWidth = m_pFont != nullptr && m_pText != nullptr ? m_pFont->MeasureText(m_pText, -1, -1, nullptr) : 0;
  return m_textWidth;
}

i32 CTextWidget::GetLineHeight() {
  m_lineHeight = m_pFont != nullptr ? m_pFont->GetHeight() : 0;
  return m_lineHeight;
}

void CTextWidget::Layout() {
  if (m_breakPending || m_parsedWidth != m_rect.w) {
    m_parser.SetFont(m_pFont);
    m_parser.SetText(m_pText);
    m_parser.SetWidth(m_rect.w);
    m_parser.Parse();
    m_parsedWidth = m_rect.w;
    m_breakPending = false;
  }
  i32 lines = m_parser.GetLineCount();
  // Example: 5 parsed lines with a maximum of 3 give 3; 1 line with a minimum of 2 gives 2, so the
  // height leaves room for an empty line.
  if (m_minLines > 0 && lines < m_minLines) lines = m_minLines;
  if (m_maxLines > 0 && lines > m_maxLines) lines = m_maxLines;
  m_lineCount = lines;
  m_contentWidth = WidgetSize_Fill;
  m_contentHeight = m_pFont != nullptr ? lines * m_pFont->GetHeight() : 0;
}

void CTextWidget::Draw() {
  CPaintContext* context = CPaintContext::GetInstance();
  // A focused widget skips the background fill.
  if (IsFocused()) {
    TouchPaintSurface(context);
  } else if (!IsTransparent()) {
    TouchPaintSurface(context);
    FillRectColor(0, 0, m_rect.w, m_rect.h, m_bgColor);
  }
  TouchPaintSurface(context);
  if (m_pFont == nullptr || m_pText == nullptr) return;
  const i32 lineHeight = m_pFont->GetHeight();
  const i32 dotsWidth = m_pFont->MeasureText(kEllipsis, -1, -1, nullptr);
  const i32 brokenLines = m_parser.GetLineCount();
  for (i32 i = 0; i < m_lineCount; ++i) {
    const i32 start = m_parser.GetLineStart(i);
    i32 length = m_parser.GetLineLength(i);
    if (length == 0) continue;
    // Only the last allowed line is cut, and only when the parser produced more lines than
    // allowed.
    const bool cut = m_maxLines >= 1 && i == m_maxLines - 1 && brokenLines > m_maxLines;
    // A limit below 0 would mean "no limit": a line that leaves no room for
    // the dots shows none of its characters.
    i32 limit = cut ? m_rect.w - dotsWidth : m_rect.w;
    if (limit < 0) limit = 0;
    // With a limit, MeasureText shortens length to the characters that fit, so a cut line ends
    // early enough to leave room for the dots.
    const i32 width = m_pFont->MeasureText(m_pText + start, length, limit, &length);
    // Alignment uses the width including the dots, so the cut line and its ellipsis align as one
    // piece.
    const i32 x = AlignX(0, m_rect.w, cut ? width + dotsWidth : width);
    const i32 y = i * lineHeight;
    m_pFont->DrawText(m_pText + start, length, x, y, -1, -1);
    if (cut) m_pFont->DrawText(kEllipsis, -1, x + width, y, -1, -1);
  }
}
