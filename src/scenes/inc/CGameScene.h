#pragma once
// One song, from the moment the player has chosen it in the front end until
// the player leaves it: the download of missing media, the loading behind a
// progress screen, play on the game screen, the game menu (pause) with its
// settings, help, cheats and confirmations, the results, the announcements
// of what the song unlocked and of new achievements, and the score record.
//
// The scene ends with 1 when the song is over and 2 when the player quit or
// the song could not be loaded; the root then opens a new shell. What the
// shell does next is left in the player statistics: m_returnToSetList (open
// the set list) and m_playCurrentSong (start the current song at once).
//
// The gameplay node is made on Enter and loaded by the scene itself while
// the loading screen shows; the game screen of the play state takes it over
// and deletes it with itself.
//
// UI thread only.
#include "CStateMachineNode.h"
#include "CStringToKey.h"

class CMedia;
class CStrumvaleGame;

constexpr u32 ClassId_CGameScene = StringToKey("CGameScene");

// The game scene's states.
enum : u32 {
  GameState_None = 0,
  GameState_Download = 7,        // the song's media downloads
  GameState_Loading = 8,         // the song loads behind a progress screen
  GameState_Play = 9,            // the game screen
  GameState_Menu = 10,           // the game menu (pause)
  GameState_Settings = 11,
  GameState_HelpTopics = 12,
  GameState_HelpPage = 13,
  GameState_Cheats = 14,
  GameState_Volume = 15,
  GameState_Vibration = 16,
  GameState_QuitConfirm = 17,
  GameState_LoadFailed = 21,
  GameState_Results = 22,        // a finished song
  GameState_FailedResults = 23,  // a failed song
  GameState_RestartConfirm = 27,
  GameState_SongUnlocked = 28,
  GameState_UnlockFirst = 29,    // the appearance item the song unlocked
  GameState_UnlockSecond = 30,
  GameState_Achievement = 31,    // one new achievement
  GameState_Last = GameState_Achievement,
};

class CGameScene : public CStateMachineNode {
 public:
  // The text ids of the game menu's items.
  static constexpr u32 kContinue = 0x21FF015F;
  static constexpr u32 kRestart = 0x21FF0163;
  static constexpr u32 kCheats = 0x21FF017F;
  static constexpr u32 kQuitToSetList = 0x21FF01A9;
  static constexpr u32 kSettings = 0x21FF0111;
  static constexpr u32 kHelp = 0x21FF0114;
  static constexpr u32 kQuitToMenu = 0x21FF0162;
  // The settings' items.
  static constexpr u32 kSoundItem = 0x21FF0133;
  static constexpr u32 kVolumeItem = 0x21FF0134;
  static constexpr u32 kVibrationItem = 0x21FF0113;
  // The confirmations' items, in menu order.
  static constexpr u32 kNo = 0x21FF0168;
  static constexpr u32 kYes = 0x21FF0167;
  // The appearance items a song can unlock.
  static constexpr i32 kUnlockItems = 4;
  // The most items a menu of the scene has.
  static constexpr i32 kMaxItems = 7;

  CGameScene();
  // Deletes the gameplay node when no game screen took it.
  ~CGameScene() override;

  // Empty stack; the id of the catalogue's current song, the one played
  // (an unlocked song becomes current before the player leaves); a load
  // failure left from an earlier song forgotten; the gameplay node; the
  // loading state when every part the song needs is on the device (the
  // shell's m_songReady), else the download (push). The base's result (0);
  // 1 when the node cannot be made.
  i32 Enter() override;
  // Every state left; the gameplay node deleted unless the game screen took
  // it.
  void Exit() override;
  // The state machine's routing; then a layout change reaches the loaded
  // node that the scene still holds, and while loading the back key, a
  // suspend, an interrupt or a clamshell close open the game menu (true).
  bool HandleMessage(u32 id, uptr p1, uptr p2) override;
  // The state machine's update, then the load driving while loading.
  bool Update(u32 elapsedMs) override;
  i32 CreateStateNode(CNode** outNode, u32 stateId) override;
  void OnStateDone(u32 stateId, CNode* node) override;

  // The game menu's items for the running song into items (kMaxItems);
  // their count.
  i32 BuildGameMenu(u32* items) const;
  // The settings' items into items (2); their count.
  static i32 BuildSettingsMenu(u32* items);

  CStrumvaleGame* GetGame() const { return m_pGame; }
  bool OwnsGame() const { return m_ownsGame != 0; }
  i32 GetMediaStep() const { return m_mediaStep; }
  i32 GetUnlockedItem() const { return m_unlockedItem; }
  u32 GetUnlockedSongId() const { return m_unlockedSongId; }

 private:
  // The catalogue's current song's media for the chosen part and the chart
  // of the chosen difficulty (chart 1 for difficulty 2); false when there is
  // no song.
  bool RequestSongMedia();
  // Steps of the load while the loading screen is current.
  void DriveLoading(u32 elapsedMs);
  // The played song's score, the song it unlocks and the appearance item of
  // a first play of a locked song, then the store saved. What an earlier
  // finish of this scene unlocked is forgotten first.
  void RecordScore();
  // The song runs: phases 2 to 5.
  bool IsSongRunning() const;
  // The text id at the menu's selection in the items it was given; 0
  // without a menu or a selection.
  static u32 SelectedItem(const CNode* node, const u32* items, i32 count);
  // Ends the scene with 1, leaving the shell's two flags.
  void EndScene(bool returnToSetList, bool playCurrentSong);
  // Gives the settings' test sound back.
  void ReleaseTestSound();

  CStrumvaleGame* m_pGame;  // owned while m_ownsGame
  u8 m_ownsGame;
  u32 m_playedSongId;  // the catalogue's current song when the scene entered
  i32 m_mediaStep;     // -1 request the media, 0 wait for it, 1 load the node, 2 done
  u8 m_loadedShown;
  i32 m_unlockedItem;  // 0..3; 0 = none announced
  u32 m_unlockedSongId;
  CMedia* m_pTestSound;  // held while m_testSoundHeld
  u32 m_soundHandle;
  u8 m_testSoundHeld;
  // The items the game menu and the settings were given, read back by the
  // selection.
  u32 m_gameMenu[kMaxItems];
  i32 m_gameMenuCount;
  u32 m_settingsMenu[2];
  i32 m_settingsCount;
};
