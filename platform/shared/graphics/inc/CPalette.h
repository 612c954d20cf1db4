#pragma once
// A palette: the entry array that palette resources load and palette images
// index. Entries are a8r8g8b8 words (0xAARRGGBB).
#include "CClass.h"
#include "SvTypes.h"

class CInputStream;

constexpr u32 ClassId_CPalette = 0xA6EFB9A2;

// Data classes of palette resources.
constexpr u32 MimeKey_PngPalette = 0x40546F85;  // PNG chunks: PLTE, then optionally tRNS
constexpr u32 MimeKey_RawPalette = 0x40547DA2;  // little-endian 0xXXRRGGBB words

class CPalette : public CClass {
 public:
  // No palette holds more entries than an 8-bit index can address.
  static constexpr u32 kMaxEntries = 256;

  CPalette() : CClass(ClassId_CPalette) {}
  ~CPalette() override { Clear(); }
  CPalette(const CPalette&) = delete;
  CPalette& operator=(const CPalette&) = delete;

  // Frees the entries; format and count become 0.
  void Clear();

  // Loads the palette from the stream's available bytes, of the given data
  // class. On any failure the palette is left empty and false is returned;
  // nothing is read beyond what the stream has.
  //  - MimeKey_PngPalette: the stream is switched to big-endian and holds a
  //    PLTE chunk (length, "PLTE", RGB triples, CRC), optionally followed by
  //    a tRNS chunk whose bytes become the alphas of the first entries;
  //    entries without one are opaque. A PLTE longer than 256 entries is cut
  //    to 256; an empty one is no palette.
  //  - MimeKey_RawPalette: available / 4 little-endian words, alpha forced
  //    to 0xFF; fewer than four bytes load as a palette of no entries
  //    (entries null).
  //  - any other key: assertion "FALSE".
  bool Load(CInputStream& stream, u32 mimeKey);
  // The same from a block of bytes (false for a null block of non-zero size).
  bool Load(const u8* data, u32 size, u32 mimeKey);

  u32 GetFormat() const { return m_format; }
  u32 GetCount() const { return m_count; }
  const u32* GetEntries() const { return m_entries; }

  u32 m_format = 0;           // RSBFormat of the entries (a8r8g8b8 once loaded), 0 when empty
  u32 m_count = 0;            // number of entries
  u32* m_entries = nullptr;   // owned, m_count entries, null when empty

 private:
  bool LoadPng(CInputStream& in);
  bool LoadRaw(CInputStream& in);
};
