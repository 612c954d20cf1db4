#include "CSongListMgr.h"

#include <algorithm>
#include <new>

#include "CAppProperties.h"
#include "CApp.h"
#include "CArrayInputStream.h"
#include "CArrayOutputStream.h"
#include "CBinary.h"
#include "CResource.h"
#include "CResourceBinary.h"
#include "CResourceManager.h"
#include "CSong.h"
#include "CSongScoreMgr.h"
#include "CStrWChar.h"
#include "CheckedDataFile.h"
#include "Debug.h"
#include "FileUtil.h"
#include "GameSingleton.h"
#include "ICFileMgr.h"
#include "ResourceIds.h"

namespace {

constexpr const char16_t* kSongListFile = u"songlist.dat";
constexpr const char16_t* kHistoryFile = u"history.dat";
// Bytes of a history entry in history.dat, and of the smallest song record.
constexpr u32 kHistoryEntryBytes = 5;
constexpr u32 kMinRecordBytes = 6;

// The media formats by Vex-Song-Type.
struct SongTypeInfo {
  bool supported;
  u32 mediaMode;
  u32 typicalSize;
  u32 audioPartEstimate;
  u32 mimeKey;
};
constexpr SongTypeInfo kSongTypes[] = {
    {true, 1, 323584, 0, MimeKey_Audio0},          {false, 0, 952320, 460800, MimeKey_Vorbis},
    {false, 0, 542720, 0, MimeKey_Audio2},         {false, 0, 1054720, 512000, MimeKey_Audio2},
    {true, 1, 74752, 0, MimeKey_Audio4},           {true, 2, 1162240, 565760, MimeKey_Adpcm},
};
constexpr i32 kSongTypeCount = static_cast<i32>(sizeof kSongTypes / sizeof kSongTypes[0]);
constexpr i32 kDefaultSongType = 5;

static_assert(sizeof(uptr) >= 8, "a history entry is packed into one vector slot");
uptr PackEntry(u32 id, u8 part) { return static_cast<uptr>(id) | static_cast<uptr>(part) << 32; }
CSongListMgr::HistoryEntry UnpackEntry(uptr v) {
  return {static_cast<u32>(v & 0xFFFFFFFFu), static_cast<u8>(v >> 32)};
}

CSong* SongAt(const CVector& songs, i32 i) { return reinterpret_cast<CSong*>(*songs.ElementAt(i)); }

// The parts of song id whose ".prt" (partial) or ".sng" file exists.
u8 PartsOnDisk(u32 id, bool partial) {
  ICFileMgr* files = ICFileMgr::GetInstance();
  if (files == nullptr) return 0;
  u8 mask = 0;
  CStrWChar path;
  for (u32 part = 0; part < NUM_MEDIA_PARTS; ++part) {
    if (files->Exists(CSong::GetMediaPath(path, id, part, partial).GetBuffer())) mask |= static_cast<u8>(1u << part);
  }
  return mask;
}

u32 PartialSize(u32 id, u32 part) {
  ICFileMgr* files = ICFileMgr::GetInstance();
  CStrWChar path;
  return files != nullptr ? files->GetSize(CSong::GetMediaPath(path, id, part, true).GetBuffer()) : 0;
}

// Reads a data file of the read-only folder through the checked reader.
bool ReadDataFile(const char16_t* name, u8** data, u32* size) {
  *data = nullptr;
  *size = 0;
  ICFileMgr* files = ICFileMgr::GetInstance();
  CStrWChar path;
  MakeReadOnlyPath(path, name);
  return files != nullptr && files->Exists(path.GetBuffer()) && ReadCheckedDataFile(path.GetBuffer(), data, size);
}

// An entry removed within a run of deletions; no {id, part} packs to it.
constexpr uptr kRemovedEntry = ~static_cast<uptr>(0);

// Keeps the history's entries for which keep(entry) holds, in their order,
// in one sweep.
template <typename Keep>
void PackHistory(CVector& history, Keep keep) {
  uptr* items = history.GetData();
  i32 kept = 0;
  for (i32 i = 0; i < history.GetCount(); ++i) {
    if (keep(items[i])) items[kept++] = items[i];
  }
  history.SetCount(kept);
}

}  // namespace

// Making room and deleting all downloads delete one song after another, and
// each deletion looks for the song's other entries and removes them. Were
// each entry taken out of the history as it goes, every removal would move
// the entries after it and every lookup read them all: a damaged or hostile
// history.dat of n entries would cost n x n. So within a run an entry is
// only marked removed, a song's entries are found through an index of the
// positions sorted by song id, and the history is packed once, in its
// order, when the run ends: the index costs n log n and each deletion the
// entries of its own song. Without memory for the index every lookup reads
// the whole history.
class CSongListMgr::HistoryPass {
 public:
  explicit HistoryPass(CVector& history) : m_history(history), m_live(static_cast<u32>(history.GetCount())) {
    m_indexed = history.GetCount();
    if (m_indexed == 0) return;
    m_slots = new (std::nothrow) Slot[static_cast<u32>(m_indexed)];
    m_moved = new (std::nothrow) i32[static_cast<u32>(m_indexed)];
    if (m_slots == nullptr || m_moved == nullptr) {
      DropIndex();
      return;
    }
    for (i32 i = 0; i < m_indexed; ++i) {
      m_slots[i] = {UnpackEntry(*history.ElementAt(i)).songId, i};
      m_moved[i] = -1;
    }
    std::sort(m_slots, m_slots + m_indexed,
              [](const Slot& a, const Slot& b) { return a.id != b.id ? a.id < b.id : a.pos < b.pos; });
  }
  ~HistoryPass() {
    PackHistory(m_history, [](uptr v) { return v != kRemovedEntry; });
    DropIndex();
  }
  HistoryPass(const HistoryPass&) = delete;
  HistoryPass& operator=(const HistoryPass&) = delete;

  // Entries not removed.
  u32 Count() const { return m_live; }
  // The first entry not removed at or after *pos (moved there); false when
  // there is none.
  bool Next(i32* pos, HistoryEntry* entry) const {
    while (*pos < m_history.GetCount() && !IsLive(*pos)) ++*pos;
    if (*pos >= m_history.GetCount()) return false;
    *entry = UnpackEntry(*m_history.ElementAt(*pos));
    return true;
  }
  // Removes every entry equal to {id, part}.
  void Remove(u32 id, u8 part) {
    const uptr entry = PackEntry(id, part);
    AnyOfSong(id, [&](i32 pos) {
      if (*m_history.ElementAt(pos) == entry) {
        *m_history.ElementAt(pos) = kRemovedEntry;
        --m_live;
      }
      return false;
    });
  }
  // Whether the song has an entry of a part other than a and b.
  bool HasOtherPart(u32 id, u8 a, u8 b) const {
    return AnyOfSong(id, [&](i32 pos) {
      const u8 part = UnpackEntry(*m_history.ElementAt(pos)).part;
      return part != a && part != b;
    });
  }
  // The entry {id, part} moved (or added) at the newest end.
  bool MoveToEnd(u32 id, u8 part) {
    Remove(id, part);
    if (m_history.Add(PackEntry(id, part)) != VectorOk) return false;
    ++m_live;
    if (m_slots != nullptr) {
      // Each song of the index keeps one entry moved in this run; another
      // one, or a song the index does not hold, leaves the lookups to read
      // the whole history.
      const i32 group = GroupOf(id);
      if (group >= 0 && (m_moved[group] < 0 || !IsLive(m_moved[group]))) {
        m_moved[group] = m_history.GetCount() - 1;
      } else {
        DropIndex();
      }
    }
    return true;
  }

 private:
  struct Slot {
    u32 id;
    i32 pos;
  };

  bool IsLive(i32 pos) const { return *m_history.ElementAt(pos) != kRemovedEntry; }
  void DropIndex() {
    delete[] m_slots;
    delete[] m_moved;
    m_slots = nullptr;
    m_moved = nullptr;
  }
  // The first slot of the song's entries in the index, -1 when none.
  i32 GroupOf(u32 id) const {
    const Slot* begin = m_slots;
    const Slot* end = begin + m_indexed;
    const Slot* first = std::lower_bound(begin, end, id, [](const Slot& s, u32 v) { return s.id < v; });
    return first != end && first->id == id ? static_cast<i32>(first - begin) : -1;
  }
  // Whether f(position) holds for an entry of the song not removed (f may
  // remove the entry it is given).
  template <typename F>
  bool AnyOfSong(u32 id, F f) const {
    if (m_slots == nullptr) {
      for (i32 pos = 0; pos < m_history.GetCount(); ++pos) {
        if (IsLive(pos) && UnpackEntry(*m_history.ElementAt(pos)).songId == id && f(pos)) return true;
      }
      return false;
    }
    const i32 group = GroupOf(id);
    if (group < 0) return false;
    for (i32 k = group; k < m_indexed && m_slots[k].id == id; ++k) {
      if (IsLive(m_slots[k].pos) && f(m_slots[k].pos)) return true;
    }
    return m_moved[group] >= 0 && IsLive(m_moved[group]) && f(m_moved[group]);
  }

  CVector& m_history;
  u32 m_live;
  i32 m_indexed = 0;         // positions the index holds: the entries at the run's start
  Slot* m_slots = nullptr;   // {song id, position}, sorted by both
  i32* m_moved = nullptr;    // by a song's first slot: its entry moved in this run, -1 for none
};

CSongListMgr::CSongListMgr()
    : CSingleton(ClassId_CSongListMgr),
      m_songListId(1),
      m_mediaMode(0),
      m_songType(-1),
      m_pCurSongLoading(nullptr),
      m_loadPhase(SongLoad_None),
      m_storageError(0),
      m_currentSongId(0),
      m_songListRequested(0) {}

CSongListMgr::~CSongListMgr() {
  DeleteSongs();
  m_history.RemoveAll();
}

CSongListMgr* CSongListMgr::GetInstance() { return GetGameSingleton<CSongListMgr>(ClassId_CSongListMgr); }

void CSongListMgr::DeleteSongs() {
  for (i32 i = m_songVector.GetCount() - 1; i >= 0; --i) {
    uptr item = 0;
    m_songVector.RemoveAt(i, &item);
    CSong* song = reinterpret_cast<CSong*>(item);
    // The song being loaded goes with the list.
    if (song == m_pCurSongLoading) SetCurSongLoading(nullptr, SongLoad_None);
    delete song;
  }
}

// ---- Settings ---------------------------------------------------------------

void CSongListMgr::ApplyProperties() {
  CAppProperties* properties = CAppProperties::GetInstance();
  if (properties == nullptr) return;
  if (properties->Has("Vex-Songlist-ID")) m_songListId = static_cast<u8>(properties->GetInt("Vex-Songlist-ID"));
  const i32 type = properties->Has("Vex-Song-Type") ? properties->GetInt("Vex-Song-Type") : kDefaultSongType;
  if (type < 0 || type >= kSongTypeCount) return;
  if (!kSongTypes[type].supported) {
    ASSERT_NOT_REACHED();
    return;
  }
  m_songType = type;
  m_mediaMode = kSongTypes[type].mediaMode;
}

u32 CSongListMgr::GetTypicalSongSize() const {
  if (m_songType < 0 || m_songType >= kSongTypeCount || !kSongTypes[m_songType].supported) {
    ASSERT_NOT_REACHED();
    return 0;
  }
  return kSongTypes[m_songType].typicalSize;
}

u32 CSongListMgr::GetAudioPartEstimate() const {
  return m_songType >= 0 && m_songType < kSongTypeCount ? kSongTypes[m_songType].audioPartEstimate : 0;
}

u32 CSongListMgr::GetAudioMimeKey() const {
  return m_songType >= 0 && m_songType < kSongTypeCount ? kSongTypes[m_songType].mimeKey : 0;
}

// ---- The song list ----------------------------------------------------------

bool CSongListMgr::Init() {
  ASSERT_TEXT(m_songVector.GetCount() == 0, "m_songVector.Size() == 0");
  ApplyProperties();
  bool ok = false;
  u8* data = nullptr;
  u32 size = 0;
  if (ReadDataFile(kSongListFile, &data, &size)) {
    ok = ParseSongListData(data, size);
    delete[] data;
  }
  if (!ok) {
    // No usable songlist.dat: the list the archive ships.
    CResourceManager* manager = CApp::GetResourceManager();
    CResource* resource = nullptr;
    if (manager != nullptr) manager->GetResourceByHandle(RES_SONGLIST_BUILTIN, &resource);
    if (resource != nullptr) {
      const CBinary* binary = resource->GetClassId() == ClassId_CResourceBinary
                                  ? static_cast<const CBinary*>(resource->GetObject())
                                  : nullptr;
      if (binary != nullptr) ok = ParseSongListData(binary->GetData(), binary->GetSize());
      manager->ReleaseResourceByHandle(RES_SONGLIST_BUILTIN);
    }
  }
  LoadHistory();
  return ok;
}

bool CSongListMgr::ParseSongListData(const u8* data, u32 size) {
  CArrayInputStream in;
  return in.Open(data, size) && ParseSongList(&in, false);
}

bool CSongListMgr::ParseSongList(CInputStream* stream, bool save) {
  if (stream == nullptr) return false;
  DeleteSongs();
  const u32 n = stream->ReadUInt16();
  if (stream->GetFail()) return false;
  // A count the data cannot hold reserves no more than the data can.
  const u32 fit = stream->Available() / kMinRecordBytes;
  m_songVector.Reserve(static_cast<i32>(n < fit ? n : fit));
  bool ok = true;
  for (u32 i = 0; i < n && ok; ++i) {
    CSong* song = new (std::nothrow) CSong();
    ok = song != nullptr && song->Read(stream);
    if (ok) {
      song->RefreshPresentParts();
      ok = m_songVector.Add(reinterpret_cast<uptr>(song)) == VectorOk;
    }
    if (!ok) delete song;
  }
  // Sorted by id; equal ids keep their order (a stable merge sort: a list
  // of many songs in reverse order costs no more than any other).
  uptr* items = m_songVector.GetData();
  if (items != nullptr) {
    std::stable_sort(items, items + m_songVector.GetCount(), [](uptr a, uptr b) {
      return reinterpret_cast<const CSong*>(a)->GetId() < reinterpret_cast<const CSong*>(b)->GetId();
    });
  }
  // Group numbers: group 0 at the first song, the next at every later group
  // start.
  u8 group = 0;
  for (i32 i = 0; i < m_songVector.GetCount(); ++i) {
    CSong* song = SongAt(m_songVector, i);
    if (i > 0 && song->IsGroupStart()) ++group;
    song->SetGroupIndex(group);
  }
  if (!ok) return false;
  if (save) SaveSongList();
  return true;
}

bool CSongListMgr::IsSongListWhole(CInputStream* stream) {
  if (stream == nullptr) return false;
  const u32 n = stream->ReadUInt16();
  for (u32 i = 0; i < n && !stream->GetFail(); ++i) {
    CSong song;
    if (!song.Read(stream)) return false;
  }
  return !stream->GetFail();
}

bool CSongListMgr::SaveSongList() {
  const i32 n = m_songVector.GetCount();
  if (n == 0) return false;
  u64 size = 2 + 4;
  for (i32 i = 0; i < n; ++i) size += SongAt(m_songVector, i)->GetWriteSize();
  if (size > 0xFFFFFFFFu) return false;
  u8* buffer = new (std::nothrow) u8[size];
  if (buffer == nullptr) return false;
  CArrayOutputStream out;
  out.Open(buffer, static_cast<u32>(size));
  out.WriteUInt16(static_cast<u16>(n));
  for (i32 i = 0; i < n; ++i) SongAt(m_songVector, i)->Write(&out);
  const bool ok = !out.GetFail() && out.GetPosition() == size - 4 &&
                  WriteCheckedDataFile(kSongListFile, buffer, static_cast<u32>(size));
  delete[] buffer;
  return ok;
}

CSong* CSongListMgr::FindSong(u32 id) const {
  const i32 i = FindSongIndex(id);
  return i >= 0 ? SongAt(m_songVector, i) : nullptr;
}

i32 CSongListMgr::FindSongIndex(u32 id) const {
  for (i32 i = 0; i < m_songVector.GetCount(); ++i) {
    if (SongAt(m_songVector, i)->GetId() == id) return i;
  }
  return -1;
}

CSong* CSongListMgr::GetSong(u16 index) const {
  const bool inside = index < m_songVector.GetCount();
  ASSERT_TEXT(inside, "index < m_songVector.Size()");
  return inside ? SongAt(m_songVector, index) : nullptr;
}

void CSongListMgr::RefreshSong(u32 id) {
  if (CSong* song = FindSong(id)) song->RefreshPresentParts();
}

// ---- Loading ----------------------------------------------------------------

bool CSongListMgr::StepSongLoading(CInputStream* stream) {
  ASSERT_TEXT(m_pCurSongLoading != nullptr, "m_pCurSongLoading");
  if (m_pCurSongLoading == nullptr) {
    if (stream != nullptr) stream->Close();
    return false;
  }
  return m_pCurSongLoading->OnMediaData(stream, m_loadPhase);
}

void CSongListMgr::CancelSongLoading() {
  CSong* song = m_pCurSongLoading;
  SetCurSongLoading(nullptr, SongLoad_None);
  if (song != nullptr) song->Reset();
}

CSong* CSongListMgr::GetLoadedHistorySong() const {
  const i32 n = m_history.GetCount();
  if (n == 0) return nullptr;
  CSong* song = FindSong(UnpackEntry(*m_history.ElementAt(n - 1)).songId);
  if (song == nullptr || song->GetMedia() == nullptr) return nullptr;
  return song->GetMedia()->state == SONGMEDIA_STATE_LOADED ? song : nullptr;
}

// ---- History ----------------------------------------------------------------

CSongListMgr::HistoryEntry CSongListMgr::GetHistoryEntry(u32 i) const {
  return i < GetHistoryCount() ? UnpackEntry(*m_history.ElementAt(i)) : HistoryEntry{0, 0};
}

bool CSongListMgr::AddHistory(u32 id, u8 part) { return m_history.Add(PackEntry(id, part)) == VectorOk; }

bool CSongListMgr::RemoveHistory(u32 id, u8 part) {
  const uptr entry = PackEntry(id, part);
  const i32 before = m_history.GetCount();
  PackHistory(m_history, [entry](uptr v) { return v != entry; });
  return m_history.GetCount() != before;
}

bool CSongListMgr::TouchHistory(u32 id, u8 part) {
  RemoveHistory(id, part);
  return AddHistory(id, part);
}

bool CSongListMgr::LoadHistory() {
  u8* data = nullptr;
  u32 size = 0;
  if (!ReadDataFile(kHistoryFile, &data, &size)) return false;
  m_history.RemoveAll();
  CArrayInputStream in;
  in.Open(data, size);
  // Whole entries only; an entry naming no part is dropped.
  while (in.Available() >= kHistoryEntryBytes) {
    const u32 id = in.ReadUInt32();
    const u8 part = in.ReadUInt8();
    if (part < NUM_MEDIA_PARTS) AddHistory(id, part);
  }
  delete[] data;
  return true;
}

bool CSongListMgr::SaveHistory() {
  const u32 n = GetHistoryCount();
  if (n == 0) return false;
  const u32 size = kHistoryEntryBytes * n + 4;
  u8* buffer = new (std::nothrow) u8[size];
  if (buffer == nullptr) return false;
  CArrayOutputStream out;
  out.Open(buffer, size);
  for (u32 i = 0; i < n; ++i) {
    const HistoryEntry e = GetHistoryEntry(i);
    out.WriteUInt32(e.songId);
    out.WriteUInt8(e.part);
  }
  const bool ok = !out.GetFail() && WriteCheckedDataFile(kHistoryFile, buffer, size);
  delete[] buffer;
  return ok;
}

bool CSongListMgr::SaveHistoryAfterDeletions() {
  if (GetHistoryCount() > 0) return SaveHistory();
  // Every entry is gone: history.dat would otherwise keep entries naming
  // deleted files, and the next start would take them back as the oldest
  // downloads, so that making room deleted songs downloaded since. No file
  // is an empty history.
  ICFileMgr* files = ICFileMgr::GetInstance();
  CStrWChar path;
  MakeWritablePath(path, kHistoryFile);
  return files != nullptr && (!files->Exists(path.GetBuffer()) || files->Delete(path.GetBuffer()));
}

bool CSongListMgr::DeletePartFiles(HistoryPass& pass, u32 id, u8 part) {
  ICFileMgr* files = ICFileMgr::GetInstance();
  bool ok = files != nullptr;
  CStrWChar path;
  for (const bool partial : {false, true}) {
    CSong::GetMediaPath(path, id, part, partial);
    if (ok && files->Exists(path.GetBuffer())) ok = files->Delete(path.GetBuffer());
  }
  pass.Remove(id, part);
  return ok;
}

bool CSongListMgr::DeleteSongFiles(u32 id, u8 part) {
  bool ok = false;
  {
    HistoryPass pass(m_history);
    ok = DeleteSongFilesUnsaved(pass, id, part);
  }
  SaveHistoryAfterDeletions();
  return ok;
}

bool CSongListMgr::DeletePart(u32 id, u8 part) {
  if (part >= NUM_MEDIA_PARTS) return false;
  bool ok = false;
  {
    HistoryPass pass(m_history);
    ok = DeletePartFiles(pass, id, part);
  }
  RefreshSong(id);
  SaveHistoryAfterDeletions();
  return ok;
}

bool CSongListMgr::DeleteSongFilesUnsaved(HistoryPass& pass, u32 id, u8 part) {
  if (part >= NUM_MEDIA_PARTS) return false;
  // The part's pair: 0 alone; 1 and 2, 3 and 4, 5 and 6 together.
  const u8 first = part == 0 ? 0 : static_cast<u8>(part - (part + 1) % 2);
  const u8 second = part == 0 ? 0 : static_cast<u8>(first + 1);
  // Part 0 is shared by every instrument of media mode 2.
  const bool notesNeeded = m_mediaMode == 2 && pass.HasOtherPart(id, first, second);
  if (first == 0 && notesNeeded) return pass.MoveToEnd(id, 0);
  bool ok = DeletePartFiles(pass, id, first);
  if (!notesNeeded) ok = DeletePartFiles(pass, id, 0) && ok;
  if (m_mediaMode == 2) ok = DeletePartFiles(pass, id, second) && ok;
  // The entry asked for always goes, so that a caller walking the history
  // moves on.
  pass.Remove(id, part);
  RefreshSong(id);
  ASSERT_TEXT(ok, "success");
  return ok;
}

bool CSongListMgr::MakeSpaceForSong(u32 id, i32 instrument) {
  if (m_storageError != 0) return false;
  const u8 required = CSong::GetRequiredParts(m_mediaMode, instrument);
  if (required == 0) return false;
  const u8 complete = PartsOnDisk(id, false) & required;
  if (complete == required) return true;
  const u8 partial = PartsOnDisk(id, true) & required;

  i64 need = GetTypicalSongSize();
  const u32 limit = m_mediaMode == 2 ? kHistoryLimitMode2 : kHistoryLimitMode1;
  if (complete != 0 || partial != 0) {
    // What the song holds already.
    if ((complete & 1) != 0) {
      need -= kSongNotesPartEstimate;
    } else if ((partial & 1) != 0) {
      need -= PartialSize(id, 0);
    }
    if (m_mediaMode == 2) {
      const u32 a = 1 + 2 * static_cast<u32>(instrument);
      if ((complete & (3u << a)) != 0) need -= GetAudioPartEstimate();
      for (const u32 p : {a, a + 1}) {
        if ((partial & (1u << p)) != 0) need -= PartialSize(id, p);
      }
    } else if ((partial & 2) != 0) {
      need -= PartialSize(id, 1);
    }
  }

  ICFileMgr* files = ICFileMgr::GetInstance();
  // Every pass deletes or moves an entry of another song or passes one of
  // this song; the bound only guards against a history that does not shrink.
  // The history is saved once, after the deletions, whether or not they
  // made room.
  u32 passes = 4 * GetHistoryCount() + 4;
  bool room = false;
  bool deleted = false;
  {
    HistoryPass pass(m_history);
    // The entries before pos are this song's, passed over.
    i32 pos = 0;
    for (;; --passes) {
      const u32 count = pass.Count();
      const i64 free = files != nullptr ? files->GetFreeSpace() : 0;
      room = count < limit && (need <= 0 || free >= need);
      HistoryEntry e{};
      if (room || count == 0 || !pass.Next(&pos, &e) || passes == 0) break;
      if (e.songId != id) {
        DeleteSongFilesUnsaved(pass, e.songId, e.part);
        deleted = true;
      } else {
        ++pos;
      }
    }
  }
  if (!room) {
    if (deleted) SaveHistoryAfterDeletions();
    return false;
  }
  for (u8 part = 0; part < NUM_MEDIA_PARTS; ++part) {
    if ((complete & (1u << part)) != 0 && RemoveHistory(id, part)) AddHistory(id, part);
  }
  if (deleted) {
    SaveHistoryAfterDeletions();
  } else {
    SaveHistory();
  }
  return true;
}

i32 CSongListMgr::DeleteDownloadsStep() {
  const u32 start = GetSystemTicks();
  // The oldest entries go one after another; the history is written once,
  // with what the slice left. Whatever the clock says, a slice goes on
  // until it has removed an entry (an entry of notes that another part
  // still needs only moves to the newest end), so that a slow device still
  // gets to the end.
  bool ok = true;
  bool deleted = false;
  {
    HistoryPass pass(m_history);
    const u32 before = pass.Count();
    i32 pos = 0;
    HistoryEntry e{};
    while (ok && pass.Count() > 0) {
      const bool inTime = GetSystemTicks() - start < kDeleteDownloadsSliceMs;
      if ((!inTime && pass.Count() < before) || !pass.Next(&pos, &e)) break;
      ok = DeleteSongFilesUnsaved(pass, e.songId, e.part);
      deleted = true;
    }
  }
  if (deleted) SaveHistoryAfterDeletions();
  if (!ok) return 0;
  if (GetHistoryCount() > 0) return 1;
  // Every download is gone: whatever could not be written before, there is
  // room to try again.
  m_storageError = 0;
  return 2;
}

// ---- Unlocking --------------------------------------------------------------

bool CSongListMgr::IsSongUnlocked(u32 id) const {
  const CSong* song = FindSong(id);
  if (song == nullptr || !song->IsLocked()) return true;
  const CSongScoreMgr* scores = CSongScoreMgr::GetInstance();
  const CSongScore* score = scores != nullptr ? scores->FindScore(id) : nullptr;
  return score != nullptr && score->IsUnlocked();
}

void CSongListMgr::UnlockSong(u32 id) {
  const CSong* song = FindSong(id);
  if (song == nullptr || !song->IsLocked()) return;
  CSongScoreMgr* scores = CSongScoreMgr::GetInstance();
  CSongScore* score = scores != nullptr ? scores->FindScore(id) : nullptr;
  ASSERT_TEXT(score != nullptr, "pScore");
  if (score != nullptr) score->SetUnlocked(true);
}

u32 CSongListMgr::FindSongToUnlock(u32 id) {
  const i32 played = FindSongIndex(id);
  if (played < 0) return 0;
  i32 locked = played;
  while (locked < m_songVector.GetCount() && !SongAt(m_songVector, locked)->IsLocked()) ++locked;
  if (locked == m_songVector.GetCount()) return 0;
  const u32 lockedId = SongAt(m_songVector, locked)->GetId();
  CSongScoreMgr* scores = CSongScoreMgr::GetInstance();
  CSongScore* score = scores != nullptr ? scores->FindOrCreateScore(lockedId) : nullptr;
  if (score == nullptr || score->IsUnlocked()) return 0;
  // Every song of its group before it must have a score. A locked song at
  // the head of the list has none before it.
  for (i32 i = locked - 1; i >= 0; --i) {
    const CSong* song = SongAt(m_songVector, i);
    const CSongScore* before = scores->FindScore(song->GetId());
    if (before == nullptr || before->GetTotal() == 0) return 0;
    if (song->IsGroupStart()) break;
  }
  return lockedId;
}
