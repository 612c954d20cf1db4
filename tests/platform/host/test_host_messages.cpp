// The message queue, window classes and windows of the host layer.
#include <atomic>
#include <thread>

#include "HostTestUtil.h"

namespace {

using HostMessages = HostTest;

TEST_F(HostMessages, PostedMessagesComeBackInOrderThenQuit) {
  ASSERT_NE(Register(), 0);
  HWND w = Create();
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(PostMessageW(w, WM_USER + 1, 1, 10));
  ASSERT_TRUE(PostMessageW(w, WM_USER + 2, 2, 20));
  ASSERT_TRUE(PostMessageW(nullptr, WM_USER + 3, 3, 30));  // to the thread
  PostQuitMessage(7);
  ASSERT_TRUE(PostMessageW(w, WM_USER + 4, 4, 40));  // still before WM_QUIT

  struct Expected {
    HWND hwnd;
    UINT msg;
    WPARAM w;
    LPARAM l;
  };
  const Expected expected[] = {{w, WM_USER + 1, 1, 10},
                               {w, WM_USER + 2, 2, 20},
                               {nullptr, WM_USER + 3, 3, 30},
                               {w, WM_USER + 4, 4, 40}};
  MSG msg{};
  for (const Expected& e : expected) {
    ASSERT_EQ(GetMessageW(&msg, nullptr, 0, 0), TRUE);
    EXPECT_EQ(msg.hwnd, e.hwnd);
    EXPECT_EQ(msg.message, e.msg);
    EXPECT_EQ(msg.wParam, e.w);
    EXPECT_EQ(msg.lParam, e.l);
  }
  EXPECT_EQ(GetMessageW(&msg, nullptr, 0, 0), FALSE);
  EXPECT_EQ(msg.message, WM_QUIT);
  EXPECT_EQ(msg.wParam, 7u);
  EXPECT_FALSE(HostEndedIdle());
}

// Filters by window and by message range can take messages from the middle of the queue, and the
// messages left behind keep their posting order.
TEST_F(HostMessages, PeekLooksTakesAndFilters) {
  ASSERT_NE(Register(), 0);
  HWND a = Create();
  HWND b = Create();
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  MSG msg{};
  // On an empty queue PeekMessageW returns FALSE at once instead of waiting, which the polling
  // loops further down rely on.
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));

  PostMessageW(a, WM_USER + 1, 0, 0);
  PostMessageW(b, WM_KEYDOWN, VK_UP, 1);
  PostMessageW(a, WM_USER + 2, 0, 0);

  // Two PM_NOREMOVE peeks in a row return the same head message, so looking is repeatable.
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(msg.message, WM_USER + 1);
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(msg.message, WM_USER + 1) << "PM_NOREMOVE leaves the message queued";

  // The key range WM_KEYFIRST..WM_KEYLAST skips the head WM_USER + 1 and removes the WM_KEYDOWN
  // for b from the middle of the queue.
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE));
  EXPECT_EQ(msg.message, WM_KEYDOWN);
  EXPECT_EQ(msg.hwnd, b);
  EXPECT_FALSE(PeekMessageW(&msg, b, 0, 0, PM_REMOVE)) << "nothing else for b";
  // A window filter plus a one-message range (first == last == WM_USER + 2) removes the third post
  // before the first, so the first post is then the only message left.
  ASSERT_TRUE(PeekMessageW(&msg, a, WM_USER + 2, WM_USER + 2, PM_REMOVE));
  EXPECT_EQ(msg.message, WM_USER + 2);
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, WM_USER + 1);
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
}

LRESULT OtherProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  (void)hwnd;
  (void)lParam;
  // Doubles wParam for WM_USER only, so a result of 42 for wParam 21 shows this procedure ran and
  // not the recording one.
  return msg == WM_USER ? static_cast<LRESULT>(wParam * 2) : 0;
}

TEST_F(HostMessages, DispatchCallsTheProcedureOfTheWindowsClass) {
  ASSERT_NE(Register(u"Recording"), 0);
  ASSERT_NE(Register(u"Doubling", OtherProc), 0);
  HWND rec = Create(u"Recording");
  HWND dbl = Create(u"doubling");  // class names ignore case
  ASSERT_NE(rec, nullptr);
  ASSERT_NE(dbl, nullptr);
  g_calls.clear();
  // The handler claims only WM_USER and returns w + 100, so dispatching the post with wParam 5
  // gives 105.
  g_handler = [](HWND, UINT msg, WPARAM w, LPARAM, LRESULT* r) {
    if (msg != WM_USER) return false;
    *r = static_cast<LRESULT>(w + 100);
    return true;
  };

  PostMessageW(rec, WM_USER, 5, 55);
  PostMessageW(dbl, WM_USER, 21, 0);
  // A message posted with a null hwnd targets no window, so dispatching it reaches neither class
  // procedure and returns 0.
  PostMessageW(nullptr, WM_USER, 9, 0);
  MSG msg{};
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(DispatchMessageW(&msg), 105);
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(DispatchMessageW(&msg), 42);
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(DispatchMessageW(&msg), 0) << "a thread message has no window procedure";

  // Only the post for rec appears in g_calls; the one for dbl went through OtherProc alone.
  ASSERT_EQ(g_calls.size(), 1u);
  EXPECT_EQ(g_calls[0].hwnd, rec);
  EXPECT_EQ(g_calls[0].wParam, 5u);
  EXPECT_EQ(g_calls[0].lParam, 55);
  // SendMessageW calls OtherProc directly without queuing: 4 * 2 = 8.
  EXPECT_EQ(SendMessageW(dbl, WM_USER, 4, 0), 8);
}

// Each refused request sets a specific GetLastError code, checked right after the call before
// another call can overwrite it.
TEST_F(HostMessages, ClassesAndWindowsRefuseBadRequests) {
  EXPECT_EQ(Create(u"Nobody"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_CANNOT_FIND_WND_CLASS);
  ASSERT_NE(Register(u"Strumvale 5"), 0);
  // Class names compare without case, so the upper-case spelling clashes with the class just
  // registered.
  EXPECT_EQ(Register(u"STRUMVALE 5"), 0);
  EXPECT_EQ(GetLastError(), ERROR_CLASS_ALREADY_EXISTS);
  // A class without a procedure and a class with an empty name are both refused; no error code is
  // checked for either.
  EXPECT_EQ(Register(u"No Procedure", nullptr), 0);
  EXPECT_EQ(Register(u""), 0);

  HWND w = Create(u"Strumvale 5");
  ASSERT_NE(w, nullptr);
  // A class cannot be unregistered while a window of it still exists.
  EXPECT_FALSE(UnregisterClassW(u"Strumvale 5", nullptr));
  EXPECT_EQ(GetLastError(), ERROR_CLASS_HAS_WINDOWS);
  // A handle value that no Create returned must be rejected rather than queued.
  EXPECT_FALSE(PostMessageW(reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x1234567)), WM_USER, 0, 0));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);

  // This queued message must be dropped when w is destroyed; the empty peek further down checks
  // that.
  PostMessageW(w, WM_USER, 0, 0);
  g_calls.clear();
  EXPECT_TRUE(DestroyWindow(w));
  // DestroyWindow sends WM_DESTROY to the procedure synchronously and exactly once; a second
  // DestroyWindow on the dead handle fails.
  EXPECT_EQ(CalledMessages(), (std::vector<UINT>{WM_DESTROY}));
  EXPECT_FALSE(IsWindow(w));
  EXPECT_FALSE(DestroyWindow(w));
  MSG msg{};
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) << "its queued messages went with it";
  // With the last window gone, unregistering succeeds once; a second attempt reports the class no
  // longer exists.
  EXPECT_TRUE(UnregisterClassW(u"Strumvale 5", nullptr));
  EXPECT_FALSE(UnregisterClassW(u"Strumvale 5", nullptr));
  EXPECT_EQ(GetLastError(), ERROR_CLASS_DOES_NOT_EXIST);
}

// WS_VISIBLE at creation activates and focuses the window inside Create: WM_CREATE, then
// WM_ACTIVATE with WA_ACTIVE, then WM_SETFOCUS, all sent before Create returns.
TEST_F(HostMessages, AVisibleWindowIsCreatedActivatedAndPaintedOnce) {
  ASSERT_NE(Register(), 0);
  HWND w = Create(u"Test Class", WS_VISIBLE);
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(CalledMessages(), (std::vector<UINT>{WM_CREATE, WM_ACTIVATE, WM_SETFOCUS}));
  EXPECT_EQ(LOWORD(g_calls[1].wParam), WA_ACTIVE);
  EXPECT_EQ(GetForegroundWindow(), w);
  RECT rc{};
  ASSERT_TRUE(GetClientRect(w, &rc));
  EXPECT_EQ(rc.right, 480) << "the default display";
  EXPECT_EQ(rc.bottom, 640);

  // Several invalidations before the loop looks give one WM_PAINT; the
  // default procedure validates.
  InvalidateRect(w, nullptr, FALSE);
  RedrawWindow(w, nullptr, nullptr, RDW_INVALIDATE);
  g_calls.clear();
  MSG msg{};
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, WM_PAINT);
  DispatchMessageW(&msg);
  // No second WM_PAINT appears, so dispatching to the default procedure cleared the whole invalid
  // region.
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));

  // A handler that validates itself sees one paint too; RDW_UPDATENOW paints at once.
  g_handler = [](HWND h, UINT m, WPARAM, LPARAM, LRESULT*) {
    if (m != WM_PAINT) return false;
    // Validating inside the handler is what the later empty peek depends on: no paint stays
    // pending after it.
    ValidateRect(h, nullptr);
    return true;
  };
  g_calls.clear();
  // RDW_UPDATENOW sends WM_PAINT synchronously inside RedrawWindow, so it shows in g_calls without
  // any dispatch.
  RedrawWindow(w, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  EXPECT_EQ(CalledMessages(), (std::vector<UINT>{WM_PAINT}));
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));

  // Activating the active window sends nothing.
  g_calls.clear();
  // Returns TRUE even though the window is already foreground and nothing is sent.
  EXPECT_TRUE(SetForegroundWindow(w));
  EXPECT_TRUE(g_calls.empty());
}

TEST_F(HostMessages, ShowMoveAndActivationSendTheirMessages) {
  ASSERT_NE(Register(), 0);
  HWND a = Create();
  HWND b = Create();
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  MSG msg{};
  // Windows created without WS_VISIBLE produce no WM_PAINT, so the queue starts empty.
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) << "hidden windows are not painted";

  g_calls.clear();
  // ShowWindow returns the previous visibility, FALSE here because Create left the window hidden;
  // showing it also activates and focuses it.
  EXPECT_FALSE(ShowWindow(a, SW_SHOW));
  ASSERT_EQ(CalledMessages(), (std::vector<UINT>{WM_ACTIVATE, WM_SETFOCUS}));
  g_calls.clear();
  EXPECT_TRUE(SetForegroundWindow(b));
  // Switching the foreground first deactivates a (WA_INACTIVE) and takes its focus, then activates
  // b and gives it focus, as four sends in exactly that order.
  ASSERT_EQ(CalledMessages(), (std::vector<UINT>{WM_ACTIVATE, WM_KILLFOCUS, WM_ACTIVATE, WM_SETFOCUS}));
  EXPECT_EQ(g_calls[0].hwnd, a);
  EXPECT_EQ(LOWORD(g_calls[0].wParam), WA_INACTIVE);
  EXPECT_EQ(g_calls[2].hwnd, b);
  EXPECT_EQ(LOWORD(g_calls[2].wParam), WA_ACTIVE);

  g_calls.clear();
  // Moving sends WM_WINDOWPOSCHANGED synchronously and, with repaint TRUE, leaves a WM_PAINT for a
  // in the queue; the client rectangle becomes 320 by 240.
  EXPECT_TRUE(MoveWindow(a, 0, 0, 320, 240, TRUE));
  ASSERT_EQ(CalledMessages(), (std::vector<UINT>{WM_WINDOWPOSCHANGED}));
  RECT rc{};
  ASSERT_TRUE(GetClientRect(a, &rc));
  EXPECT_EQ(rc.right, 320);
  EXPECT_EQ(rc.bottom, 240);
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, WM_PAINT);
  EXPECT_EQ(msg.hwnd, a);
  // A null handle is refused.
  EXPECT_FALSE(MoveWindow(nullptr, 0, 0, 1, 1, TRUE));
}

// The recording procedure passes WM_CLOSE on to the default handling, which destroys the window,
// so one dispatch records WM_CLOSE and then WM_DESTROY.
TEST_F(HostMessages, DefaultProcedureDestroysOnClose) {
  ASSERT_NE(Register(), 0);
  HWND w = Create();
  ASSERT_NE(w, nullptr);
  PostMessageW(w, WM_CLOSE, 0, 0);
  MSG msg{};
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  g_calls.clear();
  DispatchMessageW(&msg);
  EXPECT_EQ(CalledMessages(), (std::vector<UINT>{WM_CLOSE, WM_DESTROY}));
  EXPECT_FALSE(IsWindow(w));
}

TEST_F(HostMessages, CreateFailsWhenTheProcedureRefusesIt) {
  ASSERT_NE(Register(), 0);
  // Returning -1 from WM_CREATE cancels creation: Create returns null, no activation follows
  // despite WS_VISIBLE, and FindWindowW finds nothing of the class.
  g_handler = [](HWND, UINT m, WPARAM, LPARAM, LRESULT* r) {
    if (m != WM_CREATE) return false;
    *r = -1;
    return true;
  };
  EXPECT_EQ(Create(u"Test Class", WS_VISIBLE), nullptr);
  EXPECT_EQ(CalledMessages(), (std::vector<UINT>{WM_CREATE}));
  EXPECT_EQ(FindWindowW(u"Test Class", nullptr), nullptr);
}

TEST_F(HostMessages, TranslateMessageMakesCharacters) {
  ASSERT_NE(Register(), 0);
  HWND w = Create();
  ASSERT_NE(w, nullptr);
  // Each case presses one key, with shift optionally held, and gives the character
  // TranslateMessage should queue.
  struct Case {
    UINT vk;
    bool shift;
    WPARAM ch;  // 0: no WM_CHAR
  };
  // Letters come out lower case unless shift is down; Return, Backspace and Space give '\r', 8 and
  // ' ', while arrow and function keys queue nothing.
  const Case cases[] = {{'A', false, 'a'},        {'A', true, 'A'},    {'7', false, '7'},
                        {VK_RETURN, false, '\r'}, {VK_BACK, false, 8}, {VK_SPACE, false, ' '},
                        {VK_UP, false, 0},        {VK_F1, false, 0}};
  for (const Case& c : cases) {
    // The shift state reaches TranslateMessage only through these shift key messages, and the
    // matching key-up at the end of the case releases it so later cases are unshifted.
    if (c.shift) {
      MSG s{w, WM_KEYDOWN, VK_SHIFT, 1, 0, {0, 0}};
      TranslateMessage(&s);
    }
    MSG down{w, WM_KEYDOWN, c.vk, 1, 0, {0, 0}};
    // TranslateMessage returns TRUE for any WM_KEYDOWN, even for a key such as VK_UP that makes no
    // character.
    EXPECT_TRUE(TranslateMessage(&down));
    MSG msg{};
    if (c.ch != 0) {
      ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) << c.vk;
      EXPECT_EQ(msg.message, WM_CHAR);
      EXPECT_EQ(msg.wParam, c.ch) << c.vk;
    }
    // A key-down yields at most one WM_CHAR, and the queue must be empty before the next case
    // starts.
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) << c.vk;
    if (c.shift) {
      MSG s{w, WM_KEYUP, VK_SHIFT, static_cast<LPARAM>(0xC0000001u), 0, {0, 0}};
      TranslateMessage(&s);
    }
  }
  MSG other{w, WM_USER, 0, 0, 0, {0, 0}};
  // A non-keyboard message is not translated: FALSE, and nothing is queued.
  EXPECT_FALSE(TranslateMessage(&other));
}

// Four threads each post 1000 messages, carrying their index in wParam and a running count in
// lParam, while the main thread drains the queue concurrently.
TEST_F(HostMessages, PostingFromSeveralThreadsKeepsEachThreadsOrder) {
  ASSERT_NE(Register(), 0);
  HWND w = Create();
  ASSERT_NE(w, nullptr);
  constexpr int kThreads = 4;
  constexpr int kEach = 1000;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([w, t]() {
      for (int i = 0; i < kEach; ++i) {
        while (!PostMessageW(w, WM_USER + 1, static_cast<WPARAM>(t), i)) std::this_thread::yield();
      }
    });
  }
  // last[t] holds the latest lParam from thread t, starting at -1 so the first expected value is
  // 0; each new one must be exactly one more, proving per-thread order despite interleaving.
  std::vector<LPARAM> last(kThreads, -1);
  int received = 0;
  while (received < kThreads * kEach) {
    MSG msg{};
    if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      std::this_thread::yield();
      continue;
    }
    ASSERT_EQ(msg.message, WM_USER + 1);
    ASSERT_LT(msg.wParam, static_cast<WPARAM>(kThreads));
    EXPECT_EQ(msg.lParam, last[msg.wParam] + 1);
    last[msg.wParam] = msg.lParam;
    ++received;
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(received, kThreads * kEach);
}

TEST_F(HostMessages, AFullQueueRefusesMorePosts) {
  ASSERT_NE(Register(), 0);
  HWND w = Create();
  ASSERT_NE(w, nullptr);
  // The queue takes exactly 10000 messages; the next post fails with ERROR_NOT_ENOUGH_QUOTA, and
  // removing one message makes room again.
  for (int i = 0; i < 10000; ++i) ASSERT_TRUE(PostMessageW(w, WM_USER, 0, i));
  EXPECT_FALSE(PostMessageW(w, WM_USER, 0, 0));
  EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_QUOTA);
  MSG msg{};
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_TRUE(PostMessageW(w, WM_USER, 0, 0));
}

// Sending from a thread other than the window's returns 0, never runs the procedure, and raises
// the count reported by AssertGetCount to one.
TEST_F(HostMessages, SendMessageFromAnotherThreadIsRefused) {
  ASSERT_NE(Register(), 0);
  HWND w = Create();
  ASSERT_NE(w, nullptr);
  g_calls.clear();
  // r starts at 1 so that 0 shows SendMessageW really returned a value.
  LRESULT r = 1;
  std::thread other([&]() { r = SendMessageW(w, WM_USER, 0, 0); });
  other.join();
  EXPECT_EQ(r, 0);
  EXPECT_TRUE(g_calls.empty());
  EXPECT_EQ(AssertGetCount(), 1u);
}

TEST_F(HostMessages, BadArgumentsAreRefused) {
  // GetMessageW reports bad arguments with -1, distinct from the FALSE it returns for WM_QUIT; the
  // other calls fail with FALSE or 0.
  EXPECT_EQ(GetMessageW(nullptr, nullptr, 0, 0), -1);
  MSG msg{};
  EXPECT_EQ(GetMessageW(&msg, reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x7777777)), 0, 0), -1);
  EXPECT_FALSE(PeekMessageW(nullptr, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(DispatchMessageW(nullptr), 0);
  EXPECT_FALSE(TranslateMessage(nullptr));
  EXPECT_FALSE(GetClientRect(nullptr, nullptr));
  EXPECT_EQ(RegisterClassW(nullptr), 0);
  EXPECT_FALSE(ShowWindow(nullptr, SW_SHOW));
}

}  // namespace
