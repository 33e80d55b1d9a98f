"""Payload files whose content the filters are made for: a 32-bit PE image
with a code section, a padded 24-bit BMP, 16-bit stereo PCM in a WAV, and a
table of fixed-width records. Built from one random.Random."""

import math
import struct

import fixture_code


def pe_image(rng, code_size):
    """MZ header, PE header with one executable .text section at 0x400."""
    code = fixture_code.machine_code(rng, code_size, ["filter", "window", "record"])
    head = bytearray(0x400)
    head[0:2] = b"MZ"
    struct.pack_into("<I", head, 0x3C, 0x40)
    head[0x40:0x44] = b"PE\0\0"
    struct.pack_into("<HHIIIHH", head, 0x44, 0x14C, 1, 0, 0, 0, 0xE0, 0x102)
    section = 0x58 + 0xE0
    struct.pack_into("<8sIIIIIIHHI", head, section, b".text", len(code), 0x1000, len(code), 0x400,
                     0, 0, 0, 0, 0x60000020)
    return bytes(head) + code


def bmp_image(rng, width, height):
    stride = (width * 3 + 3) & ~3
    pixels = bytearray()
    for y in range(height):
        row = bytearray()
        for x in range(width):
            v = 100 + 60 * math.sin(x / 17.0) * math.cos(y / 23.0)
            row += bytes((int(v) + rng.randrange(5), int(v * 0.8) + x // 8 % 64 + rng.randrange(5),
                          int(255 - v) + y // 8 % 64 + rng.randrange(5)))
        pixels += row + bytes(stride - len(row))
    header = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    return header + info + bytes(pixels)


def wav_sound(rng, frames):
    samples = bytearray()
    for i in range(frames):
        for f in (440.0, 660.0):
            s = int(9000 * math.sin(i * f * 2 * math.pi / 44100)) + rng.randrange(-32, 32)
            samples += struct.pack("<h", s)
    fmt = struct.pack("<4sIHHIIHH", b"fmt ", 16, 1, 2, 44100, 44100 * 4, 4, 16)
    data = struct.pack("<4sI", b"data", len(samples)) + samples
    return struct.pack("<4sI4s", b"RIFF", 4 + len(fmt) + len(data), b"WAVE") + fmt + data


def table_records(rng, count):
    out = bytearray()
    key, time, level = 1000, 500000, 3000
    for _ in range(count):
        key += 1 + rng.randrange(3)
        time += 40 + rng.randrange(20)
        level += rng.randrange(-20, 21)
        out += struct.pack("<III", key, time, level & 0xFFFFFFFF)
    return bytes(out)
