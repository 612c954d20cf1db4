#pragma once
// The shared record of the running game: the sounds of the menus and of the
// current song, the gameplay phase and counters of the song being played,
// the player's choices, the options of the input judgement, the per-song
// result records, the achievement masks and a few hand-over flags between
// scenes. The gameplay writes it, the scenes and screens read it; beyond
// construction, the song-record table and destruction it has no logic.
//
// Fields that the scenes or the gameplay set before they read them start at
// 0 here.
#include "CSingleton.h"
#include "SvTypes.h"

class CMedia;
class SG_Presenter;

constexpr u32 ClassId_CPlayerStats = 0x62601B63;

// One entry of the song-record table.
struct CKeyValue {
  u32 key;
  u32 value;
};

// One highway layout point.
struct CLayoutPoint {
  i32 x;
  i32 y;
};

// m_phase.
enum : u32 {
  SongPhase_Loading = 0,
  SongPhase_Ready = 1,
  SongPhase_CountIn = 2,
  SongPhase_SlideIn = 3,
  SongPhase_Playing = 4,
  SongPhase_Resuming = 5,
  SongPhase_Failed = 6,
  SongPhase_Finished = 7,
  SongPhase_Outro = 10,
};

// m_songEndState.
enum : u32 {
  SongEnd_Playing = 0,
  SongEnd_Completed = 1,
  SongEnd_Failed = 2,
};

// The three menu sounds of the archive.
constexpr u32 RES_SND_MENU_SELECT = 0x09000254;
constexpr u32 RES_SND_MENU_BACK = 0x09000274;
constexpr u32 RES_SND_MENU_MOVE = 0x090002A8;

class CPlayerStats : public CSingleton {
 public:
  // Entries of the song-record table; every song beyond the 127th shares
  // the last one.
  static constexpr u32 kSongRecordCount = 128;
  static constexpr u32 kLayoutPointCount = 15;
  static constexpr u32 kScreenPresenterCount = 3;

  CPlayerStats();
  // Frees the song-record table and the three shared presenters.
  ~CPlayerStats() override;

  // The record of the singleton table, created on first use; NULL when there
  // is no singleton table or no memory.
  static CPlayerStats* GetInstance();

  // Allocates the song-record table (every entry {0, 0}) when it does not
  // exist; false when it cannot be had.
  bool AllocateRecords();
  // The entry of a song: allocates the table when needed, then the first
  // entry of 0..126 whose key is key or 0 (empty); 127 when there is none.
  u32 FindKeyIndex(u32 key);
  // {key, value} at FindKeyIndex(key); nothing without a table.
  void SetRecord(u32 key, u32 value);
  // Key or value of entry i; 0 without a table or outside 0..127.
  u32 GetKeyAt(u32 i) const;
  u32 GetValueAt(u32 i) const;
  // Achievements, both seen flags and every song record back to 0.
  void ClearRecords();
  const CKeyValue* GetRecords() const { return m_pSongRecords; }

  CMedia* m_sndMenuSelect = nullptr;      // 0x09000254, fetched at start
  CMedia* m_sndMenuBack = nullptr;        // 0x09000274
  CMedia* m_sndMenuMove = nullptr;        // 0x090002A8
  CMedia* m_sndStarPowerOn = nullptr;     // the song's sounds, loaded per song
  CMedia* m_sndMiss = nullptr;
  CMedia* m_sndSlideIn = nullptr;
  CMedia* m_sndOutro = nullptr;
  CMedia* m_sndStarPowerOn2 = nullptr;
  CMedia* m_sndStarPowerOff = nullptr;
  CMedia* m_sndPhraseDone = nullptr;
  CMedia* m_snd48 = nullptr;
  CMedia* m_sndStarPowerReady = nullptr;
  CMedia* m_sndMeterUp66 = nullptr;
  CMedia* m_sndMeterDown33 = nullptr;
  CMedia* m_sndMeterDown66 = nullptr;
  CMedia* m_sndMeterUp33 = nullptr;
  CKeyValue* m_pSongRecords = nullptr;    // kSongRecordCount entries, or NULL
  SG_Presenter* m_pScreenPresenter[kScreenPresenterCount] = {nullptr, nullptr, nullptr};
  u8 m_songReady = 0;                     // the chosen song's media is present
  u32 m_helpTopicTextId = 0;
  u8 m_registrationReturn = 0;
  u8 m_tracksPaused = 0;                  // set on resume; the gameplay restarts the tracks
  u32 m_phase = SongPhase_Loading;
  u32 m_savedPhase = SongPhase_Loading;
  u32 m_songEndState = SongEnd_Playing;
  u32 m_score = 0;
  u32 m_sustainScoreCarry = 0;
  u32 m_multiplier = 0;
  u32 m_multiplierMeter = 0;
  u32 m_multiplierSum = 0;
  u32 m_tickCount = 0;
  u32 m_streak = 0;
  u32 m_maxStreak = 0;
  u32 m_notesHit = 0;
  u32 m_notesMissed = 0;
  u32 m_badPresses = 0;
  u32 m_rowsHit = 0;
  u32 m_rowsMissed = 0;
  u32 m_rowCount = 0;
  u32 m_hitPercent = 0;
  u32 m_baseScore = 0;
  u32 m_stars = 0;
  u32 m_difficulty = 0;                   // 0..2
  u32 m_instrument = 0;                   // 0..2
  u32 m_stageIndex = 0;
  u32 m_noFail = 0;
  u32 m_appearance0 = 0;                  // kept in savegame.dat
  u32 m_appearance1 = 0;
  u32 m_appearance2 = 0;
  u32 m_highwayFxState = 0;
  i32 m_syncOffsetMs = 0;
  u32 m_debugKeyTimerMs = 0;
  u8 m_starPowerActive = 0;
  u32 m_starPowerUses = 0;
  CLayoutPoint m_layoutPoints[kLayoutPointCount] = {};
  u8 m_singleKeypress = 1;
  u8 m_chordFilter = 1;
  u32 m_judgedTick = 0;
  u8 m_mainTrackStarted = 0;
  u8 m_instrTrackStarted = 0;
  u32 m_unlockedAppearance = 0x101;       // kept in scores.dat
  u32 m_achievements = 0;                 // bits 0..30, kept in scores.dat
  u32 m_newAchievements = 0;
  u32 m_newAchievementCount = 0;
  u8 m_appearanceSeen0 = 0;               // kept in scores.dat
  u8 m_appearanceSeen1 = 0;
  u32 m_hintTextId = 0;
  u8 m_starPowerReady = 0;
  i32 m_particleScaleX = 0;               // 16.16
  i32 m_particleScaleY = 0;
  u32 m_setListPanelHeight = 0;
  u32 m_setListIconOffset = 0;
  u8 m_returnToSetList = 0;
  u8 m_playCurrentSong = 0;
  i32 m_countdownMs = 0;                  // counts below 0: a countdown ends there
};
