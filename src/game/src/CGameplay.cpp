/*
 * Runs the song side of play. It finds the loaded song's tracks and chart blobs, parses the chart
 * into CPlayerStats, and keeps a clock in milliseconds and grid ticks held to the instrument
 * track. It also starts or restarts the tracks and fades the instrument track out on mistakes and
 * back in on hits. ResetPlayState clears the per-song state; RunPlayStep then runs once per
 * update. All output goes through the view, which falls back to a do-nothing view so it is never
 * null.
 */
#include "CGameplay.h"

#include "CApp.h"
#include "CAppProperties.h"
#include "CCore.h"
#include "CGameConfig.h"
#include "CMathFixed.h"
#include "CPlayerStats.h"
#include "CResource.h"
#include "CResourceManager.h"
#include "CSong.h"
#include "CSongListMgr.h"
#include "Debug.h"
#include "ICMediaPlayer.h"

namespace {

// Media-player sound parameters.
constexpr u32 kParamGain = 0;
// Parameter ids for the media player's sound parameters: the gain (0..100 here) and the play
// position in milliseconds.
constexpr u32 kParamPositionMs = 4;

// The view used while the node has given none: shows nothing.
class CNoGameplayView final : public ICGameplayView {
 public:
  void UpdateRockMeter(bool) override {}
  void ShowMessage(i32, i32) override {}
  void SetStarPowerMeter(i32) override {}
  void UpdateMultiplier(bool) override {}
  void StarPowerOn() override {}
  void StarPowerOff() override {}
  void PlayLaneFlame(u32, u32, i32) override {}
  void PlayLaneButton(u32, u32) override {}
  void AdvanceLaneButton(u32, i32) override {}
  void LaneStarBurst(u32, u32, i32) override {}
  void RestartStarPowerFx() override {}
};

// SetView(NULL) falls back to this shared view, so m_pView needs no null checks.
CNoGameplayView s_noView;

// The sound a registered track holds, without taking a reference (the
// song's media keeps the track until it is released).
CMedia* TrackMedia(u32 handle) {
  CResourceManager* manager = CApp::GetResourceManager();
  CResource* resource = nullptr;
  // Handle 0, no resource manager or an unknown handle all give NULL; a NULL instrument track
  // means none is started.
  if (handle == 0 || manager == nullptr || !manager->FindResource(handle, &resource) || resource == nullptr) {
    return nullptr;
  }
  return static_cast<CMedia*>(resource->GetObject());
}

}  // namespace

CGameplay::CGameplay(CPlayerStats& stats) : m_stats(stats), m_pView(&s_noView) {
  const CAppProperties* props = CAppProperties::GetInstance();
  m_touchscreen = props != nullptr && props->GetBool("Vex-Touchscreen") ? 1 : 0;
}

CGameplay::~CGameplay() = default;

void CGameplay::SetView(ICGameplayView* view) { m_pView = view != nullptr ? view : &s_noView; }

bool CGameplay::IsCheatOn(u32 cheat) const {
  const CGameConfig* config = CGameConfig::GetInstance();
  return config != nullptr && cheat < Cheat_Count && config->m_cheats[cheat] != 0;
}

void CGameplay::PlayEffect(CMedia* sound) {
  ICMediaPlayer* player = ICMediaPlayer::Find();
  if (player != nullptr) player->PlaySound(sound, 0, 255);
}

// ---------------------------------------------------------------------------
// Chart and song clock

u32 CGameplay::LoadSongData() {
  CSongListMgr* list = CSongListMgr::GetInstance();
  const u32 mediaMode = list != nullptr ? list->GetMediaMode() : 0;
  m_pSong = list != nullptr ? list->GetLoadedHistorySong() : nullptr;
  const CSongMedia* media = m_pSong != nullptr ? m_pSong->GetMedia() : nullptr;
  if (media == nullptr) {
    ASSERT_NOT_REACHED();
    return mediaMode;
  }
  m_mainTrack = TrackMedia(media->m_mainTrackHandle);
  // The instrument track is looked up only in media mode 2. Without it there is no instrument
  // sound, so AdvanceSongClock lets the clock run free.
  m_instrumentTrack = mediaMode == 2 ? TrackMedia(media->m_instrumentTrackHandle) : nullptr;
  // The main notes blob serves as the chart header and the instrument notes blob as the note list;
  // only pointers are kept, so the song's media must outlive ParseChart.
  SetChartBlobs(media->m_pMainNotes, media->m_mainNotesSize, media->m_pInstrumentNotes, media->m_instrumentNotesSize);
  return mediaMode;
}

void CGameplay::SetChartBlobs(const u8* header, u32 headerSize, const u8* notes, u32 notesSize) {
  m_pHeaderBlob = header;
  m_headerBlobSize = headerSize;
  m_pNotesBlob = notes;
  m_notesBlobSize = notesSize;
}

bool CGameplay::ParseChart() {
  const bool ok = m_chart.Parse(m_pHeaderBlob, m_headerBlobSize, m_pNotesBlob, m_notesBlobSize);
  // Copied even on failure, when the cleared chart gives 0.
  m_stats.m_baseScore = m_chart.m_baseScore;
  m_stats.m_rowCount = m_chart.m_rowCount;
  return ok;
}

// Returns how many ticks the song moved this update; 0 while it stands still or is before time 0.
i32 CGameplay::AdvanceSongClock(i32 dtMs) {
  if (m_chart.IsEmpty()) return 0;
  const i32 before = m_tick;
  i64 dt = dtMs;

  // Held to the instrument track: ahead of it the song time waits, behind
  // it the time catches up in one step.
  const CCore* core = CCore::GetInstance();
  ICMediaPlayer* player = ICMediaPlayer::Find();
  if (core != nullptr && core->IsSoundSupported() && player != nullptr && player->IsSoundEnabled() &&
      m_instrumentSound != 0) {
    u32 position = 0;
    // Position 0 means the track has not started, so no sync. Offset 0, song at 1000 ms, dt 16,
    // track at 1030: expected is 1016, dt becomes 30 and the song lands on 1030. With the track at
    // 1010 the update returns 0 and the song stays at 1000.
    if (player->GetSoundParameter(m_instrumentSound, kParamPositionMs, &position) && position >= 1) {
      const i64 expected = static_cast<i64>(m_songMs) + dt + m_stats.m_syncOffsetMs;
      if (expected > position) return 0;
      dt += static_cast<i64>(position) - expected;
    }
  }

  const i64 songMs = m_songMs + dt;
  m_songMs = songMs > INT32_MAX ? INT32_MAX : songMs < INT32_MIN ? INT32_MIN : static_cast<i32>(songMs);
  if (m_songMs < 0) return 0;

  // m_beat only moves forward, to the last beat that has started, and never past the last grid
  // beat.
  const i32* beatStart = m_chart.m_pBeatStartMs;
  while (m_beat < m_chart.m_gridBeats - 1 && beatStart[m_beat + 1] <= m_songMs) ++m_beat;
  const i64 msIntoBeat = static_cast<i64>(m_songMs) - beatStart[m_beat];
  m_usPerBeat = m_chart.m_pTempos[m_chart.m_pBeatTempo[m_beat]];

  // Ticks into the beat in 16.16: the milliseconds are halved until they fit
  // in 15 bits, and the beat length is divided by the same factor.
  i64 x = msIntoBeat * kTicksPerBeat;
  i64 scale = 1;
  // At 250 ms into a 500000 us beat, x is 12000 and scale stays 1, so beatMs is 500 and the
  // fraction is 24.0: 24 ticks into the beat.
  while (x >= 32768) {
    x >>= 1;
    scale <<= 1;
  }
  const i64 beatMs = m_usPerBeat / (scale * 1000);
  m_tickFraction = CMathFixed::Div(static_cast<Fixed>(x << 16), static_cast<Fixed>(beatMs << 16));

  const i32 endTick = m_chart.GetEndTick();
  // m_tick is rebuilt from the beat's first tick and counted up by the fraction's whole ticks;
  // reaching the end tick caps it there and marks the song completed.
  m_tick = m_beat * kTicksPerBeat;
  if (m_tick > endTick) {
    m_tick = endTick;
    m_stats.m_songEndState = SongEnd_Completed;
  }
  while (m_tickFraction >= 0x10000) {
    m_tickFraction -= 0x10000;
    if (m_tick >= endTick) {
      m_tick = endTick;
      m_stats.m_songEndState = SongEnd_Completed;
    } else {
      ++m_tick;
      SampleMultiplier();
    }
  }
  return m_tick - before;
}

void CGameplay::SampleMultiplier() {
  m_stats.m_multiplierSum += m_stats.m_multiplier;
  m_stats.m_tickCount += 1;
}

void CGameplay::ResetMultiplierAverage() {
  m_stats.m_multiplierSum = 0;
  m_stats.m_tickCount = 0;
}

void CGameplay::KeepTracksPlaying() {
  ICMediaPlayer* player = ICMediaPlayer::Find();
  if (player == nullptr) return;
  // With sound off, both tracks are stopped and their handles and flags cleared, so they start
  // afresh once sound is back on.
  if (!player->IsSoundEnabled()) {
    m_stats.m_mainTrackStarted = 0;
    m_stats.m_instrTrackStarted = 0;
    if (m_mainSound != 0) player->StopSound(m_mainSound);
    if (m_instrumentSound != 0) player->StopSound(m_instrumentSound);
    m_mainSound = 0;
    m_instrumentSound = 0;
    return;
  }
  // Tracks start once per song; the instrument flag is set even without an instrument track.
  if (m_stats.m_mainTrackStarted) return;
  m_mainSound = player->PlaySound(m_mainTrack, 0, 0);
  if (m_instrumentTrack != nullptr) m_instrumentSound = player->PlaySound(m_instrumentTrack, 0, 0);
  m_stats.m_mainTrackStarted = 1;
  m_stats.m_instrTrackStarted = 1;
}

void CGameplay::StartTracksAtSongTime() {
  ICMediaPlayer* player = ICMediaPlayer::Find();
  // Sound switched off during the pause stopped every sound, the tracks
  // too, while the song stood still: a track the player no longer knows
  // starts again like a paused one.
  const auto known = [player](u32 handle) {
    return handle != 0 && (player->IsSoundPlaying(handle) || player->IsSoundPaused(handle));
  };
  // A track is lost when the player neither plays nor holds it paused; the lambda runs only with a
  // player, because of the test before it.
  const bool lost = player != nullptr && m_stats.m_mainTrackStarted &&
                    (!known(m_mainSound) || (m_instrumentTrack != nullptr && !known(m_instrumentSound)));
  if (m_stats.m_mainTrackStarted && !m_stats.m_tracksPaused && !lost) return;
  if (player != nullptr && player->IsSoundEnabled()) {
    // Sounds of an earlier start must not go on beside the new ones.
    if (m_mainSound != 0) player->StopSound(m_mainSound);
    if (m_instrumentSound != 0) player->StopSound(m_instrumentSound);
    m_mainSound = player->PlaySound(m_mainTrack, 0, 0);
    m_instrumentSound = m_instrumentTrack != nullptr ? player->PlaySound(m_instrumentTrack, 0, 0) : 0;
    m_stats.m_mainTrackStarted = 1;
    m_stats.m_instrTrackStarted = 1;
    // Both tracks seek to the song time (0 before the song's start), so music and notes line up
    // after a resume.
    const u32 position = m_songMs > 0 ? static_cast<u32>(m_songMs) : 0;
    if (m_mainSound != 0) player->SetSoundParameter(m_mainSound, kParamPositionMs, position);
    if (m_instrumentSound != 0) player->SetSoundParameter(m_instrumentSound, kParamPositionMs, position);
  }
  m_stats.m_tracksPaused = 0;
}

// ---------------------------------------------------------------------------
// Instrument track mute

void CGameplay::MuteInstrumentTrack(i32 ms) {
  m_muting = 1;
  m_unmuting = 0;
  m_muteMs += ms;
}

void CGameplay::UnmuteInstrumentTrack() {
  m_unmuting = 1;
  m_muting = 0;
}

void CGameplay::UpdateInstrumentVolume(i32 dtMs) {
  if (m_muteMs < 1 && !m_unmuting) return;
  m_muteMs -= dtMs;
  if (m_muteMs < 0) m_muteMs = 0;
  // The gain is in percent: an update as long as kFadeMs moves it by 100, the whole range; half of
  // kFadeMs moves it by 50.
  const i32 step = dtMs * 100 / kFadeMs;
  if (m_muting) {
    m_instrumentGain -= step;
    if (m_instrumentGain < 1) {
      m_instrumentGain = 0;
      m_muting = 0;
    }
  } else if (m_unmuting) {
    m_instrumentGain += step;
    if (m_instrumentGain >= 100) {
      m_instrumentGain = 100;
      m_unmuting = 0;
    }
  }
  ICMediaPlayer* player = ICMediaPlayer::Find();
  if (player != nullptr && m_instrumentSound != 0) {
    player->SetSoundParameter(m_instrumentSound, kParamGain, static_cast<u32>(m_instrumentGain));
  }
}

// ---------------------------------------------------------------------------
// Per-song state and the play step

void CGameplay::ResetPlayState() {
  for (u32 lane = 0; lane < kLaneCount; ++lane) {
    m_pLaneSustains[lane] = LaneSustain{};
    m_laneState[lane] = LaneState_Up;
    m_laneFx[lane] = 0;
  }
  for (auto& row : m_keyDown) {
    for (u8& key : row) key = 0;
  }
  for (u8& pressed : m_lanePressed) pressed = 0;
  CPlayerStats& s = m_stats;
  s.m_score = 0;
  s.m_sustainScoreCarry = 0;
  s.m_multiplier = IsCheatOn(Cheat_MultiplierLock) ? kMaxMultiplier : 1;
  s.m_multiplierMeter = 0;

  m_tickFraction = 0;
  m_tick = 0;
  m_beat = 0;
  m_lateTick = m_tick;
  m_windowPassedTick = 0;
  m_songMs = 0;

  s.m_notesHit = 0;
  s.m_notesMissed = 0;
  s.m_badPresses = 0;
  s.m_rowsHit = 0;
  s.m_rowsMissed = 0;
  s.m_hitPercent = 0;
  s.m_stars = 0;
  s.m_streak = 0;
  s.m_maxStreak = 0;

  m_phraseNotesHit = 0;
  m_phrasesCompleted = 0;
  m_phrasesSeen = 0;
  s.m_starPowerActive = 0;
  s.m_starPowerUses = 0;
  m_starPowerMeter = 0;
  m_starPowerTicks = 0;
  ResetMultiplierAverage();

  m_earlyWindow = kEarlyWindow;
  m_lateWindow = kLateWindow;
  // Only instruments 1 and 2 read input on the fourth lane.
  m_fourLanes = s.m_instrument == 1 || s.m_instrument == 2 ? 1 : 0;

  s.m_mainTrackStarted = 0;
  s.m_instrTrackStarted = 0;
  s.m_tracksPaused = 0;
  m_mainSound = 0;
  m_instrumentSound = 0;
  m_muteMs = 0;
  m_instrumentGain = 100;
  m_muting = 0;
  m_unmuting = 0;

  m_gameKeyBits = 0;
  s.m_songEndState = SongEnd_Playing;
  s.m_highwayFxState = 1;
}

void CGameplay::RunPlayStep(i32 dtMs) {
  // Tracks start first so the clock can sync to the instrument sound. The late window then misses
  // passed notes and scores sustains before star power drains by the ticks moved. Input is judged
  // last, at the new tick, on notes the window has not taken.
  KeepTracksPlaying();
  UpdateInstrumentVolume(dtMs);
  const i32 ticks = AdvanceSongClock(dtMs);
  ProcessLateWindow();
  DrainStarPower(ticks);
  ReadLaneInput(dtMs);
}
