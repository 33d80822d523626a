#!/bin/sh
# Synthesises the game's sounds into content/sounds/ with sox (mono, 22050 Hz).
# The results are committed, so a build never needs sox; run this again only
# to change a sound.
set -eu

command -v sox >/dev/null 2>&1 || { echo "make_sounds: sox is missing (scripts/setup.sh installs it)" >&2; exit 1; }

# TS_OUT_ROOT names another tree to write into, as for the Python
# generators (scripts/content_root.py).
root="${TS_OUT_ROOT:-$(cd "$(dirname "$0")/.." && pwd)}"
[ -d "$root/content" ] || { echo "TS_OUT_ROOT=$root: no content/ folder there (copy the repository's content/ first)" >&2; exit 1; }
out="$root/content/sounds"
mkdir -p "$out"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

# -R: same random numbers every run; -D: no dither. Together the files come
# out the same each time.
s() { sox -R -D -V1 "$@"; }
fmt="-r 22050 -c 1 -b 16"

# A plucked note: name, length in seconds, output.
note() { s -n $fmt "$3" synth "$2" pluck "$1" fade 0 "$2" 0.05; }

# Button click: a short bright tick.
s -n $fmt "$out/button_click.wav" synth 0.045 sine 2200 fade q 0.002 0.045 0.04 gain -6

# Countdown tick: a clean beep that decays fast.
s -n $fmt "$out/countdown_tick.wav" synth 0.12 sine 1320 fade q 0.003 0.12 0.1 gain -4

# Parking sensor beep: short and high, so it cuts through the engine and
# still reads as separate beeps at its fastest (one every 0.1 s).
s -n $fmt "$out/sensor_beep.wav" synth 0.07 sine 1760 fade q 0.004 0.07 0.03 gain -7

# Coins: two rising chimes.
s -n $fmt "$tmp/c1.wav" synth 0.08 sine 1568 fade q 0.002 0.08 0.02
s -n $fmt "$tmp/c2.wav" synth 0.35 sine 2093 fade q 0.002 0.35 0.3
s "$tmp/c1.wav" "$tmp/c2.wav" "$out/coins.wav" gain -4

# Crash: a thump of filtered noise over a low knock.
s -n $fmt "$tmp/noise.wav" synth 0.6 brownnoise fade q 0.001 0.6 0.55 lowpass 1800
s -n $fmt "$tmp/knock.wav" synth 0.6 sine 70:40 fade q 0.001 0.6 0.5
s -m "$tmp/noise.wav" "$tmp/knock.wav" "$out/crash.wav" norm -2

# Engine loop: an idle hum, exactly 1 s of whole cycles so it loops without a
# seam. Made long and cut from the middle, so the filter has settled.
s -n $fmt "$tmp/hum.wav" synth 3 sawtooth 55 synth 3 sine amod 12 70 lowpass 900
s "$tmp/hum.wav" "$out/engine_loop.wav" trim 1 1 norm -3

# Engine start: the starter whirrs up, the engine catches and settles.
s -n $fmt "$tmp/starter.wav" synth 0.5 sawtooth 25:45 synth 0.5 sine amod 18 60 lowpass 700
s -n $fmt "$tmp/catch.wav" synth 0.7 sawtooth 80:55 fade q 0 0.7 0.35 lowpass 900
s "$tmp/starter.wav" "$tmp/catch.wav" "$out/engine_start.wav" norm -3

# Music loops: plucked melodies over a bass line, whole bars so they loop.
# Menu: calm, 4 s at 120 beats a minute.
i=0
for n in C4 E4 G4 E4 A3 C4 E4 C4 F3 A3 C4 A3 G3 B3 D4 B3; do
  note "$n" 0.25 "$tmp/m$(printf %02d $i).wav"; i=$((i + 1))
done
s "$tmp"/m??.wav "$tmp/menu_lead.wav"
for n in C2 A1 F1 G1; do note "$n" 1 "$tmp/mb_$n.wav"; done
s "$tmp/mb_C2.wav" "$tmp/mb_A1.wav" "$tmp/mb_F1.wav" "$tmp/mb_G1.wav" "$tmp/menu_bass.wav"
s -m "$tmp/menu_lead.wav" "$tmp/menu_bass.wav" "$out/menu_music.ogg" norm -3

# Gameplay: busier, 4 s at 150 beats a minute with a hi-hat.
i=0
for n in A3 C4 E4 A4 G3 B3 D4 G4 F3 A3 C4 F4 E3 G#3 B3 E4 A3 E4 A3 E4 G3 D4 G3 D4 F3 C4 F3 C4 E3 B3 E4 G#4; do
  note "$n" 0.125 "$tmp/g$(printf %02d $i).wav"; i=$((i + 1))
done
s "$tmp"/g??.wav "$tmp/game_lead.wav"
for n in A1 G1 F1 E1; do note "$n" 1 "$tmp/gb_$n.wav"; done
s "$tmp/gb_A1.wav" "$tmp/gb_G1.wav" "$tmp/gb_F1.wav" "$tmp/gb_E1.wav" "$tmp/game_bass.wav"
s -n $fmt "$tmp/hat.wav" synth 0.03 whitenoise highpass 6000 fade q 0 0.03 0.025 pad 0 0.17
s "$tmp/hat.wav" "$tmp/hats.wav" repeat 19
s -m "$tmp/game_lead.wav" "$tmp/game_bass.wav" "$tmp/hats.wav" "$out/gameplay_music.ogg" norm -3

for f in "$out"/*; do
  printf '%-22s %6.3f s %7d bytes\n' "$(basename "$f")" "$(soxi -D "$f")" "$(wc -c <"$f")"
done
