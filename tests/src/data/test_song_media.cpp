// Song media: part-file names and the part order, downloads chunk by chunk
// (part 0 stored plain, the audio parts negated byte by byte, ".prt" renamed
// to ".sng" when complete, a partial part resumed from its bytes), hostile
// replies, a part file that cannot be written, the notes package and the
// loader that reads part files 25,000 bytes per update.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "CArrayInputStream.h"
#include "CMedia.h"
#include "CResource.h"
#include "CResourceManager.h"
#include "CSong.h"
#include "CSongListMgr.h"
#include "CStrWChar.h"
#include "Debug.h"
#include "FailingAllocation.h"
#include "FileUtil.h"
#include "ICFileMgr.h"
#include "SongTestSupport.h"

namespace {

using songtest::Bytes;
using songtest::CFakeSongClient;
using songtest::DownloadReply;
using songtest::Negated;
using songtest::NotesPackage;
using songtest::Pattern;
using songtest::Song;
using songtest::TrackBytes;

using Request = CFakeSongClient::Request;

std::string Narrow(const CStrWChar& s) {
  std::string out;
  for (i32 i = 0; i < s.GetLength(); ++i) out.push_back(static_cast<char>(s.GetBuffer()[i]));
  return out;
}

Bytes Slice(const Bytes& b, size_t from, size_t n) {
  return Bytes(b.begin() + static_cast<std::ptrdiff_t>(from), b.begin() + static_cast<std::ptrdiff_t>(from + n));
}

// ---- Names and parts ----------------------------------------------------------

class SongPartsTest : public songtest::SongFolderTest {};

TEST_F(SongPartsTest, PartFilesAreNamedByHexIdAndPartLetter) {
  struct Case {
    u32 id;
    u32 part;
    bool partial;
    const char* name;
  };
  const Case cases[] = {
      {101, 0, false, "65g.sng"},        {101, 1, true, "65h.prt"},          {0xABCDEF, 6, true, "abcdefm.prt"},
      {0, 3, false, "0j.sng"},           {0xFFFFFFFF, 2, false, "ffffffffi.sng"},
  };
  for (const Case& c : cases) {
    CStrWChar path, name, dir;
    CSong::GetMediaPath(path, c.id, c.part, c.partial);
    GetFileNamePart(name, path.GetBuffer());
    GetDirectoryPart(dir, path.GetBuffer());
    EXPECT_EQ(Narrow(name), c.name);
    EXPECT_EQ(Narrow(dir), Narrow(CStrWChar(ICFileMgr::GetInstance()->GetReadOnlyDir())));
  }
}

TEST_F(SongPartsTest, RequiredPartsAndPartOrder) {
  struct Case {
    u32 mode;
    i32 instrument;
    u8 required;
    std::vector<u32> order;
  };
  const Case cases[] = {
      {1, 0, 0x03, {0, 1}}, {1, 2, 0x03, {0, 1}},    {2, 0, 0x07, {0, 1, 2}}, {2, 1, 0x19, {0, 3, 4}},
      {2, 2, 0x61, {0, 5, 6}}, {2, 3, 0x00, {0}},    {2, -1, 0x00, {0}},      {0, 0, 0x00, {0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " instrument " << c.instrument);
    EXPECT_EQ(CSong::GetRequiredParts(c.mode, c.instrument), c.required);
    std::vector<u32> order = {0};
    for (u32 p = 0, next; (next = CSong::NextPart(c.mode, c.instrument, p)) != p && order.size() < 8; p = next) {
      order.push_back(next);
    }
    EXPECT_EQ(order, c.order);
  }
}

TEST_F(SongPartsTest, BuiltInTableHasFifteenSongsWithoutArchiveMedia) {
  const u32 ids[] = {101, 111, 121, 131, 141, 202, 212, 222, 232, 242, 303, 313, 323, 333, 343};
  for (u32 row = 0; row < CSong::kBuiltInSongCount; ++row) {
    EXPECT_EQ(CSong::FindBuiltInSong(ids[row]), static_cast<i32>(row));
    const CSong::BuiltInSong& s = CSong::GetBuiltInSong(row);
    EXPECT_EQ(s.part0 | s.mode1Audio | s.mode2Parts[0] | s.mode2Parts[5], 0u);
  }
  for (u32 id : {0u, 100u, 102u, 344u, 0xFFFFFFFFu}) EXPECT_EQ(CSong::FindBuiltInSong(id), -1) << id;
  CSongListMgr* list = Catalogue(5);
  LoadSongs(list, {Song(5, "five"), Song(212, "built in")});
  WriteFile("5g.sng", Bytes{1});
  WriteFile("5j.prt", Bytes{1});
  EXPECT_EQ(list->FindSong(212)->RefreshPresentParts(), 6);
  EXPECT_EQ(list->FindSong(5)->RefreshPresentParts(), -1);
  EXPECT_EQ(list->FindSong(5)->GetPartMask(), 0x01);
  EXPECT_EQ(list->FindSong(5)->GetPresentParts(true), 0x08);
}

// ---- Notes package ----------------------------------------------------------

TEST(NotesPackageTest, KeepsTrackZeroAndTheSelectedTrack) {
  const std::vector<u32> sizes = {6, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  struct Case {
    const char* name;
    Bytes package;
    u32 claimedSize;  // 0: the package's size
    i32 instrument;
    i32 difficulty;
    i32 selected;  // the track kept, -1 for a failure
  };
  const Bytes good = NotesPackage(3, 3, sizes, 7);
  Bytes truncated = good;
  truncated.resize(30);
  // Sizes that overflow 32 bits when added, over a small package.
  Bytes huge = {3, 3};
  for (u32 size : {0xFFFFFFFFu, 0xFFFFFFFFu, 2u, 1u, 1u, 1u, 1u, 1u, 1u, 1u}) songtest::Put32(&huge, size, true);
  huge.resize(200, 0);
  const Case cases[] = {
      {"instrument 0, difficulty 0", good, 0, 0, 0, 1},
      {"instrument 1, difficulty 1", good, 0, 1, 1, 5},
      {"instrument 2, difficulty 2", good, 0, 2, 2, 9},
      {"counts 1 x 9 make ten tracks too", NotesPackage(1, 9, sizes), 0, 0, 2, 3},
      {"counts 3 x 2 make seven tracks", NotesPackage(3, 2, sizes), 0, 0, 0, -1},
      {"selected track empty", NotesPackage(3, 3, {6, 0, 2, 3, 4, 5, 6, 7, 8, 9}), 0, 0, 0, -1},
      {"main track empty", NotesPackage(3, 3, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}), 0, 0, 0, -1},
      {"tracks beyond the package size", good, 40, 0, 0, -1},
      {"huge sizes", huge, 0, 0, 1, -1},
      {"stream shorter than its size", truncated, static_cast<u32>(good.size()), 0, 0, -1},
      {"instrument 3", good, 0, 3, 0, -1},
      {"difficulty -1", good, 0, 0, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CArrayInputStream in;
    in.Open(c.package.data(), static_cast<u32>(c.package.size()));
    CSongMedia media;
    const u32 size = c.claimedSize != 0 ? c.claimedSize : static_cast<u32>(c.package.size());
    const bool ok = media.ReadNotesPackage(c.instrument, c.difficulty, &in, size);
    EXPECT_EQ(ok, c.selected >= 0);
    EXPECT_FALSE(in.GetByteSwap());
    if (c.selected < 0) {
      EXPECT_EQ(media.m_pMainNotes, nullptr);
      EXPECT_EQ(media.m_pInstrumentNotes, nullptr);
      continue;
    }
    EXPECT_EQ(in.Available(), 0u);  // the rest of the package is skipped
    const Bytes track = TrackBytes(static_cast<u32>(c.selected), sizes[static_cast<u32>(c.selected)]);
    ASSERT_EQ(media.m_mainNotesSize, 6u);
    ASSERT_EQ(media.m_instrumentNotesSize, track.size());
    EXPECT_EQ(Bytes(media.m_pMainNotes, media.m_pMainNotes + 6), TrackBytes(0, 6));
    EXPECT_EQ(Bytes(media.m_pInstrumentNotes, media.m_pInstrumentNotes + track.size()), track);
  }
}

// ---- Downloads --------------------------------------------------------------

class SongDownloadTest : public songtest::SongFolderTest {
 protected:
  // The catalogue in songType with song 101, an archive for the track
  // resources.
  CSong* Start(int songType) {
    EXPECT_TRUE(StartSongArchive({}));
    m_list = Catalogue(songType);
    LoadSongs(m_list, {Song(101, "song")});
    return m_list->FindSong(101);
  }
  // Hands a reply to the song being loaded, as the network client does.
  bool Reply(const Bytes& body) {
    CArrayInputStream in;
    in.Open(body.data(), static_cast<u32>(body.size()));
    in.SetByteSwap(true);
    return m_list->StepSongLoading(&in);
  }
  // Loading steps until the media is loaded; the number of steps, or -1 on
  // a failure or after 20 steps.
  int LoadAll(CSong* song) {
    for (int steps = 1; steps <= 20; ++steps) {
      if (!m_list->StepSongLoading(nullptr)) return -1;
      if (song->GetMedia()->state == SONGMEDIA_STATE_LOADED) return steps;
    }
    return -1;
  }
  // The bytes of the track registered under name.
  Bytes TrackData(const char* name) {
    CResource* resource = nullptr;
    if (!m_manager->FindResourceByName(name, &resource) || resource == nullptr) return {};
    const CMedia* media = static_cast<const CMedia*>(resource->GetObject());
    return Bytes(media->GetData(), media->GetData() + media->GetSize());
  }
  std::vector<std::pair<u32, u8>> History() {
    std::vector<std::pair<u32, u8>> h;
    for (u32 i = 0; i < m_list->GetHistoryCount(); ++i) {
      h.push_back({m_list->GetHistoryEntry(i).songId, m_list->GetHistoryEntry(i).part});
    }
    return h;
  }

  CFakeSongClient m_client;
  CSongListMgr* m_list = nullptr;
};

TEST_F(SongDownloadTest, DownloadsEveryPartThenReadsThemBack) {
  CSong* song = Start(0);  // media mode 1: part 0 and the one audio part
  const Bytes notes = NotesPackage(3, 3, {6, 1, 2, 3, 4, 5, 6, 7, 8, 9});
  const Bytes audio = Pattern(300);
  m_client.m_percent = 40;
  ASSERT_TRUE(song->RequestMedia(0, 1));
  EXPECT_EQ(m_client.m_requests, (std::vector<Request>{{101, 16, 0, 0, 0}}));
  EXPECT_EQ(m_list->GetCurSongLoading(), song);
  EXPECT_EQ(m_list->GetLoadPhase(), SongLoad_Download);
  EXPECT_EQ(m_client.m_percent, 0);

  // Part 0 in two chunks: stored as received, ".prt" until complete.
  const u32 notesSize = static_cast<u32>(notes.size());
  ASSERT_TRUE(Reply(DownloadReply(101, 1, 0, notesSize, Slice(notes, 0, 20))));
  EXPECT_EQ(ReadFile("65g.prt"), Slice(notes, 0, 20));
  EXPECT_EQ(m_client.m_requests.back(), (Request{101, 16, 0, 0, 20}));
  EXPECT_EQ(History(), (std::vector<std::pair<u32, u8>>{{101, 0}}));
  EXPECT_TRUE(FileExists("history.dat"));
  EXPECT_EQ(m_client.m_progressStamps, 1u);
  ASSERT_TRUE(Reply(DownloadReply(101, 1, 0, notesSize, Slice(notes, 20, notes.size() - 20))));
  EXPECT_FALSE(FileExists("65g.prt"));
  EXPECT_EQ(ReadFile("65g.sng"), notes);
  EXPECT_EQ(m_client.m_requests.back(), (Request{101, 16, 0, 1, 0}));

  // The audio part in one chunk: stored negated, complete at once.
  ASSERT_TRUE(Reply(DownloadReply(101, 1, 1, 300, audio)));
  EXPECT_EQ(ReadFile("65h.sng"), Negated(audio));
  EXPECT_FALSE(FileExists("65h.prt"));
  EXPECT_EQ(m_client.m_requests.size(), 3u);
  EXPECT_EQ(song->GetPartMask(), 0x03);
  EXPECT_EQ(m_list->GetLoadPhase(), SongLoad_FileSteps);
  CSongMedia* media = song->GetMedia();
  ASSERT_NE(media, nullptr);
  EXPECT_EQ(media->state, SONGMEDIA_STATE_ACTIVE);
  for (u32 size : media->trackSizes) EXPECT_EQ(size, 0u);

  // Read back: one part per update.
  EXPECT_EQ(LoadAll(song), 2);
  EXPECT_EQ(Bytes(media->m_pMainNotes, media->m_pMainNotes + media->m_mainNotesSize), TrackBytes(0, 6));
  EXPECT_EQ(Bytes(media->m_pInstrumentNotes, media->m_pInstrumentNotes + media->m_instrumentNotesSize),
            TrackBytes(2, 2));
  EXPECT_NE(media->m_mainTrackHandle, 0u);
  EXPECT_EQ(media->m_instrumentTrackHandle, 0u);
  EXPECT_EQ(TrackData("mainTrack"), audio);
  EXPECT_EQ(media->trackSizes[0], notesSize);
  EXPECT_EQ(media->trackSizes[1], 300u);
  EXPECT_EQ(m_client.m_percent, 100);
  EXPECT_EQ(m_list->GetLoadedHistorySong(), song);
  EXPECT_EQ(ReadFile("history.dat").size(), 2u * 5 + 4);

  // Loaded media answers a request at once; releasing it drops the track.
  EXPECT_TRUE(song->RequestMedia(0, 1));
  EXPECT_EQ(m_client.m_requests.size(), 3u);
  song->ReleaseMedia();
  EXPECT_EQ(song->GetMedia(), nullptr);
  EXPECT_TRUE(TrackData("mainTrack").empty());
  EXPECT_EQ(m_list->GetCurSongLoading(), nullptr);
  EXPECT_EQ(AssertGetCount(), 0u);
}

TEST_F(SongDownloadTest, APartialPartIsContinuedFromItsBytes) {
  CSong* song = Start(5);  // media mode 2; instrument 1 needs parts 0, 3, 4
  const Bytes main = Pattern(900, 3);
  WriteFile("65g.sng", NotesPackage(3, 3, {6, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
  WriteFile("65j.prt", Negated(Slice(main, 0, 250)));
  song->RefreshPresentParts();
  ASSERT_TRUE(song->RequestMedia(1, 0));
  EXPECT_EQ(m_client.m_requests, (std::vector<Request>{{101, 16, 5, 3, 250}}));
  EXPECT_EQ(song->GetMedia()->trackSizes[0], ReadFile("65g.sng").size());
  EXPECT_EQ(song->GetMedia()->trackSizes[3], 250u);

  ASSERT_TRUE(Reply(DownloadReply(101, 6, 3, 900, Slice(main, 250, 650))));
  EXPECT_EQ(ReadFile("65j.sng"), Negated(main));
  EXPECT_FALSE(FileExists("65j.prt"));
  EXPECT_EQ(m_client.m_requests.back(), (Request{101, 16, 5, 4, 0}));
  // The part already held is no first chunk: no history entry for it.
  EXPECT_TRUE(History().empty());
}

TEST_F(SongDownloadTest, HostileRepliesFailWithoutTouchingFiles) {
  CSong* song = Start(5);  // instrument 0 needs parts 0, 1, 2
  ASSERT_TRUE(song->RequestMedia(0, 0));
  Bytes header = DownloadReply(101, 6, 0, 10, {1, 2, 3});
  header.resize(9);
  Bytes shortChunk = DownloadReply(101, 6, 0, 100, Bytes(3, 7));
  shortChunk[15] = 100;  // claims 100 bytes, holds 3
  struct Case {
    const char* name;
    Bytes reply;
  };
  const Case cases[] = {
      {"another song", DownloadReply(102, 6, 0, 10, {1, 2, 3})},
      {"part count of media mode 1", DownloadReply(101, 1, 0, 10, {1, 2, 3})},
      {"empty chunk", DownloadReply(101, 6, 0, 10, {})},
      {"part 7", DownloadReply(101, 6, 7, 10, {1, 2, 3})},
      {"part 255", DownloadReply(101, 6, 255, 10, {1, 2, 3})},
      {"a part the instrument does not need", DownloadReply(101, 6, 3, 10, {1, 2, 3})},
      {"more than the part's size", DownloadReply(101, 6, 0, 2, {1, 2, 3})},
      {"chunk longer than the reply", shortChunk},
      {"header cut short", header},
      {"nothing", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(Reply(c.reply));
    EXPECT_EQ(m_client.m_requests.size(), 1u);
    EXPECT_EQ(DataFiles(), std::vector<std::string>{});
    EXPECT_FALSE(m_list->HasStorageError());
  }
  // The song goes on with a sound reply.
  EXPECT_TRUE(Reply(DownloadReply(101, 6, 0, 10, {1, 2, 3})));
  EXPECT_EQ(ReadFile("65g.prt"), (Bytes{1, 2, 3}));
  EXPECT_EQ(m_client.m_requests.back(), (Request{101, 16, 5, 0, 3}));
}

// With the history at its limit, the first reply of a download makes room
// (the oldest other song's entry goes) and the later ones make none, though
// the song's own entries take the history past the limit.
TEST_F(SongDownloadTest, AFullHistoryMakesRoomForTheFirstReplyOnly) {
  CSong* song = Start(0);  // media mode 1: at most 8 entries
  const std::vector<std::pair<u32, u8>> start = {{1, 0}, {1, 1}, {2, 0}, {2, 1}, {3, 0}, {3, 1}, {4, 0}, {4, 1}};
  for (const auto& [id, part] : start) {
    WriteFile(std::to_string(id) + static_cast<char>('g' + part) + ".sng", Bytes{1});
    m_list->AddHistory(id, part);
  }
  ASSERT_TRUE(song->RequestMedia(0, 0));
  ASSERT_TRUE(Reply(DownloadReply(101, 1, 0, 6, {1, 2, 3})));
  std::vector<std::pair<u32, u8>> expected(start.begin() + 1, start.end());
  expected.push_back({101, 0});
  EXPECT_EQ(History(), expected);
  ASSERT_TRUE(Reply(DownloadReply(101, 1, 0, 6, {4, 5, 6})));
  ASSERT_TRUE(Reply(DownloadReply(101, 1, 1, 4, {7, 8})));
  ASSERT_TRUE(Reply(DownloadReply(101, 1, 1, 4, {9, 10})));
  expected.push_back({101, 1});
  EXPECT_EQ(History(), expected);
  EXPECT_FALSE(FileExists("1g.sng"));
  for (const char* kept : {"1h.sng", "2g.sng", "2h.sng", "3g.sng", "3h.sng", "4g.sng", "4h.sng"}) {
    EXPECT_TRUE(FileExists(kept)) << kept;
  }
  EXPECT_EQ(m_list->GetLoadPhase(), SongLoad_FileSteps);
}

TEST_F(SongDownloadTest, APartFileThatCannotBeWrittenStopsTheDownload) {
  CSong* song = Start(0);
  ASSERT_TRUE(song->RequestMedia(0, 0));
  // A folder where the part file should go.
  std::filesystem::create_directory(m_dir / "65g.prt");
  EXPECT_FALSE(Reply(DownloadReply(101, 1, 0, 10, {1, 2, 3})));
  EXPECT_TRUE(m_list->HasStorageError());
  // The next chunk is not asked for: it would land at the wrong offset.
  EXPECT_EQ(m_client.m_requests.size(), 1u);
  EXPECT_FALSE(m_list->MakeSpaceForSong(202, 0));
}

TEST_F(SongDownloadTest, ARefusedRequestFails) {
  CSong* song = Start(0);
  m_client.m_accept = false;
  EXPECT_FALSE(song->RequestMedia(0, 0));
  EXPECT_EQ(m_client.m_requests.size(), 1u);
}

// ---- Loading ----------------------------------------------------------------

TEST_F(SongDownloadTest, PartFilesAreReadAtMost25000BytesPerUpdate) {
  CSong* song = Start(0);
  const Bytes notes = NotesPackage(3, 3, {6, 1, 2, 3, 4, 5, 6, 7, 8, 9});
  const Bytes audio = Pattern(60000, 9);
  WriteFile("65g.sng", notes);
  WriteFile("65h.sng", Negated(audio));
  song->RefreshPresentParts();
  m_client.m_percent = 0;
  ASSERT_TRUE(song->RequestMedia(2, 2));
  EXPECT_TRUE(m_client.m_requests.empty());
  EXPECT_EQ(m_list->GetLoadPhase(), SongLoad_FileSteps);

  // Update 1: part 0 whole (it is small); 2 to 4: 25,000 + 25,000 + 10,000
  // bytes of the audio part.
  struct Step {
    u32 streamOffset;
    u32 audioHeld;
    i32 percent;
    u32 state;
  };
  const Step steps[] = {{0, 0, 50, SONGMEDIA_STATE_ACTIVE},
                        {25000, 0, 50, SONGMEDIA_STATE_ACTIVE},
                        {50000, 0, 50, SONGMEDIA_STATE_ACTIVE},
                        {0, 60000, 100, SONGMEDIA_STATE_LOADED}};
  for (const Step& s : steps) {
    ASSERT_TRUE(m_list->StepSongLoading(nullptr));
    CSongMedia* media = song->GetMedia();
    EXPECT_EQ(media->m_streamOffset, s.streamOffset);
    EXPECT_EQ(media->m_pStreamBuf != nullptr, s.streamOffset != 0);
    EXPECT_EQ(media->trackSizes[1], s.audioHeld);
    EXPECT_EQ(m_client.m_percent, s.percent);
    EXPECT_EQ(media->state, s.state);
  }
  EXPECT_EQ(TrackData("mainTrack"), audio);
  EXPECT_EQ(History(), (std::vector<std::pair<u32, u8>>{{101, 0}, {101, 1}}));
}

// Part files that come back while the game runs (after the song's parts
// were last looked at, with none on the device) are found when the song is
// asked for, and read: no download, and the notes and the track held.
TEST_F(SongDownloadTest, PartFilesPutBackAfterTheyWereLookedAtAreRead) {
  CSong* song = Start(0);
  song->RefreshPresentParts();
  ASSERT_EQ(song->GetPartMask(), 0);
  const Bytes audio = Pattern(3000, 5);
  WriteFile("65g.sng", NotesPackage(3, 3, {6, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
  WriteFile("65h.sng", Negated(audio));
  ASSERT_TRUE(song->RequestMedia(0, 1));
  EXPECT_TRUE(m_client.m_requests.empty());
  EXPECT_EQ(song->GetPartMask(), 0x03);
  EXPECT_EQ(m_list->GetLoadPhase(), SongLoad_FileSteps);
  EXPECT_EQ(LoadAll(song), 2);
  CSongMedia* media = song->GetMedia();
  EXPECT_EQ(Bytes(media->m_pInstrumentNotes, media->m_pInstrumentNotes + media->m_instrumentNotesSize),
            TrackBytes(2, 2));
  EXPECT_EQ(TrackData("mainTrack"), audio);
  EXPECT_EQ(m_list->GetLoadedHistorySong(), song);
}

TEST_F(SongDownloadTest, WholePartFilesAreReadOnePerStepAndUnnegated) {
  CSong* song = Start(0);
  const Bytes audio = Pattern(70000, 4);
  WriteFile("65g.sng", NotesPackage(3, 3, {6, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
  WriteFile("65h.sng", Negated(audio));
  song->RefreshPresentParts();
  ASSERT_TRUE(song->RequestMedia(1, 0));
  m_list->SetCurSongLoading(song, SongLoad_WholeFiles);
  ASSERT_TRUE(m_list->StepSongLoading(nullptr));
  EXPECT_EQ(song->GetMedia()->state, SONGMEDIA_STATE_ACTIVE);
  ASSERT_TRUE(m_list->StepSongLoading(nullptr));
  EXPECT_EQ(song->GetMedia()->state, SONGMEDIA_STATE_LOADED);
  EXPECT_EQ(song->GetMedia()->m_pStreamBuf, nullptr);
  EXPECT_EQ(TrackData("mainTrack"), audio);
}

TEST_F(SongDownloadTest, APartFileThatChangesWhileReadFailsTheStep) {
  CSong* song = Start(0);
  WriteFile("65g.sng", NotesPackage(3, 3, {6, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
  WriteFile("65h.sng", Pattern(30000));
  song->RefreshPresentParts();
  ASSERT_TRUE(song->RequestMedia(0, 0));
  ASSERT_TRUE(m_list->StepSongLoading(nullptr));
  ASSERT_TRUE(m_list->StepSongLoading(nullptr));
  EXPECT_EQ(song->GetMedia()->m_streamOffset, 25000u);
  WriteFile("65h.sng", Pattern(40000));
  EXPECT_FALSE(m_list->StepSongLoading(nullptr));
  EXPECT_EQ(song->GetMedia()->m_pStreamBuf, nullptr);
  EXPECT_NE(song->GetMedia()->state, SONGMEDIA_STATE_LOADED);
}

// A downloaded notes part that does not parse, or holds nothing, fails the
// load and goes, file and history entries, so that the next choice of the
// song downloads it again; the audio parts stay.
TEST_F(SongDownloadTest, NotesThatDoNotLoadFailTheLoadAndAreDownloadedAgain) {
  struct Case {
    const char* name;
    Bytes notes;
  };
  const Case cases[] = {
      {"counts of seven tracks", NotesPackage(3, 2, {6, 1, 2, 3, 4, 5, 6})},
      {"an empty file", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    m_client.m_requests.clear();
    CSong* song = Start(5);
    WriteFile("65g.sng", c.notes);
    for (const char* name : {"65h.sng", "65i.sng"}) WriteFile(name, Pattern(10));
    for (u8 part : {0, 1, 2}) m_list->AddHistory(101, part);
    song->RefreshPresentParts();
    ASSERT_TRUE(song->RequestMedia(0, 0));
    EXPECT_FALSE(m_list->StepSongLoading(nullptr));
    EXPECT_EQ(song->GetMedia()->m_pMainNotes, nullptr);
    EXPECT_NE(song->GetMedia()->state, SONGMEDIA_STATE_LOADED);
    EXPECT_FALSE(FileExists("65g.sng"));
    EXPECT_TRUE(FileExists("65h.sng"));
    EXPECT_TRUE(FileExists("65i.sng"));
    EXPECT_EQ(History(), (std::vector<std::pair<u32, u8>>{{101, 1}, {101, 2}}));
    EXPECT_EQ(song->GetPartMask(), 0x06);
    // The part that failed is not held: another step does not go on to the
    // audio without notes.
    EXPECT_EQ(song->GetMedia()->trackSizes[0], 0u);
    EXPECT_FALSE(m_list->StepSongLoading(nullptr));
    EXPECT_EQ(song->GetMedia()->trackSizes[1], 0u);
    EXPECT_EQ(song->GetMedia()->m_mainTrackHandle, 0u);

    // The failed loading is given up (as the application does); choosing
    // the song again asks for the notes from their start.
    m_list->CancelSongLoading();
    ASSERT_TRUE(song->RequestMedia(0, 0));
    EXPECT_EQ(m_client.m_requests, (std::vector<Request>{{101, 16, 5, 0, 0}}));
    EXPECT_EQ(m_list->GetLoadPhase(), SongLoad_Download);
    EXPECT_EQ(AssertGetCount(), 0u);
  }
}

// A load that fails for want of memory, or a part file that cannot be
// read, deletes nothing: the files are sound.
TEST_F(SongDownloadTest, ALoadThatFailsForWantOfMemoryOrAReadKeepsTheFiles) {
  // A notes package of over two read steps whose main track is large.
  const Bytes notes = NotesPackage(3, 3, {60000, 1, 2, 3, 4, 5, 6, 7, 8, 9});
  struct Case {
    const char* name;
    bool lackMemory;  // else the file changes between two steps
  };
  for (const Case& c : {Case{"the notes' buffers cannot be had", true}, Case{"the file changes while read", false}}) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    CSong* song = Start(5);
    WriteFile("65g.sng", notes);
    for (const char* name : {"65h.sng", "65i.sng"}) WriteFile(name, Pattern(10));
    for (u8 part : {0, 1, 2}) m_list->AddHistory(101, part);
    song->RefreshPresentParts();
    ASSERT_TRUE(song->RequestMedia(0, 0));
    ASSERT_TRUE(m_list->StepSongLoading(nullptr));
    ASSERT_TRUE(m_list->StepSongLoading(nullptr));
    if (c.lackMemory) {
      // The last step's read fits the buffer held; the notes' own buffers
      // do not come.
      SetFailNothrowArrayNewFrom(50000);
    } else {
      Bytes longer = notes;
      longer.push_back(0);
      WriteFile("65g.sng", longer);
    }
    EXPECT_FALSE(m_list->StepSongLoading(nullptr));
    SetFailNothrowArrayNewFrom(0);
    EXPECT_EQ(song->GetMedia()->m_pMainNotes, nullptr);
    EXPECT_TRUE(FileExists("65g.sng"));
    EXPECT_EQ(History(), (std::vector<std::pair<u32, u8>>{{101, 0}, {101, 1}, {101, 2}}));
    EXPECT_EQ(song->GetPartMask(), 0x07);
  }
}

TEST_F(SongDownloadTest, MediaMode2RegistersBothTracksOfTheInstrument) {
  CSong* song = Start(5);  // ADPCM: four bytes of samples per byte
  WriteFile("65g.sng", NotesPackage(3, 3, {6, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
  WriteFile("65l.sng", Negated(Pattern(100, 1)));
  WriteFile("65m.sng", Negated(Pattern(50, 2)));
  song->RefreshPresentParts();
  ASSERT_TRUE(song->RequestMedia(2, 1));
  EXPECT_EQ(LoadAll(song), 3);
  EXPECT_EQ(TrackData("mainTrack").size(), 400u);
  EXPECT_EQ(TrackData("instrumentTrack").size(), 200u);
  EXPECT_EQ(Bytes(song->GetMedia()->m_pInstrumentNotes, song->GetMedia()->m_pInstrumentNotes + 8), TrackBytes(8, 8));
  // Resetting the song releases both tracks.
  song->Reset();
  EXPECT_EQ(song->GetInstrument(), -1);
  EXPECT_TRUE(TrackData("mainTrack").empty());
  EXPECT_TRUE(TrackData("instrumentTrack").empty());
}

}  // namespace
