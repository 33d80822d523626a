#!/usr/bin/env python3
"""Draws the game's simple UI sprites (white shapes on transparent, tinted in
the scenes) into content/sprites/. Standard library only; run it again after
changing a shape. Existing files are overwritten.

Sprites that are stretched over buttons and panels get a NAME.json with their
borders, so the game draws them in nine slices and round corners stay round."""

import json
import math
import os
import struct
import zlib

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "content", "sprites")
SUB = 3  # subsamples per axis, for smooth edges


def write_png(path, w, h, rgba):
    raw = b"".join(b"\x00" + bytes(rgba[y * w * 4:(y + 1) * w * 4]) for y in range(h))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def render(name, inside, w=128, h=128):
    """inside(x, y) -> alpha 0..1 for x right, y up, both in -1..1 over the square."""
    rgba = bytearray(w * h * 4)
    for py in range(h):
        for px in range(w):
            a = 0.0
            for sy in range(SUB):
                for sx in range(SUB):
                    x = ((px + (sx + 0.5) / SUB) / w) * 2 - 1
                    y = 1 - ((py + (sy + 0.5) / SUB) / h) * 2
                    a += inside(x * w / max(w, h), y * h / max(w, h))
            i = (py * w + px) * 4
            rgba[i:i + 4] = bytes((255, 255, 255, round(255 * a / (SUB * SUB))))
    write_png(os.path.join(OUT, name + ".png"), w, h, rgba)


# --- shape helpers: each returns 1 inside, 0 outside

def circle(cx, cy, r):
    return lambda x, y: 1.0 if (x - cx) ** 2 + (y - cy) ** 2 <= r * r else 0.0


def ring(cx, cy, r0, r1):
    return lambda x, y: 1.0 if r0 * r0 <= (x - cx) ** 2 + (y - cy) ** 2 <= r1 * r1 else 0.0


def rect(x0, y0, x1, y1):
    return lambda x, y: 1.0 if x0 <= x <= x1 and y0 <= y <= y1 else 0.0


def rounded(x0, y0, x1, y1, r):
    def f(x, y):
        cx = min(max(x, x0 + r), x1 - r)
        cy = min(max(y, y0 + r), y1 - r)
        return 1.0 if (x - cx) ** 2 + (y - cy) ** 2 <= r * r else 0.0
    return f


def polygon(points):
    def f(x, y):
        inside = False
        n = len(points)
        for i in range(n):
            x0, y0 = points[i]
            x1, y1 = points[(i + 1) % n]
            if (y0 > y) != (y1 > y) and x < (x1 - x0) * (y - y0) / (y1 - y0) + x0:
                inside = not inside
        return 1.0 if inside else 0.0
    return f


def segment(ax, ay, bx, by, r):
    def f(x, y):
        dx, dy = bx - ax, by - ay
        t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)))
        return 1.0 if (x - ax - t * dx) ** 2 + (y - ay - t * dy) ** 2 <= r * r else 0.0
    return f


def union(*shapes):
    return lambda x, y: max(s(x, y) for s in shapes)


def minus(a, b):
    return lambda x, y: a(x, y) * (1 - b(x, y))


def arc(cx, cy, r0, r1, a0, a1):
    def f(x, y):
        d2 = (x - cx) ** 2 + (y - cy) ** 2
        if not (r0 * r0 <= d2 <= r1 * r1):
            return 0.0
        a = math.degrees(math.atan2(y - cy, x - cx)) % 360
        return 1.0 if a0 <= a <= a1 else 0.0
    return f


def star(n, r_out, r_in):
    pts = []
    for i in range(n * 2):
        r = r_out if i % 2 == 0 else r_in
        a = math.pi / 2 + i * math.pi / n
        pts.append((r * math.cos(a), r * math.sin(a)))
    return polygon(pts)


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
    with open(os.path.join(OUT, name + ".json"), "w") as f:
        json.dump({"border": border, "pixels_per_unit": pixels_per_unit}, f)
        f.write("\n")


# Pictures shown large (the steering wheel, the stick and its knob, the
# parking ring), drawn at 256 so they stay sharp on big screens.
LARGE = {"ui_wheel", "ui_stick"}


def main():
    os.makedirs(OUT, exist_ok=True)
    for name, shape in SHAPES.items():
        size = 256 if name in LARGE else 128
        render(name, shape, size, size)
    render("ui_pedal", pedal, 192, 288)
    r = ROUND_RADIUS / (ROUND_SIZE / 2)
    render("ui_round", rounded(-1, -1, 1, 1, r), ROUND_SIZE, ROUND_SIZE)
    render("ui_knob", circle(0, 0, 1), 256, 256)
    render("ui_ring", ring(0, 0, 0.8, 1), 256, 256)
    render("ui_white", lambda x, y: 1.0, 4, 4)
    for name, (border, ppu) in BORDERS.items():
        write_borders(name, border, ppu)


if __name__ == "__main__":
    main()
