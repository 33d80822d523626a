"""What the sprite scripts share: shapes as inside(x, y) -> 0..1 with x right
and y up, a supersampled white-on-transparent renderer and a PNG writer.
Standard library only."""

import math
import os
import struct
import zlib

import content_root

OUT = str(content_root.SPRITES)


def write_png(path, w, h, rgba):
    raw = b"".join(b"\x00" + bytes(rgba[y * w * 4:(y + 1) * w * 4]) for y in range(h))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def render_alpha(name, w, h, alpha_at, sub=3):
    """OUT/NAME.png: white, its alpha the mean of alpha_at(u, v) over sub x sub
    samples a pixel, u and v in pixels from the top left."""
    rgba = bytearray(w * h * 4)
    for py in range(h):
        for px in range(w):
            a = 0.0
            for sy in range(sub):
                for sx in range(sub):
                    a += alpha_at(px + (sx + 0.5) / sub, py + (sy + 0.5) / sub)
            i = (py * w + px) * 4
            rgba[i:i + 4] = bytes((255, 255, 255, round(255 * a / (sub * sub))))
    write_png(os.path.join(OUT, name + ".png"), w, h, rgba)


def render_white(name, inside, w, h, sub=3):
    """A shape over -1..1 along the longer side, the shorter one keeping the
    pixels square."""
    def alpha_at(u, v):
        x = (u / w) * 2 - 1
        y = 1 - (v / h) * 2
        return inside(x * w / max(w, h), y * h / max(w, h))
    render_alpha(name, w, h, alpha_at, sub)


def write_borders(name, border, pixels_per_unit):
    """NAME.json beside the picture: its nine-slice borders (left, bottom,
    right, top in file pixels) and file pixels per reference unit."""
    import json
    with open(os.path.join(OUT, name + ".json"), "w", encoding="utf-8") as f:
        json.dump({"border": border, "pixels_per_unit": pixels_per_unit}, f)
        f.write("\n")


# The middle of a nine-slice sprite, in file pixels. Kept this small so a
# stretched slice only ever grows: a slice squeezed along one axis makes the
# GPU pick a blurred mip level for both, and the blur bleeds past the shape
# (the ghost bars beside small sliced buttons).
SLICE_MIDDLE = 4


def render_sliced(name, border, shape, pixels_per_unit=1, sub=3):
    """A nine-slice sprite: `shape(x, y)` in file pixels, x right and y up
    from the bottom left, over a picture of two borders and a small middle;
    writes NAME.png and NAME.json."""
    size = 2 * border + SLICE_MIDDLE
    render_alpha(name, size, size, lambda u, v: shape(u, size - v), sub)
    write_borders(name, [border] * 4, pixels_per_unit)
    return size


# --- shapes: each returns 1 inside, 0 outside

def circle(cx, cy, r):
    return lambda x, y: 1.0 if (x - cx) ** 2 + (y - cy) ** 2 <= r * r else 0.0


def ring(cx, cy, r0, r1):
    return lambda x, y: 1.0 if r0 * r0 <= (x - cx) ** 2 + (y - cy) ** 2 <= r1 * r1 else 0.0


def rect(x0, y0, x1, y1):
    return lambda x, y: 1.0 if x0 <= x <= x1 and y0 <= y <= y1 else 0.0


def rounded(x0, y0, x1, y1, r):
    def f(x, y):
        # The box test matters when r is more than half a side.
        if x < x0 or x > x1 or y < y0 or y > y1:
            return 0.0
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


def arc(cx, cy, r0, r1, a0, a1):
    def f(x, y):
        d2 = (x - cx) ** 2 + (y - cy) ** 2
        if not (r0 * r0 <= d2 <= r1 * r1):
            return 0.0
        a = math.degrees(math.atan2(y - cy, x - cx)) % 360
        return 1.0 if a0 <= a <= a1 else 0.0
    return f


def union(*shapes):
    return lambda x, y: max(s(x, y) for s in shapes)


def minus(a, b):
    return lambda x, y: a(x, y) * (1 - b(x, y))


def star(n, r_out, r_in):
    pts = []
    for i in range(n * 2):
        r = r_out if i % 2 == 0 else r_in
        a = math.pi / 2 + i * math.pi / n
        pts.append((r * math.cos(a), r * math.sin(a)))
    return polygon(pts)
