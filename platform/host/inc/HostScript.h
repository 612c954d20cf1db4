#pragma once
// Starting the host layer, choosing its backend, and driving and observing a
// headless run.
//
// Backends:
// - sdl: a real desktop window per window of the program, desktop keys and
//   mouse translated to the phone's messages, real time.
// - headless: no display. Time is virtual: when the message loop finds
//   nothing to do, the clock jumps to the next timer or scripted event, so
//   ticks run back to back and a run is the same every time. Input comes from
//   a script of events at given virtual times.
//
// The host installs its clock as the engine's clock (SetClock, Debug.h), so
// GetSystemTicks and GetUnixTime follow the virtual time in headless mode.
#include <string>
#include <vector>

#include "HostFrames.h"
#include "HostWin32.h"
#include "SvTypes.h"

enum class HostBackend : u8 { Auto, Headless, Sdl };

// The display the game is made for.
inline constexpr i32 kHostDefaultScreenWidth = 480;
inline constexpr i32 kHostDefaultScreenHeight = 640;

struct HostConfig {
  // Auto: sdl when DISPLAY or WAYLAND_DISPLAY is set and SDL starts, else headless.
  HostBackend backend = HostBackend::Auto;
  // The phone's screen (GetSystemMetrics): by default the 480 x 640
  // portrait display the game is made for (it draws at 240 x 320 and shows
  // that at twice the size).
  i32 screenWidth = kHostDefaultScreenWidth;
  i32 screenHeight = kHostDefaultScreenHeight;
  // Sdl: desktop pixels per screen pixel.
  i32 windowScale = 1;
  // Headless: GetTickCount at the start of the run, and the wall clock at the
  // start in seconds since 1970 (0: the host's clock when the run starts).
  u32 startTicks = 0;
  u32 startUnixTime = 0;
  // Where the single-instance lock files go ("": $XDG_RUNTIME_DIR, else /tmp).
  std::string runtimeDir;
  // The platform type text of SystemParametersInfoW(SPI_GETPLATFORMTYPE).
  std::u16string platformType = u"SmartPhone";
  // The program that opens links (ShellExecuteEx, sdl backend).
  std::string urlOpener = "xdg-open";
  // Headless: a script file loaded at start (see HostScriptLoad).
  std::string scriptPath;
  // The display's pixel format (DirectDraw's display mode, HostDDraw.h).
  HostPixelFormat displayFormat = HostPixelFormat::R5G6B5;
  // Presented frames written as PNG files (HostFrames.h): the folder ("" for
  // none) and the ticks whose frames are written (none listed: every tick).
  std::string captureDir;
  std::vector<u32> captureTicks;
};

// The configuration the environment asks for:
//   STRUMVALE_HOST=sdl|headless   backend (else Auto)
//   STRUMVALE_SCREEN=WxH          screen size (1..4096 each; 480x640 by default)
//   STRUMVALE_SCALE=N             sdl window scale (1..8; 1 by default)
//   STRUMVALE_SCRIPT=path         headless script file
//   STRUMVALE_PIXEL_FORMAT=r5g6b5|x8r8g8b8   display pixel format
//   STRUMVALE_CAPTURE_DIR=folder, STRUMVALE_CAPTURE_TICKS=n,n,...|all
//                                 frame capture (HostFrames.h)
// Values that do not parse are reported on standard error and left at their
// defaults.
HostConfig HostConfigFromEnvironment();

// Starts the host layer (shutting down a running one first). False when the
// requested backend cannot start (sdl without a display, an unreadable or bad
// script file); the reason goes to standard error. Any platform call made
// before HostInit starts the host from the environment.
bool HostInit(const HostConfig& config);
// Frees every window (no messages sent), timer, queue and notification,
// releases the single-instance locks, closes SDL and restores the engine's
// default clock.
void HostShutdown();
bool HostIsInitialised();
HostBackend HostGetBackend();
const HostConfig& HostGetConfig();

// ---------------------------------------------------------------------------
// Script of a headless run. Event times are virtual milliseconds since the
// run started (GetTickCount() - startTicks). Events are delivered by the
// message loop (GetMessageW / PeekMessageW) once their time has come: events
// of the same time in the order they were added, and before timers due at
// that time. Events aimed at "the main window" (the oldest live window) are
// dropped when there is none. Adding fails (false) on the sdl backend.

enum class HostScriptKind : u8 {
  Message,      // post message / wParam / lParam to the main window
  Activate,     // the main window becomes active (WM_ACTIVATE WA_ACTIVE, WM_SETFOCUS)
  Deactivate,   // the main window loses activation (WM_ACTIVATE WA_INACTIVE, WM_KILLFOCUS)
  Power,        // a power record {value2, value} into the power-notification queues
  PhoneStatus,  // HKLM "System\State\Phone" "Status" = value (notifies on change)
  ScreenSize,   // screen becomes value x value2; WM_SETTINGCHANGE SETTINGCHANGE_RESET posted
  Close,        // post WM_CLOSE to the main window
  Quit,         // PostQuitMessage(value)
};

struct HostScriptEvent {
  u32 at = 0;
  HostScriptKind kind = HostScriptKind::Message;
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  u32 value = 0;
  u32 value2 = 0;
};

bool HostScriptAdd(const HostScriptEvent& event);
// Key message as the phone sends it: WM_KEYDOWN with lParam 1, bit 30 set for
// a repeat; WM_KEYUP with bits 30 and 31 set.
bool HostScriptKey(u32 at, UINT vk, bool down, bool repeat = false);
// Pointer message 512..521 at (x, y) in screen pixels (clamped to 0..65535),
// wParam = buttons (MK_*).
bool HostScriptMouse(u32 at, UINT message, i32 x, i32 y, WPARAM buttons = 0);
bool HostScriptActivate(u32 at, bool active);
bool HostScriptPower(u32 at, DWORD flags, DWORD message = PBT_TRANSITION);
bool HostScriptPhoneStatus(u32 at, DWORD status);
bool HostScriptScreenSize(u32 at, i32 width, i32 height);
bool HostScriptClose(u32 at);
bool HostScriptQuit(u32 at, i32 exitCode = 0);

enum class HostStop : u8 { Close, Quit };
// After the n-th timer callback of the run (counting from the start), the
// main window is sent WM_CLOSE (or PostQuitMessage(0)), queued behind what
// that callback posted. n = 0 removes the limit.
bool HostStopAfterTicks(u32 n, HostStop how = HostStop::Close);

// The text form of a script, one event a line, '#' starts a comment:
//   <ms> key <vk> down|up|repeat
//   <ms> mouse <message> <x> <y> [buttons]
//   <ms> message <message> <wParam> <lParam>
//   <ms> activate | <ms> deactivate
//   <ms> power <flags> [message]
//   <ms> phone <status>
//   <ms> screen <width> <height>
//   <ms> close | <ms> quit [code]
//   ticks <n> [close|quit]
// Numbers are decimal or 0x hexadecimal. On a bad line nothing of the text is
// added and false is returned with the 1-based line number in badLine.
bool HostScriptLoad(const std::string& text, u32* badLine = nullptr);
bool HostScriptLoadFile(const std::string& path, u32* badLine = nullptr);

// ---------------------------------------------------------------------------
// What happened during the run.

struct HostMessageBox {
  std::string caption;  // UTF-8
  std::string text;     // UTF-8
  UINT type;
};
std::vector<HostMessageBox> HostMessageBoxes();
// Timer callbacks made so far.
u32 HostTimerFireCount();
// Requests of other instances to raise this one's window.
u32 HostRaiseRequests();
// Scripted events not yet delivered, and those dropped for want of a window.
u32 HostScriptPending();
u32 HostScriptDropped();
// Headless: true once GetMessageW found nothing pending and nothing scheduled
// and ended the loop with WM_QUIT (exit code 0) rather than wait forever.
bool HostEndedIdle();
// The SHFullScreen state last set for a window (0 when never set).
DWORD HostFullScreenState(HWND hwnd);
