#!/bin/sh
# Installs what is missing, builds the tests (Debug, AddressSanitizer and
# UndefinedBehaviorSanitizer) and the benchmarks, and runs every test.
set -eu
cd "$(dirname "$0")"
tools/install-deps
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTALVO_SANITIZE=ON >/dev/null
cmake --build build/test
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
ctest --test-dir build/test --output-on-failure
