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
# No game yet: show what the engine draws. frame_app runs the program shell,
# the graphics binding and the 2-D renderer on an archive built with bigpack
# (a picture and a line of text) for FRAME_APP_FRAMES ticks (200 = 10 s).
echo "The game itself is not written yet; showing the engine's test frame instead."
echo "Run ./scripts/test.sh for the tests, build/release/bench/* for the benchmarks."
cd build/release/tests/frame_app
FRAME_APP_FRAMES="${FRAME_APP_FRAMES:-200}" exec ./frame_app "$@"
