#pragma once
// One song of the catalogue (CSong) and the media of a song while it is
// downloaded or loaded (CSongMedia).
//
// A song's media lives in up to seven part files in the file manager's base
// folder: the song id in lowercase hexadecimal, the part letter 'g' + part,
// then ".prt" while the part is partial and ".sng" once it is complete
// (song 101, part 0, complete: "65g.sng"). Part 0 (the notes package) is
// stored as received; every other part is stored with each byte negated
// modulo 256, which is undone when it is read back.
//
// Parts: 0 the notes package; media mode 1: part 1 the one audio part;
// media mode 2: parts 1, 2 instrument 0, 3, 4 instrument 1, 5, 6
// instrument 2 (odd parts the main track, even parts the instrument track).
// Part i is bit 1 << i of a part mask.
//
// UI thread only.
#include "SvTypes.h"

class CInputStream;
class COutputStream;
class CStrWChar;

constexpr u32 NUM_MEDIA_PARTS = 7;
constexpr u32 NUM_SONG_STRINGS = 4;
// Tracks of a notes package: track 0 the song-wide track, track
// 1 + 3 x instrument + difficulty the notes of that instrument and difficulty.
constexpr u32 NUM_NOTESTRACKS = 10;

// Texts of a song record (record tags 0..3).
enum : u32 {
  SongString_Title = 0,
  SongString_Artist = 1,
  SongString_Extra = 2,  // carried and written back; nothing shows it
  SongString_Group = 3,  // the set-list group heading
};

// CSongMedia::state.
enum : u32 {
  SONGMEDIA_STATE_NEW = 1,         // no data seen yet
  SONGMEDIA_STATE_DOWNLOADED = 2,  // every required part downloaded
  SONGMEDIA_STATE_ACTIVE = 3,      // downloading or loading
  SONGMEDIA_STATE_LOADED = 4,      // everything needed is in memory
};

// Loading phases of CSong::OnMediaData (and of the catalogue's song loading).
enum : u32 {
  SongLoad_None = 0,
  SongLoad_Download = 1,     // a download reply
  SongLoad_StreamBuffer = 2,  // the part in the media's stream buffer
  SongLoad_WholeFiles = 3,   // each part file read whole
  SongLoad_Archive = 4,      // archive resources of the built-in table
  SongLoad_FileSteps = 5,    // each part file read in steps
};

// Bytes of a part file read per loading step.
constexpr u32 kSongLoadStepBytes = 25000;
// The server sends download chunks of chunk multiple x this many bytes.
constexpr u32 kDownloadChunkUnit = 16384;

// The chunk multiple of song downloads: Vex-Chunk-Multiple, 16 when it is
// unset or does not fit 16 bits.
u16 GetDownloadChunkMultiple();

// The media of one song while it is downloaded or loaded. Owned by its song.
class CSongMedia {
 public:
  // Every size and handle 0, no buffers, state 1.
  CSongMedia();
  // Frees the buffers and releases the resources "mainTrack" and
  // "instrumentTrack".
  ~CSongMedia();

  CSongMedia(const CSongMedia&) = delete;
  CSongMedia& operator=(const CSongMedia&) = delete;

  // Reads a notes package of size bytes from the stream (big-endian for its
  // reads; the stream's order is restored): the two counts (their product
  // plus one must be NUM_NOTESTRACKS), the size table, then track 0 into the
  // main notes and the track of instrument and difficulty (0..2 each) into
  // the instrument notes; the rest of the package is skipped. False, with
  // neither buffer held, when the counts, the sizes (beyond the package, or
  // either kept track empty), the arguments or the stream fail, or memory
  // runs out (then *noMemory is set, when given).
  bool ReadNotesPackage(i32 instrument, i32 difficulty, CInputStream* stream, u32 size, bool* noMemory = nullptr);
  // Frees the stream buffer (offset 0).
  void FreeStreamBuffer();

  u32 trackSizes[NUM_MEDIA_PARTS];  // bytes held (downloading) or read (loading) of each part
  u32 m_mainTrackHandle;            // registered audio tracks, 0 when none
  u32 m_instrumentTrackHandle;
  u32 state;                        // SONGMEDIA_STATE_*
  u8* m_pInstrumentNotes;           // the selected note track (owned)
  u32 m_instrumentNotesSize;
  u8* m_pMainNotes;                 // note track 0 (owned)
  u32 m_mainNotesSize;
  u8* m_pStreamBuf;                 // a part file read in steps (owned)
  u32 m_streamOffset;               // bytes of it read so far
  u32 m_streamSize;                 // its size (the file's size at the first step)

 private:
  void FreeNotes();
};

class CSong {
 public:
  // Instrument -1 (unset), difficulty 0, no texts, no media.
  CSong();
  // Frees the texts and the media.
  ~CSong();

  CSong(const CSong&) = delete;
  CSong& operator=(const CSong&) = delete;

  // ---- The record (little-endian in songlist.dat, big-endian from the
  // server, as the stream is set; text lengths are big-endian in both):
  // u32 id, u8 field count, u8 reserved, then per field {u8 tag, u8
  // reserved, value}: tags 0..3 a text (u16 big-endian byte count, UTF-8),
  // tag 4 a u16 whose low byte is the lock flag, tag 5 a u16 kept as it is,
  // any higher tag a text that is dropped. A group heading of fewer than 3
  // characters is dropped.
  // False when the stream runs out (the song keeps what was read).
  bool Read(CInputStream* stream);
  // The present texts in tag order, then tags 4 and 5.
  void Write(COutputStream* stream) const;
  // 14 + per present text 4 + its UTF-8 bytes.
  u32 GetWriteSize() const;

  u32 GetId() const { return m_id; }
  // Text i, NULL when absent or i >= 4.
  const char16_t* GetString(u32 i) const { return i < NUM_SONG_STRINGS ? m_strings[i] : nullptr; }
  const char16_t* GetTitle() const { return m_strings[SongString_Title]; }
  const char16_t* GetArtist() const { return m_strings[SongString_Artist]; }
  bool IsLocked() const { return m_locked != 0; }
  bool IsGroupStart() const { return m_groupStart != 0; }
  u8 GetGroupIndex() const { return m_groupIndex; }
  void SetGroupIndex(u8 index) { m_groupIndex = index; }
  u16 GetField5() const { return m_field5; }
  u8 GetPartMask() const { return m_partMask; }
  CSongMedia* GetMedia() const { return m_pSongMedia; }
  i32 GetInstrument() const { return m_instrument; }
  i32 GetDifficulty() const { return m_difficulty; }

  // ---- Parts and their files.
  // Parts every song needs in a media mode: mode 1 0x03; mode 2 instrument
  // 0 0x07, 1 0x19, 2 0x61; anything else 0.
  static u8 GetRequiredParts(u32 mediaMode, i32 instrument);
  // The part after part in the part order of the media mode and instrument
  // (mode 1: 0, 1; mode 2: 0, then the instrument's two parts); part itself
  // at the end of the order.
  static u32 NextPart(u32 mediaMode, i32 instrument, u32 part);
  // The part file's path (see above) into out; returns out.
  static CStrWChar& GetMediaPath(CStrWChar& out, u32 songId, u32 part, bool partial);
  CStrWChar& GetMediaPath(CStrWChar& out, u32 part, bool partial) const {
    return GetMediaPath(out, m_id, part, partial);
  }
  // Bits of the parts whose ".prt" (partial) or ".sng" file exists.
  u8 GetPresentParts(bool partial) const;
  // m_partMask = the parts whose ".sng" file exists, plus the parts the
  // song's built-in row has a resource for. The row, or -1 when the song has
  // none.
  i32 RefreshPresentParts();

  // ---- Built-in songs: 15 rows sorted by id, {song id, resource of part 0,
  // of the media-mode-1 audio part, of parts 1..6 in media mode 2}.
  struct BuiltInSong {
    u32 songId;
    u32 part0;
    u32 mode1Audio;
    u32 mode2Parts[6];
  };
  static constexpr u32 kBuiltInSongCount = 15;
  // The row of songId (binary search), -1 when absent.
  static i32 FindBuiltInSong(u32 songId);
  static const BuiltInSong& GetBuiltInSong(u32 row);

  // ---- Media.
  // Starts or continues the media for instrument and difficulty: downloads
  // the parts that are not complete (resuming a partial part from the bytes
  // it holds), else has the catalogue load the parts. True when the media is
  // loaded, the request was sent or loading may begin.
  bool RequestMedia(i32 instrument, i32 difficulty);
  // One download reply (phase 1, the stream is closed afterwards) or one
  // loading step (phases 2..5, no stream). False when anything failed.
  bool OnMediaData(CInputStream* data, u32 phase);
  // Instrument -1, difficulty 0, the media released, the present parts
  // refreshed.
  void Reset();
  // Deletes the media; a song that the catalogue is loading is given up
  // there.
  void ReleaseMedia();

 private:
  friend class CSongListMgr;

  // Creates the media when absent; false when there is no memory.
  bool EnsureMedia();
  // trackSizes from the part files (".sng" size, else ".prt" size) along the
  // part order; the first part without a ".sng" file, -1 when none.
  i32 FindFirstIncompletePart();
  // The chunk of a download reply: {u8 part, u8, u32 full size of the part,
  // u32 chunk length}, then the chunk.
  struct DownloadChunk {
    u32 part;
    u32 fullSize;
    u32 length;
  };
  // Reads the chunk's header (after the id and part count); false unless
  // the chunk belongs to a required part, fits the part's full size and is
  // all in the stream.
  bool ReadChunkHeader(CInputStream* data, DownloadChunk* chunk) const;
  // Writes the chunk whose header was read, then asks for the next one.
  bool WriteDownloadChunk(CInputStream* data, const DownloadChunk& header);
  // Loading steps of phases 2..5.
  bool LoadMedia(u32 phase, bool oneStep);
  // One part: its stream by phase, then the audio registration or the notes
  // package. *pending: the part is not read completely yet (phase 5).
  // *broken: a part file (phases 3 and 5) is missing or empty, or holds
  // notes that do not parse; not for a failed read or allocation.
  bool LoadPart(u32 phase, u32 part, bool* pending, bool* broken);
  bool RegisterTrack(u32 part, CInputStream* stream);
  bool IsRequired(u32 part) const;

  i32 m_difficulty;
  u8 m_groupIndex;
  i32 m_instrument;
  u8 m_locked;
  u8 m_groupStart;
  u8 m_partMask;
  char16_t* m_strings[NUM_SONG_STRINGS];
  u16 m_field5;
  u32 m_id;
  CSongMedia* m_pSongMedia;
};
