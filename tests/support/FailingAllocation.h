#pragma once
// Nothrow array allocations (new (std::nothrow) T[n]) of a test program can
// be made to fail on request, so that allocation-failure paths can be
// shown. Otherwise they forward to the ordinary allocation (matching the
// ordinary delete[]). A test program that uses the switch links
// FailingAllocation.cpp, which replaces that allocation function.

// While on, every nothrow array allocation gives NULL.
void SetFailNothrowArrayNew(bool fail);
