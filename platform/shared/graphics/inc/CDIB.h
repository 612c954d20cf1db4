#pragma once
// A device-independent bitmap: a Windows BMP image as it is stored (the two
// headers, the palette and the padded, bottom-up pixel rows) in memory of its
// own. It is the object behind the image resource kind; its header reader is
// shared with the BMP loader of the pixel buffers.
//
// Row y of the image (y = 0 the top row) lies at m_pTopRow + y * m_pitch; the
// pitch is always negative because the rows are stored bottom-up.
#include "CClass.h"
#include "SvTypes.h"

class CInputStream;

// The 14-byte file header and the 40-byte info header of a BMP, in file
// order, with two derived values.
struct BmpHeader {
  static constexpr u32 kFileHeaderBytes = 14;
  static constexpr u32 kInfoHeaderBytes = 40;
  // Bytes ReadHeader consumes.
  static constexpr u32 kHeaderBytes = kFileHeaderBytes + kInfoHeaderBytes;

  u8 m_magic[2] = {0, 0};  // 'B', 'M'
  u32 m_fileSize = 0;
  // 4 reserved bytes follow the file size in the file; they are skipped.
  u32 m_dataOffset = 0;    // file offset of the pixel rows
  u32 m_infoSize = 0;
  i32 m_width = 0;
  i32 m_height = 0;
  u16 m_planes = 0;
  u16 m_bitCount = 0;
  u32 m_compression = 0;
  u32 m_imageSize = 0;
  i32 m_xPelsPerMeter = 0;
  i32 m_yPelsPerMeter = 0;
  i32 m_colorsUsed = 0;
  i32 m_colorsImportant = 0;
  // Derived: file offset of the palette (m_infoSize + 14).
  u32 m_paletteOffset = 0;
  // Derived: palette bytes. Above 8 bits per pixel, 12 for 16- and 32-bit
  // images with bit-field masks (compression 3), else 0; at 8 bits or fewer,
  // 4 * (m_colorsUsed when non-zero, else 2 to the power m_bitCount).
  // Computed in unsigned arithmetic: a negative or huge m_colorsUsed gives a
  // value that no sane palette has, which the loaders refuse.
  u32 m_paletteBytes = 0;
};

// BMP compression codes.
constexpr u32 BmpCompression_None = 0;
constexpr u32 BmpCompression_BitFields = 3;

class CDIB : public CClass {
 public:
  // Who frees the palette and the pixels.
  enum MemMgmt : u32 {
    ExternallyManaged = 0,
    Owned = 1,
  };

  CDIB();
  // Clears (frees owned memory).
  ~CDIB() override;
  CDIB(const CDIB&) = delete;
  CDIB& operator=(const CDIB&) = delete;

  // Reads the two headers from the stream (little-endian) and derives the
  // palette offset and size. False when the stream is empty, the magic is not
  // "BM", the stream fails, or the file size is 0.
  static bool ReadHeader(CInputStream& stream, BmpHeader& header);

  // Clears, then loads a whole BMP from the stream. False, with the object
  // empty, for an empty stream, a header that is not a BMP, an image the
  // object cannot hold (width or height not above 0, a top-down image, a bit
  // count other than 1, 4, 8, 16, 24 and 32, a compression other than none
  // (or bit-field masks at 16 and 32 bits), a colours-used count outside 0 to
  // 2 to the power bit count, an info header shorter than 40 bytes), a
  // palette or pixel block larger than what the stream still holds, a failed
  // allocation, or a stream failure. Offsets that point backwards are the
  // assertion "skip >= 0" (nothing is skipped).
  bool Load(CInputStream& stream);

  // Frees the palette and the pixels when owned; then externally managed,
  // with pitch, palette, palette size and top row cleared.
  void Clear();

  const BmpHeader& GetHeader() const { return m_header; }
  i32 GetWidth() const { return m_header.m_width; }
  i32 GetHeight() const { return m_header.m_height; }
  i32 GetPitch() const { return m_pitch; }
  const u8* GetPalette() const { return m_pPalette; }
  u32 GetPaletteBytes() const { return m_paletteBytes; }
  // Row y (0 = top); no bounds check.
  u8* GetRow(i32 y) const { return m_pTopRow + static_cast<i64>(y) * m_pitch; }
  // Bytes of one stored row: ((width * bit count + 31) >> 5) * 4.
  static u64 StoredRowBytes(i32 width, u32 bitCount);

  u32 m_memMgmt;
  BmpHeader m_header;
  i32 m_pitch;           // minus the stored row size
  u8* m_pPalette;        // palette as stored: blue, green, red, reserved per entry
  u32 m_paletteBytes;
  u8* m_pTopRow;         // the image's top row: the last row stored

 private:
  // The steps of Load after the object was cleared; false leaves what was
  // allocated for Load's Clear.
  bool LoadContents(CInputStream& stream);
};
