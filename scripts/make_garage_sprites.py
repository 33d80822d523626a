#!/usr/bin/env python3
"""Draws the garage's twelve number-plate pictures (content/sprites/plate_N.png):
a board colour, a border and a side band, each chosen to carry the plate
text colour of the same style. Standard library only; run it again after
changing a style. Existing files are overwritten."""

import os

from sprite_draw import OUT, write_png
W, H = 256, 60

# (board, border, band or None, band on the left, stripe or None), colours as RGB.
STYLES = [
    ((0xF4, 0xF4, 0xF0), (0x0D, 0x25, 0x5B), (0x1F, 0x4F, 0xB0), True, None),
    ((0xF6, 0xC8, 0x1E), (0x10, 0x10, 0x10), None, False, None),
    ((0xFA, 0xFA, 0xFA), (0x10, 0x10, 0x10), None, False, None),
    ((0xC8, 0xCC, 0xD0), (0x20, 0x20, 0x20), (0x20, 0x20, 0x20), True, None),
    ((0xE4, 0xEE, 0xFA), (0x00, 0x26, 0x9F), None, False, (0x9F, 0xB8, 0xE8)),
    ((0x16, 0x16, 0x18), (0xE0, 0xE0, 0xE0), None, False, None),
    ((0xF2, 0x8C, 0x28), (0x10, 0x10, 0x10), (0x10, 0x10, 0x10), False, None),
    ((0x8E, 0x16, 0x1C), (0xF0, 0xF0, 0xF0), None, False, (0xB0, 0x30, 0x30)),
    ((0xF3, 0xE6, 0xC4), (0x52, 0x00, 0x00), (0x52, 0x00, 0x00), True, None),
    ((0x1B, 0x5E, 0x3A), (0xF0, 0xF0, 0xF0), (0xF0, 0xC0, 0x20), True, None),
    ((0x14, 0x22, 0x4E), (0xF0, 0xF0, 0xF0), None, False, (0x2A, 0x3E, 0x7E)),
    ((0x4A, 0x22, 0x78), (0xF0, 0xF0, 0xF0), (0xF0, 0xF0, 0xF0), False, None),
]


def plate(style):
    board, border, band, left, stripe = style
    px = bytearray(W * H * 4)
    r = 9  # corner radius
    for y in range(H):
        for x in range(W):
            # Rounded corners: outside the corner circles is transparent.
            cx = min(max(x, r), W - 1 - r)
            cy = min(max(y, r), H - 1 - r)
            d2 = (x - cx) ** 2 + (y - cy) ** 2
            if d2 > r * r:
                continue
            edge = min(x, y, W - 1 - x, H - 1 - y)
            inner = d2 > (r - 4) ** 2 or edge < 4
            c = board
            if stripe and (x + y) % 24 < 3:
                c = stripe
            if band and ((left and 5 <= x < 34) or (not left and W - 34 <= x < W - 5)):
                c = band
            if inner:
                c = border
            i = (y * W + x) * 4
            px[i:i + 4] = bytes((c[0], c[1], c[2], 255))
    return px


def main():
    os.makedirs(OUT, exist_ok=True)
    for n, s in enumerate(STYLES, 1):
        write_png(os.path.join(OUT, "plate_%d.png" % n), W, H, plate(s))
    print("wrote %d plate pictures" % len(STYLES))


if __name__ == "__main__":
    main()
