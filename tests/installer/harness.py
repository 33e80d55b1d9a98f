"""Shared helpers of the installer and zep command-line tests: running zep and
installers (natively or under Wine), building trees, comparing them, and
finding blocks inside an archive so that tests can damage them on purpose."""

import argparse
import getpass
import os
import shutil
import stat
import struct
import subprocess
import tempfile
import zlib

SIGNATURE = bytes([0x5A, 0x65, 0x70, 0x21, 0x1A, 0x07, 0x00])


class Tools:
    def __init__(self, zep, native_stub, wine_stub=None, wine_run=None):
        self.zep = zep
        self.native_stub = native_stub
        self.wine_stub = wine_stub
        self.wine_run = wine_run

    def run_zep(self, *args, cwd=None, env=None, input=None):
        return subprocess.run([self.zep, *map(str, args)], cwd=cwd, env=env, input=input,
                              capture_output=True, text=True, timeout=600)

    def make_installer(self, out, source_dir, stub, *options):
        result = self.run_zep("sfx", "-q", "-y", "--stub", stub, "-o", out, *options, "-C", source_dir, ".")
        assert result.returncode == 0, result.stderr
        return out

    def ui_driver(self):
        """The cross-built helper that drives an installer's windows, beside the stub's build."""
        return os.path.join(os.path.dirname(self.wine_stub), "..", "..", "tests", "installer", "ui_driver.exe")

    def run_installer(self, installer, dest, wine, *args, steps=("auto",)):
        """Runs an installer inside dest (its extraction folder); returns (exit code, log).

        Under Wine the installer runs under the window driver, which follows
        steps (by default: press Install, cancel every question, acknowledge
        every message, press Close) and prints what it saw into the log."""
        os.makedirs(dest, exist_ok=True)
        if not wine:
            os.chmod(installer, 0o755)
            result = subprocess.run([installer, *args], cwd=dest, capture_output=True, text=True, timeout=900)
            return result.returncode, result.stderr
        with tempfile.NamedTemporaryFile("w", suffix=".txt", delete=False, encoding="utf-8") as f:
            f.write("\n".join(steps) + "\n")
        try:
            command = [self.wine_run, self.ui_driver(), wine_path(f.name), wine_path(installer), *args]
            result = subprocess.run(command, cwd=dest, capture_output=True, timeout=900)
        finally:
            os.unlink(f.name)
        log = result.stdout.decode("cp1252", "replace") + result.stderr.decode("utf-8", "replace")
        return result.returncode, log


def wine_prefix(wine_run):
    """The prefix that wine_run uses."""
    return os.environ.get("ZEP_WINEPREFIX") or os.path.join(os.path.dirname(os.path.dirname(
        os.path.abspath(wine_run))), "build", "wineprefix")


def wine_desktop(wine_run):
    """The host folder of the Desktop in the prefix that wine_run uses."""
    return os.path.join(wine_prefix(wine_run), "drive_c", "users", getpass.getuser(), "Desktop")


def wine_path(path):
    """The name Wine's programs know a host file by (drive Z: is the root)."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def tools_from_arguments(argv):
    """The tools named on a test program's command line (--zep, --native-stub,
    --wine-stub, --wine-run); the other arguments are left for unittest."""
    parser = argparse.ArgumentParser()
    parser.add_argument("--zep", required=True)
    parser.add_argument("--native-stub", required=True)
    parser.add_argument("--wine-stub")
    parser.add_argument("--wine-run")
    args, rest = parser.parse_known_args(argv[1:])
    return Tools(args.zep, args.native_stub, args.wine_stub, args.wine_run), [argv[0]] + rest


def scratch(test):
    """A fresh folder removed after the test."""
    path = tempfile.mkdtemp(prefix="zep-it-")
    test.addCleanup(remove_tree, path)
    return path


def remove_tree(path):
    for folder, dirs, files in os.walk(path):
        for name in dirs + files:
            full = os.path.join(folder, name)
            if not os.path.islink(full):
                os.chmod(full, os.stat(full).st_mode | stat.S_IWUSR | stat.S_IRUSR | stat.S_IXUSR)
    shutil.rmtree(path, ignore_errors=True)


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data if isinstance(data, bytes) else data.encode())


def read_text(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


def snapshot(root):
    """Every file and folder below root: relative name -> (kind, bytes, mtime in 100 ns, read-only)."""
    tree = {}
    for folder, dirs, files in os.walk(root):
        for name in dirs + files:
            full = os.path.join(folder, name)
            info = os.lstat(full)
            relative = os.path.relpath(full, root)
            if stat.S_ISDIR(info.st_mode):
                tree[relative] = ("dir", None, None, None)
            else:
                with open(full, "rb") as f:
                    data = f.read()
                tree[relative] = ("file", data, info.st_mtime_ns // 100, not info.st_mode & stat.S_IWUSR)
    return tree


def differences(expected, actual, check_times=True):
    """Human-readable differences between two snapshots (empty when equal)."""
    problems = []
    for name in sorted(set(expected) | set(actual)):
        if name not in actual:
            problems.append("missing: " + name)
        elif name not in expected:
            problems.append("unexpected: " + name)
        else:
            e, a = expected[name], actual[name]
            if e[0] != a[0]:
                problems.append("kind differs: " + name)
            elif e[0] == "file":
                if e[1] != a[1]:
                    problems.append("content differs: " + name)
                if check_times and e[2] != a[2]:
                    problems.append("time differs: %s (%d vs %d)" % (name, e[2], a[2]))
                if e[3] != a[3]:
                    problems.append("read-only differs: " + name)
    return problems


class Block:
    def __init__(self, offset, type, flags, size, pack_size, name, name_offset):
        self.offset, self.type, self.flags, self.size = offset, type, flags, size
        self.pack_size, self.name, self.name_offset = pack_size, name, name_offset

    @property
    def is_file(self):
        return self.type == 0x74 and self.flags & 0x00E0 != 0x00E0

    @property
    def data_offset(self):
        return self.offset + self.size


def blocks(data):
    """The blocks of the archive inside data (plain headers only)."""
    start = data.find(SIGNATURE)
    assert start >= 0, "no archive signature"
    at = start + len(SIGNATURE)
    found = []
    while at + 7 <= len(data):
        crc, type, flags, size = struct.unpack_from("<HBHH", data, at)
        pack_size, name, name_offset = 0, b"", 0
        if type in (0x74, 0x7A):
            pack_size, = struct.unpack_from("<I", data, at + 7)
            name_size, = struct.unpack_from("<H", data, at + 26)
            high = 8 if flags & 0x0100 else 0
            if high:
                pack_size |= struct.unpack_from("<I", data, at + 32)[0] << 32
            name_offset = at + 32 + high
            name = data[name_offset:name_offset + name_size]
        found.append(Block(at, type, flags, size, pack_size, name, name_offset))
        if type == 0x7B:
            break
        at += size + pack_size
    return found


def fix_header_crc(data, block):
    """Recomputes a block's header CRC after a deliberate change."""
    crc = zlib.crc32(bytes(data[block.offset + 2:block.offset + block.size])) & 0xFFFF
    struct.pack_into("<H", data, block.offset, crc)
