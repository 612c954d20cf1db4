// The PNG loader of the pixel buffers, decoding through libpng: 8-bit
// truecolour with or without alpha and 4- or 8-bit palette images, not
// interlaced. Rows are decoded one at a time into one row buffer and
// converted into the buffer by an image-row blit operation.
//
// libpng reports errors by longjmp to the setjmp point of the decode. The
// frame that calls setjmp (DecodePng) and the read callback hold no C++
// objects with destructors, and every value that must survive a jump lives
// in the PngJob reached through a pointer; the work that needs C++ objects
// (format choice, sizing, row conversion) runs in separate functions that
// make no libpng call.
#include <png.h>

#include <csetjmp>
#include <cstdlib>
#include <cstring>

#include "BlitUtil.h"
#include "CArrayInputStream.h"
#include "CInputStream.h"
#include "CRenderSurfaceBuffer.h"
#include "Debug.h"
#include "ImageLoader.h"
#include "RSBFormat.h"

namespace {

constexpr u32 kReadBufferBytes = 512;
constexpr u32 kSignatureBytes = 8;

// The byte reader installed as libpng's read function: a 512-byte buffer
// whose unread bytes sit at its end.
struct PngByteReader {
  CInputStream* in;
  u32 unread;
  u8 buffer[kReadBufferBytes];
};

// Everything the decode keeps across a possible longjmp (trivially
// destructible, reached through a pointer).
struct PngJob {
  CRenderSurfaceBuffer* buffer;
  u32* scratchPalette;
  u32** palette;
  const ImageSourceDesc* source;
  i32 pitchMode;
  i16 pitch;
  void* pixels;

  png_structp png;
  png_infop info;
  PngByteReader reader;
  u8* row;
  u32 rowBytes;

  // Image.
  u32 width;
  u32 height;
  int bitDepth;
  int colorType;
  int interlace;

  // Conversion.
  u32 srcFormat;
  u8 useColorKey;
  u32 colorKey;
  u32* pal;
  u32 paletteCount;
  BlitStreamFn op;
};

// Every reason the decode is abandoned goes through png_error (libpng's own
// errors too), which ends here and jumps back to DecodePng.
[[noreturn]] void PngErrorFn(png_structp png, png_const_charp /*message*/) { png_longjmp(png, 1); }

void PngWarningFn(png_structp /*png*/, png_const_charp /*message*/) {}

// The largest block a decode may ask for: a decoded row of the widest image
// the loader accepts is under 256 KiB, so anything near this is a damaged
// chunk length.
constexpr png_alloc_size_t kMaxPngAllocation = 16u << 20;

// A request over the limit fails, which libpng turns into an error.
png_voidp PngMallocFn(png_structp /*png*/, png_alloc_size_t size) {
  return size <= kMaxPngAllocation ? std::malloc(size) : nullptr;
}
void PngFreeFn(png_structp /*png*/, png_voidp p) { std::free(p); }

// Delivers n bytes or stops the decode: a short read is an error.
void PngReadFn(png_structp png, png_bytep dst, png_size_t n) {
  PngByteReader* bi = static_cast<PngByteReader*>(png_get_io_ptr(png));
  const u32 take = n < bi->unread ? static_cast<u32>(n) : bi->unread;
  if (take != 0) {
    std::memcpy(dst, bi->buffer + kReadBufferBytes - bi->unread, take);
    bi->unread -= take;
    dst += take;
    n -= take;
  }
  if (n == 0) return;
  if (n < kReadBufferBytes) {
    const u32 available = bi->in->Available();
    const u32 fill = available < kReadBufferBytes ? available : kReadBufferBytes;
    bi->in->Read(bi->buffer + kReadBufferBytes - fill, fill);
    if (bi->in->GetFail()) png_error(png, "stream failed");
    bi->unread = fill;
    const u32 more = n < fill ? static_cast<u32>(n) : fill;
    std::memcpy(dst, bi->buffer + kReadBufferBytes - bi->unread, more);
    bi->unread -= more;
    n -= more;
  } else {
    const u32 available = bi->in->Available();
    const u32 more = n < available ? static_cast<u32>(n) : available;
    bi->in->Read(dst, more);
    if (bi->in->GetFail()) png_error(png, "stream failed");
    n -= more;
  }
  if (n != 0) png_error(png, "short read");
}

// Checks the header, chooses the formats and the palette, sizes the buffer
// and finds the row operation. No libpng call that can fail is made here
// (the values were read before).
bool PreparePng(PngJob* job, png_bytep trnsAlpha, int trnsCount, png_color_16p trnsColor, png_colorp plte,
                int plteCount) {
  CRenderSurfaceBuffer* const b = job->buffer;
  const ImageSourceDesc& source = *job->source;

  if (job->interlace != PNG_INTERLACE_NONE) return false;
  if (job->width == 0 || job->height == 0 || job->width > CRenderSurfaceBuffer::kMaxImageDimension ||
      job->height > CRenderSurfaceBuffer::kMaxImageDimension) {
    return false;
  }
  ASSERT_TEXT(job->bitDepth <= 8, "srcInfo_bitDepth <= 8");
  if (job->bitDepth > 8) return false;

  u32 colorKind;
  u32 channels;
  switch (job->colorType) {
    case PNG_COLOR_TYPE_RGB:
      colorKind = PngColorKind_Truecolor;
      channels = 3;
      break;
    case PNG_COLOR_TYPE_RGB_ALPHA:
      colorKind = PngColorKind_TruecolorAlpha;
      channels = 4;
      break;
    case PNG_COLOR_TYPE_PALETTE:
      colorKind = PngColorKind_Palette;
      channels = 1;
      break;
    default:  // greyscale with or without alpha
      return false;
  }
  // Packed rows: the depth divides 8. The depth itself is checked below.
  if (job->bitDepth < 8 && 8 % job->bitDepth != 0) return false;
  const u32 rowBytes = job->bitDepth < 8 ? (job->width * u32(job->bitDepth) + 7) / 8
                                         : job->width * (u32(job->bitDepth) / 8) * channels;
  if (job->rowBytes == 0) {
    ASSERT_TEXT(job->rowBytes != 0, "rowSize");
    return false;
  }
  if (job->rowBytes != rowBytes) return false;

  // tRNS.
  u8 red = 0, green = 0, blue = 0;
  u32 count = trnsCount > 0 ? u32(trnsCount) : 0;
  if (colorKind != PngColorKind_Palette) {
    trnsAlpha = nullptr;
    if (count != 0) {
      ASSERT_TEXT(count == 1, "num_trans == 1");
      if (trnsColor != nullptr) {
        red = static_cast<u8>(trnsColor->red);
        green = static_cast<u8>(trnsColor->green);
        blue = static_cast<u8>(trnsColor->blue);
      }
    }
  } else if (count > CRenderSurfaceBuffer::kPaletteEntries) {
    count = CRenderSurfaceBuffer::kPaletteEntries;
  }

  job->useColorKey = source.m_useColorKey;
  job->colorKey = source.m_colorKey;
  u32 alphaKind = PngAlphaKind_None;
  if (!ChoosePngFormats(&b->m_format, source, colorKind, u32(job->bitDepth), &job->useColorKey, &job->colorKey,
                        trnsAlpha, red, green, blue, count, &job->srcFormat, &alphaKind)) {
    return false;
  }
  if (b->m_format == 0) return false;

  // Palette: the scratch palette, one allocated for the caller, or the
  // caller's own, used as it stands. Palettes made here have 256 entries;
  // entries the image does not give are opaque black.
  job->pal = nullptr;
  job->paletteCount = 0;
  if (colorKind == PngColorKind_Palette) {
    if (plte == nullptr || plteCount <= 0) return false;
    bool fill = true;
    job->pal = job->scratchPalette;
    job->paletteCount = CRenderSurfaceBuffer::kPaletteEntries;
    if (job->palette != nullptr) {
      if (*job->palette == nullptr) {
        if (RSBFormat_IsPalette(b->m_format)) {
          *job->palette = static_cast<u32*>(std::malloc(CRenderSurfaceBuffer::kPaletteEntries * sizeof(u32)));
          if (*job->palette == nullptr) return false;
          job->pal = *job->palette;
        }
      } else {
        job->pal = *job->palette;
        job->paletteCount = source.m_paletteCount;
        fill = false;
      }
    }
    if (fill) {
      const u32 entries = plteCount < int(CRenderSurfaceBuffer::kPaletteEntries) ? u32(plteCount)
                                                                                 : CRenderSurfaceBuffer::kPaletteEntries;
      const u32 key = job->colorKey & 0xFFFFFF;
      for (u32 i = 0; i < CRenderSurfaceBuffer::kPaletteEntries; ++i) {
        if (i >= entries) {
          job->pal[i] = 0xFF000000u;
          continue;
        }
        const u32 rgb = u32(plte[i].red) << 16 | u32(plte[i].green) << 8 | plte[i].blue;
        const u32 alpha = (trnsAlpha != nullptr && i < count) ? trnsAlpha[i] : 0xFF;
        const bool transparent = alpha == 0 || (job->useColorKey != 0 && rgb == key);
        job->pal[i] = transparent ? 0x00FF00FFu : alpha << 24 | rgb;
      }
    }
    if (job->useColorKey != 0) job->colorKey = 0xFF00FF;
  }
  // A palette buffer carries the transparency in its palette.
  if (RSBFormat_IsPalette(b->m_format)) job->useColorKey = 0;

  // Buffer: sized, zero-filled, then cleared to the key colour where the
  // format has a fill operation; pixels the key skips keep that value.
  if (!b->SizeForImage(job->width, job->height, job->source->m_transpose != 0, job->pitchMode, job->pitch,
                       job->pixels, true)) {
    return false;
  }
  const u32 clearColor = 0x00FF00FF;
  b->Clear(RSBFormat_A8R8G8B8, &clearColor);

  BlitOpDesc query;
  query.m_srcFormat = job->srcFormat;
  query.m_dstFormat = b->m_format;
  query.m_colorKeyMode = job->useColorKey ? BlitColorKey_Either : BlitColorKey_Off;
  query.m_alphaTest = 0;
  query.m_blendMode = BlitBlend_None;
  query.m_kind = BlitKind_Stream;
  if (!FindBlitOp(&query)) return false;
  job->op = query.m_op.AsStream();
  return job->op != nullptr;
}

// Converts decoded row r (in job->row) into the buffer.
void ConvertPngRow(PngJob* job, u32 r) {
  CRenderSurfaceBuffer* const b = job->buffer;
  const ImageSourceDesc& source = *job->source;

  // Truecolour samples arrive red first; the row operations read blue first.
  if (job->colorType == PNG_COLOR_TYPE_RGB || job->colorType == PNG_COLOR_TYPE_RGB_ALPHA) {
    const u32 step = job->colorType == PNG_COLOR_TYPE_RGB_ALPHA ? 4 : 3;
    u8* p = job->row;
    for (u32 x = 0; x < job->width; ++x, p += step) {
      const u8 t = p[0];
      p[0] = p[2];
      p[2] = t;
    }
  }

  CArrayInputStream ain;
  ain.Open(job->row, job->rowBytes);
  ASSERT_TEXT(!ain.GetFail(), "!ain.GetFail()");

  BlitStreamDesc desc;
  desc.m_pStream = &ain;
  desc.m_rowPadding = 0;
  desc.m_pPalette = job->pal;
  desc.m_paletteCount = job->paletteCount;
  desc.m_dstPitch = b->m_pitch;
  desc.m_width = static_cast<i32>(job->width);
  desc.m_height = 1;
  desc.m_colorKey = job->colorKey;
  desc.m_useColorKey = job->useColorKey;
  desc.m_transpose = source.m_transpose;
  const u32 bytesPerPixel = b->m_format & 31;
  if (!source.m_transpose) {
    desc.m_flipH = source.m_flipH;
    desc.m_flipV = 0;
    const u32 y = source.m_flipV ? job->height - 1 - r : r;
    desc.m_pDst = b->m_pFirstRow + static_cast<i64>(y) * b->m_pitch;
  } else {
    desc.m_flipH = 0;
    desc.m_flipV = source.m_flipV;
    const u32 x = source.m_flipH ? job->height - 1 - r : r;
    desc.m_pDst = b->m_pFirstRow + static_cast<i64>(x) * bytesPerPixel;
  }
  job->op(&desc);
  ain.Close();
}

// The libpng part of the decode. Holds no C++ objects: libpng errors
// longjmp back to the setjmp below.
bool DecodePng(PngJob* job) {
  job->png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, nullptr, PngErrorFn, PngWarningFn, nullptr, PngMallocFn,
                                      PngFreeFn);
  if (job->png == nullptr) return false;
  job->info = png_create_info_struct(job->png);
  if (job->info == nullptr) {
    png_destroy_read_struct(&job->png, nullptr, nullptr);
    return false;
  }
  if (setjmp(png_jmpbuf(job->png)) != 0) {
    std::free(job->row);
    job->row = nullptr;
    png_destroy_read_struct(&job->png, &job->info, nullptr);
    return false;
  }

  png_set_read_fn(job->png, &job->reader, PngReadFn);
  png_set_user_limits(job->png, CRenderSurfaceBuffer::kMaxImageDimension, CRenderSurfaceBuffer::kMaxImageDimension);
  // Ancillary chunks are read whole: a damaged length must not become a
  // gigabyte allocation.
  png_set_chunk_malloc_max(job->png, kMaxPngAllocation);

  png_byte signature[kSignatureBytes];
  PngReadFn(job->png, signature, kSignatureBytes);
  if (png_sig_cmp(signature, 0, kSignatureBytes) != 0) png_error(job->png, "not a PNG");
  png_set_sig_bytes(job->png, kSignatureBytes);
  png_read_info(job->png, job->info);
  png_read_update_info(job->png, job->info);
  {
    png_uint_32 w = 0, h = 0;
    png_get_IHDR(job->png, job->info, &w, &h, &job->bitDepth, &job->colorType, &job->interlace, nullptr, nullptr);
    job->width = w;
    job->height = h;
  }
  job->rowBytes = static_cast<u32>(png_get_rowbytes(job->png, job->info));

  {
    png_bytep trnsAlpha = nullptr;
    int trnsCount = 0;
    png_color_16p trnsColor = nullptr;
    if (png_get_valid(job->png, job->info, PNG_INFO_tRNS) != 0) {
      png_get_tRNS(job->png, job->info, &trnsAlpha, &trnsCount, &trnsColor);
    }
    png_colorp plte = nullptr;
    int plteCount = 0;
    if (job->colorType == PNG_COLOR_TYPE_PALETTE) png_get_PLTE(job->png, job->info, &plte, &plteCount);
    if (!PreparePng(job, trnsAlpha, trnsCount, trnsColor, plte, plteCount)) png_error(job->png, "not supported");
  }

  job->row = static_cast<u8*>(std::malloc(job->rowBytes));
  if (job->row == nullptr) png_error(job->png, "out of memory");
  for (u32 r = 0; r < job->height; ++r) {
    png_read_row(job->png, job->row, nullptr);
    ConvertPngRow(job, r);
  }

  std::free(job->row);
  job->row = nullptr;
  png_destroy_read_struct(&job->png, &job->info, nullptr);
  return true;
}

}  // namespace

bool CRenderSurfaceBuffer::LoadPng(u32* scratchPalette, u32** palette, const ImageSourceDesc* source, i32 pitchMode,
                                   i16 pitch, void* pixels) {
  if (source == nullptr || source->m_stream == nullptr || scratchPalette == nullptr) return false;
  source->m_stream->SetByteSwap(true);

  PngJob job;
  std::memset(&job, 0, sizeof job);
  job.buffer = this;
  job.scratchPalette = scratchPalette;
  job.palette = palette;
  job.source = source;
  job.pitchMode = pitchMode;
  job.pitch = pitch;
  job.pixels = pixels;
  job.reader.in = source->m_stream;
  job.reader.unread = 0;
  return DecodePng(&job);
}
