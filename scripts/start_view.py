"""The level's opening view: where the start camera's fly-in begins. It must
show the car and the spot clear of the on-screen controls at every phone
shape, and neither behind something solid; build/release/bin/tightspot-levels
checks that against the gameplay scene's real controls. This module finds
such a view for scripts/level_kit.py (generated levels) and for
scripts/frame_hand_made_views.py (the hand-made ones).

The controls are those the checker reads from the gameplay scene, kept in
tools/levels/hud_controls.tsv: after the HUD is laid out again, write it with
    build/release/bin/tightspot-levels --show-controls > tools/levels/hud_controls.tsv
then run scripts/make_levels.py and scripts/frame_hand_made_views.py (a test
fails while the file and the scene disagree).

Coordinates as in level_kit: x and z on the ground, y up, a yaw of 0 faces
+z. A view is (position, pitch, yaw): pitch degrees down."""
import itertools
import json
import math

from camera_rig import RIG
from content_root import CONTENT, REPO

# The level-start camera's vertical field of view (gameplay scene).
FOV = 55.0
# The biggest garage car, for framing: width, height, length.
CAR = (1.95, 1.7, 4.9)
TY = math.tan(math.radians(FOV / 2))
SHAPES = [(1280, 720), (800, 360), (2400, 1080), (720, 1280)]
TOUCH_STEERING = "Touch Steering"  # the Touch Steering mode's own controls
EDGE = 4  # pixels kept clear of the screen's edge and of each control


def _read_controls():
    """Per control set (the Touch Steering mode's, the other modes' four
    styles together) and shape: the controls as (u0, v0, u1, v1), in
    units of half the screen's height from its middle."""
    out = {True: {}, False: {}}
    path = REPO / "tools" / "levels" / "hud_controls.tsv"
    for line in path.read_text(encoding="utf-8").splitlines():
        style, shape, _, x, y, w, h = line.split("\t")
        sw, sh = (int(v) for v in shape.split("x"))
        x, y, w, h = int(x) - EDGE, int(y) - EDGE, int(w) + 2 * EDGE, int(h) + 2 * EDGE
        rect = ((2 * x - sw) / sh, (2 * y - sh) / sh, (2 * (x + w) - sw) / sh, (2 * (y + h) - sh) / sh)
        rects = out[style == TOUCH_STEERING].setdefault((sw, sh), [])
        if rect not in rects:
            rects.append(rect)
    if not out[True] or not out[False]:
        raise SystemExit(f"{path}: no controls listed (see {__file__})")
    return out


CONTROLS = _read_controls()


def _axes(pitch, yaw):
    p, y = math.radians(pitch), math.radians(yaw)
    fwd = (math.sin(y) * math.cos(p), -math.sin(p), math.cos(y) * math.cos(p))
    right = (math.cos(y), 0.0, -math.sin(y))
    up = (math.sin(y) * math.sin(p), math.cos(p), math.cos(y) * math.sin(p))
    return fwd, right, up


def _dot(a, b):
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]


def project(pos, pitch, yaw, point):
    """Across and up from the screen's middle in units of half its height,
    or None behind the camera."""
    fwd, right, up = _axes(pitch, yaw)
    d = (point[0] - pos[0], point[1] - pos[1], point[2] - pos[2])
    z = _dot(d, fwd)
    if z < 0.5:
        return None
    return _dot(d, right) / (z * TY), _dot(d, up) / (z * TY)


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
def _clear(box, shape, rects):
    """Whether a box (u0, v0, u1, v1) lies on the screen of `shape` and
    off every control."""
    a = shape[0] / shape[1]
    m = 2 * EDGE / shape[1]
    if box[0] < -a + m or box[2] > a - m or box[1] < -1 + m or box[3] > 1 - m:
        return False
    return all(box[2] <= r[0] or r[2] <= box[0] or box[3] <= r[1] or r[3] <= box[1] for r in rects)


def _box(points, pos, pitch, yaw):
    pts = [project(pos, pitch, yaw, p) for p in points]
    if any(p is None for p in pts):
        return None
    return (min(p[0] for p in pts), min(p[1] for p in pts), max(p[0] for p in pts), max(p[1] for p in pts))


def _fits(sets, pos, pitch, yaw, controls):
    for points in sets:
        box = _box(points, pos, pitch, yaw)
        if box is None or not all(_clear(box, shape, controls[shape]) for shape in SHAPES):
            return False
    return True


def _place(centre, yaw, elevation, d):
    e, y = math.radians(elevation), math.radians(yaw)
    return (centre[0] - math.sin(y) * math.cos(e) * d, centre[1] + math.sin(e) * d,
            centre[2] - math.cos(y) * math.cos(e) * d)


def aim(touch_steering=False):
    """Degrees the start view looks below the point it is aimed at."""
    return _aim(CONTROLS[touch_steering])


def _aim(controls):
    """Degrees to look below the middle of what is framed, so that it sits
    in the middle of the height the controls leave free down the middle of
    every shape."""
    lo, hi = -1.0, 1.0
    for (w, h), rects in controls.items():
        a = w / h
        column = (-a * 0.15, a * 0.15)
        for r in rects:
            if r[2] <= column[0] or column[1] <= r[0]:
                continue
            if r[1] + r[3] < 0:
                lo = max(lo, r[3])
            else:
                hi = min(hi, r[1])
    return math.degrees(math.atan((lo + hi) / 2 * TY))


# Neither may be a speck: the larger extent of each at least this share of
# the screen's shorter side at every shape (the checker asks for a little
# less).
MIN_SPOT, MIN_CAR = 0.075, 0.055
MAX_ELEVATION = 65  # degrees over the aim point; the view looks down 10 more


def share(pos, pitch, yaw, points):
    """The smallest share of the screen's shorter side the points span, over the shapes."""
    box = _box(points, pos, pitch, yaw)
    if box is None:
        return 0.0
    # Across and up both in half heights: a pixel count of h / 2 each.
    extent = max(box[2] - box[0], box[3] - box[1])
    return min(extent * h / 2 / min(w, h) for w, h in SHAPES)


def _wrapped(yaw_from, yaw_to):
    """Whether a turn between two yaws, each read in 0..360 as the fly-in
    moves them, goes more than half way round."""
    return abs(yaw_from % 360 - yaw_to % 360) > 180


def frame(car, spot, boxes, yaw_hint, elevation_hint=50.0, far=110.0, touch_steering=False, arrive_yaw=None):
    """The nearest view from each direction that fits the car and the spot
    on the screen clear of the controls and sees both unhidden, tried from
    the hinted direction outwards; the first that shows both big enough
    wins, else the one that comes nearest. With `arrive_yaw` (the chase
    view's), views the fly-in would have to swing more than half way round
    from come last. Returns (position, pitch, yaw) or None."""
    controls = CONTROLS[touch_steering]
    aim = _aim(controls)
    sets = (car, spot)
    car_mid = tuple(sum(p[i] for p in car) / len(car) for i in range(3))
    car_mid = (car_mid[0], 0.8, car_mid[2])  # a little below where the checker looks
    spot_mid = tuple(sum(p[i] for p in spot) / len(spot) for i in range(3))
    spot_mid = (spot_mid[0], 0.05, spot_mid[2])
    # Short of straight down, where the fly-in's angles turn about wildly.
    elevation_hint = min(elevation_hint, MAX_ELEVATION)
    elevations = sorted({round(elevation_hint)} | set(range(15, MAX_ELEVATION + 1, 5)),
                        key=lambda e: abs(e - elevation_hint))
    # Aimed between the two, or nearer the spot, which perspective then draws bigger.
    aims = [(car_mid[0] + (spot_mid[0] - car_mid[0]) * t, 0.0, car_mid[2] + (spot_mid[2] - car_mid[2]) * t)
            for t in (0.5, 0.65, 0.8, 0.92)]
    turns = [0]
    for t in range(10, 181, 10):
        turns += [t, -t] if t < 180 else [t]
    if arrive_yaw is not None:
        turns.sort(key=lambda t: _wrapped(yaw_hint + t, arrive_yaw))
    best, best_score = None, -1.0
    for turn, centre, elevation in itertools.product(turns, aims, elevations):
        yaw = yaw_hint + turn
        pitch = elevation + aim
        if not _fits(sets, _place(centre, yaw, elevation, far), pitch, yaw, controls):
            continue
        lo, hi = 2.0, far
        for _ in range(22):
            mid = (lo + hi) / 2
            if _fits(sets, _place(centre, yaw, elevation, mid), pitch, yaw, controls):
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


# The fly-in from the start view to the chase view lands when the driving
# controls showed as the level's solution was recorded: timed levels (traffic,
# blockers, ferries) are driven from that moment, so it must not move. The
# level's first second and the one the view holds still before it flies,
# then a frame.
FLY_IN_LEAD = 2.0 + 1 / 60
SOLUTION_SETTLE = 0.5  # the solution's first wait runs this past the controls showing
FLY_IN_DEFAULT = 2.0   # seconds, for a level with no solution yet
FRAME = 1 / 60


def fly_in_seconds(name):
    """How long the level's fly-in takes: as its recorded solution waits."""
    from content_root import LEVELS
    path = LEVELS / "solutions" / f"{name}.scn"
    if not path.exists():
        return FLY_IN_DEFAULT
    for line in path.read_text(encoding="utf-8").splitlines():
        if line.startswith("wait "):
            return max(float(line.split()[1]) - SOLUTION_SETTLE - FLY_IN_LEAD, 0.25)
    return FLY_IN_DEFAULT


def chase_start(x, y, z, yaw, reverse):
    """Where the chase view stands when the car waits at its spawn point:
    (position, pitch, yaw), from the gameplay scene's camera numbers."""
    d = RIG["reverse_distance" if reverse else "distance"]
    h = RIG["reverse_height" if reverse else "height"]
    p = RIG["reverse_pitch" if reverse else "pitch"]
    f = (math.sin(math.radians(yaw)), math.cos(math.radians(yaw)))
    return (x - f[0] * d, y + h, z - f[1] * d), p, yaw


def fly_in_speed(view, chase, seconds):
    """The level's `camspeed`: the fly-in from `view` to `chase` (positions
    in metres, the angles as the plain numbers 0..360 it moves them by)
    lands within `seconds`, a little early rather than a frame late."""
    (a, pa, ya), (b, pb, yb) = view, chase
    metres = math.dist(a, b)
    degrees = math.hypot(pa % 360 - pb % 360, ya % 360 - yb % 360)
    return math.ceil(max(metres, degrees) / (seconds - FRAME * 0.8) * 1000) / 1000
