#include "CPalette.h"

#include <new>

#include "Debug.h"
#include "RSBFormat.h"

namespace {

// A bounded big-endian reader over a byte range: a read past the end fails
// the reader (and every later read) instead of touching memory outside it.
class ByteReader {
 public:
  ByteReader(const u8* data, u32 size) : m_data(data), m_size(data != nullptr ? size : 0) {}
  bool Failed() const { return m_failed; }
  u32 Available() const { return m_failed ? 0 : m_size - m_pos; }
  u8 ReadU8() {
    if (!Need(1)) return 0;
    return m_data[m_pos++];
  }
  u32 ReadU32BE() {
    if (!Need(4)) return 0;
    const u8* p = m_data + m_pos;
    m_pos += 4;
    return static_cast<u32>(p[0]) << 24 | static_cast<u32>(p[1]) << 16 | static_cast<u32>(p[2]) << 8 | p[3];
  }
  u32 ReadU32LE() {
    if (!Need(4)) return 0;
    const u8* p = m_data + m_pos;
    m_pos += 4;
    return static_cast<u32>(p[0]) | static_cast<u32>(p[1]) << 8 | static_cast<u32>(p[2]) << 16 |
           static_cast<u32>(p[3]) << 24;
  }
  void Skip(u32 n) {
    if (Need(n)) m_pos += n;
  }

 private:
  bool Need(u32 n) {
    if (m_failed || m_size - m_pos < n) {
      m_failed = true;
      return false;
    }
    return true;
  }
  const u8* m_data;
  u32 m_size;
  u32 m_pos = 0;
  bool m_failed = false;
};

constexpr u32 ChunkType(char a, char b, char c, char d) {
  return static_cast<u32>(static_cast<u8>(a)) << 24 | static_cast<u32>(static_cast<u8>(b)) << 16 |
         static_cast<u32>(static_cast<u8>(c)) << 8 | static_cast<u8>(d);
}
constexpr u32 kChunkPLTE = ChunkType('P', 'L', 'T', 'E');
constexpr u32 kChunkTRNS = ChunkType('t', 'R', 'N', 'S');

}  // namespace

void CPalette::Clear() {
  delete[] m_entries;
  m_entries = nullptr;
  m_format = 0;
  m_count = 0;
}

bool CPalette::Load(const u8* data, u32 size, u32 mimeKey) {
  Clear();
  bool ok = false;
  if (mimeKey == MimeKey_PngPalette) {
    ok = LoadPng(data, size);
  } else if (mimeKey == MimeKey_RawPalette) {
    ok = LoadRaw(data, size);
  } else {
    ASSERT_NOT_REACHED();
  }
  if (!ok) Clear();
  return ok;
}

bool CPalette::LoadPng(const u8* data, u32 size) {
  ByteReader in(data, size);
  const u32 length = in.ReadU32BE();
  const u32 type = in.ReadU32BE();
  if (in.Failed() || type != kChunkPLTE) return false;
  // An empty PLTE is no palette, and a length that is not whole RGB triples
  // is a damaged chunk.
  if (length == 0 || length % 3 != 0) return false;
  // The whole chunk and its CRC must be there before anything is allocated.
  if (in.Available() < 4 || in.Available() - 4 < length) return false;

  const u32 total = length / 3;
  const u32 count = total < kMaxEntries ? total : kMaxEntries;
  u32* entries = new (std::nothrow) u32[count];
  if (entries == nullptr) return false;
  m_entries = entries;
  m_count = count;
  m_format = RSBFormat_A8R8G8B8;
  for (u32 i = 0; i < count; ++i) {
    const u32 r = in.ReadU8();
    const u32 g = in.ReadU8();
    const u32 b = in.ReadU8();
    m_entries[i] = r << 16 | g << 8 | b;
  }
  in.Skip((total - count) * 3);  // entries beyond what an 8-bit index reaches
  in.ReadU32BE();                // CRC, not checked
  if (in.Failed()) return false;

  if (in.Available() == 0) {
    for (u32 i = 0; i < m_count; ++i) m_entries[i] |= 0xFF000000u;
    return true;
  }

  const u32 trnsLength = in.ReadU32BE();
  const u32 trnsType = in.ReadU32BE();
  if (in.Failed() || trnsType != kChunkTRNS) return false;
  if (in.Available() < 4 || in.Available() - 4 < trnsLength) return false;
  const u32 alphas = trnsLength < m_count ? trnsLength : m_count;
  for (u32 i = 0; i < alphas; ++i) m_entries[i] |= static_cast<u32>(in.ReadU8()) << 24;
  for (u32 i = alphas; i < m_count; ++i) m_entries[i] |= 0xFF000000u;
  in.Skip(trnsLength - alphas);  // alphas for entries the palette does not have
  in.ReadU32BE();                // CRC, not checked
  return !in.Failed();
}

bool CPalette::LoadRaw(const u8* data, u32 size) {
  ByteReader in(data, size);
  const u32 count = in.Available() / 4;
  if (count == 0) return false;
  u32* entries = new (std::nothrow) u32[count];
  if (entries == nullptr) return false;
  m_entries = entries;
  m_count = count;
  m_format = RSBFormat_A8R8G8B8;
  for (u32 i = 0; i < count; ++i) m_entries[i] = in.ReadU32LE() | 0xFF000000u;
  return !in.Failed();
}
