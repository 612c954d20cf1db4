// The host's wave-out stand-in (headless null device), the Windows Mobile
// media player over it, and the same player on the sdl backend.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "AudioTestSupport.h"
#include "CMediaPlayer_WinMobile.h"
#include "CVibration_WinMobile.h"
#include "Debug.h"
#include "HostScript.h"
#include "HostWaveOut.h"

#ifndef SV_AUDIO_TEST_DIR
#error "SV_AUDIO_TEST_DIR names a folder for generated files"
#endif

// SDL's start-up on a desktop keeps a D-Bus connection buffer that the D-Bus
// library never frees; it is not ours to free, so the leak checker is told.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

namespace {

std::string TempWav(const char* name) {
  std::random_device rd;
  return std::string(SV_AUDIO_TEST_DIR) + "/" + name + "-" + std::to_string(rd()) + ".wav";
}

// Waits (real time, bounded) until the device threads have played at least
// n bytes more than at `from`.
bool WaitPlayed(u64 from, u64 n) {
  for (int i = 0; i < 5000; ++i) {
    if (HostWaveOutPlayedBytes() >= from + n) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

struct Wav {
  u32 channels = 0;
  u32 rate = 0;
  u32 bits = 0;
  std::vector<i16> samples;
};

Wav ReadWav(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::vector<u8> b((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  Wav w;
  if (b.size() < 44) return w;
  auto u16at = [&](size_t o) { return static_cast<u32>(b[o] | (b[o + 1] << 8)); };
  auto u32at = [&](size_t o) { return u16at(o) | (u16at(o + 2) << 16); };
  w.channels = u16at(22);
  w.rate = u32at(24);
  w.bits = u16at(34);
  const u32 size = u32at(40);
  EXPECT_EQ(size, b.size() - 44) << "the header's data size";
  for (size_t i = 44; i + 1 < b.size(); i += 2) w.samples.push_back(static_cast<i16>(u16at(i)));
  return w;
}

struct HostFixture : ::testing::Test {
  virtual HostBackend Backend() const { return HostBackend::Headless; }
  void SetUp() override {
    AssertReset();
    HostConfig config;
    config.backend = Backend();
    ASSERT_TRUE(HostInit(config));
    HostResetVibrator();
    HostWaveOutFailWrites(0);
  }
  void TearDown() override {
    HostWaveOutSetWavPath("");
    for (const std::string& p : files) std::remove(p.c_str());
    HostShutdown();
    AssertReset();
  }
  std::string Wav(const char* name) {
    files.push_back(TempWav(name));
    HostWaveOutSetWavPath(files.back());
    return files.back();
  }
  std::vector<std::string> files;
};

// ---- the stand-in on its own -----------------------------------------------

struct Calls {
  std::vector<std::pair<UINT, WAVEHDR*>> seen;
};

void CALLBACK RecordProc(HWAVEOUT, UINT msg, DWORD_PTR instance, DWORD_PTR p1, DWORD_PTR) {
  reinterpret_cast<Calls*>(instance)->seen.emplace_back(msg, reinterpret_cast<WAVEHDR*>(p1));
}

WAVEFORMATEX MonoFormat() {
  WAVEFORMATEX f{};
  f.wFormatTag = WAVE_FORMAT_PCM;
  f.nChannels = 1;
  f.nSamplesPerSec = 8000;
  f.wBitsPerSample = 16;
  f.nBlockAlign = 2;
  f.nAvgBytesPerSec = 16000;
  return f;
}

// The device's position in a unit (TIME_SAMPLES, TIME_BYTES, TIME_MS).
DWORD Position(HWAVEOUT hwo, UINT unit) {
  MMTIME time{};
  time.wType = unit;
  EXPECT_EQ(waveOutGetPosition(hwo, &time, sizeof(time)), MMSYSERR_NOERROR);
  EXPECT_EQ(time.wType, unit);
  return time.u.cb;
}

TEST_F(HostFixture, WaveOutPlaysBuffersInOrderAtTheVolume) {
  const std::string path = Wav("standin");
  Calls calls;
  const WAVEFORMATEX format = MonoFormat();
  HWAVEOUT hwo = nullptr;
  ASSERT_EQ(waveOutOpen(&hwo, WAVE_MAPPER, &format, reinterpret_cast<DWORD_PTR>(&RecordProc),
                        reinterpret_cast<DWORD_PTR>(&calls), CALLBACK_FUNCTION),
            MMSYSERR_NOERROR);
  ASSERT_NE(hwo, nullptr);
  EXPECT_EQ(HostWaveOutOpenDevices(), 1u);
  std::vector<i16> a(160, 10000), b(160, -8000);
  WAVEHDR ha{}, hb{};
  ha.lpData = reinterpret_cast<LPSTR>(a.data());
  ha.dwBufferLength = 320;
  hb.lpData = reinterpret_cast<LPSTR>(b.data());
  hb.dwBufferLength = 320;
  EXPECT_EQ(waveOutWrite(hwo, &ha, sizeof(WAVEHDR)), WAVERR_UNPREPARED);
  ASSERT_EQ(waveOutPrepareHeader(hwo, &ha, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
  ASSERT_EQ(waveOutPrepareHeader(hwo, &hb, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
  ASSERT_EQ(waveOutSetVolume(hwo, 0x7FFF7FFF), MMSYSERR_NOERROR);
  const u64 before = HostWaveOutPlayedBytes();
  ASSERT_EQ(waveOutWrite(hwo, &ha, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
  ASSERT_EQ(waveOutWrite(hwo, &hb, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
  EXPECT_EQ(waveOutClose(hwo), WAVERR_STILLPLAYING);
  EXPECT_EQ(waveOutUnprepareHeader(hwo, &ha, sizeof(WAVEHDR)), WAVERR_STILLPLAYING);
  Sleep(40);  // virtual: 640 bytes are due, the two buffers exactly
  ASSERT_TRUE(WaitPlayed(before, 640));
  for (int i = 0; i < 1000 && calls.seen.size() < 3; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_EQ(calls.seen.size(), 3u);
  Sleep(40);  // the queue ran dry: its silence is not counted
  EXPECT_EQ(Position(hwo, TIME_BYTES), 640u);
  EXPECT_EQ(calls.seen[0].first, WOM_OPEN);
  EXPECT_EQ(calls.seen[1], std::make_pair(WOM_DONE, &ha));
  EXPECT_EQ(calls.seen[2], std::make_pair(WOM_DONE, &hb));
  EXPECT_EQ(ha.dwFlags, WHDR_PREPARED | WHDR_DONE);
  EXPECT_EQ(waveOutReset(hwo), MMSYSERR_NOERROR);
  EXPECT_EQ(waveOutUnprepareHeader(hwo, &ha, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
  EXPECT_EQ(waveOutClose(hwo), MMSYSERR_NOERROR);
  EXPECT_EQ(calls.seen.back().first, WOM_CLOSE);
  EXPECT_EQ(HostWaveOutOpenDevices(), 0u);
  EXPECT_EQ(waveOutWrite(hwo, &ha, sizeof(WAVEHDR)), MMSYSERR_INVALHANDLE);

  const ::Wav w = ReadWav(path);
  EXPECT_EQ(w.channels, 1u);
  EXPECT_EQ(w.rate, 8000u);
  EXPECT_EQ(w.bits, 16u);
  ASSERT_GE(w.samples.size(), 320u);
  // Half volume: s x 32767 / 65535, truncated.
  EXPECT_EQ(w.samples[0], 4999);
  EXPECT_EQ(w.samples[159], 4999);
  EXPECT_EQ(w.samples[160], -3999);
  EXPECT_EQ(w.samples[319], -3999);
}

TEST_F(HostFixture, ResetHandsBackWhatIsQueued) {
  Calls calls;
  const WAVEFORMATEX format = MonoFormat();
  HWAVEOUT hwo = nullptr;
  ASSERT_EQ(waveOutOpen(&hwo, 0, &format, reinterpret_cast<DWORD_PTR>(&RecordProc),
                        reinterpret_cast<DWORD_PTR>(&calls), CALLBACK_FUNCTION),
            MMSYSERR_NOERROR);
  std::vector<i16> a(640, 1);
  WAVEHDR h{};
  h.lpData = reinterpret_cast<LPSTR>(a.data());
  h.dwBufferLength = 1280;
  ASSERT_EQ(waveOutPrepareHeader(hwo, &h, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
  ASSERT_EQ(waveOutWrite(hwo, &h, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
  EXPECT_EQ(h.dwFlags & WHDR_INQUEUE, WHDR_INQUEUE);
  EXPECT_EQ(waveOutReset(hwo), MMSYSERR_NOERROR);
  EXPECT_EQ(h.dwFlags, WHDR_PREPARED | WHDR_DONE);
  EXPECT_EQ(calls.seen.back(), std::make_pair(WOM_DONE, &h));
  EXPECT_EQ(waveOutClose(hwo), MMSYSERR_NOERROR);
  // Formats the output does not take.
  WAVEFORMATEX bad = format;
  bad.wBitsPerSample = 24;
  EXPECT_EQ(waveOutOpen(&hwo, 0, &bad, 0, 0, 0), WAVERR_BADFORMAT);
  EXPECT_EQ(waveOutOpen(&hwo, 3, &format, 0, 0, 0), MMSYSERR_BADDEVICEID);
  EXPECT_EQ(waveOutOpen(nullptr, 0, &format, 0, 0, 0), MMSYSERR_INVALPARAM);
}

// A device that refills each buffer as it comes back, as the media player
// does, noting the virtual time of every return.
struct Refill {
  std::vector<u32> returnedAt;
  bool stopped = false;
};

void CALLBACK RefillProc(HWAVEOUT hwo, UINT msg, DWORD_PTR instance, DWORD_PTR p1, DWORD_PTR) {
  Refill* r = reinterpret_cast<Refill*>(instance);
  if (msg != WOM_DONE || r->stopped) return;
  r->returnedAt.push_back(GetTickCount());
  waveOutWrite(hwo, reinterpret_cast<WAVEHDR*>(p1), sizeof(WAVEHDR));
}

void CALLBACK NoteTimer(UINT, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR) { PostQuitMessage(7); }

// Headless, the device plays what falls due before the clock moves on, so
// buffers come back at the same virtual times in every run: after Sleep and
// after the message loop's jump to the next timer nothing is left to wait for.
TEST_F(HostFixture, HeadlessDevicesKeepPaceWithTheVirtualClock) {
  Refill refill;
  const WAVEFORMATEX format = MonoFormat();
  HWAVEOUT hwo = nullptr;
  ASSERT_EQ(waveOutOpen(&hwo, 0, &format, reinterpret_cast<DWORD_PTR>(&RefillProc),
                        reinterpret_cast<DWORD_PTR>(&refill), CALLBACK_FUNCTION),
            MMSYSERR_NOERROR);
  std::vector<i16> a(640, 1), b(640, 2);
  WAVEHDR ha{}, hb{};
  ha.lpData = reinterpret_cast<LPSTR>(a.data());
  ha.dwBufferLength = 1280;
  hb.lpData = reinterpret_cast<LPSTR>(b.data());
  hb.dwBufferLength = 1280;
  ASSERT_EQ(waveOutPrepareHeader(hwo, &ha, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
  ASSERT_EQ(waveOutPrepareHeader(hwo, &hb, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
  ASSERT_EQ(waveOutWrite(hwo, &ha, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
  ASSERT_EQ(waveOutWrite(hwo, &hb, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
  const u64 before = HostWaveOutPlayedBytes();
  const u32 start = GetTickCount();

  Sleep(25);  // 400 bytes: no buffer done yet
  EXPECT_EQ(HostWaveOutPlayedBytes() - before, 400u);
  EXPECT_TRUE(refill.returnedAt.empty());
  // The position is what was played by the virtual time, in every unit.
  EXPECT_EQ(Position(hwo, TIME_BYTES), 400u);
  EXPECT_EQ(Position(hwo, TIME_SAMPLES), 200u);
  EXPECT_EQ(Position(hwo, TIME_MS), 25u);
  MMTIME other{};
  other.wType = 0x0010;  // a unit the device does not count in: bytes
  EXPECT_EQ(waveOutGetPosition(hwo, &other, sizeof(other)), MMSYSERR_NOERROR);
  EXPECT_EQ(other.wType, TIME_BYTES);
  EXPECT_EQ(other.u.cb, 400u);
  EXPECT_EQ(waveOutGetPosition(hwo, nullptr, sizeof(other)), MMSYSERR_INVALPARAM);
  Sleep(55);  // 1280 bytes: the first buffer is back, at 80 ms
  EXPECT_EQ(HostWaveOutPlayedBytes() - before, 1280u);
  ASSERT_EQ(refill.returnedAt.size(), 1u);
  EXPECT_EQ(refill.returnedAt[0] - start, 80u);

  // The loop finds nothing to do and moves the clock to the timer, 400 ms
  // on: the five buffers that fell due in that jump come back at its end.
  ASSERT_NE(timeSetEvent(400, 0, NoteTimer, 0, TIME_ONESHOT), 0u);
  MSG msg{};
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
  EXPECT_EQ(msg.wParam, 7u);
  EXPECT_EQ(HostWaveOutPlayedBytes() - before, 7680u);
  const std::vector<u32> expected = {80, 480, 480, 480, 480, 480};
  std::vector<u32> returned;
  for (u32 t : refill.returnedAt) returned.push_back(t - start);
  EXPECT_EQ(returned, expected);

  EXPECT_EQ(Position(hwo, TIME_BYTES), 7680u);

  refill.stopped = true;
  EXPECT_EQ(waveOutReset(hwo), MMSYSERR_NOERROR);
  EXPECT_EQ(Position(hwo, TIME_BYTES), 0u) << "a reset starts the count again";
  EXPECT_EQ(waveOutClose(hwo), MMSYSERR_NOERROR);
}

TEST_F(HostFixture, VibratorKeepsItsState) {
  EXPECT_EQ(Vibrate(0, nullptr, TRUE, INFINITE), S_OK);
  EXPECT_TRUE(HostGetVibrator().on);
  EXPECT_EQ(VibrateStop(), S_OK);
  const HostVibratorInfo v = HostGetVibrator();
  EXPECT_FALSE(v.on);
  EXPECT_EQ(v.starts, 1u);
  EXPECT_EQ(v.stops, 1u);
}

// A vibration stops once its time exceeds the duration (reaching it is not
// enough), and a pause keeps the time it has run.
TEST_F(HostFixture, VibrationRunsUntilItsTimePassesTheDurationOverAPause) {
  CVibration_WinMobile v;
  v.SetDuration(100);
  ASSERT_TRUE(v.Play());
  v.Update(60);
  ASSERT_TRUE(v.Pause());
  ASSERT_TRUE(v.Resume());
  EXPECT_EQ(v.GetElapsed(), 60u);
  v.Update(40);
  EXPECT_EQ(v.GetState(), CMediaObject::State_Playing);
  EXPECT_TRUE(HostGetVibrator().on);
  v.Update(1);
  EXPECT_EQ(v.GetState(), CMediaObject::State_Stopped);
  EXPECT_FALSE(HostGetVibrator().on);
  EXPECT_EQ(HostGetVibrator().starts, 2u);
}

// ---- the media player on the phone -------------------------------------------

struct WinMobileFixture : HostFixture {
  void SetUp() override {
    HostFixture::SetUp();
    app.reset(new CAudioTestApp());
    core.reset(new CAudioTestCore(true, false));
    player = dynamic_cast<CMediaPlayer_WinMobile*>(ICMediaPlayer::GetInstance());
    ASSERT_NE(player, nullptr);
  }
  void TearDown() override {
    media.clear();
    delete player;  // closes the device before the host goes
    player = nullptr;
    core.reset();
    app.reset();
    HostFixture::TearDown();
  }
  CMedia* Media(const std::vector<i16>& samples) {
    media.emplace_back(MakePcmMedia(samples));
    return media.back().get();
  }
  // Sound on at full volume, the output opened by a tick, and the sound
  // played on it: its handle.
  u32 PlayOnOpenOutput(CMedia* m) {
    player->SetSoundEnabled(true);
    player->SetVolume(10);
    player->Tick(50);
    EXPECT_TRUE(player->IsOutputOpen());
    return player->PlaySound(m, 0, 0);
  }

  std::unique_ptr<CAudioTestApp> app;
  std::unique_ptr<CAudioTestCore> core;
  CMediaPlayer_WinMobile* player = nullptr;
  std::vector<std::unique_ptr<CMedia>> media;
};

TEST_F(WinMobileFixture, VolumeTableInBothHalves) {
  player->SetSoundEnabled(true);
  EXPECT_FALSE(player->ApplyVolume()) << "closed device";
  EXPECT_EQ(player->GetWaveOut(), nullptr);
  player->Tick(50);
  ASSERT_TRUE(player->IsOutputOpen());
  const DWORD levels[11] = {0, 6553, 13107, 19660, 26214, 32767, 39321, 45874, 52428, 58981, 65535};
  for (u8 v = 0; v <= 10; ++v) {
    player->SetVolume(v);
    DWORD got = 1;
    ASSERT_EQ(waveOutGetVolume(player->GetWaveOut(), &got), MMSYSERR_NOERROR);
    EXPECT_EQ(got, levels[v] | (levels[v] << 16)) << int(v);
  }
  player->SetVolume(200);
  DWORD got = 0;
  waveOutGetVolume(player->GetWaveOut(), &got);
  EXPECT_EQ(got, 0xFFFFFFFFu);
  EXPECT_TRUE(player->CanSetSoundParameter(0));
  EXPECT_TRUE(player->CanGetSoundParameter(4));
  EXPECT_FALSE(player->CanSetSoundParameter(1));
  EXPECT_FALSE(player->CanGetSoundParameter(2));
}

TEST_F(WinMobileFixture, IdleOutputPlaysSilence) {
  const std::string path = Wav("idle");
  player->SetSoundEnabled(true);
  player->SetVolume(10);
  player->Tick(50);
  ASSERT_TRUE(player->IsOutputOpen());
  const u64 before = HostWaveOutPlayedBytes();
  Sleep(400);
  ASSERT_TRUE(WaitPlayed(before, 6400));
  player->SetSoundEnabled(false);
  EXPECT_FALSE(player->IsOutputOpen());
  EXPECT_EQ(HostWaveOutOpenDevices(), 0u);
  const ::Wav w = ReadWav(path);
  ASSERT_GE(w.samples.size(), 3200u);
  EXPECT_EQ(w.samples, std::vector<i16>(w.samples.size(), 0));
}

// A whole headless run: the output opens, a sound plays while virtual time
// passes, and the WAVE file holds the two buffers queued at the opening,
// then exactly the sound, then silence.
TEST_F(WinMobileFixture, HeadlessRunWritesTheSoundToAWaveFile) {
  const std::string path = Wav("run");
  std::vector<i16> sound(1000);
  for (u32 i = 0; i < 1000; ++i) sound[i] = static_cast<i16>((i % 2 == 0 ? 1 : -1) * static_cast<i32>(1 + i * 30));
  const u32 h = PlayOnOpenOutput(Media(sound));
  ASSERT_NE(h, 0u);
  const u64 before = HostWaveOutPlayedBytes();
  Sleep(300);  // 4800 bytes due: the sound (2000) after the first two buffers (2560)
  ASSERT_TRUE(WaitPlayed(before, 4800));
  EXPECT_FALSE(player->IsSoundPlaying(h));
  player->Tick(50);
  EXPECT_FALSE(player->IsSoundPlaying(0));
  player->SetSoundEnabled(false);

  const ::Wav w = ReadWav(path);
  ASSERT_GE(w.samples.size(), 2400u);
  const std::vector<i16> lead(w.samples.begin(), w.samples.begin() + 1280);
  EXPECT_EQ(lead, std::vector<i16>(1280, 0));
  const std::vector<i16> played(w.samples.begin() + 1280, w.samples.begin() + 2280);
  EXPECT_EQ(played, sound);
  const std::vector<i16> tail(w.samples.begin() + 2280, w.samples.end());
  EXPECT_EQ(tail, std::vector<i16>(tail.size(), 0));
}

// Headless, the file follows the virtual clock: the time before the output
// first opened and the time it was closed are silence in it, so a sound
// lies at its time.
TEST_F(WinMobileFixture, TheWaveFileFollowsTheVirtualClock) {
  const std::string path = Wav("clock");
  const std::vector<i16> sound(800, 3000);
  CMedia* m = Media(sound);
  Sleep(250);
  player->SetSoundEnabled(true);
  player->SetVolume(10);
  player->Tick(50);  // opens at 250 ms: two buffers of silence queued
  ASSERT_NE(player->PlaySound(m, 0, 0), 0u);
  Sleep(300);
  player->SetSoundEnabled(false);  // closed at 550 ms
  Sleep(450);
  player->SetSoundEnabled(true);
  player->Tick(50);  // open again at 1000 ms
  ASSERT_NE(player->PlaySound(m, 0, 0), 0u);
  Sleep(300);
  player->SetSoundEnabled(false);

  const ::Wav w = ReadWav(path);
  ASSERT_EQ(w.samples.size(), 1300u * 8);  // 0 .. 1300 ms
  // Non-zero samples: the sound after the first open's two buffers (at 250
  // + 160 ms), and after the second's (1000 + 160 ms).
  std::vector<std::pair<size_t, size_t>> runs;
  for (size_t i = 0; i < w.samples.size(); ++i) {
    if (w.samples[i] == 0) continue;
    if (runs.empty() || runs.back().second != i) runs.push_back({i, i});
    runs.back().second = i + 1;
  }
  const std::vector<std::pair<size_t, size_t>> expected = {{410 * 8, 410 * 8 + 800}, {1160 * 8, 1160 * 8 + 800}};
  EXPECT_EQ(runs, expected);
}

TEST_F(WinMobileFixture, StartArbitrationTable) {
  struct Row {
    const char* what;
    bool smartphone;
    int soundPriority;      // a sound playing before (-1: none)
    int vibrationPriority;  // a vibration running before (-1: none)
    bool startVibration;    // what is started: a vibration (else a sound)
    u8 newPriority;
    bool started;
    bool soundsLeft;      // the earlier sound still plays
    bool vibrationsLeft;  // the earlier vibration still runs
  };
  const Row rows[] = {
      {"sound over a vibration, less important", false, -1, 5, false, 6, false, false, true},
      {"sound over a vibration, as important", false, -1, 5, false, 5, true, false, false},
      {"sound over a vibration, more important", false, -1, 5, false, 2, true, false, false},
      {"sound over a vibration, smartphone", true, -1, 5, false, 9, true, false, true},
      {"sound beside a sound", false, 5, -1, false, 9, true, true, false},
      {"vibration alone", false, -1, -1, true, 5, true, false, false},
      {"vibration over a vibration", false, -1, 5, true, 1, false, false, true},
      {"vibration over a sound, smartphone", true, 5, -1, true, 9, true, true, false},
      {"vibration over a sound, as important", false, 5, -1, true, 5, true, false, false},
      {"vibration over a sound, less important", false, 5, -1, true, 9, false, true, false},
  };
  CMedia* m = Media(std::vector<i16>(8000, 100));
  for (const Row& r : rows) {
    player->StopSound(0);
    player->StopVibration(0);
    player->SetSoundEnabled(true);
    player->SetVibrationEnabled(true);
    core->SetSmartphoneAudio(r.smartphone);
    player->Tick(50);
    u32 sound = 0, vibration = 0;
    if (r.soundPriority >= 0) sound = player->PlaySound(m, 1, static_cast<u8>(r.soundPriority));
    if (r.vibrationPriority >= 0) vibration = player->Vibrate(10000, static_cast<u8>(r.vibrationPriority));
    ASSERT_EQ(sound != 0, r.soundPriority >= 0) << r.what;
    ASSERT_EQ(vibration != 0, r.vibrationPriority >= 0) << r.what;
    const u32 h = r.startVibration ? player->Vibrate(1000, r.newPriority) : player->PlaySound(m, 0, r.newPriority);
    EXPECT_EQ(h != 0, r.started) << r.what;
    if (sound != 0) {
      EXPECT_EQ(player->IsSoundPlaying(sound), r.soundsLeft) << r.what;
    }
    if (vibration != 0) {
      EXPECT_EQ(player->IsVibrating(vibration), r.vibrationsLeft) << r.what;
    }
    if (r.startVibration && r.started && sound != 0 && !r.smartphone) {
      EXPECT_FALSE(player->IsOutputOpen()) << r.what << ": the output closes for the vibration";
    }
  }
}

TEST_F(WinMobileFixture, OutputWaitsForTheVibrationWithoutSmartphoneAudio) {
  CMedia* m = Media(std::vector<i16>(8000, 100));
  player->SetSoundEnabled(true);
  player->SetVibrationEnabled(true);
  player->Tick(50);
  ASSERT_TRUE(player->IsOutputOpen());
  ASSERT_NE(player->PlaySound(m, 1, 5), 0u);
  const u32 v = player->Vibrate(100, 5);
  ASSERT_NE(v, 0u);
  EXPECT_FALSE(player->IsOutputOpen());
  player->Tick(60);
  EXPECT_FALSE(player->IsOutputOpen()) << "the vibration still runs";
  EXPECT_EQ(HostWaveOutOpenDevices(), 0u);
  player->Tick(60);  // 120 ms > 100: stopped, removed, and the output comes back
  EXPECT_FALSE(player->IsVibrating(0));
  EXPECT_TRUE(player->IsOutputOpen());
  EXPECT_EQ(HostWaveOutOpenDevices(), 1u);
}

TEST_F(WinMobileFixture, VibrationStopsTheVibratorOnce) {
  player->SetVibrationEnabled(true);
  const u32 v = player->Vibrate(100, 0);
  ASSERT_NE(v, 0u);
  EXPECT_TRUE(HostGetVibrator().on);
  for (int i = 0; i < 5; ++i) player->Tick(30);
  EXPECT_FALSE(player->IsVibrating(v));
  const HostVibratorInfo info = HostGetVibrator();
  EXPECT_FALSE(info.on);
  EXPECT_EQ(info.starts, 1u);
  EXPECT_EQ(info.stops, 1u);
  // Pause and resume switch it off and on; stopping by handle switches it off.
  const u32 w = player->Vibrate(1000, 0);
  player->PauseVibration(w);
  EXPECT_FALSE(HostGetVibrator().on);
  EXPECT_TRUE(player->IsVibrationPaused(w));
  player->Tick(500);  // a paused vibration's time stands still
  player->ResumeVibration(w);
  EXPECT_TRUE(HostGetVibrator().on);
  player->StopVibration(w);
  EXPECT_FALSE(HostGetVibrator().on);
  EXPECT_EQ(HostGetVibrator().stops, 3u);
}

TEST_F(WinMobileFixture, RefusedWriteIsClosedAndReopenedByTheNextTick) {
  player->SetSoundEnabled(true);
  // Refused while opening (on the UI thread).
  HostWaveOutFailWrites(1);
  player->Tick(50);
  EXPECT_TRUE(player->IsOutputOpen());
  const HWAVEOUT refused = player->GetWaveOut();
  player->Tick(50);
  EXPECT_TRUE(player->IsOutputOpen());
  EXPECT_NE(player->GetWaveOut(), refused) << "closed and opened anew";
  EXPECT_EQ(HostWaveOutOpenDevices(), 1u);
  // Refused inside the device callback: flagged there, closed and opened
  // anew by the tick.
  HostWaveOutFailWrites(1);
  const HWAVEOUT second = player->GetWaveOut();
  const u64 before = HostWaveOutPlayedBytes();
  Sleep(200);
  ASSERT_TRUE(WaitPlayed(before, 3200));
  player->Tick(50);
  EXPECT_TRUE(player->IsOutputOpen());
  EXPECT_NE(player->GetWaveOut(), second) << "closed and opened anew";
  EXPECT_EQ(HostWaveOutOpenDevices(), 1u);
}

// A sound of rising samples 1, 2, 3, ...: the largest the output has played
// tells how much of it was heard.
std::vector<i16> Ramp(u32 samples) {
  std::vector<i16> ramp(samples);
  for (u32 i = 0; i < samples; ++i) ramp[i] = static_cast<i16>(i + 1);
  return ramp;
}

// The position of a playing sound is what the device has played of it,
// update by update: while buffers come back and are refilled, over a pause
// and a resume, and over a write the device refused (closed and opened
// anew by the next update, passing over what it never played). It never
// runs back and never passes what was mixed.
TEST_F(WinMobileFixture, SoundPositionIsWhatTheDeviceHasPlayed) {
  const std::string path = Wav("heard");
  const u32 h = PlayOnOpenOutput(Media(Ramp(12000)));
  ASSERT_NE(h, 0u);
  struct Update {
    u32 time;
    u32 heard;  // bytes
    u32 mixed;
    bool reopened;
  };
  std::vector<Update> updates;
  for (u32 k = 0; k < 60; ++k) {
    if (k == 6) player->PauseSound(h);
    if (k == 10) player->ResumeSound(h);
    if (k == 16) HostWaveOutFailWrites(1);  // the next refill is refused
    const HWAVEOUT device = player->GetWaveOut();
    Sleep(50);
    player->Tick(50);
    if (!player->IsSoundPlaying(h)) break;  // mixed to its end, and gone
    Update u{GetTickCount(), 0, 0, player->GetWaveOut() != device};
    ASSERT_TRUE(player->GetSoundParameter(h, 3, &u.heard));
    ASSERT_TRUE(player->FindSound(h)->GetPositionBytes(&u.mixed));
    u32 ms = 0;
    ASSERT_TRUE(player->GetSoundParameter(h, 4, &ms));
    EXPECT_EQ(ms, u.heard / 16);
    updates.push_back(u);
  }
  player->SetSoundEnabled(false);
  u32 reopened = 0;
  for (const Update& u : updates) reopened += u.reopened ? 1 : 0;
  ASSERT_EQ(reopened, 1u) << "the refused write closed and opened the device once";

  const ::Wav w = ReadWav(path);
  u32 before = 0;
  for (const Update& u : updates) {
    i16 loudest = 0;
    for (u32 i = 0; i < u.time * 8 && i < w.samples.size(); ++i) loudest = std::max(loudest, w.samples[i]);
    const u32 played = 2 * static_cast<u32>(loudest);
    if (u.reopened) {
      // What the closed device never played is passed over: the sound is
      // heard on from what was mixed.
      EXPECT_GE(u.heard, played) << "at " << u.time;
    } else {
      EXPECT_EQ(u.heard, played) << "at " << u.time;
    }
    EXPECT_LE(u.heard, u.mixed) << "at " << u.time;
    EXPECT_GE(u.heard, before) << "at " << u.time;
    before = u.heard;
  }
}

TEST_F(WinMobileFixture, SuspendClosesAndResumeReopensOnTheTick) {
  player->SetSoundEnabled(true);
  player->Tick(50);
  ASSERT_TRUE(player->IsOutputOpen());
  player->Suspend();
  EXPECT_FALSE(player->IsOutputOpen());
  player->Tick(50);
  EXPECT_FALSE(player->IsOutputOpen()) << "suspended";
  player->Resume();
  EXPECT_FALSE(player->IsOutputOpen()) << "opened by the next tick";
  player->Tick(50);
  EXPECT_TRUE(player->IsOutputOpen());
}

// ---- the sdl backend -----------------------------------------------------------

// Environment variables set for a test and put back as they were after it.
struct KeptEnvironment {
  ~KeptEnvironment() {
    for (const auto& [name, value] : kept) {
      if (value.has_value()) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
  }
  void Keep(const char* name, const char* value) {
    const char* old = std::getenv(name);
    kept.emplace_back(name, old != nullptr ? std::optional<std::string>(old) : std::nullopt);
    setenv(name, value, 1);
  }
  std::vector<std::pair<std::string, std::optional<std::string>>> kept;
};

// The sdl backend on SDL's dummy drivers: no display and no sound card are
// needed, and the dummy audio device pulls its buffers in real time the way
// a sound card does.
struct SdlAudioFixture : WinMobileFixture {
  HostBackend Backend() const override { return HostBackend::Sdl; }
  void SetUp() override {
    env.Keep("SDL_VIDEODRIVER", "dummy");
    env.Keep("SDL_AUDIODRIVER", "dummy");
    WinMobileFixture::SetUp();
  }
  KeptEnvironment env;
};

// The sdl backend where SDL has no sound at all: the null device plays on
// the real clock.
struct SdlWithoutSoundFixture : HostFixture {
  HostBackend Backend() const override { return HostBackend::Sdl; }
  void SetUp() override {
    env.Keep("SDL_VIDEODRIVER", "dummy");
    env.Keep("SDL_AUDIODRIVER", "no-such-driver");
    HostFixture::SetUp();
  }
  KeptEnvironment env;
};

// The null device's position is where the clock is at every look (its
// thread wakes about once a millisecond, later under load, and may not have
// come to what is due yet), and a dry queue stops it at what was written.
TEST_F(SdlWithoutSoundFixture, TheNullDevicesPositionIsWhereTheRealClockIs) {
  const WAVEFORMATEX format = MonoFormat();
  std::vector<i16> sound(2400, 1);  // 300 ms
  WAVEHDR h{};
  h.lpData = reinterpret_cast<LPSTR>(sound.data());
  h.dwBufferLength = 4800;
  HWAVEOUT hwo = nullptr;
  const DWORD opened = GetTickCount();
  ASSERT_EQ(waveOutOpen(&hwo, 0, &format, 0, 0, 0), MMSYSERR_NOERROR);
  const DWORD openedBy = GetTickCount();
  ASSERT_EQ(HostWaveOutSdlDevices(), 0u) << "the null device plays";
  ASSERT_EQ(waveOutPrepareHeader(hwo, &h, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
  ASSERT_EQ(waveOutWrite(hwo, &h, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
  // While the buffer plays: opened at a time in [opened, openedBy], looked
  // at in [before, after], the position in ms lies between the two.
  u32 looks = 0;
  u32 off = 0;
  std::string first;
  while (GetTickCount() - opened < 250) {
    const DWORD before = GetTickCount();
    const DWORD ms = Position(hwo, TIME_MS);
    const DWORD after = GetTickCount();
    ++looks;
    if (ms + openedBy < before || ms + opened > after) {
      if (off++ == 0) {
        first = std::to_string(ms) + " ms looked at " + std::to_string(before - opened) + ".." +
                std::to_string(after - opened) + " ms after the open";
      }
    }
    std::this_thread::sleep_for(std::chrono::microseconds(250));
  }
  EXPECT_GT(looks, 100u);
  EXPECT_EQ(off, 0u) << "of " << looks << " looks; first: " << first;
  // Past the buffer's end the position stays at it.
  std::this_thread::sleep_for(std::chrono::milliseconds(120));
  EXPECT_EQ(Position(hwo, TIME_BYTES), 4800u);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(Position(hwo, TIME_BYTES), 4800u);
  EXPECT_EQ(waveOutReset(hwo), MMSYSERR_NOERROR);
  EXPECT_EQ(waveOutUnprepareHeader(hwo, &h, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
  EXPECT_EQ(waveOutClose(hwo), MMSYSERR_NOERROR);
}

TEST_F(SdlAudioFixture, SdlDevicePlaysTheSoundAtTheVolumeIntoTheWaveFile) {
  const std::string path = Wav("sdl");
  std::vector<i16> sound(1000);
  for (u32 i = 0; i < 1000; ++i) sound[i] = static_cast<i16>((i % 2 == 0 ? 1 : -1) * static_cast<i32>(1000 + i * 30));
  CMedia* m = Media(sound);
  ASSERT_EQ(HostGetBackend(), HostBackend::Sdl);
  player->SetSoundEnabled(true);
  player->SetVolume(5);
  player->Tick(50);
  ASSERT_TRUE(player->IsOutputOpen());
  ASSERT_EQ(HostWaveOutSdlDevices(), 1u) << "the sound goes to an SDL audio device, not the null device";
  const u64 before = HostWaveOutPlayedBytes();
  const u32 h = player->PlaySound(m, 0, 0);
  ASSERT_NE(h, 0u);
  // The two silent buffers queued at the opening, the sound, a buffer more.
  ASSERT_TRUE(WaitPlayed(before, 2560 + 2000 + 1280));
  EXPECT_FALSE(player->IsSoundPlaying(h));
  player->SetSoundEnabled(false);
  EXPECT_EQ(HostWaveOutOpenDevices(), 0u);

  // SDL has no device volume: the half volume is a software gain, applied
  // to the samples before they reach the device (and the file).
  const ::Wav w = ReadWav(path);
  EXPECT_EQ(w.rate, 8000u);
  EXPECT_EQ(w.channels, 1u);
  size_t first = 0;
  while (first < w.samples.size() && w.samples[first] == 0) ++first;
  ASSERT_GE(w.samples.size(), first + 1000);
  std::vector<i16> expect(1000);
  for (u32 i = 0; i < 1000; ++i) expect[i] = static_cast<i16>(sound[i] * 32767 / 65535);
  EXPECT_EQ(std::vector<i16>(w.samples.begin() + first, w.samples.begin() + first + 1000), expect);
  const std::vector<i16> tail(w.samples.begin() + first + 1000, w.samples.end());
  EXPECT_EQ(tail, std::vector<i16>(tail.size(), 0));
}

// On a device that pulls its buffers in real time, the position runs on
// with the clock from what the device took: never back, never past what was
// mixed, and behind it by no more than the two buffers and the device's own.
TEST_F(SdlAudioFixture, SdlSoundPositionFollowsWhatTheDeviceTook) {
  const u32 h = PlayOnOpenOutput(Media(Ramp(16000)));
  ASSERT_NE(h, 0u);
  ASSERT_EQ(HostWaveOutSdlDevices(), 1u);
  u32 before = 0;
  u32 readings = 0;
  const auto start = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(1000) && player->IsSoundPlaying(h)) {
    u32 heard = 0, mixed = 0;
    player->Lock();  // the mixer must not move on between the two
    ASSERT_TRUE(player->GetSoundParameter(h, 3, &heard));
    ASSERT_TRUE(player->FindSound(h)->GetPositionBytes(&mixed));
    player->Unlock();
    EXPECT_GE(heard, before);
    EXPECT_LE(heard, mixed);
    EXPECT_LE(mixed - heard, 2 * CMediaPlayer_WinMobile::kBufferBytes + 4096u);
    before = heard;
    ++readings;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_GT(readings, 50u);
  EXPECT_GT(before, 8000u) << "the position moved on with the sound";
}

}  // namespace
