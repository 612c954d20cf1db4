#pragma once
// Pixel buffers: one plane (colour, depth or stencil) of a render surface.
//
// A buffer holds its pixel format, its size, the signed distance between
// rows and the pixel memory, which it either owns or borrows. Pixel (x, y)
// lies at m_pFirstRow + y * m_pitch + x * (m_format & 31). A negative pitch
// is a bottom-up layout: m_pFirstRow is then the highest-addressed row and
// the lowest address of the memory is m_pFirstRow + m_pitch * (m_height - 1).
//
// A buffer is filled at creation in one of three ways: zero-filled memory of
// its own, memory given by the caller, or an image (BMP or PNG) decoded into
// it through the image-row blit operations.
//
// Limits: a row never holds more than kMaxRowBytes bytes (the pitch is a
// signed 16-bit value), an image is at most kMaxImageDimension pixels wide
// and high (what the 16-bit sizes hold), and the pixels of a loaded image
// take at most kMaxImageBytes bytes, so that a small damaged or hostile file
// cannot ask for gigabytes. Bad images are refused cleanly: Create returns
// false and the buffer is left empty.
#include "SvTypes.h"

class CInputStream;

// Data classes of the images a buffer can be created from.
constexpr u32 MimeKey_Png = 0xB7178678;
#ifndef SV_MIMEKEY_BMP_DEFINED
#define SV_MIMEKEY_BMP_DEFINED
constexpr u32 MimeKey_Bmp = 0xB717945F;
#endif

// Transforms applied while an image is loaded (the values of the surface
// creation parameter that asks for one).
enum SourceImageStreamTransform : u32 {
  SourceImageStreamTransform_HorizontalFlip = 0,
  SourceImageStreamTransform_VerticalFlip = 1,
  SourceImageStreamTransform_HorizontalAndVerticalFlip = 2,
  SourceImageStreamTransform_Transpose = 3,
  SourceImageStreamTransform_TransposeFollowedByHorizontalFlip = 4,
  SourceImageStreamTransform_TransposeFollowedByVerticalFlip = 5,
  SourceImageStreamTransform_TransposeFollowedByHorizontalAndVerticalFlip = 6,
};

// One pair of a format table: images of source format m_srcFormat are loaded
// into buffers of format m_dstFormat. A pair of zeroes ends nothing; it just
// never matches a real image.
struct ImageFormatPair {
  u32 m_srcFormat = 0;
  u32 m_dstFormat = 0;
};

constexpr u32 kImageFormatMapPairs = 10;

// What the creator of a surface hands to CRenderSurfaceBuffer::Create when
// the buffer is to be filled from an image. The loaders read it and never
// write it.
struct ImageSourceDesc {
  u8 m_useColorKey = 0;              // non-zero: the colour key applies
  u8 m_transpose = 0;                // swap rows and columns
  u8 m_flipH = 0;                    // mirror horizontally
  u8 m_flipV = 0;                    // mirror vertically
  CInputStream* m_stream = nullptr;  // positioned at the image's first byte
  u32 m_mimeKey = 0;                 // MimeKey_Png or MimeKey_Bmp
  u32 m_colorKey = 0;                // 0xXXRRGGBB, low 24 bits compared
  // Table 0 is searched without colour key, table 1 with it; the first pair
  // whose source format is the image's gives the buffer format.
  ImageFormatPair m_formatMap[2][kImageFormatMapPairs] = {};
  // Entries of a palette handed to Create already set (*palette non-null);
  // pixels whose index lies at or beyond it get no colour from it. Palettes
  // the loaders make themselves always have 256 entries.
  u32 m_paletteCount = 256;
};

// Sets the three transform flags of desc for a transform value 0..6 (see
// SourceImageStreamTransform); false and nothing changed above 6.
bool ApplySourceImageStreamTransform(ImageSourceDesc* desc, u32 transform);

// 0 gives 0, 1 gives 1, otherwise the smallest power of two not below value,
// up to 65536; above 65536 gives 0.
u32 NextPowerOfTwo(u32 value);

class CRenderSurfaceBuffer {
 public:
  // m_flags bits.
  static constexpr u16 Flag_OwnsMemory = 0x1;   // m_pFirstRow allocated here and freed here
  static constexpr u16 Flag_Borrowed = 0x2;     // the caller's memory, never freed here
  static constexpr u16 Flag_PowerOfTwo = 0x4;   // width and height promoted to powers of two
  static constexpr u16 Flag_MipMappable = 0x8;  // set by CMipMappableRenderSurfaceBuffer

  // Pitch modes of Create.
  static constexpr i32 PitchMode_Positive = 0;  // pitch = row size, top-down
  static constexpr i32 PitchMode_Negative = 1;  // pitch = -row size, bottom-up
  static constexpr i32 PitchMode_Explicit = 2;  // the given pitch (its sign gives the layout)

  static constexpr i32 kMaxRowBytes = 32767;
  static constexpr u32 kMaxImageDimension = 65535;
  // The largest pixel buffer an image is loaded into: 8 MiB, four times a
  // 1024 x 1024 picture of 16-bit pixels and far above anything the game
  // shows (its largest pictures are a few hundred pixels a side).
  static constexpr u64 kMaxImageBytes = 8u << 20;
  // Entries of the palettes the loaders build (an 8-bit index reaches 255).
  static constexpr u32 kPaletteEntries = 256;

  CRenderSurfaceBuffer();
  virtual ~CRenderSurfaceBuffer();
  CRenderSurfaceBuffer(const CRenderSurfaceBuffer&) = delete;
  CRenderSurfaceBuffer& operator=(const CRenderSurfaceBuffer&) = delete;

  // Empties the buffer, then creates it:
  //  - pixels given (and width, height, pitch non-zero): borrowed memory, the
  //    pitch negated for PitchMode_Negative;
  //  - source given: the image is loaded (MimeKey_Png: PNG, otherwise BMP);
  //    format, width, height and pitch may be preset (0 lets the image decide);
  //    palette (may be null) receives a palette the loader allocates when
  //    *palette is null, or supplies the palette to use when it is set;
  //  - otherwise own zero-filled memory of |pitch| * height bytes.
  // Refused (false, buffer empty): a zero format, width, height or pitch
  // without source, an explicit pitch smaller than a row, a row of more than
  // kMaxRowBytes bytes, a failed allocation, a failed image load.
  // promoteToPowerOfTwo is a programming error here (assertion
  // "!widthAndHeightIsPromotedToNextPowOfTwo"); sizes are then promoted.
  virtual bool Create(u32 format, u16 width, u16 height, bool promoteToPowerOfTwo, u32** palette,
                      const ImageSourceDesc* source, i32 pitchMode, i16 pitch, void* pixels);
  // Make the lowest-addressed (positive) or highest-addressed (negative) row
  // row 0. No pixel moves: the image is seen mirrored vertically afterwards.
  virtual void SetPositivePitch();
  virtual void SetNegativePitch();
  // Pixels of plane (level) index: m_pFirstRow for 0, null otherwise.
  virtual u8* GetPlane(u32 index) const;

  // Frees owned memory and empties the buffer; true when memory was owned.
  bool Release();
  // Allocates bytesPerRow * rows bytes into m_pFirstRow (zero-filled when
  // asked). False with m_pFirstRow null (assertion "m_pFirstRow") when the
  // size is not positive or the memory cannot be had.
  bool Allocate(i32 bytesPerRow, i32 rows, bool zeroFill);
  // Fills every pixel with one colour (given in colorFormat) through the
  // registered fill operation. False for palette buffers, empty buffers and
  // formats without a fill operation.
  bool Clear(u32 colorFormat, const void* color);

  // A plane that has a format and a size but no memory (m_pFirstRow null,
  // pitch 0, flag Flag_Borrowed): what a surface keeps where a plane exists
  // only by description. Users skip planes without memory.
  bool CreatePlaceholder(u32 format, u16 width, u16 height);

  // The image loaders, run by Create (scratchPalette: 256 entries that live
  // during Create). Each returns false on any failure; Create then empties
  // the buffer.
  bool LoadBmp(u32* scratchPalette, u32** palette, const ImageSourceDesc* source, i32 pitchMode, i16 pitch,
               void* pixels);
  bool LoadPng(u32* scratchPalette, u32** palette, const ImageSourceDesc* source, i32 pitchMode, i16 pitch,
               void* pixels);

  // Used by the loaders once the format is known: sizes the buffer for an
  // image of imageWidth x imageHeight (promoted when Flag_PowerOfTwo is set,
  // refused when a promoted side does not fit the 16-bit size; swapped when
  // transposed; preset sizes and pitch must agree; the pixels
  // within kMaxImageBytes) and gets its memory, own (zero-filled when asked)
  // or borrowed. pitchMode and pitch are those given to Create: a bottom-up
  // layout asked for there is kept.
  bool SizeForImage(u32 imageWidth, u32 imageHeight, bool transpose, i32 pitchMode, i16 pitch, void* pixels,
                    bool zeroFill);

  u32 GetFormat() const { return m_format; }
  u16 GetWidth() const { return m_width; }
  u16 GetHeight() const { return m_height; }
  i16 GetPitch() const { return m_pitch; }
  u16 GetFlags() const { return m_flags; }
  u8* GetFirstRow() const { return m_pFirstRow; }
  // Pixel (x, y); no bounds check.
  u8* GetPixel(i32 x, i32 y) const {
    return m_pFirstRow + static_cast<i64>(y) * m_pitch + static_cast<i64>(x) * (m_format & 31);
  }

  // Public: the surfaces, blitters and rasteriser work on these directly.
  u32 m_format;       // RSBFormat, 0 while empty
  u16 m_flags;        // Flag_*
  i16 m_pitch;        // signed bytes from one row to the next
  u16 m_width;
  u16 m_height;
  u8* m_pFirstRow;    // row 0

};

// A buffer with a list of mip levels (level 0 is the full-size image).
class CMipMappableRenderSurfaceBuffer : public CRenderSurfaceBuffer {
 public:
  static constexpr u32 kMaxLevels = 10;

  CMipMappableRenderSurfaceBuffer();
  ~CMipMappableRenderSurfaceBuffer() override;

  // The plain Create, then level 0 = m_pFirstRow, one level, Flag_MipMappable.
  bool Create(u32 format, u16 width, u16 height, bool promoteToPowerOfTwo, u32** palette,
              const ImageSourceDesc* source, i32 pitchMode, i16 pitch, void* pixels) override;
  // The plain operation, then the assertion "FALSE": the level list is not
  // updated and no longer matches.
  void SetPositivePitch() override;
  void SetNegativePitch() override;
  // m_levels[index] for index < kMaxLevels, null otherwise.
  u8* GetPlane(u32 index) const override;

  u32 m_levelCount;
  u8* m_levels[kMaxLevels];
};

// Building blocks of a render surface's planes (the surface's own
// CreateDepthStencilBuffers and CreateFromReferenceImage run these).

// Plane slots of a surface: colour, depth, stencil.
constexpr u32 kSurfacePlaneColor = 0;
constexpr u32 kSurfacePlaneDepth = 1;
constexpr u32 kSurfacePlaneStencil = 2;

// For the depth and then the stencil slot, when formats names a format for
// it: a new plain buffer of that format and size goes into the slot (which
// must be empty: an occupied slot is an assertion and is left alone). Without
// placeholderPlanes it has zero-filled memory of its own; with it the plane
// is a placeholder without memory. The colour slot is not touched. False when
// a buffer could not be made (the slot then stays empty).
bool CreateDepthStencilBuffers(CRenderSurfaceBuffer* planes[3], const u32 formats[3], u16 width, u16 height,
                               bool placeholderPlanes);

// What a reference image's description says about it.
struct ReferenceImageInfo {
  u32 m_format = 0;
  u16 m_width = 0;
  u16 m_height = 0;
  u32 m_surfaceFlags = 0;  // the capability bits its description reports, in surface flag positions
};

// Surface flag bits a reference image must have when the borrowing surface
// has them: lockable (10), the two targetability bits (11, 12), mip-mappable
// (15) and colour format given (16).
constexpr u32 kReferenceImageCapabilityMask = 0x400 | 0x800 | 0x1000 | 0x8000 | 0x10000;

// Whether a surface with flag word surfaceFlags may borrow the reference's
// colour plane: formats[0] is 0 or the reference's format, a palette is only
// given for a palette reference, and every capability bit the surface has
// the reference has as well.
bool IsReferenceImageAccepted(const u32 formats[3], const ReferenceImageInfo& reference, const u32* palette,
                              u32 surfaceFlags);
