#include "CPalette.h"

#include <new>

#include "CArrayInputStream.h"
#include "CInputStream.h"
#include "Debug.h"
#include "RSBFormat.h"

namespace {

constexpr u32 ChunkType(char a, char b, char c, char d) {
  return static_cast<u32>(static_cast<u8>(a)) << 24 | static_cast<u32>(static_cast<u8>(b)) << 16 |
         static_cast<u32>(static_cast<u8>(c)) << 8 | static_cast<u8>(d);
}
constexpr u32 kChunkPLTE = ChunkType('P', 'L', 'T', 'E');
constexpr u32 kChunkTRNS = ChunkType('t', 'R', 'N', 'S');

// True when the stream still holds a chunk body of the given length and its
// CRC: checked before anything is read or allocated for the chunk.
bool HasChunkBody(CInputStream& in, u32 length) {
  const u32 available = in.Available();
  return available >= 4 && available - 4 >= length;
}

}  // namespace

void CPalette::Clear() {
  delete[] m_entries;
  m_entries = nullptr;
  m_format = 0;
  m_count = 0;
}

bool CPalette::Load(CInputStream& stream, u32 mimeKey) {
  Clear();
  bool ok = false;
  if (mimeKey == MimeKey_PngPalette) {
    ok = LoadPng(stream);
  } else if (mimeKey == MimeKey_RawPalette) {
    ok = LoadRaw(stream);
  } else {
    ASSERT_NOT_REACHED();
  }
  if (!ok) Clear();
  return ok;
}

bool CPalette::Load(const u8* data, u32 size, u32 mimeKey) {
  // Bytes announced without a block to read them from are no palette.
  if (data == nullptr && size != 0) {
    Clear();
    return false;
  }
  CArrayInputStream stream;
  if (data != nullptr && size != 0) stream.Open(data, size);
  return Load(stream, mimeKey);
}

bool CPalette::LoadPng(CInputStream& in) {
  in.SetByteSwap(true);
  if (in.Available() < 8) return false;
  const u32 length = in.ReadUInt32();
  const u32 type = in.ReadUInt32();
  if (in.GetFail() || type != kChunkPLTE) return false;
  // An empty PLTE is no palette, and a length that is not whole RGB triples
  // is a damaged chunk.
  if (length == 0 || length % 3 != 0) return false;
  // The whole chunk and its CRC must be there before anything is allocated.
  if (!HasChunkBody(in, length)) return false;

  const u32 total = length / 3;
  const u32 count = total < kMaxEntries ? total : kMaxEntries;
  u32* entries = new (std::nothrow) u32[count];
  if (entries == nullptr) return false;
  m_entries = entries;
  m_count = count;
  m_format = RSBFormat_A8R8G8B8;
  for (u32 i = 0; i < count; ++i) {
    const u32 r = in.ReadUInt8();
    const u32 g = in.ReadUInt8();
    const u32 b = in.ReadUInt8();
    m_entries[i] = r << 16 | g << 8 | b;
  }
  in.Skip((total - count) * 3);  // entries beyond what an 8-bit index reaches
  in.ReadUInt32();               // CRC, not checked
  if (in.GetFail()) return false;

  if (in.Available() == 0) {
    for (u32 i = 0; i < m_count; ++i) m_entries[i] |= 0xFF000000u;
    return true;
  }

  if (in.Available() < 8) return false;
  const u32 trnsLength = in.ReadUInt32();
  const u32 trnsType = in.ReadUInt32();
  if (in.GetFail() || trnsType != kChunkTRNS) return false;
  if (!HasChunkBody(in, trnsLength)) return false;
  const u32 alphas = trnsLength < m_count ? trnsLength : m_count;
  for (u32 i = 0; i < alphas; ++i) m_entries[i] |= static_cast<u32>(in.ReadUInt8()) << 24;
  for (u32 i = alphas; i < m_count; ++i) m_entries[i] |= 0xFF000000u;
  in.Skip(trnsLength - alphas);  // alphas for entries the palette does not have
  in.ReadUInt32();               // CRC, not checked
  return !in.GetFail();
}

bool CPalette::LoadRaw(CInputStream& in) {
  const u32 available = in.Available();
  const u32 count = available / 4;
  m_format = RSBFormat_A8R8G8B8;
  // Fewer than four bytes are a palette of no entries.
  if (count != 0) {
    u32* entries = new (std::nothrow) u32[count];
    if (entries == nullptr) return false;
    m_entries = entries;
    m_count = count;
  }
  // The words are little-endian as they stand, whatever the stream's order.
  for (u32 i = 0; i < count; ++i) {
    u8 b[4];
    in.Read(b, sizeof b);
    m_entries[i] = (static_cast<u32>(b[0]) | static_cast<u32>(b[1]) << 8 | static_cast<u32>(b[2]) << 16 |
                    static_cast<u32>(b[3]) << 24) |
                   0xFF000000u;
  }
  in.Skip(available - count * 4);  // a trailing part word
  return !in.GetFail();
}
