#pragma once
// The wide (UTF-16) string: text shown to the player, file names and paths.
// The buffer (owned, exact-size, NULL while the string is new or cleared)
// and the operations shared with the narrow string (append, find,
// sub-strings, trimming) are TStr's. Narrow text given to it is widened
// (Latin-1).
#include "CClass.h"
#include "SvTypes.h"
#include "TStr.h"

class CInputStream;

// The data class of UTF-8 text (ReadFromStream).
constexpr u32 MimeKey_Text = 0xF686AADC;

class CStrWChar : public TStr<CStrWChar, char16_t> {
 public:
  CStrWChar();
  CStrWChar(const char16_t* text);  // NULL gives the empty string
  CStrWChar(const char* text);      // narrow text, widened (Latin-1)
  CStrWChar(const CStrWChar& other);
  CStrWChar(CStrWChar&& other) noexcept;

  CStrWChar& operator=(const CStrWChar& other);
  CStrWChar& operator=(CStrWChar&& other) noexcept;
  CStrWChar& operator=(const char16_t* text);
  CStrWChar& operator=(const char* text);

  using TStr::Append;
  void Append(const char* text);  // narrow text, widened (Latin-1)

  // Clears the string, then takes the whole rest of the stream as its text:
  // ClassId_CStrWChar: UTF-16 in memory order (n / 2 characters);
  // MimeKey_Text: UTF-8 (up to the first NUL; malformed text gives the empty
  // string). False, with the string empty, for an empty stream, any other
  // type id, more than 64 MiB, a failed allocation or a failing read.
  // (Defined with the streams.)
  bool ReadFromStream(CInputStream* stream, u32 typeId);
};

// Built once, in CStrWChar.cpp.
extern template class TStr<CStrWChar, char16_t>;

CStrWChar operator+(const CStrWChar& a, const CStrWChar& b);
CStrWChar operator+(const CStrWChar& a, const char16_t* b);
CStrWChar operator+(const char16_t* a, const CStrWChar& b);
CStrWChar operator+(const CStrWChar& a, const char* b);
CStrWChar operator+(const char* a, const CStrWChar& b);
