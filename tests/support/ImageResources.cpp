/*
 * Adds a pattern image to an archive as two resources: the BMP bytes under bmpKey, and a surface
 * resource whose parameter pairs refer to that BMP.
 */
#include "ImageResources.h"

#include <vector>

#include "CRenderSurfaceBuffer.h"
#include "DataTestSupport.h"
#include "ImageFixtures.h"
#include "RenderSurfaceDesc.h"

namespace fixtures {

void AddImageResource(bigpack::Archive* archive, u32 id, u32 bmpKey, u32 w, u32 h) {
  archive->resources.push_back(datatest::Res(bmpKey, MimeKey_Bmp, WriteBmp(Pattern(w, h), BmpParams())));
  // pairs is a flat list of parameter id followed by value, each written with datatest::Put32.
  std::vector<u8> pairs;
  datatest::Put32(&pairs, ParamId_PointerToSourceImageStream);
  datatest::Put32(&pairs, bmpKey);
  datatest::Put32(&pairs, ParamId_ColorBufferFormat);
  datatest::Put32(&pairs, 0xFFFFFFFFu);
  archive->resources.push_back(datatest::Res(id, MimeKey_Surface1, pairs));
}

}  // namespace fixtures
