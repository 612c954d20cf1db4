/*
 * Integer square root of an i32, 0 for negatives. A seed from the table of 16*sqrt(i) is scaled to
 * the input's size, refined by zero, one or two Newton steps, then lowered once if its square
 * exceeds the input.
 */
#include "CMath.h"

#include "CMathFixed.h"

u32 CMath::Sqrt(i32 x) {
  if (x < 0) return 0;
  const u32 v = static_cast<u32>(x);
  const u8* table = CMath_SqrtSeedTable;
  if (v < 256) return table[v] >> 4;

  u32 r;
  if (v < 65536) {
    u32 seed;
    if (v < 1024)
      seed = table[v >> 2] >> 3;
    else if (v < 4096)
      seed = table[v >> 4] >> 2;
    else if (v < 16384)
      seed = table[v >> 6] >> 1;
    else
      seed = table[v >> 8];
    r = seed + 1;
  } else if (v < (1u << 24)) {
    u32 seed;
    if (v < (1u << 18))
      seed = table[v >> 10] * 2u;
    else if (v < (1u << 20))
      seed = table[v >> 12] * 4u;
    else if (v < (1u << 22))
      seed = table[v >> 14] * 8u;
    else
      seed = table[v >> 16] * 16u;
    r = (seed + 1 + v / seed) >> 1;
  } else {
    u32 seed;
    if (v < (1u << 26))
      seed = table[v >> 18] * 32u;
    else if (v < (1u << 28))
      seed = table[v >> 20] * 64u;
    else if (v < (1u << 30))
      seed = table[v >> 22] * 128u;
    else
      seed = table[v >> 24] * 256u;
    r = (seed + 1 + v / seed) >> 1;
    r = (r + 1 + v / r) >> 1;
  }
  // v = 1000: table[250] = 252, >> 3 gives 31, so r = 32; 1024 > 1000, so 31 is returned.
  if (static_cast<u64>(r) * r > v) --r;
  return r;
}
