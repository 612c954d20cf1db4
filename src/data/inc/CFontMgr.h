#pragma once
// The game's bitmap fonts by index. A font is built on first request from
// two archive resources, its metrics data and its glyph-sheet render
// surface, and kept until it is released or the manager is destroyed. The
// metrics resource is given back as soon as the font has parsed it; the
// glyph sheet stays held while the font exists.
#include "CSingleton.h"
#include "SvTypes.h"

class CGraphicFont;

constexpr u32 ClassId_CFontMgr = 0x70990B0E;

constexpr i32 FONT_LAST = 5;

class CFontMgr : public CSingleton {
 public:
  // The archive resources of each font.
  struct FontResources {
    u32 metrics;  // binary: the font's metrics data
    u32 image;    // render surface: the glyph sheet
  };
  static const FontResources kFonts[FONT_LAST];

  CFontMgr();
  // Releases every font.
  ~CFontMgr() override;

  // The manager of the singleton table, created on first use; NULL when
  // there is no singleton table or no memory.
  static CFontMgr* GetInstance();

  // The font, built when absent. NULL for an index outside 0..FONT_LAST-1
  // (assertions "idx >= 0", "idx < FONT_LAST"), without memory, or when the
  // archive does not give a glyph sheet and metrics the font can load (the
  // slot then stays empty and nothing stays held).
  CGraphicFont* GetFont(i32 idx);
  // Frees the font and gives its glyph sheet back; an empty slot is left
  // alone (same assertions).
  void ReleaseFont(i32 idx);

 private:
  static bool CheckIndex(i32 idx);

  CGraphicFont* m_fonts[FONT_LAST] = {};
};
