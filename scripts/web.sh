#!/bin/sh
# Builds the browser version of the game into build/web/ (index.html, the
# WebAssembly module and the packed content) with Debian's emscripten and
# libraries built from Debian's source packages (cached between runs, see
# scripts/web/deps.sh). --serve then serves it and prints the address;
# --port N picks the port (default 8080).
set -eu
cd "$(dirname "$0")/.."

serve=0
port=8080
while [ $# -gt 0 ]; do
  case "$1" in
    --serve) serve=1 ;;
    --port) [ $# -ge 2 ] || { echo "web.sh: --port needs a number" >&2; exit 2; }; port="$2"; shift ;;
    -h|--help) sed -n '2,6p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "web.sh: unknown option $1 (--serve, --port N)" >&2; exit 2 ;;
  esac
  shift
done

start=$(date +%s)
./scripts/setup.sh >/dev/null
./scripts/web/install.sh
export TMPDIR=/var/tmp
# Debian's emscripten finds its JavaScript modules (acorn) only here.
export NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}"

prefix="$(./scripts/web/deps.sh | tail -n 1)"
[ -f "$prefix/.complete" ] || { echo "web: the libraries did not build" >&2; exit 1; }

echo "== web build"
cmake_dir=build/web-cmake
EM_PKG_CONFIG_PATH="$prefix/lib/pkgconfig" emcmake cmake -S . -B "$cmake_dir" -DCMAKE_BUILD_TYPE=Release \
  -DTS_BUILD_TESTS=OFF -DTS_BUILD_BENCH=OFF -DTS_WEB_PREFIX="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix" \
  -DCMAKE_PREFIX_PATH="$prefix" >"$cmake_dir.log" 2>&1 || { cat "$cmake_dir.log" >&2; exit 1; }
cmake --build "$cmake_dir" -j"${JOBS:-$(nproc)}" --target tightspot

js="$cmake_dir/bin/tightspot.js"
# Without the real SDL2_image, SDL2_ttf or SDL2_mixer in the link, their
# functions quietly bind to emscripten's JavaScript imitation of old SDL.
if grep -Eo 'function _(IMG|TTF|Mix)_[A-Za-z0-9_]*' "$js" | sort -u | head -5 | grep .; then
  echo "web: the module takes the functions above from emscripten's JavaScript SDL, not from our libraries" >&2
  exit 1
fi

echo "== web content"
out=build/web
stage=build/web-stage
rm -rf "$stage" "$out"
mkdir -p "$stage/content" "$stage/fonts" "$out"
# The content as shipped, less the test scenarios; JSON without its indents.
/usr/bin/python3 scripts/web/stage_content.py content "$stage/content"
/usr/bin/python3 scripts/web/subset_fonts.py content /usr/share/fonts "$stage/fonts" |
  awk '{ printf "web:   %s %d KB -> %d KB\n", $1, $2 / 1024, $3 / 1024 }'
# The game looks for fonts under /usr/share/fonts, as on a desktop.
python3 /usr/share/emscripten/tools/file_packager.py "$out/tightspot.data" --preload "$stage/content@/content" \
  "$stage/fonts@/usr/share/fonts/tightspot" --js-output="$out/tightspot-data.js" 2>&1 >/dev/null |
  grep -v 'Remember to build the main file with' >&2 || true
[ -s "$out/tightspot.data" ] && [ -s "$out/tightspot-data.js" ] || { echo "web: packing the content failed" >&2; exit 1; }
cp "$js" "$cmake_dir/bin/tightspot.wasm" "$out/"
cp app/web/index.html app/web/manifest.json "$out/"

total=0
gz_total=0
for f in "$out"/*; do
  size=$(stat -c %s "$f")
  gz=$(gzip -9 -c "$f" | wc -c)
  total=$((total + size))
  gz_total=$((gz_total + gz))
  printf 'web:   %-20s %6d KB (%d KB gzipped)\n' "$(basename "$f")" $((size / 1024)) $((gz / 1024))
done
printf 'web: %s: %d KB, %d KB gzipped, built in %d s\n' "$out" $((total / 1024)) $((gz_total / 1024)) $(( $(date +%s) - start ))

if [ "$serve" = 1 ]; then
  exec node scripts/web/serve.mjs "$out" "$port"
fi
