#pragma once
// Helpers of the BMP and PNG loaders of CRenderSurfaceBuffer: the source
// formats images are read as, the choice of the buffer format, and the PNG
// chunk readers that the palette loader shares.
//
// Source formats the loaders derive:
//   BMP 24 bits per pixel                 r8g8b8
//   BMP 4 bits with palette               p16x8r8g8b8
//   BMP 8 bits with palette               p256x8r8g8b8
//   PNG truecolour (colour type 2)        r8g8b8
//   PNG truecolour + alpha (type 6)       a8r8g8b8
//   PNG palette (type 3), 4 / 8 bits      p16x8r8g8b8 / p256x8r8g8b8,
//     with any tRNS alpha from 1 to 254   p16a8r8g8b8 / p256a8r8g8b8
// Everything else (greyscale, 1-, 2- and 16-bit samples, interlacing, BMP
// compression, bit fields, other info headers, top-down BMPs) is refused.
#include "CRenderSurfaceBuffer.h"
#include "SvTypes.h"

class CInputStream;

// Colour kinds of ChoosePngFormats.
enum PngColorKind : u32 {
  PngColorKind_Palette = 0,
  PngColorKind_Truecolor = 1,
  PngColorKind_TruecolorAlpha = 2,
};

// Alpha kinds of ChoosePngFormats.
enum PngAlphaKind : u32 {
  PngAlphaKind_None = 0,
  PngAlphaKind_Binary = 1,   // fully transparent or fully opaque
  PngAlphaKind_Partial = 2,  // alpha values between
};

// The buffer format for images of srcFormat: table m_formatMap[useColorKey]
// searched in order, first pair whose source format matches. The 4-bit
// palette formats are widened to their 8-bit forms (buffers keep one byte a
// pixel). 0 when no pair matches (or srcFormat is 0).
u32 ChooseImageBufferFormat(const ImageSourceDesc& source, u32 srcFormat, bool useColorKey);

// Source format of a BMP: 24 bits without palette r8g8b8; 4 bits with a
// palette p16x8r8g8b8; 8 bits with a palette p256x8r8g8b8; anything else 0.
u32 BmpSourceFormat(u32 bitCount, u32 paletteBytes);

// Chooses the source format and the buffer format of a PNG, and turns its
// tRNS information into a colour key.
//  - bufferFormat: in: preset format (kept when non-zero); out: the choice
//    (0 when nothing matches the format map);
//  - colorKind: PngColorKind; bitDepth: bits per sample (8 for truecolour;
//    4 or 8 for palette images);
//  - useColorKey, colorKey: in: the descriptor's; out: a truecolour tRNS
//    colour becomes the key (0x00RRGGBB) and a palette image with tRNS gets
//    the key 0x00FF00FF, both only when the descriptor has no key of its own;
//  - trnsAlpha (trnsCount entries, palette images), trnsRed/Green/Blue
//    (truecolour): the tRNS chunk;
//  - srcFormat, alphaKind: out.
// False for a combination the loader does not handle: a palette depth other
// than 4 and 8 (assertion "srcInfo_bitDepth == 8 || srcInfo_bitDepth == 4"),
// a truecolour depth other than 8, more than one truecolour tRNS colour
// (assertion "num_trans < 2"), or an unknown colour kind.
bool ChoosePngFormats(u32* bufferFormat, const ImageSourceDesc& source, u32 colorKind, u32 bitDepth, u8* useColorKey,
                      u32* colorKey, const u8* trnsAlpha, u8 trnsRed, u8 trnsGreen, u8 trnsBlue, u32 trnsCount,
                      u32* srcFormat, u32* alphaKind);

// PNG chunk types as classified by PngChunkType.
enum PngChunk : u32 {
  PngChunk_Other = 0,
  PngChunk_IHDR = 1,
  PngChunk_PLTE = 2,
  PngChunk_tRNS = 3,
  PngChunk_IDAT = 4,
  PngChunk_IEND = 5,
};

struct PngChunkHeader {
  u32 m_length = 0;
  u32 m_type = PngChunk_Other;
};

// Classifies a 4-byte chunk type.
u32 PngChunkType(const u8 type[4]);
// Reads a chunk's big-endian length and its type (classified). True when the
// stream has not failed.
bool ReadPngChunkHeader(CInputStream* stream, PngChunkHeader* header);
// Reads the big-endian CRC word that ends a chunk (not checked). True when
// the stream has not failed.
bool ReadPngChunkCrc(CInputStream* stream, u32* crc);
// Compares n bytes as memcmp does.
i32 CompareBytes(const void* a, const void* b, u32 n);
