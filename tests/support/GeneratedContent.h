#pragma once
// The game's generated content (gamecontent_lib), built once for the whole
// test program; a failed build is a test failure.
#include <gtest/gtest.h>

#include <string>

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
