#pragma once
// The front end: the main menu and every menu reached from it (play,
// appearance, achievements, leaderboards, settings, options, help, about,
// language, cheats, exit), the song-list download before the first visit to
// the set list, and the deletion of downloaded songs. The root node makes a
// new shell each time the front end is entered (after the intro and after
// every song). It ends with 1 when a song is to be played (the root then
// starts the game scene) and with 3 when the player confirms leaving the
// game (the root asks the application to exit).
//
// Where it opens is decided on Enter by two hand-over flags of
// CPlayerStats that the game scene leaves behind:
//   neither set         the main menu
//   m_returnToSetList   the set list, over the main menu and the difficulty
//                       choice (so back returns through them)
//   m_playCurrentSong   as above, then at once the play state: the shell
//                       ends with 1 and the current song starts (after its
//                       download when parts of it are not on the device)
//
// The states (screens are built anew each time their state is entered):
//   1 main menu          -> 2 (or 33 first), 4, 6, 35 or 34, 5, 10, 38, 39, 40
//   2 difficulty         -> 29 on the first visit of a run, else 3
//   3 set list           -> 30 (play) / back
//   5 settings           -> 7 volume, 8 vibration, 14 delete downloads,
//                           17 reset all
//   10 options           -> 11 help topics -> 12 help page; 20 about
//   14 -> 16 deleting downloads, 17 -> 19 resetting (downloads deleted),
//        with 26 / 27 when a file cannot be deleted or saved
//   25 storage error     -> a new main menu
//   29 song-list download, 35 leaderboard download -> 36 leaderboards
//   33 / 34 registration, 38 language, 39 cheats, 40 exit confirmation
//
// UI thread only.
#include "CStateMachineNode.h"
#include "CStringToKey.h"

class CMedia;

constexpr u32 ClassId_CShellScene = StringToKey("CShellScene");

class CShellScene : public CStateMachineNode {
 public:
  enum : u32 {
    State_MainMenu = 1,
    State_Difficulty = 2,
    State_SetList = 3,
    State_Achievements = 4,
    State_Settings = 5,
    State_Appearance = 6,
    State_Volume = 7,
    State_Vibration = 8,
    State_Options = 10,
    State_HelpTopics = 11,
    State_HelpPage = 12,
    State_DeleteConfirm = 14,
    State_DeletingDownloads = 16,
    State_ResetConfirm = 17,
    State_ResettingDownloads = 19,
    State_About = 20,
    State_SaveError = 25,
    State_DeleteError = 26,
    State_ResetError = 27,
    State_SongListDownload = 29,
    State_Play = 30,
    State_RegisterToPlay = 33,
    State_RegisterForLeaderboards = 34,
    State_LeaderboardDownload = 35,
    State_Leaderboards = 36,
    State_Language = 38,
    State_Cheats = 39,
    State_ExitConfirm = 40,
  };

  // The main menu's items.
  static constexpr u32 kItemPlay = 0x21FF01A0;
  static constexpr u32 kItemPlayNoFail = 0x21FF01A1;
  static constexpr u32 kItemAppearance = 0x21FF01A4;
  static constexpr u32 kItemAchievements = 0x21FF01A2;
  static constexpr u32 kItemLeaderboards = 0x21FF010F;
  static constexpr u32 kItemSettings = 0x21FF0111;
  static constexpr u32 kItemOptions = 0x21FF0112;
  static constexpr u32 kItemLanguage = 0x21FF012D;
  static constexpr u32 kItemCheats = 0x21FF017F;
  static constexpr u32 kItemExit = 0x21FF0131;
  // The yes/no items of the confirmations, in this order.
  static constexpr u32 kItemNo = 0x21FF0168;
  static constexpr u32 kItemYes = 0x21FF0167;
  static constexpr i32 kMaxMenuItems = 10;
  // The language menu's room.
  static constexpr u32 kMaxLocales = 10;
  // How far the deletion's bar moves per update.
  static constexpr i32 kDeleteProgressStep = 5;

  CShellScene();
  // Gives back the volume test sound when it is still held.
  ~CShellScene() override;

  // The state machine's Enter, then the first state by the hand-over flags
  // (see above); m_playCurrentSong is cleared. 0.
  i32 Enter() override;
  // The state machine's update; then, while downloads are being deleted
  // (states 16 and 19), one slice of the deletion (true in those states).
  bool Update(u32 elapsedMs) override;
  // The screen or scene of a state, configured; state 30 makes no node and
  // ends the shell with 1. An unknown state is an assertion failure and
  // builds nothing (non-zero).
  i32 CreateStateNode(CNode** outNode, u32 stateId) override;
  // What follows when the current state's node has a result.
  void OnStateDone(u32 stateId, CNode* node) override;

  // The main menu's items (text ids) as last built.
  i32 GetMenuItemCount() const { return m_menuItemCount; }
  u32 GetMenuItem(i32 i) const { return i >= 0 && i < m_menuItemCount ? m_menuItems[i] : 0; }
  u32 GetLocaleNameCount() const { return m_localeCount; }
  CMedia* GetTestSound() const { return m_pTestSound; }
  u32 GetSoundHandle() const { return m_soundHandle; }

 private:
  // The main menu's items for this device, configuration and archive.
  void BuildMainMenuItems();
  void OnMainMenuDone(CNode* node, u32 result);
  // Play: the registration first when the player has no user id and no
  // registration was sent in this run, else the difficulty choice.
  void RequestPlay();
  // The leaderboards, or the registration when they cannot be read yet.
  void RequestLeaderboards();
  // Reset all: high scores, saved game, scores and leaderboard tables, the
  // song-list request and the player's choices; true when every file that
  // holds them was written.
  bool ResetAllData();
  // Fetches the volume test sound (after giving back one still held).
  void HoldTestSound();
  // Stops the test sound started last and gives the sound back.
  void ReleaseTestSound();
  // The selected item of a yes/no menu: 1 yes, 0 no, -1 anything else
  // (assertion).
  static i32 YesNoChoice(CNode* node);

  u32 m_menuItems[kMaxMenuItems];
  i32 m_menuItemCount;
  const char16_t* m_localeNames[kMaxLocales];  // the resource manager's
  u32 m_localeCount;
  CMedia* m_pTestSound;  // held while m_testSoundHeld
  u32 m_soundHandle;
  u8 m_testSoundHeld;
};
