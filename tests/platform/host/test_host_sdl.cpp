// The sdl backend: its key and pointer translations, and a smoke test of a
// real desktop window, skipped when no display is available.
#include <SDL.h>

#include <chrono>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "HostInternal.h"
#include "HostTestUtil.h"

// SDL's desktop start-up keeps a D-Bus connection buffer that the D-Bus
// library never frees; it is not ours to free, so the leak checker is told.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

namespace {

TEST(HostSdlKeys, DesktopKeysBecomeThePhonesVirtualKeys) {
  struct Case {
    i32 sdl;
    UINT vk;
  };
  const Case cases[] = {
      {SDLK_UP, VK_UP},
      {SDLK_DOWN, VK_DOWN},
      {SDLK_LEFT, VK_LEFT},
      {SDLK_RIGHT, VK_RIGHT},
      {SDLK_RETURN, VK_RETURN},
      {SDLK_KP_ENTER, VK_RETURN},
      {SDLK_ESCAPE, VK_ESCAPE},
      {SDLK_BACKSPACE, VK_BACK},
      {SDLK_F1, VK_F1},
      {SDLK_F2, VK_F2},
      {SDLK_F3, 0},
      {SDLK_F4, VK_TEND},
      {SDLK_F6, VK_F6},
      {SDLK_F7, VK_F7},
      {SDLK_F8, VK_TSTAR},
      {SDLK_F9, VK_TPOUND},
      {SDLK_F12, VK_F12},
      {SDLK_F18, VK_F18},
      {SDLK_0, '0'},
      {SDLK_9, '9'},
      {SDLK_KP_0, '0'},
      {SDLK_KP_5, '5'},
      {SDLK_KP_9, '9'},
      {SDLK_a, 'A'},
      {SDLK_z, 'Z'},
      {SDLK_SPACE, VK_SPACE},
      {SDLK_TAB, VK_TAB},
      {SDLK_LSHIFT, VK_SHIFT},
      {SDLK_RSHIFT, VK_SHIFT},
      {SDLK_KP_MULTIPLY, VK_MULTIPLY},
      {SDLK_COMMA, VK_OEM_COMMA},
      {SDLK_PAUSE, VK_PAUSE},
      {SDLK_HOME, 0},
      {SDLK_END, 0},
      {SDLK_PAGEUP, 0},
      {SDLK_DELETE, 0},
      {SDLK_UNKNOWN, 0},
      {0x7FFFFFFF, 0},
      {-1, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(host::VkFromSdlKey(c.sdl), c.vk) << c.sdl;
}

// The sdl sound device's position, its callback pulling 32 ms (512 bytes)
// at a time: it runs with the clock (16 bytes a millisecond) half a pull
// below what was taken, so pulls a little early or late move nothing; when
// no pull comes for long it waits at all that was taken; it never runs back.
TEST(HostSdlSound, PulledPositionRunsWithTheClockWithinWhatWasTaken) {
  host::PullPosition position;
  position.bytesPerSecond = 16000;
  position.align = 2;
  struct Row {
    u64 ms;
    u64 pulledAt;  // the last pull
    u64 before;    // taken before it
    u64 taken;
    u64 expected;
  };
  const Row rows[] = {
      {0, 0, 0, 512, 0},  // the first pull
      {10, 0, 0, 512, 0},
      {20, 0, 0, 512, 64},
      {32, 32, 512, 1024, 256},  // on time
      {50, 32, 512, 1024, 544},
      {68, 32, 512, 1024, 832},  // the next is late
      {70, 70, 1024, 1536, 864},
      {84, 84, 1536, 2048, 1088},  // and the next early
      {100, 84, 1536, 2048, 1344},
      {140, 84, 1536, 2048, 1984},   // no pull for long
      {148, 84, 1536, 2048, 2048},   // all that was taken
      {150, 84, 1536, 2048, 2048},
      {152, 150, 2048, 2560, 2368},  // half a pull below the line again
      {152, 0, 0, 0, 2368},          // never back
  };
  for (const Row& r : rows) {
    EXPECT_EQ(position.At(r.ms, r.pulledAt, r.before, r.taken), r.expected) << "at " << r.ms << " ms";
  }
}

TEST(HostSdlKeys, DesktopPixelsScaleBackToScreenPixels) {
  struct Case {
    i32 v, window, game, expected;
  };
  const Case cases[] = {
      {0, 480, 240, 0},  {1, 480, 240, 0}, {2, 480, 240, 1}, {479, 480, 240, 239}, {480, 480, 240, 239},
      {-3, 480, 240, 0}, {100, 0, 240, 0}, {5, 100, 0, 0},   {639, 640, 320, 319}, {300, 300, 300, 299},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(host::GamePixelFromWindow(c.v, c.window, c.game), c.expected) << c.v << " " << c.window;
  }
}

bool HaveDisplay() {
  const char* x = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  return (x != nullptr && *x != '\0') || (w != nullptr && *w != '\0');
}

SDL_Window* DesktopWindow(HWND hwnd) {
  std::lock_guard<std::mutex> lock(host::S().mutex);
  const host::WindowRec* w = host::FindWindowLocked(hwnd);
  return w != nullptr ? static_cast<SDL_Window*>(w->sdlWindow) : nullptr;
}

// Takes messages until one of the given kind arrives (or time runs out).
bool WaitFor(UINT want, MSG* out, std::vector<MSG>* seen = nullptr, int ms = 3000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) {
    MSG msg{};
    if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      continue;
    }
    if (msg.message == WM_PAINT) ValidateRect(msg.hwnd, nullptr);
    if (seen != nullptr) seen->push_back(msg);
    if (msg.message == want) {
      *out = msg;
      return true;
    }
  }
  return false;
}

void Push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }

class HostSdlWindow : public HostTest {
 protected:
  void SetUp() override {
    if (!HaveDisplay()) GTEST_SKIP() << "no display (DISPLAY / WAYLAND_DISPLAY unset)";
    HostTest::SetUp();
  }
  void Configure(HostConfig& c) override {
    c.backend = HostBackend::Sdl;
    c.screenWidth = 240;
    c.screenHeight = 320;
    c.windowScale = 2;
    c.urlOpener = "true";
  }
};

TEST_F(HostSdlWindow, OpensAWindowAndTranslatesDesktopEvents) {
  ASSERT_EQ(HostGetBackend(), HostBackend::Sdl);
  EXPECT_FALSE(HostScriptKey(10, VK_RETURN, true)) << "scripts belong to the headless backend";
  ASSERT_NE(Register(u"Strumvale 5"), 0);
  HWND w = Create(u"Strumvale 5", WS_VISIBLE, u"Strumvale 5");
  ASSERT_NE(w, nullptr);
  SDL_Window* sw = DesktopWindow(w);
  ASSERT_NE(sw, nullptr);
  int ww = 0, wh = 0;
  SDL_GetWindowSize(sw, &ww, &wh);
  EXPECT_EQ(ww, 480);
  EXPECT_EQ(wh, 640);
  EXPECT_NE(SDL_GetWindowFlags(sw) & SDL_WINDOW_SHOWN, 0u);
  EXPECT_EQ(GetForegroundWindow(), w);
  const Uint32 id = SDL_GetWindowID(sw);

  // Let the desktop's own first events pass.
  MSG msg{};
  WaitFor(WM_NULL, &msg, nullptr, 200);

  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.windowID = id;
  e.key.keysym.sym = SDLK_RETURN;
  Push(e);
  ASSERT_TRUE(WaitFor(WM_KEYDOWN, &msg));
  EXPECT_EQ(msg.hwnd, w);
  EXPECT_EQ(msg.wParam, VK_RETURN);
  EXPECT_EQ(msg.lParam, 1);
  e.key.repeat = 1;
  Push(e);
  ASSERT_TRUE(WaitFor(WM_KEYDOWN, &msg));
  EXPECT_EQ(msg.lParam, 0x40000001) << "SDL's repeat is bit 30";
  e = SDL_Event{};
  e.type = SDL_KEYUP;
  e.key.windowID = id;
  e.key.keysym.sym = SDLK_F4;
  Push(e);
  ASSERT_TRUE(WaitFor(WM_KEYUP, &msg));
  EXPECT_EQ(msg.wParam, VK_TEND);
  EXPECT_EQ(static_cast<u32>(msg.lParam), 0xC0000001u);

  e = SDL_Event{};
  e.type = SDL_MOUSEBUTTONDOWN;
  e.button.windowID = id;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.clicks = 1;
  e.button.x = 100;
  e.button.y = 201;
  Push(e);
  ASSERT_TRUE(WaitFor(WM_LBUTTONDOWN, &msg));
  EXPECT_EQ(msg.lParam, MAKELPARAM(50, 100)) << "desktop pixels scaled back";
  EXPECT_NE(msg.wParam & MK_LBUTTON, 0u);
  e.type = SDL_MOUSEBUTTONUP;
  e.button.button = SDL_BUTTON_RIGHT;
  Push(e);
  ASSERT_TRUE(WaitFor(WM_RBUTTONUP, &msg));

  // Focus: other windows on the same display may take the focus at any time,
  // so each pushed change is followed by a marker key and judged by the last
  // activation message before the marker.
  auto focus = [&](Uint8 change) -> WPARAM {
    SDL_Event f{};
    f.type = SDL_WINDOWEVENT;
    f.window.windowID = id;
    f.window.event = change;
    Push(f);
    SDL_Event marker{};
    marker.type = SDL_KEYDOWN;
    marker.key.windowID = id;
    marker.key.keysym.sym = SDLK_F24;
    Push(marker);
    std::vector<MSG> seen;
    MSG m{};
    WPARAM last = 0xFFFF;
    do {
      if (!WaitFor(WM_KEYDOWN, &m, &seen)) return 0xFFFF;
    } while (m.wParam != 0x87);
    for (const MSG& s : seen) {
      if (s.message == WM_ACTIVATE) last = LOWORD(s.wParam);
    }
    return last;
  };
  focus(SDL_WINDOWEVENT_FOCUS_GAINED);
  EXPECT_EQ(focus(SDL_WINDOWEVENT_FOCUS_LOST), WA_INACTIVE);
  EXPECT_EQ(GetForegroundWindow(), nullptr);
  EXPECT_EQ(focus(SDL_WINDOWEVENT_FOCUS_GAINED), WA_ACTIVE);
  EXPECT_EQ(GetForegroundWindow(), w);
  e = SDL_Event{};
  e.type = SDL_WINDOWEVENT;
  e.window.windowID = id;
  e.window.event = SDL_WINDOWEVENT_CLOSE;
  Push(e);
  ASSERT_TRUE(WaitFor(WM_CLOSE, &msg));
  EXPECT_EQ(msg.hwnd, w);

  ASSERT_TRUE(DestroyWindow(w));
  EXPECT_EQ(SDL_GetWindowFromID(id), nullptr);
}

TEST_F(HostSdlWindow, TimersAndOtherThreadsWakeTheLoopInRealTime) {
  ASSERT_NE(Register(), 0);
  HWND w = Create(u"Test Class", WS_VISIBLE);
  ASSERT_NE(w, nullptr);
  const auto start = std::chrono::steady_clock::now();
  const DWORD startTicks = GetTickCount();
  ASSERT_NE(timeSetEvent(
                30, 0,
                [](UINT, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR) {
                  PostMessageW(reinterpret_cast<HWND>(user), WM_USER + 1, 0, 0);
                },
                reinterpret_cast<DWORD_PTR>(w), TIME_ONESHOT),
            0u);
  MSG msg{};
  do {
    ASSERT_GT(GetMessageW(&msg, nullptr, 0, 0), 0);
    if (msg.message == WM_PAINT) ValidateRect(msg.hwnd, nullptr);
  } while (msg.message != WM_USER + 1);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(25));
  EXPECT_GE(GetTickCount() - startTicks, 25u);

  std::thread poster([w]() {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    PostMessageW(w, WM_USER + 5, 0, 0);
  });
  do {
    ASSERT_GT(GetMessageW(&msg, nullptr, 0, 0), 0);
  } while (msg.message != WM_USER + 5);
  poster.join();
}

TEST_F(HostSdlWindow, ShellExecuteRunsTheOpener) {
  SHELLEXECUTEINFO info{};
  info.cbSize = sizeof(info);
  info.lpVerb = u"open";
  info.lpFile = u"https://example.invalid/strumvale";
  info.nShow = 1;
  EXPECT_TRUE(ShellExecuteEx(&info));
  info.lpFile = u"file:///etc/passwd";
  EXPECT_FALSE(ShellExecuteEx(&info));
}

class HostSdlNoOpener : public HostSdlWindow {
  void Configure(HostConfig& c) override {
    HostSdlWindow::Configure(c);
    c.urlOpener = "/nonexistent/strumvale-opener";
  }
};

TEST_F(HostSdlNoOpener, AMissingOpenerFails) {
  SHELLEXECUTEINFO info{};
  info.cbSize = sizeof(info);
  info.lpFile = u"https://example.invalid/";
  EXPECT_FALSE(ShellExecuteEx(&info));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

}  // namespace
