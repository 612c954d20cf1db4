// The game's client of the game server: the request bodies byte for byte,
// and whole exchanges with a game server on 127.0.0.1 (over HTTP and over
// plain TCP) that answers song-list, song-media, score-upload and
// registration requests; stalled downloads on the test clock, failures,
// cancels and hostile replies, in a fresh data folder per test. Requests
// are driven update by update; real time passes only in short sleeps while
// the system moves bytes along. Every loop and wait is bounded.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "CAppProperties.h"
#include "CArrayInputStream.h"
#include "CGameConfig.h"
#include "CLeaderBoard.h"
#include "CNetworkMgr.h"
#include "CSingleton.h"
#include "CSong.h"
#include "CSongListMgr.h"
#include "CSongScoreMgr.h"
#include "CWNet.h"
#include "Debug.h"
#include "GameServerSupport.h"
#include "SongTestSupport.h"

namespace {

using songtest::Bytes;
using songtest::DownloadReply;
using songtest::Song;

using gameserver::Answer;
using gameserver::Be16;
using gameserver::Be32;
using gameserver::CloseAtOnce;
using gameserver::Concat;
using gameserver::Exchange;
using gameserver::GameServer;
using gameserver::Get32;
using gameserver::HoldOn;
using gameserver::ReplyWith;
using gameserver::TablesReply;

// The parts of a song the server sends, sliced as asked (song type 4: part
// 0 and the one audio part), in chunks of kChunk bytes at most.
constexpr u32 kSongId = 101;
constexpr u32 kChunk = 700;
const Bytes& ServerPart(u32 part) {
  static const Bytes notes = songtest::Pattern(1500, 3);
  static const Bytes audio = songtest::Pattern(2000, 4);
  return part == 0 ? notes : audio;
}
Answer ServeSongChunk(const Exchange& ex, u32 chunk = kChunk) {
  const u32 songId = Get32(ex.body, 6);
  const u32 part = ex.body[13];
  const u32 offset = Get32(ex.body, 14);
  const Bytes& data = ServerPart(part);
  const u32 n = std::min<u32>(chunk, static_cast<u32>(data.size()) - offset);
  return ReplyWith('Q', DownloadReply(songId, 1, static_cast<u8>(part), static_cast<u32>(data.size()),
                                      Bytes(data.begin() + offset, data.begin() + offset + n)));
}

class NetworkMgrTest : public songtest::SongFolderTest {
 protected:
  void SetUp() override {
    SongFolderTest::SetUp();
    m_clock.Install();
    m_mgr = CNetworkMgr::GetInstance();
    ASSERT_NE(m_mgr, nullptr);
    ASSERT_TRUE(m_mgr->Connect());
    m_board = CLeaderBoard::GetInstance();
    ASSERT_NE(m_board, nullptr);
    m_net = static_cast<CWNet*>(CSingleton::Find(ClassId_CWNet));
    ASSERT_NE(m_net, nullptr);
  }
  void TearDown() override {
    EXPECT_EQ(AssertGetCount(), 0u) << AssertGetLastExpression();
    SongFolderTest::TearDown();
  }

  // The catalogue in song type 4 (media mode 1) with song 101, and an
  // archive for the media kinds.
  CSong* StartSongs() {
    EXPECT_TRUE(StartSongArchive({}));
    m_list = Catalogue(4, 7);
    LoadSongs(m_list, {Song(kSongId, "song"), Song(102, "other")});
    return m_list->FindSong(kSongId);
  }

  // Updates (no game time passing) until done() holds.
  bool PumpUntil(const std::function<bool()>& done, int maxTicks = 8000) {
    for (int i = 0; i < maxTicks; ++i) {
      m_mgr->Update(0);
      if (done()) return true;
      SleepMs(1);
    }
    return false;
  }
  // Until the request under way has ended (the status is neither sent nor
  // busy, or the library is idle and nothing is outstanding).
  bool Finish() {
    return PumpUntil([this] { return m_mgr->GetStatus() != NetStatus_Sent && m_mgr->GetStatus() != NetStatus_Busy; });
  }
  // Until the library is receiving the reply of a request the server holds.
  bool UntilReceiving(GameServer& server, size_t requests) {
    return PumpUntil([&] {
      return server.RequestCount() == requests && m_net->GetProgress(nullptr) == WNetPhase_Receiving;
    });
  }

  CManualClock m_clock{100000};
  CNetworkMgr* m_mgr = nullptr;
  CLeaderBoard* m_board = nullptr;
  CWNet* m_net = nullptr;
  CSongListMgr* m_list = nullptr;
};

// ---- Request bodies -----------------------------------------------------------

TEST_F(NetworkMgrTest, RequestBodiesByteForByte) {
  m_list = Catalogue(5, 7);
  CSongScoreMgr* scores = CSongScoreMgr::GetInstance();
  scores->RecordScore(9, 0, 0, 100, 1);  // total 100 + 300 = 400
  scores->RecordScore(9, 2, 1, 300, 1);
  scores->RecordScore(4, 1, 2, 0x01000000, 1);
  m_board->SetUserId(0x01020304);
  m_board->SetPlayerName(u"Zo\u00EB");  // 4 UTF-8 bytes
  const Bytes header = {1, 2, 3, 4, 5, 0};
  const Bytes name = {0, 4, 'Z', 'o', 0xC3, 0xAB};
  m_mgr->SetServerAddress("http://127.0.0.1:9/strumvale/fe");  // nothing answers; each request is cancelled
  struct Case {
    const char* what;
    std::function<bool()> send;
    u8 type;
    Bytes body;
  };
  const Case cases[] = {
      {"song list", [this] { return m_mgr->RequestSongList(); }, 'R', Concat({header, {5, 7}})},
      {"song part", [this] { return m_mgr->RequestSong(0x0A0B0C0D, 16, 5, 3, 0x11223344); }, 'Q',
       Concat({header, {0x0A, 0x0B, 0x0C, 0x0D, 0x00, 0x10, 5, 3, 0x11, 0x22, 0x33, 0x44, 7, 0}})},
      {"score upload", [this] { return m_mgr->UploadScores(); }, 'S',
       Concat({header, name, {3, 5}, Be32(9 + 20000), Be32(400), Be32(4 + 20000), Be32(0x01000000),
               Be32(7 + 10000 + 20000), Be32(0x01000000 + 400)})},
      {"registration", [this] { return m_mgr->RequestRegistration(u"Zo\u00EB", 0x01020304) == 0; }, 'T',
       Concat({{0, 16, 6, 0, 1, 2, 3, 4, 8, 1}, name})},
      {"registration without a user id", [this] { return m_mgr->RequestRegistration(u"Zo\u00EB", 0) == 0; }, 'T',
       Concat({{0, 10, 8, 1}, name})},
      {"registration without either", [this] { return m_mgr->RequestRegistration(u"", 0) == 0; }, 'T', {0, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    m_mgr->SetPercentCompleted(40);
    ASSERT_TRUE(c.send());
    EXPECT_EQ(m_mgr->GetStatus(), NetStatus_Sent);
    EXPECT_EQ(m_mgr->GetRequestType(), c.type);
    EXPECT_EQ(m_mgr->GetPercentCompleted(), c.type == 'Q' ? 40 : 0);
    ASSERT_EQ(Bytes(m_mgr->GetLastBody(), m_mgr->GetLastBody() + m_mgr->GetLastBodySize()), c.body);
    // The framed message: type, flags 0x04, id 7551 and the body.
    const u8* m = m_net->GetMessage();
    ASSERT_EQ(m_net->GetMessageLength(), kWNetHeaderSize + c.body.size());
    EXPECT_EQ(m[16], c.type);
    EXPECT_EQ(m[17], 0x04);
    EXPECT_EQ(m[8] << 8 | m[9], kNetAppId);
    EXPECT_EQ(Bytes(m + kWNetHeaderSize, m + m_net->GetMessageLength()), c.body);
    EXPECT_EQ(m_net->GetAttemptsLeft(), kNetAttempts);
    EXPECT_STREQ(m_net->GetUrl(), "http://127.0.0.1:9/strumvale/fe");
    // While it is under way nothing else is sent, and nothing changes.
    EXPECT_FALSE(m_mgr->IsReady());
    EXPECT_FALSE(m_mgr->RequestSongList());
    EXPECT_EQ(m_mgr->RequestRegistration(u"x", 0), -1);
    EXPECT_EQ(m_mgr->GetRequestType(), c.type);
    m_mgr->SetCancel(true);
    m_mgr->Update(0);
    EXPECT_EQ(m_mgr->GetStatus(), NetStatus_Idle);
    EXPECT_TRUE(m_mgr->IsReady());
  }
  EXPECT_TRUE(m_mgr->IsRegistrationPending());
}

TEST_F(NetworkMgrTest, UploadAndRegistrationEdges) {
  m_list = Catalogue(5, 2);
  m_mgr->SetServerAddress("http://127.0.0.1:9/x");
  // Without a name or any score: u16 0 and the overall entry alone.
  m_board->Reset();
  ASSERT_TRUE(m_mgr->UploadScores());
  EXPECT_EQ(Bytes(m_mgr->GetLastBody(), m_mgr->GetLastBody() + m_mgr->GetLastBodySize()),
            Concat({{0xFF, 0xFF, 0xFF, 0xFF, 5, 0, 0, 0, 1, 5}, Be32(2 + 10000 + 20000), Be32(0)}));
  m_mgr->SetCancel2(true);
  m_mgr->Update(0);
  // 300 score records: the one-byte count takes 254 of them and the overall
  // entry.
  CSongScoreMgr* scores = CSongScoreMgr::GetInstance();
  for (u32 id = 1; id <= 300; ++id) scores->RecordScore(id, 0, 0, 1, 0);
  ASSERT_TRUE(m_mgr->UploadScores());
  const Bytes body(m_mgr->GetLastBody(), m_mgr->GetLastBody() + m_mgr->GetLastBodySize());
  ASSERT_EQ(body.size(), 6u + 2 + 2 + 8 * 255);
  EXPECT_EQ(body[8], 255);
  EXPECT_EQ(Get32(body, 10 + 8 * 253), 254u + 20000);
  EXPECT_EQ(Get32(body, 10 + 8 * 254), 2u + 10000 + 20000);
  EXPECT_EQ(Get32(body, 10 + 8 * 254 + 4), 254u);
  m_mgr->SetCancel(true);
  m_mgr->Update(0);
  // A name whose field does not fit its size byte, and a missing address.
  EXPECT_EQ(m_mgr->RequestRegistration(std::u16string(252, u'a').c_str(), 0), 5);
  EXPECT_EQ(m_mgr->RequestRegistration(std::u16string(251, u'a').c_str(), 0), 0);
  m_mgr->SetCancel(true);
  m_mgr->Update(0);
}

TEST_F(NetworkMgrTest, WithoutAServerAddressTheLibraryRefuses) {
  m_mgr->SetServerAddress("");
  EXPECT_EQ(m_mgr->GetServerAddress(), nullptr);
  EXPECT_FALSE(m_mgr->RequestSongList());
  EXPECT_EQ(m_mgr->RequestRegistration(u"a", 0), WNET_BAD_ARGUMENT);
  EXPECT_EQ(m_mgr->GetStatus(), NetStatus_Idle);
  EXPECT_EQ(m_mgr->GetLastBody(), nullptr);
  EXPECT_TRUE(m_mgr->IsReady());
  m_mgr->SetServerAddress(kDefaultServerAddress);
  EXPECT_STREQ(m_mgr->GetServerAddress(), "http://localhost/strumvale/fe");
}

// ---- Exchanges with the game server ----------------------------------------------

// Every request answered, over HTTP and over plain TCP: the song list
// replaces the catalogue, the tables arrive, the registration is stored and
// a song downloads chunk by chunk until it moves on to loading.
class NetworkExchangeTest : public NetworkMgrTest, public ::testing::WithParamInterface<bool> {};

TEST_P(NetworkExchangeTest, EveryRequestAnswered) {
  const bool http = GetParam();
  CSong* song = StartSongs();
  const Bytes songList = songtest::SongListBytes({Song(300, "new three"), Song(200, "new two")}, true);
  const Bytes tables = TablesReply({{10007 + 20000, {{9, 1, "Ann", 900}, {42, 2, "Me", 500}}}});
  GameServer server(
      http,
      [&](const Exchange& ex) {
        switch (ex.type) {
          case 'Q': return ServeSongChunk(ex);
          case 'R': return ReplyWith('R', songList);
          case 'S': return ReplyWith('S', tables);
          case 'T': return ReplyWith('T', Be32(42));
          default: return CloseAtOnce();
        }
      },
      6 + 3);
  m_mgr->SetServerAddress(server.Url().c_str());
  m_mgr->SetTransport(http ? CWNet::Transport_Http : CWNet::Transport_Swp);

  // The song: part 0 in three chunks, then part 1 in three.
  ASSERT_TRUE(song->RequestMedia(0, 1));
  ASSERT_TRUE(PumpUntil([&] { return m_list->GetLoadPhase() == SongLoad_FileSteps; }));
  EXPECT_EQ(m_mgr->GetStatus(), NetStatus_Accepted);
  EXPECT_EQ(m_mgr->GetLastCompletedType(), u32('Q'));
  EXPECT_EQ(m_mgr->GetRequestType(), NetRequest_None);
  EXPECT_EQ(ReadFile("65g.sng"), ServerPart(0));
  EXPECT_EQ(ReadFile("65h.sng"), songtest::Negated(ServerPart(1)));
  const std::vector<u32> offsets = {0, 700, 1400, 0, 700, 1400};
  ASSERT_EQ(server.RequestCount(), offsets.size());
  for (size_t i = 0; i < offsets.size(); ++i) {
    const Exchange ex = server.Requests()[i];
    EXPECT_TRUE(ex.checksumOk);
    EXPECT_EQ(ex.type, 'Q');
    EXPECT_EQ(ex.body[13], i < 3 ? 0 : 1) << i;
    EXPECT_EQ(Get32(ex.body, 14), offsets[i]) << i;
  }

  // The registration, the scores and the song list.
  m_board->Reset();
  ASSERT_EQ(m_mgr->RequestRegistration(u"Me", 0), 0);
  ASSERT_TRUE(Finish());
  EXPECT_EQ(m_mgr->GetStatus(), NetStatus_Accepted);
  EXPECT_EQ(m_board->GetUserId(), 42u);
  EXPECT_EQ(Get32(ReadFile("scores.dat"), 0), 0x2A000000u);  // little-endian 42

  ASSERT_TRUE(m_mgr->UploadScores());
  ASSERT_TRUE(Finish());
  EXPECT_EQ(m_mgr->GetLastCompletedType(), u32('S'));
  ASSERT_EQ(m_board->GetTableCount(), 1);
  EXPECT_EQ(m_board->GetTable(0)->m_tableId, 10007u);
  EXPECT_TRUE(m_board->IsOverallTable(0));

  ASSERT_TRUE(m_mgr->RequestSongList());
  ASSERT_TRUE(Finish());
  EXPECT_EQ(m_mgr->GetStatus(), NetStatus_Accepted);
  EXPECT_EQ(m_mgr->GetLastCompletedType(), u32('R'));
  ASSERT_EQ(m_list->GetSongCount(), 2);
  EXPECT_EQ(m_list->GetSong(0)->GetId(), 200u);
  EXPECT_TRUE(FileExists("songlist.dat"));
  server.Join();
  const std::vector<Exchange> all = server.Requests();
  ASSERT_EQ(all.size(), 9u);
  EXPECT_TRUE(std::all_of(all.begin(), all.end(), [](const Exchange& ex) { return ex.checksumOk; }));
  EXPECT_EQ(all[8].body, Bytes(m_mgr->GetLastBody(), m_mgr->GetLastBody() + m_mgr->GetLastBodySize()));
}

INSTANTIATE_TEST_SUITE_P(Transports, NetworkExchangeTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Http" : "RawTcp"; });

// A download that shows no progress for 15001 ms is asked for once more
// from the bytes held; a second stall gives it up.
TEST_F(NetworkMgrTest, AStalledDownloadIsAskedOnceMoreThenGivenUp) {
  CSong* song = StartSongs();
  GameServer server(
      true,
      [](const Exchange& ex) { return Get32(ex.body, 14) == 0 ? ServeSongChunk(ex, 1000) : HoldOn(); }, 3);
  m_mgr->SetServerAddress(server.Url().c_str());
  ASSERT_TRUE(song->RequestMedia(0, 1));
  ASSERT_TRUE(UntilReceiving(server, 2));
  // The estimate: while the first reply was finishing (the library at 100
  // percent of it) it counted the 30720 bytes expected of part 0, 41
  // percent of a typical 74752; it never goes back.
  EXPECT_EQ(m_mgr->GetPercentCompleted(), 30720 * 100 / 74752);
  EXPECT_EQ(m_mgr->GetStatus(), NetStatus_Busy);
  EXPECT_EQ(m_mgr->GetRetries(), 0);

  m_clock.Advance(kNetStallMs - 1);
  m_mgr->Update(0);
  EXPECT_EQ(server.RequestCount(), 2u);
  EXPECT_EQ(m_mgr->GetStatus(), NetStatus_Busy);
  m_clock.Advance(1);
  m_mgr->Update(0);
  EXPECT_EQ(m_mgr->GetRetries(), 1);
  EXPECT_EQ(m_mgr->GetStatus(), NetStatus_Sent);
  // The repeated request keeps the progress shown (and so the stall watch).
  EXPECT_EQ(m_mgr->GetPercentCompleted(), 30720 * 100 / 74752);
  EXPECT_EQ(m_mgr->GetProgressTime(), GetSystemTicks());
  ASSERT_TRUE(UntilReceiving(server, 3));
  const std::vector<Exchange> asked = server.Requests();
  EXPECT_EQ(asked[2].body, asked[1].body);  // the same part from the same offset
  EXPECT_EQ(Get32(asked[2].body, 14), 1000u);
  EXPECT_EQ(m_list->GetCurSongLoading(), song);

  m_clock.Advance(kNetStallMs);
  m_mgr->Update(0);
  EXPECT_EQ(m_mgr->GetStatus(), NetStatus_Failed);
  EXPECT_EQ(m_mgr->GetRequestType(), u32('Q'));
  EXPECT_EQ(m_mgr->GetRetries(), 0);
  EXPECT_EQ(m_list->GetCurSongLoading(), nullptr);
  EXPECT_EQ(m_list->GetLoadPhase(), SongLoad_None);
  EXPECT_TRUE(m_mgr->IsReady());
  server.Join();
  EXPECT_EQ(server.RequestCount(), 3u);
  EXPECT_EQ(ReadFile("65g.prt"), Bytes(ServerPart(0).begin(), ServerPart(0).begin() + 1000));
}

// A configured chunk multiple goes into bytes 10-11 of every song request
// and sizes the chunk the progress estimate counts on. With parts held the
// estimate counts their bytes and, of the part under way, at most a chunk
// or what a typical audio part still lacks.
TEST_F(NetworkMgrTest, TheChunkMultipleReachesTheRequestAndTheEstimate) {
  // Song type 4: a typical song of 74752 bytes. Held: the notes (1500
  // bytes) and 100 bytes of the audio part, whose typical size is 74752 -
  // 30720. When the first reply has all arrived: 1600 + min(43932, chunk).
  const struct {
    const char* property;
    u16 multiple;
    i32 percent;
  } cases[] = {
      {nullptr, 16, (1600 + 43932) * 100 / 74752},
      {"2", 2, (1600 + 2 * 16384) * 100 / 74752},
      {"1", 1, (1600 + 16384) * 100 / 74752},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.multiple);
    if (&c != cases) {
      TearDown();
      SetUp();
    }
    CGameConfig config;
    if (c.property != nullptr) {
      ASSERT_TRUE(CAppProperties::GetInstance()->Add("Vex-Chunk-Multiple", c.property));
    }
    config.ApplyProperties();
    CSong* song = StartSongs();
    WriteFile("65g.sng", ServerPart(0));
    WriteFile("65h.prt", songtest::Negated(Bytes(ServerPart(1).begin(), ServerPart(1).begin() + 100)));
    song->RefreshPresentParts();
    GameServer server(
        true, [](const Exchange& ex) { return Get32(ex.body, 14) == 100 ? ServeSongChunk(ex) : HoldOn(); }, 2);
    m_mgr->SetServerAddress(server.Url().c_str());
    ASSERT_TRUE(song->RequestMedia(0, 1));
    ASSERT_TRUE(UntilReceiving(server, 2));
    EXPECT_EQ(m_mgr->GetPercentCompleted(), c.percent);
    for (const Exchange& ex : server.Requests()) {
      EXPECT_EQ(ex.body[13], 1);
      EXPECT_EQ(ex.body[10] << 8 | ex.body[11], c.multiple);
    }
    m_mgr->SetCancel(true);
    m_mgr->Update(0);
    server.Join();
  }
}

// Failures of the library and refusals of the server.
TEST_F(NetworkMgrTest, FailuresAndARefusedRegistration) {
  struct Case {
    const char* what;
    u8 request;
    Answer answer;
    int connections;
    i32 status;
  };
  const Case cases[] = {
      {"peer closes on every attempt (song)", 'Q', CloseAtOnce(), 3, NetStatus_Failed},
      {"error reply (song list)", 'R', ReplyWith(240, {}), 1, NetStatus_Failed},
      {"reply of another type (scores)", 'S', ReplyWith('T', Be32(1)), 1, NetStatus_Failed},
      {"registration refused", 'T', ReplyWith(252, {}), 1, NetStatus_Idle},
  };
  CSong* song = StartSongs();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameServer server(true, [&c](const Exchange&) { return c.answer; }, c.connections);
    m_mgr->SetServerAddress(server.Url().c_str());
    m_board->SetRegistrationFailed(false);
    switch (c.request) {
      case 'Q': ASSERT_TRUE(song->RequestMedia(0, 1)); break;
      case 'R': ASSERT_TRUE(m_mgr->RequestSongList()); break;
      case 'S': ASSERT_TRUE(m_mgr->UploadScores()); break;
      default: ASSERT_EQ(m_mgr->RequestRegistration(u"Me", 0), 0); break;
    }
    ASSERT_TRUE(Finish());
    server.Join();
    EXPECT_EQ(server.RequestCount(), static_cast<size_t>(c.connections));
    EXPECT_EQ(m_mgr->GetStatus(), c.status);
    EXPECT_EQ(m_mgr->GetRequestType(), c.request);
    EXPECT_EQ(m_mgr->GetLastCompletedType(), NetRequest_None);
    EXPECT_EQ(m_board->IsRegistrationFailed(), c.request == 'T');
    EXPECT_TRUE(m_mgr->IsReady());
    EXPECT_EQ(m_list->GetCurSongLoading(), nullptr);  // a failed download is given up
    EXPECT_EQ(m_list->GetSongCount(), 2);
  }
}

// The game connects with a time-out of its own, 15000 ms, half the 30000 ms
// each send and receive may take: a server that never takes the connection
// fails the request once 15000 ms of updates have passed, at the first try.
TEST_F(NetworkMgrTest, AServerThatNeverTakesTheConnectionFailsAfterTheConnectTimeOut) {
  StartSongs();
  StallingPort stalling;
  ASSERT_TRUE(stalling.IsReady());
  const std::string url = "http://127.0.0.1:" + std::to_string(stalling.Port()) + "/x";
  m_mgr->SetServerAddress(url.c_str());
  ASSERT_TRUE(m_mgr->RequestSongList());
  m_mgr->Update(0);  // the connect starts
  for (u32 ms = 50; ms < 15000; ms += 50) m_mgr->Update(50);
  EXPECT_EQ(m_mgr->GetStatus(), NetStatus_Busy) << "still connecting after 14950 ms";
  m_mgr->Update(50);
  m_mgr->Update(0);  // the library sees the transport's end
  EXPECT_EQ(m_mgr->GetStatus(), NetStatus_Failed);
  EXPECT_TRUE(m_mgr->IsReady());
}

TEST_F(NetworkMgrTest, ACancelDropsTheRequestAndItsReply) {
  StartSongs();
  GameServer server(
      true, [](const Exchange&) { return ReplyWith('R', songtest::SongListBytes({Song(5, "five")}, true)); }, 1);
  m_mgr->SetServerAddress(server.Url().c_str());
  ASSERT_TRUE(m_mgr->RequestSongList());
  // The library holds the reply; the cancel comes before the next update.
  for (int i = 0; i < 8000 && m_net->IsBusy(); ++i) {
    m_net->Tick(0);
    SleepMs(1);
  }
  ASSERT_NE(m_net->GetReply(), nullptr);
  m_mgr->SetCancel(true);
  m_mgr->Update(0);
  EXPECT_EQ(m_mgr->GetStatus(), NetStatus_Idle);
  EXPECT_FALSE(m_mgr->IsCancelSet());
  EXPECT_EQ(m_net->GetReply(), nullptr);
  for (int i = 0; i < 5; ++i) m_mgr->Update(0);
  EXPECT_EQ(m_mgr->GetStatus(), NetStatus_Idle);
  EXPECT_EQ(m_mgr->GetLastCompletedType(), NetRequest_None);
  EXPECT_EQ(m_list->GetSongCount(), 2);
  EXPECT_FALSE(FileExists("songlist.dat"));
  server.Join();
}

// Replies that do not parse whole, or do not answer the request, are
// refused and change nothing: not the catalogue, the files, the tables nor
// the identity.
TEST_F(NetworkMgrTest, HostileRepliesAreRefusedAndChangeNothing) {
  CSong* song = StartSongs();
  // The history at its limit of 8: a download's first chunk would make room
  // by deleting the oldest song's files.
  std::vector<std::string> heldFiles;
  for (u32 id = 1; id <= 8; ++id) {
    m_list->AddHistory(id, 0);
    heldFiles.push_back(std::to_string(id) + "g.sng");  // ids below 10 read the same in hexadecimal
    WriteFile(heldFiles.back(), Bytes{1, 2, 3});
  }
  const Bytes goodTables = TablesReply({{30007, {{1, 1, "A", 10}}}});
  CArrayInputStream tablesIn;
  tablesIn.Open(goodTables.data(), static_cast<u32>(goodTables.size()));
  tablesIn.SetByteSwap(true);
  ASSERT_TRUE(m_board->Read(&tablesIn));
  m_board->SetUserId(77);
  Bytes shortList = songtest::SongListBytes({Song(1, "one"), Song(2, "two"), Song(3, "three")}, true);
  shortList.resize(shortList.size() - 4);
  const Bytes chunk = {9, 9, 9};
  struct Case {
    const char* what;
    u8 request;
    u8 replyType;
    Bytes payload;
  };
  const Case cases[] = {
      {"song list that runs out", 'R', 'R', shortList},
      {"song list of nothing", 'R', 'R', {}},
      {"tables that run out", 'S', 'S', Bytes(goodTables.begin(), goodTables.end() - 2)},
      {"more tables than bytes", 'S', 'S', {0xFF, 0xFF, 0, 0, 0x75, 0x31, 0, 0}},
      {"registration without a user id", 'T', 'T', {0, 0, 1}},
      {"chunk of another song", 'Q', 'Q', DownloadReply(102, 1, 0, 100, chunk)},
      {"chunk of another part", 'Q', 'Q', DownloadReply(kSongId, 1, 1, 100, chunk)},
      {"chunk longer than the reply", 'Q', 'Q', Concat({Be32(kSongId), Be16(1), {0, 0}, Be32(100), Be32(50), chunk})},
      {"chunk beyond the part's size", 'Q', 'Q', DownloadReply(kSongId, 1, 0, 2, chunk)},
      {"empty chunk", 'Q', 'Q', DownloadReply(kSongId, 1, 0, 100, {})},
      {"wrong part count", 'Q', 'Q', DownloadReply(kSongId, 6, 0, 100, chunk)},
      {"song reply cut short", 'Q', 'Q', {0, 0, 0, kSongId}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameServer server(true, [&c](const Exchange&) { return ReplyWith(c.replyType, c.payload); }, 1);
    m_mgr->SetServerAddress(server.Url().c_str());
    switch (c.request) {
      case 'Q': ASSERT_TRUE(song->RequestMedia(0, 1)); break;
      case 'R': ASSERT_TRUE(m_mgr->RequestSongList()); break;
      case 'S': ASSERT_TRUE(m_mgr->UploadScores()); break;
      default: ASSERT_EQ(m_mgr->RequestRegistration(u"Me", 0), 0); break;
    }
    ASSERT_TRUE(Finish());
    server.Join();
    EXPECT_EQ(m_mgr->GetStatus(), NetStatus_Refused);
    EXPECT_EQ(m_mgr->GetRequestType(), c.request);  // put back
    EXPECT_EQ(m_mgr->GetLastCompletedType(), NetRequest_None);
    EXPECT_TRUE(m_mgr->IsReady());
    // A refused chunk gives the download up: the song holds no media and
    // nothing is being loaded, so the song can be asked for anew.
    EXPECT_EQ(song->GetMedia(), nullptr);
    EXPECT_EQ(m_list->GetCurSongLoading(), nullptr);
    EXPECT_EQ(m_list->GetLoadPhase(), SongLoad_None);
    // Nothing changed.
    ASSERT_EQ(m_list->GetSongCount(), 2);
    EXPECT_EQ(m_list->GetSong(0)->GetId(), kSongId);
    ASSERT_EQ(m_board->GetTableCount(), 1);
    EXPECT_EQ(m_board->GetTable(0)->m_tableId, 10007u);
    EXPECT_EQ(m_board->GetUserId(), 77u);
    EXPECT_EQ(m_list->GetHistoryCount(), 8u);
    for (const std::string& f : heldFiles) EXPECT_TRUE(FileExists(f)) << f;
    EXPECT_FALSE(FileExists("65g.prt"));
    EXPECT_FALSE(FileExists("65h.prt"));
    EXPECT_FALSE(FileExists("songlist.dat"));
    EXPECT_FALSE(FileExists("scores.dat"));
  }
}

// After a refused chunk, another song chosen and backed out of, the first
// song downloads when it is asked for again.
TEST_F(NetworkMgrTest, AfterARefusedChunkTheSongDownloadsAgain) {
  CSong* song = StartSongs();
  CSong* other = m_list->FindSong(102);
  GameServer server(
      true,
      [refuse = true](const Exchange& ex) mutable {
        if (Get32(ex.body, 6) != kSongId) return HoldOn();  // the other song
        if (!refuse) return ServeSongChunk(ex);
        refuse = false;
        return ReplyWith('Q', DownloadReply(kSongId, 1, 1, 100, {9, 9, 9}));  // a part not asked for
      },
      2 + 6);
  m_mgr->SetServerAddress(server.Url().c_str());
  ASSERT_TRUE(song->RequestMedia(0, 1));
  ASSERT_TRUE(Finish());
  ASSERT_EQ(m_mgr->GetStatus(), NetStatus_Refused);

  // The other song, and the player backs out of its download.
  ASSERT_TRUE(other->RequestMedia(0, 1));
  ASSERT_TRUE(UntilReceiving(server, 2));
  other->ReleaseMedia();
  m_mgr->SetCancel(true);
  m_mgr->Update(0);

  ASSERT_TRUE(song->RequestMedia(0, 1));
  EXPECT_EQ(m_list->GetCurSongLoading(), song);
  ASSERT_TRUE(PumpUntil([&] { return m_list->GetLoadPhase() == SongLoad_FileSteps; }));
  EXPECT_EQ(m_mgr->GetStatus(), NetStatus_Accepted);
  EXPECT_EQ(m_list->GetLoadPhase(), SongLoad_FileSteps);
  EXPECT_EQ(ReadFile("65g.sng"), ServerPart(0));
  EXPECT_EQ(ReadFile("65h.sng"), songtest::Negated(ServerPart(1)));
  server.Join();
}

// The identity in scores.dat reaches the leaderboard even when nothing has
// made the leaderboard before the scores are loaded.
TEST_F(NetworkMgrTest, ScoresFileKeepsTheIdentity) {
  m_board->SetUserId(0x00ABCDEF);
  m_board->SetPlayerName(u"Ida");
  ASSERT_TRUE(CSongScoreMgr::GetInstance()->Save());
  delete m_board;  // leaves the singleton table
  m_board = nullptr;
  ASSERT_EQ(CSingleton::Find(ClassId_CLeaderBoard), nullptr);
  ASSERT_TRUE(CSongScoreMgr::GetInstance()->Load());
  CLeaderBoard* board = CLeaderBoard::GetInstance();
  ASSERT_NE(board, nullptr);
  EXPECT_EQ(IPlayerIdentity::GetInstance(), board);
  EXPECT_EQ(board->GetUserId(), 0x00ABCDEFu);
  EXPECT_EQ(std::u16string(board->GetPlayerName()), u"Ida");
}

}  // namespace
