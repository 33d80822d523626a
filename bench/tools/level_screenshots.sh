#!/bin/sh
# Screenshots of every shipped level in the window, at fixed frame times so
# two builds can be compared pixel for pixel (scripts/png_diff.py BEFORE AFTER):
# each level once the start camera has reached the car, and again after the
# car has driven for a moment.
#   bench/tools/level_screenshots.sh build/release/bin/tightspot OUT_DIR [WxH]
set -eu
game=$1
out=$2
size=${3:-1280x720}
levels=$(dirname "$0")/../../content/levels
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for mode in classic:Classic challenge:Challenge steering:Steering; do
    name=${mode%%:*}
    file=${mode##*:}
    # Every file of the mode is one level (the tutorial is steering level 1).
    count=$(ls "$levels" | grep -c "^$file.*\.json$")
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
        xvfb-run -a -s "-screen 0 1920x1080x24" "$game" --mode "$name" --level "$level" --window "$size" \
            --data-dir "$work/data" --scenario "$work/shots.scn" > "$work/log" 2>&1 ||
            { echo "$name $level failed:"; tail -5 "$work/log"; }
        level=$((level + 1))
    done
done
