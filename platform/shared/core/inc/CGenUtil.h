#pragma once
// General utilities: hexadecimal parsing, binary search over a sorted array,
// span clipping and zlib decompression of one block.
#include "SvTypes.h"

class CGenUtil {
 public:
  // Accumulates the hexadecimal digits 0-9, a-f and A-F from the start of the
  // text until the first other character. No "0x" prefix is skipped ("0x1f"
  // gives 0). NULL gives 0. Digits beyond 32 bits keep the low 32 bits.
  static u32 ParseHex(const char* text);

  // Halving search over sorted[0 .. count - 1] (ascending). An index holding
  // value, or -1 when there is none (also for a NULL array).
  static i32 BinarySearch(const i32* sorted, u32 count, i32 value);

  // Clips the span [*spanPos, *spanPos + *spanLen) to [pos, pos + len). A
  // span that does not overlap gets length 0 and keeps its position;
  // otherwise its end is cut back to pos + len and its start moved up to pos.
  // A length that would come out negative becomes 0. Sums are taken in int,
  // so edges beyond the 16-bit range do not wrap.
  static void SpanClip(i16 pos, i16 len, i16* spanPos, i16* spanLen);

  // Inflates one zlib block (with its header) into pOut, writing at most
  // outLen bytes. True exactly when the data is intact and gives outLen
  // bytes; damaged, truncated or oversized data gives false. A NULL or empty
  // source gives true and writes nothing. pOut must not be NULL (assertion
  // "pOut != NULL", result false).
  static bool Uncompress(const u8* src, u32 srcLen, u8* pOut, u32 outLen);
};
