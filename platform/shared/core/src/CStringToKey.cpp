#include "CStringToKey.h"

#include "Debug.h"

u32 WideStringToKey(const char16_t* text, bool caseInsensitive) {
  if (text == nullptr) return 0;
  u32 len = 0;
  for (; text[len] != 0; ++len) {
    if (text[len] > 255) {
      ASSERT_NOT_REACHED();
      return 0;
    }
  }
  // Characters 0..255 narrow to one byte each, so hashing each character as
  // its narrowed byte gives the key of the narrow copy without making one
  // (and without an allocation that could fail).
  u32 k = len;
  for (u32 i = 0; i < len; ++i) {
    char c = static_cast<char>(text[i]);
    if (caseInsensitive) c = svkey::Fold(c);
    k = svkey::Rotl4(k) ^ svkey::SignExtend(c);
  }
  return k;
}
