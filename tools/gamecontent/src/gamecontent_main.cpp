// gamecontent [--shaders RECORD_DIR] OUT_DIR [DATA_DIR]
// Writes the game's asset files and OUT_DIR/manifest.txt (pack it with
// bigpack into strumvale5.big), and the demo song's part files into
// DATA_DIR when given.
#include <cstdio>
#include <string>

#include "GameContent.h"

int main(int argc, char** argv) {
  gamecontent::Options options;
  int i = 1;
  if (i + 1 < argc && std::string(argv[i]) == "--shaders") {
    options.shaderRecordDir = argv[i + 1];
    i += 2;
  }
  if (argc - i < 1 || argc - i > 2) {
    std::fprintf(stderr, "usage: gamecontent [--shaders RECORD_DIR] OUT_DIR [DATA_DIR]\n");
    return 2;
  }
  const std::string outDir = argv[i];
  const std::string dataDir = argc - i == 2 ? argv[i + 1] : "";
  gamecontent::Content content;
  std::string error;
  if (!gamecontent::BuildContent(options, &content, &error) ||
      !gamecontent::WriteContent(content, outDir, dataDir, &error)) {
    std::fprintf(stderr, "gamecontent: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
