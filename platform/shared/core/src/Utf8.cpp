/*
 * Converts between UTF-8 bytes and char16_t text for characters encoded in one to three bytes, and
 * measures either form. DecodeOne reads one sequence for both the converter and the counter.
 * EncodedSize gives the byte count of one character for both the encoder and the size function, so
 * the two directions agree on lengths. Malformed or four-byte input makes decoding give 0, and
 * encoding never splits a character across the end of the buffer.
 */
#include "Utf8.h"

#include "Debug.h"

namespace {

// Decodes one character at src[i]; returns the byte count, or 0 when the
// sequence is malformed or runs past the end.
u32 DecodeOne(const u8* src, u32 srcBytes, u32 i, char16_t& out) {
  const u8 b0 = src[i];
  switch (b0 >> 4) {
    case 0: case 1: case 2: case 3: case 4: case 5: case 6: case 7:
      out = b0;
      return 1;
    case 12:
    case 13: {
      // i < srcBytes holds at both call sites, so the subtraction cannot wrap; a sequence cut
      // short by the end counts as malformed.
      if (srcBytes - i < 2) return 0;
      const u8 b1 = src[i + 1];
      if ((b1 & 0xC0) != 0x80) return 0;
      // Example: C3 A9 gives (0x03 << 6) | 0x29 = U+00E9.
      out = static_cast<char16_t>(((b0 & 0x1F) << 6) | (b1 & 0x3F));
      return 2;
    }
    case 14: {
      if (srcBytes - i < 3) return 0;
      const u8 b1 = src[i + 1];
      const u8 b2 = src[i + 2];
      if ((b1 & 0xC0) != 0x80 || (b2 & 0xC0) != 0x80) return 0;
      out = static_cast<char16_t>(((b0 & 0x0F) << 12) | ((b1 & 0x3F) << 6) | (b2 & 0x3F));
      return 3;
    }
    default:  // continuation bytes as leads, and four-byte forms
      return 0;
  }
}

u32 EncodedSize(char16_t c) { return c < 0x80 ? 1u : c < 0x800 ? 2u : 3u; }

}  // namespace

u32 WideFromUtf8(const u8* src, u32 srcBytes, char16_t* dst, u32 dstChars) {
  if (src == nullptr || dst == nullptr || dstChars == 0) return 0;
  u32 i = 0;
  u32 written = 0;
  // Stops without error when dst is full, leaving one place for the terminator; a 0 byte is stored
  // like any other character.
  while (i < srcBytes && written < dstChars - 1) {
    char16_t c = 0;
    const u32 used = DecodeOne(src, srcBytes, i, c);
    if (used == 0) {
      // Malformed: leave nothing of the partial text behind.
      for (u32 k = 0; k <= written; ++k) dst[k] = 0;
      // Empty input also returns 0, so the return value cannot tell the two cases apart.
      return 0;
    }
    dst[written++] = c;
    i += used;
  }
  dst[written] = 0;
  return written;
}

u32 Utf8FromWide(const char16_t* src, u32 srcChars, u8* dst, u32 dstBytes) {
  if (src == nullptr || dst == nullptr) return 0;
  if (dstBytes == 0) {
    ASSERT(dstBytes >= 1);
    return 0;
  }
  const u32 room = dstBytes - 1;
  u32 out = 0;
  for (u32 r = 0; r < srcChars && out < room; ++r) {
    const char16_t c = src[r];
    if (c == 0) break;
    const u32 n = EncodedSize(c);
    // Stops before a character that would not fit whole: with 2 bytes left, U+20AC, which needs 3,
    // is not written.
    if (n > room - out) break;
    if (n == 1) {
      dst[out++] = static_cast<u8>(c);
    } else if (n == 2) {
      dst[out++] = static_cast<u8>(0xC0 | (c >> 6));
      dst[out++] = static_cast<u8>(0x80 | (c & 0x3F));
    } else {
      dst[out++] = static_cast<u8>(0xE0 | (c >> 12));
      dst[out++] = static_cast<u8>(0x80 | ((c >> 6) & 0x3F));
      dst[out++] = static_cast<u8>(0x80 | (c & 0x3F));
    }
  }
  dst[out] = 0;
  return out;
}

u32 Utf8SizeOfWide(const char16_t* src, u32 srcChars) {
  if (src == nullptr) return 0;
  u32 total = 0;
  // The total excludes the terminator, so a buffer for Utf8FromWide needs this plus one byte.
  for (u32 r = 0; r < srcChars && src[r] != 0; ++r) total += EncodedSize(src[r]);
  return total;
}

u32 Utf8CharCount(const u8* src, u32 srcBytes) {
  if (src == nullptr) return 0;
  u32 i = 0;
  u32 count = 0;
  while (i < srcBytes) {
    char16_t c = 0;
    const u32 used = DecodeOne(src, srcBytes, i, c);
    // Any malformed sequence makes the whole count 0.
    if (used == 0) return 0;
    i += used;
    ++count;
  }
  return count;
}
