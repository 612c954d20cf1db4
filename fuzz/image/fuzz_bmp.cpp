// Fuzz target of the BMP loader of the pixel buffers.
#include "fuzz_image_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  // Keep one input quick: large images are the same code on more pixels.
  if (size >= 26) {
    const i32 w = static_cast<i32>(data[18] | data[19] << 8 | data[20] << 16 | static_cast<u32>(data[21]) << 24);
    const i32 h = static_cast<i32>(data[22] | data[23] << 8 | data[24] << 16 | static_cast<u32>(data[25]) << 24);
    if (w > 0 && h > 0 && static_cast<i64>(w) * h > (1 << 20)) return 0;
  }
  fuzzimage::Run(data, size, MimeKey_Bmp);
  return 0;
}
