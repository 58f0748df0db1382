#!/usr/bin/python3
"""Writes the seed corpus of the bitmap fuzz target: a few tiny bitmaps of
every kind the reader takes, plus a few it must refuse. Run it with Debian's
python3 (Pillow) from anywhere; it writes beside itself in corpus/bitmap/."""
import os
import struct

from PIL import Image

here = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", "bitmap")
os.makedirs(here, exist_ok=True)


def pillow(name, mode, size, data, palette=None):
    im = Image.new(mode, size)
    im.putdata(data)
    if palette:
        im.putpalette(palette)
    im.save(os.path.join(here, name), "BMP")


def top_down(src, dst):
    b = bytearray(open(os.path.join(here, src), "rb").read())
    off = struct.unpack_from("<I", b, 10)[0]
    w = struct.unpack_from("<i", b, 18)[0]
    h = struct.unpack_from("<i", b, 22)[0]
    bits = struct.unpack_from("<H", b, 28)[0]
    row = (w * bits + 31) // 32 * 4
    rows = [b[off + r * row: off + (r + 1) * row] for r in range(h)]
    b[off: off + h * row] = b"".join(reversed(rows))
    struct.pack_into("<i", b, 22, -h)
    open(os.path.join(here, dst), "wb").write(b)


def by_hand(name, width, height, bits, compression, block, info=40, off=54):
    head = b"BM" + struct.pack("<IHHI", off + len(block), 0, 0, off)
    head += struct.pack("<IiiHHIIiiII", info, width, height, 1, bits, compression,
                        len(block), 2835, 2835, 0, 0)
    head = head.ljust(off, b"\0")
    open(os.path.join(here, name), "wb").write(head + block)


pillow("grey_1x1.bmp", "L", (1, 1), [128])
pillow("grey_5x2.bmp", "L", (5, 2), [0, 50, 100, 150, 200, 255, 1, 2, 3, 4])
top_down("grey_5x2.bmp", "grey_5x2_topdown.bmp")
pillow("palette_3x2.bmp", "P", (3, 2), [0, 1, 2, 3, 2, 1], [255, 0, 0, 0, 255, 0, 0, 0, 255, 9, 9, 9])
pillow("rgb_3x2.bmp", "RGB", (3, 2),
       [(31, 20, 10), (2, 0, 0), (1, 0, 0), (255, 255, 255), (5, 4, 3), (0, 1, 1)])
top_down("rgb_3x2.bmp", "rgb_3x2_topdown.bmp")
pillow("rgba_2x2.bmp", "RGBA", (2, 2), [(255, 255, 255, 0), (1, 2, 3, 4), (9, 9, 9, 9), (0, 0, 0, 255)])
by_hand("four_bit_2x2.bmp", 2, 2, 4, 0, bytes(8), off=54 + 64)
by_hand("rle8_2x1.bmp", 2, 1, 8, 1, bytes([2, 7, 0, 1]))
by_hand("short_rows_4x4.bmp", 4, 4, 24, 0, bytes(20))
