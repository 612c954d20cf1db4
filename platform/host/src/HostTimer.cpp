// The multimedia timer. Timers are kept with their due time on the host
// clock and called by the message loop once that time has come, so a
// callback never runs concurrently with the window procedure.
#include <mutex>
#include <thread>

#include "HostInternal.h"

namespace host {

std::optional<u64> NextTimerDueLocked() {
  std::optional<u64> next;
  for (const auto& [id, t] : S().timers) {
    if (!next || t.due < *next) next = t.due;
  }
  return next;
}

bool FireOneDueTimer() {
  State& s = S();
  LPTIMECALLBACK callback = nullptr;
  DWORD_PTR user = 0;
  UINT id = 0;
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    const u64 now = NowMs();
    TimerRec* due = nullptr;
    for (auto& [tid, t] : s.timers) {
      if (t.due > now) continue;
      if (due == nullptr || t.due < due->due || (t.due == due->due && t.seq < due->seq)) due = &t;
    }
    if (due == nullptr) return false;
    callback = due->callback;
    user = due->user;
    id = due->id;
    if (due->periodic) {
      due->due += due->delay;
      if (due->due <= now) due->due = now + due->delay;  // missed periods are skipped, not replayed
    } else {
      s.timers.erase(id);
    }
    ++s.timerFires;
  }
  callback(id, 0, user, 0, 0);
  AfterTimerFired();
  return true;
}

void ClearTimers() {
  std::lock_guard<std::mutex> lock(S().mutex);
  S().timers.clear();
}

}  // namespace host

using namespace host;

MMRESULT timeSetEvent(UINT delay, UINT resolution, LPTIMECALLBACK callback, DWORD_PTR user, UINT flags) {
  (void)resolution;
  EnsureInit();
  if (delay == 0 || callback == nullptr || (flags & ~TIME_PERIODIC) != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  State& s = S();
  UINT id = 0;
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    do {
      id = s.nextTimerId++;
      if (s.nextTimerId == 0) s.nextTimerId = 1;
    } while (id == 0 || s.timers.count(id) != 0);
    TimerRec t;
    t.id = id;
    t.due = NowMs() + delay;
    t.delay = delay;
    t.periodic = (flags & TIME_PERIODIC) != 0;
    t.callback = callback;
    t.user = user;
    t.seq = s.timerSeq++;
    s.timers.emplace(id, t);
  }
  if (s.backend == HostBackend::Sdl && std::this_thread::get_id() != s.uiThread) sdl::Wake();
  return id;
}

MMRESULT timeKillEvent(UINT timerId) {
  EnsureInit();
  std::lock_guard<std::mutex> lock(S().mutex);
  return S().timers.erase(timerId) != 0 ? TIMERR_NOERROR : MMSYSERR_INVALPARAM;
}
