#pragma once
// Buffer-to-buffer copies (kind BlitKind_Buffer, descriptor BlitDesc): plain
// copies, colour-keyed copies and alpha-tested copies, unscaled and enlarged
// by whole factors.
//
// Every operation reads the source from its top-left pixel in memory order
// (m_pSrc), honouring m_flipH and m_flipV, and writes the destination left to
// right and top to bottom from m_pDst. The caller clips: the source rectangle
// and the destination area (m_width x m_height pixels, times the factors when
// enlarging) must lie wholly inside their buffers. A rectangle with m_width or
// m_height below 1 draws nothing.
//
// Colour key: every _ColorKey copy skips magenta in its source format
// (r5g6b5 0xF81F, x14r6g6b6 low 18 bits 0x3F03F, x8r8g8b8 low 24 bits
// 0xFF00FF); a skipped pixel leaves its destination pixel (or block) as it was.
// Alpha test: an _AlphaTest copy skips pixels of alpha 0 and draws every other
// pixel opaque. Conversions truncate the channels (no rounding).
//
// Enlargement (m_scale other than (1.0, 1.0)): each factor must be a whole
// number from 1 to 8 (k * CMathFixed_One); each source pixel becomes a block of
// sx x sy destination pixels, the destination advancing m_dstPitch * sy per
// source row (the pitch must be positive). A factor outside that raises the
// assertion of its axis and nothing is drawn. The two a8r8g8b8 copies cannot
// enlarge: with valid factors they raise "FALSE" for each source row and draw
// that row unscaled at destination row k * sy.
#include "BlitUtil.h"
#include "SvTypes.h"

// Same-format copies (the whole word is copied, unused bits included).
void CBlit_Buffer_R5G6B5_R5G6B5(const BlitDesc* desc);
void CBlit_Buffer_R5G6B5_R5G6B5_ColorKey(const BlitDesc* desc);
void CBlit_Buffer_X14R6G6B6_X14R6G6B6(const BlitDesc* desc);
void CBlit_Buffer_X14R6G6B6_X14R6G6B6_ColorKey(const BlitDesc* desc);
void CBlit_Buffer_X8R8G8B8_X8R8G8B8(const BlitDesc* desc);
void CBlit_Buffer_X8R8G8B8_X8R8G8B8_ColorKey(const BlitDesc* desc);

// Alpha-tested conversions.
// a4r4g4b4 -> (b >> 3) | (g >> 2) << 5 | (r >> 3) << 11
void CBlit_Buffer_A4R4G4B4_R5G6B5_AlphaTest(const BlitDesc* desc);
// a4r4g4b4 -> (b >> 2) | (g >> 2) << 6 | (r >> 2) << 12, bits 18 to 31 zero
void CBlit_Buffer_A4R4G4B4_X14R6G6B6_AlphaTest(const BlitDesc* desc);
// a8r8g8b8 -> (b >> 3) | (g >> 2) << 5 | (r >> 3) << 11 (no enlargement)
void CBlit_Buffer_A8R8G8B8_R5G6B5_AlphaTest(const BlitDesc* desc);
// a8r8g8b8 -> 0xFF000000 | r << 16 | g << 8 | b (no enlargement)
void CBlit_Buffer_A8R8G8B8_X8R8G8B8_AlphaTest(const BlitDesc* desc);

// The source traversal of every buffer operation: returns the byte offset from
// m_pSrc of the first source pixel to read and gives the step from one pixel
// of a row to the next (columnStep) and from one row to the next (rowStep).
// With m_flipH the first pixel is the row's last and columnStep is
// -bytesPerPixel; with m_flipV the first row is the last and rowStep is
// -m_srcPitch.
i32 CBlit_GetSourceSteps(u32 bytesPerPixel, const BlitDesc* desc, i32* columnStep, i32* rowStep);

// Channels of a three-byte r8g8b8 pixel (memory order blue, green, red).
inline u8 R8G8B8_GetRed(const u8* pixel) { return pixel[2]; }
inline u8 R8G8B8_GetGreen(const u8* pixel) { return pixel[1]; }
inline u8 R8G8B8_GetBlue(const u8* pixel) { return pixel[0]; }

// The rows of this family with their registration keys, in the order they take
// in the built-in registration.
extern const BlitOpDesc kBlitBufferOps[];
extern const u32 kBlitBufferOpCount;
