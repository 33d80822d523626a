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
for mode in classic:20 challenge:15 steering:15; do
    name=${mode%%:*}
    count=${mode##*:}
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
