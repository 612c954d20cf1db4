#pragma once
// Fixture makers of the render-surface and DIB tests: BMP files written byte
// by byte, PNG files written through libpng, and a memory stream that owns
// its bytes.
#include <png.h>

#include <cstring>
#include <memory>
#include <vector>

#include "CArrayInputStream.h"
#include "SvTypes.h"

namespace rstest {

inline void Put16(std::vector<u8>* v, u32 x) {
  v->push_back(static_cast<u8>(x));
  v->push_back(static_cast<u8>(x >> 8));
}

inline void Put32(std::vector<u8>* v, u32 x) {
  for (int i = 0; i < 4; ++i) v->push_back(static_cast<u8>(x >> (8 * i)));
}

inline void Put32BE(std::vector<u8>* v, u32 x) {
  for (int i = 3; i >= 0; --i) v->push_back(static_cast<u8>(x >> (8 * i)));
}

// What a BMP file says about itself; the pixel rows follow from width,
// height, bit count and pixels.
struct BmpLayout {
  i32 width = 1;
  i32 height = 1;  // > 0: bottom-up rows as stored; the writer stores |height| rows
  u16 bitCount = 24;
  u32 compression = 0;
  i32 colorsUsed = 0;
  u32 infoSize = 40;  // bytes of the info header written (zero-padded beyond 40)
  // 0x00RRGGBB palette entries, written blue, green, red, 0.
  std::vector<u32> palette;
  // Top-down, width * |height| values: palette indices, or 0xRRGGBB for 24
  // and 32 bits, or the raw u16 for 16 bits. Missing values are 0.
  std::vector<u32> pixels;
  i64 dataOffsetDelta = 0;  // added to the true pixel offset
  bool zeroFileSize = false;
  char magic1 = 'M';
  u32 truncateTo = 0;     // keep only this many bytes (0: all)
  bool writeRows = true;  // false: the header and palette only
};

inline std::vector<u8> MakeBmp(const BmpLayout& s) {
  const u32 rows = static_cast<u32>(s.height < 0 ? -s.height : s.height);
  const u32 width = static_cast<u32>(s.width > 0 ? s.width : 0);
  const u64 rowBytes = ((static_cast<u64>(width) * s.bitCount + 31) >> 5) * 4;
  const u32 paletteBytes = static_cast<u32>(s.palette.size()) * 4;
  const u32 dataOffset = static_cast<u32>(14 + s.infoSize + paletteBytes + s.dataOffsetDelta);
  const u32 fileSize = static_cast<u32>(14 + s.infoSize + paletteBytes + rowBytes * rows);

  std::vector<u8> v;
  v.push_back('B');
  v.push_back(static_cast<u8>(s.magic1));
  Put32(&v, s.zeroFileSize ? 0 : fileSize);
  Put32(&v, 0);
  Put32(&v, dataOffset);
  std::vector<u8> info;
  Put32(&info, s.infoSize);
  Put32(&info, static_cast<u32>(s.width));
  Put32(&info, static_cast<u32>(s.height));
  Put16(&info, 1);
  Put16(&info, s.bitCount);
  Put32(&info, s.compression);
  Put32(&info, static_cast<u32>(rowBytes * rows));
  Put32(&info, 2835);
  Put32(&info, 2835);
  Put32(&info, static_cast<u32>(s.colorsUsed));
  Put32(&info, 0);
  info.resize(s.infoSize > info.size() ? s.infoSize : info.size(), 0);
  if (s.infoSize < 40) info.resize(s.infoSize);
  v.insert(v.end(), info.begin(), info.end());
  for (u32 e : s.palette) {
    v.push_back(static_cast<u8>(e));
    v.push_back(static_cast<u8>(e >> 8));
    v.push_back(static_cast<u8>(e >> 16));
    v.push_back(0);
  }
  for (i64 extra = s.dataOffsetDelta; extra > 0; --extra) v.push_back(0xEE);
  // Rows bottom-up.
  for (u32 r = 0; s.writeRows && r < rows; ++r) {
    const u32 y = rows - 1 - r;
    std::vector<u8> row(static_cast<size_t>(rowBytes), 0);
    for (u32 x = 0; x < width; ++x) {
      const size_t i = static_cast<size_t>(y) * width + x;
      const u32 p = i < s.pixels.size() ? s.pixels[i] : 0;
      switch (s.bitCount) {
        case 1:
          if (p & 1) row[x / 8] |= static_cast<u8>(0x80 >> (x % 8));
          break;
        case 4:
          row[x / 2] |= static_cast<u8>((x % 2) == 0 ? (p & 15) << 4 : (p & 15));
          break;
        case 8:
          row[x] = static_cast<u8>(p);
          break;
        case 16:
          row[x * 2] = static_cast<u8>(p);
          row[x * 2 + 1] = static_cast<u8>(p >> 8);
          break;
        case 24:
          row[x * 3] = static_cast<u8>(p);
          row[x * 3 + 1] = static_cast<u8>(p >> 8);
          row[x * 3 + 2] = static_cast<u8>(p >> 16);
          break;
        case 32:
          row[x * 4] = static_cast<u8>(p);
          row[x * 4 + 1] = static_cast<u8>(p >> 8);
          row[x * 4 + 2] = static_cast<u8>(p >> 16);
          row[x * 4 + 3] = static_cast<u8>(p >> 24);
          break;
        default:
          break;
      }
    }
    v.insert(v.end(), row.begin(), row.end());
  }
  if (s.truncateTo != 0 && s.truncateTo < v.size()) v.resize(s.truncateTo);
  return v;
}

// A PNG through libpng's write API. colorType: PNG_COLOR_TYPE_RGB (pixels
// 0xRRGGBB), PNG_COLOR_TYPE_RGB_ALPHA (0xAARRGGBB) or PNG_COLOR_TYPE_PALETTE
// (indices into palette, 0x00RRGGBB, with optional tRNS alphas).
struct PngLayout {
  u32 width = 1;
  u32 height = 1;
  int colorType = PNG_COLOR_TYPE_RGB;
  int bitDepth = 8;
  std::vector<u32> pixels;  // top-down
  std::vector<u32> palette;
  std::vector<u8> trns;
};

inline void PngWriteToVector(png_structp png, png_bytep data, png_size_t n) {
  auto* out = static_cast<std::vector<u8>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + n);
}

inline void PngFlushNothing(png_structp) {}

inline std::vector<u8> MakePng(const PngLayout& s) {
  std::vector<u8> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return {};
  }
  png_set_write_fn(png, &out, PngWriteToVector, PngFlushNothing);
  png_set_IHDR(png, info, s.width, s.height, s.bitDepth, s.colorType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  std::vector<png_color> plte;
  if (s.colorType == PNG_COLOR_TYPE_PALETTE) {
    for (u32 e : s.palette) {
      plte.push_back(
          png_color{static_cast<png_byte>(e >> 16), static_cast<png_byte>(e >> 8), static_cast<png_byte>(e)});
    }
    png_set_PLTE(png, info, plte.data(), static_cast<int>(plte.size()));
    if (!s.trns.empty()) {
      png_set_tRNS(png, info, const_cast<png_bytep>(s.trns.data()), static_cast<int>(s.trns.size()), nullptr);
    }
  }
  png_write_info(png, info);
  const u32 channels = s.colorType == PNG_COLOR_TYPE_RGB ? 3 : s.colorType == PNG_COLOR_TYPE_RGB_ALPHA ? 4 : 1;
  std::vector<u8> row;
  for (u32 y = 0; y < s.height; ++y) {
    row.assign((s.width * channels * s.bitDepth + 7) / 8, 0);
    for (u32 x = 0; x < s.width; ++x) {
      const size_t i = static_cast<size_t>(y) * s.width + x;
      const u32 p = i < s.pixels.size() ? s.pixels[i] : 0;
      if (channels == 3) {
        row[x * 3] = static_cast<u8>(p >> 16);
        row[x * 3 + 1] = static_cast<u8>(p >> 8);
        row[x * 3 + 2] = static_cast<u8>(p);
      } else if (channels == 4) {
        row[x * 4] = static_cast<u8>(p >> 16);
        row[x * 4 + 1] = static_cast<u8>(p >> 8);
        row[x * 4 + 2] = static_cast<u8>(p);
        row[x * 4 + 3] = static_cast<u8>(p >> 24);
      } else if (s.bitDepth == 8) {
        row[x] = static_cast<u8>(p);
      } else {  // 4 bits
        row[x / 2] |= static_cast<u8>((x % 2) == 0 ? (p & 15) << 4 : (p & 15));
      }
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

// An array input stream that keeps its bytes.
class CByteStream : public CArrayInputStream {
 public:
  explicit CByteStream(std::vector<u8> bytes) : m_bytes(std::move(bytes)) {
    if (!m_bytes.empty()) Open(m_bytes.data(), static_cast<u32>(m_bytes.size()));
  }
  const std::vector<u8>& Bytes() const { return m_bytes; }

 private:
  std::vector<u8> m_bytes;
};

}  // namespace rstest
