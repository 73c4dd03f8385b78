#!/usr/bin/env python3
"""make_wizard_bmp.py: draws wizard.bmp, the picture on the left of every
page of the Korvex setup wizard (bitmap 103 of _INSTALL.LOC).

The picture is a monitor showing a test pattern above a Korvex display board,
on a blue gradient, with a colour spectrum at the bottom.  It uses only the 16
standard colours of Windows 95, so it looks the same on every display mode;
gradients are ordered dithers between neighbouring colours.  The output is an
uncompressed 4-bit BMP of 120 x 226 pixels: 80 x 139 dialog units of the
wizard page (MS Sans Serif 8 at 96 DPI), painted at (3, 3) of the page.

Run it by hand after a change and commit the .bmp with it:
    python3 resources/make_wizard_bmp.py [output path]
The output depends on nothing but this script.
"""
import os
import struct
import sys

WIDTH, HEIGHT = 120, 226

# The 16-colour palette of Windows 95, in its usual order (red, green, blue).
PALETTE = [
    (0x00, 0x00, 0x00), (0x80, 0x00, 0x00), (0x00, 0x80, 0x00), (0x80, 0x80, 0x00),
    (0x00, 0x00, 0x80), (0x80, 0x00, 0x80), (0x00, 0x80, 0x80), (0xC0, 0xC0, 0xC0),
    (0x80, 0x80, 0x80), (0xFF, 0x00, 0x00), (0x00, 0xFF, 0x00), (0xFF, 0xFF, 0x00),
    (0x00, 0x00, 0xFF), (0xFF, 0x00, 0xFF), (0x00, 0xFF, 0xFF), (0xFF, 0xFF, 0xFF),
]
(BLACK, MAROON, DARK_GREEN, OLIVE, NAVY, PURPLE, TEAL, SILVER,
 GREY, RED, GREEN, YELLOW, BLUE, MAGENTA, CYAN, WHITE) = range(16)

# 8 x 8 ordered-dither thresholds (0..63).
BAYER = [
    [0, 32, 8, 40, 2, 34, 10, 42],
    [48, 16, 56, 24, 50, 18, 58, 26],
    [12, 44, 4, 36, 14, 46, 6, 38],
    [60, 28, 52, 20, 62, 30, 54, 22],
    [3, 35, 11, 43, 1, 33, 9, 41],
    [51, 19, 59, 27, 49, 17, 57, 25],
    [15, 47, 7, 39, 13, 45, 5, 37],
    [63, 31, 55, 23, 61, 29, 53, 21],
]


class Canvas:
    """A WIDTH x HEIGHT grid of palette indices, row 0 at the top."""

    def __init__(self, colour):
        self.pixels = [[colour] * WIDTH for _ in range(HEIGHT)]

    def put(self, x, y, colour):
        if 0 <= x < WIDTH and 0 <= y < HEIGHT:
            self.pixels[y][x] = colour

    def fill(self, left, top, right, bottom, colour):
        """Fills [left, right) x [top, bottom)."""
        for y in range(top, bottom):
            for x in range(left, right):
                self.put(x, y, colour)

    def hline(self, left, right, y, colour):
        self.fill(left, y, right, y + 1, colour)

    def vline(self, x, top, bottom, colour):
        self.fill(x, top, x + 1, bottom, colour)

    def bevel(self, left, top, right, bottom, light, shadow):
        """A one-pixel 3D edge: light on the top and left, shadow on the
        bottom and right (swap the colours for a sunken edge)."""
        self.hline(left, right, top, light)
        self.vline(left, top, bottom, light)
        self.hline(left, right, bottom - 1, shadow)
        self.vline(right - 1, top, bottom, shadow)

    def gradient(self, left, top, right, bottom, stops, vertical):
        """Fills the rectangle with a dithered gradient through `stops`, a
        list of (position 0..1, colour); along y when vertical, else x."""
        for y in range(top, bottom):
            for x in range(left, right):
                if vertical:
                    t = (y - top) / max(1, bottom - top - 1)
                else:
                    t = (x - left) / max(1, right - left - 1)
                self.put(x, y, dithered(stops, t, x, y))


def dithered(stops, t, x, y):
    """The colour at t of the gradient through stops, dithered at (x, y)."""
    for (p0, c0), (p1, c1) in zip(stops, stops[1:]):
        if t <= p1:
            f = 0.0 if p1 == p0 else (t - p0) / (p1 - p0)
            return c1 if BAYER[y % 8][x % 8] < f * 64 else c0
    return stops[-1][1]


def draw_monitor(c):
    # Case: light grey with a raised edge and a black outline below and right.
    left, top, right, bottom = 12, 16, 108, 100
    c.fill(left, top, right, bottom, SILVER)
    c.bevel(left, top, right, bottom, WHITE, BLACK)
    c.bevel(left + 1, top + 1, right - 1, bottom - 1, SILVER, GREY)

    # Screen, sunk into the case.
    s_left, s_top, s_right, s_bottom = 19, 23, 101, 87
    c.bevel(s_left, s_top, s_right, s_bottom, GREY, WHITE)
    c.bevel(s_left + 1, s_top + 1, s_right - 1, s_bottom - 1, BLACK, SILVER)
    inner = (s_left + 2, s_top + 2, s_right - 2, s_bottom - 2)  # 78 x 60

    # Test pattern: seven colour bars over a framed grey scale.
    bars = [WHITE, YELLOW, CYAN, GREEN, MAGENTA, RED, BLUE]
    width = inner[2] - inner[0]
    bars_bottom = inner[1] + 36
    for i, colour in enumerate(bars):
        x0 = inner[0] + i * width // len(bars)
        x1 = inner[0] + (i + 1) * width // len(bars)
        c.fill(x0, inner[1], x1, bars_bottom, colour)
    c.fill(inner[0], bars_bottom, inner[2], inner[3], BLACK)
    steps = [BLACK, GREY, SILVER, WHITE]
    ramp_left, ramp_right = inner[0] + 6, inner[2] - 6
    for i, colour in enumerate(steps):
        x0 = ramp_left + i * (ramp_right - ramp_left) // len(steps)
        x1 = ramp_left + (i + 1) * (ramp_right - ramp_left) // len(steps)
        c.fill(x0, bars_bottom + 6, x1, inner[3] - 6, colour)
    c.bevel(ramp_left - 1, bars_bottom + 5, ramp_right + 1, inner[3] - 5, GREY, GREY)

    # Power light and two front buttons.
    c.fill(94, 91, 98, 94, GREEN)
    c.hline(94, 98, 94, DARK_GREEN)
    for x in (78, 85):
        c.fill(x, 91, x + 5, 94, SILVER)
        c.bevel(x, 91, x + 5, 95, WHITE, GREY)

    # Neck and foot.
    c.fill(50, 100, 70, 107, SILVER)
    c.vline(50, 100, 107, WHITE)
    c.vline(69, 100, 107, GREY)
    c.vline(70, 100, 107, BLACK)
    c.fill(30, 107, 90, 113, SILVER)
    c.bevel(30, 107, 90, 113, WHITE, BLACK)
    c.hline(31, 89, 111, GREY)


def draw_board(c):
    # Mounting bracket on the left, with the monitor socket.
    c.fill(6, 128, 13, 208, SILVER)
    c.vline(6, 128, 208, WHITE)
    c.vline(12, 128, 208, GREY)
    c.fill(6, 126, 22, 129, SILVER)
    c.hline(6, 22, 126, WHITE)
    c.hline(6, 22, 128, GREY)
    c.fill(8, 150, 12, 172, BLACK)
    for y in range(152, 171, 3):
        c.put(9, y, GREY)
        c.put(10, y + 1, GREY)

    # The circuit board.
    b_left, b_top, b_right, b_bottom = 13, 138, 112, 194
    c.fill(b_left, b_top, b_right, b_bottom, DARK_GREEN)
    c.hline(b_left, b_right, b_top, GREEN)
    c.vline(b_right - 1, b_top, b_bottom, BLACK)
    c.hline(b_left, b_right, b_bottom - 1, BLACK)

    # Traces from the graphics chip to the memory and the socket.
    for y in (146, 149, 178, 181, 184):
        c.hline(16, 44, y, OLIVE)
    for x in (78, 81):
        c.vline(x, 148, 186, OLIVE)
    for y in (151, 165):
        c.hline(74, 86, y + 4, OLIVE)

    # Graphics chip: black with pins on every side and a white mark.
    chip = (46, 150, 72, 176)
    c.fill(chip[0] - 2, chip[1] - 2, chip[2] + 2, chip[3] + 2, DARK_GREEN)
    for i in range(chip[0] + 1, chip[2] - 1, 2):
        c.put(i, chip[1] - 1, SILVER)
        c.put(i, chip[3], SILVER)
    for i in range(chip[1] + 1, chip[3] - 1, 2):
        c.put(chip[0] - 1, i, SILVER)
        c.put(chip[2], i, SILVER)
    c.fill(*chip, BLACK)
    c.hline(chip[0], chip[2], chip[1], GREY)
    c.fill(chip[0] + 3, chip[1] + 3, chip[0] + 6, chip[1] + 5, WHITE)
    c.fill(chip[0] + 8, chip[1] + 11, chip[2] - 8, chip[1] + 15, GREY)

    # Two memory chips.
    for top in (149, 163):
        c.fill(86, top, 106, top + 10, BLACK)
        c.hline(86, 106, top, GREY)
        for x in range(87, 106, 2):
            c.put(x, top - 1, SILVER)
            c.put(x, top + 10, SILVER)

    # Small parts: capacitors and a crystal.
    for x, y, colour in ((20, 154, YELLOW), (26, 154, YELLOW), (20, 162, MAROON),
                         (26, 162, MAROON), (36, 154, YELLOW), (36, 162, MAROON)):
        c.fill(x, y, x + 4, y + 3, colour)
        c.hline(x, x + 4, y + 3, BLACK)
    c.fill(18, 168, 40, 174, SILVER)
    c.bevel(18, 168, 40, 174, WHITE, GREY)

    # Edge connector: gold fingers with the key notch.
    c.fill(26, 194, 104, 202, DARK_GREEN)
    c.vline(103, 194, 202, BLACK)
    c.hline(26, 104, 201, BLACK)
    c.fill(56, 194, 60, 202, BLACK)  # the notch
    for x in range(28, 102, 3):
        if 55 <= x <= 60:
            continue
        c.fill(x, 195, x + 2, 200, YELLOW)
        c.put(x + 1, 199, OLIVE)


def draw_spectrum(c):
    left, top, right, bottom = 6, 212, 114, 220
    c.hline(left - 1, right + 1, top - 1, BLACK)
    c.hline(left - 1, right + 1, bottom, WHITE)
    c.vline(left - 1, top - 1, bottom, BLACK)
    c.vline(right, top - 1, bottom + 1, WHITE)
    c.gradient(left, top, right, bottom,
               [(0, RED), (0.2, YELLOW), (0.4, GREEN), (0.6, CYAN), (0.8, BLUE),
                (1, MAGENTA)], vertical=False)


def picture():
    c = Canvas(BLACK)
    c.gradient(0, 0, WIDTH, HEIGHT, [(0, BLUE), (0.5, NAVY), (1, BLACK)], vertical=True)
    draw_monitor(c)
    draw_board(c)
    draw_spectrum(c)
    return c


def bmp_bytes(canvas):
    """An uncompressed 4-bit BMP file: file header, BITMAPINFOHEADER, the 16
    palette entries (blue, green, red, 0), then the rows from the bottom up,
    each padded to a multiple of 4 bytes, two pixels a byte (left pixel in the
    high half)."""
    stride = ((WIDTH * 4 + 31) // 32) * 4
    rows = []
    for y in reversed(range(HEIGHT)):
        row = bytearray(stride)
        for x in range(WIDTH):
            row[x // 2] |= canvas.pixels[y][x] << (4 if x % 2 == 0 else 0)
        rows.append(bytes(row))
    pixels = b"".join(rows)
    palette = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in PALETTE)
    offset = 14 + 40 + len(palette)
    file_header = struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset)
    info_header = struct.pack("<IiiHHIIiiII", 40, WIDTH, HEIGHT, 1, 4, 0, len(pixels),
                              3780, 3780, 16, 16)  # 96 DPI
    return file_header + info_header + palette + pixels


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "wizard.bmp")
    with open(out, "wb") as f:
        f.write(bmp_bytes(picture()))


if __name__ == "__main__":
    main()
