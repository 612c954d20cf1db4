// Window classes, windows, the message queue and loop, painting state,
// activation and the single-instance lock.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "Debug.h"
#include "HostInternal.h"

namespace host {

namespace {

// Emulates a Win32-style windowing API on top of the shared host state S(). Class and window
// records, the posted-message queue, the active window and per-window invalid flags all live
// there, guarded by S().mutex. GetMessageW and PeekMessageW first pump desktop events, scripted
// events and timers, then let Retrieve choose a message: posted ones first, then a pending quit,
// then a synthesized WM_PAINT. Window procedures are called with the mutex released, so callers
// copy the proc pointer under the lock and call it afterwards. The first window of a class takes
// an flock'd file named after the class. Other processes see that file as a remote handle through
// FindWindowW and ask the holder to come forward by appending to it.
constexpr size_t kMaxPosted = 10000;
constexpr i32 kMaxWindowSize = 4096;

bool IsIntResource(const void* p) { return reinterpret_cast<std::uintptr_t>(p) < 0x10000; }

// Clamps into 0..kMaxWindowSize, so 5000 becomes 4096 and -3 becomes 0.
i32 ClampSize(int v) { return v < 0 ? 0 : (v > kMaxWindowSize ? kMaxWindowSize : v); }

// Zero for both bounds means no filter. Otherwise the range is inclusive, so lo = hi = WM_PAINT
// matches only WM_PAINT.
bool AcceptsMessage(UINT msg, UINT lo, UINT hi) {
  if (lo == 0 && hi == 0) return true;
  return msg >= lo && msg <= hi;
}

// ---- single-instance lock files

std::string LockPath(const char16_t* className) {
  // runtimeDir is read under the mutex, so callers must not already hold S().mutex; std::mutex is
  // not recursive.
  std::string dir;
  {
    std::lock_guard<std::mutex> lock(S().mutex);
    dir = S().config.runtimeDir;
  }
  bool shared = false;
  // XDG_RUNTIME_DIR is used only when it is an absolute path to an existing directory. The /tmp
  // fallback is shared by all users, so the uid is appended below.
  if (dir.empty()) {
    const char* run = std::getenv("XDG_RUNTIME_DIR");
    struct stat st {};
    if (run != nullptr && run[0] == '/' && stat(run, &st) == 0 && S_ISDIR(st.st_mode)) {
      dir = run;
    } else {
      dir = "/tmp";
      shared = true;
    }
  }
  std::string name;
  // Keeps lowercase ASCII letters and digits, folds uppercase to lowercase and turns every other
  // character into '-', up to 64 characters. For example u"My App" becomes "my-app".
  for (const char16_t* p = className; *p != 0 && name.size() < 64; ++p) {
    const char16_t c = *p;
    if ((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9')) {
      name.push_back(static_cast<char>(c));
    } else if (c >= u'A' && c <= u'Z') {
      name.push_back(static_cast<char>(c + 32));
    } else {
      name.push_back('-');
    }
  }
  // With uid 1000 the path becomes /tmp/my-app-1000.lock.
  if (shared) {
    name.push_back('-');
    name += std::to_string(static_cast<unsigned long>(getuid()));
  }
  std::string path = dir;
  path.push_back('/');
  path += name;
  path += ".lock";
  return path;
}

// Takes the class's lock for a new window; -1 when another instance (or
// nobody can) holds it.
int TakeInstanceLock(const std::string& path, long* baseSize) {
  // O_NOFOLLOW refuses a symlink at the path, and a newly created file is owner-only. LOCK_NB
  // fails at once if another descriptor holds the lock.
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return -1;
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    close(fd);
    return -1;
  }
  // The file is reset to this process's pid plus a newline. baseSize records that length, so any
  // bytes past it later count as raise requests; pid 4321 gives "4321\n" and baseSize 5.
  const std::string line = std::to_string(static_cast<long>(getpid())) + "\n";
  if (ftruncate(fd, 0) != 0 || pwrite(fd, line.data(), line.size(), 0) != static_cast<ssize_t>(line.size())) {
    // Closing the descriptor on failure also drops the lock just taken.
    close(fd);
    return -1;
  }
  *baseSize = static_cast<long>(line.size());
  return fd;
}

// Probes with a non-blocking shared lock. EWOULDBLOCK means some descriptor holds it exclusively;
// success means nobody does, so it is released at once. A lock held through this process's own
// descriptor also reads as held, which is why FindWindowW checks its own windows first.
bool AnotherInstanceHolds(const std::string& path) {
  const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  bool held = false;
  if (flock(fd, LOCK_SH | LOCK_NB) != 0) {
    held = errno == EWOULDBLOCK;
  } else {
    flock(fd, LOCK_UN);
  }
  close(fd);
  return held;
}

// Appends the request without creating the file. The holder notices the growth in
// PollRaiseRequests. A missing file or a short write returns false.
bool AskToRaise(const std::string& path) {
  const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  static const char kRequest[] = "raise\n";
  const bool ok = write(fd, kRequest, sizeof(kRequest) - 1) == static_cast<ssize_t>(sizeof(kRequest) - 1);
  close(fd);
  return ok;
}

// Frees a window's resources; the record stays for the caller to erase.
void ReleaseWindowLocked(WindowRec& w) {
  // Closing the only descriptor drops the flock, so another process may then take the class's
  // lock.
  if (w.lockFd >= 0) {
    close(w.lockFd);  // releases the lock
    w.lockFd = -1;
  }
  if (w.sdlWindow != nullptr) sdl::DestroyWindow(w);
}

// The caller must hold the mutex. Besides erasing the record, this clears it as the active window
// and drops its queued messages, so a dead handle is not dispatched later.
void EraseWindowLocked(HWND hwnd) {
  State& s = S();
  auto it = s.windows.find(FromHandle(hwnd));
  if (it == s.windows.end()) return;
  ReleaseWindowLocked(it->second);
  s.windows.erase(it);
  if (s.active == hwnd) s.active = nullptr;
  for (auto m = s.posted.begin(); m != s.posted.end();) {
    m = m->hwnd == hwnd ? s.posted.erase(m) : m + 1;
  }
}

// Takes (or looks at) the next message: posted ones, then WM_QUIT, then WM_PAINT.
bool Retrieve(MSG* msg, HWND hwnd, UINT lo, UINT hi, bool remove) {
  // Posted messages are scanned in queue order. The first one that matches both the window and the
  // range filter wins, and skipped ones stay queued, so filtering can reorder delivery.
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  for (auto it = s.posted.begin(); it != s.posted.end(); ++it) {
    if (hwnd != nullptr && it->hwnd != hwnd) continue;
    if (!AcceptsMessage(it->message, lo, hi)) continue;
    *msg = *it;
    if (remove) s.posted.erase(it);
    return true;
  }
  // WM_QUIT comes from the flag, not the queue. It has a null hwnd and ignores both filters, and
  // peeking without remove leaves the flag set.
  if (s.quitPending) {
    *msg = MSG{nullptr,
               WM_QUIT,
               static_cast<WPARAM>(static_cast<std::intptr_t>(s.quitCode)),
               0,
               static_cast<DWORD>(s.config.startTicks + NowMs()),
               {0, 0}};
    if (remove) s.quitPending = false;
    return true;
  }
  // WM_PAINT is synthesized for the first visible, invalid window in map order and is never
  // dequeued. It keeps coming until the window is validated, for example by DefWindowProcW.
  if (AcceptsMessage(WM_PAINT, lo, hi)) {
    for (auto& [id, w] : s.windows) {
      if (!w.visible || !w.invalid) continue;
      if (hwnd != nullptr && ToHwnd(id) != hwnd) continue;
      *msg = MSG{ToHwnd(id), WM_PAINT, 0, 0, static_cast<DWORD>(s.config.startTicks + NowMs()), {0, 0}};
      return true;
    }
  }
  return false;
}

// Desktop events, scripted events and due timers become messages.
void PumpOnce() {
  // Desktop events are pumped only on the UI thread with the SDL backend. The timer loop fires
  // every timer that is already due.
  State& s = S();
  if (s.backend == HostBackend::Sdl && std::this_thread::get_id() == s.uiThread) sdl::Pump();
  PollRaiseRequests();
  DeliverDueScriptEvents();
  while (FireOneDueTimer()) {
  }
}

// Nothing pending: let time pass until something can happen.
void Idle() {
  State& s = S();
  // Headless runs on a virtual clock: instead of sleeping, it jumps virtualMs to the earliest
  // timer or script event.
  if (s.backend == HostBackend::Headless) {
    {
      std::lock_guard<std::mutex> lock(s.mutex);
      std::optional<u64> next = NextTimerDueLocked();
      const std::optional<u64> script = NextScriptDueLocked();
      if (script && (!next || *script < *next)) next = script;
      // With neither a timer nor a script event pending, nothing could wake the loop, so a quit
      // with code 0 is raised and endedIdle recorded.
      if (!next) {
        // Nothing will ever arrive: end the loop instead of waiting forever.
        s.quitPending = true;
        s.quitCode = 0;
        s.endedIdle = true;
        std::fprintf(stderr, "host: nothing left to wait for at %llu ms; ending the message loop\n",
                     static_cast<unsigned long long>(s.virtualMs.load()));
        return;
      }
      // Something is already due, so return and let the next pump handle it.
      if (*next <= s.virtualMs.load()) return;
      s.virtualMs = *next;
    }
    KeepNullDevicesInPace();
    return;
  }
  // SDL waits at most 100 ms, or less if a timer is due sooner. A timer 30 ms away gives a 30 ms
  // wait; an overdue one gives 0.
  u32 wait = 100;
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    if (const std::optional<u64> next = NextTimerDueLocked()) {
      const u64 now = NowMs();
      wait = *next <= now ? 0 : static_cast<u32>(std::min<u64>(*next - now, wait));
    }
  }
  // Only the UI thread waits on desktop events. Other threads sleep 1 ms, or just yield when a
  // timer is already due.
  if (std::this_thread::get_id() == s.uiThread) {
    sdl::Wait(wait);
  } else {
    std::this_thread::sleep_for(std::chrono::milliseconds(wait == 0 ? 0 : 1));
  }
}

LRESULT Deliver(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, bool post) {
  if (post) return PostMessageW(hwnd, msg, wParam, lParam);
  return SendMessageW(hwnd, msg, wParam, lParam);
}

}  // namespace

// The caller must hold the mutex. The returned pointer is valid only while it is held and the
// record is not erased. Remote handles are not found here.
WindowRec* FindWindowLocked(HWND hwnd) {
  auto it = S().windows.find(FromHandle(hwnd));
  return it == S().windows.end() ? nullptr : &it->second;
}

// Picks the live window with the lowest seq, that is the earliest one created that is not being
// destroyed.
HWND MainWindowLocked() {
  const WindowRec* best = nullptr;
  for (const auto& [id, w] : S().windows) {
    if (!w.destroying && (best == nullptr || w.seq < best->seq)) best = &w;
  }
  return best != nullptr ? ToHwnd(best->id) : nullptr;
}

// A null hwnd queues a thread message. Once kMaxPosted (10000) messages are waiting, posting fails
// with a quota error instead of growing the queue.
bool PostLocked(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  State& s = S();
  if (hwnd != nullptr && FindWindowLocked(hwnd) == nullptr) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return false;
  }
  if (s.posted.size() >= kMaxPosted) {
    SetLastError(ERROR_NOT_ENOUGH_QUOTA);
    return false;
  }
  s.posted.push_back(
      MSG{hwnd, msg, wParam, lParam, static_cast<DWORD>(s.config.startTicks + NowMs()), {0, 0}});
  return true;
}

// Swaps s.active under the lock, then delivers notifications without it, because window procedures
// may call back into this API. The old window gets WA_INACTIVE then WM_KILLFOCUS, each naming the
// new one; the new window gets WA_ACTIVE then WM_SETFOCUS, naming the old. Re-activating the
// current window or passing an unknown handle does nothing.
void ChangeActivation(HWND hwnd, bool post) {
  State& s = S();
  HWND prev = nullptr;
  bool prevLive = false;
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    if (hwnd != nullptr && FindWindowLocked(hwnd) == nullptr) return;
    prev = s.active;
    if (prev == hwnd) return;
    s.active = hwnd;
    prevLive = prev != nullptr && FindWindowLocked(prev) != nullptr;
  }
  if (prevLive) {
    Deliver(prev, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(hwnd), post);
    Deliver(prev, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0, post);
  }
  if (hwnd != nullptr) {
    Deliver(hwnd, WM_ACTIVATE, WA_ACTIVE, reinterpret_cast<LPARAM>(prev), post);
    Deliver(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(prev), 0, post);
  }
}

// Each window holding a class lock checks whether its file grew past its base size. Truncating
// back consumes every request at once: base 5 plus two "raise\n" appends gives size 17, which is
// cut to 5 and adds one to raiseRequests.
void PollRaiseRequests() {
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  for (auto& [id, w] : s.windows) {
    if (w.lockFd < 0) continue;
    struct stat st {};
    if (fstat(w.lockFd, &st) != 0 || st.st_size <= w.lockBaseSize) continue;
    if (ftruncate(w.lockFd, w.lockBaseSize) != 0) continue;
    ++s.raiseRequests;
    if (w.sdlWindow != nullptr) sdl::RaiseWindow(w);
  }
}

// Releases lock files and SDL windows without sending WM_DESTROY, and forgets classes and remote
// handles.
void ClearWindows() {
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  for (auto& [id, w] : s.windows) ReleaseWindowLocked(w);
  s.windows.clear();
  s.classes.clear();
  s.remotes.clear();
  s.active = nullptr;
}

// Also cancels a pending quit.
void ClearQueues() {
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.posted.clear();
  s.quitPending = false;
}

}  // namespace host

using namespace host;

// ---------------------------------------------------------------------------
// The message loop

BOOL GetMessageW(MSG* msg, HWND hwnd, UINT msgFilterMin, UINT msgFilterMax) {
  // Blocks by cycling pump, retrieve and idle. It returns FALSE only for WM_QUIT and -1 for bad
  // arguments. In headless mode Idle's automatic quit ends the wait.
  EnsureInit();
  if (msg == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  if (hwnd != nullptr && !IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return -1;
  }
  for (;;) {
    PumpOnce();
    if (Retrieve(msg, hwnd, msgFilterMin, msgFilterMax, true)) return msg->message == WM_QUIT ? FALSE : TRUE;
    Idle();
  }
}

BOOL PeekMessageW(MSG* msg, HWND hwnd, UINT msgFilterMin, UINT msgFilterMax, UINT removeMsg) {
  EnsureInit();
  if (msg == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Pumps once and never idles, so it returns at once whether or not anything is found. Unlike
  // GetMessageW, it does not validate hwnd.
  PumpOnce();
  return Retrieve(msg, hwnd, msgFilterMin, msgFilterMax, (removeMsg & PM_REMOVE) != 0) ? TRUE : FALSE;
}

BOOL TranslateMessage(const MSG* msg) {
  // Shift state is tracked only from the VK_SHIFT messages passed through here. Letter keys use
  // uppercase ASCII codes, so unshifted 'A' (65) plus 32 gives 'a' (97). Digits ignore shift, and
  // keys outside the listed ones produce no WM_CHAR. Every key message returns TRUE.
  if (msg == nullptr || (msg->message != WM_KEYDOWN && msg->message != WM_KEYUP)) return FALSE;
  EnsureInit();
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  const UINT vk = static_cast<UINT>(msg->wParam & 0xFFFF);
  if (vk == VK_SHIFT) s.shiftDown = msg->message == WM_KEYDOWN;
  if (msg->message != WM_KEYDOWN) return TRUE;
  WPARAM ch = 0;
  if (vk >= 'A' && vk <= 'Z') {
    ch = s.shiftDown ? vk : vk + 32;
  } else if (vk >= '0' && vk <= '9') {
    ch = vk;
  } else if (vk == VK_SPACE) {
    ch = ' ';
  } else if (vk == VK_RETURN) {
    ch = '\r';
  } else if (vk == VK_BACK || vk == VK_ESCAPE || vk == VK_TAB) {
    ch = vk;
  }
  if (ch != 0 && (msg->hwnd == nullptr || FindWindowLocked(msg->hwnd) != nullptr)) {
    // Read before anything posted later, as the platform does.
    s.posted.push_front(MSG{msg->hwnd, WM_CHAR, ch, msg->lParam, msg->time, msg->pt});
  }
  return TRUE;
}

// Thread messages, including WM_QUIT, are not dispatched. The proc is copied under the lock and
// called after it, so the procedure can re-enter this API. Unknown and remote handles give 0.
LRESULT DispatchMessageW(const MSG* msg) {
  if (msg == nullptr || msg->hwnd == nullptr) return 0;
  EnsureInit();
  WNDPROC proc = nullptr;
  {
    std::lock_guard<std::mutex> lock(S().mutex);
    if (const WindowRec* w = FindWindowLocked(msg->hwnd)) proc = w->proc;
  }
  if (proc == nullptr) return 0;
  return proc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

// A wake is needed only from other threads, since the UI thread may be blocked in sdl::Wait.
BOOL PostMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  EnsureInit();
  State& s = S();
  bool ok = false;
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    ok = PostLocked(hwnd, msg, wParam, lParam);
  }
  if (ok && s.backend == HostBackend::Sdl && std::this_thread::get_id() != s.uiThread) sdl::Wake();
  return ok ? TRUE : FALSE;
}

// Calls the procedure directly on the calling thread. A send from a thread that does not own the
// window is refused with an assertion rather than marshalled. Remote handles are reported as
// invalid.
LRESULT SendMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  EnsureInit();
  WNDPROC proc = nullptr;
  {
    std::lock_guard<std::mutex> lock(S().mutex);
    const WindowRec* w = FindWindowLocked(hwnd);
    if (w == nullptr) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return 0;
    }
    if (w->thread != std::this_thread::get_id()) {
      ASSERT_TEXT(false, "SendMessageW from a thread that does not own the window");
      SetLastError(ERROR_ACCESS_DENIED);
      return 0;
    }
    proc = w->proc;
  }
  return proc(hwnd, msg, wParam, lParam);
}

// Sets a flag instead of queuing a message, so repeated calls leave one quit carrying the latest
// code. It is delivered only after every matching posted message.
void PostQuitMessage(int exitCode) {
  EnsureInit();
  State& s = S();
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    s.quitPending = true;
    s.quitCode = exitCode;
  }
  if (s.backend == HostBackend::Sdl && std::this_thread::get_id() != s.uiThread) sdl::Wake();
}

// Only WM_CLOSE (destroy) and WM_PAINT (validate) are handled. Without validating, Retrieve would
// keep producing WM_PAINT forever.
LRESULT DefWindowProcW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  (void)wParam;
  (void)lParam;
  if (msg == WM_CLOSE) {
    DestroyWindow(hwnd);
  } else if (msg == WM_PAINT) {
    ValidateRect(hwnd, nullptr);
  }
  return 0;
}

// ---------------------------------------------------------------------------
// Classes and windows

ATOM RegisterClassW(const WNDCLASSW* wndClass) {
  // Integer-atom names are rejected, and a name that matches an existing class case-insensitively
  // fails. The name is copied into rec.name, and the copied pointer fields are nulled.
  EnsureInit();
  if (wndClass == nullptr || wndClass->lpfnWndProc == nullptr || IsIntResource(wndClass->lpszClassName) ||
      wndClass->lpszClassName[0] == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  for (const ClassRec& c : s.classes) {
    if (SameNoCase(c.name, wndClass->lpszClassName)) {
      SetLastError(ERROR_CLASS_ALREADY_EXISTS);
      return 0;
    }
  }
  ClassRec rec;
  rec.name = wndClass->lpszClassName;
  rec.wc = *wndClass;
  rec.wc.lpszClassName = nullptr;  // the caller's text need not outlive the call
  rec.wc.lpszMenuName = nullptr;
  rec.atom = s.nextAtom;
  // Atoms wrap, so the one after 0xFFFF is 0xC000.
  s.nextAtom = static_cast<ATOM>(s.nextAtom == 0xFFFF ? 0xC000 : s.nextAtom + 1);
  s.classes.push_back(rec);
  return rec.atom;
}

// Fails while any window record of the class remains, including one still being destroyed.
BOOL UnregisterClassW(LPCWSTR className, HINSTANCE hInstance) {
  (void)hInstance;
  EnsureInit();
  if (IsIntResource(className)) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  for (auto it = s.classes.begin(); it != s.classes.end(); ++it) {
    if (!SameNoCase(it->name, className)) continue;
    for (const auto& [id, w] : s.windows) {
      if (w.className == it->name) {
        SetLastError(ERROR_CLASS_HAS_WINDOWS);
        return FALSE;
      }
    }
    s.classes.erase(it);
    return TRUE;
  }
  SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
  return FALSE;
}

// Only top-level windows are supported. The lock path is built before taking the mutex because
// LockPath locks it itself.
HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y,
                     int width, int height, HWND hwndParent, HMENU hMenu, HINSTANCE hInstance, LPVOID param) {
  EnsureInit();
  if (IsIntResource(className)) {
    SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
    return nullptr;
  }
  if (hwndParent != nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const std::string lockPath = LockPath(className);
  State& s = S();
  HWND hwnd = nullptr;
  WNDPROC proc = nullptr;
  WindowRec rec;
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    const ClassRec* cls = nullptr;
    for (const ClassRec& c : s.classes) {
      if (SameNoCase(c.name, className)) cls = &c;
    }
    if (cls == nullptr) {
      SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
      return nullptr;
    }
    rec.id = s.nextHandle++;
    rec.seq = s.windowSeq++;
    rec.className = cls->name;
    rec.title = windowName != nullptr && !IsIntResource(windowName) ? windowName : u"";
    rec.proc = cls->wc.lpfnWndProc;
    rec.classStyle = cls->wc.style;
    rec.style = style;
    rec.exStyle = exStyle;
    // CW_USEDEFAULT places the window at 0,0. A default width uses the screen size for both
    // dimensions and ignores the given height; a default height alone uses the screen height.
    rec.x = x == CW_USEDEFAULT ? 0 : x;
    rec.y = y == CW_USEDEFAULT ? 0 : y;
    const bool defaultSize = width == CW_USEDEFAULT;
    rec.width = defaultSize ? s.screenWidth : ClampSize(width);
    rec.height = defaultSize || height == CW_USEDEFAULT ? s.screenHeight : ClampSize(height);
    rec.visible = (style & WS_VISIBLE) != 0;
    // New windows start invalid, so they receive WM_PAINT once visible.
    rec.invalid = true;
    rec.thread = std::this_thread::get_id();
    // Only the first window of a class in this process tries for the lock file. If another
    // instance holds it, lockFd stays -1 and creation still goes ahead.
    bool classLocked = false;
    for (const auto& [id, w] : s.windows) {
      if (w.className == rec.className && w.lockFd >= 0) classLocked = true;
    }
    if (!classLocked) rec.lockFd = TakeInstanceLock(lockPath, &rec.lockBaseSize);
    // If the SDL window cannot be made, the lock just taken is released before failing.
    if (s.backend == HostBackend::Sdl && !sdl::CreateWindow(rec, s.config.windowScale)) {
      ReleaseWindowLocked(rec);
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    hwnd = ToHwnd(rec.id);
    proc = rec.proc;
    s.windows.emplace(rec.id, rec);
  }
  // The structure carries the clamped size but the caller's original style and names.
  CREATESTRUCTW cs{param,      hInstance,  hMenu,
                   hwndParent, rec.height, rec.width,
                   rec.y,      rec.x,      static_cast<LONG>(style),
                   windowName, className,  exStyle};
  // A -1 from WM_CREATE erases the window and frees its lock without sending WM_DESTROY.
  if (proc(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
    std::lock_guard<std::mutex> lock(s.mutex);
    EraseWindowLocked(hwnd);
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // The procedure may have destroyed the window during WM_CREATE, hence the IsWindow checks.
  // Visible windows become active with synchronous notifications.
  if (rec.visible && IsWindow(hwnd)) ChangeActivation(hwnd, false);
  return IsWindow(hwnd) ? hwnd : nullptr;
}

// Setting destroying first makes a nested DestroyWindow fail and hides the window from IsWindow
// and FindWindowW. The record is erased only after WM_DESTROY returns.
BOOL DestroyWindow(HWND hwnd) {
  EnsureInit();
  State& s = S();
  WNDPROC proc = nullptr;
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    WindowRec* w = FindWindowLocked(hwnd);
    if (w == nullptr || w->destroying) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    w->destroying = true;
    proc = w->proc;
  }
  proc(hwnd, WM_DESTROY, 0, 0);
  std::lock_guard<std::mutex> lock(s.mutex);
  EraseWindowLocked(hwnd);
  return TRUE;
}

// True for live local windows and for remote handles created by FindWindowW.
BOOL IsWindow(HWND hwnd) {
  if (hwnd == nullptr) return FALSE;
  EnsureInit();
  std::lock_guard<std::mutex> lock(S().mutex);
  const WindowRec* w = FindWindowLocked(hwnd);
  if (w != nullptr) return w->destroying ? FALSE : TRUE;
  return S().remotes.count(FromHandle(hwnd)) != 0 ? TRUE : FALSE;
}

// Returns the previous visibility. Hiding the active window clears activation; showing a hidden
// window invalidates it. Any show command except SW_SHOWNA and SW_SHOWNOACTIVATE activates.
BOOL ShowWindow(HWND hwnd, int cmdShow) {
  EnsureInit();
  State& s = S();
  bool wasVisible = false;
  bool activate = false;
  bool deactivate = false;
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    WindowRec* w = FindWindowLocked(hwnd);
    if (w == nullptr) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    wasVisible = w->visible;
    if (cmdShow == SW_HIDE) {
      w->visible = false;
      deactivate = s.active == hwnd;
    } else {
      w->visible = true;
      if (!wasVisible) w->invalid = true;
      activate = cmdShow != SW_SHOWNA && cmdShow != SW_SHOWNOACTIVATE;
    }
    if (w->sdlWindow != nullptr) sdl::ShowWindow(*w, w->visible);
  }
  if (deactivate) ChangeActivation(nullptr, false);
  if (activate) ChangeActivation(hwnd, false);
  return wasVisible ? TRUE : FALSE;
}

// Paints synchronously, and only when the window is both visible and invalid.
BOOL UpdateWindow(HWND hwnd) {
  EnsureInit();
  bool paint = false;
  {
    std::lock_guard<std::mutex> lock(S().mutex);
    const WindowRec* w = FindWindowLocked(hwnd);
    if (w == nullptr) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    paint = w->visible && w->invalid;
  }
  if (paint) SendMessageW(hwnd, WM_PAINT, 0, 0);
  return TRUE;
}

// Position is stored as given, and sizes are clamped. The clamped size goes out in WINDOWPOS, sent
// after unlocking. repaint only marks the window invalid.
BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
  EnsureInit();
  State& s = S();
  WINDOWPOS pos{hwnd, nullptr, x, y, ClampSize(width), ClampSize(height), 0};
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    WindowRec* w = FindWindowLocked(hwnd);
    if (w == nullptr) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    w->x = x;
    w->y = y;
    w->width = pos.cx;
    w->height = pos.cy;
    if (repaint) w->invalid = true;
    if (w->sdlWindow != nullptr) sdl::ResizeWindow(*w, s.config.windowScale);
  }
  SendMessageW(hwnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
  return TRUE;
}

// For a remote handle, the other process is asked through its lock file and local activation is
// left unchanged. A local window is raised and activated.
BOOL SetForegroundWindow(HWND hwnd) {
  EnsureInit();
  State& s = S();
  std::string remote;
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    auto r = s.remotes.find(FromHandle(hwnd));
    if (r != s.remotes.end()) {
      remote = r->second;
    } else {
      WindowRec* w = FindWindowLocked(hwnd);
      if (w == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
      }
      if (w->sdlWindow != nullptr) sdl::RaiseWindow(*w);
    }
  }
  if (!remote.empty()) return AskToRaise(remote) ? TRUE : FALSE;
  ChangeActivation(hwnd, false);
  return TRUE;
}

HWND GetForegroundWindow() {
  EnsureInit();
  std::lock_guard<std::mutex> lock(S().mutex);
  return S().active;
}

// Integer-resource arguments act as wildcards. Local windows are searched first, and the earliest
// created match wins.
HWND FindWindowW(LPCWSTR className, LPCWSTR windowName) {
  EnsureInit();
  State& s = S();
  if (IsIntResource(className)) className = nullptr;
  if (IsIntResource(windowName)) windowName = nullptr;
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    const WindowRec* best = nullptr;
    for (const auto& [id, w] : s.windows) {
      if (w.destroying) continue;
      if (className != nullptr && !SameNoCase(w.className, className)) continue;
      if (windowName != nullptr && !SameNoCase(w.title, windowName)) continue;
      if (best == nullptr || w.seq < best->seq) best = &w;
    }
    if (best != nullptr) return ToHwnd(best->id);
    // A remote lookup needs a class name.
    if (className == nullptr || className[0] == 0) return nullptr;
    for (const auto& [id, w] : s.windows) {
      // Probing here would only find this process's own lock.
      if (w.lockFd >= 0 && SameNoCase(w.className, className)) return nullptr;  // the lock is ours
    }
  }
  const std::string path = LockPath(className);
  // A held lock yields a pseudo-handle from the same counter as windows, and it is reused for that
  // path on later calls.
  if (!AnotherInstanceHolds(path)) return nullptr;
  std::lock_guard<std::mutex> lock(s.mutex);
  for (const auto& [id, p] : s.remotes) {
    if (p == path) return ToHwnd(id);
  }
  const uptr id = s.nextHandle++;
  s.remotes.emplace(id, path);
  return ToHwnd(id);
}

BOOL GetClientRect(HWND hwnd, RECT* rect) {
  EnsureInit();
  std::lock_guard<std::mutex> lock(S().mutex);
  const WindowRec* w = FindWindowLocked(hwnd);
  if (w == nullptr || rect == nullptr) {
    SetLastError(w == nullptr ? ERROR_INVALID_WINDOW_HANDLE : ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *rect = RECT{0, 0, w->width, w->height};
  return TRUE;
}

namespace {

// Sets the painting state of one window, or of all for NULL.
BOOL SetInvalid(HWND hwnd, bool invalid) {
  std::lock_guard<std::mutex> lock(S().mutex);
  // A null handle applies to every window, hidden ones included.
  if (hwnd == nullptr) {
    for (auto& [id, w] : S().windows) w.invalid = invalid;
    return TRUE;
  }
  WindowRec* w = FindWindowLocked(hwnd);
  if (w == nullptr) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  w->invalid = invalid;
  return TRUE;
}

}  // namespace

// rect and erase are ignored; the whole window is marked.
BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
  (void)rect;
  (void)erase;
  EnsureInit();
  return SetInvalid(hwnd, true);
}

BOOL ValidateRect(HWND hwnd, const RECT* rect) {
  (void)rect;
  EnsureInit();
  return SetInvalid(hwnd, false);
}

BOOL RedrawWindow(HWND hwnd, const RECT* rect, HRGN region, UINT flags) {
  (void)rect;
  (void)region;
  EnsureInit();
  if (hwnd != nullptr && !IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // Invalidate runs before validate, so passing both flags leaves the window valid.
  if ((flags & RDW_INVALIDATE) != 0) SetInvalid(hwnd, true);
  if ((flags & RDW_VALIDATE) != 0) SetInvalid(hwnd, false);
  // Handles are collected under the lock and painted after releasing it, since SendMessageW takes
  // the mutex itself.
  if ((flags & RDW_UPDATENOW) != 0) {
    std::vector<HWND> paint;
    {
      std::lock_guard<std::mutex> lock(S().mutex);
      for (const auto& [id, w] : S().windows) {
        if ((hwnd == nullptr || ToHwnd(id) == hwnd) && w.visible && w.invalid) paint.push_back(ToHwnd(id));
      }
    }
    for (HWND h : paint) SendMessageW(h, WM_PAINT, 0, 0);
  }
  return TRUE;
}

// Returns the same fixed non-null handle whatever is asked for.
HICON LoadIconW(HINSTANCE hInstance, LPCWSTR name) {
  (void)hInstance;
  (void)name;
  return reinterpret_cast<HICON>(static_cast<std::uintptr_t>(0x00020001));
}

// Returns the same fixed non-null handle whatever is asked for.
HCURSOR LoadCursorW(HINSTANCE hInstance, LPCWSTR name) {
  (void)hInstance;
  (void)name;
  return reinterpret_cast<HCURSOR>(static_cast<std::uintptr_t>(0x00020002));
}

// Accepts and ignores its argument.
BOOL AllKeys(BOOL allKeys) {
  (void)allKeys;
  return TRUE;
}

// Unknown windows report 0. Unlike the API calls above, this does not call EnsureInit.
DWORD HostFullScreenState(HWND hwnd) {
  std::lock_guard<std::mutex> lock(S().mutex);
  const WindowRec* w = FindWindowLocked(hwnd);
  return w != nullptr ? w->fullScreenState : 0;
}
