// The script of a headless run: events at virtual times, the stop after n
// timer ticks, and the text form of a script.
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>

#include "HostInternal.h"

namespace host {

namespace {

// Takes the state mutex only to read the main window, so callers must not already hold s.mutex;
// code that holds it calls MainWindowLocked instead.
HWND MainWindow() {
  std::lock_guard<std::mutex> lock(S().mutex);
  return MainWindowLocked();
}

// Counts a script event that found no main window to go to; HostScriptDropped reads the total
// back.
void CountDropped() {
  std::lock_guard<std::mutex> lock(S().mutex);
  ++S().scriptDropped;
}

// Runs one event that DeliverDueScriptEvents has already popped and unlocked, which matters
// because MainWindow and the ScreenSize case take s.mutex themselves.
void Deliver(const HostScriptEvent& e) {
  State& s = S();
  switch (e.kind) {
    case HostScriptKind::Message:
    case HostScriptKind::Close: {
      const HWND main = MainWindow();
      // Message, Close and Activate need a window; without one the event is counted as dropped and
      // not retried later.
      if (main == nullptr) {
        CountDropped();
        return;
      }
      if (e.kind == HostScriptKind::Close) {
        PostMessageW(main, WM_CLOSE, 0, 0);
      } else {
        PostMessageW(main, e.message, e.wParam, e.lParam);
      }
      return;
    }
    case HostScriptKind::Activate: {
      const HWND main = MainWindow();
      if (main == nullptr) {
        CountDropped();
        return;
      }
      ChangeActivation(main, true);
      return;
    }
    case HostScriptKind::Deactivate:
      // Deactivation passes no window, so this event never counts as dropped.
      ChangeActivation(nullptr, true);
      return;
    case HostScriptKind::Power:
      // value2 carries the power message and value the flags, so the record is pushed as (message,
      // flags).
      PushPowerRecord(e.value2, e.value);
      return;
    case HostScriptKind::PhoneStatus:
      SetRegistryDword(HKEY_LOCAL_MACHINE, u"System\\State\\Phone", u"Status", e.value);
      return;
    // The size and the window are read under one lock; WM_SETTINGCHANGE is posted after the lock
    // is released, and with no window the new size is still stored.
    case HostScriptKind::ScreenSize: {
      HWND main = nullptr;
      {
        std::lock_guard<std::mutex> lock(s.mutex);
        s.screenWidth = static_cast<i32>(e.value);
        s.screenHeight = static_cast<i32>(e.value2);
        main = MainWindowLocked();
      }
      if (main != nullptr) PostMessageW(main, WM_SETTINGCHANGE, SETTINGCHANGE_RESET, 0);
      return;
    }
    case HostScriptKind::Quit:
      // value holds the exit code's bits, so casting back restores negatives: -1 is stored as
      // 0xFFFFFFFF and posted as -1.
      PostQuitMessage(static_cast<int>(e.value));
      return;
  }
}

// strtoull with base 0 accepts decimal, 0x hex and leading-zero octal ("0x10" is 16, "010" is 8).
// Signs are refused up front because strtoull would wrap "-1"; the whole text must parse, and
// values above 0xFFFFFFFF fail.
bool ParseU32(const std::string& text, u32* out) {
  if (text.empty() || text[0] == '-' || text[0] == '+') return false;
  char* end = nullptr;
  errno = 0;
  const unsigned long long v = std::strtoull(text.c_str(), &end, 0);
  if (errno != 0 || *end != '\0' || v > 0xFFFFFFFFull) return false;
  *out = static_cast<u32>(v);
  return true;
}

// Same base-0 rules as ParseU32, but signed and bounded to the i32 range: "-2147483648" is
// accepted, "2147483648" is refused.
bool ParseI32(const std::string& text, i32* out) {
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  const long long v = std::strtoll(text.c_str(), &end, 0);
  if (errno != 0 || *end != '\0' || v < -2147483647ll - 1 || v > 2147483647ll) return false;
  *out = static_cast<i32>(v);
  return true;
}

// Win32 keystroke lParam: repeat count 1 in the low word, bit 30 for the key's previous state and
// bit 31 for release, so key-up sets both and a repeat sets only bit 30.
LPARAM KeyLParam(bool down, bool repeat) {
  if (!down) return static_cast<LPARAM>(0xC0000001u);
  return static_cast<LPARAM>(repeat ? 0x40000001u : 0x00000001u);
}

// Each coordinate is clamped into one 16-bit half of the lParam, so x = -5 becomes 0 and x = 70000
// becomes 65535.
LPARAM PointLParam(i32 x, i32 y) {
  const u32 cx = static_cast<u32>(std::clamp(x, 0, 65535));
  const u32 cy = static_cast<u32>(std::clamp(y, 0, 65535));
  return MAKELPARAM(cx, cy);
}

// Both sides must lie in 1..4096; the text parser and HostScriptAdd share this check, so both
// paths refuse the same sizes.
bool ValidScreen(u32 w, u32 h) { return w >= 1 && w <= 4096 && h >= 1 && h <= 4096; }

// One line of the text form; false when it is not understood.
bool ParseLine(const std::vector<std::string>& t, std::vector<HostScriptEvent>* events, bool* stopSet,
               u32* stopTicks, HostStop* stopHow) {
  // A blank or comment-only line has no tokens and is accepted without adding anything.
  if (t.empty()) return true;
  // "ticks N [close|quit]" writes only the stop settings; the stop defaults to close, and a later
  // ticks line overwrites an earlier one.
  if (t[0] == "ticks") {
    if (t.size() < 2 || t.size() > 3 || !ParseU32(t[1], stopTicks)) return false;
    *stopHow = HostStop::Close;
    if (t.size() == 3) {
      if (t[2] == "quit") {
        *stopHow = HostStop::Quit;
      } else if (t[2] != "close") {
        return false;
      }
    }
    *stopSet = true;
    return true;
  }
  HostScriptEvent e;
  // Every other line is "<ms> <verb> args"; n counts the arguments after the verb, and each size
  // check comes before the tokens it guards are read.
  if (t.size() < 2 || !ParseU32(t[0], &e.at)) return false;
  const std::string& verb = t[1];
  const size_t n = t.size() - 2;
  if (verb == "key") {
    u32 vk = 0;
    // "key <vk> down|up|repeat"; vk must fit 16 bits, and repeat is sent as WM_KEYDOWN with the
    // previous-state bit set.
    if (n != 2 || !ParseU32(t[2], &vk) || vk > 0xFFFF) return false;
    const bool down = t[3] == "down" || t[3] == "repeat";
    if (!down && t[3] != "up") return false;
    e.kind = HostScriptKind::Message;
    e.message = down ? WM_KEYDOWN : WM_KEYUP;
    e.wParam = vk;
    e.lParam = KeyLParam(down, t[3] == "repeat");
  } else if (verb == "mouse") {
    u32 msg = 0, buttons = 0;
    i32 x = 0, y = 0;
    // "mouse <msg> <x> <y> [buttons]"; the message must lie in the mouse range, and signed
    // coordinates are clamped by PointLParam.
    if (n < 3 || n > 4 || !ParseU32(t[2], &msg) || !ParseI32(t[3], &x) || !ParseI32(t[4], &y)) return false;
    if (n == 4 && !ParseU32(t[5], &buttons)) return false;
    if (msg < WM_MOUSEFIRST || msg > WM_MOUSELAST) return false;
    e.kind = HostScriptKind::Message;
    e.message = msg;
    e.wParam = buttons;
    e.lParam = PointLParam(x, y);
  } else if (verb == "message") {
    u32 msg = 0, w = 0, l = 0;
    // "message <msg> <w> <l>" posts any message number unchecked; l is unsigned, so lParam cannot
    // be given a negative value.
    if (n != 3 || !ParseU32(t[2], &msg) || !ParseU32(t[3], &w) || !ParseU32(t[4], &l)) return false;
    e.kind = HostScriptKind::Message;
    e.message = msg;
    e.wParam = w;
    e.lParam = static_cast<LPARAM>(l);
  } else if (verb == "activate" || verb == "deactivate" || verb == "close") {
    if (n != 0) return false;
    e.kind = verb == "activate" ? HostScriptKind::Activate
                                : (verb == "deactivate" ? HostScriptKind::Deactivate : HostScriptKind::Close);
  } else if (verb == "power") {
    e.kind = HostScriptKind::Power;
    // The message defaults to PBT_TRANSITION before parsing, so "power <flags>" alone uses it.
    e.value2 = PBT_TRANSITION;
    if (n < 1 || n > 2 || !ParseU32(t[2], &e.value)) return false;
    if (n == 2 && !ParseU32(t[3], &e.value2)) return false;
  } else if (verb == "phone") {
    e.kind = HostScriptKind::PhoneStatus;
    if (n != 1 || !ParseU32(t[2], &e.value)) return false;
  } else if (verb == "screen") {
    e.kind = HostScriptKind::ScreenSize;
    if (n != 2 || !ParseU32(t[2], &e.value) || !ParseU32(t[3], &e.value2)) return false;
    // Checking the size here means a bad size is reported with its line number and not only by
    // HostScriptAdd later.
    if (!ValidScreen(e.value, e.value2)) return false;
  } else if (verb == "quit") {
    e.kind = HostScriptKind::Quit;
    i32 code = 0;
    // "quit [code]"; the code defaults to 0 and is stored as u32 bits.
    if (n > 1 || (n == 1 && !ParseI32(t[2], &code))) return false;
    e.value = static_cast<u32>(code);
  } else {
    return false;
  }
  // Events are only collected here, so a bad line later in the text leaves the live script
  // untouched.
  events->push_back(e);
  return true;
}

}  // namespace

// The caller holds s.mutex; HostScriptAdd keeps the script sorted by time, so the front is the
// earliest event.
std::optional<u64> NextScriptDueLocked() {
  if (S().script.empty()) return std::nullopt;
  return S().script.front().at;
}

// Pops one due event under the lock and delivers it unlocked, then loops with a fresh NowMs. An
// event added during delivery that is already due goes out in the same call.
void DeliverDueScriptEvents() {
  State& s = S();
  for (;;) {
    HostScriptEvent e;
    {
      std::lock_guard<std::mutex> lock(s.mutex);
      // An event whose time equals now counts as due.
      if (s.script.empty() || s.script.front().at > NowMs()) return;
      e = s.script.front();
      s.script.pop_front();
    }
    Deliver(e);
  }
}

// Only pending events go; the drop count and the tick stop are kept.
void ClearScript() {
  std::lock_guard<std::mutex> lock(S().mutex);
  S().script.clear();
}

// Runs after each timer callback. A stopTicks of 0 means no stop, and the test is equality, so the
// stop acts once: with "ticks 100" it acts on the 100th firing.
void AfterTimerFired() {
  State& s = S();
  HostStop how = HostStop::Close;
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.stopTicks == 0 || s.timerFires != s.stopTicks) return;
    how = s.stopHow;
  }
  if (how == HostStop::Quit) {
    PostQuitMessage(0);
    return;
  }
  const HWND main = MainWindow();
  if (main != nullptr) PostMessageW(main, WM_CLOSE, 0, 0);
}

}  // namespace host

using namespace host;

// upper_bound puts the event after every event with the same time, so ties are delivered in the
// order added: adding 20 to 10,20,20,30 lands after the second 20.
bool HostScriptAdd(const HostScriptEvent& event) {
  EnsureInit();
  if (event.kind == HostScriptKind::ScreenSize && !ValidScreen(event.value, event.value2)) return false;
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (s.backend != HostBackend::Headless) return false;
  auto pos = std::upper_bound(s.script.begin(), s.script.end(), event.at,
                              [](u32 at, const HostScriptEvent& e) { return at < e.at; });
  s.script.insert(pos, event);
  return true;
}

bool HostScriptKey(u32 at, UINT vk, bool down, bool repeat) {
  HostScriptEvent e;
  e.at = at;
  e.kind = HostScriptKind::Message;
  e.message = down ? WM_KEYDOWN : WM_KEYUP;
  e.wParam = vk;
  e.lParam = KeyLParam(down, repeat);
  return HostScriptAdd(e);
}

// The mouse range is checked here because HostScriptAdd validates only screen sizes.
bool HostScriptMouse(u32 at, UINT message, i32 x, i32 y, WPARAM buttons) {
  if (message < WM_MOUSEFIRST || message > WM_MOUSELAST) return false;
  HostScriptEvent e;
  e.at = at;
  e.kind = HostScriptKind::Message;
  e.message = message;
  e.wParam = buttons;
  e.lParam = PointLParam(x, y);
  return HostScriptAdd(e);
}

bool HostScriptActivate(u32 at, bool active) {
  HostScriptEvent e;
  e.at = at;
  e.kind = active ? HostScriptKind::Activate : HostScriptKind::Deactivate;
  return HostScriptAdd(e);
}

bool HostScriptPower(u32 at, DWORD flags, DWORD message) {
  HostScriptEvent e;
  e.at = at;
  e.kind = HostScriptKind::Power;
  e.value = flags;
  e.value2 = message;
  return HostScriptAdd(e);
}

bool HostScriptPhoneStatus(u32 at, DWORD status) {
  HostScriptEvent e;
  e.at = at;
  e.kind = HostScriptKind::PhoneStatus;
  e.value = status;
  return HostScriptAdd(e);
}

// Non-positive sizes become 0, which ValidScreen refuses, so they fail and do not wrap to huge
// unsigned values.
bool HostScriptScreenSize(u32 at, i32 width, i32 height) {
  HostScriptEvent e;
  e.at = at;
  e.kind = HostScriptKind::ScreenSize;
  e.value = width > 0 ? static_cast<u32>(width) : 0;
  e.value2 = height > 0 ? static_cast<u32>(height) : 0;
  return HostScriptAdd(e);
}

bool HostScriptClose(u32 at) {
  HostScriptEvent e;
  e.at = at;
  e.kind = HostScriptKind::Close;
  return HostScriptAdd(e);
}

bool HostScriptQuit(u32 at, i32 exitCode) {
  HostScriptEvent e;
  e.at = at;
  e.kind = HostScriptKind::Quit;
  e.value = static_cast<u32>(exitCode);
  return HostScriptAdd(e);
}

// n = 0 turns the stop off; a new call replaces the previous stop and how.
bool HostStopAfterTicks(u32 n, HostStop how) {
  EnsureInit();
  std::lock_guard<std::mutex> lock(S().mutex);
  if (S().backend != HostBackend::Headless) return false;
  S().stopTicks = n;
  S().stopHow = how;
  return true;
}

// All lines are parsed before anything is added. A bad line returns false with its 1-based number
// in badLine; a non-headless backend or a failed add returns false with badLine 0, and events
// added before the failure stay.
bool HostScriptLoad(const std::string& text, u32* badLine) {
  if (badLine != nullptr) *badLine = 0;
  EnsureInit();
  if (S().backend != HostBackend::Headless) return false;
  std::vector<HostScriptEvent> events;
  bool stopSet = false;
  u32 stopTicks = 0;
  HostStop stopHow = HostStop::Close;
  std::istringstream lines(text);
  std::string line;
  u32 number = 0;
  while (std::getline(lines, line)) {
    ++number;
    // '#' cuts the line anywhere, even inside a token: "100 key 65 down#x" keeps "down". Words are
    // split on whitespace, so a CR at the end of a line is dropped too.
    const size_t hash = line.find('#');
    if (hash != std::string::npos) line.resize(hash);
    std::istringstream words(line);
    std::vector<std::string> tokens;
    std::string w;
    while (words >> w) tokens.push_back(w);
    if (!ParseLine(tokens, &events, &stopSet, &stopTicks, &stopHow)) {
      if (badLine != nullptr) *badLine = number;
      return false;
    }
  }
  for (const HostScriptEvent& e : events) {
    if (!HostScriptAdd(e)) return false;
  }
  // The stop is applied only when some line set it.
  if (stopSet) HostStopAfterTicks(stopTicks, stopHow);
  return true;
}

// Reads the file as raw bytes in 4 KiB chunks; gcount covers the last, short chunk. Both an
// unopenable file and one over 16 MiB return false with badLine 0.
bool HostScriptLoadFile(const std::string& path, u32* badLine) {
  if (badLine != nullptr) *badLine = 0;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::string text;
  char chunk[4096];
  while (in.read(chunk, sizeof(chunk)) || in.gcount() > 0) {
    text.append(chunk, static_cast<size_t>(in.gcount()));
    if (text.size() > (16u << 20)) return false;  // not a script
  }
  return HostScriptLoad(text, badLine);
}

u32 HostScriptPending() {
  std::lock_guard<std::mutex> lock(S().mutex);
  return static_cast<u32>(S().script.size());
}

u32 HostScriptDropped() {
  std::lock_guard<std::mutex> lock(S().mutex);
  return S().scriptDropped;
}
