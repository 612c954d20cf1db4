// Ogg Vorbis to PCM. The Ogg files are made at test time by gen_test_ogg (a
// program of its own: the reference encoder and the integer decoder cannot
// share one process).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "CArrayInputStream.h"
#include "CArrayOutputStream.h"
#include "CMedia.h"
#include "CVorbis.h"
#include "Debug.h"
#include "FailingAllocation.h"

#ifndef SV_GEN_TEST_OGG
#error "SV_GEN_TEST_OGG names the generator"
#endif
#ifndef SV_AUDIO_TEST_DIR
#error "SV_AUDIO_TEST_DIR names a folder for generated files"
#endif

namespace {

// While one lives, new blocks come filled with non-zero bytes, so a tail the
// decoder never wrote shows up as noise rather than as the zeros a fresh
// page happens to hold.
struct NoisyAllocations {
  NoisyAllocations() { SetFillNothrowArrayNew(0x5A); }
  ~NoisyAllocations() { SetFillNothrowArrayNew(-1); }
};

// options: "small-pages", "last-granule=N" (see gen_test_ogg).
std::vector<u8> MakeOgg(u32 channels, u32 rate, u32 ms, const std::string& options = "") {
  std::random_device rd;
  const std::string path = std::string(SV_AUDIO_TEST_DIR) + "/ogg-" + std::to_string(channels) + "-" +
                           std::to_string(rate) + "-" + std::to_string(ms) + "-" + std::to_string(rd()) + ".ogg";
  const std::string cmd = std::string("\"") + SV_GEN_TEST_OGG + "\" \"" + path + "\" " + std::to_string(channels) +
                          " " + std::to_string(rate) + " " + std::to_string(ms) + " " + options;
  if (std::system(cmd.c_str()) != 0) return {};
  std::ifstream f(path, std::ios::binary);
  std::vector<u8> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  std::remove(path.c_str());
  return bytes;
}

struct VorbisFixture : ::testing::Test {
  static void SetUpTestSuite() {
    s_mono = MakeOgg(1, 8000, 1000);
    s_stereo = MakeOgg(2, 8000, 1000);
  }
  void SetUp() override {
    AssertReset();
    ASSERT_FALSE(s_mono.empty()) << "gen_test_ogg failed";
    ASSERT_FALSE(s_stereo.empty()) << "gen_test_ogg failed";
  }
  void TearDown() override { AssertReset(); }

  static inline std::vector<u8> s_mono;
  static inline std::vector<u8> s_stereo;
};

u64 Energy(const u8* pcm, u32 bytes) {
  u64 e = 0;
  for (u32 i = 0; i + 1 < bytes; i += 2) {
    const i32 v = static_cast<i16>(static_cast<u16>(pcm[i] | (pcm[i + 1] << 8)));
    e += static_cast<u64>(v * v);
  }
  return e;
}

TEST_F(VorbisFixture, OneSecondOfMonoGivesSixteenThousandBytes) {
  u8* pcm = nullptr;
  u32 size = 0;
  ASSERT_TRUE(CVorbis::Decode(s_mono.data(), static_cast<u32>(s_mono.size()), &pcm, &size, true));
  EXPECT_EQ(size, 16000u);
  // A half-scale tone: far from silence.
  EXPECT_GT(Energy(pcm, size) / 8000, 1000000u);
  EXPECT_EQ(AssertGetCount(), 0u);

  // With the header: 44 more bytes, the header as the writer makes it, the
  // same samples after it.
  u8* wav = nullptr;
  u32 wavSize = 0;
  ASSERT_TRUE(CVorbis::Decode(s_mono.data(), static_cast<u32>(s_mono.size()), &wav, &wavSize, false));
  EXPECT_EQ(wavSize, 16044u);
  u8 header[44];
  CArrayOutputStream out;
  ASSERT_TRUE(out.Open(header, 44));
  CMedia::WriteWaveHeader(&out, 1, 16, 8000, 16000);
  EXPECT_EQ(std::memcmp(wav, header, 44), 0);
  EXPECT_EQ(std::memcmp(wav + 44, pcm, 16000), 0);
  delete[] pcm;
  delete[] wav;
}

TEST_F(VorbisFixture, MediaLoadDecodesToPcm) {
  CArrayInputStream in;
  ASSERT_TRUE(in.Open(s_mono.data(), static_cast<u32>(s_mono.size())));
  CMedia media;
  ASSERT_TRUE(media.Load(&in, MimeKey_Vorbis));
  EXPECT_EQ(media.GetSize(), 16000u);
  EXPECT_EQ(media.GetTag(), MimeKey_Pcm);
}

TEST_F(VorbisFixture, StereoIsSizedForTwoChannelsAndReported) {
  u8* pcm = nullptr;
  u32 size = 0;
  ASSERT_TRUE(CVorbis::Decode(s_stereo.data(), static_cast<u32>(s_stereo.size()), &pcm, &size, true));
  EXPECT_EQ(size, 32000u);
  EXPECT_EQ(AssertGetCount(), 1u);
  EXPECT_STREQ(AssertGetLastExpression(), "kMediaChannels == info->channels");
  // Interleaved: the right channel is a tone of twice the left's frequency,
  // so the two channels differ.
  u32 differ = 0;
  for (u32 i = 0; i + 3 < size; i += 4) differ += (pcm[i] != pcm[i + 2] || pcm[i + 1] != pcm[i + 3]) ? 1 : 0;
  EXPECT_GT(differ, 4000u);
  delete[] pcm;
}

TEST_F(VorbisFixture, GarbageAndTruncatedInputAreRefused) {
  std::vector<u8> garbage(4000);
  std::mt19937 rng(7);
  for (u8& b : garbage) b = static_cast<u8>(rng());
  std::vector<u8> cutInHeaders(s_mono.begin(), s_mono.begin() + 100);
  std::vector<u8> onlyFirstPage(s_mono.begin(), s_mono.begin() + 58);
  const std::vector<u8> magicOnly = {'O', 'g', 'g', 'S'};
  const std::vector<u8>* inputs[] = {&garbage, &cutInHeaders, &onlyFirstPage, &magicOnly};
  for (const std::vector<u8>* input : inputs) {
    u8* pcm = reinterpret_cast<u8*>(&garbage);
    u32 size = 99;
    EXPECT_FALSE(CVorbis::Decode(input->data(), static_cast<u32>(input->size()), &pcm, &size, true));
    EXPECT_EQ(pcm, nullptr);
    EXPECT_EQ(size, 0u);
  }
  u8* pcm = nullptr;
  u32 size = 0;
  EXPECT_FALSE(CVorbis::Decode(nullptr, 10, &pcm, &size, true));
  EXPECT_FALSE(CVorbis::Decode(s_mono.data(), 0, &pcm, &size, true));
  CArrayInputStream in;
  ASSERT_TRUE(in.Open(garbage.data(), static_cast<u32>(garbage.size())));
  CMedia media;
  EXPECT_FALSE(media.Load(&in, MimeKey_Vorbis));
  EXPECT_EQ(media.GetData(), nullptr);
}

TEST_F(VorbisFixture, ASoundWithoutSamplesDecodesToAnEmptyBlock) {
  const std::vector<u8> ogg = MakeOgg(1, 8000, 0);
  ASSERT_FALSE(ogg.empty());
  u8* pcm = nullptr;
  u32 size = 1;
  ASSERT_TRUE(CVorbis::Decode(ogg.data(), static_cast<u32>(ogg.size()), &pcm, &size, true));
  EXPECT_EQ(size, 0u);
  delete[] pcm;
  // With a WAVE header: the header alone, announcing no data.
  ASSERT_TRUE(CVorbis::Decode(ogg.data(), static_cast<u32>(ogg.size()), &pcm, &size, false));
  EXPECT_EQ(size, 44u);
  delete[] pcm;
}

TEST_F(VorbisFixture, DamagedPageEndsTheDecodeWithSilenceAfterIt) {
  const std::vector<u8> ogg = MakeOgg(1, 8000, 3000, "small-pages");
  ASSERT_FALSE(ogg.empty());
  // Find the page headers and damage the body of a page a little past the
  // middle (its checksum then fails and the decoder reports a hole).
  std::vector<size_t> pages;
  for (size_t i = 0; i + 4 <= ogg.size(); ++i) {
    if (std::memcmp(&ogg[i], "OggS", 4) == 0) pages.push_back(i);
  }
  ASSERT_GT(pages.size(), 10u);
  std::vector<u8> damaged = ogg;
  const size_t victim = pages[pages.size() / 2];
  damaged[victim + 40] ^= 0x5A;
  damaged[victim + 41] ^= 0xA5;

  u8* pcm = nullptr;
  u32 size = 0;
  {
    NoisyAllocations noise;
    ASSERT_TRUE(CVorbis::Decode(damaged.data(), static_cast<u32>(damaged.size()), &pcm, &size, true));
  }
  EXPECT_EQ(size, 48000u);
  // Sound before the damage, silence for the whole last second.
  EXPECT_GT(Energy(pcm, 8000), 0u);
  EXPECT_EQ(Energy(pcm + 32000, 16000), 0u);
  delete[] pcm;
}

TEST_F(VorbisFixture, PlayTimeSizesTheBlockUpToTheLimit) {
  // The last page claims a granule position (samples at 8000 Hz) that the
  // 3 s of encoded sound do not reach; the play time the decoder reports
  // from it sizes the output, and the part not decoded is silence.
  struct Case {
    u64 lastGranule;
    bool ok;
    u32 size;
  };
  const Case cases[] = {
      {CVorbis::kMaxPcmBytes / 2, true, CVorbis::kMaxPcmBytes},  // exactly the limit
      {CVorbis::kMaxPcmBytes / 2 + 8, false, 0},                 // one millisecond more
      {u64(1) << 40, false, 0},                                  // about four years
  };
  for (const Case& c : cases) {
    const std::vector<u8> ogg = MakeOgg(1, 8000, 3000, "small-pages last-granule=" + std::to_string(c.lastGranule));
    ASSERT_FALSE(ogg.empty());
    u8* pcm = reinterpret_cast<u8*>(&s_mono);
    u32 size = 99;
    {
      NoisyAllocations noise;
      EXPECT_EQ(CVorbis::Decode(ogg.data(), static_cast<u32>(ogg.size()), &pcm, &size, true), c.ok) << c.lastGranule;
    }
    EXPECT_EQ(size, c.size) << c.lastGranule;
    if (!c.ok) {
      EXPECT_EQ(pcm, nullptr);
      continue;
    }
    ASSERT_NE(pcm, nullptr);
    // Sound for the 3 s encoded (the last block may run a little past
    // them: nothing trims it to a granule position), silence after.
    EXPECT_GT(Energy(pcm, 48000), 0u);
    EXPECT_EQ(Energy(pcm + 52096, size - 52096), 0u);
    delete[] pcm;
  }
}

TEST(VorbisMemorySource, ReadSeekTellOnMemory) {
  AssertReset();
  const u8 data[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  CVorbis::MemorySource src{data, 10, 0};
  u8 buf[8] = {};
  EXPECT_EQ(CVorbis::MemRead(buf, 1, 4, &src), 4u);
  EXPECT_EQ(buf[3], 3);
  EXPECT_EQ(CVorbis::MemTell(&src), 4);
  EXPECT_EQ(CVorbis::MemRead(buf, 2, 4, &src), 6u);  // limited to what is left
  EXPECT_EQ(buf[5], 9);
  EXPECT_EQ(CVorbis::MemRead(buf, 1, 8, &src), 0u);  // at the end
  EXPECT_EQ(CVorbis::MemSeek(&src, 2, 0), 0);
  EXPECT_EQ(CVorbis::MemTell(&src), 2);
  EXPECT_EQ(CVorbis::MemSeek(&src, 3, 1), 0);
  EXPECT_EQ(CVorbis::MemTell(&src), 5);
  EXPECT_EQ(CVorbis::MemSeek(&src, -1, 2), 0);
  EXPECT_EQ(CVorbis::MemTell(&src), 9);
  EXPECT_EQ(CVorbis::MemSeek(&src, 5, 2), 0);  // past the end: reads give nothing
  EXPECT_EQ(CVorbis::MemRead(buf, 1, 1, &src), 0u);
  EXPECT_EQ(AssertGetCount(), 0u);
  EXPECT_EQ(CVorbis::MemSeek(&src, 0, 7), -1);
  EXPECT_EQ(AssertGetCount(), 1u);
  EXPECT_STREQ(AssertGetLastExpression(), "FALSE");
  EXPECT_EQ(CVorbis::MemSeek(&src, -20, 1), -1);
  EXPECT_EQ(CVorbis::MemTell(&src), 15);
  EXPECT_EQ(CVorbis::MemClose(&src), 0);
  AssertReset();
}

}  // namespace
