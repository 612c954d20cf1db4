#pragma once
// The application base: owns the executor, the application registry, the
// resource manager and the singleton table. There is one application object;
// the platform layer creates it and stores it with SetInstance.
//
// Besides Init/Shutdown/Tick/HandleEvent the application supplies a few hooks
// that the executor and the event registry call. They are plain virtual
// functions with working defaults, so an application overrides only what it
// needs:
//   RegisterAppRegistries / UnregisterAppRegistries  - CAppExecutor::Start/Stop
//   GetEventQueryParams                               - a per-event-id registry
//                                                       is being created
//   Update / Render / IsRenderSuppressed              - the frame step
//                                                       (CAppExecutor::FrameStep)
// The executor's destructor runs Stop; when the executor is deleted by ~CApp
// only the default UnregisterAppRegistries can run (the derived part is gone
// by then), so an application that overrides it stops its executor in
// Shutdown.
#include "CClass.h"
#include "SvTypes.h"

class CHash;
class CAppExecutor;
class CExecutableRegistry;
class CHandleGenerator;
class CRegistry;
class CResourceManager;
class SG_Home;

class CApp : public CClass {
 public:
  CApp();
  virtual ~CApp();

  virtual i32 Init() = 0;  // 0 = success
  virtual void Shutdown() = 0;
  virtual void Tick() = 0;
  virtual void HandleEvent(u32 eventId, u32 p1, u32 p2) = 0;

  // Registry set-up, called by CAppExecutor::Start with the executor's new
  // registry; 0 = success. The default registers a CExecutableRegistry under
  // Handle_ExecutableRegistry and two CExecutableSubRegistry objects under
  // Handle_MenuInput and Handle_GameInput (priority 0x3FFFFFFF); it returns
  // -1 when one of them cannot be made.
  virtual i32 RegisterAppRegistries(CExecutableRegistry& registry);
  // Registry teardown, called by CAppExecutor::Stop before it deletes its
  // registry. The default unregisters and deletes every posted event or
  // message (with its element), then the three registries above with their
  // elements, in reverse: game input, menu input, executable registry.
  virtual void UnregisterAppRegistries(CExecutableRegistry& registry);
  // Accelerator sizes for the per-event-id registry of eventId; true attaches
  // a handle accelerator of those sizes. The default answers false with both
  // sizes 0 (eventId 0 is an assertion failure).
  virtual bool GetEventQueryParams(u32 eventId, u32* tableSize, u32* poolGrowBy);
  // The two halves of the frame step: the application's update (after the
  // executor's registry ran) and its render, skipped while IsRenderSuppressed.
  // The defaults do nothing.
  virtual void Update() {}
  virtual void Render() {}
  virtual bool IsRenderSuppressed() { return false; }

  static CApp* GetInstance() { return s_pInstance; }
  static void SetInstance(CApp* app) { s_pInstance = app; }

  // NULL when there is no application object.
  static CAppExecutor* GetExecutor() { return s_pInstance ? s_pInstance->m_pExecutor : nullptr; }
  static CRegistry* GetRegistry() { return s_pInstance ? s_pInstance->m_pRegistry : nullptr; }
  static CResourceManager* GetResourceManager() { return s_pInstance ? s_pInstance->m_pResourceManager : nullptr; }
  static CHash* GetSingletonTable() { return s_pInstance ? s_pInstance->m_singletonTable : nullptr; }

  CAppExecutor* m_pExecutor = nullptr;
  CRegistry* m_pRegistry = nullptr;
  CResourceManager* m_pResourceManager = nullptr;
  CHash* m_singletonTable = nullptr;

  // Cached service singletons (set by their getters, cleared by their
  // destructors).
  CHandleGenerator* m_pHandleGenerator = nullptr;
  void* m_pFileMgr = nullptr;
  void* m_pMediaPlayer = nullptr;
  void* m_pGraphics = nullptr;
  void* m_pGraphics2d = nullptr;
  SG_Home* m_pSpriteHome = nullptr;  // the sprite engine
  void* m_pPlatformService1 = nullptr;
  void* m_pPlatformService2 = nullptr;

 protected:
  // The two halves of handling one shell event, for HandleEvent: the event
  // as a message with two uint32 arguments, executed at once (delivered to
  // the listeners of its id; nothing when the message pool has no room), and
  // the executor's life cycle on EventId_AppStart, EventId_AppExit,
  // EventId_AppSuspend and EventId_AppResume (nothing for other ids or
  // without an executor).
  void DeliverShellEvent(u32 eventId, u32 p1, u32 p2);
  void FollowExecutorLifeCycle(u32 eventId);
  // Deletes every object still in the singleton table, bucket by bucket,
  // then the table itself (the destructor does it for what is left).
  void DeleteSingletonTable();

 private:
  static CApp* s_pInstance;
};
