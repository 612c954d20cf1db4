/*
 * Sets up the online test bed and runs its frames. SetUp connects the client, takes the
 * leaderboard, and parses a two-song list into the song manager after its properties are applied.
 * FramesUntil repeats NetFrame until a condition holds.
 */
#include "OnlineSceneSupport.h"

#include "CAppProperties.h"
#include "CArrayInputStream.h"
#include "CGameApp.h"
#include "CPlayerStats.h"
#include "LoopbackServer.h"

namespace onlinetest {

void OnlineSceneTest::SetUp() {
  ScreenTest::SetUp();
  if (HasFatalFailure()) return;
  m_net = CNetworkMgr::GetInstance();
  ASSERT_NE(m_net, nullptr);
  ASSERT_TRUE(m_net->Connect());
  m_board = CLeaderBoard::GetInstance();
  ASSERT_NE(m_board, nullptr);
  // Added before ApplyProperties so the manager reads song type 0.
  CAppProperties::GetInstance()->Add("Vex-Song-Type", "0");
  m_songs = CSongListMgr::GetInstance();
  m_songs->ApplyProperties();
  const Bytes list =
      songtest::SongListBytes({songtest::Song(kSongId, "song"), songtest::Song(kOtherSongId, "other")}, false);
  CArrayInputStream in;
  in.Open(list.data(), static_cast<u32>(list.size()));
  ASSERT_TRUE(m_songs->ParseSongList(&in, false));
  CPlayerStats::GetInstance()->m_hintTextId = kHint;
}

void OnlineSceneTest::NetFrame(u32 ms) {
  m_clock.Advance(ms);
  m_app->Tick();
  m_net->Update(0);
  // The loading step runs every frame; m_loadMayFail only decides whether a failed step is an
  // error.
  const bool stepped = CGameApp::StepSongLoading();
  if (!m_loadMayFail) {
    EXPECT_TRUE(stepped);
  }
  if (m_node != nullptr) {
    m_node->Update(ms);
    m_node->Paint();
  }
  SleepMs(1);
}

// Checks before each frame and once after the last. A condition already true runs no frame;
// otherwise up to maxFrames frames run.
bool OnlineSceneTest::FramesUntil(const std::function<bool()>& done, u32 ms, int maxFrames) {
  for (int i = 0; i < maxFrames; ++i) {
    if (done()) return true;
    NetFrame(ms);
  }
  return done();
}

}  // namespace onlinetest
