#!/usr/bin/env python3
"""Draws the splash and menu pictures into content/sprites/ (menu_*.png and
splash_*.png): the studio and game splashes, the menu background and the
menu's icons (white on transparent, tinted in the scenes). Standard library
only; run it again after changing a picture. Existing files are overwritten."""

import math
import os
import sys

from sprite_draw import (OUT, arc, circle, minus, polygon, rect, render_alpha, render_sliced, render_white, ring, rounded,
                         segment, star, union, write_png)

NAVY = (20, 33, 61)
NIGHT = (11, 20, 38)
ORANGE = (252, 163, 17)
LIGHT = (229, 229, 229)
ASPHALT = (46, 52, 64)
PAINT = [(200, 60, 60), (60, 120, 200), (230, 230, 230), (90, 170, 110), (240, 190, 60), (120, 90, 170)]


def icon(name, shape, size=128):
    """A white icon on transparent over the square -1..1."""
    render_white(name, shape, size, size)


def plate(name, radius):
    """A white rounded rectangle, nine-sliced so its corners keep their
    radius (file pixels, two a reference unit) at any size."""
    border = radius + 4
    full = 2 * border + 4
    render_sliced(name, border, rounded(0, 0, full, full, radius), pixels_per_unit=2)


def plates():
    # Backgrounds of wide buttons, tiles and dialog cards.
    plate("menu_button", 36)
    plate("menu_tile", 44)
    plate("menu_card", 56)


def picture(name, layers, w, h, sub=2):
    """A colour picture; `layers` is a list of (shape, rgb, alpha) painted in
    order over x in -aspect..aspect, y in -1..1. The first layer is a
    background function (x, y) -> rgb."""
    back, rest = layers[0], layers[1:]
    aspect = w / h
    rgba = bytearray(w * h * 4)
    for py in range(h):
        for px in range(w):
            acc = [0.0, 0.0, 0.0]
            for sy in range(sub):
                for sx in range(sub):
                    x = (((px + (sx + 0.5) / sub) / w) * 2 - 1) * aspect
                    y = 1 - ((py + (sy + 0.5) / sub) / h) * 2
                    c = list(back(x, y))
                    for shape, rgb, alpha in rest:
                        a = shape(x, y) * alpha
                        if a > 0:
                            c = [c[k] * (1 - a) + rgb[k] * a for k in range(3)]
                    for k in range(3):
                        acc[k] += c[k]
            i = (py * w + px) * 4
            n = sub * sub
            rgba[i:i + 4] = bytes((round(acc[0] / n), round(acc[1] / n), round(acc[2] / n), 255))
    write_png(os.path.join(OUT, name + ".png"), w, h, rgba)


def gradient(top, bottom):
    def f(x, y):
        t = (1 - y) / 2
        return tuple(top[k] * (1 - t) + bottom[k] * t for k in range(3))
    return f


def car_top(cx, cy, length, width, angle=0.0):
    """A car seen from above, pointing along `angle` (degrees, 0 = up)."""
    a = math.radians(angle)
    ca, sa = math.cos(a), math.sin(a)

    def local(x, y):
        dx, dy = x - cx, y - cy
        return dx * ca - dy * sa, dx * sa + dy * ca

    body = rounded(-width / 2, -length / 2, width / 2, length / 2, width * 0.3)
    glass = union(rounded(-width * 0.38, length * 0.05, width * 0.38, length * 0.25, width * 0.1),
                  rounded(-width * 0.38, -length * 0.38, width * 0.38, -length * 0.25, width * 0.1))
    return (lambda x, y: body(*local(x, y))), (lambda x, y: glass(*local(x, y)))


def parking_lot(seed_colours, bays=7, y0=0.05, highlight=None, hero=None, rows=None, bay_w=0.42, car=(0.62, 0.27)):
    """Rows of bays with cars (two by default, above and below the middle
    aisle; `rows` gives their (top, bottom) spans); the `highlight` bay
    (row, bay) is left empty and outlined in orange."""
    layers = []
    x_start = -bay_w * bays / 2
    rows = rows or ((y0 + 0.1, 0.95), (-0.95, -(y0 + 0.1)))
    for row, (top, bottom) in enumerate(rows):
        for i in range(bays + 1):
            x = x_start + i * bay_w
            layers.append((rect(x - 0.012, top, x + 0.012, bottom), LIGHT, 0.8))
        for i in range(bays):
            cx = x_start + (i + 0.5) * bay_w
            cy = (top + bottom) / 2
            if highlight == (row, i):
                layers.append((minus(rect(cx - bay_w / 2 + 0.03, top + 0.03, cx + bay_w / 2 - 0.03, bottom - 0.03),
                                     rect(cx - bay_w / 2 + 0.06, top + 0.06, cx + bay_w / 2 - 0.06, bottom - 0.06)),
                               ORANGE, 1.0))
                continue
            if (i * 7 + row * 3) % 5 == 4:
                continue
            body, glass = car_top(cx, cy, car[0], car[1], 0)
            colour = seed_colours[(i + row * 2) % len(seed_colours)]
            layers.append((body, colour, 1.0))
            layers.append((glass, NIGHT, 0.85))
    if hero:
        body, glass = car_top(*hero)
        layers.append((body, ORANGE, 1.0))
        layers.append((glass, NIGHT, 0.85))
    return layers


def main():
    os.makedirs(OUT, exist_ok=True)
    if sys.argv[1:] == ["--studio"]:
        kerb = []
        for i in range(12):
            a0, a1 = 200 + i * 12, 200 + i * 12 + 11
            kerb.append((arc(0, 0.2, 0.36, 0.5, a0, a1), ORANGE if i % 2 == 0 else LIGHT, 1.0))
        picture("splash_studio", [gradient(NIGHT, NAVY)] + kerb + [(circle(0, 0.2, 0.15), ORANGE, 1.0)], 640, 360)
        return
    if sys.argv[1:] == ["--plates"]:
        plates()
        return

    # The studio splash: a kerb of orange and white blocks curving round a dot.
    kerb = []
    for i in range(12):
        a0, a1 = 200 + i * 12, 200 + i * 12 + 11
        kerb.append((arc(0, 0.2, 0.36, 0.5, a0, a1), ORANGE if i % 2 == 0 else LIGHT, 1.0))
    picture("splash_studio", [gradient(NIGHT, NAVY)] + kerb + [(circle(0, 0.2, 0.15), ORANGE, 1.0)], 640, 360)
    picture("splash_studio_tall", [gradient(NIGHT, NAVY)] + kerb + [(circle(0, 0.2, 0.15), ORANGE, 1.0)], 360, 640)

    # The game splash: a lot at dusk with the hero car slipping into the one free bay.
    picture("splash_game", [gradient((34, 40, 52), (58, 64, 78))] +
            parking_lot(PAINT, bays=9, highlight=(0, 4), hero=(0.05, 0.05, 0.62, 0.27, 24)) +
            [(rect(-2, -1, 2, 1), NIGHT, 0.35)], 640, 360)

    # The menu's background: the same lot, darker, so panels stand out.
    picture("menu_bg", [gradient((30, 36, 48), (48, 54, 66))] +
            parking_lot(PAINT, bays=9, highlight=(1, 6)) + [(rect(-2, -1, 2, 1), NIGHT, 0.55)], 640, 360)
    # For a phone held upright: four rows of three bays, two aisles between.
    tall_rows = ((0.55, 0.97), (0.08, 0.5), (-0.5, -0.08), (-0.97, -0.55))
    picture("splash_game_tall", [gradient((34, 40, 52), (58, 64, 78))] +
            parking_lot(PAINT, bays=3, rows=tall_rows, bay_w=0.36, car=(0.32, 0.15), highlight=(1, 1),
                        hero=(0.03, 0.31, 0.32, 0.15, 20)) +
            [(rect(-2, -1, 2, 1), NIGHT, 0.35)], 360, 640)
    picture("menu_bg_tall", [gradient((30, 36, 48), (48, 54, 66))] +
            parking_lot(PAINT, bays=3, rows=tall_rows, bay_w=0.36, car=(0.32, 0.15), highlight=(2, 2)) + [(rect(-2, -1, 2, 1), NIGHT, 0.55)],
            360, 640)

    icons = {
        "menu_lock": union(minus(rounded(-0.45, 0.0, 0.45, 0.85, 0.4), rounded(-0.27, 0.0, 0.27, 0.67, 0.27)),
                           minus(rounded(-0.65, -0.85, 0.65, 0.2, 0.12), circle(0, -0.3, 0.13))),
        "menu_gear": minus(union(circle(0, 0, 0.68), *[
            polygon([(0.55 * math.cos(a - 0.22), 0.55 * math.sin(a - 0.22)), (0.95 * math.cos(a - 0.14), 0.95 * math.sin(a - 0.14)),
                     (0.95 * math.cos(a + 0.14), 0.95 * math.sin(a + 0.14)), (0.55 * math.cos(a + 0.22), 0.55 * math.sin(a + 0.22))])
            for a in [k * math.pi / 4 for k in range(8)]]), circle(0, 0, 0.3)),
        "menu_sound_on": union(polygon([(-0.85, -0.3), (-0.45, -0.3), (0.05, -0.75), (0.05, 0.75), (-0.45, 0.3), (-0.85, 0.3)]),
                               arc(0.05, 0, 0.35, 0.48, 300, 360), arc(0.05, 0, 0.35, 0.48, 0, 60),
                               arc(0.05, 0, 0.65, 0.78, 305, 360), arc(0.05, 0, 0.65, 0.78, 0, 55)),
        "menu_sound_off": union(polygon([(-0.85, -0.3), (-0.45, -0.3), (0.05, -0.75), (0.05, 0.75), (-0.45, 0.3), (-0.85, 0.3)]),
                                segment(0.3, -0.35, 0.85, 0.35, 0.09), segment(0.3, 0.35, 0.85, -0.35, 0.09)),
        "menu_star": star(5, 0.95, 0.42),
        "menu_share": union(circle(-0.55, 0, 0.22), circle(0.55, 0.55, 0.22), circle(0.55, -0.55, 0.22),
                            segment(-0.55, 0, 0.55, 0.55, 0.07), segment(-0.55, 0, 0.55, -0.55, 0.07)),
        "menu_gift": union(rect(-0.75, -0.85, 0.75, 0.2), rect(-0.85, 0.2, 0.85, 0.5),
                           ring(-0.28, 0.68, 0.1, 0.22), ring(0.28, 0.68, 0.1, 0.22)),
        "menu_gift_cut": union(rect(-0.1, -0.85, 0.1, 0.5)),
        "menu_grid": union(*[rounded(-0.85 + 0.62 * i, -0.85 + 0.62 * j, -0.4 + 0.62 * i, -0.4 + 0.62 * j, 0.08)
                             for i in range(3) for j in range(3)]),
        "menu_car": union(rounded(-0.9, -0.35, 0.9, 0.1, 0.15), polygon([(-0.55, 0.05), (-0.3, 0.5), (0.35, 0.5), (0.6, 0.05)]),
                          circle(-0.5, -0.4, 0.22), circle(0.5, -0.4, 0.22)),
        "menu_cone": union(polygon([(-0.18, 0.85), (0.18, 0.85), (0.55, -0.6), (-0.55, -0.6)]), rect(-0.85, -0.85, 0.85, -0.6)),
        "menu_door": union(minus(rect(-0.6, -0.85, 0.3, 0.85), rect(-0.45, -0.7, 0.15, 0.7)),
                           polygon([(0.3, 0), (0.05, 0.3), (0.05, -0.3)]), rect(0.2, -0.08, 0.9, 0.08)),
        "menu_globe": union(ring(0, 0, 0.8, 0.93), arc(0, 0, 0.0, 0.0, 0, 0), rect(-0.85, -0.05, 0.85, 0.05),
                            minus(polygon([(0, 0.85), (0.4, 0.4), (0.4, -0.4), (0, -0.85), (-0.4, -0.4), (-0.4, 0.4)]),
                                  polygon([(0, 0.7), (0.28, 0.35), (0.28, -0.35), (0, -0.7), (-0.28, -0.35), (-0.28, 0.35)]))),
    }
    for name, shape in icons.items():
        icon(name, shape)
    plates()


if __name__ == "__main__":
    main()
