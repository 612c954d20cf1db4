// Format choice of the image loaders and the PNG chunk readers.
#include "ImageLoader.h"

#include <cstring>

#include "CInputStream.h"
#include "Debug.h"
#include "RSBFormat.h"

// Picks the buffer format by looking the source format up in one of the source's two format maps,
// the second one when a colour key is used. The first pair whose source format matches gives the
// result. A source format of 0, or one missing from the map, gives 0. The 16-entry palette formats
// are widened to their 256-entry forms.
u32 ChooseImageBufferFormat(const ImageSourceDesc& source, u32 srcFormat, bool useColorKey) {
  if (srcFormat == 0) return 0;
  const ImageFormatPair* table = source.m_formatMap[useColorKey ? 1 : 0];
  for (u32 i = 0; i < kImageFormatMapPairs; ++i) {
    if (table[i].m_srcFormat != srcFormat) continue;
    const u32 format = table[i].m_dstFormat;
    // Buffers keep one byte a pixel for palette images.
    if (format == RSBFormat_P16X8R8G8B8) return RSBFormat_P256X8R8G8B8;
    if (format == RSBFormat_P16A8R8G8B8) return RSBFormat_P256A8R8G8B8;
    return format;
  }
  return 0;
}

// With no palette bytes, only 24-bit rows are accepted, as R8G8B8. With a palette, 4 bits gives
// the 16-entry format and 8 bits the 256-entry format. Any other combination gives 0, which
// callers treat as unsupported.
u32 BmpSourceFormat(u32 bitCount, u32 paletteBytes) {
  if (paletteBytes == 0) return bitCount == 24 ? u32(RSBFormat_R8G8B8) : 0u;
  if (bitCount == 4) return RSBFormat_P16X8R8G8B8;
  if (bitCount == 8) return RSBFormat_P256X8R8G8B8;
  return 0;
}

// Sets the source format and alpha kind from the PNG colour kind, bit depth and tRNS data, and may
// turn on a colour key. The buffer format is chosen only while *bufferFormat is still 0, so a
// format the caller set beforehand stays. Returns false on any null output pointer, or on an
// unsupported kind, depth or tRNS count.
bool ChoosePngFormats(u32* bufferFormat, const ImageSourceDesc& source, u32 colorKind, u32 bitDepth, u8* useColorKey,
                      u32* colorKey, const u8* trnsAlpha, u8 trnsRed, u8 trnsGreen, u8 trnsBlue, u32 trnsCount,
                      u32* srcFormat, u32* alphaKind) {
  if (bufferFormat == nullptr || useColorKey == nullptr || colorKey == nullptr || srcFormat == nullptr ||
      alphaKind == nullptr) {
    return false;
  }
  *srcFormat = 0;
  *alphaKind = PngAlphaKind_None;

  if (colorKind == PngColorKind_Truecolor || colorKind == PngColorKind_TruecolorAlpha) {
    if (bitDepth != 8) return false;  // rows of 16-bit samples are not converted
    // Truecolour tRNS data names a single colour, so only counts of 0 and 1 get through; the check
    // after the assert refuses larger counts as well.
    ASSERT_TEXT(trnsCount < 2, "num_trans < 2");
    if (trnsCount >= 2) return false;
    if (trnsCount != 0) {
      *alphaKind = PngAlphaKind_Binary;
      // A key the source already asked for wins. Otherwise the tRNS colour becomes the key: red
      // 0x12, green 0x34, blue 0x56 gives 0x123456.
      if (*useColorKey == 0) {
        *colorKey = u32(trnsRed) << 16 | u32(trnsGreen) << 8 | trnsBlue;
        *useColorKey = 1;
      }
    }
    // An alpha channel replaces the binary kind that tRNS may have set.
    if (colorKind == PngColorKind_TruecolorAlpha) {
      *alphaKind = PngAlphaKind_Partial;
      *srcFormat = RSBFormat_A8R8G8B8;
    } else {
      *srcFormat = RSBFormat_R8G8B8;
    }
  } else if (colorKind == PngColorKind_Palette) {
    ASSERT_TEXT(bitDepth == 8 || bitDepth == 4, "srcInfo_bitDepth == 8 || srcInfo_bitDepth == 4");
    if (bitDepth != 8 && bitDepth != 4) return false;
    if (trnsCount != 0) {
      *alphaKind = PngAlphaKind_Binary;
      // Any alpha strictly between 0 and 0xFF makes the palette partial; entries that are only 0
      // or 0xFF keep it binary. A null trnsAlpha leaves it binary.
      for (u32 i = 0; trnsAlpha != nullptr && i < trnsCount; ++i) {
        if (trnsAlpha[i] != 0 && trnsAlpha[i] != 0xFF) {
          *alphaKind = PngAlphaKind_Partial;
          break;
        }
      }
      if (*useColorKey == 0) {
        *colorKey = 0x00FF00FF;
        *useColorKey = 1;
      }
    }
    const bool partial = *alphaKind == PngAlphaKind_Partial;
    // Example: a 4-bit palette with one tRNS alpha of 0x80 gets RSBFormat_P16A8R8G8B8.
    if (bitDepth == 4) {
      *srcFormat = partial ? RSBFormat_P16A8R8G8B8 : RSBFormat_P16X8R8G8B8;
    } else {
      *srcFormat = partial ? RSBFormat_P256A8R8G8B8 : RSBFormat_P256X8R8G8B8;
    }
  } else {
    return false;
  }

  if (*bufferFormat == 0) *bufferFormat = ChooseImageBufferFormat(source, *srcFormat, *useColorKey != 0);
  return true;
}

// ---------------------------------------------------------------------------

u32 PngChunkType(const u8 type[4]) {
  // Compares the four raw type bytes case-sensitively against five known names. Any other type
  // gives PngChunk_Other.
  static const struct {
    char name[5];
    u32 type;
  } kTypes[] = {
      {"IHDR", PngChunk_IHDR}, {"PLTE", PngChunk_PLTE}, {"tRNS", PngChunk_tRNS},
      {"IDAT", PngChunk_IDAT}, {"IEND", PngChunk_IEND},
  };
  for (const auto& t : kTypes) {
    if (CompareBytes(type, t.name, 4) == 0) return t.type;
  }
  return PngChunk_Other;
}

static u32 ReadBigEndian32(CInputStream* stream) {
  u8 b[4];
  stream->Read(b, 4);
  // The first byte read is the most significant: bytes 00 00 00 0D give 13.
  return u32(b[0]) << 24 | u32(b[1]) << 16 | u32(b[2]) << 8 | b[3];
}

// Reads the 4-byte length and the 4-byte type that open a chunk. The result is true only if the
// stream did not fail over those eight bytes. The length is returned as read, with no bounds
// check.
bool ReadPngChunkHeader(CInputStream* stream, PngChunkHeader* header) {
  if (stream == nullptr || header == nullptr) return false;
  header->m_length = ReadBigEndian32(stream);
  u8 type[4];
  stream->Read(type, 4);
  header->m_type = PngChunkType(type);
  return !stream->GetFail();
}

// Reads the 4-byte CRC that ends a chunk; the value is returned, not checked.
bool ReadPngChunkCrc(CInputStream* stream, u32* crc) {
  if (stream == nullptr || crc == nullptr) return false;
  *crc = ReadBigEndian32(stream);
  return !stream->GetFail();
}

i32 CompareBytes(const void* a, const void* b, u32 n) {
  // A zero-length comparison returns equal without calling memcmp, so null pointers are acceptable
  // when n is 0.
  if (n == 0) return 0;
  return std::memcmp(a, b, n);
}
