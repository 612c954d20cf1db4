#pragma once
// State shared by the host layer's source files. Everything in State is
// guarded by State::mutex; window procedures, timer callbacks and SDL are
// never called with it held.
#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "HostScript.h"
#include "HostWin32.h"

namespace host {

struct WindowRec {
  uptr id = 0;
  u64 seq = 0;  // creation order
  std::u16string className;
  std::u16string title;
  WNDPROC proc = nullptr;
  UINT classStyle = 0;
  DWORD style = 0;
  DWORD exStyle = 0;
  i32 x = 0, y = 0, width = 0, height = 0;
  bool visible = false;
  bool invalid = false;
  bool destroying = false;
  std::thread::id thread;
  DWORD fullScreenState = 0;
  // Single-instance lock (-1: not held) and the size of its pid line.
  int lockFd = -1;
  long lockBaseSize = 0;
  // Sdl backend.
  void* sdlWindow = nullptr;
  u32 sdlWindowId = 0;
  // Sdl backend: what shows the display's frames in the window (HostDDrawSdl.cpp).
  void* sdlRenderer = nullptr;
  void* sdlTexture = nullptr;
  u32 textureWidth = 0;
  u32 textureHeight = 0;
  u32 textureFormat = 0;
};

struct ClassRec {
  std::u16string name;
  WNDCLASSW wc{};
  ATOM atom = 0;
};

struct TimerRec {
  UINT id = 0;
  u64 due = 0;
  u32 delay = 0;
  bool periodic = false;
  LPTIMECALLBACK callback = nullptr;
  DWORD_PTR user = 0;
  u64 seq = 0;
};

struct MsgQueueRec {
  std::u16string name;
  std::deque<std::vector<u8>> items;
  u32 maxMessages = 0;
  u32 maxBytes = 0;
};

struct PowerNotifyRec {
  uptr queue = 0;
  DWORD flags = 0;
};

struct RegNotifyRec {
  std::u16string path;  // "root\key\value", lower case
  HWND hwnd = nullptr;
  UINT msg = 0;
  DWORD user = 0;
};

// Everything reset to its defaults when the host shuts down.
struct Fields {
  HostConfig config;
  HostBackend backend = HostBackend::Headless;
  std::thread::id uiThread;

  // Clock: the monotonic clock's milliseconds at the start (sdl) and the
  // wall clock at the start (headless).
  u64 monoStartMs = 0;
  u32 unixStart = 0;

  // Screen size answered by GetSystemMetrics.
  i32 screenWidth = kHostDefaultScreenWidth;
  i32 screenHeight = kHostDefaultScreenHeight;

  uptr nextHandle = 0x1000;
  std::vector<ClassRec> classes;
  ATOM nextAtom = 0xC000;
  std::map<uptr, WindowRec> windows;
  u64 windowSeq = 0;
  HWND active = nullptr;
  std::map<uptr, std::string> remotes;  // handle -> lock file of another instance

  std::deque<MSG> posted;
  bool quitPending = false;
  int quitCode = 0;
  bool shiftDown = false;

  std::map<UINT, TimerRec> timers;
  UINT nextTimerId = 1;
  u64 timerSeq = 0;
  u32 timerFires = 0;

  std::map<uptr, MsgQueueRec> queues;
  std::map<uptr, PowerNotifyRec> powerNotify;
  std::map<uptr, RegNotifyRec> regNotify;
  std::map<std::u16string, DWORD> registry;

  // Script, sorted by time (stable).
  std::deque<HostScriptEvent> script;
  u32 scriptDropped = 0;
  u32 stopTicks = 0;
  HostStop stopHow = HostStop::Close;
  bool endedIdle = false;

  std::vector<HostMessageBox> messageBoxes;
  u32 raiseRequests = 0;

  // Presented frames (HostCapture.cpp).
  u32 frameCount = 0;
  HostFrame lastFrame;
  HostFrameCallback frameCallback = nullptr;
  void* frameCallbackUser = nullptr;
  bool captureFailed = false;  // a capture file could not be written (reported once)
};

struct State : Fields {
  std::mutex mutex;
  // Wakes ReadMsgQueue waits (sdl backend).
  std::condition_variable queueCv;
  std::atomic<bool> initialised{false};
  // Headless: virtual milliseconds since the start.
  std::atomic<u64> virtualMs{0};
  // Sdl: set while a wake-up event is queued for the waiting loop.
  std::atomic<bool> wakePending{false};
};

State& S();

// Starts the host from the environment when nothing started it yet.
void EnsureInit();

// Host clock in milliseconds since the run started.
u64 NowMs();
u64 MonotonicMs();

// UTF-16 <-> UTF-8 and ASCII case folding.
std::string Narrow(const char16_t* text);
std::u16string Wide(const std::string& text);
std::u16string FoldCase(const char16_t* text);
bool SameNoCase(const std::u16string& a, const char16_t* b);

// Windows (HostWindow.cpp). "Locked" functions expect S().mutex held.
WindowRec* FindWindowLocked(HWND hwnd);
HWND MainWindowLocked();
inline HWND ToHwnd(uptr id) { return reinterpret_cast<HWND>(id); }
inline uptr FromHandle(const void* h) { return reinterpret_cast<uptr>(h); }
// Posts without taking the mutex (held by the caller). False when refused.
bool PostLocked(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Activation change of a window of this program (NULL: none active). With
// post the messages are queued, else sent at once. Caller must not hold the mutex.
void ChangeActivation(HWND hwnd, bool post);
// Checks the lock files for raise requests from other instances.
void PollRaiseRequests();
// Destroys everything without sending messages (shutdown).
void ClearWindows();
void ClearQueues();

// Timers (HostTimer.cpp).
std::optional<u64> NextTimerDueLocked();
// Calls the earliest timer due by now; false when none is due.
bool FireOneDueTimer();
void ClearTimers();

// Script (HostScript.cpp).
std::optional<u64> NextScriptDueLocked();
// Delivers every scripted event due by now. Caller must not hold the mutex.
void DeliverDueScriptEvents();
void ClearScript();
// Called after each timer callback (stop after n ticks).
void AfterTimerFired();

// Notifications (HostNotify.cpp).
void PushPowerRecord(DWORD message, DWORD flags);
void SetRegistryDword(HKEY root, const char16_t* key, const char16_t* value, DWORD data);
void ClearNotifications();

// The display (HostDDraw.cpp, HostCapture.cpp). A frame's pixels as the
// primary surface holds them.
struct FrameView {
  HostPixelFormat format = HostPixelFormat::R5G6B5;
  u32 width = 0;
  u32 height = 0;
  u32 pitch = 0;
  const u8* pixels = nullptr;
};
// Counts and keeps the frame, writes its capture file when due and calls the
// frame callback. Caller must not hold the mutex.
void RecordFrame(const FrameView& frame);
// The display and capture settings of the environment (HostConfigFromEnvironment).
void DisplayConfigFromEnvironment(HostConfig& config);
// The capture file of a tick inside dir.
std::string CapturePath(const std::string& dir, u32 tick);
// Where a frame of frameW x frameH goes in an output of outW x outH: scaled
// by the largest whole factor that fits and centred (scaled down keeping its
// shape when even 1 does not fit). {0, 0, 0, 0} for an empty size.
struct ShowRect {
  i32 x = 0, y = 0, w = 0, h = 0;
};
ShowRect LetterboxRect(i32 outW, i32 outH, i32 frameW, i32 frameH);

// Headless (HostWaveOut.cpp): after the virtual clock moved, waits until
// every null sound device has played what fell due by now, so that sound is
// mixed and handed back at the same virtual times in every run. Nothing on a
// device's own thread. Caller must not hold the mutex.
void KeepNullDevicesInPace();

// The position of the sdl sound device (HostWaveOut.cpp), kept apart for
// tests. The device takes its bytes in pulls (its callback), and what a pull
// took is played while the next pull comes: the position runs with the
// clock on a line half a pull below the one on which the bytes are taken,
// so that pulls a little early or late move nothing. It is put back on that
// line (never back itself) only when it leaves what the pulls allow: more
// than a pull below what was taken before the last pull, or past all that
// was taken.
struct PullPosition {
  u32 bytesPerSecond = 0;
  u32 align = 1;
  bool anchored = false;
  u64 anchorMs = 0;
  i64 anchorBytes = 0;
  u64 told = 0;
  // The position in bytes at nowMs, the last pull having been made at
  // pulledAtMs, the pulls having taken `taken` bytes, `before` of them
  // before the last pull.
  u64 At(u64 nowMs, u64 pulledAtMs, u64 before, u64 taken);
};

// Sdl backend (HostSdl.cpp).
namespace sdl {
bool Init();
void Quit();
bool CreateWindow(WindowRec& w, i32 scale);
void DestroyWindow(WindowRec& w);
void ShowWindow(WindowRec& w, bool show);
void ResizeWindow(WindowRec& w, i32 scale);
void RaiseWindow(WindowRec& w);
// Translates every pending desktop event into messages.
void Pump();
// Waits up to ms for a desktop event or a wake-up, then translates it.
void Wait(u32 ms);
// Wakes a Wait of the message loop (any thread).
void Wake();
// The display in a window (HostDDrawSdl.cpp): makes the window's renderer
// (false when it cannot), shows a frame in it (false without a desktop
// window), and frees renderer and texture (called with the mutex held, from
// DestroyWindow). Callers of the first two must not hold the mutex.
bool PreparePresenter(HWND hwnd);
bool PresentFrame(HWND hwnd, const FrameView& frame);
void DestroyPresenter(WindowRec& w);
}  // namespace sdl

// Pure translations of the sdl backend, kept apart for tests.
UINT VkFromSdlKey(i32 sdlKeycode);
// Desktop pixel -> screen pixel: x * gameSize / windowSize, kept inside the screen.
i32 GamePixelFromWindow(i32 v, i32 windowSize, i32 gameSize);

}  // namespace host
