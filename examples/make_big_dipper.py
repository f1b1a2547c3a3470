#!/usr/bin/env python3
"""Makes the example pattern examples/big-dipper.ptn and its picture.

The seven stars of the Big Dipper are taken from the shipped Hipparcos
catalogue (data/hip_main.dat.gz, positions of the present epoch), projected
gnomonically about their centroid as the sky is seen from the ground (north
up, east to the left), turned by 30 degrees, scaled to the canvas and moved
by up to a pixel with a fixed seed, as a hand would place them. The picture
is generated: seven dots of red ochre on a rock-coloured ground.

Usage: python3 examples/make_big_dipper.py ORVANE_CLI
(run from the project folder; ORVANE_CLI is build/src/cli/orvane-cli).
"""

import gzip
import math
import random
import struct
import subprocess
import sys
import zlib

# Megrez first: the pattern's anchor marker is the star in the bend.
STARS = [
    (59774, "Megrez"), (54061, "Dubhe"), (53910, "Merak"), (58001, "Phecda"),
    (62956, "Alioth"), (65378, "Mizar"), (67301, "Alkaid"),
]
WIDTH, HEIGHT = 1024, 768
TURN_DEG = 30.0
SPAN_PX = 760.0  # the group's widest extent on the canvas
SEED = 1967
DOT_RADIUS = 11
# The editor draws a pattern's image with its top-left corner at (10, 10) on
# the canvas, so a dot at image pixel (x, y) is marked at (x + 10, y + 10).
IMAGE_CORNER = 10


def catalogue_positions(path):
    wanted = {hip for hip, _ in STARS}
    found = {}
    with gzip.open(path, "rt", encoding="ascii") as lines:
        for line in lines:
            fields = [f.strip() for f in line.split("|")]
            if fields[1].isdigit() and int(fields[1]) in wanted:
                found[int(fields[1])] = (float(fields[8]), float(fields[9]))
    return [found[hip] for hip, _ in STARS]


def unit(ra, de):
    a, d = math.radians(ra), math.radians(de)
    return (math.cos(d) * math.cos(a), math.cos(d) * math.sin(a), math.sin(d))


def tangent_plane(positions):
    """(east, north) of each star on the plane tangent at the centroid."""
    vectors = [unit(ra, de) for ra, de in positions]
    mean = [sum(v[i] for v in vectors) for i in range(3)]
    norm = math.sqrt(sum(c * c for c in mean))
    c = [m / norm for m in mean]
    east = (-c[1], c[0], 0.0)
    east_norm = math.hypot(east[0], east[1])
    east = tuple(e / east_norm for e in east)
    north = (c[1] * east[2] - c[2] * east[1], c[2] * east[0] - c[0] * east[2], c[0] * east[1] - c[1] * east[0])
    points = []
    for v in vectors:
        depth = sum(a * b for a, b in zip(v, c))
        points.append((sum(a * b for a, b in zip(v, east)) / depth, sum(a * b for a, b in zip(v, north)) / depth))
    return points


def canvas_positions(points):
    """Image pixels: north up, east to the left, turned, scaled, centred; jittered."""
    turn = math.radians(TURN_DEG)
    turned = []
    for east, north in points:
        x, y = -east, -north  # canvas x to the right (west), y downwards (south)
        turned.append((x * math.cos(turn) - y * math.sin(turn), x * math.sin(turn) + y * math.cos(turn)))
    xs, ys = [p[0] for p in turned], [p[1] for p in turned]
    scale = SPAN_PX / max(max(xs) - min(xs), max(ys) - min(ys))
    cx, cy = (max(xs) + min(xs)) / 2, (max(ys) + min(ys)) / 2
    jitter = random.Random(SEED)
    return [(round(WIDTH / 2 + scale * (x - cx) + jitter.uniform(-1, 1)),
             round(HEIGHT / 2 + scale * (y - cy) + jitter.uniform(-1, 1))) for x, y in turned]


def rock_picture(dots):
    """RGB rows: a mottled sandstone ground with dots of red ochre."""
    rows = []
    for y in range(HEIGHT):
        row = bytearray()
        for x in range(WIDTH):
            shade = 18 * math.sin(x / 97.0 + y / 151.0) + 10 * math.sin(x / 23.0 - y / 41.0)
            colour = (196 + shade, 164 + shade, 124 + shade)
            for dx, dy in dots:
                d = math.hypot(x - dx, y - dy)
                if d < DOT_RADIUS + 1.5:
                    cover = min(1.0, max(0.0, DOT_RADIUS + 1.5 - d) / 2.5)
                    colour = tuple(c * (1 - cover) + o * cover for c, o in zip(colour, (142, 48, 32)))
            row += bytes(max(0, min(255, int(c))) for c in colour)
        rows.append(bytes(row))
    return rows


def write_png(path, rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    raw = b"".join(b"\x00" + row for row in rows)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n")
        out.write(chunk(b"IHDR", struct.pack(">IIBBBBB", WIDTH, HEIGHT, 8, 2, 0, 0, 0)))
        out.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        out.write(chunk(b"IEND", b""))


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    dots = canvas_positions(tangent_plane(catalogue_positions("data/hip_main.dat.gz")))
    write_png("examples/big-dipper.png", rock_picture(dots))
    markers = [(x + IMAGE_CORNER, y + IMAGE_CORNER) for x, y in dots]
    subprocess.run([sys.argv[1], "pattern", "examples/big-dipper.ptn", *(f"{x},{y}" for x, y in markers),
                    "--image", "examples/big-dipper.png"], check=True)
    for (hip, name), (x, y) in zip(STARS, markers):
        print(f"{name:7} HIP {hip:6}: {x:4}, {y:4}")


if __name__ == "__main__":
    main()
