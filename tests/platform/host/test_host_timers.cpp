// The multimedia timer on the headless backend's virtual clock.
#include "HostTestUtil.h"

namespace {

// A value in the WM_USER range, so it cannot be mistaken for a system message the backend
// delivers.
constexpr UINT kTick = WM_USER + 1;

// Like the program's timer: the callback only posts the tick message.
void PostTick(UINT, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR) {
  // The callback does no work itself. It queues kTick, so the handler runs from RunLoop's dispatch
  // at the virtual time the timer fired.
  PostMessageW(reinterpret_cast<HWND>(user), kTick, 0, 0);
}

// The list is shared by every test that uses RecordFire and outlives each test, so those tests
// clear it first.
std::vector<std::pair<UINT, DWORD>> g_fired;  // (timer id, time)
// GetTickCount here reads the virtual clock, so the recorded time is the moment the timer came
// due.
void RecordFire(UINT id, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR) { g_fired.push_back({id, GetTickCount()}); }

using HostTimers = HostTest;

// A 50 ms one-shot timer started again by the tick handler, the way the
// program paces itself, gives ticks at 50, 100, 150, ... with no real waiting.
TEST_F(HostTimers, AOneShotTimerRearmedByTheHandlerTicksEvery50Ms) {
  ASSERT_NE(Register(), 0);
  HWND w = Create(u"Test Class", WS_VISIBLE);
  ASSERT_NE(w, nullptr);
  std::vector<DWORD> ticks;
  std::vector<u32> engineTicks;
  g_handler = [&](HWND h, UINT m, WPARAM, LPARAM, LRESULT*) {
    if (m != kTick) return false;
    ticks.push_back(GetTickCount());
    engineTicks.push_back(GetSystemTicks());
    // The initial arm plus five re-arms give six ticks, which is what HostTimerFireCount reports.
    // The sixth quits instead of re-arming.
    if (ticks.size() == 6) {
      PostQuitMessage(0);
    } else {
      EXPECT_NE(timeSetEvent(50, 0, PostTick, reinterpret_cast<DWORD_PTR>(h), TIME_ONESHOT), 0u);
    }
    return true;
  };
  // The clock starts at 0, so the first tick falls at 50 and each re-arm from a handler adds
  // another 50.
  ASSERT_NE(timeSetEvent(50, 0, PostTick, reinterpret_cast<DWORD_PTR>(w), TIME_ONESHOT), 0u);
  EXPECT_EQ(RunLoop(), 0);
  EXPECT_EQ(ticks, (std::vector<DWORD>{50, 100, 150, 200, 250, 300}));
  EXPECT_EQ(engineTicks, (std::vector<u32>{50, 100, 150, 200, 250, 300})) << "the engine clock follows";
  EXPECT_EQ(HostTimerFireCount(), 6u);
  // The loop ended through PostQuitMessage, not by running out of timers and messages.
  EXPECT_FALSE(HostEndedIdle());
}

TEST_F(HostTimers, PeriodicRepeatsOneShotFiresOnce) {
  g_fired.clear();
  const UINT periodic = timeSetEvent(30, 0, RecordFire, 0, TIME_PERIODIC);
  const UINT once = timeSetEvent(45, 0, RecordFire, 0, TIME_ONESHOT);
  ASSERT_NE(periodic, 0u);
  ASSERT_NE(once, 0u);
  ASSERT_NE(periodic, once);
  // With the quit at 100, the periodic timer fires at 30, 60 and 90 but not 120. The one-shot at
  // 45 falls between 30 and 60.
  ASSERT_TRUE(HostScriptQuit(100));
  EXPECT_EQ(RunLoop(), 0);
  const std::vector<std::pair<UINT, DWORD>> expected = {
      {periodic, 30}, {once, 45}, {periodic, 60}, {periodic, 90}};
  EXPECT_EQ(g_fired, expected);
  // A one-shot id is dropped once it fires, while a periodic id stays valid until it is killed
  // once.
  EXPECT_EQ(timeKillEvent(once), MMSYSERR_INVALPARAM) << "a fired one-shot timer is gone";
  EXPECT_EQ(timeKillEvent(periodic), TIMERR_NOERROR);
  EXPECT_EQ(timeKillEvent(periodic), MMSYSERR_INVALPARAM);
}

TEST_F(HostTimers, TimersDueTogetherFireInTheOrderTheyWereStarted) {
  g_fired.clear();
  const UINT a = timeSetEvent(20, 0, RecordFire, 0, TIME_ONESHOT);
  // b is started second but is due first. a and c share the 20 ms due time and keep their start
  // order.
  const UINT b = timeSetEvent(10, 0, RecordFire, 0, TIME_ONESHOT);
  const UINT c = timeSetEvent(20, 0, RecordFire, 0, TIME_ONESHOT);
  ASSERT_TRUE(HostScriptQuit(50));
  RunLoop();
  const std::vector<std::pair<UINT, DWORD>> expected = {{b, 10}, {a, 20}, {c, 20}};
  EXPECT_EQ(g_fired, expected);
}

TEST_F(HostTimers, AKilledTimerNeverFires) {
  g_fired.clear();
  const UINT id = timeSetEvent(10, 0, RecordFire, 0, TIME_PERIODIC);
  ASSERT_NE(id, 0u);
  EXPECT_EQ(timeKillEvent(id), TIMERR_NOERROR);
  ASSERT_TRUE(HostScriptQuit(100));
  RunLoop();
  EXPECT_TRUE(g_fired.empty());
  // timeSetEvent reports refusal as 0, so 0 is never a live id.
  EXPECT_EQ(timeKillEvent(0), MMSYSERR_INVALPARAM);
}

TEST_F(HostTimers, BadTimerRequestsAreRefused) {
  EXPECT_EQ(timeSetEvent(0, 0, RecordFire, 0, TIME_ONESHOT), 0u);
  EXPECT_EQ(timeSetEvent(10, 0, nullptr, 0, TIME_ONESHOT), 0u);
  EXPECT_EQ(timeSetEvent(10, 0, RecordFire, 0, 0x10), 0u) << "only callback functions";
}

TEST_F(HostTimers, StopAfterTicksClosesTheMainWindow) {
  ASSERT_NE(Register(), 0);
  HWND w = Create(u"Test Class", WS_VISIBLE);
  ASSERT_NE(w, nullptr);
  int ticks = 0;
  bool closed = false;
  g_handler = [&](HWND h, UINT m, WPARAM, LPARAM, LRESULT*) {
    if (m == kTick) {
      ++ticks;
      timeSetEvent(50, 0, PostTick, reinterpret_cast<DWORD_PTR>(h), TIME_ONESHOT);
      return true;
    }
    if (m == WM_CLOSE) {
      closed = true;
      EXPECT_EQ(ticks, 3) << "the third tick runs before the close";
      PostQuitMessage(0);
      return true;
    }
    return false;
  };
  // After the third fire, WM_CLOSE reaches the main window. The re-arm made at 150 never runs, so
  // the clock stays at 150.
  ASSERT_TRUE(HostStopAfterTicks(3));
  timeSetEvent(50, 0, PostTick, reinterpret_cast<DWORD_PTR>(w), TIME_ONESHOT);
  RunLoop();
  EXPECT_TRUE(closed);
  EXPECT_EQ(ticks, 3);
  EXPECT_EQ(GetTickCount(), 150u);
}

TEST_F(HostTimers, StopAfterTicksCanQuitDirectly) {
  g_fired.clear();
  timeSetEvent(20, 0, RecordFire, 0, TIME_PERIODIC);
  // Quit mode ends the loop itself after the fourth fire, at 20, 40, 60, 80, with no window
  // involved.
  ASSERT_TRUE(HostStopAfterTicks(4, HostStop::Quit));
  EXPECT_EQ(RunLoop(), 0);
  EXPECT_EQ(g_fired.size(), 4u);
  EXPECT_EQ(GetTickCount(), 80u);
}

TEST_F(HostTimers, ALoopWithNothingLeftEndsInsteadOfHanging) {
  MSG msg{};
  // With no windows, timers or queued messages, GetMessageW returns FALSE with WM_QUIT instead of
  // blocking forever.
  EXPECT_EQ(GetMessageW(&msg, nullptr, 0, 0), FALSE);
  EXPECT_EQ(msg.message, WM_QUIT);
  EXPECT_TRUE(HostEndedIdle());
}

TEST_F(HostTimers, SleepMovesTheVirtualClock) {
  EXPECT_EQ(GetTickCount(), 0u);
  // Sleep returns at once but advances both the tick count and the engine clock by the requested
  // amount.
  Sleep(1234);
  EXPECT_EQ(GetTickCount(), 1234u);
  EXPECT_EQ(GetSystemTicks(), 1234u);
}

class HostTimersNearWrap : public HostTest {
  void Configure(HostConfig& c) override {
    // This start is 16 ms before the 32-bit tick count wraps to 0.
    c.startTicks = 0xFFFFFFF0u;
    c.startUnixTime = 1000000;
  }
};

TEST_F(HostTimersNearWrap, TicksWrapAndTheWallClockFollows) {
  g_fired.clear();
  EXPECT_EQ(GetTickCount(), 0xFFFFFFF0u);
  EXPECT_EQ(GetUnixTime(), 1000000u);
  timeSetEvent(50, 0, RecordFire, 0, TIME_ONESHOT);
  // The 5000 ms timer keeps the loop running 5 s, enough to move the whole-second wall clock.
  timeSetEvent(5000, 0, RecordFire, 0, TIME_ONESHOT);
  RunLoop();
  ASSERT_EQ(g_fired.size(), 2u);
  EXPECT_EQ(g_fired[0].second, 0x22u) << "16 ms to the wrap, then 34";
  // 1000000 plus the 5 seconds the clock ran.
  EXPECT_EQ(GetUnixTime(), 1000005u);
}

}  // namespace
