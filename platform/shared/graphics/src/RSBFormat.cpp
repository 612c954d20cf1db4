/*
 * Maps format codes to fixed lowercase UTF-16 names. GetFormatName covers the colour and palette
 * formats. GetFormatNameWithDepth adds the two depth formats and passes every other code to
 * GetFormatName.
 */
#include "RSBFormat.h"

const char16_t* GetFormatName(u32 format) {
  switch (format) {
    case RSBFormat_Unknown: return u"unknown";
    case RSBFormat_R5G6B5: return u"r5g6b5";
    case RSBFormat_B5G6R5: return u"b5g6r5";
    case RSBFormat_A1R5G5B5: return u"a1r5g5b5";
    case RSBFormat_R5G5B5A1: return u"r5g5b5a1";
    case RSBFormat_A4R4G4B4: return u"a4r4g4b4";
    case RSBFormat_R4G4B4A4: return u"r4g4b4a4";
    case RSBFormat_X14R6G6B6: return u"x14r6g6b6";
    case RSBFormat_R8G8B8: return u"r8g8b8";
    case RSBFormat_B8G8R8: return u"b8g8r8";
    case RSBFormat_X8R8G8B8: return u"x8r8g8b8";
    case RSBFormat_A8R8G8B8: return u"a8r8g8b8";
    case RSBFormat_B8G8R8A8: return u"b8g8r8a8";
    case RSBFormat_R8G8B8A8: return u"r8g8b8a8";
    case RSBFormat_A8B8G8R8: return u"a8b8g8r8";
    case RSBFormat_ARGB_fixed: return u"argb_fixed";
    case RSBFormat_RGBA_fixed: return u"rgba_fixed";
    case RSBFormat_P16X8R8G8B8: return u"p16x8r8g8b8";
    case RSBFormat_P16A8R8G8B8: return u"p16a8r8g8b8";
    case RSBFormat_P256X8R8G8B8: return u"p256x8r8g8b8";
    case RSBFormat_P256A8R8G8B8: return u"p256a8r8g8b8";
    // An unlisted code gives null, not an empty string, so callers must check the result before
    // using it.
    default: return nullptr;
  }
}

const char16_t* GetFormatNameWithDepth(u32 format) {
  switch (format) {
    case RSBFormat_Z16: return u"z16";
    case RSBFormat_Z32: return u"z32";
    default: return GetFormatName(format);
  }
}
