/*
 * The application object: Init builds the singleton table, the pools, the registry and archive
 * reader, the resource manager, the executor, the event listener, the platform services and the
 * root node, in that order, and Shutdown takes them down roughly in reverse. Events reaching the
 * listener become OnMessage calls, which deal with start, suspend, resume, exit, the clamshell,
 * the volume keys and layout changes and forward everything else to the root node. Each frame,
 * Update steps the network, one slice of song loading, the root node and the media player, and
 * Render paints the root node and presents it. The start message runs RunStartSequence, which
 * reads configuration and saved data, applies locale, orientation, sound and server settings, and
 * only then enters the root node.
 */
#include "CGameApp.h"

#include <new>

#include "CAppExecutor.h"
#include "CAppProperties.h"
#include "CApplet.h"
#include "CBigFileReader.h"
#include "CCore.h"
#include "CCrc32.h"
#include "CEventListener.h"
#include "CEventPool.h"
#include "CFontMgr.h"
#include "CGameData.h"
#include "CHash.h"
#include "CMessage.h"
#include "CMedia.h"
#include "CMessagePool.h"
#include "CNetworkMgr.h"
#include "CPlayerStats.h"
#include "CRandGen.h"
#include "CRegistry.h"
#include "CRegistryElement.h"
#include "CRenderSurface.h"
#include "CResource.h"
#include "CResourceManager.h"
#include "CResourceMedia.h"
#include "CResourceShader.h"
#include "CRootNode.h"
#include "CSaveFiles.h"
#include "CSong.h"
#include "CSongListMgr.h"
#include "CSongScoreMgr.h"
#include "CStrWChar.h"
#include "Debug.h"
#include "EventIds.h"
#include "FileUtil.h"
#include "GraphicsResourceKinds.h"
#include "ICFileMgr.h"
#include "ICGraphics.h"
#include "ICGraphics2d.h"
#include "ICMediaPlayer.h"
#include "ICStdUtil.h"
#include "KeyCodes.h"
#include "PlatformFactories.h"
#include "SG_Home.h"
#include "ScreenResources.h"
#include "SystemHandles.h"

// The archive StartResources opens read-only.
const char16_t* const kGameArchiveName = u"strumvale5.big";

// The first application made; cleared when that one is destroyed.
CGameApp* CGameApp::s_pGameApp = nullptr;

namespace {

// Sizes of the singleton table and the pools.
constexpr u32 kSingletonBuckets = 20;
constexpr u32 kSingletonGrowBy = 20;
constexpr u32 kEventPoolSize = 5;
constexpr u32 kMessagePoolSize = 10;
// The resource manager's table of live resources.
constexpr u32 kResourceHashSize = 500;
constexpr u32 kResourceGrowBy = 33;

// EventId_None ends the list as a terminator and is not counted.
constexpr u32 kListenList[] = {
    EventId_AppStart,
    EventId_AppExit,
    EventId_SystemWake,
    EventId_SystemWakeAux,
    EventId_AppSuspend,
    EventId_AppResume,
    EventId_ClamshellOpen,
    EventId_ClamshellClose,
    EventId_HostNotify,
    EventId_KeyPressed,
    EventId_KeyReleased,
    EventId_MouseMove,
    EventId_MouseButtonDown,
    EventId_MouseButtonUp,
    EventId_MouseButtonDoubleClick,
    EventId_TouchBegan,
    EventId_TouchMoved,
    EventId_TouchEnded,
    EventId_TouchCancelled,
    EventId_Tilt,
    EventId_DisplayChanged,
    EventId_LayoutChanged,
    EventId_Repaint,
    EventId_WidgetAction,
    EventId_WidgetBack,
    EventId_WidgetChanged,
    EventId_InputUp,
    EventId_InputDown,
    EventId_InputLeft,
    EventId_InputRight,
    EventId_InputAction,
    EventId_InputBack,
    EventId_InputSoftkeyAction,
    EventId_InputSoftkeyBack,
    EventId_GameUp,
    EventId_GameDown,
    EventId_GameLeft,
    EventId_GameRight,
    EventId_GameAction,
    EventId_GameBack,
    EventId_DebugEndSong,
    EventId_Key1Down,
    EventId_Key2Down,
    EventId_Key3Down,
    EventId_Key4Down,
    EventId_Key5Down,
    EventId_Key6Down,
    EventId_Key7Down,
    EventId_Key8Down,
    EventId_Key9Down,
    EventId_Key1Up,
    EventId_Key2Up,
    EventId_Key3Up,
    EventId_Key4Up,
    EventId_Key5Up,
    EventId_Key6Up,
    EventId_Key7Up,
    EventId_Key8Up,
    EventId_Key9Up,
    EventId_Key0Down,
    EventId_Key0Up,
    EventId_StarPower,
    EventId_DebugToggle,
    EventId_None,
};
// The count leaves the terminator out; the assertion fails whenever an id is added or removed
// without the expected count being changed with it.
constexpr u32 kListenCount = sizeof(kListenList) / sizeof(kListenList[0]) - 1;
static_assert(kListenCount == 63);

// Graphics: scaled rendering at twice the size, black border.
constexpr u32 kGraphicsParams[] = {
    GraphicsParam_ScaledRendering, 1, GraphicsParam_BorderColor, 0xFF000000, GraphicsParam_ScaleX, 0x20000,
    GraphicsParam_ScaleY,          0x20000, GraphicsParam_End, 0,
};

// In MenuSound_Select, Back, Move order: entry i fills the i-th statistics slot in FetchMenuSounds
// and is bit i of m_heldMenuSounds.
constexpr u32 kMenuSounds[] = {RES_SND_MENU_SELECT, RES_SND_MENU_BACK, RES_SND_MENU_MOVE};

// The services as they are, without making them.
ICGraphics* FindGraphics() {
  // A lookup only; Shutdown and the frame code use these so that a service already deleted is not
  // made again by its getter.
  CSingleton* found = CSingleton::Find(ClassId_ICGraphics);
  return found != nullptr ? static_cast<ICGraphics*>(found) : nullptr;
}

ICGraphics2d* FindGraphics2d() {
  CSingleton* found = CSingleton::Find(ClassId_ICGraphics2d);
  return found != nullptr ? static_cast<ICGraphics2d*>(found) : nullptr;
}

CGameData* FindGameData() {
  CSingleton* found = CSingleton::Find(ClassId_CGameData);
  return found != nullptr ? static_cast<CGameData*>(found) : nullptr;
}

CNetworkMgr* FindNetworkMgr() {
  CSingleton* found = CSingleton::Find(ClassId_CNetworkMgr);
  return found != nullptr ? static_cast<CNetworkMgr*>(found) : nullptr;
}

CSongListMgr* FindSongList() {
  CSingleton* found = CSingleton::Find(ClassId_CSongListMgr);
  return found != nullptr ? static_cast<CSongListMgr*>(found) : nullptr;
}

// Swap effects whose back buffer holds an older frame: everything must be
// drawn again.
bool NeedsFullRepaint(ICRenderSurface* target) {
  // A missing target or description asks for no full repaint.
  RenderSurfaceDesc desc;
  if (target == nullptr || !target->GetDesc(&desc)) return false;
  return desc.m_swapEffect == 3 || desc.m_swapEffect == 4;
}

}  // namespace

CGameApp::CGameApp() {
  SetInstance(this);
  if (s_pGameApp == nullptr) s_pGameApp = this;
}

CGameApp::~CGameApp() {
  // The derived part goes first: the listener and the root node need the
  // registries that CApp's destructor would delete.
  if (m_started) Shutdown();
  if (s_pGameApp == this) s_pGameApp = nullptr;
}

// The count excludes the terminator, but the returned array still ends with it.
const u32* CGameApp::GetListenList(u32* count) {
  if (count != nullptr) *count = kListenCount;
  return kListenList;
}

// ---- Start ------------------------------------------------------------------

bool CGameApp::StartRegistries() {
  m_singletonTable = new (std::nothrow) CHash();
  if (m_singletonTable == nullptr || !m_singletonTable->Init(kSingletonBuckets, kSingletonGrowBy, true)) return false;

  // The pools enter the singleton table themselves.
  if (new (std::nothrow) CEventPool(kEventPoolSize, true) == nullptr) return false;
  ASSERT_TEXT(CEventPool::Find() != nullptr, "evp");
  if (new (std::nothrow) CMessagePool(kMessagePoolSize, true) == nullptr) return false;
  ASSERT_TEXT(CMessagePool::Find() != nullptr, "mgp");
  if (CEventPool::Find() == nullptr || CMessagePool::Find() == nullptr) return false;

  m_pRegistry = new (std::nothrow) CRegistry();
  if (m_pRegistry == nullptr || !CreateEventRegistry()) return false;
  // The reader is registered under Handle_BigFileReader, where StartResources and Shutdown look it
  // up; when no element can be made, nothing owns the reader yet, so it is deleted here.
  CBigFileReader* reader = new (std::nothrow) CBigFileReader();
  CRegistryElement* element =
      reader != nullptr ? m_pRegistry->CreateElement(Handle_BigFileReader, reader, ClassId_CBigFileReader,
                                                     kPriorityDefault)
                        : nullptr;
  if (element == nullptr) {
    delete reader;
    return false;
  }
  m_pRegistry->Register(element);
  return true;
}

// A failed registration undoes the earlier ones in reverse order, and m_kindsRegistered is set
// only when all three succeed, so Shutdown unregisters only what was registered.
bool CGameApp::StartResources() {
  // The kinds of resource object the archive's data classes become.
  if (!RegisterGraphicsResourceKinds()) return false;
  if (!RegisterShaderResourceKind()) {
    UnregisterGraphicsResourceKinds();
    return false;
  }
  if (!RegisterMediaResourceKind()) {
    UnregisterShaderResourceKind();
    UnregisterGraphicsResourceKinds();
    return false;
  }
  m_kindsRegistered = true;

  CResourceManager_v1* manager = new (std::nothrow) CResourceManager_v1();
  if (manager == nullptr) return false;
  // Kept before Init so that Shutdown deletes the manager when opening the archive or Init fails.
  m_pResourceManager = manager;

  CRegistryElement* element = nullptr;
  if (!m_pRegistry->Query(0, Handle_BigFileReader, &element) || element == nullptr) return false;
  CBigFileReader* reader = static_cast<CBigFileReader*>(element->GetObject());
  CStrWChar path;
  MakeReadOnlyPath(path, kGameArchiveName);
  if (!reader->Open(path.GetBuffer()) || !manager->Init(reader, kResourceHashSize, kResourceGrowBy, true)) {
    ASSERT_NOT_REACHED();
    return false;
  }
  return true;
}

bool CGameApp::StartServices() {
  // Created in this order by their getters.
  ICFileMgr::GetInstance();
  ICMediaPlayer::GetInstance();
  // Without a movie player a null platform service is made in its place.
  if (CSingleton::Find(ClassId_ICMoviePlayer) == nullptr) {
    m_pPlatformService1 = CreateNullPlatformService();
  }
  CRandGen::GetInstance();
  CCrc32::GetInstance();
  CAppProperties::GetInstance();
  CGameData::GetInstance();
  COptionsMgr::GetInstance();
  CHighScoreTable::GetInstance();
  CSaveGameMgr::GetInstance();
  CFontMgr::GetInstance();
  ICGraphics* graphics = ICGraphics::GetInstance();

  // The screen is cleared, the cleared frame shown, and the next frame cleared again before the 2D
  // layer starts.
  if (graphics == nullptr || !graphics->Init(kGraphicsParams)) return false;
  graphics->Clear(GraphicsClear_All);
  graphics->Present();
  graphics->Clear(GraphicsClear_All);
  ICGraphics2d* g2d = ICGraphics2d::GetInstance();
  if (g2d == nullptr || !g2d->Init()) return false;

  // The records are allocated before the menu sounds are put into the statistics.
  if (CPlayerStats* stats = CPlayerStats::GetInstance()) stats->AllocateRecords();
  FetchMenuSounds();
  return true;
}

void CGameApp::FetchMenuSounds() {
  CPlayerStats* stats = CPlayerStats::GetInstance();
  if (stats == nullptr || m_pResourceManager == nullptr) return;
  // Slot i takes kMenuSounds[i].
  CMedia** slots[] = {&stats->m_sndMenuSelect, &stats->m_sndMenuBack, &stats->m_sndMenuMove};
  for (u32 i = 0; i < 3; ++i) {
    // Only a sound resource holds a CMedia; anything else goes back at once.
    void* sound = nullptr;
    const bool held = AcquireScreenObject(kMenuSounds[i], ClassId_CResourceMedia, &sound);
    *slots[i] = static_cast<CMedia*>(sound);
    if (sound != nullptr) {
      // Bit i records that sound i is held and must be given back in ReleaseMenuSounds.
      m_heldMenuSounds |= static_cast<u8>(1u << i);
    } else if (held) {
      ReleaseScreenResource(kMenuSounds[i]);
    }
  }
}

// The statistics' pointers are cleared first so no menu sound is played after its resource goes;
// Find keeps the statistics from being made during teardown.
void CGameApp::ReleaseMenuSounds() {
  if (CSingleton* found = CSingleton::Find(ClassId_CPlayerStats)) {
    CPlayerStats* stats = static_cast<CPlayerStats*>(found);
    stats->m_sndMenuSelect = nullptr;
    stats->m_sndMenuBack = nullptr;
    stats->m_sndMenuMove = nullptr;
  }
  for (u32 i = 0; i < 3; ++i) {
    if ((m_heldMenuSounds & (1u << i)) != 0) ReleaseScreenResource(kMenuSounds[i]);
  }
  m_heldMenuSounds = 0;
}

i32 CGameApp::Init() {
  // Init on a started application first takes everything down.
  if (m_started) Shutdown();
  // Set before anything is built so that the Shutdown after a failure takes down whatever part was
  // made. Init returns 0 on success and 1 on failure.
  m_started = true;
  bool ok = StartRegistries() && StartResources();
  if (ok) {
    m_pExecutor = new (std::nothrow) CAppExecutor();
    ok = m_pExecutor != nullptr && m_pExecutor->Start();
  }
  if (ok) {
    m_listener = new (std::nothrow) CEventListener();
    ASSERT_TEXT(m_listener != nullptr, "m_listener");
    // The application is the listener's user data, which OnListenerEvent casts back to reach
    // OnMessage.
    ok = m_listener != nullptr && m_listener->Init(NameToHandle("GameApp"), this, &CGameApp::OnListenerEvent) &&
         m_listener->ListenList(kListenList, kPriorityDefault);
  }
  ok = ok && StartServices();
  if (ok) {
    m_pRootNode = new (std::nothrow) CRootNode();
    ok = m_pRootNode != nullptr;
  }
  if (!ok) {
    Shutdown();
    return 1;
  }
  return 0;
}

// ---- Shutdown -----------------------------------------------------------------

void CGameApp::Shutdown() {
  if (!m_started) return;
  m_started = false;
  FreeKeyTable();
  if (CSingleton* found = CSingleton::Find(ClassId_SG_Home)) {
    SG_Home* home = static_cast<SG_Home*>(found);
    if (home->IsInitialized()) home->Shutdown();
  }
  // The root node goes first, while every service it uses still exists.
  delete m_pRootNode;
  m_pRootNode = nullptr;
  // The songs give their registered tracks back while the resource manager
  // is still there.
  delete FindSongList();
  // The menu sounds are given back before the resource manager is shut down.
  ReleaseMenuSounds();
  if (CSingleton* fonts = CSingleton::Find(ClassId_CFontMgr)) delete static_cast<CFontMgr*>(fonts);
  if (ICGraphics2d* g2d = FindGraphics2d()) {
    g2d->Shutdown();
    delete g2d;
  }
  if (ICGraphics* graphics = FindGraphics()) {
    graphics->Shutdown();
    delete graphics;
  }
  delete ICMediaPlayer::Find();
  if (m_pResourceManager != nullptr) {
    m_pResourceManager->Shutdown();
    delete m_pResourceManager;
    m_pResourceManager = nullptr;
  }
  if (m_kindsRegistered) {
    UnregisterMediaResourceKind();
    UnregisterShaderResourceKind();
    UnregisterGraphicsResourceKinds();
    m_kindsRegistered = false;
  }
  if (m_listener != nullptr) {
    m_listener->UnlistenAll();
    delete m_listener;
    m_listener = nullptr;
  }
  // Its Stop gives the posted events and the key-map groups back.
  delete m_pExecutor;
  m_pExecutor = nullptr;
  if (m_pRegistry != nullptr) {
    CRegistryElement* element = nullptr;
    if (m_pRegistry->Query(0, Handle_BigFileReader, &element) && element != nullptr) {
      CClass* reader = element->GetObject();
      // The reader is taken from the element before the element is unregistered and deleted, then
      // deleted itself.
      m_pRegistry->Unregister(element);
      delete element;
      delete static_cast<CBigFileReader*>(reader);
    }
    DestroyEventRegistry();
    delete m_pRegistry;
    m_pRegistry = nullptr;
  }
  // The pools go after the registry, and the singleton table last, since the singletons live in
  // it.
  delete CMessagePool::Find();
  delete CEventPool::Find();
  DeleteSingletonTable();
}

// ---- Events -------------------------------------------------------------------

void CGameApp::Tick() {
  if (m_pExecutor != nullptr) m_pExecutor->Tick();
}

// The event goes to the shell; on the start event the screen is cleared once the executor exists,
// and then the executor follows the event's life-cycle step.
void CGameApp::HandleEvent(u32 eventId, u32 p1, u32 p2) {
  DeliverShellEvent(eventId, p1, p2);
  if (eventId == EventId_AppStart && m_pExecutor != nullptr) {
    if (ICGraphics* graphics = FindGraphics()) graphics->Clear(GraphicsClear_All);
  }
  FollowExecutorLifeCycle(eventId);
}

bool CGameApp::OnListenerEvent(CEvent* event, CEventListener* listener) {
  if (event == nullptr || listener == nullptr) return false;
  ASSERT_TEXT(event->GetClassId() == ClassId_CMessage, "event.GetClassId() == ClassId_CMessage");
  // Anything but a CMessage is refused with false.
  if (event->GetClassId() != ClassId_CMessage) return false;
  const CMessage* message = static_cast<const CMessage*>(event);
  CGameApp* app = static_cast<CGameApp*>(listener->GetUserData());
  // Messages posted by others may carry fewer arguments: the missing ones
  // count as 0.
  const i32 count = message->GetParameterCount();
  const uptr p1 = count > 0 ? message->GetParam(0)->value : 0;
  const uptr p2 = count > 1 ? message->GetParam(1)->value : 0;
  return app->OnMessage(message->GetEventId(), p1, p2);
}

bool CGameApp::OnMessage(u32 messageId, uptr p1, uptr p2) {
  ICMediaPlayer* player = ICMediaPlayer::Find();
  // Without a root node forwarding reports false.
  auto forward = [&]() { return m_pRootNode != nullptr && m_pRootNode->HandleMessage(messageId, p1, p2); };
  switch (messageId) {
    case EventId_AppStart:
      RunStartSequence();
      return true;
    case EventId_AppSuspend:
      if (player != nullptr) player->Suspend();
      forward();
      return true;
    case EventId_AppResume:
      if (player != nullptr) player->Resume();
      // The statistics are marked so the song tracks count as paused; the three posted events make
      // the tree read the display and lay itself out again and repaint.
      if (CPlayerStats* stats = CPlayerStats::GetInstance()) stats->m_tracksPaused = 1;
      forward();
      CApplet::PostEvent(EventId_DisplayChanged, 0, 0);
      CApplet::PostEvent(EventId_LayoutChanged, 0, 0);
      CApplet::PostEvent(EventId_Repaint, 0, 0);
      return true;
    case EventId_AppExit:
      // Exit is not forwarded: the root node is exited and every sound and vibration stopped.
      if (m_pRootNode != nullptr) m_pRootNode->Exit();
      if (player != nullptr) {
        player->StopSound(0);
        player->StopVibration(0);
      }
      return true;
    case EventId_ClamshellClose: {
      const bool handled = forward();
      // The clamshell close reaches the tree before the exit is asked for.
      if (m_exitOnClamshell != 0) RequestExit();
      return handled;
    }
    case EventId_KeyPressed: {
      const bool handled = forward();
      const CGameData* data = FindGameData();
      // The key reaches the tree first; the volume then steps unless a screen has the volume keys
      // ignored (or there is no CGameData, which steps it too).
      if (data == nullptr || !data->AreVolumeKeysIgnored()) StepVolume(static_cast<u32>(p1));
      return handled;
    }
    case EventId_LayoutChanged: {
      // A display turn is complete once the scene tree has laid itself out
      // again: rendering, suppressed for the turn, goes on.
      const bool handled = forward();
      if (CGameData* data = FindGameData()) data->SetSuppressRender(false);
      return handled;
    }
    case EventId_HostNotify:
      // Host notifications are neither forwarded nor handled.
      return false;
    default:
      return forward();
  }
}

void CGameApp::StepVolume(u32 keyCode) {
  if (keyCode != KEYCODE_VOLUME_UP && keyCode != KEYCODE_VOLUME_DOWN) return;
  COptionsMgr* options = COptionsMgr::GetInstance();
  if (options == nullptr) return;
  u8 volume = options->GetVolume();
  // The volume stays within 0..kMaxVolume: up at the maximum or down at 0 returns without touching
  // the options or the player; for example 3 and volume down give 2.
  if (keyCode == KEYCODE_VOLUME_UP && volume < COptionsMgr::kMaxVolume) {
    ++volume;
  } else if (keyCode == KEYCODE_VOLUME_DOWN && volume > 0) {
    --volume;
  } else {
    return;
  }
  // Kept in the options; prefs.dat is written where the player confirms
  // settings.
  options->SetVolume(volume);
  if (ICMediaPlayer* player = ICMediaPlayer::Find()) player->SetVolume(volume);
}

// The configuration files come first, then the high scores, options and saved game, so the locale,
// orientation and sound settings below use the values just loaded.
void CGameApp::RunStartSequence() {
  ReadDeviceConf();
  LoadPropertiesFile();
  ApplyProperties();
  ReadSoftkeyConf();

  CHighScoreTable* scores = CHighScoreTable::GetInstance();
  COptionsMgr* options = COptionsMgr::GetInstance();
  CSaveGameMgr* saved = CSaveGameMgr::GetInstance();
  if (scores != nullptr) scores->Load();
  if (options != nullptr) options->Load();
  if (saved != nullptr) saved->Load();

  const CAppProperties* props = CAppProperties::GetInstance();
  CResourceManager* resources = m_pResourceManager;
  if (props != nullptr && resources != nullptr && options != nullptr) {
    // The first locale whose name matches the property's value ignoring case replaces the saved
    // choice; when none matches, the saved locale stays and m_localeForced stays unset.
    if (const char* forced = props->GetString("Vex-Force-Locale")) {
      for (u32 i = 0; i < resources->GetLocaleCount(); ++i) {
        const char* name = resources->GetLocaleName(i);
        if (name != nullptr && ICStdUtil::StrICmp(name, forced) == 0) {
          m_localeForced = 1;
          options->SetLocaleIndex(static_cast<i32>(i));
          break;
        }
      }
    }
  }
  if (resources != nullptr) {
    if (options != nullptr) resources->SetLocale(static_cast<u32>(options->GetLocaleIndex()));
    // Placeholder texts are on only when the property is set and true.
    resources->SetPlaceholderTexts(props != nullptr && props->GetBool("Vex-Test-Localisation"));
  }

  if (options != nullptr) {
    if (CCore* core = CCore::GetInstance()) core->SetOrientation(options->GetOrientation());
    if (ICMediaPlayer* player = ICMediaPlayer::Find()) {
      player->SetSoundEnabled(options->IsSoundOn());
      player->SetVibrationEnabled(options->IsVibrationOn());
      player->SetVolume(options->GetVolume());
    }
  }

  // The game server's client: the built-in address unless properties.dat
  // names one (an empty value keeps the built-in one).
  if (CNetworkMgr* network = CNetworkMgr::GetInstance()) {
    network->SetServerAddress(kDefaultServerAddress);
    if (props != nullptr) network->SetServerAddress(props->GetString("Vex-Server-Address"));
    network->Connect();
  }
  // The catalogue, then the scores: scores.dat also carries the player's
  // online identity, which the leaderboard takes as it is read.
  if (CSongListMgr* songs = CSongListMgr::GetInstance()) songs->Init();
  if (CSongScoreMgr* songScores = CSongScoreMgr::GetInstance()) songScores->Load();

  // The root node is entered last, once every setting is applied.
  if (m_pRootNode != nullptr) m_pRootNode->Enter();
}

// True when there is nothing to step (no song list, another phase, no song, or its media already
// loaded or in state 0) or the step worked; false only when a step failed.
bool CGameApp::StepSongLoading() {
  CSongListMgr* songs = FindSongList();
  if (songs == nullptr) return true;
  const u32 phase = songs->GetLoadPhase();
  if (phase != SongLoad_WholeFiles && phase != SongLoad_Archive && phase != SongLoad_FileSteps) return true;
  // The step works on the song being loaded: nothing is left to do once its
  // media is loaded.
  const CSong* song = songs->GetCurSongLoading();
  const CSongMedia* media = song != nullptr ? song->GetMedia() : nullptr;
  if (media != nullptr && (media->state == SONGMEDIA_STATE_LOADED || media->state == 0)) return true;
  if (songs->StepSongLoading(nullptr)) return true;
  // A failed step ends the loading: the song's media goes, and nothing is
  // stepped again until media is asked for anew.
  if (CGameConfig* config = CGameConfig::GetInstance()) config->SetSongLoadFailed(true);
  // The failure is noted in the game configuration before the loading is cancelled.
  songs->CancelSongLoading();
  return false;
}

// ---- Frame step ---------------------------------------------------------------

void CGameApp::Update() {
  ICMediaPlayer* player = ICMediaPlayer::Find();
  // After a power transition the sound device is closed and opened again.
  if (m_toggleSoundOnResume != 0 && m_soundRecheck) {
    COptionsMgr* options = COptionsMgr::GetInstance();
    if (player != nullptr && options != nullptr && player->IsSoundEnabled()) {
      const CCore* core = CCore::GetInstance();
      const bool supported = core != nullptr && core->IsSoundSupported();
      // Two flips leave the option as it was (on, off, on), while the player's sound is switched
      // off and on again, on only when the core supports sound.
      for (int i = 0; i < 2; ++i) {
        options->SetSoundOn(!options->IsSoundOn());
        player->SetSoundEnabled(options->IsSoundOn() && supported);
      }
    }
    m_soundRecheck = false;
  }

  // Without an executor the frame time is 0.
  const u32 dt = m_pExecutor != nullptr ? static_cast<u32>(m_pExecutor->GetFrameTime()) : 0;
  if (CNetworkMgr* network = FindNetworkMgr()) network->Update(dt);
  // The song loading is stepped before the root node updates; its result is not used here.
  StepSongLoading();
  if (m_pRootNode != nullptr) m_pRootNode->Update(dt);
  if (player != nullptr) player->Tick(dt);

  if (m_exitPending != 0) {
    // Once: later updates before the loop ends do not ask again.
    m_exitPending = 0;
    // The exit is asked for after the frame's updates have run.
    if (CCore* core = CCore::GetInstance()) core->Exit();
  }
}

void CGameApp::Render() {
  // Nothing is painted while the application is in the background.
  if (!CApplet::IsForeground()) return;
  ICGraphics* graphics = FindGraphics();
  if (graphics == nullptr) return;
  if (m_pRootNode != nullptr) m_pRootNode->Paint();
  graphics->Present();
  // After the present, a Repaint message makes the tree draw everything on the next frame when the
  // swap effect leaves an older frame in the back buffer.
  if (NeedsFullRepaint(graphics->GetTargetSurface()) && m_pRootNode != nullptr) {
    m_pRootNode->HandleMessage(EventId_Repaint, 0, 0);
  }
}

bool CGameApp::IsRenderSuppressed() {
  // False without CGameData; a LayoutChanged message turns the suppression off again.
  const CGameData* data = FindGameData();
  return data != nullptr && data->IsRenderSuppressed();
}
