/*
 * Keeps each song's best scores and star ratings, per difficulty and instrument, in a linked list
 * of records and persists them in scores.dat together with the player identity and statistics.
 * FindOrCreateScore appends a record and takes its unlocked flag from the song list. RecordScore
 * updates a record and writes the file only on a new best. Load parses the whole file into a local
 * list before touching anything, then replaces the list, the identity and the statistics together.
 * Save writes the same layout back, and BuildUploadEntries turns the first records into id/total
 * pairs plus an overall sum.
 */
#include "CSongScoreMgr.h"

#include <new>

#include "CArrayInputStream.h"
#include "CArrayOutputStream.h"
#include "CPlayerStats.h"
#include "CSong.h"
#include "CSongListMgr.h"
#include "CStrWChar.h"
#include "CheckedDataFile.h"
#include "Debug.h"
#include "FileUtil.h"
#include "GameSingleton.h"
#include "ICFileMgr.h"
#include "ICStdUtil.h"
#include "OnlineClients.h"

namespace {

constexpr const char16_t* kScoresFile = u"scores.dat";
// The statistics' part of the file: four words and the song-record table.
constexpr u32 kStatsBytes = 16 + CPlayerStats::kSongRecordCount * 8;

// Asserts in debug builds, and still returns false for an out-of-range instrument or difficulty,
// so the accessors below fall back to 0 or do nothing instead of indexing past the arrays.
bool CheckIndex(u32 difficulty, u32 instrument) {
  ASSERT_TEXT(instrument < NUM_INSTRUMENTS, "instrument < NUM_INSTRUMENTS");
  ASSERT_TEXT(difficulty < NUM_DIFFICULTIES, "diffculty < NUM_DIFFICULTIES");
  return instrument < NUM_INSTRUMENTS && difficulty < NUM_DIFFICULTIES;
}

// Instrument-major layout, with all difficulties of instrument 0 first; for example, instrument 1
// at difficulty 2 lands at NUM_DIFFICULTIES + 2.
u32 Index(u32 difficulty, u32 instrument) { return NUM_DIFFICULTIES * instrument + difficulty; }

}  // namespace

// ---- CSongScore ---------------------------------------------------------------

i32 CSongScore::GetBest(u32 difficulty, u32 instrument) const {
  return CheckIndex(difficulty, instrument) ? best[Index(difficulty, instrument)] : 0;
}

u32 CSongScore::GetStars(u32 difficulty, u32 instrument) const {
  return CheckIndex(difficulty, instrument) ? stars[Index(difficulty, instrument)] : 0;
}

// Overwrites the slot unconditionally; deciding whether a score is a new best is left to
// RecordScore.
void CSongScore::SetBest(u32 difficulty, u32 instrument, i32 score, u32 starRating) {
  if (!CheckIndex(difficulty, instrument)) return;
  best[Index(difficulty, instrument)] = score;
  stars[Index(difficulty, instrument)] = starRating;
}

// For each instrument, takes its highest best over all difficulties and adds these maxima in 64
// bits before cutting the sum to u32; an instrument never played adds whatever its slots hold.
u32 CSongScore::GetTotal() const {
  i64 total = 0;
  for (u32 instrument = 0; instrument < NUM_INSTRUMENTS; ++instrument) {
    i32 top = best[Index(0, instrument)];
    for (u32 difficulty = 1; difficulty < NUM_DIFFICULTIES; ++difficulty) {
      if (best[Index(difficulty, instrument)] > top) top = best[Index(difficulty, instrument)];
    }
    total += top;
  }
  return static_cast<u32>(total);
}

// Record layout, matched field by field by Read: song id, every best, every star rating, the
// unlocked byte, one zero padding byte, then the 16-bit play count.
void CSongScore::Write(COutputStream* out) const {
  out->WriteUInt32(songId);
  for (const i32 score : best) out->WriteInt32(score);
  for (const u32 rating : stars) out->WriteUInt32(rating);
  out->WriteUInt8(unlocked);
  out->WriteUInt8(0);
  out->WriteUInt16(playCount);
}

void CSongScore::Read(CInputStream* in) {
  songId = in->ReadUInt32();
  for (i32& score : best) score = in->ReadInt32();
  for (u32& rating : stars) rating = in->ReadUInt32();
  unlocked = in->ReadUInt8();
  unused = 0;
  // The padding byte is consumed and discarded so the stream stays in step with Write's layout.
  in->ReadUInt8();
  playCount = in->ReadUInt16();
}

// ---- CSongScoreMgr --------------------------------------------------------------

struct CSongScoreMgr::Node : public CLinkListNode {
  CSongScore score{};
};

CSongScoreMgr::CSongScoreMgr() : CSingleton(ClassId_CSongScoreMgr) {}

CSongScoreMgr::~CSongScoreMgr() { DeleteAll(); }

CSongScoreMgr* CSongScoreMgr::GetInstance() { return GetGameSingleton<CSongScoreMgr>(ClassId_CSongScoreMgr); }

// Unlinks each node before deleting it; every record pointer handed out by FindScore or
// FindOrCreateScore dangles afterwards.
void CSongScoreMgr::DeleteAll() {
  while (CLinkListNode* node = m_scores.GetHead()) {
    m_scores.Remove(node);
    delete static_cast<Node*>(node);
  }
}

CSongScore* CSongScoreMgr::FindScore(u32 songId) const {
  for (CLinkListNode* node = m_scores.GetHead(); node != nullptr; node = node->GetNext()) {
    if (static_cast<Node*>(node)->score.songId == songId) return &static_cast<Node*>(node)->score;
  }
  return nullptr;
}

// Walks i links from the head, so the cost grows with i; an index past the end gives null.
CSongScore* CSongScoreMgr::GetScoreAt(u32 i) const {
  CLinkListNode* node = m_scores.GetHead();
  for (; node != nullptr && i > 0; --i) node = node->GetNext();
  return node != nullptr ? &static_cast<Node*>(node)->score : nullptr;
}

CSongScore* CSongScoreMgr::FindOrCreateScore(u32 songId) {
  if (CSongScore* score = FindScore(songId)) return score;
  // A failed allocation returns null, which RecordScore turns into false.
  Node* node = new (std::nothrow) Node();
  if (node == nullptr) return nullptr;
  node->score.songId = songId;
  const CSongListMgr* list = CSongListMgr::GetInstance();
  const CSong* song = list != nullptr ? list->FindSong(songId) : nullptr;
  // A song missing from the list counts as unlocked; only a song the list knows and marks locked
  // starts out locked.
  node->score.unlocked = song != nullptr && song->IsLocked() ? 0 : 1;
  m_scores.AddTail(node);
  return &node->score;
}

bool CSongScoreMgr::RecordScore(u32 songId, u32 difficulty, u32 instrument, i32 score, u32 starRating) {
  if (!CheckIndex(difficulty, instrument)) return false;
  CSongScore* record = FindOrCreateScore(songId);
  if (record == nullptr) return false;
  // Any nonzero score counts as a play, saturating at 0xFFFF; this bump alone is not written when
  // the score is no new best.
  if (score != 0 && record->playCount < 0xFFFF) ++record->playCount;
  // Returns true without writing the file when the score does not exceed the stored best; the
  // values are compared as u32.
  if (static_cast<u32>(score) <= static_cast<u32>(record->GetBest(difficulty, instrument))) return true;
  record->SetBest(difficulty, instrument, score, starRating);
  return Save();
}

bool CSongScoreMgr::BuildUploadEntries(u32* buffer, u32 n) const {
  // buffer must hold 2 * n words: n - 1 record pairs and then one overall pair, so at least n - 1
  // records must exist. For example, n = 3 fills words 0 to 3 from the first two records, and
  // words 4 and 5 with the overall table id and the sum of both totals.
  if (buffer == nullptr || n == 0 || GetScoreCount() < n - 1) {
    ASSERT_NOT_REACHED();
    return false;
  }
  u32 sum = 0;
  CLinkListNode* node = m_scores.GetHead();
  for (u32 i = 0; i + 1 < n; ++i, node = node->GetNext()) {
    const CSongScore& score = static_cast<Node*>(node)->score;
    buffer[2 * i] = score.songId + kUploadTableBase;
    buffer[2 * i + 1] = score.GetTotal();
    sum += buffer[2 * i + 1];
  }
  const CSongListMgr* list = CSongListMgr::GetInstance();
  // Without the song list, the overall table falls back to 1 + kOverallTableBase.
  const u32 overall = list != nullptr ? list->GetOverallTableId() : 1 + kOverallTableBase;
  buffer[2 * (n - 1)] = overall + kUploadTableBase;
  buffer[2 * (n - 1) + 1] = sum;
  return true;
}

void CSongScoreMgr::ClearScores() {
  DeleteAll();
  if (CPlayerStats* stats = CPlayerStats::GetInstance()) {
    // Resets the statistics to the same value Save writes when no statistics object exists.
    stats->m_unlockedAppearance = 0x101;
    stats->ClearRecords();
  }
}

bool CSongScoreMgr::ResetAll() {
  if (IPlayerIdentity* identity = IPlayerIdentity::GetInstance()) identity->Reset();
  ClearScores();
  return Save();
}

bool CSongScoreMgr::Load() {
  ICFileMgr* files = ICFileMgr::GetInstance();
  CStrWChar path;
  MakeWritablePath(path, kScoresFile);
  // A missing file is not an error: nothing is loaded and the current state stays as it is.
  if (files == nullptr || !files->Exists(path.GetBuffer())) return true;
  u8* data = nullptr;
  u32 size = 0;
  if (!ReadCheckedDataFile(path.GetBuffer(), &data, &size)) return false;

  // The whole file is read before anything changes: a file that runs out
  // changes nothing.
  CArrayInputStream in;
  in.Open(data, size);
  const u32 userId = in.ReadUInt32();
  const u32 nameLength = in.ReadUInt16();
  char16_t* name = nullptr;
  CLinkList loaded;
  // The name length is checked against the remaining bytes before allocating, so a bogus length
  // cannot cause a huge allocation.
  bool ok = !in.GetFail() && 2 * nameLength <= in.Available();
  if (ok) {
    name = new (std::nothrow) char16_t[nameLength + 1];
    ok = name != nullptr;
  }
  if (ok) {
    for (u32 i = 0; i < nameLength; ++i) name[i] = in.ReadUInt16();
    name[nameLength] = 0;
    const u32 count = in.ReadUInt16();
    // Checked in 64 bits so a large count cannot overflow; the records and the statistics block
    // must all fit in the bytes left before any node is allocated.
    ok = !in.GetFail() && static_cast<u64>(count) * CSongScore::kFileSize + kStatsBytes <= in.Available();
    for (u32 i = 0; ok && i < count; ++i) {
      Node* node = new (std::nothrow) Node();
      ok = node != nullptr;
      if (ok) {
        node->score.Read(&in);
        loaded.AddTail(node);
      }
    }
  }
  u32 words[4] = {};
  CKeyValue pairs[CPlayerStats::kSongRecordCount] = {};
  if (ok) {
    for (u32& word : words) word = in.ReadUInt32();
    for (CKeyValue& pair : pairs) {
      pair.key = in.ReadUInt32();
      pair.value = in.ReadUInt32();
    }
    ok = !in.GetFail();
  }
  delete[] data;
  // State changes only here, after every field has parsed: the identity, the score list and the
  // statistics are replaced together.
  if (ok) {
    if (IPlayerIdentity* identity = IPlayerIdentity::GetInstance()) {
      identity->SetUserId(userId);
      // An empty stored name leaves the current player name unchanged.
      if (nameLength > 0) identity->SetPlayerName(name);
    }
    ClearScores();
    while (CLinkListNode* node = loaded.GetHead()) {
      loaded.Remove(node);
      m_scores.AddTail(node);
    }
    if (CPlayerStats* stats = CPlayerStats::GetInstance()) {
      stats->m_unlockedAppearance = words[0];
      stats->m_achievements = words[1];
      // Stored flag words are normalised to 0 or 1.
      stats->m_appearanceSeen0 = words[2] != 0 ? 1 : 0;
      stats->m_appearanceSeen1 = words[3] != 0 ? 1 : 0;
      stats->AllocateRecords();
      for (const CKeyValue& pair : pairs) stats->SetRecord(pair.key, pair.value);
    }
  }
  // On success the local list is already empty; on failure this frees the partly built records.
  while (CLinkListNode* node = loaded.GetHead()) {
    loaded.Remove(node);
    delete static_cast<Node*>(node);
  }
  delete[] name;
  return ok;
}

bool CSongScoreMgr::Save() {
  const IPlayerIdentity* identity = IPlayerIdentity::GetInstance();
  const u32 userId = identity != nullptr ? identity->GetUserId() : IPlayerIdentity::kUnregistered;
  const char16_t* name = identity != nullptr ? identity->GetPlayerName() : nullptr;
  const u32 nameLength = name != nullptr ? static_cast<u32>(ICStdUtil::WcsLen(name)) : 0;
  const u32 count = GetScoreCount();
  // Both values go into 16-bit fields, so a longer name or more records is refused rather than
  // truncated.
  if (nameLength > 0xFFFF || count > 0xFFFF) return false;
  // The size covers the user id, the name's length field and characters, the count field and
  // records, the statistics block, and 4 trailing bytes the stream never writes. A 3-character
  // name with 2 records gives 4 + 8 + (2 * kFileSize + 2) + kStatsBytes + 4.
  const u32 size = 4 + (2 * nameLength + 2) + (CSongScore::kFileSize * count + 2) + kStatsBytes + 4;
  u8* buffer = new (std::nothrow) u8[size];
  if (buffer == nullptr) return false;
  CArrayOutputStream out;
  out.Open(buffer, size);
  out.WriteUInt32(userId);
  out.WriteUInt16(static_cast<u16>(nameLength));
  for (u32 i = 0; i < nameLength; ++i) out.WriteUInt16(name[i]);
  out.WriteUInt16(static_cast<u16>(count));
  for (CLinkListNode* node = m_scores.GetHead(); node != nullptr; node = node->GetNext()) {
    static_cast<Node*>(node)->score.Write(&out);
  }
  const CPlayerStats* stats = CPlayerStats::GetInstance();
  out.WriteUInt32(stats != nullptr ? stats->m_unlockedAppearance : 0x101);
  out.WriteUInt32(stats != nullptr ? stats->m_achievements : 0);
  out.WriteUInt32(stats != nullptr && stats->m_appearanceSeen0 != 0 ? 1 : 0);
  out.WriteUInt32(stats != nullptr && stats->m_appearanceSeen1 != 0 ? 1 : 0);
  for (u32 i = 0; i < CPlayerStats::kSongRecordCount; ++i) {
    out.WriteUInt32(stats != nullptr ? stats->GetKeyAt(i) : 0);
    out.WriteUInt32(stats != nullptr ? stats->GetValueAt(i) : 0);
  }
  // Exactly size - 4 bytes must have been written, which confirms the layout matched the computed
  // size before the buffer goes to WriteCheckedDataFile.
  const bool ok = !out.GetFail() && out.GetPosition() == size - 4 && WriteCheckedDataFile(kScoresFile, buffer, size);
  delete[] buffer;
  return ok;
}
