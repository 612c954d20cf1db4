#include "ImageResources.h"

#include <utility>
#include <vector>

#include "CRenderSurfaceBuffer.h"
#include "ImageFixtures.h"
#include "RenderSurfaceDesc.h"

namespace fixtures {

namespace {

bigpack::Resource Resource(u32 id, u32 attribute, std::vector<u8> data) {
  bigpack::Resource r;
  r.id = id;
  r.attribute = attribute;
  r.data = std::move(data);
  return r;
}

void Put32(std::vector<u8>* v, u32 x) {
  for (int i = 0; i < 4; ++i) v->push_back(static_cast<u8>(x >> (8 * i)));
}

}  // namespace

void AddImageResource(bigpack::Archive* archive, u32 id, u32 bmpKey, u32 w, u32 h) {
  archive->resources.push_back(Resource(bmpKey, MimeKey_Bmp, WriteBmp(Pattern(w, h), BmpParams())));
  std::vector<u8> pairs;
  Put32(&pairs, ParamId_PointerToSourceImageStream);
  Put32(&pairs, bmpKey);
  Put32(&pairs, ParamId_ColorBufferFormat);
  Put32(&pairs, 0xFFFFFFFFu);
  archive->resources.push_back(Resource(id, MimeKey_Surface1, pairs));
}

}  // namespace fixtures
