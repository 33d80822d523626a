#!/bin/sh
# Sets up, builds and runs every test: the optimised build, then the
# sanitizer build (AddressSanitizer and UndefinedBehaviorSanitizer), then the
# browser build played in headless Chromium.
set -eu
cd "$(dirname "$0")/.."
./scripts/setup.sh
jobs="$(nproc)"
for preset in release debug; do
  echo "== $preset build"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j"$jobs"
  echo "== $preset tests"
  ctest --preset "$preset" -j"$jobs"
done
echo "== web build"
./scripts/web.sh
echo "== web tests"
./scripts/web/test.sh
