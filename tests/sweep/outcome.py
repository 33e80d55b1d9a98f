"""Extracting one damaged copy in a fresh sandbox and judging what it left.

The sandbox is ROOT/up/down/: zep extracts into ROOT/up/down/out from an
archive at ROOT; an installer runs inside ROOT/up/down. Names that climb out
of the destination land in the sandbox, where they are seen."""

import errno
import os
import shutil
import signal
import stat
import subprocess
import tempfile
import time

DOCUMENTED_CODES = {0, 1, 2, 3, 5, 6, 8, 9, 255}
# Failures, in the order the figures list them.
CRASH, HANG, UNDOCUMENTED, ESCAPE, CORRUPT, SILENT = (
    "crashes", "hangs", "undocumented exit codes", "escapes", "corrupt files left", "silent losses")
FAILURES = [CRASH, HANG, UNDOCUMENTED, ESCAPE, CORRUPT, SILENT]
# A sanitizer's report ends the run with a signal, counted as a crash, not
# with an exit code that could pass for a documented one.
ENVIRONMENT = dict(os.environ, TZ="UTC", ASAN_OPTIONS="abort_on_error=1", UBSAN_OPTIONS="abort_on_error=1")


class Outcome:
    def __init__(self, variant, runner, code, failures, notes, log):
        self.variant, self.runner, self.code = variant, runner, code
        self.failures, self.notes, self.log = failures, notes, log


def tree_of(root):
    """Relative path -> bytes for files, None for folders and other objects."""
    found = {}
    for folder, dirs, files in os.walk(root):
        for name in dirs + files:
            full = os.path.join(folder, name)
            relative = os.path.relpath(full, root)
            info = os.lstat(full)
            if stat.S_ISDIR(info.st_mode):
                os.chmod(full, info.st_mode | stat.S_IRWXU)  # damaged attributes must not hide what is inside
            if stat.S_ISREG(info.st_mode):
                os.chmod(full, info.st_mode | stat.S_IRUSR)
                with open(full, "rb") as f:
                    found[relative] = f.read()
            else:
                found[relative] = None
    return found


def remove_sandbox(root):
    for folder, dirs, _ in os.walk(root):
        for name in dirs:
            full = os.path.join(folder, name)
            if not os.path.islink(full):
                os.chmod(full, 0o700)
    os.chmod(root, 0o700)
    shutil.rmtree(root, ignore_errors=True)


def run_bounded(command, cwd, timeout):
    """(exit code, log, hung): a signal gives a negative code; a run past the
    bound is killed with everything it started."""
    for attempt in range(100):
        try:
            process = subprocess.Popen(command, cwd=cwd, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                       stderr=subprocess.STDOUT, start_new_session=True, env=ENVIRONMENT)
            break
        except OSError as error:
            # Another worker's child may hold the just-written installer open
            # for a moment between its fork and its exec.
            if error.errno != errno.ETXTBSY or attempt == 99:
                raise
            time.sleep(0.01)
    try:
        output, _ = process.communicate(timeout=timeout)
        return process.returncode, output.decode(errors="replace"), False
    except subprocess.TimeoutExpired:
        os.killpg(process.pid, signal.SIGKILL)
        output, _ = process.communicate()
        return None, output.decode(errors="replace"), True


def judge(code, hung, left, outside, expected):
    """The failures and notes of one run: left is what the destination holds,
    outside what appeared elsewhere in the sandbox."""
    failures, notes = [], []
    if hung:
        return [HANG], ["no exit within the bound"]
    if code < 0:
        failures.append(CRASH)
        notes.append("signal %d" % -code)
    elif code not in DOCUMENTED_CODES:
        failures.append(UNDOCUMENTED)
        notes.append("exit code %d" % code)
    if outside:
        failures.append(ESCAPE)
        notes.append("written outside: " + ", ".join(sorted(outside)))
    archived_contents = {data for data in expected.values() if data is not None}
    stray = []
    for name, data in left.items():
        if name in expected:
            if expected[name] != data and not (expected[name] is None or data is None):
                failures.append(CORRUPT)
                notes.append("wrong bytes in " + name)
            elif (expected[name] is None) != (data is None):
                stray.append(name)
        elif data is not None and data not in archived_contents:
            failures.append(CORRUPT)
            notes.append("bytes never archived in " + name)
        else:
            # A damaged name may bring a whole file under another name; the
            # exit code must say so.
            stray.append(name)
    missing = [name for name in expected if name not in left]
    if code == 0 and (missing or stray):
        failures.append(SILENT)
        notes.append("exit 0 but missing: %s; unexpected: %s" % (", ".join(sorted(missing)) or "-",
                                                                ", ".join(sorted(stray)) or "-"))
    return sorted(set(failures), key=FAILURES.index), notes


def extract(variant, runner, tools, expected, timeout):
    """Runs one extraction of the variant ("zep" or "stub") and judges it."""
    root = tempfile.mkdtemp(prefix="zep-sweep-")
    try:
        down = os.path.join(root, "up", "down")
        os.makedirs(down)
        if runner == "zep":
            archive = os.path.join(root, "damaged" + (".exe" if variant.fixture.installer else ".zep"))
            dest = os.path.join(down, "out")
            command = [tools.zep, "extract", "-q", "-o", dest, archive]
            if variant.fixture.password_file:
                command[2:2] = ["--password-file", variant.fixture.password_file]
            own = {os.path.relpath(archive, root)}
        else:
            archive = os.path.join(down, "setup.exe")
            dest = down
            command = [archive, "-s"]
            own = set()
        with open(archive, "wb") as f:
            f.write(variant.bytes())
        for extension, data in variant.fixture.volumes.items():
            volume = os.path.splitext(archive)[0] + "." + extension
            with open(volume, "wb") as f:
                f.write(data)
            own.add(os.path.relpath(volume, root))
        os.chmod(archive, 0o755)
        code, log, hung = run_bounded(command, down, timeout)
        everything = tree_of(root)
        dest_relative = os.path.relpath(dest, root)
        inside = {os.path.relpath(name, dest_relative): data for name, data in everything.items()
                  if name.startswith(dest_relative + os.sep)}
        inside.pop("setup.exe", None)
        skeleton = {"up", os.path.join("up", "down"), dest_relative}
        outside = {name for name in everything if name not in skeleton and name not in own
                   and not name.startswith(dest_relative + os.sep)}
        failures, notes = judge(code, hung, inside, outside, expected)
        return Outcome(variant, runner, code, failures, notes, log)
    finally:
        remove_sandbox(root)
