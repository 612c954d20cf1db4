#pragma once
// The narrow string: configuration text. The buffer (owned, exact-size,
// NULL while the string is new or cleared) and the operations shared with
// the wide string (append, find, sub-strings, trimming) are TStr's.
#include "CClass.h"
#include "SvTypes.h"
#include "TStr.h"

class CInputStream;

class CStrChar : public TStr<CStrChar, char> {
 public:
  CStrChar();
  CStrChar(const char* text);  // NULL gives the empty string
  CStrChar(const CStrChar& other);
  CStrChar(CStrChar&& other) noexcept;

  CStrChar& operator=(const CStrChar& other);
  CStrChar& operator=(CStrChar&& other) noexcept;
  CStrChar& operator=(const char* text);

  // Replaces every occurrence of from with to, in place. Replacing with NUL
  // cuts the text at the first such place (the length follows).
  void Replace(char from, char to);

  // Clears the string, then takes the whole rest of the stream as its bytes
  // (typeId ClassId_CStrChar only). False, with the string empty, for an
  // empty stream, any other type id, more than 64 MiB, a failed allocation
  // or a failing read. (Defined with the streams.)
  bool ReadFromStream(CInputStream* stream, u32 typeId);
};

// Built once, in CStrChar.cpp.
extern template class TStr<CStrChar, char>;

CStrChar operator+(const CStrChar& a, const CStrChar& b);
CStrChar operator+(const CStrChar& a, const char* b);
CStrChar operator+(const char* a, const CStrChar& b);
