// Sound data: loading by mime key, the WAVE header reader and writer.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "AudioTestSupport.h"
#include "CADPCMInputStream.h"
#include "CArrayInputStream.h"
#include "CArrayOutputStream.h"
#include "CMedia.h"
#include "Debug.h"
#include "FailingAllocation.h"

namespace {

// Little-endian, low byte first, as WAVE headers store their numbers.
void Put32(std::vector<u8>& v, u32 x) {
  for (int i = 0; i < 4; ++i) v.push_back(static_cast<u8>(x >> (8 * i)));
}
void Put16(std::vector<u8>& v, u32 x) {
  v.push_back(static_cast<u8>(x));
  v.push_back(static_cast<u8>(x >> 8));
}
// Copies exactly four characters with no terminator, so every id must be four characters long.
void PutId(std::vector<u8>& v, const char* id) { v.insert(v.end(), id, id + 4); }

struct Chunk {
  std::string id;
  std::vector<u8> body;
  // Setting declared lets a case write a size that disagrees with the body. The tests use this for
  // oversized, zero, all-ones and past-the-end sizes.
  std::optional<u32> declared = std::nullopt;  // the size written (the body's size when unset)
};

// The body is the 16-byte PCM layout followed by extra zero bytes. With the defaults, the byte
// rate is 8000 * 1 * 16 / 8 = 16000 and the block align is 2. Passing extra = 2 makes the 18-byte
// fmt chunk the table expects to be refused.
Chunk Fmt(u32 format = 1, u32 channels = 1, u32 rate = 8000, u32 bits = 16, u32 extra = 0) {
  Chunk c{"fmt ", {}};
  Put16(c.body, format);
  Put16(c.body, channels);
  Put32(c.body, rate);
  Put32(c.body, rate * channels * bits / 8);
  Put16(c.body, channels * bits / 8);
  Put16(c.body, bits);
  for (u32 i = 0; i < extra; ++i) c.body.push_back(0);
  return c;
}

Chunk Data(const std::vector<u8>& bytes, std::optional<u32> declared = std::nullopt) {
  return Chunk{"data", bytes, declared};
}

// Each chunk is its 4-byte id, then its size, then its body with no pad byte. The RIFF size field
// is always written as 0.
std::vector<u8> Riff(const std::vector<Chunk>& chunks, const char* riff = "RIFF", const char* wave = "WAVE") {
  std::vector<u8> v;
  PutId(v, riff);
  Put32(v, 0);  // not examined
  PutId(v, wave);
  for (const Chunk& c : chunks) {
    PutId(v, c.id.c_str());
    Put32(v, c.declared.value_or(static_cast<u32>(c.body.size())));
    v.insert(v.end(), c.body.begin(), c.body.end());
  }
  return v;
}

struct MediaFixture : ::testing::Test {
  void SetUp() override { AssertReset(); }
  void TearDown() override { AssertReset(); }

  // Loads bytes with the key; returns the result and leaves the media.
  bool Load(const std::vector<u8>& bytes, u32 key) {
    CArrayInputStream in;
    // An empty vector leaves the stream unopened, which tests loading from a stream that has
    // nothing.
    if (!bytes.empty()) in.Open(bytes.data(), static_cast<u32>(bytes.size()));
    return media.Load(&in, key);
  }
  std::vector<u8> Content() const {
    return media.GetData() != nullptr ? std::vector<u8>(media.GetData(), media.GetData() + media.GetSize())
                                      : std::vector<u8>();
  }

  CMedia media;
};

// Four 16-bit little-endian samples: 1, 2, 3 and 32767.
const std::vector<u8> kSamples = {1, 0, 2, 0, 3, 0, 0xFF, 0x7F};

TEST_F(MediaFixture, WaveVariantsTable) {
  const std::vector<u8> junk = {9, 9, 9};
  struct Case {
    const char* what;
    std::vector<u8> file;
    bool ok;
    std::vector<u8> expect;
    u32 assertions;
  };
  // Well-formed files in an unsupported format raise one assertion each. Malformed files, such as
  // a bad id, a missing or empty data chunk, or truncation, fail without one. A data size larger
  // than the bytes that follow is cut to what is there, and an odd size is cut to whole 2-byte
  // samples.
  const Case cases[] = {
      {"plain", Riff({Fmt(), Data(kSamples)}), true, kSamples, 0},
      {"chunks before fmt and before data",
       Riff({Chunk{"LIST", junk}, Fmt(), Chunk{"fact", {4, 0, 0, 0}}, Data(kSamples)}), true, kSamples, 0},
      {"chunk after data is not sound", Riff({Fmt(), Data(kSamples), Chunk{"LIST", {7, 7, 7, 7}}}), true, kSamples,
       0},
      {"data claims more than there is", Riff({Fmt(), Data(kSamples, 1000)}), true, kSamples, 0},
      {"odd data size in whole samples", Riff({Fmt(), Data({1, 0, 2, 0, 3}, 5)}), true, {1, 0, 2, 0}, 0},
      // Streaming writers leave the size unknown: the sound is all that follows.
      {"data size 0", Riff({Fmt(), Data(kSamples, 0)}), true, kSamples, 0},
      {"data size 0xFFFFFFFF", Riff({Fmt(), Data(kSamples, 0xFFFFFFFFu)}), true, kSamples, 0},
      {"fmt of 18 bytes", Riff({Fmt(1, 1, 8000, 16, 2), Data(kSamples)}), false, {}, 0},
      {"fmt of 14 bytes", Riff({Chunk{"fmt ", std::vector<u8>(14, 1)}, Data(kSamples)}), false, {}, 0},
      {"stereo", Riff({Fmt(1, 2), Data(kSamples)}), false, {}, 1},
      {"44.1 kHz", Riff({Fmt(1, 1, 44100), Data(kSamples)}), false, {}, 1},
      {"8-bit", Riff({Fmt(1, 1, 8000, 8), Data(kSamples)}), false, {}, 1},
      {"compressed", Riff({Fmt(2), Data(kSamples)}), false, {}, 1},
      {"not RIFF", Riff({Fmt(), Data(kSamples)}, "RIFX"), false, {}, 0},
      {"not WAVE", Riff({Fmt(), Data(kSamples)}, "RIFF", "AVI "), false, {}, 0},
      {"no data chunk", Riff({Fmt()}), false, {}, 0},
      {"empty data chunk", Riff({Fmt(), Data({})}), false, {}, 0},
      {"chunk size past the end", Riff({Chunk{"LIST", junk, 0x7FFFFFFF}, Fmt(), Data(kSamples)}), false, {}, 0},
      {"header cut short", std::vector<u8>{'R', 'I', 'F', 'F', 0, 0}, false, {}, 0},
  };
  for (const Case& c : cases) {
    // The assertion count is reset for each case, so every case's count stands alone.
    AssertReset();
    EXPECT_EQ(Load(c.file, MimeKey_Wave), c.ok) << c.what;
    EXPECT_EQ(Content(), c.expect) << c.what;
    // A successful WAVE load retags the media as plain PCM. A failed load leaves the tag 0.
    EXPECT_EQ(media.GetTag(), c.ok ? MimeKey_Pcm : 0u) << c.what;
    EXPECT_EQ(AssertGetCount(), c.assertions) << c.what;
  }
}

TEST_F(MediaFixture, ReadWaveLeavesTheStreamAtTheFirstSample) {
  const std::vector<u8> file = Riff({Chunk{"LIST", {1, 2}}, Fmt(), Data(kSamples)});
  CArrayInputStream in;
  in.Open(file.data(), static_cast<u32>(file.size()));
  // A caller that reads big-endian data of its own: the header is still
  // read little-endian, and the caller's order is kept.
  in.SetByteSwap(true);
  CWaveFormat fmt;
  ASSERT_TRUE(CMedia::ReadWave(&in, fmt));
  // ReadWave restores the caller's byte-swap setting after reading its header.
  EXPECT_TRUE(in.GetByteSwap());
  EXPECT_EQ(fmt.m_audioFormat, 1);
  EXPECT_EQ(fmt.m_numChannels, 1);
  EXPECT_EQ(fmt.m_sampleRate, 8000u);
  EXPECT_EQ(fmt.m_byteRate, 16000u);
  EXPECT_EQ(fmt.m_blockAlign, 2);
  EXPECT_EQ(fmt.m_bitRate, 16);
  EXPECT_EQ(fmt.m_dataSize, kSamples.size());
  // Only the sample bytes remain, and the next byte read is the first sample's low byte.
  EXPECT_EQ(in.Available(), kSamples.size());
  EXPECT_EQ(in.ReadUInt8(), 1);
}

TEST_F(MediaFixture, WaveHeaderWriterMakesTheFortyFourBytes) {
  u8 buf[48];
  std::memset(buf, 0xAA, sizeof(buf));
  CArrayOutputStream out;
  ASSERT_TRUE(out.Open(buf, sizeof(buf)));
  CMedia::WriteWaveHeader(&out, 1, 16, 8000, 16000);
  EXPECT_FALSE(out.GetFail());
  EXPECT_EQ(out.GetPosition(), 44u);
  // The RIFF size 0x3EA4 = 16036 is 36 plus the 16000-byte data size. 0x1F40 is the 8000 Hz rate,
  // and 0x3E80 is both the 16000 byte rate and the data size.
  const u8 expect[44] = {'R', 'I', 'F', 'F', 0xA4, 0x3E, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ',
                         16,  0,   0,   0,   1,    0,    1, 0, 0x40, 0x1F, 0, 0,   0x80, 0x3E, 0, 0,
                         2,   0,   16,  0,   'd',  'a',  't', 'a', 0x80, 0x3E, 0, 0};
  EXPECT_EQ(std::memcmp(buf, expect, 44), 0);
  EXPECT_EQ(buf[44], 0xAA);

  // Stereo 8-bit: block align 2, byte rate 2 x rate.
  CArrayOutputStream out2;
  ASSERT_TRUE(out2.Open(buf, sizeof(buf)));
  // The channels are 2 and the bits 8, so the block align is 2 * 8 / 8 = 2 and the byte rate is
  // 11025 * 2 = 22050. The RIFF size at byte 4 is 36 + 7 = 43.
  CMedia::WriteWaveHeader(&out2, 2, 8, 11025, 7);
  EXPECT_EQ(buf[22], 2);
  EXPECT_EQ(buf[28] | (buf[29] << 8) | (buf[30] << 16), 22050);
  EXPECT_EQ(buf[32], 2);
  EXPECT_EQ(buf[34], 8);
  EXPECT_EQ(buf[4], 43);

  // A stream without room for the header reports it.
  CArrayOutputStream small;
  // 40 bytes is short of the 44-byte header, so the write sets the stream's fail flag.
  ASSERT_TRUE(small.Open(buf, 40));
  CMedia::WriteWaveHeader(&small, 1, 16, 8000, 0);
  EXPECT_TRUE(small.GetFail());
  AssertReset();
}

TEST_F(MediaFixture, WrittenHeaderReadsBack) {
  std::vector<u8> file(44);
  CArrayOutputStream out;
  ASSERT_TRUE(out.Open(file.data(), 44));
  // Data size 8 matches kSamples, so the header plus samples forms a complete file.
  CMedia::WriteWaveHeader(&out, 1, 16, 8000, static_cast<u32>(kSamples.size()));
  file.insert(file.end(), kSamples.begin(), kSamples.end());
  ASSERT_TRUE(Load(file, MimeKey_Wave));
  EXPECT_EQ(Content(), kSamples);
}

TEST_F(MediaFixture, OtherKeysKeepTheBytes) {
  const std::vector<u8> bytes = {5, 4, 3, 2, 1};
  // These keys store the bytes unchanged and keep the key as the tag. Vorbis does not, as the next
  // test shows.
  for (u32 key : {MimeKey_Pcm, 0x2FD9AA54u, 0x12345678u}) {
    ASSERT_TRUE(Load(bytes, key));
    EXPECT_EQ(Content(), bytes);
    EXPECT_EQ(media.GetTag(), key);
  }
  EXPECT_EQ(media.GetClassId(), ClassId_CMedia);
}

TEST_F(MediaFixture, FailedLoadLeavesTheMediaEmpty) {
  ASSERT_TRUE(Load(kSamples, MimeKey_Pcm));
  // A failed load also discards the content a previous load left, and clears the tag.
  EXPECT_FALSE(Load({}, MimeKey_Pcm));
  EXPECT_EQ(media.GetData(), nullptr);
  EXPECT_EQ(media.GetSize(), 0u);
  EXPECT_EQ(media.GetTag(), 0u);
  ASSERT_TRUE(Load(kSamples, MimeKey_Pcm));
  // Four bytes that are not an Ogg stream fail the Vorbis load and clear the media the same way.
  EXPECT_FALSE(Load({1, 2, 3, 4}, MimeKey_Vorbis));
  EXPECT_EQ(media.GetData(), nullptr);
  EXPECT_FALSE(media.Load(nullptr, MimeKey_Pcm));
}

TEST_F(MediaFixture, AllocationFailureIsReportedAndLeavesTheMediaEmpty) {
  struct Case {
    u32 key;
    std::vector<u8> bytes;
    u32 assertions;  // the Vorbis input copy reports "data"
  };
  const Case cases[] = {
      {MimeKey_Vorbis, {'O', 'g', 'g', 'S', 0, 2}, 1},
      {MimeKey_Adpcm, {0x70, 0x07}, 0},
      {MimeKey_Wave, Riff({Fmt(), Data(kSamples)}), 0},
      {MimeKey_Pcm, kSamples, 0},
  };
  for (const Case& c : cases) {
    AssertReset();
    // Valid PCM is loaded first, so each case checks that the failure clears existing content, not
    // just an empty media.
    ASSERT_TRUE(Load(kSamples, MimeKey_Pcm));
    // Only nothrow array allocations fail, and only during this load. The flag is cleared right
    // after so later cases allocate normally.
    SetFailNothrowArrayNew(true);
    const bool ok = Load(c.bytes, c.key);
    SetFailNothrowArrayNew(false);
    EXPECT_FALSE(ok) << c.key;
    EXPECT_EQ(media.GetData(), nullptr) << c.key;
    EXPECT_EQ(media.GetSize(), 0u) << c.key;
    EXPECT_EQ(media.GetTag(), 0u) << c.key;
    EXPECT_EQ(AssertGetCount(), c.assertions) << c.key;
  }
  AssertReset();
}

TEST_F(MediaFixture, AdpcmLoadsAsFourBytesPerByte) {
  // Five bytes give ten nibbles, so ten 16-bit samples make 20 bytes.
  const std::vector<u8> adpcm = {0x70, 0x00, 0x19, 0xF3, 0x88};
  ASSERT_TRUE(Load(adpcm, MimeKey_Adpcm));
  EXPECT_EQ(media.GetSize(), 20u);
  EXPECT_EQ(media.GetTag(), MimeKey_Pcm);
  // The same bytes through the stream directly.
  CArrayInputStream src;
  src.Open(adpcm.data(), static_cast<u32>(adpcm.size()));
  CADPCMInputStream s;
  ASSERT_TRUE(s.Open(&src, static_cast<u32>(adpcm.size()), 1));
  std::vector<u8> direct(20);
  s.Read(direct.data(), 20);
  EXPECT_EQ(Content(), direct);
  // The first byte 0x70 decodes to 12 and then 14 from the zero state. Their low bytes sit at
  // offsets 0 and 2.
  EXPECT_EQ(media.GetData()[0], 12);
  EXPECT_EQ(media.GetData()[2], 14);
}

}  // namespace
