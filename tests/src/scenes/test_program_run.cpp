// The game program run headless, as its main() runs it (the host started
// from the environment, the platform binding's WinMain with the game's
// application factory), at the default display, on the generated content
// archive and the demo song's part files, with the keys of a script file
// (STRUMVALE_SCRIPT) and the frames captured (STRUMVALE_CAPTURE_DIR). Every
// presented frame is looked at together with the scene tree's state at that
// moment, and the title of every screen it passes through must fit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "CRootNode.h"
#include "CShellScene.h"
#include "CPlayerStats.h"
#include "PlaythroughScript.h"
#include "ProgramRunSupport.h"

namespace {

using programrun::Seen;

TEST(ProgramRunTest, FromTheIntroThroughTheMainMenuAndTheSetListToTheDemoSong) {
  programrun::ProgramRun run;
  ASSERT_TRUE(run.Ready());
  playthrough::Script script;
  const u32 chosen = playthrough::AddWayToTheDemoSong(&script);
  script.Close(chosen + 4000);
  // The frames of the main menu, the set list and the song's loading.
  const u32 kMenuTick = 200, kSetListTick = 450, kGameTick = 530;
  programrun::RunOptions options;
  options.captureTicks = std::to_string(kMenuTick) + "," + std::to_string(kSetListTick) + "," + std::to_string(kGameTick);
  options.pixelStats = true;
  ASSERT_EQ(run.Run(script.Text(), options), 0);

  // The states the frames showed (root, shell), each run of equal ones once.
  std::vector<std::pair<u32, u32>> path;
  for (const Seen& seen : run.Frames()) {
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
  ASSERT_FALSE(run.Frames().empty());
  const Seen& end = run.Frames().back();
  EXPECT_EQ(end.rootState, RootState_Game);
  EXPECT_EQ(end.currentSong, 101u);
  EXPECT_EQ(end.difficulty, 0u);
  EXPECT_EQ(end.songReady, 1);
  EXPECT_GE(end.phase, static_cast<u32>(SongPhase_Ready));

  // The captured frames: written, at the display's size, showing what the
  // state says, each a picture of its own.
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
    EXPECT_TRUE(std::filesystem::exists(run.Path(name)));
    const Seen* seen = nullptr;
    for (const Seen& s : run.Frames()) {
      if (s.tick == shot.tick) seen = &s;
    }
    ASSERT_NE(seen, nullptr);
    EXPECT_EQ(seen->rootState, shot.rootState);
    EXPECT_EQ(seen->shellState, shot.shellState);
    EXPECT_GE(seen->colours, 8u);
    EXPECT_EQ(std::find(sums.begin(), sums.end(), seen->pixelSum), sums.end());
    sums.push_back(seen->pixelSum);
  }

  // Every screen on the way kept its title inside the screen: measured by
  // its font against the 240 pixels the game draws, and no title pixel in
  // the outermost columns of the title's rows.
  std::vector<std::string> titles;
  for (const programrun::TitleCheck& t : run.Titles()) {
    titles.push_back(t.text);
    EXPECT_TRUE(t.Fits()) << "\"" << t.text << "\" at tick " << t.tick << ": " << t.measuredWidth << " of "
                          << t.gameWidth << " pixels, " << t.edgeTextPixels << " title pixels at the edges";
    EXPECT_EQ(t.gameWidth, 240) << "the game draws at half the 480 x 640 display";
  }
  for (const char* title : {"Play with sound?", "Player Name", "Connection Error", "Difficulty", "Set List"}) {
    EXPECT_NE(std::find(titles.begin(), titles.end(), title), titles.end()) << title;
  }
}

}  // namespace
