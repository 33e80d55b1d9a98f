"""zep and the PPMd text model: the method options, what auto picks, and an
archive whose model needs more memory than the extracting process may have."""

import os
import random
import resource
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "installer"))
import harness  # noqa: E402

ZEP = None
SMALL_MEMORY = 160 << 20  # address space for an extraction that cannot get a 256 MB model


def sanitized():
    """Sanitizer builds reserve terabytes of address space for their shadow memory."""
    with open(ZEP, "rb") as f:
        return b"__asan_init" in f.read()


def prose(size, seed):
    rng = random.Random(seed)
    words = ["the", "installer", "copies", "files", "into", "a", "folder", "of", "your", "choice", "and", "then",
             "runs", "setup", "license", "terms", "<p>", "</p>", "section", "1.2"]
    out, length = [], 0
    while length < size:
        word = words[min(rng.randrange(len(words)), rng.randrange(len(words)))]
        out.append(word + (" " if rng.random() < 0.9 else "\n"))
        length += len(out[-1])
    return "".join(out)[:size]


class Ppmd(unittest.TestCase):
    def setUp(self):
        self.work = harness.scratch(self)
        self.tree = os.path.join(self.work, "tree")
        harness.write(os.path.join(self.tree, "readme.txt"), prose(300_000, 1))
        harness.write(os.path.join(self.tree, "docs", "manual.html"), prose(200_000, 2))
        harness.write(os.path.join(self.tree, "noise.bin"), random.Random(3).randbytes(100_000))

    def zep(self, *args, memory=None):
        def limit():
            if memory:
                resource.setrlimit(resource.RLIMIT_AS, (memory, memory))
        return subprocess.run([ZEP, *args], cwd=self.work, capture_output=True, text=True, timeout=300,
                              preexec_fn=limit)

    def create(self, name, *options):
        r = self.zep("create", "-q", *options, name, "-C", "tree", ".")
        self.assertEqual(r.returncode, 0, r.stderr)
        return os.path.getsize(os.path.join(self.work, name))

    def assert_extracts(self, name):
        out = os.path.join(self.work, "x-" + name)
        r = self.zep("extract", "-q", "-y", "-o", out, name)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(harness.differences(harness.snapshot(self.tree), harness.snapshot(out), False), [])

    def test_methods_round_trip_and_auto_keeps_the_smaller(self):
        sizes = {}
        for method in ("lz", "ppmd", "auto"):
            for solid in ([], ["--solid"]):
                name = method + "".join(solid) + ".zep"
                sizes[name] = self.create(name, "-m5", "--method", method, *solid)
                self.assert_extracts(name)
        self.assertLess(sizes["ppmd.zep"], sizes["lz.zep"] * 0.9)
        self.assertLessEqual(sizes["auto.zep"], min(sizes["ppmd.zep"], sizes["lz.zep"]) + 64)
        # The fast levels stay LZ unless PPMd is asked for.
        self.assertEqual(self.create("fast.zep", "-m1"), self.create("fast-lz.zep", "-m1", "--method", "lz"))
        self.create("orders.zep", "--method", "ppmd", "--ppm-order", "64", "--ppm-memory", "1")
        self.assert_extracts("orders.zep")

    def test_bad_options_are_refused(self):
        for args, message in [(["--method", "zip"], "the method must be auto, lz or ppmd"),
                              (["--ppm-order", "1"], "the PPMd order must be"),
                              (["--ppm-order", "17"], "the PPMd order must be"),
                              (["--ppm-memory", "0"], "the PPMd memory must be 1 to 256 MB"),
                              (["--ppm-memory", "257"], "the PPMd memory must be 1 to 256 MB")]:
            with self.subTest(args=args):
                r = self.zep("create", *args, "x.zep", "tree")
                self.assertEqual(r.returncode, 2, r.stderr)
                self.assertIn(message, r.stderr)

    def test_a_model_larger_than_the_memory_is_the_out_of_memory_report(self):
        if sanitized():
            self.skipTest("needs a bounded address space")
        # Solid: the first file's model serves the whole stream, so it keeps the size asked for.
        self.create("big-model.zep", "--solid", "--method", "ppmd", "--ppm-memory", "256")
        r = self.zep("extract", "-q", "-y", "-o", "x", "big-model.zep", memory=SMALL_MEMORY)
        self.assertEqual(r.returncode, 8, r.stdout + r.stderr)
        self.assertIn("not enough memory", r.stdout + r.stderr)
        self.assert_extracts("big-model.zep")
        # Files on their own get models no larger than they can fill.
        self.create("small-models.zep", "--method", "ppmd", "--ppm-memory", "256")
        r = self.zep("extract", "-q", "-y", "-o", "y", "small-models.zep", memory=SMALL_MEMORY)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)


if __name__ == "__main__":
    ZEP = sys.argv.pop(1)
    unittest.main(verbosity=2)
