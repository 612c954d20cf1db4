/*
 * Builds test images in memory and writes them out as file bytes. Pattern produces the pixel
 * values, and WriteBmp turns an Image into BMP bytes through the little-endian Put16 and Put32
 * helpers. WritePng packs the rows with PngRows and hands them to libpng, which writes through
 * PngWrite into a byte vector. FindPngChunk walks a written PNG's chunks, and CorruptPngCrc uses
 * it to damage one. ToR5G6B5 and Deflate produce packed colours and compressed bytes for tests to
 * compare against.
 */
#include "ImageFixtures.h"

#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <cstring>
#include <stdexcept>

namespace fixtures {

Image Pattern(u32 width, u32 height, u32 indexCount) {
  Image img;
  img.width = width;
  img.height = height;
  img.pixels.resize(static_cast<size_t>(width) * height);
  for (u32 y = 0; y < height; ++y) {
    for (u32 x = 0; x < width; ++x) {
      u32 v;
      if (indexCount != 0) {
        // In index mode the value is (7x + 3y) mod indexCount; with indexCount 4, pixel (1,0) and
        // pixel (0,1) both get 3.
        v = (x * 7 + y * 3) % indexCount;
      } else {
        // Each channel is a different linear function of x and y wrapped to 8 bits, so
        // horizontally or vertically adjacent pixels differ in red. Alpha is forced to 0xFF.
        const u32 r = (x * 37 + y * 11 + 20) & 0xFF;
        const u32 g = (x * 13 + y * 59 + 90) & 0xFF;
        const u32 b = (x * 5 + y * 29 + 160) & 0xFF;
        v = 0xFF000000u | r << 16 | g << 8 | b;
      }
      img.pixels[static_cast<size_t>(y) * width + x] = v;
    }
  }
  return img;
}

namespace {

void Put16(Bytes& b, u32 v) {
  b.push_back(static_cast<u8>(v));
  b.push_back(static_cast<u8>(v >> 8));
}
void Put32(Bytes& b, u32 v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}

}  // namespace

Bytes WriteBmp(const Image& image, const BmpParams& params) {
  const u32 bits = params.bitCount;
  // rowBytes rounds the pixel bits up to whole bytes, and stored pads that to a multiple of 4.
  // Width 5 at 24 bits gives 15 bytes, stored as 16.
  const u32 rowBytes = (image.width * bits + 7) / 8;
  const u32 stored = (rowBytes + 3) & ~3u;
  const u32 paletteBytes = static_cast<u32>(params.palette.size()) * 4;
  // 54 is the 14-byte file header plus the 40-byte info header, with the palette following
  // directly. The offset stays 54 even when infoSize is changed.
  const u32 dataOffset = 54 + paletteBytes;
  const u32 fileSize = dataOffset + stored * image.height;

  Bytes b;
  b.push_back('B');
  b.push_back('M');
  // Any value other than 0xFFFFFFFF is written as given, so a test can put a wrong size in the
  // header.
  Put32(b, params.fileSizeField == 0xFFFFFFFF ? fileSize : params.fileSizeField);
  Put32(b, 0);
  // The delta changes only the written field; the pixel rows are still placed straight after the
  // palette.
  Put32(b, static_cast<u32>(static_cast<i32>(dataOffset) + params.dataOffsetDelta));
  Put32(b, params.infoSize);
  Put32(b, image.width);
  // With heightField non-zero (a negative value, for example), that value is written while the
  // rows are still stored bottom-up.
  Put32(b, static_cast<u32>(params.heightField != 0 ? params.heightField : static_cast<i32>(image.height)));
  Put16(b, 1);
  Put16(b, bits);
  Put32(b, params.compression);
  Put32(b, stored * image.height);
  Put32(b, 2835);
  Put32(b, 2835);
  Put32(b, static_cast<u32>(params.colorsUsed));
  Put32(b, 0);
  for (u32 e : params.palette) Put32(b, e & 0xFFFFFF);

  for (u32 s = 0; s < image.height; ++s) {
    const u32 y = image.height - 1 - s;  // bottom-up
    Bytes row(stored, 0);
    for (u32 x = 0; x < image.width; ++x) {
      const u32 v = image.At(x, y);
      if (bits == 24) {
        row[x * 3 + 0] = static_cast<u8>(v);
        row[x * 3 + 1] = static_cast<u8>(v >> 8);
        row[x * 3 + 2] = static_cast<u8>(v >> 16);
      } else if (bits == 8) {
        row[x] = static_cast<u8>(v);
      } else if (bits == 4) {
        // Four-bit pixels are packed two per byte, with even x in the high nibble; x=3 ORs its low
        // four bits into row[1] without a shift.
        row[x / 2] |= static_cast<u8>((v & 0xF) << ((x & 1) ? 0 : 4));
      } else if (bits == 1) {
        // One-bit pixels fill each byte from its most significant bit; x=10 lands in row[1] at bit
        // 5.
        row[x / 8] |= static_cast<u8>((v & 1) << (7 - x % 8));
      }
    }
    b.insert(b.end(), row.begin(), row.end());
  }
  return b;
}

namespace {

// libpng's write callback appends each block to the Bytes that WritePng registered as the io
// pointer.
void PngWrite(png_structp png, png_bytep data, png_size_t n) {
  Bytes* out = static_cast<Bytes*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + n);
}
void PngFlush(png_structp) {}

// Rows of the image in the layout the PNG header describes.
std::vector<Bytes> PngRows(const Image& image, const PngParams& params) {
  // Colour types 0 and 3 (grey and palette), and any unlisted type, take one channel.
  int channels = 1;
  switch (params.colorType) {
    case 2: channels = 3; break;
    case 4: channels = 2; break;
    case 6: channels = 4; break;
    default: channels = 1; break;
  }
  const u32 bitsPerPixel = static_cast<u32>(channels * params.bitDepth);
  const size_t rowBytes = (static_cast<size_t>(image.width) * bitsPerPixel + 7) / 8;
  std::vector<Bytes> rows(image.height, Bytes(rowBytes, 0));
  for (u32 y = 0; y < image.height; ++y) {
    Bytes& row = rows[y];
    size_t at = 0;
    for (u32 x = 0; x < image.width; ++x) {
      const u32 v = image.At(x, y);
      std::vector<u32> samples;
      switch (params.colorType) {
        case 2: samples = {v >> 16 & 0xFF, v >> 8 & 0xFF, v & 0xFF}; break;
        case 6: samples = {v >> 16 & 0xFF, v >> 8 & 0xFF, v & 0xFF, v >> 24}; break;
        case 4: samples = {v & 0xFF, v >> 24}; break;
        default: samples = {v}; break;
      }
      for (u32 s : samples) {
        if (params.bitDepth == 16) {
          row[at++] = static_cast<u8>(s);
          // A 16-bit sample repeats the 8-bit value in both bytes, so 0xAB becomes 0xABAB.
          row[at++] = static_cast<u8>(s);
        } else if (params.bitDepth == 8) {
          row[at++] = static_cast<u8>(s);
        } else {
          // The bit position comes from x alone, so sub-byte depths assume one sample per pixel.
          // At depth 2, x=5 gives bit 10, which goes into row[1] with a shift of 4.
          const u32 bit = static_cast<u32>(x) * static_cast<u32>(params.bitDepth);
          const u32 shift = 8 - params.bitDepth - bit % 8;
          row[bit / 8] |= static_cast<u8>((s & ((1u << params.bitDepth) - 1)) << shift);
        }
      }
    }
  }
  return rows;
}

}  // namespace

Bytes WritePng(const Image& image, const PngParams& params) {
  Bytes out;
  std::vector<Bytes> rows = PngRows(image, params);
  std::vector<png_bytep> rowPointers;
  for (Bytes& r : rows) rowPointers.push_back(r.data());
  std::vector<png_color> plte;
  for (u32 e : params.palette) {
    plte.push_back(png_color{static_cast<png_byte>(e >> 16), static_cast<png_byte>(e >> 8), static_cast<png_byte>(e)});
  }

  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (png == nullptr || info == nullptr) throw std::runtime_error("png write structs");
  // libpng reports errors by jumping back here; the write structs are freed before the throw.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    throw std::runtime_error("png write failed");
  }
  png_set_write_fn(png, &out, PngWrite, PngFlush);
  png_set_IHDR(png, info, image.width, image.height, params.bitDepth, params.colorType,
               params.interlace ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  if (!plte.empty()) png_set_PLTE(png, info, plte.data(), static_cast<int>(plte.size()));
  // A palette alpha list takes precedence over trnsColor, so at most one form of tRNS is written.
  if (!params.trnsAlpha.empty()) {
    png_set_tRNS(png, info, params.trnsAlpha.data(), static_cast<int>(params.trnsAlpha.size()), nullptr);
  } else if (params.trnsColor) {
    png_color_16 c{};
    c.red = params.trnsRed;
    c.green = params.trnsGreen;
    c.blue = params.trnsBlue;
    png_set_tRNS(png, info, nullptr, 1, &c);
  }
  png_write_info(png, info);
  png_write_image(png, rowPointers.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

// Scanning starts after the 8-byte signature. Each chunk holds a big-endian length, a type, its
// data and a CRC, so the next chunk begins 12 + length bytes further on.
long FindPngChunk(const Bytes& png, const char type[4]) {
  size_t at = 8;
  // The scan stops when fewer than 12 bytes remain, so a truncated tail yields -1.
  while (at + 12 <= png.size()) {
    const u32 length = u32(png[at]) << 24 | u32(png[at + 1]) << 16 | u32(png[at + 2]) << 8 | png[at + 3];
    if (std::memcmp(&png[at + 4], type, 4) == 0) return static_cast<long>(at);
    at += 12 + static_cast<size_t>(length);
  }
  return -1;
}

Bytes CorruptPngCrc(Bytes png, const char type[4]) {
  const long at = FindPngChunk(png, type);
  if (at < 0) throw std::runtime_error(std::string("no chunk ") + std::string(type, 4));
  const size_t a = static_cast<size_t>(at);
  const u32 length = u32(png[a]) << 24 | u32(png[a + 1]) << 16 | u32(png[a + 2]) << 8 | png[a + 3];
  // The CRC follows the 4-byte length, the 4-byte type and the length bytes of data, hence a + 8 +
  // length. The chunk has to be complete in png for this index to be in range.
  png[a + 8 + length] ^= 0x01;
  return png;
}

u16 ToR5G6B5(u32 rgb) {
  const u32 r = rgb >> 16 & 0xFF, g = rgb >> 8 & 0xFF, b = rgb & 0xFF;
  // Keeps the top 5, 6 and 5 bits of red, green and blue; 0xFF8000 gives 0xF800 | 0x0400 = 0xFC00.
  return static_cast<u16>(b >> 3 | (g >> 2) << 5 | (r >> 3) << 11);
}

Bytes Deflate(const Bytes& raw) {
  // compressBound gives the worst-case size. compress2 at level 9 sets size to the real length,
  // and the buffer is then trimmed to it.
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  Bytes out(size);
  if (compress2(out.data(), &size, raw.data(), static_cast<uLong>(raw.size()), 9) != Z_OK) {
    throw std::runtime_error("compress");
  }
  out.resize(size);
  return out;
}

}  // namespace fixtures
