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

# The archive reader's fuzz target, built with clang and libFuzzer and run for
# a bounded time on the corpus bigpack builds; a crash fails the script.
# SV_SKIP_FUZZ=1 skips it for quick local runs.
if [ "${SV_SKIP_FUZZ:-0}" != "1" ]; then
  CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DSV_SANITIZE=ON -DSV_FUZZ=ON -DSV_BUILD_TESTS=OFF -DSV_BUILD_BENCH=OFF -DSV_WERROR=ON
  cmake --build build/fuzz -j "$(build_jobs)" --target fuzz_bigfile
  mkdir -p build/fuzz/fuzz/found
  build/fuzz/fuzz/fuzz_bigfile -max_total_time="${SV_FUZZ_SECONDS:-60}" -artifact_prefix=build/fuzz/fuzz/ \
    build/fuzz/fuzz/found build/fuzz/fuzz/corpus
  echo "Fuzzing of the archive reader found no crash."
fi

cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DSV_WERROR=ON
cmake --build build/release -j "$(build_jobs)"
echo "Optimised build (benchmarks included) compiled."
