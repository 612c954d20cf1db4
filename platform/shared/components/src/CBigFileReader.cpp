/*
 * Reads resources from one archive file. Open measures the file, reads a fixed header, then loads
 * a sorted key table or a key-range table, plus resourceCount + 1 offset records that bound each
 * entry. Load maps an id to an entry index and opens the entry on the shared file stream, through
 * the zip stream when it is flagged compressed. It then opens the caller's stream as a window on
 * that. An id with the member bit names a member of an aggregate entry; that entry's directory is
 * parsed into m_aggregate and cached by aggregate id. Every entry opened reopens the shared
 * streams, so only the latest load stays readable.
 */
#include "CBigFileReader.h"

#include <bit>
#include <cstring>
#include <new>

#include "Debug.h"
#include "ICFile.h"

// The tables are read as raw little-endian words.
static_assert(std::endian::native == std::endian::little);
static_assert(sizeof(CBigFileReader::Range) == 8);
static_assert(sizeof(CBigFileReader::OffsetRecord) == 8);

namespace {

// Moves the file by up to 4 GiB in steps its signed 32-bit offset carries.
bool SeekFile(ICFile* file, u32 n, i32 origin) {
  do {
    // The do-while always seeks once, so n = 0 from the beginning still rewinds. n = 0x90000000
    // seeks 0x7FFFFFFF, then 0x10000001 from the current place.
    const u32 step = n > 0x7FFFFFFFu ? 0x7FFFFFFFu : n;
    if (!file->Seek(static_cast<i32>(step), origin)) return false;
    origin = ICFile::SEEK_FROM_CURRENT;
    n -= step;
  } while (n > 0);
  return true;
}

u32 ReadLE32(const u8* p) {
  return static_cast<u32>(p[0]) | static_cast<u32>(p[1]) << 8 | static_cast<u32>(p[2]) << 16 |
         static_cast<u32>(p[3]) << 24;
}

// Reads a table of count records of recordBytes at offset into a new array
// of T; NULL when it does not lie inside the file, cannot be allocated or
// cannot be read whole.
template <typename T>
T* ReadTable(ICFile* file, u32 fileSize, u32 offset, u64 count) {
  const u64 bytes = count * sizeof(T);
  // offset is checked first, so fileSize - offset cannot wrap; count is u64, so count * sizeof(T)
  // cannot overflow for a u32 count + 1.
  if (count == 0 || offset > fileSize || bytes > fileSize - offset) return nullptr;
  T* table = new (std::nothrow) T[count];
  if (table == nullptr) return nullptr;
  if (!SeekFile(file, offset, ICFile::SEEK_FROM_BEGIN) ||
      file->Read(table, static_cast<u32>(bytes)) != static_cast<u32>(bytes)) {
    delete[] table;
    return nullptr;
  }
  return table;
}

}  // namespace

// ---------------------------------------------------------------------------
// CBigFileInputStream

CBigFileInputStream::CBigFileInputStream() : m_pFile(nullptr) {}

CBigFileInputStream::~CBigFileInputStream() {}

bool CBigFileInputStream::Open(ICFile* file, u32 size) {
  Close();
  if (file == nullptr) {
    m_fail = true;
    return false;
  }
  m_pFile = file;
  m_length = size;
  // The length is absolute: OpenEntry passes the file size. Available is therefore the bytes to
  // the end of the file, not to the end of the entry; the caller's window sets the entry's bound.
  m_position = file->Tell();
  return true;
}

void CBigFileInputStream::Close() {
  CInputStream::Close();
  m_pFile = nullptr;
}

bool CBigFileInputStream::IsOpen() {
  if (IsWindow()) return CInputStream::IsOpen();
  return m_pFile != nullptr;
}

// The position is kept here (the reader moves the file only through this
// stream while it is open), so no call asks the file for it.
u32 CBigFileInputStream::Available() {
  if (IsWindow()) return CInputStream::Available();
  if (m_pFile == nullptr || m_fail) return 0;
  return m_position < m_length ? m_length - m_position : 0;
}

void CBigFileInputStream::Skip(u32 n) {
  if (IsWindow()) {
    CInputStream::Skip(n);
    return;
  }
  if (n == 0) return;
  if (n > Available() || !SeekFile(m_pFile, n, ICFile::SEEK_FROM_CURRENT)) {
    m_fail = true;
    return;
  }
  m_position += n;
}

void CBigFileInputStream::Read(void* buf, u32 n) {
  if (IsWindow()) {
    CInputStream::Read(buf, n);
    return;
  }
  if (buf == nullptr || n == 0) return;
  // A failed read zero-fills the destination and leaves the position where it was.
  if (n > Available() || m_pFile->Read(buf, n) != n) m_fail = true;
  if (m_fail) {
    std::memset(buf, 0, n);
    return;
  }
  m_position += n;
}

// ---------------------------------------------------------------------------
// CBigFileReader

CBigFileReader::CBigFileReader()
    : CClass(ClassId_CBigFileReader),
      m_locale(0),
      m_pAggregateIds(nullptr),
      m_aggregateCount(0),
      m_pLocaleBundleIds(nullptr),
      m_localeCount(0),
      m_pFile(nullptr),
      m_idCount(0),
      m_resourceCount(0),
      m_pKeys(nullptr),
      m_pRanges(nullptr),
      m_pOffsets(nullptr),
      m_aggregateId(0),
      m_fileSize(0) {}

CBigFileReader::~CBigFileReader() { Close(); }

// The reader owns the file passed to Open: every failure path after Open takes it comes here and
// deletes it. The aggregate and locale id arrays are only borrowed.
void CBigFileReader::Close() {
  m_zipStream.Close();
  m_fileStream.Close();
  m_aggregate.Clear();
  m_aggregateId = 0;
  delete m_pFile;
  m_pFile = nullptr;
  delete[] m_pKeys;
  delete[] m_pRanges;
  delete[] m_pOffsets;
  m_pKeys = nullptr;
  m_pRanges = nullptr;
  m_pOffsets = nullptr;
  m_idCount = 0;
  m_resourceCount = 0;
  m_fileSize = 0;
}

bool CBigFileReader::Open(ICFile* file) {
  Close();
  if (file == nullptr) return false;
  m_pFile = file;

  // The file's size bounds every table and entry.
  if (!file->Seek(0, ICFile::SEEK_FROM_END)) {
    Close();
    return false;
  }
  m_fileSize = file->Tell();
  if (m_fileSize < CBigFileReader_HeaderBytes || !file->Seek(0, ICFile::SEEK_FROM_BEGIN)) {
    Close();
    return false;
  }

  u8 header[CBigFileReader_HeaderBytes];
  // The header is read through the stream, so a file shorter than the header sets the fail flag
  // instead of giving partial data.
  m_fileStream.Open(file, m_fileSize);
  m_fileStream.Read(header, sizeof(header));
  const bool headerFailed = m_fileStream.GetFail();
  m_fileStream.Close();
  if (headerFailed) {
    Close();
    return false;
  }

  // In the header, byte 6 holds flags and the little-endian words at 8, 12, 16 and 20 are the id
  // table offset, id count, offset table offset and resource count.
  const bool ranges = (header[6] & CBigFileReader_ArchiveFlagsRanges) != 0;
  const u32 idOffset = ReadLE32(header + 8);
  const u32 idCount = ReadLE32(header + 12);
  const u32 offsetOffset = ReadLE32(header + 16);
  const u32 resourceCount = ReadLE32(header + 20);

  if (idCount != 0) {
    if (ranges) {
      m_pRanges = ReadTable<Range>(file, m_fileSize, idOffset, idCount);
    } else {
      m_pKeys = ReadTable<u32>(file, m_fileSize, idOffset, idCount);
    }
    // Only one of the two tables is loaded; the ranges flag decides which one, and the other stays
    // NULL.
    if (m_pRanges == nullptr && m_pKeys == nullptr) {
      Close();
      return false;
    }
  }
  if (resourceCount != 0) {
    // The extra record marks the end of the last entry; the u64 keeps a count of 0xFFFFFFFF from
    // wrapping to 0.
    m_pOffsets = ReadTable<OffsetRecord>(file, m_fileSize, offsetOffset, static_cast<u64>(resourceCount) + 1);
    if (m_pOffsets == nullptr) {
      Close();
      return false;
    }
  }
  m_idCount = idCount;
  m_resourceCount = resourceCount;
  if (!ValidateOffsets()) {
    Close();
    return false;
  }
  return true;
}

// Non-decreasing offsets that end within the file let every entry size be taken as the next offset
// minus this one without wrapping.
bool CBigFileReader::ValidateOffsets() const {
  if (m_resourceCount == 0) return true;
  for (u32 i = 0; i < m_resourceCount; ++i) {
    if (m_pOffsets[i].offset > m_pOffsets[i + 1].offset) return false;
  }
  return m_pOffsets[m_resourceCount].offset <= m_fileSize;
}

void CBigFileReader::SetLocaleAggregateTable(const u32* bundleIds, u32 count) {
  m_pLocaleBundleIds = bundleIds;
  // Only the pointers are kept, so the caller's arrays must outlive their use here.
  m_localeCount = bundleIds != nullptr ? count : 0;
}

void CBigFileReader::SetAggregateTable(const u32* ids, u32 count) {
  m_pAggregateIds = ids;
  m_aggregateCount = ids != nullptr ? count : 0;
}

i32 CBigFileReader::FindIndex(u32 id) const {
  const u32 key = id & CBigFileReader_KeyMask;
  if (m_pRanges != nullptr) {
    for (u32 i = 0; i < m_idCount; ++i) {
      const Range& r = m_pRanges[i];
      // Ranges are searched linearly and the first match wins. The u64 sum keeps a range ending at
      // 2^32 from wrapping; e.g. firstKey 100, count 5, baseIndex 40 maps key 103 to index 43.
      if (r.firstKey <= key && key < static_cast<u64>(r.firstKey) + r.count) {
        return static_cast<i32>(r.baseIndex + (key - r.firstKey));
      }
    }
    return -1;
  }
  if (m_pKeys != nullptr) {
    // The table is sorted as signed words: keys with bit 31 set come first.
    const i32 wanted = static_cast<i32>(key);
    // Signed 64-bit bounds let high drop to -1 without wrapping when the search misses below the
    // first key.
    i64 low = 0;
    i64 high = static_cast<i64>(m_idCount) - 1;
    while (low <= high) {
      const i64 middle = (low + high) / 2;
      const i32 k = static_cast<i32>(m_pKeys[middle]);
      if (k == wanted) return static_cast<i32>(middle);
      if (k < wanted) {
        low = middle + 1;
      } else {
        high = middle - 1;
      }
    }
  }
  return -1;
}

u32 CBigFileReader::GetAggregateId(u32 id) const {
  // Only ids with the member bit belong to an aggregate; 0 means none. The locale number picks
  // from the locale bundle list by m_locale, and any other number is matched against the low key
  // bits of the aggregate id list.
  if ((id & CBigFileReader_MemberBit) == 0) return 0;
  const u32 n = (id >> CBigFileReader_AggregateShift) & CBigFileReader_AggregateMask;
  if (n == CBigFileReader_LocaleAggregate) {
    return m_locale < m_localeCount ? m_pLocaleBundleIds[m_locale] : 0;
  }
  for (u32 i = 0; i < m_aggregateCount; ++i) {
    if ((m_pAggregateIds[i] & CBigFileReader_KeyMask) == n) return m_pAggregateIds[i];
  }
  return 0;
}

bool CBigFileReader::LoadAggregate(u32 memberId) {
  const u32 a = GetAggregateId(memberId);
  if (a == 0) return false;
  // The directory of the last aggregate loaded is reused.
  if (a == m_aggregateId) return true;
  // Dropping the cache first means a failed load never leaves a stale directory under a new id.
  m_aggregate.Clear();
  m_aggregateId = 0;
  // An aggregate id that is itself marked as a member would send the load of
  // its directory back here without end.
  if ((a & CBigFileReader_MemberBit) != 0) return false;
  const i32 index = FindIndex(a);
  if (index < 0 || static_cast<u32>(index) >= m_resourceCount) return false;
  // Loading with the aggregate's own, non-member id opens this stream as a window over the shared
  // file or zip stream, so Parse reads straight from the archive.
  CInputStream directory;
  if (!LoadInternal(a, &directory)) return false;
  if (!m_aggregate.Parse(&directory)) return false;
  m_aggregateId = a;
  return true;
}

bool CBigFileReader::OpenEntry(i32 index, CInputStream** stream, u32* remaining) {
  if (index < 0 || static_cast<u32>(index) >= m_resourceCount) return false;
  const u32 offset = m_pOffsets[index].offset;
  const u32 size = m_pOffsets[index + 1].offset - offset;
  // Each entry begins with its own header: a u16 header size, a u8 flags byte, one skipped byte,
  // then header bytes up to headerSize.
  if (size < CBigFileReader_EntryHeaderMin) return false;

  m_zipStream.Close();
  m_fileStream.Close();
  if (!SeekFile(m_pFile, offset, ICFile::SEEK_FROM_BEGIN)) return false;
  m_fileStream.Open(m_pFile, m_fileSize);

  const u32 headerSize = m_fileStream.ReadUInt16();
  const u8 flags = m_fileStream.ReadUInt8();
  m_fileStream.Skip(1);
  if (m_fileStream.GetFail() || headerSize < CBigFileReader_EntryHeaderMin || headerSize > size) return false;
  m_fileStream.Skip(headerSize - CBigFileReader_EntryHeaderMin);
  if (m_fileStream.GetFail()) return false;
  u32 left = size - headerSize;
  CInputStream* s = &m_fileStream;

  if ((flags & CBigFileReader_ResourceFlagsCompressed) != 0) {
    // A compressed entry gives two u32 sizes, uncompressed then compressed, after its header, and
    // the compressed data must fill exactly the rest of the entry. The ratio check rejects an
    // uncompressed size beyond CBigFileReader_MaxInflateRatio times the compressed size.
    if (left < 8) return false;
    const u32 uncompressed = m_fileStream.ReadUInt32();
    const u32 compressed = m_fileStream.ReadUInt32();
    left -= 8;
    if (m_fileStream.GetFail() || left != compressed) return false;
    if (static_cast<u64>(uncompressed) > static_cast<u64>(compressed) * CBigFileReader_MaxInflateRatio) return false;
    if (!m_zipStream.Open(&m_fileStream, compressed, uncompressed)) return false;
    s = &m_zipStream;
    left = uncompressed;
  }
  *stream = s;
  *remaining = left;
  return true;
}

bool CBigFileReader::LoadInternal(u32 id, CInputStream* out) {
  if (out == nullptr) return false;
  // Closing out first means every failure leaves it closed.
  out->Close();
  if (m_pFile == nullptr) return false;

  const bool member = (id & CBigFileReader_MemberBit) != 0;
  u32 entryId = id;
  i32 memberIndex = -1;
  if (member) {
    // LoadAggregate may call back into LoadInternal for the aggregate entry. That reopens the
    // shared streams, so OpenEntry below opens the entry afresh before the member is read.
    if (!LoadAggregate(id)) return false;
    entryId = m_aggregateId;
    memberIndex = m_aggregate.FindMember(id);
    if (memberIndex < 0) return false;
  }

  CInputStream* s = nullptr;
  u32 remaining = 0;
  if (!OpenEntry(FindIndex(entryId), &s, &remaining)) return false;

  if (member) {
    // The directory was checked against this payload: the member's span lies
    // inside it.
    const u32 offset = m_aggregate.GetMemberOffset(id);
    const u32 span = m_aggregate.GetMemberSize(id);
    // offset is checked first, so remaining - offset cannot wrap.
    if (offset > remaining || span > remaining - offset) return false;
    // In a compressed aggregate this skip inflates and discards the bytes before the member.
    s->Skip(offset);
    if (s->GetFail()) {
      ASSERT_TEXT(!s->GetFail(), "!pStream->GetFail()");
      return false;
    }
    // A member carries the same kind of header as a top-level entry.
    if (span < CBigFileReader_EntryHeaderMin) return false;
    const u32 headerSize = s->ReadUInt16();
    const u8 flags = s->ReadUInt8();
    s->Skip(1);
    if (s->GetFail() || headerSize < CBigFileReader_EntryHeaderMin || headerSize > span) return false;
    s->Skip(headerSize - CBigFileReader_EntryHeaderMin);
    if (s->GetFail()) return false;
    // Members are never compressed on their own; such a flag is delivered
    // as stored bytes.
    ASSERT_TEXT(!(flags & CBigFileReader_ResourceFlagsCompressed),
                "!( flags & CBigFileReader_ResourceFlagsCompressed )");
    remaining = span - headerSize;
  }

  // An entry or member with no bytes after its header fails the load.
  if (remaining == 0) return false;
  return out->Open(s, remaining);
}

bool CBigFileReader::Load(u32 id, CInputStream* out) {
  const bool success = LoadInternal(id, out);
  // Load asserts on every miss; LoadInternal is the quiet form, used where a miss can be expected.
  ASSERT(success);
  return success;
}

// A member's attribute comes from the aggregate directory, a top-level entry's from its offset
// record; both give 0 when the id is not found.
u32 CBigFileReader::GetResourceAttribute(u32 id) {
  if ((id & CBigFileReader_MemberBit) != 0) {
    if (!LoadAggregate(id)) return 0;
    return m_aggregate.GetAttribute(id);
  }
  const i32 index = FindIndex(id);
  if (index < 0 || static_cast<u32>(index) >= m_resourceCount) return 0;
  return m_pOffsets[index].attribute;
}

u32 CBigFileReader::GetResourceSize(u32 id) {
  if ((id & CBigFileReader_MemberBit) != 0) {
    if (!LoadAggregate(id)) return 0;
    return m_aggregate.GetMemberSize(id);
  }
  const i32 index = FindIndex(id);
  if (index < 0 || static_cast<u32>(index) >= m_resourceCount) return 0;
  // A top-level size is the whole stored span, header and compression fields included; a member's
  // size also includes its member header.
  return m_pOffsets[index + 1].offset - m_pOffsets[index].offset;
}
