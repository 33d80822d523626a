#!/bin/sh
# Plays the browser build in Debian's Chromium, headless (tests/web). Needs
# ./scripts/web.sh and the desktop release build done first.
set -eu
cd "$(dirname "$0")/../.."
./scripts/web/install.sh --browser
cd tests/web
npm ci --no-audit --no-fund --loglevel=error
exec node --test --test-concurrency=1 game.test.mjs
