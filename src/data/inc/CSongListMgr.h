#pragma once
// The song catalogue: the songs in id order, the history of downloaded part
// files (oldest first), the settings that choose the song media format, the
// current song and the song whose media is downloaded or loaded.
//
// songlist.dat (read from the read-only folder, written into the writable
// one; little-endian except the text lengths inside the records):
//   u16 n, n song records (CSong::Read), u32 CRC-32 of every byte before it.
// history.dat (same folders): n entries {u32 song id, u8 part}, oldest
//   first, then the u32 CRC-32 of the entries.
// Both are read whole through the checked data-file reader, which deletes a
// file whose checksum does not match, and written with the safe write.
//
// UI thread only.
#include "CSingleton.h"
#include "CStringToKey.h"
#include "CVector.h"
#include "SvTypes.h"

class CInputStream;
class CSong;

constexpr u32 ClassId_CSongListMgr = StringToKey("CSongListMgr");
static_assert(ClassId_CSongListMgr == 0x3AEC6E9A);

// The built-in song list of the archive: u16 count and song records as in
// songlist.dat, without the checksum.
constexpr u32 RES_SONGLIST_BUILTIN = 0x0300028A;

// The size part 0 counts for in a typical song.
constexpr u32 kSongNotesPartEstimate = 30720;
// Time a DeleteDownloadsStep call may run.
constexpr u32 kDeleteDownloadsSliceMs = 25;
// History entries kept at most in media mode 1 and 2.
constexpr u32 kHistoryLimitMode1 = 8;
constexpr u32 kHistoryLimitMode2 = 24;
// The overall leaderboard of a song list is its id plus this.
constexpr u32 kOverallTableBase = 10000;

class CSongListMgr : public CSingleton {
 public:
  // One history entry: one downloaded part file of one song.
  struct HistoryEntry {
    u32 songId;
    u8 part;
  };

  CSongListMgr();
  // Deletes every song.
  ~CSongListMgr() override;

  // The catalogue of the singleton table, created on first use; NULL when
  // there is no singleton table or no memory.
  static CSongListMgr* GetInstance();

  // Applies the settings, loads songlist.dat (the built-in list when it is
  // missing, damaged or does not parse) and history.dat. The catalogue must
  // be empty. The result is that of the song list.
  bool Init();
  // Vex-Songlist-ID sets the song-list id; Vex-Song-Type (5 when absent)
  // chooses the song type and media mode: 0 -> type 0 mode 1, 4 -> type 4
  // mode 1, 5 -> type 5 mode 2; 1..3 are unsupported (assertion "FALSE",
  // nothing changes); other values change nothing.
  void ApplyProperties();

  // Replaces the catalogue from the stream: every song deleted, u16 n, n
  // records, then a stable sort by id and the group numbers; save writes
  // songlist.dat. False for a NULL stream or a record that runs out (the
  // songs read so far stay).
  bool ParseSongList(CInputStream* stream, bool save);
  // Whether the stream holds a whole song list: the count and every record
  // are read (and dropped). A list from the server is checked so before it
  // replaces the catalogue, so that a reply that runs out changes nothing.
  static bool IsSongListWhole(CInputStream* stream);
  // songlist.dat, only when the catalogue is not empty.
  bool SaveSongList();
  // history.dat, only when the history is not empty (else the file stays
  // as it was). The deletions below differ: one that leaves the history
  // empty deletes history.dat.
  bool SaveHistory();

  CSong* FindSong(u32 id) const;
  // Song index (assertion "index < m_songVector.Size()"; NULL beyond).
  CSong* GetSong(u16 index) const;
  u16 GetSongCount() const { return static_cast<u16>(m_songVector.GetCount()); }
  // Position of the song in the catalogue, -1 when absent.
  i32 FindSongIndex(u32 id) const;

  void SetCurrentSongId(u32 id) { m_currentSongId = id; }
  u32 GetCurrentSongId() const { return m_currentSongId; }
  CSong* GetCurrentSong() const { return FindSong(m_currentSongId); }

  // The song receiving downloaded data or being loaded, and its phase
  // (SongLoad_*).
  void SetCurSongLoading(CSong* song, u32 phase) {
    m_pCurSongLoading = song;
    m_loadPhase = phase;
  }
  CSong* GetCurSongLoading() const { return m_pCurSongLoading; }
  u32 GetLoadPhase() const { return m_loadPhase; }
  // One step of the song being loaded (CSong::OnMediaData with the phase);
  // false (assertion "m_pCurSongLoading") when there is none.
  bool StepSongLoading(CInputStream* stream);
  // Phase 0 and the song being loaded reset (its media released).
  void CancelSongLoading();

  u32 GetMediaMode() const { return m_mediaMode; }
  i32 GetSongType() const { return m_songType; }
  u8 GetSongListId() const { return m_songListId; }
  // Typical size in bytes of a song of the song type (assertion "FALSE" and
  // 0 without a supported type).
  u32 GetTypicalSongSize() const;
  // Estimate of one audio part of the song type, 0 without one.
  u32 GetAudioPartEstimate() const;
  // The mime key of the song type's audio, 0 without one.
  u32 GetAudioMimeKey() const;
  u32 GetOverallTableId() const { return m_songListId + kOverallTableBase; }
  void SetStorageError(bool on) { m_storageError = on ? 1 : 0; }
  bool HasStorageError() const { return m_storageError != 0; }
  // The song list was asked of the server in this run: the front end asks
  // once, before the first visit to the set list; resetting all the
  // player's data clears it, so the next visit asks again.
  void SongListRequested(bool requested) { m_songListRequested = requested ? 1 : 0; }
  bool SongListRequested() const { return m_songListRequested != 0; }
  void ClearSongListRequested() { m_songListRequested = 0; }

  // ---- History.
  u32 GetHistoryCount() const { return static_cast<u32>(m_history.GetCount()); }
  // Entry i (0 the oldest); {0, 0} beyond the count.
  HistoryEntry GetHistoryEntry(u32 i) const;
  bool AddHistory(u32 id, u8 part);
  // Removes every entry equal to {id, part}; true when one was removed.
  bool RemoveHistory(u32 id, u8 part);
  // The entry {id, part} moved (or added) at the newest end.
  bool TouchHistory(u32 id, u8 part);
  // Makes room for a download of song id for instrument (deleting the files
  // of the oldest other songs' history entries until the history is below
  // its limit and the free space covers the typical song size less what the
  // song holds). False with the storage-error flag set, or when no room can
  // be made. The history is saved once, at the end.
  bool MakeSpaceForSong(u32 id, i32 instrument);
  // Deletes the files of part and the parts that go with it (see the source)
  // and their history entries; saves the history. False when a file could
  // not be deleted (assertion "success").
  bool DeleteSongFiles(u32 id, u8 part);
  // Deletes the files of this one part (".sng" and ".prt") and its history
  // entries, whatever other parts of the song remain, refreshes the song's
  // present parts and saves the history: a part whose file does not load
  // is downloaded again. False when a file could not be deleted.
  bool DeletePart(u32 id, u8 part);
  // Deletes the files of the oldest entries for at most 25 ms, but at least
  // until one entry is gone, and then saves the history once: 0 failure, 2
  // the history is empty, else 1. Once every download is gone, downloads
  // may make room again (the storage-error flag is cleared).
  i32 DeleteDownloadsStep();
  // The song of the newest history entry when its media is loaded, else
  // NULL.
  CSong* GetLoadedHistorySong() const;

  // ---- Unlocking (score records of CSongScoreMgr).
  bool IsSongUnlocked(u32 id) const;
  void UnlockSong(u32 id);
  // After song id was played: the id of the locked song that may be
  // unlocked now, 0 when none.
  u32 FindSongToUnlock(u32 id);

 private:
  // Deletes every song (last to first); a song being loaded is given up.
  void DeleteSongs();
  // The songs' present parts after files changed (the song, when it is in
  // the catalogue).
  void RefreshSong(u32 id);
  bool ParseSongListData(const u8* data, u32 size);
  bool LoadHistory();
  // history.dat after a run of deletions: SaveHistory, but a run that left
  // the history empty deletes the file.
  bool SaveHistoryAfterDeletions();
  // A run of deletions over the history (see the source): entries are
  // found by song and removed in place, and the history is packed once
  // when the run ends.
  class HistoryPass;
  // The files of one part (".sng" and ".prt" where they exist) and its
  // history entries; false when a file could not be deleted.
  bool DeletePartFiles(HistoryPass& pass, u32 id, u8 part);
  // DeleteSongFiles within a run of deletions, without saving the history,
  // for callers that delete many and save once.
  bool DeleteSongFilesUnsaved(HistoryPass& pass, u32 id, u8 part);

  CVector m_history;  // packed entries (id | part << 32), oldest first
  u8 m_songListId;
  u32 m_mediaMode;
  i32 m_songType;
  CSong* m_pCurSongLoading;
  u32 m_loadPhase;
  CVector m_songVector;  // owned CSong*, sorted by id
  u8 m_storageError;
  u32 m_currentSongId;
  u8 m_songListRequested;
};
