"""Deterministic text for payload trees: English-like prose and C-like source.
Every function takes a random.Random, so one seed gives the same text."""

import itertools

# Common words first: the draw favours the front of the list, as real text does.
COMMON = """the of and to a in is it that for you was with on as have be at not this are by but from
or they we an which one had all there their were can if will what when more so about would out up
them some into has time other only its then could two now like these first may use any over our
new after also most where way well should just each such through file data system user each value
install folder program read write version update error option default change support release note
package archive option build test list name size page open close start stop free copy entry table""".split()

SYLLABLES = ("ka", "ro", "mi", "tel", "san", "der", "vo", "lin", "pra", "sto", "en", "al", "ing", "ter", "ment",
             "ca", "nu", "ex", "pol", "gra", "fi", "ble", "ous", "ist", "ver", "con", "tion", "dis", "ant", "ux")


def make_vocabulary(rng, count=2400):
    """Common words followed by invented ones, and a Zipf-like weight for each."""
    words = list(COMMON)
    seen = set(words)
    while len(words) < count:
        word = "".join(rng.choice(SYLLABLES) for _ in range(rng.choice((1, 2, 2, 3, 3, 4))))
        if word not in seen:
            seen.add(word)
            words.append(word)
    weights = list(itertools.accumulate(1.0 / (rank + 2) for rank in range(len(words))))
    return words, weights


class Prose:
    def __init__(self, rng):
        self.rng = rng
        self.words, self.weights = make_vocabulary(rng)

    def sentence(self):
        rng = self.rng
        words = rng.choices(self.words, cum_weights=self.weights, k=rng.randint(4, 24))
        if len(words) > 8 and rng.random() < 0.5:
            words[rng.randint(2, len(words) - 3)] += ","
        if rng.random() < 0.08:
            words.insert(rng.randint(0, len(words)), str(rng.randint(2, 2048)))
        return words[0].capitalize() + " " + " ".join(words[1:]) + rng.choice("....?!")

    def paragraph(self, width=72):
        """Sentences wrapped at width columns, as plain-text documents are."""
        lines, line = [], ""
        for sentence in (self.sentence() for _ in range(self.rng.randint(1, 7))):
            for word in sentence.split(" "):
                if line and len(line) + 1 + len(word) > width:
                    lines.append(line)
                    line = word
                else:
                    line = line + " " + word if line else word
        lines.append(line)
        return "\n".join(lines) + "\n"

    def document(self, size):
        """Paragraphs under occasional headings, cut to exactly size bytes (ASCII)."""
        parts, total = [], 0
        while total < size:
            if self.rng.random() < 0.12:
                part = "\n" + " ".join(self.rng.choices(self.words[:300], k=self.rng.randint(1, 4))).title() + "\n\n"
            else:
                part = self.paragraph() + "\n"
            parts.append(part)
            total += len(part)
        return "".join(parts)[:size]

    def changelog(self, size, package):
        """Release entries, newest first, each with a version, a date and changes."""
        rng = self.rng
        entries, total = [], 0
        major, minor = rng.randint(1, 9), rng.randint(0, 40)
        year = 2030
        while total < size:
            minor -= 1
            if minor < 0:
                major, minor = max(major - 1, 0), rng.randint(5, 40)
            if rng.random() < 0.3:
                year -= 1
            changes = "".join("  * " + self.sentence() + "\n" for _ in range(rng.randint(1, 6)))
            entry = "%s (%d.%d-%d) stable; urgency=%s\n\n%s\n -- %s  %04d-%02d-%02d\n\n" % (
                package, major, minor, rng.randint(1, 4), rng.choice(("low", "medium")), changes,
                rng.choice(self.words[:200]).title(), year, rng.randint(1, 12), rng.randint(1, 28))
            entries.append(entry)
            total += len(entry)
        return "".join(entries)[:size]


# Windows keeps these names for devices, whatever the extension.
DEVICE_NAMES = {"con", "prn", "aux", "nul"} | {"com%d" % i for i in range(10)} | {"lpt%d" % i for i in range(10)}


def identifier(rng, parts=2):
    while True:
        name = "_".join("".join(rng.choice(SYLLABLES) for _ in range(rng.randint(1, 2))) for _ in range(parts))
        if name not in DEVICE_NAMES:
            return name


C_TYPES = ("int", "unsigned int", "long", "size_t", "char *", "const char *", "void *", "uint32_t", "uint8_t",
           "double", "struct buffer *", "bool")


class CSource:
    """Headers and sources that look like a C library's: guards, macros, structs,
    prototypes, tables and function bodies, with prose comments."""

    def __init__(self, rng, prose):
        self.rng = rng
        self.prose = prose

    def comment(self):
        text = self.prose.paragraph(width=70).rstrip("\n").replace("\n", "\n * ")
        return "/*\n * " + text + "\n */\n"

    def parameters(self):
        rng = self.rng
        count = rng.randint(0, 4)
        if not count:
            return "void"
        return ", ".join("%s %s" % (rng.choice(C_TYPES), identifier(rng, 1)) for _ in range(count))

    def header(self, name, size):
        rng = self.rng
        guard = "".join(c if c.isalnum() else "_" for c in name.upper()) + "_INCLUDED"
        out = ["#ifndef %s\n#define %s\n\n#include <stddef.h>\n#include <stdint.h>\n\n" % (guard, guard)]
        total = len(out[0])
        while total < size:
            kind = rng.random()
            if kind < 0.25:
                prefix = identifier(rng, 1).upper()
                part = "".join("#define %s_%s 0x%04x\n" % (prefix, identifier(rng, 1).upper(), rng.randint(0, 0xFFFF))
                               for _ in range(rng.randint(2, 12))) + "\n"
            elif kind < 0.45:
                fields = "".join("    %s %s;\n" % (rng.choice(C_TYPES), identifier(rng, 1))
                                 for _ in range(rng.randint(2, 9)))
                comment = self.comment() if rng.random() < 0.5 else ""
                part = "%sstruct %s {\n%s};\n\n" % (comment, identifier(rng), fields)
            elif kind < 0.55:
                prefix = identifier(rng, 1).upper()
                values = ",\n".join("    %s_%s = %d" % (prefix, identifier(rng, 1).upper(), i)
                                    for i in range(rng.randint(2, 10)))
                part = "enum %s {\n%s\n};\n\n" % (identifier(rng), values)
            else:
                part = "%s%s %s(%s);\n\n" % (self.comment() if rng.random() < 0.3 else "", rng.choice(C_TYPES),
                                              identifier(rng), self.parameters())
            out.append(part)
            total += len(part)
        out.append("#endif /* %s */\n" % guard)
        return "".join(out)

    def statement(self, depth):
        rng = self.rng
        a, b = identifier(rng, 1), identifier(rng, 1)
        pad = "    " * depth
        kind = rng.random()
        if depth < 3 and kind < 0.15:
            body = "".join(self.statement(depth + 1) for _ in range(rng.randint(1, 4)))
            return "%sfor (i = 0; i < %s; i++) {\n%s%s}\n" % (pad, b, body, pad)
        if depth < 3 and kind < 0.3:
            body = "".join(self.statement(depth + 1) for _ in range(rng.randint(1, 3)))
            return "%sif (%s->%s %s %d) {\n%s%s}\n" % (pad, a, b, rng.choice(("==", "!=", "<", ">=")),
                                                     rng.randint(0, 64), body, pad)
        if kind < 0.5:
            return "%s%s = %s(%s, %s);\n" % (pad, a, identifier(rng), b, rng.randint(0, 255))
        if kind < 0.65:
            return "%s%s += %s[i] & 0x%02x;\n" % (pad, a, b, rng.randint(1, 255))
        if kind < 0.75:
            return '%sreport(ctx, "%s");\n' % (pad, self.prose.sentence())
        return "%sctx->%s = %s;\n" % (pad, a, b)

    def source(self, header_name, size):
        rng = self.rng
        out = ['#include "%s"\n\n#include <string.h>\n\n' % header_name]
        total = len(out[0])
        while total < size:
            if rng.random() < 0.1:
                values = ["0x%02x" % rng.randint(0, 255) for _ in range(rng.randint(16, 96))]
                rows = ",\n    ".join(", ".join(values[i:i + 12]) for i in range(0, len(values), 12))
                part = "static const uint8_t %s[] = {\n    %s\n};\n\n" % (identifier(rng), rows)
            else:
                body = "".join(self.statement(1) for _ in range(rng.randint(2, 12)))
                part = "%s%s %s(%s)\n{\n    size_t i;\n%s    return 0;\n}\n\n" % (
                    self.comment() if rng.random() < 0.4 else "", rng.choice(C_TYPES), identifier(rng),
                    self.parameters(), body)
            out.append(part)
            total += len(part)
        return "".join(out)
