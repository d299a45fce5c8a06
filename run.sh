#!/bin/sh
# Installs what is missing, builds a Release build and starts the game.
# Extra arguments go to the game (see ./run.sh --help).
set -eu
cd "$(dirname "$0")"
tools/install-deps
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DTALVO_TESTS=OFF -DTALVO_BENCH=OFF >/dev/null
cmake --build build/release
exec build/release/talvo "$@"
