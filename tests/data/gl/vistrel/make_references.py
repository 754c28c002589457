#!/usr/bin/env python3
"""Draws the reference frames of the 3D view's scene tests from their rules
(never from the program): top-down, one map pixel per screen pixel, map row
0 at the bottom of the frame. Writes PPM and converts with ImageMagick."""
import os
import subprocess

HERE = os.path.dirname(os.path.abspath(__file__))
CLEAR = (51, 102, 153)          # clear colour (0.2, 0.4, 0.6)
GROUND = (153, 255, 76)         # the default colour as the settings give it
WATER = (0.1, 0.3, 0.5, 0.5)    # polygon-mode water


def write(name, width, height, pixel):
    """pixel(x, y) with y = map row (0 at the bottom)."""
    rows = []
    for row in range(height):
        y = height - 1 - row
        rows.append(" ".join("%d %d %d" % pixel(x, y) for x in range(width)))
    ppm = os.path.join(HERE, name + ".ppm")
    with open(ppm, "w") as f:
        f.write("P3\n%d %d\n255\n%s\n" % (width, height, "\n".join(rows)))
    subprocess.check_call(["convert", ppm, os.path.join(HERE, name + ".png")])
    os.remove(ppm)


def blend(src, dst):
    a = src[3]
    return tuple(int(round((src[i] * a + dst[i] / 255.0 * (1 - a)) * 255)) for i in range(3))


def texel(x, y):
    """The mosaic texture: distinct in every texel, tile number in blue."""
    return (x * 7 + 3, y * 7 + 3, 40 + 60 * ((x // 16) + 2 * (y // 16)))


# A 32 x 32 map in a 48 x 48 frame.
write("polygon_default_colour", 48, 48, lambda x, y: GROUND if x < 32 and y < 32 else CLEAR)
# Water over the columns 0..15 of a 32 x 32 map.
write("water_half", 32, 32, lambda x, y: blend(WATER, GROUND) if x < 16 else GROUND)
# A 2 x 2 mosaic of 16-pixel tiles over a 32 x 32 map.
write("mosaic_texture", 32, 32, texel)
