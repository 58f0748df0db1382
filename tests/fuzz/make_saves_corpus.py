#!/usr/bin/python3
"""Writes the seed corpus of the saves' fuzz target: tiny working bitmaps as
the program writes them (8-bit, 1078 bytes of header and grey palette, rows
bottom row first), the 24-bit composite's layout, and a few damaged ones
whose headers claim sizes the file does not hold. Run it from anywhere; it
writes beside itself in corpus/saves/."""
import os
import struct

here = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", "saves")
os.makedirs(here, exist_ok=True)


def header(width, height, block, offset, bits=8, file_size=None):
    size = offset + block if file_size is None else file_size
    h = b"BM" + struct.pack("<IHHI", size, 0, 0, offset)
    h += struct.pack("<IIIHHIIiiII", 40, width, height, 1, bits, 0, block, 2835, 2835, 0, 0)
    if offset == 1078:
        h += b"".join(bytes((i, i, i, 0)) for i in range(256))
    return h


def working(width, height, **kw):
    stride = (width + 3) // 4 * 4
    rows = bytes((7 * i + 3) % 256 for i in range(stride * height))
    return header(width, height, len(rows), 1078, **kw) + rows


def composite(width, height):
    stride = (3 * width + 3) // 4 * 4
    rows = bytes((11 * i + 5) % 256 for i in range(stride * height))
    return header(width, height, len(rows), 54, bits=24) + rows


def put(name, data):
    with open(os.path.join(here, name), "wb") as f:
        f.write(data)


put("grey_5x2.bmp", working(5, 2))
put("grey_1x1.bmp", working(1, 1))
put("grey_8x3.bmp", working(8, 3))
put("composite_2x2.bmp", composite(2, 2))
put("claims_60000x60000.bmp", header(60000, 60000, 60000 * 60000, 1078))
put("header_only_54.bmp", working(5, 2)[:54])
put("file_size_beyond.bmp", working(4, 2, file_size=1 << 30))
put("height_ffffffff.bmp", working(3, 1)[:22] + struct.pack("<I", 0xFFFFFFFF) + working(3, 1)[26:])
