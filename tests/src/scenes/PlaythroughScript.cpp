#include "PlaythroughScript.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>

namespace playthrough {

namespace {

// Notes package: u8 a, u8 b, then a x b + 1 track sizes (u32, big-endian)
// and the tracks: track 0 the song's header, then part p at difficulty d is
// track 1 + 3p + d.
constexpr u32 kTracks = 10;
constexpr u32 kNoteRecordBytes = 6;
constexpr u32 kEndOfNotes = 0xFFFFFF;
constexpr u32 kPhraseLane = 7;
constexpr u32 kSustainSourceLength = 240;
constexpr u32 kPointsPerNote = 50;
// Sustain ticks score 50 x multiplier every 96 ticks (two beats).
constexpr u32 kSustainTicksPerScore = 96;

u32 Be32(const u8* p) {
  return static_cast<u32>(p[0]) << 24 | static_cast<u32>(p[1]) << 16 | static_cast<u32>(p[2]) << 8 | p[3];
}
u32 Le16(const u8* p) { return static_cast<u32>(p[0] | p[1] << 8); }
u32 Le24(const u8* p) { return Le16(p) | static_cast<u32>(p[2]) << 16; }

std::string Line(u32 at, const std::string& what) { return std::to_string(at) + " " + what; }

}  // namespace

u32 Chart::MsOfTick(u32 tick) const {
  if (beatTempo.empty()) return 0;
  const u32 beat = std::min<u32>(tick / kTicksPerBeat, static_cast<u32>(beatTempo.size()) - 1);
  u64 us = 0;
  for (u32 b = 0; b < beat; ++b) us += tempos[beatTempo[b]];
  const u64 start = us / 1000;  // the beat's start, truncated once
  const u64 inBeat = static_cast<u64>(tempos[beatTempo[beat]]) * (tick - beat * kTicksPerBeat) / kTicksPerBeat / 1000;
  return static_cast<u32>(start + inBeat);
}

u32 Chart::LengthMs() const { return MsOfTick(beats * kTicksPerBeat); }

bool ReadChart(const std::vector<u8>& package, u32 part, u32 difficulty, Chart* chart, std::string* why) {
  *chart = Chart{};
  const auto fail = [why](const std::string& reason) {
    if (why != nullptr) *why = reason;
    return false;
  };
  if (part > 2 || difficulty > 2) return fail("no such part or difficulty");
  if (package.size() < 2 + 4 * kTracks || package[0] * package[1] + 1 != kTracks) return fail("not a notes package");
  std::vector<u64> offsets(kTracks + 1);
  offsets[0] = 2 + 4 * kTracks;
  for (u32 i = 0; i < kTracks; ++i) offsets[i + 1] = offsets[i] + Be32(&package[2 + 4 * i]);
  if (offsets[kTracks] > package.size()) return fail("the tracks run past the package's end");

  // The header: division, beats, tempos (u24, microseconds a beat), the
  // tempo index of every beat (little-endian).
  const u8* h = package.data() + offsets[0];
  const u32 headerSize = static_cast<u32>(offsets[1] - offsets[0]);
  if (headerSize < 6) return fail("the header track is short");
  chart->division = Le16(h);
  chart->beats = Le16(h + 2);
  const u32 tempoCount = Le16(h + 4);
  if (headerSize < 6 + 3 * tempoCount + 2 * chart->beats) return fail("the header track is short");
  if (chart->division == 0 || tempoCount == 0) return fail("no division or no tempo");
  for (u32 i = 0; i < tempoCount; ++i) chart->tempos.push_back(Le24(h + 6 + 3 * i));
  for (u32 b = 0; b < chart->beats; ++b) {
    const u32 index = Le16(h + 6 + 3 * tempoCount + 2 * b);
    if (index >= tempoCount) return fail("a beat names no tempo");
    chart->beatTempo.push_back(index);
  }
  // The beats after the song (the grid reaches 6 beyond it) take tempo 0.
  for (u32 b = 0; b < 6; ++b) chart->beatTempo.push_back(0);

  // The notes: {u24 time, u8 lane, u16 length} in source ticks until the
  // time 0xFFFFFF; lane 7 is a star-power phrase, any lane above 3 the
  // fourth. A later note of the same tick and lane replaces the earlier.
  const u32 track = 1 + 3 * part + difficulty;
  const u8* n = package.data() + offsets[track];
  const u32 size = static_cast<u32>(offsets[track + 1] - offsets[track]);
  std::map<std::pair<u32, u32>, ChartNote> notes;
  u32 at = 0;
  for (;;) {
    if (at + 3 > size) return fail("the notes track has no end mark");
    const u32 time = Le24(n + at);
    if (time == kEndOfNotes) break;
    if (at + kNoteRecordBytes > size) return fail("a note record is cut short");
    const u32 lane = n[at + 3];
    const u32 length = Le16(n + at + 4);
    at += kNoteRecordBytes;
    if (lane == kPhraseLane) continue;
    ChartNote note;
    note.tick = static_cast<u32>(static_cast<u64>(time) * kTicksPerBeat / chart->division);
    note.lane = lane <= 3 ? lane : 3;
    note.ticks = std::max<u32>(1, static_cast<u32>(static_cast<u64>(length) * kTicksPerBeat / chart->division));
    note.sustain = length >= kSustainSourceLength;
    chart->baseScore += kPointsPerNote + (note.sustain ? length * kPointsPerNote / (2 * chart->division) : 0);
    notes[{note.tick, note.lane}] = note;
  }
  for (const auto& entry : notes) chart->notes.push_back(entry.second);
  if (chart->notes.empty()) return fail("the chart has no notes");
  if (chart->notes.back().tick >= chart->beats * kTicksPerBeat) return fail("a note lies beyond the song's beats");
  return true;
}

bool ReadChartFile(const std::string& path, u32 part, u32 difficulty, Chart* chart, std::string* why) {
  std::ifstream f(path, std::ios::binary);
  if (!f) {
    if (why != nullptr) *why = "cannot read " + path;
    return false;
  }
  const std::vector<u8> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  return ReadChart(bytes, part, difficulty, chart, why);
}

u32 StarsFor(u32 score, u32 baseScore) {
  const i64 s = static_cast<i32>(score);
  const i64 b = static_cast<i32>(baseScore);
  if (s > b * 280 / 100) return 5;
  if (s > b * 2) return 4;
  if (s > b) return 3;
  if (s > b * 75 / 100) return 2;
  return 1;
}

// ---- the play, rule by rule ---------------------------------------------------

namespace {

// Bytes of the note grid: one a lane and tick.
constexpr u8 kHead = 0x01;
constexpr u8 kBody = 0x02;
constexpr u8 kNoteBits = 0x03;
constexpr u8 kSustain = 0x04;
constexpr u8 kArmed = 0x08;
constexpr u8 kHit = 0x80;
constexpr u32 kLanes = 3;        // part 0 plays lanes 0..2
constexpr i32 kLateWindow = 36;  // ticks a note can be hit after its time
constexpr i32 kEarlyWindow = 24; // and before it
constexpr u32 kMaxMultiplier = 4;

class Play {
 public:
  Play(const Chart& chart, const PlayClock& clock) : m_chart(chart), m_clock(clock) {
    m_gridTicks = (chart.beats + 6) * kTicksPerBeat;
    m_endTick = (chart.beats + 1) * kTicksPerBeat;
    for (u32 lane = 0; lane < 4; ++lane) m_grid[lane].assign(m_gridTicks, 0);
    for (const ChartNote& n : chart.notes) {
      const u8 sustain = n.sustain ? kSustain : 0;
      std::vector<u8>& lane = m_grid[n.lane];
      lane[n.tick] = kHead | sustain;
      for (u32 t = n.tick + 1; t < n.tick + n.ticks && t < m_gridTicks; ++t) lane[t] = kBody | sustain;
    }
    // Armed: every sustain byte is still to be scored.
    for (auto& lane : m_grid) {
      for (u8& b : lane) b |= (b & kSustain) != 0 ? kArmed : 0;
    }
  }

  // One update at virtual time `now` with the lanes held as given; false
  // once the chart has ended.
  bool Update(u32 now, const bool held[kLanes]) {
    AdvanceClock(now);
    LateWindow();
    for (u32 lane = 0; lane < kLanes; ++lane) UpdateLane(lane, held[lane]);
    return !m_ended;
  }

  PlayResult m_result;
  bool m_ended = false;

 private:
  u8& At(u32 lane, i32 tick) { return m_grid[lane][static_cast<u32>(tick)]; }
  bool Inside(i32 tick) const { return tick >= 0 && static_cast<u32>(tick) < m_gridTicks; }

  // The song time: free (the frame time) until the track has a position,
  // then held to it: ahead of it the time stands still, behind it the time
  // catches up at once. Then the tick by the tempo map, at most the chart's
  // end (reaching it ends the song).
  void AdvanceClock(u32 now) {
    i64 dt = kTickMs;
    if (m_clock.soundStart != 0 && now > m_clock.soundStart) {
      const i64 position = now - m_clock.soundStart;
      const i64 expected = m_songMs + dt;
      if (expected > position) return;  // stands still: no tick passes
      dt += position - expected;
    }
    m_songMs += dt;
    u32 beat = 0;
    u64 beatStartUs = 0;
    const u32 beats = static_cast<u32>(m_chart.beatTempo.size());
    while (beat + 1 < beats) {
      const u64 next = beatStartUs + m_chart.tempos[m_chart.beatTempo[beat]];
      if (next / 1000 > static_cast<u64>(m_songMs)) break;
      beatStartUs = next;
      ++beat;
    }
    // Ticks into the beat: the milliseconds x 48, halved until they fit in
    // 15 bits, over the beat's milliseconds divided alike.
    i64 x = (m_songMs - static_cast<i64>(beatStartUs / 1000)) * kTicksPerBeat;
    i64 scale = 1;
    while (x >= 32768) {
      x >>= 1;
      scale <<= 1;
    }
    const i64 beatMs = m_chart.tempos[m_chart.beatTempo[beat]] / (scale * 1000);
    const i64 tick = static_cast<i64>(beat) * kTicksPerBeat + (beatMs > 0 ? x / beatMs : 0);
    // A whole tick that would pass the chart's end completes the song.
    if (tick > m_endTick) m_ended = true;
    m_tick = static_cast<i32>(std::min<i64>(tick, m_endTick));
  }

  // Walks back from a byte to its note's head.
  i32 HeadOf(u32 lane, i32 tick) {
    while (tick > 0 && (At(lane, tick) & kNoteBits) != kHead) --tick;
    return tick;
  }
  bool IsNoteDone(u32 lane, i32 tick) {
    const u8 head = At(lane, HeadOf(lane, tick));
    return ((head & kSustain) != 0 && (head & kArmed) == 0) || (head & kHit) != 0;
  }
  bool ChordBlocked(u32 lane, i32 tick) {
    const i32 head = HeadOf(lane, tick);
    for (u32 lower = 0; lower < lane; ++lower) {
      if ((At(lower, head) & kNoteBits) == kHead) return true;
    }
    return false;
  }

  void IncrementStreak() {
    ++m_streak;
    m_result.maxStreak = std::max(m_result.maxStreak, m_streak);
    if (m_multiplier < kMaxMultiplier) m_multiplier = std::min<u32>(kMaxMultiplier, m_streak / 10 + 1);
  }
  void BreakStreak() {
    m_streak = 0;
    m_multiplier = 1;
  }
  void AddSustainScore(u32 ticks) {
    const u32 total = m_carry + ticks * kPointsPerNote * m_multiplier;
    m_result.score += total / kSustainTicksPerScore;
    m_carry = total % kSustainTicksPerScore;
  }

  // The late window: the notes it passes unhit are missed; the held sustain
  // ticks it passes are scored.
  void LateWindow() {
    u32 counted = 0;
    for (i32 t = std::max(0, m_lateTick - kLateWindow); t <= m_tick - kLateWindow - 1; ++t) {
      for (u32 lane = 0; lane < kLanes; ++lane) {
        u8& b = At(lane, t);
        if ((b & kNoteBits) == kHead && (b & kHit) == 0) {
          ++m_result.notesMissed;
          BreakStreak();
          if ((b & kArmed) != 0) ReleaseSustain(lane, t, false);
        }
        if ((b & kNoteBits) != 0 && (b & kArmed) != 0) {
          b &= static_cast<u8>(~kArmed);
          ++counted;
        }
      }
    }
    if (counted > 0) {
      AddSustainScore(counted);
    } else {
      m_carry = 0;
    }
    m_lateTick = m_tick;
  }

  // Letting go of a sustain: near its end (at most 24 ticks, or half of it,
  // left) what is still armed scores at once; otherwise it scores nothing
  // more. Either way its ticks are disarmed.
  void ReleaseSustain(u32 lane, i32 t, bool score) {
    Sustain& held = m_sustains[lane];
    i32 p = t;
    if (held.head >= 0 && held.head > t) p = held.head;
    bool nearEnd = false;
    if (score && held.head >= 0 && Inside(p) && (At(lane, p) & kArmed) != 0) {
      const i32 remaining = held.length - (p - held.head + 1);
      nearEnd = remaining <= std::min(held.length / 2, 24);
    }
    u32 counted = 0;
    const auto disarm = [&](u8& b) {
      if (nearEnd && (b & kArmed) != 0) ++counted;
      b &= static_cast<u8>(~kArmed);
    };
    for (i32 f = p + 1; f <= static_cast<i32>(m_chart.beats * kTicksPerBeat) && Inside(f); ++f) {
      u8& b = At(lane, f);
      if ((b & kSustain) == 0 || (b & kNoteBits) == kHead) break;
      disarm(b);
    }
    for (i32 r = p; r >= 0 && Inside(r) && (At(lane, r) & kSustain) != 0; --r) disarm(At(lane, r));
    m_result.score += (m_carry + counted * kPointsPerNote * m_multiplier) / kSustainTicksPerScore;
    m_carry = 0;
    held = Sustain{};
  }

  // Judges a press of a lane at a tick: the oldest unhit note of the late
  // window, else the nearest of the early window. 0 nothing counted, 1 a
  // hit.
  u32 Judge(u32 lane, i32 tick, bool propagated) {
    i32 found = -1;
    for (i32 k = propagated ? 0 : kLateWindow; k >= 0 && found < 0; --k) {
      const i32 t = tick - k;
      if (t < 0 || At(lane, t) == 0 || (!propagated && ChordBlocked(lane, t)) || IsNoteDone(lane, t)) continue;
      found = t;
    }
    for (i32 k = 1; !propagated && k <= kEarlyWindow && found < 0; ++k) {
      const i32 t = tick + k;
      if (!Inside(t) || At(lane, t) == 0 || ChordBlocked(lane, t) || IsNoteDone(lane, t)) continue;
      found = t;
    }
    if (found < 0) {
      if (!propagated) {
        ++m_result.badPresses;
        BreakStreak();
      }
      return 0;
    }
    if (!propagated) m_judgedTick = found;
    const i32 head = HeadOf(lane, found);
    u8& h = At(lane, head);
    if ((h & kHit) != 0) return 0;
    h |= kHit;
    if ((h & kArmed) != 0) {
      i32 n = 0;
      for (i32 t = head; Inside(t) && (At(lane, t) & kSustain) != 0 && (t == head || (At(lane, t) & kNoteBits) != kHead); ++t) ++n;
      for (u32 l = 0; l < kLanes; ++l) m_sustains[l] = Sustain{head, n};
    } else if ((h & kSustain) != 0) {
      return 0;  // a sustain no longer armed does not count
    }
    ++m_result.notesHit;
    bool rowDone = true;
    for (u32 l = 0; l < 4; ++l) {
      if (l != lane && (At(l, head) & kNoteBits) == kHead && (At(l, head) & kHit) == 0) rowDone = false;
    }
    if (rowDone) {
      ++m_result.rowsHit;
      IncrementStreak();
    }
    m_result.score += kPointsPerNote * m_multiplier;
    return 1;
  }

  // A lane's state: 0 up, 1 pressed in this update, 2 held. Letting go lets
  // go of every lane's sustain; a fresh press is judged, and the other
  // lanes follow it at the judged tick (a chord played with one key).
  void UpdateLane(u32 lane, bool pressed) {
    u32& state = m_state[lane];
    const u32 old = state;
    state = pressed ? (old == 0 ? 1 : 2) : 0;
    if (!pressed && old != 0) {
      ReleaseSustain(lane, m_tick, true);
      for (u32 other = 0; other < kLanes; ++other) {
        if (other != lane) ReleaseSustain(other, m_tick, true);
      }
    }
    if (state == 1 && Judge(lane, m_tick, false) != 0) {
      for (u32 other = 0; other < kLanes; ++other) {
        if (other != lane) Judge(other, m_judgedTick, true);
      }
    }
  }

  struct Sustain {
    i32 head = -1;
    i32 length = 0;
  };

  const Chart& m_chart;
  PlayClock m_clock;
  u32 m_gridTicks = 0;
  i32 m_endTick = 0;
  std::vector<u8> m_grid[4];
  Sustain m_sustains[4];
  u32 m_state[4] = {};
  i64 m_songMs = 0;
  i32 m_tick = 0;
  i32 m_lateTick = 0;
  i32 m_judgedTick = 0;
  u32 m_carry = 0;
  u32 m_streak = 0;
  u32 m_multiplier = 1;
};

}  // namespace

PlayResult PlaySong(const Chart& chart, const std::vector<Press>& presses, const PlayClock& clock) {
  Play play(chart, clock);
  // The first update of play is one period after the clock's start; a key
  // is seen by the first update at or after its time.
  const u32 limit = clock.songStart + chart.LengthMs() + 60000;
  for (u32 now = clock.songStart + kTickMs; now < limit; now += kTickMs) {
    bool held[kLanes] = {};
    for (const Press& p : presses) {
      if (p.lane < kLanes && p.down <= now && p.up > now) held[p.lane] = true;
    }
    const bool going = play.Update(now, held);
    play.m_result.scoreAfter.push_back({now, play.m_result.score});
    if (!going) {
      play.m_result.endTime = now;
      break;
    }
  }
  play.m_result.stars = StarsFor(play.m_result.score, chart.baseScore);
  return play.m_result;
}

void Script::Key(u32 at, u32 vk) {
  Down(at, vk);
  Up(at + 100, vk);
}

void Script::Down(u32 at, u32 vk) { m_lines.push_back(Line(at, "key " + std::to_string(vk) + " down")); }
void Script::Up(u32 at, u32 vk) { m_lines.push_back(Line(at, "key " + std::to_string(vk) + " up")); }
void Script::Close(u32 at) { m_lines.push_back(Line(at, "close")); }

std::string Script::Text() const {
  std::string text;
  for (const std::string& line : m_lines) text += line + "\n";
  return text;
}

u32 AddWayToTheDemoSong(Script* script) {
  // Without a game server (its address a closed port of this machine) the
  // registration and the song list fail; the set list then offers the
  // built-in songs, the demo song first.
  script->Key(1000, kVkDown);      // the sound question: yes
  script->Key(1500, kVkReturn);
  script->Key(10500, kVkReturn);   // the main menu: play
  script->Key(12000, kVkReturn);   // the name editor: the offered name
  script->Key(14000, kVkEscape);   // the registration's error message
  script->Key(16000, kVkReturn);   // the main menu: play
  script->Key(17500, kVkReturn);   // the difficulty: easy
  script->Key(19500, kVkEscape);   // the song list's error message
  script->Key(21000, kVkReturn);   // the difficulty: easy
  script->Key(23000, kVkReturn);   // the set list: the first song
  return 23000;
}

bool LanePresses(const Chart& chart, u32 songStart, std::vector<Press>* presses, std::string* why) {
  presses->clear();
  // One press a row, on its lowest lane; the row lasts as long as its
  // longest note.
  for (size_t i = 0; i < chart.notes.size();) {
    const ChartNote& first = chart.notes[i];
    bool sustain = false;
    u32 ticks = 1;
    for (; i < chart.notes.size() && chart.notes[i].tick == first.tick; ++i) {
      sustain = sustain || chart.notes[i].sustain;
      ticks = std::max(ticks, chart.notes[i].ticks);
    }
    Press p{first.lane, songStart + chart.MsOfTick(first.tick), 0};
    // A sustain is let go 12 ticks before its end (or at half of a short
    // one): at most 24 ticks, and at most half the sustain, may be left for
    // the rest to count.
    p.up = sustain ? songStart + chart.MsOfTick(first.tick + ticks - std::min<u32>(12, ticks / 2)) : p.down + 100;
    presses->push_back(p);
  }
  // Letting go of any lane lets go of a held sustain: keys pressed while one
  // is held stay down until it is let go.
  for (size_t i = 0; i < presses->size(); ++i) {
    Press& later = (*presses)[i];
    for (size_t j = 0; j < i; ++j) {
      const Press& earlier = (*presses)[j];
      if (earlier.down < later.down && earlier.up > later.down) later.up = std::max(later.up, earlier.up);
    }
  }
  for (size_t i = 0; i < presses->size(); ++i) {
    for (size_t j = 0; j < i; ++j) {
      if ((*presses)[j].lane == (*presses)[i].lane && (*presses)[j].up >= (*presses)[i].down) {
        if (why != nullptr) {
          *why = "lane " + std::to_string((*presses)[i].lane) + " is still held at " + std::to_string((*presses)[i].down);
        }
        return false;
      }
    }
  }
  return true;
}

void AddPresses(const std::vector<Press>& presses, Script* script) {
  for (const Press& p : presses) {
    script->Down(p.down, kLaneVk[p.lane]);
    script->Up(p.up, kLaneVk[p.lane]);
  }
}

}  // namespace playthrough
