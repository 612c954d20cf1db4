#!/usr/bin/env bash
# Installs what is missing, builds the tests with AddressSanitizer and
# UndefinedBehaviorSanitizer and runs every test; then checks that the plain
# optimised build of everything (benchmarks included) compiles and passes
# the tests.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/common.sh
install_missing

cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DSV_SANITIZE=ON -DSV_BUILD_BENCH=OFF -DSV_WERROR=ON
cmake --build build/asan -j "$(build_jobs)"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir build/asan --output-on-failure -j "$(build_jobs)"
# The soak: one program process plays the demo song 100 times in a row
# through the menus (about an hour of game time on virtual time; 20 songs
# are 12 minutes) with rendering on and capture off, under AddressSanitizer
# and LeakSanitizer with a small quarantine, so that its resident memory is
# the program's own. It fails on a leak, an assertion, a song not completed
# or resident memory after the last song more than 10% above that after the
# second, and prints its figures.
ASAN_OPTIONS="$ASAN_OPTIONS:quarantine_size_mb=16" build/asan/tools/soak/strumvale5_soak --songs 100
# The SDL backend's window tests skip without a display; run them again on a
# virtual X server so the real window path is exercised too.
xvfb-run -a ctest --test-dir build/asan --output-on-failure -R 'Sdl'

# The tests where the audio thread meets the UI thread (the mixer beside play
# and stop, the wave-out device threads under the media player) once more
# under ThreadSanitizer, which cannot share a build with AddressSanitizer.
# Address randomisation is turned off for the run: kernels that randomise
# more address bits than this ThreadSanitizer knows make it refuse to start.
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DSV_TSAN=ON -DSV_BUILD_BENCH=OFF -DSV_WERROR=ON
cmake --build build/tsan -j "$(build_jobs)" --target test_audio test_audio_binding
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 setarch "$(uname -m)" -R \
  ctest --test-dir build/tsan --output-on-failure -j "$(build_jobs)" -R '^test_audio(_binding)?[.]'

# The fuzz targets (archive reader, BMP and PNG loaders, sprite database and
# movie loaders, chart parser and play logic), built with clang and libFuzzer
# and run for a bounded time each on the seed corpora the build makes; a
# crash fails the script. SV_SKIP_FUZZ=1 skips them for quick local runs,
# SV_FUZZ_SECONDS sets the time of each (60 s by default).
if [ "${SV_SKIP_FUZZ:-0}" != "1" ]; then
  CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DSV_SANITIZE=ON -DSV_FUZZ=ON -DSV_BUILD_TESTS=OFF -DSV_BUILD_BENCH=OFF -DSV_WERROR=ON
  cmake --build build/fuzz -j "$(build_jobs)" --target fuzz_bigfile fuzz_bmp fuzz_png fuzz_sprite_db fuzz_movie \
    fuzz_chart
  # target, its folder in the build tree, its seed corpus there
  for entry in "fuzz_bigfile fuzz corpus" "fuzz_bmp fuzz/image corpus_bmp" "fuzz_png fuzz/image corpus_png" \
    "fuzz_sprite_db fuzz/animation corpus_sprite_db" "fuzz_movie fuzz/animation corpus_movie" \
    "fuzz_chart fuzz/chart corpus"; do
    set -- $entry
    dir="build/fuzz/$2"
    mkdir -p "$dir/found_$1"
    # A single allocation over 256 MB is a finding (no loader needs that
    # much); the smaller quarantine keeps a long run's memory from growing
    # with the freed blocks ASan holds back.
    ASAN_OPTIONS="$ASAN_OPTIONS:quarantine_size_mb=64" "$dir/$1" -max_total_time="${SV_FUZZ_SECONDS:-60}" \
      -malloc_limit_mb=256 -artifact_prefix="$dir/" "$dir/found_$1" "$dir/$3"
  done
  echo "Fuzzing found no crash."
fi

cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DSV_WERROR=ON
cmake --build build/release -j "$(build_jobs)"
echo "Optimised build (benchmarks included) compiled."
# The whole suite once more in the optimised build, whose allocator hands a
# freed address straight out again: a test that leans on the sanitizers'
# allocation pattern fails here.
ctest --test-dir build/release --output-on-failure -j "$(build_jobs)"
