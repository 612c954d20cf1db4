// The portable media player over a scripted binding: handles, switches,
// stopping, ticking, suspend and resume, and the mixer thread beside the UI
// thread.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "AudioTestSupport.h"
#include "CArrayInputStream.h"
#include "Debug.h"

namespace {

struct PlayerFixture : ::testing::Test {
  void SetUp() override {
    AssertReset();
    CTestVibration::ResetCounts();
    ICMediaPlayer* p = ICMediaPlayer::GetInstance();
    player = dynamic_cast<CTestMediaPlayer*>(p);
    ASSERT_NE(player, nullptr);
    player->SetSoundEnabled(true);
    player->SetVibrationEnabled(true);
    tone.reset(MakePcmMedia(std::vector<i16>(800, 1000)));  // 100 ms
    blip.reset(MakePcmMedia({1, 2, 3, 4}));
  }
  void TearDown() override {
    tone.reset();
    blip.reset();
    AssertReset();
  }

  u32 SoundCount() { return static_cast<u32>(player->GetSoundList().GetCount()); }
  u32 VibrationCount() { return static_cast<u32>(player->GetVibrationList().GetCount()); }

  CAudioTestApp app;
  CAudioTestCore core{true, false};
  CTestMediaPlayer* player = nullptr;
  std::unique_ptr<CMedia> tone;
  std::unique_ptr<CMedia> blip;
};

TEST_F(PlayerFixture, GetInstanceCreatesOnceAndFindNeverCreates) {
  EXPECT_EQ(ICMediaPlayer::GetInstance(), player);
  EXPECT_EQ(ICMediaPlayer::Find(), player);
  EXPECT_EQ(app.m_pMediaPlayer, player);
  delete player;
  EXPECT_EQ(app.m_pMediaPlayer, nullptr);
  EXPECT_EQ(ICMediaPlayer::Find(), nullptr);
  // Deleting media with no player around must not bring one back.
  tone.reset();
  EXPECT_EQ(ICMediaPlayer::Find(), nullptr);
}

TEST_F(PlayerFixture, HandlesAndSwitchesTable) {
  // Each row: what to do, the handle expected (0 or "next"), how far the
  // shared counter moves.
  enum Op { kSound, kSoundNull, kVibrate, kVibrateZero };
  struct Row {
    const char* what;
    bool soundOn;
    bool vibrationOn;
    bool vibrator;
    bool allow;
    Op op;
    bool started;
    u32 counterMoves;
  };
  const Row rows[] = {
      {"sound", true, true, true, true, kSound, true, 1},
      {"vibration after a sound", true, true, true, true, kVibrate, true, 1},
      {"sound after a vibration", true, true, true, true, kSound, true, 1},
      {"sound disabled", false, true, true, true, kSound, false, 0},
      {"no data", true, true, true, true, kSoundNull, false, 0},
      {"refused sound", true, true, true, false, kSound, false, 1},
      {"vibration disabled", true, false, true, true, kVibrate, false, 0},
      {"no vibrator", true, true, false, true, kVibrate, false, 0},
      {"zero duration", true, true, true, true, kVibrateZero, false, 0},
      {"refused vibration", true, true, true, false, kVibrate, false, 1},
  };
  for (const Row& r : rows) {
    player->SetSoundEnabled(r.soundOn);
    player->SetVibrationEnabled(r.vibrationOn);
    core.SetVibrator(r.vibrator);
    player->m_allowStart = r.allow;
    const u32 before = player->GetLastHandle();
    u32 h = 0;
    switch (r.op) {
      case kSound:
        h = player->PlaySound(tone.get(), 0, 0);
        break;
      case kSoundNull:
        h = player->PlaySound(nullptr, 0, 0);
        break;
      case kVibrate:
        h = player->Vibrate(500, 0);
        break;
      case kVibrateZero:
        h = player->Vibrate(0, 0);
        break;
    }
    EXPECT_EQ(player->GetLastHandle() - before, r.counterMoves) << r.what;
    EXPECT_EQ(h, r.started ? before + 1 : 0u) << r.what;
  }
  // Switching a kind off stopped and deleted its effects; the refused
  // vibration was deleted at once.
  EXPECT_EQ(SoundCount(), 0u);
  EXPECT_EQ(VibrationCount(), 0u);
  EXPECT_EQ(CTestVibration::s_made, 2u);
  EXPECT_EQ(CTestVibration::s_deleted, 2u);
}

TEST_F(PlayerFixture, HandleCounterSkipsZeroWhenItWraps) {
  player->SetLastHandle(0xFFFFFFFEu);
  EXPECT_EQ(player->PlaySound(blip.get(), 0, 0), 0xFFFFFFFFu);
  EXPECT_EQ(player->PlaySound(blip.get(), 0, 0), 1u);
  EXPECT_TRUE(player->IsSoundPlaying(0xFFFFFFFFu));
  EXPECT_TRUE(player->IsSoundPlaying(1));
}

TEST_F(PlayerFixture, StopAllAndStopByHandle) {
  const u32 a = player->PlaySound(tone.get(), 1, 0);
  const u32 b = player->PlaySound(tone.get(), 0, 0);
  const u32 c = player->PlaySound(blip.get(), 0, 0);
  ASSERT_EQ(SoundCount(), 3u);
  player->StopSound(12345);
  EXPECT_EQ(SoundCount(), 3u);
  player->StopSound(b);
  EXPECT_EQ(SoundCount(), 2u);
  EXPECT_FALSE(player->IsSoundPlaying(b));
  EXPECT_TRUE(player->IsSoundPlaying(a));
  EXPECT_TRUE(player->IsSoundPlaying(c));
  player->StopSound(0);
  EXPECT_EQ(SoundCount(), 0u);
  EXPECT_FALSE(player->IsSoundPlaying(0));
  // Vibrations the same way.
  const u32 v1 = player->Vibrate(100, 0);
  const u32 v2 = player->Vibrate(100, 0);
  ASSERT_NE(v1, 0u);
  ASSERT_NE(v2, 0u);
  player->StopVibration(v1);
  EXPECT_FALSE(player->IsVibrating(v1));
  EXPECT_TRUE(player->IsVibrating(v2));
  player->StopVibration(0);
  EXPECT_EQ(VibrationCount(), 0u);
  EXPECT_EQ(CTestVibration::s_deleted, 2u);
}

TEST_F(PlayerFixture, PausedIsPlayingEndedIsNotAndTickRemoves) {
  const u32 h = player->PlaySound(blip.get(), 0, 0);
  const u32 other = player->PlaySound(tone.get(), 1, 0);
  player->PauseSound(h);
  EXPECT_TRUE(player->IsSoundPaused(h));
  EXPECT_TRUE(player->IsSoundPlaying(h));
  player->ResumeSound(h);
  EXPECT_FALSE(player->IsSoundPaused(h));
  player->Mix(640);  // the blip ends inside this buffer
  EXPECT_FALSE(player->IsSoundPlaying(h));
  EXPECT_EQ(SoundCount(), 2u);  // still listed until the tick
  player->Tick(80);
  EXPECT_EQ(SoundCount(), 1u);
  EXPECT_TRUE(player->IsSoundPlaying(other));
  EXPECT_EQ(player->FindSound(h), nullptr);
  EXPECT_EQ(player->FindSound(0), nullptr);
}

TEST_F(PlayerFixture, VolumeAndParametersByHandle) {
  player->SetVolume(25);
  EXPECT_EQ(player->GetVolume(), 10);
  player->SetVolume(3);
  EXPECT_EQ(player->GetVolume(), 3);
  const u32 h = player->PlaySound(tone.get(), 0, 0);
  EXPECT_TRUE(player->SetSoundParameter(h, 0, 250));
  u32 v = 0;
  EXPECT_TRUE(player->GetSoundParameter(h, 0, &v));
  EXPECT_EQ(v, 100u);
  EXPECT_TRUE(player->SetSoundParameter(h, 0, 50));
  EXPECT_EQ(player->Mix(2), (std::vector<i16>{1000 >> 3, 1000 >> 3}));
  EXPECT_TRUE(player->SetSoundParameter(h, 4, 50));
  EXPECT_TRUE(player->GetSoundParameter(h, 3, &v));
  EXPECT_EQ(v, 800u);
  EXPECT_FALSE(player->SetSoundParameter(h + 100, 0, 50));
  v = 77;
  EXPECT_FALSE(player->GetSoundParameter(h + 100, 4, &v));
  EXPECT_EQ(v, 0u);  // an unknown handle reads as 0, not the old value
  v = 77;
  EXPECT_FALSE(player->GetSoundParameter(0, 0, &v));
  EXPECT_EQ(v, 0u);
  EXPECT_FALSE(player->SetSound3dParameter(h, 6, 0));
  EXPECT_FALSE(player->SetListenerParameter(0, 0));
  EXPECT_FALSE(player->CanSetSoundParameter(0));
  EXPECT_FALSE(player->CanGetSoundParameter(0));
}

// A sound's position is the one being heard: of the output samples the
// device has played, those that carried the sound. It never passes what was
// mixed and never runs back, across buffers, a pause and a resume; a new
// position counts from itself until its sound is played. Without the
// output's position it is the mixed one.
TEST_F(PlayerFixture, PositionIsWhatTheOutputHasPlayedOfTheSound) {
  std::vector<i16> ramp(4000);
  for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<i16>(i);
  std::unique_ptr<CMedia> media(MakePcmMedia(ramp));
  const u32 h = player->PlaySound(media.get(), 0, 0);
  ASSERT_NE(h, 0u);
  enum Op { kMix, kPause, kResume, kSetBytes, kHeard };
  struct Step {
    Op op;
    u32 value;     // samples mixed, the byte position set, or the output samples played
    u32 expected;  // kHeard: the position in bytes
  };
  const Step steps[] = {
      {kHeard, 0, 0},  // nothing mixed: the position itself
      {kMix, 100, 0},  // output 0..99: sound 0..99
      {kMix, 100, 0},  // output 100..199: sound 100..199
      {kHeard, 0, 0},
      {kHeard, 50, 100},
      {kHeard, 199, 398},
      {kPause, 0, 0},
      {kMix, 100, 0},  // output 200..299: none of it
      {kHeard, 200, 400},
      {kHeard, 250, 400},
      {kResume, 0, 0},
      {kMix, 100, 0},  // output 300..399: sound 200..299
      {kHeard, 299, 400},
      {kHeard, 300, 400},
      {kHeard, 350, 500},
      {kHeard, 5000, 600},  // never past what was mixed
      {kSetBytes, 3000, 0},
      {kHeard, 5000, 3000},  // the new position until its sound is played
      {kMix, 100, 0},        // output 400..499: sound 1500..1599
      {kHeard, 5000, 3200},
  };
  player->m_tellsPosition = true;
  u32 heardBefore = 0;
  for (const Step& step : steps) {
    switch (step.op) {
      case kMix:
        player->Mix(step.value);
        break;
      case kPause:
        player->PauseSound(h);
        break;
      case kResume:
        player->ResumeSound(h);
        break;
      case kSetBytes:
        ASSERT_TRUE(player->SetSoundParameter(h, 3, step.value));
        heardBefore = 0;
        break;
      case kHeard: {
        player->m_outputPlayed = step.value;
        u32 bytes = 0, ms = 0, mixed = 0;
        ASSERT_TRUE(player->GetSoundParameter(h, 3, &bytes));
        ASSERT_TRUE(player->GetSoundParameter(h, 4, &ms));
        ASSERT_TRUE(player->FindSound(h)->GetPositionBytes(&mixed));
        EXPECT_EQ(bytes, step.expected) << "played " << step.value;
        EXPECT_EQ(ms, step.expected / 16) << "played " << step.value;
        EXPECT_LE(bytes, mixed) << "played " << step.value;
        EXPECT_GE(bytes, heardBefore) << "played " << step.value;
        heardBefore = bytes;
        break;
      }
    }
  }
  player->m_tellsPosition = false;
  u32 bytes = 0;
  ASSERT_TRUE(player->GetSoundParameter(h, 3, &bytes));
  EXPECT_EQ(bytes, 3200u) << "the mixed position";

  // A looping sound goes round within the output; before the output has
  // played up to it, it is heard from its start.
  player->StopSound(0);
  std::unique_ptr<CMedia> loop(MakePcmMedia(std::vector<i16>(30, 5)));
  const u32 l = player->PlaySound(loop.get(), 1, 0);
  player->Mix(100);  // output 500..599
  player->m_tellsPosition = true;
  for (const auto& [played, expected] : {std::pair<u64, u32>{450, 0}, {545, 30}}) {
    player->m_outputPlayed = played;
    ASSERT_TRUE(player->GetSoundParameter(l, 3, &bytes));
    EXPECT_EQ(bytes, expected) << "played " << played;
  }
}

TEST_F(PlayerFixture, SuspendStopsEverythingAndResumeKeepsTheSwitches) {
  player->PlaySound(tone.get(), 1, 0);
  player->Vibrate(1000, 0);
  player->SetVibrationEnabled(false);
  const u32 openSound = player->m_openSound;
  player->Suspend();
  EXPECT_TRUE(player->IsSuspended());
  EXPECT_EQ(SoundCount(), 0u);
  EXPECT_EQ(VibrationCount(), 0u);
  EXPECT_TRUE(player->IsSoundEnabled());
  EXPECT_FALSE(player->IsVibrationEnabled());
  player->Resume();
  EXPECT_FALSE(player->IsSuspended());
  EXPECT_EQ(SoundCount(), 0u);
  EXPECT_TRUE(player->IsSoundEnabled());
  EXPECT_FALSE(player->IsVibrationEnabled());
  EXPECT_EQ(player->m_openSound, openSound + 1);
}

TEST_F(PlayerFixture, VibrationRunsOutStopsOnceAndIsRemoved) {
  const u32 h = player->Vibrate(100, 0);
  ASSERT_NE(h, 0u);
  player->Tick(60);
  EXPECT_TRUE(player->IsVibrating(h));
  player->Tick(60);  // elapsed 120 > 100
  EXPECT_FALSE(player->IsVibrating(h));
  EXPECT_EQ(VibrationCount(), 0u);
  player->Tick(60);
  EXPECT_EQ(CTestVibration::s_deviceOff, 1u);
}

TEST_F(PlayerFixture, DeletingMediaStopsTheSoundsThatPlayIt) {
  const u32 a = player->PlaySound(tone.get(), 1, 0);
  const u32 b = player->PlaySound(tone.get(), 0, 0);
  const u32 c = player->PlaySound(blip.get(), 1, 0);
  tone.reset();
  EXPECT_FALSE(player->IsSoundPlaying(a));
  EXPECT_FALSE(player->IsSoundPlaying(b));
  EXPECT_TRUE(player->IsSoundPlaying(c));
  EXPECT_EQ(SoundCount(), 1u);
  EXPECT_EQ(player->Mix(4), (std::vector<i16>{1, 2, 3, 4}));
}

TEST_F(PlayerFixture, LoadingMediaAgainStopsTheSoundsOfTheOldSamples) {
  const u32 a = player->PlaySound(tone.get(), 1, 0);
  const u32 b = player->PlaySound(blip.get(), 1, 0);
  const std::vector<u8> bytes = SampleBytes({7, 8});
  CArrayInputStream in;
  in.Open(bytes.data(), static_cast<u32>(bytes.size()));
  ASSERT_TRUE(tone->Load(&in, MimeKey_Pcm));
  EXPECT_FALSE(player->IsSoundPlaying(a));
  EXPECT_TRUE(player->IsSoundPlaying(b));
  EXPECT_EQ(SoundCount(), 1u);
  EXPECT_EQ(player->Mix(4), (std::vector<i16>{1, 2, 3, 4}));
  // The new content plays as a sound of its own.
  const u32 c = player->PlaySound(tone.get(), 0, 0);
  ASSERT_NE(c, 0u);
  EXPECT_EQ(player->Mix(2), (std::vector<i16>{1 + 7, 2 + 8}));
}

// The audio thread mixes the list under the critical section while the UI
// thread plays, stops, pauses, moves, asks where sounds are heard and
// ticks. Run under a thread sanitizer this proves the mixer and the UI
// thread share no unguarded data; under the address sanitizer it is a
// stress test (no channel is touched after delete).
TEST_F(PlayerFixture, MixerThreadBesidePlayAndStop) {
  std::atomic<bool> done{false};
  std::atomic<u32> mixes{0};
  std::thread mixer([&] {
    std::vector<i16> buffer(640);
    while (!done.load()) {
      player->MixOutput(buffer.data(), 1280);
      mixes.fetch_add(1);
    }
  });
  player->m_tellsPosition = true;
  u32 handles[8] = {};
  for (u32 i = 0; i < 3000 || mixes.load() < 100; ++i) {
    const u32 slot = i % 8;
    switch (i % 7) {
      case 0:
      case 3:
        player->StopSound(handles[slot]);
        handles[slot] = player->PlaySound((i & 1) != 0 ? tone.get() : blip.get(), static_cast<u8>(i & 1), 0);
        break;
      case 1:
        player->SetSoundParameter(handles[slot], 0, i % 101);
        break;
      case 2:
        player->SetSoundParameter(handles[slot], 3, (i * 2) % 1700);
        break;
      case 4: {
        player->PauseSound(handles[slot]);
        player->IsSoundPlaying(0);
        u32 heard = 0;
        player->m_outputPlayed = i * 64;
        player->GetSoundParameter(handles[(slot + 1) % 8], 4, &heard);
        break;
      }
      case 5:
        player->ResumeSound(0);
        break;
      default:
        player->Tick(5);
        break;
    }
    if (i > 1000000) break;
  }
  player->StopSound(0);
  done = true;
  mixer.join();
  EXPECT_EQ(SoundCount(), 0u);
  EXPECT_GE(mixes.load(), 100u);
  EXPECT_EQ(AssertGetCount(), 0u);
}

}  // namespace
