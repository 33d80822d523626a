"""The level's opening view: where the start camera's fly-in begins. It must
show the car and the spot clear of the on-screen controls at every phone
shape, and neither behind something solid; build/release/bin/tightspot-levels
checks that against the gameplay scene's real controls. This module finds
such a view for scripts/level_kit.py (generated levels) and for
scripts/frame_hand_made_views.py (the hand-made ones).

Coordinates as in level_kit: x and z on the ground, y up, a yaw of 0 faces
+z. A view is (position, pitch, yaw): pitch degrees down."""
import itertools
import json
import math

from content_root import CONTENT

# The level-start camera's vertical field of view (gameplay scene).
FOV = 55.0
UPRIGHT = 720 / 1280  # the narrowest screen shape, a phone held upright
# Where the controls leave the screen free at every shape and control
# style, as -1..1 of the screen (tightspot-levels --show-controls lists the
# controls): bottom to top, and across the upright phone. Landscape shapes
# then only use the middle third across, which no control takes.
BAND_Y = (-0.38, 0.70)
BAND_X_UPRIGHT = 0.48
# The biggest garage car, for framing: width, height, length.
CAR = (1.95, 1.7, 4.9)
TY = math.tan(math.radians(FOV / 2))
TX_UPRIGHT = TY * UPRIGHT


def _axes(pitch, yaw):
    p, y = math.radians(pitch), math.radians(yaw)
    fwd = (math.sin(y) * math.cos(p), -math.sin(p), math.cos(y) * math.cos(p))
    right = (math.cos(y), 0.0, -math.sin(y))
    up = (math.sin(y) * math.sin(p), math.cos(p), math.cos(y) * math.sin(p))
    return fwd, right, up


def _dot(a, b):
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]


def project(pos, pitch, yaw, point):
    """-1..1 across (for the upright phone) and up, or None behind the camera."""
    fwd, right, up = _axes(pitch, yaw)
    d = (point[0] - pos[0], point[1] - pos[1], point[2] - pos[2])
    z = _dot(d, fwd)
    if z < 0.5:
        return None
    return _dot(d, right) / (z * TX_UPRIGHT), _dot(d, up) / (z * TY)


def car_points(x, z, yaw):
    w, h, l = CAR
    f = (math.sin(math.radians(yaw)), math.cos(math.radians(yaw)))
    r = (f[1], -f[0])
    out = []
    for a in (-w / 2, w / 2):
        for b in (-l / 2, l / 2):
            for y in (0.0, h):
                out.append((x + r[0] * a + f[0] * b, y, z + r[1] * a + f[1] * b))
    return out


def rect_points(x, z, yaw, width, length, y=0.0):
    f = (math.sin(math.radians(yaw)), math.cos(math.radians(yaw)))
    r = (f[1], -f[0])
    return [(x + r[0] * a + f[0] * b, y, z + r[1] * a + f[1] * b)
            for a in (-width / 2, width / 2) for b in (-length / 2, length / 2)]


# -- solid boxes -------------------------------------------------------------
_prefabs = {}


def _prefab(path):
    if path not in _prefabs:
        with open(CONTENT / path, encoding="utf-8") as f:
            _prefabs[path] = json.load(f)
    return _prefabs[path]


def _compose(parent, o):
    """World (x, y, z, yaw, scale) of a child from its parent's; turns other
    than about the vertical are not followed (level props stand upright)."""
    px, py, pz, pyaw, ps = parent
    lx, ly, lz = o.get("position") or [0, 0, 0]
    rot = o.get("rotation") or [0, 0, 0]
    sc = o.get("scale") or [1, 1, 1]
    c, s = math.cos(math.radians(pyaw)), math.sin(math.radians(pyaw))
    lx, ly, lz = lx * ps[0], ly * ps[1], lz * ps[2]
    x = px + c * lx + s * lz
    z = pz - s * lx + c * lz
    return (x, py + ly, z, pyaw + rot[1], (ps[0] * sc[0], ps[1] * sc[1], ps[2] * sc[2]))


def solid_boxes(objects, parent=(0, 0, 0, 0, (1, 1, 1)), moving=False):
    """The solid boxes that stay put, as (x, y0, y1, z, yaw, half_x, half_z):
    what the level checker counts as hiding the car or the spot. Things with
    a body of their own (cones), traffic and the ground are left out."""
    out = []
    for o in objects:
        if o.get("active") is False or o.get("tag") == "Ground":
            continue
        pose = _compose(parent, o)
        comps = list(o.get("components", []))
        children = list(o.get("children", []))
        if "prefab" in o:
            p = _prefab(o["prefab"])
            comps = p.get("components", []) + comps
            children = p.get("children", []) + children
        types = {c["type"] for c in comps}
        still = not moving and not (types & {"Rigidbody", "AICarScript", "Roadblocker", "Rotate", "Rotation",
                                              "Animator", "Animatora", "CactusBallAnima"})
        if still:
            for c in comps:
                if c["type"] != "BoxCollider" or c.get("is_trigger") or c.get("enabled") is False:
                    continue
                cx, cy, cz = c.get("center") or [0, 0, 0]
                sx, sy, sz = c.get("size") or [1, 1, 1]
                x, y, z, yaw, sc = _compose(pose, {"position": [cx, cy, cz]})
                hy = abs(sy * pose[4][1]) / 2
                out.append((x, y - hy, y + hy, z, pose[3], abs(sx * pose[4][0]) / 2, abs(sz * pose[4][2]) / 2))
        out += solid_boxes(children, pose, not still)
    return out


def _inside(box, p):
    x, y0, y1, z, yaw, hx, hz = box
    if not y0 < p[1] < y1:
        return False
    c, s = math.cos(math.radians(yaw)), math.sin(math.radians(yaw))
    dx, dz = p[0] - x, p[2] - z
    return abs(c * dx - s * dz) < hx and abs(s * dx + c * dz) < hz


def blocked(boxes, a, b):
    n = max(1, int(math.dist(a, b) / 0.1))
    near = [bx for bx in boxes if _near_segment(bx, a, b)]
    for i in range(1, n):
        t = i / n
        p = (a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t, a[2] + (b[2] - a[2]) * t)
        if any(_inside(bx, p) for bx in near):
            return True
    return False


def _near_segment(box, a, b):
    x, _, _, z, _, hx, hz = box
    r = math.hypot(hx, hz)
    return (min(a[0], b[0]) - r <= x <= max(a[0], b[0]) + r) and (min(a[2], b[2]) - r <= z <= max(a[2], b[2]) + r)


# -- the search ----------------------------------------------------------------
def _fits(points, pos, pitch, yaw):
    for p in points:
        s = project(pos, pitch, yaw, p)
        if s is None or abs(s[0]) > BAND_X_UPRIGHT or not BAND_Y[0] <= s[1] <= BAND_Y[1]:
            return False
    return True


def _place(centre, yaw, elevation, d):
    e, y = math.radians(elevation), math.radians(yaw)
    return (centre[0] - math.sin(y) * math.cos(e) * d, centre[1] + math.sin(e) * d,
            centre[2] - math.cos(y) * math.cos(e) * d)


# Looking a little below the middle of what is framed puts it in the middle of the band.
_AIM = math.degrees(math.atan((BAND_Y[0] + BAND_Y[1]) / 2 * TY))


# Neither may be a speck: the larger extent of each at least this share of
# the screen's shorter side at every shape (the checker asks for a little
# less).
MIN_SPOT, MIN_CAR = 0.075, 0.055
SHAPES = [(1280, 720), (800, 360), (2400, 1080), (720, 1280)]


def share(pos, pitch, yaw, points):
    """The smallest share of the screen's shorter side the points span, over the shapes."""
    pts = [project(pos, pitch, yaw, p) for p in points]
    if any(p is None for p in pts):
        return 0.0
    dx = max(p[0] for p in pts) - min(p[0] for p in pts)
    dy = max(p[1] for p in pts) - min(p[1] for p in pts)
    least = 1e9
    for w, h in SHAPES:
        across = dx * UPRIGHT / (w / h) * w / 2
        least = min(least, max(across, dy * h / 2) / min(w, h))
    return least


def frame(car, spot, boxes, yaw_hint, elevation_hint=50.0, far=110.0):
    """The nearest view from each direction that fits both point sets in
    the band and sees both unhidden, tried from the hinted direction
    outwards; the first that shows both big enough wins, else the one that
    comes nearest. Returns (position, pitch, yaw) or None."""
    points = car + spot
    car_mid = tuple(sum(p[i] for p in car) / len(car) for i in range(3))
    car_mid = (car_mid[0], 0.8, car_mid[2])  # a little below where the checker looks
    spot_mid = tuple(sum(p[i] for p in spot) / len(spot) for i in range(3))
    spot_mid = (spot_mid[0], 0.05, spot_mid[2])
    elevations = sorted({round(elevation_hint)} | set(range(15, 80, 5)), key=lambda e: abs(e - elevation_hint))
    # Aimed between the two, or nearer the spot, which perspective then draws bigger.
    aims = [(car_mid[0] + (spot_mid[0] - car_mid[0]) * t, 0.0, car_mid[2] + (spot_mid[2] - car_mid[2]) * t)
            for t in (0.5, 0.65, 0.8, 0.92)]
    turns = [0]
    for t in range(10, 181, 10):
        turns += [t, -t] if t < 180 else [t]
    best, best_score = None, -1.0
    for centre, turn, elevation in itertools.product(aims, turns, elevations):
        yaw = yaw_hint + turn
        pitch = elevation + _AIM
        if not _fits(points, _place(centre, yaw, elevation, far), pitch, yaw):
            continue
        lo, hi = 2.0, far
        for _ in range(22):
            mid = (lo + hi) / 2
            if _fits(points, _place(centre, yaw, elevation, mid), pitch, yaw):
                hi = mid
            else:
                lo = mid
        pos = _place(centre, yaw, elevation, hi * 1.04)
        score = min(share(pos, pitch, yaw, spot) / MIN_SPOT, share(pos, pitch, yaw, car) / MIN_CAR)
        if score <= best_score and score < 1:
            continue
        if blocked(boxes, pos, car_mid) or blocked(boxes, pos, spot_mid):
            continue
        view = (pos, pitch, yaw % 360)
        if score >= 1:
            return view
        best, best_score = view, score
    return best
