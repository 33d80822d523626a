"""Touch Steering levels 11 to 15, the hardest of the mode: a parallel
parking, a bay behind crossing traffic, a road blocker before a reverse, a
ferry ride, and a last level that asks for all of them."""
import math

from level_kit import Level, r


def traffic(lv, kind, points, start_zone=None, start=None):
    """A looping traffic car whose reset point faces along its first leg, so
    it comes back on its lane instead of swinging out of it. `start` puts
    the car somewhere along its first leg at the level's start."""
    lv.traffic_car(kind, points, loop=True, start_zone=start_zone)
    car = lv.traffic[-1]
    name = car["name"]
    if start:
        car["position"] = r([start[0], 0.1, start[1]])
    (x0, z0), (x1, z1) = points[0], points[1]
    reset = next(o for o in lv.objects if o["name"] == f"{name}Reset")
    reset["rotation"] = r([0, math.degrees(math.atan2(x1 - x0, z1 - z0)), 0])


def level_11():
    """Parallel parking: out of a side street, round road works, then back
    into the one gap in a row of parked cars."""
    lv = Level("SteeringLevel11", env=2, ground=0, window=10)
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
    lv = Level("SteeringLevel12", env=1, ground=2, forward=False)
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
        traffic(lv, "sedan", [(-55, -12), (0, -12), (55, -12)], start=(x, -12))
    for x in (55, 0):
        traffic(lv, "van", [(55, -8), (0, -8), (-55, -8)], start=(x, -8))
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
    lv = Level("SteeringLevel13", env=2, ground=2, forward=False)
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
    lv.route("""
        note Stop short of each blocker until it has sunk.
        speed 4
        forward
        to 27 0
        pause 5
        to 16.8 0
        pause 0.6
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


def levels():
    return [level_11(), level_12(), level_13()]
