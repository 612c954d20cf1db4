#!/usr/bin/env bash
# Installs what is missing, builds the optimised program and runs it.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/common.sh
install_missing

cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build/release -j "$(build_jobs)"
if [ -x build/release/src/strumvale5 ]; then
  exec build/release/src/strumvale5 "$@"
fi
echo "The game program is not written yet: the foundation libraries, their tests"
echo "and benchmarks were built. Run ./scripts/test.sh to test them, or"
echo "build/release/bench/bench_foundation to run the benchmarks."
