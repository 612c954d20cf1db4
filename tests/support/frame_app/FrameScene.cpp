/*
 * Builds the contents of the frame program's archive and the frame the program should present. The
 * glyph sheet and the metrics walk the same glyph list in the same order, so the record for glyph
 * i points at sheet x 6 i. LayoutFor places the picture and text on any target size.
 * BuildExpectedFrame redraws the scene without the renderer, using the same layout and pen steps,
 * then enlarges it by whole pixels, so the check can compare frames pixel by pixel.
 */
#include "FrameScene.h"

namespace framescene {

namespace {

// Writes the low 16 bits, low byte first: 0x0102 becomes 02 01, and higher bits are dropped.
void Put16(std::vector<u8>* out, i32 v) {
  out->push_back(static_cast<u8>(v & 0xFF));
  out->push_back(static_cast<u8>((v >> 8) & 0xFF));
}

void PutBytes(std::vector<u8>* out, std::initializer_list<u8> bytes) {
  for (u8 b : bytes) out->push_back(b);
}

// Each glyph takes a 6-pixel slot with a one-pixel gap: glyph 3 starts at x 18, and SheetX of the
// glyph count, 10, gives the sheet width of 60.
u32 SheetX(size_t index) { return static_cast<u32>(index) * (kGlyphWidth + 1); }

// Linear search. Characters without a glyph, such as the space in kText, give null, and the
// callers treat them as blanks.
const Glyph* FindGlyph(char16_t c) {
  for (const Glyph& g : Glyphs()) {
    if (g.code == c) return &g;
  }
  return nullptr;
}

}  // namespace

fixtures::Image GlyphSheet() {
  fixtures::Image sheet;
  sheet.width = SheetX(Glyphs().size());
  sheet.height = kGlyphHeight;
  // Every pixel starts as the opaque key colour, so only '#' cells become glyph colour and the
  // rest drops out under the colour key test.
  sheet.pixels.assign(static_cast<size_t>(sheet.width) * sheet.height, 0xFF000000u | kKeyColor);
  for (size_t i = 0; i < Glyphs().size(); ++i) {
    for (i32 y = 0; y < kGlyphHeight; ++y) {
      for (i32 x = 0; x < kGlyphWidth; ++x) {
        if (Glyphs()[i].rows[y][x] == '#') {
          sheet.pixels[static_cast<size_t>(y) * sheet.width + SheetX(i) + x] = 0xFF000000u | kGlyphColor;
        }
      }
    }
  }
  return sheet;
}

std::vector<u8> GlyphMetrics() {
  std::vector<u8> out;
  // Header: generation 1, version 0.0, two reserved bytes, height above,
  // spacing, height extra, character count, control-character count.
  PutBytes(&out, {1, 0, 0, 0, 0, static_cast<u8>(kGlyphHeight), static_cast<u8>(kSpacing), 0});
  Put16(&out, static_cast<i32>(Glyphs().size()));
  // One control character follows the character records: the blank written at the end.
  Put16(&out, 1);
  // Characters: code, sheet x, sheet y, width, height, x and y offset,
  // advance, unused.
  for (size_t i = 0; i < Glyphs().size(); ++i) {
    Put16(&out, Glyphs()[i].code);
    Put16(&out, static_cast<i32>(SheetX(i)));
    Put16(&out, 0);
    PutBytes(&out, {static_cast<u8>(kGlyphWidth), static_cast<u8>(kGlyphHeight), 0, 0,
                    static_cast<u8>(kGlyphAdvance), 0});
  }
  // The blank: code, unused, advance.
  Put16(&out, u' ');
  PutBytes(&out, {0, static_cast<u8>(kBlankAdvance)});
  return out;
}

i32 TextWidth() {
  i32 pen = 0;
  i32 right = 0;
  // For kText, nine letters advance 6 each to pen 54 and the blank brings it to 58. The final 5
  // then ends at 58 + 5 = 63, because trailing spacing is not counted.
  for (const char16_t* p = kText; *p != 0; ++p) {
    if (FindGlyph(*p) != nullptr) {
      right = pen + kGlyphWidth;
      pen += kSpacing + kGlyphAdvance;
    } else {
      pen += kSpacing + kBlankAdvance;
    }
  }
  return right;
}

// On a 320 x 240 target, imageX is (320 - 64) / 2 = 128 and imageY is 30. textX is (320 - 63) / 2
// = 128 after truncation, and textY is 30 + 40 + 8 = 78. A target narrower than the picture gives
// a negative x.
Layout LayoutFor(u32 width, u32 height) {
  Layout l;
  l.imageX = (static_cast<i32>(width) - static_cast<i32>(kImageWidth)) / 2;
  l.imageY = static_cast<i32>(height) / 8;
  l.textX = (static_cast<i32>(width) - TextWidth()) / 2;
  l.textY = l.imageY + static_cast<i32>(kImageHeight) + 8;
  return l;
}

std::vector<u16> BuildExpectedFrame(u32 displayWidth, u32 displayHeight, u32 scale) {
  // A scale of 0 is treated as 1, which keeps the divisions below defined.
  if (scale == 0) scale = 1;
  const u32 w = displayWidth / scale;
  const u32 h = displayHeight / scale;
  // The scene on the render target.
  std::vector<u16> target(static_cast<size_t>(w) * h, fixtures::ToR5G6B5(kClearColor & 0xFFFFFF));
  // Clips to the target, so a picture or text running off a small target loses only the pixels
  // outside it.
  auto put = [&](i32 x, i32 y, u16 v) {
    if (x >= 0 && y >= 0 && static_cast<u32>(x) < w && static_cast<u32>(y) < h) {
      target[static_cast<size_t>(y) * w + static_cast<u32>(x)] = v;
    }
  };
  const Layout l = LayoutFor(w, h);
  const fixtures::Image picture = Picture();
  for (u32 y = 0; y < picture.height; ++y) {
    for (u32 x = 0; x < picture.width; ++x) {
      put(l.imageX + static_cast<i32>(x), l.imageY + static_cast<i32>(y),
          fixtures::ToR5G6B5(picture.At(x, y) & 0xFFFFFF));
    }
  }
  i32 pen = 0;
  for (const char16_t* p = kText; *p != 0; ++p) {
    const Glyph* g = FindGlyph(*p);
    if (g == nullptr) {
      pen += kSpacing + kBlankAdvance;
      continue;
    }
    for (i32 y = 0; y < kGlyphHeight; ++y) {
      for (i32 x = 0; x < kGlyphWidth; ++x) {
        // Only '#' cells are written, matching the colour-keyed sheet, whose key pixels leave the
        // background as it was.
        if (g->rows[y][x] == '#') put(l.textX + pen + x, l.textY + y, fixtures::ToR5G6B5(kGlyphColor));
      }
    }
    pen += kSpacing + kGlyphAdvance;
  }
  // Enlarged onto the display, the border around it.
  std::vector<u16> frame(static_cast<size_t>(displayWidth) * displayHeight,
                         scale == 1 ? 0 : fixtures::ToR5G6B5(kBorderColor & 0xFFFFFF));
  // Nearest-pixel enlargement over w * scale by h * scale. When the display is not a multiple of
  // scale, for example width 321 at scale 2, column 320 keeps the border colour. At scale 1 the
  // copy covers the whole frame, so the initial 0 never shows.
  for (u32 y = 0; y < h * scale; ++y) {
    for (u32 x = 0; x < w * scale; ++x) {
      frame[static_cast<size_t>(y) * displayWidth + x] = target[static_cast<size_t>(y / scale) * w + x / scale];
    }
  }
  return frame;
}

}  // namespace framescene
