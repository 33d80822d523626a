"""Touch Steering levels 11 to 15, the hardest of the mode: a parallel
parking, a bay behind crossing traffic, a road blocker before a reverse, a
ferry ride, and a last level that asks for all of them."""
from level_kit import Level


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


def levels():
    return [level_11()]
