/*
 * Narrow string class on TStr, whose members are instantiated here. Copies rebuild the text
 * through AppendText or AssignText, moves swap buffers through TakeFrom, and the + operators join
 * through StrDetail::Concat.
 */
#include "CStrChar.h"

#include "ICStdUtil.h"
#include "TStrImpl.h"

template class TStr<CStrChar, char>;

CStrChar::CStrChar() : TStr(ClassId_CStrChar) {}

CStrChar::CStrChar(const char* text) : CStrChar() { AppendText(text); }

CStrChar::CStrChar(const CStrChar& other) : CStrChar() { AppendText(other.m_buffer); }

CStrChar::CStrChar(CStrChar&& other) noexcept : CStrChar() { TakeFrom(other); }

CStrChar& CStrChar::operator=(const CStrChar& other) {
  AssignText(other.m_buffer);
  return *this;
}

CStrChar& CStrChar::operator=(CStrChar&& other) noexcept {
  TakeFrom(other);
  return *this;
}

CStrChar& CStrChar::operator=(const char* text) {
  AssignText(text);
  return *this;
}

void CStrChar::Replace(char from, char to) {
  for (i32 i = 0; i < m_length; ++i) {
    if (m_buffer[i] == from) m_buffer[i] = to;
  }
  // Replacing with NUL cuts the text at the first NUL. For example, "a/b" with '/' replaced
  // becomes length 1.
  if (to == '\0' && from != '\0') m_length = ICStdUtil::StrLen(m_buffer);
}

CStrChar operator+(const CStrChar& a, const CStrChar& b) { return StrDetail::Concat(a, b); }
// A char* operand is wrapped in a temporary CStrChar so both sides go through Concat.
CStrChar operator+(const CStrChar& a, const char* b) { return a + CStrChar(b); }
CStrChar operator+(const char* a, const CStrChar& b) { return CStrChar(a) + b; }
