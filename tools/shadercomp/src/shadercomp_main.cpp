// shadercomp SOURCE CODE OUTPUT
//
// Builds a compiled shader record (2960 bytes) from a span program: SOURCE
// is its assembly (read for its "@ attribute" lines), CODE the flat binary
// of its assembled .text section, OUTPUT the record to write.
#include <cstdio>
#include <string>

#include "ShaderComp.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: shadercomp SOURCE.s CODE.bin OUTPUT\n");
    return 2;
  }
  std::string error;
  if (!shadercomp::BuildRecordFiles(argv[1], argv[2], argv[3], &error)) {
    std::fprintf(stderr, "shadercomp: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
