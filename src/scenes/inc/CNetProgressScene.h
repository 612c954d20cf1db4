#pragma once
// The scene that stands on screen while one request of the game server's
// client (CNetworkMgr) runs: the song list, a song download and the loading
// that follows it, the score upload or the player's registration. It starts
// no request itself: its creator sends the request, sets the scene up and
// pushes it; the scene only watches the client, the leaderboard and the
// song catalogue.
//
// States:
//   1 the progress screen (title 0x21FF019F, the creator's message, the
//     loading hint; back cancels the request)
//   2 message: the request failed
//   3 message: a song download failed
//   4 message: the server refused the reply
// The scene's result: 1 the request was answered (or the downloaded song is
// loaded), 2 it failed, was refused or the player backed out.
//
// UI thread only.
#include "CStateMachineNode.h"
#include "SvTypes.h"

class CProgressScreen;

class CNetProgressScene : public CStateMachineNode {
 public:
  enum : u32 {
    State_Progress = 1,
    State_RequestFailed = 2,
    State_DownloadFailed = 3,
    State_Refused = 4,
  };
  // Texts of the scene's screens.
  static constexpr u32 kProgressTitle = 0x21FF019F;
  static constexpr u32 kFailedTitle = 0x21FF019C;
  static constexpr u32 kRequestFailedText = 0x21FF019D;
  static constexpr u32 kDownloadFailedText = 0x21FF019E;
  static constexpr u32 kRefusedTitle = 0x21FF016D;
  static constexpr u32 kRefusedText = 0x21FF016E;
  // The bar runs on by this much each frame (a sign of life, not the
  // progress).
  static constexpr i32 kBarStep = 5;

  CNetProgressScene();

  // The state machine's Enter, then the progress screen is pushed.
  i32 Enter() override;
  // Every frame: the state machine's update, then the request is followed
  // (see the source for the order of the checks).
  bool Update(u32 elapsedMs) override;
  i32 CreateStateNode(CNode** outNode, u32 stateId) override;
  void OnStateDone(u32 stateId, CNode* node) override;

  // Set-up by the creator before the scene is pushed.
  void SetMessageTextId(u32 textId) { m_messageTextId = textId; }
  // The screens get margins 6 and 8.
  void SetCompact(bool compact) { m_compact = compact ? 1 : 0; }
  // The progress screen prints the download percentage.
  void ShowPercentage() { m_showPercentage = 1; }

  // The player backed out of a registration request and the leaderboard's
  // identity was reset.
  bool WasRegistrationReset() const { return m_registrationReset != 0; }
  // The request type the scene waits for (255 until the first update).
  u32 GetWatchedType() const { return m_watchedType; }

 private:
  // The progress screen while it is the current state, else NULL.
  CProgressScreen* CurrentProgressScreen() const;
  // One frame of the progress screen: the bar runs on, and the screen
  // updates again so that a finish shows at once.
  void StepProgressScreen(CProgressScreen* screen);

  u8 m_registrationReset;
  u8 m_compact;
  u32 m_messageTextId;
  u32 m_watchedType;
  u8 m_showPercentage;
  u8 m_watching;  // the first update has taken the watched type
};
