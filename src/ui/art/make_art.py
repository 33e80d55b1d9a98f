#!/usr/bin/env python3
"""Generates the stub's icon (program.ico) and side picture (side.bmp).

Both are drawn here rather than painted, so they stay small: the picture is
an 8-bit bitmap run-length encoded by rows (a vertical gradient with the
product's mark), the icon 16-colour at 32x32 and 16x16. Run it from this
folder after changing the drawing; the outputs are checked in."""
import struct

WIDTH, HEIGHT = 92, 300  # the picture control's 61 x 186 dialog units at 8-point type


def gradient(y):
    t = y / (HEIGHT - 1)
    top, bottom = (18, 52, 110), (22, 140, 150)
    return tuple(int(a + (b - a) * t) for a, b in zip(top, bottom))


def mark(x, y):
    """A 'Z' of three bars near the top, and a thin base line."""
    left, right, top = 22, 70, 40
    if left <= x < right and (top <= y < top + 8 or top + 48 <= y < top + 56):
        return True
    if top + 8 <= y < top + 48:
        edge = right - (y - top - 8) * (right - left) // 40
        return edge - 10 <= x < edge
    return 40 <= y - (HEIGHT - 30) < 42 and 14 <= x < WIDTH - 14


def picture_rows():
    palette = [gradient(y) for y in range(HEIGHT)]
    palette = sorted(set(palette))[:255] + [(255, 255, 255)]
    index = {c: i for i, c in enumerate(palette)}
    white = len(palette) - 1
    rows = []
    for y in range(HEIGHT - 1, -1, -1):  # bottom-up
        base = index.get(gradient(y), 0)
        rows.append([white if mark(x, y) else base for x in range(WIDTH)])
    return palette, rows


def rle8(rows):
    out = bytearray()
    for row in rows:
        x = 0
        while x < len(row):
            run = 1
            while x + run < len(row) and run < 255 and row[x + run] == row[x]:
                run += 1
            out += bytes([run, row[x]])
            x += run
        out += b"\x00\x00"  # end of line
    out += b"\x00\x01"  # end of bitmap
    return bytes(out)


def write_picture(path):
    palette, rows = picture_rows()
    data = rle8(rows)
    colours = b"".join(bytes([b, g, r, 0]) for r, g, b in palette)
    info = struct.pack("<IiiHHIIiiII", 40, WIDTH, HEIGHT, 1, 8, 1, len(data), 2835, 2835, len(palette), 0)
    offset = 14 + len(info) + len(colours)
    with open(path, "wb") as f:
        f.write(b"BM" + struct.pack("<IHHI", offset + len(data), 0, 0, offset) + info + colours + data)


ICON_PALETTE = [(0, 0, 0), (18, 52, 110), (22, 140, 150), (255, 255, 255)] + [(0, 0, 0)] * 12


def icon_image(size):
    pixels = []
    for y in range(size - 1, -1, -1):
        row = []
        for x in range(size):
            u, v = x * 32 // size, y * 32 // size
            inside = 2 <= u < 30 and 2 <= v < 30
            bar = inside and (6 <= v < 10 or 22 <= v < 26 or abs((29 - v) - u + 1) < 3 and 8 <= v < 24)
            row.append(3 if bar else (1 if v < 16 else 2) if inside else 0)
        pixels.append(row)
    colour = bytearray()
    for row in pixels:
        for x in range(0, size, 2):
            colour.append(row[x] << 4 | row[x + 1])
    mask = bytearray()
    stride = ((size + 31) // 32) * 4
    for row in pixels:
        bits = bytearray(stride)
        for x, p in enumerate(row):
            if p == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 4, 0, len(colour) + len(mask), 0, 0, 16, 0)
    colours = b"".join(bytes([b, g, r, 0]) for r, g, b in ICON_PALETTE)
    return header + colours + bytes(colour) + bytes(mask)


def write_icon(path):
    images = [icon_image(32), icon_image(16)]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, image in zip((32, 16), images):
        out += struct.pack("<BBBBHHII", size, size, 16, 0, 1, 4, len(image), offset)
        offset += len(image)
    with open(path, "wb") as f:
        f.write(out + b"".join(images))


if __name__ == "__main__":
    write_picture("side.bmp")
    write_icon("program.ico")
