#!/usr/bin/env python3
"""Draws the ground textures (grass, sand, dirt, rock, asphalt, paving) into
content/materials/, next to the materials that use them. Each tiles
seamlessly: its noise repeats with the picture. The same seed gives the same
bytes on every run. Standard library only.

Each texture also gets a plain material of its mean colour, far_NAME.json:
land far off, where the fog has the texture's detail gone anyway, costs the
software renderer much less untextured."""

import math
import os

import content_root
from sprite_draw import write_png

OUT = str(content_root.CONTENT / "materials")
SIZE = 256


def lattice(ix, iy, seed):
    """A repeatable pseudo-random number 0..1 for a lattice point."""
    h = (ix * 374761393 + iy * 668265263 + seed * 2147483647) & 0xFFFFFFFF
    h = ((h ^ (h >> 13)) * 1274126177) & 0xFFFFFFFF
    return ((h ^ (h >> 16)) & 0xFFFF) / 65535.0


def value_noise(x, y, period, seed):
    """Smooth noise over a lattice of `period` cells across the picture, so it
    wraps at the picture's edges. x and y in 0..1."""
    fx, fy = x * period, y * period
    ix, iy = int(math.floor(fx)), int(math.floor(fy))
    tx, ty = fx - ix, fy - iy
    tx, ty = tx * tx * (3 - 2 * tx), ty * ty * (3 - 2 * ty)
    x0, x1, y0, y1 = ix % period, (ix + 1) % period, iy % period, (iy + 1) % period
    a = lattice(x0, y0, seed) + (lattice(x1, y0, seed) - lattice(x0, y0, seed)) * tx
    b = lattice(x0, y1, seed) + (lattice(x1, y1, seed) - lattice(x0, y1, seed)) * tx
    return a + (b - a) * ty


def fbm(x, y, base, octaves, seed):
    """Octaves of noise, each twice as fine and half as strong; about 0..1."""
    total, weight, norm = 0.0, 1.0, 0.0
    for o in range(octaves):
        total += value_noise(x, y, base << o, seed + o * 31) * weight
        norm += weight
        weight *= 0.5
    return total / norm


def shade(rgb, k):
    return tuple(max(0, min(255, round(c * k))) for c in rgb)


def mix(a, b, t):
    t = max(0.0, min(1.0, t))
    return tuple(round(x + (y - x) * t) for x, y in zip(a, b))


def draw(name, colour_at):
    rgba = bytearray(SIZE * SIZE * 4)
    total = [0, 0, 0]
    for py in range(SIZE):
        for px in range(SIZE):
            r, g, b = colour_at((px + 0.5) / SIZE, (py + 0.5) / SIZE)
            i = (py * SIZE + px) * 4
            rgba[i:i + 4] = bytes((r, g, b, 255))
            total = [total[0] + r, total[1] + g, total[2] + b]
    write_png(os.path.join(OUT, name + ".png"), SIZE, SIZE, rgba)
    mean = "".join(f"{round(c / (SIZE * SIZE)):02X}" for c in total)
    with open(os.path.join(OUT, f"far_{name}.json"), "w", encoding="utf-8") as f:
        f.write(f'{{ "color": "#{mean}", "smoothness": 0 }}\n')


def grass(x, y):
    # Patches of lusher and drier grass, then blades as fine speckle.
    patch = fbm(x, y, 4, 3, 11)
    base = mix((70, 116, 50), (112, 132, 62), (patch - 0.35) * 2.2)
    blades = value_noise(x, y, 128, 12) * 0.6 + value_noise(x, y, 64, 13) * 0.4
    return shade(base, 0.82 + 0.32 * blades)


def sand(x, y):
    # Wind ripples bent by slow noise, over pale and darker drifts.
    warp = fbm(x, y, 2, 3, 21)
    ripple = 0.5 + 0.5 * math.sin(2 * math.pi * (6 * y + 2 * x + 1.6 * warp))
    drift = fbm(x, y, 4, 3, 22)
    base = mix((206, 170, 112), (232, 203, 150), drift * 1.3 - 0.15)
    grain = value_noise(x, y, 128, 23)
    return shade(base, 0.9 + 0.1 * ripple + 0.08 * (grain - 0.5))


def dirt(x, y):
    n = fbm(x, y, 4, 4, 31)
    base = mix((88, 72, 48), (128, 108, 76), n * 1.4 - 0.2)
    pebble = value_noise(x, y, 64, 32)
    if pebble > 0.8:
        base = mix(base, (150, 140, 120), (pebble - 0.8) * 4)
    return shade(base, 0.9 + 0.2 * value_noise(x, y, 128, 33))


def rock(x, y):
    # Layered red rock; the darkest valleys of the noise read as cracks.
    n = fbm(x, y, 4, 4, 41)
    base = mix((146, 96, 58), (192, 136, 90), n * 1.5 - 0.25)
    crack = abs(fbm(x, y, 8, 2, 42) - 0.5)
    if crack < 0.03:
        base = shade(base, 0.7 + crack * 8)
    return shade(base, 0.92 + 0.14 * value_noise(x, y, 128, 43))


def asphalt(x, y):
    # Even grey with a little wear, and light and dark stones of the mix.
    wear = fbm(x, y, 4, 3, 51)
    base = shade((94, 95, 97), 0.9 + 0.16 * wear)
    stone = value_noise(x, y, 128, 52)
    if stone > 0.78:
        base = shade(base, 1 + (stone - 0.78) * 1.6)
    elif stone < 0.18:
        base = shade(base, 0.85 + stone)
    return base


def paving(x, y):
    # Four by four square slabs, each of its own shade, with darker joints.
    u, v = x * 4, y * 4
    cell = lattice(int(u), int(v), 61)
    base = shade((176, 172, 164), 0.92 + 0.12 * cell)
    fu, fv = u - int(u), v - int(v)
    if min(fu, fv, 1 - fu, 1 - fv) < 0.03:
        base = shade(base, 0.72)
    return shade(base, 0.94 + 0.1 * value_noise(x, y, 128, 62))


TEXTURES = {"grass": grass, "sand": sand, "forest_dirt": dirt, "desert_rock": rock, "asphalt": asphalt,
            "paving": paving}


def main():
    for name, colour_at in TEXTURES.items():
        draw(name, colour_at)


if __name__ == "__main__":
    main()
