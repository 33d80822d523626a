"""Challenge levels 5 to 10: tight lanes of barriers, mud beside the track,
bays between parked cars, spinners, a traffic crossing and a three-point turn.
Every one of them needs the gear lever at least once."""
import math

from level_kit import Level


def wall(lv, x0, z0, x1, z1):
    """Barriers end to end from one point to the other (each is 2 m long)."""
    dx, dz = x1 - x0, z1 - z0
    length = math.hypot(dx, dz)
    n = max(1, round(length / 2.0))
    # The barrier's length lies along its own x axis.
    yaw = math.degrees(math.atan2(-dz, dx))
    for i in range(n):
        t = (i + 0.5) / n
        lv.barrier(x0 + dx * t, z0 + dz * t, yaw)


def s_curve(x0, z0, x1, z1, n=8):
    """Route points from one point to another along two equal arcs, a
    sideways step that starts and ends parallel to the x axis."""
    hx, hz = (x1 - x0) / 2, (z1 - z0) / 2
    radius = (hx * hx + hz * hz) / (2 * abs(hz))
    turn = math.asin(abs(hx) / radius)
    sx, sz = math.copysign(1, hx), math.copysign(1, hz)
    lines = []
    for i in range(1, n + 1):
        t = i / n
        if t <= 0.5:
            a = turn * t * 2
            x, z = x0 + sx * radius * math.sin(a), z0 + sz * radius * (1 - math.cos(a))
        else:
            a = turn * (1 - t) * 2
            x, z = x1 - sx * radius * math.sin(a), z1 - sz * radius * (1 - math.cos(a))
        lines.append(f"to {round(x, 2)} {round(z, 2)}")
    return "\n        ".join(lines)


def level5():
    # Up a walled lane with two pinches to its dead end, then back into the
    # bay on the right: the gear lever is the way in.
    lv = Level("ChallengeLevel5", env=1, ground=0, forward=False)
    w = 2.95  # lane walls' middles; the inside faces are 0.25 nearer
    lv.spawn(0, -30, 0)
    lv.spot(7.4, 0, -90)
    lv.road(0, -34, 0, 11, 2 * w)
    lv.road(w, 0, 11, 0, 4.6)
    wall(lv, -w, -34, -w, 11)
    wall(lv, w, -34, w, -2.4)
    wall(lv, w, 2.4, w, 11)
    wall(lv, -w, 11.25, w, 11.25)
    wall(lv, -w, -34.25, w, -34.25)
    # The bay: two side walls and a back wall.
    wall(lv, w, -2.4, w + 8, -2.4)
    wall(lv, w, 2.4, w + 8, 2.4)
    wall(lv, w + 8.25, -2.4, w + 8.25, 2.4)
    # Pinches: a barrier standing off each wall in turn.
    lv.barrier(-w + 1.05, -17, 90)
    lv.barrier(w - 1.05, -9, 90)
    lv.camera(-9, 12, -40, 2, -6)
    lv.route("""
        note Up the lane right of the first pinch and left of the second, past the bay to the dead end.
        speed 3
        forward
        to 0.7 -20
        to 0.7 -17
        to -0.7 -12
        to -0.7 -9
        to 0 -5
        to 0 8.5
        reverse
        note Back into the bay on the right, the nose swinging out over the lane.
        speed 1.8
        to 0 6.5
        to 0.5 4.2
        to 1.6 2.2
        to 3.2 0.7
        to 4.8 0.1
        to 7.4 0
        park
    """)
    return lv


def level6():
    # A track between mud patches that reach in from each side in turn, a
    # walled lane with two pinches, and a T at its top. The spot in the left
    # arm takes the car tail first: nose into the right arm, then straight
    # back across.
    lv = Level("ChallengeLevel6", env=2, ground=0, forward=False)
    lv.spawn(0, -44, 0)
    lv.spot(-8, 2.6, 90)
    lv.road(0, -48, 0, -16, 5.2)
    # Mud beside the track, and the two tongues that squeeze the way.
    lv.mud(-5.1, -30, 5, 24)
    lv.mud(5.1, -30, 5, 24)
    lv.mud(-1.45, -34, 2.3, 4)
    lv.mud(1.45, -23, 2.3, 4)
    wall(lv, -2.6, -48.25, 2.6, -48.25)
    # The walled lane and the T.
    w = 2.4
    b = 5.2  # the T's width between its walls' faces
    lv.road(0, -16, 0, b, 2 * w)
    lv.road(-12, b / 2, 11, b / 2, b)
    wall(lv, -w, -16, -w, -0.25)
    wall(lv, w, -16, w, -0.25)
    wall(lv, -12, -0.25, -w, -0.25)
    wall(lv, w, -0.25, 10.5, -0.25)
    wall(lv, -12, b + 0.25, 10.5, b + 0.25)
    wall(lv, -12.25, -0.25, -12.25, b + 0.25)
    wall(lv, 10.75, -0.25, 10.75, b + 0.25)
    lv.barrier(-w + 1.05, -11, 90)
    lv.barrier(w - 1.05, -5, 90)
    lv.camera(-8, 13, -56, 0, -14)
    lv.route("""
        note Between the mud tongues: right of the first, left of the second, through the pinches,
        note then nose into the right arm, hugging the left wall round the corner.
        speed 3
        forward
        to 1.15 -38
        to 1.15 -31
        to -1.15 -26
        to -1.15 -19
        to 0.6 -11
        to -0.9 -5
        to -0.9 -1.2
        to -0.5 0.8
        to 0.6 2.0
        to 2.4 2.6
        to 6 2.6
        reverse
        note Straight back across the T into the left arm.
        speed 2.5
        to 2 2.6
        to -8 2.6
        park
    """)
    return lv


def level7():
    # A lane of spinners to weave through, then a car park: back into the one
    # gap in the row of parked cars.
    lv = Level("ChallengeLevel7", env=1, ground=1, forward=False)
    lv.spawn(-41, -10, 90)
    lv.spot(5.8, 4, -90)
    # The lane in, walled, with its spinners left and right of the middle.
    wall(lv, -46, -13, -4, -13)
    wall(lv, -46, -7, -8.25, -7)
    wall(lv, -46.25, -13, -46.25, -7)
    lv.spinner(-35, -10.6)
    lv.spinner(-28, -9.4)
    lv.spinner(-21, -10.6)
    lv.spinner(-14, -9.4)
    lv.spinner(-7, -10.6)
    # The car park: parked cars along both sides of the aisle.
    for z in (-5.15, -1.85, 1.45, 6.55, 9.85):
        lv.parked(5.8, z, 90)
    for z in (-1.85, 1.45, 4.75, 8.05):
        lv.parked(-5.8, z, -90)
    wall(lv, -4, -13, 9, -13)
    wall(lv, 9.25, -13, 9.25, 16)
    wall(lv, -8.25, -7, -8.25, 16)
    wall(lv, -8.25, 16.25, 9.25, 16.25)
    lv.camera(-49, 14, -22, -12, -3)
    lv.route("""
        note Weaving between the spinners, left of the first, then up the aisle past the gap.
        speed 3
        forward
        to -39 -9.8
        to -36.5 -8.9
        to -33.5 -8.9
        to -32 -10.2
        to -29.5 -11.1
        to -26.5 -11.1
        to -24.5 -9.8
        to -22.5 -8.9
        to -19.5 -8.9
        to -15.5 -11.1
        to -12.5 -11.1
        to -8.5 -8.9
        to -5.5 -8.9
        to -2.5 -7.6
        to -0.6 -5.5
        to 0 -2
        to 0 12
        reverse
        note Back into the gap, the nose swinging out across the aisle.
        speed 1.8
        to 0 10.6
        to 0.4 8.7
        to 1.4 6.8
        to 2.9 5.2
        to 4.4 4.3
        to 5.8 4.1
        park
    """)
    return lv


def level8():
    # Across a road with traffic both ways, through a pinched lane, then
    # reverse in between two parked cars along the kerb.
    lv = Level("ChallengeLevel8", env=2, ground=2, forward=False)
    lv.spawn(-40, 0, 90)
    lv.spot(11.1, -3.6, 90)
    # The lane up to the road.
    lv.road(-44, 0, -23.5, 0, 5.2)
    lv.road(-16.5, 0, 0, 0, 5.2)
    lv.pad(14, -1.45, 28, 7.6)
    wall(lv, -44, 2.6, -24, 2.6)
    wall(lv, -44, -2.6, -24, -2.6)
    wall(lv, -44.25, -2.6, -44.25, 2.6)
    lv.barrier(-32, 2.6 - 1.05, 0)
    # The road, a lane each way; its cars set off when the player does.
    lv.road(-20, -70, -20, 70, 7)
    lv.traffic_car("van", [(-18.25, -52), (-18.25, 0), (-18.25, 60)], start_zone=(-37, 0, 90))
    lv.traffic_car("sedan", [(-21.75, 76), (-21.75, 0), (-21.75, -60)], start_zone=(-36, 0, 90))
    # The lane beyond it, pinched on each side in turn.
    wall(lv, -16, 2.6, 0, 2.6)
    wall(lv, -16, -2.6, 0, -2.6)
    lv.barrier(-10, -2.6 + 1.05, 0)
    lv.barrier(-4, 2.6 - 1.05, 0)
    # The kerb with its parked cars, and the long gap between two of them.
    wall(lv, 0, 2.6, 28, 2.6)
    wall(lv, 0, -2.6, 0, -5.5)
    wall(lv, 0, -5.5, 28, -5.5)
    wall(lv, 28.25, -5.5, 28.25, 2.6)
    lv.parked(3.6, -3.6, 90)
    lv.parked(19.0, -3.6, 90)
    lv.parked(24.4, -3.6, -90)
    lv.camera(-48, 14, -12, -14, 0)
    lv.route(f"""
        note Up to the road, right of the pinch, and wait there for both cars to pass.
        speed 3
        forward
        to -36 0
        to -34 -0.7
        to -30 -0.7
        to -27 0
        to -26.5 0
        pause 3
        note Across, round the pinches and along past the gap.
        to -13 0
        to -10 0.7
        to -7 0
        to -4 -0.7
        to -1 -0.4
        to 4 -1.25
        to 23 -1.25
        reverse
        note Tail first into the gap: in towards the kerb, then straighten up.
        speed 1.5
        {s_curve(20.0, -1.25, 11.6, -3.1)}
        to 10.4 -3.2
        park
    """)
    return lv


def level9():
    # The spot is right behind the start, and the lane is too narrow to turn
    # in: out to the dead end past the pinches and the spinner, back into the
    # pocket there, out the other way and all the way back.
    lv = Level("ChallengeLevel9", env=1, ground=2, forward=True)
    w = 2.95
    p = 1.0  # the pocket's middle along the lane
    lv.spawn(-32, 0, 90)
    lv.spot(-40, 0, -90)
    lv.road(-43.5, 0, p + 11, 0, 2 * w)
    lv.road(p, -w, p, -11, 4.6)
    wall(lv, -43.5, w, p + 11, w)
    wall(lv, -43.5, -w, p - 2.4, -w)
    wall(lv, p + 2.4, -w, p + 11, -w)
    wall(lv, -43.75, -w, -43.75, w)
    wall(lv, p + 11.25, -w, p + 11.25, w)
    wall(lv, p - 2.4, -w, p - 2.4, -11)
    wall(lv, p + 2.4, -w, p + 2.4, -11)
    wall(lv, p - 2.4, -11.25, p + 2.4, -11.25)
    lv.barrier(-24, w - 1.05, 0)
    lv.barrier(-17, -w + 1.05, 0)
    lv.spinner(-10.5, 0.9)
    lv.camera(-54, 13, 9, -12, -2)
    lv.route(f"""
        note Away from the spot: right of the first pinch, left of the second, right of the spinner, to the dead end.
        speed 3.5
        forward
        to -30 0
        to -27 -0.75
        to -22 -0.75
        to -19 0.75
        to -15 0.75
        to -12.5 -0.6
        to -8 -0.6
        to {p + 8.5} 0
        reverse
        note Back into the pocket on the right.
        speed 1.8
        to {p + 6.5} 0
        to {p + 4.2} -0.5
        to {p + 2.2} -1.6
        to {p + 0.7} -3.2
        to {p + 0.1} -4.8
        to {p} -7.0
        forward
        note Out of the pocket turning left, and all the way back past the spinner and the pinches into the spot.
        speed 3.5
        to {p + 0.2} -5.2
        to {p - 0.2} -2.6
        to {p - 1.7} -0.9
        to {p - 3.7} -0.3
        to -8 -0.6
        to -12.5 -0.6
        to -15 0.75
        to -19 0.75
        to -22 -0.75
        to -27 -0.75
        to -30 0
        to -40 0
        park
    """)
    return lv


def level10():
    # Everything at once: the mud track, a road with traffic both ways, a
    # pinched lane and a car park whose aisle has mud along its far side,
    # right where the nose swings out while backing into the gap.
    lv = Level("ChallengeLevel10", env=2, ground=0, forward=False)
    lv.spawn(0, -50, 0)
    lv.spot(5.8, 18, -90)
    lv.road(0, -54, 0, -23.5, 5.2)
    lv.mud(-5.1, -38, 5, 20)
    lv.mud(5.1, -38, 5, 20)
    lv.mud(-1.45, -42, 2.3, 4)
    lv.mud(1.45, -31, 2.3, 4)
    wall(lv, -2.6, -54.25, 2.6, -54.25)
    # The road.
    lv.road(-75, -20, 75, -20, 7)
    lv.traffic_car("van", [(-62, -21.75), (0, -21.75), (62, -21.75)], start_zone=(0, -46, 0))
    lv.traffic_car("sedan", [(66, -18.25), (0, -18.25), (-62, -18.25)], start_zone=(0, -45, 0))
    # The pinched lane.
    w = 2.4
    lv.road(0, -16.5, 0, 9, 2 * w)
    wall(lv, -w, -15, -w, 9)
    wall(lv, w, -15, w, 9)
    lv.barrier(-w + 1.05, -10, 90)
    lv.barrier(w - 1.05, -3, 90)
    lv.spinner(-0.9, 3.5)
    # The car park.
    lv.pad(0.5, 19, 17, 20)
    for z in (8.1, 11.4, 14.7, 21.3, 24.6):
        lv.parked(5.8, z, 90)
    lv.mud(-3.8, 19, 2.4, 16)
    wall(lv, -w, 9, -5.25, 9)
    wall(lv, w, 9, 3.6, 9)
    wall(lv, -5.25, 9, -5.25, 29)
    wall(lv, 9.25, 6.5, 9.25, 29)
    wall(lv, 3.6, 6.5, 9.25, 6.5)
    wall(lv, -5.25, 29.25, 9.25, 29.25)
    lv.camera(-10, 16, -62, 0, -20)
    lv.route("""
        note Between the mud tongues to the road, and wait there for both cars to pass.
        speed 3
        forward
        to 1.15 -46
        to 1.15 -39
        to -1.15 -34
        to -1.15 -27
        to -1.15 -26.5
        pause 3
        note Across, right of the first pinch, left of the second, right of the spinner, up the aisle past the gap.
        to -1.15 -16
        to 0.6 -13
        to 0.6 -10
        to -0.6 -5
        to -0.6 -1
        to 0.6 2
        to 0.6 5
        to 0 9
        to 0 26
        reverse
        note Back into the gap; the nose swings out towards the mud.
        speed 1.8
        to 0 24.6
        to 0.4 22.7
        to 1.4 20.8
        to 2.9 19.2
        to 4.4 18.3
        to 5.8 18.1
        park
    """)
    return lv


def levels():
    return [level5(), level6(), level7(), level8(), level9(), level10()]
