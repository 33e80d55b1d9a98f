"""The damaged copies of a fixture: every byte flipped with each pattern and
the archive cut at every length; or a fixed sample of them."""

import random
import struct

FLIP_PATTERNS = [0xFF, 0x01]
PREFIX_SIZE = 7
ARCHIVE_HEAD_END = 7 + 13  # signature + archive header
ENCRYPTED_HEADERS = 0x0080


class Variant:
    def __init__(self, fixture, kind, position):
        self.fixture, self.kind, self.position = fixture, kind, position

    def bytes(self):
        data = self.fixture.data
        if self.kind == "cut":
            return data[:self.position]
        damaged = bytearray(data)
        damaged[self.position] ^= int(self.kind[4:], 16)
        return bytes(damaged)

    def __str__(self):
        offset = self.position - self.fixture.archive_start
        where = "archive offset %d" % offset if self.fixture.installer else "offset %d" % offset
        if self.kind == "cut":
            return "%s cut at %s" % (self.fixture.name, where)
        return "%s %s at %s" % (self.fixture.name, self.kind, where)


def every_variant(fixture):
    for position in range(fixture.archive_start, len(fixture.data)):
        for pattern in FLIP_PATTERNS:
            yield Variant(fixture, "xor-%02x" % pattern, position)
        yield Variant(fixture, "cut", position)


def block_boundaries(fixture):
    """Offsets where plain block headers start, walking sizes as a reader does;
    for encrypted headers only the first header's start is known."""
    data, at = fixture.data, fixture.archive_start + 7
    flags, = struct.unpack_from("<H", data, at + 3)
    if flags & ENCRYPTED_HEADERS:
        return [fixture.archive_start + ARCHIVE_HEAD_END]
    starts = []
    while at + PREFIX_SIZE <= len(data):
        starts.append(at)
        type, flags, size = struct.unpack_from("<BHH", data, at + 2)
        packed = struct.unpack_from("<I", data, at + 7)[0] if flags & 0x8000 and at + 11 <= len(data) else 0
        if size < PREFIX_SIZE or type == 0x7B:
            break
        at += size + packed
    return starts


def sample(fixture, count, seed):
    """Every cut at a block boundary and inside the first header, every flip of
    a block's prefix, and count more variants drawn with a fixed seed."""
    chosen = {}

    def take(kind, position):
        if fixture.archive_start <= position < len(fixture.data):
            chosen[(kind, position)] = Variant(fixture, kind, position)

    starts = block_boundaries(fixture)
    for start in starts:
        take("cut", start)
        for position in range(start, start + PREFIX_SIZE):
            take("xor-ff", position)
    # The first header after the archive header: inside its salt when headers
    # are encrypted, inside its fields otherwise.
    first = fixture.archive_start + ARCHIVE_HEAD_END
    for position in range(first, first + 24):
        take("cut", position)
    everything = list(every_variant(fixture))
    for variant in random.Random("%s/%d" % (fixture.name, seed)).sample(everything, min(count, len(everything))):
        chosen.setdefault((variant.kind, variant.position), variant)
    return [chosen[key] for key in sorted(chosen, key=lambda k: (k[1], k[0]))]
