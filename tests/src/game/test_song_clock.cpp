// The song clock: ticks from the tempo map, the end of the chart, the hold
// on the instrument track's position (against the recording player and
// against the platform's media player mixing real tracks on the headless
// host's wave-out device in virtual time), and the song tracks.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "CMediaPlayer.h"
#include "GameplayTestSupport.h"
#include "HeadlessHostTest.h"
#include "HostWaveOut.h"

namespace gameplaytest {
namespace {

class SongClockTest : public GameplayTest {
 protected:
  // A chart of `beats` beats at the given tempos, clock at 0, sound off so
  // that the clock runs on the frame time alone.
  void LoadTempos(u32 beats, std::vector<u32> tempos, std::vector<u32> beatTempo) {
    ChartPlan plan;
    plan.beats = beats;
    plan.tempos = std::move(tempos);
    plan.beatTempo = std::move(beatTempo);
    Load(plan);
    m_player->m_soundOn = false;
  }
};

TEST_F(SongClockTest, TicksFollowTheTempoMap) {
  // Beat 0: 500 ms, beat 1: 250 ms, beat 2: 2000 ms, then tempo 0 again.
  LoadTempos(8, {500000, 250000, 2000000}, {0, 1, 2});
  struct Step {
    i32 toMs;
    i32 tick;
    i32 beat;
    u32 usPerBeat;
  };
  const Step steps[] = {
      {0, 0, 0, 500000},       {50, 4, 0, 500000},     // 4.8 ticks
      {499, 47, 0, 500000},    {500, 48, 1, 250000},   // beat 1 starts
      {600, 67, 1, 250000},                            // 48 + 100 x 48 / 250
      {750, 96, 2, 2000000},   {2250, 132, 2, 2000000},  // 1500 ms into a long beat: the halved sum
      {2750, 144, 3, 500000},  {2760, 144, 3, 500000},   // 10 ms: 0.96 of a tick
      {2761, 145, 3, 500000},
  };
  i32 tick = 0;
  for (const Step& s : steps) {
    const i32 advanced = m_game->AdvanceSongClock(s.toMs - m_game->m_songMs);
    EXPECT_EQ(m_game->m_songMs, s.toMs);
    EXPECT_EQ(m_game->m_tick, s.tick) << s.toMs;
    EXPECT_EQ(advanced, s.tick - tick) << s.toMs;
    EXPECT_EQ(m_game->m_beat, s.beat) << s.toMs;
    EXPECT_EQ(m_game->m_usPerBeat, s.usPerBeat) << s.toMs;
    EXPECT_LT(m_game->m_tickFraction, 0x10000);
    tick = s.tick;
  }
}

TEST_F(SongClockTest, TheChartEndsOneBeatAfterItsLastBeat) {
  LoadTempos(2, {500000}, {});  // the end tick is 3 x 48 = 144, at 1500 ms
  m_game->AdvanceSongClock(1490);
  EXPECT_EQ(m_game->m_tick, 143);
  m_game->AdvanceSongClock(10);
  EXPECT_EQ(m_game->m_tick, 144);
  EXPECT_EQ(m_stats->m_songEndState, SongEnd_Playing);
  // The first update in which one more whole tick would pass the end.
  EXPECT_EQ(m_game->AdvanceSongClock(11), 0);
  EXPECT_EQ(m_game->m_tick, 144);
  EXPECT_EQ(m_stats->m_songEndState, SongEnd_Completed);
  // However long the song time runs on, the tick stays.
  for (i32 ms : {400, 2000, 60000}) {
    EXPECT_EQ(m_game->AdvanceSongClock(ms), 0);
    EXPECT_EQ(m_game->m_tick, 144);
  }
}

TEST_F(SongClockTest, NegativeSongTimeAndAnEmptyChartStandStill) {
  LoadTempos(4, {500000}, {});
  m_game->m_songMs = -100;
  EXPECT_EQ(m_game->AdvanceSongClock(50), 0);
  EXPECT_EQ(m_game->m_songMs, -50);
  EXPECT_EQ(m_game->m_tick, 0);
  EXPECT_EQ(m_game->AdvanceSongClock(100), 4);

  CGameplay empty(*m_stats);
  EXPECT_EQ(empty.AdvanceSongClock(1000), 0);
  EXPECT_EQ(empty.m_tick, 0);
}

TEST_F(SongClockTest, EveryUpdateSamplesTheMultiplierFromTheBeatStart) {
  LoadTempos(4, {500000}, {});
  m_stats->m_multiplier = 2;
  m_game->AdvanceSongClock(50);   // ticks 1..4
  EXPECT_EQ(m_stats->m_tickCount, 4u);
  m_game->AdvanceSongClock(50);   // ticks 1..9 again
  EXPECT_EQ(m_stats->m_tickCount, 13u);
  EXPECT_EQ(m_stats->m_multiplierSum, 26u);
}

TEST_F(SongClockTest, TheSongTimeIsHeldToTheInstrumentTrack) {
  struct Case {
    const char* what;
    bool soundOn, supported, known;
    u32 position;
    i32 syncOffset;
    i32 songMsAfter;
    bool advanced;
  };
  // The song time stands at 1000 ms and the update brings 50 ms.
  const Case cases[] = {
      {"track ahead: catch up at once", true, true, true, 1200, 0, 1200, true},
      {"track level", true, true, true, 1050, 0, 1050, true},
      {"track behind: wait", true, true, true, 1030, 0, 1000, false},
      {"offset makes the track look behind", true, true, true, 1060, 20, 1000, false},
      {"offset makes the track look ahead", true, true, true, 1060, -20, 1080, true},
      {"position 0: no hold", true, true, true, 0, 0, 1050, true},
      {"query fails: no hold", true, true, false, 1200, 0, 1050, true},
      {"sound off: no hold", false, true, true, 1200, 0, 1050, true},
      {"device without sound: no hold", true, false, true, 1200, 0, 1050, true},
  };
  for (const Case& c : cases) {
    LoadTempos(16, {500000}, {});
    m_player->m_soundOn = true;
    m_player->m_positionKnown = true;
    m_player->m_position = 0;
    m_game->KeepTracksPlaying();
    ASSERT_NE(m_game->m_instrumentSound, 0u);
    m_game->AdvanceSongClock(1000);
    m_player->m_soundOn = c.soundOn;
    m_core->SetSoundSupported(c.supported);
    m_player->m_positionKnown = c.known;
    m_player->m_position = c.position;
    m_stats->m_syncOffsetMs = c.syncOffset;
    const i32 tickBefore = m_game->m_tick;
    const i32 advanced = m_game->AdvanceSongClock(50);
    EXPECT_EQ(m_game->m_songMs, c.songMsAfter) << c.what;
    EXPECT_EQ(advanced > 0, c.advanced) << c.what;
    EXPECT_EQ(m_game->m_tick, tickBefore + advanced) << c.what;
    m_stats->m_syncOffsetMs = 0;
    m_core->SetSoundSupported(true);
  }
}

TEST_F(SongClockTest, TracksStartOnceAndStopWhileSoundIsOff) {
  LoadTempos(4, {500000}, {});
  m_player->m_soundOn = true;
  m_game->KeepTracksPlaying();
  m_game->KeepTracksPlaying();
  ASSERT_EQ(m_player->m_played.size(), 2u);
  EXPECT_EQ(m_player->m_played[0].media, m_game->m_mainTrack);
  EXPECT_EQ(m_player->m_played[1].media, m_game->m_instrumentTrack);
  for (const auto& p : m_player->m_played) {
    EXPECT_EQ(p.loop, 0);
    EXPECT_EQ(p.priority, 0);
  }
  EXPECT_EQ(m_game->m_mainSound, m_player->m_played[0].handle);
  EXPECT_EQ(m_game->m_instrumentSound, m_player->m_played[1].handle);
  EXPECT_EQ(m_stats->m_mainTrackStarted, 1);
  EXPECT_EQ(m_stats->m_instrTrackStarted, 1);

  const u32 main = m_game->m_mainSound, instrument = m_game->m_instrumentSound;
  m_player->m_soundOn = false;
  m_game->KeepTracksPlaying();
  EXPECT_EQ(m_player->m_stopped, (std::vector<u32>{main, instrument}));
  EXPECT_EQ(m_game->m_mainSound, 0u);
  EXPECT_EQ(m_game->m_instrumentSound, 0u);
  EXPECT_EQ(m_stats->m_mainTrackStarted, 0);

  // Sound back on: the tracks start again from their beginning; a song
  // without an instrument track starts the main track alone.
  m_player->m_soundOn = true;
  m_game->m_instrumentTrack = nullptr;
  m_game->KeepTracksPlaying();
  EXPECT_EQ(m_player->m_played.size(), 3u);
  EXPECT_NE(m_game->m_mainSound, 0u);
  EXPECT_EQ(m_game->m_instrumentSound, 0u);
}

TEST_F(SongClockTest, TracksRestartAtTheSongTimeAfterAPause) {
  LoadTempos(8, {500000}, {});
  m_player->m_soundOn = true;
  m_game->KeepTracksPlaying();
  m_game->AdvanceSongClock(1234);
  const u32 oldMain = m_game->m_mainSound, oldInstrument = m_game->m_instrumentSound;

  m_game->StartTracksAtSongTime();  // started and not paused: nothing
  EXPECT_EQ(m_player->m_played.size(), 2u);

  m_stats->m_tracksPaused = 1;
  m_game->StartTracksAtSongTime();
  ASSERT_EQ(m_player->m_played.size(), 4u);
  EXPECT_EQ(m_stats->m_tracksPaused, 0);
  EXPECT_EQ(m_player->m_stopped, (std::vector<u32>{oldMain, oldInstrument}));
  ASSERT_EQ(m_player->m_params.size(), 2u);
  for (const auto& p : m_player->m_params) {
    EXPECT_EQ(p.id, 4u);
    EXPECT_EQ(p.value, 1234u);
  }
  EXPECT_EQ(m_player->m_params[0].handle, m_game->m_mainSound);
  EXPECT_EQ(m_player->m_params[1].handle, m_game->m_instrumentSound);

  // With sound off only the paused flag is cleared.
  m_player->m_soundOn = false;
  m_stats->m_tracksPaused = 1;
  m_game->StartTracksAtSongTime();
  EXPECT_EQ(m_player->m_played.size(), 4u);
  EXPECT_EQ(m_stats->m_tracksPaused, 0);
}

// ---- the platform's media player ---------------------------------------------

// The gameplay over the binding's media player on the headless host: the
// wave-out device plays its buffers against the virtual clock and the
// player mixes the tracks into them ahead of it, and the instrument track's
// position is what the device has played of it: the track as heard.
class PlayerClockTest : public HeadlessHostTest {
 protected:
  PlayerClockTest() : HeadlessHostTest("/tmp/sv-clock-XXXXXX") {}

  void SetUp() override {
    HeadlessHostTest::SetUp();
    if (HasFatalFailure()) return;
    m_app = std::make_unique<CTestApp>();
    ASSERT_EQ(m_app->Init(), 0);
    m_config = std::make_unique<CGameConfig>();
    m_core = std::make_unique<CSoundCore>();
    m_player = dynamic_cast<CMediaPlayer*>(ICMediaPlayer::GetInstance());
    ASSERT_NE(m_player, nullptr);
    m_player->SetSoundEnabled(true);
    m_player->SetVolume(10);
    m_stats = CPlayerStats::GetInstance();
    ASSERT_NE(m_stats, nullptr);
    m_main = WaveTrack(8000, 1000);
    m_instrument = WaveTrack(8000, 500);
    m_game = std::make_unique<CGameplay>(*m_stats);
    m_game->m_mainTrack = m_main.get();
    m_game->m_instrumentTrack = m_instrument.get();
    ChartPlan plan;  // 16 beats at 120 a minute
    plan.beats = 16;
    LoadChart(*m_game, plan, &m_header, &m_notes);
  }

  void TearDown() override {
    m_game.reset();
    delete m_player;  // closes the device before the tracks and the host go
    m_player = nullptr;
    m_main.reset();
    m_instrument.reset();
    m_core.reset();
    m_config.reset();
    m_app.reset();
    HeadlessHostTest::TearDown();
  }

  // Lets ms of virtual time pass: Sleep returns once the device has played
  // what fell due, so the mixer stands still again.
  void Pass(u32 ms) {
    const u64 before = HostWaveOutPlayedBytes();
    Sleep(ms);
    ASSERT_GE(HostWaveOutPlayedBytes(), before + ms * 16);
  }

  u32 InstrumentMs() {
    u32 ms = 0;
    EXPECT_TRUE(m_player->GetSoundParameter(m_game->m_instrumentSound, 4, &ms));
    return ms;
  }

  std::unique_ptr<CTestApp> m_app;
  std::unique_ptr<CGameConfig> m_config;
  std::unique_ptr<CSoundCore> m_core;
  CMediaPlayer* m_player = nullptr;
  CPlayerStats* m_stats = nullptr;
  std::unique_ptr<CMedia> m_main;
  std::unique_ptr<CMedia> m_instrument;
  std::unique_ptr<CGameplay> m_game;
  Bytes m_header;
  Bytes m_notes;
};

TEST_F(PlayerClockTest, TheSongTimeFollowsTheInstrumentTrackAsItIsHeard) {
  m_player->Tick(50);  // the output opens, two buffers of silence queued
  m_game->KeepTracksPlaying();
  ASSERT_NE(m_game->m_mainSound, 0u);
  ASSERT_NE(m_game->m_instrumentSound, 0u);
  ASSERT_TRUE(m_player->IsSoundPlaying(m_game->m_instrumentSound));

  // Frames of 50 ms in step with the virtual clock. The mixer takes the
  // track into the buffer it queues behind the one playing, so the track is
  // heard from 160 ms on; until then its position is 0 and the clock runs
  // on the frame time. The song time then waits for the sound to reach it,
  // meets it, and from there on it is the track's position, moving a
  // frame's time at every update.
  i32 lastSongMs = 0;
  bool met = false;
  for (int frame = 0; frame < 60; ++frame) {
    ASSERT_NO_FATAL_FAILURE(Pass(50));
    const i32 track = static_cast<i32>(InstrumentMs());
    m_game->AdvanceSongClock(50);
    const i32 songMs = m_game->m_songMs;
    if (track == 0) {
      EXPECT_EQ(songMs, lastSongMs + 50) << frame;
    } else if (songMs != track) {
      EXPECT_FALSE(met) << frame << ": left the track";
      EXPECT_EQ(songMs, lastSongMs) << frame << ": waits for the sound";
    } else {
      if (met) {
        EXPECT_EQ(songMs, lastSongMs + 50) << frame;
      }
      met = true;
    }
    EXPECT_EQ(m_game->m_tick, songMs * 48 / 500) << frame;  // 500 ms a beat
    lastSongMs = songMs;
  }
  EXPECT_TRUE(met);
  // Three seconds played, the track heard for all but the first 160 ms.
  EXPECT_EQ(lastSongMs, 3000 - 160);

  // An update that claims more time than has passed is held to the track;
  // one that brings too little catches up with it in one step.
  ASSERT_NO_FATAL_FAILURE(Pass(50));
  m_game->AdvanceSongClock(400);
  EXPECT_LE(m_game->m_songMs, static_cast<i32>(InstrumentMs()));
  ASSERT_NO_FATAL_FAILURE(Pass(400));
  m_game->AdvanceSongClock(10);
  EXPECT_EQ(m_game->m_songMs, static_cast<i32>(InstrumentMs()));
  // A sync offset keeps the song time that much behind the track.
  m_stats->m_syncOffsetMs = 30;
  ASSERT_NO_FATAL_FAILURE(Pass(200));
  m_game->AdvanceSongClock(10);
  EXPECT_EQ(m_game->m_songMs + 30, static_cast<i32>(InstrumentMs()));
  m_stats->m_syncOffsetMs = 0;
}

}  // namespace
}  // namespace gameplaytest
