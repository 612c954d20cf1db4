/*
 * CFakeMediaPlayer records plays, stops and handles without making sound. CRecordingView logs each
 * view call as a short string while still driving a rock meter. GameplayTest builds a CGameplay
 * over the player stats, numbered test sounds and that view. WaveTrack and LoadChart make the
 * inputs: a decoded WAVE clip and a parsed, armed chart.
 */
#include "GameplayTestSupport.h"

#include <algorithm>

#include "CAppProperties.h"
#include "CArrayInputStream.h"
#include "CArrayOutputStream.h"

namespace gameplaytest {

// ---------------------------------------------------------------------------

bool CFakeMediaPlayer::GetSoundParameter(u32 handle, u32 id, u32* out) {
  *out = 0;
  // Only parameter 4, the position, is answered, and only once m_positionKnown is set; it is
  // reported for any nonzero handle. *out is zeroed first, so it reads 0 on failure.
  if (handle == 0 || id != 4 || !m_positionKnown) return false;
  *out = m_position;
  return true;
}

u32 CFakeMediaPlayer::PlaySound(CMedia* data, u8 loop, u8 priority) {
  // With sound off or no data, nothing is recorded and 0 is returned.
  if (!m_soundOn || data == nullptr) return 0;
  const u32 handle = m_nextHandle++;
  m_played.push_back({data, loop, priority, handle});
  m_live.push_back(handle);
  return handle;
}

void CFakeMediaPlayer::StopSound(u32 handle) {
  m_stopped.push_back(handle);
  // Every stop is recorded, even of unknown handles. Handle 0 removes all live handles, and in
  // IsSoundPlaying it asks whether any sound is live.
  std::erase_if(m_live, [handle](u32 live) { return handle == 0 || live == handle; });
}

bool CFakeMediaPlayer::IsSoundPlaying(u32 handle) {
  return std::ranges::any_of(m_live, [handle](u32 live) { return handle == 0 || live == handle; });
}

u32 CFakeMediaPlayer::CountPlayed(const CMedia* media) const {
  u32 n = 0;
  for (const Played& p : m_played) n += p.media == media ? 1 : 0;
  return n;
}

i32 CFakeMediaPlayer::LastGain(u32 handle) const {
  i32 gain = -1;
  for (const Param& p : m_params) {
    // Later entries overwrite earlier ones, so this is the last parameter-0 value recorded for the
    // handle, or -1 if there is none.
    if (p.handle == handle && p.id == 0) gain = static_cast<i32>(p.value);
  }
  return gain;
}

// ---------------------------------------------------------------------------

void CRecordingView::UpdateRockMeter(bool hit) {
  // The meter is updated as well as the log, so its state follows the calls.
  m_calls.push_back(hit ? "rock+" : "rock-");
  if (hit) {
    m_rockMeter.Hit();
  } else {
    m_rockMeter.Miss();
  }
}

void CRecordingView::ShowMessage(i32 line1, i32 line2) {
  m_calls.push_back("msg " + std::to_string(line1) + " " + std::to_string(line2));
}

void CRecordingView::SetStarPowerMeter(i32 value) { m_calls.push_back("meter " + std::to_string(value)); }

void CRecordingView::UpdateMultiplier(bool show) { m_calls.push_back(show ? "mult+" : "mult-"); }

void CRecordingView::PlayLaneFlame(u32 lane, u32 animation, i32 timingLane) {
  m_calls.push_back("flame " + std::to_string(lane) + " " + std::to_string(animation) + " " +
                    std::to_string(timingLane));
}

void CRecordingView::LaneStarBurst(u32 lane, u32 particles, i32 meter) {
  m_calls.push_back("burst " + std::to_string(lane) + " " + std::to_string(particles) + " " + std::to_string(meter));
}

u32 CRecordingView::Count(const std::string& call) const {
  u32 n = 0;
  for (const std::string& c : m_calls) n += c == call ? 1 : 0;
  return n;
}

// ---------------------------------------------------------------------------

void GameplayTest::SetUp() {
  m_app = std::make_unique<CTestApp>();
  ASSERT_EQ(m_app->Init(), 0);
  m_config = std::make_unique<CGameConfig>();
  m_core = std::make_unique<CSoundCore>();
  m_player = new CFakeMediaPlayer();
  m_stats = CPlayerStats::GetInstance();
  ASSERT_NE(m_stats, nullptr);
  ASSERT_NE(CAppProperties::GetInstance(), nullptr);
  // Sounds 0 to 5 serve as the stats' effect sounds and 6 and 7 as the game's main and instrument
  // tracks, all owned by the fixture.
  m_stats->m_sndMiss = &m_sounds[0];
  m_stats->m_sndPhraseDone = &m_sounds[1];
  m_stats->m_sndStarPowerReady = &m_sounds[2];
  m_stats->m_sndStarPowerOn = &m_sounds[3];
  m_stats->m_sndStarPowerOn2 = &m_sounds[4];
  m_stats->m_sndStarPowerOff = &m_sounds[5];
  m_game = std::make_unique<CGameplay>(*m_stats);
  m_game->SetView(&m_view);
  m_game->m_mainTrack = &m_sounds[6];
  m_game->m_instrumentTrack = &m_sounds[7];
}

void GameplayTest::TearDown() {
  m_game.reset();
  // The statistics must not outlive the test's sounds.
  if (m_stats != nullptr) {
    m_stats->m_sndMiss = m_stats->m_sndPhraseDone = m_stats->m_sndStarPowerReady = nullptr;
    m_stats->m_sndStarPowerOn = m_stats->m_sndStarPowerOn2 = m_stats->m_sndStarPowerOff = nullptr;
  }
  m_core.reset();
  m_config.reset();
  m_app.reset();
}

std::unique_ptr<CMedia> WaveTrack(u32 ms, i16 level) {
  // Eight 16-bit mono samples per millisecond at 8000 Hz: 8000 ms gives 64000 samples and 128000
  // data bytes after the header.
  const u32 samples = ms * 8;
  std::vector<u8> bytes(CMedia::kWaveHeaderBytes + samples * 2);
  CArrayOutputStream out;
  out.Open(bytes.data(), static_cast<u32>(bytes.size()));
  out.SetByteSwap(false);
  CMedia::WriteWaveHeader(&out, 1, 16, 8000, samples * 2);
  // A square wave of 8 samples at +level then 8 at -level, a 16-sample period, which is 500 Hz.
  for (u32 i = 0; i < samples; ++i) out.WriteInt16(static_cast<i16>(i % 16 < 8 ? level : -level));
  out.Close();
  CArrayInputStream in;
  in.Open(bytes.data(), static_cast<u32>(bytes.size()));
  auto media = std::make_unique<CMedia>();
  // EXPECT rather than ASSERT, since gtest's ASSERT needs a void function; a failed load still
  // returns the media.
  EXPECT_TRUE(media->Load(&in, MimeKey_Wave));
  return media;
}

// The blobs go into the caller's buffers, not locals, so the pointers given to SetChartBlobs stay
// valid after return. Parsing, arming the note grid and resetting play state follow in that order.
void LoadChart(CGameplay& game, const ChartPlan& plan, Bytes* header, Bytes* notes) {
  *header = plan.Header();
  *notes = plan.Notes();
  game.SetChartBlobs(header->data(), static_cast<u32>(header->size()), notes->data(), static_cast<u32>(notes->size()));
  ASSERT_TRUE(game.ParseChart());
  game.ArmNoteGrid();
  game.ResetPlayState();
}

void GameplayTest::Load(const ChartPlan& plan) {
  LoadChart(*m_game, plan, &m_header, &m_notes);
  m_view.Clear();
}

void GameplayTest::SetTick(i32 tick) { m_game->m_tick = tick; }

void GameplayTest::Hold(u32 lane, bool down) {
  // Lanes below kLaneCount - 1 map to keypad key lane + 1, so lane 0 is key 1, and the last lane
  // maps to key 7. Each change is read at once by a 50 ms input update.
  m_game->SetKeypadKey(lane < kLaneCount - 1 ? lane + 1 : 7, down);
  m_game->ReadLaneInput(50);
}

void GameplayTest::Tap(u32 lane) {
  Hold(lane, true);
  Hold(lane, false);
}

}  // namespace gameplaytest
