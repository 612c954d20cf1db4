// Pixel buffers: creation modes, pitch layouts, memory and clearing.
#include "CRenderSurfaceBuffer.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "BlitUtil.h"
#include "Debug.h"
#include "RSBFormat.h"

// Values above 65536 give 0, while 0 and 1 come back unchanged; otherwise p doubles until it
// reaches the value, so 300 gives 512 and 256 stays 256.
u32 NextPowerOfTwo(u32 value) {
  if (value > 0x10000u) return 0;
  if (value <= 1) return value;
  u32 p = 1;
  while (p < value) p <<= 1;
  return p;
}

namespace {

// Promotes both sides to powers of two; false when a promoted side no longer
// fits the 16-bit sizes (a side above 32768 becomes 65536).
bool PromoteSides(u32* width, u32* height) {
  *width = NextPowerOfTwo(*width);
  *height = NextPowerOfTwo(*height);
  return *width <= CRenderSurfaceBuffer::kMaxImageDimension && *height <= CRenderSurfaceBuffer::kMaxImageDimension;
}

}  // namespace

// The transform value picks a row of kFlags that sets all three flags together; row 3, for
// example, transposes without flipping. A null desc or a value past the last enum entry leaves
// desc untouched and returns false.
bool ApplySourceImageStreamTransform(ImageSourceDesc* desc, u32 transform) {
  // {transpose, flipH, flipV} for each value.
  static const u8 kFlags[7][3] = {
      {0, 1, 0}, {0, 0, 1}, {0, 1, 1}, {1, 0, 0}, {1, 1, 0}, {1, 0, 1}, {1, 1, 1},
  };
  if (desc == nullptr || transform > SourceImageStreamTransform_TransposeFollowedByHorizontalAndVerticalFlip) {
    return false;
  }
  desc->m_transpose = kFlags[transform][0];
  desc->m_flipH = kFlags[transform][1];
  desc->m_flipV = kFlags[transform][2];
  return true;
}

// ---------------------------------------------------------------------------

CRenderSurfaceBuffer::CRenderSurfaceBuffer()
    : m_format(0), m_flags(0), m_pitch(0), m_width(0), m_height(0), m_pFirstRow(nullptr) {}

CRenderSurfaceBuffer::~CRenderSurfaceBuffer() { Release(); }

// With a negative pitch, m_pFirstRow is the highest-addressed row, so the block's base is
// pitch*(height-1) below it: pitch -40 and height 10 free first-360. Borrowed memory is never
// freed, but every field is reset either way; the result says whether anything was freed.
bool CRenderSurfaceBuffer::Release() {
  const bool owned = (m_flags & Flag_OwnsMemory) != 0 && m_pFirstRow != nullptr;
  if (owned) {
    u8* lowest = m_pFirstRow;
    if (m_pitch < 0 && m_height > 0) lowest += static_cast<i64>(m_pitch) * (m_height - 1);
    std::free(lowest);
  }
  m_pFirstRow = nullptr;
  m_format = 0;
  m_flags = 0;
  m_pitch = 0;
  m_width = 0;
  m_height = 0;
  return owned;
}

// The pointer is cleared first, so non-positive sizes or a failed allocation both leave it null.
// The byte count is multiplied in size_t, and zeroFill picks calloc over malloc.
bool CRenderSurfaceBuffer::Allocate(i32 bytesPerRow, i32 rows, bool zeroFill) {
  m_pFirstRow = nullptr;
  if (bytesPerRow > 0 && rows > 0) {
    const size_t bytes = static_cast<size_t>(bytesPerRow) * static_cast<size_t>(rows);
    void* p = zeroFill ? std::calloc(bytes, 1) : std::malloc(bytes);
    m_pFirstRow = static_cast<u8*>(p);
  }
  ASSERT(m_pFirstRow);
  return m_pFirstRow != nullptr;
}

// Moves the row pointer to the lowest address: pitch -40 and height 10 move it by 9*-40 = -360 and
// leave pitch 40.
void CRenderSurfaceBuffer::SetPositivePitch() {
  if (m_pFirstRow != nullptr && m_pitch < 0) {
    if (m_height > 0) m_pFirstRow += static_cast<i64>(m_height - 1) * m_pitch;
    m_pitch = static_cast<i16>(-m_pitch);
  }
}

// Moves the row pointer to the last row's address so rows run downward: pitch 40 and height 10
// move it by +360 and leave pitch -40.
void CRenderSurfaceBuffer::SetNegativePitch() {
  if (m_pFirstRow != nullptr && m_pitch > 0) {
    if (m_height > 0) m_pFirstRow += static_cast<i64>(m_height - 1) * m_pitch;
    m_pitch = static_cast<i16>(-m_pitch);
  }
}

// A plain buffer has one plane, so any index but 0 gives null.
u8* CRenderSurfaceBuffer::GetPlane(u32 index) const { return index == 0 ? m_pFirstRow : nullptr; }

bool CRenderSurfaceBuffer::Create(u32 format, u16 width, u16 height, bool promoteToPowerOfTwo, u32** palette,
                                  const ImageSourceDesc* source, i32 pitchMode, i16 pitch, void* pixels) {
  // Releasing first frees any earlier owned block. The path then tries borrowed pixels, then a
  // source image, then its own memory, in that order.
  Release();
  m_format = format;

  // Size.
  u32 w = width;
  u32 h = height;
  if (promoteToPowerOfTwo) {
    ASSERT_TEXT(!promoteToPowerOfTwo, "!widthAndHeightIsPromotedToNextPowOfTwo");
    if (!PromoteSides(&w, &h)) {
      Release();
      return false;
    }
    m_flags = static_cast<u16>(m_flags | Flag_PowerOfTwo);
  } else {
    m_flags = static_cast<u16>(m_flags & ~Flag_PowerOfTwo);
  }
  m_width = static_cast<u16>(w);
  m_height = static_cast<u16>(h);

  // Pitch. A row the signed 16-bit pitch cannot span is refused.
  const i64 rowBytes = static_cast<i64>(w) * (format & 31);
  if (format != 0 && w != 0 && h != 0) {
    if (rowBytes > kMaxRowBytes) {
      Release();
      return false;
    }
    // Both the positive and negative modes store the row size as a positive pitch; the sign is
    // applied later. Any other mode leaves the pitch at 0, which sends the call past the
    // borrowed-memory and own-memory paths.
    if (pitchMode == PitchMode_Positive || pitchMode == PitchMode_Negative) {
      m_pitch = static_cast<i16>(rowBytes);
    } else if (pitchMode == PitchMode_Explicit) {
      m_pitch = pitch;
    }
  }
  const i32 magnitude = m_pitch < 0 ? -static_cast<i32>(m_pitch) : m_pitch;

  // Borrowed memory.
  if (pixels != nullptr && w != 0 && h != 0 && m_pitch != 0) {
    // A borrowed block must have rows at least as wide as the pixels and within the signed 16-bit
    // range.
    if (magnitude < rowBytes || magnitude > kMaxRowBytes) {
      Release();
      return false;
    }
    m_pFirstRow = static_cast<u8*>(pixels);
    // Only the negative mode is flipped here; an explicit pitch keeps the sign the caller gave.
    if (pitchMode == PitchMode_Negative) m_pitch = static_cast<i16>(-m_pitch);
    m_flags = static_cast<u16>((m_flags & ~Flag_OwnsMemory) | Flag_Borrowed);
    return true;
  }

  // An image.
  if (source != nullptr) {
    u32 scratchPalette[kPaletteEntries];
    bool ok;
    if (source->m_mimeKey == MimeKey_Png) {
      ok = LoadPng(scratchPalette, palette, source, pitchMode, pitch, pixels);
    } else {
      if (source->m_mimeKey != MimeKey_Bmp) ASSERT_NOT_REACHED();
      ok = LoadBmp(scratchPalette, palette, source, pitchMode, pitch, pixels);
    }
    // A failed load releases the buffer, so no half-set size or format remains.
    if (!ok) Release();
    return ok;
  }

  // Memory of its own, always laid out from its lowest address first and
  // turned bottom-up afterwards when asked (a negative explicit pitch included).
  if (format != 0 && w != 0 && h != 0 && m_pitch != 0 && magnitude >= rowBytes && magnitude <= kMaxRowBytes) {
    // The block is zero-filled at magnitude*h bytes, with no bytes for the unused end of a wider
    // pitch beyond that.
    if (Allocate(magnitude, static_cast<i32>(h), true)) {
      // bottomUp must be read before the next line makes the pitch positive and loses its sign.
      const bool bottomUp = pitchMode == PitchMode_Negative || m_pitch < 0;
      m_pitch = static_cast<i16>(magnitude);
      // The qualified call runs the base version even on a derived object, whose own override
      // asserts.
      if (bottomUp) CRenderSurfaceBuffer::SetNegativePitch();
      m_flags = static_cast<u16>((m_flags & ~Flag_Borrowed) | Flag_OwnsMemory);
      return true;
    }
  }

  Release();
  return false;
}

bool CRenderSurfaceBuffer::SizeForImage(u32 imageWidth, u32 imageHeight, bool transpose, i32 pitchMode, i16 pitch,
                                        void* pixels, bool zeroFill) {
  u32 w = imageWidth;
  u32 h = imageHeight;
  // A zero side or one above kMaxImageDimension is refused before any state changes.
  if (w == 0 || h == 0 || w > kMaxImageDimension || h > kMaxImageDimension) return false;
  if ((m_flags & Flag_PowerOfTwo) != 0 && !PromoteSides(&w, &h)) return false;
  if (transpose) {
    const u32 t = w;
    w = h;
    h = t;
  }
  // A width or height already set must match the transposed size, so the buffer cannot silently
  // resize.
  if ((m_width != 0 && m_width != w) || (m_height != 0 && m_height != h)) return false;
  m_width = static_cast<u16>(w);
  m_height = static_cast<u16>(h);

  const u32 bytesPerPixel = m_format & 31;
  // Bytes per pixel of 0 means 4 bits per pixel rounded up to whole bytes: a width of 5 gives
  // (20+7)/8 = 3.
  const i64 rowBytes = bytesPerPixel == 0 ? (static_cast<i64>(w) * 4 + 7) / 8 : static_cast<i64>(w) * bytesPerPixel;
  if (rowBytes <= 0 || rowBytes > kMaxRowBytes) return false;
  if (static_cast<u64>(rowBytes) * h > kMaxImageBytes) return false;
  // An existing pitch, of either sign, must equal the new row size.
  if (m_pitch != 0 && (m_pitch < 0 ? -static_cast<i64>(m_pitch) : m_pitch) != rowBytes) return false;
  m_pitch = static_cast<i16>(rowBytes);

  // Bottom-up comes either from the negative mode or from an explicit negative pitch.
  const bool bottomUp = pitchMode == PitchMode_Negative || (pitchMode == PitchMode_Explicit && pitch < 0);
  if (pixels == nullptr) {
    if (!Allocate(static_cast<i32>(rowBytes), static_cast<i32>(h), zeroFill)) return false;
    if (bottomUp) CRenderSurfaceBuffer::SetNegativePitch();
    m_flags = static_cast<u16>((m_flags & ~Flag_Borrowed) | Flag_OwnsMemory);
  } else {
    m_pFirstRow = static_cast<u8*>(pixels);
    if (bottomUp) m_pitch = static_cast<i16>(-m_pitch);
    m_flags = static_cast<u16>((m_flags & ~Flag_OwnsMemory) | Flag_Borrowed);
  }
  return true;
}

bool CRenderSurfaceBuffer::Clear(u32 colorFormat, const void* color) {
  ASSERT_TEXT(colorFormat != 0 && color != nullptr, "format && source");
  if (colorFormat == 0 || color == nullptr) return false;
  // Palette targets are refused, as are buffers with no memory or no format.
  if (m_pFirstRow == nullptr || m_format == 0 || RSBFormat_IsPalette(m_format)) return false;

  BlitOpDesc query;
  query.m_srcFormat = colorFormat;
  query.m_dstFormat = m_format;
  query.m_colorKeyMode = BlitColorKey_Off;
  query.m_alphaTest = 0;
  query.m_blendMode = BlitBlend_None;
  query.m_kind = BlitKind_FillRect;
  // The lookup needs a plain fill from colorFormat into the buffer's format, with no color key or
  // blending.
  if (!FindBlitOp(&query) || query.m_op.AsFill() == nullptr) return false;

  BlitFillDesc fill;
  // The signed pitch is passed on, so bottom-up buffers fill row by row too.
  fill.m_dstPitch = m_pitch;
  fill.m_pDst = m_pFirstRow;
  fill.m_colorFormat = colorFormat;
  fill.m_pColor = color;
  fill.m_width = m_width;
  fill.m_height = m_height;
  query.m_op(&fill);
  return true;
}

// Records the format and size but no memory. Flag_Borrowed without Flag_OwnsMemory means Release
// never frees anything.
bool CRenderSurfaceBuffer::CreatePlaceholder(u32 format, u16 width, u16 height) {
  Release();
  if (format == 0 || width == 0 || height == 0) return false;
  m_format = format;
  m_width = width;
  m_height = height;
  m_pitch = 0;
  m_pFirstRow = nullptr;
  m_flags = Flag_Borrowed;
  return true;
}

// ---------------------------------------------------------------------------

CMipMappableRenderSurfaceBuffer::CMipMappableRenderSurfaceBuffer() : m_levelCount(0) {
  m_flags = Flag_MipMappable;
  for (u8*& level : m_levels) level = nullptr;
}

CMipMappableRenderSurfaceBuffer::~CMipMappableRenderSurfaceBuffer() = default;

bool CMipMappableRenderSurfaceBuffer::Create(u32 format, u16 width, u16 height, bool promoteToPowerOfTwo,
                                             u32** palette, const ImageSourceDesc* source, i32 pitchMode, i16 pitch,
                                             void* pixels) {
  // The level list is rebuilt even when the base call fails, leaving level 0 null in that case.
  const bool ok =
      CRenderSurfaceBuffer::Create(format, width, height, promoteToPowerOfTwo, palette, source, pitchMode, pitch, pixels);
  for (u8*& level : m_levels) level = nullptr;
  m_levels[0] = m_pFirstRow;
  m_levelCount = 1;
  // The flag is set again because the base Create's Release clears m_flags.
  m_flags = static_cast<u16>(m_flags | Flag_MipMappable);
  return ok;
}

void CMipMappableRenderSurfaceBuffer::SetPositivePitch() {
  if (m_pFirstRow != nullptr && m_pitch < 0) {
    CRenderSurfaceBuffer::SetPositivePitch();
    ASSERT_NOT_REACHED();  // the level list no longer matches
  }
}

void CMipMappableRenderSurfaceBuffer::SetNegativePitch() {
  if (m_pFirstRow != nullptr && m_pitch > 0) {
    CRenderSurfaceBuffer::SetNegativePitch();
    ASSERT_NOT_REACHED();  // the level list no longer matches
  }
}

u8* CMipMappableRenderSurfaceBuffer::GetPlane(u32 index) const {
  // An index past kMaxLevels gives null rather than reading outside m_levels.
  return index < kMaxLevels ? m_levels[index] : nullptr;
}

// ---------------------------------------------------------------------------

bool CreateDepthStencilBuffers(CRenderSurfaceBuffer* planes[3], const u32 formats[3], u16 width, u16 height,
                               bool placeholderPlanes) {
  if (planes == nullptr || formats == nullptr) return false;
  bool ok = true;
  // Each failing kind clears ok but the loop goes on, so a false result can still leave some
  // planes created. An occupied slot is never overwritten.
  for (u32 kind = kSurfacePlaneDepth; kind <= kSurfacePlaneStencil; ++kind) {
    if (formats[kind] == 0) continue;
    ASSERT_TEXT(planes[kind] == nullptr, "!m_buffer[ kind ]");
    if (planes[kind] != nullptr) {
      ok = false;
      continue;
    }
    CRenderSurfaceBuffer* buffer = new (std::nothrow) CRenderSurfaceBuffer();
    if (buffer == nullptr) {
      ok = false;
      continue;
    }
    // A real plane is zero-filled with a positive pitch equal to the row size, and has no palette
    // or source.
    const bool created =
        placeholderPlanes
            ? buffer->CreatePlaceholder(formats[kind], width, height)
            : buffer->Create(formats[kind], width, height, false, nullptr, nullptr,
                             CRenderSurfaceBuffer::PitchMode_Positive, 0, nullptr);
    if (!created) {
      delete buffer;
      ok = false;
      continue;
    }
    planes[kind] = buffer;
  }
  return ok;
}

// formats[0] of zero accepts any format. A palette demands a palette format, and each capability
// bit requested through the mask must be present: wanted 0x5 passes with 0x7 but fails with 0x4.
bool IsReferenceImageAccepted(const u32 formats[3], const ReferenceImageInfo& reference, const u32* palette,
                              u32 surfaceFlags) {
  if (formats != nullptr && formats[0] != 0 && formats[0] != reference.m_format) return false;
  if (palette != nullptr && !RSBFormat_IsPalette(reference.m_format)) return false;
  const u32 wanted = surfaceFlags & kReferenceImageCapabilityMask;
  return (reference.m_surfaceFlags & wanted) == wanted;
}
