#!/usr/bin/env python3
"""Compares two screenshots of the same size, pixel by pixel.

    scripts/png_diff.py before.png after.png [--out diff.png] [--tolerance N]

Prints the largest and the mean difference of one colour channel (0..255),
and how many pixels differ by more than the tolerance (default 0). With
--out, writes a picture of where they differ: each pixel's largest channel
difference, times eight, in grey. Reads 8-bit RGB and RGBA PNGs, as the game
writes them, with the standard library alone.
"""

import argparse
import struct
import sys
import zlib


def read_png(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(f"{path}: not a PNG")
    pos, idat, width, height, channels = 8, [], 0, 0, 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if depth != 8 or colour not in (2, 6) or interlace:
                raise ValueError(f"{path}: only 8-bit RGB or RGBA without interlacing")
            channels = 3 if colour == 2 else 4
        elif kind == b"IDAT":
            idat.append(body)
        elif kind == b"IEND":
            break
    raw = zlib.decompress(b"".join(idat))
    stride = width * channels
    rows, prev, at = [], bytearray(stride), 0
    for _ in range(height):
        kind, line = raw[at], bytearray(raw[at + 1:at + 1 + stride])
        at += 1 + stride
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = prev[i]
            c = prev[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(line))
        prev = line
    return width, height, channels, rows


def write_grey_png(path, width, height, rows):
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    raw = b"".join(b"\x00" + bytes(r) for r in rows)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 0, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 6)))
        f.write(chunk(b"IEND", b""))


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("before")
    ap.add_argument("after")
    ap.add_argument("--out")
    ap.add_argument("--tolerance", type=int, default=0)
    args = ap.parse_args()
    w1, h1, c1, a = read_png(args.before)
    w2, h2, c2, b = read_png(args.after)
    if (w1, h1) != (w2, h2):
        print(f"sizes differ: {w1}x{h1} and {w2}x{h2}")
        return 2
    worst, total, over, grey = 0, 0, 0, []
    for y in range(h1):
        ra, rb, out = a[y], b[y], bytearray(w1)
        for x in range(w1):
            d = max(abs(ra[x * c1 + k] - rb[x * c2 + k]) for k in range(3))
            total += sum(abs(ra[x * c1 + k] - rb[x * c2 + k]) for k in range(3))
            worst = max(worst, d)
            if d > args.tolerance:
                over += 1
            out[x] = min(255, d * 8)
        grey.append(out)
    print(f"max {worst}  mean {total / (w1 * h1 * 3):.4f}  pixels over {args.tolerance}: {over} of {w1 * h1}")
    if args.out:
        write_grey_png(args.out, w1, h1, grey)
    return 0


if __name__ == "__main__":
    sys.exit(main())
