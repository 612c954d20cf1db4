#pragma once
// The score store: one record per song that has been played or unlocked
// (best score and its star rating per instrument and difficulty, play count,
// the unlocked flag of a locked song), saved in scores.dat with the player's
// online identity and the kept part of the player statistics.
//
// scores.dat (writable folder, little-endian, read whole through the checked
// data-file reader, written with the safe write):
//   u32 user id (-1 when not registered); u16 name length, that many UTF-16
//   characters; u16 n, n records of 80 bytes (CSongScore); u32 unlocked
//   appearance; u32 achievements; u32 seen 0; u32 seen 1; 128 x {u32 key,
//   u32 value} song records of CPlayerStats; u32 CRC-32 of every byte before.
//
// UI thread only.
#include "CLinkList.h"
#include "CSingleton.h"
#include "CStringToKey.h"
#include "SvTypes.h"

class CInputStream;
class COutputStream;

constexpr u32 ClassId_CSongScoreMgr = StringToKey("CSongScoreMgr");
static_assert(ClassId_CSongScoreMgr == 0x55124280);

constexpr u32 NUM_INSTRUMENTS = 3;
constexpr u32 NUM_DIFFICULTIES = 3;
// Upload table ids are the song id (or overall table id) plus this.
constexpr u32 kUploadTableBase = 20000;

// One song's scores; 80 bytes in scores.dat.
struct CSongScore {
  static constexpr u32 kFileSize = 80;

  u32 songId;
  i32 best[NUM_INSTRUMENTS * NUM_DIFFICULTIES];   // index 3 x instrument + difficulty
  u32 stars[NUM_INSTRUMENTS * NUM_DIFFICULTIES];  // the rating that came with each best
  u8 unlocked;
  u8 unused;
  u16 playCount;  // plays with a non-zero score

  // The best score of difficulty and instrument (assertions "instrument <
  // NUM_INSTRUMENTS" and "diffculty < NUM_DIFFICULTIES"; 0 outside).
  i32 GetBest(u32 difficulty, u32 instrument) const;
  u32 GetStars(u32 difficulty, u32 instrument) const;
  // Ignored outside the bounds (same assertions).
  void SetBest(u32 difficulty, u32 instrument, i32 score, u32 starRating);
  bool IsUnlocked() const { return unlocked != 0; }
  void SetUnlocked(bool on) { unlocked = on ? 1 : 0; }
  // Sum over the instruments of the highest best over the difficulties.
  u32 GetTotal() const;

  // The 80 bytes of the file.
  void Write(COutputStream* out) const;
  void Read(CInputStream* in);
};

class CSongScoreMgr : public CSingleton {
 public:
  CSongScoreMgr();
  // Deletes every record.
  ~CSongScoreMgr() override;

  // The store of the singleton table, created on first use; NULL when there
  // is no singleton table or no memory.
  static CSongScoreMgr* GetInstance();

  // Reads scores.dat: true and nothing changed when it is missing; false
  // and nothing changed when it is damaged (a bad checksum deletes it) or
  // runs out; otherwise the identity, the records and the statistics' kept
  // part are replaced by the file's.
  bool Load();
  // Writes scores.dat whole; false when the write failed (memory stays).
  bool Save();

  CSongScore* FindScore(u32 songId) const;
  // The record of songId, created and appended when absent (unlocked unless
  // the catalogue has the song locked); NULL when there is no memory.
  CSongScore* FindOrCreateScore(u32 songId);
  // Records a result: creates the record when absent, counts a play for a
  // non-zero score, and stores and saves a score above the best for that
  // difficulty and instrument (unsigned comparison). True when nothing
  // needed saving, else the result of the save; false without memory or
  // outside the bounds.
  bool RecordScore(u32 songId, u32 difficulty, u32 instrument, i32 score, u32 starRating);
  u32 GetScoreCount() const { return static_cast<u32>(m_scores.GetCount()); }
  // Record i in list order, NULL beyond.
  CSongScore* GetScoreAt(u32 i) const;

  // buffer: n entries {u32 table id, u32 total} in host order: the first
  // n - 1 records as {song id + 20000, total}, then {overall table id +
  // 20000, sum of those totals}. False (assertion "FALSE") for n = 0 or
  // fewer than n - 1 records.
  bool BuildUploadEntries(u32* buffer, u32 n) const;

  // Every record deleted; the statistics' kept part back to its defaults.
  void ClearScores();
  // The identity reset, ClearScores, then saved.
  bool ResetAll();

 private:
  struct Node;
  void DeleteAll();

  CLinkList m_scores;
};
