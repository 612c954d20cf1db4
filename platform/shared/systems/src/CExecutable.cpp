/*
 * Runs one executable for one frame step and reports what became of it.
 */
#include "CExecutable.h"

#include <climits>

#include "CApp.h"
#include "CAppExecutor.h"
#include "Debug.h"

// Returns 0 while runs remain, 1 when none remain or exe is null, and 2 when exe has deleted
// itself, after which the caller must not touch it.
i32 CExecutable::Update(CExecutable* exe) {
  if (exe == nullptr) {
    ASSERT_TEXT(false, "exe");
    return 1;
  }
  if (exe->m_runs != 0) {
    exe->m_running = true;
    const CAppExecutor* executor = CApp::GetExecutor();
    // In phase 1 the executable runs at once; otherwise it runs when its elapsed fixed-point time
    // reaches m_period.
    if (executor != nullptr && executor->GetPhase() != 0) {
      exe->Execute();
      if (exe->m_runs != kRunsForever) --exe->m_runs;
    } else {
      // Saturating, so that a long period cannot overflow the count.
      const i64 elapsed = static_cast<i64>(exe->m_elapsed) + (executor != nullptr ? executor->GetFrameTimeFixed() : 0);
      exe->m_elapsed = static_cast<i32>(elapsed > INT_MAX ? INT_MAX : (elapsed < INT_MIN ? INT_MIN : elapsed));
      // With a period of 0, it runs on every phase-0 update.
      if (exe->m_elapsed >= exe->m_period) {
        exe->Execute();
        if (exe->m_runs != kRunsForever) --exe->m_runs;
        exe->m_elapsed = 0;
      }
    }
    exe->m_running = false;
  }
  if (exe->m_autoDelete && exe->m_runs == 0) {
    delete exe;
    return 2;
  }
  return exe->m_runs == 0 ? 1 : 0;
}
