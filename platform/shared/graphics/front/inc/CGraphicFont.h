#pragma once
// Bitmap font: a glyph sheet (a render surface, not owned) and the metrics
// that place each character's glyph on it.
//
// Metrics data (little-endian):
//   header, 12 bytes (CGraphicFontHeader);
//   generation 2: the character codes as one string (u16 big-endian byte
//                 count, then UTF-8), one character per record, ascending;
//   character records: generation 1 {i16 code, i16 x, i16 y, i8 width,
//                 i8 height, i8 x offset, i8 y offset, i8 advance, i8 unused},
//                 generation 2 the same without the code;
//   generation 2: the control-character codes as one string;
//   control-character records: generation 1 {i16 code, i8 unused,
//                 i8 advance}, generation 2 {i8 unused, i8 advance}.
// A control character is never drawn; it only moves the pen.
//
// UI thread only.
#include "CFont.h"
#include "CStringToKey.h"
#include "SvTypes.h"

class ICRenderSurface;

constexpr u32 ClassId_CGraphicFont = StringToKey("CGraphicFont");
static_assert(ClassId_CGraphicFont == 0x6EFF79D2);

// The metrics header as kept in memory.
struct CGraphicFontHeader {
  u8 m_versionGeneration;  // 1 or 2
  u8 m_versionMajor;       // 0
  u8 m_versionMinor;       // 0
  u8 m_reserved[2];
  i8 m_heightAbove;        // first part of the line height
  i8 m_spacing;            // added to every character's advance
  i8 m_heightExtra;        // second part of the line height
  i16 m_charCount;
  i16 m_controlCharCount;
};
static_assert(sizeof(CGraphicFontHeader) == 12);

// A character with a glyph.
struct CGraphicFontChar {
  u16 m_code;
  i16 m_x;        // top-left of the glyph on the sheet
  i16 m_y;
  i8 m_width;     // glyph size on the sheet
  i8 m_height;
  i8 m_xOffset;   // where the glyph's top-left is drawn, from the pen and
  i8 m_yOffset;   // the text's top
  i8 m_advance;
  i8 m_unused;
};
static_assert(sizeof(CGraphicFontChar) == 12);

// A character without a glyph (it only advances the pen).
struct CGraphicFontControlChar {
  u16 m_code;
  i8 m_unused;
  i8 m_advance;
};
static_assert(sizeof(CGraphicFontControlChar) == 4);

constexpr u32 kGraphicFontHeaderSize = 12;

class CGraphicFont : public CFont {
 public:
  CGraphicFont();
  ~CGraphicFont() override;

  // The glyph sheet (assertion "pImage != NULL" for none).
  void SetImage(ICRenderSurface* pImage);
  ICRenderSurface* GetImage() const { return m_pImage; }

  // Parses the metrics in [data, end), replacing any loaded before. The
  // bytes are copied; the caller may free them afterwards. False, with no
  // metrics loaded, for missing data, data shorter than the header, an
  // unknown generation or no memory. Records cut short by the end of the
  // data, and codes missing from a short code list, read as 0.
  bool Load(const u8* data, const u8* end);
  bool IsLoaded() const { return m_pHeaderData != nullptr; }

  i32 GetHeight() const override;
  i32 GetHeightExtra() const override;
  i32 MeasureText(const char16_t* text, i32 length, i32 limit, i32* count) const override;
  i32 GetCharAdvance(char16_t c) const override;
  void DrawText(const char16_t* text, i32 length, i32 x, i32 y, i32 clipWidth, i32 clipHeight) const override;

  // The character record of c (binary search; records ascend by code), NULL
  // when there is none.
  const CGraphicFontChar* FindChar(char16_t c) const;
  // The control-character record of c, NULL when there is none.
  const CGraphicFontControlChar* FindControlChar(char16_t c) const;

 private:
  void FreeMetrics();
  // The advance of c and, for a character with a glyph, its record (NULL
  // for a control character). False for a character in neither table.
  bool FindAdvance(char16_t c, i32* advance, const CGraphicFontChar** glyph) const;
  i32 CharCount() const;
  i32 ControlCharCount() const;
  i32 Spacing() const { return m_pHeaderData != nullptr ? m_pHeaderData->m_spacing : 0; }

  ICRenderSurface* m_pImage;
  CGraphicFontHeader* m_pHeaderData;
  CGraphicFontChar* m_pCharData;
  CGraphicFontControlChar* m_pControlCharData;
};
