// The game program run headless, as its main() runs it (the host started
// from the environment, the platform binding's WinMain with the game's
// application factory), on the generated content archive and the demo
// song's part files, with the keys of a script file (STRUMVALE_SCRIPT) and
// the frames captured (STRUMVALE_CAPTURE_DIR). Every presented frame is
// looked at together with the scene tree's state at that moment.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "CGameApp.h"
#include "CPlayerStats.h"
#include "CRootNode.h"
#include "CShellScene.h"
#include "CSongListMgr.h"
#include "HeadlessHostTest.h"
#include "HostFrames.h"
#include "HostScript.h"
#include "HostWin32.h"

namespace {

// What one presented frame showed.
struct Seen {
  u32 tick;
  u32 rootState;
  u32 shellState;  // the shell's top state, 0 outside the shell
  u32 currentSong;
  u32 difficulty;
  u8 songReady;
  u32 phase;       // the song's phase
  u64 pixelSum;    // of the frame's bytes
  u32 colours;     // distinct colours among a sample of pixels
};

void OnFrame(const HostFrame& frame, void* user) {
  std::vector<Seen>* seen = static_cast<std::vector<Seen>*>(user);
  const CGameApp* app = dynamic_cast<CGameApp*>(CApp::GetInstance());
  const CRootNode* root = app != nullptr ? app->m_pRootNode : nullptr;
  const CShellScene* shell = root != nullptr ? dynamic_cast<CShellScene*>(root->GetCurrentNode()) : nullptr;
  const CSongListMgr* songs = CSongListMgr::GetInstance();
  const CPlayerStats* stats = CPlayerStats::GetInstance();
  Seen s{frame.tick,
         root != nullptr ? root->GetCurrentState() : 0,
         shell != nullptr ? shell->GetCurrentState() : 0,
         songs != nullptr ? songs->GetCurrentSongId() : 0,
         stats != nullptr ? stats->m_difficulty : 0,
         stats != nullptr ? stats->m_songReady : u8{0},
         stats != nullptr ? stats->m_phase : 0,
         0,
         0};
  for (u8 b : frame.pixels) s.pixelSum += b;
  std::set<u32> colours;
  for (u32 y = 0; y < frame.height; y += 4) {
    for (u32 x = 0; x < frame.width; x += 4) colours.insert(HostFrameRgb(frame, x, y));
  }
  s.colours = static_cast<u32>(colours.size());
  seen->push_back(s);
}

class ProgramRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = "/tmp/sv-program-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    m_dir = pattern;
    // The generated archive and the demo song's part files.
    const std::filesystem::path content(SV_GAME_CONTENT_DIR);
    std::filesystem::copy_file(content / "strumvale5.big", m_dir / "strumvale5.big");
    for (char part = 'g'; part <= 'm'; ++part) {
      const std::string name = std::string("65") + part + ".sng";
      std::filesystem::copy_file(content / name, m_dir / name);
    }
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(m_dir, ec);
  }

  void WriteFile(const std::string& name, const std::string& text) const {
    std::ofstream f(m_dir / name, std::ios::binary);
    f << text;
  }

  // Runs the program with the script's lines; the frames of the capture
  // ticks are written as PNG files. The program's exit code.
  int Run(const std::vector<std::string>& script, const std::string& captureTicks) {
    {
      std::ofstream f(m_dir / "run.script");
      for (const std::string& line : script) f << line << "\n";
    }
    const std::string dir = m_dir.string();
    const std::string scriptPath = (m_dir / "run.script").string();
    ScopedEnv host("STRUMVALE_HOST", "headless");
    ScopedEnv data("STRUMVALE_DATA_DIR", dir.c_str());
    ScopedEnv runtime("XDG_RUNTIME_DIR", dir.c_str());
    ScopedEnv scriptEnv("STRUMVALE_SCRIPT", scriptPath.c_str());
    ScopedEnv capture("STRUMVALE_CAPTURE_DIR", dir.c_str());
    ScopedEnv ticks("STRUMVALE_CAPTURE_TICKS", captureTicks.c_str());
    if (!HostInit(HostConfigFromEnvironment())) return -1;
    HostSetFrameCallback(OnFrame, &m_seen);
    WCHAR commandLine[1] = {0};
    const int code = WinMain(GetModuleHandleW(nullptr), nullptr, commandLine, SW_SHOW);
    HostShutdown();
    return code;
  }

  std::filesystem::path m_dir;
  std::vector<Seen> m_seen;
};

// The key's press and release, 100 ms apart.
std::vector<std::string> Key(u32 at, u32 vk) {
  return {std::to_string(at) + " key " + std::to_string(vk) + " down",
          std::to_string(at + 100) + " key " + std::to_string(vk) + " up"};
}

constexpr u32 kReturn = 13;
constexpr u32 kDown = 40;
constexpr u32 kEscape = 27;

TEST_F(ProgramRunTest, FromTheIntroThroughTheMainMenuAndTheSetListToTheDemoSong) {
  // Without a game server (its address is a closed port of this machine)
  // the registration and the song list fail; the set list then offers the
  // built-in songs, the demo song first.
  WriteFile("properties.dat", "Vex-Server-Address=http://127.0.0.1:1/fe\n");
  std::vector<std::string> script;
  auto add = [&script](std::vector<std::string> lines) { script.insert(script.end(), lines.begin(), lines.end()); };
  add(Key(1000, kDown));      // the sound question: yes
  add(Key(1500, kReturn));
  add(Key(10500, kReturn));   // the main menu: play
  add(Key(12000, kReturn));   // the name editor: the offered name
  add(Key(14000, kEscape));   // the registration's error message
  add(Key(16000, kReturn));   // the main menu: play
  add(Key(17500, kReturn));   // the difficulty: easy
  add(Key(19500, kEscape));   // the song list's error message
  add(Key(21000, kReturn));   // the difficulty: easy
  add(Key(23000, kReturn));   // the set list: the first song
  script.push_back("27000 close");
  // The frames of the main menu, the set list and the song's loading.
  const u32 kMenuTick = 200, kSetListTick = 450, kGameTick = 530;
  ASSERT_EQ(Run(script, std::to_string(kMenuTick) + "," + std::to_string(kSetListTick) + "," +
                            std::to_string(kGameTick)),
            0);

  // The states the frames showed (root, shell), each run of equal ones once.
  std::vector<std::pair<u32, u32>> path;
  for (const Seen& seen : m_seen) {
    const std::pair<u32, u32> state(seen.rootState, seen.shellState);
    if (state.first != 0 && (path.empty() || path.back() != state)) path.push_back(state);
  }
  const std::vector<std::pair<u32, u32>> expected = {
      {RootState_Intro, 0},
      {RootState_Shell, CShellScene::State_MainMenu},
      {RootState_Shell, CShellScene::State_RegisterToPlay},
      {RootState_Shell, CShellScene::State_MainMenu},
      {RootState_Shell, CShellScene::State_Difficulty},
      {RootState_Shell, CShellScene::State_SongListDownload},
      {RootState_Shell, CShellScene::State_Difficulty},
      {RootState_Shell, CShellScene::State_SetList},
      {RootState_Game, 0},
  };
  EXPECT_EQ(path, expected);

  // The game scene has the demo song at the easy difficulty, its media on
  // the device, and has loaded it by the end.
  ASSERT_FALSE(m_seen.empty());
  const Seen& end = m_seen.back();
  EXPECT_EQ(end.rootState, RootState_Game);
  EXPECT_EQ(end.currentSong, 101u);
  EXPECT_EQ(end.difficulty, 0u);
  EXPECT_EQ(end.songReady, 1);
  EXPECT_GE(end.phase, static_cast<u32>(SongPhase_Ready));

  // The captured frames: written, showing what the state says, each a
  // picture of its own.
  const struct {
    u32 tick;
    u32 rootState, shellState;
  } shots[] = {{kMenuTick, RootState_Shell, CShellScene::State_MainMenu},
               {kSetListTick, RootState_Shell, CShellScene::State_SetList},
               {kGameTick, RootState_Game, 0}};
  std::vector<u64> sums;
  for (const auto& shot : shots) {
    SCOPED_TRACE(shot.tick);
    char name[32];
    std::snprintf(name, sizeof(name), "tick-%06u.png", shot.tick);
    EXPECT_TRUE(std::filesystem::exists(m_dir / name));
    const Seen* seen = nullptr;
    for (const Seen& s : m_seen) {
      if (s.tick == shot.tick) seen = &s;
    }
    ASSERT_NE(seen, nullptr);
    EXPECT_EQ(seen->rootState, shot.rootState);
    EXPECT_EQ(seen->shellState, shot.shellState);
    EXPECT_GE(seen->colours, 8u);
    EXPECT_EQ(std::find(sums.begin(), sums.end(), seen->pixelSum), sums.end());
    sums.push_back(seen->pixelSum);
  }
}

}  // namespace
