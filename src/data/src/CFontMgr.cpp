/*
 * Loads each of the fixed fonts from two resources the first time it is asked for, a
 * render-surface image and a binary metrics block, and caches it by index until it is released. A
 * loaded font keeps its image resource held for as long as it lives. ReleaseFont and the
 * destructor give that image back and delete the font. Every entry point checks the index against
 * FONT_LAST and gets nothing for an index outside it.
 */
#include "CFontMgr.h"

#include <new>

#include "CApp.h"
#include "CBinary.h"
#include "CGraphicFont.h"
#include "CResource.h"
#include "CResourceBinary.h"
#include "CResourceManager.h"
#include "CResourceRenderSurface.h"
#include "Debug.h"
#include "GameSingleton.h"

// One image handle and one metrics handle per font index, for indices 0 to FONT_LAST - 1.
const CFontMgr::FontResources CFontMgr::kFonts[FONT_LAST] = {
    {0x03000256, 0x0000024B}, {0x0300029A, 0x00000248}, {0x030002A9, 0x0000026A},
    {0x030002D6, 0x00000286}, {0x03000262, 0x000002C8},
};

CFontMgr::CFontMgr() : CSingleton(ClassId_CFontMgr) {}

CFontMgr::~CFontMgr() {
  // Empty slots are skipped by ReleaseFont, so only cached fonts give their image back.
  for (i32 i = 0; i < FONT_LAST; ++i) ReleaseFont(i);
}

CFontMgr* CFontMgr::GetInstance() { return GetGameSingleton<CFontMgr>(ClassId_CFontMgr); }

// Asserts, then returns the same test, so a caller still gets false where the assertion does not
// stop execution.
bool CFontMgr::CheckIndex(i32 idx) {
  ASSERT_TEXT(idx >= 0, "idx >= 0");
  ASSERT_TEXT(idx < FONT_LAST, "idx < FONT_LAST");
  return idx >= 0 && idx < FONT_LAST;
}

CGraphicFont* CFontMgr::GetFont(i32 idx) {
  if (!CheckIndex(idx)) return nullptr;
  // A cached font is returned without asking the resource manager again.
  if (m_fonts[idx] != nullptr) return m_fonts[idx];
  CResourceManager* manager = CApp::GetResourceManager();
  if (manager == nullptr) return nullptr;
  CGraphicFont* font = new (std::nothrow) CGraphicFont();
  if (font == nullptr) return nullptr;

  const FontResources& ids = kFonts[idx];
  CResource* imageResource = nullptr;
  manager->GetResourceByHandle(ids.image, &imageResource);
  ICRenderSurface* image = nullptr;
  // A missing resource or one of another class leaves image null, and the load below is then
  // skipped as a failure.
  if (imageResource != nullptr && imageResource->GetClassId() == ClassId_CResourceRenderSurface) {
    image = static_cast<ICRenderSurface*>(imageResource->GetObject());
  }
  CResource* metricsResource = nullptr;
  manager->GetResourceByHandle(ids.metrics, &metricsResource);
  const CBinary* metrics = nullptr;
  if (metricsResource != nullptr && metricsResource->GetClassId() == ClassId_CResourceBinary) {
    metrics = static_cast<const CBinary*>(metricsResource->GetObject());
  }

  bool ok = image != nullptr && metrics != nullptr;
  if (ok) {
    font->SetImage(image);
    // Load parses the metrics from their first byte to one past their last.
    ok = font->Load(metrics->GetData(), metrics->GetData() + metrics->GetSize());
  }
  // The font keeps what it parsed: the metrics go back at once.
  if (metricsResource != nullptr) manager->ReleaseResourceByHandle(ids.metrics);
  if (!ok) {
    // The image handle is released only if it was acquired. Nothing is cached, so a later GetFont
    // for this index tries the whole load again.
    if (imageResource != nullptr) manager->ReleaseResourceByHandle(ids.image);
    delete font;
    return nullptr;
  }
  m_fonts[idx] = font;
  return font;
}

void CFontMgr::ReleaseFont(i32 idx) {
  if (!CheckIndex(idx) || m_fonts[idx] == nullptr) return;
  // Without a resource manager the image handle is not released, but the font is still deleted and
  // its slot emptied.
  if (CResourceManager* manager = CApp::GetResourceManager()) manager->ReleaseResourceByHandle(kFonts[idx].image);
  delete m_fonts[idx];
  m_fonts[idx] = nullptr;
}
