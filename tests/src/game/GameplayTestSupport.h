#pragma once
// Shared pieces of the gameplay tests: a builder of the two chart tracks, a
// media player that records what the gameplay asks of it and answers with a
// scripted track position, a view that records the display calls and keeps
// a rock meter, and a fixture that puts the singletons in place on a fixed
// clock (nothing reads real time).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ChartBuilder.h"
#include "CGameConfig.h"
#include "CGameplay.h"
#include "CMedia.h"
#include "CPlayerStats.h"
#include "DataTestSupport.h"
#include "CRockMeter.h"
#include "ICGameplayView.h"
#include "ICMediaPlayer.h"
#include "TestApp.h"

namespace gameplaytest {

// A media player that plays nothing: it hands out handles and records calls.
class CFakeMediaPlayer : public ICMediaPlayer {
 public:
  struct Played {
    CMedia* media;
    u8 loop;
    u8 priority;
    u32 handle;
  };
  struct Param {
    u32 handle;
    u32 id;
    u32 value;
  };

  void SetSoundEnabled(bool on) override { m_soundOn = on; }
  void SetVibrationEnabled(bool on) override { m_vibrationOn = on; }
  void SetVolume(u8) override {}
  bool IsSoundEnabled() override { return m_soundOn; }
  bool IsVibrationEnabled() override { return m_vibrationOn; }
  u8 GetVolume() override { return 10; }
  bool CanSetSoundParameter(u32) override { return true; }
  bool CanSetListenerParameter(u32) override { return false; }
  bool CanGetSoundParameter(u32) override { return true; }
  bool CanGetListenerParameter(u32) override { return false; }
  bool SetSoundParameter(u32 handle, u32 id, u32 value) override {
    m_params.push_back({handle, id, value});
    return true;
  }
  bool SetListenerParameter(u32, u32) override { return false; }
  bool SetSound3dParameter(u32, u32, Fixed) override { return false; }
  bool SetListener3dParameter(u32, Fixed) override { return false; }
  bool SetSoundVector(u32, u32, const Fixed*, u32) override { return false; }
  bool SetListenerVector(u32, const Fixed*, u32) override { return false; }
  // Parameter 4 of any playing sound: the scripted position.
  bool GetSoundParameter(u32 handle, u32 id, u32* out) override;
  bool GetListenerParameter(u32, u32*) override { return false; }
  bool GetSound3dParameter(u32, u32, Fixed*) override { return false; }
  bool GetListener3dParameter(u32, Fixed*) override { return false; }
  bool GetSoundVector(u32, u32, Fixed*, u32) override { return false; }
  bool GetListenerVector(u32, Fixed*, u32) override { return false; }
  // Started and not stopped since (any such sound for handle 0).
  bool IsSoundPlaying(u32 handle) override;
  bool IsSoundPaused(u32) override { return false; }
  bool IsVibrating(u32) override { return false; }
  bool IsVibrationPaused(u32) override { return false; }
  u32 PlaySound(CMedia* data, u8 loop, u8 priority) override;
  void StopSound(u32 handle) override;
  void PauseSound(u32) override {}
  void ResumeSound(u32) override {}
  u32 Vibrate(u32 durationMs, u8) override {
    m_vibrations.push_back(durationMs);
    return 1;
  }
  void StopVibration(u32) override {}
  void PauseVibration(u32) override {}
  void ResumeVibration(u32) override {}
  void Suspend() override {}
  void Resume() override {}
  void Tick(u32) override {}

  // The sounds started with a given media, in order.
  u32 CountPlayed(const CMedia* media) const;
  // The gain (parameter 0) last given to a handle; -1 when none was.
  i32 LastGain(u32 handle) const;

  bool m_soundOn = true;
  bool m_vibrationOn = false;
  bool m_positionKnown = true;  // false: position queries fail
  u32 m_position = 0;           // what parameter 4 answers
  u32 m_nextHandle = 100;
  std::vector<Played> m_played;
  std::vector<Param> m_params;
  std::vector<u32> m_stopped;
  std::vector<u32> m_vibrations;
  std::vector<u32> m_live;      // the handles started and not stopped
};

// Device services with sound supported (the data tests' own), whose sound
// support a test can take away, and whose audio can be a smartphone's
// (sounds and vibrations at the same time).
class CSoundCore : public datatest::CTestCore {
 public:
  void SetSoundSupported(bool on) { m_soundSupported = on; }
  void SetSmartphoneAudio(bool on) { m_smartphoneAudio = on; }
};

// A WAVE track of the given length (8 kHz mono, a square wave of the
// level), loaded as the archive's sounds are.
std::unique_ptr<CMedia> WaveTrack(u32 ms, i16 level);

// Writes the plan's two chart blobs into header and notes (which must
// outlive the game's use of them), hands them to the game, parses the chart,
// arms its grid and resets the per-song state.
void LoadChart(CGameplay& game, const ChartPlan& plan, Bytes* header, Bytes* notes);

// Records the display calls as short texts ("rock+", "msg 4 -1", "flame 1 9
// -1", ...) and keeps a rock meter fed by UpdateRockMeter. Lane buttons are
// recorded as their last animation only.
class CRecordingView : public ICGameplayView {
 public:
  void UpdateRockMeter(bool hit) override;
  void ShowMessage(i32 line1, i32 line2) override;
  void SetStarPowerMeter(i32 value) override;
  void UpdateMultiplier(bool show) override;
  void StarPowerOn() override { m_calls.push_back("sp on"); }
  void StarPowerOff() override { m_calls.push_back("sp off"); }
  void PlayLaneFlame(u32 lane, u32 animation, i32 timingLane) override;
  void PlayLaneButton(u32 lane, u32 animation) override { m_buttons[lane] = static_cast<i32>(animation); }
  void AdvanceLaneButton(u32, i32) override {}
  void LaneStarBurst(u32 lane, u32 particles, i32 meter) override;
  void RestartStarPowerFx() override { m_calls.push_back("sp fx"); }

  u32 Count(const std::string& call) const;
  void Clear() { m_calls.clear(); }

  std::vector<std::string> m_calls;
  CRockMeter m_rockMeter;
  i32 m_buttons[kLaneCount] = {-1, -1, -1, -1};
};

// An application with its singleton table, the player statistics, the
// configuration object, device services, the recording media player and
// view, and a gameplay object with its sounds set to distinct media.
class GameplayTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Parses the chart, arms its grid, resets the per-song state and forgets
  // the view's calls.
  void Load(const ChartPlan& plan);
  // Puts the clock on a tick (through the song time), without judging.
  void SetTick(i32 tick);
  // One keypad press of a lane's first key (lane 3: key 7) in an update
  // whose clock stands at m_tick: input read, key up, input read again.
  void Tap(u32 lane);
  // Holds or lets go of a lane's first key and reads the input once.
  void Hold(u32 lane, bool down);
  // The grid byte of a lane and tick.
  u8 Byte(u32 lane, i32 tick) const { return m_game->m_chart.At(lane, tick); }
  void SetCheat(u32 cheat, bool on) { m_config->m_cheats[cheat] = on ? 1 : 0; }

  std::unique_ptr<CTestApp> m_app;
  std::unique_ptr<CGameConfig> m_config;
  std::unique_ptr<CSoundCore> m_core;
  CFakeMediaPlayer* m_player = nullptr;  // owned by the singleton table
  CPlayerStats* m_stats = nullptr;
  CRecordingView m_view;
  std::unique_ptr<CGameplay> m_game;
  Bytes m_header;
  Bytes m_notes;
  CMedia m_sounds[8];  // miss, phrase, ready, on, on2, off, main, instrument
};

}  // namespace gameplaytest
