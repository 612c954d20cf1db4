#include "CTextParser.h"

#include "CFont.h"
#include "Debug.h"

namespace {

// Length of the run that starts at start in a text of n characters (text[n]
// is its NUL) when k characters fit. 0 <= start < n and 0 <= k <= n - start.
i32 FindBreakIn(const char16_t* text, i32 start, i32 k) {
  i32 result = k;
  bool seenBreak = false;
  for (i32 i = start + k; i > start; --i) {
    switch (CTextParser::BreakClass(nullptr, text[i])) {
      case BreakClass_End:
      case BreakClass_LineEnd:
        // The first newline of the run wins, whatever was seen after it.
        result = i - start;
        seenBreak = true;
        break;
      case BreakClass_Space:
        if (!seenBreak) result = i - start;
        seenBreak = true;
        break;
      case BreakClass_After:
        if (!seenBreak) result = i - start + 1;
        seenBreak = true;
        break;
      default:
        break;
    }
  }
  return result;
}

}  // namespace

CTextParser::CTextParser()
    : CClass(ClassId_CTextParser), m_pFont(nullptr), m_pwszContent(nullptr), m_width(0), m_lineCount(0) {}

CTextParser::~CTextParser() {}

i32 CTextParser::BreakClass(const CFont* /*pFont*/, char16_t c) {
  switch (c) {
    case 0:
      return BreakClass_End;
    case u' ':
      return BreakClass_Space;
    case u'\t':
      return BreakClass_Tab;
    case u'\n':
      return BreakClass_LineEnd;
    case u'-':
    case u'@':
      return BreakClass_After;
    default:
      return BreakClass_None;
  }
}

void CTextParser::Reset() {
  m_lineCount = 0;
  m_lines.RemoveAll();
}

i32 CTextParser::AddLine(i32 start, i32 length) {
  // A line entry holds the start and the length in 16 bits each.
  if (start > kMaxLineField || length > kMaxLineField) return TextParserTextTooLong;
  const i32 err = m_lines.Add((static_cast<uptr>(start) << 16) | static_cast<uptr>(length));
  if (err != VectorOk) return err;
  ++m_lineCount;
  return VectorOk;
}

i32 CTextParser::Parse() {
  Reset();
  if (m_pFont == nullptr || m_pwszContent == nullptr || m_width < 1) return VectorOk;

  const char16_t* text = m_pwszContent;
  i32 n = 0;
  while (text[n] != 0) ++n;

  i32 pos = 0;
  i32 blank = 0;
  while (pos < n) {
    if (text[pos] == u'\n') {
      ++blank;
      ++pos;
      continue;
    }
    for (; blank > 0; --blank) {
      const i32 err = AddLine(pos, 0);
      if (err != VectorOk) return err;
    }
    i32 k = 0;
    m_pFont->MeasureText(text + pos, n - pos, m_width, &k);
    if (k < 0) k = 0;
    if (k > n - pos) k = n - pos;
    const i32 len = FindBreakIn(text, pos, k);
    if (len < 1) break;  // not even one character fits
    const i32 err = AddLine(pos, len);
    if (err != VectorOk) return err;
    pos += len;
    // The space or newline the line broke at belongs to neither line.
    if (text[pos] == u' ' || text[pos] == u'\n') ++pos;
  }
  // Newlines at the very end give no lines.
  return VectorOk;
}

i32 CTextParser::FindBreak(i32 start, i32 k) const {
  ASSERT(m_pFont != NULL);
  ASSERT(m_pwszContent != NULL);
  if (m_pwszContent == nullptr || start < 0 || k < 0) return 0;
  // The run may not reach past the end of the text.
  for (i32 i = 0; i < start + k; ++i) {
    if (m_pwszContent[i] == 0) {
      if (i < start) return 0;
      k = i - start;
      break;
    }
  }
  return FindBreakIn(m_pwszContent, start, k);
}

i32 CTextParser::GetLineStart(i32 line) const {
  if (line < 0 || line >= m_lineCount) return 0;
  uptr entry = 0;
  m_lines.GetAt(line, &entry);
  return static_cast<i32>((entry >> 16) & 0xFFFF);
}

i32 CTextParser::GetLineLength(i32 line) const {
  if (line < 0 || line >= m_lineCount) return 0;
  uptr entry = 0;
  m_lines.GetAt(line, &entry);
  return static_cast<i32>(entry & 0xFFFF);
}

const char16_t* CTextParser::GetLinePtr(i32 line) const {
  if (m_pwszContent == nullptr) return nullptr;
  return m_pwszContent + GetLineStart(line);
}
