#pragma once
// The game program run as its main() runs it (the host started from the
// environment, the platform binding's WinMain with the game's application
// factory), headless on virtual time, in a folder of its own holding the
// generated content archive, the demo song's part files and a
// properties.dat that points the game server at a closed port of this
// machine; the keys come from a script file (STRUMVALE_SCRIPT). Every
// presented frame is looked at together with the scene tree's state at that
// moment, and the title of the screen it shows is checked to fit the screen.
// Also: reading the WAVE output and scores.dat back.
//
// Plain code (no test framework), shared by the whole-program tests and the
// soak tool.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "HostFrames.h"
#include "SvTypes.h"

namespace programrun {

// What one presented frame showed.
struct Seen {
  u32 index = 0;       // of the frame, from 1
  u32 tick = 0;
  u32 time = 0;        // virtual ms
  u32 rootState = 0;
  u32 shellState = 0;  // the shell's top state, 0 outside the shell
  u32 gameState = 0;   // the game scene's top state, 0 outside it
  u32 currentSong = 0;
  u32 difficulty = 0;
  u8 songReady = 0;
  u32 phase = 0;       // the song's phase
  u32 score = 0;
  u32 notesHit = 0;
  u32 notesMissed = 0;
  u32 badPresses = 0;
  u32 maxStreak = 0;
  u32 stars = 0;
  u32 songEndState = 0;
  u64 pixelSum = 0;    // of the frame's bytes (with RunOptions::pixelStats)
  u32 colours = 0;     // distinct colours among a sample of pixels (the same)
};

// The title of a screen as one frame showed it (screens with a title, once
// their layout movie has settled).
struct TitleCheck {
  u32 tick = 0;
  std::string text;        // UTF-8
  i32 measuredWidth = 0;   // by the title's font, in the game's pixels
  i32 gameWidth = 0;       // of the surface the game draws on
  u32 edgeTextPixels = 0;  // title-coloured pixels in the outermost columns of the title's rows
  bool Fits() const { return measuredWidth <= gameWidth && edgeTextPixels == 0; }
};

struct RunOptions {
  std::string captureTicks;  // STRUMVALE_CAPTURE_TICKS ("" writes no frame)
  std::string wavName;       // the WAVE output's file in the folder ("" for none)
  u32 startUnixTime = 0;     // the wall clock at the start (0: the host's)
  std::string screen;        // STRUMVALE_SCREEN ("" for the default display)
  bool pixelStats = false;   // fill Seen::pixelSum and Seen::colours
  bool keepFrames = true;    // keep every frame's Seen (Frames())
};

class ProgramRun {
 public:
  // Makes the folder (from a mkdtemp pattern) and copies the content in;
  // Ready() tells whether that worked.
  explicit ProgramRun(const std::string& dirPattern = "/tmp/sv-program-XXXXXX");
  // Removes the folder.
  ~ProgramRun();
  ProgramRun(const ProgramRun&) = delete;
  ProgramRun& operator=(const ProgramRun&) = delete;

  bool Ready() const { return m_ready; }
  const std::filesystem::path& Dir() const { return m_dir; }
  std::filesystem::path Path(const std::string& name) const { return m_dir / name; }
  void WriteFile(const std::string& name, const std::string& text) const;
  std::vector<u8> ReadFile(const std::string& name) const;

  // Called for every presented frame after it was looked at.
  void OnFrame(std::function<void(const HostFrame&, const Seen&)> callback) { m_onFrame = std::move(callback); }

  // Runs the program with the script; the program's exit code (-1 when the
  // host cannot start).
  int Run(const std::string& scriptText, const RunOptions& options = RunOptions());

  const std::vector<Seen>& Frames() const { return m_seen; }
  const std::vector<TitleCheck>& Titles() const { return m_titles; }
  // The first frame of a game scene state, NULL when none showed it.
  const Seen* FirstInGameState(u32 state) const;

 private:
  static void FrameCallback(const HostFrame& frame, void* user);
  void Look(const HostFrame& frame);

  std::filesystem::path m_dir;
  bool m_ready = false;
  std::vector<Seen> m_seen;
  std::vector<TitleCheck> m_titles;
  std::string m_lastTitleKey;
  bool m_pixelStats = false;
  bool m_keepFrames = true;
  std::function<void(const HostFrame&, const Seen&)> m_onFrame;
};

// A 16-bit mono WAVE file's samples; false when it is not one.
struct Wave {
  u32 rate = 0;
  std::vector<i16> samples;
};
bool ReadWave(const std::vector<u8>& bytes, Wave* wave, std::string* why);

// The RMS of [startMs, startMs + lengthMs).
double Rms(const Wave& wave, u32 startMs, u32 lengthMs);

// scores.dat as the score store writes it; false when the file is not one
// (size or checksum).
struct SongScore {
  u32 songId = 0;
  i32 best[9] = {};   // 3 x instrument + difficulty
  u32 stars[9] = {};
  u8 unlocked = 0;
  u16 plays = 0;
};
struct ScoresFile {
  u32 userId = 0;
  std::u16string name;
  std::vector<SongScore> songs;
  u32 unlockedAppearance = 0;
  u32 achievements = 0;
  std::vector<std::pair<u32, u32>> songRecords;  // the non-empty {key, value} slots
  const SongScore* Find(u32 songId) const;
};
bool ReadScores(const std::vector<u8>& bytes, ScoresFile* scores, std::string* why);

// Resident memory of this process now and at its peak, in KiB (0 when
// /proc cannot tell).
u64 ResidentKiB();
u64 PeakResidentKiB();

}  // namespace programrun
