// Writes the files of the frame program's archive into a folder: the picture
// (PNG), the glyph sheet (BMP), the font metrics, the stored forms of the
// two render surfaces, and the bigpack manifest that packs them:
//   frame_app_assets FOLDER      then   bigpack FOLDER/manifest.txt strumvale5.big
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "FrameScene.h"
#include "CRenderSurfaceBuffer.h"
#include "ImageFixtures.h"
#include "RenderSurfaceDesc.h"

namespace {

bool WriteFile(const std::string& path, const std::vector<u8>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

// A render surface's stored form: {u32 id, u32 value} pairs, little-endian,
// as hexadecimal bytes for the manifest.
std::string SurfacePairs(std::initializer_list<std::pair<u32, u32>> pairs) {
  std::string hex;
  char byte[4];
  for (const auto& [id, value] : pairs) {
    for (u32 word : {id, value}) {
      for (int i = 0; i < 4; ++i) {
        std::snprintf(byte, sizeof byte, "%02x", (word >> (8 * i)) & 0xFF);
        hex += byte;
      }
      hex += ' ';
    }
  }
  return hex;
}

std::string Hex(u32 v) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08x", v);
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: frame_app_assets FOLDER\n");
    return 2;
  }
  const std::string dir = argv[1];
  using namespace framescene;

  fixtures::PngParams png;
  png.colorType = 2;  // RGB
  fixtures::BmpParams bmp;
  bmp.bitCount = 24;
  // The surfaces choose the display's format (the stored 0xFFFFFFFF) and take
  // their pixels from the image resources.
  const std::string imagePairs =
      SurfacePairs({{ParamId_PointerToSourceImageStream, kImagePngId}, {ParamId_ColorBufferFormat, 0xFFFFFFFFu}});
  const std::string glyphPairs =
      SurfacePairs({{ParamId_PointerToSourceImageStream, kGlyphBmpId}, {ParamId_ColorBufferFormat, 0xFFFFFFFFu}});

  const std::string manifest =
      "# The frame program's archive (written by frame_app_assets).\n"
      "metadata\n"
      "resource " + Hex(kImagePngId) + " " + Hex(MimeKey_Png) + " stored file:picture.png\n"
      "resource " + Hex(kImageSurfaceId) + " " + Hex(MimeKey_Surface1) + " stored hex:" + imagePairs + "\n"
      "resource " + Hex(kGlyphBmpId) + " " + Hex(MimeKey_Bmp) + " zlib file:glyphs.bmp\n"
      "resource " + Hex(kGlyphSurfaceId) + " " + Hex(MimeKey_Surface1) + " stored hex:" + glyphPairs + "\n"
      "resource " + Hex(kGlyphMetricsId) + " 0xF4E02223 stored file:glyphs.metrics\n";

  const bool ok = WriteFile(dir + "/picture.png", fixtures::WritePng(Picture(), png)) &&
                  WriteFile(dir + "/glyphs.bmp", fixtures::WriteBmp(GlyphSheet(), bmp)) &&
                  WriteFile(dir + "/glyphs.metrics", GlyphMetrics()) &&
                  WriteFile(dir + "/manifest.txt", std::vector<u8>(manifest.begin(), manifest.end()));
  if (!ok) {
    std::fprintf(stderr, "frame_app_assets: cannot write into %s\n", dir.c_str());
    return 1;
  }
  return 0;
}
