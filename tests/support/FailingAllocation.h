#pragma once
// Nothrow allocations (new (std::nothrow) T[n] and new (std::nothrow) T) of
// a test program can be made to fail on request, so that allocation-failure
// paths can be shown, and nothrow arrays can be handed out filled with a
// byte, so that a test sees what the code left unwritten. Otherwise they
// forward to the ordinary allocation (matching the ordinary delete[] and
// delete). A test program that uses the
// switches links FailingAllocation.cpp, which replaces those allocation
// functions. The size of the largest nothrow array request is recorded
// (also of refused ones), so a test can show that no huge block was asked
// for, and nothrow allocations of either form are counted, so a test can
// show how many blocks a piece of work asked for.
#include <cstddef>

// While on, every nothrow array allocation gives NULL.
void SetFailNothrowArrayNew(bool fail);
// While bytes is above 0, every nothrow array allocation of at least that
// many bytes gives NULL (0, the default, fails none for its size).
void SetFailNothrowArrayNewFrom(std::size_t bytes);
// While on, every nothrow single-object allocation gives NULL.
void SetFailNothrowNew(bool fail);
// While byte is 0..255, every nothrow array allocation comes filled with
// it; -1 (the default) leaves them as the allocator gives them.
void SetFillNothrowArrayNew(int byte);

// The largest byte count a nothrow array allocation asked for since the
// last reset.
std::size_t GetLargestNothrowArrayNew();
void ResetLargestNothrowArrayNew();

// Nothrow allocations (array and single-object) since the last reset.
std::size_t GetNothrowNewCount();
void ResetNothrowNewCount();
