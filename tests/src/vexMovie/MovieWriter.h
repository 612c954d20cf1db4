#pragma once
// Writes movie resources for the tests, byte for byte in the stored layout:
// a 10-byte header (i16 design width, i16 design height, u32 length, u16
// record count) and the records, little-endian.
#include <vector>

#include "SvTypes.h"

namespace movietest {

struct SpriteKey {
  u32 time = 0;
  i16 x = 0, y = 0;
  u8 flags = 0;
  u8 archetype = 0, character = 0, animation = 0;
  u8 visible = 1;
  i32 alpha = 0x10000, scale = 0x10000, rotation = 0;
};

struct TiledKey {
  u32 time = 0;
  i16 x = 0, y = 0;
  u8 flags = 0;
  u16 width = 1024, height = 1024;
  u8 visible = 1;
  u8 archetype = 0, character = 0, animation = 0;
  i32 reservedValue = 0, scrollX = 0, scrollY = 0;
};

struct SubMovieKey {
  u32 time = 0;
  u8 movieIndex = 0;
  u8 play = 1;
};

struct AnchorKey {
  u32 time = 0;
  i16 x = 0, y = 0;
  u8 flags = 0;
  u16 width = 0, height = 0;
  u8 visible = 1;
};

// An anchor key at the time with the rectangle.
AnchorKey MakeAnchor(u32 time, i16 x, i16 y, u16 w, u16 h, u8 visible = 1);

struct RectKey {
  u32 time = 0;
  i16 x = 0, y = 0;
  u8 flags = 0;
  u16 width = 0, height = 0;
  u8 visible = 1;
  u8 top[3] = {0, 0, 0};
  u8 bottom[3] = {0, 0, 0};
};

class MovieWriter {
 public:
  MovieWriter(i16 designWidth, i16 designHeight, u32 length);

  // Each adds one record; parent 255 = none.
  MovieWriter& Sprite(u8 parent, const std::vector<SpriteKey>& keys);
  MovieWriter& Tiled(u8 parent, const std::vector<TiledKey>& keys);
  MovieWriter& SubMovie(u8 parent, const std::vector<SubMovieKey>& keys);
  MovieWriter& KeyTrack(u8 parent, const std::vector<u32>& times);
  MovieWriter& Chapters(const std::vector<u32>& starts);
  MovieWriter& Anchor(u8 parent, const std::vector<AnchorKey>& keys);
  MovieWriter& Rect(u8 parent, const std::vector<RectKey>& keys);
  // A record of a type without payload (4, 7, ...).
  MovieWriter& Bare(u8 type);
  // Raw bytes appended (no record counted).
  MovieWriter& Raw(const std::vector<u8>& bytes);
  // Overrides the stored record count (for damaged inputs).
  MovieWriter& SetCount(u16 count);

  std::vector<u8> Bytes() const;

 private:
  void U8(u32 v) { m_body.push_back(static_cast<u8>(v)); }
  void U16(u32 v);
  void U32(u32 v);
  void Begin(u8 type, u8 parent, u32 count);

  i16 m_designWidth, m_designHeight;
  u32 m_length;
  u32 m_count = 0;
  bool m_countSet = false;
  u16 m_countOverride = 0;
  std::vector<u8> m_body;
};

}  // namespace movietest
