// Fuzz target of the PNG loader of the pixel buffers.
#include "fuzz_image_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  // Keep one input quick: large images (the IHDR's size) are the same code on
  // more pixels.
  if (size >= 24) {
    const u64 w = static_cast<u64>(data[16]) << 24 | data[17] << 16 | data[18] << 8 | data[19];
    const u64 h = static_cast<u64>(data[20]) << 24 | data[21] << 16 | data[22] << 8 | data[23];
    if (w * h > (1u << 20)) return 0;
  }
  fuzzimage::Run(data, size, MimeKey_Png);
  return 0;
}
