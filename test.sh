#!/bin/sh
# Installs what is missing, builds the tests (Debug, AddressSanitizer and
# UndefinedBehaviorSanitizer) and the benchmarks, and runs every test; then
# builds the web version and runs its tests (tools/web-test under node, then
# tools/browser-test in headless Chromium) while it fuzzes the save loader
# for a minute, the script reader and the replay path for a few seconds
# each; then soaks twenty bot seeds. TALVO_FUZZ_SECONDS (the save's; 0 skips
# all three), TALVO_FUZZ_READERS_SECONDS and TALVO_SOAK_SEEDS change those;
# TALVO_WEB_TESTS=0 skips the web build.
set -eu
cd "$(dirname "$0")"
tools/install-deps --web
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTALVO_SANITIZE=ON >/dev/null
cmake --build build/test
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
ctest --test-dir build/test --output-on-failure -j "$(nproc)"
FUZZ_SECONDS="${TALVO_FUZZ_SECONDS:-60}"
READERS_SECONDS="${TALVO_FUZZ_READERS_SECONDS:-5}"
SOAK_SEEDS="${TALVO_SOAK_SEEDS:-20}"
# The web build and its tests run beside the fuzzing, which lasts its time
# whatever else runs; their output comes after it.
web_pid=""
web_tests() { tools/web-test build/test/talvo && tools/browser-test; }
if [ "${TALVO_WEB_TESTS:-1}" != 0 ]; then
  mkdir -p build
  if [ "$FUZZ_SECONDS" -gt 0 ]; then
    web_tests >build/web-test.log 2>&1 &
    web_pid=$!
  else
    web_tests
  fi
fi
fuzz_status=0
if [ "$FUZZ_SECONDS" -gt 0 ]; then
  tools/fuzz-save "$FUZZ_SECONDS" || fuzz_status=$?
  tools/fuzz script "$READERS_SECONDS" || fuzz_status=$?
  tools/fuzz replay "$READERS_SECONDS" || fuzz_status=$?
fi
if [ -n "$web_pid" ]; then
  if wait "$web_pid"; then
    grep -E "^web-test:|tests passed|Skipped\)|Total Test time|^(goal|measure): " build/web-test.log || true
  else
    cat build/web-test.log
    echo "web-test: failed (log in build/web-test.log)" >&2
    exit 1
  fi
fi
[ "$fuzz_status" -eq 0 ] || exit "$fuzz_status"
if [ "$SOAK_SEEDS" -gt 0 ]; then SOAK_ARGS="--seconds 300" tools/soak "$SOAK_SEEDS" "$(nproc)" 120; fi
