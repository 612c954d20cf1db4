// The built-in registration table. Lookups return the first matching record,
// so the order of the rows is part of the table.
#include "BlitRegister.h"

#include "BlitOpsBlend.h"
#include "BlitOpsBuffer.h"
#include "BlitOpsLine.h"
#include "BlitOpsStream.h"
#include "BlitUtil.h"
#include "RSBFormat.h"

namespace {

// Short aliases for the registration enums, passed unchanged into SV_BLIT_OP's colour-key and
// blend columns. Rows that differ only in the key column are separate operations: R5G6B5 to R5G6B5
// with kKeyOff is the plain copy, and with kKeyOn it is the colour-keyed copy.
constexpr u32 kKeyOff = BlitColorKey_Off;
// Only the stream rows use this value. Their functions choose the keyed or unkeyed loop at run
// time from the descriptor's m_useColorKey, so one record serves both settings where the buffer
// rows need one record for each.
constexpr u32 kKeyEither = BlitColorKey_Either;
// Every kConstAlpha row in this table also carries kKeyOn, so no row here pairs constant-alpha
// blending with the colour key off.
constexpr u32 kKeyOn = BlitColorKey_On;
// Used by the plain copies, the alpha-test-only buffer rows, the plain and alpha-test line and
// fill rows, and all sixteen stream rows.
constexpr u32 kNoBlend = BlitBlend_None;
// Appears only on buffer rows: same-format copies and P256 palette sources, one for each of the
// three destinations.
constexpr u32 kConstAlpha = BlitBlend_ConstAlphaInvConstAlphaAdd;
// Every row with this blend also sets the alpha-test column to 1. For lines and fills this matches
// Mode::Blend, where SetupColor returns false for alpha 0, so nothing is drawn before any blending
// happens.
constexpr u32 kSrcAlpha = BlitBlend_SrcAlphaInvSrcAlphaAdd;

// Source format, destination format, colour key, alpha test, blend, kind, operation.
const BlitOpDesc kBuiltinBlitOps[] = {
    // r5g6b5 destination: copies, blends and palette sources.
    SV_BLIT_OP(RSBFormat_R5G6B5, RSBFormat_R5G6B5, kKeyOff, 0, kNoBlend, BlitKind_Buffer,
               CBlit_Buffer_R5G6B5_R5G6B5),
    SV_BLIT_OP(RSBFormat_R5G6B5, RSBFormat_R5G6B5, kKeyOn, 0, kNoBlend, BlitKind_Buffer,
               CBlit_Buffer_R5G6B5_R5G6B5_ColorKey),
    SV_BLIT_OP(RSBFormat_R5G6B5, RSBFormat_R5G6B5, kKeyOn, 0, kConstAlpha, BlitKind_Buffer,
               CBlit_BufferBlend_R5G6B5_R5G6B5_ColorKey_ConstAlphaBlend),
    SV_BLIT_OP(RSBFormat_A4R4G4B4, RSBFormat_R5G6B5, kKeyOff, 1, kNoBlend, BlitKind_Buffer,
               CBlit_Buffer_A4R4G4B4_R5G6B5_AlphaTest),
    SV_BLIT_OP(RSBFormat_A8R8G8B8, RSBFormat_R5G6B5, kKeyOff, 1, kNoBlend, BlitKind_Buffer,
               CBlit_Buffer_A8R8G8B8_R5G6B5_AlphaTest),
    SV_BLIT_OP(RSBFormat_A4R4G4B4, RSBFormat_R5G6B5, kKeyOff, 1, kSrcAlpha, BlitKind_Buffer,
               CBlit_BufferBlend_A4R4G4B4_R5G6B5_AlphaTest_SrcAlphaBlend),
    SV_BLIT_OP(RSBFormat_P256X8R8G8B8, RSBFormat_R5G6B5, kKeyOff, 0, kNoBlend, BlitKind_Buffer,
               CBlit_BufferSrcPal_P256X8R8G8B8_R5G6B5),
    SV_BLIT_OP(RSBFormat_P256X8R8G8B8, RSBFormat_R5G6B5, kKeyOn, 0, kNoBlend, BlitKind_Buffer,
               CBlit_BufferSrcPal_P256X8R8G8B8_R5G6B5_ColorKey),
    SV_BLIT_OP(RSBFormat_P256X8R8G8B8, RSBFormat_R5G6B5, kKeyOn, 0, kConstAlpha, BlitKind_Buffer,
               CBlit_BufferSrcPalBlend_P256X8R8G8B8_R5G6B5_ColorKey_ConstAlphaBlend),

    // x14r6g6b6 destination.
    SV_BLIT_OP(RSBFormat_X14R6G6B6, RSBFormat_X14R6G6B6, kKeyOff, 0, kNoBlend, BlitKind_Buffer,
               CBlit_Buffer_X14R6G6B6_X14R6G6B6),
    SV_BLIT_OP(RSBFormat_X14R6G6B6, RSBFormat_X14R6G6B6, kKeyOn, 0, kNoBlend, BlitKind_Buffer,
               CBlit_Buffer_X14R6G6B6_X14R6G6B6_ColorKey),
    SV_BLIT_OP(RSBFormat_X14R6G6B6, RSBFormat_X14R6G6B6, kKeyOn, 0, kConstAlpha, BlitKind_Buffer,
               CBlit_BufferBlend_X14R6G6B6_X14R6G6B6_ColorKey_ConstAlphaBlend),
    SV_BLIT_OP(RSBFormat_A4R4G4B4, RSBFormat_X14R6G6B6, kKeyOff, 1, kNoBlend, BlitKind_Buffer,
               CBlit_Buffer_A4R4G4B4_X14R6G6B6_AlphaTest),
    SV_BLIT_OP(RSBFormat_A4R4G4B4, RSBFormat_X14R6G6B6, kKeyOff, 1, kSrcAlpha, BlitKind_Buffer,
               CBlit_BufferBlend_A4R4G4B4_X14R6G6B6_AlphaTest_SrcAlphaBlend),
    SV_BLIT_OP(RSBFormat_P256X8R8G8B8, RSBFormat_X14R6G6B6, kKeyOff, 0, kNoBlend, BlitKind_Buffer,
               CBlit_BufferSrcPal_P256X8R8G8B8_X14R6G6B6),
    SV_BLIT_OP(RSBFormat_P256X8R8G8B8, RSBFormat_X14R6G6B6, kKeyOn, 0, kNoBlend, BlitKind_Buffer,
               CBlit_BufferSrcPal_P256X8R8G8B8_X14R6G6B6_ColorKey),
    SV_BLIT_OP(RSBFormat_P256X8R8G8B8, RSBFormat_X14R6G6B6, kKeyOn, 0, kConstAlpha, BlitKind_Buffer,
               CBlit_BufferSrcPalBlend_P256X8R8G8B8_X14R6G6B6_ColorKey_ConstAlphaBlend),

    // x8r8g8b8 destination.
    SV_BLIT_OP(RSBFormat_X8R8G8B8, RSBFormat_X8R8G8B8, kKeyOff, 0, kNoBlend, BlitKind_Buffer,
               CBlit_Buffer_X8R8G8B8_X8R8G8B8),
    SV_BLIT_OP(RSBFormat_X8R8G8B8, RSBFormat_X8R8G8B8, kKeyOn, 0, kNoBlend, BlitKind_Buffer,
               CBlit_Buffer_X8R8G8B8_X8R8G8B8_ColorKey),
    SV_BLIT_OP(RSBFormat_X8R8G8B8, RSBFormat_X8R8G8B8, kKeyOn, 0, kConstAlpha, BlitKind_Buffer,
               CBlit_BufferBlend_X8R8G8B8_X8R8G8B8_ColorKey_ConstAlphaBlend),
    SV_BLIT_OP(RSBFormat_A8R8G8B8, RSBFormat_X8R8G8B8, kKeyOff, 1, kNoBlend, BlitKind_Buffer,
               CBlit_Buffer_A8R8G8B8_X8R8G8B8_AlphaTest),
    SV_BLIT_OP(RSBFormat_A8R8G8B8, RSBFormat_X8R8G8B8, kKeyOff, 1, kSrcAlpha, BlitKind_Buffer,
               CBlit_BufferBlend_A8R8G8B8_X8R8G8B8_AlphaTest_SrcAlphaBlend),
    SV_BLIT_OP(RSBFormat_P256X8R8G8B8, RSBFormat_X8R8G8B8, kKeyOff, 0, kNoBlend, BlitKind_Buffer,
               CBlit_BufferSrcPal_P256X8R8G8B8_X8R8G8B8),
    SV_BLIT_OP(RSBFormat_P256X8R8G8B8, RSBFormat_X8R8G8B8, kKeyOn, 0, kNoBlend, BlitKind_Buffer,
               CBlit_BufferSrcPal_P256X8R8G8B8_X8R8G8B8_ColorKey),
    SV_BLIT_OP(RSBFormat_P256X8R8G8B8, RSBFormat_X8R8G8B8, kKeyOn, 0, kConstAlpha, BlitKind_Buffer,
               CBlit_BufferSrcPalBlend_P256X8R8G8B8_X8R8G8B8_ColorKey_ConstAlphaBlend),

    // Lines, one colour from any source format.
    SV_BLIT_OP(BlitSrc_Any, RSBFormat_R5G6B5, kKeyOff, 0, kNoBlend, BlitKind_Line,
               CBlit_Line_R5G6B5),
    SV_BLIT_OP(BlitSrc_Any, RSBFormat_R5G6B5, kKeyOff, 1, kNoBlend, BlitKind_Line,
               CBlit_Line_R5G6B5_AlphaTest),
    SV_BLIT_OP(BlitSrc_Any, RSBFormat_R5G6B5, kKeyOff, 1, kSrcAlpha, BlitKind_Line,
               CBlit_Line_R5G6B5_AlphaTest_SrcAlphaBlend),
    SV_BLIT_OP(BlitSrc_Any, RSBFormat_X14R6G6B6, kKeyOff, 0, kNoBlend, BlitKind_Line,
               CBlit_Line_X14R6G6B6),
    SV_BLIT_OP(BlitSrc_Any, RSBFormat_X14R6G6B6, kKeyOff, 1, kNoBlend, BlitKind_Line,
               CBlit_Line_X14R6G6B6_AlphaTest),
    SV_BLIT_OP(BlitSrc_Any, RSBFormat_X14R6G6B6, kKeyOff, 1, kSrcAlpha, BlitKind_Line,
               CBlit_Line_X14R6G6B6_AlphaTest_SrcAlphaBlend),
    SV_BLIT_OP(BlitSrc_Any, RSBFormat_X8R8G8B8, kKeyOff, 0, kNoBlend, BlitKind_Line,
               CBlit_Line_X8R8G8B8),
    SV_BLIT_OP(BlitSrc_Any, RSBFormat_X8R8G8B8, kKeyOff, 1, kNoBlend, BlitKind_Line,
               CBlit_Line_X8R8G8B8_AlphaTest),
    SV_BLIT_OP(BlitSrc_Any, RSBFormat_X8R8G8B8, kKeyOff, 1, kSrcAlpha, BlitKind_Line,
               CBlit_Line_X8R8G8B8_AlphaTest_SrcAlphaBlend),

    // Rectangle fills.
    SV_BLIT_OP(BlitSrc_Any, RSBFormat_R5G6B5, kKeyOff, 0, kNoBlend, BlitKind_FillRect,
               CBlit_FillRect_R5G6B5),
    SV_BLIT_OP(BlitSrc_Any, RSBFormat_R5G6B5, kKeyOff, 1, kNoBlend, BlitKind_FillRect,
               CBlit_FillRect_R5G6B5_AlphaTest),
    SV_BLIT_OP(BlitSrc_Any, RSBFormat_R5G6B5, kKeyOff, 1, kSrcAlpha, BlitKind_FillRect,
               CBlit_FillRect_R5G6B5_AlphaTest_SrcAlphaBlend),
    SV_BLIT_OP(BlitSrc_Any, RSBFormat_X14R6G6B6, kKeyOff, 0, kNoBlend, BlitKind_FillRect,
               CBlit_FillRect_X14R6G6B6),
    SV_BLIT_OP(BlitSrc_Any, RSBFormat_X14R6G6B6, kKeyOff, 1, kNoBlend, BlitKind_FillRect,
               CBlit_FillRect_X14R6G6B6_AlphaTest),
    SV_BLIT_OP(BlitSrc_Any, RSBFormat_X14R6G6B6, kKeyOff, 1, kSrcAlpha, BlitKind_FillRect,
               CBlit_FillRect_X14R6G6B6_AlphaTest_SrcAlphaBlend),
    SV_BLIT_OP(BlitSrc_Any, RSBFormat_X8R8G8B8, kKeyOff, 0, kNoBlend, BlitKind_FillRect,
               CBlit_FillRect_X8R8G8B8),
    SV_BLIT_OP(BlitSrc_Any, RSBFormat_X8R8G8B8, kKeyOff, 1, kNoBlend, BlitKind_FillRect,
               CBlit_FillRect_X8R8G8B8_AlphaTest),
    SV_BLIT_OP(BlitSrc_Any, RSBFormat_X8R8G8B8, kKeyOff, 1, kSrcAlpha, BlitKind_FillRect,
               CBlit_FillRect_X8R8G8B8_AlphaTest_SrcAlphaBlend),

    // Image rows read from a stream; the descriptor switches the colour key.
    SV_BLIT_OP(RSBFormat_R8G8B8, RSBFormat_R5G6B5, kKeyEither, 0, kNoBlend, BlitKind_Stream,
               CBlit_Stream_R8G8B8_R5G6B5),
    SV_BLIT_OP(RSBFormat_P16X8R8G8B8, RSBFormat_R5G6B5, kKeyEither, 0, kNoBlend, BlitKind_Stream,
               CBlit_StreamSrcPal_P16X8R8G8B8_R5G6B5),
    SV_BLIT_OP(RSBFormat_P256X8R8G8B8, RSBFormat_R5G6B5, kKeyEither, 0, kNoBlend, BlitKind_Stream,
               CBlit_StreamSrcPal_P256X8R8G8B8_R5G6B5),
    SV_BLIT_OP(RSBFormat_P16X8R8G8B8, RSBFormat_A1R5G5B5, kKeyEither, 0, kNoBlend, BlitKind_Stream,
               CBlit_StreamSrcPal_P16X8R8G8B8_A1R5G5B5),
    SV_BLIT_OP(RSBFormat_P256X8R8G8B8, RSBFormat_A1R5G5B5, kKeyEither, 0, kNoBlend, BlitKind_Stream,
               CBlit_StreamSrcPal_P256X8R8G8B8_A1R5G5B5),
    SV_BLIT_OP(RSBFormat_A8R8G8B8, RSBFormat_A4R4G4B4, kKeyEither, 0, kNoBlend, BlitKind_Stream,
               CBlit_Stream_A8R8G8B8_A4R4G4B4),
    SV_BLIT_OP(RSBFormat_P256X8R8G8B8, RSBFormat_A4R4G4B4, kKeyEither, 0, kNoBlend, BlitKind_Stream,
               CBlit_StreamSrcPal_P256X8R8G8B8_A4R4G4B4),
    SV_BLIT_OP(RSBFormat_P16X8R8G8B8, RSBFormat_X14R6G6B6, kKeyEither, 0, kNoBlend, BlitKind_Stream,
               CBlit_StreamSrcPal_P16X8R8G8B8_X14R6G6B6),
    SV_BLIT_OP(RSBFormat_P256X8R8G8B8, RSBFormat_X14R6G6B6, kKeyEither, 0, kNoBlend, BlitKind_Stream,
               CBlit_StreamSrcPal_P256X8R8G8B8_X14R6G6B6),
    SV_BLIT_OP(RSBFormat_R8G8B8, RSBFormat_X8R8G8B8, kKeyEither, 0, kNoBlend, BlitKind_Stream,
               CBlit_Stream_R8G8B8_X8R8G8B8),
    SV_BLIT_OP(RSBFormat_P16X8R8G8B8, RSBFormat_X8R8G8B8, kKeyEither, 0, kNoBlend, BlitKind_Stream,
               CBlit_StreamSrcPal_P16X8R8G8B8_X8R8G8B8),
    SV_BLIT_OP(RSBFormat_P256X8R8G8B8, RSBFormat_X8R8G8B8, kKeyEither, 0, kNoBlend, BlitKind_Stream,
               CBlit_StreamSrcPal_P256X8R8G8B8_X8R8G8B8),
    SV_BLIT_OP(RSBFormat_R8G8B8, RSBFormat_A8R8G8B8, kKeyEither, 0, kNoBlend, BlitKind_Stream,
               CBlit_Stream_R8G8B8_A8R8G8B8),
    SV_BLIT_OP(RSBFormat_A8R8G8B8, RSBFormat_A8R8G8B8, kKeyEither, 0, kNoBlend, BlitKind_Stream,
               CBlit_Stream_A8R8G8B8_A8R8G8B8),
    SV_BLIT_OP(RSBFormat_P16X8R8G8B8, RSBFormat_P256X8R8G8B8, kKeyEither, 0, kNoBlend, BlitKind_Stream,
               CBlit_StreamSrcPalDestPal_P16X8R8G8B8_P256X8R8G8B8),
    SV_BLIT_OP(RSBFormat_P256X8R8G8B8, RSBFormat_P256X8R8G8B8, kKeyEither, 0, kNoBlend, BlitKind_Stream,
               CBlit_StreamSrcPalDestPal_P256X8R8G8B8_P256X8R8G8B8),
};

}  // namespace

// The row count comes from sizeof, so adding or removing a row needs no other change; with the
// rows shown it is 9 + 8 + 8 + 9 + 9 + 16 = 59. Only this table is registered here. kBlitStreamOps
// holds the same sixteen stream records in the same order.
void RegisterBuiltinBlitOps() { RegisterBlitOps(kBuiltinBlitOps, sizeof kBuiltinBlitOps / sizeof kBuiltinBlitOps[0]); }
