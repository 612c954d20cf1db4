/*
 * Builds movie resources in memory. Each record method appends a type byte, a parent byte, a
 * 16-bit key count and the packed keys to one body buffer, and raises the record count. Bytes()
 * puts the 10-byte header in front only when it is called. Multi-byte values go out low byte first
 * through U16 and U32, both built on U8. Calls chain, so each record's element index is its
 * position in the call sequence.
 */
#include "MovieWriter.h"

namespace movietest {

AnchorKey MakeAnchor(u32 time, i16 x, i16 y, u16 w, u16 h, u8 visible) {
  AnchorKey k;
  k.time = time;
  k.x = x;
  k.y = y;
  k.width = w;
  k.height = h;
  k.visible = visible;
  return k;
}

MovieWriter::MovieWriter(i16 designWidth, i16 designHeight, u32 length)
    : m_designWidth(designWidth), m_designHeight(designHeight), m_length(length) {}

// Low byte first: 0x1234 is written as 34 12, and U32 splits the same way, so 0x12345678 becomes
// 78 56 34 12.
void MovieWriter::U16(u32 v) {
  U8(v);
  U8(v >> 8);
}

void MovieWriter::U32(u32 v) {
  U16(v);
  U16(v >> 16);
}

// Only the low 16 bits of the count are stored, so a count above 65535 wraps.
void MovieWriter::Begin(u8 type, u8 parent, u32 count) {
  ++m_count;
  U8(type);
  U8(parent);
  U16(count);
}

MovieWriter& MovieWriter::Sprite(u8 parent, const std::vector<SpriteKey>& keys) {
  // Each sprite key takes 27 bytes. The two zero bytes are fixed and no key field feeds them.
  Begin(0, parent, static_cast<u32>(keys.size()));
  for (const SpriteKey& k : keys) {
    U32(k.time);
    // The cast keeps the two's-complement bits, so x = -3 is written as FD FF.
    U16(static_cast<u16>(k.x));
    U16(static_cast<u16>(k.y));
    U8(k.flags);
    U8(0);
    U8(k.archetype);
    U8(k.character);
    U8(k.animation);
    U8(0);
    U8(k.visible);
    U32(static_cast<u32>(k.alpha));
    U32(static_cast<u32>(k.scale));
    U32(static_cast<u32>(k.rotation));
  }
  return *this;
}

MovieWriter& MovieWriter::Tiled(u8 parent, const std::vector<TiledKey>& keys) {
  Begin(1, parent, static_cast<u32>(keys.size()));
  for (const TiledKey& k : keys) {
    U32(k.time);
    U16(static_cast<u16>(k.x));
    U16(static_cast<u16>(k.y));
    U8(k.flags);
    U16(k.width);
    U16(k.height);
    U8(k.visible);
    U8(k.archetype);
    U8(k.character);
    U8(k.animation);
    U8(0);
    U32(static_cast<u32>(k.reservedValue));
    U32(static_cast<u32>(k.scrollX));
    U32(static_cast<u32>(k.scrollY));
  }
  return *this;
}

MovieWriter& MovieWriter::SubMovie(u8 parent, const std::vector<SubMovieKey>& keys) {
  Begin(2, parent, static_cast<u32>(keys.size()));
  for (const SubMovieKey& k : keys) {
    U32(k.time);
    U8(k.movieIndex);
    U8(k.play);
  }
  return *this;
}

MovieWriter& MovieWriter::KeyTrack(u8 parent, const std::vector<u32>& times) {
  Begin(3, parent, static_cast<u32>(times.size()));
  for (u32 t : times) {
    U32(t);
    // Every key gets these same constants after its time; the caller sets only the times.
    U16(1);
    U16(2);
    U16(3);
    U8(4);
    U8(5);
  }
  return *this;
}

MovieWriter& MovieWriter::Chapters(const std::vector<u32>& starts) {
  // Chapter records always carry parent 255, followed by a list of 4-byte start times.
  Begin(5, 255, static_cast<u32>(starts.size()));
  for (u32 s : starts) U32(s);
  return *this;
}

MovieWriter& MovieWriter::Anchor(u8 parent, const std::vector<AnchorKey>& keys) {
  Begin(6, parent, static_cast<u32>(keys.size()));
  for (const AnchorKey& k : keys) {
    U32(k.time);
    U16(static_cast<u16>(k.x));
    U16(static_cast<u16>(k.y));
    U8(k.flags);
    U8(0);
    U16(k.width);
    U16(k.height);
    U8(k.visible);
    U8(0);
  }
  return *this;
}

// Each rectangle key takes 21 bytes: time, position, flags, a zero byte, size, visibility, then
// three top and three bottom colour bytes.
MovieWriter& MovieWriter::Rect(u8 parent, const std::vector<RectKey>& keys) {
  Begin(8, parent, static_cast<u32>(keys.size()));
  for (const RectKey& k : keys) {
    U32(k.time);
    U16(static_cast<u16>(k.x));
    U16(static_cast<u16>(k.y));
    U8(k.flags);
    U8(0);
    U16(k.width);
    U16(k.height);
    U8(k.visible);
    for (u8 c : k.top) U8(c);
    for (u8 c : k.bottom) U8(c);
  }
  return *this;
}

// Writes just the type byte, with no parent or count, yet counts as a record.
MovieWriter& MovieWriter::Bare(u8 type) {
  ++m_count;
  U8(type);
  return *this;
}

MovieWriter& MovieWriter::Raw(const std::vector<u8>& bytes) {
  m_body.insert(m_body.end(), bytes.begin(), bytes.end());
  return *this;
}

MovieWriter& MovieWriter::SetCount(u16 count) {
  m_countSet = true;
  m_countOverride = count;
  return *this;
}

std::vector<u8> MovieWriter::Bytes() const {
  std::vector<u8> out;
  auto put16 = [&](u32 v) {
    out.push_back(static_cast<u8>(v));
    out.push_back(static_cast<u8>(v >> 8));
  };
  put16(static_cast<u16>(m_designWidth));
  put16(static_cast<u16>(m_designHeight));
  put16(m_length & 0xFFFF);
  put16(m_length >> 16);
  // A count set through SetCount wins even when it disagrees with the records in the body.
  put16(m_countSet ? m_countOverride : m_count);
  out.insert(out.end(), m_body.begin(), m_body.end());
  return out;
}

}  // namespace movietest
