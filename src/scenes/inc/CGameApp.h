#pragma once
// The game's application object: the one object that the program shell
// creates, starts, ticks, feeds with shell events and shuts down.
//
// Init starts every service in a fixed order: the singleton table, the event
// and message pools, the application registry (event registry, archive
// reader), the resource kinds and the resource manager on strumvale5.big of
// the read-only folder, the executor (with the menu and game key-map
// groups), the "GameApp" listener, the service singletons, graphics (with
// the 2-D renderer), the player statistics with the three menu sounds, and
// last the root node (not yet entered).
//
// Every shell event becomes a message that is delivered at once through the
// event registry; the listener hands the game's events to OnMessage, which
// runs the start sequence on EventId_AppStart (configuration files, save
// files, locale, orientation, sound, the game server's client, the song
// catalogue and the scores, then the root node's Enter) and passes
// everything else to the root node. The executor's frame step calls Update
// (the game server's client, a song-loading step, root node, media player,
// queued exit) and Render (root node, present).
//
// The configuration (device.conf, properties.dat, softkey.conf and the
// fields they set) is the CGameConfig part; the platform shell reads its
// CAppPlatformData part.
//
// UI thread only.
#include "CApp.h"
#include "CGameConfig.h"
#include "SvTypes.h"

class CEvent;
class CEventListener;
class CRootNode;

// The archive the game reads its resources from, in the read-only folder.
extern const char16_t* const kGameArchiveName;

class CGameApp : public CApp, public CGameConfig {
 public:
  // Becomes the application instance (CApp::GetInstance and
  // CGameApp::GetInstance); nothing is started.
  CGameApp();
  // Shuts down when Init ran and Shutdown did not.
  ~CGameApp() override;

  CGameApp(const CGameApp&) = delete;
  CGameApp& operator=(const CGameApp&) = delete;

  // The application object as the game's, NULL while there is none.
  static CGameApp* GetInstance() { return s_pGameApp; }

  // Starts everything (order above); 0 on success. 1 when the resource
  // manager cannot be made, the archive cannot be opened or the resource
  // manager refuses it, the executor cannot start or graphics cannot start;
  // what was made is then shut down again.
  i32 Init() override;
  // Deletes everything Init made, in reverse dependence: key table, sprite
  // engine, root node, song catalogue, fonts, 2-D renderer and graphics,
  // media player, resource manager, listener, executor, archive reader,
  // event registry, registry, pools, then every remaining singleton and the
  // table. Safe to call more than once and after a failed Init.
  void Shutdown() override;
  // The executor's tick (frame step: Update, then Render).
  void Tick() override;
  // The event as a message with two uint32 arguments, delivered at once to
  // its listeners; then the executor's life cycle follows EventId_AppStart
  // (after clearing the screen), EventId_AppExit, EventId_AppSuspend and
  // EventId_AppResume.
  void HandleEvent(u32 eventId, u32 p1, u32 p2) override;

  // One message of the listener; true when handled.
  //   AppStart     the start sequence
  //   AppSuspend   media player suspended, then passed on
  //   AppResume    media player resumed, m_tracksPaused set, passed on, then
  //                DisplayChanged, LayoutChanged, Repaint posted to the shell
  //   AppExit      root node exited, every sound and vibration stopped
  //   ClamshellClose  passed on; then the exit request when VEX_EXIT_ON_CLAMSHELL
  //   KeyPressed   passed on; key codes 17 and 18 step the volume (0..10)
  //                unless CGameData ignores the volume keys
  //   LayoutChanged  passed on; then rendering is no longer suppressed (a
  //                display turn has been laid out)
  //   HostNotify   not passed on (false)
  //   any other    passed on (the root node's answer)
  bool OnMessage(u32 messageId, uptr p1, uptr p2);

  // The frame step's halves: the sound re-check after a power transition,
  // the game server client's poll, one loading step of a song being loaded,
  // the root node's update, the media player's update and a queued exit;
  // and the root node's paint with the frame presented (nothing while the
  // program is not in the foreground).
  void Update() override;
  void Render() override;
  // CGameData's render switch.
  bool IsRenderSuppressed() override;
  // The song-media loading step of an update: one loading step of the song
  // being loaded while the catalogue is in a loading phase (whole files,
  // archive, file steps) and the song's media is not loaded yet. A failed
  // step ends the loading (the song's media is released) and raises the
  // song-load-failed flag; it returns false.
  static bool StepSongLoading();

  // The ids the "GameApp" listener listens to, ended by EventId_None.
  static const u32* GetListenList(u32* count);

  CEventListener* m_listener = nullptr;  // the "GameApp" listener
  CRootNode* m_pRootNode = nullptr;      // root of the scene tree

 private:
  static bool OnListenerEvent(CEvent* event, CEventListener* listener);
  // The steps of Init that can fail; false at the first failure.
  bool StartRegistries();
  bool StartResources();
  bool StartServices();
  // The configuration, save files, locale, device and sound settings, the
  // game server's client, the song catalogue and the scores, then the root
  // node's Enter.
  void RunStartSequence();

  // Key codes 17 and 18: one volume step up or down within 0..10.
  void StepVolume(u32 keyCode);
  // Fetches the three menu sounds into the player statistics (a resource
  // of another kind under their ids is given back and leaves its slot
  // empty); gives back the ones held.
  void FetchMenuSounds();
  void ReleaseMenuSounds();

  bool m_started = false;          // Init ran and Shutdown did not
  bool m_kindsRegistered = false;  // the resource kinds are registered
  u8 m_heldMenuSounds = 0;         // bit i: menu sound i is held

  static CGameApp* s_pGameApp;
};
