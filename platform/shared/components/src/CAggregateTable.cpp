/*
 * Parses a member directory from a stream and, optionally, keeps the member bytes after it. The
 * directory starts with a u16 flags word and a u16 count, read in the stream's byte order. Then
 * come either one first key or a 16-bit key per member, a 16- or 32-bit offset per member, a
 * 32-bit end offset and optional 32-bit attributes, all decoded little-endian. Parse checks every
 * span against the payload. LoadWithData also copies the bytes after the directory, so ReadMember
 * can open a member through m_stream. Every lookup masks the id to 15 bits and searches linearly.
 */
#include "CAggregateTable.h"

#include <new>

#include "CInputStream.h"

CAggregateTable::CAggregateTable()
    : CClass(ClassId_CAggregateTable),
      m_count(0),
      m_pAttributes(nullptr),
      m_pKeys(nullptr),
      m_pOffsets(nullptr),
      m_pData(nullptr),
      m_directorySize(0),
      m_dataSize(0) {}

CAggregateTable::~CAggregateTable() { Clear(); }

void CAggregateTable::Clear() {
  m_stream.Close();
  delete[] m_pAttributes;
  delete[] m_pKeys;
  delete[] m_pOffsets;
  delete[] m_pData;
  m_pAttributes = nullptr;
  m_pKeys = nullptr;
  m_pOffsets = nullptr;
  m_pData = nullptr;
  m_count = 0;
  m_directorySize = 0;
  m_dataSize = 0;
}

bool CAggregateTable::Parse(CInputStream* s) {
  // Clearing first means every failed parse leaves an empty table, not a mix of old and new state.
  Clear();
  if (s == nullptr) return false;
  const u32 payload = s->Available();
  // Fewer than 4 bytes cannot hold the flags and count words.
  if (payload < 4) return false;

  const u16 flags = s->ReadUInt16();
  const u32 count = s->ReadUInt16();
  u32 directory = 4;
  // An empty table succeeds with only the 4-byte header as its directory; the fail check catches a
  // stream that failed while giving flags or count.
  if (count == 0) {
    if (s->GetFail()) return false;
    m_directorySize = directory;
    return true;
  }

  const bool consecutive = (flags & CAggregateTable_FlagConsecutiveKeys) != 0;
  const bool wide = (flags & CAggregateTable_FlagWideOffsets) != 0;
  const bool attributes = (flags & CAggregateTable_FlagAttributes) != 0;
  const u32 offsetBytes = wide ? 4 : 2;
  // The whole directory must lie inside the payload before anything is read
  // or allocated.
  const u64 need = static_cast<u64>(directory) + (consecutive ? 2 : 0) +
                   static_cast<u64>(count) * ((consecutive ? 0 : 2) + offsetBytes) + 4 +
                   (attributes ? static_cast<u64>(count) * 4 : 0);
  // Example: consecutive keys, narrow offsets, no attributes, count 3 needs 4 + 2 + 3*2 + 4 = 16
  // bytes; separate keys, wide offsets, attributes, count 2 needs 4 + 2*(2+4) + 4 + 2*4 = 28.
  if (need > payload) return false;

  // The rest of the directory in one read, then decoded.
  const u32 restBytes = static_cast<u32>(need) - directory;
  u8* rest = new (std::nothrow) u8[restBytes];
  m_pKeys = new (std::nothrow) u32[count];
  // The offsets have count + 1 entries: the last is the end of the final member, so member i's
  // size is always m_pOffsets[i + 1] - m_pOffsets[i].
  m_pOffsets = new (std::nothrow) u32[count + 1];
  if (attributes) m_pAttributes = new (std::nothrow) u32[count];
  // Clear frees whichever member arrays were allocated; rest is not a member, so it is freed here.
  if (rest == nullptr || m_pKeys == nullptr || m_pOffsets == nullptr || (attributes && m_pAttributes == nullptr)) {
    delete[] rest;
    Clear();
    return false;
  }
  s->Read(rest, restBytes);
  if (s->GetFail()) {
    delete[] rest;
    Clear();
    return false;
  }

  const u8* p = rest;
  // These decode little-endian whatever the stream's byte-swap setting is; casting p[3] keeps the
  // shift by 24 unsigned.
  const auto take16 = [&p]() {
    const u32 v = p[0] | p[1] << 8;
    p += 2;
    return v;
  };
  const auto take32 = [&p]() {
    const u32 v = p[0] | p[1] << 8 | p[2] << 16 | static_cast<u32>(p[3]) << 24;
    p += 4;
    return v;
  };
  // With consecutive keys the keys are firstKey, firstKey + 1, ...; e.g. firstKey 10 and count 3
  // give 10, 11, 12.
  const u32 firstKey = consecutive ? take16() : 0;
  for (u32 i = 0; i < count; ++i) {
    m_pKeys[i] = consecutive ? firstKey + i : take16();
    m_pOffsets[i] = wide ? take32() : take16();
  }
  m_pOffsets[count] = take32();
  if (attributes) {
    for (u32 i = 0; i < count; ++i) m_pAttributes[i] = take32();
  }
  delete[] rest;
  // Offsets count from the start of the payload, including the 4-byte header, so the directory's
  // full size is the lower bound for the first span.
  directory = static_cast<u32>(need);

  // Every span must lie between the end of the directory and the end of the
  // payload, in order.
  if (m_pOffsets[0] < directory || m_pOffsets[count] > payload) {
    Clear();
    return false;
  }
  // Non-decreasing offsets keep every member size from wrapping; offsets 16, 20, 20, 30 give sizes
  // 4, 0 and 10.
  for (u32 i = 0; i < count; ++i) {
    if (m_pOffsets[i] > m_pOffsets[i + 1]) {
      Clear();
      return false;
    }
  }
  // The count is set only after every check, so lookups see members only in a fully checked table.
  m_count = count;
  m_directorySize = directory;
  return true;
}

bool CAggregateTable::LoadWithData(CInputStream* s) {
  if (!Parse(s)) return false;
  // Parse left the stream just past the directory. The copied bytes therefore start at payload
  // offset m_directorySize, which GetMemberOffset and ReadMember subtract.
  const u32 size = s->Available();
  // A directory with no bytes after it fails here, even though Parse accepted it.
  if (size == 0) {
    Clear();
    return false;
  }
  m_pData = new (std::nothrow) u8[size];
  if (m_pData == nullptr) {
    Clear();
    return false;
  }
  s->Read(m_pData, size);
  if (s->GetFail()) {
    Clear();
    return false;
  }
  m_dataSize = size;
  return true;
}

i32 CAggregateTable::FindMember(u32 id) const {
  // Only the low 15 bits of id are compared, so ids that differ above bit 14 find the same member;
  // with duplicate keys the first one wins.
  const u32 key = id & 0x7FFF;
  for (u32 i = 0; i < m_count; ++i) {
    if (m_pKeys[i] == key) return static_cast<i32>(i);
  }
  return -1;
}

u32 CAggregateTable::GetAttribute(u32 id) const {
  const i32 i = FindMember(id);
  // Without the attributes flag every member reports 0, the same as a missing member.
  if (i < 0 || m_pAttributes == nullptr) return 0;
  return m_pAttributes[i];
}

u32 CAggregateTable::GetMemberOffset(u32 id) const {
  const i32 i = FindMember(id);
  if (i < 0) return 0;
  // With data loaded the offset is relative to m_pData, otherwise to the payload start; e.g.
  // directory 16, member offset 20 gives 4 or 20.
  return m_pData != nullptr ? m_pOffsets[i] - m_directorySize : m_pOffsets[i];
}

u32 CAggregateTable::GetMemberSize(u32 id) const {
  const i32 i = FindMember(id);
  if (i < 0) return 0;
  return m_pOffsets[i + 1] - m_pOffsets[i];
}

bool CAggregateTable::ReadMember(u32 id, CInputStream* out) {
  if (out == nullptr) return false;
  const i32 i = FindMember(id);
  if (i < 0 || m_pData == nullptr) return false;
  const u32 size = m_pOffsets[i + 1] - m_pOffsets[i];
  // An empty member is refused here rather than opened.
  if (size == 0) return false;
  // out reads through m_stream, which every ReadMember reopens and Clear closes. Only the latest
  // member is readable, and only while this table keeps its data.
  if (!m_stream.Open(m_pData + (m_pOffsets[i] - m_directorySize), size)) return false;
  return out->Open(&m_stream, size);
}
