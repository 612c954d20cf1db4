// Host start-up and shutdown, the clock, errors, text helpers and the small
// device services: system metrics, version, locale, platform type, message
// boxes, shell execute and critical sections.
#include <spawn.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <thread>

#include "Debug.h"
#include "HostInternal.h"
#include "Utf8.h"

// Handed to posix_spawn so that the URL opener inherits the program's environment.
extern char** environ;

namespace host {

namespace {

// Serialises start-up and shutdown (recursive: EnsureInit starts through HostInit).
std::recursive_mutex g_initMutex;
// Each thread has its own last error, as in Win32.
thread_local DWORD t_lastError = ERROR_SUCCESS;

u32 ClockTicks(void*) { return GetTickCount(); }
// Headless wall time is the start time plus whole virtual seconds, so it moves only as Sleep
// advances the virtual clock; unixStart 1000 with virtualMs 2500 gives 1002.
u32 ClockUnix(void*) {
  State& s = S();
  if (s.backend == HostBackend::Headless) {
    return s.unixStart + static_cast<u32>(s.virtualMs.load() / 1000);
  }
  return static_cast<u32>(std::time(nullptr));
}

// The whole text must be a decimal number within [lo, hi]. "12px", "", "0" for lo 1 and
// out-of-range values all fail, and *out is left untouched.
bool ParseInt(const char* text, long lo, long hi, long* out) {
  if (text == nullptr || *text == '\0') return false;
  char* end = nullptr;
  errno = 0;
  long v = std::strtol(text, &end, 10);
  if (errno != 0 || end == text || *end != '\0' || v < lo || v > hi) return false;
  *out = v;
  return true;
}

// Counts an X11 or a Wayland display; a variable that is set but empty does not count.
bool HasDisplay() {
  const char* x = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  return (x != nullptr && *x != '\0') || (w != nullptr && *w != '\0');
}

// Runs with g_initMutex held. The subsystems are cleared first, then the shared fields are reset
// to their defaults. The atomics are reset on their own, SDL is shut down if it was in use and the
// clock is removed. initialised is cleared last.
void ShutdownLocked() {
  State& s = S();
  ClearWindows();
  ClearTimers();
  ClearQueues();
  ClearNotifications();
  ClearScript();
  const bool wasSdl = s.backend == HostBackend::Sdl;
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    static_cast<Fields&>(s) = Fields{};
    s.virtualMs = 0;
    s.wakePending = false;
  }
  if (wasSdl) sdl::Quit();
  SetClock(nullptr);
  s.initialised = false;
}

}  // namespace

State& S() {
  // Allocated once and never freed.
  static State* state = new State();  // never destroyed: timers or threads may outlive main
  return *state;
}

// Reads the environment before taking the lock, then checks again under it, so that two racing
// threads start the host once. If the configured start fails (SDL unavailable, or a script that
// cannot be loaded), it retries as headless without a script; the retry's result is not checked.
void EnsureInit() {
  if (S().initialised.load()) return;
  HostConfig config = HostConfigFromEnvironment();
  std::lock_guard<std::recursive_mutex> lock(g_initMutex);
  if (S().initialised.load()) return;
  // Falls back to headless rather than leave the platform calls without a host.
  State& s = S();
  if (!HostInit(config) && !s.initialised.load()) {
    config.backend = HostBackend::Headless;
    config.scriptPath.clear();
    HostInit(config);
  }
}

u64 MonotonicMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<u64>(ts.tv_sec) * 1000u + static_cast<u64>(ts.tv_nsec) / 1000000u;
}

// Headless time is virtual milliseconds that only Sleep advances; otherwise it is real
// milliseconds since HostInit.
u64 NowMs() {
  State& s = S();
  if (s.backend == HostBackend::Headless) return s.virtualMs.load();
  return MonotonicMs() - s.monoStartMs;
}

// The length is capped at 0x100000 code units. The buffer gets one extra byte for the converter's
// terminator and is then cut to what was written.
std::string Narrow(const char16_t* text) {
  if (text == nullptr) return std::string();
  u32 n = 0;
  while (text[n] != 0 && n < 0x100000) ++n;
  const u32 bytes = Utf8SizeOfWide(text, n);
  std::string out(bytes + 1, '\0');
  const u32 written = Utf8FromWide(text, n, reinterpret_cast<u8*>(out.data()), bytes + 1);
  out.resize(written);
  return out;
}

// UTF-8 never needs more UTF-16 units than it has bytes, so size + 1 is enough; the result is cut
// to the units written.
std::u16string Wide(const std::string& text) {
  std::u16string out(text.size() + 1, u'\0');
  const u32 n = WideFromUtf8(reinterpret_cast<const u8*>(text.data()), static_cast<u32>(text.size()),
                             out.data(), static_cast<u32>(out.size()));
  out.resize(n);
  return out;
}

// Folds only ASCII A to Z; other letters compare as they are.
std::u16string FoldCase(const char16_t* text) {
  std::u16string out;
  if (text == nullptr) return out;
  for (; *text != 0; ++text) {
    char16_t c = *text;
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
    out.push_back(c);
  }
  return out;
}

bool SameNoCase(const std::u16string& a, const char16_t* b) {
  if (b == nullptr) return false;
  return FoldCase(a.c_str()) == FoldCase(b);
}

}  // namespace host

using namespace host;

// ---------------------------------------------------------------------------
// Start-up and configuration

HostConfig HostConfigFromEnvironment() {
  // Backend names must be exactly lowercase "sdl" or "headless"; anything else is reported and the
  // default backend stays. Each bad value is reported and ignored.
  HostConfig c;
  if (const char* b = std::getenv("STRUMVALE_HOST"); b != nullptr && *b != '\0') {
    if (std::strcmp(b, "sdl") == 0) {
      c.backend = HostBackend::Sdl;
    } else if (std::strcmp(b, "headless") == 0) {
      c.backend = HostBackend::Headless;
    } else {
      std::fprintf(stderr, "host: STRUMVALE_HOST=%s is neither sdl nor headless; choosing by display\n", b);
    }
  }
  if (const char* sz = std::getenv("STRUMVALE_SCREEN"); sz != nullptr && *sz != '\0') {
    std::string text(sz);
    // The size splits at the first x or X: "320x240" gives 320 by 240, while "320x240x2" fails
    // because "240x2" is not a number.
    const size_t x = text.find_first_of("xX");
    long w = 0, h = 0;
    if (x != std::string::npos && ParseInt(text.substr(0, x).c_str(), 1, 4096, &w) &&
        ParseInt(text.substr(x + 1).c_str(), 1, 4096, &h)) {
      c.screenWidth = static_cast<i32>(w);
      c.screenHeight = static_cast<i32>(h);
    } else {
      std::fprintf(stderr, "host: STRUMVALE_SCREEN=%s is not WIDTHxHEIGHT (1..4096)\n", sz);
    }
  }
  if (const char* sc = std::getenv("STRUMVALE_SCALE"); sc != nullptr && *sc != '\0') {
    long v = 0;
    if (ParseInt(sc, 1, 8, &v)) {
      c.windowScale = static_cast<i32>(v);
    } else {
      std::fprintf(stderr, "host: STRUMVALE_SCALE=%s is not 1..8\n", sc);
    }
  }
  // A path that is set but empty is taken as no script.
  if (const char* p = std::getenv("STRUMVALE_SCRIPT"); p != nullptr) c.scriptPath = p;
  DisplayConfigFromEnvironment(c);
  return c;
}

// Starting again shuts the running host down first. Auto picks SDL only with a display and a
// working SDL start. An explicit SDL request that fails returns false, with no host running after
// such a restart.
bool HostInit(const HostConfig& config) {
  std::lock_guard<std::recursive_mutex> initLock(g_initMutex);
  State& s = S();
  if (s.initialised.load()) ShutdownLocked();

  HostBackend backend = config.backend;
  if (backend == HostBackend::Auto) {
    backend = (HasDisplay() && sdl::Init()) ? HostBackend::Sdl : HostBackend::Headless;
  } else if (backend == HostBackend::Sdl && !sdl::Init()) {
    return false;
  }

  {
    std::lock_guard<std::mutex> lock(s.mutex);
    s.config = config;
    // Sizes outside 1 to 4096 and scales outside 1 to 8 fall back to their defaults instead of
    // failing.
    s.config.screenWidth =
        config.screenWidth >= 1 && config.screenWidth <= 4096 ? config.screenWidth : kHostDefaultScreenWidth;
    s.config.screenHeight =
        config.screenHeight >= 1 && config.screenHeight <= 4096 ? config.screenHeight : kHostDefaultScreenHeight;
    s.config.windowScale = config.windowScale >= 1 && config.windowScale <= 8 ? config.windowScale : 1;
    s.config.backend = backend;
    s.backend = backend;
    s.screenWidth = s.config.screenWidth;
    s.screenHeight = s.config.screenHeight;
    s.uiThread = std::this_thread::get_id();
    s.monoStartMs = MonotonicMs();
    // A start time of 0 means the current wall-clock time.
    s.unixStart = config.startUnixTime != 0 ? config.startUnixTime : static_cast<u32>(std::time(nullptr));
    s.virtualMs = 0;
    s.wakePending = false;
  }
  // Static, so the pointer given to SetClock stays valid after the call returns.
  static const SvClock clock = {ClockTicks, ClockUnix, nullptr};
  SetClock(&clock);
  s.initialised = true;

  // Scripts run only under the headless backend. A load failure shuts the host down again and
  // returns false, which makes EnsureInit fall back to headless without a script.
  if (!config.scriptPath.empty()) {
    if (backend != HostBackend::Headless) {
      std::fprintf(stderr, "host: the script %s is only run by the headless backend; ignored\n",
                   config.scriptPath.c_str());
    } else {
      u32 badLine = 0;
      if (!HostScriptLoadFile(config.scriptPath, &badLine)) {
        if (badLine != 0) {
          std::fprintf(stderr, "host: script %s: line %u is not understood\n", config.scriptPath.c_str(),
                       badLine);
        } else {
          std::fprintf(stderr, "host: script %s cannot be read\n", config.scriptPath.c_str());
        }
        ShutdownLocked();
        return false;
      }
    }
  }
  return true;
}

void HostShutdown() {
  std::lock_guard<std::recursive_mutex> initLock(g_initMutex);
  // Does nothing when the host is not running.
  if (!S().initialised.load()) return;
  ShutdownLocked();
}

bool HostIsInitialised() { return S().initialised.load(); }

HostBackend HostGetBackend() {
  EnsureInit();
  return S().backend;
}

const HostConfig& HostGetConfig() {
  EnsureInit();
  return S().config;
}

std::vector<HostMessageBox> HostMessageBoxes() {
  std::lock_guard<std::mutex> lock(S().mutex);
  return S().messageBoxes;
}

u32 HostTimerFireCount() {
  std::lock_guard<std::mutex> lock(S().mutex);
  return S().timerFires;
}

u32 HostRaiseRequests() {
  std::lock_guard<std::mutex> lock(S().mutex);
  return S().raiseRequests;
}

bool HostEndedIdle() {
  std::lock_guard<std::mutex> lock(S().mutex);
  return S().endedIdle;
}

// ---------------------------------------------------------------------------
// Errors, time

DWORD GetLastError() { return t_lastError; }
void SetLastError(DWORD error) { t_lastError = error; }

DWORD GetTickCount() {
  EnsureInit();
  // startTicks plus host milliseconds, cut to 32 bits, so the count wraps the way a DWORD does.
  return static_cast<DWORD>(S().config.startTicks + NowMs());
}

void Sleep(DWORD ms) {
  EnsureInit();
  // Headless sleeping advances the virtual clock at once, without waiting; Sleep(0) does not call
  // KeepNullDevicesInPace.
  if (S().backend == HostBackend::Headless) {
    S().virtualMs += ms;
    if (ms != 0) KeepNullDevicesInPace();
    return;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

HMODULE GetModuleHandleW(LPCWSTR moduleName) {
  // Only the program's own module (a NULL name) is known, and it always gets the same non-null
  // handle; any name fails with ERROR_FILE_NOT_FOUND.
  if (moduleName != nullptr) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  return reinterpret_cast<HMODULE>(static_cast<std::uintptr_t>(0x00010000));
}

// ---------------------------------------------------------------------------
// Device queries

int GetSystemMetrics(int index) {
  EnsureInit();
  std::lock_guard<std::mutex> lock(S().mutex);
  // Only the screen width and height are known; every other index gives 0.
  if (index == SM_CXSCREEN) return S().screenWidth;
  if (index == SM_CYSCREEN) return S().screenHeight;
  return 0;
}

BOOL GetVersionExW(OSVERSIONINFOW* info) {
  if (info == nullptr || info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOW)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  DWORD parts[3] = {0, 0, 0};
  utsname names{};
  // The kernel release "6.5.0-14-generic" gives major 6, minor 5, build 0. Parsing stops at the
  // first part that is not followed by a dot, and a failing uname leaves 0.0.0.
  if (uname(&names) == 0) {
    const char* p = names.release;
    for (int i = 0; i < 3 && *p != '\0'; ++i) {
      char* end = nullptr;
      const unsigned long v = std::strtoul(p, &end, 10);
      if (end == p) break;
      parts[i] = static_cast<DWORD>(v);
      p = end;
      if (*p != '.') break;
      ++p;
    }
  }
  info->dwMajorVersion = parts[0];
  info->dwMinorVersion = parts[1];
  info->dwBuildNumber = parts[2];
  info->dwPlatformId = VER_PLATFORM_WIN32_CE;
  std::memset(info->szCSDVersion, 0, sizeof(info->szCSDVersion));
  return TRUE;
}

namespace {

struct LangName {
  const char* lang;
  const char* country;  // the language's home country
  const char* name;
};

// Three-letter names of the languages whose home-country name is not simply
// the language code and the country's initial.
const LangName kHomeNames[] = {
    {"en", "US", "ENU"}, {"fr", "FR", "FRA"}, {"de", "DE", "DEU"}, {"it", "IT", "ITA"}, {"es", "ES", "ESN"},
    {"nl", "NL", "NLD"}, {"pt", "BR", "PTB"}, {"sv", "SE", "SVE"}, {"da", "DK", "DAN"}, {"fi", "FI", "FIN"},
    {"nb", "NO", "NOR"}, {"no", "NO", "NOR"}, {"pl", "PL", "PLK"}, {"ru", "RU", "RUS"}, {"cs", "CZ", "CSY"},
    {"hu", "HU", "HUN"}, {"tr", "TR", "TRK"}, {"el", "GR", "ELL"}, {"ja", "JP", "JPN"}, {"ko", "KR", "KOR"},
    {"zh", "CN", "CHS"},
};
// Pairs that are checked before the home table, because a language alone would match there: pt_PT
// gives PTG instead of PTB.
const LangName kOtherNames[] = {
    {"pt", "PT", "PTG"},
    {"zh", "TW", "CHT"},
    {"zh", "HK", "ZHH"},
    {"zh", "SG", "ZHI"},
};

// Takes the first non-empty of LC_ALL, LC_MESSAGES and LANG. "de_DE.UTF-8" gives DEU and "de"
// alone gives DEU. "fr_CA" matches no table and builds FR plus C, giving FRC. "C" or "POSIX" gives
// ENU, and a three-letter language keeps only its first two letters.
std::string AbbreviatedLanguage() {
  const char* vars[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
  std::string locale;
  for (const char* v : vars) {
    const char* value = std::getenv(v);
    if (value != nullptr && *value != '\0') {
      locale = value;
      break;
    }
  }
  // language[_COUNTRY][.codeset][@modifier]
  const size_t cut = locale.find_first_of(".@");
  if (cut != std::string::npos) locale.resize(cut);
  std::string lang, country;
  const size_t us = locale.find('_');
  lang = locale.substr(0, us);
  if (us != std::string::npos) country = locale.substr(us + 1);
  for (char& c : lang) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  for (char& c : country) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  const bool letters = lang.size() >= 2 && lang.size() <= 3 &&
                       lang.find_first_not_of("abcdefghijklmnopqrstuvwxyz") == std::string::npos;
  if (!letters) return "ENU";  // C, POSIX or nothing set
  for (const LangName& n : kOtherNames) {
    if (lang == n.lang && country == n.country) return n.name;
  }
  for (const LangName& n : kHomeNames) {
    if (lang == n.lang && (country.empty() || country == n.country)) return n.name;
  }
  std::string name = lang.substr(0, 2);
  for (char& c : name) c = static_cast<char>(c - 32);
  if (!country.empty() && country[0] >= 'A' && country[0] <= 'Z') name.push_back(country[0]);
  return name;
}

}  // namespace

// The locale is ignored; only the abbreviated language name is served. A size of 0 asks for the
// length, terminator included, so "ENU" answers 4.
int GetLocaleInfoW(LCID locale, LCTYPE type, LPWSTR data, int size) {
  (void)locale;
  if (type != LOCALE_SABBREVLANGNAME || size < 0 || (size > 0 && data == nullptr)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const std::string name = AbbreviatedLanguage();
  const int needed = static_cast<int>(name.size()) + 1;
  if (size == 0) return needed;
  if (size < needed) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  for (size_t i = 0; i < name.size(); ++i) data[i] = static_cast<char16_t>(static_cast<u8>(name[i]));
  data[name.size()] = 0;
  return needed;
}

// param is the buffer size in bytes, terminator included: a 10-character platform type needs 22
// bytes.
BOOL SystemParametersInfoW(UINT action, UINT param, PVOID pv, UINT winIni) {
  (void)winIni;
  EnsureInit();
  if (action != SPI_GETPLATFORMTYPE) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  std::u16string type;
  {
    std::lock_guard<std::mutex> lock(S().mutex);
    type = S().config.platformType;
  }
  const size_t bytes = (type.size() + 1) * sizeof(char16_t);
  if (pv == nullptr || param < bytes) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::memcpy(pv, type.c_str(), bytes);
  return TRUE;
}

// ---------------------------------------------------------------------------
// Message box, shell execute

int MessageBoxW(HWND hwnd, LPCWSTR text, LPCWSTR caption, UINT type) {
  (void)hwnd;
  // Shows nothing. The box is printed to stderr and kept for HostMessageBoxes, and the answer is
  // the first button of the style in the low four bits.
  EnsureInit();
  HostMessageBox box{Narrow(caption), Narrow(text), type};
  std::fprintf(stderr, "%s: %s\n", box.caption.c_str(), box.text.c_str());
  {
    std::lock_guard<std::mutex> lock(S().mutex);
    S().messageBoxes.push_back(box);
  }
  switch (type & 0xF) {
    case MB_ABORTRETRYIGNORE:
      return IDABORT;
    case MB_YESNOCANCEL:
    case MB_YESNO:
      return IDYES;
    case MB_RETRYCANCEL:
      return IDRETRY;
    default:
      return IDOK;
  }
}

namespace {

// The scheme is matched without case and must be followed by at least one character. Control
// characters and texts over 4096 bytes are refused before the URL reaches the shell.
bool IsWebLink(const std::string& url) {
  auto startsNoCase = [&](const char* prefix) {
    const size_t n = std::strlen(prefix);
    if (url.size() <= n) return false;
    for (size_t i = 0; i < n; ++i) {
      char c = url[i];
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
      if (c != prefix[i]) return false;
    }
    return true;
  };
  if (!startsNoCase("http://") && !startsNoCase("https://")) return false;
  if (url.size() > 4096) return false;
  for (char c : url) {
    if (static_cast<u8>(c) < 0x20 || c == 0x7F) return false;
  }
  return true;
}

}  // namespace

BOOL ShellExecuteEx(SHELLEXECUTEINFO* info) {
  EnsureInit();
  if (info == nullptr ||
      (info->cbSize != sizeof(SHELLEXECUTEINFO) && info->cbSize != SHELLEXECUTEINFO_SIZE_DEVICE)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Puts the given code in hInstApp and the given last error, then fails the call.
  const auto refuse = [&](DWORD error, std::uintptr_t shellError) {
    info->hInstApp = reinterpret_cast<HINSTANCE>(shellError);
    SetLastError(error);
    return FALSE;
  };
  const bool openVerb = info->lpVerb == nullptr || info->lpVerb[0] == 0 || SameNoCase(u"open", info->lpVerb);
  const std::string url = Narrow(info->lpFile);
  if (!openVerb || !IsWebLink(url)) return refuse(ERROR_NO_ASSOCIATION, 31);
  std::string opener;
  {
    std::lock_guard<std::mutex> lock(S().mutex);
    // Links are opened only under the SDL backend; headless runs refuse them.
    if (S().backend != HostBackend::Sdl) return refuse(ERROR_NOT_SUPPORTED, 31);
    opener = S().config.urlOpener;
  }
  if (opener.empty()) return refuse(ERROR_NO_ASSOCIATION, 31);
  // The shell starts the opener in the background and returns at once, so the
  // program neither waits for the browser nor leaves a child behind.
  static const char kScript[] =
      "command -v \"$0\" >/dev/null 2>&1 || exit 127; \"$0\" \"$1\" </dev/null >/dev/null 2>&1 &";
  // The opener becomes $0 and the URL $1, so neither is parsed as shell text. sh exits 127 when
  // the opener is missing; otherwise it starts the opener in the background and exits 0 at once,
  // so waitpid waits only for sh.
  char shPath[] = "/bin/sh";
  char shName[] = "sh";
  char shFlag[] = "-c";
  std::string script(kScript);
  char* argv[] = {shName, shFlag, script.data(), opener.data(), const_cast<char*>(url.c_str()), nullptr};
  pid_t pid = 0;
  if (posix_spawn(&pid, shPath, nullptr, nullptr, argv, environ) != 0) {
    return refuse(ERROR_FILE_NOT_FOUND, 2);
  }
  int status = 0;
  // Retried after an interrupted wait; any other wait error fails the call.
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return refuse(ERROR_FILE_NOT_FOUND, 2);
  }
  // A non-zero exit, such as 127 for a missing opener, or a signal counts as failure.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return refuse(ERROR_FILE_NOT_FOUND, 2);
  info->hInstApp = reinterpret_cast<HINSTANCE>(static_cast<std::uintptr_t>(42));
  return TRUE;
}

// ---------------------------------------------------------------------------
// Critical sections

void InitializeCriticalSection(CRITICAL_SECTION* cs) {
  if (cs == nullptr) return;
  cs->impl = new std::recursive_mutex();
}

void DeleteCriticalSection(CRITICAL_SECTION* cs) {
  if (cs == nullptr) return;
  // The section must no longer be held; afterwards Enter and Leave assert and then do nothing.
  delete static_cast<std::recursive_mutex*>(cs->impl);
  cs->impl = nullptr;
}

void EnterCriticalSection(CRITICAL_SECTION* cs) {
  ASSERT_TEXT(cs != nullptr && cs->impl != nullptr, "EnterCriticalSection on an uninitialised section");
  if (cs == nullptr || cs->impl == nullptr) return;
  static_cast<std::recursive_mutex*>(cs->impl)->lock();
}

void LeaveCriticalSection(CRITICAL_SECTION* cs) {
  ASSERT_TEXT(cs != nullptr && cs->impl != nullptr, "LeaveCriticalSection on an uninitialised section");
  if (cs == nullptr || cs->impl == nullptr) return;
  static_cast<std::recursive_mutex*>(cs->impl)->unlock();
}
