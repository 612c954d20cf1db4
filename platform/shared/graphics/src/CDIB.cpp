#include "CDIB.h"

#include <new>

#include "CInputStream.h"
#include "Debug.h"

namespace {

// Skips n bytes when n is not negative; a negative n is a corrupt offset.
// Skipping more than the stream holds fails the stream.
void SkipForward(CInputStream& stream, i64 n) {
  ASSERT_TEXT(n >= 0, "skip >= 0");
  if (n > 0) stream.Skip(n > 0xFFFFFFFFll ? 0xFFFFFFFFu : static_cast<u32>(n));
}

bool IsStoredBitCount(u32 bitCount) {
  return bitCount == 1 || bitCount == 4 || bitCount == 8 || bitCount == 16 || bitCount == 24 || bitCount == 32;
}

}  // namespace

CDIB::CDIB()
    : m_memMgmt(ExternallyManaged), m_pitch(0), m_pPalette(nullptr), m_paletteBytes(0), m_pTopRow(nullptr) {}

CDIB::~CDIB() { Clear(); }

u64 CDIB::StoredRowBytes(i32 width, u32 bitCount) {
  if (width <= 0) return 0;
  return ((static_cast<u64>(width) * bitCount + 31) >> 5) * 4;
}

bool CDIB::ReadHeader(CInputStream& stream, BmpHeader& header) {
  if (stream.Available() == 0) return false;
  header.m_magic[0] = stream.ReadUInt8();
  header.m_magic[1] = stream.ReadUInt8();
  if (header.m_magic[0] != 'B' || header.m_magic[1] != 'M') return false;
  header.m_fileSize = stream.ReadUInt32();
  stream.Skip(4);
  header.m_dataOffset = stream.ReadUInt32();
  header.m_infoSize = stream.ReadUInt32();
  header.m_width = stream.ReadInt32();
  header.m_height = stream.ReadInt32();
  header.m_planes = stream.ReadUInt16();
  header.m_bitCount = stream.ReadUInt16();
  header.m_compression = stream.ReadUInt32();
  header.m_imageSize = stream.ReadUInt32();
  header.m_xPelsPerMeter = stream.ReadInt32();
  header.m_yPelsPerMeter = stream.ReadInt32();
  header.m_colorsUsed = stream.ReadInt32();
  header.m_colorsImportant = stream.ReadInt32();
  header.m_paletteOffset = header.m_infoSize + BmpHeader::kFileHeaderBytes;
  if (header.m_bitCount > 8) {
    const bool masks =
        (header.m_bitCount == 16 || header.m_bitCount == 32) && header.m_compression == BmpCompression_BitFields;
    header.m_paletteBytes = masks ? 12 : 0;
  } else {
    const u32 entries = header.m_colorsUsed != 0 ? static_cast<u32>(header.m_colorsUsed) : (1u << header.m_bitCount);
    header.m_paletteBytes = 4u * entries;
  }
  if (stream.GetFail()) return false;
  return header.m_fileSize != 0;
}

bool CDIB::Load(CInputStream& stream) {
  const u32 available = stream.Available();
  Clear();
  if (available == 0) return false;
  m_memMgmt = Owned;
  if (LoadContents(stream)) return true;
  Clear();
  return false;
}

bool CDIB::LoadContents(CInputStream& stream) {
  if (!ReadHeader(stream, m_header)) return false;

  // What the object can hold: a bottom-up image of a stored bit count with a
  // sane palette size, behind a complete info header.
  const BmpHeader& h = m_header;
  if (h.m_width <= 0 || h.m_height <= 0) return false;
  if (!IsStoredBitCount(h.m_bitCount)) return false;
  // Rows as stored: plain, or with bit-field masks at 16 and 32 bits.
  const bool masks = h.m_compression == BmpCompression_BitFields && (h.m_bitCount == 16 || h.m_bitCount == 32);
  if (h.m_compression != BmpCompression_None && !masks) return false;
  if (h.m_infoSize < BmpHeader::kInfoHeaderBytes) return false;
  if (h.m_colorsUsed < 0) return false;
  if (h.m_bitCount <= 8 && static_cast<u32>(h.m_colorsUsed) > (1u << h.m_bitCount)) return false;

  const u64 rowBytes = StoredRowBytes(h.m_width, h.m_bitCount);
  if (rowBytes > 0x7FFFFFFFu) return false;
  const u64 pixelBytes = rowBytes * static_cast<u64>(h.m_height);
  m_pitch = -static_cast<i32>(rowBytes);

  // The palette lies right after the info header, whatever its size; the
  // rows lie at the data offset. Skips count from what was read so far.
  i64 position = BmpHeader::kHeaderBytes;
  if (h.m_paletteBytes != 0) {
    SkipForward(stream, static_cast<i64>(h.m_paletteOffset) - position);
    if (stream.GetFail() || h.m_paletteBytes > stream.Available()) return false;
    m_pPalette = new (std::nothrow) u8[h.m_paletteBytes];
    ASSERT_TEXT(m_pPalette != nullptr, "m_pPalette");
    if (m_pPalette == nullptr) return false;
    m_paletteBytes = h.m_paletteBytes;
    stream.Read(m_pPalette, m_paletteBytes);
    position = static_cast<i64>(h.m_paletteOffset) + m_paletteBytes;
  }
  SkipForward(stream, static_cast<i64>(h.m_dataOffset) - position);

  // The rows must all be in the stream: this also bounds the allocation.
  if (stream.GetFail() || pixelBytes > stream.Available()) return false;
  u8* pixels = new (std::nothrow) u8[static_cast<size_t>(pixelBytes)];
  if (pixels == nullptr) return false;
  m_pTopRow = pixels + rowBytes * static_cast<u64>(h.m_height - 1);
  stream.Read(pixels, static_cast<u32>(pixelBytes));
  return !stream.GetFail();
}

void CDIB::Clear() {
  if (m_memMgmt == Owned) {
    delete[] m_pPalette;
    if (m_pTopRow != nullptr) {
      // The block starts at the lowest address: the first row stored.
      delete[](m_pTopRow + static_cast<i64>(m_pitch) * (m_header.m_height - 1));
    }
  }
  m_memMgmt = ExternallyManaged;
  m_pitch = 0;
  m_pPalette = nullptr;
  m_paletteBytes = 0;
  m_pTopRow = nullptr;
}
