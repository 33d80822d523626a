"""Touch Steering levels 5 to 10: a turn and a bay, reverse parking, an
S-bend between cones, a bay between parked cars, a road blocker and traffic
to wait for, each a little tighter than the one before."""
import math

from level_kit import Level


def offset_line(points, d):
    """The polyline `points` moved `d` metres to its right, corners mitred."""
    def normal(a, b):
        dx, dz = b[0] - a[0], b[1] - a[1]
        n = math.hypot(dx, dz)
        return dz / n, -dx / n
    out = []
    for i, p in enumerate(points):
        if i == 0:
            nx, nz = normal(points[0], points[1])
        elif i == len(points) - 1:
            nx, nz = normal(points[-2], points[-1])
        else:
            a, b = normal(points[i - 1], p), normal(p, points[i + 1])
            k = 1 + a[0] * b[0] + a[1] * b[1]
            nx, nz = (a[0] + b[0]) / k, (a[1] + b[1]) / k
        out.append((p[0] + nx * d, p[1] + nz * d))
    return out


def arc(cx, cz, radius, a0, a1, steps=3):
    """Route points on a circle round (cx, cz), from angle a0 to a1 in
    degrees (0 is +z, 90 is +x), both ends left out."""
    out = []
    for i in range(1, steps):
        a = math.radians(a0 + (a1 - a0) * i / steps)
        out.append(f"to {cx + radius * math.sin(a):.2f} {cz + radius * math.cos(a):.2f}")
    return "\n".join(out)


def winding_road(lv, points, width):
    """Asphalt along a polyline; each strip runs on past its corners by half
    the width so the bends have no bare wedges."""
    for i, (a, b) in enumerate(zip(points, points[1:])):
        dx, dz = b[0] - a[0], b[1] - a[1]
        n = math.hypot(dx, dz)
        ux, uz = dx / n * width / 2, dz / n * width / 2
        head = 0 if i == 0 else 1
        tail = 0 if i == len(points) - 2 else 1
        lv.road(a[0] - ux * head, a[1] - uz * head, b[0] + ux * tail, b[1] + uz * tail, width)


def corridor(lv, points, width, step=2.0):
    """Cones down both sides of a lane that follows `points`."""
    for side in (-1, 1):
        edge = offset_line(points, side * width / 2)
        for a, b in zip(edge, edge[1:]):
            lv.cones(a[0], a[1], b[0], b[1], step)


def walled_bay(lv, x, z, heading, inner=4.5, depth=3):
    """Barrier walls down both sides of a bay `inner` metres wide; `heading`
    is 0 or 90, the way its long side runs."""
    half = inner / 2 + 0.25
    for i in range(depth):
        along = (i - (depth - 1) / 2) * 2.1
        if heading == 0:
            lv.barrier(x - half, z + along, 90)
            lv.barrier(x + half, z + along, 90)
        else:
            lv.barrier(x + along, z - half, 0)
            lv.barrier(x + along, z + half, 0)


def level5():
    # Down the lane, right along the road through a chicane of barriers, then
    # sharp left into a narrow bay walled by barriers.
    lv = Level("SteeringLevel5", env=1, ground=0, forward=True)
    bay = 31
    lv.spawn(0, 28, 180)
    lv.road(0, 32, 0, -3.5, 7)
    lv.road(-3.5, 0, 36, 0, 7)
    lv.pad(bay, 9, 6, 10)
    lv.cones(-3.9, 30, -3.9, -3.9)
    lv.cones(-1.9, -3.9, 36, -3.9)
    lv.cones(3.9, 30, 3.9, 3.9)
    lv.cones(5.9, 3.9, bay - 2.5, 3.9)
    lv.cones(bay + 2.5, 3.9, 36, 3.9)
    lv.cones(36, 1.9, 36, -1.9)
    # The chicane: a wall out from each side in turn.
    lv.barrier(13, -2.65, 90)
    lv.barrier(13, -0.75, 90)
    lv.barrier(22, 2.65, 90)
    lv.barrier(22, 0.75, 90)
    walled_bay(lv, bay, 10, 0, inner=4.0)
    lv.barrier(bay, 12.9, 0)
    lv.spot(bay, 10, 0)
    lv.route(f"""
        note Down the lane, right along the road, left of the first wall and right of the second, then left into the bay.
        speed 3.5
        forward
        to 0 6
        to 1.5 1.8
        to 5 2.0
        to 14 2.0
        to 17.5 0
        to 21 -2
        to 26 -2
        {arc(26, 3, 5, 180, 90)}
        to {bay} 3
        to {bay} 10
        park
    """)
    return lv


def level6():
    # Up the lane, right along the road past the bay, then back into it tail first.
    lv = Level("SteeringLevel6", env=2, ground=1, forward=False)
    lv.spawn(-20, -16, 0)
    lv.road(-20, -20, -20, 3.5, 7)
    lv.road(-23.5, 0, 22, 0, 7)
    lv.cones(-23.9, -18, -23.9, 3.9)
    lv.cones(-16.1, -18, -16.1, -3.9)
    lv.cones(-21.9, 3.9, 22, 3.9)
    lv.cones(-14.1, -3.9, 5.1, -3.9)
    lv.cones(10.9, -3.9, 22, -3.9)
    lv.cones(22, 1.9, 22, -1.9)
    walled_bay(lv, 8, -9, 0)
    lv.barrier(8, -12.3, 0)
    lv.spot(8, -9, 0)
    lv.route("""
        note Up the lane, right along the road past the bay, then back into it.
        speed 4
        forward
        to -20 -4
        to -18.5 -1
        to -15 0
        to 16 0
        reverse
        speed 2
        lookahead 3
        to 13.5 0
        to 9.7 -1.8
        to 8 -5.5
        to 8 -9
        park
    """)
    return lv


def level7():
    # Through an S-bend between cones, past the bay on the right, then back into it.
    lv = Level("SteeringLevel7", env=1, ground=2, forward=False)
    lane = [(0, -34), (0, -22), (6, -13), (6, -7), (-1, 2), (-1, 9)]
    lv.spawn(0, -30, 0)
    winding_road(lv, lane, 5.5)
    lv.pad(4, 16, 16, 14)
    corridor(lv, lane, 5.5)
    lv.cones(-3.75, 11, -3.75, 24)
    lv.cones(-1.75, 24, 12.3, 24)
    lv.cones(12.3, 22, 12.3, 9)
    lv.cones(3.75, 9, 10.3, 9)
    walled_bay(lv, 8, 13, 90)
    lv.barrier(11.4, 13, 90)
    lv.spot(8, 13, -90)
    lv.route("""
        note Through the S between the cones, on past the bay, then back into it.
        speed 3.5
        forward
        to 0 -22
        to 6 -13
        to 6 -7
        to -1 2
        to -1 9
        to -1 21
        reverse
        speed 2
        lookahead 2
        to -1 18.5
        to 0.3 14.8
        to 3.5 13
        to 8 13
        park
    """)
    return lv


def parked_row(lv, a, b, yaw, gaps=(), pitch=3.1):
    """Parked cars side by side from point a to point b, leaving out the
    bays whose middles are listed in `gaps`."""
    n = max(1, round(math.hypot(b[0] - a[0], b[1] - a[1]) / pitch))
    for i in range(n + 1):
        x, z = a[0] + (b[0] - a[0]) * i / n, a[1] + (b[1] - a[1]) * i / n
        if all(math.hypot(x - g[0], z - g[1]) > 0.5 for g in gaps):
            lv.parked(x, z, yaw)


def level8():
    # Down the lane, left into the car park's aisle, past the free bay and back into it.
    lv = Level("SteeringLevel8", env=2, ground=0, forward=False)
    row = 7.0  # middle of each row of parked cars from the aisle's middle
    edge = row - 1.7
    lv.spawn(-20, 17, 180)
    lv.road(-20, 22, -20, edge, 7)
    lv.pad(-1.5, 0, 43, 2 * row + 9)
    lv.cones(-23.9, 21, -23.9, -edge)
    lv.cones(-16.1, 21, -16.1, edge)
    lv.cones(-21.9, 21, -18.1, 21)
    lv.cones(-21.9, -edge, -17.5, -edge)
    lv.cones(-14.1, edge, -17.5, edge)
    parked_row(lv, (-15.7, -row), (12.2, -row), 0, gaps=[(6, -row)])
    parked_row(lv, (-12.6, row), (12.2, row), 180)
    lv.cones(18, 5, 18, -5)
    lv.spot(6, -row, 0)
    lv.route(f"""
        note Down the lane, left into the aisle, on past the free bay, then back into it between the cars.
        speed 3.5
        forward
        to -20 4
        to -18.5 2.7
        to -15 2.5
        to 13.5 2.5
        reverse
        speed 1.5
        lookahead 1.5
        to 11.5 2.5
        {arc(11.5, -3, 5.5, 0, -90)}
        to 6 -3
        to 6 {-row}
        park
    """)
    return lv


def level9():
    # Up the lane over the road blocker when it is down, right along the road
    # and back into the gap between the parked cars.
    lv = Level("SteeringLevel9", env=1, ground=1, forward=False)
    gate, road = -9, 4  # the blocker's line and the middle of the road
    bay = road - 7.8
    lv.spawn(0, -21, 0)
    lv.road(0, -25, 0, road + 3.5, 6)
    lv.road(-3, road, 22, road, 7)
    lv.cones(-3, -23, -3, gate - 1)
    lv.cones(3, -23, 3, gate - 1)
    lv.cones(-3, gate + 1, -3, road - 4)
    lv.cones(3, gate + 1, 3, road - 5)
    lv.barrier(-3.5, gate, 0)
    lv.barrier(3.5, gate, 0)
    lv.blocker(0, gate, 0)
    lv.cones(-5, road - 4, -5, road + 4.9)
    lv.cones(-3, road + 4.9, 22, road + 4.9)
    lv.cones(22, road + 3, 22, bay - 3.6)
    parked_row(lv, (5, bay), (17, bay), 0, gaps=[(11, bay)], pitch=3.0)
    lv.cones(8, bay - 3.6, 20, bay - 3.6)
    lv.spot(11, bay, 0)
    lv.route(f"""
        note Up the lane to the road blocker and wait for it to sink, over it, right along the road past the gap, then back into it.
        speed 3
        forward
        to 0 {gate - 3.5}
        stop
        blocker 0 -9
        to 0 {road - 2}
        to 1.5 {road + 1.5}
        to 5 {road + 2.5}
        to 18 {road + 2.5}
        reverse
        speed 1.8
        lookahead 1.5
        to 16.5 {road + 2.5}
        {arc(16.5, road - 3, 5.5, 0, -90)}
        to 11 {road - 3}
        to 11 {bay}
        park
    """)
    return lv


def through_traffic(lv, kind, x, z0, z1, start_z=None, start_zone=None):
    """A traffic car driving straight down the road from z0 to z1 and round
    again from z0 for ever, first seen at start_z on its way (z0 if not
    given); with a start zone it waits there until the player drives in."""
    lv.traffic_car(kind, [(x, z0), (x, (z0 + z1) / 2), (x, z1)], loop=True, start_zone=start_zone,
                   start=None if start_z is None else (x, start_z))


def level10():
    # Along the side road to the main road, wait for the traffic to pass,
    # across, left into the car park and back into the free bay.
    lv = Level("SteeringLevel10", env=2, ground=2, forward=False)
    bay = 8  # the free bay's line across the aisle
    lv.spawn(-17, -4, 90)
    lv.road(-21, -4, -3.5, -4, 6)
    lv.road(0, -70, 0, 70, 7)
    lv.road(3.5, -4, 19.5, -4, 6)
    lv.pad(16, bay, 16, 2 * bay + 12)
    through_traffic(lv, "sedan", 1.75, -60, 60, -30)
    # The van waits at the junction and pulls out as the player comes up the side road.
    through_traffic(lv, "van", -1.75, 11, -60, start_zone=(-12, -4, 90))
    lv.cones(-22, -1, -5, -1)
    lv.cones(-22, -7, -5, -7)
    lv.cones(-22, -1, -22, -7)
    lv.cones(5, -1, 11, -1)
    lv.cones(5, -7, 21, -7)
    lv.cones(5, 1, 5, bay + 12)
    lv.cones(7, bay + 12, 25, bay + 12)
    lv.cones(25, bay + 10, 25, -5)
    parked_row(lv, (9, bay - 6), (9, bay + 9), 90, gaps=[(9, bay)], pitch=3.0)
    parked_row(lv, (23, bay - 7), (23, bay + 8.5), -90)
    lv.spot(9, bay, 90)
    lv.route(f"""
        note Along the side road to the main road and wait there for the van to pass.
        speed 3.5
        forward
        to -7 -4
        stop
        pause 2
        note Across, left into the car park, on past the free bay, then back into it.
        to 12 -4
        to 16.5 -2
        to 18.5 2
        to 18.5 {bay + 7.5}
        reverse
        speed 1.8
        lookahead 1.5
        to 18.5 {bay + 5.5}
        {arc(13, bay + 5.5, 5.5, 90, 180)}
        to 13 {bay}
        to 9 {bay}
        park
    """)
    return lv


def without_doubled_cones(lv):
    """Rows of cones that meet share their end cone: keep one of each pair."""
    kept = []
    for p in lv.props:
        if "Cone" in p["name"] and any("Cone" in k["name"] and math.hypot(
                p["position"][0] - k["position"][0], p["position"][2] - k["position"][2]) < 0.45 for k in kept):
            continue
        kept.append(p)
    lv.props = kept
    return lv


def levels():
    return [without_doubled_cones(lv) for lv in (level5(), level6(), level7(), level8(), level9(), level10())]
