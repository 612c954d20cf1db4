#pragma once
// The demo song as a player plays it, worked out apart from the game: its
// chart read from the song's notes package (the part file 65g.sng) by this
// code alone, the times of its notes by the tempo map, the keys that press
// each note's lane at its time and hold it through its sustain, and what
// playing every note gives by the scoring rules (score, multiplier steps,
// sustain ticks, star rating).
//
// The script lines are those of the headless host's script files
// (HostScript.h): "<ms> key <vk> down|up", "<ms> close".
#include <string>
#include <vector>

#include "SvTypes.h"

namespace playthrough {

// Grid ticks of a beat, and the update period of the program (its timer).
constexpr u32 kTicksPerBeat = 48;
constexpr u32 kTickMs = 50;

// The virtual keys of the script: menus and the lanes (keypad 1, 2, 3, and
// 7 for the fourth lane).
constexpr u32 kVkReturn = 13;
constexpr u32 kVkEscape = 27;
constexpr u32 kVkDown = 40;
constexpr u32 kLaneVk[4] = {'1', '2', '3', '7'};

// One note of a chart, in grid ticks.
struct ChartNote {
  u32 tick = 0;
  u32 lane = 0;      // 0..3
  u32 ticks = 1;     // head and body: the ticks the note lasts (at least 1)
  bool sustain = false;
};

struct Chart {
  u32 division = 0;              // source ticks a beat
  u32 beats = 0;                 // the song's beats
  std::vector<u32> tempos;       // microseconds a beat
  std::vector<u32> beatTempo;    // tempo index of every beat
  std::vector<ChartNote> notes;  // by tick, then lane (a later record of the same place replaces an earlier one)
  // 50 for every note record, and for a sustain its length in source ticks
  // x 50 / (2 x division) more.
  u32 baseScore = 0;

  // Milliseconds from the song's start to the start of a grid tick.
  u32 MsOfTick(u32 tick) const;
  // The song's length: its beats by the tempo map.
  u32 LengthMs() const;
};

// The chart of one part (0..2) at one difficulty (0..2) from the bytes of a
// notes package; false with the reason when the bytes are not one.
bool ReadChart(const std::vector<u8>& package, u32 part, u32 difficulty, Chart* chart, std::string* why);
// The same from a file.
bool ReadChartFile(const std::string& path, u32 part, u32 difficulty, Chart* chart, std::string* why);

// The star rating of a score against the chart's base score.
u32 StarsFor(u32 score, u32 baseScore);

// One lane key of a playthrough: pressed and let go at virtual times.
struct Press {
  u32 lane = 0;
  u32 down = 0;
  u32 up = 0;
};

// The lane keys of a playthrough whose song clock starts at songStart
// (virtual ms): each row's lowest lane pressed at the row's time (the other
// heads of a chord follow it), a plain note let go 100 ms later, a sustain
// held until shortly before its end (when the rest of it still counts).
// Keys pressed while a sustain is held stay down with it, since letting go
// of any lane lets go of the sustain. False with the reason when the chart
// cannot be played so (a lane pressed while it is held).
bool LanePresses(const Chart& chart, u32 songStart, std::vector<Press>* presses, std::string* why);

// The clock of a played song: it starts at songStart (virtual ms); the
// first update of play is one period later and starts the song's tracks.
// From then on the song time is held to the instrument track's position,
// the part of it the sound output has played: from soundStart, when the
// track is first heard, it runs with the virtual clock. 0 for a song played
// without sound (the clock runs free).
struct PlayClock {
  u32 songStart = 0;
  u32 soundStart = 0;
};

// What the play gives by the rules of judging and scoring, update by update
// (keys seen by the first update at or after their time; the clock; the
// late window, which misses the notes it passes and scores the held
// sustain ticks it passes, 50 x multiplier per 96 ticks with the remainder
// carried while ticks keep coming; the lanes, pressed with one key a row and
// let go together, a sustain let go near its end scoring the rest at once).
// Three lanes (part 0), without star power.
struct PlayResult {
  u32 notesHit = 0;
  u32 notesMissed = 0;
  u32 rowsHit = 0;
  u32 badPresses = 0;
  u32 maxStreak = 0;
  u32 score = 0;
  u32 stars = 0;
  u32 endTime = 0;  // the update whose clock reached the chart's end (0: never)
  // The score after every update: {virtual ms, score}.
  std::vector<std::pair<u32, u32>> scoreAfter;
};
PlayResult PlaySong(const Chart& chart, const std::vector<Press>& presses, const PlayClock& clock);

// A script under construction: key presses and releases at virtual times.
class Script {
 public:
  // Presses and releases a key, 100 ms apart.
  void Key(u32 at, u32 vk);
  void Down(u32 at, u32 vk);
  void Up(u32 at, u32 vk);
  void Close(u32 at);
  std::string Text() const;

 private:
  std::vector<std::string> m_lines;
};

// The way from the program's start to the demo song: the sound question
// answered yes, play in the main menu, the name editor's name offered, the
// failed registration and song list (no game server) passed back, easy, and
// the first song of the set list chosen at the returned time (virtual ms).
u32 AddWayToTheDemoSong(Script* script);

// The song's clock starts (at 0 ms) this long after accept was pressed on
// the loading screen of a loaded song, the press landing on an update: the
// count-in (2000 ms) and then the slide-in (750 ms) each end in the first
// update after they have fully passed.
constexpr u32 kCountInMs = 2000;
constexpr u32 kSlideInMs = 750;
constexpr u32 SongStartAfterAccept() { return kCountInMs + kTickMs + kSlideInMs + kTickMs; }
// The song is heard this long after its clock starts: the first update of
// play starts its tracks, and the sound output mixes them into the buffer
// it queues behind the one playing (in the runs of these scripts, 100 ms
// after that update). The song time follows the sound as it is heard, so
// each note is heard, and reaches the strike line, this long after its
// chart time counted from the clock's start.
constexpr u32 kHeardAfterSongStart = 150;

// Adds the presses to the script.
void AddPresses(const std::vector<Press>& presses, Script* script);

}  // namespace playthrough
