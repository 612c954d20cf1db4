/*
 * Writes each row's first three words, dotted with c0..c2 and shifted by 16, into its outIndex
 * word.
 */
#include "FixedMath.h"

void FixedTransformRows(i32* rows, i32 n, i32 stride, i32 outIndex, i32 c0, i32 c1, i32 c2, i32 /*unused*/) {
  if (!rows) return;
  for (i32 k = 0; k < n; ++k) {
    i32* row = rows + static_cast<std::ptrdiff_t>(k) * stride;
    row[outIndex] = FixedDot3Shift(row[0], c0, row[1], c1, row[2], c2, 16);
  }
}
