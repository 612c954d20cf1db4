#pragma once
// The reader of the resource archive (strumvale5.big). It keeps the
// archive's directory in memory and, on request, makes the caller's input
// stream a window on one resource's bytes: stored bytes straight from the
// file, compressed ones inflated as they are read, and members of aggregates
// found through the aggregate's own directory (one cached at a time).
//
// Archive layout (every structure little-endian):
//   header (32 bytes): u32 -, u8 -, u8 -, u8 archive flags (bit 7: the id
//     table holds ranges, else sorted keys), u8 -, u32 id table offset,
//     u32 id table entry count, u32 offset table offset, u32 resource
//     count N, u32 -, u32 -
//   id table: entry count x u32 key, ascending; or entry count x
//     {u32 first key, u16 count, u16 base index} (the first record that
//     holds a key gives its index)
//   offset table: N + 1 x {u32 attribute (data class id), u32 entry offset};
//     record N closes the last entry
//   entry: u16 header size H (>= 4), u8 flags (bit 7: compressed), u8 -,
//     H - 4 further bytes; compressed entries then hold u32 uncompressed
//     size and u32 compressed size C (= entry size - H - 8) and C bytes of
//     zlib data; stored entries hold the payload.
//
// Resource ids: bits 0-14 the key; bit 29 a member of an aggregate; for a
// member, bits 16-23 name the aggregate (255: the current locale's bundle,
// else the aggregate whose own key is that number).
//
// The reader reads the archive through a file object of the file manager
// (ICFile): Open(path) opens it through the file manager, and Open(file)
// takes one the caller opened (an archive in memory, for instance).
//
// A damaged archive gives clean failures: the tables must lie inside the
// file, the entry offsets must ascend inside the file, entry headers must fit
// their entries, compressed sizes must match and an aggregate's directory
// must stay inside its payload.
//
// UI thread only. A window returned by Load stays valid until the next Load,
// GetResourceAttribute or GetResourceSize on a member of another aggregate,
// or Close; it must be read before the next request.
#include "CAggregateTable.h"
#include "CClass.h"
#include "CInputStream.h"
#include "CZipInputStream.h"
#include "SvTypes.h"

class ICFile;

constexpr u32 ClassId_CBigFileReader = 0xAA37812D;
// The handle under which the application registers the reader.
constexpr u32 Handle_BigFileReader = 0xA0D7812D;

// Archive flags (header byte 6): the id table holds ranges.
constexpr u8 CBigFileReader_ArchiveFlagsRanges = 0x80;
// Entry flags (entry byte 2): the payload is zlib-compressed.
constexpr u8 CBigFileReader_ResourceFlagsCompressed = 0x80;

// Parts of a resource id.
constexpr u32 CBigFileReader_KeyMask = 0x7FFF;
constexpr u32 CBigFileReader_MemberBit = 0x20000000;
constexpr u32 CBigFileReader_AggregateShift = 16;
constexpr u32 CBigFileReader_AggregateMask = 0xFF;
constexpr u32 CBigFileReader_LocaleAggregate = 255;

constexpr u32 CBigFileReader_HeaderBytes = 32;
constexpr u32 CBigFileReader_EntryHeaderMin = 4;
// Deflate cannot expand data by more than this factor, so a compressed entry
// that claims more uncompressed bytes is damaged.
constexpr u32 CBigFileReader_MaxInflateRatio = 1032;

// Input stream over the archive's file from the file's own position; its
// length is the file's size. The file is not owned.
class CBigFileInputStream : public CInputStream {
 public:
  CBigFileInputStream();
  ~CBigFileInputStream() override;

  using CInputStream::Open;
  // Reads file (of size bytes) from its current position.
  bool Open(ICFile* file, u32 size);

  void Close() override;
  bool IsOpen() override;
  u32 Available() override;
  void Skip(u32 n) override;
  void Read(void* buf, u32 n) override;

 private:
  ICFile* m_pFile;
};

class CBigFileReader : public CClass {
 public:
  // One record of a range id table.
  struct Range {
    u32 firstKey;
    u16 count;
    u16 baseIndex;
  };
  // One record of the offset table.
  struct OffsetRecord {
    u32 attribute;
    u32 offset;
  };

  CBigFileReader();
  ~CBigFileReader() override;

  CBigFileReader(const CBigFileReader&) = delete;
  CBigFileReader& operator=(const CBigFileReader&) = delete;

  // Closes whatever was open, then takes the archive's file (owned from now
  // on, also when the result is false; NULL gives false) and reads its
  // header and tables. False for a file shorter than the header, tables that
  // do not lie inside the file or cannot be allocated, a short read, or entry
  // offsets that go backwards or beyond the file. After a false result the
  // reader is closed.
  bool Open(ICFile* file);
  // Opens the archive at path through the file manager (read mode), then as
  // Open(file). False when there is no file manager or the file cannot be
  // opened. Defined beside the file manager (sv_framework), which callers of
  // this form link.
  bool Open(const char16_t* path);
  // Closes both streams, drops the loaded aggregate, deletes the file object,
  // frees the tables and zeroes both counts.
  void Close();
  bool IsOpen() const { return m_pFile != nullptr; }

  // Makes out a window on the payload of resource id (stored bytes, inflated
  // bytes, or an aggregate member's payload). Reading out advances the
  // reader's own streams. False (assertion "success") when there is no open
  // archive, the resource or its aggregate is missing or damaged, or the
  // payload is empty.
  bool Load(u32 id, CInputStream* out);

  // The data class id of a resource: a member's from its aggregate's
  // directory (0 when it carries none or the member is absent), else the
  // attribute word of its offset record; 0 when not found.
  u32 GetResourceAttribute(u32 id);
  // Bytes of the resource's entry, its header included: a member's span in
  // its aggregate, else the entry's size; 0 when not found.
  u32 GetResourceSize(u32 id);

  void SetLocale(u32 index) { m_locale = index; }
  u32 GetLocale() const { return m_locale; }
  // The manager's lists from the archive's metadata (not owned; they must
  // outlive the reader or be replaced).
  void SetLocaleAggregateTable(const u32* bundleIds, u32 count);
  void SetAggregateTable(const u32* ids, u32 count);

  // The aggregate a member id belongs to: 0 unless bit 29 is set; bits 16-23
  // below 255 select the first aggregate id whose key equals them, 255 the
  // bundle of the current locale; 0 when none.
  u32 GetAggregateId(u32 id) const;

  // The index of the resource with id's key, -1 when not found.
  i32 FindIndex(u32 id) const;

  u32 GetIdCount() const { return m_idCount; }
  u32 GetResourceCount() const { return m_resourceCount; }
  // Id of the aggregate whose directory is loaded, 0 for none.
  u32 GetLoadedAggregateId() const { return m_aggregateId; }
  const CAggregateTable& GetAggregateTable() const { return m_aggregate; }

 private:
  // Loads the directory of the member's aggregate (kept until another
  // aggregate is needed). False when the aggregate cannot be determined, is
  // itself named as a member, is missing, or its directory is damaged.
  bool LoadAggregate(u32 memberId);
  // Positions the streams on the payload of the entry at index; the
  // remaining byte count goes to *remaining and the stream to read from to
  // *stream.
  bool OpenEntry(i32 index, CInputStream** stream, u32* remaining);
  bool LoadInternal(u32 id, CInputStream* out);
  // Checks the entry offsets: ascending and inside the file.
  bool ValidateOffsets() const;

  u32 m_locale;
  const u32* m_pAggregateIds;
  u32 m_aggregateCount;
  const u32* m_pLocaleBundleIds;
  u32 m_localeCount;
  ICFile* m_pFile;
  u32 m_idCount;
  u32 m_resourceCount;
  u32* m_pKeys;
  Range* m_pRanges;
  OffsetRecord* m_pOffsets;
  CBigFileInputStream m_fileStream;
  CZipInputStream m_zipStream;
  u32 m_aggregateId;
  CAggregateTable m_aggregate;
  u32 m_fileSize;
};
