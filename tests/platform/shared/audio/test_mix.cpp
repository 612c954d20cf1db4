// Sound channels on their own: parameters, positions and the software mix
// into zeroed buffers.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "AudioTestSupport.h"
#include "CArrayInputStream.h"
#include "CSoftwareChannel.h"
#include "Debug.h"

namespace {

// SetUp and TearDown both clear the assertion record, so each test's AssertGetCount and
// AssertGetLastExpression checks see only what that test raised.
struct ChannelFixture : ::testing::Test {
  void SetUp() override { AssertReset(); }
  void TearDown() override { AssertReset(); }

  // A started channel over the samples (owned by the fixture).
  CSoftwareChannel* Start(const std::vector<i16>& samples, u8 loop = 0) {
    // The media goes in before the channel that points at it; both vectors hold unique_ptr, so
    // growing them moves pointers and media.back().get() stays valid for the channel.
    media.emplace_back(MakePcmMedia(samples));
    channels.emplace_back(new CSoftwareChannel());
    CSoftwareChannel* ch = channels.back().get();
    // The third argument is the loop flag, 0 for a one-shot sound.
    ch->SetInfo(nullptr, 1, loop, 0);
    // Mono, 8000 Hz, 16-bit: 16 bytes per millisecond, which the position and millisecond
    // conversions below depend on.
    ch->SetFormat(media.back().get(), 1, 8000, 16, 0);
    // EXPECT rather than ASSERT, so a failed Prepare or Play is recorded and the channel is still
    // returned to the caller.
    EXPECT_TRUE(ch->Prepare());
    EXPECT_TRUE(ch->Play());
    return ch;
  }

  // The buffer starts zeroed and each channel adds into it, so the result is the sum of all listed
  // channels; MixInto takes the size in bytes, two per sample.
  static std::vector<i16> Mix(std::initializer_list<CSoftwareChannel*> list, u32 samples) {
    std::vector<i16> out(samples, 0);
    for (CSoftwareChannel* ch : list) ch->MixInto(out.data(), samples * 2);
    return out;
  }

  // Channels go first: a channel refers to its media.
  std::vector<std::unique_ptr<CMedia>> media;
  std::vector<std::unique_ptr<CSoftwareChannel>> channels;
};

TEST_F(ChannelFixture, GainMapsToShiftAndScalesTheMix) {
  struct Case {
    i32 gain;
    i32 shift;
  };
  // Pairs sit either side of each step: the shift rises by one about every 14 points of gain, e.g.
  // 86 gives 0 and 85 gives 1, 72 gives 1 and 71 gives 2.
  const Case cases[] = {{100, 0}, {90, 0}, {86, 0}, {85, 1}, {72, 1}, {71, 2}, {58, 2}, {57, 3},
                        {43, 3},  {42, 4}, {29, 4}, {28, 5}, {15, 5}, {14, 6}, {1, 6}};
  for (const Case& c : cases) {
    // Each case starts a fresh channel over fresh media, so the gain of one case never carries
    // into the next; the fixture keeps them all until teardown.
    CSoftwareChannel* ch = Start({1000, -1000, 12345, -32768});
    EXPECT_TRUE(ch->SetParameter(CAudioSource::Param_Gain, static_cast<u32>(c.gain)));
    EXPECT_EQ(ch->GetGainShift(), c.shift) << "gain " << c.gain;
    const std::vector<i16> out = Mix({ch}, 4);
    EXPECT_EQ(out, (std::vector<i16>{static_cast<i16>(1000 >> c.shift), static_cast<i16>(-1000 >> c.shift),
                                     static_cast<i16>(12345 >> c.shift), static_cast<i16>(-32768 >> c.shift)}))
        << "gain " << c.gain;
  }
  // Zero gain maps to shift 7, one past the largest shift in the table.
  EXPECT_EQ(CSoftwareChannel::GainToShift(0), 7);
}

TEST_F(ChannelFixture, GainZeroIsSilentButAdvances) {
  // Full-scale samples: any shift would leave something of them.
  CSoftwareChannel* ch = Start({32767, -32768, 32767, -32768, 9, 10});
  ASSERT_TRUE(ch->SetParameter(CAudioSource::Param_Gain, 0));
  EXPECT_EQ(Mix({ch}, 4), std::vector<i16>(4, 0));
  u32 pos = 0;
  EXPECT_TRUE(ch->GetPositionBytes(&pos));
  // Four samples were consumed although nothing was heard: 4 × 2 = 8 bytes.
  EXPECT_EQ(pos, 8u);
  EXPECT_EQ(ch->GetState(), CMediaObject::State_Playing);
}

TEST_F(ChannelFixture, LoopingSoundWrapsSeveralTimesInOneCall) {
  CSoftwareChannel* ch = Start({1, 2, 3}, 1);
  // Eight samples over a three-sample loop: two full passes, then 1 and 2, leaving the position at
  // 2 samples = 4 bytes.
  EXPECT_EQ(Mix({ch}, 8), (std::vector<i16>{1, 2, 3, 1, 2, 3, 1, 2}));
  u32 pos = 0;
  ch->GetPositionBytes(&pos);
  EXPECT_EQ(pos, 4u);
  EXPECT_EQ(ch->GetState(), CMediaObject::State_Playing);
}

TEST_F(ChannelFixture, SoundEndingInsideTheRequestStopsInThatCall) {
  CSoftwareChannel* ch = Start({1, 2, 3});
  // The three samples are added and the rest stays zero; the channel stops in this same call, and
  // the next call adds nothing.
  EXPECT_EQ(Mix({ch}, 8), (std::vector<i16>{1, 2, 3, 0, 0, 0, 0, 0}));
  EXPECT_EQ(ch->GetState(), CMediaObject::State_Stopped);
  EXPECT_EQ(Mix({ch}, 4), std::vector<i16>(4, 0));
}

TEST_F(ChannelFixture, PausedAndStoppedChannelsAddNothingAndKeepPosition) {
  CSoftwareChannel* ch = Start({1, 2, 3, 4, 5, 6});
  EXPECT_EQ(Mix({ch}, 2), (std::vector<i16>{1, 2}));
  ASSERT_TRUE(ch->Pause());
  EXPECT_EQ(Mix({ch}, 4), std::vector<i16>(4, 0));
  u32 pos = 0;
  ch->GetPositionBytes(&pos);
  EXPECT_EQ(pos, 4u);
  ASSERT_TRUE(ch->Resume());
  EXPECT_EQ(Mix({ch}, 2), (std::vector<i16>{3, 4}));
  ASSERT_TRUE(ch->Stop());
  ch->GetPositionBytes(&pos);
  // Stop leaves the position at the media's end, 6 samples × 2 = 12 bytes, not at 8 where the mix
  // had reached.
  EXPECT_EQ(pos, 12u);
  EXPECT_EQ(Mix({ch}, 2), std::vector<i16>(2, 0));
}

TEST_F(ChannelFixture, SumsSaturateInsteadOfWrapping) {
  CSoftwareChannel* a = Start({30000, -30000, 32767, -32768, 100});
  CSoftwareChannel* b = Start({30000, -30000, 32767, -32768, -300});
  // 30000 + 30000 clamps to 32767 and -30000 - 30000 to -32768, while 100 - 300 = -200 is within
  // range and stays exact.
  EXPECT_EQ(Mix({a, b}, 5), (std::vector<i16>{32767, -32768, 32767, -32768, -200}));
  // A shifted channel saturates too.
  CSoftwareChannel* c = Start({32767, 32767});
  CSoftwareChannel* d = Start({32767, 32767});
  // Gain 60 gives shift 2, so d adds 8191; 32767 + 8191 still clamps to 32767.
  d->SetParameter(CAudioSource::Param_Gain, 60);
  EXPECT_EQ(Mix({c, d}, 2), (std::vector<i16>{32767, 32767}));
}

TEST_F(ChannelFixture, OddTrailingByteIsTheEndAndNeverStallsTheMix) {
  // Two samples and one stray byte.
  std::vector<u8> bytes = {0x01, 0x00, 0x02, 0x00, 0x7F};
  CArrayInputStream in;
  in.Open(bytes.data(), static_cast<u32>(bytes.size()));
  std::unique_ptr<CMedia> m(new CMedia());
  ASSERT_TRUE(m->Load(&in, MimeKey_Pcm));
  // This path calls Play without Prepare, and sets the format before the info, the reverse of
  // Start.
  for (u8 loop : {0, 1}) {
    CSoftwareChannel ch;
    ch.SetFormat(m.get(), 1, 8000, 16, 0);
    ch.SetInfo(nullptr, 1, loop, 0);
    ASSERT_TRUE(ch.Play());
    std::vector<i16> out(5, 0);
    ch.MixInto(out.data(), 10);
    if (loop != 0) {
      // The looping channel skips the stray byte at the wrap: 1, 2, then 1, 2, 1.
      EXPECT_EQ(out, (std::vector<i16>{1, 2, 1, 2, 1}));
    } else {
      EXPECT_EQ(out, (std::vector<i16>{1, 2, 0, 0, 0}));
      EXPECT_EQ(ch.GetState(), CMediaObject::State_Stopped);
    }
  }
  // One byte: not a single sample, so even a looping channel stops.
  std::vector<u8> one = {0x55};
  // The same stream object is reopened over a single byte.
  in.Open(one.data(), 1);
  std::unique_ptr<CMedia> tiny(new CMedia());
  ASSERT_TRUE(tiny->Load(&in, MimeKey_Pcm));
  CSoftwareChannel ch;
  ch.SetFormat(tiny.get(), 1, 8000, 16, 0);
  ch.SetInfo(nullptr, 1, 1, 0);
  ASSERT_TRUE(ch.Play());
  std::vector<i16> out(4, 0);
  ch.MixInto(out.data(), 8);
  // With no whole sample to play, a looping channel stops instead of looping forever inside
  // MixInto.
  EXPECT_EQ(out, std::vector<i16>(4, 0));
  EXPECT_EQ(ch.GetState(), CMediaObject::State_Stopped);
}

TEST_F(ChannelFixture, OddBufferSizeMixesWholeSamplesOnly) {
  CSoftwareChannel* ch = Start({7, 8, 9});
  std::vector<i16> out(3, 0);
  // A 5-byte size is odd: the assertion fires once and only two whole samples (4 bytes) are mixed,
  // so the third output stays 0.
  ch->MixInto(out.data(), 5);
  EXPECT_EQ(AssertGetCount(), 1u);
  EXPECT_STREQ(AssertGetLastExpression(), "(size & 1) == 0");
  EXPECT_EQ(out, (std::vector<i16>{7, 8, 0}));
}

TEST_F(ChannelFixture, PositionPastTheEndStopsOrWraps) {
  for (u8 loop : {0, 1}) {
    CSoftwareChannel* ch = Start({1, 2, 3, 4}, loop);
    // 1000 bytes is past the 4-sample (8-byte) media, so the position reads back clamped to 8; a
    // looping channel then wraps to the start, and a one-shot plays nothing and stops.
    EXPECT_TRUE(ch->SetParameter(CAudioSource::Param_PositionBytes, 1000));
    u32 pos = 0;
    EXPECT_TRUE(ch->GetParameter(CAudioSource::Param_PositionBytes, &pos));
    EXPECT_EQ(pos, 8u);
    const std::vector<i16> out = Mix({ch}, 3);
    if (loop != 0) {
      EXPECT_EQ(out, (std::vector<i16>{1, 2, 3}));
    } else {
      EXPECT_EQ(out, std::vector<i16>(3, 0));
      EXPECT_EQ(ch->GetState(), CMediaObject::State_Stopped);
    }
  }
}

TEST_F(ChannelFixture, ParametersClampAndConvert) {
  std::vector<i16> second(8000, 0);
  // 8000 samples × 2 bytes = 16000 bytes = 1000 ms.
  CSoftwareChannel* ch = Start(second);  // 1 s of sound, 16000 bytes
  u32 v = 0;
  struct Case {
    u32 id;
    u32 set;
    bool result;
    u32 get;
  };
  // Gain clamps to 0..100 with the value read as signed (-5 gives 0). Pitch and pan sets report
  // false, yet pitch reads back clamped to ±100 and pan reads 40. A byte position rounds down to a
  // whole sample (1001 gives 1000), -1 gives 0, and a millisecond position clamps to the 1000 ms
  // length.
  const Case cases[] = {
      {CAudioSource::Param_Gain, 250, true, 100},
      {CAudioSource::Param_Gain, static_cast<u32>(-5), true, 0},
      {CAudioSource::Param_Pitch, 150, false, 100},
      {CAudioSource::Param_Pitch, static_cast<u32>(-150), false, static_cast<u32>(-100)},
      {CAudioSource::Param_Pan, 40, false, 40},
      {CAudioSource::Param_PositionBytes, 1001, true, 1000},
      {CAudioSource::Param_PositionBytes, static_cast<u32>(-1), true, 0},
      {CAudioSource::Param_PositionMs, 250, true, 250},
      {CAudioSource::Param_PositionMs, 5000, true, 1000},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ch->SetParameter(c.id, c.set), c.result) << c.id << " " << c.set;
    EXPECT_TRUE(ch->GetParameter(c.id, &v));
    EXPECT_EQ(v, c.get) << c.id << " " << c.set;
  }
  ch->SetParameter(CAudioSource::Param_PositionMs, 250);
  ch->GetParameter(CAudioSource::Param_PositionBytes, &v);
  // 250 ms × 16 bytes per ms = 4000 bytes.
  EXPECT_EQ(v, 4000u);
  v = 77;
  // An unknown id fails and writes 0 to the output rather than leaving 77.
  EXPECT_FALSE(ch->GetParameter(7, &v));
  EXPECT_EQ(v, 0u);
  EXPECT_FALSE(ch->SetParameter(7, 1));
  EXPECT_EQ(ch->MsToBytes(1000), 16000u);
  // 15 bytes is less than one millisecond's 16, and the division truncates to 0.
  EXPECT_EQ(ch->BytesToMs(15), 0u);
  EXPECT_EQ(ch->GetMediaTag(), MimeKey_Pcm);
  EXPECT_EQ(AssertGetCount(), 0u);
}

TEST_F(ChannelFixture, OperationsWithoutMediaFail) {
  CSoftwareChannel ch;
  // A channel reports error 1 from construction until it has media.
  EXPECT_EQ(ch.GetLastError(), 1u);
  EXPECT_EQ(ch.GetState(), CMediaObject::State_None);
  EXPECT_FALSE(ch.Prepare());
  EXPECT_FALSE(ch.Play());
  EXPECT_FALSE(ch.Stop());
  EXPECT_FALSE(ch.Pause());
  EXPECT_FALSE(ch.Resume());
  EXPECT_EQ(ch.GetLastError(), 1u);
  EXPECT_EQ(ch.GetMediaTag(), 0u);
  EXPECT_FALSE(ch.SetPositionBytes(4));
  // Assertions raised here are cleared by TearDown's AssertReset.
  EXPECT_STREQ(AssertGetLastExpression(), "m_pMediaData");
  EXPECT_FALSE(ch.Update(50));
  i16 buffer[4] = {1, 2, 3, 4};
  ch.MixInto(buffer, 8);
  // Without media MixInto writes nothing into the buffer, leaving the caller's values in place.
  EXPECT_EQ(buffer[0], 1);
}

}  // namespace
