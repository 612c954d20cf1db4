#pragma once
// The game's generated content (gamecontent_lib), built once for the whole
// test program; a failed build is a test failure.
#include <gtest/gtest.h>

#include <string>

#include "BigPack.h"
#include "GameContent.h"

inline const gamecontent::Content& GeneratedContent() {
  static const gamecontent::Content content = [] {
    gamecontent::Options options;
#ifdef SV_SHADER_RECORD_DIR
    options.shaderRecordDir = SV_SHADER_RECORD_DIR;
#endif
    gamecontent::Content c;
    std::string error;
    EXPECT_TRUE(gamecontent::BuildContent(options, &c, &error)) << error;
    return c;
  }();
  return content;
}

// Writes the content's files into dir (the data files into dataDir, none
// when it is empty) and reads them back through the manifest exactly as the
// build packs them.
inline bool PackGeneratedContent(const std::string& dir, const std::string& dataDir, bigpack::Archive* archive,
                                 std::string* error) {
  return gamecontent::WriteContent(GeneratedContent(), dir, dataDir, error) &&
         bigpack::ParseManifest(GeneratedContent().manifest, dir, archive, error);
}
