// Scripted input, power and phone notifications, the single-instance lock and
// the device services of the host layer.
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <thread>

#include "HostTestUtil.h"

namespace {

// kTick is what the scripted timers post to the window; kPhone is the message the phone-status
// watch is registered with, and the second watch below uses kPhone + 1.
constexpr UINT kTick = WM_USER + 1;
constexpr UINT kPhone = WM_USER + 2;

// Has the callback signature timeSetEvent takes; the user value carries the window handle, cast
// back here, so one plain function serves any window.
void PostTick(UINT, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR) {
  PostMessageW(reinterpret_cast<HWND>(user), kTick, 0, 0);
}

using HostScript = HostTest;

// Window messages the procedure saw, each with the time it arrived.
struct Seen {
  // With time, the virtual tick at which the procedure ran, a list of these pins both the order
  // and the timing of each message.
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;
  // All four fields must match, so EXPECT_EQ on two vectors fails on a wrong time as well as on a
  // wrong parameter or order.
  bool operator==(const Seen& o) const {
    return msg == o.msg && wParam == o.wParam && lParam == o.lParam && time == o.time;
  }
};

// Copies the harness's record of procedure calls, dropping the listed kinds, which these tests do
// not count or time.
std::vector<Seen> SeenExcept(std::initializer_list<UINT> skip) {
  std::vector<Seen> out;
  for (const ProcCall& c : g_calls) {
    if (std::find(skip.begin(), skip.end(), c.msg) != skip.end()) continue;
    out.push_back({c.msg, c.wParam, c.lParam, c.time});
  }
  return out;
}

// The tick re-arms itself every 50 ms, so ticks fall at 50, 100, 150 and 200. At 200 both mouse
// events come before the tick. The quit at 230 ends the run before the tick due at 250.
TEST_F(HostScript, InputArrivesAtItsVirtualTimeBeforeTicksOfTheSameTime) {
  ASSERT_NE(Register(), 0);
  HWND w = Create(u"Test Class", WS_VISIBLE);
  ASSERT_NE(w, nullptr);
  // Each kTick arms the next one-shot timer, 50 ms after the tick in virtual time; returning true
  // marks the message handled.
  g_handler = [](HWND h, UINT m, WPARAM, LPARAM, LRESULT*) {
    if (m != kTick) return false;
    timeSetEvent(50, 0, PostTick, reinterpret_cast<DWORD_PTR>(h), TIME_ONESHOT);
    return true;
  };
  timeSetEvent(50, 0, PostTick, reinterpret_cast<DWORD_PTR>(w), TIME_ONESHOT);
  ASSERT_TRUE(HostScriptKey(120, VK_RETURN, true));
  // The fourth argument marks a repeat, which sets bit 30 of lParam; the key-up at 180 carries
  // bits 31 and 30, giving 0xC0000001.
  ASSERT_TRUE(HostScriptKey(140, VK_RETURN, true, true));
  ASSERT_TRUE(HostScriptKey(180, VK_RETURN, false));
  ASSERT_TRUE(HostScriptMouse(200, WM_LBUTTONDOWN, 10, 20, MK_LBUTTON));
  // Out-of-range coordinates are clamped: -5 becomes 0 and 70000 becomes 65535, as the expected
  // list shows.
  ASSERT_TRUE(HostScriptMouse(200, WM_LBUTTONUP, -5, 70000));
  ASSERT_TRUE(HostScriptQuit(230));
  EXPECT_FALSE(HostScriptMouse(10, WM_KEYDOWN, 0, 0)) << "not a pointer message";
  // Six events are queued: three keys, two pointer events and the quit; the refused line adds
  // nothing.
  EXPECT_EQ(HostScriptPending(), 6u);
  // Clears what window creation produced, so only the run's messages are compared.
  g_calls.clear();
  RunLoop();

  const std::vector<Seen> expected = {
      {kTick, 0, 0, 50},
      {kTick, 0, 0, 100},
      {WM_KEYDOWN, VK_RETURN, 0x00000001, 120},
      {WM_KEYDOWN, VK_RETURN, 0x40000001, 140},  // repeat: bit 30
      {kTick, 0, 0, 150},
      {WM_KEYUP, VK_RETURN, static_cast<LPARAM>(0xC0000001u), 180},
      {WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 20), 200},
      {WM_LBUTTONUP, 0, MAKELPARAM(0, 65535), 200},  // clamped
      {kTick, 0, 0, 200},
  };
  // WM_CHAR is left out as well, since key presses may also yield characters that this list does
  // not pin.
  EXPECT_EQ(SeenExcept({WM_CHAR, WM_PAINT}), expected);
  EXPECT_EQ(HostScriptPending(), 0u);
  // The virtual clock stops at the quit's time, not at the next tick's.
  EXPECT_EQ(GetTickCount(), 230u);
}

// A deactivation gives WM_ACTIVATE with WA_INACTIVE and then WM_KILLFOCUS; an activation gives
// WM_ACTIVATE and then WM_SETFOCUS; the handler turns the scripted close into a quit with code 3.
TEST_F(HostScript, ActivationCloseAndQuitFromTheScript) {
  ASSERT_NE(Register(), 0);
  HWND w = Create(u"Test Class", WS_VISIBLE);
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(HostScriptActivate(10, false));
  ASSERT_TRUE(HostScriptActivate(10, false));  // already inactive: nothing
  ASSERT_TRUE(HostScriptActivate(20, true));
  ASSERT_TRUE(HostScriptClose(30));
  g_handler = [](HWND, UINT m, WPARAM, LPARAM, LRESULT*) {
    if (m != WM_CLOSE) return false;
    PostQuitMessage(3);
    return true;
  };
  g_calls.clear();
  // RunLoop returns the code passed to PostQuitMessage.
  EXPECT_EQ(RunLoop(), 3);
  const std::vector<Seen> seen = SeenExcept({WM_PAINT});
  // Five messages: two pairs of focus messages and the close; the repeated deactivation adds none.
  ASSERT_EQ(seen.size(), 5u);
  EXPECT_EQ(seen[0].msg, WM_ACTIVATE);
  EXPECT_EQ(LOWORD(seen[0].wParam), WA_INACTIVE);
  EXPECT_EQ(seen[0].time, 10u);
  EXPECT_EQ(seen[1].msg, WM_KILLFOCUS);
  EXPECT_EQ(seen[2].msg, WM_ACTIVATE);
  EXPECT_EQ(LOWORD(seen[2].wParam), WA_ACTIVE);
  EXPECT_EQ(seen[2].time, 20u);
  EXPECT_EQ(seen[3].msg, WM_SETFOCUS);
  EXPECT_EQ(seen[4].msg, WM_CLOSE);
  EXPECT_EQ(seen[4].time, 30u);
}

// No window exists, so both events have no target; each is counted as dropped, and the loop ends
// with nothing pending.
TEST_F(HostScript, EventsWithoutAWindowAreDropped) {
  ASSERT_TRUE(HostScriptKey(5, 'A', true));
  ASSERT_TRUE(HostScriptClose(6));
  RunLoop();
  EXPECT_EQ(HostScriptDropped(), 2u);
  EXPECT_TRUE(HostEndedIdle());
}

TEST_F(HostScript, TheTextFormAddsEventsOrReportsTheBadLine) {
  ASSERT_NE(Register(), 0);
  HWND w = Create(u"Test Class", WS_VISIBLE);
  ASSERT_NE(w, nullptr);
  u32 bad = 99;
  EXPECT_FALSE(HostScriptLoad("10 key 13 down\n20 key 13 sideways\n", &bad));
  EXPECT_EQ(bad, 2u);
  EXPECT_EQ(HostScriptPending(), 0u) << "nothing of a bad script is added";
  const char* badLines[] = {"key 13 down", "10 key", "10 mouse 256 1 2", "10 screen 0 320", "-5 close",
                            "10 quit x",   "ticks",  "ticks 3 stop",     "10 fly",          "10 message 1 2"};
  for (const char* line : badLines) {
    EXPECT_FALSE(HostScriptLoad(line, &bad)) << line;
    EXPECT_EQ(bad, 1u) << line;
  }

  // Text after # and blank lines are ignored. Numbers may be decimal or 0x hex: 0x26 and 38 are
  // the same key. 513 is 0x201, WM_LBUTTONDOWN, and 0x401 is WM_USER + 1.
  const std::string script =
      "# a short run\n"
      "10 key 0x26 down   # up arrow\n"
      "15 key 38 up\n"
      "20 mouse 513 5 6 1\n"
      "25 message 0x401 7 8\n"
      "30 deactivate\n"
      "40 activate\n"
      "\n"
      "50 screen 320 240\n"
      "60 quit 4\n";
  ASSERT_TRUE(HostScriptLoad(script, &bad));
  EXPECT_EQ(bad, 0u);
  // Eight events; the comment line and the blank line add none.
  EXPECT_EQ(HostScriptPending(), 8u);
  g_calls.clear();
  EXPECT_EQ(RunLoop(), 4);
  // Eight events give nine messages: each activation change gives two, the screen change gives
  // WM_SETTINGCHANGE, and the quit gives none.
  const std::vector<UINT> expected = {WM_KEYDOWN,   WM_KEYUP,    WM_LBUTTONDOWN, WM_USER + 1,     WM_ACTIVATE,
                                      WM_KILLFOCUS, WM_ACTIVATE, WM_SETFOCUS,    WM_SETTINGCHANGE};
  const std::vector<Seen> seen = SeenExcept({WM_PAINT});
  std::vector<UINT> msgs;
  for (const Seen& s : seen) msgs.push_back(s.msg);
  EXPECT_EQ(msgs, expected);
  EXPECT_EQ(seen[2].lParam, MAKELPARAM(5, 6));
  // A scripted screen change updates the metrics and arrives as WM_SETTINGCHANGE with
  // SETTINGCHANGE_RESET.
  EXPECT_EQ(seen[8].wParam, SETTINGCHANGE_RESET);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 320);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 240);
}

TEST_F(HostScript, AScriptFileSetsTheTickLimit) {
  const std::string path = m_dir + "/run.txt";
  FILE* f = std::fopen(path.c_str(), "w");
  ASSERT_NE(f, nullptr);
  // A ticks line takes no time; this one stops the run after two timer ticks.
  std::fputs("ticks 2 quit\n", f);
  std::fclose(f);
  ASSERT_TRUE(HostScriptLoadFile(path));
  // A file that cannot be opened reports failure.
  EXPECT_FALSE(HostScriptLoadFile(m_dir + "/missing.txt"));
  int fired = 0;
  // A captureless lambda is needed to convert to the callback pointer, so the counter is reached
  // through a static.
  static int* s_fired = nullptr;
  s_fired = &fired;
  timeSetEvent(
      25, 0, [](UINT, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR) { ++*s_fired; }, 0, TIME_PERIODIC);
  RunLoop();
  // A 25 ms periodic timer, stopped after two ticks, leaves the clock at 50.
  EXPECT_EQ(fired, 2);
  EXPECT_EQ(GetTickCount(), 50u);
}

// ---------------------------------------------------------------------------
// Power notifications

using HostPower = HostTest;

// cbMaxMessage of 1024 matches the read buffer below. dwMaxMessages of 0 sets no limit of 2 as in
// the next test.
MSGQUEUEOPTIONS PowerQueueOptions() {
  MSGQUEUEOPTIONS o{};
  o.dwSize = sizeof(MSGQUEUEOPTIONS);
  o.dwFlags = 0;
  o.dwMaxMessages = 0;
  o.cbMaxMessage = 1024;
  o.bReadAccess = TRUE;
  return o;
}

// Builds the word from little-endian bytes one at a time, so it holds on any host byte order and
// any alignment.
u32 ReadWord(const u8* p) {
  return static_cast<u32>(p[0]) | static_cast<u32>(p[1]) << 8 | static_cast<u32>(p[2]) << 16 |
         static_cast<u32>(p[3]) << 24;
}

TEST_F(HostPower, RecordsReachTheQueueAtTheirTime) {
  // Five 4-byte fields, as the device structure is laid out.
  EXPECT_EQ(sizeof(MSGQUEUEOPTIONS), 20u);
  MSGQUEUEOPTIONS o = PowerQueueOptions();
  HANDLE q = CreateMsgQueue(u"m_powerMsgQueue", &o);
  ASSERT_NE(q, nullptr);
  // Only PBT_TRANSITION is asked for, so the PBT_POWERINFOCHANGE record scripted at 10 must not
  // arrive.
  HANDLE n = RequestPowerNotifications(q, PBT_TRANSITION);
  ASSERT_NE(n, nullptr);

  u8 buffer[1024];
  DWORD read = 0, flags = 7;
  // An empty queue with a zero timeout fails with ERROR_TIMEOUT instead of blocking.
  EXPECT_FALSE(ReadMsgQueue(q, buffer, sizeof(buffer), &read, 0, &flags));
  EXPECT_EQ(GetLastError(), ERROR_TIMEOUT);

  ASSERT_TRUE(HostScriptPower(10, POWER_STATE_UNATTENDED));
  ASSERT_TRUE(HostScriptPower(10, POWER_STATE_ON, PBT_POWERINFOCHANGE));  // not asked for
  ASSERT_TRUE(HostScriptPower(20, POWER_STATE_ON));
  MSG msg{};
  // Scripted records are not delivered until the loop reaches their time, so neither the message
  // queue nor the power queue has anything yet.
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_FALSE(ReadMsgQueue(q, buffer, sizeof(buffer), &read, 0, &flags)) << "nothing before its time";
  RunLoop();  // runs to the last scripted event and ends

  ASSERT_TRUE(ReadMsgQueue(q, buffer, sizeof(buffer), &read, 0, &flags));
  // A record is the kind, then the flags, then a length word; the whole read is 12 bytes plus that
  // length.
  ASSERT_GE(read, 12u);
  EXPECT_EQ(ReadWord(buffer), PBT_TRANSITION);
  EXPECT_EQ(ReadWord(buffer + 4), POWER_STATE_UNATTENDED) << "the flags are bytes 4 to 7";
  EXPECT_EQ(read, 12u + ReadWord(buffer + 8));
  // The flags output is overwritten with 0, replacing the 7 set before.
  EXPECT_EQ(flags, 0u);

  // Too small a buffer leaves the record queued.
  EXPECT_FALSE(ReadMsgQueue(q, buffer, 8, &read, 0, &flags));
  // The failed read left the next record queued: the one scripted at 20 with POWER_STATE_ON.
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  ASSERT_TRUE(ReadMsgQueue(q, buffer, sizeof(buffer), &read, 0, &flags));
  EXPECT_EQ(ReadWord(buffer + 4), POWER_STATE_ON);
  // Only two records arrived; the unrequested kind was filtered.
  EXPECT_FALSE(ReadMsgQueue(q, buffer, sizeof(buffer), &read, 0, &flags));

  // Closing the queue first, then stopping, as the program's teardown does.
  EXPECT_TRUE(CloseMsgQueue(q));
  // Stopping still succeeds after its queue is closed. A second stop, a second close, and a read
  // on the closed handle all fail.
  EXPECT_TRUE(StopPowerNotifications(n));
  EXPECT_FALSE(StopPowerNotifications(n));
  EXPECT_FALSE(CloseMsgQueue(q));
  EXPECT_FALSE(ReadMsgQueue(q, buffer, sizeof(buffer), &read, 0, &flags));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST_F(HostPower, QueueLimitsAndBadOptions) {
  MSGQUEUEOPTIONS o = PowerQueueOptions();
  // With room for two, the third record, scripted at 3 while no one reads, is not kept.
  o.dwMaxMessages = 2;
  HANDLE q = CreateMsgQueue(nullptr, &o);
  ASSERT_NE(q, nullptr);
  ASSERT_NE(RequestPowerNotifications(q, POWER_NOTIFY_ALL), nullptr);
  for (u32 i = 0; i < 3; ++i) ASSERT_TRUE(HostScriptPower(1 + i, POWER_STATE_ON));
  RunLoop();
  u8 buffer[64];
  DWORD read = 0;
  // A null flags pointer is accepted.
  EXPECT_TRUE(ReadMsgQueue(q, buffer, sizeof(buffer), &read, 0, nullptr));
  EXPECT_TRUE(ReadMsgQueue(q, buffer, sizeof(buffer), &read, 0, nullptr));
  EXPECT_FALSE(ReadMsgQueue(q, buffer, sizeof(buffer), &read, 0, nullptr)) << "the third did not fit";

  MSGQUEUEOPTIONS bad = PowerQueueOptions();
  // A size other than the 20-byte structure's is refused, as are zero cbMaxMessage, null options
  // and a null queue handle.
  bad.dwSize = 16;
  EXPECT_EQ(CreateMsgQueue(nullptr, &bad), nullptr);
  bad = PowerQueueOptions();
  bad.cbMaxMessage = 0;
  EXPECT_EQ(CreateMsgQueue(nullptr, &bad), nullptr);
  EXPECT_EQ(CreateMsgQueue(nullptr, nullptr), nullptr);
  EXPECT_EQ(RequestPowerNotifications(nullptr, PBT_TRANSITION), nullptr);
}

// ---------------------------------------------------------------------------
// Phone state

using HostPhone = HostTest;

TEST_F(HostPhone, StatusChangesArePostedToTheWatchingWindow) {
  ASSERT_NE(Register(), 0);
  HWND w = Create();
  ASSERT_NE(w, nullptr);
  HREGNOTIFY n = nullptr;
  ASSERT_EQ(
      RegistryNotifyWindow(HKEY_LOCAL_MACHINE, u"System\\State\\Phone", u"Status", w, kPhone, 0, nullptr, &n),
      S_OK);
  ASSERT_NE(n, nullptr);
  HREGNOTIFY other = nullptr;
  // The key path and value name are matched without regard to case, so both watches fire; 77 is
  // passed back as lParam.
  ASSERT_EQ(RegistryNotifyWindow(HKEY_LOCAL_MACHINE, u"SYSTEM\\STATE\\PHONE", u"status", w, kPhone + 1, 77,
                                 nullptr, &other),
            S_OK);
  ASSERT_TRUE(HostScriptPhoneStatus(10, 0x10000));
  // 0x10000 again at 20 posts nothing, since a message is posted only when the status changes.
  ASSERT_TRUE(HostScriptPhoneStatus(20, 0x10000));  // unchanged: no message
  ASSERT_TRUE(HostScriptPhoneStatus(30, 0));
  g_calls.clear();
  RunLoop();
  const std::vector<Seen> expected = {
      {kPhone, 0x10000, 0, 10}, {kPhone + 1, 0x10000, 77, 10}, {kPhone, 0, 0, 30}, {kPhone + 1, 0, 77, 30}};
  EXPECT_EQ(SeenExcept({}), expected);

  EXPECT_EQ(RegistryCloseNotification(n), S_OK);
  EXPECT_EQ(RegistryCloseNotification(n), E_INVALIDARG);
  // The last run ended at 30, so this status lands at 40, matching the expected time; only the
  // still-open watch sees it.
  ASSERT_TRUE(HostScriptPhoneStatus(GetTickCount() + 10, 0x10000));
  g_calls.clear();
  RunLoop();
  EXPECT_EQ(SeenExcept({}), (std::vector<Seen>{{kPhone + 1, 0x10000, 77, 40}}));

  NOTIFICATIONCONDITION cond{};
  // A non-null condition returns E_NOTIMPL; a null window gives E_INVALIDARG.
  EXPECT_EQ(
      RegistryNotifyWindow(HKEY_LOCAL_MACHINE, u"System\\State\\Phone", u"Status", w, kPhone, 0, &cond, &n),
      E_NOTIMPL);
  EXPECT_EQ(RegistryNotifyWindow(HKEY_LOCAL_MACHINE, u"System\\State\\Phone", u"Status", nullptr, kPhone, 0,
                                 nullptr, &n),
            E_INVALIDARG);
}

// ---------------------------------------------------------------------------
// Single instance

using HostInstance = HostTest;

// Runs fn in a child process with a fresh host on the same lock folder;
// returns the child's exit code.
int InChild(const std::string& dir, int (*fn)()) {
  // Flushes stdio before fork so buffered output is not written by both processes. The child drops
  // the inherited host, starts a headless one on the same runtime folder, and leaves by _exit.
  // This skips exit handlers and the test framework's teardown copied from the parent. 90 marks a
  // failed start; -1 means the fork failed or the child did not exit normally.
  fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    HostShutdown();
    HostConfig c;
    c.backend = HostBackend::Headless;
    c.runtimeDir = dir;
    if (!HostInit(c)) _exit(90);
    const int code = fn();
    HostShutdown();
    _exit(code);
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// What the program's entry does: 0 "found and raised", 1 "not found".
int SecondStart() {
  HWND other = FindWindowW(u"Strumvale 5", u"Strumvale 5");
  if (other == nullptr) return 1;
  // 2 means the window was found but could not be raised.
  return SetForegroundWindow(other) ? 0 : 2;
}

TEST_F(HostInstance, ASecondStartFindsTheFirstUntilItsWindowIsGone) {
  ASSERT_EQ(InChild(m_dir, SecondStart), 1) << "nobody runs yet";

  ASSERT_NE(Register(u"Strumvale 5"), 0);
  HWND w = Create(u"Strumvale 5", WS_VISIBLE, u"Strumvale 5");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(FindWindowW(u"Strumvale 5", u"Strumvale 5"), w) << "this program's own window";
  // Title matching ignores case, and a null class matches any class.
  EXPECT_EQ(FindWindowW(nullptr, u"strumvale 5"), w);
  EXPECT_EQ(FindWindowW(u"Strumvale 5", u"Other Title"), nullptr);

  EXPECT_EQ(InChild(m_dir, SecondStart), 0) << "the second start finds the first and asks it to raise";
  MSG msg{};
  // Peeking lets the host take in the child's raise request; a second peek does not count it
  // again.
  PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
  EXPECT_EQ(HostRaiseRequests(), 1u);
  PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
  EXPECT_EQ(HostRaiseRequests(), 1u) << "a request is counted once";

  ASSERT_TRUE(DestroyWindow(w));
  // Destroying the window let the child's search come back empty.
  EXPECT_EQ(InChild(m_dir, SecondStart), 1) << "the lock went with the window";
}

// ---------------------------------------------------------------------------
// Device services

using HostServices = HostTest;

TEST_F(HostServices, LanguageComesFromTheLocaleEnvironment) {
  struct Case {
    const char* lcAll;
    const char* lcMessages;
    const char* lang;
    const char* expected;
  };
  // LC_ALL wins over LC_MESSAGES, which wins over LANG; an empty LC_ALL counts as unset. Encoding
  // and @ suffixes are ignored. An unlisted xx_YY gives XXY; C, POSIX and unset give ENU.
  const Case cases[] = {
      {nullptr, nullptr, "en_US.UTF-8", "ENU"}, {nullptr, nullptr, "en_GB.UTF-8", "ENG"},
      {nullptr, nullptr, "de_DE.UTF-8", "DEU"}, {nullptr, nullptr, "de_AT", "DEA"},
      {nullptr, nullptr, "fr_CA.UTF-8", "FRC"}, {nullptr, nullptr, "fr_FR@euro", "FRA"},
      {nullptr, nullptr, "es_ES.UTF-8", "ESN"}, {nullptr, nullptr, "pt_PT.UTF-8", "PTG"},
      {nullptr, nullptr, "pt_BR.UTF-8", "PTB"}, {nullptr, nullptr, "sv", "SVE"},
      {nullptr, nullptr, "xx_YY.UTF-8", "XXY"}, {nullptr, nullptr, "C.UTF-8", "ENU"},
      {nullptr, nullptr, "POSIX", "ENU"},       {nullptr, nullptr, nullptr, "ENU"},
      {"it_IT.UTF-8", "de_DE", "en_US", "ITA"}, {"", "de_DE", "en_US", "DEU"},
  };
  for (const Case& c : cases) {
    ScopedEnv a("LC_ALL", c.lcAll);
    ScopedEnv m("LC_MESSAGES", c.lcMessages);
    ScopedEnv l("LANG", c.lang);
    WCHAR name[10] = {};
    // On success the count includes the terminator: "ENU" returns 4.
    const int n = GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SABBREVLANGNAME, name, 10);
    std::string got;
    // Narrows each UTF-16 unit to char, enough for these ASCII codes.
    for (int i = 0; name[i] != 0 && i < 10; ++i) got.push_back(static_cast<char>(name[i]));
    EXPECT_EQ(got, c.expected) << (c.lang != nullptr ? c.lang : "(unset)");
    EXPECT_EQ(n, static_cast<int>(got.size()) + 1);
  }
  ScopedEnv a("LC_ALL", "en_US.UTF-8");
  // A null buffer with size 0 asks for the size needed: three letters plus the terminator.
  EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SABBREVLANGNAME, nullptr, 0), 4) << "the size needed";
  WCHAR small[3];
  // Three slots cannot hold four; the call returns 0 and sets ERROR_INSUFFICIENT_BUFFER.
  EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SABBREVLANGNAME, small, 3), 0);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  WCHAR buf[10];
  EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, 0x59, buf, 10), 0) << "other items are not supplied";
}

TEST_F(HostServices, ShellExecuteIsRefusedHeadlessAndForAnythingButWebLinks) {
  SHELLEXECUTEINFO info{};
  info.cbSize = SHELLEXECUTEINFO_SIZE_DEVICE;
  info.lpVerb = u"open";
  info.lpFile = u"https://example.invalid/strumvale";
  info.lpParameters = u"";
  info.nShow = 1;
  // The test host is headless, so even a valid web link fails with ERROR_NOT_SUPPORTED.
  EXPECT_FALSE(ShellExecuteEx(&info));
  EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);

  const char16_t* refused[] = {u"file:///etc/passwd",    u"/bin/sh", u"", u"http://", u"javascript:alert(1)",
                               u"https://a.example/\nrm"};
  // Target checks come before the headless refusal: these report ERROR_NO_ASSOCIATION, not
  // ERROR_NOT_SUPPORTED. A newline inside a link also refuses it.
  for (const char16_t* file : refused) {
    info.lpFile = file;
    EXPECT_FALSE(ShellExecuteEx(&info));
    EXPECT_EQ(GetLastError(), ERROR_NO_ASSOCIATION);
  }
  info.lpFile = u"https://example.invalid/";
  // Only the open verb is accepted; a cbSize of 12 gives ERROR_INVALID_PARAMETER, and a null
  // pointer fails.
  info.lpVerb = u"edit";
  EXPECT_FALSE(ShellExecuteEx(&info));
  EXPECT_EQ(GetLastError(), ERROR_NO_ASSOCIATION);
  info.cbSize = 12;
  EXPECT_FALSE(ShellExecuteEx(&info));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(ShellExecuteEx(nullptr));
}

TEST_F(HostServices, MessageBoxesAreRecorded) {
  // No box is shown: a plain box returns IDOK and a yes/no box IDYES, and each is recorded. The
  // caption and text are kept as narrow strings, and the type is kept as passed: MB_ICONERROR is
  // 16.
  EXPECT_EQ(MessageBoxW(nullptr, u"Error Registering wndClass", u"Strumvale 5", MB_ICONERROR), IDOK);
  EXPECT_EQ(MessageBoxW(nullptr, u"Sure?", u"Q", MB_YESNO), IDYES);
  const std::vector<HostMessageBox> boxes = HostMessageBoxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].caption, "Strumvale 5");
  EXPECT_EQ(boxes[0].text, "Error Registering wndClass");
  EXPECT_EQ(boxes[0].type, 16u);
  EXPECT_EQ(boxes[1].text, "Sure?");
}

TEST_F(HostServices, DeviceQueries) {
  // The default display: the 480 x 640 the game is made for.
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 480);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 640);
  // An index not supplied returns 0.
  EXPECT_EQ(GetSystemMetrics(99), 0);

  // 276 bytes: five DWORDs (20) plus 128 WCHARs (256).
  EXPECT_EQ(sizeof(OSVERSIONINFOW), 276u);
  OSVERSIONINFOW v{};
  EXPECT_FALSE(GetVersionExW(&v)) << "the size must be set";
  v.dwOSVersionInfoSize = sizeof(v);
  ASSERT_TRUE(GetVersionExW(&v));
  utsname u{};
  ASSERT_EQ(uname(&u), 0);
  unsigned major = 0, minor = 0;
  // The major and minor numbers come from the kernel release that uname reports.
  ASSERT_EQ(std::sscanf(u.release, "%u.%u", &major, &minor), 2) << u.release;
  EXPECT_EQ(v.dwMajorVersion, major);
  EXPECT_EQ(v.dwMinorVersion, minor);
  EXPECT_EQ(v.dwPlatformId, VER_PLATFORM_WIN32_CE);

  WCHAR type[30] = {};
  // The size is in bytes: 60 is the buffer's 30 WCHARs. 10 bytes cannot hold "SmartPhone" and its
  // terminator, and other actions are refused.
  ASSERT_TRUE(SystemParametersInfoW(SPI_GETPLATFORMTYPE, 60, type, 0));
  EXPECT_EQ(std::u16string(type), u"SmartPhone");
  EXPECT_FALSE(SystemParametersInfoW(SPI_GETPLATFORMTYPE, 10, type, 0));
  EXPECT_FALSE(SystemParametersInfoW(1, 60, type, 0));

  EXPECT_TRUE(AllKeys(TRUE));
  EXPECT_TRUE(AllKeys(FALSE));
  EXPECT_TRUE(SHInitExtraControls());
  EXPECT_NE(GetModuleHandleW(nullptr), nullptr);
  EXPECT_NE(LoadCursorW(nullptr, IDC_ARROW), nullptr);
}

TEST_F(HostServices, ShellWindowCalls) {
  ASSERT_NE(Register(), 0);
  HWND w = Create();
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(SHFullScreen(w, SHFS_HIDETASKBAR | SHFS_HIDESIPBUTTON | SHFS_HIDESTARTICON));
  // The flags are kept as passed; the three here together make 42.
  EXPECT_EQ(HostFullScreenState(w), 42u);
  EXPECT_FALSE(SHFullScreen(nullptr, 42));
  SHACTIVATEINFO info{};
  info.cbSize = sizeof(info);
  // fActive follows the activation state, 1 for WA_ACTIVE and 0 for WA_INACTIVE.
  EXPECT_TRUE(SHHandleWMActivate(w, WA_ACTIVE, 0, &info, 0));
  EXPECT_EQ(info.fActive, 1u);
  EXPECT_TRUE(SHHandleWMActivate(w, WA_INACTIVE, 0, &info, 0));
  EXPECT_EQ(info.fActive, 0u);
  EXPECT_TRUE(SHHandleWMSettingChange(w, SETTINGCHANGE_RESET, 0, &info));
}

TEST_F(HostServices, CriticalSectionsAreRecursiveAndExclusive) {
  CRITICAL_SECTION cs;
  InitializeCriticalSection(&cs);
  EnterCriticalSection(&cs);
  // The same thread enters twice without blocking and must leave twice.
  EnterCriticalSection(&cs);
  LeaveCriticalSection(&cs);
  LeaveCriticalSection(&cs);
  long counter = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&]() {
      for (int i = 0; i < 10000; ++i) {
        EnterCriticalSection(&cs);
        ++counter;
        LeaveCriticalSection(&cs);
      }
    });
  }
  for (std::thread& t : threads) t.join();
  // Four threads at 10000 each make 40000 only if no increments are lost.
  EXPECT_EQ(counter, 40000);
  DeleteCriticalSection(&cs);
  EXPECT_EQ(AssertGetCount(), 0u);
  // Entering after deletion raises the assertion count by one.
  EnterCriticalSection(&cs);  // deleted: reported, not a crash
  EXPECT_EQ(AssertGetCount(), 1u);
}

class HostServicesConfigured : public HostTest {
  void Configure(HostConfig& c) override {
    c.screenWidth = 320;
    c.screenHeight = 240;
    c.platformType = u"PocketPC";
  }
};

TEST_F(HostServicesConfigured, ScreenAndPlatformFollowTheConfiguration) {
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 320);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 240);
  WCHAR type[30] = {};
  ASSERT_TRUE(SystemParametersInfoW(SPI_GETPLATFORMTYPE, 60, type, 0));
  EXPECT_EQ(std::u16string(type), u"PocketPC");
}

TEST(HostEnvironment, BackendAndScreenFromTheEnvironment) {
  struct Case {
    const char* host;
    const char* screen;
    const char* scale;
    HostBackend backend;
    i32 w, h, s;
  };
  const Case cases[] = {
      {"headless", "320x240", "3", HostBackend::Headless, 320, 240, 3},
      {"sdl", nullptr, nullptr, HostBackend::Sdl, 480, 640, 1},
      {"vga", "0x240", "9", HostBackend::Auto, 480, 640, 1},
      {nullptr, "240x", "x", HostBackend::Auto, 480, 640, 1},
  };
  for (const Case& c : cases) {
    ScopedEnv h("STRUMVALE_HOST", c.host);
    ScopedEnv sc("STRUMVALE_SCREEN", c.screen);
    ScopedEnv sl("STRUMVALE_SCALE", c.scale);
    // Unknown host names map to Auto. A screen with a zero or missing part leaves both sizes at
    // 480 x 640. A scale of "x" or 9 leaves it at 1.
    const HostConfig config = HostConfigFromEnvironment();
    EXPECT_EQ(config.backend, c.backend);
    EXPECT_EQ(config.screenWidth, c.w);
    EXPECT_EQ(config.screenHeight, c.h);
    EXPECT_EQ(config.windowScale, c.s);
  }
}

TEST(HostEnvironment, WithoutADisplayAutoChoosesHeadless) {
  // Unsetting both display variables makes Auto choose headless.
  ScopedEnv d("DISPLAY", nullptr);
  ScopedEnv wl("WAYLAND_DISPLAY", nullptr);
  HostConfig c;
  c.backend = HostBackend::Auto;
  ASSERT_TRUE(HostInit(c));
  EXPECT_EQ(HostGetBackend(), HostBackend::Headless);
  HostShutdown();
}

TEST(HostEnvironment, AnSdlBackendThatCannotStartIsAFailure) {
  ScopedEnv driver("SDL_VIDEODRIVER", "no-such-video-driver");
  HostConfig c;
  c.backend = HostBackend::Sdl;
  // An explicitly requested backend that fails to start fails the whole start and leaves the host
  // uninitialised.
  EXPECT_FALSE(HostInit(c)) << "sdl was asked for and cannot start";
  EXPECT_FALSE(HostIsInitialised());
  c.backend = HostBackend::Auto;
  ASSERT_TRUE(HostInit(c));
  EXPECT_EQ(HostGetBackend(), HostBackend::Headless) << "auto falls back";
  HostShutdown();
}

TEST(HostEnvironment, ABadScriptFileStopsTheStart) {
  char pattern[] = "/tmp/sv-host-script-XXXXXX";
  const int fd = mkstemp(pattern);
  ASSERT_GE(fd, 0);
  const char text[] = "10 key 13 down\n20 jump\n";
  ASSERT_EQ(write(fd, text, sizeof(text) - 1), static_cast<ssize_t>(sizeof(text) - 1));
  close(fd);
  HostConfig c;
  c.backend = HostBackend::Headless;
  c.scriptPath = pattern;
  EXPECT_FALSE(HostInit(c));
  EXPECT_FALSE(HostIsInitialised());
  unlink(pattern);
}

}  // namespace
