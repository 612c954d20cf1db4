// Writes the seed corpus of the image loader fuzz targets: small BMP and PNG
// files of every kind the loaders take, and some they refuse.
//   gen_image_seeds <bmp dir> <png dir>
#include <cstdio>
#include <string>

#include "ImageFixtures.h"

namespace {

// Returns true only when fwrite moved every byte and fclose succeeded; the file is closed even
// after a short write, so a failed seed never leaves its handle open.
bool Save(const std::string& path, const fixtures::Bytes& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

// Builds n 24-bit colours from the index, keeping the low 24 bits of i * 0x10305 + 0x204060 (i = 1
// gives 0x214365), then overwrites entry 0 with 0xFF00FF.
std::vector<u32> Palette(u32 n) {
  std::vector<u32> p;
  for (u32 i = 0; i < n; ++i) p.push_back((i * 0x10305u + 0x204060u) & 0xFFFFFF);
  p[0] = 0xFF00FF;
  return p;
}

}  // namespace

// Exits with 2 on a wrong argument count, 1 when any seed could not be written, and 0 otherwise.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: gen_image_seeds <bmp dir> <png dir>\n");
    return 2;
  }
  const std::string bmpDir = argv[1];
  const std::string pngDir = argv[2];
  // Each Save result is folded in with &=, so one failed write does not stop the remaining seeds
  // from being attempted, and the exit code still reports it.
  bool ok = true;
  using fixtures::Pattern;

  fixtures::BmpParams b24;
  ok &= Save(bmpDir + "/rgb24_3x2.bmp", fixtures::WriteBmp(Pattern(3, 2), b24));
  ok &= Save(bmpDir + "/rgb24_17x9.bmp", fixtures::WriteBmp(Pattern(17, 9), b24));
  fixtures::BmpParams b4;
  b4.bitCount = 4;
  b4.palette = Palette(16);
  ok &= Save(bmpDir + "/pal4_5x3.bmp", fixtures::WriteBmp(Pattern(5, 3, 16), b4));
  fixtures::BmpParams b8;
  b8.bitCount = 8;
  b8.colorsUsed = 20;
  b8.palette = Palette(20);
  ok &= Save(bmpDir + "/pal8_7x4.bmp", fixtures::WriteBmp(Pattern(7, 4, 20), b8));
  // b8 is reused from the 20-colour seed, so its colorsUsed is reset here rather than carrying 20
  // into the full 256-entry palette seed.
  b8.colorsUsed = 0;
  b8.palette = Palette(256);
  ok &= Save(bmpDir + "/pal8_full_6x6.bmp", fixtures::WriteBmp(Pattern(6, 6, 256), b8));

  // A strip longer than 4096 pixels: images are limited by their bytes.
  ok &= Save(bmpDir + "/rgb24_1x4200.bmp", fixtures::WriteBmp(Pattern(1, 4200), b24));

  fixtures::PngParams rgb;
  ok &= Save(pngDir + "/rgb_4x3.png", fixtures::WritePng(Pattern(4, 3), rgb));
  ok &= Save(pngDir + "/rgb_4200x1.png", fixtures::WritePng(Pattern(4200, 1), rgb));
  ok &= Save(pngDir + "/rgb_200x3.png", fixtures::WritePng(Pattern(200, 3), rgb));
  fixtures::PngParams rgba;
  rgba.colorType = 6;
  ok &= Save(pngDir + "/rgba_5x5.png", fixtures::WritePng(Pattern(5, 5), rgba));
  fixtures::PngParams trns;
  trns.trnsColor = true;
  trns.trnsRed = 20;
  ok &= Save(pngDir + "/rgb_trns_4x4.png", fixtures::WritePng(Pattern(4, 4), trns));
  fixtures::PngParams p4;
  p4.colorType = 3;
  p4.bitDepth = 4;
  p4.palette = Palette(16);
  ok &= Save(pngDir + "/pal4_7x3.png", fixtures::WritePng(Pattern(7, 3, 16), p4));
  fixtures::PngParams p8;
  p8.colorType = 3;
  p8.palette = Palette(40);
  p8.trnsAlpha = {0, 255, 255};
  ok &= Save(pngDir + "/pal8_trns_6x5.png", fixtures::WritePng(Pattern(6, 5, 40), p8));
  fixtures::PngParams grey;
  grey.colorType = 0;
  ok &= Save(pngDir + "/grey_3x3.png", fixtures::WritePng(Pattern(3, 3, 200), grey));
  fixtures::PngParams inter;
  inter.interlace = true;
  ok &= Save(pngDir + "/rgb_interlaced_9x9.png", fixtures::WritePng(Pattern(9, 9), inter));
  if (!ok) {
    std::fprintf(stderr, "gen_image_seeds: cannot write the seeds\n");
    return 1;
  }
  return 0;
}
