// strumvale5_soak: one program process plays the demo song many times in a
// row through the menus, headless on virtual time, with rendering on and
// frame capture off, and fails on an assertion of the game, a song that is
// not completed with every note hit, or resident memory after the last song
// more than 10% above that after the second. Leaks are left to the
// LeakSanitizer of the build it runs in (scripts/test.sh runs it under
// AddressSanitizer and LeakSanitizer). It prints its figures: songs, game
// time, wall time, peak and final resident memory.
//
//   strumvale5_soak [--songs N]     (20 by default, at least 2)
//
// The way to the first song is the script of the whole-program tests; from
// then on the keys are added while the program runs, from what its frames
// show: accept on the loading screen once the song has loaded, the lane
// keys of the demo chart at Easy from that accept on (the same keys as the
// playthrough test's), accept on each achievement and results screen, and
// the song again from the set list.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "CGameScene.h"
#include "CPlayerStats.h"
#include "CRootNode.h"
#include "CShellScene.h"
#include "Debug.h"
#include "HostScript.h"
#include "PlaythroughScript.h"
#include "ProgramRunSupport.h"

namespace {

using namespace playthrough;
using programrun::Seen;

// Accept on a results or achievement screen, and the song chosen on the set
// list, this long after the screen showed.
constexpr u32 kReadMs = 1500;
// The accept on a loaded song's loading screen.
constexpr u32 kAcceptMs = 1000;

u32 OnTick(u32 ms) { return (ms + kTickMs - 1) / kTickMs * kTickMs; }

void Key(u32 at, u32 vk) {
  HostScriptKey(at, vk, true);
  HostScriptKey(at + 100, vk, false);
}

struct Soak {
  const Chart* chart = nullptr;
  u32 songs = 0;

  u32 played = 0;         // songs started (accepted on the loading screen)
  u32 completed = 0;      // songs whose results showed every note hit
  u32 failed = 0;
  bool acceptedThisSong = false;
  bool resultsSeen = false;
  u32 enterAt = 0;         // the last accept scheduled on an end-of-song screen
  bool inSetList = false;
  bool closing = false;
  std::vector<u64> residentAfterSong;  // KiB, on the set list after each song
  std::vector<u32> scores;
  u32 lastTime = 0;
  std::string problem;

  void Look(const Seen& s) {
    lastTime = s.time;
    const bool game = s.rootState == RootState_Game;
    if (game && s.gameState == GameState_Loading && s.phase == SongPhase_Ready && !acceptedThisSong) {
      const u32 accept = OnTick(s.time + kAcceptMs);
      Key(accept, kVkReturn);
      std::vector<Press> presses;
      std::string why;
      // The keys come as the notes are heard.
      if (!LanePresses(*chart, accept + SongStartAfterAccept() + kHeardAfterSongStart, &presses, &why)) problem = why;
      for (const Press& p : presses) {
        HostScriptKey(p.down, kLaneVk[p.lane], true);
        HostScriptKey(p.up, kLaneVk[p.lane], false);
      }
      acceptedThisSong = true;
      resultsSeen = false;
      ++played;
    }
    const bool endScreen = game && (s.gameState == GameState_Achievement || s.gameState == GameState_Results ||
                                    s.gameState == GameState_FailedResults);
    // One accept a screen: a screen still showing a second after its accept
    // is the next one (an achievement follows an achievement).
    if (endScreen && s.time >= enterAt + 1000) {
      enterAt = OnTick(s.time + kReadMs);
      Key(enterAt, kVkReturn);
    }
    if (game && s.gameState == GameState_Results && !resultsSeen) {
      resultsSeen = true;
      scores.push_back(s.score);
      if (s.notesHit == chart->notes.size() && s.notesMissed == 0 && s.badPresses == 0) {
        ++completed;
      } else if (problem.empty()) {
        problem = "song " + std::to_string(played) + " ended with " + std::to_string(s.notesHit) + " notes hit";
      }
    }
    if (game && s.gameState == GameState_FailedResults && !resultsSeen) {
      resultsSeen = true;
      ++failed;
      if (problem.empty()) problem = "song " + std::to_string(played) + " failed";
    }
    const bool setList = s.rootState == RootState_Shell && s.shellState == CShellScene::State_SetList;
    if (setList && !inSetList && played > 0 && !closing) {
      // Back on the set list after a song: the memory now, then the next song
      // or the end.
      residentAfterSong.push_back(programrun::ResidentKiB());
      const u32 at = OnTick(s.time + kReadMs);
      if (played < songs && problem.empty()) {
        Key(at, kVkReturn);
        acceptedThisSong = false;
      } else {
        HostScriptClose(at);
        closing = true;
      }
    }
    inSetList = setList;
  }
};

double Mib(u64 kib) { return static_cast<double>(kib) / 1024.0; }

}  // namespace

int main(int argc, char** argv) {
  u32 songs = 20;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--songs") == 0 && i + 1 < argc) {
      songs = static_cast<u32>(std::strtoul(argv[++i], nullptr, 10));
    } else {
      std::fprintf(stderr, "usage: strumvale5_soak [--songs N]\n");
      return 2;
    }
  }
  if (songs < 2) {
    std::fprintf(stderr, "strumvale5_soak: at least 2 songs (memory is compared with that after the second)\n");
    return 2;
  }

  programrun::ProgramRun run("/tmp/sv-soak-XXXXXX");
  if (!run.Ready()) {
    std::fprintf(stderr, "strumvale5_soak: cannot set up the program's folder\n");
    return 1;
  }
  Chart chart;
  std::string why;
  if (!ReadChartFile(run.Path("65g.sng").string(), 0, 0, &chart, &why)) {
    std::fprintf(stderr, "strumvale5_soak: the demo chart: %s\n", why.c_str());
    return 1;
  }
  Soak soak;
  soak.chart = &chart;
  soak.songs = songs;
  run.OnFrame([&soak](const HostFrame&, const Seen& s) { soak.Look(s); });

  // The way to the first song; and a last close, should the program get
  // stuck somewhere (two minutes of game time a song is far more than
  // enough).
  Script script;
  AddWayToTheDemoSong(&script);
  script.Close(60000 + songs * 120000);

  AssertReset();
  programrun::RunOptions options;
  options.keepFrames = false;
  const auto wallStart = std::chrono::steady_clock::now();
  const int code = run.Run(script.Text(), options);
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
  const u32 asserts = AssertGetCount();

  const std::vector<u64>& rss = soak.residentAfterSong;
  // The kernel's peak lags its per-thread counts a little: never below a
  // reading taken.
  u64 peak = programrun::PeakResidentKiB();
  for (u64 r : rss) peak = std::max(peak, r);
  const u64 second = rss.size() >= 2 ? rss[1] : 0;
  const u64 last = rss.empty() ? 0 : rss.back();
  std::printf("strumvale5_soak: %u songs played, %u completed with every note hit, %u failed\n", soak.played,
              soak.completed, soak.failed);
  std::printf("strumvale5_soak: game time %.1f min (virtual), wall time %.1f s\n", soak.lastTime / 60000.0, wall);
  std::printf("strumvale5_soak: resident memory after song 2 %.1f MiB, after song %zu %.1f MiB, peak %.1f MiB\n",
              Mib(second), rss.size(), Mib(last), Mib(peak));
  std::printf("strumvale5_soak: resident memory after each song (MiB):");
  for (u64 r : rss) std::printf(" %.1f", Mib(r));
  std::printf("\n");

  bool ok = true;
  const auto fail = [&ok](const std::string& what) {
    std::printf("strumvale5_soak: FAILED: %s\n", what.c_str());
    ok = false;
  };
  if (code != 0) fail("the program ended with " + std::to_string(code));
  if (asserts != 0) fail(std::to_string(asserts) + " assertions failed, the last \"" + AssertGetLastExpression() + "\"");
  if (!soak.problem.empty()) fail(soak.problem);
  if (soak.completed != songs) fail(std::to_string(soak.completed) + " of " + std::to_string(songs) + " songs completed");
  if (rss.size() != songs) fail("memory was read after " + std::to_string(rss.size()) + " songs");
  if (second != 0 && last * 10 > second * 11) fail("resident memory grew by more than 10% from song 2 to the last");
  if (ok) std::printf("strumvale5_soak: PASS\n");
  return ok ? 0 : 1;
}
