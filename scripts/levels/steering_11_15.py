"""Touch Steering levels 11 to 15, the hardest of the mode: a parallel
parking, a bay behind crossing traffic, a road blocker before a reverse, a
ferry ride, and a last level that asks for all of them."""
import math

from level_kit import GROUND, Level, r

FERRY_RIDE = 16.4  # metres the ferry carries the car, in its 5-second ride


class SpotLevel(Level):
    """A level whose spot follows the game's way of posing it: the spot faces
    the way into it, so a bay that is backed into faces against the parked
    car, with its closed end ahead. `arrow` (x, z, yaw) moves the ground
    arrow, where it would lie under a parked car beside a kerbside gap."""

    def __init__(self, name, arrow=None, **kw):
        super().__init__(name, **kw)
        self.arrow = arrow

    def scene(self):
        s = super().scene()
        objects = s["objects"]
        if not self.forward_parking:
            spot = next(o for o in objects if o["name"] == "ParkingSpot")
            spot["rotation"] = r([0, self.spot_pose[2] + 180, 0])
            lines = next(c for c in spot["children"] if c["name"] == "Lines")
            end = lines["components"][0]["parts"][2]["position"]
            end[2] = -end[2]
        if self.arrow:
            x, z, yaw = self.arrow
            arrow = next(o for o in objects if o["name"] == "GroundArrow")
            arrow["position"] = r([x, 0, z])
            arrow["rotation"] = r([0, yaw, 0])
        return s


class RiverLevel(SpotLevel):
    """A level cut by a river running along z from x `river` to `river` +
    10, crossed by a ferry at z `ferry_z`: it waits on the near bank and
    carries a car that boards it over to the far one, where a zone hands the
    controls back."""

    def __init__(self, name, river, ferry_z, **kw):
        super().__init__(name, **kw)
        self.river = river
        self.ferry_z = ferry_z

    def ferry_start(self):
        return self.river - 3.3

    def scene(self):
        s = super().scene()
        objects = s["objects"]
        x0, x1 = self.river, self.river + 10
        mid = (x0 + x1) / 2
        i = next(i for i, o in enumerate(objects) if o["name"] == "Ground")
        ground = objects[i]
        ground["position"] = r([(-80 + x0) / 2, 0, 0])
        ground["scale"] = r([x0 + 80, 1, 160])
        material = GROUND[self.env][self.ground]
        bed = "forest_dirt" if self.env == 1 else "desert_rock"
        far = {"name": "FarBank", "tag": "Ground", "position": r([(x1 + 80) / 2, 0, 0]), "scale": r([80 - x1, 1, 160]),
               "components": [{"type": "MeshFilter", "mesh": "plane"},
                              {"type": "MeshRenderer", "materials": [material], "cast_shadows": False},
                              {"type": "BoxCollider", "size": [1, 1, 1], "center": [0, -0.5, 0], "friction": 1}]}
        water = {"name": "Water", "tag": "Road", "position": r([mid, -0.6, 0]), "scale": [10, 1, 160],
                 "components": [{"type": "MeshFilter", "mesh": "plane"},
                                {"type": "MeshRenderer", "materials": ["glass"], "cast_shadows": False}]}
        riverbed = {"name": "RiverBed", "tag": "Road", "position": r([mid, -3, 0]), "scale": [10, 1, 160],
                    "components": [{"type": "MeshFilter", "mesh": "plane"},
                                   {"type": "MeshRenderer", "materials": [bed], "cast_shadows": False},
                                   {"type": "BoxCollider", "size": [1, 1, 1], "center": [0, -0.5, 0]}]}
        fail = {"name": "River", "tag": "failed", "position": r([mid, -3, 0]),
                "components": [{"type": "BoxCollider", "is_trigger": True, "size": [10, 1.5, 160], "center": [0, 0.75, 0]},
                               {"type": "FailZoneMessage", "message": "Into the river. Try again!"}]}
        a, b = self.ferry_start(), self.ferry_start() + FERRY_RIDE
        z = self.ferry_z
        ferry = {"name": "Ferry", "prefab": "prefabs/world/ferry.json", "position": r([a, 0, z]), "rotation": [0, 90, 0],
                 "overrides": [{"type": "Animator", "values": {"states": [{"name": "cross", "keys": [
                     {"time": 0, "position": r([a, 0, z])}, {"time": 5, "position": r([b, 0, z])}]}]}}]}
        # The car's nose reaches this zone as the ferry lands.
        exit_zone = {"name": "FerryExit", "tag": "SliderExit", "position": r([b + 2.4, 0, z]),
                     "components": [{"type": "BoxCollider", "is_trigger": True, "size": [1, 2, 5], "center": [0, 1.0, 0]}]}
        objects[i + 1:i + 1] = [far, water, riverbed, fail, ferry, exit_zone]
        return s


def level_11():
    """Parallel parking: out of a side street, round road works, then back
    into the one gap in a row of parked cars."""
    lv = SpotLevel("SteeringLevel11", env=2, ground=1, window=10, arrow=(0, 0.6, 0))
    lv.spawn(-34, -22, 0)
    lv.road(-34, -26, -34, -4, 6)
    lv.road(-42, 0.5, 26, 0.5, 10)
    lv.cones(-37.4, -25, -37.4, -5.2, 2.5)
    lv.cones(-30.6, -25, -30.6, -5.2, 2.5)
    # The far side of the street, open at the side street, and the kerb
    # behind the parked row.
    lv.cones(-42, -4.9, -38, -4.9, 2)
    lv.cones(-30, -4.9, 24, -4.9, 2.5)
    lv.cones(-42, 6.6, 24, 6.6, 2.5)
    # The parked row; the gap at x 0 is the spot, 7.4 m between bumpers.
    for x in (-35.4, -29.5, -23.6, -17.6, -11.7, -5.8, 5.8, 11.6, 17.5):
        lv.parked(x, 4.3, 90)
    lv.spot(0, 4.3, 90)
    # Road works across the driving lane.
    lv.barrier(-22, -1.6, 90)
    lv.barrier(-22, -3.6, 90)
    lv.cones(-25, -4.4, -23, -0.6, 1.4)
    # Dead end.
    for z in (-3.5, -1.5, 0.5, 2.5):
        lv.barrier(23, z)
    lv.camera(-44, 13, -30, -16, 0)
    lv.route("""
        note Out of the side street, round the road works and along the parked row past the gap.
        speed 4
        forward
        to -34 -8
        to -31 -2
        to -28 -1.5
        to -25.5 1.2
        to -18 1.2
        to 7.5 1.2
        note Back into the gap, tail to the kerb, then forward to straighten up.
        reverse
        speed 1.5
        lookahead 4
        to 5.5 1.3
        to 2 4.0
        to 0 4.3
        to -1.2 4.3
        forward
        lookahead 2
        to 1 4.3
        to 1.5 4.3
        park
    """)
    return lv


def level_12():
    """Out onto a road with traffic both ways, along it and across the far
    lane into a car park, then back into a bay between parked cars."""
    lv = SpotLevel("SteeringLevel12", env=1, ground=2, forward=False)
    lv.spawn(-22, -32, 0)
    lv.road(-22, -36, -22, -14, 6)
    lv.road(-75, -10, 75, -10, 9)
    lv.pad(7, 8.5, 26, 27)
    # Kerbs of the main road, open where the side road and the car park meet it.
    lv.cones(-50, -14.9, -25.6, -14.9, 2.5)
    lv.cones(-18.4, -14.9, 50, -14.9, 2.5)
    lv.cones(-50, -5.1, 1.5, -5.1, 2.5)
    lv.cones(10.5, -5.1, 50, -5.1, 2.5)
    lv.cones(-25.6, -34, -25.6, -16.4, 2.5)
    lv.cones(-18.4, -34, -18.4, -16.4, 2.5)
    # Two cars a lane, half a loop apart.
    for x in (-55, 0):
        lv.traffic_car("sedan", [(-55, -12), (0, -12), (55, -12)], start=(x, -12))
    for x in (55, 0):
        lv.traffic_car("van", [(55, -8), (0, -8), (-55, -8)], start=(x, -8))
    # Bays on both sides of the aisle; the free one is the spot.
    for z in (2.6, 5.8, 12.2, 15.4, 18.6):
        lv.parked(12.8, z, 90)
    for z in (2.6, 5.8, 9, 12.2, 15.4, 18.6):
        lv.parked(-0.3, z, 90)
    lv.spot(12.8, 9, -90)
    for x in (3, 5, 7, 9):
        lv.barrier(x, 21.5)
    lv.camera(-32, 14, -40, 0, 0)
    lv.route("""
        note Wait at the end of the side road for a gap, then out into the near lane.
        speed 4
        forward
        to -22 -17
        pause 3.5
        speed 5
        to -21 -13.5
        to -17 -12
        to 1 -12
        note Across the far lane into the car park and up the aisle past the bay.
        to 5 -8
        to 6 -3
        to 6 8
        to 4.5 14.5
        note Back into the bay, tail first.
        reverse
        speed 1.5
        lookahead 2.5
        to 6.5 11
        to 8.5 9.3
        to 9.5 9
        to 14.5 9
        park
    """)
    return lv


def wall(lv, x0, z0, x1, z1):
    """A wall of barriers end to end from one point to the other."""
    n = max(1, round(math.hypot(x1 - x0, z1 - z0) / 2.0))
    yaw = math.degrees(math.atan2(z1 - z0, x1 - x0))
    for i in range(n):
        t = (i + 0.5) / n
        lv.barrier(x0 + (x1 - x0) * t, z0 + (z1 - z0) * t, -yaw)


def blocker(lv, x, z, yaw, late=0.0):
    """A road blocker whose cycle runs `late` seconds behind one that starts
    down: it starts that much further down and rises at 2 m/s."""
    lv.blocker(x, z, yaw)
    lv.objects[-1]["position"][1] = r(-0.7 - 2 * late)


def level_13():
    """Two road blockers out of step in a walled lane, then past the mouth
    of a walled alley and back down it."""
    lv = SpotLevel("SteeringLevel13", env=2, ground=2, forward=False)
    lv.spawn(34, 0, -90)
    lv.road(38, 0, 0, 0, 5)
    lv.pad(-10, 3, 24, 18)
    lv.road(-11, -6, -11, -16, 4.5)
    wall(lv, 38, 2.75, 0, 2.75)
    wall(lv, 38, -2.75, 0, -2.75)
    blocker(lv, 24, 0, 90)
    blocker(lv, 14, 0, 90, late=5.4)
    # The alley, and the yard's far side.
    wall(lv, -13.5, -6, -13.5, -16)
    wall(lv, -8.5, -6, -8.5, -16)
    wall(lv, -13.5, -16.3, -8.5, -16.3)
    wall(lv, -24, 12, -24, -6)
    lv.spot(-11, -12.5, 0)
    lv.camera(42, 18, -24, 2, -4)
    lv.route("""
        note Stop short of each blocker until it has sunk.
        speed 4
        forward
        to 27 0
        blocker 24 0
        to 16.8 0
        blocker 14 0
        note Through the yard past the alley, then back down it.
        to 0 0
        to -12 0
        to -17 1.5
        reverse
        speed 1.5
        lookahead 2.5
        to -13 -2
        to -11 -5
        to -11 -15
        park
    """)
    return lv


def level_14():
    """A chicane down to the ferry, the ride over the river, then back into
    a bay between parked cars on the far bank."""
    lv = RiverLevel("SteeringLevel14", river=-4, ferry_z=8, env=1, ground=0, forward=False)
    fx = lv.ferry_start()
    lv.spawn(-34, -14, 90)
    lv.road(-38, -14, -15, -14, 6)
    lv.road(-18, -17, -18, 11, 6)
    lv.road(-21, 8, fx - 3.2, 8, 6)
    lv.road(fx + FERRY_RIDE + 3.2, 8, 34, 8, 6)
    # Kerbs.
    lv.cones(-38, -17.4, -14.6, -17.4, 2.5)
    lv.cones(-38, -10.6, -21.4, -10.6, 2.5)
    lv.cones(-14.6, -15, -14.6, 4.6, 2.5)
    lv.cones(-21.4, -8, -21.4, 11.4, 2.5)
    lv.cones(-21.4, 11.4, fx - 3.3, 11.4, 2.5)
    lv.cones(-14.6, 4.6, fx - 3.3, 4.6, 2.5)
    # A chicane on the way up.
    lv.barrier(-19.5, -5, 0)
    lv.barrier(-16.5, 1, 0)
    # The far bank: a row of bays south of the road, one free.
    for x in (16.2, 19.1, 24.9, 27.8):
        lv.parked(x, 1.5, 0)
    lv.spot(22, 1.5, 0)
    wall(lv, 14, -1.6, 30, -1.6)
    lv.barrier(34.5, 8, 90)
    lv.route("""
        note Round the corner and through the chicane down to the ferry.
        speed 4
        forward
        to -22 -14
        to -18 -10
        to -16.6 -7
        to -16.6 -4
        to -19.3 0
        to -19.3 2
        to -17 7
        to -15 8
        to -13 8
        to {a} 8
        stop
        note The ride.
        pause 7
        note Off the ferry and past the free bay, then back into it.
        to {b} 8
        to 26 8
        to 28.8 9.4
        reverse
        speed 1.5
        lookahead 2.5
        to 24.5 6
        to 22 3.5
        to 22 -1
        park
    """.format(a=r(fx + 1.5), b=r(fx + FERRY_RIDE + 5)))
    return lv


def level_15():
    """All of it: across two-way traffic, a road blocker in a walled lane,
    the ferry, and a parallel parking on the far bank."""
    lv = RiverLevel("SteeringLevel15", river=6, ferry_z=0, env=2, ground=0, window=10, arrow=(36, -0.6, 0))
    fx = lv.ferry_start()
    lv.spawn(-40, -26, 90)
    lv.road(-44, -26, -28.5, -26, 6)
    lv.road(-24, -60, -24, 60, 9)
    lv.road(-19.5, -26, -9.5, -26, 6)
    lv.road(-12, -29, -12, -3, 5)
    lv.road(-14.5, 0, fx - 3.2, 0, 7)
    lv.road(16, -0.7, 62, -0.7, 10)
    # The main road's kerbs, open where the side road crosses it.
    lv.cones(-28.9, -50, -28.9, -29.5, 2.5)
    lv.cones(-28.9, -22.5, -28.9, 30, 2.5)
    lv.cones(-19.1, -50, -19.1, -29.5, 2.5)
    lv.cones(-19.1, -22.5, -19.1, 30, 2.5)
    # Placed to meet the player as it comes out of the start camera's
    # fly-in: the sedans run about 7.9 m/s, the vans 6.7 m/s.
    for z in (-68.4, -13.4):
        lv.traffic_car("sedan", [(-26, -55), (-26, 0), (-26, 55)], start=(-26, z))
    for z in (66.5, 11.5):
        lv.traffic_car("van", [(-22, 55), (-22, 0), (-22, -55)], start=(-22, z))
    # Over to the lane, up through the blocker, round to the ferry.
    lv.cones(-19.1, -29.4, -9, -29.4, 2.5)
    lv.cones(-19.1, -22.6, -14.8, -22.6, 2.1)
    wall(lv, -14.75, -20, -14.75, -6)
    wall(lv, -9.25, -20, -9.25, -6)
    blocker(lv, -12, -13, 0, late=1.7)
    lv.cones(-14.8, -4, -14.8, 3.4, 2.4)
    lv.cones(-14.8, 3.4, fx - 3.3, 3.4, 2.4)
    lv.cones(-9.2, -3.4, fx - 3.3, -3.4, 2.4)
    # The far bank's street: a parked row along the kerb with one gap.
    lv.cones(16.5, -6.1, 58, -6.1, 2.5)
    lv.cones(16.5, 5.4, 58, 5.4, 2.5)
    for x in (24.4, 30.2, 41.8, 47.6, 53.4):
        lv.parked(x, 3.1, 90)
    lv.spot(36, 3.1, 90)
    for z in (-5, -3, -1, 1, 3):
        lv.barrier(58.5, z, 90)
    lv.camera(-52, 26, -50, 0, -4)
    # Backing in: a shallow first swing keeps the flank off the front car's
    # corner, and the car stops 3.2 m short of the rear car's bumper, so the
    # longest cars, still angled, keep half a metre clear of both.
    lv.route("""
        note Wait at the main road for a gap in both lanes, then straight over.
        speed 4
        forward
        to -31.5 -26
        clear -24 -26 16
        speed 5
        to -16 -26
        note Up to the blocker and wait for it to sink.
        speed 4
        to -12.5 -23
        to -12 -18.6
        blocker -12 -13
        to -12 -5
        to -9 0
        to {a} 0
        stop
        note The ride.
        pause 7
        to {b} 0
        to 43.5 0
        note Back into the gap, then forward to straighten up.
        reverse
        speed 1.5
        lookahead 4
        to 41.5 0.1
        to 37.6 2.4
        to 36 3.1
        to 35.5 3.1
        forward
        lookahead 2
        to 37 3.1
        to 37.5 3.1
        park
    """.format(a=r(fx + 1.5), b=r(fx + FERRY_RIDE + 5)))
    return lv


def levels():
    return [level_11(), level_12(), level_13(), level_14(), level_15()]
