// The sdl backend: one desktop window per window of the program, and desktop
// events turned into the phone's window messages. Drawing into the windows
// belongs to the display code, not here.
#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>

#include "HostInternal.h"

namespace host {

// Returns a Windows virtual-key code, or 0 for keys that send nothing. Letters map to uppercase
// ASCII, which is their VK code: SDLK_c gives 'A' + 2 = 'C'.
UINT VkFromSdlKey(i32 key) {
  // F3 would be the phone's Talk key, whose release hands the screen to the
  // phone shell until the shell gives it back; on the desktop nothing gives
  // it back, so no desktop key is Talk.
  if (key == SDLK_F3) return 0;
  if (key >= SDLK_a && key <= SDLK_z) return static_cast<UINT>('A' + (key - SDLK_a));
  if (key >= SDLK_0 && key <= SDLK_9) return static_cast<UINT>('0' + (key - SDLK_0));
  if (key >= SDLK_F1 && key <= SDLK_F12) return VK_F1 + static_cast<UINT>(key - SDLK_F1);
  // SDL's F13 block does not follow F12, so it is mapped on its own range; VK_F1 + 12 is VK_F13.
  if (key >= SDLK_F13 && key <= SDLK_F24) return VK_F1 + 12 + static_cast<UINT>(key - SDLK_F13);
  // The keypad's digits stand for the phone's digit keys.
  if (key >= SDLK_KP_1 && key <= SDLK_KP_9) return static_cast<UINT>('1' + (key - SDLK_KP_1));
  switch (key) {
    case SDLK_KP_0:
      return '0';
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return VK_RETURN;
    case SDLK_ESCAPE:
      return VK_ESCAPE;
    case SDLK_BACKSPACE:
      return VK_BACK;
    case SDLK_TAB:
      return VK_TAB;
    case SDLK_SPACE:
      return VK_SPACE;
    case SDLK_LEFT:
      return VK_LEFT;
    case SDLK_UP:
      return VK_UP;
    case SDLK_RIGHT:
      return VK_RIGHT;
    case SDLK_DOWN:
      return VK_DOWN;
    // Left and right modifier keys both map to the generic VK code.
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
      return VK_SHIFT;
    case SDLK_LCTRL:
    case SDLK_RCTRL:
      return VK_CONTROL;
    case SDLK_LALT:
    case SDLK_RALT:
      return VK_MENU;
    case SDLK_PAUSE:
      return VK_PAUSE;
    case SDLK_CAPSLOCK:
      return VK_CAPITAL;
    case SDLK_KP_MULTIPLY:
      return VK_MULTIPLY;
    case SDLK_KP_PLUS:
      return VK_ADD;
    case SDLK_KP_MINUS:
      return VK_SUBTRACT;
    case SDLK_KP_PERIOD:
      return VK_DECIMAL;
    case SDLK_KP_DIVIDE:
      return VK_DIVIDE;
    case SDLK_SEMICOLON:
      return VK_OEM_1;
    case SDLK_EQUALS:
      return VK_OEM_PLUS;
    case SDLK_COMMA:
      return VK_OEM_COMMA;
    case SDLK_MINUS:
      return VK_OEM_MINUS;
    case SDLK_PERIOD:
      return VK_OEM_PERIOD;
    case SDLK_SLASH:
      return VK_OEM_2;
    case SDLK_BACKQUOTE:
      return VK_OEM_3;
    case SDLK_LEFTBRACKET:
      return VK_OEM_4;
    case SDLK_BACKSLASH:
      return VK_OEM_5;
    case SDLK_RIGHTBRACKET:
      return VK_OEM_6;
    case SDLK_QUOTE:
      return VK_OEM_7;
    default:
      // The phone has no navigation block (Home, End, Page Up/Down, Insert,
      // Delete); those desktop keys send nothing.
      return 0;
  }
}

// Scales in 64 bits and clamps to 0..gameSize-1, so a drag past the edge sticks to the border.
// With a window 480 wide and a game 240 wide, x = 301 gives 150, and x = -3 gives -1, which clamps
// to 0.
i32 GamePixelFromWindow(i32 v, i32 windowSize, i32 gameSize) {
  if (windowSize <= 0 || gameSize <= 0) return 0;
  const i64 g = static_cast<i64>(v) * gameSize / windowSize;
  return static_cast<i32>(std::clamp<i64>(g, 0, gameSize - 1));
}

namespace sdl {

namespace {

// Atomic because Wake also runs on threads other than the UI thread.
std::atomic<bool> g_up{false};
// The registered wake event type; 0 means registration failed, which turns Wake off.
std::atomic<u32> g_wakeEvent{0};
u32 g_buttons = 0;  // MK_ button bits held, UI thread only

// A copy of one window's fields taken under the lock, so Translate can post messages without
// holding s.mutex.
struct Target {
  HWND hwnd = nullptr;
  SDL_Window* window = nullptr;
  i32 width = 0;
  i32 height = 0;
  UINT classStyle = 0;
};

// Windows being destroyed are skipped; with no match every field stays null or zero.
Target FindTarget(u32 windowId) {
  std::lock_guard<std::mutex> lock(S().mutex);
  Target t;
  for (const auto& [id, w] : S().windows) {
    if (w.sdlWindowId == windowId && !w.destroying) {
      t.hwnd = ToHwnd(id);
      t.window = static_cast<SDL_Window*>(w.sdlWindow);
      t.width = w.width;
      t.height = w.height;
      t.classStyle = w.classStyle;
      return t;
    }
  }
  return t;
}

// Only Shift and Ctrl are reported, since Alt has no MK_ bit.
WPARAM Modifiers() {
  const SDL_Keymod mod = SDL_GetModState();
  WPARAM w = 0;
  if ((mod & KMOD_SHIFT) != 0) w |= MK_SHIFT;
  if ((mod & KMOD_CTRL) != 0) w |= MK_CONTROL;
  return w;
}

// Buttons other than left, right and middle give 0, and their events are ignored.
u32 ButtonBit(u8 button) {
  switch (button) {
    case SDL_BUTTON_LEFT:
      return MK_LBUTTON;
    case SDL_BUTTON_RIGHT:
      return MK_RBUTTON;
    case SDL_BUTTON_MIDDLE:
      return MK_MBUTTON;
    default:
      return 0;
  }
}

// Uses the desktop window's current size, so a window the user resized still maps onto the game's
// width and height.
LPARAM PointFromWindow(const Target& t, i32 x, i32 y) {
  int ww = 0, wh = 0;
  SDL_GetWindowSize(t.window, &ww, &wh);
  const i32 gx = GamePixelFromWindow(x, ww, t.width);
  const i32 gy = GamePixelFromWindow(y, wh, t.height);
  return MAKELPARAM(static_cast<u32>(gx), static_cast<u32>(gy));
}

void Translate(const SDL_Event& e) {
  // The wake event only clears wakePending, so the next Wake may push again.
  if (e.type == g_wakeEvent.load()) {
    S().wakePending = false;
    return;
  }
  switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      const Target t = FindTarget(e.key.windowID);
      // When the key event names none of the program's windows, it goes to the foreground window.
      HWND hwnd = t.hwnd != nullptr ? t.hwnd : GetForegroundWindow();
      const UINT vk = VkFromSdlKey(e.key.keysym.sym);
      if (hwnd == nullptr || vk == 0) return;
      const bool down = e.type == SDL_KEYDOWN;
      // The same keystroke bits that KeyLParam in the script code uses.
      const u32 lParam = down ? (e.key.repeat != 0 ? 0x40000001u : 0x00000001u) : 0xC0000001u;
      PostMessageW(hwnd, down ? WM_KEYDOWN : WM_KEYUP, vk, static_cast<LPARAM>(lParam));
      return;
    }
    case SDL_MOUSEMOTION: {
      const Target t = FindTarget(e.motion.windowID);
      if (t.hwnd == nullptr) return;
      // Motion takes the held buttons from SDL's own state, while button events use g_buttons.
      WPARAM buttons = Modifiers();
      if ((e.motion.state & SDL_BUTTON_LMASK) != 0) buttons |= MK_LBUTTON;
      if ((e.motion.state & SDL_BUTTON_RMASK) != 0) buttons |= MK_RBUTTON;
      if ((e.motion.state & SDL_BUTTON_MMASK) != 0) buttons |= MK_MBUTTON;
      PostMessageW(t.hwnd, WM_MOUSEMOVE, buttons, PointFromWindow(t, e.motion.x, e.motion.y));
      return;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      const Target t = FindTarget(e.button.windowID);
      const u32 bit = ButtonBit(e.button.button);
      if (t.hwnd == nullptr || bit == 0) return;
      const UINT base =
          bit == MK_LBUTTON ? WM_LBUTTONDOWN : (bit == MK_RBUTTON ? WM_RBUTTONDOWN : WM_MBUTTONDOWN);
      // In Win32 the up and double-click messages follow each down message at +1 and +2. A second
      // or later click becomes a double-click only for classes with CS_DBLCLKS.
      UINT msg = base + 1;
      if (e.type == SDL_MOUSEBUTTONDOWN) {
        // g_buttons changes before posting, so a down message includes its own button and an up
        // message excludes it.
        g_buttons |= bit;
        msg = (e.button.clicks >= 2 && (t.classStyle & CS_DBLCLKS) != 0) ? base + 2 : base;
      } else {
        g_buttons &= ~bit;
      }
      PostMessageW(t.hwnd, msg, g_buttons | Modifiers(), PointFromWindow(t, e.button.x, e.button.y));
      return;
    }
    case SDL_WINDOWEVENT: {
      const Target t = FindTarget(e.window.windowID);
      if (t.hwnd == nullptr) return;
      switch (e.window.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED:
          ChangeActivation(t.hwnd, true);
          break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          // Deactivates only when this window is still foreground, so a focus gain on another
          // window handled first is not undone.
          if (GetForegroundWindow() == t.hwnd) ChangeActivation(nullptr, true);
          break;
        case SDL_WINDOWEVENT_CLOSE:
          PostMessageW(t.hwnd, WM_CLOSE, 0, 0);
          break;
        case SDL_WINDOWEVENT_EXPOSED:
          // Invalidates the whole window without erasing, so the program repaints it.
          InvalidateRect(t.hwnd, nullptr, FALSE);
          break;
        default:
          break;
      }
      return;
    }
    case SDL_QUIT: {
      // Interrupt or terminate signal: close the program's first window.
      HWND main = nullptr;
      {
        std::lock_guard<std::mutex> lock(S().mutex);
        main = MainWindowLocked();
      }
      if (main != nullptr) PostMessageW(main, WM_CLOSE, 0, 0);
      return;
    }
    default:
      return;
  }
}

}  // namespace

// Does nothing when already started. The hint keeps SDL from raising SDL_QUIT when the last window
// closes, so windows close through WM_CLOSE instead.
bool Init() {
  if (g_up.load()) return true;
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "host: the sdl backend cannot start: %s\n", SDL_GetError());
    return false;
  }
  const Uint32 type = SDL_RegisterEvents(1);
  // SDL_RegisterEvents returns (Uint32)-1 on failure; storing 0 turns Wake off.
  g_wakeEvent = type == static_cast<Uint32>(-1) ? 0 : type;
  g_buttons = 0;
  g_up = true;
  return true;
}

void Quit() {
  // exchange makes any later call do nothing.
  if (!g_up.exchange(false)) return;
  SDL_Quit();
}

// The desktop size is the game size, at least 1, times scale: 240×320 at scale 2 gives 480×640.
// The stored window id is what FindTarget matches.
bool CreateWindow(WindowRec& w, i32 scale) {
  const std::string title = Narrow(w.title.c_str());
  const int width = std::max(1, w.width) * scale;
  const int height = std::max(1, w.height) * scale;
  SDL_Window* window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                                        height, w.visible ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN);
  if (window == nullptr) {
    std::fprintf(stderr, "host: no desktop window: %s\n", SDL_GetError());
    return false;
  }
  w.sdlWindow = window;
  w.sdlWindowId = SDL_GetWindowID(window);
  return true;
}

// The presenter is destroyed first, then the desktop window; the id is cleared afterwards.
void DestroyWindow(WindowRec& w) {
  DestroyPresenter(w);
  if (w.sdlWindow != nullptr) SDL_DestroyWindow(static_cast<SDL_Window*>(w.sdlWindow));
  w.sdlWindow = nullptr;
  w.sdlWindowId = 0;
}

void ShowWindow(WindowRec& w, bool show) {
  SDL_Window* window = static_cast<SDL_Window*>(w.sdlWindow);
  if (window == nullptr) return;
  if (show) {
    SDL_ShowWindow(window);
  } else {
    SDL_HideWindow(window);
  }
}

void ResizeWindow(WindowRec& w, i32 scale) {
  SDL_Window* window = static_cast<SDL_Window*>(w.sdlWindow);
  if (window == nullptr) return;
  SDL_SetWindowSize(window, std::max(1, w.width) * scale, std::max(1, w.height) * scale);
}

void RaiseWindow(WindowRec& w) {
  SDL_Window* window = static_cast<SDL_Window*>(w.sdlWindow);
  if (window == nullptr) return;
  SDL_ShowWindow(window);
  SDL_RaiseWindow(window);
}

// Drains every pending event without waiting.
void Pump() {
  if (!g_up.load()) return;
  SDL_Event e;
  while (SDL_PollEvent(&e) != 0) Translate(e);
}

// Waits up to ms for one event and translates at most one; a wake event ends the wait early.
void Wait(u32 ms) {
  if (!g_up.load()) return;
  SDL_Event e;
  if (SDL_WaitEventTimeout(&e, static_cast<int>(ms)) != 0) Translate(e);
}

void Wake() {
  const u32 type = g_wakeEvent.load();
  // The wakePending exchange lets only one wake event be pending at a time; the call does nothing
  // before Init or without an event type.
  if (!g_up.load() || type == 0 || S().wakePending.exchange(true)) return;
  SDL_Event e{};
  e.type = type;
  // If the push fails, the flag is cleared so a later Wake can try again.
  if (SDL_PushEvent(&e) != 1) S().wakePending = false;
}

}  // namespace sdl

}  // namespace host
