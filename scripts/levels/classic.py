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
        to -24 0
        stop
        pause 4.2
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
    lv.ferry(0)
    lv.pad(16, 4, 16, 18)
    lv.spot(14, 9, 0)
    lv.route("""
        note Onto the ferry; it carries the car over, and off it left into the bay.
        speed 3
        forward
        to -20 0
        to -12.5 0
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


def levels():
    return [level13(), level14(), level15(), level16()]
