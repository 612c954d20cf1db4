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

#include "CGameScene.h"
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

// Without a game server, deleting the downloads (Delete Downloads, or Reset
// All) takes the demo song's part files with them, and the song can only
// come back by its files. Put back while the program runs, they are read
// when the song is chosen next (it went to the download scene, which then
// stood at 100% for good); and a restart over what the deletion left in the
// save files plays the song from its files.
TEST(ProgramRunTest, TheDemoSongIsPlayedAgainFromItsPartFilesPutBackAfterTheDownloadsWentWithIt) {
  using playthrough::kVkDown;
  using playthrough::kVkEscape;
  using playthrough::kVkReturn;
  constexpr u32 kVkUp = 38;
  struct Case {
    const char* name;
    u32 settingsItem;          // volume, vibration, delete downloads, reset all
    std::vector<u32> toTheSong;  // keys from the main menu's play to the song chosen
  };
  const Case cases[] = {
      {"delete downloads", 2, {kVkReturn, kVkReturn, kVkReturn}},
      // The player's identity and the song-list request went with the rest:
      // the registration and the song list fail again on the way.
      {"reset all", 3,
       {kVkReturn, kVkReturn, kVkEscape, kVkReturn, kVkReturn, kVkEscape, kVkReturn, kVkReturn}},
  };
  const char* const kParts[] = {"65g.sng", "65h.sng", "65i.sng", "65j.sng", "65k.sng", "65l.sng", "65m.sng"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    programrun::ProgramRun run;
    ASSERT_TRUE(run.Ready());
    std::vector<std::vector<u8>> parts;
    for (const char* name : kParts) parts.push_back(run.ReadFile(name));

    // The song loaded (its parts go into the history), then back to the
    // main menu, the settings and the deletion, confirmed.
    playthrough::Script script;
    u32 t = playthrough::AddWayToTheDemoSong(&script) + 6000;
    script.Key(t, kVkEscape);
    for (int i = 0; i < 4; ++i) script.Key(t += 700, kVkDown);
    script.Key(t += 700, kVkReturn);  // quit to the main menu
    script.Key(t += 1500, kVkDown);
    script.Key(t += 700, kVkReturn);  // yes
    t += 4000;
    for (int i = 0; i < 5; ++i) script.Key(t += 700, kVkDown);
    script.Key(t += 700, kVkReturn);  // settings
    t += 1500;
    for (u32 i = 0; i < c.settingsItem; ++i) script.Key(t += 700, kVkDown);
    script.Key(t += 700, kVkReturn);
    script.Key(t += 1500, kVkDown);
    script.Key(t += 700, kVkReturn);  // yes
    // Back to the main menu (its cursor on the settings), up to play, and
    // the demo song chosen again.
    script.Key(t += 3000, kVkEscape);
    t += 1000;
    for (int i = 0; i < 5; ++i) script.Key(t += 2000, kVkUp);
    for (const u32 key : c.toTheSong) script.Key(t += 2000, key);
    script.Close(t + 6000);

    // Once the deletion has ended, the files that went are noted and every
    // part file is put back.
    bool deleting = false;
    std::vector<std::string> gone;
    run.OnFrame([&](const HostFrame&, const Seen& seen) {
      if (seen.shellState == CShellScene::State_DeletingDownloads ||
          seen.shellState == CShellScene::State_ResettingDownloads) {
        deleting = true;
      } else if (deleting && gone.empty() && seen.shellState == CShellScene::State_Settings) {
        for (size_t i = 0; i < parts.size(); ++i) {
          if (!std::filesystem::exists(run.Path(kParts[i]))) gone.push_back(kParts[i]);
          run.WriteFile(kParts[i], std::string(parts[i].begin(), parts[i].end()));
        }
      }
    });
    ASSERT_EQ(run.Run(script.Text()), 0);
    // The parts the song was played with went.
    EXPECT_EQ(gone, (std::vector<std::string>{"65g.sng", "65h.sng", "65i.sng"}));
    // Chosen again: the song was missing its parts when last looked at, so
    // the game scene set out to download; the files were found and read.
    const Seen* download = nullptr;
    for (const Seen& seen : run.Frames()) {
      if (download == nullptr && seen.rootState == RootState_Game && seen.time > 40000) download = &seen;
    }
    ASSERT_NE(download, nullptr);
    EXPECT_EQ(download->gameState, static_cast<u32>(GameState_Download));
    const Seen& end = run.Frames().back();
    EXPECT_EQ(end.rootState, RootState_Game);
    EXPECT_EQ(end.gameState, static_cast<u32>(GameState_Loading));
    EXPECT_EQ(end.currentSong, 101u);
    EXPECT_GE(end.phase, static_cast<u32>(SongPhase_Ready));

    // Restarted over the save files the deletion left: the song is on the
    // device and plays from its files.
    playthrough::Script again;
    again.Close(playthrough::AddWayToTheDemoSong(&again) + 4000);
    run.OnFrame(nullptr);
    ASSERT_EQ(run.Run(again.Text()), 0);
    const Seen& restarted = run.Frames().back();
    EXPECT_EQ(restarted.rootState, RootState_Game);
    EXPECT_EQ(restarted.gameState, static_cast<u32>(GameState_Loading));
    EXPECT_EQ(restarted.songReady, 1);
    EXPECT_GE(restarted.phase, static_cast<u32>(SongPhase_Ready));
  }
}

}  // namespace
