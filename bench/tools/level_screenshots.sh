#!/bin/sh
# Screenshots of every shipped level in the window, at fixed frame times so
# two builds can be compared pixel for pixel (bench/tools/compare_png.py):
# each level once the start camera has reached the car, and again after the
# car has driven for a moment.
#   bench/tools/level_screenshots.sh build/release/bin/tightspot OUT_DIR
set -eu
game=$1
out=$2
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for mode in classic:12 challenge:4 steering:4; do
    name=${mode%%:*}
    count=${mode##*:}
    level=1
    while [ "$level" -le "$count" ]; do
        shot="$out/$name-$level"
        cat > "$work/shots.scn" <<SCN
start 2
wait 8
screenshot $shot-stand.png
hold gas 0.8
screenshot $shot-drive.png
SCN
        rm -rf "$work/data"
        xvfb-run -a -s "-screen 0 1920x1080x24" "$game" --mode "$name" --level "$level" --data-dir "$work/data" \
            --scenario "$work/shots.scn" > "$work/log" 2>&1 || { echo "$name $level failed:"; tail -5 "$work/log"; }
        level=$((level + 1))
    done
done
