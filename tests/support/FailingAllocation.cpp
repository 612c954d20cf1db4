/*
 * Replaces the nothrow forms of global operator new and new[] so that a test can count them,
 * record the largest array request, refuse them on request and get arrays pre-filled. The switches
 * and counters are atomics shared between the setters, getters and the two operators.
 */
#include "FailingAllocation.h"

#include <atomic>
#include <cstring>
#include <new>

namespace {
std::atomic<bool> g_failNothrowArrayNew{false};
std::atomic<std::size_t> g_failNothrowArrayNewFrom{0};
std::atomic<bool> g_failNothrowNew{false};
std::atomic<std::size_t> g_largestNothrowArrayNew{0};
std::atomic<int> g_fillNothrowArrayNew{-1};
std::atomic<std::size_t> g_nothrowNewCount{0};
}  // namespace

void SetFailNothrowArrayNew(bool fail) { g_failNothrowArrayNew = fail; }
void SetFailNothrowArrayNewFrom(std::size_t bytes) { g_failNothrowArrayNewFrom = bytes; }
void SetFailNothrowNew(bool fail) { g_failNothrowNew = fail; }
void SetFillNothrowArrayNew(int byte) { g_fillNothrowArrayNew = byte; }

std::size_t GetLargestNothrowArrayNew() { return g_largestNothrowArrayNew.load(); }
void ResetLargestNothrowArrayNew() { g_largestNothrowArrayNew = 0; }

std::size_t GetNothrowNewCount() { return g_nothrowNewCount.load(); }
void ResetNothrowNewCount() { g_nothrowNewCount = 0; }

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  ++g_nothrowNewCount;
  std::size_t largest = g_largestNothrowArrayNew.load();
  // Raises the recorded maximum without a lock: when compare_exchange_weak loses a race it reloads
  // largest, and the loop ends once size no longer exceeds it. The maximum is recorded before the
  // failure checks, so refused requests count too.
  while (size > largest && !g_largestNothrowArrayNew.compare_exchange_weak(largest, size)) {
  }
  if (g_failNothrowArrayNew.load()) return nullptr;
  const std::size_t from = g_failNothrowArrayNewFrom.load();
  // A threshold of 0 turns this check off; with 4096 set, a 4096-byte request fails and a
  // 4095-byte one goes through.
  if (from > 0 && size >= from) return nullptr;
  void* block = nullptr;
  try {
    block = ::operator new[](size);
  } catch (...) {
    return nullptr;
  }
  const int fill = g_fillNothrowArrayNew.load();
  if (fill >= 0) std::memset(block, fill, size);
  return block;
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  ++g_nothrowNewCount;
  if (g_failNothrowNew.load()) return nullptr;
  try {
    return ::operator new(size);
  } catch (...) {
    return nullptr;
  }
}
