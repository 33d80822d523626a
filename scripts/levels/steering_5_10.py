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


def corridor(lv, points, width, step=2.0):
    """Cones down both sides of a lane that follows `points`."""
    for side in (-1, 1):
        edge = offset_line(points, side * width / 2)
        for a, b in zip(edge, edge[1:]):
            lv.cones(a[0], a[1], b[0], b[1], step)


def walled_bay(lv, x, z, heading, inner=4.5, depth=3):
    """Barrier walls down both sides of a bay and one across its far end.
    `heading` is 0 or 90, the way the bay's long side runs; the far end lies
    on the +z (or +x) side for 0 (or 90) when `end` is positive."""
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
    # Down the lane, right along the road and left again into a bay walled by barriers.
    lv = Level("SteeringLevel5", env=1, ground=0, forward=True)
    lv.spawn(0, 28, 180)
    lv.road(0, 32, 0, -3.5, 7)
    lv.road(-3.5, 0, 22, 0, 7)
    lv.pad(17, 9, 6.5, 10)
    lv.cones(-3.9, 30, -3.9, -3.9)
    lv.cones(-1.9, -3.9, 22, -3.9)
    lv.cones(3.9, 30, 3.9, 3.9)
    lv.cones(5.9, 3.9, 13.9, 3.9)
    lv.cones(20.1, 3.9, 22, 3.9)
    lv.cones(22, 1.9, 22, -1.9)
    walled_bay(lv, 17, 10, 0)
    lv.barrier(17, 12.9, 0)
    lv.spot(17, 10, 0)
    lv.route("""
        note Down the lane, right along the road, then left into the bay between the barriers.
        speed 4
        forward
        to 0 6
        to 1.5 1.0
        to 6 0
        to 11 0
        to 15.6 2.4
        to 17 6
        to 17 10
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
    for a, b in zip(lane, lane[1:]):
        lv.road(a[0], a[1], b[0], b[1], 5.5)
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
        lookahead 3
        to -1 18.5
        to 0.3 14.8
        to 3.5 13
        to 8 13
        park
    """)
    return lv


def parked_row(lv, x0, x1, z, yaw, gaps=(), pitch=3.1):
    """A row of parked cars side by side from x0 to x1, leaving out the bays
    whose middle is listed in `gaps`."""
    n = round((x1 - x0) / pitch)
    for i in range(n + 1):
        x = x0 + i * pitch
        if all(abs(x - g) > 0.5 for g in gaps):
            lv.parked(x, z, yaw)


def level8():
    # Down the lane, left into the car park's aisle, past the free bay and back into it.
    lv = Level("SteeringLevel8", env=2, ground=0, forward=False)
    row = 7.0  # middle of each row of parked cars from the aisle's middle
    edge = row - 1.7
    lv.spawn(-20, 22, 180)
    lv.road(-20, 26, -20, edge, 7)
    lv.pad(-1.5, 0, 43, 2 * row + 9)
    lv.cones(-23.9, 24, -23.9, -edge)
    lv.cones(-16.1, 24, -16.1, edge)
    lv.cones(-21.9, -edge, -17.5, -edge)
    lv.cones(-14.1, edge, -17.5, edge)
    parked_row(lv, -15.7, 12.2, -row, 0, gaps=[6])
    parked_row(lv, -12.6, 12.2, row, 180)
    lv.cones(18, 5, 18, -5)
    lv.spot(6, -row, 0)
    lv.route(f"""
        note Down the lane, left into the aisle, on past the free bay, then back into it between the cars.
        speed 3.5
        forward
        to -20 4
        to -18.5 2.7
        to -15 2.5
        to 15 2.5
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


def levels():
    return [level5(), level6(), level7(), level8()]
