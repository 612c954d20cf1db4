#pragma once
// Images in archives written at test time: a render-surface resource over a
// BMP resource of the test pattern (with the data tests' resource helpers).
#include "BigPack.h"
#include "SvTypes.h"

namespace fixtures {

// Adds the w x h pattern as the BMP resource bmpKey and the render-surface
// resource id made from it (in the colour format of the target).
void AddImageResource(bigpack::Archive* archive, u32 id, u32 bmpKey, u32 w, u32 h);

}  // namespace fixtures
