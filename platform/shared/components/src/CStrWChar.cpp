/*
 * UTF-16 string class on TStr, instantiated here. It accepts both char16_t text and narrow char
 * text. Narrow text is widened character by character in StrDetail::Join, with each byte taken as
 * unsigned and no UTF-8 decoding.
 */
#include "CStrWChar.h"

#include "TStrImpl.h"

template class TStr<CStrWChar, char16_t>;

CStrWChar::CStrWChar() : TStr(ClassId_CStrWChar) {}

CStrWChar::CStrWChar(const char16_t* text) : CStrWChar() { AppendText(text); }

// For example, the byte 0xE9 becomes the character 0x00E9.
CStrWChar::CStrWChar(const char* text) : CStrWChar() { AppendText(text); }

CStrWChar::CStrWChar(const CStrWChar& other) : CStrWChar() { AppendText(other.m_buffer); }

CStrWChar::CStrWChar(CStrWChar&& other) noexcept : CStrWChar() { TakeFrom(other); }

CStrWChar& CStrWChar::operator=(const CStrWChar& other) {
  AssignText(other.m_buffer);
  return *this;
}

CStrWChar& CStrWChar::operator=(CStrWChar&& other) noexcept {
  TakeFrom(other);
  return *this;
}

CStrWChar& CStrWChar::operator=(const char16_t* text) {
  AssignText(text);
  return *this;
}

CStrWChar& CStrWChar::operator=(const char* text) {
  AssignText(text);
  return *this;
}

void CStrWChar::Append(const char* text) { AppendText(text); }

// Both empty gives a fresh empty string, one empty gives a copy of the other, and otherwise b is
// appended to a copy of a.
CStrWChar operator+(const CStrWChar& a, const CStrWChar& b) { return StrDetail::Concat(a, b); }
CStrWChar operator+(const CStrWChar& a, const char16_t* b) { return a + CStrWChar(b); }
CStrWChar operator+(const char16_t* a, const CStrWChar& b) { return CStrWChar(a) + b; }
CStrWChar operator+(const CStrWChar& a, const char* b) { return a + CStrWChar(b); }
CStrWChar operator+(const char* a, const CStrWChar& b) { return CStrWChar(a) + b; }
