#pragma once
// Debug output, assertions, the debug log file and the two clock readings.
#include <cstdarg>

#include "ICStdUtil.h"
#include "SvTypes.h"

// Formats through the system's own print engine and hands the text to the
// debug sink. The sink does nothing unless one was installed. One call's
// text is cut at kDebugLineChars - 1 characters.
constexpr u32 kDebugLineChars = 1024;
void DebugPrintf(const char* fmt, ...) SV_PRINTF_FORMAT(1, 2);
void DebugVPrintf(const char* fmt, va_list args);

// Writes n bytes as a hex dump through DebugPrintf, one call per line of 16
// bytes: "%04x: " with the offset, "%02x " for each byte (three blanks for
// each byte missing from a short last line), two blanks, then the bytes as
// characters with those below 32 or from 127 up shown as '.'.
void DebugHexDump(const u8* data, u32 n);

typedef void (*DebugSinkFn)(const char* text);
// Installs the debug sink (NULL: output goes nowhere). Returns the old one.
DebugSinkFn SetDebugSink(DebugSinkFn sink);

// The assertion routine: reports "ASSERT FAILED ..." through the debug sink,
// breaks into the debugger only when STRUMVALE_DEBUG_BREAK is set in the
// environment, and returns so that execution goes on.
void AssertFailed(const char* expression, const char* file, i32 line);

// Observing assertions (used by tests): how many failed since the last reset,
// and the expression text of the latest one ("" when none).
u32 AssertGetCount();
const char* AssertGetLastExpression();
void AssertReset();

#define ASSERT(expr) \
  do { \
    if (!(expr)) ::AssertFailed(#expr, __FILE__, __LINE__); \
  } while (0)

// The same with the reported text given explicitly, e.g. ASSERT_TEXT(ok, "cstr").
#define ASSERT_TEXT(expr, text) \
  do { \
    if (!(expr)) ::AssertFailed(text, __FILE__, __LINE__); \
  } while (0)

// A branch that must never be reached.
#define ASSERT_NOT_REACHED() ::AssertFailed("FALSE", __FILE__, __LINE__)

// The debug log file, named after the window title with "-log.txt" appended
// ("Strumvale 5-log.txt"), in the current folder. OpenLog creates or
// truncates it (an open log is closed first) and tells whether that worked;
// CloseLog flushes and closes it.
extern const char* const kDebugLogPath;
bool OpenLog();
void CloseLog();
bool IsLogOpen();

// Milliseconds since the system started, and seconds since 1970-01-01 UTC.
u32 GetSystemTicks();
u32 GetUnixTime();

// The clock seam: every reading of time goes through these two functions.
// A platform layer or a test installs its own clock; NULL restores the
// default (the host's monotonic and wall clocks).
struct SvClock {
  u32 (*ticks)(void* user);
  u32 (*unixTime)(void* user);
  void* user;
};
void SetClock(const SvClock* clock);

// A simple settable clock for tests and scripted runs.
class CManualClock {
 public:
  CManualClock(u32 ticks = 0, u32 unixTime = 0) : m_ticks(ticks), m_unixTime(unixTime) {}
  ~CManualClock();
  void Install();
  void SetTicks(u32 t) { m_ticks = t; }
  void Advance(u32 ms) { m_ticks += ms; }
  void SetUnixTime(u32 t) { m_unixTime = t; }

 private:
  static u32 Ticks(void* user) { return static_cast<CManualClock*>(user)->m_ticks; }
  static u32 Unix(void* user) { return static_cast<CManualClock*>(user)->m_unixTime; }
  u32 m_ticks;
  u32 m_unixTime;
  bool m_installed = false;
};
