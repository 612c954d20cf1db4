// The game program run headless, as its main() runs it (the host started
// from the environment, the platform binding's WinMain with the game's
// application factory), on the generated content archive and the demo
// song's part files, with the keys of a script file (STRUMVALE_SCRIPT) and
// the frames captured (STRUMVALE_CAPTURE_DIR). Every presented frame is
// looked at together with the scene tree's state at that moment.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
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
  u32 time;
  u32 rootState;
  u32 shellState;  // the shell's top state, 0 outside the shell
  u32 currentSong;
  u32 difficulty;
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
         frame.time,
         root != nullptr ? root->GetCurrentState() : 0,
         shell != nullptr ? shell->GetCurrentState() : 0,
         songs != nullptr ? songs->GetCurrentSongId() : 0,
         stats != nullptr ? stats->m_difficulty : 0,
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
    if (getenv("KEEP_RUN") == nullptr) std::filesystem::remove_all(m_dir, ec);
    else std::printf("kept %s\n", m_dir.c_str());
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

  // The first frame showing the shell's state, or the root's state outside
  // the shell; nullptr when none did.
  const Seen* First(u32 rootState, u32 shellState = 0) const {
    for (const Seen& s : m_seen) {
      if (s.rootState == rootState && (shellState == 0 || s.shellState == shellState)) return &s;
    }
    return nullptr;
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

TEST_F(ProgramRunTest, FromTheIntroThroughTheMainMenuToTheDemoSong) {
  std::vector<std::string> script;
  auto add = [&script](std::vector<std::string> lines) { script.insert(script.end(), lines.begin(), lines.end()); };
  // The sound question: yes (the second item).
  add(Key(1000, kDown));
  add(Key(1500, kReturn));
  script.push_back("20000 close");
  ASSERT_EQ(Run(script, "all"), 0);
  u32 last = 0xFFFFFFFF;
  for (const Seen& s : m_seen) {
    const u32 state = s.rootState * 100 + s.shellState;
    if (state != last) std::printf("time %u tick %u root %u shell %u song %u colours %u\n", s.time, s.tick, s.rootState, s.shellState, s.currentSong, s.colours);
    last = state;
  }
}

}  // namespace
