/*
 * Builds the byte forms that the song catalogue and media code read (records, lists, notes
 * packages, download replies and patterned data) and holds the song folder fixture. Catalogue sets
 * the song-type properties and applies them. StartSongArchive registers the media resource kinds
 * and opens an archive with an optional built-in list. LoadSongs parses records as a little-endian
 * list. TearDown unregisters the media kinds only if their registration succeeded, then runs the
 * base teardown.
 */
#include "SongTestSupport.h"

#include <algorithm>
#include <filesystem>

#include "CAppProperties.h"
#include "CBinary.h"
#include "CCrc32.h"
#include "CResourceMedia.h"
#include "CSongListMgr.h"
#include "CArrayInputStream.h"

namespace songtest {

void Put16(Bytes* v, u16 x, bool bigEndian) {
  if (bigEndian) {
    v->push_back(static_cast<u8>(x >> 8));
    v->push_back(static_cast<u8>(x));
  } else {
    v->push_back(static_cast<u8>(x));
    v->push_back(static_cast<u8>(x >> 8));
  }
}

void Put32(Bytes* v, u32 x, bool bigEndian) {
  // 0x11223344 becomes 11 22 33 44 when big-endian, otherwise 44 33 22 11.
  for (int i = 0; i < 4; ++i) v->push_back(static_cast<u8>(x >> (bigEndian ? 24 - 8 * i : 8 * i)));
}

Bytes WithCrc(Bytes bytes) {
  // The CRC covers every byte given and is appended little-endian, so the result is four bytes
  // longer.
  const u32 crc = CCrc32::GetInstance()->Compute(bytes.data(), static_cast<u32>(bytes.size()));
  Put32(&bytes, crc, false);
  return bytes;
}

Bytes RecordBytes(const Record& r, bool bigEndian) {
  Bytes b;
  Put32(&b, r.id, bigEndian);
  // The field count covers the texts plus the optional lock and field5 fields; a title and a group
  // with both options gives 4. A zero byte follows.
  b.push_back(static_cast<u8>(r.texts.size() + (r.withLock ? 1 : 0) + (r.withField5 ? 1 : 0)));
  b.push_back(0);
  for (const auto& [tag, text] : r.texts) {
    // Each text field is its tag, a zero, a big-endian u16 length (whatever the record's order)
    // and the raw bytes.
    b.push_back(tag);
    b.push_back(0);
    Put16(&b, static_cast<u16>(text.size()), true);
    b.insert(b.end(), text.begin(), text.end());
  }
  if (r.withLock) {
    // The lock field is tag 4 and field5 is tag 5; their values follow the record's byte order.
    b.push_back(4);
    b.push_back(0);
    Put16(&b, r.lock, bigEndian);
  }
  if (r.withField5) {
    b.push_back(5);
    b.push_back(0);
    Put16(&b, r.field5, bigEndian);
  }
  return b;
}

Bytes SongListBytes(const std::vector<Record>& records, bool bigEndian) {
  Bytes b;
  Put16(&b, static_cast<u16>(records.size()), bigEndian);
  for (const Record& r : records) {
    const Bytes one = RecordBytes(r, bigEndian);
    b.insert(b.end(), one.begin(), one.end());
  }
  return b;
}

Record Song(u32 id, const std::string& title, const std::string& group, bool locked) {
  Record r;
  r.id = id;
  r.texts.push_back({0, title});
  // The title always gets tag 0; the group gets tag 3 only when it is non-empty. withLock keeps
  // its default of true, so the lock field is always written.
  if (!group.empty()) r.texts.push_back({3, group});
  r.lock = locked ? 1 : 0;
  return r;
}

Bytes TrackBytes(u32 track, u32 size) {
  Bytes b(size);
  // Byte k of track t is (t * 16 + k) mod 256; track 1 of size 3 holds 16, 17, 18.
  for (u32 k = 0; k < size; ++k) b[k] = static_cast<u8>(track * 16 + k);
  return b;
}

Bytes NotesPackage(u8 a, u8 b, const std::vector<u32>& sizes, u32 extra) {
  // Layout: a, b, one big-endian size per track, the tracks in order, then `extra` bytes of 0xEE.
  Bytes p{a, b};
  for (u32 size : sizes) Put32(&p, size, true);
  for (u32 i = 0; i < sizes.size(); ++i) {
    const Bytes t = TrackBytes(i, sizes[i]);
    p.insert(p.end(), t.begin(), t.end());
  }
  p.insert(p.end(), extra, 0xEE);
  return p;
}

Bytes DownloadReply(u32 songId, u16 partCount, u8 part, u32 fullSize, const Bytes& chunk) {
  Bytes b;
  Put32(&b, songId, true);
  Put16(&b, partCount, true);
  b.push_back(part);
  b.push_back(0);
  Put32(&b, fullSize, true);
  // The chunk length comes from chunk itself and is independent of fullSize.
  Put32(&b, static_cast<u32>(chunk.size()), true);
  b.insert(b.end(), chunk.begin(), chunk.end());
  return b;
}

Bytes Pattern(u32 n, u32 seed) {
  Bytes b(n);
  // The seed is scrambled once, then a linear congruential step runs per byte and bits 16 to 23
  // are kept; the same n and seed always give the same bytes.
  u32 x = seed * 2654435761u + 1;
  for (u32 i = 0; i < n; ++i) {
    x = x * 1103515245u + 12345u;
    b[i] = static_cast<u8>(x >> 16);
  }
  return b;
}

Bytes Negated(Bytes bytes) {
  // Two's complement per byte: 0 stays 0, 1 becomes 255, 200 becomes 56.
  for (u8& x : bytes) x = static_cast<u8>(256 - x);
  return bytes;
}

void SongFolderTest::TearDown() {
  // Unregisters only when StartSongArchive's registration returned true.
  if (m_mediaKinds) UnregisterMediaResourceKind();
  m_mediaKinds = false;
  DataFolderTest::TearDown();
}

CSongListMgr* SongFolderTest::Catalogue(int songType, int listId) {
  CAppProperties* properties = CAppProperties::GetInstance();
  properties->Add("Vex-Song-Type", std::to_string(songType).c_str());
  // When listId is 0 or less, no Vex-Songlist-ID is added.
  if (listId > 0) properties->Add("Vex-Songlist-ID", std::to_string(listId).c_str());
  CSongListMgr* list = CSongListMgr::GetInstance();
  list->ApplyProperties();
  return list;
}

bool SongFolderTest::StartSongArchive(const Bytes& builtInList) {
  bigpack::Archive a;
  a.hasMetadata = true;
  // With an empty list the archive carries only metadata and no resource.
  if (!builtInList.empty()) {
    bigpack::Resource r;
    r.id = RES_SONGLIST_BUILTIN;
    r.attribute = ClassId_CBinary;
    r.data = builtInList;
    a.resources.push_back(r);
  }
  // When registration fails, the short-circuit skips StartArchive and returns false; m_mediaKinds
  // tells TearDown whether to unregister.
  m_mediaKinds = RegisterMediaResourceKind();
  return m_mediaKinds && StartArchive(a);
}

void SongFolderTest::LoadSongs(CSongListMgr* list, const std::vector<Record>& records) {
  const Bytes bytes = SongListBytes(records, false);
  CArrayInputStream in;
  in.Open(bytes.data(), static_cast<u32>(bytes.size()));
  // A failed ASSERT here returns only from LoadSongs; the calling test goes on unless it checks
  // for fatal failures.
  ASSERT_TRUE(list->ParseSongList(&in, false));
}

std::vector<std::string> SongFolderTest::DataFiles() const {
  std::vector<std::string> names;
  // directory_iterator gives no set order, which is why the names are sorted afterwards.
  for (const auto& entry : std::filesystem::directory_iterator(m_dir)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace songtest
