"""zep writes its archives and installers under a temporary name beside the
target and renames them only when complete: an interruption or a write error
leaves the target as it was and nothing of its own behind, and zep never
deletes, truncates or replaces anything that is not a regular file."""

import os
import resource
import signal
import stat
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "installer"))
import harness  # noqa: E402

TOOLS = None
EXIT_WRITE, EXIT_CREATE, EXIT_USER_BREAK = 5, 9, 255
OLD = b"the previous archive, which must survive\n"


def limited_file_size():
    signal.signal(signal.SIGXFSZ, signal.SIG_IGN)  # a failed write, not a killed process
    resource.setrlimit(resource.RLIMIT_FSIZE, (1 << 20, 1 << 20))


class SafeOutput(unittest.TestCase):
    def setUp(self):
        self.work = harness.scratch(self)
        # Random data at the best level keeps zep busy long after its output exists.
        harness.write(os.path.join(self.work, "src", "noise.bin"), os.urandom(16 << 20))
        harness.write(os.path.join(self.work, "src", "small.txt"), "small\n")

    def command(self, kind, target):
        if kind == "create":
            return [TOOLS.zep, "create", "-q", "-y", "-m5", target, "-C", "src", "."]
        return [TOOLS.zep, "sfx", "-q", "-y", "-m5", "--stub", TOOLS.native_stub, "-o", target, "-C", "src", "."]

    def others(self, keep):
        return sorted(n for n in os.listdir(self.work) if n not in keep)

    def clear(self):
        for name in self.others({"src"}):
            os.remove(os.path.join(self.work, name))

    def wait_for_temporary(self, process):
        """Waits (bounded) until zep has its temporary output; returns its name."""
        for _ in range(3000):
            names = [n for n in os.listdir(self.work) if n.endswith(".tmp")]
            if names:
                return names[0]
            self.assertIsNone(process.poll(), "zep ended before writing")
            time.sleep(0.01)
        self.fail("no temporary output appeared")

    def test_interrupted_run_leaves_target_and_no_temporary(self):
        cases = [("create", "out.zep", signal.SIGINT), ("create", "out.zep", signal.SIGTERM),
                 ("sfx", "setup.exe", signal.SIGINT), ("sfx", "setup.exe", signal.SIGHUP),
                 ("create", "out.zep", signal.SIGKILL), ("sfx", "setup.exe", signal.SIGKILL)]
        for kind, name, sig in cases:
            with self.subTest(kind=kind, signal=sig.name):
                self.clear()
                target = os.path.join(self.work, name)
                harness.write(target, OLD)
                process = subprocess.Popen(self.command(kind, name), cwd=self.work, stdout=subprocess.DEVNULL,
                                           stderr=subprocess.PIPE)
                temporary = self.wait_for_temporary(process)
                self.assertTrue(temporary.startswith("." + name + "."), temporary)
                process.send_signal(sig)
                process.communicate(timeout=60)
                with open(target, "rb") as f:
                    self.assertEqual(f.read(), OLD)
                left = self.others({"src", name})
                if sig == signal.SIGKILL:
                    # Nothing runs on SIGKILL: only the hidden temporary can remain.
                    self.assertEqual(left, [temporary])
                else:
                    self.assertEqual(process.returncode, EXIT_USER_BREAK)
                    self.assertEqual(left, [])

    def test_write_error_leaves_target_and_no_temporary(self):
        for kind, name in [("create", "out.zep"), ("sfx", "setup.exe")]:
            with self.subTest(kind=kind):
                self.clear()
                target = os.path.join(self.work, name)
                harness.write(target, OLD)
                r = subprocess.run(self.command(kind, name), cwd=self.work, capture_output=True, text=True,
                                   preexec_fn=limited_file_size, timeout=600)
                self.assertEqual(r.returncode, EXIT_WRITE, r.stderr)
                with open(target, "rb") as f:
                    self.assertEqual(f.read(), OLD)
                self.assertEqual(self.others({"src", name}), [])

    def test_what_is_not_a_regular_file_is_never_replaced(self):
        harness.write(os.path.join(self.work, "src", "noise.bin"), b"small now\n")
        targets = {"fifo": lambda p: os.mkfifo(p), "folder": lambda p: os.mkdir(p)}
        if os.geteuid() == 0:
            targets["device"] = lambda p: os.mknod(p, stat.S_IFCHR | 0o644, os.makedev(1, 7))  # like /dev/full
        for kind in ["create", "sfx"]:
            for what, make in targets.items():
                with self.subTest(kind=kind, target=what):
                    target = os.path.join(self.work, what)
                    make(target)
                    before = os.lstat(target)
                    r = subprocess.run(self.command(kind, what), cwd=self.work, capture_output=True, text=True,
                                       timeout=600)
                    self.assertEqual(r.returncode, EXIT_CREATE, r.stderr)
                    self.assertIn("not a regular file", r.stderr)
                    after = os.lstat(target)
                    self.assertEqual((after.st_ino, after.st_mode, after.st_rdev),
                                     (before.st_ino, before.st_mode, before.st_rdev))
                    self.assertEqual(self.others({"src", what}), [])
                    harness.remove_tree(target) if what == "folder" else os.remove(target)

    def test_every_volume_stays_temporary_until_the_last_is_written(self):
        harness.write(os.path.join(self.work, "src", "noise.bin"), os.urandom(600_000))
        r = subprocess.run([TOOLS.zep, "create", "-q", "-m0", "--volume-size", "8k", "set.zep", "-C", "src", "."],
                           cwd=self.work, capture_output=True, text=True, timeout=600)
        self.assertEqual(r.returncode, 0, r.stderr)
        volumes = self.others({"src"})
        self.assertGreater(len(volumes), 70)
        self.assertTrue(all(n.startswith("set.part") and n.endswith(".zep") for n in volumes), volumes)
        self.assertEqual(TOOLS.run_zep("test", "-q", os.path.join(self.work, "set.part1.zep")).returncode, 0)

    def test_existing_file_is_replaced_only_by_the_final_rename(self):
        harness.write(os.path.join(self.work, "src", "noise.bin"), b"small now\n")
        target = os.path.join(self.work, "out.zep")
        harness.write(target, OLD)
        # A second name of the old file shows that it was never written to.
        os.link(target, os.path.join(self.work, "old-link"))
        r = subprocess.run([TOOLS.zep, "create", "-q", "out.zep", "-C", "src", "."], cwd=self.work,
                           capture_output=True, text=True, timeout=600)
        self.assertEqual(r.returncode, EXIT_CREATE)
        self.assertIn("use -y", r.stderr)
        r = subprocess.run(self.command("create", "out.zep"), cwd=self.work, capture_output=True, text=True,
                           timeout=600)
        self.assertEqual(r.returncode, 0, r.stderr)
        with open(os.path.join(self.work, "old-link"), "rb") as f:
            self.assertEqual(f.read(), OLD)
        self.assertEqual(TOOLS.run_zep("test", "-q", target).returncode, 0)
        self.assertEqual(self.others({"src", "out.zep", "old-link"}), [])


if __name__ == "__main__":
    TOOLS, unittest_argv = harness.tools_from_arguments(sys.argv)
    unittest.main(argv=unittest_argv, verbosity=2)
