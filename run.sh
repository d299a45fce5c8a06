#!/bin/sh
# Installs what is missing, builds a Release build and starts the game.
# Extra arguments go to the game (see ./run.sh --help).
# ./run.sh --web [--port N]: builds the browser version and serves it on
# 127.0.0.1 (the address is printed; open it in a browser).
set -eu
cd "$(dirname "$0")"
if [ "${1:-}" = "--web" ]; then
  shift
  tools/install-deps --web
  tools/build-web
  exec tools/serve-web "$@"
fi
tools/install-deps
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DTALVO_TESTS=OFF -DTALVO_BENCH=OFF >/dev/null
cmake --build build/release
exec build/release/talvo "$@"
