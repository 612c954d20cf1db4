#pragma once
// The play logic of one song: the chart and the song clock, judging of the
// lane presses with sustains and misses, score, streak, multiplier, star
// power and the muting of the instrument track, and at the end the star
// rating and the achievements.
//
// The game node that plays a song derives from it (class CStrumvaleGame :
// public CNode, public CGameplay) and calls these operations from its phase
// machine; the counters the screens read live in CPlayerStats. Whatever the
// player sees goes through the view (ICGameplayView.h), which the node
// supplies; the logic plays its sound effects and the song tracks through
// the media player itself.
//
// One playing update runs, in this order: KeepTracksPlaying,
// UpdateInstrumentVolume, AdvanceSongClock, ProcessLateWindow,
// DrainStarPower with the ticks the clock advanced, ReadLaneInput
// (RunPlayStep does exactly these), then the node's sprite and display
// updates, then CheckSongEnd.
//
// UI thread only. Nothing here allocates after the chart is parsed.
#include "CChart.h"
#include "CGameConfig.h"
#include "ICGameplayView.h"
#include "NoteGrid.h"
#include "SvTypes.h"

class CMedia;
class CPlayerStats;
class CSong;
struct CKeyValue;

// m_laneState.
enum : i32 {
  LaneState_Up = 0,
  LaneState_Pressed = 1,
  LaneState_Held = 2,
};

// m_laneFx bits: the effects running on a lane.
enum : u32 {
  LaneFx_HitFlame = 0x1,
  LaneFx_SustainFlame = 0x2,
  LaneFx_StarBurst = 0x4,
};

// m_gameKeyBits: the navigation keys seen since the last update.
enum : u32 {
  GameKey_Up = 2,
  GameKey_Down = 4,
  GameKey_Left = 8,
  GameKey_Right = 16,
  GameKey_Action = 32,
};

// The held sustain of a lane: its head tick (-1 when none) and its length.
struct LaneSustain {
  i32 head = -1;
  i32 length = 0;
};

// The left and right edge of a lane's touch box.
struct TouchLaneBox {
  i32 left = 0;
  i32 right = 0;
};

class CGameplay {
 public:
  static constexpr i32 kEarlyWindow = 24;          // ticks a press may come before a note
  static constexpr i32 kLateWindow = 36;           // ticks it may come after
  static constexpr i32 kMissMuteMs = 800;
  static constexpr i32 kFadeMs = 200;              // full gain to silent
  static constexpr i32 kStarPowerFullTicks = 1536; // 32 beats at a full meter
  static constexpr i32 kStarPowerMin = 50;         // meter needed to start it
  static constexpr i32 kMeterFull = 100;
  static constexpr i32 kPhraseMeter = 50;
  static constexpr i32 kSustainTicksPerScore = 96; // two beats of sustain: one note's points
  static constexpr i32 kNearEndTicks = 24;         // a release this close to the end scores the rest
  static constexpr u32 kMaxMultiplier = 4;

  // stats is the player statistics singleton; it must outlive the object.
  explicit CGameplay(CPlayerStats& stats);
  virtual ~CGameplay();
  CGameplay(const CGameplay&) = delete;
  CGameplay& operator=(const CGameplay&) = delete;

  // The view the logic reports to; NULL: nothing is shown.
  void SetView(ICGameplayView* view);

  // ---- chart and song clock
  // Takes the song whose media the catalogue has loaded: its main track,
  // its instrument track (only in media mode 2) and its two note tracks.
  // Returns the catalogue's media mode. A song without media is the
  // assertion "FALSE" and leaves everything as it was.
  u32 LoadSongData();
  // The two note tracks of the song (owned by the song's media; they must
  // stay until ParseChart has run).
  void SetChartBlobs(const u8* header, u32 headerSize, const u8* notes, u32 notesSize);
  // Builds the chart from the tracks and stores its base score and row count
  // in the statistics. False (an empty chart, which never plays a tick) for
  // a track the chart refuses.
  bool ParseChart();
  // The grid made ready for a fresh play (every load and restart).
  void ArmNoteGrid() { m_chart.ArmNoteGrid(); }
  // Advances the song time by dtMs, held to the instrument track's position
  // while sound plays; returns the number of ticks advanced. Sets the song
  // end state to completed when the clock reaches the end of the chart.
  i32 AdvanceSongClock(i32 dtMs);
  // Adds the multiplier to the multiplier average's sum (once per counted tick).
  void SampleMultiplier();
  // Empties the multiplier average (its sum and tick count).
  void ResetMultiplierAverage();
  bool IsInPhrase(i64 sourceTick) const { return m_chart.IsInPhrase(sourceTick); }
  // Starts both tracks from their beginning when they have not started, and
  // stops them while sound is switched off.
  void KeepTracksPlaying();
  // Starts the tracks again at the song time after a pause in which they
  // were stopped: the application was suspended, or the player no longer
  // knows them (sound switched off and on again).
  void StartTracksAtSongTime();

  // ---- lane input and judging
  // The pointer handlers (positions in screen pixels) and the latch at the
  // start of each update.
  void LatchTouch();
  void OnPointerDown(i32 x, i32 y);
  void OnPointerUp(i32 x, i32 y);
  void OnPointerMove(i32 x, i32 y);
  // A keypad digit key ('0'..'9' as 0..9) went down or up.
  void SetKeypadKey(u32 digit, bool down);
  // Reads the held lanes from keys and touch and runs each lane's state. A
  // lane whose keys were all up and one of which went down since the last
  // update is pressed in this one, even when that key is up again (a press
  // shorter than an update still counts once); when the lane was pressed
  // in the last update too, it is let go and pressed again.
  void ReadLaneInput(i32 dtMs);
  // The end of every update: the navigation keys and the lane presses seen
  // since the last one are forgotten (in phases that read no lanes too).
  void ForgetUpdateInput();
  void UpdateLaneState(u32 lane, bool pressed);
  // Judges a press and starts the lane's flame: 0 nothing, else 1.
  i32 PressLane(u32 lane, i32 tick, bool propagated);
  // Judges a press at tick: 0 nothing counted, 1 a note hit, 2 a sustain hit.
  i32 JudgeLane(u32 lane, i32 tick, bool propagated);
  // Turns the heads that left the late window unhit into misses and scores
  // the held sustain ticks that left it.
  void ProcessLateWindow();
  // At the chart's end: the unhit heads the late window has not passed (its
  // last 36 ticks) are missed too, so that every head of the lanes in play
  // has counted once, as hit or as missed.
  void MissNotesLeftAtEnd();
  void StartSustain(u32 lane, i32 headTick, i32 length);
  void ClearSustain(u32 lane);
  bool IsSustainHeld(u32 lane, i32 tick) const;
  // Lets go of the lane's sustain at tick t; with score set, a sustain let
  // go near its end scores its remaining ticks at once.
  void ReleaseSustain(u32 lane, i32 t, bool score);
  bool ChordBlocked(u32 lane, i32 tick) const;
  // The note of the byte is hit, a sustain no longer armed, or missed (its
  // head has left the late window): no press may hit it any more.
  bool IsNoteDone(u32 lane, i32 tick) const;
  bool IsNoteNearStrike(u32 lane) const;
  bool IsFourthLaneNearer(u32 lane) const;

  // ---- score, streak, star power, mute
  void AddHitScore();
  void IncrementStreak();
  void BreakStreak();
  void CompletePhrase(u32 lane);
  void BreakPhrase(i32 tick);
  void LaneStarBurst(u32 lane, bool big);
  void ActivateStarPower();
  void DrainStarPower(i32 ticks);
  void MuteInstrumentTrack(i32 ms);
  void UnmuteInstrumentTrack();
  void UpdateInstrumentVolume(i32 dtMs);

  // ---- star rating and achievements (at the end of a completed song)
  // Hit percentage and one to five stars from the score against the
  // chart's base score.
  void ComputeStars();
  // Records the song's completion for the part and difficulty played and
  // unlocks the achievements it earned (bits 0..30 of CPlayerStats).
  void EvaluateAchievements();
  // Sets an achievement bit; a new one is also counted as new.
  void Unlock(u32 bit);
  // Bits 0..29 are all unlocked.
  bool AllUnlocked() const;
  // Song records with a completion (or five stars) at difficulty d on the
  // part (part 3: on all three parts).
  u32 CountRecords(u32 part, u32 difficulty, bool fiveStars) const;
  // Completed songs of a set-list group (catalogue songs of id 9999 or less).
  u32 CountGroupSongs(u32 group) const;
  // Ors the completion (and five-star) bit of part and difficulty into a
  // record.
  static void SetRecordBits(CKeyValue& record, u32 part, u32 difficulty, bool fiveStars);

  // ---- the per-song state and the play step
  // Everything this logic keeps per song back to its start: lanes, keys,
  // score and counters, clock, star power, windows, lanes in play (four for
  // instruments 1 and 2), track flags and handles, mute and gain.
  void ResetPlayState();
  // The logic's part of one playing update (see the top of this file).
  void RunPlayStep(i32 dtMs);
  // The end of a playing update: an empty rock meter fails the song (unless
  // it cannot fail); a completed chart has its notes left in the late
  // window missed (MissNotesLeftAtEnd), is rated and, unless the song cannot
  // fail, its achievements are evaluated. Returns the song end state
  // (SongEnd_*), on which the node leaves the playing phase.
  u32 CheckSongEnd(bool rockMeterEmpty);

  // ---- helpers
  u32 LanesInPlay() const { return m_fourLanes ? kLaneCount : kLaneCount - 1; }
  bool IsCheatOn(u32 cheat) const;

  // ---- fields
  CPlayerStats& m_stats;
  ICGameplayView* m_pView;

  // Chart and clock.
  CChart m_chart;
  const u8* m_pHeaderBlob = nullptr;
  u32 m_headerBlobSize = 0;
  const u8* m_pNotesBlob = nullptr;
  u32 m_notesBlobSize = 0;
  CSong* m_pSong = nullptr;
  u32 m_usPerBeat = 0;
  i32 m_songMs = 0;
  i32 m_tick = 0;
  i32 m_lateTick = 0;
  i32 m_tickFraction = 0;        // 16.16, since the current beat's start
  i32 m_beat = 0;
  CMedia* m_mainTrack = nullptr;
  CMedia* m_instrumentTrack = nullptr;
  u32 m_mainSound = 0;
  u32 m_instrumentSound = 0;

  // Lane input.
  i32 m_touchPrevX = 0, m_touchX = 0, m_touchPrevY = 0, m_touchY = 0;
  u8 m_touchPrevDown = 0, m_touchDown = 0, m_touchTapped = 0;
  u32 m_gameKeyBits = 0;
  LaneSustain m_pLaneSustains[kLaneCount];
  i32 m_touchLane = -1;
  u8 m_keyDown[4][4] = {};
  u8 m_lanePressed[kLaneCount] = {};  // a key of the lane went down since the last update, none being down
  i32 m_windowPassedTick = 0;         // heads before this tick have left the late window
  i32 m_laneState[kLaneCount] = {};
  u32 m_laneFx[kLaneCount] = {};
  i32 m_earlyWindow = kEarlyWindow;
  i32 m_lateWindow = kLateWindow;
  i32 m_touchBandTop = 0;
  i32 m_touchBandBottom = 0;
  TouchLaneBox m_touchLaneX[kLaneCount - 1];
  u8 m_fourLanes = 0;
  u8 m_touchscreen = 0;          // Vex-Touchscreen

  // Star power and mute.
  i32 m_phrasesCompleted = 0;
  i32 m_phrasesSeen = 0;
  i32 m_starPowerMeter = 0;
  i32 m_starPowerTicks = 0;
  i32 m_phraseNotesHit = 0;
  i32 m_muteMs = 0;
  u8 m_muting = 0;
  u8 m_unmuting = 0;
  i32 m_instrumentGain = 100;

 private:
  // A sound effect (no loop, priority 255).
  void PlayEffect(CMedia* sound);
  // Points of c sustain ticks, with the carried remainder.
  u32 SustainPoints(u32 carry, u32 ticks) const;
  // True when the tick holds a note the lane may judge.
  bool IsJudgeable(u32 lane, i32 tick, bool chordFilter) const;
  // Sustain bytes from the head on, up to the next head.
  i32 SustainLength(u32 lane, i32 head) const;
  bool IsRowComplete(i32 headTick) const;
  // The lane flags of the touch in four-lane play.
  void FilterFourLaneTouch(bool lanes[kLaneCount], bool touched);
  bool IsPending(u32 lane, i32 tick) const;
  // A key of the lane is down (keys 1..6 play lanes 0..2, keys 7, 8, 9 and 0
  // the fourth lane).
  bool IsLaneKeyDown(u32 lane) const;
  // Runs the lane's state with the flag read in this update; a fresh press
  // of a lane pressed in the last update lets go of it first.
  void UpdateLaneKeys(u32 lane, bool pressed);
  // A head that no press has hit.
  static bool IsUnhitHead(u8 b) { return IsNoteHead(b) && !(b & NoteByte_Hit); }
};
