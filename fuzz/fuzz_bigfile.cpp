// Fuzz target of the archive reader: opens an archive from the input bytes,
// loads every id its table names (plain, as aggregate members through both
// the aggregate numbers and the locale bundles, and through the aggregate
// resource kind's CAggregateTable) and reads every window to the end.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "CAggregateTable.h"
#include "CBigFileReader.h"
#include "CMemoryFile.h"

namespace {

// Bounds that keep one input quick.
constexpr u32 kMaxKeys = 512;
constexpr u32 kMaxKeysPerRange = 64;
constexpr u32 kMaxMembers = 128;
constexpr u32 kMaxLocales = 16;

u32 Le32(const u8* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<u32>(p[3]) << 24; }
u32 Le16(const u8* p) { return p[0] | p[1] << 8; }

void Drain(CInputStream& s) {
  u8 buf[1024];
  while (!s.GetFail()) {
    const u32 left = s.Available();
    if (left == 0) break;
    s.Read(buf, left < sizeof(buf) ? left : static_cast<u32>(sizeof(buf)));
  }
}

void LoadAndDrain(CBigFileReader& reader, u32 id) {
  reader.GetResourceAttribute(id);
  reader.GetResourceSize(id);
  CInputStream window;
  if (reader.Load(id, &window)) Drain(window);
}

// The keys the archive's id table names (the reader opened it, so the table
// lies inside the input).
std::vector<u32> KeysOf(const u8* data, size_t size, const CBigFileReader& reader) {
  std::vector<u32> keys;
  const bool ranges = (data[6] & CBigFileReader_ArchiveFlagsRanges) != 0;
  const u32 table = Le32(data + 8);
  for (u32 i = 0; i < reader.GetIdCount() && keys.size() < kMaxKeys; ++i) {
    if (ranges) {
      const u8* r = data + table + static_cast<size_t>(i) * 8;
      if (r + 8 > data + size) break;
      const u32 first = Le32(r);
      const u32 count = Le16(r + 4);
      for (u32 k = 0; k < count && k < kMaxKeysPerRange && keys.size() < kMaxKeys; ++k) keys.push_back(first + k);
    } else {
      const u8* k = data + table + static_cast<size_t>(i) * 4;
      if (k + 4 > data + size) break;
      keys.push_back(Le32(k));
    }
  }
  return keys;
}

// The member keys of the directory the reader holds.
std::vector<u32> MembersOf(const CBigFileReader& reader) {
  const CAggregateTable& table = reader.GetAggregateTable();
  std::vector<u32> members;
  for (u32 i = 0; i < table.GetMemberCount() && i < kMaxMembers; ++i) members.push_back(table.GetMemberKey(i));
  return members;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  CBigFileReader reader;
  if (!reader.Open(new CMemoryFile(data, static_cast<u32>(size)))) return 0;
  const std::vector<u32> keys = KeysOf(data, size, reader);

  // Every key is offered as an aggregate and a locale bundle; one entry is
  // itself marked as a member, which must be refused.
  std::vector<u32> aggregates(keys);
  if (!aggregates.empty()) aggregates.insert(aggregates.begin(), aggregates[0] | CBigFileReader_MemberBit);
  reader.SetAggregateTable(aggregates.data(), static_cast<u32>(aggregates.size()));
  const u32 locales = static_cast<u32>(aggregates.size() < kMaxLocales ? aggregates.size() : kMaxLocales);
  reader.SetLocaleAggregateTable(aggregates.data(), locales);

  for (u32 key : keys) {
    LoadAndDrain(reader, key);

    // The aggregate resource kind: the whole payload with its data.
    CInputStream window;
    if (reader.Load(key, &window)) {
      CAggregateTable table;
      if (table.LoadWithData(&window)) {
        for (u32 i = 0; i < table.GetMemberCount() && i < kMaxMembers; ++i) {
          const u32 member = table.GetMemberKey(i);
          table.GetMemberOffset(member);
          table.GetAttribute(member);
          CInputStream m;
          if (table.ReadMember(member, &m)) Drain(m);
        }
      }
    }
  }

  // Members through the aggregate numbers and through the locale bundles.
  for (u32 n = 0; n <= 255; ++n) {
    if (n == 255) {
      for (u32 l = 0; l < locales; ++l) {
        reader.SetLocale(l);
        const u32 base = 0x21FF0000;
        reader.GetResourceAttribute(base);  // loads the directory
        for (u32 member : MembersOf(reader)) LoadAndDrain(reader, base | (member & CBigFileReader_KeyMask));
      }
      break;
    }
    const u32 base = CBigFileReader_MemberBit | n << 16;
    if (reader.GetAggregateId(base) == 0) continue;
    reader.GetResourceAttribute(base);
    for (u32 member : MembersOf(reader)) LoadAndDrain(reader, base | (member & CBigFileReader_KeyMask));
  }
  return 0;
}
