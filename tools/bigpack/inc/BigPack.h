#pragma once
// bigpack: writes resource archives (strumvale5.big) in the reader's format
// from an in-memory description, and reads that description from a manifest
// (one text line per resource; see tools/bigpack/README.md).
//
// The archive written: the 32-byte header, the id table (sorted keys, or
// ranges), the offset table of N + 1 records, then every entry in key order.
// Resources are indexed in ascending key order.
#include <string>
#include <vector>

#include "SvTypes.h"

namespace bigpack {

// The key of the archive's metadata resource (locales, aggregates, meta
// table), read by the resource manager at start-up.
constexpr u32 kMetadataKey = 583;

// Aggregate directory flags (the same bits the reader's CAggregateTable uses).
constexpr u16 kAggregateConsecutive = 0x8000;
constexpr u16 kAggregateWideOffsets = 0x4000;
constexpr u16 kAggregateAttributes = 0x2000;

// One member of an aggregate: an entry of its own inside the aggregate's
// payload.
struct Member {
  u32 key = 0;         // 0..0x7FFF
  u32 attribute = 0;   // written when the aggregate carries attributes
  u16 headerSize = 4;  // entry header bytes, at least 4; the extra ones are 0
  u8 flags = 0;        // entry flags byte (members are stored: normally 0)
  std::vector<u8> data;
};

struct Aggregate {
  u16 flags = 0;  // kAggregate* bits
  // In directory order. With kAggregateConsecutive the keys must be
  // first, first + 1, ...
  std::vector<Member> members;
};

struct Resource {
  u32 id = 0;          // the key is id & 0x7FFF; the other bits are not stored
  u32 attribute = 0;   // data class id, kept in the offset table
  bool compressed = false;
  u16 headerSize = 4;  // entry header bytes, at least 4; the extra ones are 0
  bool isAggregate = false;
  Aggregate aggregate;  // the payload when isAggregate
  std::vector<u8> data;  // the payload otherwise
};

// One record of a range id table.
struct Range {
  u32 firstKey = 0;
  u16 count = 0;
  u16 baseIndex = 0;
};

struct Locale {
  u32 bundleId = 0;          // the aggregate id of this locale's texts
  std::string name;          // short name, narrow
  std::string displayName;   // UTF-8
};

struct Metadata {
  std::vector<u32> meta;     // the meta table of indirect and composite handles
  // Bytes per locale name and per display name; 0 = the longest + 1.
  u32 nameLength = 0;
  u32 displayLength = 0;
  std::vector<Locale> locales;
  std::vector<u32> aggregateIds;
};

struct Archive {
  bool rangeTable = false;
  // Explicit range records, written as given; empty = one record per run of
  // consecutive keys.
  std::vector<Range> ranges;
  std::vector<Resource> resources;
  bool hasMetadata = false;
  u32 metadataAttribute = 0;
  Metadata metadata;  // written as resource kMetadataKey when hasMetadata
};

// Where WriteArchive put things (for tools and tests that inspect or patch
// an archive).
struct Layout {
  u32 idTableOffset = 0;
  u32 offsetTableOffset = 0;
  std::vector<u32> keys;          // by index
  std::vector<u32> entryOffsets;  // by index, N + 1 values
};

// The payload of an aggregate: its directory followed by its members' entries.
bool BuildAggregatePayload(const Aggregate& aggregate, std::vector<u8>* out, std::string* error);
// The payload of the metadata resource.
bool BuildMetadataPayload(const Metadata& metadata, std::vector<u8>* out, std::string* error);
// The whole archive. False (with a message in *error) for duplicate or
// out-of-range keys, header sizes below 4, a consecutive aggregate whose keys
// are not consecutive, u16 offsets that overflow, range tables that cannot
// address the resources, or an archive larger than 4 GiB.
bool WriteArchive(const Archive& archive, std::vector<u8>* out, std::string* error, Layout* layout = nullptr);

// Reads a manifest. File sources are read relative to baseDir. False with
// "line N: ..." in *error on the first bad line.
bool ParseManifest(const std::string& text, const std::string& baseDir, Archive* out, std::string* error);

// Whole-file helpers of the command-line tool.
bool ReadFileBytes(const std::string& path, std::vector<u8>* out);
bool WriteFileBytes(const std::string& path, const std::vector<u8>& bytes);

}  // namespace bigpack
