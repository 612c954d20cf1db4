#pragma once
// Image-row conversions (kind BlitKind_Stream, descriptor BlitStreamDesc):
// m_height rows of m_width source pixels are read from m_pStream, each row
// followed by m_rowPadding bytes that are skipped (after the last row too),
// converted to the destination format and placed, transposed and mirrored as
// asked. This is how decoded BMP and PNG rows reach a pixel buffer.
//
// Source pixels in the stream:
//  - r8g8b8: three bytes blue, green, red;
//  - a8r8g8b8: one 32-bit word 0xAARRGGBB in the stream's byte order;
//  - p16x8r8g8b8: two 4-bit indexes a byte, the high nibble first (a row of
//    odd width ignores the low nibble of its last byte);
//  - p256x8r8g8b8: one index byte.
// Palette sources take red, green and blue from entry m_pPalette[index]
// (0xXXRRGGBB; the entry's alpha byte plays no part). An index at or beyond
// m_paletteCount has no entry and is never read: the direct-colour
// conversions leave its destination pixel as it was (as they do for every
// pixel when m_pPalette is null); the palette-to-palette copies copy the
// index as they do any other.
//
// Destination packings (truncation, no rounding):
//   r5g6b5    b >> 3 | (g >> 2) << 5 | (r >> 3) << 11
//   a1r5g5b5  b >> 3 | (g >> 3) << 5 | (r >> 3) << 10 | 0x8000
//   a4r4g4b4  b >> 4 | (g >> 4) << 4 | (r >> 4) << 8 | (a >> 4) << 12
//   x14r6g6b6 b >> 2 | (g >> 2) << 6 | (r >> 2) << 12
//   x8r8g8b8  b | g << 8 | r << 16 | 0xFF000000
//   a8r8g8b8  b | g << 8 | r << 16 | a << 24
//   p256      the source index
// where a is the source alpha, 255 for sources without alpha.
//
// Colour key: with m_useColorKey set, a pixel whose colour (r8g8b8: the
// 24-bit value; a8r8g8b8: the low 24 bits; palette sources: the low 24 bits
// of its entry) equals the low 24 bits of m_colorKey is skipped. A skipped
// pixel keeps whatever the destination held there: callers that want a
// defined background clear the destination first. The palette-to-palette
// copies expect the key off (assertion "!desc.m_useColorKey") and, with it
// on, go on skipping keyed entries.
//
// Placement of source pixel (x, y): without m_transpose, column
// m_flipH ? m_width - 1 - x : x and row m_flipV ? m_height - 1 - y : y; with
// it, column m_flipH ? m_height - 1 - y : y and row
// m_flipV ? m_width - 1 - x : x. The pixel goes to m_pDst + column * bytes
// per destination pixel + row * m_dstPitch. Nothing is clipped: the caller
// guarantees that the destination holds the placed rectangle.
//
// A short stream is not an error: it zero-fills what it cannot deliver and
// fails, so the missing pixels convert as value 0 (index 0, black); no byte
// beyond what the stream delivers is read.
#include "BlitUtil.h"
#include "SvTypes.h"

// Direct-colour sources.
void CBlit_Stream_R8G8B8_R5G6B5(const BlitStreamDesc* desc);
void CBlit_Stream_A8R8G8B8_A4R4G4B4(const BlitStreamDesc* desc);
void CBlit_Stream_R8G8B8_X8R8G8B8(const BlitStreamDesc* desc);
void CBlit_Stream_R8G8B8_A8R8G8B8(const BlitStreamDesc* desc);
void CBlit_Stream_A8R8G8B8_A8R8G8B8(const BlitStreamDesc* desc);

// Palette sources to direct-colour destinations.
void CBlit_StreamSrcPal_P16X8R8G8B8_R5G6B5(const BlitStreamDesc* desc);
void CBlit_StreamSrcPal_P256X8R8G8B8_R5G6B5(const BlitStreamDesc* desc);
void CBlit_StreamSrcPal_P16X8R8G8B8_A1R5G5B5(const BlitStreamDesc* desc);
void CBlit_StreamSrcPal_P256X8R8G8B8_A1R5G5B5(const BlitStreamDesc* desc);
void CBlit_StreamSrcPal_P256X8R8G8B8_A4R4G4B4(const BlitStreamDesc* desc);
void CBlit_StreamSrcPal_P16X8R8G8B8_X14R6G6B6(const BlitStreamDesc* desc);
void CBlit_StreamSrcPal_P256X8R8G8B8_X14R6G6B6(const BlitStreamDesc* desc);
void CBlit_StreamSrcPal_P16X8R8G8B8_X8R8G8B8(const BlitStreamDesc* desc);
void CBlit_StreamSrcPal_P256X8R8G8B8_X8R8G8B8(const BlitStreamDesc* desc);

// Palette sources to an 8-bit palette destination: the index is copied (the
// palette travels separately with the buffer).
void CBlit_StreamSrcPalDestPal_P16X8R8G8B8_P256X8R8G8B8(const BlitStreamDesc* desc);
void CBlit_StreamSrcPalDestPal_P256X8R8G8B8_P256X8R8G8B8(const BlitStreamDesc* desc);

// The rows of this family with their registration keys (colour-key mode
// BlitColorKey_Either, alpha test 0, blend 0, kind BlitKind_Stream), in the
// order they take in the built-in registration.
extern const BlitOpDesc kBlitStreamOps[];
extern const u32 kBlitStreamOpCount;
