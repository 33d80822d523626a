#!/usr/bin/env python3
"""Scenery for every level: what stands around the driving area, the visible
end of the world, road and bay lines, and a few moving props.

    scripts/scenery.py          scenery for every level file in content/levels/

scripts/make_levels.py runs it after writing the levels. It reads each level
file as it is (hand-made or generated) and writes
content/levels/scenery/<Level>.json, a prefab that the level file includes
as its last object ("Scenery"). The ring around a level's ground (the verge
past the ground's edge, the fence or wall, and the trees, cliffs or
buildings beyond) is the same for every level of one look and ground
outline, so those rings are prefabs of their own in content/prefabs/scenery/.

The looks: "city" for levels on asphalt (ground index 1), "forest" for the
other levels of environment 1 and "desert" for those of environment 2.

Rules that keep the levels playing as before:
- nothing solid stands within MARGIN metres of anything the level uses
  (roads, pads, props, the spot, the spawn point, traffic paths, the
  solution's route, the start camera's lines of sight), nor within LANE
  metres inside the ground's outer edge, so a car can still drive off the
  ground and fail there as before;
- past the ground's edge nothing is solid at all (the car has failed by
  then); the fence stands FENCE_AT metres out, so a car's middle leaves the
  ground, and the level fails, before its nose reaches the fence;
- lines painted on roads and moving props have no colliders.

Everything is drawn from few, merged meshes: one object per CELL-metre
square per file, its parts in a handful of material slots, no shadows cast
(trees get a dark patch at their feet instead), far rows in fewer
segments than near ones. Placement follows a random generator seeded by
the level's name: the same files on every run."""

import json
import math
import random
import re
import sys

from content_root import CONTENT, LEVELS, ROUTES
from level_kit import GROUND, r
from menu_ui import scene_text

SCENERY = LEVELS / "scenery"
RINGS = CONTENT / "prefabs" / "scenery"

MARGIN = 7.0       # metres from anything the level uses to anything solid
LANE = 12.0        # metres inside the ground's outer edge kept clear
VERGE = 4.0        # width of the strip past the edge (dirt track, pavement, gravel)
FENCE_AT = 3.6     # the fence or wall, metres past the edge
REACH = 130.0      # how far past the edge the land goes (past the fog's end)
CELL = 48.0        # size of one merged scenery object
SKY = {"city": "city"}  # looks whose sky is not their environment's

# Material slots of a look's merged meshes: each is one draw per cell, so
# few, and other colours fold into them.
SLOTS = {
    "forest": ["scenery_fence", "scenery_pine", "scenery_leaf", "scenery_rock", "white"],
    "desert": ["scenery_sandstone", "scenery_cactus", "scenery_rock", "scenery_stone", "scenery_dry", "white"],
    "city": ["scenery_facade_a", "scenery_facade_b", "scenery_facade_c", "scenery_window", "scenery_metal",
             "scenery_concrete", "scenery_brick", "scenery_leaf", "white"],
}
FOLD = {"scenery_bark": "scenery_fence", "scenery_leaf_dark": "scenery_pine", "scenery_stone": "scenery_rock",
        "scenery_facade_d": "scenery_facade_b", "scenery_roof": "scenery_metal", "scenery_lamp": "white",
        "scenery_line_yellow": "white"}


def slot(look, material):
    if material not in SLOTS[look]:
        material = FOLD.get(material, material)
        if material not in SLOTS[look] and look == "city" and material == "scenery_fence":
            material = "scenery_brick"
    return SLOTS[look].index(material)


def look_of(env, ground):
    if ground == 1:
        return "city"
    return "forest" if env == 1 else "desert"


# -- reading a level ---------------------------------------------------------

class Facts:
    """What a level file says about where things are."""

    def __init__(self, name, scene):
        self.name = name
        self.env, self.ground = 1, 0
        self.grounds = []   # (x0, x1, z0, z1)
        self.rects = []     # (cx, cz, yaw, half_x, half_z): roads, pads, zones
        self.points = []    # (x, z, radius)
        self.lines = []     # polylines [(x, z), ...]: routes, traffic paths, sight lines
        self.roads = []     # (cx, cz, yaw, width, length, y) of road strips
        self.parked = []    # (x, z, yaw)
        self.spot = None
        cam = spawn = None
        for o in scene["objects"]:
            for c in o.get("components", []):
                if c["type"] == "LevelScript":
                    self.env, self.ground = c.get("_Env_Check", 1), c.get("_groundMatid", 0)
            if o.get("tag") == "Ground" and any(c["type"] == "BoxCollider" for c in o.get("components", [])):
                x, _, z = o.get("position", [0, 0, 0])
                sx, _, sz = o.get("scale", [1, 1, 1])
                self.grounds.append((x - sx / 2, x + sx / 2, z - sz / 2, z + sz / 2))
                continue
            if o["name"] in ("Scenery", "GroundEdge", "Level", "FarBank", "Water", "RiverBed", "River"):
                continue
            if o["name"] == "StartCamView":
                cam = o["position"]
                continue
            if o["name"] == "SpawnPoint":
                spawn = o["position"]
            if o["name"] == "ParkingSpot":
                self.spot = o["position"]
            self._take(o, 0, 0, 0)
        self.look = look_of(self.env, self.ground)
        self.material = GROUND[self.env][self.ground]
        # The start view must keep seeing the car and the spot.
        if cam:
            for target in (spawn, self.spot):
                if target:
                    self.lines.append([(cam[0], cam[2]), (target[0], target[2])])
        route = ROUTES / f"{name}.route"
        if route.exists():
            pts = [(float(m.group(1)), float(m.group(2)))
                   for m in re.finditer(r"^\s*to\s+(\S+)\s+(\S+)", route.read_text(), re.M)]
            if spawn:
                pts.insert(0, (spawn[0], spawn[2]))
            self.lines.append(pts)
        self.west = min(g[0] for g in self.grounds)
        self.east = max(g[1] for g in self.grounds)
        self.south = min(g[2] for g in self.grounds)
        self.north = max(g[3] for g in self.grounds)
        # A gap between grounds side by side is a river.
        xs = sorted(self.grounds)
        self.gaps = [(a[1], b[0]) for a, b in zip(xs, xs[1:]) if b[0] > a[1] + 0.01]

    def _take(self, o, px, pz, pyaw):
        x, _, z = o.get("position", [0, 0, 0])
        a = math.radians(pyaw)
        wx, wz = px + x * math.cos(a) + z * math.sin(a), pz - x * math.sin(a) + z * math.cos(a)
        yaw = pyaw + (o.get("rotation") or [0, 0, 0])[1]
        comps = o.get("components", [])
        types = [c["type"] for c in comps]
        if "position" in o:
            self.points.append((wx, wz, 2.5))
        if o.get("tag") == "Road" and "scale" in o and "MeshFilter" in types:
            sx, _, sz = o["scale"]
            self.rects.append((wx, wz, yaw, sx / 2, sz / 2))
            if o["name"].startswith("Road"):
                self.roads.append((wx, wz, yaw, sx, sz, o["position"][1]))
        for c in comps:
            if c["type"] == "BoxCollider":
                sx, _, sz = c.get("size", [1, 1, 1])
                sc = o.get("scale", [1, 1, 1])
                self.rects.append((wx, wz, yaw, sx * sc[0] / 2, sz * sc[2] / 2))
            if c["type"] == "PathO":
                self.lines.append([self._child_at(ch, wx, wz, yaw) for ch in o.get("children", [])])
            if c["type"] == "Animator":
                for state in c.get("states", []):
                    for k in state.get("keys", []):
                        if "position" in k:
                            self.points.append((k["position"][0], k["position"][2], 4))
        if o.get("prefab", "").endswith("parked_car.json"):
            self.parked.append((wx, wz, yaw))
        for ov in o.get("overrides", []):
            for k in ov.get("values", {}).get("states", []):
                for key in k.get("keys", []):
                    if "position" in key:
                        self.points.append((key["position"][0], key["position"][2], 4))
        if o.get("prefab", "").startswith("prefabs/world/traffic_"):
            self.points.append((wx, wz, 3))
        for ch in o.get("children", []):
            self._take(ch, wx, wz, yaw)

    @staticmethod
    def _child_at(ch, px, pz, pyaw):
        x, _, z = ch.get("position", [0, 0, 0])
        a = math.radians(pyaw)
        return px + x * math.cos(a) + z * math.sin(a), pz - x * math.sin(a) + z * math.cos(a)

    # -- distances ---
    def clearance(self, x, z):
        """How far (x, z) is from anything the level uses."""
        best = 1e9
        for cx, cz, yaw, hx, hz in self.rects:
            a = math.radians(yaw)
            dx, dz = x - cx, z - cz
            u = dx * math.cos(a) - dz * math.sin(a)
            v = dx * math.sin(a) + dz * math.cos(a)
            ox, oz = max(abs(u) - hx, 0), max(abs(v) - hz, 0)
            best = min(best, math.hypot(ox, oz))
        for px, pz, rad in self.points:
            best = min(best, math.hypot(x - px, z - pz) - rad)
        for line in self.lines:
            for (ax, az), (bx, bz) in zip(line, line[1:]):
                best = min(best, seg_dist(x, z, ax, az, bx, bz))
            if len(line) == 1:
                best = min(best, math.hypot(x - line[0][0], z - line[0][1]))
        return best

    def on_ground(self, x, z, inset):
        """Over the ground, at least `inset` metres inside every edge and bank."""
        return any(g[0] + inset <= x <= g[1] - inset and g[2] + inset <= z <= g[3] - inset for g in self.grounds)


def seg_dist(x, z, ax, az, bx, bz):
    dx, dz = bx - ax, bz - az
    n = dx * dx + dz * dz
    t = 0 if n == 0 else max(0.0, min(1.0, ((x - ax) * dx + (z - az) * dz) / n))
    return math.hypot(x - ax - t * dx, z - az - t * dz)


# -- parts -------------------------------------------------------------------

class Builder:
    """Collects primitive parts in world space, and solid boxes, and hands
    them out as merged objects, one per cell."""

    def __init__(self, look):
        self.look = look
        self.parts = {}   # cell -> parts
        self.solids = []  # (cx, cy, cz, sx, sy, sz)

    def add(self, primitive, pos, scale, material, rot=None, segments=0):
        p = {"primitive": primitive, "position": r(pos), "scale": r(scale)}
        if rot and any(rot):
            p["rotation"] = r(rot)
        s = slot(self.look, material)
        if s:
            p["slot"] = s
        if segments:
            p["segments"] = segments
        key = (math.floor(pos[0] / CELL), math.floor(pos[2] / CELL))
        self.parts.setdefault(key, []).append(p)

    def box(self, x0, y0, z0, x1, y1, z1, material):
        # Corners on a 2 mm grid: boxes that meet end to end then meet
        # exactly, not overlapping by a rounding (their faces would fight).
        x0, y0, z0, x1, y1, z1 = (round(v * 500) / 500 for v in (x0, y0, z0, x1, y1, z1))
        self.add("box", [(x0 + x1) / 2, (y0 + y1) / 2, (z0 + z1) / 2], [x1 - x0, y1 - y0, z1 - z0], material)

    def plane(self, x0, z0, x1, z1, y, material):
        self.add("plane", [(x0 + x1) / 2, y, (z0 + z1) / 2], [x1 - x0, 1, z1 - z0], material)

    def solid(self, x, y, z, sx, sy, sz):
        self.solids.append((x, y, z, sx, sy, sz))

    def objects(self, base):
        out = []
        for (i, j) in sorted(self.parts):
            out.append({"name": f"{base}{i}_{j}".replace("-", "m"), "components": [
                {"type": "MeshFilter", "parts": self.parts[(i, j)]},
                {"type": "MeshRenderer", "materials": SLOTS[self.look][:1 + max(p.get("slot", 0) for p in self.parts[(i, j)])],
                 "cast_shadows": False, "receive_shadows": False}]})
        # One object holds at most this many colliders.
        for k in range(0, len(self.solids), 48):
            out.append({"name": f"Solid{k // 48}", "components": [
                {"type": "BoxCollider", "center": r([x, y, z]), "size": r([sx, sy, sz])}
                for x, y, z, sx, sy, sz in self.solids[k:k + 48]]})
        return out


# -- things ------------------------------------------------------------------

def pine(b, x, z, h, near=True):
    seg = 5
    if near:
        b.add("cylinder", [x, h * 0.12, z], [0.32, h * 0.24, 0.32], "scenery_bark", segments=4)
        b.add("cone", [x, h * 0.42, z], [h * 0.42, h * 0.45, h * 0.42], "scenery_pine", segments=seg)
    b.add("cone", [x, h * 0.7, z], [h * 0.3, h * 0.5, h * 0.3], "scenery_pine", segments=seg)


def broadleaf(b, x, z, h, near=True, dark=False):
    leaf = "scenery_leaf_dark" if dark else "scenery_leaf"
    if near:
        b.add("cylinder", [x, h * 0.25, z], [0.36, h * 0.5, 0.36], "scenery_bark", segments=4)
    b.add("sphere", [x, h * 0.66, z], [h * 0.55, h * 0.5, h * 0.55], leaf, segments=6)


def rock(b, rng, x, z, size, material="scenery_rock"):
    b.add("sphere", [x, size * 0.18, z], [size * rng.uniform(1.0, 1.5), size * 0.7, size * rng.uniform(0.8, 1.2)],
          material, rot=[0, rng.uniform(0, 180), 0], segments=6)


def cactus(b, x, z, h, rng):
    b.add("cylinder", [x, h / 2, z], [0.42, h, 0.42], "scenery_cactus", segments=6)
    b.add("sphere", [x, h, z], [0.42, 0.3, 0.42], "scenery_cactus", segments=6)
    for side in (-1, 1):
        if rng.random() < 0.75:
            arm = h * rng.uniform(0.3, 0.45)
            y = h * rng.uniform(0.4, 0.6)
            b.add("box", [x + side * 0.45, y, z], [0.6, 0.3, 0.3], "scenery_cactus")
            b.add("cylinder", [x + side * 0.7, y + arm / 2, z], [0.3, arm, 0.3], "scenery_cactus", segments=5)


def lamp(b, x, z, yaw, h=5.0):
    fx, fz = math.sin(math.radians(yaw)), math.cos(math.radians(yaw))
    b.add("cylinder", [x, h / 2, z], [0.16, h, 0.16], "scenery_metal", segments=4)
    b.add("box", [x + fx * 0.6, h, z + fz * 0.6], [0.14 + abs(fx) * 1.1, 0.12, 0.14 + abs(fz) * 1.1], "scenery_metal")
    b.add("box", [x + fx * 1.05, h - 0.1, z + fz * 1.05], [0.32, 0.1, 0.32], "scenery_lamp")


def building(b, rng, x0, z0, x1, z1, h, face, facing):
    """A block from (x0, z0) to (x1, z1), `h` high, with bands of windows on
    the side that faces the ground; `facing` names the side of the ground
    the block stands on ('s', 'n', 'w' or 'e')."""
    b.box(x0, 0, z0, x1, h, z1, face)
    b.box(x0 + 0.4, h, z0 + 0.4, x1 - 0.4, h + 0.5, z1 - 0.4, "scenery_roof")
    floors = int((h - 1.5) // 3.2)
    for f in range(floors):
        y0 = 1.4 + f * 3.2
        if facing in "sn":
            z = z1 if facing == "s" else z0
            b.box(x0 + 1.0, y0, z - 0.06, x1 - 1.0, y0 + 1.6, z + 0.06, "scenery_window")
        else:
            x = x1 if facing == "w" else x0
            b.box(x - 0.06, y0, z0 + 1.0, x + 0.06, y0 + 1.6, z1 - 1.0, "scenery_window")
    if rng.random() < 0.3:
        # A rooftop box for the lifts.
        cx, cz = (x0 + x1) / 2 + rng.uniform(-2, 2), (z0 + z1) / 2 + rng.uniform(-2, 2)
        b.box(cx - 1.5, h + 0.5, cz - 1.5, cx + 1.5, h + 2.6, cz + 1.5, "scenery_concrete")


# -- the ring round the ground -------------------------------------------------

def ring_rects(f, a, c):
    """Rectangles (x0, z0, x1, z1) covering the band from `a` to `c` metres
    past the ground's outline, none overlapping, river gaps left open."""
    W, E, S, N = f.west, f.east, f.south, f.north
    out = []

    def along_x(z0, z1):
        xs = [W - c] + [v for g in f.gaps for v in g] + [E + c]
        for i in range(0, len(xs), 2):
            out.append((xs[i], z0, xs[i + 1], z1))

    along_x(S - c, S - a)
    along_x(N + a, N + c)
    out.append((W - c, S - a, W - a, N + a))
    out.append((E + a, S - a, E + c, N + a))
    return out


def sides(f, at):
    """The outer sides `at` metres past the edge, as runs (x0, z0, x1, z1,
    facing), the facing being the side of the ground the run lies on."""
    W, E, S, N = f.west - at, f.east + at, f.south - at, f.north + at
    runs = []
    xs = [W] + [v for g in f.gaps for v in (g[0] - at, g[1] + at)] + [E]
    for i in range(0, len(xs), 2):
        runs.append((xs[i], S, xs[i + 1], S, "s"))
        runs.append((xs[i], N, xs[i + 1], N, "n"))
    runs.append((W, S, W, N, "w"))
    runs.append((E, S, E, N, "e"))
    return runs


def outward(facing):
    return {"s": (0, -1), "n": (0, 1), "w": (-1, 0), "e": (1, 0)}[facing]


def run_points(run, step, rng=None, jitter=0.0):
    x0, z0, x1, z1, _ = run
    length = math.hypot(x1 - x0, z1 - z0)
    n = max(1, int(length // step))
    for i in range(n + 1):
        t = i / n
        j = rng.uniform(-jitter, jitter) if rng else 0
        yield x0 + (x1 - x0) * t + (j if z0 == z1 else 0), z0 + (z1 - z0) * t + (j if x0 == x1 else 0)


def ring(f):
    """The ground's surroundings for one look and outline: verge, fence,
    land and what stands on it."""
    look = f.look
    b = Builder(look)
    rng = random.Random(f"ring {look} {f.material} {f.west} {f.east} {f.south} {f.north} {f.gaps}")
    verge = {"forest": "forest_dirt", "desert": "desert_rock", "city": "paving"}[look]
    land = "sand" if f.material == "desert_rock" else f.material
    if look == "city":
        land = "asphalt"
    objects = []
    for x0, z0, x1, z1 in ring_rects(f, 0, VERGE):
        objects.append(plane_object("Verge", x0, z0, x1, z1, verge))
    for x0, z0, x1, z1 in ring_rects(f, VERGE, REACH):
        objects.append(plane_object("Land", x0, z0, x1, z1, "far_" + land))
    for gx0, gx1 in f.gaps:
        for z0, z1 in ((f.north, f.north + REACH), (f.south - REACH, f.south)):
            objects.append(plane_object("RiverOn", gx0, z0, gx1, z1, "glass", y=-0.6))
            objects.append(plane_object("RiverBedOn", gx0, z0, gx1, z1, "forest_dirt" if f.env == 1 else "desert_rock",
                                        y=-3))
    for run in sides(f, FENCE_AT):
        fence(b, rng, look, run)
    # The line where the ground ends, as the old kerb showed it: low edging
    # just past it (timber, stone or a concrete kerb), no collider.
    for run in sides(f, 0.15):
        kerb(b, run, {"forest": "scenery_fence", "desert": "scenery_stone", "city": "scenery_concrete"}[look])
    for run in sides(f, 0):
        beyond(b, rng, f, run)
    corners(b, rng, f)
    return objects + b.objects("Ring")


def plane_object(name, x0, z0, x1, z1, material, y=0.0):
    return {"name": name, "position": r([(x0 + x1) / 2, y, (z0 + z1) / 2]), "scale": r([x1 - x0, 1, z1 - z0]),
            "components": [{"type": "MeshFilter", "mesh": "plane"},
                           {"type": "MeshRenderer", "materials": [material], "cast_shadows": False,
                            "receive_shadows": False}]}


def segments_of(run, length):
    """A run cut into pieces of about `length` metres: (x0, z0, x1, z1)."""
    x0, z0, x1, z1, _ = run
    total = math.hypot(x1 - x0, z1 - z0)
    n = max(1, round(total / length))
    for i in range(n):
        yield (x0 + (x1 - x0) * i / n, z0 + (z1 - z0) * i / n, x0 + (x1 - x0) * (i + 1) / n, z0 + (z1 - z0) * (i + 1) / n)


def fence(b, rng, look, run):
    along_x = run[1] == run[3]
    pieces = list(segments_of(run, 12))
    for i, (x0, z0, x1, z1) in enumerate(pieces):
        def bar(y0, y1, half, material, first=i == 0, last=i == len(pieces) - 1):
            if along_x:
                b.box(x0, y0, z0 - half, x1, y1, z0 + half, material)
            else:
                # The runs along x go through the corners; these stop at them.
                b.box(x0 - half, y0, z0 + (half if first else 0), x0 + half, y1, z1 - (half if last else 0), material)
        if look == "forest":
            bar(0.45, 0.6, 0.05, "scenery_fence")
            bar(0.9, 1.05, 0.05, "scenery_fence")
        elif look == "desert":
            # A low dry-stone wall in courses of two stones.
            bar(0, 0.42, 0.3, "scenery_stone")
            bar(0.42, 0.62 + rng.uniform(0, 0.12), 0.24, "scenery_sandstone")
        else:
            bar(0, 0.55, 0.2, "scenery_brick")
            bar(0.55, 0.65, 0.25, "scenery_concrete")
            bar(1.45, 1.52, 0.04, "scenery_metal")
    # Posts: every 3 m for a fence, pillars every 12 m for the walls.
    step = 6.0 if look == "forest" else 12.0
    points = list(run_points(run, step))
    if not along_x:
        points = points[1:-1]  # the runs along x stand the corner posts
    for x, z in points:
        if look == "forest":
            b.box(x - 0.09, 0, z - 0.09, x + 0.09, 1.2, z + 0.09, "scenery_fence")
        elif look == "desert":
            b.box(x - 0.35, 0, z - 0.35, x + 0.35, 0.85, z + 0.35, "scenery_sandstone")
        else:
            b.box(x - 0.3, 0, z - 0.3, x + 0.3, 1.7, z + 0.3, "scenery_brick")


def kerb(b, run, material):
    x0, z0, x1, z1, facing = run
    ox, oz = outward(facing)
    # The kerb stands just past the edge, its inner face on it.
    if z0 == z1:
        za, zb = sorted((z0 - oz * 0.15, z0 + oz * 0.15))
        b.box(x0 - 0.3, 0, za, x1 + 0.3, 0.14, zb, material)
    else:
        xa, xb = sorted((x0 - ox * 0.15, x0 + ox * 0.15))
        # The runs along x cover the corners.
        b.box(xa, 0, z0 + 0.15, xb, 0.14, z1 - 0.15, material)


def beyond(b, rng, f, run):
    look = f.look
    x0, z0, x1, z1, facing = run
    ox, oz = outward(facing)
    if look == "forest":
        # Rows of trees from near the fence into the wood; the back rows are
        # cheaper, and a dark wall behind them fills the gaps.
        for row, (depth, step, near) in enumerate(((8, 6.0, True), (15, 8.0, False))):
            for x, z in run_points(run, step, rng, 1.5):
                d = depth + rng.uniform(-1.5, 1.5)
                px, pz = x + ox * d, z + oz * d
                h = rng.uniform(8, 13)
                if rng.random() < 0.6:
                    pine(b, px, pz, h, near)
                else:
                    broadleaf(b, px, pz, h * 0.8, near, dark=row > 0)
        wall_band(b, f, run, 19, 26, 7, "scenery_leaf_dark")
        for x, z in run_points(run, 40, rng, 12):
            if rng.random() < 0.5:
                rock(b, rng, x + ox * 5, z + oz * 5, rng.uniform(0.6, 1.2))
    elif look == "desert":
        for x, z in run_points(run, 9, rng, 3):
            d = rng.uniform(6, 14)
            px, pz = x + ox * d, z + oz * d
            k = rng.random()
            if k < 0.35:
                cactus(b, px, pz, rng.uniform(2.5, 4.5), rng)
            elif k < 0.8:
                rock(b, rng, px, pz, rng.uniform(1.0, 2.6), "scenery_rock" if rng.random() < 0.4 else "scenery_sandstone")
            else:
                b.add("sphere", [px, 0.3, pz], [1.2, 0.7, 1.2], "scenery_dry", segments=6)
        # Mesas and cliffs: flat-topped rock masses in layers.
        for x, z in run_points(run, 28, rng, 8):
            d = rng.uniform(24, 40)
            px, pz = x + ox * d, z + oz * d
            w, dep, h = rng.uniform(14, 26), rng.uniform(10, 18), rng.uniform(8, 18)
            yaw = rng.uniform(-20, 20)
            b.add("box", [px, h * 0.35, pz], [w, h * 0.7, dep], "scenery_sandstone", rot=[0, yaw, 0])
            b.add("box", [px, h * 0.8, pz], [w * 0.82, h * 0.3, dep * 0.8], "scenery_rock" if rng.random() < 0.3
                  else "scenery_sandstone", rot=[0, yaw + rng.uniform(-6, 6), 0])
            b.add("box", [px, h * 0.97, pz], [w * 0.7, h * 0.06, dep * 0.66], "scenery_stone", rot=[0, yaw, 0])
    else:
        # Pavement lamps, then a row of blocks.
        for x, z in run_points(run, 18):
            lamp(b, x + ox * (VERGE - 0.8), z + oz * (VERGE - 0.8), {"s": 0, "n": 180, "w": 90, "e": 270}[facing])
        along_x = z0 == z1
        lo, hi = (x0, x1) if along_x else (z0, z1)
        at = lo + rng.uniform(0, 4)
        faces = ["scenery_facade_a", "scenery_facade_b", "scenery_facade_c", "scenery_facade_d"]
        while at < hi - 6:
            w = rng.uniform(12, 22)
            end = min(at + w, hi)
            depth = rng.uniform(12, 18)
            near = VERGE + 4 + rng.uniform(0, 2)
            h = rng.choice((9.5, 12.7, 15.9, 19.1, 25.5, 31.9))
            face = rng.choice(faces)
            if along_x:
                za, zb = sorted((z0 + oz * near, z0 + oz * (near + depth)))
                building(b, rng, at, za, end, zb, h, face, facing)
            else:
                xa, xb = sorted((x0 + ox * near, x0 + ox * (near + depth)))
                building(b, rng, xa, at, xb, end, h, face, facing)
            at = end + rng.uniform(3, 8)
        # Street trees on the pavement between the lamps.
        for x, z in run_points(run, 18):
            px, pz = x + ox * (VERGE - 1.4), z + oz * (VERGE - 1.4)
            if not ((z0 == z1 and abs(px - x0) < 9) or (x0 == x1 and abs(pz - z0) < 9)):
                b.add("box", [px + (9 if z0 == z1 else 0), 0.25, pz + (9 if x0 == x1 else 0)], [1.3, 0.5, 1.3],
                      "scenery_concrete")
                broadleaf(b, px + (9 if z0 == z1 else 0), pz + (9 if x0 == x1 else 0), 6.5, True)


def wall_band(b, f, run, d0, d1, h, material):
    """A dark block of wood from d0 to d1 metres out, behind the trees: no
    sky shows between their crowns."""
    x0, z0, x1, z1, facing = run
    ox, oz = outward(facing)
    if z0 == z1:
        za, zb = sorted((z0 + oz * d0, z0 + oz * d1))
        # Past the corners to meet the side runs' bands; not across a river.
        lo, hi = x0 - (d1 if x0 <= f.west else 0), x1 + (d1 if x1 >= f.east else 0)
        for a, _, c, _ in segments_of((lo, z0, hi, z0, facing), CELL):
            b.box(a, 0, za, c, h, zb, material)
    else:
        xa, xb = sorted((x0 + ox * d0, x0 + ox * d1))
        for _, a, _, c in segments_of((x0, z0, x0, z1, facing), CELL):
            b.box(xa, 0, a, xb, h, c, material)


def corners(b, rng, f):
    """Fill the four corners past the edge, which the side runs leave open."""
    for cx, cz, sx, sz in ((f.west, f.south, -1, -1), (f.east, f.south, 1, -1), (f.west, f.north, -1, 1),
                           (f.east, f.north, 1, 1)):
        if f.look == "forest":
            for i in range(5):
                d1, d2 = rng.uniform(7, 24), rng.uniform(7, 24)
                pine(b, cx + sx * d1, cz + sz * d2, rng.uniform(8, 13), i < 2)
        elif f.look == "desert":
            rock(b, rng, cx + sx * 12, cz + sz * 12, 2.5, "scenery_sandstone")
        else:
            building(b, rng, *sorted((cx + sx * 8, cx + sx * 26))[:1], *sorted((cz + sz * 8, cz + sz * 26))[:1],
                     sorted((cx + sx * 8, cx + sx * 26))[1], sorted((cz + sz * 8, cz + sz * 26))[1],
                     rng.choice((12.7, 19.1, 25.5)), rng.choice(["scenery_facade_a", "scenery_facade_c"]),
                     "n" if sz > 0 else "s")


# -- inside the ground -----------------------------------------------------------

def inside(f):
    """Trees, rocks, cacti, planters and lamps on the ground, clear of the
    level's driving area, each with a collider."""
    b = Builder(f.look)
    rng = random.Random(f"inside {f.name}")
    # Groves and open ground: a coarse random field decides where things grow.
    groves = {(i, j): rng.random() for i in range(-8, 9) for j in range(-8, 9)}
    step = 8.0
    placed = 0
    z = f.south + LANE
    while z <= f.north - LANE:
        x = f.west + LANE
        while x <= f.east - LANE:
            px, pz = x + rng.uniform(-2.5, 2.5), z + rng.uniform(-2.5, 2.5)
            kind = rng.random()
            keep = rng.random()
            size = rng.uniform(0.8, 1.2)
            x += step
            grove = groves.get((math.floor(px / 24), math.floor(pz / 24)), 0)
            if keep > grove - 0.35 or not f.on_ground(px, pz, LANE if not f.gaps else 4):
                continue
            if not (f.west + LANE <= px <= f.east - LANE and f.south + LANE <= pz <= f.north - LANE):
                continue
            if f.clearance(px, pz) < MARGIN + 2.5:
                continue
            place_inside(b, rng, f.look, px, pz, kind, size)
            placed += 1
        z += step
    return b.objects("Inside"), placed


def place_inside(b, rng, look, x, z, kind, size):
    if look == "forest":
        if kind < 0.45:
            pine(b, x, z, 9 * size)
            b.solid(x, 1.5, z, 0.6, 3, 0.6)
        elif kind < 0.85:
            broadleaf(b, x, z, 7.5 * size)
            b.solid(x, 1.5, z, 0.6, 3, 0.6)
        else:
            rock(b, rng, x, z, 1.4 * size)
            b.solid(x, 0.4, z, 2.2 * size, 0.8, 2.2 * size)
    elif look == "desert":
        if kind < 0.45:
            cactus(b, x, z, 3.2 * size, rng)
            b.solid(x, 1.5, z, 0.7, 3, 0.7)
        else:
            rock(b, rng, x, z, 1.8 * size, "scenery_sandstone" if kind < 0.8 else "scenery_rock")
            b.solid(x, 0.5, z, 2.6 * size, 1.0, 2.6 * size)
    else:
        if kind < 0.6:
            b.add("box", [x, 0.3, z], [2.4, 0.6, 2.4], "scenery_concrete")
            broadleaf(b, x, z, 6 * size)
            b.solid(x, 0.6, z, 2.4, 1.2, 2.4)
        else:
            lamp(b, x, z, rng.choice((0, 90, 180, 270)), 5.5)
            b.solid(x, 1.5, z, 0.3, 3, 0.3)


# -- lines on the roads --------------------------------------------------------

def markings(f):
    """Dashed middle lines on the roads (not where another road or the spot
    crosses them) and bay lines beside the parked cars."""
    b = Builder(f.look)
    roads = f.roads
    for k, (cx, cz, yaw, width, length, y) in enumerate(roads):
        if width < 5 or length < 10:
            continue
        a = math.radians(yaw)
        fx, fz = math.sin(a), math.cos(a)
        n = int(length // 6)
        for i in range(n):
            t = -length / 2 + 3 + i * 6
            px, pz = cx + fx * t, cz + fz * t
            if any(j != k and in_rect(px, pz, q, 1.0) for j, q in enumerate(f.rects) if f.rects[j][:3] != (cx, cz, yaw)):
                continue
            if f.spot and math.hypot(px - f.spot[0], pz - f.spot[2]) < 5:
                continue
            b.add("box", [px, y + 0.004, pz], [0.14, 0.004, 2.8], "white", rot=[0, yaw, 0])
    seen = set()
    for x, z, yaw in f.parked:
        a = math.radians(yaw)
        rx, rz = math.cos(a), -math.sin(a)
        for side in (-1.5, 1.5):
            px, pz = x + rx * side, z + rz * side
            # Neighbours share a line; the spot draws its own.
            key = (round(px, 1), round(pz, 1))
            if key in seen or (f.spot and math.hypot(px - f.spot[0], pz - f.spot[2]) < 2.2):
                continue
            seen.add(key)
            # Under the spot's own marking where they meet it.
            b.add("box", [px, 0.014, pz], [0.12, 0.004, 5.4], "white", rot=[0, yaw, 0])
    return b.objects("Lines")


def in_rect(x, z, q, pad):
    cx, cz, yaw, hx, hz = q
    a = math.radians(yaw)
    dx, dz = x - cx, z - cz
    u = dx * math.cos(a) - dz * math.sin(a)
    v = dx * math.sin(a) + dz * math.cos(a)
    return abs(u) <= hx + pad and abs(v) <= hz + pad


# -- moving props ---------------------------------------------------------------

def movers(f):
    """Walkers on the verge, birds overhead, and per look a turning windmill,
    a wind pump and rolling tumbleweeds, or a turning rooftop sign; all past
    the edge of the ground, none solid."""
    rng = random.Random(f"movers {f.name}")
    out = []
    S, N, W, E = f.south, f.north, f.west, f.east
    # Walkers stroll along the verge and go once they reach its far end.
    for i, (a, c) in enumerate((((W + 6, S - 1.8), (E - 6, S - 1.8)), ((E - 6, N + 1.8), (W + 6, N + 1.8)))):
        shirt = rng.choice(["red", "white", "scenery_facade_b", "scenery_line_yellow"])
        out.append({"name": f"WalkerGoal{i}", "position": r([c[0], 0, c[1]])})
        out.append({"name": f"Walker{i}", "position": r([a[0] + rng.uniform(0, 30), 0, a[1]]), "components": [
            {"type": "MeshFilter", "parts": [
                {"primitive": "cylinder", "position": [0, 0.45, 0], "scale": [0.3, 0.9, 0.22], "slot": 1, "segments": 6},
                {"primitive": "cylinder", "position": [0, 1.22, 0], "scale": [0.42, 0.66, 0.3], "segments": 6},
                {"primitive": "sphere", "position": [0, 1.72, 0], "scale": [0.24, 0.26, 0.24], "slot": 2, "segments": 6}]},
            {"type": "MeshRenderer", "materials": [shirt, "scenery_metal", "scenery_facade_d"],
             "cast_shadows": False, "receive_shadows": False},
            {"type": "Animatora", "Target1": [f"../WalkerGoal{i}"], "speed": round(rng.uniform(1.1, 1.5), 2)}]})
    # Birds cross high over the level and are gone after a while.
    bx, bz = W - 30, (S + N) / 2 + rng.uniform(-30, 30)
    for i in range(4):
        out.append({"name": f"Bird{i}", "position": r([bx - i * 2.5, 22 + i * 0.7, bz + (i % 2) * 2.2]),
                    "rotation": [0, 78, 0], "components": [
            {"type": "MeshFilter", "parts": [
                {"primitive": "box", "position": [0, 0, 0], "scale": [1.1, 0.06, 0.32]},
                {"primitive": "box", "position": [0, 0.02, 0.05], "scale": [0.16, 0.12, 0.5]}]},
            {"type": "MeshRenderer", "materials": ["scenery_bird"], "cast_shadows": False, "receive_shadows": False},
            {"type": "Rotate", "rotate": False, "Translate": True, "direction": 2, "directionSpeeed": 6},
            {"type": "SelfDestruct", "selfdestruct_in": 40}]})
    if f.look == "forest":
        # A windmill in the wood's clearing past a corner.
        x, z = E + 16, N + 16
        out.append(windmill(x, z, 225, "scenery_fence", "scenery_blade"))
    elif f.look == "desert":
        out.append(windmill(W - 14, S - 14, 45, "scenery_metal", "scenery_blade", pump=True))
        for i in range(2):
            za = S - 9 - i * 5 if i == 0 else N + 9
            a, c = [W + 20 + i * 30, 0.45, za], [E - 20 - i * 15, 0.45, za]
            out.append({"name": f"TumbleA{i}", "position": r(a)})
            out.append({"name": f"TumbleB{i}", "position": r(c)})
            out.append({"name": f"Tumbleweed{i}", "position": r(a), "components": [
                {"type": "CactusBallAnima", "Target1": f"../TumbleA{i}", "Target2": f"../TumbleB{i}",
                 "speed": round(rng.uniform(2.0, 3.0), 2)}],
                "children": [{"name": "Ball", "components": [
                    {"type": "MeshFilter", "parts": [{"primitive": "sphere", "scale": [0.9, 0.9, 0.9], "segments": 6},
                                                     {"primitive": "sphere", "rotation": [45, 45, 0],
                                                      "scale": [0.8, 0.8, 0.8], "segments": 5}]},
                    {"type": "MeshRenderer", "materials": ["scenery_dry"], "cast_shadows": False,
                     "receive_shadows": False},
                    {"type": "Rotation"}]}]})
    else:
        # A turning sign over the street.
        x, z = (W + E) / 2 + rng.uniform(-20, 20), N + VERGE + 2
        out.append({"name": "SignPost", "position": r([x, 0, z]), "components": [
            {"type": "MeshFilter", "parts": [{"primitive": "cylinder", "position": [0, 3, 0], "scale": [0.3, 6, 0.3],
                                              "segments": 6}]},
            {"type": "MeshRenderer", "materials": ["scenery_metal"], "cast_shadows": False, "receive_shadows": False}],
            "children": [{"name": "Sign", "position": [0, 7, 0], "components": [
                {"type": "MeshFilter", "parts": [{"primitive": "box", "scale": [3.2, 1.6, 0.3]},
                                                 {"primitive": "box", "position": [0, 0, 0], "scale": [2.8, 1.2, 0.36],
                                                  "slot": 1}]},
                {"type": "MeshRenderer", "materials": ["scenery_line_yellow", "red"], "cast_shadows": False,
                 "receive_shadows": False},
                {"type": "Rotate", "rotationAxis": 1, "RotationSpeed": 30, "rotate": True}]}]})
    return out


def windmill(x, z, yaw, body, blade, pump=False):
    h = 9 if pump else 11
    tower = [{"primitive": "box" if pump else "cone", "position": [0, h / 2, 0],
              "scale": [0.5, h, 0.5] if pump else [3.2, h, 3.2], "segments": 0 if pump else 6}]
    if not pump:
        tower.append({"primitive": "box", "position": [0, h + 0.4, 0], "scale": [1.6, 1.6, 2.2]})
    tower = [{k: v for k, v in p.items() if v != 0} for p in tower]
    n = 12 if pump else 4
    # Each blade a little in front of the last: crossed at the hub, their
    # faces would share a plane.
    blades = [{"primitive": "box", "rotation": [0, 0, i * 360 / n], "position": r([0, 0, 0.02 * i]),
               "scale": [0.5 if pump else 0.7, 2.6 if pump else 11, 0.06]} for i in range(n // 2)]
    return {"name": "Windmill", "position": r([x, 0, z]), "rotation": [0, yaw, 0], "components": [
        {"type": "MeshFilter", "parts": tower},
        {"type": "MeshRenderer", "materials": [body], "cast_shadows": False, "receive_shadows": False}],
        "children": [{"name": "Rotor", "position": r([0, h + 0.4, -1.3]), "components": [
            {"type": "MeshFilter", "parts": blades},
            {"type": "MeshRenderer", "materials": [blade], "cast_shadows": False, "receive_shadows": False},
            {"type": "Rotate", "rotationAxis": 2, "RotationSpeed": 50 if pump else 24, "rotate": True}]}]}


# -- files ------------------------------------------------------------------------

def ring_name(f):
    outline = "x".join(str(r(v)).replace("-", "m").replace(".", "p") for v in (f.west, f.east, f.south, f.north))
    gaps = "".join("_g" + str(r(a)).replace("-", "m") + "_" + str(r(c)).replace("-", "m") for a, c in f.gaps)
    return f"{f.look}_{f.material}_{outline}{gaps}"


def scenery_prefab(f):
    inner, placed = inside(f)
    children = [{"name": "Ring", "prefab": f"prefabs/scenery/{ring_name(f)}.json"}]
    if f.look in SKY:
        # Its own sky; the level's start gives the environment's, this comes after.
        children.append({"name": "Sky", "components": [{"type": "SkyboxChangeScript", "SkyboxObj": SKY[f.look]}]})
    children += [{"name": "Inside", "children": inner}] if inner else []
    lines = markings(f)
    if lines:
        children.append({"name": "Lines", "children": lines})
    children.append({"name": "Movers", "children": movers(f)})
    return {"name": "Scenery", "children": children}


INCLUDE = '{{"name": "Scenery", "prefab": "levels/scenery/{}.json"}}'
EDGE = re.compile(r'\n    \{\n      "name": "GroundEdge",.*?"cast_shadows": false\} \] \},', re.S)


def include_in(path):
    """The level file with its scenery included last and no old kerb."""
    text = path.read_text(encoding="utf-8")
    line = INCLUDE.format(path.stem)
    new = EDGE.sub("", text)
    if line not in new:
        body = new.rstrip()
        if body.endswith("] }"):     # hand-made: objects close on the last line
            new = body[:-3].rstrip() + ",\n    " + line + " ] }\n"
        else:                        # written by scene_text
            scene = json.loads(new)
            scene["objects"] = [o for o in scene["objects"] if o.get("name") != "Scenery"]
            scene["objects"].append(json.loads(line))
            new = scene_text(scene)
    json.loads(new)
    if new != text:
        path.write_text(new, encoding="utf-8")


def write_prefab(path, obj):
    path.parent.mkdir(parents=True, exist_ok=True)
    text = json.dumps(obj, separators=(",", ":"), ensure_ascii=False)
    # One object a line keeps the files diffable.
    text = text.replace(',{"name"', ',\n{"name"')
    path.write_text(text + "\n", encoding="utf-8")


def main():
    levels = sorted(p for p in LEVELS.glob("*.json"))
    rings = {}
    SCENERY.mkdir(parents=True, exist_ok=True)
    for path in levels:
        include_in(path)
        f = Facts(path.stem, json.loads(path.read_text(encoding="utf-8")))
        rings.setdefault(ring_name(f), f)
        write_prefab(SCENERY / path.name, scenery_prefab(f))
    for name, f in sorted(rings.items()):
        write_prefab(RINGS / f"{name}.json", {"name": "Ring", "children": ring(f)})
    # Files of levels or rings no longer made go.
    wanted = {p.name for p in levels}
    for old in SCENERY.glob("*.json"):
        if old.name not in wanted:
            old.unlink()
    for old in RINGS.glob("*.json"):
        if old.stem not in rings:
            old.unlink()


if __name__ == "__main__":
    sys.exit(main())
