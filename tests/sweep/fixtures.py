"""The archives the sweep damages: small, made by our own zep, and together
covering every feature the writer has."""

import os
import subprocess

SIGNATURE = bytes([0x5A, 0x65, 0x70, 0x21, 0x1A, 0x07, 0x00])
PASSWORD = "sweep password"

# The tree every fixture packs: text that compresses, bytes that do not, an
# empty file, an empty folder, a nested file and a name outside ASCII.
SOURCE_FILES = {
    "a.txt": b"alpha beta gamma delta " * 6 + b"\n",
    "sub/b.bin": bytes((i * 73 + 41) % 256 for i in range(64)),
    "sub/deeper/c.txt": b"third file, third file\n" * 3,
    "empty.txt": b"",
    "r\u00e9sum\u00e9.txt": "na\u00efve caf\u00e9\n".encode(),
}
SOURCE_FOLDERS = ["sub", "sub/deeper", "empty folder"]
COMMENT = b"Title=Sweep\nText=Damaged on purpose\n"
# Long enough to be stored compressed.
LONG_COMMENT = b"".join(b"Text=Line %d of a comment that repeats itself\n" % i for i in range(60))


class Fixture:
    """One archive (or installer) and what a correct extraction leaves."""

    def __init__(self, name, path, installer=False, password_file=None):
        self.name, self.path, self.installer, self.password_file = name, path, installer, password_file
        with open(path, "rb") as f:
            self.data = f.read()
        # The further volumes of a split archive (older names: .z00, .z01 ...),
        # by extension; only the first volume is damaged.
        stem = os.path.splitext(path)[0]
        self.volumes = {}
        for n in range(100):
            try:
                with open("%s.z%02d" % (stem, n), "rb") as f:
                    self.volumes["z%02d" % n] = f.read()
            except FileNotFoundError:
                break
        # Installers are damaged only in the archive behind the stub: the stub
        # is program code, not data.
        self.archive_start = self.data.find(SIGNATURE) if installer else 0
        assert self.archive_start >= 0, name


# name, zep options, kind ("archive" or "installer"), whether a password is used
LAYOUTS = [
    ("stored", ["-m0"], "archive", False),
    ("lz-fast", ["-m1"], "archive", False),
    ("lz-best", ["-m5"], "archive", False),
    ("solid", ["-m3", "--solid"], "archive", False),
    ("comment", ["-m3", "--comment", "{comment}"], "archive", False),
    ("comment-compressed", ["-m3", "--comment", "{long_comment}"], "archive", False),
    ("volumes", ["-m3", "--old-volume-names", "--volume-size", "160"], "archive", False),
    ("encrypted-data", ["-m3", "--password-file", "{password}"], "archive", True),
    ("encrypted-headers", ["-m0", "--encrypt-headers", "--comment", "{comment}", "--password-file", "{password}"],
     "archive", True),
    ("installer-stored", ["-m0", "--script", "{comment}"], "installer", False),
    ("installer-solid", ["-m3", "--solid", "--script", "{comment}"], "installer", False),
]


def write_source(root):
    for name, data in SOURCE_FILES.items():
        path = os.path.join(root, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
    for name in SOURCE_FOLDERS:
        os.makedirs(os.path.join(root, name), exist_ok=True)


def build(work, zep, stub):
    """Packs the source tree once per layout; installers need the native stub."""
    source = os.path.join(work, "source")
    write_source(source)
    comment = os.path.join(work, "comment.txt")
    long_comment = os.path.join(work, "long-comment.txt")
    password = os.path.join(work, "password.txt")
    with open(comment, "wb") as f:
        f.write(COMMENT)
    with open(long_comment, "wb") as f:
        f.write(LONG_COMMENT)
    with open(password, "w") as f:
        f.write(PASSWORD + "\n")
    fixtures = []
    for name, options, kind, uses_password in LAYOUTS:
        if kind == "installer" and not stub:
            continue
        options = [o.format(comment=comment, long_comment=long_comment, password=password) for o in options]
        if kind == "installer":
            path = os.path.join(work, name + ".exe")
            command = [zep, "sfx", "-q", "--stub", stub, "-o", path, *options, "-C", source, "."]
        else:
            path = os.path.join(work, name + ".zep")
            command = [zep, "create", "-q", *options, path, "-C", source, "."]
        result = subprocess.run(command, capture_output=True, text=True, timeout=120)
        if result.returncode != 0:
            raise RuntimeError("zep could not make the %s fixture: %s" % (name, result.stderr))
        fixtures.append(Fixture(name, path, kind == "installer", password if uses_password else None))
    return fixtures


def expected_tree():
    """Relative path -> bytes for files, None for folders."""
    tree = {name: data for name, data in SOURCE_FILES.items()}
    tree.update({name: None for name in SOURCE_FOLDERS})
    return tree
