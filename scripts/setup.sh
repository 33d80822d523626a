#!/bin/sh
# Installs the Debian 12 packages that Tight Spot needs to build, run and test.
# Safe to run again: it installs only what is missing and says what that is.
set -eu

PACKAGES="
build-essential cmake pkg-config
libsdl2-dev libsdl2-ttf-dev libsdl2-mixer-dev libsdl2-image-dev libpng-dev
libbullet-dev libsqlite3-dev nlohmann-json3-dev libglm-dev
libgtest-dev libgmock-dev libbenchmark-dev
libgl-dev libgl1-mesa-dri xvfb xauth
fonts-noto-core fonts-noto-cjk
sox python3
"

missing=""
for p in $PACKAGES; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $p"
  fi
done

if [ -z "$missing" ]; then
  echo "setup: every package is installed already"
  exit 0
fi

if [ "$(id -u)" -eq 0 ]; then
  SUDO=""
elif command -v sudo >/dev/null 2>&1; then
  SUDO="sudo"
else
  echo "setup: these packages are missing and I am neither root nor able to use sudo:$missing" >&2
  exit 1
fi

echo "setup: installing:$missing"
export DEBIAN_FRONTEND=noninteractive
# A fresh machine may have no package lists yet; only then is an update needed.
if ! $SUDO apt-get install -y -q --no-install-recommends $missing; then
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends $missing
fi
echo "setup: done"
