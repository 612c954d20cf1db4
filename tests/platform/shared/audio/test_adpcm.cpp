// The IMA ADPCM input stream and its encoder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "CADPCMInputStream.h"
#include "CArrayInputStream.h"
#include "Debug.h"

namespace {

// A memory source that records the size of every read made of it.
class CCountingSource : public CArrayInputStream {
 public:
  void Read(void* buf, u32 n) override {
    reads.push_back(n);
    CArrayInputStream::Read(buf, n);
  }
  std::vector<u32> reads;
};

std::vector<i16> ToSamples(const std::vector<u8>& bytes) {
  std::vector<i16> s(bytes.size() / 2);
  for (size_t i = 0; i < s.size(); ++i) {
    s[i] = static_cast<i16>(static_cast<u16>(bytes[2 * i] | (bytes[2 * i + 1] << 8)));
  }
  return s;
}

std::vector<i16> DecodeAll(const std::vector<u8>& adpcm, u32 channels) {
  CArrayInputStream src;
  src.Open(adpcm.data(), static_cast<u32>(adpcm.size()));
  CADPCMInputStream s;
  EXPECT_TRUE(s.Open(&src, static_cast<u32>(adpcm.size()), channels));
  std::vector<u8> out(s.Available());
  s.Read(out.data(), static_cast<u32>(out.size()));
  EXPECT_FALSE(s.GetFail());
  return ToSamples(out);
}

std::vector<u8> Pattern(u32 n) {
  std::vector<u8> v(n);
  for (u32 i = 0; i < n; ++i) v[i] = static_cast<u8>((i * 37 + 11) ^ (i >> 3));
  return v;
}

TEST(Adpcm, KnownBytesFromTheZeroState) {
  EXPECT_EQ(DecodeAll({0x70}, 1), (std::vector<i16>{12, 14}));
  EXPECT_EQ(DecodeAll({0x00}, 1), (std::vector<i16>{0, 0}));
  // A negative nibble mirrors: 0xF then 0x8 (sign with delta 0: -step >> 3).
  EXPECT_EQ(DecodeAll({0xF8}, 1), (std::vector<i16>{-12, -14}));
  AdpcmState st{{0, 0}, {0, 0}};
  EXPECT_EQ(AdpcmDecodeNibble(st, 0, 7), 12);
  EXPECT_EQ(st.index[0], 8);
  EXPECT_EQ(AdpcmDecodeNibble(st, 0, 0), 14);
  EXPECT_EQ(st.index[0], 7);
}

TEST(Adpcm, ARunOfLargestStepsClampsTheSampleAndTheIndex) {
  // Nibble 7 (0x77) climbs by the largest step and moves the index up by 8
  // each time; nibble 15 (0xFF) does the same downwards.
  struct Case {
    u8 byte;
    i16 limit;
  };
  const Case cases[] = {{0x77, 32767}, {0xFF, -32768}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.byte));
    const std::vector<i16> samples = DecodeAll(std::vector<u8>(40, c.byte), 1);
    ASSERT_EQ(samples.size(), 80u);
    // The sample reaches the limit and stays there, never wrapping.
    const auto first = std::find(samples.begin(), samples.end(), c.limit);
    ASSERT_NE(first, samples.end());
    EXPECT_TRUE(std::all_of(first, samples.end(), [&](i16 v) { return v == c.limit; }));
    // The index stops at the last step.
    AdpcmState st{{0, 0}, {0, 0}};
    for (int i = 0; i < 80; ++i) EXPECT_EQ(AdpcmDecodeNibble(st, 0, c.byte & 15), samples[i]) << i;
    EXPECT_EQ(st.index[0], 88);
    EXPECT_EQ(st.predictor[0], c.limit);
  }
}

TEST(Adpcm, StereoNibblesBelongToTheirChannels) {
  // 0x70: left high nibble 7 (12), right low nibble 0 (0). 0x07: left 0 with
  // the step left's first nibble reached (16 -> +2), right 7 from the zero
  // state (12).
  EXPECT_EQ(DecodeAll({0x70, 0x07}, 2), (std::vector<i16>{12, 0, 14, 12}));
}

TEST(Adpcm, RefillsOfSixtyFourThenTheRest) {
  const std::vector<u8> data = Pattern(100);
  CCountingSource src;
  src.Open(data.data(), 100);
  CADPCMInputStream s;
  ASSERT_TRUE(s.Open(&src, 100, 1));
  EXPECT_TRUE(s.IsOpen());
  EXPECT_EQ(s.Available(), 400u);
  EXPECT_TRUE(src.reads.empty());
  std::vector<u8> out(400);
  s.Read(out.data(), 400);
  EXPECT_FALSE(s.GetFail());
  EXPECT_EQ(src.reads, (std::vector<u32>{64, 36}));
  EXPECT_EQ(s.Available(), 0u);
  EXPECT_FALSE(s.IsOpen());
  EXPECT_EQ(ToSamples(out), DecodeAll(data, 1));
}

TEST(Adpcm, ReadsOfAnySizeCrossRefillsSeamlessly) {
  const std::vector<u8> data = Pattern(300);
  const std::vector<i16> whole = DecodeAll(data, 1);
  for (u32 step : {1u, 3u, 255u, 256u, 257u, 1000u}) {
    CArrayInputStream src;
    src.Open(data.data(), 300);
    CADPCMInputStream s;
    ASSERT_TRUE(s.Open(&src, 300, 1));
    std::vector<u8> out;
    while (s.Available() > 0) {
      const u32 n = std::min(step, s.Available());
      std::vector<u8> part(n);
      s.Read(part.data(), n);
      ASSERT_FALSE(s.GetFail()) << step;
      out.insert(out.end(), part.begin(), part.end());
    }
    EXPECT_EQ(ToSamples(out), whole) << step;
  }
  // Skipping is reading without the copy.
  CArrayInputStream src;
  src.Open(data.data(), 300);
  CADPCMInputStream s;
  ASSERT_TRUE(s.Open(&src, 300, 1));
  s.Skip(514);
  std::vector<u8> rest(1200 - 514);
  s.Read(rest.data(), static_cast<u32>(rest.size()));
  EXPECT_EQ(ToSamples(rest), std::vector<i16>(whole.begin() + 257, whole.end()));
}

TEST(Adpcm, ReadingTooMuchFailsAndZeroFills) {
  const std::vector<u8> data = Pattern(10);
  CArrayInputStream src;
  src.Open(data.data(), 10);
  CADPCMInputStream s;
  ASSERT_TRUE(s.Open(&src, 10, 1));
  std::vector<u8> out(41, 0xAA);
  s.Read(out.data(), 41);
  EXPECT_TRUE(s.GetFail());
  EXPECT_EQ(out, std::vector<u8>(41, 0));
  EXPECT_EQ(s.Available(), 0u);
  EXPECT_TRUE(src.Available() == 10);  // nothing was read from the source
}

TEST(Adpcm, ShortSourceFailsAtTheRefillThatRunsDry) {
  AssertReset();
  const std::vector<u8> data = Pattern(70);
  CArrayInputStream src;
  src.Open(data.data(), 70);
  CADPCMInputStream s;
  ASSERT_TRUE(s.Open(&src, 100, 1));  // claims 100 bytes, the source has 70
  std::vector<u8> out(400, 0xAA);
  s.Read(out.data(), 400);
  EXPECT_TRUE(s.GetFail());
  EXPECT_EQ(s.Available(), 0u);
  // The first refill's 256 bytes came through; everything after is zero.
  const std::vector<i16> first = DecodeAll(std::vector<u8>(data.begin(), data.begin() + 64), 1);
  EXPECT_EQ(ToSamples(std::vector<u8>(out.begin(), out.begin() + 256)), first);
  EXPECT_EQ(std::vector<u8>(out.begin() + 256, out.end()), std::vector<u8>(144, 0));
  AssertReset();
}

TEST(Adpcm, OpenRefusesWhatCannotBeDecoded) {
  CArrayInputStream src;
  const u8 b[1] = {0};
  src.Open(b, 1);
  CADPCMInputStream s;
  EXPECT_FALSE(s.Open(nullptr, 10, 1));
  EXPECT_TRUE(s.GetFail());
  EXPECT_FALSE(s.Open(&src, 0x40000000u, 1));  // 4x would overflow
  EXPECT_EQ(s.Available(), 0u);
  EXPECT_TRUE(s.Open(&src, 0x3FFFFFFFu, 1));
  EXPECT_EQ(s.Available(), 0xFFFFFFFCu);
  s.Close();
  EXPECT_FALSE(s.IsOpen());
  EXPECT_EQ(s.Available(), 0u);
  u8 x = 1;
  s.Read(&x, 0);
  s.Read(nullptr, 4);
  EXPECT_EQ(x, 1);
}

TEST(Adpcm, EncoderRoundTrip) {
  // A slow tone, mono and stereo, an odd count for the stereo case.
  for (u32 channels : {1u, 2u}) {
    const u32 count = channels == 1 ? 4000 : 3999;
    std::vector<i16> pcm(count);
    for (u32 i = 0; i < count; ++i) {
      const u32 frame = i / channels;
      const double f = channels == 2 && (i & 1) ? 150.0 : 300.0;
      pcm[i] = static_cast<i16>(8000.0 * std::sin(2.0 * M_PI * f * frame / 8000.0));
    }
    std::vector<u8> adpcm((count + 1) / 2, 0xEE);
    AdpcmState enc{{0, 0}, {0, 0}};
    EncodeAdpcm(pcm.data(), adpcm.data(), count, channels, enc);
    if ((count & 1) != 0) {
      EXPECT_EQ(adpcm.back() & 0x0F, 0) << "odd count leaves a zero low nibble";
    }

    const std::vector<i16> decoded = DecodeAll(adpcm, channels);
    ASSERT_EQ(decoded.size(), (count + 1) & ~1u);
    // The decoder follows exactly the predictor the encoder tracked: after
    // the last real sample its state is the encoder's.
    AdpcmState dec{{0, 0}, {0, 0}};
    for (u32 i = 0; i < count; ++i) {
      const u32 nibble = (i & 1) == 0 ? adpcm[i / 2] >> 4 : adpcm[i / 2] & 15;
      EXPECT_EQ(AdpcmDecodeNibble(dec, channels == 2 ? (i & 1) : 0, nibble), decoded[i]);
    }
    EXPECT_EQ(dec.predictor[0], enc.predictor[0]);
    EXPECT_EQ(dec.index[0], enc.index[0]);
    EXPECT_EQ(dec.predictor[1], enc.predictor[1]);
    // Close to the source once the step has adapted (after the first 50 ms).
    i32 worst = 0;
    for (u32 i = 400; i < count; ++i) worst = std::max(worst, std::abs(decoded[i] - pcm[i]));
    EXPECT_LT(worst, 600) << channels;
  }
}

}  // namespace
