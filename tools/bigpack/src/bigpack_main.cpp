// bigpack MANIFEST OUTPUT: writes the archive the manifest describes.
#include <cstdio>
#include <string>
#include <vector>

#include "BigPack.h"

int main(int argc, char** argv) {
  // Exit code 2 means wrong usage; every other failure returns 1.
  if (argc != 3) {
    std::fprintf(stderr, "usage: bigpack MANIFEST OUTPUT\n");
    return 2;
  }
  const std::string manifestPath = argv[1];
  std::vector<u8> manifest;
  if (!bigpack::ReadFileBytes(manifestPath, &manifest)) {
    std::fprintf(stderr, "bigpack: cannot read %s\n", manifestPath.c_str());
    return 1;
  }
  // The base folder is the manifest's own folder, e.g. "assets/m.txt" gives "assets". A path with
  // no slash gives ".", and "/m.txt" gives an empty string.
  const size_t slash = manifestPath.find_last_of('/');
  const std::string baseDir = slash == std::string::npos ? "." : manifestPath.substr(0, slash);

  bigpack::Archive archive;
  std::string error;
  // The manifest bytes are parsed as one string, with the base folder passed along.
  if (!bigpack::ParseManifest(std::string(manifest.begin(), manifest.end()), baseDir, &archive, &error)) {
    std::fprintf(stderr, "bigpack: %s: %s\n", manifestPath.c_str(), error.c_str());
    return 1;
  }
  std::vector<u8> bytes;
  if (!bigpack::WriteArchive(archive, &bytes, &error)) {
    std::fprintf(stderr, "bigpack: %s\n", error.c_str());
    return 1;
  }
  // The archive is built fully in memory before this write, so a parse or build failure never
  // touches OUTPUT.
  if (!bigpack::WriteFileBytes(argv[2], bytes)) {
    std::fprintf(stderr, "bigpack: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
