#pragma once
// Test images made at run time: a BMP writer and a PNG writer (through
// libpng's write API), plus the byte surgery used for damaged files.
#include <string>
#include <vector>

#include "SvTypes.h"

namespace fixtures {

using Bytes = std::vector<u8>;

// An image as colours 0xAARRGGBB (truecolour) or palette indexes, top row
// first, width * height values.
struct Image {
  u32 width = 0;
  u32 height = 0;
  std::vector<u32> pixels;

  u32 At(u32 x, u32 y) const { return pixels[y * width + x]; }
};

// A deterministic test pattern: every pixel a different colour (alpha 0xFF),
// or, with indexCount non-zero, indexes 0..indexCount-1.
Image Pattern(u32 width, u32 height, u32 indexCount = 0);

// ---------------------------------------------------------------------------
// BMP: 14-byte file header, 40-byte info header, palette, bottom-up rows
// padded to 4 bytes.
struct BmpParams {
  u16 bitCount = 24;                  // 4, 8 or 24 (others written as asked)
  std::vector<u32> palette;           // 0x00RRGGBB entries written after the info header
  i32 colorsUsed = 0;                 // the header field, as written
  i32 heightField = 0;                // 0: the image height; else written as given
  u32 compression = 0;
  u32 infoSize = 40;
  u32 fileSizeField = 0xFFFFFFFF;     // 0xFFFFFFFF: the real size
  i32 dataOffsetDelta = 0;            // added to the real pixel offset
};
Bytes WriteBmp(const Image& image, const BmpParams& params);

// ---------------------------------------------------------------------------
// PNG through libpng. Colour types as in the PNG header: 0 grey, 2 RGB,
// 3 palette, 4 grey + alpha, 6 RGBA.
struct PngParams {
  int colorType = 2;
  int bitDepth = 8;
  bool interlace = false;
  std::vector<u32> palette;           // 0x00RRGGBB, palette images
  std::vector<u8> trnsAlpha;          // palette images
  bool trnsColor = false;             // truecolour: one transparent colour
  u8 trnsRed = 0, trnsGreen = 0, trnsBlue = 0;
};
// Truecolour pixels are 0xAARRGGBB (16-bit samples repeat the 8-bit value);
// palette and grey images take the low bits of each value as the sample.
Bytes WritePng(const Image& image, const PngParams& params);

// Offset of the first chunk of the given type (its length field), or -1.
long FindPngChunk(const Bytes& png, const char type[4]);
// Flips one bit of the CRC of the first chunk of the given type.
Bytes CorruptPngCrc(Bytes png, const char type[4]);

// 0x00RRGGBB colour packed as r5g6b5, as the row conversions pack it.
u16 ToR5G6B5(u32 rgb);

// zlib-compresses bytes (for inflating streams).
Bytes Deflate(const Bytes& raw);

}  // namespace fixtures
