"""Challenge levels 11-15, the hardest of the mode.

Every level here asks for more than one way of driving: timing a road
blocker or traffic, backing out of a stall or turning round in a dead end,
and a reverse into a bay that leaves little room either side.
"""
import math

from level_kit import GROUND, Level

# A parked car beside a bay stands this far from the bay's middle; the
# parked car is 1.8 m wide, so the widest garage car has about 1.2 m a side.
BAY_PITCH = 3.1


def arc(cx, cz, radius, a0, a1, n=4):
    """Route points on a circle round (cx, cz), from angle a0 to a1 in
    degrees (0 is +z, 90 is +x), both ends included."""
    pts = []
    for i in range(n + 1):
        a = math.radians(a0 + (a1 - a0) * i / n)
        pts.append((cx + radius * math.sin(a), cz + radius * math.cos(a)))
    return pts


def to_lines(points):
    return "\n".join(f"to {x:.2f} {z:.2f}" for x, z in points)


def bay_row(lv, x, z_spot, yaw, gaps=2):
    """Parked cars side by side either side of the bay at z_spot, `gaps`
    on each side, facing `yaw`."""
    for i in range(1, gaps + 1):
        for side in (-1, 1):
            lv.parked(x, z_spot + side * i * BAY_PITCH, yaw)


def level11():
    """Back out of the stall, time the road blocker, then reverse into a
    bay between parked cars."""
    lv = Level("ChallengeLevel11", env=2, ground=1, forward=False, window=10, reverse_start=True)
    lv.spawn(-7.5, -40, -90)
    lv.spot(7.3, 0, -90)
    lv.road(0, -51, 0, 13, 9.4)
    lv.pad(-7.5, -40, 6, 6)
    lv.pad(7.5, 0, 6, 14)

    # The stall the car starts in, nose to a barrier.
    lv.parked(-7.5, -40 - BAY_PITCH, 90)
    lv.parked(-7.5, -40 + BAY_PITCH, 90)
    lv.barrier(-10.7, -40, 90)

    # Road edges: cones on the left but for the stall's mouth, on the right
    # up to the bays.
    lv.cones(-4.9, -51, -4.9, -44, 2.0)
    lv.cones(-4.9, -36, -4.9, 13, 2.5)
    lv.cones(4.9, -51, 4.9, -8, 2.5)
    lv.cones(-3, -51.5, 3, -51.5, 2.0)
    lv.cones(-3, 13.5, 3, 13.5, 2.0)
    lv.cones(4.9, 9, 4.9, 13, 2.0)

    # The road blocker, with barriers closing the road either side of it.
    lv.blocker(0, -22, 0)
    lv.barrier(3.6, -22, 0)
    lv.barrier(-3.6, -22, 0)

    # The bays: two parked cars either side of the spot, a wall behind.
    bay_row(lv, 7.3, 0, -90)
    for z in (-6, -4, -2, 0, 2, 4, 6):
        lv.barrier(10.7, z, 90)

    lv.camera(22, 18, 22, -2, -24)
    back_out = arc(-4, -46, 6, 0, 90, 4)
    back_in = arc(3.5, 6, 6, -90, -180, 4)
    lv.route(f"""
        note Back out of the stall and round to face up the road.
        speed 2
        reverse
        to -6 -40
        {to_lines(back_out)}
        forward
        note Up to the road blocker and wait for it to sink.
        speed 4
        to 2 -40
        to 0.5 -33
        to 0 -28
        stop
        blocker 0 -22
        note Through while it is down, then past the bays on the far side.
        to 0 -15
        to -2.5 -6
        to -2.5 9
        reverse
        note Back round into the bay.
        speed 2
        to -2.5 7
        {to_lines(back_in)}
        to 7.3 0
        park
    """)
    return lv


class RiverLevel(Level):
    """A level cut in two by a river running along z, from x = river[0] to
    river[1]: the near bank keeps the level's ground (the one the
    environment repaints), the far bank is a ground of its own, and the
    water fails the level."""

    def __init__(self, *args, river=(-14, -4), **kwargs):
        super().__init__(*args, **kwargs)
        self.river = river

    def scene(self):
        out = super().scene()
        x0, x1 = self.river
        ground = next(o for o in out["objects"] if o["name"] == "Ground")
        near = x0 + 80
        ground["position"] = [x0 - near / 2, 0, 0]
        ground["scale"] = [near, 1, 160]
        far = dict(ground, name="FarBank", position=[x1 + (80 - x1) / 2, 0, 0], scale=[80 - x1, 1, 160])
        far["components"] = [dict(c) for c in ground["components"]]
        far["components"][1] = dict(far["components"][1], materials=[GROUND[self.env][self.ground]])
        mid, width = (x0 + x1) / 2, x1 - x0
        bed = "forest_dirt" if self.env == 1 else "desert_rock"
        water = [
            {"name": "Water", "tag": "Road", "position": [mid, -0.6, 0], "scale": [width, 1, 160], "components": [
                {"type": "MeshFilter", "mesh": "plane"},
                {"type": "MeshRenderer", "materials": ["glass"], "cast_shadows": False}]},
            {"name": "RiverBed", "tag": "Road", "position": [mid, -3, 0], "scale": [width, 1, 160], "components": [
                {"type": "MeshFilter", "mesh": "plane"},
                {"type": "MeshRenderer", "materials": [bed], "cast_shadows": False},
                {"type": "BoxCollider", "size": [1, 1, 1], "center": [0, -0.5, 0]}]},
            {"name": "River", "tag": "failed", "position": [mid, -3, 0], "components": [
                {"type": "BoxCollider", "is_trigger": True, "size": [width, 1.5, 160], "center": [0, 0.75, 0]},
                {"type": "FailZoneMessage", "message": "Into the river. Try again!"}]}]
        at = out["objects"].index(ground) + 1
        out["objects"][at:at] = [far] + water
        return out


def ferry(lv, x_from, x_to, z, seconds, exit_x):
    """The ferry over the river along x, boarded on the near bank at x_from;
    it carries the car to x_to, where the exit zone at exit_x lets it go."""
    lv.objects.append({
        "name": "Ferry", "prefab": "prefabs/world/ferry.json", "position": [x_from, 0, z], "rotation": [0, 90, 0],
        "overrides": [{"type": "Animator", "values": {"states": [{"name": "cross", "keys": [
            {"time": 0, "position": [x_from, 0, z]}, {"time": seconds, "position": [x_to, 0, z]}]}]}}]})
    lv.objects.append({"name": "FerryExit", "tag": "SliderExit", "position": [exit_x, 0, z], "components": [
        {"type": "BoxCollider", "is_trigger": True, "size": [1, 2, 5], "center": [0, 1.0, 0]}]})


def level12():
    """Pull out from between two parked cars, through the chicane onto the
    ferry, and over the river back into a narrow walled garage."""
    lv = RiverLevel("ChallengeLevel12", env=1, ground=0, forward=False, window=10, reverse_start=True)
    kerb_z, car_x = -3.2, -38
    lv.spawn(car_x, kerb_z, 90)
    garage_x, garage_z = 5.5, 16
    lv.spot(garage_x, garage_z, 90)

    # The quay: the car starts parked at its kerb, nose to nose and tail to
    # tail with the cars either side.
    lv.road(-47.5, -0.8, -14, -0.8, 7.6)
    # The gap behind leaves room to back off at the first press of the gas.
    lv.parked(car_x - 7.1, kerb_z, 90)
    lv.parked(car_x + 6.4, kerb_z, 90)
    lv.parked(car_x + 11.3, kerb_z, 90)
    lv.cones(-47.5, 3.4, -22, 3.4, 2.4)
    lv.cones(-47.5, -4.9, -22, -4.9, 2.4)
    lv.cones(-48, -3.8, -48, 2.4, 2.0)
    # A chicane to the ramp, which the car must meet square.
    lv.barrier(-26, 2.2, 90)
    lv.barrier(-21.5, 2.9, 0)
    lv.barrier(-21.5, -2.9, 0)
    lv.barrier(-19.5, 3.4, 0)
    lv.barrier(-19.5, -3.4, 0)
    ferry(lv, -17.3, -0.9, 0, 5, 1.5)

    # The far bank: along from the landing, then left up a lane that has
    # the garage off its left side.
    lv.road(-4, 0, 19, 0, 6)
    lv.road(16, -3, 16, 28, 8)
    lv.pad(10, garage_z, 4, 8)
    lv.cones(2, 3.3, 10.5, 3.3, 2.1)
    lv.cones(2, -3.3, 20.5, -3.3, 2.5)
    lv.cones(20.5, -1, 20.5, 28, 2.5)
    lv.cones(11.6, 6, 11.6, 11.5, 2.5)
    lv.cones(11.6, 20.5, 11.6, 28, 2.5)
    lv.cones(13, 28.5, 19, 28.5, 2.0)
    for x in (3.5, 5.5, 7.5):
        lv.barrier(x, garage_z + 1.75, 0)
        lv.barrier(x, garage_z - 1.75, 0)
    lv.barrier(2.2, garage_z - 1, 90)
    lv.barrier(2.2, garage_z + 1, 90)

    lv.camera(-50, 16, -20, -8, 4)
    pull_out = arc(car_x - 1.3, 2.0, 5.2, 180, 135, 3)[1:] + [(car_x + 7, 0.4)]
    line, rad = 15, 6.5  # up the lane, and the turn back into the garage
    back_in = arc(line - rad, garage_z + rad, rad, 90, 180, 4)
    lv.route(f"""
        note Back up to the car behind, then pull out.
        speed 1
        reverse
        to {car_x - 1.3} {kerb_z}
        forward
        speed 1.5
        lookahead 1.5
        {to_lines(pull_out)}
        stop
        speed 2.5
        lookahead 2.5
        note Through the chicane and square onto the ferry.
        to -27 -1.3
        to -24 0
        to -16 0
        stop
        note The ride over the river.
        pause 6
        note Off the ferry, round the corner and up past the garage.
        speed 3.5
        to 10 0
        to {line} 5
        to {line} {garage_z + 9.5}
        reverse
        note Back round into the garage.
        speed 1.5
        lookahead 1.5
        {to_lines(back_in)}
        to {garage_x} {garage_z}
        park
    """)
    return lv


def s_curve(x0, z0, x1, z1, n=4):
    """Route points of two equal arcs from (x0, z0) to (x1, z1), leaving
    and arriving along x: the way a car slips sideways into a kerbside gap."""
    dx, dz = x1 - x0, z1 - z0
    # Two arcs of radius r turning through t: dx = 2 r sin t, dz = 2 r (1 - cos t).
    t = 2 * math.atan2(abs(dz), abs(dx))
    r = abs(dx) / (2 * math.sin(t))
    sx = 1 if dx > 0 else -1
    sz = 1 if dz > 0 else -1
    pts = []
    for i in range(1, n + 1):
        a = t * i / n
        pts.append((x0 + sx * r * math.sin(a), z0 + sz * r * (1 - math.cos(a))))
    for i in range(n - 1, -1, -1):
        a = t * i / n
        pts.append((x1 - sx * r * math.sin(a), z1 - sz * r * (1 - math.cos(a))))
    return pts


def level13():
    """Down a lane to a dead end, turn round in its hammerhead, then reverse
    into a gap between cars parked along the kerb."""
    lv = Level("ChallengeLevel13", env=2, ground=2, forward=False, window=10)
    gap_x, kerb_z = -12, 2.8
    gap = 8.6  # bumper to bumper; the longest garage car is 4.9 m
    kerb = 4.5
    lane_z = -0.3  # where the car drives back up the lane
    # The slip into the gap: two arcs over s_len metres, ending deep in the
    # gap, then forward to straighten up.
    s_len, deep, straighten = 10.5, 2.0, 1.0
    lv.spawn(-42, -0.6, 90)
    lv.spot(gap_x, kerb_z, -90)
    lv.road(-47, 0.6, 6, 0.6, 7.2)
    lv.road(8.75, -9.2, 8.75, 9.2, 5.5)

    # Cars along the kerb, with one gap left between them.
    for x in (-27.4, -22.6, gap_x - gap / 2 - 2.1, gap_x + gap / 2 + 2.1, -1.4):
        lv.parked(x, kerb_z, -90)
    lv.cones(-46.5, kerb, 5.8, kerb, 2.5)
    lv.cones(-46.5, -3.3, 5.8, -3.3, 2.5)
    lv.cones(-47, -2.2, -47, 3.4, 1.9)

    # The hammerhead: walls round its ends and its far side.
    for z in range(-8, 10, 2):
        lv.barrier(11.8, z, 90)
    for x in (7.2, 9.2, 10.8):
        lv.barrier(x, 9.6, 0)
        lv.barrier(x, -9.6, 0)
    for z in (5.4, 7.4, 8.8):
        lv.barrier(5.7, z, 90)
    for z in (-4.4, -6.4, -8.6):
        lv.barrier(5.7, z, 90)

    lv.camera(-52, 13, -12, -8, 2)
    turn_in = arc(3, 4.9, 5.5, 180, 90, 4)
    turn_out = arc(3.25, -5.5, 5.5, 90, 0, 4)
    slip = s_curve(gap_x + deep - s_len, lane_z, gap_x + deep, kerb_z)
    lv.route(f"""
        note Down the lane past the gap, into the hammerhead's left arm.
        speed 4
        forward
        to -30 -0.6
        to 0 -0.6
        speed 2.5
        {to_lines(turn_in)}
        to 8.75 6.4
        reverse
        note Straight back across into its right arm.
        to 8.75 -5.5
        forward
        note Out of the hammerhead and back up the lane past the gap.
        {to_lines(turn_out)}
        speed 4
        to -4 {lane_z}
        to {gap_x + deep - s_len:.2f} {lane_z}
        reverse
        note Back into the gap along the kerb.
        speed 1
        {to_lines(slip)}
        forward
        note Forward to straighten up in the gap.
        to {gap_x - straighten} {kerb_z}
        park
    """)
    return lv


def lane_traffic(lv, kind, x, z_from, z_to, at):
    """A traffic car looping along x = const from z_from to z_to, starting
    at z = at on the way; at the end it starts again from z_from."""
    step = 1 if z_to > z_from else -1
    # Waypoints every 20 m, from the start onwards, keep it on its lane.
    zs = [z for z in range(int(z_from), int(z_to) + step, 20 * step) if (z - at) * step > 3] + [z_to]
    lv.traffic_car(kind, [(x, z_from)] + [(x, z) for z in zs], start=(x, at))


def level14():
    """Back out of a bay, cross a road with traffic both ways, go up a side
    road, then backwards down a slalom lane into the spot at its far end."""
    lv = Level("ChallengeLevel14", env=1, ground=2, forward=False, window=10, reverse_start=True)
    bay_x, bay_z = -48, -13.6
    lv.spawn(bay_x, bay_z, 0)
    lv.road(-62, -20, -12, -20, 6)
    lv.pad(bay_x, bay_z, 10, 5)
    lv.parked(bay_x - BAY_PITCH, bay_z, 0)
    lv.parked(bay_x + BAY_PITCH, bay_z, 0)
    lv.barrier(bay_x, bay_z + 3.2, 0)

    # The road with traffic: one carriageway each way, a refuge between.
    lane_n, lane_s = -38, -26
    lv.road(lane_n, -75, lane_n, 75, 5)
    lv.road(lane_s, -75, lane_s, 75, 5)
    # None starts within two car lengths of the bay.
    for at in (-72, -28, 24):
        lane_traffic(lv, "van", lane_n, -72, 72, at)
    for at in (72, 24, -24):
        lane_traffic(lv, "sedan", lane_s, 72, -72, at)
    for x in (lane_n + 2.8, lane_s - 2.8):
        lv.cones(x, -60, x, -24, 3)
        lv.cones(x, -16, x, 60, 3)
    lv.cones(-62.5, -23, -62.5, -17, 2)
    lv.cones(-62, -23.3, -41, -23.3, 2.2)
    lv.cones(-62, -16.7, bay_x - 5.5, -16.7, 2.2)
    lv.cones(bay_x + 5.5, -16.7, -41, -16.7, 2.2)

    # The side road north, and the slalom lane off it to the east.
    lv.road(-10, -23, -10, 14, 6)
    lane_z, half = 4, 3.0
    # Four slalom gates 8 m apart; the way through swings 1 m each side.
    pitch, amp = 8.0, 1.0
    gates = [1 + pitch * i for i in range(4)]
    end_x = gates[-1] + 9
    lv.spot(end_x, lane_z, -90)
    lv.road(-7, lane_z, end_x + 3, lane_z, 2 * half)
    lv.cones(-23, -23.3, -6.8, -23.3, 2.3)
    lv.cones(-23, -16.7, -13.3, -16.7, 2.3)
    lv.cones(-13.3, -14, -13.3, 14, 2.5)
    lv.cones(-6.7, -20, -6.7, lane_z - half, 2.5)
    lv.cones(-6.7, lane_z + half, -6.7, 14, 2.4)
    lv.cones(-12, 14.5, -8, 14.5, 2)
    lv.cones(-5, lane_z - half - 0.2, end_x + 3, lane_z - half - 0.2, 2.6)
    lv.cones(-5, lane_z + half + 0.2, end_x + 3, lane_z + half + 0.2, 2.6)
    # The slalom: each barrier closes one side of the lane, by turns.
    slalom = []
    for i, x in enumerate(gates):
        side = -1 if i % 2 == 0 else 1
        lv.barrier(x, lane_z + side * (half - 1), 90)
        slalom += [(x - pitch / 2, lane_z), (x, lane_z - side * amp)]
    slalom += [(gates[-1] + pitch / 2, lane_z), (end_x, lane_z)]
    for dz in (-2, 0, 2):
        lv.barrier(end_x + 3.6, lane_z + dz, 90)

    lv.camera(-62, 15, -34, -30, -8)
    back_in = arc(-4.5, 10, 6, -90, -180, 4)
    back_out = arc(bay_x - 5.5, bay_z, 5.5, 90, 180, 4)
    lv.route(f"""
        note Back out of the bay, round to face along the road.
        speed 2
        reverse
        {to_lines(back_out)}
        to {bay_x - 7.5} {bay_z - 5.5}
        forward
        note Up to the first carriageway; wait for a gap in the traffic.
        speed 4
        to -42.5 -20
        stop
        clear -38 -20 16
        note Over it to the refuge, and wait again for the other way.
        to -32.3 -20
        stop
        clear -26 -20 16
        note Over the second carriageway and up the side road past the slalom lane.
        to -14 -20
        to -10.5 -16
        to -10.5 11
        reverse
        note Backwards into the slalom lane and through it to the spot.
        speed 2.2
        lookahead 3.5
        {to_lines(back_in)}
        {to_lines(slalom)}
        park
    """)
    return lv


def level15():
    """The lot: a road blocker, a road with traffic, the ferry, turning
    round in a side road at the end of the quay, then back into an angled
    bay that only opens to a car coming down the quay."""
    lv = RiverLevel("ChallengeLevel15", env=2, ground=0, forward=False, window=10)
    lv.spawn(-62, 0, 90)
    # The bay leans 60 degrees off the quay; a car backed into it faces
    # down the quay and out of the bay.
    bay_x, bay_z, bay_h = 18.2, 20, -120
    lv.spot(bay_x, bay_z, bay_h)

    # Near bank: the road blocker, then a road with traffic, then the ramp.
    lv.road(-66, 0, -20.5, 0, 5.6)
    lv.blocker(-54, 0, 90)
    lane = -40
    lv.road(lane, -75, lane, 75, 5.5)
    for at in (-70, -22, 26):
        lane_traffic(lv, "van", lane, -72, 72, at)
    for z in (-2.9, 2.9):
        lv.cones(-66, z, -43, z, 2.4)
        lv.cones(-37, z, -24.5, z, 2.5)
    lv.cones(-66.5, -1.8, -66.5, 1.8, 1.8)
    for x in (lane - 3, lane + 3):
        lv.cones(x, -60, x, -4, 3)
        lv.cones(x, 4, x, 60, 3)
    lv.barrier(-22.5, 2.9, 0)
    lv.barrier(-22.5, -2.9, 0)
    ferry(lv, -17.3, -0.9, 0, 5, 1.5)

    # Far bank: the landing, the quay north with its bays, the side road
    # to turn round in near its end.
    lv.road(-4, 0, 12, 0, 6)
    lv.road(12, -3, 12, 44, 7)
    stub_z = 34
    lv.road(8.5, stub_z, -1, stub_z, 5.5)
    fx, fz = math.sin(math.radians(bay_h)), math.cos(math.radians(bay_h))
    along = BAY_PITCH / abs(fx)
    lv.pad(bay_x, bay_z, 7, 24)
    for k in (-3, -2, -1, 1, 2):
        lv.parked(bay_x, bay_z + k * along, bay_h)
    for z in range(8, 32, 2):
        lv.barrier(bay_x - fx * 3.8, z, 90)
    lv.cones(2, 3.3, 8.3, 3.3, 2.1)
    lv.cones(2, -3.3, 15.7, -3.3, 2.3)
    lv.cones(15.7, -1, 15.7, 6, 2.3)
    lv.cones(15.7, 30, 15.7, 44, 2.3)
    # The side road's near corner is cut, so a car can swing out of it.
    lv.cones(8.3, 5.5, 8.3, stub_z - 7.5, 2.5)
    lv.cones(8.3, stub_z + 3, 8.3, 44, 2.4)
    lv.cones(8, 44.6, 16, 44.6, 2)
    lv.cones(4.5, stub_z - 3, -1, stub_z - 3, 2.2)
    lv.cones(6.5, stub_z + 3, -1, stub_z + 3, 2.5)
    lv.pad(6.5, stub_z - 4.5, 4, 4)
    lv.barrier(-1.6, stub_z - 1, 90)
    lv.barrier(-1.6, stub_z + 1, 90)

    lv.camera(-72, 18, -22, -30, 8)
    r_turn = 6
    into_stub = arc(11.5 - r_turn, 40, r_turn, 90, 180, 4) + [(3.5, stub_z)]
    out_of_stub = arc(3.5, stub_z - 7.5, 7.5, 0, 90, 4)[1:]
    # Backwards off the quay: turn through the bay's lean, then straight
    # down the bay's middle for its last 4.5 m.
    r_in, straight = 6, 4.5
    end_x, end_z = bay_x + fx * straight, bay_z + fz * straight
    cx, cz = end_x + r_in / 2, end_z - r_in * math.cos(math.radians(30))
    back_in = arc(cx, cz, r_in, -90, -30, 3) + [(bay_x, bay_z)]
    lv.route(f"""
        note Up to the road blocker; through when it has sunk.
        speed 4
        forward
        to -58 0
        stop
        blocker -54 0
        note On to the road with traffic; over it in a gap.
        to -45.5 0
        stop
        clear -40 0 20
        note Over, and square onto the ferry.
        to -24 0
        to -16 0
        stop
        note The ride over the river.
        pause 5
        note Off the ferry and up the quay, past the bays to its end.
        speed 3.5
        to 8 0
        to 11.5 4.5
        to 11.5 {stub_z + 6}
        reverse
        note Back into the side road to turn round.
        speed 3
        {to_lines(into_stub)}
        forward
        note Out of it and down the quay, past the bay.
        {to_lines(out_of_stub)}
        to {cx - r_in:.2f} {cz:.2f}
        reverse
        note Back into the bay.
        speed 2.2
        lookahead 2
        {to_lines(back_in)}
        park
    """)
    return lv


def levels():
    return [level11(), level12(), level13(), level14(), level15()]
