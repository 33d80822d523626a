#!/usr/bin/env python3
"""Compares screenshots of the same size, pixel by pixel.

    scripts/png_diff.py before.png after.png [--out diff.png] [--tolerance N]
    scripts/png_diff.py BEFORE_DIR AFTER_DIR [--out DIFF_DIR] [--tolerance N]

For each pair (with two folders: each PNG found in both) prints the largest
and the mean difference of one colour channel (0..255), how many pixels
differ by more than the tolerance (default 0) and the box around them. With
--out, writes a picture of where they differ: those pixels in red over a
dimmed copy of the first. Reads 8-bit RGB and RGBA PNGs, as the game writes
them, with the standard library alone.
"""

import argparse
import os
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


def write_png(path, width, height, rows):
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    raw = b"".join(b"\x00" + bytes(r) for r in rows)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 6)))
        f.write(chunk(b"IEND", b""))


def compare(before, after, tolerance, out):
    w1, h1, c1, a = read_png(before)
    w2, h2, c2, b = read_png(after)
    if (w1, h1) != (w2, h2):
        return f"sizes differ: {w1}x{h1} and {w2}x{h2}"
    worst, total, over, box, picture = 0, 0, 0, [w1, h1, -1, -1], []
    for y in range(h1):
        ra, rb, row = a[y], b[y], bytearray()
        for x in range(w1):
            pa, pb = ra[x * c1:x * c1 + 3], rb[x * c2:x * c2 + 3]
            diffs = [abs(pa[k] - pb[k]) for k in range(3)]
            d = max(diffs)
            total += sum(diffs)
            worst = max(worst, d)
            if d > tolerance:
                over += 1
                box = [min(box[0], x), min(box[1], y), max(box[2], x), max(box[3], y)]
                row += b"\xff\x00\x00"
            else:
                row += bytes(v // 3 for v in pa)
        picture.append(row)
    if out and over:
        write_png(out, w1, h1, picture)
    where = f" in x {box[0]}..{box[2]}, y {box[1]}..{box[3]}" if over else ""
    return (f"max {worst}  mean {total / (w1 * h1 * 3):.4f}  pixels over {tolerance}: {over} of {w1 * h1}"
            f" ({100.0 * over / (w1 * h1):.3f} %){where}")


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("before")
    ap.add_argument("after")
    ap.add_argument("--out")
    ap.add_argument("--tolerance", type=int, default=0)
    args = ap.parse_args()
    if not os.path.isdir(args.before):
        print(compare(args.before, args.after, args.tolerance, args.out))
        return 0
    if args.out:
        os.makedirs(args.out, exist_ok=True)
    for name in sorted(n for n in os.listdir(args.before) if n.endswith(".png")):
        other = os.path.join(args.after, name)
        if not os.path.exists(other):
            print(f"{name:24} missing in {args.after}")
            continue
        out = os.path.join(args.out, name) if args.out else None
        print(f"{name:24} {compare(os.path.join(args.before, name), other, args.tolerance, out)}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
