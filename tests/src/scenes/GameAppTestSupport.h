#pragma once
// The application object's test fixture: the headless host with a data
// folder of its own per test (STRUMVALE_DATA_DIR), device services that
// record what they are asked, and the game's archive written by bigpack.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "BigPack.h"
#include "CGameApp.h"
#include "DataTestSupport.h"
#include "HeadlessHostTest.h"
#include "SceneTestSupport.h"
#include "SongTestSupport.h"
#include "SvTypes.h"

class CRegistry;
class ICMediaPlayer;

namespace scenetest {

// The archive keys of the three menu sounds.
constexpr u32 kMenuSoundIds[] = {0x09000254, 0x09000274, 0x090002A8};

// The songs of the built-in song list, and the list (little-endian records,
// as the archive holds it).
constexpr u32 kBuiltInSongIds[] = {11, 12};
std::vector<u8> BuiltInSongList();

// Two locales ("en", "de"), the three menu sounds (a few samples each; the
// fourth byte of sound i is 0x10 * (i + 1)), the built-in song list, and
// plain blocks where the graphics look for their compiled span programs
// (the memory device draws without them; a missing resource would be an
// assertion).
bigpack::Archive GameArchive();

// Device services that record the exits and the orientations asked for.
class CRecordingCore : public datatest::CTestCore {
 public:
  bool SetOrientation(i32 orientation) override {
    m_orientations.push_back(orientation);
    return true;
  }
  void SetSoftkeysEnabled(bool on) { m_softkeysEnabled = on; }
  void SetSoundSupported(bool on) { m_soundSupported = on; }
  std::vector<i32> m_orientations;
};

class GameAppTest : public HeadlessHostTest {
 protected:
  explicit GameAppTest(const char* dirPattern = "/tmp/sv-game-app-XXXXXX") : HeadlessHostTest(dirPattern) {}

  void SetUp() override;
  // Deletes the application; no assertion may be left unexpected.
  void TearDown() override;

  void WriteFile(const std::string& name, const std::string& bytes) const;
  std::vector<u8> ReadFile(const std::string& name) const;
  // Removes every file of the data folder (between runs of one test).
  void ClearDataFolder() const;
  void WriteArchive(const bigpack::Archive& archive) const;
  // The game's archive, a started application and, with scenes, the
  // stand-in scenes in place of the real ones.
  void StartApp(bool scenes = true);
  // EventId_AppStart as the shell hands it over, then the first tick (the
  // start's own frame step runs before the executor is running).
  void Begin();
  // prefs.dat as the options would save it.
  void WritePrefs(u8 volume, u8 orientation, i32 locale);
  ICMediaPlayer* Player() const;
  // A key-map group (or the executable registry) of the executor.
  CRegistry* Group(u32 handle) const;

  std::unique_ptr<CRecordingCore> m_core;
  std::unique_ptr<CGameApp> m_app;
  CTestRootNode* m_root = nullptr;  // owned by the application
  SceneLog m_log;
};

}  // namespace scenetest
