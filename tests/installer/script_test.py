"""End-to-end tests of the installer script: installers built by zep sfx with
a script, run silently by the stub under Wine (every action) and natively
(the actions a host without the Windows shell supports)."""

import argparse
import glob
import os
import shutil
import subprocess
import sys
import time
import unittest
import uuid

import harness

TOOLS = None
HELPERS = None  # folder of the cross-built marker.exe, hold.exe, read_link.exe


def wine_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def wine_prefix():
    return os.environ.get("ZEP_WINEPREFIX") or os.path.join(
        os.path.dirname(os.path.dirname(os.path.abspath(TOOLS.wine_run))), "build", "wineprefix")


def wine(*args):
    """Runs a Windows program (or one of Wine's own) in the tests' prefix."""
    return subprocess.run([TOOLS.wine_run, *args], capture_output=True, text=True, timeout=300)


def wait_for(path, seconds=60):
    deadline = time.time() + seconds
    while not os.path.exists(path) and time.time() < deadline:
        time.sleep(0.2)
    return os.path.exists(path)


def fields(path):
    with open(path, encoding="latin-1") as f:
        return dict(line.rstrip("\r\n").split("=", 1) for line in f if "=" in line)


class ScriptInstaller(unittest.TestCase):
    """Builds an installer from a payload and a script, runs it with -s."""

    def build(self, script, payload, stub):
        work = harness.scratch(self)
        source = os.path.join(work, "payload")
        os.makedirs(source)
        for name, data in payload.items():
            if isinstance(data, str) and os.path.isfile(data):
                os.makedirs(os.path.dirname(os.path.join(source, name)), exist_ok=True)
                shutil.copy(data, os.path.join(source, name))
            else:
                harness.write(os.path.join(source, name), data)
        script_file = os.path.join(work, "setup.txt")
        harness.write(script_file, script.replace("\n", "\r\n"))
        return TOOLS.make_installer(os.path.join(work, "setup.exe"), source, stub, "--script", script_file)

    def install(self, script, payload, wine_run=True, dest=None, args=("-s",), expect=0):
        stub = TOOLS.wine_stub if wine_run else TOOLS.native_stub
        installer = self.build(script, payload, stub)
        dest = dest or os.path.join(harness.scratch(self), "run")
        code, log = TOOLS.run_installer(installer, dest, wine_run, *args)
        self.assertEqual(code, expect, log[-2000:])
        return dest


class WineScript(ScriptInstaller):
    def setUp(self):
        if not TOOLS.wine_stub or not HELPERS:
            self.skipTest("no cross-built stub and helpers")
        self.marker_exe = os.path.join(HELPERS, "marker.exe")

    def test_path_relative_and_absolute(self):
        dest = self.install("Path=.\\sub\n", {"a.txt": "a"})
        self.assertEqual(os.listdir(dest), ["sub"])
        self.assertEqual(harness.read_text(os.path.join(dest, "sub", "a.txt")), "a")

        target = os.path.join(harness.scratch(self), "absolute", "deeper")
        dest = self.install('Path="%s"\n' % wine_path(target), {"a.txt": "b"})
        self.assertEqual(os.listdir(dest), [])
        self.assertEqual(harness.read_text(os.path.join(target, "a.txt")), "b")

    def test_overwrite_replaces_or_keeps_existing_files(self):
        for script, expected in (("Overwrite=1\n", "new"), ("Overwrite=2\n", "old"), ("Overwrite\n", "new"),
                                 ("", "old")):
            with self.subTest(script=script):
                dest = os.path.join(harness.scratch(self), "run")
                harness.write(os.path.join(dest, "f.txt"), "old")
                self.install(script, {"f.txt": "new", "g.txt": "g"}, dest=dest)
                self.assertEqual(harness.read_text(os.path.join(dest, "f.txt")), expected)
                self.assertEqual(harness.read_text(os.path.join(dest, "g.txt")), "g")

    def test_delete_removes_only_matches_before_extraction(self):
        dest = os.path.join(harness.scratch(self), "run")
        for name in ("a.tmp", "b.TMP", "keep.txt", "old.tmp/inner.txt", "sub/c.tmp"):
            harness.write(os.path.join(dest, name), "x")
        os.chmod(os.path.join(dest, "a.tmp"), 0o444)  # read-only goes too
        self.install("Delete=*.tmp\n", {"new.tmp": "extracted after the clean-up"}, dest=dest)
        self.assertEqual(sorted(os.listdir(dest)), ["keep.txt", "new.tmp", "sub"])
        self.assertTrue(os.path.exists(os.path.join(dest, "sub", "c.tmp")))

    def test_delete_never_takes_folders_by_wildcard_in_a_drive_root(self):
        root = harness.scratch(self)
        harness.write(os.path.join(root, "folder", "inside.txt"), "must stay")
        harness.write(os.path.join(root, "zz.txt"), "x")
        letter = os.path.join(wine_prefix(), "dosdevices", "y:")
        if os.path.lexists(letter):
            self.skipTest("drive Y: is taken in the prefix")
        os.symlink(root, letter)
        self.addCleanup(os.remove, letter)
        self.install("Path=Y:\\\nDelete=*\n", {"a.txt": "a"})
        self.assertEqual(harness.read_text(os.path.join(root, "folder", "inside.txt")), "must stay")
        self.assertTrue(os.path.exists(os.path.join(root, "a.txt")))

    def test_locked_file_is_renamed_and_deleted_at_restart(self):
        dest = os.path.join(harness.scratch(self), "run")
        os.makedirs(dest)
        shutil.copy(os.path.join(HELPERS, "hold.exe"), os.path.join(dest, "data.exe"))
        release = os.path.join(dest, "..", "release")
        holder = subprocess.Popen([TOOLS.wine_run, os.path.join(dest, "data.exe"), wine_path(release)],
                                  cwd=dest, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            time.sleep(3)
            self.install("Delete=data.exe\n", {"f.txt": "f"}, dest=dest)
            self.assertEqual(sorted(os.listdir(dest)), ["data.exe.0.tmp", "f.txt"])
            # Asked while the holder keeps this Wine session up: a new session
            # is a restart, which carries out the pending deletions.
            pending = wine("reg", "query", "HKLM\\System\\CurrentControlSet\\Control\\Session Manager",
                           "/v", "PendingFileRenameOperations").stdout
            self.assertIn(wine_path(os.path.join(dest, "data.exe.0.tmp")), pending)
        finally:
            harness.write(release, "go")
            holder.wait(timeout=60)

    def test_save_path_writes_and_reads_the_registry(self):
        default = wine_path(os.path.join(harness.scratch(self), "default"))
        name = default.replace(":", "%").replace("\\", "%")
        key = "HKCU\\Software\\Zepora SFX"
        self.addCleanup(wine, "reg", "delete", key, "/v", name, "/f")
        self.install('SavePath\nPath="%s"\n' % default, {"a.txt": "a"})
        self.assertIn(default, wine("reg", "query", key, "/v", name).stdout)
        # A remembered destination replaces the default.
        chosen = os.path.join(harness.scratch(self), "chosen")
        wine("reg", "add", key, "/v", name, "/t", "REG_SZ", "/d", wine_path(chosen), "/f")
        self.install('Path="%s"\nSavePath\n' % default, {"a.txt": "again"})
        self.assertEqual(harness.read_text(os.path.join(chosen, "a.txt")), "again")

    def test_shortcut_points_at_the_extracted_program(self):
        group = "Zep Tests\\" + uuid.uuid4().hex[:8]
        dest = self.install('Shortcut=D, "bin\\marker.exe" -x, %s, "My App", "Application"\n' % group,
                            {"bin/marker.exe": self.marker_exe})
        desktops = glob.glob(os.path.join(wine_prefix(), "drive_c", "users", "*", "Desktop"))
        links = [p for d in desktops for p in glob.glob(os.path.join(d, *group.split("\\"), "Application.lnk"))]
        self.assertEqual(len(links), 1, desktops)
        self.addCleanup(shutil.rmtree, os.path.dirname(links[0]))
        result = wine(os.path.join(HELPERS, "read_link.exe"), wine_path(links[0]))
        self.assertEqual(result.returncode, 0, result.stderr)
        link = dict(line.split("=", 1) for line in result.stdout.splitlines() if "=" in line)
        self.assertEqual(link["target"].lower(), wine_path(os.path.join(dest, "bin", "marker.exe")).lower())
        self.assertEqual(link["arguments"].strip(), "-x")
        self.assertEqual(link["description"], "My App")
        self.assertEqual(link["folder"].lower(), wine_path(os.path.join(dest, "bin")).lower())

    def test_setup_runs_the_extracted_program_with_the_command_tail(self):
        marker = os.path.join(harness.scratch(self), "setup.txt")
        dest = self.install("Setup=bin\\marker.exe %s\n" % wine_path(marker), {"bin/marker.exe": self.marker_exe},
                            args=("-s", "/extra"))
        self.assertTrue(wait_for(marker), "Setup did not run")
        ran = fields(marker)
        self.assertEqual(ran["folder"].lower(), wine_path(dest).lower())
        self.assertTrue(ran["command"].endswith(" -s /extra"), ran["command"])

    def test_presetup_runs_and_is_waited_for_before_extraction(self):
        marker = os.path.join(harness.scratch(self), "presetup.txt")
        self.install("Presetup=%s %s payload.txt\n" % (wine_path(self.marker_exe), wine_path(marker)),
                     {"payload.txt": "p"})
        self.assertTrue(os.path.exists(marker), "the installer ended before Presetup's program")
        self.assertEqual(fields(marker)["probe"], "no")

    def test_temp_mode_waits_for_setup_then_removes_its_folder(self):
        marker = os.path.join(harness.scratch(self), "temp.txt")
        dest = self.install("TempMode\nSetup=marker.exe %s setup.txt\n" % wine_path(marker),
                            {"marker.exe": self.marker_exe, "setup.txt": "s"})
        self.assertTrue(os.path.exists(marker), "the installer ended before Setup's program")
        ran = fields(marker)
        folder = ran["folder"]
        self.assertTrue(folder.split("\\")[-1].startswith("ZepSFX"), folder)
        self.assertEqual(ran["probe"], "yes")
        self.assertEqual(os.listdir(dest), [])
        listing = wine("cmd", "/c", "if exist \"%s\" (echo present) else (echo gone)" % folder).stdout
        self.assertIn("gone", listing)


class NativeScript(ScriptInstaller):
    """The same script on the native stub: programs start, folders go; no shell links or registry."""

    def test_setup_and_delete_and_relative_path(self):
        marker = os.path.join(harness.scratch(self), "ran.txt")
        dest = os.path.join(harness.scratch(self), "run")
        harness.write(os.path.join(dest, "sub", "old.tmp"), "x")
        script = 'Path=.\\sub\nDelete=*.tmp\nSetup="/bin/sh" write.sh %s\n' % marker
        self.install(script, {"write.sh": 'pwd > "$1"; echo "$@" >> "$1"\n'}, wine_run=False, dest=dest)
        self.assertTrue(wait_for(marker, 20))
        lines = harness.read_text(marker).splitlines()
        self.assertEqual(lines[0], os.path.join(os.path.realpath(dest), "sub"))
        self.assertEqual(lines[1], marker + " -s")
        self.assertEqual(sorted(os.listdir(os.path.join(dest, "sub"))), ["write.sh"])

    def test_temp_mode_removes_only_the_folder_it_created(self):
        temp = harness.scratch(self)
        os.makedirs(os.path.join(temp, "ZepSFX0"))  # another installer's
        harness.write(os.path.join(temp, "ZepSFX0", "theirs.txt"), "t")
        marker = os.path.join(harness.scratch(self), "ran.txt")
        env_temp = os.environ.get("TMPDIR")
        os.environ["TMPDIR"] = temp
        try:
            self.install('TempMode\nSetup="/bin/sh" write.sh %s\n' % marker,
                         {"write.sh": 'sleep 1; pwd > "$1"\n'}, wine_run=False)
            self.assertEqual(harness.read_text(marker).strip(), os.path.join(os.path.realpath(temp), "ZepSFX1"))
            self.assertEqual(os.listdir(temp), ["ZepSFX0"])
            self.assertTrue(os.path.exists(os.path.join(temp, "ZepSFX0", "theirs.txt")))

            # No temporary folder could be made: the folder the installer was
            # started in stays, even when its name has the prefix.
            os.environ["TMPDIR"] = os.path.join(temp, "missing", "deeper")
            start = os.path.join(harness.scratch(self), "ZepSFX7")
            harness.write(os.path.join(start, "mine.txt"), "m")
            self.install("TempMode\n", {"a.txt": "a"}, wine_run=False, dest=start, expect=1)
            self.assertTrue(os.path.exists(os.path.join(start, "mine.txt")))
        finally:
            if env_temp is None:
                del os.environ["TMPDIR"]
            else:
                os.environ["TMPDIR"] = env_temp


def main():
    global TOOLS, HELPERS
    parser = argparse.ArgumentParser()
    parser.add_argument("--zep", required=True)
    parser.add_argument("--native-stub", required=True)
    parser.add_argument("--wine-stub")
    parser.add_argument("--wine-run")
    parser.add_argument("--wine-helpers")
    args, rest = parser.parse_known_args()
    TOOLS = harness.Tools(args.zep, args.native_stub, args.wine_stub, args.wine_run)
    HELPERS = args.wine_helpers if args.wine_helpers and os.path.isdir(args.wine_helpers) else None
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
