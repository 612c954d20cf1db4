#include "FailingAllocation.h"

#include <atomic>
#include <new>

namespace {
std::atomic<bool> g_failNothrowArrayNew{false};
}

void SetFailNothrowArrayNew(bool fail) { g_failNothrowArrayNew = fail; }

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  if (g_failNothrowArrayNew.load()) return nullptr;
  try {
    return ::operator new[](size);
  } catch (...) {
    return nullptr;
  }
}
