#!/usr/bin/env python3
"""make_bitmaps.py: writes the bitmaps of the drawing tests' resource module
(tests/data/gdi_bitmaps.rc): good ones in every pixel format LoadBitmapA
reads, and damaged ones that it must refuse.

Each good bitmap's pixels follow a formula that tests/w95/gdi_test.cpp
repeats, so the test knows every pixel without reading these files.  Files
ending in .bmp are whole bitmap files (the rc script's BITMAP statement drops
their 14-byte file header); files ending in .dib are the bytes of a bitmap
resource as they are, for resources of type 2 written out by hand.

Run it by hand after a change and commit the files with it:
    python3 tests/data/gdi/make_bitmaps.py
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def info_header(width, height, bits, colors_used=0, compression=0, planes=1, size=40):
    header = struct.pack('<IiiHHIIiiII', 40, width, height, planes, bits, compression, 0,
                         2835, 2835, colors_used, 0)
    return struct.pack('<I', size) + header[4:]


def palette(colors):
    return b''.join(struct.pack('<BBBB', b, g, r, 0) for (r, g, b) in colors)


def rows(width, height, bits, value, top_down=False):
    """Pixel rows, bottom-up unless top_down, each padded to 4 bytes.
    value(x, y) is a palette index, or an (r, g, b) tuple for 24 bits."""
    out = b''
    order = range(height) if top_down else range(height - 1, -1, -1)
    for y in order:
        row = bytearray()
        if bits == 24:
            for x in range(width):
                r, g, b = value(x, y)
                row += bytes([b, g, r])
        else:
            acc, used = 0, 0
            for x in range(width):
                acc = (acc << bits) | value(x, y)
                used += bits
                if used == 8:
                    row.append(acc)
                    acc, used = 0, 0
            if used:
                row.append(acc << (8 - used))
        while len(row) % 4:
            row.append(0)
        out += row
    return out


def write(name, data):
    with open(os.path.join(HERE, name), 'wb') as f:
        f.write(data)


def bmp_file(dib, header_size, palette_size):
    offset = 14 + header_size + palette_size
    return b'BM' + struct.pack('<IHHI', 14 + len(dib), 0, 0, offset) + dib


# ---- Good bitmaps (formulas mirrored in gdi_test.cpp) ----

# 24 bits, 5 x 3 (rows of 15 bytes padded to 16), a whole .bmp file.
def color24(x, y):
    return (10 + 40 * x, 20 + 90 * y, 255 - 30 * x - 50 * y)


colors24 = info_header(5, 3, 24) + rows(5, 3, 24, color24)
write('colors24.bmp', bmp_file(colors24, 40, 0))

# 8 bits, 4 x 3, a table of 4 colours; index (x + y) % 4.
PALETTE8 = [(255, 0, 0), (0, 128, 0), (0, 0, 255), (255, 255, 0)]
write('indexed8.dib', info_header(4, 3, 8, colors_used=4) + palette(PALETTE8) +
      rows(4, 3, 8, lambda x, y: (x + y) % 4))

# 4 bits, 5 x 2 (odd width), the full table of 16; index (3x + 5y) % 16.
PALETTE4 = [(16 * i, 255 - 16 * i, 8 * i) for i in range(16)]
write('indexed4.dib', info_header(5, 2, 4) + palette(PALETTE4) +
      rows(5, 2, 4, lambda x, y: (3 * x + 5 * y) % 16))

# 1 bit, 11 x 2 (two bytes a row), navy and yellow; bit set where (x + y) % 3 == 0.
PALETTE1 = [(0, 0, 128), (255, 255, 0)]
write('mono1.dib', info_header(11, 2, 1) + palette(PALETTE1) +
      rows(11, 2, 1, lambda x, y: 1 if (x + y) % 3 == 0 else 0))

# 24 bits, 2 x 2, top-down (negative height): red, green / blue, white.
TOPDOWN = {(0, 0): (255, 0, 0), (1, 0): (0, 255, 0), (0, 1): (0, 0, 255), (1, 1): (255, 255, 255)}
write('topdown24.dib', info_header(2, -2, 24) + rows(2, 2, 24, lambda x, y: TOPDOWN[(x, y)],
                                                    top_down=True))

# ---- Damaged bitmaps ----

# The 5 x 3 bitmap cut inside its pixel rows.
write('truncated.dib', colors24[:40 + 20])
# A header announcing 100 x 100 pixels that are not there.
write('no_pixels.dib', info_header(100, 100, 24))
# 100000 x 100000 pixels: far too many, with a few bytes behind.
write('huge.dib', info_header(100000, 100000, 24) + bytes(64))
# A header size no bitmap format has.
write('bad_header.dib', struct.pack('<I', 20) + bytes(60))
# Zero width; negative width.
write('zero_width.dib', info_header(0, 2, 24) + bytes(16))
write('negative_width.dib', info_header(-3, 2, 24) + bytes(32))
# 7 bits per pixel; two planes.
write('seven_bits.dib', info_header(2, 2, 7) + bytes(64))
write('two_planes.dib', info_header(2, 2, 24, planes=2) + bytes(16))
# Run-length compressed (not read by the layer).
write('rle8.dib', info_header(2, 2, 8, compression=1) + palette(PALETTE8) + bytes(16))
# An 8-bit bitmap claiming 1000 colours in its table.
write('palette_overflow.dib', info_header(2, 2, 8, colors_used=1000) + bytes(64))
# A colour table running past the end of the resource.
write('short_palette.dib', info_header(2, 2, 8) + palette(PALETTE8))
# Three bytes.
write('tiny.dib', b'\x28\x00\x00')
# A header size larger than the resource.
write('long_header.dib', info_header(2, 2, 24, size=4096) + bytes(16))
