/*
 * Builder turns generated assets into asset files and manifest lines: each Resource call stores
 * one file named from its id, appends a resource line and records an Entry in the same order.
 * Texts are only collected until Finish sorts them and writes the text aggregate with one member
 * per text, then the one-locale metadata. The drawing helpers paint solid shapes and 5x7 text into
 * images, clipped to the canvas. BuildContent runs the adders in a fixed order and calls Finish
 * last. WriteContent writes the files, the optional data files and manifest.txt.
 */
#include "ContentBuilder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>

#include "BigPack.h"
#include "RenderSurfaceDesc.h"
#include "SpriteDb.h"

namespace gamecontent {

std::string Hex(u32 value) {
  char text[16];
  // Always eight upper-case digits, e.g. 0x800 gives "0x00000800".
  std::snprintf(text, sizeof text, "0x%08X", value);
  return text;
}

namespace {

void Put32(std::vector<u8>* out, u32 v) {
  // Little-endian: 0x01020304 pushes 04 03 02 01.
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<u8>(v >> (8 * i)));
}

// A text as a wtext: source: the manifest's escapes for backslash, line
// breaks and bytes outside printable ASCII, and blanks at either end (the
// manifest would trim them).
std::string EscapeText(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // Only the first and last characters count as edges, so " a b " becomes "\x20a b\x20" and its
    // inner space stays. A one-character text is an edge at both ends.
    const bool edge = i == 0 || i + 1 == text.size();
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c < 0x20 || c >= 0x7F || (c == ' ' && edge)) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

}  // namespace

std::string Builder::AddFile(u32 id, const std::vector<u8>& bytes, const char* extension) {
  char name[32];
  // E.g. id 614 with "bmp" gives "r00000266.bmp", far below the 32-byte buffer.
  std::snprintf(name, sizeof name, "r%08X.%s", id, extension);
  m_content->files.push_back({name, bytes});
  return name;
}

void Builder::Resource(u32 id, u32 attribute, Kind kind, std::vector<u8> bytes, bool compress) {
  const char* extension = kind == Kind::Pixels ? "bmp" : kind == Kind::Sound ? "wav" : "bin";
  const std::string name = AddFile(id, bytes, extension);
  // Every resource names its file through a file: source, and the attribute is printed as eight
  // hex digits.
  Line("resource " + Hex(id) + " " + Hex(attribute) + (compress ? " zlib" : " stored") + " file:" + name);
  m_content->entries.push_back({id, kind});
}

void Builder::Picture(u32 id, const fixtures::Image& image) {
  // Only the low 12 bits of id are kept, e.g. 614 keeps 0x266, combined with the pixel key base.
  const u32 pixelsId = kPixelsKeyBase | (id & 0x0FFF);
  fixtures::BmpParams bmp;
  bmp.bitCount = 24;
  Resource(pixelsId, kAttrBmp, Kind::Pixels, fixtures::WriteBmp(image, bmp));
  // The stored surface: {id, value} pairs; the pixels come from the BMP and
  // the colour format is the display's.
  std::vector<u8> pairs;
  Put32(&pairs, ParamId_PointerToSourceImageStream);
  Put32(&pairs, pixelsId);
  Put32(&pairs, ParamId_ColorBufferFormat);
  Put32(&pairs, 0xFFFFFFFFu);
  // The surface is stored uncompressed and listed after its BMP, so the pixels' resource line
  // comes first in the manifest.
  Resource(id, kAttrSurface, Kind::Surface, pairs, false);
}

void Builder::SpriteImage(u32 index, const fixtures::Image& image) {
  fixtures::BmpParams bmp;
  bmp.bitCount = 24;
  Resource(kSpriteImageBase + index, kAttrBmp, Kind::Pixels, fixtures::WriteBmp(image, bmp));
}

// Texts are buffered and reach the manifest only when Finish runs.
void Builder::Text(u32 id, const std::string& text) { m_texts.emplace_back(id, text); }

void Builder::DataFile(const std::string& name, std::vector<u8> bytes) {
  m_content->dataFiles.push_back({name, std::move(bytes)});
}

void Builder::Comment(const std::string& text) { Line("# " + text); }

void Builder::Finish() {
  // Sorting the (id, text) pairs puts members in ascending key order, whatever order Text was
  // called in. Duplicate ids are both kept.
  std::sort(m_texts.begin(), m_texts.end());
  Comment("The texts of the one locale, English.");
  Line("aggregate " + Hex(kTextBundleId) + " " + Hex(kAttrAggregate) + " zlib attributes");
  m_content->entries.push_back({kTextBundleId, Kind::TextBundle});
  for (const auto& [id, text] : m_texts) {
    char key[16];
    // The member key is the offset from kTextBase, e.g. 0x21FF0012 gives "0x0012". Offsets above
    // 0xFFFF print more digits.
    std::snprintf(key, sizeof key, "0x%04X", id - kTextBase);
    Line(std::string("member ") + key + " attribute=" + Hex(kAttrWideText) + " wtext:" + EscapeText(text));
    m_content->entries.push_back({id, Kind::Text});
  }
  Comment("The resource manager's metadata: one locale.");
  Line("metadata");
  Line("locale " + Hex(kTextBundleId) + " en English");
  // Texts added after Finish are never written, so Finish must follow every Text call.
  m_content->entries.push_back({bigpack::kMetadataKey, Kind::Metadata});
}

// ---- drawing -----------------------------------------------------------------

fixtures::Image Canvas(u32 width, u32 height, u32 colour) {
  fixtures::Image image;
  image.width = width;
  image.height = height;
  // The pixel count is computed in size_t, so width * height does not wrap in 32 bits.
  image.pixels.assign(static_cast<size_t>(width) * height, colour);
  return image;
}

void FillRect(fixtures::Image& image, i32 x, i32 y, i32 w, i32 h, u32 colour) {
  // Parts outside the canvas are dropped. A zero or negative w or h fills nothing.
  const i32 x0 = std::max(x, 0), y0 = std::max(y, 0);
  const i32 x1 = std::min(x + w, static_cast<i32>(image.width));
  const i32 y1 = std::min(y + h, static_cast<i32>(image.height));
  for (i32 py = y0; py < y1; ++py) {
    for (i32 px = x0; px < x1; ++px) image.pixels[static_cast<size_t>(py) * image.width + px] = colour;
  }
}

void FrameRect(fixtures::Image& image, i32 x, i32 y, i32 w, i32 h, u32 colour) {
  FillRect(image, x, y, w, 1, colour);
  // For h of 1 the top and bottom rows are the same row, drawn twice.
  FillRect(image, x, y + h - 1, w, 1, colour);
  FillRect(image, x, y, 1, h, colour);
  FillRect(image, x + w - 1, y, 1, h, colour);
}

void FillDisc(fixtures::Image& image, i32 cx, i32 cy, i32 r, u32 colour) {
  for (i32 dy = -r; dy <= r; ++dy) {
    for (i32 dx = -r; dx <= r; ++dx) {
      // Points at distance exactly r count as inside, so r 0 paints one pixel.
      if (dx * dx + dy * dy <= r * r) FillRect(image, cx + dx, cy + dy, 1, 1, colour);
    }
  }
}

void FillStar(fixtures::Image& image, i32 cx, i32 cy, i32 r, u32 colour) {
  // The ten corners of the star, outer and inner radius alternating; a
  // pixel is inside when it lies inside one of the five points' triangles
  // or the inner pentagon (even-odd over the outline is enough here).
  double px[10], py[10];
  for (int i = 0; i < 10; ++i) {
    // The first corner points straight up, since y grows downward, and each step adds 36 degrees.
    // Even corners use r and odd ones 0.45 r.
    const double angle = -M_PI / 2 + i * M_PI / 5;
    const double radius = (i % 2 == 0) ? r : r * 0.45;
    px[i] = cx + radius * std::cos(angle);
    py[i] = cy + radius * std::sin(angle);
  }
  for (i32 y = cy - r; y <= cy + r; ++y) {
    for (i32 x = cx - r; x <= cx + r; ++x) {
      bool inside = false;
      // Each pixel is tested at its centre.
      const double tx = x + 0.5, ty = y + 0.5;
      for (int i = 0, j = 9; i < 10; j = i++) {
        // Crossing-number test on the edge from corner j to corner i. A horizontal edge fails the
        // first comparison, so its division never runs.
        if ((py[i] > ty) != (py[j] > ty) && tx < (px[j] - px[i]) * (ty - py[i]) / (py[j] - py[i]) + px[i]) {
          inside = !inside;
        }
      }
      if (inside) FillRect(image, x, y, 1, 1, colour);
    }
  }
}

i32 TextWidth(const std::string& text, i32 scale) {
  // Each character takes 6 columns (5 glyph plus 1 gap) times scale, minus the trailing gap. E.g.
  // "Back" at scale 1 is 4*6-1 = 23.
  return text.empty() ? 0 : static_cast<i32>(text.size()) * 6 * scale - scale;
}

i32 DrawText(fixtures::Image& image, i32 x, i32 y, const std::string& text, u32 colour, i32 scale) {
  i32 pen = x;
  for (char c : text) {
    // A character with no glyph still moves the pen, leaving a blank cell.
    if (const u8* columns = Glyph5x7(c)) {
      for (i32 col = 0; col < 5; ++col) {
        for (i32 row = 0; row < 7; ++row) {
          // Bit row of each column byte is one pixel, row 0 at the top.
          if ((columns[col] >> row) & 1) FillRect(image, pen + col * scale, y + row * scale, scale, scale, colour);
        }
      }
    }
    pen += 6 * scale;
  }
  // The result is the computed width, not the pen's travel.
  return TextWidth(text, scale);
}

// ---- the whole -----------------------------------------------------------------

namespace {

// The front end's resources that the start-up loading screen loads into the
// root node's resource bank: the softkey labels, the arrows and the scroll
// indicator, the logo, the five fonts and the menu sounds.
void AddResourceBank(Builder& b) {
  // 22 keys, kept in this order in the keyset.
  const std::vector<u32> keys = {
      614,        693,        676,        656,        603,        632,        691,        699,
      710,        0x0000024B, 0x00000248, 0x0000026A, 0x00000286, 0x000002C8, 0x03000256, 0x0300029A,
      0x030002A9, 0x030002D6, 0x03000262, 0x09000254, 0x09000274, 0x090002A8,
  };
  b.Comment("The front end's resource bank.");
  b.Resource(kResBankKeyset, kAttrKeyset, Kind::Keyset, spritedb::WriteKeyset(keys), false);
}

}  // namespace

bool BuildContent(const Options& options, Content* out, std::string* error) {
  *out = Content();
  out->manifest =
      "# strumvale5.big: the game's own content, written by gamecontent.\n"
      "# Every resource below was generated by the tool; see tools/gamecontent/README.md.\n";
  Builder b(out);
  AddTexts(b);
  AddFonts(b);
  AddSounds(b);
  // An empty folder skips the shader banks. A read failure returns false and leaves out partly
  // built.
  if (!options.shaderRecordDir.empty() && !AddShaders(b, options.shaderRecordDir, error)) return false;
  AddPictures(b);
  if (!AddSprites(b, error)) return false;
  AddMovies(b);
  AddSongs(b);
  AddResourceBank(b);
  // Finish runs last, so texts from every adder are included and the metadata closes the manifest.
  b.Finish();
  return true;
}

bool WriteContent(const Content& content, const std::string& dir, const std::string& dataDir, std::string* error) {
  // Sets error for the first file that fails; writing stops there and earlier files stay on disk.
  auto write = [error](const std::string& path, const std::vector<u8>& bytes) {
    if (bigpack::WriteFileBytes(path, bytes)) return true;
    *error = "cannot write " + path;
    return false;
  };
  for (const File& f : content.files) {
    if (!write(dir + "/" + f.name, f.bytes)) return false;
  }
  // With an empty dataDir the data files are not written at all.
  if (!dataDir.empty()) {
    for (const File& f : content.dataFiles) {
      if (!write(dataDir + "/" + f.name, f.bytes)) return false;
    }
  }
  // manifest.txt is written last, after every asset file has been written.
  return write(dir + "/manifest.txt", std::vector<u8>(content.manifest.begin(), content.manifest.end()));
}

}  // namespace gamecontent
