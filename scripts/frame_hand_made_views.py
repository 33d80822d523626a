#!/usr/bin/env python3
"""Frames the start view of the hand-made levels (content/levels/*.json that
scripts/make_levels.py does not write) the way scripts/level_kit.py frames
the generated ones: the nearest view, from about the direction the level's
own start view looks, that shows the car and the spot clear of the controls
and of anything solid, and a fly-in speed that lands when the level's
solution expects.
Only the StartCamView line and the camspeed of each file change.

    scripts/frame_hand_made_views.py [LEVEL ...]   (default: every hand-made level)

Run it again after moving a hand-made level's spawn point, spot or props,
then check with build/release/bin/tightspot-levels."""
import json
import math
import re
import sys

import start_view
from content_root import LEVELS, ROUTES

CAMSPEED = re.compile(r'("camspeed": )[0-9.]+')
LINE = re.compile(r'^(\s*)\{"name": "StartCamView", "position": \[[^]]*\], "rotation": \[[^]]*\]\}(,?)$', re.M)


def hand_made():
    """Levels whose route says they are written by hand."""
    out = []
    for route in sorted(ROUTES.glob("*.route")):
        if "written by hand" in route.read_text(encoding="utf-8").splitlines()[0]:
            out.append(route.stem)
    return out


def top(objects, name):
    return next(o for o in objects if o["name"] == name)


def frame_level(name):
    path = LEVELS / f"{name}.json"
    text = path.read_text(encoding="utf-8")
    objects = json.loads(text)["objects"]
    spawn, cam, spot = top(objects, "SpawnPoint"), top(objects, "StartCamView"), top(objects, "ParkingSpot")
    sx, _, sz = spawn["position"]
    syaw = (spawn.get("rotation") or [0, 0, 0])[1]
    px, _, pz = spot["position"]
    ph = (spot.get("rotation") or [0, 0, 0])[1]
    marking = next(c for c in spot["children"] if any(m.get("mesh") == "plane" for m in c.get("components", [])))
    width, _, length = marking["scale"]
    # The way the level's own view looks.
    cx, cy, cz = cam["position"]
    pitch, yaw, _ = cam["rotation"]
    car = start_view.car_points(sx, sz, syaw)
    rect = start_view.rect_points(px, pz, ph, width, length, 0.02)
    script = next(c for c in top(objects, "Level")["components"] if c["type"] == "LevelScript")
    reverse = bool(script.get("ReverseParkingBool"))
    touch = name.startswith("Steering")
    # The view's own elevation, so that framing it again finds it again.
    elevation = pitch - start_view.aim(touch)
    view = start_view.frame(car, rect, start_view.solid_boxes(objects), yaw, elevation,
                            touch_steering=touch, arrive_yaw=syaw)
    if not view:
        sys.exit(f"{name}: no start view shows both the car and the spot")
    (x, y, z), pitch, yaw = view
    x, y, z, pitch, yaw = (float(fmt(v)) for v in (x, y, z, pitch, yaw))
    line = (f'{{"name": "StartCamView", "position": [{fmt(x)}, {fmt(y)}, {fmt(z)}], '
            f'"rotation": [{fmt(pitch)}, {fmt(yaw)}, 0]}}')
    new, n = LINE.subn(lambda m: m.group(1) + line + m.group(2), text)
    if n != 1:
        sys.exit(f"{name}: expected one StartCamView line, found {n}")
    # Fast enough that the fly-in from there ends in the usual time.
    chase = start_view.chase_start(sx, spawn["position"][1], sz, syaw, reverse)
    speed = start_view.fly_in_speed(((x, y, z), pitch, yaw), chase, start_view.fly_in_seconds(name))
    new, n = CAMSPEED.subn(lambda m: m.group(1) + f"{speed:g}", new)
    if n != 1:
        sys.exit(f"{name}: expected one camspeed, found {n}")
    path.write_text(new, encoding="utf-8")


def fmt(v):
    v = round(float(v), 2)
    return str(int(v)) if v == int(v) else str(v)


def main():
    for name in sys.argv[1:] or hand_made():
        frame_level(name)
    return 0


if __name__ == "__main__":
    sys.exit(main())
