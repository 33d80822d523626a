#!/usr/bin/env python3
"""Draws the game's simple UI sprites (white shapes on transparent, tinted in
the scenes) into content/sprites/. Standard library only; run it again after
changing a shape. Existing files are overwritten.

Sprites that are stretched over buttons and panels get a NAME.json with their
borders, so the game draws them in nine slices and round corners stay round."""

import os

from sprite_draw import (OUT, arc, circle, minus, polygon, rect, render_sliced, render_white, ring, rounded, segment,
                         star, union)


SHAPES = {
    "ui_arrow_left": polygon([(-0.8, 0), (0.6, 0.75), (0.6, -0.75)]),
    "ui_arrow_right": polygon([(0.8, 0), (-0.6, 0.75), (-0.6, -0.75)]),
    "ui_arrow_up": polygon([(0, 0.8), (0.75, -0.6), (-0.75, -0.6)]),
    "ui_arrow_down": polygon([(0, -0.8), (0.75, 0.6), (-0.75, 0.6)]),
    # The arrow-buttons control style: a left and a right arrow, as on the screen.
    "ui_style_arrows": union(polygon([(-0.95, 0), (-0.12, 0.62), (-0.12, -0.62)]),
                             polygon([(0.95, 0), (0.12, 0.62), (0.12, -0.62)])),
    # Two arrows chasing round: "change", the badge on the control-style button.
    "ui_swap": union(arc(0, 0, 0.5, 0.78, 30, 160), polygon([(0.28, 0.95), (0.95, 0.3), (0.25, 0.18)]),
                     arc(0, 0, 0.5, 0.78, 210, 340), polygon([(-0.28, -0.95), (-0.95, -0.3), (-0.25, -0.18)])),
    "ui_tick": union(segment(-0.65, 0.0, -0.22, -0.45, 0.15), segment(-0.22, -0.45, 0.7, 0.55, 0.15)),
    # A small car from the side: the hit counter's marks.
    "ui_hit_car": union(rounded(-0.95, -0.42, 0.95, 0.1, 0.16), polygon([(-0.55, 0.05), (-0.3, 0.52), (0.38, 0.52), (0.65, 0.05)]),
                        circle(-0.52, -0.45, 0.24), circle(0.52, -0.45, 0.24)),
    # Grooves of a pedal, drawn over the pedal's top half; its label sits below.
    "ui_pedal_tread": union(*[rounded(-0.8, y - 0.1, 0.8, y + 0.1, 0.08) for y in (-0.55, 0.0, 0.55)]),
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


# Button and panel backgrounds, nine-sliced, drawn at twice the resolution
# they show at: (border, corner radius) in file pixels.
ROUND = (48, 44)   # 22 reference units of corner
PEDAL = (36, 28)


def select_on(border):
    return rounded(2, 2, 2 * border + 2, 2 * border + 2, 14)


def select_off(border):
    full = 2 * border + 4
    return minus(rounded(2, 2, full - 2, full - 2, 14), rounded(9, 9, full - 9, full - 9, 7))


# Pictures shown large (the steering wheel, the stick and its knob, the
# parking ring), drawn at 256 so they stay sharp on big screens.
LARGE = {"ui_wheel", "ui_stick"}


def main():
    os.makedirs(OUT, exist_ok=True)
    for name, shape in SHAPES.items():
        size = 256 if name in LARGE else 128
        render_white(name, shape, size, size)
    for name, (border, radius) in (("ui_round", ROUND), ("ui_pedal", PEDAL)):
        full = 2 * border + 4
        render_sliced(name, border, rounded(0, 0, full, full, radius), pixels_per_unit=2)
    render_sliced("ui_select_on", 24, select_on(24))
    render_sliced("ui_select_off", 24, select_off(24))
    render_white("ui_knob", circle(0, 0, 1), 256, 256)
    render_white("ui_ring", ring(0, 0, 0.8, 1), 256, 256)
    render_white("ui_white", lambda x, y: 1.0, 4, 4)


if __name__ == "__main__":
    main()
