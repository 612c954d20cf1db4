#!/usr/bin/env bash
# Installs what is missing, builds the tests with AddressSanitizer and
# UndefinedBehaviorSanitizer and runs every test; then checks that the plain
# optimised build of everything (benchmarks included) compiles.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/common.sh
install_missing

cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DSV_SANITIZE=ON -DSV_BUILD_BENCH=OFF -DSV_WERROR=ON
cmake --build build/asan -j "$(build_jobs)"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir build/asan --output-on-failure -j "$(build_jobs)"

cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DSV_WERROR=ON
cmake --build build/release -j "$(build_jobs)"
echo "Optimised build (benchmarks included) compiled."
