/*
 * Routes diagnostic text to one replaceable sink, counts assertion failures, owns the log file
 * handle, and supplies tick and wall-clock time through a replaceable clock. DebugPrintf,
 * DebugHexDump and AssertFailed format their text with ICStdUtil::VSNPrintf into a stack line and
 * hand it to the sink. While no sink is set, that text is dropped. SetClock swaps the functions
 * behind GetSystemTicks and GetUnixTime. CManualClock installs itself there and takes itself out
 * again when destroyed.
 */
#include "Debug.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>

// The window title is "Strumvale 5"; the log lies in the current folder.
const char* const kDebugLogPath = "./Strumvale 5-log.txt";

namespace {
// NULL until SetDebugSink is called; every output path checks it and writes nothing while it is
// NULL.
DebugSinkFn g_sink = nullptr;
std::FILE* g_log = nullptr;
u32 g_assertCount = 0;
// Holds the caller's pointer, not a copy, so the text must outlive the next
// AssertGetLastExpression call.
const char* g_lastExpression = "";

u32 DefaultTicks(void*) {
  using namespace std::chrono;
  // Initialised on the first call, so ticks count from then; the u32 of milliseconds wraps after
  // about 49.7 days.
  static const steady_clock::time_point start = steady_clock::now();
  return static_cast<u32>(duration_cast<milliseconds>(steady_clock::now() - start).count());
}
u32 DefaultUnixTime(void*) {
  using namespace std::chrono;
  return static_cast<u32>(duration_cast<seconds>(system_clock::now().time_since_epoch()).count());
}
const SvClock kDefaultClock = {DefaultTicks, DefaultUnixTime, nullptr};
SvClock g_clock = kDefaultClock;

// Any non-empty value not starting with '0' asks for a break: "1" or "yes" do, while "0" and "" do
// not.
bool DebugBreakRequested() {
  const char* v = std::getenv("STRUMVALE_DEBUG_BREAK");
  return v != nullptr && v[0] != '\0' && v[0] != '0';
}
}  // namespace

DebugSinkFn SetDebugSink(DebugSinkFn sink) {
  DebugSinkFn old = g_sink;
  g_sink = sink;
  return old;
}

void DebugVPrintf(const char* fmt, va_list args) {
  if (g_sink == nullptr || fmt == nullptr) return;
  // Output longer than kDebugLineChars - 1 characters is cut off, and the buffer lives only for
  // the duration of the sink call.
  char buf[kDebugLineChars];
  ICStdUtil::VSNPrintf(buf, sizeof buf, fmt, args);
  g_sink(buf);
}

void DebugPrintf(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  DebugVPrintf(fmt, args);
  va_end(args);
}

void DebugHexDump(const u8* data, u32 n) {
  if (data == nullptr || g_sink == nullptr) return;
  constexpr u32 kPerLine = 16;
  // Counted by lines so that the offset never wraps near 2^32.
  const u32 lines = n / kPerLine + (n % kPerLine != 0 ? 1 : 0);
  for (u32 l = 0; l < lines; ++l) {
    const u32 offset = l * kPerLine;
    // Only the last line can be short: for n = 20 the second line has offset 16 and count 4.
    const u32 count = n - offset < kPerLine ? n - offset : kPerLine;
    // "xxxxxxxx: " + 16 * "xx " + two blanks + 16 characters + NUL
    char line[10 + kPerLine * 3 + 2 + kPerLine + 1];
    std::size_t len = static_cast<std::size_t>(ICStdUtil::SNPrintf(line, sizeof line, "%04x: ", offset));
    for (u32 i = 0; i < kPerLine; ++i) {
      if (i < count) {
        len += static_cast<std::size_t>(ICStdUtil::SNPrintf(line + len, sizeof line - len, "%02x ", data[offset + i]));
      } else {
        // Blanks for missing bytes keep the character column aligned on a short last line.
        len += static_cast<std::size_t>(ICStdUtil::SNPrintf(line + len, sizeof line - len, "   "));
      }
    }
    len += static_cast<std::size_t>(ICStdUtil::SNPrintf(line + len, sizeof line - len, "  "));
    for (u32 i = 0; i < count; ++i) {
      const u8 b = data[offset + i];
      // Bytes below 32 and from 127 up are shown as '.'.
      len += static_cast<std::size_t>(ICStdUtil::SNPrintf(line + len, sizeof line - len, "%c", (b < 32 || b >= 127) ? '.' : b));
    }
    DebugPrintf("%s", line);
  }
}

void AssertFailed(const char* expression, const char* file, i32 line) {
  ++g_assertCount;
  g_lastExpression = expression != nullptr ? expression : "";
  DebugPrintf("ASSERT FAILED \"%s\" - File: %s, Line: %i", expression, file, line);
  // The trap is raised only when the environment switch asks for it; otherwise execution continues
  // after the failure.
  if (DebugBreakRequested()) std::raise(SIGTRAP);
}

u32 AssertGetCount() { return g_assertCount; }
const char* AssertGetLastExpression() { return g_lastExpression; }
void AssertReset() {
  g_assertCount = 0;
  g_lastExpression = "";
}

bool OpenLog() {
  if (g_log != nullptr) CloseLog();
  // Mode "w" truncates, so each open starts an empty log; a log that was already open is closed
  // first.
  g_log = std::fopen(kDebugLogPath, "w");
  return g_log != nullptr;
}

// Does nothing when no log is open, so it may be called twice.
void CloseLog() {
  if (g_log == nullptr) return;
  std::fflush(g_log);
  std::fclose(g_log);
  g_log = nullptr;
}

bool IsLogOpen() { return g_log != nullptr; }

// NULL puts back the steady-clock and system-clock defaults; the struct is copied, which lets
// Install pass a local one.
void SetClock(const SvClock* clock) { g_clock = clock != nullptr ? *clock : kDefaultClock; }
u32 GetSystemTicks() { return g_clock.ticks(g_clock.user); }
u32 GetUnixTime() { return g_clock.unixTime(g_clock.user); }

CManualClock::~CManualClock() {
  // Puts back the default clock only if Install ran.
  if (m_installed) SetClock(nullptr);
}
void CManualClock::Install() {
  const SvClock c = {Ticks, Unix, this};
  SetClock(&c);
  m_installed = true;
}
