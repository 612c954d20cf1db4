#pragma once
// UTF-8 <-> UTF-16 conversions used by streams, resources and the network
// code. One- to three-byte UTF-8 forms are understood (the UTF-16 range of
// single code units); four-byte forms are malformed input.
#include "SvTypes.h"

// Decodes srcBytes of UTF-8 into dst (room for dstChars characters, the
// terminator included) and returns the number of characters written before
// the terminator. Decoding stops once dstChars - 1 characters are written. A
// 0 byte becomes a NUL character and decoding goes on. Malformed or truncated
// input gives the empty text and 0, never a partial text. NULL src or dst, or
// dstChars 0, give 0 without writing.
u32 WideFromUtf8(const u8* src, u32 srcBytes, char16_t* dst, u32 dstChars);

// Encodes at most srcChars characters (a NUL character ends the text) into
// dst (room for dstBytes bytes, the terminator included). A character whose
// bytes would not fit before the last byte of dst ends the conversion; it is
// never split. A NUL always follows; the result is the number of bytes before
// it. NULL src or dst, or dstBytes 0, give 0.
u32 Utf8FromWide(const char16_t* src, u32 srcChars, u8* dst, u32 dstBytes);

// UTF-8 bytes (no terminator) needed for at most srcChars characters, up to
// a NUL character. NULL gives 0.
u32 Utf8SizeOfWide(const char16_t* src, u32 srcChars);

// Number of characters srcBytes of UTF-8 decode to; 0 when the text is
// malformed or truncated.
u32 Utf8CharCount(const u8* src, u32 srcBytes);
