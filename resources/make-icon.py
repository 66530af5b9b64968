#!/usr/bin/env python3
"""Draws the product icon: a black loudspeaker cracked into shards, with three sound-wave
arcs to its right, on a transparent background. Writes a 2048 x 2048 greyscale PNG with an
alpha channel, using only the standard library.

Usage: make-icon.py <out.png>
"""

import math
import struct
import sys
import zlib

SIZE = 2048
CRACK_WIDTH = 30.0

MAGNET = [(300.0, 780.0), (700.0, 780.0), (700.0, 1268.0), (300.0, 1268.0)]
CONE = [(700.0, 780.0), (1150.0, 380.0), (1150.0, 1668.0), (700.0, 1268.0)]

# Each crack is a polyline; together they split the body into shards.
CRACKS = [
    [(1160.0, 560.0), (990.0, 700.0), (1040.0, 850.0), (870.0, 1000.0), (700.0, 950.0), (540.0, 1090.0), (290.0, 1040.0)],
    [(1160.0, 1480.0), (970.0, 1320.0), (1010.0, 1160.0), (870.0, 1000.0)],
    [(870.0, 1000.0), (800.0, 1170.0), (640.0, 1280.0)],
    [(540.0, 1090.0), (470.0, 770.0)],
]

WAVE_CENTRE = (1040.0, 1024.0)
WAVE_RADII = [(260.0, 340.0), (450.0, 530.0), (640.0, 720.0)]


def segment_quad(a, b, width):
    """The band of the given width around the segment a-b, as a convex quadrilateral."""
    dx, dy = b[0] - a[0], b[1] - a[1]
    length = math.hypot(dx, dy)
    nx, ny = -dy / length * width / 2.0, dx / length * width / 2.0
    return [(a[0] + nx, a[1] + ny), (b[0] + nx, b[1] + ny), (b[0] - nx, b[1] - ny), (a[0] - nx, a[1] - ny)]


def disc(centre, width):
    """A round joint between two segments of a crack, as a 16-sided polygon."""
    radius = width / 2.0 / math.cos(math.pi / 16.0)
    return [(centre[0] + radius * math.cos(i * math.pi / 8.0), centre[1] + radius * math.sin(i * math.pi / 8.0))
            for i in range(16)]


CRACK_POLYGONS = []
for crack in CRACKS:
    for a, b in zip(crack, crack[1:]):
        CRACK_POLYGONS.append(segment_quad(a, b, CRACK_WIDTH))
    for point in crack[1:-1]:
        CRACK_POLYGONS.append(disc(point, CRACK_WIDTH))


def convex_span(polygon, y):
    """The x range of a convex polygon on the horizontal line at y, or None."""
    xs = []
    count = len(polygon)
    for i in range(count):
        (x0, y0), (x1, y1) = polygon[i], polygon[(i + 1) % count]
        if (y0 <= y < y1) or (y1 <= y < y0):
            xs.append(x0 + (y - y0) * (x1 - x0) / (y1 - y0))
    if len(xs) < 2:
        return None
    return min(xs), max(xs)


def subtract(spans, cut):
    result = []
    for start, end in spans:
        if cut[1] <= start or cut[0] >= end:
            result.append((start, end))
            continue
        if cut[0] > start:
            result.append((start, cut[0]))
        if cut[1] < end:
            result.append((cut[1], end))
    return result


def wave_spans(y):
    """The three arcs, each limited to 45 degrees either side of the horizontal."""
    cx, cy = WAVE_CENTRE
    dy = abs(y - cy)
    spans = []
    for inner, outer in WAVE_RADII:
        if dy >= outer:
            continue
        start = max(math.sqrt(max(inner * inner - dy * dy, 0.0)), dy)
        end = math.sqrt(outer * outer - dy * dy)
        if start < end:
            spans.append((cx + start, cx + end))
    return spans


def row_spans(y):
    body = [span for span in (convex_span(MAGNET, y), convex_span(CONE, y)) if span is not None]
    for polygon in CRACK_POLYGONS:
        cut = convex_span(polygon, y)
        if cut is not None:
            body = subtract(body, cut)
    return body + wave_spans(y)


def render():
    opaque_black = b"\x00\xff"
    rows = []
    for y in range(SIZE):
        row = bytearray(1 + 2 * SIZE)  # filter byte 0, then grey and alpha pairs
        for start, end in row_spans(y + 0.5):
            x0 = max(0, min(SIZE, int(round(start))))
            x1 = max(0, min(SIZE, int(round(end))))
            if x1 > x0:
                row[1 + 2 * x0:1 + 2 * x1] = opaque_black * (x1 - x0)
        rows.append(bytes(row))
    return b"".join(rows)


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xffffffff)


def write_png(path, pixels):
    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 4, 0, 0, 0)  # 8-bit greyscale with alpha
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n")
        out.write(chunk(b"IHDR", header))
        out.write(chunk(b"IDAT", zlib.compress(pixels, 9)))
        out.write(chunk(b"IEND", b""))


def main():
    if len(sys.argv) != 2:
        sys.stderr.write("usage: make-icon.py <out.png>\n")
        return 2
    write_png(sys.argv[1], render())
    return 0


if __name__ == "__main__":
    sys.exit(main())
