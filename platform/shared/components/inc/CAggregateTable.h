#pragma once
// The directory of an aggregate: a resource whose payload is a directory
// followed by the entries of its members (resources packed together, such as
// the texts of one language).
//
// Directory layout (little-endian, from the payload's first byte):
//   u16 flags: bit 15 keys are consecutive, bit 14 offsets are u32 (else
//              u16), bit 13 an attribute word per member follows
//   u16 member count M
//   u16 first key                         (bit 15 set and M > 0)
//   M x {u16 key (bit 15 clear), u16 or u32 offset}
//   u32 end offset                        (M > 0)
//   M x u32 attribute                     (M > 0 and bit 13 set)
// Offsets count from the payload's first byte; member i spans offset i to
// offset i + 1. Each span is a member entry: u16 header size, u8 flags, a
// skipped byte, further header bytes, then the member's payload.
//
// A directory is accepted only when its offsets lie between the end of the
// directory and the end of the payload and never go backwards, so no span
// reaches outside the aggregate.
#include "CArrayInputStream.h"
#include "CClass.h"
#include "SvTypes.h"

class CInputStream;

// The same value names aggregate data for the resource factory.
constexpr u32 ClassId_CAggregateTable = 0x521B2402;

// Aggregate directory flags.
constexpr u16 CAggregateTable_FlagConsecutiveKeys = 0x8000;
constexpr u16 CAggregateTable_FlagWideOffsets = 0x4000;
constexpr u16 CAggregateTable_FlagAttributes = 0x2000;

class CAggregateTable : public CClass {
 public:
  CAggregateTable();
  ~CAggregateTable() override;

  CAggregateTable(const CAggregateTable&) = delete;
  CAggregateTable& operator=(const CAggregateTable&) = delete;

  // Reads the directory from the stream's current position; the bytes the
  // stream has available there are the aggregate's payload. Clears first.
  // False (and cleared) when the stream has nothing available, an array
  // cannot be allocated, the stream fails, or an offset lies before the end
  // of the directory, beyond the payload or below the one before it.
  bool Parse(CInputStream* s);
  // Parse, then the whole rest of the stream (the data size) into a new data
  // block. False (and cleared) when the data size is 0 or the read fails.
  bool LoadWithData(CInputStream* s);
  // Frees everything and zeroes the counts.
  void Clear();

  // The first index whose key equals id & 0x7FFF; -1 when none.
  i32 FindMember(u32 id) const;
  bool HasMember(u32 id) const { return FindMember(id) >= 0; }
  // The member's attribute word; 0 when absent or the directory has none.
  u32 GetAttribute(u32 id) const;
  // Offset of the member's entry: from the payload's start, or from the data
  // block's start when the data is loaded; 0 when absent.
  u32 GetMemberOffset(u32 id) const;
  // Bytes of the member's entry (its header included); 0 when absent.
  u32 GetMemberSize(u32 id) const;
  // With the data loaded, makes out a window on the member's entry (header
  // included) through the table's own array stream. False when the member
  // is absent, no data is loaded or the span is empty. The window is valid
  // until the next ReadMember, Clear, Parse or LoadWithData.
  bool ReadMember(u32 id, CInputStream* out);

  u32 GetMemberCount() const { return m_count; }
  // Key of the member at index i (0 when i is out of range).
  u32 GetMemberKey(u32 i) const { return i < m_count ? m_pKeys[i] : 0; }
  u32 GetDirectorySize() const { return m_directorySize; }
  u32 GetDataSize() const { return m_dataSize; }
  const u8* GetData() const { return m_pData; }
  bool HasAttributes() const { return m_pAttributes != nullptr; }

 private:
  u32 m_count;
  u32* m_pAttributes;  // NULL when the directory has none
  u32* m_pKeys;
  u32* m_pOffsets;     // m_count + 1
  u8* m_pData;         // NULL unless the data was loaded
  u32 m_directorySize;
  u32 m_dataSize;
  CArrayInputStream m_stream;
};
