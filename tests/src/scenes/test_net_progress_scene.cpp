// The online progress scene against a game server on 127.0.0.1, frame by
// frame on the test clock: the song list fetched, a song downloaded with
// its percentage and then loaded, a stalled download asked for once more
// and then given up, error and refused replies shown as messages, and the
// player backing out of each kind of request.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "CMessageScreen.h"
#include "CNetProgressScene.h"
#include "CProgressScreen.h"
#include "CSong.h"
#include "CWNet.h"
#include "EventIds.h"
#include "GameServerSupport.h"
#include "KeyCodes.h"
#include "OnlineSceneSupport.h"
#include "ScreenSupport.h"

using gameserver::Answer;
using gameserver::Exchange;
using gameserver::GameServer;
using gameserver::Get32;
using gameserver::HoldOn;
using gameserver::ReplyWith;
using onlinetest::kFrameMs;
using onlinetest::kSongId;
using songtest::Bytes;

namespace {

std::u16string Str(const char16_t* s) { return s != nullptr ? std::u16string(s) : std::u16string(); }

// The parts of song 101 the server holds (media mode 1): a notes package
// and an audio part, served in chunks of kChunk bytes from the offset asked.
constexpr u32 kChunk = 40;
const Bytes& ServerPart(u32 part) {
  static const Bytes notes = songtest::NotesPackage(3, 3, {6, 1, 2, 3, 4, 5, 6, 7, 8, 9});
  static const Bytes audio = songtest::Pattern(300);
  return part == 0 ? notes : audio;
}
// The chunk of data asked for, as a reply for the part asked for.
Answer ServeChunkOf(const Exchange& ex, const Bytes& data) {
  const u32 part = ex.body[13];
  const u32 offset = Get32(ex.body, 14);
  const u32 n = std::min<u32>(kChunk, static_cast<u32>(data.size()) - offset);
  return ReplyWith('Q', songtest::DownloadReply(Get32(ex.body, 6), 1, static_cast<u8>(part),
                                                static_cast<u32>(data.size()),
                                                Bytes(data.begin() + offset, data.begin() + offset + n)));
}
Answer ServeSongChunk(const Exchange& ex) { return ServeChunkOf(ex, ServerPart(ex.body[13])); }
// How many chunks the parts are served in.
size_t ChunkCount(const Bytes& notes, const Bytes& audio) {
  return (notes.size() + kChunk - 1) / kChunk + (audio.size() + kChunk - 1) / kChunk;
}

class NetProgressSceneTest : public onlinetest::OnlineSceneTest {
 protected:
  CNetProgressScene* PushProgress(u32 message, bool percentage = false) {
    auto scene = std::make_unique<CNetProgressScene>();
    scene->SetMessageTextId(message);
    if (percentage) scene->ShowPercentage();
    return Push(std::move(scene));
  }
  CProgressScreen* Progress(CNetProgressScene* scene) {
    return scene->GetCurrentState() == CNetProgressScene::State_Progress
               ? static_cast<CProgressScreen*>(scene->GetCurrentNode())
               : nullptr;
  }
  CMessageScreen* Message(CNetProgressScene* scene) {
    const u32 state = scene->GetCurrentState();
    return state >= CNetProgressScene::State_RequestFailed && state <= CNetProgressScene::State_Refused
               ? static_cast<CMessageScreen*>(scene->GetCurrentNode())
               : nullptr;
  }
  // Until the library holds the request the server keeps open.
  bool UntilHeld(GameServer& server, size_t requests) {
    CWNet* net = static_cast<CWNet*>(CSingleton::Find(ClassId_CWNet));
    return FramesUntil(
        [&] { return server.RequestCount() == requests && net->GetProgress(nullptr) == WNetPhase_Receiving; }, 0);
  }
};

// The song list: the progress screen as the scene sets it up, then the
// answer ends the scene in the frame in which the client accepts it.
TEST_F(NetProgressSceneTest, TheSongListIsFetched) {
  GameServer server(
      true, [](const Exchange&) { return ReplyWith('R', songtest::SongListBytes({songtest::Song(300, "new")}, true)); },
      1);
  m_net->SetServerAddress(server.Url().c_str());
  ASSERT_TRUE(m_net->RequestSongList());
  CNetProgressScene* scene = PushProgress(0x21FF0197);
  EXPECT_EQ(scene->GetWatchedType(), u32{NetRequest_SongList});
  CProgressScreen* screen = Progress(scene);
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(Str(screen->GetTitleWidget()->GetText()), u"19F");
  ASSERT_NE(screen->GetTitleText(), nullptr);
  EXPECT_EQ(Str(screen->GetTitleText()->GetBuffer()), u"197");
  EXPECT_EQ(Str(screen->GetHintText().GetBuffer()), u"1FD");
  EXPECT_EQ(screen->GetMovieId(), RES_LAYOUT_MOVIE_PROGRESS);
  EXPECT_FALSE(screen->IsPercentageShown());
  EXPECT_FALSE(screen->GetSoftkeyWidget()->HasActionKey());
  EXPECT_TRUE(screen->GetSoftkeyWidget()->HasBackKey());

  bool accepted = false;
  for (int i = 0; i < 3000 && !accepted; ++i) {
    m_net->Update(0);
    accepted = m_net->GetStatus() == NetStatus_Accepted;
    m_node->Update(kFrameMs);
    EXPECT_EQ(scene->GetResult(), accepted ? 1u : 0u);
    SleepMs(1);
  }
  ASSERT_TRUE(accepted);
  EXPECT_EQ(m_net->GetLastCompletedType(), u32{NetRequest_None});
  ASSERT_EQ(m_songs->GetSongCount(), 1);
  EXPECT_EQ(m_songs->GetSong(0)->GetId(), 300u);
  server.Join();
}

// While the server holds the request the bar runs on a step per frame,
// whatever the progress; back cancels the request.
TEST_F(NetProgressSceneTest, TheBarRunsOnUntilThePlayerBacksOut) {
  GameServer server(true, [](const Exchange&) { return HoldOn(); }, 1);
  m_net->SetServerAddress(server.Url().c_str());
  ASSERT_TRUE(m_net->UploadScores());
  CNetProgressScene* scene = PushProgress(0x21FF0199);
  ASSERT_TRUE(UntilHeld(server, 1));
  CProgressScreen* screen = Progress(scene);
  ASSERT_NE(screen, nullptr);
  std::vector<i32> bar;
  for (int i = 0; i < 21; ++i) {
    const i32 before = screen->GetProgress();
    NetFrame();
    bar.push_back((screen->GetProgress() - before + 100) % 100);
  }
  EXPECT_EQ(bar, std::vector<i32>(21, CNetProgressScene::kBarStep));
  EXPECT_EQ(scene->GetResult(), 0u);

  Press(KEYCODE_BACK);
  ASSERT_TRUE(UntilResult());
  EXPECT_EQ(scene->GetResult(), 2u);
  EXPECT_FALSE(scene->WasRegistrationReset());
  EXPECT_TRUE(m_net->IsCancelSet());
  m_net->Update(0);
  EXPECT_EQ(m_net->GetStatus(), NetStatus_Idle);
  EXPECT_TRUE(m_net->IsReady());
}

// A song download: the printed percentage follows the client's estimate,
// the answered parts do not end the scene, the loaded song does.
TEST_F(NetProgressSceneTest, ADownloadShowsItsPercentageAndEndsOnceTheSongIsLoaded) {
  // Every chunk of both parts is asked for once.
  const size_t chunks = ChunkCount(ServerPart(0), ServerPart(1));
  GameServer server(true, ServeSongChunk, static_cast<int>(chunks));
  m_net->SetServerAddress(server.Url().c_str());
  CSong* song = m_songs->FindSong(kSongId);
  ASSERT_TRUE(song->RequestMedia(0, 1));
  CNetProgressScene* scene = PushProgress(0x21FF0196, true);
  CProgressScreen* screen = Progress(scene);
  ASSERT_NE(screen, nullptr);
  EXPECT_TRUE(screen->IsPercentageShown());
  std::vector<i32> shown;
  bool answeredWhileDownloading = false;
  ASSERT_TRUE(FramesUntil([&] {
    if (scene->GetResult() != 0) return true;
    if (m_songs->GetLoadPhase() == SongLoad_Download && m_net->GetLastCompletedType() == NetRequest_Song) {
      answeredWhileDownloading = true;
    }
    if (shown.empty() || shown.back() != screen->GetPercentage()) shown.push_back(screen->GetPercentage());
    return false;
  }));
  EXPECT_TRUE(answeredWhileDownloading);
  EXPECT_EQ(scene->GetResult(), 1u);
  EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end())) << ::testing::PrintToString(shown);
  EXPECT_GE(shown.back(), 50);
  ASSERT_NE(song->GetMedia(), nullptr);
  EXPECT_EQ(song->GetMedia()->state, u32{SONGMEDIA_STATE_LOADED});
  EXPECT_EQ(m_songs->GetCurSongLoading(), nullptr);
  EXPECT_EQ(m_songs->GetLoadPhase(), u32{SongLoad_None});
  EXPECT_EQ(ReadFile("65g.sng"), ServerPart(0));
  server.Join();
  EXPECT_EQ(server.RequestCount(), chunks);
}

// A song whose notes arrive whole but do not parse: the loading that follows
// the download fails, and the download's failure is shown until the player
// closes it. The notes that failed are gone from the device, so that the
// song chosen again downloads them again.
TEST_F(NetProgressSceneTest, ADownloadedSongThatDoesNotLoadShowsTheDownloadFailure) {
  static const Bytes broken = songtest::NotesPackage(3, 2, {6, 1, 2, 3, 4, 5, 6});
  const size_t chunks = ChunkCount(broken, ServerPart(1));
  GameServer server(
      true, [](const Exchange& ex) { return ServeChunkOf(ex, ex.body[13] == 0 ? broken : ServerPart(1)); },
      static_cast<int>(chunks + 1));
  m_net->SetServerAddress(server.Url().c_str());
  CSong* song = m_songs->FindSong(kSongId);
  ASSERT_TRUE(song->RequestMedia(0, 1));
  CNetProgressScene* scene = PushProgress(0x21FF0196, true);
  m_loadMayFail = true;
  ASSERT_TRUE(FramesUntil([&] { return scene->GetCurrentState() == CNetProgressScene::State_DownloadFailed; }));
  NetFrame();
  CMessageScreen* message = Message(scene);
  ASSERT_NE(message, nullptr);
  EXPECT_EQ(Str(message->GetTitleWidget()->GetText()), u"19C");
  EXPECT_EQ(Str(message->GetBodyWidget()->GetText()), u"19E");
  // The scene took the report; nothing of the song is held.
  EXPECT_FALSE(m_config->IsSongLoadFailed());
  EXPECT_EQ(song->GetMedia(), nullptr);
  EXPECT_EQ(m_songs->GetLoadPhase(), u32{SongLoad_None});
  for (int i = 0; i < 5; ++i) NetFrame();
  EXPECT_EQ(scene->GetCurrentState(), u32{CNetProgressScene::State_DownloadFailed});
  EXPECT_EQ(scene->GetResult(), 0u);
  Press(KEYCODE_BACK);
  ASSERT_TRUE(UntilResult());
  EXPECT_EQ(scene->GetResult(), 2u);

  // Chosen again: the song lacks its notes, as the shell sees it, and the
  // game scene's request asks the server for them from their start.
  ASSERT_EQ(server.RequestCount(), chunks);
  EXPECT_EQ(song->GetPartMask(), 0x02);
  ASSERT_TRUE(song->RequestMedia(0, 1));
  ASSERT_TRUE(FramesUntil([&] { return server.RequestCount() == chunks + 1; }));
  const Exchange again = server.Requests().back();
  EXPECT_EQ(again.type, 'Q');
  EXPECT_EQ(Get32(again.body, 6), kSongId);
  EXPECT_EQ(again.body[13], 0);
  EXPECT_EQ(Get32(again.body, 14), 0u);
  server.Join();
}

// A load failure left raised by an earlier song does not touch a song-list
// fetch: the fetch ends with its own result and no message is shown.
TEST_F(NetProgressSceneTest, AStaleLoadFailureLeavesASongListFetchAlone) {
  GameServer server(
      true, [](const Exchange&) { return ReplyWith('R', songtest::SongListBytes({songtest::Song(300, "new")}, true)); },
      1);
  m_net->SetServerAddress(server.Url().c_str());
  m_config->SetSongLoadFailed(true);
  ASSERT_TRUE(m_net->RequestSongList());
  CNetProgressScene* scene = PushProgress(0x21FF0197);
  bool messageShown = false;
  ASSERT_TRUE(FramesUntil([&] {
    messageShown = messageShown || scene->GetCurrentState() != CNetProgressScene::State_Progress;
    return scene->GetResult() != 0;
  }));
  EXPECT_EQ(scene->GetResult(), 1u);
  EXPECT_FALSE(messageShown);
  ASSERT_EQ(m_songs->GetSongCount(), 1);
  EXPECT_EQ(m_songs->GetSong(0)->GetId(), 300u);
  server.Join();
}

// A download that stops moving is asked for once more from the bytes held;
// when that stalls too it is given up and the download's message shown.
TEST_F(NetProgressSceneTest, AStalledDownloadIsAskedOnceMoreThenGivenUp) {
  GameServer server(
      true, [](const Exchange& ex) { return Get32(ex.body, 14) == 0 ? ServeSongChunk(ex) : HoldOn(); }, 3);
  m_net->SetServerAddress(server.Url().c_str());
  CSong* song = m_songs->FindSong(kSongId);
  ASSERT_TRUE(song->RequestMedia(0, 1));
  CNetProgressScene* scene = PushProgress(0x21FF0196, true);
  ASSERT_TRUE(UntilHeld(server, 2));
  EXPECT_GE(m_net->GetPercentCompleted(), 1);

  m_clock.Advance(kNetStallMs);
  NetFrame(0);
  EXPECT_EQ(m_net->GetRetries(), 1);
  EXPECT_EQ(scene->GetCurrentState(), u32{CNetProgressScene::State_Progress});
  ASSERT_TRUE(UntilHeld(server, 3));
  EXPECT_EQ(server.Requests()[2].body, server.Requests()[1].body);

  m_clock.Advance(kNetStallMs);
  NetFrame(0);
  EXPECT_EQ(m_net->GetStatus(), NetStatus_Failed);
  EXPECT_TRUE(m_net->IsCancelSet());
  NetFrame();
  EXPECT_EQ(scene->GetCurrentState(), u32{CNetProgressScene::State_DownloadFailed});
  CMessageScreen* message = Message(scene);
  ASSERT_NE(message, nullptr);
  EXPECT_EQ(Str(message->GetTitleWidget()->GetText()), u"19C");
  EXPECT_EQ(Str(message->GetBodyWidget()->GetText()), u"19E");
  EXPECT_EQ(message->GetBodyWidget()->GetAlignment() & Align_HCenter, u32{Align_HCenter});
  EXPECT_EQ(m_songs->GetCurSongLoading(), nullptr);
  EXPECT_EQ(m_net->GetStatus(), NetStatus_Idle);
  EXPECT_EQ(scene->GetResult(), 0u);

  Press(KEYCODE_BACK);
  ASSERT_TRUE(UntilResult());
  EXPECT_EQ(scene->GetResult(), 2u);
  server.Join();
  EXPECT_EQ(server.RequestCount(), 3u);
}

// A failed request and a refused reply each end in their message; only the
// failure cancels the request.
TEST_F(NetProgressSceneTest, ErrorRepliesAreShownAsMessages) {
  Bytes cut = songtest::SongListBytes({songtest::Song(1, "one"), songtest::Song(2, "two")}, true);
  cut.resize(cut.size() - 3);
  const struct {
    const char* what;
    Answer answer;
    u32 state;
    const char16_t* title;
    const char16_t* body;
  } cases[] = {
      {"error reply", ReplyWith(240, {}), CNetProgressScene::State_RequestFailed, u"19C", u"19D"},
      {"a song list that runs out", ReplyWith('R', cut), CNetProgressScene::State_Refused, u"16D", u"16E"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    GameServer server(true, [&c](const Exchange&) { return c.answer; }, 1);
    m_net->SetServerAddress(server.Url().c_str());
    ASSERT_TRUE(m_net->RequestSongList());
    CNetProgressScene* scene = PushProgress(0x21FF0197);
    ASSERT_TRUE(FramesUntil([&] { return scene->GetCurrentState() == c.state; }));
    CMessageScreen* message = Message(scene);
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(Str(message->GetTitleWidget()->GetText()), c.title);
    EXPECT_EQ(Str(message->GetBodyWidget()->GetText()), c.body);
    EXPECT_EQ(message->GetBodyWidget()->GetAlignment() & Align_HCenter, 0u);
    EXPECT_FALSE(message->GetSoftkeyWidget()->HasActionKey());
    EXPECT_EQ(m_net->GetStatus(), c.state == CNetProgressScene::State_Refused ? NetStatus_Refused : NetStatus_Idle);
    // The message stays until the player closes it.
    for (int i = 0; i < 5; ++i) NetFrame();
    EXPECT_EQ(scene->GetCurrentState(), c.state);
    EXPECT_EQ(scene->GetResult(), 0u);
    Press(KEYCODE_BACK);
    ASSERT_TRUE(UntilResult());
    EXPECT_EQ(scene->GetResult(), 2u);
    EXPECT_EQ(m_songs->GetSongCount(), 2);
    Stop();
    server.Join();
  }
}

// Backing out of the progress screen cancels each kind of request; a
// registration also forgets the identity, a download drops its song.
TEST_F(NetProgressSceneTest, BackingOutCancelsTheRequest) {
  const struct {
    const char* what;
    char request;
  } cases[] = {{"song list", 'R'}, {"registration", 'T'}, {"download", 'Q'}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    GameServer server(
        true, [](const Exchange& ex) { return ex.type == 'Q' && Get32(ex.body, 14) == 0 ? ServeSongChunk(ex) : HoldOn(); },
        c.request == 'Q' ? 2 : 1);
    m_net->SetServerAddress(server.Url().c_str());
    m_board->SetUserId(5);
    m_board->SetPlayerName(u"ANN");
    CSong* song = m_songs->FindSong(kSongId);
    switch (c.request) {
      case 'R': ASSERT_TRUE(m_net->RequestSongList()); break;
      case 'T': ASSERT_EQ(m_net->RequestRegistration(u"ANN", 5), 0); break;
      default: ASSERT_TRUE(song->RequestMedia(0, 1)); break;
    }
    CNetProgressScene* scene = PushProgress(0x21FF0198);
    ASSERT_TRUE(UntilHeld(server, c.request == 'Q' ? 2 : 1));
    Press(KEYCODE_BACK);
    ASSERT_TRUE(UntilResult());
    EXPECT_EQ(scene->GetResult(), 2u);
    EXPECT_TRUE(m_net->IsCancelSet());
    EXPECT_EQ(scene->WasRegistrationReset(), c.request == 'T');
    EXPECT_EQ(m_board->GetUserId(), c.request == 'T' ? IPlayerIdentity::kUnregistered : 5u);
    EXPECT_EQ(m_board->GetPlayerName() == nullptr, c.request == 'T');
    EXPECT_EQ(song->GetMedia(), nullptr);
    EXPECT_EQ(m_songs->GetCurSongLoading(), nullptr);
    EXPECT_EQ(m_songs->GetLoadPhase(), u32{SongLoad_None});
    Stop();
    m_net->Update(0);
    EXPECT_TRUE(m_net->IsReady());
    server.Join();
  }
}

// A compact scene insets its screens by 6 and 8 from the layout's frame.
TEST_F(NetProgressSceneTest, ACompactSceneInsetsItsScreens) {
  for (const bool compact : {false, true}) {
    SCOPED_TRACE(compact);
    auto made = std::make_unique<CNetProgressScene>();
    made->SetMessageTextId(0x21FF0197);
    made->SetCompact(compact);
    CNetProgressScene* scene = Push(std::move(made));
    NetFrame();
    CProgressScreen* screen = Progress(scene);
    ASSERT_NE(screen, nullptr);
    const CRect frame = *screen->GetFrame()->GetRect();
    const screentest::AnchorRect& a = screentest::kAnchors[0];
    const i32 h = compact ? 6 : 0;
    const i32 v = compact ? 8 : 0;
    EXPECT_EQ((std::vector<i32>{frame.x, frame.y, frame.w}), (std::vector<i32>{a.x + h, a.y + v, a.w - 2 * h}));
    Stop();
  }
}

// A registration the server refused ends the scene at once, without a
// message.
TEST_F(NetProgressSceneTest, ARefusedRegistrationEndsAtOnce) {
  m_board->SetRegistrationFailed(true);
  CNetProgressScene* scene = PushProgress(0x21FF0198);
  EXPECT_EQ(scene->GetResult(), 2u);
  EXPECT_EQ(scene->GetCurrentState(), u32{CNetProgressScene::State_Progress});
  EXPECT_FALSE(m_net->IsCancelSet());
}

}  // namespace
