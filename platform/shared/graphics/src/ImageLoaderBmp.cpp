// The BMP loader of the pixel buffers: uncompressed 4-, 8- and 24-bit
// bottom-up images with the 40-byte info header.
#include <cstdlib>
#include <cstring>

#include "BlitUtil.h"
#include "CDIB.h"
#include "CInputStream.h"
#include "CRenderSurfaceBuffer.h"
#include "Debug.h"
#include "ImageLoader.h"
#include "RSBFormat.h"

namespace {

u32 Le32(const u8* p) { return u32(p[0]) | u32(p[1]) << 8 | u32(p[2]) << 16 | u32(p[3]) << 24; }

// Reads the headers (the bitmap's own header reader) and checks what this
// loader converts: the 40-byte info header, a positive size within the image
// limit, 4, 8 or 24 bits a pixel, no compression and at most 256 palette
// entries.
bool ReadBmpHeaders(CInputStream* in, BmpHeader* h) {
  in->SetByteSwap(false);  // BMP fields are little-endian
  if (!CDIB::ReadHeader(*in, *h)) return false;
  if (h->m_infoSize != BmpHeader::kInfoHeaderBytes) return false;
  // Top-down images (negative height) are not supported.
  if (h->m_width <= 0 || h->m_height <= 0) return false;
  if (u32(h->m_width) > CRenderSurfaceBuffer::kMaxImageDimension ||
      u32(h->m_height) > CRenderSurfaceBuffer::kMaxImageDimension) {
    return false;
  }
  if (h->m_compression != BmpCompression_None) return false;
  if (h->m_bitCount != 4 && h->m_bitCount != 8 && h->m_bitCount != 24) return false;
  if (h->m_bitCount <= 8 &&
      (h->m_colorsUsed < 0 || u32(h->m_colorsUsed) > CRenderSurfaceBuffer::kPaletteEntries)) {
    return false;
  }
  return true;
}

}  // namespace

bool CRenderSurfaceBuffer::LoadBmp(u32* scratchPalette, u32** palette, const ImageSourceDesc* source, i32 pitchMode,
                                   i16 pitch, void* pixels) {
  if (source == nullptr || source->m_stream == nullptr || scratchPalette == nullptr) return false;
  CInputStream* const in = source->m_stream;

  BmpHeader h;
  if (!ReadBmpHeaders(in, &h)) return false;

  // Rows: packed pixels, stored padded to 4 bytes.
  const u32 width = u32(h.m_width);
  const u32 height = u32(h.m_height);
  const u32 rowBytes = h.m_bitCount < 8 ? (width * h.m_bitCount + 7) / 8 : width * (h.m_bitCount / 8u);
  const u32 storedRowBytes = (rowBytes + 3) & ~3u;
  const u32 rowPadding = storedRowBytes - rowBytes;

  const u32 srcFormat = BmpSourceFormat(h.m_bitCount, h.m_paletteBytes);
  if (srcFormat == 0) return false;
  const bool useColorKey = source->m_useColorKey != 0;
  if (m_format == 0) {
    m_format = ChooseImageBufferFormat(*source, srcFormat, useColorKey);
    if (m_format == 0) return false;
  }

  // Palette: the scratch palette, one allocated for the caller, or the
  // caller's own, used as it stands. Palettes made here have 256 entries
  // (indexes reach 255); entries the file does not give are opaque black.
  u32* pal = nullptr;
  u32 paletteCount = kPaletteEntries;
  if (h.m_paletteBytes != 0) {
    bool fill = true;
    pal = scratchPalette;
    if (palette != nullptr) {
      if (*palette == nullptr) {
        if (RSBFormat_IsPalette(m_format)) {
          *palette = static_cast<u32*>(std::malloc(kPaletteEntries * sizeof(u32)));
          if (*palette == nullptr) return false;
          pal = *palette;
        }
      } else {
        pal = *palette;
        paletteCount = source->m_paletteCount;
        fill = false;
      }
    }
    if (fill) {
      u8 raw[kPaletteEntries * 4];
      in->Read(raw, h.m_paletteBytes);
      if (in->GetFail()) return false;
      const u32 entries = h.m_paletteBytes / 4;
      const bool setAlpha =
          useColorKey || m_format == RSBFormat_P16X8R8G8B8 || m_format == RSBFormat_P256X8R8G8B8;
      const u32 key = source->m_colorKey & 0xFFFFFF;
      for (u32 i = 0; i < kPaletteEntries; ++i) {
        if (i >= entries) {
          pal[i] = 0xFF000000u;
          continue;
        }
        u32 entry = Le32(raw + 4 * i);
        if (useColorKey && (entry & 0xFFFFFF) == key) {
          entry = 0x00FF00FF;
        } else if (setAlpha) {
          entry |= 0xFF000000u;
        }
        pal[i] = entry;
      }
    } else {
      in->Skip(h.m_paletteBytes);
      if (in->GetFail()) return false;
    }
  }

  // Forward to the pixel rows; they must all be there.
  const i64 skip = i64(h.m_dataOffset) - i64(BmpHeader::kHeaderBytes + h.m_paletteBytes);
  if (skip < 0 || skip > i64(in->Available())) return false;
  in->Skip(static_cast<u32>(skip));
  if (in->GetFail() || u64(in->Available()) < u64(storedRowBytes) * height) return false;

  if (!SizeForImage(width, height, source->m_transpose != 0, pitchMode, pitch, pixels, true)) return false;

  // A palette buffer carries the transparency in its palette: its indexes are
  // copied whatever the key.
  const bool keyRows = useColorKey && !RSBFormat_IsPalette(m_format);
  BlitOpDesc query;
  query.m_srcFormat = srcFormat;
  query.m_dstFormat = m_format;
  query.m_colorKeyMode = keyRows ? BlitColorKey_Either : BlitColorKey_Off;
  query.m_alphaTest = 0;
  query.m_blendMode = BlitBlend_None;
  query.m_kind = BlitKind_Stream;
  if (!FindBlitOp(&query) || query.m_op.AsStream() == nullptr) return false;

  // Rows are stored bottom-up: stored row y is image row height - 1 - y. The
  // conversion starts at the image's last row in the buffer and walks the
  // rows backwards, whatever the buffer's own layout; row r of the image is
  // always buffer row r (m_pFirstRow + r * m_pitch). Transposed, the stored
  // order and the backward walk both mirror, so both flips are inverted.
  const u32 lastRow = (source->m_transpose ? width : height) - 1;
  BlitStreamDesc desc;
  desc.m_pStream = in;
  desc.m_rowPadding = rowPadding;
  desc.m_pPalette = pal;
  desc.m_paletteCount = pal != nullptr ? paletteCount : 0;
  desc.m_dstPitch = static_cast<i16>(-m_pitch);
  desc.m_pDst = m_pFirstRow + static_cast<i64>(lastRow) * m_pitch;
  desc.m_width = h.m_width;
  desc.m_height = h.m_height;
  desc.m_colorKey = source->m_colorKey;
  desc.m_useColorKey = keyRows ? 1 : 0;
  desc.m_transpose = source->m_transpose;
  desc.m_flipH = source->m_flipH;
  desc.m_flipV = source->m_flipV;
  if (source->m_transpose) {
    desc.m_flipH = !source->m_flipH;
    desc.m_flipV = !source->m_flipV;
  }
  query.m_op(&desc);
  // Damaged data (an inflating stream that breaks off) is refused.
  return !in->GetFail();
}
