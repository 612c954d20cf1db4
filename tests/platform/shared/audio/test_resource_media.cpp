// The resource kind of sounds: registered with the resource factory by the
// audio library, made for the media ids, and loaded through the resource
// manager from an archive built with bigpack, so that it holds decoded PCM.
#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <string>
#include <vector>

#include "AudioTestSupport.h"
#include "BigPack.h"
#include "CADPCMInputStream.h"
#include "CArrayInputStream.h"
#include "CArrayOutputStream.h"
#include "CBigFileReader.h"
#include "CMedia.h"
#include "CMemoryFile.h"
#include "CResourceBinary.h"
#include "CResourceFactory.h"
#include "CResourceManager.h"
#include "CResourceMedia.h"
#include "Debug.h"
#include "ResourceIds.h"

namespace {

// Every id the media kind is expected to take: the CMedia class id and each audio mime key.
const u32 kMediaIds[] = {ClassId_CMedia, MimeKey_Audio0, MimeKey_Vorbis, MimeKey_Audio2, MimeKey_Audio4,
                         MimeKey_Adpcm,  MimeKey_Audio6, MimeKey_Wave,   MimeKey_Pcm};
// Pins the numeric values of the four numbered keys, so a change to them fails the build here.
static_assert(MimeKey_Audio0 == 0x2FD9AA54 && MimeKey_Audio2 == 0xFD878582 && MimeKey_Audio4 == 0x2FD9B34A &&
              MimeKey_Audio6 == 0x32FD8642);

// The class id of the kind the factory makes for the id; 0 (after its
// assertion "FALSE", which is cleared) when it makes none.
u32 KindOf(u32 dataClassId) {
  // The probe object is deleted on return; only its class id is kept.
  std::unique_ptr<CResource> r(CreateResourceObject(dataClassId));
  if (r == nullptr) {
    EXPECT_STREQ(AssertGetLastExpression(), "FALSE");
    // Clearing the "FALSE" assertion here lets a test's later AssertGetCount of 0 count only
    // unexpected assertions.
    AssertReset();
    return 0;
  }
  // A freshly made resource is not yet created and reports no memory.
  EXPECT_FALSE(r->IsCreated());
  EXPECT_EQ(r->GetMemorySize(), 0u);
  return r->GetClassId();
}

struct MediaKindTest : ::testing::Test {
  void SetUp() override { AssertReset(); }
  void TearDown() override {
    // Registration persists in the factory between calls, so unregistering in teardown keeps a
    // test that stops early from leaving the kind behind for the next test.
    UnregisterMediaResourceKind();
    AssertReset();
  }
};

TEST_F(MediaKindTest, FactoryMakesItForEveryMediaIdOnceRegistered) {
  for (u32 id : kMediaIds) EXPECT_EQ(KindOf(id), 0u) << std::hex << id;
  ASSERT_TRUE(RegisterMediaResourceKind());
  for (u32 id : kMediaIds) EXPECT_EQ(KindOf(id), ClassId_CResourceMedia) << std::hex << id;
  // An id no kind registered makes nothing, and KindOf clears the resulting assertion, so the
  // count check on the next line still holds.
  EXPECT_EQ(KindOf(0x12345678), 0u);
  EXPECT_EQ(AssertGetCount(), 0u);
  UnregisterMediaResourceKind();
  for (u32 id : kMediaIds) EXPECT_EQ(KindOf(id), 0u) << std::hex << id;
}

TEST_F(MediaKindTest, RegistersOnceAndBesideOtherKindsInAnyOrder) {
  constexpr u32 kOtherId = 0x0D0D0D0D;
  // A second kind, registered under an unrelated id, shows that registration and unregistration
  // touch only their own ids.
  ResourceKindMake other = []() -> CResource* { return new (std::nothrow) CResourceBinary(); };
  for (bool mediaFirst : {true, false}) {
    SCOPED_TRACE(mediaFirst ? "media first" : "other first");
    if (mediaFirst) {
      ASSERT_TRUE(RegisterMediaResourceKind());
      ASSERT_TRUE(RegisterResourceKind(kOtherId, other));
    } else {
      ASSERT_TRUE(RegisterResourceKind(kOtherId, other));
      ASSERT_TRUE(RegisterMediaResourceKind());
    }
    EXPECT_EQ(KindOf(MimeKey_Wave), ClassId_CResourceMedia);
    EXPECT_EQ(KindOf(kOtherId), ClassId_CResourceBinary);
    // A second registration is refused; the first stays whole.
    EXPECT_FALSE(RegisterMediaResourceKind());
    EXPECT_STREQ(AssertGetLastExpression(), "kind already registered");
    AssertReset();
    EXPECT_EQ(KindOf(MimeKey_Pcm), ClassId_CResourceMedia);
    UnregisterMediaResourceKind();
    EXPECT_EQ(KindOf(MimeKey_Wave), 0u);
    EXPECT_EQ(KindOf(kOtherId), ClassId_CResourceBinary);
    UnregisterResourceKind(kOtherId);
  }
  EXPECT_EQ(AssertGetCount(), 0u);
}

TEST_F(MediaKindTest, RefusedWholeWhenAnotherKindHoldsAMediaId) {
  ResourceKindMake other = []() -> CResource* { return new (std::nothrow) CResourceBinary(); };
  ASSERT_TRUE(RegisterResourceKind(MimeKey_Adpcm, other));
  // One id already held by another kind makes the whole registration fail: none of the media ids
  // are taken, as Wave and the CMedia id show.
  EXPECT_FALSE(RegisterMediaResourceKind());
  EXPECT_STREQ(AssertGetLastExpression(), "kind already registered");
  AssertReset();
  EXPECT_EQ(KindOf(MimeKey_Wave), 0u);
  EXPECT_EQ(KindOf(ClassId_CMedia), 0u);
  // Its unregistering leaves the other library's kind.
  UnregisterMediaResourceKind();
  EXPECT_EQ(KindOf(MimeKey_Adpcm), ClassId_CResourceBinary);
  UnregisterResourceKind(MimeKey_Adpcm);
  EXPECT_EQ(AssertGetCount(), 0u);
}

TEST_F(MediaKindTest, CreateWithoutStreamHoldsAnEmptyMedia) {
  CResourceMedia media;
  EXPECT_EQ(media.GetMemorySize(), 0u);
  // With no stream the resource still counts as created and holds an empty CMedia, but reports
  // Empty rather than Loaded.
  EXPECT_EQ(media.Create(0x1234, nullptr, MimeKey_Wave), ResourceResult_Empty);
  EXPECT_TRUE(media.IsCreated());
  ASSERT_NE(media.GetMedia(), nullptr);
  EXPECT_EQ(media.GetObject(), media.GetMedia());
  EXPECT_EQ(media.GetMedia()->GetClassId(), ClassId_CMedia);
  // 20 is the fixed size an empty media reports; loaded media add their content bytes to it.
  EXPECT_EQ(media.GetMemorySize(), 20u);
  media.Unload();
  EXPECT_EQ(media.GetObject(), nullptr);
  EXPECT_EQ(media.GetMemorySize(), 0u);
  EXPECT_EQ(AssertGetCount(), 0u);
}

// ---------------------------------------------------------------------------
// Through the resource manager

constexpr u32 kWaveRes = 1;        // WAVE file, 8000 Hz mono 16-bit
constexpr u32 kWavePacked = 2;     // the same, compressed in the archive
constexpr u32 kAdpcmRes = 3;       // 5 bytes of IMA ADPCM
constexpr u32 kPcmRes = 4;         // raw PCM bytes
constexpr u32 kOtherAudio = 5;     // MimeKey_Audio0: kept as the bytes
constexpr u32 kBrokenWave = 6;     // stereo WAVE: refused
constexpr u32 kEmptyWave = 7;      // no bytes at all

// The extremes and small signed values check that byte order and sign survive the trip through the
// archive.
const std::vector<i16> kSamples = {0, 1000, -1000, 32767, -32768, 12, -12, 7};
const std::vector<u8> kAdpcmBytes = {0x70, 0x00, 0x19, 0xF3, 0x88};

// The header is written into a buffer sized exactly to kWaveHeaderBytes, and the sample bytes are
// then appended; the header's data size is the appended byte count.
std::vector<u8> WaveFile(const std::vector<i16>& samples, u32 channels = 1) {
  const std::vector<u8> data = SampleBytes(samples);
  std::vector<u8> file(CMedia::kWaveHeaderBytes);
  CArrayOutputStream out;
  EXPECT_TRUE(out.Open(file.data(), static_cast<u32>(file.size())));
  CMedia::WriteWaveHeader(&out, channels, 16, 8000, static_cast<u32>(data.size()));
  // A failed write would mean the header did not fit in kWaveHeaderBytes.
  EXPECT_FALSE(out.GetFail());
  file.insert(file.end(), data.begin(), data.end());
  return file;
}

// The attribute carries the media id the resource is tagged with; data is moved in, and compressed
// asks bigpack to pack the entry.
bigpack::Resource Entry(u32 id, u32 attribute, std::vector<u8> data, bool compressed = false) {
  bigpack::Resource r;
  r.id = id;
  r.attribute = attribute;
  r.data = std::move(data);
  r.compressed = compressed;
  return r;
}

// Resource ids match the handles the tests fetch by, kWaveRes through kEmptyWave.
bigpack::Archive MediaArchive() {
  bigpack::Archive a;
  a.resources.push_back(Entry(kWaveRes, MimeKey_Wave, WaveFile(kSamples)));
  a.resources.push_back(Entry(kWavePacked, MimeKey_Wave, WaveFile(std::vector<i16>(400, 321)), true));
  a.resources.push_back(Entry(kAdpcmRes, MimeKey_Adpcm, kAdpcmBytes));
  a.resources.push_back(Entry(kPcmRes, MimeKey_Pcm, SampleBytes({5, -5})));
  a.resources.push_back(Entry(kOtherAudio, MimeKey_Audio0, {9, 8, 7}));
  a.resources.push_back(Entry(kBrokenWave, MimeKey_Wave, WaveFile(kSamples, 2)));
  a.resources.push_back(Entry(kEmptyWave, MimeKey_Wave, {}));
  a.hasMetadata = true;  // the manager reads it at Init
  return a;
}

std::vector<u8> Content(const CMedia* media) {
  // Missing media and media without data both give an empty vector, so a comparison with the
  // expected bytes fails instead of dereferencing null.
  if (media == nullptr || media->GetData() == nullptr) return {};
  return std::vector<u8>(media->GetData(), media->GetData() + media->GetSize());
}

class MediaArchiveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    AssertReset();
    // The media kind must be registered before the archive is used, or the factory makes nothing
    // for the media ids.
    EXPECT_TRUE(RegisterMediaResourceKind());
    m_manager = new CResourceManager_v1();
    m_app.m_pResourceManager = m_manager;  // deleted with the application
    std::vector<u8> bytes;
    std::string error;
    ASSERT_TRUE(bigpack::WriteArchive(MediaArchive(), &bytes, &error)) << error;
    m_reader = std::make_unique<CBigFileReader>();
    ASSERT_TRUE(m_reader->Open(new CMemoryFile(std::move(bytes))));
    ASSERT_TRUE(m_manager->Init(m_reader.get(), 50, 10, true));
  }
  void TearDown() override {
    // Shutdown runs while the kind is still registered, before UnregisterMediaResourceKind.
    m_manager->Shutdown();
    UnregisterMediaResourceKind();
    AssertReset();
  }

  CMedia* Fetch(u32 handle, CResource** out) {
    *out = nullptr;
    // Fails the test unless the handle loads, then returns the media the resource holds, or null
    // when no resource came back.
    EXPECT_EQ(m_manager->GetResourceByHandle(handle, out), ResourceResult_Loaded);
    if (*out == nullptr) return nullptr;
    EXPECT_EQ((*out)->GetClassId(), ClassId_CResourceMedia);
    return static_cast<CMedia*>((*out)->GetObject());
  }

  // Declared first so that it goes after the application and its manager.
  std::unique_ptr<CBigFileReader> m_reader;
  CAudioTestApp m_app;
  CAudioTestCore m_core{false, false};
  CResourceManager_v1* m_manager = nullptr;
};

TEST_F(MediaArchiveTest, SoundsAreHeldAsPcm) {
  struct Case {
    u32 handle;
    std::vector<u8> pcm;
    u32 tag;
  };
  // The ADPCM bytes as the ADPCM stream decodes them: 4 bytes out per byte in.
  std::vector<u8> adpcm(20);
  {
    CArrayInputStream src;
    src.Open(kAdpcmBytes.data(), static_cast<u32>(kAdpcmBytes.size()));
    CADPCMInputStream decoder;
    ASSERT_TRUE(decoder.Open(&src, static_cast<u32>(kAdpcmBytes.size()), 1));
    decoder.Read(adpcm.data(), 20);
  }
  const Case cases[] = {
      {kWaveRes, SampleBytes(kSamples), MimeKey_Pcm},
      {kWavePacked, SampleBytes(std::vector<i16>(400, 321)), MimeKey_Pcm},
      {kAdpcmRes, adpcm, MimeKey_Pcm},
      {kPcmRes, SampleBytes({5, -5}), MimeKey_Pcm},
      {kOtherAudio, {9, 8, 7}, MimeKey_Audio0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.handle);
    CResource* r = nullptr;
    CMedia* media = Fetch(c.handle, &r);
    ASSERT_NE(media, nullptr);
    EXPECT_EQ(media->GetClassId(), ClassId_CMedia);
    EXPECT_EQ(media->GetTag(), c.tag);
    EXPECT_EQ(Content(media), c.pcm);
    // Memory is the content plus the 20 fixed bytes, e.g. the 8-sample WAVE gives 16 + 20 = 36.
    EXPECT_EQ(r->GetMemorySize(), static_cast<u32>(c.pcm.size()) + 20);
  }
  EXPECT_EQ(AssertGetCount(), 0u);
}

TEST_F(MediaArchiveTest, SoundsThatDoNotLoadHoldNothing) {
  for (u32 handle : {kBrokenWave, kEmptyWave}) {
    SCOPED_TRACE(handle);
    // The failed resource is handed out unregistered, without a media, for
    // the caller to give back.
    CResource* r = nullptr;
    EXPECT_EQ(m_manager->GetResourceByHandle(handle, &r), ResourceResult_Failed);
    AssertReset();  // the format check reports the stereo file
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->GetClassId(), ClassId_CResourceMedia);
    EXPECT_FALSE(r->IsCreated());
    EXPECT_EQ(r->GetObject(), nullptr);
    EXPECT_EQ(r->GetMemorySize(), 0u);
    CResource* found = nullptr;
    // The failed resource was never registered, so it cannot be found, yet releasing by handle
    // still gives it back.
    EXPECT_FALSE(m_manager->FindResource(handle, &found));
    EXPECT_TRUE(m_manager->ReleaseResourceByHandle(handle));
  }
  // After both releases no resource, registered or not, remains with the manager.
  EXPECT_EQ(m_manager->GetResourceCount(), 0u);
  EXPECT_EQ(m_manager->GetUnregisteredCount(), 0u);
  EXPECT_EQ(AssertGetCount(), 0u);
}

TEST_F(MediaArchiveTest, DeletingTheResourceStopsItsSound) {
  CResource* r = nullptr;
  CMedia* media = Fetch(kWaveRes, &r);
  ASSERT_NE(media, nullptr);
  CTestMediaPlayer* player = dynamic_cast<CTestMediaPlayer*>(ICMediaPlayer::GetInstance());
  ASSERT_NE(player, nullptr);
  player->SetSoundEnabled(true);
  // Looping playback of the fetched media; the first three mixed samples are the WAVE's first
  // three.
  const u32 handle = player->PlaySound(media, 1, 0);
  ASSERT_NE(handle, 0u);
  EXPECT_TRUE(player->IsSoundPlaying(handle));
  EXPECT_EQ(player->Mix(3), (std::vector<i16>{0, 1000, -1000}));
  // Deleting the resource deletes its media, which stops and removes the sound playing it from the
  // player's list.
  EXPECT_TRUE(m_manager->DeleteResourceByHandle(kWaveRes));
  EXPECT_FALSE(player->IsSoundPlaying(handle));
  EXPECT_EQ(static_cast<u32>(player->GetSoundList().GetCount()), 0u);
  EXPECT_EQ(AssertGetCount(), 0u);
}

}  // namespace
