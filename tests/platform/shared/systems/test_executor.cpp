/*
 * Exercises the application executor: how CExecutable::Update treats runs, period and auto-delete,
 * how frame time is measured from the manual clock, how executor states gate each frame step, and
 * how Start and Stop build and tear down the registry. Most tests use AppFixture, call Start to
 * reach the running state and drive frames with Frame. A few build a CExecutableRegistry of their
 * own and update it directly. The remaining tests check that each singleton key keeps one
 * instance, that generated handles carry bit 30, and that NameToHandle sets bit 31.
 */
#include <gtest/gtest.h>

#include <vector>

#include "CAppExecutor.h"
#include "CEventPool.h"
#include "CExecutableRegistry.h"
#include "CHandleGenerator.h"
#include "CMessage.h"
#include "CMessagePool.h"
#include "CSingleton.h"
#include "SystemHandles.h"
#include "SystemsTestUtil.h"

namespace {

using ExecutorTest = AppFixture;

TEST_F(ExecutorTest, UpdateAppliesRunsPeriodAndAutoDelete) {
  Start();
  Frame(50);  // frame time 50 ms = 3276 in 16.16
  // 50 * 65536 / 1000 is 3276.8, kept as 3276.
  ASSERT_EQ(Executor()->GetFrameTimeFixed(), 3276);
  const struct {
    const char* name;
    u32 runs;
    i32 period;
    bool autoDelete;
    i32 phase;
    std::vector<i32> results;  // of successive updates
    int executed;
  } cases[] = {
      {"one run, auto-delete", 1, 0, true, 0, {2}, 1},
      {"two runs, kept", 2, 0, false, 0, {0, 1, 1}, 2},
      {"no runs, auto-delete", 0, 0, true, 0, {2}, 0},
      {"forever", kRunsForever, 0, false, 0, {0, 0, 0, 0}, 4},
      // Period 100 ms: every second update of 50 ms.
      {"period", kRunsForever, 2 * 3276, false, 0, {0, 0, 0, 0, 0}, 2},
      // The render half runs at once whatever the period.
      {"render half", kRunsForever, 0x7FFFFFFF, false, 1, {0, 0, 0}, 3},
      {"render half, last run", 1, 0x7FFFFFFF, true, 1, {2}, 1},
  };
  // Each case updates one executable directly, and results lists Update's return values in turn. 2
  // comes from the update that deleted the executable. In "two runs, kept" the third update
  // returns 1 without executing, because the runs are spent. In "period" a period of 6552 against
  // 3276 per frame runs every second update, so five updates give two executions.
  for (const auto& c : cases) {
    // Set per case because the render-half cases need phase 1, and reset to 0 after the loop.
    Executor()->SetPhase(c.phase);
    // Executions are counted through the log, which outlives the executable.
    std::vector<std::string> log;
    bool destroyed = false;
    auto* exe = new CTestExecutable(c.name, &log);
    exe->SetRuns(c.runs);
    exe->SetPeriod(c.period);
    exe->SetAutoDelete(c.autoDelete);
    // The destructor sets destroyed, which is how the test learns that an auto-deleted executable
    // is gone without touching it.
    exe->m_destroyed = &destroyed;
    for (size_t i = 0; i < c.results.size(); ++i) {
      ASSERT_FALSE(destroyed) << c.name;
      EXPECT_EQ(CExecutable::Update(exe), c.results[i]) << c.name << " update " << i;
      if (!destroyed) {
        // After Update returns, the executable no longer reports itself running.
        EXPECT_FALSE(exe->IsRunning());
      }
    }
    EXPECT_EQ(static_cast<int>(log.size()), c.executed) << c.name;
    EXPECT_EQ(destroyed, c.autoDelete) << c.name;
    if (!destroyed) {
      // Finite runs drop by one per execution, while kRunsForever stays; for example, two runs and
      // two executions leave 0.
      EXPECT_EQ(exe->GetRuns(), c.runs == kRunsForever ? kRunsForever : c.runs - static_cast<u32>(c.executed)) << c.name;
      delete exe;
    }
  }
  Executor()->SetPhase(0);
}

TEST_F(ExecutorTest, UpdateOfADeletingExecutableReportsItsRun) {
  // The deleted executable cannot be asked afterwards: count through the log.
  std::vector<std::string> log;
  auto* exe = new CTestExecutable("x", &log);
  exe->SetRuns(1);
  exe->SetAutoDelete(true);
  // 2 marks the update that deleted the executable.
  EXPECT_EQ(CExecutable::Update(exe), 2);
  EXPECT_EQ(log, (std::vector<std::string>{"x"}));
}

TEST_F(ExecutorTest, FrameTimeIsCappedAtOneSecondAndKeptIn1616) {
  Start();
  const struct {
    u32 advance;
    i32 ms, fixed;
  } cases[] = {{0, 0, 0}, {1, 1, 65}, {50, 50, 3276}, {999, 999, 65470}, {1000, 1000, 65536}, {1001, 1000, 65536}, {60000, 1000, 65536}};
  // Fixed time is ms * 65536 / 1000 rounded down, so 1 ms gives 65 and 999 gives 65470. Any
  // advance past 1000 ms is held at 1000 and 65536.
  for (const auto& c : cases) {
    Frame(c.advance);
    EXPECT_EQ(Executor()->GetFrameTime(), c.ms) << c.advance;
    EXPECT_EQ(Executor()->GetFrameTimeFixed(), c.fixed) << c.advance;
  }
  // The tick counter wrapping around between two frames.
  m_clock.SetTicks(0xFFFFFFF0u);
  // Makes the tick just before the wrap the previous frame's time; Frame(0x20) then reaches 0x10,
  // and the unsigned difference is still 0x20.
  Frame(0);
  Frame(0x20);
  EXPECT_EQ(Executor()->GetFrameTime(), 0x20);
}

TEST_F(ExecutorTest, StatesGateTheFrameStep) {
  std::vector<std::string> log;
  auto* exe = new CTestExecutable("exe", &log);
  CExecutableRegistry* reg = Executor()->GetRegistry();
  // Registered before Start, to show that the state, not registration, decides whether it runs.
  CRegistryElement* e = reg->CreateElement(1, exe, ClassId_CExecutable, kPriorityDefault);
  reg->Register(e);

  // Before EventId_AppStart the executor is starting: nothing runs.
  EXPECT_EQ(Executor()->GetState(), ExecutorState_Starting);
  Frame(50);
  EXPECT_EQ(m_app->m_updateCount + m_app->m_renderCount, 0u);
  EXPECT_TRUE(log.empty());

  Start();
  EXPECT_EQ(Executor()->GetState(), ExecutorState_Running);
  EXPECT_EQ(m_app->m_updateCount, 0u);  // the start tick itself runs nothing
  Frame(50);
  EXPECT_EQ(log.size(), 1u);
  EXPECT_EQ(m_app->m_updateCount, 1u);
  EXPECT_EQ(m_app->m_renderCount, 1u);
  // A full frame leaves the phase at 0.
  EXPECT_EQ(Executor()->GetPhase(), 0);

  const struct {
    u32 event;
    i32 state;
  } stops[] = {{EventId_AppSuspend, ExecutorState_Suspended}, {EventId_AppExit, ExecutorState_Exiting}};
  // Suspended and exiting each stop updates, renders and executables, and the state is set back to
  // running by hand before the next entry.
  for (const auto& s : stops) {
    m_app->HandleEvent(s.event, 0, 0);
    EXPECT_EQ(Executor()->GetState(), s.state);
    for (int i = 0; i < 3; ++i) Frame(50);
    EXPECT_EQ(log.size(), 1u);
    EXPECT_EQ(m_app->m_updateCount, 1u);
    EXPECT_EQ(m_app->m_renderCount, 1u);
    Executor()->SetState(ExecutorState_Running);
  }
  Executor()->SetState(ExecutorState_Resuming);
  Frame(50);
  // Resuming on its own runs no executable either.
  EXPECT_EQ(log.size(), 1u);

  // Render suppression skips only the render half.
  Executor()->SetState(ExecutorState_Running);
  m_app->m_suppressRender = true;
  Frame(50);
  EXPECT_EQ(log.size(), 2u);
  EXPECT_EQ(m_app->m_updateCount, 2u);
  EXPECT_EQ(m_app->m_renderCount, 1u);
  // The skipped render still leaves the phase at 0.
  EXPECT_EQ(Executor()->GetPhase(), 0);

  reg->Unregister(e);
  delete e;
  delete exe;
}

TEST_F(ExecutorTest, ResumeStartsWithARenderOnlyFrame) {
  Start();
  Frame(50);
  m_app->HandleEvent(EventId_AppSuspend, 0, 0);
  Frame(5000);  // suspended: nothing
  const u32 updates = m_app->m_updateCount;
  const u32 renders = m_app->m_renderCount;
  const i32 frameTime = Executor()->GetFrameTime();

  // The ticks read at resume become the base for the first full frame.
  m_clock.Advance(100);
  const u32 resumedAt = GetSystemTicks();
  m_app->HandleEvent(EventId_AppResume, 0, 0);
  EXPECT_EQ(Executor()->GetState(), ExecutorState_Running);
  EXPECT_EQ(Executor()->GetPhase(), 1);

  Frame(30);  // render only; the frame time and its base stay
  EXPECT_EQ(m_app->m_updateCount, updates);
  EXPECT_EQ(m_app->m_renderCount, renders + 1);
  EXPECT_EQ(Executor()->GetPhase(), 0);
  EXPECT_EQ(Executor()->GetFrameTime(), frameTime);
  EXPECT_EQ(Executor()->GetPreviousFrameTime(), resumedAt);

  Frame(40);  // the first full frame counts from the resume
  EXPECT_EQ(m_app->m_updateCount, updates + 1);
  EXPECT_EQ(m_app->m_renderCount, renders + 2);
  // 30 + 40 ms since the resume gives 70, not 40.
  EXPECT_EQ(Executor()->GetFrameTime(), 70);
}

TEST_F(ExecutorTest, StartRegistersTheStandardRegistriesAndStopRemovesThem) {
  CExecutableRegistry* reg = Executor()->GetRegistry();
  ASSERT_NE(reg, nullptr);
  const struct {
    u32 handle, classKey;
  } expected[] = {{Handle_ExecutableRegistry, 0x773D40D7}, {Handle_MenuInput, 0xF9720BB7}, {Handle_GameInput, 0xF9720BB7}};
  for (const auto& x : expected) {
    CRegistryElement* e = nullptr;
    ASSERT_TRUE(reg->Query(0, x.handle, &e));
    EXPECT_EQ(e->GetClassKey(), x.classKey);
    // Each element's class key matches its object's class id.
    EXPECT_EQ(e->GetObject()->GetClassId(), x.classKey);
    EXPECT_EQ(e->GetPriority(), kPriorityDefault);
  }
  EXPECT_EQ(reg->GetCount(), 3u);

  // A sub-registry owns what it holds; posted messages go with Stop. The
  // leak checker sees anything left behind.
  CRegistryElement* menu = nullptr;
  reg->Query(0, Handle_MenuInput, &menu);
  auto* group = static_cast<CRegistry*>(menu->GetObject());
  bool destroyed = false;
  auto* owned = new CTestExecutable("owned", nullptr);
  owned->m_destroyed = &destroyed;
  group->Register(group->CreateElement(7, owned, ClassId_CExecutable, kPriorityDefault));
  EXPECT_TRUE(CEvent::Post(new CMessage(nullptr, 0x1234, 0, 0)));
  EXPECT_TRUE(CEvent::Post(new CEvent(nullptr, 0x1234)));
  // The two posted items raise the count from 3 to 5.
  EXPECT_EQ(reg->GetCount(), 5u);

  // Stop destroys the registry together with what its sub-registries own, owned included.
  Executor()->Stop();
  EXPECT_EQ(Executor()->GetRegistry(), nullptr);
  EXPECT_TRUE(destroyed);
  Executor()->Stop();  // twice is harmless
  // Start after Stop rebuilds the three standard elements; a second Start returns false and
  // asserts once.
  EXPECT_TRUE(Executor()->Start());
  EXPECT_EQ(Executor()->GetRegistry()->GetCount(), 3u);
  EXPECT_FALSE(Executor()->Start());  // already started
  EXPECT_EQ(TakeAsserts(), 1u);
}

// An application whose registry hook fails.
class FailingHookApp : public CTestApp {
 public:
  // A result of 3 makes Init return non-zero.
  i32 RegisterAppRegistries(CExecutableRegistry&) override { return 3; }
};

TEST(ExecutorStart, FailsWhenTheHookFails) {
  AssertReset();
  {
    FailingHookApp app;
    EXPECT_NE(app.Init(), 0);
  }
  // The failed Init leaves no application instance behind and raises no assertion.
  EXPECT_EQ(CApp::GetInstance(), nullptr);
  EXPECT_EQ(AssertGetCount(), 0u);
}

TEST_F(ExecutorTest, RunDropsExecutablesThatDeletedThemselves) {
  Start();
  std::vector<std::string> log;
  CExecutableRegistry* reg = Executor()->GetRegistry();
  const u32 before = reg->GetCount();
  bool destroyed = false;
  auto* once = new CTestExecutable("once", &log);
  once->SetRuns(1);
  once->SetAutoDelete(true);
  once->m_destroyed = &destroyed;
  reg->Register(reg->CreateElement(0x100, once, ClassId_CExecutable, kPriorityDefault));
  EXPECT_EQ(reg->GetCount(), before + 1);
  Frame(50);
  EXPECT_TRUE(destroyed);
  EXPECT_EQ(reg->GetCount(), before);  // the element went too
  // The second frame does not run it again.
  Frame(50);
  EXPECT_EQ(log, (std::vector<std::string>{"once"}));
}

TEST_F(ExecutorTest, RunSurvivesExecutablesRemovingElements) {
  Start();
  // Five executables a..e in one registry; c acts during its run.
  const struct {
    const char* name;
    std::vector<int> drop;      // indexes whose element (and executable) c deletes
    bool selfFinishes;          // c also runs out of runs with auto-delete
    std::string firstPass;
    std::string left;
  } cases[] = {
      {"own element", {2}, false, "abcde", "abde"},
      {"next element", {3}, false, "abce", "abce"},
      {"own and next", {2, 3}, false, "abce", "abe"},
      {"next, then finishing", {3}, true, "abce", "abe"},
      {"own, then finishing", {2}, true, "abcde", "abde"},
      {"all others", {0, 1, 3, 4}, false, "abc", "c"},
      {"previous", {1}, false, "abcde", "acde"},
  };
  // Each case registers a to e in a local registry and updates it directly. c's callback
  // unregisters and deletes the listed elements and their executables but keeps c's own
  // executable. In "next element" d goes before it runs, so the pass is "abce". In "previous" b
  // has already run, so the pass is full and only b is missing afterwards. With selfFinishes, c
  // also auto-deletes, and its element leaves with it: "next, then finishing" leaves "abe".
  for (const auto& c : cases) {
    CExecutableRegistry reg;
    std::vector<std::string> log;
    std::vector<CTestExecutable*> exes;
    std::vector<CRegistryElement*> els;
    for (char n = 'a'; n <= 'e'; ++n) {
      exes.push_back(new CTestExecutable(std::string(1, n), &log));
      els.push_back(reg.CreateElement(static_cast<u32>(n), exes.back(), ClassId_CExecutable, kPriorityDefault));
      reg.Register(els.back());
    }
    std::vector<bool> gone(5, false);
    exes[2]->SetAutoDelete(c.selfFinishes);
    if (c.selfFinishes) exes[2]->SetRuns(1);
    exes[2]->m_onExecute = [&](CTestExecutable*) {
      for (int i : c.drop) {
        reg.Unregister(els[static_cast<size_t>(i)]);
        delete els[static_cast<size_t>(i)];
        // c's executable is the one running, so it is not deleted from its own callback.
        if (i != 2) delete exes[static_cast<size_t>(i)];
        gone[static_cast<size_t>(i)] = true;
      }
    };
    CExecutable::Update(&reg);
    std::string first;
    for (auto& s : log) first += s;
    EXPECT_EQ(first, c.firstPass) << c.name;
    // c without its element still lives unless it finished itself.
    std::string left;
    for (CRegistryElement* e = reg.GetHead(); e != nullptr; e = e->GetNext()) left += static_cast<CTestExecutable*>(e->GetObject())->m_name;
    EXPECT_EQ(left, c.left) << c.name;
    const bool cFinished = c.selfFinishes;
    // c lost its element but still lives unless it finished itself, so the test frees it here.
    if (gone[2] && !cFinished) delete exes[2];
    // Frees the remaining executables and elements, reading next before each element is deleted.
    for (CRegistryElement* e = reg.GetHead(); e != nullptr;) {
      CRegistryElement* next = e->GetNext();
      delete static_cast<CTestExecutable*>(e->GetObject());
      reg.Unregister(e);
      delete e;
      e = next;
    }
  }
}

TEST_F(ExecutorTest, SecondSingletonUnderAKeyIsAsserted) {
  CHandleGenerator* g = CHandleGenerator::GetInstance();
  ASSERT_NE(g, nullptr);
  AssertReset();
  // The key is taken, so the duplicate asserts; the first generator keeps the key before and after
  // the duplicate is deleted.
  auto* dup = new CHandleGenerator();
  EXPECT_EQ(AssertGetCount(), 1u);
  EXPECT_STREQ(AssertGetLastExpression(), "!CApp::GetInstance()->m_singletonTable->Find( classId, &object )");
  AssertReset();
  EXPECT_EQ(CSingleton::Find(CHandleGenerator::kKey), g);  // the first one stays
  delete dup;
  EXPECT_EQ(CSingleton::Find(CHandleGenerator::kKey), g);
  EXPECT_EQ(CHandleGenerator::GetInstance(), g);
}

TEST_F(ExecutorTest, HandleGeneratorNumbersFromOneWithBit30) {
  CHandleGenerator* g = CHandleGenerator::GetInstance();
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(m_app->m_pHandleGenerator, g);
  EXPECT_EQ(CSingleton::Find(0x1A0A5073), g);
  const u32 start = g->GetCounter();  // the key-map groups took none
  EXPECT_EQ(start, 0u);
  // Handles count up from 1 with bit 30 set: 0x40000001 through 0x40000005.
  for (u32 i = 1; i <= 5; ++i) EXPECT_EQ(g->NextHandle(), 0x40000000u | i);
  // Deleting the generator clears the application's pointer, and GetInstance then makes a new one
  // that counts from 1 again.
  delete g;
  EXPECT_EQ(m_app->m_pHandleGenerator, nullptr);
  CHandleGenerator* again = CHandleGenerator::GetInstance();
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->NextHandle(), 0x40000001u);
}

TEST(HandleGenerator, NoApplicationNoGenerator) {
  // Without an application, GetInstance returns null for each of these singletons.
  ASSERT_EQ(CApp::GetInstance(), nullptr);
  EXPECT_EQ(CHandleGenerator::GetInstance(), nullptr);
  EXPECT_EQ(CEventPool::GetInstance(), nullptr);
  EXPECT_EQ(CMessagePool::GetInstance(), nullptr);
}

TEST(NameToHandle, SetsBit31OfTheNameKey) {
  // Evaluated at compile time: the name's key with bit 31 ORed on.
  static_assert(NameToHandle("GameApp") == (StringToKey("GameApp") | 0x80000000u));
  EXPECT_EQ(NameToHandle(""), 0x80000000u);
  EXPECT_EQ(NameToHandle("CClass"), 0x8275A643u);
}

}  // namespace
