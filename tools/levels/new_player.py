#!/usr/bin/env python3
"""A new player's tries at a level, without its solution: how many goes it
takes to park with the chase camera's numbers as they are in the gameplay
scene (or others given on the command line).

The player knows only what it sees, and judges where it is as well as the
view lets it (see seen_from). The start view shows it the spot. From
the chase view it sees a solid thing when a point of its top lies on the
1280x720 screen, off the driving controls, with no part of the car's own
body in the way. It plans the shortest way round what it has seen (a grid
search, the car's half width and a margin kept clear) to a point a few
metres before the spot and then into it, looks again from every few metres
of that way, and plans again until it sees nothing new. The game's
autopilot (build/release/bin/tightspot-drive) then steers along the way, as
a player steers at a point. A try that hits something or does not park is
a failed try; the player remembers the solid thing nearest where the car
touched something first, giving it 0.1 m more room each time (0.2 m at most) (or, when
nothing was hit, starts the straight run into the spot further back), and
goes again.

    tools/levels/new_player.py classic 1 [--chase DISTANCE HEIGHT PITCH] [--tries N] [--seed S]
"""
import argparse
import heapq
import json
import math
import pathlib
import random
import subprocess
import sys
import tempfile

REPO = pathlib.Path(__file__).resolve().parent.parent.parent
sys.path.insert(0, str(REPO / "scripts"))
import start_view  # noqa: E402
from camera_rig import RIG  # noqa: E402

DRIVE = REPO / "build" / "release" / "bin" / "tightspot-drive"
FOV = 55.0                   # the vehicle camera's
SCREEN = (1280, 720)
BODY = (1.8, 1.45, 4.4)      # the default car's body: width, roof, length
CLEAR = BODY[0] / 2 + 0.45   # metres kept between the car's middle line and what it has seen
CELL = 0.25
ROOM = {}  # extra metres the player gives a thing it has hit
LOOK_EVERY = 3.0             # metres between looks along the way
STEER_EVERY = 1.5            # metres between the points it steers at
JUDGE = math.radians(0.25)   # how finely a player reads a place off the screen
MODE_FIELDS = {"classic": "freeparkinglevel", "challenge": "impossiblelevel", "steering": "SteeringLevels"}


def level_name(mode, number):
    scene = json.loads((REPO / "content" / "scenes" / "gameplay.json").read_text(encoding="utf-8"))
    for o in scene["objects"]:
        for c in o.get("components", []):
            if c["type"] == "GameManager":
                return c[MODE_FIELDS[mode]][number]
    raise SystemExit("no GameManager in the gameplay scene")


def solids(objects):
    """Every solid box of the level that stands still, and cones (they are
    solid to a player too), as (x, y0, y1, z, yaw, half_x, half_z)."""
    out = start_view.solid_boxes(objects)
    for group in objects:
        for o in group.get("children", []):
            if o.get("prefab") == "prefabs/play/cone.json":
                x, _, z = o["position"]
                out.append((x, 0.0, 0.72, z, 0.0, 0.2, 0.2))
    return [b for b in out if b[2] > 0.15]  # road paint and kerbs are driven over


def corners_top(box):
    x, _, y1, z, yaw, hx, hz = box
    c, s = math.cos(math.radians(yaw)), math.sin(math.radians(yaw))
    pts = [(x, y1, z)]
    for a in (-hx, hx):
        for b in (-hz, hz):
            pts.append((x + c * a + s * b, y1, z - s * a + c * b))
    return pts


def controls_1280():
    rects = []
    for line in (REPO / "tools" / "levels" / "hud_controls.tsv").read_text(encoding="utf-8").splitlines():
        style, shape, _, x, y, w, h = line.split("\t")
        if style == "arrows" and shape == "1280x720":
            rects.append((int(x), int(y), int(x) + int(w), int(y) + int(h)))
    return rects


def chase_pose(x, z, yaw, rig):
    d, h, p = rig
    f = (math.sin(math.radians(yaw)), math.cos(math.radians(yaw)))
    return (x - f[0] * d, h, z - f[1] * d), p, yaw


def to_screen(eye, pitch, yaw, p):
    fwd, right, up = start_view._axes(pitch, yaw)
    d = (p[0] - eye[0], p[1] - eye[1], p[2] - eye[2])
    depth = start_view._dot(d, fwd)
    if depth < 0.3:
        return None
    ty = math.tan(math.radians(FOV / 2))
    u = start_view._dot(d, right) / (depth * ty)
    v = start_view._dot(d, up) / (depth * ty)
    w, h = SCREEN
    return (u * h / 2 + w / 2, v * h / 2 + h / 2)


def hidden_by_body(eye, p, car):
    """Whether the segment from the eye to p passes through the car's body box."""
    x, z, yaw = car
    c, s = math.cos(math.radians(yaw)), math.sin(math.radians(yaw))
    n = 60
    for i in range(1, n):
        t = i / n
        q = [eye[k] + (p[k] - eye[k]) * t for k in range(3)]
        dx, dz = q[0] - x, q[2] - z
        lx, lz = c * dx - s * dz, s * dx + c * dz
        if abs(lx) < BODY[0] / 2 and abs(lz) < BODY[2] / 2 and 0.2 < q[1] < BODY[1]:
            return True
    return False


def seen_from(car, boxes, rig, controls, judged=None, rng=None):
    """The things the chase view shows from this car pose. With `judged`,
    it also notes where the player judges each to be: a thing seen from an
    eye h metres above its top, d metres away, is placed with an error of
    about d * d * JUDGE / h along the line of sight (and d * JUDGE across),
    so a low eye misjudges how far away things are; nearer looks replace
    farther ones."""
    eye, pitch, yaw = chase_pose(*car, rig)
    out = set()
    for i, b in enumerate(boxes):
        for p in corners_top(b):
            if math.dist((p[0], p[2]), (car[0], car[1])) > 30:
                continue
            s = to_screen(eye, pitch, yaw, p)
            if not s or not (0 <= s[0] <= SCREEN[0] and 0 <= s[1] <= SCREEN[1]):
                continue
            if any(r[0] <= s[0] <= r[2] and r[1] <= s[1] <= r[3] for r in controls):
                continue
            if hidden_by_body(eye, p, car):
                continue
            out.add(i)
            if judged is not None:
                b = boxes[i]
                d = math.dist(eye, (b[0], b[2], b[3]))
                h = max(eye[1] - b[2], 0.3)
                along, across = d * d * JUDGE / h, d * JUDGE
                if i not in judged or d < judged[i][2]:
                    ux, uz = (b[0] - eye[0]) / d, (b[3] - eye[2]) / d
                    ea, ec = rng.gauss(0, along), rng.gauss(0, across)
                    judged[i] = (b[0] + ux * ea - uz * ec, b[3] + uz * ea + ux * ec, d)
            break
    return out


def spare(x, z, boxes, known):
    """Metres between the car's side and the nearest thing it knows of,
    when its middle is at (x, z); negative when it would touch."""
    best = 1e9
    for i in known:
        bx, _, _, bz, yaw, hx, hz = boxes[i]
        c, s = math.cos(math.radians(yaw)), math.sin(math.radians(yaw))
        dx, dz = x - bx, z - bz
        lx, lz = abs(c * dx - s * dz) - hx, abs(s * dx + c * dz) - hz
        gap = math.hypot(max(lx, 0), max(lz, 0)) if lx > 0 or lz > 0 else max(lx, lz)
        best = min(best, gap - CLEAR - ROOM.get(i, 0.0))
    return best


def plan(start, goal, boxes, known):
    """The way from start to goal a careful player takes round the things
    it knows of: short, but keeping to the middle of a gap."""
    key = lambda p: (round(p[0] / CELL), round(p[1] / CELL))
    s, g = key(start), key(goal)
    lo = (min(s[0], g[0]) - 48, min(s[1], g[1]) - 48)
    hi = (max(s[0], g[0]) + 48, max(s[1], g[1]) + 48)
    near = [i for i in known
            if lo[0] * CELL - 8 < boxes[i][0] < hi[0] * CELL + 8 and lo[1] * CELL - 8 < boxes[i][3] < hi[1] * CELL + 8]
    room = {}

    def margin(cell):
        if cell not in room:
            room[cell] = spare(cell[0] * CELL, cell[1] * CELL, boxes, near)
        return room[cell]

    frontier = [(0.0, s)]
    came = {s: None}
    cost = {s: 0.0}
    steps = [(1, 0), (-1, 0), (0, 1), (0, -1), (1, 1), (1, -1), (-1, 1), (-1, -1)]
    while frontier:
        _, cur = heapq.heappop(frontier)
        if cur == g:
            break
        for dx, dz in steps:
            nxt = (cur[0] + dx, cur[1] + dz)
            if not (lo[0] <= nxt[0] <= hi[0] and lo[1] <= nxt[1] <= hi[1]):
                continue
            m = margin(nxt)
            if m < 0 and nxt != g:
                continue
            # Close by something costs more: a player leaves what room there is.
            c = cost[cur] + math.hypot(dx, dz) * (1 + max(0.0, 0.6 - m))
            if c < cost.get(nxt, 1e9):
                cost[nxt] = c
                came[nxt] = cur
                heapq.heappush(frontier, (c + math.hypot(nxt[0] - g[0], nxt[1] - g[1]), nxt))
    if g not in came:
        return None
    path, cur = [], g
    while cur is not None:
        path.append((cur[0] * CELL, cur[1] * CELL))
        cur = came[cur]
    return path[::-1]


def sparse(path, every=LOOK_EVERY):
    out, gone = [path[0]], 0.0
    for a, b in zip(path, path[1:]):
        gone += math.dist(a, b)
        if gone >= every:
            out.append(b)
            gone = 0.0
    if out[-1] != path[-1]:
        out.append(path[-1])
    return out


def heading(a, b):
    return math.degrees(math.atan2(b[0] - a[0], b[1] - a[1]))


def one_try(mode, number, name, objects, boxes, known, hit, run_in, rig, controls, rng):
    spawn = next(o for o in objects if o["name"] == "SpawnPoint")
    spot = next(o for o in objects if o["name"] == "ParkingSpot")
    sx, _, sz = spawn["position"]
    syaw = spawn["rotation"][1]
    px, _, pz = spot["position"]
    ph = spot["rotation"][1]
    script = next(c for c in objects[0]["components"] if c["type"] == "LevelScript")
    nose_in = script.get("forwardparking", True)
    f = (math.sin(math.radians(ph)), math.cos(math.radians(ph)))
    sign = 1 if nose_in else -1  # the way the car drives into the spot, along its heading
    entry = (px - f[0] * sign * run_in, pz - f[1] * sign * run_in)
    # Where it thinks things are: judged afresh each try, except what it hit.
    judged = {i: (boxes[i][0], boxes[i][3], 0.0) for i in hit}
    mind = lambda: [(judged[i][0], b[1], b[2], judged[i][1]) + b[4:] if i in judged else b for i, b in enumerate(boxes)]
    known |= seen_from((sx, sz, syaw), boxes, rig, controls, judged, rng)
    for _ in range(8):
        path = plan((sx, sz), entry, mind(), known)
        if not path:
            return None, "finds no way round what it has seen"
        way = sparse(path)
        new = set()
        for a, b in zip(way, way[1:]):
            new |= seen_from((a[0], a[1], heading(a, b)), boxes, rig, controls, judged, rng) - known
        if not new:
            break
        known |= new
    route = [f"# A new player's try at {name}", "speed 2.5", "lookahead 1.5", "forward" if nose_in else "reverse"]
    route += [f"to {x:.2f} {z:.2f}" for x, z in sparse(path, STEER_EVERY)[1:]]
    route += [f"to {px:.2f} {pz:.2f}", "park"]
    with tempfile.NamedTemporaryFile("w", suffix=".route", delete=False) as t:
        t.write("\n".join(route) + "\n")
    run = subprocess.run([str(DRIVE), "--mode", mode, "--level", str(number), "--route", t.name],
                         capture_output=True, text=True, cwd=REPO)
    pathlib.Path(t.name).unlink()
    return run, " ".join(run.stderr.split()) + " | way " + " ".join(f"({x:.1f},{z:.1f})" for x, z in way[1:])


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("mode", choices=sorted(MODE_FIELDS))
    ap.add_argument("level", type=int)
    ap.add_argument("--chase", nargs=3, type=float, metavar=("DISTANCE", "HEIGHT", "PITCH"))
    ap.add_argument("--tries", type=int, default=10)
    ap.add_argument("--seed", type=int, default=1, help="a different player: other misjudgements")
    a = ap.parse_args()
    rig = tuple(a.chase) if a.chase else (RIG["distance"], RIG["height"], RIG["pitch"])
    name = level_name(a.mode, a.level)
    objects = json.loads((REPO / "content" / "levels" / f"{name}.json").read_text(encoding="utf-8"))["objects"]
    boxes = solids(objects)
    controls = controls_1280()
    known, hit, run_in = set(), set(), 6.0
    for n in range(1, a.tries + 1):
        before = set(known)
        rng = random.Random(a.seed * 1000 + n)
        run, said = one_try(a.mode, a.level, name, objects, boxes, known, hit, run_in, rig, controls, rng)
        print(f"try {n}: saw {len(before)} before, {len(known)} by the plan; {said}")
        if run is None:
            return 1
        done = "completed" in said and " 0 contacts" in said
        if done:
            print(f"{name}: parked on try {n} (chase camera {rig[0]} m back, {rig[1]} m up, {rig[2]} degrees down)")
            return 0
        # What it hit: the solid thing nearest the car at the first contact;
        # next time it knows it is there and gives it more room.
        words = said.split()
        try:
            at = words.index("contact") + 6
            x, z = float(words[at]), float(words[at + 2])
        except (ValueError, IndexError):
            x, z = None, None
        if x is not None:
            near = min(range(len(boxes)), key=lambda i: math.dist((boxes[i][0], boxes[i][3]), (x, z)))
            known.add(near)
            hit.add(near)
            ROOM[near] = min(ROOM.get(near, 0.0) + 0.1, 0.2)
            continue
        run_in += 2.0
    print(f"{name}: not parked in {a.tries} tries")
    return 1


if __name__ == "__main__":
    sys.exit(main())
