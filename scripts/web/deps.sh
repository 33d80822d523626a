#!/bin/sh
# Builds the libraries the browser build links, static, with emscripten, from
# Debian's source packages: zlib, libpng, FreeType, HarfBuzz, SDL2, SDL2_ttf,
# SDL2_image, SDL2_mixer, Bullet and SQLite. emscripten's own ports are not
# used: they download at build time.
#
# The result is cached outside build/ (so `rm -rf build` keeps it), in a
# folder named after the source versions, emscripten's version and this
# recipe: a newer Debian package or a changed recipe builds afresh.
# Prints the prefix (include/, lib/, lib/pkgconfig/) as its last line.
set -eu

here="$(cd "$(dirname "$0")" && pwd)"
cache_root="${TS_WEB_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/tightspot-web}"
jobs="${JOBS:-$(nproc)}"
export TMPDIR=/var/tmp
# Debian's emscripten finds its JavaScript modules (acorn) only here.
export NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}"

# Source package, and the library it gives.
SOURCES="zlib libpng1.6 freetype harfbuzz libsdl2 libsdl2-ttf libsdl2-image libsdl2-mixer bullet sqlite3"

version_of() {
  apt-cache showsrc "$1" 2>/dev/null | awk '/^Version:/ { v = $2 } END { print v }'
}

key=""
for s in $SOURCES; do
  v="$(version_of "$s")"
  [ -n "$v" ] || { echo "web: no Debian source package $s (is there a deb-src entry? scripts/web/install.sh adds one)" >&2; exit 1; }
  key="$key $s=$v"
done
key="$key emcc=$(emcc -dumpversion) recipe=$(sha256sum "$0" | cut -c1-16)"
hash="$(printf '%s' "$key" | sha256sum | cut -c1-16)"
prefix="$cache_root/libs-$hash"
work="$cache_root/work-$hash"

if [ -f "$prefix/.complete" ]; then
  echo "$prefix"
  exit 0
fi

mkdir -p "$prefix/include" "$prefix/lib/pkgconfig" "$work"
printf '%s\n' $key > "$prefix/versions.txt"
log="$work/build.log"
: > "$log"
echo "web: building the libraries into $prefix (log: $log)" >&2

# Fetches and unpacks a source package once; prints its folder.
source_dir() {
  pkg="$1"
  v="$(version_of "$pkg")"
  upstream="${v#*:}"
  upstream="${upstream%-*}"
  dir="$work/src/$pkg-$upstream"
  if [ ! -d "$dir" ]; then
    mkdir -p "$work/src"
    (cd "$work/src" && apt-get source -q "$pkg=$v" >>"$log" 2>&1) || {
      echo "web: apt-get source $pkg=$v failed (see $log)" >&2; exit 1; }
  fi
  [ -d "$dir" ] || { echo "web: $pkg did not unpack into $dir" >&2; exit 1; }
  echo "$dir"
}

done_mark() { [ -f "$prefix/.done-$1" ]; }
mark_done() { touch "$prefix/.done-$1"; }

# Configured the same for every CMake project: static, optimised, found in the prefix.
cmake_lib() {
  name="$1" src="$2"
  shift 2
  b="$work/build/$name"
  rm -rf "$b"
  echo "web:   $name" >&2
  t0=$(date +%s)
  emcmake cmake -S "$src" -B "$b" -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix" \
    -DCMAKE_POSITION_INDEPENDENT_CODE=OFF -DCMAKE_C_FLAGS="-O2" -DCMAKE_CXX_FLAGS="-O2" "$@" >>"$log" 2>&1 ||
    { echo "web: configuring $name failed (see $log)" >&2; exit 1; }
}

cmake_install() {
  name="$1"
  shift
  cmake --build "$work/build/$name" -j"$jobs" "$@" >>"$log" 2>&1 &&
    cmake --install "$work/build/$name" >>"$log" 2>&1 ||
    { echo "web: building $name failed (see $log)" >&2; exit 1; }
  mark_done "$name"
  echo "web:   $name built in $(( $(date +%s) - t0 )) s" >&2
}

# zlib's CMake build fails under emscripten; its own configure works.
if ! done_mark zlib; then
  src="$(source_dir zlib)"
  echo "web:   zlib" >&2
  t0=$(date +%s)
  b="$work/build/zlib"
  rm -rf "$b" && mkdir -p "$work/build" && cp -r "$src" "$b"
  (cd "$b" && CFLAGS=-O2 emconfigure ./configure --static --prefix="$prefix" && emmake make -j"$jobs" libz.a &&
    emmake make install) >>"$log" 2>&1 || { echo "web: building zlib failed (see $log)" >&2; exit 1; }
  mark_done zlib
  echo "web:   zlib built in $(( $(date +%s) - t0 )) s" >&2
fi
zlib_args="-DZLIB_LIBRARY=$prefix/lib/libz.a -DZLIB_INCLUDE_DIR=$prefix/include"

if ! done_mark libpng; then
  cmake_lib libpng "$(source_dir libpng1.6)" $zlib_args -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF \
    -DPNG_EXECUTABLES=OFF -DPNG_FRAMEWORK=OFF
  cmake_install libpng
fi

if ! done_mark freetype; then
  # The same zlib as the rest, or the link sees two.
  cmake_lib freetype "$(source_dir freetype)" $zlib_args -DFT_REQUIRE_ZLIB=ON -DFT_DISABLE_BZIP2=ON \
    -DFT_DISABLE_PNG=ON -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
  cmake_install freetype
fi
ft_args="-DFREETYPE_LIBRARY=$prefix/lib/libfreetype.a -DFREETYPE_INCLUDE_DIRS=$prefix/include/freetype2"

if ! done_mark harfbuzz; then
  # SDL2_ttf needs hb-ft.h.
  cmake_lib harfbuzz "$(source_dir harfbuzz)" $ft_args $zlib_args -DHB_HAVE_FREETYPE=ON -DHB_BUILD_SUBSET=OFF \
    -DHB_BUILD_UTILS=OFF -DHB_HAVE_GLIB=OFF -DHB_HAVE_ICU=OFF -DHB_HAVE_GOBJECT=OFF -DHB_HAVE_INTROSPECTION=OFF
  cmake_install harfbuzz
fi

if ! done_mark sdl2; then
  # No threads: the page runs without cross-origin isolation.
  cmake_lib sdl2 "$(source_dir libsdl2)" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_THREADS=OFF \
    -DSDL_PTHREADS=OFF
  cmake_install sdl2
fi
sdl_args="-DSDL2_DIR=$prefix/lib/cmake/SDL2"

if ! done_mark sdl2_ttf; then
  cmake_lib sdl2_ttf "$(source_dir libsdl2-ttf)" $sdl_args $ft_args $zlib_args -DSDL2TTF_VENDORED=OFF \
    -DSDL2TTF_HARFBUZZ=ON -DSDL2TTF_SAMPLES=OFF -Dharfbuzz_ROOT="$prefix" \
    -Dharfbuzz_INCLUDE_PATH="$prefix/include/harfbuzz" -Dharfbuzz_LIBRARY="$prefix/lib/libharfbuzz.a"
  cmake_install sdl2_ttf
fi

if ! done_mark sdl2_image; then
  # PNG through the built-in decoder; the game's pictures are all PNG.
  cmake_lib sdl2_image "$(source_dir libsdl2-image)" $sdl_args -DSDL2IMAGE_VENDORED=OFF -DSDL2IMAGE_SAMPLES=OFF \
    -DSDL2IMAGE_DEPS_SHARED=OFF -DSDL2IMAGE_BACKEND_STB=ON -DSDL2IMAGE_PNG=ON -DSDL2IMAGE_PNG_SAVE=OFF \
    -DSDL2IMAGE_JPG=OFF -DSDL2IMAGE_AVIF=OFF -DSDL2IMAGE_BMP=OFF -DSDL2IMAGE_GIF=OFF -DSDL2IMAGE_JXL=OFF \
    -DSDL2IMAGE_LBM=OFF -DSDL2IMAGE_PCX=OFF -DSDL2IMAGE_PNM=OFF -DSDL2IMAGE_QOI=OFF -DSDL2IMAGE_SVG=OFF \
    -DSDL2IMAGE_TGA=OFF -DSDL2IMAGE_TIF=OFF -DSDL2IMAGE_WEBP=OFF -DSDL2IMAGE_XCF=OFF -DSDL2IMAGE_XPM=OFF \
    -DSDL2IMAGE_XV=OFF
  cmake_install sdl2_image
fi

if ! done_mark sdl2_mixer; then
  # What our sounds are: WAV and Ogg Vorbis, both with built-in decoders.
  cmake_lib sdl2_mixer "$(source_dir libsdl2-mixer)" $sdl_args -DSDL2MIXER_VENDORED=OFF -DSDL2MIXER_SAMPLES=OFF \
    -DSDL2MIXER_DEPS_SHARED=OFF -DSDL2MIXER_CMD=OFF -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MP3=OFF \
    -DSDL2MIXER_MIDI=OFF -DSDL2MIXER_OPUS=OFF -DSDL2MIXER_VORBIS=STB -DSDL2MIXER_WAVE=ON
  cmake_install sdl2_mixer
fi

if ! done_mark bullet; then
  src="$(source_dir bullet)"
  # Only the three libraries the game links; single precision, as Debian's.
  cmake_lib bullet "$src" -DBUILD_BULLET3=OFF -DBUILD_EXTRAS=OFF -DBUILD_CPU_DEMOS=OFF -DBUILD_BULLET2_DEMOS=OFF \
    -DBUILD_OPENGL3_DEMOS=OFF -DBUILD_UNIT_TESTS=OFF -DBUILD_PYBULLET=OFF -DBUILD_ENET=OFF -DBUILD_CLSOCKET=OFF \
    -DUSE_GRAPHICAL_BENCHMARK=OFF -DUSE_DOUBLE_PRECISION=OFF -DUSE_GLUT=OFF -DINSTALL_LIBS=OFF \
    -DUSE_SOFT_BODY_MULTI_BODY_DYNAMICS_WORLD=OFF
  cmake --build "$work/build/bullet" -j"$jobs" --target LinearMath BulletCollision BulletDynamics >>"$log" 2>&1 ||
    { echo "web: building bullet failed (see $log)" >&2; exit 1; }
  mkdir -p "$prefix/include/bullet"
  (cd "$src/src" && find LinearMath BulletCollision BulletDynamics -name '*.h' -exec cp --parents {} "$prefix/include/bullet/" \;)
  cp "$src/src/btBulletCollisionCommon.h" "$src/src/btBulletDynamicsCommon.h" "$prefix/include/bullet/"
  for l in LinearMath BulletCollision BulletDynamics; do
    cp "$(find "$work/build/bullet" -name "lib$l.a" | head -1)" "$prefix/lib/"
  done
  cat > "$prefix/lib/pkgconfig/bullet.pc" <<EOF
prefix=$prefix
Name: bullet
Description: Bullet physics (LinearMath, BulletCollision, BulletDynamics)
Version: 3.24
Cflags: -I\${prefix}/include/bullet
Libs: -L\${prefix}/lib -lBulletDynamics -lBulletCollision -lLinearMath
EOF
  mark_done bullet
  echo "web:   bullet built in $(( $(date +%s) - t0 )) s" >&2
fi

if ! done_mark sqlite; then
  src="$(source_dir sqlite3)"
  echo "web:   sqlite" >&2
  t0=$(date +%s)
  # The source package has no amalgamation: the host makes it, emcc compiles it.
  b="$work/build/sqlite"
  rm -rf "$b" && mkdir -p "$b"
  (cd "$b" && "$src/configure" --disable-tcl >>"$log" 2>&1 && make sqlite3.c >>"$log" 2>&1) ||
    { echo "web: making sqlite3.c failed (see $log)" >&2; exit 1; }
  # One thread, no extensions to load; the rest as Debian builds it.
  (cd "$b" && emcc -O2 -c sqlite3.c -o sqlite3.o -DSQLITE_THREADSAFE=0 -DSQLITE_OMIT_LOAD_EXTENSION \
     -DSQLITE_ENABLE_COLUMN_METADATA && emar rcs "$prefix/lib/libsqlite3.a" sqlite3.o) >>"$log" 2>&1 ||
    { echo "web: compiling sqlite3.c failed (see $log)" >&2; exit 1; }
  cp "$b/sqlite3.h" "$src/src/sqlite3ext.h" "$prefix/include/" 2>/dev/null || cp "$b/sqlite3.h" "$prefix/include/"
  mark_done sqlite
  echo "web:   sqlite built in $(( $(date +%s) - t0 )) s" >&2
fi

# SDL2_ttf, SDL2_image and SDL2_mixer write pkg-config files only when
# shared; the static ones name what they pull in.
for spec in "SDL2_ttf:-lSDL2_ttf -lharfbuzz -lfreetype -lz" "SDL2_image:-lSDL2_image" "SDL2_mixer:-lSDL2_mixer"; do
  name="${spec%%:*}"
  libs="${spec#*:}"
  cat > "$prefix/lib/pkgconfig/$name.pc" <<EOF
prefix=$prefix
Name: $name
Description: $name, static, for the browser build
Version: 2
Requires: sdl2
Cflags: -I\${prefix}/include/SDL2
Libs: -L\${prefix}/lib $libs
EOF
done

touch "$prefix/.complete"
rm -rf "$work/build"
echo "$prefix"
