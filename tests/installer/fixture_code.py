"""Bytes that look like a 32-bit x86 program: functions with prologues and
epilogues, calls and jumps with relative targets, alignment padding, jump
tables of absolute addresses and a string table. Compressible the way real
code is, from one random.Random."""

import struct

BASE = 0x00401000  # where the code would be loaded
REGISTERS = range(8)
SAVED = (0x53, 0x56, 0x57)  # push ebx, esi, edi


def _disp8(rng):
    return rng.choice((-4, -8, -12, -16, -20, -24, -28, -32, 8, 12, 16, 20)) & 0xFF


class Code:
    def __init__(self, rng):
        self.rng = rng
        self.out = bytearray()
        self.functions = []  # addresses of the functions so far: call targets
        self.hot = []  # a few functions called far more than others
        self.globals = [BASE + 0x200000 + 4 * rng.randint(0, 4000) for _ in range(64)]

    def call_target(self):
        rng = self.rng
        if self.hot and rng.random() < 0.5:
            return rng.choice(self.hot)
        return rng.choice(self.functions[-200:])

    def instruction(self):
        rng, out = self.rng, self.out
        r, s = rng.choice(REGISTERS), rng.choice(REGISTERS)
        kind = rng.random()
        if kind < 0.22:  # mov r32, [ebp+disp8]
            out += bytes((0x8B, 0x45 | r << 3, _disp8(rng)))
        elif kind < 0.34:  # mov [ebp+disp8], r32
            out += bytes((0x89, 0x45 | r << 3, _disp8(rng)))
        elif kind < 0.46:  # call rel32
            target = self.call_target()
            out += b"\xE8" + struct.pack("<i", target - (BASE + len(out) + 5))
        elif kind < 0.54:  # cmp r32, imm8 ; jcc rel8
            out += bytes((0x83, 0xF8 | r, rng.randint(0, 16), rng.choice((0x74, 0x75, 0x7C, 0x7E, 0x7F)),
                          rng.randint(4, 40)))
        elif kind < 0.60:  # test r, r ; jz rel8
            out += bytes((0x85, 0xC0 | r << 3 | r, 0x74, rng.randint(4, 60)))
        elif kind < 0.66:  # mov r32, [abs32]
            out += bytes((0x8B, 0x05 | r << 3)) + struct.pack("<I", rng.choice(self.globals))
        elif kind < 0.72:  # push imm32 (a string's address)
            out += b"\x68" + struct.pack("<I", BASE + 0x180000 + 16 * rng.randint(0, 3000))
        elif kind < 0.78:  # add/sub/xor r32, r32
            out += bytes((rng.choice((0x01, 0x29, 0x31)), 0xC0 | s << 3 | r))
        elif kind < 0.84:  # lea r32, [ebp+disp8]
            out += bytes((0x8D, 0x45 | r << 3, _disp8(rng)))
        elif kind < 0.89:  # mov r32, imm32 (mostly small)
            out += bytes((0xB8 | r,)) + struct.pack("<I", rng.choice((0, 1, 0xFFFFFFFF, rng.randint(0, 4096))))
        elif kind < 0.93:  # add esp, imm8 after a call with arguments
            out += bytes((0x83, 0xC4, rng.choice((4, 8, 12, 16))))
        elif kind < 0.97:  # jmp rel8 / jmp rel32
            if rng.random() < 0.7:
                out += bytes((0xEB, rng.randint(2, 100)))
            else:
                out += b"\xE9" + struct.pack("<i", rng.randint(-4000, 4000))
        else:  # push r32 / pop r32
            out += bytes((0x50 | r, 0x58 | s))

    def function(self):
        rng, out = self.rng, self.out
        self.functions.append(BASE + len(out))
        if len(self.hot) < 12 and rng.random() < 0.1:
            self.hot.append(BASE + len(out))
        out += b"\x55\x89\xE5"  # push ebp ; mov ebp, esp
        if rng.random() < 0.7:
            out += bytes((0x83, 0xEC, rng.choice((8, 12, 16, 24, 0x28, 0x48))))
        saved = rng.sample(SAVED, rng.randint(0, 3))
        out += bytes(saved)
        for _ in range(int(rng.expovariate(1 / 24)) + 2):
            self.instruction()
        out += bytes(0x5B + (p - 0x53) for p in reversed(saved))  # pop in reverse order
        out += b"\xC9\xC3" if rng.random() < 0.8 else b"\xC9\xC2" + struct.pack("<H", 4 * rng.randint(1, 4))
        out += bytes((rng.choice((0x90, 0xCC)),)) * (-len(out) % 16)

    def jump_table(self):
        """The case addresses of a switch in the last function, ascending."""
        address = self.functions[-1] + 8
        for _ in range(self.rng.randint(4, 40)):
            self.out += struct.pack("<I", address)
            address += self.rng.randint(6, 40)

    def strings(self, words):
        rng = self.rng
        for _ in range(rng.randint(20, 200)):
            text = " ".join(rng.choice(words) for _ in range(rng.randint(1, 8)))
            self.out += text.encode() + b"\0"
        self.out += bytes(-len(self.out) % 16)


def machine_code(rng, size, words):
    """About size bytes of program: code with jump tables inside, strings at the end."""
    code = Code(rng)
    while len(code.out) < size * 0.85:
        code.function()
        if rng.random() < 0.02:
            code.jump_table()
    while len(code.out) < size:
        code.strings(words)
    return bytes(code.out[:size])
