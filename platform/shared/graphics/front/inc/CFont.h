#pragma once
// The font interface: line metrics, text measuring and text drawing. Text is
// UTF-16; a length below 0 means the whole NUL-terminated text.
#include "CClass.h"
#include "CStringToKey.h"
#include "SvTypes.h"

constexpr u32 ClassId_CFont = StringToKey("CFont");
static_assert(ClassId_CFont == 0x00170994);

class CFont : public CClass {
 public:
  CFont() : CClass(ClassId_CFont) {}
  explicit CFont(u32 classId) : CClass(classId) {}
  ~CFont() override {}

  CFont(const CFont&) = delete;
  CFont& operator=(const CFont&) = delete;

  // Line height in pixels.
  virtual i32 GetHeight() const = 0;
  // The part of the line height below the glyphs' common height.
  virtual i32 GetHeightExtra() const = 0;
  // Width in pixels of the first characters of text that fit within limit
  // pixels (limit < 0: no limit); the number of those characters goes to
  // *count when count is given.
  virtual i32 MeasureText(const char16_t* text, i32 length, i32 limit, i32* count) const = 0;
  // How far the pen moves for c (without the font's spacing); 0 for a
  // character the font does not know.
  virtual i32 GetCharAdvance(char16_t c) const = 0;
  // Draws text with its top-left at (x, y) of the current 2-D transform,
  // cutting glyphs at clipWidth x clipHeight pixels from there (a value
  // below 0: no cut on that axis).
  virtual void DrawText(const char16_t* text, i32 length, i32 x, i32 y, i32 clipWidth, i32 clipHeight) const = 0;
};
