#pragma once
// The screen that shows a song being played. It owns the game node from the
// moment its creator hands the node over, forwards every node operation to
// it, switches the in-game key mappings on and off with its own activation,
// draws the softkeys over the game, and turns interruptions into a pause.
//
// Result: 1 when the song is over (completed or failed: the player
// statistics' song end state tells them apart), 2 to pause.
//
// Events, after the softkey screen has seen them:
//   AppSuspend, ClamshellClose, AppInterrupt, GameBack   result 2 (handled)
//   DebugEndSong     the song ends as completed at the next update (handled)
//   Repaint, ClamshellOpen, AppResume, AppRefocus         handled, not passed on
//   any other        the game node's; when it does not handle it, the
//                    softkey screen's answer
//
// UI thread only.
#include "CSoftkeyScreen.h"

class CStrumvaleGame;

class CGameScreen : public CSoftkeyScreen {
 public:
  CGameScreen();
  // Deletes the game node when it is still held.
  ~CGameScreen() override;

  // The node to host; the screen owns it from now on (call before Enter).
  void SetGame(CStrumvaleGame* game) { m_pGame = game; }
  CStrumvaleGame* GetGame() const { return m_pGame; }

  // The softkey screen's Enter, then the game node's (assertion "m_pGame";
  // without a node the screen does not enter: 1). 0.
  i32 Enter() override;
  // The softkey screen's Exit, then the game node's; the node is deleted.
  void Exit() override;
  // The softkey screen's, the in-game key mappings, then the game node's.
  void Activate() override;
  // The softkey screen's, the in-game key mappings removed, then the game
  // node's.
  void Deactivate() override;
  bool HandleMessage(u32 id, uptr p1, uptr p2) override;
  // The softkey screen's update, the game node's; result 1 once the song is
  // over. True.
  bool Update(u32 elapsedMs) override;
  // The game, then the softkeys over it. True.
  bool Paint() override;
  // The softkey screen's layout; the root container draws nothing of its
  // own, so only the softkeys cover the game.
  void Layout() override;

  // Starts the song again (the pause menu's restart).
  void RestartSong();

 private:
  CStrumvaleGame* m_pGame;  // owned
};
