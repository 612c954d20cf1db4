#pragma once
// The scene of the end-to-end frame program (frame_app): what its archive
// holds (written by frame_app_assets and packed with bigpack at build time)
// and where everything is drawn. The program draws the scene with the 2-D
// renderer; the check compares the presented frame with the frame this
// description gives on its own (BuildExpectedFrame), pixel by pixel.
#include <string>
#include <vector>

#include "ImageFixtures.h"
#include "SvTypes.h"

namespace framescene {

// ---------------------------------------------------------------------------
// The archive (resource ids: type 2, keys 0x10..0x14).

constexpr u32 kImagePngId = 0x02000010;       // the picture, PNG bytes
constexpr u32 kImageSurfaceId = 0x02000011;   // render surface made from it
constexpr u32 kGlyphBmpId = 0x02000012;       // the glyph sheet, 24-bit BMP (zlib)
constexpr u32 kGlyphSurfaceId = 0x02000013;   // render surface made from it
constexpr u32 kGlyphMetricsId = 0x02000014;   // the font's metrics (binary)

// ---------------------------------------------------------------------------
// The picture: the fixtures' test pattern.

constexpr u32 kImageWidth = 64;
constexpr u32 kImageHeight = 40;
inline fixtures::Image Picture() { return fixtures::Pattern(kImageWidth, kImageHeight); }

// ---------------------------------------------------------------------------
// The font: 5 x 7 glyphs side by side on a magenta sheet (the colour key),
// each advancing the pen by 5 plus the spacing of 1; the blank advances by
// 3 plus the spacing.

constexpr char16_t kText[] = u"STRUMVALE 5";
constexpr i32 kGlyphWidth = 5;
constexpr i32 kGlyphHeight = 7;
constexpr i32 kGlyphAdvance = 5;
constexpr i32 kSpacing = 1;
constexpr i32 kBlankAdvance = 3;
constexpr u32 kGlyphColor = 0xFFFF00;  // yellow
constexpr u32 kKeyColor = 0xFF00FF;    // magenta

struct Glyph {
  char16_t code;
  const char* rows[kGlyphHeight];  // '#' drawn, '.' not
};
// Ascending by code, as the font wants its records.
inline const std::vector<Glyph>& Glyphs() {
  static const std::vector<Glyph> glyphs = {
      {u'5', {"#####", "#....", "####.", "....#", "....#", "#...#", ".###."}},
      {u'A', {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
      {u'E', {"#####", "#....", "#....", "####.", "#....", "#....", "#####"}},
      {u'L', {"#....", "#....", "#....", "#....", "#....", "#....", "#####"}},
      {u'M', {"#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"}},
      {u'R', {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"}},
      {u'S', {".####", "#....", "#....", ".###.", "....#", "....#", "####."}},
      {u'T', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}},
      {u'U', {"#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
      {u'V', {"#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."}},
  };
  return glyphs;
}

// The glyph sheet: glyph i at (6 i, 0).
fixtures::Image GlyphSheet();
// The font metrics (generation 1): header, character records, the blank as
// a control character.
std::vector<u8> GlyphMetrics();

// ---------------------------------------------------------------------------
// The frame.

constexpr u32 kClearColor = 0xFF203060;   // every channel exact in r5g6b5
constexpr u32 kBorderColor = 0xFF802040;  // of scaled rendering

struct Layout {
  i32 imageX, imageY;
  i32 textX, textY;
};
// Where the picture and the text go on a target of width x height: the
// picture centred in the upper part, the text centred below it.
Layout LayoutFor(u32 width, u32 height);
// Pixels from the text's left edge to the right edge of its last glyph.
i32 TextWidth();

// The display as the scene should leave it, as r5g6b5 pixels (width x
// height, top row first): the scene drawn on a target of the display size
// divided by scale, enlarged by the whole factor scale, the rest of the
// display in the border colour (scale 1: the scene on the whole display).
std::vector<u16> BuildExpectedFrame(u32 displayWidth, u32 displayHeight, u32 scale);

}  // namespace framescene
