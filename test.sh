#!/bin/sh
# Installs what is missing, builds the tests (Debug, AddressSanitizer and
# UndefinedBehaviorSanitizer) and the benchmarks, and runs every test; then
# the web build's tests (tools/web-test) and the browser version's in headless
# Chromium (tools/browser-test); then fuzzes the save loader for a
# minute and soaks twenty bot seeds.
# TALVO_FUZZ_SECONDS and TALVO_SOAK_SEEDS change those (0 skips).
set -eu
cd "$(dirname "$0")"
tools/install-deps --web
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTALVO_SANITIZE=ON >/dev/null
cmake --build build/test
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
ctest --test-dir build/test --output-on-failure -j "$(nproc)"
tools/web-test build/test/talvo
tools/browser-test
FUZZ_SECONDS="${TALVO_FUZZ_SECONDS:-60}"
SOAK_SEEDS="${TALVO_SOAK_SEEDS:-20}"
if [ "$FUZZ_SECONDS" -gt 0 ]; then tools/fuzz-save "$FUZZ_SECONDS"; fi
if [ "$SOAK_SEEDS" -gt 0 ]; then SOAK_ARGS="--seconds 300" tools/soak "$SOAK_SEEDS" "$(nproc)" 120; fi
