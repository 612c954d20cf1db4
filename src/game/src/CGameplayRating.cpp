// Star rating, song records and achievements at the end of a completed song.
#include "CGameplay.h"
#include "CPlayerStats.h"
#include "CSong.h"
#include "CSongListMgr.h"

namespace {

constexpr u32 kPartCount = 3;
constexpr u32 kDifficultyCount = 3;
constexpr u32 kBitsPerPart = 6;
constexpr u32 kCompletedBits = 0x7;      // completed at difficulty 0..2, in each part's six bits
constexpr u32 kFiveStarShift = 3;        // five stars at difficulty d: bit 3 + d
constexpr u32 kAllAchievements = 0x3FFFFFFF;  // bits 0..29
constexpr u32 kMaxGroupSongId = 9999;

u32 PartBits(u32 value, u32 part) { return value >> (kBitsPerPart * part) & 0x3F; }

u32 DifficultyBit(u32 difficulty, bool fiveStars) { return 1u << (difficulty + (fiveStars ? kFiveStarShift : 0)); }

// The record has the bit on every part (part 3) or on the one part.
bool RecordHas(u32 value, u32 part, u32 bit) {
  if (part < kPartCount) return (PartBits(value, part) & bit) != 0;
  for (u32 p = 0; p < kPartCount; ++p) {
    if (!(PartBits(value, p) & bit)) return false;
  }
  return true;
}

}  // namespace

void CGameplay::ComputeStars() {
  CPlayerStats& s = m_stats;
  const u32 rows = s.m_rowsHit + s.m_rowsMissed;
  s.m_hitPercent = rows == 0 ? 0 : s.m_rowsHit * 100 / rows;
  // Score and base score compare as signed numbers; the products are taken
  // in 64 bits.
  const i64 score = static_cast<i32>(s.m_score);
  const i64 base = static_cast<i32>(s.m_baseScore);
  if (score > base * 280 / 100) {
    s.m_stars = 5;
  } else if (score > base * 2) {
    s.m_stars = 4;
  } else if (score > base) {
    s.m_stars = 3;
  } else if (score > base * 75 / 100) {
    s.m_stars = 2;
  } else {
    s.m_stars = 1;
  }
}

void CGameplay::SetRecordBits(CKeyValue& record, u32 part, u32 difficulty, bool fiveStars) {
  if (part >= kPartCount || difficulty >= kDifficultyCount) return;
  u32 bits = DifficultyBit(difficulty, false);
  if (fiveStars) bits |= DifficultyBit(difficulty, true);
  record.value |= bits << (kBitsPerPart * part);
}

void CGameplay::Unlock(u32 bit) {
  const u32 mask = 1u << bit;
  if (m_stats.m_achievements & mask) return;
  m_stats.m_achievements |= mask;
  m_stats.m_newAchievements |= mask;
  m_stats.m_newAchievementCount += 1;
}

bool CGameplay::AllUnlocked() const { return (m_stats.m_achievements & kAllAchievements) == kAllAchievements; }

u32 CGameplay::CountRecords(u32 part, u32 difficulty, bool fiveStars) const {
  if (difficulty >= kDifficultyCount) return 0;
  const u32 bit = DifficultyBit(difficulty, fiveStars);
  u32 n = 0;
  for (u32 i = 0; i < CPlayerStats::kSongRecordCount; ++i) {
    if (RecordHas(m_stats.GetValueAt(i), part, bit)) ++n;
  }
  return n;
}

u32 CGameplay::CountGroupSongs(u32 group) const {
  const CSongListMgr* list = CSongListMgr::GetInstance();
  if (list == nullptr) return 0;
  u32 n = 0;
  for (u32 i = 0; i < CPlayerStats::kSongRecordCount; ++i) {
    const u32 value = m_stats.GetValueAt(i);
    bool completed = false;
    for (u32 p = 0; p < kPartCount; ++p) completed = completed || (PartBits(value, p) & kCompletedBits) != 0;
    if (!completed) continue;
    const CSong* song = list->FindSong(m_stats.GetKeyAt(i));
    if (song != nullptr && song->GetId() <= kMaxGroupSongId && song->GetGroupIndex() == group) ++n;
  }
  return n;
}

void CGameplay::EvaluateAchievements() {
  CPlayerStats& s = m_stats;
  s.m_newAchievements = 0;
  s.m_newAchievementCount = 0;

  const CSongListMgr* list = CSongListMgr::GetInstance();
  const CSong* current = list != nullptr ? list->GetCurrentSong() : nullptr;
  const u32 songId = current != nullptr ? current->GetId() : 0;
  // Key 0 marks an empty entry of the record table: without a current song
  // the result is kept in a record of its own, so that no entry is left
  // holding bits under the empty key for the next song to inherit.
  CKeyValue unstored{0, 0};
  CKeyValue* record = &unstored;
  if (songId != 0) {
    const u32 index = s.FindKeyIndex(songId);
    if (s.m_pSongRecords != nullptr) record = &s.m_pSongRecords[index];
  }
  // The last entry is shared once the table is full: a song that takes it
  // over starts from an empty record, not from the bits of the song before.
  if (record->key != songId) *record = CKeyValue{songId, 0};
  const bool fiveStars = s.m_stars == 5;
  SetRecordBits(*record, s.m_instrument, s.m_difficulty, fiveStars);
  const u32 value = record->value;

  const u32 part = s.m_instrument;
  for (u32 p = 0; p < kPartCount; ++p) {
    if (part == p) Unlock(0 + p);
  }
  if (s.m_appearance0 == 0) s.m_appearanceSeen0 = 1;
  if (s.m_appearance0 == 1) s.m_appearanceSeen1 = 1;
  if (s.m_appearanceSeen0 && s.m_appearanceSeen1) Unlock(3);
  bool everyPart = true;
  for (u32 p = 0; p < kPartCount; ++p) everyPart = everyPart && (PartBits(value, p) & kCompletedBits) != 0;
  if (everyPart) Unlock(4);
  for (u32 g = 0; g < 3; ++g) {
    if (CountGroupSongs(g) >= 2) Unlock(5 + g);
  }
  const u32 streaks[3] = {50, 100, 200};
  for (u32 i = 0; i < 3; ++i) {
    if (s.m_maxStreak >= streaks[i]) Unlock(8 + i);
  }
  if (s.m_starPowerUses >= 3) Unlock(11);
  for (u32 p = 0; p < kPartCount; ++p) {
    if (part == p && fiveStars) Unlock(12 + p);
  }
  for (u32 g = 0; g < 3; ++g) {
    if (CountGroupSongs(g) == 5) Unlock(15 + g);
  }
  for (u32 d = 0; d < kDifficultyCount; ++d) {
    if (RecordHas(value, 3, DifficultyBit(d, true))) {
      Unlock(18);
      break;
    }
  }
  for (u32 d = 0; d < kDifficultyCount; ++d) {
    if (CountRecords(3, d, true) >= 4) {
      Unlock(19);
      break;
    }
  }
  for (u32 p = 0; p < kPartCount; ++p) {
    if (part == p && fiveStars && s.m_difficulty == 2) Unlock(20 + 2 * p);
    if (CountRecords(p, 2, true) >= 4) Unlock(21 + 2 * p);
  }
  const bool flawless = s.m_hitPercent == 100 && s.m_badPresses == 0;
  for (u32 p = 0; p < kPartCount; ++p) {
    if (part == p && flawless) Unlock(26 + p);
  }
  if (s.m_difficulty == 2 && flawless) Unlock(29);
  if (AllUnlocked()) Unlock(30);
}

u32 CGameplay::CheckSongEnd(bool rockMeterEmpty) {
  CPlayerStats& s = m_stats;
  if (s.m_noFail != 1 && rockMeterEmpty) s.m_songEndState = SongEnd_Failed;
  if (s.m_songEndState == SongEnd_Completed) {
    MissNotesLeftAtEnd();
    ComputeStars();
    if (s.m_noFail != 1) EvaluateAchievements();
  }
  return s.m_songEndState;
}
