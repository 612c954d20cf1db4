#pragma once
// A small application for exercising the portable layer without the game:
// it supplies what the application object must (singleton table, event and
// message pools, the application registry with the event registry, the
// executor with the standard registries) and counts the frame-step halves.
#include <functional>

#include "CApp.h"

class CTestApp : public CApp {
 public:
  // Becomes the application instance.
  CTestApp();
  // Shuts down when still initialised.
  ~CTestApp() override;

  // Singleton table (20, 20, growable), event pool (5, growable), message pool
  // (m_messagePoolCapacity, m_messagePoolGrowable), application registry with
  // the event registry, executor started. 0 on success.
  i32 Init() override;
  void Shutdown() override;
  // The executor's Tick.
  void Tick() override;
  // Sends the record at once as a message with two uint32 parameters, then
  // moves the executor on the four application events.
  void HandleEvent(u32 eventId, u32 p1, u32 p2) override;

  bool GetEventQueryParams(u32 eventId, u32* tableSize, u32* poolGrowBy) override;
  void Update() override;
  void Render() override;
  bool IsRenderSuppressed() override { return m_suppressRender; }

  // Knobs (set before Init where they concern Init).
  u32 m_messagePoolCapacity = 10;
  bool m_messagePoolGrowable = true;
  // Not 0: per-event-id registries get a handle accelerator of this size.
  u32 m_eventQueryTableSize = 0;
  bool m_suppressRender = false;
  std::function<void()> m_onUpdate;

  // Observations.
  u32 m_updateCount = 0;
  u32 m_renderCount = 0;
  u32 m_queryParamCalls = 0;
  bool m_initialised = false;
};
