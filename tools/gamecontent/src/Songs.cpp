// The built-in song list (RES_SONGLIST_BUILTIN) and a short demo song.
//
// The built-in list names the fifteen songs of the built-in song table in
// three groups of five; the last song of each group is locked. The demo
// song is the first of them (id 101): a generated chart for the three parts
// at the three difficulties, and synthesised main and instrument tracks for
// every part as IMA ADPCM (song type 5, media mode 2). Its media is written
// as the song's complete part files (65g.sng .. 65m.sng) for the program's
// data folder, where the song catalogue finds it as media already
// downloaded.
#include <algorithm>
#include <cstring>

#include "CADPCMInputStream.h"
#include "ContentBuilder.h"
#include "Synth.h"

namespace gamecontent {

namespace {

using Bytes = std::vector<u8>;

void Put16LE(Bytes* v, u32 x) {
  v->push_back(static_cast<u8>(x));
  v->push_back(static_cast<u8>(x >> 8));
}
void Put16BE(Bytes* v, u32 x) {
  v->push_back(static_cast<u8>(x >> 8));
  v->push_back(static_cast<u8>(x));
}
void Put24LE(Bytes* v, u32 x) {
  Put16LE(v, x);
  v->push_back(static_cast<u8>(x >> 16));
}
void Put32LE(Bytes* v, u32 x) {
  Put16LE(v, x);
  Put16LE(v, x >> 16);
}
void Put32BE(Bytes* v, u32 x) {
  Put16BE(v, x >> 16);
  Put16BE(v, x);
}

// ---- the song list --------------------------------------------------------------

struct SongRow {
  u32 id;
  const char* title;
  const char* artist;
  const char* group;  // heading of the group the song opens, or NULL
  bool locked;
};

constexpr SongRow kSongs[15] = {
    {101, "First Light", "The Strum Collective", "Opening Act", false},
    {111, "Highway Lines", "Neon Frets", nullptr, false},
    {121, "Open Strings", "Velvet Amps", nullptr, false},
    {131, "Night Drive", "Copper Sky", nullptr, false},
    {141, "Rooftop Anthem", "The Late Shift", nullptr, true},
    {202, "Static Hearts", "Paper Satellites", "Headliner", false},
    {212, "Gravel Road", "Iron Meadow", nullptr, false},
    {222, "Tidal", "Blue Harbour", nullptr, false},
    {232, "Signal Fire", "North Relay", nullptr, false},
    {242, "Encore Machine", "Loud Division", nullptr, true},
    {303, "Starfall", "Crystal Engine", "Encore", false},
    {313, "Overdrive", "Red Circuit", nullptr, false},
    {323, "Last Chord", "Echo Parade", nullptr, false},
    {333, "Afterglow", "Summer Static", nullptr, false},
    {343, "Strumvale", "The Strum Collective", nullptr, true},
};

void PutText(Bytes* v, u8 tag, const std::string& text) {
  v->push_back(tag);
  v->push_back(0);
  Put16BE(v, static_cast<u32>(text.size()));  // text lengths are big-endian
  v->insert(v->end(), text.begin(), text.end());
}

// One song record as the song list stores it (little-endian): id, field
// count, reserved, then {tag, reserved, value}: title (0), artist (1), the
// group heading (3), the lock flag (4) and field 5.
Bytes SongRecord(const SongRow& song) {
  Bytes v;
  Put32LE(&v, song.id);
  const u8 texts = song.group != nullptr ? 3 : 2;
  v.push_back(static_cast<u8>(texts + 2));
  v.push_back(0);
  PutText(&v, 0, song.title);
  PutText(&v, 1, song.artist);
  if (song.group != nullptr) PutText(&v, 3, song.group);
  v.insert(v.end(), {4, 0});
  Put16LE(&v, song.locked ? 1 : 0);
  v.insert(v.end(), {5, 0});
  Put16LE(&v, 0);
  return v;
}

// ---- the demo song's chart ------------------------------------------------------

constexpr u32 kDivision = 480;     // source ticks per beat
constexpr u32 kBeats = 40;         // 20 s at 120 beats a minute
constexpr u32 kUsPerBeat = 500000;
constexpr u32 kMsPerBeat = kUsPerBeat / 1000;
constexpr u32 kFirstBeat = 2;      // the notes start on beat 2
constexpr u32 kLastBeat = 37;
constexpr u32 kParts = 3;
constexpr u32 kDifficulties = 3;

struct Note {
  u32 tick;    // source ticks
  u8 lane;     // 0..3, 7 = a star-power phrase
  u32 length;  // source ticks; 240 and more make a sustain
};

// The melody's lanes, one per eighth note, repeating.
constexpr u8 kPattern[16] = {0, 1, 2, 1, 0, 2, 1, 2, 0, 0, 1, 2, 2, 1, 0, 1};

// The notes of one part at one difficulty: chart 0 plays every beat, chart 1
// adds the off-beats, chart 2 adds chords (the game plays chart 0 for easy
// and chart 1 for hard); the four-lane parts (1 and 2) play
// a bar every fourth beat; every eighth beat holds a sustain (two beats at
// easy, one beat else). Nothing else starts, on any lane, while a sustain
// holds: letting go of any key lets go of the sustain in the default
// single-keypress play. The next note may start on the tick the sustain
// ends. Three star-power phrases run over beats 8-11, 20-23 and 30-33.
std::vector<Note> Chart(u32 part, u32 difficulty) {
  std::vector<Note> notes;
  for (u32 phrase : {8u, 20u, 30u}) notes.push_back({phrase * kDivision, 7, 4 * kDivision - 1});
  u32 heldUntil = 0;  // the tick the last sustain ends on
  for (u32 beat = kFirstBeat; beat <= kLastBeat; ++beat) {
    for (u32 half = 0; half < 2; ++half) {
      if (half == 1 && difficulty == 0) continue;
      const u32 tick = beat * kDivision + half * kDivision / 2;
      if (tick < heldUntil) continue;
      const u32 step = (beat * 2 + half + part * 3) % 16;
      if (part > 0 && half == 0 && beat % 4 == 0) {
        notes.push_back({tick, 3, 0});
        continue;
      }
      const bool sustain = half == 0 && beat % 8 == 5;
      const u32 length = sustain ? kDivision * (difficulty == 0 ? 2 : 1) : 0;
      notes.push_back({tick, kPattern[step], length});
      if (difficulty == 2 && half == 0 && beat % 2 == 1) notes.push_back({tick, static_cast<u8>((kPattern[step] + 1) % 3), length});
      if (sustain) heldUntil = tick + length;
    }
  }
  std::sort(notes.begin(), notes.end(), [](const Note& a, const Note& b) { return a.tick < b.tick; });
  return notes;
}

// A notes track: records {u24 time, u8 lane, u16 length} (little-endian),
// ended by the time 0xFFFFFF.
Bytes NotesTrack(const std::vector<Note>& notes) {
  Bytes v;
  for (const Note& n : notes) {
    Put24LE(&v, n.tick);
    v.push_back(n.lane);
    Put16LE(&v, n.length);
  }
  Put24LE(&v, 0xFFFFFF);
  return v;
}

// The song-wide track: division, beat count, one tempo, every beat on it.
Bytes HeaderTrack() {
  Bytes v;
  Put16LE(&v, kDivision);
  Put16LE(&v, kBeats);
  Put16LE(&v, 1);
  Put24LE(&v, kUsPerBeat);
  for (u32 beat = 0; beat < kBeats; ++beat) Put16LE(&v, 0);
  return v;
}

// The notes package (big-endian): two counts whose product plus one is the
// ten tracks, the ten sizes, then the tracks.
Bytes NotesPackage() {
  std::vector<Bytes> tracks = {HeaderTrack()};
  for (u32 part = 0; part < kParts; ++part) {
    for (u32 difficulty = 0; difficulty < kDifficulties; ++difficulty) tracks.push_back(NotesTrack(Chart(part, difficulty)));
  }
  Bytes v = {3, 3};
  for (const Bytes& t : tracks) Put32BE(&v, static_cast<u32>(t.size()));
  for (const Bytes& t : tracks) v.insert(v.end(), t.begin(), t.end());
  return v;
}

// ---- the demo song's audio --------------------------------------------------------

constexpr u32 kAudioMs = (kBeats + 2) * kMsPerBeat;
// The chord roots of each bar of four beats (MIDI numbers).
constexpr i32 kRoots[4] = {45, 41, 43, 40};  // A, F, G, E

u32 BeatMs(u32 beat) { return beat * kMsPerBeat; }

// Drums and bass under every part.
Mix MainTrack(u32 part) {
  Mix m(kAudioMs);
  for (u32 beat = 0; beat < kBeats; ++beat) {
    const u32 t = BeatMs(beat);
    m.Tone(t, 120, 110, 45, Wave::Sine, 0.55);                          // kick
    if (beat % 2 == 1) m.Tone(t, 90, 0, 0, Wave::Noise, 0.35);          // snare
    m.Tone(t + kMsPerBeat / 2, 30, 0, 0, Wave::Noise, 0.12);            // hat
    const i32 root = kRoots[(beat / 4) % 4] - (part == 1 ? 0 : 12);
    if (part != 1) m.Tone(t, kMsPerBeat, Mix::Note(root), Mix::Note(root), Wave::Triangle, 0.3);
  }
  return m;
}

// The part itself: every note of its fullest chart (2), pitched by lane
// within the bar's chord.
Mix InstrumentTrack(u32 part) {
  Mix m(kAudioMs);
  constexpr i32 kChord[4] = {0, 4, 7, 12};
  const Wave waves[3] = {Wave::Square, Wave::Saw, Wave::Triangle};
  const i32 octave[3] = {24, 0, 12};
  for (const Note& n : Chart(part, 2)) {
    if (n.lane == 7) continue;
    const u32 ms = n.tick * kMsPerBeat / kDivision;
    const u32 beat = n.tick / kDivision;
    const i32 midi = kRoots[(beat / 4) % 4] + octave[part] + kChord[n.lane];
    const u32 dur = n.length >= 240 ? n.length * kMsPerBeat / kDivision : kMsPerBeat / 2;
    if (n.length >= 240) {
      m.Held(ms, dur, Mix::Note(midi), waves[part], 0.3);
    } else {
      m.Tone(ms, dur, Mix::Note(midi), Mix::Note(midi), waves[part], 0.35);
    }
  }
  return m;
}

// Headerless mono IMA ADPCM with the engine's encoder (the coder state
// starts at zero, as the decoder's does).
Bytes Adpcm(const Mix& mix) {
  const std::vector<i16> pcm = mix.Pcm();
  Bytes out((pcm.size() + 1) / 2);
  AdpcmState state;
  std::memset(&state, 0, sizeof state);
  EncodeAdpcm(pcm.data(), out.data(), static_cast<u32>(pcm.size()), 1, state);
  return out;
}

// Part files other than part 0 are stored with each byte negated.
Bytes Negated(Bytes bytes) {
  for (u8& b : bytes) b = static_cast<u8>(256 - b);
  return bytes;
}

}  // namespace

void AddSongs(Builder& b) {
  b.Comment("The built-in song list.");
  Bytes list;
  Put16LE(&list, 15);
  for (const SongRow& song : kSongs) {
    const Bytes record = SongRecord(song);
    list.insert(list.end(), record.begin(), record.end());
  }
  b.Resource(kSongListBuiltIn, kAttrBinary, Kind::Binary, list);

  // The demo song's part files: 0 the notes package, then per part its
  // main track (1, 3, 5) and instrument track (2, 4, 6).
  static_assert(kDemoSongId == 0x65);
  b.DataFile("65g.sng", NotesPackage());
  for (u32 part = 0; part < kParts; ++part) {
    b.DataFile(std::string("65") + static_cast<char>('h' + 2 * part) + ".sng", Negated(Adpcm(MainTrack(part))));
    b.DataFile(std::string("65") + static_cast<char>('i' + 2 * part) + ".sng", Negated(Adpcm(InstrumentTrack(part))));
  }
}

}  // namespace gamecontent
