#!/bin/sh
# Installs what the browser build needs from Debian: emscripten, the tools
# that fetch and build the libraries' source packages, fonttools for the font
# subsets and, with --browser, Chromium for the tests. Also adds a deb-src
# entry so that `apt-get source` works. Installs only what is missing.
set -eu

PACKAGES="emscripten dpkg-dev python3-fonttools fonttools tcl xz-utils"
# A Node.js from elsewhere brings its own npm, which Debian's npm conflicts with.
command -v node >/dev/null 2>&1 || PACKAGES="$PACKAGES nodejs"
command -v npm >/dev/null 2>&1 || PACKAGES="$PACKAGES npm"
for a in "$@"; do
  case "$a" in
    --browser) PACKAGES="$PACKAGES chromium" ;;
    *) echo "install.sh: unknown option $a" >&2; exit 2 ;;
  esac
done

if [ "$(id -u)" -eq 0 ]; then
  SUDO=""
elif command -v sudo >/dev/null 2>&1; then
  SUDO="sudo"
else
  SUDO="none"
fi

# apt's sandbox user cannot write to a /tmp of mode 711.
export TMPDIR=/var/tmp
export DEBIAN_FRONTEND=noninteractive

need_update=0
src_list=/etc/apt/sources.list.d/tightspot-src.sources
if ! grep -rqs '^Types:.*deb-src\|^deb-src' /etc/apt/sources.list /etc/apt/sources.list.d/; then
  [ "$SUDO" = none ] && { echo "web: cannot add a deb-src entry: not root and no sudo" >&2; exit 1; }
  base=/etc/apt/sources.list.d/debian.sources
  if [ -f "$base" ]; then
    sed 's/^Types:.*/Types: deb-src/' "$base" | $SUDO tee "$src_list" >/dev/null
  elif [ -f /etc/apt/sources.list ]; then
    grep '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' | $SUDO tee /etc/apt/sources.list.d/tightspot-src.list >/dev/null
  else
    echo "web: no Debian source list found to copy for deb-src" >&2
    exit 1
  fi
  echo "web: added a deb-src entry"
  need_update=1
fi

missing=""
for p in $PACKAGES; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $p"
  fi
done

if [ -n "$missing" ] || [ "$need_update" = 1 ]; then
  [ "$SUDO" = none ] && { echo "web: these packages are missing and I am neither root nor able to use sudo:$missing" >&2; exit 1; }
  if [ "$need_update" = 1 ] || ! $SUDO env TMPDIR=/var/tmp apt-get install -y -q --no-install-recommends $missing; then
    $SUDO env TMPDIR=/var/tmp apt-get update -q
  fi
  if [ -n "$missing" ]; then
    echo "web: installing:$missing"
    $SUDO env TMPDIR=/var/tmp DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends $missing
  fi
fi
