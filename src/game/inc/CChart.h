#pragma once
// A song's chart, built from the two note tracks of its notes package: the
// tempo map (tempo of every beat and the time each beat starts), the note
// grid (NoteGrid.h) and the table of star-power phrases.
//
// Header track (little-endian):
//   u16 division (source ticks per beat), u16 beat count B, u16 tempo count T,
//   T x u24 tempo (microseconds per beat), B x u16 tempo index of each beat.
// Note track (little-endian): 6-byte records {u24 time, u8 lane, u16 length}
//   in source ticks, ended by the three bytes FF FF FF. Lanes 0..3 are notes
//   (any lane above 3 other than 7 counts as lane 3); lane 7 is a star-power
//   phrase. A note of 240 source ticks or longer is a sustain.
//
// The grid holds B + 6 beats: the chart ends after beat B + 1, so the late
// and early windows never reach past the grid while the song plays.
//
// Both tracks come from downloaded files and are untrusted. Parse refuses,
// leaving an empty chart, a header that is short, has a division of 0, no
// tempo, a tempo below 1000 microseconds per beat (a beat under a
// millisecond cannot be timed) or a beat index naming no tempo; a note track
// that ends before its terminator or inside a record; and a chart whose base
// score does not fit in 31 bits. Notes whose head lies at or after the
// chart's end (GetEndTick) are dropped with their score, bodies and phrase
// ranges are cut at the grid's end, and phrase records beyond the table's 16
// entries are dropped.
#include "NoteGrid.h"
#include "SvTypes.h"

// One entry of the phrase table (source ticks).
struct StarPowerPhrase {
  i32 start = 0;
  i32 length = 0;
  u8 active = 1;
};

class CChart {
 public:
  static constexpr u32 kMaxPhrases = 16;
  static constexpr i32 kExtraBeats = 6;
  static constexpr u32 kSustainLength = 240;     // source ticks that make a sustain
  static constexpr u32 kMinTempo = 1000;         // microseconds per beat
  static constexpr u32 kEndTime = 0xFFFFFF;      // the note track's terminator
  static constexpr u32 kNoteScore = 50;

  CChart();
  ~CChart();
  CChart(const CChart&) = delete;
  CChart& operator=(const CChart&) = delete;

  // Builds the chart from the two tracks (see above). False, with the chart
  // left empty, for a track it refuses or when memory runs out.
  bool Parse(const u8* header, u32 headerSize, const u8* notes, u32 notesSize);
  // Frees everything; the chart is empty.
  void Clear();
  bool IsEmpty() const { return m_gridTicks == 0; }

  // Every grid byte made ready for a fresh play: the hit bit cleared, every
  // sustain byte armed, every byte of a phrase a star note again.
  void ArmNoteGrid();
  // True when an active phrase holds the source tick.
  bool IsInPhrase(i64 sourceTick) const;

  // The grid byte of a lane and tick; 0 outside the grid.
  u8 At(u32 lane, i32 tick) const {
    return lane < kLaneCount && tick >= 0 && tick < m_gridTicks ? m_pNoteGrid[lane][tick] : 0;
  }
  // The byte itself; lane and tick must lie inside the grid.
  u8& Cell(u32 lane, i32 tick) { return m_pNoteGrid[lane][tick]; }
  bool InGrid(i32 tick) const { return tick >= 0 && tick < m_gridTicks; }

  // The tick at or before t that is a head on the lane, walking back while
  // the byte is no head and t > 0 (so 0 when no head lies before t).
  i32 HeadTick(u32 lane, i32 t) const;
  // The last tick of the chart, B x 48.
  i32 GetLastTick() const { return (m_gridBeats - kExtraBeats) * kTicksPerBeat; }
  // The tick at which the chart is complete, (B + 1) x 48.
  i32 GetEndTick() const { return (m_gridBeats - kExtraBeats + 1) * kTicksPerBeat; }
  // Grid ticks to source ticks and back.
  i64 ToSourceTicks(i32 tick) const { return static_cast<i64>(tick) * m_division / kTicksPerBeat; }
  i64 ToGridTicks(i64 sourceTicks) const { return sourceTicks * kTicksPerBeat / m_division; }

  // The tables, as the parse left them.
  i32 m_phraseCount = 0;
  StarPowerPhrase* m_pPhrases = nullptr;   // kMaxPhrases entries
  u8* m_pNoteGrid[kLaneCount] = {};        // m_gridTicks bytes each
  u32* m_pTempos = nullptr;                // m_tempoCount entries (+1, kept 0)
  i32 m_tempoCount = 0;
  u32* m_pBeatTempo = nullptr;             // m_gridBeats tempo indices
  i32* m_pBeatStartMs = nullptr;           // m_gridBeats start times
  i32 m_division = 0;
  i32 m_gridBeats = 0;
  i32 m_gridTicks = 0;
  u32 m_baseScore = 0;                     // 50 a note, plus the sustains' lengths
  u32 m_rowCount = 0;                      // ticks with at least one head

 private:
  bool ReadHeader(const u8* header, u32 size);
  bool ReadNotes(const u8* notes, u32 size);
  void AddNote(u32 lane, u32 time, u32 length, u64& baseScore);
  void FlagPhrase(const StarPowerPhrase& phrase);
  void CountRows();
  void ComputeBeatTimes();
};
