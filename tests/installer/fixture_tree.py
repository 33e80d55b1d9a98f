"""A payload tree made by the test itself, the same for the same seed: package
documents, C headers and sources, programs, random data, empty files, deep
folders, and names with spaces and non-ASCII characters, from 0 bytes to
beyond the 4 MB window of the LZ stream."""

import os
import random

import fixture_code
import fixture_text
import harness

NON_ASCII_NAMES = ["Überblick.txt", "Ça va – oui.txt", "日本語/ドキュメント.txt", "Ελληνικά.md",
                   "emoji 😀 notes.txt", "Кириллица/файл.bin"]
ODD_NAMES = ["names with spaces/a b  c.txt", "names with spaces/v1.2.3 release.notes.txt",
             "names with spaces/c++ (draft) [v2] #1 & co, 50% off; a=b @home!.txt",
             "Documents et réglages/Résumé final.doc", "папка с файлами/отчёт 2024.txt", "資料/説明書 第1版.txt",
             "Ünïcödé folder/naïve café.txt", "no-break\u00a0space.txt"]
# Large single files: the first program goes past the 4 MB window, the rest stay below it.
LARGE_PROGRAMS = [6_500_000, 1_900_000, 1_250_000]
LARGE_RANDOM = [1_400_000, 310_000]
LARGE_PROSE = 2_500_000
DEEP_LEVELS = 14


def log_size(rng, low, high):
    """A size between low and high, spread evenly over orders of magnitude."""
    return int(round(low * (high / low) ** rng.random()))


def mtime(rng):
    """A time from 1996 to 2035 in whole units of 100 ns."""
    return rng.randrange(820_454_400, 2_082_758_400) * 1_000_000_000 + rng.randrange(10_000_000) * 100


class TreeWriter:
    def __init__(self, root, rng):
        self.root, self.rng = root, rng
        self.names = set()  # lower-cased: Windows names ignore letter case

    def add(self, relative, data):
        key = relative.lower()
        assert key not in self.names, relative
        assert not any(part.split(".")[0] in fixture_text.DEVICE_NAMES for part in key.split("/")), relative
        self.names.add(key)
        path = os.path.join(self.root, relative)
        harness.write(path, data)
        stamp = mtime(self.rng)
        os.utime(path, ns=(stamp, stamp))

    def unique(self, make):
        """A fresh relative name from make(), retried until unused."""
        while True:
            name = make()
            if name.lower() not in self.names:
                return name


class Payload:
    def __init__(self, root, seed):
        self.rng = random.Random(seed)
        self.tree = TreeWriter(root, random.Random(seed + 1))
        self.prose = fixture_text.Prose(random.Random(seed + 2))
        self.c = fixture_text.CSource(random.Random(seed + 3), self.prose)
        self.licenses = [self.prose.document(log_size(self.rng, 1_500, 9_000)) for _ in range(4)]

    def package_docs(self, package):
        rng, tree, prose = self.rng, self.tree, self.prose
        folder = "docs/" + package + "/"
        # Shared license texts make near-copies across folders, as real packages do.
        tree.add(folder + "copyright", "Package: %s\n\n%s" % (package, rng.choice(self.licenses)))
        tree.add(folder + rng.choice(("README", "README.md", "README.txt")), prose.document(log_size(rng, 200, 20_000)))
        big = rng.random() < 0.06
        tree.add(folder + "changelog", prose.changelog(log_size(rng, 300_000, 1_000_000) if big
                                                       else log_size(rng, 500, 60_000), package))
        if rng.random() < 0.6:  # compressed documents: nothing left to gain
            tree.add(folder + "changelog.old.gz", rng.randbytes(log_size(rng, 100, 30_000)))
        for extra in ("NEWS", "TODO", "AUTHORS"):
            if rng.random() < 0.3:
                tree.add(folder + extra, prose.document(log_size(rng, 1, 3_000)))
        if rng.random() < 0.2:
            for _ in range(rng.randint(1, 6)):
                name = tree.unique(lambda: folder + "examples/" + fixture_text.identifier(rng) + ".c")
                tree.add(name, self.c.source("example.h", log_size(rng, 300, 12_000)))

    def library_headers(self, library):
        rng, tree = self.rng, self.tree
        for _ in range(rng.randint(4, 20)):
            sub = rng.choice(("", "", "", "sys/", "bits/", "detail/internal/"))
            name = tree.unique(lambda: "include/%s/%s%s.h" % (library, sub, fixture_text.identifier(rng)))
            tree.add(name, self.c.header(os.path.basename(name), log_size(rng, 100, 80_000)))

    def project_sources(self, project):
        rng, tree = self.rng, self.tree
        header = project + ".h"
        tree.add("src/%s/%s" % (project, header), self.c.header(header, log_size(rng, 500, 20_000)))
        for _ in range(rng.randint(3, 15)):
            name = tree.unique(lambda: "src/%s/%s.c" % (project, fixture_text.identifier(rng)))
            tree.add(name, self.c.source(header, log_size(rng, 200, 90_000)))

    def notes(self, count):
        """Many small texts, a tenth of them empty and some of one or two bytes."""
        rng, tree = self.rng, self.tree
        for i in range(count):
            roll = rng.random()
            data = "" if roll < 0.1 else "\n" if roll < 0.12 else "ok" if roll < 0.14 else \
                self.prose.document(log_size(rng, 3, 2_500))
            tree.add("notes/%s/note %04d.txt" % (chr(ord("a") + i % 12), i), data)

    def programs(self):
        rng, tree = self.rng, self.tree
        sizes = LARGE_PROGRAMS + [log_size(rng, 2_000, 100_000) for _ in range(12)]
        for i, size in enumerate(sizes):
            tree.add("bin/tool%02d.exe" % i, fixture_code.machine_code(rng, size, self.prose.words))

    def deep_folders(self):
        path = "deep"
        for level in range(1, DEEP_LEVELS + 1):
            path += "/level %02d" % level
            self.tree.add(path + "/notes.txt", "level %d\n" % level * level)

    def build(self):
        rng = self.rng
        packages = set()
        while len(packages) < 150:
            packages.add(fixture_text.identifier(rng, rng.randint(1, 3)).replace("_", "-"))
        for package in sorted(packages):
            self.package_docs(package)
        for library in sorted({fixture_text.identifier(rng, 1) for _ in range(60)}):
            self.library_headers(library)
        for project in sorted({fixture_text.identifier(rng, 1) for _ in range(30)}):
            self.project_sources(project)
        self.notes(400)
        self.programs()
        for i, size in enumerate(LARGE_RANDOM):
            self.tree.add("data/random %d.bin" % i, rng.randbytes(size))
        self.tree.add("docs/manual/complete manual.txt", self.prose.document(LARGE_PROSE))
        self.deep_folders()
        for i, name in enumerate(NON_ASCII_NAMES):
            self.tree.add("unicode/" + name, ("%d: %s\n" % (i, name)) * (i + 1))
        for name in ODD_NAMES:
            self.tree.add(name, self.prose.document(log_size(rng, 10, 5_000)))


def build_tree(root, seed=2024):
    """The generated payload, plus the cases that matter: an empty file and
    folder, and a read-only file, each with a known time."""
    Payload(root, seed).build()
    harness.write(os.path.join(root, "empty.txt"), b"")
    os.makedirs(os.path.join(root, "empty folder"))
    locked = os.path.join(root, "read-only.txt")
    harness.write(locked, "do not change\n")
    # Times with sub-second parts in units of 100 ns, the archive's precision.
    os.utime(locked, ns=(1_700_000_000_123_456_700, 1_700_000_000_123_456_700))
    os.utime(os.path.join(root, "empty.txt"), ns=(1_234_567_891_000_000_000, 1_234_567_891_000_000_000))
    os.chmod(locked, 0o444)
