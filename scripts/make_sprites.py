#!/usr/bin/env python3
"""Draws the game's simple UI sprites (white shapes on transparent, tinted in
the scenes) into content/sprites/. Standard library only; run it again after
changing a shape. Existing files are overwritten.

Sprites that are stretched over buttons and panels get a NAME.json with their
borders, so the game draws them in nine slices and round corners stay round."""

import json
import os

from sprite_draw import OUT, arc, circle, minus, polygon, rect, render_white, ring, rounded, segment, star, union


SHAPES = {
    "ui_arrow_left": polygon([(-0.8, 0), (0.6, 0.75), (0.6, -0.75)]),
    "ui_arrow_right": polygon([(0.8, 0), (-0.6, 0.75), (-0.6, -0.75)]),
    "ui_arrow_up": polygon([(0, 0.8), (0.75, -0.6), (-0.75, -0.6)]),
    "ui_arrow_down": polygon([(0, -0.8), (0.75, 0.6), (-0.75, 0.6)]),
    # Rim, hub and three spokes.
    "ui_wheel": union(ring(0, 0, 0.72, 0.95), circle(0, 0, 0.22), rect(-0.75, -0.08, 0.75, 0.08),
                      rect(-0.08, -0.75, 0.08, 0)),
    "ui_pause": union(rounded(-0.5, -0.65, -0.15, 0.65, 0.08), rounded(0.15, -0.65, 0.5, 0.65, 0.08)),
    "ui_cross": union(segment(-0.6, -0.6, 0.6, 0.6, 0.14), segment(-0.6, 0.6, 0.6, -0.6, 0.14)),
    "ui_hit": star(8, 0.95, 0.5),
    "ui_coin": union(ring(0, 0, 0.62, 0.92), circle(0, 0, 0.48)),
    "ui_tap": union(circle(0, 0, 0.3), ring(0, 0, 0.5, 0.62), ring(0, 0, 0.8, 0.9)),
    # A phone held sideways, tipped.
    "ui_tilt": minus(polygon([(-0.9, -0.2), (0.55, -0.75), (0.9, 0.2), (-0.55, 0.75)]),
                     polygon([(-0.7, -0.12), (0.45, -0.56), (0.7, 0.12), (-0.45, 0.56)])),
    "ui_stick": union(ring(0, 0, 0.8, 0.95), circle(0, 0, 0.42)),
    "ui_restart": union(arc(0, 0, 0.5, 0.72, 40, 360), polygon([(0.2, 0.95), (0.95, 0.55), (0.3, 0.15)])),
    "ui_home": union(polygon([(0, 0.85), (0.9, 0.05), (-0.9, 0.05)]), rect(-0.6, -0.8, 0.6, 0.1)),
    "ui_camera": union(rounded(-0.9, -0.6, 0.5, 0.5, 0.15), polygon([(0.45, 0), (0.95, 0.45), (0.95, -0.45)])),
    "ui_select_on": union(rounded(-0.95, -0.95, 0.95, 0.95, 0.25)),
    "ui_select_off": minus(rounded(-0.95, -0.95, 0.95, 0.95, 0.25), rounded(-0.82, -0.82, 0.82, 0.82, 0.15)),
    "ui_video": union(minus(rounded(-0.95, -0.7, 0.95, 0.7, 0.2), rounded(-0.82, -0.57, 0.82, 0.57, 0.12)),
                      polygon([(-0.25, 0.35), (0.4, 0), (-0.25, -0.35)])),
}


# Button and panel backgrounds, drawn at twice the resolution they show at.
ROUND_SIZE = 128
ROUND_RADIUS = 44  # file pixels: 22 reference units
ROUND_BORDER = 48  # the corner and its soft edge

# Borders (left, bottom, right, top in file pixels) and file pixels per
# reference unit of the sprites drawn stretched.
BORDERS = {
    "ui_round": ([ROUND_BORDER] * 4, 2),
    "ui_select_on": ([24] * 4, 1),
    "ui_select_off": ([24] * 4, 1),
    "ui_pedal": ([36] * 4, 2),
}


def pedal(x, y):
    body = rounded(-0.62, -0.95, 0.62, 0.95, 0.2)(x, y)
    grooves = any(abs(y - g) < 0.05 and abs(x) < 0.42 for g in (-0.5, -0.17, 0.17, 0.5))
    return body * (0.55 if grooves else 1.0)


def write_borders(name, border, pixels_per_unit):
    with open(os.path.join(OUT, name + ".json"), "w", encoding="utf-8") as f:
        json.dump({"border": border, "pixels_per_unit": pixels_per_unit}, f)
        f.write("\n")


# Pictures shown large (the steering wheel, the stick and its knob, the
# parking ring), drawn at 256 so they stay sharp on big screens.
LARGE = {"ui_wheel", "ui_stick"}


def main():
    os.makedirs(OUT, exist_ok=True)
    for name, shape in SHAPES.items():
        size = 256 if name in LARGE else 128
        render_white(name, shape, size, size)
    render_white("ui_pedal", pedal, 192, 288)
    r = ROUND_RADIUS / (ROUND_SIZE / 2)
    render_white("ui_round", rounded(-1, -1, 1, 1, r), ROUND_SIZE, ROUND_SIZE)
    render_white("ui_knob", circle(0, 0, 1), 256, 256)
    render_white("ui_ring", ring(0, 0, 0.8, 1), 256, 256)
    render_white("ui_white", lambda x, y: 1.0, 4, 4)
    for name, (border, ppu) in BORDERS.items():
        write_borders(name, border, ppu)


if __name__ == "__main__":
    main()
