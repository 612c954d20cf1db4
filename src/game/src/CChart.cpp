/*
 * Builds a playable chart from two little-endian blobs: a header with the division, a tempo table
 * and one tempo index per beat, and a note list of records ended by kEndTime. Parse reads the
 * header first, because it sizes every array and the grid. It then fills the grid from the notes,
 * marks star-power phrases, counts rows and turns tempos into beat start times; each step reads
 * what the one before wrote. Any failure leaves the chart cleared.
 */
#include "CChart.h"

#include <new>

#include "CArrayInputStream.h"

namespace {

// A little-endian 24-bit value; 0 (and the stream failed) past the end.
u32 ReadU24(CInputStream& in) {
  const u32 low = in.ReadUInt16();
  return low | static_cast<u32>(in.ReadUInt8()) << 16;
}

bool OpenLittleEndian(CArrayInputStream& in, const u8* data, u32 size) {
  if (data == nullptr || !in.Open(data, size)) return false;
  in.SetByteSwap(false);
  return true;
}

}  // namespace

CChart::CChart() = default;

CChart::~CChart() { Clear(); }

void CChart::Clear() {
  delete[] m_pPhrases;
  // The four lane pointers share one block that starts at lane 0, so only that pointer is freed.
  delete[] m_pNoteGrid[0];
  delete[] m_pTempos;
  delete[] m_pBeatTempo;
  delete[] m_pBeatStartMs;
  m_pPhrases = nullptr;
  for (u8*& lane : m_pNoteGrid) lane = nullptr;
  m_pTempos = nullptr;
  m_pBeatTempo = nullptr;
  m_pBeatStartMs = nullptr;
  m_phraseCount = 0;
  m_tempoCount = 0;
  m_division = 0;
  m_gridBeats = 0;
  m_gridTicks = 0;
  m_baseScore = 0;
  m_rowCount = 0;
}

bool CChart::Parse(const u8* header, u32 headerSize, const u8* notes, u32 notesSize) {
  Clear();
  if (!ReadHeader(header, headerSize) || !ReadNotes(notes, notesSize)) {
    // A failed read may leave some arrays allocated; the second Clear frees them and zeroes the
    // counts, so the caller sees an empty chart.
    Clear();
    return false;
  }
  for (i32 i = 0; i < m_phraseCount; ++i) FlagPhrase(m_pPhrases[i]);
  CountRows();
  ComputeBeatTimes();
  return true;
}

bool CChart::ReadHeader(const u8* header, u32 size) {
  CArrayInputStream in;
  if (!OpenLittleEndian(in, header, size)) return false;
  const u32 division = in.ReadUInt16();
  const u32 beats = in.ReadUInt16();
  const u32 tempoCount = in.ReadUInt16();
  if (in.GetFail() || division == 0 || tempoCount == 0) return false;
  // Each tempo takes 3 bytes and each beat index 2: 2 tempos and 100 beats need 206 bytes after
  // the three counts.
  if (in.Available() < tempoCount * 3 + beats * 2) return false;

  m_division = static_cast<i32>(division);
  // The grid has kExtraBeats more beats than the header lists; their tempo index stays 0 from the
  // zeroed array, so they run at the first tempo.
  m_gridBeats = static_cast<i32>(beats) + kExtraBeats;
  m_tempoCount = static_cast<i32>(tempoCount);
  m_pTempos = new (std::nothrow) u32[tempoCount + 1]();
  m_pBeatTempo = new (std::nothrow) u32[m_gridBeats]();
  m_pBeatStartMs = new (std::nothrow) i32[m_gridBeats]();
  if (m_pTempos == nullptr || m_pBeatTempo == nullptr || m_pBeatStartMs == nullptr) return false;
  for (u32 i = 0; i < tempoCount; ++i) {
    m_pTempos[i] = ReadU24(in);
    if (m_pTempos[i] < kMinTempo) return false;
  }
  for (u32 i = 0; i < beats; ++i) {
    m_pBeatTempo[i] = in.ReadUInt16();
    if (m_pBeatTempo[i] >= tempoCount) return false;
  }
  if (in.GetFail()) return false;

  m_gridTicks = m_gridBeats * kTicksPerBeat;
  u8* grid = new (std::nothrow) u8[static_cast<size_t>(m_gridTicks) * kLaneCount]();
  m_pPhrases = new (std::nothrow) StarPowerPhrase[kMaxPhrases];
  if (grid == nullptr || m_pPhrases == nullptr) {
    // With m_gridTicks at 0, no loop over the grid runs; a phrase array that was allocated is
    // freed by Parse's Clear.
    delete[] grid;
    m_gridTicks = 0;
    return false;
  }
  for (u32 lane = 0; lane < kLaneCount; ++lane) m_pNoteGrid[lane] = grid + static_cast<size_t>(lane) * m_gridTicks;
  return true;
}

bool CChart::ReadNotes(const u8* notes, u32 size) {
  CArrayInputStream in;
  if (!OpenLittleEndian(in, notes, size)) return false;
  u64 baseScore = 0;
  for (;;) {
    // A record is a 24-bit time, an 8-bit lane and a 16-bit length; a stream that runs out before
    // the kEndTime marker fails the whole chart.
    const u32 time = ReadU24(in);
    if (in.GetFail()) return false;
    if (time == kEndTime) break;
    const u32 lane = in.ReadUInt8();
    const u32 length = in.ReadUInt16();
    if (in.GetFail()) return false;
    // Lane 7 carries a star-power phrase, not a note; phrases past kMaxPhrases are dropped.
    if (lane == 7) {
      if (m_phraseCount < static_cast<i32>(kMaxPhrases)) {
        StarPowerPhrase& phrase = m_pPhrases[m_phraseCount++];
        phrase.start = static_cast<i32>(time);
        phrase.length = static_cast<i32>(length);
        phrase.active = 1;
      }
      continue;
    }
    AddNote(lane < kLaneCount ? lane : kLaneCount - 1, time, length, baseScore);
    if (baseScore > 0x7FFFFFFF) return false;
  }
  m_baseScore = static_cast<u32>(baseScore);
  return true;
}

void CChart::AddNote(u32 lane, u32 time, u32 length, u64& baseScore) {
  // The clock stops at the chart's end: a head there or later could never
  // be judged, so it is not drawn and adds nothing to the base score.
  const i64 tick = ToGridTicks(time);
  if (tick >= GetEndTick()) return;
  const bool sustain = length >= kSustainLength;
  const i64 n = ToGridTicks(length);
  u8* cells = m_pNoteGrid[lane];
  cells[tick] = sustain ? NoteByte_Head | NoteByte_Sustain : NoteByte_Head;
  const u8 body = sustain ? NoteByte_Body | NoteByte_Sustain : NoteByte_Body;
  // Body cells run from the tick after the head to tick + n - 1 and stop at the grid's end, so a
  // note n grid ticks long covers n cells counting its head.
  for (i64 t = tick + 1; t <= tick + n - 1 && t < m_gridTicks; ++t) cells[t] = body;
  // Length 960 with division 480 adds 960 * kNoteScore / 960, one more kNoteScore on top of the
  // head's.
  if (sustain) baseScore += static_cast<u64>(length) * kNoteScore / (2 * static_cast<u64>(m_division));
  baseScore += kNoteScore;
}

void CChart::FlagPhrase(const StarPowerPhrase& phrase) {
  const i64 start = ToGridTicks(phrase.start);
  const i64 end = start + ToGridTicks(phrase.length);
  i32 lastTick = -1;
  u32 lastLane = 0;
  bool firstMet = false;
  // Inside the phrase every note cell gets the inside bit and the first head met also gets the
  // last bit (0x30). Of the last tick holding heads, only its lowest lane is remembered.
  for (i64 t = start; t < end && t < m_gridTicks; ++t) {
    for (u32 lane = 0; lane < kLaneCount; ++lane) {
      u8& cell = m_pNoteGrid[lane][t];
      if ((cell & NoteByte_KindMask) == 0) continue;
      cell |= NoteByte_PhraseInside;
      if (!IsNoteHead(cell)) continue;
      if (!firstMet) {
        cell |= NoteByte_PhraseMask;
        firstMet = true;
      }
      if (lastTick != static_cast<i32>(t)) {
        lastTick = static_cast<i32>(t);
        lastLane = lane;
      }
    }
  }
  if (lastTick < 0) return;
  u8& last = m_pNoteGrid[lastLane][lastTick];
  // That head keeps only 0x10, so a phrase with a single head ends up marked last, not first; a
  // phrase without heads marks nothing.
  last = static_cast<u8>((last & ~NoteByte_PhraseInside) | NoteByte_PhraseLast);
}

void CChart::CountRows() {
  m_rowCount = 0;
  for (i32 t = 0; t < m_gridTicks; ++t) {
    for (u32 lane = 0; lane < kLaneCount; ++lane) {
      if (m_pNoteGrid[lane][t] & NoteByte_Head) {
        ++m_rowCount;
        break;
      }
    }
  }
}

void CChart::ComputeBeatTimes() {
  // The sum stays in microseconds and is divided once per beat, so the
  // truncation to milliseconds does not add up over the song.
  u64 sumUs = 0;
  for (i32 i = 0; i < m_gridBeats; ++i) {
    // With a tempo of 333500 us per beat, the beats start at 0, 333, 667 and 1000 ms; adding 333
    // per beat would give 999.
    m_pBeatStartMs[i] = static_cast<i32>(sumUs / 1000);
    sumUs += m_pTempos[m_pBeatTempo[i]];
  }
}

// Puts back the flags a play changes: hits are cleared, every sustain cell is armed again and
// every cell with phrase bits counts as a star note. The walk stops at a lane with no grid.
void CChart::ArmNoteGrid() {
  for (u32 lane = 0; lane < kLaneCount && m_pNoteGrid[lane] != nullptr; ++lane) {
    u8* cells = m_pNoteGrid[lane];
    for (i32 t = 0; t < m_gridTicks; ++t) {
      u8 b = cells[t] & ~NoteByte_Hit;
      if (b & NoteByte_Sustain) b |= NoteByte_Armed;
      if (b & NoteByte_PhraseMask) b |= NoteByte_StarNote;
      cells[t] = b;
    }
  }
}

bool CChart::IsInPhrase(i64 sourceTick) const {
  for (i32 i = 0; i < m_phraseCount; ++i) {
    const StarPowerPhrase& phrase = m_pPhrases[i];
    if (phrase.active && phrase.start <= sourceTick && sourceTick < static_cast<i64>(phrase.start) + phrase.length) {
      return true;
    }
  }
  return false;
}

i32 CChart::HeadTick(u32 lane, i32 t) const {
  // A lane or tick outside the grid comes back unchanged; otherwise the walk goes back to the
  // nearest head at or before t, or stops at tick 0.
  if (lane >= kLaneCount || !InGrid(t)) return t;
  const u8* cells = m_pNoteGrid[lane];
  while (!IsNoteHead(cells[t]) && t > 0) --t;
  return t;
}
