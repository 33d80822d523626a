#!/bin/sh
# Sets up, builds and starts the game. Extra arguments go to the game.
set -eu
cd "$(dirname "$0")/.."
./scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release -j"$(nproc)"
exec ./build/release/bin/tightspot "$@"
