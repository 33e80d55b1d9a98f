"""A disk that fills up during extraction: the run must end with the write
error's exit code and leave no partial file behind, natively (zep, the stub
built natively) and with the Windows stub under Wine. The full disk is a
file-size limit on the extracting process (RLIMIT_FSIZE), which needs no
privileges and fails writes as a full disk would."""

import os
import random
import resource
import signal
import subprocess
import sys
import unittest

import harness

TOOLS = None
LIMIT = 1 << 20
EXIT_WRITE = 5


def limited_file_size():
    signal.signal(signal.SIGXFSZ, signal.SIG_IGN)  # a failed write, not a killed process
    resource.setrlimit(resource.RLIMIT_FSIZE, (LIMIT, LIMIT))


def text_of_size(size, seed):
    """Compressible text, so that the decoder writes far more than the archive holds."""
    r = random.Random(seed)
    words = ["".join(r.choice("abcdefghijklmnop") for _ in range(r.randint(2, 9))) for _ in range(4000)]
    out, length = [], 0
    while length < size:
        word = r.choice(words)
        out.append(word)
        length += len(word) + 1
    return " ".join(out)[:size]


class FullDisk(unittest.TestCase):
    def setUp(self):
        self.work = harness.scratch(self)
        self.payload = os.path.join(self.work, "payload")
        harness.write(os.path.join(self.payload, "small.txt"), "fits\n")
        harness.write(os.path.join(self.payload, "zz-big.txt"), text_of_size(3 * LIMIT, 7))

    def assert_failed_cleanly(self, result, dest):
        self.assertEqual(result.returncode, EXIT_WRITE, result.stdout + result.stderr)
        self.assertNotIn("zz-big.txt", os.listdir(dest))

    def test_zep_extract(self):
        for level in ("-m0", "-m3"):
            with self.subTest(level=level):
                archive = os.path.join(self.work, "a%s.zep" % level)
                self.assertEqual(TOOLS.run_zep("create", "-q", level, archive, "-C", self.payload, ".").returncode, 0)
                dest = os.path.join(self.work, "out" + level)
                os.makedirs(dest)
                result = subprocess.run([TOOLS.zep, "extract", "-q", "-o", dest, archive], capture_output=True,
                                        text=True, timeout=300, preexec_fn=limited_file_size)
                self.assert_failed_cleanly(result, dest)

    def test_installers(self):
        runs = [("native", TOOLS.native_stub, [])]
        if TOOLS.wine_stub:
            # A Wine server started by this run inherits the limit too; it
            # then keeps its previous registry files, which the run never changes.
            # Its window driver answers the write-failure question with Cancel.
            steps = os.path.join(self.work, "auto.txt")
            harness.write(steps, "auto\n")
            runs.append(("wine", TOOLS.wine_stub, [TOOLS.wine_run, TOOLS.ui_driver(), harness.wine_path(steps)]))
        for kind, stub, prefix in runs:
            with self.subTest(runner=kind):
                installer = TOOLS.make_installer(os.path.join(self.work, kind + "-setup.exe"), self.payload, stub)
                os.chmod(installer, 0o755)
                dest = os.path.join(self.work, kind + "-out")
                os.makedirs(dest)
                program = harness.wine_path(installer) if prefix else installer
                result = subprocess.run(prefix + [program, "-s"], cwd=dest, capture_output=True, text=True, errors="replace",
                                        timeout=600, preexec_fn=limited_file_size)
                self.assert_failed_cleanly(result, dest)


def main():
    global TOOLS
    TOOLS, argv = harness.tools_from_arguments(sys.argv)
    unittest.main(argv=argv, verbosity=2)


if __name__ == "__main__":
    main()
