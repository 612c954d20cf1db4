// The program shell run end to end on the headless host: start-up, the tick,
// suspend and resume, power and phone notifications, input messages, the
// shell event queue and exit.
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "AppletTestUtil.h"
#include "CApplet_WinMobile.h"
#include "CCore.h"
#include "EventIds.h"
#include "KeyCodes.h"

namespace {

using Record = ShellTestLog::Record;

// Records of one tick, by the time it ran.
std::vector<Record> RecordsAt(const ShellTestLog& log, u32 time) {
  // Keeps only the records whose time equals the given tick time exactly, in log order; a time at
  // which no tick ran gives an empty vector.
  std::vector<Record> out;
  for (const Record& r : log.records) {
    if (r.time == time) out.push_back(r);
  }
  return out;
}

// Collects the event ids of the records in their order, leaving out every id listed in skip; with
// the default empty skip every id is kept.
std::vector<u32> IdsOf(const std::vector<Record>& records, std::initializer_list<u32> skip = {}) {
  std::vector<u32> out;
  for (const Record& r : records) {
    if (std::find(skip.begin(), skip.end(), r.eventId) == skip.end()) out.push_back(r.eventId);
  }
  return out;
}

// Counts the records with that exact event id; the count from std::count_if is narrowed to u32.
u32 CountOf(const std::vector<Record>& records, u32 eventId) {
  return static_cast<u32>(
      std::count_if(records.begin(), records.end(), [&](const Record& r) { return r.eventId == eventId; }));
}

using Applet = AppletTest;

// ---------------------------------------------------------------------------
// End to end

TEST_F(Applet, KeyPressBecomesAnActionInTheNextFrameStepAndTheEndKeyExits) {
  // Ticks fall every 50 ms, so the Return press at 120 is handed over by the tick at 150 and its
  // release by the one at 200; the End key (VK_F4) is pressed at 300, on a tick time, and released
  // at 320.
  ASSERT_TRUE(HostScriptKey(120, VK_RETURN, true));
  ASSERT_TRUE(HostScriptKey(180, VK_RETURN, false));
  ASSERT_TRUE(HostScriptKey(300, VK_F4, true));
  ASSERT_TRUE(HostScriptKey(320, VK_F4, false));

  EXPECT_EQ(RunProgram(), 0);
  const ShellTestLog& log = Log();

  // AppStart comes first, after nothing but the repaints window creation caused.
  ASSERT_FALSE(log.records.empty());
  // Steps past the leading repaints to the index of the first other record; the assertion below
  // fails if the log holds nothing but repaints.
  u32 first = 0;
  while (first < log.records.size() && log.records[first].eventId == EventId_Repaint) ++first;
  ASSERT_LT(first, log.records.size());
  EXPECT_EQ(log.records[first].eventId, EventId_AppStart);
  // The first tick is number 1 and runs at 50, one tick period after start.
  EXPECT_EQ(log.records[first].tick, 1u);
  EXPECT_EQ(log.records[first].time, 50u);

  const std::vector<u32> expected = {EventId_AppStart,   EventId_KeyPressed,  EventId_KeyReleased,
                                     EventId_KeyPressed, EventId_KeyReleased, EventId_AppExit};
  // Tilt comes every tick and repaints come with window changes, so both are left out to see the
  // order of the other records.
  EXPECT_EQ(log.Ids({EventId_Tilt, EventId_Repaint}), expected);

  // The two presses are Return, mapped to KEYCODE_ACTION, and VK_F4, mapped to KEYCODE_END, at the
  // tick times they were handed over.
  const std::vector<Record> pressed = log.Of(EventId_KeyPressed);
  ASSERT_EQ(pressed.size(), 2u);
  EXPECT_EQ(pressed[0].p1, KEYCODE_ACTION);
  EXPECT_EQ(pressed[0].time, 150u);
  EXPECT_EQ(pressed[1].p1, KEYCODE_END);
  EXPECT_EQ(pressed[1].time, 300u);

  // The mapping posts the action while the record is handled; the frame step
  // of the same tick delivers it, after the updates of the earlier ticks.
  ASSERT_EQ(log.actions.size(), 1u);
  EXPECT_EQ(log.actions[0].keyCode, KEYCODE_ACTION);
  EXPECT_EQ(log.actions[0].tick, pressed[0].tick);
  // The action's frame number is one less than the tick that handed over the press.
  EXPECT_EQ(log.actions[0].frame, pressed[0].tick - 1);

  // The End key's release asks for the exit; the last tick hands over the
  // release and AppExit at once.
  EXPECT_EQ(log.exitRequests, 1u);
  // A tick runs at 320, the time of the release itself rather than a 50 ms step, and it carries
  // both the release and AppExit.
  const std::vector<Record> last = RecordsAt(log, 320);
  EXPECT_EQ(IdsOf(last, {EventId_Tilt, EventId_Repaint}), (std::vector<u32>{EventId_KeyReleased, EventId_AppExit}));
  EXPECT_EQ(log.Ids({EventId_Tilt}).back(), EventId_AppExit);
  EXPECT_TRUE(log.initCalled);
  EXPECT_TRUE(log.shutdownCalled);
  EXPECT_TRUE(log.deleted);
  EXPECT_FALSE(HostEndedIdle());
  // After RunProgram all three singletons are cleared again, so the next test starts without
  // instances.
  EXPECT_EQ(CApplet::GetInstance(), nullptr);
  EXPECT_EQ(CCore::GetInstance(), nullptr);
  EXPECT_EQ(CApp::GetInstance(), nullptr);
  // The streamed expression names the last failed assertion when the count is not zero.
  EXPECT_EQ(AssertGetCount(), 0u) << AssertGetLastExpression();
}

// The wait of 50 ms is measured from the end of a tick, so a slow tick pushes every later tick
// back.
TEST_F(Applet, TicksRunEvery50MsFromTheEndOfThePreviousTick) {
  // The application's tick takes 30 ms every third tick; the next one starts
  // 50 ms after it ended.
  m_factory.configure = [](CShellTestApp& app) {
    app.m_onTick = [](CShellTestApp& a) {
      // Ticks 3, 6 and 9 run at 150, 330 and 510; each sleeps 30 ms, so the next tick is at 180 +
      // 50 = 230, 360 + 50 = 410 and 540 + 50 = 590.
      if (a.GetTickNumber() % 3 == 0) Sleep(30);
    };
  };
  ASSERT_TRUE(HostScriptClose(600));
  EXPECT_EQ(RunProgram(), 0);
  const std::vector<u32> expected = {50, 100, 150, 230, 280, 330, 410, 460, 510, 590};
  std::vector<u32> ticks = Log().tickTimes;
  ASSERT_GE(ticks.size(), expected.size());
  // Only the first ten tick times are compared; any later tick before the close at 600 is ignored.
  ticks.resize(expected.size());
  EXPECT_EQ(ticks, expected);
  // Every record was handed over before the application's Tick.
  for (u32 count : Log().queueCountAtTick) EXPECT_EQ(count, 0u);
}

// ---------------------------------------------------------------------------
// Tick order

TEST_F(Applet, OneTickHandsOverResumeTiltPowerAndQueuedRecordsInOrderBeforeTheApplicationTick) {
  // kFollowUp is the id of the record the application posts from its own handler, so it can be
  // found in the log.
  constexpr u32 kFollowUp = 0x00C0FFEE;
  m_factory.configure = [](CShellTestApp& app) {
    // With a resume delay of 100 ms after the activation at 300, the tick at 350 is too early and
    // the tick at 400 carries the resume.
    app.m_resumeDelayMs = 100;
    // A record posted while another is handled is handed over in the same pass.
    app.m_onEvent = [](CShellTestApp&, u32 id, u32, u32) {
      // Posting from inside the AppResume handler tests that records added during the pass are
      // handed over in the same tick.
      if (id == EventId_AppResume) CApplet::PostEvent(kFollowUp, 1, 2);
    };
  };
  // Deactivation at 200 suspends; activation at 300 starts the resume delay; the key at 390 and
  // power change at 395 are queued before the tick at 400.
  ASSERT_TRUE(HostScriptActivate(200, false));
  ASSERT_TRUE(HostScriptActivate(300, true));
  ASSERT_TRUE(HostScriptKey(390, '5', true));
  ASSERT_TRUE(HostScriptPower(395, POWER_STATE_ON));
  ASSERT_TRUE(HostScriptClose(420));
  EXPECT_EQ(RunProgram(), 0);
  const ShellTestLog& log = Log();

  // 350 is too early for the resume (50 ms after activation).
  EXPECT_EQ(CountOf(RecordsAt(log, 350), EventId_AppResume), 0u);
  const std::vector<Record> tick = RecordsAt(log, 400);
  const std::vector<u32> expected = {EventId_KeyPressed, EventId_AppResume, EventId_Tilt, kFollowUp};
  // At 400 the key record queued at 390 comes first, then the resume, the tilt, and last
  // kFollowUp, which was posted while AppResume was handled.
  EXPECT_EQ(IdsOf(tick, {EventId_Repaint}), expected);
  // The power queue was drained before the first record was handed over.
  for (const Record& r : tick) EXPECT_TRUE(r.soundRecheck);
  // Every record precedes the application's Tick of that time.
  EXPECT_NE(std::find(log.tickTimes.begin(), log.tickTimes.end(), 400u), log.tickTimes.end());
  // queueCountAtTick holds the queue's count each time the application's Tick ran; zero means the
  // queue was emptied before it.
  for (u32 count : log.queueCountAtTick) EXPECT_EQ(count, 0u);
}

TEST_F(Applet, TiltIsPolledEveryTickWithTheFlatVector) {
  // Closing at 260 leaves exactly the ticks at 50, 100, 150, 200 and 250.
  ASSERT_TRUE(HostScriptClose(260));
  EXPECT_EQ(RunProgram(), 0);
  const std::vector<Record> tilts = Log().Of(EventId_Tilt);
  ASSERT_EQ(tilts.size(), 5u);  // ticks at 50 .. 250
  for (const Record& r : tilts) {
    EXPECT_EQ(r.p1, 0u);
    // Every tilt record carries the same packed values, which the tilt sensor test below also
    // checks through Pack.
    EXPECT_EQ(r.p2, 0x7C000000u);
  }
}

// ---------------------------------------------------------------------------
// Suspend, resume, exit

TEST_F(Applet, StartSuspendResumeExit) {
  // Deactivation at 220, reactivation at 500 and close at 700 give one record of each kind at
  // those times.
  ASSERT_TRUE(HostScriptActivate(220, false));
  ASSERT_TRUE(HostScriptActivate(500, true));
  ASSERT_TRUE(HostScriptClose(700));
  EXPECT_EQ(RunProgram(), 0);
  const ShellTestLog& log = Log();

  const std::vector<u32> expected = {EventId_AppStart, EventId_AppSuspend, EventId_AppResume, EventId_AppExit};
  EXPECT_EQ(log.Ids({EventId_Tilt, EventId_Repaint}), expected);
  // The suspend is handed over by a tick run at once; no tick runs while
  // suspended; the resume reaches the first tick after activation.
  EXPECT_EQ(log.Of(EventId_AppSuspend).at(0).time, 220u);
  // With no resume delay set, the resume reaches the first tick 50 ms after the activation at 500.
  EXPECT_EQ(log.Of(EventId_AppResume).at(0).time, 550u);
  EXPECT_EQ(log.Of(EventId_AppExit).at(0).time, 700u);
  // No tick time lies strictly between the suspend at 220 and the resume at 550.
  for (u32 t : log.tickTimes) EXPECT_FALSE(t > 220 && t < 550) << t;
  // The application shuts down and goes while the device services are
  // there; they go after it.
  EXPECT_TRUE(log.coreAtShutdown);
  EXPECT_TRUE(log.coreAtDelete);
  EXPECT_EQ(CCore::GetInstance(), nullptr);
}

TEST_F(Applet, DeactivatingTwicePostsOneSuspendAndActivatingWhileActiveOnlyRepaints) {
  // The second WA_INACTIVE at 130 comes while already suspended, and WA_ACTIVE at 420 comes while
  // already active after WA_CLICKACTIVE at 300.
  ScriptMessage(120, WM_ACTIVATE, WA_INACTIVE);
  ScriptMessage(130, WM_ACTIVATE, WA_INACTIVE);
  ScriptMessage(300, WM_ACTIVATE, WA_CLICKACTIVE);
  ScriptMessage(420, WM_ACTIVATE, WA_ACTIVE);
  ASSERT_TRUE(HostScriptClose(500));
  EXPECT_EQ(RunProgram(), 0);
  const ShellTestLog& log = Log();

  EXPECT_EQ(log.Of(EventId_AppSuspend).size(), 1u);
  EXPECT_EQ(log.Of(EventId_AppResume).size(), 1u);
  const std::vector<Record> after = RecordsAt(log, 450);
  // The activation at 420, while already active, shows up at 450 only as a repaint.
  EXPECT_EQ(IdsOf(after, {EventId_Tilt}), (std::vector<u32>{EventId_Repaint}));
}

TEST_F(Applet, ResumeDelayPostsTheResumeAtTheFirstTickAtLeastThatLongAfterActivation) {
  // The activation at 1000 plus the 1500 ms delay is 2500, itself a tick time, so the resume comes
  // at exactly 2500.
  m_factory.configure = [](CShellTestApp& app) { app.m_resumeDelayMs = 1500; };
  ASSERT_TRUE(HostScriptActivate(220, false));
  ASSERT_TRUE(HostScriptActivate(1000, true));
  ASSERT_TRUE(HostScriptClose(2600));
  EXPECT_EQ(RunProgram(), 0);
  const ShellTestLog& log = Log();

  const std::vector<Record> resumes = log.Of(EventId_AppResume);
  ASSERT_EQ(resumes.size(), 1u);
  EXPECT_EQ(resumes[0].time, 2500u);
  // The timer ran meanwhile: every 50 ms from activation on.
  for (u32 t = 1050; t <= 2550; t += 50) {
    EXPECT_NE(std::find(log.tickTimes.begin(), log.tickTimes.end(), t), log.tickTimes.end()) << t;
  }
}

// One case of the unattended power test: the resume delay given to the application, the ids
// expected at the tick at 150, and the expected resume time.
struct UnattendedCase {
  const char* name;
  u32 resumeDelay;
  std::vector<u32> atPowerTick;  // records of the tick at 150
  u32 resumeTime;                // 0: no resume
};

// Adds the parameter of one UnattendedCase to the shell fixture.
class AppletUnattended : public AppletTest, public ::testing::WithParamInterface<UnattendedCase> {};

TEST_P(AppletUnattended, UnattendedPowerState) {
  const UnattendedCase& c = GetParam();
  const u32 delay = c.resumeDelay;
  // delay is copied into the lambda because the case reference is not kept by the factory.
  m_factory.configure = [delay](CShellTestApp& app) { app.m_resumeDelayMs = delay; };
  // The unattended state is reported at 120, so its records appear at the tick at 150.
  ASSERT_TRUE(HostScriptPower(120, POWER_STATE_UNATTENDED));
  ASSERT_TRUE(HostScriptClose(1800));
  EXPECT_EQ(RunProgram(), 0);
  const ShellTestLog& log = Log();

  // No ids are skipped here, so the tick's Tilt leads the expected list of each case.
  EXPECT_EQ(IdsOf(RecordsAt(log, 150)), c.atPowerTick);
  const std::vector<Record> resumes = log.Of(EventId_AppResume);
  // With the delay of 1500 the resume comes at 150 + 1500 = 1650; with no delay the unattended
  // state gives no suspend and no resume at all.
  if (c.resumeTime == 0) {
    EXPECT_TRUE(resumes.empty());
  } else {
    ASSERT_EQ(resumes.size(), 1u);
    EXPECT_EQ(resumes[0].time, c.resumeTime);
  }
  // The power flag is for the other power changes only.
  for (const Record& r : log.records) EXPECT_FALSE(r.soundRecheck);
  // The timer keeps running.
  EXPECT_NE(std::find(log.tickTimes.begin(), log.tickTimes.end(), 1000u), log.tickTimes.end());
}

// The last argument names each instantiated test after the case's name field.
INSTANTIATE_TEST_SUITE_P(
    Cases, AppletUnattended,
    ::testing::Values(UnattendedCase{"NoDelay",
                                     0,
                                     {EventId_Tilt, EventId_AppInterrupt, EventId_AppRefocus, EventId_DisplayChanged,
                                      EventId_LayoutChanged, EventId_Repaint},
                                     0},
                      UnattendedCase{"Delay1500", 1500, {EventId_Tilt, EventId_AppSuspend}, 1650}),
    [](const ::testing::TestParamInfo<UnattendedCase>& info) { return std::string(info.param.name); });

TEST_F(Applet, OtherPowerChangesSetThePowerFlagWithoutRecords) {
  // POWER_STATE_ON at 120 adds no records of its own between AppStart and AppExit.
  ASSERT_TRUE(HostScriptPower(120, POWER_STATE_ON));
  ASSERT_TRUE(HostScriptClose(200));
  EXPECT_EQ(RunProgram(), 0);
  const ShellTestLog& log = Log();
  EXPECT_EQ(log.Ids({EventId_Tilt, EventId_Repaint}), (std::vector<u32>{EventId_AppStart, EventId_AppExit}));
  // The flag is set from the tick at 150 on: records at 50 and 100 have it false, later ones true.
  for (const Record& r : log.records) EXPECT_EQ(r.soundRecheck, r.time >= 150) << r.time;
}

// ---------------------------------------------------------------------------
// Painting and the queue

TEST_F(Applet, PaintMessagesBetweenTwoTicksPostOneRepaint) {
  // Three paints before the tick at 150 and two before the tick at 200 each merge into one
  // repaint; nothing is painted before 250.
  for (int i = 0; i < 3; ++i) ScriptMessage(120, WM_PAINT);
  for (int i = 0; i < 2; ++i) ScriptMessage(170, WM_PAINT);
  ASSERT_TRUE(HostScriptClose(260));
  EXPECT_EQ(RunProgram(), 0);
  EXPECT_EQ(CountOf(RecordsAt(Log(), 150), EventId_Repaint), 1u);
  EXPECT_EQ(CountOf(RecordsAt(Log(), 200), EventId_Repaint), 1u);
  EXPECT_EQ(CountOf(RecordsAt(Log(), 250), EventId_Repaint), 0u);
}

// The application posts 600 records while handling AppStart, more than the queue's first array of
// 500 holds.
TEST_F(Applet, RecordsPastTheFirst500ReachTheApplicationInOrder) {
  constexpr u32 kBase = 0x51000000;
  m_factory.configure = [](CShellTestApp& app) {
    app.m_onEvent = [](CShellTestApp&, u32 id, u32, u32) {
      if (id != EventId_AppStart) return;
      for (u32 i = 0; i < 600; ++i) CApplet::PostEvent(kBase + i, i, ~i);
    };
  };
  ASSERT_TRUE(HostScriptClose(120));
  EXPECT_EQ(RunProgram(), 0);
  const ShellTestLog& log = Log();

  std::vector<Record> posted;
  for (const Record& r : log.records) {
    // Every posted id is kBase plus an index below 600, so it keeps kBase's top byte, which no
    // shell id in this test has.
    if ((r.eventId & 0xFF000000u) == kBase) posted.push_back(r);
  }
  ASSERT_EQ(posted.size(), 600u);
  for (u32 i = 0; i < posted.size(); ++i) {
    EXPECT_EQ(posted[i].eventId, kBase + i);
    EXPECT_EQ(posted[i].p1, i);
    EXPECT_EQ(posted[i].p2, ~i);
    // All 600 records are handed over by the tick at 50 in which they were posted.
    EXPECT_EQ(posted[i].time, 50u) << "handed over in the tick that queued them";
  }
  // 600 records pushed the capacity from 500 to 1000, one doubling.
  EXPECT_EQ(log.queueCapacityAtLastTick, 1000u);
}

// ---------------------------------------------------------------------------
// Input

TEST_F(Applet, AHeldKeyGivesOnePressAndOneRelease) {
  ASSERT_TRUE(HostScriptKey(120, VK_UP, true));
  // Further key-downs every 10 ms from 130 to 290 are scripted with the extra flag set; none of
  // them gives another press.
  for (u32 t = 130; t < 300; t += 10) ASSERT_TRUE(HostScriptKey(t, VK_UP, true, true));
  ASSERT_TRUE(HostScriptKey(310, VK_UP, false));
  ASSERT_TRUE(HostScriptClose(400));
  EXPECT_EQ(RunProgram(), 0);
  const std::vector<Record> pressed = Log().Of(EventId_KeyPressed);
  const std::vector<Record> released = Log().Of(EventId_KeyReleased);
  ASSERT_EQ(pressed.size(), 1u);
  ASSERT_EQ(released.size(), 1u);
  EXPECT_EQ(pressed[0].p1, KEYCODE_UP);
  EXPECT_EQ(released[0].p1, KEYCODE_UP);
  // The press carries 0 as its second value.
  EXPECT_EQ(pressed[0].p2, 0u);
}

TEST_F(Applet, KeyMessagesUseTheKeyTableTheDigitSwitchAndTheScanCodes) {
  m_factory.configure = [](CShellTestApp& app) {
    // The application's table maps VK_F1 to 200 and '5' to 201, and digits are switched off.
    app.SetKeyTable({{static_cast<u16>(VK_F1), 200}, {static_cast<u16>('5'), 201}});
    app.m_disableNumpad = true;
  };
  ASSERT_TRUE(HostScriptKey(110, VK_F1, true));
  // '5' gives no press even though the table lists it, because digits are disabled.
  ASSERT_TRUE(HostScriptKey(120, '5', true));              // disabled although in the table
  // A virtual key of 200 has no built-in key code and is not a key in the table.
  ASSERT_TRUE(HostScriptKey(125, 200, true));              // no key code
  // With VK_PROCESSKEY the scan-code table is used: 0xA0001 gives '5', which the digit switch does
  // not block.
  ScriptMessage(130, WM_KEYDOWN, VK_PROCESSKEY, 0xA0001);  // the pad's '5'
  ScriptMessage(135, WM_KEYDOWN, VK_PROCESSKEY, 0x12345);  // unknown scan code
  // The high bits of this lParam mark a key release; VK_PROCESSKEY releases give no record.
  ScriptMessage(140, WM_KEYUP, VK_PROCESSKEY, static_cast<LPARAM>(0xC00A0001u));
  ASSERT_TRUE(HostScriptKey(145, 'A', true));
  ASSERT_TRUE(HostScriptClose(200));
  EXPECT_EQ(RunProgram(), 0);

  std::vector<u32> codes;
  for (const Record& r : Log().Of(EventId_KeyPressed)) codes.push_back(r.p1);
  // Only F1 (mapped to 200), the pad's '5' and 'A' produce presses, in scripted order.
  EXPECT_EQ(codes, (std::vector<u32>{200, '5', 'A'}));
  // The scan-code table is not used on release.
  EXPECT_TRUE(Log().Of(EventId_KeyReleased).empty());
}

TEST_F(Applet, TheTalkKeyAndAPhoneCallTakeTheForeground) {
  struct Seen {
    u32 time;
    bool foreground;
  };
  // The tick lambda captures nothing, so its results go into a static vector that is cleared first
  // because it outlives the test.
  static std::vector<Seen> s_seen;
  s_seen.clear();
  m_factory.configure = [](CShellTestApp& app) {
    app.m_onTick = [](CShellTestApp&) { s_seen.push_back({GetSystemTicks(), CApplet::IsForeground()}); };
  };
  // Talk pressed at 110 and released at 120; focus returns at 170; the phone status changes at
  // 220.
  ASSERT_TRUE(HostScriptKey(110, VK_F3, true));
  ASSERT_TRUE(HostScriptKey(120, VK_F3, false));
  ScriptMessage(170, WM_SETFOCUS);
  ASSERT_TRUE(HostScriptPhoneStatus(220, 0x10000));
  ASSERT_TRUE(HostScriptClose(260));
  EXPECT_EQ(RunProgram(), 0);

  // Returns the foreground flag seen by the tick at time t, failing the test when no tick ran
  // then.
  auto at = [](u32 t) {
    for (const Seen& s : s_seen) {
      if (s.time == t) return s.foreground;
    }
    ADD_FAILURE() << "no tick at " << t;
    return false;
  };
  // Foreground at 100, lost after the Talk release (150), back after the focus (200), lost after
  // the phone status change (250).
  EXPECT_TRUE(at(100));
  EXPECT_FALSE(at(150));  // Talk released
  EXPECT_TRUE(at(200));   // focus again
  EXPECT_FALSE(at(250));  // phone status changed
  EXPECT_EQ(Log().Of(EventId_KeyReleased).at(0).p1, KEYCODE_TALK);
}

TEST_F(Applet, PointerMessagesBecomeButtonAndMoveRecords) {
  // Each pointer message is scripted with x, y and the button flags; the last three send no flags.
  ASSERT_TRUE(HostScriptMouse(110, WM_LBUTTONDOWN, 10, 20, MK_LBUTTON));
  ASSERT_TRUE(HostScriptMouse(111, WM_MOUSEMOVE, 11, 21, MK_LBUTTON | MK_MBUTTON));
  ASSERT_TRUE(HostScriptMouse(112, WM_MOUSEMOVE, 12, 22, MK_RBUTTON | MK_SHIFT));
  ASSERT_TRUE(HostScriptMouse(113, WM_RBUTTONUP, 239, 319));
  ASSERT_TRUE(HostScriptMouse(114, WM_MBUTTONDBLCLK, 0, 0));
  ASSERT_TRUE(HostScriptMouse(115, WM_LBUTTONDBLCLK, 1, 2));
  ASSERT_TRUE(HostScriptClose(200));
  EXPECT_EQ(RunProgram(), 0);

  struct Expect {
    u32 id;
    u32 p1;
    u32 p2;
  };
  // p2 packs x in the low 16 bits and y in the high 16 bits; button records carry the button index
  // (left 0, right 1, middle 2) in p1, and moves carry the held buttons, left 1, right 2, middle
  // 4, while MK_SHIFT is dropped.
  const Expect expected[] = {
      {EventId_MouseButtonDown, 0, 10 | 20u << 16}, {EventId_MouseMove, 1 | 4, 11 | 21u << 16},
      {EventId_MouseMove, 2, 12 | 22u << 16},       {EventId_MouseButtonUp, 1, 239 | 319u << 16},
      {EventId_MouseButtonDoubleClick, 2, 0},       {EventId_MouseButtonDoubleClick, 0, 1 | 2u << 16},
  };
  // Only pointer records are gathered, so tilt and other records in between do not shift the
  // indices.
  std::vector<Record> got;
  for (const Record& r : Log().records) {
    if (r.eventId == EventId_MouseButtonDown || r.eventId == EventId_MouseButtonUp ||
        r.eventId == EventId_MouseButtonDoubleClick || r.eventId == EventId_MouseMove) {
      got.push_back(r);
    }
  }
  ASSERT_EQ(got.size(), std::size(expected));
  for (u32 i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].eventId, expected[i].id) << i;
    EXPECT_EQ(got[i].p1, expected[i].p1) << i;
    EXPECT_EQ(got[i].p2, expected[i].p2) << i;
  }
}

TEST_F(Applet, ScreenChangesAndHostNotificationsArePosted) {
  // The sizes are static so the capture-less tick lambda can store what the shell reported in the
  // last tick.
  static i32 s_width = 0;
  static i32 s_height = 0;
  m_factory.configure = [](CShellTestApp& app) {
    app.m_onTick = [](CShellTestApp&) {
      const CApplet_WinMobile* applet = static_cast<const CApplet_WinMobile*>(CApplet::GetInstance());
      s_width = applet->GetScreenWidth();
      s_height = applet->GetScreenHeight();
    };
  };
  // The screen-size change at 120 shows up at 150; the host notification at 170 and both setting
  // changes show up at 200.
  ASSERT_TRUE(HostScriptScreenSize(120, 320, 240));
  ScriptMessage(170, WM_APPLET_HOST_NOTIFY);
  // Setting changes other than 0x3002 say nothing about the screen.
  ScriptMessage(175, WM_SETTINGCHANGE, 0x3001);
  ScriptMessage(180, WM_SETTINGCHANGE, 0);
  ASSERT_TRUE(HostScriptClose(220));
  EXPECT_EQ(RunProgram(), 0);
  const std::vector<u32> changed = IdsOf(RecordsAt(Log(), 150), {EventId_Tilt});
  const std::vector<u32> expected = {EventId_DisplayChanged, EventId_LayoutChanged, EventId_Repaint};
  // Compares the first three ids, or fewer when the tick had fewer, so a short list fails the
  // comparison without reading past its end.
  EXPECT_EQ(std::vector<u32>(changed.begin(), changed.begin() + std::min<size_t>(3, changed.size())), expected);
  EXPECT_EQ(CountOf(RecordsAt(Log(), 200), EventId_HostNotify), 1u);
  // The setting changes at 175 and 180 post no display or layout records.
  EXPECT_EQ(CountOf(RecordsAt(Log(), 200), EventId_DisplayChanged), 0u);
  EXPECT_EQ(CountOf(RecordsAt(Log(), 200), EventId_LayoutChanged), 0u);
  EXPECT_EQ(s_width, 320);
  EXPECT_EQ(s_height, 240);
}

// The window is full-screen at the screen's size from the start, and again
// whenever it gets the focus; a move of the window gives the shell its new
// size.
TEST_F(Applet, TheWindowFillsTheScreenOnStartAndFocusAndTakesTheSizeItIsMovedTo) {
  struct Seen {
    u32 time;
    DWORD fullScreen;
    RECT client;
    i32 width;  // what the shell takes as the screen's size
    i32 height;
  };
  // Static and cleared for the same reason as in the Talk key test: the tick lambda captures
  // nothing.
  static std::vector<Seen> s_seen;
  s_seen.clear();
  m_factory.configure = [](CShellTestApp& app) {
    app.m_onTick = [](CShellTestApp&) {
      const CApplet_WinMobile* applet = static_cast<const CApplet_WinMobile*>(CApplet::GetInstance());
      HWND hwnd = CApplet::GetWindow();
      // Each tick stores its time, the window's full-screen state, its client rectangle and the
      // screen size the shell reports.
      Seen seen{GetSystemTicks(), HostFullScreenState(hwnd), {}, applet->GetScreenWidth(), applet->GetScreenHeight()};
      GetClientRect(hwnd, &seen.client);
      s_seen.push_back(seen);
      // At 150 the application shows the taskbar; at 200 it moves the window to 200 by 100.
      if (seen.time == 150) SHFullScreen(hwnd, SHFS_SHOWTASKBAR);
      if (seen.time == 200) MoveWindow(hwnd, 0, 0, 200, 100, TRUE);
    };
  };
  // The rows for 100 and 150 expect the host's real screen size, read here before the program
  // runs.
  const i32 width = GetSystemMetrics(SM_CXSCREEN);
  const i32 height = GetSystemMetrics(SM_CYSCREEN);
  // At 150 the shell reports 320 by 240 while the client rectangle keeps the size of the host's
  // screen.
  ASSERT_TRUE(HostScriptScreenSize(120, 320, 240));  // the window stays as it is
  // The focus at 170 makes the window full-screen again at 320 by 240, undoing the taskbar request
  // of 150, as the row for 200 shows.
  ScriptMessage(170, WM_SETFOCUS);
  ASSERT_TRUE(HostScriptClose(260));
  EXPECT_EQ(RunProgram(), 0);

  struct Want {
    u32 time;
    DWORD fullScreen;
    i32 clientWidth, clientHeight, width, height;
  } wants[] = {
      {100, 42, width, height, width, height},
      {150, 42, width, height, 320, 240},
      {200, 42, 320, 240, 320, 240},  // focus: full-screen again, at the screen's size
      {250, 42, 200, 100, 200, 100},  // moved
  };
  for (const Want& w : wants) {
    SCOPED_TRACE(w.time);
    // Finds the first tick stored at that time; the assertion stops this row when no tick ran
    // then.
    auto at = std::find_if(s_seen.begin(), s_seen.end(), [&](const Seen& s) { return s.time == w.time; });
    ASSERT_NE(at, s_seen.end());
    EXPECT_EQ(at->fullScreen, w.fullScreen);
    EXPECT_EQ(at->client.right - at->client.left, w.clientWidth);
    EXPECT_EQ(at->client.bottom - at->client.top, w.clientHeight);
    EXPECT_EQ(at->width, w.width);
    EXPECT_EQ(at->height, w.height);
  }
}

TEST_F(Applet, DestroyingTheWindowEndsTheLoop) {
  // The window is destroyed at 150, well before the scripted close at 400.
  ScriptMessage(150, WM_DESTROY);
  ASSERT_TRUE(HostScriptClose(400));
  EXPECT_EQ(RunProgram(), 0);
  const std::vector<Record> exits = Log().Of(EventId_AppExit);
  ASSERT_EQ(exits.size(), 1u);
  // Exactly one AppExit, handed over at 150, shows the loop ended at the destroy.
  EXPECT_EQ(exits[0].time, 150u);
}

TEST_F(Applet, WithoutPlatformDataTheEndKeyEndsTheLoop) {
  // The application is made without platform data, and no close is scripted, so only the End key
  // can end the run.
  m_factory.noPlatformData = true;
  ASSERT_TRUE(HostScriptKey(110, VK_F4, true));
  ASSERT_TRUE(HostScriptKey(120, VK_F4, false));
  EXPECT_EQ(RunProgram(), 0);
  // With no platform data no exit request is counted, yet the End key release at 120 still ends
  // the loop with AppExit as the last record.
  EXPECT_EQ(Log().exitRequests, 0u);
  const std::vector<Record> exits = Log().Of(EventId_AppExit);
  ASSERT_EQ(exits.size(), 1u);
  EXPECT_EQ(exits[0].time, 120u);
  EXPECT_EQ(Log().Ids({EventId_Tilt}).back(), EventId_AppExit);
}

// ---------------------------------------------------------------------------
// Start-up

TEST_F(Applet, ASecondInstanceInTheSameProgramBringsTheFirstForwardAndEndsWith0) {
  // Static so the capture-less handler can store the status of the nested run, reset because it
  // outlives the test.
  static int s_nested = -1;
  s_nested = -1;
  m_factory.configure = [](CShellTestApp& app) {
    app.m_onEvent = [](CShellTestApp&, u32 id, u32, u32) {
      // Starts the program again from inside the first instance's AppStart handler.
      if (id == EventId_AppStart) s_nested = AppletTest::RunProgram();
    };
  };
  ASSERT_TRUE(HostScriptClose(200));
  EXPECT_EQ(RunProgram(), 0);
  EXPECT_EQ(s_nested, 0);
  // The nested run makes no second application and shows no message box.
  EXPECT_EQ(m_factory.created, 1u);
  EXPECT_TRUE(HostMessageBoxes().empty());
}

#ifdef SV_SHELL_APP_PATH
TEST_F(Applet, ASecondProgramInstanceAsksTheFirstToComeForwardAndEndsWith0) {
  static int s_status = -1;
  static std::string s_command;
  s_status = -1;
  // Runs the built shell program as a separate process with the fixture's directory as its runtime
  // directory and the headless host, discarding its output.
  s_command = "XDG_RUNTIME_DIR='" + m_dir + "' STRUMVALE_HOST=headless '" SV_SHELL_APP_PATH "' >/dev/null 2>&1";
  m_factory.configure = [](CShellTestApp& app) {
    app.m_onEvent = [](CShellTestApp&, u32 id, u32, u32) {
      // std::system returns a wait status, which WIFEXITED and WEXITSTATUS unpack below.
      if (id == EventId_AppStart) s_status = std::system(s_command.c_str());
    };
  };
  ASSERT_TRUE(HostScriptClose(200));
  EXPECT_EQ(RunProgram(), 0);
  ASSERT_TRUE(WIFEXITED(s_status)) << s_status;
  EXPECT_EQ(WEXITSTATUS(s_status), 0);
  // The second process asked the running host to raise the first at least once.
  EXPECT_GE(HostRaiseRequests(), 1u);
}
#endif

// One start-up failure: whether the window class is taken beforehand, whether the factory fails,
// the application's init result, and whether init and a message box are expected.
struct StartupFailure {
  const char* name;
  bool registerClassFirst;
  bool factoryFails;
  i32 initResult;
  bool expectInit;
  bool expectMessageBox;
};

class AppletStartup : public AppletTest, public ::testing::WithParamInterface<StartupFailure> {};

// Each case ends RunProgram with 1 and no records: a taken class shows a message box before init,
// a failing factory creates no application, and an init returning 3 fails after init ran.
TEST_P(AppletStartup, FailsWithExitCode1AndTearsDown) {
  const StartupFailure& c = GetParam();
  if (c.registerClassFirst) {
    // Registers the shell's own class name first so the shell's registration fails.
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = kAppletWindowName;
    ASSERT_NE(RegisterClassW(&wc), 0);
  }
  m_factory.fail = c.factoryFails;
  const i32 initResult = c.initResult;
  // initResult is copied into the lambda because the case reference is not kept by the factory.
  m_factory.configure = [initResult](CShellTestApp& app) { app.m_initResult = initResult; };

  EXPECT_EQ(RunProgram(), 1);
  const ShellTestLog& log = Log();
  EXPECT_EQ(log.initCalled, c.expectInit);
  EXPECT_TRUE(log.records.empty());
  // Shutdown and deletion happen only when the factory made an application, which is the InitFails
  // case.
  EXPECT_EQ(log.shutdownCalled, m_factory.created > 0);
  EXPECT_EQ(log.deleted, m_factory.created > 0);
  const std::vector<HostMessageBox> boxes = HostMessageBoxes();
  if (c.expectMessageBox) {
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Error Registering wndClass");
    EXPECT_EQ(boxes[0].caption, "Strumvale 5");
    EXPECT_EQ(boxes[0].type, 16u);
  } else {
    EXPECT_TRUE(boxes.empty());
    // The class was unregistered again: the program can start anew.
    EXPECT_EQ(FindWindowW(kAppletWindowName, kAppletWindowName), nullptr);
  }
  EXPECT_EQ(CApplet::GetInstance(), nullptr);
  EXPECT_EQ(CCore::GetInstance(), nullptr);
  EXPECT_EQ(CApp::GetInstance(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Cases, AppletStartup,
                         ::testing::Values(StartupFailure{"ClassTaken", true, false, 0, false, true},
                                           StartupFailure{"NoApplication", false, true, 0, false, false},
                                           StartupFailure{"InitFails", false, false, 3, true, false}),
                         [](const ::testing::TestParamInfo<StartupFailure>& info) {
                           return std::string(info.param.name);
                         });

// ---------------------------------------------------------------------------
// The applet without its loop

TEST_F(Applet, ATickMessageAfterTheTimerStoppedIsIgnored) {
  // The applet is driven by hand here, without RunProgram's loop.
  ShellTestLog log;
  CShellTestApp app(&log);
  CApplet_WinMobile applet(GetModuleHandleW(nullptr));
  applet.SetApplication(&app, &app);
  EXPECT_FALSE(applet.IsTimerRunning());
  // A tick message is still reported as handled while the timer is stopped, but no tick runs.
  EXPECT_TRUE(applet.HandleWindowMessage(nullptr, WM_APPLET_TICK, 0, 0));
  EXPECT_TRUE(log.tickTimes.empty());

  applet.StartTimer();
  EXPECT_TRUE(applet.IsTimerRunning());
  EXPECT_TRUE(applet.HandleWindowMessage(nullptr, WM_APPLET_TICK, 0, 0));
  EXPECT_EQ(log.tickTimes.size(), 1u);
  // Handling a tick leaves the timer running for the next one.
  EXPECT_TRUE(applet.IsTimerRunning()) << "re-armed after the tick";
  applet.StopTimer();
  EXPECT_FALSE(applet.IsTimerRunning());
  EXPECT_TRUE(applet.HandleWindowMessage(nullptr, WM_APPLET_TICK, 0, 0));
  EXPECT_EQ(log.tickTimes.size(), 1u);
  // Detaches the application before the applet is destroyed at the end of the scope.
  applet.SetApplication(nullptr, nullptr);
}

TEST_F(Applet, WithoutAnApplicationATickKeepsTheRecords) {
  CApplet_WinMobile applet(GetModuleHandleW(nullptr));
  // CApplet::PostEvent reaches the queue of the applet just made; the count of 1 below shows it.
  CApplet::PostEvent(EventId_Repaint, 0, 0);
  // With no application attached the tick keeps the record in the queue.
  applet.Tick();
  EXPECT_EQ(applet.GetEventQueue().GetCount(), 1u);

  ShellTestLog log;
  CShellTestApp app(&log);
  applet.SetApplication(&app, &app);
  applet.Tick();
  // Once the application is attached the next tick empties the queue and hands over the kept
  // repaint.
  EXPECT_EQ(applet.GetEventQueue().GetCount(), 0u);
  EXPECT_EQ(log.Ids({EventId_Tilt}), (std::vector<u32>{EventId_Repaint}));
  applet.SetApplication(nullptr, nullptr);
}

}  // namespace
