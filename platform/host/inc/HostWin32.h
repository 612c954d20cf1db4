#pragma once
// The Windows CE / Windows Mobile calls the platform binding
// (platform/shared/win32) makes, supplied on Linux by the host layer. Types,
// functions, constants and results carry the names and values the binding is
// written against, so it reads as it would on the phone. Only what the program
// shell uses is declared here: the program entry, window classes and windows,
// the message loop, the multimedia timer, message queues and power
// notifications, the shell library calls, device queries, message boxes,
// shell execute, critical sections and the tick counter. Files, DirectDraw,
// wave-out and sockets live in their own headers of this folder.
//
// Differences from the phone that callers can see:
// - wide text is UTF-16 as char16_t (LPCWSTR is const char16_t*);
// - WPARAM, LPARAM, LRESULT and DWORD_PTR are pointer-sized;
// - the multimedia timer's callback runs on the thread that runs the message
//   loop (inside GetMessageW / PeekMessageW), never on a thread of its own;
// - there is one message queue, that of the thread running the message loop;
//   PostMessageW may be called from any thread, SendMessageW only from the
//   window's own thread.
#include <cstdint>

#include "SvTypes.h"

#define WINAPI
#define CALLBACK
#define APIENTRY

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

// ---------------------------------------------------------------------------
// Basic types

typedef i32 BOOL;
typedef u8 BYTE;
typedef u16 WORD;
typedef u32 DWORD;
typedef u32 UINT;
typedef i32 INT;
typedef i32 LONG;
typedef u16 ATOM;
typedef char16_t WCHAR;
typedef WCHAR* LPWSTR;
typedef const WCHAR* LPCWSTR;
typedef void* LPVOID;
typedef void* PVOID;
typedef DWORD* LPDWORD;
typedef std::uintptr_t WPARAM;
typedef std::uintptr_t UINT_PTR;
typedef std::uintptr_t DWORD_PTR;
typedef std::uintptr_t ULONG_PTR;
typedef std::intptr_t LPARAM;
typedef std::intptr_t LRESULT;
typedef std::intptr_t LONG_PTR;
typedef i32 HRESULT;
typedef u32 MMRESULT;
typedef u32 LCID;
typedef u32 LCTYPE;

typedef void* HANDLE;
struct HWND__;
typedef HWND__* HWND;
struct HINSTANCE__;
typedef HINSTANCE__* HINSTANCE;
typedef HINSTANCE HMODULE;
struct HICON__;
typedef HICON__* HICON;
struct HCURSOR__;
typedef HCURSOR__* HCURSOR;
struct HBRUSH__;
typedef HBRUSH__* HBRUSH;
struct HMENU__;
typedef HMENU__* HMENU;
struct HRGN__;
typedef HRGN__* HRGN;
struct HKEY__;
typedef HKEY__* HKEY;
typedef HANDLE HREGNOTIFY;

inline HANDLE const INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-1));
inline constexpr DWORD INFINITE = 0xFFFFFFFFu;

inline WORD LOWORD(std::uintptr_t v) { return static_cast<WORD>(v & 0xFFFF); }
inline WORD HIWORD(std::uintptr_t v) { return static_cast<WORD>((v >> 16) & 0xFFFF); }
inline LPARAM MAKELPARAM(u32 lo, u32 hi) {
  return static_cast<LPARAM>((lo & 0xFFFFu) | ((hi & 0xFFFFu) << 16));
}
inline WPARAM MAKEWPARAM(u32 lo, u32 hi) {
  return static_cast<WPARAM>((lo & 0xFFFFu) | ((hi & 0xFFFFu) << 16));
}
inline LPCWSTR MAKEINTRESOURCEW(u32 id) {
  return reinterpret_cast<LPCWSTR>(static_cast<std::uintptr_t>(id & 0xFFFF));
}

struct POINT {
  LONG x;
  LONG y;
};

struct RECT {
  LONG left;
  LONG top;
  LONG right;
  LONG bottom;
};

// ---------------------------------------------------------------------------
// Errors and results

DWORD GetLastError();
void SetLastError(DWORD error);

inline constexpr DWORD ERROR_SUCCESS = 0;
inline constexpr DWORD ERROR_FILE_NOT_FOUND = 2;
inline constexpr DWORD ERROR_ACCESS_DENIED = 5;
inline constexpr DWORD ERROR_INVALID_HANDLE = 6;
inline constexpr DWORD ERROR_NOT_ENOUGH_MEMORY = 8;
inline constexpr DWORD ERROR_NOT_SUPPORTED = 50;
inline constexpr DWORD ERROR_INVALID_PARAMETER = 87;
inline constexpr DWORD ERROR_INSUFFICIENT_BUFFER = 122;
inline constexpr DWORD ERROR_ALREADY_EXISTS = 183;
inline constexpr DWORD ERROR_NO_ASSOCIATION = 1155;
inline constexpr DWORD ERROR_INVALID_WINDOW_HANDLE = 1400;
inline constexpr DWORD ERROR_CANNOT_FIND_WND_CLASS = 1407;
inline constexpr DWORD ERROR_CLASS_ALREADY_EXISTS = 1410;
inline constexpr DWORD ERROR_CLASS_DOES_NOT_EXIST = 1411;
inline constexpr DWORD ERROR_CLASS_HAS_WINDOWS = 1412;
inline constexpr DWORD ERROR_TIMEOUT = 1460;
inline constexpr DWORD ERROR_NOT_ENOUGH_QUOTA = 1816;

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
inline constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
inline constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
inline constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
inline bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
inline bool FAILED(HRESULT hr) { return hr < 0; }

// ---------------------------------------------------------------------------
// Program entry. The binding defines WinMain; the host's main() (library
// sv_host_main) starts the host layer, calls it and returns its result.

int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPWSTR lpCmdLine, int nCmdShow);

// The program's instance handle for NULL; any other name: NULL.
HMODULE GetModuleHandleW(LPCWSTR moduleName);

// ---------------------------------------------------------------------------
// Messages

inline constexpr UINT WM_NULL = 0x0000;
inline constexpr UINT WM_CREATE = 0x0001;
inline constexpr UINT WM_DESTROY = 0x0002;
inline constexpr UINT WM_MOVE = 0x0003;
inline constexpr UINT WM_SIZE = 0x0005;
inline constexpr UINT WM_ACTIVATE = 0x0006;
inline constexpr UINT WM_SETFOCUS = 0x0007;
inline constexpr UINT WM_KILLFOCUS = 0x0008;
inline constexpr UINT WM_PAINT = 0x000F;
inline constexpr UINT WM_CLOSE = 0x0010;
inline constexpr UINT WM_QUIT = 0x0012;
inline constexpr UINT WM_SETTINGCHANGE = 0x001A;
inline constexpr UINT WM_WINDOWPOSCHANGED = 0x0047;
inline constexpr UINT WM_KEYFIRST = 0x0100;
inline constexpr UINT WM_KEYDOWN = 0x0100;
inline constexpr UINT WM_KEYUP = 0x0101;
inline constexpr UINT WM_CHAR = 0x0102;
inline constexpr UINT WM_KEYLAST = 0x0108;
inline constexpr UINT WM_TIMER = 0x0113;
inline constexpr UINT WM_HSCROLL = 0x0114;
inline constexpr UINT WM_VSCROLL = 0x0115;
inline constexpr UINT WM_MOUSEFIRST = 0x0200;
inline constexpr UINT WM_MOUSEMOVE = 0x0200;
inline constexpr UINT WM_LBUTTONDOWN = 0x0201;
inline constexpr UINT WM_LBUTTONUP = 0x0202;
inline constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
inline constexpr UINT WM_RBUTTONDOWN = 0x0204;
inline constexpr UINT WM_RBUTTONUP = 0x0205;
inline constexpr UINT WM_RBUTTONDBLCLK = 0x0206;
inline constexpr UINT WM_MBUTTONDOWN = 0x0207;
inline constexpr UINT WM_MBUTTONUP = 0x0208;
inline constexpr UINT WM_MBUTTONDBLCLK = 0x0209;
inline constexpr UINT WM_MOUSELAST = 0x0209;
inline constexpr UINT WM_USER = 0x0400;

// WM_ACTIVATE, low word of wParam.
inline constexpr UINT WA_INACTIVE = 0;
inline constexpr UINT WA_ACTIVE = 1;
inline constexpr UINT WA_CLICKACTIVE = 2;

// WM_SETTINGCHANGE wParam sent when the screen was rotated or resized.
inline constexpr WPARAM SETTINGCHANGE_RESET = 0x3002;

// Pointer messages, wParam.
inline constexpr WPARAM MK_LBUTTON = 0x0001;
inline constexpr WPARAM MK_RBUTTON = 0x0002;
inline constexpr WPARAM MK_SHIFT = 0x0004;
inline constexpr WPARAM MK_CONTROL = 0x0008;
inline constexpr WPARAM MK_MBUTTON = 0x0010;

struct MSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;
  POINT pt;
};

// PeekMessageW
inline constexpr UINT PM_NOREMOVE = 0x0000;
inline constexpr UINT PM_REMOVE = 0x0001;

// Waits for the next message of the calling thread's queue (any window when
// hwnd is NULL; every message when min and max are both 0). Returns 0 for
// WM_QUIT, -1 for a bad argument, else nonzero. Posted messages come first in
// the order they were posted, then WM_QUIT after PostQuitMessage, then
// WM_PAINT for a visible window that needs painting. With nothing pending the
// backend waits: the sdl backend for desktop events and the next timer, the
// headless backend moves its virtual clock to the next timer or scripted event
// (and lets the sound devices play what fell due by then, HostWaveOut.h).
BOOL GetMessageW(MSG* msg, HWND hwnd, UINT msgFilterMin, UINT msgFilterMax);
// The same without waiting: FALSE when nothing is pending.
BOOL PeekMessageW(MSG* msg, HWND hwnd, UINT msgFilterMin, UINT msgFilterMax, UINT removeMsg);
// Generates WM_CHAR for character keys (letters, digits, space, Enter,
// Backspace, Escape, Tab). Nonzero for key messages.
BOOL TranslateMessage(const MSG* msg);
// Calls the window procedure of msg->hwnd; 0 when there is no such window.
LRESULT DispatchMessageW(const MSG* msg);
// Appends a message to the queue; any thread. hwnd NULL posts to the thread
// (the message comes back with hwnd NULL and is not dispatched). FALSE for an
// unknown window or a full queue (10000 messages).
BOOL PostMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Calls the window procedure at once, from the window's own thread only.
LRESULT SendMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// GetMessageW returns WM_QUIT (wParam = exitCode) once no posted message is left.
void PostQuitMessage(int exitCode);
// WM_CLOSE destroys the window, WM_PAINT validates it; everything else 0.
LRESULT DefWindowProcW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// ---------------------------------------------------------------------------
// Window classes and windows

typedef LRESULT(CALLBACK* WNDPROC)(HWND, UINT, WPARAM, LPARAM);

inline constexpr UINT CS_VREDRAW = 0x0001;
inline constexpr UINT CS_HREDRAW = 0x0002;
inline constexpr UINT CS_DBLCLKS = 0x0008;

struct WNDCLASSW {
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;
  LPCWSTR lpszMenuName;
  LPCWSTR lpszClassName;
};

// lParam of WM_CREATE.
struct CREATESTRUCTW {
  LPVOID lpCreateParams;
  HINSTANCE hInstance;
  HMENU hMenu;
  HWND hwndParent;
  int cy;
  int cx;
  int y;
  int x;
  LONG style;
  LPCWSTR lpszName;
  LPCWSTR lpszClass;
  DWORD dwExStyle;
};

// lParam of WM_WINDOWPOSCHANGED.
struct WINDOWPOS {
  HWND hwnd;
  HWND hwndInsertAfter;
  int x;
  int y;
  int cx;
  int cy;
  UINT flags;
};

inline constexpr DWORD WS_VISIBLE = 0x10000000;
inline constexpr DWORD WS_EX_NODRAG = 0x40000000;
inline constexpr int CW_USEDEFAULT = static_cast<int>(0x80000000u);

inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_SHOWNOACTIVATE = 4;
inline constexpr int SW_SHOW = 5;
inline constexpr int SW_SHOWNA = 8;

// Class names compare without regard to ASCII case. 0 when the name is taken,
// or the procedure or name is missing.
ATOM RegisterClassW(const WNDCLASSW* wndClass);
// Fails while windows of the class exist.
BOOL UnregisterClassW(LPCWSTR className, HINSTANCE hInstance);

// A top-level window (parents are not supported: hwndParent must be NULL).
// CW_USEDEFAULT position is 0, CW_USEDEFAULT size is the screen. Sends
// WM_CREATE (a result of -1 fails the creation); a window created with
// WS_VISIBLE becomes the active window (WM_ACTIVATE, WM_SETFOCUS sent) and
// needs painting. The first window of a class holds the single-instance lock
// of that class name (see FindWindowW). The sdl backend opens a desktop
// window of the size times the configured scale.
HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y,
                     int width, int height, HWND hwndParent, HMENU hMenu, HINSTANCE hInstance, LPVOID param);
// Sends WM_DESTROY, drops the window's queued messages and frees the window.
BOOL DestroyWindow(HWND hwnd);
BOOL IsWindow(HWND hwnd);
// SW_HIDE hides (and deactivates); other commands show, and all but
// SW_SHOWNA / SW_SHOWNOACTIVATE activate. Returns whether it was visible.
BOOL ShowWindow(HWND hwnd, int cmdShow);
// Sends WM_PAINT now when the window needs painting.
BOOL UpdateWindow(HWND hwnd);
// Moves and sizes (game pixels), sends WM_WINDOWPOSCHANGED; repaint marks the
// window as needing paint.
BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint);
// Makes the window the active one (WM_ACTIVATE, WM_SETFOCUS sent when it was
// not). For the handle FindWindowW returned for another running instance it
// asks that instance to raise its window.
BOOL SetForegroundWindow(HWND hwnd);
HWND GetForegroundWindow();
// A window of this program whose class and title match (NULL matches any;
// ASCII case ignored), else, for a class name, another running instance
// holding that class's lock file in $XDG_RUNTIME_DIR (or /tmp).
HWND FindWindowW(LPCWSTR className, LPCWSTR windowName);
// {0, 0, width, height} in game pixels.
BOOL GetClientRect(HWND hwnd, RECT* rect);

// Painting state is kept per window, not per rectangle: any invalidation marks
// the whole window, any validation clears it.
BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase);
BOOL ValidateRect(HWND hwnd, const RECT* rect);
inline constexpr UINT RDW_INVALIDATE = 0x0001;
inline constexpr UINT RDW_INTERNALPAINT = 0x0002;
inline constexpr UINT RDW_ERASE = 0x0004;
inline constexpr UINT RDW_VALIDATE = 0x0008;
inline constexpr UINT RDW_NOERASE = 0x0020;
inline constexpr UINT RDW_ALLCHILDREN = 0x0080;
inline constexpr UINT RDW_UPDATENOW = 0x0100;
inline constexpr UINT RDW_ERASENOW = 0x0200;
// RDW_INVALIDATE / RDW_VALIDATE change the painting state, RDW_UPDATENOW
// then sends WM_PAINT when needed; other flags are accepted and ignored.
BOOL RedrawWindow(HWND hwnd, const RECT* rect, HRGN region, UINT flags);

// Resources: no icons or cursors exist on the host; a placeholder handle is
// returned so callers can go on.
HICON LoadIconW(HINSTANCE hInstance, LPCWSTR name);
HCURSOR LoadCursorW(HINSTANCE hInstance, LPCWSTR name);
inline LPCWSTR const IDC_ARROW = reinterpret_cast<LPCWSTR>(static_cast<std::uintptr_t>(32512));

// Routes every hardware key to the active window (TRUE) or gives the system
// keys back to the shell (FALSE). Always succeeds on the host.
BOOL AllKeys(BOOL allKeys);

// ---------------------------------------------------------------------------
// Virtual keys

inline constexpr UINT VK_LBUTTON = 0x01;
inline constexpr UINT VK_RBUTTON = 0x02;
inline constexpr UINT VK_MBUTTON = 0x04;
inline constexpr UINT VK_BACK = 0x08;
inline constexpr UINT VK_TAB = 0x09;
inline constexpr UINT VK_RETURN = 0x0D;
inline constexpr UINT VK_SHIFT = 0x10;
inline constexpr UINT VK_CONTROL = 0x11;
inline constexpr UINT VK_MENU = 0x12;
inline constexpr UINT VK_PAUSE = 0x13;
inline constexpr UINT VK_CAPITAL = 0x14;
inline constexpr UINT VK_ESCAPE = 0x1B;
inline constexpr UINT VK_SPACE = 0x20;
inline constexpr UINT VK_PRIOR = 0x21;
inline constexpr UINT VK_NEXT = 0x22;
inline constexpr UINT VK_END = 0x23;
inline constexpr UINT VK_HOME = 0x24;
inline constexpr UINT VK_LEFT = 0x25;
inline constexpr UINT VK_UP = 0x26;
inline constexpr UINT VK_RIGHT = 0x27;
inline constexpr UINT VK_DOWN = 0x28;
inline constexpr UINT VK_INSERT = 0x2D;
inline constexpr UINT VK_DELETE = 0x2E;
// '0'..'9' and 'A'..'Z' are their own virtual keys.
inline constexpr UINT VK_NUMPAD0 = 0x60;
inline constexpr UINT VK_MULTIPLY = 0x6A;
inline constexpr UINT VK_ADD = 0x6B;
inline constexpr UINT VK_SUBTRACT = 0x6D;
inline constexpr UINT VK_DECIMAL = 0x6E;
inline constexpr UINT VK_DIVIDE = 0x6F;
inline constexpr UINT VK_F1 = 0x70;
inline constexpr UINT VK_F2 = 0x71;
inline constexpr UINT VK_F3 = 0x72;
inline constexpr UINT VK_F4 = 0x73;
inline constexpr UINT VK_F5 = 0x74;
inline constexpr UINT VK_F6 = 0x75;
inline constexpr UINT VK_F7 = 0x76;
inline constexpr UINT VK_F8 = 0x77;
inline constexpr UINT VK_F9 = 0x78;
inline constexpr UINT VK_F10 = 0x79;
inline constexpr UINT VK_F11 = 0x7A;
inline constexpr UINT VK_F12 = 0x7B;
inline constexpr UINT VK_F18 = 0x81;
inline constexpr UINT VK_OEM_1 = 0xBA;       // ;
inline constexpr UINT VK_OEM_PLUS = 0xBB;    // =
inline constexpr UINT VK_OEM_COMMA = 0xBC;   // ,
inline constexpr UINT VK_OEM_MINUS = 0xBD;   // -
inline constexpr UINT VK_OEM_PERIOD = 0xBE;  // .
inline constexpr UINT VK_OEM_2 = 0xBF;       // /
inline constexpr UINT VK_OEM_3 = 0xC0;       // `
inline constexpr UINT VK_OEM_4 = 0xDB;       // [
inline constexpr UINT VK_OEM_5 = 0xDC;       // backslash
inline constexpr UINT VK_OEM_6 = 0xDD;       // ]
inline constexpr UINT VK_OEM_7 = 0xDE;       // '
inline constexpr UINT VK_PROCESSKEY = 0xE5;

// The phone's keys.
inline constexpr UINT VK_TSOFT1 = VK_F1;
inline constexpr UINT VK_TSOFT2 = VK_F2;
inline constexpr UINT VK_TTALK = VK_F3;
inline constexpr UINT VK_TEND = VK_F4;
inline constexpr UINT VK_TVOLUMEUP = VK_F6;
inline constexpr UINT VK_TVOLUMEDOWN = VK_F7;
inline constexpr UINT VK_TSTAR = VK_F8;
inline constexpr UINT VK_TPOUND = VK_F9;
inline constexpr UINT VK_TUP = VK_UP;
inline constexpr UINT VK_TDOWN = VK_DOWN;
inline constexpr UINT VK_TLEFT = VK_LEFT;
inline constexpr UINT VK_TRIGHT = VK_RIGHT;
inline constexpr UINT VK_TACTION = VK_RETURN;
inline constexpr UINT VK_TBACK = VK_ESCAPE;

// ---------------------------------------------------------------------------
// Multimedia timer

typedef void(CALLBACK* LPTIMECALLBACK)(UINT timerId, UINT msg, DWORD_PTR user, DWORD_PTR dw1, DWORD_PTR dw2);

inline constexpr UINT TIME_ONESHOT = 0x0000;
inline constexpr UINT TIME_PERIODIC = 0x0001;
inline constexpr UINT TIME_CALLBACK_FUNCTION = 0x0000;
inline constexpr MMRESULT TIMERR_NOERROR = 0;
inline constexpr MMRESULT MMSYSERR_INVALPARAM = 11;

// Starts a timer of delay milliseconds (at least 1); returns its id, 0 on
// failure. The callback is called with (id, 0, user, 0, 0) from the message
// loop once the time has come: once for TIME_ONESHOT (the timer is then gone),
// every delay milliseconds for TIME_PERIODIC. Any thread may start or kill.
MMRESULT timeSetEvent(UINT delay, UINT resolution, LPTIMECALLBACK callback, DWORD_PTR user, UINT flags);
// TIMERR_NOERROR, or MMSYSERR_INVALPARAM for an unknown (or fired one-shot) id.
MMRESULT timeKillEvent(UINT timerId);

// Milliseconds since the host started the run (virtual time in headless mode).
DWORD GetTickCount();
// Headless: moves the virtual clock on by ms (the sound devices play what
// fell due by then before it returns). Sdl: sleeps.
void Sleep(DWORD ms);

// ---------------------------------------------------------------------------
// Message queues and power notifications

struct MSGQUEUEOPTIONS {
  DWORD dwSize;
  DWORD dwFlags;
  DWORD dwMaxMessages;  // 0: no limit
  DWORD cbMaxMessage;
  BOOL bReadAccess;
};
inline constexpr DWORD MSGQUEUE_NOPRECOMMIT = 0x0001;
inline constexpr DWORD MSGQUEUE_ALLOW_BROKEN = 0x0002;
inline constexpr DWORD MSGQUEUE_MSGALERT = 0x0001;

// A new queue (the name is kept but not shared between calls). NULL when the
// options are missing, of the wrong size or have no message size.
HANDLE CreateMsgQueue(LPCWSTR name, MSGQUEUEOPTIONS* options);
// Takes the oldest message. FALSE with ERROR_TIMEOUT when the queue stays
// empty for timeout ms (the headless backend never waits), with
// ERROR_INSUFFICIENT_BUFFER when it does not fit (it stays queued).
BOOL ReadMsgQueue(HANDLE queue, LPVOID buffer, DWORD bufferSize, LPDWORD bytesRead, DWORD timeout,
                  DWORD* flags);
BOOL CloseMsgQueue(HANDLE queue);

// Power broadcast record written into the queues.
struct POWER_BROADCAST {
  DWORD Message;
  DWORD Flags;
  DWORD Length;  // bytes of SystemPowerState
  WCHAR SystemPowerState[1];
};
inline constexpr DWORD PBT_TRANSITION = 0x00000001;
inline constexpr DWORD PBT_RESUME = 0x00000002;
inline constexpr DWORD PBT_POWERSTATUSCHANGE = 0x00000400;
inline constexpr DWORD PBT_POWERINFOCHANGE = 0x00000800;
inline constexpr DWORD POWER_NOTIFY_ALL = 0xFFFFFFFF;
inline constexpr DWORD POWER_STATE_ON = 0x00010000;
inline constexpr DWORD POWER_STATE_OFF = 0x00020000;
inline constexpr DWORD POWER_STATE_CRITICAL = 0x00040000;
inline constexpr DWORD POWER_STATE_BOOT = 0x00080000;
inline constexpr DWORD POWER_STATE_IDLE = 0x00100000;
inline constexpr DWORD POWER_STATE_SUSPEND = 0x00200000;
inline constexpr DWORD POWER_STATE_UNATTENDED = 0x00400000;
inline constexpr DWORD POWER_STATE_RESET = 0x00800000;

// Power records whose Message has a bit of flags go into the queue from now
// on. NULL for an unknown queue.
HANDLE RequestPowerNotifications(HANDLE msgQueue, DWORD flags);
BOOL StopPowerNotifications(HANDLE notification);

// ---------------------------------------------------------------------------
// The shell library (called by ordinal on the phone)

struct SHACTIVATEINFO {
  DWORD cbSize;
  HWND hwndLastFocus;
  UINT fSipUp : 1;
  UINT fSipOnDeactivation : 1;
  UINT fActive : 1;
  UINT fReserved : 29;
};

inline constexpr DWORD SHFS_SHOWTASKBAR = 0x0001;
inline constexpr DWORD SHFS_HIDETASKBAR = 0x0002;
inline constexpr DWORD SHFS_SHOWSIPBUTTON = 0x0004;
inline constexpr DWORD SHFS_HIDESIPBUTTON = 0x0008;
inline constexpr DWORD SHFS_SHOWSTARTICON = 0x0010;
inline constexpr DWORD SHFS_HIDESTARTICON = 0x0020;

// Ordinal 9: prepares the shell's extra controls. TRUE.
BOOL SHInitExtraControls();
// Ordinal 65: the window covers the screen (taskbar, input-panel button and
// start icon shown or hidden). TRUE for a window of this program.
BOOL SHFullScreen(HWND hwnd, DWORD state);
// Ordinal 83: the shell's part of WM_SETTINGCHANGE. TRUE.
BOOL SHHandleWMSettingChange(HWND hwnd, WPARAM wParam, LPARAM lParam, SHACTIVATEINFO* info);
// Ordinal 84: the shell's part of WM_ACTIVATE; keeps fActive of the record. TRUE.
BOOL SHHandleWMActivate(HWND hwnd, WPARAM wParam, LPARAM lParam, SHACTIVATEINFO* info, DWORD flags);

// Registry notification. The host keeps a small registry of its own; the
// only value that changes is HKEY_LOCAL_MACHINE "System\State\Phone" "Status"
// (changed by a script, see HostScript.h).
inline HKEY const HKEY_CURRENT_USER = reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000001u));
inline HKEY const HKEY_LOCAL_MACHINE = reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000002u));

struct NOTIFICATIONCONDITION {
  int ctComparisonType;
  DWORD dwMask;
  union {
    LPCWSTR psz;
    DWORD dw;
  } TargetValue;
};

// Ordinal 339: from now on each change of the value posts msg to hwnd with
// wParam = the new value and lParam = userData. Only condition NULL
// (every change) is supported. Key and value names ignore ASCII case.
HRESULT RegistryNotifyWindow(HKEY root, LPCWSTR subKey, LPCWSTR valueName, HWND hwnd, UINT msg,
                             DWORD userData, NOTIFICATIONCONDITION* condition, HREGNOTIFY* notification);
// Ordinal 341.
HRESULT RegistryCloseNotification(HREGNOTIFY notification);

// ---------------------------------------------------------------------------
// Device queries

inline constexpr int SM_CXSCREEN = 0;
inline constexpr int SM_CYSCREEN = 1;
// The configured screen size for SM_CXSCREEN / SM_CYSCREEN (240 x 320 unless
// configured otherwise); 0 for anything else.
int GetSystemMetrics(int index);

struct OSVERSIONINFOW {
  DWORD dwOSVersionInfoSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  WCHAR szCSDVersion[128];
};
inline constexpr DWORD VER_PLATFORM_WIN32_CE = 3;
// The host kernel's release numbers; FALSE unless dwOSVersionInfoSize is the
// record's size (276).
BOOL GetVersionExW(OSVERSIONINFOW* info);

inline constexpr LCID LOCALE_USER_DEFAULT = 0x0400;
inline constexpr LCID LOCALE_SYSTEM_DEFAULT = 0x0800;
inline constexpr LCTYPE LOCALE_SABBREVLANGNAME = 0x00000003;
// LOCALE_SABBREVLANGNAME only: the three-letter language name of the user's
// locale (LC_ALL, LC_MESSAGES, LANG; "ENU" for none, C or POSIX), e.g. "ENU"
// for en_US, "DEU" for de_DE, "FRC" for fr_CA. Returns the characters
// written with the terminator (the size needed when size is 0), 0 on failure.
int GetLocaleInfoW(LCID locale, LCTYPE type, LPWSTR data, int size);

inline constexpr UINT SPI_GETPLATFORMTYPE = 257;
// SPI_GETPLATFORMTYPE: the platform type text ("SmartPhone" unless configured
// otherwise) into pv, param being its size in bytes. Anything else: FALSE.
BOOL SystemParametersInfoW(UINT action, UINT param, PVOID pv, UINT winIni);

// ---------------------------------------------------------------------------
// Message box and shell execute

inline constexpr UINT MB_OK = 0x00000000;
inline constexpr UINT MB_OKCANCEL = 0x00000001;
inline constexpr UINT MB_ABORTRETRYIGNORE = 0x00000002;
inline constexpr UINT MB_YESNOCANCEL = 0x00000003;
inline constexpr UINT MB_YESNO = 0x00000004;
inline constexpr UINT MB_RETRYCANCEL = 0x00000005;
inline constexpr UINT MB_ICONHAND = 0x00000010;
inline constexpr UINT MB_ICONERROR = MB_ICONHAND;
inline constexpr UINT MB_ICONQUESTION = 0x00000020;
inline constexpr UINT MB_ICONEXCLAMATION = 0x00000030;
inline constexpr UINT MB_ICONASTERISK = 0x00000040;
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

// Writes "caption: text" to standard error, records it (HostMessageBoxes) and
// answers with the box's first button (IDOK, IDABORT, IDYES or IDRETRY).
int MessageBoxW(HWND hwnd, LPCWSTR text, LPCWSTR caption, UINT type);

struct SHELLEXECUTEINFO {
  DWORD cbSize;
  u32 fMask;
  HWND hwnd;
  LPCWSTR lpVerb;
  LPCWSTR lpFile;
  LPCWSTR lpParameters;
  LPCWSTR lpDirectory;
  int nShow;
  HINSTANCE hInstApp;
  LPVOID lpIDList;
  LPCWSTR lpClass;
  HKEY hkeyClass;
  DWORD dwHotKey;
  HANDLE hIcon;
  HANDLE hProcess;
};
// The size the record has on the phone; accepted as well as its host size.
inline constexpr DWORD SHELLEXECUTEINFO_SIZE_DEVICE = 60;

// Opens an http:// or https:// link with the desktop's opener (xdg-open
// unless configured otherwise), verb NULL or "open". The headless backend
// refuses (FALSE, ERROR_NOT_SUPPORTED); any other file or verb is refused
// with ERROR_NO_ASSOCIATION. TRUE once the opener was started.
BOOL ShellExecuteEx(SHELLEXECUTEINFO* info);

// ---------------------------------------------------------------------------
// Critical sections (recursive, like the platform's)

struct CRITICAL_SECTION {
  void* impl;
};
void InitializeCriticalSection(CRITICAL_SECTION* cs);
void DeleteCriticalSection(CRITICAL_SECTION* cs);
void EnterCriticalSection(CRITICAL_SECTION* cs);
void LeaveCriticalSection(CRITICAL_SECTION* cs);
