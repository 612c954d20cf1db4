#pragma once
// Shared parts of the systems tests: an application fixture driven by a
// manual clock, and an executable that records its runs.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CAppExecutor.h"
#include "CExecutable.h"
#include "Debug.h"
#include "EventIds.h"
#include "TestApp.h"

// Records executions into a shared log and reports its destruction.
class CTestExecutable : public CExecutable {
 public:
  CTestExecutable(std::string name, std::vector<std::string>* log) : m_name(std::move(name)), m_log(log) {}
  ~CTestExecutable() override {
    if (m_destroyed != nullptr) *m_destroyed = true;
  }
  void Execute() override {
    ++m_executed;
    if (m_log != nullptr) m_log->push_back(m_name);
    if (m_onExecute) m_onExecute(this);
  }

  std::string m_name;
  std::vector<std::string>* m_log;
  std::function<void(CTestExecutable*)> m_onExecute;
  bool* m_destroyed = nullptr;
  int m_executed = 0;
};

// An initialised test application on a manual clock starting at 1000 ms.
// Every test ends with no unexpected assertion: tests that provoke one check
// and reset the count.
class AppFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    m_clock.Install();
    AssertReset();
    m_app = std::make_unique<CTestApp>();
    Configure(*m_app);
    ASSERT_EQ(m_app->Init(), 0);
  }
  void TearDown() override {
    m_app.reset();
    EXPECT_EQ(AssertGetCount(), 0u) << AssertGetLastExpression();
    AssertReset();
  }
  virtual void Configure(CTestApp&) {}

  CAppExecutor* Executor() const { return m_app->m_pExecutor; }
  // EventId_AppStart as the applet delivers it: the executor is running after.
  void Start() { m_app->HandleEvent(EventId_AppStart, 0, 0); }
  // One applet tick ms milliseconds after the previous one.
  void Frame(u32 ms) {
    m_clock.Advance(ms);
    m_app->Tick();
  }
  // Takes the assertion count and clears it.
  static u32 TakeAsserts() {
    const u32 n = AssertGetCount();
    AssertReset();
    return n;
  }

  CManualClock m_clock{1000};
  std::unique_ptr<CTestApp> m_app;
};
