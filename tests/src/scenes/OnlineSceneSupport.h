#pragma once
// The test bed of the online scenes: the screens' test bed with the game
// server's client connected, the leaderboard, and a catalogue of two songs
// in song type 0 (media mode 1: the notes package and one audio part). A
// frame runs as the application runs one: the client's poll, the song
// loading step, then the scene; real time passes only in a short sleep per
// frame while the system moves bytes along.
#include <functional>
#include <memory>

#include "CLeaderBoard.h"
#include "CNetworkMgr.h"
#include "CSongListMgr.h"
#include "CStateMachineNode.h"
#include "ScreenTestSupport.h"
#include "SongTestSupport.h"

namespace onlinetest {

using songtest::Bytes;

// The catalogue's songs.
constexpr u32 kSongId = 101;
constexpr u32 kOtherSongId = 102;
// The loading hint the progress screens show.
constexpr u32 kHint = 0x21FF01FD;
// Game time of a frame.
constexpr u32 kFrameMs = 20;

class OnlineSceneTest : public screentest::ScreenTest {
 protected:
  void SetUp() override;

  // The scene as a parent pushes it: entered and activated, then updated in
  // the same frame (before the client's next poll).
  template <typename T>
  T* Push(std::unique_ptr<T> scene) {
    T* raw = Start(std::move(scene));
    m_node->Update(0);
    return raw;
  }
  // One frame of ms game time (see above).
  void NetFrame(u32 ms = kFrameMs);
  // Frames until done() holds, at most maxFrames; whether it held.
  bool FramesUntil(const std::function<bool()>& done, u32 ms = kFrameMs, int maxFrames = 3000);
  // Frames until the node has a result.
  bool UntilResult(u32 ms = kFrameMs) {
    return FramesUntil([this] { return m_node->GetResult() != 0; }, ms);
  }
  // The node under test as a scene.
  CStateMachineNode* Scene() const { return static_cast<CStateMachineNode*>(m_node.get()); }

  // A frame's song-loading step may fail (else a failed step is a test
  // failure).
  bool m_loadMayFail = false;
  CNetworkMgr* m_net = nullptr;
  CLeaderBoard* m_board = nullptr;
  CSongListMgr* m_songs = nullptr;
};

}  // namespace onlinetest
