"""Classic levels 13 to 20: traffic, road blockers and the ferry, then the
hardest parking of the mode. Each function builds one level; levels() lists
them for scripts/make_levels.py."""
import math

from level_kit import Level, r


def s_bend(end_x, end_z, travel_yaw, offset, radius, steps=6):
    """Waypoints of the car's middle for a sideways step of `offset` metres
    (positive: to the right of the way of travel) made of two equal arcs of
    `radius`, ending at (end_x, end_z) travelling along travel_yaw. The first
    point is where the step starts, the car lined up with the way."""
    theta = math.acos(1 - abs(offset) / (2 * radius))
    length = 2 * radius * math.sin(theta)
    side = 1 if offset > 0 else -1
    a = math.radians(travel_yaw)
    tx, tz = math.sin(a), math.cos(a)
    # Right of the way of travel, seen from above with x east and z north.
    nx, nz = tz, -tx
    local = [(radius * math.sin(theta * i / steps), radius * (1 - math.cos(theta * i / steps)))
             for i in range(steps + 1)]
    local += [(length - u, abs(offset) - v) for u, v in reversed(local[:-1])]
    sx, sz = end_x - length * tx - offset * nx, end_z - length * tz - offset * nz
    return [(round(sx + u * tx + side * v * nx, 2), round(sz + u * tz + side * v * nz, 2)) for u, v in local]


def quarter_turn(corner_x, corner_z, first_yaw, last_yaw, radius, steps=6):
    """Waypoints of the car's middle round a corner: in along first_yaw,
    out along last_yaw (a quarter turn away), on an arc of `radius` that
    leaves the first leg `radius` before the corner and meets the last leg
    `radius` after it."""
    a, b = math.radians(first_yaw), math.radians(last_yaw)
    ix, iz = math.sin(a), math.cos(a)
    ox, oz = math.sin(b), math.cos(b)
    pts = []
    for i in range(steps + 1):
        t = math.pi / 2 * i / steps
        u, v = radius * (1 - math.sin(t)), radius * (1 - math.cos(t))
        pts.append((corner_x - u * ix + v * ox, corner_z - u * iz + v * oz))
    return [(round(x, 2), round(z, 2)) for x, z in pts]


def deep_blocker(lv, x, z, yaw, bottom=-1.7, raised=False):
    """A road blocker that sinks deeper than the stock one (to -0.7), so it
    stays below the road longer: 5.6 s of its 9 s cycle at -1.7, 7.2 s of
    10.5 s at -2.7. A raised one starts at the top, its cycle running ahead
    of one that rises from the bottom by the time that one takes to rise."""
    lv.blocker(x, z, yaw)
    o = lv.objects[-1]
    o["position"][1] = 0.6 if raised else bottom
    o["overrides"] = [{"type": "Roadblocker", "values": {"endpos": bottom}}]


def to_lines(points):
    return "\n".join(f"to {x:g} {z:g}" for x, z in points)


class RiverLevel(Level):
    """A level cut in two by a river running along z: the ground stops at its
    banks, and a car that drops in lands on a river bed that fails the level."""

    def __init__(self, name, west, east, **kw):
        super().__init__(name, **kw)
        self.west, self.east = west, east

    def scene(self):
        s = super().scene()
        ground = next(o for o in s["objects"] if o["name"] == "Ground")
        width = self.west + 80
        ground["position"] = r([self.west - width / 2, 0, 0])
        ground["scale"] = r([width, 1, 160])
        far = dict(ground, name="FarBank", components=[dict(c) for c in ground["components"]])
        width = 80 - self.east
        far["position"] = r([self.east + width / 2, 0, 0])
        far["scale"] = r([width, 1, 160])
        mid = (self.west + self.east) / 2
        span = self.east - self.west
        bed = "forest_dirt" if self.env == 1 else "desert_rock"
        river = [
            far,
            {"name": "Water", "tag": "Road", "position": r([mid, -0.6, 0]), "scale": r([span, 1, 160]),
             "components": [{"type": "MeshFilter", "mesh": "plane"},
                            {"type": "MeshRenderer", "materials": ["glass"], "cast_shadows": False}]},
            {"name": "RiverBed", "tag": "Road", "position": r([mid, -3, 0]), "scale": r([span, 1, 160]),
             "components": [{"type": "MeshFilter", "mesh": "plane"},
                            {"type": "MeshRenderer", "materials": [bed], "cast_shadows": False},
                            {"type": "BoxCollider", "size": [1, 1, 1], "center": [0, -0.5, 0]}]},
            {"name": "River", "tag": "failed", "position": r([mid, -3, 0]),
             "components": [{"type": "BoxCollider", "is_trigger": True, "size": r([span, 1.5, 160]),
                             "center": [0, 0.75, 0]},
                            {"type": "FailZoneMessage", "message": "Into the river. Try again!"}]},
        ]
        at = s["objects"].index(ground) + 1
        s["objects"][at:at] = river
        return s

    def ferry(self, z, seconds=7.0, hold=1.0):
        """The ferry waits at the west bank with its deck on the bank's edge;
        boarding freezes the car on it and it crosses to the east bank, where
        the zone over its far end lets the car go."""
        deck = 6.5
        start, end = self.west + deck / 2, self.east - deck / 2
        keys = [{"time": 0, "position": r([start, 0, z])}, {"time": hold, "position": r([start, 0, z])},
                {"time": hold + seconds, "position": r([end, 0, z])}]
        self.objects.append({"name": "Ferry", "prefab": "prefabs/world/ferry.json", "position": r([start, 0, z]),
                             "rotation": [0, 90, 0],
                             "overrides": [{"type": "Animator", "values": {"states": [{"name": "cross", "keys": keys}]}}]})
        # The car freezes with its nose at the boarding trigger, 2.25 m ahead
        # of the deck's middle; the exit zone meets it there on arrival.
        self.objects.append({"name": "FerryExit", "tag": "SliderExit", "position": r([end + 1.75, 0, z]),
                             "components": [{"type": "BoxCollider", "is_trigger": True, "size": [1, 2, 5],
                                             "center": [0, 1.0, 0]}]})
        # A waypoint for the car's middle just past where boarding stops it.
        return start + 1


def level13():
    """A van on the cross road wakes when the car rolls into the lane; wait for
    it to pass, cross, then turn left into a bay between parked cars."""
    lv = Level("ClassicLevel13", env=2, ground=0, forward=True)
    lv.spawn(-30, 0, 90)
    lv.camera(-40, 12, -16, -12, 2)
    lv.road(-34, 0, -4, 0, 6)
    lv.road(-15, -46, -15, 46, 6)
    lv.pad(-1, 7, 18, 18)
    lv.spot(-2, 10, 0)
    lv.parked(-4.5, 10, 0)
    lv.parked(0.5, 10, 0)
    lv.parked(3.5, 10, 180)
    for x in (-5, -3, -1, 1, 3):
        lv.barrier(x, 14, 0)
    for z in (-2, 0, 2):
        lv.barrier(7, z, 90)
    lv.traffic_car("van", [(-15, -26), (-15, -12), (-15, 12), (-15, 40)], loop=False, start_zone=(-25, 0, 90))
    lv.route("""
        note Into the start zone and wait short of the crossing for the van, then over and left into the bay.
        speed 3
        forward
        to -21 0
        stop
        pause 4
        to -12 0
        to -7 0.5
        to -2 5
        to -2 10
        park
    """)
    return lv


def level14():
    """A road blocker rises and sinks across the lane; through while it is
    down, then a dog-leg right into the chute."""
    lv = Level("ClassicLevel14", env=1, ground=0, forward=True)
    lv.spawn(-30, 0, 90)
    lv.road(-34, 0, -10, 0, 6)
    lv.pad(-1, -3, 22, 14)
    lv.cones(-28, 3, -20, 3)
    lv.cones(-28, -3, -20, -3)
    lv.cones(-16, 3, -12, 3)
    lv.cones(-16, -3, -12, -3)
    lv.blocker(-18, 0, 90)
    lv.spinner(-18, 4.4)
    lv.spinner(-18, -4.4)
    lv.spot(4, -6, 90)
    for x in (2, 4, 6):
        lv.barrier(x, -3.4, 0)
        lv.barrier(x, -8.6, 0)
    lv.barrier(8.2, -6, 90)
    lv.route("""
        note Wait for the blocker to sink, through, then right into the chute.
        speed 3
        forward
        to -22.5 0
        blocker -18 0
        to -12 0
        to -5 -6
        to 4 -6
        park
    """)
    return lv


def level15():
    """The river is crossed on the ferry; off it, left into a bay on the far bank."""
    lv = RiverLevel("ClassicLevel15", west=-16, east=8, env=2, ground=0, forward=True)
    lv.spawn(-34, 0, 90)
    lv.road(-38, 0, -16, 0, 5)
    lv.cones(-30, 2.6, -18, 2.6)
    lv.cones(-30, -2.6, -18, -2.6)
    board = lv.ferry(0)
    lv.pad(16, 4, 16, 18)
    lv.spot(14, 9, 0)
    lv.route(f"""
        note Onto the ferry; it carries the car over, and off it left into the bay.
        speed 3
        forward
        to -20 0
        to {board} 0
        stop
        pause 9
        to 9 0
        to 14 4
        to 14 9
        park
    """)
    return lv


def level16():
    """Parallel parking in reverse: round the corner onto the street, past the
    gap in the kerbside row, then back into it. A sedan comes the other way
    in the far lane."""
    lv = Level("ClassicLevel16", env=1, ground=1, forward=False)
    lv.spawn(-30, -16, 0)
    lv.camera(-36, 10, -26, -8, -2)
    lv.road(-50, 1.5, 40, 1.5, 9)
    lv.road(-30, -20, -30, -3, 6)
    lv.spot(-0.6, -3.3, 90)
    gap = 7.6
    for i in range(4):
        lv.parked(-gap / 2 - 2.1 - i * 5.2, -3.3, 90)
        lv.parked(gap / 2 + 2.1 + i * 5.2, -3.3, 90)
    for i in range(-12, 13):
        lv.barrier(i * 2, -5.6, 0)
    lv.traffic_car("sedan", [(60, 3.4), (0, 3.4), (-60, 3.4)])
    bend = s_bend(-1.2, -3.3, 270, -3.6, 6.5, 8)
    lv.route(f"""
        note Up the side road, right onto the street, past the gap, then back into it.
        speed 3
        forward
        to -30 -7
        to -27 -0.2
        to -22 0.3
        to {bend[0][0] + 0.5} 0.3
        reverse
        speed 1.5
        lookahead 3.5
        {to_lines(bend)}
        park
    """)
    return lv


# The numbers below place a route's turns, shunts and waits; each set is one
# that every garage car, and the fastest one fully upgraded, drives clean.
BAY17 = dict(gap_r=32, gap=3.2, row=9.0, line=3.2, past=5.5, radius=4.75, mouth_z=1.0, pull_z=3.8, lookahead=2.0)


def level17():
    """Over a busy two-lane road into the car park behind it, then back into
    a tight bay whose tail faces the traffic. The aisle is too narrow to
    swing in at one go: back into the bay's mouth, pull forward across the
    aisle to line up, then back straight in."""
    p = BAY17
    lv = Level("ClassicLevel17", env=2, ground=2, forward=False)
    lv.spawn(-20, -34, 0)
    lv.road(-20, -40, -20, -4, 6)
    lv.road(-70, -12, 70, -12, 8)
    lv.pad(-2, 3, 42, 18)
    lv.spot(0, -2.2, 0)
    half = p["gap"] / 2 + 0.9
    for x in (-half - 5.8, -half - 2.9, -half, half, half + 2.9, half + 5.8, half + 8.7):
        lv.parked(x, -2.6, 0)
    for x in (-14, -8, -5.1, -2.2, 0.7, 3.6, 9.4, 12.3):
        lv.parked(x, p["row"], 180)
    for x in range(-14, 19, 2):
        lv.barrier(x, -6.6, 0)
    lv.traffic_car("sedan", [(-66, -14), (0, -14), (66, -14)])
    lv.traffic_car("van", [(66, -10), (0, -10), (-66, -10)])
    into = quarter_turn(0, p["line"], 270, 180, p["radius"])
    lv.route(f"""
        note Up to the road, wait for a gap in the traffic, over into the car park and past the bay.
        speed 3
        forward
        to -20 -19.5
        clear -20 -12 {p["gap_r"]}
        to -20 -2
        to -16 {p["line"]}
        to {p["past"]} {p["line"]}
        reverse
        note Back into the bay's mouth, as far as the aisle lets the car turn.
        speed 1.5
        lookahead {p["lookahead"]}
        {to_lines(into[:-1])}
        to 0 {p["mouth_z"]}
        forward
        note Forward across the aisle to line up with the bay, then straight back in.
        to 0 {p["pull_z"]}
        reverse
        to 0 -2.6
        park
    """)
    return lv


def level18():
    """Two road blockers out of step: through the first while it is down,
    wait between them for the second, then up the car park's aisle and back
    into a bay on its left."""
    lv = Level("ClassicLevel18", env=1, ground=2, forward=False)
    lv.spawn(-38, 0, 90)
    lv.road(-42, 0, -4, 0, 6)
    lv.pad(8, 10, 26, 30)
    for zc in (3, -3):
        lv.cones(-36, zc, -26, zc)
        lv.cones(-22, zc, -16, zc)
        lv.cones(-12, zc, -6, zc)
    deep_blocker(lv, -24, 0, 90)
    deep_blocker(lv, -14, 0, 90, raised=True)
    for x in (-24, -14):
        lv.spinner(x, 4.4)
        lv.spinner(x, -4.4)
    gap, aisle, radius = 3.2, 14.6, 6.0
    lv.spot(6.4, 14, 90)
    half = gap / 2 + 0.9
    for z in (14 - half - 2.9, 14 - half, 14 + half, 14 + half + 2.9, 14 + half + 5.8):
        lv.parked(6, z, 90)
    for z in range(4, 25, 2):
        lv.barrier(aisle + 4.5, z, 90)
    turn = quarter_turn(aisle, 14, 180, 270, radius)
    lv.route(f"""
        note Through the first blocker while it is down, wait for the second, then up the aisle and back into the bay.
        speed 3
        forward
        to -27 0
        blocker -24 0
        to -17 0
        blocker -14 0
        to {aisle - 5} 0
        to {aisle} 5
        to {aisle} {turn[0][1] + 1}
        reverse
        speed 1.5
        lookahead 2
        {to_lines(turn)}
        to 6 14
        park
    """)
    return lv


BAY19 = dict(gap=3.0, line=16.7, wall=12.6, past=6.0, radius=5.0, mouth_x=18.9, pull_x=15.9, lookahead=2.0)


def level19():
    """Up the bank and onto the ferry; over the river, left along the far
    bank and back into a tight garage of barriers on the right. The bank
    road is narrow: back into the garage's mouth, pull forward across the
    road to line up, then back straight in."""
    p = BAY19
    lv = RiverLevel("ClassicLevel19", west=-14, east=10, env=2, ground=2, forward=False)
    lv.spawn(-30, -16, 0)
    lv.camera(-40, 12, -26, -10, 0)
    lv.road(-30, -20, -30, 3, 6)
    lv.road(-33, 0, -14, 0, 5)
    lv.cones(-24, 2.6, -16, 2.6)
    lv.cones(-24, -2.6, -16, -2.6)
    board = lv.ferry(0)
    lv.road(10, 0, 16, 0, 5)
    lv.road(16.5, -4, 16.5, 30, 7)
    bay_z = 18
    lv.spot(23, bay_z, -90)
    side = p["gap"] / 2 + 0.25
    for x in (21.2, 23.2):
        lv.barrier(x, bay_z - side, 0)
        lv.barrier(x, bay_z + side, 0)
    lv.barrier(25.2, bay_z, 90)
    for z in range(8, 31, 2):
        lv.barrier(p["wall"], z, 90)
    into = quarter_turn(p["line"], bay_z, 180, 90, p["radius"])
    lv.route(f"""
        note Up the bank, right onto the ferry.
        speed 3
        forward
        to -30 -5
        to -26 0
        to -20 0
        to {board} 0
        stop
        pause 9
        note Off the ferry, left along the far bank and past the garage.
        to 12 0
        to {p["line"]} 4
        to {p["line"]} {bay_z + p["past"]}
        reverse
        note Back into the garage's mouth, as far as the road lets the car turn.
        speed 1.5
        lookahead {p["lookahead"]}
        {to_lines(into[:-1])}
        to {p["mouth_x"]} {bay_z}
        forward
        note Forward across the road to line up with the garage, then straight back in.
        to {p["pull_x"]} {bay_z}
        reverse
        to 24 {bay_z}
        park
    """)
    return lv


PARK20 = dict(gap=7.0, radius=6.5, lookahead=3.5, end=-1.2, step=-3.6, van_x=-31.3, pause1=3, wait_x=-15.2)


def level20():
    """Everything at once: back out of a garage, wake the van on the cross
    road and let it pass, time the road blocker, then parallel park in
    reverse in a short gap."""
    p = PARK20
    lv = Level("ClassicLevel20", env=1, ground=0, forward=False, reverse_start=True)
    lv.spawn(-40, 11, 0)
    lv.camera(-46, 13, -22, -16, 14)
    # The garage the car starts in, nose to its back wall.
    for z in (9.4, 11.4, 13.4):
        lv.barrier(-41.9, z, 90)
        lv.barrier(-38.1, z, 90)
    lv.barrier(-40, 14.4, 0)
    lv.road(-40, 0, -40, 14, 5)
    lv.road(-52, 0.5, 40, 0.5, 9)
    lv.road(-26, -46, -26, 46, 6)
    lv.traffic_car("van", [(-26, -30), (-26, -12), (-26, 12), (-26, 44)], loop=False, start_zone=(-34, 0.5, 90))
    deep_blocker(lv, -12, 0.5, 90, bottom=-2.7)
    for zc in (5, -4):
        lv.cones(-16, zc, -8, zc)
    lv.spinner(-12, 5.2)
    lv.spinner(-12, -4.2)
    spot_x = 14
    lv.spot(spot_x - 0.6, -3.3, 90)
    for i in range(3):
        lv.parked(spot_x - p["gap"] / 2 - 2.1 - i * 5.2, -3.3, 90)
        lv.parked(spot_x + p["gap"] / 2 + 2.1 + i * 5.2, -3.3, 90)
    for i in range(-1, 14):
        lv.barrier(i * 2, -5.6, 0)
    out = quarter_turn(-40, 0.3, 180, 270, 5)
    bend = s_bend(spot_x + p["end"], -3.3, 270, p["step"], p["radius"], 8)
    lv.route(f"""
        note Back out of the garage and swing the tail left, facing the lane.
        speed 1.5
        reverse
        to -40 8
        {to_lines(out)}
        to -46 0.3
        forward
        note Into the lane: the van wakes on the cross road; let it pass.
        speed 3
        to {p["van_x"]} 0.3
        stop
        pause {p["pause1"]}
        note Over the crossing, and wait for the blocker to sink.
        to {p["wait_x"]} 0.3
        blocker -12 0.5
        note Through, and past the gap in the kerbside row.
        to {bend[0][0] + 0.5} 0.3
        reverse
        note Back into the gap.
        speed 1.5
        lookahead {p["lookahead"]}
        {to_lines(bend)}
        park
    """)
    return lv


def levels():
    return [level13(), level14(), level15(), level16(), level17(), level18(), level19(), level20()]
