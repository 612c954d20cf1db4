/*
 * Serializes an Archive into the reader's byte format and provides whole-file helpers.
 * WriteArchive copies the resources and appends the metadata resource built by
 * BuildMetadataPayload. It sorts them by 15-bit key, rejects duplicates, then writes the header,
 * the id table (keys or range records) and a zeroed offset table. It appends each entry built by
 * BuildEntry, which calls BuildAggregatePayload for aggregates, and finally back-fills the offset
 * table and the total size. All integers are little-endian, appended by Put8/Put16/Put32 or
 * patched in place by Set32.
 */
#include "BigPack.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <string>

namespace bigpack {

namespace {

// Header fields sit at fixed bytes: 0-2 the signature, 4 the version, 6 the archive flags, 8 the
// id table offset, 12 the id count, 16 the offset table offset, 20 the resource count, 24 the
// archive size.
constexpr u32 kHeaderBytes = 32;
// Set in header byte 6 when the id table holds range records instead of sorted keys.
constexpr u8 kArchiveFlagsRanges = 0x80;
// Entry flag marking a payload stored as two u32 sizes followed by a zlib stream.
constexpr u8 kEntryCompressed = 0x80;
// Only the low 15 bits of an id are stored, so ids 0x8005 and 0x0005 both give key 5.
constexpr u32 kKeyMask = 0x7FFF;

void Put8(std::vector<u8>* out, u32 v) { out->push_back(static_cast<u8>(v)); }
// Put16(out, 0x1234) appends 0x34 then 0x12; bits above the written width are dropped by the u8
// cast.
void Put16(std::vector<u8>* out, u32 v) {
  Put8(out, v);
  Put8(out, v >> 8);
}
void Put32(std::vector<u8>* out, u32 v) {
  Put16(out, v);
  Put16(out, v >> 16);
}
// Patches four bytes in place, little-endian; at + 3 must already lie inside the buffer, so
// callers reserve the space first.
void Set32(std::vector<u8>* out, size_t at, u32 v) {
  for (int i = 0; i < 4; ++i) (*out)[at + i] = static_cast<u8>(v >> (8 * i));
}

// Returns false so callers can write return Fail(...); a null error just drops the message.
bool Fail(std::string* error, const std::string& text) {
  if (error != nullptr) *error = text;
  return false;
}

std::string Hex(u32 v) {
  char buf[16];
  std::snprintf(buf, sizeof(buf), "0x%x", v);
  return buf;
}

// An entry header: u16 size, u8 flags, a zero byte, then zeros up to size.
void PutEntryHeader(std::vector<u8>* out, u16 headerSize, u8 flags) {
  // headerSize must be at least 4, or headerSize - 4u wraps to a huge count; both callers check
  // this first. A size of 8 gives the four fixed bytes plus four zeros.
  Put16(out, headerSize);
  Put8(out, flags);
  Put8(out, 0);
  out->insert(out->end(), headerSize - 4u, 0);
}

bool BuildEntry(const Resource& r, std::vector<u8>* out, std::string* error) {
  if (r.headerSize < 4) return Fail(error, "resource " + Hex(r.id) + ": header size below 4");
  std::vector<u8> payload;
  if (r.isAggregate) {
    if (!BuildAggregatePayload(r.aggregate, &payload, error)) {
      // Prefixes the aggregate's id to the message BuildAggregatePayload left in *error.
      if (error != nullptr) *error = "aggregate " + Hex(r.id) + ": " + *error;
      return false;
    }
  } else {
    payload = r.data;
  }
  if (!r.compressed) {
    PutEntryHeader(out, r.headerSize, 0);
    out->insert(out->end(), payload.begin(), payload.end());
    return true;
  }
  // compressBound gives the worst-case size; compress2 then lowers packedSize to the bytes
  // actually produced, and only those are copied below.
  uLongf packedSize = compressBound(static_cast<uLong>(payload.size()));
  std::vector<u8> packed(packedSize);
  if (compress2(packed.data(), &packedSize, payload.data(), static_cast<uLong>(payload.size()), Z_BEST_COMPRESSION) !=
      Z_OK) {
    return Fail(error, "resource " + Hex(r.id) + ": compression failed");
  }
  PutEntryHeader(out, r.headerSize, kEntryCompressed);
  // A compressed entry is its header, the uncompressed size, the compressed size, then the zlib
  // stream.
  Put32(out, static_cast<u32>(payload.size()));
  Put32(out, static_cast<u32>(packedSize));
  out->insert(out->end(), packed.begin(), packed.begin() + packedSize);
  return true;
}

}  // namespace

bool BuildAggregatePayload(const Aggregate& aggregate, std::vector<u8>* out, std::string* error) {
  out->clear();
  const size_t count = aggregate.members.size();
  // The member count is written as a u16.
  if (count > 0xFFFF) return Fail(error, "more than 65535 members");
  const bool consecutive = (aggregate.flags & kAggregateConsecutive) != 0;
  const bool wide = (aggregate.flags & kAggregateWideOffsets) != 0;
  const bool attributes = (aggregate.flags & kAggregateAttributes) != 0;

  // Every member is checked before any byte is written, so a failure leaves *out empty.
  for (size_t i = 0; i < count; ++i) {
    const Member& m = aggregate.members[i];
    if (m.key > kKeyMask) return Fail(error, "member key " + Hex(m.key) + " above 0x7fff");
    if (m.headerSize < 4) return Fail(error, "member " + Hex(m.key) + ": header size below 4");
    // With consecutive set, member i must have key members[0].key + i: keys 7, 8, 9 pass, while 7,
    // 9 fails at 9.
    if (consecutive && m.key != aggregate.members[0].key + i) {
      return Fail(error, "member keys are not consecutive at " + Hex(m.key));
    }
  }

  // The directory has 4 bytes of flags and count; when nonempty, add an optional u16 first key,
  // per member an optional u16 key and a u16 or u32 offset, a u32 end offset and optional u32
  // attributes. Three plain members: 4 + 3 * (2 + 2) + 4 = 20; consecutive and wide: 4 + 2 + 3 * 4
  // + 4 = 22.
  u64 directory = 4;
  if (count > 0) {
    directory += (consecutive ? 2 : 0) + count * ((consecutive ? 0 : 2) + (wide ? 4 : 2)) + 4 +
                 (attributes ? count * 4 : 0);
  }
  // offsets holds count + 1 values from the payload start: member i's entry begins at offsets[i],
  // and offsets[count] is the payload end.
  std::vector<u64> offsets;
  u64 at = directory;
  for (const Member& m : aggregate.members) {
    offsets.push_back(at);
    at += m.headerSize + m.data.size();
  }
  offsets.push_back(at);
  if (at > 0xFFFFFFFFull) return Fail(error, "aggregate larger than 4 GiB");
  // Only member start offsets must fit in a u16; the end offset is always written as a u32.
  if (!wide && count > 0) {
    for (size_t i = 0; i < count; ++i) {
      if (offsets[i] > 0xFFFF) return Fail(error, "member offset above 0xffff: use wide offsets");
    }
  }

  Put16(out, aggregate.flags);
  Put16(out, static_cast<u32>(count));
  if (count > 0) {
    if (consecutive) Put16(out, aggregate.members[0].key);
    for (size_t i = 0; i < count; ++i) {
      if (!consecutive) Put16(out, aggregate.members[i].key);
      if (wide) {
        Put32(out, static_cast<u32>(offsets[i]));
      } else {
        Put16(out, static_cast<u32>(offsets[i]));
      }
    }
    Put32(out, static_cast<u32>(offsets[count]));
    if (attributes) {
      for (const Member& m : aggregate.members) Put32(out, m.attribute);
    }
  }
  // Member entries follow the directory in member order, matching the offsets computed above; they
  // are never compressed here, and only their flags byte is copied.
  for (const Member& m : aggregate.members) {
    PutEntryHeader(out, m.headerSize, m.flags);
    out->insert(out->end(), m.data.begin(), m.data.end());
  }
  return true;
}

// Writes a u32 meta count and values, a u32 locale count, the name length and display length, then
// the bundle ids, fixed-width names and fixed-width display names, and finally a u32 aggregate
// count and ids.
bool BuildMetadataPayload(const Metadata& metadata, std::vector<u8>* out, std::string* error) {
  out->clear();
  u32 nameLength = metadata.nameLength;
  u32 displayLength = metadata.displayLength;
  for (const Locale& l : metadata.locales) {
    // A length of 0 means the longest string plus one, so every string gets at least one NUL:
    // names en and fr-CA give a name length of 6.
    if (metadata.nameLength == 0) nameLength = std::max<u32>(nameLength, static_cast<u32>(l.name.size()) + 1);
    if (metadata.displayLength == 0) {
      displayLength = std::max<u32>(displayLength, static_cast<u32>(l.displayName.size()) + 1);
    }
  }
  // An explicit length must hold each string; a string exactly that long is written with no
  // terminating NUL.
  for (const Locale& l : metadata.locales) {
    if (l.name.size() > nameLength) return Fail(error, "locale name \"" + l.name + "\" longer than the name length");
    if (l.displayName.size() > displayLength) {
      return Fail(error, "display name \"" + l.displayName + "\" longer than the display name length");
    }
  }
  const u32 localeCount = static_cast<u32>(metadata.locales.size());
  Put32(out, static_cast<u32>(metadata.meta.size()));
  for (u32 v : metadata.meta) Put32(out, v);
  Put32(out, localeCount);
  Put32(out, nameLength);
  Put32(out, displayLength);
  // Both values must be nonzero; with no locales only the three u32 fields are written.
  if (localeCount != 0 && nameLength != 0) {
    for (const Locale& l : metadata.locales) Put32(out, l.bundleId);
    for (const Locale& l : metadata.locales) {
      out->insert(out->end(), l.name.begin(), l.name.end());
      // Pads each name with zeros up to the fixed width.
      out->insert(out->end(), nameLength - l.name.size(), 0);
    }
    for (const Locale& l : metadata.locales) {
      out->insert(out->end(), l.displayName.begin(), l.displayName.end());
      out->insert(out->end(), displayLength - l.displayName.size(), 0);
    }
  }
  Put32(out, static_cast<u32>(metadata.aggregateIds.size()));
  for (u32 v : metadata.aggregateIds) Put32(out, v);
  return true;
}

bool WriteArchive(const Archive& archive, std::vector<u8>* out, std::string* error, Layout* layout) {
  out->clear();
  // Works on a copy, so sorting and the added metadata resource leave the caller's Archive
  // unchanged.
  std::vector<Resource> resources = archive.resources;
  if (archive.hasMetadata) {
    Resource meta;
    meta.id = kMetadataKey;
    meta.attribute = archive.metadataAttribute;
    if (!BuildMetadataPayload(archive.metadata, &meta.data, error)) return false;
    resources.push_back(std::move(meta));
  }
  // After the stable sort on the masked key, equal keys sit side by side, so one pass over
  // neighbours finds every duplicate, including a resource that uses kMetadataKey while metadata
  // is present.
  std::stable_sort(resources.begin(), resources.end(),
                   [](const Resource& a, const Resource& b) { return (a.id & kKeyMask) < (b.id & kKeyMask); });
  for (size_t i = 1; i < resources.size(); ++i) {
    if ((resources[i].id & kKeyMask) == (resources[i - 1].id & kKeyMask)) {
      return Fail(error, "key " + Hex(resources[i].id & kKeyMask) + " appears twice");
    }
  }
  const u32 count = static_cast<u32>(resources.size());

  std::vector<Range> ranges;
  if (archive.rangeTable) {
    if (!archive.ranges.empty()) {
      ranges = archive.ranges;
    } else {
      // baseIndex is a u16, so only indices 0..65535 can be addressed.
      if (count > 0x10000) return Fail(error, "a range table addresses at most 65536 resources");
      // A key that continues the last run extends it; any other key starts a record at index i.
      // Keys 10, 11, 12, 20 give {10, 3, 0} and {20, 1, 3}. Runs split at 65535 because count is a
      // u16.
      for (u32 i = 0; i < count; ++i) {
        const u32 key = resources[i].id & kKeyMask;
        if (!ranges.empty() && ranges.back().firstKey + ranges.back().count == key && ranges.back().count < 0xFFFF) {
          ++ranges.back().count;
        } else {
          ranges.push_back(Range{key, 1, static_cast<u16>(i)});
        }
      }
    }
  }

  // Header.
  out->assign(kHeaderBytes, 0);
  (*out)[0] = 'B';
  (*out)[1] = 'I';
  (*out)[2] = 'G';
  (*out)[4] = 1;  // format version
  (*out)[6] = archive.rangeTable ? kArchiveFlagsRanges : 0;
  // In range mode the header's id count is the number of range records, not of resources.
  const u32 idCount = archive.rangeTable ? static_cast<u32>(ranges.size()) : count;
  const u32 idTable = kHeaderBytes;
  Set32(out, 8, idTable);
  Set32(out, 12, idCount);

  if (archive.rangeTable) {
    for (const Range& r : ranges) {
      Put32(out, r.firstKey);
      Put16(out, r.count);
      Put16(out, r.baseIndex);
    }
  } else {
    for (const Resource& r : resources) Put32(out, r.id & kKeyMask);
  }
  // The offset table starts right after the id table: with 4 sorted keys, 32 + 4 * 4 = 48.
  const u32 offsetTable = static_cast<u32>(out->size());
  Set32(out, 16, offsetTable);
  Set32(out, 20, count);

  // The offset table is filled in once the entries are placed.
  const size_t recordsAt = out->size();
  // Reserves count + 1 records of 8 bytes (attribute, entry offset). The extra record holds
  // attribute 0 and the end of the last entry, so entry i spans offsets[i] to offsets[i + 1].
  // There are no records when there are no resources.
  if (count > 0) out->insert(out->end(), (static_cast<size_t>(count) + 1) * 8, 0);
  std::vector<u32> entryOffsets;
  for (u32 i = 0; i < count; ++i) {
    // Checked before each entry so its recorded u32 offset cannot be truncated.
    if (out->size() > 0xFFFFFFFFull) return Fail(error, "archive larger than 4 GiB");
    entryOffsets.push_back(static_cast<u32>(out->size()));
    std::vector<u8> entry;
    if (!BuildEntry(resources[i], &entry, error)) return false;
    out->insert(out->end(), entry.begin(), entry.end());
  }
  if (out->size() > 0xFFFFFFFFull) return Fail(error, "archive larger than 4 GiB");
  if (count > 0) {
    entryOffsets.push_back(static_cast<u32>(out->size()));
    for (u32 i = 0; i <= count; ++i) {
      Set32(out, recordsAt + i * 8, i < count ? resources[i].attribute : 0);
      Set32(out, recordsAt + i * 8 + 4, entryOffsets[i]);
    }
  }
  Set32(out, 24, static_cast<u32>(out->size()));

  // Keys and offsets are reported in the sorted order actually written, not in Archive.resources
  // order.
  if (layout != nullptr) {
    layout->idTableOffset = idTable;
    layout->offsetTableOffset = offsetTable;
    layout->keys.clear();
    for (const Resource& r : resources) layout->keys.push_back(r.id & kKeyMask);
    layout->entryOffsets = entryOffsets;
  }
  return true;
}

bool ReadFileBytes(const std::string& path, std::vector<u8>* out) {
  out->clear();
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  // Reads in 64 KiB chunks until fread returns 0; ferror then tells a read error from end of file.
  u8 buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof(buf), f)) > 0) out->insert(out->end(), buf, buf + n);
  const bool ok = std::ferror(f) == 0;
  std::fclose(f);
  return ok;
}

bool WriteFileBytes(const std::string& path, const std::vector<u8>& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  // fwrite is skipped for empty input. fclose is checked too, because buffered bytes may only fail
  // when flushed on close.
  const bool wrote = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  const bool closed = std::fclose(f) == 0;
  return wrote && closed;
}

}  // namespace bigpack
