// The demo song played through by keys, as a player plays it: the program
// run as its main() runs it, headless on virtual time, on the generated
// archive and the demo song's part files, with the keys of a script file.
// The key times come from the demo chart as this test reads it out of the
// notes package (tempo map, 48 ticks a beat, the count-in), and the score
// the program must reach from the rules of judging and scoring played over
// the same keys; neither comes from the game. Also: the same way without a
// lane key fails the song, and two runs of one script are identical to the
// byte.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "CGameScene.h"
#include "CPlayerStats.h"
#include "CRootNode.h"
#include "CShellScene.h"
#include "PlaythroughScript.h"
#include "ProgramRunSupport.h"

namespace {

using namespace playthrough;
using programrun::ProgramRun;
using programrun::Seen;

constexpr u32 kDemoSong = 101;
constexpr u32 kLockedSongAfterIt = 141;  // the last song of the demo song's group
constexpr u32 kEasy = 0;
constexpr u32 kPart = 0;
// The accept on the loading screen, this long after the song was chosen
// (loading has ended by then).
constexpr u32 kAcceptAfterChoice = 5000;
// A small RMS floor for the song's sound (of 32767).
constexpr double kRmsFloor = 100;

// Every screen the run showed kept its title inside the screen.
void ExpectTitlesFit(const ProgramRun& run) {
  EXPECT_FALSE(run.Titles().empty());
  for (const programrun::TitleCheck& t : run.Titles()) {
    EXPECT_TRUE(t.Fits()) << "\"" << t.text << "\" at tick " << t.tick << ": " << t.measuredWidth << " of "
                          << t.gameWidth << " pixels, " << t.edgeTextPixels << " title pixels at the screen's edges";
  }
}

bool ShowedTitle(const ProgramRun& run, const std::string& text) {
  for (const programrun::TitleCheck& t : run.Titles()) {
    if (t.text == text) return true;
  }
  return false;
}

// When the song is first heard (virtual ms; 0 never): its first sound after
// the update of play that started its tracks. The tracks start at the start
// of an output buffer, at whole 10 ms (ticks of 50 ms, buffers of 80 ms),
// and the song's sound begins within its first 10 ms.
u32 SongHeardAt(const programrun::Wave& wave, u32 songStart) {
  size_t first = static_cast<size_t>(songStart + kTickMs) * wave.rate / 1000;
  while (first < wave.samples.size() && wave.samples[first] == 0) ++first;
  if (first == wave.samples.size()) return 0;
  return static_cast<u32>(first * 1000 / wave.rate / 10 * 10);
}

// ---- lane 0 as drawn --------------------------------------------------------

// The top row of a lane-0 note head is a highlight of a colour no other
// sprite uses; the head below it is the lane's green with a dark border, and
// the lane's button is an outline of the same green.
constexpr u32 kHeadHighlight = 0xA5FFA5;
constexpr u32 kLaneGreen = 0x31C331;
constexpr u32 kHeadBorder = 0x186918;

bool IsHeadColour(u32 rgb) { return rgb == kHeadHighlight || rgb == kLaneGreen || rgb == kHeadBorder; }

// One update's picture of lane 0: the first rows of its note heads'
// highlights, top to bottom, and where each highlight run is.
struct LaneZeroHead {
  i32 row = 0;
  u32 left = 0;
  u32 right = 0;
};
struct LaneZeroView {
  u32 time = 0;
  std::vector<LaneZeroHead> heads;
  std::vector<i32> Rows() const {
    std::vector<i32> rows;
    for (const LaneZeroHead& h : heads) rows.push_back(h.row);
    return rows;
  }
};

LaneZeroView LookAtLaneZero(const HostFrame& frame) {
  LaneZeroView view;
  view.time = frame.time;
  bool inRun = false;
  for (u32 y = 0; y < frame.height; ++y) {
    u32 count = 0, left = frame.width, right = 0;
    for (u32 x = 0; x < frame.width; ++x) {
      if (HostFrameRgb(frame, x, y) != kHeadHighlight) continue;
      ++count;
      left = std::min(left, x);
      right = std::max(right, x);
    }
    const bool highlight = count >= 4;
    if (highlight && !inRun) view.heads.push_back({static_cast<i32>(y), left, right});
    inRun = highlight;
  }
  return view;
}

// The lane-0 button's outline: its top and bottom edges are the rows (in
// the frame's lower left quarter) with the longest runs of the lane's green.
bool FindLaneZeroButton(const HostFrame& frame, i32* top, i32* bottom) {
  std::vector<std::pair<u32, u32>> runs;  // {row, longest run}
  u32 longest = 0;
  for (u32 y = frame.height / 2; y < frame.height; ++y) {
    u32 run = 0, best = 0;
    for (u32 x = 0; x < frame.width / 2; ++x) {
      run = HostFrameRgb(frame, x, y) == kLaneGreen ? run + 1 : 0;
      best = std::max(best, run);
    }
    runs.push_back({y, best});
    longest = std::max(longest, best);
  }
  if (longest < 16) return false;
  *top = -1;
  for (const auto& [y, best] : runs) {
    if (best * 4 < longest * 3) continue;
    if (*top < 0) *top = static_cast<i32>(y);
    *bottom = static_cast<i32>(y);
  }
  return *bottom > *top;
}

// How far the centre of a head lies below its highlight row, from a head
// drawn clear of everything else of its colours (-1 when it is not).
double HeadCentreBelowHighlight(const HostFrame& frame, const LaneZeroHead& head) {
  const u32 x = (head.left + head.right) / 2;
  const auto at = [&](i32 y) { return HostFrameRgb(frame, x, static_cast<u32>(y)); };
  i32 top = head.row;
  while (top > 0 && IsHeadColour(at(top - 1))) --top;
  i32 bottom = head.row;
  while (bottom + 1 < static_cast<i32>(frame.height) && IsHeadColour(at(bottom + 1))) ++bottom;
  const bool bordered = at(top) == kHeadBorder && at(bottom) == kHeadBorder;
  return bordered ? (top + bottom) / 2.0 - head.row : -1;
}

class PlaythroughTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_run.Ready());
    std::string why;
    ASSERT_TRUE(ReadChartFile(m_run.Path("65g.sng").string(), kPart, kEasy, &m_chart, &why)) << why;
    m_chosen = AddWayToTheDemoSong(&m_script);
    m_accept = m_chosen + kAcceptAfterChoice;
    m_script.Key(m_accept, kVkReturn);
    m_songStart = m_accept + SongStartAfterAccept();
    m_songHeard = m_songStart + kHeardAfterSongStart;
  }

  // The keyed play of every note, then the two achievements a first
  // completed song at easy earns (part 0 played; every note of it hit
  // without a bad press) passed with accept, and the program closed on
  // the results. With taps, each plain note's key that need not stay down
  // for a held sustain goes down and up again before the update that first
  // sees it (at that update's time: no update sees the key down).
  void ScriptThePlaythrough(bool taps = false) {
    std::string why;
    ASSERT_TRUE(LanePresses(m_chart, m_songHeard, &m_presses, &why)) << why;
    std::vector<Press> keys = m_presses;
    for (Press& p : keys) {
      if (!taps || p.up != p.down + 100) continue;
      p.up = m_songStart + (p.down - m_songStart + kTickMs - 1) / kTickMs * kTickMs;
      ++m_taps;
    }
    AddPresses(keys, &m_script);
    // The chart ends a beat after the song's last; the outro lasts 4 s.
    const u32 outroOver = m_songHeard + m_chart.MsOfTick((m_chart.beats + 1) * kTicksPerBeat) + 4000;
    m_script.Key(outroOver + 2000, kVkReturn);
    m_script.Key(outroOver + 5000, kVkReturn);
    m_resultsBy = outroOver + 8000;
    m_script.Close(m_resultsBy + 2000);
  }

  programrun::ScoresFile Scores() {
    programrun::ScoresFile scores;
    std::string why;
    EXPECT_TRUE(programrun::ReadScores(m_run.ReadFile("scores.dat"), &scores, &why)) << why;
    return scores;
  }

  // Runs the script with the sound written out; the time the song is first
  // heard in it.
  void RunWithSound(programrun::Wave* wave, u32* songSound) {
    programrun::RunOptions options;
    options.wavName = "sound.wav";
    ASSERT_EQ(m_run.Run(m_script.Text(), options), 0);
    std::string why;
    ASSERT_TRUE(programrun::ReadWave(m_run.ReadFile("sound.wav"), wave, &why)) << why;
    ASSERT_EQ(wave->rate, 8000u);
    *songSound = SongHeardAt(*wave, m_songStart);
    // The tracks start in the first update of play; the next refill (within
    // a buffer's time) mixes them into the buffer that plays after the one
    // queued.
    ASSERT_GT(*songSound, m_songStart + kTickMs + 80) << "the song's sound starts before its first update";
    ASSERT_LE(*songSound, m_songStart + kTickMs + 160) << "the song's sound starts late";
  }

  ProgramRun m_run;
  Chart m_chart;
  Script m_script;
  std::vector<Press> m_presses;
  u32 m_chosen = 0;
  u32 m_accept = 0;
  u32 m_songStart = 0;
  u32 m_songHeard = 0;
  u32 m_resultsBy = 0;
  u32 m_taps = 0;
};

TEST_F(PlaythroughTest, KeyedPlaythroughOfTheDemoSongAtEasyEndsInItsResultsAndScore) {
  ScriptThePlaythrough();
  // The song's sound: where it is first heard, the song's clock meets the
  // track's position.
  programrun::Wave wave;
  u32 songSound = 0;
  ASSERT_NO_FATAL_FAILURE(RunWithSound(&wave, &songSound));

  // What the keys give by the rules, with the song clock held to the
  // instrument track as it is heard.
  const PlayResult expected = PlaySong(m_chart, m_presses, PlayClock{m_songStart, songSound});
  EXPECT_EQ(expected.notesHit, m_chart.notes.size()) << "the keys do not hit every note";
  EXPECT_EQ(expected.notesMissed, 0u);
  EXPECT_EQ(expected.badPresses, 0u);

  // The program, update by update: the same score after every update of
  // play, and the chart's end in the same update.
  std::map<u32, u32> shown;
  for (const Seen& s : m_run.Frames()) {
    if (s.rootState == RootState_Game && s.gameState == GameState_Play) shown[s.time] = s.score;
  }
  for (const auto& [time, score] : expected.scoreAfter) {
    const auto it = shown.find(time);
    ASSERT_NE(it, shown.end()) << "no frame of play at " << time << " ms";
    ASSERT_EQ(it->second, score) << "the score after the update at " << time << " ms (the song's "
                                 << time - m_songStart << " ms)";
  }
  const Seen* outro = nullptr;
  for (const Seen& s : m_run.Frames()) {
    if (outro == nullptr && s.phase == SongPhase_Outro) outro = &s;
  }
  ASSERT_NE(outro, nullptr) << "the song never completed";
  EXPECT_EQ(outro->time, expected.endTime);

  // The results screen of the completed song: every note hit, the score,
  // the star rating that score gives.
  const Seen* results = m_run.FirstInGameState(GameState_Results);
  ASSERT_NE(results, nullptr) << "no results screen";
  EXPECT_LE(results->time, m_resultsBy);
  EXPECT_EQ(results->phase, static_cast<u32>(SongPhase_Finished));
  EXPECT_EQ(results->currentSong, kDemoSong);
  EXPECT_EQ(results->difficulty, kEasy);
  EXPECT_EQ(results->notesHit, m_chart.notes.size());
  EXPECT_EQ(results->notesMissed, 0u);
  EXPECT_EQ(results->badPresses, 0u);
  EXPECT_EQ(results->maxStreak, expected.maxStreak);
  EXPECT_EQ(results->score, expected.score);
  EXPECT_EQ(results->stars, StarsFor(expected.score, m_chart.baseScore));
  EXPECT_EQ(m_run.Frames().back().gameState, static_cast<u32>(GameState_Results)) << "the program ended elsewhere";

  // scores.dat, after the program ended: the score and its stars for the
  // song at easy on part 0, one play, and the song completed at easy.
  const programrun::ScoresFile scores = Scores();
  const programrun::SongScore* song = scores.Find(kDemoSong);
  ASSERT_NE(song, nullptr);
  EXPECT_EQ(song->best[3 * kPart + kEasy], static_cast<i32>(expected.score));
  EXPECT_EQ(song->stars[3 * kPart + kEasy], StarsFor(expected.score, m_chart.baseScore));
  EXPECT_EQ(song->plays, 1u);
  EXPECT_EQ(song->unlocked, 1u);
  for (u32 i = 1; i < 9; ++i) EXPECT_EQ(song->best[i], 0) << i;
  EXPECT_EQ(scores.achievements, (1u << 0) | (1u << 26));
  EXPECT_EQ(scores.songRecords, (std::vector<std::pair<u32, u32>>{{kDemoSong, 1u << kEasy}}));

  // The WAVE output holds the song: it starts where the clock said, every
  // second of it is above a small RMS floor, and its sound lasts as long as
  // the song's beats (then a quiet gap until the chart's end).
  const u32 length = m_chart.LengthMs();
  for (u32 second = 0; second < length / 1000; ++second) {
    EXPECT_GT(programrun::Rms(wave, songSound + 1000 * second, 1000), kRmsFloor) << "second " << second;
  }
  u32 end = songSound + 1000;
  while (end < songSound + length + 1000 && programrun::Rms(wave, end, 200) > 1) end += 10;
  EXPECT_NEAR(static_cast<double>(end - songSound), length, 100.0) << "the song's sound lasts " << end - songSound << " ms";

  ExpectTitlesFit(m_run);
  EXPECT_TRUE(ShowedTitle(m_run, "Song Complete"));
  EXPECT_TRUE(ShowedTitle(m_run, "Play with sound?"));
}

TEST_F(PlaythroughTest, KeyedPlaythroughWithTapsShorterThanAnUpdateEndsAsWithHeldKeys) {
  ScriptThePlaythrough(true);
  ASSERT_GT(m_taps, m_chart.notes.size() / 2);
  programrun::Wave wave;
  u32 songSound = 0;
  ASSERT_NO_FATAL_FAILURE(RunWithSound(&wave, &songSound));
  // What the keys give when each is held through an update.
  const PlayResult held = PlaySong(m_chart, m_presses, PlayClock{m_songStart, songSound});
  ASSERT_EQ(held.notesHit, m_chart.notes.size());
  const Seen* results = m_run.FirstInGameState(GameState_Results);
  ASSERT_NE(results, nullptr) << "no results screen";
  EXPECT_EQ(results->notesHit, held.notesHit);
  EXPECT_EQ(results->notesMissed, 0u);
  EXPECT_EQ(results->badPresses, 0u);
  EXPECT_EQ(results->maxStreak, held.maxStreak);
  EXPECT_EQ(results->score, held.score);
}

TEST_F(PlaythroughTest, PlaythroughWithoutLaneKeysEndsInTheFailedResults) {
  const u32 failedBy = m_songStart + m_chart.LengthMs();
  m_script.Close(failedBy + 3000);
  ASSERT_EQ(m_run.Run(m_script.Text()), 0);

  const Seen* failed = m_run.FirstInGameState(GameState_FailedResults);
  ASSERT_NE(failed, nullptr) << "no results of a failed song";
  EXPECT_LE(failed->time, failedBy);
  EXPECT_EQ(failed->phase, static_cast<u32>(SongPhase_Failed));
  EXPECT_EQ(failed->songEndState, static_cast<u32>(SongEnd_Failed));
  EXPECT_EQ(failed->currentSong, kDemoSong);
  EXPECT_EQ(failed->notesHit, 0u);
  EXPECT_GT(failed->notesMissed, 0u);
  EXPECT_EQ(failed->score, 0u);
  EXPECT_EQ(m_run.FirstInGameState(GameState_Results), nullptr);

  // The score recording of a song that is over, with its score of 0: the
  // song's record (no best score, no stars, no play counted), the record
  // of the locked song its group may unlock (still locked), and nothing
  // earned.
  const programrun::ScoresFile scores = Scores();
  ASSERT_EQ(scores.songs.size(), 2u);
  const programrun::SongScore* song = scores.Find(kDemoSong);
  ASSERT_NE(song, nullptr);
  for (u32 i = 0; i < 9; ++i) {
    EXPECT_EQ(song->best[i], 0) << i;
    EXPECT_EQ(song->stars[i], 0u) << i;
  }
  EXPECT_EQ(song->plays, 0u);
  EXPECT_EQ(song->unlocked, 1u);
  const programrun::SongScore* locked = scores.Find(kLockedSongAfterIt);
  ASSERT_NE(locked, nullptr);
  EXPECT_EQ(locked->unlocked, 0u);
  EXPECT_EQ(locked->plays, 0u);
  EXPECT_EQ(scores.achievements, 0u);
  EXPECT_TRUE(scores.songRecords.empty());

  ExpectTitlesFit(m_run);
  EXPECT_TRUE(ShowedTitle(m_run, "Song Failed"));
}

// The notes meet the music. Lanes 1 and 2 are played by keys (so the song
// goes on), and lane 0's notes are left to pass its button: the head of each
// crosses the middle of the button within 20 ms of the moment the recording
// plays the note, and over two seconds of play every update moves the notes.
TEST_F(PlaythroughTest, NoteHeadsCrossTheStrikeLineAsTheirNotesAreHeardAndMoveAtEveryUpdate) {
  std::string why;
  ASSERT_TRUE(LanePresses(m_chart, m_songHeard, &m_presses, &why)) << why;
  std::vector<Press> others;
  for (const Press& p : m_presses) {
    if (p.lane != 0) others.push_back(p);
  }
  AddPresses(others, &m_script);
  m_script.Close(m_songHeard + 16000);

  i32 buttonTop = -1, buttonBottom = -1;
  double centreBelow = -1;
  std::vector<LaneZeroView> views;
  m_run.OnFrame([&](const HostFrame& frame, const Seen& seen) {
    if (seen.rootState != RootState_Game || seen.gameState != GameState_Play || seen.phase != SongPhase_Playing) return;
    const LaneZeroView view = LookAtLaneZero(frame);
    // The button at rest before the first note reaches it; the head's
    // centre from a head a little above it.
    if (buttonTop < 0 && seen.time >= m_songStart + 500) FindLaneZeroButton(frame, &buttonTop, &buttonBottom);
    for (const LaneZeroHead& head : view.heads) {
      if (buttonTop >= 0 && centreBelow < 0 && head.row > buttonTop - 90 && head.row < buttonTop - 30) {
        centreBelow = HeadCentreBelowHighlight(frame, head);
      }
    }
    if (!views.empty() && views.back().time == view.time) {
      views.back() = view;
    } else {
      views.push_back(view);
    }
  });
  programrun::RunOptions options;
  options.wavName = "sound.wav";
  ASSERT_EQ(m_run.Run(m_script.Text(), options), 0);
  ASSERT_GE(buttonTop, 0) << "no lane-0 button seen";
  ASSERT_GT(centreBelow, 0) << "no lane-0 head seen clear above the button";

  programrun::Wave wave;
  ASSERT_TRUE(programrun::ReadWave(m_run.ReadFile("sound.wav"), &wave, &why)) << why;
  const u32 songSound = SongHeardAt(wave, m_songStart);
  ASSERT_NE(songSound, 0u) << "the song is not heard";

  // The crossings: a head at or below the line in one update that stood
  // above it in the one before, the moment found between the two.
  const double line = (buttonTop + buttonBottom) / 2.0 - centreBelow;
  std::vector<u32> laneZeroMs;
  for (const ChartNote& n : m_chart.notes) {
    if (n.lane == 0) laneZeroMs.push_back(m_chart.MsOfTick(n.tick));
  }
  std::string offsets;
  u32 crossings = 0;
  double worst = 0;
  for (size_t k = 1; k < views.size(); ++k) {
    if (views[k].time - views[k - 1].time != kTickMs) continue;
    for (const LaneZeroHead& below : views[k].heads) {
      if (below.row < line) continue;
      for (const LaneZeroHead& above : views[k - 1].heads) {
        if (above.row >= line || below.row - above.row > 60) continue;
        const double at = views[k - 1].time + kTickMs * (line - above.row) / (below.row - above.row);
        // The note heard nearest to it.
        double offset = 1e9;
        for (u32 ms : laneZeroMs) {
          if (std::abs(at - (songSound + ms)) < std::abs(offset)) offset = at - (songSound + ms);
        }
        ASSERT_LT(std::abs(offset), 250.0) << "a head crossed at " << at << " ms, far from every lane-0 note";
        ++crossings;
        worst = std::max(worst, std::abs(offset));
        offsets += " " + std::to_string(static_cast<int>(std::lround(offset)));
      }
    }
  }
  EXPECT_GE(crossings, 6u) << "too few lane-0 heads seen crossing";
  EXPECT_LE(worst, 20.0) << "the heads cross this many ms after their notes are heard:" << offsets;

  // Forty updates from two seconds into the song: each moves the notes.
  u32 updates = 0, standing = 0;
  for (size_t k = 1; k < views.size(); ++k) {
    if (views[k].time <= m_songHeard + 2000 || updates == 40) continue;
    ++updates;
    if (views[k].Rows() == views[k - 1].Rows()) ++standing;
  }
  EXPECT_EQ(updates, 40u);
  EXPECT_EQ(standing, 0u) << "updates whose lane-0 notes stand where they stood";
}

// Two runs of one script on one archive (the keyed playthrough, with the
// same wall clock at the start) present the same frames and play the same
// sound, to the byte.
TEST_F(PlaythroughTest, TwoRunsOfOneScriptGiveIdenticalFramesAndSound) {
  ScriptThePlaythrough();
  struct Capture {
    std::vector<u32> frameCrcs;
    std::map<std::string, std::vector<u8>> pngs;
    std::vector<u8> wav;
  };
  std::string captureTicks;
  for (u32 tick = 0; tick < 1300; tick += 25) captureTicks += (captureTicks.empty() ? "" : ",") + std::to_string(tick);
  // Each run in a folder of its own, with the same content.
  const auto runOnce = [&](Capture* c) {
    ProgramRun run;
    ASSERT_TRUE(run.Ready());
    run.OnFrame([c](const HostFrame& frame, const Seen&) {
      c->frameCrcs.push_back(static_cast<u32>(crc32(0, frame.pixels.data(), static_cast<uInt>(frame.pixels.size()))));
    });
    programrun::RunOptions options;
    options.wavName = "sound.wav";
    options.captureTicks = captureTicks;
    options.startUnixTime = 1700000000;
    ASSERT_EQ(run.Run(m_script.Text(), options), 0);
    c->wav = run.ReadFile("sound.wav");
    for (const auto& entry : std::filesystem::directory_iterator(run.Dir())) {
      const std::string name = entry.path().filename().string();
      if (name.rfind("tick-", 0) == 0) c->pngs[name] = run.ReadFile(name);
    }
  };
  Capture a, b;
  runOnce(&a);
  runOnce(&b);

  ASSERT_GT(a.frameCrcs.size(), 1000u);
  ASSERT_FALSE(a.pngs.empty());
  ASSERT_GT(a.wav.size(), 44u);
  const size_t frames = std::min(a.frameCrcs.size(), b.frameCrcs.size());
  for (size_t i = 0; i < frames; ++i) {
    ASSERT_EQ(a.frameCrcs[i], b.frameCrcs[i]) << "frame " << i + 1 << " differs";
  }
  EXPECT_EQ(a.frameCrcs.size(), b.frameCrcs.size());
  for (const auto& [name, bytes] : a.pngs) {
    const auto other = b.pngs.find(name);
    ASSERT_NE(other, b.pngs.end()) << name << " was captured only once";
    EXPECT_TRUE(bytes == other->second) << "the captured frame " << name << " differs";
  }
  EXPECT_EQ(a.pngs.size(), b.pngs.size());
  const size_t bytes = std::min(a.wav.size(), b.wav.size());
  const auto mismatch = std::mismatch(a.wav.begin(), a.wav.begin() + static_cast<std::ptrdiff_t>(bytes), b.wav.begin());
  if (mismatch.first != a.wav.begin() + static_cast<std::ptrdiff_t>(bytes)) {
    const size_t at = static_cast<size_t>(mismatch.first - a.wav.begin());
    ADD_FAILURE() << "the sound differs from sample " << (at - 44) / 2 << " (" << (at - 44) / 16 << " ms) on";
  }
  EXPECT_EQ(a.wav.size(), b.wav.size());
}

}  // namespace
