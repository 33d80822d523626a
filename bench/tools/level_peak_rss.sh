#!/bin/sh
# Peak resident memory of the windowed game on every shipped level, as the
# PeakMemory benchmark measures it: the fly-in, the car standing, then a
# screenshot after 10 s. One line per level, "mode level peak_kB", sorted
# with the busiest last.
#   bench/tools/level_peak_rss.sh build/release/bin/tightspot [JOBS]
set -eu
game=$1
jobs=${2:-2}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
levels=$(dirname "$0")/../../content/levels
for mode in classic:Classic challenge:Challenge steering:Steering; do
    name=${mode%%:*}
    file=${mode##*:}
    # Every file of the mode is one level (the tutorial is steering level 1).
    count=$(ls "$levels" | grep -c "^$file.*\.json$")
    level=1
    while [ "$level" -le "$count" ]; do
        echo "$name $level"
        level=$((level + 1))
    done
done | xargs -P "$jobs" -L 1 sh -c '
    dir=$(mktemp -d -p "$0")
    xvfb-run -a -s "-screen 0 1920x1080x24" /usr/bin/time -f "peak %M" -o "$dir/time" \
        "$1" --mode "$2" --level "$3" --no-vsync --data-dir "$dir/data" --screenshot-after 10 "$dir/shot.png" \
        > "$dir/log" 2>&1 || { echo "$2 $3 failed" >&2; tail -3 "$dir/log" >&2; }
    echo "$2 $3 $(sed -n "s/^peak //p" "$dir/time")"
' "$work" "$game" | sort -k3 -n
