// Message queues, power notifications, the registry change notification and
// the shell library's window calls.
#include <chrono>
#include <cstring>
#include <mutex>

#include "HostInternal.h"

namespace host {

namespace {

// Maps the two known roots to short names and any other root to "key" followed by the handle's
// decimal value, so that each root handle gives its own prefix; a handle of 0x1000, for example,
// becomes "key4096".
std::u16string RootName(HKEY root) {
  if (root == HKEY_LOCAL_MACHINE) return u"hklm";
  if (root == HKEY_CURRENT_USER) return u"hkcu";
  std::u16string name = u"key";
  for (char c : std::to_string(static_cast<unsigned long long>(FromHandle(root)))) name.push_back(c);
  return name;
}

// Builds the lower-case "root\key\value" path that keys both the registry map and the registration
// records, so a write matches a registration whose key or value name differs only in ASCII case.
std::u16string RegistryPath(HKEY root, const char16_t* key, const char16_t* value) {
  return RootName(root) + u"\\" + FoldCase(key) + u"\\" + FoldCase(value);
}

// Goes by the table's order, not by bit value: with both the suspend and the on flag set,
// "suspend" is returned. Yields an empty name when no listed flag is set.
const char16_t* PowerStateName(DWORD flags) {
  struct Name {
    DWORD flag;
    const char16_t* name;
  };
  static const Name kNames[] = {
      {POWER_STATE_UNATTENDED, u"unattended"}, {POWER_STATE_SUSPEND, u"suspend"}, {POWER_STATE_OFF, u"off"},
      {POWER_STATE_CRITICAL, u"critical"},     {POWER_STATE_RESET, u"reset"},     {POWER_STATE_BOOT, u"boot"},
      {POWER_STATE_IDLE, u"useridle"},         {POWER_STATE_ON, u"on"},
  };
  for (const Name& n : kNames) {
    if ((flags & n.flag) != 0) return n.name;
  }
  return u"";
}

}  // namespace

void PushPowerRecord(DWORD message, DWORD flags) {
  const char16_t* name = PowerStateName(flags);
  // Counts the terminating zero, so "on" gives chars 3 and length 6 bytes.
  const size_t chars = std::char_traits<char16_t>::length(name) + 1;
  const DWORD length = static_cast<DWORD>(chars * sizeof(char16_t));
  // The record is three 32-bit words (message, flags, name length in bytes) followed by the UTF-16
  // name with its zero; "on" makes a 12 + 6 = 18-byte record.
  std::vector<u8> record(12 + length);
  const DWORD head[3] = {message, flags, length};
  for (int i = 0; i < 3; ++i) {  // little-endian words
    for (int b = 0; b < 4; ++b) record[i * 4 + b] = static_cast<u8>(head[i] >> (8 * b));
  }
  for (size_t i = 0; i < chars; ++i) {
    record[12 + i * 2] = static_cast<u8>(name[i] & 0xFF);
    record[12 + i * 2 + 1] = static_cast<u8>(name[i] >> 8);
  }
  State& s = S();
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    // Each registration whose flags share a bit with message gets its own copy of the record. It
    // is skipped silently when its queue is gone, when the record exceeds the queue's per-message
    // size, or when the queue already holds maxMessages items; 0 means no count limit.
    for (const auto& [id, n] : s.powerNotify) {
      if ((n.flags & message) == 0) continue;
      auto q = s.queues.find(n.queue);
      if (q == s.queues.end()) continue;
      MsgQueueRec& queue = q->second;
      if (record.size() > queue.maxBytes) continue;
      if (queue.maxMessages != 0 && queue.items.size() >= queue.maxMessages) continue;
      queue.items.push_back(record);
    }
  }
  // Wakes ReadMsgQueue waiters after the lock is released, so they can take the mutex at once.
  s.queueCv.notify_all();
}

// The value is stored even when unchanged, but only a new or different value notifies. Targets are
// collected under the mutex and posted after it is released, since PostLocked is the form meant
// for callers holding it; each post carries the new data as wParam and the registration's user
// value as lParam.
void SetRegistryDword(HKEY root, const char16_t* key, const char16_t* value, DWORD data) {
  const std::u16string path = RegistryPath(root, key, value);
  struct Target {
    HWND hwnd;
    UINT msg;
    DWORD user;
  };
  std::vector<Target> targets;
  {
    std::lock_guard<std::mutex> lock(S().mutex);
    auto it = S().registry.find(path);
    const bool changed = it == S().registry.end() || it->second != data;
    S().registry[path] = data;
    if (!changed) return;
    for (const auto& [id, n] : S().regNotify) {
      if (n.path == path) targets.push_back({n.hwnd, n.msg, n.user});
    }
  }
  for (const Target& t : targets) PostMessageW(t.hwnd, t.msg, data, static_cast<LPARAM>(t.user));
}

// Wakes any blocked ReadMsgQueue, which then finds its queue erased and fails with
// ERROR_INVALID_HANDLE.
void ClearNotifications() {
  State& s = S();
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    s.queues.clear();
    s.powerNotify.clear();
    s.regNotify.clear();
    s.registry.clear();
  }
  s.queueCv.notify_all();
}

}  // namespace host

using namespace host;

// ---------------------------------------------------------------------------
// Message queues and power notifications

HANDLE CreateMsgQueue(LPCWSTR name, MSGQUEUEOPTIONS* options) {
  EnsureInit();
  // A zero dwMaxMessages is accepted and means no limit on the count. Handles come from the shared
  // nextHandle counter, so queues and both kinds of registration never share a handle.
  if (options == nullptr || options->dwSize != sizeof(MSGQUEUEOPTIONS) || options->cbMaxMessage == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  MsgQueueRec q;
  if (name != nullptr) q.name = name;
  q.maxMessages = options->dwMaxMessages;
  q.maxBytes = options->cbMaxMessage;
  const uptr id = s.nextHandle++;
  s.queues.emplace(id, std::move(q));
  return reinterpret_cast<HANDLE>(id);
}

BOOL ReadMsgQueue(HANDLE queue, LPVOID buffer, DWORD bufferSize, LPDWORD bytesRead, DWORD timeout,
                  DWORD* flags) {
  EnsureInit();
  State& s = S();
  std::unique_lock<std::mutex> lock(s.mutex);
  const uptr id = FromHandle(queue);
  auto find = [&]() -> MsgQueueRec* {
    auto it = s.queues.find(id);
    return it == s.queues.end() ? nullptr : &it->second;
  };
  MsgQueueRec* q = find();
  if (q == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Only the sdl backend blocks. Headless, an empty queue fails at once with ERROR_TIMEOUT
  // whatever the timeout. The predicate looks the queue up again after every wake, because
  // CloseMsgQueue or ClearNotifications may have erased it while the mutex was released.
  if (q->items.empty() && timeout != 0 && s.backend == HostBackend::Sdl) {
    auto ready = [&]() {
      q = find();
      return q == nullptr || !q->items.empty();
    };
    if (timeout == INFINITE) {
      s.queueCv.wait(lock, ready);
    } else {
      s.queueCv.wait_for(lock, std::chrono::milliseconds(timeout), ready);
    }
    if (q == nullptr) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
  }
  if (q->items.empty()) {
    SetLastError(ERROR_TIMEOUT);
    return FALSE;
  }
  const std::vector<u8>& item = q->items.front();
  // The item stays queued and its size goes to bytesRead, so the caller can retry with a buffer
  // that large.
  if (buffer == nullptr || bufferSize < item.size()) {
    if (bytesRead != nullptr) *bytesRead = static_cast<DWORD>(item.size());
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::memcpy(buffer, item.data(), item.size());
  if (bytesRead != nullptr) *bytesRead = static_cast<DWORD>(item.size());
  if (flags != nullptr) *flags = 0;
  // Popped only after the copy, because item refers into the deque.
  q->items.pop_front();
  return TRUE;
}

BOOL CloseMsgQueue(HANDLE queue) {
  EnsureInit();
  State& s = S();
  bool closed = false;
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    closed = s.queues.erase(FromHandle(queue)) != 0;
  }
  // Wakes readers blocked on this queue so they return ERROR_INVALID_HANDLE instead of waiting out
  // their timeout.
  s.queueCv.notify_all();
  if (!closed) SetLastError(ERROR_INVALID_HANDLE);
  return closed ? TRUE : FALSE;
}

HANDLE RequestPowerNotifications(HANDLE msgQueue, DWORD flags) {
  EnsureInit();
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  // The queue is checked only here. The record keeps just the queue's id, so closing the queue
  // later leaves the registration in place, and PushPowerRecord then skips it.
  if (s.queues.count(FromHandle(msgQueue)) == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const uptr id = s.nextHandle++;
  s.powerNotify.emplace(id, PowerNotifyRec{FromHandle(msgQueue), flags});
  return reinterpret_cast<HANDLE>(id);
}

BOOL StopPowerNotifications(HANDLE notification) {
  EnsureInit();
  std::lock_guard<std::mutex> lock(S().mutex);
  if (S().powerNotify.erase(FromHandle(notification)) == 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}

// ---------------------------------------------------------------------------
// Shell library

BOOL SHInitExtraControls() { return TRUE; }

// Only records the requested state on the window; nothing here changes its size, style or
// visibility.
BOOL SHFullScreen(HWND hwnd, DWORD state) {
  EnsureInit();
  std::lock_guard<std::mutex> lock(S().mutex);
  WindowRec* w = FindWindowLocked(hwnd);
  if (w == nullptr) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  w->fullScreenState = state;
  return TRUE;
}

BOOL SHHandleWMSettingChange(HWND hwnd, WPARAM wParam, LPARAM lParam, SHACTIVATEINFO* info) {
  (void)hwnd;
  (void)wParam;
  (void)lParam;
  (void)info;
  return TRUE;
}

BOOL SHHandleWMActivate(HWND hwnd, WPARAM wParam, LPARAM lParam, SHACTIVATEINFO* info, DWORD flags) {
  (void)hwnd;
  (void)lParam;
  (void)flags;
  // Any activation code in the low word of wParam other than WA_INACTIVE counts as active.
  if (info != nullptr) info->fActive = LOWORD(wParam) != WA_INACTIVE ? 1 : 0;
  return TRUE;
}

HRESULT RegistryNotifyWindow(HKEY root, LPCWSTR subKey, LPCWSTR valueName, HWND hwnd, UINT msg,
                             DWORD userData, NOTIFICATIONCONDITION* condition, HREGNOTIFY* notification) {
  EnsureInit();
  if (root == nullptr || subKey == nullptr || valueName == nullptr || notification == nullptr) {
    return E_INVALIDARG;
  }
  // Notification conditions are not supported. The window must be known when registering, but the
  // registration is not removed when the window goes away.
  if (condition != nullptr) return E_NOTIMPL;
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (FindWindowLocked(hwnd) == nullptr) return E_INVALIDARG;
  const uptr id = s.nextHandle++;
  s.regNotify.emplace(id, RegNotifyRec{RegistryPath(root, subKey, valueName), hwnd, msg, userData});
  *notification = reinterpret_cast<HREGNOTIFY>(id);
  return S_OK;
}

HRESULT RegistryCloseNotification(HREGNOTIFY notification) {
  EnsureInit();
  std::lock_guard<std::mutex> lock(S().mutex);
  // An unknown or already closed handle gives E_INVALIDARG.
  return S().regNotify.erase(FromHandle(notification)) != 0 ? S_OK : E_INVALIDARG;
}
