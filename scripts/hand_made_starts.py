#!/usr/bin/env python3
"""Where the car starts in the hand-made levels (content/levels/*.json that
scripts/make_levels.py does not write), and in which gear: the level starts
in the gear its route drives off in, so the chase view looks that way.
Only the SpawnPoint line and ReverseParkingBool of each file change; run
scripts/frame_hand_made_views.py and scripts/make_levels.py after it, then
record the changed levels' solutions again.

    scripts/hand_made_starts.py"""
import re
import sys

from content_root import LEVELS

# Level: spawn (x, y, z), yaw, starts in reverse.
STARTS = {
    # Backs down the cone lane first; turned a little off the lane, so
    # holding the gas in reverse alone runs into the cones.
    "ClassicLevel2": ((-16.5, 0.05, 0.0), 285, True),
}

SPAWN = re.compile(r'^(\s*)\{"name": "SpawnPoint", "position": \[[^]]*\], "rotation": \[[^]]*\]\}(,?)$', re.M)
REVERSE = re.compile(r'("ReverseParkingBool": )(true|false)')


def fmt(v):
    v = round(float(v), 3)
    return str(int(v)) if v == int(v) else str(v)


def main():
    for name, ((x, y, z), yaw, reverse) in STARTS.items():
        path = LEVELS / f"{name}.json"
        text = path.read_text(encoding="utf-8")
        line = (f'{{"name": "SpawnPoint", "position": [{fmt(x)}, {fmt(y)}, {fmt(z)}], '
                f'"rotation": [0, {fmt(yaw)}, 0]}}')
        text, n = SPAWN.subn(lambda m: m.group(1) + line + m.group(2), text)
        text, k = REVERSE.subn(lambda m: m.group(1) + ("true" if reverse else "false"), text)
        if n != 1 or k != 1:
            sys.exit(f"{name}: expected one SpawnPoint line and one ReverseParkingBool, found {n} and {k}")
        path.write_text(text, encoding="utf-8")
    return 0


if __name__ == "__main__":
    sys.exit(main())
