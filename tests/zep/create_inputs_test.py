"""zep create and the odd things a tree may hold: pipes, sockets, devices,
unreadable folders and files, symbolic links; and an archive that is either
complete under its name or not there at all, whatever ends the run."""

import ctypes
import functools
import glob
import os
import random
import resource
import signal
import socket
import stat
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "installer"))
import harness  # noqa: E402

ZEP = None
MEMORY_LIMIT = 2 << 30  # a zep reading a device without end meets this, not the machine's memory
CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, PR_CAPBSET_DROP = 1, 2, 24


@functools.cache
def sanitized():
    """Sanitizer builds reserve terabytes of address space for their shadow memory."""
    with open(ZEP, "rb") as f:
        return b"__asan_init" in f.read()


def limited(file_size=None):
    """A child set-up: bounded memory, and for root no right to read what
    permissions forbid, so that unreadable files are unreadable."""
    bound_memory = not sanitized()

    def setup():
        if bound_memory:
            resource.setrlimit(resource.RLIMIT_AS, (MEMORY_LIMIT, MEMORY_LIMIT))
        if file_size is not None:
            signal.signal(signal.SIGXFSZ, signal.SIG_IGN)  # a write past the limit fails instead
            resource.setrlimit(resource.RLIMIT_FSIZE, (file_size, file_size))
        if os.geteuid() == 0:
            libc = ctypes.CDLL(None, use_errno=True)
            for cap in (CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH):
                libc.prctl(PR_CAPBSET_DROP, cap, 0, 0, 0)
    return setup


class CreateInputs(unittest.TestCase):
    def setUp(self):
        self.work = harness.scratch(self)
        self.tree = os.path.join(self.work, "tree")
        harness.write(os.path.join(self.tree, "a.txt"), "alpha\n")
        harness.write(os.path.join(self.tree, "sub", "b.txt"), "beta\n")
        harness.write(os.path.join(self.work, "outside.txt"), "outside\n")

    def zep(self, *args, file_size=None, timeout=60):
        return subprocess.run([ZEP, *args], cwd=self.work, capture_output=True, text=True, timeout=timeout,
                              preexec_fn=limited(file_size))

    def create(self, *options, code):
        r = self.zep("create", "-q", *options, "out.zep", "-C", "tree", ".")
        self.assertEqual(r.returncode, code, r.stderr)
        return r.stderr

    def listed(self):
        r = self.zep("list", "out.zep")
        self.assertEqual(r.returncode, 0, r.stderr)
        return r.stdout

    def extracted(self, name):
        r = self.zep("extract", "-q", "-y", "-o", "x", "out.zep")
        self.assertEqual(r.returncode, 0, r.stderr)
        return harness.read_text(os.path.join(self.work, "x", *name.split("/")))

    def leftovers(self):
        """The archive and its temporary files (hidden, beside it)."""
        names = glob.glob(os.path.join(self.work, "out.zep*")) + glob.glob(os.path.join(self.work, ".out.zep*"))
        return sorted(os.path.basename(p) for p in names)

    def test_pipes_sockets_and_devices_are_skipped_unopened(self):
        os.mkfifo(os.path.join(self.tree, "fifo"))
        server = socket.socket(socket.AF_UNIX)
        self.addCleanup(server.close)
        server.bind(os.path.join(self.tree, "sock"))
        if os.geteuid() == 0:  # a copy of /dev/zero: endless when read
            os.mknod(os.path.join(self.tree, "zero"), 0o666 | stat.S_IFCHR, os.makedev(1, 5))
        stderr = self.create(code=1)
        for name in ("fifo", "sock") + (("zero",) if os.geteuid() == 0 else ()):
            self.assertIn("skipping tree/%s: not a file or folder" % name, stderr)
            self.assertNotIn(name, self.listed())
        self.assertIn("sub/b.txt", self.listed())

    def test_unreadable_folders_and_files_are_reported_and_the_rest_packed(self):
        harness.write(os.path.join(self.tree, "locked", "secret.txt"), "hidden\n")
        harness.write(os.path.join(self.tree, "closed.txt"), "closed\n")
        os.chmod(os.path.join(self.tree, "locked"), 0)
        os.chmod(os.path.join(self.tree, "closed.txt"), 0)
        stderr = self.create(code=6)
        self.assertIn("cannot open tree/locked", stderr)
        self.assertIn("cannot open tree/closed.txt", stderr)
        listing = self.listed()
        self.assertIn("locked", listing)  # the folder itself, empty
        self.assertNotIn("secret.txt", listing)
        self.assertNotIn("closed.txt", listing)
        self.assertEqual(self.extracted("sub/b.txt"), "beta\n")

    def test_links_are_packed_inside_the_tree_and_skipped_or_followed_outside(self):
        os.symlink("a.txt", os.path.join(self.tree, "in-tree"))
        os.symlink(os.path.join(self.work, "outside.txt"), os.path.join(self.tree, "out-of-tree"))
        os.symlink("sub", os.path.join(self.tree, "folder-link"))
        os.symlink("..", os.path.join(self.tree, "sub", "loop"))
        os.symlink("nowhere", os.path.join(self.tree, "dead"))
        cases = [
            ([], 1, {"in-tree": "alpha\n", "folder-link/b.txt": None, "out-of-tree": None},
             ["skipping tree/out-of-tree: a link that leads outside the packed folders",
              "skipping tree/folder-link: a link to a folder", "skipping tree/sub/loop: a link to a folder",
              "skipping tree/dead: a link that leads nowhere"]),
            (["--follow-links"], 1, {"in-tree": "alpha\n", "folder-link/b.txt": "beta\n", "out-of-tree": "outside\n"},
             ["skipping tree/sub/loop: a link back into a folder being packed",
              "skipping tree/folder-link/loop: a link back into a folder being packed",
              "skipping tree/dead: a link that leads nowhere"]),
        ]
        for options, code, contents, warnings in cases:
            with self.subTest(options=options):
                stderr = self.create("-y", *options, code=code)
                for warning in warnings:
                    self.assertIn(warning, stderr)
                listing = self.listed()
                for name, content in contents.items():
                    if content is None:
                        self.assertNotIn(name, listing)
                    else:
                        self.assertEqual(self.extracted(name), content)

    def test_an_interrupted_or_killed_run_leaves_no_archive_under_its_name(self):
        # Text keeps the best level busy for seconds: long enough to be caught in the middle.
        words = [b"archive ", b"window ", b"match ", b"table ", b"code\n", b"of ", b"the ", b"solid "]
        harness.write(os.path.join(self.tree, "big.txt"), b"".join(random.Random(1).choices(words, k=1 << 20)))
        for sig, code in ((signal.SIGINT, 255), (signal.SIGTERM, 255), (signal.SIGKILL, -signal.SIGKILL)):
            with self.subTest(signal=sig):
                for name in self.leftovers():
                    os.remove(os.path.join(self.work, name))
                run = subprocess.Popen([ZEP, "create", "-q", "-m5", "out.zep", "-C", "tree", "."], cwd=self.work,
                                       stderr=subprocess.PIPE, preexec_fn=limited())
                deadline = time.time() + 60
                while not any(os.path.getsize(os.path.join(self.work, n)) > 1000 for n in self.leftovers()):
                    self.assertLess(time.time(), deadline, "no temporary archive appeared")
                    self.assertIsNone(run.poll(), "zep ended before it could be interrupted")
                    time.sleep(0.05)
                run.send_signal(sig)
                self.assertEqual(run.wait(60), code, run.stderr.read())
                run.stderr.close()
                self.assertFalse(os.path.exists(os.path.join(self.work, "out.zep")))
                if sig != signal.SIGKILL:  # nothing can clean up after SIGKILL, but the name stays free
                    self.assertEqual(self.leftovers(), [])

    def test_a_failed_run_keeps_the_archive_it_would_have_replaced(self):
        harness.write(os.path.join(self.work, "out.zep"), "the archive from before")
        harness.write(os.path.join(self.tree, "big.bin"), os.urandom(3 << 20))
        r = self.zep("create", "-q", "-y", "-m0", "out.zep", "-C", "tree", ".", file_size=1 << 20)
        self.assertEqual(r.returncode, 5, r.stderr)
        self.assertIn("write error", r.stderr)
        self.assertEqual(harness.read_text(os.path.join(self.work, "out.zep")), "the archive from before")
        self.assertEqual(self.leftovers(), ["out.zep"])
        self.create("-y", code=0)  # and a run that succeeds replaces it
        self.assertIn("big.bin", self.listed())


if __name__ == "__main__":
    ZEP = sys.argv.pop(1)
    unittest.main(verbosity=2)
