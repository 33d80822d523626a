#!/usr/bin/env python3
"""Compares two folders of PNG screenshots pixel by pixel.

   bench/tools/compare_png.py BEFORE_DIR AFTER_DIR [DIFF_DIR]

For each file in both: the share of pixels that differ by more than a small
tolerance per channel, the largest difference, and the box around the
differing pixels. With DIFF_DIR, writes a picture per file with the
differing pixels in red over a dimmed copy of the first.
"""
import os
import struct
import sys
import zlib

TOLERANCE = 8  # per channel, out of 255: rounding noise in the lighting


def read_png(path):
    data = open(path, 'rb').read()
    if data[:8] != b'\x89PNG\r\n\x1a\n':
        raise ValueError(path + ': not a PNG')
    pos, idat, width, height, ctype = 8, b'', 0, 0, 0
    while pos < len(data):
        length, kind = struct.unpack('>I4s', data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b'IHDR':
            width, height, depth, ctype = struct.unpack('>IIBB', body[:10])
            if depth != 8 or ctype not in (2, 6):
                raise ValueError(path + ': only 8-bit RGB or RGBA')
        elif kind == b'IDAT':
            idat += body
        pos += 12 + length
    bpp = 4 if ctype == 6 else 3
    raw = zlib.decompress(idat)
    stride = width * bpp
    rows, prev = [], bytearray(stride)
    for y in range(height):
        f = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for x in range(stride):
            a = line[x - bpp] if x >= bpp else 0
            b = prev[x]
            c = prev[x - bpp] if x >= bpp else 0
            if f == 1:
                line[x] = (line[x] + a) & 255
            elif f == 2:
                line[x] = (line[x] + b) & 255
            elif f == 3:
                line[x] = (line[x] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(line))
        prev = line
    return width, height, bpp, rows


def write_png(path, width, height, rows):
    raw = b''.join(b'\x00' + r for r in rows)
    def chunk(kind, body):
        return struct.pack('>I', len(body)) + kind + body + struct.pack('>I', zlib.crc32(kind + body) & 0xffffffff)
    with open(path, 'wb') as f:
        f.write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 2, 0, 0, 0))
                + chunk(b'IDAT', zlib.compress(raw, 6)) + chunk(b'IEND', b''))


def compare(a_path, b_path, diff_path):
    wa, ha, ba, ra = read_png(a_path)
    wb, hb, bb, rb = read_png(b_path)
    if (wa, ha) != (wb, hb):
        return 'size %dx%d vs %dx%d' % (wa, ha, wb, hb)
    changed, worst = 0, 0
    box = [wa, ha, -1, -1]
    out = []
    for y in range(ha):
        la, lb = ra[y], rb[y]
        row = bytearray()
        for x in range(wa):
            pa, pb = la[x * ba:x * ba + 3], lb[x * bb:x * bb + 3]
            d = max(abs(pa[0] - pb[0]), abs(pa[1] - pb[1]), abs(pa[2] - pb[2]))
            worst = max(worst, d)
            if d > TOLERANCE:
                changed += 1
                box = [min(box[0], x), min(box[1], y), max(box[2], x), max(box[3], y)]
                row += b'\xff\x00\x00'
            else:
                row += bytes(v // 3 for v in pa)
        out.append(bytes(row))
    if diff_path and changed:
        write_png(diff_path, wa, ha, out)
    share = 100.0 * changed / (wa * ha)
    where = ' in x %d..%d, y %d..%d' % tuple([box[0], box[2], box[1], box[3]]) if changed else ''
    return '%.3f %% of pixels differ (largest %d)%s' % (share, worst, where)


def main():
    if len(sys.argv) not in (3, 4):
        sys.exit(__doc__)
    a, b = sys.argv[1], sys.argv[2]
    diff = sys.argv[3] if len(sys.argv) == 4 else None
    if diff:
        os.makedirs(diff, exist_ok=True)
    for name in sorted(os.listdir(a)):
        if not name.endswith('.png'):
            continue
        if not os.path.exists(os.path.join(b, name)):
            print('%-24s missing in %s' % (name, b))
            continue
        print('%-24s %s' % (name, compare(os.path.join(a, name), os.path.join(b, name),
                                          os.path.join(diff, name) if diff else None)))


if __name__ == '__main__':
    main()
